// The plot's margins inside a chart area, shared by the window and the page.
#include "data/looks/PlotLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/records/CoreChartTypes.h"

bool LabelTurned(float angle) { return angle < -0.0001f || angle > 0.0001f; }

namespace {

// How far a label's box reaches each way from a point: x0 and y0 before
// it (negative), x1 and y1 after.
struct Reach {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The box (left, top, w, h) turned by angle about (px, py): how far its
// corners reach from the origin.
Reach TurnedReach(float left, float top, float w, float h, float px, float py, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float corners[4][2] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    Reach r{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const auto& c : corners) {
        const float x = (c[0] - px) * cs - (c[1] - py) * sn + px;
        const float y = (c[0] - px) * sn + (c[1] - py) * cs + py;
        r.x0 = std::min(r.x0, x);
        r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x);
        r.y1 = std::max(r.y1, y);
    }
    return r;
}

// The size of the box around a w by h text turned by angle about the pivot
// (px, py).
PlotTextSize TurnedSize(float w, float h, float px, float py, float angle)
{
    const Reach r = TurnedReach(0.0f, 0.0f, w, h, px, py, angle);
    return {r.x1 - r.x0, r.y1 - r.y0};
}

Reach Wider(Reach a, Reach b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A bottom label w by h whose top stands at 0, placed at alignment share
// `align` from a tick at x 0: level at its share of twice its width there
// (on a category it stays inside its span, so it reaches nowhere past half
// its width), turned about the middle of the edge at its anchor: that
// share of twice its width, or the end of an end category, where a plot's
// end can stand.
Reach BottomLabelReach(float w, float h, float angle, float align, bool inSpans)
{
    if (!LabelTurned(angle)) {
        if (inSpans)
            return {-w / 2.0f, 0.0f, w / 2.0f, h};
        const float left = LevelBottomLabelStart(align, 0.0f, w);
        return {left, 0.0f, left + w, h};
    }
    const LabelPlace place = BottomLabelPlace(align, 0.0f);
    const float anchor = inSpans ? 0.0f : place.ofWidth * w;
    const float left = angle < 0.0f ? anchor - w : anchor;
    return TurnedReach(left, 0.0f, w, h, anchor, h / 2.0f, angle);
}

// A left label w by h (in a column as wide as `columnW`) ending at x 0 for
// a tick at y 0: its middle where LeftLabelPlace puts it, or, on a
// category, at the end of an end category (a level label stays inside its
// span, or, wider than the span, reaches half its height past its middle).
Reach LeftLabelReach(float w, float h, float columnW, float angle, float align, bool inSpans)
{
    if (inSpans && !LabelTurned(angle))
        return {-w, -h / 2.0f, 0.0f, h / 2.0f};
    const float middle = inSpans ? 0.0f : LeftLabelPlace(align, 0.0f, {columnW, h}).along;
    return TurnedReach(-w, middle - h / 2.0f, w, h, 0.0f, middle, LabelTurned(angle) ? angle : 0.0f);
}

} // namespace

float AxisLabelAngle(float quarterTurns)
{
    if (quarterTurns == 0.0f)
        return 0.0f;
    return quarterTurns * 90.0f * 0.017453292f;
}

PlotMargins AxisLabelMargins(const AxisOptions& x, PlotTextSize xSample, float xAngle, const AxisOptions& y,
                             PlotTextSize ySample, float yAngle, PlotLabelStretches stretches)
{
    PlotMargins m;
    const float yw0 = ySample.w, yh0 = ySample.h;
    PlotTextSize yTurned = ySample;
    if (LabelTurned(yAngle))
        yTurned = TurnedSize(yw0, yh0, 0.0f, yh0 / 2.0f, yAngle);
    m.top = m.bottom = yTurned.h / 2.0f;
    if (y.ShowLabels) {
        // The top label stands on the plot's top edge, the bottom one on its
        // bottom edge; a short label can reach further than the widest.
        const float yAlign = (1.0f + y.LabelAlign) / 2.0f;
        const Reach r = Wider(LeftLabelReach(yw0, yh0, yw0, yAngle, yAlign, stretches.leftInSpans),
                              LeftLabelReach(0.0f, yh0, yw0, yAngle, yAlign, stretches.leftInSpans));
        m.top = std::max(m.top, -r.y0);
        m.bottom = std::max(m.bottom, r.y1);
    }
    const float ty = 0.5f * y.TickSize * (y.TickShift - 1.0f);
    if (y.ShowLabels)
        m.left = std::max(0.0f, yTurned.w + y.TickSize + ty - yw0 * y.LabelShift * 3.0f);
    else
        m.left = ty + y.TickSize;

    const float xw0 = xSample.w, xh0 = xSample.h;
    PlotTextSize xTurned = xSample;
    if (LabelTurned(xAngle))
        xTurned = TurnedSize(xw0, xh0, xAngle < 0.0f ? 0.0f : xw0, xh0 / 2.0f, xAngle);
    const float tx = 0.5f * x.TickSize * (x.TickShift - 1.0f);
    Reach xReach;
    if (x.ShowLabels) {
        // The first label stands on the plot's left end, the last on its
        // right end; the labels hang from the ticks' ends.
        const float xAlign = (1.0f + x.LabelAlign) / 2.0f;
        xReach = Wider(BottomLabelReach(xw0, xh0, xAngle, xAlign, stretches.bottomInSpans),
                       BottomLabelReach(0.0f, xh0, xAngle, xAlign, stretches.bottomInSpans));
        const float hang = x.TickSize + tx + xh0 * x.LabelShift * 3.0f;
        m.bottom = std::max(m.bottom, hang + std::max(xTurned.h, xReach.y1));
    } else
        m.bottom = std::max(m.bottom, tx + x.TickSize);
    m.right = std::max(xTurned.w / 2.0f, xReach.x1);
    m.left = std::max({m.left, xTurned.w / 2.0f, -xReach.x0});
    return m;
}

float FlatLabelStart(float from, float to, float size, float align)
{
    align = std::clamp(align, 0.0f, 1.0f);
    if (!(to - from > size))
        return (from + to - size) / 2.0f;
    float start = from + (to - from - size) * align;
    if (align < 0.499f)
        start = std::max(start, from);
    else if (align > 0.501f && start + size > to)
        start = to - size;
    return start;
}

float TurnedLabelAnchor(float from, float to, float align) { return from + std::clamp(align, 0.0f, 1.0f) * (to - from); }

LabelPlace BottomLabelPlace(float align, float span)
{
    if (span > 0.0f)
        return {TurnedLabelAnchor(-span / 2.0f, span / 2.0f, align), 0.0f};
    return {0.0f, TurnedLabelAnchor(-1.0f, 1.0f, align)};
}

LabelPlace LeftLabelPlace(float align, float span, PlotTextSize widest)
{
    const float half = span > 0.0f ? span / 2.0f : widest.w;
    return {FlatLabelStart(-half, half, widest.h, align) + widest.h / 2.0f, 0.0f};
}

float LevelBottomLabelStart(float align, float span, float width)
{
    const float half = span > 0.0f ? span / 2.0f : width;
    return FlatLabelStart(-half, half, width, align);
}
