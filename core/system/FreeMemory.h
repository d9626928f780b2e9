// The memory still free to allocate, read before an allocation that grows
// with a table's rows (a file's row index, a table copy, a column's GPU copy,
// a chart's points): one that does not fit is refused with a message, and
// the project stays as it was, where the kernel would otherwise end the
// program for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What "MemAvailable:" of a /proc/meminfo text says, in bytes; UINT64_MAX
// when the text does not say it.
uint64_t MemAvailableOfMeminfo(std::string_view meminfo);
// The same of any key of the text ("MemTotal:").
uint64_t MeminfoBytes(std::string_view meminfo, std::string_view key);
// The room left under a control group's memory limit: a v2 "memory.max"
// text ("max" for none) or a v1 "memory.limit_in_bytes" text, and the
// group's use ("memory.current", "memory.usage_in_bytes"). UINT64_MAX for
// no limit or texts that do not read; 0 when the use has reached the limit.
uint64_t RoomUnderMemoryLimit(std::string_view limit, std::string_view current);

// The bytes free now: the system's MemAvailable, lowered to the room under
// the limit of every control group the process is in; UINT64_MAX when
// nothing can be read.
uint64_t FreeMemory();
// The memory the process may use at most: the system's MemTotal, lowered to
// the limit of every control group the process is in; UINT64_MAX when
// nothing can be read.
uint64_t MachineMemory();
// Replaces the reading FreeMemory gives (a machine with little memory left,
// as a test sets one); an empty function gives back the system's.
void SetFreeMemoryReading(std::function<uint64_t()> reading);

// Empty when needed bytes fit in what is free. Otherwise the refusal,
// "Not enough memory to <what>: needs X MB, Y MB free", which also goes to
// the log as an error.
std::string MemoryRefusal(std::string_view what, uint64_t needed);
