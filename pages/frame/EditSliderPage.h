// The "Edit Slider" page: the value, minimum and maximum of a slider typed as
// numbers in a small child page beside the slider's page.
#pragma once

#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormLabeledSlider;
}

namespace Blocks {

struct EditSliderPPGData {
    std::vector<std::string> labels{"Value: ", "Min: ", "Max: "};
    std::vector<std::string> texts;
    std::vector<float*> targets;
    bool focusShown[3] = {false, false, false};
    std::vector<bool*> focusFlags{nullptr, nullptr, nullptr};
    bool* changed = nullptr;
    int* numberTarget = nullptr;

    EditSliderPPGData(float* value, float* minimum, float* maximum, bool* changedFlag, int* numberTargetOut);
};

// Opens the page for a slider item of the parent page: its bound value, its
// range and its change flag. An open page with the same title suffix closes.
PropertyPage* OpenEditSliderPPG(PropertyPage& parent, std::string titleSuffix, int number, float areaWidth,
                                float areaHeight, UILib::UIFormLabeledSlider* slider);
// The same for a parent given by its index and for any three floats.
PropertyPage* OpenEditSliderPPG(std::string titleSuffix, int parentIndex, int number, float areaWidth,
                                float areaHeight, float* value, float* minimum, float* maximum, bool* changed,
                                int* numberTarget);

void InitEditSliderPPG(PropertyPage& page);
void DrawEditSliderPPG(PropertyPage& page, float width, float height);
void ExitEditSliderPPG(PropertyPage& page);

} // namespace Blocks
