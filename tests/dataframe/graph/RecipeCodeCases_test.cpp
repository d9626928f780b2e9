// The program's side of the shared recipe code cases (tests/engine/
// RecipeCodeCases.h): its installed graph sides rebuild the data graph from
// the sheets' code, the code editor's scan typed in two edits gives the same
// chain, and the program's graph runs the live sheet's query and the
// pipelines below it to the same rows the engine without the window gives
// (tests/engine/RecipeCode_test.cpp).
#include "dataframe/graph/DF_PipelineFixture.h"

#include <string>
#include <vector>

#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "engine/RecipeCodeCases.h"
#include "server/ServerRecipeBlocks.h"
#include "server/ServerRecipeManager.h"
#include "sheets/tiles/EngineHost.h"
#include "support/TestEnv.h"

namespace pipeline_test {
namespace {

class ProgramRecipeCode : public PipelineTest, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        registry.AppFolder = tarvo::test::ScratchDir("program_recipe_code_app");
        registry.VersionFolder = tarvo::test::ScratchDir("program_recipe_code_version");
        registry.RecipesFolder = (std::filesystem::path(TARVO_SOURCE_DIR) / "resources" / "ServerRecipes").string();
        registry.ServerRecipeBootUp();
        graph.Recipes = &registry;
        previousGraph = DataGraph();
        SetDataGraph(&graph);
    }
    void TearDown() override
    {
        SetDataGraph(previousGraph);
        ImplDF::InstallLiveQuerySender(nullptr);
        PipelineTest::TearDown();
    }

    Blocks::ServerRecipeManager registry;
    GlobalGraph graph;
    GlobalGraph* previousGraph = nullptr;
};

TEST_P(ProgramRecipeCode, TheProgramsScanAndPipelinesGiveTheSharedResults)
{
    const tarvo::test::RecipeCodeCase& c = tarvo::test::RecipeCodeCases()[GetParam()];
    SCOPED_TRACE(c.name);
    MakeSheet("Live", "|Server", {}, {}, {});
    tarvo::test::WriteFile(Data() / "Live.formula", c.liveCode);
    for (const auto& [name, code] : c.sheets) {
        MakeTarget(name);
        tarvo::test::WriteFile(Data() / (name + ".formula"), code);
    }

    // The rebuild with the program's own graph sides.
    {
        tarvo::test::StdoutCapture quiet;
        graph.BuildGraph();
    }
    EXPECT_EQ(tarvo::test::ChainRows(graph, c.sheet), c.chain);

    // The code editor's scan of the same code, typed in two edits, writes the
    // same chain in place of none.
    const int32_t sheet = graph.IndexFromDFName(c.sheet);
    ASSERT_GE(sheet, 0);
    graph.DeleteChildren(sheet, GGNode::Operation);
    ASSERT_TRUE(tarvo::test::ChainRows(graph, c.sheet).empty());
    std::string code;
    for (const auto& [name, text] : c.sheets)
        if (name == c.sheet)
            code = text;
    Blocks::ServerRecipeBlocks editor(&graph);
    editor.Registry = &registry;
    editor.SheetName = c.sheet;
    editor.Type = Blocks::ServerRecipe::CROSSLINK;
    const size_t half = code.size() / 2;
    Blocks::ServerRecipeBlocks::CharStore chars(std::vector<Blocks::ServerRecipeBlocks::CharData>(half + 1));
    for (size_t at = 0; at < half; ++at) {
        chars[at].ch = static_cast<uint8_t>(code[at]);
        chars[at].textIndex = static_cast<int>(at);
    }
    chars[half].textIndex = -1;
    int first = 0, end = static_cast<int>(chars.size());
    editor.RescanEdited(chars, first, end);
    std::vector<Blocks::ServerRecipeBlocks::CharData> rest(code.size() - half);
    for (size_t at = half; at < code.size(); ++at) {
        rest[at - half].ch = static_cast<uint8_t>(code[at]);
        rest[at - half].textIndex = static_cast<int>(at);
    }
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(half), rest.begin(), rest.end());
    first = static_cast<int>(half);
    end = static_cast<int>(code.size());
    editor.RescanEdited(chars, first, end);
    EXPECT_EQ(tarvo::test::ChainRows(graph, c.sheet), c.chain);

    // The live sheet's query through the graph's connection, and the
    // pipelines below it, as the program runs them.
    tarvo::test::SqliteTables tables;
    tarvo::test::SqliteSender sender(tables);
    ImplDF::InstallLiveQuerySender(&sender);
    graph.EvalNodeByName("Live");
    for (int passes = 0; graph.Evaluating.load() && passes < 10000; ++passes)
        Drain();
    Drain();
    EXPECT_FALSE(graph.Evaluating.load());
    EXPECT_EQ(tables.queries, 1);
    EXPECT_EQ(graph.Nodes[size_t(graph.IndexFromDFName(c.sheet))].EvalRes, 0)
        << graph.Nodes[size_t(graph.IndexFromDFName(c.sheet))].EvalMsg;
    const Blocks::DataSConfig* out = sheets->GetDSheetP(c.sheet);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->ColNames, c.columns);
    EXPECT_EQ(tarvo::test::TableTexts(Stored(c.sheet)), c.rows);
}

INSTANTIATE_TEST_SUITE_P(SharedCases, ProgramRecipeCode,
                         ::testing::Range<size_t>(0, tarvo::test::RecipeCodeCases().size()));

} // namespace
} // namespace pipeline_test
