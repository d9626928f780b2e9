// libFuzzer target for the project's data graph file "Project.graph": the
// input is the file, read by the graph of a scratch project with a live sheet,
// a cross-link sheet and a plain data sheet. Used or refused, the graph must
// then have a valid shape and match the sheets; a refused file must leave the
// graph rebuilt from the sheets. What was read, saved again, must be used when
// read back and give the same file.
// Fuzz sources: dataframe server client wire formula sheets app ui gpu data core
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "fuzz/FuzzSupport.h"
#include "server/GGNode.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

fuzzsupport::ScratchProject* g_graphWorld = nullptr;
std::string g_rebuilt; // the graph the sheets alone give

void GraphFuzzCheckShape(const GlobalGraph& graph)
{
    std::string error;
    if (!GlobalGraph::ValidShape(graph.Nodes, error) || !graph.ValidateGraph())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_graphWorld = new fuzzsupport::ScratchProject("graph");
    ImplDF::InstallProgramGraphSides();
    for (const auto& [name, source] : {std::pair{"L", "|Server"}, {"X", "|Crosslink"}, {"Plain", ""}})
        g_graphWorld->sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", source, ""}, name, -1);
    GlobalGraph built;
    built.BuildGraph();
    g_rebuilt = built.ToString(false, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const fs::path path = g_graphWorld->sheets->SettingsFolder() / "Project.graph";
    fuzzsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));

    GlobalGraph graph;
    const bool used = graph.LoadGraph(path);
    GraphFuzzCheckShape(graph);
    if (!used && graph.ToString(false, false) != g_rebuilt)
        std::abort();

    // The graph in the program's own form is a file the program takes.
    const std::string saved = GlobalGraph::FileBytes(graph.Nodes);
    fuzzsupport::WriteBytes(path, saved);
    GlobalGraph again;
    if (!again.LoadGraph(path) || GlobalGraph::FileBytes(again.Nodes) != saved)
        std::abort();
    GraphFuzzCheckShape(again);
    return 0;
}
