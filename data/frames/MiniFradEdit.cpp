// MiniFrad column and row editing: defining and appending columns, removing
// columns and rows, and new tables from row or column lists, from two
// stacked tables and from rows of texts.
#include "data/frames/MiniFrad.h"

#include "core/system/FreeMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Adds, removes and copies columns and rows while keeping the cell area and the text heap in step.
// Growing edits append: NewColumn widens the cell area at its end, and AddColumn adds that
// column's texts at the end of the heap. Deleting edits rebuild: the surviving data is packed into
// fresh buffers, then moved or copied back. New tables follow one order: column lists first, then
// SyncMetadata for the strides, then both areas sized, then the bytes. Since text cells hold
// absolute heap offsets, any step that moves texts must also rewrite the offsets of their cells.
constexpr uint64_t HeapStep = 10240;

// Every index of the list lies in 0 .. limit - 1.
template <class T> bool IndexesBelow(const T* list, int64_t count, int64_t limit)
{
    // The cast comes before the comparison, so an unsigned index of 4294967295 stays that large
    // and is refused by the limit instead of turning into -1.
    for (int64_t i = 0; i < count; ++i)
        if (static_cast<int64_t>(list[i]) < 0 || static_cast<int64_t>(list[i]) >= limit)
            return false;
    // An empty list passes, which lets a copy of no rows or no columns go ahead.
    return true;
}

// A new table held in memory whose cells would not fit in the free memory is
// not made: the log says why, and the caller gets no table, as for any copy
// that could not be made.
bool RefusedInMemory(const MiniFrad& out, int64_t rows, uint64_t bytes)
{
    // MemoryRefusal is asked only for tables held in memory, as tables over files or a stream do
    // not take their areas from the table's own buffers. An empty answer means the bytes fit.
    return out.StorageMode == StorageMemory &&
           !MemoryRefusal("copy " + std::to_string(rows) + " rows into the table " + out.Name, bytes).empty();
}
} // namespace

// Replaces the column definition and sizes the cell area for nbRows rows, leaving the values to
// the caller. No cell is written here, and the heap is not resized.
void MiniFrad::Set(int64_t nbRows, std::vector<std::string> names, std::vector<int32_t> types,
                   std::vector<int32_t> sizes)
{
    if (ReadOnly)
        return;
    if (!Initialised) {
        // New takes its arguments by reference, so it gets copies: handed the members themselves,
        // it could change its own arguments while it starts the table.
        const std::string name = Name;
        const std::string folder = Folder;
        New(name, folder);
    }
    NbRows = std::max<int64_t>(nbRows, 0);
    ColNames = std::move(names);
    ColTypes = std::move(types);
    // The shorter list decides the column count.
    NbCols = static_cast<int64_t>(std::min(ColNames.size(), ColTypes.size()));
    ColSizes = std::move(sizes);
    // Sizes that were not given become 4 and surplus ones are dropped. GenMiniFrad relies on this
    // when it passes an empty list.
    ColSizes.resize(NbCols, 4);
    ColFormat.clear();
    ColFormat.resize(NbCols);
    // RowStride must describe the new columns before the cell area is sized from it, so these two
    // steps cannot be swapped.
    SyncMetadata();
    ResizeCTile(static_cast<uint64_t>(NbRows * RowStride));
}

// Changes the lists and strides only. The cell area keeps its size, so the new column has no room
// for cells until ResizeCTile follows.
void MiniFrad::PushColumn(const std::string& name, int32_t type, int32_t size)
{
    ++NbCols;
    ColNames.push_back(name);
    ColTypes.push_back(type);
    ColSizes.push_back(size);
    SyncMetadata();
}

// Like PushColumn, this leaves the cell area as it is; RemoveLastColumn is the variant that also
// gives the bytes back. An empty table is left unchanged.
void MiniFrad::PopColumn()
{
    if (NbCols < 1)
        return;
    --NbCols;
    ColNames.pop_back();
    ColTypes.pop_back();
    ColSizes.pop_back();
    SyncMetadata();
}

// Undoes NewColumn. No cells need moving, because the last column occupies the end of the area;
// popping first gives the smaller RowStride that the resize uses.
void MiniFrad::RemoveLastColumn()
{
    PopColumn();
    ResizeCTile(static_cast<uint64_t>(NbRows * RowStride));
}

// Appends a column and returns its first cell, or null with the column lists untouched. The cells
// are unwritten, so the caller must fill every row. The pointer holds only until the cell area is
// next resized.
char* MiniFrad::NewColumn(const std::string& name, int32_t type, int32_t size)
{
    if (ReadOnly || !IsColumnTypeId(type))
        return nullptr;
    const int32_t width = column_types_lookup[type].Width;
    const bool text = ColumnBaseTypeOf(type) == BaseText;
    // Only a text column takes a size from the caller, and only one between 1 and the type's width
    // - 1. Anything else, such as the -1 passed by AddColumnDT, gives the type's width.
    const int32_t declared = (text && size > 0 && size < width) ? size : width;
    // A text column costs 10 bytes a row whatever its declared size, 8 for the heap offset and 2
    // for the length, since the texts themselves lie in the heap.
    const int32_t cellWidth = text ? TextStride[0] + TextStride[1] : width;
    // Resizing before the lists change means a failure needs no undoing. With 100 rows and a
    // RowStride of 12, a text column takes the area from 1200 to 2200 bytes, and the old columns
    // keep their places.
    if (!ResizeCTile(static_cast<uint64_t>(NbRows * (RowStride + cellWidth))))
        return nullptr;
    ++NbCols;
    ColNames.push_back(name);
    ColTypes.push_back(type);
    ColSizes.push_back(declared);
    SyncMetadata();
    return GetCTilePtr(0, NbCols - 1, 0);
}

// Texts longer than the column's size are cut to that many bytes and surplus texts are ignored.
// Rows without a text become null with nullFill, otherwise empty.
bool MiniFrad::AddColumn(const std::string& name, const std::vector<std::string>& texts, bool nullFill, int maxLength)
{
    // A table without rows cannot take a column of texts; nothing changes.
    if (ReadOnly || NbRows == 0)
        return false;
    if (!NewColumn(name, TypeText, maxLength))
        return false;
    const int64_t col = NbCols - 1;
    const uint64_t limit = static_cast<uint64_t>(ColSizes[col]);
    const int64_t given = std::min<int64_t>(static_cast<int64_t>(texts.size()), NbRows);
    // Each null text needs one heap byte, so rows without a text count here. This sum must match
    // what the loop below writes, or the texts would run past the heap.
    uint64_t total = nullFill ? static_cast<uint64_t>(NbRows - given) : 0;
    for (int64_t i = 0; i < given; ++i)
        total += std::min<uint64_t>(texts[i].size(), limit);
    const uint64_t heapStart = cMintSize;
    if (!ResizeCMint(heapStart + total)) {
        // The column already exists by now, so a heap that cannot grow means taking it off again.
        RemoveLastColumn();
        return false;
    }
    uint64_t at = heapStart;
    // With heapStart 20, three rows, texts "ab" and "" and nullFill, the offsets become 20, 22 and
    // 22 and the lengths 2, 0 and 1, so the heap ends at 23. Empty texts still get a valid offset.
    for (int64_t r = 0; r < NbRows; ++r) {
        uint16_t len = 0;
        if (r < given) {
            len = static_cast<uint16_t>(std::min<uint64_t>(texts[r].size(), limit));
            MemCpy(cMint + at, texts[r].data(), len);
        } else if (nullFill) {
            len = 1;
            cMint[at] = 0;
        }
        MiniFradCell::Store<uint64_t>(GetCTilePtr(r, col, 0), at);
        MiniFradCell::Store<uint16_t>(GetCTilePtr(r, col, 1), len);
        at += len;
    }
    return true;
}

// Takes the values as stored, without conversion; the pattern is only recorded for the column. A
// negative count is treated as 0, surplus values are ignored, and rows beyond count become null.
bool MiniFrad::AddColumnDT(const std::string& name, const int64_t* values, int64_t count, const std::string& pattern)
{
    if (ReadOnly || !values || NbRows == 0)
        return false;
    char* cells = NewColumn(name, TypeDatetime, -1);
    if (!cells)
        return false;
    ColFormat.back().Code = pattern;
    ColDateTimeSpecs.back().Set(pattern);
    const int64_t given = std::clamp<int64_t>(count, 0, NbRows);
    MemCpy(cells, values, static_cast<uint64_t>(given) * 8);
    for (int64_t r = given; r < NbRows; ++r)
        MiniFradCell::Store(cells + 8 * r, _null_value_bigint);
    return true;
}

bool MiniFrad::AddColumnDT(const std::string& name, const std::vector<std::string>& texts, const std::string& pattern)
{
    if (ReadOnly || NbRows == 0)
        return false;
    char* cells = NewColumn(name, TypeDatetime, -1);
    if (!cells)
        return false;
    ColFormat.back().Code = pattern;
    // The pattern has to be in place before the loop, as WriteCellFromText is told only the column
    // and row, not the format.
    ColDateTimeSpecs.back().Set(pattern);
    IO_Datetimes::DatetimeParser parser;
    // The cells pointer stays usable throughout because nothing in the loop resizes the cell area.
    // One parser serves all rows.
    for (int64_t r = 0; r < NbRows; ++r) {
        if (r < static_cast<int64_t>(texts.size()))
            WriteCellFromText(NbCols - 1, r, texts[r].data(), texts[r].size(), parser);
        else
            MiniFradCell::Store(cells + 8 * r, _null_value_bigint);
    }
    return true;
}

// An empty list succeeds without change, and repeated numbers count once. A single number out of
// range refuses the whole list before anything is touched, unlike DeleteRows, which skips such
// entries.
bool MiniFrad::DeleteColumns(std::vector<int64_t> cols)
{
    if (ReadOnly)
        return false;
    DedupVector(cols);
    if (cols.empty())
        return true;
    // Looking at the first and last entries is enough only because the deduplicated list is in
    // ascending order.
    if (cols.front() < 0 || cols.back() >= NbCols)
        return false;
    std::vector<bool> drop(NbCols, false);
    bool textDropped = false;
    for (int64_t c : cols) {
        drop[c] = true;
        textDropped |= BaseType(c) == BaseText;
    }

    // The kept columns, packed in order, through one temporary area.
    int64_t keptStride = 0;
    for (int64_t c = 0; c < NbCols; ++c)
        if (!drop[c])
            keptStride += ColStride[c];
    AppCore::CharBuffer cells(static_cast<uint64_t>(NbRows * keptStride));
    int64_t at = 0;
    for (int64_t c = 0; c < NbCols; ++c) {
        if (drop[c])
            continue;
        // Text cells are copied with their old heap offsets. These stay right if the heap is left
        // alone, and are rewritten below if it is packed.
        MemCpy(cells.data + NbRows * at, cTile + NbRows * ColOffsets[c], static_cast<uint64_t>(NbRows * ColStride[c]));
        at += ColStride[c];
    }

    // Dropping only fixed-width columns leaves the heap and its offsets as they were, so the
    // rebuild is skipped.
    if (textDropped) {
        uint64_t heapBytes = 0;
        for (int64_t c = 0; c < NbCols; ++c)
            if (!drop[c] && BaseType(c) == BaseText) {
                const auto [start, end] = GetCMintRange(c);
                heapBytes += end - start;
            }
        AppCore::CharBuffer heap(heapBytes);
        uint64_t place = 0;
        // Starts the walk over the packed cells again, so that at once more gives each kept
        // column's offset within a row of the new layout.
        at = 0;
        for (int64_t c = 0; c < NbCols; ++c) {
            if (drop[c])
                continue;
            if (BaseType(c) == BaseText) {
                const auto [start, end] = GetCMintRange(c);
                MemCpy(heap.data + place, cMint + start, end - start);
                char* offsets = cells.data + NbRows * at;
                // Shifts each offset by the distance its column's span moved. For a span starting
                // at 100 and now placed at 40, offset 130 becomes 70.
                for (int64_t r = 0; r < NbRows; ++r)
                    MiniFradCell::Store<uint64_t>(offsets + 8 * r, MiniFradCell::Load<uint64_t>(offsets + 8 * r) - start + place);
                place += end - start;
            }
            at += ColStride[c];
        }
        if (StorageMode == StorageMemory) {
            cMintBuffer = std::move(heap);
            cMint = cMintBuffer.data;
            cMintSize = cMintBuffer.size;
        } else {
            ResizeCMint(heapBytes);
            MemCpy(cMint, heap.data, std::min(heapBytes, cMintSize));
        }
    }

    // Erasing from the highest number down keeps the remaining numbers valid. For columns 1 and 3,
    // erasing 1 first would move column 3 to place 2.
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) {
        ColNames.erase(ColNames.begin() + *it);
        ColTypes.erase(ColTypes.begin() + *it);
        ColSizes.erase(ColSizes.begin() + *it);
        ColFormat.erase(ColFormat.begin() + *it);
        if (*it < static_cast<int64_t>(ColDateTimeSpecs.size()))
            ColDateTimeSpecs.erase(ColDateTimeSpecs.begin() + *it);
        --NbCols;
    }
    SyncMetadata();
    // The packed cells are never larger than the old area, so they are written back before it
    // shrinks.
    MemCpy(cTile, cells.data, cells.size);
    // Without cells left to hold them the rows go with the columns.
    if (RowStride == 0)
        NbRows = 0;
    ResizeCTile(static_cast<uint64_t>(NbRows * RowStride));
    return true;
}

// Turns the list into a mask of rows to keep and rebuilds the table through GenerateFromMask, so
// even one deleted row costs a copy of all the others. Repeated and out-of-range row numbers have
// no effect.
bool MiniFrad::DeleteRows(std::vector<int64_t> rows)
{
    if (ReadOnly)
        return false;
    std::unique_ptr<bool[]> keep(new bool[std::max<int64_t>(NbRows, 1)]);
    std::fill(keep.get(), keep.get() + NbRows, true);
    for (int64_t r : rows)
        if (r >= 0 && r < NbRows)
            keep[r] = false;
    MiniFrad kept = GenerateFromMask(keep.get(), "", "");
    NbRows = kept.NbRows;
    if (StorageMode == StorageMemory) {
        cTileBuffer = std::move(kept.cTileBuffer);
        cMintBuffer = std::move(kept.cMintBuffer);
        // The area pointers must be taken again from the buffers just moved in. The sizes come
        // from kept's area sizes, because a buffer may be larger than its area.
        cTile = cTileBuffer.data;
        cMint = cMintBuffer.data;
        cTileSize = kept.cTileSize;
        cMintSize = kept.cMintSize;
    } else {
        ResizeCTile(kept.cTileSize);
        ResizeCMint(kept.cMintSize);
        // Areas that could not be resized take only what fits.
        MemCpy(cTile, kept.cTile, std::min(kept.cTileSize, cTileSize));
        MemCpy(cMint, kept.cMint, std::min(kept.cMintSize, cMintSize));
    }
    return true;
}

// The mask needs one entry for each of the NbRows rows. Kept rows stay in table order.
MiniFrad MiniFrad::GenerateFromMask(const bool* mask, const std::string& name, const std::string& folder) const
{
    std::vector<int64_t> rows;
    for (int64_t r = 0; r < NbRows; ++r)
        if (mask[r])
            rows.push_back(r);
    return GenerateFromRows<int64_t>(rows.data(), static_cast<int64_t>(rows.size()), name, folder);
}

template <typename T>
MiniFrad MiniFrad::GenerateFromRows(const T* rows, int64_t count, const std::string& name,
                                    const std::string& folder) const
{
    MiniFrad out;
    count = std::max<int64_t>(count, 0);
    // The indexes are checked first so that a bad list does not create files in the folder. Either
    // failure returns a table without columns or rows.
    if (!IndexesBelow(rows, count, NbRows) || !out.New(name, folder))
        return out;
    out.NbRows = count;
    out.NbCols = NbCols;
    out.ColNames = ColNames;
    out.ColTypes = ColTypes;
    out.ColSizes = ColSizes;
    out.ColStride = ColStride;
    out.ColOffsets = ColOffsets;
    out.ColFormat = ColFormat;
    out.RowStride = RowStride;
    out.SyncMetadata();
    if (RefusedInMemory(out, count, static_cast<uint64_t>(count * RowStride)))
        return MiniFrad();
    // A resize may report failure yet leave a large enough area (a file never
    // shrinks below one byte): what counts is the room the copy needs.
    out.ResizeCTile(static_cast<uint64_t>(count * RowStride));
    if (out.cTileSize < static_cast<uint64_t>(count * RowStride))
        return MiniFrad();
    uint64_t heapBytes = 0;
    for (int64_t c = 0; c < NbCols; ++c) {
        // A column's start scales with the row count: at column offset 12 it is byte 1200 in a
        // source of 100 rows, but byte 60 in a copy of 5.
        char* dest = out.cTile + count * ColOffsets[c];
        if (BaseType(c) != BaseText) {
            const int32_t stride = ColStride[c];
            const char* from = cTile + NbRows * ColOffsets[c];
            for (int64_t i = 0; i < count; ++i)
                MemCpy(dest + i * stride, from + static_cast<int64_t>(rows[i]) * stride, stride);
            continue;
        }
        // The first pass copies the text cells with their source offsets and adds up the lengths,
        // as the heap size is unknown until the chosen rows have been read.
        for (int64_t i = 0; i < count; ++i) {
            MemCpy(dest + 8 * i, GetCTilePtr(rows[i], c, 0), 8);
            MemCpy(dest + count * 8 + 2 * i, GetCTilePtr(rows[i], c, 1), 2);
            heapBytes += MiniFradCell::Load<uint16_t>(dest + count * 8 + 2 * i);
        }
    }
    if (RefusedInMemory(out, count, heapBytes))
        return MiniFrad();
    out.ResizeCMint(heapBytes);
    if (out.cMintSize < heapBytes)
        return MiniFrad();
    uint64_t at = 0;
    for (int64_t c = 0; c < NbCols; ++c) {
        if (BaseType(c) != BaseText)
            continue;
        char* offsets = out.cTile + count * ColOffsets[c];
        const char* lengths = offsets + count * 8;
        // The offset in the new cell still points into the source heap, so the text must be copied
        // before the offset is overwritten. A repeated row gets its own copy of the text: rows 2,
        // 0, 2 with lengths 3, 5, 3 take 11 bytes at offsets 0, 3 and 8.
        for (int64_t i = 0; i < count; ++i) {
            const uint16_t len = MiniFradCell::Load<uint16_t>(lengths + 2 * i);
            MemCpy(out.cMint + at, cMint + MiniFradCell::Load<uint64_t>(offsets + 8 * i), len);
            MiniFradCell::Store<uint64_t>(offsets + 8 * i, at);
            at += len;
        }
    }
    return out;
}

template <typename T>
MiniFrad MiniFrad::GenerateFromCols(const T* cols, int64_t count, const std::string& name,
                                    const std::string& folder) const
{
    MiniFrad out;
    count = std::max<int64_t>(count, 0);
    // Unchecked text columns are refused because their offsets may point anywhere. Testing this
    // before New again avoids creating files for a list that cannot be copied.
    if (!IndexesBelow(cols, count, NbCols) ||
        !std::all_of(cols, cols + count, [&](T c) { return TextsChecked(static_cast<int64_t>(c)); }) ||
        !out.New(name, folder))
        return out;
    out.NbRows = NbRows;
    out.NbCols = count;
    for (int64_t i = 0; i < count; ++i) {
        out.ColNames.push_back(ColNames[cols[i]]);
        out.ColTypes.push_back(ColTypes[cols[i]]);
        out.ColSizes.push_back(ColSizes[cols[i]]);
        out.ColFormat.push_back(ColFormat[cols[i]]);
    }
    out.SyncMetadata();
    uint64_t heapBytes = 0;
    for (int64_t i = 0; i < count; ++i)
        if (BaseType(cols[i]) == BaseText) {
            const auto [start, end] = GetCMintRange(cols[i]);
            heapBytes += end - start;
        }
    // Whole spans are copied, so the heap size is known from the column ranges and one check
    // covers both areas, where GenerateFromRows needs two.
    if (RefusedInMemory(out, NbRows, static_cast<uint64_t>(NbRows * out.RowStride) + heapBytes))
        return MiniFrad();
    out.ResizeCTile(static_cast<uint64_t>(NbRows * out.RowStride));
    out.ResizeCMint(heapBytes);
    if (out.cTileSize < static_cast<uint64_t>(NbRows * out.RowStride) || out.cMintSize < heapBytes)
        return MiniFrad();
    uint64_t place = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t c = cols[i];
        char* dest = out.cTile + NbRows * out.ColOffsets[i];
        // With the row count unchanged a column moves as one block. A column listed twice also
        // gets its texts twice, which keeps the heap spans from overlapping.
        MemCpy(dest, cTile + NbRows * ColOffsets[c], static_cast<uint64_t>(NbRows * ColStride[c]));
        if (BaseType(c) != BaseText)
            continue;
        const auto [start, end] = GetCMintRange(c);
        MemCpy(out.cMint + place, cMint + start, end - start);
        for (int64_t r = 0; r < NbRows; ++r)
            MiniFradCell::Store<uint64_t>(dest + 8 * r, MiniFradCell::Load<uint64_t>(dest + 8 * r) - start + place);
        place += end - start;
    }
    return out;
}

// The template bodies live in this source file, so callers elsewhere can link only with the index
// types listed here; a further type needs its own line.
template MiniFrad MiniFrad::GenerateFromRows<int>(const int*, int64_t, const std::string&, const std::string&) const;
template MiniFrad MiniFrad::GenerateFromRows<unsigned int>(const unsigned int*, int64_t, const std::string&,
                                                           const std::string&) const;
template MiniFrad MiniFrad::GenerateFromRows<long>(const long*, int64_t, const std::string&, const std::string&) const;
template MiniFrad MiniFrad::GenerateFromCols<int>(const int*, int64_t, const std::string&, const std::string&) const;
template MiniFrad MiniFrad::GenerateFromCols<long>(const long*, int64_t, const std::string&, const std::string&) const;

MiniFrad MiniFrad::CombineToMiniFrad(const MiniFrad& a, const MiniFrad& b, const std::string& name)
{
    MiniFrad out;
    out.New(name);
    // Both areas must have their final size before Combine runs, because it writes through the raw
    // pointers it is given and a later resize could move them.
    out.Set(a.NbRows + b.NbRows, a.ColNames, a.ColTypes, CombineColSizes(a, b));
    out.ResizeCMint(a.cMintSize + b.cMintSize);
    if (!Combine(a, b, out.cTile, out.cMint))
        return MiniFrad();
    // Set cleared the formats, so they are put back afterwards. Both these and the date-time specs
    // come from a; those of b are not used.
    out.ColFormat = a.ColFormat;
    out.ColDateTimeSpecs = a.ColDateTimeSpecs;
    return out;
}

MiniFrad MiniFrad::GenMiniFrad(const std::string& name, const std::vector<int32_t>& types,
                               const std::vector<std::vector<std::string>>& rows, std::vector<std::string> names)
{
    MiniFrad out;
    out.New(name);
    // Only missing names are made up, numbered by position: one name for three types gives that
    // name, Column1 and Column2.
    for (size_t i = names.size(); i < types.size(); ++i)
        names.push_back("Column" + std::to_string(i));
    out.Set(static_cast<int64_t>(rows.size()), std::move(names), types, {});
    if (rows.empty())
        return out;
    bool anyText = false;
    for (int64_t c = 0; c < out.NbCols; ++c)
        anyText |= out.BaseType(c) == BaseText;
    if (anyText)
        out.ResizeCMint(HeapStep);
    uint64_t used = 0;
    IO_Datetimes::DatetimeParser parser;
    static const char nullText[1] = {0};
    // Going column by column, not row by row, is what keeps each text column's texts in one
    // contiguous span in row order.
    for (int64_t c = 0; c < out.NbCols; ++c) {
        const int32_t base = out.BaseType(c);
        if (base == BaseNull)
            continue;
        for (int64_t r = 0; r < out.NbRows; ++r) {
            const auto& row = rows[r];
            const bool has = static_cast<size_t>(c) < row.size();
            if (base != BaseText) {
                if (has)
                    out.WriteCellFromText(c, r, row[c].data(), row[c].size(), parser);
                else
                    out.WriteNullCell(c, r);
                continue;
            }
            const char* text = has ? row[c].data() : nullText;
            // The cut comes before the narrowing: a text of 65536 bytes would otherwise wrap to
            // length 0. A missing entry is stored as the null text of length 1.
            const uint16_t len =
                has ? static_cast<uint16_t>(std::min<size_t>(row[c].size(), MaxTextLength)) : uint16_t{1};
            // The extra step spares a resize for each text. With 10235 bytes used of 10240, a text
            // of 10 bytes grows the heap to 20485.
            if (used + len > out.cMintSize)
                out.ResizeCMint(used + len + HeapStep);
            MemCpy(out.cMint + used, text, len);
            MiniFradCell::Store<uint64_t>(out.GetCTilePtr(r, c, 0), used);
            MiniFradCell::Store<uint16_t>(out.GetCTilePtr(r, c, 1), len);
            used += len;
            // Raises the column's declared size to its longest text; it never lowers it.
            out.ColSizes[c] = std::max<int32_t>(out.ColSizes[c], len);
        }
    }
    // Gives back the unused room, so that the heap ends with the last text.
    out.ResizeCMint(used);
    return out;
}
