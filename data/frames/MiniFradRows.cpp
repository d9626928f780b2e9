// MiniFrad: appending and dropping rows, stacking two tables with equal
// columns, and renaming a table with its files.
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>

namespace fs = std::filesystem;

namespace {
// memmove that accepts the null area of an empty or zero-width table.
void MoveBytes(char* to, const char* from, int64_t length)
{
    // Old and new places of a column can overlap when rows are added or dropped, hence memmove
    // rather than memcpy.
    if (length > 0)
        std::memmove(to, from, static_cast<size_t>(length));
}
} // namespace

// The empty list makes AppendRows treat each new row as having no values. A count of 0 succeeds
// and changes nothing.
bool MiniFrad::IncreaseRows(int64_t count)
{
    if (ReadOnly || count < 0)
        return false;
    // The new rows are null cells: no offset is left for a later edit to follow.
    return AppendRows({}, count);
}

// Makes room for count rows at the end and spreads the columns to their new places. The new cells
// are left unwritten, so the caller must fill them, as AppendRows does.
bool MiniFrad::GrowRows(int64_t count)
{
    // Rows that take no bytes are no rows: a table needs cells to hold them.
    if (ReadOnly || count < 0 || (count > 0 && RowStride <= 0))
        return false;
    const int64_t oldRows = NbRows;
    int64_t newRows = 0, tileBytes = 0;
    // Both the row count and the byte size are checked for overflow before anything is changed.
    if (__builtin_add_overflow(oldRows, count, &newRows) || __builtin_mul_overflow(newRows, RowStride, &tileBytes))
        return false;
    // NbRows changes only after the resize succeeded, so a failure keeps the old row count. The
    // column pointers below are taken from cTile after this call, not before.
    if (!ResizeArea(Area::Tile, static_cast<uint64_t>(tileBytes), true))
        return false;
    NbRows = newRows;
    if (oldRows == 0 || count == 0)
        return true;
    // Column c starts at NbRows * ColOffsets[c]: every column but the first
    // moves up. Last column first, so nothing is overwritten before it moved.
    for (int64_t c = NbCols - 1; c >= 0; --c) {
        // With ColOffsets 0 and 4, growing from 10 to 15 rows moves the second column from byte 40
        // to byte 60.
        char* from = cTile + oldRows * ColOffsets[c];
        char* to = cTile + newRows * ColOffsets[c];
        if (BaseType(c) == BaseText) {
            // A text column holds all its offsets, then all its lengths. The lengths move first,
            // because the offsets at their new place could cover the old lengths.
            MoveBytes(to + newRows * TextStride[0], from + oldRows * TextStride[0], oldRows * TextStride[1]);
            MoveBytes(to, from, oldRows * TextStride[0]);
        } else {
            MoveBytes(to, from, oldRows * ColStride[c]);
        }
    }
    return true;
}

// Drops rows from the end; a count of NbRows or more empties the table. The text heap is not
// compacted here, so the bytes of dropped texts are not reclaimed by this method.
bool MiniFrad::DecreaseRows(int64_t count)
{
    if (ReadOnly || count < 0)
        return false;
    const int64_t oldRows = NbRows;
    if (oldRows - count < 1) {
        NbRows = 0;
        if (!ResizeCTile(0)) {
            // The cells are still in place after a failed resize, so restoring the count restores
            // the table.
            NbRows = oldRows;
            return false;
        }
        return true;
    }
    const int64_t newRows = oldRows - count;
    NbRows = newRows;
    // Columns move down here, so the order is the reverse of GrowRows: first column first, and
    // offsets before lengths.
    for (int64_t c = 0; c < NbCols; ++c) {
        char* from = cTile + oldRows * ColOffsets[c];
        char* to = cTile + newRows * ColOffsets[c];
        if (BaseType(c) == BaseText) {
            MoveBytes(to, from, newRows * TextStride[0]);
            MoveBytes(to + newRows * TextStride[0], from + oldRows * TextStride[0], newRows * TextStride[1]);
        } else {
            MoveBytes(to, from, newRows * ColStride[c]);
        }
    }
    // The shrink comes last, since the loop still reads columns from their old places beyond the
    // new size.
    ResizeCTile(static_cast<uint64_t>(newRows * RowStride));
    return true;
}

bool MiniFrad::AddRow(const std::vector<std::string>& values) { return AppendRows({&values, 1}, 1); }

bool MiniFrad::AddRows(const std::vector<std::vector<std::string>>& rows)
{
    return AppendRows(rows, static_cast<int64_t>(rows.size()));
}

// Appends count rows; rows past the end of the list (all of them for an empty
// list) are null cells.
bool MiniFrad::AppendRows(std::span<const std::vector<std::string>> list, int64_t added)
{
    if (ReadOnly || added < 0)
        return false;
    if (added == 0)
        return true;
    // Static, because the lambda below returns a reference to it.
    static const std::vector<std::string> nullRow;
    auto rows = [&](int64_t i) -> const std::vector<std::string>& {
        return i < static_cast<int64_t>(list.size()) ? list[static_cast<size_t>(i)] : nullRow;
    };
    const int64_t oldRows = NbRows;
    // From here on NbRows includes the new rows and the old cells already sit at their new column
    // positions; oldRows marks where the new cells begin.
    if (!GrowRows(added))
        return false;

    // Gives the heap bytes a value takes, cut to the column size: seven characters in a column of
    // size 5 take 5. Sizing and writing both use it, so the reserved space matches what is
    // written.
    auto textLength = [&](int64_t c, const std::vector<std::string>& row) -> uint16_t {
        if (static_cast<size_t>(c) >= row.size())
            return 1; // the null text
        const int64_t limit = std::clamp<int64_t>(ColSizes[c], 0, MaxTextLength);
        return static_cast<uint16_t>(std::min<int64_t>(static_cast<int64_t>(row[c].size()), limit));
    };

    // Text columns, ordered by where their spans lie in the heap.
    struct Span {
        int64_t col;
        uint64_t start, length, shift, added;
    };
    std::vector<Span> spans;
    for (int64_t c = 0; c < NbCols; ++c) {
        if (BaseType(c) != BaseText)
            continue;
        Span s{c, 0, 0, 0, 0};
        // A column's texts lie together in row order, so the first offset and the end of the last
        // text bound its span. First offset 100, last offset 130 and last length 5 give a length
        // of 35.
        if (oldRows > 0) {
            // The old rows: NbRows already counts the new ones.
            const uint64_t first = MiniFradCell::Load<uint64_t>(cTile + NbRows * ColOffsets[c]);
            const uint64_t lastOffset = MiniFradCell::Load<uint64_t>(cTile + NbRows * ColOffsets[c] + 8 * (oldRows - 1));
            const uint16_t lastLength =
                MiniFradCell::Load<uint16_t>(cTile + NbRows * (ColOffsets[c] + TextStride[0]) + 2 * (oldRows - 1));
            s.start = first;
            s.length = lastOffset + lastLength - first;
        }
        for (int64_t i = 0; i < added; ++i)
            s.added += textLength(c, rows(i));
        spans.push_back(s);
    }
    // Spans with equal starts, such as those of a table that had no rows, keep their column order.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.start < y.start; });
    uint64_t runningEnd = 0;
    uint64_t total = 0;
    for (Span& s : spans) {
        // A span moves up only as far as the ones before it have grown. If spans 0..20 and 20..50
        // gain 5 and 10 bytes, the first stays and now ends at 25, and the second shifts by 5 and
        // ends at 65.
        const uint64_t newStart = std::max(s.start, runningEnd);
        s.shift = newStart - s.start;
        runningEnd = newStart + s.length + s.added;
        total += s.added;
    }
    if (total != 0) {
        if (!ResizeArea(Area::Mint, cMintSize + total, true)) {
            // Takes back the rows GrowRows added, whose cells are not yet written.
            DecreaseRows(added);
            return false;
        }
        // Highest span first, so no span is overwritten before it has moved.
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            const Span& s = *it;
            char* offsets = cTile + NbRows * ColOffsets[s.col];
            char* lengths = offsets + NbRows * TextStride[0];
            if (s.shift != 0) {
                MoveBytes(cMint + s.start + s.shift, cMint + s.start, static_cast<int64_t>(s.length));
                // The offsets must follow their moved bytes; the lengths stay as they are.
                for (int64_t r = 0; r < oldRows; ++r)
                    MiniFradCell::Store<uint64_t>(offsets + 8 * r, MiniFradCell::Load<uint64_t>(offsets + 8 * r) + s.shift);
            }
            // New texts go directly behind the old ones, which keeps the column's span contiguous
            // for the next append.
            uint64_t at = s.start + s.shift + s.length;
            for (int64_t i = 0; i < added; ++i) {
                const auto& row = rows(i);
                const uint16_t len = textLength(s.col, row);
                if (static_cast<size_t>(s.col) < row.size())
                    MemCpy(cMint + at, row[s.col].data(), len);
                else
                    cMint[at] = 0;
                MiniFradCell::Store<uint64_t>(offsets + 8 * (oldRows + i), at);
                MiniFradCell::Store<uint16_t>(lengths + 2 * (oldRows + i), len);
                at += len;
            }
        }
    } else {
        // No bytes are needed when the new texts are all empty; a null would have counted 1. Their
        // offsets still point to the end of the span, so a later append computes the right bounds
        // from the last row.
        for (const Span& s : spans) {
            char* offsets = cTile + NbRows * ColOffsets[s.col];
            for (int64_t i = 0; i < added; ++i) {
                MiniFradCell::Store<uint64_t>(offsets + 8 * (oldRows + i), s.start + s.length);
                MiniFradCell::Store<uint16_t>(offsets + NbRows * TextStride[0] + 2 * (oldRows + i), 0);
            }
        }
    }

    IO_Datetimes::DatetimeParser parser;
    // Fixed-width cells are written last, after the heap resize that could still have undone the
    // new rows.
    for (int64_t c = 0; c < NbCols; ++c) {
        const int32_t base = BaseType(c);
        if (base == BaseText || base == BaseNull)
            continue;
        for (int64_t i = 0; i < added; ++i) {
            const auto& row = rows(i);
            if (static_cast<size_t>(c) < row.size())
                WriteCellFromText(c, oldRows + i, row[c].data(), row[c].size(), parser);
            else
                WriteNullCell(c, oldRows + i);
        }
    }
    return true;
}

// Gives the column sizes of the stacked table: for text the larger of the two, so 10 and 25 give
// 25. An empty result means the columns do not match or there are none.
std::vector<int32_t> MiniFrad::CombineColSizes(const MiniFrad& a, const MiniFrad& b)
{
    if (a.NbCols == 0 || a.NbCols != b.NbCols || a.ColTypes != b.ColTypes || a.ColSizes.size() != b.ColSizes.size())
        return {};
    std::vector<int32_t> sizes = a.ColSizes;
    for (size_t c = 0; c < sizes.size(); ++c)
        if (ColumnBaseTypeOf(a.ColTypes[c]) == BaseText)
            sizes[c] = std::max(a.ColSizes[c], b.ColSizes[c]);
    return sizes;
}

// Writes a's rows followed by b's into memory the caller provides: cells needs the row stride
// times both row counts, and texts needs room for the text spans of both tables.
bool MiniFrad::Combine(const MiniFrad& a, const MiniFrad& b, char* cells, char* texts)
{
    if (a.NbCols != b.NbCols || a.ColNames != b.ColNames || a.ColTypes != b.ColTypes || a.ColFormat != b.ColFormat)
        return false;
    if (a.NbCols == 0)
        return true;
    const int64_t n = a.NbRows + b.NbRows;
    uint64_t place = 0;
    for (int64_t c = 0; c < a.NbCols; ++c) {
        // Columns are placed by the combined row count n, while each source is addressed by its
        // own row count.
        char* dest = cells + n * a.ColOffsets[c];
        const char* fromA = a.cTile + a.NbRows * a.ColOffsets[c];
        const char* fromB = b.cTile + b.NbRows * b.ColOffsets[c];
        if (a.BaseType(c) != BaseText) {
            MemCpy(dest, a.NbRows ? fromA : nullptr, a.NbRows * a.ColStride[c]);
            MemCpy(dest + a.NbRows * a.ColStride[c], b.NbRows ? fromB : nullptr, b.NbRows * b.ColStride[c]);
            continue;
        }
        MemCpy(dest, a.NbRows ? fromA : nullptr, a.NbRows * TextStride[0]);
        MemCpy(dest + a.NbRows * TextStride[0], b.NbRows ? fromB : nullptr, b.NbRows * TextStride[0]);
        char* lengths = dest + n * TextStride[0];
        MemCpy(lengths, a.NbRows ? fromA + a.NbRows * TextStride[0] : nullptr, a.NbRows * TextStride[1]);
        MemCpy(lengths + a.NbRows * TextStride[1], b.NbRows ? fromB + b.NbRows * TextStride[0] : nullptr,
               b.NbRows * TextStride[1]);
        const auto [aStart, aEnd] = a.GetCMintRange(c);
        const auto [bStart, bEnd] = b.GetCMintRange(c);
        // The two spans are packed one after the other at place, whatever their positions in the
        // source heaps.
        MemCpy(texts + place, a.cMint ? a.cMint + aStart : nullptr, aEnd - aStart);
        MemCpy(texts + place + (aEnd - aStart), b.cMint ? b.cMint + bStart : nullptr, bEnd - bStart);
        for (int64_t r = 0; r < n; ++r) {
            const bool fromFirst = r < a.NbRows;
            const uint64_t offset = MiniFradCell::Load<uint64_t>(dest + 8 * r);
            // Offsets are rebased from the source span to the packed one. With place 200, a's span
            // 100..140 and b's 30..50, offset 110 of a becomes 210 and offset 35 of b becomes 245;
            // place then advances to 260.
            const uint64_t moved = fromFirst ? offset - aStart + place : offset - bStart + place + (aEnd - aStart);
            MiniFradCell::Store<uint64_t>(dest + 8 * r, moved);
        }
        place += (aEnd - aStart) + (bEnd - bStart);
    }
    return true;
}

bool MiniFrad::CombineToByteStream(ByteStream& stream, const MiniFrad& a, const MiniFrad& b, const std::string& name)
{
    MiniFrad combined;
    combined.NbCols = a.NbCols;
    combined.ColNames = a.ColNames;
    combined.ColTypes = a.ColTypes;
    combined.ColFormat = a.ColFormat;
    // The row count and both sizes are set before linking, and Combine then writes straight into
    // the linked areas through cTile and cMint.
    combined.NbRows = a.NbRows + b.NbRows;
    combined.ColSizes = CombineColSizes(a, b);
    combined.cTileSize = a.cTileSize + b.cTileSize;
    combined.cMintSize = a.cMintSize + b.cMintSize;
    combined.SyncMetadata();
    if (!combined.LinkToByteStream(stream, name))
        return false;
    return Combine(a, b, combined.cTile, combined.cMint);
}

// In memory only the labels change. With file storage both files are moved and reopened; other
// storage modes are left untouched.
void MiniFrad::Rename(const std::string& name, const std::string& folder)
{
    if (StorageMode == StorageMemory) {
        Name = name;
        Folder = folder;
        return;
    }
    if (StorageMode != StorageFiles)
        return;
    // The paths are read before the files are closed and their state is cleared.
    const std::string oldTile = cTileFile.GetPath();
    const std::string oldMint = cMintFile.GetPath();
    cTileFile.ClearAll();
    cMintFile.ClearAll();
    // These pointed into the data of the files just closed.
    cTile = cMint = nullptr;
    cTileSize = cMintSize = 0;
    const std::string newTile = (fs::path(folder) / (name + ".cTile")).string();
    const std::string newMint = (fs::path(folder) / (name + ".cMint")).string();
    auto move = [](const std::string& from, const std::string& to) {
        // The error code keeps a refused rename from throwing, so the copy can be tried. The copy
        // and the removal do throw on failure.
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) {
            // Across file systems a rename is refused: copy, then remove.
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::remove(from);
        }
    };
    try {
        move(oldTile, newTile);
        move(oldMint, newMint);
    } catch (...) {
        // A failed move leaves the table cleared, and the caller gets the exception. Name and
        // Folder are assigned only once both moves have succeeded.
        Clear();
        throw;
    }
    Name = name;
    Folder = folder;
    const std::string access = ReadOnly ? "r" : "w";
    const bool ok = cTileFile.OpenFile(newTile, access, AppCore::FileContent::Binary) &&
                    cMintFile.OpenFile(newMint, access, AppCore::FileContent::Binary);
    if (!ok) {
        Clear();
        return;
    }
    // Pointers and sizes are taken anew from the reopened files, as the old ones were dropped
    // above.
    cTile = cTileFile.GetData();
    cTileSize = cTileFile.GetFileSize();
    cMint = cMintFile.GetData();
    cMintSize = cMintFile.GetFileSize();
}
