// The real program shows a canvas chart sheet as a sketch pad: a stroke
// drawn with the mouse in a colour picked from the palette shows on a
// screenshot, "Reset" brings the zoom back to 1 and "Clear" empties the pad.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/views/CDR_Canvas.h"
#include "charts/views/CLO_Canvas.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main thread runs the program's loop while a second thread plays the user. That thread copies
// what it sees into the locals declared before it, and the checks read them only after both have
// finished.
TEST(CanvasWindow, AStrokeInAPickedColourShowsAndTheButtonsResetAndClear)
{
    // Skipping returns from the test here, before a Program is built, so a machine without a
    // display never gets as far as opening a window.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Canvas2D"}, "Sketch", -1),
              "Sketch");

    const std::string drawn = tarvo::test::ShotPath("canvas_stroke.png");
    const std::string cleared = tarvo::test::ShotPath("canvas_cleared.png");
    // Shots from an earlier run go first, so a capture that fails cannot be mistaken for an old
    // picture. Removing a file that does not exist is no error.
    fs::remove(drawn);
    fs::remove(cleared);
    // The starting values are ones the checks reject: strokesAfterClear begins at 1, for example,
    // so a run that never reaches "Clear" fails its check for 0.
    bool shown = false, zoomed = false;
    std::string drawer;
    int picked = -1, colour = -1;
    size_t strokes = 0, points = 0, strokesAfterClear = 1;
    float zoomAfterReset = 0.0f;
    size_t strokePixels = 0, clearedPixels = 0;
    // The pane's place on the window, and the areas the test aims at (window coordinates).
    float px = 0, py = 0, pw = 0, ph = 0;
    ImRect swatch, reset, clear;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // This has to stay ahead of the thread: a fatal assertion returns from the test, and
    // destroying a std::thread that is still joinable ends the process.
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        CDR_Canvas* pad = nullptr;
        CLO_Canvas* canvas = nullptr;
        // Pane and pad are looked up again on each poll, and the drawer is cast only once the
        // layout is initialized. The size limits leave room for the stroke, which ends 400 to the
        // right of the pane's left edge.
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr("Sketch", false);
            pad = pane && pane->Layout && pane->Layout->Initialized ? dynamic_cast<CDR_Canvas*>(pane->Drawer.get())
                                                                      : nullptr;
            return pad && pad->PaletteReady && pane->sizeX > 400 && pane->sizeY > 300;
        });
        // Without the quit request Run would go on in the main thread and the join after it would
        // never be reached.
        if (!shown) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            drawer = pad->TypeName;
            canvas = pad->Canvas;
            px = pane->posX;
            py = pane->posY;
            pw = pane->sizeX;
            ph = pane->sizeY;
            // The second of the theme's swatches, as the palette lays them out.
            const std::vector<int>& theme = AppCore::ADIO->ThemeColors;
            const ImRect box = pad->PaletteBox;
            // The swatches share 0.8 of the box height and the rest is split into n + 1 equal
            // gaps. With a height of 300 and 5 colours, h is 48 and gap is 10, so the second
            // swatch spans 68 to 116; the inset of 5 makes that 73 to 111.
            const float n = float(theme.size()), h = 0.8f * box.GetHeight() / n;
            const float gap = (box.GetHeight() - n * h) / (n + 1);
            swatch = ImRect(box.Min.x + px + 10, box.Min.y + py + 2 * gap + h + 5, box.Max.x + px - 10,
                            box.Min.y + py + 2 * gap + 2 * h - 5);
            picked = theme.size() > 1 ? theme[1] : -1;
            // The button rectangles are relative to the pane, so they are moved by its position to
            // get window coordinates for the pointer.
            reset = pad->ResetButtonRect();
            reset.Translate(ImVec2(px, py));
            clear = pad->ClearButtonRect();
            clear.Translate(ImVec2(px, py));
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Pick the swatch, then draw a stroke right of the palette.
        pointer.Click(swatch.GetCenter().x, swatch.GetCenter().y);
        const float y0 = py + ph / 2, x0 = px + 200;
        // The drag starts only if both the move and the press succeeded, so a release is never
        // sent without its press.
        if (pointer.MoveTo(x0, y0) && pointer.Press()) {
            // Eight steps of 25 by 5 end 200 right of and 40 below the start. The area counted on
            // the screenshots, from -10 to 220 across and -20 to 60 down, holds the whole line
            // with a margin.
            for (int step = 1; step <= 8; ++step)
                pointer.MoveTo(x0 + 25.0f * step, y0 + 5.0f * step);
            pointer.Release();
        }
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // The first stroke is read only if there is one; otherwise points is 0 and colour is
            // -1.
            strokes = canvas->Strokes.size();
            points = strokes ? canvas->Strokes[0].size() : 0;
            colour = strokes ? canvas->StrokeColors[0].front() : -1;
        });
        if (tarvo::test::ShootProgramWindow(drawn))
            strokePixels = tarvo::test::PixelsOfColour(drawn, uint32_t(picked), int(x0 - 10), int(y0 - 20),
                                                       int(x0 + 220), int(y0 + 60), 6);
        // Zoom in with the wheel over the pad, then "Reset".
        pointer.MoveTo(px + pw / 2, py + ph / 3);
        // Button 4 is one notch of the wheel upwards in X.
        tarvo::test::frames::Xdo("click 4");
        // Waiting for a zoom above 1 gives "Reset" something to undo; a zoom that had never left 1
        // would pass the later check without it.
        zoomed = tarvo::test::frames::WaitFor(*pipelines, [&] { return pad->Zoom > 1.0f; });
        pointer.Click(reset.GetCenter().x, reset.GetCenter().y);
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] { zoomAfterReset = pad->Zoom; });
        pointer.Click(clear.GetCenter().x, clear.GetCenter().y);
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] { strokesAfterClear = canvas->Strokes.size(); });
        // The same colour, rectangle and tolerance as for the first shot are used, so the two
        // counts can be compared.
        if (tarvo::test::ShootProgramWindow(cleared))
            clearedPixels = tarvo::test::PixelsOfColour(cleared, uint32_t(picked), int(x0 - 10), int(y0 - 20),
                                                        int(x0 + 220), int(y0 + 60), 6);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the canvas pane was shown";
    EXPECT_EQ(drawer, "CDR_Canvas");
    // Exactly one stroke also means that the click on the swatch left none on the pad, so stroke 0
    // is the drag.
    ASSERT_EQ(strokes, 1u);
    EXPECT_GE(points, 5u) << "the drag added points along the way";
    EXPECT_EQ(colour, picked) << "drawn in the picked swatch's colour";
    EXPECT_GT(strokePixels, 400u) << drawn;
    EXPECT_TRUE(zoomed) << "the wheel zoomed the pad";
    EXPECT_FLOAT_EQ(zoomAfterReset, 1.0f);
    EXPECT_EQ(strokesAfterClear, 0u);
    EXPECT_LT(clearedPixels, 20u) << cleared;
}

} // namespace
