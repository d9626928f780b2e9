// The transform box's zones and drags.
#include "ui/widgets/UITransformBox.h"

#include <algorithm>

#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// Turns one frame of mouse input into a hit zone, a drag phase and a changed box. While no drag is
// running, UITransformBB asks UITransformZoneAt which part lies under the mouse; during a drag it
// hands the mouse position and movement to Drag, which edits the caller's box. What has to last
// between frames sits in the caller's state record, so the same record must come back with the
// same box.
constexpr float kOut = 10.0f;  // band reach outside an edge
constexpr float kIn = 2.0f;    // band reach inside an edge
constexpr float kMinSize = 5.0f;

void Drag(ImRect& box, UITransformBBData& st, const ImRect& bounds, bool moveOnly, bool noMove, glm::vec2 m,
          glm::vec2 d)
{
    if (st.zone == UIZoneBody) {
        // With moveOnly and noMove both set the zone test still reports the body, so the phases
        // run while the box stays put.
        if (noMove)
            return;
        const ImVec2 size = box.GetSize();
        // Placed from the mouse and the grab offset, not from summed deltas, so a box held back by
        // the bounds meets its grab point again when the mouse returns.
        box.Min = ImVec2(m.x - st.grabOffset.x, m.y - st.grabOffset.y);
        box.Max = ImVec2(box.Min.x + size.x, box.Min.y + size.y);
        // An overhang of 0.25 on a box 200 wide widens the allowed area by 50 on the left and on
        // the right.
        const float ox = st.overhang.x * size.x, oy = st.overhang.y * size.y;
        FitBBinBB(box, ImRect(bounds.Min.x - ox, bounds.Min.y - oy, bounds.Max.x + ox, bounds.Max.y + oy));
        return;
    }
    if (moveOnly)
        return;
    const int z = st.zone;
    const bool left = z == UIZoneTopLeft || z == UIZoneBottomLeft || z == UIZoneLeft;
    const bool right = z == UIZoneBottomRight || z == UIZoneTopRight || z == UIZoneRight;
    const bool top = z == UIZoneTopLeft || z == UIZoneTopRight || z == UIZoneTop;
    const bool bottom = z == UIZoneBottomRight || z == UIZoneBottomLeft || z == UIZoneBottom;
    // An edge follows only a mouse at or beyond it, so it never drifts away
    // from a mouse left behind (after a bound stopped it).
    auto follows = [](float delta, float mouse, float edge) {
        // With the left edge stopped at 100 and the mouse at 60, a move of +20 to 80 leaves the
        // edge alone, as 80 is still short of 100.
        return (delta < 0.0f && mouse <= edge) || (delta > 0.0f && mouse >= edge);
    };
    if (left) {
        if (follows(d.x, m.x, box.Min.x) && m.x <= box.Max.x - kMinSize)
            box.Min.x += d.x;
        box.Min.x = std::max(box.Min.x, bounds.Min.x);
    }
    if (right) {
        if (follows(d.x, m.x, box.Max.x) && m.x >= box.Min.x + kMinSize)
            box.Max.x += d.x;
        box.Max.x = std::min(box.Max.x, bounds.Max.x);
    }
    if (top) {
        if (follows(d.y, m.y, box.Min.y) && m.y <= box.Max.y - kMinSize)
            box.Min.y += d.y;
        box.Min.y = std::max(box.Min.y, bounds.Min.y);
    }
    if (bottom) {
        if (follows(d.y, m.y, box.Max.y) && m.y >= box.Min.y + kMinSize)
            box.Max.y += d.y;
        box.Max.y = std::min(box.Max.y, bounds.Max.y);
    }
}

} // namespace

int UITransformZoneAt(const ImRect& b, glm::vec2 p, bool moveOnly, bool noMove)
{
    const bool inBox = p.x >= b.Min.x && p.x < b.Max.x && p.y >= b.Min.y && p.y < b.Max.y;
    if (moveOnly)
        return inBox ? UIZoneBody : UIZoneNone;
    // The bands are half-open: for a box from x 100 to 200, l covers 90 to 102 and r covers 198 to
    // 210.
    const bool l = p.x >= b.Min.x - kOut && p.x < b.Min.x + kIn;
    const bool r = p.x >= b.Max.x - kIn && p.x < b.Max.x + kOut;
    const bool t = p.y >= b.Min.y - kOut && p.y < b.Min.y + kIn;
    const bool bo = p.y >= b.Max.y - kIn && p.y < b.Max.y + kOut;
    const bool midY = p.y >= b.Min.y + kIn && p.y < b.Max.y - kIn;
    const bool midX = p.x >= b.Min.x + kIn && p.x < b.Max.x - kIn;
    // Corners come first; their order decides on a box under 4 pixels wide or high, where opposite
    // bands overlap.
    if (l && t)
        return UIZoneTopLeft;
    if (r && bo)
        return UIZoneBottomRight;
    if (r && t)
        return UIZoneTopRight;
    if (l && bo)
        return UIZoneBottomLeft;
    if (l && midY)
        return UIZoneLeft;
    if (r && midY)
        return UIZoneRight;
    if (t && midX)
        return UIZoneTop;
    if (bo && midX)
        return UIZoneBottom;
    if (inBox && !noMove)
        return UIZoneBody;
    return UIZoneNone;
}

void UITransformBB(ImRect& box, UITransformBBData& st, ImRect bounds, bool blocked, bool moveOnly, bool noMove)
{
    const InputStateData& in = *UILibIS;
    const glm::vec2 m(in.mousePos), d(in.mouseDelta);
    // Handled before the zone test, so a running drag keeps its zone when the mouse leaves the
    // box.
    if (st.phase == UIPhaseDragStarted || st.phase == UIPhaseDragging) {
        if (!in.leftDown) {
            // The box stays as the last held frame left it. The next call goes on to the zone
            // test, so this phase lasts one call.
            st.phase = UIPhaseDragEnded;
            return;
        }
        st.phase = UIPhaseDragging;
        Drag(box, st, bounds, moveOnly, noMove, m, d);
        return;
    }
    const int zone = blocked ? UIZoneNone : UITransformZoneAt(box, m, moveOnly, noMove);
    if (zone == UIZoneNone) {
        st.zone = UIZoneNone;
        st.phase = UIPhaseIdle;
        return;
    }
    st.zone = zone;
    if (in.leftState != UIEdgeDown) {
        st.phase = UIPhaseHover;
        return;
    }
    st.phase = UIPhaseDragStarted;
    // Drag reads this offset below; taken from the current mouse, it makes the press itself leave
    // the box in place, apart from the fit to the bounds.
    if (zone == UIZoneBody)
        st.grabOffset = m - glm::vec2(box.Min.x, box.Min.y);
    Drag(box, st, bounds, moveOnly, noMove, m, d);
}

} // namespace UILib
