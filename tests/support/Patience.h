// How long a test waits for an event it expects (a message, a status, a
// file, a frame, a worker's job): far longer than any of them takes on a
// loaded two-core machine under the sanitizers, so that only a hang reaches
// it and a busy machine never fails a test.
#pragma once

#include <chrono>
#include <thread>

namespace tarvo::test {

inline constexpr std::chrono::seconds kHangBound{90};

// Runs `step` (draining a queue, say) and checks `condition` until it holds,
// pausing between tries; false only when the bound passed first.
template <class Condition, class Step>
bool PollUntil(Condition&& condition, Step&& step, std::chrono::milliseconds pause = std::chrono::milliseconds(5),
               std::chrono::milliseconds bound = kHangBound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (true) {
        step();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

template <class Condition> bool PollUntil(Condition&& condition)
{
    return PollUntil(condition, [] {});
}

} // namespace tarvo::test
