// Admitting the web side's requests.
#include "dataserver/serve/WebAdmission.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace DataServer {

namespace {

HttpResponse Refusal(int status, std::string text)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(text);
    return r;
}

HttpResponse Busy() { return Refusal(503, "The server is busy: try again in a moment.\n"); }

} // namespace

HeldBytes::HeldBytes(uint64_t bound, uint64_t share)
    : m_bound(std::max<uint64_t>(bound, 1)), m_share(std::clamp<uint64_t>(share > 0 ? share : bound / 4, 1, m_bound)),
      m_reserve(std::min(m_share, m_bound - m_share))
{
}

namespace {

std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (uint64_t(1) << 20) - 1) >> 20) + " MiB"; }

} // namespace

uint64_t HeldBytes::Take(int64_t account, uint64_t want, uint64_t least, std::string& why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account& mine = m_accounts[account];
    const uint64_t own = mine.Own(), free = m_share - std::min(own, m_share);
    // The reserve is left to accounts that hold nothing.
    const uint64_t leave = own > 0 ? m_reserve : 0;
    const uint64_t room = m_bound - std::min(m_bound, m_all + leave);
    const uint64_t taken = std::min({want, free, room});
    // Why less than wanted is free: said too when some was taken, for the
    // caller that meets the smaller room.
    if (taken < want || taken < least)
        why = room < free ? "the server holds " + Mebibytes(m_all) + " of its " + Mebibytes(m_bound) +
                                " for the requests of all accounts"
                          : "this account holds " + Mebibytes(own) + " of its share of " + Mebibytes(m_share) +
                                " of the server's memory";
    if (taken == 0 || taken < least) {
        if (own == 0 && mine.peak == 0)
            m_accounts.erase(account);
        return 0;
    }
    Count(mine, 0, taken);
    return taken;
}

void HeldBytes::Count(Account& account, uint64_t held, uint64_t making)
{
    account.held += held;
    account.making += making;
    account.peak = std::max(account.peak, account.Own());
    m_all += held + making;
    m_peak = std::max(m_peak, m_all);
}

void HeldBytes::Settle(int64_t account, uint64_t taken, uint64_t made)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account& mine = m_accounts[account];
    const uint64_t back = std::min(taken, mine.making);
    mine.making -= back;
    m_all -= std::min(back, m_all);
    // Of the bound, a thing holds what its room and whatever is free allow:
    // settled after room was taken, it never takes the bound past itself.
    const uint64_t within = std::min(made, m_bound - std::min(m_bound, m_all));
    Count(mine, within, 0);
    mine.over += made - within;
    mine.peak = std::max(mine.peak, mine.Own());
}

void HeldBytes::Give(int64_t account, uint64_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_accounts.find(account);
    if (found == m_accounts.end())
        return;
    Account& mine = found->second;
    // What passed the bound goes back first.
    const uint64_t over = std::min(n, mine.over);
    mine.over -= over;
    const uint64_t back = std::min(n - over, mine.held);
    mine.held -= back;
    m_all -= std::min(back, m_all);
}

uint64_t HeldBytes::Held(int64_t account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_accounts.find(account);
    return found == m_accounts.end() ? 0 : found->second.Own();
}

uint64_t HeldBytes::HeldAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

uint64_t HeldBytes::Peak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

uint64_t HeldBytes::PeakOf(int64_t account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_accounts.find(account);
    return found == m_accounts.end() ? 0 : found->second.peak;
}

bool AccountShares::Take(int64_t account, std::function<void()> whenTurn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Turns& share = m_accounts[account];
    if (share.running >= m_share) {
        share.waiting.push_back(std::move(whenTurn));
        return false;
    }
    ++share.running;
    return true;
}

void AccountShares::Release(int64_t account)
{
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_accounts.find(account);
        if (it == m_accounts.end())
            return;
        if (!it->second.waiting.empty()) {
            // The turn goes on as it is: running stays.
            next = std::move(it->second.waiting.front());
            it->second.waiting.pop_front();
        } else if (--it->second.running <= 0) {
            m_accounts.erase(it);
        }
    }
    if (next)
        next();
}

int AccountShares::Running(int64_t account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(account);
    return it == m_accounts.end() ? 0 : it->second.running;
}

size_t AccountShares::Waiting(int64_t account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(account);
    return it == m_accounts.end() ? 0 : it->second.waiting.size();
}

std::optional<int64_t> KnownSessions::Use(const std::string& token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_known.find(token);
    if (it == m_known.end())
        return std::nullopt;
    m_recent.splice(m_recent.begin(), m_recent, it->second.at);
    return it->second.account;
}

void KnownSessions::Learn(const std::string& token, int64_t account)
{
    if (token.empty() || account < 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto it = m_known.find(token); it != m_known.end()) {
        if (it->second.account == account) {
            m_recent.splice(m_recent.begin(), m_recent, it->second.at);
            return;
        }
        Drop(it);
    }
    if (m_perAccount[account] >= kPerAccount)
        for (auto at = m_recent.end(); at != m_recent.begin();)
            if (const auto it = m_known.find(*--at); it->second.account == account) {
                Drop(it);
                break;
            }
    if (m_known.size() >= kAll)
        Drop(m_known.find(m_recent.back()));
    m_recent.push_front(token);
    m_known.emplace(token, Known{account, m_recent.begin()});
    ++m_perAccount[account];
}

void KnownSessions::Forget(const std::string& token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto it = m_known.find(token); it != m_known.end())
        Drop(it);
}

size_t KnownSessions::Size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_known.size();
}

void KnownSessions::Drop(std::unordered_map<std::string, Known>::iterator it)
{
    CountDown(m_perAccount, it->second.account);
    m_recent.erase(it->second.at);
    m_known.erase(it);
}

// One request from its admission to its answer, and the room it holds:
// worked on (a signed-in one's), a stranger's, or waiting (for its account's
// turn, or for an answer made later).
struct WebAdmission::Ticket {
    uint64_t id = 0;
    HttpRequest request;
    Answer answer;
    std::string session; // its session cookie's token
    bool signIn = false;
    int64_t account = -1; // a signed-in browser's; -1 for a stranger
    Room room = Room::None; // under the admission's lock
    std::atomic<bool> answered{false};
};

WebAdmission::WebAdmission(WebSite& site, AccountShares& shares, WebAdmissionLimits limits, Hooks hooks)
    : m_site(site), m_shares(shares), m_limits(limits), m_hooks(std::move(hooks))
{
}

bool WebAdmission::SignInForm(const HttpRequest& request)
{
    if (request.method != "POST")
        return false;
    std::vector<std::string> segments;
    return WebSegments(request.target.substr(0, request.target.find('?')), segments) &&
           segments == std::vector<std::string>{"ds", "signin"};
}

void WebAdmission::Serve(const HttpRequest& request, Answer answer)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->request = request;
    ticket->answer = std::move(answer);
    ticket->session = CookieValue(request.cookie, kSessionCookie);
    ticket->signIn = SignInForm(request);
    // Signed in only when an earlier answer showed the session to be: a
    // cookie that merely looks like one is a stranger's, whatever it says.
    if (!ticket->session.empty() && !ticket->signIn)
        ticket->account = m_sessions.Use(ticket->session).value_or(-1);
    const bool stranger = ticket->account < 0;
    const size_t signedConnections = m_hooks.signedConnections ? m_hooks.signedConnections() : 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopping || signedConnections + m_busy >= m_limits.maxConnections) {
            lock.unlock();
            ticket->answer(Busy());
            return;
        }
        if (stranger) {
            const auto mine = m_strangersByAddress.find(request.address);
            const size_t waiting = mine == m_strangersByAddress.end() ? 0 : mine->second;
            if (waiting >= m_limits.maxStrangersPerAddress || m_strangers >= m_limits.maxStrangers) {
                lock.unlock();
                if (m_hooks.turnedAway)
                    m_hooks.turnedAway(request.address, "has " + std::to_string(waiting) +
                                                            " web requests waiting that are not signed in");
                HttpResponse r = Refusal(429, "Too many requests from this address are waiting to be answered: "
                                              "try again in a moment.\n");
                r.headers.push_back({"Retry-After", "30"});
                ticket->answer(std::move(r));
                return;
            }
            Move(*ticket, Room::Stranger);
        } else {
            // Waiting for its account's turn takes no connection's room,
            // only the bounded room of waiting requests.
            const size_t accountWaiting = m_waitingByAccount.count(ticket->account) ? m_waitingByAccount[ticket->account] : 0;
            if (m_waiting >= m_limits.maxWaitingAnswers || accountWaiting >= AccountWaitingBound()) {
                lock.unlock();
                ticket->answer(Busy());
                return;
            }
            Move(*ticket, Room::Waiting);
        }
        ticket->id = ++m_serial;
        m_open[ticket->id] = ticket;
    }
    // The store is asked on a worker, never on the caller's thread; a
    // stranger's request (a sign-in's password check among them) on the
    // sign-in threads, so a crowd of them holds no request worker.
    if (stranger) {
        m_hooks.signIn([this, ticket] { Work(ticket); });
        return;
    }
    // A signed-in browser's request takes a turn of its account's share of
    // the workers, the same share its program's requests take.
    auto run = [this, ticket] { m_hooks.workers([this, ticket] { Work(ticket); }); };
    if (m_shares.Take(ticket->account, run))
        run();
}

void WebAdmission::Work(const std::shared_ptr<Ticket>& ticket)
{
    if (ticket->account >= 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ticket->room == Room::Waiting)
            Move(*ticket, Room::Busy);
    }
    HttpResponse response = m_site.Serve(ticket->request);
    // An answer that named the session's account shows it signed in, as a
    // sign-in's shows the session it opened: the same browser's next
    // requests are served as signed in.
    Learn(ticket->session, response);
    if (ticket->signIn && !response.opened.empty())
        m_sessions.Learn(response.opened, response.openedAccount);
    if (ticket->account >= 0)
        m_shares.Release(ticket->account);
    Finish(ticket, std::move(response));
}

// What an answer says of the request's session: signed in when it named an
// account; signed out, expired or its account gone when it named none (and
// the store could say: an outage forgets no one), a stranger from then on.
// A cookie not known before is never kept for naming none.
void WebAdmission::Learn(const std::string& session, const HttpResponse& response)
{
    if (session.empty())
        return;
    if (response.account >= 0)
        m_sessions.Learn(session, response.account);
    else if (response.status < 500)
        m_sessions.Forget(session);
}

void WebAdmission::Finish(const std::shared_ptr<Ticket>& ticket, HttpResponse response)
{
    if (!response.later) {
        Respond(ticket, std::move(response));
        return;
    }
    // Made later, off the workers: the request gives its room back and waits
    // as an answer, so a crowd waiting for one evaluation turns no one away.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ticket->room != Room::Waiting && m_waiting < m_limits.maxWaitingAnswers)
            Move(*ticket, Room::Waiting);
        if (ticket->room != Room::Waiting) {
            response.later = nullptr;
            response = Busy();
        }
    }
    if (!response.later) {
        Respond(ticket, std::move(response));
        return;
    }
    auto later = std::move(response.later);
    later([this, ticket](HttpResponse made) { Finish(ticket, std::move(made)); });
}

void WebAdmission::Respond(const std::shared_ptr<Ticket>& ticket, HttpResponse response)
{
    if (ticket->answered.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Move(*ticket, Room::None);
        m_open.erase(ticket->id);
    }
    ticket->answer(std::move(response));
}

void WebAdmission::Move(Ticket& ticket, Room to)
{
    switch (ticket.room) {
    case Room::Busy:
        --m_busy;
        break;
    case Room::Stranger:
        --m_strangers;
        CountDown(m_strangersByAddress, ticket.request.address);
        break;
    case Room::Waiting:
        --m_waiting;
        CountDown(m_waitingByAccount, ticket.account);
        break;
    case Room::None:
        break;
    }
    switch (to) {
    case Room::Busy:
        ++m_busy;
        break;
    case Room::Stranger:
        ++m_strangers;
        ++m_strangersByAddress[ticket.request.address];
        break;
    case Room::Waiting:
        ++m_waiting;
        ++m_waitingByAccount[ticket.account];
        break;
    case Room::None:
        break;
    }
    ticket.room = to;
}

size_t WebAdmission::AccountWaitingBound() const { return std::max<size_t>(m_limits.maxWaitingAnswers / 4, 1); }

void WebAdmission::Stop()
{
    std::vector<std::shared_ptr<Ticket>> open;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (const auto& [id, ticket] : m_open)
            open.push_back(ticket);
    }
    for (const std::shared_ptr<Ticket>& ticket : open)
        Respond(ticket, Refusal(503, "The server is stopping: the request was not finished.\n"));
}

bool WebAdmission::Idle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open.empty();
}

WebAdmission::Counts WebAdmission::Held()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_busy, m_strangers, m_waiting};
}

} // namespace DataServer
