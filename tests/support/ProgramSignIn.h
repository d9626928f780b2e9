// The real program pointed at a data server on this computer, and a sign-in
// as a user makes it: "Connect" on the Connect page that opens after
// start-up, then the user name and password on the Login page and "LOG IN".
// For window tests; the steps run from a test's watcher thread.
#pragma once

#include "interaction/layer/PropertyPage.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/LoginPage.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "ui/forms/UIFormButtons.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarvo::test {

// Starts the program with its server preferences naming 127.0.0.1:port
// (plain) and opens its window. Main thread, before Run.
inline void StartForServer(Tarvo::Program& program, uint16_t port)
{
    frames::StartNew(program);
    program.Hub().ServerHost = "127.0.0.1";
    program.Hub().ServerPort = port;
    program.Hub().ServerWSS = false;
    program.OpenWindow();
}

struct SignInSteps {
    bool connectOpened = false; // the Connect page opened after start-up
    bool loginOpened = false;   // the server's request for a password opened the Login page
    bool signedIn = false;      // "LOG IN" signed in (status 3), the Login page gone
    int originX = 0, originY = 0; // of the window on the screen
};

// Clicks "Connect", fills the Login page and clicks "LOG IN"; beforeLogIn
// sees the filled Login page (on the main thread) and may act after it (on
// the watcher's thread) before the click. Stops at the first step that does
// not come.
inline SignInSteps SignInThroughPages(Tarvo::Program& program, const std::string& user,
                                      const std::string& password,
                                      const std::function<void(const Blocks::PropertyPage&)>& beforeLogIn = {},
                                      const std::function<void()>& afterFilling = {})
{
    AppCore::PipelineManager& pipelines = *program.Pipelines();
    SignInSteps steps;
    steps.connectOpened = frames::WaitFor(pipelines, [] { return ShownPage("Connect") != nullptr; });
    if (!steps.connectOpened)
        return steps;
    frames::WaitFrames(pipelines, 3);
    frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
    steps.originX = pointer.OriginX();
    steps.originY = pointer.OriginY();
    glm::vec2 button{-1, -1};
    frames::OnMain(pipelines, [&] {
        const Blocks::PropertyPage& page = *ShownPage("Connect");
        button = CentreOn(page, static_cast<Blocks::ConnectPPGData*>(page.dataStack.back())->connectButton);
    });
    pointer.Click(button.x, button.y);
    steps.loginOpened = frames::WaitFor(pipelines, [] { return ShownPage("Login") != nullptr; });
    if (!steps.loginOpened)
        return steps;
    frames::WaitFrames(pipelines, 4);
    frames::OnMain(pipelines, [&] {
        const Blocks::PropertyPage& page = *ShownPage("Login");
        auto* d = static_cast<Blocks::LoginPPGData*>(page.dataStack.back());
        button = CentreOn(page, d->loginButton);
        d->userName = user;
        d->password = password;
        if (beforeLogIn)
            beforeLogIn(page);
    });
    frames::WaitFrames(pipelines, 3);
    if (afterFilling)
        afterFilling();
    pointer.Click(button.x, button.y);
    steps.signedIn = frames::WaitFor(pipelines, [] {
        return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn && ShownPage("Login") == nullptr && ShownPage("Connect") != nullptr;
    });
    return steps;
}

} // namespace tarvo::test
