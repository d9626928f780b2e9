// SUM over worksheet ranges read by the graph: the result kind, the text and
// the exact double of mixed ranges (numbers, decimals, texts, blanks, errors,
// dates, formatted numbers, formula cells), in the range's reading order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DashEvalLoopFixture.h"

using loop_test::LoopFixture;

namespace {

constexpr double kSumNoDouble = std::numeric_limits<double>::quiet_NaN();

struct SumCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> cells; // A1 text, value
    const char* formula;                                     // written into D1
    const char* value;
    int kind;
    double exact = kSumNoDouble; // the double result bit for bit, when kind 21
};

void ExpectSumCase(LoopFixture& f, const SumCase& c)
{
    for (const char* a1 : {"A1", "A2", "A3", "A4", "A5", "B1", "B2", "C1"})
        f.Put("S", a1, "");
    for (const auto& [a1, text] : c.cells)
        f.Put("S", a1, text);
    f.Put("S", "D1", c.formula);
    f.loop.EvalSheet("S", false);
    EXPECT_EQ(f.Value("S", "D1"), c.value) << c.name;
    const DASHEVAL::DagNode* node = f.Node("S", "D1");
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->ResultKind(), c.kind) << c.name;
    if (!std::isnan(c.exact)) {
        double d = 0;
        ASSERT_TRUE(node->result.GetResult(d)) << c.name;
        EXPECT_EQ(d, c.exact) << c.name; // not near: the same additions in the same order
    }
}

std::vector<SumCase> SumCases()
{
    const double big = 1e16;
    return {
        {"integers", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}, "=SUM(A1:A3)", "6", 20},
        {"a decimal makes a double", {{"A1", "1"}, {"A2", "2.5"}, {"A3", "3"}}, "=SUM(A1:A3)", "6.5", 21, 6.5},
        {"decimals add in order",
         {{"A1", "0.1"}, {"A2", "0.2"}, {"A3", "0.3"}},
         "=SUM(A1:A3)",
         "0.6",
         21,
         (0.1 + 0.2) + 0.3},
        {"texts are skipped", {{"A1", "1"}, {"A2", "abc"}, {"A3", "2"}}, "=SUM(A1:A3)", "3", 20},
        {"only texts", {{"A1", "a"}, {"A2", "b"}}, "=SUM(A1:A2)", "0", 21, 0.0},
        {"blanks are skipped", {{"A1", "1"}, {"A3", "2"}}, "=SUM(A1:A3)", "3", 20},
        {"only blanks", {}, "=SUM(A1:A3)", "0", 20},
        {"the first error wins", {{"A1", "1"}, {"A2", "#DIV/0!"}, {"A3", "#N/A"}}, "=SUM(A1:A3)", "#DIV/0!", 50},
        {"an error after a text", {{"A1", "x"}, {"A2", "#N/A"}}, "=SUM(A1:A2)", "#N/A", 50},
        {"an error beside a decimal argument", {{"A1", "1"}, {"A2", "#N/A"}}, "=SUM(A1:A2,2.5)", "#N/A", 50},
        {"an error in a single cell", {{"A2", "#NUM!"}}, "=SUM(A2)", "#NUM!", 50},
        {"a text in a single cell", {{"A1", "abc"}}, "=SUM(A1)", "0", 21, 0.0},
        {"a date text", {{"A1", "2024-01-05"}, {"A2", "1"}}, "=SUM(A1:A2)", "1", 20},
        // Only the exponent form reads as a number; the others are texts.
        {"formatted numbers", {{"A1", "1,000"}, {"A2", "50%"}, {"A3", "$5"}, {"A4", "1e3"}}, "=SUM(A1:A4)", "1000", 20},
        {"a date serial", {{"A1", "=DATE(2024,1,5)"}, {"A2", "1"}}, "=SUM(A1:A2)", "45297", 21, 45297.0},
        {"truth texts", {{"A1", "TRUE"}, {"A2", "1"}}, "=SUM(A1:A2)", "1", 20},
        {"formula cells in the range",
         {{"A1", "=1/3"}, {"A2", "=2*3"}},
         "=SUM(A1:A2)",
         "6.33333333333333",
         21,
         1.0 / 3.0 + 6.0},
        {"integers wrap around",
         {{"A1", "=9223372036854775806+1"}, {"A2", "1"}},
         "=SUM(A1:A2)",
         "-9223372036854775808",
         20},
        {"negative and positive integers", {{"A1", "-7"}, {"A2", "3"}, {"A3", "-2"}}, "=SUM(A1:A3)", "-6", 20},
        // A number before the range is added first, then each cell in turn:
        // 0.5 vanishes into 1e16 and 1 with it, so the sum is 0, not 0.5.
        {"a number before the range",
         {{"A1", "1e16"}, {"A2", "1"}, {"A3", "-1e16"}},
         "=SUM(0.5,A1:A3)",
         "0",
         21,
         ((0.5 + big) + 1.0) - big},
        {"two ranges",
         {{"A1", "1e16"}, {"A2", "1"}, {"A3", "-1e16"}, {"A4", "0.25"}},
         "=SUM(A1:A2,A3:A4)",
         "0.25",
         21,
         (((big + 1.0) - big) + 0.25)},
        {"a number after the range", {{"A1", "1.5"}, {"A2", "2"}}, "=SUM(A1:A2,0.25)", "3.75", 21, 3.75},
        {"integers and a decimal argument", {{"A1", "1"}, {"A2", "2"}}, "=SUM(A1:A2,0.5)", "3.5", 21, 3.5},
        // Row by row: 1e16 + 1 rounds back to 1e16, which -1e16 cancels.
        {"a block is read row by row",
         {{"A1", "1e16"}, {"B1", "1"}, {"A2", "-1e16"}, {"B2", "0.5"}},
         "=SUM(A1:B2)",
         "0.5",
         21,
         (((big + 1.0) - big) + 0.5)},
        {"a whole column", {{"A1", "1"}, {"A2", "2.5"}, {"A4", "x"}}, "=SUM(A:A)", "3.5", 21, 3.5},
        {"inside an operator", {{"A1", "1"}, {"A2", "2"}}, "=SUM(A1:A2)*2+1", "7", 20},
        {"nested sums", {{"A1", "1.5"}, {"A2", "2"}}, "=SUM(SUM(A1:A2),A1:A2)", "7", 21, 7.0},
    };
}

TEST_F(LoopFixture, SumOfARangeKeepsKindsErrorsAndReadingOrder)
{
    for (const SumCase& c : SumCases())
        ExpectSumCase(*this, c);
}

// The same with every range of two cells or more read as one block, its
// plain cells held in value slots.
TEST_F(LoopFixture, SumOfABlockReadWholeKeepsKindsErrorsAndReadingOrder)
{
    loop.blockRangeCells = 2;
    for (const SumCase& c : SumCases())
        ExpectSumCase(*this, c);
}

// A block read whole keeps no node for its plain cells and depends on its
// column; each edit reaches the sum through the column: values, a value
// turned into a formula (which the sum then reads after it), a formula
// turned back into a value, and a cell of the block another formula comes
// to read alone.
TEST_F(LoopFixture, ABlockReadWholeFollowsEveryChangeOfItsCells)
{
    loop.blockRangeCells = 4;
    for (int r = 1; r <= 5; ++r)
        Put("S", "A" + std::to_string(r), std::to_string(r));
    Put("S", "B1", "=SUM(A1:A5)");
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "B1"), "15");
    for (const char* plain : {"A1", "A3", "A5"})
        EXPECT_EQ(Node("S", plain), nullptr) << plain;
    const std::vector<DASHEVAL::CellKey> deps = loop.Dependencies(DASHEVAL::CellKey{"S", 1, 0});
    EXPECT_EQ(deps, (std::vector<DASHEVAL::CellKey>{{"S", 0, -1}}));
    struct Step {
        const char* cell;
        const char* text;
        const char* sum;
    } steps[] = {
        {"A3", "0.5", "12.5"}, {"A3", "text", "12"}, {"A2", "#DIV/0!", "#DIV/0!"}, {"A2", "", "10"},
        {"A3", "3", "13"},     {"A1", "=A5*2", "22"}, {"A5", "6", "25"},          {"A1", "4", "17"},
        {"C1", "=A3*2", "17"}, {"A3", "10", "24"},   {"A4", "=C1+1", "41"},      {"A3", "1", "14"},
    };
    for (const Step& s : steps) {
        Edit("S", s.cell, s.text);
        EXPECT_EQ(Value("S", "B1"), s.sum) << s.cell << " = " << s.text;
    }
    EXPECT_EQ(Value("S", "C1"), "2");
    EXPECT_EQ(Value("S", "A4"), "3");
    // Two cells written at once: the sum, queued as the first one's reader,
    // joins the run before the second turns from a blank into a formula.
    loop.SetupEval("S", false);
    Put("S", "A1", "2");
    Put("S", "A2", "=A5*3");
    loop.AddDepToEval("S", 0, 0, -1, -1);
    loop.AddToEval(DASHEVAL::CellKey{"S", 0, 0});
    loop.AddToEval(DASHEVAL::CellKey{"S", 0, 1});
    loop.RunEval();
    EXPECT_EQ(Value("S", "A2"), "18");
    EXPECT_EQ(Value("S", "B1"), "30");
    // A fresh evaluation of the whole sheet gives the same.
    loop.ResetAll();
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "B1"), "30");
}

// The same range summed again after its cells change: each edit's run sees
// the new cell, whether it turns the range into doubles, texts or an error.
TEST_F(LoopFixture, SumOfARangeFollowsEditsOfItsCells)
{
    for (int r = 1; r <= 5; ++r)
        Put("S", "A" + std::to_string(r), std::to_string(r));
    Put("S", "B1", "=SUM(A1:A5)");
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "B1"), "15");
    struct Step {
        const char* cell;
        const char* text;
        const char* value;
        int kind;
    } steps[] = {
        {"A3", "0.5", "12.5", 21},  {"A3", "text", "12", 20}, {"A2", "#DIV/0!", "#DIV/0!", 50},
        {"A2", "", "10", 20},       {"A3", "3", "13", 20},    {"A1", "=A5*2", "22", 20},
    };
    for (const Step& s : steps) {
        Edit("S", s.cell, s.text);
        EXPECT_EQ(Value("S", "B1"), s.value) << s.cell << " = " << s.text;
        EXPECT_EQ(Node("S", "B1")->ResultKind(), s.kind) << s.cell << " = " << s.text;
    }
}

// A sheet evaluated whole reads the cells its formulas name in other rows
// tile by tile (the fixture's tiles are 8 columns by 16 rows): a column down
// five tile rows with one tile never made, a block across a tile's right
// edge and two tile rows, another sheet's column, and one place of one tile
// on both sheets in turn, each as the store holds them.
TEST_F(LoopFixture, SumsOverSeveralTilesReadEveryTileAsTheStoreHoldsIt)
{
    long column = 0; // A1:A80 but for rows 33 to 48, whose tile stays unmade
    for (long r = 1; r <= 80; ++r)
        if (r < 33 || r > 48) {
            Put("S", "A" + std::to_string(r), std::to_string(r));
            column += r;
        }
    long block = 0; // G20:J40, columns G and H in the first tile column, I and J in the second
    for (long r = 20; r <= 40; ++r)
        for (char c : {'G', 'H', 'I', 'J'}) {
            const long v = r * 10 + (c - 'G');
            Put("S", std::string(1, c) + std::to_string(r), std::to_string(v));
            block += v;
        }
    long other = 0;
    for (long r = 1; r <= 40; ++r) {
        Put("Data", "B" + std::to_string(r), std::to_string(2 * r));
        other += 2 * r;
    }
    // The same place of the same tile on both sheets, read one after the other.
    Put("S", "E3", "5");
    Put("Data", "E3", "9");
    // A cell far down: the sheet is walked by its filled cells, as a large one is.
    Put("S", "J600", "1");
    const struct {
        const char* cell;
        const char* formula;
        long value;
    } cases[] = {
        {"C1", "=SUM(A1:A80)", column},
        {"C2", "=SUM(G20:J40)", block},
        {"C3", "=SUM(Data!B1:B40)", other},
        {"C4", "=E3+Data!E3", 5 + 9},
        {"C5", "=SUM(A30:A50)", 30 + 31 + 32 + 49 + 50},
    };
    for (const auto& c : cases)
        Put("S", c.cell, c.formula);
    loop.EvalSheet("S", false);
    for (const auto& c : cases)
        EXPECT_EQ(Value("S", c.cell), std::to_string(c.value)) << c.cell << " " << c.formula;
}

} // namespace
