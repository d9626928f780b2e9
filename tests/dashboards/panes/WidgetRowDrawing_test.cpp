// A widget card drawn in a pane whose window does not start at the screen's
// corner (a dashboard pane lies below the menu tabs and the toolbar): its
// label and texts stay in the widget's row, and the slider's printed value is
// where a press opens its edit box.
#include "tests/dashboards/panes/HarnessFonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "ui/support/UiHarness.h"

namespace {

using tarvo::test::UiEvent;
using tarvo::test::UiHarness;
using RowGrid = std::vector<std::vector<std::string>>;

DPaneNode RowWidgetPane(const std::string& type, RowGrid grid)
{
    WidgetData data;
    data.SheetName = "Dash";
    data.Type = type;
    data.Label = "Pick";
    data.Grid = std::move(grid);
    DPaneNode pane("Widget_1", "*", "*", "", 0);
    pane.Stream = data.ToByteStream();
    pane.Type = "Widget";
    pane.SyncIconIndex();
    return pane;
}

WidgetCard& RowCardOf(DPaneNode& pane) { return dynamic_cast<WidgetCard&>(*pane.Card); }

// The box around the glyphs drawn this frame (vertices that sample the font
// atlas away from its white pixel), optionally only those right of minX.
ImRect GlyphBox(const ImDrawData* data, float minX = -FLT_MAX)
{
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const tarvo::test::UiDrawnCommand& command : UiHarness::CommandsWithImage(data, 0))
        for (const ImDrawVert& v : command.vertices)
            if ((v.uv.x != white.x || v.uv.y != white.y) && v.pos.x >= minX)
                box.Add(v.pos);
    return box;
}

class WidgetRowDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<UiHarness>(glm::vec2{1280.0f, 800.0f});
        dashtest::LoadWidgetFonts();
        // The workspace's panes start below the tabs and the toolbar.
        harness->SetWindowPos({0.0f, 61.0f});
    }

    // A left click at the point, one frame each for the move, the press and the release.
    template <class Draw>
    void ClickAt(ImVec2 at, Draw&& draw)
    {
        for (const UiEvent& event : {UiEvent::Move(at.x, at.y), UiEvent::ButtonDown(), UiEvent::ButtonUp()}) {
            harness->Frame({event}, draw);
            harness->EndFrame();
        }
    }

    std::unique_ptr<UiHarness> harness;
    // The pane's content rectangle on the screen, one row high.
    const ImRect row{100.0f, 300.0f, 700.0f, 330.0f};
};

TEST_F(WidgetRowDrawing, TextsStayInTheRowOfTheirPane)
{
    const struct {
        const char* type;
        RowGrid grid;
    } kinds[] = {
        {"Slider", {{"0"}, {"40"}, {"0"}, {"100"}}},
        {"Date Range", {{"2/6/2023"}, {"3/1/2024"}}},
    };
    for (const auto& kind : kinds) {
        DPaneNode pane = RowWidgetPane(kind.type, kind.grid);
        ImDrawData* data = harness->Frame({UiEvent::Move(5, 5)}, [&] { RowCardOf(pane).DrawCard(row, 1.0f); });
        const ImRect glyphs = GlyphBox(data);
        harness->EndFrame();
        ASSERT_LT(glyphs.Min.x, glyphs.Max.x) << kind.type << ": texts are drawn";
        EXPECT_GE(glyphs.Min.y, row.Min.y) << kind.type;
        EXPECT_LE(glyphs.Max.y, row.Max.y) << kind.type << ": the texts lie in the row, not below it";
        EXPECT_GE(glyphs.Min.x, row.Min.x) << kind.type;
        EXPECT_LE(glyphs.Max.x, row.Max.x) << kind.type;
    }
}

TEST_F(WidgetRowDrawing, APressOnTheSlidersPrintedValueOpensItsEditBox)
{
    DPaneNode pane = RowWidgetPane("Slider", {{"0"}, {"40"}, {"0"}, {"100"}});
    WidgetCard& card = RowCardOf(pane);
    const auto draw = [&] { card.DrawCard(row, 1.0f); };
    // The printed value is the text at the right end of the row.
    ImDrawData* data = harness->Frame({UiEvent::Move(5, 5)}, draw);
    const ImRect value = GlyphBox(data, row.GetCenter().x);
    harness->EndFrame();
    ASSERT_LT(value.Min.x, value.Max.x);
    ClickAt(value.GetCenter(), draw);
    ASSERT_EQ(card.OverlayRects.size(), 1u) << "the edit box opens under the value";
    EXPECT_GT(card.OverlayRects[0].Min.y, value.Max.y - 1.0f);
}

// Every vertex drawn this frame, glyphs and shapes alike; false when one is
// not a number.
bool DrawnBox(const ImDrawData* data, ImRect& box)
{
    box = ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const tarvo::test::UiDrawnCommand& command : UiHarness::CommandsWithImage(data, 0))
        for (const ImDrawVert& v : command.vertices) {
            if (std::isnan(v.pos.x) || std::isnan(v.pos.y))
                return false;
            box.Add(v.pos);
        }
    return true;
}

TEST_F(WidgetRowDrawing, TheSlidersKnobStaysOnItsTrackWhateverTheStoredPosition)
{
    const struct {
        const char* name;
        RowGrid grid;
        double value; // what the widget gives its formulas, unchanged by drawing
    } cases[] = {
        {"a position below a swapped range", {{"0"}, {"50"}, {"200"}, {"100"}}, 50},
        {"a position far above the range", {{"0"}, {"90000"}, {"0"}, {"10"}}, 90000},
        {"a range without extent", {{"0"}, {"5"}, {"7"}, {"7"}}, 5},
        {"a position inside the range", {{"1"}, {"40"}, {"0"}, {"100"}}, 40},
    };
    for (const auto& c : cases) {
        DPaneNode pane = RowWidgetPane("Slider", c.grid);
        WidgetCard& card = RowCardOf(pane);
        ImDrawData* data = harness->Frame({UiEvent::Move(5, 5)}, [&] { card.DrawCard(row, 1.0f); });
        ImRect box;
        const bool numbers = DrawnBox(data, box);
        harness->EndFrame();
        ASSERT_TRUE(numbers) << c.name << ": nothing is drawn at a position that is not a number";
        ASSERT_LT(box.Min.x, box.Max.x) << c.name;
        EXPECT_GE(box.Min.x, row.Min.x - 0.5f) << c.name << ": nothing is drawn left of the pane";
        EXPECT_LE(box.Max.x, row.Max.x + 0.5f) << c.name << ": nothing is drawn right of the pane";
        long whole = 0;
        double real = 0;
        std::string text;
        ASSERT_EQ(card.GetValue(whole, real, text), 2) << c.name;
        EXPECT_DOUBLE_EQ(real, c.value) << c.name;
    }
}

TEST_F(WidgetRowDrawing, APressOnTheSlidersTrackBringsAnOutsidePositionIntoTheRange)
{
    DPaneNode pane = RowWidgetPane("Slider", {{"0"}, {"50"}, {"200"}, {"100"}});
    WidgetCard& card = RowCardOf(pane);
    // The knob is drawn at the range's left end; a press on the track's middle moves it there.
    ClickAt(row.GetCenter(), [&] { card.DrawCard(row, 1.0f); });
    long whole = 0;
    double real = 0;
    std::string text;
    ASSERT_EQ(card.GetValue(whole, real, text), 2);
    EXPECT_GE(real, 100.0);
    EXPECT_LE(real, 200.0);
}

} // namespace
