// A parsed reference shown on a sheet: placed as the sheet's link rectangle,
// the marching outline of that rectangle, and the coloured boxes that mark
// each reference of a formula being edited. Worksheets and the data-sheet
// style panes alike; everything draws into the current UI window.
#pragma once

namespace AppCore {
class SheetStateBase;
}

namespace Blocks {

class Coordinate;
class SheetStateDataWS;

// The reference as the worksheet's link rectangle (rows from 1): a range, a
// cell, whole columns or whole rows; anything else changes nothing.
void UpdateLinkCords(const Coordinate& reference, SheetStateDataWS& state);
// A data sheet links one cell (the first of a range) or whole columns; false,
// changing nothing, for anything else or columns starting past the sheet.
bool UpdateLinkCords(const Coordinate& reference, AppCore::SheetStateBase& sheet);

// The marching white outline of the link rectangle while the sheet is in
// link mode; the caller clips it to the sheet's cells.
void DrawLinkCords(SheetStateDataWS& state);
void DrawLinkCords(AppCore::SheetStateBase& sheet);

// One reference's box: outlined and lightly filled in the colour (0xRRGGBB)
// when the reference has that shape and lies on the grid.
void DrawCordLink(const Coordinate& reference, SheetStateDataWS* state, int colour);
void DrawCordLink(const Coordinate& reference, AppCore::SheetStateBase* sheet, int colour);
void DrawRangeLink(const Coordinate& reference, SheetStateDataWS* state, int colour);
void DrawColumnLink(const Coordinate& reference, SheetStateDataWS* state, int colour);
void DrawColumnLink(const Coordinate& reference, AppCore::SheetStateBase* sheet, int colour);
void DrawRowLink(const Coordinate& reference, SheetStateDataWS* state, int colour);

} // namespace Blocks
