// The main road with the real data server: tarvo-server runs on loopback,
// the program starts with a CSV file on its command line, signs in through
// its Login page, walks the guided import (preview, review) and uploads
// through the real Upload Table page; the server then holds the rows as an
// SQL table, and the import opens them again as a live sheet that the
// server's "GTP" reply fills.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"
#include "dataserver/SqliteStore.h"
#include "import/GuidedImportSeams.h"
#include "import/TUI_ImportSheet.h"
#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "interaction/PropertyPage.h"
#include "pages/server/LoginRequests.h"
#include "pages/server/UploadTablePage.h"
#include "panes/DataSheet.h"
#include "server/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

using tarvo::test::CentreOn;
using tarvo::test::ShownPage;

// The test thread is the program's main thread and stays inside Run, while a second thread plays
// the user. That thread records how far it got in flags and checks nothing itself. The checks come
// after the join and follow the order of the steps, so the first failed one names the step where
// the road stopped.
TEST(MainRoadWindow, ACsvIsImportedUploadedToTheDataServerAndOpenedAsALiveSheet)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server({{"ann", "road-pw", "ann@example.org", "editor", "main"}});
    ASSERT_TRUE(server.Started()) << server.Output();
    // Each city has a different population, so sorting by people gives one definite order when the
    // table is read back at the end.
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("road") / "cities.csv",
                                                "city,people,area\nOslo,700000,454.5\nBergen,285000,465.25\n"
                                                "Tromso,77000,2521\nStavanger,144000,71.5\n");

    Tarvo::Program program;
    // Start receives a raw pointer into this string, so the string is a named local that outlives
    // the call. It is also compared with the Connect page's values later.
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    std::ostringstream err;
    program.Start(3, argv, err);
    program.Hub().ServerHost = "127.0.0.1";
    program.Hub().ServerPort = server.Port();
    program.Hub().ServerWSS = false;
    // Read before the window runs, because the live sheet's name is built from it later: a
    // UniqueIndex of 4 leads to "Preview5".
    const int firstNumber = program.Hub().SavedSettings.UniqueIndex + 1;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    std::string continuation;
    bool signedIn = false, reviewed = false, pageListed = false, uploaded = false, live = false;
    std::vector<std::string> databases;
    std::string liveSheet;
    // -1 means that no linked sheet was seen, which the failure message can tell apart from a
    // linked sheet with 0 rows.
    int64_t liveRows = -1;
    std::thread watcher([&] {
        // Every way out of the watcher goes through this, since the main thread sits in Run until
        // it is asked to quit and joins the watcher only afterwards.
        const auto quit = [&] { program.RequestQuit(); };
        // Not signed in yet: the import waits on the Connect page, which
        // carries the way back to it through the sign-in.
        std::vector<std::string> wayBack;
        if (!frames::WaitFor(*pipelines, [&] {
                const Blocks::PropertyPage* page = ShownPage("Connect");
                if (page)
                    wayBack = page->stringValues;
                // The values are copied at each poll that finds the page, because they are needed
                // after the sign-in has moved on from it.
                return AppCore::ADIO->SplashState == 2 && page != nullptr;
            }))
            return quit();
        // Joins the parts with bars, so the three parts "OpenGuidedImport", the path and "0"
        // become "OpenGuidedImport|path|0".
        for (const std::string& part : wayBack)
            continuation += (continuation.empty() ? "" : "|") + part;
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        if (!frames::WaitFor(*pipelines, [] { return ShownPage("Login") != nullptr; }))
            return quit();
        // Sent only once the Login page is shown, with the name and password the server was
        // started with.
        frames::OnMain(*pipelines, [] { Blocks::SendCredentials("ann", "road-pw"); });
        signedIn = frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == 3; });
        if (!signedIn)
            return quit();

        // Signed in, the Connect page's way back opens the import by itself.
        AppCore::ImportSheet* pane = nullptr;
        // The first wait fills in pane, and the second runs only if the first succeeded, so it can
        // use pane without a null check.
        if (!frames::WaitFor(*pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; }) ||
            !frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1] && !pane->m_busy; }))
            return quit();
        // A few frames pass before the button's rectangle is read, so that it comes from a layout
        // drawn after the stage was finished.
        frames::WaitFrames(*pipelines, 4);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        ImRect forward;
        frames::OnMain(*pipelines, [&] { forward = pane->m_forwardRect; });
        pointer.Click(forward.GetCenter().x, forward.GetCenter().y); // NEXT
        reviewed = frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[2] && !pane->m_previewView; });
        if (!reviewed)
            return quit();
        frames::WaitFrames(*pipelines, 4);
        // Read afresh, since the rectangle from the previous stage need not fit the button as it
        // is drawn now.
        frames::OnMain(*pipelines, [&] { forward = pane->m_forwardRect; });
        pointer.Click(forward.GetCenter().x, forward.GetCenter().y); // UPLOAD

        // The real Upload Table page, listing what the server lets ann write.
        pageListed = frames::WaitFor(*pipelines, [] {
            const Blocks::PropertyPage* page = ShownPage("Upload Table");
            // The cast relies on the page's title to know the type of its data, and the test for
            // an empty stack has to come before back().
            return page && !page->dataStack.empty() &&
                   !static_cast<Blocks::UploadTablePPGData*>(page->dataStack.back())->databases.empty();
        });
        if (!pageListed)
            return quit();
        glm::vec2 button{-1, -1};
        frames::OnMain(*pipelines, [&] {
            const Blocks::PropertyPage& page = *ShownPage("Upload Table");
            auto* d = static_cast<Blocks::UploadTablePPGData*>(page.dataStack.back());
            databases = d->databases;
            // The table name goes straight into the page's data instead of being typed. The SQL
            // query at the end must use the same name.
            d->saveAs = "road_cities";
        });
        frames::WaitFrames(*pipelines, 4);
        frames::OnMain(*pipelines, [&] {
            // The page is looked up again rather than kept from the call before, as frames have
            // run in between.
            const Blocks::PropertyPage& page = *ShownPage("Upload Table");
            auto* d = static_cast<Blocks::UploadTablePPGData*>(page.dataStack.back());
            button = CentreOn(page, d->uploadButton);
        });
        pointer.Click(button.x, button.y);
        uploaded = frames::WaitFor(*pipelines, [&] { return pane->m_uploadState == 2; });
        if (!uploaded)
            return quit();
        // The import opens the uploaded table again as a live sheet.
        liveSheet = "Preview" + std::to_string(firstNumber);
        // The row count is taken only from a linked sheet, so an unlinked sheet of the same name
        // cannot end the wait.
        live = frames::WaitFor(*pipelines, [&] {
            AppCore::DataSheet* sheet = AppCore::DataSheet::GetDataSheetPtr(liveSheet, false);
            if (sheet && sheet->Linked)
                liveRows = sheet->RowCount;
            return liveRows == 4;
        });
        quit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    GuidedImportSeams::SetConnectPage({});
    EXPECT_EQ(continuation, "OpenGuidedImport|" + path + "|0") << "the Connect page holds the way back to the import";
    ASSERT_TRUE(signedIn) << "the Login page signs ann in";
    ASSERT_TRUE(reviewed) << "NEXT converts the rows";
    ASSERT_TRUE(pageListed) << "the Upload Table page lists the server's databases";
    EXPECT_EQ(databases, std::vector<std::string>{"main"});
    ASSERT_TRUE(uploaded) << "the upload completes";
    EXPECT_TRUE(live) << liveSheet << " shows the server's four rows (" << liveRows << ")";

    // The server holds the rows as a typed SQL table.
    DataServer::SqliteStore store;
    std::string error;
    // Opens the server's data folder directly, past the program and its connection, while the
    // server object is still alive.
    ASSERT_TRUE(store.Open(server.DataFolder(), error)) << error;
    MiniFrad rows;
    // The order also shows that people is stored as numbers: 77000 comes first and 700000 last.
    // Sorted as text, "144000" would come first and "77000" last.
    ASSERT_TRUE(store.Query("main", "SELECT city, people, area FROM road_cities ORDER BY people",
                            DataServer::QueryLimits{}, rows, error))
        << error;
    ASSERT_EQ(rows.NbRows, 4);
    std::string first, people, area;
    // ToString takes the column before the row, so (1, 3) is the population in the fourth row,
    // Oslo's 700000.
    rows.ToString(0, 0, first);
    rows.ToString(1, 3, people);
    rows.ToString(2, 3, area);
    EXPECT_EQ(first, "Tromso");
    EXPECT_EQ(people, "700000");
    EXPECT_EQ(area, "454.5");
    EXPECT_EQ(rows.ColTypes[0], TypeText);
}

} // namespace
