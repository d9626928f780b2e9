// The listener's admission of connections, without sockets: arriving
// sockets closed past their bounds once they had time to send a request,
// strangers making room oldest and idlest first, room for signed-in
// connections, web connections kept between requests closed kept-longest
// first past their bounds, the client behind a trusted balancer, the bounds of one
// connection's requests and unread replies, and a log a crowd cannot fill.
#include "dataserver/serve/ConnectionAdmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace connection_admission_test {

using DataServer::ConnectionAdmission;
using DataServer::ConnectionLimits;
using Peer = ConnectionAdmission::Peer;
using Clock = ConnectionAdmission::Clock;

// Peers as the listener's handles are: weak pointers to what owns them.
struct Peers {
    std::vector<std::shared_ptr<int>> owned;
    Peer Make()
    {
        owned.push_back(std::make_shared<int>(int(owned.size())));
        return owned.back();
    }
};

bool Same(const Peer& a, const Peer& b) { return !a.owner_before(b) && !b.owner_before(a); }

// Every peer is idle but those whose sign-in is on its way (busy, read as
// it is when asked).
ConnectionAdmission::Idle IdleBut(const std::vector<Peer>& busy)
{
    return [&busy](const Peer& peer) {
        for (const Peer& b : busy)
            if (Same(b, peer))
                return false;
        return true;
    };
}

class ConnectionAdmissionTest : public ::testing::Test {
protected:
    ConnectionLimits Limits()
    {
        ConnectionLimits limits;
        limits.maxConnections = 2;
        limits.maxStrangers = 6;
        limits.maxStrangersPerAddress = 2;
        limits.trustedProxies = {"10.0.0.9"};
        // No turn: who is pushed out first, apart from the turn a stranger
        // keeps (tested on its own).
        limits.strangerTurn = std::chrono::milliseconds(0);
        return limits;
    }
    ConnectionAdmission admission{Limits(), [this](const std::string& address, const std::string& why) {
                                      said.emplace_back(address, why);
                                  }};
    std::vector<std::pair<std::string, std::string>> said;
    Peers peers;
    std::vector<Peer> busy; // strangers whose sign-in is on its way
    ConnectionAdmission::Idle idle = IdleBut(busy);
    // A stranger of the address let in and opened (serial: its order).
    Peer Stranger(const std::string& address, uint64_t serial)
    {
        const Peer peer = peers.Make();
        EXPECT_TRUE(admission.Handshaken(peer, address, idle).admitted);
        Peer evicted;
        EXPECT_FALSE(admission.Opened(peer, address, serial, idle, evicted));
        return peer;
    }
};

TEST_F(ConnectionAdmissionTest, ArrivingSocketsPastTheirBoundCloseOnceTheyHadTimeToSendARequest)
{
    const Clock::time_point start = Clock::now();
    std::vector<Peer> sockets;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(peers.Make());
        admission.Arrived(sockets.back(), "192.0.2.1", start);
    }
    // Three from one address, two allowed, all young: none closed yet, one
    // look again asked for (and no second while it is due).
    ConnectionAdmission::Closing closing = admission.ArrivingPastBounds(start);
    EXPECT_TRUE(closing.close.empty());
    EXPECT_TRUE(closing.lookAgain);
    EXPECT_FALSE(admission.ArrivingPastBounds(start).lookAgain);
    admission.LookedAgain();
    // Once they have waited, the one waiting longest goes, and the log says so once.
    closing = admission.ArrivingPastBounds(start + std::chrono::seconds(2));
    ASSERT_EQ(closing.close.size(), 1u);
    EXPECT_TRUE(Same(closing.close[0], sockets[0]));
    EXPECT_FALSE(closing.lookAgain);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, "192.0.2.1");
    // A socket that sent its request no longer counts.
    admission.Requested(sockets[1]);
    EXPECT_TRUE(admission.ArrivingPastBounds(start + std::chrono::seconds(3)).close.empty());
    // Young sockets past youngFold times the bound are closed at once, the oldest first.
    std::vector<Peer> crowd;
    for (size_t i = 0; i < 2 * Limits().youngFold + 1; ++i) {
        crowd.push_back(peers.Make());
        admission.Arrived(crowd.back(), "198.51.100.4", start);
    }
    closing = admission.ArrivingPastBounds(start);
    ASSERT_FALSE(closing.close.empty());
    EXPECT_TRUE(Same(closing.close[0], crowd[0]));
    EXPECT_EQ(closing.close.size(), 1u) << "the others have a moment yet";
    // A trusted balancer's sockets are many users': bounded only in all.
    admission.TakeArriving();
    for (int i = 0; i < 4; ++i)
        admission.Arrived(peers.Make(), "10.0.0.9", start);
    EXPECT_TRUE(admission.ArrivingPastBounds(start + std::chrono::seconds(5)).close.empty());
    EXPECT_EQ(admission.TakeArriving().size(), 4u);
}

TEST_F(ConnectionAdmissionTest, AStrangerPastItsAddressesBoundPushesOutTheIdlestThatWaitedLongest)
{
    const Peer first = Stranger("192.0.2.1", 1);
    const Peer second = Stranger("192.0.2.1", 2);
    const Peer elsewhere = Stranger("203.0.113.5", 3);
    EXPECT_EQ(admission.StrangersOf("192.0.2.1"), 2u);
    // The oldest has its sign-in on the way: the idle one after it goes.
    busy = {first};
    ConnectionAdmission::Handshake third = admission.Handshaken(peers.Make(), "192.0.2.1", idle);
    EXPECT_TRUE(third.admitted);
    ASSERT_TRUE(third.evict);
    EXPECT_TRUE(Same(third.evicted, second));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].second, "has 2 connections that have not signed in");
    // The next one takes the busy one, the only one left not being closed.
    ConnectionAdmission::Handshake fourth = admission.Handshaken(peers.Make(), "192.0.2.1", idle);
    ASSERT_TRUE(fourth.evict);
    EXPECT_TRUE(Same(fourth.evicted, first));
    EXPECT_EQ(said.size(), 1u) << "once a minute an address and reason";
    // None left to close: refused.
    EXPECT_FALSE(admission.Handshaken(peers.Make(), "192.0.2.1", idle).admitted);
    // The closed ones free their room; the other address never lost its own.
    admission.Closed(first);
    admission.Closed(second);
    EXPECT_EQ(admission.StrangersOf("192.0.2.1"), 2u) << "the two handshakes let in";
    EXPECT_EQ(admission.StrangersOf("203.0.113.5"), 1u);
    (void)elsewhere;
}

// A user's connection is the oldest stranger while a crowd keeps opening
// more, of the user's address or of many: while the user types, it is the
// first pushed out; once its sign-in is on its way (sent, read or not), the
// newcomers push out the crowd's oldest instead, however long they come.
TEST_F(ConnectionAdmissionTest, EachReasonAnAddressWasTurnedAwayIsSaidOnceAMinute)
{
    // A crowd's sockets that never sent a request are said first; its
    // strangers that never signed in are news of their own, though the
    // counts in each line change.
    admission.TurnedAway("192.0.2.1", "has 64 connections that have sent no request yet");
    admission.TurnedAway("192.0.2.1", "has 65 connections that have sent no request yet");
    admission.TurnedAway("192.0.2.1", "has 64 connections that have not signed in");
    admission.TurnedAway("192.0.2.1", "has 70 connections that have not signed in");
    admission.TurnedAway("203.0.113.5", "has 64 connections that have not signed in");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"192.0.2.1", "has 64 connections that have sent no request yet"},
        {"192.0.2.1", "has 64 connections that have not signed in"},
        {"203.0.113.5", "has 64 connections that have not signed in"}};
    EXPECT_EQ(said, expected);
}

TEST_F(ConnectionAdmissionTest, AStrangerWhoseSignInIsOnItsWayIsPushedOutLast)
{
    const struct {
        const char* name;
        bool userBusy; // the user's sign-in is on its way
        bool ofAll;    // the crowd comes from many addresses, past the bound of all
    } cases[] = {
        {"one address, signing in", true, false},
        {"one address, typing", false, false},
        {"many addresses, signing in", true, true},
        {"many addresses, typing", false, true},
    };
    for (const auto& c : cases) {
        ConnectionAdmission crowded{Limits(), {}};
        Peers owners;
        uint64_t serial = 0;
        std::vector<Peer> busyPeers;
        const ConnectionAdmission::Idle quiet = IdleBut(busyPeers);
        // Opens one more stranger; the one it pushed out (none: expired).
        const auto open = [&]() {
            const Peer peer = owners.Make();
            const std::string address = c.ofAll ? "192.0.2." + std::to_string(serial) : "192.0.2.1";
            const ConnectionAdmission::Handshake shake = crowded.Handshaken(peer, address, quiet);
            EXPECT_TRUE(shake.admitted) << c.name;
            Peer evicted = shake.evicted;
            if (crowded.Opened(peer, address, ++serial, quiet, evicted) || shake.evict)
                crowded.Closed(evicted);
            return std::make_pair(peer, evicted);
        };
        const Peer user = open().first;
        if (c.userBusy)
            busyPeers.push_back(user);
        const size_t bound = c.ofAll ? Limits().maxStrangers : Limits().maxStrangersPerAddress;
        std::vector<Peer> crowd;
        for (size_t i = 1; i < bound; ++i)
            crowd.push_back(open().first);
        size_t pushedOut = 0;
        bool userOut = false;
        for (size_t i = 0; i < 4 * bound && !userOut; ++i) {
            const auto [newcomer, evicted] = open();
            crowd.push_back(newcomer);
            ASSERT_FALSE(evicted.expired()) << c.name << ": past the bound, one makes room";
            userOut = Same(evicted, user);
            if (!userOut) {
                EXPECT_TRUE(Same(evicted, crowd[pushedOut++])) << c.name << ": the crowd's oldest";
            }
        }
        EXPECT_EQ(userOut, !c.userBusy) << c.name;
        EXPECT_EQ(pushedOut, c.userBusy ? 4 * bound : 0) << c.name;
    }
}

// A crowd's strangers pushed out wait for their close to end (a peer that
// never reads never answers it) while the crowd's other sockets come and
// go: a user's connection arriving then has the room of one that stays.
// The newcomers after it push the crowd's oldest out first, and it goes
// only once `bound` came after it, whatever number are still closing;
// those are bounded apart, the one pushed out longest dropped past
// youngFold times the bound.
TEST_F(ConnectionAdmissionTest, StrangersBeingPushedOutGiveTheirRoomBackAtOnce)
{
    const struct {
        const char* name;
        size_t staying; // the crowd's strangers staying as the user arrives
        size_t leaving; // the crowd's strangers pushed out, not closed yet
    } cases[] = {
        {"none being pushed out, one staying", 1, 0},
        {"three being pushed out, none staying", 0, 3},
        {"three being pushed out, one staying", 1, 3},
        {"past the bound of those being pushed out", 0, 40},
    };
    const size_t bound = Limits().maxStrangersPerAddress, leavingBound = bound * Limits().youngFold;
    for (const auto& c : cases) {
        ConnectionAdmission crowded{Limits(), {}};
        Peers owners;
        uint64_t serial = 0;
        std::vector<Peer> staying, pushedOut, dropped;
        const ConnectionAdmission::Idle quiet = [](const Peer&) { return true; };
        // One more stranger of the address: its push-out is left closing,
        // and what it drops closes (the listener closes its socket).
        const auto open = [&]() {
            const Peer peer = owners.Make();
            const ConnectionAdmission::Handshake shake = crowded.Handshaken(peer, "192.0.2.1", quiet);
            EXPECT_TRUE(shake.admitted) << c.name;
            Peer none;
            EXPECT_FALSE(crowded.Opened(peer, "192.0.2.1", ++serial, quiet, none)) << c.name;
            for (const Peer& drop : shake.drop) {
                dropped.push_back(drop);
                crowded.Closed(drop);
            }
            EXPECT_LE(crowded.StrangersOf("192.0.2.1"), leavingBound) << c.name;
            if (shake.evict) {
                pushedOut.push_back(shake.evicted);
                for (auto it = staying.begin(); it != staying.end(); ++it)
                    if (Same(*it, shake.evicted)) {
                        staying.erase(it);
                        break;
                    }
            }
            staying.push_back(peer);
            return peer;
        };
        for (size_t i = 0; i < bound + c.leaving; ++i)
            open();
        ASSERT_EQ(pushedOut.size(), c.leaving) << c.name;
        // The staying ones' own peers close them.
        while (staying.size() > c.staying) {
            crowded.Closed(staying.front());
            staying.erase(staying.begin());
        }
        EXPECT_EQ(crowded.LeavingOf("192.0.2.1"), c.leaving - dropped.size()) << c.name;
        const size_t before = pushedOut.size();
        const Peer user = open();
        size_t after = 0;
        while (after < 2 * bound && (pushedOut.empty() || !Same(pushedOut.back(), user))) {
            open();
            ++after;
        }
        EXPECT_EQ(after, bound) << c.name << ": the user's connection goes once `bound` came after it";
        EXPECT_EQ(pushedOut.size() - before, c.staying + after - (bound - 1)) << c.name
            << ": the crowd's staying ones went first";
        if (c.leaving + bound > leavingBound) {
            ASSERT_FALSE(dropped.empty()) << c.name;
            for (size_t i = 0; i < dropped.size(); ++i)
                EXPECT_TRUE(Same(dropped[i], pushedOut[i])) << c.name << ": the one pushed out longest first";
        } else {
            EXPECT_TRUE(dropped.empty()) << c.name;
        }
    }
}

// The stranger chosen to make room is looked at again as it is closed:
// its sign-in may have been read meanwhile, while the crowd's handshakes
// were answered.
TEST_F(ConnectionAdmissionTest, AChosenStrangerWhoseSignInCameMeanwhileIsKept)
{
    enum class Then { Typing, SignInCame, SignedIn, AllBusy };
    const struct {
        const char* name;
        Then then;
        int goes; // which of the address's strangers is closed (-1: none)
    } cases[] = {
        {"still typing", Then::Typing, 0},
        {"its sign-in came", Then::SignInCame, 1},
        {"signed in already", Then::SignedIn, -1},
        {"every other busy too", Then::AllBusy, 0},
    };
    for (const auto& c : cases) {
        ConnectionAdmission crowded{Limits(), {}};
        std::vector<Peer> busyPeers;
        const ConnectionAdmission::Idle quiet = IdleBut(busyPeers);
        std::vector<Peer> strangers;
        for (uint64_t i = 0; i < 3; ++i) {
            strangers.push_back(peers.Make());
            const ConnectionAdmission::Handshake shake = crowded.Handshaken(strangers.back(), "192.0.2.1", quiet);
            ASSERT_TRUE(shake.admitted) << c.name;
            Peer evicted;
            EXPECT_FALSE(crowded.Opened(strangers.back(), "192.0.2.1", i + 1, quiet, evicted)) << c.name;
            // The third finds the address full: the first, idle and oldest, is chosen.
            ASSERT_EQ(shake.evict, i == 2) << c.name;
            if (shake.evict) {
                EXPECT_TRUE(Same(shake.evicted, strangers[0])) << c.name;
            }
        }
        if (c.then == Then::SignInCame || c.then == Then::AllBusy)
            busyPeers.push_back(strangers[0]);
        if (c.then == Then::AllBusy)
            busyPeers.insert(busyPeers.end(), {strangers[1], strangers[2]});
        if (c.then == Then::SignedIn) {
            Peer ended;
            ASSERT_TRUE(crowded.SignedIn(strangers[0], 1, ended)) << c.name;
        }
        const Peer goes = crowded.Reconsidered(strangers[0], true, quiet);
        if (c.goes < 0) {
            EXPECT_TRUE(goes.expired()) << c.name;
        } else {
            EXPECT_TRUE(Same(goes, strangers[size_t(c.goes)])) << c.name;
        }
        // The one kept is no longer being closed: a later newcomer may choose it again.
        if (c.then == Then::SignInCame) {
            busyPeers.clear();
            crowded.Closed(goes);
            const ConnectionAdmission::Handshake next = crowded.Handshaken(peers.Make(), "192.0.2.1", quiet);
            ASSERT_TRUE(next.evict) << c.name;
            EXPECT_TRUE(Same(next.evicted, strangers[0])) << c.name;
        }
    }
}

TEST_F(ConnectionAdmissionTest, StrangersOfAllPastTheirBoundAndSignedInConnectionsKeepTheirRoom)
{
    std::vector<Peer> strangers;
    for (uint64_t i = 0; i < 6; ++i)
        strangers.push_back(Stranger("192.0.2." + std::to_string(i), i + 1));
    // One more of a new address: the one of all that waited longest goes, never itself.
    const Peer newcomer = peers.Make();
    ASSERT_TRUE(admission.Handshaken(newcomer, "192.0.2.99", idle).admitted);
    Peer evicted;
    ASSERT_TRUE(admission.Opened(newcomer, "192.0.2.99", 99, idle, evicted));
    EXPECT_TRUE(Same(evicted, strangers[0]));
    // Signed in, a connection leaves the strangers and counts against
    // maxConnections (each of another account: one account's share is one).
    Peer ended;
    EXPECT_TRUE(admission.SignedIn(strangers[1], 1, ended));
    EXPECT_TRUE(admission.SignedIn(strangers[2], 2, ended));
    EXPECT_FALSE(admission.SignedIn(strangers[3], 3, ended)) << "the signed-in room is full";
    EXPECT_FALSE(admission.SignedIn(peers.Make(), 4, ended)) << "not a stranger";
    EXPECT_TRUE(ended.expired()) << "no account past its share";
    EXPECT_EQ(admission.Signed(), 2u);
    EXPECT_EQ(admission.Strangers(), 5u);
    admission.Closed(strangers[1]);
    EXPECT_EQ(admission.Signed(), 1u);
    EXPECT_TRUE(admission.SignedIn(strangers[3], 3, ended));
    // A handshake that never opened gives its room back too.
    const Peer unopened = peers.Make();
    ASSERT_TRUE(admission.Handshaken(unopened, "192.0.2.50", idle).admitted);
    EXPECT_EQ(admission.StrangersOf("192.0.2.50"), 1u);
    admission.Closed(unopened);
    EXPECT_EQ(admission.StrangersOf("192.0.2.50"), 0u);
}

TEST_F(ConnectionAdmissionTest, OnlyATrustedBalancerNamesTheClient)
{
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        {"10.0.0.9", "198.51.100.7", "198.51.100.7"},
        {"10.0.0.9", "203.0.113.1, 198.51.100.7", "198.51.100.7"}, // the balancer's own entry is the last
        {"::ffff:10.0.0.9", " 198.51.100.8 ", "198.51.100.8"},    // the balancer as IPv6 writes it
        {"10.0.0.9", "not an address", "10.0.0.9"},
        {"10.0.0.9", "", "10.0.0.9"},
        {"192.0.2.1", "198.51.100.7", "192.0.2.1"}, // anyone else's header is ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(admission.ClientAddress(c.peer, c.forwardedFor), c.client) << c.peer << " / " << c.forwardedFor;
    // Whether the client came over TLS to the balancer, which speaks plain
    // HTTP to the server: only a trusted one says so.
    struct Scheme {
        const char* peer;
        const char* forwardedProto;
        bool tls;
    };
    const Scheme schemes[] = {
        {"10.0.0.9", "https", true},        {"10.0.0.9", "HTTPS", true},
        {"10.0.0.9", "http, https", true},  {"10.0.0.9", "https, http", false}, // the balancer's own is the last
        {"10.0.0.9", "http", false},        {"10.0.0.9", "", false},
        {"10.0.0.9", " https ", true},      {"192.0.2.1", "https", false}, // anyone else's header is ignored
    };
    for (const Scheme& s : schemes)
        EXPECT_EQ(admission.ClientOverTls(s.peer, s.forwardedProto), s.tls) << s.peer << " / " << s.forwardedProto;
    EXPECT_TRUE(DataServer::SameAddress("::ffff:127.0.0.1", "127.0.0.1"));
    EXPECT_FALSE(DataServer::SameAddress("127.0.0.1", "127.0.0.2"));
    EXPECT_FALSE(DataServer::SameAddress("localhost", "127.0.0.1"));
}

TEST_F(ConnectionAdmissionTest, AConnectionsWaitingRequestsAndUnreadRepliesAreBounded)
{
    ConnectionLimits limits;
    limits.maxWaitingRequests = 2;
    limits.maxWaitingBytes = 100;
    limits.maxUnsentBytes = 50;
    limits.maxUnsentBytesAll = 80;
    const ConnectionAdmission bounded(limits, {});
    struct Fits {
        size_t waiting;
        uint64_t waitingBytes, size;
        bool fits;
    };
    const Fits fits[] = {{0, 0, 100, true}, {0, 0, 101, false}, {1, 60, 40, true}, {1, 60, 41, false},
                         {2, 0, 1, false},  {1, 200, 0, true}};
    for (const Fits& f : fits)
        EXPECT_EQ(bounded.RequestFits(f.waiting, f.waitingBytes, f.size), f.fits)
            << f.waiting << " " << f.waitingBytes << " " << f.size;
    struct Unsent {
        uint64_t own, all;
        bool over;
    };
    const Unsent unsent[] = {{50, 50, false}, {51, 51, true}, {1, 81, true}, {0, 500, false}, {30, 80, false}};
    for (const Unsent& u : unsent)
        EXPECT_EQ(bounded.UnsentOver(u.own, u.all), u.over) << u.own << " " << u.all;
}

// Past the bound of its address, or of all, a newly kept web connection
// closes the one kept longest (of the address, or of all); never itself, and
// a connection that asked again, or closed, is no longer kept.
TEST_F(ConnectionAdmissionTest, KeptConnectionsPastTheirBoundsCloseTheOneKeptLongest)
{
    ConnectionLimits limits = Limits();
    limits.maxKeptPerAddress = 2;
    limits.maxKept = 4;
    struct Step {
        char what; // 'k' kept, 'r' asked again, 'c' closed
        int peer;
        std::string address;
        std::vector<int> closes; // of a 'k'
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> left; // still kept, kept longest first
    };
    const std::string a = "10.0.0.1", b = "10.0.0.2", c = "10.0.0.3", d = "10.0.0.4", e = "10.0.0.5";
    const std::string balancer = "10.0.0.9";
    const Case cases[] = {
        {"the address's kept longest goes", {{'k', 0, a, {}}, {'k', 1, a, {}}, {'k', 2, a, {0}}}, {1, 2}},
        {"one that asked again is not kept",
         {{'k', 0, a, {}}, {'k', 1, a, {}}, {'r', 0, a, {}}, {'k', 2, a, {}}, {'k', 3, a, {1}}},
         {2, 3}},
        {"kept again counts from its last answer",
         {{'k', 0, a, {}}, {'k', 1, a, {}}, {'r', 0, a, {}}, {'k', 0, a, {}}, {'k', 2, a, {1}}},
         {0, 2}},
        {"a closed one gives its room back", {{'k', 0, a, {}}, {'k', 1, a, {}}, {'c', 0, a, {}}, {'k', 2, a, {}}}, {1, 2}},
        {"past the bound of all the longest of any address goes",
         {{'k', 0, a, {}}, {'k', 1, b, {}}, {'k', 2, c, {}}, {'k', 3, d, {}}, {'k', 4, e, {0}}},
         {1, 2, 3, 4}},
        {"a balancer's count only in all",
         {{'k', 0, balancer, {}}, {'k', 1, balancer, {}}, {'k', 2, balancer, {}}, {'k', 3, balancer, {}},
          {'k', 4, balancer, {0}}},
         {1, 2, 3, 4}},
        {"both bounds at once", {{'k', 0, b, {}}, {'k', 1, a, {}}, {'k', 2, a, {}}, {'k', 3, c, {}}, {'k', 4, a, {1}}},
         {0, 2, 3, 4}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ConnectionAdmission kept(limits, {});
        Peers made;
        std::map<int, Peer> peer;
        for (const Step& step : test.steps) {
            if (!peer.count(step.peer))
                peer[step.peer] = made.Make();
            if (step.what == 'r') {
                kept.Requested(peer[step.peer]);
                continue;
            }
            if (step.what == 'c') {
                kept.Closed(peer[step.peer]);
                continue;
            }
            const std::vector<Peer> closed = kept.Kept(peer[step.peer], step.address);
            ASSERT_EQ(closed.size(), step.closes.size()) << "kept " << step.peer;
            for (size_t i = 0; i < closed.size(); ++i)
                EXPECT_TRUE(Same(closed[i], peer[step.closes[i]])) << "kept " << step.peer << ": close " << i;
        }
        EXPECT_EQ(kept.KeptCount(), test.left.size());
        const std::vector<Peer> left = kept.TakeKept();
        ASSERT_EQ(left.size(), test.left.size());
        for (size_t i = 0; i < left.size(); ++i)
            EXPECT_TRUE(Same(left[i], peer[test.left[i]])) << "left " << i;
        EXPECT_EQ(kept.KeptCount(), 0u) << "a stop takes them all";
    }
}

// Each account holds at most its share of the signed-in room: random
// sign-ins and closes of a few accounts against a plain model, in which a
// sign-in past its account's share ends that account's own connection
// signed in longest, and one that finds the room full of other accounts'
// is refused; no sign-in ever ends another account's connection.
TEST(ConnectionAdmissionShares, ASignInPastItsAccountsShareEndsThatAccountsOwnOldest)
{
    struct Shape {
        size_t maxConnections, perAccount, share;
    };
    const Shape shapes[] = {{16, 0, 4}, {16, 3, 3}, {5, 0, 1}, {2, 0, 1}, {8, 20, 8}};
    std::mt19937_64 random(205);
    const auto next = [&random](uint64_t below) { return random() % below; };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.maxConnections) + " signed in, " + std::to_string(shape.perAccount) +
                     " an account");
        ConnectionLimits limits;
        limits.maxConnections = shape.maxConnections;
        limits.maxConnectionsPerAccount = shape.perAccount;
        limits.maxStrangersPerAddress = 1000;
        limits.maxStrangers = 1000;
        ConnectionAdmission admission(limits, nullptr);
        EXPECT_EQ(admission.AccountShare(), shape.share);
        Peers peers;
        const auto idle = [](const Peer&) { return true; };
        // The model: each account's signed-in connections, oldest first.
        std::map<int64_t, std::vector<Peer>> model;
        size_t total = 0;
        for (int step = 0; step < 3000; ++step) {
            const int64_t account = int64_t(next(5));
            std::vector<Peer>& mine = model[account];
            if (next(4) == 0 && !mine.empty()) {
                const size_t which = size_t(next(mine.size()));
                admission.Closed(mine[which]);
                mine.erase(mine.begin() + long(which));
                --total;
            } else {
                const Peer peer = peers.Make();
                ASSERT_TRUE(admission.Handshaken(peer, "192.0.2.1", idle).admitted);
                Peer evicted;
                ASSERT_FALSE(admission.Opened(peer, "192.0.2.1", uint64_t(step + 1), idle, evicted));
                Peer ended;
                const bool atShare = mine.size() >= shape.share;
                const bool expected = atShare || total < shape.maxConnections;
                ASSERT_EQ(admission.SignedIn(peer, account, ended), expected) << "step " << step;
                if (!expected) {
                    EXPECT_TRUE(ended.expired());
                    admission.Closed(peer);
                    continue;
                }
                if (atShare) {
                    ASSERT_FALSE(ended.expired()) << "step " << step;
                    ASSERT_TRUE(Same(ended, mine.front())) << "its own oldest, step " << step;
                    mine.erase(mine.begin());
                    --total;
                } else {
                    ASSERT_TRUE(ended.expired()) << "step " << step;
                }
                mine.push_back(peer);
                ++total;
            }
            ASSERT_EQ(admission.Signed(), total);
            for (const auto& [who, held] : model)
                ASSERT_EQ(admission.SignedOf(who), held.size()) << "account " << who << ", step " << step;
        }
    }
}

// A crowd sharing a user's address cannot take the turn of the user's
// connection that has just opened (its sign-in is about to be sent): past
// the address's bound the newcomers are let in beside it, the strangers
// whose turn has passed pushed out first; only once those in their turn
// pass youngFold times the bound does the oldest of them go. Once the
// turns have passed, those past the bound are pushed out, the idlest that
// waited longest first, down to the bound; of all the same.
// A program waiting for its user to type answers the server's ping; a crowd
// of sockets that never read does not. Room is made of the silent ones,
// those in their turn among them, before the one that answered, whatever
// its age; among strangers that all answered, the oldest goes as before.
TEST(ConnectionAdmissionTurns, AStrangerThatAnsweredGoesOnlyAfterEverySilentOne)
{
    ConnectionLimits limits;
    limits.maxConnections = 8;
    limits.maxStrangers = 64;
    limits.maxStrangersPerAddress = 3;
    limits.youngFold = 4;
    limits.strangerTurn = std::chrono::seconds(2);
    Peers peers;
    const std::vector<Peer> none;
    const ConnectionAdmission::Idle idle = IdleBut(none);
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the user's program answered" : "the user's program answered nothing");
        ConnectionAdmission admission(limits, nullptr);
        std::vector<Peer> evicted;
        const auto open = [&](int ms) {
            const Peer peer = peers.Make();
            const ConnectionAdmission::Handshake shake = admission.Handshaken(peer, "192.0.2.7", idle, at(ms));
            if (!shake.admitted)
                return Peer();
            if (shake.evict) {
                evicted.push_back(shake.evicted);
                admission.Closed(shake.evicted);
            }
            Peer all;
            if (admission.Opened(peer, "192.0.2.7", uint64_t(peers.owned.size()), idle, all, at(ms)))
                evicted.push_back(all);
            return peer;
        };
        const Peer user = open(0);
        if (answers)
            admission.Answered(user);
        // The user types for 5 s while a crowd opens 40 silent sockets, each
        // pushed out in its turn as the crowd's newer ones come.
        for (int i = 0; i < 40; ++i)
            ASSERT_FALSE(open(5000 + i).expired()) << i;
        const bool userWent = std::any_of(evicted.begin(), evicted.end(), [&](const Peer& p) { return Same(p, user); });
        EXPECT_EQ(userWent, !answers);
        EXPECT_LE(admission.StrangersOf("192.0.2.7"), limits.maxStrangersPerAddress * limits.youngFold)
            << "the crowd is held to its bound within the turns";
        EXPECT_GE(evicted.size(), 41u - limits.maxStrangersPerAddress * limits.youngFold);
    }
    // All of them answered: the oldest goes, as for silent ones.
    ConnectionAdmission admission(limits, nullptr);
    std::vector<Peer> opened;
    std::vector<Peer> evicted;
    for (int i = 0; i < 5; ++i) {
        const Peer peer = peers.Make();
        const ConnectionAdmission::Handshake shake = admission.Handshaken(peer, "192.0.2.8", idle, at(3000 * i));
        ASSERT_TRUE(shake.admitted) << i;
        if (shake.evict) {
            evicted.push_back(shake.evicted);
            admission.Closed(shake.evicted);
        }
        Peer all;
        admission.Opened(peer, "192.0.2.8", uint64_t(100 + i), idle, all, at(3000 * i));
        admission.Answered(peer);
        opened.push_back(peer);
    }
    ASSERT_EQ(evicted.size(), 2u);
    EXPECT_TRUE(Same(evicted[0], opened[0]));
    EXPECT_TRUE(Same(evicted[1], opened[1]));
}

TEST(ConnectionAdmissionTurns, ACrowdCannotTakeTheTurnOfAConnectionOnItsWayToASignIn)
{
    ConnectionLimits limits;
    limits.maxConnections = 8;
    limits.maxStrangers = 12;
    limits.maxStrangersPerAddress = 3;
    limits.youngFold = 2;
    limits.strangerTurn = std::chrono::seconds(2);
    ConnectionAdmission admission(limits, nullptr);
    Peers peers;
    std::vector<Peer> busy;
    const ConnectionAdmission::Idle idle = IdleBut(busy);
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    std::vector<Peer> evicted;
    const auto open = [&](const std::string& address, int ms) {
        const Peer peer = peers.Make();
        const ConnectionAdmission::Handshake shake = admission.Handshaken(peer, address, idle, at(ms));
        if (!shake.admitted)
            return Peer();
        if (shake.evict)
            evicted.push_back(shake.evicted);
        Peer all;
        if (admission.Opened(peer, address, uint64_t(peers.owned.size()), idle, all, at(ms)))
            evicted.push_back(all);
        return peer;
    };
    // An old one that never signed in, then the user's, then the crowd.
    const Peer old = open("192.0.2.1", 0);
    const Peer user = open("192.0.2.1", 3000);
    std::vector<Peer> crowd;
    crowd.push_back(open("192.0.2.1", 3001));
    EXPECT_TRUE(evicted.empty());
    crowd.push_back(open("192.0.2.1", 3002));
    ASSERT_EQ(evicted.size(), 1u) << "past the bound, the one whose turn has passed goes";
    EXPECT_TRUE(Same(evicted[0], old));
    admission.Closed(old);
    evicted.clear();
    // Past the bound within the turns: let in beside them, none pushed out.
    for (int i = 0; i < 3; ++i)
        crowd.push_back(open("192.0.2.1", 3003 + i));
    EXPECT_TRUE(evicted.empty());
    EXPECT_TRUE(admission.StrangersOver());
    EXPECT_EQ(admission.StrangersOf("192.0.2.1"), 6u) << "youngFold times the bound";
    // Past youngFold times the bound the oldest in its turn goes: the
    // user's, still idle.
    crowd.push_back(open("192.0.2.1", 3010));
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_TRUE(Same(evicted[0], user));
    admission.Closed(user);
    evicted.clear();
    // A second user's connection, whose sign-in comes: kept when the turns
    // have passed, the crowd pushed out to the bound, oldest first.
    const Peer second = open("192.0.2.1", 3500);
    ASSERT_FALSE(second.expired());
    admission.Closed(evicted.empty() ? Peer() : evicted[0]);
    busy.push_back(second);
    EXPECT_TRUE(admission.StrangersPastBounds(idle, at(4000)).empty()) << "all still in their turn";
    const std::vector<ConnectionAdmission::PastBound> past = admission.StrangersPastBounds(idle, at(6000));
    ASSERT_FALSE(past.empty());
    for (const ConnectionAdmission::PastBound& one : past) {
        EXPECT_TRUE(one.ofAddress);
        EXPECT_FALSE(Same(one.peer, second)) << "the one whose sign-in came stays";
        admission.Closed(one.peer);
    }
    EXPECT_EQ(admission.StrangersOf("192.0.2.1"), 3u);
    EXPECT_FALSE(admission.StrangersOver());
    // Of all: many addresses past the bound of all within their turns, let
    // in; once the turns have passed, pushed out down to it.
    ConnectionAdmission many(limits, nullptr);
    for (int i = 0; i < 20; ++i) {
        const Peer peer = peers.Make();
        const std::string address = "198.51.100." + std::to_string(i);
        ASSERT_TRUE(many.Handshaken(peer, address, idle, at(i)).admitted);
        Peer all;
        EXPECT_FALSE(many.Opened(peer, address, uint64_t(i + 1), idle, all, at(i))) << i;
    }
    EXPECT_TRUE(many.StrangersOver());
    const std::vector<ConnectionAdmission::PastBound> ofAll = many.StrangersPastBounds(idle, at(5000));
    EXPECT_EQ(ofAll.size(), 8u);
    for (const ConnectionAdmission::PastBound& one : ofAll) {
        EXPECT_FALSE(one.ofAddress);
        many.Closed(one.peer);
    }
    EXPECT_FALSE(many.StrangersOver());
}

// Whether a stranger is idle is a look at its socket, made under the
// listener's lock for every newcomer past a bound: it is asked in the
// order the strangers opened, only until the one to push out is found, not
// of every stranger held (a crowd of thousands made each newcomer cost as
// many looks, and the listener's one thread fell behind the crowd).
TEST(ConnectionAdmissionLooks, APushOutLooksAtTheStrangersOnlyUntilItFindsTheOne)
{
    for (const size_t busyOldest : {size_t(0), size_t(1), size_t(5)}) {
        SCOPED_TRACE(std::to_string(busyOldest) + " oldest with a sign-in on its way");
        ConnectionLimits limits;
        limits.maxStrangers = 4000;
        limits.maxStrangersPerAddress = 2000;
        limits.strangerTurn = std::chrono::milliseconds(0);
        ConnectionAdmission admission(limits, nullptr);
        Peers peers;
        std::vector<Peer> opened;
        size_t looks = 0;
        const ConnectionAdmission::Idle idle = [&](const Peer& peer) {
            ++looks;
            for (size_t i = 0; i < busyOldest && i < opened.size(); ++i)
                if (Same(peer, opened[i]))
                    return false;
            return true;
        };
        for (uint64_t i = 0; i < 2000; ++i) {
            const Peer peer = peers.Make();
            ASSERT_TRUE(admission.Handshaken(peer, "192.0.2.1", idle).admitted);
            Peer evicted;
            ASSERT_FALSE(admission.Opened(peer, "192.0.2.1", i + 1, idle, evicted));
            opened.push_back(peer);
        }
        looks = 0;
        const ConnectionAdmission::Handshake next = admission.Handshaken(peers.Make(), "192.0.2.1", idle);
        ASSERT_TRUE(next.evict);
        EXPECT_TRUE(Same(next.evicted, opened[busyOldest])) << "the oldest idle one";
        EXPECT_EQ(looks, busyOldest + 1) << "one look for each passed over, one for the one";
    }
}

} // namespace connection_admission_test

namespace connection_admission_test {

// The rule of who makes room, as it was written over every stranger: the
// first idle one in the order they opened (else the first) of those silent
// and past their turn; with none, and one that answered past its turn (in
// its turn too when young), the silent ones in their turn unless young, and
// then the ones that answered.
std::optional<Peer> ModelOldest(const std::vector<ConnectionAdmission::StrangerSeen>& seen, const std::string* address,
                                const Peer* except, const ConnectionAdmission::Idle& idle, Clock::time_point now,
                                bool young, std::chrono::milliseconds turn)
{
    const auto inTurnOf = [&](const ConnectionAdmission::StrangerSeen& s) { return now - s.opened < turn; };
    const auto candidate = [&](const ConnectionAdmission::StrangerSeen& s, bool answered, bool inTurn) {
        return !s.leaving && s.answered == answered && !(except && Same(s.peer, *except)) &&
               !(address && s.address != *address) && (inTurn ? inTurnOf(s) : young || !inTurnOf(s));
    };
    const auto firstOf = [&](bool answered, bool inTurn) -> std::optional<Peer> {
        std::optional<Peer> first;
        for (const auto& s : seen) {
            if (!candidate(s, answered, inTurn))
                continue;
            const bool quiet = idle(s.peer);
            if (!first || quiet)
                first = s.peer;
            if (quiet)
                break;
        }
        return first;
    };
    std::optional<Peer> oldest = firstOf(false, false);
    if (!oldest) {
        const bool anyAnswered =
            std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return candidate(s, true, false); });
        if (anyAnswered && !young)
            oldest = firstOf(false, true);
        if (!oldest && anyAnswered)
            oldest = firstOf(true, false);
    }
    return oldest;
}

// Random sequences of arrivals, answers, sign-ins, closes, push-outs and
// looks again, over three addresses and a clock that passes the turns: every
// stranger chosen to make room is the one the rule above chooses.
TEST(ConnectionAdmissionModel, RandomSequencesChooseAsTheRuleOverEveryStranger)
{
    ConnectionLimits limits;
    limits.maxConnections = 1000;
    limits.maxConnectionsPerAccount = 1000;
    limits.maxStrangers = 7;
    limits.maxStrangersPerAddress = 3;
    limits.youngFold = 2;
    limits.strangerTurn = std::chrono::milliseconds(2000);
    const std::vector<std::string> addresses = {"192.0.2.1", "192.0.2.2", "198.51.100.3"};
    size_t compared = 0, chosen = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
        Peers peers;
        std::vector<Peer> busy;
        const ConnectionAdmission::Idle idle = IdleBut(busy);
        ConnectionAdmission admission(limits, nullptr);
        Clock::time_point now = Clock::now();
        uint64_t serial = 0;
        const auto compare = [&](bool evict, const Peer& evicted, const std::optional<Peer>& expected) {
            ++compared;
            ASSERT_EQ(evict, expected.has_value());
            if (evict) {
                ++chosen;
                ASSERT_TRUE(Same(evicted, *expected));
            }
        };
        for (int step = 0; step < 400; ++step) {
            const std::vector<ConnectionAdmission::StrangerSeen> seen = admission.StrangersSeen();
            const size_t op = pick(10);
            if (op <= 3) {
                // A newcomer: its handshake, then its opening.
                const std::string& address = addresses[pick(addresses.size())];
                const Peer peer = peers.Make();
                const size_t staying = admission.StrangersOf(address) - admission.LeavingOf(address);
                const bool young = staying >= limits.maxStrangersPerAddress * limits.youngFold;
                const std::optional<Peer> expected =
                    staying >= limits.maxStrangersPerAddress
                        ? ModelOldest(seen, &address, nullptr, idle, now, young, limits.strangerTurn)
                        : std::nullopt;
                const ConnectionAdmission::Handshake shake = admission.Handshaken(peer, address, idle, now);
                compare(shake.evict, shake.evicted, expected);
                if (!shake.admitted)
                    continue;
                const std::vector<ConnectionAdmission::StrangerSeen> before = admission.StrangersSeen();
                size_t leaving = 0;
                for (const auto& s : before)
                    leaving += s.leaving ? 1 : 0;
                const size_t all = admission.Strangers() - leaving;
                const std::optional<Peer> expectedOfAll =
                    all > limits.maxStrangers
                        ? ModelOldest(before, nullptr, &peer, idle, now, all > limits.maxStrangers * limits.youngFold,
                                      limits.strangerTurn)
                        : std::nullopt;
                Peer evicted;
                const bool evict = admission.Opened(peer, address, ++serial, idle, evicted, now);
                compare(evict, evicted, expectedOfAll);
            } else if (seen.empty()) {
                now += std::chrono::milliseconds(pick(1500));
            } else {
                const auto& one = seen[pick(seen.size())];
                switch (op) {
                case 4: admission.Answered(one.peer); break;
                case 5: admission.Closed(one.peer); break;
                case 6: {
                    Peer ended;
                    admission.SignedIn(one.peer, int64_t(pick(3)), ended);
                    break;
                }
                case 7:
                    for (const ConnectionAdmission::PastBound& past : admission.StrangersPastBounds(idle, now))
                        if (pick(2) == 0)
                            admission.Closed(admission.Reconsidered(past.peer, past.ofAddress, idle));
                    break;
                case 8:
                    // A sign-in comes on its way, or the one on its way is read.
                    if (pick(2) == 0)
                        busy.push_back(one.peer);
                    else if (!busy.empty())
                        busy.erase(busy.begin() + std::ptrdiff_t(pick(busy.size())));
                    break;
                default: now += std::chrono::milliseconds(pick(1500)); break;
                }
            }
        }
    }
    // The sequences reached the choices, not only the arrivals.
    EXPECT_GT(compared, 4000u);
    EXPECT_GT(chosen, 500u);
}

} // namespace connection_admission_test
