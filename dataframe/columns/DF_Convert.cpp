// Column type changes: each builds the new cell file (and text heap) aside,
// swaps it in, and removes the replaced files.
#include "dataframe/columns/DF_Convert.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/DF_ModifyData.h"
#include "dataframe/columns/DF_ModifyDataFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <type_traits>

namespace Blocks {

namespace {

// Cells are copied byte by byte because their addresses need not suit T. With 3 rows, a text
// column takes 30 bytes, so the column stored after it starts 30 bytes further on, which is no
// multiple of 8. Reading through a cast pointer would then be a misaligned access.
template <class T>
T LoadCell(const void* at)
{
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

// The writing counterpart of LoadCell, for the same alignment reason.
template <class T>
void StoreCell(void* at, const T& v)
{
    std::memcpy(at, &v, sizeof(T));
}

// The rows split into the part count's pieces: one piece (on this thread)
// below two parts.
std::vector<uint64_t> ConvertParts(uint64_t rows)
{
    // The result holds boundaries, not pieces: {0, rows} is one part, and n parts need n + 1
    // entries. Callers size their per-part vectors as bounds.size() - 1.
    const int k = DFPartCount();
    return k < 2 ? std::vector<uint64_t>{0, rows} : AppCore::Tools::SplitRange(0, rows, static_cast<uint32_t>(k));
}

// Part p gets its index and the half-open row range [bounds[p], bounds[p + 1]). The ranges don't
// overlap, so parts may write their own rows of a shared column without a lock; anything else they
// share has to be atomic or have one slot per part.
void RunConvertParts(const std::vector<uint64_t>& bounds, const std::function<void(uint64_t, uint64_t, uint64_t)>& part)
{
    DFRunParts(bounds.size() - 1, [&](uint64_t p) { part(p, bounds[p], bounds[p + 1]); });
}

// Part p's texts were numbered from the same base; from here on they follow
// the parts before them.
void ChainTextParts(std::vector<AppCore::CharBuffer>& texts, const std::vector<uint64_t>& bounds,
                    unsigned char* offsets)
{
    // Runs once all parts are done, because a part's shift is the total size of the texts before
    // it. Parts of 30, 50 and 20 bytes give before = 0, 30, 80; with a base of 200, the third
    // part's first text moves from 200 to 280.
    std::vector<uint64_t> before(texts.size(), 0);
    for (size_t p = 1; p < texts.size(); ++p)
        before[p] = before[p - 1] + texts[p - 1].size;
    DFRunParts(texts.size(), [&](uint64_t p) {
        // The offsets are the first rows x 8 bytes of a text column, so part p's begin at
        // bounds[p] * 8. The lengths stored behind them don't change.
        ImplShiftOffsets(offsets + bounds[p] * 8, bounds[p + 1] - bounds[p], before[p]);
    });
}

// Every text of rows [begin, end) of a text column lies inside the heap.
bool TextsInHeap(const unsigned char* offsets, const unsigned char* lengths, uint64_t begin, uint64_t end,
                 uint64_t heapSize)
{
    // Guards the later reads from the heap, since offsets come straight from the file. A text of
    // length 0 passes whatever its offset, as no byte of it is read.
    for (uint64_t r = begin; r < end; ++r) {
        const uint64_t offset = LoadCell<uint64_t>(offsets + r * 8);
        const uint16_t length = LoadCell<uint16_t>(lengths + r * 2);
        // Written as a subtraction so that a huge offset can't wrap offset + length round to a
        // small sum; the first test keeps heapSize - offset from going below zero. With a heap of
        // 100 bytes, offset 98 and length 3 fails, because 3 > 2.
        if (length > 0 && (offset > heapSize || length > heapSize - offset))
            return false;
    }
    return true;
}

// What RewriteColumn has to know besides the cells themselves. HeapBegin and HeapEnd count only
// when HeapChanges is set; an empty range (both equal) inserts texts without removing any.
// NewWidth is in bytes per row, 10 for a text column: an 8-byte offset and a 2-byte length.
struct ConvertPlan {
    const char* Who = "";
    uint64_t Column = 0;
    uint64_t NewWidth = 0;
    bool HeapChanges = false;
    uint64_t HeapBegin = 0; // the old heap range the new texts replace
    uint64_t HeapEnd = 0;
    bool DropHeap = false;  // no text column remains: the heap becomes one zero byte
};

// Writes the new column's rows x NewWidth bytes at destination and returns
// its texts, numbered from HeapBegin; false (having printed why) stops.
using FillColumn = std::function<bool(unsigned char* destination, std::vector<AppCore::CharBuffer>& texts)>;

// The reader's engines reopened on their paths, access "r".
bool ReopenEngine(AppCore::FileEngine& engine, const std::string& path, const char* who)
{
    // The access and content mode are fixed here, so both engines come back the same way after a
    // swap.
    if (engine.OpenFile(path, "r", AppCore::FileContent::Binary))
        return true;
    Report::Error(PrintfText("%s failed to reopen file: %s", who, path.c_str()));
    return false;
}

// The common path of the conversions that change cells: copy the columns around column j into a
// new file, let fill write the new column between them, rebuild the heap if the plan asks for it,
// then exchange the files and recompute the layout. ColTypes and ColSizes are left to the caller,
// which sets them only after a true result.
bool RewriteColumn(IO_Frad& frad, const ConvertPlan& plan, const FillColumn& fill, DFConvertReport* report)
{
    const uint64_t rows = frad.NbRows;
    const uint64_t j = plan.Column;
    const uint64_t oldWidth = static_cast<uint64_t>(frad.ColStrides[j]);
    // Columns are stored one after another, each as rows x width bytes, so ColOffsets times rows
    // is a column's start in the file. With 100 rows and widths 4, 10 and 8, column 1 has prefix
    // 400, tailStart 1400 and used 2200.
    const uint64_t prefix = rows * static_cast<uint64_t>(frad.ColOffsets[j]);
    const uint64_t tailStart = prefix + rows * oldWidth;
    const uint64_t used = rows * static_cast<uint64_t>(frad.RowStride);
    const uint64_t heapSize = frad.MintFile.GetFileSize();
    // The copies below trust these sizes, so a file shorter than its columns, or a heap range
    // outside the heap, has to stop the conversion before a byte is read.
    if (!frad.TileFile.GetData() || frad.TileFile.GetFileSize() < used ||
        (plan.HeapChanges && (!frad.MintFile.GetData() || plan.HeapEnd > heapSize || plan.HeapBegin > plan.HeapEnd))) {
        Report::Warning(PrintfText("%s found the dataframe's files shorter than its columns: %s", plan.Who, frad.TileFile.GetPath().c_str()));
        return false;
    }
    const int threads = DFCopyThreads(DFPartCount());
    const std::string base = DFFiles::TempBase(frad);
    const auto* oldTile = reinterpret_cast<const unsigned char*>(frad.TileFile.GetData());
    const auto* oldHeap = reinterpret_cast<const unsigned char*>(frad.MintFile.GetData());

    DFFiles::AsideFile tile, heap;
    // In the example above, turning column 1 into an 8-byte type gives 400 + 800 + 800 = 2000
    // bytes. Bytes of the old file beyond used are not carried over.
    const uint64_t tileSize = prefix + rows * plan.NewWidth + (used - tailStart);
    if (!tile.Create(base + ".cTile", tileSize, plan.Who))
        return false;
    ImplMemCpy(tile.Data(), oldTile, prefix, threads);
    ImplMemCpy(tile.Data() + prefix + rows * plan.NewWidth, oldTile + tailStart, used - tailStart, threads);
    std::vector<AppCore::CharBuffer> texts;
    // fill reads the old column through pointers into the still open files and writes to the new
    // one, so differing widths can't make it overwrite cells it has yet to read. If it returns
    // false, the dataframe's own files haven't been touched.
    if (!fill(tile.Data() + prefix, texts))
        return false;
    DFFiles::Stage("filled");

    if (plan.HeapChanges) {
        uint64_t added = 0;
        for (const AppCore::CharBuffer& part : texts)
            added += part.size;
        const uint64_t removed = plan.HeapEnd - plan.HeapBegin;
        // The new heap is the old one with [HeapBegin, HeapEnd) cut out and the new texts in its
        // place. A heap of 500 bytes whose range 100 to 300 is replaced by 120 bytes becomes 100 +
        // 120 + 200 = 420.
        const uint64_t newSize = plan.DropHeap ? 1 : plan.HeapBegin + added + (heapSize - plan.HeapEnd);
        if (!heap.Create(base + ".cMint", newSize, plan.Who))
            return false;
        if (!plan.DropHeap) {
            ImplMemCpy(heap.Data(), oldHeap, plan.HeapBegin, threads);
            uint64_t at = plan.HeapBegin;
            // The parts go in by index order, the order in which ChainTextParts numbered them;
            // another order would leave offsets pointing at other rows' texts.
            for (const AppCore::CharBuffer& part : texts) {
                ImplMemCpy(heap.Data() + at, reinterpret_cast<const unsigned char*>(part.data), part.size, threads);
                at += part.size;
            }
            ImplMemCpy(heap.Data() + at, oldHeap + plan.HeapEnd, heapSize - plan.HeapEnd, threads);
        }
        // Text columns stored after the replaced range move with it.
        if (removed > 0 && added != removed) {
            for (uint64_t c = 0; c < frad.NbCols; ++c) {
                if (c == j || ColumnBaseTypeOf(frad.ColTypes[c]) != BaseText || rows == 0)
                    continue;
                const uint64_t start = rows * static_cast<uint64_t>(frad.ColOffsets[c]);
                // The first row's offset decides for the whole column, which relies on each
                // column's texts filling one stretch of the heap. A column whose texts lie before
                // the range keeps its offsets.
                if (LoadCell<uint64_t>(oldTile + start) < plan.HeapEnd)
                    continue;
                // The column's place in the new file: columns after j have moved by the change in
                // column j's size. With 100 rows and a width going from 10 to 4, a column that
                // started at 1800 now starts at 1200.
                const uint64_t moved = c < j ? start : start - rows * oldWidth + rows * plan.NewWidth;
                // added - removed is unsigned and wraps when the heap shrinks; adding it modulo
                // 2^64 still gives the lower offset. With 120 added and 200 removed, an offset of
                // 300 becomes 220.
                ImplShiftOffsets(tile.Data() + moved, rows, added - removed);
            }
        }
    }
    DFFiles::Stage("swap");
    // Both new files have to be finished before either path is touched, so that a failure here
    // leaves the old pair in place and still open.
    if (!tile.Finish(plan.Who) || (plan.HeapChanges && !heap.Finish(plan.Who)))
        return false;

    // The swap: old files aside, new ones into their paths; the old ones are
    // kept only until both new ones are in (a failure puts them back).
    const std::string tilePath = frad.TileFile.GetPath();
    const std::string mintPath = frad.MintFile.GetPath();
    const std::string undoTile = base + "_undo.cTile";
    const std::string undoMint = plan.HeapChanges ? base + "_undo.cMint" : std::string();
    // The engines let go of the files before these are moved. From here on oldTile, oldHeap and
    // the pointers held by the fill callback are no longer valid, so all reading of old bytes has
    // to come before this line.
    frad.TileFile.ClearAll();
    if (plan.HeapChanges)
        frad.MintFile.ClearAll();
    // Each file is exchanged in two moves, old one out and new one in, and a failed second move is
    // answered by moving the old one back. The cell file goes first; the heap is tried only once
    // the new cells are in place.
    bool swapped = DFFiles::MoveAside(tilePath, undoTile, plan.Who);
    if (swapped && !tile.Commit(tilePath, plan.Who)) {
        DFFiles::MoveAside(undoTile, tilePath, plan.Who);
        swapped = false;
    }
    if (swapped && plan.HeapChanges) {
        bool heapSwapped = DFFiles::MoveAside(mintPath, undoMint, plan.Who);
        if (heapSwapped && !heap.Commit(mintPath, plan.Who)) {
            DFFiles::MoveAside(undoMint, mintPath, plan.Who);
            heapSwapped = false;
        }
        // New cells must not stay beside the old heap, as their offsets don't match it. The new
        // cell file is therefore moved out of the way first, which frees the path for the old one.
        if (!heapSwapped) {
            DFFiles::MoveAside(tilePath, base + "_failed.cTile", plan.Who);
            DFFiles::MoveAside(undoTile, tilePath, plan.Who);
            DFFiles::RemoveFile(base + "_failed.cTile");
            swapped = false;
        }
    }
    // Done after a failed swap too, since the engines were cleared above and the dataframe still
    // needs its data. The heap engine was cleared only if the heap changes, so it is reopened
    // under the same condition.
    ReopenEngine(frad.TileFile, tilePath, plan.Who);
    if (plan.HeapChanges)
        ReopenEngine(frad.MintFile, mintPath, plan.Who);
    if (!swapped)
        return false;
    // Nothing reads the replaced files (a retyped column is no undo step):
    // a change done leaves no file behind, and no pack carries a copy. (A
    // failed swap keeps what it could not put back.)
    DFFiles::RemoveFile(undoTile);
    if (plan.HeapChanges)
        DFFiles::RemoveFile(undoMint);

    // The in-memory layout changes only now that the files have. Offsets are rebuilt as a running
    // sum of the widths: 4, 10, 8 becoming 4, 8, 8 gives offsets 0, 4, 12 and a RowStride of 20.
    frad.ColStrides[j] = static_cast<int32_t>(plan.NewWidth);
    int64_t offset = 0;
    for (uint64_t c = 0; c < frad.NbCols; ++c) {
        frad.ColOffsets[c] = static_cast<int32_t>(offset);
        offset += frad.ColStrides[c];
    }
    frad.RowStride = offset;
    if (report)
        report->ReplacedHeap = plan.HeapChanges;
    return true;
}

// Runs a conversion; an exception from a part (memory, a stopped pool) ends
// it before the swap, so the dataframe is as it was.
template <class Work>
bool GuardConversion(const char* who, Work work)
{
    try {
        // Only exceptions derived from std::exception are turned into a warning and a false
        // result; others pass through to the caller.
        return work();
    } catch (const std::exception& error) {
        Report::Warning(PrintfText("%s stopped: %s", who, error.what()));
        return false;
    }
}

bool ConvertColumnOk(const IO_Frad* frad, int column)
{
    // The checks run in order: the pointer and the sign come before the cast to unsigned, where -1
    // would become a huge index. A dataframe without cell data is refused as well, so callers may
    // compute addresses from GetData() afterwards.
    return frad && column >= 0 && static_cast<uint64_t>(column) < frad->NbCols &&
           static_cast<uint64_t>(column) < frad->ColStrides.size() && frad->TileFile.GetData();
}

bool OtherTextColumn(const IO_Frad& frad, uint64_t column)
{
    // Tells whether the heap is still needed once this column stops being text. The kind is
    // compared by base type, so other text types sharing BaseText count too.
    for (uint64_t c = 0; c < frad.NbCols; ++c)
        if (c != column && ColumnBaseTypeOf(frad.ColTypes[c]) == BaseText)
            return true;
    return false;
}

} // namespace

// ---- Workers ----

template <class From, class To>
bool ImplDFConvertColumnNumeric(const From* source, To* destination, const From& sourceNull, const To& targetNull,
                                uint64_t count, bool rangeCheck)
{
    // An integer always fits a floating type: no bounds to check (and
    // converting the floating bounds to the integer type would overflow).
    if constexpr (std::is_integral_v<From> && std::is_floating_point_v<To>)
        rangeCheck = false;
    // With rangeCheck set, From must be able to hold To's limits, as when going from int64_t to
    // int32_t; the other way round, these casts would cut the limits off.
    From low{}, high{};
    if (rangeCheck) {
        low = static_cast<From>(std::numeric_limits<To>::lowest());
        high = static_cast<From>(std::numeric_limits<To>::max());
    }
    for (uint64_t i = 0; i < count; ++i) {
        const From v = LoadCell<From>(source + i);
        To out = targetNull;
        // Null is recognised by its bits, so a NaN used as null matches itself, which == would
        // deny. The bounds are strict because a limit can round up: int32_t's maximum as a float
        // is 2147483648, which no longer fits an int32_t. A NaN fails both comparisons and becomes
        // null when the range is checked.
        if (std::memcmp(&v, &sourceNull, sizeof(From)) != 0 && (!rangeCheck || (v > low && v < high)))
            out = static_cast<To>(v);
        StoreCell(destination + i, out);
    }
    return true;
}

template <class T>
AppCore::CharBuffer ImplDFConvertColumnToText(const T* cells, uint64_t* offsets, uint16_t* lengths, const T& null,
                                              uint64_t count, uint16_t& longest, uint64_t base)
{
    // Starts with a guess of 4 bytes per row, and at least one byte so that an empty range still
    // gets a buffer.
    AppCore::CharBuffer buffer(std::max<uint64_t>(count * 4, 1));
    uint64_t used = 0;
    // The column's declared size is never below 4, even if the texts are shorter or there are no
    // rows.
    longest = 4;
    for (uint64_t i = 0; i < count; ++i) {
        const T v = LoadCell<T>(cells + i);
        std::string text;
        if (std::memcmp(&v, &null, sizeof(T)) == 0)
            text.assign(1, '\0');
        else
            text = SLib::STR_FromNum(v);
        // Lengths are stored in 16 bits, hence the cap at 65535.
        const uint16_t length = static_cast<uint16_t>(std::min<size_t>(text.size(), 65535));
        // Grows by this text plus 4 bytes for each row left, so that long texts don't force a
        // resize on every row. With 10 rows, 38 of 40 bytes used and a 6-byte text at i = 5, the
        // buffer goes to 40 + 6 + 20 = 66. Resizing may move the data, so positions are kept as
        // counts, not pointers.
        if (buffer.size < used + length)
            buffer.Resize(buffer.size + length + 4 * (count - i));
        std::memcpy(buffer.data + used, text.data(), length);
        StoreCell(offsets + i, base + used);
        StoreCell(lengths + i, length);
        longest = std::max(longest, length);
        used += length;
    }
    // Cut to the bytes written, because ChainTextParts and RewriteColumn take size as the length
    // of the part's texts.
    buffer.Resize(used);
    return buffer;
}

AppCore::CharBuffer ImplDFConvertColumnText(const uint64_t* offsetsIn, const uint16_t* lengthsIn,
                                            const unsigned char* heap, uint64_t* offsetsOut, uint16_t* lengthsOut,
                                            uint64_t count, uint16_t width, uint64_t base)
{
    AppCore::CharBuffer buffer(std::max<uint64_t>(count * 4, 1));
    uint64_t used = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = LoadCell<uint64_t>(offsetsIn + i);
        // Texts longer than width lose their end, counted in bytes; shorter ones are copied whole.
        // Offsets are numbered afresh, so the kept texts lie without gaps. The caller must have
        // checked the rows with TextsInHeap, as none of that is checked here.
        const uint16_t length = std::min(LoadCell<uint16_t>(lengthsIn + i), width);
        if (buffer.size < used + length)
            buffer.Resize(buffer.size + length + 4 * (count - i));
        if (length > 0)
            std::memcpy(buffer.data + used, heap + offset, length);
        StoreCell(offsetsOut + i, base + used);
        StoreCell(lengthsOut + i, length);
        used += length;
    }
    buffer.Resize(used);
    return buffer;
}

// ---- Conversions ----

template <class From, class To>
bool DFConvertColumnNumeric(IO_Frad* frad, int column, int newType, const From& sourceNull, const To& targetNull,
                            bool rangeCheck, DFConvertReport* report)
{
    if (!ConvertColumnOk(frad, column))
        return false;
    return GuardConversion("DFConvertColumnNumeric", [&] {
        // HeapChanges stays false in this plan, so only the cell file is rewritten and the text
        // heap isn't touched.
        ConvertPlan plan{"DFConvertColumnNumeric", static_cast<uint64_t>(column), sizeof(To)};
        const auto* cells = reinterpret_cast<const unsigned char*>(frad->TileFile.GetData()) +
                            frad->NbRows * static_cast<uint64_t>(frad->ColOffsets[column]);
        const bool ok = RewriteColumn(*frad, plan, [&](unsigned char* out, std::vector<AppCore::CharBuffer>&) {
            RunConvertParts(ConvertParts(frad->NbRows), [&](uint64_t, uint64_t begin, uint64_t end) {
                DFFiles::Stage("part");
                ImplDFConvertColumnNumeric<From, To>(reinterpret_cast<const From*>(cells + begin * sizeof(From)),
                                                     reinterpret_cast<To*>(out + begin * sizeof(To)), sourceNull,
                                                     targetNull, end - begin, rangeCheck);
            });
            return true;
        }, report);
        if (ok) {
            // Set only on success, so that after a failure the type still describes the old cells.
            frad->ColTypes[column] = newType;
            frad->ColSizes[column] = static_cast<int32_t>(sizeof(To));
        }
        return ok;
    });
}

template <class T>
bool DFConvertColumnToNum(IO_Frad* frad, int column, int newType, const T& null, DFConvertReport* report)
{
    if (!ConvertColumnOk(frad, column) || ColumnBaseTypeOf(frad->ColTypes[column]) != BaseText)
        return false;
    return GuardConversion("DFConvertColumnToNum", [&] {
        const uint64_t rows = frad->NbRows;
        const auto [begin, end] = frad->GetMintFileRange(static_cast<uint64_t>(column));
        ConvertPlan plan{"DFConvertColumnToNum", static_cast<uint64_t>(column), sizeof(T)};
        plan.HeapBegin = begin;
        plan.HeapEnd = end;
        // If this is the last text column, the whole heap goes; otherwise only this column's range
        // does. A column without text bytes beside other text columns leaves the heap alone.
        plan.DropHeap = !OtherTextColumn(*frad, plan.Column);
        plan.HeapChanges = plan.DropHeap || end > begin;
        const auto* area = reinterpret_cast<const unsigned char*>(frad->TileFile.GetData()) +
                           rows * static_cast<uint64_t>(frad->ColOffsets[column]);
        const auto* heap = reinterpret_cast<const unsigned char*>(frad->MintFile.GetData());
        const uint64_t heapSize = frad->MintFile.GetFileSize();
        // Parts may run at the same time, so the count and the flag they share are atomic.
        std::atomic<uint64_t> unparsed{0};
        std::atomic<bool> inHeap{true};
        // Called once here, before the parts start, rather than from within them.
        ImplSetupBMTable();
        const bool ok = RewriteColumn(*frad, plan, [&](unsigned char* out, std::vector<AppCore::CharBuffer>&) {
            RunConvertParts(ConvertParts(rows), [&](uint64_t, uint64_t first, uint64_t last) {
                DFFiles::Stage("part");
                // A text column holds all its offsets first and its lengths after them, at rows *
                // 8. A part that finds a text outside the heap leaves its cells unwritten; the
                // others may go on, and the whole fill then fails below.
                if (!TextsInHeap(area, area + rows * 8, first, last, heapSize)) {
                    inHeap = false;
                    return;
                }
                const auto* offsets = reinterpret_cast<const uint64_t*>(area + first * 8);
                const auto* lengths = reinterpret_cast<const uint16_t*>(area + rows * 8 + first * 2);
                T* cells = reinterpret_cast<T*>(out + first * sizeof(T));
                if constexpr (std::is_integral_v<T>)
                    unparsed += ImplDFConvertColumnToINT<T>(cells, offsets, lengths, heap, null, last - first);
                else
                    unparsed += ImplDFConvertColumnToFLT<T>(cells, offsets, lengths, heap, null, last - first);
            });
            if (!inHeap)
                Report::Warning(PrintfText("DFConvertColumnToNum found texts outside the text heap: %s", frad->MintFile.GetPath().c_str()));
            return inHeap.load();
        }, report);
        if (!ok)
            return false;
        frad->ColTypes[column] = newType;
        frad->ColSizes[column] = column_types_lookup[newType].Width;
        if (report)
            report->Unparsed = unparsed;
        // Texts that held no number don't fail the conversion; they are counted and reported after
        // the files are in place.
        if (unparsed > 0)
            Report::Warning(PrintfText("DFConvertColumnToNum: %llu cells of column %s held no number and are now empty", static_cast<unsigned long long>(unparsed.load()), frad->ColNames[column].c_str()));
        return true;
    });
}

template <class T>
bool DFConvertColumnToText(IO_Frad* frad, int column, const T& null, DFConvertReport* report)
{
    if (!ConvertColumnOk(frad, column))
        return false;
    return GuardConversion("DFConvertColumnToText", [&] {
        const uint64_t rows = frad->NbRows;
        ConvertPlan plan{"DFConvertColumnToText", static_cast<uint64_t>(column), 10, true};
        // After the existing texts; without any, the placeholder byte goes.
        const uint64_t heapSize = frad->MintFile.GetFileSize();
        // With other text columns, begin and end are both the heap's size: nothing is removed, and
        // in a heap of 500 bytes the new texts are numbered from 500. Without any, the range
        // covers the whole old heap, so the new texts start at 0.
        plan.HeapBegin = frad->HasTextCol() ? heapSize : 0;
        plan.HeapEnd = heapSize;
        const auto* cells = reinterpret_cast<const unsigned char*>(frad->TileFile.GetData()) +
                            rows * static_cast<uint64_t>(frad->ColOffsets[column]);
        uint16_t longest = 4;
        const bool ok = RewriteColumn(*frad, plan, [&](unsigned char* out, std::vector<AppCore::CharBuffer>& texts) {
            const std::vector<uint64_t> bounds = ConvertParts(rows);
            texts.resize(bounds.size() - 1);
            // One slot per part, so the parts need no lock; the maximum is taken once they are
            // done.
            std::vector<uint16_t> longestOf(texts.size(), 4);
            RunConvertParts(bounds, [&](uint64_t p, uint64_t first, uint64_t last) {
                DFFiles::Stage("part");
                texts[p] = ImplDFConvertColumnToText<T>(
                    reinterpret_cast<const T*>(cells + first * sizeof(T)), reinterpret_cast<uint64_t*>(out + first * 8),
                    reinterpret_cast<uint16_t*>(out + rows * 8 + first * 2), null, last - first, longestOf[p],
                    plan.HeapBegin);
            });
            // Each part numbered its texts from HeapBegin, not knowing how long the earlier parts
            // would be; this makes the offsets follow on from each other.
            ChainTextParts(texts, bounds, out);
            longest = *std::max_element(longestOf.begin(), longestOf.end());
            return true;
        }, report);
        if (!ok)
            return false;
        frad->ColTypes[column] = TypeText;
        frad->ColSizes[column] = longest;
        return true;
    });
}

bool DFConvertColumnText(IO_Frad* frad, int column, int width, DFConvertReport* report)
{
    // Asking for the size the column already has returns false, meaning nothing was changed.
    if (!ConvertColumnOk(frad, column) || ColumnBaseTypeOf(frad->ColTypes[column]) != BaseText || width < 0 ||
        width == frad->ColSizes[column])
        return false;
    width = std::min(width, 65535);
    // Plain names rather than a structured binding: the lambdas below capture them.
    const std::pair<uint64_t, uint64_t> range = frad->GetMintFileRange(static_cast<uint64_t>(column));
    const uint64_t begin = range.first, end = range.second;
    // No stored text needs cutting when the width grows, or when there are no rows or no text
    // bytes, so only the declared size changes and the files stay as they are.
    if (width > frad->ColSizes[column] || frad->NbRows == 0 || begin == end) {
        frad->ColSizes[column] = width;
        return true;
    }
    return GuardConversion("DFConvertColumnText", [&, &begin = begin, &end = end] {
        const uint64_t rows = frad->NbRows;
        ConvertPlan plan{"DFConvertColumnText", static_cast<uint64_t>(column), 10, true};
        plan.HeapBegin = begin;
        plan.HeapEnd = end;
        const auto* area = reinterpret_cast<const unsigned char*>(frad->TileFile.GetData()) +
                           rows * static_cast<uint64_t>(frad->ColOffsets[column]);
        const auto* heap = reinterpret_cast<const unsigned char*>(frad->MintFile.GetData());
        const uint64_t heapSize = frad->MintFile.GetFileSize();
        std::atomic<bool> inHeap{true};
        const bool ok = RewriteColumn(*frad, plan, [&](unsigned char* out, std::vector<AppCore::CharBuffer>& texts) {
            const std::vector<uint64_t> bounds = ConvertParts(rows);
            texts.resize(bounds.size() - 1);
            RunConvertParts(bounds, [&](uint64_t p, uint64_t first, uint64_t last) {
                DFFiles::Stage("part");
                if (!TextsInHeap(area, area + rows * 8, first, last, heapSize)) {
                    inHeap = false;
                    return;
                }
                texts[p] = ImplDFConvertColumnText(
                    reinterpret_cast<const uint64_t*>(area + first * 8),
                    reinterpret_cast<const uint16_t*>(area + rows * 8 + first * 2), heap,
                    reinterpret_cast<uint64_t*>(out + first * 8), reinterpret_cast<uint16_t*>(out + rows * 8 + first * 2),
                    last - first, static_cast<uint16_t>(width), begin);
            });
            // Tested before the parts are chained, because a part that stopped early has written
            // neither offsets nor texts.
            if (!inHeap) {
                Report::Warning(PrintfText("DFConvertColumnText found texts outside the text heap: %s", frad->MintFile.GetPath().c_str()));
                return false;
            }
            ChainTextParts(texts, bounds, out);
            return true;
        }, report);
        if (ok)
            frad->ColSizes[column] = width;
        return ok;
    });
}

// ---- Column editing ----

void DFModifyColumnName(IO_Frad* frad, int column, const std::string& name)
{
    if (frad && column >= 0 && static_cast<size_t>(column) < frad->ColNames.size())
        frad->ColNames[column] = name;
}

namespace {

template <class From>
bool ConvertFromNumeric(IO_Frad* frad, int column, int newType, const From& null, bool narrowing[4],
                        DFConvertReport* report)
{
    // The target's base type picks the cell type, its null value and its entry in narrowing, in
    // the order int32_t, int64_t, float, double. A text target ends in the default: numbers become
    // text only through the TypeText branch of DFModifyColumnType.
    switch (ColumnBaseTypeOf(newType)) {
    case BaseInt:
        return DFConvertColumnNumeric<From, int32_t>(frad, column, newType, null, _null_value_int, narrowing[0], report);
    case BaseBigInt:
        return DFConvertColumnNumeric<From, int64_t>(frad, column, newType, null, _null_value_bigint, narrowing[1],
                                                     report);
    case BaseFloat:
        return DFConvertColumnNumeric<From, float>(frad, column, newType, null, _null_value_float, narrowing[2],
                                                   report);
    case BaseBigFloat:
        return DFConvertColumnNumeric<From, double>(frad, column, newType, null, _null_value_bigfloat, narrowing[3],
                                                    report);
    default: return false;
    }
}

} // namespace

bool DFModifyColumnType(IO_Frad* frad, int column, int newType, int width, DFConvertReport* report)
{
    // The entry point that picks the conversion from the old and new base types. True means the
    // column changed; false covers both a failure and a request that changes nothing. width
    // matters only when a text column is made TypeText.
    if (!ConvertColumnOk(frad, column) || !IsColumnTypeId(newType))
        return false;
    const int32_t old = frad->ColTypes[column];
    const int32_t oldKind = ColumnBaseTypeOf(old);
    const int32_t newKind = ColumnBaseTypeOf(newType);
    if (newType == TypeText) {
        switch (oldKind) {
        case BaseInt: return DFConvertColumnToText<int32_t>(frad, column, _null_value_int, report);
        case BaseBigInt: return DFConvertColumnToText<int64_t>(frad, column, _null_value_bigint, report);
        case BaseFloat: return DFConvertColumnToText<float>(frad, column, _null_value_float, report);
        case BaseBigFloat: return DFConvertColumnToText<double>(frad, column, _null_value_bigfloat, report);
        case BaseText: {
            // Another text kind (IMAGE, URL, ...) made TEXT gets the TEXT id
            // whether or not its width changes.
            const bool resized = width != frad->ColSizes[column] && DFConvertColumnText(frad, column, width, report);
            // The size is read again here: after a successful resize it usually equals width, but
            // a width above 65535 was capped, and resized then keeps that from counting as a
            // failure.
            if (width != frad->ColSizes[column] && !resized)
                return false;
            const bool relabelled = old != TypeText;
            frad->ColTypes[column] = TypeText;
            return resized || relabelled;
        }
        default: return false;
        }
    }
    if (newType == old)
        return false;
    // Types with the same base share one cell layout, so neither the files nor ColSizes need to
    // change.
    if (oldKind == newKind && (newKind == BaseInt || newKind == BaseBigInt || newKind == BaseFloat ||
                               newKind == BaseBigFloat || newKind == BaseText)) {
        frad->ColTypes[column] = newType; // same cells, another name for them
        return true;
    }
    // True where the target can't hold the source's whole range, in the order ConvertFromNumeric
    // reads. An int64_t of 3000000000 is outside int32_t and becomes null, while a float always
    // fits a double, so that pair goes unchecked.
    bool fromInt[4] = {false, false, false, false};
    bool fromBigInt[4] = {true, false, false, false};
    bool fromFloat[4] = {true, true, false, false};
    bool fromBigFloat[4] = {true, true, true, false};
    switch (oldKind) {
    case BaseInt: return ConvertFromNumeric<int32_t>(frad, column, newType, _null_value_int, fromInt, report);
    case BaseBigInt: return ConvertFromNumeric<int64_t>(frad, column, newType, _null_value_bigint, fromBigInt, report);
    case BaseFloat: return ConvertFromNumeric<float>(frad, column, newType, _null_value_float, fromFloat, report);
    case BaseBigFloat:
        return ConvertFromNumeric<double>(frad, column, newType, _null_value_bigfloat, fromBigFloat, report);
    case BaseText:
        switch (newKind) {
        case BaseInt: return DFConvertColumnToNum<int32_t>(frad, column, newType, _null_value_int, report);
        case BaseBigInt: return DFConvertColumnToNum<int64_t>(frad, column, newType, _null_value_bigint, report);
        case BaseFloat: return DFConvertColumnToNum<float>(frad, column, newType, _null_value_float, report);
        case BaseBigFloat: return DFConvertColumnToNum<double>(frad, column, newType, _null_value_bigfloat, report);
        default: return false;
        }
    default: return false;
    }
}

// The templates are defined in this .cpp, so other source files can link only to the
// instantiations listed here. A new cell type needs its own line below and an entry as a target in
// DF_CONVERT_FROM.
#define DF_CONVERT_NUMERIC(From, To)                                                                                  \
    template bool ImplDFConvertColumnNumeric<From, To>(const From*, To*, const From&, const To&, uint64_t, bool);     \
    template bool DFConvertColumnNumeric<From, To>(IO_Frad*, int, int, const From&, const To&, bool, DFConvertReport*);
#define DF_CONVERT_FROM(From)                                                                                         \
    DF_CONVERT_NUMERIC(From, int32_t)                                                                                 \
    DF_CONVERT_NUMERIC(From, int64_t)                                                                                 \
    DF_CONVERT_NUMERIC(From, float)                                                                                   \
    DF_CONVERT_NUMERIC(From, double)                                                                                  \
    template AppCore::CharBuffer ImplDFConvertColumnToText<From>(const From*, uint64_t*, uint16_t*, const From&,      \
                                                                 uint64_t, uint16_t&, uint64_t);                      \
    template bool DFConvertColumnToNum<From>(IO_Frad*, int, int, const From&, DFConvertReport*);                      \
    template bool DFConvertColumnToText<From>(IO_Frad*, int, const From&, DFConvertReport*);
DF_CONVERT_FROM(int32_t)
DF_CONVERT_FROM(int64_t)
DF_CONVERT_FROM(float)
DF_CONVERT_FROM(double)
#undef DF_CONVERT_FROM
#undef DF_CONVERT_NUMERIC

} // namespace Blocks
