// IO_Frad slot copies: column ranges and row lists into caller buffers in the
// stored cell form, 64-bit to 32-bit float copies and text offsets and lengths.
#include "data/frames/IO_Frad.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "data/values/ColumnTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Rows come from the row list when there is one, else from the walk of
// positions. A step whose row or cell lies outside the files leaves its slot
// as the caller prepared it.
void IO_Frad::CopySlots(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info, Walk walk,
                        const uint32_t* rows) const
{
    // An empty row list arrives here as start 0 and end 0, so its data pointer is never read.
    if (start >= end || col >= NbCols)
        return;
    const int32_t base = BaseTypeOf(col);
    auto rowAt = [&](uint64_t i, uint64_t& row) {
        if (rows) {
            row = rows[i];
            return true;
        }
        // A false return means the position has no stored row; both loops below then skip the slot
        // but still move dst past it.
        return PositionToStored(walk, i, row);
    };
    if (base == BaseInt || base == BaseBigInt || base == BaseFloat || base == BaseBigFloat) {
        if (ColSizes[col] <= 0)
            return;
        const uint64_t size = static_cast<uint64_t>(ColSizes[col]);
        // One block is right only when positions are stored row numbers, the range ends within
        // NbRows and the stride equals the cell size, so no gap lies between cells.
        if (!rows && walk == Walk::Stored && end <= NbRows && ColStrides[col] == ColSizes[col]) {
            // The cells of a fixed-width column are contiguous: one block.
            const char* first = FixedCell(start, col, size);
            const uint64_t address = first ? static_cast<uint64_t>(first - TileFile.GetData()) : 0;
            // FixedCell was asked about the first cell alone, so the whole run is tested here.
            // When it doesn't fit, the loop below still copies the cells that can be reached one
            // by one.
            if (first && InFile(address, (end - start) * size, TileFile.GetFileSize())) {
                std::memcpy(dst, first, (end - start) * size);
                return;
            }
        }
        for (uint64_t i = start; i < end; ++i, dst += size) {
            uint64_t row = 0;
            if (!rowAt(i, row))
                continue;
            if (const char* cell = FixedCell(row, col, size))
                std::memcpy(dst, cell, size);
        }
        return;
    }
    if (base != BaseText)
        return;
    // An info slot is 10 bytes: the 8-byte offset, then the 2-byte length. A row list gets text
    // bytes even when w is 10.
    const bool infoSlots = info && w == 10 && !rows;
    // For text bytes, a w of zero or less falls back to the column's own size, and a negative size
    // counts as 0.
    const uint64_t width = infoSlots ? 10 : static_cast<uint64_t>(w > 0 ? w : std::max(ColSizes[col], 0));
    if (width == 0)
        return;
    for (uint64_t i = start; i < end; ++i, dst += width) {
        uint64_t row = 0;
        if (!rowAt(i, row))
            continue;
        const char* bytes = nullptr;
        uint16_t length = 0;
        uint64_t offset = 0;
        const TextCell cell = ReadTextCell(row, col, bytes, length, offset);
        if (cell == TextCell::Outside || cell == TextCell::Empty)
            continue;
        if (infoSlots) {
            if (offset == UnreadableOffset)
                continue;
            std::memcpy(dst, &offset, 8);
            std::memcpy(dst + 8, &length, 2);
        } else if (bytes) {
            // Longer text is cut to the slot and shorter text gets no terminator or padding: with
            // width 8 and length 5, bytes 5 to 7 keep what the caller put there.
            std::memcpy(dst, bytes, std::min<uint64_t>(length, width));
        }
    }
}

// Each cell is read as a 64-bit float without a look at the column's type, so col must name a
// column of that type. Slots are 4 bytes apart, and a position without a readable cell leaves its
// float unchanged.
void IO_Frad::CopyConverted(float* dst, uint64_t start, uint64_t end, uint64_t col, Walk walk) const
{
    for (uint64_t i = start; i < end; ++i, ++dst) {
        uint64_t row = 0;
        const char* cell = PositionToStored(walk, i, row) ? FixedCell(row, col, 8) : nullptr;
        if (!cell)
            continue;
        uint64_t bits = 0;
        std::memcpy(&bits, cell, 8);
        // Null is matched and written as a bit pattern, because a numeric cast need not turn the
        // 64-bit null into the 32-bit one.
        if (bits == _null_value_bigfloat_bits) {
            std::memcpy(dst, &_null_value_float_bits, 4);
            continue;
        }
        double value = 0.0;
        std::memcpy(&value, cell, 8);
        *dst = static_cast<float>(value);
    }
}

// Fills two parallel arrays, one entry per position or listed row. A column that isn't text leaves
// both untouched.
void IO_Frad::CopyTextInfo(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col,
                           Walk walk, const uint32_t* rows) const
{
    if (start >= end || BaseTypeOf(col) != BaseText)
        return;
    if (!rows && walk == Walk::Stored && end <= NbRows) {
        // Offsets and lengths of consecutive rows are two contiguous runs.
        const uint64_t base = NbRows * static_cast<uint64_t>(static_cast<int64_t>(ColOffsets[col]));
        const uint64_t offsetAddress = base + start * 8;
        const uint64_t lengthAddress = base + NbRows * 8 + start * 2;
        const uint64_t size = TileFile.GetFileSize();
        // Both runs must fit before either is copied; otherwise the rows are taken singly below.
        if (TileFile.GetData() && InFile(offsetAddress, (end - start) * 8, size) &&
            InFile(lengthAddress, (end - start) * 2, size)) {
            std::memcpy(offsets, TileFile.GetData() + offsetAddress, (end - start) * 8);
            std::memcpy(lengths, TileFile.GetData() + lengthAddress, (end - start) * 2);
            return;
        }
    }
    for (uint64_t i = start; i < end; ++i, ++offsets, ++lengths) {
        uint64_t row = 0;
        if (rows)
            row = rows[i];
        else if (!PositionToStored(walk, i, row))
            continue;
        const char* bytes = nullptr;
        uint16_t length = 0;
        uint64_t offset = 0;
        // Unlike CopySlots, an Empty cell isn't skipped here: its offset and length are still
        // reported if the offset is readable.
        if (ReadTextCell(row, col, bytes, length, offset) == TextCell::Outside || offset == UnreadableOffset)
            continue;
        *offsets = offset;
        *lengths = length;
    }
}

void IO_Frad::CopyToBuffer(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const
{
    CopySlots(dst, start, end, col, w, info, Walk::Stored, nullptr);
}
void IO_Frad::CopyToBufferS(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const
{
    CopySlots(dst, start, end, col, w, info, Walk::Sort, nullptr);
}
void IO_Frad::CopyToBufferF(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const
{
    CopySlots(dst, start, end, col, w, info, Walk::Filter, nullptr);
}
void IO_Frad::CopyToBufferSF(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const
{
    CopySlots(dst, start, end, col, w, info, Walk::SortFilter, nullptr);
}
void IO_Frad::CopyRowsToBuffer(char* dst, const std::vector<uint32_t>& rows, uint64_t col, int w) const
{
    // Slot i receives row rows[i], so the list may be in any order and repeat rows. The walk
    // passed here is not consulted.
    CopySlots(dst, 0, rows.size(), col, w, false, Walk::Stored, rows.data());
}

void IO_Frad::CopyConvertToBufferS(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const
{
    CopyConverted(dst, start, end, col, Walk::Sort);
}
void IO_Frad::CopyConvertToBufferF(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const
{
    CopyConverted(dst, start, end, col, Walk::Filter);
}
// The two unnamed int parameters are ignored; output is one float per position.
void IO_Frad::CopyConvertToBufferSF(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const
{
    CopyConverted(dst, start, end, col, Walk::SortFilter);
}

void IO_Frad::GetTextInfo(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const
{
    CopyTextInfo(offsets, lengths, start, end, col, Walk::Stored, nullptr);
}
void IO_Frad::GetTextInfoS(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const
{
    CopyTextInfo(offsets, lengths, start, end, col, Walk::Sort, nullptr);
}
void IO_Frad::GetTextInfoF(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const
{
    CopyTextInfo(offsets, lengths, start, end, col, Walk::Filter, nullptr);
}
void IO_Frad::GetTextInfoSF(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const
{
    CopyTextInfo(offsets, lengths, start, end, col, Walk::SortFilter, nullptr);
}
void IO_Frad::GetRowsTextInfo(uint64_t* offsets, uint16_t* lengths, const std::vector<uint32_t>& rows,
                              uint64_t col) const
{
    CopyTextInfo(offsets, lengths, 0, rows.size(), col, Walk::Stored, rows.data());
}

// Returns the cells of positions start to end - 1 as packed slots, in the order of the current
// sort and filter. Bad arguments give a warning and an empty vector.
std::vector<char> IO_Frad::CopyToVectorInternal(int64_t start, int64_t end, int64_t col) const
{
    const uint64_t visible = GetNbRows();
    if (start < 0 || static_cast<uint64_t>(start) >= NbRows ||
        (FilterActive && static_cast<uint64_t>(start) >= NbFilteredRows)) {
        Report::Warning(PrintfText("Start Row %lld out of range. Expected range: 0,%llu", static_cast<long long>(start), static_cast<unsigned long long>(visible)));
        return {};
    }
    // end is exclusive, so NbRows itself is accepted. It is checked against the stored count, not
    // the visible one, and cut down later.
    if (end < 0 || static_cast<uint64_t>(end) > NbRows) {
        Report::Warning(PrintfText("End Row %lld out of range. Expected range: 0,%llu", static_cast<long long>(end), static_cast<unsigned long long>(NbRows)));
        return {};
    }
    if (col < 0 || static_cast<uint64_t>(col) >= NbCols) {
        Report::Warning(PrintfText("Column %lld out of range. Expected range: 0,%llu", static_cast<long long>(col), static_cast<unsigned long long>(NbCols)));
        return {};
    }
    const bool text = BaseTypeOf(static_cast<uint64_t>(col)) == BaseText;
    // Text yields 10-byte offset and length slots, not the text itself.
    const int slot = text ? 10 : ColSizes[col];
    // With 1000 stored rows, 40 visible, start 30 and end 100, last becomes 40 and 10 slots are
    // returned.
    const uint64_t last = std::min<uint64_t>(static_cast<uint64_t>(end), visible);
    if (slot <= 0 || last <= static_cast<uint64_t>(start))
        return {};
    // Zero filling matters because CopySlots skips cells it can't read; those slots come back as
    // zeros.
    std::vector<char> slots((last - static_cast<uint64_t>(start)) * static_cast<uint64_t>(slot), 0);
    Walk walk = Walk::Stored;
    // The combined case must be tested first, or a sorted and filtered table would be walked by
    // its sort alone.
    if (SortState != 0 && FilterActive)
        walk = Walk::SortFilter;
    else if (SortState != 0)
        walk = Walk::Sort;
    else if (FilterActive)
        walk = Walk::Filter;
    // For fixed-width columns CopySlots steps by ColSizes, which equals slot here, so the writes
    // match the vector's size.
    CopySlots(slots.data(), static_cast<uint64_t>(start), last, static_cast<uint64_t>(col), slot, true, walk, nullptr);
    return slots;
}
