// The hub's focus and page layer: wiring, frame hook order and the global
// accessors.
#include "interaction/layer/InteractionLayer.h"

#include "app/user_AppDataIO.h"

namespace Blocks {

// The body runs once the members are built, so the page manager handed to Connect exists; the
// window stays null until SetWindow connects again.
InteractionLayer::InteractionLayer() : PageManager(Pages, Focus) { Focus.Connect(&PageManager, nullptr); }

InteractionLayer& InteractionLayer::Install(AppCore::AppDataIO& hub, AppCore::WindowBase* window)
{
    auto layer = std::make_unique<InteractionLayer>();
    // Taken before the move, which leaves `layer` empty; the heap object keeps its address, so the
    // reference still names it.
    InteractionLayer& installed = *layer;
    installed.SetWindow(window);
    hub.InstallPages(std::move(layer));
    return installed;
}

void InteractionLayer::SetWindow(AppCore::WindowBase* window)
{
    Window = window;
    Focus.Connect(&PageManager, window);
    PageManager.SetWindow(window);
}

void InteractionLayer::PreRenderSetup()
{
    // The page hook can set or revert the focus for this frame, so it runs before the focus
    // manager's own hook.
    PageManager.PreRenderSetup();
    Focus.PreRenderSetup();
}

void InteractionLayer::PostRenderSetup()
{
    PageManager.PostRenderSetup();
    Focus.PostRenderSetup();
}

void InteractionLayer::SendPPGMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    PageManager.SendPPGMessage(message, arguments);
}

void InteractionLayer::QueuePPGMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    PageManager.QueuePPGMessage(message, arguments);
}

void InteractionLayer::FitPPGs() { PageManager.FitPPGs(); }

InteractionLayer* Interaction()
{
    // The cast yields null for an empty hub slot and for a page layer of another class alike, so
    // the accessors below need just one null test.
    return AppCore::ADIO ? dynamic_cast<InteractionLayer*>(AppCore::ADIO->Pages.get()) : nullptr;
}

FocusManager* FM()
{
    InteractionLayer* layer = Interaction();
    return layer ? &layer->Focus : nullptr;
}

PPGManager* PPGM()
{
    InteractionLayer* layer = Interaction();
    return layer ? &layer->PageManager : nullptr;
}

std::vector<PropertyPage>* PPGs()
{
    InteractionLayer* layer = Interaction();
    return layer ? &layer->Pages : nullptr;
}

} // namespace Blocks
