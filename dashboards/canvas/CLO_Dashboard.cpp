// The dashboard layout's lifecycle and its ".cdash" file.
#include "dashboards/canvas/CLO_Dashboard.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "data/looks/PaneSizeText.h"
#include "data/values/ByteStream.h"
#include "sheets/project/SheetManager.h"

namespace {

// The number after the last "_" of a pane name (the whole name without one);
// false when that text is not all digits or passes 32 bits.
bool PaneNumber(const std::string& name, uint32_t& number)
{
    size_t underscore = name.rfind('_');
    std::string digits = underscore == std::string::npos ? name : name.substr(underscore + 1);
    if (digits.empty() || digits.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}



std::vector<CLO_Dashboard*>& LiveLayouts()
{
    static std::vector<CLO_Dashboard*> layouts;
    return layouts;
}

} // namespace

CLO_Dashboard::CLO_Dashboard(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_Dashboard";
    AddRootPane();
    LiveLayouts().push_back(this);
}

CLO_Dashboard::~CLO_Dashboard() { std::erase(LiveLayouts(), this); }

const std::vector<CLO_Dashboard*>& CLO_Dashboard::OpenLayouts() { return LiveLayouts(); }

CLO_Dashboard* CLO_Dashboard::GetPtr(const std::string& sheet)
{
    if (sheet.empty())
        return nullptr;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (Blocks::ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr) {
        if (config->Type != "Dashboard")
            return nullptr;
        // The sheet's chart pane, made when the dashboard has none yet.
        if (!ChartSheetLayoutsAreStandIn())
            return dynamic_cast<CLO_Dashboard*>(ChartSheetLayout(config));
    }
    // Without the chart panes (or for a layout of no registered sheet), the
    // open layouts that belong to a pane.
    for (CLO_Dashboard* dash : LiveLayouts())
        if (dash && dash->SheetName == sheet && dash->PaneID >= 0)
            return dash;
    return nullptr;
}

void CLO_Dashboard::AddRootPane() { PaneNodes.emplace_back("Dashboard", "*", "*", "", -1); }

void CLO_Dashboard::Init()
{
    if (!Config)
        return;
    // A second read (a recalculation or a data refresh of what the dashboard
    // shows) rebuilds the panes from the file, but what the user set on the
    // widgets and the pane selected are the user's, not the file's.
    std::string selected;
    if (Initialized) {
        KeptWidgets.clear();
        for (const DPaneNode& node : PaneNodes)
            if (node.IconIndex == DPaneNode::WidgetCode && std::dynamic_pointer_cast<WidgetCard>(node.Card))
                KeptWidgets.emplace_back(node.Name, node.Card);
        if (HasSelection())
            selected = PaneNodes[static_cast<size_t>(SelectedPane)].Name;
        Reset();
    }
    ReadFromChartFile();
    KeptWidgets.clear();
    for (size_t i = 0; !selected.empty() && i < PaneNodes.size(); ++i)
        if (PaneNodes[i].Name == selected)
            SelectedPane = static_cast<int32_t>(i);
    UpdateChildren();
    UpdateDim();
    CLO_Base::Init();
    SyncDashPreview();
}

void CLO_Dashboard::FullUpdate() { Init(); }

bool CLO_Dashboard::TakeKeptWidget(DPaneNode& node)
{
    const auto type = DPaneNode::NodeTypesLookup.find(node.Type);
    if (type == DPaneNode::NodeTypesLookup.end() || type->second.IconIndex != DPaneNode::WidgetCode)
        return false;
    // Pane names are unique in a dashboard; should a file repeat one, each
    // kept card goes to one pane only.
    const auto kept = std::find_if(KeptWidgets.begin(), KeptWidgets.end(),
                                   [&](const auto& entry) { return entry.first == node.Name && entry.second; });
    if (kept == KeptWidgets.end())
        return false;
    node.IconIndex = DPaneNode::WidgetCode;
    node.Sheet.clear();
    node.Card = std::move(kept->second);
    if (auto* card = dynamic_cast<WidgetCard*>(node.Card.get()))
        card->Refresh(node);
    node.ContentChanged = false;
    return true;
}

void CLO_Dashboard::Reset()
{
    DebugTrace("Got to CLO_Dashboard::Reset for Pane " + std::to_string(PaneID));
    DashData = DashboardData();
    Previews.clear();
    PaneNodes.clear();
    ExplorerList.clear();
    BorderLines.clear();
    SelectedPane = -1;
    HoverPane = -1;
    TabDropActive = false;
    LayoutLog.clear();
    // The chart record's own state (the saved view and the canvas among it),
    // ranges, ticks and flags, as every chart layout resets them.
    CLO_Base::Reset();
}

void CLO_Dashboard::Unlink() { CLO_Base::Unlink(); }

void CLO_Dashboard::Relink() { CLO_Base::Relink(); }

void CLO_Dashboard::MarkEdited()
{
    KeepUnreadFile = false;
    StatusText.clear();
}

bool CLO_Dashboard::WriteToChartFile()
{
    if (ChartFile.empty())
        return true;
    // Writing the root pane over a file that did not read would lose it.
    if (KeepUnreadFile) {
        Report::Warning(PrintfText("Dashboard file %s is kept as it is until the dashboard is changed", ChartFile.c_str()));
        return true;
    }
    DashData.IncludeViewState = true;
    DashData.Origin = ChartLayout().Origin;
    DashData.OriginScale = ChartLayout().OriginScale;
    DashData.PaneDim = ChartLayout().PaneDim;
    DashData.ZoomPanMode = ChartLayout().ZoomPanMode;
    DashData.Panes.clear();
    DashData.Panes.reserve(PaneNodes.size());
    std::vector<std::string> assets;
    for (const DPaneNode& node : PaneNodes) {
        DashData.Panes.push_back(static_cast<const DPaneBase&>(node));
        if (node.IconIndex == DPaneNode::WidgetCode && node.Card)
            node.Card->GetAssets(assets);
    }
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SyncAssets(SheetName, assets);
    ByteStream stream = DashData.ToByteStream();
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    std::string error;
    const bool written = FSWriteFileAtomically(ChartFile, bytes, error);
    if (!written)
        Report::Error(PrintfText("Failed to write dashboard file %s: %s", ChartFile.c_str(), error.c_str()));
    DebugTrace("WriteToChartFile: " + ChartFile);
    return written;
}

void CLO_Dashboard::ReadFromChartFile()
{
    std::error_code error;
    if (ChartFile.empty() || !std::filesystem::exists(ChartFile, error)) {
        ChartLayout().Width = 1600.0f;
        ChartLayout().Height = 900.0f;
        if (PaneNodes.empty())
            AddRootPane();
        return;
    }
    // A file that does not open or hold together reads as an empty stream.
    ByteStream stream(true);
    const bool read = stream.Read(ChartFile);
    DashData.IncludeViewState = true;
    const bool tree = DashData.FromByteStream(stream);
    KeepUnreadFile = !read || !tree;
    if (!read)
        StatusText = "The dashboard file " + ChartFile +
                     " could not be read; it is kept as it is until you change the dashboard.";
    else if (!tree)
        StatusText = "The panes in the dashboard file " + ChartFile +
                     " do not fit together; the file is kept as it is until you change the dashboard.";
    else
        StatusText.clear();
    if (KeepUnreadFile)
        Report::Warning(StatusText);

    PaneNodes.clear();
    PaneNodes.reserve(DashData.Panes.size());
    NextPaneNumber = 0;
    for (const DPaneBase& record : DashData.Panes) {
        DPaneNode& node = PaneNodes.emplace_back(record);
        if (!TakeKeptWidget(node))
            node.SyncIconIndex();
        uint32_t number = 0;
        if (PaneNumber(node.Name, number) && number > NextPaneNumber)
            NextPaneNumber = number;
    }
    ChartLayout().Origin = DashData.Origin;
    ChartLayout().OriginScale = DashData.OriginScale;
    ChartLayout().PaneDim = DashData.PaneDim;
    ChartLayout().ZoomPanMode = DashData.ZoomPanMode;

    // The layout needs its root: a file without panes, one that does not read
    // or one whose panes are no tree gets the root a new dashboard has.
    if (PaneNodes.empty())
        AddRootPane();
    if (NextPaneNumber < UINT32_MAX)
        ++NextPaneNumber;
    float size = 0.0f;
    if (PaneSizeText::ReadNumber(PaneNodes[0].WidthExp, size))
        ChartLayout().Width = size;
    if (PaneSizeText::ReadNumber(PaneNodes[0].HeightExp, size))
        ChartLayout().Height = size;
    ChartLayout().ContentRect = {0.0f, 0.0f, ChartLayout().Width, ChartLayout().Height};
}
