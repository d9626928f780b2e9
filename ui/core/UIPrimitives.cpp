// Vertex primitives, polygon fills and the triangulator (the sweep, with GLU
// for outlines that cross).
#include "ui/core/UIPrimitives.h"

#include <cmath>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <string>

#include <GL/glu.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/core/UIColor.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UISweepTessellate.h"

namespace UILib {

namespace {

// Writes triangles and filled polygons into the current ImGui window's draw list and cuts outlines
// into triangles. The primitive functions reserve room, write indices and vertices by pointer and
// then advance the vertex counter; the convex fills go through ImGui's own polygon fill.
// Triangulation tries UISweepTessellate first and falls back to GLU, whose callbacks gather an
// indexed mesh in a Tess record. UITessellate returns the mesh, while the UITriangulate functions
// unroll it into three points per triangle and append them to the caller's list.
inline void PutVertex(ImDrawList* dl, const glm::vec2& p, ImU32 col)
{
    dl->_VtxWritePtr->pos = ImVec2(p.x, p.y);
    // The white texel leaves the vertex colour unchanged, so the shape draws untextured.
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
    // The cast below reads glm points as ImVec2 in place, which needs both to be the same size.
    static_assert(sizeof(glm::vec2) == sizeof(ImVec2));
    ImGui::GetWindowDrawList()->AddConvexPolyFilled(reinterpret_cast<const ImVec2*>(points.data()),
                                                    static_cast<int>(points.size()), col);
}

void ToGlobal(std::vector<glm::vec2>& points)
{
    const glm::vec2 w = UIWindowPos();
    for (glm::vec2& p : points)
        p += w;
}

} // namespace

void UIAddTriPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, int c0, int c1, int c2, float a0,
                  float a1, float a2)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PrimReserve(3, 3);
    // Read after PrimReserve, which can start a new vertex offset and reset this counter to 0.
    const unsigned n = dl->_VtxCurrentIdx;
    PutIndex(dl, n);
    PutIndex(dl, n + 1);
    PutIndex(dl, n + 2);
    PutVertex(dl, p0, ClWithAlpha(c0, a0));
    PutVertex(dl, p1, ClWithAlpha(c1, a1));
    PutVertex(dl, p2, ClWithAlpha(c2, a2));
    // The write helpers do not move this counter; without this step the next shape's indices would
    // point at these vertices.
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
    dl->PrimReserve(6, 4);
    const unsigned n = dl->_VtxCurrentIdx;
    // Two triangles share the diagonal p0 to p2: with n = 100 the indices are 100, 101, 102 and
    // 100, 102, 103. The corners must therefore run round the outline in order.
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
    dl->PrimReserve(static_cast<int>(indexes.size()), static_cast<int>(points.size()));
    const unsigned n = dl->_VtxCurrentIdx;
    const ImU32 col = ClWithAlpha(color, alpha);
    for (const glm::vec2& p : points)
        PutVertex(dl, p, col);
    // Indexes count from the first of these points, so with n = 40 an index of 2 becomes 42. The
    // caller must keep them below points.size().
    for (uint16_t i : indexes)
        PutIndex(dl, n + i);
    dl->_VtxCurrentIdx += static_cast<unsigned>(points.size());
}

void UIAddFilledPolyline(std::vector<glm::vec2> points, int color)
{
    // The parameter is a copy, so the shift to global coordinates leaves the caller's list alone.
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

// GLU hands back vertex pointers; the deque keeps them stable while the
// tessellator adds intersection points through the combine callback. Each
// vertex knows its place in the output list once a triangle has used it.
struct TessVertex {
    glm::dvec3 pos;
    int64_t output = -1;
};

struct Tess {
    std::deque<TessVertex> vertices;
    std::vector<glm::dvec3> outVertices;
    std::vector<uint32_t> outIndices;
    GLenum error = 0;
};

void GLAPIENTRY OnVertex(void* vertex, void* user)
{
    auto* v = static_cast<TessVertex*>(vertex);
    Tess* t = static_cast<Tess*>(user);
    // A corner shared by several triangles is stored once, at its first use; later uses only
    // repeat its index.
    if (v->output < 0) {
        v->output = static_cast<int64_t>(t->outVertices.size());
        t->outVertices.push_back(v->pos);
    }
    t->outIndices.push_back(static_cast<uint32_t>(v->output));
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* user)
{
    Tess* t = static_cast<Tess*>(user);
    // Crossing points start unused like input points; z is 0 since all contours lie in one plane.
    t->vertices.push_back({{coords[0], coords[1], 0.0}, -1});
    *outData = &t->vertices.back();
}

// Only noted here, since throwing would unwind through GLU's C code. TessellateIndexed raises it
// after the tessellator is deleted.
void GLAPIENTRY OnError(GLenum error, void* user) { static_cast<Tess*>(user)->error = error; }

// Registering an edge-flag callback makes GLU emit independent triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnBegin(GLenum, void*) {}

void GLAPIENTRY OnEnd(void*) {}

// Indexed triangles of the contours under the odd winding rule. Outlines
// that touch or cross at a few points take the O(n log n) sweep; GLU, whose
// active edge list is searched linearly (minutes for a 100,000-point
// coastline), only handles those with many crossings.
template <class Point>
TessellatedMesh TessellateIndexed(const std::vector<std::vector<Point>>& contours)
{
    {
        // Contours keep their place even if all their points are dropped; a bad coordinate costs
        // only its own point.
        std::vector<std::vector<glm::dvec2>> finite(contours.size());
        for (size_t c = 0; c < contours.size(); ++c) {
            finite[c].reserve(contours[c].size());
            for (const Point& p : contours[c])
                if (std::isfinite(p.x) && std::isfinite(p.y))
                    finite[c].emplace_back(p.x, p.y);
        }
        TessellatedMesh mesh;
        // The mesh is local to this block, so whatever a refused sweep wrote is thrown away before
        // GLU starts afresh from the contours.
        if (UISweepTessellate(finite, mesh))
            return mesh;
    }
    Tess t;
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        throw std::runtime_error("tessellator could not be created");
    using Cb = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Cb>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Cb>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Cb>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Cb>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Cb>(&OnError));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Cb>(&OnEdgeFlag));
    // A region is filled when an odd number of contours enclose it, so an outline within another
    // is a hole whichever way it runs.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // All points have z 0; giving the normal spares GLU from deriving one from the data.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &t);
    for (const auto& contour : contours) {
        gluTessBeginContour(tess);
        for (const Point& p : contour) {
            // GLU's sweep crashes on a coordinate that is not a number.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            t.vertices.push_back({{p.x, p.y, 0.0}, -1});
            gluTessVertex(tess, &t.vertices.back().pos.x, &t.vertices.back());
        }
        gluTessEndContour(tess);
    }
    // Callbacks may still run during this call and write into t, so t and its vertices must live
    // until it returns.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (t.error != 0)
        throw std::runtime_error(reinterpret_cast<const char*>(gluErrorString(t.error)));
    TessellatedMesh mesh;
    // Whole triangles only: 7 indices would be cut to 6.
    t.outIndices.resize(t.outIndices.size() / 3 * 3);
    mesh.Vertices = std::move(t.outVertices);
    mesh.Indices = std::move(t.outIndices);
    mesh.WorkBytes = t.vertices.size() * sizeof(TessVertex);
    return mesh;
}

// Triangles of the contours (already in tessellator units), three points each.
std::vector<glm::dvec2> Tessellate(const std::vector<std::vector<glm::dvec2>>& contours)
{
    const TessellatedMesh mesh = TessellateIndexed(contours);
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
    for (const auto& c : contours)
        in.emplace_back(c.begin(), c.end());
    for (const glm::dvec2& p : Tessellate(in))
        triangles.emplace_back(p);
}

void UITriangulate(const std::vector<glm::vec2>& outline, std::vector<glm::vec2>& triangles)
{
    UITriangulateContours({outline}, triangles);
}

void UITriangulate(const std::vector<glm::dvec2>& outline, std::vector<glm::dvec2>& triangles, double scale,
                   double tolerance)
{
    // A scale of 0 would collapse the outline and then be divided by below.
    if (scale == 0.0 || outline.size() <= 2)
        return;
    std::vector<glm::dvec2> kept;
    kept.reserve(outline.size());
    // Starting from the last point drops a repeated closing point: with scale 1 and tolerance 0,
    // (0,0), (10,0), (10,10), (0,0) loses its first entry and keeps three.
    glm::dvec2 prev = outline.back() * scale;
    for (const glm::dvec2& in : outline) {
        const glm::dvec2 p = in * scale;
        if (std::abs(p.x - prev.x) > tolerance || std::abs(p.y - prev.y) > tolerance)
            kept.push_back(p);
        prev = p;
    }
    if (kept.size() <= 2)
        return;
    try {
        // Tessellate finishes before the first append, so a tessellation failure leaves the
        // caller's list untouched; dividing by scale returns to the caller's units.
        for (const glm::dvec2& p : Tessellate({kept}))
            triangles.push_back(p / scale);
    } catch (const std::runtime_error& e) {
        // Only this overload catches the failure; the float versions let it reach the caller.
        std::cout << "UITriangulate() Caught Runtime Error: " << e.what() << "\n";
    }
}

} // namespace UILib
