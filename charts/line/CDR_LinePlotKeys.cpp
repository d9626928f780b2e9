// The key-frame editor of a revealing line chart: the "Edit Animation"
// button, and while editing a panel above the plot with the frame timeline
// and a track of handles per tick manager, plus the two Y bound lines over
// the data area with a handle at every bound key. Keys are added by a press
// on a track or a bound line, moved by dragging or with the arrow keys,
// opened with Shift+press or Enter and removed with Delete.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include <GLFW/glfw3.h>

#include "charts/line/CDR_LinePlot.h"
#include "charts/base/ChartSeams.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/InputStateData.h"
#include "ui/draw/UIArcs.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"

namespace {

// Colours by role: a plain key, the selected key, the stored position shown while a bound key is
// dragged, and the two bound lines.
constexpr int kKeyHandle = 0x0277C1;
constexpr int kKeySelected = 0xFA0F4C;
constexpr int kKeyStored = 0xFB4B79;
constexpr int kBoundLine = 0x1CB7CD;
// A quarter of pi in radians: the square handle box is drawn turned by 45 degrees, as a diamond.
constexpr float kKeyDiamond = 0.7853982f;

// A box of 9 by 9 pixels around the centre. Picking tests this upright square, although the drawn
// shape is the turned one.
ImRect KeyHandleBox(glm::vec2 centre) { return ImRect(centre.x - 4.5f, centre.y - 4.5f, centre.x + 4.5f, centre.y + 4.5f); }

// A negative amount shrinks the box, as the editor's outline does with -2.5.
ImRect GrownBox(const ImRect& r, float by) { return ImRect(r.Min.x - by, r.Min.y - by, r.Max.x + by, r.Max.y + by); }

void DrawKeyHandle(const ImRect& box, int colour, float alpha, bool highlighted)
{
    // A highlighted handle grows by 2 pixels on each side in drawing only; the box used for
    // picking and dragging keeps its size.
    const ImRect r = highlighted ? GrownBox(box, 2) : box;
    UILib::UIDrawAlphaRoundBBRotated(r, colour, alpha, 3, {r.GetCenter().x, r.GetCenter().y}, kKeyDiamond);
}

bool KeyShiftHeld() { return UILib::UILibIS && UILib::UILibIS->shiftDown; }
bool KeyAltHeld() { return UILib::UILibIS && UILib::UILibIS->altDown; }

// Without a focus manager clicks are refused, whereas KeyEditorKeysFree lets keys through in that
// case.
bool KeyEditorClickAllowed()
{
    const Blocks::FocusManager* focus = Blocks::FM();
    return focus && focus->ClickOK(10);
}

// Keys typed into a text field, a key-frame page's among them, are not the
// editor's: Delete there must not remove the key frame being edited.
bool KeyEditorKeysFree()
{
    const Blocks::FocusManager* focus = Blocks::FM();
    return !focus || !focus->HasInputFocus();
}

// The font of the general role, or the first font when the atlas lacks it
// (before the program's fonts are loaded).
int KeyEditorFont(const std::string& role)
{
    const int font = Blocks::GetGeneralFont(role);
    ImGuiContext* context = ImGui::GetCurrentContext();
    // The context test comes first because ImGui::GetIO needs a current context.
    return context && font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0;
}

// Frames of the animation as a divisor: an animation of none counts as one.
double AnimationFrames(const ChartBase& details) { return static_cast<double>(std::max<uint64_t>(details.Animation.Frames, 1)); }

// The fraction is cut off, so 0.25 of 200 frames is frame 50 and 0.2549 is still frame 50.
// Negative, NaN and infinite products give 0, because converting them to an unsigned integer is
// undefined.
unsigned long KeyFrameNumber(double t, double frames)
{
    const double f = t * frames;
    return f > 0 && std::isfinite(f) ? static_cast<unsigned long>(f) : 0UL;
}

} // namespace

// Outside editing this draws just the button that turns editing on. While editing it draws in
// layers: the veil over the chart, the exit button, the key panel and last the outline, so that
// each lies above the one before. Charts of another animation style get nothing.
void CDR_LinePlot::DrawEditOptions()
{
    if (!LineLayout || PaneID < 0 || LineLayout->Details.Animation.Style != "Dynamic Reveal")
        return;
    const int font = KeyEditorFont("tab");
    const bool refused = !KeyEditorClickAllowed();
    if (EditKeyFrames == 0) {
        const float bw = UILib::UIGetTextWidth("Edit Animation", font) + 10;
        // The right edge of the button lies 44 pixels inside the pane's width, and the button
        // grows to the left with its text. "Auto" takes the same place while editing.
        if (UILib::UIAddButtonRoundRectF(UILib::GetGlobalBB(PaneW - 35 - 9 - bw, 10, bw, 25), "Edit Animation",
                                         {0xFFFFFF, 0xCACACA, 0xCACACA, 0xBFBFBF, 0xBFBFBF}, 3, 0, refused, font, 1))
            EditKeyFrames = 1;
        // The panel appears with the next call, after MakeRoomForKeyEditor has had a chance to see
        // the new EditKeyFrames.
        return;
    }
    const ImRect veil = UILib::GetGlobalBB(0, 0, PaneW, PaneH);
    UILib::UIDrawAlphaBB(veil, 0xFFFFFF, 0.55f);
    const float bw = UILib::UIGetTextWidth("Click to Exit Keyframes", font) + 20;
    const int state = UILib::UIAddCornerButton(UILib::GetGlobalBB((PaneW - bw) * 0.5f, 1, bw, 25),
                                               "Click to Exit Keyframes",
                                               {0xFFFFFF, 0xFA0F4C, 0xFA0F4C, 0xFB4B79, 0xFB4B79}, 3, 0, refused, font,
                                               "1111");
    // The panel is still drawn once more in this pass, but with mouseInPane false because the
    // button is not idle.
    if (state == UILib::UIButtonClicked)
        EditKeyFrames = 0;
    const int outline = state == UILib::UIButtonIdle ? 0xFA0F4C : 0xFB4B79;
    // A mouse on the exit button counts as outside the pane, so one press cannot both leave the
    // editor and add or move a key beneath the button.
    const bool mouseInPane = state == UILib::UIButtonIdle && !refused &&
                             UILib::VecInBB(UILib::GetGlobalMousePos(), UILib::GetGlobalBB(PaneX, PaneY, PaneW, PaneH));
    DrawKeyFrameOptions(mouseInPane);
    UILib::UIDrawAlphaBBOutline(GrownBox(veil, -2.5f), outline, 5, 1);
}

// Moves the top and left edges of PlotBB inward until the panel and its row labels fit. It only
// changes PlotBB, so the boxes derived from it have to be computed afterwards.
void CDR_LinePlot::MakeRoomForKeyEditor()
{
    if (EditKeyFrames == 0 || !LineLayout || PaneID < 0 || LineLayout->Details.Animation.Style != "Dynamic Reveal")
        return;
    // The panel's top edge lies 136 pixels above the plot, clear of the
    // exit button (pane rows 1 to 26) and of "Auto" (rows 10 to 35); its row
    // labels end 136 pixels left of the data area.
    const ImRect pane = UILib::GetGlobalBB(0, 0, PaneW, PaneH);
    const ImRect plot = ContentToGlobalSpace(PlotBB);
    // The shortage is measured in global pixels. A plot whose top lies 100 pixels below the pane's
    // top lacks 36 + 136 - 100 = 72.
    const float lackTop = pane.Min.y + 36 + 136 - plot.Min.y;
    const float lackLeft = pane.Min.x + 140 - plot.Min.x;
    // The shortage is converted to content units before it is added, and the edge stops at the
    // opposite one, so a small pane gives an empty plot instead of an inverted box.
    if (lackTop > 0)
        PlotBB.Min.y = std::min(PlotBB.Max.y, PlotBB.Min.y + GlobalToContentSpace(lackTop));
    if (lackLeft > 0)
        PlotBB.Min.x = std::min(PlotBB.Max.x, PlotBB.Min.x + GlobalToContentSpace(lackLeft));
}

// Maps time 0 to the left edge of the data area and EditRevealPos to the right edge. With
// EditRevealPos 0.5 and a width of 400 pixels, time 0.25 lies 200 pixels from the left.
// EditRevealPos must not be zero.
float CDR_LinePlot::TrackX(double t) const
{
    return static_cast<float>(DataBBGlobal.Min.x + (t / EditRevealPos) * DataBBGlobal.GetWidth());
}

// The inverse of TrackX, without clamping: a point left of the data area gives a negative time.
// The width must not be zero.
double CDR_LinePlot::TrackTime(float x) const
{
    return EditRevealPos * (x - DataBBGlobal.Min.x) / DataBBGlobal.GetWidth();
}

// Keeps the nearest handle over a run of calls: best carries the smallest distance so far and
// shrinks with each hit. Start it at FLT_MAX for each group of handles.
bool CDR_LinePlot::PickHandle(const ImRect& box, glm::vec2 mouse, float& best)
{
    if (!UILib::VecInBB(mouse, box))
        return false;
    const glm::vec2 c(box.GetCenter().x, box.GetCenter().y);
    const float distance = std::hypot(mouse.x - c.x, mouse.y - c.y);
    // At equal distances the handle tested first stays picked; a NaN distance is rejected too.
    if (!(distance < best))
        return false;
    best = distance;
    return true;
}

// At most one handle is active over both tracks and both bounds, so the four fields are cleared
// together before one is set. The selection, held in the Edit fields, is left alone.
void CDR_LinePlot::ClearActive() { DragTickX = DragTickY = DragBoundUpper = DragBoundLower = -1; }

// Advances the hover and drag of the one shared KeyFrameBox, which the caller has placed on the
// active handle. The step is passed as disabled when the mouse is outside the pane or something
// earlier has claimed it.
void CDR_LinePlot::TransformStep(const ImRect& bounds, bool mouseInPane)
{
    KeyFrameBoxState.overhang = {0.5f, 0.0f};
    UILib::UITransformBB(KeyFrameBox, KeyFrameBoxState, bounds, !mouseInPane || MouseClaimed, true, false);
    // The zone is reported under a name holding the pane's ID, which keeps the editors of
    // different panes apart in the focus manager.
    if (!MouseClaimed)
        if (Blocks::FocusManager* focus = Blocks::FM())
            focus->SetUITransformBBFocus(KeyFrameBoxState.zone, TypeName + std::to_string(PaneID) + "KF", true, false);
}

// Places a bound value in content space, measured down from the top, and then converts it to
// global pixels. With a Y range of 0 to 100 and a plot height of 200, the value 75 lies 50 units
// below the top. An empty Y range would divide by zero.
glm::vec2 CDR_LinePlot::BoundPoint(double t, double value) const
{
    const double yScale = PlotBB.GetHeight() / (EditYMax - EditYMin);
    const glm::vec2 c(static_cast<float>(DataBB.Min.x + t * (DataBB.GetWidth() / EditRevealPos)),
                      static_cast<float>(DataBB.Min.y + (EditYMax - value) * yScale));
    return ContentToGlobalSpace(c);
}

// Goes from a global y back to a value, with the same scale and origin as BoundPoint. Change the
// two together, or a dropped handle will not stay where it was released.
double CDR_LinePlot::BoundValueAt(float y) const
{
    const double yScale = PlotBB.GetHeight() / (EditYMax - EditYMin);
    return ContentToYSpace(GlobalToContentSpace(glm::vec2(0, y)).y, DataBB.Min.y, yScale, EditYMax);
}

// Handles one track row in a single pass: it draws and picks the handles, then adds, drags or
// opens a key, then applies the keyboard to the selected one. Both active and selected refer to
// members of the class, so they last from pass to pass; -1 means none.
void CDR_LinePlot::DrawTrack(KeyFrameMgr<TickDisplayData>& manager, int32_t& active, int32_t& selected, float y,
                             const ImRect& track, bool xTrack, bool mouseInPane, glm::vec2 mouse)
{
    CLO_LinePlot& l = *LineLayout;
    const double frames = AnimationFrames(l.Details);
    const float x0 = DataBBGlobal.Min.x, w = DataBBGlobal.GetWidth();
    const int count = static_cast<int>(manager.FrameCount);
    // The manager may have lost keys since the last pass, and an index past the end would be used
    // below to read FrameTimes.
    if (active >= count)
        active = -1;
    if (selected >= count)
        selected = -1;
    auto save = [&] { xTrack ? l.SaveTickX() : l.SaveTickY(); };
    // The page receives the addresses of EditFrame, EditTicks and SaveState and so works on a copy
    // of the key. DrawKeyFrameOptions calls SaveAO once SaveState is no longer 0, which is why it
    // is zeroed before the page opens.
    auto openPage = [&](int k) {
        SaveState = 0;
        EditTicks = manager.FrameData[static_cast<size_t>(k)];
        EditFrame = KeyFrameNumber(manager.FrameTimes[static_cast<size_t>(k)], frames);
        OpenTickDisplayDataPage(&EditFrame, &EditTicks, &SaveState);
        // Dropping the active handle and the transform state ends the press that opened the page;
        // otherwise it would go on as a drag.
        active = -1;
        KeyFrameBoxState = UILib::UITransformBBData();
    };
    const ImRect pane = UILib::GetGlobalBB(PaneX, PaneY, PaneW, PaneH);

    float best = FLT_MAX;
    // Once a handle is active and its phase has left 0, no other key of this track is picked, so
    // dragging across a neighbour does not switch keys.
    const bool canPick = active == -1 || KeyFrameBoxState.phase == 0;
    for (int k = 0; k < count; ++k) {
        const float fx = static_cast<float>((manager.FrameTimes[static_cast<size_t>(k)] / EditRevealPos) * w);
        const ImRect box = KeyHandleBox({x0 + fx, y});
        if (canPick && PickHandle(box, mouse, best)) {
            // The active parameter is itself one of the cleared fields, so it has to be set after
            // this call.
            ClearActive();
            active = k;
            KeyFrameBox = box;
        }
        // The active key is left out here because it is drawn from KeyFrameBox further down, where
        // the drag has moved it. Keys later than the revealed time lie beyond the right end and
        // are not drawn.
        const bool activeDrawn = active == k && KeyFrameBoxState.phase >= 1 && KeyFrameBoxState.phase <= 4;
        if (!activeDrawn && fx <= w && GrownBox(box, 9).Overlaps(pane))
            DrawKeyHandle(box, kKeyHandle, 1, false);
    }

    // With no active handle, a mouse within 5 pixels above or below the bar shows a faint handle
    // where a press would add a key.
    if (active == -1) {
        const ImRect near(track.Min.x, track.Min.y - 5, track.Max.x, track.Max.y + 5);
        if (UILib::VecInBB(mouse, near)) {
            if (UILib::DragStart() && mouseInPane) {
                const double t = TrackTime(mouse.x);
                // The new key starts with the data of its nearest neighbour in time and becomes
                // the selected one.
                selected = manager.AddFrame(t, manager.GetNearestFrameData(t));
            } else {
                DrawKeyHandle(KeyHandleBox({mouse.x, y}), kKeyHandle, 0.6f, true);
            }
        }
    } else {
        // The index and the stored time are kept in locals, since active is reset and the key may
        // be removed before the pass ends.
        const int k = active;
        const double tk = manager.FrameTimes[static_cast<size_t>(k)];
        TransformStep(track, mouseInPane);
        const ImVec2 c = KeyFrameBox.GetCenter();
        if (c.x <= track.Max.x)
            DrawKeyHandle(KeyFrameBox, k == selected ? kKeySelected : kKeyHandle, 1, true);
        switch (KeyFrameBoxState.phase) {
        case UILib::UIPhaseHover:
            // Claiming the mouse disables the transform step of whatever is handled later in the
            // pass: the second track and the bound handles.
            MouseClaimed = true;
            break;
        case UILib::UIPhaseDragStarted:
            if (selected != k)
                CloseAO();
            // One key is selected over both tracks and both bounds. The selected parameter is one
            // of these fields, so clearing comes before setting.
            EditTickX = EditTickY = EditBoundUpper = EditBoundLower = -1;
            selected = k;
            MouseClaimed = true;
            if (KeyShiftHeld())
                openPage(k);
            break;
        case UILib::UIPhaseDragging:
            // During the drag only the frame number follows the mouse, which a page opened on
            // EditFrame can show. The manager keeps the old time until the release.
            EditFrame = KeyFrameNumber(static_cast<float>(EditRevealPos * ((c.x - x0) / w)), frames);
            MouseClaimed = true;
            break;
        case UILib::UIPhaseDragEnded:
            // A release within 2 pixels of the stored place counts as a click and only selects the
            // key.
            if (std::fabs(TrackX(tk) - c.x) > 2) {
                const double moved = TrackTime(c.x);
                // The data is copied before the key is removed. The key is then added again at its
                // new time, and its index may differ from k, so selected takes the one AddFrame
                // returns.
                const TickDisplayData copy = manager.FrameData[static_cast<size_t>(k)];
                manager.RemoveFrame(k);
                selected = manager.AddFrame(moved, copy);
                EditFrame = KeyFrameNumber(moved, frames);
                save();
            }
            active = -1;
            break;
        default:
            // Any other phase, 0 included, lets go of the handle, so that the next pass can pick
            // afresh.
            active = -1;
        }
    }

    if (selected < 0 || selected >= static_cast<int>(manager.FrameCount))
        return;
    const int j = selected;
    const double tj = manager.FrameTimes[static_cast<size_t>(j)];
    // Keys count only after the last press fell inside the pane and while no text field has the
    // focus.
    if (KeyFocus && KeyEditorKeysFree()) {
        const int key = UILib::GetKeyDown();
        const int direction = key ? UILib::UIGetKeyDirection() : -1;
        if (direction == 0 || direction == 1) {
            // One step is one frame, or five with Shift. In an animation of 200 frames that is a
            // time of 0.005 or 0.025, subtracted for direction 1.
            const double d = (KeyShiftHeld() ? 5.0 : 1.0) / frames * (direction == 1 ? -1 : 1);
            const TickDisplayData copy = manager.FrameData[static_cast<size_t>(j)];
            manager.RemoveFrame(j);
            selected = manager.AddFrame(tj + d, copy);
            EditFrame = KeyFrameNumber(tj + d, frames);
            save();
        } else if (direction == -5) {
            openPage(j);
        } else if (key == GLFW_KEY_DELETE) {
            SaveState = 2;
            CloseAO();
            // SaveAO runs here only if CloseAO has left the request standing, so that one removal
            // is not carried out twice.
            if (SaveState != 0)
                SaveAO();
        }
    }
    // The index is tested again because the keyboard step may have moved or removed the key.
    // Drawing it last puts it above its neighbours; an active key is already highlighted.
    if (selected >= 0 && selected < static_cast<int>(manager.FrameCount) && active != selected) {
        const float x = TrackX(manager.FrameTimes[static_cast<size_t>(selected)]);
        if (x <= track.Max.x)
            DrawKeyHandle(KeyHandleBox({x, y}), kKeySelected, 1, true);
    }
}

// Draws both bound lines and notes the segment under the mouse in HoverBoundUpper or
// HoverBoundLower, as the index of the key at its right end. DrawBoundHandles reads that
// afterwards, so this must run first.
void CDR_LinePlot::DrawBoundLines(glm::vec2 mouse)
{
    HoverBoundUpper = HoverBoundLower = -1;
    const KeyFrameMgr<std::vector<double>>& bounds = LineLayout->KF_BoundY;
    if (bounds.FrameCount == 0)
        return;
    // Four extra pixels at the top and bottom keep a line that runs along the edge of the data
    // area from being cut.
    const ImRect clip(DataBBGlobal.Min.x, DataBBGlobal.Min.y - 4, DataBBGlobal.Max.x, DataBBGlobal.Max.y + 4);
    ImGui::PushClipRect(clip.Min, clip.Max, true);
    // Element 0 of a frame is the lower bound and element 1 the upper one; an element that is
    // absent reads as 0.
    auto value = [&](size_t k, size_t e) {
        const std::vector<double>& frame = bounds.FrameData[k];
        return e < frame.size() ? frame[e] : 0.0;
    };
    auto lower = [&](size_t k) { return BoundPoint(bounds.FrameTimes[k], value(k, 0)); };
    auto upper = [&](size_t k) { return BoundPoint(bounds.FrameTimes[k], value(k, 1)); };
    const float x0 = DataBBGlobal.Min.x;
    auto segment = [&](glm::vec2 a, glm::vec2 b, int index, bool upperLine, bool always) {
        if (always || UILib::VecInBB(a, clip) || UILib::VecInBB(b, clip))
            UILib::UIAddGlobalLine(a.x, a.y, b.x, b.y, kBoundLine, 4);
        if (!UILib::VecInLine(mouse, a, b, 8))
            return;
        // The first segment hit is kept and at most one of the two fields is set, even where the
        // lines cross or coincide.
        if (upperLine && HoverBoundUpper < 0 && HoverBoundLower < 0)
            HoverBoundUpper = index;
        else if (!upperLine && HoverBoundUpper < 0 && HoverBoundLower < 0)
            HoverBoundLower = index;
    };
    // The lead-in before the first key, then one segment per later key.
    segment({x0, upper(0).y}, upper(0), 0, true, true);
    segment({x0, lower(0).y}, lower(0), 0, false, true);
    for (size_t k = 1; k < bounds.FrameTimes.size() && k < bounds.FrameData.size(); ++k) {
        segment(lower(k - 1), lower(k), static_cast<int>(k), false, false);
        segment(upper(k - 1), upper(k), static_cast<int>(k), true, false);
        // This ends the walk at the first key beyond the right edge and relies on the keys being
        // in time order.
        if (lower(k).x > DataBBGlobal.Max.x || upper(k).x > DataBBGlobal.Max.x)
            break;
    }
    ImGui::PopClipRect();
}

// Each bound key has two handles, lower and upper, at one shared time. Dragging one changes its
// value and the time of both. The steps follow DrawTrack, with the Drag fields for the active
// handle and the Edit fields for the selected one.
void CDR_LinePlot::DrawBoundHandles(bool mouseInPane, glm::vec2 mouse)
{
    CLO_LinePlot& l = *LineLayout;
    KeyFrameMgr<std::vector<double>>& bounds = l.KF_BoundY;
    const double frames = AnimationFrames(l.Details);
    const int count = static_cast<int>(std::min(bounds.FrameTimes.size(), bounds.FrameData.size()));
    // Indexes left over from a longer list are dropped before they are used to read the frames.
    for (int32_t* field : {&DragBoundUpper, &DragBoundLower, &EditBoundUpper, &EditBoundLower})
        if (*field >= count)
            *field = -1;
    const ImRect clip = GrownBox(DataBBGlobal, 9);
    ImGui::PushClipRect(clip.Min, clip.Max, true);
    auto value = [&](int k, int e) {
        const std::vector<double>& frame = bounds.FrameData[static_cast<size_t>(k)];
        return static_cast<size_t>(e) < frame.size() ? frame[static_cast<size_t>(e)] : 0.0;
    };
    auto at = [&](int k, int e) { return BoundPoint(bounds.FrameTimes[static_cast<size_t>(k)], value(k, e)); };
    // A copy padded to two elements, so that writing either bound stays in range for a shorter
    // frame.
    auto withTwo = [&](int k) {
        std::vector<double> copy = bounds.FrameData[static_cast<size_t>(k)];
        copy.resize(2, 0.0);
        return copy;
    };
    // Unlike the track's version this leaves the active field alone; the callers clear the one
    // that applies.
    auto openPage = [&](int k) {
        SaveState = 0;
        EditBounds = withTwo(k);
        EditFrame = KeyFrameNumber(bounds.FrameTimes[static_cast<size_t>(k)], frames);
        OpenTickBoundsDataPage(&EditFrame, &EditBounds, &SaveState);
        KeyFrameBoxState = UILib::UITransformBBData();
    };
    // This is the phase left by the previous pass, since TransformStep has not run yet.
    const bool busy = KeyFrameBoxState.phase >= 1 && KeyFrameBoxState.phase <= 4;

    // Plain handles, picking the lower handle before the upper one.
    float best = FLT_MAX;
    // Where both handles of a key coincide the lower one is picked, because PickHandle wants a
    // strictly smaller distance.
    for (int k = 0; k < count; ++k) {
        for (int e = 0; e < 2; ++e) {
            int32_t& field = e == 0 ? DragBoundLower : DragBoundUpper;
            const ImRect box = KeyHandleBox(at(k, e));
            if ((field == -1 || KeyFrameBoxState.phase == 0) && PickHandle(box, mouse, best)) {
                ClearActive();
                field = k;
                KeyFrameBox = box;
            }
        }
        // Both handles of the key in use are skipped, as the pair is drawn below at its dragged
        // position.
        const bool activeKey = busy && (DragBoundLower == k || DragBoundUpper == k);
        if (activeKey)
            continue;
        for (int e = 0; e < 2; ++e) {
            const ImRect box = KeyHandleBox(at(k, e));
            if (GrownBox(box, 9).Overlaps(DataBBGlobal))
                DrawKeyHandle(box, kKeyHandle, 1, false);
        }
    }

    int32_t* activeField = nullptr;
    int32_t* selectField = nullptr;
    int e = 0;
    // Turns the active field into an element index, 1 for upper and 0 for lower, and pairs it with
    // the selection field of the same bound.
    if (DragBoundUpper >= 0) {
        activeField = &DragBoundUpper;
        selectField = &EditBoundUpper;
        e = 1;
    } else if (DragBoundLower >= 0) {
        activeField = &DragBoundLower;
        selectField = &EditBoundLower;
    }
    if (activeField) {
        const int k = *activeField;
        const glm::vec2 p = at(k, e);
        TransformStep(DataBBGlobal, mouseInPane);
        ImVec2 c = KeyFrameBox.GetCenter();
        // With Alt held the drag keeps only its stronger direction. Moved 30 pixels across and 5
        // up, the box returns to its stored height and just the time changes. The choice is made
        // anew in each pass.
        if (KeyAltHeld() && KeyFrameBoxState.phase >= 2) {
            const ImRect home = KeyHandleBox(p);
            if (std::fabs(c.x - p.x) > std::fabs(c.y - p.y)) {
                KeyFrameBox.Min.y = home.Min.y;
                KeyFrameBox.Max.y = home.Max.y;
            } else {
                KeyFrameBox.Min.x = home.Min.x;
                KeyFrameBox.Max.x = home.Max.x;
            }
            c = KeyFrameBox.GetCenter();
        }
        // While dragging, the stored positions stay visible for comparison.
        if (KeyFrameBoxState.phase == UILib::UIPhaseDragging)
            for (int side = 0; side < 2; ++side)
                DrawKeyHandle(KeyHandleBox(at(k, side)), kKeyStored, 1, false);
        const int colour = k == *selectField ? kKeySelected : kKeyHandle;
        DrawKeyHandle(KeyFrameBox, colour, 1, true);
        // The partner handle follows the dragged x but keeps its own height, because both bounds
        // share the key's time.
        DrawKeyHandle(KeyHandleBox({c.x, at(k, 1 - e).y}), colour, 1, true);
        switch (KeyFrameBoxState.phase) {
        case UILib::UIPhaseHover:
            MouseClaimed = true;
            break;
        case UILib::UIPhaseDragStarted:
            if (*selectField != k)
                CloseAO();
            EditTickX = EditTickY = EditBoundUpper = EditBoundLower = -1;
            *selectField = k;
            MouseClaimed = true;
            if (KeyShiftHeld()) {
                openPage(k);
                *activeField = -1;
            }
            break;
        case UILib::UIPhaseDragging:
            EditFrame = KeyFrameNumber(static_cast<float>(EditRevealPos * ((c.x - DataBBGlobal.Min.x) /
                                                                           DataBBGlobal.GetWidth())),
                                    frames);
            // EditBounds may still be empty when no page has been opened, so it is sized before
            // the element is written.
            EditBounds.resize(2, 0.0);
            EditBounds[static_cast<size_t>(e)] = BoundValueAt(c.y);
            MouseClaimed = true;
            break;
        case UILib::UIPhaseDragEnded:
            // Movement in either direction counts here, since a bound handle carries a value as
            // well as a time.
            if (std::hypot(p.x - c.x, p.y - c.y) > 2) {
                const double moved = TrackTime(c.x);
                // The other bound keeps its stored value; only the dragged element is replaced
                // before the key is added again.
                std::vector<double> copy = withTwo(k);
                copy[static_cast<size_t>(e)] = BoundValueAt(c.y);
                bounds.RemoveFrame(k);
                *selectField = bounds.AddFrame(moved, copy);
                EditFrame = KeyFrameNumber(moved, frames);
                l.SaveBoundY();
            }
            *activeField = -1;
            break;
        default:
            *activeField = -1;
        }
    } else if (count > 0 && (HoverBoundUpper >= 0 || HoverBoundLower >= 0)) {
        // A press on a bound line adds a key there with the lines' values.
        const int k = HoverBoundUpper >= 0 ? HoverBoundUpper : HoverBoundLower;
        const glm::vec2 upEnd = at(k, 1), lowEnd = at(k, 0);
        // The lead-in has no key at its left end, so its start is the left edge of the data area
        // at the first key's height.
        const glm::vec2 upStart = k == 0 ? glm::vec2(DataBBGlobal.Min.x, upEnd.y) : at(k - 1, 1);
        const glm::vec2 lowStart = k == 0 ? glm::vec2(DataBBGlobal.Min.x, lowEnd.y) : at(k - 1, 0);
        const float dx = upEnd.x - upStart.x;
        // The mouse's share of the segment: from x 100 to 300, a mouse at 150 gives 0.25, and ends
        // at y 40 and 80 then give 50. A segment without width uses its start and avoids the
        // division. One share serves both lines because their keys share times.
        const float f = dx != 0 ? (mouse.x - upStart.x) / dx : 0.0f;
        const glm::vec2 up = upStart + (upEnd - upStart) * f, low = lowStart + (lowEnd - lowStart) * f;
        if (UILib::DragStart() && mouseInPane) {
            CloseAO();
            // The values go in as lower, then upper, the element order used throughout. The line
            // that was pressed decides which bound is selected.
            const int index = bounds.AddFrame(TrackTime(mouse.x), {BoundValueAt(low.y), BoundValueAt(up.y)});
            (HoverBoundUpper >= 0 ? EditBoundUpper : EditBoundLower) = index;
            l.SaveBoundY();
        } else {
            DrawKeyHandle(KeyHandleBox(up), kKeyHandle, 0.6f, true);
            DrawKeyHandle(KeyHandleBox(low), kKeyHandle, 0.6f, true);
        }
    }

    // The selected bound key, edited by the keyboard through the chosen bound.
    int32_t* select = EditBoundUpper >= 0 ? &EditBoundUpper : EditBoundLower >= 0 ? &EditBoundLower : nullptr;
    const int side = EditBoundUpper >= 0 ? 1 : 0;
    if (select && *select < static_cast<int>(bounds.FrameCount)) {
        const int j = *select;
        const double tj = bounds.FrameTimes[static_cast<size_t>(j)];
        if (KeyFocus && KeyEditorKeysFree()) {
            const int key = UILib::GetKeyDown();
            const int direction = key ? UILib::UIGetKeyDirection() : -1;
            // The step is counted in frames for moves in time and in pixels for changes of value.
            const float step = KeyShiftHeld() ? 5.0f : 1.0f;
            if (direction == 0 || direction == 1) {
                const double d = step / frames * (direction == 1 ? -1 : 1);
                const std::vector<double> copy = bounds.FrameData[static_cast<size_t>(j)];
                bounds.RemoveFrame(j);
                *select = bounds.AddFrame(tj + d, copy);
                EditFrame = KeyFrameNumber(tj + d, frames);
                l.SaveBoundY();
            } else if (direction == 2 || direction == 3) {
                const glm::vec2 p = at(j, side);
                // Screen y grows downward, so adding the step for direction 2 lowers the value. At
                // 2 pixels per unit one press changes it by 0.5, or by 2.5 with Shift.
                const double v = BoundValueAt(p.y + (direction == 2 ? step : -step));
                // The time is unchanged, so the frame is edited in place and its index stays
                // valid.
                std::vector<double>& frame = bounds.FrameData[static_cast<size_t>(j)];
                frame.resize(2, 0.0);
                frame[static_cast<size_t>(side)] = v;
                EditBounds.resize(2, 0.0);
                // The edit copy takes the value too, so that a page opened on EditBounds does not
                // hold an old one.
                EditBounds[static_cast<size_t>(side)] = v;
                l.SaveBoundY();
            } else if (direction == -5) {
                openPage(j);
                (side == 1 ? DragBoundUpper : DragBoundLower) = -1;
            } else if (key == GLFW_KEY_DELETE) {
                SaveState = 2;
                CloseAO();
                if (SaveState != 0)
                    SaveAO();
            }
        }
        // A deletion or a move may have changed the index, so it is tested again. The pair is
        // drawn last, above the plain handles, unless it is being dragged.
        if (*select >= 0 && *select < static_cast<int>(bounds.FrameCount) &&
            (side == 1 ? DragBoundUpper : DragBoundLower) != *select)
            for (int s = 0; s < 2; ++s) {
                const ImRect box = KeyHandleBox(at(*select, s));
                if (GrownBox(box, 2).Overlaps(DataBBGlobal))
                    DrawKeyHandle(box, kKeySelected, 1, true);
            }
    }
    ImGui::PopClipRect();
}

// Runs one pass of the editor. It first stores the visible time and value ranges that the mapping
// methods read, then draws the panel, applies a waiting save, and handles the tracks and bounds
// before "Auto".
void CDR_LinePlot::DrawKeyFrameOptions(bool mouseInPane)
{
    if (!LineLayout)
        return;
    CLO_LinePlot& l = *LineLayout;
    const Ranges ranges = CurrentRanges();
    // The right edge of the data area is the current progress of the animation: at 0.5, the tracks
    // cover the first half.
    EditRevealPos = l.AnimProgress;
    EditYMin = ranges.YMin;
    EditYMax = ranges.YMax;
    const float x0 = DataBBGlobal.Min.x;
    const float w = DataBBGlobal.GetWidth();
    // The panel is 120 pixels high, which leaves a gap of 16 above the plot.
    const float top = PlotBBGlobal.Min.y - 136;

    UILib::UIDrawAlphaBB(ImRect(PlotBBGlobal.Min.x - 150, top, PlotBBGlobal.Min.x - 150 + w + 300, top + 120), 0xFFFFFF,
                         1);
    const ImRect timeline(x0, top + 11, x0 + w, top + 29);
    UILib::UIDrawBB(timeline, 0xE2E2E2);
    // Circles of radius 9 round off the ends of the timeline bar, which is 18 pixels high.
    UILib::UIDrawArcAlpha({x0, top + 20}, 9, 0, 2 * 3.14159265358979, 0xE2E2E2, true, 1, 1, 20);
    UILib::UIDrawArcAlpha({x0 + w, top + 20}, 9, 0, 2 * 3.14159265358979, 0xE2E2E2, true, 1, 1, 20);
    // The bars are centred at 60 and 100 pixels below the panel's top, the same heights that are
    // passed to DrawTrack and used for the row labels.
    const ImRect trackX(x0, top + 56, x0 + w, top + 64);
    const ImRect trackY(x0, top + 96, x0 + w, top + 104);
    UILib::UIDrawBB(trackX, 0xA3D8E5);
    UILib::UIDrawBB(trackY, 0xA3D8E5);
    int labelFont = 0;
    float labelScale = 1;
    Blocks::GetFontIndAndScale(0, 20, false, false, labelFont, labelScale);
    if (labelFont >= ImGui::GetIO().Fonts->Fonts.Size)
        labelFont = 0;
    const char* rows[] = {"Frame", "X Axis", "Y Axis"};
    for (int i = 0; i < 3; ++i)
        UILib::UIAddTextWithFontBB(ImRect(x0 - 16 - 120, top + 10 + 40 * i, x0 - 16, top + 30 + 40 * i), rows[i],
                                   0x5385B9, labelFont, {1.0f, 0.5f}, labelScale);

    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // A page's waiting request is applied before the tracks are handled, so their index checks see
    // the resulting key lists.
    if (SaveState != 0)
        SaveAO();

    // Times 0 .. r fill the data area; nothing maps onto an empty one.
    const bool mapped = EditRevealPos > 0 && w > 0 && !ranges.Flat;
    if (mapped) {
        // The number of frames in view: half of a 200-frame animation gives 100.
        const double total = EditRevealPos * AnimationFrames(l.Details);
        const double step = GetTimelineDivs(w, total).first;
        if (total > 0 && step > 0) {
            long n = static_cast<long>(total / step);
            // Makes up for a quotient that rounding left just under a whole number. With step 20
            // and total 99.999999 the division gives 4, and the label at 100 is still wanted.
            if ((n + 1) * step - total <= 0.00001)
                ++n;
            int numberFont = 0;
            float numberScale = 1;
            Blocks::GetFontIndAndScale(0, 16, false, false, numberFont, numberScale);
            if (numberFont >= ImGui::GetIO().Fonts->Fonts.Size)
                numberFont = 0;
            // The second limit bounds the work when the step is tiny against the total.
            for (long i = 0; i <= n && i <= 10000; ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "%.0f", static_cast<double>(i) * step);
                const float tw = UILib::UIGetTextWidth(text, numberFont, numberScale);
                const float cx = x0 + static_cast<float>(i * (step / total) * w);
                UILib::UIAddTextWithFontBB(ImRect(cx - tw / 2, top + 12, cx + tw / 2, top + 28), text, 0x000000,
                                           numberFont, {0.5f, 0.5f}, numberScale);
            }
        }
        // The order sets both layering and priority: a claim on the first track holds back the
        // later ones, and the handles lie above the lines whose hover they use.
        DrawTrack(l.KF_TickX, DragTickX, EditTickX, top + 60, trackX, true, mouseInPane, mouse);
        DrawTrack(l.KF_TickY, DragTickY, EditTickY, top + 100, trackY, false, mouseInPane, mouse);
        DrawBoundLines(mouse);
        DrawBoundHandles(mouseInPane, mouse);
    }

    const int font = KeyEditorFont("tab");
    const float bw = UILib::UIGetTextWidth("Auto", font) + 10;
    // Comes after the tracks, so the keys are not replaced while their indexes are in use.
    if (UILib::UIAddButtonRoundRectF(UILib::GetGlobalBB(PaneW - 35 - 9 - bw, 10, bw, 25), "Auto",
                                     {0xFFFFFF, 0xCACACA, 0xCACACA, 0xBFBFBF, 0xBFBFBF}, 3, 0, !mouseInPane, font, 1)) {
        l.GenerateKeyFrames(true);
        // The transform state and the active and selected indexes refer to the old key lists, so
        // they are dropped with them.
        KeyFrameBoxState = UILib::UITransformBBData();
        ClearActive();
        EditTickX = EditTickY = EditBoundUpper = EditBoundLower = -1;
        CloseAO();
    }
    // A press in the pane gives the editor the keyboard and a press elsewhere takes it away. Being
    // last, it takes effect for keys from the next pass on.
    if (UILib::DragStart())
        KeyFocus = mouseInPane;
}
