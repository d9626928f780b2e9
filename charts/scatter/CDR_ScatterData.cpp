// The scatter drawer's data: immediate drawing of segments, fills, markers,
// labels, trend lines and equation boxes, and for GPU mode the trend-line
// ends and the glyph quads of equation texts and data labels in data space.
#include "charts/scatter/CDR_ScatterPlot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "gpu/draw/MarkerCells.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UITransformBox.h"

namespace {

// Code points of a UTF-8 text, one glyph each.
std::vector<unsigned> CodePoints(const std::string& text)
{
    std::vector<unsigned> out;
    const char* s = text.c_str();
    const char* end = s + text.size();
    while (s < end) {
        unsigned c = 0;
        const int used = ImTextCharFromUtf8(&c, s, end);
        // A decoder that consumes no bytes would leave s where it is and loop for ever, so the
        // text ends there and the glyphs found so far are kept.
        if (used <= 0)
            break;
        s += used;
        out.push_back(c);
    }
    return out;
}

// An index outside the atlas falls back to its first font, so the atlas must hold at least one
// font.
ImFont* FontAt(int index)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return index >= 0 && index < atlas->Fonts.Size ? atlas->Fonts[index] : atlas->Fonts[0];
}

// Underline thickness in whole pixels, halves away from zero.
float UnderlinePixels(float zoom, float size, bool bold) { return std::round(zoom * size * (bold ? 0.1f : 0.06f)); }

// A solid quad: a glyph whose texture corners are the atlas' white pixel.
ImFontGlyph SolidGlyph(float w, float h)
{
    // Zeroing the whole glyph leaves AdvanceX at 0; callers place each quad themselves and never
    // advance a pen by it.
    ImFontGlyph g{};
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    g.X0 = 0;
    g.Y0 = 0;
    g.X1 = w;
    g.Y1 = h;
    // Both corners share one texture coordinate, so the whole quad samples the white pixel and
    // shows the plain vertex colour.
    g.U0 = g.U1 = white.x;
    g.V0 = g.V1 = white.y;
    return g;
}

} // namespace

// Keeps the three lists parallel to Data. Existing series keep their box and drag state; added
// ones get the empty box and the font size -1, either of which makes EquationBoxNeedsPlacing true.
// It has to run before the lists are indexed by series, as EquationTextDrag and
// DrawScatterPlotData do at their start.
void CDR_ScatterPlot::ResizeSeriesState()
{
    const size_t n = ScatterLayout->Data.size();
    EquationBoxes.resize(n, EmptyBox());
    EquationBoxStates.resize(n);
    EquationFontSizes.resize(n, -1.0f);
}

// Appends one glyph quad at cursor, which counts floats and not vertices: 6 vertices of x, y, u, v
// make 24. The position is the pen in window pixels and inv takes it to data space. Scale applies
// to the glyph's corners only, so quads already measured in pixels, such as underlines, pass 1.
void CDR_ScatterPlot::WriteLabelVerts(std::vector<float>& verts, unsigned& cursor, glm::vec2 position,
                                      const ImFontGlyph* glyph, float scale, const glm::mat4& inv)
{
    const float wx0 = position.x + scale * glyph->X0, wy0 = position.y + scale * glyph->Y0;
    const float wx1 = position.x + scale * glyph->X1, wy1 = position.y + scale * glyph->Y1;
    // Only the scale and translation entries of inv are used, so the chart transform must not
    // rotate or skew.
    const float x0 = wx0 * inv[0][0] + inv[3][0], y0 = wy0 * inv[1][1] + inv[3][1];
    const float x1 = wx1 * inv[0][0] + inv[3][0], y1 = wy1 * inv[1][1] + inv[3][1];
    // Two triangles sharing the diagonal from top right to bottom left: (x0,y0) (x1,y0) (x0,y1)
    // and (x0,y1) (x1,y0) (x1,y1).
    const float quad[24] = {x0, y0, glyph->U0, glyph->V0, x1, y0, glyph->U1, glyph->V0,
                            x0, y1, glyph->U0, glyph->V1, x0, y1, glyph->U0, glyph->V1,
                            x1, y0, glyph->U1, glyph->V0, x1, y1, glyph->U1, glyph->V1};
    // Callers size the buffer beforehand from their glyph counts; growing here only covers a count
    // that was too low.
    if (verts.size() < cursor + 24u)
        verts.resize(cursor + 24u);
    std::copy(quad, quad + 24, verts.begin() + cursor);
    cursor += 24;
}

// ---- Equation boxes ----

bool CDR_ScatterPlot::EquationBoxNeedsPlacing(size_t i, float fontSize) const
{
    // The font sizes may be compared exactly because the stored one is a plain copy of the
    // setting. The last test recognises a box that was never placed by the left edge
    // ResizeSeriesState gave it.
    return PaneResized || ContentBBChangedLast || ChartAreaChangedLast || EquationFontSizes[i] != fontSize ||
           EquationBoxes[i].Min.x == EmptyBox().Min.x;
}

// Centres a box of the given content-space size on Loc, the fractions of the data area from its
// left and top edges. The coefficients are read without a check, so callers first test
// HasTrendLineNow and have the lists sized.
void CDR_ScatterPlot::PlaceEquationBox(size_t i, float width, float height)
{
    ScatterPlotData& record = ScatterLayout->Data[i];
    const ScatterPlotFormat& f = ScatterLayout->Format;
    std::vector<float>& loc = record.EQOptions.Loc;
    // Without a stored place the box goes a quarter along the x axis, at the height of the trend
    // line there. With y bounds 0 to 100 and a predicted 70 the second fraction is (100 - 70) /
    // 100 = 0.3. The default is written into the record, so later placings reuse it.
    if (loc.size() < 2) {
        const std::vector<double>& c = record.EQOptions.Coeff[static_cast<size_t>(ScatterLayout->TSIndex)];
        const double xMin = f.GridlineX.MinBound, xMax = f.GridlineX.MaxBound;
        const double yMin = f.GridlineY.MinBound, yMax = f.GridlineY.MaxBound;
        const double yHat = CLO_Base::PredictLinear(c, xMin + 0.25 * (xMax - xMin));
        loc = {0.25f, static_cast<float>((yMax - yHat) / (yMax - yMin))};
        // Fractions grow downwards, so for a falling line this lifts the box by 5% of the data
        // area's height, for example from 0.3 to 0.25.
        if (c.size() > 1 && c[1] < 0)
            loc[1] -= 0.05f;
    }
    // With a data area starting at 50 and 400 wide, the fraction 0.25 gives the centre 150; a box
    // 80 wide then spans 110 to 190 before it is fitted into the content area.
    const float cx = DataBB.Min.x + loc[0] * DataBB.GetWidth();
    const float cy = DataBB.Min.y + loc[1] * DataBB.GetHeight();
    ImRect box(cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2);
    UILib::FitBBinBB(box, ContentBB);
    EquationBoxes[i] = box;
    // Remembering the size stops EquationBoxNeedsPlacing from asking again until the font setting
    // changes.
    EquationFontSizes[i] = record.EQOptions.EquationF.Size;
}

// Places and drags the equation boxes without drawing them; DrawScatterPlotData does the same work
// inline for immediate mode. True means that a box was placed or moved, so quads GenerateTrendLine
// wrote from the old box position no longer match.
bool CDR_ScatterPlot::EquationTextDrag()
{
    ResizeSeriesState();
    bool changed = false;
    for (size_t i = 0; i < ScatterLayout->Data.size(); ++i) {
        ScatterPlotData& record = ScatterLayout->Data[i];
        const EquationOptions& eq = record.EQOptions;
        if (!HasTrendLineNow(record) || !(eq.ShowEq || eq.ShowR))
            continue;
        const std::vector<double>& c = eq.Coeff[static_cast<size_t>(ScatterLayout->TSIndex)];
        const double r2 = static_cast<size_t>(ScatterLayout->TSIndex) < eq.RSq.size()
                              ? eq.RSq[static_cast<size_t>(ScatterLayout->TSIndex)]
                              : 0.0;
        // The font is selected at its zoomed size, so the widths and heights measured below are
        // window pixels and must be converted before they go to PlaceEquationBox.
        SelectFont(eq.EquationF.Font, Zoom * eq.EquationF.Size, eq.EquationF.Bold, eq.EquationF.Italic);
        const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
        const float w = std::max(eq.ShowEq ? UILib::UIGetTextWidth(EquationText(c), FontInd, FontScale) : 0.0f,
                                 eq.ShowR ? UILib::UIGetTextWidth(FitText(r2), FontInd, FontScale) : 0.0f);
        // Each flag counts as 0 or 1, which gives one or two text lines.
        const float lines = float(eq.ShowEq) + float(eq.ShowR);
        if (EquationBoxNeedsPlacing(i, eq.EquationF.Size) || eq.Loc.size() < 2) {
            PlaceEquationBox(i, GlobalToContentSpace(w), GlobalToContentSpace(lines * fh));
            changed = true;
        }
        const ImRect before = ContentToGlobalSpace(EquationBoxes[i]);
        ImRect r = before;
        UILib::UITransformBBData& state = EquationBoxStates[i];
        // Once a box has claimed the mouse, the boxes of later series are locked, so overlapping
        // boxes do not move together.
        const bool locked = !MouseValid || MouseClaimed;
        UILib::UITransformBB(r, state, ContentToGlobalSpace(ContentBB), locked, true, false);
        if (!MouseClaimed)
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->SetUITransformBBFocus(state.zone, TypeName + std::to_string(PaneID) + "EBB", true, false);
        EquationBoxes[i] = GlobalToContentSpace(r);
        if (r.Min.x != before.Min.x || r.Min.y != before.Min.y || r.Max.x != before.Max.x || r.Max.y != before.Max.y)
            changed = true;
        // In phases 1 to 3 the box holds the mouse and only its position changes; the record is
        // updated and the chart saved in phase 4, which avoids a file write for every movement.
        if (state.phase >= 1 && state.phase <= 3) {
            MouseClaimed = true;
        } else if (state.phase == 4) {
            const ImRect& b = EquationBoxes[i];
            // The reverse of PlaceEquationBox: the centre is stored as fractions of the data area,
            // so the place survives a resized pane or a longer text. A centre at 150 in an area
            // from 50, 400 wide, gives 0.25.
            record.EQOptions.Loc = {((b.Min.x + b.Max.x) / 2 - DataBB.Min.x) / DataBB.GetWidth(),
                                    ((b.Min.y + b.Max.y) / 2 - DataBB.Min.y) / DataBB.GetHeight()};
            ScatterLayout->SaveChart(false);
        }
    }
    return changed;
}

// ---- GPU geometry ----

void CDR_ScatterPlot::GenerateTrendLine(unsigned series, CLO_ScatterPlot::ChartChanges& changes,
                                        std::vector<glm::vec2>& trendLine, std::vector<float>& equationVerts,
                                        bool& equationsChanged)
{
    // The line's ends are worked out on every call, while the text quads are rebuilt only when the
    // data or the equation changed. The text is placed from EquationBoxes, so ResizeSeriesState
    // and PlaceEquationBox must have handled the series before.
    const ScatterPlotData& record = ScatterLayout->Data[series];
    const ScatterPlotFormat& f = ScatterLayout->Format;
    const EquationOptions& eq = record.EQOptions;
    // The result holds two points even when no line is shown; a hidden line is two equal points
    // and has no length.
    trendLine.assign(2, glm::vec2(0.0f));
    const bool has = HasTrendLineNow(record);
    // A negative step index counts as step 0, since the cast alone would turn it into a huge
    // index.
    const size_t t = static_cast<size_t>(std::max<int64_t>(ScatterLayout->TSIndex, 0));
    if (has && eq.ShowTrendline) {
        const std::vector<double>& c = eq.Coeff[t];
        const double xMin = f.GridlineX.MinBound, xMax = f.GridlineX.MaxBound;
        const double yMin = f.GridlineY.MinBound, yMax = f.GridlineY.MaxBound;
        glm::vec2 ends[2] = {{float(xMin), float(CLO_Base::PredictLinear(c, xMin))},
                             {float(xMax), float(CLO_Base::PredictLinear(c, xMax))}};
        for (glm::vec2& e : ends) {
            // An end above or below the y bounds slides along the line to the bound. For y = 2 +
            // 3x with xMax 10 and yMax 20 the end (10, 32) becomes x = (20 - 2) / 3 = 6, so (6,
            // 20). If both ends pass the same bound they land on one point and nothing shows.
            if (e.y > yMax && c.size() > 1) {
                e = {float((yMax - c[0]) / c[1]), float(yMax)};
            } else if (e.y < yMin && c.size() > 1) {
                e = {float((yMin - c[0]) / c[1]), float(yMin)};
            }
        }
        trendLine = {ends[0], ends[1]};
    }
    // Leaving here keeps the quads of the previous call and does not touch the caller's flag.
    if (!(changes.DataChanged || changes.EquationChanged))
        return;
    // Cleared and flagged before the checks below, so an equation that was switched off reaches
    // the caller as an empty list instead of leaving its old text in place.
    equationVerts.clear();
    equationsChanged = true;
    // The order matters: Coeff[t] is only read once has is known to be true. The text needs an
    // intercept and a slope, and a series without a box entry has no position yet.
    if (!has || !(eq.ShowEq || eq.ShowR) || eq.Coeff[t].size() < 2 || series >= EquationBoxes.size())
        return;
    const std::string eqText = EquationText(eq.Coeff[t]);
    const std::string fitText = FitText(t < eq.RSq.size() ? eq.RSq[t] : 0.0);
    SelectFont(eq.EquationF.Font, Zoom * eq.EquationF.Size, eq.EquationF.Bold, eq.EquationF.Italic);
    ImFont* font = FontAt(FontInd);
    // Glyph corners come straight from the font, so the font's own scale has to be multiplied in.
    const float s = FontScale * font->Scale;
    const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
    const float weq = UILib::UIGetTextWidth(eqText, FontInd, FontScale);
    const float wfit = UILib::UIGetTextWidth(fitText, FontInd, FontScale);
    const glm::vec2 origin = ContentToGlobalSpace(glm::vec2(EquationBoxes[series].Min.x, EquationBoxes[series].Min.y));
    const std::vector<unsigned> eqGlyphs = CodePoints(eqText), fitGlyphs = CodePoints(fitText);
    const bool underline = eq.EquationF.Underline;
    // One quad per glyph and one per underlined line, plus four for the frame. Underlined texts of
    // 12 and 9 glyphs give 13 + 10 + 4 = 27 quads, or 648 floats.
    size_t q = (eq.ShowEq ? eqGlyphs.size() + underline : 0) + (eq.ShowR ? fitGlyphs.size() + underline : 0);
    equationVerts.assign((q + 4) * 24, 0.0f);
    // Text is laid out in window pixels and stored in data space, so drawing it through the chart
    // transform brings it back to the same place.
    const glm::mat4 inv = glm::inverse(ComputeChartTransform());
    unsigned cursor = 0;
    const float thick = UnderlinePixels(Zoom, eq.EquationF.Size, eq.EquationF.Bold);
    // Writes one line of glyphs from start and returns the pen's final x, from which the frame
    // takes its right edge.
    auto line = [&](const std::vector<unsigned>& glyphs, glm::vec2 start) {
        glm::vec2 pen = start;
        for (unsigned c : glyphs) {
            const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
            if (!g)
                continue;
            WriteLabelVerts(equationVerts, cursor, pen, g, s, inv);
            pen.x += s * g->AdvanceX;
        }
        if (underline) {
            // The underline is as wide as the pen has travelled, so glyphs the font lacks do not
            // lengthen it.
            const ImFontGlyph bar = SolidGlyph(pen.x - start.x, thick);
            WriteLabelVerts(equationVerts, cursor, {start.x, start.y + fh}, &bar, 1.0f, inv);
        }
        return pen.x;
    };
    glm::vec2 second = origin;
    float height = 0.0f, right = 0.0f;
    if (eq.ShowEq) {
        right = line(eqGlyphs, origin);
        // The fit text is centred under the equation: widths of 120 and 80 shift it right by 20,
        // and a wider fit text starts left of the box. With no equation it takes the first line.
        second = {origin.x + (weq - wfit) / 2, origin.y + fh};
        height = fh;
    }
    if (eq.ShowR) {
        right = std::max(right, line(fitGlyphs, second));
        height += fh;
    }
    // The frame starts one pixel above and left of the text, so it does not cover the first glyph.
    const glm::vec2 o(origin.x - 1, origin.y - 1);
    const float W = right - o.x, H = height;
    // Top, left, bottom and right edges, each one pixel thick. The right edge is a pixel longer
    // because the bottom one stops just short of the shared corner.
    const ImFontGlyph edges[4] = {SolidGlyph(W, 1), SolidGlyph(1, H), SolidGlyph(W, 1), SolidGlyph(1, H + 1)};
    const glm::vec2 at[4] = {o, o, {o.x, o.y + H}, {o.x + W, o.y}};
    for (int k = 0; k < 4; ++k)
        WriteLabelVerts(equationVerts, cursor, at[k], &edges[k], 1.0f, inv);
    // Drops the room reserved for glyphs the font did not have, which would otherwise stay as zero
    // vertices.
    equationVerts.resize(cursor);
}

// Builds the label of one point from up to three chosen kinds and leaves the measured result in
// LabelScratch, which the next call overwrites. Callers must set XValueFormat and YValueFormat
// first and pass a point that exists in both X and Y; only the Labels list is checked here.
void CDR_ScatterPlot::GetDataLabelsData(unsigned series, unsigned point)
{
    const CLO_ScatterPlot& l = *ScatterLayout;
    const ScatterPlotFormat& f = l.Format;
    const Series2D& s = l.Series[series];
    // Slot 0 is the primary text and slots 1 and 2 the secondary ones; an unset or unknown kind
    // gives an empty text.
    SecondaryTexts.resize(2);
    auto text = [&](size_t slot) -> std::string {
        const int kind = slot < f.LabelTypes.size() ? f.LabelTypes[slot] : 0;
        switch (kind) {
        case 1: return point < s.Labels.size() ? s.Labels[point] : std::string();
        case 2: return ScatterLayout->GetFormattedValue(s.X[point], XValueFormat);
        case 3: return ScatterLayout->GetFormattedValue(s.Y[point], YValueFormat);
        default: return {};
        }
    };
    PrimaryText = text(0);
    SecondaryTexts[0] = text(1);
    SecondaryTexts[1] = text(2);
    MeasureDataLabels(LabelScratch, PrimaryText, f.PrimarySep, f.PrimaryFont, SecondaryTexts, f.SecondarySep,
                      f.SecondaryFont, f.Reverse, true);
}

// Builds the label quads of one series in two passes: the first counts glyphs to size the buffer,
// the second lays out and writes them. The quads follow point order, primary text before
// secondary, and the two count lists tell how many belong to each point. m maps data to window
// pixels by scale and translation alone.
void CDR_ScatterPlot::GenerateLabels(unsigned series, glm::mat4& m, float labelOffset, std::vector<float>& verts,
                                     std::vector<unsigned>& primaryCounts, std::vector<unsigned>& secondaryCounts)
{
    CLO_ScatterPlot& l = *ScatterLayout;
    ScatterPlotFormat& f = l.Format;
    const ScatterPlotData& record = l.Data[series];
    const Series2D& s = l.Series[series];
    // Only points with both coordinates count; the surplus of the longer list is ignored.
    const size_t k = std::min(s.X.size(), s.Y.size());
    const glm::mat4 inv = glm::inverse(ComputeChartTransform());
    XValueFormat = l.GetSeriesFormat(record.XValues);
    YValueFormat = l.GetSeriesFormat(record.YValues);
    size_t total = 0;
    for (size_t p = 0; p < k; ++p) {
        GetDataLabelsData(series, static_cast<unsigned>(p));
        if (!LabelScratch.HasText)
            continue;
        if (!LabelScratch.Primary.empty())
            total += CodePoints(LabelScratch.Primary).size() + f.PrimaryFont.Underline;
        for (const std::string& lineText : LabelScratch.Lines)
            if (!lineText.empty())
                total += CodePoints(lineText).size() + f.SecondaryFont.Underline;
    }
    verts.assign(total * 24, 0.0f);
    // Points without a label keep the count 0, so the lists stay aligned with the point indices.
    primaryCounts.assign(k, 0);
    secondaryCounts.assign(k, 0);
    unsigned cursor = 0;
    // The lower limit of 1 is written into the chart's format itself, so the measuring in the
    // second pass uses it too.
    f.PrimaryFont.Size = std::max(f.PrimaryFont.Size, 1.0f);
    f.SecondaryFont.Size = std::max(f.SecondaryFont.Size, 1.0f);
    const float ax = f.FontAlignment.size() > 0 ? f.FontAlignment[0] : 0.0f;
    const float ay = f.FontAlignment.size() > 1 ? f.FontAlignment[1] : 0.0f;
    const float half = Zoom * record.Marker.Size / 2;
    // One line of glyphs from start; gives the glyph count.
    auto writeLine = [&](const std::string& text, glm::vec2 start, const FontOptions& font, float lineHeight,
                         float width) -> unsigned {
        SelectFont(0, Zoom * font.Size, font.Bold, font.Italic);
        ImFont* face = FontAt(FontInd);
        const float scale = FontScale * face->Scale;
        glm::vec2 pen = start;
        unsigned count = 0;
        for (unsigned c : CodePoints(text)) {
            const ImFontGlyph* g = face->FindGlyph(static_cast<ImWchar>(c));
            if (!g)
                continue;
            WriteLabelVerts(verts, cursor, pen, g, scale, inv);
            pen.x += scale * g->AdvanceX;
            ++count;
        }
        // The underline counts as a glyph, so the counts equal the quads written and 24 times
        // their sum is the final buffer length.
        if (font.Underline && width > 0) {
            const ImFontGlyph bar = SolidGlyph(width, UnderlinePixels(Zoom, font.Size, font.Bold));
            WriteLabelVerts(verts, cursor, {start.x, start.y + lineHeight}, &bar, 1.0f, inv);
            ++count;
        }
        return count;
    };
    for (size_t p = 0; p < k; ++p) {
        GetDataLabelsData(series, static_cast<unsigned>(p));
        const DataLabelsData& d = LabelScratch;
        if (!d.HasText)
            continue;
        const glm::vec2 point(static_cast<float>(s.X[p]) * m[0][0] + m[3][0],
                              static_cast<float>(s.Y[p]) * m[1][1] + m[3][1]);
        const glm::vec2 anchor = LabelAnchor(f.DataLabelPos, point, labelOffset, half, d.TotalSize);
        const float W = d.TotalSize.x;
        const size_t lines = d.Lines.size();
        const float line0 = lines > 0 ? d.LineWidths[0] : 0.0f;
        if (!d.Primary.empty()) {
            float xo = 0, yo = 0;
            // With the primary text on a line of its own, it is aligned within the whole label's
            // width: width 100 and text 60 at alignment 0.5 start at 20. Reversed, it moves below
            // the secondary lines, by 28 for two lines of height 14.
            if (d.PrimarySepNewline) {
                xo = (W - d.PrimaryWidth) * ax;
                yo = f.Reverse ? float(lines) * d.SecondaryHeight : 0.0f;
            } else if (lines > 0) {
                xo = (W - d.PrimaryWidth - line0) * ax + (f.Reverse ? line0 : 0.0f);
                yo = d.SecondaryHeight > d.PrimaryHeight ? (d.SecondaryHeight - d.PrimaryHeight) * ay : 0.0f;
            }
            primaryCounts[p] = writeLine(d.Primary, anchor + glm::vec2(xo, yo), f.PrimaryFont, d.PrimaryHeight,
                                         d.PrimaryWidth);
        }
        for (size_t j = 0; j < lines; ++j) {
            float xo = 0, yo = 0;
            if (d.PrimarySepNewline) {
                // On lines of their own, the secondary texts are each aligned by their own width;
                // beside the primary text they all share the left edge worked out from the first
                // line.
                xo = (W - d.LineWidths[j]) * ax;
                yo = (f.Reverse ? 0.0f : d.PrimaryHeight) + float(j) * d.SecondaryHeight;
            } else {
                xo = (W - d.PrimaryWidth - line0) * ax + (f.Reverse ? 0.0f : d.PrimaryWidth);
                yo = (d.PrimaryHeight > d.SecondaryHeight ? (d.PrimaryHeight - d.SecondaryHeight) * ay : 0.0f) +
                     float(j) * d.SecondaryHeight;
            }
            if (!d.Lines[j].empty())
                secondaryCounts[p] += writeLine(d.Lines[j], anchor + glm::vec2(xo, yo), f.SecondaryFont,
                                                d.SecondaryHeight, d.LineWidths[j]);
        }
    }
    // Glyphs missing from the font were counted but not written, so the unused tail is cut off.
    verts.resize(cursor);
}

// ---- Immediate mode ----

void CDR_ScatterPlot::DrawScatterPlotData()
{
    // Draws series by series in the order fills and lines, markers and labels, trend line,
    // equation box, so later parts lie on top. The box lists must be sized first because they are
    // indexed by series below.
    ResizeSeriesState();
    CLO_ScatterPlot& l = *ScatterLayout;
    ScatterPlotFormat& f = l.Format;
    const float p = l.AnimProgress;
    const int32_t N = l.MaxSeriesLength;
    const bool smooth = l.Details.Animation.Smooth;
    const double xMin = f.GridlineX.MinBound, xMax = f.GridlineX.MaxBound;
    const double yMax = f.GridlineY.MaxBound;
    const glm::vec2 dataMin(DataBB.Min.x, DataBB.Min.y);
    auto toWindow = [&](double x, double y) {
        // Positions are narrowed to float only after the mapping, so large data values close to
        // each other stay apart.
        const glm::dvec2 c = PointToContentSpace({x, y}, dataMin, XScale, YScale, xMin, yMax);
        return ContentToGlobalSpace(glm::vec2(static_cast<float>(c.x), static_cast<float>(c.y)));
    };
    // A label place outside 1 to 4 shows no labels, as 0 does.
    const bool labelsOn = f.DataLabelPos >= 1 && f.DataLabelPos <= 4 &&
                          std::any_of(f.LabelTypes.begin(), f.LabelTypes.end(), [](int t) { return t > 0; });
    const int64_t t = l.TSIndex;
    for (size_t i = 0; i < l.Series.size() && i < l.Data.size(); ++i) {
        const Series2D& s = l.Series[i];
        ScatterPlotData& record = l.Data[i];
        const size_t k = std::min(s.X.size(), s.Y.size());
        if (k == 0)
            continue;
        // Points 0 to last get markers; segments run to segEnd, the last one partly.
        size_t last = k - 1, segEnd = k - 1;
        double partial = 1.0;
        if (p < 0.9999f) {
            const size_t c = VisibleCount(k, p, N);
            // No visible point is marked by the largest size_t, which the segment and marker loops
            // test for before using it.
            last = c == 0 ? static_cast<size_t>(-1) : c - 1;
            // A smooth animation also draws the segment leading to the next, still hidden point;
            // otherwise lines stop at the last visible marker.
            segEnd = smooth ? c : last;
            if (smooth && N > 1) {
                const double step = 1.0 / (N - 1);
                // The share of that segment already drawn. With N = 11 a step is 0.1, so c = 4 and
                // p = 0.35 give (0.35 - 0.3) / 0.1 = 0.5. The step comes from N and not from k, so
                // series of different lengths advance at one pace.
                partial = std::clamp((p - (double(c) - 1.0) * step) / step, 0.0, 1.0);
            }
        }
        // B: segments and fills.
        const bool hasFill = record.FillType != 0 && !record.Fill.empty();
        if ((record.HasLine || hasFill) && k >= 2 && segEnd != static_cast<size_t>(-1)) {
            const glm::vec2 lo = toWindow(s.MinX, s.MinY), hi = toWindow(s.MaxX, s.MaxY);
            const float bottom = PlotBBGlobal.Max.y;
            const FillOptions fill = hasFill ? record.Fill.front() : FillOptions{};
            // The opacity grows with height: 0 at the series' smallest y value and the full fill
            // alpha at its largest.
            auto alphaAt = [&](glm::vec2 g) { return fill.Alpha * (g.y - lo.y) / (hi.y - lo.y); };
            // The second condition keeps j + 1 inside the series when segEnd equals k.
            for (size_t j = 0; j < segEnd && j + 1 < k; ++j) {
                const glm::vec2 g0 = toWindow(s.X[j], s.Y[j]);
                glm::vec2 g1 = toWindow(s.X[j + 1], s.Y[j + 1]);
                if (smooth && p < 0.9999f && j + 1 == segEnd)
                    g1 = g0 + static_cast<float>(partial) * (g1 - g0);
                if (record.FillType == 2) {
                    // The fading fill is three stacked bands from the line down to the series'
                    // minimum. The alpha factors at their edges are 1, 2/3, 1/3 and 0, and
                    // neighbouring bands share an edge value, so no step shows between them.
                    const float h0 = (lo.y - g0.y) / 3, h1 = (lo.y - g1.y) / 3;
                    const float a0 = alphaAt(g0), a1 = alphaAt(g1);
                    for (int b = 0; b < 3; ++b) {
                        UILib::UIAddQuadPrim({g0.x, g0.y + b * h0}, {g1.x, g1.y + b * h1},
                                             {g1.x, g1.y + (b + 1) * h1}, {g0.x, g0.y + (b + 1) * h0}, fill.Color,
                                             fill.Color, fill.Color, fill.Color, a0 * (1 - b / 3.0f),
                                             a1 * (1 - b / 3.0f), a1 * (1 - (b + 1) / 3.0f),
                                             a0 * (1 - (b + 1) / 3.0f));
                    }
                } else if (record.FillType == 1) {
                    // The plain fill reaches the bottom of the plot area, not the series' minimum,
                    // at one even opacity.
                    UILib::UIAddQuadPrim(g0, g1, {g1.x, bottom}, {g0.x, bottom}, fill.Color, fill.Color, fill.Color,
                                         fill.Color, fill.Alpha, fill.Alpha, fill.Alpha, fill.Alpha);
                }
                if (record.HasLine)
                    UILib::UIAddGlobalLineAlpha(g0.x, g0.y, g1.x, g1.y, record.Line.Color,
                                                Zoom * record.Line.Size, record.Line.Alpha);
            }
        }
        // C: markers, then each point's label.
        if (labelsOn) {
            // A series without a number format of its own shows its values as the axis labels do.
            // Both formats must be set before GetDataLabelsData runs.
            XValueFormat = l.GetSeriesFormat(record.XValues);
            if (XValueFormat.empty())
                XValueFormat = f.AxisX.LabelFormat;
            YValueFormat = l.GetSeriesFormat(record.YValues);
            if (YValueFormat.empty())
                YValueFormat = f.AxisY.LabelFormat;
        }
        const float ms = Zoom * record.Marker.Size;
        // The label gap in pixels: a shift of 0.5 at zoom 1 gives 6, and a shift of 0 still leaves
        // one zoomed pixel.
        const float offset = Zoom * (10.0f * f.LabelShift + 1.0f);
        MarkerCells cells(PlotBBGlobal, ms);
        for (size_t j = 0; last != static_cast<size_t>(-1) && j <= last; ++j) {
            const glm::vec2 g = toWindow(s.X[j], s.Y[j]);
            // A point whose position Take refuses counts as shape 0 and draws no marker, but its
            // label is still handled below.
            switch (cells.Take(g) ? record.Marker.Shape : 0) {
            case 1:
                UILib::UIAddGlobalCircleAlpha(g.x, g.y, ms / 2, record.Marker.Color, record.Marker.HasFill,
                                              record.Marker.Alpha, 8.0f, kMarkerCircleSides);
                break;
            case 2:
                UILib::UIDrawAlphaBB(ImRect(g.x - ms / 2, g.y - ms / 2, g.x + ms / 2, g.y + ms / 2),
                                     record.Marker.Color, record.Marker.Alpha);
                break;
            case 3:
                UILib::UIAddTriangleGlobalAlpha(g, ms, ms, 'u', record.Marker.Color, record.Marker.Alpha);
                break;
            default: break;
            }
            if (labelsOn) {
                GetDataLabelsData(static_cast<unsigned>(i), static_cast<unsigned>(j));
                if (LabelScratch.HasText)
                    DrawDataLabels(LabelAnchor(f.DataLabelPos, g, offset, ms / 2, LabelScratch.TotalSize),
                                   LabelScratch, f.FontAlignment, false);
            }
        }
        // D and E: trend line and equation box.
        if (!HasTrendLineNow(record))
            continue;
        EquationOptions& eq = record.EQOptions;
        const bool clip = p < 0.9999f;
        if (clip) {
            // During the animation the trend line and equation are uncovered from left to right: a
            // plot from 100 to 500 at progress 0.25 is clipped at 200. The clip pushed here must
            // be popped at the end of the series, so no early continue may be added in between.
            const float right = PlotBBGlobal.Min.x + (PlotBBGlobal.Max.x - PlotBBGlobal.Min.x) * p;
            ImGui::PushClipRect(PlotBBGlobal.Min, ImVec2(right, PlotBBGlobal.Max.y), true);
        }
        // A copy, because blending changes the coefficients; the equation text below is made from
        // the stored ones and so shows the current step's values.
        std::vector<double> c = eq.Coeff[static_cast<size_t>(t)];
        if (eq.ShowTrendline) {
            if (l.Details.Animation.HasTimeSeries && smooth && t < l.TSCount - 1 &&
                static_cast<size_t>(t + 1) < eq.Coeff.size()) {
                const std::vector<double>& next = eq.Coeff[static_cast<size_t>(t + 1)];
                // A blend of 0.25 between slopes 2 and 4 gives 2.5. Coefficients the next step
                // lacks stay unchanged.
                for (size_t j = 0; j < c.size() && j < next.size(); ++j)
                    c[j] = static_cast<float>(c[j]) * (1.0f - l.TSBlend) + static_cast<float>(next[j]) * l.TSBlend;
            }
            const glm::vec2 a = toWindow(xMin, CLO_Base::PredictLinear(c, xMin));
            const glm::vec2 b = toWindow(xMax, CLO_Base::PredictLinear(c, xMax));
            // The line runs across the full x range and is cut at the plot's edges by this clip,
            // where GenerateTrendLine works out the cut ends itself.
            ImGui::PushClipRect(PlotBBGlobal.Min, PlotBBGlobal.Max, true);
            UILib::UIAddGlobalLineAlpha(a.x, a.y, b.x, b.y, eq.RegressionL.Color, Zoom * eq.RegressionL.Size,
                                        eq.RegressionL.Alpha);
            ImGui::PopClipRect();
        }
        if ((eq.ShowEq || eq.ShowR) && eq.Coeff[static_cast<size_t>(t)].size() >= 2) {
            const std::string eqText = EquationText(eq.Coeff[static_cast<size_t>(t)]);
            const std::string fitText = FitText(static_cast<size_t>(t) < eq.RSq.size() ? eq.RSq[size_t(t)] : 0.0);
            // Selected without the zoom, unlike in EquationTextDrag, so w and fh are content-space
            // sizes: they go to PlaceEquationBox as they are and are multiplied by Zoom for the
            // window box.
            SelectFont(eq.EquationF.Font, eq.EquationF.Size, eq.EquationF.Bold, eq.EquationF.Italic);
            const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
            const float w = std::max(eq.ShowEq ? UILib::UIGetTextWidth(eqText, FontInd, FontScale) : 0.0f,
                                     eq.ShowR ? UILib::UIGetTextWidth(fitText, FontInd, FontScale) : 0.0f);
            const float lines = float(eq.ShowEq) + float(eq.ShowR);
            if (eq.Loc.size() < 2 || EquationBoxNeedsPlacing(i, eq.EquationF.Size))
                PlaceEquationBox(i, w, lines * fh);
            // Only the stored top left corner is used and the size comes from the current text, so
            // a text that changes with the time step resizes the box without moving that corner.
            const glm::vec2 topLeft = ContentToGlobalSpace(glm::vec2(EquationBoxes[i].Min.x, EquationBoxes[i].Min.y));
            ImRect r(topLeft.x, topLeft.y, topLeft.x + Zoom * w, topLeft.y + Zoom * lines * fh);
            UILib::UITransformBBData& state = EquationBoxStates[i];
            UILib::UITransformBB(r, state, ContentToGlobalSpace(ContentBB), !MouseValid || MouseClaimed, true, false);
            EquationBoxes[i] = GlobalToContentSpace(r);
            if (state.phase >= 1 && state.phase <= 3) {
                MouseClaimed = true;
                ImRect outline = r;
                outline.Expand(1.0f);
                UILib::UIDrawBBOutline(outline, HoverOutlineColor, 1.0f);
            } else if (state.phase == 4) {
                const ImRect& b = EquationBoxes[i];
                // Stored as the centre's fractions of the data area, the form PlaceEquationBox
                // reads back.
                eq.Loc = {((b.Min.x + b.Max.x) / 2 - DataBB.Min.x) / DataBB.GetWidth(),
                          ((b.Min.y + b.Max.y) / 2 - DataBB.Min.y) / DataBB.GetHeight()};
                l.SaveChart(false);
            }
            ImRect lineBox(r.Min.x, r.Min.y, r.Max.x, r.Min.y + Zoom * fh);
            const FontOptions& ef = eq.EquationF;
            if (eq.ShowEq) {
                DrawTextGlobal(eqText, lineBox, {0.5f, 0.5f}, ef.Font, ef.Size, unsigned(ef.Color), ef.Bold,
                               ef.Italic, ef.Underline, 1.0f);
                // The fit text moves down a line only when the equation is shown above it.
                lineBox.Translate(ImVec2(0, Zoom * fh));
            }
            if (eq.ShowR)
                DrawTextGlobal(fitText, lineBox, {0.5f, 0.5f}, ef.Font, ef.Size, unsigned(ef.Color), ef.Bold,
                               ef.Italic, ef.Underline, 1.0f);
        }
        if (clip)
            ImGui::PopClipRect();
    }
}
