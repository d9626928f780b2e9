// Static form items: image fitting and regions, divider orientation, the
// dynamic fill, text natural sizes and the centred shape's press pulse.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextMap.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// Compares side by side with EXPECT, so one failure still lets the other sides be reported.
// Failures point into this helper, which is why looping callers add a SCOPED_TRACE.
void ExpectRect(const ImRect& r, float x0, float y0, float x1, float y1)
{
    EXPECT_FLOAT_EQ(r.Min.x, x0);
    EXPECT_FLOAT_EQ(r.Min.y, y0);
    EXPECT_FLOAT_EQ(r.Max.x, x1);
    EXPECT_FLOAT_EQ(r.Max.y, y1);
}

// The region is 64 by 32 and the box 100 by 100. Inside uses the smaller ratio, 100/64 = 1.5625,
// giving 100 by 50; cover uses the larger, 100/32 = 3.125, giving 200 by 100. Align then shares
// out the free space: (100 - 200) * 0.5 puts cover's left edge at -50, and an align of 1 pushes
// the region against the right or bottom edge.
TEST(UiFormStatic, ImageFitModesPlaceTheRegionInTheBox)
{
    struct Case {
        int fitMode;
        float scale;
        glm::vec2 align;
        ImRect expected;
    } cases[] = {
        {UIFormImage::FitInside, 1.0f, {0.5f, 0.5f}, {0, 25, 100, 75}},
        {UIFormImage::FitCover, 1.0f, {0.5f, 0.5f}, {-50, 0, 150, 100}},
        {UIFormImage::FitScale, 1.5f, {0.5f, 0.5f}, {2, 26, 98, 74}},
        {UIFormImage::FitScale, 1.0f, {0.0f, 1.0f}, {0, 68, 64, 100}},
        {UIFormImage::FitStretch, 1.0f, {0.0f, 0.0f}, {0, 0, 100, 100}},
        {9, 1.0f, {1.0f, 0.0f}, {36, 0, 100, 32}}, // unknown modes show the scaled region
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fitMode);
        UIFormImage image(3, {128, 64}, {0, 0, 64, 32});
        image.fitMode = c.fitMode;
        image.scale = c.scale;
        image.align = c.align;
        const ImRect r = image.GetImageRect({0, 0, 100, 100});
        ExpectRect(r, c.expected.Min.x, c.expected.Min.y, c.expected.Max.x, c.expected.Max.y);
    }
}

TEST(UiFormStatic, ImageRegionsAndTheirTextureCoordinates)
{
    // An all-zero region selects the whole texture. An image made from a name has no index at this
    // point, hence -1.
    UIFormImage whole("sheet.png", {128, 64}, {0, 0, 0, 0});
    EXPECT_EQ(whole.regionSize, glm::vec2(128, 64));
    EXPECT_EQ(whole.uv, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(whole.imageIndex, -1);

    // The last two numbers are a size, not a corner. The coordinates are therefore 16/128 and 8/64
    // for the near corner, and (16 + 64)/128 and (8 + 32)/64 for the far one.
    whole.UpdatePixels({16, 8, 64, 32});
    EXPECT_EQ(whole.regionSize, glm::vec2(64, 32));
    EXPECT_EQ(whole.uv, glm::vec4(0.125f, 0.125f, 0.625f, 0.625f));
    whole.scale = 2.0f;
    whole.paddingLeftText = "4";
    // 64 * 2 + 4 is 132 wide and 32 * 2 is 64 high: the scale applies to the region but not to the
    // padding.
    EXPECT_EQ(whole.GetAutoDim(), glm::vec2(132, 64)); // scaled region plus paddings
}

TEST(UiFormStatic, ImageDrawsOneQuadOverTheFittedRectangle)
{
    UiHarness ui;
    UIFormImage image(5, {64, 32}, {0, 0, 0, 0});
    image.fitMode = UIFormImage::FitCover;
    Drawn d = DrawItem(ui, image, {100, 100});
    ASSERT_EQ(d.Triangles(), 2u);
    // Cover keeps the overflow in the geometry: the quad is 200 wide on an item of 100 and sticks
    // out by 50 on both sides.
    ExpectRect(d.Bounds(-1), -50, 0, 150, 100);
}

// The builder picks the orientation from the form it adds to: 1, a level line, in a top-to-bottom
// form and 0, an upright one, in a left-to-right form. The thickness then sets the size across the
// line and minDim the size along it, so (7, 9) gives (7, 2) and (3, 9).
TEST(UiFormStatic, DividerRunsAcrossTheFormsFlow)
{
    UIForm vertical("v", UIFormTopToBottom, 0), horizontal("h", UIFormLeftToRight, 0);
    UIFormDivider* across = AddDivider(vertical, 2.0f);
    UIFormDivider* upright = AddDivider(horizontal, 3.0f);
    EXPECT_EQ(across->orientation, 1);
    EXPECT_EQ(upright->orientation, 0);
    across->minDim = {7, 9};
    upright->minDim = {7, 9};
    EXPECT_EQ(across->GetAutoDim(), glm::vec2(7, 2));
    EXPECT_EQ(upright->GetAutoDim(), glm::vec2(3, 9));

    UiHarness ui;
    Drawn d = DrawItem(ui, *upright, {20, 50});
    const ImRect r = ColourBounds(d, 0x000000);
    EXPECT_NEAR((r.Min.x + r.Max.x) / 2, 10.0f, 0.51f); // through the centre, top to bottom
    // The line is 3 thick; the looser limit leaves room for softened edges while still ruling out
    // a filled item.
    EXPECT_LT(r.GetWidth(), 6.0f);
    EXPECT_NEAR(r.Min.y, 0.0f, 0.51f);
    EXPECT_NEAR(r.Max.y, 50.0f, 0.51f);
}

// The rectangle keeps a reference to the caller's colour, so assigning fill between draws is
// enough and no setter is called. While it is -1, the outline still has to appear.
TEST(UiFormStatic, DynamicFillFollowsTheBoundColour)
{
    UiHarness ui;
    int32_t fill = -1;
    UIFormRectangleDynamicFill rect(fill);
    rect.outlineWidth = 1.0f;
    rect.outlineColour = 0x00FF00;
    Drawn d = DrawItem(ui, rect, {40, 20});
    EXPECT_TRUE(Drew(d, 0x00FF00));
    EXPECT_FALSE(Drew(d, 0xFF0000));
    fill = 0xFF0000;
    d = DrawItem(ui, rect, {40, 20});
    ExpectRect(ColourBounds(d, 0xFF0000), 0, 0, 40, 20);
}

TEST(UiFormStatic, RoundedCornersFollowTheCornerText)
{
    UiHarness ui;
    // Only one of the two gets a radius. The square one shows that corner flags alone cut nothing:
    // it stays a plain quad of two triangles.
    UIFormRectangle square, rounded;
    square.fillColour = rounded.fillColour = 0x0000FF;
    square.corners = rounded.corners = "0011"; // the two top corners
    rounded.cornerRadius = 4.0f;
    const Drawn s = DrawItem(ui, square, {40, 20});
    const Drawn r = DrawItem(ui, rounded, {40, 20});
    EXPECT_EQ(s.Triangles(), 2u);
    // An arc of radius 4 removes about 3.4 from a corner (16 - 4 * pi), so two of them take
    // roughly 7 off the 800 of the square one.
    EXPECT_LT(r.SolidArea(), s.SolidArea());          // some corner is cut
    EXPECT_TRUE(r.HasVertexNear({0, 20}));            // bottom corners stay square
    EXPECT_TRUE(r.HasVertexNear({40, 20}));
    EXPECT_FALSE(r.HasVertexNear({0, 0}));
}

TEST(UiFormStatic, TextNaturalSizes)
{
    UiHarness ui;
    ui.Frame({}, [&] {
        UIFormText text("Width");
        text.paddingLeftText = "3";
        EXPECT_EQ(text.GetAutoDim(), UIGetTextDim("Width", 0, 1.0f) + glm::vec2(3, 0));

        bool state = true;
        // The bound flag chooses the format at the time of each call: true gives A, false gives B.
        // Flipping state changes the natural size without a draw in between, and B's font scale of
        // 2 makes the same text taller and wider.
        UIFormTextAB ab(state, "one\ntwo");
        ab.formatB.fontScale = 2.0f;
        const glm::vec2 a = ab.GetAutoDim();
        EXPECT_FLOAT_EQ(a.y, UIGetFontHeight(0, 1.0f)); // one line whatever the text holds
        state = false;
        const glm::vec2 b = ab.GetAutoDim();
        EXPECT_FLOAT_EQ(b.y, UIGetFontHeight(0, 2.0f));
        EXPECT_GT(b.x, a.x);

        UIFormText wrapped("a long text that wraps at the item's width several times over");
        wrapped.wrap = true;
        // A wrapped text's height depends on its width, so the width has to be given before the
        // natural size is asked for. Of the 300, 5 are kept free and the lines are broken at 295.
        wrapped.UpdateDim(300, 10);
        const glm::vec2 w = wrapped.GetAutoDim();
        EXPECT_FLOAT_EQ(w.x, 295.0f);
        EXPECT_FLOAT_EQ(w.y, UIGetWrappedTextHeight(wrapped.text, 0, 1.0f, 295.0f, UITextWrapChar));
    });
}

// A text that is read (help, a hint, the reason of an error) breaks its lines
// between words: at a width where a filled wrap splits "this" into "t-his",
// no hyphen is drawn and every word stays whole on its line. A word longer
// than the line is still split. The plain wrap keeps filling its lines.
TEST(UiFormStatic, AWordWrappedTextBreaksBetweenWords)
{
    UiHarness ui;
    // Counts hyphens by their glyph's top-left texture corner, which one vertex of each glyph quad
    // carries. The font must contain '-'.
    const auto hyphens = [](const Drawn& d) {
        const ImFontGlyph* glyph = UIFontByIndex(0)->FindGlyphNoFallback('-');
        size_t n = 0;
        for (const ImDrawVert& v : d.v)
            n += v.uv.x == glyph->U0 && v.uv.y == glyph->V0;
        return n;
    };
    struct Case {
        const char* name;
        const char* text;
        bool words;
        bool split;  // a hyphen is drawn
    };
    // None of these texts may contain a hyphen of its own, because any hyphen drawn is taken as
    // the sign of a split word.
    const Case cases[] = {
        {"filled lines split words", "First sign in to a new data server on this computer", false, true},
        {"word wrap keeps words whole", "First sign in to a new data server on this computer", true, false},
        {"a word longer than the line still splits", "see /home/ann/Documents/Projects/sales_import_of_march",
         true, true},
    };
    // The width where the filled wrap breaks inside a word: the widest at
    // which "on this computer" is split, found by narrowing.
    float width = 0.0f;
    // The width is searched for because it depends on the font's metrics. Zero means "not found
    // yet" and also keeps the loop running, so the first hit on the way down ends it.
    for (float w = 200.0f; w > 40.0f && width == 0.0f; w -= 1.0f) {
        UIFormText probe(cases[0].text);
        probe.wrap = true;
        if (hyphens(DrawItem(ui, probe, {w, 200})) > 0)
            width = w;
        ui.EndFrame();
    }
    // Without a splitting width the cases below would be drawn at 0 and prove nothing, so the test
    // stops here.
    ASSERT_GT(width, 0.0f);
    for (const Case& c : cases) {
        UIFormText text(c.text);
        // The word branch leaves wrap alone, so WrapWords has to turn wrapping on by itself.
        if (c.words)
            text.WrapWords();
        else
            text.wrap = true;
        const Drawn drawn = DrawItem(ui, text, {width, 200});
        ui.EndFrame();
        EXPECT_EQ(hyphens(drawn) > 0, c.split) << c.name << " at " << width;
        // Measuring must use the same wrap mode as drawing. Breaking between words can need more
        // lines than filling them, and a height taken from the other mode would not match the
        // lines drawn.
        text.UpdateDim(width, 200);
        EXPECT_FLOAT_EQ(text.GetAutoDim().y,
                        UIGetWrappedTextHeight(text.text, 0, 1.0f, text.GetAutoDim().x,
                                               c.words ? UITextWrapWord : UITextWrapChar))
            << c.name << ": measured as drawn";
    }
}

// By default the fill stops at the padding, so it starts at x = 6; fillItemRect stretches it back
// to 0. The second draw is one unit taller, which also shows that the fill follows the item's
// current height.
TEST(UiFormStatic, HeaderFillsItsPaddingsWhenAsked)
{
    UiHarness ui;
    UIFormHeader header("Title");
    header.paddingLeftText = "6";
    header.format.fillColour = 0xCDCDCD;
    header.format.fillAlpha = 1.0f;
    ExpectRect(ColourBounds(DrawItem(ui, header, {100, 20}), 0xCDCDCD), 6, 0, 100, 20);
    header.fillItemRect = true;
    ExpectRect(ColourBounds(DrawItem(ui, header, {100, 21}), 0xCDCDCD), 0, 0, 100, 21);
}

TEST(UiFormStatic, CentredShapeReportsOnlyAnUnblockedPressInside)
{
    struct Case {
        const char* name;
        glm::vec2 at;
        bool blocked;
        bool expected;
    } cases[] = {
        {"inside", {20, 20}, false, true},
        {"blocked", {20, 20}, true, false},
        {"outside", {60, 20}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends with the button still down, so a shared harness would carry that press
        // into the next one.
        UiHarness ui;
        bool clicked = false;
        UIFormCenteredShape shape(clicked, 7, 1.0f); // an unknown shape draws nothing but still reports
        const Drawn d = DrawItem(ui, shape, {40, 40}, PressAt(c.at), c.blocked);
        EXPECT_EQ(d.v.size(), 0u);
        EXPECT_EQ(clicked, c.expected);
        // The test never resets clicked itself. The shape has to lower it on the next draw, or one
        // press would count again in each frame the button is held.
        DrawItem(ui, shape, {40, 40}); // still held: no second report
        EXPECT_FALSE(clicked);
    }
}

} // namespace
