// The UI library's clock: the system clock, replaceable so that time-outs,
// double clicks and blinking can be tested without waiting.
#pragma once

#include <chrono>
#include <cstdint>

namespace UILib {

// Returns nanoseconds since 1970-01-01 UTC.
using UIClockSource = int64_t (*)();

// Current time of the UI clock in nanoseconds since the epoch.
int64_t UINowNs();
// The same as a system-clock time point.
std::chrono::system_clock::time_point UINow();
// Replaces the clock; null restores the system clock.
void UISetClockSource(UIClockSource source);

} // namespace UILib
