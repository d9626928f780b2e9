// The memory the data server keeps for what requests hold past their making
// and for its caches: one total, from which the chart cache, the
// evaluations' kept tables, the kept answers and the held bytes each take
// their bound, so that together they never pass it.
#pragma once

#include <cstdint>
#include <string>

namespace DataServer {

struct MemoryBudget {
    uint64_t total = 0;
    uint64_t charts = 0;  // the sheet rows kept for charts (ChartRowsCache)
    uint64_t tables = 0;  // the live tables kept for evaluations (ServingSettings::keptTables)
    uint64_t answers = 0; // the web answers kept (KeptAnswers)
    uint64_t held = 0;    // what requests hold (HeldBytes): the rest

    static constexpr uint64_t kMaxAnswers = uint64_t(64) << 20;
    static constexpr uint64_t kMaxTables = uint64_t(4) << 30;
    // The least total a server runs with.
    static constexpr uint64_t kLeast = uint64_t(64) << 20;

    // The split of a total: the chart cache an eighth of it (at most
    // kMaxCachedChartBytes, 1 GiB), the evaluations' tables an eighth (at
    // most 4 GiB), the kept answers a sixty-fourth (at most 64 MiB), the
    // held bytes the rest.
    static MemoryBudget Of(uint64_t total);
    // Of the memory the machine gives the process (MachineMemory, less what
    // a PostgreSQL store's readers may hold: the server's sum): a half, so
    // the evaluations, statements and the system have the rest; 2 GiB when
    // the machine's memory cannot be read.
    static uint64_t DefaultTotal(uint64_t machine);
    static MemoryBudget Machine();
    // The log's line of the split, "memory: at most N MiB ...".
    std::string Said() const;
};

} // namespace DataServer
