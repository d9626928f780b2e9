// The threaded kernels on random columns with nulls: for every thread count
// the results equal the single-threaded ones bit for bit, and both equal a
// plain reference loop over the same cells.
#include <gtest/gtest.h>

#include "formula/kernels/FradEval.h"
#include "formula/kernels/FradEvalFixtures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace fe_test;

// Long enough for several blocks of rows per thread, with a short last block.
constexpr size_t kThreadRows = 45001;
// 45001 rows leave a remainder of 1 for 2, 3, 5 and 8 threads alike (8 * 5625 + 1), so no count
// above 1 splits the full column evenly. The 1 runs the threaded form itself on a single thread.
constexpr int kThreadCounts[] = {1, 2, 3, 5, 8};

// About 15 cells in 100 are null (k from 0 to 14). The generator is taken by reference and moves
// on, so the order of calls decides the data that a seed yields.
template <typename T> std::vector<T> RandomCells(std::mt19937& rng, size_t n)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<T> cells(n);
    for (T& c : cells) {
        const int k = pick(rng);
        if (k < 15) {
            c = Null<T>();
        } else if constexpr (std::is_integral_v<T>) {
            // Drawn as long for both integer types; the bounds of 2e9 either way still fit a
            // 32-bit int, so the cast loses nothing.
            c = static_cast<T>(std::uniform_int_distribution<long>(-2000000000L, 2000000000L)(rng));
        } else {
            // k of 15 or 16 gives an exact zero, about 2 cells in 100, which the continuous draw
            // would hardly ever produce.
            c = k < 17 ? T(0) : static_cast<T>(std::uniform_real_distribution<double>(-1e4, 1e4)(rng));
        }
    }
    return cells;
}

std::vector<Text> RandomTexts(std::mt19937& rng, size_t n)
{
    const char* words[] = {"TRUE", "FALSE", "apple", "Apricot", "banana", "", "x", "true", "Pear"};
    // Nine words but eleven outcomes: 9 and 10 leave the cell as std::nullopt, so about 2 cells in
    // 11 are null. The empty word at index 5 is a cell that is present yet blank.
    std::uniform_int_distribution<int> pick(0, 10);
    std::vector<Text> cells(n);
    for (Text& c : cells) {
        const int k = pick(rng);
        if (k < 9)
            c = std::string(words[k]);
    }
    return cells;
}

std::vector<uint32_t> RandomRows(std::mt19937& rng, size_t rows, size_t count)
{
    // rows must be at least 1, since rows - 1 would wrap around at 0. Draws are independent, so
    // the list is unsorted and may name a row more than once.
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(rows - 1));
    std::vector<uint32_t> list(count);
    for (uint32_t& r : list)
        r = pick(rng);
    return list;
}

// A mask of n entries, all true.
struct Mask {
    // new bool[n] leaves the entries unset, hence the fill. They start true because the mask
    // kernels AND their result into them: an entry that began false could not show a match. A
    // plain array is used since std::vector<bool> has no bool* to hand over.
    explicit Mask(size_t n) : size(n), entries(new bool[n]) { std::fill(entries.get(), entries.get() + n, true); }
    bool* data() { return entries.get(); }
    long Count() const { return std::count(entries.get(), entries.get() + size, true); }
    bool operator==(const Mask& other) const
    {
        // The sizes are compared first, so std::equal never reads past the end of a shorter other
        // mask.
        return size == other.size && std::equal(entries.get(), entries.get() + size, other.entries.get());
    }
    size_t size;
    std::unique_ptr<bool[]> entries;
};

// Stricter than EXPECT_EQ for floating results: a difference in the last bit or in the sign of a
// zero fails, while two NaNs of the same pattern pass.
template <typename A> void ExpectSame(A a, A b, const std::string& what)
{
    EXPECT_TRUE(SameBits(a, b)) << what << ": " << a << " vs " << b;
}

// Every threaded kernel against its single-threaded form, over all rows and
// over a row list with repeats.
template <typename T, typename A> void CheckNumberColumn(uint32_t seed)
{
    std::mt19937 rng(seed);
    const std::vector<T> cells = RandomCells<T>(rng, kThreadRows);
    const MiniFrad frame = Column<T>(cells);
    const std::vector<uint32_t> list = RandomRows(rng, kThreadRows, kThreadRows / 2);
    const auto less = FRADEVAL::CriteriaFunction<T>("<");
    const T criterion = T(100);

    // Length 0 with a null pointer stands for all rows; the second pass goes through the 22500
    // listed positions.
    for (int64_t listLength : {int64_t{0}, static_cast<int64_t>(list.size())}) {
        const uint32_t* rows = listLength > 0 ? list.data() : nullptr;
        const size_t n = listLength > 0 ? list.size() : kThreadRows;
        A sum1{}, lo1{}, hi1{};
        double avg1 = 0;
        int64_t count1 = 0, blank1 = 0, avgCount1 = 0, if1 = 0;
        uint64_t t1 = 0, f1 = 0;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument in two.
        ASSERT_TRUE((FRADEVAL::SUM<T, A>(&frame, 0, sum1, listLength, rows)));
        ASSERT_TRUE((FRADEVAL::MIN<T, A>(&frame, 0, lo1, listLength, rows)));
        ASSERT_TRUE((FRADEVAL::MAX<T, A>(&frame, 0, hi1, listLength, rows)));
        ASSERT_TRUE(FRADEVAL::AVERAGE<T>(&frame, 0, avg1, avgCount1, listLength, rows));
        ASSERT_TRUE(FRADEVAL::COUNT<T>(&frame, 0, count1, listLength, rows));
        ASSERT_TRUE(FRADEVAL::COUNTBLANK<T>(&frame, 0, blank1, listLength, rows));
        ASSERT_TRUE(FRADEVAL::COUNTIF<T>(&frame, 0, if1, less, criterion, listLength, rows));
        ASSERT_TRUE(FRADEVAL::COUNTBOOL<T>(&frame, 0, t1, f1, listLength, rows));
        // The mask has one entry per position visited, not per row of the frame, so a row listed
        // twice has two entries.
        Mask mask1(n);
        FRADEVAL::MaskCriteriaAND<T>(&frame, 0, static_cast<int64_t>(n), mask1.data(), less,
                                     criterion, listLength, rows);

        // A plain loop over the same cells.
        long refCount = 0, refIf = 0;
        // Only a placeholder until any is set: the first non-null value replaces it whatever its
        // size, so a column of positive values does not end with a minimum of 0.
        A refLo = A(0);
        bool any = false;
        for (size_t p = 0; p < n; ++p) {
            const T v = cells[listLength > 0 ? rows[p] : p];
            // Compared by bits, as == would miss a null whose pattern is a NaN. Skipping here
            // keeps nulls out of the count, the criterion and the minimum alike.
            if (SameBits<T>(v, Null<T>()))
                continue;
            ++refCount;
            refIf += v < criterion ? 1 : 0;
            if (!any || static_cast<A>(v) < refLo)
                refLo = static_cast<A>(v);
            any = true;
        }
        EXPECT_EQ(count1, refCount);
        // A number cell is either null or counted, so the two counts add up to n. Text columns
        // differ, as an empty text is both counted and blank.
        EXPECT_EQ(blank1, static_cast<int64_t>(n) - refCount);
        EXPECT_EQ(avgCount1, refCount);
        EXPECT_EQ(if1, refIf);
        // Nulls must clear their mask entry too, otherwise the mask would hold more true entries
        // than COUNTIF counts.
        EXPECT_EQ(mask1.Count(), refIf);
        EXPECT_EQ(lo1, refLo);
        // Each non-null number falls on exactly one side, true or false, and nulls on neither.
        EXPECT_EQ(t1 + f1, static_cast<uint64_t>(refCount));

        for (int threads : kThreadCounts) {
            const std::string what = "threads " + std::to_string(threads) + " list " + std::to_string(listLength);
            // Results start afresh for each thread count, so a value left by the previous round
            // cannot pass for this one's.
            A sum{}, lo{}, hi{};
            double avg = 0;
            int64_t count = 0, blank = 0, avgCount = 0, counted = 0;
            uint64_t t = 0, f = 0;
            ASSERT_TRUE((FRADEVAL::SUM_T<T, A>(&frame, 0, sum, threads, listLength, rows)));
            ASSERT_TRUE((FRADEVAL::MIN_T<T, A>(&frame, 0, lo, threads, listLength, rows)));
            ASSERT_TRUE((FRADEVAL::MAX_T<T, A>(&frame, 0, hi, threads, listLength, rows)));
            ASSERT_TRUE(FRADEVAL::AVERAGE_T<T>(&frame, 0, avg, avgCount, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNT_T<T>(&frame, 0, count, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNTBLANK_T<T>(&frame, 0, blank, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNTIF_T<T>(&frame, 0, counted, less, criterion, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNTBOOL_T<T>(&frame, 0, t, f, threads, listLength, rows));
            Mask mask(n);
            FRADEVAL::MaskCriteriaAND_T<T>(&frame, 0, static_cast<int64_t>(n), mask.data(),
                                           less, criterion, threads, listLength, rows);
            // Floating addition depends on its grouping, so bit equality holds only if the kernels
            // add up in a way that does not change with the thread count. A change to how rows are
            // split or partial sums are joined shows up here first.
            ExpectSame(sum, sum1, what + " sum");
            ExpectSame(lo, lo1, what + " min");
            ExpectSame(hi, hi1, what + " max");
            ExpectSame(avg, avg1, what + " average");
            EXPECT_EQ(avgCount, avgCount1) << what;
            EXPECT_EQ(count, count1) << what;
            EXPECT_EQ(blank, blank1) << what;
            EXPECT_EQ(counted, if1) << what;
            EXPECT_EQ(t, t1) << what;
            EXPECT_EQ(f, f1) << what;
            EXPECT_TRUE(mask == mask1) << what;
        }
    }
}

// The second type holds the results: int sums need long, as 45001 cells of up to 2e9 can reach
// about 9e13.
TEST(FradEvalThreadsProperty, IntColumns) { CheckNumberColumn<int, long>(1); }
TEST(FradEvalThreadsProperty, BigIntColumns) { CheckNumberColumn<long, long>(2); }
TEST(FradEvalThreadsProperty, FloatColumns) { CheckNumberColumn<float, double>(3); }
TEST(FradEvalThreadsProperty, DoubleColumns) { CheckNumberColumn<double, double>(4); }

// CheckNumberColumn compares sums only between kernels; this ties the integer sum to the cells
// themselves. Integer addition is exact in any order, so a plain loop must give the same value.
TEST(FradEvalThreadsProperty, IntegerSumMatchesAPlainLoop)
{
    std::mt19937 rng(5);
    const std::vector<int> cells = RandomCells<int>(rng, kThreadRows);
    const MiniFrad frame = Column<int>(cells);
    long expected = 0;
    for (int v : cells)
        if (v != Null<int>())
            expected += v;
    long sum = 0;
    ASSERT_TRUE((FRADEVAL::SUM_T<int, long>(&frame, 0, sum, 5, 0, nullptr)));
    EXPECT_EQ(sum, expected);
}

TEST(FradEvalThreadsProperty, TextColumns)
{
    std::mt19937 rng(6);
    const std::vector<Text> cells = RandomTexts(rng, kThreadRows);
    const MiniFrad frame = TextColumn(cells);
    const std::vector<uint32_t> list = RandomRows(rng, kThreadRows, kThreadRows / 3);
    // This predicate ignores case, so the criterion "ap" has to find both "apple" and "Apricot".
    const auto contains = FRADEVAL::CriteriaFunction<std::string>("*=");
    const std::string criterion = "ap";
    for (int64_t listLength : {int64_t{0}, static_cast<int64_t>(list.size())}) {
        const uint32_t* rows = listLength > 0 ? list.data() : nullptr;
        const size_t n = listLength > 0 ? list.size() : kThreadRows;
        int64_t refCount = 0, refBlank = 0, refIf = 0;
        uint64_t refTrue = 0, refFalse = 0;
        for (size_t p = 0; p < n; ++p) {
            const Text& c = cells[listLength > 0 ? rows[p] : p];
            refCount += c ? 1 : 0;
            // An empty text counts as blank here and as present in refCount, so the two may add up
            // to more than n.
            refBlank += !c || c->empty() ? 1 : 0;
            // Two spellings are enough only because no word in RandomTexts contains "AP" or "aP";
            // a new word with either needs another test here.
            refIf += c && (c->find("ap") != std::string::npos || c->find("Ap") != std::string::npos) ? 1 : 0;
            // The match is exact: the word "true" adds to neither refTrue nor refFalse, so unlike
            // number columns the two do not add up to refCount.
            refTrue += c && *c == "TRUE" ? 1 : 0;
            refFalse += c && *c == "FALSE" ? 1 : 0;
        }
        for (int threads : kThreadCounts) {
            const std::string what = "threads " + std::to_string(threads) + " list " + std::to_string(listLength);
            int64_t count = 0, blank = 0, counted = 0, avgCount = 0;
            uint64_t t = 0, f = 0;
            // Starts at -1 so that the 0.0 expected below must have been written by the kernel.
            double sum = -1;
            ASSERT_TRUE(FRADEVAL::COUNT_T<std::string>(&frame, 0, count, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNTBLANK_T<std::string>(&frame, 0, blank, threads, listLength, rows));
            ASSERT_TRUE(
                FRADEVAL::COUNTIF_T<std::string>(&frame, 0, counted, contains, criterion, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::COUNTBOOL_T<std::string>(&frame, 0, t, f, threads, listLength, rows));
            ASSERT_TRUE(FRADEVAL::AVERAGE_T<std::string>(&frame, 0, sum, avgCount, threads, listLength, rows));
            Mask mask(n);
            FRADEVAL::MaskCriteriaAND_T<std::string>(&frame, 0, static_cast<int64_t>(n), mask.data(), contains,
                                                     criterion,
                                                     threads, listLength, rows);
            EXPECT_EQ(count, refCount) << what;
            EXPECT_EQ(blank, refBlank) << what;
            EXPECT_EQ(counted, refIf) << what;
            EXPECT_EQ(mask.Count(), refIf) << what;
            EXPECT_EQ(t, refTrue) << what;
            EXPECT_EQ(f, refFalse) << what;
            EXPECT_EQ(sum, 0.0) << what;
            // Averaging texts succeeds with a result of 0, yet its count still takes in every
            // non-null cell, empty texts included.
            EXPECT_EQ(avgCount, refCount) << what;
        }
    }
}

} // namespace
