// The focus manager, the page vector, the page manager and the tab bar as the application
// data hub owns them: installed into the hub once, reached from everywhere
// through FM(), PPGM() and PPGs().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/HubSeams.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "interaction/layer/TabManager.h"
#include "interaction/layer/TipManager.h"

namespace AppCore {
class AppDataIO;
class WindowBase;
}

namespace Blocks {

class InteractionLayer : public AppCore::PageLayer {
public:
    InteractionLayer();

    // Builds the layer, hands it to the hub and returns it. The window may
    // be null until the frame driver exists (SetWindow later).
    static InteractionLayer& Install(AppCore::AppDataIO& hub, AppCore::WindowBase* window);
    void SetWindow(AppCore::WindowBase* window);

    // The page manager's hook, then the focus manager's.
    void PreRenderSetup() override;
    void PostRenderSetup() override;

    void SendPPGMessage(const std::string& message, const std::vector<std::string>& arguments) override;
    void QueuePPGMessage(const std::string& message, const std::vector<std::string>& arguments) override;
    void FitPPGs() override;

    // Declared before the managers that point at them.
    std::vector<PropertyPage> Pages;
    FocusManager Focus;
    PPGManager PageManager;
    // The sheet tab bar; the overlay draws it every frame.
    TabManager Tabs;
    // The save-before-exit question the window opens on a close request.
    ExitPopUp Exit;
    // The one tool tip; the overlay draws it last every frame.
    TipManager Tips;
    // The frame driver, null until it exists.
    AppCore::WindowBase* Window = nullptr;
};

// The installed layer's parts; null while none is installed.
InteractionLayer* Interaction();
FocusManager* FM();
PPGManager* PPGM();
std::vector<PropertyPage>* PPGs();

} // namespace Blocks
