// Column deletion: the dataframe's files move aside as the undo copy and new
// files with the kept columns take their paths.
#include "dataframe/columns/DF_ModifyData.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_FileSystem.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/DF_GenerateCopy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// One block of bytes to copy from an old file to its packed place in the new one. With 10 rows and
// columns of 4, 8 and 4 bytes, deleting the middle one gives the runs (0, 40, to 0) and (120, 40,
// to 40).
struct DeleteRun {
    uint64_t Source = 0;
    uint64_t Length = 0;
    uint64_t Destination = 0;
};

// Adds [start, start + length) to the runs: extends the last run when it
// ends at start, else opens a new one at the next destination position.
void AddDeleteRun(std::vector<DeleteRun>& runs, uint64_t start, uint64_t length, bool mayExtend, uint64_t& packed)
{
    // Neighbouring ranges merge into one copy. The destination needs no change then, because
    // packed already stood at the end of the last run.
    if (mayExtend && !runs.empty() && runs.back().Source + runs.back().Length == start)
        runs.back().Length += length;
    else
        runs.push_back({start, length, packed});
    packed += length;
}

// The reader's five engines in the order their files are moved.
std::array<AppCore::FileEngine*, 5> DeleteEngines(IO_Frad& frad)
{
    // This order is shared by the path arrays, the old engines and the new sizes: index 0 is the
    // cell file, 4 the text heap, and 1 to 3 are the files copied unchanged.
    return {&frad.TileFile, &frad.SortFile, &frad.SortBackupFile, &frad.FilterFile, &frad.MintFile};
}

// Puts the moved files back and reopens the reader's engines on them. New
// files at the old paths (when made) are removed first.
void RestoreMoved(IO_Frad& frad, const std::array<std::string, 5>& paths, const std::array<std::string, 5>& moved,
                  size_t movedCount, bool removeNew)
{
    // The engines are closed first so that no file is still open while it is removed or renamed.
    // All five are reopened at the end, even if a move back failed.
    auto engines = DeleteEngines(frad);
    for (size_t i = 0; i < 5; ++i)
        engines[i]->ClearAll();
    for (size_t i = 0; i < movedCount; ++i) {
        std::error_code ec;
        if (removeNew)
            fs::remove(paths[i], ec);
        if (!FSMoveFile(moved[i], paths[i]))
            Report::Error(PrintfText("DFDeleteColumns failed to move back file: %s", moved[i].c_str()));
    }
    for (size_t i = 0; i < 5; ++i)
        engines[i]->OpenFile(paths[i], "r", AppCore::FileContent::Binary);
}

} // namespace

// Returns 0 when done, 1 on failure and 2 for unusable arguments. On 1 columnMap is the identity,
// since the columns stayed as they were; on 2 it is left untouched. Column numbers the dataframe
// does not have match nothing and are ignored.
int DFDeleteColumns(IO_Frad* frad, std::vector<long> columns, std::string folder, std::string name,
                    std::vector<long>& columnMap)
{
    if (!frad || columns.empty() || folder.empty() || name.empty())
        return 2;
    // Sorted for the binary search below; duplicates count once.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

    const uint64_t rows = frad->NbRows;
    const uint64_t count = frad->NbCols;
    std::vector<long> identity(count);
    for (uint64_t k = 0; k < count; ++k)
        identity[k] = static_cast<long>(k);
    // Maps each old column to its new position, -1 for a deleted one: deleting column 1 of 4 gives
    // 0, -1, 1, 2.
    std::vector<long> newMap(count, -1);
    FradConfig kept;
    std::vector<int32_t> strides, offsets;
    std::vector<IO_Datetimes::DateTimeSpec> specs;
    std::vector<DeleteRun> tileRuns, heapRuns;
    std::vector<std::pair<uint64_t, int64_t>> shifts; // (new column, heap shift)
    uint64_t tilePacked = 0, heapPacked = 0, stride = 0;
    // Starts at -2 so that column 0 does not count as the follower of a kept column.
    long previous = -2;
    const uint64_t tileSize = frad->TileFile.GetFileSize();
    const uint64_t heapSize = frad->MintFile.GetFileSize();
    for (uint64_t k = 0; k < count; ++k) {
        if (std::binary_search(columns.begin(), columns.end(), static_cast<long>(k)))
            continue;
        const uint64_t j = kept.Count();
        kept.Names.push_back(frad->ColNames[k]);
        kept.Types.push_back(frad->ColTypes[k]);
        kept.Sizes.push_back(frad->ColSizes[k]);
        kept.Formats.push_back(k < frad->ColFormats.size() ? frad->ColFormats[k] : ColumnFormat{});
        strides.push_back(frad->ColStrides[k]);
        specs.push_back(k < frad->ColDateTimeSpecs.size() ? frad->ColDateTimeSpecs[k] : IO_Datetimes::DateTimeSpec{});
        // The offset is the sum of the strides kept so far, taken before this column adds its own.
        // Strides 4, 10, 8 without the middle column give offsets 0 and 4.
        offsets.push_back(static_cast<int32_t>(stride));
        stride += static_cast<uint64_t>(frad->ColStrides[k]);
        newMap[k] = static_cast<long>(j);
        const auto [tileStart, tileEnd] = frad->GetFradRange(k);
        // All ranges are checked in this loop, before any file is moved, so a damaged dataframe is
        // refused with its files still in place.
        if (tileEnd > tileSize) {
            Report::Warning(PrintfText("DFDeleteColumns found column %llu outside its cell file: %s", static_cast<unsigned long long>(k), frad->TileFile.GetPath().c_str()));
            columnMap = identity;
            return 1;
        }
        AddDeleteRun(tileRuns, tileStart, tileEnd - tileStart, static_cast<long>(k) == previous + 1, tilePacked);
        previous = static_cast<long>(k);
        // Without rows there are no offsets from which a heap range could be read.
        if (ColumnBaseTypeOf(frad->ColTypes[k]) == BaseText && rows > 0) {
            const auto [begin, end] = frad->GetMintFileRange(k);
            if (end < begin || end > heapSize) {
                Report::Warning(PrintfText("DFDeleteColumns found the texts of column %llu outside the text heap: %s", static_cast<unsigned long long>(k), frad->MintFile.GetPath().c_str()));
                columnMap = identity;
                return 1;
            }
            // Taken before AddDeleteRun advances heapPacked. Texts that began at 500 and now land
            // at 200 get a shift of -300, which is added to each offset of the column later.
            const int64_t shift = static_cast<int64_t>(heapPacked) - static_cast<int64_t>(begin);
            AddDeleteRun(heapRuns, begin, end - begin, true, heapPacked);
            if (shift != 0)
                shifts.push_back({j, shift});
        }
    }

    // The undo copy: the five files as they are, moved under the new name.
    auto engines = DeleteEngines(*frad);
    const std::array<std::string, 5> moved = {
        (fs::path(folder) / (name + ".cTile")).string(), (fs::path(folder) / (name + ".cSort")).string(),
        (fs::path(folder) / ("_" + name + ".cSort")).string(), (fs::path(folder) / (name + ".cFilt")).string(),
        (fs::path(folder) / (name + ".cMint")).string()};
    std::array<std::string, 5> paths;
    // The paths are read while the engines are still open, because the moves, the new files and a
    // restore all need them after the engines are closed.
    for (size_t i = 0; i < 5; ++i) {
        paths[i] = engines[i]->GetPath();
        if (paths[i].empty()) {
            Report::Warning(PrintfText("DFDeleteColumns found a dataframe file not open: %s", moved[i].c_str()));
            columnMap = identity;
            return 1;
        }
    }
    for (AppCore::FileEngine* engine : engines)
        engine->ClearAll();
    for (size_t i = 0; i < 5; ++i) {
        if (!FSMoveFile(paths[i], moved[i])) {
            Report::Error(PrintfText("DFDeleteColumns failed to move file: %s", paths[i].c_str()));
            // Exactly i files have moved by now and no new ones exist, so only those are put back
            // and nothing is removed.
            RestoreMoved(*frad, paths, moved, i, false);
            columnMap = identity;
            return 1;
        }
    }

    std::array<AppCore::FileEngine, 5> old{AppCore::FileEngine(true), AppCore::FileEngine(true),
                                          AppCore::FileEngine(true), AppCore::FileEngine(true),
                                          AppCore::FileEngine(true)};
    // From here on every failure ends the same way: the old files are closed so they can be moved,
    // new files are removed, all five old ones return to their paths and the reader reopens them.
    auto fail = [&](const char* what, const std::string& path) {
        Report::Error(PrintfText("DFDeleteColumns failed to %s file: %s", what, path.c_str()));
        for (AppCore::FileEngine& engine : old)
            engine.ClearAll();
        RestoreMoved(*frad, paths, moved, 5, true);
        columnMap = identity;
        return 1;
    };
    for (size_t i = 0; i < 5; ++i)
        if (!old[i].OpenFile(moved[i], "r", AppCore::FileContent::Binary))
            return fail("open", moved[i]);
    // The sort, sort backup and filter files keep their size, as they are copied byte for byte.
    // Only the cell file and the text heap shrink to the packed totals.
    const uint64_t newSizes[5] = {tilePacked, old[1].GetFileSize(), old[2].GetFileSize(), old[3].GetFileSize(),
                                  heapPacked};
    for (size_t i = 0; i < 5; ++i)
        if (!engines[i]->NewFile(paths[i], newSizes[i]))
            return fail("make", paths[i]);

    const int threads = DFCopyThreads(DFPartCount());
    auto bytes = [](const AppCore::FileEngine& engine) {
        return reinterpret_cast<unsigned char*>(engine.GetData());
    };
    for (size_t i = 1; i <= 3; ++i)
        ImplMemCpy(bytes(*engines[i]), bytes(old[i]), std::min(newSizes[i], old[i].GetFileSize()), threads);
    for (const DeleteRun& run : tileRuns)
        ImplMemCpy(bytes(frad->TileFile) + run.Destination, bytes(old[0]) + run.Source, run.Length, threads);
    for (const DeleteRun& run : heapRuns)
        ImplMemCpy(bytes(frad->MintFile) + run.Destination, bytes(old[4]) + run.Source, run.Length, threads);
    // Runs after the cell runs are copied, since the offsets to correct must already be in the new
    // file. Only the new file is changed; the undo copy keeps offsets that match its own heap.
    for (const auto& [j, shift] : shifts)
        ImplShiftOffsets(bytes(frad->TileFile) + rows * static_cast<uint64_t>(offsets[j]), rows,
                         static_cast<uint64_t>(shift));
    for (size_t i = 0; i < 5; ++i)
        if (!engines[i]->FlushView())
            return fail("write", paths[i]);

    // The reader's description changes only after all five files are flushed, so each failure
    // above leaves it matching the restored files.
    frad->NbCols = kept.Count();
    frad->ColStrides = strides;
    frad->ColOffsets = offsets;
    frad->ColDateTimeSpecs = specs;
    frad->RowStride = static_cast<int64_t>(stride);
    CopyFradVecs(*frad, kept);
    // Closing the old engines leaves their files on disk as the undo copy.
    for (AppCore::FileEngine& engine : old)
        engine.ClearAll();
    columnMap = newMap;
    return 0;
}

} // namespace Blocks
