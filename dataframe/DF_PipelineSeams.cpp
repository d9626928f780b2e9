// The installed links of the dataframe pipelines.
#include "dataframe/DF_PipelineSeams.h"

#include <atomic>

namespace ImplDF {

namespace {
StandInPipelineLinks g_standInPipelineLinks;
std::atomic<PipelineLinks*> g_pipelineLinks{&g_standInPipelineLinks};
} // namespace

PipelineLinks& Links() { return *g_pipelineLinks.load(); }

void InstallPipelineLinks(PipelineLinks* links) { g_pipelineLinks.store(links ? links : &g_standInPipelineLinks); }

bool PipelineLinksAreStandIn() { return g_pipelineLinks.load() == &g_standInPipelineLinks; }

} // namespace ImplDF
