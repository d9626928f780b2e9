// The records of one delimited-text import: what is imported and how each
// column and row is taken (SheetImportData), and the split of the text into
// sections of whole rows with their error, skip and keep counts
// (SheetThreadPlan).
#pragma once

#include "core/system/ch_Tools.h"
#include "data/values/IO_Datetimes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Blocks {

// Row flag bits.
enum ImportRowFlag : uint8_t {
    RowDropped = 0x01,
    RowHeader = 0x02,
    RowTooFewFields = 0x10,
    RowTooManyFields = 0x20,
    RowTypeMismatch = 0x40,
};
inline constexpr uint8_t RowSkipped = RowDropped | RowHeader;
inline constexpr uint8_t RowErrors = RowTooFewFields | RowTooManyFields | RowTypeMismatch;

struct SheetImportData {
    explicit SheetImportData(const std::string& name);
    ~SheetImportData() = default;

    std::string Name;
    std::string FilePath;
    std::string SheetName;
    std::string Folder;
    uint64_t NbCols = 10;
    uint64_t NbRows = 100;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    std::vector<int32_t> ColSizes;
    std::vector<IO_Datetimes::DateTimeSpec> ColDatetimeSpecs;
    AppCore::CharBuffer RowFlags; // one byte per row
    int64_t HeaderRow = -1;

    // The flag byte of a row; 0 for a row past the buffer.
    uint8_t Flag(uint64_t row) const
    {
        return row < RowFlags.size ? static_cast<uint8_t>(RowFlags.data[row]) : 0;
    }
};

struct SheetThreadPlan {
    int32_t NbThreads = 1;
    std::vector<uint64_t> StartPos;
    std::vector<uint64_t> NbBytes;
    std::vector<uint64_t> StartRow;
    std::vector<uint64_t> NbRows;
    // Per section: "Too Few Columns", "Too Many Columns", "Type Mismatch".
    std::vector<std::vector<uint64_t>> ErrorCounts;
    std::vector<uint64_t> SkipCounts;
    std::vector<uint64_t> KeepCounts;
    // Per section and column, the bytes of text the diagnostic's analysis
    // read in the section's cells; empty until an analysis ran, and again
    // once rows are dropped or kept after it. The
    // converter lays out the text heap by them and writes each section's
    // text straight into its place, checking that its own reading of the
    // cells fills every range exactly (rows skipped since, a changed type or
    // size, or a cell the two readings cut apart send it back to its own
    // measuring).
    std::vector<std::vector<uint64_t>> TextBytes;
    // The pieces the diagnostic's analysis cut the sections into, in file
    // order, laid out as sections are, and per piece and column the text
    // bytes it read: the converter writes the cells in these pieces, taken
    // by whichever thread is free, while they add up to TextBytes.
    struct Piece {
        int32_t Section = 0;
        uint64_t StartPos = 0, NbBytes = 0, StartRow = 0, NbRows = 0;
    };
    std::vector<Piece> Pieces;
    std::vector<std::vector<uint64_t>> PieceTextBytes;

    // n sections of nearly equal row counts over rows whose starts are
    // lineStarts[0..rows); every section but the last with rows stops before
    // the line break of its last row. Sections without rows start at size
    // with length 0.
    static SheetThreadPlan Split(int sections, uint64_t rows, const uint64_t* lineStarts, uint64_t size,
                                 int newlineType);
    // One section over the whole content.
    static SheetThreadPlan Single(uint64_t rows, uint64_t size);

    // The section that holds the row, -1 when none does.
    int SectionOf(uint64_t row) const;
    // Rows the converter leaves out before section i: the skip counts less
    // the keep counts of the sections before it.
    uint64_t SkippedBefore(int section) const;
};

} // namespace Blocks
