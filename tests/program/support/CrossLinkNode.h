// A cross-link data sheet for window tests of typed step code: a stored
// source table "Src" and the sheet "Node" that takes its data from it, its
// code bar open and its output bar closed; then, with the window up, the
// sheet's pane and the toolbar that runs its code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "server/ServerRecipeManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/RecipeTestRegistry.h"
#include "support/StoredSheetConfig.h"

namespace tarvo::test {

// Makes "Src" from the table and "Node" over it, and builds the data graph;
// the node's name, empty (with the failure recorded) when a step failed.
inline std::string MakeCrossLinkNode(const FradTestTable& table)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    EXPECT_EQ(sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Src", -1), "Src");
    std::filesystem::create_directories(sheets.DataFolder());
    const FradSource source = table.Write(sheets.DataFolder(), "Src");
    Blocks::DataSConfig* src = sheets.GetDSheetP("Src");
    if (!src) {
        ADD_FAILURE() << "no source sheet";
        return {};
    }
    DescribeStoredTable(*src, source);
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Node", -1);
    Blocks::DataSConfig* config = sheets.GetDSheetP(sheet);
    GlobalGraph* graph = DataGraph();
    if (sheet != "Node" || !config || !graph) {
        ADD_FAILURE() << "no cross-link sheet: " << sheet;
        return {};
    }
    config->IDEHeight = 120;
    config->COutHeight = 0;
    graph->BuildGraph();
    if (graph->IndexFromDFName(sheet) <= 0) {
        ADD_FAILURE() << "the node is not in the data graph";
        return {};
    }
    return sheet;
}

// Gives "Node" the steps CROSSLINK("Src") and FILTERIF(filter), in its code
// file and in the data graph as the scan of that code gives them, and runs
// it (main thread); false when the graph holds no node.
inline bool FilterNodeBy(const std::string& filter)
{
    std::ofstream(Blocks::SMGR()->DataFolder() / "Node.formula") << "CROSSLINK(\"Src\")\nFILTERIF(" + filter + ")";
    GlobalGraph* graph = DataGraph();
    const int32_t node = graph ? graph->IndexFromDFName("Node") : -1;
    if (node < 0)
        return false;
    graph->DeleteChildren(node, GGNode::Operation);
    graph->AddNode(">Op", node, GGNode::Operation, "CROSSLINK");
    graph->Nodes.back().Args = {"\"Src\""};
    graph->AddNode(">Op", static_cast<int32_t>(graph->Nodes.size()) - 1, GGNode::Operation, "FILTERIF");
    graph->Nodes.back().Args = {filter};
    graph->EvalNodeByName("Node");
    return true;
}

// A source whose Qty runs 0, 1, ... 99 over and over, and what a node
// keeping A1 below a slider's position p holds of it.
struct RepeatingQty {
    int rows = 0; // a multiple of 100

    FradTestTable Table() const
    {
        FradTestTable table;
        table.Columns = {{"Qty", TypeInt, {}, "", 0}};
        table.Columns[0].Cells.reserve(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i)
            table.Columns[0].Cells.push_back(std::to_string(i % 100));
        return table;
    }
    // The values 0 .. under-1 pass.
    int64_t Under(double position) const
    {
        return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(position)), 0, 100);
    }
    int64_t RowsBelow(double position) const { return Under(position) * (rows / 100); }
    std::string SumBelow(double position) const
    {
        const int64_t under = Under(position);
        return std::to_string((rows / 100) * under * (under - 1) / 2);
    }
};

// Once the window shows the node with its code bar and the toolbar its
// "DATA NODE" buttons (after the recipes a server would have sent, once the
// start-up's own empty recipe folder is read): both, else false (test thread).
inline bool WaitForCrossLinkNode(AppCore::PipelineManager& pipelines, const std::string& sheet,
                                 AppCore::DataSheet*& pane, AppCore::TButtonBar*& toolbar)
{
    const bool recipes = frames::WaitFor(pipelines, [&] {
        const std::string& folder = Blocks::ServerRecipeManager::Current().RecipesFolder;
        return !folder.empty() && folder.find("recipe_registry") == std::string::npos;
    });
    if (recipes)
        frames::OnMain(pipelines, [] { Blocks::ServerRecipeManager::Publish(MakeTestRecipeRegistry()); });
    return recipes && frames::WaitFor(pipelines, [&] {
        for (AppCore::DataSheet* p : AppCore::GetLoadedDataSheets())
            if (p->GetSheetName() == sheet && p->IDEHeight > 0 && p->sizeX > 0)
                pane = p;
        for (AppCore::TUI_PaneBase* p : pipelines.layoutManager.GetCurrentPanes())
            if (auto* bar = dynamic_cast<AppCore::TButtonBar*>(p->GetSelf()))
                toolbar = bar;
        return pane != nullptr && toolbar != nullptr && toolbar->Label == "DATA NODE" &&
               AppCore::ADIO->SplashState == 2;
    });
}

} // namespace tarvo::test
