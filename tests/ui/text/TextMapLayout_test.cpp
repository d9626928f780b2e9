// TextMap layout: cells, line tables, wrapping at spaces, alignment offsets,
// the end cell, and line lookup. The harness font advances 7 pixels, lines 13.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui/text/TextMap.h"
#include "ui/text/UITextMap.h"
#include "ui/support/UiHarness.h"

namespace text_map_layout_test {

using namespace UILib;
using tarvo::test::UiHarness;
using Lines = std::vector<std::array<int, 2>>;

constexpr float kAdvance = 7.0f;
constexpr float kLine = 13.0f;

TextMap Build(std::string text, float w = 100.0f, float h = 100.0f, float alignX = 0.0f, float alignY = 0.0f,
              bool wrap = false)
{
    TextFormat f;
    f.alignX = alignX;
    f.alignY = alignY;
    f.wrap = wrap;
    return UIBuildLinTM(ImRect(50, 60, 50 + w, 60 + h), text, {0, 0, 0, 0}, 1, {2.0f, 2.0f}, f, 1.0f);
}

std::string LineText(const TextMap& m, float y)
{
    std::string out;
    for (const CharCell& c : m.chars)
        if (c.kind != 2 && c.y == y)
            out.push_back(c.ch);
    return out;
}

class TextMapLayoutTM : public ::testing::Test {
protected:
    UiHarness harness_;
};

TEST_F(TextMapLayoutTM, FreshMap)
{
    TextMap m;
    EXPECT_EQ(m.editPending, 2);
    EXPECT_FLOAT_EQ(m.scale, 1.0f);
    EXPECT_EQ(m.format.fillColor, 0xFFFFFF);
    EXPECT_FLOAT_EQ(m.format.alignY, 0.5f);
    EXPECT_EQ(m.format.ownerValue, -1);
    EXPECT_GT(m.hitRect.Min.x, m.hitRect.Max.x);
}

TEST_F(TextMapLayoutTM, CellsAndLineTables)
{
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
        float width;
        Lines lines;
        int lineCount;
    };
    const std::vector<Case> cases = {
        {"three letters", "abc", false, 100, {{0, 3}, {3, 3}}, 1},
        {"three letters and a newline", "abc\n", false, 100, {{0, 3}, {4, 4}}, 1},
        {"two lines", "ab\ncd", false, 100, {{0, 2}, {3, 5}, {5, 5}}, 2},
        {"wrapped words", "aa bb cc", true, 20, {{0, 2}, {3, 4}, {5, 8}}, 3},
        {"wrapped text ending in a newline", "aa bb\n", true, 100, {{0, 5}, {6, 6}}, 1},
        {"a word wider than the line stays", "abcdefghij", true, 20, {{0, 10}}, 1},
        {"the first word after a newline stays", "a\nbcdefghij", true, 20, {{0, 1}, {2, 11}}, 2},
        {"zero width breaks before every spaced word", "a b c", true, 0, {{0, 1}, {2, 2}, {3, 5}}, 3},
        // It has no line to leave: no empty line may stand before it.
        {"a spaced last word first on its line stays", "a\n bcdefghij", true, 20, {{0, 1}, {2, 12}}, 2},
        {"empty text", "", false, 100, {{0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextMap m = Build(c.text, c.width, 100, 0, 0, c.wrap);
        EXPECT_EQ(m.lines, c.lines);
        EXPECT_EQ(m.lineCount, c.lineCount);
        EXPECT_FLOAT_EQ(m.textHeight, kLine * float(c.lineCount));
        EXPECT_EQ(m.chars.size(), c.text.empty() ? 0u : c.text.size() + 1);
        EXPECT_EQ(m.editPending, 2);
        EXPECT_FLOAT_EQ(m.padX, 0.0f);
        for (size_t i = 0; i < m.chars.size(); ++i) {
            EXPECT_EQ(m.chars[i].index, int(i));
            EXPECT_EQ(m.chars[i].sourceIndex, int(i));
            if (i < c.text.size()) {
                EXPECT_EQ(m.chars[i].ch, c.text[i]);
            }
        }
        if (!m.chars.empty()) {
            EXPECT_EQ(m.chars.back().kind, 2);
        }
    }
}

TEST_F(TextMapLayoutTM, CellPositions)
{
    const TextMap m = Build("abc");
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(m.chars[size_t(i)].x, kAdvance * float(i));
    EXPECT_FLOAT_EQ(m.newlineWidth, kAdvance);
    EXPECT_FLOAT_EQ(m.lineHeight, kLine);

    const TextMap nl = Build("abc\n");
    EXPECT_EQ(nl.chars[3].kind, 1);
    EXPECT_FLOAT_EQ(nl.chars[3].width, kAdvance);
    EXPECT_FLOAT_EQ(nl.chars[4].x, 0.0f);
    EXPECT_FLOAT_EQ(nl.chars[4].y, kLine);
    EXPECT_FLOAT_EQ(nl.maxLineWidth, 3 * kAdvance);

    // Wrapping: the first line ends with its space, the third begins with one.
    const TextMap w = Build("aa bb cc", 20, 100, 0, 0, true);
    EXPECT_EQ(LineText(w, 0), "aa ");
    EXPECT_EQ(LineText(w, kLine), "bb");
    EXPECT_EQ(LineText(w, 2 * kLine), " cc");
    EXPECT_FLOAT_EQ(w.chars[5].x, 0.0f);

    // Bytes of 0x80 and above use the advance of that byte value.
    const TextMap high = Build(std::string("a\xE9z"));
    const float e9 = UIGlyphAdvance(UIFontByIndex(0), 0xE9);
    EXPECT_FLOAT_EQ(high.chars[2].x, kAdvance + e9);

    // Scale multiplies every measure.
    TextFormat f;
    f.alignY = 0.0f;
    std::string text = "ab";
    const TextMap big = UIBuildLinTM(ImRect(0, 0, 100, 100), text, {0, 0, 0, 0}, 1, {}, f, 2.0f);
    EXPECT_FLOAT_EQ(big.chars[1].x, 2 * kAdvance);
    EXPECT_FLOAT_EQ(big.lineHeight, 2 * kLine);
    EXPECT_FLOAT_EQ(UIFontByIndex(0)->Scale, 1.0f);
}

TEST_F(TextMapLayoutTM, Alignment)
{
    struct Case {
        const char* name;
        float alignX, alignY;
        float firstX, secondX, minLineX, top;
    };
    // "a" over "bbb" in 100 x 100: widths 7 and 21, two lines 26 high.
    const std::vector<Case> cases = {
        {"left top", 0.0f, 0.0f, 0, 0, 0, 0},
        {"right bottom", 1.0f, 1.0f, 93, 79, 79, 74},
        {"centre", 0.5f, 0.5f, 46.5f, 39.5f, 39.5f, 37},
        {"float thresholds widened to double", 0.2f, 0.8f, 46.5f, 39.5f, 39.5f, 74},
        {"below the thresholds", 0.19f, 0.19f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextMap m = Build("a\nbbb", 100, 100, c.alignX, c.alignY);
        EXPECT_FLOAT_EQ(m.chars[0].x, c.firstX);
        EXPECT_FLOAT_EQ(m.chars[2].x, c.secondX);
        EXPECT_FLOAT_EQ(m.minLineX, c.minLineX);
        EXPECT_FLOAT_EQ(m.textTop, c.top);
        EXPECT_FLOAT_EQ(m.chars[2].y, c.top + kLine);
    }
    // More lines than fit, bottom aligned: a negative offset.
    const TextMap tall = Build("a\nb\nc", 100, 20, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(tall.textTop, 20 - 3 * kLine);
}

TEST_F(TextMapLayoutTM, LinesOfPositions)
{
    TextMap m = Build("ab\ncd");
    EXPECT_EQ(GetTextSelRange(m, 0, 4), std::make_pair(0, 1));
    EXPECT_EQ(GetTextSelRange(m, 4, 1), std::make_pair(1, 0));
    EXPECT_EQ(GetTextSelRange(m, 5, 5), std::make_pair(1, 1));
    EXPECT_EQ(GetTextSelRange(m, 1, 99), std::make_pair(0, -1));
    TextMap none;
    EXPECT_EQ(GetTextSelRange(none, 0, 0), std::make_pair(-1, -1));

    m.selections = {UITextSelection{-3, 12, -2, 40, 0, true}};
    RecalibrateSel(m);
    EXPECT_EQ(m.selections[0].anchor, 0);
    EXPECT_EQ(m.selections[0].start, 0);
    EXPECT_EQ(m.selections[0].end, 6);
    EXPECT_EQ(m.selections[0].caret, 6);
}

} // namespace
