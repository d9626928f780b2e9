// The "Connect" page: protocol, host and port of the data server, the
// connection status with the server's version and the signed-in user, and
// Connect / Disconnect / Admin. A continuation given at opening runs once
// the connection is signed in (see ConnectRules.h).
#pragma once

#include <string>
#include <vector>

namespace UILib {
class UIFormHeader;
class UIFormComboBox;
class UIFormTextInput;
class UIFormText;
class UIFormImageButton;
class UIFormTextButton;
} // namespace UILib

namespace Blocks {

class PropertyPage;

struct ConnectPPGData {
    UILib::UIFormHeader* header = nullptr;
    bool inputsLocked = false;
    std::vector<std::string> protocols{"HTTP", "HTTPS"};
    UILib::UIFormComboBox* protocolCombo = nullptr;
    UILib::UIFormTextInput* serverInput = nullptr;
    UILib::UIFormTextInput* portInput = nullptr;
    UILib::UIFormText* statusText = nullptr;
    // Why the last connection ended, or why a sign-in was kept back.
    UILib::UIFormText* reasonText = nullptr;
    UILib::UIFormImageButton* helpButton = nullptr;
    UILib::UIFormTextButton* connectButton = nullptr;
    UILib::UIFormTextButton* adminButton = nullptr;
    std::string server;
    std::string port;
    bool helpPressed = false, connectPressed = false, adminPressed = false;
    bool* serverFocus = nullptr;
    bool serverFocusSeen = false;
    bool* portFocus = nullptr;
    bool portFocusSeen = false;
    int lastStatus = 0;
    bool builtSignedIn = false; // whether the form holds the signed-in user's block
    // The page was sized to its form since the form was built, and whether
    // the reason line and the Admin button were shown then.
    bool fitted = false;
    bool fittedWithReason = false;
    bool fittedWithAdmin = false;
    // The page was centred in the window at its first fit.
    bool placed = false;
};

// Opens the page, or raises it (keeping its continuation) when it is open.
void OpenConnectPPG(std::string continuation);
void CloseConnectPPG();
// The continuation of the open Connect page ("" when none is open).
std::string ConnectPPGContinuation();
void InitConnectPPG(PropertyPage& page);
void DrawConnectPPG(PropertyPage& page, float width, float height);
int UpdateConnectPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitConnectPPG(PropertyPage& page);

// The address of the help page on connecting to a server.
extern const char* const kConnectHelpLink;

} // namespace Blocks
