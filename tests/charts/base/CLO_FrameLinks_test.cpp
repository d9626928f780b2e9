// Series links into data sheets: the rows a dataframe column gives through
// the sheet's filter, sort and column order, date-time columns, grids of
// several columns, and the links that cannot be read.
#include "charts/base/CLO_Base.h"

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using tarvo::test::FradTestColumn;
using tarvo::test::FradTestTable;

const std::string kSep(1, 0x13);

struct FrameLayout : CLO_Base {
    FrameLayout() : CLO_Base(nullptr, -1) {}
};

std::string& FrameFolder()
{
    static std::string folder;
    return folder;
}

FradHubFields FrameHub()
{
    FradHubFields fields;
    fields.DataframeFolder = FrameFolder();
    fields.ProjectTempFolder = FrameFolder() + "/temp";
    return fields;
}

std::vector<std::optional<std::string>> Numbers(int count, int (*value)(int))
{
    std::vector<std::optional<std::string>> cells;
    for (int i = 0; i < count; ++i)
        cells.emplace_back(std::to_string(value(i)));
    return cells;
}

// Sheet1 holds 1..4 in A1:D4 (the row number); data sheets are stored in a
// scratch folder and registered as the import would leave them.
class ChartFrameLinks : public sheets_test::SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        FrameFolder() = tarvo::test::ScratchDir("chartframes").string();
        FradSeams::SetHubReader(&FrameHub);
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        if (!sheets->Tiles().GetSheetData("Sheet1")) {
            ASSERT_TRUE(sheets->Tiles().Connect("Sheet1", 40, 200));
        }
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                sheets->Tiles().SetCell("Sheet1", column, row, std::to_string(row + 1));
    }
    void TearDown() override
    {
        FradSeams::SetHubReader(nullptr);
        SheetRegistryTest::TearDown();
    }
    Blocks::DataSConfig* Store(const std::string& name, const FradTestTable& table)
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::DataSConfig* config = sheets->GetDSheetP(name);
        if (!config)
            config = sheets->GenDataSheet(name, "", "");
        EXPECT_NE(config, nullptr);
        if (!config)
            return nullptr;
        const FradSource source = table.Write(FrameFolder(), name);
        tarvo::test::DescribeStoredTable(*config, source);
        config->SortDir = {table.SortDir};
        config->FilterCol.clear();
        if (table.FilterOn)
            config->FilterCol = {0};
        return config;
    }
};

std::vector<std::string> Texts(std::initializer_list<int> values)
{
    std::vector<std::string> texts;
    for (int value : values)
        texts.push_back(std::to_string(value) + ".000000");
    return texts;
}

// Filters a table of rows rows to every step-th position; gives the sort
// index of its rows read from last to first (ascending for a column that
// falls with the row).
std::vector<uint32_t> FilterEvery(FradTestTable& table, uint32_t rows, uint32_t step)
{
    table.FilterOn = true;
    for (uint32_t p = 0; p < rows; p += step)
        table.Filter.push_back(p);
    std::vector<uint32_t> order;
    for (uint32_t p = 0; p < rows; ++p)
        order.push_back(rows - 1 - p);
    return order;
}

// Column B holds 999 - row in 1,000 rows; the filter leaves every hundredth
// row of the view's order. The column comes out in the order the sheet
// shows it, and a value cap never shortens it.
TEST_F(ChartFrameLinks, AFilteredColumnGivesItsVisibleRowsInTheViewsOrder)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, Numbers(1000, [](int i) { return i; }), "", 0});
    table.Columns.push_back({"B", TypeBigFloat, Numbers(1000, [](int i) { return 999 - i; }), "", 0});
    const std::vector<uint32_t> ascending = FilterEvery(table, 1000, 100);

    struct Case {
        const char* name;
        int sortDirection;
        int maxCount;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"unsorted", 0, -1, Texts({999, 899, 799, 699, 599, 499, 399, 299, 199, 99})},
        {"ascending", 1, -1, Texts({0, 100, 200, 300, 400, 500, 600, 700, 800, 900})},
        {"descending", -1, -1, Texts({900, 800, 700, 600, 500, 400, 300, 200, 100, 0})},
        {"descending, first three", -1, 3, Texts({900, 800, 700})},
        {"ascending, first three", 1, 3, Texts({0, 100, 200})},
    };
    for (const Case& c : cases) {
        table.SortDir = c.sortDirection;
        table.Sort = c.sortDirection == 0 ? std::vector<uint32_t>{} : ascending;
        ASSERT_NE(Store("Data", table), nullptr);
        FrameLayout layout;
        EXPECT_EQ(layout.GetSeriesLabels("=Data!B:B", c.maxCount), c.texts) << c.name;
        EXPECT_FALSE(layout.LinkError) << c.name;
        EXPECT_EQ(layout.ActiveFrad, nullptr) << c.name;
        EXPECT_FALSE(layout.Frad.IsConnected()) << c.name;

        layout.ValueCap = 4;
        std::vector<std::string> labels;
        const std::vector<double> values = layout.GetSeriesValues("=Data!B:B", 'y', &labels);
        ASSERT_EQ(values.size(), 10u) << c.name;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(values[i], std::stod(c.texts[i])) << c.name << " " << i;
            EXPECT_EQ(std::stod(labels[i]), values[i]) << c.name << " " << i;
        }
        EXPECT_EQ(layout.MaxSeriesLength, 10) << c.name;
        EXPECT_EQ(layout.GlobalMin[1], c.sortDirection == 0 ? 99 : 0) << c.name;
        EXPECT_EQ(layout.GlobalMax[1], c.sortDirection == 0 ? 999 : 900) << c.name;
        EXPECT_EQ(layout.Sources.size(), 1u) << c.name;
    }
}

// A chart's labels of a data sheet column are packed as they are read, a
// slice of the column's cells at a time: the same texts in the same order as
// the strings read whole, through the filter and either sort, cut or padded
// to a count.
TEST_F(ChartFrameLinks, PackedLabelsAreTheViewsTextsReadASliceAtATime)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, Numbers(40, [](int i) { return i; }), "", 0});
    table.Columns.push_back({"B", TypeText, {}, "", 0});
    for (int i = 0; i < 40; ++i)
        table.Columns[1].Cells.emplace_back(i % 7 == 3 ? std::string() : "row " + std::to_string(39 - i));
    const std::vector<uint32_t> ascending = FilterEvery(table, 40, 3);
    const uint64_t slices[] = {1, 3, 5, 65536};
    for (int direction : {0, 1, -1})
        for (int count : {-1, 0, 4, 20})
            for (uint64_t slice : slices) {
                const std::string what = "sort " + std::to_string(direction) + ", count " + std::to_string(count) +
                                         ", slices of " + std::to_string(slice);
                table.SortDir = direction;
                table.Sort = direction == 0 ? std::vector<uint32_t>{} : ascending;
                ASSERT_NE(Store("Data", table), nullptr);
                CLO_Base::TextSliceRows = 65536;
                FrameLayout whole;
                const std::vector<std::string> texts = whole.GetSeriesLabels("=Data!B:B", count);
                CLO_Base::TextSliceRows = slice;
                FrameLayout layout;
                const TextList packed = layout.GetSeriesLabelList("=Data!B:B", count);
                CLO_Base::TextSliceRows = 65536;
                EXPECT_EQ(texts.size(), count < 0 ? 14u : size_t(count)) << what;
                EXPECT_TRUE(packed == texts) << what;
                EXPECT_EQ(packed.Strings(), texts) << what;
                EXPECT_FALSE(layout.LinkError) << what;
                EXPECT_EQ(layout.ActiveFrad, nullptr) << what;
                EXPECT_EQ(layout.Sources.size(), 1u) << what;
                EXPECT_EQ(layout.LinkLabels.size(), 0u) << what << ": no strings kept beside the list";
            }
    // Labels of a numeric column, of a constant array and of plain text.
    FrameLayout layout;
    EXPECT_EQ(layout.GetSeriesLabelList("=Data!A:A", 3).Strings(), layout.GetSeriesLabels("=Data!A:A", 3));
    EXPECT_EQ(layout.GetSeriesLabelList("={a,\"b c\"}", 3).Strings(), (std::vector<std::string>{"a", "b c", ""}));
    EXPECT_EQ(layout.GetSeriesLabelList("plain", 2).Strings(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(layout.GetSeriesLabelList("=Nowhere!A:A", -1).empty());
}

// The labels read are the chart's own: a change of the sheet's rows after
// the chart was made, or the sheet's files gone, leaves them as they were
// read; reading the link again gives the rows as they are now.
TEST_F(ChartFrameLinks, PackedLabelsKeepWhatWasReadWhenTheFrameChangesOrGoes)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeText, {"north", "south", "east"}, "", 0});
    ASSERT_NE(Store("Data", table), nullptr);
    FrameLayout layout;
    const TextList labels = layout.GetSeriesLabelList("=Data!A:A", -1);
    ASSERT_EQ(labels.Strings(), (std::vector<std::string>{"north", "south", "east"}));
    EXPECT_FALSE(layout.Frad.IsConnected()) << "the frame is closed once read";

    table.Columns[0].Cells = {"west", "up"};
    ASSERT_NE(Store("Data", table), nullptr);
    EXPECT_EQ(labels.Strings(), (std::vector<std::string>{"north", "south", "east"}));
    EXPECT_EQ(layout.GetSeriesLabelList("=Data!A:A", -1).Strings(), (std::vector<std::string>{"west", "up"}));

    std::filesystem::remove_all(FrameFolder());
    EXPECT_EQ(labels[2], "east");
    EXPECT_EQ(labels.View(0), "north");
    EXPECT_EQ(layout.GetSeriesLabelList("=Data!A:A", -1).size(), 0u) << "the files gone read nothing";
}

// Date-times become spreadsheet serial days; a null cell stays the null value
// with an empty label, and the column reports its format and kind as a date.
TEST_F(ChartFrameLinks, DateTimeColumnsReadAsSerialDays)
{
    const std::string day = "86400000000000";
    FradTestTable table;
    table.Columns.push_back({"When", TypeDatetime, {"0", std::nullopt, day}, "", 0});
    table.Columns.push_back({"Amount", TypeBigFloat, {"1.5", std::nullopt, "-2"}, "#,##0.00", 0});
    table.Columns.push_back({"Name", TypeText, {"x", "y", "z"}, "", 0});
    ASSERT_NE(Store("Data", table), nullptr);

    FrameLayout layout;
    std::vector<std::string> labels;
    const std::vector<double> dates = layout.GetSeriesValues("=Data!A:A", 'x', &labels);
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates[0], 25569);
    EXPECT_TRUE(std::isnan(dates[1]));
    EXPECT_EQ(dates[2], 25570);
    EXPECT_EQ(labels, (std::vector<std::string>{"", "", ""})) << "a date's label comes from its format";
    EXPECT_EQ(layout.GetSeriesLabels("=Data!A:A", -1), (std::vector<std::string>{"25569", "", "25570"}));
    EXPECT_EQ(layout.GlobalMin[0], 25569);
    EXPECT_EQ(layout.GlobalMax[0], 25570);

    const std::vector<double> amounts = layout.GetSeriesValues("=Data!B:B", 0, &labels);
    ASSERT_EQ(amounts.size(), 3u);
    EXPECT_TRUE(std::isnan(amounts[1]));
    EXPECT_EQ(labels, (std::vector<std::string>{"1.5", "", "-2"}));

    struct Case {
        const char* link;
        std::string format;
        int type;
        std::string topLeft;
    };
    const Case cases[] = {
        {"=Data!A:A", "mm/dd/yyyy", 2, "1970-01-01 00:00:00.000000" + kSep + kSep + kSep + "mm/dd/yyyy"},
        {"=Data!B2", "#,##0.00", 1, "NULL" + kSep + kSep + kSep + "#,##0.00"},
        {"=Data!C:C", "", 0, "x"},
        {"=Sheet1!A1", "", 1, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.GetSeriesFormat(c.link), c.format) << c.link;
        EXPECT_EQ(layout.GetSeriesType(c.link), c.type) << c.link;
        EXPECT_EQ(layout.GetSheetLinkTopLeftCell(c.link), c.topLeft) << c.link;
        EXPECT_FALSE(layout.Frad.IsConnected()) << c.link;
    }
    EXPECT_EQ(layout.GetSeriesName("=Data!C2"), "y");
    EXPECT_FALSE(layout.LinkError);
}

// The sheet's column order maps the column a link names to the stored one.
TEST_F(ChartFrameLinks, LinksNameColumnsAsTheSheetShowsThem)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, {"1", "2"}, "", 0});
    table.Columns.push_back({"B", TypeInt, {"10", "20"}, "0.0", 0});
    Blocks::DataSConfig* config = Store("Data", table);
    ASSERT_NE(config, nullptr);
    config->ColOrder = {1, 0};
    FrameLayout layout;
    EXPECT_EQ(layout.GetSeriesValues("=Data!A:A", 'y', nullptr), (std::vector<double>{10, 20}));
    EXPECT_EQ(layout.GetSeriesLabels("=Data!B:B", -1), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(layout.GetSeriesFormat("=Data!A:A"), "0.0");
    EXPECT_EQ(layout.GetSeriesName("=Data!A2"), "20");
    EXPECT_EQ(layout.GetSheetLinkDoublesGrid("=Data!A:B", -1), (std::pair<double, double>{1, 20}));
    EXPECT_EQ(layout.GridValues, (std::vector<std::vector<double>>{{10, 1}, {20, 2}}));
    EXPECT_FALSE(layout.LinkError);
}

// A column the data sheet lacks, or a data sheet without stored data, marks
// the link as failed and reads nothing; a link that goes on from worksheet
// cells to a dataframe reads nothing either, but has not failed.
TEST_F(ChartFrameLinks, UnreadableLinksReadNothing)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, {"1", "2", "3"}, "", 0});
    table.Columns.push_back({"B", TypeInt, {"4", "5", "6"}, "", 0});
    ASSERT_NE(Store("Data", table), nullptr);
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_NE(sheets->GenDataSheet("Empty", "", ""), nullptr);
    }
    struct Case {
        const char* link;
        std::vector<double> values;
        bool linkError;
    };
    const Case cases[] = {
        {"=Data!Z:Z", {}, true},
        {"=Empty!A:A", {}, true},
        {"=Sheet1!A1:A3+Data!B:B", {}, false},
        {"=Data!B:B+Sheet1!A1:A3", {4, 5, 6}, false},
        {"=Data!B:B+Data!A:A", {4, 5, 6}, false},
        {"=Nowhere!A:A+Data!A1", {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        FrameLayout layout;
        EXPECT_EQ(layout.GetSeriesValues(c.link, 'y', nullptr), c.values) << c.link;
        EXPECT_EQ(layout.LinkError, c.linkError) << c.link;
        FrameLayout texts;
        EXPECT_EQ(texts.GetSeriesLabels(c.link, -1).size(), c.values.size()) << c.link;
        EXPECT_EQ(texts.LinkError, c.linkError) << c.link;
        EXPECT_EQ(texts.ActiveFrad, nullptr) << c.link << ": a failed reading closes the reader too";
        EXPECT_EQ(layout.ActiveFrad, nullptr) << c.link;
    }
    FrameLayout layout;
    EXPECT_EQ(layout.GetSeriesType("=Empty!A1"), -1);
    EXPECT_TRUE(layout.LinkError);
    layout.Reset();
    EXPECT_EQ(layout.GetSheetLinkTopLeftCell("=Data!A9"), "");
    EXPECT_TRUE(layout.LinkError) << "a cell below the dataframe";
    layout.Reset();
    EXPECT_EQ(layout.GetSeriesFormat("=Data!Z1"), "");
    EXPECT_FALSE(layout.LinkError) << "the format alone never fails a link";
}

// Grids hold rows of columns: worksheet references side by side, dataframe
// columns side by side, never the two mixed.
TEST_F(ChartFrameLinks, GridsPlaceReferencesSideBySide)
{
    FradTestTable table;
    for (const char* name : {"A", "B", "C", "D"})
        table.Columns.push_back({name, TypeInt, Numbers(10, [](int i) { return i * 10; }), "", 0});
    table.Columns[1].Cells[4] = std::nullopt;
    ASSERT_NE(Store("Data", table), nullptr);
    const double nan = _null_value_bigfloat;

    struct Case {
        const char* link;
        int maxColumns;
        std::vector<size_t> rowLengths;
    };
    const Case cases[] = {
        {"=Data!B:D", -1, std::vector<size_t>(10, 3)},
        {"=Data!B:D", 2, std::vector<size_t>(10, 2)},
        {"=Data!B:C+Data!A1", -1, std::vector<size_t>(10, 3)},
        {"=Sheet1!A1:C4", -1, {3, 3, 3, 3}},
        {"=Sheet1!A1:B3+Sheet1!D1:D2", -1, {3, 3, 2}},
        {"=Sheet1!A1:C4+Sheet1!D1:D4", 2, {2, 2, 2, 2}},
        {"=Sheet1!A1:B2+Data!C:C", -1, {}},
        {"=Data!C:C+Sheet1!A1:B2", -1, {}},
    };
    for (const Case& c : cases) {
        FrameLayout layout;
        layout.GetSheetLinkDoublesGrid(c.link, c.maxColumns);
        std::vector<size_t> lengths;
        for (size_t i = 0; i < layout.GridValues.size(); ++i) {
            lengths.push_back(layout.GridValues[i].size());
            EXPECT_EQ(layout.GridLabels[i].size(), layout.GridValues[i].size()) << c.link << " row " << i;
        }
        EXPECT_EQ(lengths, c.rowLengths) << c.link;
        EXPECT_FALSE(layout.LinkError) << c.link;
    }

    FrameLayout layout;
    std::vector<std::vector<std::string>> labels;
    const std::vector<std::vector<double>> grid = layout.GetSeriesGrid("=Data!B:C", 'z', &labels);
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_EQ(grid[3], (std::vector<double>{30, 30}));
    EXPECT_TRUE(std::isnan(grid[4][0]));
    EXPECT_EQ(grid[4][1], 40);
    EXPECT_EQ(labels[4], (std::vector<std::string>{"", "40"}));
    EXPECT_EQ(layout.GlobalMin[2], 0);
    EXPECT_EQ(layout.GlobalMax[2], 90);
    EXPECT_EQ(layout.MaxSeriesLength, 2);
    EXPECT_TRUE(layout.GridValues.empty());
    EXPECT_EQ(layout.GridLabels.capacity(), 0u) << "the labels handed over leave nothing behind";

    // Without labels asked for, none is made or kept: the same numbers, and
    // nothing the size of the column left in the layout after the reading.
    const auto sameGrid = [](const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < a[i].size() || j < b[i].size(); ++j)
                if (j >= a[i].size() || j >= b[i].size() ||
                    !(a[i][j] == b[i][j] || (std::isnan(a[i][j]) && std::isnan(b[i][j]))))
                    return false;
        return true;
    };
    for (const char* link : {"=Data!B:C", "=Sheet1!A1:B3+Sheet1!D1:D2", "=Sheet1!A1:B4"}) {
        FrameLayout bare, labelled;
        std::vector<std::vector<std::string>> texts;
        const std::vector<std::vector<double>> numbers = bare.GetSeriesGrid(link, 'y', nullptr);
        EXPECT_FALSE(numbers.empty()) << link;
        EXPECT_TRUE(sameGrid(numbers, labelled.GetSeriesGrid(link, 'y', &texts))) << link;
        EXPECT_EQ(bare.GridLabels.capacity(), 0u) << link;
        EXPECT_EQ(bare.GlobalMin[1], labelled.GlobalMin[1]) << link;
        EXPECT_EQ(bare.GlobalMax[1], labelled.GlobalMax[1]) << link;
        EXPECT_EQ(bare.MaxSeriesLength, labelled.MaxSeriesLength) << link;
    }

    const std::vector<std::vector<double>> mixedRows = layout.GetSeriesGrid("=Sheet1!A1:B3+Sheet1!D1:D2", 0, &labels);
    ASSERT_EQ(mixedRows.size(), 3u);
    EXPECT_EQ(mixedRows[2], (std::vector<double>{3, 3}));
    EXPECT_EQ(labels[0], (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(layout.GetSeriesGrid("={1, 2,,3}", 'y', &labels).size(), 1u);
    EXPECT_EQ(labels, (std::vector<std::vector<std::string>>{{"1", "2", SLib::STR_FromNum(nan), "3"}}));
    labels = {{"kept"}};
    EXPECT_TRUE(layout.GetSeriesGrid("plain", 'y', &labels).empty());
    EXPECT_EQ(labels, (std::vector<std::vector<std::string>>{{"kept"}}));

    double low = 0, high = 0;
    EXPECT_EQ(layout.GetSheetLinkDoubleValues("=Sheet1!A1:A4", low, high), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 4);
    EXPECT_TRUE(layout.LinkValues.empty());
}

// A worksheet cell's kind follows its format code, read with the date
// codes of the month-first or day-first locale.
TEST_F(ChartFrameLinks, WorksheetCellKindsFollowTheirFormat)
{
    sheets->Tiles().SetCell("Sheet1", 5, 0, "12.5");
    sheets->Tiles().SetCell("Sheet1", 5, 1, "pears");
    sheets->Tiles().SetCell("Sheet1", 5, 2, "44000" + kSep + kSep + kSep + "m/d/yyyy");
    sheets->Tiles().SetCell("Sheet1", 5, 3, "0.25" + kSep + kSep + kSep + "0.00");
    FrameLayout layout;
    EXPECT_EQ(layout.GetSeriesType("=Sheet1!F1"), 1);
    EXPECT_EQ(layout.GetSeriesType("=Sheet1!F2"), 0);
    EXPECT_EQ(layout.GetSeriesType("=Sheet1!F3"), 2);
    EXPECT_EQ(layout.GetSeriesType("=Sheet1!F4"), 1);
    EXPECT_EQ(layout.GetSeriesType("={1,2}"), -1);
    EXPECT_EQ(layout.GetSeriesType("=Nowhere!A1"), -1);
    EXPECT_EQ(layout.Sources.size(), 5u);

    // Every offered date code is one the format engine takes for a date.
    ASSERT_EQ(CLO_Base::DateCodesUS.size(), CLO_Base::DTFormatsUS.size());
    ASSERT_EQ(CLO_Base::DateCodesUK.size(), CLO_Base::DTFormatsUK.size());
    EXPECT_EQ(CLO_Base::DateCodesUK[2], "yyyy-dd-mm");
    EXPECT_EQ(CLO_Base::DTFormatsUK[2], "2021-15-01");
    EXPECT_EQ(CLO_Base::DateCodesUK[21], "h.m.s");
    for (size_t i = 0; i < CLO_Base::DateCodesUS.size(); ++i) {
        EXPECT_EQ(layout.NumFormat.GetSummary(CLO_Base::DateCodesUS[i], CLO_Base::DateCodesUS).category, 2)
            << CLO_Base::DateCodesUS[i];
        EXPECT_EQ(layout.NumFormat.GetSummary(CLO_Base::DateCodesUK[i], CLO_Base::DateCodesUK).category, 2)
            << CLO_Base::DateCodesUK[i];
    }
}

} // namespace
