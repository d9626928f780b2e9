// Input edges over frames, the key queue, double clicks and the pointer queries.
#include <gtest/gtest.h>

#include <cmath>

#include <GLFW/glfw3.h>

#include "support/TestEnv.h"
#include "ui/core/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

struct ButtonFrame {
    std::vector<UiEvent> events;
    // 1 in the frame where the button went down, 2 in the frame where it came up, and 0 otherwise.
    // A held button also reads 0, so only the down flag tells it from an idle one.
    int leftState;
    bool down;
    bool dragStart;
    bool release;
    bool downOrRelease;
};

TEST(UiInput, LeftButtonEdgesOverFrames)
{
    // One harness serves all the frames, since an edge is the difference between the button's
    // state now and at the previous update. The order of the table rows therefore matters.
    UiHarness ui;
    const std::vector<ButtonFrame> frames = {
        {{}, 0, false, false, false, false},
        {{UiEvent::ButtonDown(0)}, 1, true, true, false, true},  // went down
        {{}, 0, true, false, false, true},                        // held
        {{}, 0, true, false, false, true},
        {{UiEvent::ButtonUp(0)}, 2, false, false, true, true},    // released
        {{}, 0, false, false, false, false},
        // pressed and released between two updates: no edge at all
        {{UiEvent::ButtonDown(0), UiEvent::ButtonUp(0)}, 0, false, false, false, false},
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
    // The LR query accepts a press of the left or the right button. The middle press in the next
    // frame does not count for it.
    EXPECT_TRUE(DragStartLR());
    EXPECT_FALSE(DragStart());
    EXPECT_FALSE(MiddleDragStart());
    EXPECT_TRUE(RightMouseDown());
    EXPECT_TRUE(AnyMouseDown());
    EXPECT_FALSE(MouseDownOrRelease(0));
    EXPECT_TRUE(MouseDownOrRelease(1));

    // A press and a release of different buttons fall in the same frame, and neither hides the
    // other.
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
    // The key taken as down in this frame, or 0 when there is none. prevKey is the value this
    // field had one frame earlier.
    int key;
    int prevKey;
    // 1 when a key was pressed, 2 when it ended, and 0 when nothing changed, whether a key is held
    // or not.
    int keyState;
    bool held;
};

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
    }
}

TEST(UiInput, KeyQueueGivesOneTransitionPerFrame)
{
    // Both presses arrive in frame 0, but B stays queued until A has been reported as ended. Code
    // that looks once per frame thus sees A pressed, A ended and B pressed as three separate
    // steps, with B two frames late.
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
    // One key is tracked at a time, and the release of any key ends it. When A itself comes up
    // later, nothing is held any more, so that release gives no second edge.
    UiHarness ui;
    const int A = GLFW_KEY_A, C = GLFW_KEY_C;
    RunKeyFrames(ui, {
        {{UiEvent::KeyDown(A)}, A, 0, 1, true},
        {{UiEvent::KeyUp(C)}, 0, A, 2, false},
        {{UiEvent::KeyUp(A)}, 0, 0, 0, false}, // a lone release does not press anything
    });
}

TEST(UiInput, ClearKeyEventsDropsQueueAndKeyFields)
{
    UiHarness ui;
    // The update takes the X press and leaves Y waiting in the queue, so the clear has both a
    // current key and a pending event to drop.
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_X), UiEvent::KeyDown(GLFW_KEY_Y)});
    ASSERT_EQ(UILibIS->key, GLFW_KEY_X);
    // The request is carried out by the next update, which also resets the flag. A caller sets it
    // once and need not take it back.
    UILibIS->clearKeyEvents = true;
    ui.Frame();
    EXPECT_EQ(UILibIS->key, 0);
    EXPECT_EQ(UILibIS->prevKey, 0);
    EXPECT_EQ(UILibIS->keyState, 0);
    EXPECT_FALSE(UILibIS->keyHeld);
    EXPECT_TRUE(UILibIS->keyEvents.empty());
    EXPECT_FALSE(UILibIS->clearKeyEvents);
    ui.Frame(); // the queued Y press is gone
    EXPECT_EQ(UILibIS->key, 0);
}

TEST(UiInput, ModifierFlagsFollowLeftAndRightKeys)
{
    UiHarness ui;
    struct Case {
        int key;
        // A member pointer lets each row name the flag its key drives, so the left and right keys
        // can share one.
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
        // Keys are recorded directly, with no frame in between. The flags therefore change at
        // recording time, and the queue is not drained while the loop runs.
        UIRecordKey(c.key, GLFW_PRESS);
        EXPECT_TRUE(UILibIS->*c.flag);
        UIRecordKey(c.key, GLFW_REPEAT); // repeats are not queued
        UIRecordKey(c.key, GLFW_RELEASE);
        EXPECT_FALSE(UILibIS->*c.flag);
    }
    // Eight keys with one press and one release each make 16 events.
    EXPECT_EQ(UILibIS->keyEvents.size(), 16u);
}

struct ClickCase {
    const char* name;
    double gapMs; // between the first release and the second
    bool doubleClick;
};

TEST(UiInput, DoubleClickNeedsTwoReleasesBetween10And300Ms)
{
    const ClickCase cases[] = {
        {"too fast", 5.0, false},
        {"quick", 100.0, true},
        {"just under", 299.0, true},
        {"too slow", 400.0, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        // Both clicks fall inside a single frame, where the per-frame button state shows no edge
        // at all. The double click must therefore come from the times of the recorded releases.
        // The second press and release follow the wait directly, so the wait is the gap between
        // the releases.
        ui.Frame({UiEvent::ButtonDown(0), UiEvent::ButtonUp(0), UiEvent::WaitMs(c.gapMs), UiEvent::ButtonDown(0),
                  UiEvent::ButtonUp(0)});
        EXPECT_EQ(DoubleClicked(), c.doubleClick);
    }
}

TEST(UiInput, DoubleClickIsForgottenOnceTheMouseMoves)
{
    // The moves below are judged by the sum of the delta's components, not by distance. (3,-3)
    // adds up to 0 and is kept though it is over 4 pixels long, (1,0) gives 1 and is kept, and
    // (2,0) gives 2 and clears the double click.
    UiHarness ui;
    ui.Frame({UiEvent::Move(100, 100), UiEvent::ButtonDown(0)});
    ui.Frame({UiEvent::ButtonUp(0)});
    ui.Frame({UiEvent::ButtonDown(0)});
    ui.Frame({UiEvent::ButtonUp(0)});
    ASSERT_TRUE(DoubleClicked());
    ui.Frame({UiEvent::Move(103, 97)}); // components cancel: kept
    EXPECT_TRUE(DoubleClicked());
    EXPECT_EQ(GetMouseDelta(), glm::vec2(3, -3));
    ui.Frame({UiEvent::Move(104, 97)}); // +1: kept
    EXPECT_TRUE(DoubleClicked());
    ui.Frame({UiEvent::Move(106, 97)}); // +2: cleared
    EXPECT_FALSE(DoubleClicked());
}

TEST(UiInput, WheelIsConsumedByTheFirstReader)
{
    UiHarness ui;
    ui.Frame({UiEvent::Scroll(1.0), UiEvent::Scroll(-3.0)}); // the latest event wins
    EXPECT_TRUE(AnyScroll());
    EXPECT_TRUE(AnyScroll()); // not consumed
    // Reading the wheel sets it back to 0, so a second reader in the same frame gets nothing.
    // AnyScroll looks without taking. The value is -3, not the sum -2 of the two events.
    EXPECT_EQ(GetMouseScroll(), -3.0f);
    EXPECT_EQ(GetMouseScroll(), 0.0f);
    EXPECT_FALSE(AnyScroll());
    // NaN compares unequal to 0, so it counts as scrolling.
    UILibIS->wheel = std::nanf("");
    EXPECT_TRUE(AnyScroll());
}

TEST(UiInput, OverStateUsesInclusiveMinAndExclusiveMaxEdges)
{
    UiHarness ui;
    const ImRect r(10, 20, 50, 60);
    struct Case {
        double x, y;
        bool over;
    };
    // With the max edges left out, two rectangles side by side do not both claim a pointer on
    // their common edge. Here x=50 and y=60 are outside, while the corner (10,20) is inside.
    const Case cases[] = {{10, 20, true}, {30, 40, true}, {50, 40, false}, {30, 60, false},
                          {49.9, 59.9, true}, {9.9, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        UIRecordCursorPos(c.x, c.y);
        EXPECT_EQ(GetOverState(r), c.over);
    }
}

TEST(UiInput, LocalMouseIsRelativeToTheCurrentWindow)
{
    UiHarness ui;
    ui.SetWindowPos({100.0f, 50.0f});
    glm::vec2 local{}, global{};
    glm::dvec2 exact{};
    // The positions are read inside the frame body, where there is a current window to be relative
    // to. Local is 130.25-100=30.25 and 75.5-50=25.5. These fractions are exact in a float, so
    // plain equality works.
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
    // Runs one frame and asks for the active state once inside it, as a widget would. The hover
    // flag is passed in, so it need not match the real pointer position.
    auto frame = [&](std::vector<UiEvent> events, bool hovered) {
        bool active = false;
        ui.Frame(events, [&] { active = GetActiveState(hovered, id); });
        return active;
    };
    EXPECT_FALSE(frame({}, true));                        // hovered without a press
    EXPECT_FALSE(frame({UiEvent::ButtonDown(0)}, false)); // press elsewhere
    // The button has to come up first, or the next press would not be a new edge.
    frame({UiEvent::ButtonUp(0)}, false);
    EXPECT_TRUE(frame({UiEvent::ButtonDown(0)}, true));   // press on it
    EXPECT_TRUE(frame({}, false));                        // held, even when the mouse left it
    EXPECT_FALSE(frame({UiEvent::ButtonUp(0)}, true));    // released: active id cleared
    // 0 is ImGui's value for no active item, so another widget can take the role.
    EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, 0u);
}

TEST(UiInput, LogKeyStatePrintsOneTabSeparatedLine)
{
    UiHarness ui;
    ui.Frame({UiEvent::KeyDown(GLFW_KEY_K)});
    // Capturing starts after the frame, so the text holds just what the log calls print.
    tarvo::test::StdoutCapture capture;
    LogKeyState("frame");
    UISetInputStatePointer(nullptr);
    LogKeyState("nothing"); // no input record: no line
    // The input pointer is shared by the whole library, so it is put back once the null case has
    // run.
    UISetInputStatePointer(&ui.Context()->input);
    EXPECT_EQ(capture.Text(), "frame\tK\t0\t1\t1\n");
}

TEST(UiInput, UpdateWithoutInputRecordDoesNothing)
{
    UiHarness ui;
    // The record is kept by reference, because it cannot be reached through the library's pointer
    // while that is null.
    InputStateData& input = ui.Context()->input;
    input.leftDown = true;
    UISetInputStatePointer(nullptr);
    UIInputUpdate();
    EXPECT_EQ(input.leftState, 0);
    // The skipped update must leave the previous state alone too. Had it copied leftDown here, the
    // update below would see a held button and report 0 instead of the press.
    EXPECT_FALSE(input.leftDownPrev);
    UISetInputStatePointer(&input);
    UIInputUpdate();
    EXPECT_EQ(input.leftState, 1);
}

} // namespace
