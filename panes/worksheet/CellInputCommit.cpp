// A committed cell input as one undoable step: write, recalculate, save.
#include "panes/worksheet/CellInput.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

void DoInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text, bool live)
{
    TileCache* tiles = TCACHE();
    if (!tiles || cell[0] < 0 || cell[1] < 1)
        return;
    tiles->SetCell(sheet, cell[0], cell[1] - 1, text);
    DASHEVAL::DashEvalLoop::ELoop().EvalCord(sheet, cell[0], cell[1] - 1, live);
    tiles->SaveTiles();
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
    if (!AppCore::PMPTR)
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
