// The data graph's sides in the program: the code editor's recipe scan reads
// the sheets' code on a rebuild, and the client's server connection (SERVER)
// carries the live sheets' queries.
#pragma once

namespace ImplDF {

// Installs both (see dataframe/graph/DF_GraphSeams.h); the composition root calls
// it, and so do tests that rebuild or run a graph as the program does.
void InstallProgramGraphSides();
// Uninstalls both.
void UninstallProgramGraphSides();

} // namespace ImplDF
