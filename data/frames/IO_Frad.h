// IO_Frad: the reader of a stored dataframe. Connects to a data sheet's
// ".cTile", ".cMint", ".cSort" and ".cFilt" files, maps view rows to stored
// rows and reads cells as raw text, formatted text, slots and numbers.
#pragma once

#include "core/system/FileEngine.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnFormat.h"
#include "data/frames/FradSeams.h"
#include "data/values/IO_Datetimes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// File layout, in the folder F with the base name N (no headers, little-endian):
//   N.cTile  the columns one after another; column c takes NbRows * stride[c]
//            bytes from NbRows * offset[c]. A fixed-width column holds its
//            cells row after row; a text column the NbRows 64-bit heap offsets,
//            then the NbRows 16-bit lengths (stride 10).
//   N.cMint  the text bytes, column after column, row after row.
//   N.cSort  NbRows 32-bit rows in ascending order of the current sort.
//   N.cFilt  32-bit visible entries: rows without a sort, sort positions with one.
//   temp/N.cSort  scratch copy of the sort index.
//
// Row words: a stored row is a row of N.cTile; a view row is what a pane
// shows (through sort and filter, see ConvertCoord); a position is an index
// into N.cSort, N.cFilt or a row list.
//
// Locking: Connect, Clear and FillTile hold TileMutex. Every other read takes
// no lock and may run on many threads at once while nobody connects, clears,
// sorts or filters the reader. Reads never run past a file: a cell outside the
// cell file or a text outside the heap reads "ERROR" (copies leave its slot
// untouched).
class IO_Frad {
public:
    enum NullConversion : int32_t {
        NullAsZero = 0, // the callback receives 0
        SkipNull = 1,   // no call; the position still advances
        StopOnNull = 2, // stop and return false (any other value too)
    };

    bool HasMediaCol = false;
    AppCore::FileEngine TileFile;
    AppCore::FileEngine SortFile;
    AppCore::FileEngine SortBackupFile;
    AppCore::FileEngine FilterFile;
    AppCore::FileEngine MintFile;
    std::string Folder;
    uint64_t FilterListMaxLen = 20;
    std::string SheetName;
    std::string FileName;
    uint64_t NbCols = 0;
    uint64_t NbRows = 0;
    uint64_t NbFilteredRows = 0;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    std::vector<int32_t> ColSizes;
    std::vector<int32_t> ColStrides;
    std::vector<int32_t> ColOffsets;
    std::vector<ColumnFormat> ColFormats;
    IO_Datetimes::DateTimeSpec DefaultDateTimeSpec;
    std::vector<IO_Datetimes::DateTimeSpec> ColDateTimeSpecs;
    int64_t RowStride = 0;
    int32_t SortState = 0;
    int32_t FilterActive = 0;
    int32_t TextOffsetWidth = 8;
    int32_t TextLengthWidth = 2;
    // The filter value list: 32-bit stored rows, one per distinct value of
    // FilterListColumn, built by the column operations.
    std::unique_ptr<AppCore::CharBuffer> FilterList;
    uint64_t FilterListCount = 0;
    bool FilterUICanDraw = false;
    std::vector<int32_t> FilterListChecks;
    int32_t FilterListColumn = 0;
    std::vector<std::string> SearchTerms;
    int32_t SearchColumn = 0;
    std::mutex TileMutex;

    // Reads the folder, the engine choice and the filter-list text length
    // from the application hub.
    IO_Frad();
    IO_Frad(const std::string& folder, bool mapped, uint32_t filterListTextLength);
    ~IO_Frad() = default;
    IO_Frad(const IO_Frad&) = delete;
    IO_Frad& operator=(const IO_Frad&) = delete;

    // ---- Connection ----

    // Connects to the configuration's dataframe, replacing any previous
    // connection. Null or a configuration without columns: nothing changes.
    // Any failure prints one "IO_Frad" line and leaves the reader unconnected;
    // the configuration itself is never changed.
    void Connect(const FradSource* source);
    template <class Config>
    void Connect(const Config* config)
    {
        if (!config || config->NbCols == 0)
            return;
        FradSource source = FradSource::From(*config);
        Connect(&source);
    }
    // The cell file exists; prints the out-of-sync line when the configuration
    // describes a dataframe whose cell file is gone.
    bool ValidFRAD(const FradSource* source);
    template <class Config>
    bool ValidFRAD(const Config* config)
    {
        if (!config)
            return false;
        FradSource source = FradSource::From(*config);
        return ValidFRAD(&source);
    }
    bool IsConnected() const { return TileFile.GetData() != nullptr && NbCols > 0; }
    void Clear();

    // Visible rows: NbFilteredRows while the filter is on, else NbRows.
    uint64_t GetNbRows() const;
    // View row -> stored row. False (row unchanged) for a negative or
    // out-of-range row or column, or an index entry outside its file.
    bool ConvertCoord(int64_t& row, int64_t col) const;
    // Byte range of the column in the cell file; (0, 0) for a bad column.
    std::pair<uint64_t, uint64_t> GetFradRange(uint64_t col) const;
    // Heap range spanned by a text column's texts; (0, 0) for other columns,
    // no rows, or cells outside the cell file.
    std::pair<uint64_t, uint64_t> GetMintFileRange(uint64_t col) const;
    uint64_t GetMintFileStart(uint64_t col) const;
    bool HasTextCol() const;
    // Copies one file ('i' cells, 'm' texts, 's' sort, 'f' filter) to the
    // project's temporary folder as name + extension; other letters do nothing.
    void CopyFileToTemp(const std::string& name, char letter) const;

    // ---- Cells as text (stored rows) ----

    // Numbers: "ERROR" outside the table or cell file, "NULL" for nulls.
    // Texts: "" outside the table, "ERROR" for a broken heap reference.
    std::string ParseDF(uint64_t row, uint64_t col) const;
    std::vector<std::string> GetRowString(uint64_t row) const;
    // Entry of the filter value list, cut to FilterListMaxLen bytes plus "...".
    std::string GetFilterUIListRecord(uint64_t index) const;
    // Display text and colour index through the column's format code or
    // date-time pattern.
    void GetFormattedCell(uint64_t row, uint64_t col, std::string& text, int& colour) const;

    // ---- Tiles (view rows) ----

    void FillTile(uint64_t firstRow, int height, std::vector<std::vector<std::string>>& tile);
    void FillTile(uint64_t firstRow, int height, std::vector<std::vector<std::pair<std::string, int>>>& tile);

    // ---- Slots ----
    // A fixed-width column gets ColSizes[col] bytes per slot, as stored. A text
    // column gets text slots of width w (ColSizes[col] when w < 1) holding the
    // first bytes of the text without terminator, or, with w == 10 and info
    // set, 10-byte slots of heap offset and length. Empty texts write nothing.
    // Callers size dst for (end - start) slots.

    // Stored rows start..end-1.
    void CopyToBuffer(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const;
    // Positions start..end-1 read as sort[i], filt[i] and sort[filt[i]].
    void CopyToBufferS(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const;
    void CopyToBufferF(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const;
    void CopyToBufferSF(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info) const;
    // 64-bit float cells as 32-bit floats, one per position; the last two
    // arguments are not used.
    void CopyConvertToBufferS(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const;
    void CopyConvertToBufferF(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const;
    void CopyConvertToBufferSF(float* dst, uint64_t start, uint64_t end, uint64_t col, int, int) const;
    // One slot per listed stored row; no info form.
    void CopyRowsToBuffer(char* dst, const std::vector<uint32_t>& rows, uint64_t col, int w) const;

    // Heap offsets (8 bytes each) and lengths (2 bytes each) of a text column.
    void GetTextInfo(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const;
    void GetTextInfoS(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const;
    void GetTextInfoF(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const;
    void GetTextInfoSF(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col) const;
    void GetRowsTextInfo(uint64_t* offsets, uint16_t* lengths, const std::vector<uint32_t>& rows,
                         uint64_t col) const;

    // Slots (info form for text) of positions start..end-1 in the stored
    // order of the active index files; empty, with one printed line, for a
    // bad range or column.
    std::vector<char> CopyToVectorInternal(int64_t start, int64_t end, int64_t col) const;

    // One slot to text: integers in decimal, floats with six decimals, texts
    // from an info slot. False for nulls and the NULL base type.
    bool ParseTo(const char* slot, int32_t typeId, std::string& out) const;
    // The whole text of an info slot as a number (leading blanks, sign,
    // decimal or 0x hexadecimal, inf, nan). False for the null text, the
    // empty text, any other text and, in the integer form, a value that
    // truncates to 0x8000000000000000 (out of range and NaN included).
    bool ParseFromStringHelper(const char* slot, int64_t& out) const;
    bool ParseFromStringHelper(const char* slot, double& out) const;

    // Delivers view rows min(a,b)..max(a,b)-1 of a column to the callback as
    // (position from 0, value). False for a bad range or column, or a cell
    // without value under StopOnNull.
    template <typename V>
    bool CopyToCallbackT(const std::function<void(uint64_t, V)>& callback, int64_t a, int64_t b, int64_t col,
                         NullConversion nulls) const;

private:
    enum class Walk { Stored, Sort, Filter, SortFilter };
    // width bytes from address lie within a file of size bytes.
    static bool InFile(uint64_t address, uint64_t width, uint64_t size)
    {
        return address <= size && width <= size - address;
    }
    enum class TextCell { Outside, Empty, Broken, Null, Text };

    // Closes the files and forgets the dataframe; the filter value list and
    // the search members stay. TileMutex is held by the caller.
    void Disconnect();
    bool IndexEntry(const AppCore::FileEngine& file, uint64_t index, uint64_t& out) const;
    bool PositionToStored(Walk walk, uint64_t position, uint64_t& row) const;
    bool ViewToStored(uint64_t viewRow, uint64_t& row) const;
    int32_t BaseTypeOf(uint64_t col) const;
    // The width bytes of a fixed-width cell, or null outside the cell file.
    const char* FixedCell(uint64_t row, uint64_t col, uint64_t width) const;
    // offset is UnreadableOffset when its word lies outside the cell file.
    static constexpr uint64_t UnreadableOffset = UINT64_MAX;
    TextCell ReadTextCell(uint64_t row, uint64_t col, const char*& bytes, uint16_t& length,
                          uint64_t& offset) const;
    // "" outside the table or for the empty text, "ERROR", "NULL" or the text.
    static std::string TextCellText(TextCell cell, const char* bytes, uint16_t length);
    // Text bytes of an info slot; null when the slot's range leaves the heap.
    const char* SlotText(const char* slot, uint16_t& length) const;
    // The whole text of an info slot as a number; false for null and empty texts.
    bool SlotNumber(const char* slot, double& value) const;
    // fill(stored row, column, cell) for every cell of the visible rows.
    template <class Cell, class Fill>
    void FillTileWith(uint64_t firstRow, int height, std::vector<std::vector<Cell>>& tile, Cell blank, Fill fill);
    void CopySlots(char* dst, uint64_t start, uint64_t end, uint64_t col, int w, bool info, Walk walk,
                   const uint32_t* rows) const;
    void CopyConverted(float* dst, uint64_t start, uint64_t end, uint64_t col, Walk walk) const;
    void CopyTextInfo(uint64_t* offsets, uint16_t* lengths, uint64_t start, uint64_t end, uint64_t col, Walk walk,
                      const uint32_t* rows) const;
};

// The reader of the data sheet pane showing the configuration's sheet
// (owned = false), else a new reader connected to it that the caller deletes
// (owned = true). Null for a null configuration.
IO_Frad* GetFradPointer(const FradSource* source, bool& owned);
template <class Config>
IO_Frad* GetFradPointer(const Config* config, bool& owned)
{
    if (!config)
        return nullptr;
    FradSource source = FradSource::From(*config);
    return GetFradPointer(&source, owned);
}
