// Worksheet copy to and paste from the system clipboard.
#include "panes/WorkSheetClipboard.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "formula/DashEvalLoop.h"
#include "interaction/FocusManager.h"
#include "interaction/InteractionLayer.h"
#include "panes/WorkSheet.h"
#include "sheets/CellParser.h"
#include "sheets/CellParts.h"
#include "sheets/TileCache.h"
#include "ui/core/UILibContext.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

// WS_CopySelection stores this tag in the hub, and WS_PasteSelection compares it to tell a
// worksheet copy from another pane's.
constexpr char kWsClipboardTag[] = "SheetStateDataWS";

// Writes a grid at the rectangle's top-left corner, typed (values) or as
// stored cells, then recalculates what it touched and saves, as a committed
// cell input does.
void WsClipboardWriteGrid(const std::string& sheet, const std::array<long, 4>& rect, const CellGrid& grid,
                          bool typed, bool live)
{
    // The rectangle is {first column, first row, last column, last row} with rows counted from 1,
    // while the tile cache and the eval loop count rows from 0. For {2, 5, 3, 6} the write starts
    // at store row 4, and the loop below queues rows 4 and 5 of columns 2 and 3.
    TileCache* tiles = TCACHE();
    if (!tiles)
        return;
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    loop.SetupEval(sheet, live);
    // Pasted text goes in as typed values. Undo takes the other branch, because it puts back cells
    // as GetCells returned them, which must not be read as typed input again.
    if (typed)
        tiles->SetCellsValue(sheet, rect[0], rect[1] - 1, grid, true);
    else
        tiles->SetCells(sheet, rect[0], rect[1] - 1, grid, true);
    // The written cells and what reads them, whether or not the store
    // reports its writes to the loop.
    for (long r = rect[1] - 1; r < rect[3]; ++r)
        for (long c = rect[0]; c <= rect[2]; ++c)
            loop.AddToEval(DASHEVAL::CellKey{sheet, c, r});
    loop.AddDepToEval(sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1);
    loop.RunEval();
    // Saving comes after the run, so that what the recalculation changed in the tiles is there to
    // be saved.
    tiles->SaveTiles();
    // The write goes by sheet name alone, so it also works when no pane is found. A pane that is
    // found has to be told that its tiles changed.
    if (AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false)) {
        pane->State.TilesDirty = true;
        pane->State.Redraw = true;
    }
}

// One undo step: the cells under the rectangle come back as they were.
void WsClipboardUndoableWrite(const SheetStateDataWS& state, const std::array<long, 4>& rect,
                              const CellGrid& texts)
{
    TileCache* tiles = TCACHE();
    // A first row below 1 would become a negative store row.
    if (!tiles || rect[0] < 0 || rect[1] < 1)
        return;
    // This must be read before the write, as it is all that undo has to restore from.
    const CellGrid previous = tiles->GetCells(state.SheetName, rect[0], rect[1] - 1, rect[2], rect[3] - 1);
    const std::string sheet = state.SheetName;
    const bool live = state.ConfigSynced;
    // The closures hold copies and no reference to the state, since undo or redo can run long
    // after this call, when the selection has moved on.
    auto apply = [sheet, rect, texts, live] { WsClipboardWriteGrid(sheet, rect, texts, true, live); };
    auto undo = [sheet, rect, previous, live] { WsClipboardWriteGrid(sheet, rect, previous, false, live); };
    // With a pipeline manager the first run of apply is left to Exec. Without one the write
    // happens directly and leaves no undo step.
    if (AppCore::PMPTR)
        AppCore::PMPTR->undoManager.Exec({apply, undo});
    else
        apply();
}

bool WsClipboardPasteText(SheetStateDataWS& state, const std::string& text, int mode)
{
    if (text.empty()) {
        std::printf("PASTE EXIT EMPTY CLIPBOARD\n");
        return false;
    }
    if (mode == 2)
        return false;
    const CellGrid grid = WS_TextGrid(text);
    const long rows = static_cast<long>(grid.size());
    // WS_TextGrid returns at least one row with one cell, so grid[0] exists even for text made
    // only of tabs and line ends. Such text becomes a single empty cell.
    const long width = static_cast<long>(grid[0].size());
    const bool lines = !state.ColSelections.empty() || !state.RowSelections.empty();
    // Whole columns and rows are not written from text yet.
    if (lines || state.CellSelections.empty())
        return false;
    // A single value fills every selected rectangle. For {1, 3, 2, 5} the filled grid has 3 rows
    // of 2 cells.
    if (rows == 1 && width == 1) {
        for (const auto& selected : state.CellSelections) {
            const std::array<long, 4> rect = WS_OrderRect(selected);
            const CellGrid filled(static_cast<size_t>(rect[3] - rect[1] + 1),
                                  std::vector<std::string>(static_cast<size_t>(rect[2] - rect[0] + 1), grid[0][0]));
            WsClipboardUndoableWrite(state, rect, filled);
        }
        return true;
    }
    if (state.CellSelections.size() != 1) {
        std::printf("PASTE EXIT STRING COPY MULTI SELECTIONS\n");
        return false;
    }
    // Only the top-left corner of the selection counts here; the text decides the size. Two rows
    // of three cells pasted at column 4, row 10 give the target {4, 10, 6, 11}, which then becomes
    // the selection.
    const std::array<long, 4> first = WS_OrderRect(state.CellSelections[0]);
    const std::array<long, 4> target{first[0], first[1], first[0] + width - 1, first[1] + rows - 1};
    WsClipboardUndoableWrite(state, target, grid);
    state.CellSelections[0] = target;
    return true;
}

} // namespace

std::vector<std::vector<std::string>> WS_TextGrid(std::string text)
{
    while (!text.empty() && (text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::vector<std::vector<std::string>> grid(1, std::vector<std::string>(1));
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            grid.back().emplace_back();
        } else if (c == '\r' || c == '\n') {
            // A new row starts with one empty cell, so that grid.back().back() is valid for the
            // next character. "a\tb\r\nc" yields {a, b} and {c}, and the padding below makes the
            // second row {c, ""}.
            grid.emplace_back(1);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            grid.back().back() += c;
        }
    }
    size_t width = 0;
    for (const auto& row : grid)
        width = std::max(width, row.size());
    // Callers take the width from the first row alone and write a full rectangle, so all rows must
    // be equally long.
    for (auto& row : grid)
        row.resize(width);
    return grid;
}

bool WS_CopySelection(SheetStateDataWS& state, bool cut)
{
    if (!state.ColSelections.empty() && !state.RowSelections.empty()) {
        std::printf("EXIT MULTI COL & ROW\n");
        return false;
    }
    // Whole columns, whole rows and grids of several rectangles are not
    // copied yet; nor is a cut, whose clearing needs its own undo step.
    if (cut || !state.ColSelections.empty() || !state.RowSelections.empty() || state.CellSelections.size() != 1)
        return false;
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles)
        return false;
    std::printf("COPY SINGLE RECT\n");
    const std::array<long, 4> rect = WS_OrderRect(state.CellSelections[0]);
    const CellGrid cells = tiles->GetCells(state.SheetName, rect[0], rect[1] - 1, rect[2], rect[3] - 1);
    auto record = std::make_unique<ClipboardWS>();
    record->CopyMode = 0;
    record->CopyRowCount = rect[3] - rect[1] + 1;
    record->CopyColCount = rect[2] - rect[0] + 1;
    for (long r = 0; r < record->CopyRowCount; ++r) {
        for (long c = 0; c < record->CopyColCount; ++c) {
            const std::string& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
            // The text takes what the cell displays and falls back to its value when the display
            // part is empty. CopyCells keeps the whole stored cell.
            record->CopyText += parts[CellParser::DisplayPart].empty() ? parts[CellParser::ValuePart]
                                                                     : parts[CellParser::DisplayPart];
            record->CopyText += c + 1 < record->CopyColCount ? '\t' : '\n';
            record->CopyCells.push_back(cell);
            // The recorded rows count from 1, as in the selection. For {2, 5, 3, 6} the list is 2,
            // 5, 3, 5, 2, 6, 3, 6.
            record->CopyIndexes.push_back(rect[0] + c);
            record->CopyIndexes.push_back(rect[1] + r);
        }
    }
    while (!record->CopyText.empty() && (record->CopyText.back() == '\t' || record->CopyText.back() == '\n'))
        record->CopyText.pop_back();
    // The text is handed over before the record is moved into the hub, after which the pointer
    // here is empty.
    UILib::UISetClipboard(record->CopyText);
    if (AppCore::ADIO) {
        AppCore::ADIO->ClipboardText = kWsClipboardTag;
        AppCore::ADIO->ClipboardCut = false;
        AppCore::ADIO->Clipboard = std::move(record);
    }
    return true;
}

bool WS_PasteSelection(SheetStateDataWS& state, int mode)
{
    const char* chars = UILib::UIGetClipboardChars();
    const std::string text = chars ? chars : "";
    // Foreign text on the clipboard replaces the worksheet's own copy.
    if (AppCore::ADIO && AppCore::ADIO->ClipboardText == kWsClipboardTag && !text.empty()) {
        // The cast gives null when the hub holds another kind of block. If "5\t6" was copied here
        // and "x" elsewhere since, the texts differ, the hub's record is dropped and "x" is
        // pasted. The paste itself reads just the clipboard text.
        const auto* own = dynamic_cast<const ClipboardWS*>(AppCore::ADIO->Clipboard.get());
        if (!own || own->CopyText != text)
            AppCore::ADIO->ClearClipData();
    }
    return WsClipboardPasteText(state, text, mode);
}

bool WS_UpdateClipboard(SheetStateDataWS& state)
{
    const UILib::InputStateData* input = UILib::UILibIS;
    FocusManager* focus = FM();
    // The key's down edge is required, so that holding Ctrl+V does not paste again every frame. A
    // missing focus manager does not block the keys.
    if (!input || !input->ctrlDown || input->keyState != UILib::UIEdgeDown || (focus && !focus->HasFocus(1)))
        return false;
    switch (input->key) {
    case 67: return WS_CopySelection(state, false); // C
    case 86:                                         // V
        if (!WS_PasteSelection(state, 0))
            return false;
        TStringToTFormat(state);
        return true;
    default: return false;
    }
}

} // namespace Blocks
