// The ask that an import's long jobs end: the full load of a file, its
// diagnostic and its conversion check it in their loops, once a stretch of
// rows or bytes, and end soon after with no result.
#pragma once

#include <atomic>
#include <cstdint>

namespace Blocks {

// The loops look at the ask once per this many rows, or bytes where they
// walk bytes: a relaxed load in a stretch that takes well under a
// millisecond, so the ask is met within milliseconds at no cost of note.
constexpr uint64_t kStopCheckRows = uint64_t{1} << 16;
constexpr uint64_t kStopCheckBytes = uint64_t{1} << 20;

// Whether stop (the owner's flag; none: never) asks the job to end.
inline bool StopAsked(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

} // namespace Blocks
