// Ending a chart pane's UI frame and opening the overlay window after it.
#include "charts/base/ChartPaneOverlay.h"

#include <imgui_internal.h>

#include "app/TUI_PaneBase.h"

namespace ChartPaneOverlay {

std::string EndPaneFrame()
{
    std::string name = ImGui::GetCurrentWindow()->Name;
    ImGui::End();
    // The six style variables and two colours of the pane host's style.
    ImGui::PopStyleVar(6);
    ImGui::PopStyleColor(2);
    ImGui::EndFrame();
    return name;
}

void BeginOverlay(const std::string& paneWindow, ImVec2 pos, ImVec2 size)
{
    ImGui::NewFrame();
    // A drag that began in the ended frame goes on in this one.
    if (ImGui::GetCurrentContext()->ActiveId != 0)
        ImGui::KeepAliveID(ImGui::GetCurrentContext()->ActiveId);
    AppCore::TUI_PaneBase::PushPaneStyle(0.0f);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    const std::string name = paneWindow + "_O";
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar);
    ImGui::SetWindowFocus();
}

} // namespace ChartPaneOverlay
