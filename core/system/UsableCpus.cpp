// The processors this process may use, from its affinity mask and its control
// group's processor limit.
#include "core/system/UsableCpus.h"
#include "core/system/ControlGroups.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include <sched.h>

namespace {

unsigned QuotaOverPeriod(uint64_t quota, uint64_t period)
{
    if (quota == 0 || period == 0)
        return 0;
    const uint64_t cpus = (quota + period - 1) / period;
    return static_cast<unsigned>(std::min<uint64_t>(cpus, 1u << 20));
}

// The strictest limit of the cgroup the process is in and of the cgroups
// above it, as each of them bounds it: v2 first, then v1's cpu controller.
unsigned ControlGroupLimit()
{
    unsigned limit = 0;
    VisitControlGroups("cpu", [&limit](const std::string& folder, bool v2) {
        const unsigned found = v2 ? CpuLimitOfCpuMax(ControlGroupText(folder + "/cpu.max"))
                                  : CpuLimitOfCfs(ControlGroupText(folder + "/cpu.cfs_quota_us"),
                                                  ControlGroupText(folder + "/cpu.cfs_period_us"));
        if (found > 0 && (limit == 0 || found < limit))
            limit = found;
    });
    return limit;
}

// The mask's processors; sched_getaffinity refuses a set smaller than the
// kernel's, so a machine of more than 1024 processors grows the set.
unsigned AffinityCpus()
{
    for (int size = 1024; size <= (1 << 16); size *= 4) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool read = ::sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return static_cast<unsigned>(count);
        if (errno != EINVAL)
            break;
    }
    const std::string status = ControlGroupText("/proc/self/status");
    const size_t at = status.find("Cpus_allowed_list:");
    if (at != std::string::npos) {
        const size_t start = at + std::string_view("Cpus_allowed_list:").size();
        return CpusInList(std::string_view(status).substr(start, status.find('\n', start) - start));
    }
    return 0;
}

} // namespace

unsigned CpuLimitOfCpuMax(std::string_view text)
{
    text = ControlGroupTrimmed(text);
    const size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return 0;
    uint64_t quota = 0, period = 0;
    if (!ControlGroupNumber(text.substr(0, space), quota) || !ControlGroupNumber(text.substr(space + 1), period))
        return 0;
    return QuotaOverPeriod(quota, period);
}

unsigned CpuLimitOfCfs(std::string_view quota, std::string_view period)
{
    uint64_t q = 0, p = 0;
    if (!ControlGroupNumber(quota, q) || !ControlGroupNumber(period, p))
        return 0;
    return QuotaOverPeriod(q, p);
}

unsigned CpusInList(std::string_view list)
{
    list = ControlGroupTrimmed(list);
    uint64_t count = 0;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const size_t dash = item.find('-');
        uint64_t first = 0, last = 0;
        if (!ControlGroupNumber(item.substr(0, dash), first))
            return 0;
        last = first;
        if (dash != std::string_view::npos && !ControlGroupNumber(item.substr(dash + 1), last))
            return 0;
        if (last < first)
            return 0;
        count += last - first + 1;
    }
    return static_cast<unsigned>(std::min<uint64_t>(count, 1u << 20));
}

unsigned UsableCpusOf(unsigned maskCpus, unsigned limit)
{
    unsigned cpus = maskCpus;
    if (cpus == 0)
        cpus = std::max(1u, std::thread::hardware_concurrency());
    if (limit > 0)
        cpus = std::min(cpus, limit);
    return std::max(1u, cpus);
}

unsigned UsableCpus()
{
    // The group's limit is set from outside and read once; the mask can be
    // changed while the process runs, so it is read at every call.
    static const unsigned limit = ControlGroupLimit();
    return UsableCpusOf(AffinityCpus(), limit);
}
