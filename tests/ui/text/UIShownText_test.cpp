// Outside texts laid out for their boxes: a text of megabytes costs what its
// box shows, a layout is kept while nothing changes, and what is shown is
// what a layout of the whole text shows there.
// The harness font is ImGui's default font: every ASCII advance is 7, lines 13.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/TextMapLines.h"
#include "ui/support/UiHarness.h"
#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

namespace ui_shown_text_test {

using namespace UILib;
using tarvo::test::UiHarness;

constexpr float kAdvance = 7.0f;
constexpr float kLine = 13.0f;
constexpr size_t kTenMegabytes = 10u << 20;

UITextFormat Format(UITextWrap wrap, float alignX = 0.0f, float alignY = 0.0f)
{
    UITextFormat f;
    f.wrap = wrap;
    f.alignX = alignX;
    f.alignY = alignY;
    return f;
}

// What the box can show at most, in bytes: four-byte characters of the
// narrowest advance across it (and two more), one line more than it is high.
size_t BoxBound(float w, float h) { return size_t(4 * (w / kAdvance + 3) * (h / kLine + 2)); }

std::vector<std::string> Lines(const UITextMap& m, size_t most) { return tarvo::test::TextMapLines(m, most); }

struct LongText {
    const char* name;
    std::string text;
};

std::vector<LongText> LongTexts()
{
    std::string words;
    while (words.size() < kTenMegabytes)
        words += "field value ";
    std::string lines;
    while (lines.size() < kTenMegabytes)
        lines += "row\n";
    return {{"one word", std::string(kTenMegabytes, 'x')}, {"words", words}, {"lines", lines},
            {"two-byte letters", [] {
                 std::string s;
                 while (s.size() < kTenMegabytes)
                     s += "\xC3\xA9";
                 return s;
             }()}};
}

class ShownText : public ::testing::Test {
protected:
    UiHarness harness_;
    void SetUp() override { UIShownTexts().Clear(); }
};

TEST_F(ShownText, ALongTextInASmallBoxCostsWhatTheBoxShows)
{
    const std::vector<LongText> texts = LongTexts();
    for (const UITextWrap wrap : {UITextWrapNone, UITextWrapChar, UITextWrapWord}) {
        for (const LongText& t : texts) {
            for (const ImVec2 box : {ImVec2(100, 40), ImVec2(300, 120)}) {
                SCOPED_TRACE(std::string(t.name) + ", wrap " + std::to_string(int(wrap)) + ", box " +
                             std::to_string(box.x));
                const uint64_t before = UITextMap::WalkedChars();
                harness_.Frame({}, [&] {
                    UITextAlignedG(10, 10, box.x, box.y, t.text, 0, 0, {0.5f, 0.5f}, wrap, false, 1.0f);
                });
                harness_.EndFrame();
                const uint64_t walked = UITextMap::WalkedChars() - before;
                EXPECT_GT(walked, 0u);
                EXPECT_LE(walked, BoxBound(box.x, box.y));
            }
        }
    }
}

TEST_F(ShownText, ALayoutIsKeptWhileTextBoxAndFormatStayAsTheyAre)
{
    const std::string text(kTenMegabytes, 'y');
    const auto walk = [&](float x, float w, const std::string& shown, float alignX) {
        const uint64_t before = UITextMap::WalkedChars();
        harness_.Frame({}, [&] {
            UITextAlignedG(x, 10, w, 40, shown, 0, 0, {alignX, 0.0f}, UITextWrapChar, false, 1.0f);
        });
        harness_.EndFrame();
        return UITextMap::WalkedChars() - before;
    };
    EXPECT_GT(walk(10, 100, text, 0.0f), 0u);
    EXPECT_EQ(walk(10, 100, text, 0.0f), 0u) << "the same text in the same box";
    EXPECT_EQ(walk(200, 100, text, 0.0f), 0u) << "the box moved";
    std::string changedFar = text;
    changedFar[kTenMegabytes / 2] = 'z';
    EXPECT_EQ(walk(10, 100, changedFar, 0.0f), 0u) << "a change the box does not show";
    std::string changedNear = text;
    changedNear[3] = 'z';
    EXPECT_GT(walk(10, 100, changedNear, 0.0f), 0u) << "a change the box shows";
    EXPECT_GT(walk(10, 150, text, 0.0f), 0u) << "a wider box";
    EXPECT_GT(walk(10, 100, text, 0.5f), 0u) << "another alignment";
}

// A box whose size is not finite (NaN, or an infinite edge) is empty along
// that axis: a text of megabytes takes what such a box shows, is laid out
// once however often it is fitted, and draws with nothing converted past an
// int (the sanitized build fails on that). Every text a NaN box took was
// laid out whole, on every fit.
TEST_F(ShownText, ABoxOfSizeNotFiniteIsEmptyThereAndLaidOutOnce)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct OddBox {
        const char* name;
        ImRect box;
        float width;  // of the box taken
        float height;
    };
    const OddBox boxes[] = {
        {"NaN width", ImRect(10, 10, nan, 50), 0, 40},
        {"NaN height", ImRect(10, 10, 110, nan), 100, 0},
        {"infinite right edge", ImRect(10, 10, inf, 50), 0, 40},
        {"infinite left edge", ImRect(-inf, 10, 110, 50), 0, 40},
        {"infinite bottom", ImRect(10, 10, 110, inf), 100, 0},
        {"all NaN", ImRect(nan, nan, nan, nan), 0, 0},
    };
    const std::string text(kTenMegabytes, 'n');
    for (const UITextWrap wrap : {UITextWrapNone, UITextWrapWord}) {
        for (const OddBox& b : boxes) {
            SCOPED_TRACE(std::string(b.name) + ", wrap " + std::to_string(int(wrap)));
            const ImRect taken = UIFiniteBB(b.box);
            EXPECT_FLOAT_EQ(taken.GetWidth(), b.width);
            EXPECT_FLOAT_EQ(taken.GetHeight(), b.height);
            UIShownText shown;
            harness_.Frame({}, [&] {
                for (int i = 0; i < 3; ++i) {
                    shown.Fit(text, b.box, Format(wrap, 0.5f, 0.5f));
                    shown.Draw(b.box);
                }
            });
            harness_.EndFrame();
            EXPECT_EQ(shown.Layouts(), 1u) << "kept while the box stays";
            EXPECT_LE(shown.Map().GetText().size(), BoxBound(b.width, b.height));
            EXPECT_TRUE(shown.Cut());
            // The drawing helpers' kept layouts the same way.
            const auto walk = [&] {
                const uint64_t before = UITextMap::WalkedChars();
                harness_.Frame({}, [&] {
                    UITextAlignedG(b.box.Min.x, b.box.Min.y, b.box.GetWidth(), b.box.GetHeight(), text, 0, 0,
                                   {0.5f, 0.5f}, wrap, false, 1.0f);
                });
                harness_.EndFrame();
                return UITextMap::WalkedChars() - before;
            };
            EXPECT_LE(walk(), BoxBound(b.width, b.height));
            EXPECT_EQ(walk(), 0u) << "the second frame lays nothing out";
        }
    }
}

TEST_F(ShownText, WhatIsShownIsWhatTheWholeTextShowsThere)
{
    // Long enough to be cut, short enough to be laid out whole as well.
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += "w" + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    const ImRect box(10, 10, 110, 60);
    for (const UITextWrap wrap : {UITextWrapNone, UITextWrapChar, UITextWrapWord}) {
        SCOPED_TRACE(int(wrap));
        UIShownText shown;
        shown.Fit(text, box, Format(wrap));
        EXPECT_TRUE(shown.Cut());
        UITextMap whole(UITextMap::ModeReadOnly, text, Format(wrap), box);
        const size_t visible = size_t(box.GetHeight() / kLine) + 1;
        EXPECT_EQ(Lines(shown.Map(), visible), Lines(whole, visible));
        ASSERT_GE(shown.Map().lines.size(), visible);
        for (size_t l = 0; l < visible; ++l)
            EXPECT_FLOAT_EQ(shown.Map().LinePosY(int(l)), whole.LinePosY(int(l)));
        EXPECT_EQ(shown.Layouts(), 1u);
    }
    // A text the box holds whole is taken whole.
    UIShownText small;
    small.Fit("short text", box, Format(UITextWrapWord, 0.5f, 0.5f));
    EXPECT_FALSE(small.Cut());
    EXPECT_EQ(small.Map().GetText(), "short text");
}

TEST_F(ShownText, ACutTextIsShownFromItsStart)
{
    const std::string text(kTenMegabytes, 'q');
    const ImRect box(10, 10, 110, 50);
    struct Case {
        UITextWrap wrap;
        float alignX, alignY;
    };
    for (const Case& c : {Case{UITextWrapNone, 0.5f, 0.5f}, Case{UITextWrapNone, 1.0f, 1.0f},
                          Case{UITextWrapChar, 0.5f, 0.5f}}) {
        SCOPED_TRACE(int(c.wrap));
        UIShownText shown;
        shown.Fit(text, box, Format(c.wrap, c.alignX, c.alignY));
        // Wrapped lines are each as wide as the box holds, and stay aligned in it.
        if (c.wrap == UITextWrapNone)
            EXPECT_FLOAT_EQ(shown.Map().CharRect(0).Min.x, box.Min.x);
        else
            EXPECT_LT(shown.Map().CharRect(0).Min.x, box.Min.x + kAdvance);
        EXPECT_FLOAT_EQ(shown.Map().CharRect(0).Min.y, box.Min.y);
    }
}

TEST_F(ShownText, AWrappedHeightIsMeasuredAsFarAsABoxCanShow)
{
    const std::string text(kTenMegabytes, 'h');
    const uint64_t before = UITextMap::WalkedChars();
    const float height = UIGetWrappedTextHeight(text, 0, 1.0f, 200.0f, UITextWrapChar);
    const uint64_t walked = UITextMap::WalkedChars() - before;
    // Two screens of the harness' 600-pixel display, or 1024 pixels at least.
    EXPECT_FLOAT_EQ(height, 2048.0f);
    EXPECT_LE(walked, BoxBound(200.0f, 2048.0f));
    // A text that fits is measured whole, as before.
    EXPECT_FLOAT_EQ(UIGetWrappedTextHeight("aa bb cc", 0, 1.0f, 30.0f, UITextWrapWord), 3 * kLine);
}

TEST_F(ShownText, ALongWordWrapsInTimeLinearInItsLength)
{
    // Every wrapped line of one word ends in a hyphen the layout adds; a
    // megabyte word is laid out whole in one pass (a full layout, as the
    // editors make, not only what a box shows).
    const size_t n = 1u << 20;
    const float width = 10 * kAdvance + kAdvance / 2;
    const uint64_t before = UITextMap::WalkedChars();
    UITextMap m(UITextMap::ModeReadOnly, std::string(n, 'k'), Format(UITextWrapChar), ImRect(0, 0, width, 100));
    EXPECT_EQ(UITextMap::WalkedChars() - before, n);
    // Nine letters and a hyphen a line.
    ASSERT_EQ(size_t(m.lineCount), (n + 8) / 9);
    EXPECT_EQ(m.chars.size(), n + size_t(m.lineCount) - 1 + 1);
    EXPECT_EQ(m.GetText(), std::string(n, 'k'));
    EXPECT_EQ(Lines(m, 2), (std::vector<std::string>{"kkkkkkkkk-", "kkkkkkkkk-"}));
}

TEST_F(ShownText, ATextDrawnInARectangleShowsWhatTheWholeTextShows)
{
    // The aligned-text path draws only the bytes its rectangle can show;
    // ImGui's own renderer, given the whole text, draws the same glyphs.
    std::string text;
    for (int i = 0; text.size() < 50000; ++i)
        text += "cell " + std::to_string(i) + (i % 11 == 0 ? "\n" : " ");
    const ImRect r(20, 20, 140, 50);
    const auto drawn = [&](const std::function<void()>& draw) {
        std::vector<ImDrawVert> vertices;
        ImDrawData* data = harness_.Frame({}, draw);
        for (const auto& command : UiHarness::Commands(data))
            vertices.insert(vertices.end(), command.vertices.begin(), command.vertices.end());
        harness_.EndFrame();
        return vertices;
    };
    for (const glm::vec2 align : {glm::vec2(0.0f, 0.0f), glm::vec2(0.5f, 0.5f), glm::vec2(1.0f, 1.0f)}) {
        SCOPED_TRACE(align.x);
        const std::vector<ImDrawVert> part =
            drawn([&] { UIAddTextWithFontBB(r, text, 0x000000, 0, align); });
        const std::vector<ImDrawVert> whole = drawn([&] {
            ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
            ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), r.Min, r.Max, text.data(),
                                       text.data() + text.size(), nullptr, ImVec2(align.x, align.y), nullptr);
            ImGui::PopFont();
        });
        ASSERT_EQ(whole.size(), part.size());
        ASSERT_FALSE(whole.empty());
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_FLOAT_EQ(whole[i].pos.x, part[i].pos.x);
            EXPECT_FLOAT_EQ(whole[i].pos.y, part[i].pos.y);
        }
    }
}

} // namespace ui_shown_text_test
