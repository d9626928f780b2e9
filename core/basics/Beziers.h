// Cubic Bezier curves in three dimensions: evaluation, the curve through two
// inner points at given parameters, and a fit through four points.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

// A curve is four control points P0..P3 (further elements are ignored):
// B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3.

// The point at t; t below 0 gives P0 exactly, t above 1 counts as 1. Fewer
// than four points give (0, 0, 0).
glm::vec3 GetBezierPoint(const std::vector<glm::vec3>& points, float t);

// Control points of the curve from Q0 to Q3 through Q1 at t1 and Q2 at t2
// (0 < t1, t2 < 1, t1 != t2). Fewer than four points give an empty list.
std::vector<glm::vec3> InverseBezierWithT(std::vector<glm::vec3>& points, float t1, float t2);

// The curve through Q0..Q3 whose control polygon is shortest over a fixed grid
// of t1 in [0.1, 0.4] and t2 in [0.6, 0.9]. ratio becomes that polygon's
// length over the chord |Q0 - Q3|; second is not written. Fewer than four
// points give an empty list and a ratio of 0.
std::vector<glm::vec3> BezierFitMinimized(std::vector<glm::vec3>& points, float& ratio, float& second);
