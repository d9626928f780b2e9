// The pages the bars open by name: the one place that knows every page.
#include "pages/frame/ColorThemePages.h"

#include <string>
#include <vector>

#include "pages/app/AddDataPage.h"
#include "pages/app/CrossLinkPage.h"
#include "pages/app/GlobalSettingsPage.h"
#include "pages/app/InspectGraphPage.h"
#include "pages/app/LogPage.h"
#include "pages/chart/TimelinePage.h"
#include "pages/dashboard/DashExplorePage.h"
#include "pages/dashboard/DashLayoutPage.h"
#include "pages/frame/HelpPage.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/DashBrowserPage.h"
#include "pages/server/DashPublishPage.h"
#include "pages/server/LoginPage.h"
#include "pages/server/ServerRecipePage.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/sheet/LayoutPage.h"
#include "pages/sheet/NumberFormatPage.h"
#include "pages/sheet/SetAreaPage.h"

namespace Blocks {

namespace {

// Gives all pages one calling shape, whatever parameters their own open functions take.
struct NamedPage {
    const char* name;
    void (*open)(const std::string& argument);
};

// Lambdas without captures convert to the plain function pointers of NamedPage. Connect, Log,
// Help, DashPublish and AddData pass the argument on; the other entries drop it, and ServerRecipe
// passes a fixed 1. A new page needs just one entry here to be both openable and listed by
// OpenablePageNames.
const NamedPage kNamedPages[] = {
    {"ColorTheme", [](const std::string&) { OpenColorThemePPG(); }},
    {"Connect", [](const std::string& continuation) { OpenConnectPPG(continuation); }},
    {"Settings", [](const std::string&) { OpenSettingsPPG(); }},
    {"SetArea", [](const std::string&) { OpenSetAreaPPG(); }},
    {"Log", [](const std::string& argument) { OpenLogPPG(argument); }},
    {"Help", [](const std::string& topic) { OpenHelpPPG(topic); }},
    {"NumberFormat", [](const std::string&) { OpenNumberFormatPPG(); }},
    {"Login", [](const std::string&) { OpenLoginPPG(); }},
    {"ChartSettings", [](const std::string&) { OpenChartSettingsPPG(); }},
    {"Layout", [](const std::string&) { OpenLayoutPPG(); }},
    {"Animation", [](const std::string&) { OpenAnimationPPG(); }},
    {"DashPublish", [](const std::string& sheet) { OpenDashPublishPPG(sheet); }},
    {"DashBrowser", [](const std::string&) { OpenDashBrowserPPG(); }},
    {"AddData", [](const std::string& dashboard) { OpenAddDataPPG(dashboard); }},
    {"DashExplore", [](const std::string&) { OpenDashExplorePPG(); }},
    {"DashLayout", [](const std::string&) { OpenDashLayoutPPG(); }},
    {"InspectGraph", [](const std::string&) { OpenInspectGraphPPG(); }},
    {"CrossLink", [](const std::string&) { OpenCrossLinkPPG(); }},
    {"ServerRecipe", [](const std::string&) { OpenServerRecipePPG(1); }},
};

} // namespace

// The match is exact and case-sensitive, and the first entry wins. True means that the name was
// found and its opener called, not that a new page appeared: OpenLogPPG, for one, returns early
// when its page is already open.
bool OpenPageByName(const std::string& name, const std::string& argument)
{
    for (const NamedPage& p : kNamedPages)
        if (name == p.name) {
            p.open(argument);
            return true;
        }
    return false;
}

// Names come in table order.
const std::vector<std::string>& OpenablePageNames()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // returned reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const NamedPage& p : kNamedPages)
            out.emplace_back(p.name);
        return out;
    }();
    return names;
}

} // namespace Blocks
