// Horizontal and vertical scroll bars: the caller owns the position (0..1)
// and the dragging flag; each call draws the bar and reports a state code.
#pragma once

#include "ui/context/UIFormatScroller.h"

namespace UILib {

// State codes written by the scroll bars.
enum UIScrollState : int {
    UIScrollIdle = 0,
    UIScrollGrabbed = 1,  // the thumb was grabbed this frame
    UIScrollDragged = 2,  // the thumb is being dragged
    UIScrollPaged = 3,    // the track beside the thumb was pressed: one page
    UIScrollReleased = 4, // the drag ended this frame
    UIScrollHovered = 5,  // over the bar without pressing
};

// Bar at global (x, y) of w x h for content of length content viewed in w
// (horizontal) or h (vertical). While pressed, the bar holds ImGui's active
// id. A disabled bar is drawn but never hovered, grabbed or paged; a drag in
// progress continues. state may be null.
void UIAddScrollerH(float x, float y, float w, float h, float content, float* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled);
void UIAddScrollerV(float x, float y, float w, float h, float content, float* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled);
void UIAddScrollerH(float x, float y, float w, float h, float content, double* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled);
void UIAddScrollerV(float x, float y, float w, float h, float content, double* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled);

} // namespace UILib
