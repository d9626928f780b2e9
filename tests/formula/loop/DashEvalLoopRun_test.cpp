// Recalculation runs over a real tile store: results written back, cycles,
// dependants reached once, the crawl's nodes and links, and long chains.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <pthread.h>

#include "support/Patience.h"
#include "DashEvalLoopFixture.h"

using DASHEVAL::CellKey;
using loop_test::LoopFixture;

namespace {

TEST_F(LoopFixture, FormulaResultsAreWrittenWithTheirDisplayTexts)
{
    struct Case {
        const char* name;
        std::string formula;
        std::string value, display;
        int kind;
    } cases[] = {
        {"a third", "=1/3", "0.333333333333333", "0.333333", 21},
        {"a whole double", "=4/2", "2", "2", 21},
        {"an integer", "=2+3", "5", "", 20},
        {"division by zero", "=1/0", "#DIV/0!", "", 50},
        {"joined texts", "=\"ab\"&\"cd\"", "abcd", "", 22},
        {"unbalanced parentheses", "=SUM(1", "#NAME?", "", 50},
    };
    for (const Case& c : cases) {
        Edit("S", "A1", c.formula);
        EXPECT_EQ(Value("S", "A1"), c.value) << c.name;
        EXPECT_EQ(Display("S", "A1"), c.display) << c.name;
        ASSERT_NE(Node("S", "A1"), nullptr) << c.name;
        EXPECT_EQ(Node("S", "A1")->ResultKind(), c.kind) << c.name;
        EXPECT_EQ(Parts("S", "A1")[1], c.formula.substr(1)) << c.name; // the formula stays
    }
    int code = -1;
    Edit("S", "A1", "=1/0");
    ASSERT_TRUE(Node("S", "A1")->result.GetError(code));
    EXPECT_EQ(code, 1);
}

// Formulas of two operands and + - * are computed by the graph itself when
// both operands are integers; every other operand takes the evaluator's
// rules. Each case's result equals the evaluator's for the same formula with
// "+0" after it (three operands, which the graph leaves to the evaluator).
TEST_F(LoopFixture, TwoOperandArithmeticGivesWhatTheEvaluatorGives)
{
    Put("S", "A1", "9223372036854775807");
    Put("S", "A2", "-7");
    Put("S", "A3", "1.5");
    Put("S", "A4", "abc");
    Put("S", "A5", "=1/0");
    // A6 stays blank.
    Put("S", "A7", "=A2*3");
    struct Case {
        std::string formula, value;
        int kind;
    } cases[] = {
        {"A1+1", "-9223372036854775808", 20}, // integers wrap around
        {"A2*3", "-21", 20},
        {"3-A2", "10", 20},
        {"A2-3", "-10", 20},
        {"A7*A2", "147", 20}, // a formula's integer result
        {"A2*A2", "49", 20},
        {"2*3", "6", 20},
        {"A3+1", "2.5", 21},
        {"A2+1.5", "-5.5", 21},
        {"A2+99999999999999999999", "100000000000000000000", 21},
        {"A4+1", "#VALUE!", 50},
        {"A5+1", "#DIV/0!", 50},
        {"A6+1", "1", 20},
        {"A2/2", "-3.5", 21},
        {"A2&1", "-71", 22},
        {"A2>1", "FALSE", 22},
        {"A2:A3+1", "{-6,2.5}", 24}, // a range beside a number
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string mine = "B" + std::to_string(k + 1);
        const std::string plain = "C" + std::to_string(k + 1);
        Edit("S", mine, "=" + c.formula);
        Edit("S", plain, "=" + c.formula + "+0");
        EXPECT_EQ(Value("S", mine), c.value) << c.formula;
        ASSERT_NE(Node("S", mine), nullptr) << c.formula;
        EXPECT_EQ(Node("S", mine)->ResultKind(), c.kind) << c.formula;
        if (c.formula.find_first_of("/&>") == std::string::npos && c.formula.find(':') == std::string::npos) {
            EXPECT_EQ(Value("S", mine), Value("S", plain)) << c.formula;
            EXPECT_EQ(Node("S", mine)->ResultKind(), Node("S", plain)->ResultKind()) << c.formula;
        }
    }
    // An edit of an operand reaches the formulas computed by the graph.
    Edit("S", "A2", "5");
    EXPECT_EQ(Value("S", "B2"), "15");
    EXPECT_EQ(Value("S", "B5"), "75");
    Edit("S", "A2", "x");
    EXPECT_EQ(Value("S", "B2"), "#VALUE!");
    EXPECT_EQ(Value("S", "B5"), "#VALUE!");
}

TEST_F(LoopFixture, ReferencedPlainCellsKeepTheirTextAndGiveTypedResults)
{
    Put("S", "A1", "12");
    Put("S", "A2", "1.5");
    Put("S", "A3", "#N/A");
    Put("S", "A4", "abc");
    Put("S", "B1", "=A1&A2&A3&A4&A5");
    Run("S", "B1");
    long l = 0;
    double d = 0;
    std::string s;
    int code = 0;
    EXPECT_TRUE(Node("S", "A1")->result.GetResult(l));
    EXPECT_EQ(Node("S", "A1")->ResultKind(), 20);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(Node("S", "A2")->ResultKind(), 21);
    EXPECT_TRUE(Node("S", "A2")->result.GetResult(d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_TRUE(Node("S", "A3")->result.GetError(code));
    EXPECT_EQ(code, 8);
    EXPECT_TRUE(Node("S", "A4")->result.GetResult(s));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(Node("S", "A5")->result.IsBlank());
    EXPECT_EQ(cache.GetCell("S", 0, 0), "12");
    EXPECT_EQ(cache.GetCell("S", 0, 3), "abc");
    EXPECT_EQ(cache.GetCell("S", 0, 4), "");
    EXPECT_EQ(loop.changedCells.size(), 1u); // only the formula is written
}

TEST_F(LoopFixture, CyclesShowCycleAndDiamondsDoNot)
{
    Put("S", "A1", "=B1+1");
    Put("S", "B1", "=A1+1");
    Run("S", "A1");
    EXPECT_EQ(Value("S", "A1"), "#CYCLE!");
    EXPECT_EQ(Value("S", "B1"), "#CYCLE!");
    EXPECT_TRUE(Node("S", "A1")->cyclic && Node("S", "B1")->cyclic);
    int code = 0;
    EXPECT_TRUE(Node("S", "A1")->result.GetError(code));
    EXPECT_EQ(code, 6);

    Put("S", "C1", "=C1+1"); // itself
    Run("S", "C1");
    EXPECT_EQ(Value("S", "C1"), "#CYCLE!");

    // D1 reads E1 and F1, which both read G1.
    Put("S", "G1", "2");
    Put("S", "E1", "=G1*2");
    Put("S", "F1", "=G1*3");
    Put("S", "D1", "=E1+F1");
    Run("S", "D1");
    EXPECT_EQ(Value("S", "D1"), "10");
    EXPECT_FALSE(Node("S", "D1")->cyclic || Node("S", "E1")->cyclic || Node("S", "F1")->cyclic);
    EXPECT_EQ(Node("S", "G1")->refCount, 2);
}

TEST_F(LoopFixture, ACellThatACycleReadsIsNotItselfCyclic)
{
    // X reads itself and S; Y reads S too. Meeting S again from Y must not
    // flag it: S is not on any cycle.
    Put("Data", "A1", "=A1+B1");
    Put("Data", "B1", "=1");
    Put("Data", "C1", "=B1+1");
    loop.SetupEval("Data", false);
    loop.AddToEval(CellKey{"Data", 0, 0});
    loop.AddToEval(CellKey{"Data", 2, 0});
    loop.RunEval();
    EXPECT_EQ(Value("Data", "A1"), "#CYCLE!");
    EXPECT_EQ(Value("Data", "B1"), "1");
    EXPECT_EQ(Value("Data", "C1"), "2");
}

TEST_F(LoopFixture, AnEditReachesEveryDependantOnce)
{
    Put("S", "A1", "1");
    Put("S", "B1", "=A1+1");
    Put("S", "C1", "=A1+B1");
    Put("S", "D1", "=B1+C1");
    Put("Data", "A1", "=S!D1*10");
    loop.EvalSheet("S", false);
    loop.EvalSheet("Data", false);
    EXPECT_EQ(Value("Data", "A1"), "50");

    Edit("S", "A1", "5");
    EXPECT_EQ(Value("S", "B1"), "6");
    EXPECT_EQ(Value("S", "C1"), "11");
    EXPECT_EQ(Value("S", "D1"), "17");
    EXPECT_EQ(Value("Data", "A1"), "170");
    EXPECT_EQ(WrittenCells(), (std::vector<std::string>{"Data!A1", "S!B1", "S!C1", "S!D1"}));
    EXPECT_TRUE(loop.HasDependency(CellKey{"Data", -1, -1}, CellKey{"S", -1, -1}));
    EXPECT_TRUE(loop.currentSheet.empty());

    // Replacing a formula by a value drops what it read in the next run.
    Edit("S", "B1", "7");
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 1, 0}));
    EXPECT_EQ(Value("S", "D1"), "19");
}

// A cell queued as a dependant and named in the same run is read again from
// the store; a dependant that is only reached keeps its node's texts, in the
// run after a named one too.
TEST_F(LoopFixture, OnlyNamedCellsAreReadAgain)
{
    Put("S", "A1", "1");
    Put("S", "B1", "=A1+1");
    Put("S", "C1", "=B1*2");
    loop.EvalSheet("S", false);
    ASSERT_EQ(Value("S", "C1"), "4");

    // Written without queueing, then queued first as A1's dependant and
    // then by name.
    Put("S", "B1", "=A1+100");
    loop.SetupEval("S", false);
    loop.AddDepToEval("S", 0, 0, -1, -1);
    loop.AddToEval(CellKey{"S", 1, 0});
    loop.RunEval();
    EXPECT_EQ(Value("S", "B1"), "101");
    EXPECT_EQ(Value("S", "C1"), "202");

    // The next run reaches B1 only as a dependant: the text written behind
    // the graph's back is not read.
    Put("S", "B1", "=A1+500");
    Edit("S", "A1", "2");
    EXPECT_EQ(Value("S", "B1"), "102");
    EXPECT_EQ(Value("S", "C1"), "204");

    // Named again, it is.
    loop.SetupEval("S", false);
    loop.AddToEval(CellKey{"S", 1, 0});
    loop.AddDepToEval("S", 1, 0, -1, -1);
    loop.RunEval();
    EXPECT_EQ(Value("S", "B1"), "502");
    EXPECT_EQ(Value("S", "C1"), "1004");
}

// Entering a formula computes it from what its cells hold when it is
// entered, also where a write reached them without being queued: the same
// text typed back, or another formula over the same cells.
TEST_F(LoopFixture, AnEnteredFormulaReadsItsCellsAsTheyAreNow)
{
    struct Case {
        const char* what;
        const char* a1;
        const char* b1;
        const char* b1Value;
        const char* c1Value;
    };
    const Case cases[] = {
        {"the same formula typed back", "7", "=A1*10", "70", "71"},
        {"another formula over the same cell", "8", "=A1+2", "10", "11"},
        {"the same again after a later change", "9", "=A1+2", "11", "12"},
    };
    Put("S", "A1", "1");
    Put("S", "B1", "=A1*10");
    Put("S", "C1", "=B1+1");
    loop.EvalSheet("S", false);
    ASSERT_EQ(Value("S", "B1"), "10");
    for (const Case& c : cases) {
        Put("S", "A1", c.a1);
        Put("S", "B1", c.b1);
        Run("S", "B1");
        EXPECT_EQ(Value("S", "B1"), c.b1Value) << c.what;
        EXPECT_EQ(Value("S", "C1"), c.c1Value) << c.what << ": its reader follows";
    }
}

TEST_F(LoopFixture, AFanOutRecomputesEveryReader)
{
    Put("S", "A1", "1");
    for (int r = 0; r < 300; ++r)
        Put("Data", "A" + std::to_string(r + 1), "=S!A1+" + std::to_string(r));
    loop.EvalSheet("Data", false);
    EXPECT_EQ(Value("Data", "A300"), "300");
    Edit("S", "A1", "1000");
    EXPECT_EQ(WrittenCount(), 300u);
    EXPECT_EQ(Value("Data", "A1"), "1000");
    EXPECT_EQ(Value("Data", "A300"), "1299");
    // The readers down one column reach the panes as one column range,
    // whichever way the run walked it.
    ASSERT_EQ(loop.changedCells.size(), 1u);
    EXPECT_EQ(loop.changedCells[0].GetA1String({"", "", "", ""}), "Data!A1:A300");
}

TEST_F(LoopFixture, CrawlLinksNodesAndDependencies)
{
    // A range crawled column by column reaches the evaluator row by row,
    // and a cell listed twice by one token is passed once.
    Put("S", "A1", "1");
    Put("S", "B1", "2");
    Put("S", "A2", "3");
    Put("S", "B2", "4");
    Put("S", "D1", "=SUM(A1:B2)+A1+A1");
    Run("S", "D1");
    EXPECT_EQ(Value("S", "D1"), "12");
    DASHEVAL::DagNode* formula = Node("S", "D1");
    ASSERT_NE(formula, nullptr);
    std::vector<std::string> order;
    for (const auto& links : formula->parseLinks)
        if (links.size() > 1)
            for (int link : links)
                order.push_back(DASHEVAL::LogA1(loop.NodeKey(link)));
    EXPECT_EQ(order, (std::vector<std::string>{"S!A1", "S!B1", "S!A2", "S!B2"}));
    EXPECT_EQ(Node("S", "A1")->refCount, 3);

    // A reference without sheet takes the cell's own; data-sheet references
    // make no node and depend on the whole data sheet.
    Put("Data", "A1", "5");
    Put("Data", "B1", "=A1+DF!A1");
    Run("Data", "B1");
    DASHEVAL::DagNode* mixed = Node("Data", "B1");
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(mixed->dfLink);
    EXPECT_EQ(Node("Data", "A1")->cell.sheet, mixed->cell.sheet);
    const auto deps = loop.Dependencies(CellKey{"Data", 1, 0});
    EXPECT_NE(std::find(deps.begin(), deps.end(), CellKey{"DF", -1, -1}), deps.end());
    EXPECT_NE(std::find(deps.begin(), deps.end(), CellKey{"Data", 0, 0}), deps.end());
    // An entered formula's run reads its cells afresh: the root, B1 and A1.
    EXPECT_EQ(loop.nodes.size(), 3u);
    EXPECT_EQ(loop.GetDagNodeIndex(CellKey{"DF", 0, 0}), -1);

    // A whole column of a sheet with no tiles makes no node but is recorded.
    ASSERT_TRUE(cache.Connect("Empty", 8, 16));
    Put("S", "E1", "=SUM(Empty!C:C)");
    Run("S", "E1");
    EXPECT_EQ(loop.nodes.size(), 2u); // the root and E1 alone
    EXPECT_EQ(loop.GetDependents("Empty", 2, 40).size(), 1u);
}

// A block large enough to be walked by its filled cells, whose edges fall
// inside tiles (eight columns wide here), starts the formulas within it, in
// either tile, apart or side by side, and none beside it.
TEST_F(LoopFixture, BlockAcrossTilesStartsTheFormulasInsideIt)
{
    const struct {
        const char* cell;
        bool inside;
    } cells[] = {{"B1", false}, {"D1", true},  {"H2", true},    {"I1", true},
                 {"K3", true},  {"L1", false}, {"E1000", true}, {"D1001", false},
                 // side by side, up to the block's last column
                 {"E2", true},  {"F2", true},  {"G2", true},    {"K2", true}};
    for (size_t k = 0; k < std::size(cells); ++k)
        Put("S", cells[k].cell, "=2*" + std::to_string(k + 1));
    loop.EvalCells("S", 3, 10, 0, 999, false); // columns D to K, rows 1 to 1000
    for (size_t k = 0; k < std::size(cells); ++k)
        EXPECT_EQ(Value("S", cells[k].cell), cells[k].inside ? std::to_string(2 * (k + 1)) : "") << cells[k].cell;
}

// The formulas of such a block read the cells of their own row, inside the
// block or beside it, filled or empty, and the same place of another sheet,
// as they stand.
TEST_F(LoopFixture, BlockFormulasReadTheCellsOfTheirRow)
{
    const struct {
        const char* sheet;
        const char* cell;
        const char* text;
    } values[] = {{"S", "C5", "7"}, {"S", "F5", "3"}, {"S", "K6", "4"}, {"S", "L5", "9"}, {"Data", "F5", "100"}};
    for (const auto& v : values)
        Put(v.sheet, v.cell, v.text);
    const struct {
        const char* cell;
        const char* formula;
        const char* value;
    } cases[] = {
        {"D5", "=C5*2", "14"},    // left of the block
        {"E5", "=D5+F5", "17"},   // a formula and a value inside it
        {"G5", "=H5+1", "1"},     // an empty cell inside it
        {"I5", "=K6", "4"},       // the row below
        {"J5", "=L5", "9"},       // right of the block
        {"K5", "=Data!F5", "100"} // another sheet's cell at a filled place
    };
    for (const auto& c : cases)
        Put("S", c.cell, c.formula);
    loop.EvalCells("S", 3, 10, 0, 999, false); // columns D to K, rows 1 to 1000
    for (const auto& c : cases)
        EXPECT_EQ(Value("S", c.cell), c.value) << c.cell << " " << c.formula;
}

TEST_F(LoopFixture, EntryPointsAndReset)
{
    Put("S", "A1", "=2*3");
    Put("S", "C4", "=A1+1");
    loop.EvalSheet("", false);
    loop.EvalSheet("BLANK", false);
    EXPECT_EQ(Value("S", "A1"), "");
    loop.EvalCells("S", 2, 0, 3, 0, false); // columns 0 to 2, rows 0 to 3
    EXPECT_EQ(Value("S", "C4"), "7");
    EXPECT_EQ(Value("S", "A1"), "6");

    loop.SetupEval("S", true);
    loop.AddToEval(CellKey{"S", 9, 9});
    loop.EvalCord("S", 0, -1, false); // nothing, not even a set-up
    EXPECT_TRUE(loop.liveMode);
    EXPECT_EQ(loop.EvalSetSize(), 1u);
    loop.EvalCells("S", -1, 2, 0, 0, false);
    EXPECT_EQ(loop.EvalSetSize(), 1u);

    // The announcement hands the written cells over, again when repeated.
    std::vector<size_t> announced;
    loop.announce = [&](const std::vector<Blocks::Coordinate>& cells) { announced.push_back(cells.size()); };
    Edit("S", "A1", "=3*3");
    EXPECT_EQ(announced, (std::vector<size_t>{2}));
    loop.PostEval();
    EXPECT_EQ(announced, (std::vector<size_t>{2, 2}));

    loop.ResetAll();
    EXPECT_EQ(loop.nodes.size(), 1u);
    EXPECT_EQ(loop.CoordMapSize(), 0u);
    EXPECT_TRUE(loop.GetDependents("S", 0, 0).empty());
}

// Runs work on a thread of its own with a stack of the given bytes, and
// waits for it. Returns false when the thread cannot be started.
bool RunOnStack(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

TEST_F(LoopFixture, LongChainsNeitherRecurseNorRepeat)
{
    // Each formula reads the one above, on a thread of a 512 KB stack: the
    // chain is far deeper than a recursive crawl or sort could go there
    // (under 36 bytes a level).
    constexpr long kRows = 15000;
    const bool ran = RunOnStack(size_t(512) << 10, [&] {
        ASSERT_TRUE(cache.Connect("Chain", 1, 4096));
        Blocks::CellGrid column(kRows, std::vector<std::string>(1));
        column[0][0] = "1";
        for (long r = 1; r < kRows; ++r)
            column[static_cast<size_t>(r)][0] = "\x13" "A" + std::to_string(r) + "+1";
        cache.SetCells("Chain", 0, 0, column, false);
        loop.EvalSheet("Chain", false);
        EXPECT_EQ(cache.GetCellValue("Chain", 0, kRows - 1), std::to_string(kRows));

        loop.SetupEval("Chain", false);
        cache.SetCells("Chain", 0, 0, {{"10"}}, true);
        EXPECT_EQ(loop.EvalSetSize(), static_cast<size_t>(kRows));
        loop.RunEval();
        EXPECT_EQ(cache.GetCellValue("Chain", 0, kRows - 1), std::to_string(kRows + 9));
        EXPECT_EQ(WrittenCount(), static_cast<size_t>(kRows - 1));
        // The chain's cells, written top to bottom, reach the panes as one
        // column range.
        ASSERT_EQ(loop.changedCells.size(), 1u);
        EXPECT_EQ(loop.changedCells[0].GetA1String({"", "", "", ""}), "Chain!A2:A" + std::to_string(kRows));

        // Closing the chain into a ring makes every formula of it cyclic.
        Edit("Chain", "A1", "=A" + std::to_string(kRows) + "+1");
        EXPECT_EQ(cache.GetCellValue("Chain", 0, kRows / 2), "#CYCLE!");
    });
    ASSERT_TRUE(ran) << "no thread of a small stack";
}

TEST_F(LoopFixture, WritesDuringARunQueueWithoutWaitingForIt)
{
    // The store queues a written cell while it holds its own locks, and a
    // run reads the store while it holds the graph's: a write must never
    // wait for a run, or a run on a worker and an edit on the main thread
    // could each hold what the other waits for.
    Put("S", "A1", "1");
    Put("S", "B1", "=A1*10");
    Run("S", "B1");
    ASSERT_EQ(Value("S", "B1"), "10");

    bool queuedDuringRun = false;
    std::thread writer;
    loop.announce = [&](const std::vector<Blocks::Coordinate>&) {
        if (writer.joinable())
            return;
        // The announcement comes while the run still holds the graph.
        std::packaged_task<void()> write([this] { cache.SetCells("S", 0, 0, {{"7"}}, true); });
        std::future<void> written = write.get_future();
        writer = std::thread(std::move(write));
        queuedDuringRun = written.wait_for(tarvo::test::kHangBound) == std::future_status::ready;
    };
    Edit("S", "C1", "5");
    loop.announce = nullptr;
    ASSERT_TRUE(writer.joinable());
    writer.join();
    EXPECT_TRUE(queuedDuringRun);

    // The next run takes the queued edit in, dependants included.
    EXPECT_EQ(Value("S", "B1"), "10");
    loop.RunEval();
    EXPECT_EQ(Value("S", "B1"), "70");
}

} // namespace

// Lookups into a block of a worksheet find their cells by row and column in
// the graph's own order of the block's cells (row by row), for a range, whole
// columns and whole rows alike.
TEST_F(LoopFixture, LookupsInABlockReadTheCellOfTheRowAndColumnAsked)
{
    Put("S", "D1", "1");
    Put("S", "D2", "2");
    Put("S", "D3", "3");
    Put("S", "E1", "a");
    Put("S", "E2", "b");
    Put("S", "E3", "c");
    struct Case {
        const char* formula;
        const char* value;
    } cases[] = {
        {"=VLOOKUP(2,D1:E3,2,FALSE)", "b"},
        {"=VLOOKUP(3,D1:E3,2,FALSE)", "c"},
        {"=VLOOKUP(2.5,D1:E3,2)", "b"},
        {"=VLOOKUP(\"c\",E1:E3,1,FALSE)", "c"},
        {"=VLOOKUP(1,D:E,2,FALSE)", "a"},
        {"=VLOOKUP(0,1:3,5,FALSE)", "a"},
        {"=INDEX(D1:E3,2,2)", "b"},
        {"=INDEX(D1:E3,3,1)", "3"},
        {"=INDEX(D1:E3,1,2)", "a"},
        {"=INDEX(D2:E3,2,2)", "c"},
    };
    for (const Case& c : cases) {
        Edit("S", "A5", c.formula);
        EXPECT_EQ(Value("S", "A5"), c.value) << c.formula;
    }
}
