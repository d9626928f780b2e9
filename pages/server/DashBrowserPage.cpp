/*
 * Lets the user pick a dashboard from the server's list and opens its web address in the browser.
 * The request comes first, and the page is made only once a reply has brought groups. Each drawn
 * frame then reads the click flags and rebuilds the form, closes the page, moves the selection or
 * opens the address, in that order of checks except that a pending open goes before a new
 * selection. The page data stays on the page's data stack until the exit hook deletes it.
 */
#include "pages/server/DashBrowserPage.h"

#include "app/user_AppDataIO.h"
#include "interaction/layer/BrowserOpen.h"
#include "data/values/ByteStream.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/server/ServerRequest.h"
#include "client/ServerConnect.h"
#include "server/ServerWebAddress.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <utility>

namespace Blocks {

namespace {

constexpr const char* kBrowsePage = "Browse Dashboard";
constexpr const char* kBrowsePoll = "OpenDashBrowser";
constexpr const char* kBrowseFocus = "DashBrowserPPG";
constexpr const char* kBrowseRefusal = "You do not have access to dashboards.";

// The downcast holds because CreateDashBrowserPPG pushes a DashBrowserPPGData; a null pointer
// stays null.
DashBrowserPPGData* BrowseDataOf(PropertyPage& page) { return static_cast<DashBrowserPPGData*>(DashListDataOf(page)); }

} // namespace

std::string DashboardAddress(const DashBrowserPPGData& d, bool secure, const std::string& host, int port,
                             char serverKind)
{
    if (d.shownGroup < 0 || size_t(d.shownGroup) >= d.groups.size() || d.selectedDash < 0 ||
        size_t(d.selectedDash) >= d.groupDashboards.size())
        return {};
    return ServerWeb::DashboardAddress(secure, host, port, serverKind, d.groups[size_t(d.shownGroup)],
                                       d.groupDashboards[size_t(d.selectedDash)]);
}

void OpenDashBrowserPPG()
{
    if (GetPpgIndex(kBrowsePage) >= 0)
        return;
    RequestDashGroups(kBrowsePoll, false, kBrowseRefusal, [](DashGroups list) { CreateDashBrowserPPG(std::move(list)); });
}

void CreateDashBrowserPPG(DashGroups list)
{
    // Checked again here, as two requests can be under way before the first reply makes the page.
    if (!PPGM() || GetPpgIndex(kBrowsePage) >= 0)
        return;
    auto* d = new DashBrowserPPGData;
    d->TakeGroups(std::move(list));
    // Fills groupDashboards before the form is built, because AddDashList makes its buttons from
    // it.
    d->ShowGroup(0);
    AddDashListPage(kBrowsePage, d, &InitDashBrowserPPG, &ExitDashBrowserPPG, &DrawDashBrowserPPG,
                    &UpdateDashBrowserPPG);
}

void InitDashBrowserPPG(PropertyPage& page)
{
    DashBrowserPPGData* d = BrowseDataOf(page);
    if (!d)
        return;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "20";
    form->paddingTopText = form->paddingBottomText = "15";
    // Selects group 0 on a rebuild too; RebuildOnGroupChange puts the picked group back
    // afterwards.
    AddGroupCombo(*form, *d, kBrowseFocus, 0);
    UILib::AddSpacer(*form, "12");
    AddDashList(*form, *d);
    UILib::AddSpacer(*form, "12");
    AddDashButtonRow(*form, d->openPressed, "OPEN", d->cancelPressed);
    form->RequestUpdate();
}

void DrawDashBrowserPPG(PropertyPage& page, float, float)
{
    DashBrowserPPGData* d = BrowseDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    DrawPageForm(page, kBrowseFocus);
    // A double click on the page opens the selection, a row's double click
    // the row its first click selected.
    const ImRect area(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
    if (!page.clickBlocked && UILib::UILibIS && UILib::DoubleClicked() && UILib::GetOverState(area)) {
        // Clearing the flag keeps code that runs later in the frame from taking the same double
        // click again.
        UILib::UILibIS->doubleClicked = false;
        d->openPressed = true;
    }
    if (RebuildOnGroupChange(page, *d))
        return;
    if (d->cancelPressed)
        return CloseDashListPage(kBrowsePage);
    if (!d->openPressed) {
        if (const int clicked = d->ClickedDash(); clicked >= 0)
            d->Select(clicked);
        return;
    }
    // Cleared before the address is tried, so OPEN without a selection leaves the page open and is
    // not tried again in the next frame.
    d->openPressed = false;
    const AppCore::AppDataIO* hub = AppCore::ADIO;
    // Built before the page is closed, since the exit hook deletes d. Without a hub the host is
    // empty and the port 0; without SERVER the kind is '\0', which takes the "/dash/" path.
    const std::string address = DashboardAddress(*d, hub && hub->ServerWSS, hub ? hub->ServerHost : std::string(),
                                                 hub ? hub->ServerPort : 0, SERVER ? SERVER->m_serverKind.load() : '\0');
    if (address.empty())
        return;
    CloseDashListPage(kBrowsePage);
    OpenInBrowser(address);
}

int UpdateDashBrowserPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitDashBrowserPPG(PropertyPage& page) { ExitDashListPage(page); }

} // namespace Blocks
