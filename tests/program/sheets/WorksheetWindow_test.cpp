// The real program shows a worksheet: values, a formula's result and a merged
// block on screen (checked on a screenshot), and the wheel at the bottom of
// the sheet adds rows.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kWindowSep = 0x13;

// How much darker than the fill a box of a screenshot is: the weight of the
// text drawn on it (the mean of the channels, summed over the box).
double InkOnFill(const std::string& png, uint32_t fill, int x0, int y0, int x1, int y1)
{
    tarvo::test::Shot shot;
    if (!shot.Load(png))
        return 0.0;
    const auto level = [](uint32_t rgb) { return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3.0; };
    double ink = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += std::max(0.0, level(fill) - level(shot.At(x, y)));
    return ink;
}

TEST(WorksheetWindow, ASheetShowsItsCellsAndGrowsAtTheBottom)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // A5 = 12 on a green fill, B5 = A5*3 computed by the recalculation, a
    // merged B2:C3 on an orange fill; A1 stays empty for typing.
    DASHEVAL::DashEvalLoop::ELoop().SetupEval(sheet, true);
    tiles.SetCellsValue(sheet, 0, 4, Blocks::CellGrid{{"12", "=A5*3"}}, true);
    DASHEVAL::DashEvalLoop::ELoop().RunEval();
    ASSERT_EQ(tiles.GetCellValue(sheet, 1, 4), "36");
    tiles.SetCell(sheet, 0, 4, std::string("12") + kWindowSep + kWindowSep + "C40c060");
    tiles.SetCell(sheet, 1, 1, std::string("merged") + kWindowSep + kWindowSep + "Cff9900M0|2|2");
    tiles.SetCell(sheet, 2, 1, std::string() + kWindowSep + kWindowSep + "M1|1|0");
    tiles.SetCell(sheet, 1, 2, std::string() + kWindowSep + kWindowSep + "M1|0|1");
    tiles.SetCell(sheet, 2, 2, std::string() + kWindowSep + kWindowSep + "M1|1|1");

    const std::string shot = tarvo::test::ShotPath("worksheet.png");
    fs::remove(shot);
    size_t green = 0, orange = 0;
    long rowsBefore = 0, rowsAfter = 0;
    std::string shownValue, typedValue, undoneCell = "unread";
    const std::string typedShot = tarvo::test::ShotPath("worksheet_typed.png");
    const std::string regularShot = tarvo::test::ShotPath("worksheet_typing_right.png");
    const std::string typingShot = tarvo::test::ShotPath("worksheet_typing_right_bold.png");
    size_t typingFill = 0, fillLeft = 0, fillRight = 0;
    double regularInk = 0, boldInk = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::WaitForWorkSheet(program, sheet);
        if (!pane)
            return;
        // The tiles reach the pane some frames after it shows.
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            if (const std::string* cell = pane->State.WindowCell(1, 4))
                shownValue = *cell;
            return shownValue.rfind("36", 0) == 0;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            green = tarvo::test::PixelsOfColour(shot, 0x40C060);
            orange = tarvo::test::PixelsOfColour(shot, 0xFF9900);
        }
        // The wheel turned down over the grid at the bottom of the sheet.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            pane->State.ScrollFracY = 0.99;
            rowsBefore = pane->State.RowCount;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(float(400 - pointer.OriginX()), float(300 - pointer.OriginY()));
        // A slow frame may take two turns of the wheel as one: turn it until rows come.
        for (int turn = 0; turn < 10; ++turn) {
            tarvo::test::frames::Xdo("click 5");
            if (tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.RowCount > rowsBefore; },
                                                 std::chrono::seconds(6)))
                break;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            rowsAfter = pane->State.RowCount;
            // Back to the top, nothing selected, for typing into A1.
            pane->State.ScrollFracY = 0;
            Blocks::WS_ResetSel(pane->State);
            pane->State.ActiveCell = {-1, -1};
        });
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        pointer.Type("=1+2", [] { return Blocks::ActiveValue().size(); });
        // The edited cell made right-aligned on a yellow fill: the typed text
        // stands at its right side, first in the regular face, then in bold.
        ImRect a1;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            Blocks::ActiveTFormat().AlignH = 1.0f;
            Blocks::ActiveTFormat().CellColour = 0xFFE699;
            a1 = Blocks::WS_GetActiveCellImRect(pane->State);
        });
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        const int ox = pointer.OriginX(), oy = pointer.OriginY();
        const int x0 = int(a1.Min.x) + ox, y0 = int(a1.Min.y) + oy, x1 = int(a1.Max.x) + ox, y1 = int(a1.Max.y) + oy,
                  mid = (x0 + x1) / 2;
        if (std::system(("import -window root '" + regularShot + "' 2>/dev/null").c_str()) == 0)
            regularInk = InkOnFill(regularShot, 0xFFE699, x0 + 3, y0 + 3, x1 - 3, y1 - 3);
        // Made bold as the format command does: the text is laid out again in the bold face.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            Blocks::ActiveTFormat().Bold = 1;
            Blocks::ActiveCellDirty() = 1;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        if (std::system(("import -window root '" + typingShot + "' 2>/dev/null").c_str()) == 0) {
            typingFill = tarvo::test::PixelsOfColour(typingShot, 0xFFE699, x0, y0, x1, y1);
            // The text covers fill: the half it stands in shows less of it.
            fillLeft = tarvo::test::PixelsOfColour(typingShot, 0xFFE699, x0, y0, mid, y1);
            fillRight = tarvo::test::PixelsOfColour(typingShot, 0xFFE699, mid, y0, x1, y1);
            boldInk = InkOnFill(typingShot, 0xFFE699, x0 + 3, y0 + 3, x1 - 3, y1 - 3);
        }
        tarvo::test::frames::Xdo("key Return");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return !Blocks::TCACHE()->GetCellValue(sheet, 0, 0).empty(); });
        tarvo::test::frames::OnMain(*pipelines, [&] { typedValue = Blocks::TCACHE()->GetCellValue(sheet, 0, 0); });
        std::system(("import -window root '" + typedShot + "' 2>/dev/null").c_str());
        pointer.Shortcut({"ctrl", "z"}, [&] { return Blocks::TCACHE()->GetCell(sheet, 0, 0).empty(); });
        tarvo::test::frames::OnMain(*pipelines, [&] { undoneCell = Blocks::TCACHE()->GetCell(sheet, 0, 0); });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_EQ(shownValue.substr(0, 2), "36") << "the formula's result is in the pane's tiles";
    // A cell is 150 x 20 pixels less its grid lines; the merged block 300 x 40.
    EXPECT_GT(green, 2500u) << shot;
    EXPECT_GT(orange, 2 * 2500u) << shot;
    EXPECT_GT(rowsAfter, rowsBefore) << "rows added by the wheel";
    EXPECT_GT(typingFill, 1500u) << "the edited cell takes its fill: " << typingShot;
    EXPECT_GT(fillLeft, fillRight + 60) << "a right-aligned cell's text stands at its right: " << typingShot;
    EXPECT_GT(regularInk, 1000.0) << "the typed text: " << regularShot;
    EXPECT_GT(boldInk, 1.2 * regularInk) << "the bold face's heavier strokes: " << regularShot << " and " << typingShot;
    EXPECT_EQ(typedValue, "3") << "=1+2 typed into A1 and Enter: " << typedShot;
    EXPECT_EQ(undoneCell, "") << "Ctrl+Z empties A1";
}

} // namespace
