/*
 * Computes where a pie's slices, leaders, labels and gaps lie, without drawing any of them.
 * PieSlicePlaces turns fractions into angles, highlights and leader shifts, and FitPie takes that
 * list to find the scale and centre at which the whole drawing fits the plot. FitPie gets label
 * sizes through a callback, for which PieFontLabelSize can supply the measure from a font. Lengths
 * are worked out for scale 1 from the layout's smaller side and multiplied by the scale
 * afterwards.
 */
#include "data/looks/PiePlacement.h"

#include "core/basics/MathLib.h"
#include "core/basics/Utf8.h"
#include "data/looks/FontMeasure.h"

#include <algorithm>
#include <cmath>

std::vector<PieSlicePlace> PieSlicePlaces(const std::vector<float>& fractions, int sliceCount,
                                          const PieChartFormat& f, const ChartBase& d)
{
    std::vector<PieSlicePlace> out;
    if (sliceCount <= 0)
        return out;
    // Only slices that have a fraction are placed, but the positions k / sliceCount below still
    // divide by the full count.
    const int n = std::min<int>(sliceCount, static_cast<int>(fractions.size()));
    double a0 = 0.0;
    for (int k = 0; k < n; ++k) {
        PieSlicePlace slice;
        slice.a0 = a0;
        slice.a1 = a0 + kPieTurn * fractions[static_cast<size_t>(k)];
        slice.mid = (slice.a0 + slice.a1) / 2;
        a0 = slice.a1;
        for (size_t j = 0; j < 2; ++j) {
            // A highlight needs its entry in all three lists; a short list switches it off.
            if (j >= d.HighlightSlices.size() || j >= d.ColorHighlights.size() || j >= d.UseHighlights.size())
                continue;
            const float at = d.HighlightSlices[j];
            // The slice positions are open below and closed above: of four slices, 0.5 marks the
            // one with k = 1, and 0 marks none. When both highlights hit one slice, the second
            // wins.
            if (static_cast<float>(k) / sliceCount < at && at <= static_cast<float>(k + 1) / sliceCount &&
                d.ColorHighlights[j] != -1 && d.UseHighlights[j] == 1)
                slice.highlight = static_cast<int>(j) + 1;
        }
        const double turn = kPieTurn * f.SpacingArea;
        // Only leaders that end outside the pie, of slices in the first SpacingArea of the turn,
        // are spread. t falls from 1 at the start to 0 at the area's end, so the shift fades out;
        // it moves the leader towards the angle where slice k would begin if all were equal.
        if (f.LeaderPos > 1.0f && slice.mid > 0.0 && slice.mid < turn) {
            const double t = 1.0 - std::fabs(slice.mid / turn);
            slice.spread = (kPieTurn * k / sliceCount - slice.mid) * f.SpacingByAngle * 0.5 * t;
            slice.ramp = MLib::MSharpRamp(static_cast<float>(t)) * f.SpacingByLength * 1.5f + 1.0f;
        }
        out.push_back(slice);
    }
    return out;
}

namespace {

// The quarter turn taken off puts angle 0 at the top, and with y running down, growing angles go
// clockwise.
void PieDirOf(double angle, float& x, float& y)
{
    x = static_cast<float>(std::cos(angle - kPieTurn / 4));
    y = static_cast<float>(std::sin(angle - kPieTurn / 4));
}

// Entry 0 is the gap between slices, and entries 1 and 2 are the push of the two highlights; a
// missing entry counts as 0.1.
float PieGapOf(const std::vector<float>& gaps, size_t i) { return i < gaps.size() ? gaps[i] : 0.1f; }

// Starts inside out, so the first point included sets all four sides.
struct PieBounds {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void Include(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

} // namespace

// Rises from 0 to 1 as LeaderPos goes from 0.85 to 1: 0.925 gives about 0.5.
float PieLabelPush(const PieChartFormat& f)
{
    const float p = f.LeaderPos;
    if (p <= 0.85f)
        return 0.0f;
    if (p >= 1.0f)
        return 1.0f;
    return (p - 0.85f) / 0.15f;
}

// Without a push the label is centred on its anchor; with a full push its inner edge touches it.
// For a width of 40 and an anchor at 100, a left label moves from 80..120 to 60..100. The first
// shift goes outward on either side, the second down on both.
void PieLabelCorner(float ax, float ay, bool left, float w, float h, const PieChartFormat& f, float& x, float& y)
{
    const float s = f.LabelShift.empty() ? 0.0f : f.LabelShift[0];
    const float sy = f.LabelShift.size() > 1 ? f.LabelShift[1] : 0.0f;
    const float t = PieLabelPush(f);
    x = left ? ax - w / 2 - (s + t * w / 2) : ax - w / 2 + (s + t * w / 2);
    y = ay - h / 2 + sy;
}

PieFit FitPie(float px0, float py0, float px1, float py1, const std::vector<PieSlicePlace>& slices,
              const PieChartFormat& f, const ChartBase& d, const PieLabelMeasure& measure)
{
    const int n = static_cast<int>(slices.size());
    const float gap0 = PieGapOf(d.Gaps, 0);
    // cx, cy, outer and explode are shared by the lambdas below: placeAt sets them, and pushOut
    // and anchorOf read them.
    float cx = (px0 + px1) / 2, cy = (py0 + py1) / 2;
    const double radius = std::min(d.Layout.Width, d.Layout.Height) / 2.0;
    const double g = 0.006667f * gap0;
    const double outer1 = PieRimAtScaleOne(d), leader1 = (f.LeaderPos + g) * radius, hole1 = (f.Doughnut + g) * radius;
    const double apex1 = 0.008571f * gap0 * radius;
    double outer = outer1;
    float explode = 0.12f;
    auto pushOut = [&](int k, float& x, float& y) {
        x = y = 0.0f;
        const PieSlicePlace& s = slices[static_cast<size_t>(k)];
        // A lone slice is the whole pie and stays at the centre even when highlighted.
        if (s.highlight == 0 || n == 1)
            return;
        const double length = PieGapOf(d.Gaps, static_cast<size_t>(s.highlight)) * explode * outer;
        PieDirOf(s.mid, x, y);
        x *= static_cast<float>(length);
        y *= static_cast<float>(length);
    };
    // The leader of slice k: from the rim (rim) out to the leader's radius,
    // then a level end of length elbow; its end.
    auto anchorOf = [&](int k, float ox, float oy, double rim, double reach, float elbow, float& x, float& y) {
        const PieSlicePlace& s = slices[static_cast<size_t>(k)];
        float dx, dy, ex, ey;
        PieDirOf(s.mid, dx, dy);
        PieDirOf(s.mid + s.spread, ex, ey);
        const float p0x = cx + static_cast<float>(rim) * dx + ox, p0y = cy + static_cast<float>(rim) * dy + oy;
        float p1x = cx + static_cast<float>(reach) * ex + ox, p1y = cy + static_cast<float>(reach) * ey + oy;
        // A ramp above 1 lengthens the leader from its rim point, and one of zero or less leaves
        // it as it is.
        if (s.ramp > 0.0f) {
            p1x = p0x + (p1x - p0x) * s.ramp;
            p1y = p0y + (p1y - p0y) * s.ramp;
        }
        // The level end points away from the centre, on the side where the leader leaves the rim.
        x = p1x + (p0x < cx ? -elbow : elbow);
        y = p1y;
    };

    // Labels are measured once, since their sizes do not depend on the scale and the search below
    // places the pie many times.
    std::vector<PieLabelSize> sizes(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        sizes[static_cast<size_t>(k)] = measure ? measure(k) : PieLabelSize{};
    // The pie at a scale about a centre, and the box of all it draws: the
    // pie, its pushed-out rims, the leaders' ends and the labels, which keep
    // their size at every scale.
    auto placeAt = [&](float scale, float x, float y, PieBounds& all) {
        // The shared centre, radius and push must be set before the loop, or the slices would be
        // placed with the values of the previous try.
        PieFit at;
        at.cx = cx = x;
        at.cy = cy = y;
        at.scale = scale;
        explode = 0.12f * scale;
        at.outer = outer = outer1 * scale;
        at.leader = leader1 * scale;
        at.hole = hole1 * scale;
        at.apex = apex1 * scale;
        all = PieBounds();
        all.Include(x - static_cast<float>(at.outer), y - static_cast<float>(at.outer));
        all.Include(x + static_cast<float>(at.outer), y + static_cast<float>(at.outer));
        for (int k = 0; k < n; ++k) {
            const PieSlicePlace& place = slices[static_cast<size_t>(k)];
            PieFit::Slice s;
            pushOut(k, s.pushX, s.pushY);
            float dx, dy;
            for (const double a : {place.a0, place.a1}) {
                PieDirOf(a, dx, dy);
                all.Include(x + static_cast<float>(at.outer) * dx + s.pushX, y + static_cast<float>(at.outer) * dy + s.pushY);
            }
            anchorOf(k, s.pushX, s.pushY, at.outer, at.leader, 100.0f * f.LineEnd * scale, s.anchorX, s.anchorY);
            all.Include(s.anchorX, s.anchorY);
            s.labelW = sizes[static_cast<size_t>(k)].w;
            s.labelH = sizes[static_cast<size_t>(k)].h;
            // A label of no size is left out of the box, and its corner stays unset.
            if (s.labelW > 0.0f || s.labelH > 0.0f) {
                PieLabelCorner(s.anchorX, s.anchorY, s.anchorX < x, s.labelW, s.labelH, f, s.labelX, s.labelY);
                all.Include(s.labelX, s.labelY);
                all.Include(s.labelX + s.labelW, s.labelY + s.labelH);
            }
            at.slices.push_back(s);
        }
        return at;
    };
    // The largest scale at which all of it fits the plot (its labels' room
    // only shrinks with the pie's), then all of it centred in the plot.
    const float roomW = std::max(px1 - px0, 0.0f), roomH = std::max(py1 - py0, 0.0f);
    PieBounds all;
    // The upper bound is where the bare pie fills the smaller side: radius 100 in a room of 400 by
    // 300 gives 1.5. Labels and leaders can only lower it, and each of the 40 steps halves the
    // range, with lo the largest scale seen to fit.
    float lo = 0.0f, hi = outer1 > 0.0 ? static_cast<float>(std::min(roomW, roomH) / (2 * outer1)) : 0.0f;
    for (int step = 0; step < 40 && hi > 0.0f; ++step) {
        const float mid = (lo + hi) / 2;
        placeAt(mid, 0.0f, 0.0f, all);
        if (all.Width() <= roomW && all.Height() <= roomH)
            lo = mid;
        else
            hi = mid;
    }
    // When no scale tried has fitted, as with labels wider than the plot, scale 1 is used.
    // FitScale comes after the search and is not checked against the room.
    const float scale = (lo > 0.0f ? lo : 1.0f) * f.FitScale;
    // Placed about the origin first to learn the box, then moved by the box's middle: a box from
    // -50 to 90 in a plot centred on 200 puts the pie's centre at 180.
    placeAt(scale, 0.0f, 0.0f, all);
    return placeAt(scale, (px0 + px1) / 2 - (all.x0 + all.x1) / 2, (py0 + py1) / 2 - (all.y0 + all.y1) / 2, all);
}

PieLabelSize PieFontLabelSize(const FontMeasure& font, const std::string& text, float size)
{
    PieLabelSize out;
    if (text.empty())
        return out;
    float line = 0.0f;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const char32_t code = SLib::Utf8Decode(text, i, length);
        // At least one byte is passed each time, so the loop ends whatever length the decoder
        // reports.
        i += std::max<size_t>(length, 1);
        if (code == U'\n') {
            out.w = std::max(out.w, line);
            line = 0.0f;
            ++lines;
            continue;
        }
        line += font.Advance(static_cast<unsigned>(code), size);
    }
    // The last line has no newline to close it, so it is compared here.
    out.w = std::max(out.w, line);
    out.h = static_cast<float>(lines) * size;
    return out;
}

double PieGapLength(const std::vector<float>& gaps, int slices, double factor)
{
    if (slices <= 1)
        return 0.0;
    // A negative, infinite or NaN gap becomes 0.
    const double length = factor * double(PieGapOf(gaps, 0)) * 360.0;
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
}

// FitPie multiplies this radius by its scale, so callers that need the rim must take it from here
// to agree with the fit. A gap of 0.1 in a layout of 400 by 300 gives about 150.1.
double PieRimAtScaleOne(const ChartBase& d)
{
    return (1 + double(0.006667f * PieGapOf(d.Gaps, 0))) * (std::min(d.Layout.Width, d.Layout.Height) / 2.0);
}

// Divides the length by kPieTurn times the radius, so the same gap takes a larger angle near the
// centre; a radius of zero gives 0.
double PieGapAngle(double length, double radius)
{
    const double angle = radius > 0.0 ? length / (kPieTurn * radius) : 0.0;
    return std::isfinite(angle) ? angle : 0.0;
}
