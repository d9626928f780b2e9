// Look of a scroll bar: track, outline and thumb colours with their opacities.
#pragma once

#include <cstdint>

namespace UILib {

// Colours are 0xRRGGBB; a negative hover or active colour/alpha means "use the thumb's".
struct UIFormatScroller {
    int32_t trackColor = 0xF1F0F0;
    float trackAlpha = 1.0f;        // 0 or less draws no track
    int32_t borderColor = 0xC4C4C4;
    float borderThickness = 1.0f;   // 0 or less draws no outline
    int32_t thumbColor = 0xBAB7B8;
    float thumbAlpha = 1.0f;        // 0 or less draws no thumb
    int32_t hoverColor = -1;
    float hoverAlpha = -1.0f;
    int32_t activeColor = -1;
    float activeAlpha = -1.0f;
    float thumbRounding = 2.0f;     // 0 gives square corners
};

} // namespace UILib
