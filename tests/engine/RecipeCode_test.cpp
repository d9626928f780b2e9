// Sheets' recipe code read and run without the window: the engine's own code
// scan rebuilds the data graph from each sheet's code with the recipes the
// program ships, the part a dashboard needs is published as the program
// publishes it, and the document's pipelines run over a SQLite table. The
// program's tests hold its scan and pipelines to the same table of cases
// (tests/dataframe/graph/RecipeCodeCases_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphDocument.h"
#include "dataframe/graph/DF_GraphScan.h"
#include "engine/RecipeCodeCases.h"
#include "server/ServerRecipeManager.h"
#include "sheets/tiles/EngineHost.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// A project's data sheets and their code files, as a process without the
// window holds them.
class CodeHost : public Blocks::FolderHost {
public:
    explicit CodeHost(const fs::path& root) : FolderHost(root / "Sheets_Dataframe") { fs::create_directories(DataFolder()); }

    void Add(const std::string& name, const std::string& source, const std::string& code)
    {
        FolderHost::Add(name, source);
        tarvo::test::WriteFile(DataFolder() / (name + ".formula"), code);
    }
};

class RecipeCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        registry.AppFolder = tarvo::test::ScratchDir("recipe_code_app");
        ASSERT_TRUE(registry.ReadRecipes((fs::path(TARVO_SOURCE_DIR) / "resources" / "ServerRecipes").string()))
            << registry.ScanError;
    }
    void TearDown() override { ImplDF::InstallGraphCodeScan(nullptr); }

    // Rebuilds the graph from the host's code with the engine's scan, and
    // gives the document the program publishes for panes showing the sheets.
    std::string Publish(CodeHost& host, const std::vector<std::string>& sheets)
    {
        Blocks::InstallEngineHost(&host);
        ImplDF::InstallRecipeCodeScan();
        graph.Recipes = &registry;
        GlobalGraph published;
        {
            tarvo::test::StdoutCapture quiet;
            graph.BuildGraph();
            EXPECT_TRUE(graph.ValidateGraph());
            graph.ConstructGraph(sheets, published);
        }
        Blocks::UninstallEngineHost(&host);
        ByteStream root;
        root.AddStream("Graph", published.ToByteStream());
        std::string bytes(root.GetStreamSize(), '\0');
        root.GetStream(bytes.data());
        return bytes;
    }
    std::map<std::string, ImplDF::DocumentTable> Run(const std::string& document, const std::vector<std::string>& sheets)
    {
        ImplDF::DocumentRun run;
        run.Document = document;
        run.Sheets = sheets;
        run.Folder = tarvo::test::ScratchDir("recipe_code_run");
        run.Query = [this](const ImplDF::LiveQuery& query, ByteStream& reply, std::string& error) {
            return tables.Query(query, reply, error);
        };
        tarvo::test::StdoutCapture quiet;
        return ImplDF::RunDocumentSheets(run);
    }
    static tarvo::test::CodeRows Texts(const ImplDF::DocumentTable& table)
    {
        MiniFrad read;
        if (!read.Load(const_cast<ByteStream*>(&table.Table), true))
            return {{"<no table>"}};
        return tarvo::test::TableTexts(read);
    }

    Blocks::ServerRecipeManager registry;
    GlobalGraph graph;
    tarvo::test::SqliteTables tables;
};

TEST_F(RecipeCode, TheEnginesScanReadsEachCodeAndItsPipelineGivesTheRows)
{
    for (const tarvo::test::RecipeCodeCase& c : tarvo::test::RecipeCodeCases()) {
        SCOPED_TRACE(c.name);
        CodeHost host(tarvo::test::ScratchDir("recipe_code"));
        host.Add("Live", "|Server", c.liveCode);
        for (const auto& [name, code] : c.sheets)
            host.Add(name, "|Crosslink", code);
        const std::string document = Publish(host, {c.sheet});
        EXPECT_EQ(tarvo::test::ChainRows(graph, c.sheet), c.chain);
        EXPECT_EQ(tarvo::test::ChainRows(graph, "Live").size(), 2u) << "CONNECT and the statement";

        std::map<std::string, ImplDF::DocumentTable> results = Run(document, {c.sheet});
        const ImplDF::DocumentTable& table = results[c.sheet];
        ASSERT_TRUE(table.Ok) << table.Error;
        EXPECT_EQ(table.ColNames, c.columns);
        EXPECT_EQ(Texts(table), c.rows);
    }
}

// A sheet whose CROSSLINK call is faulty takes its rows from no sheet: the
// published document still runs, and only that sheet says why.
TEST_F(RecipeCode, ASheetWithAFaultyCrossLinkFailsAloneInThePublishedDocument)
{
    CodeHost host(tarvo::test::ScratchDir("recipe_code_faulty"));
    host.Add("Live", "|Server", "CONNECT(\"Shop\",\"Main\")\nGETTABLE(\"Sales\")\n");
    host.Add("Bad", "|Crosslink", "CROSSLINK(\"Live\")\nSORT(A:A)\n");
    host.Add("Good", "|Crosslink", "CROSSLINK(\"Live\",A:A)\nSORT(A:A)\n");
    std::map<std::string, ImplDF::DocumentTable> results = Run(Publish(host, {"Bad", "Good"}), {"Bad", "Good"});
    EXPECT_FALSE(results["Bad"].Ok);
    EXPECT_NE(results["Bad"].Error.find("from no live sheet"), std::string::npos) << results["Bad"].Error;
    ASSERT_TRUE(results["Good"].Ok) << results["Good"].Error;
    EXPECT_EQ(Texts(results["Good"]),
              (tarvo::test::CodeRows{{"East"}, {"North"}, {"North"}, {"South"}, {"South"}}));
}

// The registry of a process without the window holds the built-in calls
// and the shipped steps; a folder that cannot be read is said, not thrown.
TEST_F(RecipeCode, TheShippedRecipesReadWithoutTheWindow)
{
    for (const char* step : {"CROSSLINK", "FILTER", "SORT", "GROUPSUM", "ADDCOLUMN", "PIVOT"})
        EXPECT_NE(registry.FormulaLookup(step, Blocks::ServerRecipe::CROSSLINK), nullptr) << step;
    for (const char* call : {"CONNECT", "GETTABLE", "SQL"})
        EXPECT_NE(registry.FormulaLookup(call, Blocks::ServerRecipe::LIVE), nullptr) << call;

    const fs::path notAFolder = tarvo::test::ScratchDir("recipe_code_file") / "recipes";
    tarvo::test::WriteFile(notAFolder, "not a folder");
    Blocks::ServerRecipeManager other;
    tarvo::test::StdoutCapture quiet;
    EXPECT_FALSE(other.ReadRecipes(notAFolder.string()));
    EXPECT_FALSE(other.ScanError.empty());
    EXPECT_NE(other.FormulaLookup("SQL", Blocks::ServerRecipe::LIVE), nullptr) << "the built-in calls stay";
}

} // namespace
