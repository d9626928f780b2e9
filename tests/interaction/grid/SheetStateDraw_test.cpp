// Drawing of the data-sheet selection, read back from the draw list in the
// headless UI harness.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "interaction/grid/SheetStateFixture.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

namespace sheetstate_test {

namespace {

// Colour 0xRRGGBB and alpha 0-255 of a vertex.
struct Paint {
    int rgb, alpha;
    bool operator<(const Paint& o) const { return rgb != o.rgb ? rgb < o.rgb : alpha < o.alpha; }
};

// ImGui packs a colour with red in the lowest byte by default, so red and blue swap places here:
// 0xFFC58B22 becomes rgb 0x228BC5 with alpha 255.
Paint PaintOf(const ImDrawVert& v)
{
    const unsigned c = v.col;
    return {int(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)), int(c >> 24)};
}

int AlphaOf(float a) { return int(a * 255.0f + 0.5f); }

// Bounds of the vertices painted rgb at about alpha (any alpha when -1).
ImRect BoundsOf(const tarvo::test::Drawn& d, int rgb, int alpha = -1)
{
    // Starts inside out so that the first Add sets all four sides. If no vertex matches, Min.x
    // stays at FLT_MAX, which is what Has looks for.
    ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : d.v) {
        const Paint p = PaintOf(v);
        // One step of alpha is allowed for rounding. That still tells the inactive fill (13) from
        // the inactive header box (11), which share rgb 0.
        if (p.rgb == rgb && (alpha < 0 || std::abs(p.alpha - alpha) <= 1))
            r.Add(v.pos);
    }
    return r;
}

bool Has(const tarvo::test::Drawn& d, int rgb, int alpha = -1) { return BoundsOf(d, rgb, alpha).Min.x != FLT_MAX; }

} // namespace

class SheetDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The links are static and so shared by all panes. They are saved here because a test may
        // replace one, and TearDown puts them back for the tests that follow.
        saved = AppCore::SheetStateBase::links;
        // Smoothed edges would add faded vertices beside the real ones and shift the bounds the
        // tests compare.
        tarvo::test::NoAntiAliasing();
    }
    void TearDown() override { AppCore::SheetStateBase::links = saved; }

    tarvo::test::Drawn Draw(GridPane& g, bool buttonDown = false)
    {
        tarvo::test::Drawn d;
        harness.Frame({}, [&] {
            tarvo::test::NoAntiAliasing();
            // Set right before the drawing call, so the pane sees the button held or released
            // without any mouse event in the frame.
            UILib::UILibIS->leftDown = buttonDown;
            d = tarvo::test::Capture([&] { g.SD_DrawSelection(); });
        });
        harness.EndFrame();
        return d;
    }

    tarvo::test::UiHarness harness{{800, 600}};
    AppCore::SheetStateLinks saved;
};

TEST_F(SheetDrawTest, ASingleCellIsOutlinedUnfilledAndHighlightedInItsHeaders)
{
    // In these tests cells begin at (135, 76), and a column is 100 wide and a row 20 high. Cell
    // {1, 2} therefore covers x 235 to 335 and y 116 to 136.
    GridPane g;
    g.Layout(5, 20);
    g.SD_SetActiveCell({1, 2});
    g.CellSelections = {{1, 2, 1, 2}};
    const tarvo::test::Drawn d = Draw(g);
    const ImRect outline = BoundsOf(d, 0x228BC5, 255);
    // The cell's outline, the bar under its column's header, the bar right of its row's label.
    EXPECT_NEAR(outline.Max.y, 76 + 60, 1.0);
    // The outline and both header bars share one colour, so these bounds join them: the cell gives
    // the far corner, the bars at the edges of the header and label areas give the near one.
    EXPECT_NEAR(outline.Max.x, 135 + 200, 1.0);
    EXPECT_NEAR(outline.Min.y, 76, 1.0);
    EXPECT_NEAR(outline.Min.x, 135, 1.0);
    EXPECT_FALSE(Has(d, 0, AlphaOf(0.16f))) << "no body fill";
    // The column's header box and the row's label box.
    const ImRect boxes = BoundsOf(d, 0, AlphaOf(0.085f));
    EXPECT_FLOAT_EQ(boxes.Min.x, 100);
    EXPECT_FLOAT_EQ(boxes.Max.x, 135 + 200);
    EXPECT_FLOAT_EQ(boxes.Min.y, 50);
    EXPECT_FLOAT_EQ(boxes.Max.y, 76 + 60);
}

TEST_F(SheetDrawTest, TheStyleFollowsTheCountAndTheActivePane)
{
    struct Case {
        const char* what;
        bool active;
        Rects rects;
        int outline;
        float fill, box;
        int bar;
    } cases[] = {
        {"one active", true, {{0, 0, 2, 2}}, 0x228BC5, 0.16f, 0.085f, 0x228BC5},
        {"two active", true, {{0, 0, 2, 2}, {3, 3, 4, 4}}, 0xA5A4A4, 0.16f, 0.085f, 0x228BC5},
        {"inactive", false, {{0, 0, 2, 2}}, 0xA9A9A9, 0.05f, 0.045f, 0xC4C4C4},
    };
    // The outline colour depends on both the number of ranges and the active pane, while the
    // header bar stays blue for two ranges and turns grey only in the inactive pane.
    for (const Case& c : cases) {
        GridPane g;
        g.Layout(5, 20);
        g.isActive = c.active;
        g.SD_SetActiveCell({0, 0});
        g.CellSelections = c.rects;
        const tarvo::test::Drawn d = Draw(g);
        EXPECT_TRUE(Has(d, c.outline, 255)) << c.what;
        EXPECT_TRUE(Has(d, 0, AlphaOf(c.fill))) << c.what;
        EXPECT_TRUE(Has(d, 0, AlphaOf(c.box))) << c.what;
        EXPECT_TRUE(Has(d, c.bar, 255)) << c.what;
        // The bounds span every piece of the fill, so they begin at the range's corner even though
        // the active cell sits there and is left clear.
        const ImRect fill = BoundsOf(d, 0, AlphaOf(c.fill));
        EXPECT_FLOAT_EQ(fill.Min.x, 135 + 3) << c.what << ": the fill is inset by 3";
        EXPECT_FLOAT_EQ(fill.Min.y, 76 + 3) << c.what;
    }
}

TEST_F(SheetDrawTest, AColumnOfCellsLeavesTheActiveCellClearAtEitherEnd)
{
    GridPane g;
    g.Layout(5, 20);
    // Rows 2 to 6 of column 1, so y runs from 76 + 40 to 76 + 140. The 3 pixel inset applies at
    // the outer end, but not where the fill meets the active cell.
    g.CellSelections = {{1, 2, 1, 6}};
    g.SD_SetActiveCell({1, 2});
    ImRect fill = BoundsOf(Draw(g), 0, AlphaOf(0.16f));
    EXPECT_FLOAT_EQ(fill.Min.y, 76 + 60) << "starts right below the active cell";
    EXPECT_FLOAT_EQ(fill.Max.y, 76 + 140 - 3);

    g.SD_SetActiveCell({1, 6});
    g.DragMode = 0;
    // The drag runs between the active cell at the bottom and this cell at the top. Draw is then
    // called with the button down, so the selection is drawn as a drag in progress.
    g.DragCell = {1, 2};
    fill = BoundsOf(Draw(g, true), 0, AlphaOf(0.16f));
    EXPECT_FLOAT_EQ(fill.Max.y, 76 + 120) << "dragged upwards: ends right above it";
    EXPECT_FLOAT_EQ(fill.Min.y, 76 + 40 + 3);
}

TEST_F(SheetDrawTest, SelectAllStaysInsideTheCellArea)
{
    GridPane g;
    g.Layout(50, 100000);
    g.ScrollFracY = 0.5;
    // Called after the scroll fraction changes and before drawing, so that the pane works from the
    // new position.
    g.Refresh();
    // At 20 pixels a row this range is 2,000,000 pixels high and, scrolled halfway, runs far past
    // the view at both top and bottom.
    g.CellSelections = {{0, 0, 49, 99999}};
    g.AllSelected = true;
    g.SD_SetActiveCell({0, 0});
    const ImRect fill = BoundsOf(Draw(g), 0, AlphaOf(0.16f));
    EXPECT_GE(fill.Min.x, g.CellRect.Min.x);
    EXPECT_GE(fill.Min.y, g.CellRect.Min.y);
    EXPECT_LE(fill.Max.x, g.CellRect.Max.x);
    EXPECT_LE(fill.Max.y, g.CellRect.Max.y);
}

TEST_F(SheetDrawTest, SweptColumnsAndRowsShowTheWhiteOverlay)
{
    // The same checks run on both axes: columns 3 and 4 span x 435 to 635, rows 3 and 4 span y 136
    // to 176.
    for (bool rows : {false, true}) {
        GridPane g;
        g.Layout(8, 20, 800, 400);
        g.SD_SetActiveCell({2, 2});
        (rows ? g.RowSelections : g.ColSelections) = {{2, 6}, {3, 4}};
        (rows ? g.CutOutRows : g.CutOutCols) = {3, 4};
        const tarvo::test::Drawn d = Draw(g);
        const ImRect white = BoundsOf(d, 0xFFFFFF, AlphaOf(0.3f));
        if (rows) {
            EXPECT_FLOAT_EQ(white.Min.y, 76 + 60);
            EXPECT_FLOAT_EQ(white.Max.y, 76 + 100);
            EXPECT_FLOAT_EQ(white.Max.x, 135) << "in the row-label column";
        } else {
            EXPECT_FLOAT_EQ(white.Min.x, 135 + 300);
            EXPECT_FLOAT_EQ(white.Max.x, 135 + 500);
            EXPECT_FLOAT_EQ(white.Max.y, 76) << "in the header row";
        }
        EXPECT_TRUE(Has(d, 0x30C5F9, AlphaOf(0.16f)));
        EXPECT_TRUE(Has(d, 0xA5A4A4, 255)) << "two ranges: the grey outline";
    }
}

TEST_F(SheetDrawTest, TheColourPageHidesCellRectanglesButNotRanges)
{
    GridPane g;
    g.Layout(8, 20);
    g.SD_SetActiveCell({2, 2});
    g.CellSelections = {{2, 2, 3, 3}};
    g.ColSelections = {{1, 1}};
    AppCore::SheetStateBase::links.colorPageOpen = [] { return true; };
    const tarvo::test::Drawn d = Draw(g);
    // Grey is the colour for more than one range, so the hidden rectangle still counts towards the
    // style although its own outline is missing.
    const ImRect outlines = BoundsOf(d, 0xA5A4A4, 255);
    EXPECT_NEAR(outlines.Min.x, 135 + 100, 1.0) << "only the column range is outlined";
    // The rectangle begins at column 2, where x is 335, so an outline around it would push this
    // edge out to 535.
    EXPECT_NEAR(outlines.Max.x, 135 + 200, 1.0);
    EXPECT_TRUE(Has(d, 0, AlphaOf(0.085f))) << "header highlights of the rectangle stay";

    // The colour page still counts as open here, but the header highlights would be drawn
    // regardless, so an empty list does come from the missing active cell.
    GridPane none;
    none.Layout(8, 20);
    none.CellSelections = {{2, 2, 3, 3}};
    EXPECT_TRUE(Draw(none).v.empty()) << "no active cell, nothing drawn";
}

} // namespace sheetstate_test
