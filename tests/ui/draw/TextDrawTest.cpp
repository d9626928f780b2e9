// Text drawing: alignment and clipping, scale handling, rotation, underlines,
// multi-line glyph placement, single glyphs and number text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/context/UIColor.h"
#include "ui/draw/UILibText.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

// The limits start inverted, so the first vertex sets all four. With no vertices the box stays
// inverted, x0 above x1.
struct Box {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
};

Box Bounds(const std::vector<ImDrawVert>& v)
{
    Box b;
    for (const ImDrawVert& p : v) {
        b.x0 = std::min(b.x0, p.pos.x);
        b.y0 = std::min(b.y0, p.pos.y);
        b.x1 = std::max(b.x1, p.pos.x);
        b.y1 = std::max(b.y1, p.pos.y);
    }
    return b;
}

// GoogleTest builds a new fixture for each test, so each starts with its own harness and window
// position. Tests pass a drawing lambda to Drawn and inspect the vertices it returns.
class TextDraw : public ::testing::Test {
protected:
    // The window is moved off the origin so that window-local and global coordinates give
    // different vertices.
    void SetUp() override { harness_.SetWindowPos({40.0f, 30.0f}); }

    // Vertices that draw appended to the window's draw list, in one frame.
    std::vector<ImDrawVert> Drawn(const std::function<void()>& draw)
    {
        std::vector<ImDrawVert> out;
        // The capture has to run inside the frame, where a window and its draw list exist; the
        // vertices are handed out so they can be checked after the frame has ended.
        harness_.Frame({}, [&] { out = tarvo::test::Capture(draw).v; });
        return out;
    }
    // The tests pass font index 0 to the drawing calls and read glyph metrics from this first font
    // of the atlas.
    static ImFont* Font() { return ImGui::GetIO().Fonts->Fonts[0]; }

    UiHarness harness_;
};

// Text made only of line breaks counts as empty too, even with underlining asked for.
TEST_F(TextDraw, EmptyTextDrawsNothing)
{
    const ImRect r(100, 100, 300, 140);
    // Several calls ask for a scale other than 1, so a return on empty text that came after the
    // font was scaled would be noticed by the scale check below.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"UIAddTextString", [] { UIAddTextString(0, 0, 100, 20, "", 0, {0, 0}); }},
        {"UIAddGlobalText", [] { UIAddGlobalText(0, 0, 100, 20, "", 0, {0, 0}); }},
        {"UIAddTextWithFont", [] { UIAddTextWithFont(0, 0, 100, 20, "", 0, 0, {0, 0}, 2.0f); }},
        {"UIAddTextBB", [&] { UIAddTextBB(r, "", 0, {0.5f, 0.5f}); }},
        {"UIAddTextBBAngle", [&] { UIAddTextBBAngle(r, "", 0, {0, 0}, {0, 0}, 1.0f); }},
        {"UIAddAlphaTextWithFontBB", [&] { UIAddAlphaTextWithFontBB(r, "", 0, 0.5f, 0, {0, 0}, 1.5f); }},
        {"UIAddAlphaTextWithFontBBAngle",
         [&] { UIAddAlphaTextWithFontBBAngle(r, "", 0, 0.5f, 0, {0, 0}, 1.5f, {0, 0}, 1.0f); }},
        {"UIMultiLineTextBB", [&] { UIMultiLineTextBB(r, "", 0, 1.0f, 0, {0, 0}, true, 1.0f); }},
        {"UIMultiLineTextBB breaks only", [&] { UIMultiLineTextBB(r, "\n\r\n", 0, 1.0f, 0, {0, 0}, true, 1.0f); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_TRUE(Drawn(call).empty()) << name;
        // The scale is a field of the shared font object, so a value left behind would resize
        // whatever is drawn with that font next.
        EXPECT_EQ(Font()->Scale, 1.0f) << name;
    }
}

// The free space, box size less text size, is multiplied by the alignment factor and added to Min.
// In the 200 wide box a text 40 wide would start at 100 + 160 * 0.5 = 180 when centred.
TEST_F(TextDraw, AlignmentPlacesTheBlockAndNeverBeforeMin)
{
    const std::string text = "Hello";
    const float w = UIGetTextWidth(text, 0);
    const float h = UIGetFontHeight(0);
    const ImRect r(100, 100, 300, 160);
    struct Case {
        const char* name;
        glm::vec2 align;
        float x, y; // expected top-left of the text block
    };
    const std::vector<Case> cases = {
        {"top left", {0, 0}, 100, 100},
        {"centred", {0.5f, 0.5f}, 100 + (200 - w) * 0.5f, 100 + (60 - h) * 0.5f},
        {"bottom right", {1, 1}, 300 - w, 160 - h},
        {"negative factor stays at Min", {-1, -1}, 100, 100},
    };
    // Reference: the same text at the top left, whose glyph offsets are the font's.
    const Box ref = Bounds(Drawn([&] { UIAddTextBB(r, text, 0x112233, {0, 0}); }));
    for (const Case& c : cases) {
        const Box b = Bounds(Drawn([&] { UIAddTextBB(r, text, 0x112233, c.align); }));
        // Subtracting the reference cancels each glyph's own offset from the pen, so what remains
        // is how far the block moved.
        EXPECT_NEAR(b.x0 - ref.x0, c.x - 100, 1.0f) << c.name; // ImGui rounds the text origin
        EXPECT_NEAR(b.y0 - ref.y0, c.y - 100, 1.0f) << c.name;
    }
}

// The window stands at (40, 30), so local (100, 100) and global (140, 130) are the same point and
// the forms must give equal vertices.
TEST_F(TextDraw, WindowLocalFormsAddTheWindowPosition)
{
    const Box global = Bounds(Drawn([] { UIAddGlobalText(140, 130, 200, 20, "Abc", 0, {0, 0}); }));
    const Box local = Bounds(Drawn([] { UIAddTextString(100, 100, 200, 20, "Abc", 0, {0, 0}); }));
    const Box withFont = Bounds(Drawn([] { UIAddTextWithFont(100, 100, 200, 20, "Abc", 0, 0, {0, 0}); }));
    EXPECT_FLOAT_EQ(local.x0, global.x0);
    EXPECT_FLOAT_EQ(local.y0, global.y0);
    EXPECT_FLOAT_EQ(withFont.x0, global.x0);
    EXPECT_FLOAT_EQ(withFont.y1, global.y1);
}

TEST_F(TextDraw, TooWideTextStartsAtMinAndIsClipped)
{
    const ImRect r(100, 100, 130, 120);
    const std::string text = "A text much wider than thirty pixels";
    // The text has to be wider than the box, or the checks below would hold without any clamping
    // or clipping.
    ASSERT_GT(UIGetTextWidth(text, 0), 30.0f);
    // Right alignment would start the text at 130 less its width, left of the box, so this shows
    // that the clamp to Min wins. The vertices themselves must end at the box, so the clipping has
    // to cut the glyph quads and not rely on the renderer's clip rectangle.
    const Box b = Bounds(Drawn([&] { UIAddTextBB(r, text, 0, {1.0f, 0.5f}); }));
    EXPECT_GE(b.x0, 100.0f);
    EXPECT_LE(b.x1, 130.0f);
    EXPECT_LE(b.y1, 120.0f);
}

TEST_F(TextDraw, ColourAndAlphaReachTheVertices)
{
    const ImRect r(100, 100, 300, 140);
    const auto opaque = Drawn([&] { UIAddTextBB(r, "Ab", 0x336699, {0, 0}); });
    const auto alpha = Drawn([&] { UIAddAlphaTextBB(r, "Ab", 0x336699, 0.5f, {0, 0}); });
    // These must stop the test when nothing was drawn, as the first vertex of each list is read
    // next.
    ASSERT_FALSE(opaque.empty());
    ASSERT_FALSE(alpha.empty());
    EXPECT_EQ(opaque[0].col, Cl(0x336699));
    EXPECT_EQ(alpha[0].col, ClWithAlpha(0x336699, 0.5f));
}

TEST_F(TextDraw, ScaleGrowsGlyphsAndIsResetAfterwards)
{
    // The box is large enough for the doubled text, so clipping cannot distort the measured sizes.
    const ImRect r(100, 100, 700, 400);
    const Box one = Bounds(Drawn([&] { UIAddTextWithFontBB(r, "Hg", 0, 0, {0, 0}, 1.0f); }));
    const Box two = Bounds(Drawn([&] { UIAddTextWithFontBB(r, "Hg", 0, 0, {0, 0}, 2.0f); }));
    EXPECT_EQ(Font()->Scale, 1.0f);
    // One pixel is allowed because the text origin is rounded before the glyphs are placed.
    EXPECT_NEAR(two.y1 - two.y0, 2.0f * (one.y1 - one.y0), 1.0f);
    EXPECT_NEAR(two.x1 - two.x0, 2.0f * (one.x1 - one.x0), 1.0f);

    // Zero and negative scales have to collapse the text. Taken at face value, -3 would give
    // mirrored glyphs three times as wide, which the width limits rule out.
    for (const float scale : {0.0f, -3.0f}) {
        const Box tiny = Bounds(Drawn([&] { UIAddAlphaTextWithFontBB(r, "Hg", 0, 1.0f, 0, {0, 0}, scale); }));
        EXPECT_EQ(Font()->Scale, 1.0f) << scale;
        // ImGui draws its own text at one pixel at least.
        EXPECT_LT(tiny.x1 - tiny.x0, 0.1f * (one.x1 - one.x0)) << scale;
        // The multi-line path has no one-pixel minimum, so its glyphs shrink to almost nothing and
        // the limit can be much tighter.
        const auto multi = Drawn([&] { UIMultiLineTextBB(r, "Hg", 0, 1.0f, 0, {0, 0}, false, scale); });
        EXPECT_EQ(Font()->Scale, 1.0f) << scale;
        EXPECT_LT(Bounds(multi).x1 - Bounds(multi).x0, 0.01f) << scale;
    }
}

// (x, y) turned by +pi/2 about pivot: clockwise on screen, as y grows downwards.
ImVec2 Quarter(ImVec2 p, glm::vec2 pivot) { return ImVec2(pivot.x - (p.y - pivot.y), pivot.y + (p.x - pivot.x)); }

TEST_F(TextDraw, RotationTurnsEveryVertexAboutThePivot)
{
    const ImRect r(200, 200, 320, 230);
    // The pivot is the centre of the box. Turned about it, the corner (200, 200) goes to (260 +
    // 15, 215 - 60) = (275, 155).
    const glm::vec2 pivot(260, 215);
    const float angle = float(M_PI / 2);
    struct Case {
        const char* name;
        std::function<void()> plain, turned;
        // Lines are turned at their ends and then stroked through pixel
        // centres, so their vertices may sit up to a pixel off the turned ones.
        float tolerance = 1e-3f;
    };
    // Both calls of a pair take the same arguments apart from the pivot and angle, so the plain
    // vertices turned by Quarter are the expected result for the turned call.
    const std::vector<Case> cases = {
        {"text", [&] { UIAddTextBB(r, "Turn", 0, {0.5f, 0.5f}); },
         [&] { UIAddTextBBAngle(r, "Turn", 0, {0.5f, 0.5f}, pivot, angle); }},
        {"text with font and scale", [&] { UIAddTextWithFontBB(r, "Turn", 0, 0, {0, 0}, 1.5f); },
         [&] { UIAddTextWithFontBBAngle(r, "Turn", 0, 0, {0, 0}, 1.5f, pivot, angle); }},
        {"translucent text", [&] { UIAddAlphaTextBB(r, "Turn", 0, 0.4f, {1, 1}); },
         [&] { UIAddAlphaTextBBAngle(r, "Turn", 0, 0.4f, {1, 1}, pivot, angle); }},
        {"underline", [&] { UIAddTextUnderline(r, "Turn", 0, 0, {0.5f, 0.5f}, 1.0f, 1.0f); },
         [&] { UIAddTextUnderlineAngled(r, "Turn", 0, 0, {0.5f, 0.5f}, 1.0f, 1.0f, pivot, angle); }, 1.0f},
        {"translucent underline", [&] { UIAddAlphaTextUnderline(r, "Turn", 0, 0.5f, 0, {0, 0}, 2.0f, 2.0f); },
         [&] { UIAddAlphaTextUnderlineAngled(r, "Turn", 0, 0.5f, 0, {0, 0}, 2.0f, 2.0f, pivot, angle); }, 1.0f},
        {"multi-line", [&] { UIMultiLineTextBB(r, "Tu\nrn", 0, 1.0f, 0, {0.5f, 0.5f}, true, 1.0f); },
         [&] { UIMultiLineTextBBAngled(r, "Tu\nrn", 0, 1.0f, 0, {0.5f, 0.5f}, true, 1.0f, pivot, angle); }},
    };
    for (const Case& c : cases) {
        const auto plain = Drawn(c.plain);
        const auto turned = Drawn(c.turned);
        ASSERT_FALSE(plain.empty()) << c.name;
        // Equal counts show that turning neither adds nor drops a vertex, and they let the two
        // lists be compared index by index.
        ASSERT_EQ(plain.size(), turned.size()) << c.name;
        for (size_t i = 0; i < plain.size(); ++i) {
            const ImVec2 expected = Quarter(plain[i].pos, pivot);
            EXPECT_NEAR(turned[i].pos.x, expected.x, c.tolerance) << c.name << " vertex " << i;
            EXPECT_NEAR(turned[i].pos.y, expected.y, c.tolerance) << c.name << " vertex " << i;
        }
    }
}

// The line has to follow the scaled and aligned text, not the box: its length is the text width at
// scale 2 and it lies at the bottom of the text block.
TEST_F(TextDraw, UnderlineRunsUnderTheAlignedBlock)
{
    const ImRect r(100, 100, 300, 160);
    const std::string text = "Under";
    const float w = UIGetTextWidth(text, 0) * 2.0f;
    const float h = UIGetFontHeight(0) * 2.0f;
    const Box line = Bounds(Drawn([&] { UIAddTextUnderline(r, text, 0x000000, 0, {1, 0.5f}, 1.0f, 2.0f); }));
    // Right alignment ends the line at 300. Vertically the block is centred and the line sits one
    // block height below its top: with h = 26 that is 100 + 17 + 26 = 143.
    const float x = 300 - w, y = 100 + (60 - h) * 0.5f + h;
    // ImGui strokes lines through pixel centres (+0.5) with one pixel of
    // anti-aliased fringe on each side.
    EXPECT_NEAR(line.x0, x - 1.0f, 1.5f);
    EXPECT_NEAR(line.x1, x - 1.0f + w, 1.5f);
    EXPECT_NEAR((line.y0 + line.y1) * 0.5f, y + 0.5f, 0.01f);
    // A stroke one pixel thick plus the fringe pixel on each side is three pixels high.
    EXPECT_LT(line.y1 - line.y0, 3.01f);
}

// Under a name of megabytes the line starts where the text does and runs
// past the box by no more than what the box shows is long.
TEST_F(TextDraw, UnderlineOfATextOfMegabytesIsMeasuredAsFarAsItShows)
{
    const ImRect r(100, 100, 300, 160);
    // Ten times 2^20 is 10,485,760 letters, so a line measured over the whole text would be far
    // longer than the limit below.
    const std::string huge(size_t(10) << 20, 'W');
    for (const glm::vec2 align : {glm::vec2(0, 0.5f), glm::vec2(1, 0.5f)}) {
        const Box line = Bounds(Drawn([&] { UIAddTextUnderline(r, huge, 0x000000, 0, align, 1.0f, 1.0f); }));
        EXPECT_NEAR(line.x0, 100 - 1.0f, 1.5f) << "a text wider than its box starts at its left";
        // The underline is not cut at the box edge; it runs past 300 when the text does.
        EXPECT_GT(line.x1, 300.0f);
        // Using the narrowest advance of the font gives a count that is not too small for other
        // letters. The 200 and 60 are the width and height of the box.
        const size_t shows = UIShownTextBytes(huge, 200, 60, UINarrowestAdvance(Font()), UIGetFontHeight(0));
        // If the whole text counted as shown, the limit on the next line would allow the full
        // length and prove nothing.
        ASSERT_LT(shows, huge.size());
        EXPECT_LE(line.x1, 100.0f + float(shows) * UIGetTextWidth("W", 0) + 2.0f) << "not 10 MB of W long";
    }
}

TEST_F(TextDraw, MultiLineAlignsEachLineAndDropsAnEmptyLastLine)
{
    const ImRect r(100, 100, 400, 300);
    const float lineHeight = UIGetFontHeight(0);
    // "ab\n" is one stored line: it is centred exactly as "ab" is.
    const auto ab = Drawn([&] { UIMultiLineTextBB(r, "ab", 0, 1.0f, 0, {0.5f, 0.5f}, false, 1.0f); });
    // Were the break to add an empty second line, the block would be one line taller and the
    // centred text would start half a line higher.
    const auto abBreak = Drawn([&] { UIMultiLineTextBB(r, "ab\n", 0, 1.0f, 0, {0.5f, 0.5f}, false, 1.0f); });
    ASSERT_EQ(ab.size(), 8u); // two glyph quads
    ASSERT_EQ(ab.size(), abBreak.size());
    for (size_t i = 0; i < ab.size(); ++i) {
        EXPECT_FLOAT_EQ(ab[i].pos.x, abBreak[i].pos.x);
        EXPECT_FLOAT_EQ(ab[i].pos.y, abBreak[i].pos.y);
    }
    // A full line height is allowed because a glyph's top lies somewhere below the top of its
    // line, not on it.
    EXPECT_NEAR(Bounds(ab).y0, 100 + (200 - lineHeight) * 0.5f, lineHeight);

    // Two lines of different widths, right-aligned each on its own, no clamp to Min.
    const auto two = Drawn([&] { UIMultiLineTextBB(r, "WWW\r\nx", 0, 1.0f, 0, {1, 0}, false, 1.0f); });
    // Three W and one x make four quads of four vertices. The carriage return and line feed
    // together are one break and draw nothing.
    ASSERT_EQ(two.size(), 16u);
    const std::vector<ImDrawVert> first(two.begin(), two.begin() + 12), second(two.begin() + 12, two.end());
    const ImFontGlyph* x = Font()->FindGlyph('x');
    // The pen for a right-aligned line stands one advance before the box's right edge, and the
    // quad begins at the glyph's own offset X0 from that pen.
    EXPECT_FLOAT_EQ(second[0].pos.x, 400 - x->AdvanceX + x->X0);
    // Pens are one line height apart; the difference of the Y0 values accounts for the two letters
    // having their tops at different heights.
    EXPECT_FLOAT_EQ(second[0].pos.y - first[0].pos.y, lineHeight + x->Y0 - Font()->FindGlyph('W')->Y0);

    // Unlike the single-line calls, this one lets a short text that does not fit hang out to the
    // left of a right-aligned box.
    const ImRect small(100, 100, 110, 110);
    const auto wide = Drawn([&] { UIMultiLineTextBB(small, "WWWWWW", 0, 1.0f, 0, {1, 1}, false, 1.0f); });
    EXPECT_LT(Bounds(wide).x0, 100.0f);
}

TEST_F(TextDraw, MultiLineUnderlineCoversEveryByteIncludingSpaces)
{
    const ImRect r(100, 100, 400, 300);
    // The two calls differ only in the underline flag, so any extra vertices belong to the line.
    const auto plain = Drawn([&] { UIMultiLineTextBB(r, "a b", 0x102030, 0.5f, 0, {0, 0}, false, 1.0f); });
    const auto under = Drawn([&] { UIMultiLineTextBB(r, "a b", 0x102030, 0.5f, 0, {0, 0}, true, 1.0f); });
    EXPECT_EQ(plain.size(), 8u); // the space draws no glyph
    EXPECT_GT(under.size(), plain.size());

    // Blanks draw no glyph but are underlined, at 0.94 of the line height.
    const float lineHeight = UIGetFontHeight(0);
    EXPECT_TRUE(Drawn([&] { UIMultiLineTextBB(r, " \t ", 0, 1.0f, 0, {0, 0}, false, 1.0f); }).empty());
    const auto blanks = Drawn([&] { UIMultiLineTextBB(r, " \t ", 0x102030, 0.5f, 0, {0, 0}, true, 1.0f); });
    ASSERT_FALSE(blanks.empty());
    const Box b = Bounds(blanks);
    EXPECT_NEAR(b.x0, 100.0f, 1.5f);
    EXPECT_NEAR(b.x1, 100.0f + UIGetTextWidth(" \t ", 0), 1.5f);
    EXPECT_NEAR((b.y0 + b.y1) * 0.5f, 100.0f + 0.94f * lineHeight + 0.5f, 0.01f); // pixel centre
    // The alpha byte is masked out because a vertex on the fringe of an anti-aliased ImGui line
    // can have zero alpha while keeping the line's colour.
    EXPECT_EQ(blanks[0].col & 0x00FFFFFF, ClWithAlpha(0x102030, 0.5f) & 0x00FFFFFF);
}

TEST_F(TextDraw, RenderCharSkipsBlanksAndPlacesOneQuad)
{
    // NUL, tab, line feed, carriage return and space are skipped before any quad is made.
    for (const uint16_t blank : {uint16_t(0), uint16_t(9), uint16_t(10), uint16_t(13), uint16_t(32)})
        EXPECT_TRUE(Drawn([&] { UIRenderChar(blank, ImVec2(50, 50), 0xFFFFFFFF, Font()); }).empty()) << blank;

    // The fractional position must survive into the vertices: this call places the glyph exactly
    // where it is told, without rounding the origin.
    const auto quad = Drawn([&] { UIRenderChar('A', ImVec2(50.25f, 60.5f), 0xFF00FF00, Font()); });
    ASSERT_EQ(quad.size(), 4u);
    const ImFontGlyph* g = Font()->FindGlyph('A');
    EXPECT_FLOAT_EQ(quad[0].pos.x, 50.25f + g->X0);
    EXPECT_FLOAT_EQ(quad[0].pos.y, 60.5f + g->Y0);
    // A quad's vertices go round from the top left, so the third is the bottom right corner and
    // carries X1.
    EXPECT_FLOAT_EQ(quad[2].pos.x, 50.25f + g->X1);
    EXPECT_FLOAT_EQ(quad[0].uv.x, g->U0);
    EXPECT_EQ(quad[0].col, 0xFF00FF00u);

    // A byte of 0x80 or more, widened with its sign, draws the fallback glyph.
    const auto high = Drawn([&] { UIRenderChar(uint16_t(int16_t(char(0xE9))), ImVec2(0, 0), 0xFFFFFFFF, Font()); });
    // As a signed char, 0xE9 widens to 0xFFE9 and not to 0x00E9, so the lookup misses the letter
    // with that code and ends at the fallback.
    ASSERT_EQ(high.size(), 4u);
    EXPECT_FLOAT_EQ(high[0].uv.x, Font()->FallbackGlyph->U0);
}

// Cell text drawn line by line reads UTF-8: a sequence is one glyph with
// its own advance, a byte that starts none the fallback glyph.
TEST_F(TextDraw, MultiLineTextDrawsAUtf8SequenceAsOneGlyph)
{
    const ImRect r(100, 100, 400, 300);
    const ImFontGlyph* e = Font()->FindGlyph(0xE9);
    ASSERT_NE(e, nullptr);
    // If the font had no such letter, its lookup would give the fallback as well and the cases
    // could not tell a decoded sequence from a rejected byte.
    ASSERT_NE(e, Font()->FallbackGlyph);
    struct Case {
        const char* name;
        std::string text;
        std::vector<const ImFontGlyph*> glyphs;
    };
    // A cut sequence gives one fallback for each of its bytes, so two bytes make two glyphs. The
    // literals are split after an escape because a following b is a hex digit and would be read as
    // part of it.
    const Case cases[] = {
        {"e acute in UTF-8", "\xC3\xA9", {e}},
        {"between letters", "a\xC3\xA9" "b", {Font()->FindGlyph('a'), e, Font()->FindGlyph('b')}},
        {"a lone Latin-1 byte", "\xE9", {Font()->FallbackGlyph}},
        {"a cut sequence", "\xE2\x82", {Font()->FallbackGlyph, Font()->FallbackGlyph}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = Drawn([&] { UIMultiLineTextBB(r, c.text, 0x102030, 1.0f, 0, {0, 0}, false, 1.0f); });
        ASSERT_EQ(drawn.size(), 4 * c.glyphs.size());
        float x = 100.0f;
        for (size_t g = 0; g < c.glyphs.size(); ++g) {
            EXPECT_FLOAT_EQ(drawn[4 * g].uv.x, c.glyphs[g]->U0) << g;
            EXPECT_FLOAT_EQ(drawn[4 * g].pos.x, x + c.glyphs[g]->X0) << g;
            // The expected pen moves once per glyph, so a sequence of two bytes takes up the width
            // of one letter.
            x += c.glyphs[g]->AdvanceX;
        }
    }
}

// A cell's text runs on past its box without a clip of its own: of a text
// of megabytes only what the window's clip shows is drawn, from its start.
TEST_F(TextDraw, MultiLineTextOfMegabytesDrawsOnlyWhatTheClipShows)
{
    const ImRect box(100, 100, 180, 120), clip(60, 40, 460, 340);
    const float advance = Font()->FindGlyph('x')->AdvanceX, lineHeight = UIGetFontHeight(0);
    // Pens that start inside the clip, from the box's corner on.
    const size_t across = size_t((clip.Max.x - box.Min.x) / advance) + 1;
    const size_t down = size_t((clip.Max.y - box.Min.y) / lineHeight) + 1;
    const std::string oneLine(size_t(10) << 20, 'x');
    std::string lines;
    // 2^18 lines of 39 letters and a break come to 10,485,760 bytes, as long as the single line
    // above.
    for (int i = 0; i < 1 << 18; ++i)
        lines += std::string(39, 'x') + "\n";
    struct Case {
        const char* name;
        const std::string* text;
        glm::vec2 align;
        size_t most;
        float firstX; // of the first pen
    };
    // The line may be wider than the 80 pixel box, and centring then starts it to the left: with
    // an advance of 7 it is 273 wide and starts at 100 - 96.5 = 3.5.
    const float centred = box.Min.x + (box.GetWidth() - 39 * advance) * 0.5f;
    // Long text gives up the alignment that would push its start out of view: the right-aligned
    // line begins at the box's left, and the vertically centred lines begin at its top.
    const Case cases[] = {
        {"one line from the left", &oneLine, {0, 0.5f}, across, box.Min.x},
        {"one line aligned right is drawn from the box's left", &oneLine, {1, 0.5f}, across, box.Min.x},
        {"lines centred are drawn from the box's top", &lines, {0.5f, 0.5f}, 39 * down, centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = Drawn([&] {
            // Passing false replaces the current clip instead of intersecting with it, so the
            // limits computed above depend on this rectangle alone. It has to be in force during
            // the call, because it decides how much is drawn.
            ImGui::PushClipRect(clip.Min, clip.Max, false);
            UIMultiLineTextBB(box, *c.text, 0, 1.0f, 0, c.align, false, 1.0f);
            ImGui::PopClipRect();
        });
        ASSERT_FALSE(drawn.empty());
        EXPECT_LE(drawn.size() / 4, c.most);
        const ImFontGlyph* x = Font()->FindGlyph('x');
        EXPECT_FLOAT_EQ(drawn[0].pos.x, c.firstX + x->X0);
        const Box b = Bounds(drawn);
        EXPECT_GE(b.y0, box.Min.y + x->Y0 - 1.0f);
        EXPECT_LT(b.y0, box.Min.y + lineHeight);
        // A glyph whose pen starts just inside the clip may reach past it, hence the slack of two
        // advances here and two lines below.
        EXPECT_LT(b.x1, clip.Max.x + 2 * advance);
        EXPECT_LT(b.y1, clip.Max.y + 2 * lineHeight);
    }
    // Turned, what shows lies no farther from the turned corner than the clip's far corner.
    const glm::vec2 pivot(140, 110);
    const auto turned = Drawn([&] {
        ImGui::PushClipRect(clip.Min, clip.Max, false);
        // The box's corner (100, 100) turns to (150, 70) and the text runs downwards from there.
        // The clip's farthest corner, (460, 340), is about 411 pixels away, which bounds the
        // useful length of the line.
        UIMultiLineTextBBAngled(box, oneLine, 0, 1.0f, 0, {0, 0}, false, 1.0f, pivot, float(M_PI / 2));
        ImGui::PopClipRect();
    });
    ASSERT_FALSE(turned.empty());
    // The turned case has a looser limit, 65,536 glyphs, which is still less than one in a hundred
    // of the text's letters.
    EXPECT_LT(turned.size() / 4, size_t(1) << 16) << "of " << oneLine.size();
}

// A Latin-1 text read from a file is not UTF-8: each byte that starts no
// sequence is one fallback glyph, and the letters after it are all drawn.
TEST_F(TextDraw, AlignedTextDrawsEveryCharacterAfterAMalformedByte)
{
    const ImRect r(100, 100, 400, 140);
    const ImFontGlyph* fallback = Font()->FallbackGlyph;
    ASSERT_NE(fallback, nullptr);
    // The expected glyphs are written as plain ASCII with a question mark for each fallback, so
    // this notation cannot express a real question mark.
    const auto glyphsOf = [&](const char* letters) {
        std::vector<const ImFontGlyph*> glyphs;
        for (const char* p = letters; *p; ++p)
            glyphs.push_back(*p == '?' ? fallback : Font()->FindGlyph(ImWchar(*p)));
        return glyphs;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* letters; // '?' for the fallback
    };
    // Each lead byte announces more bytes than validly follow it. Only that byte becomes a
    // fallback and decoding resumes at the next one: 0xE1 announces three bytes, yet the l and a
    // after it are still drawn, six glyphs in all.
    const Case cases[] = {
        {"three-byte lead (a acute)", "M\xE1laga", "M?laga"},
        {"two-byte lead (A ring)", "\xC5se", "?se"},
        {"four-byte lead", "\xF0" "abc", "?abc"},
        {"lead before a continuation-less lead", "\xE1\xE9z", "??z"},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"byte that leads nothing, at the end", "Troms\xF8", "Troms?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const ImFontGlyph*> glyphs = glyphsOf(c.letters);
        const auto drawn = Drawn([&] { UIAddTextWithFontBB(r, c.text, 0x102030, 0, {0, 0}); });
        // One glyph per expected letter, so a letter swallowed by a broken sequence already fails
        // here, before the quads are indexed.
        ASSERT_EQ(drawn.size(), 4 * glyphs.size());
        for (size_t g = 0; g < glyphs.size(); ++g)
            EXPECT_FLOAT_EQ(drawn[4 * g].uv.x, glyphs[g]->U0) << g;
    }
    // Well-formed text is drawn as it stands: UTF-8 e acute is its own glyph.
    const ImFontGlyph* e = Font()->FindGlyph(0xE9);
    const auto drawn = Drawn([&] { UIAddTextWithFontBB(r, "a\xC3\xA9" "b", 0x102030, 0, {0, 0}); });
    ASSERT_EQ(drawn.size(), 12u);
    // Vertex 4 opens the second quad, the one between a and b.
    EXPECT_FLOAT_EQ(drawn[4].uv.x, e->U0);
}

// The number is written with decimals and cut after four characters, the sign and the point
// included: 1234.5 loses its point and fraction, while 7 is filled up to "7.00".
TEST_F(TextDraw, FloatTextShowsItsFirstFourCharacters)
{
    struct Case {
        float value;
        const char* shown;
    };
    for (const Case& c : {Case{3.14159f, "3.14"}, Case{1234.5f, "1234"}, Case{-0.5f, "-0.5"}, Case{7.0f, "7.00"}}) {
        const auto number = Drawn([&] { UIAddTextFloat(10, 10, 200, 20, &c.value, {0, 0}); });
        // The expected string is drawn at the same place, so equal vertex counts and x positions
        // mean the number is laid out as that string is.
        const auto text = Drawn([&] { UIAddTextString(10, 10, 200, 20, c.shown, 0, {0, 0}); });
        ASSERT_EQ(number.size(), text.size()) << c.shown;
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_FLOAT_EQ(number[i].pos.x, text[i].pos.x) << c.shown;
    }
}

} // namespace
