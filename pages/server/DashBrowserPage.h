// The "Browse Dashboard" page: the dashboards published on the data server,
// group by group; "OPEN" (or a double click) hands the chosen dashboard's
// web address on the connected server to the desktop's browser.
#pragma once

#include "pages/server/DashGroupList.h"

#include <string>
#include <vector>

namespace Blocks {

class PropertyPage;

struct DashBrowserPPGData : DashListPPGData {
    bool openPressed = false;
};

// The chosen dashboard's address: "https://" (secure) or "http://", the
// host, the port unless it is the scheme's own, "/ds/" for the server kind
// 'A' else "/dash/", the group, "/" and the dashboard, each as one path
// segment. Empty when the group or the dashboard is not one of the page's.
std::string DashboardAddress(const DashBrowserPPGData& d, bool secure, const std::string& host, int port,
                             char serverKind);

// Asks the server for its dashboards unless the page is open.
void OpenDashBrowserPPG();
// Main thread: the page from the server's list, unless it is open by now.
void CreateDashBrowserPPG(DashGroups list);
void InitDashBrowserPPG(PropertyPage& page);
void DrawDashBrowserPPG(PropertyPage& page, float x, float y);
int UpdateDashBrowserPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitDashBrowserPPG(PropertyPage& page);

} // namespace Blocks
