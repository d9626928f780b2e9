// The free memory: MemAvailable and the control groups' memory limits.
#include "core/system/FreeMemory.h"

#include "core/basics/Report.h"
#include "core/system/ControlGroups.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex g_readingLock;
std::function<uint64_t()> g_reading;

uint64_t SystemFreeMemory()
{
    // UINT64_MAX stands for "not known" or "no limit" throughout, so taking the smaller value
    // skips such readings without a special case.
    uint64_t free = MemAvailableOfMeminfo(ControlGroupText("/proc/meminfo"));
    VisitControlGroups("memory", [&free](const std::string& folder, bool v2) {
        const uint64_t room =
            v2 ? RoomUnderMemoryLimit(ControlGroupText(folder + "/memory.max"),
                                      ControlGroupText(folder + "/memory.current"))
               : RoomUnderMemoryLimit(ControlGroupText(folder + "/memory.limit_in_bytes"),
                                      ControlGroupText(folder + "/memory.usage_in_bytes"));
        free = std::min(free, room);
    });
    return free;
}

} // namespace

uint64_t MemAvailableOfMeminfo(std::string_view meminfo) { return MeminfoBytes(meminfo, "MemAvailable:"); }

uint64_t MeminfoBytes(std::string_view meminfo, std::string_view key)
{
    size_t at = 0;
    while (at < meminfo.size()) {
        // A last line without a line end makes find return npos; the cut to the text's size keeps
        // end + 1 from wrapping to 0 and restarting the loop.
        const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // The key has to start the line and should include its colon, or a longer key with the
        // same beginning would match.
        if (line.substr(0, key.size()) != key)
            continue;
        line = ControlGroupTrimmed(line.substr(key.size()));
        uint64_t kib = 0;
        const size_t space = line.find(' ');
        const std::string_view unit = space == std::string_view::npos ? std::string_view() : ControlGroupTrimmed(line.substr(space));
        // "MemAvailable:   2048 kB" leaves "2048 kB" here and returns 2048 * 1024 = 2097152. A
        // missing unit is read as kB too.
        if (!ControlGroupNumber(line.substr(0, space), kib) || (unit != "kB" && !unit.empty()))
            return UINT64_MAX;
        return kib > UINT64_MAX / 1024 ? UINT64_MAX : kib * 1024;
    }
    return UINT64_MAX;
}

uint64_t RoomUnderMemoryLimit(std::string_view limit, std::string_view current)
{
    uint64_t most = 0, used = 0;
    if (!ControlGroupNumber(limit, most) || !ControlGroupNumber(current, used))
        return UINT64_MAX;
    // Use can stand above the limit, where the unsigned difference would wrap to a huge room.
    return most > used ? most - used : 0;
}

uint64_t FreeMemory()
{
    {
        std::lock_guard<std::mutex> lock(g_readingLock);
        // The replacement runs under the lock, which is not recursive: it must not call
        // FreeMemory, MemoryRefusal or SetFreeMemoryReading.
        if (g_reading)
            return g_reading();
    }
    return SystemFreeMemory();
}

uint64_t MachineMemory()
{
    uint64_t most = MeminfoBytes(ControlGroupText("/proc/meminfo"), "MemTotal:");
    VisitControlGroups("memory", [&most](const std::string& folder, bool v2) {
        // A limit over no use is the limit itself ("max" reads as none).
        const std::string limit = folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes");
        most = std::min(most, RoomUnderMemoryLimit(ControlGroupText(limit), "0"));
    });
    return most;
}

void SetFreeMemoryReading(std::function<uint64_t()> reading)
{
    std::lock_guard<std::mutex> lock(g_readingLock);
    g_reading = std::move(reading);
}

std::string MemoryRefusal(std::string_view what, uint64_t needed)
{
    const uint64_t free = FreeMemory();
    if (needed <= free)
        return {};
    constexpr uint64_t mb = 1024 * 1024;
    // The need is rounded up and the free memory down, so the two numbers never look equal in a
    // refusal: 1048577 bytes needed with 1048576 free reads as 2 MB against 1 MB.
    std::string text = "Not enough memory to " + std::string(what) + ": needs " + std::to_string((needed + mb - 1) / mb) +
                       " MB, " + std::to_string(free / mb) + " MB free";
    Report::Error(text);
    return text;
}
