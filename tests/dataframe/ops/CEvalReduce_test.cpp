// Column statistics: the six fields per column type, nulls skipped, empty
// views, filtered views, and columns without numbers.
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEvalCPU.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace tarvo::test;

namespace {

// Reads field number index from a packed record whose fields are width bytes apart: index 2 starts
// at byte 8 with width 4, at byte 16 with width 8. sizeof(T) bytes are copied whatever width says,
// so T must have that size.
template <class T>
T Field(const std::array<unsigned char, 48>& buffer, int index, size_t width)
{
    T value;
    // Copied rather than cast, because a byte array promises no alignment for T.
    std::memcpy(&value, buffer.data() + index * width, sizeof(T));
    return value;
}

// 48 bytes hold six fields of 8. The buffer starts zeroed, so a field the call leaves alone reads
// as 0.
std::array<unsigned char, 48> Reduce(ColumnOpsTable& t, int column = 0)
{
    std::array<unsigned char, 48> buffer{};
    StdoutCapture quiet;
    CEvalCPU eval;
    eval.Reduce(t.reader, column, buffer.data());
    return buffer;
}

struct IntStats {
    int64_t count, sum;
    double mean;
    int64_t min, max, range;
};

// The mean is a double sitting among 64-bit integers, so it needs its own read type.
IntStats ReadInt(const std::array<unsigned char, 48>& b)
{
    return {Field<int64_t>(b, 0, 8), Field<int64_t>(b, 1, 8), Field<double>(b, 2, 8),
            Field<int64_t>(b, 3, 8), Field<int64_t>(b, 4, 8), Field<int64_t>(b, 5, 8)};
}

TEST(CEvalReduce, IntegerColumns)
{
    struct Case {
        const char* name;
        int32_t type;
        Cells cells;
        IntStats expected;
    };
    // Without values, min and max keep their opposite starting limits, and the expected range is
    // max - min wrapped at the column's own width: -2147483648 - 2147483647 = -4294967295, which
    // is 1 modulo 2^32. With values the range is not wrapped: 4294967294 needs the 64-bit field.
    const Case cases[] = {
        {"int with null", TypeInt, {"1", "2", std::nullopt, "3"}, {3, 6, 2.0, 1, 3, 2}},
        // An INT column reports in 64 bits: no wrap-around of the sum.
        {"int sum past 32 bits", TypeInt, {"2147483647", "2147483647", "-2147483647"},
         {3, 2147483647, 2147483647.0 / 3, -2147483647, 2147483647, 4294967294}},
        {"int empty", TypeInt, {}, {0, 0, 0.0, 2147483647, -2147483648, 1}},
        {"int only nulls", TypeInt, {std::nullopt}, {0, 0, 0.0, 2147483647, -2147483648, 1}},
        {"datetime", TypeDatetime, {"1000", std::nullopt, "-500"}, {2, 500, 250.0, -500, 1000, 1500}},
        {"bigint empty", TypeBigInt, {}, {0, 0, 0.0, INT64_MAX, INT64_MIN, 1}},
    };
    for (const Case& c : cases) {
        ColumnOpsTable t(c.cells.empty() ? EmptyView(c.type) : OneColumn(c.type, c.cells));
        const IntStats s = ReadInt(Reduce(t));
        EXPECT_EQ(s.count, c.expected.count) << c.name;
        EXPECT_EQ(s.sum, c.expected.sum) << c.name;
        EXPECT_DOUBLE_EQ(s.mean, c.expected.mean) << c.name;
        EXPECT_EQ(s.min, c.expected.min) << c.name;
        EXPECT_EQ(s.max, c.expected.max) << c.name;
        EXPECT_EQ(s.range, c.expected.range) << c.name;
    }
}

TEST(CEvalReduce, FloatColumns)
{
    {
        // All values are negative, so a maximum that started from 0 would show here instead of -2.
        ColumnOpsTable t(OneColumn(TypeFloat, {"-5", "-2"}));
        const auto b = Reduce(t);
        // In a FLOAT column the count is a float too, and the fields are 4 bytes apart.
        EXPECT_EQ(Field<float>(b, 0, 4), 2.0f);
        EXPECT_EQ(Field<float>(b, 1, 4), -7.0f);
        EXPECT_EQ(Field<float>(b, 2, 4), -3.5f);
        EXPECT_EQ(Field<float>(b, 3, 4), -5.0f);
        EXPECT_EQ(Field<float>(b, 4, 4), -2.0f);
        EXPECT_EQ(Field<float>(b, 5, 4), 3.0f);
    }
    {
        ColumnOpsTable t(OneColumn(TypeFloat, {"1.5", std::nullopt, "2.5"}));
        const auto b = Reduce(t);
        EXPECT_EQ(Field<float>(b, 0, 4), 2.0f);
        EXPECT_EQ(Field<float>(b, 1, 4), 4.0f);
        // The null is left out of the divisor as well: 4 / 2, not 4 / 3.
        EXPECT_EQ(Field<float>(b, 2, 4), 2.0f);
    }
    {
        ColumnOpsTable t(EmptyView(TypeBigFloat));
        const auto b = Reduce(t);
        EXPECT_EQ(Field<double>(b, 0, 8), 0.0);
        // The mean of no rows is 0, not the not-a-number that 0 / 0 would give.
        EXPECT_EQ(Field<double>(b, 2, 8), 0.0);
        EXPECT_EQ(Field<double>(b, 3, 8), std::numeric_limits<double>::max());
        EXPECT_EQ(Field<double>(b, 4, 8), std::numeric_limits<double>::lowest());
        // Here lowest - max would overflow to minus infinity; the expected range is the largest
        // finite double.
        EXPECT_EQ(Field<double>(b, 5, 8), 1.7976931348623157e308);
    }
}

TEST(CEvalReduce, CountsOnlyTheFilteredRowsWhateverTheSort)
{
    // Filter entries are positions in the sort order, not rows: positions 0 and 3 of {3, 2, 1, 0}
    // are rows 3 and 0, holding 40 and 10.
    ColumnOpsTable t(WithView(OneColumn(TypeInt, {"10", "20", "30", "40"}), {3, 2, 1, 0}, -1, {0, 3}, true));
    const IntStats s = ReadInt(Reduce(t));
    EXPECT_EQ(s.count, 2); // rows 3 and 0
    EXPECT_EQ(s.sum, 50);
    EXPECT_EQ(s.min, 10);
    EXPECT_EQ(s.max, 40);
}

TEST(CEvalReduce, ColumnsWithoutNumbersLeaveTheBufferAndStillTrace)
{
    for (int32_t type : {int32_t(TypeText), int32_t(TypeNull)}) {
        ColumnOpsTable t(OneColumn(type, {"a", std::nullopt}));
        std::array<unsigned char, 48> buffer;
        // A non-zero pattern makes even a write of zeros show up.
        buffer.fill(0xAB);
        tarvo::test::DebugTraceCapture traces;
        StdoutCapture out;
        CEvalCPU eval;
        eval.Reduce(t.reader, 0, buffer.data());
        std::array<unsigned char, 48> untouched;
        untouched.fill(0xAB);
        EXPECT_EQ(buffer, untouched);
        // Rows counts the null row too.
        EXPECT_NE(traces.Text().find("--- CEvalCPU::Reduce: Column: 0 Rows: 2 Execution time: "), std::string::npos);
    }
}

} // namespace
