// Button rows and the exclusive grid: spreading, overflow scrolling,
// exclusive selection, grid cells and pulses of rows that are not drawn.
#include <gtest/gtest.h>

#include "ui/context/InputStateData.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// The free width goes between the buttons: 300 - 2 * 50 leaves a gap of 200, so B starts at 50 +
// 200 = 250 and the content fills the 300 exactly. Vertically B sits at (30 - 10) / 2 = 10.
TEST(UiFormButtonRows, ButtonsSpreadOverTheRow)
{
    UiHarness ui;
    UIFormButtonRow row;
    UIFormTextButton* a = row.AddTextButton("A");
    UIFormTextButton* b = row.AddTextButton("B");
    a->widthText = b->widthText = "50";
    b->heightText = "10";
    DrawItem(ui, row, {300, 30});
    EXPECT_FLOAT_EQ(row.gap, 200.0f);
    EXPECT_FLOAT_EQ(row.contentWidth, 300.0f);
    EXPECT_FLOAT_EQ(b->pos.x, 250.0f);
    EXPECT_FLOAT_EQ(b->pos.y, 10.0f); // centred vertically
    EXPECT_EQ(b->index, 1);
}

// Four buttons of 100 need 400 in a row of 300, so nothing is left to spread: the gap stays 0 and
// the scroll thumb appears.
TEST(UiFormButtonRows, AnOverflowingRowScrollsWithShiftAndTheWheel)
{
    UiHarness ui;
    UIFormButtonRow row;
    for (const char* t : {"A", "B", "C", "D"})
        row.AddTextButton(t)->widthText = "100";
    const Drawn d = DrawItem(ui, row, {300, 30}, {UiEvent::Move(50, 10)});
    EXPECT_FLOAT_EQ(row.gap, 0.0f);
    EXPECT_FLOAT_EQ(row.contentWidth, 400.0f);
    EXPECT_TRUE(Drew(d, UILib::UILibCTX->defaultScroller.thumbColor));

    // Without Shift the row must refuse the wheel by returning false and keep its scroll. The
    // Shift state is shared input state, so it is set back before the frame ends.
    ui.Frame({UiEvent::Move(50, 10)}, [&] {
        EXPECT_FALSE(row.ScrollChange(0, 0, -1)); // no Shift
        EXPECT_FLOAT_EQ(row.scroll, 0.0f);
        UILib::UILibIS->shiftDown = true;
        EXPECT_TRUE(row.ScrollChange(0, 0, -1));
        EXPECT_NEAR(row.scroll, 0.3f, 1e-6);
        UILib::UILibIS->shiftDown = false;
    });

    // The 400 of content still exceed the row, so the thumb is missing only because scrolling is
    // off.
    row.scrollable = false;
    row.UpdateDim(301, 30);
    const Drawn spill = DrawItem(ui, row, {301, 30});
    EXPECT_FALSE(Drew(spill, UILib::UILibCTX->defaultScroller.thumbColor));
}

// Three buttons of 50 fill the 150 without gaps, so x = 75 hits B and x = 125 hits C. Pressing the
// selected button again must not clear it, unlike a selectable button in a plain row.
TEST(UiFormButtonRows, ExclusiveRowKeepsOneSelected)
{
    UiHarness ui;
    int32_t selection = 1;
    UIFormSelButtonRow row(selection);
    for (const char* t : {"A", "B", "C"})
        row.AddSelTextButton(t)->widthText = "50";
    DrawItem(ui, row, {150, 20});
    EXPECT_TRUE(row.textButtons[1]->selected);
    DrawItem(ui, row, {150, 20}, PressAt({75, 10})); // the selected one again
    DrawItem(ui, row, {150, 20}, Release());
    EXPECT_EQ(selection, 1);
    EXPECT_TRUE(row.textButtons[1]->selected);
    DrawItem(ui, row, {150, 20}, PressAt({125, 10}));
    EXPECT_EQ(selection, 2);
    DrawItem(ui, row, {150, 20}, Release());
    EXPECT_FALSE(row.textButtons[1]->selected);
    // The row takes the selection from the caller's variable when it draws, so a change from
    // outside shows after one draw. -1 matches no button and deselects them all.
    selection = -1;
    DrawItem(ui, row, {150, 20});
    for (UIFormSelTextButton* b : row.textButtons)
        EXPECT_FALSE(b->selected);
}

// A plain row has no shared selection, so pressing B leaves A selected. The release between the
// presses makes the second one a new click.
TEST(UiFormButtonRows, PlainRowsLetSelectableButtonsToggleAlone)
{
    UiHarness ui;
    UIFormButtonRow row;
    UIFormSelTextButton* a = row.AddSelTextButton("A");
    UIFormSelTextButton* b = row.AddSelTextButton("B");
    a->widthText = b->widthText = "50";
    DrawItem(ui, row, {100, 20}, PressAt({10, 10}));
    DrawItem(ui, row, {100, 20}, Release());
    DrawItem(ui, row, {100, 20}, PressAt({60, 10}));
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected);
}

TEST(UiFormButtonRows, RowsThatAreNotDrawnClearTheirPulses)
{
    UiHarness ui;
    int32_t selection = 0;
    UIFormButtonRow row;
    UIFormSelButtonRow selRow(selection);
    UIFormTextButton* a = row.AddTextButton("A");
    UIFormSelTextButton* s = selRow.AddSelTextButton("S");
    a->widthText = s->widthText = "50";
    DrawItem(ui, row, {100, 20}, PressAt({10, 10}));
    EXPECT_TRUE(*a->clicked);
    // The mouse is released in a frame that does not draw the row, so nothing there clears the
    // pulse of A and it is left for ResetDraw.
    ui.Frame(Release(), [] {});
    DrawItem(ui, selRow, {100, 20}, PressAt({10, 10}));
    EXPECT_TRUE(*s->clicked);
    row.ResetDraw();
    selRow.ResetDraw();
    EXPECT_FALSE(*a->clicked);
    EXPECT_FALSE(*s->clicked);
}

// Buttons fill a row before the next one starts: index 4 with 3 columns is row 4 / 3 = 1, column 4
// % 3 = 1. The cells are 90 / 3 by 40 / 2, and a button of 20 is centred in 30 with 5 on each
// side.
TEST(UiFormButtonRows, GridPlacesButtonsRowByRow)
{
    UiHarness ui;
    int32_t selection = 0;
    UIFormSelButtonGrid grid(selection, 2, 3);
    for (int i = 0; i < 5; ++i)
        grid.AddSelTextButton(std::to_string(i))->widthText = "20";
    EXPECT_EQ(grid.GetRowCol(4), std::make_pair(1u, 1u));
    DrawItem(ui, grid, {90, 40});
    EXPECT_EQ(grid.cellSize, glm::vec2(30, 20));
    UIFormButton* b4 = grid.Button(4);
    EXPECT_FLOAT_EQ(b4->pos.x, 30.0f + 5.0f); // centred in row 1, column 1
    EXPECT_FLOAT_EQ(b4->pos.y, 20.0f + (20.0f - b4->dim.y) / 2);
    // The point lies in the middle of cell (1, 1), which spans x 30 to 60 and y 20 to 40.
    DrawItem(ui, grid, {90, 40}, PressAt({45, 30}));
    EXPECT_EQ(selection, 4);
}

TEST(UiFormButtonRows, NaturalSizes)
{
    UiHarness ui;
    ui.Frame({}, [&] {
        UIFormButtonRow row;
        UIFormTextButton* a = row.AddTextButton("A");
        a->widthText = "40";
        a->marginLeftText = "10";
        a->heightText = "16";
        UIFormTextButton* b = row.AddTextButton("B");
        b->widthText = "60";
        b->heightText = "24";
        row.paddingLeftText = "5";
        // Margins and padding count towards the width, 5 + 10 + 40 + 60 = 115, and the tallest
        // button gives the height.
        EXPECT_EQ(row.GetAutoDim(), glm::vec2(115, 24));

        int32_t selection = 0;
        UIFormSelButtonGrid grid(selection, 2, 2);
        grid.columnGap = 4;
        grid.rowGap = 1;
        for (int i = 0; i < 3; ++i) {
            UIFormSelTextButton* t = grid.AddSelTextButton("x");
            t->widthText = "30";
            t->heightText = "10";
        }
        // Two columns of 30 plus one gap of 4 make 64, and two rows of 10 plus one gap of 1 make
        // 21; the empty fourth cell does not shrink the result.
        EXPECT_EQ(grid.GetAutoDim(), glm::vec2(64, 21));
    });
}

} // namespace
