// The "Color Theme" page, which edits the application's current colour
// theme, and the "Color Presets" page, which copies a ready-made or recent
// theme into a theme that belongs to its opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "interaction/layer/ColorWidgets.h"
#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormLabeledSlider;
}

namespace Blocks {

// Opens a Color Presets page as a child of parent for the theme held in the
// two lists (which must outlive the page); every call opens a new page.
PropertyPage* OpenThemePresetsPPG(PropertyPage& parent, const std::string& subjectName,
                                  const std::string& titleSuffix, std::vector<int>& primary,
                                  std::vector<int>& secondary, glm::vec2 positionHint, int subjectNumber);
void InitThemePresetsPPG(PropertyPage& page);
void DrawThemePresetsPPG(PropertyPage& page, float width, float height);
int UpdateThemePresetsPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitThemePresetsPPG(PropertyPage& page);

// The Color Theme page's data: its theme template item with the smoothing
// slider's state and the secondary colours it passes on.
struct ColorThemePPGData {
    ColorTemplateUI item;
    std::string smoothLabel = "Color Smooth";
    bool smoothLock = false;
    bool smoothChanged = false;
    UILib::UIFormLabeledSlider* smoothSlider = nullptr;
    std::vector<int> secondary;
    bool flipped = false;
};

// Opens the single Color Theme page, or raises the open one.
PropertyPage* OpenColorThemePPG();
void InitColorThemePPG(PropertyPage& page);
void DrawColorThemePPG(PropertyPage& page, float width, float height);
int UpdateColorThemePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitColorThemePPG(PropertyPage& page);

// The chart type a chart sheet stores, for the Color Theme page's subject;
// empty until the program installs a lookup over the sheet registry.
void SetChartTypeLookup(std::function<std::string(const std::string& sheet)> lookup);

// The pages the bars open by name; false for a name not built yet. Defined
// in pages/app/, the one room that includes every page.
bool OpenPageByName(const std::string& name, const std::string& argument);
// The names OpenPageByName knows.
const std::vector<std::string>& OpenablePageNames();

} // namespace Blocks
