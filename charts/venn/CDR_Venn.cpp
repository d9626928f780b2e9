// The Venn chart drawer: area-proportional circles for two or three sets,
// their fit into the pane, the set labels and the region numbers.
#include "charts/venn/CDR_Venn.h"

#include <algorithm>
#include <cmath>

#include "charts/base/CLO_Base.h"
#include "data/looks/VennPlacement.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UIShapes.h"

namespace {

constexpr int kCircleSegments = 50;

} // namespace

CDR_Venn::CDR_Venn(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_Venn";
    // Null when there is no layout or it is of another type. DrawVenn stops in that case, and the
    // private label methods that use the pointer unchecked are reached only through it.
    VennLayout = layout ? dynamic_cast<CLO_Venn*>(layout->GetSelf()) : nullptr;
}

CDR_Venn::~CDR_Venn() = default;

void CDR_Venn::DrawPane()
{
    DrawContentBB();
    DrawVenn();
    DrawTitle();
    DrawLegend();
}

// ---- Geometry ----

VennTolerances CDR_Venn::Tolerances() const { return {Epsilon, MinArea, AreaNorm}; }

float CDR_Venn::FindIntersectionArea(const float& r1, const float& r2, const float& d)
{
    return VennSharedArea(r1, r2, d, Epsilon);
}

float CDR_Venn::brentq(const float& r1, const float& r2, const float& target, float xtol, float rtol, int maxIter)
{
    return VennBrent(r1, r2, target, xtol, rtol, maxIter, Epsilon);
}

float CDR_Venn::CenterDistance(float r1, float r2, const float& target, float correction)
{
    return VennCentreDistance(r1, r2, target, correction, Epsilon);
}

std::vector<glm::vec2> CDR_Venn::CenterOfMass(std::vector<glm::vec2> centres, std::vector<float> radii)
{
    return VennCentreOfMass(std::move(centres), radii, Epsilon);
}

void CDR_Venn::FitTriangle(float (&distances)[3]) { VennFitTriangle(distances); }

std::vector<glm::vec2> CDR_Venn::GenericVenn3Positioning(std::vector<float> distances)
{
    // Without a layout the triangle is not flipped.
    return VennTriangleCentres(std::move(distances), VennLayout && VennLayout->Format.FlipVenn3);
}

std::vector<glm::vec2> CDR_Venn::CircleIntersection(std::vector<glm::vec2> centres, std::vector<float> radii)
{
    // The result has two entries in every case, so a caller may index both without checking the
    // size.
    std::vector<glm::vec2> points(2, glm::vec2(0.0f));
    if (centres.size() < 2 || radii.size() < 2)
        return points;
    glm::vec2 a, b;
    if (VennCrossingPoints(centres[0], radii[0], centres[1], radii[1], Epsilon, a, b))
        points = {a, b};
    return points;
}

// Has as many entries as RegionValues, each looked up through VD. RegionValues {10, 20, 5} with
// RegionOrder {1, 0, 2} gives {20, 10, 5}.
std::vector<int32_t> CDR_Venn::Counts() const
{
    std::vector<int32_t> counts;
    const size_t n = VennLayout ? VennLayout->RegionValues.size() : 0;
    for (size_t i = 0; i < n; ++i)
        counts.push_back(VD(static_cast<int>(i)));
    return counts;
}

void CDR_Venn::ComputeVenn2(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii)
{
    VennCircles circles = VennTwoCircles(Counts(), VennLayout ? VennLayout->Format.RadiusScale : 1.0f, Tolerances());
    areas = std::move(circles.areas);
    centers = std::move(circles.centres);
    radii = std::move(circles.radii);
}

void CDR_Venn::ComputeVenn3(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii)
{
    std::vector<int32_t> counts = Counts();
    // Guarantees the seven entries of a three-set diagram, even without a layout, when Counts is
    // empty.
    counts.resize(7, 0);
    VennCircles circles = VennThreeCircles(counts, VennLayout ? VennLayout->Format.RadiusScale : 1.0f,
                                           VennLayout && VennLayout->Format.FlipVenn3,
                                           VennLayout && VennLayout->FlipLoneCircle, Tolerances());
    areas = std::move(circles.areas);
    centers = std::move(circles.centres);
    radii = std::move(circles.radii);
}

// ---- Labels ----

int32_t CDR_Venn::VD(int i) const
{
    // Both the position and the region it leads to are checked, so an order list that is too short
    // or points outside the values yields 0 instead of a bad read.
    if (!VennLayout || i < 0 || static_cast<size_t>(i) >= VennLayout->RegionOrder.size())
        return 0;
    const int32_t region = VennLayout->RegionOrder[static_cast<size_t>(i)];
    const std::vector<int32_t>& values = VennLayout->RegionValues;
    return region >= 0 && static_cast<size_t>(region) < values.size() ? values[static_cast<size_t>(region)] : 0;
}

std::string CDR_Venn::VL(int i) const
{
    if (!VennLayout || i < 0 || static_cast<size_t>(i) >= VennLayout->RegionOrder.size())
        return {};
    // The first entries of RegionOrder serve for the circles as well: with {1, 0, 2}, circle 0
    // carries the name SetNames[1], matching the count VD(0) takes from region 1.
    const int32_t set = VennLayout->RegionOrder[static_cast<size_t>(i)];
    const std::vector<std::string>& names = VennLayout->SetNames;
    return set >= 0 && static_cast<size_t>(set) < names.size() ? names[static_cast<size_t>(set)] : std::string();
}

int32_t CDR_Venn::SetTotal(int circle) const
{
    std::vector<int32_t> counts = Counts();
    // Any length other than 7 is treated as a two-set diagram and cut or padded to 3, so the total
    // is computed over either 3 or 7 counts.
    if (counts.size() != 7)
        counts.resize(3, 0);
    return VennSetTotal(counts, circle);
}

// Kind 1 is the set's name and kind 2 its total; any other kind gives an empty text.
std::string CDR_Venn::SetLabelText(int kind, int circle) const
{
    if (kind == 1)
        return VL(circle);
    if (kind == 2)
        return std::to_string(SetTotal(circle));
    return {};
}

// Leaves its result in SetLabel and SetLabelPrimary, which DrawSetLabel then draws. The two calls
// must follow each other for the same circle, or the wrong label is drawn.
glm::vec2 CDR_Venn::MeasureSetLabel(int circle)
{
    const VennFormat& f = VennLayout->Format;
    // A missing entry in LabelTypes counts as kind 0, which has no text.
    const int primaryKind = f.LabelTypes.size() > 0 ? f.LabelTypes[0] : 0;
    const int secondaryKind = f.LabelTypes.size() > 1 ? f.LabelTypes[1] : 0;
    SetLabelPrimary = SetLabelText(primaryKind, circle);
    MeasureDataLabels(SetLabel, SetLabelPrimary, f.PrimarySep, f.PrimaryFont,
                      {SetLabelText(secondaryKind, circle), std::string()}, f.SecondarySep, f.SecondaryFont,
                      f.Reverse, true);
    return SetLabel.TotalSize;
}

void CDR_Venn::DrawSetLabel(int circle, glm::vec2 pos)
{
    // A label without text is not recorded in PlacedLabels either.
    if (!SetLabel.HasText)
        return;
    DrawDataLabels(pos, SetLabel, VennLayout->Format.FontAlignment, false);
    PlacedLabel placed;
    placed.Text = SetLabelPrimary;
    placed.Circle = circle;
    placed.TopLeft = pos;
    placed.Size = SetLabel.TotalSize;
    PlacedLabels.push_back(placed);
}

glm::vec2 CDR_Venn::RegionNumberSize(int position)
{
    // Must measure the same text in the same font as DrawRegionNumber draws, because PlaceTexts
    // shifts the number by this size.
    const FontOptions& font = VennLayout->Format.PrimaryFont;
    return GetTextDimGlobal(std::to_string(VD(position)), font.Font, font.Size, font.Bold, font.Italic);
}

void CDR_Venn::DrawRegionNumber(int position, glm::vec2 pos)
{
    const FontOptions& font = VennLayout->Format.PrimaryFont;
    const std::string text = std::to_string(VD(position));
    DrawTextGlobal(text, pos, {0.0f, 0.0f}, font.Font, font.Size, static_cast<unsigned>(font.Color), font.Bold,
                   font.Italic, font.Underline, 1.0f);
    PlacedLabel placed;
    placed.Text = text;
    placed.Position = position;
    placed.TopLeft = pos;
    placed.Size = GetTextDimGlobal(text, font.Font, font.Size, font.Bold, font.Italic);
    PlacedLabels.push_back(placed);
}

void CDR_Venn::PlaceTexts(const std::vector<VennText>& texts, glm::vec2 sourceMin, glm::vec2 span, const ImRect& fitted)
{
    const glm::vec2 origin(fitted.Min.x, fitted.Min.y), size(fitted.GetWidth(), fitted.GetHeight());
    for (const VennText& text : texts) {
        // Takes the point as a fraction of the diagram's box and applies it to the fitted box.
        // With sourceMin (-2, -1), span (8, 4) and a fitted box of 400 by 200 at (100, 50), the
        // point (2, 1) lies at (0.5, 0.5) and lands on (300, 150). Both parts of span must be
        // above zero, which DrawVenn checks.
        const glm::vec2 at = origin + (text.at - sourceMin) / span * size;
        // The shift is a share of the text's own size: a share of -0.5 each way centres it on the
        // point. MeasureSetLabel runs while the arguments are worked out, so SetLabel already
        // belongs to this circle when DrawSetLabel starts.
        if (text.circle >= 0)
            DrawSetLabel(text.circle, at + text.shares * MeasureSetLabel(text.circle));
        else
            DrawRegionNumber(text.position, at + text.shares * RegionNumberSize(text.position));
    }
}

// ---- Frame ----

void CDR_Venn::DrawVenn()
{
    // Cleared before any early return, so a frame that draws nothing leaves no labels from the
    // frame before.
    PlacedLabels.clear();
    if (!VennLayout)
        return;
    CLO_Venn& venn = *VennLayout;
    const ImRect chart = ContentToGlobalSpace(ChartArea);
    // Two sets have 3 regions and three sets have 7, so the number of values picks the diagram.
    if (venn.RegionValues.size() == 3)
        ComputeVenn2(Areas, Centers, Radii);
    else if (venn.RegionValues.size() == 7)
        ComputeVenn3(Areas, Centers, Radii);
    // The loops below index Centers by the length of Radii.
    if (Centers.size() < Radii.size())
        return;

    // Room for the set labels on every side: the largest name.
    glm::vec2 margin(0.0f);
    const FontOptions& font = venn.Format.PrimaryFont;
    for (size_t i = 0; i < venn.SetNames.size(); ++i) {
        const glm::vec2 size = GetTextDimGlobal(VL(static_cast<int>(i)), font.Font, font.Size, font.Bold, font.Italic);
        // Width and height are taken separately and may come from different names: sizes of 80 by
        // 12 and 60 by 14 give a margin of 80 by 14.
        margin = {std::max(margin.x, size.x), std::max(margin.y, size.y)};
    }
    const float mw = GlobalToContentSpace(margin.x), mh = GlobalToContentSpace(margin.y);

    ImRect source = EmptyBox();
    for (size_t i = 0; i < Radii.size(); ++i) {
        // Two opposite corners of the square around each circle are enough to make the box enclose
        // the whole circle.
        source.Add(ImVec2(Centers[i].x - Radii[i], Centers[i].y - Radii[i]));
        source.Add(ImVec2(Centers[i].x + Radii[i], Centers[i].y + Radii[i]));
    }
    source.Min.x -= mw;
    source.Max.x += mw;
    source.Min.y -= mh;
    source.Max.y += mh;
    // The margin is taken off the target as well as added around the diagram above.
    const ImRect target = ContentToGlobalSpace(
        ImRect(ChartArea.Min.x + mw, ChartArea.Min.y + mh, ChartArea.Max.x - mw, ChartArea.Max.y - mh));
    // Set back to 1 each frame before the fit; the radii are multiplied by it further down.
    DrawScale = 1.0f;
    const ImRect fitted = UILib::RescaleToFitBox(source, target, DrawScale);
    const glm::vec2 span(source.GetWidth(), source.GetHeight());
    // Written as a negated comparison so that a NaN span is refused along with zero and negative
    // ones. The divisions by span below depend on it.
    if (!(span.x > 0.0f) || !(span.y > 0.0f))
        return;
    // The texts are placed in the diagram's own units and carried along with it.
    VennCircles diagram{Areas, Centers, Radii};
    // Has to run before the centres and radii are turned into pixels, because the text points are
    // expressed in the diagram's units.
    const std::vector<VennText> texts =
        VennTexts(diagram, Counts(), venn.Format.LabelShift, venn.Format.FlipVenn3, Epsilon);
    const glm::vec2 sourceMin(source.Min.x, source.Min.y);
    // The same mapping as in PlaceTexts, which keeps texts and circles together. The lists are
    // overwritten in place, and the compute call of the next frame replaces them with diagram
    // units again.
    for (glm::vec2& centre : Centers) {
        const glm::vec2 t = (centre - sourceMin) / span;
        centre = glm::vec2(fitted.Min.x, fitted.Min.y) + t * glm::vec2(fitted.GetWidth(), fitted.GetHeight());
    }
    for (float& radius : Radii)
        radius *= DrawScale;

    const LayoutOptions& options = venn.Details.Layout;
    // Fill and border are painted before the circles, so that the circles lie on top of them.
    if (options.HasChartFill && options.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(chart, options.ChartFill.Color, options.ChartFill.Alpha);
    if (options.HasChartBorder && options.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(chart, options.ChartBorder.Color, ContentToGlobalSpace(options.ChartBorder.Size),
                                    options.ChartBorder.Alpha);

    // With any other number of circles the pane keeps its fill and border but gets neither circles
    // nor texts.
    if (Radii.size() != 2 && Radii.size() != 3)
        return;
    for (size_t i = 0; i < Radii.size(); ++i) {
        // A circle without a legend colour is painted with colour 0.
        const int colour = i < venn.LegendColors.size() ? venn.LegendColors[i] : 0;
        UILib::UIAddGlobalCircleAlpha(Centers[i].x, Centers[i].y, Radii[i], colour, true, venn.Format.FillAlpha, 1.0f,
                                      kCircleSegments);
    }
    // Comes last so that the filled circles do not cover the texts.
    PlaceTexts(texts, sourceMin, span, fitted);
}
