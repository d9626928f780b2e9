// The worksheet's selection by the mouse and the keys: cell drags with
// Shift-extension and Ctrl-deselection, column and row header drags, boundary
// resizes, the fill corner, header link drags, right-click menus, and insert
// and delete of whole columns and rows. A running drag holds a focus of the
// focus manager so that nothing else takes the mouse.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sheets/state/SheetStateDataWS.h"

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

// Column and row boundary resizes: boundary b is the far edge of column
// (row index) b - 1. A boundary of a selected column resizes every selected
// column alike; nothing gets narrower than 5 pixels (it becomes 10).
void WS_StartColResize(SheetStateDataWS& state, long boundary);
void WS_UpdateColResize(SheetStateDataWS& state);
void WS_StartRowResize(SheetStateDataWS& state, long boundary);
void WS_UpdateRowResize(SheetStateDataWS& state);

// The fill corner: offered with exactly one selected rectangle and no cell
// being edited, within 5 pixels of its bottom-right corner. The index of the
// rectangle under the pointer's corner, or -1.
long WS_CornerUnderMouse(const SheetStateDataWS& state);
void WS_StartCornerDrag(SheetStateDataWS& state, long index);
// The rectangle a corner drag gives for the pointer at sheet (x, y) over the
// clamped cell, which is moved to the snapped cell: sideways or up or down,
// whichever the pointer went further past, in neighbouring widths or heights.
std::array<long, 4> WS_CornerDragRect(const SheetStateDataWS& state, double x, double y, std::array<long, 2>& cell);
void WS_UpdateCornerDrag(SheetStateDataWS& state);
// Continues the source block's patterns over the target (auto-filler) as
// one undoable, recalculated write.
void WS_FillFromCorner(SheetStateDataWS& state, const std::array<long, 4>& source, const std::array<long, 4>& target);
// A grid of the rectangle's size with the text in every cell.
std::vector<std::vector<std::string>> WS_InitCellsFromRect(const std::array<long, 4>& rect, std::string text);

// Link drags over the cells while a formula is edited: the reference of the
// cells dragged over ("B2:D4"); the start turns the link state's drag on.
// A Shift-press in link mode grows the link from its anchor cell to the
// pressed one instead; without link mode it is a plain start. The int is
// the input that asked (0 the cell input, 1 a chart field) and changes nothing.
void WS_StartLinkDrag(SheetStateDataWS& state, int source);
void WS_ShiftClickLink(SheetStateDataWS& state, int source);
void WS_UpdateLinkDrag(SheetStateDataWS& state);
// Link drags over the headers while a formula is edited: whole columns
// ("B:D") and whole rows ("3:7"). mode 0 turns the link state's drag on,
// 1 does nothing, others start without touching the link state.
void WS_StartColLinkDrag(SheetStateDataWS& state, int mode);
void WS_ShiftClickColLink(SheetStateDataWS& state, int mode);
void WS_UpdateColLinkDrag(SheetStateDataWS& state);
void WS_StartRowLinkDrag(SheetStateDataWS& state, int mode);
void WS_ShiftClickRowLink(SheetStateDataWS& state, int mode);
void WS_UpdateRowLinkDrag(SheetStateDataWS& state);

// Keys while a formula (or a chart field) is written: an arrow moves the
// link rectangle a cell, with Shift grows it (directions 0 right, 1 left,
// 2 down, 3 up); Ctrl+arrow jumps it to the run's edge (true when taken).
void WS_ExpandLink(SheetStateDataWS& state, int direction);
bool WS_UpdateLinkHotKeys(SheetStateDataWS& state);

// Ctrl+A and the corner box: the whole grid, grown to the stored extent.
void WS_SelectAll(SheetStateDataWS& state);

// Right clicks: the selection is kept when the click lies in it, else the
// clicked cell, column or row becomes it; the menu opens. The header ones
// return the clicked column (row index), -1 when the click may not act.
void WS_SheetRightClick(SheetStateDataWS& state);
long WS_ColRightClick(SheetStateDataWS& state);
long WS_RowRightClick(SheetStateDataWS& state);

// Insert and delete of the selected whole columns (rows) in the tile store,
// references rewritten; refused with the error box when cell rectangles or
// ranges of the other kind are selected too. True when the sheet changed.
bool WS_DeleteSelCols(SheetStateDataWS& state);
bool WS_DeleteSelRows(SheetStateDataWS& state);
bool WS_InsertSelCols(SheetStateDataWS& state, bool withCopy);
bool WS_InsertSelRows(SheetStateDataWS& state, bool withCopy);

// The column (row index) under the pointer; past the last, the last.
long WS_ColumnUnderMouse(const SheetStateDataWS& state);
long WS_RowUnderMouse(const SheetStateDataWS& state);

} // namespace Blocks
