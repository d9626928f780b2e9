// Nodes kept from run to run: what an edit changes is read again and no
// more, a changed formula is parsed and linked again, and cycles follow the
// edits that make or break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DashEvalLoopFixture.h"

using DASHEVAL::CellKey;
using loop_test::LoopFixture;

namespace {

TEST_F(LoopFixture, AnEditRecomputesFromKeptNodes)
{
    Edit("S", "A1", "1");
    Edit("S", "A2", "2");
    Edit("S", "B1", "=SUM(A1:A2)*10");
    Edit("S", "C1", "=B1+1");
    EXPECT_EQ(Value("S", "C1"), "31");
    const DASHEVAL::DagNode* b1 = Node("S", "B1");
    ASSERT_NE(b1, nullptr);
    const int index = b1->index;
    const size_t count = loop.nodes.size();

    Edit("S", "A2", "5");
    EXPECT_EQ(Value("S", "B1"), "60");
    EXPECT_EQ(Value("S", "C1"), "61");
    EXPECT_EQ(WrittenCells(), (std::vector<std::string>{"S!B1", "S!C1"}));
    EXPECT_EQ(Node("S", "B1")->index, index);
    EXPECT_EQ(loop.nodes.size(), count);

    // A formula typed again as it stood keeps what it reads.
    Edit("S", "B1", "=SUM(A1:A2)*10");
    Edit("S", "A1", "4");
    EXPECT_EQ(Value("S", "C1"), "91");
    EXPECT_EQ(loop.nodes.size(), count);
}

TEST_F(LoopFixture, QueuedCellsStayQueuedOnceWhetherOrNotTheyHaveNodes)
{
    Edit("S", "A1", "1");
    Edit("S", "B1", "=A1*2");
    Edit("S", "C1", "=B1+A1");
    ASSERT_NE(Node("S", "C1"), nullptr);

    // Queued through their nodes: each once, however often it is reached.
    loop.SetupEval("S", false);
    cache.SetCells("S", 0, 0, {{"5"}}, true);
    loop.AddDepToEval("S", 0, 0, -1, -1);
    loop.AddToEval(CellKey{"S", 2, 0});
    EXPECT_EQ(loop.EvalSetSize(), 3u);
    EXPECT_TRUE(loop.InEvalSet(CellKey{"S", 2, 0}));
    EXPECT_FALSE(loop.InEvalSet(CellKey{"S", 3, 0}));

    // Forgetting the nodes keeps what was queued, now by key, and a node
    // made again for a queued key is not queued twice.
    loop.ForgetNodes();
    EXPECT_TRUE(loop.InEvalSet(CellKey{"S", 1, 0}));
    loop.AddToEval(CellKey{"S", 1, 0});
    EXPECT_EQ(loop.EvalSetSize(), 3u);
    loop.RunEval();
    EXPECT_EQ(Value("S", "B1"), "10");
    EXPECT_EQ(Value("S", "C1"), "15");
    EXPECT_TRUE(loop.InEvalSet(CellKey{"S", 1, 0}));
    loop.AddToEval(CellKey{"S", 1, 0});
    loop.AddDepToEval("S", 0, 0, -1, -1);
    EXPECT_EQ(loop.EvalSetSize(), 3u);

    // A new run's set-up empties the set.
    loop.SetupEval("S", false);
    EXPECT_EQ(loop.EvalSetSize(), 0u);
    EXPECT_FALSE(loop.InEvalSet(CellKey{"S", 1, 0}));
}

// An edit finds the readers of each cell it reaches from lists kept between
// edits: every change of who reads what since the last edit is seen, be it a
// reader typed, moved, put on another sheet or over the whole column, the
// nodes numbered again, or a reader emptied. Each change is followed by two
// edits of the head, the first after the change, the second with the lists
// as the first left them.
TEST_F(LoopFixture, AnEditReachesEveryReaderMadeOrGoneSinceTheLastEdit)
{
    Edit("S", "A1", "1");
    Edit("S", "A2", "=A1+1");
    Edit("S", "A3", "=A2+1");
    Edit("S", "A1", "2");
    ASSERT_EQ(Value("S", "A3"), "4");
    struct Expected {
        const char* sheet;
        const char* cell;
        const char* value;
    };
    struct Case {
        const char* change;
        std::function<void()> make;
        const char* heads[2];
        std::vector<Expected> expected[2];
    } cases[] = {
        {"a reader typed", [&] { Edit("S", "B1", "=A3*10"); }, {"3", "4"},
         {{{"S", "A3", "5"}, {"S", "B1", "50"}}, {{"S", "A3", "6"}, {"S", "B1", "60"}}}},
        {"a reader moved to another cell", [&] { Edit("S", "B1", "=A2*10"); }, {"4", "5"},
         {{{"S", "B1", "50"}}, {{"S", "B1", "60"}}}},
        {"a reader on another sheet", [&] { Edit("Data", "A1", "=S!A3+1"); }, {"5", "6"},
         {{{"Data", "A1", "8"}, {"S", "B1", "60"}}, {{"Data", "A1", "9"}, {"S", "B1", "70"}}}},
        {"a reader of the whole column", [&] { Edit("S", "C1", "=SUM(A:A)"); }, {"1", "2"},
         {{{"S", "C1", "6"}, {"Data", "A1", "4"}}, {{"S", "C1", "9"}, {"Data", "A1", "5"}}}},
        {"the nodes numbered again", [&] { loop.ForgetNodes(); }, {"10", "11"},
         {{{"S", "A3", "12"}, {"S", "B1", "110"}, {"S", "C1", "33"}, {"Data", "A1", "13"}},
          {{"S", "A3", "13"}, {"S", "B1", "120"}, {"S", "C1", "36"}, {"Data", "A1", "14"}}}},
        {"a reader that reads nothing now", [&] { Edit("S", "B1", "=7"); }, {"0", "1"},
         {{{"S", "B1", "7"}, {"S", "C1", "3"}, {"Data", "A1", "3"}},
          {{"S", "B1", "7"}, {"S", "C1", "6"}, {"Data", "A1", "4"}}}},
    };
    for (const Case& c : cases) {
        c.make();
        for (int edit = 0; edit < 2; ++edit) {
            Edit("S", "A1", c.heads[edit]);
            for (const Expected& e : c.expected[edit])
                EXPECT_EQ(Value(e.sheet, e.cell), e.value) << c.change << ", edit " << edit << ", " << e.sheet << "!" << e.cell;
        }
    }
}

TEST_F(LoopFixture, AChangedFormulaReadsItsNewCellsOnly)
{
    Edit("S", "B1", "1");
    Edit("S", "C1", "2");
    Edit("S", "A1", "=B1");
    EXPECT_EQ(Value("S", "A1"), "1");
    Edit("S", "A1", "=C1*3");
    EXPECT_EQ(Value("S", "A1"), "6");
    Edit("S", "C1", "7");
    EXPECT_EQ(Value("S", "A1"), "21");
    Edit("S", "B1", "100");
    EXPECT_EQ(Value("S", "A1"), "21");
    EXPECT_TRUE(loop.changedCells.empty());
    // A new cell met by a changed formula is read when first met.
    Put("S", "D1", "=C1+1");
    Edit("S", "A1", "=D1");
    EXPECT_EQ(Value("S", "A1"), "8");
    EXPECT_EQ(Value("S", "D1"), "8");
}

TEST_F(LoopFixture, CyclesFollowTheEditsThatMakeAndBreakThem)
{
    Edit("S", "B1", "1");
    Edit("S", "A1", "=B1+1");
    EXPECT_EQ(Value("S", "A1"), "2");
    // Closing a ring through a kept node.
    Edit("S", "B1", "=A1+1");
    EXPECT_EQ(Value("S", "A1"), "#CYCLE!");
    EXPECT_EQ(Value("S", "B1"), "#CYCLE!");
    // A reader of the ring is not part of it.
    Edit("S", "C1", "=A1");
    EXPECT_FALSE(Node("S", "C1")->cyclic);
    EXPECT_TRUE(Node("S", "A1")->cyclic);
    // Breaking it.
    Edit("S", "B1", "5");
    EXPECT_EQ(Value("S", "A1"), "6");
    EXPECT_EQ(Value("S", "B1"), "5");
    EXPECT_EQ(Value("S", "C1"), "6");
    EXPECT_FALSE(Node("S", "A1")->cyclic || Node("S", "B1")->cyclic);
}

TEST_F(LoopFixture, CellsChangedFromOutsideAreReadAgain)
{
    // A cell emptied without being queued (as a merge empties the cells it
    // covers) but dropped from the map: its readers see it empty.
    Edit("S", "A1", "5");
    Edit("S", "B1", "=A1*2");
    EXPECT_EQ(Value("S", "B1"), "10");
    cache.SetCell("S", 0, 0, "");
    loop.SetupEval("S", false);
    loop.RemoveFromCoordMap(CellKey{"S", 0, 0});
    loop.AddDepToEval("S", 0, 0, -1, -1);
    loop.RunEval();
    EXPECT_EQ(Value("S", "B1"), "0");

    // Evaluating a block reads everything again, unqueued writes included.
    Put("S", "A1", "7");
    loop.EvalCells("S", 1, 1, 0, 0, false);
    EXPECT_EQ(Value("S", "B1"), "14");
}

TEST_F(LoopFixture, WholeColumnsFollowTheSheetsSize)
{
    Edit("S", "A1", "1");
    Edit("S", "A2", "2");
    Edit("S", "B1", "=SUM(A:A)");
    EXPECT_EQ(Value("S", "B1"), "3");
    // Row 40 lies in a tile the sheet did not have.
    Edit("S", "A40", "10");
    EXPECT_EQ(Value("S", "B1"), "13");
    Edit("S", "A2", "0");
    EXPECT_EQ(Value("S", "B1"), "11");
}

// Each edit makes a formula's links again: the map then holds exactly what
// the new text reads, in both directions, a formula that reads nothing has no
// entry, and the formula crawled inside another's links keeps its own.
TEST_F(LoopFixture, EachRelinkLeavesExactlyWhatTheFormulaReads)
{
    Put("S", "A1", "1");
    Put("S", "A2", "2");
    Put("S", "B2", "3");
    Put("S", "B1", "=A1*2");
    Put("S", "C1", "=B1+A2");
    loop.EvalSheet("S", false);
    ASSERT_EQ(Value("S", "C1"), "4");
    const CellKey a1{"S", 0, 0}, a2{"S", 0, 1}, b1{"S", 1, 0}, b2{"S", 1, 1}, c1{"S", 2, 0};
    const CellKey columnA{"S", 0, -1};
    auto sorted = [](std::vector<CellKey> keys) {
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    struct Case {
        const char* text;
        std::vector<CellKey> reads; // of B1
        const char* value;          // of C1
    } cases[] = {
        {"=A1+B2", {a1, b2}, "6"},
        {"=1+2", {}, "5"},
        {"=B2", {b2}, "5"},
        {"=SUM(A:A)+A1", {columnA}, "6"},
        {"=SUM(A1,A1,B2)", {a1, b2}, "7"},
        {"=7", {}, "9"},
    };
    for (const Case& c : cases) {
        Edit("S", "B1", c.text);
        EXPECT_EQ(Value("S", "C1"), c.value) << c.text;
        EXPECT_EQ(loop.HasEntry(b1), !c.reads.empty()) << c.text;
        EXPECT_EQ(sorted(loop.Dependencies(b1)), sorted(c.reads)) << c.text;
        EXPECT_EQ(sorted(loop.Dependencies(c1)), sorted({a2, b1})) << c.text;
        // A cell's readers include those of its column.
        const bool readsA1 = std::find(c.reads.begin(), c.reads.end(), a1) != c.reads.end() ||
                             std::find(c.reads.begin(), c.reads.end(), columnA) != c.reads.end();
        EXPECT_EQ(loop.GetDependents(a1), readsA1 ? std::vector<CellKey>{b1} : std::vector<CellKey>{}) << c.text;
        EXPECT_EQ(loop.GetDependents(b2).size(), c.reads.size() == 2 || c.reads == std::vector<CellKey>{b2} ? 1u : 0u)
            << c.text;
    }
}

} // namespace
