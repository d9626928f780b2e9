// Test-only writer of stored dataframes: lays out the ".cTile", ".cMint",
// ".cSort" and ".cFilt" files of a small table byte by byte, independently of
// the library's own writers, and returns the matching configuration.
#pragma once

#include "data/frames/FradSeams.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

// One column: cells as text (numbers in decimal, date-times as nanoseconds
// since 1970); nullopt is the null cell. Size 0 takes the type's width.
struct FradTestColumn {
    std::string Name;
    int32_t Type = 2;
    std::vector<std::optional<std::string>> Cells;
    std::string Code; // the column's format code or date-time pattern
    int32_t Size = 0;
};

struct FradTestTable {
    std::vector<FradTestColumn> Columns;
    std::vector<uint32_t> Sort;   // empty: rows in stored order
    std::vector<uint32_t> Filter; // written only while FilterOn
    int32_t SortDir = 0;
    bool FilterOn = false;

    uint64_t RowCount() const { return Columns.empty() ? 0 : Columns[0].Cells.size(); }
    // The cell file's bytes and the text heap's bytes.
    std::string TileBytes() const;
    std::string MintBytes() const;
    // Writes folder/name with the four extensions and returns the configuration.
    FradSource Write(const std::filesystem::path& folder, const std::string& name) const;
};

// Writes only folder/name".cSort" (rows 0..rowCount-1 when sort is empty) and
// folder/name".cFilt" (the 1-byte placeholder when filter is empty), for cell
// files made by another writer.
void WriteViewFiles(const std::filesystem::path& folder, const std::string& name, uint64_t rowCount,
                    std::vector<uint32_t> sort, const std::vector<uint32_t>& filter);

// The small table the reader tests share: INT, BIG FLOAT, TEXT and DATETIME.
FradTestTable SampleTable();
// "Amount" (INT) 0, 1, ... and "Name" (TEXT) "n0", "n1", ...: `rows` rows.
FradTestTable CountedNamesTable(int rows);

} // namespace tarvo::test
