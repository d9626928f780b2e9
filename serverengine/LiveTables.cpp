// The live sheets' rows kept for the server's evaluations.
#include "serverengine/LiveTables.h"

#include "data/frames/MiniFrad.h"

#include <exception>
#include <utility>

namespace ServerEngine {

// An estimate weighed against the bound: the object, its two data sizes, and for each column the
// name's length plus a flat 64. Columns "id" and "total" add 2 + 64 + 5 + 64 = 135 bytes.
uint64_t LiveTables::TableBytes(const MiniFrad& rows)
{
    uint64_t bytes = sizeof(MiniFrad) + rows.cTileSize + rows.cMintSize;
    for (const std::string& name : rows.ColNames)
        bytes += name.size() + 64;
    return bytes;
}

std::string LiveTables::KeyOf(const std::string& group, const std::string& statement,
                              const DataServer::QueryLimits& limits)
{
    // The bounds decide the rows too: a statement cut at fewer rows, or
    // refused past fewer bytes, is another table.
    const std::string bounds = std::to_string(limits.maxRows) + " " + std::to_string(limits.maxBytes) + " " +
                               std::to_string(limits.takeRows);
    // The lengths in front keep the joined parts apart, so no two different triples give one key:
    // group "ab" with bounds "10 0 5" begins "2:ab6:10 0 5", and the statement takes the rest.
    return std::to_string(group.size()) + ":" + group + std::to_string(bounds.size()) + ":" + bounds + statement;
}

// Takes no lock itself, so the caller must hold m_mutex. It drops the whole group's older entries,
// whatever their statement: asked for version 5, it removes 3 and 4 and leaves 5 and 6.
void LiveTables::DropOlder(const std::string& group, int64_t version)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        if (entry.group != group || entry.version >= version) {
            ++it;
            continue;
        }
        // A fetch of the older version still running keeps its flight for
        // those waiting on it; its rows are not kept.
        m_bytes -= entry.bytes;
        it = m_entries.erase(it);
    }
}

// Runs under the caller's lock. With a bound of 100 and tables of 60 (used 3) and 50 (used 7), the
// 60 goes and 50 remain. Entries still being fetched have no rows and are passed over, so the loop
// also ends when nothing is left to drop.
void LiveTables::Evict()
{
    while (m_bytes > m_maxBytes) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.rows && (oldest == m_entries.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == m_entries.end())
            return;
        m_bytes -= oldest->second.bytes;
        m_entries.erase(oldest);
    }
}

// Answers from a kept table, by waiting on a fetch of the same key and version already running, or
// by fetching itself. Null means the fetch failed.
std::shared_ptr<const MiniFrad> LiveTables::Rows(const std::string& group, const std::string& statement,
                                                 const DataServer::QueryLimits& limits, int64_t version,
                                                 const Fetch& fetch, std::string& error)
{
    const std::string key = KeyOf(group, statement, limits);
    std::shared_ptr<Flight> flight;
    bool mine = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        DropOlder(group, version);
        const auto found = m_entries.find(key);
        if (found != m_entries.end() && found->second.version == version) {
            Entry& entry = found->second;
            entry.used = ++m_clock;
            if (entry.rows)
                return entry.rows;
            // The shared copy outlives the entry, which may be erased while the wait has the lock
            // released; entry must not be touched after it.
            flight = entry.flight;
            m_fetched.wait(lock, [&] { return flight->done; });
            if (flight->rows)
                return flight->rows;
            // Its fetch failed: this evaluation asks for itself, unkept.
            flight.reset();
        } else if (found == m_entries.end()) {
            Entry& entry = m_entries[key];
            entry.group = group;
            entry.version = version;
            entry.used = ++m_clock;
            entry.flight = flight = std::make_shared<Flight>();
            mine = true;
        }
        // Else a newer version is kept: a reader of an older one reads for
        // itself and leaves it.
        ++m_fetches;
    }

    // The fetch runs with the lock released, so other statements are answered meanwhile.
    auto rows = std::make_shared<MiniFrad>();
    bool ok = false;
    // An exception leaving here would skip marking the flight done, and those waiting on it would
    // never wake.
    try {
        ok = fetch(*rows, error);
    } catch (const std::exception& failure) {
        error = std::string("the rows could not be fetched: ") + failure.what();
    } catch (...) {
        error = "the rows could not be fetched";
    }
    std::shared_ptr<const MiniFrad> made;
    if (ok)
        made = std::move(rows);
    if (!mine)
        return made;

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        flight->rows = made;
        flight->done = true;
        // The entry is this fetch's unless a newer version dropped it meanwhile.
        const auto found = m_entries.find(key);
        // Comparing flights, not just keys, tells this fetch's entry from one made later under the
        // same key.
        if (found != m_entries.end() && found->second.flight == flight) {
            Entry& entry = found->second;
            entry.flight.reset();
            const uint64_t bytes = made ? TableBytes(*made) : 0;
            // A failure is not kept, so the next request tries again. A table larger than the
            // whole bound is handed out unkept instead of pushing out the others.
            if (!made || bytes > m_maxBytes) {
                m_entries.erase(found);
            } else {
                entry.rows = made;
                entry.bytes = bytes;
                m_bytes += bytes;
                // This may erase the entry just filled, as its use dates from when it was last
                // asked for; made still holds the rows for the caller.
                Evict();
            }
        }
    }
    // Waiters on different flights share this one condition, so all are woken and each checks its
    // own flight.
    m_fetched.notify_all();
    return made;
}

bool LiveTables::Holds(const std::string& group, const std::string& statement, const DataServer::QueryLimits& limits,
                       int64_t version) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(KeyOf(group, statement, limits));
    // A table still being fetched does not count as held, and asking does not renew its last use.
    return found != m_entries.end() && found->second.version == version && found->second.rows;
}

void LiveTables::SetBound(uint64_t maxBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxBytes = maxBytes;
    // A lowered bound takes effect at once, not at the next fetch.
    Evict();
}

uint64_t LiveTables::Bound() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxBytes;
}

uint64_t LiveTables::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

size_t LiveTables::Tables() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t kept = 0;
    for (const auto& [key, entry] : m_entries)
        kept += entry.rows ? 1 : 0;
    return kept;
}

uint64_t LiveTables::Fetches() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fetches;
}

} // namespace ServerEngine
