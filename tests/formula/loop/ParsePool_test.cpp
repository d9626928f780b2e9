// The pool the graph's parse lists come from: lists of every size keep their
// contents while others come and go, a freed list's storage serves the next
// list of its size, lists past the pooled bound come from the heap, storage
// goes back with its own allocator when lists are swapped or moved between
// the pool and the heap, lists may be freed on another thread, and the
// blocks go back to the heap when the last list does, even when a graph's
// nodes are freed after the graph itself is gone.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DashEvalLoopFixture.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParsePool.h"

namespace {

using DASHEVAL::ParsePool;
using DASHEVAL::ParsePoolAllocator;
using IntList = std::vector<long, ParsePoolAllocator<long>>;

// Every list filled with its own number: a block handed out twice, or
// carved too short, shows as another list's number.
TEST(ParsePool, ListsOfEverySizeKeepTheirContents)
{
    ParsePool pool;
    std::mt19937 random(7);
    // Up to 300 longs (2400 bytes) so that lists past the pooled bound are
    // among them.
    std::uniform_int_distribution<size_t> length(0, 300);
    std::vector<IntList> lists;
    std::vector<long> owner;
    for (long step = 0; step < 4000; ++step) {
        if (!lists.empty() && random() % 3 == 0) {
            const size_t gone = random() % lists.size();
            lists.erase(lists.begin() + static_cast<long>(gone));
            owner.erase(owner.begin() + static_cast<long>(gone));
        }
        IntList list{ParsePoolAllocator<long>(&pool)};
        list.assign(length(random), step);
        if (step % 5 == 0)
            list.push_back(step); // grows past its first storage
        lists.push_back(std::move(list));
        owner.push_back(step);
    }
    for (size_t i = 0; i < lists.size(); ++i)
        for (long value : lists[i])
            ASSERT_EQ(value, owner[i]) << "list " << i;
    EXPECT_GT(pool.BlockCount(), 0u);
    lists.clear();
    EXPECT_EQ(pool.BlockCount(), 0u);
}

TEST(ParsePool, AFreedListServesTheNextOfItsSize)
{
    ParsePool pool;
    IntList keep{ParsePoolAllocator<long>(&pool)};
    keep.assign(3, 1);
    const long* first = nullptr;
    {
        IntList list{ParsePoolAllocator<long>(&pool)};
        list.assign(5, 2);
        first = list.data();
    }
    IntList again{ParsePoolAllocator<long>(&pool)};
    again.assign(5, 3);
    EXPECT_EQ(again.data(), first);
    IntList other{ParsePoolAllocator<long>(&pool)};
    other.assign(40, 4);
    EXPECT_NE(other.data(), first);
    EXPECT_EQ(pool.BlockCount(), 1u);
}

// Past the pooled bound a list takes no room in the pool's blocks, and a
// list that grows across the bound keeps what it held.
TEST(ParsePool, ListsPastThePooledBoundComeFromTheHeap)
{
    ParsePool pool;
    IntList large{ParsePoolAllocator<long>(&pool)};
    large.assign(200, 9); // 1600 bytes
    EXPECT_EQ(pool.BlockCount(), 0u);
    IntList growing{ParsePoolAllocator<long>(&pool)};
    for (long i = 0; i < 500; ++i)
        growing.push_back(i);
    for (long i = 0; i < 500; ++i)
        ASSERT_EQ(growing[static_cast<size_t>(i)], i);
    EXPECT_EQ(large, IntList(200, 9));
    // The small storages it went through are all back: nothing is held.
    EXPECT_EQ(pool.BlockCount(), 0u);
    IntList small{ParsePoolAllocator<long>(&pool)};
    small.assign(4, 1);
    EXPECT_EQ(pool.BlockCount(), 1u);
    growing = IntList();
    large.clear();
    large.shrink_to_fit();
    EXPECT_EQ(pool.BlockCount(), 1u) << "a small list still lives";
}

// Lists made on one thread and freed on another while the first goes on
// taking more (as a graph's forgotten nodes are): every list keeps its own
// contents and the pool ends empty.
TEST(ParsePool, ListsFreedOnAnotherThreadWhileOthersAreTaken)
{
    ParsePool pool;
    constexpr long kBatches = 40;
    constexpr long kPerBatch = 500;
    std::vector<std::vector<IntList>> batches(kBatches);
    std::atomic<long> made{0};
    std::thread freer([&] {
        for (long b = 0; b < kBatches; ++b) {
            while (made.load(std::memory_order_acquire) <= b)
                std::this_thread::yield();
            for (size_t i = 0; i < batches[static_cast<size_t>(b)].size(); ++i)
                for (long value : batches[static_cast<size_t>(b)][i])
                    ASSERT_EQ(value, b * kPerBatch + static_cast<long>(i));
            batches[static_cast<size_t>(b)].clear();
        }
    });
    for (long b = 0; b < kBatches; ++b) {
        std::vector<IntList>& batch = batches[static_cast<size_t>(b)];
        for (long i = 0; i < kPerBatch; ++i) {
            IntList list{ParsePoolAllocator<long>(&pool)};
            list.assign(static_cast<size_t>(1 + i % 20), b * kPerBatch + i);
            batch.push_back(std::move(list));
        }
        made.store(b + 1, std::memory_order_release);
    }
    freer.join();
    EXPECT_EQ(pool.BlockCount(), 0u);
}

// The evaluator lends a node's lists by swapping them with its own, which
// come from the heap; each storage must go back where it came from (the
// sanitizer build reports any that does not).
TEST(ParsePool, SwappedAndMovedListsGoBackWhereTheyCameFrom)
{
    ParsePool pool;
    DASHEVAL::TokenList pooled{ParsePoolAllocator<std::string>(&pool)};
    pooled.assign({"A1", "+", "a text too long for the string itself"});
    DASHEVAL::TokenList heap;
    heap.assign({"B2"});
    pooled.swap(heap);
    EXPECT_EQ(pooled.get_allocator().Pool(), nullptr);
    EXPECT_EQ(heap.get_allocator().Pool(), &pool);
    EXPECT_EQ(heap[2], "a text too long for the string itself");
    heap.push_back("grown");
    pooled.swap(heap);
    EXPECT_EQ(pooled.size(), 4u);
    DASHEVAL::TokenList moved = std::move(pooled);
    EXPECT_EQ(moved.get_allocator().Pool(), &pool);
    heap = std::move(moved);
    EXPECT_EQ(heap.get_allocator().Pool(), &pool);
    EXPECT_EQ(heap[3], "grown");
    heap = DASHEVAL::TokenList();
    EXPECT_EQ(pool.BlockCount(), 0u);
}

using loop_test::LoopFixture;

// A graph's formulas keep their lists in the graph's pool, or none once
// their shape is kept (past the first copies down a column): those read their
// own references through the graph. All evaluate as before, and the pool is
// empty again once the graph lets its nodes go.
TEST_F(LoopFixture, FormulasKeepTheirListsInTheGraphsPool)
{
    Put("S", "A1", "1");
    for (int r = 2; r <= 40; ++r)
        Put("S", "A" + std::to_string(r), "=A" + std::to_string(r - 1) + "+1");
    Put("S", "B1", "=SUM(A1:A40)");
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "A40"), "40");
    EXPECT_EQ(Value("S", "B1"), "820");
    for (const char* cell : {"A2", "B1"}) {
        ASSERT_NE(Node("S", cell), nullptr) << cell;
        EXPECT_EQ(Node("S", cell)->shape, nullptr) << cell;
        ASSERT_NE(Node("S", cell)->own.get(), nullptr) << cell;
        EXPECT_EQ(Node("S", cell)->own.get()->pool, loop.parsePool.get()) << cell;
        EXPECT_EQ(Node("S", cell)->Tokens().get_allocator().Pool(), loop.parsePool.get()) << cell;
        EXPECT_EQ(Node("S", cell)->Ranges().get_allocator().Pool(), loop.parsePool.get()) << cell;
    }
    EXPECT_EQ(Node("S", "A2")->Tokens().size(), 3u);
    // The lists lent to the evaluator came back: it holds its own again.
    EXPECT_EQ(loop.evaluator.nodeTokens.get_allocator().Pool(), nullptr);
    EXPECT_EQ(loop.evaluator.nodeCoords.get_allocator().Pool(), nullptr);
    const DASHEVAL::DagNode* a30 = Node("S", "A30");
    ASSERT_NE(a30, nullptr);
    ASSERT_NE(a30->shape, nullptr);
    EXPECT_EQ(a30->own.get(), nullptr);
    EXPECT_TRUE(a30->Tokens().empty());
    EXPECT_TRUE(a30->Ranges().empty());
    EXPECT_EQ(a30->Tree(), a30->shape->tree);
    EXPECT_EQ(a30->TokenCount(), 3u);
    DASHEVAL::ShapeLists lists;
    const DASHEVAL::DagNode::ParseView parse = loop.NodeParse(*a30, lists);
    ASSERT_EQ(parse.tokens.size(), 3u);
    EXPECT_EQ(parse.tokens[0], "A29");
    bool readsA29 = false;
    for (const Blocks::Coordinate& ref : parse.ranges)
        readsA29 = readsA29 || (ref.row0 == 28 && ref.col0 == 0 && ref.sheet == "S");
    EXPECT_TRUE(readsA29);
    EXPECT_GT(loop.parsePool->BlockCount(), 0u);
    Edit("S", "A1", "5");
    EXPECT_EQ(Value("S", "A40"), "44");
    EXPECT_EQ(Value("S", "B1"), "980");
    // A formula leaving its shape takes a parse of its own from the pool; one
    // taking the shape again lets it go.
    Edit("S", "A30", "=SUM(A1:A3)*10");
    EXPECT_EQ(Value("S", "A40"), "190");
    EXPECT_EQ(Value("S", "B1"), "2586");
    ASSERT_NE(Node("S", "A30"), nullptr);
    EXPECT_EQ(Node("S", "A30")->shape, nullptr);
    ASSERT_NE(Node("S", "A30")->own.get(), nullptr);
    EXPECT_EQ(Node("S", "A30")->own.get()->pool, loop.parsePool.get());
    EXPECT_EQ(Node("S", "A30")->Tokens().size(),
              FormulaParser().Parse(Node("S", "A30")->formula).tokens.size());
    EXPECT_GT(Node("S", "A30")->Tokens().size(), 3u);
    EXPECT_EQ(Node("S", "A30")->Tree(), Node("S", "A30")->own.get()->tree);
    Edit("S", "A30", "=A29+1");
    EXPECT_EQ(Value("S", "A40"), "44");
    EXPECT_EQ(Value("S", "B1"), "980");
    EXPECT_NE(Node("S", "A30")->shape, nullptr);
    EXPECT_EQ(Node("S", "A30")->own.get(), nullptr);
    loop.ResetAll();
    EXPECT_EQ(loop.parsePool->BlockCount(), 0u);
}

// A graph of its own, made and let go within one test.
struct OwnGraph {
    std::filesystem::path folder = tarvo::test::ScratchDir("parsepool");
    Blocks::TileCache cache{folder.string()};
    loop_test::LoopEnvironment environment;
    std::unique_ptr<DASHEVAL::DashEvalLoop> loop = std::make_unique<DASHEVAL::DashEvalLoop>(&environment);

    // Column A: 1, then A(r) = A(r-1) + 1 down to rows, each formula with a
    // text of its own row (of no shape another formula has, so that every
    // node keeps lists in the pool).
    explicit OwnGraph(long rows)
    {
        EXPECT_TRUE(cache.Connect("S", 8, 16));
        loop->tiles = &cache;
        Blocks::CellGrid column(static_cast<size_t>(rows), std::vector<std::string>(1));
        column[0][0] = "1";
        for (long r = 1; r < rows; ++r)
            column[static_cast<size_t>(r)][0] =
                "\x13" "A" + std::to_string(r) + "+1+LEN(\"" + std::to_string(r) + "\")*0";
        cache.SetCells("S", 0, 0, column, false);
        loop->EvalSheet("S", false);
    }
    ~OwnGraph() { loop.reset(); }
    std::string Value(long row)
    {
        return Blocks::CellParser::ParseCell(cache.GetCell("S", 0, row).c_str())[Blocks::CellParser::ValuePart];
    }
};

// Far more nodes than a forgotten graph needs to be freed on the disposal
// thread, and lists over several of the pool's blocks; larger graphs are
// timed by the recalculation benchmark.
constexpr long kGraphRows = 1200;

// A graph's forgotten nodes are freed on another thread, which may still be
// at it when the graph is gone: their pool stays until the last of them is
// freed (the sanitizer build reports a free into a pool already gone).
TEST(ParsePoolGraph, NodesFreedAfterTheGraphIsGoneStillHaveTheirPool)
{
    std::weak_ptr<ParsePool> pool;
    {
        OwnGraph graph(kGraphRows);
        ASSERT_EQ(graph.Value(kGraphRows - 1), std::to_string(kGraphRows));
        ASSERT_GT(graph.loop->nodes.size(), static_cast<size_t>(kGraphRows));
        pool = graph.loop->parsePool;
        ASSERT_GT(graph.loop->parsePool->BlockCount(), 1u);
        graph.loop->ForgetNodes();
        graph.loop.reset(); // at once, while the nodes may still be freed
    }
    // The pool goes once the last forgotten node is freed, not before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pool.expired() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(pool.expired()) << "the forgotten nodes were never freed";
}

// A graph destroyed with all its nodes, and one whose nodes were made
// twice over (forgotten, then evaluated again from nothing): the results
// stay right and nothing is freed twice or left behind.
TEST(ParsePoolGraph, AGraphTornDownWithManyNodes)
{
    for (int forgets = 0; forgets < 3; ++forgets) {
        OwnGraph graph(kGraphRows);
        for (int f = 0; f < forgets; ++f) {
            graph.loop->ForgetNodes();
            graph.loop->EvalSheet("S", false);
        }
        EXPECT_EQ(graph.Value(kGraphRows - 1), std::to_string(kGraphRows)) << forgets;
        EXPECT_EQ(graph.Value(kGraphRows / 2), std::to_string(kGraphRows / 2 + 1)) << forgets;
        EXPECT_GT(graph.loop->parsePool->BlockCount(), 0u);
    }
}

// Pages backed ahead keep what the block holds, whether it was written
// before or while they were backed, and blocks asked one after the other
// without waiting are all backed; a node list that fills many chunks, each
// backed while the one before fills, holds every node where it was put, and
// so does a list moved out and filled again; so does a table of values whose
// large blocks are backed as they fill.
TEST(PagesAhead, BackingWritesNothingIntoTheBlock)
{
    constexpr size_t kWords = (size_t(6) << 20) / sizeof(uint64_t);
    constexpr size_t kBlocks = 3;
    std::vector<std::vector<uint64_t>> blocks(kBlocks, std::vector<uint64_t>(kWords));
    const auto word = [](size_t b, size_t i) { return (b * kWords + i) * 2654435761u + 1; };
    DASHEVAL::PagesAhead ahead;
    for (size_t b = 0; b < kBlocks; ++b) {
        for (size_t i = 0; i < kWords / 2; ++i)
            blocks[b][i] = word(b, i);
        ahead.Start(blocks[b].data(), kWords * sizeof(uint64_t));
        for (size_t i = kWords / 2; i < kWords; ++i)
            blocks[b][i] = word(b, i);
    }
    ahead.Wait();
    ahead.Wait(); // nothing asked: returns at once
    size_t wrong = 0;
    for (size_t b = 0; b < kBlocks; ++b)
        for (size_t i = 0; i < kWords; ++i)
            wrong += blocks[b][i] != word(b, i);
    EXPECT_EQ(wrong, 0u);
}

TEST(PagesAhead, TableBlocksBackedAsTheyFillKeepEveryValue)
{
    // 4 kB values: from the fifth block on (960 values) a block is large
    // enough to be backed ahead.
    using Value = std::array<uint64_t, 512>;
    constexpr int64_t kValues = 3500;
    const auto fill = [](int64_t r, int round) {
        Value value;
        for (size_t k = 0; k < value.size(); ++k)
            value[k] = static_cast<uint64_t>(r) * 1000003u + k + static_cast<uint64_t>(round) * 7;
        return value;
    };
    DASHEVAL::GraphKeyTable<Value> table;
    for (int round = 0; round < 2; ++round) {
        for (int64_t r = 0; r < kValues; ++r)
            table.FindOrMake(DASHEVAL::GraphKey{0, 1, r}) = fill(r, round);
        // Every third erased and put back: its place is used again.
        for (int64_t r = 0; r < kValues; r += 3)
            EXPECT_TRUE(table.Erase(DASHEVAL::GraphKey{0, 1, r}));
        for (int64_t r = 0; r < kValues; r += 3) {
            bool made = false;
            table.FindOrMake(DASHEVAL::GraphKey{0, 1, r}, &made) = fill(r, round);
            EXPECT_TRUE(made) << r;
        }
        ASSERT_EQ(table.Size(), static_cast<size_t>(kValues));
        size_t wrong = 0;
        for (int64_t r = 0; r < kValues; ++r) {
            const Value* value = table.Find(DASHEVAL::GraphKey{0, 1, r});
            wrong += value == nullptr || *value != fill(r, round);
        }
        EXPECT_EQ(wrong, 0u) << "round " << round;
        table.Clear();
        EXPECT_TRUE(table.Empty());
    }
}

TEST(PagesAhead, NodeListsOfManyChunksKeepEveryNode)
{
    constexpr int64_t kNodes = 3 * 16384 + 7;
    DASHEVAL::NodeList list;
    const auto fill = [](DASHEVAL::NodeList& nodes, int64_t column) {
        for (int64_t r = 0; r < kNodes; ++r)
            nodes.emplace_back(DASHEVAL::GraphKey{0, column, r}).formula = "A" + std::to_string(r);
    };
    const auto check = [](const DASHEVAL::NodeList& nodes, int64_t column) {
        ASSERT_EQ(nodes.size(), static_cast<size_t>(kNodes));
        size_t wrong = 0;
        for (int64_t r = 0; r < kNodes; ++r) {
            const DASHEVAL::DagNode& node = nodes[static_cast<size_t>(r)];
            wrong += !(node.cell == DASHEVAL::GraphKey{0, column, r}) || node.formula != "A" + std::to_string(r);
        }
        EXPECT_EQ(wrong, 0u) << "column " << column;
    };
    fill(list, 1);
    check(list, 1);
    DASHEVAL::NodeList moved = std::move(list);
    check(moved, 1);
    list.clear();
    fill(list, 2);
    check(list, 2);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    fill(moved, 3);
    check(moved, 3);
}

} // namespace
