/*
 * Lists the data server's tables on a page and loads the chosen one into a new live data sheet.
 * OpenConnectServerPPG sends "GTL"; its reply is flattened into strings and posted to
 * UpdateConnectServerPPG, which rebuilds the form from them. OK in DrawConnectServerPPG leads to
 * RequestLiveData, which creates the sheet and its graph node, and on to AskLiveData, which sends
 * "GTP". The GTP callbacks fill the sheet or mark its load as failed, queuing their sheet updates
 * for the main thread. LiveAsks remembers each request until its table has come, so that
 * AskLiveDataAgain can repeat it after a new sign-in.
 */
#include "pages/server/GetServerDataPage.h"

#include "app/UserSettingsData.h"
#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/server/ConnectPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/PageWidgets.h"
#include "pages/server/ServerRequest.h"
#include "panes/datasheet/DataSheet.h"
#include "client/ServerConnect.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Blocks {

namespace {

constexpr const char* kGetDataPage = "Get Live Data";
constexpr const char* kGetDataFocus = "ConnectServerPPG";
// Height of the title strip; the form is drawn below it and gets the page's height less this, 610
// of the initial 630.
constexpr float kGetDataTitle = 20.0f;
constexpr int32_t kRowFill = 0xFFFFFF, kRowHover = 0xF4F5F6;
constexpr int32_t kPickedFill = 0xD2E7FF, kPickedHover = 0xC7DCF4;
constexpr const char* kLiveUnreadable = "The data server's reply could not be read as a table.";
constexpr const char* kLiveNotSent = "Not connected to a data server: the table was not requested.";

// The sheet a "GTP" request fills and the request's message id (its poll).
using LiveRequest = std::pair<std::string, std::string>;

// What each live sheet asked for, until its table came: a load the
// connection cut is asked again at the next sign-in. Main thread.
struct LiveAsk {
    std::string alias, database, table;
};
// Keyed by sheet name, so a sheet has one entry and a new request replaces the old one. Only a
// table that was read removes it; after a failure the entry stays.
std::map<std::string, LiveAsk>& LiveAsks()
{
    static std::map<std::string, LiveAsk> asks;
    return asks;
}

ConnectServerPPGData* GetDataOf(PropertyPage& page)
{
    // The cast relies on this page's stack holding nothing but ConnectServerPPGData.
    return page.dataStack.empty() ? nullptr : static_cast<ConnectServerPPGData*>(page.dataStack.back());
}

void LookAsRow(UILib::UIFormTextButton& button, bool picked)
{
    button.format.fillColour = picked ? kPickedFill : kRowFill;
    button.hoverFormat.fillColour = picked ? kPickedHover : kRowHover;
}

std::string TrimSpacesAndTabs(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Blank or empty text ends here, as substr would throw on npos. For "  ab " the first kept
    // index is 2 and the last 3, which gives two characters.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void SuccessCallbackGTL(ByteStream& reply, std::shared_ptr<void>)
{
    std::vector<std::string> list = FlattenServerTables(reply);
    // An empty list posts nothing, so the page keeps the tables it already shows.
    if (!list.empty() && TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PPG", "UpdateConnectServerList", std::move(list)});
}

void SuccessCallbackGTP(ByteStream& reply, std::shared_ptr<void> context)
{
    // The context has to be the LiveRequest that AskLiveData stored, since the cast from void is
    // not checked.
    const std::string sheet = std::static_pointer_cast<LiveRequest>(context)->first;
    // The table is read right here in the callback; the sheet's state and LiveAsks are left to the
    // main thread, which alone touches that map.
    if (DF_GetTable(sheet, reply, true))
        QueueMain([sheet] {
            AppCore::DataSheet::LiveLoadDone(sheet);
            LiveAsks().erase(sheet);
        });
    else
        QueueMain([sheet] { AppCore::DataSheet::LiveLoadFailed(sheet, kLiveUnreadable); });
}

void FailureCallbackGTP(std::string detail, std::shared_ptr<void> context)
{
    const std::string sheet = std::static_pointer_cast<LiveRequest>(context)->first;
    const std::string text = LiveDataErrorText(detail);
    // Both strings are captured by value, as the queued step runs after this callback has ended.
    QueueMain([sheet, text] {
        AppCore::DataSheet::LiveLoadFailed(sheet, "The data server refused the table" +
                                                      (text.empty() ? std::string(".") : ": " + text));
    });
    if (!text.empty() && TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"TUI", "DF_UpdateOutput", {sheet, text}});
}

// Rebuilds the page from its list; the first table becomes selected.
void RebuildGetDataForm(PropertyPage& page)
{
    // The form goes first: its buttons are bound to the click flags inside the data deleted next.
    // Init then allocates fresh data, whose selected index is 0.
    page.DeletePPGForm();
    if (ConnectServerPPGData* d = GetDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
    InitConnectServerPPG(page);
}

} // namespace

std::string LiveDataErrorText(const std::string& detail)
{
    // Only the first dash counts: "12 - no such-table" becomes "no such-table". A detail without a
    // dash is kept whole, apart from the trimming.
    const size_t dash = detail.find('-');
    return TrimSpacesAndTabs(dash == std::string::npos ? detail : detail.substr(dash + 1));
}

void OpenConnectServerPPG(const std::string& name, int pane)
{
    if (ServerConnect::m_status.load() != 3) {
        // The sheet and pane travel inside the continuation, for example
        // "ConnectServerPPG|Sales|2", so the page can be opened for the same target afterwards.
        OpenConnectPPG("ConnectServerPPG|" + name + "|" + std::to_string(pane));
        return;
    }
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // An open page is only pointed at the new sheet and pane; its list and selection stay, and no
    // new "GTL" goes out.
    if (const int open = GetPpgIndex(kGetDataPage); open >= 0) {
        PropertyPage& page = (*PPGs())[size_t(open)];
        page.subject = name;
        page.subjectIndex = pane;
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 size{530.0f, 630.0f};
    const glm::vec2 window = PageWindowSize();
    // Centred, but never nearer than 50 to the left or top edge: a window 1330 wide puts it at
    // 400, one 600 wide would give 35 and so gets 50.
    PropertyPage& page = manager->AddPPG(
        kGetDataPage, true, {std::max(50.0f, (window.x - size.x) / 2), std::max(50.0f, (window.y - size.y) / 2)}, size);
    page.InitFunction = &InitConnectServerPPG;
    page.ExitFunction = &ExitConnectServerPPG;
    page.DrawFunction = &DrawConnectServerPPG;
    page.UpdateFunction = &UpdateConnectServerPPG;
    page.subject = name;
    page.subjectIndex = pane;
    page.minSize = {300.0f, 250.0f};
    page.title = "Get Server Data";
    PageRequest request;
    request.func = "GTL";
    request.onReply = &SuccessCallbackGTL;
    SendPageRequest(std::move(request));
}

void InitConnectServerPPG(PropertyPage& page)
{
    auto* d = new ConnectServerPPGData;
    page.dataStack.push_back(d);
    const std::vector<std::string>& list = page.stringValues;
    // One flag per entry, headings and "|" included, so there are at least as many flags as
    // buttons. The array never moves, which matters because each button stays bound to its own
    // flag.
    d->clicks = std::make_unique<bool[]>(std::max<size_t>(list.size(), 1));
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "15";
    UILib::AddSpacer(*form, "15");
    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Get Server Data");
    int font = BaseFontB();
    float scale = 1.0f;
    GetFontIndAndScale(0, 25.0f, true, false, font, scale);
    header->format.fontIndex = font;
    UILib::AddSpacer(*form, "6");
    UILib::AddText(*form, "Get a dataframe table from the server.")->WrapWords();
    UILib::AddSpacer(*form, "20");
    UILib::AddText(*form, "Select a Table:")->align = {0.0f, 0.5f};
    UILib::AddSpacer(*form, "4");
    UILib::UIForm* box = UILib::InsertForm(*form, -1, 0);
    box->borderWidth = 1.0f;
    box->borderColour = 0xDDDDDD;
    box->fillWeight = 1.0f;
    box->scrollable = true;
    // Walks the flat list: the first entry, and each one after a "|", is a heading, the others are
    // tables. {"A/x", "t1", "t2", "|", "A/y", "t3", "|"} gives three buttons with the groups
    // "A/x", "A/x" and "A/y".
    bool newGroup = true;
    std::string group;
    for (const std::string& entry : list) {
        if (entry == "|") {
            newGroup = true;
            continue;
        }
        if (newGroup) {
            UILib::UIFormText* text = UILib::AddText(*box, entry);
            text->format.fontIndex = BaseFontB();
            text->paddingLeftText = "5";
            text->align = {0.0f, 0.5f};
            group = entry;
            newGroup = false;
            continue;
        }
        // The index counts buttons, not list entries, and is shared by buttons, groups and clicks;
        // Draw depends on the three staying in step.
        const size_t k = d->buttons.size();
        UILib::UIFormTextButton* button = UILib::AddTextButton(*box, d->clicks[k], entry);
        button->heightText = "20";
        button->paddingLeftText = "20";
        button->format.fontIndex = BaseFont();
        button->align = {0.0f, 0.5f};
        button->format.outlineWidth = -1.0f;
        button->pressedFormat.fillColour = 0xDBDDDE;
        LookAsRow(*button, int(k) == d->selected);
        d->buttons.push_back(button);
        d->groups.push_back(group);
    }
    AddPageOkRow(*form, d->okPressed);
    form->UpdateDim(page.size.x, page.size.y - kGetDataTitle);
    form->RequestUpdate();
}

void DrawConnectServerPPG(PropertyPage& page, float, float)
{
    ConnectServerPPGData* d = GetDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    page.form->UpdateDim(page.size.x, page.size.y - kGetDataTitle);
    page.form->Draw(page.pos.x, page.pos.y + kGetDataTitle, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, kGetDataFocus);
        else
            focus->ClearFocus(7, kGetDataFocus);
    }
    // The double click is looked for over the whole page, title strip included, not just over the
    // rows.
    const ImRect area(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
    if (!page.clickBlocked && UILib::UILibIS && UILib::DoubleClicked() && UILib::GetOverState(area)) {
        // Taking the flag down keeps the same double click from being acted on again by later
        // readers.
        UILib::UILibIS->doubleClicked = false;
        d->okPressed = true;
    }
    // This branch always returns before the clicks are read, so OK uses the selection made in
    // earlier frames. With no tables listed, the press is dropped below and the page stays open.
    if (d->okPressed && !d->buttons.empty()) {
        d->okPressed = false;
        if (d->selected < 0 || d->selected >= int(d->buttons.size()))
            return;
        const std::string& group = d->groups[size_t(d->selected)];
        // Splits "alias/database" and ignores whatever follows a second slash: "A/b/c" gives "A"
        // and "b". Without a second slash the length runs past the end and substr cuts it there,
        // so "A/bc" gives "bc". Without any slash the whole text is the alias and the database
        // stays empty.
        const size_t slash = group.find('/');
        const std::string alias = group.substr(0, slash);
        std::string database;
        if (slash != std::string::npos)
            database = group.substr(slash + 1, group.find('/', slash + 1) - slash - 1);
        const std::string dashboard = page.subject;
        const int pane = page.subjectIndex;
        const std::string sheet = RequestLiveData(alias, database, d->buttons[size_t(d->selected)]->text);
        // Asked for by a dashboard pane: the new sheet fills that pane, and
        // the dashboard is saved and shown.
        if (CLO_Dashboard* dash = dashboard.empty() || pane < 0 ? nullptr : CLO_Dashboard::GetPtr(dashboard)) {
            dash->ProcessTabDrop(sheet, pane, "DataFrame");
            dash->SaveChart(true);
            if (SheetManager* sheets = SMGR())
                sheets->SelectTabName(dashboard, -1);
        }
        // The page's index is looked up only now, as the steps above may have changed the open
        // pages.
        if (PPGManager* manager = PPGM())
            if (const int open = GetPpgIndex(kGetDataPage); open >= 0)
                manager->RemovePPG(open);
        return;
    }
    d->okPressed = false;
    for (size_t i = 0; i < d->buttons.size(); ++i) {
        if (!d->clicks[i])
            continue;
        // The old row is reset before the new one is marked, so clicking the selected row again
        // leaves it highlighted.
        if (d->selected >= 0 && d->selected < int(d->buttons.size()))
            LookAsRow(*d->buttons[size_t(d->selected)], false);
        LookAsRow(*d->buttons[i], true);
        d->selected = int(i);
    }
}

int UpdateConnectServerPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message != "UpdateConnectServerList")
        return 0;
    // The list is stored even when no form is rebuilt, because Init reads it from the page
    // whenever it runs.
    page.stringValues = std::move(arguments);
    if (GetDataOf(page) && !page.closing) {
        // Pages opened from this one are removed before its form is replaced. The loop runs over a
        // copy, so changes to page.children cannot disturb it.
        if (PPGManager* manager = PPGM())
            for (const int child : std::vector<int>(page.children))
                if (child >= 0 && child < int(PPGs()->size()))
                    manager->RemovePPG(child);
        RebuildGetDataForm(page);
    }
    return 2;
}

void ExitConnectServerPPG(PropertyPage& page)
{
    // Same order as in a rebuild: the form before the data its buttons point into.
    page.DeletePPGForm();
    if (ConnectServerPPGData* d = GetDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

std::string RequestLiveData(const std::string& alias, const std::string& database, const std::string& table)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // The counter is raised before use, so a stored index of 7 gives "Preview8"; without the hub
    // the name is "Preview1".
    std::string name = "Preview" + std::to_string(hub ? ++hub->SavedSettings.UniqueIndex : 1);
    const std::string source = "|Server," + (hub ? hub->ServerHost : std::string());
    SheetManager* sheets = SMGR();
    if (sheets)
        if (DataSConfig* config = sheets->GenDataSheet(name, source, "")) {
            // The sheet's own name replaces the proposed one, and the graph node, the request and
            // the caller all use it from here on.
            name = config->Name;
            AppCore::DataSheet::GetDataSheetPtr(name, true);
        }
    if (GlobalGraph* graph = DataGraph())
        graph->AddNode(name, 0, 3, "");
    // Asked only after the sheet and its node exist, so that the reply has something to fill. The
    // name is returned even if the request could not be sent.
    AskLiveData(name, alias, database, table);
    if (sheets)
        sheets->SaveProject();
    return name;
}

void AskLiveDataAgain()
{
    SheetManager* sheets = SMGR();
    for (const std::string& name : AppCore::DataSheet::LiveLoadsToAskAgain()) {
        // Which loads are repeated is decided by the data sheets; the map only supplies what each
        // had asked for.
        const auto ask = LiveAsks().find(name);
        if (ask == LiveAsks().end() || (sheets && !sheets->GetDSheetP(name)))
            continue; // a sheet removed meanwhile asks for nothing
        const LiveAsk asked = ask->second; // AskLiveData writes it anew
        Report::Info("The table " + asked.alias + "/" + asked.database + "/" + asked.table + " of " + name +
                     " is asked for again: the connection had closed before it came");
        AskLiveData(name, asked.alias, asked.database, asked.table);
    }
}

void AskLiveData(const std::string& name, const std::string& alias, const std::string& database,
                 const std::string& table)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // The waiting state and the entry come before the send: a failed send marks the sheet at once,
    // and setting the waiting state afterwards would hide that.
    AppCore::DataSheet::LiveLoadWaiting(name);
    LiveAsks()[name] = {alias, database, table};
    PageRequest request;
    request.func = "GTP";
    request.msid = ServerConnect::GenerateMSID("GTP");
    request.poll = request.msid;
    // A limit of zero or less, like the -1 used without the hub, sends no "Limit" record.
    const int64_t limit = hub ? hub->UserSettings.ServerDefaultLimit : -1;
    // The values are captured by copy, so the records do not depend on this function's arguments
    // still being there.
    request.addRecords = [alias, database, table, limit](ByteStream& stream) {
        stream.AddString("DBAlias", alias);
        stream.AddString("DBName", database);
        stream.AddString("TableName", table);
        if (limit > 0)
            stream.AddInt64("Limit", limit);
    };
    request.onReply = &SuccessCallbackGTP;
    request.onFailure = &FailureCallbackGTP;
    // Needs the message id, so it has to come before the request is moved into the send.
    request.context = std::make_shared<LiveRequest>(name, request.msid);
    // Nothing went out, so no callback will report it and the failure is set here. The entry in
    // LiveAsks stays, ready for the next sign-in.
    if (!SendPageRequest(std::move(request)))
        AppCore::DataSheet::LiveLoadFailed(name, kLiveNotSent, true);
}

} // namespace Blocks
