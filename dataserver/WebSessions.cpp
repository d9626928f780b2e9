// Sessions of accounts: tokens handed out once, digests kept.
#include "dataserver/WebSessions.h"

#include "dataserver/Accounts.h"

#include <openssl/crypto.h>

#include <ctime>

namespace DataServer {

namespace {

// Turns session tokens into accounts and back into nothing: opening stores a token's digest with
// an expiry, and later calls hash the presented token again to find or remove that record. The
// program's cookie is tried as such a session first, then against the digest in the account
// itself. Widget values live apart from the store, in a mutex-guarded list ordered by last use and
// a map from key to list position, which must change together.
bool SameDigest(const std::string& a, const std::string& b)
{
    // The sizes must match first, since the comparison reads a.size() bytes from both. An empty
    // digest matches nothing, so an account without a stored cookie is refused.
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string OpenSession(Store& store, const UserRecord& user, char kind, std::string& error)
{
    const std::string token = RandomText(40);
    SessionRecord session;
    session.digest = TokenDigest(token);
    session.userId = user.id;
    session.userName = user.name;
    session.kind = kind;
    session.created = int64_t(std::time(nullptr));
    // Any kind other than 'P' gets the browser's 7 days; 'P' gets 30.
    session.expires = session.created + (kind == 'P' ? kProgramSessionSeconds : kBrowserSessionSeconds);
    if (!store.AddSession(session, error))
        return {};
    return token;
}

bool SessionUser(Store& store, const std::string& token, char kind, UserRecord& user)
{
    if (token.empty() || token.size() > 256)
        return false;
    SessionRecord session;
    if (!store.FindSession(TokenDigest(token), int64_t(std::time(nullptr)), session) || session.kind != kind)
        return false;
    UserRecord found;
    // The lookup goes by name, so the id check refuses a session whose name now belongs to a
    // different account.
    if (!store.FindUser(session.userName, found) || found.id != session.userId)
        return false;
    user = found;
    return true;
}

void CloseSession(Store& store, const std::string& token)
{
    if (!token.empty() && token.size() <= 256)
        store.RemoveSession(TokenDigest(token));
}

bool ProgramCookieUser(Store& store, const std::string& email, const std::string& cookie, UserRecord& user)
{
    if (cookie.empty() || cookie.size() > 256)
        return false;
    UserRecord owner;
    if (!store.FindUserByEmail(email, owner))
        return false;
    UserRecord signedIn;
    // The session must also belong to the e-mail's owner; otherwise the account's own cookie
    // digest is still tried.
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

bool SessionWidgets::Set(const std::string& token, const std::string& dashboard, const std::string& widget,
                         const std::string& value)
{
    if (token.empty() || widget.empty() || value.size() > kMaxWidgetValueBytes)
        return false;
    const std::string key = TokenDigest(token) + "\n" + dashboard;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_index.find(key);
    if (found == m_index.end()) {
        if (m_entries.size() >= kMaxWidgetSessions) {
            // The index entry goes first, because its key is read from the list entry about to be
            // removed.
            m_index.erase(m_entries.back().first);
            m_entries.pop_back();
        }
        m_entries.emplace_front(key, std::map<std::string, std::string>());
        found = m_index.emplace(key, m_entries.begin()).first;
    } else {
        // Splicing moves the node without invalidating iterators, so the index needs no update.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
    }
    std::map<std::string, std::string>& values = found->second->second;
    // With 64 widgets held, a 65th name is refused but an existing one can still be overwritten.
    if (!values.count(widget) && values.size() >= kMaxWidgetValues)
        return false;
    values[widget] = value;
    return true;
}

std::map<std::string, std::string> SessionWidgets::Values(const std::string& token, const std::string& dashboard)
{
    if (token.empty())
        return {};
    const std::string key = TokenDigest(token) + "\n" + dashboard;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return {};
    // Reading counts as use too, which keeps a viewed dashboard from being evicted early.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->second;
}

// Counts session and dashboard pairs: one session with values on two dashboards counts as 2.
size_t SessionWidgets::Sessions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace DataServer
