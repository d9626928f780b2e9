// The "Help" page: the main help (version, documentation, videos, support
// and a hardware diagnostic), and the chart snapshot and chart reveal help
// with an illustration and a tutorial video. One Help page at most; opening
// another topic switches the open page to it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormImage;
}

namespace Blocks {

// The addresses the help links open and the support mailbox.
struct HelpAddresses {
    std::string documentation = "https://docs.tarvo.app";
    std::string playlist = "https://tarvo.app/videos";
    std::string snapshotVideo = "https://tarvo.app/videos/chart-snapshots";
    std::string revealVideo = "https://tarvo.app/videos/chart-reveal";
    std::string support = "support@tarvo.app";
};
HelpAddresses& HelpSettings();

struct HelpPPGData_Base {
    virtual ~HelpPPGData_Base() = default;
};

// The topic record at the bottom of the page-data stack.
struct HelpPPGData : HelpPPGData_Base {
    std::function<void(PropertyPage&)> init;
    std::function<void(PropertyPage&)> events;
};

struct HelpPPGData_Main : HelpPPGData_Base {
    bool playlistClicked = false;
    bool supportClicked = false;
    bool documentationClicked = false;
    std::string documentation;
};

struct HelpPPGData_ChartSnapshot : HelpPPGData_Base {
    bool videoClicked = false;
};

struct HelpPPGData_ChartReveal : HelpPPGData_Base {
    bool videoClicked = false;
    std::chrono::system_clock::time_point lastFrame = std::chrono::system_clock::now();
    int frame = 0;
    glm::vec2 sheetSize{1425.0f, 975.0f};
    UILib::UIFormImage* image = nullptr;
};

extern const char* const kHelpPoll;

void OpenHelpPPG(const std::string& topic);
void InitHelpPPG(PropertyPage& page);
void DrawHelpPPG(PropertyPage& page, float width, float height);
int UpdateHelpPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitHelpPPG(PropertyPage& page);

void h_InitHelpPPG_Main(PropertyPage& page);
void h_EventsHelpPPG_Main(PropertyPage& page);
void h_InitHelpPPG_ChartSnapshot(PropertyPage& page);
void h_EventsHelpPPG_ChartSnapshot(PropertyPage& page);
void h_InitHelpPPG_ChartReveal(PropertyPage& page);
void h_EventsHelpPPG_ChartReveal(PropertyPage& page);

// The region (x, y, width, height) of a reveal frame on a sheet of that size.
glm::vec4 RevealFrameRegion(int frame, glm::vec2 sheetSize);
// The page size a topic opens with.
glm::vec2 HelpPageSize(const std::string& topic);

} // namespace Blocks
