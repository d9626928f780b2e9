// The spreadsheet view: the set area's range and sizes, merged blocks and
// their coalesced grid segments, the reload check, the fit and scroll model
// of the drawer and the cell formatter's letters and negative colours.
#include "charts/views/CDR_SpreadSheet.h"
#include "charts/views/CLO_SpreadSheet.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/views/DataViewerFixture.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/SConfig.h"

namespace charts_test {
namespace {

using Triple = std::array<int64_t, 3>;
using Triples = std::vector<Triple>;

// Puts the arguments into MakeCell's order, where the second field is the formula, left empty
// here. The format is the string of style letters, while the code is the number format, such as
// "#,##0;[Red]#,##0".
std::string Cell(const std::string& value, const std::string& format, const std::string& code = "",
                 const std::string& display = "")
{
    return Blocks::CellParser::MakeCell({value, "", format, code, display});
}

// Every test works on worksheet "Sheet1". The order is: set the area and cells, Make the layout,
// build a Drawer over it, then Frame.
class SpreadSheetView : public PaneViewTest {
protected:
    void SetUp() override
    {
        // The base goes first because Worksheet needs the sheet registry it sets up.
        PaneViewTest::SetUp();
        sheet = Worksheet();
        ASSERT_NE(sheet, nullptr);
        config.Name = "Sheet1";
        config.Category = "SpreadSheet";
        config.Type = "SpreadSheet";
    }
    CLO_SpreadSheet& Make()
    {
        // Replaces any earlier layout, so references returned before are dead, and a drawer built
        // over the old one has to be built again before it is used.
        layout = std::make_unique<CLO_SpreadSheet>(&config, -1);
        layout->Init();
        return *layout;
    }
    // A drawer over the layout with a content box of the given size.
    CDR_SpreadSheet& Drawer(float width, float height)
    {
        w = width;
        h = height;
        // Needs Make to have run, since the drawer gets the raw layout pointer. The content box is
        // set by hand because Frame calls DrawPane directly.
        drawer = std::make_unique<CDR_SpreadSheet>(&config, layout.get(), -1, x, y, w, h);
        drawer->ContentBB = ImRect(0, 0, width, height);
        drawer->Init();
        return *drawer;
    }
    void Frame()
    {
        harness->Frame({}, [&] { drawer->DrawPane(); });
        harness->EndFrame();
    }
    // Column comes before row, both counted from 0. A layout that already exists shows the change
    // after FullUpdate.
    void Put(int64_t column, int64_t row, const std::string& cell) { sheets->Tiles().SetCell("Sheet1", column, row, cell); }

    float x = 0, y = 0, w = 700, h = 400;
    Blocks::WorkSConfig* sheet = nullptr;
    Blocks::ChartSConfig config;
    // Declared before the drawer, so it is destroyed after the drawer that points to it.
    std::unique_ptr<CLO_SpreadSheet> layout;
    std::unique_ptr<CDR_SpreadSheet> drawer;
};

TEST_F(SpreadSheetView, TheSetAreaGivesTheRangeAndItsScaledSizes)
{
    // The set area holds first column, first row, last column, last row, with columns counted from
    // 0 but rows from 1. {0, 1, 9, 30} is therefore columns 0 to 9 and rows 0 to 29, which makes
    // 10 by 30.
    sheet->SetArea = {0, 1, 9, 30};
    CLO_SpreadSheet& s = Make();
    ASSERT_TRUE(s.Initialized);
    EXPECT_EQ(s.FirstCol, 0);
    EXPECT_EQ(s.FirstRow, 0);
    EXPECT_EQ(s.NbCols, 10);
    EXPECT_EQ(s.NbRows, 30);
    EXPECT_FLOAT_EQ(s.Scale, Blocks::ConvertStandardFontSize(12.0f) / 17.0f);
    // Edges have one entry more than there are columns or rows, and the last one is the total
    // size. The totals here correspond to a scale of 16/17: 10 x 150 x 16/17 = 1411.76 and 30 x 20
    // x 16/17 = 564.71.
    ASSERT_EQ(s.ColumnLefts.size(), 11u);
    ASSERT_EQ(s.RowTops.size(), 31u);
    EXPECT_DOUBLE_EQ(s.ColumnWidths[0], 150.0 * s.Scale);
    EXPECT_DOUBLE_EQ(s.RowHeights[29], 20.0 * s.Scale);
    EXPECT_NEAR(s.ColumnLefts.back(), 1411.76, 0.01);
    EXPECT_NEAR(s.RowTops.back(), 564.71, 0.01);
    ASSERT_EQ(s.Cells.size(), 30u);
    EXPECT_EQ(s.Cells[0].size(), 10u);
    ASSERT_EQ(s.Sources.size(), 1u);
    EXPECT_EQ(s.Sources[0].col1, 9);
    EXPECT_EQ(s.Sources[0].row1, 29);
    EXPECT_FLOAT_EQ(s.CellPad[0], 2.4f * s.Scale);
    ASSERT_EQ(s.HLines.size(), 29u) << "one unbroken line above every row but the first";
    // A segment is the line's index, its start and its end, with the end exclusive: the line above
    // row 29 runs over columns 0 to 9.
    EXPECT_EQ(s.HLines.back(), (Triple{29, 0, 10}));

    // At natural size the zoom multiplies the font: 12 x 2 = 24. SyncWSConfig returns true when
    // the sheet's configuration could be read.
    s.Options.Fit = 0;
    s.Options.Zoom = 2.0f;
    EXPECT_TRUE(s.SyncWSConfig());
    EXPECT_FLOAT_EQ(s.FontSize, 24.0f);
    s.Options.Fit = 2;
    EXPECT_TRUE(s.SyncWSConfig());
    EXPECT_FLOAT_EQ(s.FontSize, 12.0f) << "fitted tables ignore the zoom";

    sheet->SetArea = {0, 1};
    EXPECT_FALSE(s.SyncWSConfig()) << "a set area of fewer than four numbers";
    config.Name = "Nowhere";
    // Make destroys the layout that s refers to, so s must not be used from here on.
    CLO_SpreadSheet& missing = Make();
    EXPECT_FALSE(missing.Initialized);
}

TEST_F(SpreadSheetView, MergedBlocksSplitTheGridIntoCoalescedSegments)
{
    sheet->SetArea = {0, 1, 3, 4};
    CLO_SpreadSheet& s = Make();
    ASSERT_TRUE(s.Initialized);
    // Four columns have three inner lines; the outer edges are not in the lists.
    const Triples full{{1, 0, 4}, {2, 0, 4}, {3, 0, 4}};
    EXPECT_EQ(s.VLines, full);
    EXPECT_EQ(s.HLines, full);
    EXPECT_TRUE(s.MergeList.empty());

    // M0 marks the block's first cell and gives its size. M1 marks a covered cell with its offset
    // from the first one, column before row: cell (2, 1) is 1 across and 0 down from (1, 1).
    Put(1, 1, Cell("m", "BM0|2|2"));
    Put(2, 1, Cell("", "M1|1|0"));
    Put(1, 2, Cell("", "M1|0|1"));
    Put(2, 2, Cell("", "M1|1|1"));
    // Two cells that must not make a block: one with only a fill colour, and one whose M0 has no
    // size.
    Put(0, 0, Cell("plain", "C00FF00"));
    Put(3, 0, Cell("odd", "M0"));
    s.FullUpdate();
    ASSERT_EQ(s.MergeList.size(), 1u);
    EXPECT_EQ(s.MergeList[0], (std::array<int64_t, 4>{1, 1, 2, 2}));
    const Triples split{{1, 0, 4}, {2, 0, 1}, {2, 3, 4}, {3, 0, 4}};
    EXPECT_EQ(s.VLines, split);
    EXPECT_EQ(s.HLines, split);

    // A block reaching past the range is cut at its outline.
    Put(3, 3, Cell("far", "M0|3|5"));
    s.FullUpdate();
    ASSERT_EQ(s.MergeList.size(), 2u);
    // The block starts in the last column and row of a 4 by 4 range, so 3 by 5 is cut to the one
    // cell left inside.
    EXPECT_EQ(s.MergeList[1], (std::array<int64_t, 4>{3, 3, 1, 1}));
    for (const Triple& t : s.VLines)
        EXPECT_LE(t[2], s.NbRows) << "no segment runs past the last row";
    for (const Triple& t : s.HLines)
        EXPECT_LE(t[2], s.NbCols) << "no segment runs past the last column";
    // Draws the cut block in a box narrower than the table, about 565 against 200. Nothing is
    // compared afterwards; the frames only have to complete.
    Drawer(200, 100);
    layout->Options.Fit = 0;
    layout->LayoutChanged = true;
    Frame();
    Frame();
}

TEST_F(SpreadSheetView, TheReloadCheckFollowsTheSetAreaAndVisibleSizes)
{
    sheet->SetArea = {2, 3, 2, 3};
    CLO_SpreadSheet& s = Make();
    ASSERT_TRUE(s.Initialized);
    s.LayoutChanged = false;
    // The arguments are the visible columns and then the visible rows, as half-open ranges counted
    // from the start of the set area. (0, 1, 0, 1) is its first column and first row.
    EXPECT_FALSE(s.ReloadWSConfig(0, 1, 0, 1)) << "unchanged";
    // The area is still one cell, so its size gives no hint of the change; the position has to be
    // compared. The call that finds a change also takes it over, which is why the repeated call
    // returns false.
    sheet->SetArea = {4, 5, 4, 5};
    EXPECT_TRUE(s.ReloadWSConfig(0, 1, 0, 1)) << "the single cell moved";
    EXPECT_EQ(s.FirstCol, 4);
    ASSERT_EQ(s.Sources.size(), 1u);
    EXPECT_EQ(s.Sources[0].col0, 4);
    EXPECT_FALSE(s.ReloadWSConfig(0, 1, 0, 1));
    // The sheet's sizes are indexed by sheet column, the layout's from its first column, so the
    // sheet's entry 4 appears as the layout's entry 0. The other entries get the 150 that was in
    // effect before.
    sheet->ColumnWidths.assign(10, 150.0);
    sheet->ColumnWidths[4] = 90.0;
    EXPECT_TRUE(s.ReloadWSConfig(0, 1, 0, 1)) << "a visible column's width changed";
    EXPECT_DOUBLE_EQ(s.ColumnWidths[0], 90.0 * s.Scale);
    sheet->RowHeights.assign(10, 20.0);
    sheet->RowHeights[4] = 33.0;
    EXPECT_TRUE(s.ReloadWSConfig(0, 1, 0, 1)) << "a visible row's height changed";
    EXPECT_FALSE(s.ReloadWSConfig(0, 1, 0, 0)) << "no visible rows to compare";
}

TEST_F(SpreadSheetView, FitStretchAndNaturalSizeWithScrolling)
{
    sheet->SetArea = {0, 1, 9, 30};
    Make();
    CDR_SpreadSheet& d = Drawer(700, 400);
    Frame();
    // The smaller ratio wins: 700 / 1411.76 = 0.4958 against 400 / 564.71 = 0.7083. The height
    // becomes 564.71 x 0.4958 = 280, and centring it in 400 leaves 60 above.
    EXPECT_NEAR(d.FitScale, 0.4958f, 0.0001f);
    EXPECT_NEAR(d.TableRect.GetWidth(), 700.0f, 0.01f);
    EXPECT_NEAR(d.TableRect.GetHeight(), 280.0f, 0.01f);
    EXPECT_NEAR(d.TableRect.Min.y, 60.0f, 0.01f);
    EXPECT_FALSE(d.OverflowX || d.OverflowY);
    EXPECT_EQ(d.EndRow, 30);

    layout->Options.Fit = 2;
    // The option is written directly, so the test raises the flag itself before the next frame.
    layout->LayoutChanged = true;
    Frame();
    EXPECT_FLOAT_EQ(d.TableRect.GetWidth(), 700.0f);
    EXPECT_FLOAT_EQ(d.TableRect.GetHeight(), 400.0f);
    EXPECT_NEAR(d.ViewScale.y, 400.0f / 564.71f, 0.0001f);
    EXPECT_NEAR(d.FitScale, 0.4958f, 0.0001f) << "texts keep the uniform scale";

    layout->Options.Fit = 0;
    layout->LayoutChanged = true;
    Frame();
    EXPECT_TRUE(d.OverflowX && d.OverflowY);
    // The part that does not fit: 564.71 - 400 = 164.71.
    EXPECT_NEAR(d.ScrollRangeY, 164.71, 0.01);
    // ScrollY is a fraction of the scroll range, so 0.5 gives an offset of 82.35. Rows are 18.82
    // high: 82.35 / 18.82 = 4.4 makes row 4 the first, and 482.35 / 18.82 = 25.6 makes 26 the
    // exclusive end.
    d.ScrollY = 0.5;
    Frame();
    EXPECT_NEAR(d.ScrollOffsetY, 82.35, 0.01);
    EXPECT_EQ(d.FirstRow, 4);
    EXPECT_EQ(d.EndRow, 26);
}

TEST_F(SpreadSheetView, TheCellFormatterReadsLettersAndNegativeColours)
{
    sheet->SetArea = {0, 1, 0, 1};
    Make();
    CDR_SpreadSheet& d = Drawer(100, 100);
    d.CellTextFormat.fonts.resize(4);
    struct Case {
        const char* name;
        std::string cell;
        std::string text;
        uint32_t colour;
        float alignX, alignY;
        bool bold;
    };
    // The digits of a colour must be skipped as a unit: read as letters, the Bs in "CBBBBBBU"
    // would turn bold on. For a negative value, a second section in the number format decides the
    // colour: its bracket if there is one, otherwise black, even against an O colour. With a
    // single section the O colour stays.
    const Case cases[] = {
        {"plain", Cell("12", ""), "12", 0x000000, 0.0f, 0.5f, false},
        {"display text first", Cell("12", "B", "", "12.00"), "12.00", 0x000000, 0.0f, 0.5f, true},
        {"right and top", Cell("x", "H3V0"), "x", 0x000000, 1.0f, 0.0f, false},
        {"centred, bottom", Cell("x", "H2V2"), "x", 0x000000, 0.5f, 1.0f, false},
        {"text colour", Cell("x", "O00AA00"), "x", 0x00AA00, 0.0f, 0.5f, false},
        {"fill colour skipped", Cell("x", "CBBBBBBU"), "x", 0x000000, 0.0f, 0.5f, false},
        {"negative red", Cell("-5", "O0000FF", "#,##0;[Red]#,##0"), "-5", 0xFF0000, 0.0f, 0.5f, false},
        {"negative hex", Cell("-5", "", "#,##0;[00FF00]#,##0"), "-5", 0x00FF00, 0.0f, 0.5f, false},
        {"single section keeps O", Cell("-5", "O0000FF", "#,##0"), "-5", 0x0000FF, 0.0f, 0.5f, false},
        {"no bracket is black", Cell("-5", "O0000FF", "#,##0;#,##0"), "-5", 0x000000, 0.0f, 0.5f, false},
        {"positive keeps O", Cell("5", "O0000FF", "#,##0;[Red]#,##0"), "5", 0x0000FF, 0.0f, 0.5f, false},
        {"formula only", Blocks::CellParser::MakeCell({"", "=A1", "B", "", ""}), "", 0x000000, 0.0f, 0.5f, true},
    };
    for (const Case& c : cases) {
        // One drawer serves all cases, so the formatter has to start afresh for each cell: bold
        // from the second case must be gone in the third.
        const std::string text = d.FormatCell(Blocks::CellParser::ParseCell(c.cell.c_str()));
        EXPECT_EQ(text, c.text) << c.name;
        // Without text the style is not compared, so the last case checks only that a formula is
        // not shown as text.
        if (text.empty())
            continue;
        for (const UILib::UIFontData& font : d.CellTextFormat.fonts)
            EXPECT_EQ(font.color, c.colour) << c.name;
        EXPECT_FLOAT_EQ(d.CellTextFormat.alignX, c.alignX) << c.name;
        EXPECT_FLOAT_EQ(d.CellTextFormat.alignY, c.alignY) << c.name;
        EXPECT_EQ(d.CellTextFormat.bold, c.bold) << c.name;
    }
    // The result is the fill colour, or -1 for none. With true as the second argument a merged
    // cell also gives -1; with false its own colour is returned.
    EXPECT_EQ(CDR_SpreadSheet::CellFillColor(Cell("x", "BC123456"), true), 0x123456);
    EXPECT_EQ(CDR_SpreadSheet::CellFillColor(Cell("x", "M0|2|2C123456"), true), -1) << "merged: filled as a block";
    EXPECT_EQ(CDR_SpreadSheet::CellFillColor(Cell("x", "M0|2|2C123456"), false), 0x123456);
    // The digits after O begin with a C, which must not be taken for the fill letter.
    EXPECT_EQ(CDR_SpreadSheet::CellFillColor(Cell("x", "OCC0000"), true), -1) << "a text colour is no fill";
    EXPECT_EQ(CDR_SpreadSheet::CellFillColor(Cell("x", "U"), true), -1);
}

TEST_F(SpreadSheetView, TextsAreDrawnInTheirColoursShortOrWrapped)
{
    sheet->SetArea = {0, 1, 1, 1};
    // Both cells are stored before Make, so the new layout reads them from the start.
    Put(0, 0, Cell("-5", "", "#,##0;[Red]#,##0"));
    Put(1, 0, Cell("a text far too long for one narrow cell of the view", "O00AA00W"));
    Make();
    // Natural size keeps each column about 141 wide (150 x 16/17), too narrow for the long text on
    // one line.
    layout->Options.Fit = 0;
    CDR_SpreadSheet& d = Drawer(400, 200);
    std::map<int, int> colours;
    // Draws here instead of through Frame, because the vertices have to be read while the frame's
    // window is still current.
    harness->Frame({}, [&] {
        d.DrawPane();
        for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
            if ((v.col >> 24) == 0xFF)
                ++colours[int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF))];
    });
    harness->EndFrame();
    EXPECT_GT(colours[0xFF0000], 0) << "the short negative value, drawn straight, in red";
    EXPECT_GT(colours[0x00AA00], 0) << "the long text, wrapped by the text map, in its own colour";
}

} // namespace
} // namespace charts_test
