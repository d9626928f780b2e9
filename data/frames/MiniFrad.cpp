// MiniFrad: storage, addressing, validation and single-cell conversions.
#include "data/frames/MiniFrad.h"

#include "core/basics/StringLib.h"
#include "core/system/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>

#include <sys/mman.h>

namespace fs = std::filesystem;

namespace {


} // namespace

MiniFrad::MiniFrad() = default;

MiniFrad::MiniFrad(MiniFrad&& other) noexcept { TakeFrom(other); }

MiniFrad& MiniFrad::operator=(MiniFrad&& other) noexcept
{
    if (this != &other) {
        Clear();
        TakeFrom(other);
    }
    return *this;
}

MiniFrad::~MiniFrad() { Clear(); }

void MiniFrad::TakeFrom(MiniFrad& other)
{
    // Buffers, mappings and stream records keep their addresses when moved, so
    // the area pointers stay valid.
    cTileSize = other.cTileSize;
    cMintSize = other.cMintSize;
    cTile = other.cTile;
    cMint = other.cMint;
    Name = std::move(other.Name);
    Folder = std::move(other.Folder);
    NbCols = other.NbCols;
    NbRows = other.NbRows;
    ColNames = std::move(other.ColNames);
    ColTypes = std::move(other.ColTypes);
    ColSizes = std::move(other.ColSizes);
    ColFormat = std::move(other.ColFormat);
    ColStride = std::move(other.ColStride);
    ColOffsets = std::move(other.ColOffsets);
    RowStride = other.RowStride;
    Initialised = other.Initialised;
    ReadOnly = other.ReadOnly;
    ColDateTimeSpecs = std::move(other.ColDateTimeSpecs);
    StorageMode = other.StorageMode;
    cTileBuffer = std::move(other.cTileBuffer);
    cMintBuffer = std::move(other.cMintBuffer);
    LinkedStream = other.LinkedStream;
    cTileFile = std::move(other.cTileFile);
    cMintFile = std::move(other.cMintFile);
    UncheckedTexts = std::move(other.UncheckedTexts);
    other.cTile = nullptr;
    other.cMint = nullptr;
    other.Clear();
}

void MiniFrad::Clear()
{
    Name.clear();
    Folder.clear();
    cTileSize = cMintSize = 0;
    NbCols = NbRows = RowStride = 0;
    cTile = cMint = nullptr;
    ColNames.clear();
    ColTypes.clear();
    ColSizes.clear();
    ColStride.clear();
    ColOffsets.clear();
    ColFormat.clear();
    ColDateTimeSpecs.clear();
    UncheckedTexts.clear();
    Initialised = false;
    ReadOnly = false;
    StorageMode = StorageNone;
    cTileBuffer.Clear();
    cMintBuffer.Clear();
    LinkedStream = nullptr;
    cTileFile.ClearAll();
    cMintFile.ClearAll();
}

void MiniFrad::New(const std::string& name)
{
    if (Initialised)
        Clear();
    Name = name;
    StorageMode = StorageMemory;
    cTile = cTileBuffer.data;
    cMint = cMintBuffer.data;
    cTileSize = cMintSize = 0;
    Initialised = true;
}

bool MiniFrad::New(const std::string& name, const std::string& folder)
{
    if (folder.empty()) {
        New(name);
        return true;
    }
    if (Initialised)
        Clear();
    Name = name;
    Folder = folder;
    StorageMode = StorageMemory;
    std::error_code ec;
    if (fs::exists(fs::path(folder), ec)) {
        cTileFile.SetEngine(true);
        cMintFile.SetEngine(true);
        const std::string tilePath = (fs::path(folder) / (name + ".cTile")).string();
        const std::string mintPath = (fs::path(folder) / (name + ".cMint")).string();
        if (!cTileFile.NewFile(tilePath, 1) || !cMintFile.NewFile(mintPath, 1)) {
            // A table asked to live in files must not quietly live in memory:
            // its data would never reach the files its callers read.
            Clear();
            return false;
        }
        StorageMode = StorageFiles;
        cTile = cTileFile.GetData();
        cTileSize = cTileFile.GetFileSize();
        cMint = cMintFile.GetData();
        cMintSize = cMintFile.GetFileSize();
    } else {
        cTile = cTileBuffer.data;
        cMint = cMintBuffer.data;
        cTileSize = cMintSize = 0;
    }
    Initialised = true;
    return true;
}

bool MiniFrad::ResizeCTile(uint64_t size) { return ResizeArea(Area::Tile, size, false); }
bool MiniFrad::ResizeCMint(uint64_t size) { return ResizeArea(Area::Mint, size, false); }

void MiniFrad::RefreshFromStream()
{
    cTile = LinkedStream->GetBufferPtr("cTile", cTileSize);
    cMint = LinkedStream->GetBufferPtr("cMint", cMintSize);
}

// spare: the caller grows the area step by step (row appends), so a memory
// buffer grows geometrically instead of to the exact size.
bool MiniFrad::ResizeArea(Area area, uint64_t size, bool spare)
{
    if (ReadOnly)
        return false;
    const bool tile = area == Area::Tile;
    char*& ptr = tile ? cTile : cMint;
    uint64_t& areaSize = tile ? cTileSize : cMintSize;
    switch (StorageMode) {
    case StorageMemory: {
        AppCore::CharBuffer& buffer = tile ? cTileBuffer : cMintBuffer;
        if (spare && size > buffer.size)
            buffer.Resize(std::max(size, buffer.size + buffer.size / 2));
        else if (!spare && size != buffer.size)
            buffer.Resize(size);
        ptr = buffer.data;
        areaSize = size;
        return true;
    }
    case StorageFiles: {
        AppCore::FileEngine& file = tile ? cTileFile : cMintFile;
        const bool ok = file.ResizeFile(size);
        ptr = file.GetData();
        areaSize = file.GetFileSize();
        return ok;
    }
    case StorageByteStream: {
        if (!LinkedStream)
            return false;
        char* bytes = LinkedStream->AddBuffer(tile ? "cTile" : "cMint", size);
        RefreshFromStream();
        return bytes != nullptr || size == 0;
    }
    default:
        return false;
    }
}

char* MiniFrad::GetCTilePtr(int64_t row, int64_t col, int part) const
{
    if (row < 0 || row >= NbRows || col < 0 || col >= NbCols || !cTile ||
        col >= static_cast<int64_t>(ColOffsets.size()))
        return nullptr;
    const int64_t base = NbRows * ColOffsets[col];
    if (BaseType(col) == BaseText)
        return part == 1 ? cTile + base + NbRows * TextStride[0] + TextStride[1] * row : cTile + base + TextStride[0] * row;
    return cTile + base + row * ColStride[col];
}

char* MiniFrad::GetCMintPtr(int64_t row, int64_t col, uint16_t& length) const
{
    if (BaseType(col) != BaseText)
        return nullptr;
    uint64_t offset = 0;
    uint16_t len = 0;
    if (!GetCTilePtr(row, col, 0) || !cMint || !TextCell(row, col, offset, len))
        return nullptr;
    length = len;
    return cMint + offset;
}

std::pair<uint64_t, uint64_t> MiniFrad::GetCMintRange(int64_t col, int64_t first, int64_t last) const
{
    if (NbRows == 0 || cMintSize == 0 || !cMint || BaseType(col) != BaseText || !TextsChecked(col))
        return {0, 0};
    if (last < first)
        std::swap(first, last);
    first = std::clamp<int64_t>(first, 0, NbRows - 1);
    last = std::clamp<int64_t>(last, 0, NbRows - 1);
    const uint64_t start = MiniFradCell::Load<uint64_t>(GetCTilePtr(first, col, 0));
    const uint64_t end = MiniFradCell::Load<uint64_t>(GetCTilePtr(last, col, 0)) + MiniFradCell::Load<uint16_t>(GetCTilePtr(last, col, 1));
    return {start, end};
}

std::pair<uint64_t, uint64_t> MiniFrad::GetCMintRange(int64_t col) const { return GetCMintRange(col, 0, NbRows - 1); }

std::pair<uint64_t, uint64_t> MiniFrad::GetSize(int64_t startRow, int64_t endRow) const
{
    if (startRow < 0 || startRow >= NbRows)
        startRow = 0;
    if (endRow < 0 || endRow >= NbRows)
        endRow = NbRows - 1;
    const uint64_t tileBytes = static_cast<uint64_t>(std::max<int64_t>(0, endRow - startRow + 1) * RowStride);
    uint64_t mintBytes = 0;
    if (NbCols >= 1 && NbRows > 0 && cMintSize > 0 && cMint) {
        for (int64_t c = 0; c < NbCols; ++c) {
            if (BaseType(c) != BaseText)
                continue;
            const auto [start, end] = GetCMintRange(c, startRow, endRow);
            mintBytes += end - start;
        }
    }
    return {tileBytes, mintBytes};
}

bool MiniFrad::CheckColumnLists() const
{
    const auto n = static_cast<uint64_t>(NbCols);
    return ColNames.size() == n && ColTypes.size() == n && ColSizes.size() == n && ColFormat.size() == n;
}

namespace {

int64_t gDeepCheckPieceRows = int64_t(1) << 18;

} // namespace

int64_t MiniFrad::DeepCheckPieceRows() { return gDeepCheckPieceRows; }

MiniFrad::ScopedDeepCheckPieceRows::ScopedDeepCheckPieceRows(int64_t rows) : Before(gDeepCheckPieceRows)
{
    gDeepCheckPieceRows = std::max<int64_t>(rows, 1);
}

MiniFrad::ScopedDeepCheckPieceRows::~ScopedDeepCheckPieceRows() { gDeepCheckPieceRows = Before; }

namespace {

// Runs check(task) for task 0 .. tasks - 1 on threads started for the call
// (the caller's among them), one per processor this process may use and no
// more than there are tasks; a thread that ends a task takes the next one
// left, so one slowed by other work on its processor does not leave a large
// share to finish last. A thread that cannot be started leaves its tasks to
// the others. check returns false to stop every thread's further tasks.
void ForEachTask(size_t tasks, size_t threads, const std::function<bool(size_t)>& check)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const auto run = [&] {
        for (size_t t = next++; t < tasks && !stop.load(std::memory_order_relaxed); t = next++)
            if (!check(t))
                stop = true;
    };
    std::vector<std::thread> helpers;
    for (size_t h = 1; h < std::min(threads, tasks); ++h) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

// Maps the pages of bytes .. bytes + size - 1 in one call before they are
// read: a table opened from its files is mapped, not read, and a fault per
// page costs more than the check itself (the group-by and sorts read the same
// pages next). Memory already mapped is left as it is; a kernel without the
// call leaves the pages to fault in as they are read.
void MapForReading(const char* bytes, uint64_t size)
{
#ifdef MADV_POPULATE_READ
    if (size == 0)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(bytes) & ~uintptr_t(4095);
    ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(bytes) + size - start, MADV_POPULATE_READ);
#else
    (void)bytes;
    (void)size;
#endif
}

// Whether rows first .. last - 1 of a text column lie in row order in a heap
// of heapSize bytes: each text inside it, none starting before the end of the
// one before (the row before first included). Reads the rows in blocks, each
// without a branch per row, and stops at the first block with a fault.
[[gnu::always_inline]] inline bool TextsLaidOutRows(const char* offsets, const char* lengths, uint64_t heapSize,
                                                    bool heapHeld, int64_t first, int64_t last)
{
    constexpr int64_t kBlock = 4096;
    if (first >= last)
        return true;
    const auto offset = [&](int64_t r) { return MiniFradCell::Load<uint64_t>(offsets + 8 * r); };
    const auto length = [&](int64_t r) { return uint64_t(MiniFradCell::Load<uint16_t>(lengths + 2 * r)); };
    // The first row against the end of the one before it; every later row
    // against its own predecessor's pair, read again rather than carried, so
    // that the rows of a block are looked at side by side.
    const uint64_t before = first > 0 ? offset(first - 1) + length(first - 1) : 0;
    if (offset(first) > heapSize || length(first) > heapSize - offset(first) || offset(first) < before ||
        (length(first) != 0 && !heapHeld))
        return false;
    for (int64_t begin = first + 1; begin < last; begin += kBlock) {
        const int64_t stop = std::min(last, begin + kBlock);
        uint64_t bad = 0, text = 0;
        for (int64_t r = begin; r < stop; ++r) {
            const uint64_t o = offset(r), n = length(r);
            // A faulty row's end may wrap around; the fault is noted already.
            bad |= uint64_t(o > heapSize) | uint64_t(n > heapSize - o) | uint64_t(o < offset(r - 1) + length(r - 1));
            text |= n;
        }
        if (bad || (text && !heapHeld))
            return false;
    }
    return true;
}

// The rows' check built twice, the wider form taken where the processor has
// it: every text row of a table is looked at as it opens. (Chosen at the
// call rather than by the loader, which runs before a sanitizer is set up.)
[[gnu::target("avx2")]] bool TextsLaidOutWide(const char* offsets, const char* lengths, uint64_t heapSize,
                                               bool heapHeld, int64_t first, int64_t last)
{
    return TextsLaidOutRows(offsets, lengths, heapSize, heapHeld, first, last);
}

bool TextsLaidOut(const char* offsets, const char* lengths, uint64_t heapSize, bool heapHeld, int64_t first,
                  int64_t last)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? TextsLaidOutWide(offsets, lengths, heapSize, heapHeld, first, last)
                : TextsLaidOutRows(offsets, lengths, heapSize, heapHeld, first, last);
}

} // namespace

bool MiniFrad::Validate(bool deep) const { return CheckLayout(deep, nullptr); }

bool MiniFrad::CheckLayout(bool deep, const std::span<const int>* only) const
{
    if (NbRows < 0 || NbCols < 0 || RowStride < 0)
        return false;
    // The lists describe the columns whatever the row count: an empty table
    // with a longer list would load, then fail once a row is added.
    if (!CheckColumnLists())
        return false;
    // A text column's size is its longest text; the stored reader refuses a
    // negative one, so a table holding one could never open as a sheet.
    for (int64_t c = 0; c < NbCols; ++c)
        if (ColSizes[c] < 0)
            return false;
    if (NbRows == 0)
        return true;
    // A table's row count must agree with its cells: rows that take no bytes
    // (of no columns, or only of columns without cell data) could claim any
    // count, and every reader sizes its work by it.
    if (RowStride <= 0)
        return false;
    int64_t tileBytes = 0;
    if (__builtin_mul_overflow(NbRows, RowStride, &tileBytes) || static_cast<uint64_t>(tileBytes) != cTileSize)
        return false;
    if (!deep)
        return true;
    if (!cTile)
        return false;
    // The tables come from files and peers: check everything an accessor will
    // use, so that no later read leaves the two areas.
    const auto n = static_cast<uint64_t>(NbCols);
    if (ColStride.size() != n || ColOffsets.size() != n)
        return false;
    int64_t sum = 0;
    for (int64_t c = 0; c < NbCols; ++c) {
        if (!IsColumnTypeId(ColTypes[c]) || ColOffsets[c] != sum)
            return false;
        const int32_t base = ColumnBaseTypeOf(ColTypes[c]);
        const int32_t stride = base == BaseText ? TextStride[0] + TextStride[1] : column_types_lookup[ColTypes[c]].Width;
        if (ColStride[c] != stride)
            return false;
        sum += stride;
    }
    if (sum != RowStride)
        return false;
    // The layout rule every writer relies on: a text column's texts lie in row
    // order, each after the end of the one before, and the heap spans of two
    // columns never overlap. Views and appends copy and shift whole spans.
    // Every text column's rows are checked in pieces, each from the pair of
    // the row before it, all columns' pieces on the same threads at once.
    std::vector<int64_t> textColumns;
    for (int64_t c = 0; c < NbCols; ++c)
        if (ColumnBaseTypeOf(ColTypes[c]) == BaseText &&
            (!only || std::find(only->begin(), only->end(), c) != only->end()))
            textColumns.push_back(c);
    const int64_t pieceRows = DeepCheckPieceRows();
    const int64_t pieces = std::max<int64_t>(1, (NbRows + pieceRows - 1) / pieceRows);
    const size_t tasks = textColumns.size() * static_cast<size_t>(pieces);
    const size_t threads = NbRows >= 2 * pieceRows ? std::clamp<size_t>(UsableCpus(), 1, 16) : 1;
    const auto offsetsOf = [&](int64_t c) { return cTile + NbRows * ColOffsets[c]; };
    const auto lengthsOf = [&](int64_t c) { return offsetsOf(c) + NbRows * TextStride[0]; };
    std::atomic<bool> laidOut{true};
    ForEachTask(tasks, threads, [&](size_t task) {
        const int64_t c = textColumns[task / static_cast<size_t>(pieces)];
        const int64_t piece = static_cast<int64_t>(task % static_cast<size_t>(pieces));
        const int64_t first = NbRows * piece / pieces, last = NbRows * (piece + 1) / pieces;
        MapForReading(offsetsOf(c) + 8 * first, 8 * static_cast<uint64_t>(last - first));
        MapForReading(lengthsOf(c) + 2 * first, 2 * static_cast<uint64_t>(last - first));
        if (!TextsLaidOut(offsetsOf(c), lengthsOf(c), cMintSize, cMint != nullptr, first, last)) {
            laidOut = false;
            return false;
        }
        // A reader of chosen columns reads their every text next: the
        // piece's texts, one span inside the heap now that it is checked,
        // are mapped here on all threads rather than a fault at a time
        // (the first of them by a single thread sampling the keys).
        if (only && first < last) {
            const uint64_t start = MiniFradCell::Load<uint64_t>(offsetsOf(c) + 8 * first);
            const uint64_t end = MiniFradCell::Load<uint64_t>(offsetsOf(c) + 8 * (last - 1)) +
                                 MiniFradCell::Load<uint16_t>(lengthsOf(c) + 2 * (last - 1));
            if (end > start)
                MapForReading(cMint + start, end - start);
        }
        return true;
    });
    if (!laidOut)
        return false;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const int64_t c : textColumns) {
        const uint64_t last = MiniFradCell::Load<uint64_t>(offsetsOf(c) + TextStride[0] * (NbRows - 1));
        const uint16_t lastLength = MiniFradCell::Load<uint16_t>(lengthsOf(c) + TextStride[1] * (NbRows - 1));
        spans.emplace_back(MiniFradCell::Load<uint64_t>(offsetsOf(c)), last + lastLength);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return false;
    return true;
}

bool MiniFrad::DeleteAllRows()
{
    if (ReadOnly)
        return false;
    NbRows = 0;
    ResizeCTile(0);
    ResizeCMint(0);
    SyncByteStream();
    return true;
}

void MiniFrad::MemCpy(void* destination, const void* source, uint64_t length)
{
    if (length != 0)
        std::memcpy(destination, source, length);
}

// ---------------------------------------------------------------- conversions

namespace {
// Truncation toward zero that stays defined for NaN and out-of-range values.
int64_t TruncateToInt64(double v)
{
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return _null_value_bigint;
    return static_cast<int64_t>(v);
}

// The one numeric read behind ToDouble (Out = double) and ToInt64 (Out = int64_t).
template <class Out> bool ReadNumber(const MiniFrad& t, int64_t col, int64_t row, Out& out, bool asSerial)
{
    using MiniFradCell::Load;
    auto fromReal = [](double v) -> Out {
        if constexpr (std::is_same_v<Out, double>)
            return v;
        else
            return TruncateToInt64(v);
    };
    const char* cell = t.GetCTilePtr(row, col, 0);
    if (!cell)
        return false;
    switch (t.BaseType(col)) {
    case BaseInt:
        out = Load<int32_t>(cell);
        return true;
    case BaseBigInt: {
        const int64_t v = Load<int64_t>(cell);
        if (asSerial && t.ColTypes[col] == TypeDatetime)
            out = fromReal(IO_Datetimes::DateTime::Datetime64ToExcel(v));
        else
            out = static_cast<Out>(v);
        return true;
    }
    case BaseFloat:
        out = fromReal(Load<float>(cell));
        return true;
    case BaseBigFloat:
        out = fromReal(Load<double>(cell));
        return true;
    default:
        if constexpr (std::is_same_v<Out, double>)
            out = _null_value_bigfloat;
        else
            out = _null_value_bigint;
        return false;
    }
}
} // namespace

bool MiniFrad::ToDouble(int64_t col, int64_t row, double& out, bool asSerial) const
{
    return ReadNumber(*this, col, row, out, asSerial);
}

bool MiniFrad::ToInt64(int64_t col, int64_t row, int64_t& out, bool asSerial) const
{
    return ReadNumber(*this, col, row, out, asSerial);
}

bool MiniFrad::TextCell(int64_t row, int64_t col, uint64_t& offset, uint16_t& length) const
{
    offset = MiniFradCell::Load<uint64_t>(GetCTilePtr(row, col, 0));
    length = MiniFradCell::Load<uint16_t>(GetCTilePtr(row, col, 1));
    return InHeap(offset, length);
}

bool MiniFrad::ToBuffer(int64_t col, int64_t row, AppCore::CharBuffer& buffer) const
{
    const char* cell = GetCTilePtr(row, col, 0);
    const int32_t base = BaseType(col);
    if (!cell || base == BaseNull || base == 0)
        return false;
    if (base == BaseText) {
        uint64_t offset = 0;
        uint16_t len = 0;
        if (!TextCell(row, col, offset, len))
            return false;
        buffer.Resize(len);
        MemCpy(buffer.data, cMint + offset, len);
        return true;
    }
    const uint64_t width = (base == BaseInt || base == BaseFloat) ? 4 : 8;
    buffer.Resize(width);
    std::memcpy(buffer.data, cell, width);
    return true;
}

bool MiniFrad::ValueIsNull(int64_t col, int64_t row) const
{
    const char* cell = GetCTilePtr(row, col, 0);
    if (!cell)
        return false;
    switch (BaseType(col)) {
    case BaseInt:
        return MiniFradCell::Load<int32_t>(cell) == _null_value_int;
    case BaseBigInt:
        return MiniFradCell::Load<int64_t>(cell) == _null_value_bigint;
    case BaseFloat:
        return MiniFradCell::Load<uint32_t>(cell) == _null_value_float_bits;
    case BaseBigFloat:
        return MiniFradCell::Load<uint64_t>(cell) == _null_value_bigfloat_bits;
    case BaseText: {
        uint16_t len = 0;
        const char* text = GetCMintPtr(row, col, len);
        return text && len == 1 && text[0] == 0;
    }
    default:
        return false;
    }
}

namespace {
// Decimal text of an integer, written without locale.
template <class Int> void IntText(Int v, std::string& out)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    out.assign(buf, res.ptr);
}
} // namespace

bool MiniFrad::ToString(int64_t col, int64_t row, std::string& out) const
{
    if (col < 0 || col >= NbCols)
        return false;
    if (!GetCTilePtr(row, col, 0)) {
        out.clear();
        return false;
    }
    return CellText(col, BaseType(col), cTile + NbRows * ColOffsets[col], row, out);
}

bool MiniFrad::CellText(int64_t col, int32_t base, const char* column, int64_t row, std::string& out) const
{
    using MiniFradCell::Load;
    const char* cell = column + row * ColStride[col];
    switch (base) {
    case BaseInt: {
        const int32_t v = Load<int32_t>(cell);
        if (v == _null_value_int)
            out = "NULL";
        else
            IntText(v, out);
        return true;
    }
    case BaseBigInt: {
        const int64_t v = Load<int64_t>(cell);
        if (v == _null_value_bigint) {
            out = "NULL";
        } else if (ColTypes[col] == TypeDatetime && col < static_cast<int64_t>(ColDateTimeSpecs.size())) {
            IO_Datetimes::DateTime dt;
            dt.FromDatetime64_ns(v);
            out = ColDateTimeSpecs[col].DatetimeToString(dt);
        } else {
            IntText(v, out);
        }
        return true;
    }
    case BaseFloat:
        if (Load<uint32_t>(cell) == _null_value_float_bits)
            out = "NULL";
        else
            out = SLib::STR_Shortest(Load<float>(cell));
        return true;
    case BaseBigFloat:
        if (Load<uint64_t>(cell) == _null_value_bigfloat_bits)
            out = "NULL";
        else
            DoubleToString(Load<double>(cell), out, 0, 12);
        return true;
    case BaseText: {
        const uint64_t offset = Load<uint64_t>(column + TextStride[0] * row);
        const uint16_t len = Load<uint16_t>(column + NbRows * TextStride[0] + TextStride[1] * row);
        if (!InHeap(offset, len)) {
            out.clear();
            return false;
        }
        if (len == 1 && cMint[offset] == 0)
            out = "NULL";
        else
            out.assign(cMint + offset, len);
        return true;
    }
    default:
        out = "NULL";
        return false;
    }
}

bool MiniFrad::ToStringVector(std::vector<std::string>& out, int64_t col, int64_t count, const uint32_t* rows) const
{
    if (col < 0 || col >= NbCols)
        return false;
    const int32_t base = BaseType(col);
    if (base < BaseInt || base > BaseText) {
        out.clear();
        return false;
    }
    const bool all = count < 1;
    const int64_t n = all ? NbRows : count;
    if (n == 0)
        return true;
    const char* column = cTile + NbRows * ColOffsets[col];
    for (int64_t i = 0; i < n; ++i) {
        const int64_t row = (all || !rows) ? i : rows[i];
        // Listed rows are the caller's to keep in range; one outside reads nothing.
        if (row >= NbRows || !CellText(col, base, column, row, out[i]))
            out[i] = "ERROR";
    }
    return true;
}

namespace {
template <class T> void NumberText(T value, std::string& out, uint8_t digits, uint8_t precision)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, precision);
    if (res.ec != std::errc()) {
        out = "NULL";
        return;
    }
    out.assign(buf, res.ptr);
    // The noise trim is defined on plain decimal text; exponent text is kept as written.
    if (out.find_first_of("eEn") == std::string::npos)
        MF::PrecisionTrim(out, digits);
}
} // namespace

void MiniFrad::FloatToString(float value, std::string& out, uint8_t digits, uint8_t precision) const
{
    NumberText(value, out, digits, precision);
}

void MiniFrad::DoubleToString(double value, std::string& out, uint8_t digits, uint8_t precision) const
{
    NumberText(value, out, digits, precision);
}

// ---------------------------------------------------------------- cell edits

void MiniFrad::WriteNullCell(int64_t col, int64_t row)
{
    char* cell = GetCTilePtr(row, col, 0);
    switch (BaseType(col)) {
    case BaseInt: MiniFradCell::Store(cell, _null_value_int); break;
    case BaseBigInt: MiniFradCell::Store(cell, _null_value_bigint); break;
    case BaseFloat: MiniFradCell::Store(cell, _null_value_float_bits); break;
    case BaseBigFloat: MiniFradCell::Store(cell, _null_value_bigfloat_bits); break;
    default: break;
    }
}

void MiniFrad::WriteCellFromText(int64_t col, int64_t row, const char* text, uint64_t length,
                                 IO_Datetimes::DatetimeParser& parser)
{
    char* cell = GetCTilePtr(row, col, 0);
    switch (BaseType(col)) {
    case BaseInt: {
        int32_t v;
        ConvertCharsToINT(&v, text, length, _null_value_int);
        MiniFradCell::Store(cell, v);
        break;
    }
    case BaseBigInt: {
        int64_t v = _null_value_bigint;
        if (ColTypes[col] == TypeDatetime) {
            int count = 0;
            if (parser.DetectDatetime(text, length, count))
                parser.datetime.ToDatetime64_ns(v);
        } else {
            ConvertCharsToINT(&v, text, length, _null_value_bigint);
        }
        MiniFradCell::Store(cell, v);
        break;
    }
    case BaseFloat: {
        float v;
        ConvertCharsToFLT(&v, text, length, _null_value_float);
        MiniFradCell::Store(cell, v);
        break;
    }
    case BaseBigFloat: {
        double v;
        ConvertCharsToFLT(&v, text, length, _null_value_bigfloat);
        MiniFradCell::Store(cell, v);
        break;
    }
    default:
        break;
    }
}

bool MiniFrad::ModifyValue(int64_t col, int64_t row, const std::string& text)
{
    if (ReadOnly || !GetCTilePtr(row, col, 0))
        return false;
    const int32_t base = BaseType(col);
    if (base != BaseText) {
        IO_Datetimes::DatetimeParser parser;
        WriteCellFromText(col, row, text.data(), text.size(), parser);
        return base != BaseNull && base != 0;
    }
    uint64_t oldOffset = 0;
    uint16_t oldLength = 0;
    if (!TextCell(row, col, oldOffset, oldLength))
        return false;
    const uint64_t limit = std::min<uint64_t>(std::clamp<int32_t>(ColSizes[col], 0, MaxTextLength), MaxTextLength);
    const uint16_t newLength = static_cast<uint16_t>(std::min<uint64_t>(text.size(), limit));
    const uint64_t oldEnd = oldOffset + oldLength;
    if (newLength != oldLength) {
        const int64_t diff = static_cast<int64_t>(newLength) - oldLength;
        const uint64_t tail = cMintSize - oldEnd;
        if (diff > 0 && !ResizeArea(Area::Mint, cMintSize + diff, true))
            return false;
        std::memmove(cMint + oldEnd + diff, cMint + oldEnd, tail);
        if (diff < 0)
            ResizeCMint(cMintSize + diff);
        // Texts behind the old text moved with the heap bytes.
        for (int64_t c = 0; c < NbCols; ++c) {
            if (BaseType(c) != BaseText)
                continue;
            for (int64_t r = 0; r < NbRows; ++r) {
                char* word = GetCTilePtr(r, c, 0);
                const uint64_t offset = MiniFradCell::Load<uint64_t>(word);
                const bool behind = c == col ? r > row : offset >= oldEnd;
                if (behind)
                    MiniFradCell::Store<uint64_t>(word, offset + diff);
            }
        }
        MiniFradCell::Store<uint16_t>(GetCTilePtr(row, col, 1), newLength);
    }
    MemCpy(cMint + oldOffset, text.data(), newLength);
    return true;
}

// ---------------------------------------------------------------- number text

namespace MF {

void DecimalRound(std::string& text, int n) { SLib::STR_DecimalRound(text, n); }

void PrecisionTrim(std::string& text, int digits)
{
    const size_t p = text.find('.');
    if (p == std::string::npos)
        return;
    const size_t n = text.size();
    size_t k = n - 1;
    if (p + 2 < n && (text[n - 2] == '9' || text[n - 2] == '0')) {
        size_t j = n - 2;
        while (j > p && (text[j] == '9' || text[j] == '0'))
            --j;
        k = std::max(j, p + static_cast<size_t>(std::max(digits, 0)));
    }
    DecimalRound(text, static_cast<int>(k));
    const size_t keep = p + static_cast<size_t>(std::max(digits, 0));
    if (keep >= text.size())
        return;
    const size_t q = text.find_last_not_of('0');
    text.resize(std::max(q, keep) + 1);
    if (text.back() == '.')
        text.pop_back();
}

} // namespace MF
