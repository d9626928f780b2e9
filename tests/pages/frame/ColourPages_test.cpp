// The colour pages and widgets in the headless harness: colour chips, slider
// sets and their shared change flags, the B/I/U buttons, the Edit Slider and
// Select Color pages, the current and recent themes, and the Color Theme and
// Color Presets pages.
#include "pages/frame/PagesFixture.h"

#include <GLFW/glfw3.h>

#include "core/basics/StringLib.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/frame/EditSliderPage.h"
#include "pages/frame/PageWidgets.h"
#include "pages/frame/SelectColorPage.h"
#include "ui/context/UIColor.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/support/DrawCapture.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;
using Colours = PagesTest;

// Whether any vertex drawn has the colour.
bool HasColour(const tarvo::test::Drawn& d, int rgb)
{
    // Masking both sides drops the top byte, so a colour matches whatever its alpha. Cl turns the
    // 0xRRGGBB value into the packed order the vertices use.
    for (const ImDrawVert& v : d.v)
        if ((v.col & 0xFFFFFF) == (UILib::Cl(unsigned(rgb)) & 0xFFFFFF))
            return true;
    return false;
}

// Gives the untrimmed text of a number from the library's own formatter, so a test can tell the
// text a page opens with from the trimmed text it shows later.
std::string SLibText(float v) { return SLib::STR_FromNum(v); }

// ---- Widgets ----

TEST_F(Colours, WhiteChipsAreOutlinedOthersAreNot)
{
    // The chips keep the addresses of these variables, which is how the later assignments to red
    // and white reach them without another call. Both must outlive the page.
    int white = 0xFFFFFF, red = 0xFF0000;
    Blocks::ColorChip whiteChip, redChip;
    FormPage spec{[&](UILib::UIForm& f) {
                      whiteChip.MakeColorChip(f, &white, "40", "20");
                      redChip.MakeColorChip(f, &red, "40", "20");
                  },
                  {}};
    AddFormPage(ppgm(), spec);
    tarvo::test::Drawn drawn;
    // The frame is spelled out here instead of calling Draw because the vertices have to be
    // captured while DrawPPGs runs, between the hub's setup before and after rendering.
    harness->Frame({}, [&] {
        hub->PreRenderSetup();
        drawn = tarvo::test::Capture([&] { Blocks::DrawPPGs(W, H); });
    });
    hub->PostRenderSetup();
    EXPECT_EQ(whiteChip.button->format.outlineWidth, 1.0f);
    EXPECT_EQ(whiteChip.button->format.outlineColour, 0xB5B6B7);
    EXPECT_EQ(redChip.button->format.outlineWidth, 0.0f);
    // The format checks show only that the outline was requested; this one shows that it was
    // drawn.
    EXPECT_TRUE(HasColour(drawn, 0xB5B6B7));
    // A colour changed from outside is reported once.
    PropertyPage& page = Page("Widgets");
    bool changed = false;
    EXPECT_FALSE(redChip.CheckEvents(page, changed, "Axis", 0));
    red = 0x00FF00;
    // The chip remembers the last colour it saw. Going from 0xFF0000 to 0x00FF00 is a difference,
    // so this call returns true and takes over the new value, and the next call finds nothing to
    // report.
    EXPECT_TRUE(redChip.CheckEvents(page, changed, "Axis", 0));
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_FALSE(redChip.CheckEvents(page, changed, "Axis", 0));
    white = 0x123456;
    // SyncColor updates the outline as well as the fill colour: no longer white, the chip loses
    // its outline without a frame being drawn.
    EXPECT_TRUE(whiteChip.SyncColor());
    EXPECT_EQ(whiteChip.button->format.outlineWidth, 0.0f);
}

TEST_F(Colours, SliderSetReportsTheLowestIndexAndAClickBeatsALaterChange)
{
    float a = 0.2f, b = 0.4f, c = 0.6f;
    Blocks::LabeledSliderSet set;
    FormPage spec{[&](UILib::UIForm& f) {
                      set.MakeSlider(f, "Width", a, {0, 1}, "10");
                      set.MakeSlider(f, "Height", b, {0, 1}, "");
                      set.MakeSlider(f, "Depth", c, {0, 1}, "");
                  },
                  {}};
    AddFormPage(ppgm(), spec);
    Draw();
    PropertyPage& page = Page("Widgets");
    bool changed = false;
    EXPECT_FALSE(set.CheckEvents(page, changed, "Bar", 0));
    // -1 means that no slider has changed.
    EXPECT_EQ(set.lastChanged, -1);

    // The first slider's value was clicked while the third changed.
    set.sliders[0]->labelClicked = true;
    *set.changeFlags[2] = true;
    // The sliders are examined from index 0 up and the first with something to report ends the
    // search. The click at 0 thus hides the change at 2: the result is true, while changed and
    // lastChanged stay as they were because no value was altered.
    EXPECT_TRUE(set.CheckEvents(page, changed, "Bar", 3));
    EXPECT_FALSE(changed);
    EXPECT_EQ(set.lastChanged, -1);
    ASSERT_GE(Blocks::GetPpgIndex("Edit Slider"), 0);
    // The suffix joins the caller's name and the slider's caption, "Bar" and "Width". The index 3
    // is the caller's own number passed through, not the slider's place in the set, which is 0.
    EXPECT_EQ(Page("Edit Slider").nameSuffix, ": Bar Width");
    EXPECT_EQ(Page("Edit Slider").subjectIndex, 3);
    EXPECT_EQ(Page("Edit Slider").subject, "Widgets");

    // At one index a change wins over a click.
    set.sliders[2]->labelClicked = true;
    set.sliders[0]->labelClicked = false;
    // The flag of slider 2 has not been set again since the first call, so the change passed over
    // there must still be pending. It now meets a click at the same index and wins.
    EXPECT_TRUE(set.CheckEvents(page, changed, "", 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(set.lastChanged, 2);
    // Asking again still gives 2, so reporting a change through CheckEvents doesn't use it up.
    EXPECT_EQ(set.CheckSlidersChange(), 2);
}

TEST_F(Colours, ASliderCheckedAloneAnswersForItsOwnIndexAndName)
{
    // One slider per layer, each checked under its layer's name and index.
    float a = 1, b = 2, c = 3;
    Blocks::LabeledSliderSet set;
    FormPage spec{[&](UILib::UIForm& f) {
                      // All three sliders have the same caption, so only the name and index given
                      // to CheckEventsAt can tell the layers apart.
                      for (float* v : {&a, &b, &c})
                          set.MakeSlider(f, "Line Size", *v, {0, 10}, "");
                  },
                  {}};
    AddFormPage(ppgm(), spec);
    Draw();
    PropertyPage& page = Page("Widgets");
    bool changed = false;
    *set.changeFlags[2] = true;
    // Only slider 1 is examined, so the flag at 2 neither counts nor gets lost: the next call, for
    // index 2, still finds it.
    EXPECT_FALSE(set.CheckEventsAt(page, changed, "Layer 2", 1)) << "another layer's change is not this one's";
    EXPECT_FALSE(changed);
    EXPECT_TRUE(set.CheckEventsAt(page, changed, "Layer 3", 2));
    EXPECT_TRUE(changed);
    EXPECT_EQ(set.lastChanged, 2);

    *set.changeFlags[2] = false;
    changed = false;
    set.sliders[1]->labelClicked = true;
    EXPECT_TRUE(set.CheckEventsAt(page, changed, "Layer 2", 1));
    EXPECT_FALSE(changed);
    ASSERT_GE(Blocks::GetPpgIndex("Edit Slider"), 0);
    // The name comes from the caller and the index is the slider's own, so "Layer 2" goes with
    // index 1.
    EXPECT_EQ(Page("Edit Slider").nameSuffix, ": Layer 2 Line Size");
    EXPECT_EQ(Page("Edit Slider").subjectIndex, 1);
}

TEST_F(Colours, SliderSetCopiesShareTheirChangeFlagsWhichAreReleasedOnce)
{
    float v = 0.5f;
    std::vector<Blocks::LabeledSliderSet> sets(1);
    FormPage spec{[&](UILib::UIForm& f) { sets[0].MakeSlider(f, "Size", v, {0, 1}, ""); }, {}};
    AddFormPage(ppgm(), spec);
    Draw();
    // This copy of the pointer keeps the flag alive after the sets are gone, so its use count can
    // be read at the end.
    const std::shared_ptr<bool> flag = sets[0].changeFlags[0];
    // Growing the vector copies and destroys the set; the copies share the flag.
    for (int k = 0; k < 8; ++k)
        sets.emplace_back(sets[0]);
    // With eight copies added there are nine sets, and each must point to the same bool. A copy
    // with a flag of its own would never see the slider's changes, because the slider writes
    // through one fixed address.
    for (const Blocks::LabeledSliderSet& s : sets)
        EXPECT_EQ(s.changeFlags[0].get(), flag.get());
    EXPECT_EQ(sets[0].sliders[0]->slider.changed, flag.get());
    // Only the last copy stays, so the set that first made the flag is destroyed while the form's
    // slider goes on using it.
    sets.erase(sets.begin(), sets.end() - 1);
    // The slider still writes a live flag (checked by the sanitizer).
    Draw();
    EXPECT_FALSE(*sets.back().changeFlags[0]);
    sets.clear();
    // One owner is left, the local pointer. The slider holds a plain address that doesn't count,
    // so any higher number would mean that a set had not let go of its share.
    EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(Colours, UnderlineButtonTogglesOnlyTheUnderlineFlag)
{
    bool bold = false, italic = true, underline = false;
    Blocks::BIUButtons biu;
    UILib::UIFormButtonRow* row = nullptr;
    bool changed = false, reported = false;
    // CheckEvents stands before the || so that it runs on each frame. The other way round, it
    // would be skipped as soon as reported was true.
    FormPage spec{[&](UILib::UIForm& f) { row = biu.MakeButtons(f, {&bold, &italic, &underline}, "15"); },
                  [&](PropertyPage& p) { reported = biu.CheckEvents(p, changed) || reported; }};
    AddFormPage(ppgm(), spec);
    Draw();
    // The italic button starts out selected because its flag is true. The underline on button 2 is
    // part of its look and not its state, as it is there while the flag is still false.
    EXPECT_TRUE(biu.buttons[1]->selected);
    EXPECT_EQ(biu.buttons[2]->format.underlineWidth, 1.0f);
    EXPECT_EQ(biu.buttons[0]->format.underlineWidth, 0.0f);
    Draw();
    PropertyPage& page = Page("Widgets");
    // The path names each container from the form down to the button, since every position is
    // relative to its parent.
    const glm::vec2 u = Centre(page, {page.form, row, biu.buttons[2]});
    Click(u);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(underline);
    EXPECT_FALSE(bold);
    EXPECT_TRUE(italic);
}


// ---- Edit Slider ----

class EditSlider : public Colours {
protected:
    float value = 4.0f, minimum = 2.0f, maximum = 20.0f;
    bool changed = false;
    Record parentRecord;

    Blocks::EditSliderPPGData& Open()
    {
        AddRecordedPage("Chart", {100, 100}, {300, 300}, parentRecord);
        Draw();
        // The page gets the addresses of the fixture's own fields, so what is typed on it can be
        // read straight from value, minimum, maximum and changed.
        Blocks::OpenEditSliderPPG(": Bar Width", 0, 5, W, H, &value, &minimum, &maximum, &changed, nullptr);
        Draw();
        PropertyPage& page = Page("Edit Slider");
        EXPECT_EQ(page.size, glm::vec2(200, 85));
        EXPECT_EQ(page.minSize, glm::vec2(100, 50));
        // The reference points into the data of the open page and is good only until that page
        // closes.
        return *static_cast<Blocks::EditSliderPPGData*>(page.dataStack.back());
    }
    glm::vec2 InputCentre(int k)
    {
        PropertyPage& page = Page("Edit Slider");
        // Input 0 holds the value, 1 the minimum and 2 the maximum. The point is moved 25 right of
        // the item's centre so that the click lands in the text box.
        return Centre(page, {page.form, page.form->items[size_t(k)]}) + glm::vec2{25.0f, 0.0f};
    }
    // Focuses input k, replaces its text and leaves it.
    void Enter(int k, const std::string& text)
    {
        Click(InputCentre(k));
        // The click may leave the caret anywhere in the text, so both keys are pressed: Backspace
        // clears what is before it and Delete what is after. Twelve rounds remove up to twelve
        // characters on either side.
        for (int i = 0; i < 12; ++i) {
            Key(GLFW_KEY_BACKSPACE);
            Key(GLFW_KEY_DELETE);
        }
        Type(text);
        Key(GLFW_KEY_ENTER);
        Draw();
        Draw();
    }
};

TEST_F(EditSlider, TypedValueIsStoredTrimmedAndReportedAsAChange)
{
    Blocks::EditSliderPPGData& d = Open();
    EXPECT_EQ(Page("Edit Slider").nameSuffix, ": Bar Width");
    Enter(0, "12.50");
    EXPECT_FLOAT_EQ(value, 12.5f);
    EXPECT_TRUE(changed);
    // The text is rewritten from the stored number, so the typed "12.50" loses its last zero.
    EXPECT_EQ(d.texts[0], "12.5");
}

TEST_F(EditSlider, EnteringAnInputTrimsItsZeros)
{
    // The value must be set before Open, because the page's text is made from it on opening.
    value = 0.5f;
    Blocks::EditSliderPPGData& d = Open();
    EXPECT_EQ(d.texts[0], SLibText(0.5f));
    Click(InputCentre(0));
    Draw();
    ASSERT_TRUE(*d.focusFlags[0]);
    // Entering the box drops the zero before the point too, so 0.5 becomes ".5".
    EXPECT_EQ(d.texts[0], ".5");
}

TEST_F(EditSlider, LettersAreNotAppliedAndTheMinimumComesBack)
{
    Blocks::EditSliderPPGData& d = Open();
    Enter(1, "abc");
    // Text that is not a number leaves the minimum at 2 and is replaced by it. The changed flag
    // stands for the value alone, so it stays false here and also after the valid new maximum
    // below.
    EXPECT_FLOAT_EQ(minimum, 2.0f);
    EXPECT_EQ(d.texts[1], "2");
    EXPECT_FALSE(changed);
    // A new maximum changes the range only.
    Enter(2, "50");
    EXPECT_FLOAT_EQ(maximum, 50.0f);
    EXPECT_FALSE(changed);
    EXPECT_FLOAT_EQ(value, 4.0f);
}

TEST_F(EditSlider, ReopeningForTheSameSuffixLeavesOnePage)
{
    Open();
    Blocks::OpenEditSliderPPG(": Bar Width", 0, 5, W, H, &value, &minimum, &maximum, &changed, nullptr);
    Blocks::OpenEditSliderPPG(": Bar Gap", 0, 5, W, H, &value, &minimum, &maximum, &changed, nullptr);
    Draw();
    // Three calls leave two pages. Pages are told apart by their suffix and not by the variables
    // they edit, as ": Bar Gap" gets its own page for the same four addresses.
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Slider").size(), 2u);
}

// ---- Select Color ----

TEST_F(Colours, FormatStringToHexNormalisesTypedCodes)
{
    // A leading "#" or "0x" is dropped. Short codes are filled with zeros on the right, so "ff8"
    // becomes "FF8000" and not the doubled "FFFF88" of web colours. Long ones are cut to six
    // digits, empty text gives black, and a character that is not a hex digit gives "INVALID".
    const std::pair<const char*, const char*> cases[] = {
        {"#ff8800", "FF8800"}, {"ff8", "FF8000"}, {"0xff8", "FF8000"}, {"1234567", "123456"},
        {"", "000000"},        {"GG0000", "INVALID"}, {"#abc", "ABC000"}, {"xyz", "INVALID"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Blocks::FormatStringToHex(in), out) << in;
}

TEST_F(Colours, SelectColorPageSizeFollowsTheOpacity)
{
    int colour = 0x336699, other = 0x112233;
    float alpha = 0.5f;
    MoveTo({100, 30});
    // Passing an opacity makes the page 45 taller, 225 against 180, to hold one more slider.
    PropertyPage* withAlpha = Blocks::OpenSelectColorPPG(&colour, &alpha, ": Cell Color", -1);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(withAlpha->size, glm::vec2(270, 225));
    // The x is the mouse's 100 plus 10, while the y is held at its lower limit of 61.
    EXPECT_EQ(withAlpha->pos, glm::vec2(110, 61)); // the mouse near the top still gives y = 61
    PropertyPage* plain = Blocks::OpenSelectColorPPG(&other, nullptr, "", 0);
    EXPECT_EQ(plain->size, glm::vec2(270, 180));
    Draw();
    EXPECT_EQ(Page("Select Color").name + Page("Select Color").nameSuffix, "Select Color: Cell Color");
    // The same colour again: the open page, with the new title.
    PropertyPage* again = Blocks::OpenSelectColorPPG(&colour, nullptr, ": Text Color", 3);
    EXPECT_EQ(again->nameSuffix, ": Text Color");
    EXPECT_EQ(again->subjectIndex, 3);
    EXPECT_EQ(Blocks::GetPpgIndexes("Select Color").size(), 2u);
    auto* d = static_cast<Blocks::SelectColorPPGData*>(again->dataStack.back());
    EXPECT_NE(d->alphaSlider, nullptr);
}

TEST_F(Colours, TypedCodesSetTheColourOrAreRestored)
{
    int colour = 0x336699;
    std::vector<int> kinds;
    PropertyPage* page = Blocks::OpenSelectColorPPG(&colour, nullptr, "", 0);
    auto* d = static_cast<Blocks::SelectColorPPGData*>(page->dataStack.back());
    // Records the kind passed with each change, so the test sees how often the page reports one as
    // well as which sort it was. A typed code comes as 2.
    d->changeFunction = [&](int kind) { kinds.push_back(kind); };
    Draw();
    auto enter = [&](const std::string& text) {
        PropertyPage& p = Page("Select Color");
        UILib::UIForm* row = static_cast<UILib::UIForm*>(p.form->items.back());
        // The code box is found by its place, item 4 of the form's last row, so a change to that
        // row's order has to be followed here.
        UILib::UIFormItem* code = row->items[4];
        Click(Centre(p, {p.form, row, code}) + glm::vec2{20.0f, 0.0f});
        // A failed ASSERT leaves only this lambda; the test itself goes on after the call.
        ASSERT_TRUE(d->codeInput->focus);
        for (int i = 0; i < 10; ++i) {
            Key(GLFW_KEY_BACKSPACE);
            Key(GLFW_KEY_DELETE);
        }
        Type(text);
        Key(GLFW_KEY_ENTER);
        Draw();
    };
    enter("#abc");
    EXPECT_EQ(colour, 0xABC000);
    EXPECT_EQ(d->code, "ABC000");
    EXPECT_EQ(kinds, std::vector<int>{2});
    // A code that can't be read leaves the colour alone, puts the last good code back in the box
    // and reports nothing, so kinds still holds the single entry from "#abc".
    enter("xyz");
    EXPECT_EQ(colour, 0xABC000);
    EXPECT_EQ(d->code, "ABC000");
    EXPECT_EQ(kinds, std::vector<int>{2});
}

TEST_F(Colours, AColourPageWhoseOpenerClosedClosesWithoutTouchingItsColour)
{
    // The colour is on the heap so that it can be freed before the test ends, which a local
    // variable would not allow.
    auto colour = std::make_unique<int>(0x336699);
    Record r;
    AddRecordedPage("Chart", {100, 100}, {300, 300}, r);
    Draw();
    PropertyPage* child = Blocks::OpenSelectColorPPG(Page("Chart"), colour.get(), nullptr, ": Axis", 0);
    ASSERT_NE(child, nullptr);
    // The child opens 10 to the right of its opener: 100 + 300 + 10.
    EXPECT_EQ(child->pos.x, 410.0f);
    Draw();
    EXPECT_EQ(Page("Chart").children.size(), 1u);
    // The opener closes without closing its children; its colour goes with it.
    ppgm().RemovePPG(Blocks::GetPpgIndex("Chart"));
    // The child gets this frame to notice that before the colour is freed.
    Draw();
    colour.reset(); // any read or write through the page's pointer now fails under the sanitizer
    Draw();
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndex("Select Color"), -1);
}

// ---- Current and recent themes ----

TEST_F(Colours, SetCurrentThemeNormalisesAndAnnounces)
{
    Record r;
    AddRecordedPage("Listener", {0, 0}, {100, 100}, r);
    Draw();
    Blocks::SetCurrentTheme({1, 2, 3}, {}, 1.5f, "BarChartPPG");
    // A short list is filled with -1 up to four colours, and an empty secondary list becomes two.
    EXPECT_EQ(hub->ThemeColors, (std::vector<int>{1, 2, 3, -1}));
    EXPECT_EQ(hub->ThemeSlots, (std::vector<int>{-1, -1}));
    EXPECT_FLOAT_EQ(hub->ThemeBlend, 0.1f); // 1.5 is ignored
    EXPECT_EQ(r.messages, (std::vector<std::string>{"UpdateColorTheme BarChartPPG", "UpdateSelectedTheme BarChartPPG"}));
    EXPECT_EQ(Blocks::ThemePresetsPPGData::LastTheme, (std::vector<int>{1, 2, 3, -1}));

    // The same theme again: nothing sent, nothing pending changes.
    r.messages.clear();
    // Lists are compared after being brought to their fixed length. The fifth colour, 9, is cut
    // off, which leaves the theme already current.
    Blocks::SetCurrentTheme({1, 2, 3, -1, 9}, {}, 0.1f, "BarChartPPG");
    EXPECT_TRUE(r.messages.empty());
    // Five colours keep four; a secondary list of one is padded.
    Blocks::SetCurrentTheme({5, 6, 7, 8, 9}, {4}, 0.3f, "");
    EXPECT_EQ(hub->ThemeColors, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(hub->ThemeSlots, (std::vector<int>{4, -1}));
    EXPECT_FLOAT_EQ(hub->ThemeBlend, 0.3f);
    EXPECT_TRUE(r.messages.empty()); // no sender, no message
    // LastTheme holds the secondary colours after the main four only when one is given: the 4 here
    // adds "4, -1", while the first theme above stayed at four entries.
    EXPECT_EQ(Blocks::ThemePresetsPPGData::LastTheme, (std::vector<int>{5, 6, 7, 8, 4, -1}));
}

TEST_F(Colours, RecentThemesKeepTwentyFourRecordedAtTheMouseRelease)
{
    Record r;
    AddRecordedPage("Listener", {0, 0}, {100, 100}, r);
    Draw();
    auto& recent = Blocks::ThemePresetsPPGData::RecentThemes;
    // Two themes before one release: only the later is recorded.
    Blocks::SetCurrentTheme({1, 1, 1, 1}, {}, -1, "");
    Blocks::SetCurrentTheme({2, 2, 2, 2}, {}, -1, "");
    Draw();
    // Setting a theme only leaves it waiting. A frame without a mouse release records nothing, so
    // the second theme replaces the first before the click below.
    EXPECT_TRUE(recent.empty());
    Click({700, 500});
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].colors, (std::vector<int>{2, 2, 2, 2, -1, -1}));
    // The name after the space is empty because the message has no sender.
    EXPECT_EQ(r.messages.back(), "UpdateRecentThemes ");
    // The 24 themes from 3 to 26 join the one already recorded, which makes 25, one more than the
    // list keeps. New themes go to the front, so 2 falls off the back.
    for (int k = 3; k <= 26; ++k) {
        Blocks::SetCurrentTheme({k, k, k, k}, {}, -1, "");
        Click({700, 500});
    }
    ASSERT_EQ(recent.size(), 24u);
    EXPECT_EQ(recent.front().colors[0], 26);
    EXPECT_EQ(recent.back().colors[0], 3); // 1 was never recorded, 2 dropped as the oldest
    // A theme already recorded keeps its place; the message still goes out.
    Blocks::SetCurrentTheme({10, 10, 10, 10}, {}, -1, "");
    // Cleared after the theme is set, so that only what the mouse release sends is compared.
    r.messages.clear();
    Click({700, 500});
    EXPECT_EQ(recent.size(), 24u);
    EXPECT_EQ(recent.front().colors[0], 26);
    EXPECT_EQ(r.messages, std::vector<std::string>{"UpdateRecentThemes "});
}

// ---- Color Theme and Color Presets pages ----

class ThemePage : public Colours {
protected:
    // Clicks preset row k of a Color Presets page.
    void ThemeSelectionAt(PropertyPage& page, Blocks::ThemePresetsPPGData& d, int k)
    {
        // The list is the form's second item, and k counts from 0 in the category now shown. The
        // row's position is known only after a draw has laid out that category.
        UILib::UIFormItem* list = page.form->items[1];
        const glm::vec2 at = Centre(page, {page.form, list, d.grid, &d.presets[size_t(k)]});
        Click(at);
    }
    Blocks::ColorThemePPGData& Open()
    {
        MoveTo({100, 100});
        Blocks::OpenColorThemePPG();
        Draw();
        Draw();
        return *static_cast<Blocks::ColorThemePPGData*>(Page("Color Theme").dataStack.back());
    }
    // The template item's geometry on the page (chips, then the buttons).
    ImRect Content()
    {
        PropertyPage& p = Page("Color Theme");
        Blocks::ColorThemePPGData& d = *static_cast<Blocks::ColorThemePPGData*>(p.dataStack.back());
        const glm::vec2 o = p.pos + glm::vec2{0.0f, 20.0f} + p.form->pos + d.item.pos;
        // Takes the padding off the item's box. Chip and Button work from this rectangle and
        // repeat the page's layout arithmetic, so a change to that layout has to be made here as
        // well.
        return ImRect(o.x + d.item.padding.left, o.y + d.item.padding.top, o.x + d.item.dim.x - d.item.padding.right,
                      o.y + d.item.dim.y - d.item.padding.bottom);
    }
    glm::vec2 Chip(int j)
    {
        const ImRect c = Content();
        // Four chips leave three gaps of 5, hence the 15. With a content width of 315 a chip is 75
        // wide, and chip 2 has its centre at 2 * 80 + 37.5 = 197.5. The chips fill the top 45% of
        // the height left after taking off 30.
        const float availH = c.GetHeight() - 30.0f, chipW = (c.GetWidth() - 15.0f) / 4;
        return {c.Min.x + j * (chipW + 5.0f) + chipW / 2, c.Min.y + 0.45f * availH / 2};
    }
    glm::vec2 Button(int j)
    {
        const ImRect c = Content();
        const float availH = c.GetHeight() - 30.0f;
        const float y = c.Min.y + (0.45f + 0.25f + 0.2f) * availH + 10.0f + 5.0f + 12.5f;
        // Three buttons of 100 share the leftover width as two gaps: at 360 each gap is 30 and
        // button 1 has its centre at 180. Below 300 the gap would be negative, so the buttons
        // touch and take a third each, 90 at a width of 270.
        float bw = 100.0f, spacing = (c.GetWidth() - 300.0f) / 2;
        if (spacing < 0) {
            spacing = 0;
            bw = c.GetWidth() / 3;
        }
        return {c.Min.x + j * (bw + spacing) + bw / 2, y};
    }
};

TEST_F(ThemePage, FlipTwiceRestoresTheColoursAndTheFlag)
{
    Blocks::ColorThemePPGData& d = Open();
    // A copy, because the flip changes the hub's list itself.
    const std::vector<int> before = hub->ThemeColors;
    EXPECT_EQ(d.item.colors, before);
    Click(Button(1));
    EXPECT_TRUE(d.flipped);
    EXPECT_EQ(d.item.colors, std::vector<int>(before.rbegin(), before.rend()));
    EXPECT_EQ(hub->ThemeColors, d.item.colors); // made current at once
    Click(Button(1));
    EXPECT_FALSE(d.flipped);
    EXPECT_EQ(d.item.colors, before);
    EXPECT_EQ(hub->ThemeColors, before);
}

TEST_F(ThemePage, AChipOpensItsSelectColorPageAndThePickerChangesTheTheme)
{
    Blocks::ColorThemePPGData& d = Open();
    Click(Chip(2));
    Draw();
    ASSERT_GE(Blocks::GetPpgIndex("Select Color"), 0);
    PropertyPage& colourPage = Page("Select Color");
    EXPECT_EQ(colourPage.nameSuffix, ": Color Theme Chip 2");
    auto* sd = static_cast<Blocks::SelectColorPPGData*>(colourPage.dataStack.back());
    // The colour page writes straight into this element, so the vector must not be resized or
    // replaced by a reallocation while that page is open.
    EXPECT_EQ(sd->color, &d.item.colors[2]);
    // A drag in the picker's square writes the chip's colour, which the page makes current.
    const int before = d.item.colors[2];
    const glm::vec2 o = colourPage.pos + glm::vec2{0.0f, 20.0f} + colourPage.form->pos + sd->selector.pos;
    const glm::vec2 a = o + glm::vec2{40.0f, 30.0f}, b = o + glm::vec2{200.0f, 60.0f};
    Drag(a, Steps(a, b, 20));
    Draw();
    EXPECT_NE(d.item.colors[2], before);
    EXPECT_EQ(hub->ThemeColors[2], d.item.colors[2]);
    // Closing the theme page closes its colour page.
    Blocks::PropertyPage& theme = Page("Color Theme");
    // The "Close" message goes first, while the page still exists to pass it on to its colour
    // page; RemovePPG alone would not send it.
    theme.UpdateFunction(theme, "Close", {"DrawBasePPG"});
    ppgm().RemovePPG(theme.index);
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndex("Select Color"), -1);
}

TEST_F(ThemePage, PresetsFrameTheMatchingRowAndCopyTheClickedOne)
{
    Blocks::ColorThemePPGData& d = Open();
    Click(Button(0));
    Draw();
    ASSERT_GE(Blocks::GetPpgIndex("Color Presets"), 0);
    PropertyPage& presets = Page("Color Presets");
    EXPECT_EQ(presets.nameSuffix, ": Color Theme");
    EXPECT_EQ(presets.size, glm::vec2(400, 390));
    auto* pd = static_cast<Blocks::ThemePresetsPPGData*>(presets.dataStack.back());
    ASSERT_EQ(pd->presets.size(), 30u);
    // The default theme is "Basic" row 23.
    EXPECT_EQ(pd->selectedPreset, 22);
    // Clicking a "Biz" row with two secondary colours copies all six.
    pd->category = 1;
    Draw();
    Draw();
    ASSERT_EQ(pd->presets.size(), 36u);
    // Index 14 is the fifteenth row. The rows with secondary colours start at index 13, so this
    // one has six values: four go to the item and two to secondary.
    ThemeSelectionAt(Page("Color Presets"), *pd, 14);
    EXPECT_EQ(d.item.colors, (std::vector<int>{0x23303C, 0x565658, 0x969698, 0xE0E1E3}));
    EXPECT_EQ(d.secondary, (std::vector<int>{0x2242E5, 0x37A5F4}));
    // The click changes only the theme page's data; the frame after it hands the secondary colours
    // on to the hub.
    Draw();
    EXPECT_EQ(hub->ThemeSlots, (std::vector<int>{0x2242E5, 0x37A5F4}));
}

TEST_F(Colours, PresetTablesKeepTheirRowCountsAndTellingRows)
{
    const std::pair<const char*, size_t> counts[] = {{"Basic", 30}, {"Biz", 36}, {"Pop", 32},
                                                     {"Grad", 36},  {"Data", 28}, {"Geo", 18}, {"Other", 30}};
    for (const auto& [tab, n] : counts) {
        const auto& rows = Blocks::PresetThemeRows(tab);
        EXPECT_EQ(rows.size(), n) << tab;
        for (const auto& row : rows)
            EXPECT_GE(row.size(), 4u) << tab;
    }
    EXPECT_EQ(Blocks::PresetThemeRows("Basic")[10], (std::vector<int>{0x1B617B, 0x2085A0, 0x46B1D3, 0xAFDEED, 0xDEDEDE, -1}));
    EXPECT_EQ(Blocks::PresetThemeRows("Geo")[1][3], 0x75C580);
    // Biz rows from the 14th on carry secondary colours; the first 13 none.
    const auto& biz = Blocks::PresetThemeRows("Biz");
    for (size_t k = 0; k < biz.size(); ++k)
        EXPECT_EQ(biz[k][4] >= 0, k >= 13) << k;
    // Pop, Grad, Data and Geo rows have no secondary colours; Grad's left column starts at white.
    for (const char* tab : {"Pop", "Grad", "Data", "Geo"})
        for (const auto& row : Blocks::PresetThemeRows(tab))
            EXPECT_TRUE(row.size() < 5 || (row[4] == -1 && (row.size() < 6 || row[5] == -1))) << tab;
    const auto& grad = Blocks::PresetThemeRows("Grad");
    // The rows are shown two abreast, so the left column has the even indexes.
    for (size_t k = 0; k < grad.size(); k += 2)
        EXPECT_EQ(grad[k][0], 0xFFFFFF) << k;
}

} // namespace
} // namespace pages_test
