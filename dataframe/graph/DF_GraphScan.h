// The recipe code scan of the data graph's rebuild: each live or cross-link
// sheet's code read into its operation chain by the code editor's own scan
// (Blocks::ServerRecipeBlocks), with the recipes of the graph's registry. It
// builds without the window: the program installs it with its other graph
// sides (DF_GraphProgram.h), a process without the window installs it itself.
#pragma once

#include <memory>

#include "dataframe/graph/DF_GraphSeams.h"

namespace ImplDF {

// The scan of one rebuild of graph (a GraphCodeScanMaker). A CROSSLINK
// source must be a data sheet of the engine's host.
std::unique_ptr<GraphCodeScan> MakeRecipeCodeScan(GlobalGraph& graph);
// InstallGraphCodeScan(&MakeRecipeCodeScan).
void InstallRecipeCodeScan();

} // namespace ImplDF
