// UITextMap as a live editor in the headless harness: typed characters and
// keys, caret navigation, copy, cut and paste, comment toggling, key repeat,
// mouse carets, word and column selection, the wheel and label fitting.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"
#include "ui/support/UiHarness.h"

namespace ui_text_map_input_test {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;
using Map = UITextMap;
using Pairs = std::vector<std::pair<int, int>>;

// Pixel size of one character cell in the layout these tests get. Expected values build on it: the
// label "abc" is 3 * 7 = 21 wide, and a box of two lines is 2 * 13 = 26 high.
constexpr float kAdvance = 7.0f;
constexpr float kLine = 13.0f;

// Disengaged means there is no clipboard text at all, which FakeGet reports as a null pointer; an
// engaged but empty string is a different state.
std::optional<std::string> fakeClipboard;
// The pointer aims into fakeClipboard itself, so it holds only until the next assignment or reset.
const char* FakeGet() { return fakeClipboard ? fakeClipboard->c_str() : nullptr; }
// Copies the text into the optional's string; text must not be null, because a std::string is
// built from it.
void FakeSet(const char* text) { fakeClipboard = text; }

// Collects the moving end of each selection in stored order, so an expected list also checks how
// the map orders its carets. GetSelection() alone can't tell which end moves: after Shift+Left the
// range is {3, 4} and the caret is 3.
std::vector<int> Carets(const Map& m)
{
    std::vector<int> out;
    for (const Map::SelectionData& s : m.selections)
        out.push_back(s.Caret());
    return out;
}

// Centre of character i in the map's last layout (global pixels).
glm::vec2 At(const Map& m, int i)
{
    // Needs a map that is already laid out and a valid index. Tests add or take 2 pixels from the
    // centre to pick the right or left half of a glyph, which decides whether a click lands after
    // or before it.
    const ImRect r = m.CharRect(i);
    return {r.Min.x + r.GetWidth() / 2.0f, r.Min.y + r.GetHeight() / 2.0f};
}

// Googletest builds a fresh fixture for each test, but the cases looped over inside one test share
// its harness and its clock. That is why some loops advance time between clicks.
class TextMapInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeClipboard.reset();
        UISetClipboardHooks(&FakeGet, &FakeSet);
        // Ten milliseconds a frame lets a test count frames instead of time: 20 frames are the 0.2
        // s before a held key repeats.
        harness_.SetFrameMs(10.0);
    }
    // The hooks are set through a free function and not on the harness, so they are taken back
    // here instead of being left pointing at this test's clipboard.
    void TearDown() override { UISetClipboardHooks(nullptr, nullptr); }

    // The box starts at (20, 30), not at the origin, so mouse positions have to be global: (50,
    // 50) is inside a 100 by 100 map, (10, 10) is not.
    Map Make(Map::ModeType mode, const std::string& text, float w = 300.0f, float h = 200.0f)
    {
        UITextFormat f;
        Map m(mode, text, f, ImRect(20.0f, 30.0f, 20.0f + w, 30.0f + h));
        return m;
    }
    // One frame drawing the maps with their own rectangles.
    void Frame(std::vector<Map*> maps, const std::vector<UiEvent>& events = {})
    {
        harness_.Frame(events, [&] {
            for (Map* m : maps) {
                // Draw can write a fitted rectangle back through its argument, as the label test
                // shows, so it gets a copy and the map's own rect stays as the test set it.
                ImRect r = m->rect;
                m->Draw(r, r);
            }
        });
        // Ending the frame is a separate step; tests that read the draw data or the wheel call the
        // harness directly and do so before this point.
        harness_.EndFrame();
    }
    void Frame(Map& m, const std::vector<UiEvent>& events = {}) { Frame(std::vector<Map*>{&m}, events); }
    void Type(Map& m, const std::string& text)
    {
        for (char c : text) {
            // The cast keeps a byte of 0x80 or more from being sign-extended into a huge code
            // point. Each byte is sent as one character, so this helper suits ASCII; other
            // characters are sent as whole code points by the test that needs them.
            Frame(m, {UiEvent::Char(static_cast<unsigned char>(c))});
            Frame(m); // a consumed character drops the key events of the next update
        }
    }
    // One keystroke over two frames, down and then up. At 10 ms a frame the key is released long
    // before the 0.2 s repeat delay, so it acts once. The two frames also draw the map, so a test
    // needs no further frame to see the result.
    void Press(Map& m, int key, bool ctrl = false, bool shift = false)
    {
        // The modifiers must be set before the frame that carries the key, and they are cleared
        // after the release so that they don't leak into later typing or clicks.
        Modifiers(ctrl, shift);
        Frame(m, {UiEvent::KeyDown(key)});
        Frame(m, {UiEvent::KeyUp(key)});
        Modifiers(false, false);
    }
    // Writes the flags straight into the input state instead of sending key events. They hold over
    // the following frames until changed, so a caller that sets them has to clear them.
    void Modifiers(bool ctrl, bool shift, bool alt = false)
    {
        harness_.Context()->input.ctrlDown = ctrl;
        harness_.Context()->input.shiftDown = shift;
        harness_.Context()->input.altDown = alt;
    }

    UiHarness harness_;
};

TEST_F(TextMapInput, TypingInsertsAtEveryCaret)
{
    // The second caret has to move along with text inserted before it. X gives "aXbcXdef" with
    // carets at 2 and 5, then Y gives "aXYbcXYdef" with carets at 3 and 7.
    Map m = Make(Map::ModeEdit, "abcdef");
    m.SetFocus(true);
    m.SetCarets({1, 3});
    Type(m, "XY");
    EXPECT_EQ(m.GetText(), "aXYbcXYdef");
    EXPECT_EQ(Carets(m), (std::vector<int>{3, 7}));
    // Without focus no key reaches the map.
    m.SetFocus(false);
    Type(m, "Z");
    EXPECT_EQ(m.GetText(), "aXYbcXYdef");
}

// Typed code points are stored as UTF-8, and the keys that move or delete
// take whole characters, so no sequence is ever cut.
TEST_F(TextMapInput, CharactersBeyondAsciiAreTypedAndEditedWhole)
{
    // These take 2, 3 and 3 bytes in UTF-8. Carets are byte offsets, so the caret stands at 8
    // after all three have been typed.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", check = "\xE2\x9C\x93";
    // A row sets text and caret, sends the typed code points, then the keys, and compares text and
    // caret.
    struct Case {
        const char* name;
        std::string text;
        int caret;
        std::vector<char32_t> typed; // typed first, one frame each
        std::vector<std::pair<int, bool>> keys; // then these keys (key, Ctrl)
        std::string result;
        int caretAfter;
    };
    // Code points 0x101 and 0x104 equal GLFW_KEY_ENTER and GLFW_KEY_INSERT, so a map that mixed
    // the two up would act instead of inserting. In "Left then Backspace" the caret goes from 8 to
    // 5 over the check mark, then Backspace removes bytes 2 to 4 and leaves it at 2. Literals are
    // split before "b" because a hex escape would otherwise swallow that letter as another digit.
    const std::vector<Case> cases = {
        {"typed e acute, euro and check mark", "", 0, {0xE9, 0x20AC, 0x2713}, {}, e + euro + check, 8},
        {"a letter numbered like a key code is text", "ab", 1, {0x101, 0x104}, {}, "a\xC4\x81\xC4\x84" "b", 5},
        {"beyond the basic plane", "", 0, {0x1F600}, {}, "\xF0\x9F\x98\x80", 4},
        {"Backspace takes the euro whole", "a" + euro, 4, {}, {{GLFW_KEY_BACKSPACE, false}}, "a", 1},
        {"Delete takes the check mark whole", check + "z", 0, {}, {{GLFW_KEY_DELETE, false}}, "z", 0},
        {"Left then Backspace", e + euro + check, 8, {}, {{GLFW_KEY_LEFT, false}, {GLFW_KEY_BACKSPACE, false}},
         e + check, 2},
        {"Right steps over e acute", e + "x", 0, {}, {{GLFW_KEY_RIGHT, false}}, e + "x", 2},
        {"Right steps over the euro", euro + euro, 0, {}, {{GLFW_KEY_RIGHT, false}},
         euro + euro, 3},
        {"Ctrl+Right never stops inside a character", e + e + " x", 0, {}, {{GLFW_KEY_RIGHT, true}}, e + e + " x", 2},
        {"Ctrl+Left never stops inside a character", "x " + euro, 5, {}, {{GLFW_KEY_LEFT, true}}, "x " + euro, 2},
        {"a lone Latin-1 byte is one character", "a\xE9" "b", 2, {}, {{GLFW_KEY_BACKSPACE, false}}, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(Map::ModeEdit, c.text);
        m.SetFocus(true);
        m.SetCarets({c.caret});
        // Lays the text out before any key that moves the caret.
        Frame(m);
        for (char32_t code : c.typed) {
            // Sent as one event with the full code point; turning it into one to four bytes is
            // left to the map.
            Frame(m, {UiEvent::Char(unsigned(code))});
            Frame(m);
        }
        for (const auto& [key, ctrl] : c.keys)
            Press(m, key, ctrl);
        EXPECT_EQ(m.GetText(), c.result);
        EXPECT_EQ(Carets(m), std::vector<int>{c.caretAfter});
    }
}

// Laid out, a character of several bytes is one glyph wide on its first
// byte; a click on its right half puts the caret after it, never inside.
TEST_F(TextMapInput, ACharacterOfSeveralBytesIsOneGlyphAndOneCaretStep)
{
    // Byte offsets: "a" is 0, the accented letter takes 1 and 2, "b" is 3. Offset 2 is inside the
    // character and must not become a caret.
    const std::string text = "a\xC3\xA9" "b";
    Map m = Make(Map::ModeSingleLine, text);
    m.SetFocus(true);
    Frame(m);
    const ImFont* font = UIFontByIndex(0);
    ASSERT_NE(font, nullptr);
    // The map keeps an entry for each byte. The first byte carries the full advance and the
    // following one has zero width, so positions can still be summed per byte.
    EXPECT_FLOAT_EQ(m.chars[1].width, UIGlyphAdvance(font, 0xE9));
    EXPECT_FLOAT_EQ(m.chars[2].width, 0.0f);
    EXPECT_FLOAT_EQ(m.CharPosX(3) - m.CharPosX(1), UIGlyphAdvance(font, 0xE9));
    const ImRect r = m.CharRect(1);
    // One pixel inside the left edge gives caret 1, one pixel inside the right edge gives 3, past
    // both bytes.
    for (const auto& [x, caret] : {std::pair<float, int>{r.Min.x + 1.0f, 1},
                                   std::pair<float, int>{r.Min.x + UIGlyphAdvance(font, 0xE9) - 1.0f, 3}}) {
        // Half a second apart, the two presses at nearly the same spot don't count as a double
        // click, which would select a word.
        harness_.AdvanceMs(500);
        Frame(m, {UiEvent::Move(x, r.Min.y + 2.0f), UiEvent::ButtonDown()});
        Frame(m, {UiEvent::ButtonUp()});
        EXPECT_EQ(Carets(m), std::vector<int>{caret}) << x;
    }
}

TEST_F(TextMapInput, CaretNavigation)
{
    // The selection and the caret are checked apart: the range tells what is selected, the caret
    // which end the next key moves. Down from 1 keeps column 1 and lands on 8 + 1 = 9; Up from 10,
    // column 2 of the second line, lands on 2.
    struct Case {
        const char* name;
        Pairs start;
        int key;
        bool ctrl, shift;
        Pairs selections; // (start, end)
        std::vector<int> carets;
    };
    // "    abc" then "xy": the break is index 7, the sentinel 10.
    const std::vector<Case> cases = {
        {"Home goes to the first non-blank character", {{6, 6}}, GLFW_KEY_HOME, false, false, {{4, 4}}, {4}},
        {"Home again stays there", {{4, 4}}, GLFW_KEY_HOME, false, false, {{4, 4}}, {4}},
        {"End goes to the line break", {{5, 5}}, GLFW_KEY_END, false, false, {{7, 7}}, {7}},
        {"Shift+End selects to it", {{5, 5}}, GLFW_KEY_END, false, true, {{5, 7}}, {7}},
        {"Down keeps the column", {{1, 1}}, GLFW_KEY_DOWN, false, false, {{9, 9}}, {9}},
        {"Down on the last line goes to the end", {{8, 8}}, GLFW_KEY_DOWN, false, false, {{10, 10}}, {10}},
        {"Up on the first line goes to the start", {{5, 5}}, GLFW_KEY_UP, false, false, {{0, 0}}, {0}},
        {"Up from the end", {{10, 10}}, GLFW_KEY_UP, false, false, {{2, 2}}, {2}},
        {"Right collapses a selection to its end", {{4, 6}}, GLFW_KEY_RIGHT, false, false, {{6, 6}}, {6}},
        {"Left collapses a selection to its start", {{4, 6}}, GLFW_KEY_LEFT, false, false, {{4, 4}}, {4}},
        {"Shift+Left extends from the anchor", {{4, 4}}, GLFW_KEY_LEFT, false, true, {{3, 4}}, {3}},
        {"Left at the start stays", {{0, 0}}, GLFW_KEY_LEFT, false, false, {{0, 0}}, {0}},
        {"Ctrl+Right goes to the word's end", {{4, 4}}, GLFW_KEY_RIGHT, true, false, {{7, 7}}, {7}},
        {"Ctrl+Left from a word's start to the previous word", {{8, 8}}, GLFW_KEY_LEFT, true, false, {{4, 4}}, {4}},
        {"Ctrl+A selects everything", {{3, 3}}, GLFW_KEY_A, true, false, {{0, 10}}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(Map::ModeCode, "    abc\nxy");
        m.SetFocus(true);
        // Ranges are set directly so that a row can start from a selection; a pair of equal
        // numbers is a plain caret.
        m.SetSelection(c.start);
        Frame(m); // lays the text box out
        Press(m, c.key, c.ctrl, c.shift);
        EXPECT_EQ(m.GetSelection(), c.selections);
        EXPECT_EQ(Carets(m), c.carets);
    }
}

// Outside the code editor Home goes to the line's first position, blanks
// or not, on the first line and on a later one.
TEST_F(TextMapInput, HomeOutsideTheCodeEditorGoesToTheLinesFirstPosition)
{
    // Home is measured from the start of the caret's own line: in "xy\n   ab" the second line
    // starts at 3, so a caret at 8 goes to 3. The code row is the contrast: it stops at 2, after
    // the blanks.
    const struct {
        Map::ModeType mode;
        const char* text;
        int caret, home;
    } cases[] = {
        {Map::ModeSingleLine, "  ab", 3, 0},
        {Map::ModeEdit, "  ab", 3, 0},
        {Map::ModeEdit, "xy\n   ab", 8, 3},
        {Map::ModeCode, "  ab", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(int(c.mode)));
        Map m = Make(c.mode, c.text);
        m.SetFocus(true);
        m.SetCarets({c.caret});
        Frame(m);
        Press(m, GLFW_KEY_HOME);
        EXPECT_EQ(Carets(m), std::vector<int>{c.home});
    }
}

TEST_F(TextMapInput, CaretsMovedOntoOnePlaceMerge)
{
    Map m = Make(Map::ModeEdit, "abc def\nxy");
    m.SetFocus(true);
    // Given out of order on purpose of the check: 5 and 2 are both on the first line and go to 0,
    // 9 goes to 8 where the second line starts. The result is sorted and holds 0 once.
    m.SetCarets({5, 2, 9});
    Frame(m);
    Press(m, GLFW_KEY_HOME);
    EXPECT_EQ(Carets(m), (std::vector<int>{0, 8}));
    // Two carets left on one place would insert the dash twice there; the text shows that they
    // became one.
    Type(m, "-");
    EXPECT_EQ(m.GetText(), "-abc def\n-xy");
    // A Ctrl-click on an existing caret adds nothing.
    m.SetCarets({3});
    Frame(m);
    // Keeps the coming press from pairing with an earlier one as a double click.
    harness_.AdvanceMs(500);
    Modifiers(true, false);
    const ImRect r = m.CharRect(3);
    // One pixel inside the left edge of character 3 is its left half, so the click resolves to
    // caret 3, which is already there.
    Frame(m, {UiEvent::Move(r.Min.x + 1.0f, r.Min.y + 2.0f), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::ButtonUp()});
    Modifiers(false, false);
    EXPECT_EQ(Carets(m), (std::vector<int>{3}));
}

TEST_F(TextMapInput, EditingKeys)
{
    // Each row is one keystroke on a fresh map; start may be a caret or a range, and carets holds
    // the position after the edit.
    struct Case {
        const char* name;
        Map::ModeType mode;
        std::string text;
        Pairs start;
        int key;
        bool ctrl, shift;
        std::string result;
        std::vector<int> carets;
    };
    // Indenting shifts the caret by the tabs put before it. Over "a\nb" with {0, 2}, the first
    // line's tab moves it from 2 to 3, while the second line's tab goes in at the caret and leaves
    // it in front. Tab on a range inside one line replaces the range, whereas Ctrl+] indents that
    // line and keeps its text. Only the code mode removes both halves of an empty pair.
    const std::vector<Case> cases = {
        {"Backspace", Map::ModeEdit, "abc", {{2, 2}}, GLFW_KEY_BACKSPACE, false, false, "ac", {1}},
        {"Backspace at the start", Map::ModeEdit, "abc", {{0, 0}}, GLFW_KEY_BACKSPACE, false, false, "abc", {0}},
        {"Backspace in an empty pair (code)", Map::ModeCode, "f()", {{2, 2}}, GLFW_KEY_BACKSPACE, false, false, "f",
         {1}},
        {"Backspace in an empty pair (edit)", Map::ModeEdit, "f()", {{2, 2}}, GLFW_KEY_BACKSPACE, false, false, "f)",
         {1}},
        {"Delete", Map::ModeEdit, "abc", {{1, 1}}, GLFW_KEY_DELETE, false, false, "ac", {1}},
        {"Delete at the end", Map::ModeEdit, "abc", {{3, 3}}, GLFW_KEY_DELETE, false, false, "abc", {3}},
        {"Delete a selection", Map::ModeEdit, "abcd", {{1, 3}}, GLFW_KEY_DELETE, false, false, "ad", {1}},
        {"Enter ends the line", Map::ModeEdit, "ab", {{1, 1}}, GLFW_KEY_ENTER, false, false, "a\nb", {2}},
        {"Enter in a single line", Map::ModeSingleLine, "ab", {{1, 1}}, GLFW_KEY_ENTER, false, false, "ab", {1}},
        {"Tab in a single line", Map::ModeSingleLine, "ab", {{1, 1}}, GLFW_KEY_TAB, false, false, "a\tb", {2}},
        {"Tab over two lines indents", Map::ModeEdit, "a\nb", {{0, 2}}, GLFW_KEY_TAB, false, false, "\ta\n\tb",
         {3}},
        {"Tab within a line replaces", Map::ModeEdit, "abc", {{0, 1}}, GLFW_KEY_TAB, false, false, "\tbc", {1}},
        {"Shift+Tab unindents", Map::ModeEdit, "\tab", {{2, 2}}, GLFW_KEY_TAB, false, true, "ab", {1}},
        {"Ctrl+[ unindents", Map::ModeCode, "\t\tab", {{3, 3}}, GLFW_KEY_LEFT_BRACKET, true, false, "\tab", {2}},
        {"Ctrl+] indents a whole line", Map::ModeCode, "ab\nc", {{0, 2}}, GLFW_KEY_RIGHT_BRACKET, true, false,
         "\tab\nc", {3}},
        {"read-only ignores Backspace", Map::ModeReadOnly, "abc", {{2, 2}}, GLFW_KEY_BACKSPACE, false, false, "abc",
         {2}},
        {"read-only ignores Enter", Map::ModeReadOnly, "abc", {{2, 2}}, GLFW_KEY_ENTER, false, false, "abc", {2}},
        {"read-only cut only copies", Map::ModeReadOnly, "abc", {{0, 2}}, GLFW_KEY_X, true, false, "abc", {2}},
        {"cut removes", Map::ModeEdit, "abc", {{0, 2}}, GLFW_KEY_X, true, false, "c", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(c.mode, c.text);
        m.autoFocus = false;
        m.SetFocus(true);
        m.SetSelection(c.start);
        Frame(m);
        Press(m, c.key, c.ctrl, c.shift);
        EXPECT_EQ(m.GetText(), c.result);
        EXPECT_EQ(Carets(m), c.carets);
    }
}

TEST_F(TextMapInput, EnterInCodeKeepsIndentation)
{
    Map m = Make(Map::ModeCode, "    if x:");
    // A line that ends in one of these characters gets one more level of indentation after Enter.
    m.nestChars = {'(', '{', '[', ':'};
    m.SetFocus(true);
    m.SetCarets({9});
    // The caret is at the end, after the colon. The new line repeats the four leading blanks of
    // the line above and then adds a tab for the colon.
    Press(m, GLFW_KEY_ENTER);
    EXPECT_EQ(m.GetText(), "    if x:\n    \t");
    // Escape and, in a single line, Enter give focus up.
    Press(m, GLFW_KEY_ESCAPE);
    EXPECT_FALSE(m.focused);
    // Enter puts no break into a single-line map; here it ends the editing, and the multi-line map
    // above keeps its focus on Enter until Escape.
    Map single = Make(Map::ModeSingleLine, "ab");
    single.SetFocus(true);
    Press(single, GLFW_KEY_ENTER);
    EXPECT_FALSE(single.focused);
}

TEST_F(TextMapInput, TypedQuotesAndBracketsPairInCode)
{
    Map m = Make(Map::ModeCode, "");
    m.SetFocus(true);
    m.SetCarets({0});
    // The opening bracket and the quote each bring their closing half, and the caret stays between
    // them. After "a" the text is already complete with the caret at 4.
    Type(m, "f(\"a");
    EXPECT_EQ(m.GetText(), "f(\"a\")");
    // Typing a closing character that is already next steps over it instead of adding another, so
    // the text is unchanged and the caret goes from 4 to 6.
    Type(m, "\")");
    EXPECT_EQ(m.GetText(), "f(\"a\")");
    EXPECT_EQ(Carets(m), (std::vector<int>{6}));
    // The same keys in the plain edit mode insert only themselves.
    Map plain = Make(Map::ModeEdit, "");
    plain.SetFocus(true);
    plain.SetCarets({0});
    Type(plain, "f(\"");
    EXPECT_EQ(plain.GetText(), "f(\"");
}

TEST_F(TextMapInput, CommentToggle)
{
    // The toggle works on the caret's line and ignores blanks before the prefix. Adding puts the
    // prefix and one space after the indentation; removing takes that space as well if there is
    // one, so "    x" and "    # x" turn into each other.
    struct Case {
        const char* name;
        std::string text;
        int caret;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"inserted after the indentation", "    x", 5, "    # x"},
        {"removed with its space", "    # x", 7, "    x"},
        {"removed alone without a space", "#x", 1, "x"},
        {"only the caret's line", "a\nb", 3, "a\n# b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(Map::ModeCode, c.text);
        m.commentPrefix = "#";
        m.SetFocus(true);
        m.SetCarets({c.caret});
        Press(m, GLFW_KEY_SLASH, true);
        EXPECT_EQ(m.GetText(), c.result);
    }
    // Without a prefix, or outside the code mode, nothing changes.
    Map edit = Make(Map::ModeEdit, "x");
    // The prefix is set here too, so the mode is what keeps the text unchanged.
    edit.commentPrefix = "#";
    edit.SetFocus(true);
    edit.SetCarets({1});
    Press(edit, GLFW_KEY_SLASH, true);
    EXPECT_EQ(edit.GetText(), "x");
}

TEST_F(TextMapInput, CopyCutAndPaste)
{
    // Each selection's text is joined to the next by a line break, after overlapping ranges have
    // been merged: {3, 5} and {0, 4} become {0, 5}. Ranges that only touch stay two pieces.
    // Several empty carets give an empty text, not a lone break.
    struct Case {
        const char* name;
        std::string text;
        UITextWrap wrap;
        Pairs selections;
        std::string clipboard;
    };
    const std::vector<Case> cases = {
        {"two selections on one line", "ab cd", UITextWrapNone, {{0, 2}, {3, 5}}, "ab\ncd"},
        {"overlapping selections merge", "abcdef", UITextWrapNone, {{3, 5}, {0, 4}}, "abcde"},
        {"touching selections stay apart", "abcd", UITextWrapNone, {{0, 2}, {2, 4}}, "ab\ncd"},
        {"one caret copies nothing: the clipboard keeps its text", "abc", UITextWrapNone, {{1, 1}}, "before"},
        {"carets only copy an empty text", "abc", UITextWrapNone, {{1, 1}, {2, 2}}, ""},
        {"line breaks copied", "a\nb", UITextWrapNone, {{0, 3}}, "a\nb"},
        {"inserted hyphens never copied", "abcdefghij", UITextWrapWord, {{0, 12}}, "abcdefghij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITextFormat f;
        f.wrap = c.wrap;
        // The box is 35 pixels wide, five cells of 7. With word wrap the ten letters are laid out
        // as "abcd-", "efgh-" and "ij", which makes 12 characters with the two inserted hyphens,
        // hence the range {0, 12} in the last row.
        Map m(Map::ModeEdit, c.text, f, ImRect(0, 0, 35, 200));
        m.SetFocus(true);
        m.SetSelection(c.selections);
        // A known text in the clipboard tells a copy that wrote nothing from one that wrote an
        // empty string.
        fakeClipboard = "before";
        Press(m, GLFW_KEY_C, true);
        EXPECT_EQ(fakeClipboard.value_or("<none>"), c.clipboard);
        EXPECT_EQ(m.GetText(), c.text);
    }
    // Paste over a range, and at two carets.
    Map m = Make(Map::ModeEdit, "hello world");
    m.SetFocus(true);
    // Covers "world"; the paste replaces it and leaves the caret behind the new text, at 6 + 5 =
    // 11.
    m.SetSelection({{6, 11}});
    fakeClipboard = "there";
    Press(m, GLFW_KEY_V, true);
    EXPECT_EQ(m.GetText(), "hello there");
    EXPECT_EQ(Carets(m), (std::vector<int>{11}));
    // The same clipboard text goes in at both carets; the second lands after "hello" although the
    // first insertion has moved that place by one.
    m.SetCarets({0, 5});
    fakeClipboard = "*";
    Press(m, GLFW_KEY_V, true);
    EXPECT_EQ(m.GetText(), "*hello* there");
    // An empty clipboard pastes nothing: the selection stays, text and all.
    m.SetSelection({{1, 6}});
    fakeClipboard = "";
    Press(m, GLFW_KEY_V, true);
    EXPECT_EQ(m.GetText(), "*hello* there");
    EXPECT_EQ(m.GetSelection(), (std::vector<std::pair<int, int>>{{1, 6}}));
    // Read-only maps do not paste.
    Map ro = Make(Map::ModeReadOnly, "abc");
    ro.SetFocus(true);
    ro.SetCarets({1});
    Press(ro, GLFW_KEY_V, true);
    EXPECT_EQ(ro.GetText(), "abc");
}

// A field with a character rule (lower case only, "_" made "-"; digits
// only) keeps its shortcuts: Ctrl+A selects all and Ctrl+C, X and V copy,
// cut and paste, though the rule rewrites or refuses their letters; what is
// pasted is taken as the rule takes typed characters.
TEST_F(TextMapInput, AFieldsCharacterRuleKeepsItsShortcutsAndFiltersWhatIsPasted)
{
    // A rule gets the code by reference: it may rewrite it and returns whether it is accepted.
    // Codes of 256 and more are let through because GLFW numbers its non-printing keys, such as
    // Enter and Backspace, from there; refusing them would disable those keys.
    const auto lowerCase = [](unsigned& c) {
        if (c >= 256)
            return true;
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        else if (c == '_')
            c = '-';
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    const auto digits = [](unsigned& c) { return c >= 256 || (c >= '0' && c <= '9'); };
    // The pasted text passes the rule one character at a time: "Q3_Sales 2024!" becomes
    // "q3-sales2024", with capitals lowered, "_" turned into "-", and the space and "!" dropped.
    struct Case {
        const char* name;
        std::function<bool(unsigned&)> rule;
        std::string text, pasted, afterPaste;
    };
    const std::vector<Case> cases = {
        {"lower case", lowerCase, "trial-one", "Q3_Sales 2024!", "q3-sales2024"},
        {"digits", digits, "9002", "80 80\n", "8080"},
        {"no rule", [](unsigned&) { return true; }, "abc", "A b_\u00e9", "A b_\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(Map::ModeSingleLine, c.text);
        m.ValidateKey = c.rule;
        m.SetFocus(true);
        m.SetCarets({int(c.text.size())});
        // GLFW_KEY_A has the value of 'A', which the first rule would turn into 'a' and the second
        // refuse. The shortcut has to be recognised apart from the rule.
        Press(m, GLFW_KEY_A, true);
        fakeClipboard = "before";
        Press(m, GLFW_KEY_C, true);
        EXPECT_EQ(fakeClipboard.value_or("<none>"), c.text) << "Ctrl+A selected all and Ctrl+C copied it";
        // Cutting empties the map, so what the paste leaves below is the filtered text alone.
        Press(m, GLFW_KEY_X, true);
        EXPECT_EQ(m.GetText(), "") << "Ctrl+X cut it";
        fakeClipboard = c.pasted;
        Press(m, GLFW_KEY_V, true);
        EXPECT_EQ(m.GetText(), c.afterPaste);
    }
}

TEST_F(TextMapInput, MaskedMapsKeepTheirTextOffTheClipboard)
{
    Map m = Make(Map::ModeSingleLine, "secret");
    // Setting a display substitute is what marks the map as masked; the stored text stays the real
    // one, as GetText shows.
    m.DispChar = [](unsigned char) { return static_cast<unsigned char>('*'); };
    m.SetFocus(true);
    m.SetSelection({{0, 6}});
    fakeClipboard = "keep";
    Press(m, GLFW_KEY_C, true);
    EXPECT_EQ(*fakeClipboard, "keep");
    // On a masked map cut does nothing at all: if it removed the text without copying it, the text
    // would be lost. The selection also stays, which is why the "x" typed next replaces all six
    // letters.
    Press(m, GLFW_KEY_X, true);
    EXPECT_EQ(*fakeClipboard, "keep");
    EXPECT_EQ(m.GetText(), "secret");
    // Typing still edits a masked map.
    Type(m, "x");
    EXPECT_EQ(m.GetText(), "x");
}

TEST_F(TextMapInput, HeldBackspaceRepeatsPerMap)
{
    Map a = Make(Map::ModeEdit, "abcdefghij");
    Map b = Make(Map::ModeEdit, "abcdefghij");
    // Both maps have focus at once, so they watch the same held key.
    for (Map* m : {&a, &b}) {
        m->SetFocus(true);
        m->SetCarets({10});
    }
    // 10 ms frames: once at once, again after 0.2 s, then every 0.03 s.
    Frame({&a, &b}, {UiEvent::KeyDown(GLFW_KEY_BACKSPACE)});
    // The press itself deletes one character in each map. No more key events are sent until the
    // release, so the later deletions come from the key being held and the frame time.
    EXPECT_EQ(a.GetText().size(), 9u);
    EXPECT_EQ(b.GetText().size(), 9u);
    // Eighteen frames reach 180 ms, still short of the delay. The next two reach 200 ms, and the
    // first repeat must have come by then.
    for (int i = 0; i < 18; ++i)
        Frame({&a, &b});
    EXPECT_EQ(a.GetText().size(), 9u) << "repeated before 0.2 s";
    Frame({&a, &b});
    Frame({&a, &b});
    EXPECT_EQ(a.GetText().size(), 8u);
    Frame({&a, &b});
    Frame({&a, &b});
    EXPECT_EQ(a.GetText().size(), 8u) << "repeated before 0.03 s";
    Frame({&a, &b});
    EXPECT_EQ(a.GetText().size(), 7u);
    // Each map has to see each repeat; if the first one drawn used it up for both, the second
    // would fall behind.
    EXPECT_EQ(b.GetText(), a.GetText());
    Frame({&a, &b}, {UiEvent::KeyUp(GLFW_KEY_BACKSPACE)});
}

TEST_F(TextMapInput, MouseCarets)
{
    Map m = Make(Map::ModeEdit, "abc def\nghi");
    // At() reads the last layout, so the map is drawn once before the first click is aimed.
    Frame(m);
    // A press inside takes focus and places the caret.
    Frame(m, {UiEvent::Move(At(m, 1).x + 2.0f, At(m, 1).y), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::ButtonUp()});
    EXPECT_TRUE(m.focused);
    // Two pixels right of the centre of a 7 pixel glyph is its right half, so the click on
    // character 1 gives caret 2. The Ctrl-click below aims left of the centre of 9 and gives 9.
    EXPECT_EQ(Carets(m), (std::vector<int>{2}));
    // Ctrl adds a caret, Shift extends the last selection.
    harness_.AdvanceMs(500);
    Modifiers(true, false);
    Frame(m, {UiEvent::Move(At(m, 9).x - 2.0f, At(m, 9).y), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::ButtonUp()});
    Modifiers(false, false);
    EXPECT_EQ(Carets(m), (std::vector<int>{2, 9}));
    harness_.AdvanceMs(500);
    Modifiers(false, true);
    Frame(m, {UiEvent::Move(At(m, 10).x + 2.0f, At(m, 10).y), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::ButtonUp()});
    Modifiers(false, false);
    // Shift moves only the caret added last, from 9 to 11; the one at 2 stays as it was.
    EXPECT_EQ(m.GetSelection(), (Pairs{{2, 2}, {9, 11}}));
    // A drag selects from the press to the mouse.
    harness_.AdvanceMs(500);
    Frame(m, {UiEvent::Move(At(m, 0).x - 2.0f, At(m, 0).y), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::Move(At(m, 5).x + 2.0f, At(m, 5).y)});
    Frame(m, {UiEvent::ButtonUp()});
    // A plain press drops the earlier selections first. The press left of character 0's centre
    // gives 0 and the right half of character 5 gives 6.
    EXPECT_EQ(m.GetSelection(), (Pairs{{0, 6}}));
    // A press outside gives focus up.
    harness_.AdvanceMs(500);
    Frame(m, {UiEvent::Move(700, 500), UiEvent::ButtonDown()});
    Frame(m, {UiEvent::ButtonUp()});
    EXPECT_FALSE(m.focused);
}

TEST_F(TextMapInput, DoubleClickSelectsAWordOrABlankRun)
{
    // The end of a range is one past its last character, so the blank run 3..5 is {3, 6}. The last
    // row clicks the middle of "baz", and the '.' at 9 bounds the word on its left.
    struct Case {
        const char* name;
        int index;
        Pairs selection;
    };
    // "foo   bar.baz": blanks 3..5, "bar" 6..8, '.' 9.
    const std::vector<Case> cases = {
        {"on a blank", 4, {{3, 6}}},
        {"on a word", 7, {{6, 9}}},
        {"after a delimiter", 11, {{10, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = Make(Map::ModeEdit, "foo   bar.baz");
        Frame(m);
        Frame(m, {UiEvent::Move(At(m, c.index).x, At(m, c.index).y)});
        // The flag is raised by hand after the mouse is in place, because the map selects around
        // the current mouse position.
        harness_.Context()->input.doubleClicked = true;
        Frame(m);
        EXPECT_EQ(m.GetSelection(), c.selection);
        // The flag is down again after the frame that acted on it, so the next frame doesn't
        // select a second time.
        EXPECT_FALSE(harness_.Context()->input.doubleClicked);
        EXPECT_TRUE(m.focused);
    }
}

TEST_F(TextMapInput, ColumnSelectionWithTheMiddleButton)
{
    // The lines start at 0, 5 and 10, so columns 1 to 3 are {1, 3}, {6, 8} and {11, 13}.
    struct Case {
        const char* name;
        int toIndex; // column on the third line where the drag ends
        Pairs selections;
    };
    const std::vector<Case> cases = {
        {"wide drag selects per line", 3, {{1, 3}, {6, 8}, {11, 13}}},
        {"narrow drag leaves carets", 1, {{1, 1}, {6, 6}, {11, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.AdvanceMs(500); // no double click with the previous case's release
        Map m = Make(Map::ModeEdit, "abcd\nabcd\nabcd");
        Frame(m);
        // Starts on the left edge of column 1. The end point is one pixel past the left edge of
        // its column, so with toIndex 1 the box is one pixel wide and rounds to the same column at
        // both sides, leaving bare carets.
        const glm::vec2 from(m.CharPosX(1), At(m, 1).y);
        const glm::vec2 to(m.CharPosX(10 + c.toIndex) + 1.0f, At(m, 10 + c.toIndex).y);
        Frame(m, {UiEvent::Move(from.x, from.y), UiEvent::ButtonDown(2)});
        // The box starts with the press, before the mouse has moved, and ends with the release of
        // the same button.
        EXPECT_TRUE(m.boxSelecting);
        Frame(m, {UiEvent::Move(to.x, to.y)});
        // One more pixel down is still in the third line, since the aim was at the middle of a 13
        // pixel line, so the columns and lines stay the same.
        Frame(m, {UiEvent::Move(to.x, to.y + 1.0f)});
        EXPECT_EQ(m.GetSelection(), c.selections);
        Frame(m, {UiEvent::ButtonUp(2)});
        EXPECT_FALSE(m.boxSelecting);
    }
}

TEST_F(TextMapInput, WheelScrollsOnlyWhenTheTextDoesNotFit)
{
    Map small = Make(Map::ModeEdit, "a\nb", 100, 100);
    // Puts the mouse over the map first; both boxes span 20 to 120 across and 30 to 130 down.
    Frame(small, {UiEvent::Move(50, 50)});
    // Calls the harness directly because the wheel has to be read right after Draw, within the
    // frame.
    harness_.Frame({UiEvent::Scroll(-1.0)}, [&] {
        ImRect r = small.rect;
        small.Draw(r, r);
        EXPECT_FLOAT_EQ(harness_.Context()->input.wheel, -1.0f) << "left for the page below";
    });
    harness_.EndFrame();

    std::string tall;
    for (int i = 0; i < 40; ++i)
        tall += "line\n";
    Map big = Make(Map::ModeEdit, tall, 100, 100);
    Frame(big, {UiEvent::Move(50, 50)});
    harness_.Frame({UiEvent::Scroll(-1.0)}, [&] {
        ImRect r = big.rect;
        big.Draw(r, r);
        // A map that scrolls takes the wheel and sets it to zero, so nothing drawn later scrolls
        // from the same notch.
        EXPECT_FLOAT_EQ(harness_.Context()->input.wheel, 0.0f);
    });
    harness_.EndFrame();
    // The offset goes negative as the text moves up, here by one step for one notch.
    EXPECT_FLOAT_EQ(big.offsetY, -big.wheelStep);
    EXPECT_GT(big.scrollY, 0.0);
    EXPECT_LT(big.firstVisibleLine + 0, big.lastVisibleLine);
    // The caret scrolled into view: the last line after Ctrl+End-like navigation.
    big.SetFocus(true);
    // The last entry of chars is the sentinel after the text. Placing a caret scrolls at once,
    // without a frame, to the lowest offset: box height minus text height.
    big.SetCarets({int(big.chars.size()) - 1});
    EXPECT_FLOAT_EQ(big.offsetY, 100.0f - big.textHeight);
    EXPECT_DOUBLE_EQ(big.scrollY, 1.0);
}

// A text of a hundred thousand lines selected whole: a frame fills the
// selection of the lines that show, not of every line it holds.
TEST_F(TextMapInput, ATextSelectedWholeFillsOnlyTheLinesThatShow)
{
    std::string tall;
    for (int i = 0; i < 100000; ++i)
        tall += "a\n";
    Map big = Make(Map::ModeEdit, tall, 100, 100);
    big.noScroll = true;
    const auto vertices = [&] {
        int count = 0;
        ImDrawData* d = harness_.Frame({}, [&] {
            ImRect r = big.rect;
            big.Draw(r, r);
        });
        // The vertices are counted before the frame is ended, while its draw data is current.
        for (int i = 0; i < d->CmdListsCount; ++i)
            count += d->CmdLists[i]->VtxBuffer.Size;
        harness_.EndFrame();
        return count;
    };
    const int plain = vertices();
    // Assigned directly instead of through SetCarets, which would scroll to the caret; both counts
    // are thus taken with the same lines in view.
    big.selections = {Map::SelectionData{0, 0, int(big.chars.size()) - 1, true}};
    const int selected = vertices();
    // A 100 pixel box shows 7 whole lines, and two more allow for partly shown ones, 9 in all. At
    // four vertices for each filled rectangle the selection may add 36, where filling all its
    // lines would add some 400,000.
    const int shownLines = int(100.0f / kLine) + 2;
    EXPECT_GT(selected, plain);
    EXPECT_LE(selected - plain, 4 * shownLines);
}

TEST_F(TextMapInput, ScrollFractionsAndVisibility)
{
    std::string tall;
    for (int i = 0; i < 20; ++i)
        tall += "0123456789012345678901234567890123456789\n"; // 40 columns, 280 pixels
    Map m = Make(Map::ModeEdit, tall, 100, 100);
    // The lowest offsets, at which the end of the text meets the edge of the box. A scroll
    // fraction of 0 stands for offset 0 and 1 for these, so SetScrollX(0.5) gives half of dx.
    const float dx = 100.0f - m.textWidth, dy = 100.0f - m.textHeight;
    ASSERT_LT(dx, 0.0f);
    ASSERT_LT(dy, 0.0f);
    m.SetScrollY(2.0f);
    EXPECT_DOUBLE_EQ(m.scrollY, 1.0);
    EXPECT_FLOAT_EQ(m.offsetY, dy);
    m.SetScrollX(0.5f);
    EXPECT_FLOAT_EQ(m.offsetX, dx * 0.5f);
    // A positive shift moves the view towards the end and lowers the offset; a negative one goes
    // back. Fraction and offset are clamped together and stay in step.
    m.ShiftOffsetX(-10000.0f); // past the start: clamped back
    EXPECT_DOUBLE_EQ(m.scrollX, 0.0);
    EXPECT_FLOAT_EQ(m.offsetX, 0.0f);
    m.ShiftOffsetY(10000.0f); // past the end
    EXPECT_DOUBLE_EQ(m.scrollY, 1.0);
    EXPECT_FLOAT_EQ(m.offsetY, dy);
    EXPECT_FALSE(m.CharVisible(0)) << "scrolled above the rectangle";
    EXPECT_TRUE(m.CharVisible(int(m.chars.size()) - 1));
    // An index outside the text is answered with false.
    EXPECT_FALSE(m.CharVisible(-1));
    m.ShiftOffsetToChar(0);
    EXPECT_TRUE(m.CharVisible(0));
    EXPECT_DOUBLE_EQ(m.scrollY, 0.0);

    // A text that fits never scrolls; a single line follows its caret freely.
    Map fits = Make(Map::ModeEdit, "ab", 100, 100);
    fits.SetScrollY(0.5f);
    EXPECT_DOUBLE_EQ(fits.scrollY, 0.0);
    EXPECT_FLOAT_EQ(fits.offsetY, 0.0f);
    Map single = Make(Map::ModeSingleLine, std::string(40, 'x'), 100, 20);
    // Forty characters are 280 pixels wide, so clamping would stop at -180; a single-line map
    // keeps the full -500 instead. ShiftOffsetToChar then has to bring the view back from beyond
    // the end.
    single.ShiftOffsetX(500.0f);
    EXPECT_FLOAT_EQ(single.offsetX, -500.0f);
    single.ShiftOffsetToChar(39);
    EXPECT_TRUE(single.CharVisible(39));
    // Wrapped maps never scroll sideways.
    UITextFormat wrap;
    wrap.wrap = UITextWrapWord;
    Map wrapped(Map::ModeEdit, tall, wrap, ImRect(0, 0, 100, 100));
    wrapped.ShiftOffsetX(50.0f);
    EXPECT_FLOAT_EQ(wrapped.offsetX, 0.0f);
}

// A caret put on any line, from any other, brings its line into a box of one
// line or of several, in a single-line map (a cell holding line breaks) and in
// an editor; scrolled up, a box with room for two also shows the line above.
TEST_F(TextMapInput, TheCaretsLineComesIntoItsBoxFromAboveAndBelow)
{
    constexpr int kLines = 12;
    std::string text;
    std::vector<int> starts;
    for (int i = 0; i < kLines; ++i) {
        starts.push_back(int(text.size()));
        // Counting from 10 gives each line six characters, and the last one gets no break, so
        // there are exactly kLines lines with no empty one at the end.
        text += "line" + std::to_string(10 + i) + (i + 1 < kLines ? "\n" : "");
    }
    // Asks for more than CharVisible: the middle of the character must be inside the box, so a
    // line of which only a sliver shows doesn't count.
    const auto shows = [](const Map& m, int at) {
        return m.CharVisible(at) && m.rect.Contains(m.CharRect(at).GetCenter());
    };
    for (const Map::ModeType mode : {Map::ModeSingleLine, Map::ModeEdit}) {
        for (const int boxLines : {1, 2, 3, 5}) {
            for (int from = 0; from < kLines; ++from) {
                for (int to = 0; to < kLines; ++to) {
                    SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", a box of " + std::to_string(boxLines) +
                                 " lines, from line " + std::to_string(from) + " to " + std::to_string(to));
                    // A new map for each pair, so the view depends on the two moves below and on
                    // nothing from earlier pairs.
                    Map m = Make(mode, text, 300.0f, boxLines * kLine);
                    // The widths leave no need for a sideways scroller, which could take height
                    // away from a box of one line.
                    ASSERT_LT(m.textWidth, m.rect.GetWidth()) << "no sideways scroller";
                    m.ShiftOffsetToChar(starts[size_t(from)]);
                    ASSERT_TRUE(shows(m, starts[size_t(from)]));
                    m.ShiftOffsetToChar(starts[size_t(to)]);
                    EXPECT_TRUE(shows(m, starts[size_t(to)]));
                    if (boxLines >= 2 && to > 0 && to < from && from - to >= boxLines)
                        EXPECT_TRUE(shows(m, starts[size_t(to - 1)])) << "the line above";
                }
            }
        }
    }
}

TEST_F(TextMapInput, LabelDrawHandsBackTheFittedRectangle)
{
    Map m = Make(Map::ModeLabel, "abc", 100, 40);
    ImRect r(20, 30, 120, 70);
    // The same variable is passed for both rectangles, and the checks below read what Draw left in
    // it.
    harness_.Frame({}, [&] { m.Draw(r, r); });
    harness_.EndFrame();
    EXPECT_FLOAT_EQ(r.GetWidth(), 3 * kAdvance);
    EXPECT_FLOAT_EQ(r.GetHeight(), kLine);
    // The fitted box keeps the horizontal centre of the one given, 20 + 100 / 2 = 70.
    EXPECT_FLOAT_EQ(r.GetCenter().x, 70.0f);
}

TEST_F(TextMapInput, ForcedCaretDrawsWithoutFocus)
{
    // The map doesn't get focus, so an ordinary draw shows no caret even though one is set.
    Map m = Make(Map::ModeEdit, "abc");
    m.SetCarets({1});
    auto vertices = [&](bool force) {
        int count = 0;
        ImDrawData* d = harness_.Frame({}, [&] {
            ImRect r = m.rect;
            m.Draw(r, r);
            if (force)
                m.DrawCaret(true);
        });
        for (int i = 0; i < d->CmdListsCount; ++i)
            count += d->CmdLists[i]->VtxBuffer.Size;
        harness_.EndFrame();
        return count;
    };
    const int plain = vertices(false);
    // The forced caret is one rectangle of four vertices and changes nothing else in the frame.
    EXPECT_EQ(vertices(true), plain + 4);
}

// A text that begins with a line break, pasted into an empty map, is laid out
// again from the edit: its empty first line is as high as the others, so Up
// reaches it (a line of no height lay under no point, and Up went to the
// last line instead).
TEST_F(TextMapInput, UpReachesAnEmptyFirstLineLaidOutAfterAnEdit)
{
    for (const Map::ModeType mode : {Map::ModeSingleLine, Map::ModeLabel}) {
        Map m = Make(mode, "");
        m.SetFocus(true);
        m.SetCarets({0});
        // The breaks are at 0 and 3, which makes the first line empty. Pasted breaks are kept even
        // in the single-line mode, where the Enter key adds none.
        fakeClipboard = "\nq \n.xq";
        Press(m, GLFW_KEY_V, true);
        ASSERT_EQ(m.GetText(), "\nq \n.xq");
        // Has to stop the test on failure, because lines[0] and lines[1] are read next.
        ASSERT_EQ(m.lineCount, 3);
        EXPECT_GT(m.lines[0].height, 0.0f);
        EXPECT_EQ(m.lines[0].height, m.lines[1].height);
        // The paste leaves the caret at 7, the end of the third line. One Up goes to the second
        // line and the next to the first, whose only position is 0.
        Press(m, GLFW_KEY_UP);
        Press(m, GLFW_KEY_UP);
        EXPECT_EQ(Carets(m), (std::vector<int>{0})) << "two lines up from the last is the first";
    }
}

} // namespace
