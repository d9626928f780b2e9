// Where the straight edges of outlines meet other than at the ends they
// share: edges that cross, and points lying inside an edge. One plane sweep
// over the points, in O((n + k) log n) for n edges and k meetings.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace UILib {

// The index a sweep keeps where it has no point or edge.
inline constexpr uint32_t kNone = UINT32_MAX;

// Twice the signed area of the triangle a, b, p: positive when p lies left
// of the line from a to b (y up), zero when the three are in line.
inline double Cross(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Edge Edge is to be cut at point Point.
struct UIEdgeCut {
    uint32_t Edge;
    uint32_t Point;
};

// The cuts that leave no two edges meeting except at shared ends. Points
// must be distinct and sorted by (y, x); each edge joins two of them, lower
// index first. A crossing adds its point (rounded) at the end of points;
// a crossing that rounds onto an end of either edge cuts the other edge there.
// Meetings missed through rounding are left for the caller to find again.
// Returns false, with cuts empty, once more than mostCrossings pairs cross
// (the work and memory grow with them).
bool UIFindEdgeCuts(std::vector<glm::dvec2>& points, const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                    size_t mostCrossings, std::vector<UIEdgeCut>& cuts);

} // namespace UILib
