// Logical, statistics, criteria and lookup functions over data-sheet columns
// where a case line cannot say it: null cells, sorted and filtered sheets,
// and the threaded kernels giving the single-threaded results.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/formula/eval/DashEvalFixture.h"

namespace {

using FrameRows = std::vector<std::vector<std::string>>;

// A frame from cell texts; nulls are written afterwards by StoreNull.
MiniFrad FrameOf(const std::vector<int32_t>& types, const FrameRows& rows, const std::vector<std::string>& names)
{
    // The sheet is always named "DF", the name the formulas refer to. A row may have fewer fields
    // than there are columns: the missing field of a text column then becomes the null text.
    return MiniFrad::GenMiniFrad("DF", types, rows, names);
}

// Overwrites one stored cell with the null value of its column's base type. Row and column count
// from 0 in stored order, so a row map bound later does not change which cell is meant.
void StoreNull(MiniFrad& frame, int64_t row, int64_t column)
{
    char* cell = frame.GetCTilePtr(row, column, 0);
    switch (frame.BaseType(column)) {
    case BaseInt: MiniFradCell::Store<int32_t>(cell, _null_value_int); break;
    case BaseBigInt: MiniFradCell::Store<int64_t>(cell, _null_value_bigint); break;
    // The float nulls are written as integer bit patterns, so no floating-point conversion can
    // alter the bits that set a null apart from other values.
    case BaseFloat: MiniFradCell::Store<uint32_t>(cell, _null_value_float_bits); break;
    case BaseBigFloat: MiniFradCell::Store<uint64_t>(cell, _null_value_bigfloat_bits); break;
    // Cells of the remaining types, text among them, are left as they are.
    default: break;
    }
}

// Binds frame as data sheet "DF" of the world, shown through rowMap (stored
// rows in visible order; empty shows every row).
void BindFrame(eval_test::World& world, MiniFrad frame, const std::vector<uint32_t>& rowMap = {})
{
    DASHEVAL::DashEval::EvalFrad frad(std::move(frame), false);
    if (!rowMap.empty()) {
        // The map is a raw buffer sized in bytes, four for each uint32_t row number: {2, 0, 3}
        // takes 12 bytes and shows 3 rows. An empty vector means "show all", so this helper cannot
        // bind a sheet with every row filtered out.
        frad.rowMap.Resize(rowMap.size() * 4);
        std::memcpy(frad.rowMap.data, rowMap.data(), rowMap.size() * 4);
        frad.visibleRows = static_cast<int64_t>(rowMap.size());
    }
    // Replaces a frame bound earlier under the same name. Evaluate puts in SampleFrame only when
    // no "DF" is bound, so a test that wants its own frame binds it before its first formula.
    world.eval.boundFrames.insert_or_assign("DF", std::move(frad));
    // Column results are kept by function, sheet name and column. Without the reset, a second
    // frame bound as "DF" could be answered with results computed from the first.
    world.eval.ResetCalcMap();
}

struct FrameCase {
    const char* formula;
    const char* expected;
};

// The cases run in order in one world, so a later formula may read a column result that an earlier
// one left in the cache. A failed case does not stop those after it.
void ExpectFrameCases(eval_test::World& world, const std::vector<FrameCase>& cases)
{
    for (const FrameCase& c : cases)
        EXPECT_EQ(world.Evaluate(c.formula), c.expected) << c.formula;
}

// name TEXT, k INT, v BIGINT, f FLOAT; row b holds null k and f, row c the
// smallest INT that is not null and a NaN float.
MiniFrad NullFrame()
{
    // The "0" texts in rows b and c are placeholders that the stores below overwrite. Column k
    // ends up as 5, null, -2147483647, 3 and column f as 0.1, null, NaN, 2.
    MiniFrad frame = FrameOf({TypeText, TypeInt, TypeBigInt, TypeFloat},
                             {{"a", "5", "10", "0.1"}, {"b", "0", "20", "0"}, {"c", "-2147483647", "30", "0"},
                              {"d", "3", "40", "2"}},
                             {"name", "k", "v", "f"});
    StoreNull(frame, 1, 1);
    StoreNull(frame, 1, 3);
    MiniFradCell::Store<float>(frame.GetCTilePtr(2, 3, 0), std::numeric_limits<float>::quiet_NaN());
    return frame;
}

// An INT null is stored as an ordinary number below every other INT, so a kernel that forgets to
// check for it would take it as less than 5, or as the minimum of the column.
TEST(DashEvalFrames, NullCellsAreSkippedByCriteriaAndNeverComeOutAsTheirBits)
{
    eval_test::World world;
    BindFrame(world, NullFrame());
    // For "<5" only -2147483647 and 3 match, so the sum over v is 30 + 40 = 70. For v below 25 the
    // rows are a and b, but the null k of b adds neither to the sum nor to the divisor: the
    // average is 5 / 1. COUNTBLANK finds the null k and the null f, not the NaN. The approximate
    // lookup of 0 lands on -2147483647, the largest k not above it, and returns 30.
    ExpectFrameCases(world, {
                         {"COUNTIF(DF!B:B,\"<5\")", "2"},
                         {"COUNTIF(DF!B:B,\"<>5\")", "2"},
                         {"COUNTIFS(DF!B:B,\"<5\",DF!C:C,\">0\")", "2"},
                         {"SUMIF(DF!B:B,\"<5\",DF!C:C)", "70"},
                         {"SUMIF(DF!C:C,\"<25\",DF!B:B)", "5"},
                         {"AVERAGEIF(DF!C:C,\"<25\",DF!B:B)", "5"},
                         {"MINIFS(DF!B:B,DF!C:C,\">25\")", "-2147483647"},
                         {"MINIFS(DF!B:B,DF!C:C,\"=20\")", "0"},
                         {"MAXIFS(DF!B:B,DF!C:C,\"=20\")", "0"},
                         {"COUNT(DF!B:B)", "3"},
                         {"COUNTBLANK(DF!B:D)", "2"},
                         {"SUM(DF!B:B)", "-2147483639"},
                         // VLOOKUP gives an empty cell for a null; INDEX gives 0.
                         {"VLOOKUP(\"b\",DF!A:B,2,FALSE)", ""},
                         {"VLOOKUP(\"b\",DF!A:D,4,FALSE)", ""},
                         {"INDEX(DF!B:B,2)", "0"},
                         {"VLOOKUP(\"a\",DF!A:B,2,FALSE)", "5"},
                         // The smallest INT that is not null can be found.
                         {"VLOOKUP(-2147483646,DF!B:C,2)", "30"},
                         {"VLOOKUP(-2147483647,DF!B:C,2,FALSE)", "30"},
                         {"VLOOKUP(-2147483648,DF!B:C,2,FALSE)", "#N/A"},
                         {"VLOOKUP(0,DF!B:C,2)", "30"},
                         {"VLOOKUP(0.1,DF!D:D,1,FALSE)", "0.1"},
                         {"VLOOKUP(1,DF!D:D,1)", "0.1"},
                         {"MATCH(3,DF!B:B,0)", "4"},
                         {"ISNULL(DF!B2)", "TRUE"},
                         {"ISBLANK(DF!B2)", "FALSE"},
                         {"ISNULL(DF!A2)", "FALSE"},
                         {"ISNULL(DF!D2)", "TRUE"},
                     });
    // The kind is checked as well as the text, because an empty result text alone would not show
    // that the lookup gave no value.
    int kind = -1;
    world.Evaluate("VLOOKUP(\"b\",DF!A:B,2,FALSE)", &kind);
    EXPECT_EQ(kind, DASHEVAL::KindNone);
}

TEST(DashEvalFrames, TruthValuesOfColumnsSkipNullsAndCountNaN)
{
    // i: 1, null, 0; f: null, NaN, null; t: TRUE, x, FALSE.
    auto frame = [] {
        // The frame is built anew for each binding, since BindFrame moves it into the world.
        MiniFrad made = FrameOf({TypeInt, TypeFloat, TypeText},
                                {{"1", "0", "TRUE"}, {"0", "0", "x"}, {"0", "0", "FALSE"}}, {"i", "f", "t"});
        StoreNull(made, 1, 0);
        StoreNull(made, 0, 1);
        StoreNull(made, 2, 1);
        MiniFradCell::Store<float>(made.GetCTilePtr(1, 1, 0), std::numeric_limits<float>::quiet_NaN());
        return made;
    };
    eval_test::World world;
    BindFrame(world, frame());
    // Nulls and the text x take no part, while NaN counts as true. XOR over all three columns
    // therefore sees three true values, 1, NaN and TRUE, and an odd count gives TRUE. The unknown
    // sheet adds nothing, which leaves AND with its argument 1.
    ExpectFrameCases(world, {
                         {"AND(DF!A:A)", "FALSE"},
                         {"OR(DF!A:A)", "TRUE"},
                         {"XOR(DF!A:A)", "TRUE"},
                         {"AND(DF!B:B)", "TRUE"},
                         {"XOR(DF!C:C)", "TRUE"},
                         {"AND(DF!C:C)", "FALSE"},
                         {"XOR(DF!A:C)", "TRUE"},
                         {"AND(Nowhere!A:A,1)", "TRUE"},
                     });
    // Filtered to the row holding 1, every test is true.
    BindFrame(world, frame(), {0});
    // AND is the telling case: it was FALSE over all rows, so a filter that is ignored or an old
    // cached result would show here. OR and XOR are TRUE either way.
    ExpectFrameCases(world, {{"AND(DF!A:A)", "TRUE"}, {"OR(DF!A:A)", "TRUE"}, {"XOR(DF!A:A)", "TRUE"}});
}

TEST(DashEvalFrames, SortedAndFilteredSheetsAreReadInTheirVisibleOrder)
{
    eval_test::World world;
    // Shown as stored rows 2, 0, 3: row 1 is filtered out.
    BindFrame(world,
         FrameOf({TypeText, TypeInt, TypeBigFloat}, {{"a", "10", "1.5"}, {"b", "20", "2.5"}, {"a", "30", "3.5"}, {"c", "40", "4.5"}},
                 {"name", "n", "x"}),
         {2, 0, 3});
    // The visible rows are (a, 30, 3.5), (a, 10, 1.5), (c, 40, 4.5). Among equal keys the first
    // shown wins, so "a" gives 30. The approximate search for 25 settles on 10, although 30 stands
    // before it, and returns 1.5; the hidden 20 would have given 2.5. Positions count shown rows,
    // so 10 is at 2.
    ExpectFrameCases(world, {
                         {"VLOOKUP(\"a\",DF!A:C,2,FALSE)", "30"},
                         {"VLOOKUP(\"b\",DF!A:C,2,FALSE)", "#N/A"},
                         {"VLOOKUP(\"bb\",DF!A:C,3)", "3.5"},
                         {"VLOOKUP(25,DF!B:C,2)", "1.5"},
                         {"INDEX(DF!B:B,1)", "30"},
                         {"INDEX(DF!A:C,3,3)", "4.5"},
                         {"MATCH(\"c\",DF!A:A,0)", "3"},
                         {"MATCH(10,DF!B:B,0)", "2"},
                         {"LOOKUP(35,DF!B:B,DF!C:C)", "3.5"},
                         {"COUNTIF(DF!B:B,\">15\")", "2"},
                         {"COUNTIF(DF!A:A,\"a\")", "2"},
                         {"SUMIF(DF!A:A,\"a\",DF!C:C)", "5"},
                         {"SUMIFS(DF!C:C,DF!A:A,\"a\",DF!B:B,\">15\")", "3.5"},
                         {"AVERAGEIFS(DF!B:B,DF!A:A,\"<>b\")", "26.6666666666667"},
                         {"SUM(DF!B:B)", "80"},
                         {"COUNT(DF!B:C)", "6"},
                         {"AVERAGE(DF!C:C)", "3.16666666666667"},
                         {"MEDIAN(DF!B:B)", "30"},
                         {"RANK(40,DF!B:B)", "1"},
                         {"PERCENTILE(DF!B:B,0.5)", "30"},
                     });
}

TEST(DashEvalFrames, ThreadedKernelsGiveTheSingleThreadedResults)
{
    // 5000 rows: i cycles 0..6 with every 11th row null, f a fraction, t the
    // truth texts among others. Shown whole, then sorted and filtered.
    FrameRows rows;
    // The fractions are multiples of 0.25 between -300 and 949.75, which binary floating point
    // holds exactly. Partial sums in double then agree whatever order the threads' parts are added
    // in, and results can be compared as texts.
    for (int r = 0; r < 5000; ++r)
        rows.push_back({std::to_string(r % 7), std::to_string(r * 0.25 - 300),
                        r % 3 == 0 ? "TRUE" : (r % 3 == 1 ? "FALSE" : "x")});
    auto frame = [&rows] {
        MiniFrad made = FrameOf({TypeInt, TypeFloat, TypeText}, rows, {"i", "f", "t"});
        for (int r = 0; r < 5000; r += 11)
            StoreNull(made, r, 0);
        return made;
    };
    std::vector<uint32_t> shown;
    // Steps of 3 down from 4999 keep r % 3 == 1, so each of the 1667 shown rows has FALSE in
    // column t. In this pass no cell matches "TRUE" or "x".
    for (int r = 4999; r >= 0; r -= 3)
        shown.push_back(static_cast<uint32_t>(r));
    const std::vector<std::string> formulas = {
        "COUNTIF(DF!A:A,\"<3\")",          "COUNTIF(DF!C:C,\"TRUE\")",         "COUNTIF(DF!B:B,\">=100.5\")",
        "COUNTIFS(DF!A:A,\">1\",DF!B:B,\"<0\")", "SUMIFS(DF!B:B,DF!A:A,\"<>4\")",  "AVERAGEIFS(DF!B:B,DF!C:C,\"x\")",
        "MINIFS(DF!B:B,DF!A:A,\"=5\")",     "XOR(DF!A:A)",                      "XOR(DF!C:C)",
        "AND(DF!A:A)",                      "OR(DF!C:C)",                       "COUNT(DF!A:C)",
        "COUNTA(DF!A:C)",                   "COUNTBLANK(DF!A:C)",               "AVERAGE(DF!A:B)",
        "AVERAGEA(DF!A:C)",                 "SUM(DF!A:B)",                      "PRODUCT(DF!A:A)"};
    for (const std::vector<uint32_t>& rowMap : {std::vector<uint32_t>{}, shown}) {
        eval_test::World single;
        eval_test::World threaded;
        threaded.environment.threads = 8;
        // Both passes, with 5000 and 1667 rows, lie above this threshold; the fixture's default of
        // 40000000 is far above either.
        threaded.environment.threshold = 100;
        BindFrame(single, frame(), rowMap);
        BindFrame(threaded, frame(), rowMap);
        for (const std::string& formula : formulas) {
            const std::string expected = single.Evaluate(formula);
            EXPECT_EQ(threaded.Evaluate(formula), expected) << formula << " over " << rowMap.size() << " shown rows";
        }
    }
    // A few against plain counts.
    eval_test::World world;
    world.environment.threads = 8;
    world.environment.threshold = 100;
    BindFrame(world, frame());
    // Comparing two runs cannot reveal a mistake they share, so these counts are worked out
    // without the evaluator.
    long below = 0, trues = 0;
    for (int r = 0; r < 5000; ++r) {
        // Rows divisible by 11 hold a null and are left out even where r % 7 is below 3, as in row
        // 0.
        below += r % 11 != 0 && r % 7 < 3;
        trues += r % 3 == 0;
    }
    EXPECT_EQ(world.Evaluate("COUNTIF(DF!A:A,\"<3\")"), std::to_string(below));
    EXPECT_EQ(world.Evaluate("COUNTIF(DF!C:C,\"TRUE\")"), std::to_string(trues));
    // There are 1667 TRUE texts, an odd number, so the expected value is TRUE.
    EXPECT_EQ(world.Evaluate("XOR(DF!C:C)"), trues % 2 ? "TRUE" : "FALSE");
    // Nulls start at row 0, so their number is 5000 / 11 rounded up: 5010 / 11 gives 455.
    EXPECT_EQ(world.Evaluate("COUNTBLANK(DF!A:A)"), std::to_string((5000 + 10) / 11));
}

// An import stores an empty field of a text column as a text of length 0.
// It is a blank to every count, as the null text is: a cell is counted by
// COUNTA or by COUNTBLANK, never by both, on one thread or several, through
// a row map or not.
TEST(DashEvalFrames, EmptyTextCellsAreBlanksToEveryCount)
{
    // Column B: "a", "", the null text (a missing field), "b", "", "c".
    const FrameRows rows = {{"3", "a"}, {"3", ""}, {"3"}, {"3", "b"}, {"3", ""}, {"3", "c"}};
    const std::vector<uint32_t> shown = {5, 4, 2, 0};
    struct Case {
        const char* formula;
        const char* everyRow;
        const char* shownRows;
    };
    // COUNTA over both columns is 6 numbers plus 3 texts, 9 in all. AVERAGEA takes each text as 0
    // and leaves blanks out: 18 / 9 = 2, where counting the blanks too would give 18 / 12 = 1.5.
    // The shown rows give 12 / 6, again 2. A text given directly as an argument adds one to
    // COUNTA.
    const Case cases[] = {
        {"COUNTA(DF!B:B)", "3", "2"},
        {"COUNTBLANK(DF!B:B)", "3", "2"},
        {"COUNTA(DF!A:B)", "9", "6"},
        {"COUNTA(DF!B:B,\"\")", "4", "3"},
        {"AVERAGEA(DF!A:B)", "2", "2"},
        {"AVERAGEA(DF!B:B)", "0", "0"},
        {"COUNT(DF!B:B)", "0", "0"},
    };
    for (const bool threaded : {false, true}) {
        for (const std::vector<uint32_t>& rowMap : {std::vector<uint32_t>{}, shown}) {
            // A new world for each combination keeps counts cached in one from answering for
            // another.
            eval_test::World world;
            if (threaded) {
                world.environment.threads = 4;
                // Six stored rows and four shown rows both exceed this threshold.
                world.environment.threshold = 2;
            }
            BindFrame(world, FrameOf({TypeInt, TypeText}, rows, {"n", "t"}), rowMap);
            for (const Case& c : cases)
                EXPECT_EQ(world.Evaluate(c.formula), rowMap.empty() ? c.everyRow : c.shownRows)
                    << c.formula << (threaded ? " threaded" : "") << " over " << rowMap.size() << " shown rows";
        }
    }
}

TEST(DashEvalRanges, ErrorCellsInRangesFailTheAggregatesThatReadThem)
{
    eval_test::World world;
    // Column 5 with rows 0 and 1 is F1:F2. The counts and the lookup of 4 give a result despite
    // the error in F2; the other formulas pass the error on.
    world.grid.SetCell("Sheet1", 5, 0, "4");
    world.grid.SetCell("Sheet1", 5, 1, "#N/A");
    ExpectFrameCases(world, {
                         {"SUM(F1:F2)", "#N/A"},
                         {"AVERAGE(F1:F2)", "#N/A"},
                         {"MODE(F1:F2)", "#N/A"},
                         {"MEDIAN(F1:F2)", "#N/A"},
                         {"COUNT(F1:F2)", "1"},
                         {"COUNTA(F1:F2)", "2"},
                         {"COUNTIF(F1:F2,\"#N/A\")", "1"},
                         {"AND(F1:F2)", "#N/A"},
                         {"INDEX(F1:F2,2)", "#N/A"},
                         {"VLOOKUP(4,F1:F2,1,FALSE)", "4"},
                     });
}

} // namespace

namespace {

// No frame is bound here, so the first Evaluate binds SampleFrame, whose column a holds 1 to 4.
TEST(DashEvalFrames, ColumnResultsComeFromTheCacheOnceComputed)
{
    eval_test::World world;
    EXPECT_EQ(world.Evaluate("PRODUCT(DF!A:A)"), "24");
    long product = 0;
    ASSERT_TRUE(world.eval.GetCalcResult("PRODUCT", "DF", 0, product));
    EXPECT_EQ(product, 24);
    // A changed entry is what the next evaluation reads, not 0 or a rescan.
    world.eval.AddCalcResult("PRODUCT", "DF", 0, 5L);
    EXPECT_EQ(world.Evaluate("PRODUCT(DF!A:A)"), "5");
    EXPECT_EQ(world.Evaluate("AVERAGE(DF!A:A)"), "2.5");
    const DASHEVAL::DashEval::CalcResult* record = world.eval.GetCalcResult("AVERAGE", "DF", 0);
    // An AVERAGE entry holds two 8-byte values, a double sum followed by a long count, and not the
    // finished average, so that further arguments can be added to it.
    ASSERT_EQ(record->value.size, 16u);
    DASHEVAL::DashEval::CalcResult changed;
    // Sum first, then count, in the order the entry is read: with the extra argument 5 the result
    // is (9 + 5) / (3 + 1) = 3.5.
    changed.AddResult(9.0);
    changed.AddResult(3L);
    *world.eval.GetCalcResult("AVERAGE", "DF", 0) = changed;
    EXPECT_EQ(world.Evaluate("AVERAGE(DF!A:A,5)"), "3.5");
    EXPECT_EQ(world.Evaluate("COUNT(DF!A:A)"), "4");
    world.eval.AddCalcResult("COUNT", "DF", 0, 7L);
    EXPECT_EQ(world.Evaluate("COUNT(DF!A:A)"), "7");
    EXPECT_EQ(world.Evaluate("COUNTA(DF!A:A)"), "4") << "each function keeps its own entry";
}

TEST(DashEvalFrames, DateTimeColumnsAreLookedUpAsSerialDays)
{
    eval_test::World world;
    // The dates are out of order on purpose of the lookups below: 10 February stands last, after 1
    // March.
    BindFrame(world, FrameOf({TypeDatetime, TypeInt}, {{"2024-01-15", "1"}, {"2024-03-01", "2"}, {"2024-02-10", "3"}},
                             {"when", "n"}));
    // Expected dates come from DATE itself, so the test compares serial days without spelling out
    // a number.
    const std::string january = world.Evaluate("DATE(2024,1,15)");
    EXPECT_EQ(world.Evaluate("INDEX(DF!A:A,1)"), january);
    EXPECT_EQ(world.Evaluate("VLOOKUP(DATE(2024,2,10),DF!A:B,2,FALSE)"), "3");
    // The nearest date not after 20 February is 10 February, found although a later date stands
    // before it. The next lookup lies before every date and finds nothing.
    EXPECT_EQ(world.Evaluate("VLOOKUP(DATE(2024,2,20),DF!A:B,2)"), "3");
    EXPECT_EQ(world.Evaluate("VLOOKUP(DATE(2023,2,20),DF!A:B,2)"), "#N/A");
    EXPECT_EQ(world.Evaluate("VLOOKUP(DATE(2024,3,1),DF!A:A,1,FALSE)"), world.Evaluate("DATE(2024,3,1)"));
}

} // namespace
