// How the data server's memory total is split between what it holds.
#include "dataserver/serve/MemoryBudget.h"

#include "core/system/FreeMemory.h"
#include "dataserver/publish/WebCharts.h"

#include <algorithm>

namespace DataServer {

MemoryBudget MemoryBudget::Of(uint64_t total)
{
    MemoryBudget budget;
    // A total below kLeast is raised before it is split, so the smallest server has 8 MiB for
    // charts, 8 MiB for tables, 1 MiB for answers and 47 MiB held.
    budget.total = std::max(total, kLeast);
    budget.charts = std::min(budget.total / 8, kMaxCachedChartBytes);
    budget.tables = std::min(budget.total / 8, kMaxTables);
    budget.answers = std::min(budget.total / 64, kMaxAnswers);
    // The three shares come to at most 17/64 of the total, so this cannot wrap. What the divisions
    // round off and the caps cut lands here, and the four parts add up to the total exactly.
    budget.held = budget.total - budget.charts - budget.tables - budget.answers;
    return budget;
}

uint64_t MemoryBudget::DefaultTotal(uint64_t machine)
{
    return machine == UINT64_MAX || machine == 0 ? uint64_t(2) << 30 : std::max(machine / 2, kLeast);
}

MemoryBudget MemoryBudget::Machine() { return Of(DefaultTotal(MachineMemory())); }

std::string MemoryBudget::Said() const
{
    const auto mib = [](uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
    return "memory: at most " + mib(total) + " in all (--max-held-mb): " + mib(held) +
           " held by requests (replies not yet read, page loads' sheet rows), " + mib(charts) +
           " of sheet rows kept for charts, " + mib(tables) + " of live tables kept for evaluations, " + mib(answers) +
           " of web answers kept";
}

} // namespace DataServer
