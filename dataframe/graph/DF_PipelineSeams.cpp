// The installed links of the dataframe pipelines.
#include "dataframe/graph/DF_PipelineSeams.h"

#include <atomic>

#include "dataframe/graph/DF_Graph.h"

namespace ImplDF {

namespace {
StandInPipelineLinks g_standInPipelineLinks;
std::atomic<PipelineLinks*> g_pipelineLinks{&g_standInPipelineLinks};
} // namespace

void StandInPipelineLinks::SetEvalDirtyByName(const std::string& sheet, bool dirty)
{
    // Without a graph the call is dropped, not queued for later.
    if (GlobalGraph* graph = DataGraph())
        graph->SetEvalDirtyByName(sheet, dirty);
}

void StandInPipelineLinks::EvalNodeByName(const std::string& sheet)
{
    if (GlobalGraph* graph = DataGraph())
        graph->EvalNodeByName(sheet);
}

PipelineLinks& Links() { return *g_pipelineLinks.load(); }

// Only the pointer is kept and nothing is deleted here, so the installed object must outlive every
// use through Links().
void InstallPipelineLinks(PipelineLinks* links) { g_pipelineLinks.store(links ? links : &g_standInPipelineLinks); }

bool PipelineLinksAreStandIn() { return g_pipelineLinks.load() == &g_standInPipelineLinks; }

} // namespace ImplDF
