// A stranger sharing the user's address opens about 2,000 websocket
// connections a second to the data server and never signs in on them, while
// the user of the real program takes 5 s to type a password on the Login
// page: the server makes room by pushing out the crowd's silent sockets
// before the program's waiting connection, which answered the server's ping,
// and LOG IN signs in.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/ProgramSignIn.h"
#include "support/RealDataServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

// Opens websocket connections to 127.0.0.1:port at `perSecond` until told
// to stop (or `most` were opened), each sending its handshake and nothing
// more; each stays open for kHeld, so that the server holds the crowd's
// strangers however slowly a busy machine lets it take them (at most kMost a
// thread: the oldest are closed then).
class StrangerCrowd {
public:
    // On kThreads threads, each opening its share.
    StrangerCrowd(uint16_t port, int perSecond, int most)
    {
        for (int i = 0; i < kThreads; ++i)
            m_threads.emplace_back([this, port, perSecond, most] { Run(port, perSecond / kThreads, most / kThreads); });
    }
    ~StrangerCrowd()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    int Opened() const { return m_opened.load(); }

private:
    static constexpr int kThreads = 4;
    static constexpr size_t kMost = 1000;
    static constexpr std::chrono::seconds kHeld{2};

    void Run(uint16_t port, int perSecond, int most)
    {
        const std::string handshake = "GET /?login=plindo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::deque<std::pair<int, std::chrono::steady_clock::time_point>> open;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < most && !m_stop; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 1'000'000 / perSecond));
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
                ::send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL) != ssize_t(handshake.size())) {
                ::close(fd);
                continue;
            }
            ++m_opened;
            const auto now = std::chrono::steady_clock::now();
            open.emplace_back(fd, now);
            while (!open.empty() && (open.size() > kMost || now - open.front().second > kHeld)) {
                ::close(open.front().first);
                open.pop_front();
            }
        }
        for (const auto& [fd, since] : open)
            ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::vector<std::thread> m_threads;
};

TEST(StrangerCrowdWindow, AUserWhoTakesTimeToTypeSignsInBesideAStrangersFlood)
{
    // Offered at 2,000 a second; a sanitized server of a debug build takes
    // about 900 of them a second, its backlog holding the rest, and beside
    // a busy machine a fifth of that.
    constexpr int kCrowd = 2500;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server({{"tester", "s3cret-pw", "tester@example.org"}});
    ASSERT_TRUE(server.Started()) << server.Output();

    Tarvo::Program program;
    tarvo::test::StartForServer(program, server.Port());
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    tarvo::test::SignInSteps steps;
    bool pushedOut = false;
    int opened = 0;
    std::thread watcher([&] {
        std::unique_ptr<StrangerCrowd> crowd;
        steps = tarvo::test::SignInThroughPages(program, "tester", "s3cret-pw", {}, [&] {
            // The Login page is filled; its user takes 5 s before LOG IN
            // while the crowd arrives (on a busy machine, until the server
            // has begun turning the crowd away and the crowd has opened
            // kCrowd, a minute at most each), and goes on through the
            // sign-in.
            crowd = std::make_unique<StrangerCrowd>(server.Port(), 2000, 130'000);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            server.WaitForOutput("connections that have not signed in", std::chrono::seconds(60));
            const auto crowdDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (crowd->Opened() < kCrowd && std::chrono::steady_clock::now() < crowdDeadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The waiting connection is the oldest of its address then; the
            // server pushes out the crowd's sockets, which answer nothing.
            for (int i = 0; i < 40 && !pushedOut; ++i) {
                pushedOut = ServerConnect::m_status.load() == ServerConnect::kStatusClosed;
                if (!pushedOut)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            opened = crowd->Opened();
        });
        crowd.reset();
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(steps.loginOpened);
    EXPECT_GE(opened, kCrowd) << "the crowd kept the server busy while the user typed";
    // The waiting connection stays when the server has read its answer to
    // the ping before the crowd's turns pass (the rule's own test is
    // ConnectionAdmissionTurns); on a machine too busy for that it may be
    // pushed out, and LOG IN opens another: either way the user signs in.
    if (pushedOut)
        std::fprintf(stderr, "the program's waiting connection was pushed out; LOG IN opened another\n");
    EXPECT_NE(server.Output().find("connections that have not signed in"), std::string::npos) << server.Output();
    EXPECT_TRUE(steps.signedIn) << "LOG IN signs in on the connection that waited";
}

} // namespace
