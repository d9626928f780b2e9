// The data viewer's layout: the table geometry taken from the data sheet's
// settings, the shown text of every kind of cell, and the colour rules'
// weights, which follow the stored rows the viewer shows.
#include "charts/views/CLO_DataViewer.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "charts/base/ChartSeams.h"
#include "charts/views/DataViewerFixture.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "sheets/tiles/SConfig.h"

namespace charts_test {
namespace {

using tarvo::test::FradTestColumn;
using tarvo::test::FradTestTable;

// Turns a null pointer into a null cell and keeps "" as an empty text; the two are shown
// differently.
std::vector<std::optional<std::string>> ViewerCells(std::initializer_list<const char*> texts)
{
    std::vector<std::optional<std::string>> cells;
    for (const char* text : texts)
        cells.emplace_back(text ? std::optional<std::string>(text) : std::nullopt);
    return cells;
}

// Sheets are stored first and then loaded into a viewer, so a test controls what Init finds.
class DataViewerLayout : public PaneViewTest {
protected:
    // A viewer of data sheet "Data", loaded.
    CLO_DataViewer& Load()
    {
        config.Name = "Data";
        config.Category = "DataViewer";
        config.Type = "DataFrame";
        // Each call replaces the viewer, so a reference from an earlier Load dangles; tests that
        // load twice read the member instead.
        viewer = std::make_unique<CLO_DataViewer>(&config, -1);
        viewer->Init();
        return *viewer;
    }

    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_DataViewer> viewer;
};

TEST_F(DataViewerLayout, TheRowLabelsWidenWithTheDigitsOfTheRowCount)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, ViewerCells({"1"}), "", 0});
    Blocks::DataSConfig* sheet = Store("Data", table);
    ASSERT_NE(sheet, nullptr);
    CLO_DataViewer& v = Load();
    ASSERT_TRUE(v.Initialized);
    // The factor comes out as 16 / 17, or 0.941176, and the stored sizes below are all multiplied
    // by it.
    const float scale = Blocks::ConvertStandardFontSize(12.0f) / 17.0f;
    EXPECT_FLOAT_EQ(v.Scale, scale);
    EXPECT_NEAR(v.Scale, 0.941176, 1e-5);

    struct Case {
        int64_t rows;
        double width;
    };
    // Up to four digits take 35 units, and each further digit adds 7: five digits give 42, six 49,
    // seven 56.
    for (const Case c : {Case{9999, 35}, Case{10000, 42}, Case{100000, 49}, Case{1000000, 56}}) {
        v.Frad.NbRows = c.rows;
        v.SyncDSConfig();
        // The product is formed in float and only then widened, because EXPECT_DOUBLE_EQ would
        // notice the different rounding of a product in double.
        EXPECT_DOUBLE_EQ(v.RowLabelWidth, double(float(c.width) * scale)) << c.rows << " rows";
    }
    v.Options.ShowRowLabel = false;
    v.Options.Zoom = 2.0f;
    sheet->TF.BorderThickness = 2.0f;
    v.SyncDSConfig();
    // With the row labels off, only half of the border of 2 is left, and neither the zoom of 2 nor
    // the font scale is applied to it.
    EXPECT_DOUBLE_EQ(v.RowLabelWidth, 1.0) << "half the border, whatever the zoom";
    v.Frad.NbRows = 1;
}

TEST_F(DataViewerLayout, ColumnsAndRowsTakeTheSheetsStoredSizesScaled)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, ViewerCells({"1", "2"}), "", 0});
    table.Columns.push_back({"B", TypeText, ViewerCells({"x", "y"}), "", 0});
    table.Columns.push_back({"C", TypeInt, ViewerCells({"3", "4"}), "", 0});
    Blocks::DataSConfig* sheet = Store("Data", table);
    ASSERT_NE(sheet, nullptr);
    // One width for three columns, so the other two have to fall back to the default.
    sheet->ColumnWidths = {100.0};
    sheet->RowHeight = 20.0;
    CLO_DataViewer& v = Load();
    ASSERT_TRUE(v.Initialized);
    const double s = v.Scale;
    ASSERT_EQ(v.ColumnWidths.size(), 3u);
    EXPECT_DOUBLE_EQ(v.ColumnWidths[0], 100.0 * s);
    EXPECT_DOUBLE_EQ(v.ColumnWidths[2], 150.0 * s) << "a column the list does not reach is 150 wide";
    ASSERT_EQ(v.ColumnLefts.size(), 4u);
    // The entry after the last column is the sum of all widths, the right edge of the table.
    EXPECT_DOUBLE_EQ(v.ColumnLefts[3], v.ColumnWidths[0] + v.ColumnWidths[1] + v.ColumnWidths[2]);
    EXPECT_DOUBLE_EQ(v.RowHeight, 20.0 * s);
    EXPECT_EQ(v.TitleText, "Data");
    ASSERT_EQ(v.Sources.size(), 1u) << "the whole sheet is the source";
    EXPECT_EQ(v.Sources[0].sheet, "Data");
    EXPECT_EQ(v.Sources[0].col0, -1);

    // Cleared by hand, so that a later true can be put down to the reload.
    v.LayoutChanged = false;
    EXPECT_FALSE(v.ReloadDSConfig(0, 3)) << "nothing changed";
    sheet->ColumnWidths = {100.0, 80.0, 150.0};
    // The call compares the sheet with what the viewer took last and reports a difference once;
    // the same call afterwards returns false because the new width has been taken over.
    EXPECT_TRUE(v.ReloadDSConfig(0, 3)) << "a visible column's width changed";
    EXPECT_DOUBLE_EQ(v.ColumnWidths[1], 80.0 * s);
    EXPECT_TRUE(v.LayoutChanged);
    EXPECT_FALSE(v.ReloadDSConfig(0, 3));
    sheet->TF.HeaderHeight = 40.0f;
    EXPECT_TRUE(v.ReloadDSConfig(0, 3)) << "the header height changed";

    // An IMAGE column makes the rows at least 60 high.
    v.Frad.ColTypes[1] = 7;
    v.SyncDSConfig();
    // The stored 20 lies below the minimum of 60, so the minimum wins, and it is scaled like any
    // other size.
    EXPECT_DOUBLE_EQ(v.RowHeight, double(60.0f * v.Scale));

    // The pane's options arrive with a changed pane only.
    DAdvanceOptions_DF options;
    options.Title = "Sales table";
    options.Zoom = 2.0f;
    DashPaneSync pane;
    // The request is used up by the first sync. The second call finds it cleared and so leaves the
    // options alone, although it passes a new title.
    pane.UpdateRequested = true;
    v.SyncDashPane(pane, true, options.ToByteStream(), 0x202020, {});
    EXPECT_FALSE(pane.UpdateRequested);
    EXPECT_TRUE(v.DarkBackground);
    EXPECT_EQ(v.TitleText, "Sales table") << "a full update read the sheet again";
    // The base size of 12 times the zoom of 2.
    EXPECT_FLOAT_EQ(v.FontSize, 24.0f);
    options.Title = "Ignored";
    v.SyncDashPane(pane, true, options.ToByteStream(), -1, {});
    EXPECT_EQ(v.Options.Title, "Sales table") << "an unchanged pane keeps its options";
    // The defaults go back in and the geometry is worked out again, so the zoom does not reach the
    // checks below.
    v.Options = DAdvanceOptions_DF();
    v.SyncDSConfig();

    // Pane colours: the pane's own, else the dashboard's first.
    v.SetPaneBackground(-1, {0x202020});
    EXPECT_TRUE(v.DarkBackground);
    v.SetPaneBackground(-1, {0xF0F0F0});
    EXPECT_FALSE(v.DarkBackground);
    v.SetPaneBackground(0x101010, {0xF0F0F0});
    EXPECT_TRUE(v.DarkBackground);
    v.SetPaneBackground(-1, {});
    EXPECT_FALSE(v.DarkBackground);
}

TEST_F(DataViewerLayout, CellsShowTheirValuesNullsAndFormats)
{
    // Row 1 is null in most columns, to show that a null reads as NULL whatever the type, while
    // the empty text in row 2 of T stays empty.
    FradTestTable table;
    table.Columns.push_back({"I", TypeInt, ViewerCells({"42", nullptr, "-7"}), "", 0});
    table.Columns.push_back({"L", TypeBigInt, ViewerCells({"9000000000", nullptr, "1"}), "", 0});
    table.Columns.push_back({"F", TypeFloat, ViewerCells({"0.1", nullptr, "2"}), "", 0});
    table.Columns.push_back({"D", TypeBigFloat, ViewerCells({"2", nullptr, "0.5"}), "", 0});
    table.Columns.push_back({"T", TypeText, ViewerCells({"kiwi", nullptr, ""}), "", 0});
    // The values are nanoseconds since 1970, so 86400000000000 is exactly one day later.
    table.Columns.push_back({"W", TypeDatetime, ViewerCells({"0", nullptr, "86400000000000"}), "", 0});
    table.Columns.push_back({"P", TypeBigFloat, ViewerCells({"1234.5", "-2", "0"}), "#,##0.00", 0});
    table.Columns.push_back({"X", TypeDrop, ViewerCells({"", "", ""}), "", 0});
    ASSERT_NE(Store("Data", table), nullptr);
    CLO_DataViewer& v = Load();
    ASSERT_TRUE(v.Initialized);

    struct Case {
        long column, row;
        bool ok;
        std::string text;
    };
    // The last five cases must fail: a column of the dropped type, a row past the end, a column
    // past the end and a negative column. The others cover plain values, nulls and a number
    // format, where 1234.5 gets its separator and two decimals.
    const Case cases[] = {
        {0, 0, true, "42"},
        {0, 1, true, "NULL"},
        {0, 2, true, "-7"},
        {1, 0, true, "9000000000"},
        {1, 1, true, "NULL"},
        {2, 0, true, "0.1"},
        {2, 1, true, "NULL"},
        {2, 2, true, "2"},
        {3, 0, true, "2"},
        {3, 1, true, "NULL"},
        {3, 2, true, "0.5"},
        {4, 0, true, "kiwi"},
        {4, 1, true, "NULL"},
        {4, 2, true, ""},
        {5, 0, true, "1970-01-01 00:00:00.000000"},
        {5, 1, true, "NULL"},
        {6, 0, true, "1,234.50"},
        {6, 1, true, "-2.00"},
        {7, 0, false, ""},
        {0, 3, false, ""},
        {8, 0, false, ""},
        {-1, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with values that no cell produces, so it shows which are written: a
        // failed read empties the text but does not touch the colour.
        std::string text = "stale";
        int colour = 7;
        EXPECT_EQ(v.GetCellString(c.column, c.row, text, colour), c.ok) << c.column << "," << c.row;
        EXPECT_EQ(text, c.text) << c.column << "," << c.row;
        if (c.ok)
            EXPECT_EQ(colour, -1) << "no colour of its own: " << c.column << "," << c.row;
        else
            EXPECT_EQ(colour, 7) << "a failed read leaves the colour";
    }
    std::string day;
    int colour = 0;
    ASSERT_TRUE(v.GetCellString(5, 2, day, colour));
    // Only the date part is compared, which is enough to show the step of one day.
    EXPECT_EQ(day.substr(0, 10), "1970-01-02");
}

TEST_F(DataViewerLayout, ColourRulesWeighEveryStoredRow)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeBigFloat, ViewerCells({"0.25", "7", "-3", "0", "nan"}), "", 0});
    table.Columns.push_back({"B", TypeInt, ViewerCells({"50", "150", "20", "300", "101"}), "", 0});
    table.Columns.push_back({"C", TypeInt, ViewerCells({"1", "2", "3", "4", "5"}), "", 0});
    table.Columns.push_back({"D", TypeInt, ViewerCells({"1", "2", "3", "4", "5"}), "", 0});
    // Storing the table anew needs the rules set again, so both happen here. The lambda returns
    // nothing, as ASSERT_NE requires.
    const auto store = [&] {
        Blocks::DataSConfig* sheet = Store("Data", table);
        ASSERT_NE(sheet, nullptr);
        sheet->ColFormat.resize(4);
        // In these formulas the topmost row named stands for the row being weighed, so "=A2" reads
        // each row's own value, just as "=B2>100" tests it.
        sheet->ColFormat[0].Formula = "=A2";
        sheet->ColFormat[1].Formula = "=B2>100";
        sheet->ColFormat[2].Formula = "=\"text\"";
        sheet->ColFormat[3].Formula = "";
    };
    store();
    CLO_DataViewer& v = Load();
    ASSERT_TRUE(v.Initialized);
    ASSERT_EQ(v.CellColors.size(), 4u);
    const std::vector<double> numbers = v.CellColors[0];
    ASSERT_EQ(numbers.size(), 5u);
    EXPECT_DOUBLE_EQ(numbers[0], 0.25) << "a weight inside 0..1 is kept";
    EXPECT_DOUBLE_EQ(numbers[1], 1.0) << "7 is capped";
    EXPECT_DOUBLE_EQ(numbers[2], 0.0) << "-3 is raised";
    EXPECT_DOUBLE_EQ(numbers[3], 0.0);
    EXPECT_EQ(v.CellColors[1], (std::vector<double>{0, 1, 0, 1, 1})) << "exactly the rows over 100";
    // A weight of -1 means no shading and still fills an entry per row, unlike the column without
    // a rule, whose list is empty.
    EXPECT_EQ(v.CellColors[2], (std::vector<double>(5, -1.0))) << "a text shades nothing";
    EXPECT_TRUE(v.CellColors[3].empty()) << "no rule, no weights";

    // The sheet sorted by B and filtered: the viewer still shows the stored
    // rows, and each weight stays with its own row.
    table.SortDir = 1;
    // If the weights followed this order they would read 0, 0, 1, 1, 1, so the unchanged list
    // shows that they are tied to the stored rows.
    table.Sort = {2, 0, 1, 4, 3};
    store();
    Load();
    EXPECT_EQ(viewer->CellColors[1], (std::vector<double>{0, 1, 0, 1, 1})) << "sorted";
    table.SortDir = 0;
    table.Sort.clear();
    table.FilterOn = true;
    // Likewise, weights of the filtered rows alone would be just two ones.
    table.Filter = {1, 3};
    store();
    Load();
    EXPECT_EQ(viewer->CellColors[1], (std::vector<double>{0, 1, 0, 1, 1})) << "filtered";
}

TEST_F(DataViewerLayout, RelativeRowsFollowTheAnchorAndFixedRowsStay)
{
    FradTestTable table;
    table.Columns.push_back({"A", TypeInt, ViewerCells({"10", "5", "20", "30"}), "", 0});
    table.Columns.push_back({"B", TypeInt, ViewerCells({"1", "2", "3", "4"}), "", 0});
    Blocks::DataSConfig* sheet = Store("Data", table);
    ASSERT_NE(sheet, nullptr);
    sheet->ColFormat.resize(2);
    // Row r compares row r + 1 with row 0 (10): 5, 20, 30, then past the end.
    sheet->ColFormat[0].Formula = "=A2>A$1";
    // Row r compares row r + 1 with row r.
    sheet->ColFormat[1].Formula = "=A3>A2";
    CLO_DataViewer& v = Load();
    ASSERT_TRUE(v.Initialized);
    ASSERT_EQ(v.CellColors[0].size(), 4u);
    EXPECT_DOUBLE_EQ(v.CellColors[0][0], 0.0);
    EXPECT_DOUBLE_EQ(v.CellColors[0][1], 1.0);
    EXPECT_DOUBLE_EQ(v.CellColors[0][2], 1.0);
    EXPECT_DOUBLE_EQ(v.CellColors[1][0], 0.0);
    EXPECT_DOUBLE_EQ(v.CellColors[1][1], 1.0);
    EXPECT_DOUBLE_EQ(v.CellColors[1][2], 1.0);
}

TEST_F(DataViewerLayout, AMissingSheetOrDataframeLeavesTheViewerEmpty)
{
    // Nothing has been stored, so Init finds no sheet; the calls below must cope with DSheet being
    // null.
    CLO_DataViewer& v = Load();
    EXPECT_FALSE(v.Initialized);
    EXPECT_EQ(v.DSheet, nullptr);
    EXPECT_FALSE(v.ReloadDSConfig(0, 1));
    std::string text = "x";
    int colour = 0;
    EXPECT_FALSE(v.GetCellString(0, 0, text, colour));
    // The old text is emptied even though there is no table to read from.
    EXPECT_TRUE(text.empty());

    tarvo::test::StdoutCapture quiet;
    // A sheet that exists as a record but has no data behind it. A non-null DSheet therefore does
    // not mean the viewer can be read; Initialized has to be checked.
    ASSERT_NE(sheets->GenDataSheet("Data", "", ""), nullptr);
    v.Init();
    EXPECT_NE(v.DSheet, nullptr);
    EXPECT_FALSE(v.Initialized) << "no dataframe files";
}

} // namespace
} // namespace charts_test
