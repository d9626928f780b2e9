/*
 * Runs the page on which a user picks protocol, server and port, connects or disconnects, and sees
 * the state of the connection. The connection's thread moves a shared status on, and Draw reads it
 * once per frame, updates the texts, buttons and page size from it and then acts on the buttons
 * pressed. What the user typed lives in a ConnectPPGData on the page's data stack and is copied to
 * the shared app data on connecting and on leaving. A continuation given at opening waits in the
 * page's stringValues and runs once the user is signed in, after the page has closed. The form
 * points into the page data, so the form must always be deleted first.
 */
#include "pages/server/ConnectPage.h"

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/FileLib.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_Tools.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/server/ConnectRules.h"
#include "pages/server/LoginPage.h"
#include "pages/server/LoginRequests.h"
#include "pages/frame/PageFrame.h"
#include "panes/chrome/DashAdmin.h"
#include "client/ServerConnect.h"
#include "server/ServerWebAddress.h"
#include "wire/ServerSecrets.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

#include <algorithm>
#include <iostream>

namespace Blocks {

const char* const kConnectHelpLink = "https://help.tarvo.app/Help/V3_5/Install_Docs/Plindo/Connect_To_Server/";

namespace {

constexpr const char* kConnectPageName = "Connect";
constexpr const char* kFocusName = "ConnectPPG";
constexpr const char* kPoll = "ConnectPPG";
constexpr float kTitleHeight = 20.0f;
// The help icon has two pictures side by side in the icon atlas, and the hover x selects the one
// shown under the mouse.
constexpr float kHelpX = 531.145f, kHelpHoverX = 582.764f, kHelpY = 543.879f;
const glm::vec2 kPageSize{530.0f, 465.0f};

// Gives null before Init has pushed the data and after Exit has popped it, so callers must check.
ConnectPPGData* DataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<ConnectPPGData*>(page.dataStack.back());
}

int Status() { return ServerConnect::m_status.load(); }
// True while connecting, while open and also when signed in. The range test needs these status
// values to stay in a row, with no ended state between them.
bool Connecting(int status)
{
    return status >= ServerConnect::kStatusConnecting && status <= ServerConnect::kStatusSignedIn;
}
bool IsAdmin() { return SERVER && (SERVER->m_user.m_access[0] & ServerUser::kAccessAdmin) != 0; }

// Polling makes the window draw frames without any input. It is switched under this page's own
// name, and Exit has to switch it off.
void SetPoll(bool on)
{
    if (PPGManager* manager = PPGM(); manager && manager->Window())
        manager->Window()->SetPoll(kPoll, on);
}

// Copies the page's choices to the shared app data; the second protocol entry, index 1, stands for
// the secure one. It reads the combo box, so it must run while the form still exists.
void StoreChoices(ConnectPPGData& d)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!hub)
        return;
    hub->ServerWSS = d.protocolCombo && d.protocolCombo->box.selected == 1;
    hub->ServerHost = d.server;
    hub->ServerPort = PortNumber(d.port);
}

// A labelled row of the form: label at 45 %, then the caller's items.
UILib::UIForm* AddRow(UILib::UIForm& form, const std::string& label)
{
    UILib::UIForm* row = UILib::InsertForm(form, -1, 1);
    row->heightText = "22";
    row->paddingTopText = row->paddingBottomText = "2";
    UILib::UIFormText* text = UILib::AddText(*row, label);
    text->widthText = "45%";
    text->align = {0.0f, 0.5f};
    return row;
}

void AddRule(UILib::UIForm& form)
{
    UILib::UIFormDivider* divider = UILib::AddDivider(form, 0.7f);
    divider->colour = 0xDDDDDD;
}

// The input edits the caller's string itself, which is how typed text reaches the page data. That
// string must outlive the form.
UILib::UIFormTextInput* AddInput(UILib::UIForm& row, std::string& text, bool locked)
{
    UILib::UIFormTextInput* input = UILib::AddTextInput(row, text);
    input->fillWeight = 1.0f;
    input->locked = locked;
    input->textFormat.alignX = 0.0f;
    input->textFormat.alignY = 0.5f;
    UILib::AddSpacer(row, "3");
    return input;
}

void StyleButton(UILib::UIFormTextButton& button)
{
    button.cornerRadius = 4.0f;
    button.corners = "1111";
    button.format.fillColour = 0xE3E6E8;
    button.hoverFormat.fillColour = 0xC4C9CC;
    button.pressedFormat.fillColour = 0xB4B9BC;
}

// The reason line: what ended the last connection while none runs, what
// kept a sign-in back while one waits.
std::string ReasonFor(int status)
{
    if (!SERVER)
        return {};
    // Only while the connection is one the refusal is about (a later one may
    // be secure).
    if (status == ServerConnect::kStatusOpen)
        return LastLoginRefusal() == LoginRefusal::NotSecure && !ServerSecrets::ConnectionMayCarrySecrets(*SERVER)
                   ? LoginRefusalText()
                   : std::string();
    if (status == ServerConnect::kStatusNone || status == ServerConnect::kStatusFailed ||
        status == ServerConnect::kStatusClosed) {
        AppCore::AppDataIO* hub = AppCore::ADIO;
        return ConnectionEndText(SERVER->LastEnd().kind, SERVER->Host(), hub ? hub->ServerPort : 0);
    }
    // While connecting or signed in there is no reason to show, and the empty text collapses the
    // line.
    return {};
}

void ShowReason(ConnectPPGData& d, int status)
{
    if (!d.reasonText)
        return;
    const std::string text = ReasonFor(status);
    // Draw comes through here each frame, so a new layout is requested only when the text or its
    // visibility really changes.
    if (text != d.reasonText->text || d.reasonText->collapse != text.empty()) {
        d.reasonText->text = text;
        d.reasonText->collapse = text.empty();
        d.reasonText->RequestUpdate();
    }
}

void ShowStatus(ConnectPPGData& d, int status)
{
    ShowReason(d, status);
    // An open connection still counts as connecting, because the user is not signed in yet. The
    // early return leaves the lock set by ConnectClicked or the form's build in place.
    if (status == ServerConnect::kStatusConnecting || status == ServerConnect::kStatusOpen) {
        d.statusText->text = "Connecting...";
        d.statusText->format.textColour = 0x000000;
        d.connectButton->text = "Connect";
        return;
    }
    if (status == ServerConnect::kStatusSignedIn) {
        d.header->text = "Server";
        d.statusText->text = "Connected (v" + (SERVER ? SERVER->GetVersionString() : std::string()) + ")";
        d.statusText->format.textColour = 0x07B29F;
        d.connectButton->text = "Disconnect";
        d.adminButton->collapse = !IsAdmin();
        // Lifts the lock on the whole form so that Disconnect can be clicked. The server and port
        // fields keep their own locks and stay read-only while signed in.
        d.inputsLocked = false;
    } else {
        d.header->text = "Connect To Server";
        d.statusText->text = "Not Connected";
        d.statusText->format.textColour = 0xDC1463;
        d.connectButton->text = "Connect";
        d.inputsLocked = false;
        // Without a connection, the two fields can be edited again, also after a failed attempt
        // that had locked them.
        d.serverInput->locked = d.portInput->locked = false;
        d.adminButton->collapse = true;
    }
}

// The page takes the size its form needs (the signed-in user's block and
// the Admin button beside Disconnect make it larger than its opening size),
// never less than that size and never more than the window; it stays
// inside the window. Only when the form was rebuilt or the reason line or
// the Admin button came or went (a connection that drops and comes back
// keeps the form), so a page the user resized keeps that size otherwise.
void FitPageToForm(PropertyPage& page, ConnectPPGData& d)
{
    const bool reason = d.reasonText && !d.reasonText->collapse;
    const bool admin = d.adminButton && !d.adminButton->collapse;
    if (!page.form || (d.fitted && d.fittedWithReason == reason && d.fittedWithAdmin == admin))
        return;
    d.fitted = true;
    d.fittedWithReason = reason;
    d.fittedWithAdmin = admin;
    // The wrapped reason line would ask for its whole text on one line.
    if (d.reasonText)
        d.reasonText->collapse = true;
    const float width = page.form->GetAutoDim().x;
    // The line gets its state back before the height is measured, since its height must count
    // there though its width must not.
    if (d.reasonText)
        d.reasonText->collapse = !reason;
    const float height = page.form->GetAutoDim().y + kTitleHeight;
    const glm::vec2 window = PageWindowSize();
    // The window's limit is applied last and so wins over the opening size. In a window 1000 wide,
    // a form 400 wide gives 530 and one 700 wide gives 700; in a window 640 wide the latter gives
    // 640.
    page.size.x = std::min(window.x, std::max(kPageSize.x, width));
    page.size.y = std::min(window.y, std::max(kPageSize.y, height));
    // The first fit centres the page at its real size in the window as it
    // is now: a page opened before the window was up (a start with -import)
    // was placed for a window of another size.
    if (!d.placed) {
        d.placed = true;
        page.pos = {std::max(0.0f, (window.x - page.size.x) / 2), std::max(0.0f, (window.y - page.size.y) / 2)};
    } else {
        // Later fits keep the user's position and only pull the page back inside: in a window 1000
        // wide, a page 700 wide at x 400 moves to 300. The outer limit of 0 keeps the top left
        // corner visible.
        page.pos.x = std::max(0.0f, std::min(page.pos.x, window.x - page.size.x));
        page.pos.y = std::max(0.0f, std::min(page.pos.y, window.y - page.size.y));
    }
    page.form->RequestUpdate();
}

void ConnectClicked(ConnectPPGData& d)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // Stored credentials and cookie were saved for the stored server; another
    // server never receives them.
    if (hub && SERVER && !SERVER->m_user.SignedIn &&
        (d.server != hub->ServerHost || PortNumber(d.port) != hub->ServerPort))
        SERVER->m_user.Clear();
    // Must come after the comparison above, which needs the old stored server and port; once
    // overwritten, they would always match.
    StoreChoices(d);
    // The values are read back from the app data so that the connection uses exactly what was
    // stored. The page's own text serves only when there is no app data, and the connection is
    // then not secure.
    const std::string host = hub ? hub->ServerHost : d.server;
    const int port = hub ? hub->ServerPort : PortNumber(d.port);
    const bool secure = hub ? hub->ServerWSS : false;
    DebugTrace("Connecting to server: " + host + ":" + std::to_string(port));
    if (SERVER)
        SERVER->Connect(host, port, secure);
    // Locks the page at once. ShowStatus lifts the lock when the status says that the attempt has
    // succeeded or ended.
    d.inputsLocked = true;
    d.serverInput->locked = d.portInput->locked = true;
    if (hub)
        hub->UpdatePStat();
}

void DisconnectClicked(PropertyPage& page, ConnectPPGData& d)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const std::string host = hub ? hub->ServerHost : d.server;
    DebugTrace("Closing connection to server: " + host + ":" + std::to_string(hub ? hub->ServerPort : 0));
    // The login kind, protocol and port are copied to locals now, because the user record is
    // cleared and the page data deleted before they are used at the end.
    int loginMode = 0;
    bool secure = hub && hub->ServerWSS;
    int port = hub ? hub->ServerPort : 0;
    if (SERVER) {
        loginMode = SERVER->m_user.LoginKind;
        // The values of the running connection are preferred to the stored choices, which may
        // differ from them. A port of 0 or less falls back to the stored one.
        secure = SERVER->m_secure;
        port = SERVER->Port() > 0 ? SERVER->Port() : port;
        // The message has to go out before Disconnect, while there is still a connection to carry
        // it.
        SERVER->SendMsg("DISS");
        // An upload under way is cut off by the user: it ends as failed.
        SERVER->Disconnect(ServerConnect::EndHandlers::Called);
        SERVER->m_user.Clear();
    }
    if (hub) {
        hub->ServerState = 0;
        hub->UpdatePStat();
    }
    // Rebuilds the page for a user who is signed out. Exit deletes the object d refers to, so d
    // must not be used from here on.
    ExitConnectPPG(page);
    InitConnectPPG(page);
    // After a login of kind 2, the browser is also sent to the server's logout address, built from
    // the locals saved above.
    if (loginMode == 2)
        FLib::FLOpenWebLink(ServerWeb::SignInAddress(secure, host, port, "logout"));
}

// Rewrites an input's text when it has just lost focus.
void FilterOnFocusLoss(bool* focus, bool& seen, std::string& text, std::string (*filter)(const std::string&))
{
    if (!focus)
        return;
    // Acts on the change from focused to not focused alone, so the text is filtered once and not
    // while the user is typing. On the next frame both values are false and nothing happens.
    if (*focus != seen && !*focus)
        text = filter(text);
    seen = *focus;
}

} // namespace

void OpenConnectPPG(std::string continuation)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // A page that is already open is only raised; it keeps the continuation it was opened with.
    if (const int open = GetPpgIndex(kConnectPageName); open >= 0) {
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 window = PageWindowSize();
    // This position is provisional: the first FitPageToForm centres the page again once its real
    // size is known.
    PropertyPage& page = manager->AddPPG(
        kConnectPageName, true,
        {std::max(50.0f, (window.x - kPageSize.x) / 2), std::max(50.0f, (window.y - kPageSize.y) / 2)}, kPageSize);
    page.InitFunction = &InitConnectPPG;
    page.ExitFunction = &ExitConnectPPG;
    page.DrawFunction = &DrawConnectPPG;
    page.UpdateFunction = &UpdateConnectPPG;
    // Init looks at stringValues to decide whether a continuation waits, so the parts must be in
    // place before it runs.
    if (!continuation.empty())
        page.stringValues = SLib::STR_SplitByDelimiter(continuation, '|');
}

void CloseConnectPPG()
{
    if (PPGManager* manager = PPGM())
        if (const int open = GetPpgIndex(kConnectPageName); open >= 0)
            manager->RemovePPG(open);
}

// Joins the parts with '|' again, undoing the split made at opening: the parts "a" and "b" give
// "a|b". The text is empty when the page is not open or has no continuation.
std::string ConnectPPGContinuation()
{
    PPGManager* manager = PPGM();
    const int open = GetPpgIndex(kConnectPageName);
    if (!manager || open < 0)
        return {};
    const std::vector<std::string>& parts = manager->Pages()[static_cast<size_t>(open)].stringValues;
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? "|" : "") + parts[i];
    return text;
}

namespace {

// The page's form, with the signed-in user's block when there is a user.
void BuildConnectForm(PropertyPage& page, ConnectPPGData* d)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int status = Status();
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "65";
    form->paddingTopText = "50";
    form->paddingBottomText = "65";

    int boldFont = BaseFontB();
    float boldScale = 1.0f;
    // Records which of the two forms this is. Draw compares it with the user's present state to
    // know when to rebuild.
    d->builtSignedIn = SERVER && SERVER->m_user.SignedIn;
    if (d->builtSignedIn) {
        GetFontIndAndScale(0, 25.0f, true, false, boldFont, boldScale);
        UILib::UIFormHeader* user = UILib::AddHeader(*form, "User");
        user->format.fontIndex = boldFont;
        UILib::AddSpacer(*form, "6");
        AddRule(*form);
        for (const auto& [label, value] : {std::pair<std::string, std::string>{"Username", SERVER->m_user.UserName},
                                           {"Email", SERVER->m_user.Email}}) {
            UILib::UIForm* row = AddRow(*form, label);
            row->paddingTopText = row->paddingBottomText = "";
            UILib::AddSpacer(*row, "5");
            UILib::UIFormText* text = UILib::AddText(*row, value);
            text->fillWeight = 1.0f;
            text->align = {0.0f, 0.5f};
            UILib::AddSpacer(*row, "20");
            AddRule(*form);
        }
        UILib::AddSpacer(*form, "60");
    }

    UILib::UIForm* top = UILib::InsertForm(*form, -1, 1);
    GetFontIndAndScale(0, 33.0f, true, false, boldFont, boldScale);
    d->header = UILib::AddHeader(*top, status == ServerConnect::kStatusSignedIn ? "Server" : "Connect To Server");
    d->header->format.fontIndex = boldFont;
    d->header->fillWeight = 1.0f;
    // Without the app data there is no icon texture, so -1 and a fixed atlas size stand in and the
    // button can still be built.
    const int icons = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    d->helpButton = UILib::AddImageButton(*top, d->helpPressed, icons, atlas, {kHelpX, kHelpY, 50.0f, 50.0f});
    d->helpButton->image.scale = 0.5f;
    d->helpButton->format.outlineWidth = -1.0f;
    UILib::AddSpacer(*form, "37");

    UILib::UIForm* row = AddRow(*form, "Protocol");
    d->protocolCombo = UILib::AddComboBox(*row, "ConnectPPG_WSS", d->protocols);
    // The index must match the test in StoreChoices, where 1 means secure.
    d->protocolCombo->box.selected = hub && hub->ServerWSS ? 1 : 0;
    d->protocolCombo->fillWeight = 1.0f;
    UILib::AddSpacer(*row, "3");
    AddRule(*form);
    row = AddRow(*form, "Server");
    // The fields start out locked when the page opens during a connection, because ShowStatus
    // unlocks them but never locks them.
    d->serverInput = AddInput(*row, d->server, Connecting(status));
    AddRule(*form);
    row = AddRow(*form, "Port");
    d->portInput = AddInput(*row, d->port, Connecting(status));
    AddRule(*form);
    row = AddRow(*form, "Status");
    UILib::AddSpacer(*row, "5");
    // The text and colour are only a start value; ShowStatus sets the real ones before the form is
    // first drawn.
    d->statusText = UILib::AddText(*row, "Not Connected");
    d->statusText->format.textColour = 0xDC1463;
    d->statusText->fillWeight = 1.0f;
    d->statusText->align = {0.0f, 0.5f};
    UILib::AddSpacer(*row, "20");
    AddRule(*form);
    d->reasonText = UILib::AddText(*form, std::string());
    d->reasonText->format.textColour = 0xD30000;
    d->reasonText->align = {0.0f, 0.5f};
    d->reasonText->WrapWords();
    d->reasonText->paddingTopText = "6";
    d->reasonText->collapse = true;
    d->reasonText->heightText = "40"; // two lines of the reason
    // These pointers lead into the inputs just made, so each rebuild must take them anew or they
    // would point into the deleted form. The seen values start at the present focus, so the first
    // frame does not take it for a loss.
    d->serverFocus = &d->serverInput->focus;
    d->serverFocusSeen = *d->serverFocus;
    d->portFocus = &d->portInput->focus;
    d->portFocusSeen = *d->portFocus;

    UILib::AddSpacer(*form, "60");
    UILib::UIForm* buttons = UILib::InsertForm(*form, -1, 1);
    buttons->heightText = "26";
    UILib::AddSpacer(*buttons, std::string());
    d->connectButton = UILib::AddTextButton(*buttons, d->connectPressed, "Connect");
    d->connectButton->widthText = "200";
    StyleButton(*d->connectButton);
    d->adminButton = UILib::AddTextButton(*buttons, d->adminPressed, "Admin");
    d->adminButton->widthText = "200";
    d->adminButton->marginLeftText = "10";
    // Two conditions are needed, the admin right and a finished sign-in. ShowStatus keeps to the
    // same rule on later frames.
    d->adminButton->collapse = !(IsAdmin() && status == ServerConnect::kStatusSignedIn);
    StyleButton(*d->adminButton);
    UILib::AddSpacer(*buttons, std::string());
    d->inputsLocked = Connecting(status);
}

} // namespace

void InitConnectPPG(PropertyPage& page)
{
    auto* d = new ConnectPPGData;
    page.dataStack.push_back(d);
    // Fills in the stored server and port before the form is built, because the inputs are made on
    // these strings.
    if (AppCore::AppDataIO* hub = AppCore::ADIO) {
        d->server = hub->ServerHost;
        d->port = std::to_string(hub->ServerPort);
    }
    BuildConnectForm(page, d);
    // A continuation handed over by the Login page runs at the first frame
    // when the user is already signed in.
    d->lastStatus = page.stringValues.empty() ? Status() : -1;
}

void DrawConnectPPG(PropertyPage& page, float, float)
{
    ConnectPPGData* d = DataOf(page);
    if (!d || !page.form)
        return;
    // The signed-in user's record is taken in by a main job that may run a
    // frame or more after the status that brought this page back: the
    // user block follows it.
    if (SERVER && SERVER->m_user.SignedIn != d->builtSignedIn) {
        // Only the form is replaced. The page data stays, and with it the typed text and the last
        // status seen; clearing fitted lets the page take the new form's size.
        page.DeletePPGForm();
        BuildConnectForm(page, d);
        d->fitted = false;
        if (!page.form)
            return;
    }
    const int status = Status();
    // The connection's thread moves the status on while it connects, with no
    // input to wake the window: only then do frames follow it. A status it
    // sets at any other time (a lost connection) comes with its own message.
    const bool underWay = status == ServerConnect::kStatusConnecting || status == ServerConnect::kStatusOpen;
    SetPoll(underWay);
    // Must run before FitPageToForm, because it decides whether the reason line and the Admin
    // button are shown and so how much room the form needs.
    ShowStatus(*d, status);
    if (!underWay)
        page.form->RequestUpdate();
    FitPageToForm(page, *d);
    page.form->UpdateDim(page.size.x, page.size.y - kTitleHeight);
    // While the inputs are locked, the whole form is drawn as blocked, so a second click on
    // Connect cannot start another attempt.
    page.form->Draw(page.pos.x, page.pos.y + kTitleHeight, page.clickBlocked || d->inputsLocked);
    // The focus manager is told on each frame whether the form holds the focus. The page claims
    // and releases it under its own name.
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, kFocusName);
        else
            focus->ClearFocus(7, kFocusName);
    }
    const bool hot = d->helpButton->mouseState != 0;
    d->helpButton->image.UpdatePixels({hot ? kHelpHoverX : kHelpX, kHelpY, 50.0f, 50.0f});

    if (d->helpPressed) {
        FLib::FLOpenWebLink(kConnectHelpLink);
        return;
    }
    if (d->connectPressed) {
        // One button serves both ways: it disconnects a signed-in user and connects in any other
        // state. DisconnectClicked deletes the object d points to, so the frame must end after
        // this block.
        if (status != ServerConnect::kStatusSignedIn)
            ConnectClicked(*d);
        else
            DisconnectClicked(page, *d);
        // The status is read afresh, because the click may have changed it since the start of the
        // frame.
        SetPoll(Status() == 1 || Status() == 2);
        return;
    }
    if (d->adminPressed) {
        // The right is checked again at the click, as it may have changed since the button was
        // shown. Removing all pages removes this one too, so nothing may follow but the return.
        if (IsAdmin()) {
            AppCore::DashAdmin::OpenEditTable();
            if (PPGManager* manager = PPGM())
                manager->RemoveAllPPGs();
        }
        return;
    }
    FilterOnFocusLoss(d->serverFocus, d->serverFocusSeen, d->server, &FilterServerText);
    FilterOnFocusLoss(d->portFocus, d->portFocusSeen, d->port, &FilterPortText);
    // A continuation is tried only when the status changes, so it is not started again on each
    // frame. The new status is stored first, while the page data still exists.
    if (status != d->lastStatus) {
        d->lastStatus = status;
        if (status == ServerConnect::kStatusSignedIn && !page.stringValues.empty()) {
            std::string text = page.stringValues[0];
            for (size_t i = 1; i < page.stringValues.size(); ++i)
                text += "|" + page.stringValues[i];
            const ConnectContinuation continuation = ParseConnectContinuation(text);
            // A text that does not parse to a known continuation leaves the page open, showing the
            // connected state.
            if (continuation.kind != ConnectContinuation::Kind::None) {
                // Closing the page deletes its data, so from here only the local continuation is
                // used. It runs last and finds the page already gone.
                CloseConnectPPG();
                RunConnectContinuation(continuation);
            }
        }
    }
}

// The page reacts to no messages; Draw reads the connection's status itself.
int UpdateConnectPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitConnectPPG(PropertyPage& page)
{
    ConnectPPGData* d = DataOf(page);
    // Unless the status is 3, the typed choices are stored on the way out, so the next Init shows
    // them again. This has to happen before the form is deleted, since the protocol is read from
    // its combo box.
    if (d && Status() != 3) {
        StoreChoices(*d);
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ServerState = 0;
            hub->UpdatePStat();
        }
    }
    // The form goes before the data, because its inputs and buttons refer to strings and flags
    // inside that object.
    page.DeletePPGForm();
    if (d) {
        delete d;
        page.dataStack.pop_back();
    }
    // Without this, a page closed while connecting would leave the window drawing frames for
    // nothing.
    SetPoll(false);
}

} // namespace Blocks
