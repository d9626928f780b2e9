// Copies of listed rows, cell blocks and columns of one data sheet's
// dataframe into new dataframe files for another data sheet.
#include "dataframe/columns/DF_GenerateCopy.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/system/ch_FileSystem.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/values/IO_Tools.h"
#include "dataframe/columns/DF_ModifyData.h"
#include "dataframe/columns/DF_ModifyDataFiles.h"
#include "sheets/tiles/DataSConfig.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Destination cells per job, in bytes.
constexpr uint64_t kCopyJobBudget = 262'144'000;
std::atomic<uint64_t> g_copyJobBudget{kCopyJobBudget};

uint32_t CopyListEntry(const unsigned char* list, uint64_t count, uint64_t i)
{
    if (!list || i >= count)
        return GenDataframeHelper::NoRow;
    uint32_t v;
    std::memcpy(&v, list + i * 4, 4);
    return v;
}

// What the three copies differ in.
struct CopyRequest {
    std::vector<int64_t> Columns; // source column of each destination column
    bool AllColumns = false;      // DFCopyFromRows: every column, through "ColOrder"
    std::vector<long> Rows;       // view rows; unused when RowCount is set
    bool ByCount = false;
    uint64_t RowCount = 0;
    int SortDirection = 0;
    int Filtered = 0;
};

struct CopyJob {
    uint64_t Column;
    uint64_t Start;
    uint64_t End;
};

// A read-only view of one of the clipboard lists.
struct ClipboardList {
    AppCore::FileEngine Engine{DFFiles::MappedFiles()};
    const unsigned char* Bytes = nullptr;
    uint64_t Size = 0;

    bool Open(const std::string& path)
    {
        if (!Engine.OpenFile(path, "r", AppCore::FileContent::Binary)) {
            Report::Error(PrintfText("IO_Frad failed to open file: %s", path.c_str()));
            return false;
        }
        Bytes = reinterpret_cast<const unsigned char*>(Engine.GetData());
        Size = Engine.GetFileSize();
        return true;
    }
};

bool RunCopy(DataSConfig* source, DataSConfig* destination, const CopyRequest& request)
{
    if (!source || !destination) {
        Report::Warning("DFCopy needs a source and a destination data sheet");
        return false;
    }
    const std::string stem = destination->FradName.empty() ? destination->Name : destination->FradName;
    // Names come from configurations the sheet registry checked; this keeps
    // every write inside the folder even when one was edited by hand.
    if (!FSIsPlainFileName(stem)) {
        Report::Warning(PrintfText("DFCopy refused the dataframe name: %s", stem.c_str()));
        return false;
    }
    const FradHubFields hub = FradSeams::HubFields();
    if (hub.DataframeFolder.empty()) {
        Report::Warning(PrintfText("DFCopy has no dataframe folder for: %s", stem.c_str()));
        return false;
    }
    const fs::path folder(hub.DataframeFolder);
    const fs::path tempFolder = hub.ProjectTempFolder.empty() ? folder / "temp" : fs::path(hub.ProjectTempFolder);

    bool owned = false;
    IO_Frad* reader = GetFradPointer(source, owned);
    std::unique_ptr<IO_Frad> ownedReader(owned ? reader : nullptr);
    if (!reader || !reader->IsConnected()) {
        Report::Error(PrintfText("DFCopy could not open the dataframe of: %s", source->Name.c_str()));
        return false;
    }

    // Destination columns.
    std::vector<int64_t> sourceColumns = request.Columns;
    if (request.AllColumns) {
        sourceColumns.clear();
        for (uint64_t j = 0; j < reader->NbCols; ++j)
            sourceColumns.push_back(source->ColOrder.empty() ? static_cast<int64_t>(j)
                                    : j < source->ColOrder.size() ? source->ColOrder[j] : -1);
    }
    const uint64_t columns = sourceColumns.size();
    FradConfig description(columns);
    std::vector<uint64_t> widths(columns), offsets(columns);
    uint64_t stride = 0;
    for (uint64_t j = 0; j < columns; ++j) {
        const int64_t s = sourceColumns[j];
        if (s < 0 || static_cast<uint64_t>(s) >= reader->NbCols) {
            Report::Warning(PrintfText("DFCopy found no column %lld in: %s", static_cast<long long>(s), source->Name.c_str()));
            return false;
        }
        CopyFradVecElem(description, *reader, static_cast<int>(j), static_cast<int>(s));
        const bool text = ColumnBaseTypeOf(description.Types[j]) == BaseText;
        widths[j] = text ? 10 : static_cast<uint64_t>(std::max(description.Sizes[j], 0));
        if (!text && widths[j] != static_cast<uint64_t>(reader->ColStrides[s])) {
            Report::Warning(PrintfText("DFCopy found column %lld of %s narrower than its type", static_cast<long long>(s), source->Name.c_str()));
            return false;
        }
        offsets[j] = stride;
        stride += widths[j];
    }

    // The view's row map, resolved once into file rows and checked.
    ClipboardList sortList, filterList;
    if (request.SortDirection != 0 && !sortList.Open((tempFolder / "_Clipboard.cSort").string()))
        return false;
    if (request.Filtered != 0 && !filterList.Open((tempFolder / "_Clipboard.cFilt").string()))
        return false;
    const uint64_t count = request.ByCount ? request.RowCount : request.Rows.size();
    GenDataframeHelper map =
        request.ByCount ? GenDataframeHelper(filterList.Bytes, sortList.Bytes, request.SortDirection,
                                             request.Filtered, count)
                        : GenDataframeHelper(filterList.Bytes, sortList.Bytes, request.SortDirection,
                                             request.Filtered, filterList.Size, sortList.Size);
    map.Bound(filterList.Size, sortList.Size);
    std::vector<uint32_t> fileRows(count);
    std::atomic<bool> rowsOk{true};
    DFRunParts((count + (1 << 20) - 1) >> 20, [&](uint64_t part) {
        const uint64_t end = std::min<uint64_t>(count, (part + 1) << 20);
        for (uint64_t i = part << 20; i < end; ++i) {
            const long view = request.ByCount ? static_cast<long>(i) : request.Rows[i];
            const uint32_t row = view < 0 ? GenDataframeHelper::NoRow : map.MapRow(static_cast<uint64_t>(view));
            if (row >= reader->NbRows)
                rowsOk = false;
            fileRows[i] = row;
        }
    });
    if (!rowsOk) {
        Report::Warning(PrintfText("DFCopy was given rows that are not in the copied view of: %s", source->Name.c_str()));
        return false;
    }

    // Cells: destination files are made aside and renamed into place at the end.
    const std::string tilePath = (folder / (stem + ".cTile")).string();
    const std::string mintPath = (folder / (stem + ".cMint")).string();
    const std::string sortPath = (folder / (stem + ".cSort")).string();
    const std::string filterPath = (folder / (stem + ".cFilt")).string();
    DFFiles::AsideFile tile, heap, sort, filter;
    if (!sort.Create(sortPath + ".tmp", 4 * count, "IO_Frad") || !filter.Create(filterPath + ".tmp", 1, "IO_Frad") ||
        !tile.Create(tilePath + ".tmp", stride * count, "IO_Frad"))
        return false;

    const auto* sourceTile = reinterpret_cast<const unsigned char*>(reader->TileFile.GetData());
    const auto* sourceHeap = reinterpret_cast<const unsigned char*>(reader->MintFile.GetData());
    const uint64_t sourceHeapSize = reader->MintFile.GetFileSize();
    const uint64_t R = reader->NbRows;
    std::vector<CopyJob> jobs;
    std::vector<uint64_t> textColumns;
    for (uint64_t j = 0; j < columns; ++j) {
        if (widths[j] == 10 && ColumnBaseTypeOf(description.Types[j]) == BaseText)
            textColumns.push_back(j);
        // A column without cell bytes (DROP, NULL) has nothing to copy.
        if (widths[j] == 0)
            continue;
        const uint64_t perJob = std::max<uint64_t>(1, g_copyJobBudget.load() / ((widths[j] + 3) / 4 * 4));
        for (uint64_t start = 0; start < count; start += perJob)
            jobs.push_back({j, start, std::min(count, start + perJob)});
    }
    std::vector<uint64_t> textBytes(jobs.size(), 0);
    std::atomic<bool> textsOk{true};
    unsigned char* out = tile.Data();
    DFRunParts(jobs.size(), [&](uint64_t k) {
        const CopyJob& job = jobs[k];
        const uint64_t w = widths[job.Column];
        const uint64_t s = static_cast<uint64_t>(sourceColumns[job.Column]);
        const uint64_t from = R * static_cast<uint64_t>(reader->ColOffsets[s]);
        const uint64_t to = count * offsets[job.Column];
        if (ColumnBaseTypeOf(description.Types[job.Column]) != BaseText) {
            for (uint64_t i = job.Start; i < job.End; ++i)
                std::memcpy(out + to + i * w, sourceTile + from + fileRows[i] * w, w);
            return;
        }
        uint64_t total = 0;
        for (uint64_t i = job.Start; i < job.End; ++i) {
            const uint64_t r = fileRows[i];
            uint64_t offset;
            uint16_t length;
            std::memcpy(&offset, sourceTile + from + r * 8, 8);
            std::memcpy(&length, sourceTile + from + R * 8 + r * 2, 2);
            if (length > 0 && (offset > sourceHeapSize || length > sourceHeapSize - offset))
                textsOk = false;
            std::memcpy(out + to + i * 8, &offset, 8);
            std::memcpy(out + to + count * 8 + i * 2, &length, 2);
            total += length;
        }
        textBytes[k] = total;
    });
    if (!textsOk) {
        Report::Warning(PrintfText("DFCopy found texts outside the text heap of: %s", source->Name.c_str()));
        return false;
    }
    uint64_t heapTotal = 0;
    std::vector<uint64_t> heapStart(jobs.size(), 0);
    for (uint64_t t : textColumns)
        for (uint64_t k = 0; k < jobs.size(); ++k)
            if (jobs[k].Column == t) {
                heapStart[k] = heapTotal;
                heapTotal += textBytes[k];
            }
    if (!heap.Create(mintPath + ".tmp", heapTotal, "IO_Frad"))
        return false;
    unsigned char* texts = heap.Data();
    DFRunParts(jobs.size(), [&](uint64_t k) {
        const CopyJob& job = jobs[k];
        if (ColumnBaseTypeOf(description.Types[job.Column]) != BaseText)
            return;
        const uint64_t to = count * offsets[job.Column];
        uint64_t position = heapStart[k];
        for (uint64_t i = job.Start; i < job.End; ++i) {
            uint64_t offset;
            uint16_t length;
            std::memcpy(&offset, out + to + i * 8, 8);
            std::memcpy(&length, out + to + count * 8 + i * 2, 2);
            if (length > 0)
                std::memcpy(texts + position, sourceHeap + offset, length);
            std::memcpy(out + to + i * 8, &position, 8);
            position += length;
        }
    });

    for (DFFiles::AsideFile* file : {&tile, &heap, &sort, &filter})
        if (!file->Finish("IO_Frad"))
            return false;
    ownedReader.reset();
    if (!tile.Commit(tilePath, "IO_Frad") || !heap.Commit(mintPath, "IO_Frad") || !sort.Commit(sortPath, "IO_Frad") ||
        !filter.Commit(filterPath, "IO_Frad"))
        return false;

    struct {
        std::vector<std::string>& ColNames;
        std::vector<int32_t>& ColTypes;
        std::vector<int32_t>& ColSizes;
        std::vector<ColumnFormat>& ColFormat;
    } layout{description.Names, description.Types, description.Sizes, description.Formats};
    destination->UpdateFromOther(columns, count, layout);
    return true;
}

} // namespace

GenDataframeHelper::GenDataframeHelper(const unsigned char* filterList, const unsigned char* sortList,
                                       int sortDirection, int filtered, uint64_t filterBytes, uint64_t sortBytes)
    : FilterList(filterList), SortList(sortList), Count(filtered == 1 ? filterBytes / 4 : sortBytes / 4),
      FilterCount(filterBytes / 4), SortCount(sortBytes / 4), m_sortDirection(sortDirection), m_filtered(filtered)
{
    Choose();
}

GenDataframeHelper::GenDataframeHelper(const unsigned char* filterList, const unsigned char* sortList,
                                       int sortDirection, int filtered, uint64_t count)
    : FilterList(filterList), SortList(sortList), Count(count), FilterCount(filterList ? count : 0),
      SortCount(sortList ? count : 0), m_sortDirection(sortDirection), m_filtered(filtered)
{
    Choose();
}

void GenDataframeHelper::Bound(uint64_t filterBytes, uint64_t sortBytes)
{
    FilterCount = filterBytes / 4;
    SortCount = sortBytes / 4;
    Choose();
}

void GenDataframeHelper::Choose()
{
    // Values are captured, so the map stays valid when the helper is copied.
    const unsigned char* const filterList = FilterList;
    const unsigned char* const sortList = SortList;
    const uint64_t filterCount = FilterCount, sortCount = SortCount, n = Count;
    auto filter = [filterList, filterCount](uint64_t i) { return CopyListEntry(filterList, filterCount, i); };
    auto sort = [sortList, sortCount](uint64_t i) { return CopyListEntry(sortList, sortCount, i); };
    auto reversed = [n](uint64_t i) { return i < n ? n - 1 - i : UINT64_MAX; };
    const int sortDirection = m_sortDirection, filtered = m_filtered;
    if (filtered == 1 && sortDirection == 0)
        MapRow = [filter](uint64_t i) { return filter(i); };
    else if (filtered == 1 && sortDirection == 1)
        MapRow = [filter, sort](uint64_t i) { return sort(filter(i)); };
    else if (filtered == 1 && sortDirection == -1)
        MapRow = [filter, sort, reversed](uint64_t i) { return sort(filter(reversed(i))); };
    else if (filtered == 0 && sortDirection == 1)
        MapRow = [sort](uint64_t i) { return sort(i); };
    else if (filtered == 0 && sortDirection == -1)
        MapRow = [sort, reversed](uint64_t i) { return sort(reversed(i)); };
    else
        MapRow = [](uint64_t i) { return i < GenDataframeHelper::NoRow ? static_cast<uint32_t>(i) : NoRow; };
}

void DFCopySetJobBudget(uint64_t bytes) { g_copyJobBudget = bytes == 0 ? kCopyJobBudget : bytes; }

bool DFCopyFromRows(DataSConfig* source, DataSConfig* destination, std::vector<long> rows, int sortDirection,
                    int filtered)
{
    CopyRequest request;
    request.AllColumns = true;
    request.Rows = std::move(rows);
    request.SortDirection = sortDirection;
    request.Filtered = filtered;
    return RunCopy(source, destination, request);
}

bool DFCopyFromGrid(DataSConfig* source, DataSConfig* destination, std::vector<long> columns, std::vector<long> rows,
                    int sortDirection, int filtered)
{
    CopyRequest request;
    request.Columns.assign(columns.begin(), columns.end());
    request.Rows = std::move(rows);
    request.SortDirection = sortDirection;
    request.Filtered = filtered;
    return RunCopy(source, destination, request);
}

bool DFCopyFromCols(DataSConfig* source, DataSConfig* destination, std::vector<long> columns, int sortDirection,
                    int filtered, unsigned long rowCount)
{
    CopyRequest request;
    request.Columns.assign(columns.begin(), columns.end());
    request.ByCount = true;
    request.RowCount = rowCount;
    request.SortDirection = sortDirection;
    request.Filtered = filtered;
    return RunCopy(source, destination, request);
}

} // namespace Blocks
