// The CPU column sort: orders by type, ties kept in the previous order, the
// filter list renumbered, failures that leave the view, and agreement with a
// plain stable sort on tables large enough to be split over threads.
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEvalCPU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <charconv>
#include <numeric>
#include <random>
#include <set>
#include <regex>

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> SortOnce(ColumnOpsTable& t, int column, int direction = 1)
{
    CEvalCPU eval;
    eval.Sort(t.reader, column, direction);
    return t.SortEntries();
}

// Rows 0 .. n - 1 in a random order.
template <class Random>
std::vector<uint32_t> ShuffledRows(uint32_t n, Random& random)
{
    std::vector<uint32_t> rows(n);
    std::iota(rows.begin(), rows.end(), 0u);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// The view positions a random filter keeps: all but about one in every.
template <class Random>
std::vector<uint32_t> RandomFilter(uint32_t n, unsigned every, Random& random)
{
    std::vector<uint32_t> filter;
    for (uint32_t p = 0; p < n; ++p)
        if (random() % every != 0)
            filter.push_back(p);
    return filter;
}

// The first row of each value, ascending, from an order of all rows sorted by
// less (which ties equal values): the smallest row of each run of ties.
template <class Less>
std::vector<uint32_t> FirstRows(const std::vector<uint32_t>& sorted, Less less)
{
    std::vector<uint32_t> firsts;
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k == 0 || less(sorted[k - 1], sorted[k]))
            firsts.push_back(sorted[k]);
        else
            firsts.back() = std::min(firsts.back(), sorted[k]);
    }
    std::sort(firsts.begin(), firsts.end());
    return firsts;
}

struct SortCase {
    const char* name;
    int32_t type;
    Cells cells;
    std::vector<uint32_t> expected;
};

class SortByType : public testing::TestWithParam<SortCase> {};

TEST_P(SortByType, WritesTheAscendingStableOrder)
{
    const SortCase& c = GetParam();
    ColumnOpsTable t(OneColumn(c.type, c.cells));
    EXPECT_EQ(SortOnce(t, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SortByType,
    testing::Values(
        SortCase{"IntNullFirstTiesInFileOrder", TypeInt, {"3", std::nullopt, "-7", "3"}, {1, 2, 0, 3}},
        SortCase{"TextEmptyFirstPrefixBeforeExtensionCaseBlind", TypeText, {"b", "B", "a", "", "ab"}, {3, 2, 4, 0, 1}},
        // The null text (one zero byte) is a value of its own, after the empty text.
        SortCase{"TextNullAfterEmpty", TypeText, {"a", std::nullopt, "", std::nullopt}, {2, 1, 3, 0}},
        SortCase{"TextFAndfAreOneLetter", TypeText, {"f", "F", "e", "G"}, {2, 0, 1, 3}},
        SortCase{"TextAAndaAreEqual", TypeText, {"a", "A", "Z", "z"}, {0, 1, 2, 3}},
        SortCase{"TextLongPrefixTies", TypeText, {"abcdefghij2", "ABCDEFGHIJ1", "abcdefgh", "abcdefghi"},
                 {2, 3, 1, 0}},
        SortCase{"BigIntAndDatetimeNullFirst", TypeDatetime, {"5", "-1000000000", std::nullopt, "0"}, {2, 1, 3, 0}},
        // Every not-a-number (the null too) sorts first; -0 and 0 are equal.
        SortCase{"FloatNullFirstZerosEqual", TypeFloat, {"1.5", "0", std::nullopt, "-0", "-2"}, {2, 4, 1, 3, 0}},
        SortCase{"BigFloatNullFirst", TypeBigFloat, {"1e300", std::nullopt, "-1e-300", "nan"}, {1, 3, 2, 0}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(CEvalSort, TiesKeepThePreviousOrderWhateverItsDirection)
{
    FradTestTable table;
    table.Columns = {{"A", TypeInt, {"3", std::nullopt, "-7", "3"}, ""}, {"B", TypeInt, {"1", "1", "1", "1"}, ""}};
    ColumnOpsTable t(table);
    ASSERT_EQ(SortOnce(t, 0), (std::vector<uint32_t>{1, 2, 0, 3}));
    t.Record(-1, false);
    // All of B is equal: the order by A (ascending, as stored) stays.
    EXPECT_EQ(SortOnce(t, 1, 1), (std::vector<uint32_t>{1, 2, 0, 3}));
}

TEST(CEvalSort, SortingOneColumnAfterAnotherGivesAMultiKeyOrder)
{
    FradTestTable table;
    table.Columns = {{"A", TypeText, {"x", "y", "x", "y", "x"}, ""}, {"B", TypeInt, {"5", "4", "3", "2", "1"}, ""}};
    ColumnOpsTable t(table);
    ASSERT_EQ(SortOnce(t, 1), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    t.Record(1, false);
    // By A, then B within equal A.
    EXPECT_EQ(SortOnce(t, 0), (std::vector<uint32_t>{4, 2, 0, 3, 1}));
    // The backup holds the order the second sort started from.
    EXPECT_EQ(ColumnOpsTable::Entries(ReadFile(t.folder / "temp" / "Sheet1.cSort")),
              (std::vector<uint32_t>{4, 3, 2, 1, 0}));
}

// However ".cSort" stands when a sort starts over a previous order, the
// backup ends holding that order in a plain file of its own, and a failed
// sort leaves both files holding it.
TEST(CEvalSort, TheBackupKeepsTheOrderTheSortStartedFrom)
{
    enum class Before { Plain, SymbolicLink, FailedSort };
    const std::pair<const char*, Before> cases[] = {
        {"plain file", Before::Plain}, {"symbolic link", Before::SymbolicLink}, {"after a failed sort", Before::FailedSort}};
    for (const auto& [label, before] : cases) {
        SCOPED_TRACE(label);
        FradTestTable table;
        table.Columns = {{"A", TypeInt, {"5", "4", "3", "2", "1"}, ""}, {"B", TypeInt, {"2", "9", "2", "0", "7"}, ""}};
        ColumnOpsTable t(table);
        const fs::path backup = t.folder / "temp" / "Sheet1.cSort";
        const std::vector<uint32_t> first = {4, 3, 2, 1, 0};
        ASSERT_EQ(SortOnce(t, 0), first);
        if (before == Before::SymbolicLink) {
            fs::rename(t.SortPath(), t.folder / "order.bin");
            fs::create_symlink("order.bin", t.SortPath());
        }
        t.Record(1, false);
        if (before == Before::FailedSort) {
            // A folder at the new order's temporary name makes its write fail.
            fs::create_directory(t.folder / "Sheet1.cSort.tmp");
            {
                StdoutCapture out;
                CEvalCPU eval;
                eval.Sort(t.reader, 1, 1);
            }
            EXPECT_EQ(t.SortEntries(), first);
            EXPECT_EQ(ColumnOpsTable::Entries(ReadFile(backup)), first);
            fs::remove(t.folder / "Sheet1.cSort.tmp");
            t.Record(1, false);
        }
        // By B, ties in the order by A.
        EXPECT_EQ(SortOnce(t, 1), (std::vector<uint32_t>{3, 2, 0, 4, 1}));
        EXPECT_EQ(ColumnOpsTable::Entries(ReadFile(backup)), first);
        EXPECT_FALSE(fs::is_symlink(backup));
        EXPECT_FALSE(fs::is_symlink(t.SortPath()));
        EXPECT_FALSE(fs::equivalent(backup, t.SortPath()));
        EXPECT_FALSE(fs::exists(t.folder / "temp" / "Sheet1.cSort.tmp"));
        if (before == Before::SymbolicLink) {
            EXPECT_EQ(ColumnOpsTable::Entries(ReadFile(t.folder / "order.bin")), first);
        }
    }
}

TEST(CEvalSort, AFilterListFollowsItsRowsIntoTheNewOrder)
{
    ColumnOpsTable t(WithView(OneColumn(TypeInt, {"5", "4", "3", "2", "1"}), {}, 0, {0, 3}, true));
    EXPECT_EQ(SortOnce(t, 0), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{1, 4}));
    t.Record(1, true);
    EXPECT_EQ(t.ViewRows(), (std::vector<int64_t>{3, 0}));
}

TEST(CEvalSort, ASortedAndFilteredTableResortsWithTheSameRowsVisible)
{
    // Sorted by A descending in the view; filter shows positions 1, 2, 4.
    FradTestTable table;
    table.Columns = {{"A", TypeInt, {"10", "20", "30", "40", "50"}, ""}, {"B", TypeText, {"e", "d", "c", "b", "a"}, ""}};
    ColumnOpsTable t(WithView(table, {0, 1, 2, 3, 4}, -1, {1, 2, 4}, true));
    const auto before = t.ViewRows();
    CEvalCPU eval;
    eval.Sort(t.reader, 1, 1);
    const auto filter = t.FilterEntries();
    EXPECT_EQ(filter.size(), 3u);
    EXPECT_TRUE(std::is_sorted(filter.begin(), filter.end()));
    EXPECT_EQ(std::adjacent_find(filter.begin(), filter.end()), filter.end());
    t.Record(1, true);
    auto after = t.ViewRows();
    auto sortedBefore = before;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, sortedBefore);
    EXPECT_EQ(t.ViewRows(), (std::vector<int64_t>{4, 2, 1})); // a, c, d
}

TEST(CEvalSort, NothingToSortLeavesTheFilesAndStillTracesTheTimingLine)
{
    struct Case {
        const char* name;
        FradTestTable table;
    };
    const std::vector<Case> cases = {
        {"null column", OneColumn(TypeNull, {std::nullopt, std::nullopt})},
        {"drop column", OneColumn(TypeDrop, {std::nullopt, std::nullopt, std::nullopt})},
    };
    for (const Case& c : cases) {
        ColumnOpsTable t(WithView(c.table, {}, 0, {}, false));
        const std::string sortBefore = ReadFile(t.SortPath());
        tarvo::test::DebugTraceCapture traces;
        StdoutCapture out;
        CEvalCPU eval;
        eval.Sort(t.reader, 0, 1);
        const std::string printed = traces.Text();
        EXPECT_EQ(ReadFile(t.SortPath()), sortBefore) << c.name;
        EXPECT_NE(printed.find(std::string(" Rows: ") + std::to_string(c.table.RowCount()) + " Execution time: "),
                  std::string::npos)
            << c.name << printed;
    }
}

TEST(CEvalSort, TracesItsTimingLineAndStoresTheCpuTime)
{
    ColumnOpsTable t(OneColumn(TypeInt, {"2", "1"}));
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    CEvalCPU eval;
    eval.Sort(t.reader, 0, -1);
    const std::string traced = traces.Text();
    EXPECT_TRUE(std::regex_search(
        traced, std::regex(R"(--- CEvalCPU::Sort: Column: 0 Direction: -1 Rows: 2 Execution time: [0-9.e+-]+ ms\n)")))
        << traced;
    EXPECT_EQ(out.Text(), "") << "the timing line is a trace, not a console line";
    EXPECT_GT(eval.m_TimeCPU, 0.0);
    EXPECT_EQ(eval.m_TimeGPU, 0.0);
    EXPECT_FALSE(eval.m_Status);
    EXPECT_TRUE(eval.m_StatusMessage.empty());
}

// A folder where one of the two new files would be written makes that write
// fail: the old order and filter stay, and the other new file is not left.
TEST(CEvalSort, AFailedWriteLeavesTheOldOrderAndFilter)
{
    struct Case {
        const char* blocked; // the temporary name taken by a folder
        const char* printed;
        const char* notLeft;
    };
    const Case cases[] = {{"Sheet1.cFilt.tmp", "[Error] CEvalCPU::Sort - ", "Sheet1.cSort.tmp"},
                          {"Sheet1.cSort.tmp", "[Error] CEvalCPU::Sort - cannot create ", "Sheet1.cFilt.tmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        ColumnOpsTable t(WithView(OneColumn(TypeInt, {"5", "4", "3"}), {}, 0, {0, 2}, true));
        fs::create_directory(t.folder / c.blocked);
        std::string printed;
        {
            StdoutCapture out;
            CEvalCPU eval;
            eval.Sort(t.reader, 0, 1);
            printed = out.Text();
        }
        EXPECT_NE(printed.find(c.printed), std::string::npos);
        EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{0, 2}));
        EXPECT_FALSE(fs::exists(t.folder / c.notLeft));
    }
}

TEST(CEvalSort, DamagedIndexFilesAreRefusedOrRepaired)
{
    // A filter entry past the last row: refused, nothing written.
    {
        ColumnOpsTable t(WithView(OneColumn(TypeInt, {"2", "1"}), {}, 0, {0, 7}, true));
        StdoutCapture out;
        CEvalCPU eval;
        eval.Sort(t.reader, 0, 1);
        EXPECT_NE(out.Text().find("[Error] CEvalCPU::Sort - "), std::string::npos);
        EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{0, 1}));
    }
    // A previous order that repeats a row: sorted again from file order.
    {
        ColumnOpsTable t(WithView(OneColumn(TypeInt, {"2", "1", "3"}), {1, 1, 0}, 1, {}, false));
        StdoutCapture out;
        CEvalCPU eval;
        eval.Sort(t.reader, 0, 1);
        EXPECT_NE(out.Text().find("sorting from file order"), std::string::npos);
        EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{1, 0, 2}));
    }
    // A text cell pointing past the text file: refused.
    {
        ColumnOpsTable t(OneColumn(TypeText, {"ab", "c"}));
        std::string tile = ReadFile(t.folder / "Sheet1.cTile");
        const uint64_t far = 1000;
        std::memcpy(tile.data() + 8, &far, 8);
        WriteFile(t.folder / "Sheet1.cTile", tile);
        t.reader.Connect(&t.source);
        StdoutCapture out;
        CEvalCPU eval;
        eval.Sort(t.reader, 0, 1);
        EXPECT_NE(out.Text().find("outside the text file"), std::string::npos);
        EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{0, 1}));
    }
}

// Large enough for the parallel path (pieces of 64 Ki records), small enough
// for the sanitizer build.
class ParallelSortAgreement : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = TPOOL;
        pool_ = std::make_unique<ch_ThreadPool>(4);
        SetTPOOL(pool_.get());
    }
    void TearDown() override
    {
        SetTPOOL(previous_);
    }
    ch_ThreadPool* previous_ = nullptr;
    std::unique_ptr<ch_ThreadPool> pool_;
};

// The same on a pool of four, one test a value of the parameter.
template <class T>
class ParallelSortWith : public ParallelSortAgreement, public testing::WithParamInterface<T> {};
class FewDistinctValues : public ParallelSortWith<unsigned> {};
class ManyTextsInRuns : public ParallelSortWith<uint32_t> {};
// Rows, whether the work sizes are the small ones, and whether top-byte
// buckets of more than four records are placed by their next byte first.
struct RangeSortRows {
    uint32_t rows;
    bool smallSizes;
    bool smallBuckets = false;
};
void PrintTo(const RangeSortRows& p, std::ostream* out)
{
    *out << p.rows << (p.smallSizes ? " rows, small sizes" : " rows") << (p.smallBuckets ? ", small buckets" : "");
}
class BigIntsAndDateTimes : public ParallelSortWith<RangeSortRows> {};

TEST_F(ParallelSortAgreement, MatchesAStableSortOfTheValues)
{
    const uint32_t n = 150000;
    std::mt19937 random(7);
    Cells ints, doubles, texts;
    std::vector<int64_t> intValues(n);
    std::vector<double> doubleValues(n);
    std::vector<std::string> textValues(n);
    for (uint32_t i = 0; i < n; ++i) {
        intValues[i] = int64_t(random() % 2000) - 1000; // many ties
        ints.push_back(std::to_string(intValues[i]));
        doubleValues[i] = double(int(random() % 100000) - 50000) / 7.0;
        char buffer[64];
        auto res = std::to_chars(buffer, buffer + 64, doubleValues[i]);
        doubles.push_back(std::string(buffer, res.ptr));
        std::string text;
        for (uint32_t k = 0, len = random() % 12; k < len; ++k)
            text += "aAbBfF z"[random() % 8];
        textValues[i] = text;
        texts.push_back(text);
    }
    FradTestTable table;
    table.Columns = {{"I", TypeInt, ints, ""}, {"D", TypeBigFloat, doubles, ""}, {"T", TypeText, texts, ""}};
    ColumnOpsTable t(table);
    auto expect = [&](auto less) {
        std::vector<uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    };
    EXPECT_EQ(SortOnce(t, 0), expect([&](uint32_t a, uint32_t b) { return intValues[a] < intValues[b]; }));
    t.Record(0, false); // back to file order for the next column
    EXPECT_EQ(SortOnce(t, 1), expect([&](uint32_t a, uint32_t b) { return doubleValues[a] < doubleValues[b]; }));
    const unsigned char* w = AppCore::Tools::ascii_map_no_case;
    t.Record(0, false);
    EXPECT_EQ(SortOnce(t, 2), expect([&](uint32_t a, uint32_t b) {
                  return std::lexicographical_compare(
                      textValues[a].begin(), textValues[a].end(), textValues[b].begin(), textValues[b].end(),
                      [&](char x, char y) { return w[(unsigned char)x] < w[(unsigned char)y]; });
              }));
}

// Texts of few values (case variants, nulls and empty texts among them)
// seen through a shuffled previous order with a filter on, and integers of a
// narrow range: the sort writes exactly the plain stable sort of the rows in
// the previous order, and the filter keeps its rows.
TEST_P(FewDistinctValues, SortAsAPlainStableSortOfThePreviousOrder)
{
    const unsigned distinct = GetParam();
    static const std::vector<std::string> words = {"a", "A", "ab", "Ab", "aB", "", "b", "B", "abcdefghij",
                                                   "ABCDEFGHIJ", "abcdefghiJ", "abcdefghi", "-1", "#", "a b"};
    const unsigned char* w = AppCore::Tools::ascii_map_no_case;
    // Past the rows whose texts are sampled first; the most distinct values
    // still gathered by hashing.
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t n = 6250;
    std::mt19937 random(distinct);
    Cells texts(n), ints(n);
    std::vector<std::string> textOf(n);
    std::vector<int64_t> intOf(n);
    for (uint32_t r = 0; r < n; ++r) {
        const unsigned pick = random() % distinct;
        if (pick % 17 != 3) { // else null, stored as one zero byte
            texts[r] = words[pick % words.size()] + (pick < words.size() ? "" : std::to_string(pick / words.size()));
            textOf[r] = *texts[r];
        } else {
            textOf[r] = std::string(1, '\0');
        }
        intOf[r] = int64_t(pick) * 3 - 500;
        ints[r] = std::to_string(intOf[r]);
    }
    const std::vector<uint32_t> previous = ShuffledRows(n, random);
    const std::vector<uint32_t> filter = RandomFilter(n, 3, random);
    FradTestTable table;
    table.Columns = {{"T", TypeText, texts, ""}, {"I", TypeInt, ints, ""}};
    auto expect = [&](auto less) {
        std::vector<uint32_t> order = previous;
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    };
    const std::vector<uint32_t> byText = expect([&](uint32_t a, uint32_t b) {
        return std::lexicographical_compare(textOf[a].begin(), textOf[a].end(), textOf[b].begin(), textOf[b].end(),
                                            [&](char x, char y) { return w[(unsigned char)x] < w[(unsigned char)y]; });
    });
    const std::vector<uint32_t> byInt = expect([&](uint32_t a, uint32_t b) { return intOf[a] < intOf[b]; });
    std::vector<uint32_t> visible;
    for (uint32_t p : filter)
        visible.push_back(previous[p]);
    std::sort(visible.begin(), visible.end());
    ColumnOpsTable t(WithView(std::move(table), previous, 1, filter, true));
    const ColumnOpsTable::ViewFiles view = t.KeepView();
    for (const int column : {0, 1}) {
        t.PutBack(view);
        EXPECT_EQ(SortOnce(t, column), column == 0 ? byText : byInt);
        const std::vector<uint32_t> order = t.SortEntries();
        std::vector<uint32_t> kept;
        for (uint32_t p : t.FilterEntries())
            kept.push_back(order[p]);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, visible);
    }
}

INSTANTIATE_TEST_SUITE_P(ParallelSortAgreement, FewDistinctValues, testing::Values(3u, 60u, 94u));

// A previous order checked in pieces on threads: a row named twice within a
// piece or by two pieces, or a row past the table, is found wherever it is,
// and the sort starts again from file order.
TEST_F(ParallelSortAgreement, ADamagedPreviousOrderOfManyRowsIsFoundAndDropped)
{
    const uint32_t n = 200000;
    std::mt19937 random(5);
    Cells cells(n);
    std::vector<int64_t> values(n);
    for (uint32_t r = 0; r < n; ++r) {
        values[r] = int64_t(random() % 1000);
        cells[r] = std::to_string(values[r]);
    }
    std::vector<uint32_t> shuffled(n);
    std::iota(shuffled.begin(), shuffled.end(), 0u);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<uint32_t> fromFileOrder(n);
    std::iota(fromFileOrder.begin(), fromFileOrder.end(), 0u);
    std::stable_sort(fromFileOrder.begin(), fromFileOrder.end(),
                     [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
    struct Damage {
        const char* name;
        uint32_t position;
        uint32_t row; // written at position
    };
    const Damage damages[] = {{"a row twice in one piece", 1, shuffled[0]},
                              {"a row in the first and the last piece", n - 1, shuffled[0]},
                              {"a row past the table", n / 2, n}};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint32_t> previous = shuffled;
        previous[damage.position] = damage.row;
        ColumnOpsTable t(WithView(OneColumn(TypeInt, cells), previous, 1, {}, false));
        std::string printed;
        {
            StdoutCapture out;
            CEvalCPU eval;
            eval.Sort(t.reader, 0, 1);
            printed = out.Text();
        }
        EXPECT_NE(printed.find("not an order of the table's rows; sorting from file order"), std::string::npos);
        EXPECT_EQ(t.SortEntries(), fromFileOrder);
    }
}

// Texts of few values over enough rows that each thread takes several
// pieces in turn: a text a thread met in an earlier piece comes back in a
// later one, a case variant and a text of one row appear only in the last
// pieces, and two threads meet the same texts. The sort writes the plain
// stable sort of the rows by case-blind weights; the dedup keeps the first
// row of each case-blind text. Two threads and five pieces: the fewest rows
// that give each thread more than one piece of the sort's.
TEST_F(ParallelSortAgreement, TextsOfFewValuesTakenInManyPiecesPerThread)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    ch_ThreadPool two(1);
    SetTPOOL(&two);
    const uint32_t n = uint32_t(5 * ColumnCells::CurrentWorkSizes().Piece) + 19;
    const unsigned char* w = AppCore::Tools::ascii_map_no_case;
    for (const unsigned distinct : {2u, 700u}) {
        SCOPED_TRACE(testing::Message() << distinct << " values");
        std::mt19937 random(distinct + 3);
        Cells cells(n);
        std::vector<std::string> folded(n);
        for (uint32_t r = 0; r < n; ++r) {
            std::string text = "code " + std::to_string(random() % distinct);
            if (r > n - 100 && r % 7 == 0)
                text[0] = 'C'; // a case variant, only in the last piece
            if (r == n - 2)
                text = "a text of one row";
            cells[r] = text;
            for (char& c : text)
                c = static_cast<char>(w[static_cast<unsigned char>(c)]);
            folded[r] = text;
        }
        std::vector<uint32_t> expected(n);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return folded[a] < folded[b]; });
        std::vector<uint32_t> firsts;
        std::map<std::string, uint32_t> seen;
        for (uint32_t r = 0; r < n; ++r)
            if (seen.emplace(folded[r], r).second)
                firsts.push_back(r);
        StdoutCapture quiet;
        {
            ColumnOpsTable t(OneColumn(TypeText, cells));
            EXPECT_EQ(SortOnce(t, 0), expected);
        }
        {
            ColumnOpsTable t(OneColumn(TypeText, cells));
            CEvalCPU eval;
            eval.Dedup(t.reader, 0);
            EXPECT_EQ(t.FilterEntries(), firsts);
        }
    }
    SetTPOOL(pool_.get());
}

// Many distinct texts that come in runs of repeats, and in runs of distinct
// texts: a sample of short runs of rows sees the first as few texts, the
// gathering of the texts stops at its limit and the sort of all rows takes
// over; the second is seen as many from the start. Either way the sort writes
// the plain stable sort by case-blind weights, from file order and from a
// previous order, and the dedup keeps the first row of each text.
TEST_P(ManyTextsInRuns, SortAsAPlainStableSort)
{
    const uint32_t repeat = GetParam();
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    // Just past where the texts are sampled first.
    const uint32_t n = uint32_t(8 * ColumnCells::CurrentWorkSizes().TextSample) + 279;
    const unsigned char* w = AppCore::Tools::ascii_map_no_case;
    std::mt19937 random(repeat + 17);
    // Texts in descending order of their numbers, so the sort moves rows.
    Cells cells(n);
    std::vector<std::string> folded(n);
    for (uint32_t r = 0; r < n; ++r) {
        const uint32_t number = (n - 1 - r) / repeat;
        std::string text = (random() % 2 ? "Item " : "item ") + std::to_string(1000000 + number);
        cells[r] = text;
        for (char& c : text)
            c = static_cast<char>(w[static_cast<unsigned char>(c)]);
        folded[r] = text;
    }
    auto byText = [&](uint32_t a, uint32_t b) { return folded[a] < folded[b]; };
    std::vector<uint32_t> expected(n);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), byText);
    std::vector<uint32_t> shuffled(n);
    std::iota(shuffled.begin(), shuffled.end(), 0u);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<uint32_t> fromShuffled = shuffled;
    std::stable_sort(fromShuffled.begin(), fromShuffled.end(), byText);
    std::vector<uint32_t> firsts;
    std::set<std::string> seen;
    for (uint32_t r = 0; r < n; ++r)
        if (seen.insert(folded[r]).second)
            firsts.push_back(r);
    StdoutCapture quiet;
    {
        ColumnOpsTable t(OneColumn(TypeText, cells));
        EXPECT_EQ(SortOnce(t, 0), expected);
    }
    {
        ColumnOpsTable t(WithView(OneColumn(TypeText, cells), shuffled, 1, {}, false));
        EXPECT_EQ(SortOnce(t, 0), fromShuffled);
    }
    {
        ColumnOpsTable t(OneColumn(TypeText, cells));
        CEvalCPU eval;
        eval.Dedup(t.reader, 0);
        EXPECT_EQ(t.FilterEntries(), firsts);
    }
}

INSTANTIATE_TEST_SUITE_P(ParallelSortAgreement, ManyTextsInRuns, testing::Values(1u, 4u, 40u));

// Keys of few values over enough rows that the counting takes many pieces,
// more than the threads, each taken by whichever thread is free: the sort is
// the stable one, nulls (the smallest integer) first, from file order and
// from a shuffled previous order; the dedup keeps the first row of each
// value. Two threads and three pieces of 2^16 rows.
TEST_F(ParallelSortAgreement, CountedKeysOverManyPiecesKeepTheStableOrder)
{
    ch_ThreadPool two(1);
    SetTPOOL(&two);
    const uint32_t n = 3 * 65536 + 123;
    std::mt19937 random(3);
    Cells cells(n);
    std::vector<int64_t> values(n);
    std::vector<uint32_t> firsts;
    std::set<int64_t> seen;
    for (uint32_t i = 0; i < n; ++i) {
        values[i] = int64_t(random() % 1000) - 500;
        if (random() % 50 == 0)
            values[i] = INT32_MIN;
        else
            cells[i] = std::to_string(values[i]);
        if (seen.insert(values[i]).second)
            firsts.push_back(i);
    }
    ColumnOpsTable t(OneColumn(TypeInt, cells));
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
    EXPECT_EQ(SortOnce(t, 0), order);
    // From a shuffled previous order, equal keys keep their order in it.
    std::vector<uint32_t> shuffled(n);
    std::iota(shuffled.begin(), shuffled.end(), 0u);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    ColumnOpsTable viewed(WithView(OneColumn(TypeInt, cells), shuffled, 1, {}, false));
    std::vector<uint32_t> again = shuffled;
    std::stable_sort(again.begin(), again.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
    EXPECT_EQ(SortOnce(viewed, 0), again);

    ColumnOpsTable fresh(OneColumn(TypeInt, cells));
    StdoutCapture quiet;
    CEvalCPU eval;
    eval.Dedup(fresh.reader, 0);
    EXPECT_EQ(fresh.FilterEntries(), firsts);
    SetTPOOL(pool_.get());
}

TEST_F(ParallelSortAgreement, DedupKeepsTheFirstRowOfEachValue)
{
    const uint32_t n = 120000;
    std::mt19937 random(11);
    Cells cells;
    std::vector<uint32_t> firsts;
    std::map<int, uint32_t> seen;
    for (uint32_t i = 0; i < n; ++i) {
        const int value = int(random() % 5000);
        cells.push_back(std::to_string(value));
        if (seen.emplace(value, i).second)
            firsts.push_back(i);
    }
    ColumnOpsTable t(OneColumn(TypeInt, cells));
    StdoutCapture quiet;
    CEvalCPU eval;
    eval.Dedup(t.reader, 0);
    EXPECT_EQ(t.FilterEntries(), firsts);
}

// Keys over a wide span (64-bit integers over their whole range, doubles from
// tiny to huge of either sign, 32-bit integers, 64-bit ones of -1e9 .. 1e9),
// with repeats, nulls and both zeros, seen through a shuffled previous order and a filter, on enough rows
// to be placed by their top bytes first; and keys crowded into a corner of
// their span, which that refuses: each sort writes exactly the plain stable
// sort, and the dedup keeps the first row of each value.
TEST_F(ParallelSortAgreement, WideKeysOfManyRowsSortAsAPlainStableSort)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint64_t spreadRows = ColumnCells::CurrentWorkSizes().SpreadRows;
    // A fifth filtered out leaves a little more than the fewest spread rows.
    const uint32_t n = uint32_t(spreadRows * 335 / 262);
    std::mt19937_64 random(23);
    std::vector<std::optional<int64_t>> big(n), crowded(n), small(n), id(n);
    std::vector<std::optional<double>> real(n);
    for (uint32_t r = 0; r < n; ++r) {
        // About one value in three repeats an earlier one.
        const uint32_t from = r > 0 && random() % 3 == 0 ? uint32_t(random() % r) : r;
        if (from != r) {
            big[r] = big[from], crowded[r] = crowded[from], small[r] = small[from], real[r] = real[from];
            id[r] = id[from];
            continue;
        }
        // Never null: an id of -1e9 .. 1e9 spans 32 bits.
        id[r] = static_cast<int64_t>(random() % 2000000001) - 1000000000;
        if (random() % 50 == 0)
            continue; // null in every other column
        big[r] = static_cast<int64_t>(random());
        crowded[r] = random() % 10 == 0 ? static_cast<int64_t>(random() >> 1) : int64_t(random() % 5000);
        small[r] = static_cast<int32_t>(random() >> 32);
        const double magnitude = std::ldexp(double(random() % 1000000) + 1, int(random() % 600) - 300);
        real[r] = random() % 40 == 0 ? (random() % 2 ? 0.0 : -0.0) : (random() % 2 ? magnitude : -magnitude);
    }
    auto cellsOf = [&](const auto& values) {
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r)
            if (values[r]) {
                char buffer[64];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, *values[r]).ptr;
                cells[r] = std::string(buffer, end);
            }
        return cells;
    };
    FradTestTable table;
    table.Columns = {{"Big", TypeBigInt, cellsOf(big), ""},
                     {"Crowded", TypeBigInt, cellsOf(crowded), ""},
                     {"Small", TypeInt, cellsOf(small), ""},
                     {"Real", TypeBigFloat, cellsOf(real), ""},
                     {"Id", TypeBigInt, cellsOf(id), ""}};
    const std::vector<uint32_t> previous = ShuffledRows(n, random);
    const std::vector<uint32_t> filter = RandomFilter(n, 5, random);
    // The fewest rows that are placed by their top bytes first.
    ASSERT_GE(filter.size(), spreadRows);
    // Nulls first, then the values; the two zeros are one value.
    auto nullsFirst = [](const auto& values) {
        return [&values](uint32_t a, uint32_t b) { return values[b] && (!values[a] || *values[a] < *values[b]); };
    };
    auto sorted = [&](auto less) {
        std::vector<uint32_t> order = previous;
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> order, dedup;
    };
    auto sortedAndFirsts = [&](const char* name, auto less) {
        Case c{name, sorted(less), {}};
        c.dedup = FirstRows(c.order, less);
        return c;
    };
    const Case cases[] = {
        sortedAndFirsts("full-range 64-bit integers", nullsFirst(big)),
        sortedAndFirsts("crowded 64-bit integers", nullsFirst(crowded)),
        sortedAndFirsts("32-bit integers", nullsFirst(small)),
        {"doubles", sorted(nullsFirst(real)), {}},
        sortedAndFirsts("64-bit integers over a span of 32 bits", nullsFirst(id)),
    };
    // Each column sorted from the same view, and deduplicated from file order.
    ColumnOpsTable plain(table);
    ColumnOpsTable t(WithView(std::move(table), previous, 1, filter, true));
    const ColumnOpsTable::ViewFiles view = t.KeepView(), fileOrder = plain.KeepView();
    for (int column = 0; column < 5; ++column) {
        const Case& c = cases[column];
        SCOPED_TRACE(c.name);
        t.PutBack(view);
        // Compared whole: a difference in thousands of entries is not worth printing.
        EXPECT_TRUE(SortOnce(t, column) == c.order) << "sort";
        if (c.dedup.empty())
            continue; // a null double is not-a-number, which equals nothing
        plain.PutBack(fileOrder);
        CEvalCPU eval;
        eval.Dedup(plain.reader, column);
        EXPECT_TRUE(plain.FilterEntries() == c.dedup) << "dedup";
    }
}

// Keys that need three bytes or more on enough rows to be placed by their top
// byte, whose order is then written over the sort's own records: from the
// smallest such table up, on one thread and on four, with nulls and runs of
// one value among them, and a previous order to keep ties in; and 64-bit
// integers without nulls over a span of three and of four bytes, whose
// buckets are sorted a byte per pass. Each sort writes exactly the plain
// stable sort.
TEST(CEvalSortWideKeys, TheOrderWrittenOverItsRecordsIsThePlainStableSort)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t spreadRows = uint32_t(ColumnCells::CurrentWorkSizes().SpreadRows);
    struct Case {
        const char* name;
        uint32_t rows;
        unsigned threads;
        int tieEvery; // a row in tieEvery repeats an earlier row's value
    };
    const Case cases[] = {
        {"the fewest rows placed by top byte, one thread", spreadRows, 1, 0},
        {"the fewest rows placed by top byte, four threads", spreadRows, 4, 0},
        {"an odd count with ties, one thread", spreadRows + 1, 1, 3},
        {"an odd count with ties, four threads", spreadRows + 1, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch_ThreadPool* const before = TPOOL;
        std::unique_ptr<ch_ThreadPool> pool;
        if (c.threads > 1) {
            pool = std::make_unique<ch_ThreadPool>(c.threads - 1);
            SetTPOOL(pool.get());
        } else {
            SetTPOOL(nullptr);
        }
        const uint32_t n = c.rows;
        std::mt19937_64 random(n + c.threads);
        std::vector<std::optional<int64_t>> big(n), id(n), id3(n);
        std::vector<std::optional<int32_t>> small(n);
        for (uint32_t r = 0; r < n; ++r) {
            if (c.tieEvery && r > 0 && random() % c.tieEvery == 0) {
                const uint32_t from = uint32_t(random() % r);
                big[r] = big[from], small[r] = small[from], id[r] = id[from], id3[r] = id3[from];
                continue;
            }
            id[r] = static_cast<int64_t>(random() % 2000000001) - 1000000000;
            id3[r] = int64_t(5000000000000) + static_cast<int64_t>(random() % (1u << 24));
            if (random() % 97 == 0)
                continue; // null
            big[r] = static_cast<int64_t>(random());
            small[r] = static_cast<int32_t>(random() >> 32);
        }
        auto cellsOf = [&](const auto& values) {
            Cells cells(n);
            for (uint32_t r = 0; r < n; ++r)
                if (values[r])
                    cells[r] = std::to_string(*values[r]);
            return cells;
        };
        FradTestTable table;
        table.Columns = {{"Big", TypeBigInt, cellsOf(big), ""},
                         {"Small", TypeInt, cellsOf(small), ""},
                         {"Id", TypeBigInt, cellsOf(id), ""},
                         {"Id3", TypeBigInt, cellsOf(id3), ""}};
        std::vector<uint32_t> previous(n);
        std::iota(previous.begin(), previous.end(), 0u);
        std::shuffle(previous.begin(), previous.end(), random);
        auto sorted = [&](const auto& values) {
            std::vector<uint32_t> order = previous;
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return values[b] && (!values[a] || *values[a] < *values[b]);
            });
            return order;
        };
        const std::vector<uint32_t> expected[] = {sorted(big), sorted(small), c.tieEvery ? sorted(id) : previous,
                                                  c.tieEvery ? sorted(id3) : previous};
        // The spans without nulls on the tables with ties; each column
        // sorted from the same previous order.
        ColumnOpsTable t(WithView(std::move(table), previous, 1, {}, false));
        const ColumnOpsTable::ViewFiles view = t.KeepView();
        for (int column = 0; column < (c.tieEvery ? 4 : 2); ++column) {
            t.PutBack(view);
            const std::vector<uint32_t> order = SortOnce(t, column);
            ASSERT_EQ(order.size(), n) << "column " << column;
            // Compared whole, then the first difference named.
            if (order != expected[column]) {
                const auto at = std::mismatch(order.begin(), order.end(), expected[column].begin()).first - order.begin();
                ADD_FAILURE() << "column " << column << " differs first at entry " << at << ": " << order[at]
                              << " where " << expected[column][at];
            }
        }
        SetTPOOL(before);
    }
}

// 64-bit integers and date-times sorted over the range they hold: nulls set
// apart below it, and the values' distances from the smallest divided by the
// largest unit they share (days, seconds, milliseconds of nanoseconds), of
// any width, a byte the same in every key taking no pass. On tables sorted
// by record, counted and placed by top byte, through a shuffled
// previous order, the sort writes exactly the plain stable sort (nulls
// first) and the dedup keeps the first row of each value.
TEST_P(BigIntsAndDateTimes, SortOverTheirOwnRange)
{
    const uint32_t n = GetParam().rows;
    std::optional<ColumnCells::ScopedWorkSizes> sizes;
    if (GetParam().smallSizes) {
        ColumnCells::WorkSizes small = SmallWorkSizes();
        if (GetParam().smallBuckets)
            small.BucketRecords = 4;
        sizes.emplace(small);
    }
    constexpr int64_t kSecond = 1000000000, kDay = 86400 * kSecond;
    struct Case {
        const char* name;
        int32_t type;
        int nullEvery; // a row in nullEvery is null; 0: none
        std::function<int64_t(std::mt19937_64&)> value;
    };
    const Case cases[] = {
        {"ids of +-1e9 with nulls", TypeBigInt, 20,
         [](std::mt19937_64& r) { return int64_t(r() % 2000000001) - 1000000000; }},
        {"negative values with nulls", TypeBigInt, 7, [](std::mt19937_64& r) { return -int64_t(r() % 5000) - 1; }},
        {"multiples of a thousand with nulls", TypeBigInt, 9,
         [](std::mt19937_64& r) { return (int64_t(r() % 2000001) - 1000000) * 1000; }},
        {"a single value", TypeBigInt, 0, [](std::mt19937_64&) { return int64_t(-42); }},
        {"a single value and nulls", TypeDatetime, 3, [](std::mt19937_64&) { return 7 * kDay; }},
        {"full-range values with nulls", TypeBigInt, 11, [](std::mt19937_64& r) { return int64_t(r()); }},
        {"a low byte the same in every value", TypeBigInt, 29,
         [](std::mt19937_64& r) { return int64_t(r() % (uint64_t(1) << 40)) * 256 + 7; }},
        {"dates with nulls", TypeDatetime, 13,
         [=](std::mt19937_64& r) { return (int64_t(r() % 36525) - 18262) * kDay; }},
        {"dates without nulls", TypeDatetime, 0,
         [=](std::mt19937_64& r) { return (int64_t(r() % 3650) + 10000) * kDay; }},
        {"whole seconds with nulls", TypeDatetime, 17,
         [=](std::mt19937_64& r) { return (int64_t(r() % 946080000) - 473040000) * kSecond; }},
        {"milliseconds before 1970", TypeDatetime, 5,
         [=](std::mt19937_64& r) { return -int64_t(r() % 100000000000) * 1000000; }},
        {"odd nanoseconds with nulls", TypeDatetime, 19,
         [=](std::mt19937_64& r) { return (int64_t(r() % 946080000) - 473040000) * kSecond + int64_t(r() % 500) * 2 + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " rows");
        std::mt19937_64 random(n);
        std::vector<std::optional<int64_t>> values(n);
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r) {
            if (r > 0 && random() % 4 == 0)
                values[r] = values[random() % r]; // ties
            else if (!c.nullEvery || random() % c.nullEvery != 0)
                values[r] = c.value(random);
            if (values[r])
                cells[r] = std::to_string(*values[r]);
        }
        FradTestTable table;
        table.Columns = {{"V", c.type, cells, ""}};
        const std::vector<uint32_t> previous = ShuffledRows(n, random);
        const auto less = [&values](uint32_t a, uint32_t b) {
            return values[b] && (!values[a] || *values[a] < *values[b]);
        };
        std::vector<uint32_t> expected = previous;
        std::stable_sort(expected.begin(), expected.end(), less);
        ColumnOpsTable t(WithView(table, previous, 1, {}, false));
        EXPECT_TRUE(SortOnce(t, 0) == expected) << "sort";

        const std::vector<uint32_t> firsts = FirstRows(expected, less);
        ColumnOpsTable plain(table);
        CEvalCPU eval;
        eval.Dedup(plain.reader, 0);
        EXPECT_TRUE(plain.FilterEntries() == firsts) << "dedup";
    }
}

// The sort hands its order to the file as it finishes it where it sorts
// part by part (wide keys placed by their top byte), else writes it whole:
// on one thread and on eight, from file order and from a shuffled previous
// order, with a filter on or off, the file holds the plain stable sort, the
// same bytes whatever the threads, and the filter keeps its rows.
TEST(CEvalSort, AnOrderWrittenAsItSortsIsThePlainSortOnOneAndEightThreads)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t n = 6000;
    struct Case {
        const char* name;
        int32_t type;
        std::function<int64_t(std::mt19937_64&)> value;
    };
    const Case cases[] = {
        {"ids of +-1e9", TypeBigInt, [](std::mt19937_64& r) { return int64_t(r() % 2000000001) - 1000000000; }},
        {"full-range keys", TypeBigInt, [](std::mt19937_64& r) { return int64_t(r()); }},
        {"integers of +-1e8", TypeInt, [](std::mt19937_64& r) { return int64_t(r() % 200000001) - 100000000; }},
        {"integers of 1..1000", TypeInt, [](std::mt19937_64& r) { return int64_t(r() % 1000) + 1; }},
    };
    ch_ThreadPool* const before = TPOOL;
    for (const Case& c : cases) {
        std::mt19937_64 random(n);
        std::vector<int64_t> values(n);
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r) {
            values[r] = r > 0 && random() % 4 == 0 ? values[random() % r] : c.value(random); // ties
            cells[r] = std::to_string(values[r]);
        }
        FradTestTable table;
        table.Columns = {{"V", c.type, cells, ""}};
        for (const bool previous : {false, true}) {
            for (const bool filtered : {false, true}) {
                std::vector<uint32_t> start(n);
                std::iota(start.begin(), start.end(), 0u);
                if (previous)
                    start = ShuffledRows(n, random);
                const std::vector<uint32_t> filter = filtered ? RandomFilter(n, 3, random) : std::vector<uint32_t>{};
                std::vector<uint32_t> expected = start;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
                // The filter's rows, at their places in the new order.
                std::vector<bool> kept(n, false);
                for (const uint32_t p : filter)
                    kept[start[p]] = true;
                std::vector<uint32_t> expectedFilter;
                for (uint32_t k = 0; k < n; ++k)
                    if (kept[expected[k]])
                        expectedFilter.push_back(k);
                std::string oneThread;
                for (const unsigned threads : {1u, 8u}) {
                    SCOPED_TRACE(std::string(c.name) + (previous ? ", from a previous order" : ", from file order") +
                                 (filtered ? ", filtered, " : ", ") + std::to_string(threads) + " threads");
                    std::unique_ptr<ch_ThreadPool> pool =
                        threads > 1 ? std::make_unique<ch_ThreadPool>(threads - 1) : nullptr;
                    SetTPOOL(pool.get());
                    ColumnOpsTable t(WithView(table, previous ? start : std::vector<uint32_t>{}, previous ? 1 : 0,
                                              filter, filtered));
                    const std::vector<uint32_t> sorted = SortOnce(t, 0);
                    SetTPOOL(before);
                    EXPECT_TRUE(sorted == expected);
                    if (filtered)
                        EXPECT_TRUE(t.FilterEntries() == expectedFilter);
                    const std::string bytes = ReadFile(t.SortPath());
                    if (threads == 1)
                        oneThread = bytes;
                    else
                        EXPECT_TRUE(bytes == oneThread);
                    EXPECT_FALSE(fs::exists(t.SortPath().string() + ".tmp"));
                }
            }
        }
    }
}

// A write of the new order that fails part-way, whether the order went to
// the file as it was sorted or whole at the end, leaves the old order and
// filter, reports the reason and leaves no temporary file.
TEST(CEvalSort, AnOrderWriteFailingPartWayLeavesTheOldOrder)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t n = 6000;
    ch_ThreadPool pool(3);
    ch_ThreadPool* const before = TPOOL;
    SetTPOOL(&pool);
    struct Case {
        const char* name;
        int32_t type;
        uint64_t span;
    };
    const Case cases[] = {{"ids placed by their top byte", TypeBigInt, 2000000001}, {"integers counted", TypeInt, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(3);
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r)
            cells[r] = std::to_string(int64_t(random() % c.span) - int64_t(c.span / 2));
        FradTestTable table;
        table.Columns = {{"V", c.type, cells, ""}};
        const std::vector<uint32_t> start = ShuffledRows(n, random);
        const std::vector<uint32_t> filter = RandomFilter(n, 4, random);
        ColumnOpsTable t(WithView(table, start, 1, filter, true));
        std::string printed;
        {
            StdoutCapture out;
            {
                // The old files are 24 KB at most: the new order stops at 10 KB.
                FileSizeLimit limit(10000);
                CEvalCPU eval;
                eval.Sort(t.reader, 0, 1);
            }
            printed = out.Text();
        }
        EXPECT_NE(printed.find("[Error] CEvalCPU::Sort - cannot write "), std::string::npos) << printed;
        EXPECT_NE(printed.find("File too large"), std::string::npos) << printed;
        EXPECT_TRUE(t.SortEntries() == start);
        EXPECT_TRUE(t.FilterEntries() == filter);
        EXPECT_FALSE(fs::exists(t.SortPath().string() + ".tmp"));
        EXPECT_FALSE(fs::exists(t.FilterPath().string() + ".tmp"));
    }
    SetTPOOL(before);
}

// Few rows sort as records; with pieces of 1 Ki rows, 22,000 count keys of a
// narrow span and place wide ones by top byte, and a little more than the
// fewest spread rows place wide ones by top byte, their buckets sorted by
// their lower bytes at once or, larger than four records, placed by their
// next byte first.
INSTANTIATE_TEST_SUITE_P(ParallelSortAgreement, BigIntsAndDateTimes,
                         testing::Values(RangeSortRows{2000, false}, RangeSortRows{22000, true},
                                         RangeSortRows{4219, true}, RangeSortRows{4219, true, true}));

} // namespace
