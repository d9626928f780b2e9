// The bubble chart drawer: plot area and axes, bubbles sized by their third
// value, data labels, trend lines with movable equation boxes, and the
// bubble-size legend.
#include "charts/bubble/CDR_BubblePlot.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "charts/base/CLO_Base.h"
#include "gpu/draw/MarkerCells.h"
#include "core/basics/StringLib.h"
#include "data/looks/PlotLayout.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// Kind 0 and unknown kinds give an empty text.
std::string BubbleLabelText(int kind, const std::string& label, const std::string& x, const std::string& y,
                            const std::string& z)
{
    switch (kind) {
    case 1:
        return label;
    case 2:
        return x;
    case 3:
        return y;
    case 4:
        return z;
    default:
        return {};
    }
}

// A kinds list shorter than the label's three places reads as 0 there, so those places stay empty.
int BubbleLabelKind(const std::vector<int>& kinds, size_t i) { return i < kinds.size() ? kinds[i] : 0; }

// Segments a circle of this radius needs so that no chord strays more than
// a third of a pixel from the arc (the UI's own tolerance), in steps of four
// from 8 to 32: the many small bubbles of a large chart cost a third of the
// vertices of the large ones.
int BubbleSegments(float radius)
{
    constexpr float kMaxError = 0.30f;
    // The negated test also catches a NaN radius. Below this size the acos argument would drop to
    // zero and then out of its range.
    if (!(radius > kMaxError))
        return 8;
    // A chord of n segments strays radius * (1 - cos(pi / n)) from the arc; this solves it for n.
    // Radius 10 gives acos(0.97), about 0.2455, so n is 13 and is rounded up to 16.
    const double n = std::ceil(3.141592653589793 / std::acos(1.0 - kMaxError / radius));
    const int rounded = 4 * static_cast<int>(std::ceil(n / 4.0));
    return std::clamp(rounded, 8, 32);
}

// A circle from unit tables made once per segment count: a chart of many
// bubbles spends no sine or cosine per bubble.
void BubbleCircle(glm::vec2 c, float radius, int colour, bool filled, float alpha, float thickness)
{
    // Built on the first call and indexed by segment count, so only slots 8, 12, ... 32 are
    // filled. BubbleSegments returns just those counts; a change to its step or bounds has to be
    // made here too.
    static const std::vector<std::vector<ImVec2>> units = [] {
        std::vector<std::vector<ImVec2>> tables(33);
        for (int segments = 8; segments <= 32; segments += 4)
            for (int i = 0; i < segments; ++i) {
                const double a = 6.283185307179586 * i / segments;
                tables[static_cast<size_t>(segments)].emplace_back(static_cast<float>(std::cos(a)),
                                                                    static_cast<float>(std::sin(a)));
            }
        return tables;
    }();
    // Circles under half a pixel in radius, and a NaN radius, go to the UI's own call instead of
    // the tables.
    if (!(radius >= 0.5f)) {
        UILib::UIAddGlobalCircleAlpha(c.x, c.y, radius, colour, filled, alpha, thickness, 32);
        return;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 col = UILib::ClWithAlpha(static_cast<unsigned>(colour), alpha);
    // A colour with no alpha left would add vertices that show nothing.
    if ((col & IM_COL32_A_MASK) == 0)
        return;
    // The path belongs to the window's draw list; points left in it would join this outline.
    list->PathClear();
    for (const ImVec2& p : units[static_cast<size_t>(BubbleSegments(radius))])
        list->PathLineTo(ImVec2(c.x + radius * p.x, c.y + radius * p.y));
    // The tables leave out the repeated first point, so the stroke needs the closed flag to draw
    // its last segment.
    if (filled)
        list->PathFillConvex(col);
    else
        list->PathStroke(col, ImDrawFlags_Closed, thickness);
}

} // namespace

CDR_BubblePlot::CDR_BubblePlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                               float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    // Null when there is no layout or it is of another kind. The drawing methods test it before
    // they touch the format, the series or the legend data.
    BubbleLayout = layout ? dynamic_cast<CLO_BubblePlot*>(layout->GetSelf()) : nullptr;
    TypeName = "CDR_BubblePlot";
    if (BubbleLayout) {
        // The labels hold pointers into the layout's format, so defaults written there by
        // DrawAxisTitles show without a copy, and the layout has to outlive this drawer.
        BubblePlotFormat& f = BubbleLayout->Format;
        XTitleLabel.Id = SheetName + "_XAxisTitle";
        XTitleLabel.Text = &f.AxisX.Title;
        XTitleLabel.TextFont = &f.AxisX.TitleFont;
        XTitleLabel.TextPos = &f.AxisX.TitlePos;
        YTitleLabel.Id = SheetName + "_YAxisTitle";
        YTitleLabel.Text = &f.AxisY.Title;
        YTitleLabel.TextFont = &f.AxisY.TitleFont;
        YTitleLabel.TextPos = &f.AxisY.TitlePos;
    }
    YTitleLabel.Vertical = true;
}

CDR_BubblePlot::~CDR_BubblePlot() = default;

void CDR_BubblePlot::Init()
{
    CDR_Base::Init();
    const size_t count = BubbleLayout ? BubbleLayout->Series.size() : 0;
    EquationBoxes.assign(count, EmptyBox());
    EquationBoxStates.assign(count, UILib::UITransformBBData());
    // Added entries start at -1, a size no font has, so DrawTrendLines sees a changed font and
    // lays the box out.
    EquationFontSizes.resize(count, -1.0f);
}

// The order matters for the mouse too: an equation box may set MouseClaimed inside DrawBubblePlot,
// before the title and legend are drawn.
void CDR_BubblePlot::DrawPane()
{
    DrawContentBB();
    DrawBubblePlot();
    DrawTitle();
    DrawLegend();
}

// ---- Pure geometry ----

float CDR_BubblePlot::BubbleDiameter(double z, double zMax, float maxD, float minChipSize)
{
    // Written as a negated test so that a NaN maximum gives NaN as well. The caller reads NaN as
    // "no bubble".
    if (!(zMax > 0) || std::isnan(z))
        return NAN;
    const float minD = std::clamp(minChipSize, 0.0f, 1.0f) * maxD;
    // The diameter, not the area, grows linearly with z. With maxD 40, minChipSize 0.25, z 50 and
    // zMax 100, minD is 10 and the result 10 + 0.5 * 30 = 25. A negative z counts as 0 and gets
    // minD.
    return minD + static_cast<float>(std::max(z, 0.0) / zMax) * (maxD - minD);
}

std::string CDR_BubblePlot::EquationText(const std::vector<double>& c)
{
    // The intercept comes first in the list and the slope second, the reverse of the printed
    // order. A missing one is passed on as NaN.
    const double c0 = c.size() > 0 ? c[0] : NAN, c1 = c.size() > 1 ? c[1] : NAN;
    return "y = " + SLib::STR_FromNum(c1, 4) + "x + " + SLib::STR_FromNum(c0, 4);
}

std::string CDR_BubblePlot::RSquaredText(double rSquared) { return "R-squared = " + SLib::STR_FromNum(rSquared, 4); }

glm::vec2 CDR_BubblePlot::SizeLegendExtent(size_t seriesCount, const std::vector<float>& levels, float fh,
                                           float textW, float chipSize, float chipSpacing, float minChipSize,
                                           float maxFactor, double zMax)
{
    // The measure has to agree with how ImplDrawLegend steps through its rows and columns, or the
    // legend no longer fits its rectangle.
    const BubbleLegendSize size =
        BubbleLegendExtent(seriesCount, levels, fh, textW, chipSize, chipSpacing, minChipSize, maxFactor, zMax);
    return {size.width, size.height};
}

// Gives the top left corner of a label of the given size: 1 right, 2 left, 3 above, 4 below, 5
// centred on the point. Half of d clears the bubble and off adds the gap. For c (100, 50), size
// (30, 10), d 20 and off 5, position 1 gives (115, 45) and position 3 gives (85, 25). When it
// returns false, corner is left as it was.
bool CDR_BubblePlot::DataLabelCorner(int position, glm::vec2 c, glm::vec2 size, float d, float off, glm::vec2& corner)
{
    const float w = size.x, h = size.y;
    switch (position) {
    case 1:
        corner = {c.x + off + d / 2, c.y - h / 2};
        return true;
    case 2:
        corner = {c.x - off - d / 2 - w, c.y - h / 2};
        return true;
    case 3:
        corner = {c.x - w / 2, c.y - off - d / 2 - h};
        return true;
    case 4:
        corner = {c.x - w / 2, c.y + off + d / 2};
        return true;
    case 5:
        corner = {c.x - w / 2, c.y - h / 2};
        return true;
    default:
        // Positions beyond the five have no placement: no label.
        return false;
    }
}

// ---- Frame ----

void CDR_BubblePlot::DrawMarker(int shape, bool filled, glm::vec2 c, float d, int colour, float alpha)
{
    // Any shape but 2 and 3 becomes a circle here, so callers decide what to do with unknown
    // shapes. The filled flag reaches circles only.
    if (shape == 2) {
        UILib::UIDrawAlphaBB(ImRect(c.x - d / 2, c.y - d / 2, c.x + d / 2, c.y + d / 2), colour, alpha);
    } else if (shape == 3) {
        UILib::UIAddTriangleGlobalAlpha(c, d, d, 'u', colour, alpha);
    } else {
        BubbleCircle(c, d / 2, colour, filled, alpha, 8.0f);
    }
}

void CDR_BubblePlot::DrawAxisTitles(const ImRect& plot)
{
    BubblePlotFormat& f = BubbleLayout->Format;
    // Turns a content point into fractions of the content box, the form TitlePos is kept in. A box
    // without width or height gives the middle instead of a division by zero.
    auto fraction = [this](glm::vec2 p) {
        const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
        return std::vector<float>{w > 0 ? (p.x - ContentBB.Min.x) / w : 0.5f, h > 0 ? (p.y - ContentBB.Min.y) / h : 0.5f};
    };
    if (f.AxisX.ShowTitle) {
        // Text and place are set together: if either is missing, both get their defaults, written
        // into the format itself. Changed marks the label as altered before it is drawn.
        if (f.AxisX.Title.empty() || f.AxisX.TitlePos.size() < 2) {
            f.AxisX.Title = "Axis Title";
            f.AxisX.TitlePos = fraction({(plot.Min.x + plot.Max.x) / 2, ChartArea.Max.y + f.AxisX.TitleFont.Size});
            XTitleLabel.Changed = true;
        }
        DrawLabelBB(XTitleLabel);
    }
    if (f.AxisY.ShowTitle) {
        if (f.AxisY.Title.empty() || f.AxisY.TitlePos.size() < 2) {
            f.AxisY.Title = "Axis Title";
            // Left of the chart area by one font size, and level with the middle of the plot.
            f.AxisY.TitlePos = fraction({ChartArea.Min.x - f.AxisY.TitleFont.Size, (plot.Min.y + plot.Max.y) / 2});
            YTitleLabel.Changed = true;
        }
        DrawLabelBB(YTitleLabel);
    }
}

// Labels the first count points of series k. It reads PlotBB and the axis bounds, so
// DrawBubblePlot must have set the plot and found both axes to have an extent. maxD and minD come
// in already scaled to global space.
void CDR_BubblePlot::DrawDataLabelsOf(size_t k, size_t count, double zMax, float maxD, float minD)
{
    CLO_BubblePlot& l = *BubbleLayout;
    BubblePlotFormat& f = l.Format;
    const Series3D& s = l.Series[k];
    const BubblePlotData& record = l.Data[k];
    // Formats are looked up and numbers turned into text only for the kinds in use, which spares
    // that work for every point.
    auto has = [&](int kind) { return std::find(f.LabelTypes.begin(), f.LabelTypes.end(), kind) != f.LabelTypes.end(); };
    std::string xf, yf, zf;
    if (has(2)) {
        // The format of the series' own values wins; the axis format is the fallback. The z values
        // have no axis, so zf may stay empty.
        xf = l.GetSeriesFormat(record.XValues);
        if (xf.empty())
            xf = f.AxisX.LabelFormat;
    }
    if (has(3)) {
        yf = l.GetSeriesFormat(record.YValues);
        if (yf.empty())
            yf = f.AxisY.LabelFormat;
    }
    if (has(4))
        zf = l.GetSeriesFormat(record.ZValues);
    // A shift of 0 leaves a gap of 1 and a shift of 1 a gap of 11, both times Zoom.
    const float off = (1.0f + 10.0f * f.LabelShift) * Zoom;
    DataLabelsData data;
    // Y and Z are read at X's index, so the three lists must have been cut to one length. Labels
    // may be shorter and are checked on their own.
    for (size_t j = 0; j < count && j < s.X.size(); ++j) {
        const std::string label = j < s.Labels.size() ? s.Labels[j] : std::string();
        const std::string x = has(2) ? l.GetFormattedValue(s.X[j], xf) : std::string();
        const std::string y = has(3) ? l.GetFormattedValue(s.Y[j], yf) : std::string();
        const std::string z = has(4) ? l.GetFormattedValue(s.Z[j], zf) : std::string();
        const std::string primary = BubbleLabelText(BubbleLabelKind(f.LabelTypes, 0), label, x, y, z);
        // The first kind is the primary text; the second and third go in as the secondary ones.
        MeasureDataLabels(data, primary, f.PrimarySep, f.PrimaryFont,
                          {BubbleLabelText(BubbleLabelKind(f.LabelTypes, 1), label, x, y, z),
                           BubbleLabelText(BubbleLabelKind(f.LabelTypes, 2), label, x, y, z)},
                          f.SecondarySep, f.SecondaryFont, f.Reverse, true);
        if (!data.HasText)
            continue;
        const glm::dvec2 p = PointToContentSpace({s.X[j], s.Y[j]}, {PlotBB.Min.x, PlotBB.Min.y},
                                                 PlotBB.GetWidth() / (f.GridlineX.MaxBound - f.GridlineX.MinBound),
                                                 PlotBB.GetHeight() / (f.GridlineY.MaxBound - f.GridlineY.MinBound),
                                                 f.GridlineX.MinBound, f.GridlineY.MaxBound);
        const glm::vec2 c = ContentToGlobalSpace(glm::vec2(p));
        // The scale of BubbleDiameter, but a chart without a positive maximum gives 0 here instead
        // of NaN, so its points can still be labelled.
        float d = zMax > 0 ? minD + static_cast<float>(std::max(s.Z[j], 0.0) / zMax) * (maxD - minD) : 0.0f;
        // std::max hands a NaN z through as it is its first argument. Such a label is placed as
        // for a bubble of no size.
        if (std::isnan(d))
            d = 0.0f;
        glm::vec2 corner;
        // A point with a NaN coordinate has no place on screen, so it is dropped before a corner
        // is worked out.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !DataLabelCorner(f.DataLabelPos, c, data.TotalSize, d, off, corner))
            continue;
        DrawDataLabels(corner, data, f.FontAlignment, false);
        ++LabelsDrawn;
    }
}

// Draws each series' fitted line and its equation box for the current time step. The plot is in
// content space, and progress below 1 uncovers the drawing from left to right.
void CDR_BubblePlot::DrawTrendLines(const ImRect& plot, double xScale, double yScale, float progress)
{
    CLO_BubblePlot& l = *BubbleLayout;
    BubblePlotFormat& f = l.Format;
    const ChartBase& d = l.Details;
    const int64_t t = l.TSIndex;
    // A negative index cannot pick a step; leaving here also comes before the clip rectangle is
    // pushed.
    if (t < 0)
        return;
    const ImRect plotG = ContentToGlobalSpace(plot);
    const ImRect chartG = ContentToGlobalSpace(ChartArea);
    const bool building = progress < 0.9999f;
    // This push is matched by the pop after the loop. The loop may use continue but must not
    // return, or the clip would stay on the window.
    if (building)
        ImGui::PushClipRect(plotG.Min, ImVec2(plotG.Min.x + plotG.GetWidth() * progress, plotG.Max.y), true);
    // Maps axis values to global space through the plot's scales, with y counted down from the
    // upper bound.
    auto toWindow = [&](double x, double y) {
        const glm::dvec2 p = PointToContentSpace({x, y}, {plot.Min.x, plot.Min.y}, xScale, yScale, f.GridlineX.MinBound,
                                                 f.GridlineY.MaxBound);
        return ContentToGlobalSpace(glm::vec2(p));
    };
    for (size_t k = 0; k < l.Data.size() && k < EquationBoxes.size(); ++k) {
        EquationOptions& eq = l.Data[k].EQOptions;
        const size_t step = static_cast<size_t>(t);
        // A series without both coefficients for this step gets neither line nor box.
        if (step >= eq.Coeff.size() || eq.Coeff[step].size() < 2)
            continue;
        const std::vector<double>& c = eq.Coeff[step];
        // The blended copy serves the line only; the text and the default place of the box use the
        // step's own coefficients.
        std::vector<double> line = c;
        if (d.Animation.HasTimeSeries && d.Animation.Smooth && t < l.TSCount - 1 && step + 1 < eq.Coeff.size() &&
            eq.Coeff[step + 1].size() >= 2) {
            // Halfway between the steps {2, 1} and {4, 3}, the line drawn is {3, 2}.
            const float fb = l.TSBlend;
            for (size_t i = 0; i < 2; ++i)
                line[i] = static_cast<double>((1.0f - fb) * static_cast<float>(c[i]) +
                                              fb * static_cast<float>(eq.Coeff[step + 1][i]));
        }
        if (eq.ShowTrendline) {
            // A straight line needs only its two ends, taken at the bounds of the x axis.
            const glm::vec2 a = toWindow(f.GridlineX.MinBound, CLO_Base::PredictLinear(line, f.GridlineX.MinBound));
            const glm::vec2 b = toWindow(f.GridlineX.MaxBound, CLO_Base::PredictLinear(line, f.GridlineX.MaxBound));
            if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
                // The ends may lie far above or below the plot, so the line is clipped to it.
                ImGui::PushClipRect(plotG.Min, plotG.Max, true);
                UILib::UIAddGlobalLineAlpha(a.x, a.y, b.x, b.y, eq.RegressionL.Color,
                                            ContentToGlobalSpace(eq.RegressionL.Size), eq.RegressionL.Alpha);
                ImGui::PopClipRect();
                ++TrendLinesDrawn;
            }
        }
        if (!eq.ShowEq && !eq.ShowR)
            continue;
        const std::string eqText = EquationText(c);
        // A step without a stored value passes NaN on to the text.
        const std::string rText = RSquaredText(step < eq.RSq.size() ? eq.RSq[step] : NAN);
        const FontOptions& font = eq.EquationF;
        // Chosen before measuring, since the height and widths below are taken with FontInd and
        // FontScale.
        SelectFont(font.Font, font.Size, font.Bold, font.Italic);
        const float h1 = UILib::UIGetFontHeight(FontInd, FontScale);
        const float w = std::max(UILib::UIGetTextWidth(eqText, FontInd, FontScale),
                                 UILib::UIGetTextWidth(rText, FontInd, FontScale));
        const int lines = (eq.ShowEq ? 1 : 0) + (eq.ShowR ? 1 : 0);
        const float boxH = h1 * static_cast<float>(lines);
        // Without one of these changes the box keeps its place from the last frame, a drag in
        // progress included.
        bool layOut = PaneResized || ContentBBChangedLast || font.Size != EquationFontSizes[k];
        // A place of one number counts as none.
        if (eq.Loc.size() < 2) {
            const double range = f.GridlineY.MaxBound - f.GridlineY.MinBound;
            const double xq = f.GridlineX.MinBound + 0.25 * (f.GridlineX.MaxBound - f.GridlineX.MinBound);
            // A quarter of the way across, level with the line there. With y bounds 0 to 10 and a
            // line value of 7, ly is (10 - 7) / 10 = 0.3 from the top.
            float ly = static_cast<float>((f.GridlineY.MaxBound - CLO_Base::PredictLinear(c, xq)) / range);
            // A falling line moves the box up by a twentieth of the plot's height.
            if (c[1] < 0)
                ly -= 0.05f;
            // A coefficient without a number must not reach the stored place.
            if (!std::isfinite(ly))
                ly = 0.25f;
            eq.Loc = {0.25f, ly};
            layOut = true;
        }
        if (layOut) {
            // Loc holds fractions of the plot, so the box follows when the pane changes size.
            ImRect box(plot.Min.x + plot.GetWidth() * eq.Loc[0], plot.Min.y + plot.GetHeight() * eq.Loc[1], 0, 0);
            box.Max = ImVec2(box.Min.x + w, box.Min.y + boxH);
            UILib::FitBBinBB(box, ChartArea);
            EquationBoxes[k] = box;
            EquationFontSizes[k] = font.Size;
        }
        ImRect boxG = ContentToGlobalSpace(EquationBoxes[k]);
        // The size is taken anew every frame, because the text, and with it the width, changes
        // with the time step while the corner stays.
        boxG.Max = ImVec2(boxG.Min.x + ContentToGlobalSpace(w), boxG.Min.y + ContentToGlobalSpace(boxH));
        UILib::UITransformBBData& state = EquationBoxStates[k];
        // Once a box has claimed the mouse, the boxes of later series are blocked for this frame.
        const bool blocked = !MouseValid || MouseClaimed;
        UILib::UITransformBB(boxG, state, chartG, blocked, true, false);
        if (!MouseClaimed)
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->SetUITransformBBFocus(state.zone, "CDR_BubblePlot" + std::to_string(PaneID) + "EBB", true, false);
        if (state.phase >= 1 && state.phase <= 3) {
            ImRect outline = boxG;
            outline.Expand(1.0f);
            UILib::UIDrawBBOutline(outline, HoverOutlineColor, 1.0f);
            MouseClaimed = true;
        } else if (state.phase == 4) {
            // The inverse of the layout above: the corner goes back to fractions of the plot
            // before the chart is saved.
            const ImRect moved = GlobalToContentSpace(boxG);
            eq.Loc = {(moved.Min.x - plot.Min.x) / plot.GetWidth(), (moved.Min.y - plot.Min.y) / plot.GetHeight()};
            l.SaveChart(false);
        }
        const float rowH = ContentToGlobalSpace(h1);
        float top = boxG.Min.y;
        if (eq.ShowEq) {
            DrawTextGlobal(eqText, ImRect(boxG.Min.x, top, boxG.Max.x, top + rowH), {0.5f, 0.5f}, font.Font, font.Size,
                           static_cast<unsigned>(font.Color), font.Bold, font.Italic, font.Underline, 1.0f);
            top += rowH;
        }
        if (eq.ShowR)
            DrawTextGlobal(rText, ImRect(boxG.Min.x, top, boxG.Max.x, top + rowH), {0.5f, 0.5f}, font.Font, font.Size,
                           static_cast<unsigned>(font.Color), font.Bold, font.Italic, font.Underline, 1.0f);
        // Kept in content space, so the next frame starts from where the box stands now.
        EquationBoxes[k] = GlobalToContentSpace(boxG);
    }
    // Takes off the clip of the build-up; the condition must stay the same as at the push.
    if (building)
        ImGui::PopClipRect();
}

void CDR_BubblePlot::DrawBubblePlot()
{
    // Cleared before the first return, so a frame that draws nothing leaves no centres or counts
    // from the one before.
    BubbleCentres.clear();
    BubbleDiameters.clear();
    LabelsDrawn = TrendLinesDrawn = 0;
    if (!BubbleLayout)
        return;
    CLO_BubblePlot& l = *BubbleLayout;
    BubblePlotFormat& f = l.Format;
    const ChartBase& d = l.Details;
    const size_t seriesCount = l.Series.size();
    // The number of series may differ from the one Init saw. Existing boxes are kept, and new
    // entries get a font size of 0, which makes DrawTrendLines lay them out.
    EquationBoxes.resize(seriesCount, ImRect(0, 0, 0, 0));
    EquationBoxStates.resize(seriesCount, UILib::UITransformBBData());
    EquationFontSizes.resize(seriesCount, 0.0f);

    // The plot: the chart area less room for the tick labels.
    SelectFont(f.AxisY.LabelFont.Font, f.AxisY.LabelFont.Size, f.AxisY.LabelFont.Bold, f.AxisY.LabelFont.Italic);
    // Index 0 stands for the x axis and 1 for the y axis in the layout's lists. Each sample is
    // measured in its own axis font, so the selection has to come right before it.
    const glm::vec2 dimY = UILib::UIGetTextDim(l.LabelSamples[1], FontInd, FontScale);
    SelectFont(f.AxisX.LabelFont.Font, f.AxisX.LabelFont.Size, f.AxisX.LabelFont.Bold, f.AxisX.LabelFont.Italic);
    const glm::vec2 dimX = UILib::UIGetTextDim(l.LabelSamples[0], FontInd, FontScale);
    const PlotMargins m = AxisLabelMargins(f.AxisX, {dimX.x, dimX.y}, 0.0f, f.AxisY, {dimY.x, dimY.y}, 0.0f);
    const float left = m.left, top = m.top, right = m.right, bottom = m.bottom;
    const ImRect plot(ChartArea.Min.x + left, ChartArea.Min.y + top, ChartArea.Max.x - right, ChartArea.Max.y - bottom);
    // Stored before the size check, as DrawDataLabelsOf places its points by it.
    PlotBB = plot;
    // The negated comparisons turn away a NaN extent as well as an empty one.
    if (!(plot.GetWidth() > 0) || !(plot.GetHeight() > 0))
        return;
    const ImRect plotG = ContentToGlobalSpace(plot);
    const double xRange = f.GridlineX.MaxBound - f.GridlineX.MinBound;
    const double yRange = f.GridlineY.MaxBound - f.GridlineY.MinBound;
    // An axis without extent has no scale to place points on.
    if (!(xRange > 0) || !(yRange > 0))
        return;
    const double xScale = plot.GetWidth() / xRange, yScale = plot.GetHeight() / yRange;

    // From here on things are painted back to front: fill, grid, border, axis lines and titles,
    // then bubbles, data labels and trend lines.
    if (d.Layout.HasChartFill && d.Layout.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(plotG, d.Layout.ChartFill.Color, d.Layout.ChartFill.Alpha);
    DrawGridAndAxisTicksY(f.AxisY, f.GridlineY, plot, plotG, yScale, l.MajorTicks[1], l.MinorTicks[1], l.TickLabels[1],
                          l.LabelSamples[1]);
    DrawGridAndAxisTicksX(f.AxisX, f.GridlineX, plot, plotG, xScale, l.MajorTicks[0], l.MinorTicks[0], l.TickLabels[0]);
    if (d.Layout.HasChartBorder && d.Layout.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(plotG, d.Layout.ChartBorder.Color, ContentToGlobalSpace(d.Layout.ChartBorder.Size),
                                    d.Layout.ChartBorder.Alpha);
    if (f.AxisY.ShowAxis)
        UILib::UIAddGlobalLineAlpha(plotG.Min.x, plotG.Min.y, plotG.Min.x, plotG.Max.y, f.AxisY.Line.Color,
                                    ContentToGlobalSpace(f.AxisY.Line.Size), f.AxisY.Line.Alpha);
    if (f.AxisX.ShowAxis)
        UILib::UIAddGlobalLineAlpha(plotG.Min.x, plotG.Max.y, plotG.Max.x, plotG.Max.y, f.AxisX.Line.Color,
                                    ContentToGlobalSpace(f.AxisX.Line.Size), f.AxisX.Line.Alpha);
    DrawAxisTitles(plot);

    // Bubbles, in series and point order.
    const float maxD = ContentToGlobalSpace(d.Legend.ChipSize * MaxBubbleFactor);
    const float minD = std::clamp(f.MinChipSize, 0.0f, 1.0f) * maxD;
    // One maximum for all series, so equal z values get equal sizes across them.
    const double zMax = l.GlobalMax[2];
    const float p = l.AnimProgress;
    const bool building = p < 0.9999f;
    // The build-up counts points by index. With a longest series of 11 points and p 0.5 the limit
    // is 5, and bubbles 0 to 5 are drawn; shorter series are complete earlier. The -1 is not read
    // when nothing is building.
    const long limit = building ? static_cast<long>(std::ceil((l.MaxSeriesLength - 1) * p)) : -1;
    // Without a positive size there are no bubbles, but labels and trend lines still follow.
    if (zMax > 0) {
        for (size_t k = 0; k < seriesCount && k < l.Data.size(); ++k) {
            const MarkerOptions& marker = l.Data[k].Marker;
            // A shape outside 1 to 3 means the series shows no bubbles. The legend draws a circle
            // for it instead.
            if (marker.Shape < 1 || marker.Shape > 3)
                continue;
            const Series3D& s = l.Series[k];
            const std::vector<int32_t>* colours = k < l.PointColors.size() ? &l.PointColors[k] : nullptr;
            // Bubbles within twice each other's size share a grid of cells as
            // wide as the smaller one's radius: one bubble a cell of each grid.
            const float smallest = std::max(1.0f, minD);
            // Declared inside the series loop: bubbles thin out only others of their own series. A
            // grid is made when its size class first occurs.
            std::optional<MarkerCells> cells[kBubbleSizeClasses];
            for (size_t j = 0; j < s.X.size(); ++j) {
                if (building && static_cast<long>(j) > limit)
                    break;
                const float dia = BubbleDiameter(s.Z[j], zMax, maxD, f.MinChipSize);
                // A point without a number for any value has no bubble.
                if (std::isnan(dia) || std::isnan(s.X[j]) || std::isnan(s.Y[j]))
                    continue;
                const glm::dvec2 cp = PointToContentSpace({s.X[j], s.Y[j]}, {plot.Min.x, plot.Min.y}, xScale, yScale,
                                                          f.GridlineX.MinBound, f.GridlineY.MaxBound);
                const glm::vec2 c = ContentToGlobalSpace(glm::vec2(cp));
                // Points of a step beyond the colours computed take the last one.
                int colour = marker.Color;
                if (colours && !colours->empty())
                    colour = j < colours->size() ? (*colours)[j] : colours->back();
                const int size = BubbleSizeClass(dia, smallest);
                if (!cells[size])
                    cells[size].emplace(plotG, smallest * static_cast<float>(1 << size));
                // A bubble whose cell is already taken is not drawn.
                if (cells[size]->Take(c))
                    DrawMarker(marker.Shape, marker.HasFill, c, dia, colour, marker.Alpha);
                // Recorded even when the drawing was left out. The two lists grow together, so one
                // index fits both.
                BubbleCentres.push_back(c);
                BubbleDiameters.push_back(dia);
            }
        }
    }

    // A list holding only zeros asks for no text, and the walk over the points is saved.
    const bool anyKind = std::any_of(f.LabelTypes.begin(), f.LabelTypes.end(), [](int k) { return k > 0; });
    if (f.DataLabelPos > 0 && anyKind) {
        for (size_t k = 0; k < seriesCount && k < l.Data.size(); ++k) {
            const size_t n = l.Series[k].X.size();
            // The maximum with 0 keeps a negative limit from turning into a huge count in the
            // cast.
            const size_t count = building ? std::min(n, static_cast<size_t>(std::max(limit, 0L))) : n;
            DrawDataLabelsOf(k, count, zMax, maxD, minD);
        }
    }
    // Last, so that lines and equation boxes lie over the bubbles.
    DrawTrendLines(plot, xScale, yScale, building ? p : 1.0f);
}

// ---- Size legend ----

float CDR_BubblePlot::LegendTextWidth()
{
    const CLO_BubblePlot& l = *BubbleLayout;
    const FontOptions& font = l.Details.Legend.Font;
    SelectFont(0, font.Size, font.Bold, font.Italic);
    // Without a positive maximum the rows show "0" and not the level labels, so only that text is
    // measured.
    if (!(l.GlobalMax[2] > 0))
        return UILib::UIGetTextWidth("0", FontInd, FontScale);
    float w = 0.0f;
    for (const std::string& text : l.LegendLabels)
        w = std::max(w, UILib::UIGetTextWidth(text, FontInd, FontScale));
    return w;
}

void CDR_BubblePlot::ImplUpdateLegend(float& width, float& height)
{
    // Width and height keep the caller's values when there is no layout.
    if (!BubbleLayout)
        return;
    const CLO_BubblePlot& l = *BubbleLayout;
    const LegendOptions& legend = l.Details.Legend;
    const float textW = LegendTextWidth();
    SelectFont(0, legend.Font.Size, legend.Font.Bold, legend.Font.Italic);
    const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
    // Columns are counted from Data, as in ImplDrawLegend, so both have the same number.
    const glm::vec2 size = SizeLegendExtent(l.Data.size(), l.SizeLevels, fh, textW, legend.ChipSize,
                                            legend.ChipSpacing, l.Format.MinChipSize, MaxBubbleFactor, l.GlobalMax[2]);
    width = size.x;
    height = size.y;
}

void CDR_BubblePlot::ImplDrawLegend()
{
    // Emptied before the return, so no samples remain from an earlier layout.
    LegendSamples.clear();
    if (!BubbleLayout)
        return;
    const CLO_BubblePlot& l = *BubbleLayout;
    const LegendOptions& legend = l.Details.Legend;
    const FontOptions& font = legend.Font;
    // Everything below is in global space; the measured sizes are scaled once here.
    const float textWG = ContentToGlobalSpace(LegendTextWidth());
    SelectFont(0, font.Size, font.Bold, font.Italic);
    const float fhG = ContentToGlobalSpace(UILib::UIGetFontHeight(FontInd, FontScale));
    const float maxDG = ContentToGlobalSpace(legend.ChipSize * MaxBubbleFactor);
    const float minDG = std::clamp(l.Format.MinChipSize, 0.0f, 1.0f) * maxDG;
    const float spG = ContentToGlobalSpace(legend.ChipSpacing);
    const float pad = ContentToGlobalSpace(8.0f);
    // Every column leaves room for the largest bubble, so the texts line up whatever the size of a
    // sample.
    const float colW = maxDG + pad + textWG;
    const size_t n = l.SizeLevels.size();
    // Only the rows the measuring counted: one "0" row for a chart without sizes.
    const size_t rows = l.GlobalMax[2] > 0 ? n : std::min<size_t>(n, 1);
    float x = LegendRect.Min.x + pad;
    for (size_t k = 0; k < l.Data.size(); ++k) {
        float y = LegendRect.Min.y + pad;
        // The header shows the name as resolved from its link.
        DrawTextGlobal(k < l.Series.size() ? l.Series[k].Name : l.Data[k].Name,
                       ImRect(x, y, x + colW, y + fhG), {0.5f, 0.5f}, 0, font.Size, static_cast<unsigned>(font.Color),
                       font.Bold, font.Italic, font.Underline, 1.0f);
        y += fhG + pad;
        const MarkerOptions& marker = l.Data[k].Marker;
        for (size_t i = 0; i < rows; ++i) {
            const float q = l.GlobalMax[2] > 0 ? l.SizeLevels[i] : 0.0f;
            // The same blend as for the bubbles. With minDG 10, maxDG 40 and a level of 0.5 the
            // sample is 25 wide.
            const float dG = minDG + q * (maxDG - minDG);
            // The row is as high as the taller of text and sample. With a text height of 14, a
            // sample of 10 sits 2 below the top of its row, and 15 in from the left when maxDG is
            // 40.
            const float rowH = std::max(fhG, dG);
            const ImRect sample(x + (maxDG - dG) / 2, y + (rowH - dG) / 2, x + (maxDG - dG) / 2 + dG,
                                y + (rowH - dG) / 2 + dG);
            // The colours lie series by series with n entries for each, even when fewer rows are
            // drawn. With n 3, series 1 and level 2 read entry 5.
            const size_t ci = k * n + i;
            const int colour = ci < l.LegendColors.size() ? l.LegendColors[ci] : 0;
            // Unknown shapes get a circle, so each series keeps its samples.
            const int shape = marker.Shape == 2 || marker.Shape == 3 ? marker.Shape : 1;
            // A sample of size 0 is not drawn, but its rectangle is still recorded below and keeps
            // the list in step with the rows.
            if (dG > 0)
                DrawMarker(shape, true, {sample.GetCenter().x, sample.GetCenter().y}, dG, colour, marker.Alpha);
            LegendSamples.push_back(sample);
            const std::string text = l.GlobalMax[2] > 0 && i < l.LegendLabels.size() ? l.LegendLabels[i] : "0";
            DrawTextGlobal(text, ImRect(x + maxDG + pad, y, x + maxDG + pad + textWG, y + rowH), {0.5f, 0.5f}, 0,
                           font.Size, static_cast<unsigned>(font.Color), font.Bold, font.Italic, font.Underline, 1.0f);
            y += rowH + spG;
        }
        // Moves on by the fixed column width and one pad, whatever the length of the series name.
        x += pad + colW;
    }
}
