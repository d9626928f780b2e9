// Bulk cell changes through a visitor: which cells and tiles each form
// visits and in what order, what ends up to be saved, and aborting a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;
using tarvo::test::ScratchDir;

namespace {

using Cell = std::pair<int64_t, int64_t>;

// Sheet "S" with tiles of 40 columns by 2 rows on a scratch folder.
struct ModifyFixture : ::testing::Test {
    fs::path folder = ScratchDir("tiles");
    TileCache cache{folder.string()};
    std::vector<Cell> visited;
    Blocks::CellVisitor record = [this](std::string& cell, int64_t c, int64_t r) {
        visited.emplace_back(c, r);
        cell = "v";
    };

    void SetUp() override { ASSERT_TRUE(cache.Connect("S", 40, 2)); }
    // The files one save writes.
    std::vector<std::string> Saved()
    {
        EXPECT_TRUE(cache.SaveTiles());
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ModifyFixture, CellsOfARectangleAcrossFourTiles)
{
    cache.ModifyCells("S", 39, 1, 40, 2, record, "");
    EXPECT_EQ(visited, (std::vector<Cell>{{39, 1}, {39, 2}, {40, 1}, {40, 2}}));
    EXPECT_EQ(Saved(), (std::vector<std::string>{"S_0_0.tile", "S_0_1.tile", "S_1_0.tile", "S_1_1.tile"}));
    visited.clear();
    cache.ModifyCells("S", 5, 0, 5, 0, record, "");
    EXPECT_EQ(visited, (std::vector<Cell>{{5, 0}}));
    cache.ModifyCells("Nope", 0, 0, 1, 1, record, "");
    EXPECT_EQ(visited.size(), 1u);
}

TEST_F(ModifyFixture, ColumnsTileRowByTileRow)
{
    cache.SetCell("S", 0, 3, "x"); // tile rows 0 and 1
    cache.ModifyColumns("S", {5, 45, 5}, record, "");
    EXPECT_EQ(visited, (std::vector<Cell>{{5, 0}, {5, 1}, {45, 0}, {45, 1}, {5, 0}, {5, 1},
                                          {5, 2}, {5, 3}, {45, 2}, {45, 3}, {5, 2}, {5, 3}}));
    EXPECT_EQ(Saved(), (std::vector<std::string>{"S_0_0.tile", "S_0_1.tile", "S_1_0.tile", "S_1_1.tile"}));
}

TEST_F(ModifyFixture, RowsTileColumnByTileColumn)
{
    cache.ModifyRows("S", {1}, record, ""); // no tiles yet: nothing to visit
    EXPECT_TRUE(visited.empty());
    cache.SetCell("S", 40, 0, "x"); // tile columns 0 and 1
    cache.ModifyRows("S", {1, 2}, record, "");
    ASSERT_EQ(visited.size(), 160u);
    EXPECT_EQ(visited[0], Cell(0, 1));
    EXPECT_EQ(visited[39], Cell(39, 1));
    EXPECT_EQ(visited[40], Cell(0, 2));
    EXPECT_EQ(visited[80], Cell(40, 1));
    EXPECT_EQ(visited[159], Cell(79, 2));
}

TEST_F(ModifyFixture, AllTilesSweepOutwardFromTheStart)
{
    ASSERT_TRUE(cache.Connect("G", 1, 1));
    cache.SetCell("G", 2, 2, "x"); // 3 x 3 tiles
    cache.ModifyAllTiles("G", 1, 1, record, "");
    EXPECT_EQ(visited, (std::vector<Cell>{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {0, 1}, {0, 2}, {1, 0}, {0, 0}}));
    // A start beyond the grid is made first, then the whole grid follows.
    visited.clear();
    cache.ModifyAllTiles("G", 4, 0, record, "");
    ASSERT_EQ(visited.size(), 15u);
    EXPECT_EQ(visited[0], Cell(4, 0));
    EXPECT_EQ(cache.GetTileDim("G"), Cell(5, 3));
}

TEST_F(ModifyFixture, AbortStopsAfterTheCellInProgress)
{
    cache.ModifyCells("S", 0, 0, 79, 3, [&](std::string& cell, int64_t c, int64_t r) {
        record(cell, c, r);
        cache.AbortAction("fmt");
    }, "fmt");
    EXPECT_EQ(visited.size(), 1u);
    EXPECT_EQ(cache.GetCell("S", 0, 0), "v");
    EXPECT_EQ(cache.GetCell("S", 0, 1), "");
    // The action has ended: a new run under the name is not aborted.
    visited.clear();
    cache.ModifyCells("S", 0, 0, 0, 1, record, "fmt");
    EXPECT_EQ(visited.size(), 2u);

    // An unnamed run cannot be reached by AbortAction("").
    visited.clear();
    cache.ModifyAllTiles("S", 0, 0, [&](std::string& cell, int64_t c, int64_t r) {
        record(cell, c, r);
        cache.AbortAction("");
    }, "");
    EXPECT_EQ(visited.size(), 80u);
}

TEST_F(ModifyFixture, AbortedChangesAreStillSaved)
{
    // The cell changed in memory must not be lost from the saved project.
    cache.ModifyAllTiles("S", 0, 0, [&](std::string& cell, int64_t c, int64_t r) {
        record(cell, c, r);
        cache.AbortAction("whole");
    }, "whole");
    EXPECT_EQ(Saved(), (std::vector<std::string>{"S_0_0.tile"}));
    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("S", 40, 2));
    EXPECT_EQ(reopened.GetCell("S", 0, 0), "v");
}

} // namespace
