// The installed links of the dataframe pipelines.
#include "dataframe/DF_PipelineSeams.h"

#include <atomic>

namespace ImplDF {

namespace {
StandInPipelineLinks g_standInLinks;
std::atomic<PipelineLinks*> g_links{&g_standInLinks};
} // namespace

PipelineLinks& Links() { return *g_links.load(); }

void InstallPipelineLinks(PipelineLinks* links) { g_links.store(links ? links : &g_standInLinks); }

bool PipelineLinksAreStandIn() { return g_links.load() == &g_standInLinks; }

} // namespace ImplDF
