// Window and framebuffer sizes of the UI, written by the shell on size changes.
#pragma once

#include <glm/vec2.hpp>

namespace UILib {

struct DisplayStateData {
    glm::vec2 displaySize{0.0f, 0.0f};      // windowSize * scale: the UI's size in UI pixels
    glm::vec2 scale{1.0f, 1.0f};            // screen coordinates to UI pixels; mouse positions use it
    glm::vec2 windowSize{0.0f, 0.0f};       // in screen coordinates
    glm::vec2 framebufferSize{0.0f, 0.0f};  // in pixels
    glm::vec2 framebufferScale{1.0f, 1.0f}; // framebufferSize / windowSize
};

} // namespace UILib
