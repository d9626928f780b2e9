// The real program shows a worksheet: values, a formula's result and a merged
// block on screen (checked on a screenshot), and the wheel at the bottom of
// the sheet adds rows.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "formula/DashEvalLoop.h"
#include "panes/WorkSheet.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using WorksheetClock = std::chrono::steady_clock;

// In the cell strings written below, two of these in a row stand between the text and the format
// codes. With empty text the string starts with the two separators, as for the covered cells of
// the merged block.
constexpr char kWindowSep = 0x13;

// Counts exact matches only. A picture that cannot be read gives 0, so a missing screenshot ends
// in a failed pixel check and not in a crash.
size_t WorksheetPixelsOfColour(const std::string& png, uint32_t rgb)
{
    int w = 0, h = 0, n = 0;
    // The last argument makes the loader deliver three bytes per pixel whatever the file holds,
    // which the step of 3 * i below relies on. The file's own channel count goes to n and is not
    // used.
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!pixels)
        return 0;
    size_t count = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
        const unsigned char* p = pixels + 3 * i;
        // The bytes 0x40, 0xC0, 0x60 pack to 0x40C060, and the comparison adds 1 or 0 to the
        // count.
        count += (static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]) == rgb;
    }
    stbi_image_free(pixels);
    return count;
}

TEST(WorksheetWindow, ASheetShowsItsCellsAndGrowsAtTheBottom)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    std::ostringstream err;
    program.Start(2, argv, err);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
    ASSERT_EQ(sheet, "Sheet1");
    Blocks::TileCache& tiles = sheets.Tiles();
    tiles.Connect(sheet, 40, 200);
    // A5 = 12 on a green fill, B5 = A5*3 computed by the recalculation, a
    // merged B2:C3 on an orange fill; A1 stays empty for typing.
    DASHEVAL::DashEvalLoop::ELoop().SetupEval(sheet, true);
    // Columns and rows count from 0 here, so the grid starts at A5 and its second value lands in
    // B5.
    tiles.SetCellsValue(sheet, 0, 4, Blocks::CellGrid{{"12", "=A5*3"}}, true);
    DASHEVAL::DashEvalLoop::ELoop().RunEval();
    // The result is checked in the tiles before the window opens, so a later mismatch in
    // shownValue points at the pane and not at the evaluation.
    ASSERT_EQ(tiles.GetCellValue(sheet, 1, 4), "36");
    tiles.SetCell(sheet, 0, 4, std::string("12") + kWindowSep + kWindowSep + "C40c060");
    // B2 carries M0 with the block's size, 2 by 2. The three other cells carry M1 with their
    // column and row distance from B2: C2 has 1|0, B3 has 0|1 and C3 has 1|1.
    tiles.SetCell(sheet, 1, 1, std::string("merged") + kWindowSep + kWindowSep + "Cff9900M0|2|2");
    tiles.SetCell(sheet, 2, 1, std::string() + kWindowSep + kWindowSep + "M1|1|0");
    tiles.SetCell(sheet, 1, 2, std::string() + kWindowSep + kWindowSep + "M1|0|1");
    tiles.SetCell(sheet, 2, 2, std::string() + kWindowSep + kWindowSep + "M1|1|1");

    const std::string shot = (fs::path(TARVO_BINARY_DIR) / "worksheet.png").string();
    // A picture left by an earlier run would otherwise supply the pixels when the capture fails.
    fs::remove(shot);
    size_t green = 0, orange = 0;
    long rowsBefore = 0, rowsAfter = 0;
    // undoneCell must not start empty: the last check expects an empty string and would pass even
    // if the watcher stopped before the undo.
    std::string shownValue, typedValue, undoneCell = "unread";
    const std::string typedShot = (fs::path(TARVO_BINARY_DIR) / "worksheet_typed.png").string();
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // Run() keeps the test's own thread busy until RequestQuit(), so the waiting and the input
    // happen on a second thread. The pane's state is read and changed through OnMain, and the
    // results are read after the join.
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = nullptr;
        const auto deadline = WorksheetClock::now() + std::chrono::seconds(60);
        while (!pane && WorksheetClock::now() < deadline) {
            tarvo::test::frames::OnMain(*pipelines, [&] { pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false); });
            if (!pane)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!pane || !tarvo::test::frames::WaitFrames(*pipelines, 5)) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            if (const std::string* cell = pane->State.WindowCell(1, 4))
                shownValue = *cell;
        });
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            green = WorksheetPixelsOfColour(shot, 0x40C060);
            orange = WorksheetPixelsOfColour(shot, 0xFF9900);
        }
        // The wheel turned down over the grid at the bottom of the sheet.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // The row count is taken in the same step that scrolls down, before a wheel turn is
            // sent, so the rows added by the wheel are what the comparison sees.
            pane->State.ScrollFracY = 0.99;
            rowsBefore = pane->State.RowCount;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        // Button 5 is the wheel turned down in X, so this sends two notches.
        std::system("xdotool mousemove 400 300 click 5 click 5 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.RowCount > rowsBefore; });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            rowsAfter = pane->State.RowCount;
            // Back to the top, nothing selected, for typing into A1.
            pane->State.ScrollFracY = 0;
            Blocks::WS_ResetSel(pane->State);
            pane->State.ActiveCell = {-1, -1};
        });
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        std::system("xdotool type --delay 60 '=1+2' 2>/dev/null");
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        std::system("xdotool key Return 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return !Blocks::TCACHE()->GetCellValue(sheet, 0, 0).empty(); });
        tarvo::test::frames::OnMain(*pipelines, [&] { typedValue = Blocks::TCACHE()->GetCellValue(sheet, 0, 0); });
        std::system(("import -window root '" + typedShot + "' 2>/dev/null").c_str());
        std::system("xdotool keydown ctrl keydown z sleep 0.3 keyup z keyup ctrl 2>/dev/null");
        // GetCell is asked here and not GetCellValue, so the whole stored string of A1 has to be
        // gone and not just its value.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return Blocks::TCACHE()->GetCell(sheet, 0, 0).empty(); });
        tarvo::test::frames::OnMain(*pipelines, [&] { undoneCell = Blocks::TCACHE()->GetCell(sheet, 0, 0); });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    // Only the first two characters count, so whatever the pane's string holds behind the value
    // does not matter.
    EXPECT_EQ(shownValue.substr(0, 2), "36") << "the formula's result is in the pane's tiles";
    // A cell is 150 x 20 pixels less its grid lines; the merged block 300 x 40.
    EXPECT_GT(green, 2500u) << shot;
    // A full cell is 150 * 20 = 3000 pixels, so 2500 leaves room for grid lines and text. The
    // merged block is 300 * 40 = 12000, far above the 5000 asked for here.
    EXPECT_GT(orange, 2 * 2500u) << shot;
    EXPECT_GT(rowsAfter, rowsBefore) << "rows added by the wheel";
    EXPECT_EQ(typedValue, "3") << "=1+2 typed into A1 and Enter: " << typedShot;
    EXPECT_EQ(undoneCell, "") << "Ctrl+Z empties A1";
}

} // namespace
