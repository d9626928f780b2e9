// The Venn diagram's geometry: area-proportional circles for two or three
// sets, their layouts, the places of the set labels and region numbers, and
// the region order of each rotation.
#include "data/looks/VennPlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr float kVennPi = 3.1415927f;
constexpr double kVennPiD = 3.1415927410125732;
// Added to the distance of a circle lying wholly inside another, so that it pokes out a hair and
// the outlines cross twice; at an exact touch Crossing would refuse the pair its number.
constexpr float kContainment = 1e-4f;
constexpr float kBrentXTol = 2e-12f;
constexpr float kBrentRTol = 8.881784e-16f;
constexpr int kBrentIterations = 100;
constexpr float kGapFactor = 1.1f;
// Twice kGapFactor: in a row of three separate circles the middle one, of radius r, has a gap of
// 0.1 r on both sides.
constexpr float kRowFactor = 2.2f;
constexpr float kApart = 0.2f;
constexpr float kTriangleFactor = 0.8f;
constexpr float kSeparation = 1e-5f;
constexpr float kHalfRoot2 = 0.70710677f;

// num / den, or 0 when the quotient is not a finite number (a zero area).
float Fraction(float num, float den)
{
    const float q = num / den;
    return std::isfinite(q) ? q : 0.0f;
}

// Two circles whose outlines cross at two distinct points: circles that only
// touch share nothing, so they get no pair number.
bool Crossing(glm::vec2 p0, float r0, glm::vec2 p1, float r1, double epsilon, glm::vec2& a, glm::vec2& b)
{
    return VennCrossingPoints(p0, r0, p1, r1, epsilon, a, b) && a != b;
}

int32_t CountAt(const std::vector<int32_t>& counts, int i)
{
    return i >= 0 && size_t(i) < counts.size() ? counts[size_t(i)] : 0;
}

// Three sets have positions 0 to 2 for their own regions, 3 to 5 for the pairs 0-1, 1-2 and 2-0,
// and 6 for all three. A rotation must carry the pairs with the sets: as 0 and 1 become 2 and 0,
// pair 3 becomes pair 5.
const std::vector<int32_t> kVenn2Identity = {0, 1, 2};
const std::vector<int32_t> kVenn2Swap = {1, 0, 2};
const std::vector<int32_t> kVenn3Identity = {0, 1, 2, 3, 4, 5, 6};
const std::vector<int32_t> kVenn3Rotation1 = {2, 0, 1, 5, 3, 4, 6};
const std::vector<int32_t> kVenn3Rotation2 = {1, 2, 0, 4, 5, 3, 6};

} // namespace

// The lens two circles share with their centres d apart: each circle's sector between the crossing
// points, less the kite those points form with the centres. Two unit circles at distance 1 give
// 1.047 + 1.047 - 0.866 = 1.228.
float VennSharedArea(float r1, float r2, float d, double epsilon)
{
    // A negative d lands here too, as when VennBrent starts from r1 - r2 with the smaller radius
    // first. The divisions by d below never see zero.
    if (epsilon > static_cast<double>(d)) {
        const float r = std::min(r1, r2);
        return kVennPi * r * r;
    }
    if (epsilon > static_cast<double>(r1) || epsilon > static_cast<double>(r2))
        return 0.0f;
    const float c1 = (d * d + r1 * r1 - r2 * r2) / (2.0f * d * r1);
    const float c2 = (d * d - r1 * r1 + r2 * r2) / (2.0f * d * r2);
    // c is the cosine of half the sector's angle. At -1 or less the circle lies inside the other
    // and counts whole; at 1 or more it adds nothing.
    auto part = [](float r, float c) {
        if (c > -1.0f && c < 1.0f)
            return r * r * std::acos(c);
        return c <= -1.0f ? r * r * kVennPi : 0.0f;
    };
    // Sixteen times the squared area of the triangle with sides r1, r2 and d, so half the root is
    // the kite. It is not positive when the outlines do not cross.
    const float k = (r1 - d + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2);
    const float t3 = k > 0.0f ? -0.5f * std::sqrt(k) : 0.0f;
    return part(r1, c1) + part(r2, c2) + t3;
}

// Searches for the distance at which the shared area equals target by Brent's method: interpolated
// steps while they do well, halving of the bracket otherwise. If the area is above target at both
// ends, or below it at both, there is no bracket and the result is 0.
float VennBrent(float r1, float r2, float target, float xtol, float rtol, int maxIter, double epsilon)
{
    auto f = [&](float x) { return VennSharedArea(r1, r2, x, epsilon) - target; };
    const float xa = r1 - r2, xb = r1 + r2;
    float fa = f(xa), fb = f(xb);
    if (fa * fb > 0.0f)
        return 0.0f;
    // This end is negative when r1 is the smaller radius, which is why the callers here take the
    // absolute value.
    if (fa == 0.0f)
        return xa;
    if (fb == 0.0f || maxIter <= 0)
        return xb;
    float xpre = xa, fpre = fa, xcur = xb, fcur = fb;
    float xblk = 0.0f, fblk = 0.0f, spre = 0.0f, scur = 0.0f;
    for (int i = 0; i < maxIter; ++i) {
        // xblk is the end on the other side of the root, renewed whenever the last step crossed
        // over it.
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
            // An interpolated step counts only when it is under half an earlier step and goes less
            // than three quarters of the way to xblk; otherwise the bracket is halved.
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

// No shared area sets the circles touching, one as large as the smaller circle sets that circle
// inside the other, and anything between is solved for. Radii 3 and 1, nested, give 2 plus the
// correction.
float VennCentreDistance(float r1, float r2, float target, float correction, double epsilon)
{
    const float r = std::min(r1, r2), R = std::max(r1, r2);
    if (epsilon > static_cast<double>(target))
        return r + R;
    if (epsilon > static_cast<double>(kVennPi * r * r - target))
        return R - r + correction;
    return std::fabs(VennBrent(r, R, target, kBrentXTol, kBrentRTol, kBrentIterations, epsilon));
}

std::vector<glm::vec2> VennCentreOfMass(std::vector<glm::vec2> centres, const std::vector<float>& radii, double epsilon)
{
    float total = 0.0f, moment = 0.0f;
    for (size_t i = 0; i < radii.size(); ++i) {
        const float w = radii[i] * radii[i];
        total += w;
        if (i < centres.size())
            moment += w * centres[i].x;
    }
    if (epsilon > static_cast<double>(total))
        return centres;
    const float m = moment / total;
    for (glm::vec2& c : centres)
        c -= glm::vec2(m, m);
    return centres;
}

// Shortens a side longer than the other two together, which no triangle can have: 5, 2, 1 becomes
// 2.8, 2, 1. With both others positive the new side stays below their sum, so the third circle
// keeps off the line of the pair.
void VennFitTriangle(float (&distances)[3])
{
    for (int p = 0; p < 3; ++p) {
        const float o1 = distances[(p + 1) % 3], o2 = distances[(p + 2) % 3];
        if (distances[p] > o1 + o2)
            distances[p] = std::max(o1, o2) + kTriangleFactor * std::min(o1, o2);
    }
}

// The distances are those of circles 0-1, 1-2 and 2-0; the law of cosines at circle 0 places the
// third. Distances 4, 5, 3 make a right angle there: circle 1 goes to (4, 0) and circle 2 to (0,
// 3).
std::vector<glm::vec2> VennTriangleCentres(std::vector<float> distances, bool flip)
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
    if (flip)
        centres[0].y = centres[1].y = y;
    else
        centres[2].y = y;
    return centres;
}

// From p0, turns off the line of centres by the angle whose cosine is c, once each way. Unit
// circles at (0, 0) and (1, 0) give c = 0.5 and the points (0.5, -0.87) and (0.5, 0.87). On false,
// a and b stay untouched.
bool VennCrossingPoints(glm::vec2 p0, float r0, glm::vec2 p1, float r1, double epsilon, glm::vec2& a, glm::vec2& b)
{
    const glm::vec2 d = p1 - p0;
    const float g = std::sqrt(d.x * d.x + d.y * d.y);
    if (epsilon > static_cast<double>(g) || !std::isfinite(g))
        return false;
    float c = (r0 * r0 + g * g - r1 * r1) / (2.0f * g * r0);
    // The negated test also refuses the NaN a zero r0 can give. A slight excess over 1 passes as a
    // touch, with both points the same.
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

VennCircles VennTwoCircles(const std::vector<int32_t>& counts, float radiusScale, const VennTolerances& t)
{
    VennCircles out;
    std::vector<float>& areas = out.areas;
    const int32_t n0 = CountAt(counts, 0), n1 = CountAt(counts, 1), n2 = CountAt(counts, 2);
    const float total = static_cast<float>(n0 + n1 + n2);
    if (t.minArea > total) {
        areas = {t.minArea, t.minArea, 0.0f};
    } else {
        // A circle's area is its own part plus the shared one: counts 3, 1, 1 with areaNorm and
        // radiusScale at 1 give 0.8, 0.4 and 0.2. The scale multiplies areas, so radii grow with
        // its square root.
        const float a0 = n0 / (t.areaNorm * total) * radiusScale;
        const float a1 = n1 / (t.areaNorm * total) * radiusScale;
        const float a2 = n2 / (t.areaNorm * total) * radiusScale;
        areas = {a0 + a2, a1 + a2, a2};
    }
    out.centres.assign(2, glm::vec2(0.0f));
    out.radii = {std::sqrt(std::fabs(areas[0] / kVennPi)), std::sqrt(std::fabs(areas[1] / kVennPi))};
    if (static_cast<double>(areas[2]) > t.epsilon) {
        out.centres[1].x = VennCentreDistance(out.radii[0], out.radii[1], areas[2], kContainment, t.epsilon);
    } else {
        // Separate circles stand clear by 1.1 times their mean radius, or by 0.2 when that mean is
        // no more than 0.2: radii 0.5 and 0.3 give 0.8 + 0.44 = 1.24.
        const float s = out.radii[0] + out.radii[1];
        out.centres[1].x = static_cast<double>(0.5f * s) > 0.2 ? s + kGapFactor * (0.5f * s) : s + kApart;
    }
    out.centres = VennCentreOfMass(out.centres, out.radii, t.epsilon);
    return out;
}

VennCircles VennThreeCircles(const std::vector<int32_t>& counts, float radiusScale, bool flip3, bool flipLone,
                             const VennTolerances& t)
{
    VennCircles out;
    std::vector<float>& areas = out.areas;
    int32_t sum = 0;
    for (int k = 0; k < 7; ++k)
        sum += CountAt(counts, k);
    const float total = static_cast<float>(sum);
    if (t.minArea > total) {
        areas = {t.minArea, t.minArea, t.minArea, 0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        float a[7];
        for (int k = 0; k < 7; ++k)
            a[k] = CountAt(counts, k) / (t.areaNorm * total) * radiusScale;
        // The three circles are held to minArea, so an empty set still gets a circle, while an
        // empty overlap stays 0. Entries 3 to 5 are whole overlaps, with the part common to all
        // three included.
        areas = {std::max(t.minArea, a[0] + a[3] + a[5] + a[6]),
                 std::max(t.minArea, a[1] + a[3] + a[4] + a[6]),
                 std::max(t.minArea, a[2] + a[4] + a[5] + a[6]),
                 a[3] + a[6],
                 a[4] + a[6],
                 a[5] + a[6],
                 a[6]};
    }
    std::vector<glm::vec2>& centers = out.centres;
    std::vector<float>& radii = out.radii;
    centers.assign(3, glm::vec2(0.0f));
    radii.resize(3);
    for (int i = 0; i < 3; ++i)
        radii[i] = std::sqrt(std::fabs(areas[i] / kVennPi));

    // D[p] is the distance from circle p to the next one round. The layouts below read it only for
    // pairs marked in overlaps; other pairs are placed by their radii.
    float D[3];
    bool overlaps[3];
    int overlapping = 0;
    for (int p = 0; p < 3; ++p) {
        const float ri = radii[p], rj = radii[(p + 1) % 3];
        const float r = std::min(ri, rj), R = std::max(ri, rj);
        const float shared = areas[3 + p];
        if (t.epsilon > static_cast<double>(shared))
            D[p] = r + R;
        else if (t.epsilon > kVennPiD * r * r - shared)
            D[p] = R - r + kContainment;
        else
            D[p] = std::fabs(VennBrent(r, R, shared, kBrentXTol, kBrentRTol, kBrentIterations, t.epsilon));
        overlaps[p] = static_cast<double>(shared) > t.epsilon;
        overlapping += overlaps[p] ? 1 : 0;
    }

    if (overlapping == 3) {
        VennFitTriangle(D);
        centers = VennTriangleCentres({D[0], D[1], D[2]}, flip3);
    } else if (overlapping == 2) {
        // a is the pair without an overlap, so circle m, which overlaps both others, goes between
        // them. For a = 0 the row reads 0, 2, 1, spaced by D[2] and then D[1].
        int a = 0;
        while (overlaps[a])
            ++a;
        const int n = (a + 1) % 3, m = (a + 2) % 3;
        float xa = 0.0f;
        const float xm = D[m];
        float xn = D[m] + D[n];
        // The outer circles could still collide. Both are moved back to the middle of their
        // overlap, a hair apart, so that they show no shared region: radii 1 at 0 and 1.5 part at
        // 0.75 and go to about -0.25 and 1.75.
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
        centers[c].x = flipLone ? -(radii[a] + kGapFactor * radii[c]) : D[a] + radii[b] + kGapFactor * radii[c];
    } else {
        centers[1].x = radii[0] + kGapFactor * radii[1];
        centers[2].x = radii[0] + kRowFactor * radii[1] + radii[2];
    }
    centers = VennCentreOfMass(centers, radii, t.epsilon);
    return out;
}

namespace {

// Each text names either a region position or a circle and has -1 for the other.
void TwoTexts(const VennCircles& circles, const std::vector<int32_t>& counts, float shift, double epsilon,
              std::vector<VennText>& out)
{
    const std::vector<glm::vec2>& centres = circles.centres;
    const std::vector<float>& radii = circles.radii;
    const std::vector<float>& areas = circles.areas;
    const glm::vec2 c0 = centres[0], c1 = centres[1];
    const float r0 = radii[0], r1 = radii[1];
    const float m = std::max(r0, r1);
    // The part of each circle that lies in the overlap pushes its number away from the other
    // circle: a quarter shared moves it a quarter of the radius outward.
    const float q0 = Fraction(areas[2], areas[0]);
    const float q1 = Fraction(areas[2], areas[1]);
    const auto label = [&](int circle, glm::vec2 at, float up) { out.push_back({-1, circle, at, {-0.5f, -up}}); };
    const auto number = [&](int position, glm::vec2 at) { out.push_back({position, -1, at, {-0.5f, -0.5f}}); };
    if (epsilon > static_cast<double>(q0)) {
        for (int i = 0; i < 2; ++i) {
            if (CountAt(counts, i) <= 0)
                continue;
            const glm::vec2 c = centres[size_t(i)];
            label(i, {c.x, c.y - shift * m}, 1.25f);
            number(i, c);
        }
        return;
    }
    number(0, {c0.x - r0 * q0, c0.y});
    label(0, {c0.x, c0.y - shift * m}, 1.0f);
    number(1, {c1.x + r1 * q1, c1.y});
    label(1, {c1.x, c1.y - shift * m}, 1.0f);
    glm::vec2 p, q;
    if (Crossing(c0, r0, c1, r1, epsilon, p, q))
        number(2, (p + q) * 0.5f);
}

// Works from the geometry alone, without the counts, so an empty set is labelled and numbered too.
// flip3 must be the one the centres were laid out with, as s picks the side for each text.
void TriangleTexts(const VennCircles& circles, float shift, bool flip3, double epsilon, std::vector<VennText>& out)
{
    const std::vector<glm::vec2>& c = circles.centres;
    const std::vector<float>& r = circles.radii;
    const std::vector<float>& a = circles.areas;
    const float s = flip3 ? -1.0f : 1.0f;
    const float f[3] = {Fraction(a[3] + a[5], a[0] + a[3] + a[5]), Fraction(a[3] + a[4], a[1] + a[3] + a[4]),
                        Fraction(a[4] + a[5], a[2] + a[4] + a[5])};
    // Labels outside the circles' outer corners: 0 to the left, 1 to the
    // right, both above the row (below when flipped), 2 beyond the third.
    const float above = -(1.0f + s) / 2.0f, beyond = (s - 1.0f) / 2.0f;
    const float k0 = shift * r[0] * kHalfRoot2, k1 = shift * r[1] * kHalfRoot2, k2 = shift * r[2];
    out.push_back({-1, 0, {c[0].x - k0, c[0].y - s * k0}, {-1.0f, above}});
    out.push_back({-1, 1, {c[1].x + k1, c[1].y - s * k1}, {0.0f, above}});
    out.push_back({-1, 2, {c[2].x, c[2].y + s * k2}, {-0.5f, beyond}});
    const float d0 = kHalfRoot2 * r[0] * f[0], d1 = kHalfRoot2 * r[1] * f[1], d2 = r[2] * f[2];
    out.push_back({0, -1, {c[0].x - d0, c[0].y - s * d0}, {-1.0f, above}});
    out.push_back({1, -1, {c[1].x + d1, c[1].y - s * d1}, {0.0f, above}});
    out.push_back({2, -1, {c[2].x, c[2].y + s * d2}, {-0.5f, beyond}});

    glm::vec2 corner[3] = {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
    bool haveCorner[3] = {false, false, false};
    for (int p = 0; p < 3; ++p) {
        const int i = p, j = (p + 1) % 3, k = (p + 2) % 3;
        glm::vec2 P, Q;
        if (!Crossing(c[i], r[i], c[j], r[j], epsilon, P, Q))
            continue;
        if (P.y > Q.y)
            std::swap(P, Q);
        // The number moves from midway between the crossing points away from the third circle, by
        // the part of the overlap common to all three: points at y 0 and 2, half of it common and
        // the third circle below, give y 0.5.
        const float g = Fraction(a[6], a[3 + p]);
        glm::vec2 at = (P + Q) * 0.5f;
        if (P.x == Q.x) {
            at.y += (c[k].y > c[i].y ? -1.0f : 1.0f) * (Q.y - P.y) / 2 * g;
        } else {
            at.x += (p == 2 ? -1.0f : 1.0f) * std::fabs(Q.x - P.x) / 2 * g;
            at.y += s * std::fabs(Q.y - P.y) / 2 * g;
        }
        out.push_back({3 + p, -1, at, {-0.5f, -0.5f}});
        // corner[k] is the crossing point of the other two circles on circle k's side, a corner of
        // the common region: for pair 1 the left one, for pair 2 the right one.
        if (p == 0) {
            corner[2] = flip3 ? P : Q;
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
        // Halfway from M to corner 2, then up by a sixth of their distance. With M straight above
        // corner 2 this is the centroid of the corners: heights 0 and 6 give 3 - 1 = 2.
        out.push_back({6, -1, {(M.x + corner[2].x) / 2, static_cast<float>((M.y + corner[2].y) / 2 - D / 6.0)},
                       {-0.5f, -s / 2.0f}});
    }
}

void RowTexts(const VennCircles& circles, const std::vector<int32_t>& counts, float shift, double epsilon,
              std::vector<VennText>& out)
{
    const std::vector<glm::vec2>& c = circles.centres;
    const std::vector<float>& r = circles.radii;
    const std::vector<float>& a = circles.areas;
    const float f[3] = {Fraction(a[3] + a[5], a[0] + a[3] + a[5]), Fraction(a[3] + a[4], a[1] + a[3] + a[4]),
                        Fraction(a[4] + a[5], a[2] + a[4] + a[5])};
    // Set labels above, pair numbers between, own numbers pushed apart.
    const float m = std::max({std::max(r[0], 0.0f), r[1], r[2]});
    for (int i = 0; i < 3; ++i)
        if (CountAt(counts, i) > 0)
            out.push_back({-1, i, {c[i].x, c[i].y - shift * m}, {-0.5f, -1.25f}});
    // Which circle stands where in the row depends on the pairs that overlap, so the order is read
    // back from x.
    int left = 0;
    for (int i = 1; i < 3; ++i)
        if (c[i].x < c[left].x)
            left = i;
    const int n1 = (left + 1) % 3, n2 = (left + 2) % 3;
    const int mid = c[n2].x > c[n1].x ? n1 : n2;
    const int right = mid == n1 ? n2 : n1;
    // The pair position of two circles.
    auto pairOf = [](int x, int y) {
        const int lo = std::min(x, y), hi = std::max(x, y);
        return lo == 0 && hi == 1 ? 3 : (lo == 1 && hi == 2 ? 4 : 5);
    };
    const auto number = [&](int position, glm::vec2 at) { out.push_back({position, -1, at, {-0.5f, -0.5f}}); };
    for (const auto& [x, y] : {std::pair<int, int>{left, mid}, std::pair<int, int>{mid, right}}) {
        glm::vec2 P, Q;
        if (Crossing(c[x], r[x], c[y], r[y], epsilon, P, Q))
            number(pairOf(x, y), (P + Q) * 0.5f);
    }
    if (CountAt(counts, left) > 0)
        number(left, {c[left].x - r[left] * f[left], c[left].y});
    if (CountAt(counts, mid) > 0) {
        // Each neighbour pushes the middle number away, and the two pushes offset each other: an
        // area of 0.6 with 0.2 shared on the left and nothing on the right moves it 0.2 / 0.8 =
        // 0.25 of the radius to the right.
        const float withLeft = a[pairOf(left, mid)], withRight = a[pairOf(mid, right)];
        const float u = Fraction(withLeft, a[mid] + withLeft);
        const float v = Fraction(withRight, a[mid] + withRight);
        number(mid, {c[mid].x + r[mid] * (u - v), c[mid].y});
    }
    if (CountAt(counts, right) > 0)
        number(right, {c[right].x + r[right] * f[right], c[right].y});
}

} // namespace

std::vector<VennText> VennTexts(const VennCircles& circles, const std::vector<int32_t>& counts, float labelShift,
                                bool flip3, double epsilon)
{
    std::vector<VennText> out;
    const float shift = 1.0f + labelShift;
    const size_t n = circles.radii.size();
    if (n == 2 && circles.centres.size() >= 2 && circles.areas.size() >= 3)
        TwoTexts(circles, counts, shift, epsilon, out);
    else if (n == 3 && circles.centres.size() >= 3 && circles.areas.size() >= 7) {
        // The layout is told from the centres: a triangle has circles 0 and 2 at different
        // heights, a row has all three at one height.
        if (std::fabs(static_cast<double>(circles.centres[0].y - circles.centres[2].y)) > epsilon)
            TriangleTexts(circles, shift, flip3, epsilon, out);
        else
            RowTexts(circles, counts, shift, epsilon, out);
    }
    return out;
}

int32_t VennSetTotal(const std::vector<int32_t>& counts, int circle)
{
    // Anything but seven counts is read as two sets. With seven, counts 5, 3, 2, 1, 0, 4, 6 give
    // circle 0 a total of 5 + 1 + 4 + 6 = 16.
    if (counts.size() != 7)
        return CountAt(counts, circle) + CountAt(counts, 2);
    static const int kInside[3][4] = {{0, 3, 5, 6}, {1, 3, 4, 6}, {2, 4, 5, 6}};
    int32_t total = 0;
    for (int position : kInside[std::clamp(circle, 0, 2)])
        total += CountAt(counts, position);
    return total;
}

// rotateIndex is set back to 0 when it names no other order for this number of regions, so the
// caller can keep it with the result. flipLone is written only for seven regions.
std::vector<int32_t> VennRegionOrder(const std::vector<int32_t>& v, int& rotateIndex, bool& flipLone)
{
    const size_t regions = v.size();
    if (regions == 3) {
        if (rotateIndex == 1)
            return kVenn2Swap;
        rotateIndex = 0;
        return kVenn2Identity;
    }
    if (regions != 7) {
        rotateIndex = 0;
        std::vector<int32_t> order(regions);
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    flipLone = false;
    int pairs = 0;
    for (size_t pair = 3; pair <= 5; ++pair)
        pairs += v[pair] > 0 ? 1 : 0;
    std::vector<int32_t> order = kVenn3Identity;
    // Trading two sets must also trade their pairs with the third: with 0 and 1 swapped, pair 0-1
    // stays at 3 while 1-2 and 2-0 change places.
    auto swapped = [&](int s0, int s1, int p0, int p1) {
        std::swap(order[size_t(s0)], order[size_t(s1)]);
        std::swap(order[size_t(p0)], order[size_t(p1)]);
    };
    if (rotateIndex == 1 && pairs == 2) {
        // Mirror the picture about the empty pair region.
        if (v[3] == 0)
            swapped(0, 1, 4, 5);
        else if (v[4] == 0)
            swapped(1, 2, 3, 5);
        else if (v[5] == 0)
            swapped(0, 2, 3, 4);
    } else if (rotateIndex == 1 && pairs == 1) {
        // Move the one shared region, and the lone circle to the other side.
        if (v[3] > 0)
            swapped(0, 2, 3, 4);
        else if (v[4] > 0)
            swapped(0, 1, 4, 5);
        else if (v[5] > 0)
            swapped(1, 2, 3, 5);
        // Has to reach VennThreeCircles along with the order, which alone does not move the lone
        // circle to the left.
        flipLone = true;
    } else if (rotateIndex == 1) {
        // With none or all of the pair regions filled, the sets turn in a cycle instead.
        order = kVenn3Rotation1;
    } else if (rotateIndex == 2) {
        order = kVenn3Rotation2;
    } else {
        rotateIndex = 0;
    }
    return order;
}
