// The chrome pane factory and the pane base's links.
#include "panes/chrome/ChromePanes.h"

#include "app/c_LayoutManager.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/BottomBar.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/chrome/Divider.h"
#include "panes/chrome/Overlay.h"
#include "panes/chrome/Sheet.h"
#include "panes/chrome/TabBar.h"
#include "sheets/project/SheetManager.h"

#include <imgui.h>

namespace AppCore {

// Makes the chrome panes by class name and joins them to the rest of the program through
// std::function links that may be empty. InstallPaneLinks fills part of those links, on the
// overlay, on the pane base and on the shared object behind Chrome(); OverlayStandIns then tests
// links for emptiness and words a line for what is lacking. Its answer therefore depends on what
// has been installed by the time it is called. The font helper stands apart and falls back to
// index 0 for a negative or too large index.
int ChromeFont(int index)
{
    return index >= 0 && index < ImGui::GetIO().Fonts->Fonts.Size ? index : 0;
}

ChromeLinks& Chrome()
{
    // Constructed at the first call, so a link can be set or read at start-up without regard to
    // the order of static objects.
    static ChromeLinks links;
    return links;
}

std::unique_ptr<TUI_PaneBase> MakeChromePane(const std::string& className, PipelineManager* pm)
{
    // Names are compared whole and case-sensitively; one that matches none of these goes to the
    // layout manager's plain panes.
    if (className == "Sheet")
        return std::make_unique<Sheet>(pm);
    if (className == "Divider")
        return std::make_unique<Divider>(pm);
    if (className == "Overlay")
        return std::make_unique<Overlay>(pm);
    if (className == "TabBar")
        return std::make_unique<TabBar>(pm);
    if (className == "TButtonBar")
        return std::make_unique<TButtonBar>(pm);
    if (className == "BottomBar")
        return std::make_unique<BottomBar>(pm);
    return LayoutManager::MakePlainPane(className, pm);
}

void InstallPaneLinks()
{
    // The layer is looked up at each call and not captured, so the link can be installed before
    // the layer exists and holds no stale pointer.
    Overlay::links.drawTabs = [](float w, float h) {
        if (Blocks::InteractionLayer* layer = Blocks::Interaction())
            layer->Tabs.Draw(w, h);
    };
    Overlay::links.drawModalPopUps = [](float w, float h) { Blocks::DrawModalPopUps(w, h); };
    Chrome().setToolTip = [](const std::string& id, const std::string& text, ImVec2 pos, const ImRect& hover) {
        if (Blocks::TipManager* tips = Blocks::TIPS())
            tips->SetToolTip(id, text, {pos.x, pos.y}, hover);
    };
    Overlay::links.rebuildGraph = [] {
        if (GlobalGraph* graph = DataGraph())
            graph->BuildGraph();
    };
    // openPage is read when the key is used, so it may be installed after this link.
    Overlay::links.openGraphPage = [] {
        if (Chrome().openPage)
            Chrome().openPage("InspectGraph", "");
    };
    // Without a focus manager no click is accepted.
    TUI_PaneBase::links.clickOK = [](int weight) {
        const Blocks::FocusManager* focus = Blocks::FM();
        return focus && focus->ClickOK(weight);
    };
    // Closing slot 0 keeps the tab of slot 1; closing slot 1, or passing -1, keeps that of slot 0.
    TUI_PaneBase::links.leaveSplitScreen = [](int slot) {
        Blocks::SheetManager* sheets = Blocks::SMGR();
        if (!sheets)
            return;
        sheets->SetSplitScreen(false, -1);
        // The half that stays is the other one; the placeholder (no slot) keeps slot 0.
        const std::string keep = sheets->GetVisibleTabName(slot == 0 ? 1 : 0);
        sheets->SelectTabName(keep, -1);
    };
}

std::vector<std::string> OverlayStandIns()
{
    const OverlayLinks& l = Overlay::links;
    std::vector<std::string> out;
    if (!l.drawTabs)
        out.push_back("overlay: the sheet tabs are not drawn (tab manager)");
    if (!l.drawModalPopUps)
        out.push_back("overlay: the modal pop-ups are not drawn");
    if (!l.drawPages)
        out.push_back("overlay: the property pages are not drawn");
    if (!l.drawTips)
        out.push_back("overlay: no tool tips are drawn");
    if (!l.drawComboList)
        out.push_back("overlay: an open combo list is not drawn");
    if (!l.drawCellInput)
        out.push_back("overlay: the cell editor is not drawn");
    if (!l.drawChartInput)
        out.push_back("overlay: the chart input is not drawn");
    if (!l.openConnectPage)
        out.push_back("overlay: the server connection page does not open after start-up");
    // The two graph links share one line, so it appears when either is empty.
    if (!l.rebuildGraph || !l.openGraphPage)
        out.push_back("overlay: Ctrl+Shift+R and Ctrl+G do nothing (data graph)");
    const ChromeLinks& c = Chrome();
    if (!c.openPage)
        out.push_back("tab, button and bottom bars: the property pages they open (connect, settings, help, log, "
                      "graph, chart, dashboard, number format, set area) do not open");
    if (!c.setToolTip)
        out.push_back("button bar: no tool tips");
    if (!c.exportCsv)
        out.push_back("button bar: Export CSV writes nothing (data sheet pane)");
    if (!c.chartAnimates)
        out.push_back("button bar: only Geo2D charts offer Animate (chart layouts)");
    return out;
}

} // namespace AppCore
