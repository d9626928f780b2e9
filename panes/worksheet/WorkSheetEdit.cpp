// The worksheet's right-click menus and what their header entries do: insert
// (plain or with the copied columns or rows) and delete of the selected whole
// columns or rows, refused with an error box when the selection mixes kinds.
#include "panes/worksheet/WorkSheetSelect.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/user_AppDataIO.h"
#include "formula/parse/ReferenceAdjust.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/widgets/UIWidgets.h"

namespace Blocks {

namespace {

// The item texts double as commands, because WorkSheet::RunMenuItem compares them literally: a
// text changed here must change there too. "Clear", "Clear Format" and "Format Cells" match none
// of its cases, so it returns false for them.
const std::vector<std::string> kWsEditCellItems{"Cut",   "Copy",         "Paste", "Paste (Values Only)",
                                                "Paste (Format)", "----", "Clear", "Clear Format",
                                                "----",  "Format Cells"};

// "Insert Copied" is listed when the clipboard holds lines of the kind that was right-clicked; the
// two callers pass the result of that CopyMode test.
std::vector<std::string> WsEditHeaderItems(bool insertCopied)
{
    if (insertCopied)
        return {"Cut", "Copy", "Paste", "----", "Insert", "Insert Copied", "Delete", "Clear"};
    return {"Cut", "Copy", "Paste", "----", "Insert", "Delete", "Clear"};
}

// The same menu name goes to the focus and to the context menu. RunMenuItem gets the axis back
// from that name, so the names the callers pass must match the ones it compares.
void WsEditOpenMenu(const char* menu, const std::vector<std::string>& items)
{
    if (FocusManager* focus = FM())
        focus->SetFocus(21, menu);
    UILib::UISetContextMenu(menu, items);
}

// Without a focus manager every click counts. The right-click handlers ask with weight 10, while
// the left presses in PressChrome ask with 80.
bool WsEditClickOK(int weight)
{
    FocusManager* focus = FM();
    return !focus || focus->ClickOK(weight);
}

// What the four operations differ in.
struct WsEditOp {
    // Picks the selection list the lines come from, the tile cache call and the axis the chart
    // links are moved along.
    int axis; // 0 columns, 1 rows
    bool insert;
    const char* title;
    const char* message;
    // The pane slot is appended, so slot 2 gives for example "WS_DeleteSelCols_2" and each pane
    // has its own focus name.
    const char* focusPrefix;
};

// Returns false so that WsEditRun can hand the result straight on as "nothing changed".
bool WsEditRefuse(const SheetStateDataWS& state, const WsEditOp& op)
{
    if (AppCore::ADIO) {
        AppCore::ADIO->ErrorTitle = op.title;
        AppCore::ADIO->ErrorText = op.message;
    }
    if (FocusManager* focus = FM())
        focus->SetFocus(28, op.focusPrefix + std::to_string(state.PaneSlot));
    return false;
}

// The pairs keep their numbers as they are. Both columns and rows are zero-based here, so the
// range {4, 4} in RowSelections is the row labelled 5.
std::vector<Span> WsEditSpans(const std::vector<std::array<long, 2>>& ranges)
{
    std::vector<Span> spans;
    for (const auto& range : ranges)
        spans.emplace_back(range[0], range[1]);
    return spans;
}

// Inserts as many lines as were copied before the first line of each range,
// the copied cells filling them with their references moved like a paste.
bool WsEditInsertCopied(SheetStateDataWS& state, TileCache& tiles, int axis)
{
    const ClipboardWS* copy = WS_GetClipboardWS();
    // The copy must be of the same kind as the insertion: CopyMode 1 for columns, 2 for rows. A
    // missing, empty or other copy gives false before the tile cache is touched.
    if (!copy || copy->CopyMode != (axis == 0 ? 1 : 2) || copy->CopyRowCount <= 0 || copy->CopyColCount <= 0)
        return false;
    TileCache::ClipLines clip;
    clip.rowCount = copy->CopyRowCount;
    clip.colCount = copy->CopyColCount;
    clip.cells = copy->CopyCells;
    // Cut cells keep their references as they are.
    if (!copy->CopyCut)
        clip.from.assign(copy->CopyIndexes.begin(), copy->CopyIndexes.end());
    clip.move = [](const std::string& cell, int64_t rows, int64_t columns) {
        // Each thread that runs the callback keeps its own adjuster and reuses it from cell to
        // cell, so no two threads share one.
        thread_local ReferenceAdjust adjust;
        return adjust.AdjustCellA1(cell, rows, columns);
    };
    std::vector<Span> spans;
    for (const auto& range : axis == 0 ? state.ColSelections : state.RowSelections) {
        // A range dragged towards the left or top may hold its larger number first, and the
        // insertion goes before the smaller one: {6, 3} becomes {3, 6}.
        const auto ordered = WS_OrderRange(range);
        spans.emplace_back(ordered[0], ordered[1]);
    }
    return axis == 0 ? tiles.InsertColumnsWithClip(state.SheetName, spans, clip)
                     : tiles.InsertRowsWithClip(state.SheetName, spans, clip);
}

// The chart files' links into the sheet renumbered as the tile cache moved
// its cells; blockSize is the number of copied lines an insertion with the
// clipboard puts before each span (-1 for a plain insertion).
std::vector<AppCore::ChartSheet::ChartFileChange> WsEditFollowCharts(const std::string& sheet, const WsEditOp& op,
                                                                     std::vector<Span> spans, int64_t blockSize)
{
    // Beyond the largest sheet a link can name nothing moves.
    const int64_t extent = op.axis == 0 ? int64_t(16384) : int64_t(1048576);
    // Following the links needs just oldToNew. The other map and the count are outputs of the map
    // functions and are dropped on return.
    std::vector<int64_t> newToOld, oldToNew;
    int64_t changed = 0;
    if (!op.insert)
        TileCache::GetDeleteMaps(newToOld, oldToNew, extent, spans, changed);
    else if (blockSize >= 0)
        TileCache::GetInsertClipMaps(newToOld, oldToNew, extent, spans, blockSize, changed);
    else
        TileCache::GetInsertMaps(newToOld, oldToNew, extent, spans, changed);
    // A link into deleted lines has no new place to go, so deletions also hand over their spans.
    // An insertion removes nothing and passes an empty list.
    const std::vector<Span> deleted = op.insert ? std::vector<Span>{} : spans;
    return AppCore::ChartSheet::FollowMovedLines(sheet, op.axis, oldToNew, deleted);
}

// Checks the selection, then runs the tile cache operation inside RecordCellEdit so that cells,
// references and chart files share one undo step. The result is what the tile cache reported, and
// RunMenuItem reloads the sheet state when it is true.
bool WsEditRun(SheetStateDataWS& state, const WsEditOp& op, bool withCopy)
{
    const auto& own = op.axis == 0 ? state.ColSelections : state.RowSelections;
    const auto& other = op.axis == 0 ? state.RowSelections : state.ColSelections;
    // Nothing selected on this axis is no error and ends without a box. The box is for a mixture,
    // such as columns 2 to 4 selected together with a block of cells.
    if (own.empty())
        return false;
    if (!state.CellSelections.empty() || !other.empty())
        return WsEditRefuse(state, op);
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles)
        return false;
    // Every cell of the sheet may move, and the other sheets' references into it
    // are renumbered: one step over all of them.
    std::vector<CellEditArea> areas{CellEditArea::WholeSheet(state.SheetName)};
    // Sheets connected to this one are recorded as areas too, since undoing the edit must also
    // bring back their references as they were.
    for (const std::string& other : tiles->ConnectedSheets(state.SheetName))
        areas.push_back(CellEditArea::WholeSheet(other, true));
    // Set inside the edit callback below, which captures it and the other locals by reference, so
    // that callback must have run by the time RecordCellEdit returns.
    bool done = false;
    // The charts' links into the sheet follow its cells, in the same undo step.
    auto charts = std::make_shared<std::vector<AppCore::ChartSheet::ChartFileChange>>();
    CellEditOptions options;
    // The callback holds its own share of the list, so the list lives as long as the undo step can
    // call it. It is captured while still empty and filled by the edit below.
    options.alongside = [charts](bool redo) { AppCore::ChartSheet::PutChartFiles(*charts, redo); };
    RecordCellEdit(
        areas, state.ConfigSynced,
        [&] {
            const ClipboardWS* copy = WS_GetClipboardWS();
            // Three copied columns give 3 here, the size of the block put before each span, which
            // the chart links have to be moved by.
            const int64_t copied = copy ? (op.axis == 0 ? copy->CopyColCount : copy->CopyRowCount) : 0;
            if (op.insert && withCopy)
                done = WsEditInsertCopied(state, *tiles, op.axis);
            else if (op.insert)
                done = op.axis == 0 ? tiles->InsertColumns(state.SheetName, WsEditSpans(own))
                                    : tiles->InsertRows(state.SheetName, WsEditSpans(own));
            else
                done = op.axis == 0 ? tiles->DeleteColumns(state.SheetName, WsEditSpans(own))
                                    : tiles->DeleteRows(state.SheetName, WsEditSpans(own));
            // The chart files are touched after the cells have really moved. If the operation
            // fails the list stays empty and undo has no chart file to put back.
            if (done)
                *charts = WsEditFollowCharts(state.SheetName, op, WsEditSpans(own), op.insert && withCopy ? copied : -1);
        },
        options, tiles);
    // The redraw is asked for whatever the outcome; the return value alone tells whether lines
    // moved.
    state.Redraw = true;
    return done;
}

} // namespace

bool WS_DeleteSelCols(SheetStateDataWS& state)
{
    return WsEditRun(state,
                     {0, false, "Delete Column Error",
                      "Cannot delete selected columns when there are multiple row or cell selections.",
                      "WS_DeleteSelCols_"},
                     false);
}

bool WS_DeleteSelRows(SheetStateDataWS& state)
{
    return WsEditRun(state,
                     {1, false, "Delete Row Error",
                      "Cannot delete selected rows when there are multiple column or cell selections.",
                      "WS_DeleteSelRows_"},
                     false);
}

// With withCopy set the new columns are filled from the clipboard, which must then hold copied
// columns. If it does not, the result is false and no error box opens.
bool WS_InsertSelCols(SheetStateDataWS& state, bool withCopy)
{
    return WsEditRun(state,
                     {0, true, "Insert Column Error",
                      "Cannot insert columns when there are multiple row or cell selections.", "WS_InsertSelCols_"},
                     withCopy);
}

bool WS_InsertSelRows(SheetStateDataWS& state, bool withCopy)
{
    return WsEditRun(state,
                     {1, true, "Insert Row Error", "Cannot insert rows when there are multiple column or cell selections.",
                      "WS_InsertSelRows_"},
                     withCopy);
}

// A right click inside a selected block keeps the selection, so the menu acts on the whole block.
// Anywhere else it first moves the selection to the clicked cell.
void WS_SheetRightClick(SheetStateDataWS& state)
{
    if (!WsEditClickOK(10))
        return;
    const std::array<long, 2> cell = WS_GPosToCord(UILib::GetGlobalMousePos(), state);
    const bool inside = std::any_of(state.CellSelections.begin(), state.CellSelections.end(), [&](const auto& rect) {
        // Ordering puts the smaller column and row first, so a block dragged upwards is tested
        // correctly too: {5, 9, 2, 4} is tested as {2, 4, 5, 9}.
        const auto r = WS_OrderRect(rect);
        return r[0] <= cell[0] && cell[0] <= r[2] && r[1] <= cell[1] && cell[1] <= r[3];
    });
    if (!inside) {
        // The old selections of every kind go first; a leftover column range would make a later
        // insert or delete refuse the mixture.
        WS_ResetSel(state);
        WS_SetActiveCell(cell, state);
        state.CellSelections = {{cell[0], cell[1], cell[0], cell[1]}};
        state.SelKind = 0;
        state.SelAnchor = cell;
    }
    WsEditOpenMenu("WS_RClickSpreadsheet", kWsEditCellItems);
}

// Returns the clicked column, which PressChrome stores in RightClickedColumn, or -1 when the click
// is not accepted and no menu opens.
long WS_ColRightClick(SheetStateDataWS& state)
{
    if (!WsEditClickOK(10))
        return -1;
    const long column = WS_ColumnUnderMouse(state);
    const bool selected = std::any_of(state.ColSelections.begin(), state.ColSelections.end(), [&](const auto& range) {
        const auto r = WS_OrderRange(range);
        return r[0] <= column && column <= r[1];
    });
    if (!selected) {
        WS_ResetSel(state);
        state.ColSelections.push_back({column, column});
        state.SelKind = 1;
        // Cell rows count from 1, so {column, 1} is the top cell of the column.
        state.SelAnchor = {column, 1};
        WS_SetActiveCell({column, 1}, state);
    }
    const ClipboardWS* copy = WS_GetClipboardWS();
    WsEditOpenMenu("WS_RClickColumnOptions", WsEditHeaderItems(copy && copy->CopyMode == 1));
    return column;
}

// The row counterpart of WS_ColRightClick. It returns a zero-based row index, or -1 when the click
// is not accepted.
long WS_RowRightClick(SheetStateDataWS& state)
{
    if (!WsEditClickOK(10))
        return -1;
    const long row = WS_RowUnderMouse(state);
    const bool selected = std::any_of(state.RowSelections.begin(), state.RowSelections.end(), [&](const auto& range) {
        const auto r = WS_OrderRange(range);
        return r[0] <= row && row <= r[1];
    });
    if (!selected) {
        WS_ResetSel(state);
        state.RowSelections.push_back({row, row});
        state.SelKind = 2;
        // The row index becomes a cell row by adding 1: index 4 gives the anchor {0, 5}.
        state.SelAnchor = {0, row + 1};
        WS_SetActiveCell({0, row + 1}, state);
    }
    const ClipboardWS* copy = WS_GetClipboardWS();
    WsEditOpenMenu("WS_RClickRowOptions", WsEditHeaderItems(copy && copy->CopyMode == 2));
    return row;
}

} // namespace Blocks

namespace AppCore {

// The result tells whether the item was recognised, not whether anything changed: a refused insert
// still returns true, so the choice counts as handled.
bool WorkSheet::RunMenuItem(const std::string& menu, const std::string& item)
{
    // -1 stands for any other menu, and there the insert and delete items are not handled.
    const int axis = menu == "WS_RClickColumnOptions" ? 0 : menu == "WS_RClickRowOptions" ? 1 : -1;
    bool changed = false;
    if (item == "Cut" || item == "Copy") {
        Blocks::WS_CopySelection(State, item == "Cut");
        return true;
    }
    if (item == "Paste" || item == "Paste (Values Only)" || item == "Paste (Format)") {
        // The texts map to 0 for a full paste, 1 for values only and 2 for format only.
        const int mode = item == "Paste" ? 0 : item == "Paste (Values Only)" ? 1 : 2;
        if (Blocks::WS_PasteSelection(State, mode))
            State.SyncDim(true);
        return true;
    }
    if (axis >= 0 && (item == "Insert" || item == "Insert Copied")) {
        changed = axis == 0 ? Blocks::WS_InsertSelCols(State, item == "Insert Copied")
                            : Blocks::WS_InsertSelRows(State, item == "Insert Copied");
    } else if (axis >= 0 && item == "Delete") {
        changed = axis == 0 ? Blocks::WS_DeleteSelCols(State) : Blocks::WS_DeleteSelRows(State);
    } else {
        return false;
    }
    // Cells moved under the active cell: the formula bar shows what it holds now.
    if (changed)
        Blocks::ReloadSheetState(State);
    return true;
}

} // namespace AppCore
