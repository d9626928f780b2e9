// The GPU deduplication, distinct-value list, filters and statistics on the
// real device (lavapipe): the same files, lists, statuses and statistics
// records as the CPU evaluator, on random tables of every column kind with
// nulls, under a prior sort, an active filter and columns split over several
// GPU buffers.
#include "tests/dataframe/columns/GpuColumnOpsFixture.h"

#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/ops/CEvalGPU.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>

using namespace tarvo::test;

namespace {

// Compares each GPU result with what CEvalCPU produces from a second copy of the same table, so
// most expected values are computed at run time. A test builds a table, reshapes it into one of
// the views below and hands it to an ExpectSame helper. The helper prepares two readers and two
// evaluators, lets RunBoth apply one operation to each, then compares files, lists, statuses or
// raw record bytes. A few tests also check fixed values, which catch a mistake both evaluators
// might share.
struct GpuViewCase {
    const char* name;
    bool sorted, filtered;
};
// Tests also pick entries by index: 0 is plain, 2 filtered, 3 sorted and filtered. Reordering the
// array would silently change what those tests cover.
const GpuViewCase kViews[] = {{"plain", false, false}, {"sorted", true, false}, {"filtered", false, true}, {"sorted and filtered", true, true}};

// The seed fixes the shuffle, so a failing view can be built again within the same standard
// library. The row count comes from the first column, so the table needs at least one column and
// the others must be just as long.
FradTestTable ViewOf(const FradTestTable& table, const GpuViewCase& view, unsigned seed)
{
    const uint32_t rows = static_cast<uint32_t>(table.Columns.front().Cells.size());
    std::vector<uint32_t> sort(rows);
    std::iota(sort.begin(), sort.end(), 0u);
    std::shuffle(sort.begin(), sort.end(), std::mt19937(seed));
    std::vector<uint32_t> filter;
    // The step depends on p, giving 0, 1, 3, 4, 6, 7 and so on: positions with p % 3 == 2 are left
    // out. The uneven gaps keep two of every three positions in ascending order.
    for (uint32_t p = 0; p < rows; p += 1 + p % 3)
        filter.push_back(p);
    return WithView(table, view.sorted ? sort : std::vector<uint32_t>{}, view.sorted ? 1 : 0,
                    view.filtered ? filter : std::vector<uint32_t>{}, view.filtered);
}

class CEvalGPUColumnOps : public GpuColumnOpsTest {
protected:
    // Runs op on a CPU and a GPU evaluator over two copies of the table and
    // checks that the GPU did the work (its timing line, no fallback).
    template <class Op>
    void RunBoth(ColumnOpsTable& cpu, ColumnOpsTable& gpu, CEvalCPU& onCpu, CEvalGPU& onGpu, const char* operation, Op op)
    {
        {
            // The inner scope ends the CPU's capture before the GPU's begins, so text printed by
            // the CPU run can't reach the checks below.
            StdoutCapture quiet;
            op(onCpu, cpu.reader);
        }
        tarvo::test::DebugTraceCapture traces;
        StdoutCapture out;
        op(onGpu, gpu.reader);
        const std::string printed = out.Text();
        const std::string traced = traces.Text();
        EXPECT_EQ(printed.find("[Error]"), std::string::npos) << printed;
        // A null operation skips the timing line check. The search and exact match helpers pass
        // null, so for them only the absence of "[Error]" is checked here.
        if (operation) {
            EXPECT_NE(traced.find(std::string("--- CEvalGPU::") + operation + ": Column: "), std::string::npos) << traced;
        }
    }

    // Lists the distinct values first, then deduplicates with the same readers and evaluators, so
    // Dedup also runs on the state the listing left behind. A failed ASSERT leaves only this
    // helper; the calling test goes on to its next column.
    void ExpectSameDistinct(const FradTestTable& table, int column, uint64_t rowsPerBuffer = 0)
    {
        ColumnOpsTable cpu(table), gpu(table);
        CEvalCPU onCpu;
        CEvalGPU onGpu;
        onGpu.m_RowsPerBuffer = rowsPerBuffer;
        RunBoth(cpu, gpu, onCpu, onGpu, "FilterUIList", [&](CEval& e, IO_Frad& r) { e.GetFilterUIList(r, column); });
        ASSERT_EQ(gpu.reader.FilterListCount, cpu.reader.FilterListCount);
        // The list buffer must exist even when the count is zero, since empty views come through
        // here too. The check also guards the pointer reads below.
        ASSERT_TRUE(gpu.reader.FilterList && cpu.reader.FilterList);
        // Each entry is a 4-byte row number, so count * 4 bytes are compared. Both the order of
        // the list and the row chosen to stand for each value have to match.
        EXPECT_EQ(std::string(gpu.reader.FilterList->data, gpu.reader.FilterList->data + gpu.reader.FilterListCount * 4),
                  std::string(cpu.reader.FilterList->data, cpu.reader.FilterList->data + cpu.reader.FilterListCount * 4));
        EXPECT_EQ(gpu.reader.FilterListChecks, cpu.reader.FilterListChecks);
        EXPECT_EQ(gpu.reader.FilterListColumn, column);
        RunBoth(cpu, gpu, onCpu, onGpu, "Dedup", [&](CEval& e, IO_Frad& r) { e.Dedup(r, column); });
        EXPECT_EQ(ReadFile(gpu.FilterPath()), ReadFile(cpu.FilterPath()));
    }

    void ExpectSameSearch(const FradTestTable& table, int column, const std::string& expression, uint64_t rowsPerBuffer = 0)
    {
        ColumnOpsTable cpu(table), gpu(table);
        // FilterSearch takes no column argument, so the column is set on the reader, where a
        // preceding GetFilterUIList would have left it.
        cpu.reader.FilterListColumn = gpu.reader.FilterListColumn = column;
        CEvalCPU onCpu;
        CEvalGPU onGpu;
        onGpu.m_RowsPerBuffer = rowsPerBuffer;
        RunBoth(cpu, gpu, onCpu, onGpu, nullptr, [&](CEval& e, IO_Frad& r) { e.FilterSearch(r, expression); });
        // Status and message are compared as well as the file, so an expression the CPU refuses
        // must be refused by the GPU in the same words.
        EXPECT_EQ(onGpu.m_Status, onCpu.m_Status);
        EXPECT_EQ(onGpu.m_StatusMessage, onCpu.m_StatusMessage);
        EXPECT_EQ(ReadFile(gpu.FilterPath()), ReadFile(cpu.FilterPath()));
        EXPECT_EQ(gpu.reader.SearchTerms, cpu.reader.SearchTerms);
    }

    // Ticks every entry whose bit in pick is set (entry k uses bit k % 64).
    void ExpectSameExactMatch(const FradTestTable& table, int column, uint64_t pick, uint64_t rowsPerBuffer = 0)
    {
        ColumnOpsTable cpu(table), gpu(table);
        // The CPU builds both lists, so entry k means the same value on each side and a difference
        // in listing can't show up as a difference in matching. It is a separate evaluator, which
        // leaves onCpu fresh for the status comparison.
        CEvalCPU lister;
        {
            StdoutCapture quiet;
            lister.GetFilterUIList(cpu.reader, column);
            lister.GetFilterUIList(gpu.reader, column);
        }
        for (ColumnOpsTable* t : {&cpu, &gpu})
            for (size_t k = 0; k < t->reader.FilterListChecks.size(); ++k)
                t->reader.FilterListChecks[k] = (pick >> (k % 64)) & 1 ? 1 : 0;
        CEvalCPU onCpu;
        CEvalGPU onGpu;
        onGpu.m_RowsPerBuffer = rowsPerBuffer;
        RunBoth(cpu, gpu, onCpu, onGpu, nullptr, [&](CEval& e, IO_Frad& r) { e.FilterExactMatch(r); });
        EXPECT_EQ(onGpu.m_Status, onCpu.m_Status);
        EXPECT_EQ(onGpu.m_StatusMessage, onCpu.m_StatusMessage);
        EXPECT_EQ(ReadFile(gpu.FilterPath()), ReadFile(cpu.FilterPath()));
    }

    void ExpectSameStatistics(const FradTestTable& table, int column, uint64_t rowsPerBuffer = 0)
    {
        ColumnOpsTable cpu(table), gpu(table);
        CEvalCPU onCpu;
        CEvalGPU onGpu;
        onGpu.m_RowsPerBuffer = rowsPerBuffer;
        // Both records start as zeros, so bytes that neither evaluator writes still compare equal.
        std::array<unsigned char, 48> fromCpu{}, fromGpu{};
        RunBoth(cpu, gpu, onCpu, onGpu, "Reduce", [&](CEval& e, IO_Frad& r) {
            // RunBoth calls this lambda twice, and the evaluator's address tells which record to
            // fill.
            e.Reduce(r, column, &e == &onCpu ? fromCpu.data() : fromGpu.data());
        });
        // The comparison is on bytes, with no tolerance: a floating-point sum that differs in its
        // last bit fails.
        EXPECT_EQ(fromGpu, fromCpu);
    }
};

TEST_F(CEvalGPUColumnOps, DistinctValuesAndDedupGiveTheCpuResults)
{
    const FradTestTable table = RandomTable(1500, 11);
    for (const GpuViewCase& view : kViews) {
        const FradTestTable viewed = ViewOf(table, view, 12);
        for (int column = 0; column < static_cast<int>(table.Columns.size()); ++column) {
            SCOPED_TRACE(std::string(view.name) + ", column " + std::to_string(column));
            ExpectSameDistinct(viewed, column);
        }
    }
}

TEST_F(CEvalGPUColumnOps, DistinctValuesOverSeveralBuffersAndCaseVariants)
{
    const FradTestTable viewed = ViewOf(RandomTable(4000, 13), kViews[3], 14);
    // With 4000 rows and 700 per buffer, a column takes six buffers, the last holding 500 rows, so
    // equal values can lie in different buffers.
    for (int column : {0, 3, 4}) {
        SCOPED_TRACE(column);
        ExpectSameDistinct(viewed, column, 700);
    }
    // Letter case and Latin-1 letters the case-blind weights fold together:
    // deduplication keeps one of them, the list keeps each.
    ExpectSameDistinct(OneColumn(TypeText, {"Abc", "abc", "ABC", "\xe9t\xe9", "\xc9T\xc9", "", std::nullopt, "abc "}), 0);
    // Repeated nan, zeros of both signs and a null are where equality of bits and equality of
    // value can disagree. The CPU's grouping is the reference.
    ExpectSameDistinct(OneColumn(TypeFloat, {"nan", "0", "-0", "nan", "1.5", std::nullopt, "1.5"}), 0);
    ExpectSameDistinct(OneColumn(TypeInt, {"5", "3", "5", "7", "3"}), 0);
}

TEST_F(CEvalGPUColumnOps, ExactMatchGivesTheCpuFilter)
{
    const FradTestTable table = RandomTable(1200, 21);
    for (const GpuViewCase& view : {kViews[0], kViews[3]}) {
        const FradTestTable viewed = ViewOf(table, view, 22);
        for (int column = 0; column < static_cast<int>(table.Columns.size()); ++column) {
            SCOPED_TRACE(std::string(view.name) + ", column " + std::to_string(column));
            // The mask sets every third bit from 0 to 63. Entry 64 starts again at bit 0, so in a
            // longer list entries 63 and 64 are both ticked.
            ExpectSameExactMatch(viewed, column, 0x9249249249249249ull);
        }
    }
    // Every second entry is ticked, on the text column, with 1200 rows split into four buffers of
    // 300.
    ExpectSameExactMatch(ViewOf(table, kViews[2], 23), 4, 0x5555555555555555ull, 300);
    // Nothing ticked: no GPU work, the CPU's status.
    ExpectSameExactMatch(table, 0, 0);
}

TEST_F(CEvalGPUColumnOps, ExactMatchComparesWholeTexts)
{
    // The texts share their first 26 bytes; only the ticked one stays.
    const Cells cells = {"abcdefghijklmnopqrstuvwxyz-1", "abcdefghijklmnopqrstuvwxyz-2", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-1",
                         "abcdefghijklmnopqrstuvwxyz-1", "abcdefghijklmnopqrstuvwxyz"};
    ColumnOpsTable gpu(OneColumn(TypeText, cells));
    CEvalCPU lister;
    {
        StdoutCapture quiet;
        lister.GetFilterUIList(gpu.reader, 0);
    }
    // Five cells give four entries: rows 0 and 3 hold the same text, while the upper-case variant
    // and the bare alphabet stay separate.
    ASSERT_EQ(gpu.reader.FilterListCount, 4u);
    // The list is in case-sensitive weight order; tick the entry of row 0.
    for (size_t k = 0; k < 4; ++k) {
        // The repeated text has to be listed under row 0, not row 3; otherwise nothing would be
        // ticked and the expected filter below would fail.
        uint32_t row;
        std::memcpy(&row, gpu.reader.FilterList->data + k * 4, 4);
        gpu.reader.FilterListChecks[k] = row == 0 ? 1 : 0;
    }
    CEvalGPU onGpu;
    StdoutCapture out;
    onGpu.FilterExactMatch(gpu.reader);
    EXPECT_EQ(out.Text().find("[Error]"), std::string::npos);
    // Ticking one entry keeps both rows with that text and drops row 2, which differs only in
    // letter case. These rows are fixed here, independent of the CPU.
    EXPECT_EQ(gpu.FilterEntries(), (std::vector<uint32_t>{0, 3}));
    ExpectSameExactMatch(OneColumn(TypeText, cells), 0, 0x5);
}

TEST_F(CEvalGPUColumnOps, SearchesGiveTheCpuFilter)
{
    const FradTestTable table = RandomTable(1500, 31);
    struct Case {
        int column;
        const char* expression;
    };
    // The bounds probe the edges of the number types: -2147483649 is one below the smallest 32-bit
    // integer and -9223372036854775809 one below the smallest 64-bit one. 2.5, 7.9 and 1.5 put
    // fractions against an integer column. No outcome is written down, so a changed CPU rule moves
    // the expectation with it.
    const Case cases[] = {
        // Texts (letters aAbBfFzZ, blank, digits 0 9, minus): plain terms
        // are case-blind substrings, pattern terms whole-text patterns, each
        // decided on its own.
        {4, "a"}, {4, "ab OR zz"}, {4, "a* AND *b"}, {4, "?A?"}, {4, "~a*"}, {4, "b~*"}, {4, "f AND Z"},
        {4, "a OR b*"}, {4, "Ab"}, {4, "9 -"}, {4, "*"}, {4, "~"}, {4, "a*b*?"}, {4, "AND"}, {4, "a OR b AND c"},
        // Numbers, with the CPU's refusals.
        {0, ">=0 AND <100"}, {0, "==5"}, {0, "<-2147483649"}, {0, ">-2147483649"}, {0, ">2.5"}, {0, "<7.9"},
        {0, "==1.5"}, {0, "<0 OR >100"}, {0, "=5"}, {0, ">"}, {0, "==99999999999"},
        {1, ">=0 AND <50000000000"}, {1, "==-3000000021"}, {1, "<-9223372036854775809"},
        {2, "==0"}, {2, "==-0"}, {2, ">-0.25 AND <500"}, {2, "<=100.25"},
        {3, ">=-0.5"}, {3, "==2.5 OR ==-9999.5"}, {5, "<0"},
    };
    for (const GpuViewCase& view : {kViews[0], kViews[3]}) {
        const FradTestTable viewed = ViewOf(table, view, 32);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view.name) + ": " + c.expression);
            ExpectSameSearch(viewed, c.column, c.expression);
        }
    }
    // Joins a plain term and a pattern term in one search while the 1500 rows span four buffers,
    // the last with 300.
    ExpectSameSearch(ViewOf(table, kViews[2], 33), 4, "a OR ?*", 400);
    ExpectSameSearch(ViewOf(table, kViews[2], 33), 1, ">0", 400);
}

// Column 4 holds text and is left out of the statistics. The three largest INT values below add up
// to 6442450941, which would wrap in a 32-bit sum.
TEST_F(CEvalGPUColumnOps, StatisticsGiveTheCpuRecord)
{
    const FradTestTable table = RandomTable(1500, 41);
    for (const GpuViewCase& view : kViews) {
        const FradTestTable viewed = ViewOf(table, view, 42);
        for (int column : {0, 1, 2, 3, 5}) {
            SCOPED_TRACE(std::string(view.name) + ", column " + std::to_string(column));
            ExpectSameStatistics(viewed, column);
        }
    }
    ExpectSameStatistics(OneColumn(TypeInt, {"1", "2", "3"}), 0);
    // INT sums past 32 bits, and a column of nulls only.
    ExpectSameStatistics(OneColumn(TypeInt, {"2147483647", "2147483647", "2147483647", std::nullopt}), 0);
    ExpectSameStatistics(OneColumn(TypeFloat, {std::nullopt, "nan"}), 0);
}

TEST_F(CEvalGPUColumnOps, StatisticsOverSeveralPiecesAndBuffers)
{
    // More rows than one piece of the statistics, the float sums in the
    // CPU's order; three GPU buffers.
    std::mt19937 r(51);
    // The fractions make rounding depend on the order of addition, so adding in another order
    // could change the last bits of the sum. About one float in fifty is null.
    Cells floats, doubles;
    for (int i = 0; i < 140000; ++i) {
        floats.push_back(r() % 50 == 0 ? std::nullopt : std::optional<std::string>(std::to_string((r() % 2000001) / 1000.0 - 1000)));
        doubles.push_back(std::to_string((r() % 20000001) / 7.0));
    }
    FradTestTable table;
    table.Columns = {{"F", TypeFloat, floats, ""}, {"D", TypeBigFloat, doubles, ""}};
    // 140000 rows at 50000 per buffer fill two buffers and leave 40000 rows for the third.
    ExpectSameStatistics(table, 0, 50000);
    ExpectSameStatistics(table, 1);
}

TEST_F(CEvalGPUColumnOps, AnEmptyViewGivesEmptyResults)
{
    for (int32_t type : {TypeInt, TypeFloat, TypeText}) {
        SCOPED_TRACE(type);
        const FradTestTable empty = EmptyView(type);
        ExpectSameDistinct(empty, 0);
        // The expression follows the column type, a substring for text and a comparison for
        // numbers.
        ExpectSameSearch(empty, 0, type == TypeText ? "a" : ">0");
        if (type != TypeText)
            ExpectSameStatistics(empty, 0);
        // The helpers' tables are local to them, so the absolute size check needs its own table
        // and evaluator. It would catch both evaluators writing the same wrong file.
        ColumnOpsTable gpu(empty);
        CEvalGPU onGpu;
        StdoutCapture quiet;
        onGpu.Dedup(gpu.reader, 0);
        EXPECT_EQ(gpu.FilterFileSize(), 1u); // an empty list is a one-byte file
    }
}

// The manager is removed before any evaluator is constructed. The helpers' checks stay in force:
// equal results, no "[Error]" in the output, and the CEvalGPU timing line for listing,
// deduplication and statistics.
TEST_F(CEvalGPUColumnOps, WithoutAComputeManagerTheCpuDoesTheWork)
{
    AppCore::SetCOMPUTE(nullptr);
    const FradTestTable table = RandomTable(300, 61);
    ExpectSameDistinct(table, 4);
    ExpectSameSearch(table, 0, ">0");
    ExpectSameStatistics(table, 2);
}

} // namespace
