// The bar chart drawer: bar placement, rounded bar shapes, value-label boxes
// and the frame that draws them.
#include "charts/bar/CDR_Bar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "charts/base/CLO_Base.h"
#include "data/looks/BarEnvelope.h"
#include "data/records/ChartScales.h"
#include "ui/context/ColorThemes.h"
#include "ui/draw/UIArcs.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace {

// Places the bars of a bar chart and paints them with grid, axes, labels and titles. In a frame,
// Draw2DChart sizes the plot, has PlaceBars turn the values into screen boxes without painting,
// and then paints those boxes with the shape methods while noting a text and a box for the value
// labels. The labels are painted in a later pass, so they lie above the axis lines. Bars too thin
// to show singly are folded into pixel columns, without rounding or value labels. Counts, arc
// detail and the selected font are members set on the way, so the order of steps matters.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRoundOn = 1e-5;

// A rounding at or below the threshold counts as a square end, which lets a plain bar go out as a
// single quad.
bool RoundOn(float r) { return static_cast<double>(r) > kRoundOn; }

// The shape of one end of a bar; limit is how far the end may reach along
// the bar (half the length when the other end is rounded too).
CDR_Bar::BarEnd EndFor(float thickness, float limit, float r)
{
    // A bar 20 thick with r = 1 gets a semicircle of radius 10 when at least 10 is free along it.
    // With a limit of 6 it falls back to corners of min(6, 10) = 6, and with r = 0.5 and enough
    // room the corners are 5. The radius never exceeds the limit, which keeps two rounded ends
    // from overlapping.
    CDR_Bar::BarEnd end;
    if (!RoundOn(r))
        return end;
    const float half = thickness / 2.0f;
    if (r >= 1.0f && half <= limit) {
        end.Shape = CDR_Bar::BarEnd::Semicircle;
        end.Radius = half;
        return end;
    }
    end.Shape = CDR_Bar::BarEnd::Corners;
    end.Radius = std::min(limit, thickness * r / 2.0f);
    return end;
}

// Fraction of the bar's extent, 0 for a bar without extent.
float Share(float part, float whole) { return whole > 0.0f ? std::clamp(part / whole, 0.0f, 1.0f) : 0.0f; }

int Blend(int from, int to, float t) { return UILib::UIGetBlendClr({from, to}, t); }

} // namespace

// TypeName has to differ from the base's value, or Draw would show the placeholder instead of
// calling DrawPane. BarLayout stays null when the layout is missing or of another type, and
// Draw2DChart then paints nothing.
CDR_Bar::CDR_Bar(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                 float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    BarLayout = layout ? dynamic_cast<CLO_Bar*>(layout->GetSelf()) : nullptr;
    TypeName = "CDR_Bar";
    if (BarLayout) {
        // The titles hold pointers into the layout's Format, so a text or position written through
        // them lands in the chart's own format. The layout must therefore outlive their use.
        BarChartFormat& format = BarLayout->Format;
        XAxisTitle.Id = SheetName + "_XAxisTitle";
        XAxisTitle.Text = &format.AxisX.Title;
        XAxisTitle.TextFont = &format.AxisX.TitleFont;
        XAxisTitle.TextPos = &format.AxisX.TitlePos;
        YAxisTitle.Id = SheetName + "_YAxisTitle";
        YAxisTitle.Text = &format.AxisY.Title;
        YAxisTitle.TextFont = &format.AxisY.TitleFont;
        YAxisTitle.TextPos = &format.AxisY.TitlePos;
    }
    YAxisTitle.Vertical = true;
}

CDR_Bar::~CDR_Bar() = default;

// Dear ImGui paints in call order, so the legend and the title come after the plot they may
// overlap.
void CDR_Bar::DrawPane()
{
    DrawContentBB();
    Draw2DChart();
    DrawLegend();
    DrawTitle();
}

// ---- Shapes ----

void CDR_Bar::ChooseEnds(float thickness, float length, float r1, float r2, BarEnd& first, BarEnd& second)
{
    // Two rounded ends share the length, half each; a single one may use all of it. With length
    // 30, thickness 40 and r = 1 at both ends, the limit is 15 and a semicircle of 20 does not
    // fit, so both get corners of 15 and meet in the middle. With one rounded end the semicircle
    // of 20 fits.
    const bool bothOn = RoundOn(r1) && RoundOn(r2);
    const float limit = bothOn ? length / 2.0f : length;
    first = EndFor(thickness, limit, r1);
    second = EndFor(thickness, limit, r2);
}

// Screen y grows downwards, so angles run clockwise: 0 is right, half pi is down, pi is left and
// 1.5 pi is up. The stops go from the smaller to the larger coordinate along the axis, 0 for x and
// 1 for y.
void CDR_Bar::DrawEndSector(glm::vec2 centre, float radius, double from, double to, const std::vector<int>& stops,
                            int axis, float alpha, int segments, int rings)
{
    if (radius <= 0.0f)
        return;
    UILib::UIDrawGradientArcAlpha(centre, radius, from, to, stops, axis, alpha, segments, rings);
}

// c1, a1 and r1 belong to the top, c2, a2 and r2 to the bottom. The bar is built from a top end
// down to yT, a bottom end from yB and a body between them. The pieces take their colours from one
// gradient over the full height, so the joins match.
void CDR_Bar::DrawVerticalBar(const ImRect& r, int c1, int c2, float a1, float a2, float r1, float r2)
{
    const float w = r.GetWidth(), h = r.GetHeight();
    // Written as a negated test so that a NaN size is rejected together with zero and negative
    // ones.
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    const glm::vec2 tl(r.Min.x, r.Min.y), tr(r.Max.x, r.Min.y), br(r.Max.x, r.Max.y), bl(r.Min.x, r.Max.y);
    BarEnd top, bottom;
    ChooseEnds(w, h, r1, r2, top, bottom);
    if (top.Shape == BarEnd::None && bottom.Shape == BarEnd::None) {
        UILib::UIAddQuadPrim(tl, tr, br, bl, c1, c1, c2, c2, a1, a1, a2, a2);
        return;
    }
    float yT = r.Min.y, yB = r.Max.y;
    const float midX = (r.Min.x + r.Max.x) / 2.0f;
    if (top.Shape == BarEnd::Semicircle) {
        yT = r.Min.y + top.Radius;
        // The colour at the join is the gradient's colour at that depth: with height 100 and
        // radius 10 it lies 10% of the way from c1 to c2. The body starts with the same colour.
        DrawEndSector({midX, yT}, top.Radius, kPi, 2 * kPi, {c1, Blend(c1, c2, Share(top.Radius, h))}, 1, a1,
                      ArcSegments, ArcRings);
    } else if (top.Shape == BarEnd::Corners) {
        const float rr = top.Radius;
        yT = r.Min.y + rr;
        const int cT = Blend(c1, c2, Share(rr, h));
        DrawEndSector({r.Min.x + rr, yT}, rr, kPi, 1.5 * kPi, {c1, cT}, 1, a1, QuarterSegments, ArcRings);
        DrawEndSector({r.Max.x - rr, yT}, rr, 1.5 * kPi, 2 * kPi, {c1, cT}, 1, a1, QuarterSegments, ArcRings);
        // A strip one pixel high, centred on the top edge, rises from alpha 0 to a1 and softens
        // the flat stretch between the corners. The fill after it starts half a pixel lower, so
        // the two do not overlap.
        UILib::UIAddQuadPrim({r.Min.x + rr, r.Min.y - 0.5f}, {r.Max.x - rr, r.Min.y - 0.5f},
                             {r.Max.x - rr, r.Min.y + 0.5f}, {r.Min.x + rr, r.Min.y + 0.5f}, c1, c1, c1, c1, 0.0f,
                             0.0f, a1, a1);
        UILib::UIAddQuadPrim({r.Min.x + rr, r.Min.y + 0.5f}, {r.Max.x - rr, r.Min.y + 0.5f}, {r.Max.x - rr, yT},
                             {r.Min.x + rr, yT}, c1, c1, cT, cT, a1, a1, a1, a1);
    }
    if (bottom.Shape == BarEnd::Semicircle) {
        yB = r.Max.y - bottom.Radius;
        // Here the share is measured from the bottom, so the join colour is blended from c2 back
        // towards c1.
        DrawEndSector({midX, yB}, bottom.Radius, 0.0, kPi, {Blend(c2, c1, Share(bottom.Radius, h)), c2}, 1, a2,
                      ArcSegments, ArcRings);
    } else if (bottom.Shape == BarEnd::Corners) {
        const float rr = bottom.Radius;
        yB = r.Max.y - rr;
        const int cB = Blend(c2, c1, Share(rr, h));
        DrawEndSector({r.Min.x + rr, yB}, rr, 0.5 * kPi, kPi, {cB, c2}, 1, a2, QuarterSegments, ArcRings);
        DrawEndSector({r.Max.x - rr, yB}, rr, 0.0, 0.5 * kPi, {cB, c2}, 1, a2, QuarterSegments, ArcRings);
        UILib::UIAddQuadPrim({r.Min.x + rr, r.Max.y - 0.5f}, {r.Max.x - rr, r.Max.y - 0.5f},
                             {r.Max.x - rr, r.Max.y + 0.5f}, {r.Min.x + rr, r.Max.y + 0.5f}, c2, c2, c2, c2, a2, a2,
                             0.0f, 0.0f);
        UILib::UIAddQuadPrim({r.Min.x + rr, yB}, {r.Max.x - rr, yB}, {r.Max.x - rr, r.Max.y - 0.5f},
                             {r.Min.x + rr, r.Max.y - 0.5f}, cB, cB, c2, c2, a2, a2, a2, a2);
    }
    // Two ends can use up the height: 30 high with radii of 15 gives yT = yB, and no body is left
    // to draw.
    if (yB <= yT)
        return;
    // A square end has yT at the top or yB at the bottom, so its share is 0 and the plain end
    // colour comes out.
    const int cT = Blend(c1, c2, Share(yT - r.Min.y, h));
    const int cB = Blend(c2, c1, Share(r.Max.y - yB, h));
    // The body stops half a pixel short of both sides. The two strips after it cover the pixel
    // around each side edge and fade outwards to alpha 0. Points, colours and alphas all go top
    // left, top right, bottom right, bottom left.
    UILib::UIAddQuadPrim({r.Min.x + 0.5f, yT}, {r.Max.x - 0.5f, yT}, {r.Max.x - 0.5f, yB}, {r.Min.x + 0.5f, yB}, cT,
                         cT, cB, cB, a1, a1, a2, a2);
    UILib::UIAddQuadPrim({r.Min.x - 0.5f, yT}, {r.Min.x + 0.5f, yT}, {r.Min.x + 0.5f, yB}, {r.Min.x - 0.5f, yB}, cT,
                         cT, cB, cB, 0.0f, a1, a2, 0.0f);
    UILib::UIAddQuadPrim({r.Max.x - 0.5f, yT}, {r.Max.x + 0.5f, yT}, {r.Max.x + 0.5f, yB}, {r.Max.x - 0.5f, yB}, cT,
                         cT, cB, cB, a1, 0.0f, 0.0f, a2);
}

// The colours and the radii run in opposite directions: c1 and a1 are the left end, but r1 rounds
// the right end and r2 the left. This lets the caller pass the far end of a positive bar as r1 in
// both orientations.
void CDR_Bar::DrawHorizontalBar(const ImRect& r, int c1, int c2, float a1, float a2, float r1, float r2)
{
    const float t = r.GetHeight(), l = r.GetWidth();
    if (!(t > 0.0f) || !(l > 0.0f))
        return;
    const glm::vec2 tl(r.Min.x, r.Min.y), tr(r.Max.x, r.Min.y), br(r.Max.x, r.Max.y), bl(r.Min.x, r.Max.y);
    BarEnd right, left;
    ChooseEnds(t, l, r1, r2, right, left);
    if (right.Shape == BarEnd::None && left.Shape == BarEnd::None) {
        UILib::UIAddQuadPrim(tl, tr, br, bl, c1, c2, c2, c1, a1, a2, a2, a1);
        return;
    }
    float xL = r.Min.x, xR = r.Max.x;
    const float midY = (r.Min.y + r.Max.y) / 2.0f;
    constexpr int kRings = 10;
    if (right.Shape == BarEnd::Semicircle) {
        xR = r.Max.x - right.Radius;
        // The sector runs past 2 pi so that the start angle stays below the end angle while it
        // sweeps through the right-hand side.
        DrawEndSector({xR, midY}, right.Radius, 1.5 * kPi, 2.5 * kPi, {Blend(c2, c1, Share(right.Radius, l)), c2}, 0,
                      a2, ArcSegments, kRings);
    } else if (right.Shape == BarEnd::Corners) {
        const float rr = right.Radius;
        xR = r.Max.x - rr;
        const int cR = Blend(c2, c1, Share(rr, l));
        DrawEndSector({xR, r.Min.y + rr}, rr, 1.5 * kPi, 2 * kPi, {cR, c2}, 0, a2, QuarterSegments, kRings);
        DrawEndSector({xR, r.Max.y - rr}, rr, 0.0, 0.5 * kPi, {cR, c2}, 0, a2, QuarterSegments, kRings);
        // The same softening strip as on a vertical bar, turned to the right edge: it is one pixel
        // wide and its outer side has alpha 0.
        UILib::UIAddQuadPrim({r.Max.x - 0.5f, r.Min.y + rr}, {r.Max.x + 0.5f, r.Min.y + rr},
                             {r.Max.x + 0.5f, r.Max.y - rr}, {r.Max.x - 0.5f, r.Max.y - rr}, cR, c2, c2, cR, a2, 0.0f,
                             0.0f, a2);
        UILib::UIAddQuadPrim({xR, r.Min.y + rr}, {r.Max.x - 0.5f, r.Min.y + rr}, {r.Max.x - 0.5f, r.Max.y - rr},
                             {xR, r.Max.y - rr}, cR, c2, c2, cR, a2, a2, a2, a2);
    }
    if (left.Shape == BarEnd::Semicircle) {
        xL = r.Min.x + left.Radius;
        DrawEndSector({xL, midY}, left.Radius, 0.5 * kPi, 1.5 * kPi, {c1, Blend(c1, c2, Share(left.Radius, l))}, 0,
                      a1, ArcSegments, kRings);
    } else if (left.Shape == BarEnd::Corners) {
        const float rr = left.Radius;
        xL = r.Min.x + rr;
        const int cL = Blend(c1, c2, Share(rr, l));
        DrawEndSector({xL, r.Min.y + rr}, rr, kPi, 1.5 * kPi, {c1, cL}, 0, a1, QuarterSegments, kRings);
        DrawEndSector({xL, r.Max.y - rr}, rr, 0.5 * kPi, kPi, {c1, cL}, 0, a1, QuarterSegments, kRings);
        UILib::UIAddQuadPrim({r.Min.x - 0.5f, r.Min.y + rr}, {r.Min.x + 0.5f, r.Min.y + rr},
                             {r.Min.x + 0.5f, r.Max.y - rr}, {r.Min.x - 0.5f, r.Max.y - rr}, c1, cL, cL, c1, 0.0f, a1,
                             a1, 0.0f);
        UILib::UIAddQuadPrim({r.Min.x + 0.5f, r.Min.y + rr}, {xL, r.Min.y + rr}, {xL, r.Max.y - rr},
                             {r.Min.x + 0.5f, r.Max.y - rr}, c1, cL, cL, c1, a1, a1, a1, a1);
    }
    if (xR <= xL)
        return;
    // With width 200 and a left radius of 20, cL lies 10% of the way from c1 to c2, matching the
    // colour where the left end stopped.
    const int cL = Blend(c1, c2, Share(xL - r.Min.x, l));
    const int cR = Blend(c2, c1, Share(r.Max.x - xR, l));
    UILib::UIAddQuadPrim({xL, r.Min.y + 0.5f}, {xR, r.Min.y + 0.5f}, {xR, r.Max.y - 0.5f}, {xL, r.Max.y - 0.5f}, cL,
                         cR, cR, cL, a1, a2, a2, a1);
    UILib::UIAddQuadPrim({xL, r.Min.y - 0.5f}, {xR, r.Min.y - 0.5f}, {xR, r.Min.y + 0.5f}, {xL, r.Min.y + 0.5f}, cL,
                         cR, cR, cL, 0.0f, 0.0f, a2, a1);
    UILib::UIAddQuadPrim({xL, r.Max.y - 0.5f}, {xR, r.Max.y - 0.5f}, {xR, r.Max.y + 0.5f}, {xL, r.Max.y + 0.5f}, cL,
                         cR, cR, cL, a1, a2, 0.0f, 0.0f);
}

// Theme weights take the place of the two colours: 1 at the top edge, 0 at the bottom. There is no
// shortcut for square ends, because both end blocks are then skipped and the body covers the full
// height.
void CDR_Bar::DrawVerticalBar(const ImRect& r, Blocks::ColorThemeBlender& theme, float a1, float a2, float r1,
                              float r2)
{
    const float w = r.GetWidth(), h = r.GetHeight();
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    BarEnd top, bottom;
    ChooseEnds(w, h, r1, r2, top, bottom);
    float yT = r.Min.y, yB = r.Max.y;
    const float midX = (r.Min.x + r.Max.x) / 2.0f;
    if (top.Shape != BarEnd::None) {
        yT = r.Min.y + top.Radius;
        const float k = Share(top.Radius, h);
        // With height 100 and radius 10, k is 0.1, so the end runs from weight 1.0 to 0.9 and the
        // body goes on from 0.9. The function holds the theme by reference and is used just within
        // this call.
        const std::function<int(float)> at = [&theme, k](float t) { return theme.GetColorFromWeight(1.0f - k * t); };
        if (top.Shape == BarEnd::Semicircle) {
            UILib::UIDrawGradientArcAlpha({midX, yT}, top.Radius, kPi, 2 * kPi, at, 1, a1, ArcSegments, ArcRings);
        } else {
            const float rr = top.Radius;
            UILib::UIDrawGradientArcAlpha({r.Min.x + rr, yT}, rr, kPi, 1.5 * kPi, at, 1, a1, QuarterSegments, ArcRings);
            UILib::UIDrawGradientArcAlpha({r.Max.x - rr, yT}, rr, 1.5 * kPi, 2 * kPi, at, 1, a1, QuarterSegments,
                                          ArcRings);
            theme.DrawGradientBB(ImRect(r.Min.x + rr, r.Min.y + 0.5f, r.Max.x - rr, yT), 1, 10, 1.0f, 1.0f - k, a1,
                                 a1, false);
        }
    }
    if (bottom.Shape != BarEnd::None) {
        yB = r.Max.y - bottom.Radius;
        const float k = Share(bottom.Radius, h);
        // The mirror case: the weight starts at k where the body ends and reaches 0 at the bottom
        // edge.
        const std::function<int(float)> at = [&theme, k](float t) { return theme.GetColorFromWeight((1.0f - t) * k); };
        if (bottom.Shape == BarEnd::Semicircle) {
            UILib::UIDrawGradientArcAlpha({midX, yB}, bottom.Radius, 0.0, kPi, at, 1, a2, ArcSegments, ArcRings);
        } else {
            const float rr = bottom.Radius;
            UILib::UIDrawGradientArcAlpha({r.Min.x + rr, yB}, rr, 0.5 * kPi, kPi, at, 1, a2, QuarterSegments, ArcRings);
            UILib::UIDrawGradientArcAlpha({r.Max.x - rr, yB}, rr, 0.0, 0.5 * kPi, at, 1, a2, QuarterSegments, ArcRings);
            theme.DrawGradientBB(ImRect(r.Min.x + rr, yB, r.Max.x - rr, r.Max.y - 0.5f), 1, 10, k, 0.0f, a2, a2,
                                 false);
        }
    }
    if (yB > yT)
        theme.DrawGradientBB(ImRect(r.Min.x, yT, r.Max.x, yB), 1, 10, 1.0f - Share(yT - r.Min.y, h),
                             Share(r.Max.y - yB, h), a1, a2, true);
}

// Weights run from 0 at the left edge to 1 at the right. As in the two-colour version, r1 rounds
// the right end and r2 the left.
void CDR_Bar::DrawHorizontalBar(const ImRect& r, Blocks::ColorThemeBlender& theme, float a1, float a2, float r1,
                                float r2)
{
    const float t = r.GetHeight(), l = r.GetWidth();
    if (!(t > 0.0f) || !(l > 0.0f))
        return;
    BarEnd right, left;
    ChooseEnds(t, l, r1, r2, right, left);
    float xL = r.Min.x, xR = r.Max.x;
    const float midY = (r.Min.y + r.Max.y) / 2.0f;
    if (right.Shape != BarEnd::None) {
        xR = r.Max.x - right.Radius;
        const float k = Share(right.Radius, l);
        // With width 200 and radius 20 the weight goes from 0.9 at the join to 1.0 at the right
        // edge.
        const std::function<int(float)> at = [&theme, k](float p) { return theme.GetColorFromWeight(k * p + 1 - k); };
        if (right.Shape == BarEnd::Semicircle) {
            UILib::UIDrawGradientArcAlpha({xR, midY}, right.Radius, 1.5 * kPi, 2.5 * kPi, at, 0, a2, ArcSegments,
                                          ArcRings);
        } else {
            const float rr = right.Radius;
            UILib::UIDrawGradientArcAlpha({xR, r.Min.y + rr}, rr, 1.5 * kPi, 2 * kPi, at, 0, a2, QuarterSegments,
                                          ArcRings);
            UILib::UIDrawGradientArcAlpha({xR, r.Max.y - rr}, rr, 0.0, 0.5 * kPi, at, 0, a2, QuarterSegments, ArcRings);
            theme.DrawGradientBB(ImRect(xR, r.Min.y + rr, r.Max.x - 0.5f, r.Max.y - rr), 0, 10, 1.0f - k, 1.0f, a2,
                                 a2, false);
        }
    }
    if (left.Shape != BarEnd::None) {
        xL = r.Min.x + left.Radius;
        const float k = Share(left.Radius, l);
        const std::function<int(float)> at = [&theme, k](float p) { return theme.GetColorFromWeight(k * p); };
        if (left.Shape == BarEnd::Semicircle) {
            UILib::UIDrawGradientArcAlpha({xL, midY}, left.Radius, 0.5 * kPi, 1.5 * kPi, at, 0, a1, ArcSegments,
                                          ArcRings);
        } else {
            const float rr = left.Radius;
            UILib::UIDrawGradientArcAlpha({xL, r.Min.y + rr}, rr, kPi, 1.5 * kPi, at, 0, a1, QuarterSegments, ArcRings);
            UILib::UIDrawGradientArcAlpha({xL, r.Max.y - rr}, rr, 0.5 * kPi, kPi, at, 0, a1, QuarterSegments, ArcRings);
            theme.DrawGradientBB(ImRect(r.Min.x + 0.5f, r.Min.y + rr, xL, r.Max.y - rr), 0, 10, 0.0f, k, a1, a1,
                                 false);
        }
    }
    // The body takes the weights that the ends left over. With a radius of 20 at both ends of a
    // bar 200 wide it runs from 0.1 to 0.9; with square ends it runs from 0 to 1.
    if (xR > xL)
        theme.DrawGradientBB(ImRect(xL, r.Min.y, xR, r.Max.y), 0, 10, Share(xL - r.Min.x, l),
                             1.0f - Share(r.Max.x - xR, l), a1, a2, true);
}

// ---- Value-label boxes ----

ImRect CDR_Bar::GetLabelBBUp(glm::vec2 dim, const ImRect& bar, float s, bool inside)
{
    // Inside, s = 0 centres the label, 1 puts it at the top of the bar and -1 at the bottom.
    // Outside, with a bar 100 high and a label 20 high, s = 0 stands it on the top edge and each
    // further 0.1 lifts it by 20. Negative values push it down into the bar: centred at -0.5,
    // resting on the bottom at -1. The formulas meet at 0 and -0.5, so the label does not jump.
    const float w = dim.x, h = dim.y, H = bar.GetHeight();
    const float midX = (bar.Min.x + bar.Max.x) / 2.0f, midY = (bar.Min.y + bar.Max.y) / 2.0f;
    float y;
    if (inside)
        y = s >= 0 ? bar.Min.y + (1 - s) * (H - h) / 2 : midY + (-s * (H - h) - h) / 2;
    else if (s >= 0)
        y = bar.Min.y - h - 10 * s * h;
    else if (s >= -0.5f)
        y = bar.Min.y - h - s * (H + h);
    else
        y = midY + ((H - h) * (-2 * s - 1) - h) / 2;
    return UILib::GetBB(midX - w / 2, y, w, h);
}

ImRect CDR_Bar::GetLabelBBDown(glm::vec2 dim, const ImRect& bar, float s, bool inside)
{
    // Inside a bar the direction does not matter, so stacked negative segments share the upward
    // rule and s = 1 is the top there too.
    if (inside)
        return GetLabelBBUp(dim, bar, s, inside);
    const float w = dim.x, h = dim.y, H = bar.GetHeight();
    const float midX = (bar.Min.x + bar.Max.x) / 2.0f, midY = (bar.Min.y + bar.Max.y) / 2.0f;
    // The upward rule mirrored about the bar's middle: s = 0 hangs the label under the bottom
    // edge, -0.5 centres it and -1 puts it against the top edge from within.
    float y;
    if (s >= 0)
        y = bar.Max.y + 10 * s * h;
    else if (s >= -0.5f)
        y = bar.Max.y + s * (H + h);
    else
        y = midY - ((H - h) * (-2 * s - 1) + h) / 2;
    return UILib::GetBB(midX - w / 2, y, w, h);
}

// The sideways form of the upward rule, with a gap c between label and bar edge. With a bar 100
// wide starting at x = 0, a label 30 wide and c = 2, s = 0 gives x = -32, s = -0.5 gives the
// centred 35 and s = -1 gives 68, which leaves the gap of 2 to the right edge. Inside placement
// does not use the gap.
ImRect CDR_Bar::GetLabelBBLeft(glm::vec2 dim, const ImRect& bar, float s, bool inside, float c)
{
    const float w = dim.x, h = dim.y, W = bar.GetWidth();
    const float midX = (bar.Min.x + bar.Max.x) / 2.0f, midY = (bar.Min.y + bar.Max.y) / 2.0f;
    float x;
    if (inside)
        x = s >= 0 ? bar.Min.x + (1 - s) * (W - w) / 2 : midX + (-s * (W - w) - w) / 2;
    else if (s >= 0)
        x = bar.Min.x - w - c - 10 * s * w;
    else if (s >= -0.5f)
        x = bar.Min.x - w - c - 2 * s * ((W + w) / 2 + c);
    else
        x = midX - w / 2 + ((W - w) / 2 - c) * (-2 * s - 1);
    return UILib::GetBB(x, midY - h / 2, w, h);
}

// Mirrors the left-hand rule for bars that grow to the right. Inside placement is shared, so a
// positive s moves the label towards the left edge there as well.
ImRect CDR_Bar::GetLabelBBRight(glm::vec2 dim, const ImRect& bar, float s, bool inside, float c)
{
    if (inside)
        return GetLabelBBLeft(dim, bar, s, inside, c);
    const float w = dim.x, h = dim.y, W = bar.GetWidth();
    const float midX = (bar.Min.x + bar.Max.x) / 2.0f, midY = (bar.Min.y + bar.Max.y) / 2.0f;
    float x;
    if (s >= 0)
        x = bar.Max.x + c + 10 * s * w;
    else if (s >= -0.5f)
        x = bar.Max.x + c + 2 * s * ((W + w) / 2 + c);
    else
        x = midX - w / 2 - ((W - w) / 2 - c) * (-2 * s - 1);
    return UILib::GetBB(x, midY - h / 2, w, h);
}

// ---- Placement ----

std::vector<CDR_Bar::HighlightedBar> CDR_Bar::HighlightedBars(const CLO_Bar& layout)
{
    std::vector<HighlightedBar> out;
    const ChartBase& d = layout.Details;
    const int series = static_cast<int>(layout.Series.size());
    const int categories = std::max(layout.MaxSeriesLength, 0);
    if (series == 0 || categories == 0)
        return out;
    // The highlight slices are looked up against the last flat bar number, series times categories
    // minus 1.
    const int last = series * categories - 1;
    for (size_t k = 0; k < d.ColorHighlights.size(); ++k) {
        // The three lists may differ in length, so each index is checked before use. An entry also
        // needs its flag at 1 and a colour that is not negative.
        if (k >= d.UseHighlights.size() || k >= d.HighlightSlices.size() || d.UseHighlights[k] != 1 ||
            d.ColorHighlights[k] < 0)
            continue;
        // A flat number is split by the grouping. With 2 series and 3 categories, number 4 is
        // series 1, category 1 when GroupType is 1, and series 0, category 2 otherwise.
        const int idx = ChartBase::HighlightIndex(d.HighlightSlices[k], last);
        if (d.GroupType == 1)
            out.push_back({idx / categories, idx % categories, d.ColorHighlights[k]});
        else
            out.push_back({idx % series, idx / series, d.ColorHighlights[k]});
    }
    return out;
}

// Works in screen pixels and paints nothing. Without series or categories, or with a value range
// that is not positive, the returned placement has no bars and no spans. The result holds the
// bars' boxes, the category spans for the labels and the zero line, and the caller must paint the
// bars in the order given.
CDR_Bar::Placement CDR_Bar::PlaceBars(const CLO_Bar& layout, const ImRect& padG, const BarDisplayData& raceFrame)
{
    Placement out;
    const BarChartFormat& f = layout.Format;
    const ChartBase& d = layout.Details;
    const int numSeries = static_cast<int>(layout.Series.size());
    const int numCats = std::max(layout.MaxSeriesLength, 0);
    const int numBars = f.StackedBar ? numCats : numCats * numSeries;
    const double range = f.GridlineY.MaxBound - f.GridlineY.MinBound;
    if (numSeries == 0 || numCats == 0 || numBars == 0 || !(range > 0.0))
        return out;
    const bool horizontal = f.HorizontalBar;
    // lc is the plot's length along the categories and lv along the values. A horizontal chart
    // swaps width and height here, and later steps depend on this pair.
    const double lc = horizontal ? padG.GetHeight() : padG.GetWidth();
    const double lv = horizontal ? padG.GetWidth() : padG.GetHeight();
    const double scale = lv / range;
    const BarSpacing slots = BarSlots(lc, numSeries, numCats, f.StackedBar, d.GroupType, f.BarSize, d.Gaps);
    const double barW = slots.width, groupGap = slots.between;
    const BarRun firstRun = BarRunOf(slots, numSeries, numCats, f.StackedBar, d.GroupType, 0);
    const double categoryStep = firstRun.step;
    // The distance between neighbouring series is measured from the first two runs. A single
    // series has no second run to ask for, hence the 0.
    const double seriesStep =
        numSeries > 1 ? BarRunOf(slots, numSeries, numCats, f.StackedBar, d.GroupType, 1).first - firstRun.first : 0.0;
    // A run gives the middle of its first bar, so half a bar width is taken off to get the edge.
    const double start = firstRun.first - barW / 2.0;
    out.BarWidth = static_cast<float>(barW);

    // The value axis: where a value lies, the bars' base kept inside the plot
    // when the axis does not reach zero.
    const double minBound = f.GridlineY.MinBound;
    // Screen y grows downwards, so a vertical chart measures up from the plot's bottom. With
    // bounds 0 to 50 on 200 pixels the scale is 4, and the value 10 lies 40 pixels above the
    // bottom.
    auto along = [&](double value) {
        return horizontal ? padG.Min.x + (value - minBound) * scale : padG.Max.y - (value - minBound) * scale;
    };
    // Holds a position at the low end of the value axis only. Bars that go past the upper bound
    // keep their full box and are cut by the clip rectangle when painted.
    auto inPlot = [&](double p) {
        return horizontal ? std::max(p, static_cast<double>(padG.Min.x)) : std::min(p, static_cast<double>(padG.Max.y));
    };
    // With a lower bound of 20 the zero point would lie outside the plot, so the line is pinned to
    // the plot's edge.
    out.ZeroLine = static_cast<float>(inPlot(along(0.0)));

    out.AxisStart = static_cast<float>(horizontal ? padG.Max.y : padG.Min.x);
    out.Folded = BarsFold(barW);
    if (out.Folded) {
        const std::vector<HighlightedBar> highlights = HighlightedBars(layout);
        std::vector<const std::vector<double>*> values;
        for (const Series1D& series : layout.Series)
            values.push_back(&series.Values.Values());
        std::vector<std::vector<double>> from, to;
        // The ends are worked out for all series at once, as a stacked segment starts where
        // earlier ones stopped.
        BarEnds(values, f.StackedBar, from, to);
        for (int s = 0; s < numSeries; ++s) {
            const BarRun run = BarRunOf(slots, numSeries, numCats, f.StackedBar, d.GroupType, s);
            // A highlighted bar is drawn alone over its column, in its colour.
            std::vector<size_t> apart;
            for (const HighlightedBar& h : highlights)
                if (h.Series == s && h.Category >= 0)
                    apart.push_back(static_cast<size_t>(h.Category));
            const std::vector<BarColumn> columns =
                FoldBars(from[static_cast<size_t>(s)], to[static_cast<size_t>(s)], run.first, run.step, lc, apart);
            for (const BarColumn& c : columns) {
                // A column covers the span from its lowest to its highest point, so both are
                // clamped and ordered again in screen space.
                const double a = inPlot(along(c.low)), b = inPlot(along(c.high));
                PlacedBar bar;
                bar.Series = s;
                // The column stands for the category that reaches highest in it, and the painter
                // looks up value and colour by that category.
                bar.Category = static_cast<int>(c.highAt);
                // A column counts as negative when nothing in it rises above zero.
                bar.Negative = !(c.high > 0.0);
                bar.EndRadius = bar.BaseRadius = 0.0f;
                if (horizontal)
                    bar.Box = ImRect(static_cast<float>(std::min(a, b)), padG.Max.y - static_cast<float>(c.column + 1),
                                     static_cast<float>(std::max(a, b)), padG.Max.y - static_cast<float>(c.column));
                else
                    bar.Box = ImRect(padG.Min.x + static_cast<float>(c.column), static_cast<float>(std::min(a, b)),
                                     padG.Min.x + static_cast<float>(c.column + 1), static_cast<float>(std::max(a, b)));
                bar.Drawn = (horizontal ? bar.Box.GetWidth() : bar.Box.GetHeight()) > 0.0f;
                bar.Apart = c.apart;
                out.Bars.push_back(bar);
            }
        }
    }
    // Looks up the place of a category in an order list. Categories beyond the list keep their own
    // number.
    auto slotOf = [&](const std::vector<int>& list, int i) { return i < static_cast<int>(list.size()) ? list[i] : i; };
    // Order 2 runs from the other end: with 5 categories, slot 0 becomes 4. A negative slot means
    // the bar is out of view and must stay negative, so it is not mirrored.
    auto mirror = [&](int k) { return f.BarOrder == 2 && k >= 0 ? numCats - 1 - k : k; };
    // Positive and negative values stack separately in each category. The values 3, -2 and 4 give
    // segments 0 to 3, 0 to -2 and 3 to 7. The sums live outside the series loop because each
    // series builds on the one before.
    std::vector<double> posEnd(static_cast<size_t>(numCats), 0.0), negEnd(static_cast<size_t>(numCats), 0.0);
    for (int s = 0; s < numSeries; ++s) {
        const double startS = start + s * seriesStep;
        // Gives the left edge of a bar on a vertical chart, but the bottom edge on a horizontal
        // one, where categories climb from the plot's foot. That is why horizontal boxes run from
        // p - barW to p.
        auto pos = [&](int k) {
            return horizontal ? padG.Max.y - startS - k * categoryStep : padG.Min.x + startS + k * categoryStep;
        };
        const std::vector<double>& values = layout.Series[static_cast<size_t>(s)].Values;
        // Every slot of the axis, also beyond a shorter series: its label is placed.
        for (int i = 0; i < numCats; ++i) {
            // A category the series has no value for becomes NaN: its span is still recorded, but
            // no bar is placed.
            const double value = i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)]
                                                                     : std::numeric_limits<double>::quiet_NaN();
            double p;
            if (raceFrame.Data.size() >= 2) {
                // Two order lists mean the chart is between two frames of the animation, and the
                // bar travels from its slot in the first to its slot in the second.
                const int from = mirror(slotOf(raceFrame.Data[0], i)), to = mirror(slotOf(raceFrame.Data[1], i));
                // A bar that was out of view enters from beyond the start of the category axis,
                // and the line after it lets one that drops out leave beyond the far end.
                const double pFrom = from < 0 ? (horizontal ? padG.Max.y + barW : padG.Min.x - barW) : pos(from);
                const double pTo = to < 0 ? (horizontal ? padG.Min.y - barW : padG.Max.x) : pos(to);
                const double w0 = raceFrame.Weight.size() > 0 ? raceFrame.Weight[0] : 1.0;
                const double w1 = raceFrame.Weight.size() > 1 ? raceFrame.Weight[1] : 0.0;
                // With weights 0.75 and 0.25, a bar going from 100 to 200 stands at 125. Missing
                // weights default to 1 and 0, which is the first position alone.
                p = pFrom * w0 + pTo * w1;
            } else if (raceFrame.Data.size() == 1) {
                const int from = mirror(slotOf(raceFrame.Data[0], i));
                p = from < 0 ? (horizontal ? padG.Max.y + barW : padG.Min.x - barW) : pos(from);
            } else {
                // Without an animation frame the bars stand in sheet order, or in the layout's own
                // order list when an order is set.
                int k = i;
                if (f.BarOrder >= 1 && !layout.DisplayData.Data.empty())
                    k = slotOf(layout.DisplayData.Data[0], i);
                p = pos(mirror(k));
            }
            const float along0 = horizontal ? static_cast<float>(p - barW) : static_cast<float>(p);
            if (f.StackedBar ? s == 0 : (d.GroupType == 1 || s == 0)) {
                // From the first bar's edge over the group: rightwards, or
                // upwards from its bottom edge on a horizontal chart.
                const double extent = (f.StackedBar || d.GroupType == 1) ? barW : categoryStep - groupGap;
                // Stacked and side-by-side bars give one span per category, made by the first
                // series; with GroupType 1 each series adds a full set. CategoryLabels finds a
                // span by run times categories plus category, so these must be added in this order
                // and before the skip for folded or missing bars.
                out.Spans.push_back(horizontal ? CategorySpan{static_cast<float>(p - extent), static_cast<float>(p), i}
                                               : CategorySpan{along0, static_cast<float>(along0 + extent), i});
            }
            // Folded bars are already placed as columns, and a missing value must not disturb the
            // stack sums.
            if (out.Folded || std::isnan(value))
                continue;
            const bool negative = value < 0;
            // A reference, so that the update below moves the stored end of this category's stack.
            // Zero counts as positive.
            double& end = negative ? negEnd[static_cast<size_t>(i)] : posEnd[static_cast<size_t>(i)];
            const double from = f.StackedBar ? end : 0.0;
            const double to = from + value;
            if (f.StackedBar)
                end = to;
            const double a = inPlot(along(from)), b = inPlot(along(to));
            PlacedBar bar;
            bar.Series = s;
            bar.Category = i;
            bar.Negative = negative;
            if (horizontal)
                bar.Box = ImRect(static_cast<float>(std::min(a, b)), static_cast<float>(p - barW),
                                 static_cast<float>(std::max(a, b)), static_cast<float>(p));
            else
                bar.Box = ImRect(static_cast<float>(p), static_cast<float>(std::min(a, b)),
                                 static_cast<float>(p + barW), static_cast<float>(std::max(a, b)));
            // Only the outer segment of a stack gets the end rounding, the
            // one at the axis the base rounding when nothing stacks beyond it.
            bar.EndRadius = f.Rounding;
            // These are the radii for a bar standing alone; a stacked segment may lose either of
            // them below.
            bar.BaseRadius = f.BottomRound ? f.Rounding : 0.0f;
            if (f.StackedBar) {
                const size_t c = static_cast<size_t>(i);
                if (!negative) {
                    if (layout.LastPositive.size() <= c || s != layout.LastPositive[c])
                        bar.EndRadius = 0.0f;
                    // The base stays square as well when the category has a negative segment,
                    // because the two then touch at the axis. With the values 3, -2 and 4, the 4
                    // gets a round outer end, while the 3 keeps a square base against the -2.
                    if (layout.FirstPositive.size() <= c || s != layout.FirstPositive[c] ||
                        layout.FirstNegative[c] >= 0)
                        bar.BaseRadius = 0.0f;
                } else {
                    if (layout.LastNegative.size() <= c || s != layout.LastNegative[c])
                        bar.EndRadius = 0.0f;
                    // The same rule seen from below: the first negative segment gets a round base
                    // only when no positive one stands on the axis.
                    if (layout.FirstNegative.size() <= c || s != layout.FirstNegative[c] ||
                        layout.FirstPositive[c] >= 0)
                        bar.BaseRadius = 0.0f;
                }
            }
            // A bar of no extent on the value axis draws nothing.
            bar.Drawn = (horizontal ? bar.Box.GetWidth() : bar.Box.GetHeight()) > 0.0f;
            // Bars without extent are added too, since the painter still places a value label for
            // them.
            out.Bars.push_back(bar);
        }
    }
    return out;
}

// ---- The frame ----

std::vector<std::pair<CDR_Bar::CategorySpan, std::string>>
CDR_Bar::CategoryLabels(const Placement& placed, const CLO_Bar& l, bool horizontal, float angle, float fontSize) const
{
    std::vector<std::pair<CategorySpan, std::string>> labels;
    const std::vector<std::string>& texts = l.TickLabels[0];
    if (!placed.Folded) {
        // A bar a pixel or wider: a tick, and its label, for each category.
        for (const CategorySpan& span : placed.Spans)
            if (span.Category >= 0 && span.Category < static_cast<int>(texts.size()))
                labels.emplace_back(span, texts[static_cast<size_t>(span.Category)]);
        return labels;
    }
    // Folded, the axis' ticks stand at categories apart: each tick's label
    // in the span of the category it names (in each series' run of them
    // when the bars are grouped by series), and of those only the ones
    // that can be told apart, by the rule and from the inputs the published
    // page keeps them by: each label's place along the axis from its start
    // at no zoom, the axis font's own size and the measuring font.
    const int categories = NumCategories;
    // NumCategories comes from Draw2DChart, which must set it first. The check also guards the
    // division below.
    if (categories <= 0)
        return labels;
    // One run for stacked or side-by-side bars, one per series when the bars are grouped by
    // series.
    const size_t runs = placed.Spans.size() / static_cast<size_t>(categories);
    const std::vector<double>& ticks = l.MajorTicks[0];
    std::vector<double> centres;
    std::vector<std::string> named;
    for (size_t run = 0; run < runs; ++run)
        for (size_t t = 0; t < std::min(ticks.size(), texts.size()); ++t) {
            // A negative result means the tick names no category, and it gets no label.
            const int k = CategoryAtTick(ticks[t], static_cast<size_t>(categories));
            if (k < 0)
                continue;
            const CategorySpan& span = placed.Spans[run * static_cast<size_t>(categories) + static_cast<size_t>(k)];
            labels.emplace_back(span, texts[t]);
            // Up the left the axis starts at the plot's foot.
            const double middle = (span.From + span.To) / 2.0;
            // The three lists are filled together and stay parallel, since the indices chosen
            // below refer to positions in all of them. The centre is converted to unzoomed units,
            // so zooming does not change which labels are kept.
            centres.push_back(GlobalToContentSpace(
                static_cast<float>(horizontal ? placed.AxisStart - middle : middle - placed.AxisStart)));
            named.push_back(texts[t]);
        }
    std::vector<std::pair<CategorySpan, std::string>> apart;
    // The chosen labels are moved out of the full list, which is not used afterwards.
    for (size_t i : FoldedLabelsApart(centres, named, fontSize, angle, horizontal))
        apart.push_back(std::move(labels[i]));
    return apart;
}

// On a horizontal chart the value axis lies along the bottom, so the two titles and their options
// swap places. The title pointers are set only with a bar layout, so this must not be called
// without one.
void CDR_Bar::DrawAxisTitles(const ImRect& plot, bool horizontal)
{
    BarChartFormat& f = BarLayout->Format;
    LabelTextInputData& hTitle = horizontal ? YAxisTitle : XAxisTitle;
    LabelTextInputData& vTitle = horizontal ? XAxisTitle : YAxisTitle;
    AxisOptions& hAxis = horizontal ? f.AxisY : f.AxisX;
    AxisOptions& vAxis = horizontal ? f.AxisX : f.AxisY;
    // Positions are stored as shares of the content box, so a title keeps its place when the pane
    // is resized: x = 200 in a box 400 wide starting at 0 is stored as 0.5. A box without extent
    // gives 0.5 instead of a division by zero.
    auto fraction = [this](glm::vec2 p) {
        const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
        return std::vector<float>{w > 0 ? (p.x - ContentBB.Min.x) / w : 0.5f, h > 0 ? (p.y - ContentBB.Min.y) / h : 0.5f};
    };
    auto placeH = [&] {
        *hTitle.TextPos = fraction({(plot.Min.x + plot.Max.x) / 2, ChartArea.Max.y + hTitle.TextFont->Size});
        hTitle.Changed = true;
    };
    auto placeV = [&] {
        *vTitle.TextPos = fraction({ChartArea.Min.x - vTitle.TextFont->Size, (plot.Min.y + plot.Max.y) / 2});
        vTitle.Changed = true;
    };
    // The directions no longer fit the chart when it has been turned between vertical and
    // horizontal. Both titles are then turned and placed afresh; otherwise their stored positions
    // are kept.
    if (hTitle.Vertical || !vTitle.Vertical) {
        hTitle.Vertical = false;
        vTitle.Vertical = true;
        placeH();
        placeV();
    }
    if (hAxis.ShowTitle) {
        // An empty title gets a default text, and a position with fewer than two numbers is
        // replaced before it is used. Both are written into the chart's format through the
        // pointers.
        if (hTitle.Text->empty() || hTitle.TextPos->size() < 2) {
            *hTitle.Text = "Axis Title";
            placeH();
        }
        DrawLabelBB(hTitle);
    }
    if (vAxis.ShowTitle) {
        if (vTitle.Text->empty() || vTitle.TextPos->size() < 2) {
            *vTitle.Text = "Axis Title";
            placeV();
        }
        DrawLabelBB(vTitle);
    }
}

// The counts are set first because CategoryLabels reads them later in the frame. Space for the
// axis labels is taken off the chart area before bars are placed, and a plot with no room left
// ends the frame early.
void CDR_Bar::Draw2DChart()
{
    if (!BarLayout)
        return;
    CLO_Bar& l = *BarLayout;
    BarChartFormat& f = l.Format;
    ChartBase& d = l.Details;
    NumSeries = static_cast<int32_t>(l.Series.size());
    NumCategories = std::max(l.MaxSeriesLength, 0);
    NumBars = f.StackedBar ? NumCategories : NumCategories * NumSeries;
    if (NumSeries == 0 || NumCategories == 0 || NumBars == 0)
        return;
    // From here on, h names the axis drawn along the bottom and v the one up the side. On a
    // horizontal chart those are the value axis and the category axis.
    const bool horizontal = f.HorizontalBar;
    const double range = f.GridlineY.MaxBound - f.GridlineY.MinBound;
    AxisOptions& hAxis = horizontal ? f.AxisY : f.AxisX;
    AxisOptions& vAxis = horizontal ? f.AxisX : f.AxisY;
    const std::string& hSample = l.LabelSamples[horizontal ? 1 : 0];
    const std::string& vSample = l.LabelSamples[horizontal ? 0 : 1];
    float addH = 0, subH = 0, addV = 0, subV = 0;
    // The category labels stand in their categories' spans.
    PlotLabelStretches stretches;
    (horizontal ? stretches.leftInSpans : stretches.bottomInSpans) = true;
    ComputeADDSUB(hAxis, addH, subH, hSample, vAxis, addV, subV, vSample, stretches);
    // Still in content units. Sizes are worked out before zooming, and the G rectangles hold the
    // screen versions.
    const ImRect plot(ChartArea.Min.x + addH, ChartArea.Min.y + addV, ChartArea.Max.x - subH, ChartArea.Max.y - subV);
    if (!(plot.GetWidth() > 0) || !(plot.GetHeight() > 0))
        return;
    const ImRect plotG = ContentToGlobalSpace(plot);
    ImRect padded = plot;
    // The published page pads the bars by the same shares.
    const AxisPadding pad = AxisPaddingOf(f.ChartPadX);
    const float p0 = pad.start, p1 = pad.end;
    // The first category of a horizontal chart is at the bottom, so the start padding comes off
    // the lower edge there, but off the left edge of a vertical chart.
    if (horizontal) {
        padded.Min.y += p1 * plot.GetHeight();
        padded.Max.y -= p0 * plot.GetHeight();
    } else {
        padded.Min.x += p0 * plot.GetWidth();
        padded.Max.x -= p1 * plot.GetWidth();
    }
    const ImRect padG = ContentToGlobalSpace(padded);
    // Content units per value step, for the grid. PlaceBars derives its own scale from the screen
    // rectangle, so the two differ by the zoom.
    const double scale = range > 0 ? (horizontal ? padded.GetWidth() : padded.GetHeight()) / range : 0.0;

    if (d.Layout.HasChartFill && d.Layout.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(plotG, d.Layout.ChartFill.Color, d.Layout.ChartFill.Alpha);
    if (d.Layout.HasChartBorder && d.Layout.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(plotG, d.Layout.ChartBorder.Color, ContentToGlobalSpace(d.Layout.ChartBorder.Size),
                                    d.Layout.ChartBorder.Alpha);

    const std::vector<HighlightedBar> highlights = HighlightedBars(l);

    // Stays empty unless a time series runs with a bar order set, and PlaceBars then uses the
    // fixed order. The frame is asked for by its share of the whole run: step 3 with a blend of
    // 0.5 out of 10 gives 0.35.
    BarDisplayData raceFrame;
    if (d.Animation.HasTimeSeries && f.BarOrder != 0 && l.TSCount > 0)
        raceFrame = l.KF_BarOrder.GetFrameData(
            (static_cast<float>(l.TSIndex) + l.TSBlend) / static_cast<float>(l.TSCount));

    // Painted before the bars, so the bars cover the grid lines.
    if (range > 0) {
        if (horizontal)
            DrawGridAndAxisTicksX(hAxis, f.GridlineY, plot, plotG, scale, l.MajorTicks[1], l.MinorTicks[1],
                                  l.TickLabels[1]);
        else
            DrawGridAndAxisTicksY(vAxis, f.GridlineY, plot, plotG, scale, l.MajorTicks[1], l.MinorTicks[1],
                                  l.TickLabels[1], l.LabelSamples[1]);
    }

    const Placement placed = PlaceBars(l, padG, raceFrame);
    const float barWpx = placed.BarWidth;
    // Bars under 24 pixels wide get half as many arc segments, since small curves need fewer. The
    // shape methods read these members, so they must be set before the first bar is drawn.
    ArcSegments = barWpx < 24.0f ? 8 : 16;
    QuarterSegments = barWpx < 24.0f ? 4 : 8;
    ArcRings = 5;

    // Boxes and texts are reset each frame to the size of their series. An empty text later means
    // that no label is drawn, which covers missing values and folded bars.
    LabelBoxes.resize(static_cast<size_t>(NumSeries));
    LabelTexts.resize(static_cast<size_t>(NumSeries));
    for (int s = 0; s < NumSeries; ++s) {
        LabelBoxes[static_cast<size_t>(s)].assign(l.Series[static_cast<size_t>(s)].Values.size(), EmptyBox());
        LabelTexts[static_cast<size_t>(s)].assign(l.Series[static_cast<size_t>(s)].Values.size(), std::string());
    }
    SelectFont(f.LabelFont.Font, ContentToGlobalSpace(f.LabelFont.Size), f.LabelFont.Bold, f.LabelFont.Italic);
    // Kept in locals because the category labels select another font further down, while the value
    // labels are painted after them.
    const int labelFont = FontInd;
    const float labelScale = FontScale;
    const float labelH = UILib::UIGetFontHeight(labelFont, labelScale);

    const ImRect contentG = ContentToGlobalSpace(ContentBB);
    // Along the value axis the clip reaches across the whole content box, so labels beyond a bar's
    // end stay visible. Across the categories it stops at the padded plot, which cuts off bars
    // sliding in or out.
    const ImRect clip = horizontal ? ImRect(contentG.Min.x, padG.Min.y, contentG.Max.x, padG.Max.y)
                                   : ImRect(padG.Min.x, contentG.Min.y, padG.Max.x, contentG.Max.y);
    ImGui::PushClipRect(clip.Min, clip.Max, true);
    Blocks::ColorThemeBlender blender(d.ColorTheme, d.ColorSmooth);
    std::vector<std::vector<int>> steps(static_cast<size_t>(NumSeries));
    std::vector<std::string> formats(static_cast<size_t>(NumSeries));
    for (int s = 0; s < NumSeries && s < static_cast<int>(l.Data.size()); ++s) {
        const BarChartData& record = l.Data[static_cast<size_t>(s)];
        // These two modes give each value a colour of its own from the theme, so one step per
        // value is prepared before painting.
        if (record.ColorMode == 3 || record.ColorMode == 4)
            steps[static_cast<size_t>(s)] =
                Blocks::GetColorStepsFromTheme(record.Colors, d.ColorSmooth,
                                               static_cast<int>(l.Series[static_cast<size_t>(s)].Values.size()))
                    .first;
        if (f.ShowLabels) {
            formats[static_cast<size_t>(s)] = l.GetSeriesFormat(record.Values);
            // The format of the series' first cell wins; without one the labels are formatted like
            // the value axis.
            if (formats[static_cast<size_t>(s)].empty())
                formats[static_cast<size_t>(s)] = f.AxisY.LabelFormat;
        }
    }
    for (const PlacedBar& bar : placed.Bars) {
        const size_t s = static_cast<size_t>(bar.Series), i = static_cast<size_t>(bar.Category);
        // A series without a data record has no colours or formats to use, so its bars are
        // skipped.
        if (s >= l.Data.size())
            continue;
        const BarChartData& record = l.Data[s];
        const double value = l.Series[s].Values[i];
        if (bar.Drawn) {
            const float alpha = record.Alphas.empty() ? 1.0f : record.Alphas.front();
            // A missing or negative colour is drawn as 0.
            const int own = record.Colors.empty() ? 0 : std::max(record.Colors.front(), 0);
            // The far end takes the first radius of a vertical bar growing up
            // and of a horizontal bar growing right.
            const float r1 = bar.Negative ? bar.BaseRadius : bar.EndRadius;
            // On a negative bar the far end is at the bottom or the left, so the two radii trade
            // places.
            const float r2 = bar.Negative ? bar.EndRadius : bar.BaseRadius;
            int axisSide = own, farEnd = own;
            bool draw = true, themed = false;
            int highlight = -1;
            // The loop does not stop at a match, so the last highlight for a bar wins. A folded
            // column takes the colour only when it was kept apart for a highlight, as it otherwise
            // stands for several bars.
            for (const HighlightedBar& h : highlights)
                if (h.Series == bar.Series && h.Category == bar.Category && (!placed.Folded || bar.Apart))
                    highlight = h.Color;
            if (highlight >= 0) {
                axisSide = farEnd = highlight;
            } else {
                // Mode 0 is flat, 1 fades 30% towards white at the far end, 2 blends the theme
                // along the bar, 3 uses the step colour of the value and 4 adds the same fade to
                // it. Other modes leave the bar unpainted, though its label still appears. A
                // highlight replaces all of these with one flat colour.
                switch (record.ColorMode) {
                case 0:
                    break;
                case 1:
                    farEnd = UILib::UIGetBlendClr({own, 0xFFFFFF}, 0.3f);
                    break;
                case 2:
                    themed = true;
                    break;
                case 3:
                case 4: {
                    // A value beyond the prepared steps falls back to the series' own colour.
                    const int c = i < steps[s].size() ? steps[s][i] : own;
                    axisSide = farEnd = c;
                    if (record.ColorMode == 4)
                        farEnd = UILib::UIGetBlendClr({c, 0xFFFFFF}, 0.3f);
                    break;
                }
                default:
                    draw = false;
                }
            }
            // The shape is held within the plot, although the outer clip leaves room for labels.
            // This also cuts bars that reach past the upper bound.
            ImGui::PushClipRect(padG.Min, padG.Max, true);
            if (draw && themed) {
                blender.UpdateTheme(record.Colors, d.ColorSmooth);
                // Weight 1 lies at the top or the right, which is the axis side of a negative bar,
                // so the theme is reversed for those. The blender is shared by all bars and has to
                // be set again for each one.
                blender.SetReverse(bar.Negative);
                if (horizontal)
                    DrawHorizontalBar(bar.Box, blender, alpha, alpha, r1, r2);
                else
                    DrawVerticalBar(bar.Box, blender, alpha, alpha, r1, r2);
            } else if (draw) {
                // Vertical: first colour at the top; horizontal: at the left.
                const bool firstIsFar = horizontal ? bar.Negative : !bar.Negative;
                // A rising bar has its far end on top, so c1 is the far colour. A bar growing to
                // the right has the axis at its left, so c1 is the axis colour. Negative bars swap
                // both cases.
                const int c1 = firstIsFar ? farEnd : axisSide, c2 = firstIsFar ? axisSide : farEnd;
                if (horizontal)
                    DrawHorizontalBar(bar.Box, c1, c2, alpha, alpha, r1, r2);
                else
                    DrawVerticalBar(bar.Box, c1, c2, alpha, alpha, r1, r2);
            }
            ImGui::PopClipRect();
        }
        // Stands outside the test for a visible bar on purpose, so that zeros get labels too.
        if (f.ShowLabels && !placed.Folded) {
            std::string text = l.GetFormattedValue(value, formats[s]);
            const glm::vec2 dim(UILib::UIGetTextWidth(text, labelFont, labelScale), labelH);
            const ImRect& box = bar.Box;
            // A bar without extent (a zero) still shows its value at the zero line.
            const float gap = ContentToGlobalSpace(2.0f);
            // Stacked charts place the label inside its segment, since neighbouring segments take
            // up the space beyond its ends. Other charts place it past the end in the direction
            // the bar grows.
            if (horizontal)
                LabelBoxes[s][i] = bar.Negative ? GetLabelBBLeft(dim, box, f.LabelShift, f.StackedBar, gap)
                                                : GetLabelBBRight(dim, box, f.LabelShift, f.StackedBar, gap);
            else
                LabelBoxes[s][i] = bar.Negative ? GetLabelBBDown(dim, box, f.LabelShift, f.StackedBar)
                                                : GetLabelBBUp(dim, box, f.LabelShift, f.StackedBar);
            // Moved last, because the box above was measured from this text.
            LabelTexts[s][i] = std::move(text);
        }
    }
    ImGui::PopClipRect();

    const AxisOptions& catAxis = f.AxisX;
    CategoryTexts.clear();
    if (catAxis.ShowLabels && !l.TickLabels[0].empty()) {
        const FontOptions& font = catAxis.LabelFont;
        SelectFont(font.Font, ContentToGlobalSpace(font.Size), font.Bold, font.Italic);
        const float fontH = UILib::UIGetFontHeight(FontInd, FontScale);
        const float underline =
            font.Underline ? std::roundf(ContentToGlobalSpace(font.Size * (font.Bold ? 0.1f : 0.06f))) : 0.0f;
        // Turns an alignment from -1 to 1 into a share from 0 to 1, so 0 becomes 0.5, the middle.
        const float align = (catAxis.LabelAlign + 1.0f) / 2.0f;
        const float wide = UILib::UIGetTextWidth(l.LabelSamples[0], FontInd, FontScale);
        const float angle = horizontal ? YLabelAngle : XLabelAngle;
        // The span, not the bar, decides where a label stands, so categories without a value are
        // labelled too. The plain font size is passed since labels are told apart in unzoomed
        // units.
        for (const auto& [span, text] : CategoryLabels(placed, l, horizontal, angle, font.Size)) {
            CategoryTexts.push_back(text);
            const float w = UILib::UIGetTextWidth(text, FontInd, FontScale);
            if (horizontal) {
                // With a tick size of 10, a tick shift of 1 gives an offset of 6, a shift of 0
                // gives 3 and a shift of -1 gives 0, all before zooming.
                const float tickOff = ContentToGlobalSpace(0.6f * catAxis.TickSize +
                                                           (catAxis.TickShift - 1.0f) * 0.5f * 0.6f * catAxis.TickSize);
                // The label shift counts in widths of the sample label here, and in font heights
                // on a vertical chart, so one setting suits both directions.
                const float right = padG.Min.x - tickOff + 3.0f * catAxis.LabelShift * wide;
                DrawRotatedLabelY(text, span.From, span.To, right, {w, fontH}, font.Color, FontInd, FontScale,
                                  underline, YLabelAngle, align, font.Alpha);
            } else {
                const float top = padG.Max.y + 3.0f * catAxis.LabelShift * fontH;
                DrawRotatedLabelX(text, span.From, span.To, top, {w, fontH}, font.Color, FontInd, FontScale,
                                  underline, XLabelAngle, align, font.Alpha);
            }
        }
    }

    if (hAxis.ShowAxis) {
        // On a vertical chart the category axis follows the zero line, so negative bars hang below
        // it. On a horizontal chart the bottom line is the value axis and stays at the plot's
        // edge.
        const float y = horizontal ? plotG.Max.y : placed.ZeroLine;
        UILib::UIAddGlobalLineAlpha(plotG.Min.x, y, plotG.Max.x, y, hAxis.Line.Color,
                                    ContentToGlobalSpace(hAxis.Line.Size), hAxis.Line.Alpha);
    }
    if (vAxis.ShowAxis) {
        // The counterpart for the upright line: it marks zero on a horizontal chart and the plot's
        // left edge on a vertical one.
        const float x = horizontal ? placed.ZeroLine : plotG.Min.x;
        UILib::UIAddGlobalLineAlpha(x, plotG.Min.y, x, plotG.Max.y, vAxis.Line.Color,
                                    ContentToGlobalSpace(vAxis.Line.Size), vAxis.Line.Alpha);
    }
    DrawAxisTitles(plot, horizontal);

    if (f.ShowLabels) {
        // The earlier clip was popped before the axes and titles, so the value labels need it
        // again to be cut like the bars.
        ImGui::PushClipRect(clip.Min, clip.Max, true);
        const float underline =
            std::roundf(ContentToGlobalSpace(f.LabelFont.Size * (f.LabelFont.Bold ? 0.1f : 0.06f)));
        for (size_t s = 0; s < LabelBoxes.size(); ++s)
            for (size_t i = 0; i < LabelBoxes[s].size(); ++i) {
                // Left empty at the start of the frame and filled just for placed, unfolded bars,
                // so the box of a skipped entry is not used.
                if (LabelTexts[s][i].empty())
                    continue;
                UILib::UIAddTextWithFontBB(LabelBoxes[s][i], LabelTexts[s][i], f.LabelFont.Color, labelFont,
                                           {0.5f, 0.5f}, labelScale);
                if (f.LabelFont.Underline)
                    UILib::UIAddTextUnderline(LabelBoxes[s][i], LabelTexts[s][i], f.LabelFont.Color, labelFont,
                                              {0.5f, 0.5f}, underline, labelScale);
            }
        ImGui::PopClipRect();
    }
}
