// The UI library's replaceable clock.
#include "ui/core/UIClock.h"

namespace UILib {

namespace {

// Reads time through one replaceable function pointer, so UINow and UINowNs follow whatever source
// was set last.
int64_t SystemNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

UIClockSource clockSource = &SystemNowNs;

} // namespace

int64_t UINowNs() { return clockSource(); }

std::chrono::system_clock::time_point UINow()
{
    // The cast is needed because system_clock may tick coarser than a nanosecond; the remainder is
    // cut off.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(UINowNs())));
}

void UISetClockSource(UIClockSource source) { clockSource = source ? source : &SystemNowNs; }

} // namespace UILib
