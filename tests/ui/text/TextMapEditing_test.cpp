// TextMap editing as its owners run it each frame: keys flag cells, the owner
// applies the edit with UITextFromTM and lays the text out again; clicks,
// column drags and double clicks; word lookup and Python indentation.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "ui/text/TextMap.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"
#include "ui/support/UiHarness.h"

namespace text_map_editing_test {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Glyph advance and line height, in pixels, of the font the tests lay text out with. Click
// positions are worked out from them, so another font or size would put the clicks on other cells.
constexpr float kAdvance = 7.0f;
constexpr float kLine = 13.0f;

std::optional<std::string> fakeClipboard;
// Null stands for a clipboard without text. The pointer is into fakeClipboard itself and ends with
// its next write.
const char* FakeGet() { return fakeClipboard ? fakeClipboard->c_str() : nullptr; }
void FakeSet(const char* text) { fakeClipboard = text; }

// The owner's side: its text, the typed buffer and the per-frame order.
struct Editor {
    std::string text;
    // Filled by UIKeyInputSS and read by UITextFromTM in the same Step. Editor keeps it between
    // frames and does not clear it itself.
    std::string typed;
    TextMap map;
    // Serves as the layout area, as the hit area and as the origin At adds to cell positions.
    ImRect rect{100, 100, 400, 300};

    explicit Editor(std::string t) : text(std::move(t)) { Relayout(); }
    // UIBuildLinTM returns a whole new map, so what must outlive an edit is copied out before the
    // assignment and put back after it: selections, drag state and key sets. Everything else
    // starts afresh, including the flags on the cells and the pending command, so an edit already
    // applied cannot be applied twice.
    void Relayout()
    {
        const auto selections = map.selections;
        const auto dragStart = map.dragStart;
        const int left = map.leftDrag, middle = map.middleDrag;
        const auto blocked = map.blockedKeys;
        const auto allowed = map.allowedKeys;
        TextFormat f;
        // Puts the text at the top of rect; the clicks a few pixels below rect.Min.y count on
        // finding the first line there.
        f.alignY = 0.0f;
        map = UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2.0f, 2.0f}, f, 1.0f);
        map.selections = selections;
        map.dragStart = dragStart;
        map.leftDrag = left;
        map.middleDrag = middle;
        map.blockedKeys = blocked;
        map.allowedKeys = allowed;
        // The new layout already holds the edited text, so nothing is left to apply.
        map.editPending = 0;
        // Restarts the blink, so the caret shows at once after an edit.
        map.caretMoved = 1;
    }
    // The order matters. Keys mark the edit on the cells of the current layout, the edit is
    // applied to the text those cells came from, and the mouse is read last, on the new layout, so
    // a click in the same frame finds cells that match the text.
    void Step()
    {
        // Relayout does not carry active over, so it is set again before each key pass.
        map.active = 1;
        UIKeyInputSS(map, text, 0, typed);
        if (map.editPending == 1) {
            // UITextFromTM also moves the selections in map to where they belong in the new text,
            // so it has to run before Relayout, which copies them and discards the marks.
            text = UITextFromTM(map, typed, text, 0);
            Relayout();
        }
        map.rect = rect;
        map.hitRect = rect;
        UIMouseInputTM(map);
    }
    // Adds a selection and keeps those already there. start and end are put in order while anchor
    // and caret keep the direction: Select(7, 0) gives start 0, end 7 and caretAtEnd false. A bare
    // caret counts as being at the end.
    void Select(int anchor, int caret)
    {
        UITextSelection s;
        s.anchor = anchor;
        s.caret = caret;
        s.start = std::min(anchor, caret);
        s.end = std::max(anchor, caret);
        s.caretAtEnd = anchor <= caret;
        map.selections.push_back(s);
    }
    // Global position of the left edge of cell i, in the middle of its line.
    glm::vec2 At(int i) const
    {
        // Cell positions are relative to rect's corner. i must be a cell of the current layout,
        // and the result is out of date once the text is laid out again.
        const CharCell& c = map.chars[size_t(i)];
        return {rect.Min.x + c.x, rect.Min.y + c.y + kLine / 2};
    }
};

// Holds what the Editor tests share: the fake clipboard, 10 ms frames and the key presses. Each
// test makes its own Editors, and the harness with its context and clock is common to them.
class TextMapEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeClipboard.reset();
        UISetClipboardHooks(&FakeGet, &FakeSet);
        harness_.SetFrameMs(10.0);
    }
    void TearDown() override { UISetClipboardHooks(nullptr, nullptr); }
    void Frame(Editor& e, const std::vector<UiEvent>& events = {})
    {
        harness_.Frame(events, [&] { e.Step(); });
        harness_.EndFrame();
    }
    // The key's press with the character the window reports for it (none
    // with Control or Alt), then its release.
    void Press(Editor& e, int key, bool ctrl = false, bool shift = false, bool alt = false)
    {
        // Set before the press and cleared after the release, so both frames see the same
        // modifiers and the next Press starts without any.
        Modifiers(ctrl, shift, alt);
        std::vector<UiEvent> down{UiEvent::KeyDown(key)};
        const int typed = ctrl || alt ? 0 : UITypedChar(key, shift);
        // Lets through what a window would report as a character. Control codes fall below 32, and
        // arrows and other keys without a character do not fall in this range.
        if (typed >= 32 && typed < 256)
            down.push_back(UiEvent::Char(unsigned(typed)));
        Frame(e, down);
        // The release gets a frame of its own, so pressing the same key again is a new press and
        // not a held key.
        Frame(e, {UiEvent::KeyUp(key)});
        Modifiers(false, false, false);
    }
    void Modifiers(bool ctrl, bool shift, bool alt)
    {
        harness_.Context()->input.ctrlDown = ctrl;
        harness_.Context()->input.shiftDown = shift;
        harness_.Context()->input.altDown = alt;
    }
    UiHarness harness_;
};

struct KeyCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, int>> selections; // (anchor, caret)
    int key;
    bool ctrl, shift, alt;
    std::string clipboard;
    std::string result;
    int start, end;
};

TEST_F(TextMapEditing, KeysEditThroughTheOwner)
{
    // Offsets follow the text they end up in. Tab over "a\nb\nc" adds three tabs, so the selection
    // grows from 0..5 to 0..8. Shift+Tab takes four spaces and moves the caret from 5 to 1.
    // Alt+Enter after "    if x:" adds a newline, the line's four spaces and a tab, so 9 becomes
    // 15. Up from 5 in "abc\nde" is column 1 of the second line and goes to 1, the same column of
    // the first.
    const std::vector<KeyCase> cases = {
        {"typing at a caret", "abcde", {{3, 3}}, GLFW_KEY_X, false, false, false, "", "abcxde", 4, 4},
        {"typing shifted", "abcde", {{0, 0}}, GLFW_KEY_9, false, true, false, "", "(abcde", 1, 1},
        {"typing over a selection", "abcde", {{2, 4}}, GLFW_KEY_X, false, false, false, "", "abxe", 3, 3},
        {"typing over a selection at 0", "abcde", {{0, 2}}, GLFW_KEY_X, false, false, false, "", "xcde", 1, 1},
        {"typing into an empty text", "", {}, GLFW_KEY_X, false, false, false, "", "x", 1, 1},
        {"keypad digit", "ab", {{2, 2}}, GLFW_KEY_KP_7, false, false, false, "", "ab7", 3, 3},
        {"paste over a range", "abcde", {{2, 4}}, GLFW_KEY_V, true, false, false, "12345", "ab12345e", 7, 7},
        {"paste over a range at 0", "abcde", {{0, 2}}, GLFW_KEY_V, true, false, false, "12345", "12345cde", 5, 5},
        {"paste at a caret", "abc", {{1, 1}}, GLFW_KEY_V, true, false, false, "xy", "axybc", 3, 3},
        {"paste of an empty clipboard", "abc", {{1, 1}}, GLFW_KEY_V, true, false, false, "", "abc", 1, 1},
        {"backspace", "abcde", {{1, 1}}, GLFW_KEY_BACKSPACE, false, false, false, "", "bcde", 0, 0},
        {"backspace mid-text", "abcde", {{3, 3}}, GLFW_KEY_BACKSPACE, false, false, false, "", "abde", 2, 2},
        {"backspace at 0", "abcde", {{0, 0}}, GLFW_KEY_BACKSPACE, false, false, false, "", "abcde", 0, 0},
        {"backspace after the second character", "abcde", {{2, 2}}, GLFW_KEY_BACKSPACE, false, false, false, "",
         "acde", 1, 1},
        {"backspace over a selection from the second", "abcde", {{1, 3}}, GLFW_KEY_BACKSPACE, false, false, false,
         "", "ade", 1, 1},
        {"backspace over a selection", "abcde", {{0, 3}}, GLFW_KEY_BACKSPACE, false, false, false, "", "de", 0, 0},
        {"delete", "abcde", {{1, 1}}, GLFW_KEY_DELETE, false, false, false, "", "acde", 1, 1},
        {"delete at the end", "abcde", {{5, 5}}, GLFW_KEY_DELETE, false, false, false, "", "abcde", 5, 5},
        {"cut", "abcde", {{1, 3}}, GLFW_KEY_X, true, false, false, "", "ade", 1, 1},
        {"tab inside a line", "abc", {{1, 1}}, GLFW_KEY_TAB, false, false, false, "", "a\tbc", 2, 2},
        {"tab over three lines indents", "a\nb\nc", {{0, 5}}, GLFW_KEY_TAB, false, false, false, "",
         "\ta\n\tb\n\tc", 0, 8},
        {"shift tab unindents", "    x", {{5, 5}}, GLFW_KEY_TAB, false, true, false, "", "x", 1, 1},
        {"ctrl ] indents", "ab", {{1, 1}}, GLFW_KEY_RIGHT_BRACKET, true, false, false, "", "\tab", 2, 2},
        {"alt enter after a block line", "    if x:", {{9, 9}}, GLFW_KEY_ENTER, false, false, true, "",
         "    if x:\n    \t", 15, 15},
        {"alt enter mid-line", "ab", {{1, 1}}, GLFW_KEY_ENTER, false, false, true, "", "a\nb", 2, 2},
        {"plain enter does nothing", "ab", {{1, 1}}, GLFW_KEY_ENTER, false, false, false, "", "ab", 1, 1},
        {"ctrl a", "abc", {{1, 1}}, GLFW_KEY_A, true, false, false, "", "abc", 0, 3},
        {"home", "ab\ncd", {{4, 4}}, GLFW_KEY_HOME, false, false, false, "", "ab\ncd", 3, 3},
        {"shift end", "ab\ncd", {{3, 3}}, GLFW_KEY_END, false, true, false, "", "ab\ncd", 3, 5},
        {"down on the last line goes to the end", "ab\ncd", {{3, 3}}, GLFW_KEY_DOWN, false, false, false, "",
         "ab\ncd", 5, 5},
        {"up keeps the column", "abc\nde", {{5, 5}}, GLFW_KEY_UP, false, false, false, "", "abc\nde", 1, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Editor for each case, so no selection or drag state passes from one to the next.
        Editor e(c.text);
        for (auto [a, b] : c.selections)
            e.Select(a, b);
        fakeClipboard = c.clipboard;
        Press(e, c.key, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(e.text, c.result);
        // The case with empty text starts without a selection and must still end with one. This is
        // an ASSERT because the next lines read element 0.
        ASSERT_EQ(e.map.selections.size(), 1u);
        EXPECT_EQ(e.map.selections[0].start, c.start);
        EXPECT_EQ(e.map.selections[0].end, c.end);
        // The edit has been applied within the two frames of the press and is not waiting to be
        // applied again.
        EXPECT_NE(e.map.editPending, 1);
    }
}

// Typed code points go in as UTF-8, and the editing keys take whole
// characters: the owner's text never holds a cut sequence.
TEST_F(TextMapEditing, CharactersBeyondAsciiAreTypedAndEditedWhole)
{
    // Two, three and three bytes in UTF-8; the offsets in the table count them.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", check = "\xE2\x9C\x93";
    struct Case {
        const char* name;
        std::string text;
        // -1 starts the case without a selection.
        int caret;
        std::vector<char32_t> typed;
        std::vector<std::pair<int, bool>> keys; // (key, Shift)
        std::string result;
        int start, end;
    };
    // Offsets stay on character boundaries. Backspace at 4 in "a", euro, "b" removes bytes 1 to 3
    // and leaves the caret at 1, and Shift+Left from 4 after a check mark selects 1 to 4, not just
    // its last byte.
    const std::vector<Case> cases = {
        {"typed e acute, euro and check mark", "", -1, {0xE9, 0x20AC, 0x2713}, {}, e + euro + check, 8, 8},
        {"typed after text", "ab", 1, {0x101}, {}, "a\xC4\x81" "b", 3, 3},
        {"backspace takes the euro whole", "a" + euro + "b", 4, {}, {{GLFW_KEY_BACKSPACE, false}}, "ab", 1, 1},
        {"backspace of the first character", euro + "b", 3, {}, {{GLFW_KEY_BACKSPACE, false}}, "b", 0, 0},
        {"delete takes the check mark whole", "a" + check, 1, {}, {{GLFW_KEY_DELETE, false}}, "a", 1, 1},
        {"right steps over e acute", e + "x", 0, {}, {{GLFW_KEY_RIGHT, false}}, e + "x", 2, 2},
        {"left steps over the euro", "x" + euro, 4, {}, {{GLFW_KEY_LEFT, false}}, "x" + euro, 1, 1},
        {"shift left selects the whole check mark", "x" + check, 4, {}, {{GLFW_KEY_LEFT, true}}, "x" + check, 1, 4},
        {"left, then typing goes before the character", e, 2, {0x20AC}, {{GLFW_KEY_LEFT, false}}, euro + e, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor ed(c.text);
        if (c.caret >= 0)
            ed.Select(c.caret, c.caret);
        // The keys go before the typed characters. The last case needs this: Left moves from 2 to
        // 0 over the e acute, and the euro then goes in front and leaves the caret at 3.
        for (const auto& [key, shift] : c.keys)
            Press(ed, key, false, shift);
        for (char32_t code : c.typed) {
            // The character is fed without a key event, so this covers what a layout or input
            // method can send that no single key stands for.
            Frame(ed, {UiEvent::Char(unsigned(code))});
            Frame(ed);
        }
        EXPECT_EQ(ed.text, c.result);
        ASSERT_EQ(ed.map.selections.size(), 1u);
        EXPECT_EQ(ed.map.selections[0].start, c.start);
        EXPECT_EQ(ed.map.selections[0].end, c.end);
    }
}

TEST_F(TextMapEditing, ShiftArrowsExtendFromTheAnchor)
{
    Editor e("abcdef");
    e.Select(2, 2);
    Press(e, GLFW_KEY_RIGHT, false, true);
    Press(e, GLFW_KEY_RIGHT, false, true);
    // A copy for the checks, since the presses below change the map's own selections.
    UITextSelection s = e.map.selections[0];
    EXPECT_EQ(s.start, 2);
    EXPECT_EQ(s.end, 4);
    EXPECT_TRUE(s.caretAtEnd);
    // Three steps from 4 take the caret over the anchor at 2 and on to 1. The anchor stays put, so
    // it turns from the selection's start into its end.
    for (int i = 0; i < 3; ++i)
        Press(e, GLFW_KEY_LEFT, false, true);
    s = e.map.selections[0];
    EXPECT_EQ(s.start, 1);
    EXPECT_EQ(s.end, 2);
    EXPECT_EQ(s.caret, 1);
    EXPECT_FALSE(s.caretAtEnd);
}

TEST_F(TextMapEditing, KeySets)
{
    Editor e("ab");
    // Keys in this set are ignored and the others work as usual, so Left leaves the caret at 1
    // while 'x' is typed there. The set has to outlast the layout made after each edit, which
    // Relayout sees to.
    e.map.blockedKeys = {GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP, GLFW_KEY_DOWN};
    e.Select(1, 1);
    Press(e, GLFW_KEY_LEFT);
    EXPECT_EQ(e.map.selections[0].caret, 1);
    Press(e, GLFW_KEY_X);
    EXPECT_EQ(e.text, "axb");

    Editor d("12");
    // With this set filled, a typed character gets through only if its key is listed; the other
    // tests leave it empty and type freely.
    d.map.allowedKeys = {GLFW_KEY_0, GLFW_KEY_1, GLFW_KEY_2, GLFW_KEY_3, GLFW_KEY_4,
                         GLFW_KEY_5, GLFW_KEY_6, GLFW_KEY_7, GLFW_KEY_8, GLFW_KEY_9};
    d.Select(2, 2);
    Press(d, GLFW_KEY_Q);
    EXPECT_EQ(d.text, "12");
    Press(d, GLFW_KEY_5);
    EXPECT_EQ(d.text, "125");
    // Backspace is not in the set and still works.
    Press(d, GLFW_KEY_BACKSPACE);
    EXPECT_EQ(d.text, "12");
    // The clipboard holds an allowed digit, but the V of Ctrl+V is not in the set, so the paste
    // does not happen.
    fakeClipboard = "9";
    Press(d, GLFW_KEY_V, true);
    EXPECT_EQ(d.text, "12");
}

// A held letter repeats as the window repeats its character; the held key
// itself types nothing more.
TEST_F(TextMapEditing, HeldLetterRepeats)
{
    Editor e("");
    Frame(e, {UiEvent::KeyDown(GLFW_KEY_A), UiEvent::Char('a')});
    EXPECT_EQ(e.text, "a");
    // 250 ms with the key held, longer than the 200 ms after which a held undo key repeats.
    // Nothing may be typed here, or each repeat would count twice: once for the key and once for
    // its character.
    for (int i = 0; i < 25; ++i)
        Frame(e);
    EXPECT_EQ(e.text, "a");
    // A repeat as the window sends it: the character again, without a new key press.
    Frame(e, {UiEvent::Char('a')});
    EXPECT_EQ(e.text, "aa");
    Frame(e);
    Frame(e, {UiEvent::Char('a')});
    EXPECT_EQ(e.text, "aaa");
    Frame(e, {UiEvent::KeyUp(GLFW_KEY_A)});
    EXPECT_EQ(e.text, "aaa");
}

TEST_F(TextMapEditing, CopyTakesSelectionsOnly)
{
    Editor e("abcdef");
    e.Select(0, 0);
    e.Select(2, 2);
    e.Select(3, 5);
    // Starting from other text shows that the copy really writes.
    fakeClipboard = "before";
    Press(e, GLFW_KEY_C, true);
    // The two bare carets add neither text nor a line break of their own.
    EXPECT_EQ(*fakeClipboard, "de");
    Editor one("abc");
    one.Select(1, 1);
    Press(one, GLFW_KEY_C, true);
    EXPECT_EQ(*fakeClipboard, "de") << "one empty selection copies nothing";
    // Several selections are copied with a newline between them, so "ab" and "cd" give "ab\ncd".
    Editor two("ab\ncd");
    two.Select(0, 2);
    two.Select(3, 5);
    Press(two, GLFW_KEY_C, true);
    EXPECT_EQ(*fakeClipboard, "ab\ncd");
}

TEST_F(TextMapEditing, LineCommands)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> selections;
        int key;
        bool ctrl, shift;
        std::string result;
    };
    // Unindent takes one level from the line start: four spaces, a tab, or fewer spaces followed
    // by a tab. Ctrl+/ removes marks only if every selected line has one. "a\n#b" has a bare line,
    // so both lines get "# ", while "# a\n  # b" loses both marks and keeps the second line's
    // indent. One space after the mark goes with it, if there is one.
    const std::vector<Case> cases = {
        {"unindent four spaces", "    x\n", {{5, 5}}, GLFW_KEY_TAB, false, true, "x\n"},
        {"unindent two spaces and a tab", "  \txy\n", {{3, 3}}, GLFW_KEY_TAB, false, true, "xy\n"},
        {"unindent a tab", "\txyz\n", {{3, 3}}, GLFW_KEY_TAB, false, true, "xyz\n"},
        {"unindent a letter", "xyz\n", {{1, 1}}, GLFW_KEY_TAB, false, true, "xyz\n"},
        {"comment two lines", "a\n#b", {{0, 4}}, GLFW_KEY_SLASH, true, false, "# a\n# #b"},
        {"uncomment two lines", "# a\n  # b", {{0, 8}}, GLFW_KEY_SLASH, true, false, "a\n  b"},
        {"uncomment without a space", "#abc", {{1, 1}}, GLFW_KEY_SLASH, true, false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.text);
        for (auto [a, b] : c.selections)
            e.Select(a, b);
        Press(e, c.key, c.ctrl, c.shift);
        EXPECT_EQ(e.text, c.result);
        EXPECT_EQ(e.map.command, 0) << "a fresh layout clears the command";
    }
    // Indent keeps the selection's direction; its ends move with the text.
    Editor e("ab\ncd\nef");
    // A backward selection: the anchor is at 7 and the caret at 0. Each of the three lines gains a
    // tab, so the anchor moves to 10, and the caret stays at 0 and takes in the first tab.
    e.Select(7, 0);
    Press(e, GLFW_KEY_TAB);
    EXPECT_EQ(e.text, "\tab\n\tcd\n\tef");
    EXPECT_EQ(e.map.selections[0].start, 0);
    EXPECT_EQ(e.map.selections[0].end, 10);
    EXPECT_EQ(e.map.selections[0].caret, 0);
    EXPECT_EQ(e.map.selections[0].anchor, 10);
}

TEST_F(TextMapEditing, ApplyingFlags)
{
    // Calls UITextFromTM without the key pass: the flags that keys would leave on the cells and
    // selections are set by hand, which tests how they are applied on their own.
    std::string text = "f x";
    TextMap m = UIBuildLinTM(ImRect(0, 0, 100, 20), text, {0, 0, 0, 0}, 1, {}, TextFormat{}, 1.0f);
    // Marks the typed text to go in after cell 0, the 'f'. The mark is not used up by the call, so
    // the three calls below share it.
    m.chars[0].insertPoint = 3;
    m.selections = {UITextSelection{1, 1, 1, 1, 0, true}};
    m.caretShift = 1;
    // A single opening bracket brings its closing one along. Two typed at once are inserted as
    // they are, as the "((" case shows.
    std::string typed = "(";
    EXPECT_EQ(UITextFromTM(m, typed, text, 0), "f() x");
    typed = "[";
    EXPECT_EQ(UITextFromTM(m, typed, text, 0), "f[] x");
    typed = "((";
    EXPECT_EQ(UITextFromTM(m, typed, text, 0), "f(( x");
    // pullBack puts the caret one further left, once.
    m.chars[0].insertPoint = 0;
    typed = "";
    m.caretShift = 0;
    // The fifth value is pullBack. The caret goes from 2 to 1, and the flag is back at 0
    // afterwards, so another call would not move it again.
    m.selections = {UITextSelection{2, 2, 2, 2, 1, true}};
    EXPECT_EQ(UITextFromTM(m, typed, text, 0), "f x");
    EXPECT_EQ(m.selections[0].caret, 1);
    EXPECT_EQ(m.selections[0].pullBack, 0);
    // Everything replaced: the caret follows the typed text.
    for (CharCell& c : m.chars)
        c.dropped = 1;
    // Cell 0 is dropped and still carries the insert point, so typed text must survive even where
    // its cell does not.
    m.chars[0].insertPoint = 2;
    typed = "z";
    EXPECT_EQ(UITextFromTM(m, typed, text, 0), "z");
    EXPECT_EQ(m.selections[0].caret, 1);
    // A newline type other than 0 writes "\r\n".
    std::string lines = "a\nb";
    TextMap n = UIBuildLinTM(ImRect(0, 0, 100, 20), lines, {0, 0, 0, 0}, 1, {}, TextFormat{}, 1.0f);
    typed = "";
    // The numbers differ from those of UIConformNewlines: there 1 means a lone "\r" and 2 means
    // "\r\n".
    EXPECT_EQ(UITextFromTM(n, typed, lines, 1), "a\r\nb");
}

TEST_F(TextMapEditing, LineStartsAndPythonIndent)
{
    Editor e("ab\ncd\nef");
    e.Select(0, 1);
    e.Select(1, 2);
    // Both selections lie on the first line, and its start is listed once.
    EXPECT_EQ(GetSelectedLineStarts(e.map), (std::list<int>{0}));
    e.map.selections.clear();
    e.Select(0, 0);
    e.Select(4, 4);
    e.Select(1, 1);
    EXPECT_EQ(GetSelectedLineStarts(e.map), (std::list<int>{0, 3, 0}));

    struct Case {
        std::string text;
        int pos;
        std::string indent;
    };
    // The caret's line gives its own indent, plus a tab after a block keyword with a colon or
    // after an open bracket. A colon alone is not enough: "  x:" adds nothing, and neither does "
    // classy:", whose word merely begins with a keyword.
    const std::vector<Case> cases = {
        {"  else:", 7, "  \t"},   {"\tfoo(", 5, "\t\t"},   {"  x = 1", 7, "  "},
        {"  x:", 4, "  "},       {"  classy:", 9, "  "}, {"  def f(a):", 11, "  \t"},
        {"   ", 3, "   "},       {"", 0, ""},             {"ab", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Editor p(c.text);
        int linePos = -7;
        EXPECT_EQ(GetPythonIndent(c.pos, p.map, linePos), c.indent);
        // Empty text has no cells, and linePos is not checked for it. The other texts are a single
        // line, so the position in the line equals the position in the text.
        if (!p.map.chars.empty()) {
            EXPECT_EQ(linePos, c.pos);
        }
    }
}

// A character of several bytes is one glyph wide on its first cell; a
// click on either half of it puts the caret before or after it, never inside.
TEST_F(TextMapEditing, AClickNeverPutsTheCaretInsideACharacter)
{
    // The literal is split because a hex escape would otherwise take the 'b' as another digit. The
    // e acute fills cells 1 and 2, and 'b' is cell 3.
    Editor e("a\xC3\xA9" "b");
    Frame(e);
    const ImFont* font = UIFontByIndex(0);
    ASSERT_NE(font, nullptr);
    const float glyph = UIGlyphAdvance(font, 0xE9);
    EXPECT_FLOAT_EQ(e.map.chars[1].width, glyph);
    EXPECT_FLOAT_EQ(e.map.chars[2].width, 0.0f);
    EXPECT_FLOAT_EQ(e.map.chars[3].x - e.map.chars[1].x, glyph);
    // One pixel in from the left edge gives 1 and one pixel in from the right edge gives 3. Offset
    // 2 would lie between the two bytes.
    for (const auto& [dx, caret] : {std::pair<float, int>{1.0f, 1}, std::pair<float, int>{glyph - 1.0f, 3}}) {
        // Keeps this press far enough from the last one not to be taken for a double click.
        harness_.AdvanceMs(500);
        Frame(e, {UiEvent::Move(e.At(1).x + dx, e.At(1).y), UiEvent::ButtonDown()});
        Frame(e, {UiEvent::ButtonUp()});
        ASSERT_EQ(e.map.selections.size(), 1u);
        EXPECT_EQ(e.map.selections[0].caret, caret) << dx;
    }
}

TEST_F(TextMapEditing, MouseCaretsAndColumns)
{
    // The lines start at 0, 5 and 10, so the same column on each line is 5 apart.
    Editor e("abcd\nabcd\nabcd");
    Frame(e);
    // One pixel past a cell's left edge is in its left half, so the caret goes before that cell.
    Frame(e, {UiEvent::Move(e.At(2).x + 1, e.At(2).y), UiEvent::ButtonDown()});
    Frame(e, {UiEvent::ButtonUp()});
    ASSERT_EQ(e.map.selections.size(), 1u);
    EXPECT_EQ(e.map.selections[0].caret, 2);
    harness_.AdvanceMs(500);
    // With Control held a click adds a caret and keeps the one at 2. The plain press further down
    // replaces both.
    Modifiers(true, false, false);
    Frame(e, {UiEvent::Move(e.At(7).x + 1, e.At(7).y), UiEvent::ButtonDown()});
    Frame(e, {UiEvent::ButtonUp()});
    Modifiers(false, false, false);
    ASSERT_EQ(e.map.selections.size(), 2u);
    EXPECT_EQ(e.map.selections[1].caret, 7);
    harness_.AdvanceMs(500);
    // A left drag extends from the press.
    Frame(e, {UiEvent::Move(e.At(1).x + 1, e.At(1).y), UiEvent::ButtonDown()});
    Frame(e, {UiEvent::Move(e.At(8).x + 1, e.At(8).y)});
    Frame(e, {UiEvent::ButtonUp()});
    ASSERT_EQ(e.map.selections.size(), 1u);
    EXPECT_EQ(e.map.selections[0].start, 1);
    EXPECT_EQ(e.map.selections[0].end, 8);
    EXPECT_EQ(e.map.leftDrag, 0);

    struct Case {
        const char* name;
        float toX;
        std::vector<std::array<int, 2>> selections;
    };
    // Each line between press and pointer gets its own selection from column 1 to the pointer's
    // column: 1 to 3, then 6 to 8 and 11 to 13. With the pointer back in column 1 they shrink to
    // carets. The text does not change in this test, so positions taken here stay right.
    const std::vector<Case> cases = {
        {"straight down gives carets", e.At(1).x + 1, {{1, 1}, {6, 6}, {11, 11}}},
        {"down and right gives selections", e.At(3).x + 1, {{1, 3}, {6, 8}, {11, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.AdvanceMs(500);
        Frame(e, {UiEvent::Move(e.At(1).x + 1, e.At(1).y), UiEvent::ButtonDown(2)});
        EXPECT_EQ(e.map.middleDrag, 2);
        // Cell 12 gives just the height of the third line; the column comes from toX.
        Frame(e, {UiEvent::Move(c.toX, e.At(12).y)});
        std::vector<std::array<int, 2>> got;
        for (const UITextSelection& s : e.map.selections)
            got.push_back({s.start, s.end});
        EXPECT_EQ(got, c.selections);
        Frame(e, {UiEvent::ButtonUp(2)});
        EXPECT_EQ(e.map.middleDrag, 0);
    }
}

TEST_F(TextMapEditing, APointOutsideTheTextMapsToItsNearestLine)
{
    // A layout the owner could not finish (an input it refused) leaves line
    // heights and offsets a click's line is read from that no int holds.
    struct Case {
        const char* name;
        float lineHeight;
        float textTop;
        float y; // local y of the press, from the top of the text
        int caret;
        const char* word; // under the point, on the line the word lookup finds
    };
    // 50 over a line height of 1e-30 is about 5e31, and converting such a float, or a NaN, to int
    // is undefined in C++. The line has to be bounded before the conversion: far below gives the
    // last line, whose start is 5, and above the text or with a NaN gives the first, at 0.
    const std::vector<Case> cases = {
        {"below the text, with a vanishing line height", 1e-30f, 2.0f, 50, 5, ""},
        {"above the text, with a vanishing line height", 1e-30f, 2.0f, -1, 0, ""},
        {"an offset that is no number", kLine, std::numeric_limits<float>::quiet_NaN(), 5, 0, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("abcd\nabcd");
        Frame(e);
        harness_.AdvanceMs(500);
        // Set after the first frame, which gave the map its rect and hitRect. The frames below
        // call UIMouseInputTM directly, so nothing lays the text out again and puts good values
        // back.
        e.map.lineHeight = c.lineHeight;
        e.map.textTop = c.textTop;
        const float y = e.rect.Min.y + 2.0f + c.y;
        // The press, then a drag held at the same place.
        harness_.Frame({UiEvent::Move(e.rect.Min.x + 1, y), UiEvent::ButtonDown()}, [&] { UIMouseInputTM(e.map); });
        harness_.EndFrame();
        // The drag reads the line from the same values as the press, so it must be bounded too.
        harness_.Frame({UiEvent::Move(e.rect.Min.x + 2, y)}, [&] { UIMouseInputTM(e.map); });
        harness_.EndFrame();
        ASSERT_FALSE(e.map.selections.empty());
        EXPECT_EQ(e.map.selections.back().caret, c.caret) << "the nearest line's start";
        harness_.Frame({UiEvent::ButtonUp()}, [&] { UIMouseInputTM(e.map); });
        harness_.EndFrame();
        int start = 0, end = 0, line = -1;
        EXPECT_EQ(UIGetWordAtPosition(e.map, {e.rect.Min.x + 1, y}, start, end, line), c.word);
    }
}

TEST_F(TextMapEditing, DoubleClickAndWords)
{
    struct Case {
        const char* name;
        std::string text;
        float x; // local x of the click
        int start, end;
    };
    // The click picks the gap between cells nearest to it. In "(a+b)" the gap at 3 has 'b' after
    // it and selects 3 to 4; the gap at 2 has 'a' before it and '+' after it, and the letter is
    // taken. Inside a run of blanks the whole run from 1 to 4 is selected.
    const std::vector<Case> cases = {
        {"before b selects b", "(a+b)", 3 * kAdvance + 1, 3, 4},
        {"before + selects a", "(a+b)", 2 * kAdvance + 1, 1, 2},
        {"a run of spaces", "a   b", 2 * kAdvance + 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.text);
        Frame(e, {UiEvent::Move(e.rect.Min.x + c.x, e.rect.Min.y + 3)});
        // Set by hand once the pointer is in place, so the case does not depend on the timing of
        // two real clicks.
        harness_.Context()->input.doubleClicked = true;
        Frame(e);
        ASSERT_EQ(e.map.selections.size(), 1u);
        EXPECT_EQ(e.map.selections[0].start, c.start);
        EXPECT_EQ(e.map.selections[0].end, c.end);
        // The click is used up, so nothing that reads the mouse later acts on it again.
        EXPECT_FALSE(harness_.Context()->input.doubleClicked);
    }

    Editor w("x Foo_42bar y");
    int start = 0, end = 0, line = -1;
    // The word comes back in lower case with letters only, while start and end span it as it
    // stands in the text. Here that is six letters for the nine cells 2 to 11, so the word's
    // length must not be used to find its end.
    EXPECT_EQ(UIGetWordAtPosition(w.map, w.At(5), start, end, line), "foobar");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 11);
    EXPECT_EQ(line, 0);
    // Five pixels above rect no word is found, and start is set to -1, so a range from an earlier
    // call does not linger.
    EXPECT_EQ(UIGetWordAtPosition(w.map, {w.rect.Min.x, w.rect.Min.y - 5}, start, end, line), "");
    EXPECT_EQ(start, -1);

    w.Select(4, 4);
    // Here the caller's separators bound the word: with '_' among them the caret at 4 gives cells
    // 2 to 5, in lower case.
    EXPECT_EQ(UIGetWordAtCaret(w.map, start, end, {' ', '_'}), "foo");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    // With a selection its own text is taken, digits included, and is not widened to the whole
    // word from 2 to 11.
    w.map.selections = {UITextSelection{6, 11, 6, 11, 0, true}};
    EXPECT_EQ(UIGetWordAtCaret(w.map, start, end, {' '}), "42bar");
    // A map that was never laid out has neither cells nor selections, and the lookup has to cope
    // with both.
    TextMap empty;
    EXPECT_EQ(UIGetWordAtCaret(empty, start, end, {' '}), "");
    EXPECT_EQ(start, -1);
}

} // namespace
