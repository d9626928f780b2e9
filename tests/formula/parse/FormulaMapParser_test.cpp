// The mapped parser: the tree with the text position of every node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parse/FormulaMapParser.h"

namespace formula_map_parser_test {

const std::string Q = "\"";

// Expected tree of one formula. Unlike the checker's cases there is no verdict: malformed text
// also yields a tree, perhaps an empty one.
struct MapCase {
    const char* name;
    std::string formula;
    std::vector<std::string> tokens;
    std::vector<int> kinds;     // empty: not checked
    std::vector<int> parents;   // empty: not checked
    // Zero-based index of the last character of a node's text. In "SUM(A1,2)+TRUE" A1 is at 5, SUM
    // at 2 and TRUE at 13. A literal gives its last content character, and an empty one its
    // opening quote, so 1&"" has the positions 0, 2, 1.
    std::vector<int> positions; // empty: not checked
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// References have kinds of their own here: 31 for a cell, 32 for a range and 35 for a cell with a
// sheet. Capital TRUE and FALSE become the numbers 1 and 0, while "true" stays a name. "1+(2"
// keeps one node whose parent is 1, an index past the end of the tree.
std::vector<MapCase> MapCases()
{
    return {
        {"precedence", "1+2*3", {"1", "2", "3", "*", "+"}, {4, 4, 4, 1, 1}, {4, 3, 3, 4, -1}, {0, 2, 4, 3, 1}},
        {"call_and_true", "SUM(A1,2)+TRUE", {"A1", "2", "SUM", "1", "+"}, {31, 4, 2, 4, 1},
         {2, 2, 4, 4, -1}, {5, 7, 2, 13, 9}},
        {"not_equal", "A1<>B1", {"A1", "B1", "<>"}, {31, 31, 1}, {2, 2, -1}, {1, 5, 3}},
        {"range", "A1:B2*2", {"A1:B2", "2", "*"}, {32, 4, 1}, {2, 2, -1}, {}},
        {"sheet_cell", "Sheet1!A1", {"Sheet1!A1"}, {35}, {-1}, {8}},
        {"error_is_name", "#REF!", {"#REF!"}, {8}, {-1}, {}},
        {"literals", Q + "ab" + Q + "&" + Q + "c" + Q, {"ab", "c", "&"}, {10, 10, 1}, {2, 2, -1}, {2, 6, 4}},
        {"empty_literal", "1&" + Q + Q, {"1", "", "&"}, {4, 10, 1}, {2, 2, -1}, {0, 2, 1}},
        {"false_plus_one", "FALSE+1", {"0", "1", "+"}, {4, 4, 1}, {2, 2, -1}, {}},
        {"lower_true_is_name", "true", {"true"}, {8}, {-1}, {}},
        {"true_call", "TRUE(1)", {"1", "1"}, {4, 4}, {1, -1}, {5, 3}},
        {"sign_joins_name", "-A1", {"-A1"}, {8}, {-1}, {2}},
        {"sign_joins_number", "1*-2", {"1", "-2", "*"}, {4, 4, 1}, {2, 2, -1}, {}},
        {"group_then_sign", "(1)-2", {"1", "-2"}, {4, 4}, {}, {}},
        {"plus_operator", "+1", {"1", "+"}, {4, 1}, {1, -1}, {}},
        {"spaces_then_minus", "  -3", {"3", "-"}, {4, 1}, {1, -1}, {3, 2}},
        {"group", "(1+2)*3", {"1", "2", "+", "3", "*"}, {}, {2, 2, 4, 4, -1}, {1, 3, 2, 6, 5}},
        {"single_group", "(1)", {"1"}, {}, {-1}, {}},
        {"double_group", "((1))", {"1"}, {}, {-1}, {}},
        {"sign_before_group_lost", "-(1+2)", {"1", "2", "+"}, {}, {2, 2, -1}, {}},
        {"lone_sign_dropped_at_comma", "SUM(-,1)", {"1", "SUM"}, {4, 2}, {1, -1}, {}},
        {"lone_sign_dropped_at_close", "SUM(1,-)", {"1", "SUM"}, {4, 2}, {1, -1}, {}},
        {"unterminated_literal", Q + "abc", {}, {}, {}, {}},
        {"unclosed_call", "SUM(1", {}, {}, {}, {}},
        {"unclosed_after_operand", "1+(2", {"1"}, {4}, {1}, {0}},
        {"empty", "", {}, {}, {}, {}},
    };
}

class MapTree : public testing::TestWithParam<MapCase> {};

TEST_P(MapTree, TokensKindsParentsPositions)
{
    const MapCase& c = GetParam();
    FormulaMapParser parser;
    MParseD d = parser.Parse(c.formula);
    EXPECT_EQ(d.tokens, c.tokens);
    if (!c.kinds.empty()) { EXPECT_EQ(d.kinds, c.kinds); }
    if (!c.parents.empty()) { EXPECT_EQ(d.parents, c.parents); }
    if (!c.positions.empty()) { EXPECT_EQ(d.positions, c.positions); }
    const size_t n = d.tokens.size();
    // The reserved table has one entry per node, and each must be -1.
    EXPECT_EQ(d.reserved, std::vector<int>(n, -1));
    EXPECT_EQ(d.positions.size(), n);
    // Checked fatally before the loop indexes children by node number.
    ASSERT_EQ(d.children.size(), n);
    for (size_t j = 0; j < n; ++j)
        for (int child : d.children[j]) EXPECT_EQ(d.parents[child], int(j));
}

INSTANTIATE_TEST_SUITE_P(Cases, MapTree, testing::ValuesIn(MapCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaMapParser, UnreachedParentIsNobodysChild)
{
    FormulaMapParser parser;
    MParseD d = parser.Parse("1+(2");
    // The only node has parent 1, which does not exist in a tree of one, so it must be left out of
    // the child lists.
    ASSERT_EQ(d.children.size(), 1u);
    EXPECT_TRUE(d.children[0].empty());
}

TEST(FormulaMapParser, GetA1Type)
{
    // 0 means no reference. In these tables a sheet prefix adds 4: a cell goes from 31 to 35, a
    // range from 32 to 36 and whole rows from 34 to 38. A range must have ends of the same sort,
    // so "A1:B" gives 0. The 90-letter column still counts as a cell, so this test of form sets no
    // column limit there.
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"$A$1", 31}, {"a:b", 33}, {"1:", 34}, {"S$!A1", 35}, {"A1!B2", 35}, {"a1 b!A1", 35},
        {"_ S!A1", 35}, {"Sheet 1!A1", 0}, {"a b!A1", 0}, {"!A1", 0}, {"A1:B", 0}, {"SUM", 0},
        {std::string(90, 'A') + "1", 31}, {"Sheet1!A1:C9", 36}, {"S!3:7", 38},
    };
    for (auto c : cases) EXPECT_EQ(FormulaMapParser::GetA1Type(c.text), c.code) << c.text;
}

TEST(FormulaMapParser, KeepsTheFreshCardOfEveryCharacterRead)
{
    FormulaMapParser parser;
    parser.Parse("1+" + Q + "ab" + Q);
    // The formula has six characters but only three cards: 1, + and the opening quote.
    const auto& cards = parser.CharCards();
    // The literal's content and closing quote are consumed with its opening quote.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].ch, '1');
    EXPECT_EQ(cards[1].ch, '+');
    EXPECT_EQ(cards[1].pos, 1);
    EXPECT_EQ(cards[2].ch, '"');
    // The cards hold their starting values, not the results of parsing: + has kind 0 here,
    // although its node in the tree has kind 1.
    for (const auto& card : cards) {
        EXPECT_EQ(card.strength, 0);
        EXPECT_EQ(card.callPos, -1);
        EXPECT_EQ(card.kind, 0);
    }
}

} // namespace
