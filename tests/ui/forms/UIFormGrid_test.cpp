// Item grid: equal cells, items centred in them, focus moving row by row
// through the cells and the forms around them, and overlays passed through.
#include <gtest/gtest.h>

#include "ui/forms/UIFormProbeItem.h"
#include "ui/forms/UILibForm.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Focusable;
using tarvo::test::ProbeItem;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

TEST(UiFormGrid, CellsShareTheContentLessTheGaps)
{
    UiHarness ui;
    UIFormGrid grid(2, 2);
    grid.paddingLeftText = grid.paddingRightText = grid.paddingTopText = grid.paddingBottomText = "5";
    grid.columnGap = grid.rowGap = 10;
    std::vector<ProbeItem*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(new ProbeItem({15, 5}));
        EXPECT_EQ(grid.AddItem(items.back()), i);
        EXPECT_EQ(items.back()->index, i);
    }
    grid.UpdateDim(210, 110);
    EXPECT_EQ(grid.cellSize, glm::vec2(95, 45));
    EXPECT_EQ(grid.contentSize, glm::vec2(200, 100));
    EXPECT_EQ(grid.GetRowCol(3), (std::pair<uint32_t, uint32_t>{1, 1}));
    EXPECT_EQ(grid.GetRowCol(2), (std::pair<uint32_t, uint32_t>{1, 0}));
    grid.pos = {1, 2};
    ui.Frame({}, [&] { grid.Draw(100, 200, false); });
    // Item 3's cell starts at (105, 55) from the content origin; the item is centred in it.
    EXPECT_EQ(items[3]->pos, glm::vec2(5 + 105 + 40, 5 + 55 + 20));
    EXPECT_EQ(items[0]->pos, glm::vec2(5 + 40, 5 + 20));
    EXPECT_EQ(items[3]->lastOrigin, glm::vec2(101, 202)) << "items draw at the grid's own corner";
}

TEST(UiFormGrid, ItemsAreSizedAgainstTheirCell)
{
    struct Case {
        const char* name;
        const char* width;
        const char* height;
        float weight;
        glm::vec2 natural;
        glm::vec2 minDim;
        glm::vec2 expected;
    };
    // Cells of 100 x 40.
    const Case cases[] = {
        {"natural size", "", "", 0, {30, 12}, {0, 0}, {30, 12}},
        {"percent of the cell", "50%", "25%", 0, {30, 12}, {0, 0}, {50, 10}},
        {"pixels", "70", "8", 0, {30, 12}, {0, 0}, {70, 8}},
        {"fill weight of the cell, not capped", "", "", 1.5f, {30, 12}, {0, 0}, {150, 60}},
        {"at least the minimum", "10", "", 0, {30, 12}, {20, 20}, {20, 20}},
    };
    for (const Case& c : cases) {
        UIFormGrid grid(1, 2);
        auto* p = new ProbeItem(c.natural);
        p->widthText = c.width;
        p->heightText = c.height;
        p->fillWeight = c.weight;
        if (c.minDim != glm::vec2(0, 0))
            p->minDim = c.minDim;
        grid.AddItem(p);
        grid.UpdateDim(200, 40);
        EXPECT_EQ(p->dim, c.expected) << c.name;
    }
}

TEST(UiFormGrid, LaysOutOnlyOnAResize)
{
    UIFormGrid grid(1, 1);
    auto* p = new ProbeItem({10, 10});
    grid.AddItem(p);
    grid.UpdateDim(50, 50);
    const int calls = p->autoDimCalls;
    grid.UpdateDim(50, 50);
    EXPECT_EQ(p->autoDimCalls, calls);
    grid.UpdateDim(60, 50);
    EXPECT_GT(p->autoDimCalls, calls);
}

TEST(UiFormGrid, NaturalSizeIsTheLargestCellTimesTheCount)
{
    UIFormGrid grid(2, 3);
    grid.columnGap = 4;
    grid.rowGap = 2;
    grid.paddingLeftText = "10";
    grid.paddingTopText = "50%";
    auto* small = new ProbeItem({20, 10});
    auto* margined = new ProbeItem({30, 5});
    margined->marginLeftText = "6";
    margined->marginRightText = "10%"; // percentages are left out
    auto* sized = new ProbeItem({5, 5});
    sized->heightText = "16";
    sized->widthText = "50%";
    auto* capped = new ProbeItem({10, 90});
    capped->maxDim.y = 12;
    for (ProbeItem* p : {small, margined, sized, capped})
        grid.AddItem(p);
    // Cell (36, 16): width 3 x 36 + 2 x 4 + 10, height (2 x 16 + 2) / (1 - 0.5).
    EXPECT_EQ(grid.GetAutoDim(), glm::vec2(126, 68));
}

TEST(UiFormGrid, FocusMovesRowByRowAndLeavesAtTheEnds)
{
    UIFormGrid grid(1, 3);
    ProbeItem* inputs[] = {Focusable(), Focusable(), Focusable()};
    for (ProbeItem* p : inputs)
        grid.AddItem(p);

    EXPECT_TRUE(grid.SetNextFocus(1, false)) << "entering forward";
    EXPECT_EQ(grid.focusedIndex, 0);
    EXPECT_TRUE(grid.SetNextFocus(1, false));
    EXPECT_EQ(grid.focusedIndex, 1);
    EXPECT_TRUE(grid.SetNextFocus(1, false));
    EXPECT_EQ(grid.focusedIndex, 2);
    EXPECT_EQ(grid.GetFocusType(), UIFormKindTextInput);
    EXPECT_FALSE(grid.SetNextFocus(1, false)) << "without wrapping the grid lets go";
    EXPECT_FALSE(grid.GetFocus());
    for (ProbeItem* p : inputs)
        EXPECT_FALSE(p->focused);

    EXPECT_TRUE(grid.SetFocus(true, -1, false)) << "entering backward";
    EXPECT_EQ(grid.focusedIndex, 2);
    EXPECT_TRUE(grid.SetNextFocus(1, true));
    EXPECT_EQ(grid.focusedIndex, 0) << "wrapping to the first input";
    EXPECT_TRUE(inputs[0]->focused);
    EXPECT_FALSE(inputs[2]->focused);

    UIFormGrid empty(1, 1);
    EXPECT_FALSE(empty.SetFocus(true, 1, false));
    EXPECT_FALSE(empty.SetNextFocus(1, true));
    EXPECT_FALSE(empty.EnterKeyFocus());
}

TEST(UiFormGrid, RevertSwapsBetweenTheLastTwoFocusedItems)
{
    UIFormGrid grid(1, 2);
    ProbeItem* a = Focusable();
    ProbeItem* b = Focusable();
    grid.AddItem(a);
    grid.AddItem(b);
    grid.SetFocus(true, 1, false); // a
    grid.SetFocus(false, 1, false);
    grid.focusedIndex = 1;
    grid.previousFocused = 0;
    b->SetFocus(true, 1, false);
    EXPECT_TRUE(grid.RevertFocus());
    EXPECT_EQ(grid.focusedIndex, 0);
    EXPECT_TRUE(a->focused);
    EXPECT_FALSE(b->focused);
    EXPECT_TRUE(grid.RevertFocus());
    EXPECT_EQ(grid.focusedIndex, 1);
    EXPECT_TRUE(b->focused);
    EXPECT_FALSE(a->focused);
}

TEST(UiFormGrid, EnterGoesToTheFocusedItemAndOtherKeysKeepTheDefaults)
{
    UIFormGrid grid(1, 2);
    ProbeItem* box = Focusable();
    box->keepOnEnter = true;
    box->consumedKey = 'X';
    grid.AddItem(box);
    ASSERT_TRUE(grid.SetFocus(true, 1, false));
    EXPECT_TRUE(grid.EnterKeyFocus());
    EXPECT_TRUE(box->toggled);
    EXPECT_FALSE(grid.ProcessKeyDown('X')) << "keys are not passed to the items";
    EXPECT_EQ(box->keysConsumed, 0);
    EXPECT_TRUE(grid.ArrowKeyFocus(UIFormKeyUp));
    EXPECT_FALSE(grid.EscKeyFocus()) << "Escape drops the grid's focus";
    EXPECT_FALSE(grid.GetFocus());
    EXPECT_FALSE(box->focused);
}

TEST(UiFormGrid, AClickedItemBecomesFocusedAndTheOtherIsToldNextFrame)
{
    UiHarness ui;
    UIFormGrid grid(1, 2);
    ProbeItem* left = Focusable({40, 20});
    ProbeItem* right = Focusable({40, 20});
    right->takesFocusOnClick = true;
    grid.AddItem(left);
    grid.AddItem(right);
    grid.UpdateDim(200, 40);
    grid.SetFocus(true, 1, false);
    ASSERT_TRUE(left->focused);
    // Right cell 100..200, item centred at 130..170 x 10..30.
    ui.Frame({UiEvent::Move(150, 20), UiEvent::ButtonDown()}, [&] { grid.Draw(0, 0, false); });
    EXPECT_EQ(grid.focusedIndex, 1);
    EXPECT_TRUE(left->focused);
    ui.Frame({UiEvent::ButtonUp()}, [&] { grid.Draw(0, 0, false); });
    EXPECT_FALSE(left->focused);
    EXPECT_TRUE(right->focused);
}

TEST(UiFormGrid, AnOpenOverlayIsPassedThroughUntilItCloses)
{
    UiHarness ui;
    UIFormGrid grid(1, 2);
    ProbeItem* combo = Focusable();
    grid.AddItem(new ProbeItem({10, 10}));
    grid.AddItem(combo);
    grid.UpdateDim(100, 20);
    ui.Frame({}, [&] { grid.Draw(0, 0, false); });
    EXPECT_FALSE(grid.GetOverlayState());
    EXPECT_TRUE(grid.GetOverlayRects().empty());

    combo->overlayOpen = true;
    combo->overlay = {ImRect(1, 2, 3, 4), ImRect(5, 6, 7, 8)};
    ui.Frame({}, [&] { grid.Draw(0, 0, false); });
    EXPECT_TRUE(grid.GetOverlayState());
    EXPECT_EQ(grid.overlayIndex, 1);
    ASSERT_EQ(grid.GetOverlayRects().size(), 2u);
    EXPECT_EQ(tarvo::test::V(grid.GetOverlayRects()[1].Min), glm::vec2(5, 6));
    grid.DrawOverlay(0, 0);
    EXPECT_EQ(combo->overlayDraws, 1);

    combo->overlayOpen = false;
    ui.Frame({}, [&] { grid.Draw(0, 0, false); });
    EXPECT_FALSE(grid.GetOverlayState());
    grid.DrawOverlay(0, 0);
    EXPECT_EQ(combo->overlayDraws, 1);
}

TEST(UiFormGrid, TabRunsThroughFormsAndGridsAlike)
{
    UiHarness ui;
    UIForm form("page", UIFormTopToBottom, 0);
    ProbeItem* first = Focusable();
    form.AddCustomItem(first);
    UIFormGrid* grid = form.AddGrid(1, 3);
    grid->heightText = "30";
    ProbeItem* cells[] = {Focusable({20, 20}), new ProbeItem({20, 20}), Focusable({20, 20})};
    for (ProbeItem* p : cells)
        grid->AddItem(p);
    UIForm* nested = form.AddForm(UIFormLeftToRight);
    ProbeItem* inner = Focusable();
    nested->AddCustomItem(inner);
    ASSERT_TRUE(form.SetFocus(true, 1, false));

    auto press = [&](bool shift) {
        ui.Context()->input.shiftDown = shift;
        auto draw = [&] {
            form.UpdateDim(300, 200);
            form.Draw(0, 0, false);
        };
        ui.Frame({UiEvent::KeyDown(UIFormKeyTab), UiEvent::KeyUp(UIFormKeyTab)}, draw);
        ui.Frame({}, draw);
    };
    struct Step {
        bool shift;
        ProbeItem* expected;
    };
    const Step steps[] = {
        {false, cells[0]}, {false, cells[2]}, {false, inner}, {false, first},
        {true, inner},     {true, cells[2]},  {true, cells[0]}, {true, first},
    };
    int n = 0;
    for (const Step& s : steps) {
        press(s.shift);
        for (ProbeItem* p : {first, cells[0], cells[1], cells[2], inner})
            EXPECT_EQ(p->focused, p == s.expected) << "step " << n;
        ++n;
    }
}

TEST(UiFormGrid, CreatorOwnedItemsOutliveTheGrid)
{
    bool owned = false, kept = false;
    auto* creators = new ProbeItem({0, 0}, UIFormKindCreatorOwned);
    creators->deleted = &kept;
    {
        UIFormGrid grid(0, 0); // no rows or columns: one of each
        EXPECT_EQ(grid.rows, 1);
        EXPECT_EQ(grid.columns, 1);
        auto* p = new ProbeItem();
        p->deleted = &owned;
        grid.AddItem(p);
        grid.AddItem(creators);
    }
    EXPECT_TRUE(owned);
    EXPECT_FALSE(kept);
    delete creators;
}

} // namespace
