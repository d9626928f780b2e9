// The link record on real worksheet panes, references placed as link
// rectangles, and the link outline and reference boxes as drawn.
#include "WorkSheetFixture.h"

#include <algorithm>

#include "formula/parse/Coordinate.h"
#include "interaction/grid/LinkHighlights.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/project/Block_LinkSel.h"

using namespace panes_test;

namespace {

// The fixture has two sheets with panes, s1 and s2, and a third, NoPane, that exists only in the
// sheet manager. The link record is one global object that outlives each test, so it is set back
// to its defaults both before and after; otherwise a link left on by one test would be the next
// one's starting state.
class LinkStateTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        {
            StdoutCapture quiet;
            sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet2", -1);
            sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "NoPane", -1);
        }
        s1 = &Registered("Sheet1");
        s2 = &Registered("Sheet2");
        Blocks::LinkState::Global = Blocks::LinkState();
    }
    void TearDown() override
    {
        Blocks::LinkState::Global = Blocks::LinkState();
        WorkSheetTest::TearDown();
    }
    Blocks::LinkState& link = Blocks::LinkState::Global;
    AppCore::WorkSheet* s1 = nullptr;
    AppCore::WorkSheet* s2 = nullptr;
};

// The bounds of every vertex drawn in a frame.
ImRect LinkStateDrawnBounds(const ImDrawData* data)
{
    // The box starts inside out, so the first vertex sets both corners. If nothing was drawn it
    // stays that way and its width is negative, which is what the checks for GetWidth() > 0 rely
    // on.
    ImRect bounds(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const auto& command : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            bounds.Add(v.pos);
    return bounds;
}

} // namespace

TEST_F(LinkStateTest, LinkModeMovesToTheNewSheetAndOnlyTheLinkedSheetCanEndIt)
{
    link.SetLinkMode(true, "Sheet1");
    EXPECT_TRUE(link.LinkOn);
    EXPECT_EQ(link.LinkSheet, "Sheet1");
    EXPECT_EQ(link.LinkSheetType, 0);
    EXPECT_TRUE(s1->State.LinkMode);

    // Link mode goes straight from one sheet to the other with no call to end it in between, so
    // this call itself has to switch off the State of Sheet1.
    link.SetLinkMode(true, "Sheet2");
    EXPECT_FALSE(s1->State.LinkMode) << "at most one sheet is in link mode";
    EXPECT_TRUE(s2->State.LinkMode);
    EXPECT_EQ(link.LinkSheet, "Sheet2");

    link.SetLinkMode(false, "Sheet1");
    EXPECT_TRUE(link.LinkOn) << "another sheet's name cannot end link mode";
    EXPECT_TRUE(s2->State.LinkMode);

    // An empty name matches whichever sheet is linked, here Sheet2, and the record returns to an
    // empty name and type -1.
    link.SetLinkMode(false, "");
    EXPECT_FALSE(link.LinkOn);
    EXPECT_TRUE(link.LinkSheet.empty());
    EXPECT_EQ(link.LinkSheetType, -1);
    EXPECT_FALSE(s2->State.LinkMode);
}

TEST_F(LinkStateTest, ASheetWithoutAPaneIsNotLinkedButStillEndsTheEarlierLink)
{
    link.SetLinkMode(true, "Sheet1");
    // The request fails for want of a pane, yet Sheet1 has already lost its link: a failed move
    // leaves no sheet linked rather than the old one.
    link.SetLinkMode(true, "NoPane");
    EXPECT_FALSE(link.LinkOn);
    EXPECT_FALSE(s1->State.LinkMode);
    // The link is already off at this point, so this shows only that an unknown name does not turn
    // it on.
    link.SetLinkMode(true, "Missing");
    EXPECT_FALSE(link.LinkOn);
}

TEST_F(LinkStateTest, ADragTakesTheArrowKeysAndEndingItKeepsLinkMode)
{
    // Both are static because the registered callback stays in place after the test returns, and a
    // lambda without captures can still reach them. The added flag keeps a repeated run in the
    // same process from registering a second callback, which would count each drag twice.
    static int taken = 0;
    static bool added = false;
    if (!added) {
        Blocks::LinkState::AddArrowKeyTaker([] { ++taken; });
        added = true;
    }
    const int before = taken;
    // Starting a drag also turns link mode on for the same sheet, with no earlier SetLinkMode
    // call.
    link.SetLinkDrag(true, "Sheet1");
    EXPECT_TRUE(link.LinkDrag);
    EXPECT_EQ(link.DragSheet, "Sheet1");
    EXPECT_EQ(link.DragSheetType, 0);
    EXPECT_EQ(taken, before + 1);
    EXPECT_TRUE(s1->State.LinkMode);

    // The name must match the dragged sheet. Sheet2 is a real sheet with a pane, so it is the
    // mismatch alone that leaves the drag running.
    link.SetLinkDrag(false, "Sheet2");
    EXPECT_TRUE(link.LinkDrag) << "another sheet's name does not end the drag";
    link.SetLinkDrag(false, "Sheet1");
    EXPECT_FALSE(link.LinkDrag);
    EXPECT_TRUE(link.DragSheet.empty());
    EXPECT_EQ(link.DragSheetType, -1);
    EXPECT_TRUE(link.LinkOn) << "link mode outlasts the drag";
    EXPECT_TRUE(s1->State.LinkMode);
}

TEST_F(LinkStateTest, ClearEndsTheDragAndLinkMode)
{
    link.SetLinkDrag(true, "Sheet2");
    // Unlike SetLinkDrag(false, ...), which leaves link mode on, Clear ends both and needs no
    // sheet name.
    link.Clear();
    EXPECT_FALSE(link.LinkDrag);
    EXPECT_FALSE(link.LinkOn);
    EXPECT_TRUE(link.DragSheet.empty());
    EXPECT_TRUE(link.LinkSheet.empty());
    EXPECT_EQ(link.DragSheetType, -1);
    EXPECT_EQ(link.LinkSheetType, -1);
    EXPECT_FALSE(s1->State.LinkMode);
    EXPECT_FALSE(s2->State.LinkMode);
}

TEST(LinkCords, WorksheetReferencesBecomeLinkRectanglesWithRowsFromOne)
{
    struct Case {
        const char* name;
        Blocks::Coordinate reference;
        std::array<long, 4> rect;
    };
    Blocks::SheetStateDataWS state;
    // The two counts give open-ended references their far edge: whole columns run to row 300, and
    // whole rows run to column 11, the last of 12.
    state.ColCount = 12;
    state.RowCount = 300;
    // Coordinate takes first column, last column, first row, last row, all from 0, with -1 for an
    // axis the reference does not name. LinkRect holds left, top, right, bottom with rows from 1,
    // so columns 1 to 2 and rows 1 to 8 give {1, 2, 2, 9}.
    const Case cases[] = {
        {"cell", Blocks::Coordinate("", 2, 2, 4, 4), {2, 5, 2, 5}},
        {"range", Blocks::Coordinate("", 1, 2, 1, 8), {1, 2, 2, 9}},
        {"columns C:E", Blocks::Coordinate("", 2, 4, -1, -1), {2, 1, 4, 300}},
        {"rows 3:7", Blocks::Coordinate("", -1, -1, 2, 6), {0, 3, 11, 7}},
    };
    for (const Case& c : cases) {
        // Resetting to -1 makes a call that writes nothing fail, instead of passing on what the
        // previous case left.
        state.LinkRect = {-1, -1, -1, -1};
        Blocks::UpdateLinkCords(c.reference, state);
        EXPECT_EQ(state.LinkRect, c.rect) << c.name;
    }
    state.LinkRect = {7, 7, 7, 7};
    Blocks::UpdateLinkCords(Blocks::Coordinate(), state);
    EXPECT_EQ(state.LinkRect, (std::array<long, 4>{7, 7, 7, 7})) << "no reference changes nothing";
}

TEST(LinkCords, DataSheetsLinkTheFirstCellOrColumnsOnTheSheet)
{
    // For this kind of state the rows of LinkRect count from 0, not from 1 as on a worksheet:
    // column 1, row 1 stays {1, 1, 1, 1}, and a whole column ends at 39 with 40 rows.
    AppCore::SheetStateBase sheet(nullptr, 2);
    sheet.ColCount = 5;
    sheet.RowCount = 40;
    EXPECT_TRUE(Blocks::UpdateLinkCords(Blocks::Coordinate("", 1, 2, 1, 8), sheet));
    EXPECT_EQ(sheet.LinkRect, (AppCore::SDRect{1, 1, 1, 1})) << "a range links its first cell";
    // Columns 3 to 9 are asked for where only 0 to 4 exist. The start is on the sheet, so the link
    // is accepted and the end is cut to 4.
    EXPECT_TRUE(Blocks::UpdateLinkCords(Blocks::Coordinate("", 3, 9, -1, -1), sheet));
    EXPECT_EQ(sheet.LinkRect, (AppCore::SDRect{3, 0, 4, 39})) << "the last column is clamped";
    // Column 5 is the first one past the sheet, so there is nothing to clamp to. The call returns
    // false and leaves the earlier rectangle, as the last check shows.
    EXPECT_FALSE(Blocks::UpdateLinkCords(Blocks::Coordinate("", 5, 6, -1, -1), sheet));
    EXPECT_FALSE(Blocks::UpdateLinkCords(Blocks::Coordinate("", -1, -1, 2, 3), sheet)) << "no row links";
    EXPECT_EQ(sheet.LinkRect, (AppCore::SDRect{3, 0, 4, 39}));
}

TEST_F(LinkStateTest, TheLinkOutlineLiesOnTheLinkedCellsWhereverTheWindowIs)
{
    Draw(*s1);
    Blocks::SheetStateDataWS& state = s1->State;
    state.LinkRect = {1, 2, 2, 3};
    state.LinkMode = true;
    // The expected rectangle is worked out once, before the window is moved, and serves both
    // positions. An outline placed relative to the window would be off by 200 and 150 pixels in
    // the second pass.
    const ImRect cells = Blocks::WS_ImRectFromRect(state.LinkRect, state);
    for (glm::vec2 window : {glm::vec2{0, 0}, glm::vec2{200, 150}}) {
        harness->EndFrame();
        harness->SetWindowPos(window);
        const ImDrawData* data = harness->Frame({}, [&] { Blocks::DrawLinkCords(state); });
        const ImRect drawn = LinkStateDrawnBounds(data);
        // The dashes are 3 pixels thick and run half that past the corners.
        EXPECT_NEAR(drawn.Min.x, cells.Min.x, 3.1f) << window.x;
        EXPECT_NEAR(drawn.Min.y, cells.Min.y, 3.1f) << window.y;
        EXPECT_NEAR(drawn.Max.x, cells.Max.x, 3.1f);
        EXPECT_NEAR(drawn.Max.y, cells.Max.y, 3.1f);
    }
    harness->SetWindowPos({0, 0});
    state.LinkMode = false;
    harness->EndFrame();
    EXPECT_FALSE(LinkStateDrawnBounds(harness->Frame({}, [&] { Blocks::DrawLinkCords(state); })).GetWidth() > 0)
        << "nothing without link mode";
}

TEST_F(LinkStateTest, ReferenceBoxesAreClampedToAroundTheViewAndSkipWhatLiesOffTheGrid)
{
    Draw(*s1);
    Blocks::SheetStateDataWS& state = s1->State;
    // Row 60 becomes the top row of the view, so a box starting at row 10 begins 50 rows above it
    // and its true top edge is far off the screen.
    state.ScrollY = state.RowPositions[60];
    const ImRect& cells = state.CellRect;
    harness->EndFrame();
    // Rows 10 to 80 (0-based) with the view starting at row 60.
    ImRect drawn = LinkStateDrawnBounds(
        harness->Frame({}, [&] { Blocks::DrawRangeLink(Blocks::Coordinate("", 1, 2, 10, 80), &state, 0x348FCB); }));
    EXPECT_NEAR(drawn.Min.y, cells.Min.y - 10.0f, 2.0f) << "the top is drawn 10 pixels above the view";
    EXPECT_NEAR(drawn.Min.x, cells.Min.x + static_cast<float>(state.ColumnPositions[1] - state.ScrollX), 2.0f);

    // The first reference starts beyond the last column and the second beyond the last row. Each
    // is within the grid on its other axis, so one axis being off is enough for nothing to be
    // drawn.
    const Blocks::Coordinate offGrid[] = {
        Blocks::Coordinate("", state.ColCount + 3, state.ColCount + 5, 0, 4),
        Blocks::Coordinate("", 0, 2, state.RowCount + 1, state.RowCount + 4),
    };
    for (const Blocks::Coordinate& r : offGrid) {
        harness->EndFrame();
        drawn = LinkStateDrawnBounds(harness->Frame({}, [&] {
            Blocks::DrawRangeLink(r, &state, 0x70B945);
            // The reference's first cell goes through the single-cell drawing in the same frame,
            // so the one bounds check covers both functions.
            Blocks::DrawCordLink(Blocks::Coordinate("", r.col0, r.col0, r.row0, r.row0), &state, 0x70B945);
        }));
        EXPECT_FALSE(drawn.GetWidth() > 0) << r.col0 << "," << r.row0;
    }

    harness->EndFrame();
    // With both rows at -1 the column has no end of its own, so its bottom edge is the clamp, 10
    // pixels below the cells.
    drawn = LinkStateDrawnBounds(
        harness->Frame({}, [&] { Blocks::DrawColumnLink(Blocks::Coordinate("", 1, 1, -1, -1), &state, 0x70B945); }));
    EXPECT_NEAR(drawn.Max.y, cells.Max.y + 10.0f, 2.0f) << "a column runs past the bottom of the cells";
    harness->EndFrame();
    drawn = LinkStateDrawnBounds(
        harness->Frame({}, [&] { Blocks::DrawRowLink(Blocks::Coordinate("", -1, -1, 61, 62), &state, 0x70B945); }));
    EXPECT_NEAR(drawn.Max.x, cells.Max.x + 10.0f, 2.0f) << "a row runs past the right of the cells";
    // Row 61 is one below the top row of the view, so its top edge lies on screen, unclamped,
    // exactly one row height under the top of the cells.
    EXPECT_NEAR(drawn.Min.y, cells.Min.y + static_cast<float>(state.RowPositions[61] - state.ScrollY), 2.0f);
}
