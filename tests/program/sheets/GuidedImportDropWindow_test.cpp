// A CSV file dropped on the window, signed in, opens the guided import on
// its preview, and one press on NEXT, made as soon as the button shows,
// converts the table.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "import/guided/TUI_ImportSheet.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestDataServer.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Stage = AppCore::ImportSheet::ImportStage;

class GuidedImportDropWindow : public ::testing::TestWithParam<bool> {};

// The drop on the window with no import open, and on the import's own
// "Drag and Drop File Here" screen (opened as the menu's CSV import opens it).
TEST_P(GuidedImportDropWindow, OnePressOnNextAfterADropConvertsTheTable)
{
    const bool onIngest = GetParam();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("dropped") / "towns.csv",
                                                "town,people\nOslo,700000\nBergen,285000\nTromso,77000\n");
    Tarvo::Program program;
    frames::StartNew(program);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool connected = false, opened = false, shown = false, reviewed = false;
    Stage stage = Stage::Ingest;
    std::thread watcher([&] {
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        connected = frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
        // The window is placed by now: the pointer reads where it is.
        frames::WaitFrames(*pipelines, 10);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(300, 300);
        AppCore::ImportSheet* pane = nullptr;
        if (onIngest && connected) {
            frames::OnMain(*pipelines, [] { Blocks::SMGR()->Services().OpenGuidedImport("", 0); });
            frames::WaitFor(*pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; });
            frames::WaitFrames(*pipelines, 3);
        }
        frames::DropOnWindow(program, csv.string());
        opened = connected && frames::WaitFor(*pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; });
        ImRect next;
        shown = opened && frames::WaitFor(*pipelines, [&] {
            next = pane->m_forwardRect;
            return next.GetWidth() > 0 && next.GetWidth() < 1000;
        });
        if (shown) {
            pointer.Click(next.GetCenter().x, next.GetCenter().y);
            reviewed = frames::WaitFor(*pipelines, [&] {
                stage = pane->m_stage;
                return pane->m_stage == Stage::Review && pane->m_stageDone[2];
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(opened) << "the drop opened the guided import";
    ASSERT_TRUE(shown) << "NEXT showed";
    EXPECT_TRUE(reviewed) << "one press on NEXT converted the table; stage " << int(stage);
}

INSTANTIATE_TEST_SUITE_P(Drops, GuidedImportDropWindow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnTheImportScreen" : "OnTheWindow");
                         });

} // namespace
