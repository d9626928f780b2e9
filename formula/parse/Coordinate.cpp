// Reading, testing, clipping and writing A1 cell and range references.
#include "formula/parse/Coordinate.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "data/looks/WidgetReach.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <tuple>

namespace Blocks {

namespace {

// Stands for the length of an axis without bounds. RowLen gives it for a single whole column and
// ColLen for a single whole row, so it outranks any real count when IsHorizontal compares the two.
constexpr int64_t kAll = std::numeric_limits<int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool InSpan(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }

} // namespace

// Takes both columns first, then both rows, unlike the range tests and trims below, which take
// first row, first column, last row, last column.
Coordinate::Coordinate(std::string_view sheetName, int64_t firstCol, int64_t lastCol,
                       int64_t firstRow, int64_t lastRow)
    : col0(firstCol), row0(firstRow), col1(lastCol), row1(lastRow), sheet(sheetName)
{
    OrderAxes();
}

void Coordinate::OrderAxes()
{
    // Each axis is ordered on its own, so "D2:B5" becomes B2:D5. A negative end means that part is
    // absent or unreadable; it must stay in place, or the marker would land in the start.
    if (col1 >= 0 && col1 < col0) std::swap(col0, col1);
    if (row1 >= 0 && row1 < row0) std::swap(row0, row1);
}

void Coordinate::Set(std::string_view text)
{
    *this = Coordinate();
    if (text.empty()) return;
    if (text.front() == '=') text.remove_prefix(1);
    if (text.empty()) return;
    if (size_t bang = text.find('!'); bang != std::string_view::npos) {
        // Everything before the first "!" is kept as written, quotes included. With nothing after
        // the "!", all four indices become -1, the form IsSheet looks for.
        sheet = std::string(text.substr(0, bang));
        text.remove_prefix(bang + 1);
    }
    size_t colon = text.find(':');
    std::tie(col0, row0) = ParseSingle(text.substr(0, colon));
    if (colon == std::string_view::npos) {
        // A lone reference ends where it starts: "B3" becomes 1,2 to 1,2. IsColumn and IsRow rely
        // on this, since they demand equal ends.
        col1 = col0;
        row1 = row0;
    } else {
        std::tie(col1, row1) = ParseSingle(text.substr(colon + 1));
    }
    OrderAxes();
}

// For references already split by the caller: no "=" or "!" is looked for here. An empty second
// part leaves the end at -1/-1, which IsCoord still accepts as one cell.
void Coordinate::Set(std::string_view first, std::string_view second, std::string_view sheetName)
{
    std::tie(col0, row0) = ParseSingle(first);
    std::tie(col1, row1) = ParseSingle(second);
    sheet = std::string(sheetName);
    OrderAxes();
}

// The result counts from 1: "AB" is 1*26 + 2 = 28, and ParseSingle takes the 1 off. Returns -1
// when the letters can't be read.
int64_t Coordinate::ReadA1Col(std::string_view letters)
{
    // Base 26 without validation: "@" counts 0 and characters below it drive
    // the sum negative. An overflow is as unreadable as a negative sum.
    int64_t sum = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        char c = letters[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        int64_t digit = int64_t(static_cast<unsigned char>(c)) - 64;
        int64_t weight = 1;
        bool overflow = false;
        for (size_t k = i + 1; k < letters.size() && !overflow; ++k)
            overflow = __builtin_mul_overflow(weight, int64_t(26), &weight);
        int64_t term = 0;
        if (overflow || __builtin_mul_overflow(digit, weight, &term) ||
            __builtin_add_overflow(sum, term, &sum) || sum < 0)
            return -1;
    }
    return sum;
}

// Answers {column, row}, both counted from 0, with -1 for a part that is absent and -2 for column
// letters that can't be read. "$B$7" gives {1, 6}.
std::pair<int64_t, int64_t> Coordinate::ParseSingle(std::string_view text)
{
    if (text.empty()) return {-1, -1};
    int64_t row = -1;
    size_t firstDigit = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i])) { firstDigit = i; break; }
    if (firstDigit != std::string_view::npos) {
        size_t end = firstDigit;
        while (end < text.size() && IsDigit(text[end])) ++end;
        int64_t number = 0;
        auto res = std::from_chars(text.data() + firstDigit, text.data() + end, number);
        // The slice holds nothing but digits, so the only possible failure is a number too large
        // for 64 bits.
        if (res.ec != std::errc()) {
            Report::Error(PrintfText("Failed to parse coordinate: %.*s", int(text.size()), text.data()));
            return {-1, -1};
        }
        row = number - 1;
        if (firstDigit == 0) return {-1, row};
    }
    size_t start = text.find_first_not_of('$');
    if (start == std::string_view::npos) return {-1, row};
    size_t lastDollar = text.rfind('$');
    size_t end = text.size();
    // The letters end at a "$" that follows them, as in "B$7", else at the first digit, else at
    // the end of the text.
    if (lastDollar != std::string_view::npos && lastDollar > start) end = lastDollar;
    else if (firstDigit != std::string_view::npos) end = firstDigit;
    // Reached by "$5": the "$" is skipped, the digit comes straight after it, and no letters
    // remain, so this is a row alone.
    if (end <= start) return {-1, row};
    int64_t number = ReadA1Col(text.substr(start, end - start));
    // -2 rather than -1, so that IsRow and IsRowRange, which test for -1, don't mistake an
    // unreadable column for a whole row.
    return {number < 0 ? -2 : number - 1, row};
}

// `base` is the number of the first column, 0 for the indices kept here. A column below it gives
// an empty string.
std::string Coordinate::GetA1Col(int64_t column, int64_t base)
{
    std::string out;
    int64_t n = column - base + 1;
    while (n > 0) {
        int64_t r = n % 26;
        if (r != 0) {
            out.push_back(char(64 + r));
            n /= 26;
        } else {
            // These digits run from 1 to 26 with no zero, so a remainder of 0 is a "Z" that
            // borrows one from the next place: column 51 gives n = 52, writes "Z", leaves 1, and
            // ends as "AZ".
            out.push_back('Z');
            n = n / 26 - 1;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

bool Coordinate::IsValidCoord() const { return col0 >= 0 && row0 >= 0; }

bool Coordinate::IsCoord() const
{
    return col0 >= 0 && row0 >= 0 &&
           ((col1 == col0 && row1 == row0) || (col1 == -1 && row1 == -1));
}

// Needs two different corners; "A1:A1" is a cell to IsCoord and no range here.
bool Coordinate::IsValidRange() const
{
    return col0 >= 0 && row0 >= 0 && col1 >= 0 && row1 >= 0 && !(col1 == col0 && row1 == row0);
}

bool Coordinate::IsTwoDimensional() const { return IsValidRange() && col0 != col1 && row0 != row1; }
bool Coordinate::IsColumn() const { return row0 == -1 && row1 == -1 && col0 >= 0 && col1 == col0; }
// True for a single whole column too, so callers that tell them apart must ask IsColumn first.
bool Coordinate::IsColumnRange() const { return row0 == -1 && row1 == -1 && col0 >= 0 && col1 >= 0; }
bool Coordinate::IsRow() const { return col0 == -1 && col1 == -1 && row0 >= 0 && row1 == row0; }
bool Coordinate::IsRowRange() const { return col0 == -1 && col1 == -1 && row0 >= 0 && row1 >= 0; }

bool Coordinate::IsSheet() const
{
    return !sheet.empty() && col0 == -1 && row0 == -1 && col1 == -1 && row1 == -1;
}

bool Coordinate::StartInRange(int64_t firstRow, int64_t firstCol, int64_t lastRow,
                              int64_t lastCol) const
{
    return InSpan(col0, firstCol, lastCol) && InSpan(row0, firstRow, lastRow);
}

bool Coordinate::EndInRange(int64_t firstRow, int64_t firstCol, int64_t lastRow,
                            int64_t lastCol) const
{
    return InSpan(col1, firstCol, lastCol) && InSpan(row1, firstRow, lastRow);
}

int64_t Coordinate::RowLen() const
{
    if (col0 >= 0 && row0 >= 0) return (col1 >= 0 && row1 >= 0) ? row1 - row0 + 1 : 1;
    if (IsColumn()) return kAll;
    if (IsRow()) return 1;
    // Several whole columns or rows, such as "A:C", also end here, as does a bare sheet.
    return -1;
}

int64_t Coordinate::ColLen() const
{
    if (col0 >= 0 && row0 >= 0) return (col1 >= 0 && row1 >= 0) ? col1 - col0 + 1 : 1;
    if (IsColumn()) return 1;
    if (IsRow()) return kAll;
    return -1;
}

// The order is {columns, rows}: B2:D5 gives {3, 4}. An unbounded axis is -1 here, not the huge
// value RowLen and ColLen use.
std::pair<int64_t, int64_t> Coordinate::GetDimensions() const
{
    if (IsValidRange()) return {col1 - col0 + 1, row1 - row0 + 1};
    if (col0 >= 0 && row0 >= 0) return {1, 1};
    if (IsColumnRange()) return {col1 - col0 + 1, -1};
    if (IsRowRange()) return {-1, row1 - row0 + 1};
    return {-1, -1};
}

bool Coordinate::IsHorizontal() const { return ColLen() > RowLen(); }

Coordinate Coordinate::TrimToValidRange(int64_t firstRow, int64_t firstCol, int64_t lastRow,
                                        int64_t lastCol) const
{
    if (!IsValidRange()) return Coordinate();
    // The corners aren't ordered again after clipping, so a range wholly outside the limits comes
    // out with its start past its end.
    Coordinate out = *this;
    out.col0 = std::max(col0, firstCol);
    out.row0 = std::max(row0, firstRow);
    out.col1 = std::min(col1, lastCol);
    out.row1 = std::min(row1, lastRow);
    return out;
}

Coordinate Coordinate::TrimToValidColumnRange(int64_t firstCol, int64_t lastCol) const
{
    if (!IsColumnRange()) return Coordinate();
    Coordinate out = *this;
    out.col0 = std::max(col0, firstCol);
    out.col1 = std::min(col1, lastCol);
    out.row0 = out.row1 = -1;
    return out;
}

Coordinate Coordinate::TrimToValidRowRange(int64_t firstRow, int64_t lastRow) const
{
    if (!IsRowRange()) return Coordinate();
    Coordinate out = *this;
    out.row0 = std::max(row0, firstRow);
    out.row1 = std::min(row1, lastRow);
    out.col0 = out.col1 = -1;
    return out;
}

// The point is {column, row}. The sheet isn't compared, so callers must match it themselves.
bool Coordinate::Contains(const std::array<int64_t, 2>& point) const
{
    const int64_t col = point[0], row = point[1];
    if (IsValidRange()) return InSpan(col, col0, col1) && InSpan(row, row0, row1);
    if (col0 >= 0 && row0 >= 0) return col == col0 && row == row0;
    if (IsColumn()) return col == col0;
    if (IsRow()) return row == row0;
    return false;
}

bool Coordinate::Overlaps(const Coordinate& other) const
{
    // The rule the published page's server holds its panes to as well.
    return SpansOverlap(SheetSpan{sheet, col0, row0, col1, row1}, SheetSpan{other.sheet, other.col0, other.row0, other.col1, other.row1});
}

void Coordinate::ApplyShift(int64_t dCol, int64_t dRow) { ApplyShift(dCol, dRow, dCol, dRow); }

// Negative markers are left alone, so B:B shifted by 2 columns and 5 rows is D:D, still without
// rows. Shifted indices aren't clamped; one that reaches -1 would read as absent.
void Coordinate::ApplyShift(int64_t dCol0, int64_t dRow0, int64_t dCol1, int64_t dRow1)
{
    if (col0 >= 0) col0 += dCol0;
    if (row0 >= 0) row0 += dRow0;
    if (col1 >= 0) col1 += dCol1;
    if (row1 >= 0) row1 += dRow1;
}

// The prefixes go before first column, first row, last column and last row, in that order: "$",
// "", "$", "" turns B2:D5 into "$B2:$D5".
std::string Coordinate::GetA1String(const std::array<std::string, 4>& prefixes) const
{
    std::string out;
    if (!sheet.empty()) out = sheet + "!";
    auto rowText = [](int64_t row) { return std::to_string(row + 1); };
    if (IsValidRange()) {
        out += prefixes[0] + GetA1Col(col0, 0) + prefixes[1] + rowText(row0) + ":" + prefixes[2] +
               GetA1Col(col1, 0) + prefixes[3] + rowText(row1);
    } else if (IsColumnRange()) {
        // A single whole column is written with both ends, as "B:B".
        out += prefixes[0] + GetA1Col(col0, 0) + ":" + prefixes[2] + GetA1Col(col1, 0);
    } else if (IsRowRange()) {
        out += prefixes[1] + rowText(row0) + ":" + prefixes[3] + rowText(row1);
    } else {
        out += prefixes[0] + GetA1Col(col0, 0) + prefixes[1] + rowText(row0);
    }
    return out;
}

// Tries each pair and stops at the first hit; an empty list on either side gives false.
bool AnyOverlaps(const std::vector<Coordinate>& sources, const std::vector<Coordinate>& changed)
{
    for (const Coordinate& source : sources)
        for (const Coordinate& cell : changed)
            if (source.Overlaps(cell))
                return true;
    return false;
}

} // namespace Blocks
