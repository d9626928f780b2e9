// The listener's sockets on a pool of network threads.
#include "dataserver/serve/ListenerSockets.h"

#include "core/basics/Report.h"
#include "core/system/UsableCpus.h"
#include "dataserver/store/ServerLog.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace DataServer {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Strand = net::strand<net::io_context::executor_type>;

namespace {

tcp::endpoint ListenEndpoint(net::io_context& io, const std::string& address, uint16_t port)
{
    boost::system::error_code ec;
    const net::ip::address literal = net::ip::make_address(address, ec);
    if (!ec)
        return tcp::endpoint(literal, port);
    // "localhost" needs no TLS, so it is this computer's own address
    // whatever the name service says; another name is its first address.
    if (address == "localhost")
        return tcp::endpoint(net::ip::address_v4::loopback(), port);
    tcp::resolver resolver(io);
    const tcp::resolver::results_type found = resolver.resolve(address, std::to_string(port), tcp::resolver::passive);
    if (found.empty())
        throw std::runtime_error("the name " + address + " has no address to listen on");
    return found.begin()->endpoint();
}

// TLS 1.2 or later with the certificate and key.
std::unique_ptr<net::ssl::context> TlsContext(const SocketSettings& settings)
{
    namespace ssl = net::ssl;
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    // TLS 1.2 with forward secrecy and an AEAD cipher only: no CBC suites
    // with SHA-1 MACs (TLS 1.3's own are all sound).
    SSL_CTX_set_cipher_list(context->native_handle(),
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    context->use_certificate_chain_file(settings.certificateFile);
    context->use_private_key_file(settings.keyFile, ssl::context::pem);
    return context;
}

// What a plain request's head on the TLS port is read to, and what follows
// it is read and dropped up to, so that the close resets nothing and the
// answer arrives whole.
constexpr size_t kMaxPlainHead = 8192;
constexpr size_t kMaxDrained = 65536;
// A websocket's relay reads small while its peer sends little (a crowd of
// strangers each holds a few kilobytes), more once a read fills its buffer.
constexpr size_t kRelayFirst = 4096;
constexpr size_t kRelayMost = size_t(256) << 10;
// What a kept connection's first read of its next request takes at most.
constexpr size_t kFirstRead = 4096;

struct SocketBase : std::enable_shared_from_this<SocketBase> {
    virtual ~SocketBase() = default;
    virtual void Close() = 0; // from any thread
    virtual void Shake() = 0; // from any thread: its TLS handshake's turn came
    virtual void Hand() = 0;  // from any thread: its websocket upgrade is handed on now
};

// The TLS handshakes of one client address being shaken at once. A
// handshake takes its turn once its peer's first record is here whole, and
// holds it at most kHandshakeTurn: the rest of its handshake waits on its
// peer, which a turn would not make sooner.
constexpr int kHandshakesPerAddress = 2;
constexpr std::chrono::milliseconds kHandshakeTurn{2000};
// A TLS record is at most 2^14 bytes and what its compression or cipher
// adds (RFC 8446 5.2 and RFC 5246 6.2.3): a longer one fails its handshake.
constexpr size_t kMostRecord = 5 + 16384 + 2048;
// How often a first record that came in part is looked at again, at first
// and at most.
constexpr std::chrono::milliseconds kRecordLookFirst{5};
constexpr std::chrono::milliseconds kRecordLookMost{200};

} // namespace

// Its sockets point at it; they go with the handlers of its loop, which is
// destroyed before what they use.
struct ListenerSockets::Impl {
    Impl(SocketSettings s, Hooks h) : settings(std::move(s)), hooks(std::move(h)) {}

    SocketSettings settings;
    Hooks hooks;
    std::unique_ptr<net::ssl::context> tls;
    net::io_context io;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::optional<tcp::acceptor> acceptor;
    std::optional<Strand> acceptStrand;
    std::vector<std::thread> threads;
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> accepted{0}, handshakes{0};
    Log::OncePerMinute outOfFilesSaid;
    std::mutex mutex;
    std::map<SocketBase*, std::weak_ptr<SocketBase>> open; // under mutex

    void Accept();

    // ---- Websocket upgrades handed on, fairly between addresses ----
    // An upgrade goes to the websocket side now, or, while acceptLater says
    // it is behind, waits in its client address's line; the lines are
    // handed from in turn, one from each, so a crowd behind a few addresses
    // never holds a user's upgrade from another behind all of its own.
    // None is dropped (a user sharing a crowd's address waits its turn):
    // with maxWaitingUpgrades waiting, accepting waits until some are
    // handed on, the listening socket's backlog holding the sockets.
    // client: the address it is fair among. A waiting upgrade holds its
    // socket alone: its pair is made as it is handed on.
    void HandOver(const std::shared_ptr<SocketBase>& socket, const std::string& client)
    {
        std::lock_guard<std::mutex> lock(handMutex);
        if (upgradesWaiting == 0 && !(hooks.acceptLater && hooks.acceptLater())) {
            socket->Hand();
            return;
        }
        std::deque<std::shared_ptr<SocketBase>>& line = upgradeLines[client];
        if (line.empty())
            upgradeTurns.push_back(client);
        line.push_back(socket);
        ++upgradesWaiting;
    }
    bool UpgradesFull()
    {
        std::lock_guard<std::mutex> lock(handMutex);
        return upgradesWaiting >= settings.maxWaitingUpgrades;
    }
    // On the accept strand: accepting again where it waited.
    void Resume()
    {
        if (paused && !stopping && acceptor->is_open()) {
            paused = false;
            Accept();
        }
    }
    bool paused = false; // on the accept strand
    void HandWaiting()
    {
        while (true) {
            std::shared_ptr<SocketBase> next;
            {
                std::lock_guard<std::mutex> lock(handMutex);
                if (upgradeTurns.empty() || (hooks.acceptLater && hooks.acceptLater()))
                    return;
                std::string client = std::move(upgradeTurns.front());
                upgradeTurns.pop_front();
                std::deque<std::shared_ptr<SocketBase>>& line = upgradeLines[client];
                next = std::move(line.front());
                line.pop_front();
                --upgradesWaiting;
                if (line.empty())
                    upgradeLines.erase(client);
                else
                    upgradeTurns.push_back(std::move(client));
            }
            next->Hand(); // one closed meanwhile just goes

        }
    }
    std::mutex handMutex;
    // The lines hold their sockets: nothing else waits on them meanwhile.
    std::map<std::string, std::deque<std::shared_ptr<SocketBase>>> upgradeLines; // under handMutex
    std::deque<std::string> upgradeTurns;                // the addresses with a line, in their turn
    size_t upgradesWaiting = 0;

    // ---- TLS handshakes, a few at once of each address ----
    // The network threads take ready work in the order it came; a crowd's
    // handshakes from a few addresses would fill that order and a user's
    // would wait behind them all. Past kHandshakesPerAddress being shaken
    // an address's next waits, holding no thread, for one of its own to end.
    // A waiting one is held here (nothing else waits on it), until its turn
    // or its end (ForgetHandshake).
    bool TakeHandshake(const std::string& address, std::shared_ptr<SocketBase> socket)
    {
        std::lock_guard<std::mutex> lock(shakeMutex);
        Shaking& shaking = shakes[address];
        if (shaking.running < kHandshakesPerAddress) {
            ++shaking.running;
            return true;
        }
        shaking.waiting.push_back(std::move(socket));
        return false;
    }
    // The address's handshake ended: the next of its waiting ones starts.
    void HandshakeEnded(const std::string& address)
    {
        std::shared_ptr<SocketBase> next;
        {
            std::lock_guard<std::mutex> lock(shakeMutex);
            const auto found = shakes.find(address);
            if (found == shakes.end())
                return;
            Shaking& shaking = found->second;
            if (!shaking.waiting.empty()) {
                next = std::move(shaking.waiting.front());
                shaking.waiting.pop_front();
            }
            if (!next && --shaking.running == 0)
                shakes.erase(found);
        }
        if (next)
            next->Shake();
    }
    // A socket that ended waiting for its turn leaves the line.
    void ForgetHandshake(const std::string& address, const SocketBase* socket)
    {
        std::shared_ptr<SocketBase> gone; // let go outside the lock
        std::lock_guard<std::mutex> lock(shakeMutex);
        const auto found = shakes.find(address);
        if (found == shakes.end())
            return;
        auto& waiting = found->second.waiting;
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (it->get() == socket) {
                gone = std::move(*it);
                waiting.erase(it);
                return;
            }
    }
    struct Shaking {
        int running = 0;
        std::deque<std::shared_ptr<SocketBase>> waiting;
    };
    std::mutex shakeMutex;
    std::map<std::string, Shaking> shakes; // under shakeMutex
    template <class Stream> void Begin(tcp::socket socket);
    void Opened(const std::shared_ptr<SocketBase>& socket)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open[socket.get()] = socket;
    }
    void Forget(SocketBase* socket)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open.erase(socket);
    }
};

namespace {

using Impl = ListenerSockets::Impl;

tcp::socket& Lowest(tcp::socket& socket) { return socket; }
tcp::socket& Lowest(net::ssl::stream<tcp::socket>& stream) { return stream.next_layer(); }

template <class Stream> class Socket final : public SocketBase {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

    Socket(Impl* impl, Stream stream, std::string address)
        : m_impl(impl), m_stream(std::move(stream)), m_address(std::move(address)),
          m_timer(m_stream.get_executor()), m_turnTimer(m_stream.get_executor())
    {
    }

    auto Executor() { return m_stream.get_executor(); }

    // On the accepting strand, in the order the sockets were accepted: the
    // admission pushes out the oldest of an address's silent sockets, which
    // the order the sockets' own strands happen to run in would not keep.
    void Arrive()
    {
        m_peer = Self();
        m_impl->hooks.arrived(m_peer, m_address);
    }

    void Start()
    {
        Expire(m_impl->settings.requestTime);
        if constexpr (kTls)
            WaitFirstByte();
        else
            ReadRequest();
    }

    void Close() override
    {
        net::post(m_stream.get_executor(), [self = Typed()] { self->End(); });
    }

    void Shake() override
    {
        net::post(m_stream.get_executor(), [self = Typed()] {
            self->m_waitingShake = false;
            self->m_shaking = true;
            if (self->m_ended)
                return self->Shaken();
            self->TurnTaken();
        });
    }

private:
    std::shared_ptr<SocketBase> Self() { return shared_from_this(); }
    std::shared_ptr<Socket> Typed() { return std::static_pointer_cast<Socket>(shared_from_this()); }

    // The socket closes once this passes without the deadline being set
    // again or lifted (Unexpire). A deadline whose end was already on its
    // way when it was set again ends nothing.
    void Expire(std::chrono::milliseconds after)
    {
        const uint64_t set = ++m_deadline;
        m_timer.expires_after(after);
        m_timer.async_wait([weak = std::weak_ptr<Socket>(Typed()), set](const boost::system::error_code& ec) {
            if (auto self = weak.lock(); self && !ec && self->m_deadline == set)
                self->End(true);
        });
    }
    void Unexpire()
    {
        ++m_deadline;
        m_timer.cancel();
    }

    // Writes the bytes whole, then calls done(error): each write that takes
    // some of them comes within writeTime, so a peer that stops reading is
    // closed after it, while one that reads slowly but steadily is served.
    // The deadline is lifted once they are written.
    template <class Done> void WriteAll(const char* data, size_t size, Done done)
    {
        if (size == 0) {
            Unexpire();
            return done(boost::system::error_code());
        }
        Expire(m_impl->settings.writeTime);
        m_stream.async_write_some(net::buffer(data, size), [self = Typed(), data, size, done = std::move(done)](
                                                               const boost::system::error_code& ec, size_t n) mutable {
            if (ec || self->m_ended)
                return done(ec ? ec : net::error::operation_aborted);
            self->WriteAll(data + n, size - n, std::move(done));
        });
    }

    // ---- TLS: a plain request is answered, anything else handshaken ----
    void WaitFirstByte()
    {
        Lowest(m_stream).async_wait(tcp::socket::wait_read, [self = Typed()](const boost::system::error_code& ec) {
            if (ec || self->m_ended)
                return self->End();
            char first = 0;
            const ssize_t n = ::recv(Lowest(self->m_stream).native_handle(), &first, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return self->WaitFirstByte();
            if (n == 1 && first >= 'A' && first <= 'Z' && self->m_impl->hooks.plainAnswer)
                return self->ReadPlainHead();
            self->AwaitFirstRecord(kRecordLookFirst);
        });
    }

    // Its turn among its address's handshakes, now or later (Shake), once
    // its first record is here whole: a peer that sends half a ClientHello
    // and waits holds no turn of its address, only its own socket until the
    // request's deadline. The part that came is looked at again now and
    // then (a socket stays readable while it holds unread bytes).
    void AwaitFirstRecord(std::chrono::milliseconds next)
    {
        const int fd = Lowest(m_stream).native_handle();
        unsigned char head[5] = {};
        const ssize_t n = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return End();
        int available = 0;
        if (::ioctl(fd, FIONREAD, &available) != 0)
            available = 0;
        const size_t record = n == 5 ? 5 + ((size_t(head[3]) << 8) | head[4]) : kMostRecord;
        // Anything but a handshake's record fails its handshake at once.
        const bool whole = (n >= 1 && head[0] != 0x16) || size_t(available) >= std::min(record, kMostRecord);
        if (!whole) {
            m_turnTimer.expires_after(next);
            m_turnTimer.async_wait([self = Typed(), next](const boost::system::error_code& ec) {
                if (!ec && !self->m_ended)
                    self->AwaitFirstRecord(std::min(next * 2, kRecordLookMost));
            });
            return;
        }
        if (!m_impl->TakeHandshake(m_address, Self())) {
            m_waitingShake = true;
            return;
        }
        m_shaking = true;
        TurnTaken();
    }

    // It holds a turn: the handshake runs, and the turn goes back once it
    // ends or kHandshakeTurn has passed, whichever comes first.
    void TurnTaken()
    {
        m_turnTimer.expires_after(kHandshakeTurn);
        m_turnTimer.async_wait([self = Typed()](const boost::system::error_code& ec) {
            if (!ec)
                self->Shaken();
        });
        Handshake();
    }

    void Handshake()
    {
        if constexpr (kTls) {
            m_stream.async_handshake(net::ssl::stream_base::server,
                                     [self = Typed()](const boost::system::error_code& ec) {
                                         self->Shaken();
                                         if (ec || self->m_ended)
                                             return self->End();
                                         ++self->m_impl->handshakes;
                                         self->ReadRequest();
                                     });
        }
    }

    // Its handshake ended (or it closed waiting for its turn): the next of
    // its address's may start.
    void Shaken()
    {
        if (!m_shaking)
            return;
        m_shaking = false;
        m_turnTimer.cancel();
        m_impl->HandshakeEnded(m_address);
    }

    void ReadPlainHead()
    {
        const size_t at = m_plain.size();
        m_plain.resize(std::min(kMaxPlainHead, at + 2048));
        Lowest(m_stream).async_read_some(
            net::buffer(&m_plain[at], m_plain.size() - at),
            [self = Typed(), at](const boost::system::error_code& ec, size_t n) {
                self->m_plain.resize(at + (ec ? 0 : n));
                if ((ec && ec != net::error::eof) || self->m_ended)
                    return self->End();
                const bool whole = self->m_plain.find("\r\n\r\n") != std::string::npos ||
                                   self->m_plain.find("\n\n") != std::string::npos;
                if (!ec && !whole && self->m_plain.size() < kMaxPlainHead)
                    return self->ReadPlainHead();
                self->AnswerPlain();
            });
    }

    void AnswerPlain()
    {
        m_out = m_impl->hooks.plainAnswer(m_plain, m_address);
        if (m_out.empty())
            return End();
        net::async_write(Lowest(m_stream), net::buffer(m_out),
                         [self = Typed()](const boost::system::error_code& ec, size_t) {
                             if (ec)
                                 return self->End();
                             boost::system::error_code ignored;
                             Lowest(self->m_stream).shutdown(tcp::socket::shutdown_send, ignored);
                             self->Drain(0);
                         });
    }

    void Drain(size_t drained)
    {
        m_plain.resize(2048);
        Lowest(m_stream).async_read_some(net::buffer(m_plain),
                                         [self = Typed(), drained](const boost::system::error_code& ec, size_t n) {
                                             if (ec || drained + n >= kMaxDrained)
                                                 return self->End();
                                             self->Drain(drained + n);
                                         });
    }

    // ---- Web requests, one after another on the connection ----
    // A kept connection waits idle for its next request's first byte; from
    // there its head and body come within requestTime, however slowly the
    // bytes trickle in.
    void AwaitRequest()
    {
        if (m_buffer.size() > 0) {
            Expire(m_impl->settings.requestTime);
            return ReadRequest();
        }
        m_stream.async_read_some(m_buffer.prepare(kFirstRead), [self = Typed()](const boost::system::error_code& ec,
                                                                                 size_t n) {
            if (self->m_ended)
                return;
            if (ec || n == 0)
                return self->End();
            self->m_buffer.commit(n);
            self->Expire(self->m_impl->settings.requestTime);
            self->ReadRequest();
        });
    }

    void ReadRequest()
    {
        m_parser.emplace();
        m_parser->header_limit(uint32_t(m_impl->settings.maxHeadBytes));
        m_parser->body_limit(m_impl->settings.maxBodyBytes);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = Typed()](const boost::system::error_code& ec, size_t) { self->Headed(ec); });
    }

    void Headed(const boost::system::error_code& ec)
    {
        if (m_ended)
            return;
        if (ec)
            return Failed(ec);
        m_impl->hooks.requested(m_peer);
        http::request<http::string_body>& request = m_parser->get();
        if (boost::beast::websocket::is_upgrade(request)) {
            if (UpgradeReads(request))
                return Upgrade();
            // An upgrade the websocket side could not read is told so here,
            // with the one version this server speaks.
            HttpResponse refusal;
            refusal.status = 400;
            refusal.headers.emplace_back("Sec-WebSocket-Version", "13");
            return Answer(std::move(refusal), false, false);
        }
        if (m_parser->is_done())
            return Serve();
        if (boost::beast::iequals(request[http::field::expect], "100-continue")) {
            // The peer waits for this before it sends the body, under the
            // same deadline as the head.
            m_out = "HTTP/1.1 100 Continue\r\n\r\n";
            return net::async_write(m_stream, net::buffer(m_out), [self = Typed()](const boost::system::error_code& error,
                                                                                  size_t) {
                if (error || self->m_ended)
                    return self->End();
                self->ReadBody();
            });
        }
        ReadBody();
    }

    // A websocket upgrade of version 13 with a key of 16 bytes in base64.
    static bool UpgradeReads(const http::request<http::string_body>& request)
    {
        return request[http::field::sec_websocket_version] == "13" &&
               IsWebsocketKey(std::string(request[http::field::sec_websocket_key]));
    }

    void ReadBody()
    {
        http::async_read(m_stream, m_buffer, *m_parser, [self = Typed()](const boost::system::error_code& error, size_t) {
            if (self->m_ended)
                return;
            if (error)
                return self->Failed(error);
            self->Serve();
        });
    }

    // A request that does not read: a closed or idle socket just ends; a
    // head or body past its bound, or one that is no HTTP, is told so.
    // A head or body past its bound is told so whatever came after it: a
    // Content-Length past the bound fails with the head alone, when the
    // peer waits for a 100 Continue before it sends its body or sends none,
    // and the parser has taken the head out of the buffer by then.
    void Failed(const boost::system::error_code& ec)
    {
        const bool pastBound = ec == http::error::body_limit || ec == http::error::header_limit;
        if (!pastBound && (ec == http::error::end_of_stream || ec == net::error::eof || m_buffer.size() == 0 ||
                           ec == net::error::operation_aborted))
            return End();
        HttpResponse refusal;
        refusal.status = ec == http::error::body_limit ? 413 : ec == http::error::header_limit ? 431 : 400;
        Answer(std::move(refusal), false, true);
    }

    void Serve()
    {
        http::request<http::string_body>& request = m_parser->get();
        HttpRequest asked;
        asked.method = std::string(request.method_string());
        asked.target = std::string(request.target());
        asked.cookie = std::string(request[http::field::cookie]);
        asked.host = std::string(request[http::field::host]);
        asked.origin = std::string(request[http::field::origin]);
        asked.body = std::move(request.body());
        asked.address = m_address;
        asked.secure = kTls;
        const ForwardedHeaders forwarded{std::string(request["X-Forwarded-For"]),
                                         std::string(request["X-Forwarded-Proto"])};
        const bool keep = request.keep_alive();
        const bool head = request.method() == http::verb::head;
        // Waiting for its answer it is neither idle nor timed: the answer
        // may wait for the account's turn.
        Unexpire();
        // The answer holds the socket: nothing else waits on it meanwhile.
        m_impl->hooks.http(std::move(asked), forwarded,
                           [self = Typed(), keep, head](HttpResponse response) {
                               auto shared = std::make_shared<HttpResponse>(std::move(response));
                               net::post(self->m_stream.get_executor(), [self, shared, keep, head] {
                                   self->Answer(std::move(*shared), keep, head);
                               });
                           });
    }

    void Answer(HttpResponse response, bool keep, bool head)
    {
        if (m_ended)
            return;
        if (response.delay.count() > 0) {
            // The sign-in throttle's wait, holding nothing but this timer.
            const auto delay = response.delay;
            response.delay = {};
            auto shared = std::make_shared<HttpResponse>(std::move(response));
            ++m_deadline;
            m_timer.expires_after(delay);
            m_timer.async_wait([self = Typed(), shared, keep, head](const boost::system::error_code& ec) {
                if (!ec)
                    self->Answer(std::move(*shared), keep, head);
            });
            return;
        }
        keep = keep && !m_impl->stopping;
        m_response.emplace();
        m_response->version(11);
        m_response->result(unsigned(response.status));
        for (const auto& [key, value] : response.headers)
            m_response->insert(key, value);
        // Under TLS the browser is told to come back by https:// alone.
        if (kTls)
            m_response->set(http::field::strict_transport_security, "max-age=31536000");
        m_response->content_length(response.body.size());
        if (!head)
            m_response->body() = std::move(response.body);
        m_response->keep_alive(keep);
        m_serializer.emplace(*m_response);
        WriteAnswer(keep);
    }

    // The answer goes a piece at a time, each under its deadline.
    void WriteAnswer(bool keep)
    {
        Expire(m_impl->settings.writeTime);
        http::async_write_some(m_stream, *m_serializer, [self = Typed(), keep](const boost::system::error_code& ec,
                                                                               size_t) {
            if (ec || self->m_ended)
                return self->End();
            if (!self->m_serializer->is_done())
                return self->WriteAnswer(keep);
            self->m_serializer.reset();
            self->m_response.reset();
            if (!keep)
                return self->Shut();
            self->Expire(self->m_impl->settings.keptTime);
            self->m_impl->hooks.kept(self->m_peer, self->m_address);
            self->AwaitRequest();
        });
    }

    // The connection ends after its last answer: the peer reads the answer
    // whole before the close, what it sent after is read and dropped.
    void Shut()
    {
        boost::system::error_code ignored;
        Lowest(m_stream).shutdown(tcp::socket::shutdown_send, ignored);
        Expire(std::chrono::seconds(2));
        m_plain.clear();
        Drain(0);
    }

    // ---- A websocket: relayed through a socket pair ----
    // The upgrade waits for its turn to be handed on (Hand), under the
    // request's deadline.
    void Upgrade()
    {
        // The upgrade's head as it came, then whatever the peer sent after it.
        std::ostringstream head;
        head << m_parser->get().base();
        m_up = head.str();
        const auto after = m_buffer.data();
        m_up.append(static_cast<const char*>(after.data()), after.size());
        const std::string client = m_impl->hooks.clientAddress
                                       ? m_impl->hooks.clientAddress(m_address, std::string(m_parser->get()["X-Forwarded-For"]))
                                       : m_address;
        m_buffer.consume(m_buffer.size());
        m_parser.reset();
        Expire(m_impl->settings.requestTime);
        m_impl->HandOver(Self(), client);
    }

    void Hand() override
    {
        net::post(m_stream.get_executor(), [self = Typed()] { self->Relay(); });
    }

    void Relay()
    {
        if (m_ended || m_pair)
            return;
        Unexpire();
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return End();
        boost::system::error_code ec;
        m_pair.emplace(m_stream.get_executor());
        m_pair->assign(net::local::stream_protocol(), ends[0], ec);
        if (ec) {
            ::close(ends[0]);
            ::close(ends[1]);
            return End();
        }
        m_impl->hooks.websocket(ends[1], m_address);
        net::async_write(*m_pair, net::buffer(m_up), [self = Typed()](const boost::system::error_code& error, size_t) {
            if (error || self->m_ended)
                return self->End();
            self->m_up.assign(kRelayFirst, '\0');
            self->m_down.assign(kRelayFirst, '\0');
            self->RelayUp();
            self->RelayDown();
        });
    }

    static void Grow(std::string& buffer, size_t filled)
    {
        if (filled == buffer.size() && buffer.size() < kRelayMost)
            buffer.assign(std::min(kRelayMost, buffer.size() * 4), '\0');
    }

    void RelayUp()
    {
        m_stream.async_read_some(net::buffer(m_up), [self = Typed()](const boost::system::error_code& ec, size_t n) {
            if (self->m_ended)
                return;
            if (ec) {
                // The peer is gone: the websocket side reads its end.
                boost::system::error_code ignored;
                self->m_pair->shutdown(net::socket_base::shutdown_send, ignored);
                return;
            }
            net::async_write(*self->m_pair, net::buffer(self->m_up.data(), n),
                             [self, n](const boost::system::error_code& error, size_t) {
                                 if (error || self->m_ended)
                                     return self->End();
                                 Grow(self->m_up, n);
                                 self->RelayUp();
                             });
        });
    }

    void RelayDown()
    {
        m_pair->async_read_some(net::buffer(m_down), [self = Typed()](const boost::system::error_code& ec, size_t n) {
            if (ec || self->m_ended)
                return self->End(); // the websocket side closed its end
            self->WriteAll(self->m_down.data(), n, [self, n](const boost::system::error_code& error) {
                if (error || self->m_ended)
                    return self->End();
                Grow(self->m_down, n);
                self->RelayDown();
            });
        });
    }

    // Aborted (past a deadline), the socket is reset: what it had not sent
    // goes at once rather than waiting in the system for a peer that does
    // not read.
    void End(bool abort = false)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_timer.cancel();
        m_turnTimer.cancel();
        Shaken();
        if (m_waitingShake) {
            m_waitingShake = false;
            m_impl->ForgetHandshake(m_address, this);
        }
        boost::system::error_code ignored;
        if (abort)
            Lowest(m_stream).set_option(net::socket_base::linger(true, 0), ignored);
        Lowest(m_stream).close(ignored);
        if (m_pair)
            m_pair->close(ignored);
        m_impl->hooks.closed(m_peer);
        m_impl->Forget(this);
    }

    Impl* const m_impl;
    Stream m_stream;
    const std::string m_address;
    net::steady_timer m_timer;
    // Its first record's next look, then the end of its handshake's turn.
    net::steady_timer m_turnTimer;
    ListenerSockets::Peer m_peer;
    bool m_ended = false;
    bool m_shaking = false;      // it holds one of its address's handshake turns
    bool m_waitingShake = false; // it waits for one
    boost::beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<http::response<http::string_body>> m_response;
    std::optional<http::serializer<false, http::string_body>> m_serializer;
    uint64_t m_deadline = 0; // the deadline set last (Expire)
    std::string m_plain, m_out;
    std::optional<net::local::stream_protocol::socket> m_pair;
    std::string m_up, m_down;
};

} // namespace

void ListenerSockets::Impl::Accept()
{
    // A socket is accepted as it comes unless the upgrades waiting reach
    // their bound: left in the backlog, it would wait there behind a crowd's,
    // whatever its address.
    if (UpgradesFull()) {
        // Until AcceptAgain, or looked at again in a moment.
        paused = true;
        auto timer = std::make_shared<net::steady_timer>(*acceptStrand, std::chrono::milliseconds(20));
        timer->async_wait([self = this, timer](const boost::system::error_code&) { self->Resume(); });
        return;
    }
    acceptor->async_accept(net::make_strand(io), net::bind_executor(*acceptStrand, [self = this](
                                                                    const boost::system::error_code& ec,
                                                                    tcp::socket socket) {
        if (self->stopping || !self->acceptor->is_open())
            return;
        if (!ec) {
            ++self->accepted;
            if (self->tls)
                self->Begin<net::ssl::stream<tcp::socket>>(std::move(socket));
            else
                self->Begin<tcp::socket>(std::move(socket));
        } else if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space) {
            // Out of files: accepting again at once would spin. The bounds
            // the open-file limit sets should keep this from happening; the
            // log says when it does.
            if (self->outOfFilesSaid.Due("accept"))
                Report::Warning("the server has no file left to accept a connection with (" + ec.message() +
                                "): connections wait in the backlog until some close");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        self->Accept();
    }));
}

template <class Stream> void ListenerSockets::Impl::Begin(tcp::socket socket)
{
    // A program started from this process (a helper, or a test's browser)
    // must not keep the socket open after the server closed it.
    ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec)
        return;
    std::shared_ptr<Socket<Stream>> made;
    if constexpr (std::is_same_v<Stream, tcp::socket>)
        made = std::make_shared<Socket<Stream>>(this, std::move(socket), remote.address().to_string());
    else
        made = std::make_shared<Socket<Stream>>(this, Stream(std::move(socket), *tls),
                                                remote.address().to_string());
    Opened(made);
    made->Arrive();
    net::post(made->Executor(), [made] { made->Start(); });
}

bool IsWebsocketKey(std::string_view key)
{
    const auto digit = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    if (key.size() != 24 || key.substr(22) != "==")
        return false;
    for (size_t i = 0; i < 21; ++i)
        if (!digit(key[i]))
            return false;
    // The 22nd digit's last four bits lie past the 16 bytes: they are zero.
    return std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

ListenerSockets::ListenerSockets(SocketSettings settings, Hooks hooks)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(hooks)))
{
}

ListenerSockets::~ListenerSockets() { Stop(); }

bool ListenerSockets::Start(std::string& error)
{
    Impl& impl = *m_impl;
    try {
        if (!impl.settings.certificateFile.empty() && !impl.settings.keyFile.empty())
            impl.tls = TlsContext(impl.settings);
        const tcp::endpoint endpoint = ListenEndpoint(impl.io, impl.settings.address, impl.settings.port);
        impl.acceptor.emplace(impl.io);
        impl.acceptor->open(endpoint.protocol());
        ::fcntl(impl.acceptor->native_handle(), F_SETFD, FD_CLOEXEC);
        impl.acceptor->set_option(tcp::acceptor::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(1024);
        impl.port = impl.acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        error = "Cannot listen on " + impl.settings.address + ":" + std::to_string(impl.settings.port) + ": " + e.what();
        return false;
    }
    impl.work.emplace(impl.io.get_executor());
    impl.acceptStrand.emplace(net::make_strand(impl.io));
    impl.Accept();
    for (int i = 0; i < Threads(); ++i)
        impl.threads.emplace_back([impl = m_impl.get()] { impl->io.run(); });
    return true;
}

uint16_t ListenerSockets::Port() const { return m_impl->port; }
bool ListenerSockets::Secure() const { return m_impl->tls != nullptr; }

int ListenerSockets::Threads() const
{
    return m_impl->settings.threads > 0 ? m_impl->settings.threads : int(std::max(2u, UsableCpus()));
}

void ListenerSockets::StopAccepting()
{
    m_impl->stopping = true;
    if (!m_impl->acceptStrand)
        return;
    net::post(*m_impl->acceptStrand, [impl = m_impl.get()] {
        boost::system::error_code ignored;
        if (impl->acceptor)
            impl->acceptor->close(ignored);
    });
}

void ListenerSockets::AcceptAgain()
{
    m_impl->HandWaiting();
    if (m_impl->acceptStrand)
        net::post(*m_impl->acceptStrand, [impl = m_impl.get()] { impl->Resume(); });
}

void ListenerSockets::Close(const Peer& peer)
{
    if (std::shared_ptr<void> socket = peer.lock())
        std::static_pointer_cast<SocketBase>(socket)->Close();
}

void ListenerSockets::Stop()
{
    Impl& impl = *m_impl;
    if (impl.threads.empty())
        return;
    StopAccepting();
    std::vector<std::shared_ptr<SocketBase>> open;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        for (const auto& [raw, weak] : impl.open)
            if (auto socket = weak.lock())
                open.push_back(socket);
    }
    for (const auto& socket : open)
        socket->Close();
    open.clear();
    // The closes run, then the loop ends: nothing is left to wait for.
    impl.work.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!impl.io.stopped() && std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(impl.mutex);
            if (impl.open.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    impl.io.stop();
    for (std::thread& thread : impl.threads)
        thread.join();
    impl.threads.clear();
    std::lock_guard<std::mutex> lock(impl.handMutex);
    impl.upgradeLines.clear();
    impl.upgradeTurns.clear();
    impl.upgradesWaiting = 0;
    std::lock_guard<std::mutex> shaking(impl.shakeMutex);
    impl.shakes.clear();
}

uint64_t ListenerSockets::AcceptedCount() const { return m_impl->accepted; }
uint64_t ListenerSockets::HandshakeCount() const { return m_impl->handshakes; }

size_t ListenerSockets::WaitingUpgrades() const
{
    std::lock_guard<std::mutex> lock(m_impl->handMutex);
    return m_impl->upgradesWaiting;
}

} // namespace DataServer
