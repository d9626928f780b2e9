// What the overlay draws or opens of subsystems not built yet. Each link is
// a stand-in until its subsystem installs itself; an empty link does nothing.
// This is the one list of the overlay's stand-ins:
//   drawTabs, tabBandLeft   the tab manager's sheet tabs and the left end of the
//                           tab strip along the top-and-bottom divider (0 until
//                           installed)
//   drawModalPopUps, drawPages, drawTips, drawComboList
//                           the modal pop-ups, the property pages, tool tips and
//                           an open combo list
//   drawCellInput, drawChartInput, drawChartInputOverlay, cellIsFormula
//                           the cell editor and the chart input
//   connectPageWanted, openConnectPage
//                           the server connection page opened once after start-up
//   mapPageOpen, openMapPage the map editor's page for a dropped map layer
//   rebuildGraph, openGraphPage
//                           Ctrl+Shift+R and Ctrl+G
#pragma once

#include <functional>

namespace AppCore {

struct OverlayLinks {
    std::function<void(float w, float h)> drawTabs;
    std::function<float()> tabBandLeft;
    std::function<void(float w, float h)> drawPages;
    std::function<void(float w, float h)> drawModalPopUps;
    std::function<void()> drawTips;
    std::function<void()> drawComboList;
    std::function<void(bool zoomChanged)> drawCellInput;
    std::function<void()> drawChartInput;
    std::function<void()> drawChartInputOverlay;
    std::function<bool()> cellIsFormula;
    // True when the connection is none, failed or closed and the login is not
    // the browser sign-in.
    std::function<bool()> connectPageWanted;
    std::function<void()> openConnectPage;
    std::function<bool()> mapPageOpen;
    std::function<void()> openMapPage;
    std::function<void()> rebuildGraph;
    std::function<void()> openGraphPage;
};

} // namespace AppCore
