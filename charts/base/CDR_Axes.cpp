// Axis drawing of the chart drawer: the margins the tick labels need, grid
// lines, ticks and tick labels along the bottom and left of the plot, and
// rotated labels that give way when their neighbour would overlap them.
#include "charts/base/CDR_Base.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "charts/base/CLO_Base.h"
#include "data/records/CoreChartTypes.h"
#include "data/looks/PlotLayout.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"

namespace {

// A label's box when rotated: it ends at the anchor for negative angles and
// starts there for positive ones; the pivot is the middle of that edge.
ImRect RotatedLabelBox(float x0, float x1, float top, glm::vec2 size, float angle, float align, glm::vec2& pivot)
{
    const float anchor = TurnedLabelAnchor(x0, x1, align);
    // With the anchor at 100 and a text 40 wide, a negative angle gives a box from 60 to 100 and
    // any other angle one from 100 to 140. The pivot lies on the anchor in both cases, so the text
    // turns about the end nearest its tick.
    if (angle < 0.0f) {
        pivot = {anchor, top + size.y / 2.0f};
        return ImRect(anchor - size.x, top, anchor, top + size.y);
    }
    pivot = {anchor, top + size.y / 2.0f};
    return ImRect(anchor, top, anchor + size.x, top + size.y);
}

// The tick's start and end along the axis' normal.
struct TickSpan {
    float start, end;
};

// The shift moves the tick across the axis edge. For an edge at 200 and a length of 10, a shift of
// 1 gives 200 to 210, 0 gives 195 to 205 and -1 gives 190 to 200.
TickSpan TickAcross(float edge, float length, float shift)
{
    const float start = edge + 0.5f * length * (shift - 1.0f);
    return {start, start + length};
}

// The minors drawn, [first, last): on a value or date scale a minor on the
// first or last major value is left to the major tick.
std::pair<size_t, size_t> MinorSpan(const GridOptions& grid, const std::vector<double>& majors,
                                    const std::vector<double>& minors)
{
    size_t first = 0, last = minors.size();
    // Grids of type 0 keep all their minors. The comparison with the majors is exact, so just a
    // minor of the identical value is left out.
    if (grid.Type != 0 && !majors.empty()) {
        if (!minors.empty() && minors.front() == majors.front())
            first = 1;
        // The test of last against first keeps a single minor that was already skipped at the
        // front from being taken off again at the back.
        if (last > first && minors.back() == majors.back())
            --last;
    }
    return {first, last};
}

// The grid line across the plot (vertical on the X axis, horizontal on Y)
// and the tick from a to b of one value; minor grid lines are half as wide
// and half as opaque.
void DrawTickAndGrid(const AxisOptions& axis, const GridOptions& grid, const ImRect& plotGlobal, glm::vec2 a,
                     glm::vec2 b, bool alongX, bool minor, float zoom)
{
    // The share applies to the grid line alone. A minor tick keeps the full width and opacity of
    // the axis line and is shorter because its caller passes closer end points.
    const float share = minor ? 0.5f : 1.0f;
    if (minor ? grid.ShowMinor : grid.ShowMajor) {
        // Minor grid lines take their colour from MajorLine too.
        const LineOptions& line = grid.MajorLine;
        if (alongX)
            UILib::UIAddGlobalLineAlpha(a.x, plotGlobal.Min.y, b.x, plotGlobal.Max.y, line.Color,
                                        share * line.Size * zoom, share * line.Alpha);
        else
            UILib::UIAddGlobalLineAlpha(plotGlobal.Min.x, a.y, plotGlobal.Max.x, b.y, line.Color,
                                        share * line.Size * zoom, share * line.Alpha);
    }
    if (minor ? axis.ShowMinorTicks : axis.ShowMajorTicks)
        UILib::UIAddGlobalLineAlpha(a.x, a.y, b.x, b.y, axis.Line.Color, axis.Line.Size * zoom, axis.Line.Alpha);
}

} // namespace

float CDR_Base::LabelAngle(float quarterTurns) { return AxisLabelAngle(quarterTurns); }

float CDR_Base::FlatLabelLeft(float x0, float x1, float w, float align) { return FlatLabelStart(x0, x1, w, align); }

// Works out the room the tick labels need around the plot. It also stores both label angles, which
// the tick drawing reads later, so it has to run before the axes are drawn. The samples are
// measured without Zoom, while drawing selects the fonts at Size * Zoom, so the margins are in
// unzoomed units.
void CDR_Base::ComputeADDSUB(AxisOptions& xAxis, float& left, float& right, const std::string& xSample,
                             AxisOptions& yAxis, float& top, float& bottom, const std::string& ySample,
                             PlotLabelStretches stretches)
{
    XLabelAngle = LabelAngle(xAxis.LabelRotation);
    YLabelAngle = LabelAngle(yAxis.LabelRotation);
    // Measuring selects a font and so changes FontInd and FontScale. After both calls the X axis'
    // label font is the one left selected.
    const auto measured = [this](const FontOptions& f, const std::string& text) {
        SelectFont(f.Font, f.Size, f.Bold, f.Italic);
        return PlotTextSize{UILib::UIGetTextWidth(text, FontInd, FontScale), UILib::UIGetFontHeight(FontInd, FontScale)};
    };
    const PlotTextSize y = measured(yAxis.LabelFont, ySample);
    const PlotTextSize x = measured(xAxis.LabelFont, xSample);
    const PlotMargins m = AxisLabelMargins(xAxis, x, XLabelAngle, yAxis, y, YLabelAngle, stretches);
    left = m.left;
    top = m.top;
    right = m.right;
    bottom = m.bottom;
}

// Draws the minors first, then the majors with their grid lines, and the labels last, once all
// tick positions are known. Positions are computed in the plot's own space and converted to global
// space for drawing.
void CDR_Base::DrawGridAndAxisTicksX(const AxisOptions& axis, const GridOptions& grid, const ImRect& plot,
                                     const ImRect& plotGlobal, double scale, const std::vector<double>& majors,
                                     const std::vector<double>& minors, const std::vector<std::string>& labels)
{
    const size_t n = majors.size();
    double originValue = n == 0 ? 0.0 : majors.front();
    // The first major normally sits on the plot's left edge. A lone category is measured from 0
    // instead, so a major of 0.5 lands half a unit into the plot and not on the edge.
    if (grid.Type == 0 && n == 1)
        originValue = 0.0;
    // Date positions need the layout's calendar arithmetic; without a Layout the values are placed
    // as plain numbers.
    const bool dates = grid.Type == 2 && Layout;
    double span = 0.0;
    if (dates)
        span = Layout->GetRangeInBaseUnits(grid.GridBase, grid.MinBound, grid.MaxBound);
    // With a first major of 10, a scale of 4 and the plot starting at 50, the value 20 lands at
    // (20 - 10) * 4 + 50 = 90. The value is taken by copy, so the date adjustment does not reach
    // the caller's list.
    auto contentX = [&](double value) {
        if (dates)
            Layout->AdjustVal(value, grid.GridBase, grid.MinBound, grid.MaxBound, span);
        return float((value - originValue) * scale + plot.Min.x);
    };
    // A tick in global space: x and its span down from the plot's bottom edge.
    auto tickAt = [&](double value, float length, glm::vec2& a, glm::vec2& b) {
        const float x = contentX(value);
        const TickSpan t = TickAcross(plot.Max.y, length, axis.TickShift);
        a = ContentToGlobalSpace(glm::vec2(x, t.start));
        b = ContentToGlobalSpace(glm::vec2(x, t.end));
    };

    if (grid.ShowMinor || axis.ShowMinorTicks) {
        const auto [first, last] = MinorSpan(grid, majors, minors);
        for (size_t i = first; i < last; ++i) {
            glm::vec2 a, b;
            // Minor ticks have 0.6 of the major length: 6 for a TickSize of 10.
            tickAt(minors[i], 0.6f * axis.TickSize, a, b);
            DrawTickAndGrid(axis, grid, plotGlobal, a, b, true, true, Zoom);
        }
    }

    if (!grid.ShowMajor && !axis.ShowMajorTicks && !axis.ShowLabels)
        return;
    const FontOptions& font = axis.LabelFont;
    // The font must be selected before labelTop and the widths are computed, as both depend on its
    // measures.
    if (axis.ShowLabels) {
        SelectFont(font.Font, font.Size * Zoom, font.Bold, font.Italic);
        TextDim.y = UILib::UIGetFontHeight(FontInd, FontScale);
    }
    float labelTop = 0.0f;
    std::vector<float> tickX(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a, b;
        tickAt(majors[i], axis.TickSize, a, b);
        tickX[i] = a.x;
        // Measured from the lower end of the tick, in global pixels: a LabelShift of 0.5 and a
        // text height of 12 put the label 18 pixels below it. All ticks end at the same height, so
        // the value left after the loop serves every label.
        labelTop = 3.0f * axis.LabelShift * TextDim.y + b.y;
        const bool end = i == 0 || i + 1 == n;
        // ShowEndTicks governs the grid line of an end as well as its tick. A lone category is
        // both first and last, and is drawn regardless of that option.
        if (!end || axis.ShowEndTicks || (grid.Type == 0 && n == 1))
            DrawTickAndGrid(axis, grid, plotGlobal, a, b, true, false, Zoom);
    }
    if (!axis.ShowLabels || n == 0)
        return;
    // Maps an alignment from -1 to 1 onto 0 to 1, so 0 becomes 0.5.
    const float align = (1.0f + axis.LabelAlign) * 0.5f;
    const float fh = TextDim.y;
    // Labels may be fewer than majors; a major without a text keeps the width 0 and is passed over
    // when drawing.
    std::vector<float> widths(n, 0.0f);
    for (size_t i = 0; i < n && i < labels.size(); ++i)
        widths[i] = UILib::UIGetTextWidth(labels[i], FontInd, FontScale);
    // Decided for all labels before the first is drawn, because an end label may have to give way
    // to its neighbour.
    const std::vector<bool> shown =
        XLabelsShown(majors, tickX, widths, fh, labelTop, XLabelAngle, align, axis.ShowEndLabels);
    const float underline = font.Underline ? 1.0f : 0.0f;
    for (size_t i = 0; i < n && i < labels.size(); ++i) {
        if (!shown[i])
            continue;
        const float w = widths[i];
        TextDim.x = w;
        // The text is aligned within a slot twice its width and centred on the tick: 70 to 130 for
        // a tick at 100 and a width of 30. XLabelsShown tests the same slots, so the check matches
        // what is drawn.
        DrawRotatedLabelX(labels[i], tickX[i] - w, tickX[i] + w, labelTop, {w, fh}, font.Color, FontInd, FontScale,
                          underline, XLabelAngle, align, font.Alpha);
    }
}

// Just the two end labels can be hidden; those between them stay. With majors 8, 10, 20, 30, 31
// both ends are tested, since their intervals of 2 and 1 are shorter than the neighbouring 10.
// Evenly spaced majors skip the collision test altogether.
std::vector<bool> CDR_Base::XLabelsShown(const std::vector<double>& majors, const std::vector<float>& tickX,
                                         const std::vector<float>& widths, float fontHeight, float top, float angle,
                                         float align, bool showEndLabels)
{
    const size_t n = majors.size();
    std::vector<bool> shown(n, true);
    // Expects a to be the left label of the pair, because the test for flat labels compares a's
    // right edge with b's left edge.
    auto collides = [&](size_t a, size_t b) {
        const float wa = widths[a], wb = widths[b];
        return DetectLabelCollision(tickX[a] - wa, tickX[a] + wa, top, {wa, fontHeight}, tickX[b] - wb,
                                    tickX[b] + wb, top, {wb, fontHeight}, angle, align);
    };
    for (size_t i = 0; i < n; ++i) {
        const bool end = i == 0 || i + 1 == n;
        // A single label counts as an end and is hidden by this option too.
        if (end && !showEndLabels)
            shown[i] = false;
        // An end label gives way only when its interval is the shorter one.
        else if (i == 0 && n > 2 && majors[2] - majors[1] > majors[1] - majors[0] && collides(0, 1))
            shown[i] = false;
        else if (i > 1 && i + 1 == n && majors[i - 1] - majors[i - 2] > majors[i] - majors[i - 1] &&
                 collides(i - 1, i))
            shown[i] = false;
    }
    return shown;
}

void CDR_Base::DrawGridAndAxisTicksY(const AxisOptions& axis, const GridOptions& grid, const ImRect& plot,
                                     const ImRect& plotGlobal, double scale, const std::vector<double>& majors,
                                     const std::vector<double>& minors, const std::vector<std::string>& labels,
                                     const std::string& sample)
{
    const FontOptions& font = axis.LabelFont;
    // Selected even when the labels are off, because the sample is measured right after it.
    SelectFont(font.Font, font.Size * Zoom, font.Bold, font.Italic);
    // The sample's width stands for every label's, so all labels share one column whatever their
    // own length.
    const float sw = UILib::UIGetTextWidth(sample, FontInd, FontScale);
    const size_t n = majors.size();
    // Screen y grows downwards, so positions are measured from the last major, which lies on the
    // plot's top edge. With 100 at the top, a scale of 2 and the plot starting at 20, the value 60
    // lands at (100 - 60) * 2 + 20 = 100.
    const double top = n ? majors.back() : 0.0;
    auto tickAt = [&](double value, float length, glm::vec2& a, glm::vec2& b) {
        const float y = float((top - value) * scale + plot.Min.y);
        const TickSpan t = TickAcross(plot.Min.x, length, axis.TickShift);
        a = ContentToGlobalSpace(glm::vec2(t.start, y));
        b = ContentToGlobalSpace(glm::vec2(t.end, y));
    };
    // Without majors there is no top value to measure the minors from.
    if ((grid.ShowMinor || axis.ShowMinorTicks) && n > 0) {
        const auto [first, last] = MinorSpan(grid, majors, minors);
        for (size_t i = first; i < last; ++i) {
            glm::vec2 a, b;
            tickAt(minors[i], 0.6f * axis.TickSize, a, b);
            DrawTickAndGrid(axis, grid, plotGlobal, a, b, false, true, Zoom);
        }
    }
    if (!grid.ShowMajor && !axis.ShowMajorTicks && !axis.ShowLabels)
        return;
    if (axis.ShowLabels)
        TextDim.y = UILib::UIGetFontHeight(FontInd, FontScale);
    const float align = (1.0f + axis.LabelAlign) * 0.5f;
    const float underline = font.Underline ? 1.0f : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a, b;
        tickAt(majors[i], axis.TickSize, a, b);
        const bool end = i == 0 || i + 1 == n;
        if (!end || axis.ShowEndTicks)
            DrawTickAndGrid(axis, grid, plotGlobal, a, b, false, false, Zoom);
        // A label needs a text of its own, and the first and last also need ShowEndLabels; their
        // ticks are governed separately by ShowEndTicks.
        if (!axis.ShowLabels || i >= labels.size() || (end && !axis.ShowEndLabels))
            continue;
        // The right edge handed on is boxLeft + sw, which comes to a.x + 3 * LabelShift * sw. A
        // LabelShift of -0.1 and a sample width of 40 end the labels 12 pixels left of the tick's
        // start.
        const float boxLeft = a.x + (3.0f * axis.LabelShift - 1.0f) * sw;
        DrawRotatedLabelY(labels[i], a.y - sw, a.y + sw, boxLeft + sw, {sw, TextDim.y}, font.Color, FontInd,
                          FontScale, underline, YLabelAngle, align, font.Alpha);
    }
}

bool CDR_Base::DetectLabelCollision(float aX0, float aX1, float aTop, glm::vec2 aSize, float bX0, float bX1,
                                    float bTop, glm::vec2 bSize, float angle, float align)
{
    // Flat labels are compared along x alone, and labels that just touch do not collide.
    if (!IsRotated(angle)) {
        const float aRight = FlatLabelLeft(aX0, aX1, aSize.x, align) + aSize.x;
        const float bLeft = FlatLabelLeft(bX0, bX1, bSize.x, align);
        return aRight > bLeft;
    }
    // Both boxes are built by the helper that DrawRotatedLabelX draws with, each with its own
    // pivot, so the test sees the labels where they will appear.
    glm::vec2 pa, pb;
    const ImRect a = RotatedLabelBox(aX0, aX1, aTop, aSize, angle, align, pa);
    const ImRect b = RotatedLabelBox(bX0, bX1, bTop, bSize, angle, align, pb);
    const glm::vec2 q0 = UILib::UIRotate(glm::vec2(a.Min.x, a.Min.y), pa, angle);
    const glm::vec2 q1 = UILib::UIRotate(glm::vec2(a.Max.x, a.Min.y), pa, angle);
    const glm::vec2 q2 = UILib::UIRotate(glm::vec2(a.Max.x, a.Max.y), pa, angle);
    const glm::vec2 q3 = UILib::UIRotate(glm::vec2(a.Min.x, a.Max.y), pa, angle);
    const glm::vec2 c((b.Min.x + b.Max.x) / 2.0f, (b.Min.y + b.Max.y) / 2.0f);
    // Label b is sampled at its corners, the middles of its edges and its centre. The extra points
    // catch overlaps in which no corner of b lies inside a, as when two long, thin boxes cross.
    const glm::vec2 points[9] = {{b.Min.x, b.Min.y}, {b.Max.x, b.Min.y}, {b.Max.x, b.Max.y},
                                 {b.Min.x, b.Max.y}, {c.x, b.Min.y},     {b.Max.x, c.y},
                                 {c.x, b.Max.y},     {b.Min.x, c.y},     c};
    // Each point is turned about b's pivot before it is compared with the quad of a, which was
    // already turned about its own.
    for (const glm::vec2& p : points)
        if (UILib::VecInQuad(UILib::UIRotate(p, pb, angle), q0, q1, q2, q3))
            return true;
    return false;
}

void CDR_Base::DrawRotatedLabelX(const std::string& text, float x0, float x1, float top, glm::vec2 size, int color,
                                 int font, float scale, float underline, float angle, float align, float alpha)
{
    align = std::clamp(align, 0.0f, 1.0f);
    if (IsRotated(angle)) {
        glm::vec2 pivot;
        // This call also fills the pivot, so it has to come before the text and the underline are
        // drawn.
        const ImRect box = RotatedLabelBox(x0, x1, top, size, angle, align, pivot);
        UILib::UIAddAlphaTextWithFontBBAngle(box, text, color, alpha, font, {0.0f, 0.0f}, scale, pivot, angle);
        // The underline gets the same box, pivot and angle as the text, which keeps the two
        // together when turned. Widths of 0.001 or less count as no underline.
        if (underline > 0.001f)
            UILib::UIAddAlphaTextUnderlineAngled(box, text, color, alpha, font, {0.0f, 0.0f}, underline, scale, pivot,
                                                 angle);
        return;
    }
    const float left = FlatLabelLeft(x0, x1, size.x, align);
    const ImRect box(left, top, left + size.x, top + size.y);
    UILib::UIAddAlphaTextWithFontBB(box, text, color, alpha, font, {0.0f, 0.0f}, scale);
    if (underline > 0.001f)
        UILib::UIAddAlphaTextUnderline(box, text, color, alpha, font, {0.0f, 0.0f}, underline, scale);
}

void CDR_Base::DrawRotatedLabelY(const std::string& text, float y0, float y1, float right, glm::vec2 size,
                                 int color, int font, float scale, float underline, float angle, float align,
                                 float alpha)
{
    const float h = size.y, w = size.x;
    // The helper works on one dimension, so here it is given the vertical slot and the text height
    // and returns the label's top.
    const float top = FlatLabelLeft(y0, y1, h, align);
    if (!IsRotated(angle)) {
        const ImRect box(right - w, top, right, top + h);
        UILib::UIAddAlphaTextWithFontBB(box, text, color, alpha, font, {0.0f, 0.5f}, scale);
        if (underline > 0.001f)
            UILib::UIAddAlphaTextUnderline(box, text, color, alpha, font, {0.0f, 0.5f}, underline, scale);
        return;
    }
    // The shift grows with the angle from 0 when flat to half the text height at a quarter turn:
    // for a height of 12 it is 3 at 45 degrees and 6 at 90. The turned text reaches that far to
    // the right of its pivot, so without the shift it would run past the right edge.
    const float shift = (std::fabs(angle) / (3.14159265f / 2.0f)) * h / 2.0f;
    const ImRect box(right - w - shift, top, right - shift, top + h);
    // The pivot is the middle of the box's right edge, so the end of the text nearest the axis
    // stays level with its tick slot while the rest swings round.
    const glm::vec2 pivot(box.Max.x, top + h / 2.0f);
    UILib::UIAddAlphaTextWithFontBBAngle(box, text, color, alpha, font, {0.0f, 0.5f}, scale, pivot, angle);
    if (underline > 0.001f)
        UILib::UIAddAlphaTextUnderlineAngled(box, text, color, alpha, font, {0.0f, 0.5f}, underline, scale, pivot,
                                             angle);
}
