// The worksheet's selection by the mouse: cell drags with Shift-extension and
// Ctrl-deselection, and column and row header drags. A running drag holds a
// focus of the focus manager so that nothing else takes the mouse.
#pragma once

#include "sheets/SheetStateDataWS.h"

namespace Blocks {

// Advances the running cell, column or row drag; true while one runs.
bool WS_UpdateMouseState(SheetStateDataWS& state);

// A press on the cells: a new selection, with Ctrl one more rectangle (or a
// deselecting one when the cell is already selected).
void WS_StartSelDrag(SheetStateDataWS& state);
// A Shift-press: the newest selection becomes the rectangle from the anchor.
void WS_ShiftClickSel(SheetStateDataWS& state);
void WS_UpdateSelDrag(SheetStateDataWS& state);

// Presses and drags on the column headers and the row labels.
void WS_StartColDrag(SheetStateDataWS& state);
void WS_ShiftClickCol(SheetStateDataWS& state);
void WS_UpdateColDrag(SheetStateDataWS& state);
void WS_StartRowDrag(SheetStateDataWS& state);
void WS_ShiftClickRow(SheetStateDataWS& state);
void WS_UpdateRowDrag(SheetStateDataWS& state);

// Ctrl+A, Ctrl+Home and Ctrl+arrows (with Shift: extending); true when the
// key was taken.
bool WS_UpdateSelHotKeys(SheetStateDataWS& state);
// The end of the filled (or empty) run from a cell in a direction (0 right,
// 1 left, 2 down, 3 up), as the cell before the first cell that differs;
// the start cell itself at the sheet's edge.
std::array<long, 2> WS_BlockEdge(SheetStateDataWS& state, std::array<long, 2> cell, int direction);

// The column (row index) under the pointer; past the last, the last.
long WS_ColumnUnderMouse(const SheetStateDataWS& state);
long WS_RowUnderMouse(const SheetStateDataWS& state);

} // namespace Blocks
