// A worksheet edit as one undo step: the cells it may change, read before the
// edit and again once it is done, keeping the cell strings (values, formulas,
// formats and merge marks) of the cells that changed. Undo writes their
// strings before back, redo their strings after; both recalculate what reads
// them, save the tiles and refresh the sheets' panes like the edit itself.
//
// The history is one line, so a step is undone only when every later one has
// been: its cells then hold exactly what the edit left. Structural edits
// (inserted and deleted rows and columns) are steps of the whole sheet, so
// the steps before them find their cells where they recorded them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace AppCore {
class UndoManager;
}

namespace Blocks {

class SheetStateDataWS;
class TileCache;

// The cells an edit may change on one sheet; rows count from 0 here.
struct CellEditArea {
    static constexpr int64_t kEnd = std::numeric_limits<int64_t>::max() / 4;

    std::string sheet;
    // (first column, first row, last column, last row), bounds included; kEnd
    // reaches the end of the sheet, whatever its size then.
    std::vector<std::array<int64_t, 4>> rects;
    // Only cells that hold a formula, or held one: another sheet's references
    // that a structural edit renumbers.
    bool formulasOnly = false;

    static CellEditArea WholeSheet(const std::string& sheet, bool formulasOnly = false)
    {
        return {sheet, {{0, 0, kEnd, kEnd}}, formulasOnly};
    }
};

struct CellCommandSelection;

// The cells a command over the selection may change: its rectangles, whole
// columns and rows, the active cell (whose format the command writes), or
// the whole sheet.
CellEditArea SelectionArea(const CellCommandSelection& selection);

// One changed cell with its strings before and after the edit.
struct CellEditChange {
    int64_t column = 0;
    int64_t row = 0;
    std::string before;
    std::string after;
};

// The changed cells of one sheet, by row and then by column.
struct SheetEditChanges {
    std::string sheet;
    std::vector<CellEditChange> cells;
};

class CellEditStep {
public:
    // Reads the areas as they are before the edit. tiles null: the registry's store.
    CellEditStep(std::vector<CellEditArea> areas, bool live, TileCache* tiles = nullptr);

    // Reads the areas again, after the whole-sheet format jobs and the other
    // sheets' follow-ups have ended, and keeps only the cells that changed.
    // Once only; Undo seals a step that is not sealed yet.
    void Seal();
    bool Sealed() const { return m_sealed; }
    void Undo();
    void Redo();
    // Only sheets with changed cells are listed.
    const std::vector<SheetEditChanges>& Changes() const { return m_changes; }

private:
    struct Image;
    void Write(bool after);

    TileCache* m_tiles;
    std::vector<CellEditArea> m_areas;
    bool m_live;
    bool m_sealed = false;
    std::shared_ptr<Image> m_before; // until sealed
    std::vector<SheetEditChanges> m_changes;
};

// How RecordCellEdit records.
struct CellEditOptions {
    // The edit leaves work running (a whole-sheet format job): the step is
    // sealed when the next step is recorded or when it is first undone.
    bool sealLater = false;
    // Consecutive edits with the same non-empty key, nothing recorded between
    // them and the first still unsealed, make one step (a colour being
    // dragged). The areas must be the same.
    std::string mergeKey;
    // The last edit of such a run: later edits with the key start a new step.
    bool endsMerge = false;
    // A cut: the first paste of its cells, recorded right after it with
    // pasteOfCut and nothing recorded between, joins its step, so one undo
    // puts the cells back where they were cut from.
    bool cut = false;
    bool pasteOfCut = false;
    // What the edit changed beside the cells (the chart files that follow
    // inserted rows): redone (true) after the cells, undone (false) after them.
    std::function<void(bool redo)> alongside;
};

// Runs the edit and records it as one step on the history (null: the program's;
// none at all: the edit only runs). A step that changed nothing is not
// recorded. tiles null: the registry's store.
// Tells the chart panes that cells of these areas were written, so a chart
// that reads one of them draws from the new values in the next frame.
void AnnounceEditedAreas(const std::vector<CellEditArea>& areas);

void RecordCellEdit(const std::vector<CellEditArea>& areas, bool live, const std::function<void()>& edit,
                    const CellEditOptions& options = {}, TileCache* tiles = nullptr,
                    AppCore::UndoManager* history = nullptr);

// After an undo or a redo: the sheet's pane reads its tiles, merges, size
// and active cell again (the formula bar with it).
void RefreshWorkSheetPane(const std::string& sheet);
// The same for one pane's record.
void ReloadSheetState(SheetStateDataWS& state);

// Seals the step left unsealed by the last record, after the jobs it waits
// for; every edit that records a step of its own calls it before it reads
// its cells.
void SettleCellEdits();

} // namespace Blocks
