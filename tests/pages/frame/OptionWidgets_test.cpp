// The highlight group, the image button sets and the data-label options in
// the headless harness: clicks on the drawn items where a click decides,
// the items' selections set directly where a combo list would be opened.
#include "pages/frame/PagesFixture.h"

#include "pages/frame/PageOptionWidgets.h"
#include "pages/frame/PageWidgets.h"
#include "ui/context/UIColor.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/support/DrawCapture.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;
// The widget page moves in the page list when a click raises it, so every
// use looks it up again.
class Widgets : public PagesTest {
protected:
    PropertyPage& P() { return Page("Widgets"); }
    glm::vec2 At(std::vector<UILib::UIFormItem*> chain)
    {
        PropertyPage& page = P();
        chain.insert(chain.begin(), page.form);
        return Centre(P(), chain);
    }
};

// Vertices drawn in the colour.
size_t CountColour(const tarvo::test::Drawn& d, int rgb)
{
    size_t n = 0;
    for (const ImDrawVert& v : d.v)
        if ((v.col & 0xFFFFFF) == (UILib::Cl(unsigned(rgb)) & 0xFFFFFF))
            ++n;
    return n;
}

// ---- Highlight group ----

class Highlight : public Widgets {
protected:
    int mode = 0, colour = -1;
    float share = 0.3f, depth = 0.5f;
    Blocks::HighlightColorData group;
    int what = -1;
    bool reported = false;
    UILib::UIFormLabeledCheckBox* box = nullptr;
    FormPage spec{[this](UILib::UIForm& f) {
                      group.label = "Highlight";
                      group.AddHighlightOptions(f, &mode, &colour,
                                                {{"Share", &share, {0, 1}}, {"Depth", &depth, {0, 2}}});
                      box = static_cast<UILib::UIFormLabeledCheckBox*>(f.items[0]);
                  },
                  [this](PropertyPage& p) {
                      int w = -1;
                      if (group.CheckAllEvents(p, w, "Bar")) {
                          reported = true;
                          what = w;
                      }
                  }};

    tarvo::test::Drawn DrawCaptured()
    {
        tarvo::test::Drawn drawn;
        harness->Frame({}, [&] {
            hub->PreRenderSetup();
            drawn = tarvo::test::Capture([&] { Blocks::DrawPPGs(W, H); });
        });
        hub->PostRenderSetup();
        return drawn;
    }
};

TEST_F(Highlight, AGroupThatIsOffStartsLockedAndCheckingItTurnsTheHighlightOn)
{
    AddFormPage(ppgm(), spec);
    Draw();
    EXPECT_FALSE(group.enabled);
    EXPECT_TRUE(*group.sliders.lock);
    EXPECT_EQ(group.chip->hoverFormat.outlineWidth, -1.0f);
    EXPECT_EQ(group.chip->pressedFormat.outlineWidth, -1.0f);
    ASSERT_EQ(group.sliders.sliders.size(), 2u);
    EXPECT_EQ(group.sliders.labels[1], "Depth");
    // Without a colour the chip is the grey box with a cross: its outline
    // (8 vertices) and both diagonals (4 each).
    EXPECT_EQ(CountColour(DrawCaptured(), 0xB5B6B7), 16u);

    reported = false;
    Click(At({box, &box->inner}));
    EXPECT_TRUE(reported);
    EXPECT_EQ(what, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_FALSE(*group.sliders.lock);
    EXPECT_EQ(group.chip->hoverFormat.outlineWidth, 4.0f);
    EXPECT_EQ(group.chip->hoverFormat.outlineColour, 0xBCBCBC);
    EXPECT_EQ(group.chip->pressedFormat.outlineColour, 0x7C7C7C);
    // The switch is reported once.
    reported = false;
    Draw();
    EXPECT_FALSE(reported);

    // Unchecking turns it off again and locks the sliders.
    Click(At({box, &box->inner}));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(*group.sliders.lock);
    EXPECT_EQ(group.chip->hoverFormat.outlineColour, -1);
}

TEST_F(Highlight, ColourChipAndSlidersReportWhatChangedOnlyWhileOn)
{
    mode = 1;
    colour = 0x336699;
    AddFormPage(ppgm(), spec);
    Draw();
    EXPECT_TRUE(group.enabled);
    EXPECT_FALSE(*group.sliders.lock);
    EXPECT_EQ(group.chip->format.fillColour, 0x336699);
    EXPECT_EQ(CountColour(DrawCaptured(), 0xB5B6B7), 0u); // a coloured chip has no outline and no cross

    // A colour set from outside (white gets its thin outline).
    colour = 0xFFFFFF;
    EXPECT_TRUE(group.CheckAllEvents(P(), what, "Bar"));
    EXPECT_EQ(what, 2);
    EXPECT_EQ(group.chip->format.outlineWidth, 1.0f);
    EXPECT_FALSE(group.CheckAllEvents(P(), what, "Bar"));
    EXPECT_EQ(what, 0);
    // A slider dragged in this frame.
    *group.sliders.changeFlags[1] = true;
    EXPECT_TRUE(group.CheckAllEvents(P(), what, "Bar"));
    EXPECT_EQ(what, 3);
    EXPECT_EQ(group.sliders.lastChanged, 1);
    *group.sliders.changeFlags[1] = false;

    // The chip opens the Select Color page for the colour.
    Click(At({P().form->items[2], group.chip}));
    ASSERT_GE(Blocks::GetPpgIndex("Select Color"), 0);
    EXPECT_EQ(Page("Select Color").nameSuffix, ": Bar");
    EXPECT_EQ(what, 0);

    // Off, nothing but the check box counts.
    group.enabled = false;
    EXPECT_TRUE(group.CheckAllEvents(P(), what, "Bar"));
    EXPECT_EQ(what, 1);
    colour = 0x00FF00;
    *group.sliders.changeFlags[0] = true;
    EXPECT_FALSE(group.CheckAllEvents(P(), what, "Bar"));
    EXPECT_EQ(what, 0);
    EXPECT_EQ(group.chip->format.fillColour, 0xFFFFFF);
    *group.sliders.changeFlags[0] = false;
}

// ---- Image button sets ----

// Three buttons in a row on a page, checked every frame.
template <class Set>
struct ImageRow {
    Set set;
    bool changed = false, reported = false;
    UILib::UIForm* row = nullptr;
    FormPage spec{[this](UILib::UIForm& f) {
                      row = f.AddForm(1);
                      row->heightText = "30";
                      for (int k = 0; k < 3; ++k)
                          set.AddButton(*row, "Sprites_ButtonBar", {1024, 1024}, {float(40 * k), 0, 40, 40});
                  },
                  [this](PropertyPage& p) { reported = set.CheckEvents(p, changed) || reported; }};
};

TEST_F(Widgets, SingleSelectionMovesOnAClickAndStaysOnTheSelectedButton)
{
    ImageRow<Blocks::SingleSelImageButtonSet> r;
    AddFormPage(ppgm(), r.spec);
    Draw();
    ASSERT_EQ(r.set.buttons.size(), 3u);
    const UILib::UIFormSelImageButton& b0 = *r.set.buttons[0];
    EXPECT_EQ(b0.imageOnTop, 1);
    EXPECT_EQ(b0.image.scale, 0.5f);
    EXPECT_EQ(b0.cornerRadius, 2.0f);
    EXPECT_EQ(b0.format.fillColour, 0xE5E5E5);
    EXPECT_EQ(b0.selectedFormat.fillColour, 0xB6D2E4);
    EXPECT_EQ(r.set.selected, 0);

    r.set.ChangeSelectedIndex(3); // one past the last: nothing
    r.set.ChangeSelectedIndex(-1);
    EXPECT_EQ(r.set.selected, 0);
    EXPECT_FALSE(r.set.buttons[1]->selected);
    r.set.ChangeSelectedIndex(1);
    EXPECT_EQ(r.set.selected, 1);
    EXPECT_TRUE(r.set.buttons[1]->selected);
    EXPECT_EQ(r.set.buttons[1]->hoverFormat.fillColour, 0xA3BECC);

    // The selected button clicked again stays selected and reports no change.
    r.changed = true;
    Click(At({r.row, r.set.buttons[1]}));
    EXPECT_TRUE(r.reported);
    EXPECT_FALSE(r.changed);
    EXPECT_TRUE(r.set.buttons[1]->selected);
    EXPECT_EQ(r.set.selected, 1);

    r.reported = false;
    Click(At({r.row, r.set.buttons[2]}));
    EXPECT_TRUE(r.reported);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.set.selected, 2);
    EXPECT_TRUE(r.set.buttons[2]->selected);
    EXPECT_FALSE(r.set.buttons[1]->selected);
    EXPECT_EQ(r.set.buttons[1]->hoverFormat.fillColour, 0xC6C6C6);
    EXPECT_EQ(r.set.buttons[2]->hoverFormat.fillColour, 0xA3BECC);

    // Nothing clicked: false, changed left alone.
    r.reported = false;
    Draw();
    EXPECT_FALSE(r.reported);
    EXPECT_TRUE(r.changed);
}

TEST_F(Widgets, MultiSelectionTogglesEachButtonAndReportsTheLastClicked)
{
    ImageRow<Blocks::MultiSelImageButtonSet> r;
    AddFormPage(ppgm(), r.spec);
    Draw();
    Click(At({r.row, r.set.buttons[0]}));
    EXPECT_TRUE(r.reported);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.set.buttons[0]->selected);
    EXPECT_FALSE(r.set.buttons[1]->selected);
    Draw();
    EXPECT_EQ(r.set.lastChanged, -1);
    EXPECT_EQ(r.set.buttons[0]->hoverFormat.fillColour, 0xA3BECC);
    EXPECT_EQ(r.set.buttons[1]->hoverFormat.fillColour, 0xC6C6C6);

    // Two buttons clicked in one frame: the later one is reported.
    *r.set.clickFlags[0] = *r.set.clickFlags[2] = true;
    bool changed = false;
    EXPECT_TRUE(r.set.CheckEvents(P(), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(r.set.lastChanged, 2);

    // A copy shares the click flags, released once the last holder goes.
    std::weak_ptr<bool> flag = r.set.clickFlags[1];
    {
        Blocks::MultiSelImageButtonSet copy = r.set;
        EXPECT_EQ(copy.clickFlags[1].get(), r.set.clickFlags[1].get());
        EXPECT_EQ(flag.use_count(), 2);
    }
    EXPECT_EQ(flag.use_count(), 1);
}

// ---- Data-label options ----

class LabelOptions : public Widgets {
protected:
    std::vector<std::string> kinds{"Value", "Category", "Series"};
    Blocks::TextLabelOptionsData options{kinds};
    int primary0 = -1, primary1 = 99, secondary = 1, primarySep = 4, secondSep = 0, orientation = 7;
    bool reverse = false;
    FormPage spec{[this](UILib::UIForm& f) {
                      options.MakeOptions(f, "Line", kinds, {&primary0, &primary1}, &primarySep, {&secondary},
                                          &secondSep, reverse);
                      options.MakeOrientationCombo(f, "Line", {"Horizontal", "Vertical", "Angled"}, &orientation);
                  },
                  {}};

    static const UILib::UIFormLabeledComboBox* Labelled(const UILib::UIForm& form, const UILib::UIFormComboBox* c)
    {
        for (UILib::UIFormItem* item : form.items)
            if (auto* l = dynamic_cast<UILib::UIFormLabeledComboBox*>(item); l && &l->inner == c)
                return l;
        return nullptr;
    }
};

TEST_F(LabelOptions, CombosAreNamedNumberedAndStartAtClampedTargets)
{
    EXPECT_EQ(options.separators, (std::vector<std::string>{"none", ", (comma)", "; (semicolon)", ". (period)",
                                                             " (NewLine)", "  (space)"}));
    EXPECT_EQ(options.orientationCombo, nullptr);
    AddFormPage(ppgm(), spec);
    Draw();
    const UILib::UIForm& form = *P().form;
    ASSERT_EQ(options.primaryCombos.size(), 2u);
    ASSERT_EQ(options.secondaryCombos.size(), 1u);
    struct Row {
        const UILib::UIFormComboBox* combo;
        std::string name, label;
        int selected;
    };
    const Row rows[] = {
        {options.primaryCombos[0], "Line_Primary0", "Primary Text 1", 0},
        {options.primaryCombos[1], "Line_Primary1", "Primary Text 2", 2},
        {options.secondaryCombos[0], "Line_Secondary0", "Secondary Text", 1},
        {options.primarySepCombo, "Line_PrimarySep", "Primary Separator", 4},
        {options.secondSepCombo, "Line_SecondSep", "Secondary Separator", 0},
        {options.orientationCombo, "Line_Orientation", "Orientation", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.combo, nullptr);
        const UILib::UIFormLabeledComboBox* l = Labelled(form, row.combo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(row.combo->box.name, row.name);
        EXPECT_EQ(l->label.text, row.label);
        EXPECT_EQ(row.combo->box.selected, row.selected);
        EXPECT_EQ(l->label.widthText, "125");
        EXPECT_EQ(row.combo->widthText, "120");
    }
    // Out-of-range targets were written back clamped.
    EXPECT_EQ(primary0, 0);
    EXPECT_EQ(primary1, 2);
    EXPECT_EQ(orientation, 2);
    EXPECT_EQ(options.primaryShown, (std::vector<int>{0, 2}));
    EXPECT_EQ(options.primarySepShown, 4);

    // One primary target: the label has no number.
    Blocks::TextLabelOptionsData single{kinds};
    int only = 1, sep = 0;
    bool flip = false;
    UILib::UIForm other("Other", 0, 0);
    single.MakeOptions(other, "Pie", kinds, {&only}, &sep, {}, &sep, flip);
    single.MakeOrientationCombo(other, "Pie", {"Horizontal"}, nullptr);
    EXPECT_EQ(Labelled(other, single.primaryCombos[0])->label.text, "Primary Text");
    EXPECT_EQ(single.primaryCombos[0]->box.name, "Pie_Primary0");
    EXPECT_TRUE(single.secondaryCombos.empty());
    EXPECT_EQ(single.orientationCombo, nullptr);
}

TEST_F(LabelOptions, OneChangeIsTakenOverPerCheckInOrder)
{
    AddFormPage(ppgm(), spec);
    Draw();
    bool changed = false;
    EXPECT_FALSE(options.CheckEvents(P(), changed));
    EXPECT_FALSE(changed);

    // Three differences at once come out one per check, in order.
    options.primaryCombos[1]->box.selected = 1;
    options.secondSepCombo->box.selected = 3;
    options.orientationCombo->box.selected = 0;
    EXPECT_TRUE(options.CheckEvents(P(), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(primary1, 1);
    EXPECT_EQ(secondSep, 0);
    EXPECT_TRUE(options.CheckEvents(P(), changed));
    EXPECT_EQ(secondSep, 3);
    EXPECT_EQ(orientation, 2);
    EXPECT_TRUE(options.CheckEvents(P(), changed));
    EXPECT_EQ(orientation, 0);
    changed = false;
    EXPECT_FALSE(options.CheckEvents(P(), changed));
    EXPECT_FALSE(changed);

    // The swap check box writes its flag; the check reports it once.
    const UILib::UIFormItem* box = nullptr;
    for (UILib::UIFormItem* item : P().form->items)
        if (dynamic_cast<UILib::UIFormLabeledCheckBox*>(item))
            box = item;
    ASSERT_NE(box, nullptr);
    const auto* check = static_cast<const UILib::UIFormLabeledCheckBox*>(box);
    Click(At({const_cast<UILib::UIFormItem*>(box),
                        const_cast<UILib::UIFormCheckBox*>(&check->inner)}));
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(options.CheckEvents(P(), changed));
    EXPECT_TRUE(options.reverseShown);
    EXPECT_FALSE(options.CheckEvents(P(), changed));
}

} // namespace
} // namespace pages_test
