// Text measurement: line counts, widths, heights and dimensions in a
// proportional font, so a wrong line or byte shows in the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/draw/UILibText.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

// The harness' atlas plus Open Sans as font 1, whose letters differ in width.
class TextMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        ImFont* font = atlas->AddFontFromFileTTF("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", 20.0f);
        ASSERT_NE(font, nullptr);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
        ASSERT_EQ(atlas->Fonts.Size, 2);
    }

    static ImFont* Font() { return ImGui::GetIO().Fonts->Fonts[kFont]; }
    // Sum of the advances of the bytes, line breaks included.
    static float Advances(const std::string& bytes)
    {
        float sum = 0.0f;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            sum += b < 0x80 ? Font()->IndexAdvanceX[b] : Font()->FallbackAdvanceX;
        }
        return sum;
    }
    static float Widest(const std::vector<std::string>& lines)
    {
        float widest = 0.0f;
        for (const std::string& l : lines)
            widest = std::max(widest, Advances(l));
        return widest;
    }

    static constexpr int kFont = 1;
    UiHarness harness_;
};

TEST_F(TextMeasure, AdvanceSumMatchesImGuiForOneLine)
{
    // Ties the test's own sum to ImGui's measure, so the cases below check lines, not the table.
    for (const std::string text : {"Wil", "mmm iii", "x = 1 + foo(2.5)"}) {
        const ImVec2 imgui = Font()->CalcTextSizeA(Font()->FontSize, FLT_MAX, 0.0f, text.c_str());
        EXPECT_FLOAT_EQ(UIGetTextWidth(text, kFont), imgui.x) << text;
        EXPECT_FLOAT_EQ(Advances(text), imgui.x) << text;
    }
    EXPECT_NE(Advances("W"), Advances("i"));
}

TEST_F(TextMeasure, LinesWidthsAndHeights)
{
    struct Case {
        const char* name;
        std::string text;
        int lines;
        std::vector<std::string> widthLines;  // UIGetTextWidth: widest of these
        std::vector<std::string> dimLines;    // UIGetTextDim: widest of these, break bytes counted
    };
    const std::vector<Case> cases = {
        {"empty", "", 1, {""}, {""}},
        {"one line", "Wil", 1, {"Wil"}, {"Wil"}},
        {"LF", "W\nmmm", 2, {"W", "mmm"}, {"W", "\nmmm"}},
        {"CRLF is one break", "ab\r\ncd", 2, {"ab", "cd"}, {"ab\r", "\ncd"}},
        {"lone CR", "WW\rii", 2, {"WW", "ii"}, {"WW", "\rii"}},
        {"LF then CR is two", "a\n\rb", 3, {"a", "", "b"}, {"a", "\n", "\rb"}},
        {"trailing LF counts an empty line", "ab\n", 2, {"ab"}, {"ab", "\n"}},
        {"widest line first", "WWWW\ni", 2, {"WWWW", "i"}, {"WWWW", "\ni"}},
        {"byte above 0x7F takes the fallback", "a\xC3\xA9", 1, {"a\xC3\xA9"}, {"a\xC3\xA9"}},
        {"only breaks", "\r\n\r\n", 3, {""}, {"\r", "\n\r", "\n"}},
    };
    const float fontSize = Font()->FontSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UIGetTextNbLines(c.text), c.lines);
        EXPECT_FLOAT_EQ(UIGetTextWidth(c.text, kFont), Widest(c.widthLines));
        EXPECT_FLOAT_EQ(UIGetTextWidth(c.text, kFont, 2.5f), Widest(c.widthLines) * 2.5f);
        // Up to a width: the same below it, the width itself past it.
        EXPECT_FLOAT_EQ(UIGetTextWidthUpTo(c.text, kFont, 2.5f, 1e6f), Widest(c.widthLines) * 2.5f);
        EXPECT_FLOAT_EQ(UIGetTextWidthUpTo(c.text, kFont, 2.5f, Widest(c.widthLines)), Widest(c.widthLines));
        EXPECT_FLOAT_EQ(UIGetTextHeight(c.text, kFont), fontSize * float(c.lines));
        EXPECT_FLOAT_EQ(UIGetTextHeight(c.text, kFont, 0.5f), fontSize * float(c.lines) * 0.5f);
        const glm::vec2 dim = UIGetTextDim(c.text, kFont);
        EXPECT_FLOAT_EQ(dim.x, Widest(c.dimLines));
        EXPECT_FLOAT_EQ(dim.y, fontSize * float(c.lines));
        const glm::vec2 scaled = UIGetTextDim(c.text, kFont, 3.0f);
        EXPECT_FLOAT_EQ(scaled.x, dim.x * 3.0f);
        EXPECT_FLOAT_EQ(scaled.y, dim.y * 3.0f);
    }
}

// A box of 300 pixels measures what it shows of a name of megabytes.
TEST_F(TextMeasure, WidthUpToAMostOfATextOfMegabytesIsTheMost)
{
    const std::string huge = "ab\n" + std::string(size_t(10) << 20, 'W') + "\ncd";
    EXPECT_FLOAT_EQ(UIGetTextWidthUpTo(huge, kFont, 1.0f, 300.0f), 300.0f);
    EXPECT_FLOAT_EQ(UIGetTextWidthUpTo(huge, kFont, 0.5f, 300.0f), 300.0f);
    EXPECT_FLOAT_EQ(UIGetTextWidthUpTo("ab\ncd", kFont, 1.0f, 300.0f), UIGetTextWidth("ab\ncd", kFont));
}

TEST_F(TextMeasure, DimAddsTheBreakAdvanceWhereWidthDoesNot)
{
    const std::string text = "W\nabc";
    EXPECT_FLOAT_EQ(UIGetTextWidth(text, kFont), Advances("abc"));
    EXPECT_FLOAT_EQ(UIGetTextDim(text, kFont).x, Advances("abc") + Font()->IndexAdvanceX['\n']);
}

TEST_F(TextMeasure, FontHeight)
{
    EXPECT_FLOAT_EQ(UIGetFontHeight(kFont), 20.0f);
    EXPECT_FLOAT_EQ(UIGetFontHeight(kFont, 1.5f), 30.0f);
    EXPECT_FLOAT_EQ(UIGetFontHeight(0), ImGui::GetIO().Fonts->Fonts[0]->FontSize);
}

TEST_F(TextMeasure, IsWiderStopsOnlyWhenTheSumPassesTheWidth)
{
    const std::string text = "Wilma";
    const float width = Advances(text);
    struct Case {
        const char* name;
        std::string text;
        float width;
        float scale;
        bool wider;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0.0f, 1.0f, false},
        {"exactly as wide", text, width, 1.0f, false},
        {"one pixel short", text, width - 1.0f, 1.0f, true},
        {"scaled up past it", text, width, 2.0f, true},
        {"scaled down inside it", text, width * 0.5f, 0.49f, false},
        {"first byte already passes", text, Advances("W") - 0.5f, 1.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UITextIsWider(c.text, kFont, c.width, c.scale), c.wider) << c.name;
}

TEST_F(TextMeasure, AFontIndexTheAtlasDoesNotHoldMeasuresAndDrawsWithTheFirstFont)
{
    // Font indexes come from stored settings and from other sets of fonts
    // than the one loaded: a wrong one must not read past the atlas' list.
    const float first = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    for (const int font : {2, 40, -1}) {
        EXPECT_FLOAT_EQ(UIGetFontHeight(font), first) << font;
        EXPECT_EQ(UIGetTextWidth("Wil", font), UIGetTextWidth("Wil", 0)) << font;
    }
    const ImDrawData* drawn =
        harness_.Frame({}, [] { UIAddTextWithFontBB(ImRect(0, 0, 200, 40), "Inspect OFF", 0x000000, 40, {0.5f, 0.5f}); });
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(drawn->TotalVtxCount, 4 * 10) << "the ten letters are drawn";
}

} // namespace
