// The guided import's column-name editor in the real window: a double click
// on a column's name opens it with the keyboard, a click in it keeps the
// keyboard there, and however it closes (Enter keeps the typed name, Escape
// drops it, a press on the grid keeps it) the keyboard goes back to the
// preview grid, whose arrow keys move its active cell again.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/LoginRequests.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// How one edit of the first column's name ends.
struct Closing {
    const char* what;
    const char* keys; // xdotool keys, or nullptr for a press on the grid
    bool keeps;       // the typed name is kept
};

// What the test saw of one edit.
struct EditSeen {
    bool opened = false, closed = false, gridHasKeys = false, editorLetGo = false, arrowMoved = false;
    std::string name;
};

TEST(ImportHeaderEditorWindow, EveryClosingOfTheNameEditorGivesTheKeyboardBackToTheGrid)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server({{"guide", "guide-pw", "guide@example.org", "editor", "main"}});
    ASSERT_TRUE(server.Started()) << server.Output();
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("header") / "towns.csv",
                                                "city,amount\nOslo,12\nLima,7\nKyiv,31\nPune,5\n");
    const Closing closings[] = {
        {"Enter", "Return", true},
        {"Escape", "Escape", false},
        {"a press on the grid", nullptr, true},
    };
    std::vector<EditSeen> seen(std::size(closings));

    Tarvo::Program program;
    frames::StartImporting(program, csv.string());
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    AppCore::ImportSheet* pane = nullptr;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        if (!frames::WaitFor(*pipelines, [] {
                return AppCore::ADIO->SplashState == 2 && Blocks::GetPpgIndex("Connect") >= 0;
            }))
            return quit();
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        if (!frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Login") >= 0; }))
            return quit();
        frames::OnMain(*pipelines, [] { Blocks::SendCredentials("guide", "guide-pw"); });
        if (!frames::WaitFor(*pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; }) ||
            !frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1] && !pane->m_busy; }))
            return quit();
        frames::WaitFrames(*pipelines, 4);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        for (size_t i = 0; i < std::size(closings); ++i) {
            const Closing& closing = closings[i];
            EditSeen& edit = seen[i];
            // The first column's name box lies between the header's top and
            // its type band; a cell of the second column in the third row.
            float nameX = 0, nameY = 0, cellX = 0, cellY = 0;
            frames::OnMain(*pipelines, [&] {
                nameX = float(pane->CellRect.Min.x + pane->ColumnPositions[0] - pane->ScrollX + pane->ColumnWidths[0] / 2);
                nameY = (pane->m_headerRect.Min.y + pane->m_typeComboRect.Min.y) / 2;
                cellX = float(pane->CellRect.Min.x + pane->ColumnPositions[1] - pane->ScrollX + pane->ColumnWidths[1] / 2);
                cellY = float(pane->CellRect.Min.y + 2.5 * pane->RowHeight);
            });
            // A press on a cell first: no column is selected, so the double
            // click (not the release of its first click) opens the editor.
            pointer.Click(cellX, cellY);
            pointer.MoveTo(nameX, nameY);
            edit.opened = pointer.DoubleClick([&] {
                return pane->m_editColumn == 0 && pane->m_editMode == 1 && Blocks::FM()->HasFocus(18, pane->name);
            });
            if (!edit.opened)
                break;
            // A click in the editor, past the end of its text, as a user
            // puts the caret back there.
            ImRect editor;
            frames::OnMain(*pipelines, [&] { editor = pane->m_headerEditor.rect; });
            pointer.Click(editor.Max.x - 2, editor.GetCenter().y);
            frames::WaitFrames(*pipelines, 2);
            pointer.Type("X", [&] { return pane->m_headerEditor.GetText().size(); });
            if (closing.keys)
                frames::Xdo(std::string("key ") + closing.keys);
            else
                pointer.Click(cellX, cellY);
            edit.closed = frames::WaitFor(*pipelines, [&] { return pane->m_editColumn == -1; });
            frames::WaitFrames(*pipelines, 3);
            AppCore::SDCell before{-1, -1};
            frames::OnMain(*pipelines, [&] {
                edit.gridHasKeys = Blocks::FM()->HasFocus(3, pane->name);
                edit.editorLetGo = !pane->m_headerEditor.focused;
                edit.name = pane->m_importData.ColNames.empty() ? "" : pane->m_importData.ColNames[0];
                before = pane->ActiveCell;
            });
            frames::Xdo("key Down");
            edit.arrowMoved = frames::WaitFor(
                *pipelines, [&] { return pane->ActiveCell != before; }, std::chrono::seconds(5));
        }
        quit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    GuidedImportSeams::SetConnectPage({});

    ASSERT_NE(pane, nullptr) << "the import pane opened";
    std::string name = "city";
    for (size_t i = 0; i < std::size(closings); ++i) {
        const Closing& closing = closings[i];
        const EditSeen& edit = seen[i];
        if (closing.keeps)
            name += "X";
        EXPECT_TRUE(edit.opened) << closing.what << ": a double click opened the name editor";
        EXPECT_TRUE(edit.closed) << closing.what << ": the editor closed";
        EXPECT_EQ(edit.name, name) << closing.what;
        EXPECT_TRUE(edit.editorLetGo) << closing.what << ": the editor let go of the keyboard";
        EXPECT_TRUE(edit.gridHasKeys) << closing.what << ": the grid holds the keyboard again";
        EXPECT_TRUE(edit.arrowMoved) << closing.what << ": an arrow key moves the grid's active cell";
    }
}

} // namespace
