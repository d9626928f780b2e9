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

constexpr long kForgetRows = 6000;

// Column A: 1..kForgetRows; column B: B1 = A1, B(r) = B(r-1) + A(r).
void PutRunningSum(Blocks::TileCache& cache)
{
    Blocks::CellGrid rows(static_cast<size_t>(kForgetRows), std::vector<std::string>(2));
    for (long r = 0; r < kForgetRows; ++r) {
        rows[static_cast<size_t>(r)][0] = std::to_string(r + 1);
        rows[static_cast<size_t>(r)][1] = r == 0 ? std::string("\x13" "A1")
                                                 : "\x13" "B" + std::to_string(r) + "+A" + std::to_string(r + 1);
    }
    cache.SetCells("S", 0, 0, rows, false);
}

TEST_F(LoopFixture, ForgettingALargeGraphKeepsTheResults)
{
    PutRunningSum(cache);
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
    // Some twelve thousand nodes (the formulas and the cells they read) in
    // stretches of 4096: a few calls, growing, the last at the whole run.
    PutRunningSum(cache);
    std::vector<double> told;
    loop.RunProgress = [&told](double done) { told.push_back(done); };
    loop.EvalSheet("S", false);
    loop.RunProgress = nullptr;
    ASSERT_GE(told.size(), 2u);
    EXPECT_LE(told.size(), 4u);
    EXPECT_GT(told[0], 0.0);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told[told.size() - 2], 1.0);
    EXPECT_EQ(told.back(), 1.0);
    EXPECT_EQ(Value("S", "B" + std::to_string(kForgetRows)), std::to_string(kForgetRows * (kForgetRows + 1) / 2));
}
