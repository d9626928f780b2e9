// The "Table Format" page: how a data sheet draws its column header (colours,
// bold, italic, underline, alignment) and its borders. It edits the sheet's
// table format in place; colour, style, alignment and thickness changes save
// the project at once.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "pages/PageOptionWidgets.h"
#include "pages/PageWidgets.h"

namespace Blocks {

class DataSConfig;
class PropertyPage;

struct TableFormatPPGData {
    DataSConfig* Config = nullptr;
    LabeledColorChip BackgroundChip;
    LabeledColorChip TextChip;
    LabeledColorChip BorderChip;
    MultiSelImageButtonSet StyleButtons;
    SingleSelImageButtonSet AlignButtons;
    SliderSet ThicknessSlider;
};

// The alignment button a stored alignment selects: left below 0.1, right
// above 1, else middle.
int AlignmentButtonOf(float align);

// Opens the page for a data sheet at a window point; an open page is only
// raised (its sheet stays).
void OpenTableFormatPPG(const std::string& sheet, glm::vec2 position);
void InitTableFormatPPG(PropertyPage& page);
void DrawTableFormatPPG(PropertyPage& page, float width, float height);
int UpdateTableFormatPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitTableFormatPPG(PropertyPage& page);

} // namespace Blocks
