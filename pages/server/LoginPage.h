// The "Login" page and the choice of sign-in once the data server has asked
// for one: stored credentials or the stored cookie are sent silently, the
// browser sign-in opens the server's page, and otherwise the user types a
// user name and a password. An action waiting on the Connect page (its
// continuation) is handed back to the Connect page the Login page reopens.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UILib {
class UIForm;
class UIFormText;
class UIFormTextButton;
class UIFormTextInput;
class UIFormLabeledItem;
} // namespace UILib

namespace Blocks {

class PropertyPage;

struct LoginPPGData {
    bool browserMode = false;
    std::string userName;
    std::string password;
    UILib::UIFormTextInput* passwordInput = nullptr;
    UILib::UIFormTextButton* showButton = nullptr;
    bool showPressed = false;
    UILib::UIFormText* message = nullptr;
    bool loginPressed = false;
    bool busy = false;
    // The connection the page opened for a sign-in, the one it waited on
    // having been closed by the server: the typed sign-in goes as the
    // server's greeting arrives (1 once sent, 2 when kept back).
    bool reconnecting = false;
    int attemptsAnew = 0; // connections opened for this LOG IN
    // The connection the page signs in on (its serial): closing the page
    // abandons that one only, never one opened after it while the page
    // was closing.
    uint64_t connection = 0;
    std::shared_ptr<std::atomic<int>> sentOnGreeting;
    UILib::UIFormTextButton* loginButton = nullptr;
    // The browser sign-in: the address handed to the browser, shown so it
    // can be opened by hand, and "Cancel", which gives the connection up.
    std::string address;
    UILib::UIFormText* addressText = nullptr;
    UILib::UIFormTextButton* cancelButton = nullptr;
    bool cancelPressed = false;
    // Under the password form when the server runs on this computer.
    UILib::UIFormText* firstPasswordHint = nullptr;
};

// Starts the sign-in the server asked for, by the server user's login mode.
void OpenLoginPPG();
// Opens the page (nothing when it is open) and closes the Connect page,
// keeping its continuation. A non-empty message shows at once; the browser
// sign-in's page shows the address it opened.
void OpenLoginPage(const std::string& message = {}, const std::string& address = {});
void InitLoginPPG(PropertyPage& page);
void DrawLoginPPG(PropertyPage& page, float width, float height);
int UpdateLoginPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitLoginPPG(PropertyPage& page);

// The labelled user name input, its label above it.
UILib::UIFormLabeledItem* AddUserTextInput(UILib::UIForm* form, std::string& bound, const std::string& label);
// The row "label ... Show" and the masked input under it.
struct PasswordRow {
    UILib::UIFormTextInput* input = nullptr;
    UILib::UIFormTextButton* showButton = nullptr;
};
PasswordRow AddUserPasswordInput(UILib::UIForm* form, std::string& bound, bool& showPressed, const std::string& label);

// The key filter of both inputs: printable ASCII, the keypad and the keys
// that move or delete inside the text; never space, Tab or Delete.
bool ValidateKeyInput(unsigned& key);

// Where the first password of a data server on this computer is: shown
// under the password form when the connection's host is loopback (empty
// for any other host). The file the server's greeting named, when it named
// one (an instance's own folder), else the usual folders.
extern const char* const kFirstPasswordHint;
std::string FirstPasswordHintFor(const std::string& host, const std::string& toldFile = {});
// The hint for the program's connection (SERVER), as above.
std::string FirstPasswordHint();

// The message line's text for why the last sign-in request was not sent.
std::string LoginRefusalText();

} // namespace Blocks
