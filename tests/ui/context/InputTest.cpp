// Input edges over frames, the ordered event queue (nothing a slow frame
// receives is lost or reordered), double clicks and the pointer queries.
#include <gtest/gtest.h>

#include <cmath>

#include <GLFW/glfw3.h>

#include "support/TestEnv.h"
#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

struct ButtonFrame {
    std::vector<UiEvent> events;
    int leftState;
    bool down;
    bool dragStart;
    bool release;
    bool downOrRelease;
};

TEST(UiInput, LeftButtonEdgesOverFrames)
{
    UiHarness ui;
    const std::vector<ButtonFrame> frames = {
        {{}, 0, false, false, false, false},
        {{UiEvent::ButtonDown(0)}, 1, true, true, false, true},  // went down
        {{}, 0, true, false, false, true},                        // held
        {{}, 0, true, false, false, true},
        {{UiEvent::ButtonUp(0)}, 2, false, false, true, true},    // released
        {{}, 0, false, false, false, false},
        // pressed and released between two updates: a down frame, then a release frame
        {{UiEvent::ButtonDown(0), UiEvent::ButtonUp(0)}, 1, true, true, false, true},
        {{}, 2, false, false, true, true},
        {{}, 0, false, false, false, false},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ui.Frame(frames[i].events);
        EXPECT_EQ(UILibIS->leftState, frames[i].leftState);
        EXPECT_EQ(MouseDown(), frames[i].down);
        EXPECT_EQ(DragStart(), frames[i].dragStart);
        EXPECT_EQ(MouseRelease(), frames[i].release);
        EXPECT_EQ(MouseDownOrRelease(0), frames[i].downOrRelease);
        EXPECT_EQ(AnyMouseDown(), frames[i].down);
    }
}

TEST(UiInput, EachButtonHasItsOwnEdges)
{
    UiHarness ui;
    ui.Frame({UiEvent::ButtonDown(1)});
    EXPECT_TRUE(RightDragStart());
    EXPECT_TRUE(DragStartLR());
    EXPECT_FALSE(DragStart());
    EXPECT_FALSE(MiddleDragStart());
    EXPECT_TRUE(RightMouseDown());
    EXPECT_TRUE(AnyMouseDown());
    EXPECT_FALSE(MouseDownOrRelease(0));
    EXPECT_TRUE(MouseDownOrRelease(1));

    ui.Frame({UiEvent::ButtonDown(2), UiEvent::ButtonUp(1)});
    EXPECT_TRUE(MiddleDragStart());
    EXPECT_TRUE(MiddleMouseDown());
    EXPECT_FALSE(DragStartLR());
    EXPECT_TRUE(RightMouseRelease());
    EXPECT_EQ(UILibIS->rightState, 2);
    EXPECT_TRUE(MouseDownOrRelease(1));
    EXPECT_TRUE(MouseDownOrRelease(2));

    ui.Frame({UiEvent::ButtonUp(2)});
    EXPECT_EQ(UILibIS->middleState, 2);
    EXPECT_TRUE(MouseDownOrRelease(2));
    EXPECT_FALSE(AnyMouseDown());
}

struct KeyFrame {
    std::vector<UiEvent> events;
    int key;
    int prevKey;
    int keyState;
    bool held;
    const char* typed = ""; // every character the frame applied
};

std::string TypedAscii()
{
    std::string out;
    for (char32_t c : UITypedText())
        out.push_back(static_cast<char>(c));
    return out;
}

void RunKeyFrames(UiHarness& ui, const std::vector<KeyFrame>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ui.Frame(frames[i].events);
        EXPECT_EQ(UILibIS->key, frames[i].key);
        EXPECT_EQ(GetKeyDown(), frames[i].key);
        EXPECT_EQ(UILibIS->prevKey, frames[i].prevKey);
        EXPECT_EQ(UILibIS->keyState, frames[i].keyState);
        EXPECT_EQ(UILibIS->keyHeld, frames[i].held);
        EXPECT_EQ(TypedAscii(), frames[i].typed);
        EXPECT_EQ(UILibIS->typedChar, frames[i].typed[0]) << "the first character typed";
    }
}

TEST(UiInput, KeyQueueGivesOneTransitionPerFrame)
{
    UiHarness ui;
    const int A = GLFW_KEY_A, B = GLFW_KEY_B;
    RunKeyFrames(ui, {
        {{UiEvent::KeyDown(A), UiEvent::KeyDown(B)}, A, 0, 1, true}, // A pressed
        {{}, 0, A, 2, false},                                       // A ended by B's press
        {{}, B, 0, 1, true},                                        // B pressed
        {{}, B, B, 0, true},                                        // B held
        {{UiEvent::KeyUp(B)}, 0, B, 2, false},                      // B released
        {{}, 0, 0, 0, false},
    });
}

TEST(UiInput, ReleaseOfAnotherKeyEndsTheHeldKey)
{
    UiHarness ui;
    const int A = GLFW_KEY_A, C = GLFW_KEY_C;
    RunKeyFrames(ui, {
        {{UiEvent::KeyDown(A)}, A, 0, 1, true},
        {{UiEvent::KeyUp(C)}, 0, A, 2, false},
        {{UiEvent::KeyUp(A)}, 0, 0, 0, false}, // a lone release does not press anything
    });
}

TEST(UiInput, AConsumedKeyIsForgottenButTheQueueStays)
{
    UiHarness ui;
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_X), UiEvent::KeyDown(GLFW_KEY_Y)});
    ASSERT_EQ(UILibIS->key, GLFW_KEY_X);
    UILibIS->clearKeyEvents = true;
    ui.Frame();
    EXPECT_EQ(UILibIS->key, 0);
    EXPECT_EQ(UILibIS->prevKey, 0);
    EXPECT_EQ(UILibIS->keyState, 0);
    EXPECT_FALSE(UILibIS->keyHeld);
    EXPECT_FALSE(UILibIS->clearKeyEvents);
    ui.Frame(); // the queued Y press is the user's next key
    EXPECT_EQ(UILibIS->key, GLFW_KEY_Y);
    EXPECT_EQ(UILibIS->keyState, 1);
}

TEST(UiInput, ModifierFlagsFollowLeftAndRightKeys)
{
    UiHarness ui;
    struct Case {
        int key;
        bool InputStateData::*flag;
    };
    const Case cases[] = {
        {GLFW_KEY_LEFT_SHIFT, &InputStateData::shiftDown},    {GLFW_KEY_RIGHT_SHIFT, &InputStateData::shiftDown},
        {GLFW_KEY_LEFT_CONTROL, &InputStateData::ctrlDown},   {GLFW_KEY_RIGHT_CONTROL, &InputStateData::ctrlDown},
        {GLFW_KEY_LEFT_ALT, &InputStateData::altDown},        {GLFW_KEY_RIGHT_ALT, &InputStateData::altDown},
        {GLFW_KEY_LEFT_SUPER, &InputStateData::superDown},    {GLFW_KEY_RIGHT_SUPER, &InputStateData::superDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        UIRecordKey(c.key, GLFW_PRESS);
        UIRecordKey(c.key, GLFW_REPEAT); // repeats are not queued
        UIRecordKey(c.key, GLFW_RELEASE);
        EXPECT_EQ(UILibIS->events.size(), 2u);
        EXPECT_FALSE(UILibIS->*c.flag) << "the flag follows the key when a frame applies it";
        ui.Frame();
        EXPECT_TRUE(UILibIS->*c.flag);
        ui.Frame();
        EXPECT_FALSE(UILibIS->*c.flag);
    }
}

// Ctrl+C typed within one slow frame: the C press must still see Ctrl down,
// though Ctrl was let go before the frame came.
TEST(UiInput, ModifiersChangeInOrderWithTheirKeys)
{
    UiHarness ui;
    ui.Feed({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(GLFW_KEY_C), UiEvent::KeyUp(GLFW_KEY_C),
             UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    bool sawCtrlC = false;
    for (int i = 0; i < 8; ++i) {
        ui.Frame();
        if (UILibIS->keyState == UIEdgeDown && UILibIS->key == GLFW_KEY_C)
            sawCtrlC = UILibIS->ctrlDown;
    }
    EXPECT_TRUE(sawCtrlC);
    EXPECT_FALSE(UILibIS->ctrlDown);
    EXPECT_TRUE(UILibIS->events.empty());
}

struct ClickCase {
    const char* name;
    double gapMs; // between the first release and the second
    bool doubleClick;
};

TEST(UiInput, DoubleClickNeedsTwoReleasesBetween10And300Ms)
{
    // The gaps are those between the events, not between the frames that
    // apply them: two clicks queued within one slow frame still count.
    const ClickCase cases[] = {
        {"too fast", 5.0, false},
        {"quick", 100.0, true},
        {"just under", 299.0, true},
        {"too slow", 400.0, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.SetFrameMs(40.0);
        ui.Feed({UiEvent::ButtonDown(0), UiEvent::ButtonUp(0), UiEvent::WaitMs(c.gapMs), UiEvent::ButtonDown(0),
                 UiEvent::ButtonUp(0)});
        const bool releases[] = {false, true, false, true};
        for (int frame = 0; frame < 4; ++frame) {
            ui.Frame();
            EXPECT_EQ(MouseRelease(), releases[frame]) << "frame " << frame;
            EXPECT_EQ(DoubleClicked(), frame == 3 && c.doubleClick) << "frame " << frame;
        }
    }
}

// Two clicks at (100, 100), a frame for each press and release.
void DoubleClickAt100(UiHarness& ui)
{
    ui.Frame({UiEvent::Move(100, 100), UiEvent::ButtonDown(0)});
    ui.Frame({UiEvent::ButtonUp(0)});
    ui.Frame({UiEvent::ButtonDown(0)});
    ui.Frame({UiEvent::ButtonUp(0)});
}

TEST(UiInput, DoubleClickIsForgottenOnceTheMouseMoves)
{
    UiHarness ui;
    DoubleClickAt100(ui);
    ASSERT_TRUE(DoubleClicked());
    ui.Frame({UiEvent::Move(103, 97)}); // components cancel: kept
    EXPECT_TRUE(DoubleClicked());
    EXPECT_EQ(GetMouseDelta(), glm::vec2(3, -3));
    ui.Frame({UiEvent::Move(104, 97)}); // +1: kept
    EXPECT_TRUE(DoubleClicked());
    ui.Frame({UiEvent::Move(106, 97)}); // +2: cleared
    EXPECT_FALSE(DoubleClicked());
}

// An empty cell double-clicked has no word to select, so the flag stays;
// typing ends the gesture, or the first character typed would be selected a
// frame later and replaced by the second. Modifiers alone keep it (a
// Shift-double-click is still one).
TEST(UiInput, DoubleClickIsForgottenOnceAKeyIsTyped)
{
    struct Case {
        const char* name;
        std::vector<UiEvent> events;
        bool kept;
    } cases[] = {
        {"a letter", {UiEvent::KeyDown(GLFW_KEY_S), UiEvent::Char('s'), UiEvent::KeyUp(GLFW_KEY_S)}, false},
        {"a character without a key", {UiEvent::Char(0xE9)}, false},
        {"Backspace", {UiEvent::KeyDown(GLFW_KEY_BACKSPACE), UiEvent::KeyUp(GLFW_KEY_BACKSPACE)}, false},
        {"Shift alone", {UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT), UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        DoubleClickAt100(ui);
        ASSERT_TRUE(DoubleClicked());
        ui.Frame(); // nothing happens: the flag waits for a reader
        ASSERT_TRUE(DoubleClicked());
        ui.Feed(c.events);
        for (int frame = 0; frame < 3; ++frame)
            ui.Frame();
        EXPECT_EQ(DoubleClicked(), c.kept);
    }
}

// A click on one cell, then soon a click on the next: two clicks, not a
// double click (typing into the second cell would select what was typed).
TEST(UiInput, QuickClicksInTwoPlacesAreNoDoubleClick)
{
    struct Case {
        const char* name;
        double x;
        bool doubleClick;
    } cases[] = {{"same place", 100, true}, {"one pixel over", 101, true}, {"the next cell", 250, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.SetFrameMs(40.0);
        ui.Feed({UiEvent::Move(100, 100), UiEvent::ButtonDown(0), UiEvent::ButtonUp(0), UiEvent::WaitMs(100),
                 UiEvent::Move(c.x, 100), UiEvent::ButtonDown(0), UiEvent::ButtonUp(0)});
        bool seen = false;
        for (int frame = 0; frame < 6; ++frame) {
            ui.Frame();
            seen = seen || DoubleClicked();
        }
        EXPECT_EQ(seen, c.doubleClick);
    }
}

TEST(UiInput, WheelStepsOfAFrameAddUpAndTheFirstReaderTakesThem)
{
    UiHarness ui;
    ui.Frame({UiEvent::Scroll(1.0), UiEvent::Scroll(-3.0)});
    EXPECT_TRUE(AnyScroll());
    EXPECT_TRUE(AnyScroll()); // not consumed
    EXPECT_EQ(GetMouseScroll(), -2.0f);
    EXPECT_EQ(GetMouseScroll(), 0.0f);
    EXPECT_FALSE(AnyScroll());
    UILibIS->wheel = std::nanf("");
    EXPECT_TRUE(AnyScroll());
    // Steps on both sides of a click are not held back by it.
    ui.Frame({UiEvent::Scroll(1.0), UiEvent::ButtonDown(0), UiEvent::Scroll(2.0)});
    EXPECT_TRUE(DragStart());
    EXPECT_EQ(GetMouseScroll(), 3.0f);
}

TEST(UiInput, OverStateUsesInclusiveMinAndExclusiveMaxEdges)
{
    UiHarness ui;
    const ImRect r(10, 20, 50, 60);
    struct Case {
        double x, y;
        bool over;
    };
    const Case cases[] = {{10, 20, true}, {30, 40, true}, {50, 40, false}, {30, 60, false},
                          {49.9, 59.9, true}, {9.9, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ui.Frame({UiEvent::Move(c.x, c.y)});
        EXPECT_EQ(GetOverState(r), c.over);
    }
}

TEST(UiInput, LocalMouseIsRelativeToTheCurrentWindow)
{
    UiHarness ui;
    ui.SetWindowPos({100.0f, 50.0f});
    glm::vec2 local{}, global{};
    glm::dvec2 exact{};
    ui.Frame({UiEvent::Move(130.25, 75.5)}, [&] {
        local = GetLocalMousePos();
        global = GetGlobalMousePos();
        exact = GetMousePosD();
    });
    EXPECT_EQ(global, glm::vec2(130.25f, 75.5f));
    EXPECT_EQ(GetMousePos(), global);
    EXPECT_EQ(exact, glm::dvec2(130.25, 75.5));
    EXPECT_EQ(local, glm::vec2(30.25f, 25.5f));
}

TEST(UiInput, ActiveStateHeldFromPressUntilRelease)
{
    UiHarness ui;
    const ImGuiID id = 0x1234;
    auto frame = [&](std::vector<UiEvent> events, bool hovered) {
        bool active = false;
        ui.Frame(events, [&] { active = GetActiveState(hovered, id); });
        return active;
    };
    EXPECT_FALSE(frame({}, true));                        // hovered without a press
    EXPECT_FALSE(frame({UiEvent::ButtonDown(0)}, false)); // press elsewhere
    frame({UiEvent::ButtonUp(0)}, false);
    EXPECT_TRUE(frame({UiEvent::ButtonDown(0)}, true));   // press on it
    EXPECT_TRUE(frame({}, false));                        // held, even when the mouse left it
    EXPECT_FALSE(frame({UiEvent::ButtonUp(0)}, true));    // released: active id cleared
    EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, 0u);
}

TEST(UiInput, LogKeyStateTracesOneTabSeparatedLine)
{
    UiHarness ui;
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_K)});
    tarvo::test::DebugTraceCapture capture;
    LogKeyState("frame");
    UISetInputStatePointer(nullptr);
    LogKeyState("nothing"); // no input record: no line
    UISetInputStatePointer(&ui.Context()->input);
    EXPECT_EQ(capture.Text(), "frame\tK\t0\t1\t1\n");
}

TEST(UiInput, UpdateWithoutInputRecordDoesNothing)
{
    UiHarness ui;
    InputStateData& input = ui.Context()->input;
    input.leftDown = true;
    UISetInputStatePointer(nullptr);
    UIInputUpdate();
    EXPECT_EQ(input.leftState, 0);
    EXPECT_FALSE(input.leftDownPrev);
    UISetInputStatePointer(&input);
    UIInputUpdate();
    EXPECT_EQ(input.leftState, 1);
}

std::vector<UiEvent> Keystroke(int key, char c)
{
    return {UiEvent::KeyDown(key), UiEvent::Char(unsigned(c)), UiEvent::KeyUp(key)};
}

std::vector<UiEvent> Joined(std::initializer_list<std::vector<UiEvent>> parts)
{
    std::vector<UiEvent> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Characters typed between two frames arrive in one frame, with the last
// typed key's press; its release follows in the next frame. A key that types
// nothing, Ctrl or a click ends the typing: what comes after it waits.
TEST(UiInput, TypingBetweenTwoFramesArrivesInOneFrame)
{
    const int A = GLFW_KEY_A, B = GLFW_KEY_B, C = GLFW_KEY_C, H = GLFW_KEY_H;
    const int Back = GLFW_KEY_BACKSPACE, Shift = GLFW_KEY_LEFT_SHIFT, Ctrl = GLFW_KEY_LEFT_CONTROL;
    struct Case {
        const char* name;
        std::vector<UiEvent> events; // all queued before the first frame
        std::vector<KeyFrame> frames;
    };
    const Case cases[] = {
        {"abc typed between two updates",
         Joined({Keystroke(A, 'a'), Keystroke(B, 'b'), Keystroke(C, 'c')}),
         {{{}, C, 0, 1, true, "abc"}, {{}, 0, C, 2, false}, {{}, 0, 0, 0, false}}},
        {"keys rolled over: b pressed before a is let go",
         {UiEvent::KeyDown(A), UiEvent::Char('a'), UiEvent::KeyDown(B), UiEvent::Char('b'), UiEvent::KeyUp(A),
          UiEvent::KeyUp(B)},
         {{{}, B, 0, 1, true, "ab"}, {{}, 0, B, 2, false}, {{}, 0, 0, 0, false}}},
        {"b still held when the frame comes",
         {UiEvent::KeyDown(A), UiEvent::Char('a'), UiEvent::KeyUp(A), UiEvent::KeyDown(B), UiEvent::Char('b')},
         {{{}, B, 0, 1, true, "ab"}, {{}, B, B, 0, true}, {{UiEvent::KeyUp(B)}, 0, B, 2, false}}},
        {"a character with no key and the keystroke after it",
         {UiEvent::Char('x'), UiEvent::KeyDown(A), UiEvent::Char('a')},
         {{{}, A, 0, 1, true, "xa"}, {{}, A, A, 0, true}}},
        {"a doubled letter: the second comes as a repeat, a character only",
         {UiEvent::KeyDown(A), UiEvent::Char('a'), UiEvent::Char('a'), UiEvent::KeyUp(A)},
         {{{}, A, 0, 1, true, "aa"}, {{}, 0, A, 2, false}, {{}, 0, 0, 0, false}}},
        {"Shift within the typing changes only the characters",
         Joined({Keystroke(A, 'a'), {UiEvent::KeyDown(Shift)}, Keystroke(H, 'H'), {UiEvent::KeyUp(Shift)},
                 Keystroke(B, 'b')}),
         {{{}, B, 0, 1, true, "aHb"}, {{}, 0, B, 2, false}}},
        {"Backspace needs its own frame: the typing after it waits",
         Joined({Keystroke(A, 'a'), {UiEvent::KeyDown(Back), UiEvent::KeyUp(Back)}, Keystroke(B, 'b')}),
         {{{}, A, 0, 1, true, "a"},
          {{}, 0, A, 2, false},
          {{}, Back, 0, 1, true},
          {{}, 0, Back, 2, false},
          {{}, B, 0, 1, true, "b"},
          {{}, 0, B, 2, false}}},
        {"Ctrl ends the typing",
         Joined({Keystroke(A, 'a'), {UiEvent::KeyDown(Ctrl), UiEvent::KeyDown(C)}}),
         {{{}, A, 0, 1, true, "a"}, {{}, 0, A, 2, false}, {{}, Ctrl, 0, 1, true}, {{}, 0, Ctrl, 2, false},
          {{}, C, 0, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.Feed(c.events);
        RunKeyFrames(ui, c.frames);
        EXPECT_FALSE(UIInputPending());
    }
}

// The queue keeps every code point whole, whatever its size: one typed
// with an unknown key (xdotool's keysym, an input method) or with a key.
TEST(UiInput, TypedCodePointsBeyondOneByteArriveWhole)
{
    const int A = GLFW_KEY_A;
    struct Case {
        const char* name;
        std::vector<UiEvent> events;
        std::u32string typed;
    };
    const Case cases[] = {
        {"e acute, euro and check mark without keys",
         {UiEvent::Char(0xE9), UiEvent::Char(0x20AC), UiEvent::Char(0x2713)}, U"\u00e9\u20ac\u2713"},
        {"letters numbered like key codes", {UiEvent::Char(0x101), UiEvent::Char(0x15C)}, U"\u0101\u015c"},
        {"beyond the basic plane", {UiEvent::Char(0x1F600)}, U"\U0001F600"},
        {"with the unknown key's press before each",
         {UiEvent::KeyDown(GLFW_KEY_UNKNOWN), UiEvent::Char(0x20AC), UiEvent::KeyUp(GLFW_KEY_UNKNOWN),
          UiEvent::KeyDown(A), UiEvent::Char('a')},
         U"\u20aca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.Feed(c.events);
        ui.Frame();
        EXPECT_EQ(UITypedText(), c.typed);
        EXPECT_EQ(char32_t(UILibIS->typedChar), c.typed[0]) << "the first character typed";
    }
}

TEST(UiInput, AClickIsSeenWhereItHappened)
{
    UiHarness ui;
    // Pressed at A, dragged to B and let go there, all before one frame.
    ui.Feed({UiEvent::Move(10, 20), UiEvent::ButtonDown(0), UiEvent::Move(50, 60), UiEvent::Move(70, 80),
             UiEvent::ButtonUp(0), UiEvent::Move(90, 95)});
    ui.Frame();
    EXPECT_TRUE(DragStart());
    EXPECT_EQ(GetMousePos(), glm::vec2(10, 20));
    ui.Frame();
    // The drag's last moves are seen with the button held, so what follows
    // the drag ends where the pointer let go; the release comes next.
    EXPECT_TRUE(MouseDown()) << "the moves before the release are seen held";
    EXPECT_FALSE(MouseRelease());
    EXPECT_EQ(GetMousePos(), glm::vec2(70, 80));
    EXPECT_EQ(GetMouseDelta(), glm::vec2(60, 60));
    ui.Frame();
    EXPECT_TRUE(MouseRelease()) << "the release follows the moves before it";
    EXPECT_EQ(GetMousePos(), glm::vec2(70, 80)) << "where it happened";
    ui.Frame();
    EXPECT_EQ(UILibIS->leftState, 0);
    EXPECT_EQ(GetMousePos(), glm::vec2(90, 95));
    EXPECT_FALSE(UIInputPending());
    EXPECT_FALSE(DoubleClicked());
}

TEST(UiInput, ConsumedKeyIsForgottenAndTheKeysQueuedBehindItStay)
{
    UiHarness ui;
    const int A = GLFW_KEY_A, B = GLFW_KEY_B, T = GLFW_KEY_TAB;
    // Tab taken by a reader while a and its character wait: nothing waiting is lost.
    ui.Frame(Joined({{UiEvent::KeyDown(T), UiEvent::KeyUp(T)}, Keystroke(A, 'a')}));
    ASSERT_EQ(UILibIS->key, T);
    UILibIS->clearKeyEvents = true;
    ui.Feed(Keystroke(B, 'b'));
    RunKeyFrames(ui, {{{}, 0, 0, 0, false},  // Tab forgotten; its release changes nothing
                      {{}, B, 0, 1, true, "ab"},
                      {{}, 0, B, 2, false}});
    EXPECT_FALSE(UIInputPending());
}

// A text field consumes the key of every character it takes, as the
// single-line input does; the Enter typed at the end of a fast burst must
// still reach it, and the burst takes no more frames than its Enter needs.
TEST(UiInput, TextTypedInABurstKeepsItsEnter)
{
    UiHarness ui;
    const int E = GLFW_KEY_ENTER;
    ui.Feed(Joined({Keystroke(GLFW_KEY_A, 'a'), Keystroke(GLFW_KEY_B, 'b'), Keystroke(GLFW_KEY_C, 'c'),
                    {UiEvent::KeyDown(E), UiEvent::KeyUp(E)}}));
    std::string typed;
    bool entered = false;
    int frames = 0;
    for (; frames < 20 && !entered; ++frames) {
        ui.Frame();
        if (!UITypedText().empty()) {
            typed += TypedAscii();
            UIConsumeTypedText();
            EXPECT_TRUE(UITypedText().empty()) << "no later reader sees it";
        } else if (UILibIS->key == E && UILibIS->keyState == UIEdgeDown) {
            entered = true;
            UILibIS->clearKeyEvents = true;
        }
    }
    EXPECT_EQ(typed, "abc");
    EXPECT_TRUE(entered);
    EXPECT_LE(frames, 3) << "the characters in one frame, the consumed key forgotten, then Enter";
}

TEST(UiInput, ModifiersQueuedBehindAConsumedKeyStillApply)
{
    UiHarness ui;
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_X), UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT), UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    UILibIS->clearKeyEvents = true;
    for (int frame = 0; frame < 4; ++frame)
        ui.Frame();
    EXPECT_FALSE(UIInputPending());
    EXPECT_FALSE(UILibIS->shiftDown) << "the shift press and its release both applied, in order";
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(GLFW_KEY_C)});
    UILibIS->clearKeyEvents = true;
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(UILibIS->ctrlDown) << "a consumed Ctrl is still held";
    EXPECT_EQ(UILibIS->key, GLFW_KEY_C);
}

// Enter in one cell, a click on another and typing there, all before one
// frame: each reader sees them in the order they came.
TEST(UiInput, KeysAndClicksTakeTurns)
{
    UiHarness ui;
    const int E = GLFW_KEY_ENTER;
    ui.Feed(Joined({{UiEvent::KeyDown(E), UiEvent::KeyUp(E), UiEvent::Move(40, 50), UiEvent::ButtonDown(0),
                     UiEvent::ButtonUp(0)},
                    Keystroke(GLFW_KEY_EQUAL, '=')}));
    ui.Frame();
    EXPECT_EQ(UILibIS->key, E);
    EXPECT_EQ(UILibIS->leftState, 0) << "the click waits for the key's frame to end";
    ui.Frame();
    EXPECT_EQ(UILibIS->keyState, UIEdgeReleased);
    EXPECT_EQ(UILibIS->leftState, 0);
    ui.Frame();
    EXPECT_TRUE(DragStart());
    EXPECT_EQ(GetMousePos(), glm::vec2(40, 50));
    EXPECT_EQ(UILibIS->typedChar, 0);
    ui.Frame();
    EXPECT_TRUE(MouseRelease());
    EXPECT_EQ(UILibIS->typedChar, 0) << "the typing waits for the click to end";
    ui.Frame();
    EXPECT_EQ(UILibIS->typedChar, '=');
    EXPECT_EQ(UILibIS->key, GLFW_KEY_EQUAL);

    // And the other way round: a key typed before a click is seen first.
    ui.Feed(Joined({Keystroke(GLFW_KEY_A, 'a'), {UiEvent::ButtonDown(0)}}));
    ui.Frame();
    ui.Frame();
    EXPECT_EQ(UILibIS->typedChar, 'a');
    EXPECT_EQ(UILibIS->leftState, 0);
    ui.Frame();
    EXPECT_EQ(UILibIS->keyState, UIEdgeReleased);
    ui.Frame();
    EXPECT_TRUE(DragStart());
}

TEST(UiInput, MovesAndWheelStepsInARowAreKeptAsOne)
{
    UiHarness ui;
    for (int i = 0; i < 10000; ++i)
        UIRecordCursorPos(i, 2 * i);
    for (int i = 0; i < 100; ++i)
        UIRecordScroll(0.5);
    EXPECT_EQ(UILibIS->events.size(), 2u);
    ui.Frame();
    EXPECT_EQ(GetMousePos(), glm::vec2(9999, 19998));
    EXPECT_EQ(GetMouseScroll(), 50.0f);
}

TEST(UiInput, AFullQueueDropsNewEventsAndSaysSo)
{
    UiHarness ui;
    tarvo::test::StdoutCapture capture;
    // Characters of a key repeating while no frame comes.
    for (int i = 0; i < 70000; ++i)
        UIRecordChar('a' + i % 26);
    EXPECT_EQ(UILibIS->events.size(), 65536u);
    EXPECT_EQ(UILibIS->events.back().code, 'a' + 65535 % 26) << "the oldest are kept, in order";
    EXPECT_EQ(capture.Text(), "Input queue full: events are dropped until frames catch up\n");
    ui.Frame();
    EXPECT_EQ(UILibIS->typedChar, 'a');
    EXPECT_EQ(UILibIS->typedText.size(), 65536u) << "every kept character, in one frame";
}

} // namespace

namespace {

// A click, then soon a press, a drag and a release: a drag, never a
// double click, wherever it ends (back at the click too); a second click
// where the first was stays a double click. Everything is queued before
// the first frame, as slow frames find it.
TEST(UiInput, APressADragAndAReleaseAreNoDoubleClick)
{
    struct Case {
        const char* name;
        std::vector<UiEvent> second; // after the first click at (100, 100)
        bool doubleClick;
    } cases[] = {
        {"a second click", {UiEvent::ButtonDown(0), UiEvent::ButtonUp(0)}, true},
        {"a drag away", {UiEvent::ButtonDown(0), UiEvent::Move(140, 100), UiEvent::ButtonUp(0)}, false},
        {"a drag away and back",
         {UiEvent::ButtonDown(0), UiEvent::Move(160, 130), UiEvent::Move(100, 100), UiEvent::ButtonUp(0)}, false},
        {"a diagonal drag", {UiEvent::ButtonDown(0), UiEvent::Move(110, 90), UiEvent::ButtonUp(0)}, false},
        {"a move away and back between the clicks",
         {UiEvent::Move(180, 100), UiEvent::Move(100, 100), UiEvent::ButtonDown(0), UiEvent::ButtonUp(0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.SetFrameMs(450.0);
        std::vector<UiEvent> events{UiEvent::Move(100, 100), UiEvent::ButtonDown(0), UiEvent::ButtonUp(0),
                                    UiEvent::WaitMs(60)};
        events.insert(events.end(), c.second.begin(), c.second.end());
        ui.Feed(events);
        bool seen = false;
        for (int frame = 0; frame < 10; ++frame) {
            ui.Frame();
            seen = seen || DoubleClicked();
        }
        EXPECT_EQ(seen, c.doubleClick);
    }
}

// The window asks where the pointer is only when no move told it: after
// a move, and again once the pointer left the window.
TEST(UiInput, ThePointerIsKnownFromMovesUntilItLeavesTheWindow)
{
    UiHarness ui;
    UILibIS->cursorKnown = false;
    EXPECT_FALSE(UICursorKnown());
    UIRecordCursorPos(10, 10);
    EXPECT_TRUE(UICursorKnown());
    UIRecordCursorLeft();
    EXPECT_FALSE(UICursorKnown());
}

} // namespace
