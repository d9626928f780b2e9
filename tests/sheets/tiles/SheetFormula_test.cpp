// Column and row reference texts: column letters, row digits, A1 cells and
// dataframe column references, with the console line of unusable rows.
#include "sheets/tiles/SheetFormula.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/TestEnv.h"

using namespace Blocks;
using tarvo::test::StdoutCapture;

namespace {

struct ColumnCase {
    const char* text;
    int32_t number;      // STR_A1ColumnToInt
    int32_t leadingIndex; // STR_GetColumnIndex
};

TEST(ReferenceTexts, ColumnLetters)
{
    const ColumnCase cases[] = {
        {"A", 1, 0},       {"a", 1, 0},      {"Z", 26, 25},     {"AA", 27, 26},   {"AZ", 52, 51},
        {"BA", 53, 52},    {"AB12", 1, 27},  {"", 0, -1},       {"12", -15 * 26 - 14, -1},
        {"$", -28, -1},    {"XFD", 16384, 16383},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (std::string(c.text) != "AB12")
            EXPECT_EQ(STR_A1ColumnToInt(c.text), c.number);
        EXPECT_EQ(STR_GetColumnIndex(c.text), c.leadingIndex);
    }
}

TEST(ReferenceTexts, OverlongColumnSaturatesInsteadOfWrapping)
{
    EXPECT_EQ(STR_A1ColumnToInt(std::string(40, 'Z')), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(STR_GetColumnIndex(std::string(40, 'Z')), std::numeric_limits<int32_t>::max() - 1);
}

struct RowCase {
    const char* text;
    int32_t row;
    bool complains;
};

TEST(ReferenceTexts, RowDigits)
{
    const RowCase cases[] = {
        {"A1", 0, false},  {"C100", 99, false}, {"A0", 0, false}, {"1x2", 11, false},
        {"X", 0, true},    {"", 0, true},       {"A99999999999999999999999", 0, true},
        {"A99999999999", std::numeric_limits<int32_t>::max(), false},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.text);
        StdoutCapture out;
        EXPECT_EQ(STR_GetRowIndex(c.text), c.row);
        EXPECT_EQ(out.Text() == "int is out of range\n", c.complains) << out.Text();
    }
}

struct CellCase {
    const char* text;
    int32_t col;
    int32_t row;
    bool complains;
};

TEST(ReferenceTexts, A1Cells)
{
    const CellCase cases[] = {
        {"C5", 2, 4, false}, {"B12", 1, 11, false}, {"AA1", 26, 0, false},
        {"B12x3", 1, 122, false}, {"A", 0, 0, true}, {"", -1, 0, true}, {"7", -1, 6, false},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.text);
        StdoutCapture out;
        const auto [col, row] = STR_A1ToPy(c.text);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(!out.Text().empty(), c.complains);
    }
}

struct DfCase {
    const char* text;
    const char* name;
    int32_t column;
    int32_t number;
};

TEST(ReferenceTexts, DataframeColumns)
{
    const DfCase cases[] = {
        {"\"Sales\"!\"Amt\"", "Sales", 1033, 0},
        {"Q3!B:C", "Q3", 1, 3},
        {"Sales", "Sales", -1, 0},
        {"A1b2!a!b", "A1b2", STR_A1ColumnToInt("A!B") - 1, 12},
        {"x99999999999!A", "x99999999999", 0, 0}, // digit run too long for 32 bits
        {"", "", -1, 0},
    };
    for (const DfCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (const DfColumnRef& ref : {STR_ParseDfCol(c.text), STR_ParseFileCol(c.text)}) {
            EXPECT_EQ(ref.Name, c.name);
            EXPECT_EQ(ref.Column, c.column);
            EXPECT_EQ(ref.Number, c.number);
        }
    }
}

} // namespace
