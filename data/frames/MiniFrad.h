// MiniFrad: the in-memory dataframe. Named, typed columns in the stored
// dataframe cell layout, kept in memory buffers, two mapped files or the
// records of a ByteStream, with cell conversions, row and column editing.
#pragma once

#include "core/system/FileEngine.h"
#include "core/basics/VectorTools.h"
#include "core/system/ch_Tools.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnFormat.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Datetimes.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Stand-in for the sheet registry's data-sheet configuration (Blocks::DataSConfig):
// only the fields the table reads and writes. data/ may not include sheets/,
// so the table takes any record with these fields through the templates of
// MiniFrad::Load and MiniFrad::WriteToConfig, which copy them into this one.
struct DataSheetColumns {
    std::string Name;     // sheet name
    std::string FradName; // base name of the dataframe files when it differs from Name
    int64_t NbCols = 0;
    int64_t NbRows = 0;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    std::vector<int32_t> ColSizes;
    std::vector<ColumnFormat> ColFormat;

    template <class Config> static DataSheetColumns From(const Config& config)
    {
        DataSheetColumns columns;
        columns.Name = config.Name;
        columns.FradName = config.FradName;
        columns.NbCols = static_cast<int64_t>(config.NbCols);
        columns.NbRows = static_cast<int64_t>(config.NbRows);
        columns.ColNames.assign(config.ColNames.begin(), config.ColNames.end());
        columns.ColTypes.assign(config.ColTypes.begin(), config.ColTypes.end());
        columns.ColSizes.assign(config.ColSizes.begin(), config.ColSizes.end());
        columns.ColFormat.assign(config.ColFormat.begin(), config.ColFormat.end());
        return columns;
    }
};

// Where the two byte areas of a table live.
enum MiniFradStorage : int32_t {
    StorageNone = 0,
    StorageMemory = 1,     // cTileBuffer and cMintBuffer
    StorageByteStream = 2, // the "cTile" and "cMint" buffer records of a stream
    StorageFiles = 3,      // Folder/Name.cTile and Folder/Name.cMint, mapped
};

// Cell layout. The cell area ("cTile") holds the columns one after another:
// column c takes NbRows * ColStride[c] bytes from NbRows * ColOffsets[c]. A
// fixed-width column holds its cells row after row; a text column holds the
// NbRows 64-bit heap offsets, then the NbRows 16-bit lengths. A text's bytes
// are cMint[offset, offset + length). Each text column's texts form one
// contiguous span of the heap in row order, and spans never overlap; every
// writer keeps that. Nulls: see ColumnTypes.h; the null text is length 1
// holding byte 0, length 0 is the empty text.
//
// No locks: many threads may read a table, one changes it. Pointer getters
// take (row, col); conversions and cell edits take (col, row).
class MiniFrad {
public:
    uint64_t cTileSize = 0;
    uint64_t cMintSize = 0;
    char* cTile = nullptr; // not owned by this member
    char* cMint = nullptr;
    std::string Name;
    std::string Folder;
    int64_t NbCols = 0;
    int64_t NbRows = 0;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes; // indexes into column_types_lookup
    std::vector<int32_t> ColSizes; // cell width, or the maximum text length of a text column
    std::vector<ColumnFormat> ColFormat;
    std::vector<int32_t> ColStride;
    std::vector<int32_t> ColOffsets;
    int64_t RowStride = 0;
    bool Initialised = false;
    bool ReadOnly = false;
    std::vector<IO_Datetimes::DateTimeSpec> ColDateTimeSpecs;
    int32_t StorageMode = StorageNone;
    // In StorageMemory the buffers may be larger than the areas (room to grow).
    AppCore::CharBuffer cTileBuffer;
    AppCore::CharBuffer cMintBuffer;
    ByteStream* LinkedStream = nullptr; // not owned
    AppCore::FileEngine cTileFile{false};
    AppCore::FileEngine cMintFile{false};
    // Text columns whose texts were not checked as the table was loaded (see
    // the Load that names its columns); empty when every column was.
    std::vector<bool> UncheckedTexts;

    // Widths of a text cell's heap offset and length.
    static constexpr int32_t TextStride[2] = {8, 2};
    static constexpr int32_t MaxTextLength = 65535;

    MiniFrad();
    MiniFrad(MiniFrad&& other) noexcept;
    MiniFrad& operator=(MiniFrad&& other) noexcept;
    MiniFrad(const MiniFrad&) = delete;
    MiniFrad& operator=(const MiniFrad&) = delete;
    ~MiniFrad();

    // ---- Table, storage and addressing ----

    void Clear();
    // Starts an empty table in memory.
    void New(const std::string& name);
    // Starts an empty table over two new 1-byte files in folder when that
    // exists, else in memory. False, table left empty, when the folder exists
    // but the files cannot be created.
    bool New(const std::string& name, const std::string& folder);
    // Resize an area in the current storage; false on a read-only table.
    bool ResizeCTile(uint64_t size);
    bool ResizeCMint(uint64_t size);
    // part 1 selects a text cell's length word, any other part its offset word.
    char* GetCTilePtr(int64_t row, int64_t col, int part = 0) const;
    // The text's first heap byte and its length; null for a non-text column
    // or out of range, and for a text reaching past the heap.
    char* GetCMintPtr(int64_t row, int64_t col, uint16_t& length) const;
    // Heap bytes [start, end) spanned by the column's texts of rows first..last
    // ({0, 0} for a column without checked texts).
    std::pair<uint64_t, uint64_t> GetCMintRange(int64_t col, int64_t first, int64_t last) const;
    std::pair<uint64_t, uint64_t> GetCMintRange(int64_t col) const;
    // (cell bytes, heap bytes) of the inclusive row range: the size of its view.
    std::pair<uint64_t, uint64_t> GetSize(int64_t startRow, int64_t endRow) const;
    // Shallow: counts and sizes. Deep: also type ids and every text inside the heap.
    bool Validate(bool deep) const;
    // False for a text column a narrowed load left unchecked: its cells may
    // point anywhere and must not be read (its heap range is empty, a copy
    // of it is refused).
    bool TextsChecked(int64_t col) const
    {
        return col < 0 || static_cast<uint64_t>(col) >= UncheckedTexts.size() || !UncheckedTexts[col];
    }
    // The rows of a text column the deep check takes at once, on threads
    // from two pieces on (2^18 unless set).
    static int64_t DeepCheckPieceRows();
    // Sets the deep check's piece for the process while it lives, and puts
    // back the one before. Only while no check runs.
    class ScopedDeepCheckPieceRows {
    public:
        explicit ScopedDeepCheckPieceRows(int64_t rows);
        ~ScopedDeepCheckPieceRows();
        ScopedDeepCheckPieceRows(const ScopedDeepCheckPieceRows&) = delete;
        ScopedDeepCheckPieceRows& operator=(const ScopedDeepCheckPieceRows&) = delete;

    private:
        int64_t Before;
    };
    bool DeleteAllRows();
    static void MemCpy(void* destination, const void* source, uint64_t length);

    // ---- Byte-stream form ----

    void AddToByteStream(ByteStream& stream, const std::string& name) const;
    // The records of that form before "cTile" and "cMint": the name, counts
    // and column lists, for a writer that lays the cells out itself.
    void AddColumnsToByteStream(ByteStream& stream, const std::string& name) const;
    ByteStream ToByteStream(const std::string& name, const std::string& path) const;
    ByteStream::PreAllocateList PreAllocateInfo(const std::string& name) const;
    // Rows start..end-1 as a table of their own, texts rebased from heap byte 0.
    void AddViewToByteStream(int64_t startRow, int64_t endRow, ByteStream& stream, const std::string& name) const;
    ByteStream GetViewByteStream(int64_t startRow, int64_t endRow, const std::string& name) const;
    // Writes the column records and makes two reserved buffer records the
    // areas (the caller fills them). The stream must outlive the table.
    bool LinkToByteStream(ByteStream& stream, const std::string& name);
    void SyncByteStream();
    // Reads a table; with view the areas stay in the stream (read-only). The
    // records are untrusted: anything that does not make a valid table is
    // refused and leaves the table empty.
    bool Load(ByteStream* stream, bool view);
    bool FromByteStream(ByteStream* stream) { return Load(stream, true); }

    // ---- Growing, combining, renaming ----

    bool IncreaseRows(int64_t count);
    bool DecreaseRows(int64_t count);
    // One row from texts, one per column; missing entries give null cells.
    bool AddRow(const std::vector<std::string>& values);
    // Many rows in one step (one column move and one heap rebuild).
    bool AddRows(const std::vector<std::vector<std::string>>& rows);
    static std::vector<int32_t> CombineColSizes(const MiniFrad& a, const MiniFrad& b);
    static bool Combine(const MiniFrad& a, const MiniFrad& b, char* cells, char* texts);
    static bool CombineToByteStream(ByteStream& stream, const MiniFrad& a, const MiniFrad& b,
                                    const std::string& name);
    // In StorageFiles also moves both files (a failed move throws the
    // file-system error; the table is then left empty).
    void Rename(const std::string& name, const std::string& folder);

    // ---- Debug text ----

    std::string LogInfo() const;
    std::string LogRows(int maxRows, const std::string& title, bool detail) const;

    // ---- Cell conversions (col, row) ----

    bool ToDouble(int64_t col, int64_t row, double& out, bool asSerial) const;
    bool ToInt64(int64_t col, int64_t row, int64_t& out, bool asSerial) const;
    bool ToBuffer(int64_t col, int64_t row, AppCore::CharBuffer& buffer) const;
    bool ValueIsNull(int64_t col, int64_t row) const;
    bool ToString(int64_t col, int64_t row, std::string& out) const;
    // out must hold count strings (NbRows when count < 1); rows may be null.
    bool ToStringVector(std::vector<std::string>& out, int64_t col, int64_t count, const uint32_t* rows) const;
    void FloatToString(float value, std::string& out, uint8_t digits, uint8_t precision) const;
    void DoubleToString(double value, std::string& out, uint8_t digits, uint8_t precision) const;
    // Writes one cell from text; false on a read-only table or out of range.
    bool ModifyValue(int64_t col, int64_t row, const std::string& text);

    // Whole-text numbers; anything else (empty, signs other than a leading
    // '-', blanks, overflow) writes the null value.
    template <typename T>
    static void ConvertCharsToINT(T* cell, const char* text, uint64_t length, const T& nullValue)
    {
        if (!MLib::MConvertCharsToINT(cell, text, length))
            *cell = nullValue;
    }
    template <typename T>
    static void ConvertCharsToFLT(T* cell, const char* text, uint64_t length, const T& nullValue)
    {
        MLib::MConvertCharsToFLT(cell, text, length, nullValue);
    }

    // ---- Data sheets ----

    // Maps folder/base.cTile and folder/base.cMint (base: FradName, else Name)
    // with the configuration's columns; callers test Initialised afterwards.
    void Load(const DataSheetColumns* config, const std::string& folder, bool readOnly);
    template <class Config> void Load(const Config* config, const std::string& folder, bool readOnly)
    {
        if (!config) {
            Load(static_cast<const DataSheetColumns*>(nullptr), folder, readOnly);
            return;
        }
        const DataSheetColumns columns = DataSheetColumns::From(*config);
        Load(&columns, folder, readOnly);
    }
    // Maps the files read-only for a reader of the listed columns alone: only
    // their texts are checked (a table's every text costs a pass over all its
    // text cells as it opens) and mapped in for the reader; the other text
    // columns are marked unchecked (TextsChecked), and nothing that copies
    // them accepts them. Listed numbers that are no column are passed over
    // (the caller tells its own error).
    void LoadColumns(const DataSheetColumns* config, const std::string& folder, std::span<const int> columns);
    template <class Config>
    void LoadColumns(const Config* config, const std::string& folder, std::span<const int> columns)
    {
        if (!config) {
            LoadColumns(static_cast<const DataSheetColumns*>(nullptr), folder, columns);
            return;
        }
        const DataSheetColumns described = DataSheetColumns::From(*config);
        LoadColumns(&described, folder, columns);
    }
    // Overwrites the configuration's column fields; its other fields stay.
    template <class Config> void WriteToConfig(Config* config) const
    {
        if (!config)
            return;
        config->NbCols = NbCols;
        config->NbRows = NbRows;
        config->ColNames = ColNames;
        config->ColTypes = ColTypes;
        config->ColSizes = ColSizes;
        config->ColFormat = ColFormat;
    }
    void SyncMetadata();
    MiniFrad GenerateCopy(const std::string& name, const std::string& folder) const;

    // ---- Column and row editing ----

    void Set(int64_t nbRows, std::vector<std::string> names, std::vector<int32_t> types,
             std::vector<int32_t> sizes);
    void PushColumn(const std::string& name, int32_t type, int32_t size);
    void PopColumn();
    char* NewColumn(const std::string& name, int32_t type, int32_t size);
    bool AddColumn(const std::string& name, const std::vector<std::string>& texts, bool nullFill, int maxLength);
    bool AddColumnDT(const std::string& name, const int64_t* values, int64_t count, const std::string& pattern);
    bool AddColumnDT(const std::string& name, const std::vector<std::string>& texts, const std::string& pattern);
    bool DeleteColumns(std::vector<int64_t> cols);
    bool DeleteRows(std::vector<int64_t> rows);
    MiniFrad GenerateFromMask(const bool* mask, const std::string& name, const std::string& folder) const;
    // Row indexes may repeat and come in any order; each must be a row of the table.
    template <typename T>
    MiniFrad GenerateFromRows(const T* rows, int64_t count, const std::string& name, const std::string& folder) const;
    template <typename T>
    MiniFrad GenerateFromCols(const T* cols, int64_t count, const std::string& name, const std::string& folder) const;
    // Copies a numeric column into dst (int64 or double): all rows when count
    // is below 1, else the first min(count, NbRows) rows of the list. With
    // skipNulls null cells are left out. written grows by the cells written.
    // False, writing nothing, for a column that is not a fixed-width number.
    template <typename V>
    bool NumericColumnToBuffer(V* dst, uint64_t& written, int64_t col, bool skipNulls, int64_t count,
                               const uint32_t* rows) const;
    static MiniFrad CombineToMiniFrad(const MiniFrad& a, const MiniFrad& b, const std::string& name);
    static MiniFrad GenMiniFrad(const std::string& name, const std::vector<int32_t>& types,
                                const std::vector<std::vector<std::string>>& rows, std::vector<std::string> names);
    template <typename T> static void DedupVector(std::vector<T>& values) { MLib::MDedupVector(values); }

    // Base type of column col (0 when out of range).
    int32_t BaseType(int64_t col) const
    {
        return col >= 0 && col < NbCols && col < static_cast<int64_t>(ColTypes.size()) ? ColumnBaseTypeOf(ColTypes[col])
                                                                                         : 0;
    }

private:
    enum class Area { Tile, Mint };
    bool ResizeArea(Area area, uint64_t size, bool spare);
    bool AppendRows(std::span<const std::vector<std::string>> rows, int64_t count);
    // Makes room for count rows (cells and heap words unwritten).
    bool GrowRows(int64_t count);
    void TakeFrom(MiniFrad& other);
    void RefreshFromStream();
    bool CheckColumnLists() const;
    // Load's work; textColumns null checks every text column.
    void LoadFiles(const DataSheetColumns* config, const std::string& folder, bool readOnly,
                   const std::span<const int>* textColumns);
    // Validate's work; a deep check looks at the texts of textColumns (null:
    // all), and maps the heap bytes of the listed ones for their reader.
    bool CheckLayout(bool deep, const std::span<const int>* textColumns) const;
    // Writes one fixed-width or date-time cell from text.
    void WriteCellFromText(int64_t col, int64_t row, const char* text, uint64_t length,
                           IO_Datetimes::DatetimeParser& parser);
    void WriteNullCell(int64_t col, int64_t row);
    void RemoveLastColumn();
    // The heap offset and length of a text cell; false when the text does not
    // lie inside the heap.
    bool TextCell(int64_t row, int64_t col, uint64_t& offset, uint16_t& length) const;
    // Display text of row's cell of a column of that base type starting at column.
    bool CellText(int64_t col, int32_t base, const char* column, int64_t row, std::string& out) const;
    bool InHeap(uint64_t offset, uint64_t length) const
    {
        return offset <= cMintSize && length <= cMintSize - offset && (length == 0 || cMint);
    }
};

// Unaligned little-endian cell access: cells of the layout are not aligned.
namespace MiniFradCell {
template <class T> inline T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T> inline void Store(void* p, T v) { std::memcpy(p, &v, sizeof(T)); }
} // namespace MiniFradCell

// Number text helpers of the cell conversions, on plain decimal text.
namespace MF {
// Rounds half-up to n digits after the point; never adds digits.
void DecimalRound(std::string& text, int n);
// Removes precision noise (runs of 9 or 0 before the last digit), keeping at
// least digits digits after the point.
void PrecisionTrim(std::string& text, int digits);
} // namespace MF

// Debug-text dividers: title centred in width characters of ch.
std::string HeaderDivider(const std::string& title, unsigned width, char ch);
std::string Divider(unsigned count, char ch);
