// The active cell's edit texts and its text format, and the writes of cells
// through a worksheet's record: the first step of the worksheet edit road.
//
// The active cell's texts live in the hub's ActiveText (0 value, 1 formula,
// 2 text format, 3 number format code, 4 formatted value, 5 the last cell
// string built) and ActiveIndex (the pane slot whose active cell they hold);
// the accessors below name them. The decoded text format sits beside them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sheets/state/SheetStateDataWS.h"

namespace Blocks {

// A cell's text style as its format letters describe it.
struct TFormat {
    uint32_t CellColour = 0xFFFFFF;
    uint32_t TextColour = 0x000000;
    std::string CellColourText;
    std::string TextColourText;
    float AlignH = 0.0f;
    float AlignV = 0.5f;
    uint8_t Bold = 0, Italic = 0, Underline = 0, Wrap = 0;
    // -1 none, 0 the first cell of a merged block, 1 a covered cell.
    int32_t MergeKind = -1;
    std::array<int32_t, 2> MergeNumbers{0, 0};
};

std::string& ActiveValue();
std::string& ActiveFormula();
std::string& ActiveFormat();
std::string& ActiveFormatFormula();
std::string& ActiveDisplayValue();
std::string& ActiveTileText();
// The decoded text format of the active cell, and the flag set to 1 whenever
// the active cell's contents, format or size change (the cell editor lays
// its text out again and clears it).
TFormat& ActiveTFormat();
int& ActiveCellDirty();

// The cell string of the active cell from the active texts; trailing empty
// parts are left out, inner ones keep their separators. "" without an active cell.
std::string BuildCellTileValue(const SheetStateDataWS& state);
// Builds the active cell's string, keeps it as the tile text and writes it.
void WriteToTileMemory(SheetStateDataWS& state);
// Loads the active cell's parts and text format into the active record.
void TStringToTFormat(SheetStateDataWS& state);
// Rebuilds the text format letters from ActiveTFormat and writes the cell.
void TFormatToTString(SheetStateDataWS& state);
// The letters of a text format (merge mark first, colours last).
std::string TFormatLetters(const TFormat& format);
// Decodes format letters into a text format.
TFormat ParseTFormat(const std::string& letters);

} // namespace Blocks
