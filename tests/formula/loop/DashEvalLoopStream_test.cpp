// The graph's byte-stream form: what the writer puts in, what the reader
// takes back, and what the reader refuses.
#include <gtest/gtest.h>

#include "DashEvalLoopFixture.h"
#include "data/values/ByteStream.h"

using DASHEVAL::CellKey;
using loop_test::LoopFixture;

namespace {

// The result of the read is not checked here, so callers assert the number of streams before they
// index into them.
std::vector<ByteStream> NodeStreams(const ByteStream& out)
{
    std::vector<ByteStream> streams;
    out.GetStreamVector("DAG", streams);
    return streams;
}

TEST_F(LoopFixture, WrittenGraphListsNodesInEvaluationOrderWithMappedLinks)
{
    ByteStream untouched;
    // With nothing queued there is nothing to write: the call reports false and must leave the
    // stream without a single record.
    loop.SetupEval("", true);
    EXPECT_FALSE(loop.AddToByteStream(untouched));
    EXPECT_EQ(untouched.GetRecordCount(), 0u);

    // A1 reads B1 and C1, and C1 is never written, so a blank cell that is referred to still
    // becomes a node. Two references and the formula make the three streams expected below.
    Put("Data", "B1", "4");
    Put("Data", "A1", "=B1+C1");
    Put("Data", "E5", "plain");
    loop.AddToEval(CellKey{"Data", 0, 0});
    loop.AddToEval(CellKey{"Data", 1, 0}); // referred to: a node only
    loop.AddToEval(CellKey{"Data", 4, 4}); // referred to by nothing
    ByteStream out;
    ASSERT_TRUE(loop.AddToByteStream(out));
    const std::vector<ByteStream> streams = NodeStreams(out);
    // Stops the test before streams[2] is read. Referred cells come before their reader, so A1 is
    // last.
    ASSERT_EQ(streams.size(), 3u);

    std::string sheet, cell;
    int64_t column = -1, row = -1;
    ASSERT_TRUE(streams[2].GetString("Sheet", sheet));
    ASSERT_TRUE(streams[2].GetInt64("Col", column));
    ASSERT_TRUE(streams[2].GetInt64("Row", row));
    EXPECT_EQ(sheet + ":" + std::to_string(column) + "," + std::to_string(row), "Data:0,0");
    std::vector<std::vector<int32_t>> links;
    ASSERT_TRUE(streams[2].GetInt32Vector2D("ParseLinks", links));
    // ParseLinks holds a list of links for each token. They are flattened and sorted because the
    // order of B1 and C1 among themselves is not part of the check; the links must be stream
    // positions 0 and 1.
    std::vector<int32_t> referenced;
    for (const auto& list : links)
        referenced.insert(referenced.end(), list.begin(), list.end());
    std::sort(referenced.begin(), referenced.end());
    EXPECT_EQ(referenced, (std::vector<int32_t>{0, 1}));
    std::vector<std::string> ranges, values;
    ASSERT_TRUE(streams[2].GetStringVector("P_ParsedRanges", ranges));
    ASSERT_TRUE(streams[2].GetStringVector("P_Values", values));
    EXPECT_EQ(ranges.size(), values.size());
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), "Data!B1"), ranges.end());
    // Plain nodes carry no parse records at all.
    EXPECT_FALSE(streams[0].HasRecord("P_Values"));
    EXPECT_FALSE(streams[0].HasRecord("P_ParsedRanges"));

    // E5 is no node, since no formula reads it. It travels in the parallel Cells_ lists instead,
    // one entry per cell, with column E as 4 counted from zero.
    std::vector<std::string> cellSheets, cellTexts;
    std::vector<int64_t> cellColumns;
    ASSERT_TRUE(out.GetStringVector("Cells_sheet", cellSheets));
    ASSERT_TRUE(out.GetStringVector("Cells_str", cellTexts));
    ASSERT_TRUE(out.GetInt64Vector("Cells_col", cellColumns));
    EXPECT_EQ(cellSheets, (std::vector<std::string>{"Data"}));
    EXPECT_EQ(cellTexts, (std::vector<std::string>{"plain"}));
    EXPECT_EQ(cellColumns, (std::vector<int64_t>{4}));
    EXPECT_EQ(Value("Data", "A1"), ""); // nothing is evaluated

    // Read back: as many nodes, numbered by position, links to the same cells.
    ByteStream copy = out.GetCopy();
    DASHEVAL::DashEvalLoop reader(&environment);
    reader.tiles = &cache;
    ASSERT_TRUE(reader.FromByteStream(copy));
    ASSERT_EQ(reader.nodes.size(), 3u);
    for (size_t i = 0; i < reader.nodes.size(); ++i) {
        // Links are positions in the node list, so a node whose index differs from its position
        // would be linked wrongly.
        EXPECT_EQ(reader.nodes[i].index, static_cast<int>(i));
        EXPECT_FALSE(reader.nodes[i].HasResult());
    }
    // The two graphs may number the same cell differently, so links are compared by the cell they
    // lead to, not by their raw numbers.
    std::vector<CellKey> before, after;
    const DASHEVAL::DagNode& written = loop.nodes[static_cast<size_t>(loop.GetDagNodeIndex(CellKey{"Data", 0, 0}))];
    for (const auto& list : written.parseLinks)
        for (int link : list)
            before.push_back(loop.NodeKey(link));
    for (const auto& list : reader.nodes[2].parseLinks)
        for (int link : list)
            after.push_back(reader.NodeKey(link));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_EQ(reader.nodes[2].Parse().kinds, written.Parse().kinds);
}

TEST_F(LoopFixture, CyclicNodesAreWrittenWithTheirFlag)
{
    // Each formula reads the other, so neither can come first in evaluation order; both must still
    // be written.
    Put("S", "A1", "=B1+1");
    Put("S", "B1", "=A1+1");
    loop.SetupEval("", true);
    loop.AddToEval(CellKey{"S", 0, 0});
    ByteStream out;
    ASSERT_TRUE(loop.AddToByteStream(out));
    const std::vector<ByteStream> streams = NodeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    for (const ByteStream& stream : streams) {
        bool cyclic = false;
        // The flag starts as false, so a missing record fails the check as surely as a false one.
        EXPECT_TRUE(stream.GetBool("Cyclic", cyclic) && cyclic);
        EXPECT_TRUE(stream.HasRecord("P_Types"));
    }
    // A cyclic graph is still a valid stream: its links run from flagged nodes.
    ByteStream copy = out.GetCopy();
    DASHEVAL::DashEvalLoop reader(&environment);
    reader.tiles = &cache;
    EXPECT_TRUE(reader.FromByteStream(copy));
}

// A stream of two nodes, A1 = B1 + 1 and B1 plain, with links to change.
ByteStream TwoNodeStream(const std::vector<std::vector<int32_t>>& formulaLinks, bool plainFirst = true)
{
    // B1, in zero-based column 1 and row 0. It has no parse records, which makes it a plain node.
    ByteStream plain;
    plain.AddString("Sheet", "S");
    plain.AddInt64("Col", 1);
    plain.AddInt64("Row", 0);
    plain.AddString("Cell", "3");
    ByteStream formula;
    formula.AddString("Sheet", "S");
    formula.AddInt64("Col", 0);
    formula.AddInt64("Row", 0);
    // The literal is split because a hex escape takes every hex digit that follows: joined, the B
    // and 1 of B1 would be read as part of the escape.
    formula.AddString("Cell", "\x13" "B1+1");
    // Tokens are in postfix order, and the lists below run parallel to them. The plus at position
    // 2 has children 0 and 1, both name 2 as parent, and -1 marks the top.
    formula.AddStringVector("P_Values", {"B1", "1", "+"});
    formula.AddInt32Vector("P_Types", {35, 5, 1});
    formula.AddInt32Vector2D("P_Children", {{}, {}, {0, 1}});
    formula.AddInt32Vector("P_Parents", {2, 2, -1});
    formula.AddStringVector("P_ParsedRanges", {"S!B1", "", ""});
    formula.AddInt32Vector2D("ParseLinks", formulaLinks);
    std::vector<ByteStream> nodes;
    // The order decides what a link means: with the plain node first, B1 is position 0 and a link
    // of 0 from A1 is right; the other way round B1 is position 1.
    if (plainFirst) {
        nodes.push_back(std::move(plain));
        nodes.push_back(std::move(formula));
    } else {
        nodes.push_back(std::move(formula));
        nodes.push_back(std::move(plain));
    }
    ByteStream out;
    out.AddStreamVector("DAG", nodes);
    return out;
}

TEST_F(LoopFixture, BadStreamsAreRebuiltFromTheCells)
{
    // The cells are stored as well, so that a refused stream leaves something to rebuild the graph
    // from.
    Put("S", "B1", "3");
    Put("S", "A1", "=B1+1");
    ByteStream good = TwoNodeStream({{0}, {}, {}});
    EXPECT_TRUE(loop.FromByteStream(good));
    ASSERT_EQ(loop.nodes.size(), 2u);
    EXPECT_EQ(loop.nodes[1].Parse().ranges[0].col0, 1);
    // A node read from a stream keeps its lists in the graph's pool, as a
    // crawled one does.
    ASSERT_NE(loop.nodes[1].own.get(), nullptr);
    EXPECT_EQ(loop.nodes[1].own.get()->pool, loop.parsePool.get());
    EXPECT_EQ(loop.nodes[1].Tokens().get_allocator().Pool(), loop.parsePool.get());
    EXPECT_EQ(loop.nodes[1].Tokens().size(), 3u);

    // Each stream breaks one rule. Here A1, at position 1, links to itself; next, link 7 lies past
    // the two nodes; then four link lists are given for three tokens.
    ByteStream selfLinked = TwoNodeStream({{1}, {}, {}});
    ByteStream outside = TwoNodeStream({{7}, {}, {}});
    ByteStream tooManyLists = TwoNodeStream({{0}, {}, {}, {}});
    ByteStream badChild;
    {
        ByteStream node;
        node.AddString("Sheet", "S");
        node.AddInt64("Col", 0);
        node.AddInt64("Row", 0);
        node.AddString("Cell", "\x13" "1+1");
        node.AddStringVector("P_Values", {"1", "1", "+"});
        node.AddInt32Vector("P_Types", {5, 5, 1});
        // Child 9 lies past the three tokens, so the tree cannot be followed.
        node.AddInt32Vector2D("P_Children", {{}, {}, {0, 9}});
        node.AddInt32Vector("P_Parents", {2, 2, -1});
        std::vector<ByteStream> nodes;
        nodes.push_back(std::move(node));
        badChild.AddStreamVector("DAG", nodes);
    }
    ByteStream noCell;
    {
        // A node with text but no sheet, column or row names no cell.
        ByteStream node;
        node.AddString("Cell", "1");
        std::vector<ByteStream> nodes;
        nodes.push_back(std::move(node));
        noCell.AddStreamVector("DAG", nodes);
    }
    // Pointers let the loop pass the streams themselves without copying them. The setup before
    // each read keeps one refusal from affecting the next.
    for (ByteStream* stream : {&selfLinked, &outside, &tooManyLists, &badChild, &noCell}) {
        loop.SetupEval("", false);
        EXPECT_FALSE(loop.FromByteStream(*stream));
    }
    // The rebuilt graph is the crawl of the named formula cells.
    loop.SetupEval("", false);
    EXPECT_FALSE(loop.FromByteStream(outside));
    ASSERT_EQ(loop.nodes.size(), 3u); // root, A1, B1
    EXPECT_EQ(loop.nodes[2].Parse().tokens.size(), 0u);
    // The rebuilt numbering differs from the stream's: the root takes 0, A1 is 1 and B1 is 2, so
    // the first token of A1 now links to 2.
    EXPECT_EQ(loop.nodes[1].parseLinks.Lists()[0], (std::vector<int>{2}));

    // A stream without records is accepted, not refused: it stands for a graph of no nodes, and
    // the three nodes from the rebuild must be gone afterwards.
    ByteStream empty;
    EXPECT_TRUE(loop.FromByteStream(empty));
    EXPECT_TRUE(loop.nodes.empty());
}

} // namespace
