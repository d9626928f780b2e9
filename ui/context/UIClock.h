// The UI library's clock: the system clock, replaceable so that time-outs,
// double clicks and blinking can be tested without waiting; and the frames
// that drawing asks for at a later time (a blinking caret's next change).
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

// What is drawn changes at that time without any input (a caret's blink):
// the frame loop draws a frame then. The earliest request since the last
// UIClearFrameRequests counts. Main thread.
void UIRequestFrameAt(std::chrono::system_clock::time_point when);
// The same for a blink that started at start and flips every halfPeriod seconds.
void UIRequestBlinkFrame(std::chrono::system_clock::time_point start, double halfPeriod);
// Nanoseconds (UI clock) until the earliest requested frame, 0 when it is
// due; -1 when no frame was asked for.
int64_t UIRequestedFrameInNs();
// Forgets the requests: a frame that starts drawing clears them, and its
// drawing asks again for what it still needs.
void UIClearFrameRequests();

} // namespace UILib
