// The formula parser: postfix node order, kinds, parents and children of the
// flattened tree, signs, groups, literals and malformed formulas.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "formula/parse/FormulaParser.h"

namespace formula_parser_test {

// Expected tree in postfix order. A parent of -1 marks the root. For malformed text a parent can
// also lie just past the last node: "1+2)" has three nodes and the parents {2, 2, 3}.
struct TreeCase {
    const char* name;
    std::string formula;
    std::vector<std::string> tokens;
    // A sign is a node NEG of kind 2, the same kind as a call. Error values have kind 50 and
    // double-quoted literals 10.
    std::vector<int> kinds;   // empty: not checked
    std::vector<int> parents; // empty: not checked
};

// A double quote, to keep the literals in the table readable.
const std::string Q = "\"";

// Failures name the case instead of dumping its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// A sign binds tighter than a power: "-2^2" gives 2, NEG, 2, ^, the square of minus two. Powers
// group from the left, so "2^3^2" is (2^3)^2. A run of signs folds into one NEG or none: "-+1"
// keeps one and "- -1" leaves just 1. After an opening brace a minus is an operator instead, so
// "{-1,2}" has a "-" node. A sign before a group with commas takes the items directly, with no
// ARGLIST between.
std::vector<TreeCase> TreeCases()
{
    // Malformed text gives a tree rather than an error. A group that is never closed loses its
    // content: "(1+2" yields nothing and "1+(2" only the 1. Operands side by side form a chain, so
    // in "1 2 3" each one is the child of the next. A space before the bracket matters as well: in
    // "SUM (1)" the name keeps kind 8 instead of becoming a call of kind 2.
    return {
        {"precedence", "1+2*3", {"1", "2", "3", "*", "+"}, {4, 4, 4, 1, 1}, {4, 3, 3, 4, -1}},
        {"left_assoc_minus", "1-2-3", {"1", "2", "-", "3", "-"}, {4, 4, 1, 4, 1}, {2, 2, 4, 4, -1}},
        {"left_assoc_power", "2^3^2", {"2", "3", "^", "2", "^"}, {}, {2, 2, 4, 4, -1}},
        {"sign_before_power", "-2^2", {"2", "NEG", "2", "^"}, {4, 2, 4, 1}, {1, 3, 3, -1}},
        {"sign_inside_product", "1*-2^2", {"1", "2", "NEG", "2", "^", "*"}, {4, 4, 2, 4, 1, 1},
         {5, 2, 4, 4, 5, -1}},
        {"sign_on_reference", "-A1", {"A1", "NEG"}, {31, 2}, {1, -1}},
        {"minus_minus", "1--1", {"1", "1", "NEG", "-"}, {4, 4, 2, 1}, {3, 2, 3, -1}},
        {"sign_run_negative", "-+1", {"1", "NEG"}, {4, 2}, {1, -1}},
        {"sign_run_positive", "- -1", {"1"}, {4}, {-1}},
        {"plus_sign_dropped", "+1", {"1"}, {4}, {-1}},
        {"double_minus_positive", "--1", {"1"}, {4}, {-1}},
        {"call_with_range", "SUM(A1:B2,3)*-2", {"A1:B2", "3", "SUM", "2", "NEG", "*"},
         {32, 4, 2, 4, 2, 1}, {2, 2, 5, 4, 5, -1}},
        {"sign_before_call", "-SUM(1)+2", {"1", "SUM", "NEG", "2", "+"}, {4, 2, 2, 4, 1},
         {1, 2, 4, 4, -1}},
        {"sign_before_group", "-(1+2)", {"1", "2", "+", "NEG"}, {4, 4, 1, 2}, {2, 2, 3, -1}},
        {"sign_group_with_commas", "-(1,2)", {"1", "2", "NEG"}, {4, 4, 2}, {2, 2, -1}},
        {"double_parentheses", "((1))", {"1"}, {4}, {-1}},
        {"arglist", "(1,2)+3", {"1", "2", "ARGLIST", "3", "+"}, {4, 4, 2, 4, 1}, {2, 2, 4, 4, -1}},
        {"array", "{1,2,3}", {"1", "2", "3", "{"}, {4, 4, 4, 3}, {3, 3, 3, -1}},
        {"minus_after_brace_is_operator", "{-1,2}", {"1", "-", "2", "{"}, {4, 1, 4, 3}, {1, 3, 3, -1}},
        {"empty_call", "SUM()", {"SUM"}, {2}, {-1}},
        {"empty_last_argument", "SUM(1,)", {"1", "SUM"}, {4, 2}, {1, -1}},
        {"empty_first_argument", "IF(,1,2)", {"1", "2", "IF"}, {4, 4, 2}, {2, 2, -1}},
        {"nested_calls", "MAX(SUM(1,2),3)", {"1", "2", "SUM", "3", "MAX"}, {4, 4, 2, 4, 2},
         {2, 2, 4, 4, -1}},
        {"top_level_comma", "1,2", {"1", "2", ","}, {4, 4, 0}, {2, 2, -1}},
        {"not_equal", "1<>2", {"1", "2", "<>"}, {4, 4, 1}, {2, 2, -1}},
        {"less_equal", "1<=2", {"1", "2", "<="}, {4, 4, 1}, {2, 2, -1}},
        {"greater_equal", "1>=2", {"1", "2", ">="}, {4, 4, 1}, {2, 2, -1}},
        {"spaced_comparison", "1< =2", {"1", "<", "2", "="}, {4, 1, 4, 1}, {1, 3, 3, -1}},
        {"percent", "50%", {"50", "%"}, {4, 1}, {1, -1}},
        {"decimal_numbers", "1.5+.5+1.", {"1.5", ".5", "+", "1.", "+"}, {6, 6, 1, 6, 1}, {}},
        {"names_not_numbers", "1.2.3+1e5+12abc", {"1.2.3", "1e5", "+", "12abc", "+"}, {8, 8, 1, 8, 1}, {}},
        {"letters_digits_is_cell", "abc12", {"abc12"}, {31}, {-1}},
        {"escaped_quote", Q + "a" + Q + Q + "b" + Q, {"a\"b"}, {10}, {-1}},
        {"empty_literal_alone", Q + Q, {""}, {10}, {-1}},
        {"empty_literal_at_end", "1&" + Q + Q, {"1", "", "&"}, {4, 10, 1}, {2, 2, -1}},
        {"lone_double_quote", Q, {""}, {10}, {-1}},
        {"operand_before_literal_lost", "x" + Q + "y" + Q, {"y"}, {10}, {-1}},
        {"true_false", "TRUE+FALSE", {"1", "0", "+"}, {4, 4, 1}, {2, 2, -1}},
        {"lower_true_is_name", "true", {"true"}, {8}, {-1}},
        {"true_call_stays_call", "TRUE()", {"TRUE"}, {2}, {-1}},
        {"error_literal", "#REF!+1", {"#REF!", "1", "+"}, {50, 4, 1}, {2, 2, -1}},
        {"quoted_sheet", "'My Sheet'!A1", {"My Sheet", "!A1"}, {9, 8}, {1, -1}},
        {"sheet_reference", "Sheet1!A1", {"Sheet1!A1"}, {35}, {-1}},
        {"unclosed_group", "(1+2", {}, {}, {}},
        {"unclosed_call", "SUM(1", {}, {}, {}},
        {"unclosed_after_operand", "1+(2", {"1"}, {4}, {1}},
        {"unmatched_close_last", "1+2)", {"1", "2", "+"}, {4, 4, 1}, {2, 2, 3}},
        {"unterminated_literal", Q + "abc", {}, {}, {}},
        {"trailing_operator", "1+", {"1", "+"}, {4, 1}, {1, -1}},
        {"leading_operator", "*1", {"1", "*"}, {4, 1}, {1, -1}},
        {"juxtaposed_operands", "1 2 3", {"1", "2", "3"}, {4, 4, 4}, {1, 2, -1}},
        {"leading_equals_is_operator", "=1+2", {"1", "2", "+", "="}, {4, 4, 1, 1}, {2, 2, 3, -1}},
        {"space_before_paren_is_plain_group", "SUM (1)", {"1", "SUM"}, {4, 8}, {1, -1}},
        {"empty_formula", "", {}, {}, {}},
    };
}

class ParseTree : public testing::TestWithParam<TreeCase> {};

TEST_P(ParseTree, TokensKindsParents)
{
    const TreeCase& c = GetParam();
    // A new parser for each case, so no case depends on the one before it; reuse has a test of its
    // own below.
    FormulaParser parser;
    ParseD d = parser.Parse(c.formula);
    EXPECT_EQ(d.tokens, c.tokens);
    // Braced because the macro expands to an if/else of its own. Columns left empty in the table
    // are skipped, which also holds for formulas with no nodes.
    if (!c.kinds.empty()) { EXPECT_EQ(d.kinds, c.kinds); }
    if (!c.parents.empty()) { EXPECT_EQ(d.parents, c.parents); }
    // The six tables always have one entry per node.
    const size_t n = d.tokens.size();
    EXPECT_EQ(d.kinds.size(), n);
    EXPECT_EQ(d.children.size(), n);
    EXPECT_EQ(d.parents.size(), n);
    EXPECT_EQ(d.ranges.size(), n);
    EXPECT_EQ(d.reserved, std::vector<int>(n, -1));
    // Children mirror parents, in ascending order.
    for (size_t j = 0; j < n; ++j) {
        // Checks only the children that are listed. A node whose parent lies past the end, such as
        // the last one of "1+2)", is in no list.
        for (int child : d.children[j]) EXPECT_EQ(d.parents[child], int(j)) << c.name;
        // Ascending node numbers are also operand order from left to right, since nodes are
        // numbered in postfix order.
        EXPECT_TRUE(std::is_sorted(d.children[j].begin(), d.children[j].end()));
    }
}

// The case name becomes part of the test name, so a new case needs a unique one without spaces or
// punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParseTree, testing::ValuesIn(TreeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaParser, ChildrenListsOfPrecedenceExample)
{
    FormulaParser parser;
    ParseD d = parser.Parse("1+2*3");
    // Fatal, because the lines below index the child lists up to 4.
    ASSERT_EQ(d.children.size(), 5u);
    EXPECT_EQ(d.children[4], (std::vector<int>{0, 3}));
    EXPECT_EQ(d.children[3], (std::vector<int>{1, 2}));
    EXPECT_TRUE(d.children[0].empty());
}

TEST(FormulaParser, ReferencesCarryTheirCoordinate)
{
    FormulaParser parser;
    ParseD d = parser.Parse("SUM(A1:B2,3)*-2");
    ASSERT_EQ(d.ranges.size(), 6u);
    // A1:B2 spans two columns and two rows, both counted from zero as 0 to 1. Since the spans are
    // equal, this check would not notice columns and rows being swapped.
    EXPECT_EQ(d.ranges[0], Blocks::Coordinate("", 0, 1, 0, 1));
    // Nodes that are no references, here numbers, the call, NEG and *, keep a default coordinate,
    // so ranges can be indexed like the other tables.
    for (size_t j = 1; j < d.ranges.size(); ++j) EXPECT_EQ(d.ranges[j], Blocks::Coordinate());

    d = parser.Parse("Sheet1!A1");
    ASSERT_EQ(d.ranges.size(), 1u);
    EXPECT_EQ(d.ranges[0].sheet, "Sheet1");
    EXPECT_EQ(d.ranges[0].col0, 0);
    EXPECT_EQ(d.ranges[0].row0, 0);
}

// Mend: both error texts that hold an operator character are error values too.
TEST(FormulaParser, ErrorLiteralsWithOperatorCharactersAreWhole)
{
    // The slash in these texts is also the division operator. Unless the whole text is recognised
    // first, it splits the value, as "#N/Ax" shows with its nodes #N, Ax and /. The match must
    // still end where the error text ends, so that "#DIV/0!+1" keeps its + as an operator.
    const struct {
        std::string formula;
        std::vector<std::string> tokens;
        std::vector<int> kinds;
    } cases[] = {
        {"#N/A", {"#N/A"}, {50}},
        {"#DIV/0!", {"#DIV/0!"}, {50}},
        {"#DIV/0!+1", {"#DIV/0!", "1", "+"}, {50, 4, 1}},
        {"IF(1,#N/A,2)", {"1", "#N/A", "2", "IF"}, {4, 50, 4, 2}},
        {"-#N/A", {"#N/A", "NEG"}, {50, 2}},
        {"#N/Ax", {"#N", "Ax", "/"}, {8, 8, 1}}, // a longer name is no error literal
    };
    // One parser reads all the cases in turn, so text left over from one would show in the next.
    FormulaParser parser;
    for (const auto& c : cases) {
        ParseD d = parser.Parse(c.formula);
        EXPECT_EQ(d.tokens, c.tokens) << c.formula;
        EXPECT_EQ(d.kinds, c.kinds) << c.formula;
    }
}

TEST(FormulaParser, ResultDoesNotDependOnEarlierCalls)
{
    // The reference result comes from a parser that has read nothing else.
    FormulaParser fresh;
    const ParseD expected = fresh.Parse("SUM(A1,2)*3");
    FormulaParser reused;
    // Each text stops in a different unfinished state: an open quote of either sort, an open
    // group, a sign waiting for its call, a surplus closing bracket and an open brace. If any of
    // it stayed in the parser, the tokens, parents or kinds of the next formula would differ.
    for (const char* before : {"'abc", "(1+2", "\"abc", "-SUM(1", "1)+2", "{1,"}) {
        reused.Parse(before);
        ParseD d = reused.Parse("SUM(A1,2)*3");
        EXPECT_EQ(d.tokens, expected.tokens) << before;
        EXPECT_EQ(d.parents, expected.parents) << before;
        EXPECT_EQ(d.kinds, expected.kinds) << before;
    }
}

// Malformed input must never crash nor touch memory outside the tree.
TEST(FormulaParser, MalformedFormulasDoNotCrash)
{
    // Short texts that combine stray brackets, signs without operands, empty quotes and surplus
    // commas, plus a few well-formed ones. No tree is expected for them, so a new text can be
    // added without working out its nodes.
    const char* formulas[] = {")", "}", "1)+2", "1,2)", "))((", "-)", "-,1", "-*2", "- ",
                              "-(", "(,)", "{,}", "1,2,3", "-'", "'", "''", "-\"\"", "SUM(1)(2)",
                              "((((", "))))", "-(-(-(1", "1)+2)+3)*", ",,,", "<>", ">=", "=",
                              "-SUM(1,2)*-MAX(3)", "-\"a(b\"", "a)b)c(d"};
    FormulaParser parser;
    for (const char* f : formulas) {
        ParseD d = parser.Parse(f);
        const int n = int(d.tokens.size());
        // Children are the links that must stay inside the tree. Parents are not tested here,
        // because -1 and an index past the end are both possible values.
        for (const auto& kids : d.children)
            for (int k : kids) EXPECT_TRUE(k >= 0 && k < n) << f;
    }
}

TEST(FormulaParser, SeveralThreadsSharingOneParser)
{
    // All the threads call Parse on this one object without a lock, so a call must not keep its
    // working state where another can change it. The expected tree comes from a separate parser,
    // before any thread starts.
    FormulaParser parser;
    const ParseD expected = FormulaParser().Parse("SUM(A1:B2,3)*-2");
    std::vector<std::thread> threads;
    // One counter per thread: each writes only its own element, so the counters need no lock. The
    // vector has its full size before the threads start and must not grow while they run.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while threads are running. The rest is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Repeated so that the calls of different threads have a chance to overlap; one short
            // parse could end before the next thread starts. Only the tokens are compared.
            for (int k = 0; k < 200; ++k)
                if (parser.Parse("SUM(A1:B2,3)*-2").tokens != expected.tokens) ++mismatches[t];
        });
    }
    // Joining comes before the counters are read, and it is required in any case: destroying a
    // std::thread that is still joinable ends the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
