// The "Timeline" page: a strip along the bottom of the window that scrubs,
// steps and plays the animation of the selected chart sheet. A chart with a
// time series shows the period under the cursor; any other chart shows its
// reveal progress. Position, duration, mode and smoothing are stored in the
// chart's animation options and saved with the chart.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interaction/layer/PropertyPage.h"

struct AnimateOptions;
class CLO_Base;

namespace AppCore {
class ChartSheet;
}

namespace UILib {
class UIFormAnimationTimeline;
class UIFormItem;
} // namespace UILib

namespace Blocks {

class AnimationPPGData {
public:
    // The chart sheet's pane, layout and animation options; all null when
    // the sheet has no loaded chart.
    explicit AnimationPPGData(const std::string& sheetName);

    AppCore::ChartSheet* ChartPane = nullptr;
    CLO_Base* Layout = nullptr;
    AnimateOptions* Options = nullptr;
    UILib::UIFormAnimationTimeline* Timeline = nullptr;
    double MaxSeconds = 600.0;
    float LastWidth = 0.0f;
    bool SavedSmooth = false;
    bool StepBack = false, Play = false, Stop = false, StepForward = false;
    std::chrono::system_clock::time_point PlayStartTime = std::chrono::system_clock::now();
    bool Playing = false;
    double PlayStartPos = 0.0;
    uint64_t PlayFrame = 0;
    std::string CurrentText;
    std::string DurationText;
    UILib::UIFormItem* CurrentInput = nullptr;
    UILib::UIFormItem* DurationInput = nullptr;
    bool CurrentEditing = false, DurationEditing = false;
    std::vector<std::string> ModeNames = {"Frames", "Seconds", "Time Periods"};
    int SavedMode = 0;
    int* ModeSelection = nullptr;

    std::string FrameLabelFunc(double position) const;
    // "mm:ss", or "hh:mm:ss" from an hour on; "00:00" without a frame rate.
    std::string TimeLabelFunc(double position) const;
    // The time-series period under the position, as the chart labels it.
    std::string DataLabelFunc(double position) const;
    // Major and minor ruler steps for a width in pixels over a range: one
    // division per 50 pixels (at least one), rounded up to a tidy step.
    static std::pair<double, double> GetDivs(float width, double range);
    // One tick of playback: the frame that the time since Play reached, or the
    // start position again and playback stopped once it passes the end.
    void PlaybackTick();
    void SyncTSDiv(float width);
    void SyncTSMode();
    void UpdateTSIndex(bool force);
    // Reads a typed position or duration into value (the timeline's current
    // position or its end); unreadable text is put back to value's label.
    void ValidateInput(std::string& text, double& value);
    // The duration input's text once editing ends: read into the timeline's
    // end, the ruler re-divided for width, the cursor kept on the timeline.
    void CommitDuration(float width);

    int Mode() const;
    long Periods() const;
    // Rulers, labels and positions in frames, counted from the timeline's start.
    double Start() const;
    double End() const;
    double Position() const;
    // The label of a position in the current mode.
    std::string Label(double position) const;
};

void OpenAnimationPPG();
void InitAnimationPPG(PropertyPage& page);
// The page's form for the data object (Init's second half): the ruler, the
// buttons, the inputs and the mode combo, with the mode and ruler applied.
void BuildAnimationPPGForm(PropertyPage& page, AnimationPPGData& d);
void DrawAnimationPPG(PropertyPage& page, float, float);
int UpdateAnimationPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitAnimationPPG(PropertyPage& page);

} // namespace Blocks
