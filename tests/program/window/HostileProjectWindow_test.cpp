// A damaged project in the real window: a worksheet folder holding a tile
// file named with a huge index (empty, as a broken copy leaves it) opens
// within seconds, names the file it left unread and computes the rest; and
// an open under way can be given up, the open project coming back.
#include "app/QuitSignal.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/FocusTypes.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"
#include "ui/context/UIStatusMessage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;

class HostileProjectWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
    }
    // Worksheet W of `rows` rows: A holds row + 1, B the formula =A*2 of its
    // row, never evaluated; saved and copied to a scratch folder.
    fs::path SaveFormulaProject(const std::string& folder, int64_t rows)
    {
        EXPECT_EQ(frames::NewConnectedWorksheet("W"), "W");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        Blocks::CellGrid grid(static_cast<size_t>(rows));
        for (int64_t row = 0; row < rows; ++row)
            grid[static_cast<size_t>(row)] = {std::to_string(row + 1), "=A" + std::to_string(row + 1) + "*2"};
        sheets.Tiles().SetCellsValue("W", 0, 0, grid, false);
        const fs::path copy = tarvo::test::ScratchDir(folder) / "Project";
        fs::remove_all(copy);
        EXPECT_TRUE(sheets.Tiles().SaveTiles() && sheets.SaveProject());
        fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
        return copy;
    }
    // Drops the folder on the window and waits (at most `bound`) for the
    // open to end, looking between frames; `look` runs at each look.
    bool OpenAndWait(AppCore::PipelineManager& pipelines, const fs::path& copy, Clock::duration bound,
                     const std::function<void()>& look)
    {
        TPOOL->PushMainJob([&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        glfwPostEmptyEvent();
        frames::WaitFor(pipelines, [] { return Blocks::SMGR()->OpenInProgress(); });
        const auto deadline = Clock::now() + bound;
        bool ended = false;
        while (!ended && Clock::now() < deadline) {
            frames::OnMain(pipelines, [&] {
                look();
                ended = !Blocks::SMGR()->OpenInProgress() && !Blocks::FM()->HasFocus(Blocks::FocusUnpacking);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ended;
    }
    Tarvo::Program program;
};

TEST_F(HostileProjectWindow, AFarTileNameOpensWithinSecondsNamingTheFileItLeftUnread)
{
    const fs::path copy = SaveFormulaProject("hostile", 200);
    ASSERT_FALSE(HasFailure()) << "the project to open was made";
    // The hostile name, and a tile at the last column and row a worksheet
    // has, whose formula reads A1: the sheet's walk crosses from one to the
    // other without visiting the billion positions between.
    const fs::path work = copy / "Sheets_Work";
    tarvo::test::WriteFile(work / "W_64748292_0.tile", "");
    tarvo::test::WriteFile(work / "W_24999_49999.tile", std::string(1, '\x13') + "A1*10");

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool named = false, opened = false;
    std::string lastStatus, popUp;
    std::vector<std::string> values;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        opened = OpenAndWait(*pipelines, copy, std::chrono::seconds(60), [&] {
            lastStatus = UILib::UIGetStatusMessage().text;
            named = named || lastStatus.find("W_64748292_0.tile") != std::string::npos;
        });
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            lastStatus = UILib::UIGetStatusMessage().text;
            named = named || lastStatus.find("W_64748292_0.tile") != std::string::npos;
            popUp = Blocks::FM()->HasFocus(28) ? program.Hub().ErrorText : std::string();
            opened = opened && Blocks::SMGR()->ProjectName() == "Project";
            Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
            values = {tiles.GetCellValue("W", 1, 0), tiles.GetCellValue("W", 1, 199),
                      tiles.GetCellValue("W", 24999 * 40, 49999 * 200)};
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(opened) << "the project opened within the bound; status: " << lastStatus;
    EXPECT_TRUE(named) << "the status line named the refused tile file; status: " << lastStatus;
    EXPECT_NE(popUp.find("W_64748292_0.tile"), std::string::npos)
        << "a pop-up that stays until answered names it too: " << popUp;
    EXPECT_EQ(values, (std::vector<std::string>{"2", "400", "10"})) << "the rest of the project was evaluated";
    ASSERT_TRUE(fs::exists(work / "W_64748292_0.tile")) << "the refused file is left as it was";
    EXPECT_EQ(fs::file_size(work / "W_64748292_0.tile"), 0u);
}

TEST_F(HostileProjectWindow, ACancelledOpenGivesTheOpenProjectBack)
{
    // Enough formulas that their evaluation outlasts the cancel.
    const fs::path copy = SaveFormulaProject("cancelled", 150000);
    ASSERT_FALSE(HasFailure()) << "the project to open was made";
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::string before, after, status;
    bool evaluating = false, clicked = false, ended = false;
    glm::vec2 button{};
    Clock::duration took{};
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { before = Blocks::SMGR()->ProjectName(); });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        TPOOL->PushMainJob([&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        glfwPostEmptyEvent();
        // Once the worksheet is being evaluated, the user gives up: the
        // pop-up's Cancel, at the right of its picture's foot.
        evaluating = frames::WaitFor(*pipelines, [&] {
            return Blocks::SMGR()->OpenInProgress() && Blocks::FM()->HasFocus(Blocks::FocusUnpacking) &&
                   program.Hub().PackProgress.load() > 0.1f;
        });
        frames::OnMain(*pipelines, [&] {
            const AppCore::AppDataIO& hub = *AppCore::ADIO;
            button = {0.5f * (hub.WindowSize[0] - 750) + 665 + 35, 0.4f * (hub.WindowSize[1] - 210) + 135 + 12};
        });
        // Kept for a person to look at after a failure.
        std::system(("import -window root '" + tarvo::test::ShotPath("open_cancel_button.png") + "' 2>/dev/null").c_str());
        const auto start = Clock::now();
        clicked = pointer.Click(button.x, button.y);
        // The open stops at its next step and says so (a message of a few
        // seconds, read as it comes).
        ended = frames::WaitFor(
            *pipelines,
            [&] {
                status = UILib::UIGetStatusMessage().text;
                return !Blocks::SMGR()->OpenInProgress() && !Blocks::FM()->HasFocus(Blocks::FocusUnpacking);
            },
            std::chrono::seconds(120));
        took = Clock::now() - start;
        frames::WaitFor(*pipelines, [&] {
            status = UILib::UIGetStatusMessage().text;
            return status.find("was cancelled") != std::string::npos;
        }, std::chrono::seconds(2));
        frames::OnMain(*pipelines, [&] { after = Blocks::SMGR()->ProjectName(); });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(evaluating) << "the open was seen evaluating";
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(ended) << "the cancelled open ended";
    EXPECT_LT(took, std::chrono::seconds(30)) << "the pop-up's Cancel at " << button.x << ", " << button.y
                                              << " stopped the open soon";
    EXPECT_EQ(after, before) << "the open project came back";
    EXPECT_NE(status.find("was cancelled"), std::string::npos) << status;
}

// SIGTERM while a long open evaluates its worksheet: the quit lets go of
// the open, which stops, and the loop ends within seconds (the watchdog
// would end the process itself after five); the project that was open,
// never saved by the user, is left for the next start to recover.
TEST_F(HostileProjectWindow, AQuitSignalDuringALongOpenEndsTheLoopWithinSecondsLeavingTheRecoveryCopy)
{
    const fs::path copy = SaveFormulaProject("signal", 150000);
    ASSERT_FALSE(HasFailure()) << "the project to open was made";
    const fs::path recovered = Blocks::SMGR()->ProjectPath();
    ASSERT_TRUE(Blocks::SMGR()->IsTempProject());
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    AppCore::ClearQuitSignal();
    AppCore::InstallQuitSignals();
    std::atomic<bool> evaluating{false};
    std::atomic<Clock::rep> signalled{0};
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        TPOOL->PushMainJob([&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        glfwPostEmptyEvent();
        evaluating = frames::WaitFor(*pipelines, [&] {
            return Blocks::SMGR()->OpenInProgress() && program.Hub().PackProgress.load() > 0.1f;
        });
        signalled = Clock::now().time_since_epoch().count();
        kill(getpid(), SIGTERM);
    });
    program.Run();
    const Clock::time_point ended = Clock::now();
    watcher.join();
    AppCore::RemoveQuitSignals();
    AppCore::ClearQuitSignal();

    ASSERT_TRUE(evaluating) << "the open was seen evaluating";
    const Clock::duration took = ended - Clock::time_point(Clock::duration(signalled.load()));
    EXPECT_LT(took, std::chrono::seconds(4)) << "the loop ended within seconds of the signal";
    std::string project;
    int32_t status = 0;
    bool unsaved = false;
    program.Hub().ReadStatFile(project, status, unsaved);
    EXPECT_EQ(status, 1) << "the run status offers the project again";
    EXPECT_EQ(fs::path(project), recovered);
    EXPECT_TRUE(fs::exists(recovered / "Settings")) << "the recovery copy is left";
}

} // namespace
