#include "pages/server/LoginPage.h"

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/BrowserOpen.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/LoginRequests.h"
#include "pages/frame/PageFrame.h"
#include "client/ServerConnect.h"
#include "server/ServerWebAddress.h"
#include "ui/context/InputStateData.h"
#include "wire/ServerSecrets.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

#include <algorithm>
#include <cctype>

namespace Blocks {

namespace {

constexpr const char* kLoginPage = "Login";
constexpr const char* kLoginFocus = "LoginPPG";
constexpr const char* kLoginPoll = "ServerLogin";
constexpr float kLoginTitleHeight = 20.0f;
constexpr unsigned kInputOutline = 0xC4C4C4;
constexpr int kRefusalStrip = 0xF5B041; // the status strip's warning amber

LoginPPGData* LoginDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<LoginPPGData*>(page.dataStack.back());
}

int LoginStatus() { return ServerConnect::m_status.load(); }

void SetLoginPoll(bool on)
{
    if (PPGManager* manager = PPGM(); manager && manager->Window())
        manager->Window()->SetPoll(kLoginPoll, on);
}

void NormalLook(UILib::UIFormTextButton& button)
{
    button.format.fillColour = 0x286FFF;
    button.format.textColour = 0xFFFFFF;
    button.hoverFormat.fillColour = 0x4991F7;
}

void WaitingLook(UILib::UIFormTextButton& button)
{
    button.format.fillColour = 0xCDCDCD;
    button.format.textColour = 0xFFFFFF;
    button.hoverFormat.fillColour = -1;
}

void ShowMessage(LoginPPGData& d, const std::string& text)
{
    if (!d.message)
        return;
    d.message->text = text;
    d.message->collapse = text.empty();
}

void MaskPassword(LoginPPGData& d, bool masked)
{
    if (!d.passwordInput || !d.showButton)
        return;
    d.passwordInput->inputMode =
        masked ? UILib::UIFormTextInput::InputPassword : UILib::UIFormTextInput::InputPlain;
    d.showButton->text = masked ? "Show" : "Hide";
}

// The page's continuation: the one the Connect page held when the Login
// page replaced it.
std::string ContinuationOf(const PropertyPage& page)
{
    return page.stringValues.empty() ? std::string() : page.stringValues[0];
}

// Closes this page and reopens the Connect page with the waiting action.
// The page reference is not used afterwards: opening a page may move it.
void ReturnToConnectPage(PropertyPage& page)
{
    if (page.closing)
        return;
    const std::string continuation = ContinuationOf(page);
    if (PPGManager* manager = PPGM())
        if (const int open = GetPpgIndex(kLoginPage); open >= 0)
            manager->RemovePPG(open);
    OpenConnectPPG(continuation);
}

bool EqualHosts(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Stored credentials and cookie belong to the server they were saved with;
// another server never receives them, whatever server the preferences name
// now: an address offered at start replaces the saved server, not its
// sign-in.
bool StoredForThisHost()
{
    if (!SERVER)
        return false;
    const ServerUser& user = SERVER->m_user;
    return !user.StoredHost.empty() && EqualHosts(SERVER->Host(), user.StoredHost) &&
           SERVER->Port() == user.StoredPort;
}

// The password form needs no connection while its user types: one the
// server closed for waiting (strangers from the same address crowding it,
// or its minute to sign in over) leaves the page open, and LOG IN opens a
// connection of its own and signs in on it at once.
bool RestingWithoutConnection(const LoginPPGData& d, int status)
{
    return !d.browserMode && status == ServerConnect::kStatusClosed && SERVER && SERVER->EndedWaitingToSignIn();
}

// LOG IN without a connection: a fresh one to the same server, on which
// the sign-in goes out as the greeting that brings its key arrives.
constexpr int kAttemptsAnew = 3;

void SignInAnew(LoginPPGData& d)
{
    ++d.attemptsAnew;
    d.reconnecting = true;
    d.sentOnGreeting = std::make_shared<std::atomic<int>>(0);
    SetLoginPoll(true);
    SERVER->Disconnect();
    SendCredentialsOnGreeting(d.userName, d.password, d.sentOnGreeting);
    SERVER->Connect(SERVER->Host(), SERVER->Port(), SERVER->m_secure);
    d.connection = SERVER->ConnectionSerial();
}

// Each frame of a sign-in on a fresh connection, until it went: its reply
// comes as any sign-in's does.
void ContinueSignInAnew(LoginPPGData& d, int status)
{
    if (!d.reconnecting)
        return;
    const int sent = d.sentOnGreeting ? d.sentOnGreeting->load() : 0;
    if (sent == 1) {
        d.reconnecting = false;
        return;
    }
    if (sent == 2) {
        // Kept back (an unusable key): said as on the first connection.
        d.reconnecting = false;
        d.busy = false;
        NormalLook(*d.loginButton);
        ShowMessage(d, LoginRefusalText());
        SetLoginPoll(false);
        return;
    }
    if (status == ServerConnect::kStatusClosed && d.attemptsAnew < kAttemptsAnew) {
        // Closed again before the greeting came (a crowd still arriving):
        // once more, a few times, before the user is asked to.
        SignInAnew(d);
        return;
    }
    if (status == ServerConnect::kStatusClosed) {
        SERVER->SignInOnGreeting(nullptr);
        d.reconnecting = false;
        d.busy = false;
        NormalLook(*d.loginButton);
        ShowMessage(d, "The server closed the connection before the sign-in reached it: please try again");
        SetLoginPoll(false);
    }
}

bool ServerOnThisComputer() { return !FirstPasswordHint().empty(); }

void AddBrowserForm(UILib::UIForm& form, LoginPPGData& d)
{
    int font = BaseFontB();
    float scale = 1.0f;
    GetFontIndAndScale(0, 20.0f, true, false, font, scale);
    UILib::UIFormHeader* header = UILib::AddHeader(form, "Authenticating...");
    header->format.fontIndex = font;
    header->align = {0.5f, 0.5f};
    UILib::AddSpacer(form, "10");
    UILib::UIFormText* how = UILib::AddText(form, "Sign in on the server's page in the web browser. If none opened, "
                                                  "open this address in one:");
    how->WrapWords();
    how->align = {0.5f, 0.5f};
    UILib::AddSpacer(form, "6");
    d.addressText = UILib::AddText(form, d.address);
    d.addressText->format.textColour = 0x286FFF;
    d.addressText->wrap = true;
    d.addressText->align = {0.5f, 0.5f};
    UILib::AddSpacer(form, "14");
    d.cancelButton = UILib::AddTextButton(form, d.cancelPressed, "Cancel");
    d.cancelButton->heightText = "28";
    d.cancelButton->cornerRadius = 6.0f;
    d.cancelButton->corners = "1111";
    d.cancelButton->format.outlineWidth = 1.0f;
    d.cancelButton->format.outlineColour = 0x286FFF;
    d.cancelButton->format.fillColour = 0xFFFFFF;
    d.cancelButton->format.textColour = 0x286FFF;
    d.cancelButton->hoverFormat.fillColour = 0xE9F1FF;
}

} // namespace

const char* const kFirstPasswordHint =
    "First sign-in to a new data server on this computer: user \"admin\", with the password in the file "
    "admin-password.txt of its data folder (~/.local/share/tarvo-server, or /var/lib/tarvo-server for the "
    "installed service).";

std::string FirstPasswordHintFor(const std::string& host, const std::string& toldFile)
{
    // A plain connection may carry secrets only to a loopback host.
    if (!ServerSecrets::SecretsMayTravel(false, host))
        return {};
    if (toldFile.empty())
        return kFirstPasswordHint;
    return "First sign-in to a new data server on this computer: user \"admin\", with the password in the file " +
           toldFile + ".";
}

std::string FirstPasswordHint()
{
    return SERVER ? FirstPasswordHintFor(SERVER->Host(), SERVER->FirstPasswordFile()) : std::string();
}

std::string LoginRefusalText()
{
    switch (LastLoginRefusal()) {
    case LoginRefusal::None:
        return {};
    case LoginRefusal::EmptyField:
        return "Please enter a username and password";
    case LoginRefusal::NotSecure:
        return ServerSecrets::PlainConnectionRefusal(SERVER ? SERVER->Host() : std::string());
    case LoginRefusal::NoKey:
        return "The server's sign-in key could not be read";
    case LoginRefusal::NotSent:
        break;
    }
    return "Could not connect to server";
}

bool ValidateKeyInput(unsigned& key)
{
    if (key >= 33 && key <= 127)
        return true;
    switch (key) {
    case 257: // Enter
    case 259: // Backspace
    case 262: // Right
    case 263: // Left
    case 268: // Home
    case 269: // End
        return true;
    default:
        return key >= 320 && key <= 334; // the keypad
    }
}

UILib::UIFormLabeledItem* AddUserTextInput(UILib::UIForm* form, std::string& bound, const std::string& label)
{
    UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(*form, bound, label);
    item->placement = UILib::UIFormLabeledItem::LabelAbove;
    item->label.marginBottomText = "7";
    item->inner.heightText = "25";
    item->inner.format.outlineWidth = 1.0f;
    item->inner.format.outlineColour = kInputOutline;
    item->inner.focusFormat.outlineWidth = 1.0f;
    item->inner.focusFormat.outlineColour = kInputOutline;
    item->inner.ValidateKey = &ValidateKeyInput;
    return item;
}

PasswordRow AddUserPasswordInput(UILib::UIForm* form, std::string& bound, bool& showPressed, const std::string& label)
{
    PasswordRow out;
    UILib::UIForm* row = UILib::InsertForm(*form, -1, 1);
    UILib::AddText(*row, label);
    UILib::AddSpacer(*row, std::string());
    out.showButton = UILib::AddTextButton(*row, showPressed, "Show");
    out.showButton->format.outlineWidth = -1.0f;
    out.showButton->format.fillColour = -1;
    out.showButton->format.textColour = 0x4991F7;
    out.showButton->hoverFormat.textColour = out.showButton->pressedFormat.textColour = 0x4991F7;
    UILib::AddSpacer(*form, "7");
    out.input = UILib::AddTextInput(*form, bound);
    out.input->heightText = "25";
    out.input->format.outlineWidth = 1.0f;
    out.input->format.outlineColour = kInputOutline;
    out.input->focusFormat.outlineWidth = 1.0f;
    out.input->focusFormat.outlineColour = kInputOutline;
    out.input->inputMode = UILib::UIFormTextInput::InputPassword;
    out.input->ValidateKey = &ValidateKeyInput;
    return out;
}

void OpenLoginPage(const std::string& message, const std::string& address)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    if (const int open = GetPpgIndex(kLoginPage); open >= 0) {
        // The open page serves the connection that asks for it now.
        if (LoginPPGData* d = LoginDataOf(manager->Pages()[size_t(open)]); d && SERVER)
            d->connection = SERVER->ConnectionSerial();
        return;
    }
    const bool browser = SERVER && SERVER->m_user.LoginKind == 2;
    const glm::vec2 size = browser                  ? glm::vec2{420.0f, 250.0f}
                           : ServerOnThisComputer() ? glm::vec2{320.0f, 450.0f}
                                                    : glm::vec2{320.0f, 360.0f};
    const glm::vec2 window = PageWindowSize();
    const std::string continuation = ConnectPPGContinuation();
    PropertyPage& page = manager->AddPPG(
        kLoginPage, true, {std::max(50.0f, (window.x - size.x) / 2), std::max(50.0f, (window.y - size.y) / 2)}, size);
    page.InitFunction = &InitLoginPPG;
    page.ExitFunction = &ExitLoginPPG;
    page.DrawFunction = &DrawLoginPPG;
    page.UpdateFunction = &UpdateLoginPPG;
    page.stringValues = {continuation, message, address};
    CloseConnectPPG();
}

void OpenLoginPPG()
{
    if (!SERVER)
        return;
    ServerUser& user = SERVER->m_user;
    if (user.LoginKind == 1) {
        if (!user.UserName.empty() && !user.Password.empty()) {
            if (!StoredForThisHost()) {
                user.Clear();
                OpenLoginPage();
                return;
            }
            if (SendCredentials(user.UserName, user.Password) || LastLoginRefusal() == LoginRefusal::NotSent)
                return;
            // Kept back (a plain connection, an unusable key): the page says why.
            OpenLoginPage(LoginRefusalText());
            return;
        }
        OpenLoginPage();
        return;
    }
    if (user.LoginKind != 2)
        return;
    if (user.m_loginStamp.empty()) {
        OpenLoginPage();
        return;
    }
    const bool connectOpen = GetPpgIndex("Connect") >= 0;
    if (!connectOpen && !user.Email.empty() && !user.Cookie.empty()) {
        // Kept back over a plain connection to another computer: said on the
        // status strip (and on the Connect page), never only in the log.
        if (StoredForThisHost() && !SendCookie(user.Email, user.Cookie) &&
            LastLoginRefusal() == LoginRefusal::NotSecure && UILib::UILibCTX)
            UILib::UISetFormattedTimedStatusMessage(LoginRefusalText(), 0, kRefusalStrip, 0, 12.0, "");
        return;
    }
    // The sign-in page is on the port and scheme the program connected with.
    const std::string host = AppCore::ADIO ? AppCore::ADIO->ServerHost : SERVER->Host();
    const int port = SERVER->Port() > 0 ? SERVER->Port() : AppCore::ADIO ? AppCore::ADIO->ServerPort : 0;
    // A browser that does not start is said with the address, which is
    // copied; the page shows it too, so the sign-in never waits unseen.
    const std::string address = ServerWeb::SignInAddress(SERVER->m_secure, host, port, user.m_loginStamp);
    OpenInBrowser(address);
    SetLoginPoll(true);
    if (connectOpen)
        OpenLoginPage({}, address);
}

void InitLoginPPG(PropertyPage& page)
{
    auto* d = new LoginPPGData;
    page.dataStack.push_back(d);
    d->browserMode = SERVER && SERVER->m_user.LoginKind == 2;
    d->connection = SERVER ? SERVER->ConnectionSerial() : 0;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "50";
    form->paddingTopText = "35";
    form->paddingBottomText = "3";
    if (d->browserMode) {
        form->paddingLeftText = form->paddingRightText = "30";
        form->paddingTopText = "25";
        d->address = page.stringValues.size() > 2 ? page.stringValues[2] : std::string();
        AddBrowserForm(*form, *d);
    } else {
        AddUserTextInput(form, d->userName, "User name:");
        UILib::AddSpacer(*form, "25");
        const PasswordRow row = AddUserPasswordInput(form, d->password, d->showPressed, "Password");
        d->passwordInput = row.input;
        d->showButton = row.showButton;
        UILib::AddSpacer(*form, "10");
        d->message = UILib::AddText(*form, std::string());
        d->message->format.textColour = 0xD30000;
        d->message->align = {0.5f, 0.5f};
        d->message->WrapWords();
        d->message->collapse = true;
        UILib::AddSpacer(*form, "30");
        d->loginButton = UILib::AddTextButton(*form, d->loginPressed, "LOG IN");
        d->loginButton->heightText = "30";
        d->loginButton->format.fontIndex = BaseFontB();
        d->loginButton->cornerRadius = 6.0f;
        d->loginButton->corners = "1111";
        d->loginButton->format.outlineWidth = -1.0f;
        NormalLook(*d->loginButton);
        if (ServerOnThisComputer()) {
            UILib::AddSpacer(*form, "15");
            d->firstPasswordHint = UILib::AddText(*form, FirstPasswordHint());
            d->firstPasswordHint->format.textColour = 0x6D6D6D;
            d->firstPasswordHint->WrapWords();
        }
        if (page.stringValues.size() > 1)
            ShowMessage(*d, page.stringValues[1]);
    }
    // Laid out at the first frame, in the page's size.
    form->RequestUpdate();
}

void DrawLoginPPG(PropertyPage& page, float, float)
{
    LoginPPGData* d = LoginDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    int status = LoginStatus();
    ContinueSignInAnew(*d, status);
    if (!RestingWithoutConnection(*d, status) &&
        (status < ServerConnect::kStatusConnecting || status > ServerConnect::kStatusSignedIn)) {
        ReturnToConnectPage(page);
        return;
    }
    // Return in either field signs in as "LOG IN" does: the field takes the
    // key first (it keeps what was typed), then the page acts on it.
    const UILib::InputStateData* in = UILib::UILibIS;
    const bool returnPressed = !d->browserMode && !d->busy && page.form->GetFocus() && in &&
                               in->keyState == UILib::UIEdgeDown && (in->key == 257 || in->key == 335);
    // The greeting that names the server's own password file may come after
    // the page was built.
    if (d->firstPasswordHint) {
        std::string hint = FirstPasswordHint();
        if (!hint.empty() && hint != d->firstPasswordHint->text) {
            d->firstPasswordHint->text = std::move(hint);
            page.form->RequestUpdate();
        }
    }
    page.form->UpdateDim(page.size.x, page.size.y - kLoginTitleHeight);
    page.form->Draw(page.pos.x, page.pos.y + kLoginTitleHeight, page.clickBlocked || d->busy);
    if (returnPressed && !page.form->GetFocus())
        d->loginPressed = true;
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, kLoginFocus);
        else
            focus->ClearFocus(7, kLoginFocus);
    }
    if (d->browserMode && d->cancelPressed) {
        // Giving the browser sign-in up ends the connection it waits on,
        // and the Connect page comes back with what it held.
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ServerState = 0;
            hub->UpdatePStat();
        }
        if (SERVER)
            SERVER->Disconnect();
        ReturnToConnectPage(page);
        return;
    }
    if (!d->browserMode) {
        if (d->showPressed) {
            MaskPassword(*d, d->passwordInput->inputMode != UILib::UIFormTextInput::InputPassword);
        } else if (d->loginPressed) {
            ShowMessage(*d, {});
            if (!d->userName.empty() && !d->password.empty()) {
                WaitingLook(*d->loginButton);
                d->busy = true;
                MaskPassword(*d, true);
                if (RestingWithoutConnection(*d, LoginStatus())) {
                    d->attemptsAnew = 0;
                    SignInAnew(*d);
                } else if (!SendCredentials(d->userName, d->password)) {
                    ShowMessage(*d, LoginRefusalText());
                    NormalLook(*d->loginButton);
                    d->busy = false;
                }
            } else {
                ShowMessage(*d, "Please enter a username and password");
            }
            page.form->RequestUpdate();
        }
    }
    status = LoginStatus();
    if (status != ServerConnect::kStatusConnecting && status != ServerConnect::kStatusOpen &&
        !RestingWithoutConnection(*d, status))
        ReturnToConnectPage(page);
}

int UpdateLoginPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message != "LoginCallback")
        return 0;
    LoginPPGData* d = LoginDataOf(page);
    // An answer names the connection it came on: one for an earlier
    // connection (its page gone before the answer was delivered) is not
    // this page's, which would close on another sign-in's success.
    if (d && arguments.size() > 2 && arguments[2] != std::to_string(d->connection))
        return 0;
    if (d && !arguments.empty() && !page.closing) {
        if (d->loginButton)
            NormalLook(*d->loginButton);
        d->busy = false;
        if (arguments[0] == "0") {
            // The server's own words when it could not check the sign-in.
            ShowMessage(*d, arguments.size() > 1 && !arguments[1].empty() ? arguments[1]
                                                                           : "Incorrect Username or Password");
            d->password.clear();
            if (page.form)
                page.form->RequestUpdate();
        } else if (arguments[0] == "1") {
            SetLoginPoll(false);
            ReturnToConnectPage(page);
            return 2;
        }
    }
    SetLoginPoll(false);
    return 2;
}

void ExitLoginPPG(PropertyPage& page)
{
    const int status = LoginStatus();
    // A page closes a while after it was asked to: by then its sign-in may
    // be done and another connection opened (a Connect page's, another
    // page's), which is not the page's to abandon.
    const LoginPPGData* own = LoginDataOf(page);
    const bool itsConnection = !own || (SERVER && SERVER->ConnectionSerial() == own->connection);
    if (itsConnection && (status == ServerConnect::kStatusConnecting || status == ServerConnect::kStatusOpen)) {
        // Closing the page before signing in abandons the connection.
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ServerState = 0;
            hub->UpdatePStat();
        }
        if (SERVER)
            SERVER->Disconnect();
    }
    page.DeletePPGForm();
    if (LoginPPGData* d = LoginDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
    SetLoginPoll(false);
}

} // namespace Blocks
