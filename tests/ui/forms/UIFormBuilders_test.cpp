// The form builders: numbering, size texts, insertion, unique combo names,
// wheel registration, and a page built only from builders run for frames.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// One set of expectations serves both directions: flowText and crossText are pointers to members
// that pick heightText or widthText as the axis the form stacks along. For top to bottom the flow
// axis is the height, so a fixed spacer must set heightText and leave widthText empty.
TEST(UiFormBuilders, ItemsAreNumberedAndSpacersSizeAlongTheFlow)
{
    struct Case {
        int direction;
        std::string UIFormItem::*flowText;
        std::string UIFormItem::*crossText;
    } cases[] = {
        {UIFormTopToBottom, &UIFormItem::heightText, &UIFormItem::widthText},
        {UIFormLeftToRight, &UIFormItem::widthText, &UIFormItem::heightText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        UIForm form("f", c.direction, 0);
        bool clicked = false, checked = false;
        UIFormText* text = AddText(form, "Hello");
        // A numeric size is stored as text with six decimals, so 8.0f reads back as "8.000000" and
        // the expectations compare exact strings.
        UIFormSpacer* fixed = AddSpacer(form, 8.0f);
        UIFormButton* button = AddButton(form, clicked);
        // An empty size makes the spacer a filler with weight 1 and no text on the flow axis. A
        // percentage such as "50%" is a size of its own, so that spacer keeps its text and has
        // weight 0.
        UIFormSpacer* fill = AddSpacer(form, std::string());
        UIFormSpacer* share = AddSpacer(form, "50%");
        UIFormCheckBox* box = AddCheckBox(form, checked, 15.0f);
        UIFormCheckBox* free = AddCheckBox(form, checked, -1.0f);
        EXPECT_EQ(text->index, 0);
        EXPECT_EQ(fixed->index, 1);
        EXPECT_EQ(button->index, 2);
        EXPECT_EQ(fixed->*c.flowText, "8.000000");
        EXPECT_EQ(fixed->*c.crossText, "");
        EXPECT_EQ(fill->fillWeight, 1.0f);
        EXPECT_EQ(fill->*c.flowText, "");
        EXPECT_EQ(share->fillWeight, 0.0f);
        EXPECT_EQ(share->*c.flowText, "50%");
        EXPECT_EQ(box->*c.flowText, "15.000000");
        EXPECT_EQ(box->*c.crossText, "");
        // The joined string is empty only if both texts are, so this one check covers the two axes
        // for the size -1.
        EXPECT_EQ(free->widthText + free->heightText, "");
        EXPECT_EQ(form.items.size(), 7u);
        EXPECT_TRUE(form.wheelItems.empty());
    }
}

// The labeled builders write the size to both sides of the embedded box, while the plain check box
// above got it along the flow only. Zero counts as a real size and becomes "0.000000"; the
// negative sizes tried here, -0.5 and -1, leave the texts empty.
TEST(UiFormBuilders, LabeledCheckBoxesSizeBothSidesOrNone)
{
    struct Case {
        float size;
        const char* text;
    } cases[] = {{15.0f, "15.000000"}, {0.0f, "0.000000"}, {-0.5f, ""}, {-1.0f, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        UIForm form("f", UIFormTopToBottom, 0);
        bool checked = false, changed = false;
        UIFormLabeledCheckBox* a = AddLabeledCheckBox(form, checked, c.size, "A");
        UIFormLabeledCollapserCheckBox* b = AddLabeledCollapserCheckBox(form, checked, changed, c.size, "B");
        EXPECT_EQ(a->inner.widthText, c.text);
        EXPECT_EQ(a->inner.heightText, c.text);
        EXPECT_EQ(b->inner.widthText, c.text);
        EXPECT_EQ(b->kind, UIFormKindLabeledCollapserCheckBox);
        EXPECT_EQ(a->inner.index, -1); // embedded items are not numbered by the form
    }
    // The plain builder differs from the labeled ones for values between -1 and 0: -0.5 is written
    // out as a size here, although -1 leaves the texts empty.
    UIForm form("f", UIFormTopToBottom, 0);
    bool checked = false;
    EXPECT_EQ(AddCheckBox(form, checked, -0.5f)->heightText, "-0.500000");
}

// A position outside the list appends: with five items both -3 and 99 land at 5, the same as 5
// itself. Positions 2 and 0 insert before the item that is there, and the items behind it must be
// renumbered.
TEST(UiFormBuilders, InsertingKeepsIndicesAndTheWheelListOnTheirItems)
{
    struct Case {
        int position;
        int at;
    } cases[] = {{-3, 5}, {99, 5}, {5, 5}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        UIForm form("f", UIFormTopToBottom, 0);
        for (int i = 0; i < 5; ++i)
            AddText(form, "t");
        // The wheel list holds positions, not pointers, and is filled by hand because text items
        // do not join it. Inserting at 2 must turn the entry 3 into 4, while inserting at 5 leaves
        // it alone; the pointer kept below tells whether the entry still leads to the same item.
        form.wheelItems = {3};
        UIFormItem* third = form.items[3];
        UIFormSpacer* s = InsertSpacer(form, c.position, 4.0f);
        ASSERT_EQ(form.items.size(), 6u);
        EXPECT_EQ(s->index, c.at);
        EXPECT_EQ(form.items[size_t(c.at)], s);
        for (size_t k = 0; k < form.items.size(); ++k)
            EXPECT_EQ(form.items[k]->index, int(k));
        EXPECT_EQ(form.items[size_t(form.wheelItems[0])], third);
    }
    // An inserted form also registers itself for the wheel, at its final position 0, while the
    // text it pushed back to 1 stays out of the list.
    UIForm form("f", UIFormTopToBottom, 0);
    AddText(form, "a");
    UIForm* nested = InsertForm(form, 0, UIFormLeftToRight);
    EXPECT_EQ(form.items[0], nested);
    EXPECT_FALSE(nested->isRoot);
    EXPECT_TRUE(nested->scrollable);
    EXPECT_EQ(form.items[1]->index, 1);
    EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{0}));
}

// The number counts on across forms, so two forms cannot generate the same name. A name given by
// the caller uses up no number: after "mine" the next generated one is n + 1.
TEST(UiFormBuilders, UnnamedComboBoxesGetUniqueNamesAcrossForms)
{
    std::vector<std::string> options{"a"};
    UIForm one("1", UIFormTopToBottom, 0), two("2", UIFormTopToBottom, 0);
    const std::string first = AddComboBox(one, "", options)->box.name;
    ASSERT_EQ(first.rfind("UIFormCombo_", 0), 0u);
    // The start number is read from the first name instead of assumed, since other tests in the
    // same process may have taken numbers already. 12 is the length of "UIFormCombo_".
    const unsigned n = unsigned(std::stoul(first.substr(12)));
    EXPECT_EQ(AddComboBox(two, "mine", options)->box.name, "mine");
    EXPECT_EQ(AddComboBox(two, "", options)->box.name, "UIFormCombo_" + std::to_string(n + 1));
    EXPECT_EQ(AddComboBox(one, "", options)->box.name, "UIFormCombo_" + std::to_string(n + 2));
}

// Both kinds of row and the nested form join at 0, 2 and 4; the text at 1 and the button grid at 3
// do not.
TEST(UiFormBuilders, ScrollingItemsJoinTheWheelList)
{
    UIForm form("f", UIFormTopToBottom, 0);
    int32_t selection = 0;
    AddButtonRow(form);
    AddText(form, "x");
    AddSelButtonRow(form, selection);
    AddSelButtonGrid(form, selection, 1, 1);
    form.AddForm(UIFormTopToBottom);
    EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{0, 2, 4}));
}

TEST(UiFormBuilders, CollapsersRaiseTheFormOrTheCallersFlag)
{
    UIForm form("f", UIFormTopToBottom, 0);
    bool mine = false;
    UIFormCollapserButton* own = AddCollapserButton(form, 8, 8);
    UIFormCollapserButton* theirs = AddCollapserButton(form, 8, 8, mine);
    UIFormLabeledCollapserButton* labeled = AddLabeledCollapserButton(form, 8, 8, "L");
    // Cleared so that only the toggles below can raise it, whatever the builder calls left in it.
    form.updateRequested = false;
    theirs->ToggleState();
    EXPECT_TRUE(mine);
    EXPECT_FALSE(form.updateRequested);
    own->ToggleState();
    EXPECT_TRUE(form.updateRequested);
    form.updateRequested = false;
    labeled->inner.ToggleState();
    EXPECT_TRUE(form.updateRequested);
    // The flag that asks for an update is separate from the click pulse, which stays in the
    // button's own member when the caller passes no flag.
    EXPECT_EQ(own->clicked, &own->ownClicked);
}

// A settings page made only through the builders, driven by scripted frames.
TEST(UiFormBuilders, APageBuiltFromBuildersRunsHeadless)
{
    UiHarness ui;
    // The widgets write to these variables while frames run, so they must outlive the page; being
    // declared before it, they are destroyed after it.
    bool apply = false, advanced = true, collapserChanged = false, sliderDisabled = false, sliderChanged = false;
    int32_t mode = 0;
    float opacity = 0.25f;
    std::vector<std::string> units{"px", "pt", "mm"};
    UIForm page("page", UIFormTopToBottom, 0);
    AddHeader(page, "Settings");
    UIFormSelButtonRow* modes = AddSelButtonRow(page, mode);
    for (const char* m : {"One", "Two", "Three"})
        modes->AddSelTextButton(m)->widthText = "60";
    modes->heightText = "24";
    UIFormLabeledCollapserCheckBox* section =
        AddLabeledCollapserCheckBox(page, advanced, collapserChanged, 15.0f, "Advanced");
    UIFormLabeledComboBox* unit = AddLabeledComboBox(page, "units", units, "Unit");
    UIFormLabeledSlider* slider = AddLabeledSlider(page, opacity, sliderDisabled, sliderChanged, {0, 1});
    // Both items stay in the page's own list as well; adding them here only lets the check box set
    // their collapse flag.
    section->inner.AddItem(unit);
    section->inner.AddItem(slider);
    UIFormTextButton* button = AddTextButton(page, apply, "Apply");
    button->heightText = "20";
    AddSpacer(page, std::string());

    auto frame = [&](const std::vector<UiEvent>& events) {
        ui.Frame(events, [&] {
            page.UpdateDim(300, 300);
            page.Draw(0, 0, false);
        });
    };
    // The first frame keeps the mouse outside the 300 by 300 page and lays it out. Positions read
    // before a frame has run would not be usable as press points.
    frame({UiEvent::Move(400, 400)});
    EXPECT_EQ(slider->label.text, "0.25");
    const glm::vec2 b = button->pos + button->dim * 0.5f;
    frame(PressAt(b));
    EXPECT_TRUE(apply);
    frame(Release());
    EXPECT_FALSE(apply); // one frame only

    // A button's position is relative to its row, so the two are added. The extra 5 pixels move
    // the point off the corner and into the button.
    const glm::vec2 m = modes->pos + modes->Button(2)->pos + glm::vec2(5, 5);
    frame(PressAt(m));
    EXPECT_EQ(mode, 2);
    frame(Release());

    // Unchecking the section hides the combo box and slider; the layout closes the gap.
    const float buttonY = button->pos.y;
    const glm::vec2 box = section->pos + section->inner.pos + glm::vec2(5, 5);
    // The section starts checked, so this press unchecks it. The inner position is relative to the
    // section, and 5 pixels lie inside a box of 15.
    frame(PressAt(box));
    EXPECT_FALSE(advanced);
    EXPECT_TRUE(unit->collapse);
    EXPECT_TRUE(slider->collapse);
    frame(Release());
    EXPECT_LT(button->pos.y, buttonY);
    // The button moved under the mouse: a click there now still hits it once.
    frame(PressAt(button->pos + button->dim * 0.5f));
    EXPECT_TRUE(apply);
    frame(Release());
    EXPECT_FALSE(apply);
}

} // namespace
