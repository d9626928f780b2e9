// Deadlines kept from outside the statement they bound: one thread that, at
// a statement's deadline, calls what interrupts it (sqlite3_interrupt, a
// PostgreSQL cancel). A statement busy inside one long function call never
// looks at the clock itself; this ends it all the same.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace DataServer {

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    // The process's one watchdog, started on first use.
    static Watchdog& Shared();
    ~Watchdog();

    // Calls fire once at the time unless the ticket is disarmed first.
    uint64_t Arm(Clock::time_point at, std::function<void()> fire);
    // After this returns, fire is not running and never will; true when it ran.
    bool Disarm(uint64_t ticket);

private:
    Watchdog();
    void Run();

    struct Entry {
        Clock::time_point at;
        std::function<void()> fire;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<uint64_t, Entry> m_entries;
    std::map<uint64_t, bool> m_fired; // tickets whose fire ran, until disarmed
    uint64_t m_next = 1;
    uint64_t m_firing = 0; // the ticket whose fire runs now
    bool m_stop = false;
    std::thread m_thread;
};

// Arms the shared watchdog for one scope.
class ArmedDeadline {
public:
    ArmedDeadline(Watchdog::Clock::time_point at, std::function<void()> fire)
        : m_ticket(Watchdog::Shared().Arm(at, std::move(fire)))
    {
    }
    ~ArmedDeadline() { Disarm(); }
    ArmedDeadline(const ArmedDeadline&) = delete;
    ArmedDeadline& operator=(const ArmedDeadline&) = delete;
    // True when the deadline fired; the first call disarms.
    bool Disarm()
    {
        if (m_ticket) {
            m_fired = Watchdog::Shared().Disarm(m_ticket);
            m_ticket = 0;
        }
        return m_fired;
    }

private:
    uint64_t m_ticket;
    bool m_fired = false;
};

} // namespace DataServer
