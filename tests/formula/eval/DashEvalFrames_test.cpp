// Data sheets bound to formulas (row and column maps over stored files) and
// the cache of whole-column results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/formula/eval/DashEvalFixture.h"
#include "tests/support/TestEnv.h"

using DASHEVAL::DashEval;

namespace {

// A data sheet "S" of 5 stored rows (INT a = 0..4, TEXT t) in a temporary
// folder, with sort and filter files written on request.
class DataSheetFiles : public ::testing::Test {
protected:
    std::filesystem::path folder;
    eval_test::TestEnvironment environment;
    // Borrowed: environment.sheets owns the object. A test that edits SortDir, FilterCol or
    // ColOrder through this pointer changes what the next frame built from the sheet sees.
    Blocks::DataSConfig* config = nullptr;

    void SetUp() override
    {
        folder = tarvo::test::ScratchDir("evalfrad");
        MiniFrad memory = MiniFrad::GenMiniFrad(
            "S", {TypeInt, TypeText}, {{"0", "r0"}, {"1", "r1"}, {"2", "r2"}, {"3", "r3"}, {"4", "r4"}}, {"a", "t"});
        MiniFrad stored = memory.GenerateCopy("S", folder.string());
        auto made = std::make_unique<Blocks::DataSConfig>("S", "");
        stored.WriteToConfig(made.get());
        // The raw pointer has to be taken before the move below: made is null afterwards, while
        // the object stays at the same address.
        config = made.get();
        environment.sheets["S"] = std::move(made);
        environment.folder = folder.string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes the list as raw 4-byte integers in the machine's own byte order, with no header or
    // count. Opening the stream truncates the file, so a second call for the same suffix replaces
    // the earlier list, and an empty list leaves a file of zero bytes.
    void WriteRows(const std::string& suffix, const std::vector<uint32_t>& rows)
    {
        std::ofstream file(folder / ("S" + suffix), std::ios::binary);
        file.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size() * 4));
    }

    // The index in the result is the row as shown and the value is the stored row behind it, so
    // one comparison checks both the number of visible rows and their order.
    std::vector<int64_t> VisibleRows(const DashEval::EvalFrad& frad)
    {
        std::vector<int64_t> rows;
        for (int64_t r = 0; r < frad.visibleRows; ++r)
            rows.push_back(frad.MapRow(r));
        return rows;
    }
};

TEST_F(DataSheetFiles, RowMapsFollowSortAndFilter)
{
    {
        DashEval::EvalFrad plain(config, folder.string());
        EXPECT_EQ(plain.columnCount, 2);
        EXPECT_EQ(VisibleRows(plain), (std::vector<int64_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(plain.MapCol(1), 1);
        EXPECT_FALSE(plain.liveSource);
    }
    WriteRows(".cSort", {3, 1, 4, 0, 2});
    WriteRows(".cFilt", {0, 2, 4});
    // The filter file is already on disk, but FilterCol is still empty, so the sort alone decides
    // the rows.
    config->SortDir = {1};
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{3, 1, 4, 0, 2}));
    // Descending reads the same file from its end: 3,1,4,0,2 becomes 2,0,4,1,3. No second file is
    // needed for the other direction.
    config->SortDir = {-1};
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{2, 0, 4, 1, 3}));
    // Filter entries are positions in the sorted order, not stored rows: entries 0, 2 and 4 pick
    // sort[0], sort[2] and sort[4], which are 3, 4 and 2.
    config->FilterCol = {0};
    config->SortDir = {1};
    // sort[filter[i]], and reversed for a descending sort.
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{3, 4, 2}));
    config->SortDir = {-1};
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{2, 4, 3}));
    // With no sort direction the sort file is ignored although it still exists, and the filter
    // entries then name stored rows directly.
    config->SortDir = {};
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{0, 2, 4}));
    // A filter with a sort direction but no sort file: every stored row, in order.
    std::filesystem::remove(folder / "S.cSort");
    config->SortDir = {1};
    EXPECT_EQ(VisibleRows(DashEval::EvalFrad(config, folder.string())), (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(DataSheetFiles, RowFilesNamingMissingRowsAreRefused)
{
    // Row 99 lies past the 5 stored rows. The list has the right length, so only a check of its
    // values can find this.
    WriteRows(".cSort", {0, 1, 99, 3, 4});
    config->SortDir = {1};
    DashEval::EvalFrad frad(config, folder.string());
    // The two counts part here: visibleRows stays 5, while RowCount gives 0 for the refused list.
    EXPECT_EQ(frad.visibleRows, 5);
    EXPECT_EQ(frad.RowCount(), 0);
}

TEST_F(DataSheetFiles, ColumnOrderAndLiveSource)
{
    // ColOrder maps shown columns to stored ones, so both the types and MapCol follow it: shown
    // column 0 is stored column 1.
    config->ColOrder = {1, 0};
    config->SourcePath = "|Server/x";
    DashEval::EvalFrad frad(config, folder.string());
    EXPECT_EQ(frad.columnTypes, (std::vector<int32_t>{TypeText, TypeInt}));
    EXPECT_EQ(frad.MapCol(0), 1);
    // An index beyond the column order comes back unchanged instead of being read from the list.
    EXPECT_EQ(frad.MapCol(5), 5);
    EXPECT_TRUE(frad.liveSource);
    // A bar further inside the path does not make the source live, as the leading one in the path
    // above did.
    config->SourcePath = "C:|Join";
    EXPECT_FALSE(DashEval::EvalFrad(config, folder.string()).liveSource);

    // A sheet with no stored files gives an empty frame with zero columns and rows, so code that
    // loops over its counts does nothing.
    Blocks::DataSConfig missing("Missing", "");
    DashEval::EvalFrad empty(&missing, folder.string());
    EXPECT_EQ(empty.columnCount, 0);
    EXPECT_EQ(empty.visibleRows, 0);
}

TEST_F(DataSheetFiles, FormulasReadTheSheetAsShown)
{
    // The sort turns the sheet upside down and the column order swaps a and t, so a formula that
    // skipped either map would read a different cell.
    WriteRows(".cSort", {4, 3, 2, 1, 0});
    config->SortDir = {1};
    config->ColOrder = {1, 0};
    DashEval e(&environment);
    std::string out;
    // Visible column B is stored column a; visible row 1 is stored row 3.
    e.InitEval("=S!B2");
    ASSERT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "3");
    EXPECT_EQ(e.boundFrames.size(), 1u);
    // Shown column A is the text column, and its first two shown rows are stored rows 4 and 3.
    e.InitEval("=S!A1&S!A2");
    ASSERT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "r4r3");
    // A reference without a sheet never binds a data sheet.
    e.InitEval("=A1");
    // InitEval has also dropped the binding left by the formula before; otherwise S would still be
    // found here.
    EXPECT_TRUE(e.boundFrames.empty());
    EXPECT_EQ(e.GetDF("S"), nullptr);

    // From a parse: excluded sheets are not loaded; reset false keeps bindings.
    FormulaParser parser;
    ParseD parse = parser.Parse("S!B1+1");
    parse.kinds[0] = 39;
    e.InitEval(parse, true, -1, {"S"});
    EXPECT_EQ(e.GetDF("S"), nullptr);
    e.InitEval(parse, true, -1, {});
    DashEval::EvalFrad* first = e.GetDF("S");
    ASSERT_NE(first, nullptr);
    // The same address shows that the frame was kept, not loaded again.
    e.InitEval(parse, false, -1, {});
    EXPECT_EQ(e.GetDF("S"), first);
    ASSERT_TRUE(e.Eval(out));
    // The first shown row is stored row 4, where a is 4, so adding 1 gives 5.
    EXPECT_EQ(out, "5");
    // PostEval ends the bindings, so a frame pointer obtained from GetDF should not be used past
    // this call.
    e.PostEval();
    EXPECT_EQ(e.GetDF("S"), nullptr);
}

// A filter that passes no row leaves nothing visible: a whole column then
// covers no cell at all, never the rows the user hid.
TEST_F(DataSheetFiles, WhollyFilteredSheetShowsNoRow)
{
    // A filter file of zero bytes means that no row passed. It must not be taken for a sheet
    // without a filter, which would show all 5 rows.
    WriteRows(".cFilt", {});
    config->FilterCol = {0};
    for (int sortDir : {0, 1}) {
        SCOPED_TRACE(sortDir);
        WriteRows(".cSort", {4, 3, 2, 1, 0});
        config->SortDir = {sortDir};
        DashEval::EvalFrad frad(config, folder.string());
        EXPECT_EQ(frad.visibleRows, 0);
        EXPECT_TRUE(VisibleRows(frad).empty());
    }
    // The formulas run with the filter alone. Counts and sums over no cells give 0, AVERAGE has
    // nothing to divide by, and lookups find no match. In the MEDIAN case the lone argument 1 is
    // the only value, so 0 + 1 gives 1.
    config->SortDir = {};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=SUM(S!A:A)", "0"},
        {"=COUNT(S!A:A)", "0"},
        {"=COUNTA(S!B:B)", "0"},
        {"=AVERAGE(S!A:A)", "#DIV/0!"},
        {"=COUNTIF(S!A:A,\">=0\")", "0"},
        {"=SUMIF(S!A:A,\">=0\")", "0"},
        {"=COUNTIFS(S!A:A,\">=0\",S!B:B,\"r*\")", "0"},
        {"=MATCH(2,S!A:A,0)", "#N/A"},
        {"=VLOOKUP(2,S!A:B,2,FALSE)", "#N/A"},
        {"=MAX(S!A:A)", "0"},
        {"=SUM(S!A:A)+MEDIAN(S!A:A,1)", "1"},
        // The first row reads as a row below the last one does.
        {"=S!A1", "#VALUE!"},
        {"=S!A9", "#VALUE!"},
    };
    for (const auto& [formula, expected] : cases) {
        SCOPED_TRACE(formula);
        // A new evaluator for each formula keeps cached whole-column results of one case out of
        // the next.
        DashEval e(&environment);
        e.InitEval(formula);
        std::string out;
        // The return value is not checked because some cases end in an error; the text in out is
        // compared either way.
        e.Eval(out);
        EXPECT_EQ(out, expected);
    }
}

TEST(DashEvalCache, EntriesLookupsAndRemoval)
{
    DashEval e;
    long l = 0;
    double d = 0.0;
    std::string s;
    // A lookup that misses reports false and must not leave an empty entry behind, hence the check
    // that the map is still empty.
    EXPECT_FALSE(e.GetCalcResult("SUM", "A", 0, l));
    EXPECT_TRUE(e.calcMap.empty());

    // This overload differs from the lookups with an output argument: on a miss it creates an
    // entry, of kind -1 and without data, and hands out a pointer to it. Asking again gives the
    // same entry, so a caller can fill it in place.
    DashEval::CalcResult* entry = e.GetCalcResult("AVERAGE", "A", 1);
    EXPECT_EQ(entry->kind, -1);
    EXPECT_EQ(entry->value.size, 0u);
    EXPECT_EQ(e.GetCalcResult("AVERAGE", "A", 1), entry);
    // Results are appended one after the other: a double and a long of 8 bytes each make 16.
    // Adding raw values leaves the kind at -1.
    entry->AddResult(2.5);
    entry->AddResult(4L);
    EXPECT_EQ(entry->value.size, 16u);
    EXPECT_EQ(entry->kind, -1);

    e.AddCalcResult("SUM", "A", 0, 7L);
    // Adding again under the same function, column and number does not grow the SUM bucket.
    e.AddCalcResult("SUM", "A", 0, 7.75);
    EXPECT_EQ(e.calcMap["SUM"].size(), 1u);
    ASSERT_TRUE(e.GetCalcResult("SUM", "A", 0, l));
    EXPECT_EQ(l, 7);
    e.AddCalcResult("SUM", "B", 0, 3L);
    // The stored type need not be the type asked for: a long is read as a double here, and a
    // double as text below.
    ASSERT_TRUE(e.GetCalcResult("SUM", "B", 0, d));
    EXPECT_EQ(d, 3.0);
    e.AddCalcResult("MAX", "B", 2, 0.5);
    ASSERT_TRUE(e.GetCalcResult("MAX", "B", 2, s));
    EXPECT_EQ(s, "0.5");
    // An empty text counts as no result, so the lookup reports a miss.
    e.AddCalcResult("CONCAT", "B", 2, std::string());
    EXPECT_FALSE(e.GetCalcResult("CONCAT", "B", 2, s));

    // An entry built from an error number has a kind of its own, and reading it as a number fails
    // instead of giving a value. A copy keeps both kind and data.
    DashEval::CalcResult error(5);
    EXPECT_EQ(error.kind, 50);
    EXPECT_FALSE(error.GetResult(l));
    DashEval::CalcResult copy = error;
    EXPECT_EQ(copy.kind, 50);
    EXPECT_EQ(copy.value, error.value);

    // An empty column name removes nothing. Removing B takes its entries out of each function's
    // bucket while SUM keeps the one for A; MAX held nothing but B, so its whole bucket
    // disappears.
    e.RemoveFromCalcMap("");
    e.RemoveFromCalcMap("B");
    EXPECT_TRUE(e.GetCalcResult("SUM", "A", 0, l));
    EXPECT_FALSE(e.GetCalcResult("SUM", "B", 0, l));
    EXPECT_EQ(e.calcMap.count("MAX"), 0u);
    EXPECT_EQ(e.calcMap.count("CONCAT"), 0u);
    e.ResetCalcMap();
    EXPECT_FALSE(e.GetCalcResult("SUM", "A", 0, l));
}

} // namespace
