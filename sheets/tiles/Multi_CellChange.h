// Commands over the selected cells of a worksheet: merging and unmerging
// blocks, clearing contents (with recalculation) and clearing formats.
//
// A command takes the selection as CellCommandSelection (a worksheet pane's
// record gives it through FormatSelectionOf), writes what the pane reads back
// into it, and reaches the pane and the cell editor, which lie above this
// folder, through CellCommandPane. The program installs both functions;
// left empty (in tests) nothing is refreshed and no editor is closed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

class TileCache;

struct CellCommandSelection {
    std::string sheet;
    // (first column, first row, last column, last row); columns count from
    // 0, rows from 1, both bounds included.
    std::vector<std::array<int64_t, 4>> rects;
    // (first, last), counted from 0.
    std::vector<std::pair<int64_t, int64_t>> columnRanges;
    std::vector<std::pair<int64_t, int64_t>> rowRanges;
    bool wholeSheet = false;
    bool evalFlag = false; // the pane's live-evaluation flag
    // The active cell: column from 0, row from 1; none while the column is
    // below 0 or the row not above 0.
    int64_t activeColumn = -1;
    int64_t activeRow = 0;
    // What the pane shows, counted from 0 with bounds included, the grid's
    // size and the tile of the view (where whole-sheet work starts).
    int64_t firstColumnInView = 0;
    int64_t lastColumnInView = 0;
    int64_t firstRowInView = 0;
    int64_t lastRowInView = 0;
    int64_t columnCount = 0;
    int64_t rowCount = 0;
    int64_t tileColumn = 0;
    int64_t tileRow = 0;
    // Rebuilds the active cell's format text from its style and writes the
    // cell; set by the pane that owns the selection (none: nothing written).
    std::function<void()> writeActiveFormat;
    // Written back for the pane.
    bool reloadTiles = false;
    std::vector<std::array<int64_t, 4>> mergeList;

    bool HasActiveCell() const { return activeColumn >= 0 && activeRow > 0; }
};

struct CellCommandPane {
    // Sets the active cell again, reloading its texts from the cell.
    std::function<void(CellCommandSelection&)> SetActiveCell;
    // Ends the cell editor's editing.
    std::function<void()> ExitCellEditing;
    // Empties the texts the window keeps of the active cell, which the
    // command changed under it.
    std::function<void()> ClearActiveTexts;
};

// The single lines of all ranges, sorted, each once.
std::vector<int64_t> ExpandSelectedLines(const std::vector<std::pair<int64_t, int64_t>>& ranges);

// The pane side every command uses; empty until the panes exist.
CellCommandPane& CellCommandPaneLink();

// Turns the one selected rectangle (of more than one cell, no line or
// whole-sheet selection) into a merged block; covered cells are emptied and
// leave the recalculation graph. tiles null: the registry's store.
void MergeCells(CellCommandSelection& selection, TileCache* tiles = nullptr);
// Removes the merge marks of every selected cell.
void UnmergeCells(CellCommandSelection& selection, TileCache* tiles = nullptr);

class Multi_CellChange {
public:
    explicit Multi_CellChange(TileCache* tiles = nullptr) : m_tiles(tiles) {}

    // Empties values, formulas and display texts; formats stay. The cells
    // leave the recalculation graph and what read them is recomputed.
    void DeleteSelCells(CellCommandSelection& selection);
    // Empties formats and display texts; contents stay. Merge marks go with
    // the formats, so the merge list is read again.
    void DeleteSelCellsFormat(CellCommandSelection& selection);

private:
    TileCache& Tiles() const;
    TileCache* m_tiles;
};

} // namespace Blocks
