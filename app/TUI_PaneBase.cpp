// The pane base: the style every pane draws under and the split-screen close
// button the sheet panes share.
#include "app/TUI_PaneBase.h"

#include "app/user_AppDataIO.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"

#include <imgui.h>

namespace AppCore {

// Wraps a pane's drawing in a shared ImGui style, and places, draws and hit-tests the split-screen
// close button. StartPane publishes the pane's kind and pushes the style, which FinishPane pops,
// so the two must run in pairs. SPaneExitRect feeds both the drawing and the mouse test, keeping
// picture and clickable square together.
PaneBaseLinks TUI_PaneBase::links;
int TUI_PaneBase::renderPhase = 0;

namespace {
constexpr float kPaneExitSide = 23.5f;
constexpr float kPaneExitMargin = 3.0f;
// Extra drop of the lower pane's button in the top-and-bottom split: its top
// edge lies under the upper half's tab strip along the divider.
constexpr float kPaneExitLowerDrop = 15.0f;
} // namespace

void TUI_PaneBase::DrawPane()
{
    StartPane();
    FinishPane();
}

void TUI_PaneBase::StartPane()
{
    // FinishPane does not reset this; the value stays until the next write.
    renderPhase = paneKind;
    PushPaneStyle(1.0f);
}

void TUI_PaneBase::PushPaneStyle(float windowAlpha)
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1, 1, 1, 1));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 1, 1, windowAlpha));
}

void TUI_PaneBase::FinishPane()
{
    // The counts must match the pushes in PushPaneStyle, or ImGui's style stacks end up
    // unbalanced.
    ImGui::PopStyleVar(6);
    ImGui::PopStyleColor(2);
}

bool TUI_PaneBase::IsSelectedPane() const
{
    // The first test keeps a hidden pane, slot -1, from matching a SelectedSheet of -1.
    return visibleSlot >= 0 && ADIO && visibleSlot == ADIO->SavedSettings.SelectedSheet;
}

// On false, left and top are untouched.
bool TUI_PaneBase::SPaneExitRect(glm::vec2 offset, float& left, float& top)
{
    if (!ADIO || !ADIO->SavedSettings.SplitScreen)
        return false;
    float dy = offset.y;
    if (ADIO->SavedSettings.SplitType == 1 && visibleSlot == 0)
        dy += kPaneExitLowerDrop;
    // A positive offset.x moves the button left: posX 0, sizeX 800 and offset 0 give 800 - 23.5 -
    // 3 = 773.5.
    left = posX + sizeX - kPaneExitSide - kPaneExitMargin - offset.x;
    top = posY + kPaneExitMargin + dy;
    return true;
}

bool TUI_PaneBase::OverSPaneX(glm::vec2 offset)
{
    float left = 0, top = 0;
    if (!SPaneExitRect(offset, left, top))
        return false;
    const glm::vec2 mouse = UILib::GetMousePos();
    return mouse.x >= left && mouse.x < left + kPaneExitSide && mouse.y >= top && mouse.y < top + kPaneExitSide;
}

void TUI_PaneBase::DrawSPaneExit(glm::vec2 offset)
{
    float left = 0, top = 0;
    if (!SPaneExitRect(offset, left, top))
        return;
    const bool over = OverSPaneX(offset);
    const std::vector<float> frame = over ? std::vector<float>{322.233f, 593.051f, 47, 47}
                                          : std::vector<float>{273.488f, 593.051f, 47, 47};
    // The 47-wide frame at 0.5 gives 23.5, the side that OverSPaneX tests.
    UILib::UISprite(ADIO->IconTexture, {left, top}, frame, {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]}, 0.5f);
    // Testing links.clickOK first matters because calling an empty std::function throws.
    if (over && links.clickOK && links.clickOK(10) && UILib::DragStart() && links.leaveSplitScreen)
        links.leaveSplitScreen(visibleSlot);
}

} // namespace AppCore
