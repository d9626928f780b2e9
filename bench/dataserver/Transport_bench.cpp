// The listener's transport over TLS, as users far from the server meet it.
// A user's sign-in (a fresh TLS connection and the web sign-in) on a quiet
// server beside the same under a flood of strangers' TLS handshakes (about
// 1,000 a second from twelve client threads, each a blocking client as a
// small flooding program is; the rate reached is printed): the aim is the flood's median
// within 3x of the quiet one. Beside it the same flood on a listener of one
// network thread, as before the pool. And one viewer's warm page (its model, then
// each pane's chart over at most six connections) through a proxy that
// delays each way by 25 ms, a 50 ms round trip as between two offices: on
// connections kept from the page just before (the kept figure), the warm
// load a browser makes a moment later (its next page, on the connections it
// kept from the page before while its user looked: the aim is 1.15x of the
// kept figure), on connections the page opens (a browser's first look), and
// with a new connection for each request (as before the server kept any).
#include "dataserver/serve/DataServerListener.h"
#include "bench/support/BenchListener.h"
#include "dataserver/serve/ServerMain.h"
#include "dataserver/serve/WebTestSupport.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"

#include "core/system/UsableCpus.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace web = dstest::web;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int ConnectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval bound{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A TCP proxy on loopback that holds every byte `delay` in each direction
// before passing it on: one thread for all its connections.
class DelayProxy {
public:
    DelayProxy(uint16_t target, std::chrono::milliseconds delay) : m_target(target), m_delay(delay)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(m_listen, 256) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            return;
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~DelayProxy()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        for (Link& link : m_links)
            for (int fd : {link.ends[0], link.ends[1]})
                if (fd >= 0)
                    ::close(fd);
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    struct Held {
        Clock::time_point due;
        std::string bytes;
    };
    struct Link {
        int ends[2] = {-1, -1}; // the client's, the server's
        std::deque<Held> toward[2]; // bytes due to be written to ends[i]
        bool closing[2] = {false, false}; // ends[i]'s reading ended: shut the other once its bytes went
    };

    void Run()
    {
        char buffer[65536];
        while (!m_quit) {
            std::vector<pollfd> watched{{m_listen, POLLIN, 0}};
            auto next = Clock::now() + std::chrono::milliseconds(50);
            for (Link& link : m_links)
                for (int side = 0; side < 2; ++side) {
                    watched.push_back({link.ends[side], link.ends[side] >= 0 ? short(POLLIN) : short(0), 0});
                    if (!link.toward[side].empty())
                        next = std::min(next, link.toward[side].front().due);
                }
            const int wait = int(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count()));
            ::poll(watched.data(), watched.size(), wait);
            if (watched[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 ? ConnectLoopback(m_target) : -1;
                if (server >= 0) {
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Link link;
                    link.ends[0] = client;
                    link.ends[1] = server;
                    m_links.push_back(std::move(link));
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            const auto now = Clock::now();
            for (size_t i = 0, w = 1; i < m_links.size() && w + 1 < watched.size() + 1; ++i) {
                Link& link = m_links[i];
                for (int side = 0; side < 2; ++side, ++w) {
                    if (w >= watched.size() || !(watched[w].revents & (POLLIN | POLLHUP | POLLERR)) || link.ends[side] < 0)
                        continue;
                    const ssize_t n = ::recv(link.ends[side], buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0)
                        link.toward[1 - side].push_back({now + m_delay, std::string(buffer, size_t(n))});
                    else if (n == 0 || errno != EAGAIN)
                        link.closing[side] = true;
                }
                for (int side = 0; side < 2; ++side) {
                    std::deque<Held>& due = link.toward[side];
                    while (!due.empty() && due.front().due <= now && link.ends[side] >= 0) {
                        const std::string& bytes = due.front().bytes;
                        size_t sent = 0;
                        while (sent < bytes.size()) {
                            const ssize_t n = ::send(link.ends[side], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                            if (n <= 0)
                                break;
                            sent += size_t(n);
                        }
                        due.pop_front();
                    }
                    // The other side's reading ended and all it sent went: pass the end on.
                    if (link.closing[1 - side] && due.empty() && link.ends[side] >= 0)
                        ::shutdown(link.ends[side], SHUT_WR);
                }
            }
            for (size_t i = 0; i < m_links.size();) {
                Link& link = m_links[i];
                if (link.closing[0] && link.closing[1] && link.toward[0].empty() && link.toward[1].empty()) {
                    ::close(link.ends[0]);
                    ::close(link.ends[1]);
                    m_links.erase(m_links.begin() + std::ptrdiff_t(i));
                } else {
                    ++i;
                }
            }
        }
    }

    const uint16_t m_target;
    const std::chrono::milliseconds m_delay;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_quit{false};
    std::vector<Link> m_links;
    std::thread m_thread;
};

// The clients' one TLS context, as a browser's or a flooding program's is.
SSL_CTX* ClientContext()
{
    static SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    return context;
}

// One TLS connection as a browser holds it.
class TlsConnection {
public:
    explicit TlsConnection(uint16_t port)
    {
        m_fd = ConnectLoopback(port);
        if (m_fd < 0)
            return;
        m_ssl = SSL_new(ClientContext());
        SSL_set_fd(m_ssl, m_fd);
        m_open = SSL_connect(m_ssl) == 1;
    }
    ~TlsConnection()
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;
    bool Open() const { return m_open; }

    // One request and its whole answer (by its Content-Length); status 0 when it failed.
    web::HttpAnswer Ask(const std::string& method, const std::string& target, const std::string& cookie,
                        const std::string& body, bool close)
    {
        web::HttpAnswer answer;
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
        if (close)
            request += "Connection: close\r\n";
        if (!cookie.empty())
            request += "Cookie: " + cookie + "\r\n";
        if (method == "POST")
            request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        if (!m_open || SSL_write(m_ssl, request.data(), int(request.size())) != int(request.size()))
            return answer;
        std::string in;
        char buffer[65536];
        while (true) {
            const size_t end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                const size_t length = at < end ? std::strtoul(in.c_str() + at + 16, nullptr, 10) : 0;
                if (in.size() >= end + 4 + length) {
                    answer.status = std::atoi(in.c_str() + 9);
                    const size_t cookieAt = in.find("Set-Cookie: ");
                    if (cookieAt < end)
                        answer.headers["set-cookie"] = in.substr(cookieAt + 12, in.find("\r\n", cookieAt) - cookieAt - 12);
                    answer.body = in.substr(end + 4, length);
                    return answer;
                }
            }
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n <= 0) {
                m_open = false;
                return answer;
            }
            in.append(buffer, size_t(n));
        }
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    bool m_open = false;
};

constexpr int kCharts = 6;

// A store with one reader and a dashboard of kCharts bar charts, each over
// a live sheet of its own, served over TLS.
struct TlsWorld {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarvo-transport-bench-" + std::to_string(::getpid()));
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<bench_support::BenchListening> listening;
    DataServer::Listener* listener = nullptr;
    std::string certificate, key; // its TLS pair
    std::string failure;

    TlsWorld()
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error, password;
        DataServer::ListenerSettings listen;
        if (!store.Open(folder, error) || !store.AddGroup("main", error) ||
            !DataServer::EnsureAdministrator(store, folder, password, error) ||
            !DataServer::MakeSelfSignedPair(folder / "tls", listen.certificateFile, listen.keyFile, error)) {
            failure = error;
            return;
        }
        DataServer::UserRecord user;
        user.name = "reader";
        user.email = "reader@example.org";
        user.passwordHash = DataServer::HashPassword("reader-pw");
        user.groups = {"main"};
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < 10'000; ++r)
            rows.push_back({"R" + std::to_string(r % 25), std::to_string(r % kCharts), std::to_string(r % 1000) + ".5"});
        const MiniFrad table =
            MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt, TypeBigFloat}, rows, {"Region", "Part", "Amount"});
        if (!store.SaveUser(user, error) || !store.WriteTable("main", "Big", table, true, error) ||
            !store.PutDashboard("main", "Board", Document(), {}, error)) {
            failure = error;
            return;
        }
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        listen.port = 0;
        certificate = listen.certificateFile;
        key = listen.keyFile;
        listening = std::make_unique<bench_support::BenchListening>(*core, listen);
        if (!listening->started) {
            failure = listening->error;
            return;
        }
        listener = listening->listener.get();
    }
    ~TlsWorld()
    {
        listening.reset();
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static std::string Document()
    {
        std::vector<ByteStream> nodes;
        nodes.push_back(web::GraphNode("Root", -1, 0, "", {}));
        std::vector<std::pair<std::string, ByteStream>> sheets;
        std::vector<ByteStream> panes;
        panes.push_back(web::Pane("Dashboard", "1200", "800", "x", -1));
        web::AddPartBarCharts(nodes, sheets, panes, kCharts, 0, "main", [](const std::string& chart) { return chart; });
        return web::DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets));
    }

    // A web sign-in on a fresh TLS connection at port: its time, 0 when refused.
    double SignIn(uint16_t port, std::string* cookie = nullptr)
    {
        const auto start = Clock::now();
        TlsConnection connection(port);
        const web::HttpAnswer answer = connection.Ask("POST", "/ds/signin", {},
                                                      web::Form({{"user", "reader"}, {"password", "reader-pw"}}), true);
        if (answer.status != 303)
            return 0;
        if (cookie)
            *cookie = web::SessionCookie(answer);
        return MsSince(start);
    }
};

TlsWorld& World()
{
    static TlsWorld world;
    return world;
}

// Strangers' TLS handshakes at about `perSecond` from `threads` client
// threads until stopped: each connects, shakes hands and closes.
class HandshakeFlood {
public:
    HandshakeFlood(uint16_t port, int perSecond, int threads)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, port, gap = std::chrono::microseconds(1'000'000 * threads / perSecond)] {
                auto next = Clock::now();
                while (!m_quit) {
                    TlsConnection stranger(port);
                    if (stranger.Open())
                        ++m_done;
                    next += gap;
                    std::this_thread::sleep_until(next);
                }
            });
        m_start = Clock::now();
    }
    ~HandshakeFlood() { Stop(); }
    void Stop()
    {
        m_quit = true;
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    double PerSecond() const { return double(m_done.load()) / (MsSince(m_start) / 1e3); }

private:
    std::atomic<bool> m_quit{false};
    std::atomic<uint64_t> m_done{0};
    Clock::time_point m_start;
    std::vector<std::thread> m_threads;
};

void BM_Transport_SignInsBesideATlsHandshakeFlood(benchmark::State& state)
{
    TlsWorld& world = World();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    // Beside it, the same server's store behind a listener of one network
    // thread, as all the socket work was on one thread before: what the
    // pool of them spares its users.
    DataServer::ListenerSettings single;
    single.certificateFile = world.certificate;
    single.keyFile = world.key;
    single.port = 0;
    single.networkThreads = 1;
    bench_support::BenchListening oneThread(*world.core, single);
    if (!oneThread.started) {
        state.SkipWithError(oneThread.error.c_str());
        return;
    }
    std::vector<double> quiet, flooded, floodedOne;
    double rate = 0, rateOne = 0;
    int refused = 0;
    const auto signIns = [&](uint16_t at, std::vector<double>& times) {
        for (int i = 0; i < 8; ++i) {
            const double ms = world.SignIn(at);
            refused += ms == 0;
            times.push_back(ms);
        }
    };
    for (auto _ : state) {
        signIns(world.listener->Port(), quiet);
        for (const bool pool : {true, false}) {
            const uint16_t port = pool ? world.listener->Port() : oneThread.Port();
            HandshakeFlood flood(port, 1000, 12);
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the flood at its pace
            signIns(port, pool ? flooded : floodedOne);
            (pool ? rate : rateOne) = flood.PerSecond();
        }
    }
    state.counters["quiet_sign_in_ms"] = Median(quiet);
    state.counters["flood_sign_in_ms"] = Median(flooded);
    state.counters["flood_sign_in_max_ms"] = *std::max_element(flooded.begin(), flooded.end());
    state.counters["flood_per_quiet"] = Median(flooded) / Median(quiet);
    state.counters["flood_per_quiet_limit"] = 3.0;
    state.counters["flood_handshakes_per_s"] = rate;
    state.counters["network_threads"] = double(std::max(2u, UsableCpus()));
    state.counters["one_thread_flood_sign_in_ms"] = Median(floodedOne);
    state.counters["one_thread_flood_per_quiet"] = Median(floodedOne) / Median(quiet);
    state.counters["one_thread_flood_handshakes_per_s"] = rateOne;
    state.counters["refused"] = refused;
}
BENCHMARK(BM_Transport_SignInsBesideATlsHandshakeFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One page of the viewer through port: the model, then each chart over at
// most six connections at once. Over `kept` when given (opened when
// empty and kept for the next page); otherwise each request on a
// connection of its own that closes after its answer. The time, 0 when a
// request failed.
double Page(uint16_t port, const std::string& cookie, std::vector<std::unique_ptr<TlsConnection>>* kept)
{
    const auto start = Clock::now();
    const auto ask = [&](size_t slot, const std::string& target) {
        if (!kept) {
            TlsConnection once(port);
            return once.Ask("GET", target, cookie, {}, true);
        }
        std::unique_ptr<TlsConnection>& connection = (*kept)[slot];
        if (!connection || !connection->Open())
            connection = std::make_unique<TlsConnection>(port);
        return connection->Ask("GET", target, cookie, {}, false);
    };
    if (kept)
        kept->resize(6);
    const web::HttpAnswer dash = ask(0, "/web/api/dash/main/Board?w=1280&h=800");
    simdjson::dom::parser parser;
    simdjson::dom::element model;
    simdjson::dom::array panes;
    if (dash.status != 200 || parser.parse(dash.body).get(model) != simdjson::SUCCESS ||
        model["panes"].get(panes) != simdjson::SUCCESS)
        return 0;
    std::vector<std::string> charts;
    for (simdjson::dom::element pane : panes) {
        if (pane["show"].get_string().value() != "chart")
            continue;
        simdjson::dom::array box = pane["box"].get_array().value();
        const int w = int(box.at(2).get_double().value()) - 2, h = int(box.at(3).get_double().value()) - 2;
        charts.push_back("/web/api/chart/main/Board/" + std::to_string(pane["index"].get_int64().value()) +
                         "?w=" + std::to_string(w) + "&h=" + std::to_string(h));
    }
    if (charts.size() != size_t(kCharts))
        return 0;
    std::atomic<bool> failed{false};
    std::vector<std::thread> connections;
    for (size_t slot = 0; slot < 6; ++slot)
        connections.emplace_back([&, slot] {
            for (size_t i = slot; i < charts.size(); i += 6)
                if (ask(slot, charts[i]).status != 200)
                    failed = true;
        });
    for (std::thread& t : connections)
        t.join();
    return failed ? 0 : MsSince(start);
}

void BM_Transport_WarmTlsPageAtA50msRoundTrip(benchmark::State& state)
{
    TlsWorld& world = World();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    DelayProxy proxy(world.listener->Port(), std::chrono::milliseconds(25));
    std::string cookie;
    if (proxy.Port() == 0 || world.SignIn(world.listener->Port(), &cookie) == 0) {
        state.SkipWithError("no proxy or no sign-in");
        return;
    }
    std::vector<double> kept, warm, firstLook, fresh;
    uint64_t firstLookHandshakes = 0, warmHandshakes = 0;
    int failed = 0;
    std::vector<std::unique_ptr<TlsConnection>> browser;
    Page(world.listener->Port(), cookie, &browser); // warm: the charts made
    browser.clear();
    for (auto _ : state) {
        // A browser's first look opens its connections; its next page keeps them.
        std::vector<std::unique_ptr<TlsConnection>> connections;
        uint64_t before = world.listener->HandshakeCount();
        const double first = Page(proxy.Port(), cookie, &connections);
        firstLookHandshakes = world.listener->HandshakeCount() - before;
        const double next = Page(proxy.Port(), cookie, &connections);
        // The user looks at the page a while before the next.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        before = world.listener->HandshakeCount();
        const double later = Page(proxy.Port(), cookie, &connections);
        warmHandshakes = world.listener->HandshakeCount() - before;
        const double each = Page(proxy.Port(), cookie, nullptr);
        failed += (first == 0) + (next == 0) + (later == 0) + (each == 0);
        firstLook.push_back(first);
        kept.push_back(next);
        warm.push_back(later);
        fresh.push_back(each);
    }
    const double keptMs = Median(kept);
    state.counters["round_trip_ms"] = 50;
    state.counters["kept_ms"] = keptMs;
    state.counters["warm_load_ms"] = Median(warm);
    state.counters["warm_load_per_kept"] = Median(warm) / keptMs;
    state.counters["warm_load_per_kept_limit"] = 1.15;
    state.counters["first_look_ms"] = Median(firstLook);
    state.counters["first_look_per_kept"] = Median(firstLook) / keptMs;
    state.counters["new_each_request_ms"] = Median(fresh);
    state.counters["new_each_request_per_kept"] = Median(fresh) / keptMs;
    state.counters["first_look_handshakes"] = double(firstLookHandshakes);
    state.counters["warm_load_handshakes"] = double(warmHandshakes);
    state.counters["failed"] = failed;
}
BENCHMARK(BM_Transport_WarmTlsPageAtA50msRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
