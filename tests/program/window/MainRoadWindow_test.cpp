// The main road with the real data server: tarvo-server runs on loopback and
// the program signs in through its Login page. A CSV file, given on the
// command line or dropped on the window, goes through the guided import
// (preview, review) and the real Upload Table page; the server then holds
// the rows as an SQL table, and the import opens them again as a live sheet
// that the server's "GTP" reply fills. On that sheet the user sorts and
// filters from a column's pop-up, charts two columns, puts the chart on a
// dashboard, publishes the dashboard, quits, and finds it all again in the
// reopened project and in the server's list of dashboards.
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/bar/CLO_Bar.h"
#include "core/system/FileLib.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/SqliteStore.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/BarChartPage.h"
#include "pages/server/DashPublishPage.h"
#include "pages/server/LoginRequests.h"
#include "pages/server/UploadTablePage.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/datasheet/DataSheet.h"
#include "client/ServerConnect.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/HeadlessBrowser.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <simdjson.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

using tarvo::test::CentreOn;
using tarvo::test::ShownPage;

constexpr const char* kCities = "city,people,area\nOslo,700000,454.5\nBergen,285000,465.25\n"
                                "Tromso,77000,2521\nStavanger,144000,71.5\n";

// Past the splash screen, connects to the server and signs ann in through
// the Login page, unless the server takes the cookie of an earlier sign-in
// (watcher thread).
bool SignIn(AppCore::PipelineManager& pipelines, uint16_t port)
{
    if (!frames::WaitFor(pipelines, [] { return AppCore::ADIO->SplashState == 2; }))
        return false;
    frames::OnMain(pipelines, [&] { SERVER->Connect("127.0.0.1", port, false); });
    bool asked = false;
    if (!frames::WaitFor(pipelines, [&] {
            asked = ShownPage("Login") != nullptr;
            return asked || ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn;
        }))
        return false;
    if (asked)
        frames::OnMain(pipelines, [] { Blocks::SendCredentials("ann", "road-pw"); });
    return frames::WaitFor(pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
}

// How far the walk through the guided import came.
struct ImportWalk {
    bool reviewed = false, pageListed = false, uploaded = false, finished = false;
    std::vector<std::string> databases;
};

// From the guided import's preview to the finished upload under `table`,
// with real clicks on NEXT, UPLOAD, the Upload Table page's button and
// Finish (watcher thread).
ImportWalk WalkImport(Tarvo::Program& program, frames::Pointer& pointer, const std::string& table)
{
    AppCore::PipelineManager& pipelines = *program.Pipelines();
    ImportWalk walk;
    AppCore::ImportSheet* pane = nullptr;
    if (!frames::WaitFor(pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; }) ||
        !frames::WaitFor(pipelines, [&] { return pane->m_stageDone[1] && !pane->m_busy; }))
        return walk;
    frames::WaitFrames(pipelines, 4);
    ImRect forward;
    frames::OnMain(pipelines, [&] { forward = pane->m_forwardRect; });
    pointer.Click(forward.GetCenter().x, forward.GetCenter().y); // NEXT
    walk.reviewed = frames::WaitFor(pipelines, [&] { return pane->m_stageDone[2] && !pane->m_previewView; });
    if (!walk.reviewed)
        return walk;
    frames::WaitFrames(pipelines, 4);
    frames::OnMain(pipelines, [&] { forward = pane->m_forwardRect; });
    pointer.Click(forward.GetCenter().x, forward.GetCenter().y); // UPLOAD

    // The real Upload Table page, listing what the server lets ann write.
    walk.pageListed = frames::WaitFor(pipelines, [] {
        const Blocks::PropertyPage* page = ShownPage("Upload Table");
        return page && !page->dataStack.empty() &&
               !static_cast<Blocks::UploadTablePPGData*>(page->dataStack.back())->databases.empty();
    });
    if (!walk.pageListed)
        return walk;
    frames::OnMain(pipelines, [&] {
        auto* d = static_cast<Blocks::UploadTablePPGData*>(ShownPage("Upload Table")->dataStack.back());
        walk.databases = d->databases;
        d->saveAs = table;
    });
    frames::WaitFrames(pipelines, 4);
    glm::vec2 button{-1, -1};
    frames::OnMain(pipelines, [&] {
        const Blocks::PropertyPage& page = *ShownPage("Upload Table");
        button = CentreOn(page, static_cast<Blocks::UploadTablePPGData*>(page.dataStack.back())->uploadButton);
    });
    pointer.Click(button.x, button.y);
    walk.uploaded = frames::WaitFor(pipelines, [&] { return pane->m_uploadState == 2; });
    if (!walk.uploaded)
        return walk;
    // "Finish", centred under "Upload Complete", closes the import.
    frames::WaitFrames(pipelines, 4);
    glm::vec2 finish{0, 0};
    frames::OnMain(pipelines, [&] {
        finish = {pane->posX + pane->SheetRect.GetWidth() / 2,
                  pane->posY + (pane->SheetRect.GetHeight() - 110) / 2 + 55 + 27.5f};
    });
    pointer.Click(finish.x, finish.y);
    walk.finished = frames::WaitFor(pipelines, [] { return AppCore::ImportSheet::Find() == nullptr; });
    return walk;
}

// Shows a sheet with a click on its tab once the tab bar draws it; whether
// the click was made (watcher thread).
bool ClickTab(AppCore::PipelineManager& pipelines, frames::Pointer& pointer, const std::string& sheet)
{
    glm::vec2 tab{0, 0};
    if (!frames::WaitFor(pipelines, [&] { return dashboard_window::TabCentre(sheet, tab); }))
        return false;
    return pointer.Click(tab.x, tab.y);
}

// The live sheet, shown with a click on its tab, once it is linked, holds
// `rows` rows and is laid out; null when that never came (watcher thread).
AppCore::DataSheet* LiveSheet(AppCore::PipelineManager& pipelines, frames::Pointer& pointer, const std::string& sheet,
                              int64_t rows, int64_t& seen)
{
    if (!ClickTab(pipelines, pointer, sheet))
        return nullptr;
    AppCore::DataSheet* pane = nullptr;
    const bool shown = frames::WaitFor(pipelines, [&] {
        pane = AppCore::DataSheet::GetDataSheetPtr(sheet, false);
        if (pane && pane->Linked)
            seen = pane->RowCount;
        return pane && pane->Linked && seen == rows && pane->JobStatus.load() == 0 && pane->visibleSlot >= 0 &&
               !pane->ColumnPositions.empty() && pane->CellRect.GetWidth() > 0 && AppCore::ADIO->SplashState == 2;
    });
    return shown && frames::WaitFrames(pipelines, 3) ? pane : nullptr;
}

// The sheet's cells as it shows them, row by row (main thread).
std::vector<std::vector<std::string>> ShownRows(AppCore::DataSheet& pane, uint64_t columns)
{
    std::vector<std::vector<std::string>> rows;
    for (uint64_t r = 0; r < uint64_t(pane.RowCount); ++r) {
        rows.emplace_back();
        for (uint64_t c = 0; c < columns; ++c)
            rows.back().push_back(pane.ShownCellText(r, c));
    }
    return rows;
}

// Opens the filter pop-up of a column with a click on its letter box and
// waits for its value list; the pop-up's anchor in the window, or -1, -1.
glm::vec2 OpenColumnPopUp(AppCore::PipelineManager& pipelines, frames::Pointer& pointer, AppCore::DataSheet& pane,
                          size_t column)
{
    glm::vec2 letter{0, 0};
    frames::OnMain(pipelines, [&] {
        letter = {pane.CellRect.Min.x + float(pane.ColumnPositions[column] - pane.ScrollX) + 8,
                  pane.SheetRect.Min.y + float(pane.HeaderHeight) / 2};
    });
    pointer.Click(letter.x, letter.y);
    if (!frames::WaitFor(pipelines, [&] {
            return Blocks::FM()->HasFocus(25) && AppCore::ADIO->HeaderColumn.load() == int(column) &&
                   pane.Frad.FilterUICanDraw;
        }))
        return {-1, -1};
    frames::WaitFrames(pipelines, 3);
    glm::vec2 anchor{-1, -1};
    frames::OnMain(pipelines, [&] {
        anchor = {AppCore::ADIO->DataSheetPopUpAnchor[2], AppCore::ADIO->DataSheetPopUpAnchor[3]};
    });
    return anchor;
}

// Drops the CSV file on the window and walks the import to its live sheet,
// shown with its four rows; null when the road ended before (watcher thread).
AppCore::DataSheet* DropAndUpload(Tarvo::Program& program, frames::Pointer& pointer, const std::string& csv,
                                  const std::string& table, const std::string& sheet, ImportWalk& walk, int64_t& rows)
{
    pointer.MoveTo(20, 400);
    frames::DropOnWindow(program, csv);
    walk = WalkImport(program, pointer, table);
    return walk.finished ? LiveSheet(*program.Pipelines(), pointer, sheet, 4, rows) : nullptr;
}

// Saves the project (its tiles and sheets) and copies its folder to `copy`
// for the reopening, as a quit would leave it (main thread).
bool SaveProjectCopy(const fs::path& copy)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    if (!sheets.Tiles().SaveTiles() || !sheets.SaveProject())
        return false;
    std::error_code ec;
    fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive, ec);
    return !ec;
}

// Starts the program on the saved copy of a project, showing `tab`.
bool StartOnCopy(Tarvo::Program& program, const fs::path& copy, const std::string& tab)
{
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    if (!sheets.OpenProject(copy.string(), 0))
        return false;
    sheets.SelectTabName(tab, -1);
    return true;
}

// The first button of the form (searched through its nested forms) that
// shows `text`; null when there is none.
const UILib::UIFormTextButton* TextButton(const UILib::UIFormItem* in, const std::string& text)
{
    if (const auto* button = dynamic_cast<const UILib::UIFormTextButton*>(in))
        return button->text == text ? button : nullptr;
    const auto* form = dynamic_cast<const UILib::UIForm*>(in);
    if (!form)
        return nullptr;
    for (const UILib::UIFormItem* child : form->items)
        if (const UILib::UIFormTextButton* found = TextButton(child, text))
            return found;
    return nullptr;
}

// The first chart sheet of type "Bar", empty when there is none (main thread).
std::string RoadBarSheet()
{
    for (const Blocks::ChartSConfig* config : Blocks::SMGR()->ChartSheets)
        if (config && config->Type == "Bar")
            return config->Name;
    return {};
}

// A bar chart's records as the chart holds them: name, values, labels.
std::vector<std::vector<std::string>> BarRecords(const AppCore::ChartSheet& pane)
{
    std::vector<std::vector<std::string>> out;
    if (const auto* bar = dynamic_cast<const CLO_Bar*>(pane.Layout.get()))
        for (const BarChartData& record : bar->Data)
            out.push_back({record.Name, record.Values, record.Labels});
    return out;
}

// The dashboard "Dash" once its pane is shown, with its editor and layout.
CDR_Dashboard* DashEditor(AppCore::ChartSheet* pane)
{
    auto* editor = pane ? dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()) : nullptr;
    return editor && editor->Dashboard() ? editor : nullptr;
}

// The leaves of the dashboard with the sheet each shows, in tree order.
std::vector<std::string> DashLeafSheets(const CLO_Dashboard& dash)
{
    std::vector<std::string> out;
    for (const DPaneNode& node : dash.PaneNodes)
        if (node.Children.empty())
            out.push_back(node.Sheet);
    return out;
}

// Opens the "Publish Dashboard" page of "Dash", as the dashboard's menu
// entry does, and waits for the server's list of groups behind it.
Blocks::DashPublishPPGData* OpenPublishPage(AppCore::PipelineManager& pipelines)
{
    frames::OnMain(pipelines, [] { Blocks::OpenDashPublishPPG("Dash"); });
    Blocks::DashPublishPPGData* d = nullptr;
    frames::WaitFor(pipelines, [&] {
        const Blocks::PropertyPage* page = ShownPage("Publish Dashboard");
        d = page && page->form && !page->dataStack.empty()
                ? static_cast<Blocks::DashPublishPPGData*>(page->dataStack.back())
                : nullptr;
        return d != nullptr;
    });
    return d && frames::WaitFrames(pipelines, 4) ? d : nullptr;
}

// The program with a new project and its window open, not signed in, with
// the server's address set; the links it would open in a browser are kept.
class MainRoadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        ASSERT_TRUE(server.Started()) << server.Output();
        csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("road") / "cities.csv", kCities);
        FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            std::lock_guard<std::mutex> lock(linksMutex);
            links.push_back(argv.empty() ? "" : argv.back());
            return 0;
        });
    }
    void TearDown() override
    {
        GuidedImportSeams::SetConnectPage({});
        FLib::SetLauncher({});
    }
    bool SetUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    // Points the program at the server and opens its window.
    void Open(Tarvo::Program& program)
    {
        program.Hub().ServerHost = "127.0.0.1";
        program.Hub().ServerPort = server.Port();
        program.Hub().ServerWSS = false;
        frames::OpenWindowWithoutConnectPage(program);
    }

    // A new project in the open window; the name its first live sheet gets.
    std::string OpenNew(Tarvo::Program& program)
    {
        frames::StartNew(program);
        const std::string sheet = "Preview" + std::to_string(program.Hub().SavedSettings.UniqueIndex + 1);
        Open(program);
        return sheet;
    }

    // Publishes "Dash" to "main" as `name` with a click on PUBLISH of its
    // page; false when the page did not open. `published` says whether the
    // program then opened a link, `link` the last one it opened.
    bool PublishAs(AppCore::PipelineManager& pipelines, frames::Pointer& pointer, const std::string& name,
                   bool& published, std::string& link)
    {
        Blocks::DashPublishPPGData* publish = OpenPublishPage(pipelines);
        if (!publish)
            return false;
        glm::vec2 button{-1, -1};
        frames::OnMain(pipelines, [&] {
            const Blocks::PropertyPage& page = *ShownPage("Publish Dashboard");
            publish->saveAsName = name;
            button = CentreOn(page, TextButton(page.form, "PUBLISH"));
        });
        pointer.Click(button.x, button.y);
        published = tarvo::test::PollUntil(
            [&] {
                std::lock_guard<std::mutex> lock(linksMutex);
                return !links.empty();
            },
            [] {}, std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> lock(linksMutex);
        link = links.empty() ? "" : links.back();
        return true;
    }

    // What the server holds in ann's database, row by row.
    std::vector<std::vector<std::string>> StoredRows(const std::string& statement)
    {
        DataServer::SqliteStore store;
        std::string error;
        MiniFrad rows;
        if (!store.Open(server.DataFolder(), error) ||
            !store.Query("main", statement, DataServer::QueryLimits{}, rows, error)) {
            ADD_FAILURE() << error;
            return {};
        }
        std::vector<std::vector<std::string>> out(size_t(rows.NbRows));
        for (size_t c = 0; c < rows.ColNames.size(); ++c)
            for (int64_t r = 0; r < rows.NbRows; ++r) {
                std::string text;
                rows.ToString(int64_t(c), r, text);
                out[size_t(r)].push_back(text);
            }
        return out;
    }

    tarvo::test::RealDataServer server{{{"ann", "road-pw", "ann@example.org", "editor", "main"},
                                        {"bea", "bea-pw", "bea@example.org", "viewer", "main"}}};
    fs::path csv;
    std::mutex linksMutex;
    std::vector<std::string> links;
};

TEST_F(MainRoadWindow, ACsvIsImportedUploadedToTheDataServerAndOpenedAsALiveSheet)
{
    if (SetUpStopped())
        return;
    Tarvo::Program program;
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    program.Start(3, argv);
    const int firstNumber = program.Hub().SavedSettings.UniqueIndex + 1;
    Open(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    std::string continuation;
    bool signedIn = false, live = false;
    ImportWalk walk;
    const std::string liveSheet = "Preview" + std::to_string(firstNumber);
    int64_t liveRows = -1;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        // Not signed in yet: the import waits on the Connect page, which
        // carries the way back to it through the sign-in.
        std::vector<std::string> wayBack;
        if (!frames::WaitFor(*pipelines, [&] {
                const Blocks::PropertyPage* page = ShownPage("Connect");
                if (page)
                    wayBack = page->stringValues;
                return AppCore::ADIO->SplashState == 2 && page != nullptr;
            }))
            return quit();
        for (const std::string& part : wayBack)
            continuation += (continuation.empty() ? "" : "|") + part;
        signedIn = SignIn(*pipelines, server.Port());
        if (!signedIn)
            return quit();
        // Signed in, the Connect page's way back opens the import by itself.
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        walk = WalkImport(program, pointer, "road_cities");
        // The import opens the uploaded table again as a live sheet.
        live = walk.finished && LiveSheet(*pipelines, pointer, liveSheet, 4, liveRows) != nullptr;
        quit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    EXPECT_EQ(continuation, "OpenGuidedImport|" + path + "|0") << "the Connect page holds the way back to the import";
    ASSERT_TRUE(signedIn) << "the Login page signs ann in";
    ASSERT_TRUE(walk.reviewed) << "NEXT converts the rows";
    ASSERT_TRUE(walk.pageListed) << "the Upload Table page lists the server's databases";
    EXPECT_EQ(walk.databases, std::vector<std::string>{"main"});
    ASSERT_TRUE(walk.uploaded) << "the upload completes";
    ASSERT_TRUE(walk.finished) << "Finish closes the import";
    EXPECT_TRUE(live) << liveSheet << " shows the server's four rows (" << liveRows << ")";

    // The server holds the rows as a typed SQL table.
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(server.DataFolder(), error)) << error;
    MiniFrad rows;
    ASSERT_TRUE(store.Query("main", "SELECT city, people, area FROM road_cities ORDER BY people",
                            DataServer::QueryLimits{}, rows, error))
        << error;
    ASSERT_EQ(rows.NbRows, 4);
    std::string first, people, area;
    rows.ToString(0, 0, first);
    rows.ToString(1, 3, people);
    rows.ToString(2, 3, area);
    EXPECT_EQ(first, "Tromso");
    EXPECT_EQ(people, "700000");
    EXPECT_EQ(area, "454.5");
    EXPECT_EQ(rows.ColTypes[0], TypeText);
}

// After a whole import (Upload Table page, upload, Finish) the next file
// dropped on the window is imported as the first: one press on NEXT, made as
// soon as it shows, converts its rows.
TEST_F(MainRoadWindow, TheNextImportAfterAnUploadTakesItsFirstPressOnNext)
{
    if (SetUpStopped())
        return;
    Tarvo::Program program;
    OpenNew(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool signedIn = false, opened = false, reviewed = false;
    ImportWalk first;
    int stage = -1;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        if (!(signedIn = SignIn(*pipelines, server.Port())))
            return quit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(20, 400);
        frames::DropOnWindow(program, csv.string());
        if (!(first = WalkImport(program, pointer, "first_cities")).finished)
            return quit();
        pointer.MoveTo(20, 400);
        frames::DropOnWindow(program, csv.string());
        AppCore::ImportSheet* pane = nullptr;
        ImRect next;
        opened = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ImportSheet::Find();
            next = pane ? pane->m_forwardRect : ImRect();
            return pane && next.GetWidth() > 0 && next.GetWidth() < 1000;
        });
        if (!opened)
            return quit();
        pointer.Click(next.GetCenter().x, next.GetCenter().y);
        reviewed = frames::WaitFor(*pipelines, [&] {
            stage = int(pane->m_stage);
            return pane->m_stage == AppCore::ImportSheet::ImportStage::Review && pane->m_stageDone[2];
        });
        quit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(first.finished) << "the first import went up";
    ASSERT_TRUE(opened) << "the second drop opened the import with NEXT";
    EXPECT_TRUE(reviewed) << "one press on NEXT converted the rows; stage " << stage;
}

// Signed in first, a CSV dropped on the window opens the guided import;
// on the live sheet of its upload "Sort Z to A" on people puts the largest
// city first, and a search for "er" in city's pop-up keeps the two cities
// whose names hold it, in that order; the reopened project shows the live
// sheet so again, filled by the server.
TEST_F(MainRoadWindow, ADroppedCsvBecomesALiveSheetThatIsSortedAndFilteredFromItsColumnPopUps)
{
    if (SetUpStopped())
        return;
    const fs::path copy = tarvo::test::ScratchDir("road_sorted") / "Project";
    std::string liveSheet;
    bool signedIn = false, shown = false, sortPopUp = false, sorted = false, filterPopUp = false, typed = false,
         filtered = false, saved = false;
    ImportWalk walk;
    int64_t liveRows = -1;
    std::vector<std::vector<std::string>> before, afterSort, afterFilter;
    std::vector<int> sortDir;
    std::string search;
    {
        Tarvo::Program program;
        liveSheet = OpenNew(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            const auto quit = [&] { program.RequestQuit(); };
            if (!(signedIn = SignIn(*pipelines, server.Port())))
                return quit();
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            AppCore::DataSheet* pane =
                DropAndUpload(program, pointer, csv.string(), "dropped_cities", liveSheet, walk, liveRows);
            if (!(shown = pane != nullptr))
                return quit();
            frames::OnMain(*pipelines, [&] { before = ShownRows(*pane, 3); });

            // "Sort Z to A", the pop-up's second button, on people.
            const glm::vec2 sortAt = OpenColumnPopUp(*pipelines, pointer, *pane, 1);
            if (!(sortPopUp = sortAt.x >= 0))
                return quit();
            pointer.Click(sortAt.x + 60, sortAt.y + 52);
            sorted = frames::WaitFor(*pipelines, [&] {
                return pane->JobStatus.load() == 0 && pane->Config && !pane->Config->SortDir.empty() &&
                       pane->Frad.SortState == -1 && pane->RowCount == 4;
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                sortDir = pane->Config ? pane->Config->SortDir : std::vector<int>{};
                afterSort = ShownRows(*pane, 3);
            });
            if (!sorted)
                return quit();

            // City's pop-up: "er" typed into its search field, then OK.
            const glm::vec2 filterAt = OpenColumnPopUp(*pipelines, pointer, *pane, 0);
            if (!(filterPopUp = filterAt.x >= 0))
                return quit();
            pointer.Click(filterAt.x + 120, filterAt.y + 82);
            frames::WaitFor(*pipelines, [] { return Blocks::FM()->HasFocus(70); });
            typed = pointer.Type("er", [] { return UILib::UILibCTX->textInput.inputText.size(); });
            frames::OnMain(*pipelines, [&] { search = UILib::UILibCTX->textInput.inputText; });
            pointer.Click(filterAt.x + 167 + 35, filterAt.y + 356 + 12);
            filtered = frames::WaitFor(*pipelines, [&] {
                return pane->JobStatus.load() == 0 && pane->Config && !pane->Config->FilterCol.empty() &&
                       pane->RowCount == 2;
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                afterFilter = ShownRows(*pane, 3);
                saved = filtered && SaveProjectCopy(copy);
            });
            quit();
        });
        program.Run();
        watcher.join();
        SERVER->Disconnect();
    }
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(walk.uploaded) << "the dropped file went through the import: reviewed " << walk.reviewed
                               << ", listed " << walk.pageListed;
    ASSERT_TRUE(walk.finished) << "Finish closes the import";
    ASSERT_TRUE(shown) << liveSheet << " shows the server's four rows (" << liveRows << ")";
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(before, (Rows{{"Oslo", "700000", "454.5"},
                            {"Bergen", "285000", "465.25"},
                            {"Tromso", "77000", "2521"},
                            {"Stavanger", "144000", "71.5"}}));
    ASSERT_TRUE(sortPopUp) << "a click on people's letter box opens its pop-up";
    ASSERT_TRUE(sorted) << "Sort Z to A sorted the live sheet";
    EXPECT_EQ(sortDir, std::vector<int>{-1});
    EXPECT_EQ(afterSort, (Rows{{"Oslo", "700000", "454.5"},
                               {"Bergen", "285000", "465.25"},
                               {"Stavanger", "144000", "71.5"},
                               {"Tromso", "77000", "2521"}}));
    ASSERT_TRUE(filterPopUp) << "a click on city's letter box opens its pop-up";
    EXPECT_TRUE(typed) << "the search field took the typed text";
    EXPECT_EQ(search, "er");
    ASSERT_TRUE(filtered) << "OK filtered the live sheet";
    EXPECT_EQ(afterFilter, (Rows{{"Bergen", "285000", "465.25"}, {"Stavanger", "144000", "71.5"}}));
    // The sheet's rows stay the server's: sorting and filtering are views.
    EXPECT_EQ(StoredRows("SELECT city FROM dropped_cities ORDER BY rowid"),
              (Rows{{"Oslo"}, {"Bergen"}, {"Tromso"}, {"Stavanger"}}));
    ASSERT_TRUE(saved);

    // Reopened, the live sheet is filled by the server again, sorted and filtered as it was left.
    bool reopenedIn = false, back = false;
    Rows reopened;
    int64_t rowsBack = -1;
    {
        Tarvo::Program program;
        ASSERT_TRUE(StartOnCopy(program, copy, liveSheet));
        Open(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            if ((reopenedIn = SignIn(*pipelines, server.Port()))) {
                frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
                AppCore::DataSheet* pane = LiveSheet(*pipelines, pointer, liveSheet, 2, rowsBack);
                if ((back = pane != nullptr))
                    frames::OnMain(*pipelines, [&] { reopened = ShownRows(*pane, 3); });
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        SERVER->Disconnect();
    }
    ASSERT_TRUE(reopenedIn);
    ASSERT_TRUE(back) << liveSheet << " shows " << rowsBack << " rows";
    EXPECT_EQ(reopened, afterFilter);
}

// The dashboards of the group "main" that the publish page's list from the
// server ("GDL") holds (main thread).
std::vector<std::string> ListedInMain(const Blocks::DashPublishPPGData& d)
{
    for (size_t g = 0; g < d.groups.size() && g < d.groupFirst.size() && g < d.groupCount.size(); ++g)
        if (d.groups[g] == "main")
            return {d.dashboards.begin() + d.groupFirst[g], d.dashboards.begin() + d.groupFirst[g] + d.groupCount[g]};
    return {};
}

// The live sheet's two first columns are charted from the new-chart menu,
// the chart's tab is dragged onto a new dashboard (accepting the warning
// about its live link), the dashboard is published to "main" and the
// project saved; after quitting, the reopened project shows the live sheet
// filled by the server again, the chart with its records, the dashboard
// with the chart in its pane, and the publish page lists the published
// dashboard from the server.
TEST_F(MainRoadWindow, ALiveSheetsChartOnAPublishedDashboardIsAllFoundBackAfterReopening)
{
    if (SetUpStopped())
        return;
    using Rows = std::vector<std::vector<std::string>>;
    const fs::path copy = tarvo::test::ScratchDir("road_reopen") / "Project";
    std::string liveSheet, chartSheet, publishLink;
    bool signedIn = false, shown = false, selected = false, barPage = false, charted = false, dashShown = false,
         warned = false, onDash = false, publishPage = false, published = false, saved = false;
    ImportWalk walk;
    int64_t liveRows = -1;
    std::vector<std::array<long, 2>> columns;
    std::vector<std::vector<std::string>> proposed;
    Rows records, stored;
    std::vector<std::string> leaves;
    {
        Tarvo::Program program;
        liveSheet = OpenNew(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            const auto quit = [&] { program.RequestQuit(); };
            if (!(signedIn = SignIn(*pipelines, server.Port())))
                return quit();
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            AppCore::DataSheet* sheet =
                DropAndUpload(program, pointer, csv.string(), "charted_cities", liveSheet, walk, liveRows);
            if (!(shown = sheet != nullptr))
                return quit();

            // city and people selected by a drag over their header cells.
            glm::vec2 from{0, 0}, to{0, 0};
            frames::OnMain(*pipelines, [&] {
                const auto middle = [&](size_t c) {
                    return glm::vec2{sheet->CellRect.Min.x +
                                         float((sheet->ColumnPositions[c] + sheet->ColumnPositions[c + 1]) / 2 -
                                               sheet->ScrollX),
                                     sheet->SheetRect.Min.y + float(sheet->HeaderHeight) / 2};
                };
                from = middle(0);
                to = middle(1);
            });
            pointer.MoveTo(from.x, from.y);
            pointer.Press();
            pointer.MoveTo((from.x + to.x) / 2, to.y);
            pointer.MoveTo(to.x, to.y);
            pointer.Release();
            selected = frames::WaitFor(*pipelines, [&] {
                columns = sheet->ColSelections;
                return columns == std::vector<std::array<long, 2>>{{0, 1}};
            });
            if (!selected)
                return quit();

            // As the button bar's "New Chart" does; its third row makes vertical bars.
            frames::OnMain(*pipelines, [] {
                Blocks::FM()->SetFocus(23, "Popup_NewChart");
                AppCore::ADIO->PopUpAnchor = {200, 61};
            });
            if (frames::WaitFor(*pipelines, [] { return Blocks::FM()->HasFocus(23); }) &&
                frames::WaitFrames(*pipelines, 3))
                pointer.Click(280, 61 + 35 * 2 + 17);
            barPage = frames::WaitFor(*pipelines, [] {
                const Blocks::PropertyPage* page = ShownPage("Edit Bar Chart");
                return page && page->form;
            });
            if (!barPage)
                return quit();
            frames::WaitFrames(*pipelines, 3);
            glm::vec2 create{0, 0};
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& page = *ShownPage("Edit Bar Chart");
                auto* d = static_cast<Blocks::BarChartPPGData*>(page.dataStack.back());
                for (const auto& section : d->SeriesList.Sections)
                    proposed.push_back(section->Texts);
                create = {page.pos.x + page.size.x - 79 + 35, page.pos.y + page.size.y - 34 + 12};
            });
            pointer.Click(create.x, create.y);
            AppCore::ChartSheet* chart = nullptr;
            charted = frames::WaitFor(*pipelines, [&] {
                chartSheet = RoadBarSheet();
                chart = chartSheet.empty() ? nullptr : AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
                return chart && chart->Linked && chart->Layout && chart->Layout->Initialized &&
                       !ShownPage("Edit Bar Chart");
            });
            if (!charted)
                return quit();
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] { records = BarRecords(*chart); });

            // A new dashboard, as the tab bar's new sheet makes one.
            frames::OnMain(*pipelines, [] {
                Blocks::SMGR()->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1);
            });
            AppCore::ChartSheet* dashPane = dashboard_window::WaitForDashboard(*pipelines);
            if (!(dashShown = DashEditor(dashPane) != nullptr))
                return quit();
            glm::vec2 tab{0, 0}, root{0, 0};
            bool tabFound = false;
            frames::OnMain(*pipelines, [&] {
                tabFound = dashboard_window::TabCentre(chartSheet, tab);
                ImRect r = DashEditor(dashPane)->PaneRect(0);
                r.Translate(ImVec2(dashPane->posX, dashPane->posY));
                r.Max.y = std::min(r.Max.y, dashPane->posY + dashPane->sizeY);
                root = {(r.Min.x + r.Max.x) / 2, (r.Min.y + r.Max.y) / 2};
            });
            if (!tabFound)
                return quit();
            pointer.MoveTo(tab.x, tab.y);
            pointer.Press();
            for (int step = 1; step <= 6; ++step)
                pointer.MoveTo(tab.x + (root.x - tab.x) * float(step) / 6, tab.y + (root.y - tab.y) * float(step) / 6);
            frames::WaitFrames(*pipelines, 3);
            pointer.Release();
            // The chart reads a live sheet: the dashboard asks first.
            glm::vec2 yes{0, 0};
            warned = frames::WaitFor(*pipelines, [&] { return Blocks::FM()->HasFocus(30, "DashLiveDFWarning"); });
            if (!warned)
                return quit();
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                const AppCore::AppDataIO& hub = *AppCore::ADIO;
                const float h = Blocks::ProceedBoxHeight(hub.ErrorText);
                const glm::vec2 at{0.5f * (hub.WindowSize[0] - 400), 0.4f * (hub.WindowSize[1] - h)};
                yes = {at.x + 321 + 35, at.y + h - 34 + 12};
            });
            pointer.Click(yes.x, yes.y);
            onDash = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = DashEditor(dashPane);
                leaves = editor ? DashLeafSheets(*editor->Dashboard()) : std::vector<std::string>{};
                return leaves == std::vector<std::string>{chartSheet};
            });
            if (!onDash)
                return quit();

            // Published to "main" under a new name with a click on PUBLISH.
            if (!(publishPage = PublishAs(*pipelines, pointer, "road-dash", published, publishLink)))
                return quit();

            // The project saved (the dashboard's file is written on a quiet
            // frame) and kept for the reopening; then the program quits.
            saved = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = DashEditor(dashPane);
                return editor && !editor->Dashboard()->Modified;
            });
            frames::OnMain(*pipelines, [&] { saved = saved && SaveProjectCopy(copy); });
            quit();
        });
        program.Run();
        watcher.join();
        SERVER->Disconnect();
    }
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(walk.uploaded) << "reviewed " << walk.reviewed << ", listed " << walk.pageListed;
    ASSERT_TRUE(walk.finished) << "Finish closes the import";
    ASSERT_TRUE(shown) << liveSheet << " shows the server's four rows (" << liveRows << ")";
    ASSERT_TRUE(selected) << "the header drag selects city and people: " << columns.size() << " ranges";
    ASSERT_TRUE(barPage) << "the menu's vertical bars open Edit Bar Chart";
    const std::string a = "=" + liveSheet + "!A:A", b = "=" + liveSheet + "!B:B";
    ASSERT_EQ(proposed.size(), 1u) << "one series: people, labelled by city";
    ASSERT_TRUE(charted) << "Create makes the bar chart sheet";
    EXPECT_EQ(records, (Rows{{"people", b, a}}));
    ASSERT_TRUE(dashShown);
    ASSERT_TRUE(warned) << "a chart of a live sheet dropped on a dashboard asks first";
    ASSERT_TRUE(onDash) << "Yes puts the chart in the dashboard's pane";
    ASSERT_TRUE(publishPage) << "the publish page opens on the server's groups";
    ASSERT_TRUE(published) << "the publish opens the dashboard's address";
    EXPECT_EQ(publishLink, "http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/main/road-dash");
    {
        DataServer::SqliteStore store;
        std::string error, document;
        ASSERT_TRUE(store.Open(server.DataFolder(), error)) << error;
        EXPECT_TRUE(store.GetDashboard("main", "road-dash", document)) << "the server keeps the dashboard";
    }
    ASSERT_TRUE(saved);

    // The saved project opened again and signed in.
    bool reopenedIn = false, dashBack = false, liveBack = false, listed = false, chartBack = false;
    Rows liveCells, recordsBack;
    std::vector<std::string> leavesBack, serverList;
    int64_t rowsBack = -1;
    {
        Tarvo::Program program;
        ASSERT_TRUE(StartOnCopy(program, copy, "Dash"));
        Open(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            const auto quit = [&] { program.RequestQuit(); };
            if (!(reopenedIn = SignIn(*pipelines, server.Port())))
                return quit();
            AppCore::ChartSheet* dashPane = dashboard_window::WaitForDashboard(*pipelines);
            dashBack = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = DashEditor(dashPane);
                leavesBack = editor ? DashLeafSheets(*editor->Dashboard()) : std::vector<std::string>{};
                return !leavesBack.empty() && !leavesBack.front().empty();
            });
            if (Blocks::DashPublishPPGData* publish = OpenPublishPage(*pipelines)) {
                frames::OnMain(*pipelines, [&] { serverList = ListedInMain(*publish); });
                listed = true;
                frames::OnMain(*pipelines, [] { Blocks::CloseDashListPage("Publish Dashboard"); });
            }
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            AppCore::DataSheet* sheet = LiveSheet(*pipelines, pointer, liveSheet, 4, rowsBack);
            if ((liveBack = sheet != nullptr))
                frames::OnMain(*pipelines, [&] { liveCells = ShownRows(*sheet, 2); });
            // The chart, shown with a click on its tab, reads its records again.
            AppCore::ChartSheet* chart = nullptr;
            chartBack = ClickTab(*pipelines, pointer, chartSheet) && frames::WaitFor(*pipelines, [&] {
                chart = AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
                return chart && chart->Linked && chart->Layout && chart->Layout->Initialized;
            });
            if (chartBack)
                frames::OnMain(*pipelines, [&] { recordsBack = BarRecords(*chart); });
            quit();
        });
        program.Run();
        watcher.join();
        SERVER->Disconnect();
    }
    ASSERT_TRUE(reopenedIn);
    EXPECT_TRUE(dashBack);
    EXPECT_EQ(leavesBack, std::vector<std::string>{chartSheet}) << "the dashboard's pane shows the chart again";
    ASSERT_TRUE(chartBack) << "the chart's tab shows the chart again";
    EXPECT_EQ(recordsBack, records) << "the chart keeps its records";
    ASSERT_TRUE(listed) << "the publish page opens again";
    EXPECT_EQ(serverList, std::vector<std::string>{"road-dash"}) << "the server lists the published dashboard";
    ASSERT_TRUE(liveBack) << liveSheet << " is filled by the server again (" << rowsBack << " rows)";
    EXPECT_EQ(liveCells,
              (Rows{{"Oslo", "700000"}, {"Bergen", "285000"}, {"Tromso", "77000"}, {"Stavanger", "144000"}}));
}


// A live sheet beside a text card on a dashboard, published from the window,
// opens in a headless chromium for another account of the group: the panes
// where the desktop lays them out, the card's text and the server's rows.
TEST_F(MainRoadWindow, ALiveSheetsTableOnAPublishedDashboardOpensInABrowser)
{
    if (SetUpStopped())
        return;
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    struct Box {
        std::string name;
        double x = 0, y = 0, w = 0, h = 0;
    };
    std::string liveSheet, publishLink;
    bool signedIn = false, shown = false, dashShown = false, onDash = false, published = false;
    ImportWalk walk;
    int64_t liveRows = -1;
    std::vector<Box> desktop;
    {
        Tarvo::Program program;
        liveSheet = OpenNew(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            const auto quit = [&] { program.RequestQuit(); };
            if (!(signedIn = SignIn(*pipelines, server.Port())))
                return quit();
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            if (!(shown = DropAndUpload(program, pointer, csv.string(), "web_cities", liveSheet, walk, liveRows)))
                return quit();
            frames::OnMain(*pipelines, [] {
                Blocks::SMGR()->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1);
            });
            AppCore::ChartSheet* dashPane = dashboard_window::WaitForDashboard(*pipelines);
            if (!(dashShown = DashEditor(dashPane) != nullptr))
                return quit();
            // Split as the split menu's 25% / 75% does; the left pane a text card.
            glm::vec2 tab{0, 0}, right{0, 0};
            bool tabFound = false;
            frames::OnMain(*pipelines, [&] {
                CDR_Dashboard* editor = DashEditor(dashPane);
                editor->SplitPane(0, 5);
                CLO_Dashboard& dash = *editor->Dashboard();
                dash.PaneNodes[1].Type = "Text";
                dash.PaneNodes[1].Text = "Cities\x13" "BS18";
                dash.PaneNodes[1].Text2 = "from the server";
                dash.Modified = true;
                tabFound = dashboard_window::TabCentre(liveSheet, tab);
                ImRect r = editor->PaneRect(2);
                r.Translate(ImVec2(dashPane->posX, dashPane->posY));
                r.Max.y = std::min(r.Max.y, dashPane->posY + dashPane->sizeY);
                right = {(r.Min.x + r.Max.x) / 2, (r.Min.y + r.Max.y) / 2};
            });
            if (!tabFound)
                return quit();
            pointer.MoveTo(tab.x, tab.y);
            pointer.Press();
            for (int step = 1; step <= 6; ++step)
                pointer.MoveTo(tab.x + (right.x - tab.x) * float(step) / 6,
                               tab.y + (right.y - tab.y) * float(step) / 6);
            frames::WaitFrames(*pipelines, 3);
            pointer.Release();
            onDash = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = DashEditor(dashPane);
                return editor && DashLeafSheets(*editor->Dashboard()) == std::vector<std::string>{"", liveSheet};
            });
            if (!onDash)
                return quit();
            frames::OnMain(*pipelines, [&] {
                for (const DPaneNode& node : DashEditor(dashPane)->Dashboard()->PaneNodes)
                    if (node.Children.empty())
                        desktop.push_back({node.Name, node.X, node.Y, node.W, node.H});
            });
            PublishAs(*pipelines, pointer, "web-dash", published, publishLink);
            quit();
        });
        program.Run();
        watcher.join();
        SERVER->Disconnect();
    }
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(shown) << liveSheet << " (" << liveRows << " rows)";
    ASSERT_TRUE(dashShown);
    ASSERT_TRUE(onDash) << "the live sheet's tab dropped on the right pane";
    ASSERT_TRUE(published);
    ASSERT_EQ(publishLink, "http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/main/web-dash");
    ASSERT_EQ(desktop.size(), 2u);

    const std::string shot = tarvo::test::ShotPath("web_road_dashboard.png");
    const std::string report = tarvo::test::HeadlessBrowser({"view", publishLink, "bea", "bea-pw", shot});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view ready;
    EXPECT_EQ(page["ready"].get(ready), simdjson::SUCCESS);
    EXPECT_EQ(ready, "1") << report;
    simdjson::dom::array panes;
    ASSERT_EQ(page["panes"].get(panes), simdjson::SUCCESS) << report;
    std::vector<Box> browser;
    std::string cardText;
    for (simdjson::dom::element p : panes) {
        Box box;
        std::string_view name, text;
        (void)p["name"].get(name);
        (void)p["text"].get(text);
        (void)p["x"].get(box.x);
        (void)p["y"].get(box.y);
        (void)p["w"].get(box.w);
        (void)p["h"].get(box.h);
        box.name = std::string(name);
        if (box.name == desktop[0].name)
            cardText = std::string(text);
        browser.push_back(box);
    }
    ASSERT_EQ(browser.size(), desktop.size()) << report;
    for (size_t i = 0; i < desktop.size(); ++i) {
        SCOPED_TRACE(desktop[i].name);
        EXPECT_EQ(browser[i].name, desktop[i].name);
        EXPECT_NEAR(browser[i].x, desktop[i].x, 0.51) << "laid out as on the desktop";
        EXPECT_NEAR(browser[i].y, desktop[i].y, 0.51);
        EXPECT_NEAR(browser[i].w, desktop[i].w, 0.51);
        EXPECT_NEAR(browser[i].h, desktop[i].h, 0.51);
    }
    EXPECT_NE(cardText.find("Cities"), std::string::npos) << cardText;
    EXPECT_NE(cardText.find("from the server"), std::string::npos) << cardText;
    std::vector<std::vector<std::string>> cells;
    simdjson::dom::array rows;
    ASSERT_EQ(page["cells"].get(rows), simdjson::SUCCESS) << report;
    for (simdjson::dom::element row : rows) {
        cells.emplace_back();
        simdjson::dom::array values;
        if (row.get(values) == simdjson::SUCCESS)
            for (simdjson::dom::element cell : values) {
                std::string_view text;
                (void)cell.get(text);
                cells.back().push_back(std::string(text));
            }
    }
    ASSERT_EQ(cells.size(), 4u) << report;
    EXPECT_EQ(cells[0][0], "Oslo") << report;
    EXPECT_EQ(cells[3][0], "Stavanger") << report;
    EXPECT_EQ(cells[1][1], "285000") << report;
}

} // namespace
