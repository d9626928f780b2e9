// The layout editor's direct controls: the icons on the hovered pane, the
// resize handles of the outer frame and between sibling panes, the pane
// labels and space warnings, the keys, the clipboard copy and how the editor
// follows and frames the dashboard's canvas.
#include "dashboards/canvas/CDR_Dashboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"

namespace {

constexpr int32_t kIconFill = 0xBBDEFC;
constexpr int32_t kIconInk = 0x0071BC;
// Together with kIconGap this sets the panel geometry. A column or row takes 19 + 4.75 = 23.75 px,
// so the four split columns take 95 px, which is where DrawIcons places the large button.
constexpr float kSplitSide = 19.0f;
constexpr float kIconGap = 4.75f;
constexpr float kCornerSide = 22.5f;
// Frames of the button-bar sprite sheet, drawn at half size.
const std::vector<float> kRemoveFrame{579.771f, 479.571f, 43.0f, 43.0f};
const std::vector<float> kClearFrame{534.544f, 479.179f, 43.0f, 43.0f};
const std::vector<float> kGoToFrame{378.418f, 543.705f, 84.0f, 84.0f};
constexpr int kKeyF = 70;
constexpr int kKeyL = 76;

// Half-open test: a point on the right or bottom edge lies outside. Two boxes that share an edge,
// such as the clear and remove icons, therefore don't both claim the same point.
bool Inside(const glm::vec2& p, const ImRect& r) { return p.x >= r.Min.x && p.y >= r.Min.y && p.x < r.Max.x && p.y < r.Max.y; }

// Window-local form of a screen rectangle for the moving outlines.
ImRect Local(const ImRect& r, float x, float y) { return ImRect(r.Min.x - x, r.Min.y - y, r.Max.x - x, r.Max.y - y); }

// Without a loaded icon texture the sprite is skipped. The hit test sits in the callers, so a
// button still reacts to the mouse when its picture is absent.
void ButtonBarSprite(const std::vector<float>& frame, const glm::vec2& at)
{
    if (!AppCore::ADIO || AppCore::ADIO->IconTexture < 0)
        return;
    UILib::UISprite(AppCore::ADIO->IconTexture, at, frame,
                    {AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]}, 0.5f);
}

bool CtrlHeld() { return UILib::UILibIS && UILib::UILibIS->ctrlDown; }

// Gives the fixed six-decimal form stored in WidthExp and HeightExp, for example 1600 as
// "1600.000000". The longest float in this form has under 50 characters, so 64 bytes hold it.
std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

} // namespace

// Cuts a cell out of a sheet with five icons per row and returns it as x, y, width, height. Code 7
// is column 2, row 1, so its frame starts at 2 * 124 + 1 = 249 and 1 * 119 + 1 = 120. The code
// must not be negative; DrawPaneLabel checks that first.
std::vector<float> CDR_Dashboard::TypeIconFrame(int code)
{
    return {static_cast<float>((code % 5) * 124 + 1), static_cast<float>((code / 5) * 119 + 1), 111.0f, 105.0f};
}

// Draws the frame of one icon button and does its hit test. A press is merely noted in Cmd for
// RunPaneCommand, so the pane list does not change while DrawIcons still holds a reference into
// it. The returned rectangle is the inside of the outline, where the caller draws the symbol.
ImRect CDR_Dashboard::IconStep(int pane, const glm::vec2& at, float side, int kind, int preset)
{
    const ImRect box(at.x, at.y, at.x + side, at.y + side);
    if (MouseActive && Inside(UILib::GetMousePos(), box)) {
        Cmd.IconPane = pane;
        // TrackContextMenu starts a right press only while HoverType is negative, so noting the
        // hovered kind here keeps the pane menu from opening over an icon.
        Cmd.HoverType = kind;
        UILib::UIDrawAlphaRoundBB(box, kIconFill, 1.0f, 2.0f);
        if (UILib::DragStart()) {
            Cmd.Command = kind;
            Cmd.Preset = preset;
        }
    }
    UILib::UIDrawRoundBBOutline(box, kIconInk, 2.0f, 1.5f);
    // Pulls the symbol area in by 0.6 px on every side, which leaves 17.8 px of a 19 px split
    // button.
    const float inset = 0.4f * 1.5f;
    return ImRect(box.Min.x + inset, box.Min.y + inset, box.Max.x - inset, box.Max.y - inset);
}

// Draws the corner icons and, around the given centre, the panel with eight split presets and one
// large button. A pane smaller than the panel gets none of them and leaves IconPanelShown
// untouched.
void CDR_Dashboard::DrawIcons(int pane, const ImRect& rect, const glm::vec2& centre, float /*scale*/)
{
    if (!ValidPane(pane) || rect.GetWidth() < kIconPanelW || rect.GetHeight() < kIconPanelH)
        return;
    const DPaneNode& node = Dash->PaneNodes[pane];
    const glm::vec2 mouse = UILib::GetMousePos();
    if (rect.GetWidth() > kCornerIconsW && rect.GetHeight() > kCornerIconsH) {
        // Remove sits in the corner; clear keeps its place left of it.
        const auto corner = [&](float fromRight, int kind, const std::vector<float>& frame) {
            // fromRight is the distance from the pane's right side to the left edge of the box.
            // With a 22.5 px box, 26.5 leaves a 4 px margin, and 49 = 26.5 + 22.5 puts the clear
            // icon directly against the remove icon.
            const ImRect box(rect.Max.x - fromRight, rect.Min.y + 4.0f, rect.Max.x - fromRight + kCornerSide,
                             rect.Min.y + 4.0f + kCornerSide);
            if (MouseActive && Inside(mouse, box)) {
                Cmd.IconPane = pane;
                Cmd.HoverType = kind;
                UILib::UIDrawAlphaRoundBB(box, kIconFill, 1.0f, 2.0f);
                if (UILib::DragStart())
                    Cmd.Command = kind;
            }
            ButtonBarSprite(frame, {box.Min.x, box.Min.y});
        };
        // The last remaining pane offers no remove icon, since the layout needs its root.
        // ContextMenuEntries applies the same condition to "Delete".
        if (Dash->PaneNodes.size() > 1)
            corner(26.5f, ModifyCmd::DeleteCmd, kRemoveFrame);
        if (!node.Type.empty())
            corner(49.0f, ModifyCmd::ClearCmd, kClearFrame);
    }
    // Half of the panel's content size: 95 px of split columns plus the 42.75 px large button make
    // 137.75, and half of that is 68.875. The height is 42.75, so half is 21.375. These two
    // numbers have to change along with kSplitSide and kIconGap.
    const float x0 = centre.x - 68.875f;
    const float y0 = centre.y - 21.375f;
    UILib::UIDrawAlphaRoundBB(ImRect(x0 - kIconGap, y0 - kIconGap, x0 - kIconGap + kIconPanelW,
                                     y0 - kIconGap + kIconPanelH),
                              0xFFFFFF, 1.0f, 2.0f);
    // Tells ContextMenuEntries to leave out its two split entries, because the panel already
    // offers them.
    IconPanelShown = true;
    const float pitch = kSplitSide + kIconGap;
    // Presets 0 to 3 fill the upper row and 4 to 7 the lower one. The number goes unchanged to
    // SplitPane, so the order of the icons is part of their meaning; the context menu uses 0 for
    // "Split Horizontal" and 4 for "Split Vertical".
    for (int preset = 0; preset < kSplitPresets; ++preset) {
        const glm::vec2 at(x0 + static_cast<float>(preset % 4) * pitch, y0 + static_cast<float>(preset / 4) * pitch);
        const ImRect inner = IconStep(pane, at, kSplitSide, ModifyCmd::SplitCmd, preset);
        const float midX = (inner.Min.x + inner.Max.x) / 2.0f, midY = (inner.Min.y + inner.Max.y) / 2.0f;
        std::vector<float> rows, columns;
        // Picks the dividing lines of the symbol: rows are horizontal lines, columns vertical
        // ones. For preset 2 they lie at 0.33 * 19 = 6.27 and 0.66 * 19 = 12.54 px below the
        // button's top. This affects the picture alone, so it has to be kept in step with what
        // SplitPane does for the same number.
        switch (preset) {
        case 0: rows = {midY}; break;
        case 1: rows = {at.y + 0.25f * kSplitSide}; break;
        case 2: rows = {at.y + 0.33f * kSplitSide, at.y + 0.66f * kSplitSide}; break;
        case 3: rows = {midY}; columns = {midX}; break;
        case 4: columns = {midX}; break;
        case 5: columns = {at.x + 0.25f * kSplitSide}; break;
        case 6: columns = {at.x + 0.33f * kSplitSide, at.x + 0.66f * kSplitSide}; break;
        default:
            rows = {at.y + 0.33f * kSplitSide, at.y + 0.66f * kSplitSide};
            columns = {at.x + 0.33f * kSplitSide, at.x + 0.66f * kSplitSide};
        }
        for (float y : rows)
            UILib::UIAddGlobalLine(inner.Min.x, y, inner.Max.x, y, kIconInk, 1.5f);
        for (float x : columns)
            UILib::UIAddGlobalLine(x, inner.Min.y, x, inner.Max.y, kIconInk, 1.5f);
    }
    // Two split buttons and the gap between them, 42.75 px, so the large button is as tall as both
    // rows.
    const float large = 2.0f * kSplitSide + kIconGap;
    const glm::vec2 at(x0 + 95.0f, y0);
    // A pane has either the plus sign for adding an item or the go-to button, depending on whether
    // it shows something. The preset is -1 because RunPaneCommand reads it for splits only.
    if (node.Type.empty()) {
        const ImRect inner = IconStep(pane, at, large, ModifyCmd::AddDataCmd, -1);
        const glm::vec2 c((inner.Min.x + inner.Max.x) / 2.0f, (inner.Min.y + inner.Max.y) / 2.0f);
        const float arm = 23.75f / 2.0f, bar = 4.75f / 2.0f;
        UILib::UIDrawAlphaRoundBB(ImRect(c.x - arm, c.y - bar, c.x + arm, c.y + bar), kIconInk, 1.0f, 1.0f);
        UILib::UIDrawAlphaRoundBB(ImRect(c.x - bar, c.y - arm, c.x + bar, c.y + arm), kIconInk, 1.0f, 1.0f);
    } else {
        IconStep(pane, at, large, ModifyCmd::GoToCmd, -1);
        ButtonBarSprite(kGoToFrame, at);
    }
}

// Carries out what the icons noted in Cmd. The pane comes from different places: split and delete
// use the pane whose icon was pressed, go-to uses the selected pane and clear uses the hovered
// one. A change to how those indexes are set therefore affects the commands differently.
void CDR_Dashboard::RunPaneCommand()
{
    switch (Cmd.Command) {
    case ModifyCmd::SplitCmd:
        SplitPane(Cmd.IconPane, Cmd.Preset);
        break;
    case ModifyCmd::DeleteCmd:
        DeletePane(Cmd.IconPane);
        break;
    case ModifyCmd::AddDataCmd:
        if (links.openPage)
            links.openPage("AddData", Dash->SheetName);
        break;
    case ModifyCmd::GoToCmd: {
        if (!ValidPane(Dash->SelectedPane))
            break;
        const DPaneNode& node = Dash->PaneNodes[Dash->SelectedPane];
        // A pane that shows a sheet leads to that sheet; other content leads to the editor for its
        // type, provided the link is set.
        if (!node.Sheet.empty()) {
            // The number passed differs from this editor's own PaneID: 1 for pane 0, and 0 for any
            // other.
            if (Blocks::SheetManager* sheets = Blocks::SMGR())
                sheets->SelectTabName(node.Sheet, PaneID == 0 ? 1 : 0);
        } else if (links.openPaneEditor) {
            links.openPaneEditor(node.Type);
        }
        break;
    }
    case ModifyCmd::ClearCmd:
        if (ValidPane(Dash->HoverPane))
            ClearPaneContent(Dash->HoverPane);
        break;
    default:
        break;
    }
}

// Shared by the clear icon and the "Clear" menu entry. BeginPaneEdit has to come before the
// content is dropped and RecordPaneEdit after it, so that the change lies between them.
void CDR_Dashboard::ClearPaneContent(int pane)
{
    if (!ValidPane(pane))
        return;
    // What the pane shows is the user's data: one undo step, kept in the file.
    BeginPaneEdit();
    Dash->PaneNodes[pane].ClearType();
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", "UpdateDashPane", {SheetName});
    // Must come before the save: MarkEdited lifts KeepUnreadFile, and while that flag is set
    // WriteToChartFile returns without writing.
    Dash->MarkEdited();
    Dash->SaveChart(false);
    RecordPaneEdit();
}

// Tests corners first, then outer edges, then the borders between siblings. The areas overlap, so
// the order decides: with a HandleSize of 10 a corner box reaches 10 px along the edge while the
// edge band starts at 5 px, and the stretch between belongs to the corner.
void CDR_Dashboard::BorderOutlines()
{
    if (!Dash || Dash->PaneNodes.empty())
        return;
    const ImRect root = PaneRect(0);
    const float x0 = root.Min.x, y0 = root.Min.y, x1 = root.Max.x, y1 = root.Max.y;
    const float hs = HandleSize / 2.0f;
    const glm::vec2 mouse = UILib::GetMousePos();
    const bool press = MouseActive && UILib::DragStart();
    // Clockwise from the upper left. The index plus 4 is the handle number StartFrameDrag and
    // DragFrameTo expect, so the order must not change.
    const glm::vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        const ImRect box(corners[i].x - HandleSize, corners[i].y - HandleSize, corners[i].x + HandleSize,
                         corners[i].y + HandleSize);
        if (!MouseActive || !Inside(mouse, box))
            continue;
        UILib::UIDashRectAni(Local(box, PaneX, PaneY), HighlightColor, 2.0f, 3.0f, 3.0f);
        Animating = true;
        if (press)
            StartFrameDrag(i + 4);
        return;
    }
    // Top, bottom, left, right, which are handles 0 to 3. Each band is HandleSize thick and
    // centred on its edge.
    const ImRect edges[4] = {ImRect(x0 + hs, y0 - hs, x1 - hs, y0 + hs), ImRect(x0 + hs, y1 - hs, x1 - hs, y1 + hs),
                             ImRect(x0 - hs, y0 + hs, x0 + hs, y1 - hs), ImRect(x1 - hs, y0 + hs, x1 + hs, y1 - hs)};
    for (int i = 0; i < 4; ++i) {
        if (!MouseActive || !Inside(mouse, edges[i]))
            continue;
        UILib::UIDashRectAni(Local(edges[i], PaneX, PaneY), HighlightColor, 2.0f, 4.0f, 4.0f);
        Animating = true;
        if (press)
            StartFrameDrag(i);
        return;
    }
    if (!MouseActive)
        return;
    const std::vector<DPaneNode>& panes = Dash->PaneNodes;
    for (int parent = 0; parent < static_cast<int>(panes.size()); ++parent) {
        const std::vector<int32_t>& children = panes[parent].Children;
        const bool alongX = panes[parent].Split == "x";
        // Starts at the second child, because a border belongs to the pane after it and the first
        // child has none before it.
        for (int m = 1; m < static_cast<int>(children.size()); ++m) {
            if (!ValidPane(children[m]) || !ValidPane(children[m - 1]))
                continue;
            const ImRect c = PaneRect(children[m]);
            // The band is shortened by half a handle at both ends, so this minimum leaves it at
            // least two handles long. Only the pane after the border is measured.
            if (c.GetWidth() < 3.0f * HandleSize || c.GetHeight() < 3.0f * HandleSize)
                continue;
            const ImRect band = alongX ? ImRect(c.Min.x - hs, c.Min.y + hs, c.Min.x + hs, c.Max.y - hs)
                                       : ImRect(c.Min.x + hs, c.Min.y - hs, c.Max.x - hs, c.Min.y + hs);
            if (!Inside(mouse, band))
                continue;
            // The outline runs along the whole side of the pane after the border.
            const ImRect side = alongX ? ImRect(band.Min.x, band.Min.y - hs, band.Max.x, band.Max.y + hs)
                                       : ImRect(band.Min.x - hs, band.Min.y, band.Max.x + hs, band.Max.y);
            UILib::UIDashRectAni(Local(side, PaneX, PaneY), HighlightColor, 2.0f, 4.0f, 4.0f);
            Animating = true;
            if (press) {
                // The drag receives the start of the pane before the border and the end of the
                // pane after it, the stretch the two share, along with the parent's length on the
                // split axis.
                const ImRect before = PaneRect(children[m - 1]);
                const ImRect outer = PaneRect(parent);
                StartDividerDrag(parent, m, alongX ? before.Min.x : before.Min.y, alongX ? c.Max.x : c.Max.y,
                                 alongX ? outer.GetWidth() : outer.GetHeight());
            }
        }
    }
}

// Handles 0 to 3 are the top, bottom, left and right edges, 4 to 7 the corners clockwise from the
// upper left. The frame's screen position at the press is kept in DragRect, so DragFrameTo can
// measure from fixed points instead of adding up mouse steps.
void CDR_Dashboard::StartFrameDrag(int handle)
{
    if (!Dash || Dash->PaneNodes.empty() || handle < 0 || handle > 7)
        return;
    BeginPaneEdit();
    Dragging = true;
    DragParent = -1;
    DragHandle = handle;
    // The view origin at the press; DragFrameTo shifts from this value, not from the current
    // Origin, when a near edge moves.
    DragOrigin = Origin;
    const ImRect root = PaneRect(0);
    // The meaning of the slots depends on the handle. An edge keeps start and end along its one
    // moving axis in slots 0 and 2. A corner keeps x in 0 and 2 and y in 1 and 3. Slots the
    // handle's rule does not need keep their old values.
    switch (handle) {
    case 0: DragRect[0] = root.Min.y; DragRect[2] = root.Max.y; break;
    case 1: DragRect[0] = root.Min.y; break;
    case 2: DragRect[0] = root.Min.x; DragRect[2] = root.Max.x; break;
    case 3: DragRect[0] = root.Min.x; break;
    case 5: DragRect[0] = root.Min.x; DragRect[1] = root.Min.y; DragRect[3] = root.Max.y; break;
    case 6: DragRect[0] = root.Min.x; DragRect[1] = root.Min.y; break;
    case 7: DragRect[0] = root.Min.x; DragRect[1] = root.Min.y; DragRect[2] = root.Max.x; break;
    default:
        DragRect[0] = root.Min.x; DragRect[1] = root.Min.y; DragRect[2] = root.Max.x; DragRect[3] = root.Max.y;
    }
}

// Resizes the root pane to the mouse position, lays out the tree again and marks the dragged edge
// or corner. Sizes come from the positions stored at the press, so repeated calls don't accumulate
// rounding.
void CDR_Dashboard::DragFrameTo(const glm::vec2& mouse)
{
    if (!Dash || Dash->PaneNodes.empty() || DragHandle < 0 || DragHandle > 7) {
        Refresh();
        return;
    }
    const ImRect frame = PaneRect(0);
    const float t = 0.4f * HandleSize;
    const bool corner = DragHandle >= 4;
    // Rules per handle for width and height: 0 unchanged, 1 far, 2 near, 3 far corner.
    static constexpr int kWidthRule[8] = {0, 0, 2, 1, 2, 3, 3, 2};
    // Read together with the width table by handle number. Handle 5, the upper right corner, has
    // width rule 3 and height rule 2: the width is measured from the fixed left edge, the height
    // from the fixed bottom edge.
    static constexpr int kHeightRule[8] = {2, 1, 0, 0, 2, 2, 3, 3};
    // A copy that the rules may clamp, so the bar drawn for an edge stops at the smallest size
    // even if the mouse goes further.
    glm::vec2 at = mouse;
    // Applies one rule to one axis, where s and e are the frame's start and end on screen at the
    // press. For a near edge with s = 100, e = 500 and the mouse at 150, the length becomes 350 px
    // and the origin moves by 50, so the far edge stays at 500.
    const auto follow = [&](int rule, bool alongX) {
        if (rule == 0)
            return;
        const float s = alongX ? DragRect[0] : (corner ? DragRect[1] : DragRect[0]);
        const float e = alongX ? DragRect[2] : (corner ? DragRect[3] : DragRect[2]);
        float& m = alongX ? at.x : at.y;
        float value = 0.0f;
        if (rule == 1) {
            value = GlobalToContentSpace(m - s);
            if (value < 1.0f) {
                value = 1.0f;
                m = s;
            }
        } else if (rule == 3) {
            // A corner's marker is drawn from the frame, not from the mouse copy, so here the size
            // is clamped without writing the position back.
            value = std::max(1.0f, GlobalToContentSpace(m - s));
        } else {
            // The lower limit of 1 is in screen pixels here, before the conversion. The clamped
            // position is written back because the origin shift below is computed from it.
            float length = e - m;
            if (length < 1.0f) {
                length = 1.0f;
                m = e - 1.0f;
            }
            value = GlobalToContentSpace(length);
        }
        // The size is held as text, as a number and in the layout options, and all three must
        // agree: ReadFromChartFile takes the canvas size back from the text of the root pane.
        DPaneNode& root = Dash->PaneNodes[0];
        (alongX ? root.WidthExp : root.HeightExp) = FloatText(value);
        (alongX ? root.W : root.H) = value;
        if (alongX)
            UpdateWidth(value);
        else
            UpdateHeight(value);
        // The opposite edge stays where it was on the screen.
        if (rule == 2)
            (alongX ? Origin.x : Origin.y) = (alongX ? DragOrigin.x : DragOrigin.y) + (m - s);
    };
    follow(kWidthRule[DragHandle], true);
    follow(kHeightRule[DragHandle], false);
    // The same sequence as in UpdateLayout: the root's size is set first, the old border lines are
    // dropped, and the crawl then starts again from the root at level 0.
    Dash->UpdateChildren();
    Dash->BorderLines.clear();
    Dash->PaneNodes[0].Level = 0;
    Dash->DimCrawl(0, 1);
    if (corner) {
        const glm::vec2 c(DragHandle == 4 || DragHandle == 7 ? frame.Min.x : frame.Max.x,
                          DragHandle == 4 || DragHandle == 5 ? frame.Min.y : frame.Max.y);
        UILib::UIDrawBB(ImRect(c.x - HandleSize, c.y - HandleSize, c.x + HandleSize, c.y + HandleSize), kDragColor);
    } else if (DragHandle <= 1) {
        UILib::UIDrawBB(ImRect(frame.Min.x, at.y - t, frame.Max.x, at.y + t), kDragColor);
    } else {
        UILib::UIDrawBB(ImRect(at.x - t, frame.Min.y, at.x + t, frame.Max.y), kDragColor);
    }
    Refresh();
}

// Tries the large label, then the small one, and draws the first that fits; a pane too small for
// both stays without a label.
void CDR_Dashboard::DrawPaneLabel(int pane, const ImRect& rect)
{
    if (!ValidPane(pane))
        return;
    const DPaneNode& node = Dash->PaneNodes[pane];
    if (node.Type.empty())
        return;
    struct Size {
        int slot;
        float iconW, gap, margin, minH, half, textBox, textLift, iconScale;
    };
    // The icon widths follow from the 111 px sheet cell: 0.35 of it is about 39 px, 0.22 about
    // 24.5. With the large size, a text 60 px wide needs 60 + 5 + 39 + 10 = 114 px of width and 47
    // px of height.
    static constexpr Size kSizes[2] = {{5, 39.0f, 5.0f, 10.0f, 47.0f, 18.5f, 37.0f, 1.5f, 0.35f},
                                       {3, 24.514286f, 3.0f, 3.0f, 26.257143f, 11.628571f, 23.257143f, 0.5f, 0.22f}};
    const float w = rect.GetWidth(), h = rect.GetHeight();
    for (const Size& size : kSizes) {
        const int font = Blocks::GetFontInd(0, 0, size.slot);
        const float tw = UILib::UIGetTextWidth(node.Type, font);
        const float fh = UILib::UIGetFontHeight(font);
        const float lw = tw + size.gap + size.iconW;
        if (w < lw + size.margin || h < size.minH)
            continue;
        const float lx = (rect.Min.x + rect.Max.x) / 2.0f - lw / 2.0f;
        const float ly = (rect.Min.y + rect.Max.y) / 2.0f - size.half;
        const float top = ly + (size.textBox - fh) / 2.0f - size.textLift;
        UILib::UIAddTextWithFontBB(ImRect(lx + size.iconW + size.gap, top, lx + size.iconW + size.gap + tw + 5.0f,
                                          top + fh + 5.0f),
                                   node.Type, 0, font, glm::vec2(0.0f, 0.0f));
        // The text position already includes the icon's width, so a label without an icon keeps
        // the empty space to its left.
        if (node.IconIndex >= 0 && AppCore::ADIO) {
            const int image = UILib::UIGetImageIndex((AppCore::ADIO->AppFolder / "Data/DashIcons.png").string());
            UILib::UISprite(image, {lx, ly}, TypeIconFrame(node.IconIndex), {kTypeIconSheetW, kTypeIconSheetH},
                            size.iconScale);
        }
        return;
    }
}

// Fills the part of a split pane that its children leave uncovered with a checkerboard. For a
// height of 400 with children of 100 and 200, coverage is 0.75 and the pattern runs from 300 to
// the bottom.
void CDR_Dashboard::DrawSpaceWarnings()
{
    if (!Dash)
        return;
    const std::vector<DPaneNode>& panes = Dash->PaneNodes;
    const bool clip = ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead();
    for (const DPaneNode& pane : panes) {
        if (pane.Children.empty())
            continue;
        const bool alongY = pane.Split == "y";
        double sum = 0.0;
        for (int32_t child : pane.Children)
            if (child >= 0 && child < static_cast<int>(panes.size()))
                sum += alongY ? panes[child].H : panes[child].W;
        const double length = alongY ? pane.H : pane.W;
        if (!(length > 0.0))
            continue;
        const float covered = static_cast<float>(sum / length);
        // Gaps of less than two percent are tolerated, so rounding in the children's sizes shows
        // no warning. The negated comparison also skips a value that is not a number.
        if (!(covered <= 0.98f))
            continue;
        const float x = static_cast<float>(pane.X), y = static_cast<float>(pane.Y);
        ImRect q = ContentToGlobalSpace(ImRect(x, y, x + static_cast<float>(pane.W), y + static_cast<float>(pane.H)));
        (alongY ? q.Min.y : q.Min.x) += static_cast<float>(sum) * Zoom;
        const float s = 10.0f * Zoom;
        if (!(s > 0.0f))
            continue;
        // Both counts include the partly visible squares at the end, which the clip rectangle cuts
        // off. For an area 100 wide and 45 high with s = 10 there are 100 / 10 * 0.5 + 1 = 6
        // squares per row, and rows 0 to 4.
        const int rows = static_cast<int>(std::floor((q.Max.y - q.Min.y) / s));
        const int columns = static_cast<int>(std::floor((q.Max.x - q.Min.x) / s * 0.5f + 1.0f));
        if (columns < 1 || rows < 0)
            continue;
        if (clip)
            ImGui::PushClipRect(q.Min, q.Max, true);
        for (int j = 0; j <= rows; ++j)
            for (int k = 0; k < columns; ++k) {
                // Odd rows are shifted by one square, and squares in a row lie two sides apart,
                // which gives the checker pattern.
                const float sx = q.Min.x + static_cast<float>(j % 2) * s + 2.0f * static_cast<float>(k) * s;
                const float sy = q.Min.y + static_cast<float>(j) * s;
                UILib::UIDrawBB(ImRect(sx, sy, sx + s, sy + s), 0xEDEDED);
            }
        if (clip)
            ImGui::PopClipRect();
    }
}

// Carries a size changed in the layout options into the root pane, the opposite direction to
// UpdateWidth and UpdateHeight. LayoutChanged is only read here, not cleared.
void CDR_Dashboard::UpdateLayout()
{
    if (!Layout || !Layout->LayoutChanged)
        return;
    const LayoutOptions& o = Layout->Details.Layout;
    if (Dash && !Dash->PaneNodes.empty()) {
        DPaneNode& root = Dash->PaneNodes[0];
        root.WidthExp = FloatText(o.Width);
        root.W = o.Width;
        root.HeightExp = FloatText(o.Height);
        root.H = o.Height;
        Dash->UpdateChildren();
        Dash->BorderLines.clear();
        root.Level = 0;
        Dash->DimCrawl(0, 1);
    }
    UpdateContentBB(ImRect(0.0f, 0.0f, o.Width, o.Height));
    ExpandoRect = ContentBB;
}

// Updates the layout options and the content box but not the root pane, which the caller must set
// itself, as DragFrameTo does.
void CDR_Dashboard::UpdateWidth(float width)
{
    if (!Layout)
        return;
    Layout->Details.Layout.Width = width;
    UpdateContentBB(ImRect(0.0f, 0.0f, width, Layout->Details.Layout.Height));
}

void CDR_Dashboard::UpdateHeight(float height)
{
    if (!Layout)
        return;
    Layout->Details.Layout.Height = height;
    UpdateContentBB(ImRect(0.0f, 0.0f, Layout->Details.Layout.Width, height));
}

// Fits the content box with a margin into the pane. In a pane of 800 by 600 at zoom 1, a 1600 by
// 900 canvas grows to 1620 by 1020 and the width limits it: the zoom becomes 800 / 1620, about
// 0.494, and 97.5 units are added above and below to centre it.
void CDR_Dashboard::FrameContentBB()
{
    if (PaneW <= 0.0f || PaneH <= 0.0f) {
        ZoomPanMode = 1;
        return;
    }
    ImRect b = ContentBB;
    b.Min.x -= 10.0f;
    b.Max.x += 10.0f;
    b.Min.y -= 0.1f * PaneH;
    b.Max.y += 0.1f * PaneH;
    const float bw = b.GetWidth(), bh = b.GetHeight();
    // The box's size at the current zoom, so pane size divided by it is the factor by which Zoom
    // has to change.
    const ImRect mapped = ContentToPaneSpace(b);
    if (!(bw > 0.0f) || !(bh > 0.0f) || !(mapped.GetWidth() > 0.0f) || !(mapped.GetHeight() > 0.0f)) {
        // An empty canvas has nothing to fit.
        ZoomPanMode = 1;
        return;
    }
    if (PaneW / PaneH >= mapped.GetWidth() / mapped.GetHeight()) {
        Zoom *= PaneH / mapped.GetHeight();
        const float dx = (bh * PaneW / PaneH - bw) / 2.0f;
        // Uses the new Zoom, so the zoom must be updated before the origin.
        Origin = -glm::vec2(b.Min.x - dx, b.Min.y) * Zoom;
    } else {
        Zoom *= PaneW / mapped.GetWidth();
        const float dy = (bw / (PaneW / PaneH) - bh) / 2.0f;
        Origin = -glm::vec2(b.Min.x, b.Min.y - dy) * Zoom;
    }
    ContentBBChanged = true;
    ZoomPanMode = 1;
    SavePanAndZoom();
}

// Returns true when the key is used up. Ctrl+L counts as used in the active pane even if no page
// link is set; in an inactive pane it is passed on.
bool CDR_Dashboard::KeyEvent(int key)
{
    if (key == kKeyL && CtrlHeld()) {
        if (!IsActivePane)
            return false;
        if (links.openPage)
            links.openPage("DashLayout", "");
        return true;
    }
    if (key == kKeyF) {
        // The qualified name runs the base class's version directly, not the FrameContentBB
        // defined in this class.
        CDR_Base::FrameContentBB();
        return true;
    }
    return false;
}

// Builds the text that refers to the pane, such as WIDGET("Sheet","Pane_3"). An empty result means
// there is no dashboard or no pane to refer to, and CopyEvent then leaves the clipboard as it was.
std::string CDR_Dashboard::WidgetReference() const
{
    if (!Dash)
        return "";
    const DPaneNode* pane = Dash->GetDashPane();
    if (!pane)
        return "";
    return "WIDGET(\"" + SheetName + "\",\"" + pane->Name + "\")";
}

void CDR_Dashboard::CopyEvent()
{
    const std::string reference = WidgetReference();
    if (!reference.empty())
        UILib::UISetClipboard(reference);
}
