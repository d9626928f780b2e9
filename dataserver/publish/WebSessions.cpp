// Sessions of accounts: tokens handed out once, digests kept.
#include "dataserver/publish/WebSessions.h"

#include "dataserver/store/Accounts.h"
#include "dataserver/store/ServerLog.h"

#include "core/basics/Report.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>

namespace DataServer {

namespace {

bool SameDigest(const std::string& a, const std::string& b)
{
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionRecord NewSession(const UserRecord& user, char kind, const std::string& token)
{
    SessionRecord session;
    session.digest = TokenDigest(token);
    session.userId = user.id;
    session.userName = user.name;
    session.kind = kind;
    session.created = int64_t(std::time(nullptr));
    session.expires = session.created + (kind == 'P' ? kProgramSessionSeconds : kBrowserSessionSeconds);
    return session;
}

// The sessions the store could not record (its disk full), by digest, in
// the order they were opened: this server's alone, until it stops.
struct UnrecordedSessions {
    static constexpr size_t kMax = 4096;
    std::mutex mutex;
    std::map<std::string, SessionRecord> byDigest;
    std::deque<std::string> order;
};

UnrecordedSessions& Unrecorded()
{
    static UnrecordedSessions sessions;
    return sessions;
}

// Sessions signed out that the store could not remove (its disk full, or
// out of reach): refused here as they were removed until the store takes
// the removal, tried again at most every kRetrySeconds. By store, so that
// the stores of servers sharing this process never mix. Those the store
// was found holding stay until they expire; the others (the store could
// not be read either) are bounded, the oldest leaving first.
struct EndedSessions {
    static constexpr size_t kMaxUnread = 4096;
    static constexpr int64_t kRetrySeconds = 10;
    struct Ended {
        std::string userName; // "" when the store could not be read
        int64_t expires = 0;
        uint64_t order = 0;
    };
    std::mutex mutex;
    std::map<std::pair<const Store*, std::string>, Ended> byDigest;
    uint64_t serial = 0;
    int64_t lastTry = 0;
};

EndedSessions& Ended()
{
    static EndedSessions sessions;
    return sessions;
}

bool IsEnded(const Store& store, const std::string& digest)
{
    EndedSessions& ended = Ended();
    std::lock_guard<std::mutex> lock(ended.mutex);
    return ended.byDigest.count({&store, digest}) != 0;
}

void KeepEnded(const Store& store, const std::string& digest, const std::string& userName, int64_t expires)
{
    EndedSessions& ended = Ended();
    std::lock_guard<std::mutex> lock(ended.mutex);
    ended.byDigest[{&store, digest}] = EndedSessions::Ended{userName, expires, ++ended.serial};
    size_t unread = 0;
    for (const auto& [key, session] : ended.byDigest)
        unread += session.userName.empty() ? 1 : 0;
    while (unread > EndedSessions::kMaxUnread) {
        auto oldest = ended.byDigest.end();
        for (auto it = ended.byDigest.begin(); it != ended.byDigest.end(); ++it)
            if (it->second.userName.empty() && (oldest == ended.byDigest.end() || it->second.order < oldest->second.order))
                oldest = it;
        ended.byDigest.erase(oldest);
        --unread;
    }
}

// Removes from the store the sign-outs it could not take before (now, or
// only once kRetrySeconds have passed since the last try unless `now` is
// forced); expired ones need no removal any more. Why the store took no
// write, when it did not.
std::string RecordEnded(Store& store, int64_t now, bool force)
{
    EndedSessions& ended = Ended();
    std::vector<std::pair<std::string, std::string>> waiting; // digest, user name
    {
        std::lock_guard<std::mutex> lock(ended.mutex);
        if (!force && now - ended.lastTry < EndedSessions::kRetrySeconds)
            return {};
        ended.lastTry = now;
        for (auto it = ended.byDigest.begin(); it != ended.byDigest.end();) {
            if (it->first.first != &store) {
                ++it;
                continue;
            }
            if (it->second.expires <= now) {
                it = ended.byDigest.erase(it);
                continue;
            }
            waiting.emplace_back(it->first.second, it->second.userName);
            ++it;
        }
    }
    size_t recorded = 0;
    for (const auto& [digest, userName] : waiting) {
        if (!store.RemoveSession(digest))
            break; // the store still takes no writes: the rest wait too
        std::lock_guard<std::mutex> lock(ended.mutex);
        ended.byDigest.erase({&store, digest});
        ++recorded;
    }
    const std::string why = store.TakeUnavailable();
    if (recorded > 0)
        Report::Info("the store has recorded " + std::to_string(recorded) +
                     " sign-outs it could not take before; those sessions stay ended after a restart");
    return why;
}

bool FindUnrecorded(const std::string& digest, int64_t now, SessionRecord& session)
{
    UnrecordedSessions& kept = Unrecorded();
    std::lock_guard<std::mutex> lock(kept.mutex);
    const auto found = kept.byDigest.find(digest);
    if (found == kept.byDigest.end() || found->second.expires <= now)
        return false;
    session = found->second;
    return true;
}

} // namespace

std::string OpenSession(Store& store, const UserRecord& user, char kind, std::string& error)
{
    const std::string token = RandomText(40);
    size_t pushedOut = 0;
    if (!store.AddSession(NewSession(user, kind, token), error, &pushedOut))
        return {};
    if (pushedOut > 0)
        Report::Info("the sign-in of " + Log::Quoted(user.name) + " ended " +
                     (pushedOut == 1 ? std::string("its oldest ") : std::to_string(pushedOut) + " of its oldest ") +
                     (kind == 'P' ? "program" : "browser") + " session" + (pushedOut == 1 ? "" : "s") +
                     ": an account keeps at most " + std::to_string(kMaxSessionsOfKind) + " of a kind");
    // The store takes writes: sign-outs it could not take before go now.
    RecordEnded(store, int64_t(std::time(nullptr)), true);
    return token;
}

std::string OpenUnrecordedSession(const UserRecord& user, char kind)
{
    const std::string token = RandomText(40);
    SessionRecord session = NewSession(user, kind, token);
    UnrecordedSessions& kept = Unrecorded();
    std::lock_guard<std::mutex> lock(kept.mutex);
    while (kept.order.size() >= UnrecordedSessions::kMax) {
        kept.byDigest.erase(kept.order.front());
        kept.order.pop_front();
    }
    kept.order.push_back(session.digest);
    kept.byDigest[session.digest] = std::move(session);
    return token;
}

std::string PushedOutText(Store& store, const std::string& token)
{
    if (token.empty() || token.size() > 256 || !store.PushedOutSession(TokenDigest(token), int64_t(std::time(nullptr))))
        return {};
    return "Signed out: this account has signed in elsewhere " + std::to_string(kMaxSessionsOfKind) +
           " times since, and a sign-in past that many ends its oldest session. Sign in again to go on.";
}

bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user)
{
    if (token.empty() || token.size() > 256)
        return false;
    SessionRecord session;
    const std::string digest = TokenDigest(token);
    const int64_t now = int64_t(std::time(nullptr));
    if (IsEnded(store, digest)) {
        RecordEnded(store, now, false);
        return false;
    }
    if (!(store.FindSession(digest, now, session) || FindUnrecorded(digest, now, session)) || session.kind != kind)
        return false;
    UserRecord found;
    if (!store.FindUser(session.userName, found) || found.id != session.userId)
        return false;
    user = found;
    return true;
}

void CloseSession(Store& store, const std::string& token)
{
    if (token.empty() || token.size() > 256)
        return;
    const std::string digest = TokenDigest(token);
    {
        UnrecordedSessions& kept = Unrecorded();
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.byDigest.erase(digest))
            kept.order.erase(std::find(kept.order.begin(), kept.order.end(), digest));
    }
    const int64_t now = int64_t(std::time(nullptr));
    SessionRecord session;
    const bool held = store.FindSession(digest, now, session);
    if (store.RemoveSession(digest)) {
        store.TakeUnavailable();
        RecordEnded(store, now, true);
        return;
    }
    // Ended all the same: refused from now on by this server, and removed
    // from the store once it takes the removal.
    const std::string why = store.TakeUnavailable();
    if (held)
        KeepEnded(store, digest, session.userName, session.expires);
    else
        KeepEnded(store, digest, {}, now + std::max(kProgramSessionSeconds, kBrowserSessionSeconds));
    Report::Warning("sign-out" + (held ? " of " + Log::Quoted(session.userName) : std::string()) +
                    " not recorded by the store" + (why.empty() ? std::string() : " (" + why + ")") +
                    ": this server refuses the session until the store takes it, but another server on the "
                    "same store, or this one after a restart, would still let it in");
}

void RecordSignOutsAtStop(Store& store)
{
    const int64_t now = int64_t(std::time(nullptr));
    const std::string why = RecordEnded(store, now, true);
    std::vector<std::string> lost; // the accounts, "" where the store could not be read
    {
        EndedSessions& ended = Ended();
        std::lock_guard<std::mutex> lock(ended.mutex);
        for (auto it = ended.byDigest.begin(); it != ended.byDigest.end();) {
            if (it->first.first != &store) {
                ++it;
                continue;
            }
            if (it->second.expires > now)
                lost.push_back(it->second.userName);
            it = ended.byDigest.erase(it);
        }
    }
    if (lost.empty())
        return;
    std::string whose;
    for (const std::string& name : lost)
        if (!name.empty() && whose.find(Log::Quoted(name)) == std::string::npos)
            whose += (whose.empty() ? " of " : ", ") + Log::Quoted(name);
    Report::Warning(std::to_string(lost.size()) + (lost.size() == 1 ? " sign-out" : " sign-outs") + whose +
                    " not recorded by the store " + (lost.size() == 1 ? "is" : "are") + " lost at this stop" +
                    (why.empty() ? std::string() : " (" + why + ")") +
                    ": those sessions sign in again after a restart until they expire");
}

bool ProgramCookieUser(Store& store, const std::string& email, const std::string& cookie, UserRecord& user)
{
    if (cookie.empty() || cookie.size() > 256)
        return false;
    UserRecord owner;
    if (!store.FindUserByEmail(email, owner))
        return false;
    UserRecord signedIn;
    if (SessionUser(store, cookie, 'P', signedIn) && signedIn.id == owner.id) {
        user = signedIn;
        return true;
    }
    if (SameDigest(owner.cookieHash, TokenDigest(cookie))) {
        user = owner;
        return true;
    }
    return false;
}

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

WidgetKept SessionWidgets::Set(const std::string& token, const std::string& dashboard, const std::string& widget,
                               const std::string& value, std::string& error)
{
    if (token.empty() || token.size() > 256 || widget.empty() || value.size() > kMaxWidgetValueBytes)
        return WidgetKept::TooMany;
    return m_store.SetSessionWidget(TokenDigest(token), dashboard, widget, value, NowMs(), m_bounds, error);
}

std::map<std::string, std::string> SessionWidgets::Values(const std::string& token, const std::string& dashboard)
{
    if (token.empty() || token.size() > 256)
        return {};
    const int64_t now = NowMs();
    // Stamps may run ahead of the clock (each is after every other): with no
    // interval every read is a use whatever the stamp.
    const int64_t touchBefore = m_touchMs <= 0 ? std::numeric_limits<int64_t>::max() : now - m_touchMs;
    return m_store.SessionWidgetValues(TokenDigest(token), dashboard, now, touchBefore);
}

size_t SessionWidgets::Sessions() const { return size_t(m_store.SessionWidgetPairs()); }

} // namespace DataServer
