// The layout editor's pane context menu and the divider handles that start a
// resize drag.
#include "dashboards/canvas/CDR_Dashboard.h"

#include <cmath>
#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

namespace {

// The "Go to" entry for a sheet's tab kind: 0 worksheet, 1 data sheet, 3 chart sheet.
std::string GoToEntry(int tabType)
{
    switch (tabType) {
    case 0: return "Go to Spreadsheet";
    case 1: return "Go to Dataframe";
    case 3: return "Go to Chart";
    default: return "";
    }
}

// The menu entries that open a page, with the page's name.
struct MenuPage {
    const char* entry;
    const char* page;
};
constexpr MenuPage kMenuPages[] = {{"Add Item to Pane", "AddData"},
                                   {"Dashboard Settings", "ChartSettings"},
                                   {"Dashboard Layout", "DashLayout"},
                                   {"Explore Pane Tree", "DashExplore"},
                                   {"View Global Graph", "InspectGraph"}};

bool MenuPageOpens(const MenuPage& page)
{
    const DashboardEditorLinks& links = CDR_Dashboard::links;
    return links.openPage && links.hasPage && links.hasPage(page.page);
}

// A mouse that moved further than this from the right press pans the view.
constexpr float kMenuSlop = 7.0f;

} // namespace

DashboardEditorLinks CDR_Dashboard::links;

std::vector<std::string> CDR_Dashboard::ContextMenuEntries(int pane) const
{
    std::vector<std::string> entries{">Pane Options"};
    if (!ValidPane(pane))
        return entries;
    const DPaneNode& node = Dash->PaneNodes[pane];
    if (!node.Type.empty() && !node.Sheet.empty())
        if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
            const std::string entry = GoToEntry(sheets->GetTabType(node.Sheet));
            if (!entry.empty())
                entries.push_back(entry);
        }
    if (!node.Type.empty())
        entries.push_back("Clear");
    else if (MenuPageOpens(kMenuPages[0]))
        entries.push_back(kMenuPages[0].entry);
    if (Dash->PaneNodes.size() > 1)
        entries.push_back("Delete");
    // A pane that shows the icon panel offers its splits there.
    if (!IconPanelShown) {
        entries.push_back("Split Vertical");
        entries.push_back("Split Horizontal");
    }
    if (links.openPaneEditor)
        entries.push_back("Settings");
    entries.push_back(">Dashboard Options");
    for (const MenuPage& page : kMenuPages)
        if (&page != &kMenuPages[0] && MenuPageOpens(page))
            entries.push_back(page.entry);
    return entries;
}

std::vector<std::string> CDR_Dashboard::MissingMenuPages()
{
    std::vector<std::string> missing;
    for (const MenuPage& page : kMenuPages)
        if (!MenuPageOpens(page))
            missing.emplace_back(page.entry);
    return missing;
}

void CDR_Dashboard::ProcessDashContextClick(std::string entry)
{
    const int pane = RightClickPane;
    RightClickPane = -1;
    if (!ValidPane(pane))
        return;
    DPaneNode& node = Dash->PaneNodes[pane];
    if (entry.size() > 5 && entry.rfind("Go to", 0) == 0) {
        Blocks::SheetManager* sheets = Blocks::SMGR();
        if (sheets && !node.Sheet.empty())
            sheets->SelectTabName(node.Sheet, PaneID == 0 ? 1 : 0);
    } else if (entry == "Clear") {
        ClearPaneContent(pane);
    } else if (entry == "Delete") {
        DeletePane(pane);
    } else if (entry == "Split Vertical") {
        SplitPane(pane, 4);
    } else if (entry == "Split Horizontal") {
        SplitPane(pane, 0);
    } else if (entry == "Settings" && links.openPaneEditor) {
        Dash->SelectedPane = pane;
        links.openPaneEditor(node.Type);
    } else {
        for (const MenuPage& page : kMenuPages)
            if (entry == page.entry && MenuPageOpens(page)) {
                links.openPage(page.page, &page == &kMenuPages[0] ? Dash->SheetName : std::string());
                break;
            }
    }
}

void CDR_Dashboard::TrackContextMenu(const glm::vec2& mouse, bool active)
{
    if (MenuOpen) {
        // The pane waits for a choice while the menu is up; the mouse moves
        // to an entry meanwhile.
        Blocks::FocusManager* focus = Blocks::FM();
        if (focus && focus->HasFocus(21, "DPContext"))
            return;
        MenuOpen = false;
        RightClickPane = -1;
    }
    // A right press on a pane icon opens no menu.
    if (active && Dash->HoverPane >= 0 && Cmd.HoverType < 0 && UILib::RightDragStart()) {
        RightClickPane = Dash->HoverPane;
        RightClickPos = mouse;
        return;
    }
    if (RightClickPane < 0)
        return;
    const glm::vec2 moved = mouse - RightClickPos;
    const bool far = std::sqrt(moved.x * moved.x + moved.y * moved.y) > kMenuSlop;
    if (UILib::RightMouseDown()) {
        if (far)
            RightClickPane = -1;
        return;
    }
    if (far || !ValidPane(RightClickPane)) {
        RightClickPane = -1;
        return;
    }
    // Released in place: the menu opens and keeps the pane until a choice.
    UILib::UISetContextMenu("DPContext", ContextMenuEntries(RightClickPane),
                            [this](std::string entry) { ProcessDashContextClick(std::move(entry)); });
    // The program's context menu is drawn while it holds the focus.
    if (Blocks::FocusManager* focus = Blocks::FM()) {
        focus->SetFocus(21, "DPContext");
        MenuOpen = true;
    }
}
