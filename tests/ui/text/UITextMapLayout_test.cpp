// UITextMap model and layout: line tables, word and character wrapping with
// hyphens, line breaks, label fitting, relayout rules and geometry queries.
// The harness font is ImGui's default font: every ASCII advance is 7, lines 13.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text/UITextMap.h"
#include "ui/text/TextMapLines.h"
#include "ui/support/UiHarness.h"

namespace ui_text_map_layout_test {

using namespace UILib;
using tarvo::test::UiHarness;
using Map = UITextMap;

// The tests write rectangle widths in plain pixels but derive them from this advance: a width of
// 35 is five characters and 42 is six. Another advance would invalidate the wrap tables.
constexpr float kAdvance = 7.0f;
constexpr float kLine = 13.0f;

UITextFormat Format(UITextWrap wrap = UITextWrapNone)
{
    UITextFormat f;
    f.wrap = wrap;
    return f;
}

// The origin is deliberately not zero, so a query that forgets the rectangle's offset gives a
// wrong number. Several tests rely on it literally, such as 110 for the right edge of Rect(100).
ImRect Rect(float w, float h = 200.0f) { return ImRect(10.0f, 20.0f, 10.0f + w, 20.0f + h); }

std::vector<std::string> Lines(const Map& m) { return tarvo::test::TextMapLines(m); }

// Counts the hyphens that wrapping put among the characters; they belong to no source character,
// so their textIndex is -1. The sentinel at the end has -1 too, hence the loop stops one short of
// it. Adding 1 to i, rather than subtracting 1 from the unsigned size, keeps an empty store from
// wrapping around.
int Hyphens(const Map& m)
{
    int n = 0;
    for (size_t i = 0; i + 1 < m.chars.size(); ++i)
        n += m.chars[i].textIndex == -1;
    return n;
}

class TextMapLayout : public ::testing::Test {
protected:
    // A member, so it exists before the test body builds any map and outlives the maps local to
    // that body.
    UiHarness harness_;
};

// If this fails, look here first: the pixel numbers in the other tests mean nothing with another
// font.
TEST_F(TextMapLayout, FontAdvancesAreThoseTheTablesAssume)
{
    Map m(Map::ModeEdit, "a", Format(), Rect(100));
    EXPECT_FLOAT_EQ(m.newlineWidth, kAdvance);
    EXPECT_FLOAT_EQ(m.lines[0].height, kLine);
}

TEST_F(TextMapLayout, EmptyTextIsTheSentinelOnOneLine)
{
    struct Case {
        Map::ModeType mode;
        float sentinelWidth;
    };
    // The editing and read-only modes give the sentinel the width of a line break, while single
    // lines and labels give it none. In every mode it stays out of the line's width and the text's
    // width, which are 0 below.
    for (const Case& c : {Case{Map::ModeSingleLine, 0.0f}, Case{Map::ModeLabel, 0.0f}, Case{Map::ModeEdit, kAdvance},
                          Case{Map::ModeCode, kAdvance}, Case{Map::ModeReadOnly, kAdvance}}) {
        SCOPED_TRACE(int(c.mode));
        Map m(c.mode, "", Format(), Rect(100));
        ASSERT_EQ(m.chars.size(), 1u);
        EXPECT_EQ(m.chars[0].textIndex, -1);
        EXPECT_FLOAT_EQ(m.chars[0].width, c.sentinelWidth);
        ASSERT_EQ(m.lineCount, 1);
        EXPECT_EQ(m.lines[0].count, 1);
        EXPECT_FLOAT_EQ(m.lines[0].height, kLine);
        EXPECT_FLOAT_EQ(m.lines[0].width, 0.0f);
        EXPECT_FLOAT_EQ(m.textWidth, 0.0f);
        // Reached through the class and not through m, so the value isn't tied to one map; it is
        // read before another map is built. With only the sentinel in the store, the highest index
        // is 0.
        EXPECT_EQ(Map::SelectionData::maxI, 0);
        // Laying the same characters out again gives the same line.
        m.RebuildTextMap();
        ASSERT_EQ(m.lineCount, 1);
        EXPECT_FLOAT_EQ(m.lines[0].height, kLine);
        EXPECT_EQ(m.changed, 2);
    }
}

TEST_F(TextMapLayout, LinesAndWrapping)
{
    struct Case {
        const char* name;
        std::string text;
        UITextWrap wrap;
        float width;
        std::vector<std::string> lines;
        int hyphens;
    };
    // Hyphens count towards the width: at 35, "abcd-" is exactly five advances, so the fifth
    // letter has to move on. At 30, "aa " takes 21 and "bb" would make 35, so the word moves. At
    // 21, "a " takes 14 and " b" another 14, so the second space goes down with its word. At width
    // 3 a line still takes one letter, otherwise the layout could not advance.
    const std::vector<Case> cases = {
        {"breaks only at line breaks", "ab\ncd\n", UITextWrapNone, 10, {"ab\n", "cd\n", ""}, 0},
        {"words move to the next line", "aa bb cc", UITextWrapWord, 30, {"aa ", "bb ", "cc"}, 0},
        {"first space stays, second travels with the word", "a  b", UITextWrapWord, 21, {"a ", " b"}, 0},
        {"long word broken with hyphens", "abcdefghij", UITextWrapWord, 35, {"abcd-", "efgh-", "ij"}, 2},
        {"char wrap fills the line", "ab cdefgh", UITextWrapChar, 42, {"ab cd-", "efgh"}, 1},
        {"a line holds a character wider than itself", "ab", UITextWrapWord, 3, {"a-", "b"}, 1},
        {"wrapping in a narrow single line does nothing", "aa bb cc", UITextWrapWord, 30, {"aa bb cc"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name picks the mode: whichever name contains "single line" runs in
        // ModeSingleLine. Renaming a case can therefore change what it tests.
        const Map::ModeType mode =
            std::string(c.name).find("single line") != std::string::npos ? Map::ModeSingleLine : Map::ModeEdit;
        Map m(mode, c.text, Format(c.wrap), Rect(c.width));
        EXPECT_EQ(Lines(m), c.lines);
        EXPECT_EQ(Hyphens(m), c.hyphens);
        // The hyphens and line splits live only in the laid-out characters; the text read back has
        // to equal the input whatever the wrapping.
        EXPECT_EQ(m.GetText(), c.text);
        EXPECT_EQ(m.GetNativeText(), c.text);
        EXPECT_EQ(m.lineCount, int(c.lines.size()));
        EXPECT_FLOAT_EQ(m.textHeight, kLine * float(c.lines.size()));
        // Lines cover the characters without gaps, each at the previous one's bottom.
        int next = 0;
        float y = 0.0f;
        for (const Map::LineData& l : m.lines) {
            EXPECT_EQ(l.first, next);
            EXPECT_FLOAT_EQ(l.y, y);
            next += l.count;
            y += l.height;
        }
        // The counts include hyphens and the sentinel. For "abcdefghij" at 35 they are 5, 5 and 3,
        // which makes 13: ten letters, two hyphens and the sentinel.
        EXPECT_EQ(next, int(m.chars.size()));
        // Every piece of a broken word leaves room for its hyphen.
        for (const Map::LineData& l : m.lines)
            if (mode != Map::ModeSingleLine && c.wrap != UITextWrapNone && c.width > kAdvance)
                EXPECT_LE(l.width, c.width);
    }
}

TEST_F(TextMapLayout, LineBreakWidthsDependOnTheMode)
{
    Map single(Map::ModeSingleLine, "a\nb", Format(), Rect(100));
    // A single line keeps the break as a character but gives it no width, so the line measures
    // just one letter here, against two advances in edit mode.
    EXPECT_FLOAT_EQ(single.chars[1].width, 0.0f);
    EXPECT_FLOAT_EQ(single.lines[0].width, kAdvance);
    Map edit(Map::ModeEdit, "a\nb", Format(), Rect(100));
    EXPECT_FLOAT_EQ(edit.chars[1].width, kAdvance);
    EXPECT_FLOAT_EQ(edit.lines[0].width, 2 * kAdvance);
    // A text ending in a line break has a last line with only the sentinel.
    Map trailing(Map::ModeEdit, "ab\n", Format(), Rect(100));
    ASSERT_EQ(trailing.lineCount, 2);
    EXPECT_EQ(trailing.lines[1].count, 1);
    // "a", "b" and the break hold indices 0 to 2, which leaves 3 for the sentinel.
    EXPECT_EQ(trailing.lines[1].first, 3);
}

// Characters are measured as they are shown: a map that shows its letters as
// tabs (wider than any letter) lays every one out at the tab's advance, when
// set and after an edit; the line break takes the width of a shown "a".
TEST_F(TextMapLayout, CharactersAreMeasuredAsShown)
{
    const ImFont* font = UIFontByIndex(0);
    const float shown = UIGlyphAdvance(font, '\t');
    // With equal advances the checks below would pass even if the raw letters were measured.
    ASSERT_NE(shown, kAdvance);
    // Built empty because the constructor already lays out its text, and DispChar can only be set
    // afterwards.
    Map m(Map::ModeEdit, "", Format(), Rect(400));
    m.DispChar = [](unsigned char) { return static_cast<unsigned char>('\t'); };
    m.Set("abc\nde");
    m.SetCarets({1});
    m.InsertOrReplace("xy");
    ASSERT_EQ(m.GetText(), "axybc\nde");
    for (size_t i = 0; i + 1 < m.chars.size(); ++i)
        EXPECT_EQ(m.chars[i].width, shown) << "character " << i;
    EXPECT_EQ(m.chars[2].x, 2 * shown);
    // Five letters and the line break, each at the shown advance.
    EXPECT_EQ(m.lines[0].width, 6 * shown);
    EXPECT_EQ(m.textWidth, 6 * shown);
}

TEST_F(TextMapLayout, CarriageReturnsBecomeOneLineBreak)
{
    // Covers a CR LF pair, a lone CR and a CR at the end. Each gives one break, and the last one
    // leaves a fourth line with only the sentinel.
    Map m(Map::ModeEdit, "a\r\nb\rc\r", Format(), Rect(100));
    EXPECT_EQ(m.GetText(), "a\nb\nc\n");
    EXPECT_EQ(m.lineCount, 4);
    // A CR typed into the characters also ends a line.
    std::vector<Map::CharData> chars = m.chars;
    // Index 1 is the first line break. The copied store already ends in its sentinel and goes back
    // through the overload of Set that takes characters.
    chars[1].ch = '\r';
    m.Set(chars);
    EXPECT_EQ(m.lineCount, 4);
    EXPECT_EQ(m.GetText(), "a\nb\nc\n");
}

TEST_F(TextMapLayout, UnwrappingRemovesHyphensAndKeepsSelectionsOnTheirCharacters)
{
    Map m(Map::ModeEdit, "abcdefghij", Format(UITextWrapWord), Rect(35));
    // The layout is "abcd-", "efgh-", "ij", so the first hyphen sits at index 4, "e" at 5 and "f"
    // at 6.
    ASSERT_EQ(Hyphens(m), 2);
    // Select "f" (after the first hyphen).
    m.SetSelection({{6, 7}});
    ASSERT_EQ(m.chars[6].ch, 'f');
    m.UpdateFormat(Format(UITextWrapNone));
    EXPECT_EQ(Hyphens(m), 0);
    EXPECT_EQ(m.GetText(), "abcdefghij");
    // Removing the hyphen at 4 moves "f" from 6 to 5, and the selection has to follow it. An
    // unchanged start of 6 would now point at "g".
    EXPECT_EQ(m.chars[size_t(m.selections[0].start)].ch, 'f');
    EXPECT_EQ(m.selections[0].end - m.selections[0].start, 1);
    // Wrapping again shifts the selection past the inserted hyphen.
    m.UpdateFormat(Format(UITextWrapWord));
    EXPECT_EQ(m.chars[size_t(m.selections[0].start)].ch, 'f');
}

TEST_F(TextMapLayout, LabelsFitTheirRectangleAroundItsCentre)
{
    const ImRect r(100, 100, 200, 140); // centre (150, 120)
    Map narrow(Map::ModeLabel, "abc", Format(), r);
    EXPECT_FLOAT_EQ(narrow.rect.GetWidth(), 3 * kAdvance);
    EXPECT_FLOAT_EQ(narrow.rect.GetHeight(), kLine);
    EXPECT_FLOAT_EQ(narrow.rect.GetCenter().x, 150.0f);
    EXPECT_FLOAT_EQ(narrow.rect.GetCenter().y, 120.0f);
    EXPECT_FLOAT_EQ(narrow.clipRect.GetWidth(), 3 * kAdvance); // the constructor clips to the fitted rectangle

    const std::string wide(20, 'x'); // 140 pixels
    Map m(Map::ModeLabel, wide, Format(), r);
    // 140 pixels around the centre at 150 give 80 to 220, beyond the 100 to 200 that was asked
    // for. A label grows on both sides and does not wrap or clip its text.
    EXPECT_FLOAT_EQ(m.rect.Min.x, 80.0f);
    EXPECT_FLOAT_EQ(m.rect.Max.x, 220.0f);
    EXPECT_FLOAT_EQ(m.clipRect.Min.x, 80.0f);
    EXPECT_FLOAT_EQ(m.clipRect.Max.x, 220.0f);
    // Laying out again must not drift or widen the already fitted rectangle.
    m.RebuildTextMap();
    EXPECT_FLOAT_EQ(m.rect.Min.x, 80.0f);
    EXPECT_FLOAT_EQ(m.clipRect.Max.x, 220.0f);
    // A narrower text narrows the rectangle but never the clip rectangle.
    m.Set("abc");
    EXPECT_FLOAT_EQ(m.rect.GetWidth(), 3 * kAdvance);
    EXPECT_FLOAT_EQ(m.rect.GetCenter().x, 150.0f);
    EXPECT_FLOAT_EQ(m.clipRect.Min.x, 80.0f);
    EXPECT_FLOAT_EQ(m.clipRect.Max.x, 220.0f);
    // Puts the 140 pixel text back, so that the move below is checked on a rectangle wider than
    // the one passed in.
    m.Set(wide);
    // The same size elsewhere only moves the fitted rectangle.
    m.UpdateRect(ImRect(300, 300, 400, 340));
    EXPECT_FLOAT_EQ(m.rect.GetCenter().x, 350.0f);
    EXPECT_FLOAT_EQ(m.rect.GetWidth(), 140.0f);
}

TEST_F(TextMapLayout, RelayoutOnlyWhenTheLayoutChanges)
{
    Map m(Map::ModeEdit, "abc def", Format(UITextWrapWord), Rect(100));
    int layouts = 0;
    // Layouts are counted through this hook, which runs only with useModifyFunction set. It is
    // installed after construction, so the constructor's own layout is not counted.
    m.ModifyFunction = [&](Map::CharStore&, int&, int&) { ++layouts; };
    m.useModifyFunction = true;
    struct Case {
        const char* name;
        void (*change)(UITextFormat&);
        bool relayout;
    };
    const Case cases[] = {
        {"colours", [](UITextFormat& f) { f.selectColor = 1; f.caretColor = 2; f.fonts[0].color = 3; }, false},
        {"bold, italic, underline", [](UITextFormat& f) { f.bold = f.italic = f.underline = true; }, false},
        {"alignment", [](UITextFormat& f) { f.alignX = 0.5f; }, false},
        {"scale", [](UITextFormat& f) { f.fonts[0].scale = 2.0f; }, true},
        {"font list length", [](UITextFormat& f) { f.fonts.push_back(UIFontData{}); }, true},
        {"wrap", [](UITextFormat& f) { f.wrap = UITextWrapChar; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the map's current format, so each case differs from it in one respect only.
        // The changes pile up: the wrap case runs with scale 2 and two fonts already in place.
        UITextFormat f = m.format;
        c.change(f);
        layouts = 0;
        m.UpdateFormat(f);
        EXPECT_EQ(layouts > 0, c.relayout);
    }
    // The same size only moves; another width with wrapping lays out again.
    layouts = 0;
    m.UpdateRect(ImRect(50, 50, 150, 250));
    EXPECT_EQ(layouts, 0);
    // The width drops from 100 to 70. The map still wraps, by character since the last case, so
    // its line breaks depend on the width.
    m.UpdateRect(ImRect(50, 50, 120, 250));
    EXPECT_GT(layouts, 0);
    // An empty font list is completed with the default entry.
    UITextFormat none;
    none.fonts.clear();
    m.UpdateFormat(none);
    EXPECT_EQ(m.format.fonts.size(), 1u);
}

TEST_F(TextMapLayout, AlignmentIsClampedByTheNextLayout)
{
    UITextFormat f;
    f.alignX = 2.0f;
    f.alignY = -1.0f;
    Map m(Map::ModeEdit, "ab", f, Rect(100));
    // An alignment change alone causes no layout, so out-of-range values are clamped when a layout
    // runs; here that is the constructor's.
    EXPECT_FLOAT_EQ(m.format.alignX, 1.0f);
    EXPECT_FLOAT_EQ(m.format.alignY, 0.0f);
    // Right alignment puts the line's left edge at the rectangle's right minus its width.
    EXPECT_FLOAT_EQ(m.CharPosX(0), 110.0f - 2 * kAdvance);
}

TEST_F(TextMapLayout, GeometryQueries)
{
    Map m(Map::ModeEdit, "abc\nde", Format(), Rect(100));
    // The box is stored by hand before the position queries, as the hyphen test below does too.
    m.textBox = m.GetTextBoundingBox();
    const ImRect b = m.CharRect(1);
    EXPECT_FLOAT_EQ(b.Min.x, 10.0f + kAdvance);
    EXPECT_FLOAT_EQ(b.Min.y, 20.0f);
    EXPECT_FLOAT_EQ(b.GetHeight(), kLine);
    EXPECT_FLOAT_EQ(m.LinePosY(1), 20.0f + kLine);
    EXPECT_FLOAT_EQ(m.LineHeight(1), kLine);
    // Outside the tables: neutral answers.
    EXPECT_FLOAT_EQ(m.CharRect(99).GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(m.CharPosX(-1), 0.0f);
    EXPECT_FLOAT_EQ(m.LinePosY(7), 0.0f);
    EXPECT_FLOAT_EQ(m.LineHeight(-1), 0.0f);

    struct Case {
        const char* name;
        glm::vec2 p;
        int index;
    };
    // The vertical middles of the two lines, 26.5 and 39.5, well away from the boundary at 33.
    const float y0 = 20.0f + kLine / 2, y1 = 20.0f + kLine * 1.5f;
    // A point picks the nearer edge of a character. "a" spans 10 to 17 with its middle at 13.5, so
    // 11 gives 0 and 16 gives 1. On the first line the answer stops at 3, the line break, and
    // never spills to 4 on the next line. On the second line, x = 18.4 is in the left half of "e",
    // index 5. Below the text the answer is the sentinel, 6.
    const Case cases[] = {
        {"left half of the first character", {11.0f, y0}, 0},
        {"right half of the first character", {16.0f, y0}, 1},
        {"right half of the line's last character", {10.0f + 2.6f * kAdvance, y0}, 3},
        {"far right of a line", {500.0f, y0}, 3},
        {"second line", {10.0f + kAdvance * 1.2f, y1}, 1 + 4},
        {"above the text", {10.0f, -50.0f}, 0},
        {"below the text", {500.0f, 900.0f}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.GetActiveChar(c.p), c.index);
    }
}

TEST_F(TextMapLayout, ActiveCharSkipsInsertedHyphens)
{
    Map m(Map::ModeEdit, "abcdefghij", Format(UITextWrapWord), Rect(35));
    m.textBox = m.GetTextBoundingBox();
    // Right of the hyphen of the first line lands on the next real character.
    const int i = m.GetActiveChar({10.0f + 34.0f, 20.0f + 2.0f});
    // The hyphen at index 4 spans x 38 to 45 and the point is at 44, in its right half. The answer
    // must be a source character, since a caret on a hyphen would match no place in the text.
    EXPECT_NE(m.chars[size_t(i)].textIndex, -1);
    EXPECT_EQ(m.chars[size_t(i)].ch, 'e');
}

TEST_F(TextMapLayout, DefaultDelimiters)
{
    const std::string delimiters = " !\"#%&'()*+,-./:;<=>?[\\]^{}\t\n";
    const std::string word = "azAZ09$_|~@`";
    for (char c : delimiters)
        EXPECT_TRUE(Map::DefaultIsDelimiter(c)) << int(c);
    for (char c : word)
        EXPECT_FALSE(Map::DefaultIsDelimiter(c)) << c;
    // Where char is signed these two are negative, so the test must not take them for small ASCII
    // codes or use them as a table index.
    EXPECT_TRUE(Map::DefaultIsDelimiter(char(0x80)));
    EXPECT_TRUE(Map::DefaultIsDelimiter(char(0xFF)));
}

TEST_F(TextMapLayout, FocusHooksMayRefuse)
{
    Map m(Map::ModeEdit, "ab", Format(), Rect(100));
    bool allowEnter = false, allowExit = false;
    // The hooks capture the flags by reference, so flipping a flag later changes the answer
    // without installing the hook again. A refusal leaves the focus as it was, in both directions.
    m.EnterFocus = [&] { return allowEnter; };
    m.ExitFocus = [&](bool) { return allowExit; };
    m.SetFocus(true);
    EXPECT_FALSE(m.focused);
    allowEnter = true;
    m.SetFocus(true);
    EXPECT_TRUE(m.focused);
    EXPECT_EQ(m.changed, 3);
    m.SetFocus(false);
    EXPECT_TRUE(m.focused);
    allowExit = true;
    m.SetFocus(false);
    EXPECT_FALSE(m.focused);
}

TEST_F(TextMapLayout, WrappedTextHeight)
{
    // Without wrapping the height is that of one line, even though the text holds two line breaks.
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("a\nb\nc", 0, 1.0f, 100.0f, UITextWrapNone), kLine);
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("aa bb cc", 0, 1.0f, 30.0f, UITextWrapWord), 3 * kLine);
    // Scale 2 doubles the advance to 14, so the text takes 112 of the 500 pixels and stays on one
    // line, which is twice as high.
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("aa bb cc", 0, 2.0f, 500.0f, UITextWrapWord), 2 * kLine);
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("", 0, 1.0f, 30.0f, UITextWrapWord), 0.0f);
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("abc", 0, 1.0f, 0.0f, UITextWrapWord), 0.0f);
}

} // namespace
