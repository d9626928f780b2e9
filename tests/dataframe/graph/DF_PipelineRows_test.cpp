// The per-row formula steps: which rows a formula reads, the types and cells
// of ADDCOLUMN, the rows FILTERIF and DROPIF keep, and results that are the
// same on one thread and on eight.
#include "DF_PipelineFixture.h"

#include <cstring>

namespace pipeline_test {
namespace {

// Text arguments of a step carry their own quotes, while column arguments are bare numbers counted
// from 0.
const std::string kRowsQuote = "\"";

class PipelineRowsTest : public PipelineTest {
protected:
    void SetUp() override
    {
        // The base setup must come first, as MakeSheet needs the sheet manager. The rows are
        // picked for their edges: Value rises, falls and reaches 0 for divisions that fail, and
        // the last When is null.
        PipelineTest::SetUp();
        MakeSheet("Src", "|Server", {"Name", "Value", "When"}, {TypeText, TypeInt, TypeDatetime},
                  {{"a", "1", "2024-01-01 00:00:00"},
                   {"b", "4", "2024-01-02 00:00:00"},
                   {"c", "2", "2024-01-03 00:00:00"},
                   {"d", "0", "2024-01-04 00:00:00"},
                   {"e", "9", "NULL"}});
        MakeTarget("Out");
        Drain();
    }
    // Runs CROSSLINK of Src then the step; the stored result.
    MiniFrad After(const std::string& step, const std::vector<std::string>& args, Result* result = nullptr,
                   int threads = 0)
    {
        const Result run = Run("Out", {{"CROSSLINK", {kRowsQuote + "Src" + kRowsQuote}}, {step, args}}, threads);
        // Status 1 passes too, because a filter that keeps no row ends its run with a warning.
        EXPECT_LE(run.status, 1) << run.log;
        if (result)
            *result = run;
        return Stored("Out");
    }
    static std::vector<std::string> Column(const MiniFrad& t, int64_t col)
    {
        std::vector<std::string> cells;
        for (int64_t r = 0; r < t.NbRows; ++r) {
            std::string s;
            t.ToString(col, r, s);
            cells.push_back(s);
        }
        return cells;
    }
};

// Each case adds a fourth column to a fresh copy of Src, so the cases do not build on each other.
TEST_F(PipelineRowsTest, AddColumnTypesAndCells)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int32_t type;
        std::vector<std::string> cells;
    };
    // The highest row number in a formula stands for the row being evaluated, and lower ones lie
    // that many rows above it. In B2-B1 the second row gives 4 - 1 = 3, and the first has no row
    // above and is null. In B1+$B$3 the 3 counts as well, so B1 is two rows up while $B$3 stays
    // the third row's 2: the third row gives 1 + 2 = 3, the fourth 4 + 2 = 6. INT cuts the
    // fraction off: 9 * 1.75 = 15.75 becomes 15.
    const std::vector<Case> cases = {
        {"relative reference is row offset 0", {"Next", "B2", "BIGINT"}, TypeBigInt, {"1", "4", "2", "0", "9"}},
        {"difference skips the first row, probed as integer", {"Delta", "B2-B1"}, TypeBigInt,
         {"NULL", "3", "-2", "-2", "9"}},
        {"keyword in single quotes", {"F", "B1/2", "'float'"}, TypeFloat, {"0.5", "2", "1", "0", "4.5"}},
        {"keyword with blanks and mixed case", {"F", "B1/2", " Float "}, TypeFloat, {"0.5", "2", "1", "0", "4.5"}},
        {"unknown keyword probes the type", {"D", "B1/2", "DOUBLE"}, TypeBigFloat, {"0.5", "2", "1", "0", "4.5"}},
        {"errors as their text", {"Ratio", "1/B1", "TEXT"}, TypeText, {"1", "0.25", "0.5", "#DIV/0!", "0.111111111111111"}},
        {"error rows are null in numbers", {"Inv", "1/B1", "BIGFLOAT"}, TypeBigFloat,
         {"1", "0.25", "0.5", "NULL", "0.111111111111"}},
        {"text probe", {"Label", "A1&\"x\""}, TypeText, {"ax", "bx", "cx", "dx", "ex"}},
        {"real truncated into INT", {"I", "B1*1.75", "INT"}, TypeInt, {"1", "7", "3", "0", "15"}},
        {"absolute row", {"First", "$B$1", "BIGINT"}, TypeBigInt, {"1", "1", "1", "1", "1"}},
        {"absolute row pushes the first row", {"Mix", "B1+$B$3", "BIGINT"}, TypeBigInt,
         {"NULL", "NULL", "3", "6", "4"}},
        {"ROW of the evaluated row", {"R", "ROW()", "BIGINT"}, TypeBigInt, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniFrad out = After("ADDCOLUMN", c.args);
        // Src has three columns, so the new one is at index 3; the check stops the test before
        // that index is read from a shorter list.
        ASSERT_EQ(out.NbCols, 4);
        EXPECT_EQ(out.ColNames[3], SLib::STR_RemoveQuotes(c.args[0]));
        EXPECT_EQ(out.ColTypes[3], c.type);
        EXPECT_EQ(Column(out, 3), c.cells);
    }
}

TEST_F(PipelineRowsTest, AddColumnDateTimesCopyNanosecondsOrReadSerialDays)
{
    MiniFrad copied = After("ADDCOLUMN", {"When2", "C1", "DATETIME"});
    ASSERT_EQ(copied.NbCols, 4);
    // The 8 raw bytes are compared and not the texts, so a loss of precision that the text would
    // not show is found. The last row makes the same check for a null date.
    for (int64_t r = 0; r < copied.NbRows; ++r)
        EXPECT_EQ(0, std::memcmp(copied.GetCTilePtr(r, 2), copied.GetCTilePtr(r, 3), 8)) << r;
    // A number stored as DATETIME is read as serial days: 45292 is 2024-01-01, and the first row's
    // Value of 1 makes it the next day.
    MiniFrad serial = After("ADDCOLUMN", {"Day", "45292+B1", "DATETIME"});
    std::string first;
    serial.ToString(3, 0, first);
    EXPECT_EQ(first.substr(0, 10), "2024-01-02");
}

TEST_F(PipelineRowsTest, AddColumnOnATableWithoutRowsAddsNothing)
{
    MakeSheet("Empty", "|Server", {"Value"}, {TypeInt}, {});
    const Result run = Run("Out", {{"CROSSLINK", {kRowsQuote + "Empty" + kRowsQuote}}, {"ADDCOLUMN", {"X", "A1"}}});
    // The warning comes from the CROSSLINK, whose result has no rows. The run still completes, and
    // the table keeps the single column of its source.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Stored("Out").NbCols, 1);
}

TEST_F(PipelineRowsTest, FilterIfAndDropIfCompareNeighbouringRows)
{
    // Each call links Src again, so the filters do not add up. The values are 1, 4, 2, 0, 9: b (4
    // > 1) and e (9 > 0) rise. Row a has no row above to compare with, so FILTERIF leaves it out
    // and DROPIF keeps it.
    EXPECT_EQ(Column(After("FILTERIF", {"B2>B1"}), 0), (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(Column(After("DROPIF", {"B2>B1"}), 0), (std::vector<std::string>{"a", "c", "d"}));
    // Truth: non-zero numbers, and exactly the text TRUE.
    EXPECT_EQ(Column(After("FILTERIF", {"B1/8"}), 0), (std::vector<std::string>{"a", "b", "c", "e"}));
    // Rows b and e, with 4 and 9, give "TRUE" and are kept; the others give "true", which does not
    // count as truth.
    EXPECT_EQ(Column(After("FILTERIF", {"IF(B1>3,\"TRUE\",\"true\")"}), 0), (std::vector<std::string>{"b", "e"}));
    // A formula that reads no cell answers alike for every row.
    EXPECT_EQ(After("FILTERIF", {"1>2"}).NbRows, 0);
    EXPECT_EQ(After("FILTERIF", {"2>1"}).NbRows, 5);
    // Rows whose formula fails are dropped by FILTERIF and kept by DROPIF.
    EXPECT_EQ(Column(After("FILTERIF", {"1/B1>0.2"}), 0), (std::vector<std::string>{"a", "b", "c"}));
    // 1/B1 is 1, 0.25 and 0.5 for a, b and c, an error for d and about 0.11 for e, so DROPIF is
    // left with the failing row and the one below the limit.
    EXPECT_EQ(Column(After("DROPIF", {"1/B1>0.2"}), 0), (std::vector<std::string>{"d", "e"}));
}

TEST_F(PipelineRowsTest, FilterIfOnEmptyTableGivesNoZeroRowWarning)
{
    MakeSheet("Empty", "|Server", {"Value"}, {TypeInt}, {});
    const Result run = Run("Out", {{"CROSSLINK", {kRowsQuote + "Empty" + kRowsQuote}}, {"FILTERIF", {"A1>0"}}});
    // The warning belongs to the step that first leaves the table without rows; a filter that is
    // handed an empty table does not repeat it.
    EXPECT_EQ(Body(run.log), "[RUNNING] CROSSLINK(\"Empty\")\n"
                             "[WARNING] CROSSLINK - result has 0 rows\n"
                             "[RUNNING] FILTERIF(A1>0)\n"
                             "[COMPLETE] - with warnings\n");
}

TEST_F(PipelineRowsTest, EvaluatorMessagesAreReportedOncePerChange)
{
    // The marker names column D because the new column is the fourth of Src; the search goes on
    // one character after each hit.
    auto count = [](const std::string& log) {
        const std::string marker = "  Column D: RE_FUZZY_EXTRACT error: ";
        size_t n = 0;
        for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
            ++n;
        return n;
    };
    Result run;
    // Every row gives the same message: one line.
    After("ADDCOLUMN", {"M", "RE_FUZZY_EXTRACT(\"a(\",A1)", "TEXT"}, &run);
    EXPECT_EQ(count(run.log), 1u) << run.log;
    // Rows 0, 2 and 3 give it, row 1 does not: a line for row 0 and one for
    // row 2, whose message row 3 repeats.
    MakeSheet("Pat", "|Server", {"P"}, {TypeText}, {{"a("}, {"ok"}, {"b("}, {"c("}, {"fine"}});
    run = Run("Out", {{"CROSSLINK", {kRowsQuote + "Pat" + kRowsQuote}}, {"ADDCOLUMN", {"M", "RE_FUZZY_EXTRACT(A1,\"x\")", "TEXT"}}});
    // Pat has one column, so here the new one is B.
    const std::string marker = "  Column B: RE_FUZZY_EXTRACT error: ";
    size_t lines = 0;
    for (size_t at = run.log.find(marker); at != std::string::npos; at = run.log.find(marker, at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << run.log;
    // Messages of the evaluator are lines in the log and not warnings, so they leave the status at
    // 0.
    EXPECT_EQ(run.status, 0);
}

// Eight threads take 4,096 rows each at least: 32,768 rows are the fewest
// that the per-row steps spread over all eight. One test a step.
struct RowStep {
    const char* step;
    std::vector<std::string> args;
};

class PipelineRowsOnThreads : public PipelineRowsTest, public testing::WithParamInterface<RowStep> {};

TEST_P(PipelineRowsOnThreads, ResultsAreTheSameOnOneThreadAndOnEight)
{
    Rows rows;
    // The values run from -300 to 712 and jump between neighbours (-300, 528, 343), so formulas
    // that test the sign or compare rows take both branches within each thread's share. The
    // largest product, 32,767 * 7,919, still fits an int.
    for (int i = 0; i < 8 * 4096; ++i)
        rows.push_back({"t" + std::to_string(i % 97), std::to_string((i * 7919) % 1013 - 300), "2024-01-01"});
    MakeSheet("Big", "|Server", {"Name", "Value", "When"}, {TypeText, TypeInt, TypeDatetime}, rows);
    const RowStep& c = GetParam();
    std::string bytes[2];
    std::string logs[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
            {"CROSSLINK", {kRowsQuote + "Big" + kRowsQuote}}, {c.step, c.args}};
        const Result run = Run("Out", steps, threads[k]);
        ASSERT_LE(run.status, 1) << run.log;
        logs[k] = Body(run.log);
        MiniFrad out = Stored("Out");
        // Both runs write to Out, so the bytes are copied before the second run replaces the
        // table. The lengths are given because the cells may hold zero bytes.
        bytes[k] = std::string(out.cTile, out.cTileSize) + "|" + std::string(out.cMint, out.cMintSize);
        // Two empty tables would be equal and prove nothing.
        EXPECT_GT(out.NbRows, 0);
    }
    EXPECT_EQ(logs[0], logs[1]);
    // A plain truth check keeps a failure from printing both tables.
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

// Besides plain arithmetic the steps cover errors written as text, text results in a numeric
// column, a sum over the whole column and a column that reads itself, which cannot be split into
// independent ranges of rows.
INSTANTIATE_TEST_SUITE_P(
    PipelineRows, PipelineRowsOnThreads,
    testing::Values(RowStep{"ADDCOLUMN", {"Delta", "B2-B1"}}, RowStep{"ADDCOLUMN", {"Text", "IF(MOD(B1,7)=0,1/0,A1&B2)", "TEXT"}},
                    RowStep{"ADDCOLUMN", {"Mixed", "IF(B1>0,B1*1.5,\"n\")", "FLOAT"}},
                    RowStep{"ADDCOLUMN", {"Running", "B1+SUM(B:B)/1000", "BIGFLOAT"}}, RowStep{"FILTERIF", {"B3>B1"}},
                    RowStep{"DROPIF", {"MOD(B1,3)=0"}},
                    // Reads the column being built: its rows depend on earlier rows.
                    RowStep{"ADDCOLUMN", {"Total", "IF(ROW()=2,B1+B2,D1+B2)", "BIGINT"}}),
    [](const testing::TestParamInfo<RowStep>& info) {
        // The index makes the names unique, as ADDCOLUMN occurs several times: ADDCOLUMN_0,
        // FILTERIF_4.
        return std::string(info.param.step) + "_" + std::to_string(info.index);
    });

TEST_F(PipelineRowsTest, FormulasOfAColumnBeingBuiltRunInRowOrder)
{
    // D1 is the new column's previous row: each row needs the one before.
    MiniFrad out = After("ADDCOLUMN", {"Total", "IF(ROW()=2,B1+B2,D1+B2)", "BIGINT"}, nullptr, 8);
    // The first row has nothing above it. The second starts the total with 1 + 4 = 5, and then
    // come 5 + 2 = 7, 7 + 0 = 7 and 7 + 9 = 16. A row evaluated before its predecessor was stored
    // would break the chain.
    EXPECT_EQ(Column(out, 3), (std::vector<std::string>{"NULL", "5", "7", "7", "16"}));
}

} // namespace
} // namespace pipeline_test
