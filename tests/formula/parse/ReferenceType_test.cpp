// Classifying names read from formulas as A1 references, and the operator
// strength table every formula reader shares.
#include <gtest/gtest.h>

#include <string>

#include "formula/parse/FormulaParser.h"
#include "formula/parse/OperatorStrengths.h"

using Blocks::Coordinate;

namespace {

// Checks how FormulaParser::GetA1Type sorts a text into reference codes and fills the coordinate
// handed to it, then checks the shared operator strength table. Codes 31 to 34 stand for a cell, a
// range, whole columns and whole rows, and a sheet name in front adds 4. The tests cover accepted
// texts, refused ones, which return 0 and must leave the coordinate as it was, and the length
// limit. The table test goes through all 256 byte values, so an additional operator fails it.
TEST(GetA1Type, CodesAndCoordinates)
{
    const struct {
        std::string text;
        int code;
        Coordinate ref;
    } cases[] = {
        {"A1", 31, Coordinate("", 0, -1, 0, -1)},
        {"a1", 31, Coordinate("", 0, -1, 0, -1)},
        {"$B$7", 31, Coordinate("", 1, -1, 6, -1)},
        {"A1:B2", 32, Coordinate("", 0, 1, 0, 1)},
        {"$A$1:$B$2", 32, Coordinate("", 0, 1, 0, 1)},
        {"AB12:CD34", 32, Coordinate("", 27, 81, 11, 33)},
        {"A:B", 33, Coordinate("", 0, 1, -1, -1)},
        {"$A:B", 33, Coordinate("", 0, 1, -1, -1)},
        {"A$:B", 33, Coordinate("", 0, 1, -1, -1)},
        {"1:2", 34, Coordinate("", -1, -1, 0, 1)},
        {"$1:2", 34, Coordinate("", -1, -1, 0, 1)},
        {"3:", 34, Coordinate("", -1, -1, 2, -1)},
        {"Sheet1!A1", 35, Coordinate("Sheet1", 0, -1, 0, -1)},
        {"S 1!A1", 35, Coordinate("S 1", 0, -1, 0, -1)},
        {"My_Sheet2!B3", 35, Coordinate("My_Sheet2", 1, -1, 2, -1)},
        {"Sheet1!A1:C9", 36, Coordinate("Sheet1", 0, 2, 0, 8)},
        {"Sheet1!A:B", 37, Coordinate("Sheet1", 0, 1, -1, -1)},
        {"Sheet1!3:7", 38, Coordinate("Sheet1", -1, -1, 2, 6)},
        {"Sh!eet!A1", 35, Coordinate("Sh!eet", 0, -1, 0, -1)},
        {"2S!A1", 35, Coordinate("2S", 0, -1, 0, -1)},
        {"a1.b!A1", 35, Coordinate("a1.b", 0, -1, 0, -1)},
        {"Data 2!A1", 35, Coordinate("Data 2", 0, -1, 0, -1)},
        {"_x.y!A1", 35, Coordinate("_x.y", 0, -1, 0, -1)}, // a leading blank accepts anything
    };
    for (const auto& c : cases) {
        Coordinate ref;
        EXPECT_EQ(FormulaParser::GetA1Type(c.text, ref), c.code) << c.text;
        EXPECT_EQ(ref, c.ref) << c.text;
    }
}

TEST(GetA1Type, RefusedTextsLeaveTheCoordinate)
{
    // Both sides of the colon must be of one kind, so "A1:B" and "1:B" are refused. In whole
    // columns or rows a $ is accepted on the first bound but not on the second: "$A:B" passes
    // above, "A:$B" does not.
    const char* refused[] = {"", "SUM", "1A", "A1:B", "A:B2", "1:B", "A12B", "A1:B2:C3", "A:$B",
                             "1:$2", "1$:2", "1!A1", "12!A1", "!A1", "A1!", "x.y!A1", "a:!A1",
                             "A!!A1", "A-1", "\xC3\xA4\x31", "Sheet1!A1:B"};
    for (const char* text : refused) {
        // Starts from values no default has, so that a partial write by a refused text would be
        // noticed.
        Coordinate ref("Keep", 4, 5, 6, 7);
        const Coordinate before = ref;
        EXPECT_EQ(FormulaParser::GetA1Type(text, ref), 0) << text;
        EXPECT_EQ(ref, before) << text;
    }
}

TEST(GetA1Type, LengthLimit)
{
    Coordinate ref;
    // 86 letters and a digit: 87 characters, still a cell (its column unreadable).
    EXPECT_EQ(FormulaParser::GetA1Type(std::string(86, 'A') + "1", ref), 31);
    // -2 marks a column that could not be read, distinct from the -1 of an absent bound; the row
    // is still filled in.
    EXPECT_EQ(ref.col0, -2);
    EXPECT_EQ(ref.row0, 0);
    EXPECT_FALSE(ref.IsCoord());
    // 87 letters and a digit: 88 characters, no reference.
    EXPECT_EQ(FormulaParser::GetA1Type(std::string(87, 'A') + "1", ref), 0);
}

TEST(OperatorStrengths, Table)
{
    const struct {
        char c;
        int strength;
    } cases[] = {
        {'%', 40}, {'^', 50}, {'*', 60}, {'/', 60}, {'+', 70}, {'-', 70}, {'&', 85}, {'<', 90},
        {'=', 90}, {'>', 90}, {',', 95}, {'(', 100}, {'{', 100}, {')', 5}, {'}', 5}, {'A', -1},
        {'1', -1}, {'.', -1}, {':', -1}, {'!', -1}, {'$', -1}, {'\'', -1}, {'"', -1}, {' ', -1},
        {'#', -1}, {0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorStrengths::Strength[c.c], c.strength) << c.c;
        // The cast keeps the index non-negative on platforms where char is signed.
        EXPECT_EQ(OperatorStrengths::PseudoMap::table[static_cast<unsigned char>(c.c)], c.strength);
    }
    int operators = 0;
    for (int b = 0; b < 256; ++b) {
        const int s = OperatorStrengths::PseudoMap::Of(char(b));
        if (b >= 0x80) { EXPECT_EQ(s, -1) << b; }
        operators += s != -1;
    }
    // The 15 operators in the list above are all there are: a strength given to any other
    // character would raise this count.
    EXPECT_EQ(operators, 15);
}

} // namespace
