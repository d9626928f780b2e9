// The layout editor's frame: the canvas with its panes, borders, the selected
// and hovered pane, and the divider drag's preview bar.
#include "dashboards/CDR_Dashboard.h"

#include <algorithm>
#include <string>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "dashboards/CLO_Dashboard.h"
#include "dashboards/DPaneCard.h"
#include <imgui.h>
#include <imgui_internal.h>
#include "ui/core/UIInput.h"
#include "ui/core/UILibText.h"
#include "ui/core/UILines.h"
#include "ui/core/UIShapes.h"

namespace {

// Half-open test: the left and top edges count as inside, the right and bottom edges do not. Two
// rectangles that meet at the same coordinate therefore never both contain the pointer.
bool PointIn(const glm::vec2& p, const ImRect& r) { return p.x >= r.Min.x && p.y >= r.Min.y && p.x < r.Max.x && p.y < r.Max.y; }

// A rectangle narrower than twice the margin comes out inverted, and PointIn then rejects every
// point: shrinking 0..6 by 4 gives 4..2.
ImRect Shrunk(const ImRect& r, float by) { return ImRect(r.Min.x + by, r.Min.y + by, r.Max.x - by, r.Max.y - by); }

// Without a pipeline manager the message is dropped silently, so drawing does not depend on one
// being there.
void SendPagesMessage(const std::string& message, std::vector<std::string> args)
{
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", message, std::move(args));
}

} // namespace

ImRect CDR_Dashboard::PaneRect(int pane) const
{
    // An invalid index gives the empty rectangle at the origin, which PointIn never reports as hit
    // because its minimum and maximum are equal.
    if (!ValidPane(pane))
        return ImRect();
    const DPaneNode& node = Dash->PaneNodes[pane];
    const float x = static_cast<float>(node.X), y = static_cast<float>(node.Y);
    return ContentToGlobalSpace(ImRect(x, y, x + static_cast<float>(node.W), y + static_cast<float>(node.H)));
}

void CDR_Dashboard::DrawPane()
{
    UILib::UIDrawBB(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH), kWindowColor);
    DrawDashboard();
}

void CDR_Dashboard::DrawDashboard()
{
    // Past this check pane 0 exists, and the code below uses it as the root without testing again.
    if (!Dash || Dash->PaneNodes.empty())
        return;
    std::vector<DPaneNode>& panes = Dash->PaneNodes;
    const DashboardData& data = Dash->DashData;
    const glm::vec2 mouse = UILib::GetMousePos();
    const ImRect window(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
    bool active = MouseValid;
    // The hovered pane is found anew each frame; without the reset the last hit would stay
    // highlighted after the pointer had left it.
    Dash->HoverPane = -1;

    // A card keeps the pointer while it is over one of its active areas.
    const int selected = Dash->SelectedPane;
    // Index 0 is the root and -1 means no selection, so both are left out. The upper bound matters
    // because the selection is a plain index and can outlast the pane it pointed to.
    if (selected > 0 && selected < static_cast<int>(panes.size()) && panes[selected].Card &&
        panes[selected].Card->IsOverBB(mouse))
        active = false;

    const ImRect root = PaneRect(0);
    // A press outside the canvas sends the deselect message wherever it lands, but the selection
    // itself is cleared only when the press falls inside this editor's own area.
    if (active && UILib::DragStart() && !PointIn(mouse, root)) {
        if (PointIn(mouse, window))
            Dash->SelectedPane = -1;
        SendPagesMessage("DeselectDashPane", {});
    }

    // The canvas background goes down before any pane, so a pane without a colour of its own lets
    // it show through.
    UILib::UIDrawBB(root, data.BkgdColor.empty() ? 0xFFFFFF : data.BkgdColor.front());
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        DPaneNode& pane = panes[i];
        const ImRect r = PaneRect(i);
        // While a sheet tab is dragged over the dashboard the tab bar has
        // the mouse; the leaf under it is the drop target.
        if (Dash->TabDropActive) {
            // Only leaves can be hit: a parent's rectangle covers its children, so it would
            // compete with them for the same pointer position.
            if (pane.Children.empty() && PointIn(mouse, r))
                Dash->HoverPane = i;
        } else if (pane.Children.empty() && !Dragging && (active || RightClickPane == i) &&
                   PointIn(mouse, Shrunk(r, HandleSize / 2.0f))) {
            // The hit area was shrunk by half a handle on each side, which leaves a strip along
            // the pane edges to the divider handles. The pane whose index is in RightClickPane can
            // still be hovered while the other panes are inactive.
            Dash->HoverPane = i;
            // The double click is tested before the plain press, so it opens the editor instead of
            // sending the selection message. With no editor linked it falls through to the press
            // test.
            if (UILib::DoubleClicked() && links.openPaneEditor) {
                Dash->SelectedPane = i;
                links.openPaneEditor(pane.Type);
            } else if (UILib::DragStart() || UILib::RightDragStart()) {
                // Compared before the assignment below, so pressing the pane that is already
                // selected does not send the update message again.
                const bool changed = Dash->SelectedPane != i;
                Dash->SelectedPane = i;
                if (changed)
                    SendPagesMessage("UpdateDashPane", {SheetName});
            }
        }
        // A negative colour means no fill.
        if (pane.Color >= 0)
            UILib::UIDrawBB(r, pane.Color);
        // A card takes precedence over a sheet, and a sheet is previewed only in a leaf, since
        // children would cover it.
        if (pane.Card)
            pane.Card->DrawCard(r, Zoom);
        else if (!pane.Sheet.empty() && pane.Children.empty())
            DrawPreview(i, r);
    }

    if (data.HasBorder) {
        // Each segment is shortened by half the thickness at both ends along its own direction.
        // With a border of 4, a horizontal line from 0 to 100 is drawn from 2 to 98. The direction
        // test relies on segments running left to right or top to bottom, as AppendBorders builds
        // them.
        const float half = data.BorderSize / 2.0f;
        for (const CLO_Dashboard::BorderSegment& segment : Dash->BorderLines) {
            const glm::vec2 a = ContentToGlobalSpace(segment.Start);
            const glm::vec2 b = ContentToGlobalSpace(segment.End);
            if (b.x - a.x > b.y - a.y)
                UILib::UIAddGlobalLine(a.x + half, a.y, b.x - half, b.y, data.BorderColor, data.BorderSize);
            else
                UILib::UIAddGlobalLine(a.x, a.y + half, b.x, b.y - half, data.BorderColor, data.BorderSize);
        }
        // The outer frame is drawn here because the layout pass adds no border lines for pane 0.
        UILib::UIDrawBBOutline(root, data.BorderColor, data.BorderSize);
    }
    if (Dash->SelectedPane >= 0 && Dash->SelectedPane < static_cast<int>(panes.size()))
        UILib::UIDrawBBOutline(PaneRect(Dash->SelectedPane), kSelectionColor, 2.0f + data.BorderSize);
    if (Dash->TabDropActive) {
        if (Dash->HoverPane >= 0) {
            const ImRect target = PaneRect(Dash->HoverPane);
            UILib::UIDrawAlphaBB(target, kDropTargetColor, 0.15f);
            UILib::UIDrawBBOutline(target, kDropTargetColor, 3.0f);
        }
        // The release ends the drag over the dashboard: the sheet is dropped once.
        if (!UILib::MouseDown()) {
            // Runs while HoverPane still holds the leaf found in this frame, or -1 when the
            // release hit no leaf. Clearing the flag afterwards keeps the next frame from dropping
            // again.
            ProcessTabDrop();
            Dash->TabDropActive = false;
        }
    } else if (Dash->HoverPane >= 0) {
        UILib::UIDrawBBOutline(PaneRect(Dash->HoverPane), HighlightColor, 2.0f + data.BorderSize);
    }
    if (!Dash->StatusText.empty())
        UILib::UIAddTextBB(ImRect(root.Min.x + 8.0f, root.Min.y + 8.0f, root.Max.x - 8.0f, root.Min.y + 40.0f),
                           Dash->StatusText, 0xC00000, glm::vec2(0.0f, 0.0f));
    TrackContextMenu(mouse, active);
    if (Dragging)
        DrawDragging();
    else
        DrawDividerHandles(mouse, active);
    // The selection is read again because a press in the pane loop may have changed it. The
    // overlay comes last so that it lies above panes, borders and handles.
    if (Dash->SelectedPane > 0 && Dash->SelectedPane < static_cast<int>(panes.size()) &&
        panes[Dash->SelectedPane].Card)
        panes[Dash->SelectedPane].Card->DrawOverlay();
}

void CDR_Dashboard::DrawPreview(int pane, const ImRect& r)
{
    CLO_Dashboard::PreviewData* preview = Dash->GetDashPreview(pane);
    // Panes of one pixel or less in either direction also take the text branch, so the drawer is
    // not run on a degenerate area.
    if (!preview || !preview->Drawer || r.GetWidth() <= 1.0f || r.GetHeight() <= 1.0f) {
        // A sheet without a live preview is named.
        UILib::UIAddTextBB(r, Dash->PaneNodes[pane].Sheet, 0x808080, glm::vec2(0.5f, 0.5f));
        return;
    }
    *preview->X = r.Min.x;
    *preview->Y = r.Min.y;
    *preview->W = r.GetWidth();
    *preview->H = r.GetHeight();
    // Pushing a clip rectangle needs a current ImGui window. The answer is kept in a variable so
    // that the push and the pop stay paired.
    const bool clip = ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead();
    if (clip)
        ImGui::PushClipRect(r.Min, r.Max, true);
    preview->Drawer->Draw();
    if (clip)
        ImGui::PopClipRect();
}

void CDR_Dashboard::DrawDragging()
{
    if (!MouseValid)
        return;
    // The release only clears the flag here; the divider is still moved to the final pointer
    // position below before the edit is recorded.
    if (!UILib::MouseDown())
        Dragging = false;
    const glm::vec2 mouse = UILib::GetMousePos();
    if (DragParent < 0) {
        // The outer frame's handles are not offered yet; end such a drag.
        Dragging = false;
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
    // DragChild is the pane after the divider, so it starts at 1: three children have two
    // dividers, numbered 1 and 2.
    if (DragChild < 1 || DragChild >= static_cast<int>(children.size()))
        return;
    const ImRect after = PaneRect(children[DragChild]);
    // Half the bar's thickness: a handle size of 10 gives a bar 8 wide, centred on the position
    // DragDividerTo returned.
    const float t = 0.4f * HandleSize;
    if (DragAxis == "x")
        UILib::UIDrawBB(ImRect(at - t, after.Min.y, at + t, after.Max.y), kDragColor);
    else
        UILib::UIDrawBB(ImRect(after.Min.x, at - t, after.Max.x, at + t), kDragColor);
}
