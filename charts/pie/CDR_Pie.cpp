// The pie chart drawer: fitting the pie and its labels into the pane, the
// slices and rings with their gaps, highlights pushed out, leader lines,
// rim dots and the slice labels.
#include "charts/pie/CDR_Pie.h"

#include <algorithm>
#include <cmath>

#include "charts/base/CLO_Base.h"
#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/looks/PiePlacement.h"
#include "ui/context/ColorThemes.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace {

// The direction of an angle measured from the top, clockwise on screen.
glm::vec2 PieDir(double angle)
{
    // With kPieTurn as a full turn, angle 0 gives (0, -1), which is up on a screen whose y grows
    // downward, and a quarter turn gives (1, 0), to the right.
    return {static_cast<float>(std::cos(angle - kPieTurn / 4)), static_cast<float>(std::sin(angle - kPieTurn / 4))};
}

} // namespace

CDR_Pie::CDR_Pie(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                 float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    // PieLayout stays null when there is no layout or when it is not a CLO_Pie. DrawPieChart2D
    // tests for that once, and the measuring and drawing helpers it calls dereference the pointer
    // without a test of their own.
    PieLayout = layout ? dynamic_cast<CLO_Pie*>(layout->GetSelf()) : nullptr;
    TypeName = "CDR_Pie";
}

CDR_Pie::~CDR_Pie() = default;

void CDR_Pie::DrawPane()
{
    DrawContentBB();
    DrawPieChart2D();
    DrawLegend();
    DrawTitle();
}

std::string CDR_Pie::PercentText(float fraction) { return SharePercentText(fraction); }

// A smooth reveal sweeps r of the turn, whatever the slices are. A stepped one sweeps whole
// slices: with 4 slices and r = 0.3, ceil(1.2) = 2, so fractions 0.4 and 0.3 give 0.7 of a turn.
// The 0.9999 limit must match the one in DrawPieChart2D, or the sweep and the slice loop would
// disagree about when the reveal is over.
double CDR_Pie::RevealSweep(const std::vector<float>& fractions, int count, float r, bool smooth)
{
    if (r >= 0.9999f)
        return kPieTurn;
    if (smooth)
        return kPieTurn * r;
    const int k = static_cast<int>(std::ceil(r * static_cast<float>(count)));
    double sum = 0.0;
    // The second bound matters when count exceeds the number of fractions, since k is derived from
    // count alone.
    for (int i = 0; i < k && i < static_cast<int>(fractions.size()); ++i)
        sum += fractions[static_cast<size_t>(i)];
    return k < 1 ? 0.0 : kPieTurn * sum;
}

std::string CDR_Pie::TrackText(int kind, const std::string& label, const std::string& value, float fraction) const
{
    switch (kind) {
    case 1:
        return label;
    case 2:
        return value;
    case 3:
        return PercentText(fraction);
    default:
        return {};
    }
}

// The measurement is left in LabelScratch as well as returned. The fitting callback in
// DrawPieChart2D reads it from there, without the shift, so LabelScratch must not be touched
// between the two.
glm::vec2 CDR_Pie::GetTrackTextDim(const std::string& label, const std::string& value, const float& fraction,
                                   int index)
{
    const PieChartFormat& f = PieLayout->Format;
    // A missing or out-of-range label type becomes 0, for which TrackText gives an empty string.
    // DrawPieText2D resolves the types in the same way; the two must stay alike, or the pie would
    // be fitted around other texts than those drawn.
    auto kind = [&](size_t i) {
        const int k = i < f.LabelTypes.size() ? f.LabelTypes[i] : 0;
        return k >= 0 && k <= 3 ? k : 0;
    };
    const std::string primary = TrackText(kind(0), label, value, fraction);
    const std::vector<std::string> secondary = {TrackText(kind(1), label, value, fraction),
                                                TrackText(kind(2), label, value, fraction)};
    // The last argument is false here and true in DrawPieText2D, where the size is combined with
    // window positions.
    MeasureDataLabels(LabelScratch, primary, f.PrimarySep, f.PrimaryFont, secondary, f.SecondarySep,
                      f.SecondaryFont, f.Reverse, false);
    const float shift = f.LabelShift.empty() ? 0.0f : f.LabelShift[0];
    return {LabelScratch.TotalSize.x + shift, LabelScratch.TotalSize.y};
}

glm::vec2 CDR_Pie::Draw2DLine(glm::vec2 centre, double r0, double r1, double mid, glm::vec2 offset, double spread,
                              float ramp)
{
    const PieChartFormat& f = PieLayout->Format;
    // The line starts on the rim at the slice's middle and runs to the leader radius at an angle
    // turned by spread, which moves the label along the circle while the start stays on its slice.
    // The offset shifts both ends, so the line follows a slice that is pushed out.
    const glm::vec2 p0 = centre + static_cast<float>(r0) * PieDir(mid) + offset;
    glm::vec2 p1 = centre + static_cast<float>(r1) * PieDir(mid + spread) + offset;
    // A positive ramp is the share of the line that is kept, measured from the rim; 0 leaves it at
    // full length.
    if (ramp > 0.0f)
        p1 = p0 + (p1 - p0) * ramp;
    // The elbow is horizontal and points away from the centre, on the side where the line starts.
    // LineEnd 0.02 at DrawScale 0.5 gives 100 * 0.02 * 0.5 = 1 unit of content space.
    const float elbow = 100.0f * f.LineEnd * DrawScale;
    const glm::vec2 p2 = p1 + glm::vec2(p0.x < centre.x ? -elbow : elbow, 0.0f);
    // Only the drawing depends on these settings. The end point is worked out and returned in any
    // case, because the label is anchored to it even when no line is shown.
    if (f.LeaderPos > 1.01f && f.ShowLine) {
        UILib::UIAddGlobalPolylineAlpha({ContentToGlobalSpace(p0), ContentToGlobalSpace(p1), ContentToGlobalSpace(p2)},
                                        f.LeaderLine.Color, ContentToGlobalSpace(f.LeaderLine.Size),
                                        f.LeaderLine.Alpha, false);
        ++LeadersDrawn;
    }
    return p2;
}

void CDR_Pie::DrawDot(glm::vec2 centre, double r, double mid, glm::vec2 offset, double spread)
{
    const PieChartFormat& f = PieLayout->Format;
    // The negated comparisons also return for NaN. ShowLine plays no part here, so dots can appear
    // without lines.
    if (!(f.LeaderPos > 1.0f) || !(f.LeaderDotSize > 0.001f))
        return;
    const glm::vec2 p = ContentToGlobalSpace(centre + static_cast<float>(r) * PieDir(mid) + offset);
    UILib::UIAddGlobalCircleAlpha(p.x, p.y, ContentToGlobalSpace(0.7f * f.LeaderDotSize), f.LeaderLine.Color, true,
                                  f.LeaderLine.Alpha, 8.0f, 32);
    ++DotsDrawn;
}

void CDR_Pie::DrawPieText2D(glm::vec2 centre, const std::string& label, const std::string& value,
                            const float& fraction, glm::vec2 anchor)
{
    const PieChartFormat& f = PieLayout->Format;
    const glm::vec2 c = ContentToGlobalSpace(centre);
    const glm::vec2 a = ContentToGlobalSpace(anchor);
    const float t = PieLabelPush(f);
    auto kind = [&](size_t i) {
        const int k = i < f.LabelTypes.size() ? f.LabelTypes[i] : 0;
        return k >= 0 && k <= 3 ? k : 0;
    };
    const std::string primary = TrackText(kind(0), label, value, fraction);
    MeasureDataLabels(LabelScratch, primary, f.PrimarySep, f.PrimaryFont,
                      {TrackText(kind(1), label, value, fraction), TrackText(kind(2), label, value, fraction)},
                      f.SecondarySep, f.SecondaryFont, f.Reverse, true);
    const float w = LabelScratch.TotalSize.x, h = LabelScratch.TotalSize.y;
    const float s = ContentToGlobalSpace(f.LabelShift.empty() ? 0.0f : f.LabelShift[0]);
    const float sy = ContentToGlobalSpace(f.LabelShift.size() > 1 ? f.LabelShift[1] : 0.0f);
    // An anchor exactly above or below the centre counts as right.
    const bool left = a.x < c.x;
    // t slides the label from centred on the anchor (0) to wholly beside it (1), and s adds
    // distance away from the centre. With a.x = 100, w = 40 and s = 0, t = 0 puts the left edge at
    // 80 on either side; t = 1 puts it at 100 on the right and at 60 on the left, where the label
    // then ends at the anchor.
    const glm::vec2 corner(left ? a.x - w / 2 - (s + t * w / 2) : a.x - w / 2 + (s + t * w / 2), a.y - h / 2 + sy);
    DrawDataLabels(corner, LabelScratch, f.FontAlignment, left);
    // The three lists grow together, so one index names the same label in each, and the matching
    // entry in Anchors.
    LabelCorners.push_back(corner);
    LabelSizes.push_back({w, h});
    LabelPrimary.push_back(primary);
}

void CDR_Pie::DrawPieSlice2D(glm::vec2 centre, double apexOffset, double innerRadius, double outerRadius, double a0,
                             double a1, double mid, int colour, int highlight, glm::vec2 offset)
{
    const PieChartFormat& f = PieLayout->Format;
    const std::vector<float>& gaps = PieLayout->Details.Gaps;
    const double gapLength = PieGapLength(gaps, SliceCount, GapFactor);
    // Both ends of the slice are trimmed by gamma at the outer rim, so span is what remains of the
    // arc.
    const double gamma = PieGapAngle(gapLength, outerRadius);
    const double span = (a1 - a0) - 2 * gamma;
    // The arc gets about one segment per degree. A slice with less than half a degree left after
    // the gaps rounds to 0 and is not drawn or counted: a share of 0.001 is 0.36 degrees. Its
    // leader and label are still drawn, as the caller handles them separately.
    const int segments = static_cast<int>(std::lround(span / kPieTurn * 360.0));
    if (segments <= 0)
        return;
    ++SlicesDrawn;
    auto at = [&](double radius, double angle) {
        return ContentToGlobalSpace(centre + static_cast<float>(radius) * PieDir(angle) + offset);
    };
    // The outline runs from the apex along the rim and back to the apex. Since the apex is
    // repeated, the polyline is passed as not closed, unlike the ring outline below.
    auto wedge = [&](glm::vec2 apex) {
        std::vector<glm::vec2> points;
        points.reserve(static_cast<size_t>(segments) + 3);
        points.push_back(apex);
        for (int j = 0; j <= segments; ++j)
            points.push_back(at(outerRadius, a0 + gamma + span * j / segments));
        points.push_back(apex);
        UILib::UIAddPolylineG(points, colour, 1.0f, false);
        UILib::UIAddFilledAlphaPolyG(points, colour, 1.0f);
    };
    // A plain pie puts the tip apexOffset away from the centre along the slice's middle rather
    // than at the centre itself.
    if (f.Doughnut == 0.0f) {
        wedge(ContentToGlobalSpace(centre + static_cast<float>(apexOffset) * PieDir(mid) + offset));
        return;
    }
    // The gap becomes an angle for the inner radius separately, since the same length covers a
    // different angle there. Both arcs get the same number of segments, so inner[j] always pairs
    // with outer[j] in the fill below.
    const double gammaIn = PieGapAngle(gapLength, innerRadius);
    const double stepIn = (a1 - a0 - 2 * gammaIn) / segments;
    std::vector<glm::vec2> outer, inner;
    for (int j = 0; j <= segments; ++j) {
        outer.push_back(at(outerRadius, a0 + gamma + span * j / segments));
        inner.push_back(at(innerRadius, a0 + gammaIn + stepIn * j));
    }
    // Without a gap the two radial edges only meet when they are one (a full ring).
    glm::vec2 cross;
    // When the gap uses up the inner arc, the two radial edges cross and the ring outline would
    // fold over itself. The slice is then drawn as a wedge with its tip on the inner radius, as it
    // also is when there is no hole.
    if (innerRadius <= 0 ||
        (gapLength > 0 && MLib::MLineSegIntersect(outer.front(), inner.front(), inner.back(), outer.back(), cross))) {
        wedge(at(innerRadius, mid));
        return;
    }
    // The inner points are appended in reverse so that the outline goes around the slice without
    // crossing it.
    std::vector<glm::vec2> outline(outer);
    outline.insert(outline.end(), inner.rbegin(), inner.rend());
    if (outline.size() < 4) {
        const glm::vec2 p = at(innerRadius, mid), q = at(outerRadius, mid);
        UILib::UIAddGlobalLine(p.x, p.y, q.x, q.y, colour, 1.0f);
        return;
    }
    UILib::UIAddPolylineG(outline, colour, 1.0f, true);
    // The edge along the hole bends inward, so the fill is made of one quad per segment instead of
    // a single polygon.
    for (int j = 0; j < segments; ++j)
        UILib::UIAddFilledAlphaPolyG({outer[j], inner[j], inner[j + 1], outer[j + 1], outer[j]}, colour, 1.0f);
}

void CDR_Pie::DrawPieChart2D()
{
    // The results are cleared before the early returns, so an empty chart does not keep the
    // slices, anchors and labels of the previous frame.
    Slices.clear();
    Anchors.clear();
    LabelCorners.clear();
    LabelSizes.clear();
    LabelPrimary.clear();
    SlicesDrawn = LeadersDrawn = DotsDrawn = 0;
    if (!PieLayout)
        return;
    CLO_Pie& l = *PieLayout;
    const PieChartFormat& f = l.Format;
    const ChartBase& d = l.Details;
    SliceCount = std::max(l.MaxSeriesLength, 0);
    // The series shown now: the layout keeps it at the current time step.
    const Series1D& series = l.Series;
    // Colours, gaps and angles are worked out for SliceCount, but only slices that have a fraction
    // are drawn.
    const int n = std::min<int>(SliceCount, static_cast<int>(series.Perc.size()));
    if (SliceCount == 0 || n == 0)
        return;
    const float reveal = l.AnimProgress;
    const bool revealing = reveal < 0.9999f;
    const bool smooth = d.Animation.Smooth;
    Sweep = RevealSweep(series.Perc, SliceCount, reveal, smooth);
    // This is the same rounding as in RevealSweep: 6 slices at 0.5 give 3. In a smooth reveal the
    // sweep angle ends the loop instead.
    const int revealed = revealing && !smooth ? static_cast<int>(std::ceil(reveal * SliceCount)) : n;

    // Both factors are set anew on each call because they are multiplied by the fitted scale
    // further down; otherwise they would shrink or grow from frame to frame.
    GapFactor = static_cast<float>(kPieGapFactor);
    ExplodeFactor = 0.12f;

    ValueFormat = l.GetSeriesFormat(l.Data.Values);
    std::vector<std::string> values(static_cast<size_t>(n)), labels(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(k);
        // Missing values and labels become empty strings, so both lists can be indexed by any
        // slice below n.
        values[i] = i < series.Values.size() ? l.GetFormattedValue(series.Values[i], ValueFormat) : std::string();
        labels[i] = i < series.Labels.size() ? series.Labels[i] : std::string();
    }

    // Angles, highlights, label spreading and the fit into the pane, as the
    // web page's pie takes them too; the labels measured with the window's fonts.
    const std::vector<PieSlicePlace> places = PieSlicePlaces(series.Perc, SliceCount, f, d);
    const PieFit fit = FitPie(ChartArea.Min.x, ChartArea.Min.y, ChartArea.Max.x, ChartArea.Max.y, places, f, d,
                              [&](int k) {
                                  const size_t i = static_cast<size_t>(k);
                                  GetTrackTextDim(labels[i], values[i], series.Perc[i], k);
                                  return PieLabelSize{LabelScratch.TotalSize.x, LabelScratch.TotalSize.y};
                              });
    for (size_t k = 0; k < places.size(); ++k) {
        const PieSlicePlace& place = places[k];
        PlacedSlice slice;
        slice.A0 = place.a0;
        slice.A1 = place.a1;
        slice.Mid = place.mid;
        slice.Highlight = place.highlight;
        slice.Spread = place.spread;
        slice.Ramp = place.ramp;
        if (k < fit.slices.size())
            slice.Offset = {fit.slices[k].pushX, fit.slices[k].pushY};
        Slices.push_back(slice);
    }
    DrawScale = fit.scale;
    // The gap must be scaled before the slices are drawn, as DrawPieSlice2D takes its gap length
    // from GapFactor.
    ExplodeFactor *= DrawScale;
    GapFactor *= DrawScale;
    const glm::vec2 c(fit.cx, fit.cy);
    const double outer = fit.outer, leader = fit.leader, hole = fit.hole, apex = fit.apex;
    Centre = c;
    OuterRadius = outer;
    LeaderRadius = leader;
    HoleRadius = hole;
    ApexOffset = apex;

    // Drawing: slices in order, leaders on top of them, labels above all.
    const std::vector<int> colours =
        Blocks::GetColorStepsFromTheme(d.ColorTheme, d.ColorSmooth, SliceCount).first;
    std::vector<int> kept;
    for (int k = 0; k < n; ++k) {
        PlacedSlice& slice = Slices[static_cast<size_t>(k)];
        // Highlight counts from 1, so 1 and 2 select entries 0 and 1 of ColorHighlights. Other
        // slices use the theme's colour, or 0 if the theme gives too few.
        slice.Color = slice.Highlight ? d.ColorHighlights[static_cast<size_t>(slice.Highlight - 1)]
                                      : (static_cast<size_t>(k) < colours.size() ? colours[static_cast<size_t>(k)] : 0);
        bool last = false;
        if (revealing && !smooth && k >= revealed)
            break;
        // The slice that the sweep has reached is cut off there and ends the loop. For a slice
        // from 90 to 180 degrees and a sweep of 120, the part from 90 to 120 is drawn with its
        // middle at 105. A sweep that has not passed A0 draws nothing.
        if (revealing && smooth && slice.A1 > Sweep) {
            if (Sweep > slice.A0)
                DrawPieSlice2D(c, apex, hole, outer, slice.A0, Sweep, (slice.A0 + Sweep) / 2, slice.Color,
                               slice.Highlight, slice.Offset);
            last = true;
        } else {
            DrawPieSlice2D(c, apex, hole, outer, slice.A0, slice.A1, slice.Mid, slice.Color, slice.Highlight,
                           slice.Offset);
        }
        // In a smooth reveal the leader, dot and label appear together once the sweep reaches the
        // middle of the whole slice, not of the visible part: at 135 degrees for a slice from 90
        // to 180.
        if (l.Overlay && (!(revealing && smooth) || Sweep >= slice.Mid)) {
            Anchors.push_back(Draw2DLine(c, outer, leader, slice.Mid, slice.Offset, slice.Spread, slice.Ramp));
            kept.push_back(k);
            DrawDot(c, outer, slice.Mid, slice.Offset, slice.Spread);
        }
        if (last)
            break;
    }
    // The texts wait for a second pass so that no later slice or leader covers them. kept leads
    // from an anchor back to its slice.
    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t k = static_cast<size_t>(kept[i]);
        DrawPieText2D(c, labels[k], values[k], series.Perc[k], Anchors[i]);
    }
}
