// The data server's listener: its sockets (ListenerSockets) on a pool of
// network threads that do the TLS handshakes and serve the web pages over
// kept connections, and its websockets, websocketpp on Boost.Asio on one
// loop of their own, with permessage-deflate and fragmented messages. Each connection gets a
// Session; its requests run in order on a small pool of worker threads, each
// account holding at most its share of them (with its browser's requests),
// so a long statement holds up only its own account's requests; requests of
// connections not signed in yet (sign-ins, whose password check is the slow
// part) run on threads of their own, one per usable core. Bounded: the size of one
// message, the requests and bytes waiting per connection and in all, the
// number of connections, and the time and room of those not signed in. Its source includes websocketpp and so compiles as
// C++17; this header stays plain.
#pragma once

#include "dataserver/serve/PlainHttpAnswer.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/serve/WebAdmission.h"
#include "dataserver/serve/WebRoutes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DataServer {

struct ListenerSettings {
    std::string address = "127.0.0.1";
    uint16_t port = 9002; // 0: any free port (see Port())
    std::string certificateFile, keyFile; // both set: TLS
    uint64_t maxMessageBytes = uint64_t(256) << 20;
    size_t maxConnections = 256;                // signed in
    // Signed in of one account (0: a quarter of maxConnections, at least
    // one), as a database's per-role connection limit: a sign-in past it
    // ends that account's own connection signed in longest, never
    // another account's.
    size_t maxConnectionsPerAccount = 0;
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
    // What requests hold past their making is charged to their account
    // before it is taken (HeldBytes, bounded by the server's memory budget,
    // ServerSettings::memory): replies made and not yet read, the first of
    // every connection among them, and the sheet rows of page loads. One
    // account holds at most a quarter; a request of an account whose share
    // is taken waits, holding no worker, until its peers read, and a
    // statement reads at most what is left of the share.
    // Set: the held bytes are charged here in place of the budget's (a
    // test reads what was held).
    std::shared_ptr<HeldBytes> held;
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
    // It is one share for the program's requests and the browser's of the
    // account together; its requests wait for a turn in the order they came.
    int workersPerAccount = 0; // 0: a quarter of the workers, at least one
    // Balancers in front of the server: for a peer at one of these
    // addresses, the client address it put last in X-Forwarded-For is the
    // one counted (the bounds of strangers per address, the sign-in
    // throttle, the log). Any other peer's X-Forwarded-For is ignored.
    std::vector<std::string> trustedProxies;
    // Replies to a peer on this computer cross no network and go as they
    // are; set, they are deflated as for any other peer.
    bool deflateLocal = false;
    // The threads that accept sockets, do their TLS handshakes and read and
    // answer web requests (0: one a usable core).
    int networkThreads = 0;
    // A browser's connection is kept between requests: closed once idle
    // this long, and past maxKeptPerAddress kept of one address or maxKept
    // in all the one kept longest closes.
    std::chrono::milliseconds keptTime{120'000};
    // A request's head and body come within requestTime of its first byte
    // (of the socket's accept for its first), and each write to a peer
    // takes some bytes within writeTime; past either its socket closes.
    std::chrono::milliseconds requestTime{30'000};
    std::chrono::milliseconds writeTime{30'000};
    size_t maxKeptPerAddress = 512;
    size_t maxKept = 4096;
    // Where the web pages' files come from; both empty: DefaultWebFolders().
    WebFolders webFolders;
};

// A plain listener may face only this computer: secrets travel in the clear.
bool IsLoopbackAddress(const std::string& address);

// Files a connection holds: a websocket its socket and the two ends of the
// pair its bytes cross, a web connection, a socket that has sent nothing
// yet or an upgrade waiting for the websocket side its socket alone. What the rest of the server holds (the store, its
// log, the web files it reads, the threads' own) is kept apart.
constexpr uint64_t kWebsocketFiles = 3;
constexpr uint64_t kReservedFiles = 128;

// The listener's connection bounds lowered, where they need more files
// than openFiles (the process's limit) leaves them, so that every bound
// reached at once still leaves a user's sign-in its files: what waits for
// a request and is kept between requests takes a quarter, signed-in and
// not-signed-in websockets share the rest as their bounds did. The line
// for the log that says what was lowered and why, "" when nothing was.
std::string FitToOpenFiles(ListenerSettings& settings, uint64_t openFiles);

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
    // Since the start: sockets accepted and TLS handshakes completed.
    uint64_t AcceptedCount() const;
    uint64_t HandshakeCount() const;
    // Web connections kept between requests now.
    size_t KeptCount() const;
    // From here on SIGTERM and SIGINT stop the server (once Run runs): call
    // before telling anyone it listens, so no signal finds it unprepared.
    void WatchSignals();
    // Runs the event loop on this thread until Stop (or SIGTERM/SIGINT when
    // stopOnSignals or after WatchSignals) has closed every connection and
    // every request that was running has finished: true. False when requests
    // were still running a moment after the connections closed: they hold
    // the store, so the caller ends the process without closing it (a store
    // rolls back what they had not committed), and destroys no listener.
    bool Run(bool stopOnSignals);
    // From any thread: stops accepting and closes every connection, each
    // running a request once that request is answered.
    void Stop();
    // Whether a stop has begun (Stop's work runs on the loop).
    bool Stopping() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace DataServer
