// Reading a chart's series texts over the rows of the sheets they name.
#include "data/records/ChartSeries.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "core/system/FreeMemory.h"
#include "data/values/ColumnTypes.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <utility>

namespace ChartSeries {

// Turns the text behind a chart series into numbers, labels or a name, and does the counting, line
// fitting and label layout a chart needs. TextKind sorts a text first, testing "={" before "="
// because an array starts with both. An array is split on the spot, while a link goes through
// LinkReferences to a list of sheet references that Read walks in text order. Read fetches cells
// or a column through the caller's SeriesSheets and returns values, labels, bounds and error state
// in one LinkRead. The Venn, line and label functions work on plain values, and nothing is kept
// between calls.
int TextKind(const std::string& text)
{
    if (text.starts_with("={"))
        return 1;
    return text.starts_with("=") ? 2 : 0;
}

double CellNumber(const std::string& valueText)
{
    if (valueText.empty())
        return _null_value_bigfloat;
    // Just a leading "." gets a zero put before it, so ".5" is converted as "0.5"; a text such as
    // "-.5" goes to the converter as it stands.
    const std::string text = valueText[0] == '.' ? "0" + valueText : valueText;
    double value = 0.0;
    // A failed conversion gives the same null as an empty text, so callers cannot tell the two
    // apart.
    if (!MLib::MConvertCharsToFLT(&value, text.data(), text.size()))
        return _null_value_bigfloat;
    return value;
}

// Splits on commas from index 2, past the "={", up to the first "}" or the end of the text. "={1,
// 2, x}" gives 1, 2 and null. Spaces are dropped wherever they stand, so "1 2" reads as 12.
std::vector<double> ConstantValues(const std::string& text, int cap)
{
    std::vector<double> values;
    std::string item;
    for (size_t i = 2; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            values.push_back(CellNumber(item));
            item.clear();
            if (cap >= 0 && values.size() >= size_t(cap))
                return values;
        } else if (c != '=' && c != '{' && c != ' ') {
            item.push_back(c);
        }
    }
    // The last item has no comma after it and is added here. An empty one is not: "={1,}" gives
    // one value, while ConstantLabels gives two labels for the same text.
    if (!item.empty())
        values.push_back(CellNumber(item));
    return values;
}

// Splits as ConstantValues does, but keeps the spaces inside an item, since labels may be several
// words. "={"North East", "West"}" gives North East and West.
std::vector<std::string> ConstantLabels(const std::string& text)
{
    std::vector<std::string> labels;
    std::string item;
    bool afterComma = false;
    for (size_t i = 2; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            labels.push_back(std::move(item));
            // A moved-from string has no promised content, so it is cleared before the next item
            // is built in it.
            item.clear();
            afterComma = true;
            continue;
        }
        // Skips the run of spaces after a comma; the first other character ends the run, and later
        // spaces belong to the label.
        if (c == ' ' && afterComma)
            continue;
        afterComma = false;
        if (c != '=' && c != '{' && c != '"')
            item.push_back(c);
    }
    // Added even when empty, so the number of labels is the number of commas plus one, and "={}"
    // gives one empty label.
    labels.push_back(std::move(item));
    return labels;
}

namespace {

bool NameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; }

// One corner "$B$12", "B", "12": column and row from 0, -1 where absent.
// False for text that is no corner (a column past XFD, a row of no digits).
bool ReadCorner(const std::string& text, size_t& at, int64_t& column, int64_t& row)
{
    // The caller's position moves only on success, at the end. After a failure it still points at
    // the start of the corner, and the caller can scan on from there.
    column = row = -1;
    size_t i = at;
    if (i < text.size() && text[i] == '$')
        ++i;
    int64_t letters = 0, count = 0;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        // Letters count in base 26 with A as 1, then drop by one: "B" is 2 and gives column 1,
        // "AA" is 26 + 1 = 27 and gives column 26. A fourth letter fails.
        letters = letters * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        if (++count > 3)
            return false;
        ++i;
    }
    if (count > 0)
        column = letters - 1;
    else if (i > at)
        --i; // a "$" before digits belongs to the row
    if (i < text.size() && text[i] == '$')
        ++i;
    int64_t digits = 0, number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // At most nine digits are taken, which keeps the number far inside 64 bits.
        number = number * 10 + (text[i] - '0');
        if (++digits > 9)
            return false;
        ++i;
    }
    if (digits > 0) {
        // Rows in the text count from 1, so "0" names no row; "12" gives row 11.
        if (number == 0)
            return false;
        row = number - 1;
    }
    if (column < 0 && row < 0)
        return false;
    at = i;
    return true;
}

} // namespace

std::vector<LinkReference> LinkReferences(const std::string& link)
{
    // One pass over the text: find a sheet name, require "!" straight after it, read one or two
    // corners, and keep the reference if their shape is known. Whatever fails is skipped and the
    // scan goes on behind it. In "=SUM(Sheet1!B:B)", SUM is passed over because "(" follows it,
    // and Sheet1 with B:B gives kind 37 with both columns 1.
    std::vector<LinkReference> out;
    size_t i = 0;
    while (i < link.size()) {
        // A sheet name: quoted (a doubled quote inside), or a run of name characters.
        std::string sheet;
        size_t next = i + 1;
        if (link[i] == '\'') {
            size_t j = i + 1;
            bool closed = false;
            for (; j < link.size(); ++j) {
                if (link[j] != '\'') {
                    sheet += link[j];
                } else if (j + 1 < link.size() && link[j + 1] == '\'') {
                    sheet += '\'';
                    // Steps over the second quote of the pair, which would otherwise be taken as
                    // the closing one.
                    ++j;
                } else if (j + 1 < link.size() && link[j + 1] != '!' && link.find("'!", j + 1) != std::string::npos) {
                    // The program quotes a name as it stands, a quote in it
                    // not doubled: the name goes on to the quote before "!".
                    sheet += '\'';
                } else {
                    closed = true;
                    break;
                }
            }
            // A quote that never closes leaves no way to tell where the name ends, so the scan
            // stops and returns the references found before it.
            if (!closed)
                break;
            next = j + 1;
        } else if (link[i] == '"') {
            // A string literal names no sheet.
            const size_t close = link.find('"', i + 1);
            i = close == std::string::npos ? link.size() : close + 1;
            continue;
        } else if (NameChar(static_cast<unsigned char>(link[i]))) {
            size_t j = i;
            while (j < link.size() && NameChar(static_cast<unsigned char>(link[j])))
                ++j;
            sheet = link.substr(i, j - i);
            next = j;
        } else {
            ++i;
            continue;
        }
        // A word or quoted text without "!" behind it is no sheet name. It is skipped whole, so
        // that its tail is not read as a name of its own.
        if (next >= link.size() || link[next] != '!' || sheet.empty()) {
            i = next;
            continue;
        }
        size_t at = next + 1;
        LinkReference r;
        r.sheet = sheet;
        int64_t c0 = -1, r0 = -1;
        if (!ReadCorner(link, at, c0, r0)) {
            i = at;
            continue;
        }
        int64_t c1 = -1, r1 = -1;
        bool second = false;
        if (at < link.size() && link[at] == ':') {
            // The second corner is read from a copy of the position. If it fails, the first corner
            // still counts alone and the scan resumes at the ":".
            size_t after = at + 1;
            if (ReadCorner(link, after, c1, r1)) {
                second = true;
                at = after;
            }
        }
        // A corner's shape must match the other's: "B:B", "2:3", "A1:B2".
        const bool cell = c0 >= 0 && r0 >= 0;
        if (!second) {
            // A lone column or row such as "Sheet1!B" is not a reference; those shapes need both
            // sides of a ":".
            if (!cell) {
                i = at;
                continue;
            }
            r.kind = 35;
            r.col0 = c0;
            r.row0 = r0;
        } else if (cell && c1 >= 0 && r1 >= 0) {
            r.kind = 36;
            // Corners may come in any order: "B5:A2" becomes columns 0 to 1 and rows 1 to 4, so
            // later code can rely on col0 <= col1 and row0 <= row1.
            r.col0 = std::min(c0, c1);
            r.col1 = std::max(c0, c1);
            r.row0 = std::min(r0, r1);
            r.row1 = std::max(r0, r1);
        } else if (r0 < 0 && r1 < 0 && c0 >= 0 && c1 >= 0) {
            r.kind = 37;
            r.col0 = std::min(c0, c1);
            r.col1 = std::max(c0, c1);
        } else if (c0 < 0 && c1 < 0 && r0 >= 0 && r1 >= 0) {
            r.kind = 38;
            r.row0 = std::min(r0, r1);
            r.row1 = std::max(r0, r1);
        } else {
            // Mixed shapes such as "A1:B" or "B:3" are dropped.
            i = at;
            continue;
        }
        // A name or digits straight after the reference make it something else.
        if (at < link.size() && (NameChar(static_cast<unsigned char>(link[at])) || link[at] == '(')) {
            // "Sheet1!LOG10(" first reads as column LOG, row 10; the "(" shows that it is a call,
            // and the reference is dropped.
            i = at;
            continue;
        }
        out.push_back(std::move(r));
        i = at;
    }
    return out;
}

namespace {

void Widen(double value, double& low, double& high)
{
    // A NaN leaves the bounds alone. Read starts them at DBL_MAX and -DBL_MAX, so without a single
    // number low stays above high, which is how a caller sees that there is no range.
    if (!std::isnan(value)) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
}

// The cells of a worksheet reference as one line: a cell or a range (never a
// whole column or row, which would read every cell the sheet could hold); a
// range taller than wide reads its first column, else its first row.
std::vector<SeriesCell> WorksheetLine(SeriesSheets& sheets, const LinkReference& reference)
{
    std::vector<SeriesCell> cells;
    if (reference.kind != 35 && reference.kind != 36)
        return cells;
    std::vector<std::vector<SeriesCell>> grid = sheets.Cells(reference);
    if (grid.empty())
        return cells;
    const int64_t columns = reference.kind == 35 ? 1 : reference.col1 - reference.col0 + 1;
    const int64_t rows = reference.kind == 35 ? 1 : reference.row1 - reference.row0 + 1;
    // A square range counts as wide: "A1:B2" gives A1 and B1, while "A1:A3" gives the first cell
    // of each row. Rows that came back empty add nothing in the tall case, so the line can be
    // shorter than the range.
    if (columns < rows) {
        for (std::vector<SeriesCell>& row : grid)
            if (!row.empty())
                cells.push_back(std::move(row.front()));
    } else {
        cells = std::move(grid.front());
    }
    return cells;
}

// The table and stored column of a data sheet reference; null (error set)
// when the sheet or the column is not there.
const SeriesTable* OpenColumn(SeriesSheets& sheets, const LinkReference& reference, int64_t& column, bool& error)
{
    const SeriesTable* table = sheets.Table(reference.sheet);
    // A whole-row reference has col0 at -1 and so ends as an error here, the same as a missing
    // table or a column past the last one.
    column = table && reference.col0 >= 0 ? table->StoredColumn(reference.col0) : -1;
    if (column < 0) {
        error = true;
        return nullptr;
    }
    return table;
}

// The texts a read gives: into its labels, or packed when packed is given.
struct TextSink {
    // Lets Read add texts without knowing where they go. It holds references to the caller's
    // objects, so it must not outlive the read it serves.
    LinkRead& read;
    TextList::Builder* packed;
    size_t size() const { return packed ? packed->size() : read.labels.size(); }
    void Add(std::string_view text)
    {
        if (packed)
            packed->Add(text);
        else
            read.labels.emplace_back(text);
    }
    void Clear()
    {
        // The labels are cleared even when texts are packed, because a numbers read puts its
        // labels there without going through Add.
        read.labels.clear();
        if (packed)
            packed->Resize(0);
    }
};

LinkRead Read(const std::string& link, SeriesSheets& sheets, int cap, bool numbers, bool withLabels,
              TextList::Builder* packed = nullptr)
{
    LinkRead read;
    read.low = DBL_MAX;
    read.high = -DBL_MAX;
    read.references = LinkReferences(link);
    TextSink sink{read, packed};
    // The cap is measured on what was asked for: values in a numbers read, texts otherwise. A
    // negative cap never stops the read.
    const auto full = [&] {
        const size_t have = numbers ? read.values.size() : sink.size();
        return cap >= 0 && have >= size_t(cap);
    };
    bool worksheetRead = false;
    // Worksheet references add up one after another until the cap is met, whereas the first data
    // sheet column ends the read. A sheet that is neither kind is passed over without setting the
    // error.
    for (const LinkReference& reference : read.references) {
        const int kind = sheets.SheetKind(reference.sheet);
        if (kind == SeriesSheets::WorkSheet) {
            for (const SeriesCell& cell : WorksheetLine(sheets, reference)) {
                if (full())
                    break;
                if (!numbers) {
                    sink.Add(cell.value);
                    continue;
                }
                // A cell that is no number still adds a null value, so values and labels keep the
                // positions of the cells.
                const double value = CellNumber(cell.value);
                read.values.push_back(value);
                if (withLabels)
                    read.labels.push_back(cell.display.empty() ? SLib::STR_FromNum(value) : cell.display);
                Widen(value, read.low, read.high);
            }
            worksheetRead = true;
        } else if (kind == SeriesSheets::DataSheet) {
            // A link mixing worksheet cells with a following data sheet
            // column reads nothing; otherwise its first column is all it reads.
            if (worksheetRead) {
                read.values.clear();
                sink.Clear();
                return read;
            }
            int64_t column = -1;
            const SeriesTable* table = OpenColumn(sheets, reference, column, read.error);
            if (!table)
                return read;
            const bool dates = table->IsDateColumn(column);
            // The copy grows with the rows: one that would not fit is refused
            // before it is made, the chart left without points.
            const auto rows = uint64_t(std::max<int64_t>(table->Rows(), 0));
            // Texts of a plain column stop at the cap, so only that many are counted. Numbers and
            // dates are read whole and count all rows: a million rows of numbers come to 8,000,000
            // bytes, plus one string object per row when labels are wanted.
            const uint64_t texts = !numbers && !dates && cap >= 0 ? std::min<uint64_t>(rows, uint64_t(cap)) : rows;
            const uint64_t bytes = numbers || dates ? rows * sizeof(double) : 0;
            const uint64_t labels = !numbers || withLabels ? texts * sizeof(std::string) : 0;
            read.refusal = MemoryRefusal("read the " + std::to_string(rows) + " rows of " + reference.sheet + " for the chart",
                                         bytes + labels);
            if (!read.refusal.empty()) {
                read.error = true;
                return read;
            }
            if (numbers || dates) {
                // Numbers read the column whole: the value cap does not apply.
                std::vector<double> values;
                if (!table->Numbers(column, values)) {
                    read.error = true;
                    return read;
                }
                // Texts of a date column are made from its numbers, one per row with "" for a
                // null, and the cap is not applied; SeriesLabels cuts the list to length
                // afterwards.
                if (!numbers) {
                    for (double value : values)
                        sink.Add(std::isnan(value) ? std::string() : SLib::STR_FromNum(value));
                    return read;
                }
                // Labels are laid out at full length first, so that they match the values by
                // index. Null rows keep "", and so do all rows of a date column.
                if (withLabels)
                    read.labels.assign(values.size(), std::string());
                for (size_t i = 0; i < values.size(); ++i) {
                    if (std::isnan(values[i]))
                        continue;
                    if (withLabels && !dates)
                        read.labels[i] = SLib::STR_FromNum(values[i]);
                    Widen(values[i], read.low, read.high);
                }
                // Moved last, because the loop above still reads the numbers for labels and
                // bounds.
                read.values = std::move(values);
            } else {
                const int64_t rows = table->Rows();
                const int64_t count = cap >= 0 ? std::min<int64_t>(cap, rows) : rows;
                if (packed)
                    packed->Reserve(packed->size() + size_t(std::max<int64_t>(count, 0)));
                // When packing, texts go into the builder one by one, which lets a table that
                // overrides EachText avoid a full list; otherwise they are read straight into the
                // labels.
                const bool done = packed ? table->EachText(column, count, [&](std::string_view text) { packed->Add(text); })
                                         : table->Texts(column, count, read.labels);
                if (!done)
                    read.error = true;
            }
            return read;
        }
        // Once the cap is met, later references are not looked at, not even one to a data sheet.
        if (full())
            break;
    }
    return read;
}

} // namespace

LinkRead ReadNumbers(const std::string& link, SeriesSheets& sheets, int cap, bool withLabels)
{
    return Read(link, sheets, cap, true, withLabels);
}

LinkRead ReadTexts(const std::string& link, SeriesSheets& sheets, int cap)
{
    return Read(link, sheets, cap, false, false);
}

LinkRead ReadPackedTexts(const std::string& link, SeriesSheets& sheets, int cap, TextList::Builder& texts)
{
    return Read(link, sheets, cap, false, false, &texts);
}

bool SeriesTable::EachText(int64_t column, int64_t count, const std::function<void(std::string_view)>& take) const
{
    // Reads the complete list before the first call of take, so after a failed read take has not
    // been called at all.
    std::vector<std::string> texts;
    if (!Texts(column, count, texts))
        return false;
    for (const std::string& text : texts)
        take(text);
    return true;
}

LinkRead SeriesNumbers(const std::string& text, SeriesSheets& sheets, int cap, bool withLabels)
{
    const int kind = TextKind(text);
    if (kind == 2)
        return ReadNumbers(text, sheets, cap, withLabels);
    // Plain text falls through to the end with no values and low above high, the same state as a
    // link without numbers.
    LinkRead read;
    read.low = DBL_MAX;
    read.high = -DBL_MAX;
    if (kind == 1) {
        read.values = ConstantValues(text, cap);
        for (double value : read.values) {
            Widen(value, read.low, read.high);
            if (withLabels)
                read.labels.push_back(SLib::STR_FromNum(value));
        }
    }
    return read;
}

std::vector<std::string> SeriesLabels(const std::string& text, SeriesSheets& sheets, int count, bool* error)
{
    std::vector<std::string> labels;
    const int kind = TextKind(text);
    if (kind == 1) {
        labels = ConstantLabels(text);
    } else if (kind == 2) {
        LinkRead read = ReadTexts(text, sheets, count);
        // The flag is raised but never lowered, so a caller can pass one flag through several
        // series and must set it to false beforehand.
        if (error && read.error)
            *error = true;
        labels = std::move(read.labels);
    }
    // Cuts or pads to the asked length: three items with count 2 lose the last, with count 5 they
    // gain two "". Plain text with a count gives that many empty labels.
    if (count >= 0)
        labels.resize(size_t(count));
    return labels;
}

std::string SeriesName(const std::string& text, SeriesSheets& sheets)
{
    if (TextKind(text) != 2)
        return text;
    // The first reference decides: each path through the loop body returns, and further references
    // are not tried.
    for (const LinkReference& reference : LinkReferences(text)) {
        const int kind = sheets.SheetKind(reference.sheet);
        if (kind == SeriesSheets::WorkSheet) {
            LinkReference corner = reference;
            corner.kind = 35;
            // Shrinks the reference to its top left cell, with a missing bound taken as 0: B:B
            // asks for B1, and 2:3 asks for A2.
            corner.col0 = std::max<int64_t>(reference.col0, 0);
            corner.row0 = std::max<int64_t>(reference.row0, 0);
            corner.col1 = corner.row1 = -1;
            const std::vector<std::vector<SeriesCell>> cells = sheets.Cells(corner);
            return cells.empty() || cells.front().empty() ? std::string() : cells.front().front().value;
        }
        if (kind != SeriesSheets::DataSheet)
            return {};
        int64_t column = -1;
        bool error = false;
        const SeriesTable* table = OpenColumn(sheets, reference, column, error);
        const int64_t row = std::max<int64_t>(reference.row0, 0);
        std::vector<std::string> texts;
        // Texts can only be read from the top, so row + 1 of them are fetched and the last is
        // used: for B5, row is 4 and five texts are read. The size is checked again in case the
        // table gave fewer.
        if (!table || row >= table->Rows() || !table->Texts(column, row + 1, texts) || texts.size() <= size_t(row))
            return {};
        return texts[size_t(row)];
    }
    return {};
}

namespace {

// A set column's value at a row, 0 past its end (a shorter column counts
// as 0 there), read in place: a column of millions of rows is not copied.
double SetValue(const std::vector<double>& column, size_t k) { return k < column.size() ? column[k] : 0.0; }

} // namespace

std::vector<int32_t> VennTwoRegions(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t rows = std::max(a.size(), b.size());
    int32_t onlyA = 0, onlyB = 0, both = 0;
    for (size_t k = 0; k < rows; ++k) {
        const double x = SetValue(a, k), y = SetValue(b, k);
        // Any equal positive pair counts as both, while a row in one set needs exactly 1. With a =
        // {1, 1, 0} and b = {1}, the rows give both, A only and nothing, so the result is {1, 0,
        // 1}.
        if (x == y && x > 0)
            ++both;
        else if (x == 1.0)
            ++onlyA;
        else if (y == 1.0)
            ++onlyB;
    }
    return {onlyA, onlyB, both};
}

std::vector<int32_t> VennThreeRegions(const std::vector<double>& a, const std::vector<double>& b,
                                      const std::vector<double>& c)
{
    const size_t rows = std::max({a.size(), b.size(), c.size()});
    // The order of these names is the order of the returned counts. None is 7, one past the last
    // count, and must not be used as an index.
    enum { A, B, C, AB, BC, AC, ABC, None };
    std::vector<int32_t> regions(7, 0);
    for (size_t k = 0; k < rows; ++k) {
        const double x = SetValue(a, k), y = SetValue(b, k), z = SetValue(c, k);
        int region = None;
        // The tests build on each other, so their order matters. For rows of 0 and 1: (1,0,0)
        // stops here as A, (0,1,0) and (1,1,1) at the second test, (1,1,0) at the third as AB,
        // (0,0,1) at the fourth as C, and (1,0,1) and (0,1,1) at the last as AC and BC.
        if (x == 1.0 && y == z && y != 1.0)
            region = A;
        else if (y == 1.0 && x == z)
            region = x == 1.0 ? ABC : B;
        else if (z != 1.0)
            region = x == 1.0 ? AB : (y == 1.0 ? BC : None);
        else if (x == y)
            region = x == 1.0 ? ABC : C;
        else
            region = x == 1.0 ? AC : (y == 1.0 ? BC : None);
        if (region != None)
            ++regions[size_t(region)];
    }
    return regions;
}

std::vector<int32_t> VennRegions(const std::vector<double>& a, const std::vector<double>& b,
                                 const std::vector<double>& c)
{
    const std::vector<double> lone = {0.0};
    // One bit per set that has rows, so sets a and c give 1 + 4 = 5. The sets left keep their
    // order: there, the second count is for c only.
    const int present = (a.empty() ? 0 : 1) | (b.empty() ? 0 : 2) | (c.empty() ? 0 : 4);
    switch (present) {
    case 7: return VennThreeRegions(a, b, c);
    case 6: return VennTwoRegions(b, c);
    case 5: return VennTwoRegions(a, c);
    case 3: return VennTwoRegions(a, b);
    case 1: return VennTwoRegions(a, lone);
    case 2: return VennTwoRegions(b, lone);
    case 4: return VennTwoRegions(c, lone);
    default: return VennThreeRegions(lone, lone, lone);
    }
}

void SolveLinear(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& coefficients,
                 double& rSquared, bool useNulls)
{
    // Gathers the sums in one pass and solves for the line directly. For x = 1, 2, 3 and y = 3, 5,
    // 7: num = 3*34 - 6*15 = 12 and den = 3*14 - 36 = 6, giving slope 2, intercept (14*15 - 34*6)
    // / 6 = 1 and R squared 1.
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    size_t nulls = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // A missing y counts as a null pair rather than reading past the values.
        const double yi = i < y.size() ? y[i] : std::nan("");
        if (std::isnan(x[i]) || std::isnan(yi)) {
            ++nulls;
            continue;
        }
        sx += x[i];
        sy += yi;
        sxx += x[i] * x[i];
        sxy += x[i] * yi;
        syy += yi * yi;
    }
    const double n = static_cast<double>(useNulls ? x.size() : x.size() - nulls);
    coefficients.assign(2, 0.0);
    const double num = n * sxy - sx * sy;
    const double den = n * sxx - sx * sx;
    // With no pairs, or one single x, den is 0 and the results are not finite numbers; callers
    // have to expect that.
    coefficients[1] = num / den;
    coefficients[0] = (sxx * sy - sxy * sx) / den;
    const double r = num / std::sqrt((n * syy - sy * sy) * den);
    rSquared = r * r;
}

double PredictLinear(const std::vector<double>& coefficients, double x)
{
    if (coefficients.size() < 2)
        return _null_value_bigfloat;
    return coefficients[0] + x * coefficients[1];
}

std::string DataLabelSep(int kind)
{
    switch (kind) {
    case 1:
        return ", ";
    case 2:
        return "; ";
    case 3:
        return ". ";
    case 4:
        return "\n";
    case 5:
        return " ";
    default:
        return {};
    }
}

std::vector<std::string> DataLabelLines(const std::string& primary, int primarySep,
                                        const std::vector<std::string>& secondary, int secondarySep,
                                        bool secondaryFirst)
{
    // The new line of kind 4 is not put into a text here: it is the sign that the parts go on
    // separate lines.
    const std::string pSep = DataLabelSep(primarySep), sSep = DataLabelSep(secondarySep);
    const bool anySecondary =
        std::any_of(secondary.begin(), secondary.end(), [](const std::string& s) { return !s.empty(); });
    std::string head = primary;
    // The separator is tied to the primary text on the side that faces the secondary texts.
    // Without any secondary text it is left off, so no label ends in a loose ", ".
    if (anySecondary && !primary.empty() && pSep != "\n")
        head = secondaryFirst ? pSep + primary : primary + pSep;
    std::vector<std::string> lines;
    if (anySecondary) {
        if (sSep == "\n") {
            lines = secondary;
        } else {
            std::string line, pending;
            for (const std::string& text : secondary) {
                if (text.empty()) {
                    // Empty texts keep their place through pending, which is written when a later
                    // text follows: "1", "", "3" with "; " gives "1;  ; 3". Empty texts at the end
                    // are dropped with it.
                    pending += line.empty() && pending.empty() ? std::string(" ") : sSep + " ";
                    continue;
                }
                line += line.empty() ? pending + text : pending + sSep + text;
                pending.clear();
            }
            lines.push_back(line);
        }
    }
    if (head.empty())
        return lines;
    // No secondary text leaves the primary one alone on its line; when both are missing, the
    // return above gives no lines.
    if (lines.empty())
        return {head};
    if (pSep == "\n") {
        if (secondaryFirst)
            lines.push_back(head);
        else
            lines.insert(lines.begin(), head);
    } else {
        // Primary "A" with ", " and secondary "1", "2" joined by "; " gives the single line "A, 1;
        // 2", or "1; 2, A" with secondaryFirst.
        lines.front() = secondaryFirst ? lines.front() + head : head + lines.front();
    }
    return lines;
}

} // namespace ChartSeries
