// The data server's websocket side: websocketpp on Boost.Asio, plain or TLS,
// with permessage-deflate and fragmented messages. Each connection gets a
// Session; its requests run in order on a small pool of worker threads, so a
// long statement on one connection never holds up the others; requests of
// connections not signed in yet (sign-ins, whose password check is the slow
// part) run on threads of their own, one per core. Bounded: the size of one
// message, the requests and bytes waiting per connection and in all, the
// number of connections, and the time and room of those not signed in. Its source includes websocketpp and so compiles as
// C++17; this header stays plain.
#pragma once

#include "dataserver/serve/RequestHandler.h"
#include "dataserver/serve/WebRoutes.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace DataServer {

struct ListenerSettings {
    std::string address = "127.0.0.1";
    uint16_t port = 9002; // 0: any free port (see Port())
    std::string certificateFile, keyFile; // both set: TLS
    uint64_t maxMessageBytes = uint64_t(256) << 20;
    size_t maxConnections = 256;                // signed in
    size_t maxWaitingRequests = 16;             // per connection
    uint64_t maxWaitingBytes = uint64_t(512) << 20; // per connection
    // Of all connections together: a message past it ends its connection.
    uint64_t maxWaitingBytesAll = uint64_t(1) << 30;
    // Replies not yet taken by their peer: past maxUnsentBytes on one
    // connection, or while its own wait and those of all connections pass
    // maxUnsentBytesAll, its next request waits until the peer reads, so a
    // reader that never reads holds no more of the server's memory.
    uint64_t maxUnsentBytes = uint64_t(64) << 20;
    uint64_t maxUnsentBytesAll = uint64_t(1) << 30;
    int workers = 4;
    // Connections not signed in yet: closed when they have not signed in
    // within signInTime, at most maxStrangersPerAddress from one address and
    // maxStrangers in all (a newcomer past that pushes out the oldest), their
    // messages at most maxStrangerMessageBytes. They never count against
    // maxConnections, so strangers cannot turn signed-in users away.
    // (A minute: a sign-in in the browser waits while its user types.)
    std::chrono::milliseconds signInTime{60'000};
    size_t maxStrangers = 256;
    size_t maxStrangersPerAddress = 64;
    uint64_t maxStrangerMessageBytes = uint64_t(16) << 10;
    // The share of the workers one account's requests may hold at once, so
    // one user's slow statements leave the others' requests a worker.
    int workersPerAccount = 0; // 0: a quarter of the workers, at least one
    // Replies to a peer on this computer cross no network and go as they
    // are; set, they are deflated as for any other peer.
    bool deflateLocal = false;
    // Where the web pages' files come from; both empty: DefaultWebFolders().
    WebFolders webFolders;
};

// A plain listener may face only this computer: secrets travel in the clear.
bool IsLoopbackAddress(const std::string& address);

// The address a plain http:// (or ws://) request's head should have used on
// this TLS listener: https:// (wss:// for a websocket) with its Host header's
// host and port (without one, port); "" when that host is no valid host name
// or address, so nothing else the peer sent is ever repeated.
std::string HttpsAddress(const std::string& requestHead, uint16_t port);

// Browser sessions the listener knows to be signed in, by token: each its
// account, the one used last first. Only a session an answer named an
// account for is kept, so a made-up cookie never takes a place; at most
// kAll in all and kPerAccount of one account, the one unused longest making
// room, so that no one account's sessions push another's users out. Safe
// from any thread.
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

class Listener {
public:
    Listener(ServerCore& core, ListenerSettings settings);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and starts accepting; false with a reason.
    bool Start(std::string& error);
    uint16_t Port() const;
    bool Secure() const;
    // From here on SIGTERM and SIGINT stop the server (once Run runs): call
    // before telling anyone it listens, so no signal finds it unprepared.
    void WatchSignals();
    // Runs the event loop on this thread until Stop (or SIGTERM/SIGINT when
    // stopOnSignals or after WatchSignals) has closed every connection and
    // every request that was running has finished.
    void Run(bool stopOnSignals);
    // From any thread: stops accepting and closes every connection.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace DataServer
