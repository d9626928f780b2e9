// The Venn chart drawer: area-proportional circles for two or three sets,
// their fit into the pane, the set labels and the region numbers.
#include "charts/venn/CDR_Venn.h"

#include <algorithm>
#include <cmath>

#include "charts/base/CLO_Base.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UIShapes.h"

namespace {

constexpr float kVennPi = 3.1415927f;
constexpr double kVennPiD = 3.1415927410125732;
constexpr float kContainment = 1e-4f;
constexpr float kBrentXTol = 2e-12f;
constexpr float kBrentRTol = 8.881784e-16f;
constexpr int kBrentIterations = 100;
constexpr float kGapFactor = 1.1f;
constexpr float kRowFactor = 2.2f;
constexpr float kApart = 0.2f;
constexpr float kTriangleFactor = 0.8f;
constexpr float kSeparation = 1e-5f;
constexpr float kHalfRoot2 = 0.70710677f;
constexpr int kCircleSegments = 50;

// num / den, or 0 when the quotient is not a finite number (a zero area).
float VennFraction(float num, float den)
{
    const float q = num / den;
    return std::isfinite(q) ? q : 0.0f;
}

// The crossing points of two circles; false when they do not cross.
bool CrossingPoints(glm::vec2 p0, float r0, glm::vec2 p1, float r1, double epsilon, glm::vec2& a, glm::vec2& b)
{
    const glm::vec2 d = p1 - p0;
    const float g = std::sqrt(d.x * d.x + d.y * d.y);
    if (epsilon > static_cast<double>(g) || !std::isfinite(g))
        return false;
    float c = (r0 * r0 + g * g - r1 * r1) / (2.0f * g * r0);
    if (!(std::fabs(static_cast<double>(c)) <= 1.0 + epsilon / 10.0))
        return false;
    float s = 0.0f;
    if (c > 1.0f) {
        c = 1.0f;
    } else {
        c = std::max(c, -1.0f);
        s = std::sqrt(1.0f - c * c);
    }
    const glm::vec2 u = d / g;
    a = p0 + r0 * glm::vec2(c * u.x + s * u.y, c * u.y - s * u.x);
    b = p0 + r0 * glm::vec2(c * u.x - s * u.y, c * u.y + s * u.x);
    return true;
}

// Two circles whose outlines cross at two distinct points: circles that only
// touch share nothing, so they get no pair number.
bool Crossing(glm::vec2 p0, float r0, glm::vec2 p1, float r1, double epsilon, glm::vec2& a, glm::vec2& b)
{
    return CrossingPoints(p0, r0, p1, r1, epsilon, a, b) && a != b;
}

} // namespace

CDR_Venn::CDR_Venn(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_Venn";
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

float CDR_Venn::FindIntersectionArea(const float& r1, const float& r2, const float& d)
{
    if (Epsilon > static_cast<double>(d)) {
        const float r = std::min(r1, r2);
        return kVennPi * r * r;
    }
    if (Epsilon > static_cast<double>(r1) || Epsilon > static_cast<double>(r2))
        return 0.0f;
    const float c1 = (d * d + r1 * r1 - r2 * r2) / (2.0f * d * r1);
    const float c2 = (d * d - r1 * r1 + r2 * r2) / (2.0f * d * r2);
    auto part = [](float r, float c) {
        if (c > -1.0f && c < 1.0f)
            return r * r * std::acos(c);
        return c <= -1.0f ? r * r * kVennPi : 0.0f;
    };
    const float k = (r1 - d + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2);
    const float t3 = k > 0.0f ? -0.5f * std::sqrt(k) : 0.0f;
    return part(r1, c1) + part(r2, c2) + t3;
}

float CDR_Venn::brentq(const float& r1, const float& r2, const float& target, float xtol, float rtol, int maxIter)
{
    auto f = [&](float x) { return FindIntersectionArea(r1, r2, x) - target; };
    const float xa = r1 - r2, xb = r1 + r2;
    float fa = f(xa), fb = f(xb);
    if (fa * fb > 0.0f)
        return 0.0f;
    if (fa == 0.0f)
        return xa;
    if (fb == 0.0f || maxIter <= 0)
        return xb;
    float xpre = xa, fpre = fa, xcur = xb, fcur = fb;
    float xblk = 0.0f, fblk = 0.0f, spre = 0.0f, scur = 0.0f;
    for (int i = 0; i < maxIter; ++i) {
        if (fpre != 0.0f && fcur != 0.0f && std::signbit(fpre) != std::signbit(fcur)) {
            xblk = xpre;
            fblk = fpre;
            spre = scur = xcur - xpre;
        }
        if (std::fabs(fblk) < std::fabs(fcur)) {
            xpre = xcur;
            xcur = xblk;
            xblk = xpre;
            fpre = fcur;
            fcur = fblk;
            fblk = fpre;
        }
        const float delta = (xtol + rtol * std::fabs(xcur)) / 2.0f;
        const float sbis = (xblk - xcur) / 2.0f;
        if (fcur == 0.0f || std::fabs(sbis) < delta)
            return xcur;
        if (std::fabs(spre) > delta && std::fabs(fcur) < std::fabs(fpre)) {
            float stry;
            if (xpre == xblk) {
                stry = -fcur * (xcur - xpre) / (fcur - fpre);
            } else {
                const float dpre = (fpre - fcur) / (xpre - xcur);
                const float dblk = (fblk - fcur) / (xblk - xcur);
                stry = -fcur * (fblk * dblk - fpre * dpre) / (dblk * dpre * (fblk - fpre));
            }
            if (2.0f * std::fabs(stry) < std::min(std::fabs(spre), 3.0f * std::fabs(sbis) - delta)) {
                spre = scur;
                scur = stry;
            } else {
                spre = scur = sbis;
            }
        } else {
            spre = scur = sbis;
        }
        xpre = xcur;
        fpre = fcur;
        if (std::fabs(scur) > delta)
            xcur += scur;
        else
            xcur += sbis > 0.0f ? delta : -delta;
        fcur = f(xcur);
    }
    return xcur;
}

float CDR_Venn::CenterDistance(float r1, float r2, const float& target, float correction)
{
    const float r = std::min(r1, r2), R = std::max(r1, r2);
    if (Epsilon > static_cast<double>(target))
        return r + R;
    if (Epsilon > static_cast<double>(kVennPi * r * r - target))
        return R - r + correction;
    return std::fabs(brentq(r, R, target, kBrentXTol, kBrentRTol, kBrentIterations));
}

std::vector<glm::vec2> CDR_Venn::CenterOfMass(std::vector<glm::vec2> centres, std::vector<float> radii)
{
    float total = 0.0f, moment = 0.0f;
    for (size_t i = 0; i < radii.size(); ++i) {
        const float w = radii[i] * radii[i];
        total += w;
        if (i < centres.size())
            moment += w * centres[i].x;
    }
    if (Epsilon > static_cast<double>(total))
        return centres;
    const float m = moment / total;
    for (glm::vec2& c : centres)
        c -= glm::vec2(m, m);
    return centres;
}

void CDR_Venn::FitTriangle(float (&distances)[3])
{
    for (int p = 0; p < 3; ++p) {
        const float o1 = distances[(p + 1) % 3], o2 = distances[(p + 2) % 3];
        if (distances[p] > o1 + o2)
            distances[p] = std::max(o1, o2) + kTriangleFactor * std::min(o1, o2);
    }
}

std::vector<glm::vec2> CDR_Venn::GenericVenn3Positioning(std::vector<float> distances)
{
    distances.resize(3, 0.0f);
    const float d01 = distances[0], d12 = distances[1], d20 = distances[2];
    std::vector<glm::vec2> centres(3, glm::vec2(0.0f));
    centres[1] = {d01, 0.0f};
    float y = 0.0f;
    if (d01 > 0.0f && d20 > 0.0f) {
        const float n = d01 * d01 + d20 * d20 - d12 * d12;
        // Rounding may take the cosine just past +-1.
        const float angle = std::acos(std::clamp(n / (2.0f * d01 * d20), -1.0f, 1.0f));
        centres[2] = {n / (2.0f * d01), 0.0f};
        y = d20 * std::sin(angle);
    } else {
        // Without a distance to measure the angle from, the third circle
        // goes on the row beside the pair.
        centres[2] = {d01 > 0.0f ? d01 + d12 : d20, 0.0f};
    }
    const bool flip = VennLayout && VennLayout->Format.FlipVenn3;
    if (flip)
        centres[0].y = centres[1].y = y;
    else
        centres[2].y = y;
    return centres;
}

std::vector<glm::vec2> CDR_Venn::CircleIntersection(std::vector<glm::vec2> centres, std::vector<float> radii)
{
    std::vector<glm::vec2> points(2, glm::vec2(0.0f));
    if (centres.size() < 2 || radii.size() < 2)
        return points;
    glm::vec2 a, b;
    if (CrossingPoints(centres[0], radii[0], centres[1], radii[1], Epsilon, a, b))
        points = {a, b};
    return points;
}

void CDR_Venn::ComputeVenn2(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii)
{
    areas.assign(3, 0.0f);
    const int32_t n0 = VD(0), n1 = VD(1), n2 = VD(2);
    const float total = static_cast<float>(n0 + n1 + n2);
    const float scale = VennLayout ? VennLayout->Format.RadiusScale : 1.0f;
    if (MinArea > total) {
        areas = {MinArea, MinArea, 0.0f};
    } else {
        const float a0 = n0 / (AreaNorm * total) * scale;
        const float a1 = n1 / (AreaNorm * total) * scale;
        const float a2 = n2 / (AreaNorm * total) * scale;
        areas = {a0 + a2, a1 + a2, a2};
    }
    centers.assign(2, glm::vec2(0.0f));
    radii = {std::sqrt(std::fabs(areas[0] / kVennPi)), std::sqrt(std::fabs(areas[1] / kVennPi))};
    if (static_cast<double>(areas[2]) > Epsilon) {
        centers[1].x = CenterDistance(radii[0], radii[1], areas[2], kContainment);
    } else {
        const float s = radii[0] + radii[1];
        centers[1].x = static_cast<double>(0.5f * s) > 0.2 ? s + kGapFactor * (0.5f * s) : s + kApart;
    }
    centers = CenterOfMass(centers, radii);
}

void CDR_Venn::ComputeVenn3(std::vector<float>& areas, std::vector<glm::vec2>& centers, std::vector<float>& radii)
{
    areas.assign(7, 0.0f);
    int32_t sum = 0;
    for (int k = 0; k < 7; ++k)
        sum += VD(k);
    const float total = static_cast<float>(sum);
    const float scale = VennLayout ? VennLayout->Format.RadiusScale : 1.0f;
    if (MinArea > total) {
        areas = {MinArea, MinArea, MinArea, 0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        float a[7];
        for (int k = 0; k < 7; ++k)
            a[k] = VD(k) / (AreaNorm * total) * scale;
        areas = {std::max(MinArea, a[0] + a[3] + a[5] + a[6]),
                 std::max(MinArea, a[1] + a[3] + a[4] + a[6]),
                 std::max(MinArea, a[2] + a[4] + a[5] + a[6]),
                 a[3] + a[6],
                 a[4] + a[6],
                 a[5] + a[6],
                 a[6]};
    }
    centers.assign(3, glm::vec2(0.0f));
    radii.resize(3);
    for (int i = 0; i < 3; ++i)
        radii[i] = std::sqrt(std::fabs(areas[i] / kVennPi));

    float D[3];
    bool overlaps[3];
    int overlapping = 0;
    for (int p = 0; p < 3; ++p) {
        const float ri = radii[p], rj = radii[(p + 1) % 3];
        const float r = std::min(ri, rj), R = std::max(ri, rj);
        const float shared = areas[3 + p];
        if (Epsilon > static_cast<double>(shared))
            D[p] = r + R;
        else if (Epsilon > kVennPiD * r * r - shared)
            D[p] = R - r + kContainment;
        else
            D[p] = std::fabs(brentq(r, R, shared, kBrentXTol, kBrentRTol, kBrentIterations));
        overlaps[p] = static_cast<double>(shared) > Epsilon;
        overlapping += overlaps[p] ? 1 : 0;
    }

    if (overlapping == 3) {
        FitTriangle(D);
        centers = GenericVenn3Positioning({D[0], D[1], D[2]});
    } else if (overlapping == 2) {
        int a = 0;
        while (overlaps[a])
            ++a;
        const int n = (a + 1) % 3, m = (a + 2) % 3;
        float xa = 0.0f;
        const float xm = D[m];
        float xn = D[m] + D[n];
        if (xa + radii[a] > xn - radii[n]) {
            const float mid = (xa + radii[a] + xn - radii[n]) / 2.0f;
            xa = mid - radii[a] - kSeparation;
            xn = mid + radii[n] + kSeparation;
        }
        centers[a].x = xa;
        centers[m].x = xm;
        centers[n].x = xn;
    } else if (overlapping == 1) {
        int a = 0;
        while (!overlaps[a])
            ++a;
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        centers[a].x = 0.0f;
        centers[b].x = D[a];
        const bool flip = VennLayout && VennLayout->FlipLoneCircle;
        centers[c].x = flip ? -(radii[a] + kGapFactor * radii[c]) : D[a] + radii[b] + kGapFactor * radii[c];
    } else {
        centers[1].x = radii[0] + kGapFactor * radii[1];
        centers[2].x = radii[0] + kRowFactor * radii[1] + radii[2];
    }
    centers = CenterOfMass(centers, radii);
}

// ---- Labels ----

int32_t CDR_Venn::VD(int i) const
{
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
    const int32_t set = VennLayout->RegionOrder[static_cast<size_t>(i)];
    const std::vector<std::string>& names = VennLayout->SetNames;
    return set >= 0 && static_cast<size_t>(set) < names.size() ? names[static_cast<size_t>(set)] : std::string();
}

int32_t CDR_Venn::SetTotal(int circle) const
{
    const bool three = VennLayout && VennLayout->RegionValues.size() == 7;
    if (!three)
        return VD(circle) + VD(2);
    static const int kInside[3][4] = {{0, 3, 5, 6}, {1, 3, 4, 6}, {2, 4, 5, 6}};
    int32_t total = 0;
    for (int position : kInside[std::clamp(circle, 0, 2)])
        total += VD(position);
    return total;
}

std::string CDR_Venn::SetLabelText(int kind, int circle) const
{
    if (kind == 1)
        return VL(circle);
    if (kind == 2)
        return std::to_string(SetTotal(circle));
    return {};
}

glm::vec2 CDR_Venn::MeasureSetLabel(int circle)
{
    const VennFormat& f = VennLayout->Format;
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

void CDR_Venn::DrawRegionNumberAt(int position, glm::vec2 p)
{
    DrawRegionNumber(position, p - RegionNumberSize(position) * 0.5f);
}

void CDR_Venn::Venn2Labels(const std::vector<glm::vec2>& centres, const std::vector<float>& radii,
                           const std::vector<float>& areas)
{
    if (!VennLayout || centres.size() < 2 || radii.size() < 2 || areas.size() < 3)
        return;
    const float shift = 1.0f + VennLayout->Format.LabelShift;
    const glm::vec2 c0 = centres[0], c1 = centres[1];
    const float r0 = radii[0], r1 = radii[1];
    const float m = std::max(r0, r1);
    const float q0 = VennFraction(areas[2], areas[0]);
    const float q1 = VennFraction(areas[2], areas[1]);
    if (Epsilon > static_cast<double>(q0)) {
        for (int i = 0; i < 2; ++i) {
            if (VD(i) <= 0)
                continue;
            const glm::vec2 c = centres[static_cast<size_t>(i)];
            const glm::vec2 size = MeasureSetLabel(i);
            DrawSetLabel(i, {c.x - size.x / 2.0f, c.y - shift * m - 1.25f * size.y});
            DrawRegionNumberAt(i, c);
        }
        return;
    }
    DrawRegionNumberAt(0, {c0.x - r0 * q0, c0.y});
    glm::vec2 size = MeasureSetLabel(0);
    DrawSetLabel(0, {c0.x - size.x / 2.0f, c0.y - shift * m - size.y});
    DrawRegionNumberAt(1, {c1.x + r1 * q1, c1.y});
    size = MeasureSetLabel(1);
    DrawSetLabel(1, {c1.x - size.x / 2.0f, c1.y - shift * m - size.y});
    glm::vec2 p, q;
    if (Crossing(c0, r0, c1, r1, Epsilon, p, q))
        DrawRegionNumberAt(2, (p + q) * 0.5f);
}

void CDR_Venn::Venn3Labels(const std::vector<glm::vec2>& centres, const std::vector<float>& radii,
                           const std::vector<float>& areas)
{
    if (!VennLayout || centres.size() < 3 || radii.size() < 3 || areas.size() < 7)
        return;
    const VennFormat& format = VennLayout->Format;
    const float shift = 1.0f + format.LabelShift;
    const float s = format.FlipVenn3 ? -1.0f : 1.0f;
    const float t = -s;
    const std::vector<glm::vec2>& c = centres;
    const std::vector<float>& r = radii;
    const std::vector<float>& a = areas;
    const float f[3] = {VennFraction(a[3] + a[5], a[0] + a[3] + a[5]),
                        VennFraction(a[3] + a[4], a[1] + a[3] + a[4]),
                        VennFraction(a[4] + a[5], a[2] + a[4] + a[5])};

    if (std::fabs(static_cast<double>(c[0].y - c[2].y)) > Epsilon) {
        // Triangle: set labels outside the circles' outer corners.
        const float k0 = shift * r[0] * kHalfRoot2, k1 = shift * r[1] * kHalfRoot2, k2 = shift * r[2];
        glm::vec2 L = MeasureSetLabel(0);
        DrawSetLabel(0, {c[0].x - L.x - k0, c[0].y - s * (s * L.y / 2 + L.y / 2 + k0)});
        L = MeasureSetLabel(1);
        DrawSetLabel(1, {c[1].x + k1, c[1].y - s * (s * L.y / 2 + L.y / 2 + k1)});
        L = MeasureSetLabel(2);
        DrawSetLabel(2, {c[2].x - L.x / 2, c[2].y + s * (k2 + t * L.y / 2 + L.y / 2)});

        const float d0 = kHalfRoot2 * r[0] * f[0], d1 = kHalfRoot2 * r[1] * f[1], d2 = r[2] * f[2];
        glm::vec2 n = RegionNumberSize(0);
        DrawRegionNumber(0, {c[0].x - d0 - n.x, c[0].y - s * (n.y / 2 + s * n.y / 2 + d0)});
        n = RegionNumberSize(1);
        DrawRegionNumber(1, {c[1].x + d1, c[1].y - s * (s * n.y / 2 + n.y / 2 + d1)});
        n = RegionNumberSize(2);
        DrawRegionNumber(2, {c[2].x - n.x / 2, c[2].y + s * (d2 + n.y / 2 + t * n.y / 2)});

        glm::vec2 corner[3] = {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
        bool haveCorner[3] = {false, false, false};
        for (int p = 0; p < 3; ++p) {
            const int i = p, j = (p + 1) % 3, k = (p + 2) % 3;
            glm::vec2 P, Q;
            if (!Crossing(c[i], r[i], c[j], r[j], Epsilon, P, Q))
                continue;
            if (P.y > Q.y)
                std::swap(P, Q);
            const float g = VennFraction(a[6], a[3 + p]);
            n = RegionNumberSize(3 + p);
            glm::vec2 tl = (P + Q) * 0.5f - n * 0.5f;
            if (P.x == Q.x) {
                tl.y += (c[k].y > c[i].y ? -1.0f : 1.0f) * (Q.y - P.y) / 2 * g;
            } else {
                tl.x += (p == 2 ? -1.0f : 1.0f) * std::fabs(Q.x - P.x) / 2 * g;
                tl.y += s * std::fabs(Q.y - P.y) / 2 * g;
            }
            DrawRegionNumber(3 + p, tl);
            if (p == 0) {
                corner[2] = format.FlipVenn3 ? P : Q;
                haveCorner[2] = true;
            } else if (p == 1) {
                corner[0] = P.x < Q.x ? P : Q;
                haveCorner[0] = true;
            } else {
                corner[1] = P.x > Q.x ? P : Q;
                haveCorner[1] = true;
            }
        }
        if (haveCorner[0] && haveCorner[1] && haveCorner[2]) {
            const glm::vec2 M = (corner[0] + corner[1]) * 0.5f;
            const double dx = static_cast<double>(M.x) - corner[2].x, dy = static_cast<double>(M.y) - corner[2].y;
            const double D = std::sqrt(dx * dx + dy * dy);
            n = RegionNumberSize(6);
            DrawRegionNumber(6, {(M.x + corner[2].x) / 2 - n.x / 2,
                                 static_cast<float>((M.y + corner[2].y) / 2 - D / 6.0) - s * n.y / 2});
        }
        return;
    }

    // Row: set labels above, pair numbers between, own numbers pushed apart.
    const float m = std::max({std::max(r[0], 0.0f), r[1], r[2]});
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 L = MeasureSetLabel(i);
        if (VD(i) > 0)
            DrawSetLabel(i, {c[i].x - L.x / 2, c[i].y - shift * m - 1.25f * L.y});
    }
    int left = 0;
    for (int i = 1; i < 3; ++i)
        if (c[i].x < c[left].x)
            left = i;
    const int n1 = (left + 1) % 3, n2 = (left + 2) % 3;
    const int mid = c[n2].x > c[n1].x ? n1 : n2;
    const int right = mid == n1 ? n2 : n1;
    // The pair position of two circles, and its area.
    auto pairOf = [](int x, int y) {
        const int lo = std::min(x, y), hi = std::max(x, y);
        return lo == 0 && hi == 1 ? 3 : (lo == 1 && hi == 2 ? 4 : 5);
    };
    for (const auto& [x, y] : {std::pair<int, int>{left, mid}, std::pair<int, int>{mid, right}}) {
        glm::vec2 P, Q;
        if (Crossing(c[x], r[x], c[y], r[y], Epsilon, P, Q))
            DrawRegionNumberAt(pairOf(x, y), (P + Q) * 0.5f);
    }
    if (VD(left) > 0)
        DrawRegionNumberAt(left, {c[left].x - r[left] * f[left], c[left].y});
    if (VD(mid) > 0) {
        const float withLeft = a[pairOf(left, mid)], withRight = a[pairOf(mid, right)];
        const float u = VennFraction(withLeft, a[mid] + withLeft);
        const float v = VennFraction(withRight, a[mid] + withRight);
        DrawRegionNumberAt(mid, {c[mid].x + r[mid] * (u - v), c[mid].y});
    }
    if (VD(right) > 0)
        DrawRegionNumberAt(right, {c[right].x + r[right] * f[right], c[right].y});
}

// ---- Frame ----

void CDR_Venn::DrawVenn()
{
    PlacedLabels.clear();
    if (!VennLayout)
        return;
    CLO_Venn& venn = *VennLayout;
    const ImRect chart = ContentToGlobalSpace(ChartArea);
    if (venn.RegionValues.size() == 3)
        ComputeVenn2(Areas, Centers, Radii);
    else if (venn.RegionValues.size() == 7)
        ComputeVenn3(Areas, Centers, Radii);
    if (Centers.size() < Radii.size())
        return;

    // Room for the set labels on every side: the largest name.
    glm::vec2 margin(0.0f);
    const FontOptions& font = venn.Format.PrimaryFont;
    for (size_t i = 0; i < venn.SetNames.size(); ++i) {
        const glm::vec2 size = GetTextDimGlobal(VL(static_cast<int>(i)), font.Font, font.Size, font.Bold, font.Italic);
        margin = {std::max(margin.x, size.x), std::max(margin.y, size.y)};
    }
    const float mw = GlobalToContentSpace(margin.x), mh = GlobalToContentSpace(margin.y);

    ImRect source = EmptyBox();
    for (size_t i = 0; i < Radii.size(); ++i) {
        source.Add(ImVec2(Centers[i].x - Radii[i], Centers[i].y - Radii[i]));
        source.Add(ImVec2(Centers[i].x + Radii[i], Centers[i].y + Radii[i]));
    }
    source.Min.x -= mw;
    source.Max.x += mw;
    source.Min.y -= mh;
    source.Max.y += mh;
    const ImRect target = ContentToGlobalSpace(
        ImRect(ChartArea.Min.x + mw, ChartArea.Min.y + mh, ChartArea.Max.x - mw, ChartArea.Max.y - mh));
    DrawScale = 1.0f;
    const ImRect fitted = UILib::RescaleToFitBox(source, target, DrawScale);
    const glm::vec2 span(source.GetWidth(), source.GetHeight());
    if (!(span.x > 0.0f) || !(span.y > 0.0f))
        return;
    for (glm::vec2& centre : Centers) {
        const glm::vec2 t = (centre - glm::vec2(source.Min.x, source.Min.y)) / span;
        centre = glm::vec2(fitted.Min.x, fitted.Min.y) + t * glm::vec2(fitted.GetWidth(), fitted.GetHeight());
    }
    for (float& radius : Radii)
        radius *= DrawScale;

    const LayoutOptions& options = venn.Details.Layout;
    if (options.HasChartFill && options.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(chart, options.ChartFill.Color, options.ChartFill.Alpha);
    if (options.HasChartBorder && options.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(chart, options.ChartBorder.Color, ContentToGlobalSpace(options.ChartBorder.Size),
                                    options.ChartBorder.Alpha);

    if (Radii.size() != 2 && Radii.size() != 3)
        return;
    for (size_t i = 0; i < Radii.size(); ++i) {
        const int colour = i < venn.LegendColors.size() ? venn.LegendColors[i] : 0;
        UILib::UIAddGlobalCircleAlpha(Centers[i].x, Centers[i].y, Radii[i], colour, true, venn.Format.FillAlpha, 1.0f,
                                      kCircleSegments);
    }
    if (Radii.size() == 2)
        Venn2Labels(Centers, Radii, Areas);
    else
        Venn3Labels(Centers, Radii, Areas);
}
