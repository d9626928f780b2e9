// The real program under the virtual display: a mouse drag over B2:D4 draws
// the selection's blue outline with the active cell left clear (checked on a
// screenshot), and Ctrl+C then Ctrl+V at F2 shows the copied cells there.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A stored cell is one string of parts split by this byte. Four separators after the text, as the
// fill loop below appends, give a cell with a value and four empty parts.
constexpr char kSelWindowSep = 0x13;

TEST(WorksheetSelectionWindow, ADragOutlinesTheBlockAndCopyPasteShowsItAtF2)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // The program lives on this thread and its Run below holds it, so the mouse and keyboard work
    // has to come from a second thread.
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // SetCell counts columns and rows from 0, so c=1, r=1 puts "v11" into B2 and c=3, r=3 puts
    // "v33" into D4.
    for (long r = 1; r <= 3; ++r)
        for (long c = 1; c <= 3; ++c)
            tiles.SetCell(sheet, c, r, "v" + std::to_string(r) + std::to_string(c) + std::string(4, kSelWindowSep));

    const std::string shot = tarvo::test::ShotPath("worksheet_selection.png");
    const std::string pasted = tarvo::test::ShotPath("worksheet_pasted.png");
    // Shots left by an earlier run go first; otherwise a screenshot that could not be taken would
    // let the checks read the old picture.
    fs::remove(shot);
    fs::remove(pasted);
    // The watcher fills these locals and the checks read them only after join, so they need no
    // lock.
    bool selected = false, copied = false, pastedSeen = false;
    std::array<long, 4> selection{};
    std::array<long, 2> active{};
    ImRect b2, c3, d4, f2;
    int wx = 0, wy = 0;
    std::vector<std::string> shown;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // ASSERT returns from the test, so it stands before the thread is started: leaving the scope
    // with a thread not yet joined would end the whole process. The later checks wait until after
    // join for the same reason.
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::LaidOutWorkSheet(*pipelines, sheet);
        if (!pane) {
            // The early way out must ask for the quit too, or Run would keep the main thread and
            // join would not be reached. The flags stay false, so the checks then fail.
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        wx = pointer.OriginX();
        wy = pointer.OriginY();
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // Here the column counts from 0 but the row from 1, unlike SetCell and WindowCell: {1,
            // 2} is B2, {3, 4} is D4 and {5, 2} is F2.
            b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
            c3 = Blocks::WS_ImRectFromCord({2, 3}, pane->State);
            d4 = Blocks::WS_ImRectFromCord({3, 4}, pane->State);
            f2 = Blocks::WS_ImRectFromCord({5, 2}, pane->State);
        });
        // Press on B2, move over C3 to D4, release.
        pointer.MoveTo(b2.GetCenter().x, b2.GetCenter().y);
        pointer.Press();
        // The press has to be taken as a selection drag (DragMode 0) while the pointer is still on
        // B2; moving on at once could start the block from another cell.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == 0; });
        pointer.MoveTo(c3.GetCenter().x, c3.GetCenter().y);
        pointer.MoveTo(d4.GetCenter().x, d4.GetCenter().y);
        // A selection is held as first column, first row, last column, last row. The button is
        // kept down until the last pair reads 3, 4 (D4), since a release before that could end the
        // block short, at C3 for example.
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            return !pane->State.CellSelections.empty() && pane->State.CellSelections.back()[2] == 3 &&
                   pane->State.CellSelections.back()[3] == 4;
        });
        pointer.Release();
        // DragMode is back at -1 when no drag is under way. This tells only that the drag ended;
        // its extent is compared after the run.
        selected = tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == -1; });
        // The mouse leaves the grid so that nothing hovers over the shot.
        pointer.MoveTo(5, 5);
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // Copied out for the checks made once the window has closed. With no selection the
            // zeros fail the comparison, where indexing an empty list would be undefined.
            selection = pane->State.CellSelections.empty() ? std::array<long, 4>{} : pane->State.CellSelections[0];
            active = pane->State.ActiveCell;
        });
        // The shot takes the root window, hence the window's origin is added to cell positions
        // later. The command's result is not looked at; a missing picture shows up when it is
        // loaded.
        std::system(("import -window root '" + shot + "' 2>/dev/null").c_str());

        copied = pointer.Shortcut({"ctrl", "c"}, [] { return AppCore::ADIO->ClipboardText == "SheetStateDataWS"; });
        pointer.Click(f2.GetCenter().x, f2.GetCenter().y);
        // The paste goes to the active cell, so F2 must have become active before Ctrl+V, or the
        // block could land back on B2.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.ActiveCell == std::array<long, 2>{5, 2}; });
        // The last cell to look for is the far corner of the 3 by 3 block: from F2 (column 5, row
        // 1 counted from 0) it is column 5+2=7, row 1+2=3, which is H4. A null cell counts as not
        // there yet.
        pointer.Shortcut({"ctrl", "v"}, [&] {
            const std::string* cell = pane->State.WindowCell(7, 3);
            return cell && cell->rfind("v33", 0) == 0;
        });
        pastedSeen = tarvo::test::frames::WaitFor(*pipelines, [&] {
            const std::string* cell = pane->State.WindowCell(7, 3);
            return cell && cell->rfind("v33", 0) == 0;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            for (long r = 1; r <= 3; ++r)
                for (long c = 5; c <= 7; ++c) {
                    const std::string* cell = pane->State.WindowCell(c, r);
                    shown.push_back(cell ? cell->substr(0, cell->find(kSelWindowSep)) : "<none>");
                }
        });
        std::system(("import -window root '" + pasted + "' 2>/dev/null").c_str());
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(selected) << "the drag ended";
    EXPECT_EQ(selection, (std::array<long, 4>{1, 2, 3, 4}));
    // The active cell stays where the drag began, not where it ended.
    EXPECT_EQ(active, (std::array<long, 2>{1, 2}));
    tarvo::test::Shot image;
    ASSERT_TRUE(image.Load(shot)) << shot;
    const int ox = wx, oy = wy;
    // The outline runs around B2:D4 in the selected pane's blue.
    const size_t blue = image.Count(0x228BC5, static_cast<int>(b2.Min.x) + ox - 3, static_cast<int>(b2.Min.y) + oy - 3,
                                    static_cast<int>(d4.Max.x) + ox + 4, static_cast<int>(d4.Max.y) + oy + 4);
    // The top and bottom edges at one pixel thick would give about twice the width, so a block 300
    // px wide needs more than 600 blue pixels.
    EXPECT_GT(blue, static_cast<size_t>(2 * (d4.Max.x - b2.Min.x))) << shot;
    // The active cell B2 keeps its white; C3 beside it is shaded.
    const int bx = static_cast<int>(b2.GetCenter().x + 40) + ox, by = static_cast<int>(b2.GetCenter().y) + oy;
    const int cx = static_cast<int>(c3.GetCenter().x + 40) + ox, cy = static_cast<int>(c3.GetCenter().y) + oy;
    EXPECT_EQ(image.At(bx, by), 0xFFFFFFu) << shot;
    const uint32_t shade = image.At(cx, cy);
    // The low byte is the blue channel and must lie between 161 and 239: an unshaded white cell
    // has 255 and fails here, a much darker fill fails the next check.
    EXPECT_LT(shade & 0xFF, 0xF0u) << shot << " " << std::hex << shade;
    EXPECT_GT(shade & 0xFF, 0xA0u) << shot << " " << std::hex << shade;

    EXPECT_TRUE(copied) << "Ctrl+C made the worksheet's copy";
    EXPECT_TRUE(pastedSeen) << pasted;
    EXPECT_EQ(shown, (std::vector<std::string>{"v11", "v12", "v13", "v21", "v22", "v23", "v31", "v32", "v33"}))
        << pasted;
}

} // namespace

// The fill handle of a freshly selected cell takes a press anywhere within
// 5 px of its corner, inside the cell or past it, as the real pointer gives it.
TEST(WorksheetSelectionWindow, TheFillHandleTakesAPressWithinFivePixelsOfItsCorner)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    // Pixels from the bottom right corner of B2, x to the right and y downwards: {-4, -4} lies
    // inside the cell, {4, 4} past it, and {5, -5} just right of its edge.
    const std::vector<std::pair<float, float>> offsets = {{0, 0}, {2, 2}, {4, 4}, {5, -5}, {-4, -4}, {-4, 3}};
    std::vector<int> modes;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::LaidOutWorkSheet(*pipelines, sheet);
        if (!pane) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        ImRect b2, d5;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
            d5 = Blocks::WS_ImRectFromCord({3, 5}, pane->State);
        });
        for (const auto& [dx, dy] : offsets) {
            // A click elsewhere first: a click on the active cell edits it,
            // and an edited cell has no handle.
            pointer.Click(d5.GetCenter().x, d5.GetCenter().y);
            tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.ActiveCell == std::array<long, 2>{3, 5}; });
            pointer.Click(b2.GetCenter().x, b2.GetCenter().y);
            tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.ActiveCell == std::array<long, 2>{1, 2}; });
            // With the corner at 200,60 the offset {5, -5} presses at 205,55.
            pointer.MoveTo(b2.Max.x + dx, b2.Max.y + dy);
            tarvo::test::frames::WaitFrames(*pipelines, 3);
            pointer.Press();
            // The wait's result is dropped on purpose of the reading below: if no fill drag (6)
            // starts, the mode found instead is recorded and the remaining offsets are still
            // tried.
            tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == 6; });
            int mode = -2;
            tarvo::test::frames::OnMain(*pipelines, [&] { mode = pane->State.DragMode; });
            modes.push_back(mode);
            pointer.Release();
            // The drag must be over before the next round's clicks, which would otherwise fall
            // into it.
            tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == -1; });
            // Two clicks apart from any earlier one: no double click.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    // Checked before the loop indexes modes; it also catches the watcher leaving early, with 0
    // entries against 6.
    ASSERT_EQ(modes.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(modes[i], 6) << "a press at " << offsets[i].first << "," << offsets[i].second
                               << " px from the corner starts the fill drag";
}
