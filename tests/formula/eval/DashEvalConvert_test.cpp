// Argument conversions, type summaries, criteria, element-wise operations,
// statistical buffers and error values of the evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/formula/eval/DashEvalFixture.h"

using DASHEVAL::DashEval;
using DASHEVAL::ETypes;

namespace {

// Prepares formula text in the world without evaluating, so the argument
// nodes of the root can be converted directly (leaves need no evaluation).
DashEval& Prepare(eval_test::World& world, const std::string& formula)
{
    // The result text is dropped; what matters is the parsed nodes left in world.eval. The
    // returned reference is to that member, so it ends with the world, and a second Prepare on the
    // same world replaces the nodes seen through the first.
    world.Evaluate(formula);
    return world.eval;
}

TEST(DashEvalConvert, ConvertStringToNumReadsPlainDecimalsOnly)
{
    struct Case {
        const char* text;
        int kind;
        long i;
        double d;
    };
    // Kind 20 marks a whole number, 21 a decimal and -1 a refusal. Quotes come off in pairs, so
    // '7' is 7 but a lone leading quote refuses. A trailing point is enough for 21, the empty text
    // counts as whole 0, and i holds the truncated value: -.5 gives 0.
    const Case cases[] = {
        {"'7'", 20, 7, 7.0}, {"'7", -1, 0, 0},  {"+7", -1, 0, 0},     {"7.", 21, 7, 7.0},
        {"-.5", 21, 0, -0.5}, {"1e3", -1, 0, 0}, {"", 20, 0, 0.0},     {"\"12\"", 20, 12, 12.0},
        {"-", -1, 0, 0},     {".", -1, 0, 0},   {"99999999999999999999", -1, 0, 0},
    };
    for (const Case& c : cases) {
        long i = 0;
        double d = 0.0;
        const int kind = DashEval::ConvertStringToNum(c.text, i, d);
        EXPECT_EQ(kind, c.kind) << c.text;
        // After a refusal the outputs are left unchecked, so callers must look at the kind first.
        if (kind != -1) {
            EXPECT_EQ(i, c.i) << c.text;
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
}

// Unlike ConvertStringToNum, this conversion takes 1e3, as whole 1000, and gives kind 8 for the
// empty text. One past the largest long falls back to the decimal kind 21, while the smallest long
// still fits as 20. Error codes match exactly: #n/a in lower case is plain text.
TEST(DashEvalConvert, CastConvertStringClassifiesCellTexts)
{
    struct Case {
        const char* text;
        int kind;
    };
    const Case cases[] = {{"1e3", 20},  {"1.5", 21},  {"9223372036854775808", 21}, {"-9223372036854775808", 20},
                          {"#N/A", 50}, {"#n/a", 8},  {" 12", 8},                 {"", 8},
                          {"abc", 8},   {"#DIV/0!", 50}};
    for (const Case& c : cases) {
        long i = 0;
        double d = 0.0;
        // Filled beforehand so that the empty text case proves s is overwritten, not just left
        // alone.
        std::string s = "old";
        EXPECT_EQ(DashEval::CastConvertString(c.text, i, d, s), c.kind) << c.text;
        if (c.kind == 20 && std::string(c.text) == "1e3")
            EXPECT_EQ(i, 1000);
        if (c.kind == 50)
            EXPECT_EQ(s, c.text);
        if (std::string(c.text).empty())
            EXPECT_EQ(s, "");
    }
}

TEST(DashEvalConvert, WholeNumbersBeyondADoublesPrecisionStayExact)
{
    struct Case {
        const char* text;
        long value;
    };
    // A detour through double would break these: 9007199254740993 is 2^53 + 1, which a double
    // rounds to 9007199254740992. Leading zeros do not change the base, so 007 is 7.
    const Case cases[] = {{"922337203685477580", 922337203685477580L},
                          {"9007199254740993", 9007199254740993L},
                          {"-9223372036854775807", -9223372036854775807L},
                          {"9223372036854775807", 9223372036854775807L},
                          {"007", 7}};
    for (const Case& c : cases) {
        long i = 0;
        double d = 0.0;
        std::string s;
        ASSERT_EQ(DashEval::CastConvertString(c.text, i, d, s), 20) << c.text;
        EXPECT_EQ(i, c.value) << c.text;
    }
}

TEST(DashEvalConvert, LiteralsAndCellsAsSingleValues)
{
    eval_test::World world;
    // SUM(12, 12.5, "true", "TRUE", A1, B3, B1, A1:A3, C1)
    DashEval& e = Prepare(world, "SUM(12,12.5,\"true\",\"TRUE\",A1,B3,B1,A1:A3,C1)");
    // The root's child list is the last entry of nodeChildren, in argument order. It is copied, so
    // the indexes in args stay usable whatever the evaluator does to its own lists.
    const std::vector<int32_t> args = e.nodeChildren.back();
    long i = 0;
    double d = 0.0;
    std::string s;
    EXPECT_EQ(e.CastConvertChild(args[0], i, d, s), 20);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(e.CastConvertChild(args[1], i, d, s), 21);
    EXPECT_EQ(d, 12.5);

    bool b = false;
    // The match is case-sensitive: "true" is refused and "TRUE" accepted.
    EXPECT_FALSE(e.ChildToBool(args[2], b));
    EXPECT_TRUE(e.ChildToBool(args[3], b));
    EXPECT_TRUE(b);

    // A blank cell: 0 as a number, the empty text as a text.
    EXPECT_TRUE(e.ChildToVal(args[5], d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(e.ChildToVal(args[5], i));
    EXPECT_EQ(i, 0);
    // Filled beforehand to show that a blank cell succeeds and clears the text.
    s = "kept";
    EXPECT_TRUE(e.ChildToVal(args[5], s));
    EXPECT_EQ(s, "");
    // A text cell is no number; a range is no single value but a list.
    EXPECT_FALSE(e.ChildToVal(args[6], d));
    EXPECT_FALSE(e.ChildToVal(args[7], d));
    EXPECT_EQ(e.CastConvertChild(args[7], i, d, s), -1);
    std::vector<long> longs;
    EXPECT_TRUE(e.ChildToArray(args[7], longs));
    EXPECT_EQ(longs, (std::vector<long>{1, 2, 3}));
    // An error cell keeps its code.
    EXPECT_EQ(e.CastConvertNumChild(args[8], i, d), 50);
    EXPECT_EQ(i, ETypes::Div0);
    EXPECT_EQ(e.CastConvertChild(args[8], i, d, s), 50);
    EXPECT_EQ(s, "#DIV/0!");
}

TEST(DashEvalConvert, WorksheetListsAndTypeSummaries)
{
    eval_test::World world;
    // Column and row count from zero, so this is G1 and the next call G3. G2 stays blank to test a
    // gap inside a range.
    world.grid.SetCell("Sheet1", 6, 0, "1");
    world.grid.SetCell("Sheet1", 6, 2, "2");
    DashEval& e = Prepare(world, "SUM(G1:G3,A1:B3,C1:C3,B3,C1,A1:A3)");
    const std::vector<int32_t> args = e.nodeChildren.back();
    std::vector<long> longs;
    std::vector<std::string> texts;
    ASSERT_TRUE(e.ChildToArray(args[0], longs));
    // The blank keeps its place in the list, as 0 among numbers and as the empty text among texts,
    // so positions still line up with the cells.
    EXPECT_EQ(longs, (std::vector<long>{1, 0, 2}));
    ASSERT_TRUE(e.ChildToArray(args[0], texts, false));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "", "2"}));
    // A text cell among them: numeric lists fail, the text list holds.
    EXPECT_FALSE(e.ChildToArray(args[1], longs));
    EXPECT_TRUE(e.ChildToArray(args[1], texts, false));
    // An error cell: only with errors.
    EXPECT_FALSE(e.ChildToArray(args[2], texts, false));
    ASSERT_TRUE(e.ChildToArray(args[2], texts, true));
    EXPECT_EQ(texts[0], "#DIV/0!");

    // The summary is 0 for numbers, also with a blank among them or for a blank alone, and 4 once
    // a text cell joins them.
    EXPECT_EQ(e.GetChildTypeSFromParseLinks(args[0], true), 0);
    EXPECT_EQ(e.GetChildTypeSFromParseLinks(args[1], true), 4);
    EXPECT_EQ(e.GetChildTypeSFromParseLinks(args[3], true), 0);
    // Set to a known kind to tell the two calls apart: with false the error cell gives -1 and
    // leaves resultKind alone, with true it gives 5 and makes the error the evaluator's own
    // result.
    e.resultKind = 20;
    EXPECT_EQ(e.GetChildTypeSFromParseLinks(args[4], false), -1);
    EXPECT_EQ(e.resultKind, 20);
    EXPECT_EQ(e.GetChildTypeSFromParseLinks(args[4], true), 5);
    EXPECT_EQ(e.resultKind, 50);
    EXPECT_EQ(e.errorCode, ETypes::Div0);

    // This evaluator shares the environment but is bound to no sheet, so worksheet references
    // cannot be read: evaluation fails with #LIVE! and the type summary is -2.
    DashEval freeStanding(&world.environment);
    freeStanding.InitEval("SUM(A1:A3)");
    std::string out;
    EXPECT_FALSE(freeStanding.Eval(out));
    EXPECT_EQ(out, "#LIVE!");
    EXPECT_EQ(freeStanding.GetChildTypeSFromParseLinks(freeStanding.nodeChildren.back()[0], true), -2);
}

TEST(DashEvalConvert, DataSheetCellsAndColumns)
{
    eval_test::World world;
    DashEval& e = Prepare(world, "SUM(DF!C2,DF!A:B,DF!A:A,DF!C:C,DF!A:D)");
    const std::vector<int32_t> args = e.nodeChildren.back();
    double d = 0.0;
    std::string s;
    long i = 0;
    // A text cell: no number, its text, kind 22, no list.
    EXPECT_FALSE(e.ChildToVal(args[0], d));
    EXPECT_TRUE(e.ChildToVal(args[0], s));
    EXPECT_EQ(s, "yy");
    EXPECT_EQ(e.CastConvertChild(args[0], i, d, s), 22);
    std::vector<double> doubles;
    EXPECT_FALSE(e.ChildToArray(args[0], doubles));

    ASSERT_TRUE(e.ChildToArray(args[1], doubles));
    // Columns are laid end to end: the four values of A, then the four of B.
    EXPECT_EQ(doubles, (std::vector<double>{1, 2, 3, 4, 0.5, 1.25, 2.5, -1}));
    // Whole numbers in A alone give 0, the decimals of B raise the summary to 1, the texts of C
    // give 2, and A:D, which spans numbers and texts, gives 3.
    EXPECT_EQ(e.GetChildTypeSFromDataframe(e.nodeCoords[args[1]]), 1);
    EXPECT_EQ(e.GetChildTypeSFromDataframe(e.nodeCoords[args[2]]), 0);
    EXPECT_EQ(e.GetChildTypeSFromDataframe(e.nodeCoords[args[3]]), 2);
    EXPECT_EQ(e.GetChildTypeSFromDataframe(e.nodeCoords[args[4]]), 3);

    // Live mode refuses a dataframe that is not fed live.
    e.liveFlag = true;
    EXPECT_EQ(e.GetChildTypeSFromDataframe(e.nodeCoords[args[1]]), -2);
}

// With true any fraction moves the value away from zero, so -2.1 becomes -3; with false the
// fraction is cut, so -2.9 becomes -2. NaN and values beyond the range of int64_t give INT64_MIN,
// which a caller has to tell from a real result.
TEST(DashEvalConvert, ToIntRoundsAwayFromZeroOrTruncates)
{
    EXPECT_EQ(DashEval::ToInt(-2.1, true), -3);
    EXPECT_EQ(DashEval::ToInt(-2.9, false), -2);
    EXPECT_EQ(DashEval::ToInt(2.1, true), 3);
    EXPECT_EQ(DashEval::ToInt(std::nan(""), false), INT64_MIN);
    EXPECT_EQ(DashEval::ToInt(1e300, false), INT64_MIN);
}

TEST(DashEvalCriteria, SplitsOperatorAndOperand)
{
    struct Case {
        const char* text;
        const char* op;
        const char* operand;
        int64_t intValue;
        double doubleValue;
        bool isNumeric;
    };
    // The two-character operators have to win over their first character, or ">=10" would split
    // into ">" and "=10". A text without an operator means equality. Check isNumeric before using
    // the numbers: "12abc" leaves 12 in intValue although the operand is a text.
    const Case cases[] = {
        {">=10", ">=", "10", 10, 10.0, true},   {">2.5", ">", "2.5", 2, 2.5, true},
        {"<>x", "<>", "x", 0, 0.0, false},      {"=abc", "=", "abc", 0, 0.0, false},
        {"abc", "=", "abc", 0, 0.0, false},     {"", "=", "", 0, 0.0, false},
        {"12abc", "=", "12abc", 12, 0.0, false}, {"<-3", "<", "-3", -3, -3.0, true},
        {"<=1.5", "<=", "1.5", 1, 1.5, true},
    };
    for (const Case& c : cases) {
        DASHEVAL::EvalCriteria criteria(c.text);
        EXPECT_EQ(criteria.op, c.op) << c.text;
        EXPECT_EQ(criteria.operand, c.operand) << c.text;
        EXPECT_EQ(criteria.intValue, c.intValue) << c.text;
        EXPECT_EQ(criteria.doubleValue, c.doubleValue) << c.text;
        EXPECT_EQ(criteria.isNumeric, c.isNumeric) << c.text;
    }
}

TEST(DashEvalArrays, ElementwiseOperationBroadcastsAndPads)
{
    DashEval e;
    auto join = [](long a, long b) { return std::to_string(a) + std::to_string(b); };
    struct Case {
        std::vector<long> left, right;
        std::vector<std::string> expected;
        int kind;
    };
    // A single value is repeated along the other list; otherwise the shorter list is padded with
    // #N/A and the kind turns to 25. An empty list against a single value gives an empty result,
    // but against two values it gives two #N/A.
    const Case cases[] = {
        {{1, 2}, {3, 4}, {"13", "24"}, 22},
        {{1}, {3, 4}, {"13", "14"}, 22},
        {{1, 2}, {3}, {"13", "23"}, 22},
        {{1, 2, 3}, {4, 5}, {"14", "25", "#N/A"}, 25},
        {{1, 2}, {3, 4, 5, 6}, {"13", "24", "#N/A", "#N/A"}, 25},
        {{}, {}, {}, 22},
        {{1}, {}, {}, 22},
        {{}, {7}, {}, 22},
        {{}, {1, 2}, {"#N/A", "#N/A"}, 25},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        // The evaluator is shared by the cases, so this call must set resultKind afresh: the empty
        // case expects 22 right after a padded one left 25.
        e.ElementwiseArrayOperation(std::vector<std::vector<long>>{c.left, c.right}, join, out, 22);
        EXPECT_EQ(e.resultKind, c.kind);
        // Padded results are read from resultTexts, since the requested kind was 22 and the #N/A
        // entries made it a text array. The last call below asks for 25 itself and finds its texts
        // in out.
        EXPECT_EQ(c.kind == 25 ? e.resultTexts : out, c.expected);
    }
    std::vector<std::string> out;
    e.ElementwiseArrayOperation(std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}},
                                [](const std::string& a, const std::string& b) { return a + b; }, out, 25);
    EXPECT_EQ(out, (std::vector<std::string>{"ac", "bc"}));
}

TEST(DashEvalBuffers, StatisticalArgumentsFlattenToDoubles)
{
    eval_test::World world;
    // Column H gets a number, a gap, a text and a number, so H1:H4 should add just 4 and 5.5.
    world.grid.SetCell("Sheet1", 7, 0, "4");
    world.grid.SetCell("Sheet1", 7, 2, "text");
    world.grid.SetCell("Sheet1", 7, 3, "5.5");
    DashEval& e = Prepare(world, "SUM(3,\"x\",5,H1:H4,DF!B:C,DF!A2)");
    std::vector<int32_t> args = e.nodeChildren.back();
    bool ok = false;
    AppCore::CharBuffer buffer = e.ChildrenToBuffer<double>(args, true, ok);
    ASSERT_TRUE(ok);
    // The buffer's size is in bytes, 8 for a double.
    std::vector<double> values(buffer.size / 8);
    std::memcpy(values.data(), buffer.data, buffer.size);
    // Texts and blanks are dropped rather than counted as 0: "x", H2, H3 and column C leave no
    // trace. The rest keeps argument order, ending with the 2 from DF!A2.
    EXPECT_EQ(values, (std::vector<double>{3, 5, 4, 5.5, 0.5, 1.25, 2.5, -1, 2}));

    // f is the same evaluator as e, now holding the new formula. The error in C1 fails the whole
    // buffer and its code becomes the evaluator's error.
    DashEval& f = Prepare(world, "SUM(1,A1:C3)");
    f.ChildrenToBuffer<double>(f.nodeChildren.back(), true, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.resultKind, 50);
    EXPECT_EQ(f.errorCode, ETypes::Div0);

    // No arguments is a success with a buffer of size 0, even without an environment or formula,
    // so ok alone does not promise any values.
    DashEval empty;
    AppCore::CharBuffer none = empty.ChildrenToBuffer<double>({}, true, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(none.size, 0u);
}

TEST(DashEvalErrors, CodesAndTextsRoundTrip)
{
    // Codes outside this range give the empty text, and unknown texts give code 0. The match is
    // exact, so a trailing space or lower case is unknown.
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(ETypes::GetErrorType(ETypes::GetErrorString(code)), code);
    EXPECT_EQ(ETypes::GetErrorString(6), "#CYCLE!");
    EXPECT_EQ(ETypes::GetErrorString(9), "");
    EXPECT_EQ(ETypes::GetErrorString(-1), "");
    EXPECT_EQ(ETypes::GetErrorType("#N/A"), 8);
    EXPECT_EQ(ETypes::GetErrorType("#n/a"), 0);
    EXPECT_EQ(ETypes::GetErrorType("#N/A "), 0);
    EXPECT_EQ(ETypes::GetErrorType(""), 0);
}

TEST(DashEvalNumbers, ResultTextsHaveFifteenSignificantDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // Fifteen digits hide the binary tail of 0.1 + 0.2, which prints as 0.3. Negative zero loses
    // its sign, and 1e20 is written out in full while 1e300 keeps its exponent.
    const Case cases[] = {{2.5, "2.5"},        {3.0, "3"},           {1.0 / 3, "0.333333333333333"},
                          {10.0 / 3, "3.33333333333333"}, {0.1 + 0.2, "0.3"}, {1e20, "100000000000000000000"},
                          {1e-16, "1e-16"},    {-1e-16, "-1e-16"},   {0.0, "0"},
                          {-0.0, "0"},         {123456.789, "123456.789"}, {1e300, "1e+300"},
                          {0.000001, "0.000001"}, {-2.75, "-2.75"}};
    for (const Case& c : cases)
        EXPECT_EQ(DASHEVAL::FormatResultNumber(c.value), c.text) << c.value;
}

TEST(DashEvalDriver, SetUpAndRepeatedEvaluation)
{
    eval_test::TestEnvironment environment;
    DashEval e(&environment);
    std::string out = "untouched";
    // Evaluating before any InitEval succeeds and clears the output.
    EXPECT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "");

    // A parenthesis inside quotes is not counted; an unbalanced one refuses the formula.
    e.InitEval("CONCAT(\"(\",\"a\")");
    EXPECT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "(a");
    e.InitEval("SUM(1,2");
    EXPECT_FALSE(e.Eval(out));
    EXPECT_EQ(out, "#NAME?");
    EXPECT_EQ(e.currentCol, -1);

    // A function without arguments becomes a leaf once its kind is rewritten;
    // restoring the kinds makes the next evaluation the same.
    e.InitEval("PI()");
    // Copied because Eval rewrites the kinds in place; without the restore below, the second run
    // would start from the rewritten leaf.
    const std::vector<int32_t> kinds = e.nodeKinds;
    EXPECT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "3.14159265358979");
    e.nodeKinds = kinds;
    EXPECT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "3.14159265358979");

    e.SetCurrentCoord("Any", 3, 9);
    e.InitEval("ROW()");
    // Set again after InitEval, as the position belongs to the prepared formula: COLUMN() below
    // gets none and fails with #VALUE!. Rows count from zero, so 9 reads as 10.
    e.SetCurrentCoord("Any", 3, 9);
    EXPECT_TRUE(e.Eval(out));
    EXPECT_EQ(out, "10");
    e.InitEval("COLUMN()");
    EXPECT_FALSE(e.Eval(out));
    EXPECT_EQ(out, "#VALUE!");

    // RAND stays in [0, 1) and changes.
    e.InitEval("RAND()");
    std::vector<std::string> draws;
    for (int k = 0; k < 5; ++k) {
        e.InitEval("RAND()");
        ASSERT_TRUE(e.Eval(out));
        EXPECT_GE(e.resultDouble, 0.0);
        EXPECT_LT(e.resultDouble, 1.0);
        draws.push_back(out);
    }
    // std::unique removes only neighbouring duplicates, so the draws are sorted first; more than
    // one must remain of the five.
    std::sort(draws.begin(), draws.end());
    EXPECT_GT(std::unique(draws.begin(), draws.end()) - draws.begin(), 1);
}

TEST(DashEvalDriver, TextArrayEquality)
{
    eval_test::World world;
    world.grid.SetCell("Sheet1", 8, 0, "a");
    world.grid.SetCell("Sheet1", 8, 1, "b");
    world.grid.SetCell("Sheet1", 9, 0, "a");
    world.grid.SetCell("Sheet1", 9, 1, "c");
    world.grid.SetCell("Sheet1", 9, 2, "a");
    int kind = 0;
    // Compares a, b with a, c, a: the first pair is equal, the second not, and the third has no
    // partner, so it is #N/A and the kind is 25. The one-element array below is repeated instead,
    // so it has no gap and gives kind 23.
    EXPECT_EQ(world.Evaluate("I1:I2=J1:J3", &kind), "{1,0,#N/A}");
    EXPECT_EQ(kind, 25);
    EXPECT_EQ(world.Evaluate("{\"a\"}=J1:J3", &kind), "{1,0,1}");
    EXPECT_EQ(kind, 23);
    EXPECT_EQ(world.Evaluate("I1:I2&J1:J2", &kind), "{aa,bc}");
    EXPECT_EQ(kind, 25);
}

} // namespace

namespace {

// Odd and broken formulas evaluate to some text without crashing, bound to
// the grid or free-standing.
TEST(DashEvalDriver, OddFormulasNeverCrash)
{
    const char* formulas[] = {"",          "=",          "(",          ")",         "{",          "}",
                              "{}",        "SUM(",       "1+",         "+",         "A1:",        ",",
                              "SUM(,)",    "IF()",       "{1,{2}}",    "-",         "--1",        "1%",
                              "A:A+1",     "SUM(1:1)",   "\"",         "#N/A+1",    "CONCAT()",   "A1:C3*{1,2}",
                              "{1,\"a\"}", "DF!A:A&1",   "DF!C:C=\"x\"", "1:1&A1",  "IF(1,A1:A3,2)", "SQRT(A1:A3)",
                              "{A1}",      "{#N/A,1}",   "MAX(DF!A1)", "ROW(1)",    "1/0&\"x\"",   "\"a\"+1"};
    for (const char* formula : formulas) {
        eval_test::World world;
        world.Evaluate(formula);
        DashEval freeStanding(&world.environment);
        freeStanding.InitEval(formula);
        std::string out;
        // The outcome is ignored since many of these formulas are meant to fail. What must hold is
        // that an error result, kind 50, carries a code of at least 1, because 0 is also what an
        // unknown error text gives.
        freeStanding.Eval(out);
        if (freeStanding.resultKind == 50)
            EXPECT_GE(freeStanding.errorCode, 1) << formula;
    }
}

} // namespace
