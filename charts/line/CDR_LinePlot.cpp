// The line chart drawer: ranges and scales, grid and axes (cross-fading tick
// sets while a reveal runs), lines with their fills, markers, data labels and
// the tip of each line, and the commit of key-frame pages.
#include "charts/line/CDR_LinePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "charts/base/ChartSeams.h"
#include "gpu/draw/MarkerCells.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

constexpr double kLineMiterAngle = 0.7853981633974483;
// Each label kind of a data label: 1 the point's label, 2 its value.
std::string LinePointText(int kind, const TextList& labels, size_t i, const std::string& value)
{
    // The label list may be shorter than the values. A point past its end gets an empty text
    // rather than an out-of-range read.
    if (kind == 1)
        return i < labels.size() ? labels[i] : std::string();
    if (kind == 2)
        return value;
    // Kind 0, and every kind not handled above, means no text.
    return {};
}

// The kind lists may hold fewer than two entries. A missing entry reads as 0, which asks for no
// label.
int LabelTypeAt(const std::vector<int>& list, size_t i) { return i < list.size() ? list[i] : 0; }

} // namespace

CDR_LinePlot::CDR_LinePlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                           float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    // A layout of another type leaves LineLayout null. DrawLinePlot and SaveAO test for that; the
    // drawing helpers below them dereference it unchecked, so they must only be reached through
    // DrawLinePlot.
    LineLayout = layout ? dynamic_cast<CLO_LinePlot*>(layout->GetSelf()) : nullptr;
    TypeName = "CDR_LinePlot";
    if (LineLayout) {
        // The title labels take the addresses of fields in the layout's format, so both work on
        // the same text, font and position. The layout must therefore stay alive and in place as
        // long as the labels are used.
        LinePlotFormat& format = LineLayout->Format;
        XTitleLabel.Id = SheetName + "_XAxisTitle";
        XTitleLabel.Text = &format.AxisX.Title;
        XTitleLabel.TextFont = &format.AxisX.TitleFont;
        XTitleLabel.TextPos = &format.AxisX.TitlePos;
        YTitleLabel.Id = SheetName + "_YAxisTitle";
        YTitleLabel.Text = &format.AxisY.Title;
        YTitleLabel.TextFont = &format.AxisY.TitleFont;
        YTitleLabel.TextPos = &format.AxisY.TitlePos;
    }
    YTitleLabel.Vertical = true;
}

// An open key-frame page holds pointers into this drawer: it closes with it.
CDR_LinePlot::~CDR_LinePlot() { CloseTickKeyFramePages(&SaveState); }

void CDR_LinePlot::DrawPane()
{
    // While key frames are edited, title, legend and labels leave the mouse alone.
    if (EditKeyFrames > 0)
        MouseValid = false;
    DrawContentBB();
    DrawLinePlot();
    DrawTitle();
    DrawLegend();
    DrawEditOptions();
}

// The tip is measured on the longest series, so all series advance at one pace along x. With n =
// count = 5 and r = 0.6, reached is 2.4: smooth gives Last 3 and Glide 0.4, stepwise gives Last 2.
// At r = 0 smooth already shows point 0, while stepwise gives -1 and draws nothing.
CDR_LinePlot::RevealTip CDR_LinePlot::TipAt(int64_t n, int64_t count, float r, bool smooth)
{
    RevealTip tip;
    // An empty series keeps the default Last of -1, on which DrawSeries returns at once.
    if (n <= 0)
        return tip;
    // The comparison is negated so that a NaN fraction also counts as fully revealed. Glide stays
    // 1 here, which puts the tip exactly on the last point.
    if (!(r < 0.9999f)) {
        tip.Last = n - 1;
        return tip;
    }
    const double reached = static_cast<double>(std::max<int64_t>(count - 1, 0)) * std::max(r, 0.0f);
    // A series shorter than the longest one stops at its own end. With n = 3, count = 5 and r =
    // 0.6, the ceiling of 2.4 is 3 but Last is held at 2, and Glide is clamped from 1.4 to 1.
    tip.Last = std::min<int64_t>(n - 1, static_cast<int64_t>(std::ceil(reached)));
    if (!smooth) {
        tip.Last -= 1;
        return tip;
    }
    // The tip glides from the point before last towards last.
    if (count > 1)
        tip.Glide = static_cast<float>(std::clamp(reached - static_cast<double>(tip.Last - 1), 0.0, 1.0));
    return tip;
}

void CDR_LinePlot::ReducePolyline(std::vector<glm::vec2>& points)
{
    std::vector<glm::vec2> kept;
    PolylineThinner thinner(kept);
    for (glm::vec2 p : points)
        thinner.Add(p);
    // The thinner has to be flushed before its output is moved away, so that the points of the
    // last pixel column are in it.
    thinner.Flush();
    points = std::move(kept);
}

CDR_LinePlot::Ranges CDR_LinePlot::CurrentRanges() const
{
    Ranges r;
    const CLO_LinePlot& l = *LineLayout;
    const LinePlotFormat& f = l.Format;
    // A reveal view needs all four entries: two x positions, which are looked up as mixed steps in
    // the wrap lists, and two plain y values. With fewer entries the fixed gridline bounds are
    // used.
    if (l.DynamicReveal && l.RevealView.size() >= 4) {
        r.XMin = CLO_LinePlot::GetMixedStep(l.WrapMinX, l.RevealView[0]);
        r.XMax = CLO_LinePlot::GetMixedStep(l.WrapMaxX, l.RevealView[1]);
        r.YMin = l.RevealView[2];
        r.YMax = l.RevealView[3];
    } else {
        r.XMin = f.GridlineX.MinBound;
        r.XMax = f.GridlineX.MaxBound;
        r.YMin = f.GridlineY.MinBound;
        r.YMax = f.GridlineY.MaxBound;
    }
    // A range of one value is shown as that value in the middle.
    if (r.YMax == r.YMin) {
        // A constant 7 gets the range 6.5 to 7.5. This has to come before the spans are taken, or
        // the zero span would mark the plot as flat.
        r.YMin -= 0.5;
        r.YMax += 0.5;
    }
    const bool numeric = f.GridlineX.Type > 0;
    if (numeric && r.XMax == r.XMin) {
        r.XMin -= 0.5;
        r.XMax += 0.5;
    }
    const double ySpan = r.YMax - r.YMin;
    // A non-numeric axis spans one less than its bounds differ: bounds 0 and 5 give a span of 4,
    // so positions 0 to 4 fill the width. The floor of 1 keeps a single category from dividing by
    // zero; its point sits at 0.5, the middle.
    const double xSpan = numeric ? r.XMax - r.XMin : std::max(r.XMax - r.XMin - 1, 1.0);
    // The negated comparisons let NaN fail together with zero and negative sizes, and isfinite
    // catches infinite spans. When flat, both scales stay 0 and must not be used to place
    // anything.
    r.Flat = !(ySpan > 0) || !(xSpan > 0) || !std::isfinite(ySpan) || !std::isfinite(xSpan) ||
             !(PlotBB.GetHeight() > 0) || !(DataBB.GetWidth() > 0);
    if (!r.Flat) {
        r.YScale = PlotBB.GetHeight() / ySpan;
        r.XScale = DataBB.GetWidth() / xSpan;
    }
    return r;
}

glm::vec2 CDR_LinePlot::PointAt(double x, double y, const Ranges& r) const
{
    const GridOptions& g = LineLayout->Format.GridlineX;
    // Months and years differ in length, so on these bases x is first adjusted by the span counted
    // in base units. A zero or non-finite span leaves x as it is.
    if (g.Type == 2 && (g.GridBase == 'M' || g.GridBase == 'Y')) {
        const double span = LineLayout->GetRangeInBaseUnits(g.GridBase, r.XMin, r.XMax);
        if (span != 0 && std::isfinite(span))
            LineLayout->AdjustVal(x, g.GridBase, r.XMin, r.XMax, span);
    }
    // XMin belongs to the left edge of the data area and YMax to its top, since screen y grows
    // downwards. The sum is done in double and narrowed to float only as a content position,
    // because large x values such as times would lose their small differences in float.
    const glm::dvec2 c = PointToContentSpace({x, y}, glm::vec2(DataBB.Min.x, DataBB.Min.y), r.XScale, r.YScale, r.XMin, r.YMax);
    return ContentToGlobalSpace(glm::vec2(static_cast<float>(c.x), static_cast<float>(c.y)));
}

void CDR_LinePlot::DrawAxes(const Ranges& ranges)
{
    CLO_LinePlot& l = *LineLayout;
    LinePlotFormat& f = l.Format;
    // In the tick lists index 0 is the x axis and 1 the y axis. The y grid spans the whole plot,
    // while the x ticks are laid out over the padded data area.
    if (!l.DynamicReveal) {
        DrawGridAndAxisTicksY(f.AxisY, f.GridlineY, PlotBB, PlotBBGlobal, ranges.YScale, l.MajorTicks[1],
                              l.MinorTicks[1], l.TickLabels[1], l.LabelSamples[1]);
        DrawGridAndAxisTicksX(f.AxisX, f.GridlineX, DataBB, DataBBGlobal, ranges.XScale, l.MajorTicks[0],
                              l.MinorTicks[0], l.TickLabels[0]);
        return;
    }
    // Two tick sets cross-fade by their weights; the axis styles are faded
    // for each and put back afterwards.
    const float xLine = f.AxisX.Line.Alpha, xFont = f.AxisX.LabelFont.Alpha, xGrid = f.GridlineX.MajorLine.Alpha;
    const float yLine = f.AxisY.Line.Alpha, yFont = f.AxisY.LabelFont.Alpha, yGrid = f.GridlineY.MajorLine.Alpha;
    const bool xEnds = f.AxisX.ShowEndTicks, yEnds = f.AxisY.ShowEndTicks;
    for (int set = 0; set < 2; ++set) {
        const std::vector<float>& alpha = set == 0 ? l.TickAlphaA : l.TickAlphaB;
        const std::vector<bool>& ends = set == 0 ? l.EndTicksA : l.EndTicksB;
        const auto& majors = set == 0 ? l.MajorTicksA : l.MajorTicksB;
        const auto& minors = set == 0 ? l.MinorTicksA : l.MinorTicksB;
        const auto& labels = set == 0 ? l.TickLabelsA : l.TickLabelsB;
        // A set without entries for both axes is skipped whole, before either axis style is
        // touched.
        if (alpha.size() < 2 || ends.size() < 2 || majors.size() < 2 || minors.size() < 2 || labels.size() < 2)
            continue;
        if (alpha[0] > 0) {
            f.AxisX.ShowEndTicks = ends[0];
            // Each set multiplies the saved opacity, not the current one. A line of 0.8 with
            // weights 0.25 and 0.75 is drawn at 0.2 and then 0.6; scaling the current value would
            // make the second 0.15.
            f.AxisX.Line.Alpha = xLine * alpha[0];
            f.AxisX.LabelFont.Alpha = xFont * alpha[0];
            f.GridlineX.MajorLine.Alpha = xGrid * alpha[0];
            DrawGridAndAxisTicksX(f.AxisX, f.GridlineX, DataBB, DataBBGlobal, ranges.XScale, majors[0], minors[0],
                                  labels[0]);
        }
        if (alpha[1] > 0) {
            f.AxisY.ShowEndTicks = ends[1];
            f.AxisY.Line.Alpha = yLine * alpha[1];
            f.AxisY.LabelFont.Alpha = yFont * alpha[1];
            f.GridlineY.MajorLine.Alpha = yGrid * alpha[1];
            DrawGridAndAxisTicksY(f.AxisY, f.GridlineY, PlotBB, PlotBBGlobal, ranges.YScale, majors[1], minors[1],
                                  labels[1], l.LabelSamples[1]);
        }
    }
    // The format belongs to the layout and outlives the frame. Left unrestored, the opacities
    // would fade further with every frame, and the axis lines that DrawLinePlot draws next would
    // take the faded values.
    f.AxisX.Line.Alpha = xLine;
    f.AxisX.LabelFont.Alpha = xFont;
    f.GridlineX.MajorLine.Alpha = xGrid;
    f.AxisY.Line.Alpha = yLine;
    f.AxisY.LabelFont.Alpha = yFont;
    f.GridlineY.MajorLine.Alpha = yGrid;
    f.AxisX.ShowEndTicks = xEnds;
    f.AxisY.ShowEndTicks = yEnds;
}

void CDR_LinePlot::DrawAxisTitles()
{
    // Title positions are kept as fractions of the content box. An empty box has no usable
    // fraction, so 0.5 stands in and the division by zero is avoided.
    auto fraction = [this](glm::vec2 p) {
        const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
        return std::vector<float>{w > 0 ? (p.x - ContentBB.Min.x) / w : 0.5f, h > 0 ? (p.y - ContentBB.Min.y) / h : 0.5f};
    };
    LinePlotFormat& f = LineLayout->Format;
    if (f.AxisX.ShowTitle) {
        // Placeholder text and position are set together, from the plot box of this frame, so this
        // must run after DrawLinePlot has computed it. A title that was emptied while shown gets
        // the placeholder back.
        if (f.AxisX.Title.empty() || f.AxisX.TitlePos.size() < 2) {
            f.AxisX.Title = "Axis Title";
            f.AxisX.TitlePos = fraction({(PlotBB.Min.x + PlotBB.Max.x) * 0.5f, ChartArea.Max.y + f.AxisX.TitleFont.Size});
            XTitleLabel.Changed = true;
        }
        DrawLabelBB(XTitleLabel);
    }
    if (f.AxisY.ShowTitle) {
        if (f.AxisY.Title.empty() || f.AxisY.TitlePos.size() < 2) {
            f.AxisY.Title = "Axis Title";
            f.AxisY.TitlePos = fraction({ChartArea.Min.x - f.AxisY.TitleFont.Size, (PlotBB.Min.y + PlotBB.Max.y) * 0.5f});
            YTitleLabel.Changed = true;
        }
        DrawLabelBB(YTitleLabel);
    }
}

void CDR_LinePlot::DrawLinePlot()
{
    if (!LineLayout)
        return;
    CLO_LinePlot& l = *LineLayout;
    LinePlotFormat& f = l.Format;
    const ChartBase& d = l.Details;
    // This runs before anything below reads the layout's ticks, label samples and reveal view.
    l.UpdateDispTicks();

    float left = 0, right = 0, top = 0, bottom = 0;
    ComputeADDSUB(f.AxisX, left, right, l.LabelSamples[0], f.AxisY, top, bottom, l.LabelSamples[1]);
    PlotBB = ImRect(ChartArea.Min.x + left, ChartArea.Min.y + top, ChartArea.Max.x - right, ChartArea.Max.y - bottom);
    // This may narrow PlotBB, so it has to come before the data area and the global boxes, which
    // are derived from it.
    MakeRoomForKeyEditor();
    const float w = PlotBB.GetWidth();
    const float pad0 = f.ChartPadX.size() > 0 ? f.ChartPadX[0] : 0.0f;
    const float pad1 = f.ChartPadX.size() > 1 ? f.ChartPadX[1] : 0.0f;
    // The padding is a share of the plot width: 0.05 of a 400 wide plot moves the left edge in by
    // 20. Only x is padded; top and bottom stay those of the plot.
    DataBB = ImRect(PlotBB.Min.x + pad0 * w, PlotBB.Min.y, PlotBB.Max.x - pad1 * w, PlotBB.Max.y);
    PlotBBGlobal = ContentToGlobalSpace(PlotBB);
    DataBBGlobal = ContentToGlobalSpace(DataBB);
    f.AxisY.ShowEndTicks = true;
    // End ticks are dropped only on a non-numeric x axis without padding. In a dynamic reveal
    // DrawAxes replaces both flags per tick set and then puts these values back.
    f.AxisX.ShowEndTicks = f.GridlineX.Type > 0 || pad0 > 0 || pad1 > 0;
    if (!(PlotBB.GetWidth() > 0) || !(PlotBB.GetHeight() > 0))
        return;
    const Ranges ranges = CurrentRanges();

    if (d.Layout.HasChartFill && d.Layout.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(PlotBBGlobal, d.Layout.ChartFill.Color, d.Layout.ChartFill.Alpha);
    // A flat range leaves out grid, ticks and series, but fill, border, axis lines and titles are
    // still drawn. The series come last and so lie on top of everything else in the plot.
    if (!ranges.Flat)
        DrawAxes(ranges);
    if (d.Layout.HasChartBorder && d.Layout.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(PlotBBGlobal, d.Layout.ChartBorder.Color,
                                    ContentToGlobalSpace(d.Layout.ChartBorder.Size), d.Layout.ChartBorder.Alpha);
    if (f.AxisY.ShowAxis)
        UILib::UIAddGlobalLineAlpha(PlotBBGlobal.Min.x, PlotBBGlobal.Min.y, PlotBBGlobal.Min.x, PlotBBGlobal.Max.y,
                                    f.AxisY.Line.Color, ContentToGlobalSpace(f.AxisY.Line.Size), f.AxisY.Line.Alpha);
    if (f.AxisX.ShowAxis)
        UILib::UIAddGlobalLineAlpha(PlotBBGlobal.Min.x, PlotBBGlobal.Max.y, PlotBBGlobal.Max.x, PlotBBGlobal.Max.y,
                                    f.AxisX.Line.Color, ContentToGlobalSpace(f.AxisX.Line.Size), f.AxisX.Line.Alpha);
    DrawAxisTitles();
    if (ranges.Flat)
        return;
    // Series and Data run in parallel by index, so an entry without its partner in the other list
    // is not drawn.
    for (size_t i = 0; i < l.Series.size() && i < l.Data.size(); ++i)
        DrawSeries(i, ranges);
}

void CDR_LinePlot::DrawMarker(const MarkerOptions& marker, glm::vec2 p, float size, const LineOptions& line, bool dot)
{
    // Size is the full width in global pixels, hence the halves. HasFill matters only to the
    // circle.
    switch (marker.Shape) {
    case 1:
        UILib::UIAddGlobalCircleAlpha(p.x, p.y, size / 2, marker.Color, marker.HasFill, marker.Alpha, 8, kMarkerCircleSides);
        break;
    case 2:
        UILib::UIDrawAlphaBB(ImRect(p.x - size / 2, p.y - size / 2, p.x + size / 2, p.y + size / 2), marker.Color,
                             marker.Alpha);
        break;
    case 3:
        UILib::UIAddTriangleGlobalAlpha(p, size, size, 'u', marker.Color, marker.Alpha);
        break;
    default:
        // A one-point line stays visible as a dot in the line's colour.
        if (dot)
            UILib::UIAddGlobalCircleAlpha(p.x, p.y, ContentToGlobalSpace(line.Size) / 2, line.Color, true, line.Alpha,
                                          8, 32);
    }
}

void CDR_LinePlot::PlaceLabel(const DataLabelsData& label, glm::vec2 p, float s, int position, float shift,
                              const std::vector<float>& align)
{
    const float w = label.TotalSize.x, h = label.TotalSize.y;
    // The gap grows with the shift and is never just the marker's edge at shift 0. Unscaled, a
    // shift of 0.5 gives 6; with a marker of 8 at x = 100, a label on the right starts at 110.
    const float o = ContentToGlobalSpace(10 * shift + 1);
    glm::vec2 corner;
    switch (position) {
    case 1:
        corner = {p.x + o + s / 2, p.y - h / 2};
        break;
    case 2:
        corner = {p.x - o - s / 2 - w, p.y - h / 2};
        break;
    case 3:
        corner = {p.x - w / 2, p.y - o - s / 2 - h};
        break;
    case 4:
        corner = {p.x - w / 2, p.y + o + s / 2};
        break;
    // Any other position, 0 included, draws no label.
    default:
        return;
    }
    DrawDataLabels(corner, label, align, false);
}

void CDR_LinePlot::DrawSeries(size_t index, const Ranges& ranges)
{
    CLO_LinePlot& l = *LineLayout;
    const LinePlotFormat& f = l.Format;
    const Series1D& series = l.Series[index];
    const LinePlotData& style = l.Data[index];
    const std::vector<double>& values = series.Values;
    const int64_t n = static_cast<int64_t>(values.size());
    // The larger of the two lengths is taken, so that a stale or smaller maximum cannot make the
    // reveal end before this series does.
    const int64_t count = std::max<int64_t>(l.MaxSeriesLength, n);
    const float r = l.AnimProgress;
    const bool revealing = r < 0.9999f;
    const bool smooth = l.Details.Animation.Smooth;
    const RevealTip tip = TipAt(n, count, r, smooth);
    if (tip.Last < 0)
        return;
    auto xOf = [&](int64_t i) {
        if (count == 1)
            return 0.5;
        // Points beyond the known x values fall back to their index.
        return static_cast<size_t>(i) < l.XValues.size() ? l.XValues[static_cast<size_t>(i)] : static_cast<double>(i);
    };
    auto pointOf = [&](int64_t i) { return PointAt(xOf(i), values[static_cast<size_t>(i)], ranges); };
    const bool glide = revealing && smooth;

    if ((style.HasLine || style.FillType > 0) && n > 1) {
        LinePoints.clear();
        // The thinner writes straight into the LinePoints member, whose storage is reused by later
        // series and frames. The vector must be left alone while points are being added.
        PolylineThinner thinner(LinePoints);
        ImGui::PushClipRect(DataBBGlobal.Min, DataBBGlobal.Max, true);
        const float ya = PointAt(ranges.XMin, series.Min, ranges).y;
        const float yb = PointAt(ranges.XMax, series.Max, ranges).y;
        const FillOptions fill = style.Fill.empty() ? FillOptions{} : style.Fill.front();
        // Opacity rises from 0 at the height of the series minimum to the full fill at its
        // maximum. With ya = 300 and yb = 100, a point at 150 gets 0.75 of it. A constant series
        // has no such slope and takes the full opacity.
        auto alphaAt = [&](glm::vec2 p) {
            return yb != ya ? std::clamp((p.y - ya) / (yb - ya), 0.0f, 1.0f) * fill.Alpha : fill.Alpha;
        };
        // The collected points are cleared even when no line is drawn, so the next stroke starts
        // from nothing.
        auto stroke = [&] {
            if (style.HasLine)
                UILib::UIDrawMiterPolyline(StrokePoints, style.Line.Color, style.Line.Alpha,
                                           ContentToGlobalSpace(style.Line.Size), kLineMiterAngle);
            StrokePoints.clear();
        };
        // One unbroken run of points: its fills segment by segment, and its
        // line through the segments inside the data area.
        auto drawRun = [&] {
            // The run must be flushed before its segments are counted, since the thinner can still
            // hold points back.
            thinner.Flush();
            // Past the budget every stride-th segment is drawn, each alone:
            // the plot is covered as densely, and the draw data of a million
            // rows stays what its width allows (each segment's stroke takes
            // tens of vertices, in every frame in flight).
            const size_t segments = LinePoints.empty() ? 0 : LinePoints.size() - 1;
            const size_t stride = LineSegmentStride(segments, DataBBGlobal.GetWidth());
            for (size_t k = 1; k < LinePoints.size(); ++k) {
                if (!LineSegmentDrawn(k, segments, stride))
                    continue;
                const glm::vec2 prev = LinePoints[k - 1], p = LinePoints[k];
                // Only segments wholly left or right of the data area are dropped, together with
                // those that have a NaN x; the clip rectangle cuts the rest. Stroking here ends
                // the current line, so that a later visible segment is not joined to it across the
                // gap.
                if (!(p.x >= DataBBGlobal.Min.x && prev.x <= DataBBGlobal.Max.x)) {
                    stroke();
                    continue;
                }
                if (style.FillType == 1) {
                    UILib::UIAddQuadPrim(prev, p, {p.x, PlotBBGlobal.Max.y}, {prev.x, PlotBBGlobal.Max.y}, fill.Color,
                                         fill.Color, fill.Color, fill.Color, fill.Alpha, fill.Alpha, fill.Alpha,
                                         fill.Alpha);
                } else if (style.FillType == 2) {
                    // The gradient fades from the line down to the height of the series minimum,
                    // in three bands of equal height. A point 90 above it with opacity 0.75 has
                    // band edges 30 apart, at 0.75, 0.5, 0.25 and 0.
                    const float a0 = alphaAt(prev), a1 = alphaAt(p);
                    const float h0 = (ya - prev.y) / 3, h1 = (ya - p.y) / 3;
                    for (int b = 0; b < 3; ++b) {
                        const float f0 = 1.0f - b / 3.0f, f1 = 1.0f - (b + 1) / 3.0f;
                        UILib::UIAddQuadPrim({prev.x, prev.y + b * h0}, {p.x, p.y + b * h1}, {p.x, p.y + (b + 1) * h1},
                                             {prev.x, prev.y + (b + 1) * h0}, fill.Color, fill.Color, fill.Color,
                                             fill.Color, a0 * f0, a1 * f0, a1 * f1, a0 * f1);
                    }
                }
                if (style.HasLine) {
                    // Only the first segment of a stroke adds its start point; later ones begin
                    // where the previous ended.
                    if (StrokePoints.empty())
                        StrokePoints.push_back(prev);
                    StrokePoints.push_back(p);
                    // With a stride the drawn segments are not neighbours. Collected into one
                    // stroke, the end of one would be joined to the end of the next.
                    if (stride > 1)
                        stroke();
                }
            }
            stroke();
            // The next run has to start with an empty list, or its first segment would bridge the
            // null that ended this one.
            LinePoints.clear();
        };
        for (int64_t i = 0; i <= tip.Last; ++i) {
            if (std::isnan(values[static_cast<size_t>(i)])) {
                // Interpolated nulls are passed over; otherwise the line breaks.
                if (!f.InterpolateNull)
                    drawRun();
                continue;
            }
            glm::vec2 p = pointOf(i);
            // The tip glides from the last point added, which across interpolated nulls is the
            // last real value rather than the neighbouring index. An empty thinner offers nothing
            // to glide from, so the point is used as it is.
            if (glide && i == tip.Last && !thinner.Empty())
                p = thinner.Back() + (p - thinner.Back()) * tip.Glide;
            thinner.Add(p);
        }
        drawRun();
        ImGui::PopClipRect();
    }

    // Markers and data labels, not clipped.
    const bool labels = f.DataLabelPos > 0 && (LabelTypeAt(f.LabelTypes, 0) > 0 || LabelTypeAt(f.LabelTypes, 1) > 0);
    // The format is looked up once per series, and only when some label shows a value. Value is
    // kind 2 in LabelTypes but kind 3 in DR_LabelTypes.
    const bool valueTexts = LabelTypeAt(f.LabelTypes, 0) == 2 || LabelTypeAt(f.LabelTypes, 1) == 2 ||
                            std::find(f.DR_LabelTypes.begin(), f.DR_LabelTypes.end(), 3) != f.DR_LabelTypes.end();
    std::string format;
    if (valueTexts) {
        format = l.GetSeriesFormat(style.Values);
        if (format.empty())
            format = f.AxisY.LabelFormat;
    }
    const float markerSize = ContentToGlobalSpace(style.Marker.Size);
    // While the tip glides it has not reached its point yet, so that point gets no ordinary marker
    // or label; only the tip's own are drawn.
    const int64_t lastMarker = glide ? tip.Last - 1 : tip.Last;
    std::vector<std::string> secondary(1);
    MarkerCells cells(PlotBBGlobal, markerSize);
    for (int64_t i = 0; i <= lastMarker; ++i) {
        const double value = values[static_cast<size_t>(i)];
        // Nothing clips the markers, so points left of the visible range have to be dropped here.
        if (std::isnan(value) || xOf(i) < ranges.XMin)
            continue;
        const glm::vec2 p = pointOf(i);
        // The cells decide about the marker alone; a point whose marker is left out still gets its
        // label.
        if (cells.Take(p))
            DrawMarker(style.Marker, p, markerSize, style.Line, count == 1 && style.Marker.Shape == 0);
        if (!labels)
            continue;
        const std::string valueText =
            valueTexts ? l.GetFormattedValue(value, format) : std::string();
        const std::string primary = LinePointText(LabelTypeAt(f.LabelTypes, 0), series.Labels, static_cast<size_t>(i), valueText);
        secondary[0] = LinePointText(LabelTypeAt(f.LabelTypes, 1), series.Labels, static_cast<size_t>(i), valueText);
        // Label is one shared member, so each measured text must be placed before the next is
        // measured.
        MeasureDataLabels(Label, primary, f.PrimarySep, f.PrimaryFont, secondary, f.SecondarySep, f.SecondaryFont,
                          f.Reverse, true);
        if (Label.HasText)
            PlaceLabel(Label, p, markerSize, f.DataLabelPos, f.LabelShift, f.FontAlignment);
    }

    // The tip of the line: its own marker and label.
    const size_t last = static_cast<size_t>(tip.Last);
    double value = values[last];
    // A tip resting on a null shows neither marker nor label.
    if (std::isnan(value))
        return;
    glm::vec2 t = pointOf(tip.Last);
    // Position and value glide by the same fraction, so the number counts along with the marker:
    // from 10 to 20 at Glide 0.4 it reads 14. After a null there is no start value, and the tip
    // sits on its point. A finished reveal has Glide 1 and changes nothing.
    if (smooth && tip.Last > 0 && !std::isnan(values[last - 1])) {
        const glm::vec2 before = pointOf(tip.Last - 1);
        t = before + (t - before) * tip.Glide;
        value = values[last - 1] + (value - values[last - 1]) * tip.Glide;
    }
    const float tipSize = 1.5f * ContentToGlobalSpace(style.DR_Marker.Size);
    if (style.DR_Marker.Shape >= 1 && style.DR_Marker.Shape <= 3)
        DrawMarker(style.DR_Marker, t, tipSize, style.Line, false);
    if (f.DR_DataLabelPos <= 0 || f.DR_LabelTypes.empty())
        return;
    // These kinds are numbered differently from those of LinePointText: 1 is the series name, 2
    // the point's label and 3 the value. The first entry of the list becomes the primary text, the
    // others the secondary lines.
    auto tipText = [&](int kind) -> std::string {
        switch (kind) {
        case 1:
            return series.Name;
        case 2:
            return last < series.Labels.size() ? series.Labels[last] : std::string();
        case 3:
            return l.GetFormattedValue(value, format);
        default:
            return {};
        }
    };
    const std::string primary = tipText(f.DR_LabelTypes[0]);
    std::vector<std::string> lines;
    for (size_t k = 1; k < f.DR_LabelTypes.size(); ++k)
        lines.push_back(tipText(f.DR_LabelTypes[k]));
    MeasureDataLabels(Label, primary, f.DR_PrimarySep, f.DR_PrimaryFont, lines, f.DR_SecondarySep, f.DR_SecondaryFont,
                      f.DR_Reverse, true);
    if (Label.HasText)
        PlaceLabel(Label, t, tipSize, f.DR_DataLabelPos, f.DR_LabelShift, f.DR_FontAlignment);
}

// ---- Key-frame pages ----

void CDR_LinePlot::SaveAO()
{
    if (SaveState == 0)
        return;
    if (!LineLayout) {
        SaveState = 0;
        return;
    }
    CLO_LinePlot& l = *LineLayout;
    // An animation of no frames keys its frames as if it had one.
    const double frames = static_cast<double>(std::max<uint64_t>(l.Details.Animation.Frames, 1));
    // Key times are fractions of the animation: frame 30 of 120 is keyed at 0.25.
    const double time = static_cast<double>(EditFrame) / frames;
    const bool store = SaveState == 1;
    // The old frame is removed in both cases, so storing replaces it instead of adding a second
    // one. The stored frame can land at another index, so edit and drag both take the one AddFrame
    // returns. After a plain removal they become -1 and the box state is reset.
    auto apply = [&](auto& manager, int32_t& edit, int32_t& drag, const auto& copy) {
        manager.RemoveFrame(edit);
        if (store) {
            edit = drag = manager.AddFrame(time, copy);
        } else {
            edit = drag = -1;
            KeyFrameBoxState = UILib::UITransformBBData();
        }
    };
    // One edit is committed per call, in the order x ticks, y ticks, bounds. The matching Save
    // call follows the change to its key frames.
    if (EditTickX >= 0) {
        apply(l.KF_TickX, EditTickX, DragTickX, EditTicks);
        l.SaveTickX();
    } else if (EditTickY >= 0) {
        apply(l.KF_TickY, EditTickY, DragTickY, EditTicks);
        l.SaveTickY();
    } else if (EditBoundUpper >= 0 || EditBoundLower >= 0) {
        // Upper and lower bound live in one key frame as a pair, so either handle identifies it
        // and both values are stored together.
        int32_t& edit = EditBoundUpper >= 0 ? EditBoundUpper : EditBoundLower;
        int32_t& drag = DragBoundUpper >= 0 ? DragBoundUpper : DragBoundLower;
        apply(l.KF_BoundY, edit, drag, EditBounds);
        l.SaveBoundY();
    }
    // The verdict is consumed, or the next call would apply it again.
    SaveState = 0;
}

void CDR_LinePlot::CloseAO()
{
    // Only the pages editing this drawer's key frame; another chart's stay open.
    if (SaveState != 0)
        SaveAO();
    // The address of SaveState tells this drawer's pages from others. The commit comes first,
    // while the edit state is still set.
    CloseTickKeyFramePages(&SaveState);
}

std::pair<double, double> GetTimelineDivs(float width, double span)
{
    // A timeline too narrow for two divisions of 50 pixels has one.
    const double divisions = std::max(1.0, std::trunc(static_cast<double>(width) / 50));
    // A width of 500 over 240 frames allows 10 divisions of 24 frames, which the table rounds up
    // to 30 with minor steps of 6.
    const double d = std::round(span / divisions);
    // Rows must stay in ascending order, as the first one not below d wins. A d of 0 or NaN ends
    // in the first row.
    static const double table[][2] = {{1, 0.2},   {2, 0.5},   {5, 1},     {10, 2},     {20, 4},      {30, 6},
                                      {40, 8},    {50, 10},   {60, 12},   {100, 20},   {1000, 200}};
    for (const auto& row : table)
        if (!(d > row[0]))
            return {row[0], row[1]};
    // Beyond 1000 the step is rounded down to a power of ten instead: 2500 gives 1000 and 200.
    const double p = std::pow(10.0, std::floor(std::log10(d)));
    return {p, p / 5};
}
