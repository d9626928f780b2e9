// The placeholder sheet pane.
#include "panes/chrome/Sheet.h"

#include "interaction/layer/Block_ZoomManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

#include <imgui.h>

namespace AppCore {

Sheet::Sheet(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) { paneKind = 3; }

void Sheet::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    // The white rectangle covers the window: its own background would be a
    // second full-pane layer for the rasteriser.
    ImGui::Begin(name.c_str(), nullptr, 15 | ImGuiWindowFlags_NoBackground);
    UILib::UIAddRect(0, 0, sizeX, sizeY, 0xFFFFFF, true, 0);
    // The large header face; an atlas without the full font list (a missing
    // face) has at least the first font.
    const int header = Blocks::GetGeneralFont("headerL");
    const int font = header < ImGui::GetIO().Fonts->Fonts.Size ? header : 0;
    // Boxes 200 wide centred on the pane's centre line, even past a narrow pane's left edge.
    UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(sizeX * 0.5f - 100, sizeY * 0.5f - 37, 200, 37), "Empty",
                               0xDDDDDD, font, {0.5f, 0.5f});
    UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(sizeX * 0.5f - 100, sizeY * 0.5f, 200, 37), "Sheet", 0xDDDDDD,
                               font, {0.5f, 0.5f});
    DrawSPaneExit({0, 0});
    ImGui::End();
    FinishPane();
}

} // namespace AppCore
