// Merging, unmerging and clearing the selected cells of a worksheet, each a
// per-cell rewrite handed to the tile store over the selection.
#include "sheets/tiles/Multi_CellChange.h"

#include <algorithm>
#include <cctype>

#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

namespace {

// Each command here picks a tile store, visits the selected cells, parses each cell's text into
// parts, changes some of them and writes the text back. Where values or formulas are dropped, the
// recalculation hooks follow in a fixed order: SetupEval, RemoveFromCoordMap, AddDepToEval,
// RunEval. The pane comes last, reached through one shared set of callbacks that are tested before
// use, so a hook left empty is skipped. Rectangle rows count from 1 in the selection and from 0 in
// the store, hence the - 1 wherever a rectangle is passed on.
TileCache* CommandTiles(TileCache* tiles)
{
    if (tiles)
        return tiles;
    return TCACHE();
}

// Rectangles, then column ranges, then row ranges, as the selection lists them.
void VisitSelection(TileCache& tiles, const CellCommandSelection& selection, const CellVisitor& rewrite)
{
    // Only the row bounds shift: {0, 1, 9, 30} reaches the store as columns 0 to 9 and rows 0 to
    // 29. Line ranges below already count from 0 and go through unchanged.
    for (const auto& rect : selection.rects)
        tiles.ModifyCells(selection.sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1, rewrite, "");
    for (const auto& [first, last] : selection.columnRanges) {
        std::vector<int64_t> columns;
        for (int64_t c = first; c <= last; ++c)
            columns.push_back(c);
        tiles.ModifyColumns(selection.sheet, columns, rewrite, "");
    }
    for (const auto& [first, last] : selection.rowRanges) {
        std::vector<int64_t> rows;
        for (int64_t r = first; r <= last; ++r)
            rows.push_back(r);
        tiles.ModifyRows(selection.sheet, rows, rewrite, "");
    }
}

// What the pane does after a command: merge list, reload, active cell.
void RefreshAfterMarks(TileCache& tiles, CellCommandSelection& selection)
{
    selection.reloadTiles = true;
    // Read after the cells were rewritten and before SetActiveCell receives the selection, so the
    // callback already sees the new merge list.
    selection.mergeList = tiles.GetMergeList(selection.sheet);
    if (CellCommandPaneLink().SetActiveCell)
        CellCommandPaneLink().SetActiveCell(selection);
}

} // namespace

std::vector<int64_t> ExpandSelectedLines(const std::vector<std::pair<int64_t, int64_t>>& ranges)
{
    std::vector<int64_t> lines;
    for (const auto& [first, last] : ranges)
        for (int64_t i = first; i <= last; ++i)
            lines.push_back(i);
    // std::unique drops only neighbouring repeats, so the sort must come first. Ranges (2, 4) and
    // (3, 5) expand to 2 3 4 3 4 5 and end as 2 3 4 5; a range whose first exceeds its last adds
    // nothing.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

CellCommandPane& CellCommandPaneLink()
{
    // One instance for the whole program, returned by reference, so functions assigned to it take
    // effect for every later command.
    static CellCommandPane pane;
    return pane;
}

void MergeCells(CellCommandSelection& selection, TileCache* tiles)
{
    TileCache* store = CommandTiles(tiles);
    if (!store || !selection.columnRanges.empty() || !selection.rowRanges.empty() || selection.rects.size() != 1 ||
        selection.wholeSheet)
        return;
    const auto rect = selection.rects[0];
    // The corners may come in either order. {3, 4, 1, 2} gives columns 1 to 3 and, counted from 0,
    // rows 1 to 3.
    const int64_t c0 = std::min(rect[0], rect[2]);
    const int64_t c1 = std::max(rect[0], rect[2]);
    const int64_t r0 = std::min(rect[1], rect[3]) - 1;
    const int64_t r1 = std::max(rect[1], rect[3]) - 1;
    if (c0 == c1 && r0 == r1)
        return;
    // The top left cell carries the block's size in columns and rows: the 3 by 3 block above
    // starts with "M0|3|3".
    const std::string head = "M0|" + std::to_string(c1 - c0 + 1) + "|" + std::to_string(r1 - r0 + 1);
    std::vector<std::pair<int64_t, int64_t>> covered;
    store->ModifyCells(
        selection.sheet, c0, r0, c1, r1,
        [&](std::string& cell, int64_t c, int64_t r) {
            CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
            if (c == c0 && r == r0) {
                // Marks of an earlier merge are stripped before the new head goes in front; the
                // rest of the format, the value and the formula of this cell stay.
                parts[CellParser::FormatPart] = head + RemoveMergeMarks(parts[CellParser::FormatPart]);
            } else {
                // Starting from empty parts drops everything the covered cell held. Its mark is
                // the offset back to the top left cell: with c0 = 1 and r0 = 1, cell (2, 3) gets
                // "M1|1|2".
                parts = CellParser::Parts{};
                parts[CellParser::FormatPart] = "M1|" + std::to_string(c - c0) + "|" + std::to_string(r - r0);
                // Remembered here because the cells are taken out of the graph only after the
                // store has finished the rewrite and SetupEval has run.
                covered.emplace_back(c, r);
            }
            cell = CellParser::MakeCell(parts);
        },
        "");
    // Covered cells lost their values and formulas: they leave the graph, and
    // what read them is computed again.
    const TileCacheLinks& links = store->Links;
    if (links.SetupEval)
        links.SetupEval(selection.sheet, selection.evalFlag);
    for (const auto& [c, r] : covered)
        if (links.RemoveFromCoordMap)
            links.RemoveFromCoordMap(selection.sheet, c, r);
    // Queues the whole block, top left cell included, in rows from 0. RunEval must come after it,
    // once the covered cells are gone from the graph.
    if (links.AddDepToEval)
        links.AddDepToEval(selection.sheet, c0, r0, c1, r1);
    if (links.RunEval)
        links.RunEval();
    RefreshAfterMarks(*store, selection);
}

void UnmergeCells(CellCommandSelection& selection, TileCache* tiles)
{
    TileCache* store = CommandTiles(tiles);
    if (!store)
        return;
    // Only the format part changes, so values and formulas survive and no recalculation step is
    // needed afterwards.
    const CellVisitor rewrite = [](std::string& cell, int64_t, int64_t) {
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        parts[CellParser::FormatPart] = RemoveMergeMarks(parts[CellParser::FormatPart]);
        cell = CellParser::MakeCell(parts);
    };
    for (const auto& rect : selection.rects)
        store->ModifyCells(selection.sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1, rewrite, "");
    // Overlapping ranges are flattened first, so each column is handed over once; with no columns
    // selected the store is not called at all.
    const std::vector<int64_t> columns = ExpandSelectedLines(selection.columnRanges);
    if (!columns.empty())
        store->ModifyColumns(selection.sheet, columns, rewrite, "");
    const std::vector<int64_t> rows = ExpandSelectedLines(selection.rowRanges);
    if (!rows.empty())
        store->ModifyRows(selection.sheet, rows, rewrite, "");
    RefreshAfterMarks(*store, selection);
}

TileCache& Multi_CellChange::Tiles() const
{
    if (TileCache* store = CommandTiles(m_tiles))
        return *store;
    // Callers need a reference even when neither the given store nor the registry has one. This
    // fallback is shared by all instances and lives until the program ends.
    static TileCache empty;
    return empty;
}

void Multi_CellChange::DeleteSelCells(CellCommandSelection& selection)
{
    TileCache& tiles = Tiles();
    const TileCacheLinks& links = tiles.Links;
    // Set up before the visit, since the visitor below already removes cells from the graph as it
    // goes.
    if (links.SetupEval)
        links.SetupEval(selection.sheet, selection.evalFlag);
    const std::string& sheet = selection.sheet;
    VisitSelection(tiles, selection, [&](std::string& cell, int64_t c, int64_t r) {
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        parts[CellParser::ValuePart].clear();
        // The formula goes along with the value and the display text, while the format part, which
        // holds the merge marks, is kept. That is why the merge list is not read again here.
        parts[CellParser::FormulaPart].clear();
        parts[CellParser::DisplayPart].clear();
        cell = CellParser::MakeCell(parts);
        if (links.RemoveFromCoordMap)
            links.RemoveFromCoordMap(sheet, c, r);
    });
    if (links.AddDepToEval) {
        for (const auto& rect : selection.rects)
            links.AddDepToEval(sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1);
        // -1 stands for the open axis: columns 2 to 4 are queued as (2, -1, 4, -1), and rows below
        // put -1 in the column places.
        for (const auto& [first, last] : selection.columnRanges)
            links.AddDepToEval(sheet, first, -1, last, -1);
        for (const auto& [first, last] : selection.rowRanges)
            links.AddDepToEval(sheet, -1, first, -1, last);
    }
    if (links.RunEval)
        links.RunEval();
    // The kept texts are emptied before SetActiveCell, which loads them again from the changed
    // cell; the other order would wipe what was just loaded.
    if (CellCommandPaneLink().ClearActiveTexts)
        CellCommandPaneLink().ClearActiveTexts();
    if (CellCommandPaneLink().SetActiveCell)
        CellCommandPaneLink().SetActiveCell(selection);
    if (CellCommandPaneLink().ExitCellEditing)
        CellCommandPaneLink().ExitCellEditing();
}

void Multi_CellChange::DeleteSelCellsFormat(CellCommandSelection& selection)
{
    TileCache& tiles = Tiles();
    // Value and formula parts are untouched, so the recalculation graph is left alone. The display
    // text goes too, as it was made under the format being removed.
    VisitSelection(tiles, selection, [](std::string& cell, int64_t, int64_t) {
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        parts[CellParser::FormatPart].clear();
        parts[CellParser::FormatFormulaPart].clear();
        parts[CellParser::DisplayPart].clear();
        cell = CellParser::MakeCell(parts);
    });
    if (CellCommandPaneLink().ClearActiveTexts)
        CellCommandPaneLink().ClearActiveTexts();
    RefreshAfterMarks(tiles, selection);
}

} // namespace Blocks
