// The series of a chart made from its texts: plain texts, constant arrays
// "={1,2,3}" and links "=Sheet!B:B" read over the sheets' rows. The chart
// panes and the data server's web pages make their series here, each with
// its own way to reach a sheet (SeriesSheets).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/TextList.h"

namespace ChartSeries {

// 1 for a constant array, 2 for a link, 0 for plain text.
int TextKind(const std::string& text);
// The number a cell's value text holds (".5" reads as 0.5); the null value
// for an empty or non-numeric text.
double CellNumber(const std::string& valueText);
// The items of a constant array "={1, 2, x}" as numbers (the null value for
// an item that is none), at most cap of them when cap is not negative.
std::vector<double> ConstantValues(const std::string& text, int cap);
// The items of a constant array as texts, quotes dropped.
std::vector<std::string> ConstantLabels(const std::string& text);

// A reference of a link that names its sheet, with the kind the formula
// language gives it: 35 one cell, 36 a range, 37 whole columns, 38 whole rows.
// Bounds count from 0; -1 where the shape has none (a whole column has no rows).
struct LinkReference {
    std::string sheet;
    int kind = 0;
    int64_t col0 = -1, row0 = -1, col1 = -1, row1 = -1;
    bool operator==(const LinkReference&) const = default;
};
// The sheet-qualified references in a link's text, in text order: 'Quoted
// ''names''' (or a name's quote not doubled, as the program writes one:
// 'O'Brien'!) or bare names before "!", cells with or without "$".
std::vector<LinkReference> LinkReferences(const std::string& link);

// A data sheet's rows as a series reads them, in the order its view shows.
class SeriesTable {
public:
    virtual ~SeriesTable() = default;
    virtual int64_t Rows() const = 0;
    // The stored column of a column position; -1 past the columns.
    virtual int64_t StoredColumn(int64_t shown) const = 0;
    // True for a date-time column: its numbers are day serials and its texts too.
    virtual bool IsDateColumn(int64_t column) const = 0;
    // One number per row of a stored column, the null value where a row
    // holds none; false when the column cannot be read.
    virtual bool Numbers(int64_t column, std::vector<double>& values) const = 0;
    // The texts of the first count rows of a stored column.
    virtual bool Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const = 0;
    // The same texts handed to take one by one, each valid during its call;
    // through Texts unless the table can do without their list.
    virtual bool EachText(int64_t column, int64_t count, const std::function<void(std::string_view)>& take) const;
};

// One worksheet cell as a series reads it.
struct SeriesCell {
    std::string value;   // the value text
    std::string display; // the text shown, "" for the value itself
};

// Where the sheets a link names are found.
class SeriesSheets {
public:
    enum Kind : int { None = -1, WorkSheet = 0, DataSheet = 1 };
    virtual ~SeriesSheets() = default;
    virtual int SheetKind(const std::string& sheet) = 0;
    // A data sheet's rows; null when they cannot be read. Valid until the next call.
    virtual const SeriesTable* Table(const std::string& sheet) = 0;
    // A worksheet reference's cells, row by row.
    virtual std::vector<std::vector<SeriesCell>> Cells(const LinkReference& reference) = 0;
};

// What a link read.
struct LinkRead {
    std::vector<double> values;
    std::vector<std::string> labels;
    double low = 0.0, high = 0.0; // of the values that are numbers; low > high when none is
    bool error = false;           // a reference reached past its sheet or a column did not read
    std::string refusal;          // a column too large for the free memory: why it was not read
    std::vector<LinkReference> references;
};

// The numbers a link points at, with a label per value when asked: worksheet
// cells in order (at most cap when cap is not negative), or the first data
// sheet column it names, whole. A link that mixes worksheet cells with a
// following data sheet column reads nothing.
LinkRead ReadNumbers(const std::string& link, SeriesSheets& sheets, int cap, bool withLabels);
// The value texts a link points at, as ReadNumbers reads them; a date-time
// column gives its day serials as texts.
LinkRead ReadTexts(const std::string& link, SeriesSheets& sheets, int cap);
// ReadTexts with the texts packed into texts in place of read.labels.
LinkRead ReadPackedTexts(const std::string& link, SeriesSheets& sheets, int cap, TextList::Builder& texts);

// A series text of any kind as numbers: a link's values, a constant array's
// items; plain text gives none.
LinkRead SeriesNumbers(const std::string& text, SeriesSheets& sheets, int cap, bool withLabels);
// A series text as labels: a link's texts, a constant array's items, count
// of them when count is not negative (padded with ""); error is set when a
// link reached past its sheet.
std::vector<std::string> SeriesLabels(const std::string& text, SeriesSheets& sheets, int count, bool* error = nullptr);
// A series name: a plain text as it is, a link's first text.
std::string SeriesName(const std::string& text, SeriesSheets& sheets);

// Venn regions counted from set columns whose rows are 1 where the row is in
// the set; the shorter columns count as 0 past their end.
// Two sets: [A only, B only, both].
std::vector<int32_t> VennTwoRegions(const std::vector<double>& a, const std::vector<double>& b);
// Three sets: [A, B, C only, A and B, B and C, A and C only, all three].
std::vector<int32_t> VennThreeRegions(const std::vector<double>& a, const std::vector<double>& b,
                                      const std::vector<double>& c);
// The regions of up to three set columns, empty ones left out: three sets
// give the three-set regions, fewer the two-set ones (a lone set against an
// empty one); none gives the three-set regions of three empty sets.
std::vector<int32_t> VennRegions(const std::vector<double>& a, const std::vector<double>& b,
                                 const std::vector<double>& c);

// The straight line through the pairs of x and y that are both numbers, by
// least squares: coefficients [intercept, slope] and R squared. With
// useNulls the pairs left out still count in n, as the program always did.
void SolveLinear(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& coefficients,
                 double& rSquared, bool useNulls);
// The line's y at x; the null number without two coefficients.
double PredictLinear(const std::vector<double>& coefficients, double x);

// The text between the parts of a data label: 1 ", ", 2 "; ", 3 ". ", 4 a
// new line, 5 " ", else none.
std::string DataLabelSep(int kind);
// A data label's lines as a chart draws them: the primary text, then the
// secondary texts joined by their separator (one line each when it is a new
// line); the primary separator ends the primary text, or puts the primary
// text on a line of its own. secondaryFirst puts the secondary lines first.
std::vector<std::string> DataLabelLines(const std::string& primary, int primarySep,
                                        const std::vector<std::string>& secondary, int secondarySep,
                                        bool secondaryFirst);

} // namespace ChartSeries
