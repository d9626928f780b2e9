// The plot's margins inside a chart area, shared by the window and the page.
#include "data/looks/PlotLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/looks/CoreChartTypes.h"

bool LabelTurned(float angle) { return angle < -0.0001f || angle > 0.0001f; }

namespace {

bool Turned(float angle) { return LabelTurned(angle); }

// The size of the box around a w by h text turned by angle about the pivot
// (px, py).
PlotTextSize TurnedSize(float w, float h, float px, float py, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (const auto& c : corners) {
        const float x = (c[0] - px) * cs - (c[1] - py) * sn + px;
        const float y = (c[0] - px) * sn + (c[1] - py) * cs + py;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    return {x1 - x0, y1 - y0};
}

} // namespace

float AxisLabelAngle(float quarterTurns)
{
    if (quarterTurns == 0.0f)
        return 0.0f;
    return quarterTurns * 90.0f * 0.017453292f;
}

PlotMargins AxisLabelMargins(const AxisOptions& x, PlotTextSize xSample, float xAngle, const AxisOptions& y,
                             PlotTextSize ySample, float yAngle)
{
    PlotMargins m;
    const float yw0 = ySample.w, yh0 = ySample.h;
    PlotTextSize yTurned = ySample;
    if (Turned(yAngle))
        yTurned = TurnedSize(yw0, yh0, 0.0f, yh0 / 2.0f, yAngle);
    m.top = m.bottom = yTurned.h / 2.0f;
    const float ty = 0.5f * y.TickSize * (y.TickShift - 1.0f);
    if (y.ShowLabels)
        m.left = std::max(0.0f, yTurned.w + y.TickSize + ty - yw0 * y.LabelShift * 3.0f);
    else
        m.left = ty + y.TickSize;

    const float xw0 = xSample.w, xh0 = xSample.h;
    PlotTextSize xTurned = xSample;
    if (Turned(xAngle))
        xTurned = TurnedSize(xw0, xh0, xAngle < 0.0f ? 0.0f : xw0, xh0 / 2.0f, xAngle);
    const float tx = 0.5f * x.TickSize * (x.TickShift - 1.0f);
    if (x.ShowLabels)
        m.bottom = std::max(m.bottom, x.TickSize + xTurned.h + tx + xh0 * x.LabelShift * 3.0f);
    else
        m.bottom = std::max(m.bottom, tx + x.TickSize);
    m.right = xTurned.w / 2.0f;
    m.left = std::max(m.left, xTurned.w / 2.0f);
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
