// The colour widgets in the headless harness: the template's geometry, chip
// presses (margin, blocked), its buttons, the outlines of white chips and of
// an empty template, the chip row, and the HSV selector's drag and focus.
#include "interaction/layer/TabBarFixture.h"

#include "interaction/layer/ColorWidgets.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIColor.h"
#include "ui/draw/UILibText.h"
#include "ui/support/DrawCapture.h"

using namespace tabbar_test;
using tarvo::test::Capture;
using tarvo::test::Drawn;

namespace {

class ColorWidgets : public TabBarTest {
protected:
    // One frame drawing the item at (0, 0) with its size; what it drew.
    Drawn DrawItem(UILib::UIFormItem& item, glm::vec2 size, const std::vector<UiEvent>& events = {},
                   bool blocked = false)
    {
        item.pos = {0.0f, 0.0f};
        item.UpdateDim(size.x, size.y);
        Drawn drawn;
        harness->Frame(events, [&] {
            // Exact corners are easier to find without anti-aliasing fringes.
            tarvo::test::NoAntiAliasing();
            drawn = Capture([&] { item.Draw(0.0f, 0.0f, blocked); });
        });
        return drawn;
    }
    static bool HasColourIn(const Drawn& d, int rgb, float yLow, float yHigh)
    {
        for (const ImDrawVert& v : d.v)
            if ((v.col & 0xFFFFFF) == (UILib::Cl(unsigned(rgb)) & 0xFFFFFF) && v.pos.y >= yLow && v.pos.y <= yHigh)
                return true;
        return false;
    }
};

TEST_F(ColorWidgets, TemplateGeometryFollowsItsHeightTexts)
{
    Blocks::ColorTemplateUI item;
    EXPECT_EQ(item.colors, Blocks::DefaultChartColorTheme);
    const Drawn d = DrawItem(item, {400, 100});
    // Chips 96.25 wide and 45 high with gaps of 5.
    EXPECT_TRUE(d.HasVertexNear({0, 0}));
    EXPECT_TRUE(d.HasVertexNear({96.25f, 45}));
    EXPECT_TRUE(d.HasVertexNear({101.25f, 0}));
    EXPECT_TRUE(d.HasVertexNear({400, 45}));
    // The gradient bar: 11 segments of 400/11 from y 50 to 75.
    EXPECT_TRUE(d.HasVertexNear({400.0f / 11, 50}));
    EXPECT_TRUE(d.HasVertexNear({400, 75}));
    // Twelve steps from y 80 to 100, in the colours of the theme's steps.
    EXPECT_TRUE(d.HasVertexNear({400.0f / 12, 80}));
    EXPECT_TRUE(d.HasVertexNear({400, 100}));
    const auto steps = Blocks::GetColorStepsFromTheme(item.colors, item.blend, 12).first;
    for (int s : {steps[0], steps[5], steps[11]})
        EXPECT_TRUE(HasColourIn(d, s, 80, 100)) << std::hex << s;
    EXPECT_EQ(item.GetAutoDim().y, 100.0f);
    item.buttonLabels = {"Flip", "Auto Blend"};
    EXPECT_EQ(item.GetAutoDim().y, 130.0f);
}

TEST_F(ColorWidgets, TemplateChipsAnswerPresses)
{
    struct Case {
        const char* name;
        glm::vec2 at;
        bool blocked;
        std::vector<bool> clicked;
    } cases[] = {
        {"centre of chip 2", {250, 20}, false, {false, false, true, false}},
        {"4-pixel margin left of chip 1", {100.75f, 20}, false, {false, true, false, false}},
        {"below the chips", {50, 90}, false, {false, false, false, false}},
        {"blocked", {250, 20}, true, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        Blocks::ColorTemplateUI item;
        DrawItem(item, {400, 100});
        // The flags describe the press frame only.
        item.pos = {0, 0};
        bool seen[4] = {};
        harness->Frame({UiEvent::Move(c.at.x, c.at.y), UiEvent::ButtonDown(0)}, [&] {
            item.Draw(0, 0, c.blocked);
            for (int j = 0; j < 4; ++j)
                seen[j] = item.clicked[size_t(j)];
        });
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(seen[j], c.clicked[size_t(j)]) << c.name << " chip " << j;
        harness->Frame({UiEvent::ButtonUp(0)}, [&] { item.Draw(0, 0, false); });
        EXPECT_EQ(item.clicked, std::vector<bool>(4, false)) << c.name;
    }
}

TEST_F(ColorWidgets, TemplateButtonsShareTheWidth)
{
    Blocks::ColorTemplateUI item;
    item.buttonLabels = {"Flip", "Auto Blend"};
    // Two buttons of 100 do not fit in 150: each gets 75, no spacing; they
    // sit 5 below the step row of the height left after the 30 for buttons.
    const Drawn d = DrawItem(item, {150, 130});
    EXPECT_TRUE(d.HasVertexNear({75, 105}));
    EXPECT_TRUE(d.HasVertexNear({150, 130}));
    std::string pressed;
    harness->Frame({UiEvent::Move(120, 117), UiEvent::ButtonDown(0)}, [&] {
        item.Draw(0, 0, false);
        pressed = item.pressedButton;
    });
    EXPECT_EQ(pressed, "Auto Blend");
    harness->Frame({UiEvent::ButtonUp(0)}, [&] { item.Draw(0, 0, false); });
    EXPECT_EQ(item.pressedButton, "");

    // One button keeps its own width (nothing to share between buttons).
    Blocks::ColorTemplateUI one;
    one.buttonLabels = {"Flip"};
    const Drawn single = DrawItem(one, {150, 130});
    EXPECT_TRUE(single.HasVertexNear({100, 130}));
}

TEST_F(ColorWidgets, WhiteChipsAndEmptyTemplatesAreOutlined)
{
    const int outline = Blocks::kColorWidgetWhiteOutline;
    Blocks::ColorTemplateUI empty;
    empty.colors = std::vector<int>(4, 0xFFFFFF);
    const Drawn e = DrawItem(empty, {400, 100});
    EXPECT_TRUE(HasColourIn(e, outline, 0, 45)) << "chips";
    EXPECT_TRUE(HasColourIn(e, outline, 49, 76)) << "gradient bar";
    EXPECT_TRUE(HasColourIn(e, outline, 79, 101)) << "step row";

    Blocks::ColorTemplateUI oneColour;
    oneColour.colors = {0x225EA8, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    const Drawn o = DrawItem(oneColour, {400, 100});
    EXPECT_TRUE(HasColourIn(o, outline, 0, 45)) << "the white chips keep theirs";
    EXPECT_FALSE(HasColourIn(o, outline, 49, 101)) << "no outline around bar and steps";

    // A short theme (from a file) shows white chips where entries are missing.
    Blocks::ColorTemplateUI shortTheme;
    shortTheme.colors = {0x225EA8, 0x7FCDBB};
    const Drawn s = DrawItem(shortTheme, {400, 100});
    EXPECT_TRUE(HasColourIn(s, outline, 0, 45));
}

TEST_F(ColorWidgets, ChipRowCaptionsAndPresses)
{
    Blocks::ColorChipUI row;
    row.colors = {0xFF0000, 0x00FF00, 0x0000FF};
    row.labels = {"Low", "Mid", "High"};
    row.gap = "10";
    row.labelPosition = 1;
    const float caption = UILib::UIGetFontHeight(0) + 4;
    EXPECT_EQ(row.GetAutoDim().y, caption);
    const Drawn d = DrawItem(row, {320, 60});
    // Chips 100 wide with 10 between them, above their captions.
    EXPECT_TRUE(d.HasVertexNear({100, 60 - caption}));
    EXPECT_TRUE(d.HasVertexNear({110, 0}));
    std::vector<bool> seen;
    harness->Frame({UiEvent::Move(260, 10), UiEvent::ButtonDown(0)}, [&] {
        row.Draw(0, 0, false);
        seen = row.clicked;
    });
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
    harness->Frame({UiEvent::ButtonUp(0)}, [&] { row.Draw(0, 0, false); });
    row.ResetDraw();
    EXPECT_EQ(row.clicked, std::vector<bool>(3, false));
    // Captions above move the chips down by the caption row.
    row.labelPosition = 0;
    const Drawn above = DrawItem(row, {320, 60});
    EXPECT_TRUE(above.HasVertexNear({0, caption}));
}

TEST_F(ColorWidgets, HsvSelectorWritesOnlyWhileDragging)
{
    int colour = 0xFF0000;
    Blocks::HSVSelectorUI picker(&colour);
    EXPECT_FLOAT_EQ(picker.value, 1.0f);
    const glm::vec2 size{200, 220}; // a 200 x 200 square over a 20-pixel hue bar
    DrawItem(picker, size, {UiEvent::Move(100, 150)});
    EXPECT_EQ(colour, 0xFF0000) << "hovering changes nothing";

    // The press starts the drag; the values follow the mouse from the next frame.
    DrawItem(picker, size, {UiEvent::ButtonDown(0)});
    DrawItem(picker, size);
    EXPECT_TRUE(picker.svDragging);
    EXPECT_TRUE(Focus().HasFocus(57, "PPG"));
    EXPECT_NEAR(picker.saturation, 0.5f, 0.01f);
    EXPECT_NEAR(picker.value, 0.25f, 0.01f);
    EXPECT_EQ(colour, UILib::HVStoInt(picker.hue, picker.saturation, picker.value));
    // Dark colours get a white ring, light ones a black ring (drawn last).
    Drawn d = DrawItem(picker, size, {UiEvent::Move(40, 20)});
    EXPECT_EQ(d.v.back().col & 0xFFFFFF, 0x000000u) << "light: black ring";
    EXPECT_NEAR(picker.value, 0.9f, 0.01f);
    const int whileDragging = colour;
    EXPECT_EQ(whileDragging, UILib::HVStoInt(picker.hue, picker.saturation, picker.value));

    DrawItem(picker, size, {UiEvent::ButtonUp(0)});
    EXPECT_FALSE(Focus().HasFocus(57));
    d = DrawItem(picker, size, {UiEvent::Move(150, 190)});
    EXPECT_EQ(colour, whileDragging) << "after the release nothing is written";

    // The hue bar drags too.
    DrawItem(picker, size, {UiEvent::Move(100, 210), UiEvent::ButtonDown(0)});
    DrawItem(picker, size);
    EXPECT_TRUE(picker.hueDragging);
    EXPECT_NEAR(picker.hue, 0.5f, 0.01f);
    EXPECT_EQ(colour, UILib::HVStoInt(picker.hue, picker.saturation, picker.value));
    d = DrawItem(picker, size, {UiEvent::ButtonUp(0)});
    EXPECT_EQ(d.v.back().col & 0xFFFFFF, 0x000000u);
}

} // namespace
