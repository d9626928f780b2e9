// The data server's log: one line per event on the reporting path (stderr,
// with a time stamp and a level), in the words a team's administrator reads.
// Every text that came from a peer is quoted with its control characters
// escaped, so no peer can forge a line. None of these takes a password, a
// cookie or a key.
#pragma once

#include "dataserver/store/DataStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DataServer::Log {

// The text in double quotes, control characters and quotes escaped, cut to
// at most `limit` characters of the text (then "..." follows).
std::string Quoted(std::string_view text, size_t limit = 200);

// kind: "password", "cookie", "browser" (a program signed in through a
// browser) or "web" (a browser's own session).
void SignedIn(std::string_view user, std::string_view address, std::string_view kind);
void SignInRefused(std::string_view user, std::string_view address, std::string_view why);
// Says the failed statement (cut to 200 characters) and returns the reason
// unchanged, for the reply.
const std::string& FailedStatement(std::string_view user, std::string_view group, const std::string& reason,
                                   std::string_view statement);
void UploadFinished(std::string_view user, std::string_view group, std::string_view table, int64_t rows,
                    uint64_t bytes, std::chrono::steady_clock::duration took);
void Published(std::string_view user, std::string_view group, std::string_view dashboard);
// by: the account that made the change ("" for the command line).
void AccountsChanged(std::string_view by, const std::vector<UserRecord>& saved, size_t deleted);
// The store's state after a request: why it could not be reached, or "" when
// it answered. Says an outage once when it starts and once when it ends.
void StoreState(const std::string& unavailable);
// A peer the listener turned away before it signed in, and why.
void TurnedAway(std::string_view address, std::string_view why);
// A signed-in peer has not read that many bytes of its replies: its next
// request waits until it does.
void RepliesUnread(std::string_view user, std::string_view address, uint64_t unsent);
// Whether a line about a key (an account's unread replies, say) is due:
// once a minute for each key, however many connections meet it meanwhile.
// Safe from any thread.
class OncePerMinute {
public:
    using Clock = std::chrono::steady_clock;
    // now: the clock the minute is read on (a test's own; the steady clock
    // when empty).
    explicit OncePerMinute(std::function<Clock::time_point()> now = {}) : m_now(std::move(now)) {}
    bool Due(const std::string& key);

private:
    static constexpr size_t kMostKeys = 4096; // past them, all are forgotten
    std::function<Clock::time_point()> m_now;
    std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_said;
};

// A signed-in peer's connection the server ended, and why.
void ConnectionEnded(std::string_view user, std::string_view address, std::string_view why);
// A request the server could not answer at all.
void RequestFailed(std::string_view user, std::string_view func, std::string_view why);

} // namespace DataServer::Log
