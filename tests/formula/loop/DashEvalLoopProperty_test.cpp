// Random worksheets: the graph's results after a whole evaluation, after
// edits and after inserted and deleted rows and columns equal a plain
// evaluator's of the same cells; and with cycles, where the plain rules stop,
// what edits and structure changes leave equals a fresh evaluation of the
// whole sheet.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DashEvalLoopFixture.h"
#include "data/values/IO_Tools.h"

namespace {

constexpr int64_t kColumns = 6;
constexpr int64_t kRows = 40;
// A value far below the grid: the sheet's extent is then much larger than
// its filled cells, as in a real sheet.
constexpr int64_t kFarRow = 600;

std::string A1(int64_t column, int64_t row)
{
    return IO_Tools::GetA1ColumnName(column + 1) + std::to_string(row + 1);
}

struct RandomSheetFixture : loop_test::SheetLinkedFixture {
    std::mt19937 random{20261217};

    int64_t Pick(int64_t below) { return std::uniform_int_distribution<int64_t>(0, below - 1)(random); }

    // A cell text: empty, a value, a sum of references and a constant, or a
    // SUM over a block. Acyclic texts read only rows above their own.
    std::string RandomCell(int64_t row, bool acyclic)
    {
        const int64_t kind = Pick(10);
        if (kind == 0)
            return "";
        if (kind < 4 || (acyclic && row == 0))
            return std::to_string(Pick(100));
        auto refRow = [&] { return acyclic ? Pick(row) : Pick(kRows); };
        if (kind == 9) {
            const int64_t r0 = refRow(), c0 = Pick(kColumns);
            const int64_t r1 = std::min(r0 + Pick(4), acyclic ? row - 1 : kRows - 1);
            return "=SUM(" + A1(c0, r0) + ":" + A1(std::min(c0 + Pick(3), kColumns - 1), r1) + ")";
        }
        std::string text = "=" + A1(Pick(kColumns), refRow());
        for (int64_t k = Pick(3); k > 0; --k)
            text += "+" + A1(Pick(kColumns), refRow());
        return text + "+" + std::to_string(Pick(10));
    }

    void Fill(bool acyclic)
    {
        for (int64_t r = 0; r < kRows; ++r)
            for (int64_t c = 0; c < kColumns; ++c)
                Put("S", A1(c, r), RandomCell(r, acyclic));
        Put("S", A1(0, kFarRow), "7");
    }

    // The plain evaluator: each formula of the grammar above from its text
    // as the store holds it now, by recursion (the sheet has no cycle). No
    // value is an error: a reference lost to a deletion ("#REF!"), or a
    // formula reading one.
    std::map<std::pair<int64_t, int64_t>, std::optional<long>> memo;
    std::optional<long> PlainValue(int64_t column, int64_t row)
    {
        if (auto it = memo.find({column, row}); it != memo.end())
            return it->second;
        DASHEVAL::CellData data;
        data.FromCellString(cache.GetCell("S", column, row).c_str());
        std::optional<long> value = 0;
        auto add = [&value](std::optional<long> term) {
            value = value && term ? std::optional<long>(*value + *term) : std::nullopt;
        };
        if (!data.IsFormula()) {
            value = data.value.empty() ? 0 : std::stol(data.value);
        } else {
            std::string text = data.formula;
            size_t at = 0;
            while (at <= text.size()) {
                size_t plus = text.find('+', at);
                if (plus == std::string::npos)
                    plus = text.size();
                const std::string term = text.substr(at, plus - at);
                at = plus + 1;
                if (term.find("#REF!") != std::string::npos) {
                    add(std::nullopt);
                } else if (term.rfind("SUM(", 0) == 0) {
                    const auto [c0, r0] = At(term.substr(4, term.find(':') - 4));
                    const auto [c1, r1] = At(term.substr(term.find(':') + 1, term.size() - term.find(':') - 2));
                    for (int64_t r = r0; r <= r1; ++r)
                        for (int64_t c = c0; c <= c1; ++c)
                            add(PlainValue(c, r));
                } else if (std::isdigit(static_cast<unsigned char>(term[0]))) {
                    add(std::stol(term));
                } else {
                    const auto [c, r] = At(term);
                    add(PlainValue(c, r));
                }
            }
        }
        memo[{column, row}] = value;
        return value;
    }

    // The grid and what insertions pushed out of it.
    static constexpr int64_t kSeenColumns = kColumns + 8;
    static constexpr int64_t kSeenRows = kRows + 8;

    // Every formula cell against the plain evaluator.
    void ExpectPlainResults(const std::string& when)
    {
        memo.clear();
        for (int64_t r = 0; r < kSeenRows; ++r)
            for (int64_t c = 0; c < kSeenColumns; ++c) {
                DASHEVAL::CellData data;
                data.FromCellString(cache.GetCell("S", c, r).c_str());
                if (!data.IsFormula())
                    continue;
                const std::optional<long> plain = PlainValue(c, r);
                // An error is any "#" text; a number is the plain one.
                const std::string expected = plain ? std::to_string(*plain) : "#";
                ASSERT_EQ(plain ? data.value : data.value.substr(0, 1), expected)
                    << when << " at " << A1(c, r) << " =" << data.formula;
            }
    }

    std::vector<std::string> Snapshot()
    {
        std::vector<std::string> cells;
        for (int64_t r = 0; r < kSeenRows; ++r)
            for (int64_t c = 0; c < kSeenColumns; ++c)
                cells.push_back(cache.GetCell("S", c, r));
        return cells;
    }

    // A random edit as the user makes it, in the rows below the first.
    void RandomEdit(bool acyclic)
    {
        const int64_t row = 1 + Pick(kRows - 1);
        Edit("S", A1(Pick(kColumns), row), RandomCell(row, acyclic));
    }

    // Edits after a change of the sheet's structure: each reaches the
    // readers of its cell only through the dependency map the change left.
    void EditsAfter(const std::string& change)
    {
        for (int edit = 0; edit < 6; ++edit) {
            RandomEdit(true);
            ExpectPlainResults("edit " + std::to_string(edit) + " after " + change);
        }
    }

    void WholeEvaluationsEditsAndStructureChanges(int round)
    {
        random.seed(20261217 + static_cast<unsigned>(round));
        loop.ResetAll();
        Fill(true);
        loop.EvalSheet("S", false);
        ExpectPlainResults("first evaluation");
        for (int edit = 0; edit < 25; ++edit) {
            RandomEdit(true);
            ExpectPlainResults("edit " + std::to_string(edit));
        }
        // Inserting and deleting keep every reference above its formula, so
        // the sheet stays acyclic. Formulas whose value follows only the
        // cells they name keep their values; the others are recomputed.
        // A structure change, then the results and edits after it.
        const auto changed = [this](bool done, const std::string& change) {
            if (!done)
                return false;
            cache.WaitForFollowUps();
            ExpectPlainResults(change);
            EditsAfter(change);
            return true;
        };
        const int64_t column = Pick(kColumns);
        ASSERT_TRUE(changed(cache.InsertColumns("S", {{column, column + Pick(2)}}), "inserted column"));
        const int64_t first = 1 + Pick(kRows - 1);
        ASSERT_TRUE(changed(cache.InsertRows("S", {{first, first + Pick(3)}}), "inserted rows"));
        const int64_t gone = Pick(kColumns);
        ASSERT_TRUE(changed(cache.DeleteColumns("S", {{gone, gone + Pick(2)}}), "deleted columns"));
        const int64_t lost = 1 + Pick(kRows - 4);
        ASSERT_TRUE(changed(cache.DeleteRows("S", {{lost, lost + Pick(3)}, {lost + 5, lost + 5}}), "deleted rows"));
        loop.EvalSheet("S", false);
        ExpectPlainResults("second whole evaluation");
    }

    void EditsWithCycles(int round)
    {
        random.seed(20261217 + static_cast<unsigned>(round));
        loop.ResetAll();
        Fill(false);
        loop.EvalSheet("S", false);
        for (int edit = 0; edit < 20; ++edit) {
            RandomEdit(false);
            if (edit % 5 == 4) {
                const int64_t column = 1 + Pick(kColumns - 1);
                ASSERT_TRUE(cache.InsertColumns("S", {{column, column}}));
                cache.WaitForFollowUps();
            } else if (edit % 5 == 2) {
                const int64_t row = 1 + Pick(kRows - 1);
                ASSERT_TRUE(edit % 2 == 0 ? cache.DeleteRows("S", {{row, row}})
                                          : cache.DeleteColumns("S", {{row % kColumns, row % kColumns}}));
                cache.WaitForFollowUps();
            }
            const std::vector<std::string> incremental = Snapshot();
            loop.ResetAll();
            loop.EvalSheet("S", false);
            ASSERT_EQ(incremental, Snapshot()) << "after edit " << edit;
        }
    }
};

// Each round a random sheet of its own, one test a round: six of acyclic
// sheets, three of sheets with cycles.
struct AcyclicRounds : RandomSheetFixture, testing::WithParamInterface<int> {};
struct CyclicRounds : RandomSheetFixture, testing::WithParamInterface<int> {};

TEST_P(AcyclicRounds, WholeEvaluationsEditsAndStructureChangesMatchAPlainEvaluator)
{
    WholeEvaluationsEditsAndStructureChanges(GetParam());
}

TEST_P(CyclicRounds, EditsWithCyclesLeaveWhatAFreshEvaluationGives)
{
    EditsWithCycles(GetParam());
}

// The same with every range of two cells or more read as one block: the
// plain cells of the sums are value slots, which the edits turn into
// formulas and back, and the cycles run through them.
TEST_P(AcyclicRounds, BlocksReadWholeMatchAPlainEvaluator)
{
    loop.blockRangeCells = 2;
    WholeEvaluationsEditsAndStructureChanges(GetParam());
}

TEST_P(CyclicRounds, BlocksReadWholeWithCyclesLeaveWhatAFreshEvaluationGives)
{
    loop.blockRangeCells = 2;
    EditsWithCycles(GetParam());
}

INSTANTIATE_TEST_SUITE_P(RandomSheet, AcyclicRounds, testing::Range(0, 6));
INSTANTIATE_TEST_SUITE_P(RandomSheet, CyclicRounds, testing::Range(0, 3));

} // namespace
