// Points and rectangles of the UI: hit tests, conversions, fitting, rotation.
#include "ui/context/UIGeometry.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

#include <glm/geometric.hpp>

#include "core/system/LogManager.h"

namespace UILib {

namespace {

// True when p lies to the left of u->v (y down).
bool Side(const glm::vec2& p, const glm::vec2& u, const glm::vec2& v)
{
    // Twice the signed area of triangle u, v, p. For u (0, 0), v (1, 0), p (0, 1) it is 1, so
    // true; a point exactly on the line gives 0 and counts as false.
    return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x) > 0.0f;
}

// Null both without an ImGui context and outside any window, so callers test one pointer for the
// two cases.
ImGuiWindow* CurrentWindow()
{
    return ImGui::GetCurrentContext() ? ImGui::GetCurrentContext()->CurrentWindow : nullptr;
}

// Min and max are tested independently, so the first point added to EmptyRect sets all four edges.
void Include(ImRect& r, glm::vec2 p)
{
    r.Min.x = std::min(r.Min.x, p.x);
    r.Min.y = std::min(r.Min.y, p.y);
    r.Max.x = std::max(r.Max.x, p.x);
    r.Max.y = std::max(r.Max.y, p.y);
}

// Inverted on purpose: any ordinary point is below its Min and above its Max. It is a starting
// value for Include, not a box to draw or test.
ImRect EmptyRect() { return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX); }

} // namespace

glm::vec2 UIWindowPos()
{
    ImGuiWindow* window = CurrentWindow();
    return window ? glm::vec2(window->Pos.x, window->Pos.y) : glm::vec2(0.0f, 0.0f);
}

bool VecInBB(const glm::vec2& p, const ImRect& r)
{
    return p.x >= r.Min.x && p.x < r.Max.x && p.y >= r.Min.y && p.y < r.Max.y;
}

bool VecIsClipped(const glm::vec2& p)
{
    // Without a current window there is no clip rectangle, and nothing counts as clipped.
    ImGuiWindow* window = CurrentWindow();
    return window && !VecInBB(p, window->ClipRect);
}

bool VecInBBClip(const glm::vec2& p, const ImRect& r) { return VecInBB(p, r) && !VecIsClipped(p); }

// Inside, p is on the same side of a-b and b-c and on the other side of a-c, because a-c runs
// against the winding. Comparing with s instead of true makes both windings work. For a (0, 0), b
// (4, 0), c (0, 4), p (1, 1) the sides are true, false, true: inside. Whether a point on an edge
// counts depends on the edge and the winding.
bool VecInTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    const bool s = Side(p, a, b);
    if (Side(p, a, c) == s)
        return false;
    return Side(p, b, c) == s;
}

bool VecInQuad(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d)
{
    // The quad is cut along a-c, so the corners must come in order around a convex shape. A point
    // on the cut itself is accepted by one of the two triangles, whichever way the quad winds.
    return VecInTriangle(p, a, b, c) || VecInTriangle(p, a, c, d);
}

bool VecInLine(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, float w)
{
    const float len = glm::length(b - a);
    if (len == 0.0f)
        return false;
    // The perpendicular of a-b brought to length w. For a (0, 0), b (10, 0), w 2 it is (0, 2), and
    // the band spans y -2 to 2; it ends flat at a and b.
    const glm::vec2 n = glm::vec2(-(b.y - a.y), b.x - a.x) / len * w;
    return VecInQuad(p, a + n, a - n, b - n, b + n);
}

bool VecInChevron(glm::vec2 p, ImRect r, float left, float right)
{
    // Also rejects every p when r has no height, which keeps the division by halfHeight below from
    // dividing by zero.
    if (p.y < r.Min.y || p.y >= r.Max.y)
        return false;
    const float halfHeight = (r.Max.y - r.Min.y) * 0.5f;
    const float midY = r.Min.y + halfHeight;
    // 1 at mid-height, falling linearly to 0 at the top and bottom. With r from (0, 0) to (100,
    // 20) and both sides 10, y = 10 accepts x from -10 to 110, y = 5 from -5 to 105.
    const float k = 1.0f - std::fabs(p.y - midY) / halfHeight;
    return p.x >= r.Min.x - left * k && p.x < r.Max.x + right * k;
}

glm::vec2 VecToGlobal(const glm::vec2& p) { return p + UIWindowPos(); }

glm::vec2 VecToLocal(const glm::vec2& p) { return p - UIWindowPos(); }

ImRect BBToGlobal(const ImRect& r)
{
    const glm::vec2 w = UIWindowPos();
    return ImRect(r.Min.x + w.x, r.Min.y + w.y, r.Max.x + w.x, r.Max.y + w.y);
}

ImRect BBToLocal(const ImRect& r)
{
    const glm::vec2 w = UIWindowPos();
    return ImRect(r.Min.x - w.x, r.Min.y - w.y, r.Max.x - w.x, r.Max.y - w.y);
}

float YToGlobal(float y) { return y - UIWindowPos().y; }

ImRect GetBB(float x, float y, float w, float h) { return ImRect(x, y, x + w, y + h); }

ImRect GetGlobalBB(float x, float y, float w, float h) { return BBToGlobal(GetBB(x, y, w, h)); }

ImRect GetGlobalFromP(float x0, float y0, float x1, float y1) { return BBToGlobal(ImRect(x0, y0, x1, y1)); }

ImRect GetCenteredBB(float x, float y, float w, float h) { return GetGlobalBB(x - w * 0.5f, y - h * 0.5f, w, h); }

ImRect VecBB(const glm::vec2& a, const glm::vec2& b) { return ImRect(a.x, a.y, b.x, b.y); }

ImVec2 Pos(float x, float y, ImVec2 p) { return ImVec2(x + p.x, y + p.y); }

ImRect GetUV(float x, float y, float w, float h, glm::vec2 size)
{
    return ImRect(x / size.x, y / size.y, (x + w) / size.x, (y + h) / size.y);
}

// Puts the edges in order, each axis on its own. VecBB keeps its two points as given, and VecInBB
// finds nothing in a box whose Min is past its Max.
void CollateBB(ImRect& r)
{
    if (r.Min.x > r.Max.x)
        std::swap(r.Min.x, r.Max.x);
    if (r.Min.y > r.Max.y)
        std::swap(r.Min.y, r.Max.y);
}

ImRect UIFiniteBB(const ImRect& r)
{
    // Along each axis: both ends held, or, when either is not finite, an
    // empty extent at the end that is (at 0 when neither is).
    const auto axis = [](float lo, float hi, float& outLo, float& outHi) {
        const auto held = [](float v) { return std::clamp(v, -kUIFarthest, kUIFarthest); };
        if (std::isfinite(lo) && std::isfinite(hi)) {
            outLo = held(lo);
            outHi = held(hi);
            return;
        }
        // An end of NaN with the other at 50 gives 50 to 50.
        outLo = outHi = std::isfinite(lo) ? held(lo) : std::isfinite(hi) ? held(hi) : 0.0f;
    };
    ImRect out;
    // The axes are independent: a NaN in x empties the width but leaves the height as it was.
    axis(r.Min.x, r.Max.x, out.Min.x, out.Max.x);
    axis(r.Min.y, r.Max.y, out.Min.y, out.Max.y);
    return out;
}

int UIIndexIn(float v, int count)
{
    // Written as a negation so that NaN, which fails every comparison, lands here too.
    if (!(v > 0.0f))
        return 0;
    // The range test comes before the cast because converting a float too large for int is
    // undefined. With count 5, 2.7 gives 2 and 9 gives 5, which is one past the last element of a
    // list of 5.
    return v < float(count) ? int(v) : count;
}

void ScaleBB(ImRect& r, float s)
{
    // Both offsets are taken before any edge moves. Width 10 with s = 1.5 gives dx 5 and width 20;
    // s = 0.5 shrinks the box to nothing, and a smaller s turns it inside out.
    const float dx = (s - 1.0f) * (r.Max.x - r.Min.x);
    const float dy = (s - 1.0f) * (r.Max.y - r.Min.y);
    r.Min.x -= dx;
    r.Max.x += dx;
    r.Min.y -= dy;
    r.Max.y += dy;
}

// Moves the box without resizing it: with bounds 0 to 100, a box at 90 to 120 goes to 70 to 100. A
// box larger than the bounds still sticks out on one side; if it starts before Min, it is aligned
// there.
void FitBBinBB(ImRect& box, const ImRect& bounds)
{
    float dx = 0.0f, dy = 0.0f;
    if (box.Min.x < bounds.Min.x)
        dx = bounds.Min.x - box.Min.x;
    else if (box.Max.x > bounds.Max.x)
        dx = bounds.Max.x - box.Max.x;
    if (box.Min.y < bounds.Min.y)
        dy = bounds.Min.y - box.Min.y;
    else if (box.Max.y > bounds.Max.y)
        dy = bounds.Max.y - box.Max.y;
    box.Translate(ImVec2(dx, dy));
}

ImRect FitBoxinBB(const ImRect& box, const ImRect& bounds)
{
    ImRect moved = box;
    FitBBinBB(moved, bounds);
    return moved;
}

// The top-left corner of r stays fixed and the right or bottom edge moves. Only the proportions of
// a matter, and its height must not be 0.
ImRect RectFromAspect(int mode, ImRect a, ImRect r)
{
    const float aspect = a.GetWidth() / a.GetHeight();
    if (mode == 0)
        r.Max.x = r.Min.x + r.GetHeight() * aspect;
    else
        r.Max.y = r.Min.y + r.GetWidth() / aspect;
    return r;
}

// The largest centred box of proportion w:h inside r. A 200 x 100 box with w = h gets an inset of
// 50 left and right, leaving 100 x 100.
ImRect UIGetUniformFitBB(const ImRect& r, float w, float h)
{
    const float aspect = w / h;
    const float rw = r.GetWidth(), rh = r.GetHeight();
    if (rw / aspect > rh) {
        const float inset = (rw - aspect * rh) * 0.5f;
        return ImRect(r.Min.x + inset, r.Min.y, r.Max.x - inset, r.Max.y);
    }
    const float inset = (rh - rw / aspect) * 0.5f;
    return ImRect(r.Min.x, r.Min.y + inset, r.Max.x, r.Max.y - inset);
}

float RescaleToFit(float& w, float& h, float maxW, float maxH)
{
    // A collapsed or negative target becomes a tiny positive one, so the ratio below has no zero
    // divisor and the scale doesn't turn negative.
    maxW = std::max(maxW, 0.0001f);
    maxH = std::max(maxH, 0.0001f);
    // The tighter axis decides: 200 x 100 into 100 x 100 compares 1 with 2, takes the width and
    // gives s = 0.5, so 100 x 50. Smaller boxes are enlarged.
    const float s = (maxW / maxH >= w / h) ? maxH / h : maxW / w;
    w *= s;
    h *= s;
    return s;
}

// Only the size of box counts; the result is centred in bounds wherever box was.
ImRect RescaleToFitBox(const ImRect& box, const ImRect& bounds, float& scale)
{
    float w = box.GetWidth(), h = box.GetHeight();
    scale = RescaleToFit(w, h, bounds.GetWidth(), bounds.GetHeight());
    const ImVec2 c = bounds.GetCenter();
    return ImRect(c.x - w * 0.5f, c.y - h * 0.5f, c.x + w * 0.5f, c.y + h * 0.5f);
}

// Turns the four corners about c by angle in radians and encloses them. The box (0, 0) to (4, 2)
// turned by pi/2 about the origin gives (-2, 0) to (0, 4).
ImRect GetBoundingBB(const ImRect& r, glm::vec2 c, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    const glm::vec2 corners[4] = {{r.Min.x, r.Min.y}, {r.Max.x, r.Min.y}, {r.Max.x, r.Max.y}, {r.Min.x, r.Max.y}};
    ImRect out = EmptyRect();
    for (const glm::vec2& point : corners)
        Include(out,
                glm::vec2((point.x - c.x) * cs - (point.y - c.y) * sn + c.x,
                          (point.x - c.x) * sn + (point.y - c.y) * cs + c.y));
    return out;
}

ImRect GetArcBoundingBB(glm::vec2 c, float radius, double a0, double a1)
{
    constexpr float halfPi = 1.5707964f;
    const double lo = std::min(a0, a1), hi = std::max(a0, a1);
    auto onCircle = [&](double a) {
        return glm::vec2(c.x + radius * static_cast<float>(std::cos(a)), c.y + radius * static_cast<float>(std::sin(a)));
    };
    ImRect out = EmptyRect();
    // The centre is included, so the box covers the whole pie slice and not just the arc.
    Include(out, c);
    Include(out, onCircle(lo));
    Include(out, onCircle(hi));
    // An arc reaches furthest along an axis at multiples of a quarter turn, so those between the
    // ends are added. From 0.5 to 2.0 both bounds are 1: just the point at pi/2. Four points cover
    // a full circle, hence the limit on n.
    const double first = std::ceil(lo / halfPi), last = std::floor(hi / halfPi);
    for (double k = first, n = 0; k <= last && n < 4; k += 1.0, n += 1)
        Include(out, onCircle(k * halfPi));
    return out;
}

glm::vec2 UIRotate(const glm::vec2& v, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    return glm::vec2(static_cast<float>(v.x * cs - v.y * sn), static_cast<float>(v.x * sn + v.y * cs));
}

// For turning many vectors by one angle with a single sine and cosine; the pair must belong to the
// same angle, or the length changes too.
glm::vec2 UIRotate(const glm::vec2& v, float cosine, float sine)
{
    return glm::vec2(v.x * cosine - v.y * sine, v.x * sine + v.y * cosine);
}

glm::vec2 UIRotate(const glm::vec2& v, glm::vec2 c, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double x = double(v.x) - c.x, y = double(v.y) - c.y;
    return glm::vec2(static_cast<float>(x * cs - y * sn + c.x), static_cast<float>(x * sn + y * cs + c.y));
}

// Unsigned, from 0 to pi, so the order of a and b doesn't matter. Neither may have zero length, as
// normalize divides by it.
float UIGetVectorAngle(const glm::vec2& a, const glm::vec2& b)
{
    // Rounding can push the dot product of parallel unit vectors past 1,
    // where acos gives NaN.
    const float d = glm::dot(glm::normalize(a), glm::normalize(b));
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

double UIGetAngle(glm::vec2 v)
{
    constexpr double pi = 3.14159265358979323846;
    // Takes the zero vector as well, giving 0 where the division below would be 0 / 0.
    if (v.y == 0.0f)
        return v.x < 0.0f ? pi : 0.0;
    const double a = std::acos(double(v.x) / glm::length(glm::dvec2(v)));
    // acos covers only the half turn with y above 0; the other half is mirrored. (0, -1) gives
    // pi/2, hence 3*pi/2.
    return v.y < 0.0f ? 2.0 * pi - a : a;
}

// A quarter turn that keeps the length of v; it is not a unit vector.
glm::vec2 UIGetNormal(glm::vec2 v) { return glm::vec2(-v.y, v.x); }

double UICrossProduct(glm::vec2 a, glm::vec2 b) { return a.x * b.y - b.x * a.y; }

bool UILineSegIntersect(glm::vec2 p1, glm::vec2 p2, glm::vec2 q1, glm::vec2 q2, glm::vec2& out)
{
    const glm::vec2 d = p2 - p1, e = q2 - q1;
    // The cross product of the two directions, 0 when they are parallel. Segments lying on one
    // line therefore report no meeting even if they overlap.
    const float den = e.y * d.x - e.x * d.y;
    if (den == 0.0f)
        return false;
    // u is the position along q, t along p, each 0 to 1 with the ends included. For p (0, 0)-(4,
    // 0) and q (1, -1)-(1, 3), den is 16, both are 0.25 and out is (1, 0). On failure out is left
    // unchanged.
    const float u = (d.x * (p1.y - q1.y) - d.y * (p1.x - q1.x)) / den;
    const float t = ((p1.y - q1.y) * e.x - (p1.x - q1.x) * e.y) / den;
    if (u < 0.0f || u > 1.0f || t < 0.0f || t > 1.0f)
        return false;
    out = p1 + t * d;
    return true;
}

int UICornerMaskFromString(const std::string& corners)
{
    int mask = 0;
    for (size_t i = 0; i < corners.size() && i < 4; ++i) {
        // Reading stops at the first other character and keeps the bits so far. Short strings are
        // not padded: "1" is 1 (top-left), while "1000" is 8 (bottom-right).
        if (corners[i] != '0' && corners[i] != '1')
            break;
        mask = mask * 2 + (corners[i] - '0');
    }
    return mask;
}

ImDrawFlags UICornerFlags(int mask)
{
    // ImGui reads flags without any corner bit as all corners rounded, so rounding none needs its
    // own flag.
    if ((mask & 0xF) == 0)
        return ImDrawFlags_RoundCornersNone;
    ImDrawFlags flags = 0;
    if (mask & 1)
        flags |= ImDrawFlags_RoundCornersTopLeft;
    if (mask & 2)
        flags |= ImDrawFlags_RoundCornersTopRight;
    if (mask & 4)
        flags |= ImDrawFlags_RoundCornersBottomLeft;
    if (mask & 8)
        flags |= ImDrawFlags_RoundCornersBottomRight;
    return flags;
}

void LogPos(std::string label, glm::vec2 p)
{
    if (!DebugTracesOn())
        return;
    std::ostringstream text;
    // The classic locale keeps the decimal point and adds no digit grouping, whatever the global
    // locale is.
    text.imbue(std::locale::classic());
    text << label << p.x << ", " << p.y;
    DebugTrace(text.str());
}

void LogBB(ImRect r, bool)
{
    if (!DebugTracesOn())
        return;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "min(" << r.Min.x << ", " << r.Min.y << "), max(" << r.Max.x << ", " << r.Max.y << ")";
    DebugTrace(text.str());
}

} // namespace UILib
