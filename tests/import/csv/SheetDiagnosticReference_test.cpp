// The diagnostic's column analysis against a plain walk of its rules, one byte
// a step, over many generated texts: the analysis cuts cells many bytes a
// step and takes short paths for common cells, and any path that classifies,
// measures or dates a cell differently from the rules shows here.
#include "CsvFixtures.h"
#include "import/csv/CsvScan.h"
#include "import/csv/SheetDiagnostic.h"

#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include <random>
#include <string>
#include <vector>

namespace {

using Blocks::SheetDiagnostic;
using namespace CsvText;

// The rules of the column analysis written out plainly: one state per cell,
// one byte per step, the class table for every decision.
class ReferenceWalk {
public:
    ReferenceWalk(const std::string& text, const SheetDiagnostic& d)
        : data_(reinterpret_cast<const uint8_t*>(text.data())), size_(text.size()), d_(d)
    {
        MoveDelimiterClasses(cls_, ',', static_cast<uint8_t>(d.Delimiter));
    }

    SheetDiagnostic::TrackingData Run()
    {
        SheetDiagnostic::TrackingData t;
        t.Init(d_.NbCols, static_cast<int>(d_.MinTextSize));
        std::vector<int> rowTypes(d_.NbCols, TypeNull);
        uint64_t p = 0, row = 0, col = 0;
        auto skip = [&] {
            bool skipped = false;
            while (row < d_.NbRows && (d_.ImportData->Flag(row) & Blocks::RowSkipped)) {
                if (skipped && p >= size_)
                    break;
                const uint64_t end = row + 1 < d_.NbRows ? d_.LineStarts[row + 1] : size_;
                p += end > d_.LineStarts[row] ? end - d_.LineStarts[row] : 0;
                ++row;
                skipped = true;
            }
            return row >= d_.NbRows || (skipped && p >= size_);
        };
        auto count = [&] {
            for (uint64_t j = 0; j < d_.NbCols; ++j)
                ++t.TypeCounts[j][j <= col ? rowTypes[j] : TypeDrop];
            ++t.NbRows;
        };
        bool done = skip();
        while (!done) {
            uint64_t len = 0;
            IO_Datetimes::DateTimeSpec spec;
            const int type = Cell(p, len, spec);
            if (col < d_.NbCols) {
                rowTypes[col] = type;
                if (static_cast<int64_t>(len) > t.MaxWidths[col])
                    t.MaxWidths[col] = static_cast<int32_t>(len);
                if (type == TypeDatetime)
                    t.AddPattern(col, spec, 1);
            }
            if (p >= size_) {
                count();
                break;
            }
            if (data_[p] == static_cast<uint8_t>(d_.Delimiter)) {
                ++col;
                ++p;
                continue;
            }
            count();
            p += static_cast<uint64_t>(NewlineWidth(d_.NewlineType));
            ++row;
            col = 0;
            done = skip();
        }
        return t;
    }

    // The decimal's value survives the FLOAT the import stores for it and
    // that float's shortest text; a text with no number in it has nothing
    // to lose. The import sums the digits of the integer part in single
    // precision and the fraction in double precision, then adds the fraction
    // made single to the integer part.
    static bool FloatKeeps(const char* text, uint64_t len)
    {
        std::string digits(text, len);
        if (!digits.empty() && digits[0] == '+')
            digits.erase(0, 1);
        double value = 0;
        const char* end = digits.data() + digits.size();
        if (std::from_chars(digits.data(), end, value).ec != std::errc())
            return true;
        float whole = 0;
        double fraction = 0, scale = 0.1;
        bool point = false;
        for (const char c : digits) {
            if (c == '.') {
                point = true;
            } else if (c >= '0' && c <= '9' && point) {
                fraction += (c - '0') * scale;
                scale *= 0.1;
            } else if (c >= '0' && c <= '9') {
                whole = whole * 10 + static_cast<float>(c - '0');
            }
        }
        const float single = static_cast<float>(fraction) + whole;
        char shortest[32];
        const auto written = std::to_chars(shortest, shortest + sizeof shortest, single);
        double back = 0;
        std::from_chars(shortest, written.ptr, back);
        return back == std::fabs(value);
    }

private:
    bool Is(uint64_t p, uint8_t bits) const { return (cls_[data_[p]] & bits) != 0; }
    bool IsQuote(uint64_t p) const { return d_.Quote && data_[p] == static_cast<uint8_t>(d_.Quote); }
    bool EndsCell(uint64_t p) const
    {
        return data_[p] == static_cast<uint8_t>(d_.Delimiter) || IsRowEnd(data_, p, size_, d_.NewlineType);
    }

    int Cell(uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        const uint64_t first = p;
        CellState s = Start;
        bool quoted = false;
        for (; p < size_;) {
            if (Is(p, FieldEnd)) {
                if (EndsCell(p))
                    break;
                ++p;
                continue;
            }
            const uint8_t c = data_[p];
            if (s == Start && IsQuote(p)) {
                quoted = true;
                s = QuotedPart(p, len, spec);
            } else if (s == Start) {
                s = Is(p, NumberStart) ? Integer : c == '.' ? Decimal : Text;
                if (s != Text)
                    ++len, ++p;
            } else if ((s == Integer || s == Decimal) && Is(p, Digit)) {
                ++len, ++p;
            } else if (s == Integer && c == '.') {
                s = Decimal;
                ++len, ++p;
            } else if (s == Integer && Is(p, DateSeparator) && len <= 4) {
                s = Text;
                const uint64_t end = Detect(first, spec);
                if (end) {
                    p = std::max(p, end);
                    len = end - first;
                    s = p >= size_ || Is(p, FieldEnd) ? Date : Text;
                }
            } else if (s == Integer || s == Decimal) {
                s = Text;
            } else if (s == Text && IsQuote(p)) {
                ++len, ++p;
                while (p < size_ && !IsQuote(p))
                    ++len, ++p;
                if (p < size_)
                    ++len, ++p;
            } else {
                if (s == Text)
                    ++len;
                ++p;
            }
        }
        switch (s) {
        case Start: return TypeNull;
        case Integer: {
            if (len <= 9)
                return TypeInt;
            // Beyond the BIG INT's largest value the column is read as BIG FLOAT.
            std::string digits;
            for (uint64_t i = first; i < p; ++i)
                if (data_[i] >= '0' && data_[i] <= '9' && (data_[i] != '0' || !digits.empty()))
                    digits += static_cast<char>(data_[i]);
            const bool fits = digits.size() < 19 || (digits.size() == 19 && digits <= "9223372036854775807");
            return fits ? TypeBigInt : TypeBigFloat;
        }
        case Decimal:
            return !quoted && len <= 10 && FloatKeeps(reinterpret_cast<const char*>(data_ + first), len) ? TypeFloat
                                                                                                     : TypeBigFloat;
        case Date: return TypeDatetime;
        default: return TypeText;
        }
    }

    // The end of a date-time that starts at from and crosses no field end
    // and no quote; 0 when there is none.
    uint64_t Detect(uint64_t from, IO_Datetimes::DateTimeSpec& spec)
    {
        int consumed = 0;
        if (!parser_.DetectDatetime(reinterpret_cast<const char*>(data_ + from), size_ - from, consumed) ||
            consumed <= 0)
            return 0;
        const uint64_t end = from + static_cast<uint64_t>(consumed);
        if (end > size_)
            return 0;
        for (uint64_t i = from; i < end; ++i)
            if (Is(i, FieldEnd) || IsQuote(i))
                return 0;
        spec = parser_.spec;
        return end;
    }

    // Quoted text to the closing quote; a doubled quote is one byte.
    void QuotedText(uint64_t& p, uint64_t& len) const
    {
        while (p < size_ && !(IsQuote(p) && !(p + 1 < size_ && IsQuote(p + 1)))) {
            p += IsQuote(p) ? 2 : 1;
            ++len;
        }
        if (p < size_)
            ++p;
    }

    CellState QuotedPart(uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        ++p;
        if (p >= size_)
            return Start;
        if (IsQuote(p)) {
            if (p + 1 < size_ && IsQuote(p + 1)) {
                QuotedText(p, len);
                return Text;
            }
            ++p;
            return Start;
        }
        const uint64_t first = p;
        CellState s = Is(p, NumberStart) ? Integer : data_[p] == '.' ? Decimal : Text;
        if (s == Text) {
            QuotedText(p, len);
            return Text;
        }
        ++len, ++p;
        for (; p < size_; ++len, ++p) {
            const uint8_t c = data_[p];
            if (IsQuote(p) && !(p + 1 < size_ && IsQuote(p + 1))) {
                ++p;
                return s;
            }
            if (IsQuote(p))
                break;
            if (Is(p, Digit) || (d_.GroupSeparator && c == static_cast<uint8_t>(d_.GroupSeparator)))
                continue;
            if (c == '.' && s == Integer) {
                s = Decimal;
                continue;
            }
            if (s == Integer && Is(p, DateSeparator) && len <= 4) {
                IO_Datetimes::DateTimeSpec found;
                const uint64_t end = Detect(first, found);
                if (end && end < size_ && IsQuote(end) && !(end + 1 < size_ && IsQuote(end + 1))) {
                    spec = found;
                    len = end - first;
                    p = end + 1;
                    return Date;
                }
            }
            break;
        }
        if (p >= size_)
            return s;
        QuotedText(p, len);
        return Text;
    }

    const uint8_t* data_;
    uint64_t size_;
    const SheetDiagnostic& d_;
    ClassTable cls_ = CsvText::bm_table;
    IO_Datetimes::DatetimeParser parser_;
};

// Cells that take every path of the rules: numbers of each size, signs,
// points, group separators in and out of quotes, dates and near-dates,
// quotes in every place, and line-break bytes inside cells.
const char* const kReferencePieces[] = {
    "", "0", "7", "-", "+", ".", "-.5", "7.", "123456789", "-123456789", "1234567890", "1234567.89",
    "12345678.90", "1.2.3", "1e5", "12a", "0x1F", "abc", "plain text", " ", "12 ", "2021-03-04",
    "2021-03-04 10:20:30", "2021-03-04T10:20:30.123", "04/03/2021", "4/3/21", "31-12-1999 23:59",
    "2021-13-01", "2021-03-04x", "12-3", "1/2", "1999/", "2021-03-04 ", "9999-01-01", "\"1,234,567\"",
    "\"12,345,678\"", "\"1,234.5\"", "\"1.234,5\"", "\"1.2.3\"", "\"12\"34", "\"\"", "\"a\"\"b\"",
    "\"\"\"abcde\"", "\"12\"\"3\"", "\"2021-03-04\"", "\"2021-03-04\"x", "\"2021-03-04 10:20\"",
    "ab\"c,d\"e", "\"with, comma\"", "\"two\nlines\"", "\"cr\rin\"", "\"crlf\r\nin\"", "x\ry", "1\r2",
    "2021-03-04\r", "\"unclosed", "\"-\"", "\".\"", "\"+1.\"", "1,5", "\"1-2-3\"", "2021-03-04,",
    "12:30", "-2021-01-01", "+12", "007", "\t", "a;b", "a|b",
    // The edges of the usual year-first date: ranges, widths, what follows.
    "1677-12-31", "1678-01-01", "2262-12-31", "2263-01-01", "0000-01-01", "2021-00-10", "2021-13-10",
    "2021-12-00", "2021-12-32", "2021-31-12", "2021-1-05", "2021-01-5", "2021-01-050", "2021/01/05",
    "2021-01/05", "2021/01/05T10:20", "2021-01-05T10:20", "2021-01-05T1:20", "2021-01-05 24:00",
    "2021-01-05 23:60", "2021-01-05 23:59:60", "2021-01-05 23:59:59", "2021-01-05 10:20:", "2021-01-05 10:20:3",
    "2021-01-05 10:20:30.5", "2021-01-05 10:20:30.123456789", "2021-01-05 10:20 pm", "2021-01-05 10:20PM",
    "2021-01-05 10:20:30am", "2021-01-05 10:20:30 AM", "2021-01-05  10:20", "2021-01-05 10:2", "2021-01-05 1",
    "2021-01-05 10:200", "2021-01-05 100:20", "2021-01-05x", "2021-01-05 x", "2021-01-05.5", "2021-01-05 10:20.5",
    "2021-01-05 10:20:30x", "\"2021-01-05 10:20:30\"", "\"2021-01-05 10:20:30 \"", "2021-01-05 10:20:30 ",
    // Long numbers, read sixteen bytes a step and more, and the edges of
    // the BIG INT: its largest value, one past it, the empty mark, leading
    // zeros and signs before nineteen digits, digits then a letter or a
    // point past the first sixteen bytes.
    "12345678901234567", "123456789012345678", "1234567890123456789", "9223372036854775807",
    "9223372036854775808", "-9223372036854775807", "-9223372036854775808", "+9223372036854775807",
    "+9223372036854775808", "0009223372036854775807", "0009223372036854775808", "-00000000000000000000001",
    "10000000000000000000", "99999999999999999999", "1234567890123456789012345678901",
    "12345678901234567890123456789012", "123456789012345678901234567890123", "1234567890123456789012345678901234",
    "1234567890123456789x", "12345678901234567890123456789012x", "12345678901234567.5", "-1234567890123456789.25",
    "1234567890123456.7890123456789012", "\"9223372036854775807\"", "\"9,223,372,036,854,775,808\"",
};

struct ReferenceCase {
    const char* name;
    const char* newline;
    char delimiter;
};

class AnalysisReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(AnalysisReferenceTest, CountsWidthsAndPatternsFollowTheRules)
{
    const ReferenceCase& c = GetParam();
    std::mt19937 rng(23);
    for (int round = 0; round < 60; ++round) {
        // Rows of up to five cells; one in twelve rows drops or adds a cell.
        std::string text;
        const int rows = 1 + static_cast<int>(rng() % 40);
        for (int r = 0; r < rows; ++r) {
            const int cells = 4 + static_cast<int>(rng() % 12 == 0) - static_cast<int>(rng() % 12 == 0);
            for (int k = 0; k < cells; ++k) {
                if (k)
                    text += c.delimiter;
                // A column leans to one kind of cell, as real columns do.
                const size_t pieces = std::size(kReferencePieces);
                const size_t pick = rng() % 3 ? (static_cast<size_t>(k) * 11 + rng() % 4) % pieces : rng() % pieces;
                text += kReferencePieces[pick];
            }
            if (r + 1 < rows || rng() % 2)
                text += c.newline;
        }

        IO_Csv csv;
        csv.UseDelimiter(static_cast<unsigned char>(c.delimiter));
        csv.m_smallContent = text.size();
        ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
        Blocks::SheetImportData record("Reference");
        csvtest::FillRecord(record, csv, rng() % 2 == 0);
        if (record.NbRows > 3)
            record.RowFlags.data[rng() % record.NbRows] |= Blocks::RowDropped;

        SheetDiagnostic d;
        ASSERT_EQ(d.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                  reinterpret_cast<unsigned char*>(text.data()), text.size()),
                  1);
        // The run's error check marked the empty last row dropped: the
        // analysis now sees the flags the reference sees.
        const SheetDiagnostic::TrackingData got = d.AnalyseCsv(d.Data, d.DataSize, 0, 0);
        const SheetDiagnostic::TrackingData want = ReferenceWalk(text, d).Run();
        SCOPED_TRACE(::testing::Message() << "round " << round << ", text:\n" << text);
        EXPECT_EQ(got.NbRows, want.NbRows);
        EXPECT_EQ(got.TypeCounts, want.TypeCounts);
        EXPECT_EQ(got.MaxWidths, want.MaxWidths);
        EXPECT_EQ(got.DatetimeCounts, want.DatetimeCounts);
        ASSERT_EQ(got.DatetimeSpecs.size(), want.DatetimeSpecs.size());
        for (size_t col = 0; col < got.DatetimeSpecs.size(); ++col) {
            ASSERT_EQ(got.DatetimeSpecs[col].size(), want.DatetimeSpecs[col].size()) << col;
            for (size_t i = 0; i < got.DatetimeSpecs[col].size(); ++i)
                EXPECT_TRUE(Blocks::SamePattern(got.DatetimeSpecs[col][i], want.DatetimeSpecs[col][i]))
                    << "column " << col << " pattern " << i;
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// Decimals of every digit count around the six a float always keeps, signs,
// leading and trailing zeros and the extremes of ten bytes: each classified
// alone, FLOAT exactly where its value survives the float the import stores
// and that float's shortest text.
TEST(AnalysisReference, DecimalsAreFloatExactlyWhereAFloatKeepsThem)
{
    std::vector<std::string> cells = {"847.434", "1583.1791", "0.1", "-0.1", "+0.1", "0.000001", ".000001",
                                      "0.0000001", "-.5", "5.", "999999.", "9999999.", "16777217.", "16777216.",
                                      "0.3333333", "0.000", "-0.0", "100000.0", "1000000.0", "123456.7",
                                      "0.1234567", "1.000001", "1.0000001", "3.4028236", ".123456789",
                                      "-99999.99", "1.1000000", "0.100000", "0000000.1", "-000012.5",
                                      "1.18",      "-1.32",     "12345.67",
                                      // Seven to nine digits: a shorter text within the float's
                                      // bounds (near powers of ten), the bounds of powers of two,
                                      // floats that are themselves such decimals, and integers
                                      // written with a point past 2^24.
                                      "9.9999999", "99.999999", "0.99999999", "9999999.9", ".99999999",
                                      "8388608.5", "8388607.5", "4194303.75", "16777215.", "16777215.5",
                                      "0.50000001", "0.49999999", "1.0000001", "2.0000002", "0.12345678",
                                      "1234567.5", "1234567.25", "8330.4168", "248.3551", "-8330.4168",
                                      "16777218.", "86265550.", "-86265552.", "100000001.", "0.0000001",
                                      "0.00000012", "1.2345679", "3.1415927", "1000000.1", "999999.99"};
    std::mt19937 rng(41);
    for (int i = 0; i < 3000; ++i) {
        // One to nine digits, the point anywhere among them, a sign now and then.
        const int digits = 1 + static_cast<int>(rng() % 9);
        std::string cell = rng() % 5 == 0 ? "-" : "";
        const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                cell += '.';
            cell += static_cast<char>('0' + (d == 0 && rng() % 3 ? 1 + rng() % 9 : rng() % 10));
        }
        if (point == digits)
            cell += '.';
        if (cell.size() <= 10)
            cells.push_back(cell);
    }
    int floats = 0, doubles = 0;
    for (const std::string& cell : cells) {
        IO_Csv csv;
        csv.UseDelimiter(',');
        csv.m_smallContent = cell.size();
        ASSERT_TRUE(csv.Load1_Preview(cell.data(), cell.size())) << cell;
        Blocks::SheetImportData record("Reference");
        csvtest::FillRecord(record, csv, false);
        SheetDiagnostic d;
        std::string text = cell;
        ASSERT_EQ(d.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                  reinterpret_cast<unsigned char*>(text.data()), text.size()),
                  1);
        const auto& counts = d.Tracking.TypeCounts[0];
        if (counts[TypeFloat] + counts[TypeBigFloat] != 1)
            continue; // not a decimal to the analysis ("5." may be another kind)
        const bool keeps = ReferenceWalk::FloatKeeps(cell.data(), cell.size());
        EXPECT_EQ(counts[TypeFloat], keeps ? 1u : 0u) << cell;
        (keeps ? floats : doubles) += 1;
    }
    // Both outcomes were met many times.
    EXPECT_GT(floats, 500);
    EXPECT_GT(doubles, 500);
}

// A column of decimals of seven to nine digits on both sides of floats and
// of the midpoints between them: FLOAT loses the cells the reference says
// it loses, counted, and the first of them found.
TEST(AnalysisReference, DecimalsNearTheBoundsOfTheirFloatsLoseWhereTheReferenceSays)
{
    std::mt19937 rng(17);
    std::vector<std::string> cells;
    char text[40];
    for (int i = 0; i < 4000; ++i) {
        // A float of 1e-3 .. 3e7 and the midpoint to its next one.
        const float base = std::ldexp(1.0f + static_cast<float>(rng() % 8388608) / 8388608.0f,
                                      static_cast<int>(rng() % 35) - 10);
        const double mid = (static_cast<double>(base) + static_cast<double>(std::nextafter(base, 1e30f))) / 2;
        const int digits = 7 + static_cast<int>(rng() % 3);
        for (const double at : {mid, static_cast<double>(base)}) {
            // The decimals of that many digits just below and above.
            const int places = std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(at))));
            if (places > 8)
                continue;
            const double unit = std::pow(10.0, -places);
            for (const double near : {std::floor(at / unit) * unit, std::ceil(at / unit) * unit}) {
                const int n = std::snprintf(text, sizeof text, "%.*f", places, near);
                if (n > 0 && n <= 10 && std::string(text).find('.') != std::string::npos)
                    cells.emplace_back(text, static_cast<size_t>(n));
            }
        }
    }
    std::string content;
    uint64_t lost = 0, firstLost = UINT64_MAX;
    for (size_t r = 0; r < cells.size(); ++r) {
        content += cells[r] + "\n";
        if (!ReferenceWalk::FloatKeeps(cells[r].data(), cells[r].size())) {
            ++lost;
            firstLost = std::min<uint64_t>(firstLost, r);
        }
    }
    IO_Csv csv;
    csv.UseDelimiter(',');
    csv.m_smallContent = content.size();
    ASSERT_TRUE(csv.Load1_Preview(content.data(), content.size()));
    Blocks::SheetImportData record("Reference");
    csvtest::FillRecord(record, csv, false);
    SheetDiagnostic d;
    ASSERT_EQ(d.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                              reinterpret_cast<unsigned char*>(content.data()), content.size()),
              1);
    const Blocks::NumberLosses& losses = d.Tracking.Losses[0];
    EXPECT_EQ(losses.Count[Blocks::NumberLosses::Float], lost);
    EXPECT_EQ(losses.FirstRow[Blocks::NumberLosses::Float], firstLost);
    EXPECT_EQ(d.Tracking.TypeCounts[0][TypeFloat] + lost, cells.size());
    // Both outcomes were met many times.
    EXPECT_GT(lost, cells.size() / 10);
    EXPECT_LT(lost, cells.size() - cells.size() / 10);
}

// The block-marked search the walks go from cell to cell with finds what the
// plain search finds from every offset, forwards, backwards and across the
// padded last block, for texts of every length around a block.
TEST(FieldBytes, NextEqualsThePlainSearchFromEveryOffset)
{
    std::mt19937 rng(9);
    const std::string alphabet = "ab1.,;\"\r\n\t ";
    for (uint8_t quote : {uint8_t('"'), uint8_t(0)}) {
        for (uint8_t delimiter : {uint8_t(','), uint8_t(';'), uint8_t('\t')}) {
            for (size_t length : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
                std::string text(length, 'x');
                for (char& c : text)
                    c = alphabet[rng() % alphabet.size()];
                const auto* data = reinterpret_cast<const uint8_t*>(text.data());
                FieldBytes bytes(data, length, delimiter, quote);
                for (uint64_t p = 0; p <= length; ++p)
                    ASSERT_EQ(bytes.Next(p), NextFieldByte(data, p, length, delimiter, quote))
                        << "length " << length << " from " << p;
                for (uint64_t p = length + 1; p-- > 0;)
                    ASSERT_EQ(bytes.Next(p), NextFieldByte(data, p, length, delimiter, quote))
                        << "length " << length << " back from " << p;
                for (int jump = 0; jump < 50; ++jump) {
                    const uint64_t p = length ? rng() % (length + 1) : 0;
                    ASSERT_EQ(bytes.Next(p), NextFieldByte(data, p, length, delimiter, quote));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, AnalysisReferenceTest,
                         ::testing::Values(ReferenceCase{"CommaLF", "\n", ','},
                                           ReferenceCase{"CommaCRLF", "\r\n", ','},
                                           ReferenceCase{"SemicolonCR", "\r", ';'},
                                           ReferenceCase{"Tab", "\n", '\t'}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
