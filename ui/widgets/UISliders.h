// Value sliders: horizontal and vertical sliders kept in ImGui's active item,
// a zoom slider with caller-held state, and the timeline slider.
#pragma once

#include <cstdint>

#include "ui/context/UIDataTimeline.h"

namespace UILib {

// Zoom slider states.
enum UIZoomState : int32_t { UIZoomIdle = 0, UIZoomPressed = 1, UIZoomDragging = 2, UIZoomReleased = 3, UIZoomHovered = 4 };

// Local x, y, width, height; the value follows the mouse while dragged. The
// vertical slider has the minimum at the top.
void UIAddSliderH(float x, float y, float width, float height, float* value, float minimum, float maximum,
                  bool& blocked, bool& dragging);
void UIAddSliderV(float x, float y, float width, float height, float* value, float minimum, float maximum,
                  bool& blocked, bool& dragging);
// Global coordinates; style 1 colours the right part, 2 neither, others the left.
void UIAddZoomSliderH(float x, float y, float width, float height, float* value, float minimum, float maximum,
                      bool& blocked, int32_t& state, float scale, int32_t style);
// Local coordinates; updates timeline.value and timeline.state.
void UIAddTimelineSlider(float x, float y, float width, float height, bool& blocked, UIDataTimeline& timeline);

} // namespace UILib
