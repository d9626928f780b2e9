// How many threads work can usefully run on at once: the processors this
// process may use, which under taskset or in a container with a processor
// limit are fewer than the machine has. Every pool and fan-out sizes itself
// from here, so that none of them sets more threads than cores to take turns.
#pragma once

#include <string_view>

// The processors this process may run on now (its affinity mask), capped by a
// control group's processor limit where one is set. At least 1.
unsigned UsableCpus();

// The readers of the texts the count is made from; each gives 0 where the
// text sets no limit or cannot be read.
// A cgroup v2 "cpu.max" text ("max 100000", "150000 100000"): the quota over
// the period, rounded up, as a part of a processor still needs one to run on.
unsigned CpuLimitOfCpuMax(std::string_view text);
// A cgroup v1 cfs quota and period (cpu.cfs_quota_us, -1 for none, and
// cpu.cfs_period_us), read the same way.
unsigned CpuLimitOfCfs(std::string_view quota, std::string_view period);
// The processors of a list as the kernel writes one ("0-3,8,10-11", the
// "Cpus_allowed_list" of /proc/self/status or a cpuset).
unsigned CpusInList(std::string_view list);

// The count from a mask's processors and a limit (0: none).
unsigned UsableCpusOf(unsigned maskCpus, unsigned limit);
