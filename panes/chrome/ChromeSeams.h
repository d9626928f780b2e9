// What the tab bar, the button bar and the bottom bar reach of subsystems not
// built yet. Each link is a stand-in until its subsystem installs itself; an
// empty link does nothing (a page does not open, no tool tip shows). This is
// the one list of the bars' stand-ins:
//   openPage        the property pages the bars open, by page name: "Connect",
//                   "CrossLink", "ServerRecipe", "InspectGraph", "ColorTheme",
//                   "ChartSettings", "Layout", "Animation", "NumberFormat",
//                   "SetArea", "DashBrowser", "DashExplore", "DashPublish"
//                   (argument: the dashboard sheet), "DashLayout", "Help",
//                   "Settings", "Log"
//   openColorPage   the free-standing colour page, editing *colour, with the
//                   callbacks it calls in each frame while open
//   setToolTip      the tool tip manager (installed with the pane links)
//   exportCsv       the data sheet pane's export of a sheet to a ".csv" file
//   chartAnimates   whether a chart pane's layout reports an animation
//   tableRights     the signed-in user's table-rights byte (bit 0x02 add rows,
//                   0x04 a right shown as an icon, 0x08 drop rows)
//   applyEditTable, closeEditTable
//                   the server user-table pane (installed by the program)
#pragma once

#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace AppCore {

class TUI_PaneBase;

struct ChromeLinks {
    std::function<void(const std::string& page, const std::string& argument)> openPage;
    std::function<void(int* colour, const std::string& subject, std::function<void(int kind)> change,
                       std::function<void()> noChange)>
        openColorPage;
    std::function<void(const std::string& id, const std::string& text, ImVec2 pos, const ImRect& hover)> setToolTip;
    std::function<void(const std::string& sheet)> exportCsv;
    std::function<bool(TUI_PaneBase* chartPane)> chartAnimates;
    std::function<int()> tableRights;
    std::function<void()> applyEditTable;
    std::function<void()> closeEditTable;
};

// The bars' links, shared by the three bars.
ChromeLinks& Chrome();

} // namespace AppCore
