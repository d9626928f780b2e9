// The program's one recalculation graph: typed cells are queued through the
// registry's tile store, a run writes the results, closing the project
// forgets the graph.
#include "program/Composition.h"

#include "formula/loop/DashEvalLoop.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Recalculation, TypedCellsAreQueuedAndRecomputedThroughTheProgramsGraph)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager* sheets = Blocks::SMGR();
    ASSERT_NE(sheets, nullptr);
    const std::string sales = sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sales", -1);
    Blocks::TileCache& tiles = sheets->Tiles();
    ASSERT_TRUE(tiles.Connect(sales, 40, 200));
    DASHEVAL::DashEvalLoop& graph = DASHEVAL::DashEvalLoop::ELoop();

    graph.SetupEval(sales, false);
    tiles.SetCellsValue(sales, 0, 0, Blocks::CellGrid{{"4", "=A1*2", "=B1+A1"}}, true);
    graph.RunEval();
    EXPECT_EQ(tiles.GetCellValue(sales, 1, 0), "8");
    EXPECT_EQ(tiles.GetCellValue(sales, 2, 0), "12");

    // An edit of A1 alone reaches both formulas.
    graph.SetupEval(sales, false);
    tiles.SetCellsValue(sales, 0, 0, Blocks::CellGrid{{"10"}}, true);
    graph.RunEval();
    EXPECT_EQ(tiles.GetCellValue(sales, 2, 0), "30");
    EXPECT_GT(graph.CoordMapSize(), 0u);

    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_NE(line.rfind("recalculation graph:", 0), 0u) << line;

    // The registry's reset (closing a project) forgets what formulas read.
    sheets->Services().ResetRecalcGraph();
    EXPECT_EQ(graph.CoordMapSize(), 0u);
    EXPECT_EQ(graph.nodes.size(), 1u);
}

TEST(Recalculation, ColumnInsertionsAndSheetRemovalsReachEveryFormulaAndTheGraph)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager* sheets = Blocks::SMGR();
    ASSERT_NE(sheets, nullptr);
    const std::string sales = sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sales", -1);
    const std::string costs = sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Costs", -1);
    Blocks::TileCache& tiles = sheets->Tiles();
    ASSERT_TRUE(tiles.Connect(sales, 40, 200));
    ASSERT_TRUE(tiles.Connect(costs, 40, 200));
    DASHEVAL::DashEvalLoop& graph = DASHEVAL::DashEvalLoop::ELoop();
    graph.SetupEval(sales, false);
    tiles.SetCellsValue(sales, 0, 0, Blocks::CellGrid{{"1", "2", "3", "=A1+C1"}}, true);
    tiles.SetCellsValue(costs, 0, 0, Blocks::CellGrid{{"=Sales!A1+Sales!C1", "=Sales!D1*2"}}, true);
    graph.RunEval();
    EXPECT_EQ(tiles.GetCellValue(costs, 1, 0), "8");

    // The move happens at once; the other sheet and the graph follow on the
    // pool's ordered thread.
    ASSERT_TRUE(tiles.InsertColumns(sales, {{1, 1}}));
    tiles.WaitForFollowUps();
    auto formula = [&](const std::string& sheet, int64_t column) {
        return Blocks::CellParser::ParseCellPart(tiles.GetCell(sheet, column, 0).c_str(), 1);
    };
    EXPECT_EQ(formula(sales, 4), "A1+D1");
    EXPECT_EQ(formula(costs, 0), "Sales!A1+Sales!D1");
    EXPECT_EQ(formula(costs, 1), "Sales!E1*2");
    graph.EvalCord(sales, 3, 0, false);
    EXPECT_EQ(tiles.GetCellValue(sales, 4, 0), "4");
    graph.SetupEval(sales, false);
    tiles.SetCellsValue(sales, 3, 0, Blocks::CellGrid{{"10"}}, true);
    graph.RunEval();
    EXPECT_EQ(tiles.GetCellValue(costs, 0, 0), "11");
    EXPECT_EQ(tiles.GetCellValue(costs, 1, 0), "22");

    // Removing the sheet leaves "#REF!" in the other, recomputed.
    tiles.RemoveSheet(sales);
    tiles.WaitForFollowUps();
    EXPECT_EQ(formula(costs, 0), "#REF!+#REF!");
    EXPECT_EQ(tiles.GetCellValue(costs, 0, 0), "#REF!");
}

} // namespace
