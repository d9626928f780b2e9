// Settings and interaction state of a timeline slider over a double range.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace UILib {

// Interaction states of the timeline.
enum UITimelineState : int32_t {
    UITimelineIdle = 0,
    UITimelineHovered = 1,
    UITimelinePressed = 2,   // pressed this frame
    UITimelineDragging = 3,
    UITimelineReleased = 4,  // released this frame
};

struct UIDataTimeline {
    double rangeStart = 0.0;
    double rangeEnd = 1.0;
    double value = 0.0;
    double tickOrigin = 0.0;     // ticks lie at tickOrigin + k * step
    double majorStep = 0.2;      // 0 or less: no major ticks
    double minorStep = 0.05;     // 0 or less: no minor ticks
    int32_t backgroundColor = 0xFFFFFF;
    float backgroundAlpha = 1.0f; // 0 or less: no background
    int32_t lineColor = 0x000000;
    float lineThickness = 1.0f;   // 0 or less: no axis, ticks or tick labels
    int32_t font = 0;
    float fontScale = 1.0f;
    float labelOffsetX = 3.0f;
    float labelOffsetY = 0.0f;
    bool hideEndLabel = true;     // no label for a major tick at rangeEnd
    float majorTickLength = 10.0f;
    float minorTickLength = 5.0f;
    int32_t cursorColor = 0xFF0000;
    float cursorWidth = 5.0f;
    int32_t hoverColor = 0xFF0000;
    float hoverAlpha = 0.25f;
    int32_t state = 0;            // UITimelineState
    // Label of a value; an empty result draws no label.
    std::function<std::string(double)> LabelFunc = [](double) { return std::string(); };
};

} // namespace UILib
