// The "Tick Display Data" and "Tick Bounds Data" pages: their validators,
// where they open, and, drawn in the headless harness, how typed values
// reach the editing state a line chart's drawer hands them.
#include "pages/frame/PagesFixture.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "pages/chart/TickKeyFramePages.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;

// Each validator takes the last accepted text and the newly typed text, and may rewrite the typed
// one in place. When it refuses, the typed text becomes a copy of the old one, so the field can go
// on showing a usable value; the tables pair each input with the text expected afterwards.
TEST(TickPageValidators, NumbersPassFramesRoundAndTheRestIsRefused)
{
    struct Case {
        const char* typed;
        bool accepted;
        const char* after; // the text once validated (the old text when refused)
    };
    // Whole numbers keep their spelling, so "7." and "+8" come back as typed, while a fraction or
    // a negative number is replaced by the frame it stands for. The halves go up: "2.5" gives 3
    // and ".5" gives 1, where rounding to the even neighbour would give 2 and 0.
    const Case frames[] = {
        {"2.5", true, "3"},
        {"12.4", true, "12"},
        {"9.5", true, "10"},
        {".5", true, "1"},
        {".4", true, "0"},
        {"7.", true, "7."},
        {"+8", true, "+8"},
        {"-3", true, "0"},    // frames count from 0
        {"-0.4", true, "0"},
        {"18446744073709551615", true, "18446744073709551615"},
        {"18446744073709551616", false, "42"}, // past 64 bits
        {"abc", false, "42"},
        {"1e3", false, "42"},
        {"", false, "42"},
        {" 5", false, "42"},
        {"-.", false, "42"},
        {"1.2.3", false, "42"},
    };
    for (const Case& c : frames) {
        std::string old = "42", text = c.typed;
        EXPECT_EQ(Blocks::ValidateFrame(old, text), c.accepted) << c.typed;
        EXPECT_EQ(text, c.after) << c.typed;
        EXPECT_EQ(old, "42");
    }
    // A one with 400 zeros is made of digits alone, so it passes any check of its form and has to
    // be refused for its size: the largest double is near 1.8e308. The string is a named variable
    // because the table below keeps a pointer to its characters.
    const std::string huge = "1" + std::string(400, '0');
    // Units may be negative or fractional, and an accepted one keeps the typed spelling: ".25" is
    // not rewritten as "0.25".
    const Case units[] = {
        {"10", true, "10"},   {"-2.5", true, "-2.5"}, {".25", true, ".25"}, {"7.", true, "7."},
        {"0", true, "0"},     {"1e3", false, "5"},    {"abc", false, "5"},  {"+.", false, "5"},
        {"", false, "5"},     {"1,5", false, "5"},    {huge.c_str(), false, "5"},
    };
    for (const Case& c : units) {
        std::string old = "5", text = c.typed;
        EXPECT_EQ(Blocks::ValidateUnit(old, text), c.accepted) << c.typed;
        EXPECT_EQ(text, c.after) << c.typed;
    }
}

// Opens the pages on the addresses of an EditState's members and then works them through mouse and
// keyboard. The tests read the results straight from that state, which therefore has to live as
// long as a page that points into it is drawn.
class TickPagesTest : public PagesTest {
protected:
    // What the line drawer keeps while one key frame is edited.
    struct EditState {
        unsigned long frame = 0;
        TickDisplayData ticks;
        std::vector<double> bounds;
        // 0 while nothing has happened, 1 once an edit is stored, 2 when the page asks for the key
        // frame to be deleted. Tests set it back to 0 between edits, or an earlier 1 would hide an
        // edit that was not reported.
        int status = 0;
    };

    std::vector<int> Open(const char* name) { return Blocks::GetPpgIndexes(name); }
    // Without an index the page is looked up by name, which is enough while one such page is open.
    // Tests with several pass a position from Open(), since the pages share the name.
    Blocks::TickDisplayDataPPGData& TickData(int index = -1)
    {
        PropertyPage& page = index < 0 ? Page("Tick Display Data") : pages()[size_t(index)];
        return *static_cast<Blocks::TickDisplayDataPPGData*>(page.dataStack.back());
    }
    Blocks::TickBoundsDataPPGData& BoundsData()
    {
        return *static_cast<Blocks::TickBoundsDataPPGData*>(Page("Tick Bounds Data").dataStack.back());
    }
    // Replaces the text of an input of the named page and leaves it with Enter.
    void Enter(const char* pageName, const Blocks::LabeledTextInput& input, const std::string& text)
    {
        PropertyPage& page = Page(pageName);
        auto* labeled = static_cast<UILib::UIFormLabeledTextInput*>(input.input);
        // The label takes up the left part of the item, so the item's own centre is not the centre
        // of the text field. Half the label's width corrects this: with a label of 60 in an item
        // of 200, the field runs from 60 to 200 and its middle is 100 + 30 = 130.
        Click(Centre(page, {page.form, labeled}) + glm::vec2{labeled->label.dim.x * 0.5f, 0.0f});
        // The click may leave the cursor anywhere in the text, so each round deletes one character
        // on either side of it. This empties a field with up to 24 characters before and 24 after
        // the cursor; a longer text would leave a remainder mixed into the new one.
        for (int i = 0; i < 24; ++i) {
            Key(GLFW_KEY_BACKSPACE);
            Key(GLFW_KEY_DELETE);
        }
        Type(text);
        Key(GLFW_KEY_ENTER);
        Draw();
    }
    glm::vec2 DeleteButton(const char* pageName)
    {
        // The button is found by its place in the form: second item of the last row. The kind
        // check makes a changed layout fail here instead of sending the click to some other item.
        PropertyPage& page = Page(pageName);
        auto* row = static_cast<UILib::UIForm*>(&*page.form->items.back());
        UILib::UIFormItem* button = &*row->items[1];
        EXPECT_EQ(button->kind, UILib::UIFormKindTextButton);
        return Centre(page, {page.form, row, button});
    }
};

// The flip to the left keeps the gap of 20, so a mouse at 560 gives 560 - 20 - 220 = 320, while
// the flip upwards has no gap: 445 - 155 = 290. A page that would end exactly on the window's
// edge, 560 + 20 + 220 = 800, already flips.
TEST_F(TickPagesTest, OpensBesideTheMouseAndOnceForTheSameKeyFrame)
{
    struct Case {
        glm::vec2 mouse, at;
    };
    // The window is 800 x 600; the page 220 x 155.
    const Case cases[] = {
        {{100, 100}, {120, 100}},
        {{559, 100}, {579, 100}},  // 559 + 20 + 220 = 799 still fits
        {{560, 100}, {320, 100}},  // reaches the right edge: left of the mouse
        {{100, 444}, {120, 444}},
        {{100, 445}, {120, 290}},  // reaches the bottom: above the mouse
        {{700, 500}, {460, 345}},
    };
    for (const Case& c : cases) {
        EditState state;
        MoveTo(c.mouse);
        Blocks::OpenTickDisplayDataPPG(&state.frame, &state.ticks, &state.status);
        Blocks::OpenTickBoundsDataPPG(&state.frame, &state.bounds, &state.status);
        for (const char* name : {"Tick Display Data", "Tick Bounds Data"}) {
            PropertyPage& page = Page(name);
            EXPECT_EQ(page.pos, c.at) << name << " at " << c.mouse.x << ", " << c.mouse.y;
            EXPECT_EQ(page.size, glm::vec2(220, 155));
            EXPECT_TRUE(page.pinned);
        }
        Draw();
        // The pages hold addresses inside this round's state, which ends with the round, so they
        // are taken down here. It also lets the next round open new pages at the new mouse
        // position instead of meeting the old ones.
        for (PropertyPage& page : pages())
            page.ExitFunction(page);
        pages().clear();
    }

    // Both states hold equal values, so a page that compared frames or ticks would take them for
    // the same key frame. Two pages for them show that the addresses count.
    EditState one, other;
    Blocks::OpenTickDisplayDataPPG(&one.frame, &one.ticks, &one.status);
    Draw();
    Blocks::OpenTickDisplayDataPPG(&one.frame, &one.ticks, &one.status);
    EXPECT_EQ(Open("Tick Display Data").size(), 1u) << "the same key frame keeps its page";
    Blocks::OpenTickDisplayDataPPG(&other.frame, &other.ticks, &other.status);
    EXPECT_EQ(Open("Tick Display Data").size(), 2u) << "another drawer's key frame gets a page of its own";
    Blocks::OpenTickBoundsDataPPG(&one.frame, &one.bounds, &one.status);
    EXPECT_EQ(Open("Tick Bounds Data").size(), 1u);
    Draw();
}

TEST_F(TickPagesTest, ATickFrameShowsItsUnitsOrGetsOneSetOfZeros)
{
    EditState empty, weighted, full;
    weighted.ticks.Weight = {0.3, 0.7};
    full.frame = 90;
    // The four numbers of a tick set are major start, major unit, minor start and minor unit. The
    // page shows units from the first set, here 2.5 and 0.5, and not the 10 and 2 of the second.
    full.ticks = TickDisplayData{{{5, 2.5, 1, 0.5}, {0, 10, 0, 2}}, {0.4, 0.6}};
    Blocks::OpenTickDisplayDataPPG(&empty.frame, &empty.ticks, &empty.status);
    Blocks::OpenTickDisplayDataPPG(&weighted.frame, &weighted.ticks, &weighted.status);
    Blocks::OpenTickDisplayDataPPG(&full.frame, &full.ticks, &full.status);
    Draw();
    const std::vector<int> open = Open("Tick Display Data");
    ASSERT_EQ(open.size(), 3u);

    // Opening pads the caller's own data through the pointer, so the inputs have a first set to
    // write to.
    ASSERT_EQ(empty.ticks.Data.size(), 1u);
    EXPECT_EQ(empty.ticks.Data[0].MajorUnit, 0);
    EXPECT_EQ(empty.ticks.Data[0].MinorStart, 0);
    EXPECT_EQ(empty.ticks.Weight, std::vector<double>{1.0});
    // A unit of zero is shown as an empty field, whereas frame 0 is a real position and is shown
    // as "0".
    EXPECT_EQ(TickData(open[0]).MajorUnitText, "");
    EXPECT_EQ(TickData(open[0]).MinorUnitText, "");
    EXPECT_EQ(TickData(open[0]).FrameText, "0");
    // The number of weights is brought down to the one set that was added. The weight left over
    // keeps its value of 0.3 and is not scaled up to 1.
    EXPECT_EQ(weighted.ticks.Weight, std::vector<double>{0.3}) << "cut to one weight";

    EXPECT_EQ(TickData(open[2]).FrameText, "90");
    EXPECT_EQ(TickData(open[2]).MajorUnitText, "2.5");
    EXPECT_EQ(TickData(open[2]).MinorUnitText, "0.5");
    EXPECT_EQ(full.ticks.Data.size(), 2u) << "a frame with tick sets is left as it is";
    // The status values in use are 0, 1 and 2, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(empty.status + weighted.status + full.status, 0) << "opening edits nothing";
    EXPECT_EQ(Page("Tick Display Data").form->items.size(), 7u) << "three inputs, three spacers, the button row";
}

TEST_F(TickPagesTest, TypedValuesEditTheTickFrameAndBadTextIsRefused)
{
    EditState state;
    state.frame = 12;
    state.ticks = TickDisplayData{{{5, 2, 1, 0.5}}, {1.0}};
    MoveTo({100, 100});
    Blocks::OpenTickDisplayDataPPG(&state.frame, &state.ticks, &state.status);
    Draw();
    Blocks::TickDisplayDataPPGData& d = TickData();

    // The rounded frame has to arrive in both places: the drawer's number and the text in the
    // field.
    Enter("Tick Display Data", d.FrameInput, "2.5");
    EXPECT_EQ(state.frame, 3u);
    EXPECT_EQ(d.FrameText, "3");
    EXPECT_EQ(state.status, 1);

    for (const char* bad : {"abc", "1e3", "-."}) {
        state.status = 0;
        Enter("Tick Display Data", d.FrameInput, bad);
        EXPECT_EQ(d.FrameText, "3") << bad << " puts the last accepted text back";
        EXPECT_EQ(state.frame, 3u) << bad;
        EXPECT_EQ(state.status, 0) << bad;
    }

    Enter("Tick Display Data", d.MajorUnitInput, "10");
    EXPECT_EQ(state.ticks.Data[0].MajorUnit, 10);
    // A new major unit also moves the major start from 5 to 0. The minor input below does the same
    // with its own start, from 1 to 0, and neither touches the other pair.
    EXPECT_EQ(state.ticks.Data[0].MajorStart, 0);
    EXPECT_EQ(state.ticks.Data[0].MinorStart, 1) << "the minor values stay";
    EXPECT_EQ(state.ticks.Data[0].MinorUnit, 0.5);
    EXPECT_EQ(state.status, 1);

    state.status = 0;
    Enter("Tick Display Data", d.MinorUnitInput, ".25");
    EXPECT_EQ(state.ticks.Data[0].MinorUnit, 0.25);
    EXPECT_EQ(state.ticks.Data[0].MinorStart, 0);
    EXPECT_EQ(state.ticks.Data[0].MajorUnit, 10);
    EXPECT_EQ(state.status, 1);

    state.status = 0;
    Enter("Tick Display Data", d.MinorUnitInput, "1" + std::string(400, '0'));
    // The text put back is the accepted one as it was typed, not the stored number printed anew,
    // which would read differently from ".25".
    EXPECT_EQ(d.MinorUnitText, ".25") << "a number past a double is refused";
    EXPECT_EQ(state.ticks.Data[0].MinorUnit, 0.25);
    EXPECT_EQ(state.status, 0);
    EXPECT_GE(Blocks::GetPpgIndex("Tick Display Data"), 0) << "an edit never closes the page";
}

TEST_F(TickPagesTest, BoundsArePaddedShownWithSixDecimalsAndEdited)
{
    EditState state;
    state.frame = 7;
    state.bounds = {7.5};
    Blocks::OpenTickBoundsDataPPG(&state.frame, &state.bounds, &state.status);
    Draw();
    Blocks::TickBoundsDataPPGData& d = BoundsData();
    // The missing upper bound is filled with 0 in the caller's vector. The two are not put in
    // order: 7.5 stays the lower bound although 0 is smaller.
    EXPECT_EQ(state.bounds, (std::vector<double>{7.5, 0.0}));
    EXPECT_EQ(d.LowerBoundText, "7.500000");
    EXPECT_EQ(d.UpperBoundText, "0.000000");
    EXPECT_EQ(d.ShownBounds, state.bounds);
    EXPECT_EQ(state.status, 0);

    Enter("Tick Bounds Data", d.UpperBoundInput, "12");
    EXPECT_EQ(state.bounds, (std::vector<double>{7.5, 12.0}));
    EXPECT_EQ(state.status, 1);
    state.status = 0;
    Enter("Tick Bounds Data", d.LowerBoundInput, "-3.25");
    EXPECT_EQ(state.bounds, (std::vector<double>{-3.25, 12.0}));
    // The page takes its own edit into ShownBounds, so the next frame does not mistake it for a
    // change by the drawer. Otherwise the typed "12" would be printed again as "12.000000", and
    // the check of the upper text further down would fail.
    EXPECT_EQ(d.ShownBounds, state.bounds);
    EXPECT_EQ(state.status, 1);
    state.status = 0;
    Enter("Tick Bounds Data", d.FrameInput, "-4");
    EXPECT_EQ(state.frame, 0u) << "a negative frame is the first";
    EXPECT_EQ(d.FrameText, "0");
    EXPECT_EQ(state.status, 1);
    state.status = 0;
    Enter("Tick Bounds Data", d.UpperBoundInput, "twelve");
    EXPECT_EQ(d.UpperBoundText, "12");
    EXPECT_EQ(state.bounds[1], 12.0);
    EXPECT_EQ(state.status, 0);
}

TEST_F(TickPagesTest, ValuesChangedByTheDrawerShowOnceInTheNextFrame)
{
    EditState state;
    state.frame = 30;
    state.bounds = {0, 10};
    state.ticks = TickDisplayData{{{0, 1, 0, 0.2}}, {1.0}};
    MoveTo({100, 100});
    Blocks::OpenTickBoundsDataPPG(&state.frame, &state.bounds, &state.status);
    // The mouse moves on so that the pages do not cover each other: the first spans 120 to 340 and
    // the second starts at 420. A click meant for one would otherwise land on whichever lies on
    // top.
    MoveTo({400, 100});
    Blocks::OpenTickDisplayDataPPG(&state.frame, &state.ticks, &state.status);
    Draw();
    Blocks::TickBoundsDataPPGData& b = BoundsData();
    Blocks::TickDisplayDataPPGData& t = TickData();

    // The drawer moves the key and drags its bounds.
    state.frame = 45;
    state.bounds = {-1, 20};
    Draw();
    EXPECT_EQ(b.FrameText, "45");
    EXPECT_EQ(t.FrameText, "45");
    EXPECT_EQ(b.UpperBoundText, "20.000000");
    EXPECT_EQ(b.LowerBoundText, "-1.000000");
    EXPECT_EQ(b.LastFrame, 45u);
    // Once: a text typed afterwards is not overwritten again.
    b.UpperBoundText = "21";
    Draw();
    EXPECT_EQ(b.UpperBoundText, "21");
    // Puts back the text that belongs to the stored bound of 20, so that the later visit to this
    // input finds nothing changed.
    b.UpperBoundText = "20.000000";

    // An empty tick frame put into the copy is padded again before an input writes to it.
    state.ticks = TickDisplayData{};
    Draw();
    ASSERT_EQ(state.ticks.Data.size(), 1u);
    Enter("Tick Display Data", t.MajorUnitInput, "3");
    EXPECT_EQ(state.ticks.Data[0].MajorUnit, 3);
    state.status = 0;

    // Visiting the inputs without typing stores nothing.
    Enter("Tick Bounds Data", b.FrameInput, "45");
    // Enter() really clears the field and types the same characters again. A status of 0 therefore
    // shows that the finished text is compared, not whether keys were pressed.
    Enter("Tick Bounds Data", b.UpperBoundInput, "20.000000");
    EXPECT_EQ(state.status, 0);

    // A NaN bound (from a damaged chart file) shows once and stays editable.
    state.bounds[0] = std::numeric_limits<double>::quiet_NaN();
    Draw();
    const std::string shown = b.LowerBoundText;
    // How a NaN is spelled in text depends on the library, so the test asks merely that the old
    // number is gone.
    EXPECT_NE(shown, "-1.000000");
    // A NaN is unequal even to itself, so a plain comparison with the shown bounds would find a
    // change in each frame and overwrite what the user is typing. The second frame has to leave
    // the text alone.
    Draw();
    EXPECT_EQ(b.LowerBoundText, shown);
    Enter("Tick Bounds Data", b.LowerBoundInput, "2");
    EXPECT_EQ(state.bounds[0], 2.0);
    EXPECT_EQ(state.status, 1);
}

TEST_F(TickPagesTest, DeleteKeyframeAsksForDeletionAndClosesThePage)
{
    for (const char* name : {"Tick Display Data", "Tick Bounds Data"}) {
        EditState state;
        state.frame = 5;
        state.bounds = {0, 1};
        // The sixth character tells the two names apart: 'D' in "Tick Display Data", 'B' in "Tick
        // Bounds Data".
        const bool ticks = name[5] == 'D';
        if (ticks)
            Blocks::OpenTickDisplayDataPPG(&state.frame, &state.ticks, &state.status);
        else
            Blocks::OpenTickBoundsDataPPG(&state.frame, &state.bounds, &state.status);
        Draw();
        Click(DeleteButton(name));
        EXPECT_EQ(state.status, 2) << name;
        EXPECT_LT(Blocks::GetPpgIndex(name), 0) << name << " closes";
        // The page asks for the deletion through the status and leaves the key frame's data as it
        // is; removing it is up to the owner of the state.
        EXPECT_EQ(state.frame, 5u);
    }

    // A press in the frame in which an edited input lets go of the focus is
    // dropped: the edit is stored, the page stays, and a second press deletes.
    EditState state;
    state.frame = 5;
    state.ticks = TickDisplayData{{{0, 1, 0, 0.5}}, {1.0}};
    Blocks::OpenTickDisplayDataPPG(&state.frame, &state.ticks, &state.status);
    Draw();
    Blocks::TickDisplayDataPPGData& d = TickData();
    PropertyPage& page = Page("Tick Display Data");
    auto* labeled = static_cast<UILib::UIFormLabeledTextInput*>(d.MajorUnitInput.input);
    Click(Centre(page, {page.form, labeled}) + glm::vec2{labeled->label.dim.x * 0.5f, 0.0f});
    // Backspace removes the "1" shown for the major unit and "4" takes its place. Enter is left
    // out on purpose, so the input still has the focus when the button is pressed.
    Key(GLFW_KEY_BACKSPACE);
    Type("4");
    ASSERT_TRUE(*d.MajorUnitInput.focusFlag);
    Click(DeleteButton("Tick Display Data"));
    EXPECT_EQ(state.ticks.Data[0].MajorUnit, 4);
    EXPECT_EQ(state.status, 1);
    ASSERT_GE(Blocks::GetPpgIndex("Tick Display Data"), 0) << "the press was dropped";
    Click(DeleteButton("Tick Display Data"));
    EXPECT_EQ(state.status, 2);
    EXPECT_LT(Blocks::GetPpgIndex("Tick Display Data"), 0);
}

TEST_F(TickPagesTest, ASheetChangeOrTheDrawerGoingClosesThePage)
{
    EditState kept;
    auto gone = std::make_unique<EditState>();
    Blocks::OpenTickDisplayDataPPG(&kept.frame, &kept.ticks, &kept.status);
    Blocks::OpenTickBoundsDataPPG(&gone->frame, &gone->bounds, &gone->status);
    Blocks::OpenTickDisplayDataPPG(&gone->frame, &gone->ticks, &gone->status);
    Draw();
    ASSERT_EQ(pages().size(), 3u);

    // The drawer goes in the middle of a frame: its pages forget it at once
    // and close; the pages drawn after that never reach the freed state.
    During([&] {
        // The status address identifies the drawer, so one call covers both of its pages, the
        // bounds and the tick page. It has to come before the reset, while no page has yet met a
        // freed state.
        Blocks::CloseTickKeyFramePagesFor(&gone->status);
        gone.reset();
    });
    for (int i = 0; i < 3; ++i)
        Draw();
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(pages()[0].name, "Tick Display Data");
    EXPECT_EQ(TickData().Status, &kept.status) << "another drawer's page stays";

    struct Case {
        const char* message;
        std::vector<std::string> args;
        int answer;
    };
    // A selection message without sheet names, the deletion of a sheet and a chart update leave
    // the page open and are answered with 0. The selection message with two names further down is
    // answered with 1 and closes it.
    const Case ignored[] = {{"DispatchSheetSelection", {}, 0},
                            {"DeleteSheet", {"Sales"}, 0},
                            {"UpdateChart", {"Other", "Sales"}, 0}};
    for (const Case& c : ignored) {
        EXPECT_EQ(Blocks::UpdateTickDisplayDataPPG(Page("Tick Display Data"), c.message, c.args), c.answer)
            << c.message;
        Draw();
        ASSERT_EQ(pages().size(), 1u) << c.message;
    }
    EXPECT_EQ(Blocks::UpdateTickDisplayDataPPG(Page("Tick Display Data"), "DispatchSheetSelection", {"Sales", "Work"}),
              1);
    Draw();
    EXPECT_TRUE(pages().empty());
    // Closing in this way reports neither an edit nor a deletion, so the drawer keeps its key
    // frame unchanged.
    EXPECT_EQ(kept.status, 0);
}

} // namespace
} // namespace pages_test
