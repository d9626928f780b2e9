// MiniFrad byte-stream form: the records of a table, row views with rebased
// texts, pre-allocation, linking a table to a stream, and loading.
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <cstring>

namespace {

// Records 2 to 7: counts and the column lists.
void AddCountRecords(ByteStream& stream, const MiniFrad& table, int64_t rows)
{
    // The row count is a parameter because a view writes the number of rows it holds, not the
    // table's.
    stream.AddInt64("NbCols", table.NbCols);
    stream.AddInt64("NbRows", rows);
    stream.AddStringVector("ColNames", table.ColNames);
    stream.AddInt32Vector("ColTypes", table.ColTypes);
    stream.AddInt32Vector("ColSizes", table.ColSizes);
    // Each format becomes a small stream of its own, nested in one record; Load also accepts a
    // plain list of code strings under this name.
    std::vector<ByteStream> formats;
    formats.reserve(table.ColFormat.size());
    for (const ColumnFormat& format : table.ColFormat)
        formats.push_back(format.ToByteStream());
    stream.AddStreamVector("ColFormat", formats);
}

// Records 1 to 7: the name, then the counts and column lists.
void AddColumnRecords(ByteStream& stream, const MiniFrad& table, const std::string& name, int64_t rows)
{
    stream.AddString("Name", name.empty() ? table.Name : name);
    AddCountRecords(stream, table, rows);
}

bool WritesInPlace(const ByteStream& stream)
{
    // In these modes adding a record can move earlier ones, so pointers into the stream must be
    // fetched again afterwards. Load also uses this test to decide whether a table can be edited
    // inside its stream.
    return stream.GetMode() == StreamMode::InPlaceBuffer || stream.GetMode() == StreamMode::InPlaceFile ||
           stream.GetMode() == StreamMode::InPlaceMemory;
}

} // namespace

void MiniFrad::AddToByteStream(ByteStream& stream, const std::string& name) const
{
    AddColumnRecords(stream, *this, name, NbRows);
    stream.AddBuffer("cTile", cTile, cTileSize);
    stream.AddBuffer("cMint", cMint, cMintSize);
}

void MiniFrad::AddColumnsToByteStream(ByteStream& stream, const std::string& name) const
{
    AddColumnRecords(stream, *this, name, NbRows);
}

ByteStream MiniFrad::ToByteStream(const std::string& name, const std::string& path) const
{
    ByteStream stream;
    // With a path, the whole record layout is reserved there first and AddToByteStream then fills
    // it. Without one, the stream is simply built up record by record.
    if (!path.empty())
        stream.PreAllocate(PreAllocateInfo(name), path);
    AddToByteStream(stream, name);
    return stream;
}

// Must list the same records in the same order as AddToByteStream writes them, with matching
// sizes; a record added in one place has to be added in the other.
ByteStream::PreAllocateList MiniFrad::PreAllocateInfo(const std::string& name) const
{
    // Sixteen bytes, eight more per name, then the characters: the names "ab" and "cde" take 16 +
    // 16 + 5 = 37.
    uint64_t namesSize = 16 + 8 * ColNames.size();
    for (const std::string& n : ColNames)
        namesSize += n.size();
    uint64_t formatsSize = 16 + 8 * ColFormat.size();
    for (const ColumnFormat& format : ColFormat)
        formatsSize += format.StreamSize();
    return {
        {"Name", dt_string, (name.empty() ? Name : name).size()},
        {"NbCols", dt_int64, 0},
        {"NbRows", dt_int64, 0},
        {"ColNames", dt_string_vector, namesSize},
        {"ColTypes", dt_int32_vector, 8 + 4 * ColTypes.size()},
        {"ColSizes", dt_int32_vector, 8 + 4 * ColSizes.size()},
        {"ColFormat", dt_stream_vector, formatsSize},
        {"cTile", dt_buffer, cTileSize},
        {"cMint", dt_buffer, cMintSize},
    };
}

// Writes a row range as a complete table of its own. The first pass copies the cells and adds up
// the text spans; only then is the heap's size known, so it is reserved next and a second pass
// copies the texts and rebases their offsets.
void MiniFrad::AddViewToByteStream(int64_t startRow, int64_t endRow, ByteStream& stream, const std::string& name) const
{
    // Bounds may come in either order and past the table; the end is exclusive. With 10 rows, a
    // call with 12 and 7 becomes rows 7 up to 10, a count of 3.
    if (endRow < startRow)
        std::swap(startRow, endRow);
    startRow = std::clamp<int64_t>(startRow, 0, NbRows);
    endRow = std::clamp<int64_t>(endRow, startRow, NbRows);
    const int64_t count = endRow - startRow;
    AddColumnRecords(stream, *this, name, count);
    stream.AddInt64("ViewStart", startRow);
    stream.AddInt64("NbRowsTotal", NbRows);
    // An empty view still gets both area records, so a reader finds the same set of records as in
    // a filled one.
    if (count < 1) {
        stream.AddBuffer("cTile", nullptr, 0);
        stream.AddBuffer("cMint", nullptr, 0);
        return;
    }
    char* cells = stream.AddBuffer("cTile", static_cast<uint64_t>(count * RowStride));
    if (!cells)
        return;
    // Heap position of each text column in the view: spans one after another.
    std::vector<uint64_t> place(NbCols, 0);
    uint64_t total = 0;
    bool anyText = false;
    for (int64_t c = 0; c < NbCols; ++c) {
        // Columns are stored whole, so a column's place in the view depends on the view's own row
        // count, not the table's.
        char* dest = cells + count * ColOffsets[c];
        if (BaseType(c) != BaseText) {
            MemCpy(dest, GetCTilePtr(startRow, c, 0), static_cast<uint64_t>(count * ColStride[c]));
            continue;
        }
        anyText = true;
        // A text column consists of two blocks, one after the other. Each is copied separately
        // because the second starts at a different distance in a shorter table.
        MemCpy(dest, GetCTilePtr(startRow, c, 0), static_cast<uint64_t>(count * TextStride[0]));
        MemCpy(dest + count * TextStride[0], GetCTilePtr(startRow, c, 1), static_cast<uint64_t>(count * TextStride[1]));
        place[c] = total;
        // GetCMintRange takes the last row inclusively, hence endRow - 1.
        const auto [start, end] = GetCMintRange(c, startRow, endRow - 1);
        total += end - start;
    }
    if (!anyText) {
        stream.AddBuffer("cMint", nullptr, 0);
        return;
    }
    char* texts = stream.AddBuffer("cMint", total);
    // Reserving the heap may move the cell record in an in-place stream.
    uint64_t cellBytes = 0;
    cells = stream.GetBufferPtr("cTile", cellBytes);
    // A missing heap pointer is accepted when there are no text bytes to copy, as when every text
    // in the view is empty.
    if ((!texts && total > 0) || !cells)
        return;
    for (int64_t c = 0; c < NbCols; ++c) {
        if (BaseType(c) != BaseText)
            continue;
        const auto [start, end] = GetCMintRange(c, startRow, endRow - 1);
        MemCpy(texts + place[c], cMint + start, end - start);
        char* offsets = cells + count * ColOffsets[c];
        for (int64_t r = 0; r < count; ++r) {
            // Stored offsets count from the start of the table's heap and must count from the
            // start of the view's. With a span starting at 500 and placed at 30, offset 520
            // becomes 520 - 500 + 30 = 50. The values go through byte copies because the block
            // need not be aligned: after a 4-byte column of 3 rows it starts at byte 12.
            const uint64_t offset = MiniFradCell::Load<uint64_t>(offsets + 8 * r) - start + place[c];
            std::memcpy(offsets + 8 * r, &offset, 8);
        }
    }
}

ByteStream MiniFrad::GetViewByteStream(int64_t startRow, int64_t endRow, const std::string& name) const
{
    ByteStream stream;
    AddViewToByteStream(startRow, endRow, stream, name);
    return stream;
}

// Moves the table's areas into records of the given stream. Room is reserved by size alone and
// this method copies no cells into it. The table then points into the stream, which must outlive
// it.
bool MiniFrad::LinkToByteStream(ByteStream& stream, const std::string& name)
{
    // The strides and offsets are brought up to date before validation, and a table that fails
    // leaves the stream untouched.
    SyncMetadata();
    if (!Validate(false))
        return false;
    AddColumnRecords(stream, *this, name, NbRows);
    char* cells = stream.AddBuffer("cTile", cTileSize);
    char* texts = stream.AddBuffer("cMint", cMintSize);
    cTile = cells;
    cMint = texts;
    if (WritesInPlace(stream)) {
        // Reserving the heap record may have moved the cell record.
        cTile = stream.GetBufferPtr("cTile", cTileSize);
        ReadOnly = false;
    } else {
        ReadOnly = true;
    }
    // The table's own buffers are no longer its areas.
    cTileBuffer.Clear();
    cMintBuffer.Clear();
    Initialised = true;
    StorageMode = StorageByteStream;
    return true;
}

void MiniFrad::SyncByteStream()
{
    // Only a writable table tied to a stream has anything to write back. The name record is left
    // as it is; just the counts and column lists are rewritten.
    if (ReadOnly || StorageMode != StorageByteStream || !LinkedStream)
        return;
    AddCountRecords(*LinkedStream, *this, NbRows);
    // Rewriting records of an in-place stream can move the area records.
    RefreshFromStream();
}

// Takes a table from a stream in one of three ways: as a read-only view, as an editable table
// inside an in-place stream, or as a copy in its own buffers. In the first two the stream must
// stay alive as long as the table uses it.
bool MiniFrad::Load(ByteStream* stream, bool view)
{
    // The formats are appended further down, so those of an earlier table must be gone first.
    if (Initialised)
        Clear();
    if (!stream)
        return false;
    stream->GetString("Name", Name);
    stream->GetInt64("NbCols", NbCols);
    stream->GetInt64("NbRows", NbRows);
    stream->GetStringVector("ColNames", ColNames);
    std::vector<ByteStream> formats;
    std::vector<std::string> codes;
    // The record may hold nested format streams or, in the other form, bare code strings; the
    // latter fill only Code and leave the other fields at their defaults.
    if (stream->GetStreamVector("ColFormat", formats)) {
        for (const ByteStream& format : formats)
            ColFormat.push_back(ColumnFormat::FromByteStream(format));
    } else if (stream->GetStringVector("ColFormat", codes)) {
        for (std::string& code : codes) {
            ColFormat.emplace_back();
            ColFormat.back().Code = std::move(code);
        }
    }
    stream->GetInt32Vector("ColTypes", ColTypes);
    stream->GetInt32Vector("ColSizes", ColSizes);

    // Untrusted counts: check them before they size anything.
    bool sane = NbCols >= 0 && NbRows >= 0 && static_cast<uint64_t>(NbCols) == ColNames.size() &&
                static_cast<uint64_t>(NbCols) <= ColTypes.size();
    // Type ids index a lookup table in SyncMetadata, so each one is checked before that runs.
    for (int64_t c = 0; sane && c < NbCols; ++c)
        sane = IsColumnTypeId(ColTypes[c]);
    if (!sane) {
        Clear();
        return false;
    }
    // A stream without formats gets one default entry per column, so that ColFormat can be indexed
    // by column.
    if (ColFormat.empty())
        ColFormat.resize(NbCols);

    if (view) {
        ReadOnly = true;
        StorageMode = StorageByteStream;
        cTile = stream->GetBufferPtr("cTile", cTileSize);
        cMint = stream->GetBufferPtr("cMint", cMintSize);
    } else if (WritesInPlace(*stream) && !stream->IsView()) {
        ReadOnly = false;
        StorageMode = StorageByteStream;
        LinkedStream = stream;
        RefreshFromStream();
    } else {
        ReadOnly = false;
        StorageMode = StorageMemory;
        uint64_t tileBytes = 0, mintBytes = 0;
        const char* tile = stream->GetBufferPtr("cTile", tileBytes);
        const char* mint = stream->GetBufferPtr("cMint", mintBytes);
        // The buffers are sized before copying, and the area pointers are taken only after that,
        // since resizing determines where the data lies.
        cTileBuffer.Resize(tileBytes);
        cMintBuffer.Resize(mintBytes);
        MemCpy(cTileBuffer.data, tile, tileBytes);
        MemCpy(cMintBuffer.data, mint, mintBytes);
        cTile = cTileBuffer.data;
        cTileSize = tileBytes;
        cMint = cMintBuffer.data;
        cMintSize = mintBytes;
    }
    // Strides and offsets are not stored in the stream, so they are derived here, before Validate
    // examines the table with its areas in place.
    SyncMetadata();
    if (!Validate(true)) {
        Clear();
        return false;
    }
    Initialised = true;
    return true;
}
