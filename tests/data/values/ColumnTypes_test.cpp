// The column type table: names, storage classes, sizes, flags and nulls.
#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// Pins the column type table against a hand-written copy, then checks the base type names, the
// lookup for ids outside the table and the exact bits of the null values. Type ids double as table
// indexes, so adding or reordering a type means changing the table and these expectations
// together.
TEST(ColumnTypes, EveryRowMatchesItsTypeId)
{
    struct Case { int id; const char* name; int base; int width; bool numeric; bool media; };
    const Case cases[] = {
        {0, "DROP", 1, 0, false, false},        {1, "NULL", 1, 0, false, false},
        {2, "INT", 2, 4, true, false},          {3, "BIG INT", 3, 8, true, false},
        {4, "FLOAT", 4, 4, true, false},        {5, "BIG FLOAT", 5, 8, true, false},
        {6, "TEXT", 6, 65535, false, false},    {7, "IMAGE", 6, 1024, false, true},
        {8, "LONGITUDE", 5, 8, true, false},    {9, "LATITUDE", 5, 8, true, false},
        {10, "3DOBJECT", 6, 2048, false, true}, {11, "FILE", 6, 2048, false, true},
        {12, "URL", 6, 2048, false, false},     {13, "XCORD", 5, 8, true, false},
        {14, "YCORD", 5, 8, true, false},       {15, "ZCORD", 5, 8, true, false},
        {16, "XPERC", 5, 8, true, false},       {17, "YPERC", 5, 8, true, false},
        {18, "NOTE3D", 6, 4096, false, false},  {19, "NOTE2D", 6, 4096, false, false},
        {20, "DATETIME", 3, 8, true, false},
    };
    // Must hold before the loop, which uses ids 0 to 20 as indexes into the table.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(TypeCount));
    for (const Case& c : cases) {
        const ColumnTypes& row = column_types_lookup[c.id];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.TypeId, c.id);
        EXPECT_STREQ(row.TypeName, c.name);
        EXPECT_EQ(row.BaseType, c.base);
        EXPECT_EQ(row.Width, c.width);
        EXPECT_EQ(row.IsNumeric, c.numeric);
        EXPECT_EQ(row.IsMedia, c.media);
        EXPECT_EQ(ColumnBaseTypeOf(c.id), c.base);
    }
}

TEST(ColumnTypes, BaseTypeNamesFollowTheStorageClass)
{
    // Indexed by BaseType: DROP has base 1 and so reads "NULL", while DATETIME has base 3 and
    // reads "BIGINT".
    const char* names[] = {"", "NULL", "INT", "BIGINT", "FLOAT", "BIGFLOAT", "TEXT"};
    for (const ColumnTypes& row : column_types_lookup)
        EXPECT_STREQ(row.BaseTypeName, names[row.BaseType]) << row.TypeName;
}

TEST(ColumnTypes, IdsOutsideTheTableHaveNoBaseType)
{
    // 21 is the first id past DATETIME.
    for (int64_t id : {int64_t{-1}, int64_t{21}, int64_t{1000}, INT64_MIN}) {
        EXPECT_FALSE(IsColumnTypeId(id)) << id;
        // Rows use bases 1 to 6, so 0 cannot be mistaken for a real storage class.
        EXPECT_EQ(ColumnBaseTypeOf(id), 0) << id;
    }
}

TEST(ColumnTypes, NullValuesAreTheReservedBitPatterns)
{
    EXPECT_EQ(static_cast<uint32_t>(_null_value_int), 0x80000000u);
    EXPECT_EQ(static_cast<uint64_t>(_null_value_bigint), 0x8000000000000000ull);
    uint32_t f;
    // The bytes are copied out because a NaN never compares equal, even to itself; only its bits
    // can identify this null.
    std::memcpy(&f, &_null_value_float, 4);
    EXPECT_EQ(f, 0xFFFFFFFFu);
    uint64_t d;
    std::memcpy(&d, &_null_value_bigfloat, 8);
    EXPECT_EQ(d, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(std::isnan(_null_value_float));
    EXPECT_TRUE(std::isnan(_null_value_bigfloat));
}
