// The fixture of the server tests: the global log in a fresh folder, the
// connection status reset, and a waiter for what the network thread reports.
#pragma once

#include "core/system/LogManager.h"
#include "client/ServerConnect.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class ServerTestLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerConnect::m_status = ServerConnect::kStatusNone;
        const std::filesystem::path folder = tarvo::test::ScratchDir("serverlog");
        LogManager::Global.Init(folder.string(), "Log.txt", 'w');
    }
    void TearDown() override
    {
        LogManager::Global.Close();
        ServerConnect::m_status = ServerConnect::kStatusNone;
    }
    static std::string LogText() { return LogManager::Global.GetLogString(); }
};

// Counts notices from other threads; tests wait on it with a time limit.
class Notices {
public:
    void Notify()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    // Waits until the condition holds, re-checking at every notice.
    bool WaitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = tarvo::test::kHangBound)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            const uint64_t seen = m_count;
            lock.unlock();
            if (condition())
                return true;
            lock.lock();
            if (!m_changed.wait_until(lock, deadline, [&] { return m_count != seen; }))
                return condition();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
};
