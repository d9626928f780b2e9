// Saving and opening projects where the disk or the file says no, in the real
// window: a save on a full disk, a project file cut in half, a project file in
// a folder the program may not write to, a folder that is no project. Each
// ends within seconds, says in the window what failed and why, and loses
// nothing (the project stays open and whole; no half-made folder is left).
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_FileSystem.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "program/support/AsAUser.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using tarvo::test::AsAUser;

constexpr int kGenericError = 28;
constexpr int kPacking = 29;
constexpr int kUnpacking = 31;

// What the window shows once a job has ended: the status strip's text and
// the error pop-up, when one is up.
struct Shown {
    std::string status;
    bool errorPopUp = false;
    std::string errorTitle;
    std::string errorText;
};

Shown ShownNow()
{
    Shown shown;
    shown.status = UILib::UIGetStatusMessage().text;
    shown.errorPopUp = Blocks::FM() && Blocks::FM()->HasFocus(kGenericError);
    shown.errorTitle = AppCore::ADIO->ErrorTitle;
    shown.errorText = AppCore::ADIO->ErrorText;
    return shown;
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this process's window on the display is called by a title the
// pattern (xdotool's) matches, polled until it is or the bound has passed.
bool WindowTitled(const std::string& pattern)
{
    const std::string search =
        "xdotool search --all --pid " + std::to_string(getpid()) + " --name '" + pattern + "' 2>/dev/null";
    for (auto end = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        std::string found;
        if (FILE* out = popen(search.c_str(), "r")) {
            char line[64] = {};
            while (std::fgets(line, sizeof line, out))
                found += line;
            pclose(out);
        }
        if (found.find_first_of("0123456789") != std::string::npos)
            return true;
    }
    return false;
}

class ProjectFileFailuresWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
    }
    // Starts a new project as "tarvo -new [PATH]" does, with a worksheet of
    // enough cells that its tile file is larger than the room the full disk
    // leaves.
    void Start(const std::string& path = "")
    {
        std::vector<const char*> argv = {"tarvo", "-new"};
        if (!path.empty())
            argv.push_back(path.c_str());
        program.Start(static_cast<int>(argv.size()), argv.data());
        program.Hub().CrashRecovery = false;
        ASSERT_EQ(frames::NewConnectedWorksheet(kSheet), kSheet);
        Blocks::CellGrid grid(200);
        for (size_t row = 0; row < grid.size(); ++row)
            grid[row] = {"row " + std::to_string(row), std::to_string(row * 7)};
        Blocks::SMGR()->Tiles().SetCellsValue(kSheet, 0, 0, grid, false);
    }
    void TearDown() override { Blocks::SetScriptedFileDialog(nullptr); }

    // Runs `steps` on a watcher thread while the window runs, then quits.
    void RunWindow(const std::function<void(AppCore::PipelineManager&)>& steps)
    {
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            frames::WaitFrames(*pipelines, 5);
            steps(*pipelines);
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }

    // Starts a job as its menu entry does and waits until its pop-up has
    // closed and the job has ended on the main thread; what the window shows
    // then. The job's report reaches the status strip as a main-thread job
    // of its own, after the pop-up may have closed: the job's end comes
    // after it.
    // refused: the job is to end with its error pop-up, which the main
    // thread opens a moment after the job said it was done.
    std::optional<Shown> AfterJob(AppCore::PipelineManager& pipelines, int popUp, const std::function<void()>& start,
                                  bool refused = false)
    {
        frames::OnMain(pipelines, start);
        std::optional<Shown> shown;
        frames::WaitFor(pipelines, [&] {
            if (Blocks::FM()->HasFocus(popUp) || !AppCore::ADIO->PackDone.load() || Blocks::SMGR()->PackRunning())
                return false;
            if (refused && !Blocks::FM()->HasFocus(kGenericError))
                return false;
            shown = ShownNow();
            return true;
        });
        return shown;
    }

    static constexpr const char* kSheet = "Sheet1";
    Tarvo::Program program;
};

// The archive is a new file on a disk with a few hundred bytes left: the
// tile file of the edits and the archive cannot be written. The pack ends,
// says so with the system's reason, and the project is still there to be
// packed again once there is room.
TEST_F(ProjectFileFailuresWindow, APackOnAFullDiskEndsAndSaysWhatFailedAndWhy)
{
    Start();
    const fs::path folder = tarvo::test::ScratchDir("full_disk");
    const fs::path target = folder / "Full.tvo";
    Blocks::SetScriptedFileDialog([target](const Blocks::FileDialogRequest&) { return target.string(); });
    std::optional<Shown> failed, packed;
    bool tileStatus = false;
    std::vector<std::string> leftBehind;
    RunWindow([&](AppCore::PipelineManager& pipelines) {
        {
            const tarvo::test::FileSizeLimit full(300);
            failed = AfterJob(pipelines, kPacking, [] { Blocks::SMGR()->PackProjectUI(); });
        }
        frames::OnMain(pipelines, [&] {
            for (const std::string& text : UILib::UIGetStatusMessageHistory())
                if (text.find("could not be saved") != std::string::npos && text.find("File too large") != std::string::npos)
                    tileStatus = true;
            Blocks::FM()->RevertToPane();
        });
        leftBehind = Entries(folder);
        packed = AfterJob(pipelines, kPacking, [] { Blocks::SMGR()->PackProjectUI(); });
    });
    ASSERT_TRUE(failed) << "the pack on the full disk ended";
    EXPECT_NE(failed->status.find("Failed to pack project"), std::string::npos) << failed->status;
    EXPECT_NE(failed->status.find("File too large"), std::string::npos) << "the system's reason: " << failed->status;
    EXPECT_TRUE(failed->errorPopUp) << "a pop-up says the save failed";
    EXPECT_NE(failed->errorText.find("File too large"), std::string::npos) << failed->errorText;
    EXPECT_TRUE(tileStatus) << "the tiles that could not be saved were named on the status strip";
    EXPECT_TRUE(leftBehind.empty()) << "no half-written archive is left: " << testing::PrintToString(leftBehind);
    ASSERT_TRUE(packed) << "the pack with room again ended";
    EXPECT_NE(packed->status.find("Packed Project"), std::string::npos) << packed->status;
    EXPECT_GT(fs::file_size(target), 0u);
}

// A project file cut in half, opened from File > Open: the open ends, says the
// archive is damaged and why, leaves no folder beside it, and the open
// project stays as it was.
// The new project's File > Save names it in the window's title by the
// archive it wrote; a save that failed on a full disk leaves it unsaved.
TEST_F(ProjectFileFailuresWindow, SavingTheNewProjectNamesItInTheTitle)
{
    Start();
    const fs::path folder = tarvo::test::ScratchDir("titled");
    const fs::path target = folder / "Day.tvo";
    Blocks::SetScriptedFileDialog([target](const Blocks::FileDialogRequest&) { return target.string(); });
    bool unsaved = false, stillUnsaved = false, named = false;
    std::optional<Shown> failed, packed;
    RunWindow([&](AppCore::PipelineManager& pipelines) {
        unsaved = WindowTitled("^Tarvo - tvo_[0-9_]* [(]unsaved project[)]$");
        // A full disk fails the first save.
        {
            const tarvo::test::FileSizeLimit full(300);
            failed = AfterJob(pipelines, kPacking, [] { Blocks::SMGR()->PackProjectUI(); });
        }
        frames::OnMain(pipelines, [] { Blocks::FM()->RevertToPane(); });
        stillUnsaved = WindowTitled("^Tarvo - tvo_[0-9_]* [(]unsaved project[)]$");
        packed = AfterJob(pipelines, kPacking, [] { Blocks::SMGR()->PackProjectUI(); });
        named = WindowTitled("^Tarvo - Day$");
    });
    EXPECT_TRUE(unsaved) << "the new project is called unsaved";
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->status.find("Failed to pack project"), std::string::npos) << failed->status;
    EXPECT_TRUE(stillUnsaved) << "a failed save names nothing";
    ASSERT_TRUE(packed);
    EXPECT_NE(packed->status.find("Packed Project"), std::string::npos) << packed->status;
    EXPECT_TRUE(named) << "the title names the archive the save wrote";
}

TEST_F(ProjectFileFailuresWindow, AProjectFileCutInHalfIsNamedDamagedAndLeavesNoFolder)
{
    Start();
    const fs::path folder = tarvo::test::ScratchDir("cut_project");
    const fs::path whole = folder / "Whole.tvo";
    const fs::path cut = folder / "Cut.tvo";
    std::optional<Shown> refused;
    std::vector<std::string> beside;
    std::string stillOpen, cellKept;
    RunWindow([&](AppCore::PipelineManager& pipelines) {
        Blocks::SetScriptedFileDialog([whole](const Blocks::FileDialogRequest&) { return whole.string(); });
        AfterJob(pipelines, kPacking, [] { Blocks::SMGR()->PackProjectUI(); });
        const std::string bytes = tarvo::test::ReadFile(whole);
        tarvo::test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
        fs::remove(whole);
        Blocks::SetScriptedFileDialog([cut](const Blocks::FileDialogRequest&) { return cut.string(); });
        refused = AfterJob(pipelines, kUnpacking, [] { Blocks::SMGR()->UnpackProjectUI(); }, true);
        beside = Entries(folder);
        frames::OnMain(pipelines, [&] {
            stillOpen = Blocks::SMGR()->ProjectName();
            cellKept = Blocks::SMGR()->Tiles().GetCellValue(kSheet, 1, 199);
        });
    });
    ASSERT_TRUE(refused) << "the open of the cut file ended";
    EXPECT_NE(refused->status.find("Failed to unpack project: Cut.tvo"), std::string::npos) << refused->status;
    EXPECT_NE(refused->status.find("damaged archive"), std::string::npos) << refused->status;
    EXPECT_TRUE(refused->errorPopUp) << "a pop-up says the open failed";
    EXPECT_NE(refused->errorText.find("Cut.tvo: damaged archive ("), std::string::npos) << "with the reason: " << refused->errorText;
    EXPECT_EQ(beside, std::vector<std::string>{"Cut.tvo"}) << "no half-made folder beside it";
    EXPECT_EQ(cellKept, std::to_string(199 * 7)) << "the open project lost nothing";
    EXPECT_FALSE(stillOpen.empty());
}

// A project file in a folder the program may not write into (so nothing can
// be unpacked beside it), named on the command line and chosen in File >
// Open: the window says it both ways, with the system's reason.
TEST_F(ProjectFileFailuresWindow, AProjectFileInAReadOnlyFolderSaysWhyFromTheCommandLineAndFromOpen)
{
    const fs::path project = tarvo::test::ScratchDir("read_only_source");
    tarvo::test::WriteFile(project / "Settings" / "Settings.ptvo", "{}");
    const fs::path folder = tarvo::test::ScratchDir("read_only");
    const fs::path archive = folder / "K.tvo";
    ASSERT_TRUE(FSZipDirectory(project, archive, [] {}));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::optional<Shown> fromCommandLine, fromOpen;
    std::vector<std::string> beside;
    {
        const AsAUser user;
        Start(archive.string());
        RunWindow([&](AppCore::PipelineManager& pipelines) {
            frames::WaitFor(pipelines, [&] {
                if (!AppCore::ADIO->PackDone.load() || !Blocks::FM()->HasFocus(kGenericError))
                    return false;
                fromCommandLine = ShownNow();
                Blocks::FM()->RevertToPane();
                return true;
            });
            Blocks::SetScriptedFileDialog([archive](const Blocks::FileDialogRequest&) { return archive.string(); });
            fromOpen = AfterJob(pipelines, kUnpacking, [] { Blocks::SMGR()->UnpackProjectUI(); }, true);
            beside = Entries(folder);
        });
    }
    fs::permissions(folder, fs::perms::owner_all);
    const std::string says = "Failed to unpack project: K.tvo: Permission denied";
    for (const auto& [way, shown] : {std::pair{"command line", fromCommandLine}, std::pair{"File > Open", fromOpen}}) {
        ASSERT_TRUE(shown) << way << ": the open ended with its pop-up";
        EXPECT_NE(shown->status.find(says), std::string::npos) << way << ": " << shown->status;
        EXPECT_TRUE(shown->errorPopUp) << way;
        EXPECT_EQ(shown->errorTitle, "Project Open Error") << way;
        EXPECT_NE(shown->errorText.find(says), std::string::npos) << way << ": " << shown->errorText;
    }
    EXPECT_EQ(beside, std::vector<std::string>{"K.tvo"});
}

// A folder without a project's layout, chosen in Open Project: the pop-up's
// text reads as a sentence.
TEST_F(ProjectFileFailuresWindow, AFolderThatIsNoProjectIsRefusedInPlainWords)
{
    Start();
    const fs::path wrong = tarvo::test::ScratchDir("not_a_project");
    tarvo::test::WriteFile(wrong / "Settings", "not a folder");
    Blocks::SetScriptedFileDialog([wrong](const Blocks::FileDialogRequest&) { return wrong.string(); });
    std::optional<Shown> refused;
    RunWindow([&](AppCore::PipelineManager& pipelines) {
        frames::OnMain(pipelines, [] { Blocks::SMGR()->OpenProjectUI(); });
        frames::WaitFor(pipelines, [&] {
            if (!Blocks::FM()->HasFocus(kGenericError))
                return false;
            refused = ShownNow();
            return true;
        });
    });
    ASSERT_TRUE(refused) << "the refusal pop-up came up";
    EXPECT_EQ(refused->errorTitle, "Project Open Error");
    EXPECT_EQ(refused->errorText, FSFormattedPath(wrong) + " has an invalid project structure");
}

} // namespace
