// The data sheet's column edits: renaming and retyping a column, deleting
// columns with undo through an exchange of the dataframe files, and the
// reordering of shown columns by keys or by dragging their headers.
#include "panes/datasheet/DataSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/columns/DF_Convert.h"
#include "dataframe/columns/DF_ModifyData.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIStatus.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

// Carries out column edits in two halves: the dataframe work runs on the calling thread, then a
// closure posted to the main thread brings the configuration, selection, undo history and status
// line into step. An edit first claims the sheet through TryStartJob, and its closure gives it
// back through JobIdle. Undo and redo closures hold a sheet name instead of a pane pointer and
// look the pane up in a shared list when they run. Reordering touches no dataframe file: it
// permutes ColOrder, which maps shown positions to stored columns, and an empty ColOrder stands
// for the stored order.
constexpr int kColumnsDoneColour = 0x29DDAB, kColumnsFailedColour = 0xFF0000;

void ColumnsOnMain(std::function<void()> work)
{
    // Without a thread pool the work runs at once on the caller's thread, so a caller must hold no
    // lock that the work takes: JobIdle, for one, locks JobMutex.
    if (TPOOL)
        TPOOL->PushMainJob(std::move(work));
    else
        work();
}

void ColumnsTimedStatus(const std::string& text, int background)
{
    if (UILib::UILibCTX)
        UILib::UISetFormattedTimedStatusMessage(text, 0, background, 0, 3.0, "");
}

void ColumnsRevertBusyFocus()
{
    if (Blocks::FocusManager* focus = Blocks::FM())
        focus->RevertToPane(35);
}

void ColumnsSaveProject()
{
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SaveProject();
}

std::string ColumnsSecondsText(std::chrono::system_clock::time_point start)
{
    // The count is taken in nanoseconds and divided as a double, so fractions survive:
    // 1,500,000,000 ns gives 1.5.
    const double seconds =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - start).count()) /
        1e9;
    return SLib::STR_FromNum(seconds, 3);
}

// Worksheets and charts that read this sheet see it anew.
void ColumnsTellDependants(const std::string& sheet)
{
    WorkSheet::BroadcastEvalUpdate({Blocks::Coordinate(sheet, -1, -1, -1, -1)});
}

// A copy taken from this sheet names shown positions that no longer hold
// the same columns.
void ColumnsForgetClipboardOf(const std::string& sheet)
{
    if (!ADIO)
        return;
    // The cast yields null for an empty clipboard and for a copy of another kind, so those are
    // left alone.
    const auto* copy = dynamic_cast<const ClipboardDS*>(ADIO->Clipboard.get());
    if (copy && copy->CopySheetName == sheet)
        ADIO->ClearClipData();
}

// The live data sheet panes, so undo and redo find the pane of a sheet name
// whether or not the registry is there.
std::vector<DataSheet*>& ColumnsPaneList()
{
    // One list for the whole process, built on first call. It holds plain pointers and owns none
    // of them; the destructor of DataSheet takes its own entry out.
    static std::vector<DataSheet*> panes;
    return panes;
}

DataSheet* ColumnsPaneOf(const std::string& sheet)
{
    // The first pane whose configuration bears the name wins. A pane without a configuration is
    // passed over, so a pane returned from here has a non-null Config.
    for (DataSheet* pane : ColumnsPaneList())
        if (pane->Config && pane->Config->Name == sheet)
            return pane;
    return nullptr;
}

void ColumnsSelectTab(const std::string& sheet)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return;
    // Selecting is skipped when the sheet already comes first in the selection, so an undo on the
    // visible sheet does not select its tab again.
    const std::vector<std::string> selected = sheets->GetSelectedPane();
    if (selected.empty() || selected[0] != sheet)
        sheets->SelectTabName(sheet, -1);
}

// The swap name of a deletion's undo files: sheet, "_" and the local time to
// the second, with "_2", "_3"... when that name is taken in the folder.
std::string ColumnsSwapName(const std::string& sheet, const std::string& folder)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
    const std::string base = sheet + "_" + stamp;
    // A name counts as taken when even one of the five files of a set exists, because the later
    // exchange renames the set as a whole. These exists calls can throw; DeleteColumns makes its
    // call inside a try block for that reason.
    auto taken = [&](const std::string& name) {
        for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
            if (fs::exists(fs::path(folder) / (name + ext)))
                return true;
        return fs::exists(fs::path(folder) / ("_" + name + ".cSort"));
    };
    std::string name = base;
    // Counting starts at 2. For a sheet Sales on 5 March 2024 at 14:07:09 the base is
    // Sales_240305140709, and a second deletion within that second gets Sales_240305140709_2.
    for (int k = 2; taken(name); ++k)
        name = base + "_" + std::to_string(k);
    return name;
}

} // namespace

DataSheet* DataSheetPaneOf(const std::string& sheet) { return ColumnsPaneOf(sheet); }

void DataSheetRegister(DataSheet* pane, bool add)
{
    std::vector<DataSheet*>& panes = ColumnsPaneList();
    // Erasing before adding makes a repeated registration harmless: the pane moves to the end of
    // the list and is not entered twice. With add false, only the erase happens.
    panes.erase(std::remove(panes.begin(), panes.end(), pane), panes.end());
    if (add)
        panes.push_back(pane);
}

std::string DataSheetSwapName(const std::string& sheet, const std::string& folder)
{
    return ColumnsSwapName(sheet, folder);
}

// Leaves the pane list, so a later undo or redo cannot find a pane that is gone.
DataSheet::~DataSheet() { DataSheetRegister(this, false); }

bool DataSheet::TryStartJob(const char* operation)
{
    // The busy test and the claim below happen under one lock; otherwise two threads could both
    // find the sheet idle and both start. A caller that gets true must see to it that JobIdle runs
    // on each way out.
    std::lock_guard<std::mutex> lock(JobMutex);
    if (RefuseWhileBusy(operation))
        return false;
    JobStatus = 2;
    return true;
}

void DataSheet::JobIdle()
{
    {
        // The lock covers just the status change and is released before the reconnect below.
        // JobMutex is not recursive, so a reconnect that locks it would otherwise block on itself.
        std::lock_guard<std::mutex> lock(JobMutex);
        JobStatus = 0;
    }
    if (ReconnectPending) {
        // Cleared before the call, so a request raised during the reconnect is kept for the next
        // JobIdle and not wiped out.
        ReconnectPending = false;
        ProcessReconnect(true);
    }
}

// ---- Retyping ----

void DataSheet::ModifyColumn(int32_t column, std::string newName, int32_t newType, int32_t newSize)
{
    // A refused start must not call JobIdle, since the busy state belongs to another job. Only the
    // focus is given back.
    if (!TryStartJob("ModifyColumn")) {
        ColumnsOnMain(ColumnsRevertBusyFocus);
        return;
    }
    DataSheet* pane = this;
    // For use after TryStartJob has succeeded, because it ends the job. JobIdle comes before the
    // reconnect so that the sheet no longer counts as busy when the reconnect runs.
    auto fail = [pane](const std::string& why) {
        ColumnsOnMain([pane, why] {
            pane->JobIdle();
            pane->ProcessReconnect(true);
            ColumnsRevertBusyFocus();
            ColumnsTimedStatus("Failed to modify column: " + why, kColumnsFailedColour);
        });
    };
    if (column < 0 || uint64_t(column) >= Frad.NbCols)
        return fail("column " + std::to_string(column) + " is not in the dataframe");
    const size_t c = size_t(column);
    const int32_t oldType = Frad.ColTypes[c], oldSize = Frad.ColSizes[c];
    if (newName == Frad.ColNames[c] && newType == oldType) {
        // Size matters for text columns only. An integer column resubmitted with another size is
        // no change, while a text column going from 20 to 40 passes on to the conversion below.
        if (newType != TypeText || newSize == oldSize) {
            // Nothing to change; a resubmitted text column still reports.
            const bool report = newType == TypeText;
            const std::string seconds = ColumnsSecondsText(JobStart);
            JobStart = std::chrono::system_clock::now();
            ColumnsOnMain([pane, report, seconds] {
                pane->JobIdle();
                ColumnsRevertBusyFocus();
                if (report)
                    ColumnsTimedStatus("Column modified in " + seconds + " s", kColumnsDoneColour);
            });
            return;
        }
    }
    try {
        JobStart = std::chrono::system_clock::now();
        // The rename comes first and does not depend on the conversion, so a refused conversion
        // still leaves the new name in the frame.
        Blocks::DFModifyColumnName(&Frad, column, newName);
        // Separates "no conversion asked for" from "conversion refused". A pure rename has wanted
        // and changed both false and reports success; wanted true with changed false reports the
        // failure.
        const bool wanted = newType != oldType || (newType == TypeText && newSize != oldSize);
        const bool changed = wanted && Blocks::DFModifyColumnType(&Frad, column, newType, newSize);
        const std::string seconds = ColumnsSecondsText(JobStart);
        JobStart = std::chrono::system_clock::now();
        const std::string sheet = SheetName;
        ColumnsOnMain([pane, column, changed, wanted, seconds, sheet] {
            Blocks::DataSConfig* config = pane->Config;
            const IO_Frad& f = pane->Frad;
            // The configuration is updated on the main thread, from the frame as it stands after
            // the edit. The arrays are first brought to the frame's column count so that the index
            // col is valid in each of them.
            if (config) {
                const size_t n = size_t(f.NbCols), col = size_t(column);
                config->NbCols = f.NbCols;
                config->ColumnWidths.resize(n, 150.0);
                config->ColNames.resize(n);
                config->ColTypes.resize(n, 0);
                config->ColSizes.resize(n, 0);
                config->ColFormat.resize(n);
                const size_t had = config->ColOrder.size();
                // An empty order already means the stored order and stays empty. Otherwise columns
                // without a place are appended under their own index: an order of 3 entries in a
                // frame of 5 gains 3 and 4.
                if (had > 0) {
                    config->ColOrder.resize(n);
                    for (size_t i = had; i < n; ++i)
                        config->ColOrder[i] = int(i);
                }
                if (col < n && col < f.ColNames.size()) {
                    config->ColNames[col] = f.ColNames[col];
                    if (col < f.ColFormats.size())
                        config->ColFormat[col] = f.ColFormats[col];
                    // Type and size are copied only after a real conversion, so a refused one
                    // leaves the configuration with the type it had.
                    if (changed) {
                        config->ColTypes[col] = f.ColTypes[col];
                        config->ColSizes[col] = f.ColSizes[col];
                    }
                }
            }
            pane->JobIdle();
            if (TPOOL)
                TPOOL->AddMsg(AppMessage{"TUI", "DF_Reconnect", {sheet}});
            else
                pane->ProcessReconnect(true);
            // Earlier undo steps may exchange in dataframe files and layouts from before this
            // edit, which would no longer agree with the changed column, so the history is
            // dropped.
            if (PMPTR)
                PMPTR->undoManager.Clear();
            ColumnsRevertBusyFocus();
            if (wanted && !changed)
                ColumnsTimedStatus("Failed to modify column: the column store cannot convert it", kColumnsFailedColour);
            else
                ColumnsTimedStatus("Column modified in " + seconds + " s", kColumnsDoneColour);
        });
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// ---- Deletion ----

void DataSheet::DeleteColumns(std::vector<long> columns, bool clearUndo)
{
    // Runs the file work here and leaves everything that touches the pane's configuration to
    // DeleteColumnsPostSync. An empty list is refused, but only after the job was claimed, so that
    // path has to end the job too.
    if (!TryStartJob("DeleteColumns")) {
        ColumnsOnMain(ColumnsRevertBusyFocus);
        return;
    }
    DataSheet* pane = this;
    if (columns.empty()) {
        ColumnsOnMain([pane] {
            pane->JobIdle();
            pane->ProcessReconnect(true);
            ColumnsRevertBusyFocus();
            ColumnsTimedStatus("Failed to delete columns.", kColumnsFailedColour);
        });
        return;
    }
    JobStart = std::chrono::system_clock::now();
    std::string folder = FradSeams::HubFields().ProjectTempFolder;
    std::vector<long> remap;
    std::string swap;
    // Starts as failure; only a 0 from DFDeleteColumns counts as success. With no temporary folder
    // the swap name stays empty, and ExecuteFradSwap later refuses an empty folder or name.
    int result = 1;
    try {
        if (!folder.empty()) {
            fs::create_directories(folder);
            swap = ColumnsSwapName(SheetName, folder);
        }
        // Fills remap with one entry per old column: its new index, or -1 when deleted. Deleting
        // column 1 of four gives 0, -1, 1, 2.
        result = Blocks::DFDeleteColumns(&Frad, columns, folder, swap, remap);
    } catch (const std::exception& e) {
        Report::Warning(PrintfText("DeleteColumns: %s", e.what()));
        result = 1;
    }
    ColumnsOnMain([pane, result, clearUndo, remap, swap] { pane->DeleteColumnsPostSync(result, clearUndo, remap, swap); });
}

void DataSheet::DeleteColumnsPostSync(int result, bool clearUndo, std::vector<long> remap, std::string swapName)
{
    JobIdle();
    if (result != 0 || !Config) {
        ProcessReconnect(true);
        ColumnsRevertBusyFocus();
        ColumnsTimedStatus("Failed to delete columns.", kColumnsFailedColour);
        return;
    }
    Blocks::DataSConfig& c = *Config;
    // Copies the fields that ExecuteFradSwap writes back. It is taken once before the
    // configuration changes and once after, and the two copies become the undo and redo layouts.
    auto snapshot = [&c] {
        Blocks::DataSConfig s;
        s.Name = c.Name;
        s.NbCols = c.NbCols;
        s.NbRows = c.NbRows;
        s.ColNames = c.ColNames;
        s.ColTypes = c.ColTypes;
        s.ColSizes = c.ColSizes;
        s.ColOrder = c.ColOrder;
        s.ColFormat = c.ColFormat;
        return s;
    };
    const Blocks::DataSConfig before = snapshot();
    // The old order must be spelled out before NbCols is overwritten below, since an empty order
    // is expanded from the old column count.
    std::vector<int> oldOrder = c.ColOrder;
    if (oldOrder.empty())
        for (uint64_t i = 0; i < c.NbCols; ++i)
            oldOrder.push_back(int(i));

    c.NbCols = Frad.NbCols;
    c.NbRows = Frad.NbRows;
    c.ColNames = Frad.ColNames;
    c.ColTypes.assign(Frad.ColTypes.begin(), Frad.ColTypes.end());
    c.ColSizes.assign(Frad.ColSizes.begin(), Frad.ColSizes.end());
    c.ColFormat = Frad.ColFormats;

    // Leaves a value outside the table as it is, so a negative entry in SortCol or FilterCol stays
    // negative; an entry for a deleted column becomes -1.
    auto mapped = [&remap](long old) { return old >= 0 && size_t(old) < remap.size() ? remap[size_t(old)] : old; };
    c.ColOrder.clear();
    // The shown sequence survives the deletion, and entries without a new index drop out. With the
    // map 0, -1, 1, 2 an order of 2, 0, 1, 3 becomes 1, 0, 2.
    for (int d : oldOrder) {
        const long to = d >= 0 && size_t(d) < remap.size() ? remap[size_t(d)] : -1;
        if (to >= 0 && uint64_t(to) < c.NbCols)
            c.ColOrder.push_back(int(to));
    }
    for (int& s : c.SortCol)
        s = int(mapped(s));
    for (int& f : c.FilterCol)
        f = int(mapped(f));
    // Goes from the last column to the first, so that an erase does not shift widths still to be
    // visited. With columns 1 and 2 deleted, width 2 is erased before width 1.
    for (size_t i = remap.size(); i-- > 0;)
        if (remap[i] == -1 && i < c.ColumnWidths.size())
            c.ColumnWidths.erase(c.ColumnWidths.begin() + long(i));

    if (PMPTR) {
        if (clearUndo) {
            PMPTR->undoManager.Clear();
        } else {
            const Blocks::DataSConfig after = snapshot();
            const std::string sheet = c.Name, folder = FradSeams::HubFields().ProjectTempFolder;
            // The first closure redoes and the second undoes. Both name the same folder and swap
            // name because the exchange is symmetric: each run leaves the other state's files
            // under that name.
            PMPTR->undoManager.Fill({[sheet, after, folder, swapName] { ExecuteFradSwap(sheet, after, folder, swapName); },
                                     [sheet, before, folder, swapName] { ExecuteFradSwap(sheet, before, folder, swapName); }});
        }
    }
    // Selection and active cell are dropped before the new layout is read in, since they refer to
    // positions that may no longer exist.
    SD_ResetSel();
    SD_ClearActiveCell();
    SyncFromConfig();
    ProcessReconnect(true);
    ColumnsSaveProject();
    ColumnsForgetClipboardOf(c.Name);
    ColumnsRevertBusyFocus();
    ColumnsTimedStatus("Columns deleted in " + ColumnsSecondsText(JobStart) + " s", kColumnsDoneColour);
    JobStart = std::chrono::system_clock::now();
}

// ---- Result swap ----

bool DataSheet::ExecuteFradSwap(std::string sheetName, Blocks::DataSConfig layout, std::string folder,
                                std::string baseName)
{
    // Exchanges the sheet's dataframe files with the set kept under baseName and installs the
    // matching layout. It works without an open pane by taking the configuration from the sheet
    // manager. Returns false when nothing could be located, the sheet is busy, or a rename failed.
    ColumnsSelectTab(sheetName);
    DataSheet* pane = ColumnsPaneOf(sheetName);
    Blocks::DataSConfig* config = pane ? pane->Config : nullptr;
    if (!config)
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            config = sheets->GetDSheetP(sheetName);
    if (!config || folder.empty() || baseName.empty())
        return false;
    // The swap replaces the files a running job or export works on: refused,
    // and the history dropped, since it no longer matches the files. While
    // it renames, the sheet is busy, so no job starts on half-swapped files.
    if (pane && !pane->TryStartJob("ExecuteFradSwap")) {
        ColumnsTimedStatus("Undo refused: the sheet is busy; its undo history was cleared.", kColumnsFailedColour);
        if (PMPTR)
            PMPTR->undoManager.Clear();
        return false;
    }
    // The folder is read before the frame is cleared further down. A pane whose frame names no
    // folder falls back to the common dataframe folder.
    const fs::path d = pane && !pane->Frad.Folder.empty() ? fs::path(pane->Frad.Folder)
                                                          : fs::path(FradSeams::HubFields().DataframeFolder);
    const std::string n = config->FradName.empty() ? config->Name : config->FradName;
    const fs::path f(folder);
    struct Row {
        fs::path sheet, other, temp;
    };
    // Each row is one file with its three places: under the sheet, under the swap name, and a
    // temporary name between them. The fifth row is the sort file in the temp subfolder, whose
    // swap name starts with an underscore.
    std::vector<Row> rows;
    for (const char* ext : {".cTile", ".cSort", ".cFilt", ".cMint"})
        rows.push_back({d / (n + ext), f / (baseName + ext), f / (baseName + "temp" + ext)});
    rows.push_back({d / "temp" / (n + ".cSort"), f / ("_" + baseName + ".cSort"), f / ("_" + baseName + "temp.cSort")});

    if (pane)
        pane->Frad.Clear();
    // Every rename that was made, so a failure can put the names back and no
    // sheet is left with the files of two states.
    std::vector<std::pair<fs::path, fs::path>> done;
    bool ok = true;
    // Renames one file and records it. After the first failure ok is false, and the loops below
    // make no further moves.
    auto move = [&](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        if (!fs::is_regular_file(from, ec))
            return; // a file missing on one side simply changes sides
        if (!FSMoveFile(from, to)) {
            ok = false;
            return;
        }
        done.emplace_back(from, to);
    };
    // Three passes rotate the sets: swap files to temporary names, sheet files to swap names,
    // temporary files to the sheet. Without the first pass the second would run into existing
    // names. A .cFilt present only at the sheet moves in the second pass alone and ends under the
    // swap name.
    for (const Row& r : rows)
        if (ok)
            move(r.other, r.temp);
    for (const Row& r : rows)
        if (ok)
            move(r.sheet, r.other);
    for (const Row& r : rows)
        if (ok)
            move(r.temp, r.sheet);
    if (!ok) {
        // Undone in reverse order, because a later rename may occupy the name an earlier one has
        // to return to.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            if (!FSMoveFile(it->second, it->first))
                Report::Error(PrintfText("FileSystem Error: cannot put back %s", it->first.string().c_str()));
        ColumnsTimedStatus("Failed to exchange the dataframe files of " + sheetName + "; nothing was changed.",
                           kColumnsFailedColour);
        if (PMPTR)
            PMPTR->undoManager.Clear();
    } else {
        // The layout is installed only once all renames have succeeded, so column counts, names
        // and types describe the files now in place.
        config->NbCols = layout.NbCols;
        config->NbRows = layout.NbRows;
        config->ColNames = layout.ColNames;
        config->ColTypes = layout.ColTypes;
        config->ColSizes = layout.ColSizes;
        config->ColOrder = layout.ColOrder;
        config->ColFormat = layout.ColFormat;
    }
    if (pane) {
        // Runs after success and failure alike, since the job was claimed and the frame cleared in
        // both cases. The selection is reset before the layout is read back.
        pane->JobIdle();
        pane->SD_ResetSel();
        pane->SyncFromConfig();
        pane->ProcessReconnect(true);
    }
    ColumnsTellDependants(sheetName);
    ColumnsSaveProject();
    ColumnsForgetClipboardOf(sheetName);
    return ok;
}

// ---- Reordering ----

bool DataSheet::UpdateColOrderHotkey()
{
    Blocks::FocusManager* focus = Blocks::FM();
    const UILib::InputStateData* in = UILib::UILibIS;
    if (!in || (focus && !focus->HasFocus(2)))
        return false;
    // Acts only on a pure column selection; selected cells or rows leave the key to others.
    if (RowCount == 0 || ColCount == 0 || ColSelections.empty() || !CellSelections.empty() || !RowSelections.empty())
        return false;
    if (!in->altDown || in->keyState != UILib::UIEdgeDown || (in->key != 262 && in->key != 263))
        return false;
    MoveCols = SD_GetSelCols(true);
    if (MoveCols.empty())
        return false;
    // The target counts positions after the moved columns are taken out. Columns 2 and 3 moved
    // onward get target 3: A B C D E loses C and D, and they return behind E. Key 263 at position
    // 0 yields -1, which ProcessMoveCols treats as no move.
    MoveTarget = MoveCols.front() + (in->key == 263 ? -1 : 1);
    SD_ScrollToTargetCell({MoveTarget, 0});
    return true;
}

void DataSheet::ProcessMoveCols()
{
    // While a drag runs, this part picks a target boundary and draws its marker, then returns
    // until the button is released. The key path skips it and goes straight to the move below.
    if (MoveDrag) {
        const double x = MousePos.x;
        if (ColumnPositions.size() < size_t(ColCount))
            return;
        // Pointer position in sheet coordinates, the same space as ColumnPositions and MoveGrabX.
        const double cx = x - CellRect.Min.x + ScrollX;
        long target = -1;
        for (long f = FirstVisibleCol + 1; f <= LastVisibleCol && size_t(f) < ColumnPositions.size(); ++f) {
            if (cx >= ColumnPositions[size_t(f)])
                continue;
            const long over = f - 1;
            const double width = ColumnWidths[size_t(over)];
            // Within a quarter of its width from the grab point the grabbed column gives no
            // target, so a press with a slight shake moves nothing. At width 150 that is less than
            // 37.5.
            if (over == MoveGrabCol && std::abs(cx - MoveGrabX) < width / 4)
                break;
            // Takes the nearer edge of the column under the pointer. For a column from 100 to 250,
            // a pointer at 160 picks its left edge and one at 200 its right edge.
            target = cx - ColumnPositions[size_t(over)] < ColumnPositions[size_t(f)] - cx ? over : f;
            break;
        }
        // The scroll step is the time of one frame, 1/60 when no frame rate is known, so it
        // shrinks as the rate rises.
        const double fps = ADIO && ADIO->FramesPerSecond > 0 ? ADIO->FramesPerSecond : 60.0;
        const size_t end = std::min(size_t(LastVisibleCol), ColumnPositions.size() - 1);
        if (cx > ColumnPositions[end] || x + 1 >= CellRect.Max.x) {
            SD_UpdateMouseScroll(-1.0 / fps, 150, 1);
            target = LastVisibleCol;
        } else if (cx < ColumnPositions[size_t(FirstVisibleCol)] || x <= CellRect.Min.x) {
            SD_UpdateMouseScroll(1.0 / fps, 150, 1);
            target = FirstVisibleCol;
        }
        if (target >= 0 && size_t(target) < ColumnPositions.size()) {
            // The marker is 7 wide; the shift of 3.5 centres it on the boundary.
            const float bx = float(ColumnPositions[size_t(target)] - ScrollX) + CellRect.Min.x - 3.5f;
            if (bx + 7 > CellRect.Min.x && bx < CellRect.Max.x)
                UILib::UIDrawBB(ImRect(bx, SheetRect.Min.y, bx + 7, SheetRect.Min.y + float(HeaderHeight)), 0x258BC5);
        }
        if (UILib::MouseDown())
            return;
        MoveHighlightColor = 0x30C5F9;
        MoveDrag = false;
        MoveGrabCol = -1;
        MoveGrabX = 0;
        MoveGrabFrac = 0;
        if (Blocks::FocusManager* focus = Blocks::FM())
            focus->RevertToPane(67);
        if (target < 0) {
            MoveCols.clear();
            MoveTarget = -1;
            return;
        }
        // Turns a boundary among all columns into a position after the moved ones are removed.
        // Moving columns 1 and 2 to boundary 5 gives 5 - 2 = 3.
        MoveTarget = target - long(std::count_if(MoveCols.begin(), MoveCols.end(), [&](long m) { return m < target; }));
    }
    if (MoveCols.empty() || MoveTarget < 0 || !Config)
        return;
    // The pane's state goes to the configuration before the order is read and copied for undo.
    SyncToConfig();
    const std::vector<SDRange> oldRanges = ColSelections;
    const SDCell oldActive = ActiveCell;
    // Copied before an empty order is filled in, so undo can bring back the empty order, which
    // shows the same sequence.
    const std::vector<int> oldOrder = Config->ColOrder;
    std::vector<int>& order = Config->ColOrder;
    if (order.empty())
        for (uint64_t i = 0; i < Config->NbCols; ++i)
            order.push_back(int(i));
    // The erase loop below relies on sorted, distinct positions: it goes from high to low so that
    // lower positions stay valid, and a duplicate would take out a neighbour as well.
    std::sort(MoveCols.begin(), MoveCols.end());
    MoveCols.erase(std::unique(MoveCols.begin(), MoveCols.end()), MoveCols.end());
    std::vector<int> block;
    for (auto it = MoveCols.rbegin(); it != MoveCols.rend(); ++it) {
        if (*it < 0 || size_t(*it) >= order.size())
            continue;
        // Inserting at the front undoes the reversed walk, so the moved columns keep their
        // relative order.
        block.insert(block.begin(), order[size_t(*it)]);
        order.erase(order.begin() + *it);
    }
    // Bounded after the removal. Moving the last two of five columns onward asks for 4, but three
    // remain, so the block returns at 3, where it was.
    MoveTarget = std::min<long>(MoveTarget, long(order.size()));
    order.insert(order.begin() + MoveTarget, block.begin(), block.end());
    SyncFromConfig();
    ColumnsSaveProject();
    SD_ResetSel();
    // The range includes both ends: two columns placed at 3 select 3 to 4.
    ColSelections = {{MoveTarget, MoveTarget + long(block.size()) - 1}};
    SelAnchor = {MoveTarget, 0};
    SelKind = 1;
    SD_SetActiveCell({MoveTarget, 0});
    MoveCols.clear();
    MoveTarget = -1;
    ColumnsForgetClipboardOf(Config->Name);
    ColumnsTellDependants(Config->Name);
    if (PMPTR) {
        const std::string sheet = Config->Name;
        const std::vector<int32_t> newOrder(order.begin(), order.end()), before(oldOrder.begin(), oldOrder.end());
        const std::vector<SDRange> newRanges = ColSelections;
        const SDCell newActive = ActiveCell;
        // Redo comes first, undo second. Each closure carries its order, selection and active cell
        // by value, so later edits do not alter them.
        PMPTR->undoManager.Fill({[=] { ExecuteReorderCol(sheet, newOrder, newRanges, newActive); },
                                 [=] { ExecuteReorderCol(sheet, before, oldRanges, oldActive); }});
    }
}

void DataSheet::ExecuteReorderCol(std::string sheetName, std::vector<int32_t> order, std::vector<SDRange> columnRanges,
                                  SDCell activeCell)
{
    ColumnsSelectTab(sheetName);
    DataSheet* pane = ColumnsPaneOf(sheetName);
    Blocks::DataSConfig* config = pane ? pane->Config : nullptr;
    if (!config)
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            config = sheets->GetDSheetP(sheetName);
    if (!config)
        return;
    if (pane) {
        // Done before the order is replaced; done afterwards, it could write the pane's old order
        // over the new one.
        pane->SyncToConfig();
        config->ColOrder.assign(order.begin(), order.end());
        pane->SyncFromConfig();
        pane->SD_ResetSel();
        pane->ColSelections = std::move(columnRanges);
        pane->SelKind = 1;
        pane->SelAnchor = activeCell;
        pane->SD_SetActiveCell(activeCell);
    } else {
        // With no pane open there is no selection to restore, and the order in the configuration
        // is all that changes.
        config->ColOrder.assign(order.begin(), order.end());
    }
    ColumnsTellDependants(sheetName);
    ColumnsSaveProject();
    ColumnsForgetClipboardOf(sheetName);
}

} // namespace AppCore
