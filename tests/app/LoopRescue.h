// A frame loop under test that should end by itself but might wait for input
// for good: once a hang is certain the rescue gives up for it (the target is
// told to quit) and wakes the loop until it has ended, so the test fails
// instead of hanging.
#pragma once

#include "support/Patience.h"

#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tarvo::test {

class LoopRescue {
public:
    // first runs on the rescue's thread before it starts watching.
    LoopRescue(std::function<void()> giveUp, std::function<void()> first = {})
        : m_thread([this, giveUp = std::move(giveUp), first = std::move(first)] {
              if (first)
                  first();
              const auto deadline = std::chrono::steady_clock::now() + kHangBound;
              while (!m_done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_done)
                  return;
              m_rescued = true;
              giveUp();
              while (!m_done) {
                  glfwPostEmptyEvent();
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~LoopRescue() { Done(); }
    LoopRescue(const LoopRescue&) = delete;
    LoopRescue& operator=(const LoopRescue&) = delete;

    // The loop has ended: the rescue's thread ends too.
    void Done()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Whether the loop had to be rescued.
    bool Rescued() const { return m_rescued; }

private:
    std::atomic<bool> m_done{false}, m_rescued{false};
    std::thread m_thread;
};

} // namespace tarvo::test
