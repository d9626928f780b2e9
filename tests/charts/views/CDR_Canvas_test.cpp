// The canvas in a headless frame: strokes drawn with the left button in the
// picked swatch colour, a click as a two-point stroke, the palette box, and
// the "Clear" and "Reset" buttons; the layout's trace lines.
#include "charts/views/CDR_Canvas.h"
#include "charts/base/CDR_Fixture.h"
#include "charts/views/CLO_Canvas.h"

#include <memory>
#include <string>
#include <vector>

#include "sheets/tiles/SConfig.h"

namespace charts_test {
namespace {

// Runs a canvas layout and its drawer together. The strokes live in the layout; zoom, origin,
// picked colour and the content box live in the drawer.
class CanvasTest : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        config.Name = "Sketch";
        config.Category = "Canvas";
        config.Type = "Canvas2D";
        canvas = std::make_unique<CLO_Canvas>(&config, 3);
        {
            // Keeps what Init prints out of the test output, for this block only.
            tarvo::test::StdoutCapture quiet;
            canvas->Init();
        }
        // The base fixture's own drawer is dropped, leaving pad as the one that draws.
        drawer.reset();
        pad = std::make_unique<CDR_Canvas>(&config, canvas.get(), 3, x, y, w, h);
        pad->PaneName = "Pane3";
    }
    void TearDown() override
    {
        // The pad goes first, while everything the base fixture set up still exists.
        pad.reset();
        DrawerTest::TearDown();
    }
    void Step(const std::vector<UiEvent>& events = {})
    {
        harness->Frame(events, [&] { pad->Draw(); });
        harness->EndFrame();
    }
    // A press and release at p, with `moves` in between.
    void Stroke(glm::vec2 from, const std::vector<glm::vec2>& moves)
    {
        // The pointer is put in place one frame before the press, and each event gets a frame of
        // its own, so the pad handles them one at a time. The empty frame at the end lets the
        // release settle.
        Step({UiEvent::Move(from.x, from.y)});
        Step({UiEvent::ButtonDown(0)});
        for (glm::vec2 m : moves)
            Step({UiEvent::Move(m.x, m.y)});
        Step({UiEvent::ButtonUp(0)});
        Step();
    }

    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Canvas> canvas;
    std::unique_ptr<CDR_Canvas> pad;
};

TEST_F(CanvasTest, StrokesFollowTheMouseInContentUnits)
{
    ASSERT_TRUE(canvas->Initialized);
    Stroke({200, 300}, {});
    ASSERT_EQ(canvas->Strokes.size(), 1u);
    ASSERT_EQ(canvas->Strokes[0].size(), 2u) << "a click without moving: press and release";
    EXPECT_EQ(canvas->Strokes[0][0], canvas->Strokes[0][1]);
    EXPECT_EQ(canvas->Strokes[0][0], pad->PaneToContentSpace({200, 300}));
    // Colours are stored per point, not per stroke, so this list is as long as the stroke itself.
    EXPECT_EQ(canvas->StrokeColors[0], (std::vector<int>{0x000000, 0x000000})) << "black before a pick";
    EXPECT_FALSE(pad->Drawing);

    Stroke({150, 250}, {{150.5f, 250.5f}, {170, 250}, {190, 260}});
    ASSERT_EQ(canvas->Strokes.size(), 2u);
    // The four points are the press, the two real moves and the release, which repeats the
    // position of the last move.
    EXPECT_EQ(canvas->Strokes[1].size(), 4u) << "the half-pixel move adds no point";
    EXPECT_GE(pad->ContentBB.Max.x, canvas->Strokes[1][2].x) << "the content box grows with the stroke";

    // New points are stored in content units whatever the zoom.
    pad->Zoom = 2.0f;
    pad->Origin = {10.0f, 20.0f};
    Stroke({250, 320}, {});
    // Content is pane position less origin, divided by zoom: (250 - 10) / 2 = 120 and (320 - 20) /
    // 2 = 150.
    EXPECT_EQ(canvas->Strokes[2][0], glm::vec2(120.0f, 150.0f));

    // Reset and Init keep the strokes.
    {
        tarvo::test::DebugTraceCapture trace;
        canvas->Init();
        EXPECT_EQ(trace.Text(), "CLO_Canvas::InitChart    Loading: Sketch, Path: \nGot to CLO_Canvas::Reset for Pane 3\n");
    }
    EXPECT_EQ(canvas->Strokes.size(), 3u);
    EXPECT_TRUE(canvas->Initialized);
}

TEST_F(CanvasTest, ASwatchPicksItsColourWithoutStartingAStroke)
{
    hub->ThemeColors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    // One frame has to be drawn with the new theme colours before the palette box can be checked
    // or hit.
    Step({UiEvent::Move(300, 300)});
    EXPECT_EQ(glm::vec2(pad->PaletteBox.Min.x, pad->PaletteBox.Min.y), glm::vec2(10, 10));
    EXPECT_EQ(glm::vec2(pad->PaletteBox.Max.x, pad->PaletteBox.Max.y), glm::vec2(110, 210));
    // Four swatches in a 200-high box: 40 high, 8 apart; the third is blue.
    const float third = 10 + 8 + 2 * 48 + 20;
    Stroke({60, third}, {});
    EXPECT_TRUE(canvas->Strokes.empty()) << "the press went to the palette";
    EXPECT_EQ(pad->DrawColor, 0x0000FF);
    Stroke({300, 300}, {{320, 310}});
    ASSERT_EQ(canvas->Strokes.size(), 1u);
    // Press, move and release make three points, all in the picked colour.
    EXPECT_EQ(canvas->StrokeColors[0], (std::vector<int>{0x0000FF, 0x0000FF, 0x0000FF}));
}

TEST_F(CanvasTest, ClearEmptiesThePadAndResetRestoresTheView)
{
    Stroke({200, 200}, {{220, 230}});
    ASSERT_EQ(canvas->Strokes.size(), 1u);
    // The view is moved away from its default by hand, so that the button has something to
    // restore.
    pad->Zoom = 3.0f;
    pad->Origin = {40.0f, 40.0f};
    const ImRect reset = pad->ResetButtonRect();
    Stroke({reset.GetCenter().x, reset.GetCenter().y}, {});
    EXPECT_FLOAT_EQ(pad->Zoom, 1.0f);
    EXPECT_EQ(canvas->Strokes.size(), 1u) << "a press on a button draws nothing";

    const ImRect clear = pad->ClearButtonRect();
    // The button hangs on the lower right corner of the pane, so its place follows the pane size.
    EXPECT_EQ(glm::vec2(clear.Min.x, clear.Min.y), glm::vec2(w - 140, h - 50));
    Stroke({clear.GetCenter().x, clear.GetCenter().y}, {});
    EXPECT_TRUE(canvas->Strokes.empty());
    EXPECT_TRUE(canvas->StrokeColors.empty());
    // A minimum of FLT_MAX is the inverted, empty box: the first point added to it sets both
    // corners.
    EXPECT_EQ(pad->ContentBB.Min.x, FLT_MAX) << "the content box is empty again";
}

} // namespace
} // namespace charts_test
