// Sessions of accounts: tokens handed out once, digests kept.
#include "dataserver/publish/WebSessions.h"

#include "dataserver/store/Accounts.h"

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
    if (!store.AddSession(NewSession(user, kind, token), error))
        return {};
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

bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user)
{
    if (token.empty() || token.size() > 256)
        return false;
    SessionRecord session;
    const std::string digest = TokenDigest(token);
    const int64_t now = int64_t(std::time(nullptr));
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
    store.RemoveSession(digest);
    UnrecordedSessions& kept = Unrecorded();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.byDigest.erase(digest))
        kept.order.erase(std::find(kept.order.begin(), kept.order.end(), digest));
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
