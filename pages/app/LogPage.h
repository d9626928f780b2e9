// The "Log Editor" page: the project log in a read-only view that follows
// the log while the page is open, reloading it only when its size changed
// and looking at most every 50 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormParagraphInput;
}

namespace Blocks {

struct LogPPGData {
    UILib::UIFormParagraphInput* logView = nullptr;
    uint64_t shownSize = 0;
    std::chrono::system_clock::time_point lastPoll = std::chrono::system_clock::now();
};

// The poller that keeps frames coming while the page is open.
extern const char* const kLogPoll;

// Opens the page unless it is open; the argument is not used.
void OpenLogPPG(const std::string& argument);
void InitLogPPG(PropertyPage& page);
void DrawLogPPG(PropertyPage& page, float width, float height);
int UpdateLogPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitLogPPG(PropertyPage& page);

// Where the page opens in a window of that size.
glm::vec2 LogPagePosition(glm::vec2 window);

} // namespace Blocks
