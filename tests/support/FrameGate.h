// Holding the program's main thread inside one frame while a test sends
// window events: everything sent meanwhile reaches the program in one batch,
// as it does after a long column job or a slow frame.
#pragma once

#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/system/ch_ThreadPool.h"
#include "support/Patience.h"

namespace tarvo::test::frames {

class FrameGate {
public:
    // Holds the main thread in a job of its queue until Open() (or, when a
    // failed test never opens it, the bound a hang reaches); waits until it
    // is held.
    static void Hold(const std::shared_ptr<FrameGate>& gate, ch_ThreadPool& pool)
    {
        pool.PushMainJob([gate] {
            std::unique_lock<std::mutex> lock(gate->m_mutex);
            gate->m_holding = true;
            gate->m_changed.notify_all();
            gate->m_changed.wait_for(lock, kHangBound, [&] { return gate->m_open; });
        });
        glfwPostEmptyEvent();
        std::unique_lock<std::mutex> lock(gate->m_mutex);
        gate->m_changed.wait_for(lock, kHangBound, [&] { return gate->m_holding; });
    }
    bool Holding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_open = false;
};

// Keeps every frame of the program slow while it lives: each frame takes a
// job of the main queue that sleeps `each`.
class SlowFrames {
public:
    SlowFrames(ch_ThreadPool& pool, std::chrono::milliseconds each)
    {
        m_thread = std::thread([this, &pool, each] {
            while (m_slow) {
                auto ran = std::make_shared<std::atomic<bool>>(false);
                pool.PushMainJob([ran, each] {
                    std::this_thread::sleep_for(each);
                    *ran = true;
                });
                glfwPostEmptyEvent();
                while (!*ran && m_slow)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~SlowFrames() { Stop(); }
    void Stop()
    {
        m_slow = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_slow{true};
    std::thread m_thread;
};

} // namespace tarvo::test::frames
