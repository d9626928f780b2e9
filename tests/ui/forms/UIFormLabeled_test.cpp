// Labeled items: the four label placements, shares of the width, forwarding
// to the inner item and who deletes a linked item.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"
#include "ui/forms/UIFormProbeItem.h"
#include "ui/draw/UILibText.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

TEST(UiFormLabeled, PlacementsPutTheLabelAroundTheInnerItem)
{
    UiHarness ui;
    float labelW = 0.0f, labelH = 0.0f;
    // The label is measured rather than assumed, so the expected positions below hold for whatever
    // font the harness loads. Measuring is done inside a frame, where a font is current.
    ui.Frame({}, [&] {
        labelW = UIGetTextWidth("Name", 0);
        labelH = UIGetFontHeight(0);
    });
    // Placement 1 puts the label on the left, 0 above, 2 below and 3 on the right. Side by side,
    // both parts take the full height of 40 and the inner item gets the 300 less the label's
    // width. Stacked, both take the full width and the inner item keeps its natural height of 20.
    struct Case {
        int placement;
        glm::vec2 labelPos, labelDim, innerPos, innerDim;
    } cases[] = {
        {1, {0, 0}, {labelW, 40}, {labelW, 0}, {300 - labelW, 40}},
        {0, {0, 0}, {300, labelH}, {0, labelH}, {300, 20}},
        {2, {0, 20}, {300, labelH}, {0, 0}, {300, 20}},
        {3, {300 - labelW, 0}, {labelW, 40}, {0, 0}, {300 - labelW, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        auto* inner = new ProbeItem({50, 20}); // a program row: the labeled item deletes it
        // The odd placements are the side-by-side ones. A weight of 1 makes the inner item take
        // the remaining width there; in the stacked ones it stays 0, or the height would grow
        // beyond 20.
        inner->fillWeight = c.placement & 1 ? 1.0f : 0.0f;
        UIFormLabeledItem labeled("Name", inner);
        labeled.placement = c.placement;
        DrawItem(ui, labeled, {300, 40});
        EXPECT_EQ(labeled.label.pos, c.labelPos);
        EXPECT_EQ(labeled.label.dim, c.labelDim);
        EXPECT_EQ(inner->pos, c.innerPos);
        EXPECT_EQ(inner->dim, c.innerDim);
        EXPECT_EQ(inner->draws, 1);

    }
}

TEST(UiFormLabeled, APercentageWidthIsOfTheWholeInnerWidth)
{
    UiHarness ui;
    // Lives on the stack, so it needs the creator-owned kind: with a program kind the labeled item
    // would delete it.
    ProbeItem inner({50, 20}, UIFormKindCreatorOwned);
    inner.widthText = "100%";
    UIFormLabeledItem labeled("Name", &inner);
    DrawItem(ui, labeled, {300, 20});
    EXPECT_EQ(inner.dim.x, 300.0f); // reaches past the labeled item's right edge
    EXPECT_GT(inner.pos.x, 0.0f);

    const int calls = inner.autoDimCalls;
    labeled.RequestUpdate();
    labeled.UpdateDim(300, 20); // same size: the parts are not sized again
    EXPECT_EQ(inner.autoDimCalls, calls);
}

TEST(UiFormLabeled, NaturalSizeAddsThePartsAlongTheFlow)
{
    UiHarness ui;
    ui.Frame({}, [&] {
        ProbeItem inner({50, 30}, UIFormKindCreatorOwned);
        inner.marginLeftText = "4";
        UIFormLabeledItem labeled("Name", &inner);
        labeled.paddingTopText = "2";
        const glm::vec2 label = UIGetTextDim("Name", 0);
        // The left margin joins the inner width, 50 + 4 = 54, and adds to the label's width.
        // Across the flow the larger height counts, plus the top padding of 2. Stacked below, the
        // roles swap: the larger width and the sum of the heights.
        EXPECT_EQ(labeled.GetAutoDim(), glm::vec2(label.x + 54, std::max(label.y, 30.0f) + 2));
        labeled.placement = 0;
        EXPECT_EQ(labeled.GetAutoDim(), glm::vec2(std::max(label.x, 54.0f), label.y + 30 + 2));
    });
}

TEST(UiFormLabeled, FocusKeysAndOverlaysReachTheInnerComboBox)
{
    UiHarness ui;
    std::vector<std::string> options{"a", "b", "c"};
    UIForm form("page", UIFormTopToBottom, 0);
    UIFormLabeledComboBox* row = AddLabeledComboBox(form, "", options, "Choice");
    EXPECT_EQ(row->kind, UIFormKindLabeledComboBox);
    EXPECT_EQ(row->inner.box.name, ""); // used as given
    EXPECT_TRUE(form.SetFocus(true, 1, false)); // focus arriving at the form goes to the combo box
    EXPECT_EQ(form.focusIndex, 0);
    EXPECT_TRUE(row->inner.focus);
    EXPECT_EQ(row->GetFocusType(), UIFormKindComboBox);
    // Enter opens the list instead of leaving, so focus stays. The overlay is checked after a
    // drawn frame.
    EXPECT_TRUE(row->EnterKeyFocus());
    ui.Frame({}, [&] {
        form.UpdateDim(300, 100);
        form.Draw(0, 0, false);
    });
    EXPECT_TRUE(row->GetOverlayState());
    EXPECT_EQ(row->GetOverlayRects().size(), 1u);
    row->ArrowKeyFocus(UIFormKeyDown);
    // The box name matches none of the options, and the first Down lands on option 0.
    EXPECT_EQ(row->inner.hover, 0);
}

TEST(UiFormLabeled, OnlyProgramRowsAreDeletedWithTheirLabel)
{
    bool rowDeleted = false, widgetDeleted = false;
    // The widget and both flags are declared outside the form's scope, so they can still be read
    // after the form has gone.
    ProbeItem widget({10, 10}, UIFormKindCreatorOwned);
    widget.deleted = &widgetDeleted;
    {
        UIForm form("page", UIFormTopToBottom, 0);
        auto* row = new ProbeItem({10, 10}, UIFormKindProgramItem);
        row->deleted = &rowDeleted;
        UIFormLabeledItem* a = AddCustomLabeledItem(form, "Row", row);
        UIFormLabeledItem* b = AddCustomLabeledItem(form, "Widget", &widget);
        // The row is numbered inside its labeled item, where it has index 1, while the labeled
        // items are numbered by the page.
        EXPECT_EQ(row->index, 1);
        EXPECT_EQ(a->index, 0);
        EXPECT_EQ(b->index, 1);
        EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{0, 1}));
    }
    EXPECT_TRUE(rowDeleted);
    EXPECT_FALSE(widgetDeleted);
}

} // namespace
