// The data sheet's column jobs on small stored dataframes, with a real pool:
// busy refusals, sorting (and when the evaluator runs), filtering, dedup,
// the resets, the summary, the filter value list, failures, and jobs that
// run while the frame loop keeps reading tiles or drawing the whole pane with
// its filter pop-up (the thread-sanitizer build runs these to find races).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "tests/panes/chrome/ChromeFixture.h"
#include "DataSheetFixture.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "dataframe/ops/CEvalSeams.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/Patience.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"
#include "ui/support/UiHarness.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::FradTestTable;

// Both fixtures in this file set this in SetUp, before any table is written. It is the folder the
// column store reads from, so files that a job rewrites can be read back from here.
std::string jobsFolder;

// Each search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". The tests use it to tell how often a trace line was written, such as zero
// or one evaluator run.
size_t JobsCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Runs the pane's jobs on a real pool but without drawing anything. Members are destroyed from the
// bottom up, so the pane goes before the config it holds a pointer to, and both go before the
// pool.
class DataSheetJobsTest : public ::testing::Test {
protected:
    // The folder must be set before Bind writes a table into it, and the pool must be installed
    // before a test calls a starter such as ProcessSortColumn, which is given no pool of its own.
    void SetUp() override
    {
        jobsFolder = panes_test::UseDataSheetFolder("datasheetjobs");
        SetTPOOL(&pool);
    }
    // The order matters. A job's last step runs on the main thread, so the queue is pumped until
    // the sheet is idle. Only then are the workers joined, and the global pool pointer is cleared
    // once no worker is left to use it. The links are put back because a test may have stored a
    // lambda there that refers to its own local variables.
    void TearDown() override
    {
        Pump([this] { return pane.JobStatus.load() == 0; });
        pool.JoinThreads();
        SetTPOOL(nullptr);
        FradSeams::SetHubReader(nullptr);
        AppCore::DataSheet::links = AppCore::StandInDataSheetLinks();
    }

    // Stores the table under the sheet's name, describes it in config and connects the pane to it.
    // A second call in the same test replaces the whole config, so no sort or filter entry of the
    // earlier table is carried over. The pane keeps a pointer to config, not a copy, which is why
    // tests can read the lists directly after a job.
    void Bind(const FradTestTable& table, const std::string& sheet = "Sales")
    {
        const FradSource s = table.Write(jobsFolder, sheet);
        config = panes_test::DataSheetConfigFor(s, sheet);
        // A stored sort direction of 0, or none, means the table is unsorted and the config lists
        // stay empty. Otherwise the sort is entered as one on column 0, so a table stored as
        // sorted has to be sorted by its first column.
        if (!s.SortDir.empty() && s.SortDir.back() != 0) {
            config.SortCol = {0};
            config.SortDir = s.SortDir;
        }
        config.FilterCol = s.FilterCol;
        pane.name = "DataSheet0";
        pane.ConfigDS(&config);
    }
    // The frame loop's side: main-thread jobs and messages, until done holds.
    bool Pump(const std::function<bool()>& done)
    {
        // Every command is recorded, also those whose target is not the pane, so a test can claim
        // that no message at all was sent.
        return panes_test::PumpDataSheet(pool, pane, done,
                                         [this](const AppCore::AppMessage& m) { messages.push_back(m.Command); });
    }
    // Runs one job on a worker, as its starters do, and waits until its
    // worker part has ended and the sheet is idle with its messages handled;
    // gives the developer traces it wrote.
    std::string RunJob(const std::function<void()>& job)
    {
        tarvo::test::StdoutCapture out;
        // The text has to be taken before this goes out of scope, so it is returned from inside
        // the function and not read later.
        tarvo::test::DebugTraceCapture traces;
        // The future is kept because the status alone cannot tell a finished job from one that has
        // not started: JobStatus is 0 in both cases. Waiting for the future, the idle status and
        // an empty message queue together closes that gap.
        std::future<void> worker = pool.PushJob(job);
        EXPECT_TRUE(Pump([&] {
            return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                   pane.JobStatus.load() == 0 && pool.GetMsgCount() == 0;
        }));
        // One more turn for the messages the last main-thread job sent.
        Pump([] { return true; });
        return traces.Text();
    }
    // Reads the column as the user would see it, top to bottom with sort and filter applied, so
    // comparing it with a list checks both the row order and which rows are left.
    std::vector<std::string> Column(long col)
    {
        std::vector<std::string> out;
        for (long r = 0; r < pane.RowCount; ++r)
            out.push_back(pane.ShownCellText(uint64_t(r), uint64_t(col)));
        return out;
    }
    std::string Status() { return UILib::UIGetStatusMessage().text; }
    // The rows are (3,c), (1,a), (2,b), (1,a). The repeated (1,a) gives the sort a tie, the filter
    // two hits for "a", and the dedup exactly one row to drop.
    static FradTestTable Letters()
    {
        FradTestTable t;
        t.Columns = {{"N", TypeInt, {"3", "1", "2", "1"}, "", 0}, {"T", TypeText, {"c", "a", "b", "a"}, "", 0}};
        return t;
    }

    tarvo::test::UiHarness harness{{800, 600}};
    ch_ThreadPool pool{3};
    Blocks::DataSConfig config;
    AppCore::DataSheet pane{nullptr};
    std::vector<std::string> messages;
};

// Each job is called directly on the test's thread, since a refusal has to return without starting
// work. The busy status must survive the call: a refused job that reset it to 0 would let another
// job start beside the one still running.
TEST_F(DataSheetJobsTest, ABusySheetRefusesEveryJobWithItsLine)
{
    Bind(Letters());
    struct Case {
        const char* line;
        std::function<void()> run;
    } cases[] = {
        {"SortFradColumn", [&] { pane.SortFradColumn(0, 1); }},
        {"FilterFradColumn", [&] { pane.FilterFradColumn({"Filter"}); }},
        {"RemoveDuplicates", [&] { pane.RemoveDuplicates(0); }},
        {"ReduceFradColumn", [&] { pane.ReduceFradColumn(0); }},
        {"UpdateFilterUIList", [&] { pane.UpdateFilterUIList(0); }},
        {"FilterUndoSort", [&] { pane.FilterUndoSort(); }},
        {"ResetFradFilter", [&] { pane.ResetFradFilter(); }},
        {"ResetAll", [&] { pane.ResetAll(); }},
    };
    // Two different non-zero values are tried, so the refusal cannot depend on one particular kind
    // of job being under way.
    for (int status : {2, 4}) {
        for (const Case& c : cases) {
            // Set again for every case, so a job that changes the status bar is caught in its own
            // round.
            UILib::UISetStatusMessage("before");
            pane.JobStatus = status;
            tarvo::test::StdoutCapture out;
            c.run();
            // One turn of the main-thread queue and the messages, so that anything a refused job
            // had queued would show up in the checks below.
            Pump([] { return true; });
            EXPECT_NE(out.Text().find(std::string("Cannot run DataSheet::") + c.line +
                                      " because current sheet is busy: Sales\n"),
                      std::string::npos)
                << c.line << " status " << status << ": " << out.Text();
            EXPECT_EQ(pane.JobStatus.load(), status) << c.line;
            EXPECT_EQ(Status(), "before") << "the status bar keeps its text";
        }
    }
    // Without this, TearDown would wait for an idle sheet until the hang bound runs out.
    pane.JobStatus = 0;
    EXPECT_TRUE(config.SortCol.empty());
    EXPECT_TRUE(config.FilterCol.empty());
    EXPECT_TRUE(messages.empty()) << "a refused job sends nothing";
}

// The second sort is on the column sorted last, so the stored order can be read backwards: 1,1,2,3
// becomes 3,2,1,1 without an evaluator run. The lists still grow by one entry per sort, and each
// sort sends its own reconnect.
TEST_F(DataSheetJobsTest, SortingTheSameColumnAgainOnlyChangesTheDirection)
{
    Bind(Letters());
    std::string out = RunJob([&] { pane.SortFradColumn(0, 1); });
    EXPECT_EQ(JobsCount(out, "::Sort: Column"), 1u) << out;
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(Status().rfind("Sorting completed in ", 0), 0u) << Status();
    EXPECT_EQ(Status().substr(Status().size() - 2), " s");

    out = RunJob([&] { pane.SortFradColumn(0, -1); });
    EXPECT_EQ(JobsCount(out, "::Sort: Column"), 0u) << "no evaluator for a change of direction";
    EXPECT_EQ(config.SortCol, (std::vector<int>{0, 0}));
    EXPECT_EQ(config.SortDir, (std::vector<int>{1, -1}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "2", "1", "1"}));
    EXPECT_TRUE(std::count(messages.begin(), messages.end(), "DF_Reconnect") == 2);
}

// Only the column sorted last counts for the shortcut. The third sort goes back to column 0, but
// column 1 came in between, so the evaluator has to run again and the total is 3.
TEST_F(DataSheetJobsTest, SortingAnotherColumnRunsTheEvaluatorEachTime)
{
    Bind(Letters());
    size_t runs = 0;
    for (int col : {0, 1, 0})
        runs += JobsCount(RunJob([&] { pane.SortFradColumn(col, 1); }), "::Sort: Column");
    EXPECT_EQ(runs, 3u);
    EXPECT_EQ(config.SortCol, (std::vector<int>{0, 1, 0}));
}

// The argument of ProcessSortColumn is the direction, not the column, hence SortDir {1} beside
// SortCol {0}. The wait uses an empty step and never runs the main-thread queue, so the finished
// worker's change stays queued and the lists can be seen untouched. Free workers alone would also
// be seen before the job is picked up, so the wait asks for a non-zero status as well.
TEST_F(DataSheetJobsTest, ListsChangeOnTheMainThreadOnly)
{
    Bind(Letters());
    pane.ProcessSortColumn(1);
    // The worker's part is over once every worker is idle again; its change
    // waits in the main-thread queue.
    tarvo::test::PollUntil(
        [&] { return pool.GetNbThreadsFree() == pool.GetNbThreads() && pane.JobStatus.load() != 0; }, [] {},
        std::chrono::milliseconds(1));
    EXPECT_TRUE(config.SortCol.empty()) << "the worker left the configuration alone";
    EXPECT_EQ(pane.JobStatus.load(), 2);
    // Only now does the queued change run. It fills both lists, and the status returns to 0.
    ASSERT_TRUE(Pump([this] { return pane.JobStatus.load() == 0; }));
    EXPECT_EQ(config.SortCol, (std::vector<int>{0}));
    EXPECT_EQ(config.SortDir, (std::vector<int>{1}));
}

// The table has columns 0 and 1, so 9, -1 and 5 all name a column that does not exist. The error
// must end as a status line with its reason, with the sheet idle and no half-made list entry. The
// valid sort at the end shows that the sheet accepts work again.
TEST_F(DataSheetJobsTest, AJobEndingByAnExceptionLeavesTheSheetIdle)
{
    Bind(Letters());
    struct Case {
        const char* prefix;
        std::function<void()> run;
    } cases[] = {
        {"Sorting failed: ", [&] { pane.SortFradColumn(9, 1); }},
        {"Dedup failed: ", [&] { pane.RemoveDuplicates(-1); }},
        {"Summarize failed: ", [&] { pane.ReduceFradColumn(5); }},
    };
    for (const Case& c : cases) {
        RunJob(c.run);
        EXPECT_EQ(pane.JobStatus.load(), 0) << c.prefix;
        EXPECT_EQ(Status().rfind(c.prefix, 0), 0u) << Status();
        EXPECT_NE(Status().find("not in the dataframe"), std::string::npos) << Status();
    }
    EXPECT_TRUE(config.SortCol.empty());
    EXPECT_TRUE(config.FilterCol.empty());
    RunJob([&] { pane.SortFradColumn(0, 1); });
    EXPECT_EQ(config.SortCol, (std::vector<int>{0})) << "the next job runs";
}

TEST_F(DataSheetJobsTest, FilteringByCheckedValuesAndBySearch)
{
    Bind(Letters());
    // Column 1 holds c, a, b, a, so the value list has three distinct entries. The pane learns of
    // it by message, which is why FilterUICanDraw is only true once the messages were handled.
    std::string out = RunJob([&] { pane.UpdateFilterUIList(1); });
    EXPECT_TRUE(pane.Frad.FilterUICanDraw) << "the list-ready message reached the pane";
    ASSERT_EQ(pane.Frad.FilterListCount, 3u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "DF_FilterUICanDraw"), messages.end());

    {
        tarvo::test::DebugTraceCapture queued;
        // Nothing is checked yet, so the filter starts but must stop before it changes anything:
        // the start trace appears, the done trace does not, and FilterCol stays empty.
        pane.ProcessFilterColumn({"Filter"});
        // Waits for the status text first, because JobStatus is also 0 before the queued job has
        // begun.
        ASSERT_TRUE(Pump([this] { return Status() == "Filter: Nothing selected"; }));
        ASSERT_TRUE(Pump([this] { return pane.JobStatus.load() == 0; }));
        out = queued.Text();
    }
    EXPECT_TRUE(config.FilterCol.empty());
    EXPECT_NE(out.find(">>>>>>>>>>>>>> PROCESS FILTER COLUMN <<<<<<<<<<<<<<<<<<"), std::string::npos);
    EXPECT_NE(out.find(">>>>>>>>>>>>>> FILTER FRAD COLUMN START <<<<<<<<<<<<<<<<<<"), std::string::npos);
    EXPECT_EQ(out.find("FILTER FRAD COLUMN DONE"), std::string::npos);

    pane.Frad.FilterListChecks.assign(3, 0);
    // The entry is found by its text, so the test does not depend on the order in which the list
    // was built.
    for (uint64_t i = 0; i < 3; ++i)
        if (pane.Frad.GetFilterUIListRecord(i) == "a")
            pane.Frad.FilterListChecks[i] = 1;
    {
        tarvo::test::DebugTraceCapture traces;
        RunJob([&] { pane.FilterFradColumn({"Filter"}); });
        out = traces.Text();
    }
    EXPECT_NE(out.find(">>>>>>>>>>>>>> FILTER FRAD COLUMN DONE <<<<<<<<<<<<<<<<<<"), std::string::npos);
    EXPECT_EQ(config.FilterCol, (std::vector<int>{1}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(Status().rfind("Filter completed in ", 0), 0u);

    // Read back at once without a pump, so this reset has to be complete when the call returns. It
    // also removes the "a" filter, without which the search for "c" would find no row.
    pane.ResetFradFilter();
    EXPECT_EQ(pane.RowCount, 4);
    RunJob([&] { pane.UpdateFilterUIList(1); });
    // The first argument picks the way of filtering and the second is the text to search for; the
    // checked values play no part here.
    RunJob([&] { pane.FilterFradColumn({"Search", "c"}); });
    EXPECT_EQ(Column(1), (std::vector<std::string>{"c"}));
}

// Dropping the second "a" leaves 3 of 4 rows, and the dedup is entered in FilterCol like any other
// filter. ResetAll then has to undo the dedup and the later sort together, which the original
// order 3,1,2,1 shows, and has to do so before it returns.
TEST_F(DataSheetJobsTest, DedupIsAFilterThatTheFilterResetUndoes)
{
    Bind(Letters());
    RunJob([&] { pane.RemoveDuplicates(1); });
    EXPECT_EQ(config.FilterCol, (std::vector<int>{1}));
    EXPECT_EQ(pane.RowCount, 3);
    EXPECT_EQ(Status().rfind("Dedup completed in ", 0), 0u);
    RunJob([&] { pane.SortFradColumn(0, -1); });
    pane.ResetAll();
    EXPECT_TRUE(config.SortCol.empty() && config.SortDir.empty() && config.FilterCol.empty());
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "1", "2", "1"}));
}

// A sorted, filtered table of rows rows whose filter holds entries positions.
FradTestTable JobsSortedFiltered(uint32_t rows, uint32_t entries)
{
    FradTestTable t;
    t.Columns = {{"N", TypeInt, {}, "", 0}};
    // Multiplying and taking the remainder scatters the numbers 0 to rows-1 without repeats as
    // long as 7919 and rows share no factor. With 2003 rows, r = 1 gives 7919 % 2003 = 1910 and r
    // = 2 gives 1817. The scatter makes row numbers differ from positions, so mixing up the two is
    // noticed.
    for (uint32_t r = 0; r < rows; ++r) {
        t.Columns[0].Cells.push_back(std::to_string((r * 7919u) % rows));
        t.Sort.push_back((r * 7919u) % rows);
    }
    t.SortDir = 1;
    t.FilterOn = true;
    // Takes every second position from the end. With 2003 rows and 1001 entries they run from 2002
    // down to 2. The numbers are unsigned, so 2 * (entries - 1) must not exceed rows - 1 or the
    // subtraction would wrap around.
    for (uint32_t k = 0; k < entries; ++k)
        t.Filter.push_back(rows - 1 - 2 * k);
    std::sort(t.Filter.begin(), t.Filter.end());
    return t;
}

// The two counts sit on either side of the limit: 1000 entries are handled within the call, 1001
// go to the pool. Both ways must leave the same kind of result in the filter file and in the view.
TEST_F(DataSheetJobsTest, ASortResetUnderAFilterRunsAsAJobAbove1000Entries)
{
    for (uint32_t entries : {1000u, 1001u}) {
        SCOPED_TRACE(entries);
        const FradTestTable t = JobsSortedFiltered(2003, entries);
        // A name of its own per round keeps the second table's files apart from the first's.
        Bind(t, "Reset" + std::to_string(entries));
        // While a sort is on, filter entries are positions in the sorted order; without it they
        // must be row numbers. Each position is therefore looked up in Sort, so position 2 becomes
        // row 1817, and the result is put in ascending order because the unsorted view runs
        // through the rows from the top.
        std::vector<uint32_t> expect;
        for (uint32_t e : t.Filter)
            expect.push_back(t.Sort[e]);
        std::sort(expect.begin(), expect.end());
        // Serves as a marker: it is still there after the direct path, and the job path replaces
        // it with its completion line.
        UILib::UISetStatusMessage("Ready");
        pane.ResetFradSort();
        // The lists are empty as soon as the call returns, even when the filter entries are still
        // being rewritten by a job.
        EXPECT_TRUE(config.SortCol.empty() && config.SortDir.empty());
        if (entries > 1000)
            EXPECT_TRUE(Pump([this] { return Status().rfind("Reset Sort completed in ", 0) == 0; })) << Status();
        else
            EXPECT_EQ(Status(), "Ready") << "no job on the main-thread path";
        ASSERT_TRUE(Pump([this] { return pane.JobStatus.load() == 0 && pool.GetMsgCount() == 0; }));
        const std::string filt = tarvo::test::ReadFile(jobsFolder + "/Reset" + std::to_string(entries) + ".cFilt");
        // Four bytes per entry. The size is asserted before the copy, since memcpy takes its
        // length from the file and would otherwise write past the vector.
        ASSERT_EQ(filt.size(), size_t(entries) * 4);
        std::vector<uint32_t> got(entries);
        std::memcpy(got.data(), filt.data(), filt.size());
        EXPECT_EQ(got, expect) << "row numbers in natural order";
        ASSERT_EQ(pane.RowCount, long(entries));
        // The first row shown is the lowest surviving row number, and its cell is worked out with
        // the same formula that filled the table.
        EXPECT_EQ(pane.ShownCellText(0, 0), std::to_string((expect[0] * 7919u) % 2003));
    }
}

TEST(DataSheetRadixSort, SortsEntriesLikeStdSortWithOnePassPerByte)
{
    // A fixed seed gives the same entries on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Entries are below rows, so the row count tells how many bytes need sorting. The sizes lie
    // around those steps: 256 rows have a highest entry of 255, which fits one byte, 70000 rows
    // need three, and 2^24 + 5 need four. The last is 2^32, the full range of an entry, which is
    // why the count has to be 64 bits wide.
    for (uint64_t rows : {1ull, 2ull, 255ull, 256ull, 70000ull, (1ull << 24) + 5, 1ull << 32}) {
        std::vector<uint32_t> entries(rows == 1 ? 1 : 5000);
        for (uint32_t& e : entries)
            e = uint32_t(random() % rows);
        std::vector<uint32_t> expect = entries;
        std::sort(expect.begin(), expect.end());
        AppCore::DataSheetRadixSortEntries(entries.data(), entries.size(), rows);
        EXPECT_EQ(entries, expect) << rows;
    }
    std::vector<uint32_t> one{0};
    AppCore::DataSheetRadixSortEntries(one.data(), 1, 1);
    EXPECT_EQ(one[0], 0u);
}

TEST_F(DataSheetJobsTest, TheSummaryIsShownOnTheMainThreadWithoutMadeUpTexts)
{
    // The six texts are count, sum, mean, lowest, highest and range. For 1, 2, 3 that gives 3, 6,
    // 2, 1, 3, 2; for 1.5, 2.5, -1 it gives 3, 3, 1, -1, 2.5 and 3.5. The float column shows even
    // its count with six decimals, and a text column has none of these figures.
    FradTestTable t;
    t.Columns = {{"I", TypeInt, {"1", "2", "3"}, "", 0},
                 {"F", TypeBigFloat, {"1.5", "2.5", "-1"}, "", 0},
                 {"T", TypeText, {"x", "y", "z"}, "", 0}};
    Bind(t);
    std::vector<std::array<std::string, 6>> shown;
    const std::thread::id main = std::this_thread::get_id();
    bool onMain = true;
    // The callback refers to local variables of this test, so it must not run after the test body.
    // RunJob waits out each job, which keeps every call inside it.
    AppCore::DataSheet::links.showSummary = [&](const std::string& sheet, int, const std::array<std::string, 6>& texts) {
        // The flag keeps its first failure: once a call comes from another thread or for another
        // sheet, it stays false.
        onMain = onMain && std::this_thread::get_id() == main && sheet == "Sales";
        shown.push_back(texts);
    };
    for (int col : {0, 1, 2})
        RunJob([&] { pane.ReduceFradColumn(col); });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(shown[0], (std::array<std::string, 6>{"3", "6", "2.000000", "1", "3", "2"}));
    EXPECT_EQ(shown[1], (std::array<std::string, 6>{"3.000000", "3.000000", "1.000000", "-1.000000", "2.500000",
                                                    "3.500000"}));
    for (const std::string& s : shown[2])
        EXPECT_EQ(s, "n/a");
    EXPECT_EQ(Status().rfind("Summarize completed in ", 0), 0u);
    EXPECT_TRUE(std::find(messages.begin(), messages.end(), "DF_Reconnect") == messages.end())
        << "a summary leaves the view alone";
}

// Many jobs while the main thread keeps loading tiles and handling their
// results: run under the sanitizers, this is where a reader shared without
// care would show.
TEST_F(DataSheetJobsTest, JobsRunBesideTheFrameLoop)
{
    // Both columns hold many ties: 1000 different numbers three times each, and 300 texts ten
    // times each.
    FradTestTable t;
    t.Columns = {{"N", TypeInt, {}, "", 0}, {"T", TypeText, {}, "", 0}};
    for (int r = 0; r < 3000; ++r) {
        t.Columns[0].Cells.push_back(std::to_string((r * 37) % 1000));
        t.Columns[1].Cells.push_back("t" + std::to_string((r * 11) % 300));
    }
    Bind(t);
    int started = 0;
    long row = 0;
    // Held by pointer so the capture can be ended before the checks, whose output would otherwise
    // be swallowed by it.
    auto quiet = std::make_unique<tarvo::test::StdoutCapture>();
    // Rounds 4, 9 and so on up to 39 reset the sheet; the others sort. Round 40 is a sort, so the
    // lists are not empty when the final order is checked.
    for (int round = 0; round < 41; ++round) {
        const int col = round % 2, dir = round % 3 == 0 ? -1 : 1;
        std::future<void> job;
        if (round % 5 == 4)
            pane.ResetAll();
        else
            job = pool.PushJob([this, col, dir] { pane.SortFradColumn(col, dir); });
        ++started;
        // The frame loop: scroll through the tiles while the job runs.
        Pump([&] {
            // Moves on by 97 rows each turn and wraps at the end. The test for zero rows avoids a
            // remainder by zero.
            row = pane.RowCount > 0 ? (row + 97) % pane.RowCount : 0;
            pane.FirstVisibleRow = row;
            pane.UpdateTileCords();
            std::string text;
            int colour = 0;
            pane.GetCellData(row, 0, text, colour);
            // A reset round has no future, and waiting on an invalid one is not allowed, so
            // validity is tested first. The message queue must be empty too, so the next round
            // starts on a sheet whose view has caught up.
            return (!job.valid() || job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) &&
                   pane.JobStatus.load() == 0 && pool.GetMsgCount() == 0;
        });
    }
    const std::string out = quiet->Text();
    quiet.reset();
    EXPECT_EQ(JobsCount(out, "because current sheet is busy"), 0u) << "each job started on an idle sheet";
    EXPECT_EQ(pane.JobStatus.load(), 0);
    EXPECT_EQ(pane.RowCount, 3000);
    // The view follows the last sort applied.
    ASSERT_FALSE(config.SortCol.empty());
    const long col = config.SortCol.back();
    const int dir = config.SortDir.back();
    // Compares neighbouring rows at every 101st position. N is compared as numbers and T as text,
    // because in text order "t10" comes before "t2".
    for (long r = 1; r < pane.RowCount; r += 101) {
        const std::string a = pane.ShownCellText(uint64_t(r - 1), uint64_t(col)),
                          b = pane.ShownCellText(uint64_t(r), uint64_t(col));
        if (col == 0)
            EXPECT_TRUE(dir > 0 ? std::stol(a) <= std::stol(b) : std::stol(a) >= std::stol(b)) << a << " " << b;
        else
            EXPECT_TRUE(dir > 0 ? a <= b : a >= b) << a << " " << b;
    }
    EXPECT_GT(started, 0);
}

// The whole pane drawn frame after frame, with the filter pop-up over it and
// the configuration lists read as the button bar does, while sort, filter,
// dedup and the filter value list run on the pool.
class DataSheetJobsDrawnTest : public panes_test::ChromeTest {
protected:
    // The base class comes first because the pane is built on its pm. The pane also gets a slot
    // and a size, since this fixture really draws it.
    void SetUp() override
    {
        ChromeTest::SetUp();
        jobsFolder = panes_test::UseDataSheetFolder("datasheetjobsdrawn");
        CEvalSeams::SetFilterPopup(&Blocks::FilterPopupFocus());
        FradTestTable t;
        t.Columns = {{"N", TypeInt, {}, "", 0}, {"T", TypeText, {}, "", 0}};
        // N has 1000 different values, four times each. T has only the seven values t0 to t6, so
        // its filter list is short and each value matches many rows.
        for (int r = 0; r < 4000; ++r) {
            t.Columns[0].Cells.push_back(std::to_string((r * 37) % 1000));
            t.Columns[1].Cells.push_back("t" + std::to_string((r * 11) % 7));
        }
        config = panes_test::DataSheetConfigFor(t.Write(jobsFolder, "Sales"), "Sales");
        pane = std::make_unique<AppCore::DataSheet>(pm.get());
        pane->name = "DataSheet0";
        pane->visibleSlot = 0;
        pane->UpdateDimensions(0, 0, kW, kH);
        pane->ConfigDS(&config);
    }
    // The idle wait still draws the pane, so the pane may only be released afterwards and once the
    // workers are joined. It has to go before the base class tears down what it was built on.
    void TearDown() override
    {
        Frames([this] { return pane->JobStatus.load() == 0; });
        pool->JoinThreads();
        pane.reset();
        CEvalSeams::SetFilterPopup(nullptr);
        FradSeams::SetHubReader(nullptr);
        ChromeTest::TearDown();
    }
    // Frames until done holds: the pane, the pop-up while it has the focus,
    // the lists read, then the main-thread queue and the messages, as the
    // program's frame loop runs them. False only when the wait reached the
    // bound that a hang reaches.
    bool Frames(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
        long row = 0;
        while (std::chrono::steady_clock::now() < end) {
            harness->EndFrame();
            harness->Frame({}, [&] {
                layer->PreRenderSetup();
                // A scroll to another tile each frame, so tiles are read while jobs run.
                row = pane->RowCount > 0 ? (row + 331) % pane->RowCount : 0;
                pane->ScrollY = double(row) * pane->RowHeight;
                // Counts the frames that overlap a running job; the test fails at its end if there
                // were none, since it would then have shown nothing about running side by side.
                if (pane->JobStatus.load() != 0)
                    ++busyFrames;
                pane->DrawPane();
                if (layer->Focus.HasFocus(25) || layer->Focus.HasFocus(70))
                    Blocks::DrawFilterPopUp();
                // Reads the lists in every frame on the drawing thread. If a worker changed one of
                // them directly, the thread sanitizer would see the clash here. Adding the sizes
                // to a member keeps the reads in use.
                listsSeen += config.SortCol.size() + config.SortDir.size() + config.FilterCol.size();
                layer->PostRenderSetup();
            });
            pool->ExecMainQueue();
            while (pool->GetMsgCount() > 0) {
                AppCore::AppMessage m = pool->GetNextMsg();
                if (m.Target == "TUI")
                    pane->ListenForMessage(m.Command, m.Args);
                reconnects += m.Command == "DF_Reconnect" ? 1 : 0;
            }
            if (done())
                return true;
            ++frames;
        }
        return false;
    }
    // Starts a job as its starter does (the future dropped) and draws until
    // its reconnect was handled and the sheet is idle again.
    void Job(const std::function<void()>& start)
    {
        // Taken before the start, so only a reconnect sent by this job counts. The idle status
        // alone would also hold before a worker has picked the job up.
        const int before = reconnects;
        start();
        ASSERT_TRUE(Frames([&] {
            return reconnects > before && pane->JobStatus.load() == 0 && pool->GetMsgCount() == 0;
        }));
        // One more frame, so the new order or filter is drawn at least once before the caller
        // checks it.
        Frames([] { return true; });
    }

    Blocks::DataSConfig config;
    std::unique_ptr<AppCore::DataSheet> pane;
    size_t listsSeen = 0;
    int frames = 0, busyFrames = 0, reconnects = 0;
};

TEST_F(DataSheetJobsDrawnTest, SortFilterAndDedupRunWhileThePaneIsDrawn)
{
    tarvo::test::StdoutCapture quiet;
    hub->HeaderColumn = 0;
    // HeaderColumn names the column and the argument the direction, so this sorts N downwards and
    // the largest value, 999, comes to the top.
    Job([&] { pane->ProcessSortColumn(-1); });
    EXPECT_EQ(config.SortCol, (std::vector<int>{0}));
    EXPECT_EQ(pane->ShownCellText(0, 0), "999");

    // The filter pop-up of T: its value list is built while frames go on.
    pane->OpenFilterPopUp(1, ImRect(50, 20, 73, 46));
    ASSERT_TRUE(Frames([this] { return pane->Frad.FilterUICanDraw; }));
    ASSERT_EQ(pane->Frad.FilterListCount, 7u);
    // Every mark is written, not just the one for "t3", so the outcome does not depend on which
    // entries start out checked.
    for (uint64_t i = 0; i < pane->Frad.FilterListCount; ++i)
        pane->Frad.FilterListChecks[i] = pane->Frad.GetFilterUIListRecord(i) == "t3" ? 1 : 0;
    layer->Focus.RevertToPane(25);
    Job([&] { pane->ProcessFilterColumn({"Filter"}); });
    EXPECT_EQ(config.FilterCol, (std::vector<int>{1}));
    ASSERT_GT(pane->RowCount, 0);
    EXPECT_LT(pane->RowCount, 4000);
    for (long r = 0; r < pane->RowCount; r += 37)
        EXPECT_EQ(pane->ShownCellText(uint64_t(r), 1), "t3");

    // A second sort under the filter, then dedup of the sorted column.
    hub->HeaderColumn = 1;
    Job([&] { pane->ProcessSortColumn(1); });
    // The dedup is pushed by hand as a worker job. Its entry joins the filter on T instead of
    // replacing it, hence FilterCol {1, 0}.
    Job([&] { (void)pool->PushJob([this] { pane->RemoveDuplicates(0); }); });
    EXPECT_EQ(config.FilterCol, (std::vector<int>{1, 0}));
    std::vector<std::string> seen;
    for (long r = 0; r < pane->RowCount; ++r)
        seen.push_back(pane->ShownCellText(uint64_t(r), 0));
    // Sorting puts equal texts next to each other, so one search for equal neighbours covers the
    // whole column.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no value twice after the dedup";

    // Also empties the sort list, which is why exactly 8 entries are expected after the eight
    // sorts below.
    pane->ResetAll();
    Frames([] { return true; });
    EXPECT_EQ(pane->RowCount, 4000);

    // Sorts back and forth on both columns, each drawn over.
    for (int round = 0; round < 8; ++round) {
        hub->HeaderColumn = round % 2;
        Job([&] { pane->ProcessSortColumn(round % 3 == 0 ? -1 : 1); });
    }
    EXPECT_EQ(config.SortCol.size(), 8u);
    // The last round is 7, which sorts column 1 upwards, so the check reads column 1. Plain text
    // comparison is enough there, as the values differ in a single digit.
    const int dir = config.SortDir.back();
    for (long r = 1; r < pane->RowCount; r += 97) {
        const std::string a = pane->ShownCellText(uint64_t(r - 1), 1), b = pane->ShownCellText(uint64_t(r), 1);
        EXPECT_TRUE(dir > 0 ? a <= b : a >= b) << a << " " << b;
    }
    EXPECT_EQ(quiet.Text().find("because current sheet is busy"), std::string::npos) << quiet.Text();
    EXPECT_GT(busyFrames, 0) << "frames were drawn while jobs ran";
    EXPECT_GT(listsSeen, 0u);
}

} // namespace
