// The formula checker: the nodes it accepts, the one-sentence messages it
// refuses with, the callback, and the parenthesis count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parse/FormulaChecker.h"
#include "tests/support/TestEnv.h"

namespace {

// Joined around text to build a formula with a literal: Q + "abc" + Q is five characters long.
const std::string Q = "\"";

// An accepted formula with its expected node tables. Nodes stand in postfix order, and parents
// holds for each node the index of the node that takes it, or -1 for the root. "1+2*3" gives 1, 2,
// 3, *, +: nodes 1 and 2 belong to * at index 3, while nodes 0 and 3 belong to + at index 4.
struct PassCase {
    const char* name;
    std::string formula;
    std::vector<std::string> tokens;
    // In these cases whole numbers have kind 4, decimals 6, operators 1, calls 2, brace arrays 3,
    // names and cell references 8, and single-quoted names 9. Both a double-quoted literal and a
    // top-level comma have 0, so the kind alone does not tell these two apart.
    std::vector<int> kinds;   // empty: not checked
    std::vector<int> parents; // empty: not checked
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// The sign cases depend on position. A minus at the very start or after an operator joins the next
// operand, so "1*-2" has the token "-2", and even "- 3" becomes "-3". After leading spaces it is
// an operator instead, so "  -3" gives 3 and then -. A plus stays an operator in both "+1" and
// "1*+2".
std::vector<PassCase> PassCases()
{
    return {
        {"empty", "", {}, {}, {}},
        {"spaces_only", "   ", {}, {}, {}},
        {"precedence", "1+2*3", {"1", "2", "3", "*", "+"}, {4, 4, 4, 1, 1}, {4, 3, 3, 4, -1}},
        {"not_equal", "A1<>B1", {"A1", "B1", "<>"}, {8, 8, 1}, {2, 2, -1}},
        {"spaced_comparison", "1< =2", {"1", "<", "2", "="}, {4, 1, 4, 1}, {1, 3, 3, -1}},
        {"sign_joins_name", "-A1", {"-A1"}, {8}, {-1}},
        {"sign_joins_number", "1*-2", {"1", "-2", "*"}, {4, 4, 1}, {2, 2, -1}},
        {"sign_in_array", "{-1}", {"-1", "{"}, {4, 3}, {1, -1}},
        {"sign_after_spaces_only_is_operator", "  -3", {"3", "-"}, {4, 1}, {1, -1}},
        {"sign_space_number", "- 3", {"-3"}, {4}, {-1}},
        {"plus_is_operator", "+1", {"1", "+"}, {4, 1}, {1, -1}},
        {"plus_after_operator", "1*+2", {"1", "*", "2", "+"}, {4, 1, 4, 1}, {1, 3, 3, -1}},
        {"group_then_sign", "(1)-2", {"1", "-2"}, {4, 4}, {0, -1}},
        {"sign_before_group_lost", "-(1+2)", {"1", "2", "+"}, {4, 4, 1}, {2, 2, -1}},
        {"sign_joins_function_name", "-SUM(1)", {"1", "-SUM"}, {4, 2}, {1, -1}},
        {"literal_kind_zero", Q + "abc" + Q, {"abc"}, {0}, {-1}},
        {"escaped_quote", Q + "a" + Q + Q + "b" + Q, {"a\"b"}, {0}, {-1}},
        {"lone_double_quote", Q, {"\""}, {0}, {-1}},
        {"operand_before_literal_lost", "x" + Q + "y" + Q, {"y"}, {8}, {-1}},
        {"quoted_sheet", "'My Sheet'!A1+1", {"My Sheet", "!A1", "1", "+"}, {9, 8, 4, 1}, {1, 3, 3, -1}},
        {"quoted_name", "'a b'", {"a b"}, {9}, {-1}},
        {"numbers_and_names", "1.5+2.5.6", {"1.5", "2.5.6", "+"}, {6, 8, 1}, {2, 2, -1}},
        {"exponent_is_name", "1e5+12a", {"1e5", "12a", "+"}, {8, 8, 1}, {}},
        {"decimal_kinds", ".5+-.5", {".5", "-.5", "+"}, {6, 6, 1}, {}},
        {"true_and_error_are_names", "TRUE+#REF!", {"TRUE", "#REF!", "+"}, {8, 8, 1}, {}},
        {"nested_calls", "MAX(SUM(1,2),3)", {"1", "2", "SUM", "3", "MAX"}, {4, 4, 2, 4, 2},
         {2, 2, 4, 4, -1}},
        {"arglist", "(1,2)", {"1", "2", "ARGLIST"}, {4, 4, 2}, {2, 2, -1}},
        {"array", "{1,2}", {"1", "2", "{"}, {4, 4, 3}, {2, 2, -1}},
        {"empty_call", "SUM()", {"SUM"}, {2}, {-1}},
        {"empty_arguments", "F(,)", {"F"}, {2}, {-1}},
        {"empty_group", "()", {}, {}, {}},
        {"number_as_function", "2(3)", {"3", "2"}, {4, 2}, {1, -1}},
        {"top_level_comma", "1,2", {"1", "2", ","}, {4, 4, 0}, {2, 2, -1}},
        {"three_top_level_items", "1,2,3", {"1", "2"}, {4, 4}, {}},
        {"trailing_operator", "1+", {"1", "+"}, {4, 1}, {1, -1}},
        {"leading_equals", "=1", {"1", "="}, {4, 1}, {1, -1}},
        {"unclosed_single_quote", "'abc", {"abc"}, {9}, {-1}},
    };
}

class CheckerPasses : public testing::TestWithParam<PassCase> {};

TEST_P(CheckerPasses, NodesOfTheFormula)
{
    const PassCase& c = GetParam();
    FormulaChecker checker;
    // A marker text, which shows that an accepted formula leaves the caller's message alone.
    std::string message = "untouched";
    // Fatal, because the node tables below are only compared for an accepted formula.
    ASSERT_TRUE(checker.Parse(c.formula, message)) << message;
    EXPECT_EQ(message, "untouched");
    EXPECT_EQ(checker.tokens, c.tokens);
    // The braces keep the macro's own if/else from pairing with this if. An empty expected table
    // skips the check, even where the formula has nodes.
    if (!c.kinds.empty()) { EXPECT_EQ(checker.kinds, c.kinds); }
    if (!c.parents.empty()) { EXPECT_EQ(checker.parents, c.parents); }
    // Fatal on a mismatch, so that the loop below runs over one child list per node. That loop
    // checks one direction: a listed child must name j as its parent.
    ASSERT_EQ(checker.children.size(), checker.tokens.size());
    for (size_t j = 0; j < checker.children.size(); ++j)
        for (int child : checker.children[j]) EXPECT_EQ(checker.parents[child], int(j));
}

// The generator turns each case name into a test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CheckerPasses, testing::ValuesIn(PassCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaChecker, PrecedenceChildren)
{
    FormulaChecker checker;
    std::string message;
    ASSERT_TRUE(checker.Parse("1+2*3", message));
    // Children are listed in operand order: + takes node 0 on the left and the product, node 3, on
    // the right.
    EXPECT_EQ(checker.children[4], (std::vector<int>{0, 3}));
    EXPECT_EQ(checker.children[3], (std::vector<int>{1, 2}));
}

TEST(FormulaChecker, GroupFollowedBySignListsItselfAsChild)
{
    FormulaChecker checker;
    std::string message;
    ASSERT_TRUE(checker.Parse("(1)-2", message));
    // The child list mirrors the parents {0, -1} expected for this formula in the table above,
    // where node 0 names itself.
    EXPECT_EQ(checker.children[0], (std::vector<int>{0}));
}

TEST(FormulaChecker, RefusalMessages)
{
    const std::string mismatchedQuotes = "Mismatched quotes.";
    // This text and the next differ only in the final full stop. A lone minus before a comma, as
    // in "SUM(-,1)", gives the one without it; before a closing bracket, as in "SUM(1,-)", the one
    // with it.
    const std::string loneSignComma = "Missing '-' operator argument(s)";
    const std::string loneSignClose = "Missing '-' operator argument(s).";
    const std::string invalid = "Invalid Formula.";
    // Given when an operand is followed directly by another group or literal. The space matters:
    // x, a space and "y" is refused with this text, while the same formula without the space is
    // accepted in the table above as the single node y.
    const std::string missingOperator = "Missing operator at end of function.";
    const std::string unclosed = "Mismatched parentheses.";
    const struct {
        std::string formula;
        std::string message;
    } cases[] = {
        {Q + "abc", mismatchedQuotes},
        {Q + "abc" + Q + Q, mismatchedQuotes},
        {"SUM(-,1)", loneSignComma},
        {"SUM(1,-)", loneSignClose},
        {"SUM(1,- )", loneSignClose},
        {"(-)", loneSignClose},
        {"{1,-}", loneSignClose},
        {"1+2)", invalid},
        {"1,2)", invalid},
        {"1)+2", invalid},
        {"1+2}", invalid},
        {"SUM(1)(2)", missingOperator},
        {"x " + Q + "y" + Q, missingOperator},
        // An open group is refused instead of being stored and never evaluated.
        {"SUM(1", unclosed},
        {"SUM(1,2", unclosed},
        {"(1+2", unclosed},
        {"1+(2", unclosed},
        {"{1,2", unclosed},
        {"MAX(1,SUM(2)", unclosed},
        // An extra ")" is refused as soon as it is read.
        {"(1)))", invalid},
    };
    for (const auto& c : cases) {
        FormulaChecker checker;
        // Differs from all the expected texts, so a refusal that set no message would show.
        std::string message = "before";
        EXPECT_FALSE(checker.Parse(c.formula, message)) << c.formula;
        EXPECT_EQ(message, c.message) << c.formula;
    }
}

TEST(FormulaChecker, OneCheckerChecksSeveralFormulas)
{
    // A refused formula can leave unfinished work in the checker, so each Parse has to start from
    // nothing. Tokens left from an earlier formula would show as extra entries in the exact
    // comparisons. An accepted formula does not clear the message, so the return value is the
    // verdict.
    FormulaChecker checker;
    std::string message;
    EXPECT_FALSE(checker.Parse("1+2)", message));
    EXPECT_TRUE(checker.Parse("1+2", message));
    EXPECT_EQ(checker.tokens, (std::vector<std::string>{"1", "2", "+"}));
    EXPECT_FALSE(checker.Parse("SUM(1", message));
    EXPECT_TRUE(checker.Parse("SUM(1)", message));
    EXPECT_EQ(checker.tokens, (std::vector<std::string>{"1", "SUM"}));
}

TEST(FormulaChecker, CallbackSeesEveryNodeInOrder)
{
    FormulaChecker checker;
    std::string message;
    std::vector<std::pair<int, std::string>> seen;
    // The callback gets the kind and text of a node and returns true to go on. The operands A1 and
    // 2 are reported before SUM, the same postfix order as in tokens. The message parameter stays
    // unnamed because this callback refuses nothing.
    EXPECT_TRUE(checker.Parse("SUM(A1,2)*3", message, [&](int kind, const std::string& text, std::string&) {
        seen.emplace_back(kind, text);
        return true;
    }));
    const std::vector<std::pair<int, std::string>> expected = {
        {8, "A1"}, {4, "2"}, {2, "SUM"}, {4, "3"}, {1, "*"}};
    EXPECT_EQ(seen, expected);
}

TEST(FormulaChecker, CallbackRefusalEndsTheCheck)
{
    FormulaChecker checker;
    std::string message;
    int calls = 0;
    // Kind 8 covers plain names as well as references, so the '!' picks out those with a sheet. In
    // "Nope!A1" it is at index 4, and substr(0, 4) gives "Nope" for the message.
    auto refuseSheets = [&](int kind, const std::string& text, std::string& msg) {
        ++calls;
        if (kind == 8 && text.find('!') != std::string::npos) {
            msg = "Unknown sheet: " + text.substr(0, text.find('!'));
            return false;
        }
        return true;
    };
    EXPECT_FALSE(checker.Parse("Nope!A1+Other!B2", message, refuseSheets));
    EXPECT_EQ(message, "Unknown sheet: Nope");
    // The second operand, Other!B2, would be refused as well, so a count of one shows that the
    // check ends at the first refusal.
    EXPECT_EQ(calls, 1);

    // A formula that fails on its own never reaches the callback.
    calls = 0;
    EXPECT_FALSE(checker.Parse("1+2)", message, refuseSheets));
    EXPECT_EQ(message, "Invalid Formula.");
    EXPECT_EQ(calls, 0);
}

TEST(FormulaChecker, CheckParentheses)
{
    // Only the numbers of opening and closing brackets matter, so ")(" passes, and a bracket
    // inside a literal counts too. The explicit length 3 keeps the zero character and the ")"
    // behind it in the string. That text has one bracket of each sort yet must fail, so the ")"
    // after the zero character is not counted.
    const struct {
        std::string text;
        bool balanced;
    } cases[] = {
        {"", true}, {")(", true}, {"(()", false}, {"SUM(1,(2))", true},
        {"\"(\"", false}, {std::string("(\0)", 3), false}, {"())", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FormulaChecker::CheckParentheses(c.text), c.balanced) << c.text;
}

TEST(FormulaChecker, DebugTraces)
{
    FormulaChecker checker;
    std::string message;
    checker.Parse("SUM(1,2", message); // refused, but the stack keeps its cards
    // Catches standard output for the rest of the test, to show that the traces print nothing
    // there.
    tarvo::test::StdoutCapture printed;
    std::string out;
    {
        // Confined to the inner block so that the capture has ended before the checks run; the
        // text is therefore kept in out.
        tarvo::test::DebugTraceCapture capture;
        checker.LogCardSlots();
        checker.LogBubbles(1);
        out = capture.Text();
    }
    EXPECT_EQ(printed.Text(), "");
    // Searches for single lines instead of comparing the whole trace, so other trace lines may
    // change without failing the test.
    EXPECT_NE(out.find("============ ,  2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ ]      ~~~ \n"), std::string::npos) << out;
    EXPECT_NE(out.find("[X]      ~~~ 1\n"), std::string::npos) << out;
}

} // namespace
