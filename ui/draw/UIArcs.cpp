// Arcs and gradient slices built from the vertex primitives.
#include "ui/draw/UIArcs.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UIPrimitives.h"

namespace UILib {

namespace {

// Unit vector at division k of an arc. The angle is worked out afresh from start, in double, so
// neighbouring segments asking for the same k get identical points and share their edge without a
// gap.
glm::vec2 Dir(double start, double step, int k)
{
    const double a = start + k * step;
    return glm::vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

// A fan of triangles around c plus a one-pixel fringe along the arc. With radius 10 the solid part
// ends at 9.5 and alpha reaches 0 at 10.5. The straight sides get no fringe.
void FilledSlice(glm::vec2 c, float radius, double start, double step, int segments, int color, float alpha)
{
    const float r = radius - 0.5f;
    for (int k = 1; k <= segments; ++k) {
        const glm::vec2 u0 = Dir(start, step, k - 1), u1 = Dir(start, step, k);
        const glm::vec2 p0 = c + r * u0, p1 = c + r * u1;
        UIAddTriPrim(c, p0, p1, color, alpha);
        UIAddQuadPrim(p0, p0 + u0, p1 + u1, p1, color, color, color, color, alpha, 0.0f, 0.0f, alpha);
    }
}

// Colours are sampled only at vertices, so the slice is cut into rings as well as segments to let
// the gradient follow colorAt between centre and rim.
void GradientSlice(glm::vec2 c, float radius, double start, double end, const std::function<int(float)>& colorAt,
                   int axis, float alpha, int segments, int rings)
{
    const ImRect bb = GetArcBoundingBB(c, radius, start, end);
    const float lo = axis == 0 ? bb.Min.x : bb.Min.y;
    const float extent = axis == 0 ? bb.GetWidth() : bb.GetHeight();
    // A box this thin would make the division by extent in col blow up, so it is drawn as one quad
    // with the two end colours. This comes before the segments check and so needs no segments.
    if (extent <= 1.0f) {
        const int c0 = colorAt(0.0f), c1 = colorAt(1.0f);
        const glm::vec2 mn(bb.Min.x, bb.Min.y), mx(bb.Max.x, bb.Max.y);
        // Corners in the order min, (max.x, min.y), max, (min.x, max.y).
        if (axis == 0)
            UIAddQuadPrim(mn, {mx.x, mn.y}, mx, {mn.x, mx.y}, c0, c1, c1, c0, alpha, alpha, alpha, alpha);
        else
            UIAddQuadPrim(mn, {mx.x, mn.y}, mx, {mn.x, mx.y}, c0, c0, c1, c1, alpha, alpha, alpha, alpha);
        return;
    }
    if (segments < 1)
        return;
    rings = std::max(rings, 2);
    const float dr = (radius - 0.5f) / rings;
    const double step = (end - start) / segments;
    // Position along the axis as a fraction of the box: with lo 100 and extent 40, a point at 110
    // gives t = 0.25.
    auto col = [&](glm::vec2 p) { return colorAt(((axis == 0 ? p.x : p.y) - lo) / extent); };
    const int cc = col(c);
    for (int i = 0; i < segments; ++i) {
        const glm::vec2 u0 = Dir(start, step, i), u1 = Dir(start, step, i + 1);
        glm::vec2 a = c + dr * u0, b = c + dr * u1;
        int ca = col(a), cb = col(b);
        // The innermost ring has no inner edge, so it is a triangle; the quads start at the second
        // ring.
        UIAddTriPrim(c, a, b, cc, ca, cb, alpha, alpha, alpha);
        for (int j = 2; j <= rings; ++j) {
            const glm::vec2 a2 = c + (j * dr) * u0, b2 = c + (j * dr) * u1;
            const int ca2 = col(a2), cb2 = col(b2);
            UIAddQuadPrim(a, a2, b2, b, ca, ca2, cb2, cb, alpha, alpha, alpha, alpha);
            // The outer edge becomes the next ring's inner edge, so its colours are not looked up
            // twice.
            a = a2, b = b2, ca = ca2, cb = cb2;
        }
        // The fringe keeps the rim's colours and only fades alpha, so col is not asked about
        // points beyond the rim.
        UIAddQuadPrim(a, a + u0, b + u1, b, ca, ca, cb, cb, alpha, 0.0f, 0.0f, alpha);
    }
}

} // namespace

void UIDrawArcAlpha(glm::vec2 centre, float radius, double start, double end, int color, bool filled, float alpha,
                    float thickness, int segments)
{
    // Leaves when neither part would draw. Zero segments still pass if there is a stroke, which is
    // why the step below guards its division.
    if (segments < 0 || (thickness <= 0.0f && (segments <= 0 || !filled)))
        return;
    const double step = segments > 0 ? (end - start) / segments : 0.0;
    if (filled)
        FilledSlice(centre, radius, start, step, segments, color, alpha);
    if (thickness > 0.0f) {
        ImVector<ImVec2> pts;
        // Both ends of the arc are included: 8 segments need 9 points.
        pts.resize(segments + 1);
        for (int k = 0; k <= segments; ++k) {
            // The stroke is centred on the edge of the solid fill and, being added later, lies
            // over it.
            const glm::vec2 p = centre + (radius - 0.5f) * Dir(start, step, k);
            pts[k] = ImVec2(p.x, p.y);
        }
        ImGui::GetWindowDrawList()->AddPolyline(pts.Data, pts.Size, ClWithAlpha(color, alpha), ImDrawFlags_None,
                                                thickness);
    }
}

void UIDrawGradientArcAlpha(glm::vec2 centre, float radius, double start, double end,
                            const std::function<int(float)>& colorAt, int axis, float alpha, int segments, int rings)
{
    GradientSlice(centre, radius, start, end, colorAt, axis, alpha, segments, rings);
}

void UIDrawGradientArcAlpha(glm::vec2 centre, float radius, double start, double end, const std::vector<int>& stops,
                            int axis, float alpha, int segments, int rings)
{
    if (stops.empty())
        return;
    // One stop has nothing to blend, so the slice is drawn flat and axis and rings play no part.
    if (stops.size() == 1) {
        if (segments > 0)
            FilledSlice(centre, radius, start, (end - start) / segments, segments, stops[0], alpha);
        return;
    }
    GradientSlice(centre, radius, start, end, [&](float t) { return UIGetBlendClr(stops, t); }, axis, alpha,
                  segments, rings);
}

void UIDrawRadialGradientArcAlpha(glm::vec2 centre, float radius, double start, double end,
                                  const std::vector<int>& colorStops, const std::vector<float>& alphaStops,
                                  int segments, int rings)
{
    if (colorStops.empty() || alphaStops.empty() || segments < 1)
        return;
    // A rim that already fades to alpha 0 needs no fringe and keeps its full radius. With radius
    // 20, alpha stops 1, 0 end at 20, while 1, 1 are solid to 19.5 and fade out at 20.5.
    const bool fringe = alphaStops.back() > 0.0f;
    if (fringe)
        radius -= 0.5f;
    rings = std::max(rings, 2);
    const float dr = radius / rings;
    const double step = (end - start) / segments;
    for (int i = 0; i < segments; ++i) {
        const glm::vec2 u0 = Dir(start, step, i), u1 = Dir(start, step, i + 1);
        int cIn = colorStops.front();
        float aIn = alphaStops.front();
        for (int j = 1; j <= rings; ++j) {
            // Colour and alpha depend only on the ring, so both corners on a ring share them. A
            // middle stop at t = 0.5 is met exactly with 4 rings but falls between two with 3.
            const float t = float(j) / rings;
            const int cOut = UIGetBlendClr(colorStops, t);
            const float aOut = UIGetBlendVal(alphaStops, t);
            const glm::vec2 a2 = centre + (j * dr) * u0, b2 = centre + (j * dr) * u1;
            if (j == 1) {
                UIAddTriPrim(centre, a2, b2, cIn, cOut, cOut, aIn, aOut, aOut);
            } else {
                const glm::vec2 a = centre + ((j - 1) * dr) * u0, b = centre + ((j - 1) * dr) * u1;
                UIAddQuadPrim(a, a2, b2, b, cIn, cOut, cOut, cIn, aIn, aOut, aOut, aIn);
            }
            cIn = cOut, aIn = aOut;
        }
        if (fringe) {
            // rings * dr is the radius after any shrinking, so the fringe starts on the last
            // ring's outer edge.
            const glm::vec2 a = centre + (rings * dr) * u0, b = centre + (rings * dr) * u1;
            UIAddQuadPrim(a, a + u0, b + u1, b, cIn, cIn, cIn, cIn, aIn, 0.0f, 0.0f, aIn);
        }
    }
}

} // namespace UILib
