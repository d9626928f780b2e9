// The application message: a target, a command and its arguments, queued by
// any thread through the thread pool and routed by the frame loop.
#pragma once

#include <string>
#include <vector>

namespace AppCore {

struct AppMessage {
    std::string Target;  // "TUI", "PPG", "PM" or "SKIP"
    std::string Command;
    std::vector<std::string> Args;
};

} // namespace AppCore
