// Form item base: length texts, paddings and margins, positions, visibility,
// merged looks and the default answers of the virtual operations.
#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/forms/UILibForm.h"
#include "ui/forms/UIFormProbeItem.h"

namespace {

using namespace UILib;
using tarvo::test::ProbeItem;

// A length is a leading number, taken as pixels, or as a share of the reference when a percent
// sign follows it with at most blanks between. So "25 %" of 200 is 50, but "12px%" is 12 pixels
// because other letters come first. Hexadecimal works too: "0x1p3" is 1 times 2 to the power 3, or
// 8, while a bare "0x" yields just its leading 0.
TEST(UiFormItem, LengthTextsDecodeAgainstTheReference)
{
    struct Case {
        const char* text;
        float reference;
        float expected;
    };
    const Case cases[] = {
        {"50%", 300, 150},     {"0%", 300, 0},          {"100%", 300, 300},     {"8", 300, 8},
        {"8", 1, 8},           {"8px", 300, 8},         {"8.5", 300, 8.5f},     {"-4", 300, -4},
        {" 7", 300, 7},        {"\t 7", 300, 7},        {"25 %", 200, 50},      {"12.5%", 80, 10},
        {"+3", 300, 3},        {"1e2", 300, 100},       {".5", 300, 0.5f},      {"0x10", 300, 16},
        {"0x1p3", 300, 8},     {"0x", 300, 0},          {"-50%", 300, -150},    {"16.000000", 300, 16},
        {"12px%", 100, 12},    {"3.4e38", 1, 3.4e38f},
    };
    for (const Case& c : cases) {
        const std::optional<float> v = UIFormItem::DecodeValue(c.text, c.reference);
        // Stops the test here on an empty result, since the next line dereferences the optional.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_FLOAT_EQ(*v, c.expected) << c.text;
    }
}

TEST(UiFormItem, InfinityAndNanAreNumbers)
{
    const std::optional<float> inf = UIFormItem::DecodeValue("inf", 10);
    ASSERT_TRUE(inf.has_value());
    EXPECT_TRUE(std::isinf(*inf) && *inf > 0);
    const std::optional<float> neg = UIFormItem::DecodeValue("-Infinity", 10);
    ASSERT_TRUE(neg.has_value());
    EXPECT_TRUE(std::isinf(*neg) && *neg < 0);
    const std::optional<float> nan = UIFormItem::DecodeValue("nan", 10);
    ASSERT_TRUE(nan.has_value());
    // NaN compares unequal even to itself, so it has to be recognised with isnan rather than
    // compared with an expected value.
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(UiFormItem, TextsWithoutALeadingNumberAreRefusedNotThrown)
{
    // A number that does not fit a float is refused like a text with no number: "1e39" is above
    // the largest float, about 3.4e38, though a double could hold it, and "0x1p200" is 2 to the
    // power 200 where floats end just below 2 to the power 128. "+-3" and "--3" fail because one
    // sign at most may precede the digits.
    const char* bad[] = {"", "%", "abc", "px12", " ", "  %", "+", "-", "+-3", "--3", "1e39", "-1e39", "1e400",
                         "0x1p200", "auto"};
    for (const char* text : bad) {
        // The totals start at distinct non-zero values, so a refused text that still wrote to
        // either of them, even a zero, would show up in the checks below.
        float number = -1, pixels = 2, fraction = 3;
        bool percent = false;
        EXPECT_FALSE(UIFormItem::ParseLength(text, number, percent)) << '"' << text << '"';
        EXPECT_FALSE(UIFormItem::DecodeValue(text, 100).has_value()) << '"' << text << '"';
        // An empty text is "not given", which adds nothing but is no error.
        EXPECT_EQ(UIFormItem::DecodeValueAdd(text, pixels, fraction), std::string(text).empty()) << text;
        EXPECT_EQ(pixels, 2);
        EXPECT_EQ(fraction, 3);
    }
}

TEST(UiFormItem, DecodeValueAddSplitsPixelsAndFractions)
{
    // Starts from non-zero totals to show that values are added, not stored: 1 + 10 gives 11
    // pixels and 0.5 + 0.2 gives 0.7. The empty text succeeds and changes neither.
    float pixels = 1, fraction = 0.5f;
    EXPECT_TRUE(UIFormItem::DecodeValueAdd("10", pixels, fraction));
    EXPECT_TRUE(UIFormItem::DecodeValueAdd("20%", pixels, fraction));
    EXPECT_TRUE(UIFormItem::DecodeValueAdd("", pixels, fraction));
    EXPECT_FLOAT_EQ(pixels, 11);
    EXPECT_FLOAT_EQ(fraction, 0.7f);
}

// The total is the content plus the pixel paddings, divided by what the percentages leave over.
// For "10" and "20%" around 80 that is (80 + 10) / (1 - 0.2) = 112.5. When the percentages reach
// 100 nothing is left to divide by, and the pixel paddings alone are returned, as in 7 for "7" and
// "100%". An unreadable text counts as no padding: "abc" and "5" around 20 give 25.
TEST(UiFormItem, TotalWithPaddingTakesPercentagesOfTheTotal)
{
    struct Case {
        const char* first;
        const char* second;
        float content;
        float expected;
    };
    const Case cases[] = {
        {"", "", 20, 20},          {"5", "5", 20, 30},        {"60%", "40%", 20, 0},   {"10%", "10%", 80, 100},
        {"10", "20%", 80, 112.5f}, {"", "25%", 30, 40},       {"4", "", 0, 4},         {"7", "100%", 50, 7},
        {"abc", "5", 20, 25},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UIFormItem::GetTotalWithPadding(c.first, c.second, c.content), c.expected)
            << c.first << " / " << c.second;
}

TEST(UiFormItem, PaddingsUseTheOwnSizeAndMarginsTheParents)
{
    UIFormItem item(UIFormKindProgramItem);
    item.paddingLeftText = "10%";
    item.paddingRightText = "4";
    item.paddingTopText = "10%";
    item.paddingBottomText = "";
    // Percentage paddings are worked out here against the new size, left and right by width and
    // top and bottom by height: 10% of 200 is 20, while 10% of 50 is 5.
    item.UpdateDim(200, 50);
    EXPECT_EQ(item.dim, glm::vec2(200, 50));
    EXPECT_FLOAT_EQ(item.padding.left, 20);
    EXPECT_FLOAT_EQ(item.padding.right, 4);
    EXPECT_FLOAT_EQ(item.padding.top, 5);
    EXPECT_FLOAT_EQ(item.padding.bottom, 0);

    item.marginLeftText = "50%";
    item.marginRightText = "3";
    item.marginTopText = "10%";
    item.marginBottomText = "oops"; // unreadable: no margin rather than a crash
    // Margins are measured against the parent's 300 x 80 passed in, so the left one is 150 and the
    // top one 8. The result is a reference to the item's own member, which the next call will
    // overwrite.
    const UIFormItem::Sides& m = item.SetMargin(300, 80);
    EXPECT_EQ(&m, &item.margin);
    EXPECT_FLOAT_EQ(m.left, 150);
    EXPECT_FLOAT_EQ(m.right, 3);
    EXPECT_FLOAT_EQ(m.top, 8);
    EXPECT_FLOAT_EQ(m.bottom, 0);

    // The content rectangle is the item rectangle less the paddings.
    item.pos = {5, 6};
    // Traced for x: origin 100 + position 5 + left padding 20 = 125, and 100 + 5 + width 200 -
    // right padding 4 = 301. For y: 200 + 6 + 5 = 211, and 200 + 6 + 50 - 0 = 256.
    const ImRect content = item.GetContentRect(100, 200);
    EXPECT_EQ(tarvo::test::V(content.Min), glm::vec2(125, 211));
    EXPECT_EQ(tarvo::test::V(content.Max), glm::vec2(301, 256));
    // Margins are not part of the rectangle: with the left margin of 150 it would start at 255,
    // not 105. Whoever sets pos has to have allowed for them.
    const ImRect whole = item.GetItemRect(100, 200);
    EXPECT_EQ(tarvo::test::V(whole.Min), glm::vec2(105, 206));
    EXPECT_EQ(tarvo::test::V(whole.Max), glm::vec2(305, 256));
    // With no override the focused rectangle is the content rectangle.
    const ImRect focusRect = item.GetFocusedRect(100, 200);
    EXPECT_EQ(tarvo::test::V(focusRect.Min), tarvo::test::V(content.Min));
    EXPECT_EQ(tarvo::test::V(focusRect.Max), tarvo::test::V(content.Max));
}

TEST(UiFormItem, SetPosReplacesOnlyTheGivenCoordinate)
{
    struct Case {
        const char* posX;
        const char* posY;
        glm::vec2 expected;
    };
    // Default (7, 9), parent 200 x 100, offsets (3, 4).
    const Case cases[] = {
        {"", "", {7, 9}},
        {"", "50%", {7, 54}},
        {"20", "", {23, 9}},
        {"10%", "10", {23, 14}},
        {"x", "", {7, 9}}, // unreadable: the default position
    };
    for (const Case& c : cases) {
        UIFormItem item(UIFormKindProgramItem);
        item.posXText = c.posX;
        item.posYText = c.posY;
        // Arguments are the default position, the parent's size and the offsets. An offset is
        // added to a given coordinate but not to a default: "50%" of 100 plus 4 gives y 54, and
        // "20" plus 3 gives x 23, while the default x stays 7 instead of becoming 10.
        const glm::vec2& p = item.SetPos(7, 9, 200, 100, 3, 4);
        EXPECT_EQ(&p, &item.pos);
        EXPECT_EQ(p, c.expected) << c.posX << " / " << c.posY;
    }
}

// An item that merely touches the clip shares no area with it and counts as hidden, and so does
// one without width or height. At y -20 with height 20 the bottom edge lies exactly on 0 and is
// out; at -19 one pixel reaches in.
TEST(UiFormItem, VisibilityNeedsAStrictOverlap)
{
    struct Case {
        const char* name;
        glm::vec2 pos;
        glm::vec2 dim;
        bool visible;
        bool expected;
    };
    const ImRect clip(0, 0, 100, 100);
    const Case cases[] = {
        {"inside", {10, 10}, {20, 20}, true, true},
        {"zero width inside", {10, 10}, {0, 20}, true, false},
        {"zero height inside", {10, 10}, {20, 0}, true, false},
        {"hidden", {10, 10}, {20, 20}, false, false},
        {"bottom edge on the clip's top", {10, -20}, {20, 20}, true, false},
        {"top edge on the clip's bottom", {10, 100}, {20, 20}, true, false},
        {"right edge on the clip's left", {-20, 10}, {20, 20}, true, false},
        {"left edge on the clip's right", {100, 10}, {20, 20}, true, false},
        {"one pixel over the top", {10, -19}, {20, 20}, true, true},
        {"covering the clip", {-50, -50}, {300, 300}, true, true},
    };
    for (const Case& c : cases) {
        UIFormItem item(UIFormKindProgramItem);
        item.pos = c.pos;
        item.dim = c.dim;
        item.visible = c.visible;
        EXPECT_EQ(item.IsVisible(clip, 0, 0), c.expected) << c.name;
    }
    // The origin moves the item.
    UIFormItem item(UIFormKindProgramItem);
    item.dim = {10, 10};
    // Position stays (0, 0) here, so the origin alone places the item: 50 to 60 is inside, and 100
    // starts exactly on the clip's right edge.
    EXPECT_TRUE(item.IsVisible(clip, 50, 50));
    EXPECT_FALSE(item.IsVisible(clip, 100, 50));
}

// The first argument of GetBoxFormat is the look of a state, the second the base that fills its
// gaps. Most fields are decided one by one, but the font scale goes with the font index and the
// shadow fields go with the shadow alpha, so a state cannot mix its own shadow with parts of the
// base's.
TEST(UiFormItem, BoxFormatsMergeFieldByFieldAndInGroups)
{
    UIFormItem::BoxFormat base;
    base.outlineWidth = 1;
    base.outlineColour = 0x111111;
    base.fillColour = 0x222222;
    base.fillAlpha = 0.5f;
    base.fontIndex = 2;
    base.fontScale = 1.5f;
    base.textColour = 0x333333;
    // Zero is a real value here, not a gap, and has to come through the merge as 0.
    base.underlineWidth = 0;
    base.shadowSize = 4;
    base.shadowAlpha = 0.3f;
    base.shadowSegments = 8;
    base.shadowColour = 0x444444;
    base.shadowOffsetX = 2;
    base.shadowOffsetY = 3;

    // An empty state look keeps everything of the base.
    UIFormItem::BoxFormat empty;
    UIFormItem::BoxFormat merged = UIFormItem::GetBoxFormat(empty, base);
    EXPECT_EQ(merged.outlineColour, 0x111111);
    EXPECT_EQ(merged.fillColour, 0x222222);
    EXPECT_FLOAT_EQ(merged.fillAlpha, 0.5f);
    EXPECT_EQ(merged.fontIndex, 2);
    EXPECT_FLOAT_EQ(merged.fontScale, 1.5f);
    EXPECT_EQ(merged.textColour, 0x333333);
    EXPECT_FLOAT_EQ(merged.underlineWidth, 0);
    EXPECT_FLOAT_EQ(merged.shadowSize, 4);
    EXPECT_EQ(merged.shadowSegments, 8);
    EXPECT_EQ(merged.shadowColour, 0x444444u);

    // Single fields replace on their own; NaN counts as unset.
    UIFormItem::BoxFormat state;
    state.fillColour = 0xABCDEF;
    state.outlineWidth = std::numeric_limits<float>::quiet_NaN();
    state.fontScale = 2.0f; // follows fontIndex, which is unset
    merged = UIFormItem::GetBoxFormat(state, base);
    EXPECT_EQ(merged.fillColour, 0xABCDEF);
    EXPECT_FLOAT_EQ(merged.outlineWidth, 1);
    EXPECT_EQ(merged.fontIndex, 2);
    EXPECT_FLOAT_EQ(merged.fontScale, 1.5f);

    // A set font index brings its scale along.
    state.fontIndex = 0;
    merged = UIFormItem::GetBoxFormat(state, base);
    EXPECT_EQ(merged.fontIndex, 0);
    EXPECT_FLOAT_EQ(merged.fontScale, 2.0f);

    // shadowAlpha 0 replaces the whole shadow group: no shadow is drawn.
    state.shadowAlpha = 0;
    merged = UIFormItem::GetBoxFormat(state, base);
    EXPECT_FLOAT_EQ(merged.shadowAlpha, 0);
    EXPECT_FLOAT_EQ(merged.shadowSize, -1);
    EXPECT_EQ(merged.shadowSegments, 15);
    EXPECT_EQ(merged.shadowColour, 0u);
    EXPECT_FLOAT_EQ(merged.shadowOffsetX, 1);
    EXPECT_FLOAT_EQ(merged.shadowOffsetY, 1);
}

TEST(UiFormItem, DefaultsDescribeAnItemWithoutFocusOverlayOrWheel)
{
    UIFormItem item(UIFormKindSpacer);
    EXPECT_EQ(item.kind, UIFormKindSpacer);
    EXPECT_EQ(item.index, -1);
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.collapse);
    // The largest float on both axes means there is no upper limit until one is given.
    EXPECT_EQ(item.maxDim, glm::vec2(FLT_MAX, FLT_MAX));
    item.minDim = {12, 34};
    // Without an override the natural size is simply the minimum size.
    EXPECT_EQ(item.GetAutoDim(), glm::vec2(12, 34));
    // The base class refuses focus outright, so the key and focus calls that follow all report
    // that none is held.
    EXPECT_FALSE(item.SetFocus(true, 1, false));
    EXPECT_FALSE(item.GetFocus());
    EXPECT_FALSE(item.SetNextFocus(1, true));
    EXPECT_EQ(item.GetFocusType(), -1);
    EXPECT_FALSE(item.RevertFocus());
    EXPECT_FALSE(item.EscKeyFocus());
    EXPECT_FALSE(item.EnterKeyFocus());
    EXPECT_FALSE(item.ArrowKeyFocus(UIFormKeyDown));
    EXPECT_FALSE(item.ProcessKeyDown(UIFormKeyTab));
    EXPECT_FALSE(item.GetOverlayState());
    EXPECT_TRUE(item.GetOverlayRects().empty());
    EXPECT_FALSE(item.ScrollChange(0, 0, 1));
    item.SetCollapse(true);
    EXPECT_TRUE(item.collapse);
}

TEST(UiFormItem, DefaultKeyAnswersGoThroughTheItemsOwnFocus)
{
    // Escape and Enter by default drop the item's focus through its own SetFocus;
    // arrows keep whatever focus it has.
    ProbeItem probe;
    probe.acceptsFocus = true;
    ASSERT_TRUE(probe.SetFocus(true, 1, false));
    // True means that focus is still held after the arrow, not that the arrow did anything.
    EXPECT_TRUE(probe.ArrowKeyFocus(UIFormKeyLeft));
    EXPECT_FALSE(probe.EscKeyFocus());
    EXPECT_FALSE(probe.focused);
    // Each of these calls drops the focus, so it has to be taken again before the next one can
    // show its own effect.
    probe.SetFocus(true, 1, false);
    EXPECT_FALSE(probe.EnterKeyFocus());
    EXPECT_FALSE(probe.focused);
    probe.SetFocus(true, 1, false);
    // A single item has nothing further inside to step to, so moving on gives up its focus and
    // returns false.
    EXPECT_FALSE(probe.SetNextFocus(1, false));
    EXPECT_FALSE(probe.focused);
}

TEST(UiFormItem, FindsTheFirstUnreadableLengthText)
{
    UIFormItem item(UIFormKindProgramItem);
    item.widthText = "50%";
    item.marginTopText = "";
    // Readable and empty texts both pass, and null is the answer when there is nothing to report.
    EXPECT_EQ(item.FindBadLength(), nullptr);
    item.paddingBottomText = "wide";
    item.heightText = "tall";
    ASSERT_NE(item.FindBadLength(), nullptr);
    // The padding was spoiled first, but the height is reported: the order is that of the search,
    // not of the assignments. The pointer leads into the item itself, so it is good just as long
    // as the item lives.
    EXPECT_EQ(item.FindBadLength(), &item.heightText);
}

} // namespace
