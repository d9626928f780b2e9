// SORT, DEDUP and the group-by on random tables with nulls, ties and texts
// that differ only in case, each checked against a plain stable sort of the
// rows and byte comparisons of neighbours, at every thread count and with
// both the hashed and the sorted way of ordering the keys.
#include "DFEvalFixture.h"

#include "dataframe/RadixSort.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>

using namespace dfeval_test;

namespace dfeval_key_order_test {

// Key columns 0 (TEXT), 1 (INT), 2 (FLOAT); value columns 3 (BIG FLOAT) and 4 (INT).
MiniFrad RandomTable(size_t rows, unsigned distinct, unsigned seed)
{
    // Many of the words tie when case is ignored but differ in bytes, such as ab, Ab and aB. The
    // long ones differ first in the tenth character or in length, so comparing a short prefix
    // cannot separate them.
    static const std::vector<std::string> words = {"a",  "A",    "ab",   "Ab",         "aB",        "",
                                                   "b",  "B",    "abcdefghij", "ABCDEFGHIJ", "abcdefghiJ",
                                                   "abcdefghi", "-1", "1", "#", "a b"};
    // 0 and -0 are equal as numbers but have different bits, so they must form separate groups.
    static const std::vector<std::string> floats = {"0", "-0", "NULL", "1.5", "-2", "1e30", "-1e-30"};
    // The generator gives the same sequence for the same seed, so a failing table can be built
    // again from its seed.
    std::mt19937 random(seed);
    Rows cells(rows);
    for (auto& row : cells) {
        const unsigned pick = random() % distinct;
        std::string text = pick % 23 == 0 ? NullText : words[pick % words.size()];
        // Picks beyond the word list get a number so that they stay distinct: with 16 words, pick
        // 35 takes word 3, Ab, and becomes Ab2.
        if (pick >= words.size())
            text += std::to_string(pick / words.size());
        const unsigned number = random() % distinct;
        // The braces fix the order of the random calls from left to right, which keeps the table
        // repeatable. The BIG FLOAT values are multiples of 1/8 between -125 and 125, so their
        // sums are exact in any order of adding, and the group-by check relies on that to compare
        // bits.
        row = {text,
               number % 11 == 0 ? "NULL" : std::to_string(static_cast<int>(number % 7) - 3),
               floats[random() % floats.size()],
               random() % 9 == 0 ? "NULL" : std::to_string(static_cast<double>(random() % 2001) / 8.0 - 125.0),
               random() % 13 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 2000001) - 1000000)};
    }
    return Table({"t", "i", "f", "d", "n"}, {TypeText, TypeInt, TypeFloat, TypeBigFloat, TypeInt}, cells);
}

template <class T> T Cell(const MiniFrad& t, int col, uint32_t row) { return CellValue<T>(t, col, row); }

// A text cell has two parts, an 8-byte offset and a 2-byte length. The view points into the
// table's own text buffer, so it must not outlive the table.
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
    // Positions in Index and not row numbers: the first row of group g is Index[Starts[g]].
    std::vector<uint32_t> Starts;
};

// Takes the key list by value because it removes the columns the table does not have. In the list
// 1, 7, 0 the 7 is dropped and the order of the others stays.
Reference ReferenceOrder(const MiniFrad& t, std::vector<int> keys)
{
    std::erase_if(keys, [&](int k) { return k < 0 || k >= t.NbCols; });
    const unsigned char* weights = AppCore::Tools::ascii_map_no_case;
    // Returns a negative number, zero or a positive number, decided by the first key that differs.
    // Zero does not mean equal bytes, because letters are compared by their case-blind weight.
    auto compare = [&](uint32_t a, uint32_t b) {
        for (int k : keys) {
            if (t.ColTypes[k] == TypeText) {
                const std::string_view x = TextCell(t, k, a), y = TextCell(t, k, b);
                // Compares the common length first. If that ties, the shorter text comes first, so
                // ab precedes abcdefghi.
                for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
                    const unsigned char wx = weights[static_cast<unsigned char>(x[i])];
                    const unsigned char wy = weights[static_cast<unsigned char>(y[i])];
                    if (wx != wy)
                        return wx < wy ? -1 : 1;
                }
                if (x.size() != y.size())
                    return x.size() < y.size() ? -1 : 1;
            } else {
                // Numbers are compared through their unsigned radix key. Comparing floats directly
                // would break the sort, since a NaN null is neither less than nor greater than
                // anything.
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
    // Stricter than compare, and applied to neighbours. Rows a, A, a tie in the order and keep
    // their places, so they form three runs, and the same key can appear in two groups.
    auto sameBytes = [&](uint32_t a, uint32_t b) {
        for (int k : keys) {
            // Four bytes are enough because the key columns that are not text are INT and FLOAT.
            if (t.ColTypes[k] == TypeText ? TextCell(t, k, a) != TextCell(t, k, b)
                                          : std::memcmp(t.GetCTilePtr(a, k, 0), t.GetCTilePtr(b, k, 0), 4) != 0)
                return false;
        }
        return true;
    };
    Reference r;
    r.Index.resize(static_cast<size_t>(t.NbRows));
    // The rows must start in table order, because the stable sort leaves ties as it finds them.
    std::iota(r.Index.begin(), r.Index.end(), 0u);
    std::stable_sort(r.Index.begin(), r.Index.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    // The first position always opens a run, so a table with rows has at least one group and an
    // empty table has none.
    for (size_t i = 0; i < r.Index.size(); ++i)
        if (i == 0 || !sameBytes(r.Index[i - 1], r.Index[i]))
            r.Starts.push_back(static_cast<uint32_t>(i));
    return r;
}

Rows RowsAt(const Rows& all, const std::vector<uint32_t>& rows)
{
    Rows picked;
    for (uint32_t r : rows)
        picked.push_back(all[r]);
    return picked;
}

// An evaluator that orders with the given thread count; with sortOnly its
// hook asks for the other sorter, which (with no GPU sorter installed) is the
// CPU radix sort without hashing.
std::unique_ptr<DFEval> EvaluatorWith(int threads, bool sortOnly)
{
    auto eval = Evaluator();
    // The hook ignores the row count and sets the thread count through its reference parameter.
    // The lock it returns holds no mutex.
    eval->ComputeType = [threads, sortOnly](size_t, int& n) {
        n = threads;
        return std::make_pair(sortOnly ? 1 : 0, std::unique_lock<std::timed_mutex>());
    };
    return eval;
}

struct Expected {
    Reference Ref;
    Rows All, Sorted, Deduplicated;
    // The row numbers that stand for each run. Since ties keep table order, each is the lowest row
    // number of its run.
    std::vector<uint32_t> Firsts;
};

// Worked out once for a table and key list and then shared by all evaluators tried on it, so they
// are held to the same answer.
Expected ExpectedOf(const MiniFrad& t, const std::vector<int>& keys)
{
    Expected e;
    e.Ref = ReferenceOrder(t, keys);
    e.All = Texts(t);
    e.Sorted = RowsAt(e.All, e.Ref.Index);
    for (uint32_t s : e.Ref.Starts)
        e.Firsts.push_back(e.Ref.Index[s]);
    e.Deduplicated = RowsAt(e.All, e.Firsts);
    return e;
}

// Runs sort, dedup and group-by one after another on the same evaluator, so state left behind by
// one would show up in the next.
void CheckTable(const MiniFrad& source, const std::vector<int>& keys, const Expected& expected, DFEval& eval,
                const std::string& label)
{
    // The evaluator takes a pointer to a non-const table. The caller's table is declared const, so
    // the operations must not write to it.
    MiniFrad& t = const_cast<MiniFrad&>(source);
    const Reference& ref = expected.Ref;
    const Rows& all = expected.All;
    const std::vector<uint32_t>& firsts = expected.Firsts;

    MiniFrad sorted = Output();
    eval.Sort(&t, keys, &sorted, true);
    // For an empty table the sorted and deduplicated outputs are not compared, but the group count
    // further down must still be 0.
    if (t.NbRows > 0) {
        EXPECT_EQ(Texts(sorted), expected.Sorted) << label << ": sort";
    }

    MiniFrad dedup = Output();
    eval.Dedup(&t, keys, &dedup);
    if (t.NbRows > 0) {
        EXPECT_EQ(Texts(dedup), expected.Deduplicated) << label << ": dedup";
    }

    // The operations must be added before GroupByOps. Their results follow the key columns in the
    // order added here.
    eval.AddOp(0, "COUNT", "texts");
    eval.AddOp(3, "SUM", "dsum");
    eval.AddOp(4, "SUM", "nsum");
    eval.AddOp(3, "AVERAGE", "dmean");
    MiniFrad groups = Output();
    eval.GroupByOps(&t, keys, &groups);
    // Stops at a wrong count, because the loop below reads one output row for each expected group.
    ASSERT_EQ(groups.NbRows, static_cast<int64_t>(firsts.size())) << label;
    // Counts the keys as given, including one the table does not have. For the list 1, 7, 0 the
    // COUNT result is therefore in column 3 and not in column 2.
    const int k = static_cast<int>(keys.size());
    for (size_t g = 0; g < firsts.size(); ++g) {
        // A run ends where the next one starts, and the last one ends at the row count.
        const uint32_t end = g + 1 < ref.Starts.size() ? ref.Starts[g + 1] : static_cast<uint32_t>(t.NbRows);
        int64_t count = 0, nsum = 0, dcount = 0;
        double dsum = 0;
        for (uint32_t p = ref.Starts[g]; p < end; ++p) {
            const uint32_t row = ref.Index[p];
            const std::string_view text = TextCell(t, 0, row);
            // An empty text and a text of one zero byte are not counted.
            count += text.size() > 1 || (text.size() == 1 && text[0] != 0);
            const double d = Cell<double>(t, 3, row);
            // The null is recognised by its bits, since comparing a NaN with != is true for every
            // value.
            if (std::bit_cast<uint64_t>(d) != _null_value_bigfloat_bits) {
                dsum += d;
                ++dcount;
            }
            const int32_t n = Cell<int32_t>(t, 4, row);
            if (n != _null_value_int)
                nsum += n;
        }
        const auto gi = static_cast<uint32_t>(g);
        for (int c = 0; c < k; ++c) {
            // A key past the last column has no source cell to compare with.
            if (keys[c] < t.NbCols) {
                ASSERT_EQ(CellText(groups, c, gi), all[firsts[g]][static_cast<size_t>(keys[c])])
                    << label << " group " << g;
            }
        }
        EXPECT_EQ(Cell<int64_t>(groups, k, gi), count) << label << " group " << g;
        // Comparing bits is fair even with several threads, because sums of eighths of this size
        // carry no rounding error.
        EXPECT_EQ(std::bit_cast<uint64_t>(Cell<double>(groups, k + 1, gi)), std::bit_cast<uint64_t>(dsum))
            << label << " group " << g;
        // The sum needs 64 bits: 40000 rows of up to a million each can pass the 32-bit range.
        EXPECT_EQ(Cell<int64_t>(groups, k + 2, gi), nsum) << label << " group " << g;
        // A group without a value has no mean: the null, not 0.
        const uint64_t mean = dcount ? std::bit_cast<uint64_t>(dsum / static_cast<double>(dcount))
                                     : _null_value_bigfloat_bits;
        EXPECT_EQ(std::bit_cast<uint64_t>(Cell<double>(groups, k + 3, gi)), mean)
            << label << " group " << g;
    }
}

// Sizes around the points where the way of ordering changes: one row, the
// most distinct keys the hashing takes from a small table (4096) and just
// past it, and enough rows for several threads to take a piece each.
TEST(DFEvalKeyOrder, MatchesThePlainStableSortOnRandomTables)
{
    struct Case {
        size_t rows;
        unsigned distinct;
    };
    // With 1 << 20 possible picks nearly every row has its own key, while 40 picks over 40000 rows
    // give long runs of ties.
    const std::vector<Case> cases = {{0, 5},      {1, 5},       {2, 2},       {97, 12},     {97, 500},
                                     {4096, 1u << 20}, {4097, 1u << 20}, {40000, 40}, {40000, 3000}, {40000, 1u << 20}};
    // The last list names column 7 of a five-column table, to check that a missing key is skipped.
    const std::vector<std::vector<int>> keyLists = {{0}, {1}, {2}, {0, 1}, {2, 0, 1}, {1, 7, 0}};
    const std::vector<std::vector<int>> largeKeyLists = {{0}, {2, 0, 1}};
    // Goes up by one for each table, so the tables differ from each other but are the same in
    // every run.
    unsigned seed = 1;
    for (const Case& c : cases) {
        const MiniFrad t = RandomTable(c.rows, c.distinct, seed++);
        for (const auto& keys : c.rows > 10000 ? largeKeyLists : keyLists) {
            const Expected expected = ExpectedOf(t, keys);
            // One thread and eight threads use the hashed way, and three threads use the plain
            // sort.
            for (const auto& [threads, sortOnly] : std::vector<std::pair<int, bool>>{{1, false}, {8, false}, {3, true}}) {
                // A new evaluator for each setting keeps the operations added in CheckTable from
                // reaching the next one.
                auto eval = EvaluatorWith(threads, sortOnly);
                std::string label = std::to_string(c.rows) + " rows, " + std::to_string(c.distinct) + " keys, " +
                                    std::to_string(threads) + (sortOnly ? " threads sorting, key list" : " threads, key list");
                for (int k : keys)
                    label += " " + std::to_string(k);
                CheckTable(t, keys, expected, *eval, label);
            }
        }
    }
}

} // namespace dfeval_key_order_test
