// The two small pages the line chart's key-frame editor opens beside the
// mouse: "Tick Display Data" (a tick key frame's frame number and its major
// and minor units) and "Tick Bounds Data" (a bound key frame's frame number
// and its upper and lower Y bound). The pages own nothing of the chart: the
// drawer hands them its frame number, its working copy of the key frame and
// its status word, and every accepted edit is written straight into them
// with status 1 (store the copy again); "Delete Keyframe" leaves status 2
// and closes the page. The drawer closes its pages when its selection ends
// and when it goes (CloseTickKeyFramePagesFor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace Blocks {

struct TickDisplayDataPPGData {
    unsigned long* Frame = nullptr;
    TickDisplayData* Display = nullptr;
    int* Status = nullptr;
    unsigned long LastFrame = 0;
    LabeledTextInput FrameInput;
    LabeledTextInput MajorUnitInput;
    LabeledTextInput MinorUnitInput;
    std::string FrameText;
    std::string MajorUnitText;
    std::string MinorUnitText;
    bool DeletePressed = false;
};

struct TickBoundsDataPPGData {
    unsigned long* Frame = nullptr;
    std::vector<double>* Bounds = nullptr; // lower, upper
    int* Status = nullptr;
    unsigned long LastFrame = 0;
    std::vector<double> ShownBounds{0.0, 0.0};
    LabeledTextInput FrameInput;
    LabeledTextInput UpperBoundInput;
    LabeledTextInput LowerBoundInput;
    std::string FrameText;
    std::string UpperBoundText;
    std::string LowerBoundText;
    bool DeletePressed = false;
};

// Open a page for these pointers beside the mouse, unless a page of that
// name already edits the same three.
void OpenTickDisplayDataPPG(unsigned long* frame, TickDisplayData* display, int* status);
void InitTickDisplayDataPPG(PropertyPage& page);
void DrawTickDisplayDataPPG(PropertyPage& page, float width, float height);
int UpdateTickDisplayDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitTickDisplayDataPPG(PropertyPage& page);

void OpenTickBoundsDataPPG(unsigned long* frame, std::vector<double>* bounds, int* status);
void InitTickBoundsDataPPG(PropertyPage& page);
void DrawTickBoundsDataPPG(PropertyPage& page, float width, float height);
int UpdateTickBoundsDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitTickBoundsDataPPG(PropertyPage& page);

// Closes every open page of either kind that edits through status; the
// pages forget the pointers at once, so nothing is written through them
// even in the frame the close is carried out.
void CloseTickKeyFramePagesFor(const int* status);

// The validators of the inputs, given the last accepted text and the new
// one. A plain decimal number with at least one digit passes. ValidateFrame
// rounds a fraction half up to a whole frame ("2.5" becomes "3"), makes a
// negative frame 0, and refuses a frame past the unsigned 64-bit range;
// ValidateUnit refuses a number past the range of a double. A refused text
// is put back to the old one.
bool ValidateFrame(std::string& old, std::string& text);
bool ValidateUnit(std::string& old, std::string& text);

} // namespace Blocks
