// A quit signal while the import preview's jobs run, in the real window: the
// import pane's full load, diagnostic or conversion of a large file is asked
// to stop when the pane goes, so the quit ends as it does without an import
// (well within the watchdog's grace), and the untouched temporary project
// goes as "Don't Save" takes it, offered to no next start.
#include "app/QuitSignal.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "client/ServerConnect.h"
#include "import/guided/TUI_ImportSheet.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// About `bytes` of rows "id,price,name,when" with a header.
fs::path LargeCsv(const fs::path& path, uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << "id,price,name,when\n";
    std::string row;
    for (uint64_t i = 0, written = 0; written < bytes; ++i) {
        row = std::to_string(i) + "," + std::to_string(i % 9973) + ".25,name" + std::to_string(i % 1013) +
              ",2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " 10:00:00\n";
        out << row;
        written += row.size();
    }
    return path;
}

TEST(ImportPreviewQuitWindow, ASignalWhileTheImportsJobsRunEndsAsAQuitDoesAndOffersNothing)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path csv = LargeCsv(tarvo::test::ScratchDir("import_quit") / "large.csv", 96u << 20);
    AppCore::ClearQuitSignal();
    const int32_t signedIn = ServerConnect::m_status.load();
    Tarvo::Program program;
    frames::StartNew(program);
    const fs::path project = Blocks::SMGR()->ProjectPath();
    ASSERT_TRUE(Blocks::SMGR()->IsTempProject());
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // The import pane opens only for a signed-in server; nothing here talks to one.
    ServerConnect::m_status = ServerConnect::kStatusSignedIn;
    AppCore::InstallQuitSignals();
    std::atomic<bool> running{false};
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] {
            AppCore::ImportSheet::OpenGuidedImport(csv.string(), AppCore::ImportSheet::ImportType::File);
        });
        // The preview is shown and the rest of the file loads on the workers.
        running = frames::WaitFor(*pipelines, [] {
            const AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
            return pane && pane->m_loadState == 1 && pane->RowCount > 0;
        });
        if (running)
            kill(getpid(), SIGTERM);
        else
            program.RequestQuit();
    });
    program.Run();
    watcher.join();
    AppCore::RemoveQuitSignals();
    AppCore::ClearQuitSignal();
    ServerConnect::m_status = signedIn;

    ASSERT_TRUE(running) << "the signal came while the import's load ran";
    std::string recorded;
    int32_t status = -1;
    bool unsaved = false;
    program.Hub().ReadStatFile(recorded, status, unsaved);
    EXPECT_EQ(status, 0) << "the run status offers nothing to recover: " << recorded;
    EXPECT_FALSE(fs::exists(project)) << "the untouched temporary project went as Don't Save takes it";
}

} // namespace
