// The pipeline runner end to end on a scratch project: the run log, the
// result written as the sheet's stored table, what is posted to the main
// thread, and the sheet's previous table kept by every run that fails.
#include "DF_PipelineFixture.h"

#include <mutex>

#include <condition_variable>

#include <fstream>
#include <future>
#include <thread>

#include "support/Patience.h"

namespace pipeline_test {
namespace {

// Text arguments are passed with their quotes, as in "Src" or "<50"; column arguments are bare
// numbers from 0, which the log shows as letters, 3 as D:D.
const std::string Q = "\"";

// "[yyyy-mm-dd hh:mm:ss AM] Begin Eval" with a 12-hour clock.
bool IsBeginLine(const std::string& line)
{
    // In the shape a d stands for a digit and an x for A or P, and other characters stand for
    // themselves. The literal words must therefore hold neither letter.
    const std::string shape = "[dddd-dd-dd dd:dd:dd xM] Begin Eval";
    // The equal length makes the indexing below and the substr for the hour stay inside the line.
    if (line.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char s = shape[i], c = line[i];
        // The cast is needed because isdigit is undefined for negative char values.
        if (s == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : s == 'x' ? (c != 'A' && c != 'P') : c != s)
            return false;
    }
    // The hour is at offset 12, after the bracket, the date of ten characters and a blank. The
    // loop has already shown that both characters are digits, so stoi cannot throw. 00 and 13 are
    // refused.
    const int hour = std::stoi(line.substr(12, 2));
    return hour >= 1 && hour <= 12;
}

class PipelineRunTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        MakeSheet("Src", "|Server", {"Region", "Product", "Year", "Amount", "Note"},
                  {TypeText, TypeText, TypeInt, TypeInt, TypeText},
                  {{"North", "A", "2024", "10", "x"},
                   {"South", "B", "2024", "5", "y"},
                   {"North", "B", "2025", "7", "z"},
                   {"East", "B", "2024", "100", "u"},
                   {"North", "A", "2025", "3", "w"},
                   {"South", "A", "2024", "8", "v"}});
        MakeTarget("Out");
        // What the setup posted is collected and thrown away, so a test sees the messages and
        // events of its own runs.
        Drain();
        messages.clear();
        links.events.clear();
    }

    using Steps = std::vector<std::pair<std::string, std::vector<std::string>>>;
    static Steps FullPipeline()
    {
        // Column numbers refer to the table as the step before left it. The link drops Note, the
        // filter drops East with its 100, GROUPSUM leaves five groups by region, product and year,
        // and PIVOT adds them up with a row for each region and a column for each year.
        return {{"CROSSLINK", {Q + "Src" + Q, "0", "1", "2", "3"}},
                {"FILTER", {"3", Q + "<50" + Q}},
                {"SORT", {"2"}},
                {"GROUPSUM", {"0", "1", "2"}},
                {"PIVOT", {"0", "2", "3", Q + "SUM" + Q}}};
    }

    // Every file of the data-sheet folder and its "temp" folder with its bytes.
    std::map<std::string, std::string> Files()
    {
        // Files still waiting to be removed would make two snapshots differ by chance.
        ImplDF::WaitForRemovals();
        std::map<std::string, std::string> files;
        // The folders are read one level deep. The path relative to the data folder is the key, so
        // Out.cSort and temp/Out.cSort stay apart.
        for (const auto& folder : {Data(), Data() / "temp"})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.is_regular_file())
                    files[std::filesystem::relative(entry.path(), Data()).string()] =
                        tarvo::test::ReadFile(entry.path());
        return files;
    }
};

TEST_F(PipelineRunTest, FullPipelineGivesTheCrossTableWithExactLogAndStatus)
{
    const Result run = Run("Out", FullPipeline());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsBeginLine(run.log.substr(0, run.log.find('\n')))) << run.log;
    EXPECT_EQ(Body(run.log), "[RUNNING] CROSSLINK(\"Src\", A:A, B:B, C:C, D:D)\n"
                             "[RUNNING] FILTER(D:D, \"<50\")\n"
                             "[RUNNING] SORT(C:C)\n"
                             "[RUNNING] GROUPSUM(A:A, B:B, C:C)\n"
                             "[RUNNING] PIVOT(A:A, C:C, D:D, \"SUM\")\n"
                             "[COMPLETE]\n");

    MiniFrad out = Stored("Out");
    ASSERT_TRUE(out.Initialised);
    // Product is neither a row nor a column of the pivot, so it is gone, and its groups are added
    // together.
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "2024", "2025"}));
    // Amount is an INT in the source, but its sums are stored as BIGINT.
    EXPECT_EQ(out.ColTypes, (std::vector<int32_t>{TypeText, TypeBigInt, TypeBigInt}));
    // North: 10 in 2024, 3 + 7 in 2025; South: 5 + 8 in 2024, nothing in 2025.
    const Rows rows = Texts(out);
    // The size is checked with ASSERT, since the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "North");
    EXPECT_EQ(rows[0][1], "10");
    EXPECT_EQ(rows[0][2], "10");
    EXPECT_EQ(rows[1][0], "South");
    EXPECT_EQ(rows[1][1], "13");

    // The sheet's configuration and side files follow the new table.
    Blocks::DataSConfig* config = sheets->GetDSheetP("Out");
    EXPECT_EQ(config->NbCols, 3u);
    EXPECT_EQ(config->NbRows, 2u);
    EXPECT_EQ(config->ColumnWidths, (std::vector<double>{150.0, 150.0, 150.0}));
    EXPECT_EQ(std::filesystem::file_size(Data() / "Out.cSort"), 8u);
    EXPECT_EQ(std::filesystem::file_size(Data() / "temp" / "Out.cSort"), 8u);
    EXPECT_EQ(std::filesystem::file_size(Data() / "Out.cFilt"), 1u);
    // No working table is left behind.
    for (const auto& [path, bytes] : Files())
        EXPECT_EQ(path.find('~'), std::string::npos) << path;

    // The pane got every line, in order, then the reconnect and the whole log.
    EXPECT_EQ(links.output, run.log);
    // front() on an empty list would be undefined, so the count is checked first.
    ASSERT_GE(links.events.size(), 3u);
    EXPECT_EQ(links.events.front(), "Clear Out");
    // The exact list also shows that nothing else was posted. The reconnect comes before the log.
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Out | SyncFromConfig | Announced",
                                                  "TUI DF_UpdateOutput | Out | <log>"}));
    EXPECT_EQ(shownLog, run.log);
    // The readers of the new table were told once, before the panes reconnect.
    EXPECT_EQ(std::count(links.events.begin(), links.events.end(), "TableReplaced Out"), 1);
}

TEST_F(PipelineRunTest, FailedRunsKeepThePreviousTableAndReportTheStep)
{
    // A good run comes first, so that there is a table for the failing runs to damage.
    ASSERT_EQ(Run("Out", FullPipeline()).status, 0);
    // The snapshot holds the bytes of each file, not just the names, so a table rewritten in place
    // is noticed as well.
    const std::map<std::string, std::string> before = Files();
    const uint64_t rowsBefore = sheets->GetDSheetP("Out")->NbRows;
    const Steps start = {{"CROSSLINK", {Q + "Src" + Q}}};
    struct Case {
        const char* what;
        Steps steps;
        // The end of the log is compared, because the beginning carries the time and the lines of
        // the steps that went well.
        std::string lastLines;
    };
    // Arguments are counted from 1 in the messages and columns from 0 in the steps: in the FILTER
    // case "2" is the column Year and the value after it is argument 2. Src has the columns 0 to
    // 4, so 5 and 7, shown as F and H, are both out of range and leave SORT without a key.
    const std::vector<Case> cases = {
        {"unknown step after a good one", {start[0], {"BOGUS", {"0"}}, {"SORT", {"0"}}},
         "[ ERROR ] BOGUS error - unknown step\n[ FAILED ]\n"},
        {"server call in a pipeline", {start[0], {"GETTABLE", {Q + "t" + Q}}},
         "[ ERROR ] GETTABLE error - unknown step\n[ FAILED ]\n"},
        {"step before the table exists", {{"SORT", {"0"}}},
         "[RUNNING] SORT(A:A)\n[ ERROR ] Invalid dataframe\n[ FAILED ]\n"},
        {"all keys out of range", {start[0], {"SORT", {"5", "7"}}},
         "[WARNING] SORT - ignoring column F:F, column out of range\n"
         "[WARNING] SORT - ignoring column H:H, column out of range\n"
         "[ ERROR ] SORT error - all columns are out of range\n[ FAILED ]\n"},
        {"filter value of the wrong type", {start[0], {"FILTER", {"2", Q + ">abc" + Q}}},
         "[ ERROR ] FILTER error - argument 2, Filter value 'abc' is not a whole number in range for column "
         "Year\n[ FAILED ]\n"},
        {"column that is no number", {start[0], {"DEDUP", {"0", "B"}}},
         "[ ERROR ] DEDUP error - argument 2 is not a column: B\n[ FAILED ]\n"},
        {"formula that does not parse", {start[0], {"FILTERIF", {"(C1>"}}},
         "[ ERROR ] FILTERIF error - argument 1 is not a formula: (C1>\n[ FAILED ]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run before posted messages of its own, and the comparison below is with the whole
        // list.
        messages.clear();
        const Result run = Run("Out", c.steps);
        EXPECT_EQ(run.status, 2);
        // Without this check a log shorter than the expected text would make the subtraction wrap
        // around and substr throw.
        ASSERT_GE(run.log.size(), c.lastLines.size());
        EXPECT_EQ(run.log.substr(run.log.size() - c.lastLines.size()), c.lastLines) << run.log;
        // Steps after the failing one never run.
        EXPECT_EQ(run.log.find("[RUNNING] SORT(A:A)\n[COMPLETE]"), std::string::npos);
        // The comparison covers the temp folder too, so a working table left behind by the failing
        // run would show up as an extra file.
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(sheets->GetDSheetP("Out")->NbRows, rowsBefore);
        // Only the log reaches the pane: no reconnect, no save.
        EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_UpdateOutput | Out | <log>"}));
    }
}

TEST_F(PipelineRunTest, EmptyStepListCompletesAndLeavesTheSheetWithoutTable)
{
    // The sheet must have a table first, otherwise its absence at the end would say nothing.
    ASSERT_EQ(Run("Out", FullPipeline()).status, 0);
    const Result run = Run("Out", {});
    // No step means success and not failure, so the empty result takes the place of the old table,
    // whereas a failed run would have kept it.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Body(run.log), "[COMPLETE]\n");
    EXPECT_EQ(sheets->GetDSheetP("Out")->NbCols, 0u);
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out.cTile"));
}

TEST_F(PipelineRunTest, WarningsRaiseTheStatusAndTheZeroRowWarningComesOnce)
{
    const Result run = Run("Out", {{"CROSSLINK", {Q + "Src" + Q, "0", "9"}},
                                   {"FILTER", {"0", Q + "Nowhere" + Q}},
                                   {"SORT", {"0", "-1", "27"}},
                                   {"DROP", {"0", Q + "x" + Q}}});
    EXPECT_EQ(run.status, 1);
    // CROSSLINK counts its source as argument 1, so the column 9 is argument 3. The log turns 9
    // into J, 27 into AB and -1, which has no letter, into a bare colon. FILTER is the step that
    // loses the last rows and gives the warning; SORT and DROP receive an empty table and do not
    // repeat it.
    EXPECT_EQ(Body(run.log), "[RUNNING] CROSSLINK(\"Src\", A:A, J:J)\n"
                             "[WARNING] CROSSLINK - ignoring column in argument 3, column not found\n"
                             "[RUNNING] FILTER(A:A, \"Nowhere\")\n"
                             "[WARNING] FILTER - result has 0 rows\n"
                             "[RUNNING] SORT(A:A, :, AB:AB)\n"
                             "[WARNING] SORT - ignoring column :, column out of range\n"
                             "[WARNING] SORT - ignoring column AB:AB, column out of range\n"
                             // SORT of no rows keeps the columns: DROP finds its column.
                             "[RUNNING] DROP(A:A, \"x\")\n"
                             "[COMPLETE] - with warnings\n");
}

TEST_F(PipelineRunTest, AFilterThatKeepsNoRowThenASortOrDedupStoresTheColumnsAndTypes)
{
    for (const char* step : {"SORT", "SORTDESCENDING", "DEDUP"}) {
        SCOPED_TRACE(step);
        // The link takes Region, Year and Note, so the step's key 1 is Year and no longer Product.
        const Result run = Run("Out", {{"CROSSLINK", {Q + "Src" + Q, "0", "2", "4"}},
                                       {"FILTER", {"0", Q + "Nowhere" + Q}},
                                       {step, {"1"}}});
        EXPECT_EQ(run.status, 1);
        const MiniFrad stored = Stored("Out");
        // A table of zero rows is still a valid stored table, unlike a sheet that has none.
        ASSERT_TRUE(stored.Initialised);
        EXPECT_EQ(stored.NbRows, 0);
        EXPECT_EQ(stored.ColNames, (std::vector<std::string>{"Region", "Year", "Note"}));
        // Without cells the types cannot be found from the data, so they must have been carried
        // over from the source.
        EXPECT_EQ(stored.ColTypes, (std::vector<int32_t>{TypeText, TypeInt, TypeText}));
        EXPECT_EQ(sheets->GetDSheetP("Out")->NbCols, 3u);
    }
}

TEST_F(PipelineRunTest, EveryStepNamesTheArgumentThatIsMissingOrWrong)
{
    struct Case {
        std::string step;
        std::vector<std::string> args;
        std::string lines;
    };
    // The RUNNING line comes before the arguments are checked, so it shows a bad column in its own
    // way: 1.5 appears as B:B, x as A:A and a number that is too large as a bare colon. The error
    // line after it quotes the argument as it was given.
    const std::vector<Case> cases = {
        {"DROP", {}, "[RUNNING] DROP()\n[ ERROR ] DROP error - not enough arguments\n"},
        {"FILTER", {"1"}, "[RUNNING] FILTER(B:B)\n[ ERROR ] FILTER error - not enough arguments\n"},
        {"FILTERIF", {}, "[RUNNING] FILTERIF()\n[ ERROR ] FILTERIF error - not enough arguments\n"},
        {"ADDCOLUMN", {"X"}, "[RUNNING] ADDCOLUMN(X)\n[ ERROR ] ADDCOLUMN error - not enough arguments\n"},
        {"ADDOP", {"1"}, "[RUNNING] ADDOP(B:B)\n[ ERROR ] ADDOP error - not enough arguments\n"},
        {"PIVOT", {"0", "1"}, "[RUNNING] PIVOT(A:A, B:B)\n[ ERROR ] PIVOT error - not enough arguments\n"},
        {"GROUPOPS", {}, "[RUNNING] GROUPOPS()\n[ ERROR ] GROUPOPS error - not enough arguments\n"},
        {"SORT", {"0", "1.5"}, "[RUNNING] SORT(A:A, B:B)\n[ ERROR ] SORT error - argument 2 is not a column: 1.5\n"},
        {"PIVOT", {"0", "x", "2"},
         "[RUNNING] PIVOT(A:A, A:A, C:C)\n[ ERROR ] PIVOT error - argument 2 is not a column: x\n"},
        {"ADDOP", {"99999999999", Q + "SUM" + Q},
         "[RUNNING] ADDOP(:, \"SUM\")\n[ ERROR ] ADDOP error - argument 1 is not a column: 99999999999\n"},
        {"CROSSLINK", {}, "[RUNNING] CROSSLINK()\n[ ERROR ] CROSSLINK error - not enough arguments\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // A good CROSSLINK comes first, so the step has a table and fails because of its arguments
        // alone.
        const Result run = Run("Out", {{"CROSSLINK", {Q + "Src" + Q}}, {c.step, c.args}});
        EXPECT_EQ(run.status, 2);
        const std::string expected = c.lines + "[ FAILED ]\n";
        ASSERT_GE(run.log.size(), expected.size());
        EXPECT_EQ(run.log.substr(run.log.size() - expected.size()), expected) << run.log;
    }
    // Here the argument is well formed, but it names a sheet that does not exist.
    const Result missing = Run("Out", {{"CROSSLINK", {Q + "Nope" + Q}}});
    EXPECT_EQ(Body(missing.log), "[RUNNING] CROSSLINK(\"Nope\")\n"
                                 "[ ERROR ] CROSSLINK error - source dataframe, \"Nope\" does not exist\n"
                                 "[ FAILED ]\n");
}

// A CROSSLINK's source is read through its chosen columns alone, so only
// their texts are checked as it opens: a text of another column pointing far
// past the heap leaves a run on the others to its result (on the stored
// columns or on their copy), and a run choosing that column, or every column,
// stops at the CROSSLINK with its error.
TEST_F(PipelineRunTest, ACrosslinkChecksTheTextsOfTheColumnsItChooses)
{
    {
        // The block ends the table's life before the runs below open the same files.
        MiniFrad stored;
        stored.Load(sheets->GetDSheetP("Src"), Data().string(), false);
        ASSERT_TRUE(stored.Initialised);
        // Row 5, column 4 is the Note of the last row. Its first 8 bytes are overwritten with 2 to
        // the power 40, a position of about a million million, far beyond the texts of this small
        // table.
        MiniFradCell::Store<uint64_t>(stored.GetCTilePtr(5, 4, 0), uint64_t(1) << 40);
    }
    // Loading the table with all its columns has to fail here. This proves that the write reached
    // the stored file, without which the cases below would test nothing.
    ASSERT_FALSE(Stored("Src").Initialised) << "the whole table is refused";
    const std::string src = Q + "Src" + Q;
    // North is 10 + 7 + 3 and South 5 + 8; the groups come in the order of the region.
    const Rows sums{{"East", "100"}, {"North", "20"}, {"South", "13"}};
    struct Case {
        Steps steps;
        bool reads;
    };
    // The first two cases leave Note out. The second also swaps the columns, so Amount is 0 and
    // Region 1, and its SORT makes the working copy before the grouping. The last two include
    // Note, one by its number and one by naming no column at all.
    const Case cases[] = {
        {{{"CROSSLINK", {src, "0", "3"}}, {"ADDOP", {"1", Q + "SUM" + Q}}, {"GROUPOPS", {"0"}}}, true},
        {{{"CROSSLINK", {src, "3", "0"}}, {"SORT", {"1"}}, {"ADDOP", {"0", Q + "SUM" + Q}}, {"GROUPOPS", {"1"}}},
         true},
        {{{"CROSSLINK", {src, "0", "3", "4"}}, {"ADDOP", {"1", Q + "SUM" + Q}}, {"GROUPOPS", {"0"}}}, false},
        {{{"CROSSLINK", {src}}, {"ADDOP", {"3", Q + "SUM" + Q}}, {"GROUPOPS", {"0"}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ImplDF::JoinArgs(c.steps[0].second, ","));
        const Result run = Run("Out", c.steps);
        if (c.reads) {
            EXPECT_EQ(run.status, 0) << run.log;
            EXPECT_EQ(Texts(Stored("Out")), sums);
        } else {
            EXPECT_EQ(run.status, 2);
            // The whole line is searched for and not the end of the log, which closes with the
            // failure.
            EXPECT_NE(run.log.find("[ ERROR ] CROSSLINK error - source dataframe, \"Src\" could not be read\n"),
                      std::string::npos)
                << run.log;
        }
    }
}

TEST_F(PipelineRunTest, CrossLinkTakesDisplayedColumnsAndAllWhenNoneIsFound)
{
    Blocks::DataSConfig* src = sheets->GetDSheetP("Src");
    // The numbers of a CROSSLINK count the displayed columns: with the order reversed, 0 is the
    // stored column 4, Note.
    src->ColOrder = {4, 3, 2, 1, 0};
    Run("Out", {{"CROSSLINK", {Q + "Src" + Q, "0", "9"}}});
    EXPECT_EQ(Stored("Out").ColNames, (std::vector<std::string>{"Note"}));
    // No column is found here, so the link falls back to all five, in their displayed order and
    // not as they are stored.
    Run("Out", {{"CROSSLINK", {Q + "Src" + Q, "9"}}});
    EXPECT_EQ(Stored("Out").ColNames, (std::vector<std::string>{"Note", "Amount", "Year", "Product", "Region"}));
}

TEST_F(PipelineRunTest, GroupOpsAndPivotUseTheRegisteredOperations)
{
    // The first GROUPOPS uses up the registered operations, so the second finds none, warns and
    // keeps just the keys. The names of operations depend on case: "sum" is refused with a warning
    // and the run goes on.
    const Result run = Run("Out", {{"CROSSLINK", {Q + "Src" + Q}},
                                   {"ADDOP", {"3", Q + "SUM" + Q}},
                                   {"ADDOP", {"3", Q + "AVERAGE" + Q, Q + "Mean" + Q}},
                                   {"ADDOP", {"3", Q + "sum" + Q}},
                                   {"GROUPOPS", {"0"}},
                                   {"GROUPOPS", {"0"}}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.log.find("[WARNING] ADDOP - ignoring operation \"sum\" in argument 2, use SUM, AVERAGE, COUNT or "
                           "VALUE\n"),
              std::string::npos);
    EXPECT_NE(run.log.find("[RUNNING] GROUPOPS(A:A)\n[WARNING] GROUPOPS - no operations found, call ADDOPS before "
                           "GROUPOPS\n[COMPLETE] - with warnings\n"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(Stored("Out").ColNames, (std::vector<std::string>{"Region"}));

    Run("Out", {{"CROSSLINK", {Q + "Src" + Q}}, {"ADDOP", {"3", Q + "SUM" + Q}}, {"GROUPOPS", {"0"}}});
    MiniFrad grouped = Stored("Out");
    // Without a third argument to ADDOP the new column is named after its source and the
    // operation.
    EXPECT_EQ(grouped.ColNames, (std::vector<std::string>{"Region", "Amount_SUM"}));
    EXPECT_EQ(Texts(grouped), (Rows{{"East", "100"}, {"North", "20"}, {"South", "13"}}));
}

// GROUPOPS straight after CROSSLINK reads the linked columns where they are
// stored; a SORT by the same keys between them (which keeps the rows of each
// group in table order) makes the working copy first. Both give the same
// table, with keys and operations on chosen, reordered and missing columns
// and texts that differ only in case. A CROSSLINK that is the last step
// leaves its copy as the result.
TEST_F(PipelineRunTest, GroupOpsOnALinkGivesTheTableOfTheCopy)
{
    // The data makes differences visible: regions that differ only in case, an empty region, and
    // prices such as 0.1 and 1e300, whose floating-point sums can depend on the order in which
    // they are added.
    MakeSheet("Mixed", "|Server", {"Region", "Year", "Amount", "Price"}, {TypeText, TypeInt, TypeInt, TypeBigFloat},
              {{"North", "2024", "10", "1.5"},
               {"north", "2025", "5", "2.25"},
               {"South", "2024", "7", "0.1"},
               {"North", "2024", "100", "0.2"},
               {"", "2025", "3", "0.3"},
               {"south", "2024", "8", "1e300"}});
    Drain();
    const std::string src = Q + "Mixed" + Q;
    // The numbers in ops and keys count the linked columns, not those of Mixed.
    struct Case {
        std::vector<std::string> link;
        std::vector<std::pair<std::string, std::vector<std::string>>> ops;
        std::vector<std::string> keys;
    };
    // The second case reorders the columns to Price, Region and Amount. The third asks for an
    // operation on column 5 and the fourth for a key 4, though both links have two columns, so the
    // missing ones must be handled alike on both ways.
    const Case cases[] = {
        {{src}, {{"ADDOP", {"2", Q + "SUM" + Q}}, {"ADDOP", {"3", Q + "AVERAGE" + Q, Q + "Mean" + Q}}}, {"0"}},
        {{src, "3", "0", "2"}, {{"ADDOP", {"0", Q + "SUM" + Q}}, {"ADDOP", {"2", Q + "COUNT" + Q}}}, {"1"}},
        {{src, "2", "1"}, {{"ADDOP", {"0", Q + "SUM" + Q}}, {"ADDOP", {"5", Q + "SUM" + Q}}}, {"1", "0"}},
        {{src, "0", "1"}, {{"ADDOP", {"1", Q + "SUM" + Q}}}, {"0", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ImplDF::JoinArgs(c.link, ",") + " keys " + ImplDF::JoinArgs(c.keys, ","));
        // The two pipelines differ in the SORT alone. It stands directly after the link, so the
        // operations and the grouping then work on the copy.
        auto pipeline = [&](bool copyFirst) {
            std::vector<std::pair<std::string, std::vector<std::string>>> steps = {{"CROSSLINK", c.link}};
            if (copyFirst)
                steps.push_back({"SORT", c.keys});
            steps.insert(steps.end(), c.ops.begin(), c.ops.end());
            steps.push_back({"GROUPOPS", c.keys});
            const Result run = Run("Out", steps);
            const MiniFrad out = Stored("Out");
            // The status is compared along with the table, so a warning on one way alone is found.
            // The logs are left out, as the SORT adds a line of its own.
            return std::make_tuple(run.status, out.ColNames, out.ColTypes, Texts(out));
        };
        const auto linked = pipeline(false);
        // Two failed runs would give equal, empty tables.
        EXPECT_GT(std::get<3>(linked).size(), 0u);
        EXPECT_EQ(linked, pipeline(true));
    }
    const Result last = Run("Out", {{"CROSSLINK", {src, "1", "0"}}});
    EXPECT_EQ(last.status, 0) << last.log;
    EXPECT_EQ(Stored("Out").ColNames, (std::vector<std::string>{"Year", "Region"}));
    // The rows keep the order of the source, and the columns follow the order in the link: Year
    // before Region.
    EXPECT_EQ(Texts(Stored("Out")), (Rows{{"2024", "North"}, {"2025", "north"}, {"2024", "South"},
                                          {"2024", "North"}, {"2025", ""}, {"2024", "south"}}));
}

// The mappings a process holds of a file: lines of /proc/self/maps naming it.
size_t MappingsOf(const std::filesystem::path& file)
{
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    // The comparison gives 0 or 1 and is added to the count. A file mapped in several pieces
    // counts once for each line.
    for (std::string line; std::getline(maps, line);)
        count += line.find(file.string()) != std::string::npos;
    return count;
}

// A key step's source read where it is stored stays mapped while the run
// stores and reconnects its result (unmapping a large table would hold the
// process's memory map meanwhile), and is let go once the run has called
// back.
TEST_F(PipelineRunTest, AKeyStepLetsItsStoredSourceGoOnlyAfterTheRunHasEnded)
{
    // As the kernel names it in the list of mappings.
    const std::filesystem::path cells = std::filesystem::canonical(Data() / "Src.cTile");
    // With no mapping before the run, the ones found later belong to it.
    ASSERT_EQ(MappingsOf(cells), 0u);
    size_t mappedAtEnd = 0;
    int status = -1;
    {
        tarvo::test::StdoutCapture quiet;
        // DF_EvalGraph is called directly and not through Run, because the mappings must be
        // counted inside the callback, before a drain can let the source go.
        DF_EvalGraph("Out", {"CROSSLINK", "ADDOP", "GROUPOPS"}, {{Q + "Src" + Q}, {"3", Q + "SUM" + Q}, {"0"}},
                     [&](int s, std::string) {
                         status = s;
                         mappedAtEnd = MappingsOf(cells);
                     });
    }
    EXPECT_EQ(status, 0);
    EXPECT_GT(mappedAtEnd, 0u);
    // The release may come after the call has returned, so the test polls, and passes Drain along
    // to let queued main-thread jobs run meanwhile.
    EXPECT_TRUE(tarvo::test::PollUntil([&] { return MappingsOf(cells) == 0; }, [&] { Drain(); }));
    // The stored result must not depend on the source's mapping, so it is read after that is gone.
    EXPECT_EQ(Texts(Stored("Out")), (Rows{{"East", "100"}, {"North", "20"}, {"South", "13"}}));
}

TEST_F(PipelineRunTest, ASheetThatIsRunningRefusesASecondRun)
{
    // entered tells the test that the first run is inside its formula, and release lets that run
    // go on. Between the two the sheet is certain to be running, without relying on sleeps.
    std::promise<void> entered, release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::once_flag once;
    links.onWidget = [&] {
        // The formula can be evaluated for several rows, and setting a promise a second time would
        // throw, so just the first call signals and waits.
        std::call_once(once, [&] {
            entered.set_value();
            releaseFuture.wait();
        });
    };
    Result first;
    // The first run needs a thread of its own, since it blocks in the widget hook until this
    // thread releases it.
    std::thread worker([&] {
        DF_EvalGraph(
            "Out", {"CROSSLINK", "ADDCOLUMN"}, {{Q + "Src" + Q}, {"W", "WIDGET(\"Dash\",\"Slider\")", "INT"}},
            [&](int status, std::string log) {
                first.status = status;
                first.log = std::move(log);
            },
            1);
    });
    // Starting the second run before this point could let it win the sheet, and the first would
    // then be refused.
    entered.get_future().wait();
    int status = -1;
    std::string log;
    DF_EvalGraph("Out", {"CROSSLINK"}, {{Q + "Src" + Q}}, [&](int s, std::string l) {
        status = s;
        log = std::move(l);
    });
    EXPECT_EQ(status, 2);
    // The refusal is the whole log: there is no line with the time, so it can be compared exactly.
    EXPECT_EQ(log, "[ ERROR ] Out is already running\n");
    // Another sheet runs meanwhile.
    MakeTarget("Other");
    // This run ends while Out is still held, so the refusal goes by sheet and does not lock the
    // whole pipeline.
    int otherStatus = -1;
    DF_EvalGraph("Other", {"CROSSLINK"}, {{Q + "Src" + Q}}, [&](int s, std::string) { otherStatus = s; });
    EXPECT_EQ(otherStatus, 0);
    // The release must come before the join, or both threads would wait for each other. The first
    // run's result is read after the join, when its thread can no longer write to it.
    release.set_value();
    worker.join();
    Drain();
    EXPECT_EQ(first.status, 0) << first.log;
    // The new column is the last one and holds the 42 that the recording links give for this
    // widget.
    EXPECT_EQ(Texts(Stored("Out"))[0].back(), "42");
    // Once finished, the sheet runs again.
    EXPECT_EQ(Run("Out", {{"CROSSLINK", {Q + "Src" + Q}}}).status, 0);
}

TEST_F(PipelineRunTest, DisconnectDeletesTheSheetsFilesButKeepsItsStepText)
{
    ASSERT_EQ(Run("Out", FullPipeline()).status, 0);
    // Three kinds of the sheet's belongings are added to its table: the step text, a picture whose
    // name starts with the sheet's name, and a file in the sheet's own folder. Of these the step
    // text alone must survive.
    tarvo::test::WriteFile(Data() / "Out.formula", "SORT(A:A)\n");
    tarvo::test::WriteFile(Data() / "Out_3s.png", "png");
    tarvo::test::WriteFile(Data() / "Out" / "asset.bin", "asset");
    ImplDF::DisconnectAndDeleteDF("Out");
    Drain();
    EXPECT_TRUE(std::filesystem::exists(Data() / "Out.formula"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out.cTile"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out_3s.png"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "temp" / "Out.cSort"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out"));
    // Another sheet's table in the same folder is left alone.
    EXPECT_TRUE(std::filesystem::exists(Data() / "Src.cTile"));
    EXPECT_EQ(sheets->GetDSheetP("Out")->NbCols, 0u);
    EXPECT_EQ(links.events.back(), "UnlinkCharts");

    // Reconnecting without a table or message posts only the reload and the save.
    messages.clear();
    // The empty message is why no DF_UpdateOutput follows.
    ImplDF::ReconnectDF("Out", nullptr, "");
    Drain();
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Out | SyncFromConfig | Announced"}));
}

// A sheet's old files leave its names at once, so the install that follows
// writes the new table under them; removing them (the unlink of a large
// table's file waits for the disk) is a worker's job when the main thread
// asks, and the caller's own on any other thread.
TEST_F(PipelineRunTest, TheOldFilesLeaveTheNamesAtOnceAndAreRemovedOffTheMainThread)
{
    ASSERT_EQ(Run("Out", FullPipeline()).status, 0);
    // Files on their way out are recognised in the temp folder by the mark ~gone_ in their names.
    const auto aside = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(ImplDF::EvalGraph::TempFolder()))
            if (entry.path().filename().string().find("~gone_") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // Every worker held: a removal handed to them waits.
    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool release = false;
    const int workers = pool->GetNbThreads();
    // One job for each worker keeps the whole pool busy. Waiting on the condition gives up the
    // lock, so the next worker can enter and count itself, and the time limit keeps a failing test
    // from hanging for good.
    for (int i = 0; i < workers; ++i)
        (void)pool->PushJob([&] {
            std::unique_lock<std::mutex> hold(lock);
            ++held;
            changed.notify_all();
            changed.wait_for(hold, tarvo::test::kHangBound, [&] { return release; });
        });
    {
        std::unique_lock<std::mutex> hold(lock);
        // Going on earlier would leave a worker free to remove the files at once, and the check
        // that they are still set aside would fail by chance.
        ASSERT_TRUE(changed.wait_for(hold, tarvo::test::kHangBound, [&] { return held == workers; }));
    }
    ImplDF::DisconnectAndDeleteDF("Out");
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out.cTile")) << "the name is free at once";
    EXPECT_FALSE(std::filesystem::exists(Data() / "temp" / "Out.cSort"));
    EXPECT_FALSE(aside().empty()) << "the main thread removed nothing itself";
    {
        // The flag changes under the lock, so a worker that has just tested it cannot miss the
        // notification.
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    changed.notify_all();
    // The drain waits for the handed-over removals, which the freed workers can now carry out.
    Drain();
    EXPECT_EQ(aside(), std::vector<std::string>{}) << "removed once the workers were free";

    // The table is built again, so that the second half has files to remove.
    ASSERT_EQ(Run("Out", FullPipeline()).status, 0);
    std::thread other([] { ImplDF::DisconnectAndDeleteDF("Out"); });
    other.join();
    EXPECT_FALSE(std::filesystem::exists(Data() / "Out.cTile"));
    // There is no drain between the join and this check: the files must be gone when the call on
    // the other thread has returned.
    EXPECT_EQ(aside(), std::vector<std::string>{}) << "another thread removes them itself";
}

} // namespace
} // namespace pipeline_test
