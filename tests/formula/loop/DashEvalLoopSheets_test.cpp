// Sheet changes end to end: the tile store moves and rewrites cells with the
// formula library's reference rewriting, and the recalculation graph follows
// the new names and positions and recomputes what they touch.
#include <gtest/gtest.h>

#include <algorithm>

#include "DashEvalLoopFixture.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/Multi_CellChange.h"

using DASHEVAL::CellKey;

namespace {

struct SheetChangeFixture : loop_test::SheetLinkedFixture {
    std::string Formula(const std::string& sheet, const std::string& a1) { return Parts(sheet, a1)[1]; }
    // A1 = 1, B1 = 2, C1 = 3 on S; formulas on S and Sheet2 read them.
    void Fill()
    {
        Put("S", "A1", "1");
        Put("S", "B1", "2");
        Put("S", "C1", "3");
        Put("S", "E1", "=A1+C1");
        Put("S", "E2", "=SUM(A1:C1)");
        Put("S", "E3", "=B1*10");
        Put("Sheet2", "A1", "=S!A1+S!C1");
        Put("Sheet2", "A2", "=SUM(S!A1:C1)");
        Put("Sheet2", "A3", "=S!B1+1");
        Put("Sheet2", "A4", "=A2*2");
        loop.EvalSheet("S", false);
        loop.EvalSheet("Sheet2", false);
    }
};

// The graph keeps nodes between runs; a cell moved onto a position whose node
// still holds the old cell's value must be read afresh.
TEST_F(SheetChangeFixture, MovedCellsAreNotReadFromOldNodes)
{
    Fill();
    EXPECT_EQ(Value("Sheet2", "A3"), "3");
    ASSERT_TRUE(cache.InsertColumns("S", {{1, 1}}));
    cache.WaitForFollowUps();
    EXPECT_EQ(Formula("Sheet2", "A3"), "S!C1+1");
    EXPECT_EQ(Value("Sheet2", "A3"), "3"); // C1 now holds the 2 that was B1
    Edit("S", "C1", "20");
    EXPECT_EQ(Value("Sheet2", "A3"), "21");
    EXPECT_EQ(Value("S", "F3"), "200");
    ASSERT_TRUE(cache.DeleteColumns("S", {{1, 1}}));
    cache.WaitForFollowUps();
    EXPECT_EQ(Value("Sheet2", "A3"), "21");
    Edit("S", "C1", "7"); // the 3 of C1 is back in place, then edited
    EXPECT_EQ(Value("Sheet2", "A1"), "8");
}

TEST_F(SheetChangeFixture, InsertingAColumnAtBMovesReferencesAndRecomputes)
{
    Fill();
    EXPECT_EQ(Value("Sheet2", "A4"), "12");
    ASSERT_TRUE(cache.InsertColumns("S", {{1, 1}}));
    cache.WaitForFollowUps();
    EXPECT_EQ(Formula("S", "F1"), "A1+D1");
    EXPECT_EQ(Formula("S", "F2"), "SUM(A1:D1)");
    EXPECT_EQ(Formula("Sheet2", "A1"), "S!A1+S!D1");
    EXPECT_EQ(Formula("Sheet2", "A2"), "SUM(S!A1:D1)");
    EXPECT_EQ(Value("S", "F1"), "4");
    // The graph follows: the moved formula reads the moved cell, and an edit
    // of the cell reaches every reader in both sheets.
    EXPECT_TRUE(loop.HasDependency(CellKey{"S", 5, 0}, CellKey{"S", 3, 0}));
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 4, 0}));
    Edit("S", "D1", "30");
    EXPECT_EQ(Value("S", "F1"), "31");
    EXPECT_EQ(Value("S", "F2"), "33");
    EXPECT_EQ(Value("Sheet2", "A1"), "31");
    EXPECT_EQ(Value("Sheet2", "A4"), "66");
    // The new column is empty and read by the widened sums.
    Edit("S", "B1", "100");
    EXPECT_EQ(Value("S", "F2"), "133");
    EXPECT_EQ(Value("Sheet2", "A2"), "133");
}

// After an insertion only formulas whose value may follow their place are
// computed again: a moved formula of plain references keeps the value it had
// (its cells moved with it), one asking its column or summing a widened
// range gets the new one.
TEST_F(SheetChangeFixture, InsertedColumnsRecomputeOnlyWhatCanChange)
{
    Fill();
    Put("S", "G1", "=COLUMN()");
    Put("S", "G2", "=COUNTBLANK(A1:D1)");
    Put("S", "G3", "=E3/2");
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "G1"), "7");
    EXPECT_EQ(Value("S", "G2"), "1");
    ASSERT_TRUE(cache.InsertColumns("S", {{1, 2}}));
    cache.WaitForFollowUps();
    EXPECT_EQ(Value("S", "I1"), "9");
    EXPECT_EQ(Value("S", "I2"), "3"); // two new blanks in the range
    EXPECT_EQ(Value("S", "I3"), "10");
    EXPECT_EQ(Value("S", "G1"), "4");
    EXPECT_EQ(Value("Sheet2", "A4"), "12");
    // The kept values stay reachable: an edit reaches them through the map.
    Edit("S", "D1", "12");
    EXPECT_EQ(Value("S", "G3"), "120");
    EXPECT_EQ(Value("S", "I3"), "60");
    EXPECT_EQ(Value("Sheet2", "A3"), "13");
}

// The formulas past the inserted rows are found tile by tile on the pool's
// workers: each one asking its place, in any of the tiles below and beside
// the insertion, gets its new row, and plain references keep their values.
TEST_F(SheetChangeFixture, InsertedRowsRecomputeThePlaceOfFormulasInEveryTileBelow)
{
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    struct Unset {
        ~Unset() { SetTPOOL(nullptr); }
    } unset;
    // Bands of tiles move on several threads at once: one rewriter per
    // thread, as the program has.
    cache.Links.AdjustCell = [](const std::string& cell, const std::string& changed, int axis,
                                const std::vector<int64_t>& oldToNew, const std::vector<Blocks::Span>& deleted,
                                const std::string& cellSheet) {
        thread_local Blocks::ReferenceAdjust rewriter;
        return rewriter.AdjustCellA1(cell, Blocks::ReferenceAdjust::AdjustData{changed, axis, oldToNew, deleted},
                                     cellSheet);
    };
    // Tiles of 8 x 16: 70 rows and 20 columns span 5 tile rows and 3 tile columns.
    for (int64_t r = 1; r <= 70; ++r)
        for (const char* column : {"A", "J", "T"}) {
            const std::string at = column + std::to_string(r);
            Put("S", at, r % 2 ? "=ROW()" : "=COLUMN()*100+" + std::string(column) + std::to_string(r - 1));
        }
    loop.EvalSheet("S", false);
    ASSERT_EQ(Value("S", "T69"), "69");
    ASSERT_EQ(Value("S", "J70"), "1069");
    ASSERT_TRUE(cache.InsertRows("S", {{4, 6}}));
    cache.WaitForFollowUps();
    for (int64_t r = 1; r <= 70; ++r)
        for (const auto& [column, number] : {std::pair{"A", 1}, {"J", 10}, {"T", 20}}) {
            const int64_t to = r <= 4 ? r : r + 3;
            const std::string value = r % 2 ? std::to_string(to)
                                            : std::to_string(number * 100 + (r - 1 <= 4 ? r - 1 : r + 2));
            EXPECT_EQ(Value("S", column + std::to_string(to)), value) << column << r;
        }
}

TEST(FormulaReadsOnlyCellValues, PlainReferencesAndArithmeticOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"A1+C1", true},
        {"$A$1*(B2-3.5)/2^2%", true},
        {"S!A1+'My sheet'!B2&'it''s'!C3", true},
        {"-B1<>xfd1048576", true},
        {"10", true},
        {"A1:C1", false},          // a range may widen
        {"SUM(A1,B1)", false},     // a function
        {"COLUMN()", false},
        {"LOG10(A1)", false},      // a function that looks like a reference
        {"A1+total", false},       // a name
        {"XFE1", false},           // past the last column
        {"A1048577", false},       // past the last row
        {"A0", false},
        {"\"B1\"&A1", false},    // a text
        {"#REF!+1", false},
        {"1E5+A1", false},
        {"'unclosed!A1", false},
        {"A:A", false},
        {"{1,2}", false},
    };
    for (const auto& [formula, plain] : cases)
        EXPECT_EQ(DASHEVAL::FormulaReadsOnlyCellValues(formula), plain) << formula;
}

TEST_F(SheetChangeFixture, DeletingColumnBGivesRefAndNarrowsRanges)
{
    Fill();
    ASSERT_TRUE(cache.DeleteColumns("S", {{1, 1}}));
    cache.WaitForFollowUps();
    EXPECT_EQ(Formula("S", "D1"), "A1+B1");
    EXPECT_EQ(Formula("S", "D2"), "SUM(A1:B1)");
    EXPECT_EQ(Formula("S", "D3"), "#REF!*10");
    EXPECT_EQ(Formula("Sheet2", "A3"), "#REF!+1");
    EXPECT_EQ(Formula("Sheet2", "A2"), "SUM(S!A1:B1)");
    EXPECT_EQ(Value("S", "D1"), "4");
    EXPECT_EQ(Value("S", "D2"), "4");
    EXPECT_EQ(Value("Sheet2", "A4"), "8");
    EXPECT_NE(Value("S", "D3"), "20"); // recomputed from the lost reference
    EXPECT_NE(Value("Sheet2", "A3"), "3");
}

TEST_F(SheetChangeFixture, RenamingAndRemovingSheetsRewriteEveryFormula)
{
    Put("Sheet2", "A1", "5");
    Put("Sheet2", "B1", "=Sheet2!A1*2"); // names its own sheet
    Put("S", "A1", "=Sheet2!A1+1");
    Put("Data", "A1", "=SUM(Sheet2!A1:B1)");
    loop.EvalSheet("Sheet2", false);
    loop.EvalSheet("S", false);
    loop.EvalSheet("Data", false);
    EXPECT_EQ(Value("Data", "A1"), "15");

    cache.RenameSheet("Sheet2", "Plan");
    cache.WaitForFollowUps();
    EXPECT_EQ(Formula("S", "A1"), "Plan!A1+1");
    EXPECT_EQ(Formula("Data", "A1"), "SUM(Plan!A1:B1)");
    EXPECT_EQ(Formula("Plan", "B1"), "Plan!A1*2");
    EXPECT_TRUE(loop.HasEntry(CellKey{"Plan", 1, 0}));
    EXPECT_FALSE(loop.HasEntry(CellKey{"Sheet2", 1, 0}));
    EXPECT_TRUE(loop.HasDependency(CellKey{"S", 0, 0}, CellKey{"Plan", 0, 0}));
    Edit("Plan", "A1", "7");
    EXPECT_EQ(Value("S", "A1"), "8");
    EXPECT_EQ(Value("Data", "A1"), "21");

    cache.RemoveSheet("Plan");
    cache.WaitForFollowUps();
    EXPECT_EQ(Formula("S", "A1"), "#REF!+1");
    EXPECT_EQ(Value("S", "A1"), "#REF!");
    EXPECT_EQ(Value("Data", "A1"), "#REF!");
    EXPECT_FALSE(loop.HasEntry(CellKey{"Plan", 1, 0}));
    EXPECT_TRUE(loop.Dependencies(CellKey{"S", 0, 0}).empty());
}

TEST_F(SheetChangeFixture, GraphMapsFollowDeletedRowsAndInsertedColumns)
{
    // Before: formula cells at row indices 2 and 4 of S, one reading row
    // index 3; Data!A1 reads column C. The cells already hold what the tile
    // store leaves after row index 2 is deleted, since the run crawls them.
    loop.AddDependency(CellKey{"S", 0, 2}, CellKey{"S", 1, 0});
    loop.AddDependency(CellKey{"S", 0, 4}, CellKey{"S", 1, 3});
    loop.AddDependency(CellKey{"Data", 0, 0}, CellKey{"S", 2, -1});
    Put("S", "A4", "=B3");
    Put("Data", "A1", "=SUM(S!C:C)");
    loop.SyncAfterDeleteOrInsert("S", 1, {{2, 2}}, {0, 1, -1, 2, 3});
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 0, 2}));
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 0, 4}));
    EXPECT_EQ(loop.Dependencies(CellKey{"S", 0, 3}), (std::vector<CellKey>{CellKey{"S", 1, 2}}));
    EXPECT_EQ(loop.Dependencies(CellKey{"Data", 0, 0}), (std::vector<CellKey>{CellKey{"S", 2, -1}}));

    // Two columns before B: keys and elements from column 1 on move by two.
    Put("S", "A4", "=D3");
    Put("Data", "A1", "=SUM(S!E:E)");
    std::vector<long> map{0};
    for (long c = 1; c < 8; ++c)
        map.push_back(c + 2);
    loop.SyncAfterDeleteOrInsert("S", 0, {}, map);
    EXPECT_EQ(loop.Dependencies(CellKey{"S", 0, 3}), (std::vector<CellKey>{CellKey{"S", 3, 2}}));
    EXPECT_EQ(loop.Dependencies(CellKey{"Data", 0, 0}), (std::vector<CellKey>{CellKey{"S", 4, -1}}));
    EXPECT_EQ(loop.GetDependents("S", 4, 9).size(), 1u);
    EXPECT_TRUE(loop.GetDependents("S", 2, 9).empty());

    // Renaming moves keys and elements without a run.
    loop.SetupEval("S", false);
    loop.SyncRenameSheet("S", "Budget");
    EXPECT_TRUE(loop.HasEntry(CellKey{"Budget", 0, 3}));
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 0, 3}));
    EXPECT_EQ(loop.Dependencies(CellKey{"Data", 0, 0}), (std::vector<CellKey>{CellKey{"Budget", 4, -1}}));
    EXPECT_EQ(loop.nodes.size(), 1u);
}

TEST_F(SheetChangeFixture, ClearedAndCoveredCellsLeaveTheGraphAndTheirReadersRecompute)
{
    Fill();
    Blocks::CellCommandSelection selection;
    selection.sheet = "S";
    selection.rects.push_back({2, 1, 2, 1}); // C1
    Blocks::Multi_CellChange(&cache).DeleteSelCells(selection);
    EXPECT_EQ(Value("S", "E1"), "1");
    EXPECT_EQ(Value("Sheet2", "A1"), "1");
    EXPECT_EQ(Value("Sheet2", "A4"), "6");

    // A cleared formula no longer follows what it read.
    selection.rects = {{4, 3, 4, 3}}; // E3 = B1 * 10
    Blocks::Multi_CellChange(&cache).DeleteSelCells(selection);
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 4, 2}));
    Edit("S", "B1", "9");
    EXPECT_EQ(Value("S", "E3"), "");

    // Merging over a formula's cell takes the covered formula out too.
    selection.rects = {{3, 1, 4, 2}}; // D1:E2 covers E1, E2 and D2
    Blocks::MergeCells(selection, &cache);
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 4, 0}));
    EXPECT_FALSE(loop.HasEntry(CellKey{"S", 4, 1}));
    EXPECT_EQ(selection.mergeList, (std::vector<std::array<int64_t, 4>>{{3, 0, 2, 2}}));
}

} // namespace
