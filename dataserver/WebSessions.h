// Signed-in sessions of accounts, in a table of their own: many per account
// (a sign-in on a second computer or in a browser never ends the first), each
// kept only as the digest of its token, with an expiry and a sign-out.
#pragma once

#include "dataserver/DataStore.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace DataServer {

inline constexpr int64_t kBrowserSessionSeconds = int64_t(7) * 24 * 3600;
inline constexpr int64_t kProgramSessionSeconds = int64_t(30) * 24 * 3600;

// A new session of that kind ('B' browser, 'P' program) for the account: its
// token, or "" with a reason.
std::string OpenSession(Store& store, const UserRecord& user, char kind, std::string& error);
// The account of a live session token of that kind: found, not expired, and
// the account still there under the same id.
bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user);
void CloseSession(Store& store, const std::string& token);
// The program's stored cookie for an e-mail address: one of its sessions, or
// the single cookie an older server kept in the account, which stays valid.
bool ProgramCookieUser(Store& store, const std::string& email, const std::string& cookie, UserRecord& user);

// The values the widgets of a dashboard were given in each browser session,
// that session's alone: known by the session token's digest and the
// dashboard, kept in memory (a restart forgets them and the widgets show
// their own values again). Bounded: at most kMaxWidgetSessions session and
// dashboard pairs (the least recently used leaving first), kMaxWidgetValues
// widgets in each and kMaxWidgetValueBytes a value. Safe from any thread.
class SessionWidgets {
public:
    static constexpr size_t kMaxWidgetSessions = 4096;
    static constexpr size_t kMaxWidgetValues = 64;
    static constexpr size_t kMaxWidgetValueBytes = 1024;

    // False (and nothing kept) for an empty token, a value too long, or one
    // widget more than a session may set.
    bool Set(const std::string& token, const std::string& dashboard, const std::string& widget,
             const std::string& value);
    // Widget name to value; empty when the session set none.
    std::map<std::string, std::string> Values(const std::string& token, const std::string& dashboard);
    size_t Sessions() const;

private:
    using Entry = std::pair<std::string, std::map<std::string, std::string>>;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recent first
    std::map<std::string, std::list<Entry>::iterator> m_index;
};

} // namespace DataServer
