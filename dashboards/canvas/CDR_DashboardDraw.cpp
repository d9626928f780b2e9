// The layout editor's frame: the canvas with its panes, borders, the selected
// and hovered pane, and the divider drag's preview bar.
#include "dashboards/canvas/CDR_Dashboard.h"

#include <algorithm>
#include <string>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DPaneCard.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIClock.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIColor.h"
#include "ui/draw/UIPrimitives.h"
#include <imgui.h>
#include <imgui_internal.h>
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// The mouse focus a card holds while the pointer is over one of its overlays.
constexpr int kCardMouseFocus = 77;

bool PointIn(const glm::vec2& p, const ImRect& r) { return p.x >= r.Min.x && p.y >= r.Min.y && p.x < r.Max.x && p.y < r.Max.y; }

ImRect Shrunk(const ImRect& r, float by) { return ImRect(r.Min.x + by, r.Min.y + by, r.Max.x - by, r.Max.y - by); }

void SendPagesMessage(const std::string& message, std::vector<std::string> args)
{
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", message, std::move(args));
}

} // namespace

ImRect CDR_Dashboard::PaneRect(int pane) const
{
    if (!ValidPane(pane))
        return ImRect();
    const DPaneNode& node = Dash->PaneNodes[pane];
    const float x = static_cast<float>(node.X), y = static_cast<float>(node.Y);
    return ContentToGlobalSpace(ImRect(x, y, x + static_cast<float>(node.W), y + static_cast<float>(node.H)));
}

void CDR_Dashboard::DrawPane()
{
    const ImRect window(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
    // Where the canvas's own opaque background covers the window, the
    // window's colour would only be painted over: it is drawn around it.
    const bool canvasShown = Dash && !Dash->PaneNodes.empty() && !Dash->TabDropActive &&
                             (Dash->DashData.BkgdMode == 0 || Dash->DashData.BkgdMode == 1);
    ImRect canvas = canvasShown ? PaneRect(0) : ImRect();
    canvas.ClipWithFull(window);
    if (canvas.GetWidth() <= 0.0f || canvas.GetHeight() <= 0.0f) {
        UILib::UIDrawBB(window, kWindowColor);
    } else {
        const ImRect around[4] = {
            ImRect(window.Min.x, window.Min.y, window.Max.x, canvas.Min.y),
            ImRect(window.Min.x, canvas.Max.y, window.Max.x, window.Max.y),
            ImRect(window.Min.x, canvas.Min.y, canvas.Min.x, canvas.Max.y),
            ImRect(canvas.Max.x, canvas.Min.y, window.Max.x, canvas.Max.y),
        };
        for (const ImRect& r : around)
            if (r.GetWidth() > 0.0f && r.GetHeight() > 0.0f)
                UILib::UIDrawBB(r, kWindowColor);
    }
    DrawDashboard();
}

void CDR_Dashboard::DrawDashboard()
{
    Cmd = ModifyCmd();
    IconPanelShown = false;
    if (!Dash)
        return;
    Dash->HoverPane = -1;
    std::vector<DPaneNode>& panes = Dash->PaneNodes;
    const DashboardData& data = Dash->DashData;
    const glm::vec2 mouse = UILib::GetMousePos();
    const ImRect window(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
    bool& active = MouseActive;
    active = MouseValid;

    // A card keeps the pointer while it is over one of its active areas (an
    // open list, an edit box): its mouse focus also keeps the editor's wheel
    // zoom and panning, which come after the panes, from acting under them.
    const int selected = Dash->SelectedPane;
    Blocks::FocusManager* focus = Blocks::FM();
    if (selected > 0 && selected < static_cast<int>(panes.size()) && panes[selected].Card &&
        panes[selected].Card->IsOverBB(mouse)) {
        active = false;
        if (focus)
            focus->SetMFocus(kCardMouseFocus, PaneName);
    } else if (active && focus) {
        focus->ClearMFocus(kCardMouseFocus, PaneName);
    }
    Animating = false;
    Dash->DropUnshownPreviews();
    if (panes.empty())
        return;

    const ImRect root = PaneRect(0);
    if (active && UILib::DragStart() && !PointIn(mouse, root)) {
        if (PointIn(mouse, window))
            Dash->SelectedPane = -1;
        SendPagesMessage("DeselectDashPane", {});
    }
    if (Dash->TabDropActive) {
        DrawDropTargets(mouse, window);
        return;
    }

    const int firstColor = data.BkgdColor.empty() ? 0xFFFFFF : data.BkgdColor.front();
    if (data.BkgdMode == 1) {
        // The top is the first colour moved 30% of the way to white.
        const int top = UILib::UIGetBlendClr({firstColor, 0xFFFFFF}, 0.3f);
        UILib::UIAddQuadPrim({root.Min.x, root.Min.y}, {root.Max.x, root.Min.y}, {root.Max.x, root.Max.y},
                             {root.Min.x, root.Max.y}, top, top, firstColor, firstColor, 1.0f, 1.0f, 1.0f, 1.0f);
    } else if (data.BkgdMode == 2) {
        BkgdBlender.UpdateTheme(data.BkgdColor, 0.1f);
        BkgdBlender.DrawGradientBB(root, 1, 1, 0.0f, 1.0f, 1.0f, 1.0f, false);
    } else {
        UILib::UIDrawBB(root, firstColor);
    }
    DrawSpaceWarnings();

    // While a widget's drop-down list is open no pane is hovered: its icons
    // would cover the list, and a press on a row is for the list alone.
    const bool listOpen = UILib::UILibCTX && UILib::UILibCTX->comboMode == UILib::UIComboOverlay &&
                          UILib::UIComboGetFocusHandle();
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        DPaneNode& pane = panes[i];
        const ImRect r = PaneRect(i);
        if (pane.Children.empty() && !Dragging && !listOpen && (active || RightClickPane == i) &&
            PointIn(mouse, Shrunk(r, HandleSize / 2.0f))) {
            Dash->HoverPane = i;
            if (UILib::DoubleClicked() && links.openPaneEditor) {
                Dash->SelectedPane = i;
                links.openPaneEditor(pane.Type);
            } else if (UILib::DragStart() || UILib::RightDragStart()) {
                const bool changed = Dash->SelectedPane != i;
                Dash->SelectedPane = i;
                if (changed)
                    SendPagesMessage("UpdateDashPane", {SheetName});
                // Ctrl brings the pane's sheet up in the other half of the workspace.
                Blocks::SheetManager* sheets = Blocks::SMGR();
                if (UILib::UILibIS && UILib::UILibIS->ctrlDown && !pane.Sheet.empty() && sheets)
                    sheets->SelectTabName(pane.Sheet, PaneID == 0 ? 1 : 0);
            }
        }
        if (pane.Color >= 0)
            UILib::UIDrawBB(r, pane.Color);
        if (pane.Card)
            pane.Card->DrawCard(r, Zoom);
        else if (!pane.Sheet.empty() && pane.Children.empty())
            DrawPreview(i, r);
    }

    if (data.HasBorder) {
        const float half = data.BorderSize / 2.0f;
        for (const CLO_Dashboard::BorderSegment& segment : Dash->BorderLines) {
            const glm::vec2 a = ContentToGlobalSpace(segment.Start);
            const glm::vec2 b = ContentToGlobalSpace(segment.End);
            if (b.x - a.x > b.y - a.y)
                UILib::UIAddGlobalLine(a.x + half, a.y, b.x - half, b.y, data.BorderColor, data.BorderSize);
            else
                UILib::UIAddGlobalLine(a.x, a.y + half, b.x, b.y - half, data.BorderColor, data.BorderSize);
        }
        UILib::UIDrawBBOutline(root, data.BorderColor, data.BorderSize);
    }
    if (Dash->SelectedPane >= 0 && Dash->SelectedPane < static_cast<int>(panes.size()))
        UILib::UIDrawBBOutline(PaneRect(Dash->SelectedPane), kSelectionColor, 2.0f + data.BorderSize);
    if (Dash->HoverPane >= 0) {
        const ImRect r = PaneRect(Dash->HoverPane);
        // A widget's controls take the pointer over its pane: no layout
        // icons lie over its knob or list, so a press there is the widget's
        // alone (the pane's menu offers the splits and its settings).
        const DPaneNode& hovered = panes[Dash->HoverPane];
        if (!(hovered.Card && hovered.IconIndex == DPaneNode::WidgetCode))
            DrawIcons(Dash->HoverPane, r, glm::vec2((r.Min.x + r.Max.x) / 2.0f, (r.Min.y + r.Max.y) / 2.0f), 1.0f);
        UILib::UIDashRectAni(ImRect(r.Min.x - PaneX, r.Min.y - PaneY, r.Max.x - PaneX, r.Max.y - PaneY),
                             HighlightColor, 2.0f + data.BorderSize, 4.0f, 4.0f);
        Animating = true;
    }
    if (!Dash->StatusText.empty())
        UILib::UIAddTextBB(ImRect(root.Min.x + 8.0f, root.Min.y + 8.0f, root.Max.x - 8.0f, root.Min.y + 40.0f),
                           Dash->StatusText, 0xC00000, glm::vec2(0.0f, 0.0f));
    TrackContextMenu(mouse, active);
    RunPaneCommand();
    if (Dragging)
        DrawDragging();
    else
        BorderOutlines();
    FollowPoll();
    if (Dash->SelectedPane > 0 && Dash->SelectedPane < static_cast<int>(panes.size()) &&
        panes[Dash->SelectedPane].Card)
        panes[Dash->SelectedPane].Card->DrawOverlay();
}

void CDR_Dashboard::FollowPoll()
{
    const glm::vec2 mouse = UILib::GetMousePos();
    const auto now = UILib::UINow();
    if (mouse != LastMouse) {
        LastMouse = mouse;
        LastMouseMove = now;
    }
    const bool march =
        Animating && now - LastMouseMove < std::chrono::duration<double>(kMarchAfterRestSeconds);
    if (march == PollOn)
        return;
    if (AppCore::PMPTR)
        AppCore::PMPTR->SetPoll(PaneName, march);
    PollOn = march;
}

void CDR_Dashboard::DrawDropTargets(const glm::vec2& mouse, const ImRect& window)
{
    std::vector<DPaneNode>& panes = Dash->PaneNodes;
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        const ImRect r = PaneRect(i);
        if (panes[i].Children.empty() && PointIn(mouse, window) && PointIn(mouse, Shrunk(r, HandleSize / 2.0f)))
            Dash->HoverPane = i;
        if (Dash->HoverPane == i) {
            UILib::UIDrawAlphaBB(r, kDropTargetColor, 0.15f);
            UILib::UIDashRectAni(ImRect(r.Min.x - PaneX, r.Min.y - PaneY, r.Max.x - PaneX, r.Max.y - PaneY),
                                 kDropTargetColor, 6.0f, 7.0f, 5.0f);
            Animating = true;
        } else {
            UILib::UIDrawBBOutline(r, 0xCCCCCC, 1.0f);
            DrawPaneLabel(i, r);
        }
    }
    FollowPoll();
    // The release ends the drag over the dashboard: the sheet is dropped once.
    if (!UILib::MouseDown()) {
        ProcessTabDrop();
        Dash->TabDropActive = false;
    }
}

void CDR_Dashboard::DrawPreview(int pane, const ImRect& r)
{
    CLO_Dashboard::PreviewData* preview = Dash->GetDashPreview(pane);
    if (!preview || !preview->Drawer || r.GetWidth() <= 1.0f || r.GetHeight() <= 1.0f) {
        // A sheet without a live preview is named.
        UILib::UIAddTextBB(r, Dash->PaneNodes[pane].Sheet, 0x808080, glm::vec2(0.5f, 0.5f));
        return;
    }
    // The preview is laid out in the pane's content units and drawn with the
    // editor's zoom, its origin where the pane's corner lies in the editor's
    // pane space, inside the editor's window.
    const DPaneNode& node = Dash->PaneNodes[pane];
    *preview->X = 0.0f;
    *preview->Y = 0.0f;
    *preview->W = static_cast<float>(node.W);
    *preview->H = static_cast<float>(node.H);
    CDR_Base& drawer = *preview->Drawer;
    drawer.SetParentPane(PaneX, PaneY, PaneW, PaneH);
    drawer.Origin = ContentToPaneSpace(glm::vec2(static_cast<float>(node.X), static_cast<float>(node.Y)));
    drawer.Zoom = Zoom;
    const bool clip = ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead();
    const ImGuiWindow* host = clip ? ImGui::GetCurrentWindowRead() : nullptr;
    const bool hostFocused = host && ImGui::GetCurrentContext()->NavWindow == host;
    const std::string hostName = host ? host->Name : "";
    if (clip)
        ImGui::PushClipRect(r.Min, r.Max, true);
    drawer.Draw();
    if (!clip)
        return;
    if (ImGui::GetCurrentWindowRead() == host) {
        ImGui::PopClipRect();
        return;
    }
    // A preview drawn by the GPU renderer (a map) submitted the frame drawn so
    // far, with the clip pushed above, and left its own overlay window over
    // the editor current. The rest of the dashboard is drawn in a clear window
    // over the whole editor again, so the host ends the window it began.
    ContinueAfterGpuPreview(hostName + "_P" + std::to_string(pane), hostFocused);
}

void CDR_Dashboard::ContinueAfterGpuPreview(const std::string& window, bool focus)
{
    if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead())
        return;
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(PaneX, PaneY));
    ImGui::SetNextWindowSize(ImVec2(PaneW, PaneH));
    ImGui::Begin(window.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings);
    if (focus)
        ImGui::SetWindowFocus();
}

void CDR_Dashboard::DrawDragging()
{
    if (!MouseValid)
        return;
    if (!UILib::MouseDown())
        Dragging = false;
    const glm::vec2 mouse = UILib::GetMousePos();
    if (DragParent < 0) {
        DragFrameTo(mouse);
        // The whole drag, from press to release, is one undo step.
        if (!Dragging)
            RecordPaneEdit();
        return;
    }
    const float at = DragDividerTo(DragAxis == "x" ? mouse.x : mouse.y);
    // The whole drag, from press to release, is one undo step.
    if (!Dragging)
        RecordPaneEdit();
    if (!ValidPane(DragParent))
        return;
    const std::vector<int32_t>& children = Dash->PaneNodes[DragParent].Children;
    if (DragChild < 1 || DragChild >= static_cast<int>(children.size()))
        return;
    const ImRect after = PaneRect(children[DragChild]);
    const float t = 0.4f * HandleSize;
    if (DragAxis == "x")
        UILib::UIDrawBB(ImRect(at - t, after.Min.y, at + t, after.Max.y), kDragColor);
    else
        UILib::UIDrawBB(ImRect(after.Min.x, at - t, after.Max.x, at + t), kDragColor);
}
