// The live sheets' rows that the server's evaluations read, kept in memory
// in the table form the engine reads: fetched once for each statement, group,
// statement bounds and data version, and shared by every session's and every
// dashboard's evaluations. The rows are the group's whoever asks (the store
// runs every statement as the group), so what decides them is the key.
// Bounded by bytes, the least recently used leaving first; a newer data
// version of a group drops what was kept of its older one. Safe from any
// thread: evaluations that want a table another is fetching wait for that
// fetch rather than asking the store again.
#pragma once

#include "dataserver/store/DataStore.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class MiniFrad;

namespace ServerEngine {

class LiveTables {
public:
    // Fetches the rows from the store: true with the table in rows, or
    // false with why.
    using Fetch = std::function<bool(MiniFrad& rows, std::string& error)>;

    explicit LiveTables(uint64_t maxBytes) : m_maxBytes(maxBytes) {}
    LiveTables(const LiveTables&) = delete;
    LiveTables& operator=(const LiveTables&) = delete;

    // The rows the statement gives the group within limits at the data
    // version (read before any of them): kept, fetched by another evaluation
    // meanwhile, or fetched now through fetch. Null with why when the fetch
    // failed; a failure is never kept, and one evaluation's failed fetch
    // leaves those waiting for it to fetch for themselves (a failure may be
    // its account's alone). A table larger than the bound is given, not kept.
    std::shared_ptr<const MiniFrad> Rows(const std::string& group, const std::string& statement,
                                         const DataServer::QueryLimits& limits, int64_t version, const Fetch& fetch,
                                         std::string& error);
    // Whether the table is kept now, for that version.
    bool Holds(const std::string& group, const std::string& statement, const DataServer::QueryLimits& limits,
               int64_t version) const;

    // A new bound; what passes it leaves at once.
    void SetBound(uint64_t maxBytes);
    uint64_t Bound() const;
    uint64_t Bytes() const;
    size_t Tables() const;
    // The fetches that went to the store so far.
    uint64_t Fetches() const;

    // About how much memory a table holds.
    static uint64_t TableBytes(const MiniFrad& rows);

private:
    // One fetch from the store, which those asking meanwhile wait for.
    struct Flight {
        bool done = false;
        std::shared_ptr<const MiniFrad> rows; // null when it failed
    };
    struct Entry {
        std::string group;
        int64_t version = 0;
        std::shared_ptr<const MiniFrad> rows; // null while it is fetched
        std::shared_ptr<Flight> flight;       // while it is fetched
        uint64_t bytes = 0;
        uint64_t used = 0;
    };
    // An entry's key: each part after its length, so that no two make one.
    static std::string KeyOf(const std::string& group, const std::string& statement,
                             const DataServer::QueryLimits& limits);
    // Drops what was kept of the group's versions before version.
    void DropOlder(const std::string& group, int64_t version);
    void Evict();

    mutable std::mutex m_mutex;
    std::condition_variable m_fetched;
    std::map<std::string, Entry> m_entries;
    uint64_t m_maxBytes;
    uint64_t m_bytes = 0, m_clock = 0, m_fetches = 0;
};

} // namespace ServerEngine
