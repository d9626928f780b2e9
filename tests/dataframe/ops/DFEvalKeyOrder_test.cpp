// SORT, DEDUP and the group-by on random tables with nulls, ties and texts
// that differ only in case, each checked against a plain stable sort of the
// rows and byte comparisons of neighbours, at every thread count and with
// both the hashed and the sorted way of ordering the keys.
#include "DFEvalFixture.h"
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "data/values/IO_Datetimes.h"
#include "dataframe/columns/FloatSum.h"
#include "dataframe/columns/RadixSort.h"
#include "dataframe/ops/DFEvalCells.h"
#include "dataframe/ops/HashOrder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>

using namespace dfeval_test;

namespace dfeval_key_order_test {

// Key columns 0 (TEXT), 1 (INT), 2 (FLOAT); value columns 3 (BIG FLOAT) and 4 (INT).
// With growing, row r picks its text among the first distinct * (r + 1) /
// rows values only, so new texts turn up all the way down the table, and no
// two texts differ only in case.
MiniFrad RandomTable(size_t rows, unsigned distinct, unsigned seed, bool growing = false)
{
    static const std::vector<std::string> words = {"a",  "A",    "ab",   "Ab",         "aB",        "",
                                                   "b",  "B",    "abcdefghij", "ABCDEFGHIJ", "abcdefghiJ",
                                                   "abcdefghi", "-1", "1", "#", "a b"};
    static const std::vector<std::string> floats = {"0", "-0", "NULL", "1.5", "-2", "1e30", "-1e-30"};
    std::mt19937 random(seed);
    Rows cells(rows);
    for (size_t r = 0; r < rows; ++r) {
        auto& row = cells[r];
        const unsigned pick = random() % (growing ? 1 + static_cast<unsigned>(uint64_t(distinct) * r / rows) : distinct);
        std::string text = pick % 23 == 0 ? NullText : words[pick % words.size()];
        if (growing)
            text = "t" + std::to_string(pick);
        else if (pick >= words.size())
            text += std::to_string(pick / words.size());
        const unsigned number = random() % distinct;
        row = {text,
               number % 11 == 0 ? "NULL" : std::to_string(static_cast<int>(number % 7) - 3),
               floats[random() % floats.size()],
               random() % 9 == 0 ? "NULL" : std::to_string(static_cast<double>(random() % 2001) / 8.0 - 125.0),
               random() % 13 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 2000001) - 1000000)};
    }
    return Table({"t", "i", "f", "d", "n"}, {TypeText, TypeInt, TypeFloat, TypeBigFloat, TypeInt}, cells);
}

template <class T> T Cell(const MiniFrad& t, int col, uint32_t row) { return CellValue<T>(t, col, row); }

std::string_view TextCell(const MiniFrad& t, int col, uint32_t row)
{
    uint64_t offset;
    uint16_t length;
    std::memcpy(&offset, t.GetCTilePtr(row, col, 0), 8);
    std::memcpy(&length, t.GetCTilePtr(row, col, 1), 2);
    return {t.cMint + offset, length};
}

// The order and divisions by the definition: a stable sort by key order
// (numbers by radix key, texts case-blind), then runs of byte-equal keys.
struct Reference {
    std::vector<uint32_t> Index;
    std::vector<uint32_t> Starts;
};

Reference ReferenceOrder(const MiniFrad& t, std::vector<int> keys)
{
    std::erase_if(keys, [&](int k) { return k < 0 || k >= t.NbCols; });
    const unsigned char* weights = AppCore::Tools::ascii_map_no_case;
    auto compare = [&](uint32_t a, uint32_t b) {
        for (int k : keys) {
            if (t.ColTypes[k] == TypeText) {
                const std::string_view x = TextCell(t, k, a), y = TextCell(t, k, b);
                for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
                    const unsigned char wx = weights[static_cast<unsigned char>(x[i])];
                    const unsigned char wy = weights[static_cast<unsigned char>(y[i])];
                    if (wx != wy)
                        return wx < wy ? -1 : 1;
                }
                if (x.size() != y.size())
                    return x.size() < y.size() ? -1 : 1;
            } else {
                const uint32_t x = t.ColTypes[k] == TypeInt ? EvalCore::RadixKey(Cell<int32_t>(t, k, a))
                                                            : EvalCore::RadixKey(Cell<float>(t, k, a));
                const uint32_t y = t.ColTypes[k] == TypeInt ? EvalCore::RadixKey(Cell<int32_t>(t, k, b))
                                                            : EvalCore::RadixKey(Cell<float>(t, k, b));
                if (x != y)
                    return x < y ? -1 : 1;
            }
        }
        return 0;
    };
    auto sameBytes = [&](uint32_t a, uint32_t b) {
        for (int k : keys) {
            if (t.ColTypes[k] == TypeText ? TextCell(t, k, a) != TextCell(t, k, b)
                                          : std::memcmp(t.GetCTilePtr(a, k, 0), t.GetCTilePtr(b, k, 0), 4) != 0)
                return false;
        }
        return true;
    };
    Reference r;
    r.Index.resize(static_cast<size_t>(t.NbRows));
    std::iota(r.Index.begin(), r.Index.end(), 0u);
    std::stable_sort(r.Index.begin(), r.Index.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    for (size_t i = 0; i < r.Index.size(); ++i)
        if (i == 0 || !sameBytes(r.Index[i - 1], r.Index[i]))
            r.Starts.push_back(static_cast<uint32_t>(i));
    return r;
}

// Whether cell (xRow, xCol) of x holds what cell (yRow, yCol) of y holds:
// the same text, or the same bytes of a number column of the same type
// (what a copied cell keeps); cells of two types by their texts.
bool SameCell(const MiniFrad& x, int64_t xCol, uint32_t xRow, const MiniFrad& y, int64_t yCol, uint32_t yRow)
{
    if (x.ColTypes[xCol] != y.ColTypes[yCol])
        return CellText(x, xCol, xRow) == CellText(y, yCol, yRow);
    if (x.ColTypes[xCol] == TypeText)
        return TextCell(x, static_cast<int>(xCol), xRow) == TextCell(y, static_cast<int>(yCol), yRow);
    return std::memcmp(x.GetCTilePtr(xRow, xCol, 0), y.GetCTilePtr(yRow, yCol, 0), static_cast<size_t>(x.ColStride[xCol])) == 0;
}

std::string RowText(const MiniFrad& t, uint32_t row)
{
    std::string text;
    for (int64_t c = 0; c < t.NbCols; ++c)
        text += (c ? " | " : "") + CellText(t, c, row);
    return text;
}

// Empty when out holds, row after row, the rows of source named by rows,
// cell for cell; else what differs first.
std::string RowsDiffer(const MiniFrad& out, const MiniFrad& source, const std::vector<uint32_t>& rows)
{
    if (out.NbCols != source.NbCols)
        return std::to_string(out.NbCols) + " columns where " + std::to_string(source.NbCols);
    if (out.NbRows != static_cast<int64_t>(rows.size()))
        return std::to_string(out.NbRows) + " rows where " + std::to_string(rows.size());
    for (uint32_t r = 0; r < rows.size(); ++r)
        for (int64_t c = 0; c < out.NbCols; ++c)
            if (!SameCell(out, c, r, source, c, rows[r]))
                return "row " + std::to_string(r) + ": " + RowText(out, r) + " where " + RowText(source, rows[r]);
    return "";
}

// An evaluator that orders with the given thread count; with sortOnly its
// hook asks for the other sorter, which (with no GPU sorter installed) is the
// CPU radix sort without hashing.
std::unique_ptr<DFEval> EvaluatorWith(int threads, bool sortOnly)
{
    auto eval = Evaluator();
    eval->ComputeType = [threads, sortOnly](size_t, int& n) {
        n = threads;
        return std::make_pair(sortOnly ? 1 : 0, std::unique_lock<std::timed_mutex>());
    };
    return eval;
}

struct Expected {
    Reference Ref;
    std::vector<uint32_t> Firsts;
};

Expected ExpectedOf(const MiniFrad& t, const std::vector<int>& keys)
{
    Expected e;
    e.Ref = ReferenceOrder(t, keys);
    for (uint32_t s : e.Ref.Starts)
        e.Firsts.push_back(e.Ref.Index[s]);
    return e;
}

void CheckTable(const MiniFrad& source, const std::vector<int>& keys, const Expected& expected, DFEval& eval,
                const std::string& label)
{
    MiniFrad& t = const_cast<MiniFrad&>(source);
    const Reference& ref = expected.Ref;
    const std::vector<uint32_t>& firsts = expected.Firsts;

    MiniFrad sorted = Output();
    eval.Sort(&t, keys, &sorted, true);
    if (t.NbRows > 0) {
        EXPECT_EQ(RowsDiffer(sorted, t, ref.Index), "") << label << ": sort";
    }

    MiniFrad dedup = Output();
    eval.Dedup(&t, keys, &dedup);
    if (t.NbRows > 0) {
        EXPECT_EQ(RowsDiffer(dedup, t, firsts), "") << label << ": dedup";
    }

    // Each group's aggregates by the definition, over its rows in order.
    struct Sums {
        int64_t Count = 0, FloatCount = 0, IntSum = 0, DoubleCount = 0;
        double DoubleSum = 0;
    };
    std::vector<Sums> sums(firsts.size());
    for (size_t g = 0; g < firsts.size(); ++g) {
        const uint32_t end = g + 1 < ref.Starts.size() ? ref.Starts[g + 1] : static_cast<uint32_t>(t.NbRows);
        Sums& s = sums[g];
        for (uint32_t p = ref.Starts[g]; p < end; ++p) {
            const uint32_t row = ref.Index[p];
            const std::string_view text = TextCell(t, 0, row);
            s.Count += text.size() > 1 || (text.size() == 1 && text[0] != 0);
            s.FloatCount += std::bit_cast<uint32_t>(Cell<float>(t, 2, row)) != _null_value_float_bits;
            const double d = Cell<double>(t, 3, row);
            if (std::bit_cast<uint64_t>(d) != _null_value_bigfloat_bits) {
                s.DoubleSum += d;
                ++s.DoubleCount;
            }
            const int32_t n = Cell<int32_t>(t, 4, row);
            if (n != _null_value_int)
                s.IntSum += n;
        }
    }
    const int k = static_cast<int>(keys.size());
    auto checkKeys = [&](const MiniFrad& groups, const std::string& what) {
        for (size_t g = 0; g < firsts.size(); ++g)
            for (int c = 0; c < k; ++c)
                if (keys[c] < t.NbCols) {
                    ASSERT_TRUE(SameCell(groups, c, static_cast<uint32_t>(g), t, keys[c], firsts[g]))
                        << label << what << " group " << g << ": " << CellText(groups, c, static_cast<uint32_t>(g))
                        << " where " << CellText(t, keys[c], firsts[g]);
                }
    };

    eval.AddOp(0, "COUNT", "texts");
    eval.AddOp(3, "SUM", "dsum");
    eval.AddOp(4, "SUM", "nsum");
    eval.AddOp(3, "AVERAGE", "dmean");
    MiniFrad groups = Output();
    eval.GroupByOps(&t, keys, &groups);
    ASSERT_EQ(groups.NbRows, static_cast<int64_t>(firsts.size())) << label;
    checkKeys(groups, "");
    for (size_t g = 0; g < firsts.size(); ++g) {
        const Sums& s = sums[g];
        const auto gi = static_cast<uint32_t>(g);
        EXPECT_EQ(Cell<int64_t>(groups, k, gi), s.Count) << label << " group " << g;
        EXPECT_EQ(std::bit_cast<uint64_t>(Cell<double>(groups, k + 1, gi)), std::bit_cast<uint64_t>(s.DoubleSum))
            << label << " group " << g;
        EXPECT_EQ(Cell<int64_t>(groups, k + 2, gi), s.IntSum) << label << " group " << g;
        // A group without a value has no mean: the null, not 0.
        const uint64_t mean = s.DoubleCount ? std::bit_cast<uint64_t>(s.DoubleSum / static_cast<double>(s.DoubleCount))
                                            : _null_value_bigfloat_bits;
        EXPECT_EQ(std::bit_cast<uint64_t>(Cell<double>(groups, k + 3, gi)), mean) << label << " group " << g;
    }

    // Counts and integer sums alone, which are added up as the keys are met.
    eval.AddOp(4, "SUM", "nsum");
    eval.AddOp(2, "COUNT", "fcount");
    eval.AddOp(0, "COUNT", "texts");
    MiniFrad counted = Output();
    eval.GroupByOps(&t, keys, &counted);
    ASSERT_EQ(counted.NbRows, static_cast<int64_t>(firsts.size())) << label << ", counts and sums";
    checkKeys(counted, ", counts and sums");
    for (size_t g = 0; g < firsts.size(); ++g) {
        const auto gi = static_cast<uint32_t>(g);
        EXPECT_EQ(Cell<int64_t>(counted, k, gi), sums[g].IntSum) << label << ", counts and sums, group " << g;
        EXPECT_EQ(Cell<int64_t>(counted, k + 1, gi), sums[g].FloatCount) << label << ", counts and sums, group " << g;
        EXPECT_EQ(Cell<int64_t>(counted, k + 2, gi), sums[g].Count) << label << ", counts and sums, group " << g;
    }
}

// Sizes around the points where the way of ordering changes: one row, the
// most distinct keys the hashing takes from a small table (4096) and just
// past it, and (past two pieces of rows, with the small work sizes) enough
// rows for two threads to take a piece each. One test a table, so that each
// runs on its own.
struct RandomTableCase {
    size_t rows;
    unsigned distinct;
    unsigned seed;
    bool smallSizes = false; // then the long table's key lists
};

class RandomTables : public testing::TestWithParam<RandomTableCase> {};

TEST_P(RandomTables, MatchThePlainStableSort)
{
    const RandomTableCase& c = GetParam();
    std::optional<ColumnCells::ScopedWorkSizes> sizes;
    if (c.smallSizes)
        sizes.emplace(tarvo::test::SmallWorkSizes());
    const std::vector<std::vector<int>> keyLists = {{0}, {1}, {2}, {0, 1}, {2, 0, 1}, {1, 7, 0}};
    const std::vector<std::vector<int>> largeKeyLists = {{0}, {2, 0, 1}};
    const MiniFrad t = RandomTable(c.rows, c.distinct, c.seed);
    for (const auto& keys : c.smallSizes ? largeKeyLists : keyLists) {
        const Expected expected = ExpectedOf(t, keys);
        for (const auto& [threads, sortOnly] : std::vector<std::pair<int, bool>>{{1, false}, {8, false}, {3, true}}) {
            auto eval = EvaluatorWith(threads, sortOnly);
            std::string label = std::to_string(c.rows) + " rows, " + std::to_string(c.distinct) + " keys, " +
                                std::to_string(threads) + (sortOnly ? " threads sorting, key list" : " threads, key list");
            for (int k : keys)
                label += " " + std::to_string(k);
            CheckTable(t, keys, expected, *eval, label);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DFEvalKeyOrder, RandomTables,
                         testing::Values(RandomTableCase{0, 5, 1}, RandomTableCase{1, 5, 2}, RandomTableCase{2, 2, 3},
                                         RandomTableCase{97, 12, 4}, RandomTableCase{97, 500, 5},
                                         RandomTableCase{4096, 1u << 20, 6}, RandomTableCase{4097, 1u << 20, 7},
                                         RandomTableCase{1031, 40, 8, true}, RandomTableCase{1031, 94, 9, true},
                                         RandomTableCase{1031, 1u << 20, 10, true}),
                         [](const testing::TestParamInfo<RandomTableCase>& info) {
                             return std::to_string(info.param.rows) + "Rows" + std::to_string(info.param.distinct) + "Keys";
                         });

// A table long enough that a sample of its rows foretells its keys nearly
// all distinct, on eight threads: they are sorted, not hashed, and every
// operation gives what the definition gives. (Long tables of few keys,
// which the sample sends to the hashing, are in the group-by's tests.)
TEST(DFEvalKeyOrder, ASampleOfALongTableForetellsNearlyAllKeysDistinct)
{
    const ColumnCells::ScopedWorkSizes sizes(tarvo::test::SmallWorkSizes());
    const uint32_t rows = uint32_t(8 * ColumnCells::CurrentWorkSizes().KeySample) + 204;
    const MiniFrad t = RandomTable(rows, 1u << 30, 7);
    const std::vector<int> keys = {0};
    const Expected expected = ExpectedOf(t, keys);
    ASSERT_GT(expected.Firsts.size(), rows * 26 / 27) << "the table has the keys it means to";
    auto eval = EvaluatorWith(8, false);
    CheckTable(t, keys, expected, *eval, "nearly all keys distinct, 8 threads");
}

// Texts that first turn up all through a table large enough for each thread
// to take several pieces of it, one after another: a thread can meet a text
// further down than the piece another thread takes later, where the text's
// first row lies. Dedup keeps whole first rows, so a wrong one shows.
TEST(DFEvalKeyOrder, TextsFirstMetInLaterPiecesKeepTheirFirstRows)
{
    // Pieces of 512 rows, so several a thread.
    const ColumnCells::ScopedWorkSizes sizes(tarvo::test::SmallWorkSizes());
    const MiniFrad t = RandomTable(3750, 94, 99, true);
    const std::vector<int> keys = {0};
    const Expected expected = ExpectedOf(t, keys);
    ASSERT_GT(expected.Firsts.size(), 62u) << "the table has the texts it means to";
    ASSERT_GT(*std::max_element(expected.Firsts.begin(), expected.Firsts.end()), 3125u);
    for (int threads : {2, 3}) {
        auto eval = EvaluatorWith(threads, false);
        CheckTable(t, keys, expected, *eval, std::to_string(threads) + " threads, texts met down the table");
    }
}

// 64-bit sums over enough rows for several threads to take a piece each: a
// sum is null when its running total in table order leaves the int64 range
// at any row, even when later rows bring it back, and exact otherwise.
TEST(DFEvalKeyOrder, BigIntegerSumsOverflowByTheirRunningTotalInTableOrder)
{
    // The lowest int64 is the null, so the lowest value is one above it.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min() + 1;
    constexpr int64_t kQuarter = int64_t(1) << 61;
    constexpr uint32_t kRows = 150000, kKeys = 6;
    Rows cells(kRows);
    for (uint32_t r = 0; r < kRows; ++r) {
        const uint32_t key = r % kKeys, i = r / kKeys, last = kRows / kKeys - 1;
        int64_t v = 0;
        bool null = false;
        switch (key) {
        case 0: v = i % 6 < 3 ? kQuarter : -kQuarter; break;                  // up to 3/4 of the range and back
        case 1: v = i == 12003 ? kQuarter : (i % 6 < 3 ? kQuarter : -kQuarter); break; // past it once, mid-table
        case 2: v = static_cast<int64_t>(i % 1000) - 400, null = i % 7 == 0; break;   // small, with nulls
        case 3: v = i == 0 ? kMax : (i == last ? 1 : 0); break;              // past it at the last row
        case 4: v = i == 0 ? kMin : (i == last ? -2 : 0); break;             // below it at the last row
        default: v = i == 0 ? kMax : (i == 1 ? kMin : (i == last ? kMax : 0)); break; // at both ends, never past
        }
        cells[r] = {std::to_string(key), null ? "NULL" : std::to_string(v)};
    }
    MiniFrad t = Table({"k", "v"}, {TypeInt, TypeBigInt}, cells);
    std::vector<int64_t> expected(kKeys, 0);
    std::vector<bool> over(kKeys, false);
    for (uint32_t r = 0; r < kRows; ++r) {
        const int64_t v = Cell<int64_t>(t, 1, r);
        if (v != _null_value_bigint)
            over[r % kKeys] = over[r % kKeys] || __builtin_add_overflow(expected[r % kKeys], v, &expected[r % kKeys]);
    }
    const std::vector<bool> nulls = {false, true, false, true, true, false};
    ASSERT_EQ(over, nulls) << "the table makes the cases it means to";
    for (const auto& [threads, sortOnly] : std::vector<std::pair<int, bool>>{{1, false}, {8, false}, {3, true}}) {
        auto eval = EvaluatorWith(threads, sortOnly);
        MiniFrad out = Output();
        eval->AddOp(1, "SUM", "");
        eval->AddOp(1, "COUNT", "");
        eval->GroupByOps(&t, {0}, &out);
        const std::string label = std::to_string(threads) + (sortOnly ? " threads sorting" : " threads");
        ASSERT_EQ(out.NbRows, static_cast<int64_t>(kKeys)) << label;
        for (uint32_t g = 0; g < kKeys; ++g) {
            EXPECT_EQ(Cell<int32_t>(out, 0, g), static_cast<int32_t>(g)) << label;
            EXPECT_EQ(Cell<int64_t>(out, 1, g), over[g] ? _null_value_bigint : expected[g]) << label << " key " << g;
            EXPECT_EQ(Cell<int64_t>(out, 2, g), g == 2 ? int64_t(kRows / kKeys - (kRows / kKeys + 6) / 7)
                                                       : int64_t(kRows / kKeys))
                << label << " key " << g;
        }
        EXPECT_NE(eval->Message.find("3 cells of v"), std::string::npos) << label << ": " << eval->Message;
    }
}

// Key columns 0 (TEXT, its texts first met all down the table) and 1 (INT);
// value columns 2 (BIG FLOAT of every magnitude, so that the order of the
// additions shows in the sums' bits), 3 (DATETIME), 4 (BIG INT of up to
// 1e17) and 5 (FLOAT), with nulls.
MiniFrad OrderSensitiveTable(size_t rows, unsigned distinct, unsigned seed)
{
    std::mt19937 random(seed);
    Rows cells(rows);
    for (size_t r = 0; r < rows; ++r) {
        const unsigned pick = random() % (1 + static_cast<unsigned>(uint64_t(distinct) * r / rows));
        const double d = std::ldexp(double(random() % 1000003) - 500000.0, int(random() % 61) - 30);
        char real[40];
        const char* end = std::to_chars(real, real + sizeof real, d).ptr;
        char date[40];
        unsigned parts[6];
        for (unsigned i = 0; i < 6; ++i)
            parts[i] = static_cast<unsigned>(random() % (i == 0 ? 200 : i == 1 ? 12 : i == 2 ? 28 : i == 3 ? 24 : 60));
        std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u:%02u", 1900 + parts[0], 1 + parts[1], 1 + parts[2],
                      parts[3], parts[4], parts[5]);
        const int64_t big = static_cast<int64_t>(random() % 2000001) * 100000000000ll - 100000000000000000ll;
        cells[r] = {pick % 19 == 0 ? NullText : "t" + std::to_string(pick),
                    random() % 11 == 0 ? "NULL" : std::to_string(int(random() % 9) - 4),
                    random() % 9 == 0 ? "NULL" : std::string(real, static_cast<size_t>(end - real)),
                    random() % 10 == 0 ? "NULL" : std::string(date),
                    random() % 8 == 0 ? "NULL" : std::to_string(big),
                    random() % 7 == 0 ? "NULL" : std::to_string(float(int(random() % 20001) - 10000) / 64.0f)};
    }
    return Table({"t", "i", "d", "when", "big", "f"},
                 {TypeText, TypeInt, TypeBigFloat, TypeDatetime, TypeBigInt, TypeFloat}, cells);
}

// Sums and means of doubles, date-times and integers are added while the
// keys are hashed, each group's cells in table order: on any thread count
// they equal, bit for bit, the sums and means over every group's rows of a
// stable sort, taken one after another; counts and the other sums with
// them. Enough rows that each thread gathers several windows of them, and
// keys first met in the late ones.
TEST(DFEvalKeyOrder, HashedDoubleSumsAndMeansAddEachGroupInTableOrder)
{
    using Kind = EvalCore::KeyAggregate::Kind;
    using DFEvalCells::ColumnOf;
    using IO_Datetimes::DateTime;
    struct Asked {
        Kind What;
        int Column;
    };
    const std::vector<Asked> asked = {{Kind::Sum, 2},  {Kind::Mean, 2}, {Kind::Sum, 3},   {Kind::Mean, 3},
                                      {Kind::Sum, 4},  {Kind::Mean, 4}, {Kind::Sum, 5},   {Kind::Mean, 5},
                                      {Kind::Mean, 1}, {Kind::Count, 0}, {Kind::Count, 3}, {Kind::Sum, 1}};
    for (const auto& [rows, distinct] : std::vector<std::pair<size_t, unsigned>>{{1, 1}, {3000, 40}, {80000, 700}}) {
        MiniFrad t = OrderSensitiveTable(rows, distinct, static_cast<unsigned>(rows));
        for (const std::vector<int>& keyList : std::vector<std::vector<int>>{{0}, {1, 0}}) {
            const Reference ref = ReferenceOrder(t, keyList);
            std::vector<EvalCore::KeyColumn> keys;
            for (int k : keyList) {
                EvalCore::KeyColumn key;
                const DFEvalCells::Column c = ColumnOf(t, k);
                key.Base = c.Base;
                if (c.Base == BaseText)
                    key.Texts = DFEvalCells::TextsOf(t, c);
                else
                    key.Cells = reinterpret_cast<const unsigned char*>(c.Cells);
                keys.push_back(key);
            }
            std::vector<EvalCore::KeyAggregate> aggregates;
            for (const Asked& a : asked) {
                const DFEvalCells::Column c = ColumnOf(t, a.Column);
                EvalCore::KeyAggregate aggregate;
                aggregate.What = a.What;
                aggregate.Base = c.Base;
                aggregate.Serial = t.ColTypes[a.Column] == TypeDatetime;
                aggregate.Cells = reinterpret_cast<const unsigned char*>(c.Cells);
                if (c.Base == BaseText)
                    aggregate.Texts = DFEvalCells::TextsOf(t, c);
                aggregates.push_back(aggregate);
            }
            // The definition: each group's rows in the sorted order, one
            // after another.
            std::vector<std::vector<int64_t>> expected(asked.size());
            for (size_t g = 0; g < ref.Starts.size(); ++g) {
                const uint32_t end = g + 1 < ref.Starts.size() ? ref.Starts[g + 1] : static_cast<uint32_t>(rows);
                for (size_t i = 0; i < asked.size(); ++i) {
                    const int col = asked[i].Column;
                    double real = 0;
                    int64_t count = 0, whole = 0;
                    bool over = false;
                    __int128 exact[EvalCore::FloatSum::kWords] = {};
                    for (uint32_t p = ref.Starts[g]; p < end; ++p) {
                        const uint32_t row = ref.Index[p];
                        if (col == 0) {
                            const std::string_view text = TextCell(t, 0, row);
                            count += text.size() > 1 || (text.size() == 1 && text[0] != 0);
                            continue;
                        }
                        double v = 0;
                        if (col == 1) {
                            const int32_t n = Cell<int32_t>(t, col, row);
                            if (n == _null_value_int)
                                continue;
                            whole += n, v = n;
                        } else if (col == 2) {
                            v = Cell<double>(t, col, row);
                            if (std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits)
                                continue;
                        } else if (col == 5) {
                            const float f = Cell<float>(t, col, row);
                            if (std::bit_cast<uint32_t>(f) == _null_value_float_bits)
                                continue;
                            EvalCore::FloatSum::Add(exact, f);
                            v = f;
                        } else {
                            const int64_t n = Cell<int64_t>(t, col, row);
                            if (n == _null_value_bigint)
                                continue;
                            v = col == 3 ? DateTime::Datetime64ToExcel(n) : static_cast<double>(n);
                            over = over || __builtin_add_overflow(whole, n, &whole);
                        }
                        real += v;
                        ++count;
                    }
                    int64_t cell = std::bit_cast<int64_t>(real);
                    if (asked[i].What == Kind::Count)
                        cell = count;
                    else if (asked[i].What == Kind::Mean)
                        cell = std::bit_cast<int64_t>(count ? real / static_cast<double>(count) : _null_value_bigfloat);
                    else if (col == 1 || col == 4)
                        cell = over ? _null_value_bigint : whole;
                    else if (col == 5)
                        cell = std::bit_cast<int64_t>(EvalCore::FloatSum::Value(exact));
                    expected[i].push_back(cell);
                }
            }
            std::vector<uint32_t> firsts;
            for (uint32_t start : ref.Starts)
                firsts.push_back(ref.Index[start]);
            for (unsigned threads : {1u, 3u, 8u, 16u}) {
                std::string label = std::to_string(rows) + " rows, " + std::to_string(threads) + " threads, key list";
                for (int k : keyList)
                    label += " " + std::to_string(k);
                std::vector<uint32_t> firstRows;
                std::vector<std::vector<int64_t>> results;
                std::vector<uint64_t> overflowed;
                ASSERT_TRUE(EvalCore::HashGroups(keys, aggregates, rows, threads, firstRows, results, overflowed)) << label;
                EXPECT_EQ(firstRows, firsts) << label;
                ASSERT_EQ(results.size(), asked.size()) << label;
                for (size_t i = 0; i < asked.size(); ++i)
                    EXPECT_EQ(results[i], expected[i]) << label << ", aggregate " << i;
            }
        }
    }
}

// An aggregate asked alone gives what it gives beside others, bit for bit,
// on any thread count: each is added from its own column, whatever the
// others read.
TEST(DFEvalKeyOrder, AnOrderedAggregateAloneEqualsItsResultAmongOthers)
{
    using Kind = EvalCore::KeyAggregate::Kind;
    const size_t rows = 40000;
    MiniFrad t = OrderSensitiveTable(rows, 500, 7);
    EvalCore::KeyColumn key;
    key.Base = BaseText;
    key.Texts = DFEvalCells::TextsOf(t, DFEvalCells::ColumnOf(t, 0));
    // A double's sum and mean, a date-time's sum (serial days) and mean, a
    // BIG INT's mean, and a count of texts, which needs the rows.
    const std::vector<std::pair<Kind, int>> asked = {{Kind::Sum, 2},  {Kind::Mean, 2}, {Kind::Sum, 3},
                                                     {Kind::Mean, 3}, {Kind::Mean, 4}, {Kind::Count, 0}};
    std::vector<EvalCore::KeyAggregate> all;
    for (const auto& [what, column] : asked) {
        const DFEvalCells::Column c = DFEvalCells::ColumnOf(t, column);
        EvalCore::KeyAggregate a;
        a.What = what;
        a.Base = c.Base;
        a.Serial = t.ColTypes[column] == TypeDatetime;
        a.Cells = reinterpret_cast<const unsigned char*>(c.Cells);
        if (c.Base == BaseText)
            a.Texts = DFEvalCells::TextsOf(t, c);
        all.push_back(a);
    }
    for (unsigned threads : {1u, 8u}) {
        std::vector<uint32_t> firstRows;
        std::vector<std::vector<int64_t>> together;
        std::vector<uint64_t> overflowed;
        ASSERT_TRUE(EvalCore::HashGroups({key}, all, rows, threads, firstRows, together, overflowed));
        ASSERT_GT(firstRows.size(), 100u);
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            std::vector<uint32_t> aloneFirst;
            std::vector<std::vector<int64_t>> alone;
            ASSERT_TRUE(EvalCore::HashGroups({key}, {all[i]}, rows, threads, aloneFirst, alone, overflowed));
            EXPECT_EQ(aloneFirst, firstRows) << threads << " threads, aggregate " << i;
            ASSERT_EQ(alone.size(), 1u);
            EXPECT_EQ(alone[0], together[i]) << threads << " threads, aggregate " << i;
        }
    }
}

// The grouping that adds in table order takes as many distinct keys as the
// other ways, counted over all the shares the threads number them in
// together, and gives up on one more (the group-by then sorts): on 20,000
// rows, 4,096 keys, each met again every 4,096 rows, each group's double
// sum that of its rows one after another; 4,097 keys, none.
TEST(DFEvalKeyOrder, OrderedSumsTakeKeysUpToTheLimitOverAllShares)
{
    const size_t rows = 20000;
    for (const auto& [distinct, taken] : std::vector<std::pair<unsigned, bool>>{{4096, true}, {4097, false}}) {
        std::mt19937 random(distinct);
        Rows cells(rows);
        std::vector<double> expected(distinct, 0.0); // by key, its first row
        for (size_t r = 0; r < rows; ++r) {
            const double d = std::ldexp(double(random() % 1000003) - 500000.0, int(random() % 41) - 20);
            char real[40];
            const char* end = std::to_chars(real, real + sizeof real, d).ptr;
            cells[r] = {"t" + std::to_string(r % distinct), std::string(real, static_cast<size_t>(end - real))};
            expected[r % distinct] += d;
        }
        MiniFrad t = Table({"t", "d"}, {TypeText, TypeBigFloat}, cells);
        EvalCore::KeyColumn key;
        key.Base = BaseText;
        key.Texts = DFEvalCells::TextsOf(t, DFEvalCells::ColumnOf(t, 0));
        EvalCore::KeyAggregate sum;
        sum.What = EvalCore::KeyAggregate::Kind::Sum;
        sum.Base = BaseBigFloat;
        sum.Cells = reinterpret_cast<const unsigned char*>(DFEvalCells::ColumnOf(t, 1).Cells);
        for (unsigned threads : {1u, 8u}) {
            const std::string label = std::to_string(distinct) + " keys, " + std::to_string(threads) + " threads";
            std::vector<uint32_t> firstRows;
            std::vector<std::vector<int64_t>> results;
            std::vector<uint64_t> overflowed;
            ASSERT_EQ(EvalCore::HashGroups({key}, {sum}, rows, threads, firstRows, results, overflowed), taken) << label;
            if (!taken)
                continue;
            ASSERT_EQ(firstRows.size(), distinct) << label;
            ASSERT_EQ(results.size(), 1u) << label;
            std::vector<uint32_t> firsts = firstRows;
            std::sort(firsts.begin(), firsts.end());
            std::vector<uint32_t> all(distinct);
            std::iota(all.begin(), all.end(), 0u);
            EXPECT_EQ(firsts, all) << label;
            for (size_t g = 0; g < firstRows.size(); ++g)
                ASSERT_EQ(results[0][g], std::bit_cast<int64_t>(expected[firstRows[g]])) << label << ", group " << g;
        }
    }
}

// A key column of numbers and a double column's sum over cells in memory.
EvalCore::KeyColumn NumberKey(int32_t base, const void* cells)
{
    EvalCore::KeyColumn key;
    key.Base = base;
    key.Cells = static_cast<const unsigned char*>(cells);
    return key;
}
EvalCore::KeyAggregate DoubleSum(const double* cells)
{
    EvalCore::KeyAggregate sum;
    sum.What = EvalCore::KeyAggregate::Kind::Sum;
    sum.Base = BaseBigFloat;
    sum.Cells = reinterpret_cast<const unsigned char*>(cells);
    return sum;
}

// The grouping that adds in table order hands each row's key on in 2 bytes
// while there are at most 65,536 keys and in 4 past that: on 530,000 rows
// whose first 66,000 each bring a key of their own, the first chunks have
// few keys and the last more than 2 bytes hold; beside it a table of 3,000
// keys, all chunks in 2 bytes. Each group's double sum is that of its rows
// one after another, its first row the first with its key, on any thread
// count.
TEST(DFEvalKeyOrder, OrderedSumsAddInTableOrderWithKeysInTwoOrFourBytes)
{
    for (const auto& [rows, distinct] : std::vector<std::pair<uint32_t, uint32_t>>{{530000, 66000}, {60000, 3000}}) {
        std::mt19937 random(distinct);
        std::vector<int32_t> keyCells(rows);
        std::vector<double> cells(rows);
        std::vector<double> expected(distinct, 0.0); // by key
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t key = r < distinct ? r : static_cast<uint32_t>(random() % distinct);
            // Keys far from their first rows' order, so that the groups'
            // order is not the rows'.
            keyCells[r] = static_cast<int32_t>(key * 7919 % distinct) - 1000;
            cells[r] = std::ldexp(double(random() % 1000003) - 500000.0, int(random() % 41) - 20);
            expected[key] += cells[r];
        }
        const EvalCore::KeyColumn key = NumberKey(BaseInt, keyCells.data());
        const EvalCore::KeyAggregate sum = DoubleSum(cells.data());
        for (unsigned threads : {1u, 3u, 8u}) {
            const std::string label = std::to_string(distinct) + " keys, " + std::to_string(threads) + " threads";
            std::vector<uint32_t> firstRows;
            std::vector<std::vector<int64_t>> results;
            std::vector<uint64_t> overflowed;
            ASSERT_TRUE(EvalCore::HashGroups({key}, {sum}, rows, threads, firstRows, results, overflowed)) << label;
            ASSERT_EQ(firstRows.size(), distinct) << label;
            ASSERT_EQ(results.size(), 1u) << label;
            for (size_t g = 0; g < distinct; ++g) {
                // The groups in key order, each key's first row its number.
                ASSERT_EQ(keyCells[firstRows[g]], static_cast<int32_t>(g) - 1000) << label << ", group " << g;
                ASSERT_EQ(results[0][g], std::bit_cast<int64_t>(expected[firstRows[g]])) << label << ", group " << g;
            }
        }
    }
}

// A double's sum and mean added in table order give, on 1, 2, 8 and 16
// threads, what a plain loop over the rows gives, bit for bit: values of
// magnitudes far apart (2^53 and units of either sign, nulls among them),
// whose totals change with the order they are added in, over enough rows
// for many chunks on every thread, with keys of 2 and of 4 bytes.
TEST(DFEvalKeyOrder, DoubleSumsAndMeansAreThePlainRowOrderLoopsOnAnyThreadCount)
{
    const double kNull = std::bit_cast<double>(_null_value_bigfloat_bits);
    for (const auto& [rows, distinct] : std::vector<std::pair<uint32_t, uint32_t>>{{400000, 7}, {600000, 70000}}) {
        std::mt19937_64 random(rows + distinct);
        std::vector<int64_t> keyCells(rows);
        std::vector<double> cells(rows);
        for (uint32_t r = 0; r < rows; ++r) {
            // Every key met, one every eighth row, the others at random.
            const uint64_t k = r % 8 == 0 && r / 8 < distinct ? uint64_t(r / 8) * 7919 % distinct : random() % distinct;
            keyCells[r] = static_cast<int64_t>(k) * 1000003 - 7;
            const uint64_t pick = random() % 16;
            const double unit = double(random() % 1000) / 7.0;
            cells[r] = pick == 0   ? kNull
                       : pick < 4  ? std::ldexp(pick % 2 ? 1.0 : -1.0, 53)
                                   : (pick % 2 ? unit : -unit);
        }
        // The definition, by key: the rows added one after another.
        std::map<int64_t, std::pair<double, int64_t>> plain;
        std::map<int64_t, double> reversed;
        // A key whose rows are all null has its group too.
        for (uint32_t r = 0; r < rows; ++r) {
            auto& [sum, count] = plain[keyCells[r]];
            if (std::bit_cast<uint64_t>(cells[r]) != _null_value_bigfloat_bits) {
                sum += cells[r];
                ++count;
            }
        }
        for (uint32_t r = rows; r-- > 0;)
            if (std::bit_cast<uint64_t>(cells[r]) != _null_value_bigfloat_bits)
                reversed[keyCells[r]] += cells[r];
        // The fixture tells the orders apart: some group's total differs
        // when its rows are added from the last.
        size_t differing = 0;
        for (const auto& [key, total] : plain)
            differing += std::bit_cast<uint64_t>(total.first) != std::bit_cast<uint64_t>(reversed[key]);
        ASSERT_GT(differing, 0u) << distinct << " keys";
        ASSERT_EQ(plain.size(), distinct);

        const EvalCore::KeyColumn key = NumberKey(BaseBigInt, keyCells.data());
        const EvalCore::KeyAggregate sum = DoubleSum(cells.data());
        EvalCore::KeyAggregate mean = sum;
        mean.What = EvalCore::KeyAggregate::Kind::Mean;
        for (unsigned threads : {1u, 2u, 8u, 16u}) {
            const std::string label = std::to_string(distinct) + " keys, " + std::to_string(threads) + " threads";
            std::vector<uint32_t> firstRows;
            std::vector<std::vector<int64_t>> results;
            std::vector<uint64_t> overflowed;
            ASSERT_TRUE(EvalCore::HashGroups({key}, {sum, mean}, rows, threads, firstRows, results, overflowed)) << label;
            ASSERT_EQ(firstRows.size(), distinct) << label;
            ASSERT_EQ(results.size(), 2u) << label;
            // The groups in key order, as the map holds them.
            size_t g = 0;
            for (const auto& [k, total] : plain) {
                ASSERT_EQ(keyCells[firstRows[g]], k) << label << ", group " << g;
                ASSERT_EQ(results[0][g], std::bit_cast<int64_t>(total.first)) << label << ", sum of group " << g;
                const double mean = total.second ? total.first / static_cast<double>(total.second) : kNull;
                ASSERT_EQ(results[1][g], std::bit_cast<int64_t>(mean))
                    << label << ", mean of group " << g;
                ++g;
            }
        }
    }
}

// Texts in memory as a text column stores them: a heap, and an offset and a
// length by row.
struct TextColumn {
    std::string Heap;
    std::vector<uint64_t> Offsets;
    std::vector<uint16_t> Lengths;

    void Add(const std::string& text)
    {
        Offsets.push_back(Heap.size());
        Lengths.push_back(static_cast<uint16_t>(text.size()));
        Heap += text;
    }
    EvalCore::TextCells Cells() const
    {
        EvalCore::TextCells t;
        t.Heap = reinterpret_cast<const unsigned char*>(Heap.data());
        t.HeapSize = Heap.size();
        t.Offsets = reinterpret_cast<const unsigned char*>(Offsets.data());
        t.Lengths = reinterpret_cast<const unsigned char*>(Lengths.data());
        return t;
    }
};

// A group's aggregates as a plain loop over the rows in table order makes
// them.
struct Plain {
    uint32_t First = 0;
    double Sum = 0;
    int64_t Values = 0, Texts = 0, Whole = 0;
    std::vector<float> Floats;
};
// Row r, of a double cell and a 4-byte integer one, added to its key's group;
// the group it begins has it as its first row.
template <class Key>
Plain& AddPlain(std::map<Key, Plain>& groups, Key key, uint32_t r, double cell, int32_t whole)
{
    const auto [at, met] = groups.try_emplace(key);
    Plain& p = at->second;
    if (met)
        p.First = r;
    if (std::bit_cast<uint64_t>(cell) != _null_value_bigfloat_bits) {
        p.Sum += cell;
        ++p.Values;
    }
    if (whole != _null_value_int)
        p.Whole += whole;
    return p;
}

// Groups of very different sizes, added by several threads at once: one
// key holding half the rows, a few of thousands, many of a handful and
// some of a single row, on a text key and on a 4-byte number key, over
// enough rows for hundreds of chunks. Each group's double sum and mean,
// its count of texts holding a value, its 4-byte integer sum and its float
// sum are, on 1, 2, 8 and 16 threads, what a plain loop over the rows in
// table order gives, bit for bit.
TEST(DFEvalKeyOrder, OrderedSumsOfGroupsOfVariedSizesAreTheSameBitsOnAnyThreadCount)
{
    const double kNull = std::bit_cast<double>(_null_value_bigfloat_bits);
    constexpr uint32_t rows = 700000;
    std::mt19937_64 random(208);
    // Key numbers: 0 half the rows, 1 .. 8 a sixteenth each between them,
    // then 9 .. 20,008 at random, and 500 keys met once in the last rows.
    std::vector<uint32_t> keyOf(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t pick = random() % 16;
        keyOf[r] = r >= rows - 500 ? 20009 + (rows - 1 - r) : pick < 8 ? 0 : pick < 14 ? 1 + uint32_t(random() % 8)
                                                                                        : 9 + uint32_t(random() % 20000);
    }
    TextColumn keyTexts, valueTexts;
    std::vector<int32_t> numberKeys(rows), whole(rows);
    std::vector<double> cells(rows);
    std::vector<float> floats(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        keyTexts.Add("key " + std::to_string(uint64_t(keyOf[r]) * 7919 % 1000003));
        numberKeys[r] = static_cast<int32_t>(keyOf[r] * 7919u % 1000003u) - 500000;
        const uint64_t pick = random() % 16;
        const double unit = double(random() % 1000) / 7.0;
        cells[r] = pick == 0 ? kNull : pick < 4 ? std::ldexp(pick % 2 ? 1.0 : -1.0, 53) : (pick % 2 ? unit : -unit);
        valueTexts.Add(pick < 3 ? "" : "v");
        whole[r] = pick == 1 ? _null_value_int : static_cast<int32_t>(random() % 2000001) - 1000000;
        floats[r] = pick == 2 ? std::bit_cast<float>(_null_value_float_bits)
                              : std::ldexp(float(random() % 100001) - 50000.0f, int(random() % 30) - 15);
    }
    // The definition, by key number: the rows added one after another.
    std::map<uint32_t, Plain> plain;
    for (uint32_t r = 0; r < rows; ++r) {
        Plain& p = AddPlain(plain, keyOf[r], r, cells[r], whole[r]);
        p.Texts += valueTexts.Lengths[r] > 0;
        if (std::bit_cast<uint32_t>(floats[r]) != _null_value_float_bits)
            p.Floats.push_back(floats[r]);
    }
    const auto aggregate = [](EvalCore::KeyAggregate::Kind what, int32_t base, const void* cells) {
        EvalCore::KeyAggregate a;
        a.What = what;
        a.Base = base;
        a.Cells = static_cast<const unsigned char*>(cells);
        return a;
    };
    using Kind = EvalCore::KeyAggregate::Kind;
    EvalCore::KeyAggregate textCount = aggregate(Kind::Count, BaseText, nullptr);
    textCount.Texts = valueTexts.Cells();
    const std::vector<EvalCore::KeyAggregate> aggregates{
        aggregate(Kind::Sum, BaseBigFloat, cells.data()), aggregate(Kind::Mean, BaseBigFloat, cells.data()), textCount,
        aggregate(Kind::Sum, BaseInt, whole.data()), aggregate(Kind::Sum, BaseFloat, floats.data())};
    EvalCore::KeyColumn textKey;
    textKey.Base = BaseText;
    textKey.Texts = keyTexts.Cells();
    for (const EvalCore::KeyColumn& key : {textKey, NumberKey(BaseInt, numberKeys.data())}) {
        for (unsigned threads : {1u, 2u, 8u, 16u}) {
            const std::string label = std::string(key.Base == BaseText ? "text" : "number") + " key, " +
                                      std::to_string(threads) + " threads";
            std::vector<uint32_t> firstRows;
            std::vector<std::vector<int64_t>> results;
            std::vector<uint64_t> overflowed;
            ASSERT_TRUE(EvalCore::HashGroups({key}, aggregates, rows, threads, firstRows, results, overflowed)) << label;
            ASSERT_EQ(firstRows.size(), plain.size()) << label;
            ASSERT_EQ(results.size(), aggregates.size()) << label;
            for (size_t g = 0; g < firstRows.size(); ++g) {
                const Plain& p = plain.at(keyOf[firstRows[g]]);
                ASSERT_EQ(firstRows[g], p.First) << label << ", group " << g;
                ASSERT_EQ(results[0][g], std::bit_cast<int64_t>(p.Sum)) << label << ", sum of group " << g;
                const double mean = p.Values ? p.Sum / static_cast<double>(p.Values) : kNull;
                ASSERT_EQ(results[1][g], std::bit_cast<int64_t>(mean)) << label << ", mean of group " << g;
                ASSERT_EQ(results[2][g], p.Texts) << label << ", texts of group " << g;
                ASSERT_EQ(results[3][g], p.Whole) << label << ", integer sum of group " << g;
                __int128 exact[EvalCore::FloatSum::kWords] = {};
                for (const float f : p.Floats)
                    EvalCore::FloatSum::Add(exact, f);
                ASSERT_EQ(results[4][g], std::bit_cast<int64_t>(EvalCore::FloatSum::Value(exact)))
                    << label << ", float sum of group " << g;
            }
        }
    }
}

// Layouts of groups whose shares of the rows change down the table, so that
// a part of the keys gets few rows in some chunks, none in others and all of
// a chunk in others, the room of its rows given back and taken again in
// between: a double's sum alone, its mean alone and the sum beside a 4-byte
// integer's, on 1, 2, 3, 8 and 16 threads, are what a plain loop over the
// rows in table order gives, bit for bit.
TEST(DFEvalKeyOrder, OrderedSumsFollowGroupsWhoseSharesChangeDownTheTable)
{
    const double kNull = std::bit_cast<double>(_null_value_bigfloat_bits);
    // key(r, rows, random): the key number of row r.
    struct Layout {
        const char* Name;
        uint32_t Rows;
        uint32_t (*Key)(uint32_t, uint32_t, std::mt19937_64&);
    };
    const Layout layouts[] = {
        // Thousands of keys, then one key holding every row.
        {"many keys then one", 200000,
         [](uint32_t r, uint32_t rows, std::mt19937_64& random) {
             return r < rows * 2 / 5 ? uint32_t(random() % 5000) : 7u;
         }},
        // One key, then thousands: that part's rows shrink, the others' grow.
        {"one key then many", 200000,
         [](uint32_t r, uint32_t rows, std::mt19937_64& random) {
             return r < rows / 2 ? 3u : uint32_t(random() % 5000);
         }},
        // Runs of thousands of rows of one key: most chunks leave most parts
        // without a row.
        {"long runs of one key", 200000, [](uint32_t r, uint32_t, std::mt19937_64&) { return (r / 3001) % 37; }},
        // Every part alike.
        {"keys in turn", 200000, [](uint32_t r, uint32_t, std::mt19937_64&) { return r % 61; }},
    };
    using Kind = EvalCore::KeyAggregate::Kind;
    for (const Layout& layout : layouts) {
        const uint32_t rows = layout.Rows;
        std::mt19937_64 random(rows);
        std::vector<int32_t> keyCells(rows), whole(rows);
        std::vector<double> cells(rows);
        for (uint32_t r = 0; r < rows; ++r) {
            keyCells[r] = static_cast<int32_t>(layout.Key(r, rows, random) * 7919u % 100003u);
            const uint64_t pick = random() % 16;
            const double unit = double(random() % 1000) / 7.0;
            cells[r] = pick == 0 ? kNull : pick < 4 ? std::ldexp(pick % 2 ? 1.0 : -1.0, 53) : (pick % 2 ? unit : -unit);
            whole[r] = pick == 1 ? _null_value_int : static_cast<int32_t>(random() % 2001) - 1000;
        }
        std::map<int32_t, Plain> plain;
        for (uint32_t r = 0; r < rows; ++r)
            AddPlain(plain, keyCells[r], r, cells[r], whole[r]);
        EvalCore::KeyAggregate mean = DoubleSum(cells.data());
        mean.What = Kind::Mean;
        EvalCore::KeyAggregate wholeSum;
        wholeSum.What = Kind::Sum;
        wholeSum.Base = BaseInt;
        wholeSum.Cells = reinterpret_cast<const unsigned char*>(whole.data());
        const std::vector<std::pair<const char*, std::vector<EvalCore::KeyAggregate>>> sets = {
            {"sum", {DoubleSum(cells.data())}}, {"mean", {mean}}, {"sum and integer sum", {DoubleSum(cells.data()), wholeSum}}};
        for (const auto& [setName, aggregates] : sets) {
            for (unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
                const std::string label =
                    std::string(layout.Name) + ", " + setName + ", " + std::to_string(threads) + " threads";
                std::vector<uint32_t> firstRows;
                std::vector<std::vector<int64_t>> results;
                std::vector<uint64_t> overflowed;
                ASSERT_TRUE(EvalCore::HashGroups({NumberKey(BaseInt, keyCells.data())}, aggregates, rows, threads,
                                                 firstRows, results, overflowed))
                    << label;
                ASSERT_EQ(firstRows.size(), plain.size()) << label;
                ASSERT_EQ(results.size(), aggregates.size()) << label;
                for (size_t g = 0; g < firstRows.size(); ++g) {
                    const Plain& p = plain.at(keyCells[firstRows[g]]);
                    ASSERT_EQ(firstRows[g], p.First) << label << ", group " << g;
                    const double expected =
                        aggregates[0].What == Kind::Mean ? (p.Values ? p.Sum / static_cast<double>(p.Values) : kNull) : p.Sum;
                    ASSERT_EQ(results[0][g], std::bit_cast<int64_t>(expected)) << label << ", group " << g;
                    if (aggregates.size() > 1)
                        ASSERT_EQ(results[1][g], p.Whole) << label << ", integer sum of group " << g;
                }
            }
        }
    }
}

// The same through the group-by: a DATETIME's mean comes back as a
// date-time, its sum as serial days, a double's sum and mean as the sorted
// way gives them.
TEST(DFEvalKeyOrder, HashedGroupByGivesTheSortedWaysDoubleAndDatetimeAggregates)
{
    MiniFrad t = OrderSensitiveTable(60000, 300, 5);
    const auto run = [&](int threads, bool sortOnly) {
        auto eval = EvaluatorWith(threads, sortOnly);
        for (int col : {2, 3, 4, 5, 1}) {
            eval->AddOp(col, "SUM", "");
            eval->AddOp(col, "AVERAGE", "");
        }
        MiniFrad out = Output();
        eval->GroupByOps(&t, {0}, &out);
        std::vector<std::string> bytes;
        for (int c = 0; c < out.NbCols; ++c)
            for (int64_t r = 0; r < out.NbRows; ++r) {
                if (c == 0) {
                    bytes.emplace_back(TextCell(out, 0, static_cast<uint32_t>(r)));
                    continue;
                }
                const char* cell = static_cast<const char*>(out.GetCTilePtr(r, c, 0));
                bytes.emplace_back(cell, static_cast<size_t>(out.ColSizes[c]));
            }
        return std::make_pair(Types(out), bytes);
    };
    const auto sorted = run(3, true);
    EXPECT_EQ(sorted.first, (std::vector<int32_t>{TypeText, TypeBigFloat, TypeBigFloat, TypeBigFloat, TypeDatetime,
                                                  TypeBigInt, TypeBigFloat, TypeBigFloat, TypeBigFloat, TypeBigInt,
                                                  TypeBigFloat}));
    for (int threads : {1, 8})
        EXPECT_EQ(run(threads, false), sorted) << threads << " threads";
}

} // namespace dfeval_key_order_test
