// libFuzzer target for a data sheet's step file: the input is the ".formula"
// file of the cross-link sheet "Out" (its step text, as the sheet's code
// editor saves it) in a scratch project whose live sheet "Src" holds a small
// table. The data graph is built from the sheets' step files as a project
// opens, and the sheet's steps then run as its pipeline. Whatever the text,
// the graph keeps a valid shape and matches the sheets; the run ends with a
// status; a run that fails keeps the sheet's previous table, one that
// succeeds leaves a table that opens through the stored reader and the
// in-memory table.
// Fuzz sources: dataframe server client wire formula sheets app ui gpu data core
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "fuzz/PipelineFuzzSupport.h"
#include "server/GGNode.h"
#include "server/ServerRecipeManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

fuzzsupport::ScratchProject* g_stepFileWorld = nullptr;
fuzzsupport::QuietPipelineLinks g_stepFileLinks(2);

// The recipe folder the build copies beside the program, found from the
// target's folder upwards (a fuzz build inside a build folder of the
// repository), else the checkout's own (a build folder anywhere else). A
// target that finds none says so before it stops.
fs::path StepFileFuzzRecipes()
{
    std::error_code ec;
    for (fs::path at = fs::read_symlink("/proc/self/exe", ec).parent_path(); !at.empty() && at != at.root_path();
         at = at.parent_path())
        if (fs::is_directory(at / "ServerRecipes", ec))
            return at / "ServerRecipes";
    const fs::path checkout = fs::path(TARVO_FUZZ_REPOSITORY) / "resources" / "ServerRecipes";
    if (fs::is_directory(checkout, ec))
        return checkout;
    std::fprintf(stderr, "StepFile_fuzz: no ServerRecipes folder above %s nor in %s\n",
                 fs::read_symlink("/proc/self/exe", ec).parent_path().c_str(), checkout.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_stepFileWorld = new fuzzsupport::ScratchProject("stepfile");
    ImplDF::InstallProgramGraphSides();
    ImplDF::InstallPipelineLinks(&g_stepFileLinks);
    fuzzsupport::AddSourceAndOutSheets(*g_stepFileWorld);
    Blocks::SheetManager& sheets = *g_stepFileWorld->sheets;
    // The steps are the program's own recipes, as its recipe folder holds them.
    auto recipes = std::make_unique<Blocks::ServerRecipeManager>();
    recipes->AppFolder = g_stepFileWorld->root / "app";
    recipes->VersionFolder = g_stepFileWorld->root / "version";
    recipes->RecipesFolder = StepFileFuzzRecipes().string();
    recipes->ServerRecipeBootUp();
    if (!recipes->FormulaLookup("CROSSLINK", Blocks::ServerRecipe::CROSSLINK))
        std::abort();
    Blocks::ServerRecipeManager::Publish(std::move(recipes));
    fuzzsupport::WriteBytes(sheets.DataFolder() / "Src.formula", "CONNECT(\"tarvo\",\"main\")\nGETTABLE(\"Sales\")\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 4096)
        return 0;
    Blocks::SheetManager& sheets = *g_stepFileWorld->sheets;
    const fs::path folder = sheets.DataFolder();
    fuzzsupport::WriteBytes(folder / "Out.formula", std::string_view(reinterpret_cast<const char*>(data), size));

    GlobalGraph graph;
    graph.Recipes = &Blocks::ServerRecipeManager::Current();
    graph.BuildGraph();
    std::string error;
    if (!GlobalGraph::ValidShape(graph.Nodes, error) || !graph.ValidateGraph())
        std::abort();
    const int32_t out = graph.IndexFromNameType("Out", GGNode::CrossLink);
    if (out < 0)
        std::abort();

    const std::map<std::string, std::string> before = fuzzsupport::OutSheetFiles(folder);
    graph.ProcessCrossLinkNode(out);
    const int32_t status = graph.Nodes[out].EvalRes;
    if (status < 0 || status > 2)
        std::abort();
    Blocks::DataSConfig* config = sheets.GetDSheetP("Out");
    if (!config)
        std::abort();
    if (status == 2) {
        if (fuzzsupport::OutSheetFiles(folder) != before)
            std::abort();
        return 0;
    }
    if (config->NbCols > 0 && !fuzzsupport::StoredTableOpens(*config, folder))
        std::abort();
    return 0;
}
