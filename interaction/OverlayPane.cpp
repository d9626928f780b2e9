#include "interaction/OverlayPane.h"

#include <imgui.h>

#include "interaction/Block_Modal_Popups.h"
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
        DrawModalPopUps(sizeX, sizeY);
    }
    ImGui::End();
}

} // namespace Blocks
