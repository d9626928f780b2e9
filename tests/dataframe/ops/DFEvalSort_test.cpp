// Evaluator state, row orders by key columns, divisions of equal keys, and
// the SORT and DEDUP operations.
#include "DFEvalFixture.h"

#include "core/system/UsableCpus.h"
#include "dataframe/columns/RadixSort.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <numeric>
#include <random>

using namespace dfeval_test;

namespace {

std::vector<std::string> Column(const MiniFrad& t, int64_t col)
{
    std::vector<std::string> cells;
    for (int64_t r = 0; r < t.NbRows; ++r)
        cells.push_back(CellText(t, col, r));
    return cells;
}

std::vector<uint32_t> Order(MiniFrad& t, std::vector<int> keys)
{
    // The index is filled with 999, which is no valid row in the small tables, so a slot the sort
    // failed to write would show up in the comparison.
    std::vector<uint32_t> index(static_cast<size_t>(t.NbRows), 999);
    DFEvalFactory::create(false)->IndirectSort(&t, keys, index.data());
    return index;
}

TEST(DFEvalState, ColumnLetters)
{
    const auto eval = Evaluator();
    // The letters count in base 26 without a zero digit: 52 is 1 * 26 + 26, hence AZ, and 702 is
    // 26 * 26 + 26, hence ZZ. Zero and negative numbers have no name and give an empty string.
    const std::vector<std::pair<long, std::string>> cases = {{0, ""},   {-3, ""},  {1, "A"},   {26, "Z"},
                                                             {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"},
                                                             {703, "AAA"}};
    for (const auto& [n, letters] : cases)
        EXPECT_EQ(eval->GetA1ColumnName(n), letters) << n;
}

TEST(DFEvalState, OperationAndPivotLists)
{
    const auto eval = Evaluator();
    // A negative column and an empty operation name are each dropped without an entry.
    eval->AddOp(-1, "SUM", "");
    eval->AddOp(2, "", "x");
    EXPECT_TRUE(eval->Ops.empty());
    eval->AddOp(2, "SUM", "");
    ASSERT_EQ(eval->Ops.size(), 1u);
    EXPECT_EQ(eval->Ops[0], std::make_tuple(2, std::string("SUM"), std::string()));
    eval->AddPivotRow(5);
    eval->AddPivotRow(3);
    eval->AddPivotRow(5);
    eval->AddPivotCol(1);
    // The repeated 5 is ignored and the order of first insertion is kept, not sorted, because it
    // decides the order of the keys.
    EXPECT_EQ(eval->PivotRows, (std::vector<int>{5, 3}));
    // Clearing the pivot drops the queued operations too, not just the two key lists.
    eval->ClearPivot();
    EXPECT_TRUE(eval->PivotRows.empty());
    EXPECT_TRUE(eval->PivotCols.empty());
    EXPECT_TRUE(eval->Ops.empty());
}

TEST(DFEvalState, FactoryMakesACpuEvaluatorThatThreadsLargeSorts)
{
    const auto eval = Evaluator();
    EXPECT_NE(dynamic_cast<DFEvalCPU*>(eval.get()), nullptr);
    EXPECT_EQ(eval->NbThreads, 1);
    ASSERT_TRUE(eval->ComputeType);
    int threads = 0;
    // The hook reports the thread count through its reference argument and returns a compute type
    // with a lock. The default one hands back a lock that owns nothing.
    auto [type, lock] = eval->ComputeType(1000, threads);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(threads, 1);
    EXPECT_FALSE(lock.owns_lock());
    eval->ComputeType(DFEval::ThreadedSortRows, threads);
    // At the threshold the count follows the usable CPUs, held between 1 and MaxSortThreads, so a
    // machine with one usable CPU still expects 1.
    EXPECT_EQ(threads, std::clamp(static_cast<int>(UsableCpus()), 1, DFEval::MaxSortThreads));
    EXPECT_LE(threads, DFEval::MaxSortThreads);
}

TEST(DFEvalSort, NumericOrdersAndDescending)
{
    MiniFrad t = Table({"v", "tag"}, {TypeInt, TypeText}, {{"3", "r0"}, {"NULL", "r1"}, {"-1", "r2"}, {"3", "r3"}});
    // Nulls come first, then -1, then the two 3s in table order, since the sort is stable.
    EXPECT_EQ(Order(t, {0}), (std::vector<uint32_t>{1, 2, 0, 3}));
    const auto eval = Evaluator();
    MiniFrad out = Output();
    eval->Sort(&t, {0}, &out, true);
    EXPECT_EQ(Column(out, 1), (std::vector<std::string>{"r1", "r2", "r0", "r3"}));
    EXPECT_EQ(out.Name, "result");
    eval->Sort(&t, {0}, &out, false);
    // Descending is the ascending order read backwards, so ties are reversed as well: r3 precedes
    // r0, and the null ends up last.
    EXPECT_EQ(Column(out, 1), (std::vector<std::string>{"r3", "r0", "r2", "r1"}));
    EXPECT_EQ(Column(out, 0), (std::vector<std::string>{"3", "3", "-1", "NULL"}));
}

TEST(DFEvalSort, KeyListsAndTexts)
{
    MiniFrad t = Table({"a", "b", "f", "d", "s"}, {TypeBigInt, TypeBigFloat, TypeFloat, TypeDatetime, TypeText},
                       {{"2", "0.5", "1", "2024-01-02 00:00:00", "b"},
                        {"1", "9", "-0", "2024-01-01 00:00:00", "B"},
                        {"2", "-1", "nan", "NULL", "a"},
                        {"1", "9", "0", "2023-12-31 00:00:00", ""}});
    // Rows 1 and 3 tie on both keys and stay in table order. Rows 2 and 0 tie on the first key, so
    // -1 against 0.5 in the second decides.
    EXPECT_EQ(Order(t, {0, 1}), (std::vector<uint32_t>{1, 3, 2, 0}));
    // Listing a key twice changes nothing.
    EXPECT_EQ(Order(t, {0, 0, 1}), (std::vector<uint32_t>{1, 3, 2, 0}));
    // The empty text comes first and case is ignored: b in row 0 and B in row 1 count as equal and
    // keep their table order.
    EXPECT_EQ(Order(t, {4}), (std::vector<uint32_t>{3, 2, 0, 1}));
    EXPECT_EQ(Order(t, {3}), (std::vector<uint32_t>{2, 3, 1, 0}));
    // NaN sorts after the numbers, whereas a null would come first.
    EXPECT_EQ(Order(t, {2}), (std::vector<uint32_t>{1, 3, 0, 2}));
    // A key that names no column is skipped; with no key left the result is the table order, as it
    // is for -1 in the single-column overload below.
    EXPECT_EQ(Order(t, {9}), (std::vector<uint32_t>{0, 1, 2, 3}));
    std::vector<uint32_t> index(4, 9);
    Evaluator()->IndirectSort(&t, -1, index.data());
    EXPECT_EQ(index, (std::vector<uint32_t>{0, 1, 2, 3}));
    Evaluator()->IndirectSort(&t, 4, index.data());
    EXPECT_EQ(index, (std::vector<uint32_t>{3, 2, 0, 1}));
}

TEST(DFEvalSort, NullTypeKeyGivesTableOrder)
{
    MiniFrad t = Table({"n", "v"}, {TypeNull, TypeInt}, {{"", "2"}, {"", "1"}});
    EXPECT_EQ(Order(t, {0}), (std::vector<uint32_t>{0, 1}));
}

// Sorting a large table takes the threaded path of the default hook.
TEST(DFEvalSort, LargeTableMatchesStableSort)
{
    const int64_t n = DFEval::ThreadedSortRows + 1000;
    MiniFrad t;
    t.New("big");
    t.Set(n, {"k", "x"}, {TypeText, TypeBigInt}, {});
    std::mt19937_64 rng(1);
    std::vector<int64_t> keys(n);
    for (int64_t r = 0; r < n; ++r) {
        // Keys run from -500 to 499, so negative values are covered, and there are more rows than
        // possible keys, so ties are certain and an unstable sort would be caught. The fixed seed
        // makes the run repeatable.
        keys[r] = static_cast<int64_t>(rng() % 1000) - 500;
        // The key is copied straight into the cell's memory; 8 bytes is the width of a TypeBigInt
        // cell.
        std::memcpy(t.GetCTilePtr(r, 1), &keys[r], 8);
    }
    std::vector<uint32_t> expected(n);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    EXPECT_EQ(Order(t, {1}), expected);
}

// A hook that counts its calls and guards each column sort with a mutex.
TEST(DFEvalSort, HookIsAskedPerNumericColumnAndItsLockReleased)
{
    MiniFrad t = Table({"a", "s", "b"}, {TypeInt, TypeText, TypeFloat}, {{"2", "x", "1"}, {"1", "y", "2"}, {"2", "x", "0"}});
    const auto eval = Evaluator();
    std::timed_mutex mutex;
    std::vector<size_t> calls;
    eval->ComputeType = [&](size_t rows, int& threads) {
        EXPECT_TRUE(mutex.try_lock()) << "the previous column's lock is still held";
        mutex.unlock();
        calls.push_back(rows);
        threads = 3;
        // Ownership of the lock passes to the caller, which has to release it before the next
        // column's call locks the same mutex.
        return std::make_pair(0, std::unique_lock<std::timed_mutex>(mutex));
    };
    std::vector<uint32_t> index(3);
    eval->IndirectSort(&t, {0, 1, 2}, index.data());
    // Row 1 has the smallest a. Rows 0 and 2 tie on a and s, so b decides and row 2, with 0, goes
    // ahead of row 0.
    EXPECT_EQ(index, (std::vector<uint32_t>{1, 2, 0}));
    // Three keys give two calls: the text column is sorted without asking the hook.
    EXPECT_EQ(calls, (std::vector<size_t>{3, 3}));
    // The count chosen by the hook stays in NbThreads after the sort.
    EXPECT_EQ(eval->NbThreads, 3);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(DFEvalDedup, FirstRowOfEachKeyInKeyOrder)
{
    const auto eval = Evaluator();
    MiniFrad t = Table({"k", "row"}, {TypeInt, TypeInt}, {{"5", "0"}, {"3", "1"}, {"5", "2"}, {"3", "3"}, {"7", "4"}});
    MiniFrad out = Output();
    eval->Dedup(&t, {0}, &out);
    // Keys come out as 3, 5, 7. The stable sort puts the earliest row of each key first, so rows
    // 1, 0 and 4 are the ones kept.
    EXPECT_EQ(Column(out, 1), (std::vector<std::string>{"1", "0", "4"}));

    MiniFrad texts = Table({"k"}, {TypeText}, {{"a"}, {"A"}, {"a"}});
    eval->Dedup(&texts, {0}, &out);
    // The case-blind sort leaves these three in table order, and neighbours are then compared by
    // their bytes. The A between them keeps the two a rows from being adjacent, so all three stay.
    EXPECT_EQ(Column(out, 0), (std::vector<std::string>{"a", "A", "a"}));

    eval->Dedup(&t, {7}, &out);
    // Without a usable key all rows fall into one group, and its first row is kept. Sort with the
    // same missing column copies the table unchanged.
    EXPECT_EQ(Texts(out), (Rows{{"5", "0"}}));
    eval->Sort(&t, {7}, &out, true);
    EXPECT_EQ(Texts(out), Texts(t));
}

TEST(DFEvalSort, UnusableSourceLeavesTheOutputAndNoRowsKeepTheColumns)
{
    const auto eval = Evaluator();
    MiniFrad out = Table({"keep"}, {TypeInt}, {{"1"}});
    MiniFrad closed;
    // A table that was never set up and a null pointer are treated alike: both operations return
    // before they touch the output.
    for (MiniFrad* source : {&closed, static_cast<MiniFrad*>(nullptr)}) {
        eval->Sort(source, {0}, &out, true);
        eval->Dedup(source, {0}, &out);
        EXPECT_EQ(Texts(out), (Rows{{"1"}}));
        EXPECT_EQ(out.ColNames, (std::vector<std::string>{"keep"}));
    }
    // What a filter that kept no row leaves: sorted or deduplicated, it is
    // still a table of 0 rows with its columns and their types.
    MiniFrad empty = Table({"k", "t"}, {TypeInt, TypeText}, {});
    const std::function<void(MiniFrad&)> steps[] = {
        [&](MiniFrad& o) { eval->Sort(&empty, {0}, &o, true); },
        [&](MiniFrad& o) { eval->Sort(&empty, {1, 0}, &o, false); },
        [&](MiniFrad& o) { eval->Dedup(&empty, {0}, &o); },
    };
    for (const auto& step : steps) {
        // Each step gets a new output with a foreign column and one row, so anything left over
        // from before would be seen.
        MiniFrad o = Table({"keep"}, {TypeInt}, {{"1"}});
        step(o);
        EXPECT_EQ(o.NbRows, 0);
        EXPECT_EQ(o.ColNames, (std::vector<std::string>{"k", "t"}));
        EXPECT_EQ(o.ColTypes, (std::vector<int32_t>{TypeInt, TypeText}));
        EXPECT_TRUE(o.Validate(true));
    }
}

TEST(DFEvalSortHelper, Divisions)
{
    MiniFrad t = Table({"f", "s", "i"}, {TypeBigFloat, TypeText, TypeInt},
                       {{"0", "a", "7"}, {"-0", "A", "7"}, {"NULL", "a", "NULL"}, {"NULL", "a", "NULL"}});
    const auto eval = Evaluator();
    {
        DFEvalCPU::SortHelper h(&t, {0});
        // The helper provides the index buffer and the sort fills it. This has to happen before
        // the divisions are computed, because they are found by comparing rows that are neighbours
        // in sorted order.
        eval->IndirectSort(&t, h.KeyCols, h.GetIndexBuffer());
        const AppCore::CharBuffer map = h.ComputeDivsMap();
        // Nulls first and equal; -0 and +0 differ in their bytes.
        EXPECT_EQ(h.DivStarts, (std::vector<uint32_t>{0, 2, 3, 4}));
        // DivStarts holds one entry more than NbDivs, the closing one being the row count, so
        // division d runs from DivStarts[d] up to but not including DivStarts[d + 1].
        EXPECT_EQ(h.NbDivs, 3u);
        const auto* m = reinterpret_cast<const uint32_t*>(map.data);
        // The map is indexed by table row and not by sorted position: rows 2 and 3, the nulls, are
        // in division 0, row 1 with -0 is in division 1, and row 0 with +0 is in division 2.
        EXPECT_EQ(std::vector<uint32_t>(m, m + 4), (std::vector<uint32_t>{2, 1, 0, 0}));
    }
    {
        DFEvalCPU::SortHelper h(&t, {1});
        eval->IndirectSort(&t, h.KeyCols, h.GetIndexBuffer());
        h.ComputeDivs();
        EXPECT_EQ(h.NbDivs, 3u) << "a, A, a a: the case-blind sort keeps them apart only by bytes";
    }
    {
        DFEvalCPU::SortHelper h(&t, {-1, 12});
        eval->IndirectSort(&t, h.KeyCols, h.GetIndexBuffer());
        h.ComputeDivs();
        // Neither key names a column, so no two rows differ and all four form a single division.
        EXPECT_EQ(h.DivStarts, (std::vector<uint32_t>{0, 4}));
    }
    {
        DFEvalCPU::SortHelper h(&t, {2, 9, 1});
        eval->IndirectSort(&t, h.KeyCols, h.GetIndexBuffer());
        h.ComputeDivs();
        // A name joins the key texts of the division in key order and leaves out the missing
        // column 9. The null pair sorts first as division 0; then a and A tie without case and
        // follow table order, giving divisions 1 and 2.
        EXPECT_EQ(h.GetDivName(1, "_"), "7_a");
        EXPECT_EQ(h.GetDivName(2, "_"), "7_A");
        EXPECT_EQ(h.GetDivName(0, "_"), "NULL_a");
        // Numbers below 0 or from NbDivs upwards give an empty name.
        EXPECT_EQ(h.GetDivName(-1, "_"), "");
        EXPECT_EQ(h.GetDivName(static_cast<int>(h.NbDivs), "_"), "");
        // HasCol answers for the key list as it was passed in, so 9 counts although the table has
        // no such column.
        EXPECT_TRUE(h.HasCol(9));
        EXPECT_FALSE(h.HasCol(0));
    }
    MiniFrad one = Table({"x"}, {TypeInt}, {{"4"}});
    DFEvalCPU::SortHelper single(&one, {0});
    single.ComputeDivs();
    EXPECT_EQ(single.DivStarts, (std::vector<uint32_t>{0, 1}));
    MiniFrad none = Table({"x"}, {TypeInt}, {});
    DFEvalCPU::SortHelper empty(&none, {0});
    empty.ComputeDivs();
    EXPECT_EQ(empty.NbDivs, 0u);
    // With no rows even the closing entry is absent, so code that reads the first or last start
    // has to check NbDivs beforehand.
    EXPECT_TRUE(empty.DivStarts.empty());
    EXPECT_EQ(empty.ComputeDivsMap().size, 0u);
}

} // namespace
