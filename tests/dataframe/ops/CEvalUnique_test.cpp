// Distinct values among the visible rows: the filter pop-up's list (ordered,
// case-sensitive, dropped when the pop-up has gone) and duplicate removal
// (case-blind, first visible row of each value, ascending positions).
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/ops/CEvalSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace tarvo::test;

namespace {

std::vector<uint32_t> ListRows(const IO_Frad& reader)
{
    std::vector<uint32_t> out(reader.FilterListCount);
    if (!out.empty())
        std::memcpy(out.data(), reader.FilterList->data, out.size() * 4);
    return out;
}

struct UniqueCase {
    const char* name;
    int32_t type;
    Cells cells;
    std::vector<uint32_t> list;  // file rows, ordered by value
    std::vector<uint32_t> dedup; // positions kept
};

class DistinctValues : public testing::TestWithParam<UniqueCase> {};

TEST_P(DistinctValues, ListAndDedup)
{
    const UniqueCase& c = GetParam();
    {
        ColumnOpsTable t(c.cells.empty() ? EmptyView(c.type) : OneColumn(c.type, c.cells));
        StdoutCapture quiet;
        CEvalCPU eval;
        eval.GetFilterUIList(t.reader, 0);
        EXPECT_EQ(ListRows(t.reader), c.list);
        EXPECT_EQ(t.reader.FilterListChecks, std::vector<int32_t>(c.list.size(), 0));
        EXPECT_EQ(t.reader.FilterListColumn, 0);
    }
    {
        ColumnOpsTable t(c.cells.empty() ? EmptyView(c.type) : OneColumn(c.type, c.cells));
        StdoutCapture quiet;
        CEvalCPU eval;
        eval.Dedup(t.reader, 0);
        EXPECT_EQ(t.FilterEntries(), c.dedup);
        EXPECT_EQ(t.FilterFileSize(), c.dedup.empty() ? 1u : c.dedup.size() * 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, DistinctValues,
    testing::Values(
        UniqueCase{"AllEqual", TypeInt, {"4", "4", "4"}, {0}, {0}},
        UniqueCase{"NoVisibleRow", TypeInt, {}, {}, {}},
        UniqueCase{"NoVisibleText", TypeText, {}, {}, {}},
        UniqueCase{"OrderedByValueFirstOccurrence", TypeInt, {"3", "1", "2", "1", "3"}, {1, 2, 0}, {0, 1, 2}},
        UniqueCase{"IntNullsAreOneValue", TypeInt, {std::nullopt, "0", std::nullopt}, {0, 1}, {0, 1}},
        UniqueCase{"FloatNullsAreEachTheirOwn", TypeFloat, {std::nullopt, "1", std::nullopt, "-0", "0"},
                   {0, 2, 3, 1}, {0, 1, 2, 3}},
        UniqueCase{"BigFloat", TypeBigFloat, {"2.5", "2.5", std::nullopt}, {2, 0}, {0, 2}},
        UniqueCase{"CaseSensitiveListCaseBlindDedup", TypeText, {"apple", "Apple", "APPLE"}, {2, 1, 0}, {0}},
        UniqueCase{"EmptyAndNullTextDiffer", TypeText, {"", std::nullopt, "", std::nullopt}, {0, 1}, {0, 1}},
        UniqueCase{"TextOrder", TypeText, {"c", "ba", "b"}, {2, 1, 0}, {0, 1, 2}},
        UniqueCase{"FAndfOneValueForDedup", TypeText, {"Fig", "fig"}, {0, 1}, {0}},
        UniqueCase{"NullColumn", TypeNull, {std::nullopt, std::nullopt}, {}, {}}),
    [](const testing::TestParamInfo<UniqueCase>& info) { return std::string(info.param.name); });

TEST(CEvalDedup, KeepsTheFirstRowInAscendingSortOrderOfAFilteredView)
{
    // Values by row: 0:b 1:a 2:b 3:a 4:c. Sorted descending in the view
    // (positions hold rows 4, 3, 2, 1, 0 ascending by the previous sort key).
    ColumnOpsTable t(WithView(OneColumn(TypeText, {"b", "a", "b", "a", "c"}), {4, 3, 2, 1, 0}, -1, {1, 2, 3, 4}, true));
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    CEvalCPU eval;
    eval.Dedup(t.reader, 0);
    // Visible positions 1 (row 3, a), 2 (row 2, b), 3 (row 1, a), 4 (row 0, b):
    // the first of a is position 1, of b position 2.
    EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{1, 2}));
    EXPECT_NE(traces.Text().find("--- CEvalCPU::Dedup: Column: 0 Rows: 5 Execution time: "), std::string::npos);
}

TEST(CEvalFilterUIList, StoresFileRowsOfASortedFilteredView)
{
    ColumnOpsTable t(WithView(OneColumn(TypeInt, {"30", "10", "20", "10"}), {1, 3, 2, 0}, 1, {1, 2, 3}, true));
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    CEvalCPU eval;
    eval.GetFilterUIList(t.reader, 0);
    // Visible rows 3 (10), 2 (20), 0 (30).
    EXPECT_EQ(ListRows(t.reader), (std::vector<uint32_t>{3, 2, 0}));
    EXPECT_EQ(t.reader.GetFilterUIListRecord(1), "20");
    EXPECT_NE(traces.Text().find("--- CEvalCPU::FilterUIList: Column: 0 Rows: 4 Execution time: "), std::string::npos);
}

// A pop-up whose focus and column the test sets.
struct ScriptedPopup : CEvalSeams::FilterPopupLink {
    bool focus = true;
    int32_t column = 0;
    bool HasFocus() const override { return focus; }
    int32_t TargetColumn() const override { return column; }
};

struct PopupGuard {
    ScriptedPopup popup;
    PopupGuard() { CEvalSeams::SetFilterPopup(&popup); }
    ~PopupGuard() { CEvalSeams::SetFilterPopup(nullptr); }
};

TEST(CEvalFilterUIList, AClosedOrRetargetedPopupKeepsThePreviousList)
{
    FradTestTable table;
    table.Columns = {{"A", TypeInt, {"1", "2"}, ""}, {"B", TypeInt, {"5", "5"}, ""}};
    ColumnOpsTable t(table);
    PopupGuard guard;
    CEvalCPU first;
    StdoutCapture out;
    first.GetFilterUIList(t.reader, 0);
    ASSERT_EQ(ListRows(t.reader), (std::vector<uint32_t>{0, 1}));
    t.reader.FilterListChecks = {1, 0};

    guard.popup.focus = false;
    CEvalCPU closed;
    closed.GetFilterUIList(t.reader, 1);
    guard.popup.focus = true;
    guard.popup.column = 0;
    CEvalCPU retargeted;
    retargeted.GetFilterUIList(t.reader, 1);
    EXPECT_EQ(ListRows(t.reader), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(t.reader.FilterListChecks, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(t.reader.FilterListColumn, 0);
    EXPECT_EQ(closed.m_TimeCPU, 0.0);

    // The calibration keeps its list without the focus, but not for another column.
    guard.popup.focus = false;
    guard.popup.column = 1;
    auto calibrating = CEvalFactory::createCalibrate(false);
    calibrating->GetFilterUIList(t.reader, 1);
    EXPECT_EQ(ListRows(t.reader), (std::vector<uint32_t>{0}));
    EXPECT_EQ(t.reader.FilterListColumn, 1);
}

// The distinct texts by the definition: the first visible row of each text,
// in the order of the texts' weights (what a stable sort keeps first in each
// run of equal weights).
std::vector<uint32_t> PlainDistinct(const std::vector<std::optional<std::string>>& viewTexts, const unsigned char* weights)
{
    // Each text's weights, compared as bytes: shorter first on a common start.
    // A null text is stored as one zero byte.
    std::map<std::string, uint32_t> firstOf;
    for (uint32_t v = 0; v < viewTexts.size(); ++v) {
        std::string key = viewTexts[v].value_or(std::string(1, '\0'));
        for (char& c : key)
            c = static_cast<char>(weights[static_cast<unsigned char>(c)]);
        firstOf.emplace(std::move(key), v);
    }
    std::vector<uint32_t> firsts;
    for (const auto& [key, first] : firstOf)
        firsts.push_back(first);
    return firsts;
}

// Random text columns with ties, case variants, nulls and empty texts, seen through a
// shuffled sort and a random filter, with and without a thread pool: the
// pop-up's list and the duplicate removal keep exactly what the plain stable
// sort keeps. The smallest sizes past each bound of the gathering: one piece,
// a few pieces on one thread, too many texts for its tables, and (past
// 131,072 visible rows) two threads after a sample of the texts. Larger
// tables are checked by the benchmark of the duplicate removal. One test a
// table, so that each runs on its own.
struct DistinctShape {
    size_t rows;
    unsigned distinct;
    bool filtered;
    unsigned seed;
};

class RandomTexts : public testing::TestWithParam<DistinctShape> {};

TEST_P(RandomTexts, MatchAPlainStableSort)
{
    static const std::vector<std::string> words = {"a", "A", "ab", "Ab", "aB", "", "b", "B", "abcdefghij",
                                                   "ABCDEFGHIJ", "abcdefghiJ", "abcdefghi", "-1", "#", "a b"};
    const DistinctShape& shape = GetParam();
    ch_ThreadPool* const previous = TPOOL;
    std::mt19937 random(shape.seed);
    Cells cells(shape.rows);
    for (auto& cell : cells) {
        const unsigned pick = random() % shape.distinct;
        if (pick % 17 == 3)
            continue; // null
        cell = words[pick % words.size()] + (pick < words.size() ? "" : std::to_string(pick / words.size()));
    }
    std::vector<uint32_t> sort(shape.rows);
    std::iota(sort.begin(), sort.end(), 0u);
    std::shuffle(sort.begin(), sort.end(), random);
    std::vector<uint32_t> filter;
    for (uint32_t p = 0; p < shape.rows; ++p)
        if (!shape.filtered || random() % 3 != 0)
            filter.push_back(p);
    std::vector<std::optional<std::string>> viewTexts;
    for (uint32_t p : filter)
        viewTexts.push_back(cells[sort[p]]);

    const std::vector<uint32_t> listed = PlainDistinct(viewTexts, AppCore::Tools::ascii_map_with_case);
    std::vector<uint32_t> listRows;
    for (uint32_t v : listed)
        listRows.push_back(sort[filter[v]]);
    std::vector<uint32_t> kept;
    for (uint32_t v : PlainDistinct(viewTexts, AppCore::Tools::ascii_map_no_case))
        kept.push_back(filter[v]);
    std::sort(kept.begin(), kept.end());

    // One written table; each operation starts from its view.
    ColumnOpsTable t(WithView(OneColumn(TypeText, std::move(cells)), std::move(sort), 1, std::move(filter), shape.filtered));
    const ColumnOpsTable::ViewFiles view = t.KeepView();
    for (const bool pooled : {false, true}) {
        SCOPED_TRACE(testing::Message() << shape.rows << " rows, " << shape.distinct << " values, pool " << pooled);
        std::unique_ptr<ch_ThreadPool> pool;
        if (pooled) {
            pool = std::make_unique<ch_ThreadPool>(7);
            SetTPOOL(pool.get());
        }
        StdoutCapture quiet;
        {
            t.PutBack(view);
            auto eval = CEvalFactory::createCalibrate(false);
            eval->GetFilterUIList(t.reader, 0);
            EXPECT_EQ(ListRows(t.reader), listRows);
        }
        {
            t.PutBack(view);
            CEvalCPU eval;
            eval.Dedup(t.reader, 0);
            EXPECT_EQ(t.FilterEntries(), kept);
        }
        SetTPOOL(previous);
    }
}

INSTANTIATE_TEST_SUITE_P(CEvalDistinct, RandomTexts,
                         testing::Values(DistinctShape{1, 1, false, 12}, DistinctShape{97, 5, true, 13},
                                         DistinctShape{5000, 40, false, 14}, DistinctShape{5000, 5000, true, 15},
                                         DistinctShape{70000, 30, false, 16}, DistinctShape{70000, 60000, true, 17},
                                         DistinctShape{140000, 50, false, 18}, DistinctShape{140000, 4000, false, 19},
                                         DistinctShape{200000, 700, true, 20}),
                         [](const testing::TestParamInfo<DistinctShape>& info) {
                             return std::to_string(info.param.rows) + "Rows" + std::to_string(info.param.distinct) +
                                    (info.param.filtered ? "ValuesFiltered" : "Values");
                         });

} // namespace
