// Random worksheets: the graph's results after a whole evaluation, after
// edits and after inserted rows and columns equal a plain evaluator's of the
// same cells; and with cycles, where the plain rules stop, what edits leave
// equals a fresh evaluation of the whole sheet.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DashEvalLoopFixture.h"
#include "data/IO_Tools.h"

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
    // as the store holds it now, by recursion (the sheet has no cycle).
    std::map<std::pair<int64_t, int64_t>, long> memo;
    long PlainValue(int64_t column, int64_t row)
    {
        if (auto it = memo.find({column, row}); it != memo.end())
            return it->second;
        DASHEVAL::CellData data;
        data.FromCellString(cache.GetCell("S", column, row).c_str());
        long value = 0;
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
                if (term.rfind("SUM(", 0) == 0) {
                    const auto [c0, r0] = At(term.substr(4, term.find(':') - 4));
                    const auto [c1, r1] = At(term.substr(term.find(':') + 1, term.size() - term.find(':') - 2));
                    for (int64_t r = r0; r <= r1; ++r)
                        for (int64_t c = c0; c <= c1; ++c)
                            value += PlainValue(c, r);
                } else if (std::isdigit(static_cast<unsigned char>(term[0]))) {
                    value += std::stol(term);
                } else {
                    const auto [c, r] = At(term);
                    value += PlainValue(c, r);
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
                if (data.IsFormula())
                    ASSERT_EQ(data.value, std::to_string(PlainValue(c, r))) << when << " at " << A1(c, r) << " ="
                                                                            << data.formula;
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
};

TEST_F(RandomSheetFixture, WholeEvaluationsEditsAndInsertionsMatchAPlainEvaluator)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        loop.ResetAll();
        Fill(true);
        loop.EvalSheet("S", false);
        ExpectPlainResults("first evaluation");
        for (int edit = 0; edit < 25; ++edit) {
            RandomEdit(true);
            ExpectPlainResults("edit " + std::to_string(edit));
        }
        // Inserting keeps every reference above its formula, so the sheet
        // stays acyclic; the moved formulas are recomputed in place.
        const int64_t column = Pick(kColumns);
        ASSERT_TRUE(cache.InsertColumns("S", {{column, column + Pick(2)}}));
        cache.WaitForFollowUps();
        ExpectPlainResults("inserted column");
        const int64_t first = 1 + Pick(kRows - 1);
        ASSERT_TRUE(cache.InsertRows("S", {{first, first + Pick(3)}}));
        cache.WaitForFollowUps();
        ExpectPlainResults("inserted rows");
        RandomEdit(true);
        ExpectPlainResults("edit after the insertions");
        loop.EvalSheet("S", false);
        ExpectPlainResults("second whole evaluation");
    }
}

TEST_F(RandomSheetFixture, EditsWithCyclesLeaveWhatAFreshEvaluationGives)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        loop.ResetAll();
        Fill(false);
        loop.EvalSheet("S", false);
        for (int edit = 0; edit < 20; ++edit) {
            RandomEdit(false);
            if (edit % 5 == 4) {
                const int64_t column = 1 + Pick(kColumns - 1);
                ASSERT_TRUE(cache.InsertColumns("S", {{column, column}}));
                cache.WaitForFollowUps();
            }
            const std::vector<std::string> incremental = Snapshot();
            loop.ResetAll();
            loop.EvalSheet("S", false);
            ASSERT_EQ(incremental, Snapshot()) << "after edit " << edit;
        }
    }
}

} // namespace
