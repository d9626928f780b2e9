// Odd-rule triangulation of contours in O(n log n): a plane sweep splits the
// polygon into y-monotone pieces and each piece is triangulated in linear
// time. Contours may touch at points they share, at a point inside another's
// edge, or run along a common edge; a few crossings are split where they
// cross.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "ui/core/UIPrimitives.h"

namespace UILib {

// Triangles of the contours under the odd winding rule, counter-clockwise
// (y up), over the contours' own points and the points where edges cross.
// Repeated consecutive points and contours of fewer than three points are
// dropped; points must be finite. Returns false, with mesh left empty, when
// an outline is degenerate or more than a few edges cross or touch inside
// other edges: those need a tessellator that adds intersection points.
bool UISweepTessellate(const std::vector<std::vector<glm::dvec2>>& contours, TessellatedMesh& mesh);

} // namespace UILib
