// Row filters: terms per column kind, what Filter keeps and Drop removes,
// and terms whose value cannot be read.
#include "DFEvalFixture.h"

#include <algorithm>
#include <tuple>

using namespace dfeval_test;

namespace {

// Columns: INT, BIG INT, FLOAT, BIG FLOAT, TEXT, NULL; a row-number column last.
MiniFrad Cells()
{
    return Table({"i", "b", "f", "d", "s", "n", "row"},
                 {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeNull, TypeInt},
                 {{"7", "2147483648", "1000", "-0", "Paris", "", "0"},
                  {"NULL", "NULL", "NULL", "NULL", NullText, "", "1"},
                  {"3", "-5", "2.5", "0", "", "", "2"},
                  {"9", "7", "-inf", "1.5", "paris", "", "3"}});
}

std::vector<std::string> Kept(const MiniFrad& out)
{
    std::vector<std::string> rows;
    for (int64_t r = 0; r < out.NbRows; ++r)
        rows.push_back(CellText(out, out.NbCols - 1, r));
    return rows;
}

using Kept_t = std::vector<std::string>;

TEST(DFEvalFilter, Terms)
{
    struct Case {
        int Column;
        std::string Term;
        Kept_t Filter; // rows kept by Filter; Drop keeps the others
    };
    const std::vector<Case> cases = {
        {0, "7", {"0"}},
        {0, "=7", {"0"}},
        {0, "<>7", {"1", "2", "3"}},
        {0, "!=7", {"1", "2", "3"}},
        {0, "<5", {"1", "2"}}, // the null cell is the smallest integer
        {0, ">=7", {"0", "3"}},
        {0, "", {"1"}},        // an empty value asks for the null cells
        {0, "=", {"1"}},
        {0, "-2147483647", {}},
        {1, "2147483648", {"0"}},
        {1, "<=-5", {"1", "2"}},
        {2, "1e3", {"0"}},
        {2, "", {}},           // a float null is not-a-number and equals nothing
        {2, "<inf", {"0", "2", "3"}},
        {2, "!=nan", {"0", "1", "2", "3"}},
        {3, "0", {"0", "2"}},  // -0 equals +0
        {3, ".5", {}},
        {3, "5.", {}},
        {3, ">1", {"3"}},
        {4, "=Paris", {"0"}},
        {4, "=paris", {"3"}},
        {4, ">b", {}},         // texts have no order here
        {4, "=", {"2"}},       // the empty text, not the null text
        {4, "!=", {"0", "1", "3"}},
        {4, "!7", {}},         // "!" alone is no operator: a value
        {4, "!=x", {"0", "1", "2", "3"}},
    };
    for (const Case& c : cases) {
        const auto eval = Evaluator();
        MiniFrad source = Cells();
        MiniFrad out = Output();
        ASSERT_TRUE(eval->Filter(&source, c.Column, c.Term, &out)) << c.Term << ": " << eval->Message;
        EXPECT_EQ(Kept(out), c.Filter) << "column " << c.Column << " term '" << c.Term << "'";
        EXPECT_EQ(out.ColNames, source.ColNames);
        EXPECT_EQ(out.Name, "result");
        MiniFrad dropped = Output();
        ASSERT_TRUE(eval->Drop(&source, c.Column, c.Term, &dropped));
        Kept_t others;
        for (const std::string& r : Kept_t{"0", "1", "2", "3"})
            if (std::find(c.Filter.begin(), c.Filter.end(), r) == c.Filter.end())
                others.push_back(r);
        EXPECT_EQ(Kept(dropped), others) << "drop: column " << c.Column << " term '" << c.Term << "'";
    }
}

// A value that is not a number of the column's type is an error of the
// step, not a filter that quietly keeps the null cells.
TEST(DFEvalFilter, UnreadableValuesAreRefused)
{
    struct Case {
        int Column;
        std::string Term;
    };
    const std::vector<Case> cases = {{0, "=abc"}, {0, "= 5"}, {0, "5.0"}, {0, "+5"}, {0, "2147483648"},
                                     {1, "1e3"},  {2, "1,5"}, {2, "1e"},  {3, "abc"}, {3, "+1"}};
    for (const Case& c : cases) {
        const auto eval = Evaluator();
        MiniFrad source = Cells();
        MiniFrad out = Table({"keep"}, {TypeInt}, {{"1"}});
        EXPECT_FALSE(eval->Filter(&source, c.Column, c.Term, &out)) << c.Term;
        EXPECT_FALSE(eval->Message.empty()) << c.Term;
        EXPECT_FALSE(eval->Drop(&source, c.Column, c.Term, &out)) << c.Term;
        EXPECT_EQ(Texts(out), (Rows{{"1"}})) << "output untouched for '" << c.Term << "'";
    }
}

TEST(DFEvalFilter, ColumnsAndSourcesWithoutAFilter)
{
    const auto eval = Evaluator();
    MiniFrad source = Cells();
    MiniFrad out = Table({"keep"}, {TypeInt}, {{"1"}});
    EXPECT_TRUE(eval->Filter(&source, -1, "1", &out));
    EXPECT_TRUE(eval->Drop(&source, 7, "1", &out));
    MiniFrad closed;
    EXPECT_TRUE(eval->Filter(&closed, 0, "1", &out));
    EXPECT_EQ(Texts(out), (Rows{{"1"}}));
    EXPECT_TRUE(eval->Filter(&source, 5, "1", &out));
    EXPECT_EQ(out.NbCols, 0) << "the NULL kind has no filter: the output is cleared";

    MiniFrad empty = Table({"i"}, {TypeInt}, {});
    MiniFrad result = Output();
    EXPECT_TRUE(eval->Drop(&empty, 0, "1", &result));
    EXPECT_EQ(result.ColNames, (std::vector<std::string>{"i"}));
    EXPECT_EQ(result.NbRows, 0);
}

TEST(DFEvalFilterHelper, SplitsTheTerm)
{
    MiniFrad source = Cells();
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"<>a", "!=", "a"}, {"!=a", "!=", "a"}, {"<=a", "<=", "a"}, {">=a", ">=", "a"}, {"<a", "<", "a"},
        {">a", ">", "a"},   {"=a", "=", "a"},   {"!a", "=", "!a"},  {"", "=", ""},      {"=>a", "=", ">a"},
        {std::string("=a\0b", 4), "=", "a"}};
    for (const auto& [term, op, value] : cases) {
        DFEvalCPU::FilterHelper<std::string> h(&source, 4, term, nullptr);
        EXPECT_EQ(h.Operator, op) << term;
        EXPECT_EQ(h.Value, value) << term;
    }
}

} // namespace
