// Signed-in sessions of accounts, in a table of their own: many per account
// (a sign-in on a second computer or in a browser never ends the first), each
// kept only as the digest of its token, with an expiry and a sign-out.
#pragma once

#include "dataserver/store/DataStore.h"

#include <cstdint>
#include <map>
#include <string>

namespace DataServer {

inline constexpr int64_t kBrowserSessionSeconds = int64_t(7) * 24 * 3600;
inline constexpr int64_t kProgramSessionSeconds = int64_t(30) * 24 * 3600;

// A new session of that kind ('B' browser, 'P' program) for the account: its
// token, or "" with a reason. Where it ends the account's oldest session of
// the kind (kMaxSessionsOfKind), the log says so.
std::string OpenSession(Store& store, const UserRecord& user, char kind, std::string& error);
// What a page tells the browser whose session a later sign-in of its
// account ended; "" for any other token.
std::string PushedOutText(Store& store, const std::string& token);
// A session the store could not record (a full disk): kept in this
// server's memory until it stops (at most a few thousand, the oldest
// leaving first), so the account signs in all the same. Its token.
std::string OpenUnrecordedSession(const UserRecord& user, char kind);
// The account of a live session token of that kind: found, not expired, and
// the account still there under the same id.
bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user);
void CloseSession(Store& store, const std::string& token);
// At a clean stop: the sign-outs the store could not take while the server
// ran (a full disk) written now that it may have room, and those it still
// cannot take logged as lost (after a restart they would sign in again).
void RecordSignOutsAtStop(Store& store);
// The program's stored cookie for an e-mail address: one of its sessions, or
// the single cookie an older server kept in the account, which stays valid.
bool ProgramCookieUser(Store& store, const std::string& email, const std::string& cookie, UserRecord& user);

// The values the widgets of a dashboard were given in each browser session,
// that session's alone: kept in the store by the session token's digest and
// the dashboard, so that every server sharing the store evaluates with the
// same values and a restart forgets none. They leave with their session (a
// sign-out, an expiry). Bounded: at most bounds.pairs session and dashboard
// pairs (the least recently used leaving first; a read counts as a use once
// touchMs has passed since the last), bounds.values widgets in each and
// kMaxWidgetValueBytes a value. Safe from any thread.
class SessionWidgets {
public:
    static constexpr size_t kMaxWidgetSessions = WidgetBounds().pairs;
    static constexpr size_t kMaxWidgetValues = WidgetBounds().values;
    static constexpr size_t kMaxWidgetValueBytes = 1024;
    static constexpr int64_t kTouchMs = 60 * 1000;

    explicit SessionWidgets(Store& store, WidgetBounds bounds = {}, int64_t touchMs = kTouchMs)
        : m_store(store), m_bounds(bounds), m_touchMs(touchMs)
    {
    }

    // TooMany (nothing kept) for an empty token or widget, a value too long,
    // or one widget more than a session may set; Failed with the store's
    // reason when it could not be written.
    WidgetKept Set(const std::string& token, const std::string& dashboard, const std::string& widget,
                   const std::string& value, std::string& error);
    // Widget name to value; empty when the session set none.
    std::map<std::string, std::string> Values(const std::string& token, const std::string& dashboard);
    size_t Sessions() const;

private:
    Store& m_store;
    const WidgetBounds m_bounds;
    const int64_t m_touchMs;
};

} // namespace DataServer
