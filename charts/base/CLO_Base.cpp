// The base chart layout: binding, loading flags, saving and source references.
#include "charts/base/CLO_Base.h"

#include <algorithm>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/records/ChartEditHistory.h"
#include "charts/base/ChartSeams.h"
#include "core/system/LogManager.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

namespace {

// Every layout alive: the chart sheets' and those of the dashboard panes
// showing them, which take the series a layout of their chart already read.
std::vector<const CLO_Base*>& LiveLayouts()
{
    static std::vector<const CLO_Base*> layouts;
    return layouts;
}

} // namespace

CLO_Base::CLO_Base(Blocks::ChartSConfig* config, int paneId) : Config(config), PaneID(paneId)
{
    LiveLayouts().push_back(this);
    if (!config)
        return;
    SheetName = config->Name;
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        ChartFile = sheets->GetFullPath(config->Path);
}

CLO_Base::~CLO_Base() { std::erase(LiveLayouts(), this); }

const CLO_Base* CLO_Base::SeriesLender(const std::vector<std::string>& links) const
{
    if (!Config || links.empty())
        return nullptr;
    for (const CLO_Base* other : LiveLayouts())
        if (other != this && other->Config == Config && other->ClassName == ClassName && other->Initialized &&
            !other->EvalUpdate && other->ValueCap == ValueCap && other->Reading.Links == links)
            return other;
    return nullptr;
}

void CLO_Base::TakeReading(const CLO_Base& lender)
{
    Sources = lender.Reading.Sources;
    GlobalMin = lender.Reading.GlobalMin;
    GlobalMax = lender.Reading.GlobalMax;
    MaxSeriesLength = lender.Reading.MaxSeriesLength;
    LinkError = lender.Reading.LinkError;
}

void CLO_Base::KeepReading(std::vector<std::string> links)
{
    Reading = {std::move(links), Sources, GlobalMin, GlobalMax, MaxSeriesLength, LinkError};
}

void CLO_Base::Reset()
{
    Details = ChartBase();
    Initialized = false;
    Modified = false;
    UserModified = false;
    EvalUpdate = true;
    Overlay = false;
    OverlayText = false;
    ResetGlobalMinMax();
    MaxSeriesLength = 0;
    for (int axis = 0; axis < 3; ++axis) {
        MajorTicks[axis].clear();
        MinorTicks[axis].clear();
        TickLabels[axis].clear();
        LabelSamples[axis].clear();
    }
    LegendColors.clear();
    LegendLabels.clear();
    LegendChanged = true;
    TitleChanged = true;
    TSValues.clear();
    TSCount = 0;
    TSIndex = 0;
    TSFormat.clear();
    TSBlend = 0.0f;
    TSFromSeries = false;
    LinkError = false;
    DataNotice.clear();
    Sources.clear();
    Reading = LinkReading();
}

void CLO_Base::Init()
{
    Initialized = true;
    EvalUpdate = false;
}

void CLO_Base::Unlink() { UnsetFradPtr(); }

void CLO_Base::DPaneData::Sync(const DashPaneSync& pane)
{
    // A NaN padding never equals anything, so it always counts as a change.
    if (!(pane.Pad == Pad)) {
        Pad = pane.Pad;
        PaneChanged = true;
    }
    if (pane.PaneStretch != PaneStretch) {
        PaneStretch = pane.PaneStretch;
        PaneChanged = true;
    }
}

void CLO_Base::SyncDashPane(DashPaneSync& pane, bool full)
{
    PaneData.Sync(pane);
    if (full && pane.UpdateRequested)
        FullUpdate();
    pane.UpdateRequested = false;
}

std::vector<Blocks::Coordinate> CLO_Base::GetSources(const std::string& chartSheetName)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    Blocks::ChartSConfig* config = sheets ? sheets->GetHSheetP(chartSheetName) : nullptr;
    if (!config)
        return {};
    const CLO_Base* layout = ChartSheetLayout(config);
    return layout ? layout->Sources : std::vector<Blocks::Coordinate>();
}

void CLO_Base::SaveChart(bool now)
{
    if (ChartFile.empty() || !Initialized)
        return;
    if (PaneID >= 0 && !now) {
        Modified = true;
        UserModified = UserModified || Blocks::InChartUserEdit();
        return;
    }
    // A preview inside a dashboard has no pane name and never writes.
    if (PaneID < 0 && PaneName.empty())
        return;
    // The defaults standing in for a file that did not read must not replace
    // it: only a change the user made does (a dashboard decides for itself).
    const bool dashboard = Config && Config->Type == "Dashboard";
    if (KeepUnreadFile && !dashboard) {
        if (!UserModified && !Blocks::InChartUserEdit()) {
            Modified = false;
            return;
        }
        KeepUnreadFile = false;
        StatusText.clear();
    }
    // A title edited on the chart replaces the stored one, a title link too.
    if (!TitleText.empty() && TitleText != GetSeriesName(Details.Title))
        Details.Title = TitleText;
    // A chart whose file could not be written stays modified, so the next
    // quiet frame tries again, and nobody is told of a save that did not happen.
    // A user's edit is an undo step; a dashboard records its own pane steps.
    const bool userEdit = (UserModified || Blocks::InChartUserEdit()) && !(Config && Config->Type == "Dashboard");
    Blocks::ChartFileEdit edit(ChartFile, SheetName, userEdit);
    if (!WriteToChartFile()) {
        LogManager::Global <<= "Could not save chart " + SheetName + " to " + ChartFile;
        return;
    }
    edit.Commit();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    // What the user changed is theirs from now on, though a dashboard's
    // change may leave no undo step and later saves note the file as is.
    if ((UserModified || Blocks::InChartUserEdit()) && sheets)
        sheets->NoteUsersEdit();
    UserModified = false;
    if (Config) {
        Config->LiveSource = 0;
        for (const Blocks::Coordinate& source : Sources) {
            const Blocks::DataSConfig* data = sheets ? sheets->GetDSheetP(source.sheet) : nullptr;
            if (data && data->IsAnyLive()) {
                Config->LiveSource = 1;
                break;
            }
        }
    }
    if (sheets)
        sheets->SaveProject();
    if (AppCore::PMPTR) {
        AppCore::PMPTR->SendAppMessage("PPG", UpdateMessage, {ClassName, SheetName});
        if (!Config || Config->Type != "Dashboard")
            AppCore::PMPTR->SendAppMessage("TUI", "DashUpdate", {SheetName});
    }
    Modified = false;
}

void CLO_Base::NoteChartFileRead(bool read)
{
    KeepUnreadFile = !read;
    if (read) {
        StatusText.clear();
        return;
    }
    StatusText = "The chart file " + ChartFile + " could not be read; it is kept as it is until you change the chart.";
    LogManager::Global <<= "[ERROR] " + StatusText;
}

void CLO_Base::UpdateTitle(const std::string& title)
{
    Details.Title = title;
    TitleText = GetSeriesName(title);
    TitleChanged = true;
    SaveChart(true);
}

bool CLO_Base::HasCoordOverlap(const std::vector<Blocks::Coordinate>& changed) const
{
    return Blocks::AnyOverlaps(Sources, changed);
}

void CLO_Base::RenameBase(const std::string& oldName, const std::string& newName)
{
    for (Blocks::Coordinate& source : Sources)
        if (source.sheet == oldName)
            source.sheet = newName;
}

void CLO_Base::DeleteBase(const std::string& name)
{
    std::erase_if(Sources, [&](const Blocks::Coordinate& source) { return source.sheet == name; });
}
