// Collapsers: hiding and showing their items, remembering nested sections,
// the changed flag, clicks, triangles and CollapseAll over nested forms.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// SetState takes the new open state, then whether to apply it even if nothing changed. The
// collapser starts open, so closing it counts as a change.
TEST(UiFormCollapser, ItemsAddedToAClosedCollapserHideAndComeBack)
{
    bool changed = false;
    UIFormCollapserButton c({8, 12}, changed);
    c.SetState(false, false);
    EXPECT_TRUE(changed);
    UIFormSpacer a;
    // AddItem applies the closed state at once, with no Draw in between. The item lives on the
    // stack: the collapser refers to it and must not delete it.
    c.AddItem(&a);
    EXPECT_TRUE(a.collapse);
    c.SetState(true, false);
    EXPECT_FALSE(a.collapse);

    changed = false;
    c.SetState(true, false); // unchanged: nothing at all
    EXPECT_FALSE(changed);
    // Puts the item out of step with its open collapser. An unforced SetState(true) would return
    // early and leave it hidden, while the forced one goes over the items again.
    a.collapse = true;
    c.SetState(true, true); // forced: releases again
    EXPECT_TRUE(changed);
    EXPECT_FALSE(a.collapse);
}

TEST(UiFormCollapser, NestedSectionsKeepTheirOwnState)
{
    bool changed = false;
    UIFormCollapserButton outer({8, 8}, changed), inner({8, 8}, changed);
    UIFormSpacer innerItem, outerItem;
    // The inner collapser is itself an item of the outer one, so its collapse flag (hidden by a
    // parent) and its open flag (its own section) are separate things.
    inner.AddItem(&innerItem);
    outer.AddItem(&inner);
    outer.AddItem(&outerItem);

    inner.SetState(false, false);
    outer.SetState(false, false);
    EXPECT_TRUE(inner.collapse);
    EXPECT_TRUE(outerItem.collapse);
    // Reopening the outer section shows the inner button again, but must not open what the user
    // had closed inside it.
    outer.SetState(true, false);
    EXPECT_FALSE(inner.collapse);
    EXPECT_FALSE(outerItem.collapse);
    EXPECT_TRUE(innerItem.collapse); // still folded by the closed inner section

    inner.SetState(true, false);
    EXPECT_FALSE(innerItem.collapse);
    // Here inner.open stays true while its item is hidden, which is why the next toggle can bring
    // the item back.
    outer.ToggleState();
    EXPECT_TRUE(innerItem.collapse); // hiding the inner collapser hides what it folds
    outer.ToggleState();
    EXPECT_FALSE(innerItem.collapse);
}

TEST(UiFormCollapser, LabeledCollapserHidesItsSectionEvenWhenOpen)
{
    bool changed = false;
    UIFormLabeledCollapserButton row("Section", glm::vec2{8, 8}, changed);
    UIFormSpacer item;
    row.inner.AddItem(&item);
    // The row's item belongs to row.inner, which is open, so hiding the row has to pass through to
    // that section as well.
    row.SetCollapse(true);
    EXPECT_TRUE(row.collapse);
    EXPECT_TRUE(item.collapse);
    row.SetCollapse(false);
    EXPECT_FALSE(item.collapse);
    row.inner.SetState(false, false);
    // A round trip of hiding and showing consults inner.open at the end, and must not reveal the
    // item of a closed section.
    row.SetCollapse(true);
    row.SetCollapse(false);
    EXPECT_TRUE(item.collapse); // closed: stays hidden
}

TEST(UiFormCollapser, ClickTogglesAndTrianglesShowTheState)
{
    struct Case {
        int style;
        bool open;
        bool drawn;
        // The triangle is 12 x 12 and centred at (10, 10) in a 20 x 20 button, so its apex lies 6
        // from the centre: 10 + 6 = 16 for down and right, 10 - 6 = 4 for up.
        glm::vec2 apex; // a vertex the triangle must have
    } cases[] = {
        {0, true, true, {10, 16}},  // down
        {0, false, true, {16, 10}}, // right
        {1, false, true, {10, 4}},  // up
        {2, false, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style * 10 + c.open);
        UiHarness ui;
        bool changed = false;
        UIFormCollapserButton button({12, 12}, changed);
        button.triangleStyle = c.style;
        button.open = c.open; // written directly: applied at the next Draw
        // The mouse is moved away so that hovering has no part in the look.
        const Drawn d = DrawItem(ui, button, {20, 20}, {UiEvent::Move(100, 100)});
        EXPECT_EQ(button.appliedOpen, c.open);
        EXPECT_EQ(Drew(d, 0x000000), c.drawn);
        if (c.drawn) { // within the fringe of the edge
            EXPECT_TRUE(d.HasVertexNear(c.apex, 1.2f));
        }
    }

    UiHarness ui;
    bool changed = false;
    UIFormCollapserButton button({8, 12}, changed);
    // A triangle of 8 x 12 asks for a square of its longer side, which leaves room for it
    // whichever way it points.
    EXPECT_EQ(button.GetAutoDim(), glm::vec2(12, 12));
    button.format.fillColour = -1; // invisible, still clickable
    DrawItem(ui, button, {20, 20}, PressAt({5, 5}), true);
    EXPECT_TRUE(button.open); // blocked
    // Ends the blocked press, since the next one toggles the button only if it is new.
    ui.Frame(Release(), [] {});
    const Drawn d = DrawItem(ui, button, {20, 20}, PressAt({5, 5}));
    EXPECT_EQ(d.v.size(), 0u);
    // The constructor was given no click flag, yet clicked points to a valid one, with the same
    // one-frame pulse as other buttons.
    EXPECT_TRUE(*button.clicked);
    EXPECT_FALSE(button.open);
    DrawItem(ui, button, {20, 20});
    EXPECT_FALSE(*button.clicked);
}

TEST(UiFormCollapser, CheckBoxOpenStateFollowsTheBox)
{
    UiHarness ui;
    bool checked = true, changed = false;
    // The box uses the caller's checked as its open state and works both ways: a press writes it,
    // and a value written by the caller is picked up at the next Draw.
    UIFormCollapserCheckBox box(checked, changed);
    UIFormSpacer item;
    box.AddItem(&item);
    DrawItem(ui, box, {15, 15}, PressAt({5, 5}));
    EXPECT_FALSE(checked);
    EXPECT_TRUE(item.collapse); // in the same frame
    DrawItem(ui, box, {15, 15}, Release());
    checked = true;
    DrawItem(ui, box, {15, 15});
    EXPECT_FALSE(item.collapse);
}

TEST(UiFormCollapser, CollapseAllReachesNestedFormsAndSkipsCheckBoxes)
{
    UIForm root("root", UIFormTopToBottom, 0);
    UIFormCollapserButton* top = AddCollapserButton(root, 8, 8);
    UIForm* nested = root.AddForm(UIFormTopToBottom);
    UIForm* deeper = nested->AddForm(UIFormTopToBottom);
    UIFormCollapserButton* deep = AddCollapserButton(*deeper, 8, 8);
    UIFormLabeledCollapserButton* labeled = AddLabeledCollapserButton(*deeper, 8, 8, "Row");
    bool checked = true, changed = false;
    UIFormCollapserCheckBox* box = AddCollapserCheckBox(*nested, checked, changed, -1);

    // Building the form may already have requested an update. Clearing the flag ties the later
    // true to CollapseAll.
    root.updateRequested = false;
    // The argument means collapse, so true closes the collapsers. It reaches two forms down and
    // into the labeled row.
    root.CollapseAll(true);
    EXPECT_FALSE(top->open);
    EXPECT_FALSE(deep->open);
    EXPECT_FALSE(labeled->inner.open);
    // The check box collapser keeps its state, which mirrors a value of the caller's.
    EXPECT_TRUE(box->open);
    EXPECT_TRUE(root.updateRequested); // the builder's default changed flag
    root.CollapseAll(false);
    EXPECT_TRUE(deep->open);
}

} // namespace
