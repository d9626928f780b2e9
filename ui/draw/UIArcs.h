// Arcs and pie slices with a soft one-pixel rim, in one colour or with colour
// gradients across their bounding box or from the centre outward.
#pragma once

#include <functional>
#include <vector>

#include <glm/vec2.hpp>

namespace UILib {

// Angles in radians from +x towards +y (clockwise on screen); centres global.
// Filled: a pie slice to radius - 0.5 with a fringe to alpha 0 beyond it.
// thickness > 0 also strokes the arc points as one open polyline.
void UIDrawArcAlpha(glm::vec2 centre, float radius, double start, double end, int color, bool filled, float alpha,
                    float thickness, int segments);
// Slice coloured along one axis of its bounding box (0 horizontal, 1
// vertical): by colorAt(t) or by evenly spaced stops, t 0..1 across the box.
void UIDrawGradientArcAlpha(glm::vec2 centre, float radius, double start, double end,
                            const std::function<int(float)>& colorAt, int axis, float alpha, int segments, int rings);
void UIDrawGradientArcAlpha(glm::vec2 centre, float radius, double start, double end, const std::vector<int>& stops,
                            int axis, float alpha, int segments, int rings);
// Slice whose colour and alpha follow stops from the centre (first) to the rim
// (last); both lists must hold at least one entry.
void UIDrawRadialGradientArcAlpha(glm::vec2 centre, float radius, double start, double end,
                                  const std::vector<int>& colorStops, const std::vector<float>& alphaStops,
                                  int segments, int rings);

} // namespace UILib
