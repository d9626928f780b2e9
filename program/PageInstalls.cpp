// The property pages as the window chrome, the chart panes and the data hub
// reach them: the page loop in the overlay, the colour page of the button
// bar, the pages the bars open by name, the current colour theme of the
// charts and the recording of recent themes.
#include "program/Composition.h"

#include "app/TUI_PaneBase.h"
#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "charts/base/ChartSeams.h"
#include "core/basics/Report.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dashboards/files/PublishWarnings.h"
#include "dataframe/graph/DF_Graph.h"
#include "import/guided/GuidedImportSeams.h"
#include "pages/server/AssetRequests.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/sheet/ColumnSettingsPage.h"
#include "pages/server/ConnectPage.h"
#include "pages/sheet/DFSummaryPage.h"
#include "pages/map/Geo2DPage.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/server/UploadTablePage.h"
#include "pages/server/ConnectRules.h"
#include "pages/sheet/EditColumnPage.h"
#include "pages/sheet/ImageViewerPage.h"
#include "pages/server/LoginPage.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/server/PublishLogPage.h"
#include "pages/sheet/TableFormatPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/SelectColorPage.h"
#include "pages/frame/ThemeRows.h"
#include "pages/chart/TickKeyFramePages.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/chrome/Overlay.h"
#include "client/ServerConnect.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace Tarvo {

namespace {

// ---- Live sheets read again after this program uploads over their table ----

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The live sheets whose query is a plain select from that table, in graph order.
std::vector<std::string> LiveSheetsReading(const GlobalGraph& graph, const std::string& alias,
                                           const std::string& database, const std::string& table)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < graph.NodeCount(); ++i) {
        std::string a, d, t;
        if (graph.GetDBInfo(i, a, d, t) && SameName(a, alias) && SameName(d, database) && SameName(t, table))
            names.push_back(graph.Nodes[size_t(i)].Name);
    }
    return names;
}

// The import's Finish after an upload: a live sheet of the project that
// reads the table already shows it (the upload reads it again, above), so a
// Finish over the same table again and again makes no copies of it; only a
// table the project does not read yet gets a new live sheet.
std::string LiveSheetOfUploadedTable(const std::string& alias, const std::string& database, const std::string& table)
{
    const GlobalGraph* graph = DataGraph();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (graph && sheets)
        for (const std::string& name : LiveSheetsReading(*graph, alias, database, table))
            if (sheets->GetDSheetP(name)) {
                Report::Info("The table " + alias + "/" + database + "/" + table + " is read by the live sheet " +
                             name + " already: no other one is made");
                return name;
            }
    return Blocks::RequestLiveData(alias, database, table);
}

// The sheets still to read. The graph runs one live query at a time: each
// sheet waits for the run before it (a Run the user pressed meanwhile
// included) to end, which every run does (its reply, its failure or the
// reply's time-out), so the frames go on and none is polled for.
struct LiveRereads {
    std::vector<std::string> names;
    size_t next = 0;
};

// Main thread.
void StepRereads(const std::shared_ptr<LiveRereads>& rereads)
{
    GlobalGraph* graph = DataGraph();
    if (!graph || rereads->next >= rereads->names.size())
        return;
    if (!graph->Evaluating.load())
        graph->EvalNodeByName(rereads->names[rereads->next++]);
    if (rereads->next < rereads->names.size())
        graph->WhenIdle([rereads] { StepRereads(rereads); });
}

// Main thread: the live sheets reading the uploaded table run their query
// again, so the program shows what the server now holds, as the web does.
void ReadLiveSheetsAgain(const std::string& alias, const std::string& database, const std::string& table)
{
    GlobalGraph* graph = DataGraph();
    if (!graph)
        return;
    auto rereads = std::make_shared<LiveRereads>();
    rereads->names = LiveSheetsReading(*graph, alias, database, table);
    if (rereads->names.empty())
        return;
    std::string names;
    for (const std::string& name : rereads->names)
        names += (names.empty() ? "" : ", ") + name;
    Report::Info("Uploaded " + alias + "/" + database + "/" + table + ": the live sheets reading it are read again: " +
                 names);
    StepRereads(rereads);
}

// Every page the tab, button and bottom bars open by name.
const char* const kBarPages[] = {"Connect",  "CrossLink",   "ServerRecipe", "InspectGraph", "ColorTheme",
                                 "ChartSettings", "Layout",  "Animation",    "NumberFormat", "SetArea",
                                 "DashBrowser",   "DashExplore", "DashPublish", "DashLayout", "Help",
                                 "Settings",      "Log"};

// The chart type stored with a chart sheet; the selected tab's when the
// name is empty (and nothing when that tab is not a chart sheet).
std::string ChartTypeOfSheet(const std::string& sheet)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return {};
    std::string name = sheet;
    if (name.empty()) {
        if (sheets->GetSelectedPaneType() != 3)
            return {};
        name = sheets->GetSelectedPane().front();
    }
    const Blocks::ChartSConfig* config = sheets->GetHSheetP(name);
    return config ? config->Type : std::string();
}

// The data sheet pane's page links, whether this process installed each,
// and what its stand-in leaves undone.
struct DataSheetPageLink {
    const char* missing;
    bool installed = false;
};
DataSheetPageLink gAssetRequestLink{"a live data sheet's media are not downloaded (copies already in its "
                                    "asset folder open)"};
DataSheetPageLink gImageViewerLink{"the image viewer page does not open"};
DataSheetPageLink gTableFormatLink{"the column menu's table format page does not open"};
DataSheetPageLink gEditColumnLink{"the column menu's edit column page does not open"};
DataSheetPageLink gColumnSettingsLink{"the column menu's column settings page does not open"};
DataSheetPageLink gSummaryLink{"the summary page does not open (the summary prints its six values)"};

} // namespace

void InstallPropertyPages(AppCore::AppDataIO& hub)
{
    AppCore::Overlay::links.drawPages = [](float w, float h) { Blocks::DrawPPGs(w, h); };
    Blocks::SetDockPaneLookup([](const std::string& pane, ImRect& rect) {
        AppCore::TUI_PaneBase* found =
            AppCore::PMPTR ? AppCore::PMPTR->layoutManager.GetPaneTrees().GetTUI(pane) : nullptr;
        if (!found)
            return false;
        rect = ImRect(found->posX, found->posY, found->posX + found->sizeX, found->posY + found->sizeY);
        return true;
    });
    Blocks::SetChartTypeLookup(&ChartTypeOfSheet);
    // A dropped shapefile or GeoJSON file opens the map editor on a new map.
    AppCore::Overlay::links.mapPageOpen = &Blocks::Geo2DPageIsOpen;
    AppCore::Overlay::links.openMapPage = [] { Blocks::OpenGeo2DPPG(""); };
    AppCore::Chrome().openPage = [](const std::string& page, const std::string& argument) {
        Blocks::OpenPageByName(page, argument);
    };
    AppCore::Chrome().openColorPage = [](int* colour, const std::string& subject, std::function<void(int)> change,
                                         std::function<void()> noChange) {
        Blocks::PropertyPage* page = Blocks::OpenSelectColorPPG(colour, nullptr, subject, -1);
        if (!page || page->dataStack.empty())
            return;
        auto* data = static_cast<Blocks::SelectColorPPGData*>(page->dataStack.back());
        data->changeFunction = std::move(change);
        data->noChangeFunction = std::move(noChange);
    };
    AppCore::ChartSheet::links.setCurrentTheme = [](const std::vector<int>& colours, const std::vector<int>& highlights,
                                                    float smooth, const std::string& themeName) {
        Blocks::SetCurrentTheme(colours, highlights, smooth, themeName);
    };
    AppCore::ChartSheet::links.themeHighlights = [] {
        return AppCore::ADIO ? AppCore::ADIO->ThemeSlots : std::vector<int>{};
    };
    hub.SyncRecentTheme = &Blocks::SyncRecentTheme;
    AppCore::DataSheet::links.openEditColumn = [](const std::string& sheet, int column) {
        Blocks::OpenEditColumnPPG(sheet, column);
    };
    gEditColumnLink.installed = true;
    AppCore::DataSheet::links.requestAsset = [](const std::string& sheet, long column, const std::string& path,
                                                char kind, Blocks::AssetBytes done) {
        Blocks::AssetSource source;
        if (Blocks::ResolveAssetSource(sheet, column, source))
            Blocks::RequestAsset(source, path, kind, std::move(done));
    };
    gAssetRequestLink.installed = true;
    AppCore::DataSheet::links.openImageViewer = [](const std::string& path) { Blocks::OpenImagePPG(path, 0); };
    gImageViewerLink.installed = true;
    AppCore::DataSheet::links.openTableFormat = [](const std::string& sheet, float x, float y) {
        Blocks::OpenTableFormatPPG(sheet, {x, y});
    };
    gTableFormatLink.installed = true;
    AppCore::DataSheet::links.openColumnSettings = [](const std::string& sheet, int column) {
        Blocks::OpenConditionFormatPPG(sheet, column);
    };
    gColumnSettingsLink.installed = true;
    // The pane summarises a stored column; the page is titled by its place.
    AppCore::DataSheet::links.showSummary = [](const std::string& sheet, int column,
                                               const std::array<std::string, 6>& texts) {
        if (Blocks::DFSummaryPPGData* d = Blocks::OpenDFSummaryPPG(sheet, Blocks::DisplayedColumn(sheet, column)))
            *d = {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
    };
    gSummaryLink.installed = true;
    CDR_Dashboard::links.openPaneEditor = [](const std::string& paneType) { Blocks::OpenDashPanePPG(paneType); };
    // The line chart's key-frame editor opens and closes its two pages.
    InstallTickKeyFramePages(
        {&Blocks::OpenTickDisplayDataPPG, &Blocks::OpenTickBoundsDataPPG, &Blocks::CloseTickKeyFramePagesFor});
    InstallServerPages();
}

void InstallLiveSheetRereads()
{
    // An upload ends on the network thread; the data graph is the main thread's.
    SetTableUploadedHook([](const std::string& alias, const std::string& database, const std::string& table) {
        if (!TPOOL)
            return;
        TPOOL->PushMainJob([alias, database, table] { ReadLiveSheetsAgain(alias, database, table); });
        AppCore::WakeMainLoop();
    });
}

void InstallServerPages()
{
    // Once after start-up, unless a connection is under way or the browser
    // sign-in is awaited.
    AppCore::Overlay::links.connectPageWanted = [] {
        const int status = ServerConnect::m_status.load();
        const int mode = SERVER ? SERVER->m_user.LoginKind : 0;
        return (status == ServerConnect::kStatusNone || status == ServerConnect::kStatusFailed ||
                status == ServerConnect::kStatusClosed) &&
               (mode == 0 || mode == 1);
    };
    AppCore::Overlay::links.openConnectPage = [] { Blocks::OpenConnectPPG(""); };
    GuidedImportSeams::SetConnectPage(&Blocks::OpenConnectPPG);
    Blocks::Continuations().openConnectServer = &Blocks::OpenConnectServerPPG;
    GuidedImportSeams::SetLiveData(&LiveSheetOfUploadedTable);
    GuidedImportSeams::SetUploadPage(
        [](Blocks::DataSConfig* config, const std::string& folder, const AppCore::AppMessage& continuation) {
            Blocks::OpenUploadTablePPG(config, folder, continuation);
        });
    // The page's UPLOAD copies the data sheet into the chosen server table in
    // pieces, with its media files, and answers the page's continuation.
    Blocks::SetTableUpload([](Blocks::DataSConfig* config, const std::string& alias, const std::string& database,
                              const std::string& table, const std::string& folder,
                              const AppCore::AppMessage& continuation) {
        IO_Dashboard().UploadToServerWDF(config, alias, database, table, folder, continuation);
    });

    // What the checks after a publish found.
    InstallPublishWarningsPage(&Blocks::OpenPublishLogPPG);
    if (AppCore::PipelineManager* pipelines = AppCore::PMPTR) {
        pipelines->seams.openLoginPage = [](int) { Blocks::OpenLoginPPG(); };
        pipelines->seams.signedIn = &Blocks::AskLiveDataAgain;
        pipelines->seams.loginPageInstalled = true;
    }
}

std::vector<std::string> DataSheetPageStandIns()
{
    std::string line;
    for (const DataSheetPageLink* link :
         {&gAssetRequestLink, &gImageViewerLink, &gTableFormatLink, &gEditColumnLink, &gColumnSettingsLink, &gSummaryLink})
        if (!link->installed)
            line += (line.empty() ? "" : "; ") + std::string(link->missing);
    if (line.empty())
        return {};
    return {"data sheet links: " + line};
}

std::vector<std::string> PageStandIns()
{
    std::vector<std::string> out;
    if (Blocks::TableUploadIsStandIn())
        out.emplace_back("server pages: UPLOAD on the upload page uploads nothing and answers FAIL (no table upload)");
    if (!CDR_Dashboard::links.openPaneEditor)
        out.emplace_back("dashboards: the pane menu's \"Settings\" and a double click on a pane open no pane editor");
    std::vector<std::string> missing;
    const std::vector<std::string>& built = Blocks::OpenablePageNames();
    for (const char* name : kBarPages)
        if (std::find(built.begin(), built.end(), name) == built.end())
            missing.emplace_back(name);
    if (missing.empty() || !AppCore::Chrome().openPage)
        return out;
    std::string line = "tab, button and bottom bars: these pages do not open yet:";
    for (const std::string& name : missing)
        line += " " + name;
    out.push_back(line);
    return out;
}

} // namespace Tarvo
