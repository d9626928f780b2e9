// The listener's admission of connections, apart from its sockets and
// frames: which arriving sockets (those that have sent no request yet) are
// closed, which kept web connections (waiting between requests) are closed,
// which connections not signed in yet ("strangers") are let in and
// which make room for a newcomer, how many signed-in connections there are
// room for, when a connection's waiting requests or unread replies pass
// their bounds, the client address behind a trusted balancer, and a log of
// who was turned away that a crowd cannot fill. Beside the web side's
// WebAdmission. A peer is the listener's handle of its connection (a weak
// pointer, compared by owner). Not thread-safe: the listener calls it under
// a lock of its own.
#pragma once

#include "dataserver/store/ServerLog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DataServer {

struct ConnectionLimits {
    size_t maxConnections = 256;         // signed in
    // Signed in of one account (0: a quarter of maxConnections, at least
    // one): a sign-in past it ends the account's own oldest connection, so
    // one account's connections never take another's room.
    size_t maxConnectionsPerAccount = 0;
    size_t maxStrangers = 256;           // not signed in, in all
    size_t maxStrangersPerAddress = 64;  // not signed in, from one address
    size_t maxWaitingRequests = 16;      // per connection
    uint64_t maxWaitingBytes = uint64_t(512) << 20;
    uint64_t maxUnsentBytes = uint64_t(64) << 20;
    uint64_t maxUnsentBytesAll = uint64_t(1) << 30;
    // Balancers whose X-Forwarded-For names the client.
    std::vector<std::string> trustedProxies;
    // A socket that has sent no request for less than this is taken as a
    // browser on its way to one: a crowd behind one address opens many
    // sockets at once, and a busy machine can hold its network thread that
    // long between a connect and its request. Past the bounds such a socket
    // is closed only once it has waited so long, unless sockets that young
    // alone pass youngFold times the bound.
    std::chrono::milliseconds arrivingGrace{2000};
    size_t youngFold = 8;
    // A stranger opened less than this ago is taken as a program on its way
    // to its sign-in (its user pressed LOG IN; a busy machine can hold the
    // program that long between its greeting and its sign-in). Past the
    // bounds of strangers it is pushed out only once its turn has passed,
    // unless strangers that young alone pass youngFold times the bound, so
    // a crowd sharing its address cannot take its turn; those past the
    // bounds are pushed out once their turn has passed (StrangersPastBounds).
    std::chrono::milliseconds strangerTurn{2000};
    // Web connections kept between requests: past either bound the one
    // kept longest is closed (its browser opens another when it needs one).
    // Many browsers share an address behind a balancer or a NAT, so the
    // bound of one address is well above a browser's six.
    size_t maxKeptPerAddress = 512;
    size_t maxKept = 4096;
};

// Whether two address texts name one address (an IPv4 one also as IPv6
// writes it when the listener takes both).
bool SameAddress(const std::string& a, const std::string& b);

class ConnectionAdmission {
public:
    using Peer = std::weak_ptr<void>;
    using Clock = std::chrono::steady_clock;
    // Says that an address was turned away, and why (at most once a minute
    // an address and reason).
    using Say = std::function<void(const std::string& address, const std::string& why)>;
    // Whether a stranger has nothing sent waiting or being answered.
    using Idle = std::function<bool(const Peer&)>;

    ConnectionAdmission(ConnectionLimits limits, Say say);

    const ConnectionLimits& Limits() const { return m_limits; }

    // ---- Addresses ----
    bool TrustedProxy(const std::string& peer) const;
    // The client's own address: from a trusted balancer, the one it added
    // last to X-Forwarded-For (those before it the client could have
    // written itself); otherwise the peer's.
    std::string ClientAddress(const std::string& peer, const std::string& forwardedFor) const;
    // Whether the client reached a trusted balancer over TLS, as the scheme
    // it put last in X-Forwarded-Proto says ("https"): the balancer holds the
    // certificate, and speaks plain HTTP to this server.
    bool ClientOverTls(const std::string& peer, const std::string& forwardedProto) const;
    // Says that an address was turned away, once a minute for each reason.
    void TurnedAway(const std::string& address, const std::string& why);
    // Whether a line about a plain request from the address is due (once a minute).
    bool PlainRequestDue(const std::string& address);

    // ---- Sockets that have sent no request yet ----
    void Arrived(const Peer& peer, const std::string& address, Clock::time_point now);
    // It sent a request (or closed): no longer arriving.
    void Requested(const Peer& peer);
    // Every arriving socket, which is forgotten (a stop closes them).
    std::vector<Peer> TakeArriving();
    struct Closing {
        std::vector<Peer> close; // the sockets to close now
        bool lookAgain = false;  // call again after arrivingGrace: some past a bound are too young yet
    };
    // The sockets past the bounds: of an address past its bound, and of all
    // past theirs, the one waiting longest among those that have waited
    // arrivingGrace, or among all past youngFold times the bound. A trusted
    // balancer's sockets are many users' and count only in all.
    Closing ArrivingPastBounds(Clock::time_point now);
    // A look again is being waited for (false once LookedAgain).
    void LookedAgain() { m_lookAgain = false; }

    // ---- Web connections kept between requests ----
    // The connection answered its request and waits for its next: kept. The
    // connections to close now, those kept longest of its address past
    // maxKeptPerAddress (a trusted balancer's count only in all) and of all
    // past maxKept; never the one just kept. Requested or Closed ends it.
    std::vector<Peer> Kept(const Peer& peer, const std::string& address);
    // Every kept connection, which is forgotten (a stop closes them).
    std::vector<Peer> TakeKept();
    size_t KeptCount() const { return m_kept.size(); }

    // ---- Connections not signed in yet ----
    struct Handshake {
        bool admitted = false;
        bool evict = false; // close `evicted`, the address's stranger that waited longest
        Peer evicted;
        // Drop these at once, without waiting for their close reply: the
        // ones being pushed out longest, past the bound of those.
        std::vector<Peer> drop;
    };
    // A websocket handshake from the address: counted as its stranger, or,
    // the address holding maxStrangersPerAddress that stay, its stranger
    // waiting longest makes room (one that has sent no sign-in before one
    // whose sign-in is on its way); refused when it has none to close. One
    // being pushed out gave its room back already: a crowd's strangers
    // waiting for their close to end never make a newcomer push out the
    // address's newest, a user's connection whose sign-in is still on its
    // way. They are bounded apart: past youngFold times the bound with
    // those staying (of the address, or of all), the one pushed out
    // longest is dropped.
    // A stranger pushed out is one whose turn has passed (strangerTurn);
    // while the address has none, the newcomer is let in past the bound
    // (StrangersOver), up to youngFold times it.
    Handshake Handshaken(const Peer& peer, const std::string& address, const Idle& idle,
                         Clock::time_point now = Clock::now());
    // The stranger answered the server's ping: a peer that reads what it is
    // sent (a program waiting for its user to type a password), which a
    // crowd opening sockets it never reads is not. Room is made of the
    // address's strangers that answered nothing first, those in their turn
    // among them, so such a crowd never takes the place of a program that
    // waits for its user; among strangers that all answer, as before.
    void Answered(const Peer& peer);
    // The handshake's connection opened (serial: the order connections
    // opened in): a stranger of the address. True with evicted set when the
    // strangers of all pass maxStrangers: the one of all that waited
    // longest makes room.
    bool Opened(const Peer& peer, const std::string& address, uint64_t serial, const Idle& idle, Peer& evicted,
                Clock::time_point now = Clock::now());
    // Whether strangers that stay pass a bound (of an address, or of all):
    // those let in during others' turns. StrangersPastBounds is due once
    // their turns have passed.
    bool StrangersOver() const;
    struct PastBound {
        Peer peer;
        bool ofAddress = false; // pushed out for its address's bound, not all's
    };
    // The strangers to push out now: of each address past its bound, and
    // of all past theirs, the idlest that waited longest among those whose
    // turn has passed, marked as being closed (Reconsidered before the
    // close).
    std::vector<PastBound> StrangersPastBounds(const Idle& idle, Clock::time_point now = Clock::now());
    // The stranger chosen to make room (of its address, or of all), looked
    // at again as it is about to be closed: one whose sign-in came on its
    // way meanwhile (it was read from its socket while the crowd's
    // handshakes were answered) is kept, and the next waiting longest of
    // the same goes instead when one is idle; otherwise the one chosen.
    // None (expired) when it signed in or closed meanwhile.
    Peer Reconsidered(const Peer& chosen, bool ofAddress, const Idle& idle);
    // The connection's session signed in for the account: from now on it
    // counts against maxConnections and the account's share of them. With
    // the share taken, the account's own connection signed in longest makes
    // room: `ended` names it, no longer counted, for the caller to close.
    // False, nothing changed, when the connections are all taken by others.
    bool SignedIn(const Peer& peer, int64_t account, Peer& ended);
    // The share of one account.
    size_t AccountShare() const;
    size_t SignedOf(int64_t account) const;
    // The connection (or the handshake that never opened) is gone.
    void Closed(const Peer& peer);
    // Strangers counted, those being pushed out too.
    size_t Strangers() const { return m_strangers; }
    size_t StrangersOf(const std::string& address) const;
    // Those of the address being pushed out (closing, not closed yet).
    size_t LeavingOf(const std::string& address) const;
    size_t Signed() const { return m_signed; }
    // The strangers open now, in the order they opened (for tests).
    struct StrangerSeen {
        Peer peer;
        std::string address;
        Clock::time_point opened;
        bool answered = false, leaving = false;
    };
    std::vector<StrangerSeen> StrangersSeen() const;

    // ---- Bounds of one connection ----
    // Whether a message of that size may wait behind those waiting.
    bool RequestFits(size_t waiting, uint64_t waitingBytes, uint64_t size) const;
    // Whether a connection's replies wait unread past the bounds: its own,
    // or, while it has any, those of all connections together.
    bool UnsentOver(uint64_t own, uint64_t all) const;

private:
    using Less = std::owner_less<Peer>;
    struct Arriving {
        std::string address;
        uint64_t serial = 0;
        Clock::time_point since;
    };
    struct Stranger {
        std::string address;
        uint64_t serial = 0;
        bool evicted = false; // being closed to make room
        bool dropped = false; // its socket closed at once
        Clock::time_point opened{};
        uint64_t order = 0; // its place in m_openedOrder beside the serial
        bool answered = false; // it answered the server's ping
    };
    void Leave(Stranger& stranger, bool leaving);
    void DropLongestLeaving(const std::string* address, std::vector<Peer>& drop);
    // young: strangers still in their turn may be found too.
    bool Oldest(const std::string* address, const Peer* except, const Idle& idle, Clock::time_point now, bool young,
                Peer& found);
    // Those that answered and stay, by when they opened: kept as they change,
    // so a push-out never looks through every stranger for them.
    using AnsweredKey = std::pair<Clock::time_point, uint64_t>; // opened, order
    void Answering(const Stranger& stranger, bool staying);
    // Whether one (of the address, when given; not except) stays that
    // answered, and has had its turn unless young.
    bool AnyAnswered(const std::string* address, const Peer* except, Clock::time_point now, bool young) const;
    // Whether a stranger of the address that stays is in its turn.
    bool InTurn(const std::string& address, Clock::time_point now) const;
    bool Young(const Stranger& stranger, Clock::time_point now) const
    {
        return now - stranger.opened < m_limits.strangerTurn;
    }
    bool CloseOldestArriving(const std::string* address, bool anyWait, Clock::time_point now,
                             std::map<std::string, size_t>& byAddress, Closing& closing, std::string& closedAddress);
    void Unkeep(const Peer& peer);
    void Count(const std::string& address);
    void Uncount(const std::string& address);

    const ConnectionLimits m_limits;
    const Say m_say;
    std::map<Peer, Arriving, Less> m_arriving;
    bool m_lookAgain = false;
    uint64_t m_arrivingSerial = 0;
    struct KeptOne {
        std::string address;
        uint64_t serial = 0;
    };
    std::map<Peer, KeptOne, Less> m_kept;
    std::map<uint64_t, Peer> m_keptOrder; // by serial: kept longest first
    std::map<std::string, size_t> m_keptByAddress;
    uint64_t m_keptSerial = 0;
    std::map<Peer, std::string, Less> m_pending; // handshaken, not open yet: the address
    std::map<Peer, Stranger, Less> m_opened;     // open, not signed in
    // The same by the order they opened in (serial, then as they came).
    std::map<std::pair<uint64_t, uint64_t>, Peer> m_openedOrder;
    std::set<AnsweredKey> m_answered;
    std::map<std::string, std::set<AnsweredKey>> m_answeredOf;
    uint64_t m_openedCount = 0;
    struct SignedOne {
        int64_t account = -1;
        uint64_t serial = 0; // the order they signed in
    };
    std::map<Peer, SignedOne, Less> m_signedIn;
    std::map<int64_t, size_t> m_signedByAccount;
    uint64_t m_signedSerial = 0;
    size_t m_strangers = 0, m_signed = 0, m_leaving = 0;
    std::map<std::string, size_t> m_strangersByAddress, m_leavingByAddress;
    Log::OncePerMinute m_turnedAwaySaid, m_plainSaid;
};

} // namespace DataServer
