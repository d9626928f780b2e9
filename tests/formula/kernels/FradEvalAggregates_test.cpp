// Column kernels on small frames: nulls, empty frames, row lists, masks,
// criteria, text builders and the range split.
#include <gtest/gtest.h>

#include "formula/kernels/FradEval.h"
#include "formula/kernels/FradEvalFixtures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace fe_test;

// A row count of 0 with a null list means the whole column. The _T forms take a number of threads
// before the row list and have to give the same result.
TEST(FradEvalSum, SkipsNullsAndNeverWrapsAt32Bits)
{
    // Two values of 2000000000 already pass the 32-bit limit of 2147483647, so the kernel has to
    // add in the wider output type and not in the column's type.
    MiniFrad ints = Column<int>({2000000000, Null<int>(), 2000000000, 5});
    long sum = -1;
    ASSERT_TRUE((FRADEVAL::SUM<int, long>(&ints, 0, sum, 0, nullptr)));
    EXPECT_EQ(sum, 4000000005L);
    ASSERT_TRUE((FRADEVAL::SUM_T<int, long>(&ints, 0, sum, 4, 0, nullptr)));
    EXPECT_EQ(sum, 4000000005L);

    // Each float is turned into the double with the same short decimal form before it is added, so
    // 0.1f counts as 0.1 and not as 0.10000000149.
    MiniFrad floats = Column<float>({0.1f, Null<float>(), 0.2f});
    double fsum = -1;
    ASSERT_TRUE((FRADEVAL::SUM<float, double>(&floats, 0, fsum, 0, nullptr)));
    EXPECT_EQ(fsum, 0.1 + 0.2); // not the sum of the exact float values
}

TEST(FradEvalSum, NoValueGivesZero)
{
    MiniFrad nulls = Column<double>({Null<double>(), Null<double>()});
    MiniFrad empty = Column<double>({});
    // Set to -1 before each call so that the 0 is known to be written by the kernel. A sum over no
    // value succeeds, unlike the product and the extremes further down.
    double sum = -1;
    EXPECT_TRUE((FRADEVAL::SUM<double, double>(&nulls, 0, sum, 0, nullptr)));
    EXPECT_EQ(sum, 0.0);
    sum = -1;
    EXPECT_TRUE((FRADEVAL::SUM<double, double>(&empty, 0, sum, 0, nullptr)));
    EXPECT_EQ(sum, 0.0);
}

TEST(FradEvalSum, NullFrameOrWrongColumnLeavesTheOutput)
{
    MiniFrad ints = Column<int>({1, 2});
    // Refused calls must leave this 77 alone. The template type has to match the column exactly,
    // with no widening from INT to BIGINT, and the column index has to exist.
    long sum = 77;
    EXPECT_FALSE((FRADEVAL::SUM<int, long>(nullptr, 0, sum, 0, nullptr)));
    EXPECT_FALSE((FRADEVAL::SUM<long, long>(&ints, 0, sum, 0, nullptr))); // an INT column read as BIGINT
    EXPECT_FALSE((FRADEVAL::SUM<int, long>(&ints, 3, sum, 0, nullptr)));
    EXPECT_FALSE((FRADEVAL::SUM_T<int, long>(nullptr, 0, sum, 4, 0, nullptr)));
    EXPECT_EQ(sum, 77);
}

TEST(FradEvalSum, ANaNThatIsNotNullMakesTheSumNaN)
{
    // Null is one particular bit pattern. Any other NaN is an ordinary value and spreads through
    // the sum, while the null beside it is skipped.
    MiniFrad doubles = Column<double>({1.0, NaN<double>(), Null<double>()});
    double sum = 0;
    ASSERT_TRUE((FRADEVAL::SUM<double, double>(&doubles, 0, sum, 0, nullptr)));
    EXPECT_TRUE(std::isnan(sum));
}

TEST(FradEvalSum, RowListAndMaskFollowThePositions)
{
    MiniFrad ints = Column<int>({1, 10, 100, 1000, 10000, 100000});
    // Rows 5 and 2 hold 100000 and 100. Distinct powers of ten make each sum show which rows went
    // in.
    const uint32_t rows[] = {5, 2};
    long sum = 0;
    ASSERT_TRUE((FRADEVAL::SUM<int, long>(&ints, 0, sum, 2, rows)));
    EXPECT_EQ(sum, 100100);
    // With a row list the mask is indexed by position in the list, not by stored row: entry 0
    // stands for row 5, so the sum is 100000.
    const bool mask[] = {true, false};
    ASSERT_TRUE((FRADEVAL::SUMIF<int, long>(&ints, 0, sum, mask, 2, rows)));
    EXPECT_EQ(sum, 100000);
    // Without a list the mask index is the row itself: rows 0, 2 and 5 give 1 + 100 + 100000.
    const bool rowMask[] = {true, false, true, false, false, true};
    ASSERT_TRUE((FRADEVAL::SUMIF<int, long>(&ints, 0, sum, rowMask, 0, nullptr)));
    EXPECT_EQ(sum, 100101);
}

TEST(FradEvalProduct, MultipliesValuesAndReportsNoValue)
{
    MiniFrad ints = Column<int>({3, Null<int>(), -4});
    long product = 0;
    ASSERT_TRUE((FRADEVAL::PRODUCT<int, long>(&ints, 0, product, 0, nullptr)));
    EXPECT_EQ(product, -12);

    MiniFrad floats = Column<float>({0.1f, 3.0f});
    double fproduct = 0;
    ASSERT_TRUE((FRADEVAL::PRODUCT<float, double>(&floats, 0, fproduct, 0, nullptr)));
    // Floats go through their decimal form here too, as in the sum.
    EXPECT_EQ(fproduct, 0.1 * 3.0);

    MiniFrad nulls = Column<long>({Null<long>()});
    product = 99;
    // With nothing to multiply the call returns false but still overwrites the output, here the
    // 99, with 0. Returning the starting factor 1 would look like a real product.
    EXPECT_FALSE((FRADEVAL::PRODUCT<long, long>(&nulls, 0, product, 0, nullptr)));
    EXPECT_EQ(product, 0); // not the neutral 1
}

TEST(FradEvalExtremes, SmallestAndLargestValue)
{
    // The NaN is passed over here, whereas a sum takes it in, so the extremes are those of the
    // ordinary numbers.
    MiniFrad doubles = Column<double>({2.5, Null<double>(), -7.25, NaN<double>(), 9.0});
    double lo = 0, hi = 0;
    ASSERT_TRUE((FRADEVAL::MIN<double, double>(&doubles, 0, lo, 0, nullptr)));
    ASSERT_TRUE((FRADEVAL::MAX<double, double>(&doubles, 0, hi, 0, nullptr)));
    EXPECT_EQ(lo, -7.25);
    EXPECT_EQ(hi, 9.0);

    MiniFrad floats = Column<float>({0.1f, 0.3f});
    double flo = 0;
    ASSERT_TRUE((FRADEVAL::MIN<float, double>(&floats, 0, flo, 0, nullptr)));
    // Unlike the sum and the product, an extreme is a cell's own value, so the float is widened
    // bit for bit.
    EXPECT_EQ(flo, static_cast<double>(0.1f)); // widened exactly, not rounded

    // Values at the ends of the range must come through as results. A kernel that took its own
    // starting value for "nothing found" would lose INT64_MAX.
    MiniFrad longs = Column<long>({INT64_MAX, Null<long>(), INT64_MIN + 1});
    long llo = 0, lhi = 0;
    ASSERT_TRUE((FRADEVAL::MIN<long, long>(&longs, 0, llo, 0, nullptr)));
    ASSERT_TRUE((FRADEVAL::MAX<long, long>(&longs, 0, lhi, 0, nullptr)));
    EXPECT_EQ(llo, INT64_MIN + 1);
    EXPECT_EQ(lhi, INT64_MAX);

    // Infinity is a value like any other and may be the maximum.
    MiniFrad infinite = Column<double>({HUGE_VAL, 1.0});
    ASSERT_TRUE((FRADEVAL::MAX<double, double>(&infinite, 0, hi, 0, nullptr)));
    EXPECT_EQ(hi, HUGE_VAL);
}

TEST(FradEvalExtremes, NoValueGivesZeroAndFalseNeverASentinel)
{
    MiniFrad nulls = Column<long>({Null<long>(), Null<long>()});
    MiniFrad noRows = Column<double>({});
    MiniFrad onlyNaN = Column<double>({NaN<double>()});
    // The 5 separates two outcomes: a column that is readable but has no usable value gives false
    // and writes 0, while a null frame gives false and leaves the 5.
    long lo = 5;
    double hi = 5;
    EXPECT_FALSE((FRADEVAL::MIN<long, long>(&nulls, 0, lo, 0, nullptr)));
    EXPECT_EQ(lo, 0);
    EXPECT_FALSE((FRADEVAL::MAX<double, double>(&noRows, 0, hi, 0, nullptr)));
    EXPECT_EQ(hi, 0.0);
    hi = 5;
    EXPECT_FALSE((FRADEVAL::MAX<double, double>(&onlyNaN, 0, hi, 0, nullptr)));
    EXPECT_EQ(hi, 0.0);
    lo = 5;
    // Three threads for two rows, so at least one thread has no row; its starting value must not
    // end up in the result.
    EXPECT_FALSE((FRADEVAL::MIN_T<long, long>(&nulls, 0, lo, 3, 0, nullptr)));
    EXPECT_EQ(lo, 0);
    lo = 5;
    EXPECT_FALSE((FRADEVAL::MIN<long, long>(nullptr, 0, lo, 0, nullptr)));
    EXPECT_EQ(lo, 5);
}

TEST(FradEvalExtremes, ConditionalFormsReadTheMask)
{
    MiniFrad ints = Column<int>({4, 1, Null<int>(), 9});
    // The mask picks rows 0 and 2, and row 2 is null, so 4 is both the smallest and the largest
    // value.
    const bool mask[] = {true, false, true, false};
    long lo = 0, hi = 0;
    ASSERT_TRUE((FRADEVAL::MINIF<int, long>(&ints, 0, lo, mask, 0, nullptr)));
    ASSERT_TRUE((FRADEVAL::MAXIF<int, long>(&ints, 0, hi, mask, 0, nullptr)));
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 4);
    // The one selected row is null, which counts as no value: false, and the output is reset to 0.
    const bool none[] = {false, false, true, false};
    EXPECT_FALSE((FRADEVAL::MINIF<int, long>(&ints, 0, lo, none, 0, nullptr)));
    EXPECT_EQ(lo, 0);
}

TEST(FradEvalGcd, DivisorOfTheValues)
{
    int64_t g = -1;
    MiniFrad ints = Column<int>({12, 18, Null<int>()});
    ASSERT_TRUE(FRADEVAL::GCD<int>(&ints, 0, g, 0, nullptr));
    EXPECT_EQ(g, 6);

    // The values are taken in order: 12 is accepted, -4 stops the call, and 8 is not reached. A
    // caller has to look at the return value, because the output holds a plausible number.
    MiniFrad negative = Column<long>({12, -4, 8});
    EXPECT_FALSE(FRADEVAL::GCD<long>(&negative, 0, g, 0, nullptr));
    EXPECT_EQ(g, 12); // the divisor of the values before the refused one

    // Fractions are cut off, not rounded: 7 and 14 give 7, whereas 8 and 14 would give 2.
    MiniFrad floats = Column<float>({7.9f, 14.2f});
    ASSERT_TRUE(FRADEVAL::GCD<float>(&floats, 0, g, 0, nullptr));
    EXPECT_EQ(g, 7);

    // Cutting off first would turn -0.5 into an acceptable 0, so the sign has to be tested on the
    // original value.
    MiniFrad refused = Column<double>({-0.5});
    EXPECT_FALSE(FRADEVAL::GCD<double>(&refused, 0, g, 0, nullptr));
    MiniFrad notANumber = Column<double>({4.0, NaN<double>()});
    EXPECT_FALSE(FRADEVAL::GCD<double>(&notANumber, 0, g, 0, nullptr));
    // 1e300 does not fit into 64 bits, and converting it would be undefined in C++, so the range
    // check has to come before the conversion.
    MiniFrad tooLarge = Column<double>({1e300});
    EXPECT_FALSE(FRADEVAL::GCD<double>(&tooLarge, 0, g, 0, nullptr));

    // Null cells and missing rows differ: a column of nulls succeeds with 0, while a column with
    // no rows fails and leaves the output as it was.
    MiniFrad nulls = Column<int>({Null<int>()});
    ASSERT_TRUE(FRADEVAL::GCD<int>(&nulls, 0, g, 0, nullptr));
    EXPECT_EQ(g, 0);
    MiniFrad noRows = Column<int>({});
    g = 3;
    EXPECT_FALSE(FRADEVAL::GCD<int>(&noRows, 0, g, 0, nullptr));
    EXPECT_EQ(g, 3);
}

TEST(FradEvalText, ConcatSkipsNullAndEmptyCells)
{
    MiniFrad texts = TextColumn({"a", std::nullopt, "", "b"});
    // The old text is replaced, not extended.
    std::string out = "old";
    ASSERT_TRUE(FRADEVAL::CONCAT<std::string>(&texts, 0, out, 0, nullptr));
    EXPECT_EQ(out, "ab");

    MiniFrad doubles = Column<double>({1.5, Null<double>(), -2.0});
    ASSERT_TRUE(FRADEVAL::CONCAT<double>(&doubles, 0, out, 0, nullptr));
    // No separator is added: the dash is the minus sign of -2, and a whole number is written
    // without decimals.
    EXPECT_EQ(out, "1.5-2");
}

TEST(FradEvalText, TextJoinItemsAndDelimiters)
{
    MiniFrad ints = Column<int>({1, Null<int>(), 3});
    std::string out;
    // The first flag continues the text already in out, and the second leaves out empty items.
    // With both off, the null cell still takes its place between two delimiters.
    EXPECT_TRUE(FRADEVAL::TEXTJOIN<int>(&ints, 0, ",", out, false, false, 0, nullptr));
    EXPECT_EQ(out, "1,,3");
    EXPECT_TRUE(FRADEVAL::TEXTJOIN<int>(&ints, 0, ",", out, false, true, 0, nullptr));
    EXPECT_EQ(out, "1,3");
    // When continuing, the old text stays and a delimiter goes before the first new item, so
    // several columns can be joined by calls in a row.
    out = "x";
    EXPECT_TRUE(FRADEVAL::TEXTJOIN<int>(&ints, 0, ",", out, true, true, 0, nullptr));
    EXPECT_EQ(out, "x,1,3");

    MiniFrad nulls = TextColumn({std::nullopt, ""});
    out = "stale";
    // With every item left out there is nothing to join: the call returns false and clears the
    // stale text.
    EXPECT_FALSE(FRADEVAL::TEXTJOIN<std::string>(&nulls, 0, ",", out, false, true, 0, nullptr));
    EXPECT_EQ(out, "");
    // Keeping empty items turns the same two cells into two empty texts with one delimiter between
    // them, and that is a success.
    EXPECT_TRUE(FRADEVAL::TEXTJOIN<std::string>(&nulls, 0, "-", out, false, false, 0, nullptr));
    EXPECT_EQ(out, "-");
}

TEST(FradEvalCounts, TextCellsAEmptyAndNull)
{
    MiniFrad texts = TextColumn({"a", "", std::nullopt});
    int64_t count = -1, blank = -1;
    ASSERT_TRUE(FRADEVAL::COUNT<std::string>(&texts, 0, count, 0, nullptr));
    ASSERT_TRUE(FRADEVAL::COUNTBLANK<std::string>(&texts, 0, blank, 0, nullptr));
    EXPECT_EQ(count, 2); // the empty text is a value...
    EXPECT_EQ(blank, 2); // ...and a blank
    ASSERT_TRUE(FRADEVAL::COUNT_T<std::string>(&texts, 0, count, 3, 0, nullptr));
    ASSERT_TRUE(FRADEVAL::COUNTBLANK_T<std::string>(&texts, 0, blank, 3, 0, nullptr));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(blank, 2);
    // Both counters start at 9 to show that the kernel sets them instead of adding to them.
    uint64_t trues = 9, falses = 9;
    ASSERT_TRUE(FRADEVAL::COUNTBOOL_T<std::string>(&texts, 0, trues, falses, 2, 0, nullptr));
    EXPECT_EQ(trues, 0u);
    EXPECT_EQ(falses, 0u);
    double sum = -1;
    // AVERAGE_T gives the sum and the count, not the quotient. Text adds nothing to the sum, but
    // its non-null cells, the empty one included, are counted.
    ASSERT_TRUE(FRADEVAL::AVERAGE_T<std::string>(&texts, 0, sum, count, 2, 0, nullptr));
    EXPECT_EQ(sum, 0.0);
    EXPECT_EQ(count, 2);
}

TEST(FradEvalCounts, NumbersCountNonNullCells)
{
    MiniFrad floats = Column<float>({1.0f, Null<float>(), NaN<float>(), 0.1f});
    int64_t count = 0, blank = 0;
    ASSERT_TRUE(FRADEVAL::COUNT_T<float>(&floats, 0, count, 2, 0, nullptr));
    ASSERT_TRUE(FRADEVAL::COUNTBLANK_T<float>(&floats, 0, blank, 2, 0, nullptr));
    EXPECT_EQ(count, 3); // a NaN that is not the null pattern is a value
    EXPECT_EQ(blank, 1);

    MiniFrad ints = Column<int>({2, Null<int>(), 4});
    double sum = 0;
    // 2 + 4 over two cells; the division is left to the caller.
    ASSERT_TRUE(FRADEVAL::AVERAGE_T<int>(&ints, 0, sum, count, 2, 0, nullptr));
    EXPECT_EQ(sum, 6.0);
    EXPECT_EQ(count, 2);
    MiniFrad nulls = Column<double>({Null<double>()});
    // A column of nulls still returns true, so a caller has to check for a count of 0 before
    // dividing.
    ASSERT_TRUE(FRADEVAL::AVERAGE_T<double>(&nulls, 0, sum, count, 2, 0, nullptr));
    EXPECT_EQ(sum, 0.0);
    EXPECT_EQ(count, 0);
}

TEST(FradEvalCounts, CountBool)
{
    // Only the exact capital spellings count: "true" and "X" are neither, and null is skipped.
    MiniFrad texts = TextColumn({"TRUE", "true", "FALSE", "X", std::nullopt});
    uint64_t trues = 0, falses = 0;
    ASSERT_TRUE(FRADEVAL::COUNTBOOL_T<std::string>(&texts, 0, trues, falses, 2, 0, nullptr));
    EXPECT_EQ(trues, 1u);
    EXPECT_EQ(falses, 1u);

    // Zero is false and any other value is true, including a NaN that is not null. The null cell
    // goes into neither count.
    MiniFrad doubles = Column<double>({0.0, 2.5, Null<double>(), NaN<double>()});
    ASSERT_TRUE(FRADEVAL::COUNTBOOL_T<double>(&doubles, 0, trues, falses, 2, 0, nullptr));
    EXPECT_EQ(trues, 2u);
    EXPECT_EQ(falses, 1u);
    ASSERT_TRUE(FRADEVAL::COUNTBOOL<double>(&doubles, 0, trues, falses, 0, nullptr));
    EXPECT_EQ(trues, 2u);
    EXPECT_EQ(falses, 1u);
}

TEST(FradEvalCriteria, TextCountIfSeesNullCellsAsEmpty)
{
    MiniFrad texts = TextColumn({"apple", "", std::nullopt, "Apricot", "banana"});
    const auto equal = FRADEVAL::CriteriaFunction<std::string>("=");
    const auto contains = FRADEVAL::CriteriaFunction<std::string>("*=");
    int64_t count = -1;
    // An empty criterion matches the empty cell and the null one, which gives 2.
    ASSERT_TRUE(FRADEVAL::COUNTIF<std::string>(&texts, 0, count, equal, std::string(), 0, nullptr));
    EXPECT_EQ(count, 2);
    // "=" understands wildcards but minds the case, so "a*" finds apple and not Apricot. The "*="
    // operator below ignores the case and finds both with "AP".
    ASSERT_TRUE(FRADEVAL::COUNTIF<std::string>(&texts, 0, count, equal, std::string("a*"), 0, nullptr));
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(FRADEVAL::COUNTIF_T<std::string>(&texts, 0, count, contains, std::string("AP"), 3, 0, nullptr));
    EXPECT_EQ(count, 2);
}

TEST(FradEvalCriteria, NumericNullCellsNeverMatch)
{
    MiniFrad ints = Column<int>({1, Null<int>(), 7, 3});
    std::vector<bool> expected = {true, false, false, true};
    // The mask starts all true because the function only narrows it: it combines each entry with
    // the test, so several criteria can be applied in turn.
    bool mask[4] = {true, true, true, true};
    FRADEVAL::MaskCriteriaAND<int>(&ints, 0, 4, mask, FRADEVAL::CriteriaFunction<int>("<"), 5, 0, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mask[i], expected[i]) << i;

    int64_t count = 0;
    // The null cell does not match even "not equal to 7"; 1 and 3 make the count.
    ASSERT_TRUE(FRADEVAL::COUNTIF<int>(&ints, 0, count, FRADEVAL::CriteriaFunction<int>("<>"), 7, 0, nullptr));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(FRADEVAL::COUNTIF_T<int>(&ints, 0, count, FRADEVAL::CriteriaFunction<int>("<"), 5, 4, 0, nullptr));
    EXPECT_EQ(count, 2);
}

TEST(FradEvalCriteria, EveryOperatorCountsAsItsPredicateAnswers)
{
    // The NaN, the negative zero and the repeated 2.0 are the cells where a faster way of
    // comparing could differ from the predicate.
    const std::vector<double> cells = {1.0, 2.0, NaN<double>(), Null<double>(), 2.0, -0.0, 3.5};
    MiniFrad doubles = Column<double>(cells);
    for (const char* op : {"<", "<=", ">", ">=", "=", "<>", "*="}) {
        const auto predicate = FRADEVAL::CriteriaFunction<double>(op);
        int64_t expected = 0;
        // The expected count comes from calling the predicate cell by cell. Null has to be
        // recognised by its bits, since the predicate would take it for a value.
        for (double v : cells)
            expected += !SameBits(v, Null<double>()) && predicate(v, 2.0) ? 1 : 0;
        int64_t count = -1;
        ASSERT_TRUE(FRADEVAL::COUNTIF<double>(&doubles, 0, count, predicate, 2.0, 0, nullptr)) << op;
        EXPECT_EQ(count, expected) << op;
        bool mask[7] = {true, true, true, true, true, true, true};
        FRADEVAL::MaskCriteriaAND_T<double>(&doubles, 0, 7, mask, predicate, 2.0, 2, 0, nullptr);
        // Counting and masking have to agree: the true entries left in the mask number the same as
        // the count.
        EXPECT_EQ(std::count(mask, mask + 7, true), expected) << op;
    }
    // On numbers "*=" looks for the digits in the written form: 312 and -12 both contain 12, while
    // 5 does not.
    MiniFrad ints = Column<int>({312, -12, 5, Null<int>()});
    int64_t count = 0;
    ASSERT_TRUE(FRADEVAL::COUNTIF<int>(&ints, 0, count, FRADEVAL::CriteriaFunction<int>("*="), 12, 0, nullptr));
    EXPECT_EQ(count, 2);
}

TEST(FradEvalCriteria, MaskNarrowingRespectsLengthsAndFalseEntries)
{
    MiniFrad doubles = Column<double>({1.0, 2.0, 3.0, 4.0});
    // Without a row list at most maskLength positions are visited.
    bool mask[4] = {true, true, true, true};
    // None of the values is above 10, so entries 2 and 3 stay true just because the length of 2
    // ends the work before them.
    FRADEVAL::MaskCriteriaAND<double>(&doubles, 0, 2, mask, FRADEVAL::CriteriaFunction<double>(">"), 10.0, 0,
                                      nullptr);
    EXPECT_FALSE(mask[0]);
    EXPECT_FALSE(mask[1]);
    EXPECT_TRUE(mask[2]);
    EXPECT_TRUE(mask[3]);

    // With a row list only the first listLength entries are written; a false
    // entry stays false.
    const uint32_t rows[] = {3, 0};
    // Entry i is tested against row rows[i]: entry 0 against 4.0 and entry 1 against 1.0. Both
    // pass ">= 1", yet entry 1 was false before and has to stay so.
    bool listed[4] = {true, false, true, true};
    FRADEVAL::MaskCriteriaAND_T<double>(&doubles, 0, 4, listed, FRADEVAL::CriteriaFunction<double>(">="), 1.0, 3, 2,
                                        rows);
    EXPECT_TRUE(listed[0]);
    EXPECT_FALSE(listed[1]);
    EXPECT_TRUE(listed[2]);
    EXPECT_TRUE(listed[3]);
    // A null frame leaves the mask as it is instead of clearing it.
    bool untouched[1] = {true};
    FRADEVAL::MaskCriteriaAND<double>(nullptr, 0, 1, untouched, FRADEVAL::CriteriaFunction<double>(">"), 10.0, 0,
                                      nullptr);
    EXPECT_TRUE(untouched[0]);
}

TEST(FradEvalThreads, RangeSplit)
{
    using V = std::vector<uint64_t>;
    // The result lists boundaries, one more than the parts: part i runs from entry i up to, but
    // not including, entry i + 1. Ten rows in 3 parts give 4, 3 and 3, the extra row going to the
    // front.
    EXPECT_EQ(FRADEVAL::GetRanges_T(10, 3), (V{0, 4, 7, 10}));
    // With more parts than rows the last parts are empty (2 to 2), so a worker must cope with a
    // range of no rows.
    EXPECT_EQ(FRADEVAL::GetRanges_T(2, 4), (V{0, 1, 2, 2, 2}));
    EXPECT_EQ(FRADEVAL::GetRanges_T(0, 3), (V{0, 0, 0, 0}));
    // No parts, or a negative number of them, leaves the single boundary 0 and therefore no range
    // to work on.
    EXPECT_EQ(FRADEVAL::GetRanges_T(5, 0), (V{0}));
    EXPECT_EQ(FRADEVAL::GetRanges_T(5, -2), (V{0}));
    EXPECT_EQ(FRADEVAL::GetRanges_T(7, 1), (V{0, 7}));
}

TEST(FradEvalThreads, ThreadCountBelowOneStillComputes)
{
    MiniFrad ints = Column<int>({1, 2, 3});
    long sum = -1;
    // The range split has no part for 0 threads, so SUM_T must not pass the number on unchanged;
    // the full sum of 6 shows that every row was still visited.
    ASSERT_TRUE((FRADEVAL::SUM_T<int, long>(&ints, 0, sum, 0, 0, nullptr)));
    EXPECT_EQ(sum, 6);
}

} // namespace
