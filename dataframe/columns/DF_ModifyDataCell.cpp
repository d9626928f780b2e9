// One cell of a stored dataframe rewritten in place: numbers in ".cTile",
// texts in ".cMint" with the later heap offsets corrected.
#include "dataframe/columns/DF_ModifyData.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "data/values/IO_Tools.h"
#include "dataframe/columns/DF_ModifyDataFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Blocks {

namespace {

// Parses value as the one cell of a text column; false when a non-empty
// value holds no number.
template <class T, bool Integer>
bool ParseCellValue(const std::string& value, T null, T& out)
{
    // The value is presented as a text column of one row: offset 0 into its own bytes and one
    // length. The length is capped one above DFMaxNumberText, so an overlong value still reads as
    // too long instead of wrapping around in 16 bits.
    const uint64_t offset = 0;
    const uint16_t length = static_cast<uint16_t>(std::min<size_t>(value.size(), DFMaxNumberText + 1));
    const auto* heap = reinterpret_cast<const unsigned char*>(value.data());
    uint64_t unparsed;
    if constexpr (Integer)
        unparsed = ImplDFConvertColumnToINT<T>(&out, &offset, &length, heap, null, 1);
    else
        unparsed = ImplDFConvertColumnToFLT<T>(&out, &offset, &length, heap, null, 1);
    // The converter returns how many cells it could not parse, here 0 or 1.
    return unparsed == 0;
}

// Returns 0 when the cell was written and 2 when an integer was refused; a refused cell keeps its
// old bytes. An empty value is accepted and stores the null.
template <class T, bool Integer>
int WriteNumberCell(unsigned char* cell, const std::string& value, T null)
{
    T parsed = null;
    const bool ok = ParseCellValue<T, Integer>(value, null, parsed);
    // The integer null is also what a number out of range parses to: both
    // are refused rather than silently stored as an empty cell.
    if (Integer && !value.empty() && (!ok || std::memcmp(&parsed, &null, sizeof(T)) == 0))
        return 2;
    // Copied as bytes, so nothing depends on the alignment of the cell inside the file view.
    std::memcpy(cell, &parsed, sizeof(T));
    return 0;
}

// Reads width bytes into a zeroed word, so shorter widths come out zero-extended on a
// little-endian machine. The width must not exceed 8.
uint64_t LoadWord(const unsigned char* at, unsigned width)
{
    uint64_t v = 0;
    std::memcpy(&v, at, width);
    return v;
}

// The text branch; the ".cTile" engine is already in access "w".
int EditTextCell(IO_Frad& frad, uint64_t row, uint64_t column, const std::string& value)
{
    // Columns lie one after another, so a column starts at rows times its offset within a row. A
    // text column holds all 8-byte heap offsets first, then all 2-byte lengths: with 100 rows and
    // column offset 12, the offsets start at byte 1200 and the lengths at 2000.
    const uint64_t rows = frad.NbRows;
    const uint64_t area = rows * static_cast<uint64_t>(frad.ColOffsets[column]);
    auto tile = [&]() { return reinterpret_cast<unsigned char*>(frad.TileFile.GetData()); };
    uint64_t position = 0;
    uint16_t oldLength = 0;
    IO_Tools::ParseTEXTOffset(tile() + area + row * 8, position);
    IO_Tools::ParseTEXTSize(tile() + area + rows * 8 + row * 2, oldLength);
    const uint64_t heapSize = frad.MintFile.GetFileSize();
    // Compared by subtraction after position is known to be inside the heap, so a huge stored
    // offset cannot overflow the sum and pass.
    if (position > heapSize || oldLength > heapSize - position) {
        Report::Warning(PrintfText("DFModifyCell found the cell's text outside the text heap: %s", frad.MintFile.GetPath().c_str()));
        return 1;
    }
    // A text is cut to the column's size in bytes, and to 65535 because its length is stored in 16
    // bits. With a size of 10, a 14-byte value keeps its first 10 bytes.
    const uint64_t limit = std::min<uint64_t>(static_cast<uint64_t>(std::max(frad.ColSizes[column], 0)), 65535);
    const uint64_t n = std::min<uint64_t>(value.size(), limit);
    // An unchanged length moves no other text, so the bytes are overwritten in place and ".cTile"
    // needs no change.
    if (n == oldLength) {
        if (!frad.MintFile.ChangeAccess("w"))
            return 1;
        std::memcpy(frad.MintFile.GetData() + position, value.data(), n);
        const bool flushed = frad.MintFile.FlushView();
        frad.MintFile.ChangeAccess("r");
        if (!flushed)
            Report::Error(PrintfText("DFModifyCell failed to write file: %s", frad.MintFile.GetPath().c_str()));
        return flushed ? 0 : 1;
    }
    // The new heap is written aside and renamed over the old one, so a full
    // disk or a failed resize leaves the cell and the heap as they were; the
    // offsets in ".cTile" change only once the new heap is in place.
    const uint64_t tail = heapSize - position - oldLength;
    // For a heap of 1000 bytes, a 4-byte text at 200 replaced by 7 bytes gives a tail of 796 and a
    // new size of 1003.
    const uint64_t newSize = heapSize - oldLength + n;
    const int threads = DFCopyThreads(DFPartCount());
    DFFiles::AsideFile heap;
    if (!heap.Create(DFFiles::TempPath(frad, ".cMint"), newSize, "DFModifyCell"))
        return 1;
    const auto* old = reinterpret_cast<const unsigned char*>(frad.MintFile.GetData());
    ImplMemCpy(heap.Data(), old, position, threads);
    std::memcpy(heap.Data() + position, value.data(), n);
    ImplMemCpy(heap.Data() + position + n, old + position + oldLength, tail, threads);
    const std::string mintPath = frad.MintFile.GetPath();
    if (!heap.Finish("DFModifyCell"))
        return 1;
    // The reader lets go of the old heap before the rename replaces it. If the rename fails, the
    // old heap is opened again so the reader stays usable.
    frad.MintFile.ClearAll();
    if (!heap.Commit(mintPath, "DFModifyCell")) {
        frad.MintFile.OpenFile(mintPath, "r", AppCore::FileContent::Binary);
        return 1;
    }

    // A shrinking text gives a negative delta. Converted to unsigned it wraps modulo 2^64, so
    // adding it still subtracts: from 7 bytes to 4, an offset of 500 becomes 497.
    const int64_t delta = static_cast<int64_t>(n) - static_cast<int64_t>(oldLength);
    const uint16_t newLength = static_cast<uint16_t>(n);
    std::memcpy(tile() + area + rows * 8 + row * 2, &newLength, 2);
    // The edited row keeps its own offset; only the rows after it move. This relies on a column's
    // texts lying in the heap in row order.
    ImplShiftOffsets(tile() + area + (row + 1) * 8, rows - row - 1, static_cast<uint64_t>(delta));
    for (uint64_t c = 0; c < frad.NbCols; ++c) {
        if (c == column || ColumnBaseTypeOf(frad.ColTypes[c]) != BaseText)
            continue;
        const uint64_t start = rows * static_cast<uint64_t>(frad.ColOffsets[c]);
        // A column's texts lie together, so its first offset decides for all its rows. Equality
        // counts as behind the cell: when the edited text was empty and last in its column, the
        // next column starts at the same position and must move too.
        if (LoadWord(tile() + start, 8) >= position)
            ImplShiftOffsets(tile() + start, rows, static_cast<uint64_t>(delta));
    }
    int result = 0;
    if (!frad.TileFile.FlushView()) {
        Report::Error(PrintfText("DFModifyCell failed to write file: %s", frad.TileFile.GetPath().c_str()));
        result = 1;
    }
    // The heap is reopened even after a failed flush, so the reader is not left without its texts.
    if (!frad.MintFile.OpenFile(mintPath, "r", AppCore::FileContent::Binary)) {
        Report::Error(PrintfText("DFModifyCell failed to reopen file: %s", mintPath.c_str()));
        result = 1;
    }
    return result;
}

} // namespace

// Returns 0 on success, 1 when the position, the file or a write fails, and 2 when an integer
// column refuses the value.
int DFModifyCell(IO_Frad* frad, uint64_t row, uint64_t column, const std::string& value)
{
    if (!frad || row >= frad->NbRows || column >= frad->NbCols || column >= frad->ColOffsets.size())
        return 1;
    const uint64_t rows = frad->NbRows;
    const int32_t base = ColumnBaseTypeOf(frad->ColTypes[column]);
    const uint64_t width = static_cast<uint64_t>(frad->ColStrides[column]);
    const uint64_t area = rows * static_cast<uint64_t>(frad->ColOffsets[column]);
    const uint64_t cellAt = area + row * width;
    // A text edit touches offsets and lengths across the whole column, so all 10 bytes per row
    // must be inside the file. A number needs only its own cell.
    if ((base == BaseText ? area + rows * 10 : cellAt + width) > frad->TileFile.GetFileSize())
        return 1;
    if (base == BaseNull)
        return 0;
    // Write access comes before the cell pointer is taken, so the pointer belongs to the writable
    // view.
    if (!frad->TileFile.ChangeAccess("w"))
        return 1;
    ImplSetupBMTable();
    auto* cell = reinterpret_cast<unsigned char*>(frad->TileFile.GetData()) + cellAt;
    int result = 1;
    switch (base) {
    case BaseInt: result = WriteNumberCell<int32_t, true>(cell, value, _null_value_int); break;
    case BaseBigInt: result = WriteNumberCell<int64_t, true>(cell, value, _null_value_bigint); break;
    case BaseFloat: result = WriteNumberCell<float, false>(cell, value, _null_value_float); break;
    case BaseBigFloat: result = WriteNumberCell<double, false>(cell, value, _null_value_bigfloat); break;
    case BaseText: result = EditTextCell(*frad, row, column, value); break;
    default: result = 0; break;
    }
    // EditTextCell flushes for itself, and a refused number changed nothing, so neither is flushed
    // here.
    if (base != BaseText && result == 0 && !frad->TileFile.FlushView()) {
        Report::Error(PrintfText("DFModifyCell failed to write file: %s", frad->TileFile.GetPath().c_str()));
        result = 1;
    }
    frad->TileFile.ChangeAccess("r");
    return result;
}

} // namespace Blocks
