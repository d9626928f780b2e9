// Evaluating a whole sheet whose tile files lie far apart: the walk over its
// filled cells visits the tiles that exist, not every position up to the
// farthest one, and computes the formulas of each.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "DashEvalLoopFixture.h"

namespace {

using loop_test::LoopFixture;

// Tiles of 8 x 16: the sheet's grid ends in tile (124999, 624999), so a
// walk over every position of its extent would cross 7.8 x 10^10 tiles.
constexpr int64_t kGridEndColumn = 124999 * 8;
constexpr int64_t kGridEndRow = 624999 * 16;

TEST_F(LoopFixture, AWholeSheetEvaluationOverFarApartTilesWalksTheTilesThatExist)
{
    const std::string formula(1, '\x13');
    {
        // The project as it was saved: three tiles, one at the grid's end.
        Blocks::TileCache saved(folder.string());
        ASSERT_TRUE(saved.Connect("F", 8, 16));
        saved.SetCell("F", 0, 0, "3");
        saved.SetCell("F", 1, 0, formula + "A1+1");
        saved.SetCell("F", 20, 40, formula + "A1*2");
        saved.SetCell("F", kGridEndColumn, kGridEndRow, formula + "A1*10");
        saved.SetCell("F", kGridEndColumn + 1, kGridEndRow + 3, formula + "SUM(B1,U41)");
        ASSERT_TRUE(saved.SaveTiles());
    }
    ASSERT_TRUE(cache.Connect("F", 8, 16));
    ASSERT_EQ(cache.GetTileDim("F"), std::make_pair(int64_t{125000}, int64_t{625000}));
    // A walk that never ends fails the test rather than holding it.
    std::future<void> run = std::async(std::launch::async, [this] { loop.EvalSheet("F", false); });
    if (run.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the evaluation of a sheet of three filled tiles did not end";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    run.get();
    EXPECT_EQ(cache.GetCellValue("F", 1, 0), "4");
    EXPECT_EQ(cache.GetCellValue("F", 20, 40), "6");
    EXPECT_EQ(cache.GetCellValue("F", kGridEndColumn, kGridEndRow), "30");
    EXPECT_EQ(cache.GetCellValue("F", kGridEndColumn + 1, kGridEndRow + 3), "10");
    // Only the tiles with files were read.
    EXPECT_EQ(cache.GetSheetData("F")->Tiles().size(), 3u);
}

} // namespace
