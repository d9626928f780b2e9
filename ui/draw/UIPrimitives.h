// The lowest drawing layer above ImGui: per-vertex coloured triangles and
// quads written straight into the current window's draw list, pre-triangulated
// and convex polygon fills, and triangulation of polygon outlines.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace UILib {

// Primitives take global points and draw flat colour (the atlas' white pixel),
// without anti-aliasing: soft edges are made by giving outer vertices alpha 0.
void UIAddTriPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, int c0, int c1, int c2, float a0,
                  float a1, float a2);
void UIAddTriPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, int color, float alpha);
// Two triangles (p0, p1, p2) and (p0, p2, p3).
void UIAddQuadPrim(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, int c0,
                   int c1, int c2, int c3, float a0, float a1, float a2, float a3);
// Every point as one vertex, indexes taken three at a time as triangles. The
// index count must be a multiple of 3 and every index below the point count.
void UIAddPolyFilled(const std::vector<glm::vec2>& points, const std::vector<uint16_t>& indexes, int color,
                     float alpha);

// Convex fills (ImGui fans from the first point, so a polygon star-shaped from
// its first point fills too). Local forms add the current window's position.
void UIAddFilledPolyline(std::vector<glm::vec2> points, int color);
void UIAddFilledAlphaPoly(std::vector<glm::vec2> points, int color, float alpha);
void UIAddFilledAlphaPolyG(std::vector<glm::vec2> points, int color, float alpha);
void UIGlobalFilledPLine(const std::vector<glm::vec2>& points, int color);
void UIGlobalFilledPLineA(const std::vector<glm::vec2>& points, int color, float alpha);

// Appends three points per triangle covering the outline (concave outlines
// included). Throws std::runtime_error when the tessellator rejects the input.
void UITriangulate(const std::vector<glm::vec2>& outline, std::vector<glm::vec2>& triangles);
// Outlines under the odd winding rule: a contour inside another is a hole.
void UITriangulateContours(const std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& triangles);
// Triangles of contours under the odd winding rule as index triples over the
// output vertices (z is 0; points that are not finite are left out), swept in
// O((n + k) log n) for k crossings (UISweepTessellate); a crossing adds its
// point as a new vertex. WorkBytes is the size of the tessellator's working
// store. Throws std::runtime_error when the tessellator rejects the input.
struct TessellatedMesh {
    std::vector<glm::dvec3> Vertices;
    std::vector<uint32_t> Indices;
    uint64_t WorkBytes = 0;
};
TessellatedMesh UITessellate(const std::vector<std::vector<glm::vec2>>& contours);
// Scales the outline, drops near-repeats (points whose x and y both lie within
// tolerance of the previous input point), triangulates and scales back. Errors are printed
// and leave triangles as it was; a scale of 0 or fewer than three kept points
// produce nothing.
void UITriangulate(const std::vector<glm::dvec2>& outline, std::vector<glm::dvec2>& triangles, double scale,
                   double tolerance);

} // namespace UILib
