// The deadline thread.
#include "dataserver/store/Watchdog.h"

namespace DataServer {

Watchdog& Watchdog::Shared()
{
    static Watchdog watchdog;
    return watchdog;
}

// m_thread is declared last, so the mutex, the maps and the flags exist before Run starts to use
// them.
Watchdog::Watchdog() : m_thread([this] { Run(); }) {}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex, so Run cannot miss the stop between testing m_stop and waiting.
        // Deadlines still pending are dropped without firing.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

uint64_t Watchdog::Arm(Clock::time_point at, std::function<void()> fire)
{
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tickets start at 1, which leaves 0 to mean none in m_firing and in ArmedDeadline.
        ticket = m_next++;
        m_entries[ticket] = Entry{at, std::move(fire)};
    }
    m_changed.notify_all();
    return ticket;
}

bool Watchdog::Disarm(uint64_t ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits out a fire that is running, so fire must not disarm its own ticket: it would wait for
    // itself.
    m_changed.wait(lock, [&] { return m_firing != ticket; });
    m_entries.erase(ticket);
    const auto fired = m_fired.find(ticket);
    if (fired == m_fired.end())
        return false;
    m_fired.erase(fired);
    return true;
}

void Watchdog::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        auto soonest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (soonest == m_entries.end() || it->second.at < soonest->second.at)
                soonest = it;
        if (soonest == m_entries.end()) {
            m_changed.wait(lock);
            continue;
        }
        if (Clock::now() < soonest->second.at) {
            // A copy: the entry may go while this waits.
            const Clock::time_point at = soonest->second.at;
            // Arm's notify ends this wait early, and the loop then looks for the soonest entry
            // again.
            m_changed.wait_until(lock, at);
            continue;
        }
        const uint64_t ticket = soonest->first;
        std::function<void()> fire = std::move(soonest->second.fire);
        m_entries.erase(soonest);
        m_firing = ticket;
        m_fired[ticket] = true;
        // fire runs without the mutex, so other threads can arm and disarm other tickets
        // meanwhile.
        lock.unlock();
        fire();
        lock.lock();
        m_firing = 0;
        m_changed.notify_all();
    }
}

} // namespace DataServer
