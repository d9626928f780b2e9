// The CPU column sort: the ascending order of one column into ".cSort",
// stable over the previous order, with an active filter renumbered into it.
#include "dataframe/ops/CEvalCPU.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

using namespace ColumnCells;

namespace {

void ReportSortError(const char* evaluator, const std::string& what)
{
    Report::Error(PrintfText("[Error] %s::Sort - %s", evaluator, what.c_str()));
}

// Makes the backup sort file the very file ".cSort" is: a second name for it,
// made as a temporary name in the backup's folder and renamed over the old
// backup. ".cSort" is only ever replaced whole, never written in place, so the
// backup keeps the previous order after the sort, with nothing copied or
// written to the disk. False, leaving the old backup, where no such name can
// be made: a file system without hard links, or a ".cSort" that is not a
// plain file (a symbolic link is never given a second name to write through).
bool LinkBackup(const std::string& sortPath, const std::string& backupPath)
{
    struct stat sort {};
    if (sortPath.empty() || ::lstat(sortPath.c_str(), &sort) != 0 || !S_ISREG(sort.st_mode))
        return false;
    struct stat old {};
    if (::lstat(backupPath.c_str(), &old) == 0 && old.st_dev == sort.st_dev && old.st_ino == sort.st_ino)
        return true;
    const std::string temporary = backupPath + ".tmp";
    ::unlink(temporary.c_str());
    if (::link(sortPath.c_str(), temporary.c_str()) != 0)
        return false;
    if (::rename(temporary.c_str(), backupPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Keeps the previous order in the backup sort file: the same file as
// ".cSort" where it can be, else a copy, made at the size of ".cSort" when
// the backup is missing or too small. A failure is reported and changes
// nothing else: the sort reads the previous order from ".cSort".
void BackUpOrder(const char* evaluator, IO_Frad& frad, const unsigned char* order, uint64_t bytes)
{
    auto SortError = [evaluator](const std::string& what) { ReportSortError(evaluator, what); };
    AppCore::FileEngine& backup = frad.SortBackupFile;
    const std::string path = backup.GetPath();
    if (path.empty())
        return SortError("no backup sort file is open");
    if (LinkBackup(frad.SortFile.GetPath(), path))
        return;
    const bool opened = backup.GetFileSize() >= bytes ? backup.OpenFile(path, "w", AppCore::FileContent::Binary)
                                                       : backup.NewFile(path, bytes);
    if (!opened || !backup.GetData() || backup.GetFileSize() < bytes)
        return SortError("cannot write the backup sort file " + path);
    CEval::CopyMemoryMT(reinterpret_cast<unsigned char*>(backup.GetData()), order, bytes);
    backup.FlushView();
}

} // namespace

bool CEvalCPU::OrderForSort(const Column& cells, const VisibleRows& order, const EntrySink& sink, bool& streamed,
                            ColumnWork::Entries& sorted, std::string& error)
{
    return OrderPositions(cells, order, NoCaseWeights(), sink, streamed, sorted, error);
}

bool CEvalCPU::SortFilterEntries(std::vector<uint32_t>& entries, std::string&)
{
    ColumnWork::RadixSort(entries, 4, [](uint32_t entry) { return entry; });
    return true;
}

bool CEvalCPU::PositionsToRows(ColumnWork::Entries& sorted, const VisibleRows& order, std::string&)
{
    ColumnWork::ParallelRanges(sorted.size(), 1 << 16, [&](uint64_t b, uint64_t e) {
        for (uint64_t i = b; i < e; ++i)
            sorted[i] = static_cast<uint32_t>(order.Row(sorted[i]));
    });
    return true;
}

void CEvalCPU::Sort(IO_Frad& frad, int column, int direction)
{
    const auto start = Clock::now();
    const uint64_t rows = frad.NbRows;
    const char* evaluator = EvaluatorName();
    const bool gpu = std::string(evaluator) != "CEvalCPU";
    const std::string header = std::string("--- ") + evaluator + "::Sort: Column: ";
    auto finish = [&] { FinishTiming(start, header.c_str(), column, &direction, rows, gpu); };
    auto SortError = [evaluator](const std::string& what) { ReportSortError(evaluator, what); };
    std::string error;
    Column cells;
    if (!OpenColumn(frad, column, cells, error))
        return SortError(error);
    if (rows == 0 || (!IsNumericBase(cells.Base) && cells.Base != BaseText))
        return finish();
    const std::string sortPath = frad.SortFile.GetPath();
    const std::string filterPath = frad.FilterFile.GetPath();
    if (sortPath.empty() || (frad.FilterActive && filterPath.empty()))
        return SortError("the reader is not connected");

    // Entries sorted are positions in the previous order, so rows with equal
    // values keep that order; a damaged previous order is dropped.
    VisibleRows order;
    order.Rows = order.Count = rows;
    order.Sort = ReadSortOrder(frad, error);
    if (!order.Sort && frad.SortState != 0) {
        if (frad.FilterActive)
            return SortError(error); // the filter's positions mean nothing without that order
        SortError(error + "; sorting from file order");
    }
    VisibleRows filter;
    if (frad.FilterActive && !ReadVisibleRows(frad, true, filter, error))
        return SortError(error);
    if (order.Sort) {
        try {
            BackUpOrder(evaluator, frad, order.Sort, rows * 4);
        } catch (const std::exception& e) {
            return SortError(std::string("copying the previous order failed: ") + e.what());
        }
    }

    // The new order goes to its file as the sort finishes it where it can,
    // the disk taking its first stretches while the last still sort: the
    // rows of the previous order the positions name.
    IndexTempWriter sortFile;
    if (!sortFile.Open(sortPath, error))
        return SortError(error);
    std::vector<uint32_t> rowsOf;
    const EntrySink toFile = [&](const uint32_t* positions, uint64_t count) {
        if (!order.Sort)
            return sortFile.Put(positions, count);
        rowsOf.resize(count);
        for (uint64_t k = 0; k < count; ++k)
            rowsOf[k] = static_cast<uint32_t>(order.Row(positions[k]));
        return sortFile.Put(rowsOf.data(), count);
    };
    ColumnWork::Entries sorted;
    bool streamed = false;
    if (!OrderForSort(cells, order, toFile, streamed, sorted, error))
        return SortError(error);
    std::vector<uint32_t>().swap(rowsOf);

    std::vector<uint32_t> newFilter;
    try {
        if (frad.FilterActive) {
            // Old position -> new position; entries of the same kind as the
            // sorted ones, so the filter follows its rows into the new order.
            // sorted is an order of all rows, so every entry of remap is set.
            ColumnWork::Entries remap(rows);
            ColumnWork::ParallelRanges(rows, 1 << 16, [&](uint64_t b, uint64_t e) {
                for (uint64_t i = b; i < e; ++i)
                    remap[sorted[i]] = static_cast<uint32_t>(i);
            });
            newFilter.resize(filter.Count);
            ColumnWork::ParallelRanges(filter.Count, 1 << 16, [&](uint64_t b, uint64_t e) {
                for (uint64_t j = b; j < e; ++j)
                    newFilter[j] = remap[filter.Position(j)];
            });
            if (!SortFilterEntries(newFilter, error))
                return SortError(error);
        }
    } catch (const std::bad_alloc&) {
        return SortError("not enough memory");
    }
    if (!streamed && order.Sort && !PositionsToRows(sorted, order, error))
        return SortError(error);

    // Both new files are written before either replaces its old one, side by
    // side, so the disk flushes them together.
    bool written[2] = {false, !frad.FilterActive};
    std::string errors[2];
    ColumnWork::RunParts(frad.FilterActive ? 2 : 1, [&](size_t part) {
        if (part == 0) {
            // A failed write is kept and reported by Finish.
            if (!streamed)
                sortFile.Put(sorted.data(), rows);
            written[0] = sortFile.Finish(errors[0]);
        } else {
            written[1] = WriteIndexTemp(filterPath, newFilter.data(), newFilter.size(), errors[1]);
        }
    });
    if (!written[0] || !written[1]) {
        DropIndexTemp(sortPath);
        if (frad.FilterActive && written[1])
            DropIndexTemp(filterPath);
        return SortError(written[0] ? errors[1] : errors[0]);
    }
    // The reader's views of the old files close before the new ones take
    // their names; the caller reconnects. The pane may be filling a tile
    // from those views on the main thread: that holds the reader's lock.
    std::lock_guard<std::mutex> tileLock(frad.TileMutex);
    frad.SortFile.ClearAll();
    frad.SortBackupFile.ClearAll();
    if (frad.FilterActive)
        frad.FilterFile.ClearAll();
    if (!CommitIndexTemp(sortPath, error)) {
        DropIndexTemp(filterPath);
        return SortError(error);
    }
    if (frad.FilterActive && !CommitIndexTemp(filterPath, error))
        return SortError(error);
    finish();
}
