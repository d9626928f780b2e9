// The syntax scan: flat tokens in text order that join back into the formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parse/FormulaParser.h"

namespace parse_syntax_test {

// Runs FormulaParser::ParseSyntax over fixed formulas and compares its flat, parallel lists: token
// texts, kind codes and reference coordinates. The table-driven test pins exact texts and kinds,
// and a separate test looks at the coordinates. The two join tests glue the tokens together again,
// first for formulas without quotes and then for quoted ones, where the quotes have to be put back
// according to kind.
const std::string Q = "\"";

// One formula with the texts and kinds expected from it; tokens[j] and kinds[j] describe the same
// token, so both lists need equal length.
struct ScanCase {
    const char* name;
    std::string formula;
    std::vector<std::string> tokens;
    std::vector<int> kinds;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// Kind -1 marks spaces, 4 a whole number, 6 a decimal, 9 a single-quoted text and 10 a string
// literal. A sign is held until the next token decides its role: after "*" it joins the number, so
// "2*-3" gives "-3", while before a group it stays a token of its own. Glued to a reference it
// yields kind 8, as in "-A1", rather than 31. An unterminated literal empties the whole result.
std::vector<ScanCase> ScanCases()
{
    return {
        {"spaces_are_tokens", "1 + 2", {"1", " ", "+", " ", "2"}, {4, -1, 0, -1, 4}},
        {"call_with_range", "SUM(A1:B2,3)*-2", {"SUM", "(", "A1:B2", ",", "3", ")", "*", "-2"},
         {8, 2, 32, 0, 4, 2, 0, 4}},
        {"sheet_reference", "Sheet1!A1+1", {"Sheet1!A1", "+", "1"}, {35, 0, 4}},
        {"quoted_sheet", "'My Sheet'!A1", {"My Sheet", "!A1"}, {9, 8}},
        {"literal_then_reference", Q + "abc" + Q + "&B1", {"abc", "&", "B1"}, {10, 0, 31}},
        {"escaped_quote", Q + "a" + Q + Q + "b" + Q, {"a\"b"}, {10}},
        {"empty_literal", Q + Q, {""}, {10}},
        {"sign_makes_name", "-A1", {"-A1"}, {8}},
        {"sign_after_operator", "2*-3", {"2", "*", "-3"}, {4, 0, 4}},
        {"sign_after_group", "(1)-2", {"(", "1", ")", "-2"}, {2, 4, 2, 4}},
        {"sign_space_number", "- 1", {" ", "-1"}, {-1, 4}},
        {"spaces_then_minus_is_operator", " -1", {" ", "-", "1"}, {-1, 0, 4}},
        {"double_sign", "--1", {"-", "-1"}, {0, 4}},
        {"sign_before_group", "-(1)", {"-", "(", "1", ")"}, {0, 2, 4, 2}},
        {"sign_before_literal", "-" + Q + "x" + Q, {"-", "x"}, {0, 10}},
        {"not_equal", "1<>2", {"1", "<>", "2"}, {4, 1, 4}},
        {"less_equal", "1<=2", {"1", "<=", "2"}, {4, 1, 4}},
        {"greater_equal", "1>=2", {"1", ">=", "2"}, {4, 1, 4}},
        {"double_equals", "1==2", {"1", "=", "=", "2"}, {4, 0, 0, 4}},
        {"leading_equals", "=1", {"=", "1"}, {0, 4}},
        {"array", "{1,2}", {"{", "1", ",", "2", "}"}, {0, 4, 0, 4, 0}},
        {"percent", "50%", {"50", "%"}, {4, 0}},
        {"names_stay_names", "#REF!+TRUE+FALSE", {"#REF!", "+", "TRUE", "+", "FALSE"}, {8, 0, 8, 0, 8}},
        {"function_name_ends_at_paren", "SUM(", {"SUM", "("}, {8, 2}},
        {"decimal", "1.5", {"1.5"}, {6}},
        {"held_sign_at_end", "1*-", {"1", "*", "-"}, {4, 0, 0}},
        {"unterminated_literal", Q + "abc", {}, {}},
        {"empty", "", {}, {}},
    };
}

class SyntaxScan : public testing::TestWithParam<ScanCase> {};

TEST_P(SyntaxScan, TokensAndKinds)
{
    const ScanCase& c = GetParam();
    FormulaParser parser;
    ParseD d = parser.ParseSyntax(c.formula);
    EXPECT_EQ(d.tokens, c.tokens);
    EXPECT_EQ(d.kinds, c.kinds);
    EXPECT_EQ(d.ranges.size(), d.tokens.size());
    // The scan fills no tree: the links between tokens stay empty.
    EXPECT_TRUE(d.children.empty());
    EXPECT_TRUE(d.parents.empty());
    EXPECT_TRUE(d.reserved.empty());
}

// The case name becomes part of the test name, so it must be unique and use just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SyntaxScan, testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseSyntax, ReferenceTokensCarryTheirCoordinate)
{
    FormulaParser parser;
    ParseD d = parser.ParseSyntax("SUM(A1:B2,3)*-2");
    ASSERT_EQ(d.ranges.size(), 8u);
    // Arguments are sheet, first and last column, first and last row, counted from 0: A1:B2 is
    // columns 0 to 1 and rows 0 to 1.
    EXPECT_EQ(d.ranges[2], Blocks::Coordinate("", 0, 1, 0, 1));
    // Tokens that are no reference, numbers included, hold a default coordinate, which keeps the
    // list aligned with the tokens.
    for (size_t j : {0u, 1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(d.ranges[j], Blocks::Coordinate()) << j;

    d = parser.ParseSyntax("Sheet1!A1+1");
    ASSERT_FALSE(d.ranges.empty());
    EXPECT_EQ(d.ranges[0].sheet, "Sheet1");
    EXPECT_TRUE(d.ranges[0].IsCoord());
}

// Rewriting references joins the token texts again, so nothing may be lost.
TEST(ParseSyntax, TokensJoinBackIntoTheFormula)
{
    // No formula here contains a quote, because the scanner strips quotes and a plain join could
    // not restore them.
    const char* formulas[] = {
        "SUM(A1:B2,3)*-2", "1 + 2", "IF(A1>=3, B$2 & C3, {1,2;3})", "Sheet1!A1:B2/ 7%",
        "a b  c", "((1))", "x<>y", "=A1", "1<=2*-(3)", "MAX( Data 2!C:C )", "#N/A+#DIV/0!",
        "1.5.6e+3", "-(-(-1))", "2^-3", "{}", "),(", "$A$1:$B$9", "A:B+3:4", "- -1",
    };
    FormulaParser parser;
    for (const char* f : formulas) {
        ParseD d = parser.ParseSyntax(f);
        std::string joined;
        for (const auto& t : d.tokens) joined += t;
        std::string expected = f;
        // A held sign waits behind the spaces that follow it.
        if (expected == "- -1") expected = " --1";
        EXPECT_EQ(joined, expected) << f;
    }
}

TEST(ParseSyntax, QuotedTokensJoinBackWithTheirQuotes)
{
    // How reference rewriting joins: quotes back around kinds 9 and 10.
    const std::string formulas[] = {
        "'My Sheet'!A1+" + Q + "a" + Q + Q + "b" + Q,
        "'123'&" + Q + Q,
        "CONCAT(" + Q + "x, y" + Q + ",'q r')",
    };
    FormulaParser parser;
    for (const auto& f : formulas) {
        ParseD d = parser.ParseSyntax(f);
        std::string joined;
        for (size_t j = 0; j < d.tokens.size(); ++j) {
            if (d.kinds[j] == 9) {
                joined += "'" + d.tokens[j] + "'";
            } else if (d.kinds[j] == 10) {
                std::string escaped;
                // The token holds a"b with a single quote character, so each one is doubled again
                // to give a""b.
                for (char ch : d.tokens[j]) escaped += ch == '"' ? std::string(2, '"') : std::string(1, ch);
                joined += Q + escaped + Q;
            } else {
                joined += d.tokens[j];
            }
        }
        EXPECT_EQ(joined, f);
    }
}

} // namespace
