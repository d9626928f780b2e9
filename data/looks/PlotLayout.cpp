// The plot's margins inside a chart area, shared by the window and the page.
#include "data/looks/PlotLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include "data/looks/CoreChartTypes.h"

namespace {

bool Turned(float angle) { return angle < -0.0001f || angle > 0.0001f; }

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

// The distance along the axis two neighbouring labels need between their
// places so as not to overlap, with a gap of a quarter of a line between
// them: flat, half of each one's length along it (each is centred on its
// place); turned, the lesser of the distances at which they stand clear
// across their lines or along them (a turned label hangs from its end, so
// along them the longer one counts).
float RoomBetween(PlotTextSize a, PlotTextSize b, bool alongX, float angle)
{
    const float gap = 0.25f * std::max(a.h, b.h);
    const float alongA = alongX ? a.w : a.h, alongB = alongX ? b.w : b.h;
    if (!Turned(angle))
        return (alongA + alongB) / 2.0f + gap;
    const float across = std::max(alongX ? a.h : a.w, alongX ? b.h : b.w);
    const float sn = std::fabs(std::sin(angle)), cs = std::fabs(std::cos(angle));
    float room = FLT_MAX;
    if (sn > 0.0001f)
        room = std::min(room, (across + gap) / sn);
    if (cs > 0.0001f)
        room = std::min(room, (std::max(alongA, alongB) + gap) / cs);
    return room;
}

// The cells' indexes in order along the axis; a place that is not a number
// counts as past the end.
std::vector<size_t> AlongAxis(const std::vector<AxisLabelCell>& cells)
{
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto place = [&](size_t i) { return std::isnan(cells[i].at) ? FLT_MAX : cells[i].at; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return place(a) < place(b); });
    return order;
}

int StepAlong(const std::vector<AxisLabelCell>& cells, const std::vector<size_t>& order, bool alongX, float angle)
{
    const size_t n = order.size();
    // Checking a step k looks at n / k pairs: all steps together cost n log n.
    for (size_t k = 1; k < n; ++k) {
        bool clear = true;
        for (size_t j = 0; j + k < n && clear; j += k) {
            const AxisLabelCell &a = cells[order[j]], &b = cells[order[j + k]];
            clear = b.at - a.at >= RoomBetween(a.size, b.size, alongX, angle);
        }
        if (clear)
            return int(k);
    }
    return int(std::max<size_t>(n, 1));
}

} // namespace

int AxisLabelStep(const std::vector<AxisLabelCell>& cells, bool alongX, float angle)
{
    return StepAlong(cells, AlongAxis(cells), alongX, angle);
}

std::vector<bool> AxisLabelsShown(const std::vector<AxisLabelCell>& cells, bool alongX, float angle)
{
    const std::vector<size_t> order = AlongAxis(cells);
    const size_t step = size_t(StepAlong(cells, order, alongX, angle));
    std::vector<bool> shown(cells.size(), false);
    for (size_t j = 0; j < order.size(); j += step)
        shown[order[j]] = true;
    return shown;
}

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
