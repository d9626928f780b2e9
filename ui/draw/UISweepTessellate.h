// Odd-rule triangulation of contours in O((n + k) log n) for k points where
// edges meet: a plane sweep splits the polygon into y-monotone pieces and
// each piece is triangulated in linear time. Contours may touch at points
// they share, at a point inside another's edge, run along a common edge, or
// cross each other and themselves any number of times: a sweep first finds
// every meeting and the edges are cut there.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "ui/draw/UIPrimitives.h"

namespace UILib {

// Triangles of the contours under the odd winding rule, counter-clockwise
// (y up), over the contours' own points and the points where edges cross.
// Points that are not finite, repeated consecutive points and contours of
// fewer than three points are dropped. Returns false, with mesh left empty,
// when the edges cross more than four million times, or when rounding keeps
// making new meetings (coordinates so far apart that their crossings cannot
// be placed).
bool UISweepTessellate(const std::vector<std::vector<glm::dvec2>>& contours, TessellatedMesh& mesh);

} // namespace UILib
