// Numeric columns copied into int64 and double buffers.
#include "data/frames/MiniFrad.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

MiniFrad Table()
{
    // Columns: INT, FLOAT, BIG FLOAT, TEXT; row 5 holds nulls.
    std::vector<std::vector<std::string>> rows = {
        {"1", "2.9", "0.5", "a"}, {"-7", "-2.9", "1e300", "b"}, {"3", "4", "-1.25", "c"},
        {"4", "5", "2", "d"},     {"5", "6", "3", "e"},         {"", "", "", "f"},
    };
    return MiniFrad::GenMiniFrad("n", {TypeInt, TypeFloat, TypeBigFloat, TypeText}, rows, {});
}

} // namespace

TEST(MiniFradNumeric, ConversionsOfWholeColumns)
{
    MiniFrad t = Table();
    ASSERT_EQ(t.NbRows, 6);
    std::vector<long> ints(6, 99);
    uint64_t written = 0;
    ASSERT_TRUE(t.NumericColumnToBuffer<long>(ints.data(), written, 1, false, 0, nullptr));
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(ints, (std::vector<long>{2, -2, 4, 5, 6, LONG_MIN})); // truncation; the NaN null gives the smallest

    std::vector<double> reals(6, 99);
    written = 10; // grows from what the caller had
    ASSERT_TRUE(t.NumericColumnToBuffer<double>(reals.data(), written, 0, false, 0, nullptr));
    EXPECT_EQ(written, 16u);
    EXPECT_EQ(reals[1], -7.0);
    EXPECT_EQ(reals[5], static_cast<double>(INT_MIN)); // the INT null pattern, converted

    std::vector<long> big(6, 99);
    written = 0;
    ASSERT_TRUE(t.NumericColumnToBuffer<long>(big.data(), written, 2, false, 0, nullptr));
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[1], LONG_MIN); // outside the int64 range
    EXPECT_EQ(big[2], -1);
}

TEST(MiniFradNumeric, RowListsAndSkippedNulls)
{
    MiniFrad t = Table();
    const uint32_t rows[] = {5, 1};
    std::vector<long> out(2, 99);
    uint64_t written = 0;
    ASSERT_TRUE(t.NumericColumnToBuffer<long>(out.data(), written, 0, true, 2, rows));
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[1], 99);

    // A count above the row count uses only the first NbRows entries.
    const uint32_t many[] = {4, 3, 2, 1, 0, 0, 0, 0};
    std::vector<double> reals(8, 99);
    written = 0;
    ASSERT_TRUE(t.NumericColumnToBuffer<double>(reals.data(), written, 0, false, 8, many));
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(reals[0], 5.0);
    EXPECT_EQ(reals[5], 1.0);
    EXPECT_EQ(reals[6], 99.0);
}

TEST(MiniFradNumeric, NonNumericColumnsWriteNothing)
{
    MiniFrad t = Table();
    std::vector<double> out(6, 99);
    uint64_t written = 0;
    EXPECT_FALSE(t.NumericColumnToBuffer<double>(out.data(), written, 3, false, 0, nullptr));
    EXPECT_FALSE(t.NumericColumnToBuffer<double>(out.data(), written, 9, false, 0, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(out, std::vector<double>(6, 99));
}
