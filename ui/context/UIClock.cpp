// The UI library's replaceable clock.
#include "ui/context/UIClock.h"

#include <algorithm>
#include <cmath>

namespace UILib {

namespace {

// Supplies the UI time through a replaceable function pointer and keeps one pending frame request.
// Drawing code files requests, UIRequestedFrameInNs turns the earliest into a wait, and
// UIClearFrameRequests empties the slot. Both variables are plain globals without locking.
int64_t SystemNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

UIClockSource clockSource = &SystemNowNs;

// UI-clock time of the earliest requested frame; 0 when none.
int64_t requestedFrameNs = 0;

} // namespace

int64_t UINowNs() { return clockSource(); }

std::chrono::system_clock::time_point UINow()
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(UINowNs())));
}

void UISetClockSource(UIClockSource source) { clockSource = source ? source : &SystemNowNs; }

void UIRequestFrameAt(std::chrono::system_clock::time_point when)
{
    // Raised to at least 1 because 0 means no request.
    const int64_t ns =
        std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
    if (requestedFrameNs == 0 || ns < requestedFrameNs)
        requestedFrameNs = ns;
}

void UIRequestBlinkFrame(std::chrono::system_clock::time_point start, double halfPeriod)
{
    // Written as a negation so that NaN is rejected too.
    if (!(halfPeriod > 0.0))
        return;
    const double t = std::chrono::duration<double>(UINow() - start).count();
    // Picks the next flip strictly after now: 1.2 s in, with a half period of 0.5, gives flip 3 at
    // 1.5 s.
    const double flips = std::floor(std::max(0.0, t) / halfPeriod) + 1.0;
    UIRequestFrameAt(start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double>(flips * halfPeriod)));
}

int64_t UIRequestedFrameInNs()
{
    if (requestedFrameNs == 0)
        return -1;
    return std::max<int64_t>(0, requestedFrameNs - UINowNs());
}

void UIClearFrameRequests() { requestedFrameNs = 0; }

} // namespace UILib
