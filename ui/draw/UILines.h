// Strokes of the UI: straight lines, ImGui polylines, dashed lines and
// rectangles (still or marching), and the thick soft-edged mitred polyline.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

void UIAddLine(float x1, float y1, float x2, float y2, int color, float thickness);
void UIAddLineAlpha(float x1, float y1, float x2, float y2, int color, float thickness, float alpha);
void UIAddGlobalLine(float x1, float y1, float x2, float y2, int color, float thickness);
void UIAddGlobalLineAlpha(float x1, float y1, float x2, float y2, int color, float thickness, float alpha);
// Rotated about pivot by angle radians (clockwise on screen for positive angles).
void UIAddGlobalLineAngled(float x1, float y1, float x2, float y2, int color, float thickness, glm::vec2 pivot,
                           float angle);
void UIAddGlobalLineAngledAlpha(float x1, float y1, float x2, float y2, int color, float thickness, glm::vec2 pivot,
                                float angle, float alpha);

void UIAddPolyline(const std::vector<glm::vec2>& points, int color, float thickness, bool closed); // local
void UIAddPolylineG(const std::vector<glm::vec2>& points, int color, float thickness, bool closed);
void UIAddGlobalPolyline(const std::vector<glm::vec2>& points, int color, float thickness, bool closed);
void UIAddGlobalPolyline(const std::vector<glm::dvec2>& points, int color, float thickness, bool closed);
void UIAddGlobalPolylineAlpha(const std::vector<glm::vec2>& points, int color, float thickness, float alpha,
                              bool closed);

// Window-local dashes; the line is lengthened by half the thickness at both
// ends so that the dashes of a rectangle's sides close its corners. Phase 0..1
// shifts the pattern by that fraction of a period.
void UIDashedLine(const glm::vec2& start, const glm::vec2& end, float dash, float gap, float phase, int color,
                  float thickness);
void UIDashRect(const ImRect& r, int color, float thickness); // dash 5, gap 5
// Dashes marching clockwise: the phase follows the time since the first call.
void UIDashRectAni(const ImRect& r, int color, float thickness, float dash, float gap);
// Phase of the marching dashes nanoseconds after their time origin: 1/60 of a
// period every 6.5 ms.
float UIDashPhase(int64_t nsSinceOrigin);

// Thick stroke through global points with soft 1.2-pixel fringes. Joins whose
// half-angle is below bevelAngle are bevelled on the outside; joins too sharp
// for their segments are cut. Repeated points are skipped. Allocates nothing.
void UIDrawMiterPolyline(const std::vector<glm::vec2>& points, int color, float alpha, float thickness,
                         double bevelAngle);

} // namespace UILib
