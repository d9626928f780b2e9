// The A1 readers of the link state.
#include <gtest/gtest.h>

#include <stdexcept>

#include "sheets/project/Block_LinkSel.h"

// Letters count in base 26 and both results start at zero: "aa10" gives 1 * 26 + 1 - 1 = 26 and 10
// - 1 = 9. Without letters the column is -1, and text after the digits is ignored.
TEST(ReadA1, ReadsColumnLettersAndRowDigitsFromZero)
{
    struct Case {
        const char* text;
        std::array<int64_t, 2> cell;
    } const cases[] = {
        {"B12", {1, 11}}, {"aa10", {26, 9}}, {"7", {-1, 6}}, {"Z1", {25, 0}}, {"A3x", {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::ReadA1(c.text), c.cell) << c.text;
}

TEST(ReadA1, RefusesTextsWithoutARowOrWithRowsPast32Bits)
{
    EXPECT_THROW(Blocks::ReadA1("C"), std::invalid_argument);
    EXPECT_THROW(Blocks::ReadA1(""), std::invalid_argument);
    EXPECT_THROW(Blocks::ReadA1("A99999999999"), std::out_of_range);
    // So many letters would wrap round into some other column.
    EXPECT_THROW(Blocks::ReadA1("ZZZZZZZZZZZZZZZZ1"), std::out_of_range);
}

// Unlike ReadA1, the result starts at one, so "ab" is 1 * 26 + 2 = 28 and 0 is left to mean no
// letters.
TEST(ReadA1Col, CountsColumnsFromOne)
{
    EXPECT_EQ(Blocks::ReadA1Col("ab"), 28);
    EXPECT_EQ(Blocks::ReadA1Col("A"), 1);
    EXPECT_EQ(Blocks::ReadA1Col("Z"), 26);
    EXPECT_EQ(Blocks::ReadA1Col(""), 0);
}
