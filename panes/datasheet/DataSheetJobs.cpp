// The data sheet's column jobs: sort, filter, deduplicate, the sort reset
// under a filter, the column summary and the filter pop-up's value list. Each
// runs on a pool worker under the sheet's job status; the configuration
// lists, the status bar, the undo history and the reader's reconnection are
// only touched on the main thread, where each job hands its result.
#include "panes/datasheet/DataSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEval.h"
#include "dataframe/columns/ParallelWork.h"
#include "gpu/compute/c_ComputeManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace AppCore {

namespace {

constexpr int kJobRunningColour = 0x7FCDBB, kJobDoneColour = 0x29DDAB, kJobFailedColour = 0xFF0000;
// Up to this many filter entries a sort reset runs on the main thread.
constexpr uint64_t kJobResetOnMainLimit = 1000;

// Main-thread work: queued for the frame loop, or run at once where there is
// no pool (headless use).
void JobOnMain(std::function<void()> work)
{
    if (TPOOL)
        TPOOL->PushMainJob(std::move(work));
    else
        work();
}

void JobSend(AppMessage message)
{
    if (TPOOL)
        TPOOL->AddMsg(std::move(message));
}

void JobWakeFrameLoop()
{
    if (PMPTR)
        PMPTR->QueueForwardFrames(1);
}

void JobStatusText(const std::string& text, int background, double seconds)
{
    DataSheetStatus(text, background, seconds);
}

void JobSaveProject()
{
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SaveProject();
}

void JobClearUndo()
{
    if (PMPTR)
        PMPTR->undoManager.Clear();
}

double JobSecondsSince(std::chrono::system_clock::time_point start)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - start)
                      .count()) /
           1e9;
}

bool JobGpuComputeAvailable()
{
    ComputeManager* compute = COMPUTE();
    return compute && compute->IsInitialized() && compute->Device().GPUCOMAvail();
}

// The evaluator of an operation: text and numeric columns have their own
// crossover codes; numeric sorts and dedups always go to an available GPU.
std::unique_ptr<CEval> JobEvaluator(CalibrationDataOps numeric, CalibrationDataOps text, bool isText, uint64_t rows,
                                    bool gpuWhenAvailable)
{
    if (!isText && gpuWhenAvailable && JobGpuComputeAvailable())
        return CEvalFactory::create(true);
    return CEvalFactory::create(isText ? text : numeric, static_cast<unsigned long>(rows));
}

} // namespace

// A stable byte radix sort of filter entries (row numbers below rows): one
// pass per byte that (rows - 1) needs, none for a one-row table.
void DataSheetRadixSortEntries(uint32_t* entries, uint64_t n, uint64_t rows)
{
    int passes = 0;
    for (uint64_t top = rows > 0 ? rows - 1 : 0; top != 0; top >>= 8)
        ++passes;
    if (n < 2 || passes == 0)
        return;
    std::vector<uint32_t> scratch(n);
    uint32_t* from = entries;
    uint32_t* to = scratch.data();
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = 8 * pass;
        uint64_t ends[256] = {};
        for (uint64_t i = 0; i < n; ++i)
            ++ends[(from[i] >> shift) & 0xFF];
        for (int d = 1; d < 256; ++d)
            ends[d] += ends[d - 1];
        for (uint64_t i = n; i-- > 0;)
            to[--ends[(from[i] >> shift) & 0xFF]] = from[i];
        std::swap(from, to);
    }
    if (from != entries)
        std::memcpy(entries, from, n * sizeof(uint32_t));
}

namespace {

// The filter entries of a sorted view turned into row numbers in natural
// order, written over the filter file (a new file renamed into place, so a
// reader still mapping the old one is not disturbed). False when the files
// cannot be read or written; the filter file is then as it was.
bool JobFilterToRowOrder(IO_Frad& frad, bool onWorker, std::string& error)
{
    const uint64_t n = frad.FilterFile.GetFileSize() / 4, rows = frad.NbRows;
    const char* filter = frad.FilterFile.GetData();
    const char* sort = frad.SortFile.GetData();
    if (!filter || !sort || frad.SortFile.GetFileSize() < rows * 4) {
        error = "the sort or filter file cannot be read";
        return false;
    }
    std::vector<uint32_t> entries(n);
    std::memcpy(entries.data(), filter, n * 4);
    bool bad = false;
    auto remap = [&](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i) {
            if (entries[i] >= rows) {
                bad = true;
                continue;
            }
            uint32_t row = 0;
            std::memcpy(&row, sort + uint64_t(entries[i]) * 4, 4);
            entries[i] = row;
        }
    };
    if (onWorker)
        ColumnWork::ParallelRanges(n, 1 << 16, remap);
    else
        remap(0, n);
    if (bad) {
        error = "the filter file names rows outside the table";
        return false;
    }
    if (onWorker)
        DataSheetRadixSortEntries(entries.data(), n, rows);
    else
        std::sort(entries.begin(), entries.end());
    return FSWriteFileAtomically(frad.FilterFile.GetPath(),
                                 std::string_view(reinterpret_cast<const char*>(entries.data()), n * 4), error);
}

} // namespace

void DataSheetStatus(const std::string& text, int background, double seconds)
{
    if (!UILib::UILibCTX)
        return;
    if (seconds > 0)
        UILib::UISetFormattedTimedStatusMessage(text, 0, background, 0, seconds, "");
    else
        UILib::UISetFormattedStatusMessage(text, 0, background, 0);
}

// ---- The job frame ----

bool DataSheet::RefuseWhileBusy(const char* operation) const
{
    if (JobStatus.load() == 0)
        return false;
    Report::Error(PrintfText("Cannot run DataSheet::%s because current sheet is busy: %s", operation, SheetName.c_str()));
    return true;
}

namespace {

// Step one of every job: the busy test and the status, as one step.
bool JobBegin(DataSheet& sheet, const char* operation, const char* running)
{
    if (!sheet.TryStartJob(operation))
        return false;
    if (running) {
        const std::string text = running;
        JobOnMain([text] { JobStatusText(text, kJobRunningColour, 0); });
        sheet.JobStart = std::chrono::system_clock::now();
    }
    return true;
}

// How a job ends, carried out on the main thread: the configuration change,
// the completion text, the idle status, the messages.
struct JobEnd {
    std::function<void(Blocks::DataSConfig&)> apply;
    bool save = false;
    std::string donePrefix; // empty: no completion text
    std::vector<std::string> reconnect; // arguments of "DF_Reconnect"; empty: none
    AppMessage other;                   // another message (the filter list's)
    bool clearUndo = false;
};

void JobFinish(DataSheet& sheet, JobEnd end)
{
    std::string done;
    if (!end.donePrefix.empty()) {
        const double seconds = JobSecondsSince(sheet.JobStart);
        sheet.JobStart = std::chrono::system_clock::now();
        done = end.donePrefix + SLib::STR_FromNum(seconds, 3) + " s";
    }
    DataSheet* pane = &sheet;
    JobOnMain([pane, end = std::move(end), done] {
        if (end.apply && pane->Config)
            end.apply(*pane->Config);
        if (end.save)
            JobSaveProject();
        if (!done.empty()) {
            JobStatusText(done, kJobDoneColour, 3.0);
            LogManager::Project <<= done;
        }
        pane->JobIdle();
        if (!end.reconnect.empty())
            JobSend(AppMessage{"TUI", "DF_Reconnect", end.reconnect});
        if (!end.other.Target.empty())
            JobSend(end.other);
        if (!end.reconnect.empty() || !end.other.Target.empty())
            JobSend(AppMessage{"SKIP", "", {}});
        if (end.clearUndo)
            JobClearUndo();
    });
    JobWakeFrameLoop();
}

// A job that ended by an exception: the sheet is idle again, the error is
// shown and logged, and the reader reconnects to whatever files are in place.
void JobFailed(DataSheet& sheet, const std::string& operation, const std::string& what)
{
    DataSheet* pane = &sheet;
    const std::string text = operation + " failed: " + what;
    JobOnMain([pane, text] {
        JobStatusText(text, kJobFailedColour, 3.0);
        LogManager::Project <<= text;
        pane->ReconnectPending = true;
        pane->JobIdle();
    });
    JobWakeFrameLoop();
}

// Runs a job's work after its start; an exception ends it as a failure.
template <class Work>
void JobGuarded(DataSheet& sheet, const char* operation, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        JobFailed(sheet, operation, e.what());
    } catch (...) {
        JobFailed(sheet, operation, "unknown error");
    }
}

bool JobIsTextColumn(const IO_Frad& frad, int column)
{
    return column >= 0 && size_t(column) < frad.ColTypes.size() && ColumnBaseTypeOf(frad.ColTypes[size_t(column)]) == BaseText;
}

void JobCheckColumn(const IO_Frad& frad, int column)
{
    if (!frad.IsConnected())
        throw std::runtime_error("the dataframe is not open");
    if (column < 0 || uint64_t(column) >= frad.NbCols)
        throw std::runtime_error("column " + std::to_string(column) + " is not in the dataframe");
}

// Main thread: the busy test and the change it guards as one step under
// JobMutex. A job whose worker starts meanwhile either made this refuse, or
// waits for the change and then reads the changed lists and files.
template <class Change>
bool JobChangeWhileIdle(DataSheet& sheet, const char* operation, Change&& change)
{
    std::lock_guard<std::mutex> lock(sheet.JobMutex);
    if (sheet.RefuseWhileBusy(operation))
        return false;
    change();
    return true;
}

} // namespace

// ---- Sort, filter, dedup ----

void DataSheet::ProcessSortColumn(int direction)
{
    const int column = ADIO ? ADIO->HeaderColumn.load() : 0;
    if (TPOOL)
        (void)TPOOL->PushJob([this, column, direction] { SortFradColumn(column, direction); });
    else
        SortFradColumn(column, direction);
}

void DataSheet::SortFradColumn(int column, int direction)
{
    if (!JobBegin(*this, "SortFradColumn", "Sorting..."))
        return;
    JobGuarded(*this, "Sorting", [&] {
        const std::string sheet = SheetName;
        // Only the main thread changes the lists, and not while this job runs.
        const bool sameColumn = Config && !Config->SortCol.empty() && Config->SortCol.back() == column;
        if (!sameColumn) {
            JobCheckColumn(Frad, column);
            const bool text = JobIsTextColumn(Frad, column);
            JobEvaluator(SortNumeric, SortText, text, Frad.NbRows, true)->Sort(Frad, column, direction);
        }
        JobEnd end;
        end.apply = [column, direction](Blocks::DataSConfig& c) {
            c.SortCol.push_back(column);
            c.SortDir.push_back(direction);
        };
        end.save = true;
        end.donePrefix = "Sorting completed in ";
        end.reconnect = {sheet};
        end.clearUndo = true;
        JobFinish(*this, std::move(end));
    });
}

void DataSheet::ProcessFilterColumn(const std::vector<std::string>& arguments)
{
    DebugTrace(">>>>>>>>>>>>>> PROCESS FILTER COLUMN <<<<<<<<<<<<<<<<<<");
    if (TPOOL)
        (void)TPOOL->PushJob([this, arguments] { FilterFradColumn(arguments); });
    else
        FilterFradColumn(arguments);
}

void DataSheet::FilterFradColumn(std::vector<std::string> arguments)
{
    DebugTrace(">>>>>>>>>>>>>> FILTER FRAD COLUMN START <<<<<<<<<<<<<<<<<<");
    if (!JobBegin(*this, "FilterFradColumn", "Running Filter..."))
        return;
    JobGuarded(*this, "Filter", [&] {
        const std::string sheet = SheetName;
        const int column = Frad.FilterListColumn;
        bool ok = false;
        std::string message = "Unknown filter request.";
        const bool search = !arguments.empty() && arguments[0] == "Search";
        if (!arguments.empty() && (arguments[0] == "Filter" || search)) {
            JobCheckColumn(Frad, column);
            const bool text = JobIsTextColumn(Frad, column);
            std::unique_ptr<CEval> eval =
                search ? CEvalFactory::create(FilterSearchText, static_cast<unsigned long>(Frad.NbRows))
                       : JobEvaluator(FilterExactMatchNumeric, FilterExactMatchText, text, Frad.NbRows, false);
            if (search)
                eval->FilterSearch(Frad, arguments.size() > 1 ? arguments[1] : std::string());
            else
                eval->FilterExactMatch(Frad);
            // "Nothing selected" and "No search term" finish without a
            // filter: only "Success" changes the view.
            ok = eval->m_Status && eval->m_StatusMessage == "Success";
            message = eval->m_StatusMessage;
        }
        if (!ok) {
            const std::string text = "Filter: " + message;
            DataSheet* pane = this;
            JobOnMain([pane, text] {
                if (Blocks::FocusManager* focus = Blocks::FM())
                    focus->SetFocus(25, "DF_Popup_Filter");
                pane->JobIdle();
                if (UILib::UILibCTX)
                    UILib::UISetFormattedTimedStatusMessage(text, 0, 0xFFFFD9, 0, 3.0, "");
            });
            JobWakeFrameLoop();
            return;
        }
        JobEnd end;
        end.apply = [column](Blocks::DataSConfig& c) { c.FilterCol.push_back(column); };
        end.save = true;
        end.donePrefix = "Filter completed in ";
        end.reconnect = {sheet, "ScrollToZero"};
        end.clearUndo = true;
        JobFinish(*this, std::move(end));
        DebugTrace(">>>>>>>>>>>>>> FILTER FRAD COLUMN DONE <<<<<<<<<<<<<<<<<<");
    });
}

void DataSheet::RemoveDuplicates(int column)
{
    if (!JobBegin(*this, "RemoveDuplicates", "Running Dedup..."))
        return;
    JobGuarded(*this, "Dedup", [&] {
        const std::string sheet = SheetName;
        JobCheckColumn(Frad, column);
        const bool text = JobIsTextColumn(Frad, column);
        JobEvaluator(DedupNumeric, DedupText, text, Frad.NbRows, true)->Dedup(Frad, column);
        JobEnd end;
        end.apply = [column](Blocks::DataSConfig& c) { c.FilterCol.push_back(column); };
        end.save = true;
        end.donePrefix = "Dedup completed in ";
        end.reconnect = {sheet, "ScrollToZero"};
        end.clearUndo = true;
        JobFinish(*this, std::move(end));
    });
}

// ---- Resets ----

void DataSheet::ResetFradSort()
{
    if (!Config)
        return;
    bool asJob = false;
    const bool idle = JobChangeWhileIdle(*this, "ResetFradSort", [&] {
        Config->SortCol.clear();
        Config->SortDir.clear();
        const uint64_t entries = Frad.FilterActive ? Frad.FilterFile.GetFileSize() / 4 : 0;
        asJob = entries > kJobResetOnMainLimit;
        if (!asJob && Frad.FilterActive && Frad.SortState != 0) {
            std::string error;
            if (!JobFilterToRowOrder(Frad, false, error))
                Report::Warning(PrintfText("Reset Sort: %s", error.c_str()));
        }
    });
    if (!idle)
        return;
    if (asJob) {
        if (TPOOL)
            (void)TPOOL->PushJob([this] { FilterUndoSort(); });
        else
            FilterUndoSort();
        return;
    }
    JobSaveProject();
    ProcessReconnect(true);
}

void DataSheet::FilterUndoSort()
{
    if (!JobBegin(*this, "FilterUndoSort", "Running Reset Sort..."))
        return;
    JobGuarded(*this, "Reset Sort", [&] {
        const std::string sheet = SheetName;
        if (Frad.FilterActive && Frad.SortState != 0) {
            std::string error;
            if (!JobFilterToRowOrder(Frad, true, error))
                Report::Warning(PrintfText("Reset Sort: %s", error.c_str()));
        }
        JobEnd end;
        end.save = true;
        end.donePrefix = "Reset Sort completed in ";
        end.reconnect = {sheet, "ScrollToZero"};
        JobFinish(*this, std::move(end));
    });
}

void DataSheet::ResetFradFilter()
{
    if (!Config || !JobChangeWhileIdle(*this, "ResetFradFilter", [this] { Config->FilterCol.clear(); }))
        return;
    JobSaveProject();
    ProcessReconnect(true);
}

void DataSheet::ResetAll()
{
    if (!Config || !JobChangeWhileIdle(*this, "ResetAll", [this] {
            Config->SortCol.clear();
            Config->SortDir.clear();
            Config->FilterCol.clear();
        }))
        return;
    JobSaveProject();
    ProcessReconnect(true);
}

// ---- Summary ----

namespace {

// The six summary texts from the evaluator's buffer, by the column's base
// type. The evaluators give integer columns 64-bit statistics and a 64-bit
// mean, so a sum of many 32-bit cells cannot overflow.
std::array<std::string, 6> JobSummaryTexts(const unsigned char* values, int32_t base)
{
    std::array<std::string, 6> texts;
    auto fixed = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", v);
        return std::string(buf);
    };
    for (size_t i = 0; i < 6; ++i) {
        switch (base) {
        case BaseInt:
        case BaseBigInt: {
            int64_t v = 0;
            std::memcpy(&v, values + 8 * i, 8);
            if (i == 2) {
                double mean = 0;
                std::memcpy(&mean, values + 8 * i, 8);
                texts[i] = fixed(mean);
            } else {
                texts[i] = std::to_string(v);
            }
            break;
        }
        case BaseFloat: {
            float v = 0;
            std::memcpy(&v, values + 4 * i, 4);
            texts[i] = fixed(double(v));
            break;
        }
        case BaseBigFloat: {
            double v = 0;
            std::memcpy(&v, values + 8 * i, 8);
            texts[i] = fixed(v);
            break;
        }
        default:
            // Text and other columns have no statistics: the page says so
            // rather than show numbers nobody computed.
            texts[i] = "n/a";
        }
    }
    return texts;
}

} // namespace

std::array<std::string, 6> DataSheetSummaryTexts(const unsigned char* values, int32_t base)
{
    return JobSummaryTexts(values, base);
}

void DataSheet::ReduceFradColumn(int column)
{
    if (!JobBegin(*this, "ReduceFradColumn", "Summarizing..."))
        return;
    JobGuarded(*this, "Summarize", [&] {
        JobCheckColumn(Frad, column);
        const int32_t base = ColumnBaseTypeOf(Frad.ColTypes[size_t(column)]);
        const bool numeric = base >= BaseInt && base <= BaseBigFloat;
        std::vector<unsigned char> buffer(6 * 8, 0);
        if (numeric)
            CEvalFactory::create(ReduceNumeric, static_cast<unsigned long>(Frad.NbRows))
                ->Reduce(Frad, column, buffer.data());
        const std::array<std::string, 6> texts = JobSummaryTexts(buffer.data(), numeric ? base : BaseText);
        const std::string sheet = SheetName;
        JobOnMain([sheet, column, texts] { DataSheet::links.showSummary(sheet, column, texts); });
        JobEnd end;
        end.donePrefix = "Summarize completed in ";
        JobFinish(*this, std::move(end));
    });
}

// ---- The filter pop-up's value list ----

void DataSheet::UpdateFilterUIList(int column)
{
    if (!JobBegin(*this, "UpdateFilterUIList", nullptr))
        return;
    // The pop-up waits for the ready message, so it is sent whatever happened.
    try {
        JobCheckColumn(Frad, column);
        const bool text = JobIsTextColumn(Frad, column);
        JobEvaluator(FilterUIListNumeric, FilterUIListText, text, Frad.NbRows, true)->GetFilterUIList(Frad, column);
    } catch (const std::exception& e) {
        const std::string why = std::string("Filter list failed: ") + e.what();
        JobOnMain([why] {
            JobStatusText(why, kJobFailedColour, 3.0);
            LogManager::Project <<= why;
        });
    }
    JobEnd end;
    end.other = AppMessage{"TUI", "DF_FilterUICanDraw", {name}};
    JobFinish(*this, std::move(end));
}

} // namespace AppCore
