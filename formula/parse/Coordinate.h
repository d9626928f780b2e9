// A reference to worksheet cells in A1 form: one cell, a range, whole columns,
// whole rows or a whole sheet, with an optional sheet name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Blocks {

// Bounds count from 0 (column "A" is 0, row "1" is 0); -1 means absent and
// -2 in a column means its letters could not be read. Every shape test
// compares with -1 or 0, so an unreadable reference fails all of them.
class Coordinate {
public:
    int64_t col0 = -1;
    int64_t row0 = -1;
    int64_t col1 = -1;
    int64_t row1 = -1;
    std::string sheet;

    Coordinate() = default;
    // Note the order: both columns first, then both rows. Each axis is ordered.
    Coordinate(std::string_view sheetName, int64_t firstCol, int64_t lastCol, int64_t firstRow,
               int64_t lastRow);

    // Replaces the reference by the parse of a full text such as
    // "=Sheet1!$A$1:B5"; what cannot be read becomes -1 (or -2 for a column).
    void Set(std::string_view text);
    // First corner, second corner (empty leaves it absent) and sheet, as written.
    void Set(std::string_view first, std::string_view second, std::string_view sheetName);

    // One corner text: (column, row), -1 for an absent part, -2 for a column
    // whose letters cannot be read.
    static std::pair<int64_t, int64_t> ParseSingle(std::string_view text);
    // 1-based column number of column letters (A is 1, AA 27); 0 for empty
    // text, -1 when the letters cannot be read.
    static int64_t ReadA1Col(std::string_view letters);
    // Letters of the 1-based column `column - base + 1`; empty when that is <= 0.
    static std::string GetA1Col(int64_t column, int64_t base);

    bool IsValidCoord() const;
    bool IsCoord() const;
    bool IsValidRange() const;
    bool IsTwoDimensional() const;
    bool IsColumn() const;
    bool IsColumnRange() const;
    bool IsRow() const;
    bool IsRowRange() const;
    bool IsSheet() const;
    // Argument order alternates: first row, first column, last row, last column.
    bool StartInRange(int64_t firstRow, int64_t firstCol, int64_t lastRow, int64_t lastCol) const;
    bool EndInRange(int64_t firstRow, int64_t firstCol, int64_t lastRow, int64_t lastCol) const;

    // Lengths; INT64_MAX stands for "every row" or "every column", -1 for
    // shapes without a length (several whole columns or rows, empty).
    int64_t RowLen() const;
    int64_t ColLen() const;
    // (columns, rows).
    std::pair<int64_t, int64_t> GetDimensions() const;
    bool IsHorizontal() const;

    // Clipped copies; bounds are not re-ordered, so callers test the result.
    Coordinate TrimToValidRange(int64_t firstRow, int64_t firstCol, int64_t lastRow,
                                int64_t lastCol) const;
    Coordinate TrimToValidColumnRange(int64_t firstCol, int64_t lastCol) const;
    Coordinate TrimToValidRowRange(int64_t firstRow, int64_t lastRow) const;

    // point = (column, row).
    bool Contains(const std::array<int64_t, 2>& point) const;
    bool Overlaps(const Coordinate& other) const;

    // Shifts only the bounds that are present (>= 0); no clamping.
    void ApplyShift(int64_t dCol, int64_t dRow);
    void ApplyShift(int64_t dCol0, int64_t dRow0, int64_t dCol1, int64_t dRow1);

    // prefixes go before the first column, first row, second column and
    // second row; each is "" or "$".
    std::string GetA1String(const std::array<std::string, 4>& prefixes) const;

    bool operator==(const Coordinate&) const = default;

private:
    void OrderAxes();
};

// Whether any reference of `sources` overlaps any of `changed`: what a
// chart or a card reads was among the cells or sheets that changed.
bool AnyOverlaps(const std::vector<Coordinate>& sources, const std::vector<Coordinate>& changed);

} // namespace Blocks
