// The websocket listener of the data server.
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/ConnectionAdmission.h"
#include "dataserver/serve/ListenerSockets.h"
#include "dataserver/serve/PlainHttpAnswer.h"
#include "dataserver/serve/WebRoutes.h"
#include "dataserver/publish/WebSessions.h"
#include "dataserver/store/ServerLog.h"

#include "wire/ServerDeflate.h"
#include "wire/WebsocketWire.h"

#include "core/basics/Report.h"
#include "core/system/UsableCpus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <stdexcept>
#include <thread>

namespace DataServer {

bool IsLoopbackAddress(const std::string& address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    return address == "localhost";
}

std::string FitToOpenFiles(ListenerSettings& settings, uint64_t openFiles)
{
    const uint64_t room = openFiles > 2 * kReservedFiles ? openFiles - kReservedFiles : openFiles / 2;
    // A stranger holds its websocket's files, and as many sockets again may
    // wait for their first request, and as many upgrades for the websocket side.
    const auto need = [&] {
        return kWebsocketFiles * settings.maxConnections + (kWebsocketFiles + 2) * settings.maxStrangers +
               settings.maxKept;
    };
    if (need() <= room)
        return {};
    const ListenerSettings was = settings;
    settings.maxKept = std::max<uint64_t>(1, std::min<uint64_t>(settings.maxKept, room / 4));
    const uint64_t sockets = room - std::min(room, uint64_t(settings.maxKept));
    const uint64_t asked = kWebsocketFiles * settings.maxConnections + (kWebsocketFiles + 2) * settings.maxStrangers;
    if (asked > sockets) {
        settings.maxConnections = std::max<uint64_t>(1, settings.maxConnections * sockets / asked);
        settings.maxStrangers = std::max<uint64_t>(1, settings.maxStrangers * sockets / asked);
    }
    settings.maxStrangersPerAddress = std::min(settings.maxStrangersPerAddress, settings.maxStrangers);
    settings.maxKeptPerAddress = std::min(settings.maxKeptPerAddress, settings.maxKept);
    const auto lowered = [](const char* what, size_t from, size_t to) {
        return from == to ? std::string() : std::string(", ") + what + " " + std::to_string(from) + " to " + std::to_string(to);
    };
    std::string said = lowered("signed-in connections", was.maxConnections, settings.maxConnections) +
                       lowered("connections not signed in", was.maxStrangers, settings.maxStrangers) +
                       lowered("of one address", was.maxStrangersPerAddress, settings.maxStrangersPerAddress) +
                       lowered("kept web connections", was.maxKept, settings.maxKept) +
                       lowered("kept of one address", was.maxKeptPerAddress, settings.maxKeptPerAddress);
    return "the server may keep " + std::to_string(openFiles) + " files open, fewer than its connection bounds need" +
           " (" + std::to_string(kWebsocketFiles) + " a websocket, " + std::to_string(kReservedFiles) +
           " for the rest of the server): it lowers" + said.substr(1) +
           "; raise the open-file limit (LimitNOFILE= of its service) to keep them";
}

namespace {

using PlainConfig = ServerWire::BoundedConfig<websocketpp::config::asio, ServerWire::ServerDeflateSettings>;

// How large replies are deflated: in parallel segments at the fastest level,
// since a reply is sent once and deflating a large one on one core at the
// default level takes far longer than its statement did. Smaller ones take
// the stream's own way.
constexpr size_t kSegmentedFrom = size_t(1) << 20;

// How long a stop waits for peers to finish the closing handshake, and then
// for the requests still running.
constexpr std::chrono::seconds kCloseTime{5};
constexpr std::chrono::seconds kFinishTime{2};

// How often the signed-in connections' sessions are looked at again (and
// at once after every sign-in, which may end an older session of its
// account): an ended session's connection closes within about this.
constexpr std::chrono::milliseconds kSessionLook{500};

// Whether a connection signed in as `as`, living by the program session of
// the token ("" for none), may still be: the session not ended (signed out,
// ended by later sign-ins of its account, expired), and the account there
// under its id with the password and access it signed in with.
bool StillSignedIn(Store& store, const std::string& token, const UserRecord& as)
{
    UserRecord now;
    if (token.empty() || !SessionUser(store, token, 'P', now)) {
        // No session of its own (the store could not record one): the
        // account, and the cookie an older server kept in it if it came
        // with that one.
        if (!store.FindUser(as.name, now) ||
            (!token.empty() && (now.cookieHash.empty() || now.cookieHash != TokenDigest(token))))
            return false;
    }
    return now.id == as.id && now.passwordHash == as.passwordHash && now.access == as.access;
}

constexpr int kDeflateThreads = 4;
constexpr int kDeflateLevel = 1;
// The input of one such segment, one frame: small enough that the first goes
// soon and the peer's inflate keeps pace, large enough that the frames and
// their compressors' start cost little.
constexpr uint64_t kDeflateSegment = uint64_t(1) << 18;

std::shared_ptr<ServerWire::IncomingBudget> MakeBudget(uint64_t limit)
{
    auto budget = std::make_shared<ServerWire::IncomingBudget>();
    budget->limit = limit;
    return budget;
}

struct EngineBase {
    virtual ~EngineBase() = default;
    virtual bool Start(std::string& error) = 0;
    virtual uint16_t Port() const = 0;
    virtual uint64_t AcceptedCount() const = 0;
    virtual uint64_t HandshakeCount() const = 0;
    virtual size_t KeptCount() = 0;
    virtual void WatchSignals() = 0;
    virtual bool Run(bool stopOnSignals) = 0;
    virtual void Stop() = 0;
    virtual bool Stopping() = 0;
};

// One connection: its session and the requests waiting for it, run one at a
// time in arrival order.
struct Connection {
    Connection(ServerCore& core, std::string address, bool deflate)
        : session(core, address), address(std::move(address)), deflate(deflate)
    {
    }
    Session session;
    const std::string address;
    const bool deflate; // its replies (see ListenerSettings::deflateLocal)
    std::mutex mutex;
    std::deque<std::string> waiting;
    // The account a web browser signed in for this connection's greeting
    // stamp; handed to the session before the requests waiting.
    std::optional<std::string> browserSignIn;
    uint64_t waitingBytes = 0;
    bool running = false; // a worker (or a delayed reply) owns the session
    bool closed = false;
    // A stop found it running a request: it closes once that request is
    // answered, so an upload stored just before the stop is told so.
    bool closeAfterRun = false;
    // Set once, under the engine's lock, when the session first signs in.
    std::atomic<bool> signedIn{false};
    int64_t account = -1;
    // What it signed in as and the session it lives by (set with signedIn).
    UserRecord signedInAs;
    std::string sessionToken;
    // Its sign-in's answer has gone: from now on its session is watched
    // (an end never overtakes the answer).
    std::atomic<bool> watched{false};
    uint64_t serial = 0; // the order connections opened in
    std::shared_ptr<boost::asio::steady_timer> signInTimer;
    // The time to send a sign-in ran out while one was waiting or being
    // checked: the connection stays for that check and closes unless it signs in.
    bool lateSignIn = false; // under mutex
    bool unsentSaid = false;  // the log said its replies wait unread (worker only)
    bool heldSaid = false;    // the log said its account's share is taken (worker only)
    uint64_t unsent = 0;      // its bytes not sent yet when last read (under mutex)
    // Of its replies made and not yet read, the bytes charged to its account
    // (under mutex): given back as the peer reads them.
    uint64_t charged = 0;
    // Its inflater's, when the peer compresses: what a message may inflate to.
    std::shared_ptr<ServerWire::InflateAccount> inflate;
};

template <class Config>
class Engine final : public EngineBase {
public:
    using Server = websocketpp::server<Config>;
    using Handle = websocketpp::connection_hdl;
    using Connections = std::map<Handle, std::shared_ptr<Connection>, std::owner_less<Handle>>;

    Engine(ServerCore& core, ListenerSettings settings)
        : m_core(core), m_settings(std::move(settings)), m_pool(size_t(std::max(1, m_settings.workers))),
          m_signInPool(size_t(UsableCpus())),
          m_admission(AdmissionLimits(m_settings),
                      [](const std::string& address, const std::string& why) { Log::TurnedAway(address, why); }),
          m_shares(m_settings.workersPerAccount > 0 ? m_settings.workersPerAccount
                                                    : std::max(1, m_settings.workers / 4)),
          m_held(m_settings.held ? m_settings.held : std::make_shared<HeldBytes>(core.settings().memory.held)),
          m_web(core, ServedWebFolders(m_settings.webFolders)),
          m_webAdmission(m_web, m_shares, WebLimits(m_settings), WebHooks())
    {
        m_web.ChargeTo(m_held);
    }

    ~Engine() override
    {
        StopWatchingSessions();
        m_core.SetBrowserSignInHook(nullptr);
        m_pool.join();
        m_signInPool.join();
    }

    // A websocket handshake: the connection counted as a stranger of its
    // address, or refused (the address's longest-waiting stranger closed
    // instead, where it has one) when the address has too many; strangers
    // pushed out longest past the bound of those are dropped.
    bool Validate(Handle hdl)
    {
        std::shared_ptr<ServerWire::InflateAccount> inflate = ServerWire::TakeNegotiatedAccount();
        // What arrives counts against the budget as it comes, and
        // what a compressed message inflates to as it inflates.
        if (!inflate)
            inflate = std::make_shared<ServerWire::InflateAccount>();
        // Before sign-in a message is a sign-in, and small, also inflated.
        inflate->budget = m_budget;
        inflate->limit = StrangerLimit();
        {
            websocketpp::lib::error_code ec;
            if (auto con = m_server.get_con_from_hdl(hdl, ec))
                con->CountArrivals(inflate);
        }
        std::string address = RemoteAddress(hdl);
        {
            websocketpp::lib::error_code ec;
            if (auto con = m_server.get_con_from_hdl(hdl, ec))
                address = m_admission.ClientAddress(address, con->get_request_header("X-Forwarded-For"));
        }
        ConnectionAdmission::Handshake admitted;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_admission.Requested(hdl);
            if (!m_stopping)
                admitted = m_admission.Handshaken(hdl, address, Idle());
            if (admitted.admitted)
                m_pending[hdl] = Pending{address, std::move(inflate)};
        }
        LookAtStrangersLater();
        const bool evict = admitted.evict, refuse = !admitted.admitted;
        const Handle evicted = admitted.evicted;
        websocketpp::lib::error_code ec;
        if (evict)
            PushOut(evicted, true);
        for (const Handle& dropped : admitted.drop)
            if (auto con = m_server.get_con_from_hdl(dropped, ec)) {
                boost::system::error_code bec;
                con->get_raw_socket().close(bec);
            }
        if (refuse)
            if (auto con = m_server.get_con_from_hdl(hdl, ec))
                con->set_status(websocketpp::http::status_code::service_unavailable);
        return !refuse;
    }

    bool Start(std::string& error) override
    {
        try {
            m_server.clear_access_channels(websocketpp::log::alevel::all);
            m_server.clear_error_channels(websocketpp::log::elevel::all);
            m_server.init_asio();
            // The handshake's bytes were read whole by the sockets' threads
            // before they came here; the bound is theirs (SocketSettings).
            m_server.set_open_handshake_timeout(30000);
            m_server.set_max_message_size(size_t(m_settings.maxMessageBytes));
            ServerWire::IncomingLimit().store(m_settings.maxMessageBytes);
            m_server.set_validate_handler([this](Handle hdl) { return Validate(hdl); });
            // Only upgrades come here; anything else the loop is handed is refused.
            m_server.set_http_handler([this](Handle hdl) {
                Shaken(hdl);
                websocketpp::lib::error_code ec;
                if (auto con = m_server.get_con_from_hdl(hdl, ec))
                    con->set_status(websocketpp::http::status_code::bad_request);
            });
            m_core.SetBrowserSignInHook(
                [this](const std::string& stamp, const std::string& user) { return BrowserSignedIn(stamp, user); });
            m_server.set_open_handler([this](Handle hdl) { Open(hdl); });
            m_server.set_close_handler([this](Handle hdl) { Closed(hdl); });
            m_server.set_fail_handler([this](Handle hdl) { Closed(hdl); });
            m_server.set_message_handler(
                [this](Handle hdl, typename Server::message_ptr message) { Received(hdl, message); });
            m_server.set_pong_handler([this](Handle hdl, std::string) { Answered(hdl); });
        } catch (const std::exception& e) {
            error = "Cannot listen on " + m_settings.address + ":" + std::to_string(m_settings.port) + ": " + e.what();
            return false;
        }
        // The websocket loop has no socket of its own to wait on: it runs
        // until the stop ends it.
        m_work.emplace(m_server.get_io_service().get_executor());
        if (!m_sockets.Start(error))
            return false;
        m_sessionWatch = std::thread([this] { WatchSessions(); });
        return true;
    }

    uint16_t Port() const override { return m_sockets.Port(); }
    uint64_t AcceptedCount() const override { return m_sockets.AcceptedCount(); }
    uint64_t HandshakeCount() const override { return m_sockets.HandshakeCount(); }
    size_t KeptCount() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_admission.KeptCount();
    }

    void WatchSignals() override
    {
        if (m_signals)
            return;
        m_signals = std::make_unique<boost::asio::signal_set>(m_server.get_io_service(), SIGINT, SIGTERM);
        m_signals->async_wait([this](const boost::system::error_code& ec, int) {
            if (!ec)
                Stop();
        });
    }

    bool Run(bool stopOnSignals) override
    {
        if (stopOnSignals)
            WatchSignals();
        m_server.run();
        StopWatchingSessions();
        m_signals.reset();
        m_work.reset();
        m_sockets.Stop();
        // Requests still running have a moment to finish (an upload commits
        // or rolls back whole) before the store closes; past it they are
        // left to end with the process, their peers told the server stops.
        const auto deadline = std::chrono::steady_clock::now() + kFinishTime;
        while (m_jobs > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_jobs > 0) {
            Report::Warning("stopping with " + std::to_string(m_jobs.load()) +
                            " requests still running: they end unfinished with the server");
            return false;
        }
        m_pool.join();
        m_signInPool.join();
        return true;
    }

    void Stop() override
    {
        boost::asio::post(m_server.get_io_service(), [this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping)
                    return;
                m_stopping = true;
            }
            websocketpp::lib::error_code ec;
            m_sockets.StopAccepting();
            for (const auto& [hdl, connection] : Running()) {
                {
                    std::lock_guard<std::mutex> lock(connection->mutex);
                    if (connection->running) {
                        // Its worker closes it after the answer (Work).
                        connection->closeAfterRun = true;
                        continue;
                    }
                }
                CloseStopping(hdl);
            }
            // Sockets that have sent no request yet (a browser opens some
            // ahead of need) are closed too, or a request sent on one later
            // would wait for an answer that never comes; so are those kept
            // between requests.
            for (const ConnectionAdmission::Peer& socket : TakeWaiting())
                m_sockets.Close(socket);
            // Bounded: peers that never finish the closing handshake are
            // dropped, and web requests not answered by then are told the
            // server stops (their answers sent before the loop ends).
            auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(), kCloseTime);
            timer->async_wait([this, timer](const boost::system::error_code&) {
                if (m_webAdmission.Idle()) {
                    m_server.stop();
                    return;
                }
                m_webAdmission.Stop();
                auto last = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(),
                                                                         std::chrono::milliseconds(200));
                last->async_wait([this, last](const boost::system::error_code&) { m_server.stop(); });
            });
            m_stopTimer = timer;
            CheckStopped();
        });
    }

    bool Stopping() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

private:
    std::vector<std::pair<Handle, std::shared_ptr<Connection>>> Running()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_connections.begin(), m_connections.end()};
    }

    void CloseStopping(Handle hdl)
    {
        websocketpp::lib::error_code ec;
        m_server.close(hdl, websocketpp::close::status::going_away, "Server stopping", ec);
    }

    std::vector<ConnectionAdmission::Peer> TakeWaiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ConnectionAdmission::Peer> out = m_admission.TakeArriving(), kept = m_admission.TakeKept();
        out.insert(out.end(), kept.begin(), kept.end());
        return out;
    }

    // Once stopping and every connection is gone and every web request
    // answered, the loop may end.
    void CheckStopped()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping && m_connections.empty() && m_stopTimer && m_webAdmission.Idle())
            m_stopTimer->cancel();
    }

    uint64_t StrangerLimit() const { return std::min(m_settings.maxStrangerMessageBytes, m_settings.maxMessageBytes); }

    // The address of the peer whose bytes the connection's socket pair carries.
    std::string RemoteAddress(Handle hdl)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_peers.find(hdl);
        return found == m_peers.end() ? std::string() : found->second;
    }

    // A websocket upgrade the sockets' threads read: a connection of the
    // websocket loop on the listener's end of its socket pair.
    void Upgraded(int fd, const std::string& address)
    {
        // Closed unless a connection takes it, also when a stop ends the
        // loop before this runs.
        std::shared_ptr<int> owned(new int(fd), [](int* end) {
            if (*end >= 0)
                ::close(*end);
            delete end;
        });
        ++m_unshaken;
        boost::asio::post(m_server.get_io_service(), [this, owned, address] {
            auto con = m_server.get_connection();
            boost::system::error_code bec;
            if (con)
                con->get_raw_socket().assign(boost::asio::ip::tcp::v4(), *owned, bec);
            if (!con || bec) {
                --m_unshaken;
                return;
            }
            *owned = -1;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_peers[con->get_handle()] = address;
                m_unshakenHandles.insert(con->get_handle());
            }
            con->start();
        });
    }

    // A connection handed to the loop was greeted (or ended first): the
    // next socket may be accepted.
    void Shaken(Handle hdl)
    {
        bool fewer = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            fewer = m_unshakenHandles.erase(hdl) > 0;
        }
        if (fewer && --m_unshaken < kMostUnshaken)
            m_sockets.AcceptAgain();
    }

    // Whether the websocket loop has so many connections handed to it and
    // not yet greeted that the upgrades wait meanwhile, each in its client
    // address's line, handed on one of each address in turn. The loop takes
    // a crowd's handshakes one at a time, and a connection's greeting waits
    // behind the handshakes handed to it before: a user's, which sends its
    // sign-in the moment its greeting comes, would otherwise be greeted only
    // once many newer strangers came after it, and be the oldest, with no
    // sign-in yet, when they push one out. So the loop is handed few at a
    // time, and a crowd's lines never hold a user's from another address.
    bool WebsocketsBehind() const { return m_unshaken.load() >= kMostUnshaken; }

    // Closes the stranger chosen to make room (of its address, or of all)
    // once the handlers waiting before this one have run: under a crowd the
    // read of a sign-in that came already may wait behind its handshakes,
    // and the sign-in it brings keeps its connection.
    void PushOut(Handle chosen, bool ofAddress)
    {
        boost::asio::post(m_server.get_io_service(), [this, chosen, ofAddress] {
            Handle evicted;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                evicted = m_admission.Reconsidered(chosen, ofAddress, Idle());
            }
            websocketpp::lib::error_code ec;
            if (!evicted.expired())
                m_server.close(evicted, websocketpp::close::status::try_again_later,
                               "Too many connections waiting to sign in", ec);
        });
    }

    // Strangers let in past a bound during others' turns: once a turn has
    // passed, those past the bounds are pushed out (one look at a time).
    void LookAtStrangersLater()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping || m_strangersLook || !m_admission.StrangersOver())
                return;
            m_strangersLook = true;
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(),
                                                                 m_admission.Limits().strangerTurn);
        timer->async_wait([this, timer](const boost::system::error_code& ec) {
            std::vector<ConnectionAdmission::PastBound> past;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_strangersLook = false;
                if (ec || m_stopping)
                    return;
                past = m_admission.StrangersPastBounds(Idle());
            }
            for (const ConnectionAdmission::PastBound& one : past)
                PushOut(one.peer, one.ofAddress);
            LookAtStrangersLater();
        });
    }

    // Whether a connection not signed in has nothing sent waiting, unread
    // or being answered. Called with m_mutex held.
    ConnectionAdmission::Idle Idle()
    {
        return [this](const ConnectionAdmission::Peer& peer) {
            const auto found = m_connections.find(peer);
            if (found == m_connections.end())
                return true;
            {
                std::lock_guard<std::mutex> lock(found->second->mutex);
                if (found->second->running || !found->second->waiting.empty())
                    return false;
            }
            // A sign-in the peer sent may not have been read yet: while a
            // crowd's handshakes keep the network thread busy, its bytes
            // wait in the socket, and the peer that sent them the moment
            // the greeting came would be pushed out as the oldest. Only a
            // message's frame counts (a ping is no sign-in); the socket is
            // the pair's end, so under TLS too the bytes are plain.
            websocketpp::lib::error_code ec;
            auto con = m_server.get_con_from_hdl(Handle(peer), ec);
            if (!con)
                return true;
            unsigned char first = 0;
            if (::recv(con->get_raw_socket().native_handle(), &first, 1, MSG_PEEK | MSG_DONTWAIT) != 1)
                return true;
            const int opcode = first & 0x0F;
            return opcode != 0x1 && opcode != 0x2;
        };
    }

    void Open(Handle hdl)
    {
        Shaken(hdl);
        const std::string peer = RemoteAddress(hdl);
        std::string address = peer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (auto pending = m_pending.find(hdl); pending != m_pending.end())
                address = pending->second.address;
        }
        websocketpp::lib::error_code ec;
        auto con = m_server.get_con_from_hdl(hdl, ec);
        if (!con)
            return;
        // Before sign-in a message is a sign-in, and small.
        con->set_max_message_size(size_t(StrangerLimit()));
        const bool deflate = m_settings.deflateLocal || !IsLoopbackAddress(peer);
        auto connection = std::make_shared<Connection>(m_core, address, deflate);
        Handle evicted;
        bool evict = false;
        std::string greeting = connection->session.Greeting();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            connection->serial = ++m_serial;
            m_connections[hdl] = connection;
            m_stamps[connection->session.LoginStamp()] = hdl;
            if (auto pending = m_pending.find(hdl); pending != m_pending.end()) {
                connection->inflate = std::move(pending->second.inflate);
                m_pending.erase(pending);
            }
            evict = m_admission.Opened(hdl, address, connection->serial, Idle(), evicted);
        }
        if (evict)
            PushOut(evicted, false);
        LookAtStrangersLater();
        auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(), m_settings.signInTime);
        connection->signInTimer = timer;
        std::weak_ptr<Connection> weak = connection;
        timer->async_wait([this, hdl, weak](const boost::system::error_code& error) {
            std::shared_ptr<Connection> waiting = weak.lock();
            if (error || !waiting || waiting->signedIn)
                return;
            {
                // A sign-in that came in time is checked to its end; the
                // worker closes the connection after it if it is refused.
                std::lock_guard<std::mutex> lock(waiting->mutex);
                if (waiting->running || !waiting->waiting.empty()) {
                    waiting->lateSignIn = true;
                    return;
                }
            }
            CloseLate(hdl);
        });
        Send(hdl, std::move(greeting), connection->deflate, ec);
        // A program's client answers a ping by itself, as every websocket
        // peer must; a socket opened only to take a place never does.
        m_server.ping(hdl, std::to_string(connection->serial), ec);
    }

    // It answered the ping sent after its greeting: a client that reads what
    // it is sent (a program on its Login page), not one of a crowd that
    // opens sockets and never reads them.
    void Answered(Handle hdl)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_admission.Answered(hdl);
    }

    // A browser signed in with a greeting's stamp: that connection's session
    // takes the sign-in in its turn on a worker.
    bool BrowserSignedIn(const std::string& stamp, const std::string& user)
    {
        Handle hdl;
        std::shared_ptr<Connection> connection;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_stamps.find(stamp);
            if (stamp.empty() || it == m_stamps.end())
                return false;
            hdl = it->second;
            m_stamps.erase(it);
            auto found = m_connections.find(hdl);
            if (found == m_connections.end())
                return false;
            connection = found->second;
        }
        bool start = false;
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            if (connection->closed || connection->session.SignedIn())
                return false;
            connection->browserSignIn = user;
            start = !connection->running;
            connection->running = true;
        }
        if (start)
            Post(m_pool, [this, hdl, connection] { Work(hdl, connection); });
        return true;
    }

    // A new socket, before it has sent a request (or, with TLS, finished
    // its handshake): at most maxStrangersPerAddress from one address and
    // maxStrangers in all wait so, the one waiting longest making room once
    // it has waited a moment, so sockets left half-open cannot use up
    // the server's files and a crowd's sockets on their way to a request
    // are not closed under it.
    void Accepted(const ConnectionAdmission::Peer& socket, const std::string& address)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_admission.Arrived(socket, address, std::chrono::steady_clock::now());
        }
        CloseArrivingPastBounds();
    }

    // A web connection answered and kept for its next request: past the
    // bounds of those kept, the one kept longest closes.
    void Kept(const ConnectionAdmission::Peer& socket, const std::string& address)
    {
        std::vector<ConnectionAdmission::Peer> close;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_stopping)
                close = m_admission.Kept(socket, address);
        }
        for (const ConnectionAdmission::Peer& victim : close)
            m_sockets.Close(victim);
    }

    void SocketRequested(const ConnectionAdmission::Peer& socket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_admission.Requested(socket);
    }

    void SocketClosed(const ConnectionAdmission::Peer& socket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_admission.Closed(socket);
    }

    static SocketSettings SocketsOf(const ListenerSettings& settings)
    {
        SocketSettings sockets;
        sockets.address = settings.address;
        sockets.port = settings.port;
        sockets.certificateFile = settings.certificateFile;
        sockets.keyFile = settings.keyFile;
        sockets.threads = settings.networkThreads;
        sockets.keptTime = settings.keptTime;
        sockets.maxWaitingUpgrades = settings.maxStrangers;
        sockets.requestTime = settings.requestTime;
        sockets.writeTime = settings.writeTime;
        return sockets;
    }

    ListenerSockets::Hooks SocketHooks()
    {
        ListenerSockets::Hooks hooks;
        hooks.arrived = [this](const ConnectionAdmission::Peer& socket, const std::string& address) {
            Accepted(socket, address);
        };
        hooks.requested = [this](const ConnectionAdmission::Peer& socket) { SocketRequested(socket); };
        hooks.kept = [this](const ConnectionAdmission::Peer& socket, const std::string& address) {
            Kept(socket, address);
        };
        hooks.closed = [this](const ConnectionAdmission::Peer& socket) { SocketClosed(socket); };
        hooks.http = [this](HttpRequest request, const ForwardedHeaders& forwarded,
                            std::function<void(HttpResponse)> answer) {
            Http(std::move(request), forwarded, std::move(answer));
        };
        hooks.websocket = [this](int fd, const std::string& address) { Upgraded(fd, address); };
        hooks.acceptLater = [this] { return WebsocketsBehind(); };
        hooks.clientAddress = [this](const std::string& peer, const std::string& forwardedFor) {
            return m_admission.ClientAddress(peer, forwardedFor); // reads only its settings
        };
        if (!m_settings.certificateFile.empty() && !m_settings.keyFile.empty())
            hooks.plainAnswer = [this](const std::string& head, const std::string& address) {
                return PlainAnswer(head, address);
            };
        return hooks;
    }

    // Closes the sockets that have sent no request past the bounds (see
    // ConnectionAdmission::ArrivingPastBounds); when sockets past a bound
    // are too young to close yet, looks again once they have waited long
    // enough.
    void CloseArrivingPastBounds()
    {
        ConnectionAdmission::Closing closing;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            closing = m_admission.ArrivingPastBounds(std::chrono::steady_clock::now());
            closing.lookAgain = closing.lookAgain && !m_stopping;
        }
        for (const ConnectionAdmission::Peer& victim : closing.close)
            m_sockets.Close(victim);
        if (closing.lookAgain) {
            auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(),
                                                                     m_admission.Limits().arrivingGrace);
            timer->async_wait([this, timer](const boost::system::error_code& ec) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_admission.LookedAgain();
                    if (ec || m_stopping)
                        return;
                }
                CloseArrivingPastBounds();
            });
        }
    }

    static ConnectionLimits AdmissionLimits(const ListenerSettings& settings)
    {
        ConnectionLimits limits;
        limits.maxConnections = settings.maxConnections;
        limits.maxConnectionsPerAccount = settings.maxConnectionsPerAccount;
        limits.maxStrangers = settings.maxStrangers;
        limits.maxStrangersPerAddress = settings.maxStrangersPerAddress;
        limits.maxWaitingRequests = settings.maxWaitingRequests;
        limits.maxWaitingBytes = settings.maxWaitingBytes;
        limits.maxUnsentBytes = settings.maxUnsentBytes;
        limits.maxUnsentBytesAll = settings.maxUnsentBytesAll;
        limits.trustedProxies = settings.trustedProxies;
        limits.maxKeptPerAddress = settings.maxKeptPerAddress;
        limits.maxKept = settings.maxKept;
        return limits;
    }

    static WebAdmissionLimits WebLimits(const ListenerSettings& settings)
    {
        WebAdmissionLimits limits;
        limits.maxConnections = settings.maxConnections;
        limits.maxStrangersPerAddress = settings.maxStrangersPerAddress;
        limits.maxStrangers = settings.maxStrangers;
        limits.maxWaitingAnswers = std::max<size_t>(settings.maxConnections * 16, 64);
        return limits;
    }

    WebAdmission::Hooks WebHooks()
    {
        WebAdmission::Hooks hooks;
        hooks.workers = [this](WebAdmission::Job job) { Post(m_pool, std::move(job)); };
        hooks.signIn = [this](WebAdmission::Job job) { Post(m_signInPool, std::move(job)); };
        hooks.signedConnections = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_admission.Signed();
        };
        hooks.turnedAway = [this](const std::string& address, const std::string& why) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_admission.TurnedAway(address, why);
        };
        return hooks;
    }

    // A job on one of the pools, counted until it ends, so that a stop knows
    // whether any is still running.
    void Post(boost::asio::thread_pool& pool, std::function<void()> job)
    {
        ++m_jobs;
        boost::asio::post(pool, [this, job = std::move(job)] {
            job();
            --m_jobs;
        });
    }

    // A web request: admitted (or turned away) by the web side's own layer,
    // answered by the sockets' threads once it is made.
    void Http(HttpRequest request, const ForwardedHeaders& forwarded, std::function<void(HttpResponse)> answer)
    {
        const std::string peer = request.address;
        request.address = m_admission.ClientAddress(peer, forwarded.client);
        request.secure = request.secure || m_admission.ClientOverTls(peer, forwarded.proto);
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stopping;
        }
        const auto sent = [this, answer = std::move(answer)](HttpResponse response) {
            answer(std::move(response));
            boost::asio::post(m_server.get_io_service(), [this] { CheckStopped(); });
        };
        if (stopping) {
            HttpResponse busy;
            busy.status = 503;
            busy.body = "The server is stopping: try again in a moment.\n";
            sent(std::move(busy));
            return;
        }
        m_webAdmission.Serve(request, sent);
    }

    // A plain http:// (or ws://) request on the TLS port: a user who typed
    // the wrong scheme is told the right address in plain text, never the
    // bare reset a failed handshake gives; anything but a request line gets
    // nothing. The text names nothing of the request but a valid host.
    std::string PlainAnswer(const std::string& head, const std::string& address)
    {
        std::string answer = PlainHttpAnswer(head, m_sockets.Port());
        if (!answer.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_admission.PlainRequestDue(address))
                Log::TurnedAway(address, "sent a plain http:// request to this https:// server");
        }
        return answer;
    }

    void Closed(Handle hdl)
    {
        Shaken(hdl);
        std::shared_ptr<Connection> connection;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_admission.Closed(hdl);
            m_pending.erase(hdl);
            m_peers.erase(hdl);
            auto it = m_connections.find(hdl);
            if (it == m_connections.end())
                return;
            connection = it->second;
            m_connections.erase(it);
            auto stamp = m_stamps.find(connection->session.LoginStamp());
            if (stamp != m_stamps.end() && !stamp->second.owner_before(hdl) && !hdl.owner_before(stamp->second))
                m_stamps.erase(stamp);
        }
        if (connection->signInTimer)
            connection->signInTimer->cancel();
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            connection->closed = true;
            connection->waiting.clear();
            Free(*connection, connection->waitingBytes);
            connection->waitingBytes = 0;
            // Its replies will never be read now.
            connection->unsent = 0;
            ReadBack(*connection, true);
        }
        if (connection->inflate)
            connection->inflate->Release();
        // Ended by the server for a message past its bounds: the peer's
        // program says the connection closed, the log says why.
        {
            websocketpp::lib::error_code ec;
            auto con = m_server.get_con_from_hdl(hdl, ec);
            if (con && connection->signedIn &&
                con->get_local_close_code() == websocketpp::close::status::message_too_big)
                Log::ConnectionEnded(connection->session.UserName(), connection->address,
                                     "a message passed the server's bounds (" +
                                         std::to_string(m_settings.maxMessageBytes >> 20) + " MiB one message, " +
                                         std::to_string(m_settings.maxWaitingBytes >> 20) +
                                         " MiB waiting on a connection, " +
                                         std::to_string(m_settings.maxWaitingBytesAll >> 20) +
                                         " MiB on all connections, " + std::to_string(IncomingShareBytes() >> 20) +
                                         " MiB for one account)");
        }
        CheckStopped();
    }

    // The connection's session has signed in: from now on it counts against
    // maxConnections, takes messages of any allowed size and has no deadline.
    void Promote(Handle hdl, Connection& connection)
    {
        bool full = false;
        Handle ended;
        std::shared_ptr<Connection> endedConnection;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (connection.signedIn || !m_connections.count(hdl))
                return;
            full = !m_admission.SignedIn(hdl, connection.session.AccountId(), ended);
            if (!full) {
                connection.account = connection.session.AccountId();
                connection.signedInAs = connection.session.User();
                connection.sessionToken = connection.session.SessionToken();
                connection.signedIn = true;
            }
            if (auto found = m_connections.find(ended); !ended.expired() && found != m_connections.end())
                endedConnection = found->second;
        }
        websocketpp::lib::error_code ec;
        if (full) {
            m_server.close(hdl, websocketpp::close::status::try_again_later, "The server has no room", ec);
            return;
        }
        if (endedConnection)
            EndSignedIn(ended, *endedConnection,
                        "its account signed in on more connections than one account may hold (" +
                            std::to_string(m_admission.AccountShare()) + "): the one signed in longest closes",
                        "Signed out: this account signed in on more connections than it may hold");
        const size_t limit = size_t(m_settings.maxMessageBytes);
        if (connection.inflate) {
            connection.inflate->limit = limit;
            connection.inflate->SetShare(IncomingShare(connection.account));
        }
        std::shared_ptr<boost::asio::steady_timer> timer = connection.signInTimer;
        boost::asio::post(m_server.get_io_service(), [this, hdl, limit, timer] {
            if (timer)
                timer->cancel();
            websocketpp::lib::error_code error;
            if (auto con = m_server.get_con_from_hdl(hdl, error))
                con->set_max_message_size(limit);
        });
    }

    // A signed-in connection the server ends: it runs no further request,
    // and its peer is told why as it closes.
    void EndSignedIn(Handle hdl, Connection& connection, const std::string& why, std::string told)
    {
        {
            std::lock_guard<std::mutex> lock(connection.mutex);
            if (connection.closed)
                return;
            connection.closed = true;
        }
        Log::ConnectionEnded(connection.signedInAs.name, connection.address, why);
        boost::asio::post(m_server.get_io_service(), [this, hdl, told = std::move(told)] {
            websocketpp::lib::error_code ec;
            m_server.close(hdl, websocketpp::close::status::policy_violation, told, ec);
        });
    }

    // The sessions' watch: every kSessionLook, or sooner when woken, the
    // signed-in connections whose session ended close.
    void WatchSessions()
    {
        std::unique_lock<std::mutex> lock(m_watchMutex);
        while (!m_watchStop) {
            m_watchWake.wait_for(lock, kSessionLook, [this] { return m_watchStop || m_watchSoon; });
            if (m_watchStop)
                return;
            m_watchSoon = false;
            lock.unlock();
            EndEndedSessions();
            lock.lock();
        }
    }
    // The connection's sign-in has been answered: its session is watched
    // from now on, and the watch looks at once (the sign-in may have ended
    // an older session of its account).
    void Watch(Connection& connection)
    {
        connection.watched = true;
        WatchSoon();
    }
    void WatchSoon()
    {
        {
            std::lock_guard<std::mutex> lock(m_watchMutex);
            m_watchSoon = true;
        }
        m_watchWake.notify_one();
    }
    void StopWatchingSessions()
    {
        {
            std::lock_guard<std::mutex> lock(m_watchMutex);
            m_watchStop = true;
        }
        m_watchWake.notify_one();
        if (m_sessionWatch.joinable())
            m_sessionWatch.join();
    }

    // A store that cannot be reached ends no session: the connections stay
    // for when it is back, as their requests do.
    void EndEndedSessions()
    {
        std::vector<std::pair<Handle, std::shared_ptr<Connection>>> live;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            for (const auto& [hdl, connection] : m_connections)
                if (connection->signedIn && connection->watched)
                    live.emplace_back(hdl, connection);
        }
        Store& store = m_core.store();
        store.TakeUnavailable();
        for (const auto& [hdl, connection] : live) {
            {
                std::lock_guard<std::mutex> lock(connection->mutex);
                if (connection->closed)
                    continue;
            }
            const bool holds = StillSignedIn(store, connection->sessionToken, connection->signedInAs);
            if (store.Unreachable()) {
                store.TakeUnavailable();
                return;
            }
            if (!holds)
                EndSignedIn(hdl, *connection,
                            "its session ended (signed out, ended by later sign-ins of its account, or the account "
                            "removed, renamed or its password or access changed)",
                            "Signed out: the session ended");
        }
    }

    // What one account may hold of the incoming messages of all
    // connections: a quarter, as of the workers, and room for two of the
    // largest messages, so that a user's own large upload still goes.
    uint64_t IncomingShareBytes() const
    {
        return std::max(m_settings.maxWaitingBytesAll / 4, 2 * m_settings.maxMessageBytes + 2);
    }
    std::shared_ptr<ServerWire::IncomingBudget> IncomingShare(int64_t account)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<ServerWire::IncomingBudget>& share = m_incomingShares[account];
        if (!share)
            share = MakeBudget(IncomingShareBytes());
        return share;
    }
    // A connection's incoming bytes held or given back, in the budget of all
    // connections and its account's share of it.
    bool Hold(Connection& connection, uint64_t n)
    {
        return connection.inflate ? connection.inflate->Hold(n) : m_budget->Take(n);
    }
    void Free(Connection& connection, uint64_t n)
    {
        if (connection.inflate)
            connection.inflate->Free(n);
        else
            m_budget->Give(n);
    }

    // Work goes to the sign-in threads until the session signs in.
    void Schedule(Handle hdl, std::shared_ptr<Connection> connection)
    {
        Post(connection->signedIn ? m_pool : m_signInPool, [this, hdl, connection] { Work(hdl, connection); });
    }

    std::shared_ptr<Connection> Find(Handle hdl)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_connections.find(hdl);
        return it == m_connections.end() ? nullptr : it->second;
    }

    void Received(Handle hdl, typename Server::message_ptr message)
    {
        std::shared_ptr<Connection> connection = Find(hdl);
        if (!connection)
            return;
        // The message was counted in the budget as it arrived (and, when
        // compressed, as it inflated): from here its own size is counted.
        uint64_t counted = connection->inflate ? connection->inflate->HandOver() : 0;
        const bool binary = message->get_opcode() == websocketpp::frame::opcode::binary;
        const uint64_t size = message->get_raw_payload().size() + (binary ? 0 : 1); // with the text mark
        if (counted > size) {
            Free(*connection, counted - size);
            counted = size;
        }
        if (!connection->signedIn && message->get_raw_payload().size() > StrangerLimit()) {
            Free(*connection, counted);
            websocketpp::lib::error_code ec;
            m_server.close(hdl, websocketpp::close::status::message_too_big, "Sign in first", ec);
            return;
        }
        std::string payload = std::move(message->get_raw_payload());
        if (!binary)
            payload.insert(0, 1, '\x01'); // the text mark: see Work
        bool start = false, refuse = false;
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            // Bounded per connection and across all of them: one more
            // past either ends this connection rather than growing the server.
            if (!m_admission.RequestFits(connection->waiting.size(), connection->waitingBytes, payload.size()) ||
                !Hold(*connection, payload.size() - std::min<uint64_t>(counted, payload.size()))) {
                refuse = true;
                Free(*connection, counted);
            } else {
                connection->waitingBytes += payload.size();
                connection->waiting.push_back(std::move(payload));
                start = !connection->running;
                connection->running = connection->running || start;
            }
        }
        if (refuse) {
            websocketpp::lib::error_code ec;
            m_server.close(hdl, websocketpp::close::status::policy_violation, "Too many requests waiting", ec);
            return;
        }
        if (start)
            Schedule(hdl, connection);
    }

    // The account a browser signed this connection in to, once.
    std::optional<std::string> TakeBrowserSignIn(Connection& connection)
    {
        std::optional<std::string> user;
        std::lock_guard<std::mutex> lock(connection.mutex);
        user.swap(connection.browserSignIn);
        return user;
    }

    // The connection's next waiting request, taken off its queue; false, and
    // the connection no longer running, when it is closed or has none.
    bool TakeRequest(Connection& connection, std::string& payload)
    {
        std::lock_guard<std::mutex> lock(connection.mutex);
        if (connection.closed || connection.waiting.empty()) {
            connection.running = false;
            return false;
        }
        payload = std::move(connection.waiting.front());
        connection.waiting.pop_front();
        connection.waitingBytes -= std::min<uint64_t>(connection.waitingBytes, payload.size());
        Free(connection, payload.size());
        return true;
    }

    // The connection's requests looked at again after `wait`, holding no worker meanwhile.
    void ScheduleLater(Handle hdl, const std::shared_ptr<Connection>& connection, std::chrono::milliseconds wait)
    {
        auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(), wait);
        timer->async_wait([this, hdl, connection, timer](const boost::system::error_code&) { Schedule(hdl, connection); });
    }

    // Runs the connection's waiting requests in order on a worker; turn: it
    // holds a turn of its account's share, handed on by another request.
    void Work(Handle hdl, std::shared_ptr<Connection> connection, bool turn = false)
    {
        // A turn held and not used goes to the account's next request.
        const auto giveBack = [&] {
            if (turn)
                m_shares.Release(connection->account);
            turn = false;
        };
        while (true) {
            if (const std::optional<std::string> browserUser = TakeBrowserSignIn(*connection)) {
                Reply reply = connection->session.BrowserSignedIn(*browserUser);
                Deliver(hdl, *connection, reply);
                // Signed in from the browser: its later requests run on the workers.
                if (!connection->signedIn && connection->session.SignedIn()) {
                    Promote(hdl, *connection);
                    Watch(*connection);
                    Schedule(hdl, connection);
                    return;
                }
                continue;
            }
            const bool signedIn = connection->signedIn;
            bool late = false, stopping = false;
            {
                std::lock_guard<std::mutex> lock(connection->mutex);
                late = !signedIn && connection->lateSignIn;
                // Stopping, the requests after the one answered wait no more.
                stopping = connection->closeAfterRun && !connection->closed;
                if (connection->closed || connection->waiting.empty() || late || stopping) {
                    connection->running = false;
                    if (!late && !stopping) {
                        giveBack();
                        return;
                    }
                }
            }
            if (stopping) {
                giveBack();
                CloseStopping(hdl);
                return;
            }
            if (late) {
                CloseLate(hdl);
                return;
            }
            if (signedIn && Unread(hdl, *connection)) {
                // Looked at again in a moment, holding no worker and no
                // turn; the connection stays running, so what arrives waits behind.
                giveBack();
                ScheduleLater(hdl, connection, std::chrono::milliseconds(50));
                return;
            }
            // A turn of its account's share, or a wait for one holding no worker.
            if (signedIn && !turn &&
                !m_shares.Take(connection->account, [this, hdl, connection] {
                    Post(m_pool, [this, hdl, connection] { Work(hdl, connection, true); });
                }))
                return;
            turn = false; // held until the request below is answered
            // What its reply may hold, charged to the account before it is made.
            uint64_t room = 0;
            if (signedIn && !ChargeReply(*connection, room)) {
                m_shares.Release(connection->account);
                ScheduleLater(hdl, connection, std::chrono::milliseconds(50));
                return;
            }
            std::string payload;
            if (!TakeRequest(*connection, payload)) {
                if (signedIn) {
                    m_held->Settle(connection->account, room, 0);
                    m_shares.Release(connection->account);
                }
                if (StopsAfterRun(*connection))
                    CloseStopping(hdl);
                return;
            }
            const bool binary = payload.empty() || payload[0] != '\x01';
            const std::string_view body = binary ? std::string_view(payload) : std::string_view(payload).substr(1);
            connection->session.SetReplyRoom(room);
            Reply reply = connection->session.Handle(body, binary);
            payload.clear();
            payload.shrink_to_fit();
            if (signedIn) {
                Charged(*connection, room, ReplyBytes(reply));
                m_shares.Release(connection->account);
            }
            const bool promoted = !signedIn && connection->session.SignedIn();
            if (promoted)
                Promote(hdl, *connection);
            // Refused after the time to sign in ran out: the answer goes, then
            // the connection, so refused sign-ins never hold it.
            const bool refusedLate = !signedIn && !promoted && LateSignIn(*connection);
            if (reply.delay.count() > 0) {
                // The answer waits without holding a worker; the connection's
                // later requests wait behind it.
                auto timer = std::make_shared<boost::asio::steady_timer>(m_server.get_io_service(), reply.delay);
                timer->async_wait(
                    [this, hdl, connection, timer, reply, refusedLate, promoted](const boost::system::error_code&) mutable {
                        Deliver(hdl, *connection, reply);
                        if (promoted)
                            Watch(*connection);
                        if (refusedLate)
                            CloseLate(hdl);
                        else
                            Schedule(hdl, connection);
                    });
                return;
            }
            Deliver(hdl, *connection, reply);
            if (refusedLate) {
                {
                    std::lock_guard<std::mutex> lock(connection->mutex);
                    connection->running = false;
                }
                CloseLate(hdl);
                return;
            }
            if (promoted) {
                Watch(*connection);
                // Its later requests run on the workers, not the sign-in threads.
                Schedule(hdl, connection);
                return;
            }
        }
    }

    // Whether the connection's replies wait unread past the bounds (its own,
    // or, while it has any, those of all connections together). Called by
    // the connection's worker before a request, no other thread sending on it.
    bool Unread(Handle hdl, Connection& connection)
    {
        // The layer counts the bytes not sent yet without a lock of its own
        // that anyone else can take: they are read on the network thread,
        // for a connection only while no worker sends on it (its own, whose
        // worker waits here, and those not running a request; the others'
        // counts are those they had when last read so).
        struct Counted {
            std::promise<std::pair<uint64_t, uint64_t>> done;
        };
        // A loop that no longer runs (the server stops) holds nothing back.
        if (m_server.get_io_service().stopped())
            return false;
        auto counted = std::make_shared<Counted>();
        std::future<std::pair<uint64_t, uint64_t>> result = counted->done.get_future();
        boost::asio::post(m_server.get_io_service(), [this, hdl, counted] { counted->done.set_value(UnsentNow(hdl)); });
        if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
            return false;
        const auto [unsent, all] = result.get();
        const bool over = m_admission.UnsentOver(unsent, all);
        // Once a minute for the account, however many of its connections wait.
        if (over && !connection.unsentSaid && m_unreadSaid.Due("unread " + std::to_string(connection.account)))
            Log::RepliesUnread(connection.session.UserName(), connection.address, unsent);
        connection.unsentSaid = over;
        return over;
    }

    // The room of the connection's next reply, taken of its account's share
    // of the held bytes: as much as a statement may read, at least a quarter
    // of that; false, nothing taken, while the share (or the server's bound)
    // is held by its replies not yet read and those being made, which the
    // log says once a minute for the account.
    bool ChargeReply(Connection& connection, uint64_t& room)
    {
        std::string why;
        const uint64_t want = std::min(m_core.settings().limits.maxBytes, m_held->Share());
        room = m_held->Take(connection.account, want, std::max<uint64_t>(want / 4, 1), why);
        if (room == 0 && !connection.heldSaid && m_unreadSaid.Due("held " + std::to_string(connection.account)))
            Report::Warning("replies unread: user " + Log::Quoted(connection.session.UserName()) + " at " +
                            connection.address + ": its next request waits until its peers read, as " + why);
        connection.heldSaid = room == 0;
        return room > 0;
    }

    // The reply made holds bytes in place of the room taken for it, until
    // the peer has read them.
    void Charged(Connection& connection, uint64_t room, uint64_t bytes)
    {
        m_held->Settle(connection.account, room, bytes);
        std::lock_guard<std::mutex> lock(connection.mutex);
        connection.charged += bytes;
    }

    static uint64_t ReplyBytes(const Reply& reply)
    {
        uint64_t bytes = reply.payload.size();
        for (const std::string& fragment : reply.fragments)
            bytes += fragment.size();
        return bytes;
    }

    // Network thread: what a connection's peer has read of the replies
    // charged to its account goes back to the account (under its mutex).
    // The layer counts a message as sent once it hands it to the socket,
    // whose write of it may still wait for the peer: while the socket takes
    // no more, nothing is taken as read.
    void ReadBack(Connection& connection, bool writable)
    {
        if (writable && connection.charged > connection.unsent) {
            m_held->Give(connection.account, connection.charged - connection.unsent);
            connection.charged = connection.unsent;
        }
    }

    // Whether the connection's socket takes more bytes now.
    template <class Con> static bool Writable(Con& con)
    {
        pollfd out{con.get_raw_socket().native_handle(), POLLOUT, 0};
        return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
    }

    // Network thread: the bytes the connection has not sent yet, and those of
    // all connections (see Unread).
    std::pair<uint64_t, uint64_t> UnsentNow(Handle hdl)
    {
        std::vector<std::pair<Handle, std::shared_ptr<Connection>>> all;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            all.assign(m_connections.begin(), m_connections.end());
        }
        uint64_t own = 0, total = 0;
        for (const auto& [other, connection] : all) {
            const bool mine = !other.owner_before(hdl) && !hdl.owner_before(other);
            std::lock_guard<std::mutex> lock(connection->mutex);
            if (mine || !connection->running) {
                websocketpp::lib::error_code ec;
                auto con = m_server.get_con_from_hdl(other, ec);
                connection->unsent = ec || !con ? 0 : con->get_buffered_amount();
                ReadBack(*connection, !con || Writable(*con));
            }
            total += connection->unsent;
            if (mine)
                own = connection->unsent;
        }
        return {own, total};
    }

    // Whether a stop left the connection to close after its running
    // request (it runs no more now).
    static bool StopsAfterRun(Connection& connection)
    {
        std::lock_guard<std::mutex> lock(connection.mutex);
        return connection.closeAfterRun && !connection.closed;
    }

    static bool LateSignIn(Connection& connection)
    {
        std::lock_guard<std::mutex> lock(connection.mutex);
        return connection.lateSignIn;
    }

    void CloseLate(Handle hdl)
    {
        websocketpp::lib::error_code ec;
        m_server.close(hdl, websocketpp::close::status::policy_violation, "Not signed in in time", ec);
    }

    void Deliver(Handle hdl, const Connection& connection, Reply& reply)
    {
        websocketpp::lib::error_code ec;
        if (!reply.payload.empty())
            Send(hdl, std::move(reply.payload), connection.deflate, ec);
        else if (!reply.fragments.empty())
            SendFragments(hdl, reply.fragments, ec);
        // What the reply was made from goes now that it is on its way.
        reply.keep.reset();
        if (reply.close)
            m_server.close(hdl, websocketpp::close::status::normal, "Closing Connection", ec);
    }

    // A reply goes by the program's own rule for its messages: in one piece
    // up to the one-piece size (deflated when asked), above it in fragments
    // that are not deflated. The payload becomes the message's without a copy.
    void Send(Handle hdl, std::string payload, bool deflate, websocketpp::lib::error_code& ec)
    {
        auto con = m_server.get_con_from_hdl(hdl, ec);
        if (ec || !con)
            return;
        const uint64_t onePiece = m_core.settings().onePieceBytes;
        if (payload.size() <= onePiece) {
            if (deflate && payload.size() >= kSegmentedFrom) {
                SendDeflatedPieces(*con, payload, ec);
                return;
            }
            auto message = con->get_message(websocketpp::frame::opcode::binary, 0);
            message->get_raw_payload().swap(payload);
            message->set_compressed(deflate);
            if (!deflate)
                Framed(*message, websocketpp::frame::opcode::binary, true);
            ec = con->send(message);
            return;
        }
        const size_t step = size_t(onePiece) + 1; // the first piece carries "BS=" too
        for (size_t start = 0; start < payload.size() && !ec; start += step) {
            const size_t length = std::min(step, payload.size() - start);
            auto message = con->get_message(start == 0 ? websocketpp::frame::opcode::binary
                                                       : websocketpp::frame::opcode::continuation,
                                            length);
            std::string& piece = message->get_raw_payload();
            piece.reserve(length);
            ServerWire::TakePagesAtOnce(piece.data(), piece.capacity());
            piece.assign(payload, start, length);
            message->set_compressed(false);
            Framed(*message, start == 0 ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::continuation,
                   start + length == payload.size());
            ec = con->send(message);
        }
    }

    // A large reply deflated in segments on parallel threads, each segment
    // a frame of one compressed message sent as soon as it and those before
    // it are done: the peer inflates the first while the later ones still
    // compress. Joined, the frames are the message's one deflate stream, as
    // permessage-deflate lets any message go in fragments, so every peer
    // that inflates compressed messages reads it whole.
    template <class Con> void SendDeflatedPieces(Con& con, const std::string& payload, websocketpp::lib::error_code& ec)
    {
        bool first = true;
        DeflateRawPieces(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), kDeflateThreads,
                         kDeflateLevel, kDeflateSegment, [&](std::string& piece, bool last) {
                             // The receiver puts the message's closing 00 00 FF FF back.
                             if (last)
                                 piece.resize(piece.size() - 4);
                             const auto op = first ? websocketpp::frame::opcode::binary
                                                   : websocketpp::frame::opcode::continuation;
                             auto message = con.get_message(op, 0);
                             message->get_raw_payload().swap(piece);
                             message->set_compressed(false);
                             Framed(*message, op, last, first);
                             first = false;
                             ec = con.send(message);
                             return !ec;
                         });
    }

    // A reply already in its fragments: each becomes a frame's payload
    // without a copy.
    void SendFragments(Handle hdl, std::vector<std::string>& fragments, websocketpp::lib::error_code& ec)
    {
        auto con = m_server.get_con_from_hdl(hdl, ec);
        if (ec || !con)
            return;
        for (size_t i = 0; i < fragments.size() && !ec; ++i) {
            const auto op = i == 0 ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::continuation;
            auto message = con->get_message(op, 0);
            message->get_raw_payload().swap(fragments[i]);
            message->set_compressed(false);
            Framed(*message, op, i + 1 == fragments.size());
            ec = con->send(message);
        }
        fragments.clear();
    }

    // Frames a message that goes as it is, neither masked (a server's never
    // are) nor deflated here: the layer then sends its payload where it lies,
    // where it would copy the payload once more into a frame of its own. A
    // payload deflated already is marked so in the first frame of its message.
    static void Framed(typename Config::message_type& message, websocketpp::frame::opcode::value op, bool fin,
                       bool deflated = false)
    {
        const uint64_t size = message.get_payload().size();
        message.set_fin(fin);
        message.set_header(websocketpp::frame::prepare_header(websocketpp::frame::basic_header(op, size, fin, false,
                                                                                                deflated),
                                                              websocketpp::frame::extended_header(size)));
        message.set_prepared(true);
    }

    ServerCore& m_core;
    ListenerSettings m_settings;
    Server m_server;
    boost::asio::thread_pool m_pool;
    boost::asio::thread_pool m_signInPool;
    std::mutex m_mutex;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    // The peer address behind each connection's socket pair (under m_mutex).
    std::map<Handle, std::string, std::owner_less<Handle>> m_peers;
    // Connections handed to the websocket loop and not yet greeted: the
    // handles (under m_mutex) and the count, those posted too.
    std::set<Handle, std::owner_less<Handle>> m_unshakenHandles;
    std::atomic<int> m_unshaken{0};
    static constexpr int kMostUnshaken = 4;
    Connections m_connections;
    struct Pending {
        std::string address;
        std::shared_ptr<ServerWire::InflateAccount> inflate;
    };
    std::map<Handle, Pending, std::owner_less<Handle>> m_pending; // validated, not yet open
    // Arriving sockets, strangers and the bounds of each connection (under m_mutex).
    ConnectionAdmission m_admission;
    uint64_t m_serial = 0;
    // The requests waiting on all connections and the messages being inflated.
    std::shared_ptr<ServerWire::IncomingBudget> m_budget = MakeBudget(m_settings.maxWaitingBytesAll);
    // Each signed-in account's share of it, kept for the server's life (one
    // small record an account).
    std::map<int64_t, std::shared_ptr<ServerWire::IncomingBudget>> m_incomingShares;
    // One share of the workers per account, for its program's requests
    // and its browser's alike.
    AccountShares m_shares;
    // Beside the share of the workers, each account's share of what its
    // requests hold: its unread replies and its page loads' rows.
    std::shared_ptr<HeldBytes> m_held;
    Log::OncePerMinute m_unreadSaid; // the lines of accounts whose requests wait
    std::map<std::string, Handle> m_stamps; // greeting stamps of connections not signed in
    WebSite m_web;
    WebAdmission m_webAdmission;
    std::atomic<int> m_jobs{0}; // jobs posted to the pools and not ended
    bool m_stopping = false;
    bool m_strangersLook = false; // a look at strangers past the bounds is on its way
    std::shared_ptr<boost::asio::steady_timer> m_stopTimer;
    std::unique_ptr<boost::asio::signal_set> m_signals;
    // The sessions' watch (WatchSessions) and what wakes or ends it.
    std::thread m_sessionWatch;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false, m_watchSoon = false;
    // Last: its threads end before anything they call goes.
    ListenerSockets m_sockets{SocketsOf(m_settings), SocketHooks()};
};

} // namespace

struct Listener::Impl {
    std::unique_ptr<EngineBase> engine;
    bool secure = false;
};

Listener::Listener(ServerCore& core, ListenerSettings settings) : m_impl(std::make_unique<Impl>())
{
    m_impl->secure = !settings.certificateFile.empty() && !settings.keyFile.empty();
    m_impl->engine = std::make_unique<Engine<PlainConfig>>(core, std::move(settings));
}

Listener::~Listener() = default;

bool Listener::Start(std::string& error) { return m_impl->engine->Start(error); }
uint16_t Listener::Port() const { return m_impl->engine->Port(); }
uint64_t Listener::AcceptedCount() const { return m_impl->engine->AcceptedCount(); }
uint64_t Listener::HandshakeCount() const { return m_impl->engine->HandshakeCount(); }
size_t Listener::KeptCount() const { return m_impl->engine->KeptCount(); }
bool Listener::Secure() const { return m_impl->secure; }
void Listener::WatchSignals() { m_impl->engine->WatchSignals(); }
bool Listener::Run(bool stopOnSignals) { return m_impl->engine->Run(stopOnSignals); }
void Listener::Stop() { m_impl->engine->Stop(); }
bool Listener::Stopping() const { return m_impl->engine->Stopping(); }

} // namespace DataServer
