// The section list: where new sections go, focus and hover looks, removal
// and moves through the header buttons, swaps and the owner's naming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/frame/PagesFixture.h"
#include "pages/frame/SectionList.h"
#include "ui/forms/UIFormBuilders.h"

namespace pages_test {
namespace {

// Tests drive a SectionListUI without mouse input: they set a header button's flag or a section
// form's hovered flag by hand, run CheckEvents once, and read the result from the list's public
// state. Section names carry the order in which sections were made, so comparing the name list
// shows where an insertion, removal or swap put each one. Focus and hover are checked both as
// indices and as the colours left on the section forms. The page form has to exist before the list
// is initialised on it, and is deleted before the base fixture tears down.
struct SeriesRecord {
    std::string name;
};

class SectionListTest : public PagesTest {
protected:
    // Built directly and not through the page manager, so it is not among the layer's pages:
    // frames do not draw it, and the base TearDown loop does not close it.
    Blocks::PropertyPage page{"Edit Series", false, {0, 0}, {300, 400}, 0};
    Blocks::SectionListUI<SeriesRecord> list;

    void SetUp() override
    {
        PagesTest::SetUp();
        page.MakeNewForm(0);
        // The owner names a new series after the count including it.
        list.NewSectionFunc = [this](UILib::UIForm& form, SeriesRecord& r) {
            // The number is the count at that moment, not a running id, so it can come back: after
            // Series3 of three is removed, the next section is Series3 again.
            r.name = "Series" + std::to_string(list.Sections.size());
            UILib::AddText(form, r.name);
        };
        list.InitSectionList(page.form, "Chart Data", true, "");
    }
    void TearDown() override
    {
        // The base loop runs exit hooks for the layer's pages only, so this page's form is deleted
        // here, while the hub still exists.
        page.DeletePPGForm();
        PagesTest::TearDown();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& s : list.Sections)
            out.push_back(s->name);
        return out;
    }
    // The tests tie four borders to states: 0xE9F0F4 plain, 0xCFDCE5 focused, 0xD7DBDD hovered,
    // 0xBBC6CD hovered and focused. The index is not range-checked.
    int BorderOf(int i) const { return list.SectionForms[size_t(i)]->borderColour; }
    // Parallel lists, the list form's items in the same order, one focused look.
    void ExpectConsistent() const
    {
        // Fatal checks, because the loop indexes all three lists by one count. They leave only
        // this helper; the calling test goes on.
        ASSERT_EQ(list.SectionForms.size(), list.Sections.size());
        ASSERT_EQ(list.ListForm->items.size(), list.Sections.size());
        for (size_t i = 0; i < list.SectionForms.size(); ++i) {
            EXPECT_EQ(list.ListForm->items[i], list.SectionForms[i]);
            // The stored index has to follow the position after every insertion, removal and swap.
            EXPECT_EQ(list.ListForm->items[i]->index, int(i));
            const bool focused = int(i) == list.Focused;
            EXPECT_EQ(list.SectionForms[i]->bgColour, focused ? 0xEAEFF3 : 0xF8FAFB) << i;
        }
    }
    // Takes one of the list's own flags by reference, so CheckEvents sees it as a click. The
    // result is the changed flag; whether the event was handled is dropped. Nothing here resets
    // the button flag afterwards.
    bool Press(bool& button)
    {
        button = true;
        bool changed = false;
        list.CheckEvents(page, changed);
        return changed;
    }
};

TEST_F(SectionListTest, HeaderHasTitleButtonsAndListForm)
{
    ASSERT_NE(list.Header, nullptr);
    EXPECT_EQ(list.Header->text, "Chart Data");
    EXPECT_EQ(list.HelpText, nullptr);
    ASSERT_NE(list.ListForm, nullptr);
    EXPECT_EQ(page.form->items.back(), list.ListForm);
    // Down, up, remove, add in a right-aligned row.
    UILib::UIForm* buttons = static_cast<UILib::UIForm*>(list.HeaderForm->items.back());
    // The third argument of InitSectionList decides this: true gives four buttons, false gives the
    // two counted for the second list below.
    EXPECT_EQ(buttons->items.size(), 4u);

    Blocks::PropertyPage other{"Events", false, {0, 0}, {300, 400}, 1};
    other.MakeNewForm(0);
    Blocks::SectionListUI<SeriesRecord> events;
    events.InitSectionList(other.form, "", false, "Drag a rectangle to define a camera view.");
    ASSERT_NE(events.HelpText, nullptr);
    EXPECT_TRUE(events.HelpText->wrap);
    EXPECT_EQ(static_cast<UILib::UIForm*>(events.HeaderForm->items.back())->items.size(), 2u);
    // This page is local to the test, so no TearDown reaches its form.
    other.DeletePPGForm();
}

TEST_F(SectionListTest, AddPlacesAfterTheFocusedSectionOrAtTheEnd)
{
    list.AddSection(); // nothing focused: appended
    EXPECT_EQ(list.Focused, 0);
    list.AddSection();
    list.AddSection();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series1", "Series2", "Series3"}));
    EXPECT_EQ(list.Focused, 2);
    ExpectConsistent();

    // The last focused: appended.
    list.AddSection();
    EXPECT_EQ(Names().back(), "Series4");
    EXPECT_EQ(list.Focused, 3);

    // A middle section focused: right after it.
    list.SetFocused(-5);
    EXPECT_EQ(list.Focused, 0); // clamped
    list.SetFocused(1);
    list.AddSection();
    // Series2 at index 1 had the focus, so the fifth section lands at index 2 and takes the focus
    // with it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series1", "Series2", "Series5", "Series3", "Series4"}));
    EXPECT_EQ(list.Focused, 2);
    ExpectConsistent();
}

TEST_F(SectionListTest, AddAboveGoesBeforeTheFocusedSection)
{
    list.AddAbove = true;
    list.AddSection(); // nothing focused: on top, focused
    EXPECT_EQ(list.Focused, 0);
    EXPECT_EQ(BorderOf(0), 0xCFDCE5);
    list.AddSection(); // first focused: on top again
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series2", "Series1"}));
    EXPECT_EQ(list.Focused, 0);
    EXPECT_EQ(BorderOf(1), 0xE9F0F4);
    list.SetFocused(1);
    list.AddSection(); // before the focused one
    // Series1 was focused at index 1. The new section takes that index and the focus, and Series1
    // moves down to 2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series2", "Series3", "Series1"}));
    EXPECT_EQ(list.Focused, 1);
    ExpectConsistent();
}

TEST_F(SectionListTest, RemoveFocusesTheNextOrLastAndNeverEmpties)
{
    list.AddSection();
    // Removing the only section reports a change, yet one section remains and has the focus.
    EXPECT_TRUE(Press(list.RemoveClicked));
    EXPECT_EQ(list.LastEvent, Blocks::SectionEventRemove);
    EXPECT_EQ(list.LastEventIndex, 0);
    ASSERT_EQ(list.Sections.size(), 1u);
    EXPECT_EQ(list.Focused, 0);
    ExpectConsistent();

    list.AddSection();
    list.AddSection(); // three, last focused
    Press(list.RemoveClicked);
    // Index 2 was removed and has no follower, so the focus falls back to the new last index.
    EXPECT_EQ(list.Focused, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series1", "Series2"}));
    list.AddSection();
    list.SetFocused(1);
    Press(list.RemoveClicked); // the middle: the follower takes its place
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series1", "Series3"}));
    EXPECT_EQ(list.Focused, 1);
    ExpectConsistent();
}

TEST_F(SectionListTest, RemovingTheHoveredFocusedSectionPassesTheHover)
{
    for (int i = 0; i < 3; ++i)
        list.AddSection();
    list.SetFocused(1);
    list.SetOver(1);
    EXPECT_EQ(BorderOf(1), 0xBBC6CD);
    Press(list.RemoveClicked);
    // The indices stay at 1 but now mean Series3, which moved up into the removed section's place.
    EXPECT_EQ(list.Over, 1);
    EXPECT_EQ(list.Focused, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series1", "Series3"}));
    EXPECT_EQ(BorderOf(0), 0xE9F0F4);
    // Focused while hovered keeps the focused look.
    EXPECT_EQ(BorderOf(1), 0xCFDCE5);
}

TEST_F(SectionListTest, MovesSwapNeighboursAndReportNoChangeAtTheEnds)
{
    for (int i = 0; i < 3; ++i)
        list.AddSection();
    list.SetFocused(0);
    EXPECT_TRUE(Press(list.UpClicked) == false);
    // The event is recorded even though nothing moved, so only the changed flag tells whether the
    // order is different.
    EXPECT_EQ(list.LastEvent, Blocks::SectionEventUp);
    EXPECT_EQ(list.LastEventIndex, 0);
    EXPECT_TRUE(Press(list.DownClicked));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series2", "Series1", "Series3"}));
    // The focus goes with the moved section, here Series1 from index 0 to 1.
    EXPECT_EQ(list.Focused, 1);
    ExpectConsistent();
    list.SetFocused(2);
    EXPECT_FALSE(Press(list.DownClicked));
    EXPECT_EQ(list.LastEvent, Blocks::SectionEventDown);
    EXPECT_TRUE(Press(list.UpClicked));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Series2", "Series3", "Series1"}));
    ExpectConsistent();
}

TEST_F(SectionListTest, ReorderRefusesBadPairs)
{
    for (int i = 0; i < 3; ++i)
        list.AddSection();
    struct Case {
        int from, to;
        bool swapped;
    };
    // Refused are a section with itself, an index one past the end of three, and a negative one.
    // The last pair shows that a swap need not be between neighbours.
    for (const Case& c : {Case{1, 1, false}, Case{0, 3, false}, Case{-1, 0, false}, Case{0, 2, true}}) {
        const std::vector<std::string> before = Names();
        EXPECT_EQ(list.ReorderSection(c.from, c.to), c.swapped) << c.from << "->" << c.to;
        EXPECT_EQ(Names() != before, c.swapped);
    }
    // The focus stays on the index and not on the section: after 0 and 2 are swapped, index 2
    // holds Series1 where it held Series3.
    EXPECT_EQ(list.Focused, 2);
    ExpectConsistent();
}

TEST_F(SectionListTest, MouseFocusesAndHoversAndLeavingRestoresTheLook)
{
    for (int i = 0; i < 2; ++i)
        list.AddSection();
    bool handled = false;
    bool changed = false;
    During([&] {
        list.SectionForms[0]->hovered = true;
        handled = list.CheckEvents(page, changed);
    });
    EXPECT_TRUE(handled);
    EXPECT_FALSE(changed);
    EXPECT_EQ(list.Over, 0);
    // Hovering section 0 leaves the focus on section 1.
    EXPECT_EQ(list.Focused, 1);
    EXPECT_EQ(BorderOf(0), 0xD7DBDD);
    // Hover arriving on the focused section gives the hovered-focused look.
    During([&] {
        list.SectionForms[0]->hovered = false;
        // Both flags change before one check, so that check must restore the old section's plain
        // border as well as mark the new one.
        list.SectionForms[1]->hovered = true;
        handled = list.CheckEvents(page, changed);
    });
    EXPECT_EQ(BorderOf(1), 0xBBC6CD);
    EXPECT_EQ(BorderOf(0), 0xE9F0F4);
    During([&] {
        list.SectionForms[1]->hovered = false;
        handled = list.CheckEvents(page, changed);
    });
    // With nothing hovered the event counts as not handled, although the check still resets Over
    // and the border.
    EXPECT_FALSE(handled);
    EXPECT_EQ(list.Over, -1);
    EXPECT_EQ(BorderOf(1), 0xCFDCE5);
}

} // namespace
} // namespace pages_test
