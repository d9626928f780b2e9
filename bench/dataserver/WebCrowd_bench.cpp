// A crowd on a dashboard just published: 50 browser sessions (10 accounts,
// five sessions each) open it at once, each as the page does: the page's
// model for its window first, then over six connections (a browser's to
// one host) the item lists of its combo and its check list and the model of
// each of its 12 chart panes laid out for the room the model gives the
// pane, over real loopback HTTP to the listener. Printed beside it, in the
// same run: one session alone opening a dashboard just published; the aim
// is the crowd's 99th percentile within 2x of it. Every request is counted:
// an answer other than 200 is a refusal. The table has TARVO_BENCH_ROWS
// rows (default 1,000,000); the combo lists its regions and the check list
// its parts, each from the live sheet of all its rows, and each chart pane's
// sheet sums a twelfth of them by region.
// A warm crowd on a dashboard with a widget and a worksheet area, which the
// server evaluates for the widget's values: 50 sessions that have loaded it
// once load it again at once, beside one session alone loading it warm; its
// charts (a scatter of every row, a bar chart) read no widget and are kept
// as on a dashboard without an evaluation, so the aim is the same 2x.
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebEvaluation.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/WebTestSupport.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"

#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace web = dstest::web;

constexpr int kPanes = 12;
constexpr int kAccounts = 10;
constexpr int kSessions = 50;
constexpr int kConnections = 6; // a browser's to one host

int64_t CrowdRows()
{
    const char* text = std::getenv("TARVO_BENCH_ROWS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 1'000'000;
}

// A session's requests over kConnections connections at once from one
// thread, as a browser's event loop sends them: each connection asks its
// share one after another, from the session's address. With kept (the
// session's sockets, -1 for none yet) each asks over the connection it
// keeps from page to page, as a browser does; without, each request comes
// on a socket of its own that closes after its answer. The client then
// costs the machine what a browser's does, not a thread per connection that
// would compete with the server for its cores. The answers' statuses, 0 for
// none.
std::vector<int> HttpOverConnections(uint16_t port, const std::vector<std::string>& targets, const std::string& cookie,
                                     const std::string& from, std::vector<int>* kept = nullptr)
{
    struct Slot {
        int fd = -1;
        size_t ask = 0, sent = 0;
        std::string out, in;
    };
    std::vector<int> statuses(targets.size(), 0);
    std::vector<Slot> slots(static_cast<size_t>(kConnections));
    if (kept)
        kept->resize(slots.size(), -1);
    const auto open = [&](Slot& slot, size_t ask) {
        const size_t index = size_t(&slot - slots.data());
        const int reused = kept ? (*kept)[index] : -1;
        slot = Slot{};
        if (ask >= targets.size())
            return;
        slot.ask = ask;
        slot.out = "GET " + targets[ask] + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                   (kept ? "" : "\r\nConnection: close") + "\r\nCookie: " + cookie + "\r\n\r\n";
        if (reused >= 0) {
            slot.fd = reused;
            return;
        }
        slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in source{}, address{};
        source.sin_family = address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (slot.fd < 0 || ::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(slot.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            (::connect(slot.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
            if (slot.fd >= 0)
                ::close(slot.fd);
            slot.fd = -1;
        }
        if (kept)
            (*kept)[index] = slot.fd;
    };
    // A connection's answer is in (or it failed): its next ask goes.
    const auto finish = [&](Slot& slot, bool whole) {
        const size_t end = slot.in.find("\r\n\r\n");
        if (slot.in.rfind("HTTP/1.", 0) == 0 && end != std::string::npos)
            statuses[slot.ask] = std::atoi(slot.in.c_str() + 9);
        // A kept connection stays for the session's next ask unless it failed.
        if (!kept || !whole) {
            ::close(slot.fd);
            if (kept)
                (*kept)[size_t(&slot - slots.data())] = -1;
        }
        open(slot, slot.ask + size_t(kConnections));
    };
    for (size_t c = 0; c < slots.size(); ++c)
        open(slots[c], c);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    char buffer[65536];
    while (Clock::now() < deadline) {
        std::vector<pollfd> watched;
        std::vector<Slot*> of;
        for (Slot& slot : slots)
            if (slot.fd >= 0) {
                watched.push_back({slot.fd, short(slot.sent < slot.out.size() ? POLLOUT : POLLIN), 0});
                of.push_back(&slot);
            }
        if (watched.empty())
            break;
        if (::poll(watched.data(), watched.size(), 1000) <= 0)
            continue;
        for (size_t i = 0; i < watched.size(); ++i) {
            Slot& slot = *of[i];
            if (watched[i].revents == 0)
                continue;
            if (slot.sent < slot.out.size()) {
                const ssize_t n = ::send(slot.fd, slot.out.data() + slot.sent, slot.out.size() - slot.sent, MSG_NOSIGNAL);
                if (n > 0)
                    slot.sent += size_t(n);
                else if (errno != EAGAIN)
                    finish(slot, false);
                continue;
            }
            const ssize_t n = ::recv(slot.fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0) {
                finish(slot, false);
                continue;
            }
            slot.in.append(buffer, size_t(n));
            // The head says how long the body is; a reply that closes needs no more.
            const size_t end = slot.in.find("\r\n\r\n"), at = slot.in.find("Content-Length: ");
            if (end != std::string::npos && at != std::string::npos && at < end &&
                slot.in.size() >= end + 4 + std::strtoul(slot.in.c_str() + at + 16, nullptr, 10))
                finish(slot, true);
        }
    }
    for (Slot& slot : slots)
        if (slot.fd >= 0 && !kept)
            ::close(slot.fd);
    return statuses;
}

// The dashboard: a combo and a check list over the live sheet of the whole
// table above kPanes bar charts, each over a live sheet of its own.
std::string CrowdDocument(int version)
{
    std::vector<ByteStream> nodes;
    nodes.push_back(web::GraphNode("Root", -1, 0, "", {}));
    web::AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Big");
    std::vector<std::pair<std::string, ByteStream>> sheets;
    std::vector<ByteStream> panes;
    panes.push_back(web::Pane("Dashboard", "1200", "800", "y", -1));
    panes.push_back(web::Pane("Widgets", "*", "60", "x", 0));
    panes.push_back(web::WidgetPane("Pane_Region", "Combo - Auto Filter", "Sales!A:A", {}, 1));
    panes.push_back(web::WidgetPane("Pane_Parts", "Checkbox Combo - Auto Filter", "Sales!B:B", {}, 1));
    panes.push_back(web::Pane("Charts", "*", "*", "x", 0));
    const int32_t charts = int32_t(panes.size()) - 1;
    web::AddPartBarCharts(nodes, sheets, panes, kPanes, charts, "main",
                          [version](const std::string&) { return "Version " + std::to_string(version); });
    ByteStream frame, plain;
    plain.AddString("Code", "");
    frame.AddStreamVector("ColFormat", web::Streams(std::move(plain)));
    sheets.emplace_back("Sales", std::move(frame));
    return web::DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets));
}

// A dashboard the server evaluates: a combo widget and a worksheet area
// beside a scatter of every row of the table and a bar chart of a part of
// it, each over a live sheet of its own; version names the scatter. Without
// its area (area false) the same dashboard needs no evaluation.
std::string WidgetAreaDocument(int version, bool area = true)
{
    std::vector<ByteStream> nodes;
    nodes.push_back(web::GraphNode("Root", -1, 0, "", {}));
    web::AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Big");
    web::AddLiveSheet(nodes, "Points", "main", "SELECT Part, Amount FROM Big");
    web::AddLiveSheet(nodes, "Part0", "main", "SELECT Region, SUM(Amount) AS Amount FROM Big WHERE Part = 0 GROUP BY Region");
    std::vector<ByteStream> panes;
    panes.push_back(web::Pane("Dashboard", "1200", "800", "y", -1));
    panes.push_back(web::Pane("Top", "*", "200", "x", 0));
    panes.push_back(web::WidgetPane("Pane_Region", "Combo - Auto Filter", "Sales!A:A", {}, 1));
    if (area)
        panes.push_back(web::Pane("Pane_Area", "*", "*", "", 1, "SpreadSheet", "Work"));
    panes.push_back(web::Pane("Charts", "*", "*", "x", 0));
    const int32_t charts = int32_t(panes.size()) - 1;
    std::vector<std::pair<std::string, ByteStream>> sheets;
    ScatterPlotData points;
    points.XValues = "=Points!A:A";
    points.YValues = "=Points!B:B";
    points.Marker.Shape = 1;
    points.Marker.Size = 6.0f;
    sheets.emplace_back("Scatter", web::ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Every row " + std::to_string(version)),
                                                   std::vector<ScatterPlotData>{points}, ScatterPlotFormat()));
    panes.push_back(web::Pane("Pane_Scatter", "*", "*", "", charts, "Bar", "Scatter"));
    BarChartData bar;
    bar.Values = "=Part0!B:B";
    bar.Labels = "=Part0!A:A";
    sheets.emplace_back("Bars", web::ChartEntry("Bar", ChartBase("Bar", "A part"), std::vector<BarChartData>{bar},
                                                BarChartFormat()));
    panes.push_back(web::Pane("Pane_Bars", "*", "*", "", charts, "Bar", "Bars"));
    if (area)
        sheets.emplace_back("Work", web::AreaEntry());
    ByteStream frame, plain;
    plain.AddString("Code", "");
    frame.AddStreamVector("ColFormat", web::Streams(std::move(plain)));
    sheets.emplace_back("Sales", std::move(frame));
    return web::DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets));
}

// The bench's own evaluator, in place of the engine this library lies
// below: the worksheet area's cells show the widget's value, as cells that
// read WIDGET would; the charts read only live sheets.
class AreaEvaluator final : public DataServer::DocumentEvaluator {
public:
    bool Evaluate(const DataServer::EvaluationInput& input, DataServer::EvaluatedDocument& out, std::string&) override
    {
        std::string chosen = "all";
        for (const auto& [widget, value] : input.widgets)
            chosen = value;
        DataServer::EvaluatedSheet& sheet = out.worksheets["Work"];
        for (int64_t row = 1; row <= 2; ++row)
            for (int64_t column = 0; column <= 1; ++column)
                sheet.cells[{column, row}] = DataServer::EvaluatedCell{chosen, {}, {}, {}};
        return true;
    }
};

// The worlds made so far in this run.
int& Worlds()
{
    static int made = 0;
    return made;
}

struct CrowdWorld {
    // A folder of its own for each world: the benchmarks of one run make more than one.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarvo-crowd-bench-" + std::to_string(::getpid()) + "-" + std::to_string(Worlds()++));
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::vector<std::string> cookies; // one per session
    // Each session's kept connections, as its browser keeps them from page to page.
    std::vector<std::vector<int>> keptSockets = std::vector<std::vector<int>>(size_t(kSessions));
    // The processor time the sessions' own threads took in Page, so that
    // what is left of the process's is the server's.
    std::atomic<int64_t> clientCpuNs{0};
    int version = 0;
    std::string failure;

    // The table Big of tableRows rows.
    explicit CrowdWorld(int64_t tableRows = CrowdRows())
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error, password;
        if (!store.Open(folder, error) || !store.AddGroup("main", error) ||
            !DataServer::EnsureAdministrator(store, folder, password, error)) {
            failure = error;
            return;
        }
        std::vector<std::vector<std::string>> rows;
        const int64_t n = tableRows;
        rows.reserve(size_t(n));
        for (int64_t r = 0; r < n; ++r)
            rows.push_back({"R" + std::to_string(r % 25), std::to_string(r % kPanes), std::to_string(r % 1000) + ".5"});
        const MiniFrad table =
            MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt, TypeBigFloat}, rows, {"Region", "Part", "Amount"});
        rows.clear();
        for (int a = 0; a < kAccounts; ++a) {
            DataServer::UserRecord user;
            user.name = "reader" + std::to_string(a);
            user.email = user.name + "@example.org";
            user.passwordHash = DataServer::HashPassword(user.name + "-pw");
            user.groups = {"main"};
            if (!store.SaveUser(user, error)) {
                failure = error;
                return;
            }
        }
        if (!store.WriteTable("main", "Big", table, true, error)) {
            failure = error;
            return;
        }
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        DataServer::ListenerSettings listen; // the defaults: 4 workers, 256 connections
        listen.port = 0;
        listener = std::make_unique<DataServer::Listener>(*core, listen);
        if (!listener->Start(error)) {
            failure = error;
            return;
        }
        serving = std::thread([this] { listener->Run(false); });
        for (int s = 0; s < kSessions; ++s) {
            const std::string user = "reader" + std::to_string(s % kAccounts);
            const web::HttpAnswer answer = web::Http(listener->Port(), "POST", "/ds/signin", {},
                                                     web::Form({{"user", user}, {"password", user + "-pw"}}));
            cookies.push_back(web::SessionCookie(answer));
            if (cookies.back().empty()) {
                failure = "the sign-in of " + user + " was answered " + std::to_string(answer.status);
                return;
            }
        }
    }
    ~CrowdWorld()
    {
        for (std::vector<int>& sockets : keptSockets)
            for (int fd : sockets)
                if (fd >= 0)
                    ::close(fd);
        if (listener) {
            listener->Stop();
            if (serving.joinable())
                serving.join();
        }
        listener.reset();
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A new version of the dashboard, none of its panes made yet.
    bool Publish()
    {
        std::string error;
        if (!store.PutDashboard("main", "Crowd", CrowdDocument(++version), {}, error))
            failure = error;
        return failure.empty();
    }

    // One session's page as the page loads it: the page's model for its
    // window, then over its connections at once from one thread, each
    // asking for its share one after another, each combo's and check list's items and each chart's
    // model laid out for the room of its pane's box; the time to the last.
    // Each session comes from an address of its own (127.0.1.N), as a crowd
    // of browsers does.
    // With keep, over the session's kept connections, the model's request
    // too (on the first of them).
    double Page(int session, std::atomic<int>& refused, const std::string& dashboard = "Crowd",
                size_t expected = size_t(kPanes) + 2, bool keep = false)
    {
        const int64_t cpuFrom = ThreadCpuNs();
        const double ms = PageOf(session, refused, dashboard, expected, keep);
        clientCpuNs += ThreadCpuNs() - cpuFrom;
        return ms;
    }

    static int64_t ThreadCpuNs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    double PageOf(int session, std::atomic<int>& refused, const std::string& dashboard, size_t expected, bool keep)
    {
        const std::string& cookie = cookies[size_t(session)];
        const std::string from = "127.0.1." + std::to_string(1 + session);
        std::vector<int>* kept = keep ? &keptSockets[size_t(session)] : nullptr;
        const auto start = Clock::now();
        const std::string modelAddress = "/web/api/dash/main/" + dashboard + "?w=1280&h=800";
        web::HttpAnswer dash;
        if (kept)
            dash = KeptGet(*kept, modelAddress, cookie, from);
        else
            dash = web::Http(listener->Port(), "GET", modelAddress, cookie, {}, {}, from);
        std::vector<std::string> asks;
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        simdjson::dom::array panes;
        if (dash.status != 200 || parser.parse(dash.body).get(model) != simdjson::SUCCESS ||
            model["panes"].get(panes) != simdjson::SUCCESS) {
            ++refused;
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        for (simdjson::dom::element pane : panes) {
            const std::string_view show = pane["show"].get_string().value();
            const std::string index = std::to_string(pane["index"].get_int64().value());
            simdjson::dom::element combo;
            if (show == "widget" && pane["widget"]["combo"].get(combo) == simdjson::SUCCESS)
                asks.push_back("/web/api/items/main/" + dashboard + "/" + index);
            if (show == "area")
                asks.push_back("/web/api/area/main/" + dashboard + "/" + index);
            if (show == "chart") {
                simdjson::dom::array box = pane["box"].get_array().value();
                // The room the pane's box leaves its chart inside its border.
                const int w = int(box.at(2).get_double().value()) - 2, h = int(box.at(3).get_double().value()) - 2;
                asks.push_back("/web/api/chart/main/" + dashboard + "/" + index + "?w=" + std::to_string(w) +
                               "&h=" + std::to_string(h));
            }
        }
        if (asks.size() != expected)
            ++refused;
        for (const int status : HttpOverConnections(listener->Port(), asks, cookie, from, kept))
            if (status != 200)
                ++refused;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // One request over the first of the session's kept connections (opened
    // when it has none), its answer read whole by its Content-Length.
    web::HttpAnswer KeptGet(std::vector<int>& kept, const std::string& target, const std::string& cookie,
                            const std::string& from)
    {
        web::HttpAnswer answer;
        kept.resize(size_t(kConnections), -1);
        int& fd = kept[0];
        if (fd < 0) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in source{}, address{};
            source.sin_family = address.sin_family = AF_INET;
            address.sin_port = htons(listener->Port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
                ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                fd = -1;
                return answer;
            }
        }
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(listener->Port()) + "\r\nCookie: " + cookie + "\r\n\r\n";
        std::string in;
        char buffer[65536];
        bool whole = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
        size_t end = std::string::npos, length = 0;
        while (whole) {
            end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                length = at < end ? std::strtoul(in.c_str() + at + 16, nullptr, 10) : 0;
                if (in.size() >= end + 4 + length)
                    break;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 60'000) <= 0) {
                whole = false;
                break;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN)
                continue;
            whole = n > 0;
            if (whole)
                in.append(buffer, size_t(n));
        }
        if (!whole) {
            ::close(fd);
            fd = -1;
            return answer;
        }
        answer.status = std::atoi(in.c_str() + 9);
        answer.body = in.substr(end + 4, length);
        return answer;
    }
};

// The crowd's sessions, each on a thread of its own kept across the
// iterations, as each browser of a crowd is on its own: a round sets them
// all off at once, and the making and ending of threads (which hold the
// process's memory map, and stop the server's threads while a stack goes)
// stay out of the crowd's wait.
class SessionThreads {
public:
    SessionThreads(int sessions, std::function<double(int)> page) : m_page(std::move(page)), m_times(size_t(sessions))
    {
        for (int s = 0; s < sessions; ++s)
            m_threads.emplace_back([this, s] { Serve(s); });
    }
    SessionThreads(const SessionThreads&) = delete;
    SessionThreads& operator=(const SessionThreads&) = delete;
    ~SessionThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Every session's page at once: the time each took.
    std::vector<double> Round()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done = 0;
        ++m_round;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_done == m_times.size(); });
        return m_times;
    }

private:
    void Serve(int session)
    {
        for (int seen = 0;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || m_round != seen; });
                if (m_quit)
                    return;
                seen = m_round;
            }
            const double ms = m_page(session);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_times[size_t(session)] = ms;
            ++m_done;
            m_changed.notify_all();
        }
    }

    std::function<double(int)> m_page;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_round = 0;
    size_t m_done = 0;
    bool m_quit = false;
    std::vector<double> m_times;
    std::vector<std::thread> m_threads;
};

// The processor time this process (the server and its clients together)
// has taken so far, user and kernel, in milliseconds.
double ProcessCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The crowd's pages beside one session's alone, and the refusals.
void CrowdCounters(benchmark::State& state, std::vector<double> alone, std::vector<double> crowd, int refused)
{
    std::sort(alone.begin(), alone.end());
    std::sort(crowd.begin(), crowd.end());
    const auto at = [](const std::vector<double>& sorted, double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    };
    const double oneSession = at(alone, 0.5);
    state.counters["rows"] = double(CrowdRows());
    state.counters["alone_ms"] = oneSession;
    state.counters["crowd_p50_ms"] = at(crowd, 0.5);
    state.counters["crowd_p99_ms"] = at(crowd, 0.99);
    state.counters["p99_per_alone"] = at(crowd, 0.99) / oneSession;
    state.counters["p99_per_alone_limit"] = 2.0;
    state.counters["refused"] = double(refused);
}

// The table and sessions of the crowd benchmarks, made once.
CrowdWorld& Crowd()
{
    static CrowdWorld world;
    return world;
}

void BM_WebCrowd_FreshDashboard(benchmark::State& state)
{
    CrowdWorld& world = Crowd();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    std::vector<double> alone, crowd;
    std::atomic<int> refused{0};
    for (auto _ : state) {
        // One session alone on a fresh dashboard, then the crowd on another.
        if (!world.Publish())
            break;
        alone.push_back(world.Page(0, refused));
        if (!world.Publish())
            break;
        std::vector<double> pages(kSessions);
        std::vector<std::thread> sessions;
        for (int s = 0; s < kSessions; ++s)
            sessions.emplace_back([&, s] { pages[size_t(s)] = world.Page(s, refused); });
        for (std::thread& t : sessions)
            t.join();
        crowd.insert(crowd.end(), pages.begin(), pages.end());
    }
    if (!world.failure.empty() || crowd.empty()) {
        state.SkipWithError(world.failure.empty() ? "no page was loaded" : world.failure.c_str());
        return;
    }
    CrowdCounters(state, alone, crowd, refused.load());
    state.counters["pages"] = double(crowd.size() + alone.size());
}
BENCHMARK(BM_WebCrowd_FreshDashboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 50 warm sessions on the widget dashboard (with its area when area is
// true, evaluated), beside one session alone loading it warm.
void WarmCrowd(benchmark::State& state, bool area)
{
    CrowdWorld& world = Crowd();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    AreaEvaluator evaluator;
    DataServer::InstallDocumentEvaluator(&evaluator);
    // The combo's items, the area and the two charts.
    const size_t asks = area ? 4 : 3;
    const std::string dashboard = area ? "Widgets" : "NoArea";
    std::vector<double> alone, crowd, first;
    std::atomic<int> refused{0};
    int version = 0;
    // The processor time of a page alone and of a crowd (server and clients
    // together, summed over the iterations), and the crowd's wall time.
    double aloneCpu = 0, crowdCpu = 0, crowdWall = 0;
    SessionThreads sessions(kSessions, [&](int s) { return world.Page(s, refused, dashboard, asks); });
    for (auto _ : state) {
        // A version just published, opened by one session first; then
        // every session has loaded it once: the crowd is warm.
        std::string error;
        if (!world.store.PutDashboard("main", dashboard, WidgetAreaDocument(++version, area), {}, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        first.push_back(world.Page(0, refused, dashboard, asks));
        for (int s = 0; s < kSessions; ++s)
            world.Page(s, refused, dashboard, asks);
        const double aloneFrom = ProcessCpuMs();
        for (int i = 0; i < 3; ++i)
            alone.push_back(world.Page(0, refused, dashboard, asks));
        aloneCpu += (ProcessCpuMs() - aloneFrom) / 3;
        const double crowdFrom = ProcessCpuMs();
        const auto crowdStart = Clock::now();
        const std::vector<double> pages = sessions.Round();
        crowdWall += std::chrono::duration<double, std::milli>(Clock::now() - crowdStart).count();
        crowdCpu += ProcessCpuMs() - crowdFrom;
        crowd.insert(crowd.end(), pages.begin(), pages.end());
    }
    DataServer::InstallDocumentEvaluator(nullptr);
    if (crowd.empty())
        return;
    CrowdCounters(state, alone, crowd, refused.load());
    // What a page asks (its model, then each pane's) and the workers that
    // answer the crowd's: the crowd waits for its pages' requests one
    // worker's turn after another.
    state.counters["requests_per_page"] = double(asks + 1);
    state.counters["workers"] = double(DataServer::ListenerSettings().workers);
    // What bounds the crowd's wait: the processor time one crowd takes
    // (server and clients, kernel included) over the machine's cores is
    // the least it can wait, whatever runs in parallel; beside it, the
    // time of a page alone and the cores the crowd kept busy on average.
    const double iterations = double(state.iterations());
    state.counters["alone_cpu_ms"] = aloneCpu / iterations;
    state.counters["crowd_cpu_ms"] = crowdCpu / iterations;
    state.counters["cpu_us_per_request"] = 1e3 * crowdCpu / iterations / double(kSessions * (asks + 1));
    state.counters["crowd_cores_busy"] = crowdCpu / crowdWall;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    // Beside one session's first look at the version, what the crowd's
    // waited for before the charts were kept.
    std::sort(first.begin(), first.end());
    state.counters["first_ms"] = first[first.size() / 2];
    state.counters["p99_per_first"] = state.counters["crowd_p99_ms"] / first[first.size() / 2];
}

void BM_WebCrowd_WarmWidgetDashboard(benchmark::State& state) { WarmCrowd(state, true); }
BENCHMARK(BM_WebCrowd_WarmWidgetDashboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same crowd on the same dashboard without its area, which needs no
// evaluation: the ratio of the two shows what the evaluation adds.
void BM_WebCrowd_WarmNoAreaDashboard(benchmark::State& state) { WarmCrowd(state, false); }
BENCHMARK(BM_WebCrowd_WarmNoAreaDashboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The server's own cost of a warm page, for connections kept from page to
// page (as a browser keeps them) and for a new connection each request (as
// before the server kept any): the server's processor time per request
// (the process's less what the sessions' own threads took), one viewer's
// page time, and a warm crowd's 99th percentile beside the crowd's server
// time spread over the machine's cores, the least the crowd could wait for
// the server alone.
void BM_WebCrowd_WarmKeptAndNewConnections(benchmark::State& state)
{
    CrowdWorld& world = Crowd();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    const std::string dashboard = "NoAreaKept";
    const size_t asks = 3;
    const double requests = double(asks + 1);
    const double cores = double(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<int> refused{0};
    bool keep = false;
    SessionThreads sessions(kSessions, [&](int s) { return world.Page(s, refused, dashboard, asks, keep); });
    struct Figures {
        std::vector<double> alone, crowd;
        double aloneServerCpu = 0, crowdServerCpu = 0;
        int pagesAlone = 0, crowds = 0;
    };
    Figures kept, fresh;
    // The server's processor time since from (process less sessions).
    const auto serverCpuSince = [&](double processFrom, int64_t clientFrom) {
        return (ProcessCpuMs() - processFrom) - double(world.clientCpuNs.load() - clientFrom) / 1e6;
    };
    int version = 0;
    for (auto _ : state) {
        std::string error;
        if (!world.store.PutDashboard("main", dashboard, WidgetAreaDocument(++version, false), {}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const bool mode : {false, true}) {
            keep = mode;
            Figures& figures = mode ? kept : fresh;
            // Warm: the version made, and each session's connections open when kept.
            for (int s = 0; s < kSessions; ++s)
                world.Page(s, refused, dashboard, asks, keep);
            double processFrom = ProcessCpuMs();
            int64_t clientFrom = world.clientCpuNs.load();
            for (int i = 0; i < 5; ++i)
                figures.alone.push_back(world.Page(0, refused, dashboard, asks, keep));
            figures.aloneServerCpu += serverCpuSince(processFrom, clientFrom);
            figures.pagesAlone += 5;
            processFrom = ProcessCpuMs();
            clientFrom = world.clientCpuNs.load();
            const std::vector<double> pages = sessions.Round();
            figures.crowdServerCpu += serverCpuSince(processFrom, clientFrom);
            ++figures.crowds;
            figures.crowd.insert(figures.crowd.end(), pages.begin(), pages.end());
        }
    }
    if (kept.crowd.empty() || fresh.crowd.empty())
        return;
    const auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    for (auto& [name, figures] : {std::pair<const char*, Figures*>{"kept", &kept}, {"new", &fresh}}) {
        const std::string n = name;
        const double crowdCpu = figures->crowdServerCpu / figures->crowds;
        state.counters[n + "_server_cpu_us_per_request"] =
            1e3 * (figures->aloneServerCpu + figures->crowdServerCpu) /
            (requests * (figures->pagesAlone + double(figures->crowds) * kSessions));
        state.counters[n + "_alone_ms"] = at(figures->alone, 0.5);
        state.counters[n + "_crowd_p99_ms"] = at(figures->crowd, 0.99);
        state.counters[n + "_crowd_server_cpu_per_core_ms"] = crowdCpu / cores;
        state.counters[n + "_p99_per_cpu_per_core"] = at(figures->crowd, 0.99) / (crowdCpu / cores);
    }
    state.counters["kept_cpu_per_new"] =
        state.counters["kept_server_cpu_us_per_request"] / state.counters["new_server_cpu_us_per_request"];
    state.counters["cores"] = cores;
    state.counters["refused"] = double(refused.load());
}
BENCHMARK(BM_WebCrowd_WarmKeptAndNewConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A dashboard of many text panes side by side under its root, read as the
// server reads a published one.
DataServer::DashboardDocument ManyPanesDocument(int panes)
{
    std::vector<ByteStream> list;
    list.reserve(size_t(panes) + 1);
    list.push_back(web::Pane("Dashboard", "1600", "900", "x", -1));
    for (int i = 0; i < panes; ++i)
        list.push_back(web::Pane("Pane_" + std::to_string(i + 1), "*", "*", "", 0, "Text", "",
                                 "Revenue " + std::to_string(i) + "\x13" "B"));
    DataServer::DashboardDocument document;
    std::string error;
    DataServer::ReadDashboardDocument(web::DocumentBytes(std::move(list), {}, {}), document, error);
    return document;
}

// The page model of a dashboard of 30,000 text panes and of one of 300,000,
// as its first request makes it: the time per pane of the larger beside the
// smaller's, which stays within 2x of it (the model's time is linear in the
// panes). Then the larger published and asked for over HTTP by one viewer
// twice: the first answer makes the model, the second is the one kept for
// the version (what is left is reading and checking the published bytes).
void BM_PageModel_ManyPanes(benchmark::State& state)
{
    const int small = 30'000, large = 300'000;
    const DataServer::DashboardDocument few = ManyPanesDocument(small), many = ManyPanesDocument(large);
    if (few.panes.size() != size_t(small) + 1 || many.panes.size() != size_t(large) + 1) {
        state.SkipWithError("the documents did not read");
        return;
    }
    const auto model = [](const DataServer::DashboardDocument& d) {
        const auto start = Clock::now();
        const std::string text = DataServer::DashboardJson(
            d, "main", "Panes", DataServer::ShownPanes(d, "tarvo", "main", {}), {}, 1600, 900);
        benchmark::DoNotOptimize(text.data());
        return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), text.size());
    };
    static CrowdWorld world(1);
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    std::vector<double> fewMs, manyMs, firstMs, keptMs;
    size_t bytes = 0;
    int version = 0;
    for (auto _ : state) {
        fewMs.push_back(model(few).first);
        const auto [ms, size] = model(many);
        manyMs.push_back(ms);
        bytes = size;
        std::vector<ByteStream> list;
        list.push_back(web::Pane("Dashboard", "1600", "900", "x", -1));
        for (int i = 0; i < large; ++i)
            list.push_back(web::Pane("Pane_" + std::to_string(i + 1), "*", "*", "", 0, "Text", "",
                                     "Revenue " + std::to_string(i) + " v" + std::to_string(++version) + "\x13" "B"));
        std::string error;
        if (!world.store.PutDashboard("main", "Panes", web::DocumentBytes(std::move(list), {}, {}), {}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (std::vector<double>* times : {&firstMs, &keptMs}) {
            const auto start = Clock::now();
            const web::HttpAnswer answer =
                web::Http(world.listener->Port(), "GET", "/web/api/dash/main/Panes?w=1600&h=900", world.cookies[0]);
            times->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (answer.status != 200) {
                state.SkipWithError("the page model was refused");
                return;
            }
        }
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double perPaneFew = median(fewMs) / small, perPaneMany = median(manyMs) / large;
    state.counters["ms_30k_panes"] = median(fewMs);
    state.counters["ms_300k_panes"] = median(manyMs);
    state.counters["model_MB_300k"] = double(bytes) / 1e6;
    state.counters["per_pane_ratio"] = perPaneMany / perPaneFew;
    state.counters["per_pane_ratio_limit"] = 2.0;
    state.counters["served_first_ms"] = median(firstMs);
    state.counters["served_kept_ms"] = median(keptMs);
}
BENCHMARK(BM_PageModel_ManyPanes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
