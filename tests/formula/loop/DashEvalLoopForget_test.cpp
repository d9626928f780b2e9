// A graph of thousands of nodes forgotten and made again: what was forgotten
// is let go whole, the loop goes on from its root alone, and the next runs
// compute what a graph made from nothing computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DashEvalLoopFixture.h"

using loop_test::LoopFixture;

namespace {

// Rows of the sheet whose run tells its progress in stretches of nodes.
constexpr long kProgressRows = 6000;
// Rows of the graph that is forgotten: over a thousand nodes, which are
// freed on the disposal thread.
constexpr long kForgetRows = 1500;

// Column A: 1..rows; column B: B1 = A1, B(r) = B(r-1) + A(r).
void PutRunningSum(Blocks::TileCache& cache, long count)
{
    Blocks::CellGrid rows(static_cast<size_t>(count), std::vector<std::string>(2));
    for (long r = 0; r < count; ++r) {
        rows[static_cast<size_t>(r)][0] = std::to_string(r + 1);
        rows[static_cast<size_t>(r)][1] = r == 0 ? std::string("\x13" "A1")
                                                 : "\x13" "B" + std::to_string(r) + "+A" + std::to_string(r + 1);
    }
    cache.SetCells("S", 0, 0, rows, false);
}

TEST_F(LoopFixture, ForgettingALargeGraphKeepsTheResults)
{
    PutRunningSum(cache, kForgetRows);
    const long sum = kForgetRows * (kForgetRows + 1) / 2;
    loop.EvalSheet("S", false);
    ASSERT_EQ(Value("S", "B" + std::to_string(kForgetRows)), std::to_string(sum));
    ASSERT_GT(loop.nodes.size(), static_cast<size_t>(kForgetRows));

    loop.ForgetNodes();
    EXPECT_EQ(loop.nodes.size(), 1u);
    EXPECT_EQ(Node("S", "B10"), nullptr);

    // Made again from nothing and forgotten twice in a row.
    loop.EvalSheet("S", false);
    EXPECT_EQ(Value("S", "B" + std::to_string(kForgetRows)), std::to_string(sum));
    EXPECT_GT(loop.nodes.size(), static_cast<size_t>(kForgetRows));
    loop.ForgetNodes();
    loop.ForgetNodes();
    EXPECT_EQ(loop.nodes.size(), 1u);

    // An edit after forgetting recomputes every cell that reads it.
    Edit("S", "A1", "101");
    EXPECT_EQ(Value("S", "B1"), "101");
    EXPECT_EQ(Value("S", "B" + std::to_string(kForgetRows)), std::to_string(sum + 100));
    ASSERT_NE(Node("S", "B" + std::to_string(kForgetRows)), nullptr);
}

} // namespace

TEST_F(LoopFixture, AWholeSheetsRunTellsItsProgressInStretches)
{
    // The walk over the sheet's 6000 rows tells the first half, at most 256
    // times; the computation of some twelve thousand nodes (the formulas and
    // the cells they read), in stretches of 4096, the rest: growing, the
    // last at the whole run.
    PutRunningSum(cache, kProgressRows);
    std::vector<double> told;
    loop.RunProgress = [&told](double done) { told.push_back(done); };
    loop.EvalSheet("S", false);
    loop.RunProgress = nullptr;
    ASSERT_GE(told.size(), 4u);
    EXPECT_LE(told.size(), 256u + 4u);
    EXPECT_GT(told.front(), 0.0);
    EXPECT_LT(told.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    const auto computing = std::find_if(told.begin(), told.end(), [](double done) { return done > 0.5; });
    ASSERT_NE(computing, told.end());
    EXPECT_LT(*computing, 1.0);
    EXPECT_EQ(told.back(), 1.0);
    EXPECT_EQ(Value("S", "B" + std::to_string(kProgressRows)), std::to_string(kProgressRows * (kProgressRows + 1) / 2));

    // A run of a few cells has no walk: its computation is the whole run.
    told.clear();
    loop.RunProgress = [&told](double done) { told.push_back(done); };
    loop.EvalCells("S", 0, 1, 0, 9, false);
    loop.RunProgress = nullptr;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 1.0);
}
