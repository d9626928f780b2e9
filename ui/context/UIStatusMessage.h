// One status-bar message: text, colours, font style and an optional time-out.
#pragma once

#include <cstdint>
#include <string>

namespace UILib {

struct UIStatusMessage {
    std::string text = "Ready";
    int32_t textColor = 0x000000;
    int32_t backgroundColor = 0xF5F5F5;
    int32_t fontStyle = 0;     // index into the bottom bar's font styles
    double timeout = -1.0;     // seconds; 0 or less never expires
    int64_t startTime = 0;     // clock time (ns) when a timed message was set

    bool operator==(const UIStatusMessage&) const = default;
};

} // namespace UILib
