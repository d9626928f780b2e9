// Worksheet edits as undo steps: reading the cells an edit may change, the
// changed cells kept, and their strings written back with recalculation.
#include "panes/worksheet/WorkSheetUndo.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/c_UndoManager.h"
#include "app/user_AppDataIO.h"
#include "formula/parse/Coordinate.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellFormatCommands.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

namespace {

// The parser's formula part is empty for a cell of plain values or formats, so any non-empty part
// counts as a formula.
bool HoldsFormula(const std::string& cell)
{
    return !CellParser::ParseCellPart(cell.c_str(), CellParser::FormulaPart).empty();
}

// The step the last record left unsealed, with the history length that
// recorded it and its merge key.
struct PendingStep {
    // Weak, because the closures in the history own the step: once the history drops its entry the
    // pointer expires and there is nothing left to seal or merge into.
    std::weak_ptr<CellEditStep> step;
    AppCore::UndoManager* history = nullptr;
    size_t size = 0;
    std::string mergeKey;
    std::vector<CellEditArea> areas;
};

// One record for the whole process, not one per history, so its history pointer is compared before
// an edit may merge.
PendingStep& Pending()
{
    static PendingStep pending;
    return pending;
}

// The steps of one history entry: undone last first, redone in order.
using StepList = std::vector<std::shared_ptr<CellEditStep>>;

// The entry of the last recorded cut, with the history length that recorded
// it; a paste of its cells recorded next joins it, once.
struct OpenCut {
    std::weak_ptr<StepList> steps;
    AppCore::UndoManager* history = nullptr;
    size_t size = 0;
};

OpenCut& LastCut()
{
    static OpenCut cut;
    return cut;
}

// The areas must match in order as well as content; the same rectangles listed in another order
// count as different and start a new step.
bool SameAreas(const std::vector<CellEditArea>& a, const std::vector<CellEditArea>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sheet != b[i].sheet || a[i].rects != b[i].rects || a[i].formulasOnly != b[i].formulasOnly)
            return false;
    return true;
}

} // namespace

// Every non-empty cell of the areas (of a formulas-only area, those holding a
// formula), per sheet by row and then by column.
struct CellEditStep::Image {
    struct Entry {
        int64_t row;
        int64_t column;
        std::string cell;
        // The cell text takes no part in the order: row 2, column 9 comes before row 3, column 0.
        // Sorting, searching and the walk in Seal all depend on this one ordering.
        bool operator<(const Entry& other) const
        {
            return row != other.row ? row < other.row : column < other.column;
        }
        bool SamePlace(const Entry& other) const { return row == other.row && column == other.column; }
    };
    std::map<std::string, std::vector<Entry>> sheets;

    void Read(TileCache& tiles, const std::vector<CellEditArea>& areas)
    {
        for (const CellEditArea& area : areas) {
            // The map entry is made even when the area holds no cell. Seal walks the sheets of the
            // before image, so without it the first cells typed into an empty area would never be
            // compared.
            std::vector<Entry>& cells = sheets[area.sheet];
            for (const auto& rect : area.rects)
                tiles.ReadCells(area.sheet, rect[0], rect[1], rect[2], rect[3],
                                [&](const std::string& cell, int64_t column, int64_t row) {
                                    // Without this filter a formulas-only area would keep every
                                    // plain value of the sheet too.
                                    if (!area.formulasOnly || HoldsFormula(cell))
                                        cells.push_back({row, column, cell});
                                });
        }
        for (auto& [sheet, cells] : sheets)
            Order(cells);
    }
    // Sorted, each place once (overlapping rectangles read a cell twice).
    static void Order(std::vector<Entry>& cells)
    {
        // unique drops only neighbours, so the sort has to come first; lower_bound in Holds needs
        // the sorted result as well.
        std::stable_sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end(),
                                [](const Entry& x, const Entry& y) { return x.SamePlace(y); }),
                    cells.end());
    }
    static bool Holds(const std::vector<Entry>& cells, const Entry& place)
    {
        const auto it = std::lower_bound(cells.begin(), cells.end(), place);
        return it != cells.end() && it->SamePlace(place);
    }
};

// Must run before the edit, since the before image is read here. With neither a given store nor a
// registry store nothing is read, and Seal, Undo and Redo then change nothing.
CellEditStep::CellEditStep(std::vector<CellEditArea> areas, bool live, TileCache* tiles)
    : m_tiles(tiles ? tiles : TCACHE()), m_areas(std::move(areas)), m_live(live), m_before(std::make_shared<Image>())
{
    if (m_tiles)
        m_before->Read(*m_tiles, m_areas);
}

void CellEditStep::Seal()
{
    if (m_sealed)
        return;
    // Set before the work, so that a second call returns at once and the recorded changes stay as
    // first read.
    m_sealed = true;
    if (!m_tiles)
        return;
    if (!WaitForFormatJobs())
        Report::Warning("Undo: a whole-sheet format job is still running; its later cells are not in the step");
    // Both waits come before the second read: cells that a job or follow-up writes after it would
    // be absent from the step, and undo would leave them changed.
    m_tiles->WaitForFollowUps();
    Image after;
    after.Read(*m_tiles, m_areas);
    const std::string none;
    for (const auto& [sheet, was] : m_before->sheets) {
        std::vector<Image::Entry>& now = after.sheets[sheet];
        // A cell of a formulas-only area that lost its formula is read as it is.
        const size_t read = now.size();
        // A place missing from the second read was either emptied or, in a formulas-only area,
        // lost its formula. If "=A1" became "5", GetCell returns "5" and the change is kept as
        // "=A1" to "5"; an emptied cell adds nothing here and ends up with an empty after string.
        for (const Image::Entry& entry : was)
            if (!Image::Holds(now, entry))
                if (std::string cell = m_tiles->GetCell(sheet, entry.column, entry.row); !cell.empty())
                    now.push_back({entry.row, entry.column, std::move(cell)});
        if (now.size() != read)
            Image::Order(now);
        SheetEditChanges changes{sheet, {}};
        auto b = was.begin();
        auto a = now.begin();
        // Walks both sorted lists together, taking the smaller place, or both entries when the
        // places are equal. With A1 "1", B1 "2" before and B1 "3", C1 "4" after, it records A1 "1"
        // to empty, B1 "2" to "3" and C1 empty to "4".
        while (b != was.end() || a != now.end()) {
            const bool takeBefore = a == now.end() || (b != was.end() && !(*a < *b));
            const bool takeAfter = b == was.end() || (a != now.end() && !(*b < *a));
            const Image::Entry& place = takeBefore ? *b : *a;
            const std::string& before = takeBefore ? b->cell : none;
            const std::string& cellAfter = takeAfter ? a->cell : none;
            if (before != cellAfter)
                changes.cells.push_back({place.column, place.row, before, cellAfter});
            if (takeBefore)
                ++b;
            if (takeAfter)
                ++a;
        }
        // Write reads the first cell of each sheet's list without checking, so a sheet with no
        // changes must not be stored.
        if (!changes.cells.empty())
            m_changes.push_back(std::move(changes));
    }
    // The changes now hold all that undo and redo need, so the full image of the areas is
    // released.
    m_before.reset();
}

// Sealing first matters for a step still waiting on its job or merge run: its after strings have
// to be read before Write overwrites the cells.
void CellEditStep::Undo()
{
    Seal();
    Write(false);
}

// Needs no Seal, because a redo follows an undo, which has sealed the step.
void CellEditStep::Redo() { Write(true); }

void CellEditStep::Write(bool after)
{
    if (!m_tiles || m_changes.empty())
        return;
    WaitForFormatJobs();
    m_tiles->WaitForFollowUps();
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    // One recalculation run per sheet.
    for (const SheetEditChanges& changes : m_changes) {
        const std::string& sheet = changes.sheet;
        // Grows into the box around the changed cells: changes at column 1, row 2 and column 4,
        // row 0 give columns 1 to 4 and rows 0 to 2.
        int64_t c0 = changes.cells[0].column, c1 = c0, r0 = changes.cells[0].row, r1 = r0;
        loop.SetupEval(sheet, m_live);
        for (const CellEditChange& change : changes.cells) {
            m_tiles->SetCell(sheet, change.column, change.row, after ? change.after : change.before);
            // The written cell leaves the graph and is read again, with what reads it.
            const DASHEVAL::CellKey key{sheet, change.column, change.row};
            loop.RemoveFromCoordMap(key);
            loop.AddToEval(key);
            c0 = std::min(c0, change.column);
            c1 = std::max(c1, change.column);
            r0 = std::min(r0, change.row);
            r1 = std::max(r1, change.row);
        }
        // Queues what depends on the box once all its cells are written, so that RunEval computes
        // from the complete new contents rather than from a half-restored sheet.
        loop.AddDepToEval(sheet, c0, r0, c1, r1);
        loop.RunEval();
        RefreshWorkSheetPane(sheet);
        AnnounceEditedAreas({CellEditArea{sheet, {{c0, r0, c1, r1}}, false}});
    }
    m_tiles->RequestSave();
}

// A sheet without a worksheet pane is skipped; its tiles are already written.
void RefreshWorkSheetPane(const std::string& sheet)
{
    if (AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false))
        ReloadSheetState(pane->State);
}

void ReloadSheetState(SheetStateDataWS& state)
{
    const std::string& sheet = state.SheetName;
    state.TilesDirty = true;
    state.Redraw = true;
    if (TileCache* tiles = state.StoreOrRegistry()) {
        // The list is rebuilt from the store, as an undone edit may have added or removed merges;
        // with no store the old list stays.
        state.Merges.clear();
        for (const auto& merge : tiles->GetMergeList(sheet))
            state.Merges.push_back({static_cast<long>(merge[0]), static_cast<long>(merge[1]),
                                    static_cast<long>(merge[2]), static_cast<long>(merge[3])});
    }
    state.SyncDim(true);
    // The formula bar shows what the active cell holds now.
    WS_SetActiveCell(state.ActiveCell, state);
}

// Corners may come in either order, and rectangle and active-cell rows count from 1 while areas
// count from 0: {4, 5, 2, 3} becomes {2, 2, 4, 4}. Row ranges are taken over without a shift.
CellEditArea SelectionArea(const CellCommandSelection& selection)
{
    if (selection.wholeSheet)
        return CellEditArea::WholeSheet(selection.sheet);
    CellEditArea area{selection.sheet, {}, false};
    for (const auto& rect : selection.rects)
        area.rects.push_back({std::min(rect[0], rect[2]), std::min(rect[1], rect[3]) - 1, std::max(rect[0], rect[2]),
                              std::max(rect[1], rect[3]) - 1});
    for (const auto& [first, last] : selection.columnRanges)
        area.rects.push_back({std::min(first, last), 0, std::max(first, last), CellEditArea::kEnd});
    for (const auto& [first, last] : selection.rowRanges)
        area.rects.push_back({0, std::min(first, last), CellEditArea::kEnd, std::max(first, last)});
    if (selection.HasActiveCell())
        area.rects.push_back(
            {selection.activeColumn, selection.activeRow - 1, selection.activeColumn, selection.activeRow - 1});
    return area;
}

void SettleCellEdits()
{
    PendingStep& pending = Pending();
    if (const std::shared_ptr<CellEditStep> step = pending.step.lock())
        step->Seal();
    // Cleared even when the step has expired, so that no later edit can match its merge key.
    pending = PendingStep{};
}

void AnnounceEditedAreas(const std::vector<CellEditArea>& areas)
{
    std::vector<Coordinate> cells;
    // Coordinate takes both columns and then both rows, hence the changed order of the rectangle's
    // numbers.
    for (const CellEditArea& area : areas)
        for (const auto& rect : area.rects)
            cells.emplace_back(area.sheet, rect[0], rect[2], rect[1], rect[3]);
    if (!cells.empty())
        AppCore::ChartSheet::BroadcastEvalUpdate(cells);
}

void RecordCellEdit(const std::vector<CellEditArea>& areas, bool live, const std::function<void()>& command,
                    const CellEditOptions& options, TileCache* tiles, AppCore::UndoManager* history)
{
    const auto edit = [&] {
        command();
        AnnounceEditedAreas(areas);
    };
    if (!history && AppCore::PMPTR)
        history = &AppCore::PMPTR->undoManager;
    PendingStep& pending = Pending();
    // The edit joins the unsealed step of its run while nothing else came between.
    if (!options.mergeKey.empty() && options.mergeKey == pending.mergeKey && history == pending.history &&
        history && history->Size() == pending.size && history->Cursor() == pending.size &&
        SameAreas(areas, pending.areas) && !pending.step.expired()) {
        edit();
        if (options.endsMerge)
            SettleCellEdits();
        return;
    }
    // The earlier step is sealed before this edit runs, or its second read would take in this
    // edit's changes as its own. It also comes before the new step reads its cells, so that they
    // include the finished job's results.
    SettleCellEdits();
    // Whatever is recorded now, a later paste no longer follows the cut.
    const OpenCut cut = std::exchange(LastCut(), OpenCut{});
    if (!history) {
        edit();
        return;
    }
    auto step = std::make_shared<CellEditStep>(areas, live, tiles);
    edit();
    // A step left unsealed here is recorded without knowing yet whether it changed anything.
    if (!options.sealLater && options.mergeKey.empty()) {
        step->Seal();
        if (step->Changes().empty())
            return;
    }
    const std::shared_ptr<StepList> cutSteps = cut.steps.lock();
    if (options.pasteOfCut && cutSteps && cut.history == history && history->Size() == cut.size &&
        history->Cursor() == cut.size) {
        // The paste joins the cut's entry; the step is sealed, as a paste never
        // merges nor waits.
        cutSteps->push_back(step);
        return;
    }
    // The list is shared, not copied into each closure, so that a paste joining later reaches undo
    // and redo alike.
    auto steps = std::make_shared<StepList>(1, step);
    history->Fill({[steps, alongside = options.alongside] {
                       for (const auto& each : *steps)
                           each->Redo();
                       if (alongside)
                           alongside(true);
                   },
                   [steps, alongside = options.alongside] {
                       for (auto each = steps->rbegin(); each != steps->rend(); ++each)
                           (*each)->Undo();
                       if (alongside)
                           alongside(false);
                   }});
    if (options.cut)
        LastCut() = {steps, history, history->Size()};
    if (!step->Sealed()) {
        pending.step = step;
        pending.history = history;
        pending.size = history->Size();
        // An empty key never matches, so a run's last edit closes the step to later ones although
        // it is not sealed yet.
        pending.mergeKey = options.endsMerge ? std::string() : options.mergeKey;
        pending.areas = areas;
    }
}

} // namespace Blocks
