// The listener's sockets: it accepts them, does their TLS handshakes and
// reads and answers their web requests on a pool of network threads (one a
// usable core), keeping each browser's connection between requests as
// HTTP/1.1 does. A websocket upgrade is handed on: its bytes, decrypted,
// pass through one end of a socket pair whose other end the listener's
// websocket loop reads as it would a peer's socket. What is admitted is not
// decided here: every arrival, request, kept connection and close is told
// to the hooks, which decide under the listener's one lock, so the choices
// are those of one thread whatever thread a socket runs on.
#pragma once

#include "dataserver/serve/WebRoutes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace DataServer {

// What a balancer in front may say of a request's client: its
// X-Forwarded-For and X-Forwarded-Proto, as they came. Only a trusted
// balancer's are believed (ConnectionAdmission).
struct ForwardedHeaders {
    std::string client;
    std::string proto;
};

// Whether a Sec-WebSocket-Key is what a client must send: 16 bytes in
// base64, 24 characters ending in "==" whose last digit before them carries
// no bits past the 16th byte.
bool IsWebsocketKey(std::string_view key);

struct SocketSettings {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    std::string certificateFile, keyFile; // both set: TLS
    int threads = 0;                      // 0: one a usable core
    // A socket's TLS handshake and first request, and a kept connection's
    // next request's whole head and body from its first byte, come within this.
    std::chrono::milliseconds requestTime{30'000};
    // Each write to a peer takes some bytes within this, or it closes.
    std::chrono::milliseconds writeTime{30'000};
    // A connection kept between requests is closed after this idle.
    std::chrono::milliseconds keptTime{120'000};
    size_t maxHeadBytes = 16'000;
    // Upgrades waiting to be handed on (each holds its socket alone): with
    // these waiting, the next sockets wait in the backlog.
    size_t maxWaitingUpgrades = 256;
    size_t maxBodyBytes = kMaxFormBytes;
};

class ListenerSockets {
public:
    using Peer = std::weak_ptr<void>;
    // Any of these is called on a network thread, never two for one socket at once.
    struct Hooks {
        // A socket accepted from the address (its peer's).
        std::function<void(const Peer&, const std::string& address)> arrived;
        // It sent a request's head.
        std::function<void(const Peer&)> requested;
        // It was answered and is kept for its next request.
        std::function<void(const Peer&, const std::string& address)> kept;
        // It closed (once, whatever it did before).
        std::function<void(const Peer&)> closed;
        // A web request (request.address the peer's, forwarded what a
        // balancer may have said of its client): answer it once, from any
        // thread.
        std::function<void(HttpRequest request, const ForwardedHeaders& forwarded,
                           std::function<void(HttpResponse)> answer)>
            http;
        // A websocket upgrade from the address: fd is the listener's end of
        // the pair, which reads the upgrade's head first; the hook owns it.
        std::function<void(int fd, const std::string& address)> websocket;
        // TLS only: a plain http:// request's head on the TLS port; the
        // bytes to answer it with, "" for none.
        std::function<std::string(const std::string& head, const std::string& address)> plainAnswer;
        // Whether the next websocket upgrade should wait before it is
        // handed on (until AcceptAgain): the upgrades waiting are handed
        // on in turn by their client address.
        std::function<bool()> acceptLater;
        // The client an upgrade is from, as a trusted balancer names it
        // (its X-Forwarded-For, "" for none): the peer's address otherwise.
        std::function<std::string(const std::string& peer, const std::string& forwardedFor)> clientAddress;
    };

    ListenerSockets(SocketSettings settings, Hooks hooks);
    ~ListenerSockets();
    ListenerSockets(const ListenerSockets&) = delete;
    ListenerSockets& operator=(const ListenerSockets&) = delete;

    // Binds, listens and starts the network threads; false with a reason.
    bool Start(std::string& error);
    uint16_t Port() const;
    bool Secure() const;
    int Threads() const;
    // From any thread: no more sockets are accepted, and answers from now
    // on close their connections.
    void StopAccepting();
    // From any thread: acceptLater said no more; the upgrades waiting are
    // handed on, one of each client address in turn, and accepting goes on.
    void AcceptAgain();
    // From any thread: closes the peer's socket (nothing when it is gone).
    void Close(const Peer& peer);
    // Closes every socket and ends the network threads.
    void Stop();

    // Since the start: sockets accepted and TLS handshakes completed.
    uint64_t AcceptedCount() const;
    uint64_t HandshakeCount() const;
    // Websocket upgrades waiting to be handed on now.
    size_t WaitingUpgrades() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace DataServer
