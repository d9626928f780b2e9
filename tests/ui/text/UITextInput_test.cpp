// The single-line text and password input: hand-over between owners, hooks
// that refuse, write-back, mouse carets and selections, word selection, the
// caret blink and the password input's clipboard rule.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/context/UILibContext.h"
#include "ui/text/UITextInput.h"
#include "ui/text/UITextKeys.h"
#include "ui/support/UiHarness.h"

namespace ui_text_input_test {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Drives the single-line input from outside: tests hand it a local string with Start, feed events
// through Frame or Type, and read the shared textInput state of the harness context. Typed
// characters gather in State().inputText and reach the owning string only when the input ends,
// through UIInputTextExitFocus or another successful Start, so several tests check both strings.
// Owners are locals of the test body, so whatever input is left must be dropped, not written back,
// once the body returns. Modifier keys and the double click flag are set directly in the context,
// and the clipboard is a fake held in this namespace.
constexpr float kAdvance = 7.0f;
const ImRect kBox(100, 50, 300, 70); // the harness window sits at (0, 0)

// Unset means no clipboard content, which FakeGet reports as a null pointer; a copied empty string
// stays distinct from that. It sits outside the fixture because the hooks are plain functions
// without access to one.
std::optional<std::string> fakeClipboard;
// The returned pointer leads into fakeClipboard and is good only until the next FakeSet or reset.
const char* FakeGet() { return fakeClipboard ? fakeClipboard->c_str() : nullptr; }
void FakeSet(const char* text) { fakeClipboard = text; }

class TextInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake outlives each fixture, so without the reset one test would start with what
        // another had copied.
        fakeClipboard.reset();
        UISetClipboardHooks(&FakeGet, &FakeSet);
        harness_.SetFrameMs(10.0);
    }
    void TearDown() override
    {
        // The test's strings are already destroyed here. Forgetting the current handle ends the
        // input without the write-back that UIInputTextExitFocus would do into a dead string.
        UIInputTextForget(UIInputTextGetFocusHandle());
        UISetClipboardHooks(nullptr, nullptr);
    }
    UITextInputState& State() { return harness_.Context()->textInput; }
    // Returns false when a hook refuses. The hooks go in by address, so callers keep the function
    // objects alive for as long as the input runs.
    bool Start(std::string* target, int kind = UIInputTextKind, std::function<bool()>* enter = nullptr,
               std::function<bool(bool)>* exit = nullptr)
    {
        return UIInputTextInitFocus(target, kBox, 0, 0x000000, kind, "field", enter, exit, nullptr);
    }
    // One overlay frame; returns the vertex count it drew.
    int Frame(const std::vector<UiEvent>& events = {}, bool password = false)
    {
        int count = 0;
        ImDrawData* d = harness_.Frame(events, [&] { password ? UIDrawPasswordInput() : UIDrawTextInput(); });
        for (int i = 0; i < d->CmdListsCount; ++i)
            count += d->CmdLists[i]->VtxBuffer.Size;
        // The vertices are counted before the frame is closed, while the draw data of this frame
        // is still the current one.
        harness_.EndFrame();
        return count;
    }
    void Type(const std::string& text, bool password = false)
    {
        for (char c : text) {
            // Each character gets a frame of its own because the input acts on one key per frame.
            // The cast keeps a byte above 127 from turning into a negative code where char is
            // signed.
            Frame({UiEvent::Char(static_cast<unsigned char>(c))}, password);
            Frame({}, password);
        }
    }
    // Global x of caret position k in the box.
    static float PosX(int k) { return kBox.Min.x + kAdvance * float(k); }

    UiHarness harness_;
};

TEST_F(TextInput, HandOverWritesTheFirstOwnersText)
{
    std::string first = "alpha", second = "beta";
    ASSERT_TRUE(Start(&first));
    EXPECT_EQ(UIInputTextGetFocusHandle(), &first);
    // The caret starts at 0, so typed text lands in front: "alpha" becomes "Xalpha".
    Type("X");
    EXPECT_EQ(first, "alpha") << "written only when the input ends";
    // Starting a second input ends the first one, and that is what writes "Xalpha" back.
    ASSERT_TRUE(Start(&second));
    EXPECT_EQ(first, "Xalpha");
    EXPECT_EQ(UIInputTextGetFocusHandle(), &second);
    EXPECT_EQ(State().inputText, "beta");
    Type("Y");
    // Ending without commit still writes back; only the hook sees commit.
    EXPECT_TRUE(UIInputTextExitFocus(false));
    EXPECT_EQ(second, "Ybeta");
    EXPECT_EQ(UIInputTextGetFocusHandle(), nullptr);
    // After the end the state is back at rest: kind 0 is no input, and a selection end of -1 is no
    // selection.
    EXPECT_EQ(State().inputKind, 0);
    EXPECT_EQ(State().inputSelEnd, -1);
    EXPECT_FLOAT_EQ(State().inputScale, 1.0f);
}

TEST_F(TextInput, HooksMayRefuse)
{
    std::string first = "one", second = "two";
    bool allowExit = false;
    std::vector<bool> commits;
    // The hook records what it is told before answering. A hand-over asks with commit false, the
    // explicit exit below with true, which gives the expected {false, true}.
    std::function<bool(bool)> exit = [&](bool commit) {
        commits.push_back(commit);
        return allowExit;
    };
    ASSERT_TRUE(Start(&first, UIInputTextKind, nullptr, &exit));
    // The first owner's refusal stops the hand-over as a whole, so the second input never starts
    // and the handle stays on the first string.
    EXPECT_FALSE(Start(&second));
    EXPECT_EQ(UIInputTextGetFocusHandle(), &first);
    EXPECT_FALSE(UIInputTextExitFocus(true));
    EXPECT_EQ(UIInputTextGetFocusHandle(), &first);
    EXPECT_EQ(commits, (std::vector<bool>{false, true}));
    allowExit = true;
    EXPECT_TRUE(UIInputTextExitFocus(true));

    // A refusing enter hook leaves no input and writes nothing.
    std::string name;
    // The name is read inside the hook to show that the state is already filled in when the hook
    // is asked; the refusal then has to undo it.
    std::function<bool()> enter = [&] {
        name = harness_.Context()->textInput.inputName;
        return false;
    };
    second = "two";
    EXPECT_FALSE(Start(&second, UIInputTextKind, &enter));
    EXPECT_EQ(name, "field");
    EXPECT_EQ(UIInputTextGetFocusHandle(), nullptr);
    EXPECT_EQ(State().inputKind, 0);
    EXPECT_EQ(second, "two");
}

TEST_F(TextInput, AGoneOwnerIsNeverWrittenThrough)
{
    auto owner = std::make_unique<std::string>("gone");
    ASSERT_TRUE(Start(owner.get()));
    Type("Z");
    // The order matters: the input must let go of the pointer while the string still exists, and
    // only then may the owner be freed.
    UIInputTextForget(owner.get());
    owner.reset();
    EXPECT_EQ(UIInputTextGetFocusHandle(), nullptr);
    std::string next = "next";
    EXPECT_TRUE(Start(&next)); // would write through the freed string otherwise
    EXPECT_TRUE(UIInputTextExitFocus(true));
    EXPECT_EQ(next, "next");
    // Forgetting another string leaves the input alone.
    ASSERT_TRUE(Start(&next));
    std::string other;
    UIInputTextForget(&other);
    EXPECT_EQ(UIInputTextGetFocusHandle(), &next);
}

TEST_F(TextInput, ZeroByteEndsTheText)
{
    // The explicit length keeps all five bytes; built from the literal alone, the string would
    // already stop at the zero. Ending the input then shortens the target itself to "ab".
    std::string target("ab\0cd", 5);
    ASSERT_TRUE(Start(&target));
    EXPECT_EQ(State().inputText, "ab");
    EXPECT_TRUE(UIInputTextExitFocus(true));
    EXPECT_EQ(target, "ab");
}

TEST_F(TextInput, MouseCaretsAndSelections)
{
    // Each inner list of frames holds the events of one frame, so a press and its release are seen
    // by separate draws. A selEnd of -1 expects a bare caret.
    struct Case {
        const char* name;
        std::vector<std::vector<UiEvent>> frames;
        bool shift;
        int caret, selEnd;
    };
    // Halfway down the box, which spans 50 to 70. With 7 units per character, PosX(2) + 1 is 115,
    // just inside the character at index 2, while 250 lies far beyond the five letters.
    const float y = 60.0f;
    const std::vector<Case> cases = {
        {"press on a character", {{UiEvent::Move(PosX(2) + 1, y), UiEvent::ButtonDown()}, {UiEvent::ButtonUp()}},
         false, 2, -1},
        {"press right of the text", {{UiEvent::Move(250, y), UiEvent::ButtonDown()}, {UiEvent::ButtonUp()}}, false,
         5, -1},
        {"shift press right of the text selects to the end",
         {{UiEvent::Move(250, y), UiEvent::ButtonDown()}, {UiEvent::ButtonUp()}},
         true, 1, 5},
        {"drag right to left ends ordered",
         {{UiEvent::Move(PosX(4), y), UiEvent::ButtonDown()}, {UiEvent::Move(PosX(1), y)}, {UiEvent::ButtonUp()}, {}},
         false, 1, 4},
        {"press and release in place leaves no selection",
         {{UiEvent::Move(PosX(3), y), UiEvent::ButtonDown()}, {}, {UiEvent::ButtonUp()}, {}}, false, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = "hello";
        ASSERT_TRUE(Start(&target));
        // Gives the shift press its fixed end: from caret 1, a press past the text selects 1 to 5.
        // The other cases must move away from it.
        State().inputCaret = 1;
        harness_.Context()->input.shiftDown = c.shift;
        for (const auto& events : c.frames)
            Frame(events);
        harness_.Context()->input.shiftDown = false;
        EXPECT_EQ(State().inputCaret, c.caret);
        EXPECT_EQ(State().inputSelEnd, c.selEnd);
        EXPECT_TRUE(State().inputActive);
        harness_.AdvanceMs(1000); // no double click with the next case
        // The target dies with this iteration, so the input has to end first; the next Start would
        // otherwise write back into it.
        UIInputTextExitFocus(true);
    }
    // A press elsewhere hides the caret; typing still edits.
    std::string target = "ab";
    ASSERT_TRUE(Start(&target));
    Frame({UiEvent::Move(600, 400), UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    // inputActive covers only the visible caret. The handle and the caret position 0 survive the
    // outside press, so "c" still goes in front of "ab".
    EXPECT_FALSE(State().inputActive);
    Type("c");
    EXPECT_EQ(State().inputText, "cab");
}

TEST_F(TextInput, DoubleClickSelectsTheWord)
{
    struct Case {
        std::string text;
        int caret;
        int pos, end;
    };
    // In "x=foo(bar)" the word bar spans 6 to 9, end exclusive. Caret 5 stands on the opening
    // bracket, a delimiter, and takes the word after it.
    const Case cases[] = {
        {"x=foo(bar)", 7, 6, 9},
        {"x=foo(bar)", 5, 6, 9},
        {"x=foo(bar)", 0, 0, 1},
        {"ab cd", 4, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.caret));
        // pos goes in as the caret and comes out as the word's start; end is left at -1 when there
        // is nothing to select, as for the empty text.
        int pos = c.caret, end = -1;
        UISelectBetweenDelim(c.text, pos, end);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(end, c.end);
    }
    int pos = 0, end = -1;
    UISelectBetweenDelim("", pos, end);
    EXPECT_EQ(end, -1);

    std::string target = "foo bar";
    ASSERT_TRUE(Start(&target));
    State().inputCaret = 5;
    harness_.Context()->input.doubleClicked = true;
    Frame();
    EXPECT_EQ(State().inputCaret, 4);
    EXPECT_EQ(State().inputSelEnd, 7);
    // The draw uses the flag up, so one double click selects once and does not repeat in the next
    // frame.
    EXPECT_FALSE(harness_.Context()->input.doubleClicked);
}

TEST_F(TextInput, CaretShowsAfterAKeyThenBlinks)
{
    std::string target = "ab";
    ASSERT_TRUE(Start(&target));
    // Frames now take no time, so only AdvanceMs moves the blink: shown at 0 ms after the key,
    // hidden at 700, shown again at 1350.
    harness_.SetFrameMs(0.0);
    Frame({UiEvent::Char('c')});
    const int withCaret = Frame();
    harness_.AdvanceMs(700);
    const int hidden = Frame();
    harness_.AdvanceMs(650);
    EXPECT_EQ(Frame(), withCaret);
    // The text is the same in all three frames, so the difference is the caret alone, one
    // rectangle of four vertices.
    EXPECT_EQ(hidden + 4, withCaret);
}

TEST_F(TextInput, OneKeyPerFrame)
{
    std::string target = "ab";
    ASSERT_TRUE(Start(&target));
    // Calls the harness directly because the Frame helper draws once per frame. Were the key to
    // act on both draws, the text would be "xxab".
    harness_.Frame({UiEvent::Char('x')}, [] {
        UIDrawTextInput();
        UIDrawTextInput(); // the key already acted this frame
    });
    harness_.EndFrame();
    EXPECT_EQ(State().inputText, "xab");
    EXPECT_EQ(State().inputChanged, 0) << "cleared at the end of the frame";
}

TEST_F(TextInput, PasswordShowsStarsAndNeverCopies)
{
    std::string secret = "hunter2";
    ASSERT_TRUE(Start(&secret, UIInputPassword));
    harness_.Context()->input.ctrlDown = true;
    Frame({UiEvent::KeyDown(GLFW_KEY_A)}, true);
    Frame({UiEvent::KeyUp(GLFW_KEY_A)}, true);
    EXPECT_EQ(State().inputSelEnd, 7);
    // A known content makes an unwanted copy visible; the selection covers all seven bytes, so
    // both keys do have something to take.
    fakeClipboard = "kept";
    for (int key : {GLFW_KEY_C, GLFW_KEY_X}) {
        Frame({UiEvent::KeyDown(key)}, true);
        Frame({UiEvent::KeyUp(key)}, true);
    }
    harness_.Context()->input.ctrlDown = false;
    EXPECT_EQ(*fakeClipboard, "kept");
    EXPECT_EQ(State().inputText, "hunter2");
    // The same keys copy and cut in the text input.
    std::string plain = "open";
    ASSERT_TRUE(Start(&plain));
    // Starting the plain input has just written the password back, unchanged because the cut was
    // refused.
    EXPECT_EQ(secret, "hunter2");
    State().inputCaret = 0;
    State().inputSelEnd = 4;
    harness_.Context()->input.ctrlDown = true;
    Frame({UiEvent::KeyDown(GLFW_KEY_X)});
    Frame({UiEvent::KeyUp(GLFW_KEY_X)});
    harness_.Context()->input.ctrlDown = false;
    EXPECT_EQ(*fakeClipboard, "open");
    EXPECT_EQ(State().inputText, "");
}

TEST_F(TextInput, PasswordDrawsOneStarPerByte)
{
    // What the password input draws for "abc" is what the text input draws for "***".
    auto drawn = [&](std::string text, bool password) {
        // text is the lambda's own copy and dies on return, so UIInputTextForget below has to
        // release it. Its result is not asserted, since a fatal assertion cannot stand in a lambda
        // that returns a value.
        Start(&text, password ? UIInputPassword : UIInputTextKind);
        State().inputActive = false; // no caret
        std::vector<float> out;
        ImDrawData* d = harness_.Frame({}, [&] { password ? UIDrawPasswordInput() : UIDrawTextInput(); });
        // Positions show where each glyph stands and texture coordinates show which glyph it is.
        // Colours are left out of the comparison.
        for (const auto& cmd : UiHarness::Commands(d))
            for (const ImDrawVert& v : cmd.vertices)
                out.insert(out.end(), {v.pos.x, v.pos.y, v.uv.x, v.uv.y});
        harness_.EndFrame();
        UIInputTextForget(&text);
        return out;
    };
    const std::vector<float> stars = drawn("***", false);
    EXPECT_FALSE(stars.empty());
    EXPECT_EQ(drawn("abc", true), stars);
    // Guards the comparison itself: if plain "abc" gave the same numbers as the stars, the
    // equality above would prove nothing.
    EXPECT_NE(drawn("abc", false), stars);
    std::string target = "abc";
    ASSERT_TRUE(Start(&target, UIInputPassword));
    Type("d", true);
    // The stars exist only in the drawing; the state keeps the real characters.
    EXPECT_EQ(State().inputText, "dabc");
}

} // namespace
