// A sheet tab dropped on a pane of the layout editor: worksheets, live data
// sheets and charts (maps included) fed by live data are taken; a chart fed
// from the server asks first; anything else is refused with a status message
// that says how to get it there.
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "core/basics/AppMessage.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TabManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIStatus.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The refusal says what to do: the published document carries no worksheet
// cells and no static dataframe for a chart, only live data.
std::string NotLiveSourceText(const std::string& name, const std::string& source)
{
    return name + " has source, " + source +
           ", that is not a live or crosslinked dataframe. To show it on a dashboard, make the chart from a live "
           "dataframe (Get Data) or a data node of one (New Data Node).";
}

} // namespace

CDR_Dashboard::TabDropVerdict CDR_Dashboard::CheckTabDrop(const std::string& name, int kind)
{
    TabDropVerdict verdict;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return verdict;
    const auto accept = [&](std::string type) {
        verdict.Action = TabDropVerdict::Take;
        verdict.Type = std::move(type);
        return verdict;
    };
    const auto report = [&](std::string text) {
        verdict.Action = TabDropVerdict::Refuse;
        verdict.Report = std::move(text);
        return verdict;
    };
    if (kind == Blocks::SheetManager::WorkSheet)
        return sheets->GetWSheetP(name) ? accept("SpreadSheet") : verdict;
    if (kind == Blocks::SheetManager::DataSheet) {
        const Blocks::DataSConfig* data = sheets->GetDSheetP(name);
        if (!data)
            return verdict;
        return data->IsAnyLive() ? accept("DataFrame") : report(name + " is not live or crosslinked");
    }
    if (kind != Blocks::SheetManager::ChartSheet)
        return verdict;
    const Blocks::ChartSConfig* chart = sheets->GetHSheetP(name);
    if (!chart)
        return verdict;
    const std::string& type = chart->Type;
    const std::vector<Blocks::Coordinate> sources = CLO_Base::GetSources(name);
    // A map is held to the same rule as every other chart: its layers read
    // their links in the published document as a bar chart's series do.
    if (sources.empty())
        return accept(type);
    for (const Blocks::Coordinate& source : sources) {
        const Blocks::DataSConfig* data = sheets->GetDSheetP(source.sheet);
        if (!data)
            return report(NotLiveSourceText(name, source.sheet));
        const std::string& path = data->SourcePath;
        if (StartsWith(path, "|Server")) {
            if (type == "BubblePlot" || type == "ScatterPlot" || type == "LinePlot" || type == "Geo2D")
                continue;
            verdict.Action = TabDropVerdict::Ask;
            verdict.Type = type;
            return verdict;
        }
        if (StartsWith(path, "|Crosslink") || StartsWith(path, "|Join"))
            continue;
        return report(NotLiveSourceText(name, source.sheet));
    }
    return accept(type);
}

void CDR_Dashboard::ProcessTabDrop()
{
    const Blocks::TabManager* tabs = Blocks::TM();
    if (!Dash || !tabs)
        return;
    ProcessTabDrop(tabs->dragTabName, tabs->dragTabType);
}

void CDR_Dashboard::ProcessTabDrop(const std::string& name, int kind)
{
    const int pane = Dash ? Dash->HoverPane : -1;
    if (pane < 0)
        return;
    const TabDropVerdict verdict = CheckTabDrop(name, kind);
    switch (verdict.Action) {
    case TabDropVerdict::Take:
        // The type and the sheet go in together, as one undo step; a type
        // the pane cannot take ends the drop.
        Dash->ProcessTabDrop(name, pane, verdict.Type);
        break;
    case TabDropVerdict::Ask:
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ErrorTitle = "Warning";
            hub->ErrorText = "You are adding a chart (" + name +
                             ") with a live dataframe link. It is recommended to make charts from crosslinked "
                             "dataframes. Proceed?";
            hub->ErrorMessage = AppCore::AppMessage{
                "TUI", "DashLiveDFWarning", {Dash->SheetName, name, std::to_string(pane), verdict.Type}};
            hub->ErrorMessageCallback = [](bool) {};
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->SetFocus(30, "DashLiveDFWarning");
        }
        break;
    case TabDropVerdict::Refuse:
        // A chart's refusal says how to get the chart there: it stays long
        // enough to be read to its end.
        UILib::UISetFormattedTimedStatusMessage(verdict.Report, 0, 0xFFFFD9, 0,
                                                kind == Blocks::SheetManager::ChartSheet ? 8.0 : 3.0, "");
        break;
    case TabDropVerdict::Nothing:
        break;
    }
}

bool& CDR_Dashboard::TabDropLink::TabDrop()
{
    static bool none = false;
    return Editor.Dash ? Editor.Dash->TabDropActive : none;
}

int CDR_Dashboard::TabDropLink::SelectedPane() { return Editor.Dash ? Editor.Dash->HoverPane : -1; }

std::string CDR_Dashboard::TabDropLink::SheetName()
{
    return Editor.Dash ? Editor.Dash->SheetName : std::string();
}
