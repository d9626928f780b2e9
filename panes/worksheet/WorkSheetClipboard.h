// Copy, cut and paste of worksheet cells, whole columns and whole rows: the
// copied block goes to the system clipboard as tab-separated text and stays
// in the hub as the worksheet's own copy, which pastes back with its
// formulas' relative references moved; any other text pastes as typed input.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/HubSeams.h"
#include "sheets/state/SheetStateDataWS.h"

namespace Blocks {

// What a worksheet copy leaves in the hub (its tag is "SheetStateDataWS").
class ClipboardWS : public AppCore::ClipboardBlock {
public:
    int CopyMode = 0; // 0 cells, 1 whole columns, 2 whole rows
    // Every part of each copied cell, row by row, CopyColCount per row.
    std::vector<std::string> CopyCells;
    long CopyRowCount = 0;
    long CopyColCount = 0;
    // Mode 1 the copied columns, mode 2 the copied rows (both from 0,
    // ascending); mode 0 a (column, row from 1) pair per copied cell, in the
    // order of CopyCells.
    std::vector<long> CopyIndexes;
    std::string CopyText;
    bool CopyCut = false;
    // The sheet copied from, and for a cut of one rectangle its columns and
    // rows (rows from 1): formulas reading those cells follow the paste.
    std::string CopySheet;
    std::array<long, 4> CutBlock{-1, -1, -1, -1};
};

// The worksheet's own copy in the hub, or null.
const ClipboardWS* WS_GetClipboardWS();

// Rows of cells of a tab-separated text; CR, LF and CRLF end a row, trailing
// tabs and line ends are dropped, short rows are padded to the widest.
std::vector<std::vector<std::string>> WS_TextGrid(std::string text);

// The copy record of the rows (columns) named, sorted and each once; of the
// bands of rectangles (rows from 1), side by side within a band and the bands
// one below the other. Each replaces the hub's copy and the system clipboard.
void WS_CopyRows(SheetStateDataWS& state, std::vector<long> rows, bool cut);
void WS_CopyColumns(SheetStateDataWS& state, std::vector<long> columns, bool cut);
void WS_CopyGrid(SheetStateDataWS& state, const std::vector<std::vector<std::array<long, 4>>>& bands, bool cut);

// Copies the selection when it forms one block (whole columns, whole rows,
// one rectangle or a full grid of rectangles); a cut then clears the cells.
// A refusal prints its "EXIT ..." line and returns false.
bool WS_CopySelection(SheetStateDataWS& state, bool cut);
// Pastes the own copy (mode 0 everything, 1 values only, 2 formats only) or
// foreign clipboard text as typed inputs; one undoable, recalculated step.
bool WS_PasteSelection(SheetStateDataWS& state, int mode);
// Ctrl+C, Ctrl+X and Ctrl+V of the frame; true when one of them acted.
bool WS_UpdateClipboard(SheetStateDataWS& state);

// How a grid is stored: whole cell strings, typed texts, or the format parts
// of the cells only.
enum class WsWriteKind { Cells, Values, Formats };
// Writes a grid at the rectangle (rows from 1) as one undoable step, then
// recalculates what it touched and saves, as a committed cell input does.
// pasteOfCut: the grid is a paste of cut cells, which joins the cut's step
// when it follows it directly.
void WS_UndoableWrite(const SheetStateDataWS& state, const std::array<long, 4>& rect,
                      const std::vector<std::vector<std::string>>& grid, WsWriteKind kind, bool pasteOfCut = false);

} // namespace Blocks
