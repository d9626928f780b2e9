// The web side's admission, apart from the listener's sockets: which browser
// requests are answered now, whose room each takes while it is answered, and
// the share of the request workers an account holds across its program's
// requests and its browser's. The listener hands each request over with the
// way to send its answer and the threads to run it on.
#pragma once

#include "dataserver/serve/WebRoutes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace DataServer {

// One fewer in a count by key (an address, an account), which forgets the
// key at none.
template <class Key> void CountDown(std::map<Key, size_t>& counts, const Key& key)
{
    auto it = counts.find(key);
    if (it != counts.end() && --it->second == 0)
        counts.erase(it);
}

// One account's share of the request workers, the same for its program's
// requests and its browser's: at most share of them run at once; the others
// wait in the order they asked, whichever kind, and each finished one hands
// its turn to the next. A long statement holds its turn until it ends, so
// it holds up only its own account's requests. Safe from any thread.
class AccountShares {
public:
    explicit AccountShares(int share) : m_share(share < 1 ? 1 : share) {}

    int Share() const { return m_share; }
    // True when the account had a turn free, which the caller now holds.
    // Otherwise false, and whenTurn is called once a turn is handed to the
    // request (from the thread that gave it back); it then holds it.
    bool Take(int64_t account, std::function<void()> whenTurn);
    // A turn given back: the account's next waiting request takes it.
    void Release(int64_t account);
    // How many of the account's requests hold a turn now, and wait for one.
    int Running(int64_t account);
    size_t Waiting(int64_t account);

private:
    struct Turns {
        int running = 0;
        std::deque<std::function<void()>> waiting;
    };
    const int m_share;
    std::mutex m_mutex;
    std::map<int64_t, Turns> m_accounts;
};

// The bytes a request holds past its own answer being made, charged to the
// account that asked before they are taken: the rows of a page load's
// sheets (one sheet at a time beyond what the chart cache keeps) and the
// replies made and not yet read by their peer. Room is taken before a thing
// is made, as much as it may grow to, and settled to what it holds once
// made. What all accounts hold and make together never passes the bound:
// room is taken only of what is free of it, and a thing made past its room
// holds of the bound only what was free, the rest charged to its account
// alone (which then waits until it is read). One account holds at most its
// share, what it is making counted. Of the bound, a reserve (a share, or
// what the other shares leave) is taken only by an account that holds
// nothing, so one user's unread replies never hold back another who holds
// none. Safe from any thread.
class HeldBytes {
public:
    // The server's bound, and one account's share of it (a quarter, as of
    // the workers, unless given).
    explicit HeldBytes(uint64_t bound, uint64_t share = 0);

    uint64_t Bound() const { return m_bound; }
    uint64_t Share() const { return m_share; }
    // What of the bound only an account holding nothing may take.
    uint64_t Reserve() const { return m_reserve; }
    // Room for a thing the account makes: up to want bytes, as many as are
    // free of its share and of the bound (less the reserve when it holds
    // some); 0, nothing taken, when fewer than least are. Whenever fewer
    // than want are taken, why says which bound leaves less.
    uint64_t Take(int64_t account, uint64_t want, uint64_t least, std::string& why);
    // The thing the room was taken for is made and holds made bytes.
    void Settle(int64_t account, uint64_t taken, uint64_t made);
    // Held bytes given back.
    void Give(int64_t account, uint64_t n);
    // The account's bytes held and being made; those all accounts hold and
    // make within the bound.
    uint64_t Held(int64_t account);
    uint64_t HeldAll();
    // The most held and made at once, by all within the bound and by the
    // account (its room being made in counted), since the start.
    uint64_t Peak();
    uint64_t PeakOf(int64_t account);

private:
    struct Account {
        // held: within the bound; over: made past its room when nothing of
        // the bound was free, charged to the account alone.
        uint64_t held = 0, making = 0, over = 0, peak = 0;
        uint64_t Own() const { return held + making + over; }
    };
    void Count(Account& account, uint64_t held, uint64_t making);
    const uint64_t m_bound, m_share, m_reserve;
    std::mutex m_mutex;
    uint64_t m_all = 0, m_peak = 0; // held and being made, all accounts
    std::map<int64_t, Account> m_accounts;
};

// Browser sessions known to be signed in, by token: each its account, the
// one used last first. Only a session an answer named an account for is
// kept, so a made-up cookie never takes a place; at most kAll in all and
// kPerAccount of one account, the one unused longest making room, so that no
// one account's sessions push another's users out. Safe from any thread.
class KnownSessions {
public:
    static constexpr size_t kAll = 4096;
    static constexpr size_t kPerAccount = 64;

    // The session's account, the session counting as used now.
    std::optional<int64_t> Use(const std::string& token);
    // Known from now on as the account's (an account below 0 names none).
    void Learn(const std::string& token, int64_t account);
    void Forget(const std::string& token);
    size_t Size();

private:
    struct Known {
        int64_t account = -1;
        std::list<std::string>::iterator at; // in m_recent
    };
    void Drop(std::unordered_map<std::string, Known>::iterator it);

    std::mutex m_mutex;
    std::list<std::string> m_recent; // used last first
    std::unordered_map<std::string, Known> m_known;
    std::map<int64_t, size_t> m_perAccount;
};

struct WebAdmissionLimits {
    // Signed-in requests being worked on, together with the listener's
    // signed-in connections (signedConnections): a request past it is
    // turned away.
    size_t maxConnections = 256;
    // Requests not known to be signed in (a sign-in form among them), from
    // one address and in all: they never take the signed-in users' room.
    size_t maxStrangersPerAddress = 64;
    size_t maxStrangers = 256;
    // Signed-in requests waiting, for their account's turn of the workers or
    // for an answer made off them (an evaluation a crowd of panes shares):
    // they hold no worker and no room of maxConnections, only this room of
    // their own, of which one account's take at most a quarter.
    size_t maxWaitingAnswers = 4096;
};

class WebAdmission {
public:
    using Job = std::function<void()>;
    // Runs a job on a pool of threads.
    using Pool = std::function<void(Job)>;
    // Sends the response of one request; called once, from any thread.
    using Answer = std::function<void(HttpResponse)>;
    struct Hooks {
        Pool workers; // the request workers, shared with the program's requests
        Pool signIn;  // the threads of strangers' requests and sign-ins
        // The listener's signed-in connections, which count against maxConnections.
        std::function<size_t()> signedConnections;
        // Says that a request from the address was turned away, and why.
        std::function<void(const std::string& address, const std::string& why)> turnedAway;
    };

    WebAdmission(WebSite& site, AccountShares& shares, WebAdmissionLimits limits, Hooks hooks);

    // Answers the request through answer: at once when it is turned away,
    // otherwise once worked on in its turn.
    void Serve(const HttpRequest& request, Answer answer);
    // The server stops: every request not answered yet is told so.
    void Stop();
    // No request is being answered.
    bool Idle();
    // Requests that hold a room now: signed-in, strangers', waiting answers.
    struct Counts {
        size_t busy = 0, strangers = 0, waiting = 0;
    };
    Counts Held();
    KnownSessions& Sessions() { return m_sessions; }

    // The sign-in form, however its path is spelled ("/ds/%73ignin" is the
    // same page): its password check is a stranger's whatever cookie it has.
    static bool SignInForm(const HttpRequest& request);

private:
    struct Ticket;
    enum class Room { None, Busy, Stranger, Waiting };
    // The ticket's room from what it holds to what it takes (under m_mutex).
    void Move(Ticket& ticket, Room to);
    size_t AccountWaitingBound() const;
    void Work(const std::shared_ptr<Ticket>& ticket);
    // Sends the response, or, for one made later, gives the room back and
    // waits for it as a waiting answer.
    void Finish(const std::shared_ptr<Ticket>& ticket, HttpResponse response);
    void Respond(const std::shared_ptr<Ticket>& ticket, HttpResponse response);
    void Learn(const std::string& session, const HttpResponse& response);

    WebSite& m_site;
    AccountShares& m_shares;
    const WebAdmissionLimits m_limits;
    const Hooks m_hooks;
    KnownSessions m_sessions;
    std::mutex m_mutex;
    size_t m_busy = 0;      // signed-in requests being worked on
    size_t m_strangers = 0; // strangers' requests being worked on
    size_t m_waiting = 0;   // signed-in requests waiting
    std::map<std::string, size_t> m_strangersByAddress;
    std::map<int64_t, size_t> m_waitingByAccount;
    uint64_t m_serial = 0;
    std::map<uint64_t, std::shared_ptr<Ticket>> m_open; // not answered yet
    bool m_stopping = false;
};

} // namespace DataServer
