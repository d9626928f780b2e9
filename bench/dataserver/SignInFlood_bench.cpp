// A user's sign-in beside a flood of strangers: 2,000 websocket upgrades a
// second from 16 addresses that never send a message after their upgrade
// (over TLS each with its handshake), while a user from another address
// connects, is greeted and signs in, one sign-in every 100 ms. Printed
// beside it, in the same run: the same user's sign-in with no flood. The
// aim is the flood's median and 90th percentile within 3x of quiet's median.
#include "bench/support/BenchListener.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/ServerMain.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"

#include "data/values/ByteStream.h"
#include "support/LoopbackPeer.h"
#include "support/SignInRequest.h"

#include <benchmark/benchmark.h>

#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFloodPerSecond = 2000;
constexpr int kFloodAddresses = 16;
constexpr int kFloodThreads = 16;
constexpr int kSignIns = 30;

struct FloodWorld {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarvo-signin-flood-bench-" + std::to_string(::getpid()));
    // Declared ahead of core, which is built over it, so the store outlives core and the listener
    // in turn.
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<bench_support::BenchListening> listening;
    SSL_CTX* tls = nullptr;
    // Empty once the world is ready. After an early return from the constructor listening may
    // still be null, so this must be tested before SignIn() or a Flood uses the world.
    std::string failure;

    explicit FloodWorld(bool secure)
    {
        std::error_code ec;
        // A folder left by an earlier process with the same id would bring its old users along.
        // Passing ec keeps a missing folder from throwing.
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        std::string error, password;
        DataServer::UserRecord user;
        user.name = "user";
        user.email = "user@example.org";
        user.passwordHash = DataServer::HashPassword("user-pw");
        user.groups = {"main"};
        // The chain stops at the first step that fails, so error holds that step's message. The
        // store is opened before anything is written, and the group is added before the user who
        // belongs to it.
        if (!store.Open(folder, error) || !store.AddGroup("main", error) ||
            !DataServer::EnsureAdministrator(store, folder, password, error) || !store.SaveUser(user, error)) {
            failure = error;
            return;
        }
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        DataServer::ListenerSettings listen;
        // Port 0 lets the system pick a free port; SignIn() and the flood ask listening->Port()
        // for the one it got.
        listen.port = 0;
        if (secure) {
            // Writes the two paths into listen, so it has to run before the listener is built from
            // listen.
            if (!DataServer::MakeSelfSignedPair(folder / "tls", listen.certificateFile, listen.keyFile, error)) {
                failure = error;
                return;
            }
            tls = SSL_CTX_new(TLS_client_method());
        }
        listening = std::make_unique<bench_support::BenchListening>(*core, listen);
        if (!listening->started)
            failure = listening->error;
    }
    ~FloodWorld()
    {
        // The listener works on *core and core on store, so they are taken down in that order
        // before their folder is removed.
        listening.reset();
        core.reset();
        if (tls)
            SSL_CTX_free(tls);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // One sign-in from 127.0.0.1, from its connect to its answer: its
    // seconds, or a negative number when it did not sign in.
    double SignIn()
    {
        // Taken before the peer exists, so the connect and any TLS handshake count towards the
        // sign-in's time.
        const auto began = Clock::now();
        tarvo::test::LoopbackPeer peer(listening->Port(), tls, "127.0.0.1", 5);
        std::string text, stamp, func;
        // Each step needs the one before: the 101 answer, then the greeting, whose W and T texts
        // go back in the sign-in request. The value from -1 to -4 tells which step failed; callers
        // test just for below zero.
        if (!peer.Open() || peer.Upgrade().find(" 101 ") == std::string::npos)
            return -1;
        std::optional<ByteStream> greeting = peer.Message();
        if (!greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp))
            return -2;
        if (!peer.SendMessage(tarvo::test::SignInRequest(text, stamp, "user", "user-pw", "STAT_1")))
            return -3;
        std::optional<ByteStream> status = peer.Message();
        if (!status || !status->GetString("Func", func) || func != "STAT")
            return -4;
        return std::chrono::duration<double>(Clock::now() - began).count();
    }
};

// Strangers' upgrades at the rate, from the addresses in turn, each kept
// open a while (the server closes them as they pass its bounds), until
// stopped; how many were sent.
class Flood {
public:
    Flood(FloodWorld& world) : m_world(world)
    {
        // Started in the body, when m_stop and m_sent are already initialised, since Run() reads
        // both at once.
        for (int t = 0; t < kFloodThreads; ++t)
            m_threads.emplace_back([this, t] { Run(t); });
    }
    ~Flood()
    {
        // A thread looks at the flag between two strangers, so the join waits out its current
        // sleep or connection attempt.
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    uint64_t Sent() const { return m_sent; }

private:
    void Run(int t)
    {
        // The rate is shared among the threads: 1,000,000,000 ns * 16 / 2,000 is 8,000,000 ns, so
        // each thread starts a stranger every 8 ms. The LL keeps the product in 64 bits, as
        // 16,000,000,000 overflows a 32-bit int.
        const auto step = std::chrono::nanoseconds(1'000'000'000LL * kFloodThreads / kFloodPerSecond);
        auto next = Clock::now();
        std::deque<std::pair<Clock::time_point, std::unique_ptr<tarvo::test::LoopbackPeer>>> held;
        for (uint64_t n = 0; !m_stop; ++n) {
            std::this_thread::sleep_until(next);
            // Steps from the planned time and not from now: a thread held up by a slow connection
            // skips its sleeps until it has caught up, which holds the average rate.
            next += step;
            const std::string from = "127.0.0." + std::to_string(2 + (t + int(n) * kFloodThreads) % kFloodAddresses);
            auto peer = std::make_unique<tarvo::test::LoopbackPeer>(m_world.listening->Port(), m_world.tls, from, 5);
            if (peer->Open() && peer->Send(tarvo::test::UpgradeRequest()))
                ++m_sent;
            held.emplace_back(Clock::now(), std::move(peer));
            // Peers are added in time order, so the front is the oldest. At 125 a second for two
            // seconds a thread holds about 250, some 4,000 over all threads.
            while (!held.empty() && Clock::now() - held.front().first > std::chrono::seconds(2))
                held.pop_front();
        }
    }
    FloodWorld& m_world;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
    std::vector<std::thread> m_threads;
};

// Picks the nearest rank, without interpolating. For 30 values, 0.5 gives index int(14.5 + 0.5) =
// 15, 0.9 gives int(26.1 + 0.5) = 26, and 1.0 gives 29, the largest. Takes a copy because it
// sorts; no values give 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void SignInBesideAFlood(benchmark::State& state, bool secure)
{
    rlimit files{};
    // The strangers' sockets and the server's ends of them live in this one process, thousands at
    // once, so the soft limit is raised to the hard one. If that is refused, the run goes on with
    // the old limit.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    FloodWorld world(secure);
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> quiet, flooded;
        int failed = 0;
        world.SignIn(); // the first of a run warms what a sign-in reads
        for (int i = 0; i < kSignIns; ++i) {
            const double took = world.SignIn();
            // A failed sign-in is counted and kept out of the times, where its negative value
            // would pull the median down. The comma expression gives both branches the type int.
            took < 0 ? ++failed : (quiet.push_back(took), 0);
        }
        const auto floodBegan = Clock::now();
        uint64_t sent = 0;
        {
            // The block ends the flood: its destructor stops and joins the threads, so sent is
            // read before the closing brace.
            Flood flood(world);
            std::this_thread::sleep_for(std::chrono::seconds(1)); // the flood at its rate
            for (int i = 0; i < kSignIns; ++i) {
                const double took = world.SignIn();
                took < 0 ? ++failed : (flooded.push_back(took), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sent = flood.Sent();
        }
        const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodBegan).count();
        const double quietMedian = Percentile(quiet, 0.5);
        state.counters["quiet_median_ms"] = 1e3 * quietMedian;
        state.counters["flood_median_ms"] = 1e3 * Percentile(flooded, 0.5);
        state.counters["flood_p90_ms"] = 1e3 * Percentile(flooded, 0.9);
        state.counters["flood_max_ms"] = 1e3 * Percentile(flooded, 1.0);
        // With no successful quiet sign-in the median is 0, and the ratio is printed as 0 instead
        // of dividing by it.
        state.counters["median_x_quiet"] = quietMedian > 0 ? Percentile(flooded, 0.5) / quietMedian : 0;
        state.counters["p90_x_quiet"] = quietMedian > 0 ? Percentile(flooded, 0.9) / quietMedian : 0;
        state.counters["limit_x_quiet"] = 3;
        state.counters["flood_per_s"] = double(sent) / floodSeconds;
        state.counters["failed_sign_ins"] = failed;
        // Let the server close the flood's strangers before the next run.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

void BM_SignInBesideUpgradeFlood(benchmark::State& state) { SignInBesideAFlood(state, false); }
void BM_SignInBesideTlsFlood(benchmark::State& state) { SignInBesideAFlood(state, true); }

// One iteration already makes both series of sign-ins. Its own time includes the sleeps, so the
// counters carry the result.
BENCHMARK(BM_SignInBesideUpgradeFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SignInBesideTlsFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
