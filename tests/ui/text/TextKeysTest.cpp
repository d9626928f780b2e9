// Keys of text editing: the repeat gate, undo and direction keys, one-line
// editing with caret and selection, the clipboard and line-break conversion.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// A clipboard in memory in place of the window's.
std::optional<std::string> fakeClipboard;
// Returns null for a clipboard without text, which is not the same as an empty string. The pointer
// goes into fakeClipboard's own buffer, so it holds only until the next write or reset.
const char* FakeGet() { return fakeClipboard ? fakeClipboard->c_str() : nullptr; }
// Copies the text, so the caller's buffer may go away afterwards. A std::string is built from the
// pointer, so text must not be null.
void FakeSet(const char* text) { fakeClipboard = text; }

// gtest builds a new fixture, and with it a new harness_, for each test. The clipboard and its
// hooks are globals that outlive the fixture, so SetUp and TearDown have to put them in place and
// take them out around each test.
class TextKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeClipboard.reset();
        UISetClipboardHooks(&FakeGet, &FakeSet);
        // The times in the step table of the repeat test count on frames of this length.
        harness_.SetFrameMs(10.0);
    }
    // Null hooks take the fakes out again, so a later test without this fixture does not reach
    // fakeClipboard through them.
    void TearDown() override { UISetClipboardHooks(nullptr, nullptr); }

    // Writes the flags straight into the context's input instead of feeding key events. The tests
    // count on them staying set over later frames until the next call, as the held-undo test does
    // for its whole run.
    void Modifiers(bool ctrl, bool shift)
    {
        harness_.Context()->input.ctrlDown = ctrl;
        harness_.Context()->input.shiftDown = shift;
    }
    // One frame with the events, running read inside it.
    void FrameWith(const std::vector<UiEvent>& events, const std::function<void()>& read)
    {
        harness_.Frame(events, read);
        harness_.EndFrame();
    }
    // A frame without readers: lets a consumed key's drop happen before new keys are fed.
    void Settle() { FrameWith({}, [] {}); }
    // Carries the reader's value out of the frame through a captured local, since the frame's
    // callback returns nothing. The reader's return type must therefore be default-constructible
    // and assignable.
    template <class F> auto Read(const std::vector<UiEvent>& events, F read)
    {
        decltype(read()) result{};
        FrameWith(events, [&] { result = read(); });
        return result;
    }

    UiHarness harness_;
};

// ---- Repeat gate ----

TEST_F(TextKeys, HeldUndoActsAtOnceThenAfterTheDelayThenAtTheRate)
{
    Modifiers(true, false);
    // Frames are 10 ms apart: time of the frame after the press, and the expected result.
    struct Step {
        int ms;
        int result;
    };
    // At 10 ms a frame the press acts at 0, nothing follows until 200 ms, and then every third
    // frame acts: 200, 230, 260. The entries between those, such as 210 and 220, check that one
    // due repeat gives one result and not a run of them.
    const std::vector<Step> steps = {{0, 1},   {10, 0},  {100, 0}, {190, 0}, {200, 1},
                                     {210, 0}, {220, 0}, {230, 1}, {250, 0}, {260, 1}};
    int now = 0;
    // This is the table's 0 ms entry, which is why the loop skips it.
    EXPECT_EQ(Read({UiEvent::KeyDown(GLFW_KEY_Z)}, [] { return GetUndoInput(); }), 1);
    for (const Step& s : steps) {
        if (s.ms == 0)
            continue;
        // Runs the frames between two entries and stops one short, because the checked Read below
        // is a frame too. From 10 to 100 that is eight frames, which bring now to 90, and the Read
        // then lands on 100.
        while (now + 10 < s.ms) {
            // The reader is called here as well, with its result dropped, so the gate is asked on
            // each frame and not just at the checked times.
            FrameWith({}, [] { GetUndoInput(); });
            now += 10;
        }
        now = s.ms;
        EXPECT_EQ(Read({}, [] { return GetUndoInput(); }), s.result) << "at " << s.ms << " ms";
    }
    // Released and pressed again: acts at once.
    FrameWith({UiEvent::KeyUp(GLFW_KEY_Z)}, [] {});
    EXPECT_EQ(Read({UiEvent::KeyDown(GLFW_KEY_Z)}, [] { return GetUndoInput(); }), 1);
}

TEST_F(TextKeys, UndoAndRedoKeys)
{
    // The result is 1 for undo, 2 for redo and 0 for neither. Shift turns Ctrl+Z from 1 into 2,
    // while Ctrl+Y gives 2 with or without it.
    struct Case {
        const char* name;
        int key;
        bool ctrl, shift;
        int result;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Z", GLFW_KEY_Z, true, false, 1},      {"Ctrl+Shift+Z", GLFW_KEY_Z, true, true, 2},
        {"Ctrl+Y", GLFW_KEY_Y, true, false, 2},      {"Ctrl+Shift+Y", GLFW_KEY_Y, true, true, 2},
        {"Z alone", GLFW_KEY_Z, false, false, 0},    {"Ctrl+X", GLFW_KEY_X, true, false, 0},
    };
    for (const Case& c : cases) {
        Modifiers(c.ctrl, c.shift);
        EXPECT_EQ(Read({UiEvent::KeyDown(c.key)}, [] { return GetUndoInput(); }), c.result) << c.name;
        // The first two cases press the same key. Without a release between them the second press
        // would be a held Z to the gate and not a new one.
        FrameWith({UiEvent::KeyUp(c.key)}, [] {});
    }
}

TEST_F(TextKeys, DirectionKeys)
{
    // Results 0 to 5 are right, left, down, up, page up and page down; -4 is Tab and -5 either
    // Enter. -1 means no direction, which Ctrl+Right also gives, so a caller must not take every
    // negative value for "nothing".
    struct Case {
        const char* name;
        int key;
        bool ctrl;
        int result;
    };
    const std::vector<Case> cases = {
        {"Right", GLFW_KEY_RIGHT, false, 0},       {"Left", GLFW_KEY_LEFT, false, 1},
        {"Down", GLFW_KEY_DOWN, false, 2},         {"Up", GLFW_KEY_UP, false, 3},
        {"Page Up", GLFW_KEY_PAGE_UP, false, 4},   {"Page Down", GLFW_KEY_PAGE_DOWN, false, 5},
        {"Tab", GLFW_KEY_TAB, false, -4},          {"Enter", GLFW_KEY_ENTER, false, -5},
        {"keypad Enter", GLFW_KEY_KP_ENTER, false, -5}, {"Ctrl+Right", GLFW_KEY_RIGHT, true, -1},
        {"Home", GLFW_KEY_HOME, false, -1},        {"letter", GLFW_KEY_A, false, -1},
    };
    for (const Case& c : cases) {
        Modifiers(c.ctrl, false);
        EXPECT_EQ(Read({UiEvent::KeyDown(c.key)}, [] { return UIGetKeyDirection(); }), c.result) << c.name;
        FrameWith({UiEvent::KeyUp(c.key)}, [] {});
    }
    // Held Right repeats through the gate: 0 at once, -1 while held back.
    Modifiers(false, false);
    EXPECT_EQ(Read({UiEvent::KeyDown(GLFW_KEY_RIGHT)}, [] { return UIGetKeyDirection(); }), 0);
    EXPECT_EQ(Read({}, [] { return UIGetKeyDirection(); }), -1);
}

TEST_F(TextKeys, ReadersOnDifferentKeysRestartEachOthersDelay)
{
    Modifiers(false, false);
    // Right acts here and is not released in this test, so the reads further down see the same
    // held key.
    FrameWith({UiEvent::KeyDown(GLFW_KEY_RIGHT)}, [] { UIGetKeyDirection(); });
    // Longer than the 200 ms a held key waits before its first repeat.
    harness_.AdvanceMs(300);
    // Another code acts and becomes the last one; Right then acts at once again, as a new code.
    FrameWith({}, [] { EXPECT_TRUE(UIPassKeyRepeat(GLFW_KEY_F5)); });
    EXPECT_EQ(Read({}, [] { return UIGetKeyDirection(); }), 0);
    // One frame after acting, Right is held back again.
    EXPECT_EQ(Read({}, [] { return UIGetKeyDirection(); }), -1);
}

// ---- One-line editing ----

struct EditCase {
    const char* name;
    std::string text;
    // Byte offsets into text. The selection is [caret, selEnd), with the caret at its start, and
    // selEnd -1 means there is none: 1 and 3 in "abcd" select "bc".
    int caret, selEnd;
    std::vector<UiEvent> events;
    bool ctrl = false, shift = false;
    // An empty optional is a clipboard without text, while "" is text of no length. Pasting ""
    // over a selection still removes the selection.
    std::optional<std::string> clipboard;
    // Expected.
    std::string result;
    // changed is not a comparison of the texts. Backspace at 0, Right at the end and a bare
    // printable key all report 1 with the text as it was, while select all reports 0 although it
    // moves caret and selEnd.
    int caretAfter, selEndAfter, changed;
    // Turned off by Enter and keypad Enter, which end the editing and leave text and caret alone.
    bool active = true;
    // Left empty, this skips the clipboard check; it does not expect an empty clipboard.
    std::optional<std::string> clipboardAfter;
};

// A key filter sees a typed letter numbered like a key code as U+FFFD, so
// it cannot take the letter for the key; what it changes is kept.
TEST(TextKeyFilter, TypedCharactersReachTheFilterAsCharacters)
{
    // GLFW_KEY_ENTER is 257, the same number as U+0101, the a with macron. Shown the raw number,
    // this filter would refuse the letter.
    const std::function<bool(unsigned&)> noEnter = [](unsigned& c) { return c != GLFW_KEY_ENTER; };
    const std::function<bool(unsigned&)> asciiOnly = [](unsigned& c) { return c < 0x80; };
    const std::function<bool(unsigned&)> lower = [](unsigned& c) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        return true;
    };
    // Sees U+FFFD for 0x102 and rewrites it to '?', and that rewrite has to come back. A filter
    // that leaves U+FFFD untouched must not leak it: the caller's code then stays the typed
    // letter, as the 0x101 case checks.
    const std::function<bool(unsigned&)> maskOthers = [](unsigned& c) {
        if (c >= 0x80)
            c = '?';
        return true;
    };
    struct Case {
        const char* name;
        const std::function<bool(unsigned&)>* filter;
        char32_t code;
        bool taken;
        // Checked for refused characters too: a refusal leaves the code as it was typed.
        char32_t after;
    };
    // An empty std::function throws when called, so UIFilterTypedChar has to test for one and take
    // the character.
    const std::function<bool(unsigned&)> none;
    const Case cases[] = {
        {"no filter takes all", &none, 0x101, true, 0x101},
        {"a macron is not Enter", &noEnter, 0x101, true, 0x101},
        {"a key filter still takes ASCII", &noEnter, 'q', true, 'q'},
        {"ASCII only refuses e acute", &asciiOnly, 0xE9, false, 0xE9},
        {"ASCII only refuses a letter numbered like a key", &asciiOnly, 0x104, false, 0x104},
        {"lowering changes ASCII", &lower, 'Q', true, 'q'},
        {"lowering leaves the euro", &lower, 0x20AC, true, 0x20AC},
        {"a filter's own change of a key-numbered letter is kept", &maskOthers, 0x102, true, '?'},
    };
    for (const Case& c : cases) {
        // A copy, because the filter call may rewrite the code in place.
        char32_t code = c.code;
        EXPECT_EQ(UIFilterTypedChar(*c.filter, code), c.taken) << c.name;
        EXPECT_EQ(code, c.after) << c.name;
    }
}

// All cases run on one harness and one context, one call of UIGetKeyInput each. Each case must
// therefore end with its key released and any pending key drop done, or it changes the next one.
TEST_F(TextKeys, EditTable)
{
    using E = UiEvent;
    // Columns follow EditCase: input, events, Ctrl, Shift, clipboard, then the expected values.
    // Offsets count bytes, so "a" plus e acute, euro and check mark puts the caret at 1 + 2 + 3 +
    // 3 = 9. Bad offsets are mended before the edit: caret 2 inside the euro goes back to 0, so
    // 'z' lands in front and the caret ends at 1; caret 9 in "abc" becomes 3; selEnd 9 in "abcd"
    // becomes 4; selEnd 1 before caret 3 counts as no selection.
    const std::vector<EditCase> cases = {
        {"typing over a selection", "abcd", 1, 3, {E::Char('x')}, false, false, {}, "axd", 2, -1, 1, true, {}},
        {"typing at the caret", "abc", 3, -1, {E::Char('!')}, false, false, {}, "abc!", 4, -1, 1, true, {}},
        {"typed code point is stored as UTF-8", "", 0, -1, {E::Char(0x1E9)}, false, false,
         {}, "\xC7\xA9", 2, -1, 1, true, {}},
        {"typed e acute, euro and check mark in one frame", "a", 1, -1, {E::Char(0xE9), E::Char(0x20AC),
         E::Char(0x2713)}, false, false, {}, "a\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93", 9, -1, 1, true, {}},
        {"typed letter numbered like a key code", "", 0, -1, {E::Char(0x101)}, false, false,
         {}, "\xC4\x81", 2, -1, 1, true, {}},
        {"Backspace takes a whole euro", "a\xE2\x82\xAC", 4, -1, {E::KeyDown(GLFW_KEY_BACKSPACE)}, false, false,
         {}, "a", 1, -1, 1, true, {}},
        {"Backspace takes a lone Latin-1 byte", "a\xE9", 2, -1, {E::KeyDown(GLFW_KEY_BACKSPACE)}, false, false,
         {}, "a", 1, -1, 1, true, {}},
        {"Right steps over a check mark", "\xE2\x9C\x93z", 0, -1, {E::KeyDown(GLFW_KEY_RIGHT)}, false, false,
         {}, "\xE2\x9C\x93z", 3, -1, 1, true, {}},
        {"Left steps over an e acute", "x\xC3\xA9", 3, -1, {E::KeyDown(GLFW_KEY_LEFT)}, false, false,
         {}, "x\xC3\xA9", 1, -1, 1, true, {}},
        {"caret inside a character types before it", "\xE2\x82\xAC", 2, -1, {E::Char('z')}, false, false,
         {}, "z\xE2\x82\xAC", 1, -1, 1, true, {}},
        {"Backspace at 0", "abc", 0, -1, {E::KeyDown(GLFW_KEY_BACKSPACE)}, false, false, {}, "abc", 0, -1, 1, true, {}},
        {"Backspace", "abc", 2, -1, {E::KeyDown(GLFW_KEY_BACKSPACE)}, false, false, {}, "ac", 1, -1, 1, true, {}},
        {"Backspace on a selection", "abcde", 1, 4, {E::KeyDown(GLFW_KEY_BACKSPACE)}, false, false, {}, "ae", 1, -1,
         1, true, {}},
        {"paste", "abc", 2, -1, {E::KeyDown(GLFW_KEY_V)}, true, false, "XYZ", "abXYZc", 5, -1, 1, true, {}},
        {"paste over a selection", "abcd", 1, 3, {E::KeyDown(GLFW_KEY_V)}, true, false, "Q", "aQd", 2, -1, 1, true, {}},
        {"empty paste removes the selection", "abcd", 1, 3, {E::KeyDown(GLFW_KEY_V)}, true, false, "", "ad", 1, -1,
         1, true, {}},
        {"paste without clipboard text", "ab", 1, -1, {E::KeyDown(GLFW_KEY_V)}, true, false,
         {}, "ab", 1, -1, 1, true, {}},
        {"select all", "abcde", 2, -1, {E::KeyDown(GLFW_KEY_A)}, true, false, {}, "abcde", 0, 5, 0, true, {}},
        {"copy", "abcde", 1, 3, {E::KeyDown(GLFW_KEY_C)}, true, false, "old", "abcde", 1, 3, 1, true, "bc"},
        {"copy without a selection", "abcde", 1, -1, {E::KeyDown(GLFW_KEY_C)}, true, false, "old", "abcde", 1, -1, 0,
         true, "old"},
        {"cut", "abcde", 1, 3, {E::KeyDown(GLFW_KEY_X)}, true, false, {}, "ade", 1, -1, 1, true, "bc"},
        {"cut without a selection", "abc", 1, -1, {E::KeyDown(GLFW_KEY_X)}, true, false, "old", "abc", 1, -1, 0, true,
         "old"},
        {"other Ctrl key", "abc", 1, -1, {E::KeyDown(GLFW_KEY_B)}, true, false, {}, "abc", 1, -1, 0, true, {}},
        {"Right", "abc", 1, -1, {E::KeyDown(GLFW_KEY_RIGHT)}, false, false, {}, "abc", 2, -1, 1, true, {}},
        {"Right at the end", "abc", 3, -1, {E::KeyDown(GLFW_KEY_RIGHT)}, false, false, {}, "abc", 3, -1, 1, true, {}},
        {"Right inside a selection keeps it", "abcd", 1, 3, {E::KeyDown(GLFW_KEY_RIGHT)}, false, false, {}, "abcd", 2,
         3, 1, true, {}},
        {"Right past the selection end drops it", "abcd", 2, 2, {E::KeyDown(GLFW_KEY_RIGHT)}, false, false, {}, "abcd",
         3, -1, 1, true, {}},
        {"Left", "abc", 1, -1, {E::KeyDown(GLFW_KEY_LEFT)}, false, false, {}, "abc", 0, -1, 1, true, {}},
        {"Left at 0", "abc", 0, 2, {E::KeyDown(GLFW_KEY_LEFT)}, false, false, {}, "abc", 0, 2, 1, true, {}},
        {"Home", "abc", 2, 3, {E::KeyDown(GLFW_KEY_HOME)}, false, false, {}, "abc", 0, -1, 1, true, {}},
        {"End", "abc", 0, 2, {E::KeyDown(GLFW_KEY_END)}, false, false, {}, "abc", 3, -1, 1, true, {}},
        {"Enter", "abc", 1, -1, {E::KeyDown(GLFW_KEY_ENTER)}, false, false, {}, "abc", 1, -1, 0, false, {}},
        {"keypad Enter", "abc", 1, -1, {E::KeyDown(GLFW_KEY_KP_ENTER)}, false, false, {}, "abc", 1, -1, 0, false, {}},
        {"Delete does nothing", "abc", 1, -1, {E::KeyDown(GLFW_KEY_DELETE)}, false, false,
         {}, "abc", 1, -1, 0, true, {}},
        {"Tab does nothing", "abc", 1, -1, {E::KeyDown(GLFW_KEY_TAB)}, false, false, {}, "abc", 1, -1, 0, true, {}},
        {"Up does nothing", "abc", 1, -1, {E::KeyDown(GLFW_KEY_UP)}, false, false, {}, "abc", 1, -1, 0, true, {}},
        {"Down does nothing", "abc", 1, -1, {E::KeyDown(GLFW_KEY_DOWN)}, false, false, {}, "abc", 1, -1, 0, true, {}},
        {"Escape does nothing", "abc", 1, -1, {E::KeyDown(GLFW_KEY_ESCAPE)}, false, false,
         {}, "abc", 1, -1, 0, true, {}},
        {"printable key only marks a change", "abc", 1, -1, {E::KeyDown(GLFW_KEY_Q)}, false, false, {}, "abc", 1, -1,
         1, true, {}},
        {"caret past the end is brought back", "abc", 9, -1, {E::Char('z')}, false, false,
         {}, "abcz", 4, -1, 1, true, {}},
        {"selection end before the caret is none", "abcd", 3, 1, {E::Char('z')}, false, false,
         {}, "abczd", 4, -1, 1, true, {}},
        {"selection end past the end is cut", "abcd", 1, 9, {E::Char('z')}, false, false, {}, "az", 2, -1, 1, true, {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Modifiers(c.ctrl, c.shift);
        fakeClipboard = c.clipboard;
        // changed starts at a value no case expects, so a call that fails to write it is caught
        // whether 0 or 1 was due.
        int caret = c.caret, selEnd = c.selEnd, changed = -7;
        bool active = true;
        std::string result;
        FrameWith(c.events, [&] { result = UIGetKeyInput(c.text, caret, selEnd, changed, active); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(caret, c.caretAfter);
        EXPECT_EQ(selEnd, c.selEndAfter);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(active, c.active);
        if (c.clipboardAfter) {
            // value_or keeps an empty clipboard from being dereferenced and shows it as a plain
            // mismatch.
            EXPECT_EQ(fakeClipboard.value_or("<none>"), *c.clipboardAfter);
        }
        // Let go of the key so the next case starts from a fresh press.
        for (const UiEvent& e : c.events)
            if (e.kind == UiEvent::Kind::Key)
                FrameWith({UiEvent::KeyUp(e.code)}, [] {});
        Settle();
    }
}

TEST_F(TextKeys, MovingPastTheSelectionThenEditingKeepsTheTextWhole)
{
    // Caret at the selection's end: Right must not leave [caret, selEnd) inverted.
    std::string text = "hello";
    // An empty selection at 3. Right moves the caret to 4, past selEnd, so selEnd has to become
    // -1. The 'X' then goes in at 4, giving "hellXo" with the caret at 5, and Backspace takes that
    // same 'X' out again.
    int caret = 3, selEnd = 3, changed = 0;
    bool active = true;
    // text, caret and selEnd are carried from call to call, as a field does between frames.
    FrameWith({UiEvent::KeyDown(GLFW_KEY_RIGHT)}, [&] { text = UIGetKeyInput(text, caret, selEnd, changed, active); });
    FrameWith({UiEvent::KeyUp(GLFW_KEY_RIGHT)}, [] {});
    FrameWith({UiEvent::Char('X')}, [&] { text = UIGetKeyInput(text, caret, selEnd, changed, active); });
    EXPECT_EQ(text, "hellXo");
    EXPECT_EQ(caret, 5);
    // A typed character asks for the held key to be dropped at the next update. The empty frame
    // uses that up, so it cannot take the Backspace fed next.
    Settle();
    FrameWith({UiEvent::KeyDown(GLFW_KEY_BACKSPACE)},
              [&] { text = UIGetKeyInput(text, caret, selEnd, changed, active); });
    EXPECT_EQ(text, "hello");
}

TEST_F(TextKeys, ShiftAndKeypadKeysAreTranslatedBeforeTheGate)
{
    // A printable key changes no text; the code it stands for is what the gate records.
    struct Case {
        int key;
        bool shift;
        int translated;
    };
    // Shift gives the characters of a US layout, such as '!' on 1 and '@' on 2. Keypad keys become
    // plain characters, and the decimal key stays '.' with Shift held.
    const std::vector<Case> cases = {{GLFW_KEY_A, false, 'a'},          {GLFW_KEY_A, true, 'A'},
                                     {GLFW_KEY_1, true, '!'},           {GLFW_KEY_2, true, '@'},
                                     {GLFW_KEY_SLASH, true, '?'},       {GLFW_KEY_GRAVE_ACCENT, true, '~'},
                                     {GLFW_KEY_BACKSLASH, true, '|'},   {GLFW_KEY_APOSTROPHE, true, '"'},
                                     {GLFW_KEY_KP_7, false, '7'},       {GLFW_KEY_KP_DECIMAL, true, '.'},
                                     {GLFW_KEY_KP_MULTIPLY, false, '*'}, {GLFW_KEY_KP_EQUAL, false, '='}};
    std::vector<int> gated;
    for (const Case& c : cases) {
        Modifiers(false, c.shift);
        FrameWith({UiEvent::KeyDown(c.key)}, [&] {
            int caret = 0, selEnd = -1, changed = 0;
            bool active = true;
            // No character event is fed, so the text stays empty even though the key itself is
            // reported as a change.
            EXPECT_EQ(UIGetKeyInput("", caret, selEnd, changed, active), "");
            EXPECT_EQ(changed, 1) << c.key;
            // Read inside the frame, right after the call, while the gate still holds the code
            // this key left there.
            gated.push_back(harness_.Context()->keyRepeat.RepeatKey);
        });
        FrameWith({UiEvent::KeyUp(c.key)}, [] {});
        EXPECT_EQ(gated.back(), c.translated) << c.key << " shift " << c.shift;
    }
}

TEST_F(TextKeys, KeyFilterRefusesTypedCharsAndPastes)
{
    // Digits only; a lower-case letter is turned into its upper case.
    std::function<bool(unsigned&)> filter = [](unsigned& code) {
        // 'q' is 113, less 32 is 81, 'Q'. The filter takes its argument by reference, and the
        // changed code is what gets inserted.
        if (code >= 'a' && code <= 'z')
            code -= 32;
        // The filter is asked about keys as well as characters, so 0 and the codes from 256 up,
        // where GLFW numbers its non-printing keys, have to pass. The V of Ctrl+V has the code of
        // 'V' and passes as a letter.
        return code == 0 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code >= 256;
    };
    harness_.Context()->textInput.inputKeyFilter = &filter;
    struct Case {
        const char* name;
        UiEvent event;
        bool ctrl;
        std::string clipboard;
        std::string result;
    };
    // One refused byte refuses the whole paste: "1-2" adds nothing, not "12".
    const std::vector<Case> cases = {
        {"accepted digit", UiEvent::Char('7'), false, "", "ab7"},
        {"changed code", UiEvent::Char('q'), false, "", "abQ"},
        {"refused char", UiEvent::Char('#'), false, "", "ab"},
        {"paste of digits", UiEvent::KeyDown(GLFW_KEY_V), true, "12", "ab12"},
        {"paste with one refused byte", UiEvent::KeyDown(GLFW_KEY_V), true, "1-2", "ab"},
    };
    for (const Case& c : cases) {
        Modifiers(c.ctrl, false);
        fakeClipboard = c.clipboard;
        int caret = 2, selEnd = -1, changed = 0;
        bool active = true;
        std::string result;
        FrameWith({c.event}, [&] { result = UIGetKeyInput("ab", caret, selEnd, changed, active); });
        EXPECT_EQ(result, c.result) << c.name;
        if (c.event.kind == UiEvent::Kind::Key)
            FrameWith({UiEvent::KeyUp(c.event.code)}, [] {});
        Settle();
    }
    // The context holds a bare pointer to the local filter, and harness_ outlives this function,
    // so the pointer is cleared before the filter goes.
    harness_.Context()->textInput.inputKeyFilter = nullptr;
}

TEST_F(TextKeys, TypedCharacterConsumesTheKey)
{
    // The press and its character come in one frame, as a window reports a keystroke. One 'a'
    // comes out, since the key itself inserts nothing.
    FrameWith({UiEvent::KeyDown(GLFW_KEY_A), UiEvent::Char('a')}, [&] {
        int caret = 0, selEnd = -1, changed = 0;
        bool active = true;
        EXPECT_EQ(UIGetKeyInput("", caret, selEnd, changed, active), "a");
        EXPECT_TRUE(harness_.Context()->input.clearKeyEvents);
    });
    // The next update drops the held key, so no other reader acts on it.
    EXPECT_EQ(Read({}, [] { return GetKeyDown(); }), 0);
}

// ---- Clipboard and line breaks ----

TEST_F(TextKeys, ClipboardReadsAndSizes)
{
    fakeClipboard.reset();
    // The pointer form tells a clipboard without text from an empty one; the string form below
    // gives "" for both.
    EXPECT_EQ(UIGetClipboardChars(), nullptr);
    EXPECT_EQ(UIGetClipboard(), "");
    EXPECT_EQ(UIClipboardSize(false), 0);
    struct Case {
        std::string text;
        int bytes, withLines;
    };
    // The second size counts "\r\n" as one and a lone '\r' or '\n' as one each. "\r\r\n\n" is four
    // bytes but three breaks: '\r', "\r\n", '\n'.
    for (const Case& c : {Case{"a\r\nb", 4, 3}, Case{"", 0, 0}, Case{"\r\r\n\n", 4, 3}, Case{"ab\r", 3, 3}}) {
        UISetClipboard(c.text);
        EXPECT_EQ(UIGetClipboard(), c.text);
        EXPECT_EQ(UIClipboardSize(false), c.bytes) << c.text;
        EXPECT_EQ(UIClipboardSize(true), c.withLines) << c.text;
    }
}

TEST(TextClipboard, SystemClipboardRoundTripsUnderADisplay)
{
    if (!glfwInit())
        GTEST_SKIP() << "no display for the system clipboard";
    // Without hooks the clipboard calls go to GLFW, which has to be initialised first.
    UISetClipboardHooks(nullptr, nullptr);
    UISetClipboard("one\r\ntwo");
    EXPECT_EQ(UIGetClipboard(), "one\r\ntwo");
    EXPECT_EQ(UIClipboardSize(false), 8);
    // Eight bytes, with the "\r\n" pair counted once.
    EXPECT_EQ(UIClipboardSize(true), 7);
    glfwTerminate();
}

TEST(TextNewlines, ConformAndDetect)
{
    struct Conform {
        std::string text;
        int type;
        std::string result;
    };
    // Type 0 writes "\n", 1 writes "\r", 2 writes "\r\n", and -1 leaves the text alone. "\n\r" is
    // not a pair but two breaks, so type 2 turns it into two "\r\n".
    const std::vector<Conform> conform = {
        {"a\r\nb\rc\nd", 0, "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", 2, "a\r\nb\r\nc\r\nd"},
        {"a\r\nb\rc\nd", 1, "a\rb\rc\rd"},
        {"\n\r", 2, "\r\n\r\n"},
        {"no breaks", 2, "no breaks"},
        {"a\nb", -1, "a\nb"},
    };
    for (const Conform& c : conform) {
        std::string text = c.text;
        UIConformNewlines(text, c.type);
        EXPECT_EQ(text, c.result) << c.type;
    }
    struct Detect {
        std::string text;
        int type;
    };
    // The most frequent kind wins, and -1 means no break at all. On a tie the lower number wins:
    // "a\rb\r\n" has one '\r' and one "\r\n" and gives 1, and the last text has two '\n' and two
    // "\r\n" and gives 0.
    const std::vector<Detect> detect = {
        {"", -1},           {"plain", -1},         {"a\nb\r\nc\r\n", 2}, {"a\nb\rc", 0},
        {"a\rb\rc\n", 1},   {"a\rb\r\nc\r\n", 2},  {"\r\n", 2},          {"a\rb\r\n", 1},
        {"\n\r\n\r\n\n", 0},
    };
    for (const Detect& d : detect)
        EXPECT_EQ(UIGetNewlineType(d.text), d.type) << d.text;
}

} // namespace
