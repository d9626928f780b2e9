#include "interaction/OverlayPane.h"

#include <imgui.h>

#include "app/c_Window.h"
#include "interaction/Block_ContextMenu.h"
#include "interaction/InteractionLayer.h"

namespace Blocks {

void OverlayPane::DrawPane()
{
    if (sizeX <= 0 || sizeY <= 0)
        return;
    // One borderless window over the pane's rectangle: the UI library draws
    // into the current window in its coordinates.
    ImGui::SetNextWindowPos(ImVec2(posX, posY));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin("##overlay", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (InteractionLayer* layer = Interaction()) {
        layer->Tabs.Draw(sizeX, sizeY);
        // The exit question comes before any focus test; then the pop-up of
        // the current focus.
        const bool exiting = layer->Window && layer->Window->closeState != 0;
        if (layer->Window)
            layer->Exit.Draw(*layer->Window, {sizeX, sizeY});
        if (!exiting && layer->Focus.HasFocus(21))
            DrawContextMenu(sizeX, sizeY);
    }
    ImGui::End();
}

} // namespace Blocks
