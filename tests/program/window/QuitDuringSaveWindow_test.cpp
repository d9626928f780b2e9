// Quits while a project is saved, in the real window: a quit signal during
// File > Save waits for the archive, says so, and the archive is written
// whole and reads back; a close then asks only when something changed since;
// a quit signal after a save that failed (a read-only archive) leaves the
// edit on offer for the next start; a project named as a tile that is a
// folder opens naming it, and an edit there is said, not dropped; a pipe or
// a dangling link at a shown tile's name is named, and no edit is said.
#include "app/QuitSignal.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_FileSystem.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/Composition.h"
#include "program/support/AsAUser.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"
#include "ui/context/UIStatusMessage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;

// Bytes that do not deflate, so that packing them takes a while.
std::string Noise(size_t size)
{
    std::string noise(size, '\0');
    uint64_t state = 88172645463325252ull;
    for (char& c : noise) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state);
    }
    return noise;
}

class QuitDuringSaveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        AppCore::ClearQuitSignal();
    }
    void TearDown() override
    {
        Blocks::SetScriptedFileDialog(nullptr);
        AppCore::RemoveQuitSignals();
        AppCore::ClearQuitSignal();
    }
    // ScratchDir(scratch) / name: an archive of a saved project holding
    // worksheet W (A1 "kept"), made by maker.
    fs::path MakeArchive(Tarvo::Program& maker, const std::string& scratch, const std::string& name)
    {
        const fs::path archive = tarvo::test::ScratchDir(scratch) / name;
        frames::StartNew(maker);
        EXPECT_EQ(frames::NewConnectedWorksheet("W"), "W");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.Tiles().SetCell("W", 0, 0, "kept");
        EXPECT_TRUE(sheets.Tiles().SaveTiles() && sheets.SaveProject());
        EXPECT_TRUE(FSZipDirectory(sheets.ProjectPath(), archive, [] {}));
        return archive;
    }
    // A new project with a worksheet and a large file of `noise` in its
    // data folder, whose packing takes a while, its window open; Save's
    // dialog answers the archive returned.
    fs::path StartLargeProject(Tarvo::Program& program, const std::string& noise, const std::string& scratch)
    {
        frames::StartNew(program);
        EXPECT_EQ(frames::NewConnectedWorksheet("W"), "W");
        Blocks::CellGrid grid(20000);
        for (size_t row = 0; row < grid.size(); ++row)
            grid[row] = {"row " + std::to_string(row), std::to_string(row * 7)};
        Blocks::SMGR()->Tiles().SetCellsValue("W", 0, 0, grid, false);
        tarvo::test::WriteFile(Blocks::SMGR()->DataFolder() / "Noise.bin", noise);
        const fs::path target = tarvo::test::ScratchDir(scratch) / "Large.tvo";
        Blocks::SetScriptedFileDialog([target](const Blocks::FileDialogRequest&) { return target.string(); });
        frames::OpenWindowWithoutConnectPage(program);
        return target;
    }
    // On a watcher: true once the frame loop ended (ended set after Run) within
    // a generous bound; else the program is asked to quit, so the test ends.
    static bool WaitForTheLoopToEnd(Tarvo::Program& program, const std::atomic<bool>& ended)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!ended.load() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ended.load())
            return true;
        program.RequestQuit();
        return false;
    }
    // Sends SIGTERM from a watcher once `ready` holds in the running window,
    // then runs `after` on the watcher; true when it was sent.
    bool SignalWhen(Tarvo::Program& program, const std::function<void(AppCore::PipelineManager&)>& before,
                    const std::function<bool()>& ready, const std::function<void()>& after = {})
    {
        AppCore::PipelineManager* pipelines = program.Pipelines();
        EXPECT_NE(pipelines, nullptr);
        if (!pipelines)
            return false;
        AppCore::InstallQuitSignals();
        std::atomic<bool> sent{false};
        std::thread watcher([&] {
            frames::WaitFrames(*pipelines, 5);
            before(*pipelines);
            if (frames::WaitFor(*pipelines, ready)) {
                sent = true;
                kill(getpid(), SIGTERM);
                if (after)
                    after();
            } else {
                program.RequestQuit();
            }
        });
        program.Run();
        watcher.join();
        AppCore::RemoveQuitSignals();
        return sent;
    }
};

// SIGTERM while File > Save packs a large project: the pack's box says the
// quit waits for the archive, its bar below 100 % while it is written, and
// the program ends once the archive is written, which reads back whole.
TEST_F(QuitDuringSaveWindow, ASignalDuringFileSaveEndsWithTheArchiveWrittenAndReadable)
{
    Tarvo::Program program;
    const std::string noise = Noise(48u << 20);
    const fs::path target = StartLargeProject(program, noise, "quit_save");
    bool packing = false;
    std::string said;
    float shareWhenSaid = -1;
    const bool sent = SignalWhen(
        program, [](AppCore::PipelineManager& pipelines) { frames::OnMain(pipelines, [] { Blocks::SMGR()->PackProjectUI(); }); },
        [&] {
            packing = Blocks::SMGR()->PackRunning() && Blocks::PackStatusText() == "Packaging project...";
            return packing;
        },
        [&] {
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (said.empty() && Blocks::SMGR()->PackRunning() && Clock::now() < deadline) {
                said = Blocks::QuitWaitsForPackLine();
                shareWhenSaid = AppCore::ADIO->PackProgress.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    ASSERT_TRUE(sent) << "the signal came while the archive was written";
    EXPECT_EQ(said, "Tarvo quits once Large.tvo is written");
    EXPECT_GE(shareWhenSaid, 0.0f);
    EXPECT_LT(shareWhenSaid, 1.0f) << "the bar shows what is written, not a full bar";
    ASSERT_TRUE(fs::is_regular_file(target)) << "the archive was written";
    std::atomic<float> progress{0.0f};
    std::string unpacked, why;
    ASSERT_TRUE(FSUnzipDirectory(target, progress, unpacked, &why)) << why;
    EXPECT_EQ(tarvo::test::ReadFile(fs::path(unpacked) / "Sheets_Dataframe" / "Noise.bin") == noise, true)
        << "the project's file reads back whole";
    EXPECT_TRUE(fs::is_regular_file(fs::path(unpacked) / "Sheets_Work" / "W_0_0.tile"));
}

// Closing the window while File > Save packs: nothing is asked before the
// archive is written (the question's answers let go of the project). Then a
// project edited while it was written asks; one unchanged since the pack
// read it closes as the question's "Save" would have ended it, unasked.
TEST_F(QuitDuringSaveWindow, ClosingTheWindowDuringFileSaveAsksOnceTheArchiveIsWritten)
{
    struct Case {
        const char* what;
        const char* scratch;
        bool edit;
    };
    const Case cases[] = {
        {"a cell typed while the archive is written", "close_save", true},
        {"nothing changed since the pack read it", "close_saved", false},
    };
    const std::string noise = Noise(32u << 20);
    for (const Case& c : cases) {
        Tarvo::Program program;
        const fs::path target = StartLargeProject(program, noise, c.scratch);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        bool closedWhilePacking = false, askedWhilePacking = false, askedAfter = false;
        float packedWhenAsked = -1;
        std::atomic<bool> ended{false}, quitByTest{false};
        std::thread watcher([&] {
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [] { Blocks::SMGR()->PackProjectUI(); });
            // Once the archive is being written, so after the pack looked at
            // the folder.
            frames::WaitFor(*pipelines, [&] {
                const float share = AppCore::ADIO->PackProgress.load();
                if (!Blocks::SMGR()->PackRunning() || Blocks::PackStatusText() != "Packaging project..." ||
                    share <= 0.0f || share >= 1.0f)
                    return false;
                if (c.edit) {
                    Blocks::SMGR()->Tiles().SetCell("W", 5, 5, "typed late");
                    Blocks::SMGR()->Tiles().SaveTiles();
                }
                pipelines->RequestClose();
                closedWhilePacking = Blocks::SMGR()->PackRunning();
                return true;
            });
            if (c.edit) {
                askedAfter = frames::WaitFor(*pipelines, [&] {
                    if (Blocks::FM()->HasFocus(1000) && Blocks::SMGR()->PackRunning())
                        askedWhilePacking = true;
                    if (!Blocks::FM()->HasFocus(1000))
                        return false;
                    packedWhenAsked = AppCore::ADIO->PackProgress.load();
                    return true;
                });
                program.RequestQuit();
                return;
            }
            // The window closes by itself; a question would keep it open.
            quitByTest = !WaitForTheLoopToEnd(program, ended);
        });
        program.Run();
        ended = true;
        watcher.join();
        ASSERT_TRUE(closedWhilePacking) << c.what << ": the window was closed while the archive was written";
        if (c.edit) {
            EXPECT_FALSE(askedWhilePacking) << c.what << ": the question waited for the archive";
            ASSERT_TRUE(askedAfter) << c.what << ": the exit question came";
            EXPECT_EQ(packedWhenAsked, 1.0f) << c.what;
        } else {
            EXPECT_FALSE(quitByTest.load()) << c.what << ": the window closed without the question";
            EXPECT_EQ(pipelines->closeState, 3) << c.what << ": ended as the question's Save ends";
        }
        std::atomic<float> progress{0.0f};
        std::string unpacked, why;
        ASSERT_TRUE(FSUnzipDirectory(target, progress, unpacked, &why)) << c.what << ": " << why;
        EXPECT_EQ(fs::file_size(fs::path(unpacked) / "Sheets_Dataframe" / "Noise.bin"), noise.size()) << c.what;
    }
}

// A project opened from K.tvo, edited, and saved into K.tvo, which may not be
// written: the save fails and says so; SIGTERM then ends the program, and
// the next start offers the folder that holds the edit.
TEST_F(QuitDuringSaveWindow, ASignalAfterASaveThatFailedOnAReadOnlyArchiveOffersTheEditAtTheNextStart)
{
    fs::path archive;
    {
        Tarvo::Program maker;
        archive = MakeArchive(maker, "read_only_save", "K.tvo");
        ASSERT_FALSE(HasFailure());
        maker.Shutdown();
    }
    const fs::path folder = archive.parent_path();
    fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path unpacked = folder / "K";
    std::string saveStatus, proposed;
    bool sent = false;
    {
        const tarvo::test::AsAUser user;
        Tarvo::Program program;
        const char* argv[] = {"tarvo", archive.c_str()};
        program.Start(2, argv);
        program.Hub().CrashRecovery = false;
        Blocks::SetScriptedFileDialog([&](const Blocks::FileDialogRequest& request) {
            proposed = request.Name;
            return archive.string();
        });
        frames::OpenWindowWithoutConnectPage(program);
        sent = SignalWhen(
            program,
            [&](AppCore::PipelineManager& pipelines) {
                frames::WaitFor(pipelines, [&] {
                    return Blocks::SMGR()->ProjectPath() == unpacked && !Blocks::SMGR()->OpenInProgress();
                });
                frames::OnMain(pipelines, [] {
                    // Typed and stored in the project's folder, as its pane stores it.
                    Blocks::SMGR()->Tiles().SetCell("W", 1, 0, "edited");
                    Blocks::SMGR()->Tiles().SaveTiles();
                    Blocks::SMGR()->PackProjectUI();
                });
            },
            [&] {
                if (Blocks::SMGR()->PackRunning() || !AppCore::ADIO->PackDone.load())
                    return false;
                saveStatus = UILib::UIGetStatusMessage().text;
                return true;
            });
    }
    fs::permissions(archive, fs::perms::owner_all);
    ASSERT_TRUE(sent) << "the save ended before the signal";
    EXPECT_EQ(proposed, "K.tvo") << "Save proposes the archive the project came from";
    EXPECT_NE(saveStatus.find("Failed to pack project"), std::string::npos) << saveStatus;
    EXPECT_NE(saveStatus.find("Permission denied"), std::string::npos) << saveStatus;

    Tarvo::Program next;
    const char* argv[] = {"tarvo"};
    next.Start(1, argv);
    EXPECT_TRUE(next.Hub().CrashRecovery) << "the next start offers the project";
    EXPECT_EQ(fs::path(next.Hub().CrashProject), unpacked);
    next.Hub().CrashRecovery = false;
    // What it offers holds the edit.
    Blocks::TileCache offered(unpacked / "Sheets_Work");
    ASSERT_TRUE(offered.Connect("W", 40, 200));
    EXPECT_EQ(offered.GetCell("W", 1, 0), "edited");
}

// SIGTERM while the exit question's Save packs a never-saved project whose
// tiles hold more than an archive's open takes: the pack is refused, writes
// nothing, and the signal's quit goes on by itself (the question does not
// come back to hold it), keeping the project for the next start to offer.
// The pool's workers are held until the signal has been taken, so that the
// pack is still to run when it comes.
TEST_F(QuitDuringSaveWindow, ASignalWhileTheExitQuestionsSaveIsRefusedEndsKeepingTheProject)
{
    Tarvo::Program program;
    frames::StartNew(program);
    ASSERT_EQ(frames::NewConnectedWorksheet("W"), "W");
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.Tiles().SetCell("W", 0, 0, "kept");
    ASSERT_TRUE(sheets.Tiles().SaveTiles());
    const fs::path big = sheets.WorkFolder() / "Big_0_0.tile";
    tarvo::test::WriteFile(big, "");
    fs::resize_file(big, Blocks::kMaxProjectTileBytes + 1);
    const fs::path project = sheets.ProjectPath();
    const fs::path target = tarvo::test::ScratchDir("quit_refused") / "Big.tvo";
    Blocks::SetScriptedFileDialog([target](const Blocks::FileDialogRequest&) { return target.string(); });
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    auto* layer = dynamic_cast<Blocks::InteractionLayer*>(program.Hub().Pages.get());
    ASSERT_NE(layer, nullptr);
    AppCore::InstallQuitSignals();
    std::atomic<bool> ended{false};
    bool asked = false, waited = false, endedByItself = false;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { pipelines->RequestClose(); });
        asked = frames::WaitFor(*pipelines, [] { return Blocks::FM()->HasFocus(1000); });
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::vector<std::future<void>> held;
        for (int k = 0; k < TPOOL->GetNbThreads(); ++k)
            held.push_back(TPOOL->PushJob([released] { released.wait_for(tarvo::test::kHangBound); }));
        frames::OnMain(*pipelines, [&] {
            if (AppCore::WindowBase* window = AppCore::PMPTR)
                layer->Exit.Answer(*window, Blocks::ExitPopUp::Save);
        });
        kill(getpid(), SIGTERM);
        waited = frames::WaitFor(*pipelines, [] { return !Blocks::QuitWaitsForPackLine().empty(); });
        release.set_value();
        endedByItself = WaitForTheLoopToEnd(program, ended);
    });
    program.Run();
    ended = true;
    watcher.join();
    AppCore::RemoveQuitSignals();
    ASSERT_TRUE(asked) << "the exit question came";
    ASSERT_TRUE(waited) << "the signal's quit waited for the question's Save";
    EXPECT_TRUE(endedByItself) << "the quit went on once the pack was refused";
    EXPECT_FALSE(fs::exists(target)) << "no archive the open would refuse";
    EXPECT_EQ(fs::file_size(big), Blocks::kMaxProjectTileBytes + 1) << "the project stays whole";
    std::string recorded;
    int32_t status = 0;
    bool unsaved = false;
    program.Hub().ReadStatFile(recorded, status, unsaved);
    EXPECT_EQ(status, 1) << "the next start offers the project";
    EXPECT_EQ(fs::path(recorded), project);
}

// A folder named as a tile (W_1_0.tile) in a project: the open names it in
// its pop-up as it names the far tiles, and a value typed in the columns it
// covers is said on the status strip, not dropped without a word.
TEST_F(QuitDuringSaveWindow, AFolderNamedAsATileIsNamedAtOpenAndAnEditThereIsSaid)
{
    Tarvo::Program program;
    const fs::path archive = MakeArchive(program, "folder_tile", "F.tvo");
    ASSERT_FALSE(HasFailure());
    const fs::path copy = archive.parent_path() / "Copy";
    std::atomic<float> progress{0.0f};
    std::string unpacked;
    ASSERT_TRUE(FSUnzipDirectory(archive, progress, unpacked));
    fs::rename(unpacked, copy);
    fs::create_directory(copy / "Sheets_Work" / "W_1_0.tile");

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::string popUp, status, kept, typed;
    bool opened = false;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
        opened = frames::WaitFor(*pipelines, [&] {
            return Blocks::SMGR()->ProjectPath() == copy && !Blocks::SMGR()->OpenInProgress();
        });
        frames::OnMain(*pipelines, [&] {
            popUp = Blocks::FM()->HasFocus(28) ? program.Hub().ErrorTitle + ": " + program.Hub().ErrorText : "";
            Blocks::FM()->RevertToPane();
            Blocks::SMGR()->Tiles().SetCell("W", 41, 2, "typed");
        });
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            for (const std::string& text : UILib::UIGetStatusMessageHistory())
                if (text.find("could not be stored") != std::string::npos)
                    status = text;
            kept = Blocks::SMGR()->Tiles().GetCell("W", 0, 0);
            typed = Blocks::SMGR()->Tiles().GetCell("W", 41, 2);
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(opened);
    EXPECT_NE(popUp.find("Project Opened Without Some Tiles"), std::string::npos) << popUp;
    EXPECT_NE(popUp.find("W_1_0.tile"), std::string::npos) << popUp;
    EXPECT_NE(popUp.find("not a file a tile can be read from"), std::string::npos) << popUp;
    EXPECT_EQ(kept, "kept") << "the rest of the sheet opened";
    EXPECT_NE(status.find("An edit of W could not be stored: W_1_0.tile was left unread"), std::string::npos)
        << status;
    EXPECT_EQ(typed, "");
    EXPECT_TRUE(fs::is_directory(copy / "Sheets_Work" / "W_1_0.tile")) << "left as it was";
}

// A project folder with a pipe or a dangling link at the name of the tile
// its shown worksheet draws first: the open says so in its pop-up, and
// showing the sheet says nothing of an edit, for none was made.
TEST_F(QuitDuringSaveWindow, AShownTileThatIsNoFileIsNamedAtOpenAndNoEditIsSaid)
{
    struct Case {
        const char* what;
        const char* scratch;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a pipe", "pipe_tile", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a dangling link", "link_tile", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone", at); }},
    };
    for (const Case& c : cases) {
        Tarvo::Program program;
        const fs::path copy = tarvo::test::ScratchDir(c.scratch) / "Copy";
        frames::StartNew(program);
        ASSERT_EQ(frames::NewConnectedWorksheet("W"), "W");
        ASSERT_EQ(frames::NewConnectedWorksheet("Sheet2"), "Sheet2");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.Tiles().SetCell("W", 0, 0, "kept");
        sheets.Tiles().SetCell("Sheet2", 0, 0, "lost");
        ASSERT_TRUE(sheets.Tiles().SaveTiles() && sheets.SaveProject());
        fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
        fs::remove(copy / "Sheets_Work" / "Sheet2_0_0.tile");
        c.make(copy / "Sheets_Work" / "Sheet2_0_0.tile");

        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::string popUp, saidOfAnEdit;
        bool opened = false, shown = false;
        std::thread watcher([&] {
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
            opened = frames::WaitFor(*pipelines, [&] {
                return Blocks::SMGR()->ProjectPath() == copy && !Blocks::SMGR()->OpenInProgress();
            });
            frames::OnMain(*pipelines, [&] {
                popUp = Blocks::FM()->HasFocus(28) ? program.Hub().ErrorTitle + ": " + program.Hub().ErrorText : "";
                Blocks::FM()->RevertToPane();
                Blocks::SMGR()->SelectTabName("Sheet2", 0);
            });
            shown = frames::WaitForPane(*pipelines, [] { return AppCore::WorkSheet::GetWorkSheetPtr("Sheet2", false); }) !=
                    nullptr;
            frames::WaitFrames(*pipelines, 10);
            frames::OnMain(*pipelines, [&] {
                for (const std::string& text : UILib::UIGetStatusMessageHistory())
                    if (text.find("could not be stored") != std::string::npos)
                        saidOfAnEdit = text;
            });
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        ASSERT_TRUE(opened) << c.what;
        EXPECT_TRUE(shown) << c.what;
        EXPECT_NE(popUp.find("Sheet2_0_0.tile"), std::string::npos) << c.what << ": " << popUp;
        EXPECT_EQ(saidOfAnEdit, "") << c.what;
    }
}

// A saved project closed right after File > Save closes unasked, as the
// question's "Save" would have ended it; one edited after the save asks.
TEST_F(QuitDuringSaveWindow, ClosingASavedProjectAsksOnlyWhenSomethingChangedSinceItsSave)
{
    struct Case {
        const char* what;
        const char* scratch;
        bool edit;
    };
    const Case cases[] = {
        {"saved, nothing since", "saved_close", false},
        {"a cell typed after the save", "edited_close", true},
    };
    for (const Case& c : cases) {
        Tarvo::Program program;
        const fs::path archive = MakeArchive(program, c.scratch, "S.tvo");
        ASSERT_FALSE(HasFailure());
        const fs::path copy = archive.parent_path() / "Copy";
        std::atomic<float> progress{0.0f};
        std::string unpacked;
        ASSERT_TRUE(FSUnzipDirectory(archive, progress, unpacked));
        fs::rename(unpacked, copy);
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        bool opened = false, asked = false;
        std::atomic<bool> ended{false}, quitByTest{false};
        std::thread watcher([&] {
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] { Blocks::SMGR()->ImportFromPath(copy.string()); });
            opened = frames::WaitFor(*pipelines, [&] {
                return Blocks::SMGR()->ProjectPath() == copy && !Blocks::SMGR()->OpenInProgress() &&
                       !Blocks::SMGR()->IsTempProject();
            });
            frames::WaitFrames(*pipelines, 10);
            frames::OnMain(*pipelines, [&] {
                Blocks::SMGR()->SaveProjectToDisk();
                if (c.edit) {
                    Blocks::SMGR()->Tiles().SetCell("W", 3, 3, "typed after");
                    Blocks::SMGR()->Tiles().SaveTiles();
                }
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] { pipelines->RequestClose(); });
            if (c.edit) {
                asked = frames::WaitFor(*pipelines, [] { return Blocks::FM()->HasFocus(1000); });
                program.RequestQuit();
                return;
            }
            quitByTest = !WaitForTheLoopToEnd(program, ended);
        });
        program.Run();
        ended = true;
        watcher.join();
        ASSERT_TRUE(opened) << c.what;
        if (c.edit) {
            EXPECT_TRUE(asked) << c.what << ": the exit question came";
        } else {
            EXPECT_FALSE(quitByTest.load()) << c.what << ": the window closed without the question";
            EXPECT_EQ(pipelines->closeState, 3) << c.what;
        }
    }
}

} // namespace
