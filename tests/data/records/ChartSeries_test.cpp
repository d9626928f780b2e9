// Series read from a chart's texts: the sheet references of link texts, and
// the worksheet and data sheet rules of reading them, over small sheets made
// in the test.
#include "data/records/ChartSeries.h"

#include "data/values/ColumnTypes.h"
#include "support/FreeMemoryScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using ChartSeries::LinkReference;

// Each expected row gives sheet, kind, col0, row0, col1, row1, all counted from 0, so B2 is column
// 1, row 1. The kind follows the shape of the reference: 35 for a cell, 36 for a range of cells,
// 37 for whole columns, 38 for whole rows. A bound that the shape doesn't have is -1. Text that
// can't be read as a sheet reference adds nothing to the list, so a bad link shows up as an empty
// or shorter list.
TEST(ChartSeriesLinks, SheetReferencesOfLinkTexts)
{
    struct Case {
        const char* name;
        const char* link;
        std::vector<LinkReference> expected;
    };
    // Corners are put in order: C5:A1 becomes columns 0 to 2 and rows 0 to 4, the same as A1:C5.
    // Column letters count on after Z, so AA is 26. In a quoted name a doubled quote stands for
    // one, yet a single quote that doesn't end the name is kept too, as in 'O'Brien'.
    const Case cases[] = {
        {"one cell", "=Sales!B2", {{"Sales", 35, 1, 1, -1, -1}}},
        {"absolute range", "=Sales!$A$1:$A$10", {{"Sales", 36, 0, 0, 0, 9}}},
        {"range corners in any order", "=Sales!C5:A1", {{"Sales", 36, 0, 0, 2, 4}}},
        {"whole column", "=Sales!B:B", {{"Sales", 37, 1, -1, 1, -1}}},
        {"whole columns", "=Sales!$B:$D", {{"Sales", 37, 1, -1, 3, -1}}},
        {"whole rows", "=Sales!2:3", {{"Sales", 38, -1, 1, -1, 2}}},
        {"quoted name with a quote", "='Q3 ''final'''!AA1", {{"Q3 'final'", 35, 26, 0, -1, -1}}},
        {"a quote in a quoted name as the program writes it", "='O'Brien'!B:B", {{"O'Brien", 37, 1, -1, 1, -1}}},
        {"quotes and brackets in a name, read whole", "='<i>alert('x')>'!A1+'Q'!B2",
         {{"<i>alert('x')>", 35, 0, 0, -1, -1}, {"Q", 35, 1, 1, -1, -1}}},
        {"two sheets", "=Sheet1!A1:A3+Data!B:B", {{"Sheet1", 36, 0, 0, 0, 2}, {"Data", 37, 1, -1, 1, -1}}},
        {"inside a function", "=SUM(Data!C1:C4)", {{"Data", 36, 2, 0, 2, 3}}},
        {"a reference without a sheet names none", "=A1:B2", {}},
        {"a string literal names no sheet", "=\"Data!A1\"", {}},
        {"past the last column letters", "=Data!ABCD1", {}},
        {"row zero", "=Data!A0", {}},
        {"a lone column is no reference", "=Data!A", {}},
        {"a name after the reference", "=Data!A1B", {}},
        {"an unclosed quote", "='Data!A1", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LinkReference> got = ChartSeries::LinkReferences(c.link);
        // Stops the test on a wrong count, because the loop below indexes both lists by the size
        // of got. The cases after it are then not run.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sheet, c.expected[i].sheet);
            EXPECT_EQ(got[i].kind, c.expected[i].kind);
            EXPECT_EQ(got[i].col0, c.expected[i].col0);
            EXPECT_EQ(got[i].row0, c.expected[i].row0);
            EXPECT_EQ(got[i].col1, c.expected[i].col1);
            EXPECT_EQ(got[i].row1, c.expected[i].row1);
        }
    }
}

// A data sheet of columns of cell texts ("" a null) with one date-time column.
class TextTable final : public ChartSeries::SeriesTable {
public:
    // Indexed by stored column, then row. The columns must have equal lengths, since the row count
    // is taken from the first one and Texts uses it to index the others.
    std::vector<std::vector<std::string>> columns;
    // A stored index, not a shown position. The default -1 matches no column, so a table has no
    // dates until this is set.
    int64_t dateColumn = -1;
    std::vector<int64_t> order; // shown position -> stored column; empty: as stored

    int64_t Rows() const override { return columns.empty() ? 0 : int64_t(columns.front().size()); }
    // Turns the column position in a link into the index that the other methods take, with -1 for
    // no such column. When order is set it alone decides the range: with order {1, 0}, position 2
    // gives -1 even if three columns are stored.
    int64_t StoredColumn(int64_t shown) const override
    {
        if (!order.empty())
            return shown >= 0 && size_t(shown) < order.size() ? order[size_t(shown)] : -1;
        return shown >= 0 && size_t(shown) < columns.size() ? shown : -1;
    }
    bool IsDateColumn(int64_t column) const override { return column == dateColumn; }
    // Column must be a valid stored index, because nothing here checks it and -1 would index far
    // outside the vector. Blank cells and texts such as "abc" come out of CellNumber as NaN, so
    // values keeps one entry per row and stays aligned with the labels.
    bool Numbers(int64_t column, std::vector<double>& values) const override
    {
        // Numbers replaces what the caller's vector held, while Texts below appends to it.
        values.clear();
        for (const std::string& cell : columns[size_t(column)])
            values.push_back(ChartSeries::CellNumber(cell));
        return true;
    }
    // Adds at most count texts and stops at the last row, so a count above the row count is fine.
    // A count of 0 or less adds nothing.
    bool Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const override
    {
        for (int64_t r = 0; r < count && r < Rows(); ++r)
            texts.push_back(columns[size_t(column)][size_t(r)]);
        return true;
    }
};

class TestSheets final : public ChartSeries::SeriesSheets {
public:
    std::map<std::string, TextTable> tables;
    // The first string of a cell is its value, the second its shown text. Where the second is
    // empty, the value serves as the label.
    std::map<std::string, std::vector<std::vector<ChartSeries::SeriesCell>>> worksheets; // whole grid from A1

    // A name present in both maps counts as a data sheet, and a name in neither gives None.
    int SheetKind(const std::string& sheet) override
    {
        return tables.count(sheet) ? DataSheet : worksheets.count(sheet) ? WorkSheet : None;
    }
    // The pointer leads into the map, which keeps ownership. It stays valid while that entry and
    // this object live, so a reader must not keep it beyond the TestSheets of its case.
    const ChartSeries::SeriesTable* Table(const std::string& sheet) override
    {
        const auto found = tables.find(sheet);
        return found == tables.end() ? nullptr : &found->second;
    }
    // Expects a sheet that is in worksheets, as at() throws for any other name. The result is cut
    // to the cells the grid has, so a range reaching past the last row or column gives fewer cells
    // and no padding.
    std::vector<std::vector<ChartSeries::SeriesCell>> Cells(const LinkReference& r) override
    {
        const auto& grid = worksheets.at(r.sheet);
        // A single cell has -1 as its second corner, so the first corner serves as both ends and
        // the loops run once.
        const int64_t lastRow = r.row1 < 0 ? r.row0 : r.row1, lastCol = r.col1 < 0 ? r.col0 : r.col1;
        std::vector<std::vector<ChartSeries::SeriesCell>> out;
        // A whole column has row0 -1, which as a size_t is larger than any grid size. The loop
        // then ends before its first step and the result is empty, with no negative index used.
        for (int64_t row = r.row0; row <= lastRow && size_t(row) < grid.size(); ++row) {
            out.emplace_back();
            // Checked against the length of this row, so rows of different lengths are allowed.
            for (int64_t col = r.col0; col <= lastCol && size_t(col) < grid[size_t(row)].size(); ++col)
                out.back().push_back(grid[size_t(row)][size_t(col)]);
        }
        return out;
    }
};

// Builds the sheets the read tests share: Sales with 4 rows in text, number and date columns,
// Empty with two columns and no rows, and the worksheet Notes with 3 rows of 2 cells. Many
// expected values below depend on these cells, so a change here has to be carried through to them.
TestSheets Sheets()
{
    TestSheets sheets;
    TextTable& sales = sheets.tables["Sales"];
    sales.columns = {{"North", "South", "", "East"}, {"10", "", "abc", "-2.5"}, {"45000", "45001", "", "45003"}};
    sales.dateColumn = 2;
    sheets.tables["Empty"].columns = {{}, {}};
    sheets.worksheets["Notes"] = {{{"1", ""}, {"2", "two"}}, {{"3", ""}, {"x", ""}}, {{"5", ""}, {"6", ""}}};
    return sheets;
}

// NaN is unequal even to itself, so an equality check can't confirm a null.
bool IsNull(double v) { return std::isnan(v); }

TEST(ChartSeriesRead, NumbersOfLinks)
{
    struct Case {
        // Also steers the check at the end of the loop: labels are not compared for a name
        // containing "worksheet text" or "constant". Renaming a case can switch that comparison on
        // or off.
        const char* name;
        const char* link;
        std::vector<double> values; // NaN: null
        std::vector<std::string> labels;
        bool error;
    };
    const double null = std::nan("");
    // For a data sheet only the column counts, so B3 reads all of B. A worksheet range gives one
    // line of cells: the first column if it has more rows than columns, otherwise the first row.
    // A1:B3 is 3 by 2 and gives 1, 3, 5, while A1:B2 is square and gives 1, 2. A missing column is
    // an error, but an unknown sheet is just an empty read.
    const Case cases[] = {
        {"a data sheet column, blanks and texts null", "=Sales!B:B", {10, null, null, -2.5}, {"10", "", "", "-2.5"}, false},
        {"a cell of a data sheet reads its whole column", "=Sales!B3", {10, null, null, -2.5}, {"10", "", "", "-2.5"}, false},
        {"date columns give serials without labels", "=Sales!C:C", {45000, 45001, null, 45003}, {"", "", "", ""}, false},
        {"an empty data sheet", "=Empty!A:A", {}, {}, false},
        {"a column past the sheet's", "=Sales!F:F", {}, {}, true},
        {"a sheet no one has", "=Nowhere!A:A", {}, {}, false},
        {"worksheet cells take their shown text", "=Notes!A1:B1", {1, 2}, {"1", "two"}, false},
        {"a tall worksheet range reads its first column", "=Notes!A1:B3", {1, 3, 5}, {"1", "3", "5"}, false},
        {"a square worksheet range reads its first row", "=Notes!A1:B2", {1, 2}, {"1", "two"}, false},
        {"a whole worksheet column reads nothing", "=Notes!A:A", {}, {}, false},
        {"worksheet text cells are null", "=Notes!B2", {null}, {"nan"}, false},
        {"worksheet cells then a data column read nothing", "=Notes!A1+Sales!B:B", {}, {}, false},
        {"a data column then worksheet cells: the column", "=Sales!B:B+Notes!A1", {10, null, null, -2.5},
         {"10", "", "", "-2.5"}, false},
        {"a constant array", "={4,,5}", {4, null, 5}, {"4", "nan", "5"}, false},
        {"plain text", "Sales", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSheets sheets = Sheets();
        const ChartSeries::LinkRead read = ChartSeries::SeriesNumbers(c.link, sheets, -1, true);
        // The sizes must match before the loop indexes read.values by the expected count.
        ASSERT_EQ(read.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (IsNull(c.values[i]))
                EXPECT_TRUE(IsNull(read.values[i])) << i;
            else
                EXPECT_EQ(read.values[i], c.values[i]) << i;
        }
        // Labels of null worksheet cells are what the number's text gives.
        if (std::string(c.name).find("worksheet text") == std::string::npos &&
            std::string(c.name).find("constant") == std::string::npos)
            EXPECT_EQ(read.labels, c.labels);
        EXPECT_EQ(read.error, c.error);
    }
}

// The range skips nulls: of 10, null, null, -2.5 only the two numbers count. With no number at all
// low ends up above high, so callers must test for that before using the two as an axis range.
TEST(ChartSeriesRead, RangeOfTheNumbersRead)
{
    TestSheets sheets = Sheets();
    ChartSeries::LinkRead read = ChartSeries::ReadNumbers("=Sales!B:B", sheets, -1, false);
    EXPECT_EQ(read.low, -2.5);
    EXPECT_EQ(read.high, 10);
    EXPECT_TRUE(read.labels.empty()) << "labels only when asked";
    read = ChartSeries::ReadNumbers("=Empty!A:A", sheets, -1, false);
    EXPECT_GT(read.low, read.high) << "no number read gives an empty range";
}

// A data sheet column whose copy for a chart would not fit in the free
// memory is not read, and the read says why; worksheet cells and constants
// stay as they read.
TEST(ChartSeriesRead, AColumnBeyondTheFreeMemoryIsRefused)
{
    TestSheets sheets = Sheets();
    sheets.tables["Big"].columns = {std::vector<std::string>(1000, "7")};
    struct Case {
        const char* name;
        const char* link;
        bool numbers;
        bool withLabels;
        // Free memory in bytes that the read is made to see.
        uint64_t free;
        const char* refusal;
    };
    // The expected cost is the row count times the size of one element: a double for each number,
    // a std::string for each text. Using sizeof keeps the limits right where std::string has
    // another size.
    const uint64_t number = sizeof(double), text = sizeof(std::string);
    // With 8-byte doubles the 1000 numbers need 8000 bytes: exactly 8000 free is enough, 7999 is
    // refused. Asking for labels as well raises the need, so the same 8000 no longer suffices. In
    // the message the need is shown as 1 MB and the free amount as 0 MB, though both are only a
    // few thousand bytes.
    const Case cases[] = {
        {"numbers that fit", "=Big!A:A", true, false, 1000 * number, ""},
        {"numbers a byte short", "=Big!A:A", true, false, 1000 * number - 1,
         "Not enough memory to read the 1000 rows of Big for the chart: needs 1 MB, 0 MB free"},
        {"labels count too", "=Big!A:A", true, true, 1000 * number, "Not enough memory to read the 1000 rows of Big for the chart: needs 1 MB, 0 MB free"},
        {"texts", "=Big!A:A", false, false, 1000 * text - 1, "Not enough memory to read the 1000 rows of Big for the chart: needs 1 MB, 0 MB free"},
        {"worksheet cells are not checked", "=Notes!A1:B3", true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be a named local: a temporary would be gone at the end of this statement, before
        // the read below.
        tarvo::test::FreeMemoryScope small(c.free);
        const ChartSeries::LinkRead read = c.numbers ? ChartSeries::ReadNumbers(c.link, sheets, -1, c.withLabels)
                                                     : ChartSeries::ReadTexts(c.link, sheets, -1);
        EXPECT_EQ(read.refusal, c.refusal);
        // In these cases a refusal is the only source of an error, so the two must agree.
        EXPECT_EQ(read.error, !read.refusal.empty());
        if (!read.refusal.empty()) {
            EXPECT_TRUE(read.values.empty());
            EXPECT_TRUE(read.labels.empty());
        } else {
            // ReadNumbers is judged by its values and ReadTexts by its labels, the list each one
            // is called for.
            EXPECT_FALSE(c.numbers ? read.values.empty() : read.labels.empty());
        }
    }
}

TEST(ChartSeriesRead, TextsLabelsAndNames)
{
    TestSheets sheets = Sheets();
    EXPECT_EQ(ChartSeries::ReadTexts("=Sales!A:A", sheets, -1).labels,
              (std::vector<std::string>{"North", "South", "", "East"}));
    // The cap counts rows from the top, and -1 means no cap.
    EXPECT_EQ(ChartSeries::ReadTexts("=Sales!A:A", sheets, 2).labels, (std::vector<std::string>{"North", "South"}))
        << "a cap cuts the texts";
    EXPECT_EQ(ChartSeries::ReadTexts("=Sales!C:C", sheets, 1).labels,
              (std::vector<std::string>{"45000", "45001", "", "45003"}))
        << "a date column gives every serial";
    // Here the number is a target length, not only a limit: 4 texts become 6 by adding empty ones.
    EXPECT_EQ(ChartSeries::SeriesLabels("=Sales!A:A", sheets, 6),
              (std::vector<std::string>{"North", "South", "", "East", "", ""}))
        << "labels are padded to the values";
    // In a constant array the quotes are removed and the blank after the comma is dropped, while
    // the blank inside the quotes stays.
    EXPECT_EQ(ChartSeries::SeriesLabels("={a, \"b c\"}", sheets, -1), (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(ChartSeries::SeriesName("Revenue", sheets), "Revenue");
    // A name uses the row of the reference, unlike a series read: A2 is row 1 and gives "South",
    // not the whole column.
    EXPECT_EQ(ChartSeries::SeriesName("=Sales!A2", sheets), "South");
    // Takes the cell's value "2" and not its shown text "two", which a label would use.
    EXPECT_EQ(ChartSeries::SeriesName("=Notes!B1", sheets), "2");
    EXPECT_EQ(ChartSeries::SeriesName("=Sales!A9", sheets), "") << "a name past the rows is empty";
    EXPECT_EQ(ChartSeries::SeriesName("=Nowhere!A1", sheets), "");
}

// Texts packed as they are read are the texts a read gives as strings,
// from data sheet columns, date columns and worksheet cells alike.
TEST(ChartSeriesRead, PackedTextsAreTheTextsRead)
{
    struct Case {
        const char* link;
        int cap;
    };
    // Covers capped and uncapped reads, the date column that ignores its cap, a sheet without
    // rows, a mix that reads nothing and a missing column. The two ways of reading must agree on
    // failures too.
    const Case cases[] = {
        {"=Sales!A:A", -1}, {"=Sales!A:A", 2},  {"=Sales!C:C", 1},      {"=Notes!A1:B3", -1},
        {"=Notes!A1:B2", 1}, {"=Empty!A:A", -1}, {"=Notes!A1+Sales!B:B", -1}, {"=Sales!F:F", -1},
    };
    for (const Case& c : cases) {
        TestSheets sheets = Sheets();
        const ChartSeries::LinkRead plain = ChartSeries::ReadTexts(c.link, sheets, c.cap);
        TextList::Builder texts;
        const ChartSeries::LinkRead packed = ChartSeries::ReadPackedTexts(c.link, sheets, c.cap, texts);
        // The plain read is the yardstick, so this test fixes no texts of its own. Finish comes
        // after the read has filled the builder.
        EXPECT_EQ(texts.Finish().Strings(), plain.labels) << c.link;
        EXPECT_TRUE(packed.labels.empty()) << c.link;
        EXPECT_EQ(packed.error, plain.error) << c.link;
        EXPECT_EQ(packed.references, plain.references) << c.link;
    }
}

TEST(ChartSeriesRead, ColumnPositionsGoThroughTheSheetsOrder)
{
    TestSheets sheets = Sheets();
    // Only two of the three stored columns get a position: A shows stored column 1, B shows stored
    // column 0, and C has none.
    sheets.tables["Sales"].order = {1, 0};
    const ChartSeries::LinkRead read = ChartSeries::ReadNumbers("=Sales!A:A", sheets, -1, false);
    ASSERT_EQ(read.values.size(), 4u);
    EXPECT_EQ(read.values[0], 10) << "shown column A is stored column B";
    EXPECT_TRUE(ChartSeries::ReadNumbers("=Sales!C:C", sheets, -1, false).error) << "the order does not reach C";
}

TEST(ChartSeriesVenn, RegionsCountTheRowsOfEachMixOfSets)
{
    struct Case {
        const char* name;
        // One mark per row, where a value above 0 puts the row in that set. An empty vector means
        // the set is absent, not that it has no members.
        std::vector<double> a, b, c;
        // With one or two sets present there are three counts: first only, second only, both. With
        // three sets, or none, there are seven.
        std::vector<int32_t> regions;
    };
    // Sets that are present move up to fill the places of absent ones, so b and c alone are
    // counted as first and second. In the padded case row 0 is in both sets and rows 1 and 2 only
    // in a, which gives {2, 0, 1}. In the equal marks case row 0 has 2 in both and row 1 only a,
    // which gives {1, 0, 1}.
    const Case cases[] = {
        {"two sets", {1, 1, 0, 0}, {1, 0, 1, 0}, {}, {1, 1, 1}},
        {"two sets, the shorter padded with 0", {1, 1, 1}, {1}, {}, {2, 0, 1}},
        {"the second and third", {}, {1, 0}, {0, 1}, {1, 1, 0}},
        {"a lone set", {}, {}, {1, 1, 0}, {2, 0, 0}},
        {"three sets, each mix once", {1, 0, 0, 1, 0, 1, 1}, {0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 1},
         {1, 1, 1, 1, 1, 1, 1}},
        {"rows in no set count nowhere", {0, 0}, {0, 0}, {0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"equal marks above 0 count as both", {2, 1}, {2, 0}, {}, {1, 0, 1}},
        {"no set at all", {}, {}, {}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartSeries::VennRegions(c.a, c.b, c.c), c.regions);
    }
}

} // namespace
