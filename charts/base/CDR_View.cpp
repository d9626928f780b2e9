// The chart drawer's view: conversions between data, content, pane and
// global space, the content box, framing and centring, pan and zoom, and
// the view saved in the layout options.
#include "charts/base/CDR_Base.h"

#include <algorithm>
#include <cmath>

#include "charts/base/CLO_Base.h"
#include "data/looks/PaneLayout.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// One wheel step changes the zoom by 7 per cent; the factor of a frame never
// falls below this, so the zoom stays positive whatever the wheel reports.
constexpr float kMinZoomFactor = 0.05f;
// Zoom never grows past what a float can still divide by.
constexpr float kMaxZoom = 1.0e6f;
// The zoom must stay above zero because ApplyZoom, PaneToContentSpace and GlobalToContentSpace
// divide by it.
constexpr float kMinZoom = 1.0e-6f;

} // namespace

// The smallest data value lands on the origin and larger ones move right. With min 10, scale 4 and
// origin 50, x = 15 gives 5 * 4 + 50 = 70.
double CDR_Base::XToContentSpace(const double& x, const float& origin, const double& scale, const double& min)
{
    return (x - min) * scale + origin;
}

// Content y grows downwards while data y grows upwards, so this one measures from the maximum.
// With max 100, scale 2 and origin 10, y = 75 gives 25 * 2 + 10 = 60.
double CDR_Base::YToContentSpace(const double& y, const float& origin, const double& scale, const double& max)
{
    return (max - y) * scale + origin;
}

glm::dvec2 CDR_Base::PointToContentSpace(const glm::dvec2& p, const glm::vec2& origin, const double& scaleX,
                                         const double& scaleY, const double& minX, const double& maxY)
{
    return {(p.x - minX) * scaleX + origin.x, (maxY - p.y) * scaleY + origin.y};
}

// Inverse of XToContentSpace, so it needs the same origin, scale and min, and a scale other than
// zero. With the numbers used there, 70 gives 20 / 4 + 10 = 15.
double CDR_Base::ContentToXSpace(const double& c, const float& origin, const double& scale, const double& min)
{
    return (c - origin) / scale + min;
}

// Inverse of YToContentSpace, flip included: 60 gives 100 - 50 / 2 = 75.
double CDR_Base::ContentToYSpace(const double& c, const float& origin, const double& scale, const double& max)
{
    return max - (c - origin) / scale;
}

// Hands out the ContentToPaneSpace mapping as plain numbers, for p * s + t on each axis. The two
// must change together, or things placed by one drift from things placed by the other.
void CDR_Base::GetContentToPaneScaleAndShift(float& sx, float& sy, float& tx, float& ty) const
{
    sx = sy = Zoom;
    tx = Origin.x;
    ty = Origin.y;
}

// Zoom applies before Origin, so Origin is in pane units and is where content point (0, 0)
// appears. With Zoom 2 and Origin (10, 20), the point (5, 5) lands on (20, 30).
glm::vec2 CDR_Base::ContentToPaneSpace(const glm::vec2& p) const { return p * Zoom + Origin; }

// Mapping the two corners is enough, since there is no rotation and a positive zoom keeps Min
// before Max.
ImRect CDR_Base::ContentToPaneSpace(const ImRect& r) const
{
    const glm::vec2 a = ContentToPaneSpace(glm::vec2(r.Min.x, r.Min.y));
    const glm::vec2 b = ContentToPaneSpace(glm::vec2(r.Max.x, r.Max.y));
    return ImRect(a.x, a.y, b.x, b.y);
}

glm::vec2 CDR_Base::PaneToContentSpace(const glm::vec2& p) const { return (p - Origin) * (1.0f / Zoom); }

ImRect CDR_Base::PaneToContentSpace(const ImRect& r) const
{
    const glm::vec2 a = PaneToContentSpace(glm::vec2(r.Min.x, r.Min.y));
    const glm::vec2 b = PaneToContentSpace(glm::vec2(r.Max.x, r.Max.y));
    return ImRect(a.x, a.y, b.x, b.y);
}

// A length has no position, so Origin plays no part; only points and boxes take the shift.
float CDR_Base::ContentToGlobalSpace(float length) const { return length * Zoom; }

glm::vec2 CDR_Base::ContentToGlobalSpace(const glm::vec2& p) const
{
    return UILib::VecToGlobal(ContentToPaneSpace(p));
}

ImRect CDR_Base::ContentToGlobalSpace(const ImRect& r) const { return UILib::BBToGlobal(ContentToPaneSpace(r)); }

float CDR_Base::GlobalToContentSpace(float length) const { return length / Zoom; }

// The steps of ContentToGlobalSpace in reverse order: first out of global space into the pane,
// then out of the pane's zoom and shift.
glm::vec2 CDR_Base::GlobalToContentSpace(const glm::vec2& p) const
{
    return PaneToContentSpace(UILib::VecToLocal(p));
}

ImRect CDR_Base::GlobalToContentSpace(const ImRect& r) const { return PaneToContentSpace(UILib::BBToLocal(r)); }

void CDR_Base::ResetContentBB()
{
    ContentBB = EmptyContentBox();
    if (Layout)
        Layout->SaveChart(false);
}

void CDR_Base::ExpandContentBB(const glm::vec2& p)
{
    // The old box is kept so that the change flag goes up only when the point really enlarged the
    // box. A NaN coordinate fails every comparison and leaves its axis as it was.
    const ImRect before = ContentBB;
    // Both tests run for each axis: a point can be the new minimum and maximum at once.
    if (p.x < ContentBB.Min.x)
        ContentBB.Min.x = p.x;
    if (p.x > ContentBB.Max.x)
        ContentBB.Max.x = p.x;
    if (p.y < ContentBB.Min.y)
        ContentBB.Min.y = p.y;
    if (p.y > ContentBB.Max.y)
        ContentBB.Max.y = p.y;
    if (ContentBB.Min.x != before.Min.x || ContentBB.Min.y != before.Min.y || ContentBB.Max.x != before.Max.x ||
        ContentBB.Max.y != before.Max.y)
        ContentBBChanged = true;
}

void CDR_Base::ExpandContentBB(const std::vector<glm::vec2>& points)
{
    for (const glm::vec2& p : points)
        ExpandContentBB(p);
}

// Unlike the point version, this raises the change flag even when r already lies inside the box.
void CDR_Base::ExpandContentBB(const ImRect& r)
{
    ContentBB.Min.x = std::min(ContentBB.Min.x, r.Min.x);
    ContentBB.Min.y = std::min(ContentBB.Min.y, r.Min.y);
    ContentBB.Max.x = std::max(ContentBB.Max.x, r.Max.x);
    ContentBB.Max.y = std::max(ContentBB.Max.y, r.Max.y);
    ContentBBChanged = true;
}

void CDR_Base::UpdateContentBB(const ImRect& r)
{
    ContentBB = r;
    ContentBBChanged = true;
}

// Moves Origin by the gap between the pane's middle and the middle of the drawn box; Zoom stays.
// In a pane 400 wide with the box drawn from 100 to 200, Origin.x grows by 200 - 150 = 50.
void CDR_Base::CenterContentBB()
{
    const ImRect pane = ContentToPaneSpace(ContentBB);
    const glm::vec2 c((pane.Min.x + pane.Max.x) / 2.0f, (pane.Min.y + pane.Max.y) / 2.0f);
    Origin += glm::vec2(PaneW / 2.0f, PaneH / 2.0f) - c;
    // Mode 1 is what FrameContentBB sets, so 3 records a centring that followed framing. From any
    // other mode, 3 included, the result is 2.
    ZoomPanMode = ZoomPanMode == 1 ? 3 : 2;
    if (!PreviewMode)
        SavePanAndZoom();
}

// Fits the box into the pane at one zoom for both axes and centres it along the axis with room to
// spare. A preview works the other way round: the box takes its size from the pane, and Zoom and
// Origin are left alone.
void CDR_Base::FrameContentBB()
{
    // Without a pane size the ratio below cannot be formed, so only the mode is recorded and the
    // view stays.
    if (PaneW <= 0.0f || PaneH <= 0.0f) {
        ZoomPanMode = 1;
        return;
    }
    if (PreviewMode) {
        ContentBB = ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
        if (!Layout)
            return;
        // The room the published page lays the chart out in too.
        const LayoutOptions& o = Layout->Details.Layout;
        const PaneLayout::Box room = PaneLayout::InnerRoom({PaneX, PaneY, PaneW, PaneH}, Layout->PaneData.Pad,
                                                           Layout->PaneData.PaneStretch, o.Width, o.Height);
        ContentBB = ImRect(room.x, room.y, room.x + room.w, room.y + room.h);
        return;
    }
    const float a = PaneW / PaneH;
    const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
    // Written as negated tests so that a NaN size is caught as well as zero and negative ones.
    if (!(w > 0.0f) || !(h > 0.0f)) {
        // An empty or flat box has nothing to fit.
        ZoomPanMode = 1;
        return;
    }
    float zoom = 0.0f, x0 = 0.0f, y0 = 0.0f;
    // The pane is relatively wider than the box, so height limits the zoom. For a pane of 800 by
    // 400 and a box of 100 by 100 at (0, 0), zoom is 4, x0 is -(200 - 100) / 2 = -50 and Origin.x
    // becomes 200, which draws the box from 200 to 600.
    if (a >= w / h) {
        zoom = PaneH / h;
        x0 = ContentBB.Min.x - (a * h - w) / 2.0f;
        y0 = ContentBB.Min.y;
    }
    else {
        // Here width is the limit, and the spare height is split evenly above and below.
        zoom = PaneW / w;
        x0 = ContentBB.Min.x;
        y0 = ContentBB.Min.y - (w / a - h) / 2.0f;
    }
    ZoomPanMode = 1;
    Zoom = zoom;
    // (x0, y0) is the content point that has to appear at the pane's (0, 0), which gives Origin
    // from p * zoom + Origin = 0.
    Origin = -glm::vec2(x0, y0) * zoom;
    SavePanAndZoom();
}

// Stored legend and title positions are fractions of the content box, so both rectangles are
// placed anew when the box changes while keeping their own size. A rectangle whose Min.x lies past
// its Max.x is skipped.
void CDR_Base::SyncContentBBChange()
{
    if (!Layout)
        return;
    const glm::vec2 size(ContentBB.GetWidth(), ContentBB.GetHeight());
    const std::vector<float>& pos = Layout->Details.Legend.Pos;
    if (pos.size() >= 2 && LegendRect.Min.x <= LegendRect.Max.x) {
        const glm::vec2 dim(LegendRect.GetWidth(), LegendRect.GetHeight());
        // The legend's fractions give its top left corner: in a box starting at 0 and 200 wide,
        // 0.75 puts the left edge at 150.
        const glm::vec2 min = glm::vec2(ContentBB.Min.x, ContentBB.Min.y) + glm::vec2(pos[0], pos[1]) * size;
        LegendRect = ImRect(min.x, min.y, min.x + dim.x, min.y + dim.y);
        UILib::FitBBinBB(LegendRect, ContentBB);
    }
    const std::vector<float>& tpos = Layout->Details.TitlePos;
    if (tpos.size() >= 2 && TitleRect.Min.x <= TitleRect.Max.x) {
        const glm::vec2 dim(TitleRect.GetWidth(), TitleRect.GetHeight());
        // The title's fractions give its centre instead, hence the half sizes on either side
        // below.
        const glm::vec2 c = glm::vec2(ContentBB.Min.x, ContentBB.Min.y) + glm::vec2(tpos[0], tpos[1]) * size;
        TitleRect = ImRect(c.x - dim.x / 2.0f, c.y - dim.y / 2.0f, c.x + dim.x / 2.0f, c.y + dim.y / 2.0f);
        UILib::FitBBinBB(TitleRect, ContentBB);
    }
}

void CDR_Base::DrawContentBB()
{
    if (ContentBB.Min.x == FLT_MAX || ContentBB.Min.y == FLT_MAX || ContentBB.Max.x == FLT_MIN ||
        ContentBB.Max.y == FLT_MIN)
        return;
    if (Layout && Layout->Details.Layout.HasBkgdFill) {
        const FillOptions& fill = Layout->Details.Layout.BkgdFill;
        UILib::UIDrawAlphaBB(ContentToGlobalSpace(ContentBB), fill.Color, fill.Alpha);
    }
    // The outline is passed in pane space, whereas the fill above is passed in global space.
    if (!PreviewMode)
        UILib::UIDashRect(ContentToPaneSpace(ContentBB), 0xCCCCCC, 1.0f);
}

// The caller decides what starts and what keeps a drag. True means a drag began or moved in this
// call; setting ZoomPanMode and saving are left to the caller.
bool CDR_Base::ApplyPanning(bool start, bool keep)
{
    const glm::vec2 p = UILib::GetLocalMousePos();
    const Blocks::FocusManager* focus = Blocks::FM();
    if (start && !NoInteraction && !EventsBlocked && focus && focus->ClickOK(10) &&
        UILib::VecInBB(p, ImRect(0.0f, 0.0f, PaneW, PaneH))) {
        Panning = true;
        PanStartOrigin = Origin;
        PanStartMouse = p;
        return true;
    }
    if (Panning) {
        // Measured from where the drag began, not added up per frame, so rounding cannot build up.
        // A mouse that went from 100 to 130 puts Origin.x 30 past its starting value.
        Origin = PanStartOrigin + p - PanStartMouse;
        if (!keep)
            Panning = false;
        return true;
    }
    return false;
}

bool CDR_Base::ApplyZoom()
{
    // A claimed mouse skips the focus test; otherwise this pane must hold the mouse focus.
    if (!MouseClaimed) {
        const Blocks::FocusManager* focus = Blocks::FM();
        if (!focus || !focus->HasMFocus(4, PaneName))
            return false;
    }
    const float s = UILib::GetMouseScroll();
    if (s == 0.0f || std::isnan(s))
        return false;
    const glm::vec2 p = UILib::GetLocalMousePos();
    // Three steps up give 1.21; twenty steps down would give -0.4 and are raised to the floor.
    float f = std::max(1.0f + 0.07f * s, kMinZoomFactor);
    const float zoom = std::clamp(Zoom * f, kMinZoom, kMaxZoom);
    // The factor is taken again from the clamped zoom. Otherwise Origin would keep sliding at a
    // limit while Zoom stood still.
    f = zoom / Zoom;
    Zoom = zoom;
    // Keeps the content under the mouse in place. With the mouse at 100, Origin 40 and f = 1.5,
    // Origin becomes 100 - 1.5 * 60 = 10, and what was 60 from Origin is now 90 from it, still at
    // 100.
    Origin = p - f * (p - Origin);
    return true;
}

// A new drag comes first, then a running one, and the wheel is read only when neither applies, so
// a drag cannot zoom.
void CDR_Base::UpdatePanAndZoom()
{
    const bool start = UILib::RightDragStart();
    const Blocks::FocusManager* focus = Blocks::FM();
    const glm::vec2 p = UILib::GetLocalMousePos();
    if (start && !NoInteraction && focus && focus->ClickOK(10) &&
        UILib::VecInBB(p, ImRect(0.0f, 0.0f, PaneW, PaneH))) {
        Panning = true;
        PanStartOrigin = Origin;
        PanStartMouse = p;
    }
    else if (Panning) {
        Origin = PanStartOrigin + p - PanStartMouse;
        if (!UILib::RightMouseDown())
            Panning = false;
    }
    else if (!ApplyZoom()) {
        // Nothing moved, so the mode stays and a quiet frame saves nothing.
        return;
    }
    ZoomPanMode = 4;
    if (!PreviewMode)
        SavePanAndZoom();
}

// At zoom 1 content and pane units are the same size, so the box's middle can be subtracted from
// the pane's middle directly.
void CDR_Base::ResetPanAndZoom()
{
    Panning = false;
    PanStartOrigin = PanStartMouse = {0.0f, 0.0f};
    Zoom = 1.0f;
    const glm::vec2 mid((ContentBB.Min.x + ContentBB.Max.x) / 2.0f, (ContentBB.Min.y + ContentBB.Max.y) / 2.0f);
    Origin = glm::vec2(PaneW / 2.0f, PaneH / 2.0f) - mid;
    ZoomPanMode = 2;
    if (!PreviewMode)
        SavePanAndZoom();
}

// Keeps the content at the pane's middle there after a resize: going from 400 to 500 wide moves
// Origin.x by 50. Zoom is not adapted.
void CDR_Base::AdjustOrigin(float oldW, float oldH, float newW, float newH)
{
    constexpr float kTiny = 0.0001f;
    if (!(oldW > kTiny) || !(oldH > kTiny) || !(newW > kTiny) || !(newH > kTiny))
        return;
    if (newW == oldW && newH == oldH)
        return;
    Origin += glm::vec2((newW - oldW) / 2.0f, (newH - oldH) / 2.0f);
    if (!PreviewMode)
        SavePanAndZoom();
}

void CDR_Base::SavePanAndZoom()
{
    // FrameContentBB calls this without a preview test of its own on that path, so the guard
    // belongs here too.
    if (PreviewMode || !Layout)
        return;
    LayoutOptions& o = Layout->Details.Layout;
    const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
    o.ContentRect = {ContentBB.Min.x, ContentBB.Min.y, w, h};
    o.Origin = {Origin.x, Origin.y};
    o.OriginScale = Zoom;
    o.Width = w;
    o.Height = h;
    o.PaneDim = {PaneW, PaneH};
    o.ZoomPanMode = ZoomPanMode;
    Layout->SaveChart(false);
}

bool CDR_Base::SyncPanAndZoom()
{
    if (PreviewMode || !Layout)
        return false;
    return RestoreSavedView(0.0f, 0.0f, true);
}
