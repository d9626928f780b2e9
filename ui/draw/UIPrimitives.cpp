// Vertex primitives, polygon fills and the triangulator (the sweep).
#include "ui/draw/UIPrimitives.h"
#include "core/basics/Report.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UISweepTessellate.h"

namespace UILib {

namespace {

// Writes into space that PrimReserve must have set aside. It moves the write pointer only; the
// caller advances _VtxCurrentIdx once the whole primitive is written.
inline void PutVertex(ImDrawList* dl, const glm::vec2& p, ImU32 col)
{
    dl->_VtxWritePtr->pos = ImVec2(p.x, p.y);
    dl->_VtxWritePtr->uv = dl->_Data->TexUvWhitePixel;
    dl->_VtxWritePtr->col = col;
    dl->_VtxWritePtr++;
}

inline void PutIndex(ImDrawList* dl, unsigned idx)
{
    *dl->_IdxWritePtr++ = static_cast<ImDrawIdx>(idx);
}

void ConvexFill(const std::vector<glm::vec2>& points, ImU32 col)
{
    // The glm points are passed to ImGui as an ImVec2 array, which works only while both types
    // have the same size.
    static_assert(sizeof(glm::vec2) == sizeof(ImVec2));
    ImGui::GetWindowDrawList()->AddConvexPolyFilled(reinterpret_cast<const ImVec2*>(points.data()),
                                                    static_cast<int>(points.size()), col);
}

void ToGlobal(std::vector<glm::vec2>& points)
{
    const glm::vec2 w = UIWindowPos();
    for (glm::vec2& point : points)
        point += w;
}

} // namespace

void UIAddTriPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, int c0, int c1, int c2, float a0,
                  float a1, float a2)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PrimReserve(3, 3);
    // Read after PrimReserve, not before: with 16-bit indices ImGui may start a new vertex offset
    // there and reset the counter, and an older value would then point at the wrong vertices.
    const unsigned n = dl->_VtxCurrentIdx;
    PutIndex(dl, n);
    PutIndex(dl, n + 1);
    PutIndex(dl, n + 2);
    PutVertex(dl, p0, ClWithAlpha(c0, a0));
    PutVertex(dl, p1, ClWithAlpha(c1, a1));
    PutVertex(dl, p2, ClWithAlpha(c2, a2));
    // Must grow by the number of vertices written, or the next primitive would index into this
    // one.
    dl->_VtxCurrentIdx += 3;
}

void UIAddTriPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, int color, float alpha)
{
    UIAddTriPrim(p0, p1, p2, color, color, color, alpha, alpha, alpha);
}

void UIAddQuadPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, int c0,
                   int c1, int c2, int c3, float a0, float a1, float a2, float a3)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Six indices for four vertices: the two triangles share the diagonal p0-p2, along which the
    // colours and alphas are interpolated.
    dl->PrimReserve(6, 4);
    const unsigned n = dl->_VtxCurrentIdx;
    PutIndex(dl, n);
    PutIndex(dl, n + 1);
    PutIndex(dl, n + 2);
    PutIndex(dl, n);
    PutIndex(dl, n + 2);
    PutIndex(dl, n + 3);
    PutVertex(dl, p0, ClWithAlpha(c0, a0));
    PutVertex(dl, p1, ClWithAlpha(c1, a1));
    PutVertex(dl, p2, ClWithAlpha(c2, a2));
    PutVertex(dl, p3, ClWithAlpha(c3, a3));
    dl->_VtxCurrentIdx += 4;
}

void UIAddPolyFilled(const std::vector<glm::vec2>& points, const std::vector<uint16_t>& indexes, int color,
                     float alpha)
{
    if (points.empty() || indexes.empty())
        return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Reserves exactly what the two loops below write. The indexes are relative to points and are
    // shifted by n, the position of the first new vertex.
    dl->PrimReserve(static_cast<int>(indexes.size()), static_cast<int>(points.size()));
    const unsigned n = dl->_VtxCurrentIdx;
    const ImU32 col = ClWithAlpha(color, alpha);
    for (const glm::vec2& point : points)
        PutVertex(dl, point, col);
    for (uint16_t i : indexes)
        PutIndex(dl, n + i);
    dl->_VtxCurrentIdx += static_cast<unsigned>(points.size());
}

void UIAddFilledPolyline(std::vector<glm::vec2> points, int color)
{
    // points was taken by value, so shifting it in place leaves the caller's outline window-local.
    ToGlobal(points);
    ConvexFill(points, Cl(color));
}

void UIAddFilledAlphaPoly(std::vector<glm::vec2> points, int color, float alpha)
{
    ToGlobal(points);
    ConvexFill(points, ClWithAlpha(color, alpha));
}

void UIAddFilledAlphaPolyG(std::vector<glm::vec2> points, int color, float alpha)
{
    ConvexFill(points, ClWithAlpha(color, alpha));
}

void UIGlobalFilledPLine(const std::vector<glm::vec2>& points, int color) { ConvexFill(points, Cl(color)); }

void UIGlobalFilledPLineA(const std::vector<glm::vec2>& points, int color, float alpha)
{
    ConvexFill(points, ClWithAlpha(color, alpha));
}

namespace {

// Indexed triangles of the contours under the odd winding rule.
template <class Point>
TessellatedMesh TessellateIndexed(const std::vector<std::vector<Point>>& contours)
{
    // The sweep works on doubles, so float contours are widened first; for dvec2 input this is a
    // plain copy.
    std::vector<std::vector<glm::dvec2>> wide(contours.size());
    for (size_t c = 0; c < contours.size(); ++c)
        wide[c].assign(contours[c].begin(), contours[c].end());
    TessellatedMesh mesh;
    // A false result becomes an exception, so the callers never see a half-built mesh.
    if (!UISweepTessellate(wide, mesh))
        throw std::runtime_error("the outline's crossings could not be placed");
    return mesh;
}

// Triangles of the contours (already in tessellator units), three points each.
std::vector<glm::dvec2> Tessellate(const std::vector<std::vector<glm::dvec2>>& contours)
{
    const TessellatedMesh mesh = TessellateIndexed(contours);
    // Undoes the vertex sharing: a vertex used by several triangles is repeated for each of them,
    // and z is dropped.
    std::vector<glm::dvec2> out;
    out.reserve(mesh.Indices.size());
    for (uint32_t i : mesh.Indices)
        out.emplace_back(mesh.Vertices[i].x, mesh.Vertices[i].y);
    return out;
}

} // namespace

TessellatedMesh UITessellate(const std::vector<std::vector<glm::vec2>>& contours)
{
    return TessellateIndexed(contours);
}

void UITriangulateContours(const std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& triangles)
{
    std::vector<std::vector<glm::dvec2>> in;
    in.reserve(contours.size());
    for (const auto& contour : contours)
        in.emplace_back(contour.begin(), contour.end());
    // Tessellate finishes before the first point is appended, so if it throws, triangles still
    // holds just what it held before.
    for (const glm::dvec2& point : Tessellate(in))
        triangles.emplace_back(point);
}

void UITriangulate(const std::vector<glm::vec2>& outline, std::vector<glm::vec2>& triangles)
{
    UITriangulateContours({outline}, triangles);
}

void UITriangulate(const std::vector<glm::dvec2>& outline, std::vector<glm::dvec2>& triangles, double scale,
                   double tolerance)
{
    // A zero scale would collapse the outline and later divide by zero; two points enclose no
    // area.
    if (scale == 0.0 || outline.size() <= 2)
        return;
    std::vector<glm::dvec2> kept;
    kept.reserve(outline.size());
    // Starting from the last point treats the outline as closed. For (0,0), (10,0), (10,10), (0,0)
    // the first point equals the last and is dropped, and the other three are kept.
    glm::dvec2 prev = outline.back() * scale;
    for (const glm::dvec2& in : outline) {
        const glm::dvec2 p = in * scale;
        // The tolerance is in scaled units: with scale 1000 and tolerance 1, points closer than
        // 0.001 of the input's units in both x and y are dropped.
        if (std::abs(p.x - prev.x) > tolerance || std::abs(p.y - prev.y) > tolerance)
            kept.push_back(p);
        // Moves on even when the point was dropped, so each point is compared with its input
        // neighbour and not with the last kept one.
        prev = p;
    }
    if (kept.size() <= 2)
        return;
    try {
        // Dividing by the scale brings the points back to the caller's units, including those
        // added where edges cross.
        for (const glm::dvec2& point : Tessellate({kept}))
            triangles.push_back(point / scale);
    } catch (const std::runtime_error& e) {
        // Only runtime errors end here, so the caller carries on with no triangles added; other
        // exceptions pass through.
        Report::Error(std::string("UITriangulate() Caught Runtime Error: ") + e.what());
    }
}

} // namespace UILib
