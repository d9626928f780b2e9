// The log lines of the data server.
#include "dataserver/store/ServerLog.h"

#include "core/basics/Report.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace DataServer::Log {

// Builds the server's log lines and hands them to Report as Info, Warning or Error. User names,
// statements and failure reasons go through Quoted first, which keeps each on one line and bounds
// its length. Most functions keep no state: only OncePerMinute, with its last time per key, and
// StoreState, with one flag for the whole process, remember earlier calls, and both change what
// they remember under a mutex.
std::string Quoted(std::string_view text, size_t limit)
{
    std::string out = "\"";
    size_t taken = 0;
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, never compare below 0x20 and are
    // copied unchanged.
    for (unsigned char c : text) {
        // Counts bytes of the input, not the longer escaped output. With a limit of 3, "abc" stays
        // whole and "abcd" becomes "abc...".
        if (taken++ == limit) {
            out += "...";
            break;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void SignedIn(std::string_view user, std::string_view address, std::string_view kind)
{
    Report::Info("sign-in: user " + Quoted(user) + " from " + std::string(address) + " by " + std::string(kind));
}

void SignInRefused(std::string_view user, std::string_view address, std::string_view why)
{
    Report::Warning("sign-in refused: user " + Quoted(user) + " from " + std::string(address) + ": " +
                    std::string(why));
}

void TurnedAway(std::string_view address, std::string_view why)
{
    Report::Warning("turned away: " + std::string(address) + " " + std::string(why));
}

void RepliesUnread(std::string_view user, std::string_view address, uint64_t unsent)
{
    // The shift rounds down to whole MiB: 3,500,000 unsent bytes are logged as 3.
    Report::Warning("replies unread: user " + Quoted(user) + " at " + std::string(address) + " has " +
                    std::to_string(unsent >> 20) + " MiB of replies not yet read; its next request waits until "
                    "they are");
}

bool OncePerMinute::Due(const std::string& key)
{
    const Clock::time_point now = m_now ? m_now() : Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps the map at 4096 keys or fewer. A known key never empties it; after a clear, a key said
    // seconds ago counts as new and is due again.
    if (m_said.size() >= kMostKeys && !m_said.count(key))
        m_said.clear();
    // A new key is stored with the present time and is due at once; a known key keeps its earlier
    // time.
    auto [last, fresh] = m_said.try_emplace(key, now);
    // A refused call leaves the stored time alone, so a steady stream of calls still gets through:
    // said at 0 s, a key is refused at 59 s and due at 60 s.
    if (!fresh && now - last->second < std::chrono::minutes(1))
        return false;
    last->second = now;
    return true;
}

void ConnectionEnded(std::string_view user, std::string_view address, std::string_view why)
{
    Report::Warning("connection ended: user " + Quoted(user) + " at " + std::string(address) + ": " +
                    std::string(why));
}

// The returned reference is the caller's own string, uncut even where the log line shortens it, so
// it is valid only as long as that string lives.
const std::string& FailedStatement(std::string_view user, std::string_view group, const std::string& reason,
                                   std::string_view statement)
{
    Report::Warning("statement failed: user " + Quoted(user) + " in group " + Quoted(group) + ": " +
                    Quoted(reason, 500) + "; statement " + Quoted(statement, 200));
    return reason;
}

void UploadFinished(std::string_view user, std::string_view group, std::string_view table, int64_t rows,
                    uint64_t bytes, std::chrono::steady_clock::duration took)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", std::chrono::duration<double>(took).count());
    Report::Info("upload finished: table " + Quoted(table) + " in group " + Quoted(group) + " by user " +
                 Quoted(user) + ", " + std::to_string(rows) + " rows, " + std::to_string(bytes) + " bytes, " +
                 seconds + " s");
}

void Published(std::string_view user, std::string_view group, std::string_view dashboard)
{
    Report::Info("published: dashboard " + Quoted(dashboard) + " in group " + Quoted(group) + " by user " +
                 Quoted(user));
}

void AccountsChanged(std::string_view by, const std::vector<UserRecord>& saved, size_t deleted)
{
    std::string names;
    for (const UserRecord& user : saved)
        names += (names.empty() ? "" : ", ") + Quoted(user.name, 128);
    // With "ann" saved by "bob" and none deleted, the line ends: by user "bob": 1 saved ("ann"), 0
    // deleted.
    Report::Info("accounts changed" + (by.empty() ? std::string(" from the command line") : " by user " + Quoted(by)) +
                 ": " + std::to_string(saved.size()) + " saved" + (names.empty() ? "" : " (" + names + ")") + ", " +
                 std::to_string(deleted) + " deleted");
}

namespace {
// Atomic because StoreState reads it before taking the mutex; it is written only with the mutex
// held.
std::atomic<bool> storeDown{false};
std::mutex storeMutex;
} // namespace

void StoreState(const std::string& unavailable)
{
    // Most requests find the store as the last one did: no lock for them.
    if (unavailable.empty() != storeDown.load())
        return;
    // Several requests may notice the same change at once, so the flag is tested again under the
    // lock and the first one alone logs it. Reporting before the lock is released keeps outage and
    // recovery lines in the order of the changes.
    std::lock_guard<std::mutex> lock(storeMutex);
    if (!unavailable.empty() && !storeDown) {
        storeDown = true;
        Report::Error("store outage: " + unavailable);
    } else if (unavailable.empty() && storeDown) {
        storeDown = false;
        Report::Info("store recovered: requests reach it again");
    }
}

void RequestFailed(std::string_view user, std::string_view func, std::string_view why)
{
    // A request of no account (a stranger's web request, the store's own
    // reads) names none.
    Report::Error("request failed: " + Quoted(func, 16) + (user.empty() ? std::string() : " of user " + Quoted(user)) +
                  ": " + Quoted(why, 500));
}

} // namespace DataServer::Log
