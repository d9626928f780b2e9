// The "Table Format" page: how a data sheet draws its column header (colours,
// bold, italic, underline, alignment) and its borders. It edits the sheet's
// table format in place; colour, style, alignment and thickness changes save
// the project at once. Each change is an undo step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "pages/frame/PageOptionWidgets.h"
#include "pages/frame/PageWidgets.h"
#include "sheets/tiles/DataSConfig.h"

namespace Blocks {

class PropertyPage;

// One undo step of the page: the sheet's table format before and after.
struct TableFormatStep {
    std::string Sheet;
    TableFormat Before, After;
    // The history's cursor right after the step was recorded.
    size_t Cursor = 0;
};

struct TableFormatPPGData {
    DataSConfig* Config = nullptr;
    // The table format as the last undo step left it (as opened, at first),
    // and that step: changes that follow it with no other step between are
    // folded into it (a colour dragged, a slider moved).
    TableFormat Recorded;
    std::shared_ptr<TableFormatStep> Step;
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
// Gives the sheet this table format and saves (an undo or redo of the
// page's step); an open page for the sheet shows it.
void RestoreTableFormat(const std::string& sheet, const TableFormat& format);

} // namespace Blocks
