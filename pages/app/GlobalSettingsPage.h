// The "Global Settings" page: the version, the display zoom, a frame-rate
// readout with a switch that keeps the window drawing, the large-file save
// mode, the filter-list entry length, the thread count and row threshold of
// the column aggregates and, while the server connection is ready, the row
// limit of server previews (kept in the user settings file).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace UILib {
class UIFormGrid;
class UIFormText;
}

namespace Blocks {

struct SettingsPPGData {
    std::array<bool, 1> ButtonStates{}; // the icon buttons: Task Manager
    UILib::UIFormGrid* ButtonGrid = nullptr;
    glm::vec2 ButtonMinSize{97.0f, 90.0f};
    glm::vec2 ButtonMaxSize{150.0f, 150.0f};
    LabeledSliderSet ZoomSliders;
    float Zoom = 1.0f;
    float PrevZoom = 1.0f;
    std::chrono::system_clock::time_point FpsStart = std::chrono::system_clock::now();
    float FrameCount = 0.0f;
    UILib::UIFormText* FpsText = nullptr;
    bool ForceUpdate = false;
    bool PrevForceUpdate = false;
    bool FilterEditing = false;
    std::string FilterText;
    bool* FilterEditFlag = nullptr;
    LabeledSliderSet PerfSliders;
    float NbThreads = 1.0f;
    float ThresholdMillions = 40.0f;
    bool ServerSection = false;
    bool LimitEnabled = false;
    bool PrevLimitEnabled = false;
    bool LimitToggled = false;
    std::string LimitText;
    LabeledTextInput LimitInput;
};

// The name of the redraw poller the Force update box keeps.
extern const char* const kSettingsPoll;

void OpenSettingsPPG();
void InitSettingsPPG(PropertyPage& page);
void DrawSettingsPPG(PropertyPage& page, float width, float height);
int UpdateSettingsPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitSettingsPPG(PropertyPage& page);

// ---- The rules the page applies, on plain values ----

// The columns of the icon button grid on a page of that width.
int SettingsButtonColumns(float pageWidth, float minCellWidth, int buttons);
// The UI scale for a zoom: 1 / zoom within [0.33, 2.0] (a zoom of 0 gives 2.0).
float ZoomToUIScale(float zoom);
// The filter-list entry length from its edited text: a leading whole number
// (blanks before it skipped, anything after it ignored) in 1 ... 2147483647
// is stored, 0 stores 1; an empty text, a text without a leading number or
// a number out of range keeps the setting. The text then shows the setting.
void ApplyFilterChars(std::string& text, int& setting);
// The slider values to the hub's thread count and row threshold: at least
// one thread and at least 100 rows; the sliders move to the stored minimum.
void ApplyAggregateSettings(float& threads, float& thresholdMillions, int& threadCount, int& rowThreshold);
// The server preview limit: the leading signed number of the text when
// checked (0 without one), -1 when unchecked.
int64_t PreviewLimit(bool enabled, const std::string& text);
// The highest thread count the Nb Threads slider offers.
float MaxAggregateThreads();

} // namespace Blocks
