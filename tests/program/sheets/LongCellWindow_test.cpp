// A worksheet cell of 10 MB in the real window: the sheet shows it, frames
// go on while it shows (one cell running on to the right, one aligned right
// running on to the left), while it is the active cell that the formula bar
// mirrors and while it is edited, a typed key reaches it, and the window
// closes when asked. A frame draws only what the window shows of the cells,
// and the formula bar lays the value out once, not every frame.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "sheets/tiles/CellParser.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

const std::string kSheet = "Sheet1";

TEST(LongCellWindow, ACellOfMegabytesCostsTheWorksheetNoFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string huge(size_t(10) << 20, 'w');
    Tarvo::Program program;
    ASSERT_TRUE(frames::StartNewWithWorksheet(program, kSheet));
    // B2 runs on to the right; F4 is aligned right and runs on to the left.
    Blocks::SMGR()->Tiles().SetCell(kSheet, 1, 1, huge);
    Blocks::SMGR()->Tiles().SetCell(kSheet, 5, 3, huge + Blocks::CellParser::Separator + Blocks::CellParser::Separator + "H3");
    const std::string& sheet = kSheet;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, drawing = false, selected = false, drawingSelected = false, editing = false,
         drawingEditing = false, typed = false;
    int vertices = -1;
    uint64_t barBefore = 0, barAfter = 0;
    size_t barText = 0;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForWorkSheet(program, sheet);
        if (!pane)
            return;
        shown = frames::WaitFor(*pipelines, [&] {
            const std::string* cell = pane->State.WindowCell(1, 1);
            return cell && cell->size() == huge.size();
        });
        drawing = shown && frames::WaitFrames(*pipelines, 20);
        frames::OnMain(*pipelines, [&] {
            if (const ImDrawData* data = ImGui::GetDrawData())
                vertices = data->TotalVtxCount;
        });
        if (drawing) {
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            selected = frames::ClickWorksheetCell(pointer, *pipelines, *pane, 1, 2);
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] { barBefore = Blocks::CI()->BarMap().revision; });
            drawingSelected = selected && frames::WaitFrames(*pipelines, 20);
            frames::OnMain(*pipelines, [&] {
                barAfter = Blocks::CI()->BarMap().revision;
                barText = Blocks::CI()->BarMap().chars.size();
            });
            // A double click opens the edit on the whole value; a key typed
            // at its end arrives.
            editing = pointer.DoubleClick([] { return Blocks::CI()->CellIsFocused(); });
            drawingEditing = editing && frames::WaitFrames(*pipelines, 20);
            frames::Xdo("type x");
            typed = editing && frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue().size() == huge.size() + 1; });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the sheet holds the cell";
    EXPECT_TRUE(drawing) << "frames went on while the cells showed";
    EXPECT_GT(vertices, 0);
    EXPECT_LT(vertices, 1 << 20) << "a frame draws what the window shows of the cells, not 10 MB of glyphs";
    EXPECT_TRUE(selected) << "a click made it the active cell";
    EXPECT_TRUE(drawingSelected) << "frames went on while the formula bar mirrored it";
    EXPECT_GE(barText, huge.size()) << "the formula bar holds the whole value";
    EXPECT_EQ(barAfter, barBefore) << "and lays it out once, not every frame";
    EXPECT_TRUE(editing) << "a double click opened the edit";
    EXPECT_TRUE(drawingEditing) << "frames went on while the edit was open";
    EXPECT_TRUE(typed) << "a typed key reached the value";
}

} // namespace
