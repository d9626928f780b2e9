// The recipe folder the program ships beside its executable: every step of
// the data-node step language is a valid recipe in its category, and step
// code as the Create Data Node page and users write it scans without errors.
#include "server/ServerRecipeBlocks.h"
#include "sheets/tiles/EngineHost.h"
#include "server/ServerRecipeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using Blocks::ServerRecipe;
using Blocks::ServerRecipeBlocks;
using Blocks::ServerRecipeManager;

// GoogleTest builds a new fixture for each test, so both tests boot a registry of their own and
// nothing one changes in it reaches the other. The app and version folders are scratch ones; only
// the recipe folder comes from the source tree.
class ShippedRecipesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holds back what the boot prints; the text has to be copied into log before this object
        // ends with SetUp, because the first test searches it.
        tarvo::test::StdoutCapture quiet;
        registry.AppFolder = tarvo::test::ScratchDir("shipped_recipes_app");
        registry.VersionFolder = tarvo::test::ScratchDir("shipped_recipes_version");
        registry.RecipesFolder = (fs::path(TARVO_SOURCE_DIR) / "resources" / "ServerRecipes").string();
        registry.ServerRecipeBootUp();
        log = quiet.Text();
    }

    ServerRecipeManager registry;
    std::string log;
};

TEST_F(ShippedRecipesTest, EveryStepIsAValidRecipeInItsCategory)
{
    EXPECT_TRUE(registry.ScanError.empty()) << registry.ScanError;
    EXPECT_EQ(log.find("Invalid Recipe"), std::string::npos) << log;
    // Goes over the whole registry, so the built-in server calls are checked along with the steps.
    for (const ServerRecipe& recipe : registry.Recipes)
        EXPECT_TRUE(recipe.Valid) << recipe.FileName << ": " << recipe.ErrorMsg;

    const std::vector<std::string> steps = {"CROSSLINK", "FILTER",         "DROP",       "FILTERIF",   "DROPIF",
                                            "ADDCOLUMN", "SORT", "SORTDESCENDING", "DEDUP",  "GROUPCOUNT",
                                            "GROUPSUM",  "GROUPAVERAGE",   "GROUPOPS",   "ADDOP",      "PIVOT"};
    for (const std::string& step : steps) {
        const ServerRecipe* recipe = registry.FormulaLookup(step, ServerRecipe::CROSSLINK);
        // Has to be an ASSERT: the next checks dereference the pointer.
        ASSERT_NE(recipe, nullptr) << step;
        EXPECT_TRUE(recipe->Valid) << step;
        EXPECT_FALSE(recipe->Insert.empty()) << step << ": the Data Functions page inserts it";
    }
    // Fifteen steps and three built-ins make 18. A recipe added to the folder but not to the list
    // above fails here, even when it is valid.
    EXPECT_EQ(registry.Recipes.size(), steps.size() + 3) << "the steps and the three built-in server calls";

    ASSERT_FALSE(registry.Folders.empty());
    std::vector<std::string> categories;
    // Children holds indexes into the same Folders vector, with entry 0 as the top. The names are
    // sorted before comparing, so the order in which the folders were found does not matter.
    for (const int32_t child : registry.Folders[0].Children)
        categories.push_back(registry.Folders[size_t(child)].Name);
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (std::vector<std::string>{"Columns", "Filter", "Group", "Link", "Pivot", "Sort"}));
}

TEST_F(ShippedRecipesTest, DataNodeCodeScansIntoRecipeCallsWithColumnNumbers)
{
    // Declared outside the block below so that it outlives the output capture and still stands
    // while the scan uses the installed sheets.
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::SheetManager* sheets = nullptr;
    {
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->SetProjectFolder(tarvo::test::ScratchDir("shipped_recipes_scan") / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        // The sheet that the scanned CROSSLINK names as its source.
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Src", -1);
    }

    ServerRecipeBlocks scan;
    scan.Registry = &registry;
    scan.Sheets = &Blocks::Engine(); // the registry installed above
    scan.SheetName = "Node";
    scan.Type = ServerRecipe::CROSSLINK;
    // What the Create Data Node page writes for a group sum, then one call of
    // every other step.
    scan.ScanText("CROSSLINK(\"Src\",B:B,A:A)\nGROUPSUM(B:B)\n"
                  "FILTER(A:A,\">0\")\nDROP(B:B,\"x\")\nFILTERIF(A1>0)\nDROPIF(B1=2)\n"
                  "ADDCOLUMN(Total,A1+B1,BIGFLOAT)\nADDCOLUMN(Delta,B2-B1)\nSORT(B:B)\nSORTDESCENDING(A:A,B:B)\nDEDUP(A:A)\n"
                  "GROUPCOUNT(A:A)\nGROUPAVERAGE(A:A)\nADDOP(B:B,SUM)\nADDOP(C:C,AVERAGE,Mean)\nGROUPOPS(A:A)\nPIVOT(A:A,B:B,C:C)\n");
    std::vector<std::string> calls;
    for (size_t k = 0; k < scan.Blocks.size(); ++k) {
        const ServerRecipeBlocks::FormulaBlock& block = scan.Blocks[k];
        // Asked of every block, while only recipe calls go into the list compared below.
        EXPECT_FALSE(block.HasError) << block.Text << ": " << block.Error;
        if (block.IsRecipe)
            calls.push_back(block.Formula);
    }
    // Seventeen calls for the fifteen steps, in the order written: ADDCOLUMN and ADDOP each come
    // twice, with and without their optional last argument.
    EXPECT_EQ(calls, (std::vector<std::string>{"CROSSLINK", "GROUPSUM", "FILTER", "DROP", "FILTERIF", "DROPIF",
                                               "ADDCOLUMN", "ADDCOLUMN", "SORT", "SORTDESCENDING", "DEDUP", "GROUPCOUNT",
                                               "GROUPAVERAGE", "ADDOP", "ADDOP", "GROUPOPS", "PIVOT"}));
    // The index is signed and may be negative; it must be checked before the cast to size_t turns
    // it into a huge one.
    ASSERT_GE(scan.CrosslinkBlock, 0);
    // Columns count from zero and keep the order of the call: B:B,A:A gives 1 then 0. The sheet
    // name keeps its quotes.
    EXPECT_EQ(scan.Blocks[size_t(scan.CrosslinkBlock)].Args, (std::vector<std::string>{"\"Src\"", "1", "0"}))
        << "column labels become the numbers the pipeline reads";
    const ServerRecipeBlocks::FormulaBlock* pivot = nullptr;
    for (size_t k = 0; k < scan.Blocks.size(); ++k)
        if (scan.Blocks[k].Formula == "PIVOT")
            pivot = &scan.Blocks[k];
    ASSERT_NE(pivot, nullptr);
    // The call gives three columns, A, B and C, which become 0, 1 and 2; the fourth argument was
    // not typed and is filled in by the scan.
    EXPECT_EQ(pivot->Args, (std::vector<std::string>{"0", "1", "2", "VALUE"})) << "the pivot's own default word";
    LogManager::Project.Close();
}

} // namespace
