// Opening a saved project whose worksheet holds many formulas, in the real
// window: the window keeps drawing, with the progress pop-up up, while the
// settings are read, the tiles loaded and the formulas evaluated, and the
// project that comes up is whole: its sheets, its tabs and every formula's
// value as the opened cells give it, saved with its tiles.
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/app/GlobalSettingsPage.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/Composition.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;

// Rows of the opened worksheet: A holds row + 1, B the formula =A*2 of its
// row. Enough that evaluating them takes many frames' time in the test build.
constexpr int64_t kRows = 20000;

std::vector<std::string> WorksheetNames()
{
    std::vector<std::string> names;
    for (const Blocks::WorkSConfig* config : Blocks::SMGR()->WorkSheets)
        names.push_back(config->Name);
    return names;
}

class ProjectOpenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
    }
    // The project to open: worksheet `sheet` with its formulas written as
    // typed but never evaluated, so only an evaluation on opening gives
    // column B its values; saved, and copied to a scratch folder of that name.
    fs::path SaveFormulaProject(const std::string& sheet, const std::string& folder)
    {
        EXPECT_EQ(frames::NewConnectedWorksheet(sheet), sheet);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        Blocks::CellGrid grid(static_cast<size_t>(kRows));
        for (int64_t row = 0; row < kRows; ++row)
            grid[static_cast<size_t>(row)] = {std::to_string(row + 1), "=A" + std::to_string(row + 1) + "*2"};
        sheets.Tiles().SetCellsValue(sheet, 0, 0, grid, false);
        EXPECT_EQ(sheets.Tiles().GetCellValue(sheet, 1, kRows - 1), "") << "nothing evaluated the formulas yet";
        const fs::path copy = tarvo::test::ScratchDir(folder) / "Project";
        fs::remove_all(copy);
        EXPECT_TRUE(sheets.Tiles().SaveTiles() && sheets.SaveProject());
        fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
        return copy;
    }
    Tarvo::Program program;
};

// What the test thread saw of the frames while the project opened.
struct OpenWatch {
    uint64_t framesDuring = 0;
    Clock::duration longestStall{};
    Clock::duration openTook{};
    bool progressShown = false;
    bool opened = false;
};

TEST_F(ProjectOpenWindow, FramesAreDrawnWhileAProjectOfManyFormulasOpensAndItIsWholeAfter)
{
    const std::string sheet = "Sheet1";
    const fs::path copy = SaveFormulaProject(sheet, "open");
    ASSERT_FALSE(HasFailure()) << "the project to open was made";
    const std::vector<std::string> names = WorksheetNames();
    const std::vector<std::string> tabs = program.Hub().SavedSettings.TabNames;

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    OpenWatch watch;
    std::vector<std::string> openedNames, openedTabs;
    std::vector<std::string> values;
    bool paneShown = false;
    std::string savedValue;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        // Dropped on the window, as a user drops a project folder. From here
        // on nothing but the program itself asks for frames: a window that
        // waits for input while the project opens draws none.
        TPOOL->PushMainJob([&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        glfwPostEmptyEvent();
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::seconds(60);
        uint64_t frames = pipelines->framesDrawn;
        const uint64_t first = frames;
        auto lastFrame = start;
        std::atomic<bool> done{false}, looking{false};
        while (!done && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            if (pipelines->framesDrawn != frames) {
                frames = pipelines->framesDrawn;
                watch.longestStall = std::max(watch.longestStall, now - lastFrame);
                lastFrame = now;
            }
            // Looked at between frames, as a frame sees it.
            if (looking.exchange(true))
                continue;
            TPOOL->PushMainJob([&] {
                const AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
                const bool popUp = Blocks::FM() && Blocks::FM()->HasFocus(31);
                if (popUp && Blocks::PackStatusText().find("Opening Project:") != std::string::npos)
                    watch.progressShown = true;
                done = Blocks::SMGR()->ProjectName() == "Project" && pane && pane->Linked && pane->Evaluated && !popUp;
                looking = false;
            });
        }
        watch.openTook = Clock::now() - start;
        watch.longestStall = std::max(watch.longestStall, Clock::now() - lastFrame);
        watch.framesDuring = pipelines->framesDrawn - first;
        watch.opened = done;
        frames::WaitFrames(*pipelines, 3);
        // The last look has run before what it writes goes away.
        tarvo::test::PollUntil([&] { return !looking; }, [] { glfwPostEmptyEvent(); });
        frames::OnMain(*pipelines, [&] {
            openedNames = WorksheetNames();
            openedTabs = program.Hub().SavedSettings.TabNames;
            Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
            for (int64_t row : {int64_t{0}, kRows / 2, kRows - 1})
                values.push_back(tiles.GetCellValue(sheet, 1, row));
            const AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
            paneShown = pane && pane->Linked;
            // The evaluated values are in the tile files too: no pane is left
            // to write thousands of them while the window waits.
            Blocks::TileCache fromDisk(Blocks::SMGR()->WorkFolder().string());
            if (fromDisk.Connect(sheet, 40, 200))
                savedValue = fromDisk.GetCellValue(sheet, 1, kRows - 1);
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(watch.opened) << "the project opened within the bound";
    EXPECT_TRUE(watch.progressShown) << "the progress pop-up was up while the project opened";
    EXPECT_GE(watch.framesDuring, 3u) << "frames were drawn while the project opened";
    // One frame may wait on the last steps of the open, never on the whole.
    EXPECT_LT(watch.longestStall * 3, watch.openTook)
        << "longest wait for a frame "
        << std::chrono::duration_cast<std::chrono::milliseconds>(watch.longestStall).count() << " ms of "
        << std::chrono::duration_cast<std::chrono::milliseconds>(watch.openTook).count() << " ms";
    EXPECT_EQ(openedNames, names);
    EXPECT_EQ(openedTabs, tabs);
    EXPECT_TRUE(paneShown);
    const std::vector<std::string> expected = {"2", std::to_string(2 * (kRows / 2 + 1)), std::to_string(2 * kRows)};
    EXPECT_EQ(values, expected) << "every formula has its value after the open";
    EXPECT_EQ(savedValue, expected.back()) << "the open saved the values it evaluated";
}

// The frames of an open that nothing but the open itself asks for: a page
// is up when the project is dropped (closing it with the old project gives
// its focus back), and from the drop on the test neither moves the pointer,
// presses a key, wakes the loop nor queues work for the main thread. It
// only counts the frames drawn until the open has ended.
TEST_F(ProjectOpenWindow, FramesComeWithoutAnyInputFromTheDropToTheEndOfTheOpen)
{
    const std::string sheet = "Sheet1";
    const fs::path copy = SaveFormulaProject(sheet, "open_unattended");
    ASSERT_FALSE(HasFailure()) << "the project to open was made";

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    AppCore::AppDataIO& hub = program.Hub();
    bool pageUp = false, cellTyped = false, opened = false, popUpGone = false;
    uint64_t framesDuring = 0;
    Clock::duration longestStall{}, openTook{};
    std::string openedValue;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [] { Blocks::OpenSettingsPPG(); });
        frames::WaitFor(*pipelines, [&] { return (pageUp = Blocks::GetPpgIndex("Global Settings") >= 0); });
        frames::WaitFrames(*pipelines, 5);
        // A cell being typed into holds the keyboard when the drop comes.
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        if (AppCore::WorkSheet* pane = frames::LaidOutWorkSheet(*pipelines, sheet)) {
            cellTyped = frames::ClickWorksheetCell(pointer, *pipelines, *pane, 0, 3);
            frames::Xdo("type 7");
            cellTyped = cellTyped && frames::WaitFor(*pipelines, [] {
                return Blocks::FM()->HasFocus(Blocks::FocusWSCellInput);
            });
        }
        hub.PackDone = false;
        // The drop, and the one wake-up a drop's event gives the loop.
        TPOOL->PushMainJob([&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        glfwPostEmptyEvent();
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::seconds(60);
        const uint64_t first = pipelines->framesDrawn;
        uint64_t seen = first;
        auto lastFrame = start;
        while (!hub.PackDone && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (pipelines->framesDrawn != seen) {
                seen = pipelines->framesDrawn;
                longestStall = std::max(longestStall, Clock::now() - lastFrame);
                lastFrame = Clock::now();
            }
        }
        opened = hub.PackDone;
        openTook = Clock::now() - start;
        longestStall = std::max(longestStall, Clock::now() - lastFrame);
        framesDuring = pipelines->framesDrawn - first;
        // What follows may wake the loop: the open is over.
        frames::WaitFor(*pipelines, [&] { return (popUpGone = !Blocks::FM()->HasFocus(Blocks::FocusUnpacking)); });
        frames::OnMain(*pipelines, [&] {
            openedValue = Blocks::SMGR()->Tiles().GetCellValue(sheet, 1, kRows - 1);
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(pageUp) << "the settings page was up before the drop";
    ASSERT_TRUE(cellTyped) << "a cell was being typed into at the drop";
    ASSERT_TRUE(opened) << "the open ended, with no input, within the bound; frames drawn meanwhile: "
                        << framesDuring;
    EXPECT_GE(framesDuring, 10u) << "frames were drawn while the project opened";
    EXPECT_LT(longestStall * 3, openTook)
        << "longest wait for a frame "
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestStall).count() << " ms of "
        << std::chrono::duration_cast<std::chrono::milliseconds>(openTook).count() << " ms";
    EXPECT_TRUE(popUpGone) << "the progress pop-up closed after the open";
    EXPECT_EQ(openedValue, std::to_string(2 * kRows)) << "the opened project's formulas have their values";
}

} // namespace
