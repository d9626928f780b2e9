// Copy of a worksheet block to the system clipboard as tab-separated text,
// and paste of tab-separated text into the grid as typed inputs.
#pragma once

#include <string>
#include <vector>

#include "app/HubSeams.h"
#include "sheets/SheetStateDataWS.h"

namespace Blocks {

// What a worksheet copy leaves in the hub (its tag is "SheetStateDataWS").
class ClipboardWS : public AppCore::ClipboardBlock {
public:
    int CopyMode = 0; // 0 cells, 1 whole columns, 2 whole rows
    long CopyRowCount = 0;
    long CopyColCount = 0;
    // Every part of each copied cell, row by row.
    std::vector<std::string> CopyCells;
    // Mode 0: a (column, row) pair per copied cell, in the order of CopyCells.
    std::vector<long> CopyIndexes;
    std::string CopyText;
    bool CopyCut = false;
};

// Rows of cells of a tab-separated text; CR, LF and CRLF end a row, trailing
// tabs and line ends are dropped, short rows are padded to the widest.
std::vector<std::vector<std::string>> WS_TextGrid(std::string text);
// Copies the one selected rectangle. Cuts, whole columns and rows, and grids
// of several rectangles are refused (false) for now.
bool WS_CopySelection(SheetStateDataWS& state, bool cut);
// Pastes the clipboard text as typed inputs (mode 2, formats only, has
// nothing to take from text); one undoable, recalculated step.
bool WS_PasteSelection(SheetStateDataWS& state, int mode);
// Ctrl+C and Ctrl+V of the frame; true when one of them acted.
bool WS_UpdateClipboard(SheetStateDataWS& state);

} // namespace Blocks
