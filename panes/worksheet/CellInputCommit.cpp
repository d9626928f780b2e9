// A committed cell input as one undoable step: write, recalculate, save.
#include "panes/worksheet/CellInput.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

namespace {

// Whether a committed cell string changes what the cell holds. A formula's
// value and shown value are its result, written by the recalculation, never
// by the edit: the same formula in the same format is the same input, and a
// formula written otherwise is another one, whatever its result.
bool CommitChangesCell(const std::string& stored, const std::string& committed)
{
    if (stored == committed)
        return false;
    const CellParser::Parts before = CellParser::ParseCell(stored.c_str());
    const CellParser::Parts after = CellParser::ParseCell(committed.c_str());
    if (before[1] != after[1] || before[2] != after[2] || before[3] != after[3])
        return true;
    return after[1].empty() && before[0] != after[0];
}

} // namespace

void DoInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text, bool live)
{
    TileCache* tiles = TCACHE();
    if (!tiles || cell[0] < 0 || cell[1] < 1)
        return;
    tiles->SetCell(sheet, cell[0], cell[1] - 1, text);
    DASHEVAL::DashEvalLoop::ELoop().EvalCord(sheet, cell[0], cell[1] - 1, live);
    // Written by the store's saver: a long cell is no long frame.
    tiles->RequestSave();
    // The recalculation announces the cells it wrote; the typed one is told here.
    AnnounceEditedAreas({CellEditArea{sheet, {{cell[0], cell[1] - 1, cell[0], cell[1] - 1}}, false}});
    // The pane reads its window again, also when no run was announced to it.
    if (AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false)) {
        pane->State.TilesDirty = true;
        pane->State.Redraw = true;
    }
}

void UndoableInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text,
                                 bool live, const std::string& view)
{
    TileCache* tiles = TCACHE();
    if (!tiles || cell[0] < 0 || cell[1] < 1)
        return;
    // A whole-sheet command still writing finishes before the cell is read.
    SettleCellEdits();
    const std::string previous = tiles->GetCell(sheet, cell[0], cell[1] - 1);
    DoInputValueOrFormula(sheet, cell, text, live);
    // An unchanged commit still recalculates, but an undo step of it would
    // make the next undo seem to do nothing.
    if (!AppCore::PMPTR || !CommitChangesCell(previous, text))
        return;
    // Undo and redo also show the cell's texts again in the formula bar.
    const auto write = [sheet, cell, live](const std::string& cellText) {
        DoInputValueOrFormula(sheet, cell, cellText, live);
        RefreshWorkSheetPane(sheet);
    };
    const AppCore::UndoManager::Action step{[write, text] { write(text); }, [write, previous] { write(previous); }};
    if (view.empty())
        AppCore::PMPTR->undoManager.Fill(step);
    else
        AppCore::PMPTR->undoManager.Fill(step, view);
}

} // namespace Blocks
