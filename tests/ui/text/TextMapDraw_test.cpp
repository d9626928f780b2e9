// TextMap drawing: which cells get glyphs and underlines, the caret blink,
// the empty-text caret, and occurrence shading and outlines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/text/TextMap.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

class TextMapDraw : public ::testing::Test {
protected:
    TextMap Build(std::string text, bool underline = false)
    {
        TextFormat f;
        f.underline = underline;
        TextMap m = UIBuildLinTM(ImRect(50, 50, 400, 200), text, {0, 0, 0, 0}, 1, {}, f, 1.0f);
        m.editPending = 0;
        return m;
    }
    // Vertices drawn by one frame that runs draw.
    int Vertices(const std::function<void()>& draw)
    {
        int count = 0;
        ImDrawData* d = harness_.Frame({}, draw);
        for (int i = 0; i < d->CmdListsCount; ++i)
            count += d->CmdLists[i]->VtxBuffer.Size;
        harness_.EndFrame();
        return count;
    }
    int Extra(const std::function<void()>& draw) { return Vertices(draw) - Vertices([] {}); }

    UiHarness harness_;
};

TEST_F(TextMapDraw, GlyphsAndUnderlines)
{
    const int quad = 4;
    const int line = Extra([] { UIAddGlobalLine(0, 0, 10, 0, 0, 1.0f); });
    ASSERT_GT(line, 0);
    struct Case {
        const char* name;
        std::string text;
        bool underline;
        int glyphs, underlined;
    };
    const Case cases[] = {
        {"letters", "ab", false, 2, 0},
        {"blanks draw no glyph", " \t ", false, 0, 0},
        {"blanks are underlined, the end cell is not", " \t ", true, 0, 3},
        {"letters and a newline", "a\nb", true, 2, 3},
        {"empty text", "", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMap m = Build(c.text, c.underline);
        EXPECT_EQ(Extra([&] { UIDrawFormatTM(m); }), c.glyphs * quad + c.underlined * line);
        EXPECT_EQ(Extra([&] { UIDrawSyntaxColorTM(m); }), c.glyphs * quad + c.underlined * line);
    }
}

TEST_F(TextMapDraw, SelectionAndCaret)
{
    harness_.SetFrameMs(0.0);
    TextMap m = Build("abc");
    m.selections = {UITextSelection{0, 2, 0, 2, 0, true}};
    EXPECT_EQ(Extra([&] { UIDrawSelection(m); }), 2 * 4);
    m.selections = {UITextSelection{1, 9, 1, 9, 0, true}};
    EXPECT_EQ(Extra([&] { UIDrawSelection(m); }), 2 * 4);
    EXPECT_EQ(m.selections[0].end, 3) << "clamped to the end cell";

    // Visible at once after a caret move, hidden from 0.6 s to 1.2 s.
    m.active = 1;
    m.selections = {UITextSelection{1, 1, 1, 1, 0, true}};
    m.caretMoved = 1;
    EXPECT_EQ(Extra([&] { UIDrawCaret(m); }), 4);
    EXPECT_EQ(m.caretMoved, 0);
    harness_.AdvanceMs(700);
    EXPECT_EQ(Extra([&] { UIDrawCaret(m); }), 0);
    harness_.AdvanceMs(600);
    EXPECT_EQ(Extra([&] { UIDrawCaret(m); }), 4);
    // An edit waiting to be applied keeps it visible.
    harness_.AdvanceMs(700);
    m.editPending = 2;
    EXPECT_EQ(Extra([&] { UIDrawCaret(m); }), 4);
    // Negative selections are reset, without a caret.
    m.selections = {UITextSelection{-1, -1, -1, -1, 0, false}};
    EXPECT_EQ(Extra([&] { UIDrawCaret(m); }), 0);
    EXPECT_EQ(m.selections[0].start, 0);
    EXPECT_TRUE(m.selections[0].caretAtEnd);
    // An inactive map draws no caret; an empty active one draws it from the alignment.
    TextMap empty = Build("");
    empty.selections = {UITextSelection{}};
    EXPECT_EQ(Extra([&] { UIDrawFormatTM(empty); }), 0);
    empty.active = 1;
    empty.caretMoved = 1;
    EXPECT_EQ(Extra([&] { UIDrawFormatTM(empty); }), 4);
}

TEST_F(TextMapDraw, Occurrences)
{
    TextMap m = Build("abcABCab");
    EXPECT_EQ(Extra([&] { UITermOccurrences(m, "BC"); }), 2 * 4);
    EXPECT_EQ(Extra([&] { UITermOccurrences(m, "zz"); }), 0);
    TextMap overlap = Build("aaaa");
    EXPECT_EQ(Extra([&] { UITermOccurrences(overlap, "aa"); }), 3 * 4);

    const int outline = Extra([] { UIDrawBBOutline(ImRect(0, 0, 10, 10), 0, 1.0f); });
    m.selections = {UITextSelection{0, 2, 0, 2, 0, true}};
    EXPECT_EQ(Extra([&] { UIHighlightOccurrences(m); }), 2 * outline);
    m.selections.push_back(UITextSelection{});
    EXPECT_EQ(Extra([&] { UIHighlightOccurrences(m); }), 0) << "only with exactly one selection";
    TextMap lines = Build("a\na\n");
    lines.selections = {UITextSelection{0, 2, 0, 2, 0, true}};
    EXPECT_EQ(Extra([&] { UIHighlightOccurrences(lines); }), 0) << "never across a newline";
}

// A value of megabytes pasted into a field is laid out once, but a frame
// draws only the cells its field's clip shows: from the start, scrolled to
// the end, down a text of many lines, and selected whole.
TEST_F(TextMapDraw, AValueOfMegabytesDrawsOnlyTheCellsItsClipShows)
{
    const ImRect field(50, 50, 400, 70);
    const float advance = ImGui::GetIO().Fonts->Fonts[0]->FindGlyph('x')->AdvanceX;
    const float lineHeight = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    // Cells whose left edge lies within the clip or two line heights beside it.
    const int across = int((field.GetWidth() + 4 * lineHeight) / advance) + 2;
    std::string oneLine(size_t(4) << 20, 'x');
    std::string lines;
    for (int i = 0; i < 1 << 17; ++i)
        lines += "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    struct Case {
        const char* name;
        std::string* text;
        bool toTheEnd;      // scrolled as the field scrolls to a caret at the end
        int mostCells;
    };
    const Case cases[] = {
        {"one line from its start", &oneLine, false, across},
        {"one line scrolled to its end", &oneLine, true, across},
        {"many lines", &lines, false, 30 * (int(3 * lineHeight + field.GetHeight()) / int(lineHeight) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMap m = UIBuildLinTM(field, *c.text, {0, 0, 0, 0}, 1, {}, TextFormat{}, 1.0f);
        m.editPending = 0;
        if (c.toTheEnd)
            m.rect = ImRect(field.Max.x - m.maxLineWidth, field.Min.y, field.Max.x, field.Max.y);
        const auto clipped = [&](const std::function<void()>& draw) {
            return Extra([&] {
                ImGui::PushClipRect(field.Min, field.Max, false);
                draw();
                ImGui::PopClipRect();
            });
        };
        const int glyphs = clipped([&] { UIDrawFormatTM(m); }) / 4;
        // (At tens of millions of pixels a float cell edge rounds by a pixel or two.)
        EXPECT_GE(glyphs, int(field.GetWidth() / advance) / 2) << "what the field shows is drawn";
        EXPECT_LE(glyphs, c.mostCells);
        m.selections = {UITextSelection{0, int(c.text->size()), 0, int(c.text->size()), 0, true}};
        const int selected = clipped([&] { UIDrawSelection(m); }) / 4;
        EXPECT_GT(selected, 0);
        EXPECT_LE(selected, c.mostCells);
    }
}

} // namespace
