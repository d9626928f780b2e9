// The program's one recalculation graph: typed cells are queued through the
// registry's tile store, a run writes the results, closing the project
// forgets the graph, and an opened project is evaluated over its own sheets.
#include "program/Composition.h"
#include "tests/dashboards/panes/StreamHelpers.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "sheets/tiles/SConfig.h"

#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "formula/loop/DashEvalLoop.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/Patience.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens the project in folder as the window's Open does, read and evaluated
// on a worker, the main queue run meanwhile; true once it is installed.
bool OpenOnWorkers(Blocks::SheetManager& sheets, const std::filesystem::path& folder)
{
    tarvo::test::StdoutCapture quiet;
    return sheets.StartOpenProject(folder.string(), 0) &&
           tarvo::test::PollUntil([&] { return !sheets.OpenInProgress(); }, [] { TPOOL->ExecMainQueue(); });
}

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

// An open reads and evaluates the project's worksheets on a worker before
// the project is installed: formulas over the project's own data sheets read
// those sheets' rows, not those of the like-named sheets of the project
// still registered, and what the open saves is what it shows.
TEST(Recalculation, AnOpenedProjectsFormulasReadItsOwnDataSheets)
{
    namespace fs = std::filesystem;
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string amounts = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Amounts", -1);
    Blocks::DataSConfig* config = sheets.GetDSheetP(amounts);
    ASSERT_NE(config, nullptr);
    config->SourcePath = "|Server,localhost"; // a table from the data server, as the import makes
    const auto stored = [](std::vector<std::optional<std::string>> qty, std::vector<std::optional<std::string>> price) {
        tarvo::test::FradTestTable table;
        table.Columns = {{"Qty", TypeInt, std::move(qty), "", 0}, {"Price", TypeBigFloat, std::move(price), "", 0}};
        return table;
    };
    tarvo::test::DescribeStoredTable(
        *config, stored({"1", "2", "3", "4"}, {"0.5", "1.5", {}, "2"}).Write(sheets.DataFolder(), config->Name));
    const std::string totals = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Totals", -1);
    ASSERT_TRUE(sheets.Tiles().Connect(totals, 40, 200));
    const std::string s(1, Blocks::CellParser::Separator);
    const char* formulas[] = {"SUM(Amounts!A:A)", "COUNT(Amounts!A:A)", "AVERAGE(Amounts!B:B)", "MAX(Amounts!A:A)"};
    for (int row = 0; row < 4; ++row)
        sheets.Tiles().SetCell(totals, 0, row, "0" + s + formulas[row]);
    ASSERT_TRUE(sheets.Tiles().SaveTiles());
    ASSERT_TRUE(sheets.SaveProject());

    // The copy's table holds other rows than the open project's: its stored
    // values are stale until the open evaluates them.
    const fs::path copy = tarvo::test::ScratchDir("opened-formulas") / "Ledger";
    fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
    stored({"10", "20", "30", "40"}, {"5", "15", {}, "20"}).Write(copy / "Sheets_Dataframe", config->Name);
    ASSERT_TRUE(OpenOnWorkers(sheets, copy));
    ASSERT_EQ(sheets.ProjectPath(), copy);
    const char* expected[] = {"100", "4", "13.3333333333333", "40"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(sheets.Tiles().GetCellValue(totals, 0, row), expected[row]) << formulas[row];

    Blocks::TileCache saved{(copy / "Sheets_Work").string()};
    ASSERT_TRUE(saved.Connect(totals, 40, 200));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(saved.GetCellValue(totals, 0, row), expected[row]) << "saved: " << formulas[row];
}

// An open computes a cell reading a widget once, from the value its
// dashboard's file starts the widget on: the value is there as the project
// is installed, not the like-named dashboard's of the project still open
// nor the saved one, and nothing computes it again afterwards.
TEST(Recalculation, AnOpenedProjectsWidgetReadersAreComputedFromItsWidgetsStartValues)
{
    namespace fs = std::filesystem;
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    Blocks::ChartSConfig* dashboard = sheets.GetHSheetP("Dash");
    ASSERT_NE(dashboard, nullptr);
    // The dashboard's file with a slider starting at position.
    const auto writeDashboard = [&](const std::string& file, const char* position) {
        CLO_Dashboard layout(dashboard, -1);
        layout.ChartFile = file;
        layout.Init();
        std::erase_if(layout.PaneNodes, [](const DPaneNode& node) { return node.Name == "Level_1"; });
        DPaneNode pane("Level_1", "*", "*", "", 0);
        ASSERT_TRUE(pane.SetType("Widget"));
        pane.Stream = dashtest::WidgetSettings("Slider", {{"0"}, {position}, {"0"}, {"100"}}).ToByteStream();
        pane.SyncCard();
        layout.PaneNodes.push_back(std::move(pane));
        layout.MarkEdited();
        layout.UpdateChildren();
        ASSERT_TRUE(layout.WriteToChartFile());
    };
    const std::string file = sheets.GetFullPath(dashboard->Path);
    ASSERT_FALSE(file.empty());
    writeDashboard(file, "50");
    const std::string totals = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Totals", -1);
    ASSERT_TRUE(sheets.Tiles().Connect(totals, 40, 200));
    const std::string s(1, Blocks::CellParser::Separator);
    sheets.Tiles().SetCell(totals, 0, 0, "75" + s + "WIDGET(\"Dash\",\"Level_1\")");
    sheets.Tiles().SetCell(totals, 1, 0, "150" + s + "A1*2");
    ASSERT_TRUE(sheets.Tiles().SaveTiles());
    ASSERT_TRUE(sheets.SaveProject());

    // The copy's dashboard starts its slider elsewhere than the open one's,
    // and its cells hold the values of a moved slider.
    const fs::path copy = tarvo::test::ScratchDir("opened-widgets") / "Board";
    fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
    writeDashboard((copy / fs::relative(file, sheets.ProjectPath())).string(), "30");
    ASSERT_TRUE(OpenOnWorkers(sheets, copy));
    ASSERT_EQ(sheets.ProjectPath(), copy);
    EXPECT_EQ(sheets.Tiles().GetCellValue(totals, 0, 0), "30") << "as the project is installed";
    EXPECT_EQ(sheets.Tiles().GetCellValue(totals, 1, 0), "60");

    // What the install asks of the main queue computes no cell again: the
    // cells reading the widget are still noted for its moves.
    for (int pass = 0; pass < 20; ++pass) {
        TPOOL->ExecMainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(sheets.Tiles().GetCellValue(totals, 0, 0), "30");
}

} // namespace
