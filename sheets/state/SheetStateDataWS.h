// The state of one worksheet pane apart from its cells: grid size and
// geometry, scrolling, the window of tiles loaded from the tile store, merged
// areas, the active cell and the selection. Cells are never held here: they
// are read from and written to the tile store under SheetName.
//
// The record has been described under three sets of names; this one uses the
// first column below. Configuration keys ("NbCols", "ScrollPerc", ...) keep
// their own names in Blocks::WorkSConfig.
//
//   field here          selection words            pane words
//   ColCount/RowCount   column count, row count    NbCols/NbRows
//   PaneSlot            -                          Slot
//   ConfigSynced        -                          EvalFlag
//   PaneBounds          -                          PaneRect
//   MaxScrollX/Y        scroll ranges              OverflowWidth/Height
//   ViewWidth/Height    view width, height         GridWidth/GridHeight
//   FirstVisibleCol     first visible column       FirstCol
//   LastVisibleCol      end column                 EndCol
//   FirstVisibleRow     first visible row index    FirstRow
//   LastVisibleRow      end row index              EndRow
//   FormulaBarHeight    header top                 IDEHeight
//   CellRect            cells view rectangle       GridRect
//   RowLabelRect        row header clip rectangle  LabelRect
//   FormulaBarRect      -                          IDERect
//   ColumnPositions     column positions           ColumnX
//   RowPositions        row positions              RowY
//   RowLabelWidth       row header width           LabelWidth
//   ScrollToEnd         grow indicator             GrowAxis
//   ScrollDirY/X        -                          VScrollDir/HScrollDir
//   HasVScroll/HScroll  (vertically) scrollable    ShowVScroller/ShowHScroller
//   ScrollFracY/X       scroll fractions           ScrollPerc/SideScrollPerc
//   PrevScrollFracY/X   -                          PrevScrollPerc/PrevSideScrollPerc
//   VScrollState/H...   -                          VScrollerState/HScrollerState
//   Tiles               list of loaded tiles       TileWindow
//   TileCol/TileRow     tile column/row index      TileOrigin
//   TilesDirty          reload flag                (TileOrigin = -1)
//   TileRows/TileCols   rows/columns per tile      TileHeight/TileWidth
//   ActiveMerge         active rectangle           -
//   FreeCell            navigation origin          -
//   CellSelections      selected cell rectangles   SelRects
//   ColSelections       selected column ranges     -
//   RowSelections       selected row ranges        -
//   AllSelected         whole-sheet flag           -
//   SelAnchor/SelKind   selection anchor (kind)    -
//   DragSubMode         drag state                 -
//   DragMode            drag kind                  -
//   LinkMode            -                          LinkActive
//   CutOutRows/Cols     row/column cut-out maps    -
#pragma once

#include <array>
#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace Blocks {

class TileCache;

class SheetStateDataWS {
public:
    static constexpr double DefaultWidth = 150.0;
    static constexpr double DefaultHeight = 20.0;

    SheetStateDataWS(std::string kind = "Work", std::string sheetName = "BLANK", int paneSlot = 0);

    // ---- Identity ----
    std::string PaneKind;
    std::string SheetName;
    std::string PaneName;
    int PaneSlot = 0;
    bool ConfigSynced = false;

    // ---- Grid size and geometry ----
    long ColCount = 10;
    long RowCount = 100;
    std::array<float, 4> PaneBounds{0, 0, 0, 0};
    double ContentWidth = 100.0;
    double ContentHeight = 1000.0;
    double MaxScrollY = 0;
    double MaxScrollX = 0;
    double ScrollX = 0, ScrollY = 0;
    double ViewWidth = 0, ViewHeight = 0;
    long TileTopRow = 0;
    long TileLeftCol = 0;
    long FirstVisibleCol = 0;
    long LastVisibleCol = 0;
    long FirstVisibleRow = 0;
    long LastVisibleRow = 0;
    float FormulaBarHeight = 30.0f;
    ImRect CellRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect HeaderRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect RowLabelRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect FormulaBarRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<double> ColumnWidths;
    std::vector<double> ColumnPositions;
    std::vector<double> RowHeights;
    std::vector<double> RowPositions;
    double RowLabelWidth = 35.0;
    double HeaderHeight = 26.0;
    // The sheet zoom the positions were last built with; another zoom
    // rebuilds them. Sizes changed in place set PositionsDirty.
    double PositionsZoom = -1.0;
    bool PositionsDirty = false;

    // ---- Scrolling ----
    std::string ScrollToEnd;
    std::string ScrollDirY = "forward";
    std::string ScrollDirX = "right";
    bool HasVScroll = true;
    bool HasHScroll = true;
    double ScrollFracY = 0, ScrollFracX = 0;
    double PrevScrollFracY = -1.0, PrevScrollFracX = -1.0;
    bool VScrollDrag = false, HScrollDrag = false;
    int VScrollState = 0, HScrollState = 0;

    // ---- Tiles and merged areas ----
    // Loaded window: TileSpanRows rows of TileSpanCols tiles, row by row,
    // from (TileCol, TileRow). Two by two unless the visible range needs more.
    std::vector<std::vector<std::vector<std::string>>> Tiles;
    long TileCol = -1, TileRow = -1;
    int TileSpanCols = 2, TileSpanRows = 2;
    bool TilesDirty = false;
    int TileRows = 200;
    int TileCols = 40;
    std::vector<std::array<long, 4>> Merges;
    // The pane must be drawn again (a write or an evaluation touched its sheet).
    bool Redraw = false;

    // ---- Active cell and selection ----
    std::array<long, 2> ActiveCell{-1, -1};
    std::array<long, 4> ActiveMerge{-1, -1, -1, -1};
    std::array<long, 2> FreeCell{-1, -1};
    std::array<long, 2> DragCell{0, 0};
    std::array<long, 2> DragRange{0, 0};
    std::vector<std::array<long, 4>> CellSelections;
    std::vector<std::array<long, 2>> ColSelections;
    std::vector<std::array<long, 2>> RowSelections;
    bool AllSelected = false;
    int SelKind = -1;
    std::array<long, 2> SelAnchor{-1, 0};

    // ---- Links, drags and resizes ----
    std::array<long, 4> LinkRect{-1, -1, -1, -1};
    bool LinkMode = false;
    bool LinkMoved = false;
    long CornerRectIndex = -1;
    std::array<long, 4> CornerStartRect{-1, -1, -1, -1};
    long DragSubMode = 0;
    int DragMode = -1;
    int LastDragMode = -1;
    std::map<long, bool> CutOutRows;
    std::map<long, bool> CutOutCols;
    long ResizeCol = -1;
    double ResizeStartWidth = 1.0;
    double ResizeStartX = 0;
    double ResizeLeft = 0;
    long ResizeFirstCol = -1;
    bool ResizeGroup = false;
    long ResizeRow = -1;
    double ResizeStartHeight = 1.0;
    double ResizeStartY = 0;
    double ResizeRowTop = 0;
    long ResizeFirstRow = -1;
    bool ResizeRowGroup = false;

    // The store the record reads; null is the sheet registry's.
    TileCache* Store = nullptr;

    // ---- Operations ----
    bool HasActiveCell() const { return ActiveCell[0] >= 0 && ActiveCell[1] > 0; }
    bool RectContainsActiveCell(const std::array<long, 4>& rect) const;
    bool ColRangeContainsActiveCell(long a, long b) const;
    bool RowRangeContainsActiveCell(long a, long b) const;
    // The active cell's merged area (moving the cell to its top-left), or the cell.
    void SyncActiveRect();
    // Grows the grid to the store's extent of the sheet; never shrinks. With
    // keepScroll the scroll offsets in pixels stay where they were.
    bool SyncDim(bool keepScroll);
    // Reloads the tile window when the first visible cell moved into other
    // tiles, the visible range needs a wider window, or TilesDirty is set.
    bool UpdateTiles();
    // The cell string at (column, 0-based row) from the loaded window; null
    // outside it.
    const std::string* WindowCell(long column, long row) const;

    TileCache* StoreOrRegistry() const;

    // ---- Cells, in the store's coordinates (rows from 0) unless a rectangle ----
    // The five parts of a cell; a sixth and later part join part 4.
    std::array<std::string, 5> ReadCellParts(long column, long row) const;
    void WriteTileCell(long column, long row, const std::string& text);
    // At a rectangle with rows from 1: whole cell strings, typed texts, or
    // only the format parts. queue: the written cells wait for recalculation.
    void WriteTileRect(const std::vector<std::vector<std::string>>& cells, const std::array<long, 4>& rect,
                       bool queue);
    void WriteTileRectValues(const std::vector<std::vector<std::string>>& texts, const std::array<long, 4>& rect,
                             bool queue);
    void WriteTileRectFormats(const std::vector<std::vector<std::string>>& cells, const std::array<long, 4>& rect);
};

// ---- Rectangles and ranges ----
std::array<long, 4> WS_OrderRect(const std::array<long, 4>& rect);
std::array<long, 2> WS_OrderRange(const std::array<long, 2>& range);
std::array<long, 4> WS_OverlapRect(const std::array<long, 4>& a, const std::array<long, 4>& b);
bool WS_HasOverlap(const std::array<long, 4>& a, const std::array<long, 4>& b);
bool WS_ContainsRect(const std::array<long, 4>& a, const std::array<long, 4>& b);
bool WS_RangeInRanges(const std::array<long, 2>& range, const std::vector<std::array<long, 2>>& ranges);

// ---- Merged areas ----
int WS_CordInMerge(const SheetStateDataWS& state, std::array<long, 2> cell);
// Grows the rectangle until every merged area it touches lies inside it,
// keeping the corners' drag order.
void WS_ExpandRectToMerges(const SheetStateDataWS& state, std::array<long, 4>& rect);
bool WS_ValidateSelection(const SheetStateDataWS& state);

// ---- Active cell and selection ----
void WS_SetActiveCell(const std::array<long, 2>& cell, SheetStateDataWS& state);
void WS_ResetSel(SheetStateDataWS& state);
bool WS_CellInSelection(long column, long row, const SheetStateDataWS& state);

// ---- Cutting selections apart ----
// Covered cells are held as rectangles, so a cut from a select-all of a
// million rows costs a few rectangles, not a key per cell.
// From the free cell (column, row): the run of free cells to the right up to
// lastCol, then the rows below whose cells of that run are all free, up to
// lastRow. With partial 0 a run that stops before lastCol gives (-1, -1) and
// nothing is covered; otherwise the rectangle joins `covered` and its far
// corner is returned.
std::array<long, 2> WS_CordCornerCrawl(long column, long row, long lastCol, long lastRow,
                                       std::vector<std::array<long, 4>>& covered, long partial);
// The cells of the ordered rectangle not yet covered, as new rectangles
// appended to out: mode 0 full-width bands only, mode 1 any blocks.
void WS_CutOutRects(const std::array<long, 4>& rect, long mode, std::vector<std::array<long, 4>>& covered,
                    std::vector<std::array<long, 4>>& out);
// Removes the newest cell rectangle's cells from the others; the remaining
// pieces become the selection, the first piece made the newest.
void WS_DeselectDragRect(SheetStateDataWS& state);
// The last column (row) range is cut out of the earlier ones and dropped.
void WS_CutOutCol(SheetStateDataWS& state);
void WS_CutOutRow(SheetStateDataWS& state);
// The cut-out maps of a deselecting column or row drag.
void WS_UpdateRCMap(SheetStateDataWS& state);

// ---- Keyboard extension (directions 0 right, 1 left, 2 down, 3 up) ----
void WS_ExpandSelCorner(SheetStateDataWS& state, int direction, int count);
void WS_ExpandSelCol(SheetStateDataWS& state, int direction);
void WS_ExpandSelRow(SheetStateDataWS& state, int direction, int count);
// The top-left visible cell as the active cell and the only selection.
void WS_SelectFirst(SheetStateDataWS& state);

// ---- Geometry ----
// Positions from the sizes at the zoom: rebuilt from scratch when asked,
// else only the missing entries appended.
void WS_UpdateColumnLengths(SheetStateDataWS& state, bool rebuild, double zoom);
void WS_UpdateRowLengths(SheetStateDataWS& state, bool rebuild, double zoom);
// Positions up to date for the zoom: rebuilt only when the zoom or a size
// changed, appended when the counts grew.
void WS_SyncLengths(SheetStateDataWS& state, double zoom);
// Visible ranges by binary search over the positions (from, to: -1, -1).
void WS_GetColStartEndI(SheetStateDataWS& state, long from, long to);
void WS_GetRowStartEndI(SheetStateDataWS& state, long from, long to);
// The first index i in [1, count] with position[i] > x, or count + 1.
long WS_FirstPositionAbove(const std::vector<double>& positions, long count, double x);

std::array<long, 2> WS_PosToCord(glm::dvec2 sheetPosition, const SheetStateDataWS& state);
std::array<long, 2> WS_GPosToCord(glm::vec2 windowPosition, const SheetStateDataWS& state);
ImRect WS_ImRectFromCord(std::array<long, 2> cell, const SheetStateDataWS& state);
bool WS_CellInView(std::array<long, 2> cell, const SheetStateDataWS& state);
ImRect WS_ImRectFromRect(std::array<long, 4> rect, SheetStateDataWS& state);
ImRect WS_GetActiveCellImRect(const SheetStateDataWS& state);
void WS_ClipCords(std::array<long, 2>& cell, const SheetStateDataWS& state);
void WS_ClipRect(std::array<long, 4>& rect, const SheetStateDataWS& state);

// ---- Scrolling ----
// Moves the fraction by 3 steps per wheel notch of `wheel` (the UI
// library's wheel amount); the caller consumes the wheel.
void WS_UpdateMouseScroll(SheetStateDataWS& state, float wheel, double step, int horizontal);
// Directions: 0 right, 1 left, 2 down, 3 up.
void WS_ScrollToSelChange(SheetStateDataWS& state, long direction, std::array<long, 2> cell);

} // namespace Blocks
