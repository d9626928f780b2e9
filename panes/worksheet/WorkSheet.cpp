// The worksheet pane's binding to its sheet, the copy of view settings to and
// from the configuration, saving, messages and the evaluation announcements.
#include "panes/worksheet/WorkSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "app/c_LayoutManager.h"
#include "core/system/ch_FileSystem.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/parse/Coordinate.h"
#include "formula/loop/DashEvalLoop.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "panes/worksheet/CellInput.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/state/CellFormatCommands.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"

namespace AppCore {

namespace {

// Bounds of what a configuration may ask for before any list is sized: a
// million columns and ten million rows of sizes, cells up to 100,000 pixels.
constexpr int64_t kWorkSheetMaxCols = Blocks::WorkSConfig::kMaxColumns;
constexpr int64_t kWorkSheetMaxRows = Blocks::WorkSConfig::kMaxRows;
constexpr double kWorkSheetMaxSize = 100'000.0;

int64_t WorkSheetBoundCount(int64_t value, int64_t fallback, int64_t limit, const char* key, const std::string& sheet)
{
    if (value >= 1 && value <= limit)
        return value;
    Report::Warning(PrintfText("Worksheet %s: %s %lld is out of range; using %lld", sheet.c_str(), key, static_cast<long long>(value), static_cast<long long>(fallback)));
    return fallback;
}

// Sizes exactly `count` long: missing ones default, unusable ones too.
void WorkSheetBoundSizes(std::vector<double>& sizes, const std::vector<double>& stored, size_t count,
                         double fallback, const char* key, const std::string& sheet)
{
    sizes.assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(std::min(stored.size(), count)));
    size_t replaced = 0;
    for (double& size : sizes)
        if (!std::isfinite(size) || size <= 0 || size > kWorkSheetMaxSize) {
            size = fallback;
            ++replaced;
        }
    if (replaced)
        Report::Warning(PrintfText("Worksheet %s: %zu %s out of range; using %g", sheet.c_str(), replaced, key, fallback));
    sizes.resize(count, fallback);
}

double WorkSheetBoundFraction(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

Blocks::SheetManager* WorkSheetRegistry() { return Blocks::SMGR(); }

// The selection fields the registry keeps per sheet between sheet switches.
struct WorkSheetCacheView {
    std::pair<int64_t, int64_t> ActiveCell{-1, -1};
    std::vector<std::array<int64_t, 4>> SelectedRects;
    std::vector<std::array<int64_t, 2>> SelectedCols;
    std::vector<std::array<int64_t, 2>> SelectedRows;
};

// Sets the pane's active cell again (its merged block, the navigation
// origin) while the formula bar keeps what it shows: the active texts belong
// to the selected pane, or to the edit under way.
void WorkSheetPlaceActiveCellKeepingBar(Blocks::SheetStateDataWS& state)
{
    const std::array<std::string, 6> texts{Blocks::ActiveValue(),         Blocks::ActiveFormula(),
                                           Blocks::ActiveFormat(),        Blocks::ActiveFormatFormula(),
                                           Blocks::ActiveDisplayValue(), Blocks::ActiveTileText()};
    const Blocks::TFormat format = Blocks::ActiveTFormat();
    const int dirty = Blocks::ActiveCellDirty();
    const int index = ADIO ? ADIO->ActiveIndex : -1;
    Blocks::WS_SetActiveCell(state.ActiveCell, state);
    Blocks::ActiveValue() = texts[0];
    Blocks::ActiveFormula() = texts[1];
    Blocks::ActiveFormat() = texts[2];
    Blocks::ActiveFormatFormula() = texts[3];
    Blocks::ActiveDisplayValue() = texts[4];
    Blocks::ActiveTileText() = texts[5];
    Blocks::ActiveTFormat() = format;
    Blocks::ActiveCellDirty() = dirty;
    if (ADIO)
        ADIO->ActiveIndex = index;
}

} // namespace

WorkSheet::WorkSheet(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager), State("Work", "BLANK", 0)
{
    paneKind = 3;
}

WorkSheet::~WorkSheet() = default;

double WorkSheet::SheetZoom() { return Blocks::Zoom().SheetZoomRatio; }

void WorkSheet::InitPane(int slot)
{
    if (Blocks::SheetManager* sheets = WorkSheetRegistry())
        sheets->SetVisibleTab(slot, 0, this);
    visibleSlot = slot;
    State.PaneSlot = slot;
    // Shown again after another sheet (a tab switch, a deleted sheet): the
    // formula bar reads this sheet's active cell, unless the cell editor is
    // open, where a formula being typed may be pointing at this sheet.
    const Blocks::CellInput* input = Blocks::CI();
    if (Config && Linked && State.HasActiveCell() && ADIO && ADIO->SavedSettings.SelectedSheet == slot &&
        !(input && input->CellIsFocused()))
        Blocks::TStringToTFormat(State);
}

std::string WorkSheet::GetSheetName() { return Config ? Config->Name : std::string(); }

void WorkSheet::ConfigWS(Blocks::WorkSConfig* config)
{
    Config = config;
    if (!config)
        return;
    DebugTrace("Worksheet, ConfigWS, Config->Name: " + config->Name);
    DebugTrace("                     Config->Path: " + config->Path);
    State = Blocks::SheetStateDataWS("Work", config->Name, visibleSlot < 0 ? 0 : visibleSlot);
    State.Redraw = true;
    const std::vector<int>& hubTiles = ADIO ? ADIO->TileDim : std::vector<int>{40, 200};
    const std::vector<int>& tileDim = config->TileDim.size() >= 2 ? config->TileDim : hubTiles;
    State.TileCols = tileDim.size() >= 2 && tileDim[0] > 0 ? tileDim[0] : 40;
    State.TileRows = tileDim.size() >= 2 && tileDim[1] > 0 ? tileDim[1] : 200;
    State.PaneName = name;
    State.PaneBounds = {posX, posY, sizeX, sizeY};
    // Connected before the configuration is read, so the merge list is the sheet's.
    if (Blocks::TileCache* tiles = State.StoreOrRegistry())
        tiles->Connect(config->Name, State.TileCols, State.TileRows);
    SyncFromConfig();
    State.PrevScrollFracY = State.ScrollFracY;
    State.PrevScrollFracX = State.ScrollFracX;
    State.UpdateTiles();
    // Only the selected pane fills the formula bar, and never over an edit:
    // as a project opens in split screen both halves are bound, and a
    // worksheet first shown while a formula points into it is bound too.
    const Blocks::CellInput* editor = Blocks::CI();
    if (IsSelectedPane() && !(editor && editor->CellIsFocused()))
        Blocks::WS_SetActiveCell(State.ActiveCell, State);
    else
        WorkSheetPlaceActiveCellKeepingBar(State);
    SetSpanData();
    Linked = true;
    SyncEvalUpdate();
}

void WorkSheet::SyncFromConfig()
{
    if (!Config)
        return;
    const std::string& sheet = Config->Name;
    State.ConfigSynced = true;
    Config->NbCols = WorkSheetBoundCount(Config->NbCols, 100, kWorkSheetMaxCols, "NbCols", sheet);
    Config->NbRows = WorkSheetBoundCount(Config->NbRows, 1000, kWorkSheetMaxRows, "NbRows", sheet);
    State.ColCount = static_cast<long>(Config->NbCols);
    State.RowCount = static_cast<long>(Config->NbRows);
    State.ScrollFracY = WorkSheetBoundFraction(Config->ScrollPerc);
    State.ScrollFracX = WorkSheetBoundFraction(Config->SideScrollPerc);
    WorkSheetBoundSizes(State.ColumnWidths, Config->ColumnWidths, static_cast<size_t>(State.ColCount),
                        Blocks::SheetStateDataWS::DefaultWidth, "ColumnWidths", sheet);
    WorkSheetBoundSizes(State.RowHeights, Config->RowHeights, static_cast<size_t>(State.RowCount),
                        Blocks::SheetStateDataWS::DefaultHeight, "RowHeights", sheet);
    State.FormulaBarHeight = std::isfinite(Config->IDEHeight)
                                 ? static_cast<float>(std::clamp(Config->IDEHeight, 2.0, 2000.0))
                                 : 30.0f;
    State.ColumnPositions.clear();
    State.RowPositions.clear();
    if (Blocks::TileCache* tiles = State.StoreOrRegistry()) {
        State.Merges.clear();
        for (const auto& merge : tiles->GetMergeList(sheet))
            State.Merges.push_back({static_cast<long>(merge[0]), static_cast<long>(merge[1]),
                                    static_cast<long>(merge[2]), static_cast<long>(merge[3])});
    }
    if (Blocks::SheetManager* sheets = WorkSheetRegistry()) {
        WorkSheetCacheView view;
        view.ActiveCell = {-2, -2}; // untouched when nothing is kept for the sheet
        sheets->SheetCacheMgr.ReadCache(sheet, view);
        if (view.ActiveCell.first != -2) {
            State.ActiveCell = {static_cast<long>(view.ActiveCell.first), static_cast<long>(view.ActiveCell.second)};
            State.CellSelections.assign(view.SelectedRects.begin(), view.SelectedRects.end());
            State.ColSelections.assign(view.SelectedCols.begin(), view.SelectedCols.end());
            State.RowSelections.assign(view.SelectedRows.begin(), view.SelectedRows.end());
        }
    }
}

void WorkSheet::SyncToConfig()
{
    if (!Config)
        return;
    Config->NbCols = State.ColCount;
    Config->NbRows = State.RowCount;
    Config->ScrollPerc = State.ScrollFracY;
    Config->SideScrollPerc = State.ScrollFracX;
    Config->ColumnWidths = State.ColumnWidths;
    Config->RowHeights = State.RowHeights;
    Config->IDEHeight = State.FormulaBarHeight;
    if (Blocks::SheetManager* sheets = WorkSheetRegistry()) {
        WorkSheetCacheView view;
        view.ActiveCell = {State.ActiveCell[0], State.ActiveCell[1]};
        view.SelectedRects.assign(State.CellSelections.begin(), State.CellSelections.end());
        view.SelectedCols.assign(State.ColSelections.begin(), State.ColSelections.end());
        view.SelectedRows.assign(State.RowSelections.begin(), State.RowSelections.end());
        sheets->SheetCacheMgr.SaveToCache(Config->Name, view);
    }
}

void WorkSheet::SetSpanData()
{
    m_spanRowCount = State.RowCount;
    int digits = 1;
    for (long n = State.RowCount; n >= 10; n /= 10)
        ++digits;
    BaseLabelWidth = digits >= 5 ? 35.0 + 7.0 * (digits - 4) : 35.0;
}

void WorkSheet::SaveWorksheet()
{
    DebugTrace("***** SAVING WORKSHEET for Pane: " + name);
    Blocks::TileCache* tiles = State.StoreOrRegistry();
    if (!tiles)
        return;
    // Inside a project's save the tiles are written with its other files;
    // otherwise the store's saver writes them, away from the frame.
    if (FSSaveJournal::Active())
        tiles->FlushTiles();
    else
        tiles->RequestSave();
}

void WorkSheet::TakeSavedState()
{
    if (Config)
        SyncToConfig();
}

void WorkSheet::WriteSaved()
{
    DebugTrace("Got to SaveToDisk() for pane: " + name + ", sheet: " + GetSheetName());
    if (Config)
        SaveWorksheet();
}

void WorkSheet::Link(int linkMode)
{
    DebugTrace("Got to Link(" + std::to_string(linkMode) + ") for: " + name);
    if (Linked || !Config)
        return;
    if (linkMode == 0) {
        ConfigWS(Config);
        return;
    }
    State.SheetName = Config->Name;
    if (Blocks::TileCache* tiles = State.StoreOrRegistry())
        tiles->Connect(Config->Name, State.TileCols, State.TileRows);
    Linked = true;
}

void WorkSheet::Unlink(int linkMode)
{
    DebugTrace("Got to Unlink( " + std::to_string(linkMode) + " ) for: " + name);
    if (!Config)
        return;
    State.Tiles.clear();
    State.Redraw = true;
    Linked = false;
    State.TileCol = -1;
    State.TileRow = -1;
    State.TilesDirty = true;
    if (linkMode == 0) {
        Config = nullptr;
        State = Blocks::SheetStateDataWS("Work", "BLANK", visibleSlot < 0 ? 0 : visibleSlot);
    }
}

void WorkSheet::SyncEvalUpdate()
{
    if (Evaluated || !Config)
        return;
    Evaluated = true;
    // The open that read the project evaluated its sheets on its worker.
    if (Blocks::SheetManager* sheets = Blocks::SMGR(); sheets && sheets->TakeEvaluatedAtOpen(State.SheetName))
        return;
    DASHEVAL::DashEvalLoop::ELoop().EvalSheet(State.SheetName, State.ConfigSynced);
}


void WorkSheet::ClearSelectedCells()
{
    Blocks::CellCommandSelection selection = Blocks::FormatSelectionOf(State);
    Blocks::RecordCellEdit({Blocks::SelectionArea(selection)}, State.ConfigSynced,
                           [&] { Blocks::Multi_CellChange().DeleteSelCells(selection); });
    State.TilesDirty = true;
    State.Redraw = true;
}

void WorkSheet::RecordCommand(const Blocks::CellCommandSelection& selection, const std::function<void()>& command,
                              Blocks::CellEditOptions options)
{
    // A whole sheet is rewritten by a job that runs on after the command.
    options.sealLater = options.sealLater || selection.wholeSheet;
    Blocks::RecordCellEdit({Blocks::SelectionArea(selection)}, State.ConfigSynced, command, options);
}

int WorkSheet::ListenForMessage(std::string message, std::vector<std::string> args)
{
    if (!Linked)
        return 0;
    // Only the named worksheet's pane answers, so a pane of another sheet
    // never stops the message before it reaches the one it is for.
    if (message == "UpdateTiles") {
        if (args.empty() || args[0] != State.SheetName)
            return 0;
        State.Redraw = true;
        State.TilesDirty = true;
        return 2;
    }
    isActive = IsSelectedPane();
    if (!isActive)
        return 0;
    // Format commands from the toolbar, the colour page and the number
    // format page go to the selected pane, with or without an active cell.
    Blocks::CellCommandSelection selection = Blocks::FormatSelectionOf(State);
    // A format command rewrites the active cell from the texts the formula
    // bar holds: read afresh from the cell (unless it is being typed into),
    // so the command changes only what it names and never writes back a
    // number format or a value the cell no longer has.
    const auto readActiveCell = [this] {
        if (State.HasActiveCell() && EditedCell()[0] < 0)
            Blocks::TStringToTFormat(State);
    };
    if (message == "Format") {
        if (State.HasActiveCell()) {
            readActiveCell();
            Blocks::CellEditOptions options;
            // A colour being dragged (change kind 1) up to its end (2 or 3) is one step.
            if (args.size() >= 3 && (args[0] == "Cell Color" || args[0] == "Text Color")) {
                options.mergeKey = "colour " + State.SheetName + " " + args[0];
                options.endsMerge = args[2] != "1";
            }
            RecordCommand(selection, [&] { Blocks::ProcessFormatMessage(message, args, State); }, options);
        }
        State.Redraw = true;
        return 2;
    }
    if (message == "SS_ApplyFormatFormula") {
        if (!args.empty())
            RecordCommand(selection, [&] { Blocks::ApplyFormatFormula(args[0], State); });
        readActiveCell();
        State.Redraw = true;
        return 2;
    }
    const auto apply = [this](const Blocks::CellCommandSelection& done) {
        if (done.reloadTiles) {
            State.TilesDirty = true;
            State.Merges.assign(done.mergeList.begin(), done.mergeList.end());
            State.SyncActiveRect();
        }
        State.Redraw = true;
    };
    if (message == "SS_Merge" || message == "SS_Unmerge") {
        RecordCommand(selection, [&] {
            if (message == "SS_Merge")
                Blocks::MergeCells(selection);
            else
                Blocks::UnmergeCells(selection);
        });
        apply(selection);
        return 2;
    }
    if (message == "WS_RClickColumnOptions" || message == "WS_RClickRowOptions" ||
        message == "WS_RClickSpreadsheet") {
        const std::string item = args.empty() ? std::string() : args[0];
        if (RunMenuItem(message, item))
            return 2;
        if (item == "Format Cells") {
            if (Chrome().openPage)
                Chrome().openPage("NumberFormat", "");
            return 2;
        }
        if (item == "Clear" || item == "Clear Format") {
            RecordCommand(selection, [&] {
                Blocks::Multi_CellChange change;
                if (item == "Clear")
                    change.DeleteSelCells(selection);
                else
                    change.DeleteSelCellsFormat(selection);
            });
            apply(selection);
        }
        return 2;
    }
    return 0;
}

// ---- Finding panes ----

WorkSheet* WorkSheet::GetWorkSheetPtr(Blocks::WorkSConfig* config, bool create)
{
    Blocks::SheetManager* sheets = WorkSheetRegistry();
    if (!config || !sheets)
        return nullptr;
    const std::string paneName = sheets->GetPaneName(config->Name);
    if (!paneName.empty()) {
        TUI_PaneBase* pane = sheets->GetTab(config->Name).second;
        return pane ? dynamic_cast<WorkSheet*>(pane->GetSelf()) : nullptr;
    }
    if (!create || !PMPTR)
        return nullptr;
    const std::string made = sheets->MakePaneName(0);
    TUI_PaneBase* pane =
        PMPTR->layoutManager.GetPaneTrees().AddTUIObject(made, std::make_unique<WorkSheet>(PMPTR));
    auto* work = pane ? dynamic_cast<WorkSheet*>(pane) : nullptr;
    if (!work)
        return nullptr;
    sheets->PaneNames[config->Name] = made;
    work->ConfigWS(config);
    return work;
}

WorkSheet* WorkSheet::GetWorkSheetPtr(const std::string& sheetName, bool create)
{
    Blocks::SheetManager* sheets = WorkSheetRegistry();
    return sheets ? GetWorkSheetPtr(sheets->GetWSheetP(sheetName), create) : nullptr;
}

std::vector<WorkSheet*> WorkSheet::GetLoadedWorkSheets()
{
    std::vector<WorkSheet*> out;
    Blocks::SheetManager* sheets = WorkSheetRegistry();
    if (!sheets)
        return out;
    for (Blocks::WorkSConfig* config : sheets->WorkSheets) {
        if (!config || sheets->GetPaneName(config->Name).empty())
            continue;
        TUI_PaneBase* pane = sheets->GetTab(config->Name).second;
        if (auto* work = pane ? dynamic_cast<WorkSheet*>(pane->GetSelf()) : nullptr)
            out.push_back(work);
    }
    return out;
}

void WorkSheet::BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed)
{
    if (!OnMainThread()) {
        if (TPOOL)
            TPOOL->PushMainJob([copy = changed] { BroadcastEvalUpdate(copy); });
        return;
    }
    for (WorkSheet* pane : GetLoadedWorkSheets()) {
        pane->State.Redraw = true;
        // Cells the recalculation wrote are read again from the store.
        pane->State.TilesDirty = true;
        // A pane's own sheet is already recomputed by the run that wrote it;
        // a sheet reading another one that changed evaluates again.
        for (const Blocks::Coordinate& cell : changed) {
            if (cell.sheet == pane->State.SheetName)
                continue;
            if (DASHEVAL::DashEvalLoop::ELoop().HasDependency(DASHEVAL::CellKey{pane->State.SheetName, -1, -1},
                                                              DASHEVAL::CellKey{cell.sheet, -1, -1})) {
                pane->Evaluated = false;
                break;
            }
        }
    }
}

} // namespace AppCore
