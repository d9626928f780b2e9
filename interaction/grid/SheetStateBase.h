// The grid state of the data-sheet style panes (the data sheet and the guided
// import): geometry, scrolling, zoom, the active cell, the selection, drags
// and the link rectangle. It never reads table data; the panes own the frame
// loop and call the SD_ operations.
//
// Names other parts of the program use for the same fields: HScrollFrac is
// ScrollFracX, ShowHScroll is HasHScroll, ColPositions is ColumnPositions,
// CellsRect is CellRect, Zoom is ZoomScale, EndCol is LastVisibleCol. The
// "is active" flag is the pane base's isActive; the pane's visible slot and
// name are the pane base's too.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/HubSeams.h"
#include "app/TUI_PaneBase.h"
#include "sheets/project/Block_LinkSel.h"

namespace AppCore {

// {column, row}; a negative coordinate means no cell.
using SDCell = std::array<long, 2>;
// {c0, r0, c1, r1}, both corners inclusive, kept in the order they were made.
using SDRect = std::array<long, 4>;
// {from, to}, inclusive.
using SDRange = std::array<long, 2>;
// The text of a cell as shown: (row, column).
using SDCellText = std::function<std::string(uint64_t row, uint64_t column)>;

// The indexes a deselecting column or row drag sweeps: always one contiguous
// run (the newest range), so it is held as its two ends rather than one entry
// per index.
struct SDIndexSpan {
    long from = 0, to = -1;
    bool empty() const { return to < from; }
    void clear() { from = 0, to = -1; }
    size_t count(long i) const { return i >= from && i <= to ? 1 : 0; }
    size_t size() const { return empty() ? 0 : size_t(to - from + 1); }
};

// What a data-sheet copy leaves in the hub for a later paste (its tag is the
// sheet kind followed by "SD": "DataframeSD").
class ClipboardDS : public ClipboardBlock {
public:
    int CopyMode = 0;   // 0 a grid of rectangles, 1 whole columns, 2 whole rows
    long CopyRowCount = 0;
    long CopyColCount = 0;
    // Columns (mode 1); rows (mode 2); the grid's rows then its columns
    // (mode 0). Rows are those copied: at most the hub's copy row limit.
    std::vector<long> CopyIndexes;
    std::string CopySheetName;
    std::string CopyText;
    std::vector<int> CopySortFilter;
};

// What the record needs of the editors and the link state that are built
// above it. Until they are installed the stand-ins (StandInSheetStateLinks)
// answer: no cell or chart input is focused, an edit commit is accepted, the
// link state records nothing and no sheet is linked, the cell colour page is
// closed.
struct SheetStateLinks {
    std::function<bool()> cellIsFocused;
    std::function<bool()> cellIsFormula;
    std::function<bool()> cellArrowFocused;
    std::function<bool(bool)> processCellExit;
    std::function<bool()> chartIsFocused;
    std::function<bool()> chartArrowFocused;
    std::function<void(bool, const std::string&)> setLinkDrag;
    std::function<void(bool, const std::string&)> setLinkMode;
    std::function<std::string()> linkSheet;
    std::function<bool()> colorPageOpen;
};
SheetStateLinks StandInSheetStateLinks();

class SheetStateBase : public virtual TUI_PaneBase, public Blocks::LinkModeHolder {
public:
    // The derived panes construct the pane base themselves (it is virtual).
    SheetStateBase(PipelineManager* pipeline, int focusType);
    ~SheetStateBase() override = default;

    static SheetStateLinks links;

    bool& LinkModeFlag() override { return LinkMode; }

    // Uniform rows of RowHeight unless RowHeights/RowPositions are filled.
    virtual double GetRowHeights(long row);
    virtual double GetRowLengths(long row);

    // ---- Active cell, geometry and queries ----
    bool SD_HasActiveCell() const { return ActiveCell[0] >= 0 && ActiveCell[1] >= 0; }
    void SD_SetActiveCell(const SDCell& cell);
    void SD_ClearActiveCell() { ActiveCell = {-1, 0}; }
    SDCell SD_GPosToCord(ImVec2 windowPos);
    ImRect SD_ImRectFromCell(SDCell cell, bool clampToView);
    ImRect SD_ImRectFromRect(SDRect rect, bool clampToView);
    ImRect SD_GetActiveCellImRect();
    void SD_GetStartEndColI();
    void SD_GetStartEndRowI();

    void SD_ClipCoord(SDCell& cell) const;
    void SD_ClipRect(SDRect& rect) const;
    static void SD_OrderRect(SDRect& rect);
    static void SD_OrderRange(SDRange& range);
    static bool SD_RectContainsCell(const SDRect& rect, const SDCell& cell);
    static bool SD_RangeContainsIndex(long a, long b, long i) { return std::min(a, b) <= i && i <= std::max(a, b); }
    std::array<bool, 2> SD_GetActiveQuad(const SDRect& rect) const;
    static SDCell SD_GetKeyDragCord(std::array<bool, 2> quad, const SDRect& rect);
    static SDCell SD_GetFirst() { return {0, 0}; }

    void SD_ResetSel();
    int SD_GetSelCount() const { return int(CellSelections.size() + ColSelections.size() + RowSelections.size()); }
    bool SD_CellInSelection(const SDCell& cell) const;
    bool SD_ColInCellSelection(long column) const;
    bool SD_RowInCellSelection(long row) const;
    bool SD_ColInSelection(long column) const;
    bool SD_RowInSelection(long row) const;
    std::vector<long> SD_GetSelCols(bool unique) const;
    std::vector<long> SD_GetSelRows(bool unique) const;
    bool SD_SelectionOK();

    int SD_CordInMerge(const SDCell& cell) const;
    void SD_ExpandRectToMerges(SDRect& rect) const;

    // ---- Keyboard, hot keys and scrolling ----
    bool SD_UpdateKeyNavigation();
    bool SD_UpdateSelHotKeys();
    void SD_SelectFirst();
    void SD_ExpandSelCorner(int direction, long step);
    void SD_ExpandSelCol(int direction);
    void SD_ExpandSelRow(int direction, long step);
    void SD_ScrollToTargetCell(const SDCell& cell);
    void SD_UpdateMouseScroll(double wheel, double stepPixels, int horizontal);
    void SD_ScrollSnapY(int direction);
    // Turns the scroll bars' fractions into pixel offsets for the current
    // content and view sizes; a moved fraction, or a bar that has gone,
    // marks that axis' visible range for recomputing.
    void SD_ApplyScrollFractions();

    // ---- Column and row sizing, zoom ----
    void SD_StartColResize(long boundary);
    void SD_UpdateColResize();
    void SD_UpdateColumnLengths();
    void SD_UpdateZoom();
    void SD_StartRowResize(long k);
    void SD_UpdateRowResize();
    void SD_StartHeaderRowResize();
    void SD_UpdateHeaderRowResize();

    // ---- Link drags and link keys ----
    void SD_StartLinkDrag(int source);
    void SD_UpdateLinkDrag();
    void SD_StartColLinkDrag(int source);
    void SD_UpdateColLinkDrag();
    void SD_StartSingleColLinkDrag();
    void SD_UpdateSingleColLinkDrag();
    void SD_ExpandLink(int direction);
    bool SD_UpdateLinkHotKeys();

    // ---- Drawing ----
    void SD_DrawSelection();
    void SD_DrawColRowSel();

    // ---- Mouse selection and deselection ----
    void SD_StartColDrag();
    void SD_StartRowDrag();
    void SD_StartSelDrag();
    void SD_ShiftClickCol();
    void SD_ShiftClickRow();
    void SD_ShiftClickSel();
    void SD_UpdateColDrag();
    void SD_UpdateRowDrag();
    void SD_UpdateSelDrag();
    void SD_CutOutCol();
    void SD_CutOutRow();
    // Cuts the newest rectangle out of the others as the worksheet does, on
    // rectangles rather than cells.
    void SD_DeselectDragRect();
    static void SD_RemoveOverlaps(std::vector<SDRange>& ranges);

    // ---- Copy ----
    bool SD_CopySelection(const SDCellText& cellText);
    void SD_CopyColumns(std::vector<long> columns, const SDCellText& cellText);
    void SD_CopyRows(std::vector<long> rows, const SDCellText& cellText);
    void SD_CopyGrid(std::vector<std::vector<SDRect>> grid, const SDCellText& cellText);

    // ---- Fields ----
    int FocusType = 0;
    std::string SheetType;
    std::string SheetName;
    bool CanLink = false;

    long RowCount = 0, ColCount = 0;
    std::vector<std::string> ColumnNames;
    std::vector<double> ColumnWidths;
    std::vector<double> ColumnPositions;
    double RowHeight = 20.0;
    std::vector<double> RowHeights, RowPositions;
    double RowLabelWidth = 35.0;
    double HeaderHeight = 26.0;
    double ExtraHeight = 0, ExtraWidth = 0;

    ImRect PaneRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect SheetRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect CellRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool DimsDirty = true;
    ImVec2 MousePos{0, 0};

    double ContentHeight = 1000.0, ContentWidth = 100.0;
    double ViewWidth = 0, ViewHeight = 0;
    double MaxScrollX = 0, MaxScrollY = 0;
    double ScrollX = 0, ScrollY = 0;
    double ScrollFracX = 0, ScrollFracY = 0;
    double PrevScrollFracX = 0, PrevScrollFracY = 0;
    bool HasHScroll = true, HasVScroll = true;
    float ScrollBarSize = 13.0f;
    bool HScrollDrag = false, VScrollDrag = false;
    int HScrollState = 0, VScrollState = 0;
    long FirstVisibleCol = 0, LastVisibleCol = 0;
    long FirstVisibleRow = 0, LastVisibleRow = 0;
    bool ColRangeDirty = true, RowRangeDirty = true;

    int ZoomLevel = 2;
    int FontIndex = 9;
    float FontScale = 1.0f;
    float ZoomScale = 1.0f;
    float LineScale = 1.0f;

    SDCell ActiveCell{-1, -1};
    SDRect ActiveMerge{-1, -1, -1, -1};
    SDCell FreeCell{-1, -1};
    std::vector<SDRect> CellSelections;
    std::vector<SDRange> ColSelections;
    std::vector<SDRange> RowSelections;
    int SelKind = -1;
    SDCell SelAnchor{-1, 0};
    bool AllSelected = false;
    std::vector<SDRect> Merges;

    int DragMode = -1;
    int DragSubMode = 0;
    SDCell DragCell{0, 0};
    SDRange DragRange{0, 0};
    SDIndexSpan CutOutRows, CutOutCols;
    long ResizeCol = -1, ResizeFirstCol = -1;
    double ResizeStartX = 0, ResizeStartWidth = 0, ResizeLeft = 0;
    bool ResizeGroup = false;
    long ResizeRow = -1;
    double ResizeStartY = 0, ResizeStartHeight = 0, ResizeRowTop = 0;
    SDRect LinkRect{0, 0, 0, 0};
    bool LinkMode = false;
    bool LinkMoved = false;

protected:
    // A data sheet's copy source: its column order (shown position -> stored
    // column, empty for none) and its sort-and-filter pair, after copying its
    // row-order and filter files to the temporary folder. False when the
    // sheet or its configuration is missing (the base has none).
    virtual bool SD_DataframeCopySource(std::vector<long>& columnOrder, std::vector<int>& sortFilter)
    {
        return false;
    }

private:
    bool SDDragButtonHeld() const;
    void SDSelectCell(const SDCell& cell, const SDRect& rect);
    bool SDPressGate();
    void SDTakeDragFocus(const char* dragName);
    void SDPlainPress(int kind, bool shiftFallback);
    void SDRangeDragUpdate(int kind);
    void SDCutOutRanges(std::vector<SDRange>& list);
    void SDCopyCommon(int mode, ClipboardDS& record, std::vector<int> sortFilter);
    void SDFinishCopy(ClipboardDS& record, bool truncated, const char* focusName);
    void SDCopyRowList(std::vector<long> rows, long total, const SDCellText& cellText);
    void SDSetScrollFrac(bool horizontal);
};

// The rectangles share a cell (corners ordered).
bool SD_HasOverlap(const SDRect& a, const SDRect& b);
// Every index of range (from <= to) lies in one of ranges; false for a
// negative end or no ranges.
bool SD_RangeInRanges(const SDRange& range, const std::vector<SDRange>& ranges);

} // namespace AppCore
