// Publishing one dashboard sheet: the progress box, the copy of what the job
// reads, the ordered job that exports and sends the "PDA" request, and its
// reply.
#include "dashboards/files/IO_Dashboard.h"

#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/files/PublishWarnings.h"
#include "data/geo/GeoCacheFile.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/BrowserOpen.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "client/ServerConnect.h"
#include "server/ServerWebAddress.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIStatus.h"

namespace fs = std::filesystem;

namespace {

// Publishes a dashboard in two stages. PublishDash opens the progress box, copies what is needed
// into a PublishSnapshot and queues an ordered job; that job builds the document through
// ExportDash, sends it with its map caches and asset files, and then runs the warnings check. The
// job does not touch the interface itself: the progress and status functions post their changes
// back as main jobs. The server's reply arrives in the PDA callbacks, which open the dashboard's
// address in the browser or tell the user why it was refused.
std::string PublishFocusName(const std::string& sheet) { return "PDA_" + sheet; }

void SuccessCallbackPDA(ByteStream&, std::shared_ptr<void> data)
{
    // The pointer must be the string that ExportDash registered with the request, as the cast from
    // void checks nothing. With no data, no page is opened.
    if (auto* link = static_cast<std::string*>(data.get()))
        Blocks::OpenInBrowser(*link);
}

// The publish request has no use for a refusal except telling the user why.
void FailureCallbackPDA(std::string error, std::shared_ptr<void> data)
{
    std::string text = "Dashboard not published";
    // With both parts present the text reads like "Dashboard not published: Group/Name - error".
    if (auto* name = static_cast<std::string*>(data.get()))
        text += ": " + *name;
    if (!error.empty())
        text += " - " + error;
    PublishStatus(text, 0xFF0000);
}

} // namespace

void LogBoth(const std::string& text)
{
    LogManager::Project << text;
    LogManager::Global << text;
}

void PublishShowProgress(const std::string& sheet, float fraction)
{
    if (!TPOOL)
        return;
    // Sheet and fraction are captured by value, because the job may run after the caller's
    // variables are gone.
    TPOOL->PushMainJob([sheet, fraction] {
        Blocks::FocusManager* focus = Blocks::FM();
        // The box may have been closed or may now belong to another sheet by the time the job
        // runs; the update is then dropped.
        if (!focus || !focus->HasFocus(36, PublishFocusName(sheet)))
            return;
        Blocks::PopUpRecords& box = Blocks::PopUpData();
        if (fraction > box.progressFraction && fraction < 0.99f)
            box.progressFraction = fraction;
    });
}

void PublishFinishProgress(const std::string& sheet, const std::string& status)
{
    if (!TPOOL)
        return;
    TPOOL->PushMainJob([sheet, status] {
        Blocks::FocusManager* focus = Blocks::FM();
        // Updates stop below 0.99, so this is what completes the bar. A status is shown even if
        // the box has gone, and an empty one shows nothing.
        if (focus && focus->HasFocus(36, PublishFocusName(sheet)))
            Blocks::PopUpData().progressFraction = 1.0f;
        if (!status.empty())
            UILib::UISetFormattedTimedStatusMessage(status, 0xFFFFFF, 0xFF0000, 0, 5.0, "");
    });
}

void PublishStatus(const std::string& text, int color)
{
    if (!TPOOL)
        return;
    TPOOL->PushMainJob([text, color] {
        UILib::UISetFormattedTimedStatusMessage(text, color == 0xFF0000 ? 0xFFFFFF : 0x000000, color, 0, 3.0, "");
    });
}

std::shared_ptr<PublishSnapshot> IO_Dashboard::TakeSnapshot(const std::string& sheet, const std::string& name,
                                                            const std::string& group)
{
    auto snapshot = std::make_shared<PublishSnapshot>();
    snapshot->Sheet = sheet;
    snapshot->Name = name;
    snapshot->Group = group;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (sheets) {
        // The dashboard's file must hold what the user sees: a shown
        // dashboard is saved now, here on the main thread.
        if (Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet); config && config->IsDashboard())
            if (CLO_Base* layout = ChartSheetLayout(config))
                layout->SaveChart(true);
        for (Blocks::ChartSConfig* config : sheets->ChartSheets) {
            PublishSnapshot::Chart chart;
            // Configurations are copied by value, so the job can read them while the user goes on
            // editing the sheets.
            chart.Config = *config;
            chart.FullPath = sheets->GetFullPath(config->Path);
            chart.Sources = CLO_Base::GetSources(config->Name);
            fs::path folder;
            // A chart without an asset folder keeps an empty path, which ExportDash takes as
            // nothing to send.
            if (sheets->GetAssetFolder(config->Name, folder))
                chart.AssetFolder = folder;
            snapshot->Charts.emplace(config->Name, std::move(chart));
        }
        for (Blocks::DataSConfig* config : sheets->DataSheets)
            snapshot->DataSheets.emplace(config->Name, *config);
        for (Blocks::WorkSConfig* config : sheets->WorkSheets)
            snapshot->WorkSheets.emplace(config->Name, *config);
        snapshot->ChartFolder = sheets->ChartFolder();
        snapshot->DataFolder = sheets->DataFolder();
    }
    if (AppCore::ADIO) {
        snapshot->TabNames = AppCore::ADIO->SavedSettings.TabNames;
        snapshot->TabTypes = AppCore::ADIO->SavedSettings.TabTypes;
    }
    if (GlobalGraph* graph = DataGraph()) {
        // The graph is rebuilt if it does not validate, before its nodes are copied, because the
        // export cuts its part from this copy.
        if (!graph->ValidateGraph())
            graph->BuildGraph();
        snapshot->GraphNodes = graph->Nodes;
        for (const GGNode& node : graph->Nodes)
            if (node.Type == GGNode::Live || node.Type == GGNode::CrossLink)
                snapshot->StepCode[node.Name] = Blocks::DataframeEditors::GetFormulaString(node.Name);
    }
    if (SERVER) {
        snapshot->Secure = SERVER->m_secure;
        snapshot->Host = SERVER->Host();
        snapshot->Port = SERVER->Port();
        snapshot->ServerKind = SERVER->m_serverKind.load();
    }
    if (Blocks::FocusManager* focus = Blocks::FM())
        snapshot->ProgressShown = focus->HasFocus(36, PublishFocusName(sheet));
    return snapshot;
}

void IO_Dashboard::PublishDash(const std::string& sheet, const std::string& name, const std::string& group)
{
    PublishNames& names = PublishState();
    names.PublishSheet = sheet;
    names.PublishGroup = group;
    names.PublishName = name;

    Blocks::PopUpRecords& box = Blocks::PopUpData();
    box.progressTitle = "Publishing Dashboard";
    box.progressDetail = "Publishing " + sheet + " to " + group + "/" + name;
    const fs::path app = AppCore::ADIO ? AppCore::ADIO->AppFolder : fs::path();
    box.progressImagePath = (app / "Data" / "Publish_Dashboard.jpg").string();
    int width = 0, height = 0, components = 0;
    // stbi_info reads the dimensions without decoding the picture and returns 0 when it cannot, in
    // which case size and scale stay as they were.
    if (stbi_info(box.progressImagePath.c_str(), &width, &height, &components)) {
        box.progressImageSize = {static_cast<float>(width), static_cast<float>(height)};
        box.progressImageScale = 0.25f;
    }
    // Must go back to zero, since PublishShowProgress only raises the value and a finished publish
    // leaves it at 1.
    box.progressFraction = 0.0f;
    if (Blocks::FocusManager* focus = Blocks::FM())
        focus->SetFocus(36, PublishFocusName(sheet));

    std::shared_ptr<const PublishSnapshot> snapshot = TakeSnapshot(sheet, name, group);
    // The lambda shares ownership of the snapshot, which therefore lives until the job is done.
    if (TPOOL)
        (void)TPOOL->PushOrderedJob([snapshot] { ImplPublishDash(snapshot); });
}

void IO_Dashboard::ImplPublishDash(std::shared_ptr<const PublishSnapshot> snapshot)
{
    {
        IO_Dashboard exporter;
        std::string stopReason;
        // Only a false return is finished here with its reason; after a true one ExportDash has
        // already finished the box.
        if (!exporter.ExportDash(*snapshot, stopReason))
            PublishFinishProgress(snapshot->Sheet, stopReason);
    }
    // Runs whether or not the export succeeded, after the exporter and its collections have been
    // destroyed.
    PublishWarnings::Checker().Run(*snapshot);
}

std::string IO_Dashboard::WebAddress(const PublishSnapshot& snapshot)
{
    return ServerWeb::DashboardAddress(snapshot.Secure, snapshot.Host, snapshot.Port, snapshot.ServerKind,
                                       snapshot.Group, snapshot.Name);
}

bool IO_Dashboard::ExportDash(const PublishSnapshot& snapshot, std::string& stopReason)
{
    ByteStream document(false);
    // Has to run first: it fills GeoCacheNames and ExportedCharts, which the rest of this method
    // goes through.
    if (!BuildDocument(snapshot, document, stopReason))
        return false;
    if (!SERVER || ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn) {
        stopReason = "Dashboard not published: not signed in to the server";
        return false;
    }
    // The server refuses a map cache that does not read or whose shapes
    // number features it does not hold: said here, before anything is sent.
    for (const std::string& name : GeoCacheNames) {
        const fs::path path = snapshot.ChartFolder / (name + ".geo");
        std::error_code missing;
        // A layer without a cache file does not stop the publish; the packing loop below leaves it
        // out too.
        if (!fs::exists(path, missing))
            continue;
        GeoCache cache;
        std::string why = "it does not read as a map cache";
        // The text set above stands when the cache cannot be read; the feature check runs only
        // after a successful read and is handed why for its own reason.
        if (!GeoReadCache(path.string(), cache) || !GeoCheckCacheFeatures(cache, why)) {
            stopReason = "Dashboard not published: the map cache " + name + " cannot be published: " + why;
            return false;
        }
    }
    const std::string msid = ServerConnect::GenerateMSID("PDA");
    // The id ties the reply to these callbacks, and they are registered before the request goes
    // out so that a reply finds them. Each owns its string.
    SERVER->AddSuccessCallback(msid, &SuccessCallbackPDA, std::make_shared<std::string>(WebAddress(snapshot)));
    SERVER->AddFailureCallback(msid, &FailureCallbackPDA,
                               std::make_shared<std::string>(snapshot.Group + "/" + snapshot.Name));
    ByteStream request = ServerConnect::InitBStream("PDA", msid);
    request.AddString("Name", snapshot.Name);
    request.AddString("Group", snapshot.Group);
    request.AddStream("Dash", document);

    // The files are mapped only while their record is built.
    if (!GeoCacheNames.empty()) {
        std::vector<std::string> geoNames;
        MappedFiles geoFiles;
        for (const std::string& name : GeoCacheNames) {
            // A name is listed only if its file was added, so position i in GeoNames and in
            // GeoData means the same layer.
            if (!geoFiles.Add(snapshot.ChartFolder / (name + ".geo")))
                continue;
            geoNames.push_back(name);
            Step();
        }
        request.AddStringVector("GeoNames", geoNames);
        geoFiles.AddRecord(request, "GeoData");
    }
    std::vector<std::string> assetNames;
    MappedFiles assetFiles;
    for (const std::string& chartName : ExportedCharts) {
        const PublishSnapshot::Chart* chart = snapshot.FindChart(chartName);
        std::error_code error;
        if (chart && !chart->AssetFolder.empty() && fs::is_directory(chart->AssetFolder, error)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(chart->AssetFolder, error)) {
                // Only regular files directly in the folder are taken, not those in subfolders. A
                // file that cannot be added is skipped together with its name, which keeps
                // AssetNames and AssetData in step.
                if (!entry.is_regular_file(error) || !assetFiles.Add(entry.path()))
                    continue;
                const std::string file = entry.path().filename().string();
                // The dashboard's own files go by bare name and those of a chart under the chart's
                // name: logo.png of chart Sales becomes Sales/logo.png, so equal file names in two
                // charts stay apart.
                assetNames.push_back(chartName == snapshot.Sheet ? file : chartName + "/" + file);
            }
        }
        Step();
    }
    if (!assetNames.empty()) {
        request.AddStringVector("AssetNames", assetNames);
        assetFiles.AddRecord(request, "AssetData");
    }
    // The request has its record by now, so the mappings are released before the send.
    assetFiles.Clear();
    const bool sent = SERVER->SendMsg(request);
    PublishFinishProgress(snapshot.Sheet, sent ? std::string() : "Dashboard not published: the server connection is not open");
    // True even if the send failed, because the box and the message were dealt with just above;
    // false would make ImplPublishDash finish the box a second time with an empty reason.
    return true;
}
