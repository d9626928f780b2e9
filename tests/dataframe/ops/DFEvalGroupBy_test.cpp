// Group-by operations: key columns, counts, sums and averages per distinct
// key, the operation list, and the cells that have no value.
#include "DFEvalFixture.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <random>

using namespace dfeval_test;

namespace {

// Region TEXT, Year INT, Sales FLOAT, Note TEXT.
MiniFrad Sales()
{
    return Table({"Region", "Year", "Sales", "Note"}, {TypeText, TypeInt, TypeFloat, TypeText},
                 {{"North", "2020", "5", "x"}, {"South", "2020", "NULL", ""}, {"North", "2021", "2", " "},
                  {"North", "2020", "1", NullText}});
}

TEST(DFEvalGroupBy, CountSumAverage)
{
    const auto eval = Evaluator();
    MiniFrad source = Sales();
    MiniFrad out = Output();
    eval->GroupByCount(&source, {0, 1}, &out);
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "Year", "Sales", "Note"}));
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeText, TypeInt, TypeBigInt, TypeBigInt}));
    EXPECT_EQ(Texts(out), (Rows{{"North", "2020", "2", "1"}, {"North", "2021", "1", "1"}, {"South", "2020", "0", "0"}}));

    out = Output();
    eval->GroupBySum(&source, {0}, &out);
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "Year", "Sales"}));
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeText, TypeBigInt, TypeBigFloat}));
    EXPECT_EQ(Texts(out), (Rows{{"North", "6061", "8"}, {"South", "2020", "0"}}));

    out = Output();
    eval->GroupByAverage(&source, {0}, &out);
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeText, TypeBigFloat, TypeBigFloat}));
    EXPECT_DOUBLE_EQ(CellValue<double>(out, 1, 0), 6061.0 / 3);
    EXPECT_DOUBLE_EQ(CellValue<double>(out, 2, 0), 8.0 / 3);
    // A mean of no values is no number: null, not 0.
    EXPECT_EQ(CellText(out, 2, 1), "NULL");
    EXPECT_TRUE(eval->Message.empty());
}

TEST(DFEvalGroupBy, KeyLists)
{
    const auto eval = Evaluator();
    MiniFrad source = Sales();
    MiniFrad out = Output();
    eval->GroupByCount(&source, {0, 0}, &out);
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"Region", "Region", "Year", "Sales", "Note"}));
    EXPECT_EQ(Texts(out)[1], (std::vector<std::string>{"South", "South", "1", "0", "0"}));

    eval->GroupByCount(&source, {1, 0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"2020", "North", "2", "1"}, {"2020", "South", "0", "0"}, {"2021", "North", "1", "1"}}));

    eval->GroupByCount(&source, {9, -1}, &out);
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"J:J", ":", "Region", "Year", "Sales", "Note"}));
    EXPECT_EQ(Texts(out), (Rows{{"NULL", "NULL", "4", "4", "3", "2"}}));

    MiniFrad cased = Table({"k", "v"}, {TypeText, TypeInt}, {{"a", "1"}, {"A", "1"}, {"a", "1"}});
    eval->GroupByCount(&cased, {0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"a", "1"}, {"A", "1"}, {"a", "1"}}));

    MiniFrad nullKeys = Table({"k", "v"}, {TypeInt, TypeText}, {{"NULL", "a"}, {"3", "b"}, {"NULL", "c"}});
    eval->GroupByCount(&nullKeys, {0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"NULL", "2"}, {"3", "1"}}));

    MiniFrad textKeys = Table({"k", "v"}, {TypeText, TypeInt}, {{"", "1"}, {NullText, "1"}});
    eval->GroupBySum(&textKeys, {0}, &out);
    EXPECT_EQ(out.NbRows, 2) << "the empty text and the null text are different keys";
}

TEST(DFEvalGroupBy, OperationList)
{
    const auto eval = Evaluator();
    MiniFrad source = Sales();
    MiniFrad out = Output();
    eval->AddOp(2, "SUM", "");
    eval->AddOp(2, "COUNT", "n");
    eval->AddOp(1, "sum", "");
    eval->AddOp(3, "SUM", "");
    eval->AddOp(3, "AVERAGE", "");
    eval->AddOp(3, "COUNT", "");
    eval->AddOp(8, "COUNT", "");
    eval->GroupByOps(&source, {0}, &out);
    EXPECT_TRUE(eval->Ops.empty());
    EXPECT_EQ(out.ColNames,
              (std::vector<std::string>{"Region", "Sales_SUM", "n", "Note_SUM", "Note_AVERAGE", "Note_COUNT"}));
    EXPECT_EQ(Types(out),
              (std::vector<int32_t>{TypeText, TypeBigFloat, TypeBigInt, TypeBigFloat, TypeBigFloat, TypeBigInt}));
    // Texts have no sum or mean; only texts holding a value are counted.
    EXPECT_EQ(Texts(out), (Rows{{"North", "8", "3", "NULL", "NULL", "2"}, {"South", "0", "0", "NULL", "NULL", "0"}}));

    eval->AddOp(1, "SUM", "");
    MiniFrad closed;
    eval->GroupByOps(&closed, {0}, &out);
    EXPECT_EQ(eval->Ops.size(), 1u) << "a run that did not start keeps the list";
}

TEST(DFEvalGroupBy, IntegerSumsWidenAndOverflowIsReported)
{
    const auto eval = Evaluator();
    MiniFrad ints = Table({"k", "v"}, {TypeInt, TypeInt}, {{"1", "2147483647"}, {"1", "1"}});
    MiniFrad out = Output();
    eval->GroupBySum(&ints, {0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"1", "2147483648"}}));
    EXPECT_TRUE(eval->Message.empty());

    MiniFrad big = Table({"k", "v"}, {TypeInt, TypeBigInt},
                         {{"1", "9223372036854775807"}, {"2", "5"}, {"1", "1"}, {"2", "-7"}});
    eval->GroupBySum(&big, {0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"1", "NULL"}, {"2", "-2"}}));
    EXPECT_NE(eval->Message.find("1 cell of v"), std::string::npos) << eval->Message;

    eval->GroupByCount(&big, {0}, &out);
    EXPECT_TRUE(eval->Message.empty()) << "each operation starts with no message";
}

TEST(DFEvalGroupBy, Datetimes)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"k", "t"}, {TypeInt, TypeDatetime},
                            {{"1", "2024-01-01 00:00:00"}, {"2", "NULL"}, {"1", "2024-01-02 00:00:00"}});
    const int64_t a = CellValue<int64_t>(source, 1, 0);
    const int64_t b = CellValue<int64_t>(source, 1, 2);
    MiniFrad out = Output();
    eval->GroupByAverage(&source, {0}, &out);
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeInt, TypeDatetime}));
    EXPECT_EQ(CellValue<int64_t>(out, 1, 0), a + (b - a) / 2);
    EXPECT_EQ(CellValue<int64_t>(out, 1, 1), _null_value_bigint);

    MiniFrad epoch = Table({"k", "t"}, {TypeInt, TypeDatetime}, {{"1", "1970-01-01 00:00:00"}});
    eval->GroupBySum(&epoch, {0}, &out);
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeInt, TypeBigFloat}));
    EXPECT_DOUBLE_EQ(CellValue<double>(out, 1, 0), 25569.0);
}

// Columns without cell data get written cells: nulls.
TEST(DFEvalGroupBy, NullTypeColumnsGetNullCells)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"k", "nothing"}, {TypeInt, TypeNull}, {{"1", ""}, {"2", ""}});
    MiniFrad out = Output();
    eval->GroupByCount(&source, {0}, &out);
    EXPECT_EQ(Types(out), (std::vector<int32_t>{TypeInt, TypeBigInt}));
    EXPECT_EQ(Texts(out), (Rows{{"1", "NULL"}, {"2", "NULL"}}));
    eval->AddOp(1, "SUM", "s");
    eval->GroupByOps(&source, {0}, &out);
    EXPECT_EQ(Texts(out), (Rows{{"1", "NULL"}, {"2", "NULL"}}));
}

TEST(DFEvalGroupBy, EmptySourceGivesColumnsWithoutRows)
{
    const auto eval = Evaluator();
    MiniFrad source = Table({"k", "v"}, {TypeText, TypeInt}, {});
    MiniFrad out = Output();
    eval->GroupBySum(&source, {0}, &out);
    EXPECT_EQ(out.ColNames, (std::vector<std::string>{"k", "v"}));
    EXPECT_EQ(out.NbRows, 0);
}

TEST(DFEvalGroupByHelper, KeyTextsAfterExistingHeapBytes)
{
    MiniFrad source = Table({"s", "i"}, {TypeText, TypeInt}, {{"bb", "1"}, {"a", "2"}, {"bb", "1"}});
    DFEvalCPU::GroupByHelper h(&source, {0, 1});
    Evaluator()->IndirectSort(&source, h.KeyCols, h.GetIndexBuffer());
    h.ComputeDivs();
    MiniFrad out = Output();
    out.Set(static_cast<int64_t>(h.NbDivs), {"s", "i"}, {TypeText, TypeInt}, {});
    ASSERT_TRUE(out.ResizeCMint(10));
    std::memset(out.cMint, 'z', 10);
    h.WriteCategories(&out, {});
    EXPECT_EQ(Texts(out), (Rows{{"a", "2"}, {"bb", "1"}}));
    uint64_t offset;
    std::memcpy(&offset, out.GetCTilePtr(0, 0, 0), 8);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(std::string(out.cMint, 10), std::string(10, 'z'));

    int32_t cells[2];
    h.GetCategoryNumber<int32_t>(7, reinterpret_cast<char*>(cells), -5);
    EXPECT_EQ(cells[0], -5);
    EXPECT_EQ(cells[1], -5);
}

// The sums of column 1 by column 0: a SUM alone, added while the keys are
// hashed; beside an AVERAGE, added group by group in table order as they
// are hashed; or read by division, the evaluator's hook asking for the
// sorter (the CPU radix sort without hashing when no GPU sorter is there).
enum class Way { Hashed, HashedInOrder, ByDivision };

MiniFrad FloatSums(MiniFrad& source, Way way, int threads)
{
    const auto eval = Evaluator();
    eval->NbThreads = threads;
    if (way == Way::ByDivision)
        eval->ComputeType = [](size_t, int&) { return std::make_pair(1, std::unique_lock<std::timed_mutex>()); };
    MiniFrad out = Output();
    if (way == Way::Hashed) {
        eval->GroupBySum(&source, {0}, &out);
    } else {
        eval->AddOp(1, "SUM", "");
        eval->AddOp(1, "AVERAGE", "");
        eval->GroupByOps(&source, {0}, &out);
    }
    return out;
}

// Float sums by a text key (empty and null texts, keys of one row and keys
// of many, null and repeated values of every magnitude): the grouping that
// adds while it hashes (a SUM alone, or beside an AVERAGE), the one that
// reads the rows by division and each on several threads give the same
// bits, and values of few bits give the plain sum.
TEST(DFEvalGroupBy, FloatSumsAreTheSameWhicheverWayTheRowsAreGrouped)
{
    std::mt19937 random(9);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "values of every magnitude" : "values of few bits");
        Rows rows;
        std::vector<float> values;
        std::map<std::string, double> plain;
        for (int r = 0; r < 20000; ++r) {
            const unsigned pick = random() % 600;
            const std::string key = pick == 0 ? "" : pick == 1 ? NullText : "k" + std::to_string(pick % 300 + (pick > 590 ? r : 0));
            float v = wide ? std::ldexp(float(random() % 16777216), int(random() % 120) - 60) * (random() % 2 ? 1 : -1)
                           : float(int(random() % 20000) - 10000) / 16.0f;
            if (!values.empty() && random() % 4 == 0)
                v = values[random() % values.size()];
            char text[64];
            const char* end = std::to_chars(text, text + sizeof text, v).ptr;
            const bool null = random() % 30 == 0;
            rows.push_back({key, null ? "NULL" : std::string(text, static_cast<size_t>(end - text))});
            if (!null)
                values.push_back(v);
            plain[key] += null ? 0.0 : double(v);
        }
        MiniFrad source = Table({"k", "v"}, {TypeText, TypeFloat}, rows);
        auto sums = [&](Way way, int threads) {
            const MiniFrad out = FloatSums(source, way, threads);
            std::vector<uint64_t> bits;
            for (int64_t g = 0; g < out.NbRows; ++g)
                bits.push_back(std::bit_cast<uint64_t>(CellValue<double>(out, 1, g)));
            return bits;
        };
        const std::vector<uint64_t> hashed = sums(Way::Hashed, 1);
        ASSERT_FALSE(hashed.empty());
        ASSERT_EQ(hashed.size(), plain.size());
        EXPECT_EQ(sums(Way::Hashed, 4), hashed) << "hashed on four threads";
        EXPECT_EQ(sums(Way::HashedInOrder, 1), hashed) << "hashed in table order";
        EXPECT_EQ(sums(Way::HashedInOrder, 4), hashed) << "hashed in table order on four threads";
        EXPECT_EQ(sums(Way::ByDivision, 1), hashed) << "by division";
        EXPECT_EQ(sums(Way::ByDivision, 4), hashed) << "by division on four threads";
        if (!wide) {
            // The keys in the order of the output: the empty text, the null
            // text, then the names; every sum here is exact in a double.
            std::vector<uint64_t> expected;
            expected.push_back(std::bit_cast<uint64_t>(plain[""]));
            expected.push_back(std::bit_cast<uint64_t>(plain[NullText]));
            std::vector<std::pair<std::string, double>> named(plain.begin(), plain.end());
            for (const auto& [key, sum] : named)
                if (key != "" && key != NullText)
                    expected.push_back(std::bit_cast<uint64_t>(sum));
            EXPECT_EQ(hashed, expected);
        }
    }
}

// A small value between large ones that cancel is kept, whichever way the
// rows are grouped: adding in table order would lose it.
TEST(DFEvalGroupBy, AFloatSumKeepsASmallValueBesideLargeOnesThatCancel)
{
    MiniFrad source = Table({"k", "v"}, {TypeText, TypeFloat},
                            {{"a", "1e30"}, {"b", "2"}, {"a", "1"}, {"a", "-1e30"}, {"b", "NULL"}});
    for (const Way way : {Way::Hashed, Way::HashedInOrder, Way::ByDivision}) {
        const MiniFrad out = FloatSums(source, way, 1);
        ASSERT_EQ(out.NbRows, 2) << int(way);
        EXPECT_EQ(CellValue<double>(out, 1, 0), 1.0) << int(way);
        EXPECT_EQ(CellValue<double>(out, 1, 1), 2.0) << int(way);
    }
}

// Integer and float sums and counts added while a text key is hashed, in
// every shape a table takes: no rows, one row, values all null, one key for
// every row, many groups, every row a group of its own, null keys and values
// among the others, empty texts, and long texts that share their first bytes
// and differ only in their last ones; with enough rows that the threads take
// many pieces each (the last row's text ending the texts' storage). Each
// group gives what a plain grouping of the same rows gives (the float values
// have few bits, so their plain sums are exact), on one thread and on four.
// One test a shape, so that each runs on its own.
struct HashedShape {
    const char* name;
    int rows;
    int keys;
    int nullKeyEvery;   // 0: none
    int nullValueEvery; // 1: all
    enum Texts { Short, Long, AnyLength } texts = Short;
    int emptyKeyEvery = 0; // 0: none
};

class HashedSums : public testing::TestWithParam<HashedShape> {};

TEST_P(HashedSums, MatchAPlainGrouping)
{
    const HashedShape& shape = GetParam();
    // The text of key number n: names of a few bytes; names whose first 40
    // bytes are the same; or runs of one letter of any length, their number
    // after them, so that texts of one length share their first 16 bytes.
    const auto keyText = [](const HashedShape& shape, unsigned n) {
        switch (shape.texts) {
        case HashedShape::Long: return std::string("a name long enough to run past its head ") + std::to_string(n);
        case HashedShape::AnyLength: return std::string(n % 57, 'x') + std::to_string(n);
        default: return "k" + std::to_string(n);
        }
    };
    struct Group {
        int64_t IntSum = 0;
        double FloatSum = 0;
        int64_t Count = 0;
    };
    std::mt19937 random(21 + static_cast<unsigned>(shape.rows + shape.keys));
    Rows rows;
    std::map<std::string, Group> plain;
    for (int r = 0; r < shape.rows; ++r) {
        const bool nullKey = shape.nullKeyEvery && r % shape.nullKeyEvery == 0;
        const bool emptyKey = shape.emptyKeyEvery && r % shape.emptyKeyEvery == 1;
        const unsigned n = shape.keys ? random() % unsigned(shape.keys) : unsigned(r);
        const std::string key = nullKey ? NullText : emptyKey ? std::string() : keyText(shape, n);
        const bool nullValue = shape.nullValueEvery && r % shape.nullValueEvery == 0;
        const int q = int(random() % 2001) - 1000;
        const float p = float(int(random() % 320001) - 160000) / 16.0f;
        char text[32];
        const char* end = std::to_chars(text, text + sizeof text, p).ptr;
        rows.push_back({key, nullValue ? "NULL" : std::to_string(q),
                        nullValue ? "NULL" : std::string(text, static_cast<size_t>(end - text))});
        Group& g = plain[key];
        if (!nullValue) {
            g.IntSum += q;
            g.FloatSum += double(p);
            ++g.Count;
        }
    }
    MiniFrad source = Table({"k", "q", "p"}, {TypeText, TypeInt, TypeFloat}, rows);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const auto eval = Evaluator();
        eval->NbThreads = threads;
        eval->AddOp(1, "SUM", "");
        eval->AddOp(2, "SUM", "");
        eval->AddOp(2, "COUNT", "");
        MiniFrad out = Output();
        eval->GroupByOps(&source, {0}, &out);
        ASSERT_EQ(out.NbRows, static_cast<int64_t>(plain.size()));
        ASSERT_EQ(Types(out), (std::vector<int32_t>{TypeText, TypeBigInt, TypeBigFloat, TypeBigInt}));
        int64_t g = 0;
        // Names in byte order are the output's order here: none differ
        // by case, and the empty and null texts come first.
        for (const auto& [key, expected] : plain) {
            if (key != NullText) {
                EXPECT_EQ(CellText(out, 0, g), key);
            }
            EXPECT_EQ(CellValue<int64_t>(out, 1, g), expected.IntSum) << key;
            EXPECT_EQ(CellValue<double>(out, 2, g), expected.FloatSum) << key;
            EXPECT_EQ(CellValue<int64_t>(out, 3, g), expected.Count) << key;
            ++g;
        }
        EXPECT_TRUE(eval->Message.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    DFEvalGroupBy, HashedSums,
    testing::Values(HashedShape{"no rows", 0, 1, 0, 0}, HashedShape{"one row", 1, 1, 0, 0},
                    HashedShape{"values all null", 140000, 50, 0, 1}, HashedShape{"one key for every row", 140000, 1, 0, 0},
                    HashedShape{"many groups", 140000, 15000, 0, 0},
                    HashedShape{"more groups than a small key table is made for", 140000, 17000, 0, 0},
                    HashedShape{"every row a group of its own", 60000, 0, 0, 0},
                    HashedShape{"null keys and values among the others", 140000, 300, 13, 7},
                    HashedShape{"empty texts among the others", 140000, 300, 0, 0, HashedShape::Short, 5},
                    HashedShape{"long texts differing only at their ends", 140000, 2000, 0, 0, HashedShape::Long},
                    HashedShape{"texts of every length up to 60", 140000, 3000, 17, 0, HashedShape::AnyLength, 11}),
    [](const testing::TestParamInfo<HashedShape>& info) {
        std::string name;
        bool upper = true;
        for (const char* c = info.param.name; *c; ++c) {
            if (*c == ' ') {
                upper = true;
            } else if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
                upper = false;
            }
        }
        return name;
    });

} // namespace
