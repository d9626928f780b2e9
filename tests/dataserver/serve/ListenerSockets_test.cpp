// The listener's sockets with hooks of the test's own: while the websocket
// side is behind, upgrades wait in their client address's line and are
// handed on one of each address in turn, sockets are still accepted and web
// requests answered, and past the bound of waiting upgrades the next
// sockets wait in the backlog.
#include "dataserver/serve/ListenerSockets.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kUpgrade = tarvo::test::UpgradeRequest();

bool Until(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + 30s;
    while (!condition() && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return condition();
}

class ListenerSocketsHanding : public ::testing::Test {
protected:
    static constexpr size_t kMostWaiting = 8;
    void SetUp() override
    {
        DataServer::SocketSettings settings;
        // One network thread: the upgrades handed on reach the hook in the
        // order they were handed.
        settings.threads = 1;
        settings.maxWaitingUpgrades = kMostWaiting;
        DataServer::ListenerSockets::Hooks hooks;
        hooks.arrived = [](const DataServer::ListenerSockets::Peer&, const std::string&) {};
        hooks.requested = [](const DataServer::ListenerSockets::Peer&) {};
        hooks.kept = [](const DataServer::ListenerSockets::Peer&, const std::string&) {};
        hooks.closed = [](const DataServer::ListenerSockets::Peer&) {};
        hooks.http = [](DataServer::HttpRequest, const DataServer::ForwardedHeaders&,
                        std::function<void(DataServer::HttpResponse)> answer) {
            DataServer::HttpResponse page;
            page.body = "served";
            answer(std::move(page));
        };
        hooks.websocket = [this](int fd, const std::string& address) {
            std::lock_guard<std::mutex> lock(mutex);
            handed.push_back(address);
            ::close(fd);
        };
        hooks.acceptLater = [this] { return behind.load(); };
        sockets = std::make_unique<DataServer::ListenerSockets>(settings, hooks);
        std::string error;
        ASSERT_TRUE(sockets->Start(error)) << error;
    }
    void TearDown() override
    {
        sockets.reset();
        open.clear();
    }
    // A plain connection from the address, -1 when it does not connect.
    int Open(const std::string& from)
    {
        open.push_back(std::make_unique<tarvo::test::LoopbackPeer>(sockets->Port(), nullptr, from, 30));
        return open.back()->Open() ? int(open.size()) - 1 : -1;
    }
    tarvo::test::LoopbackPeer& Peer(int at) { return *open[size_t(at)]; }
    std::vector<std::string> Handed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handed;
    }

    std::atomic<bool> behind{true};
    std::mutex mutex;
    std::vector<std::string> handed;
    std::unique_ptr<DataServer::ListenerSockets> sockets;
    std::vector<std::unique_ptr<tarvo::test::LoopbackPeer>> open;
};

// A crowd's six upgrades from one address wait; a user's one upgrade from
// another address, come after them all, is handed on second, then the
// crowd's in turn; none is closed.
TEST_F(ListenerSocketsHanding, UpgradesWaitingAreHandedOnOneOfEachAddressInTurn)
{
    for (int i = 0; i < 6; ++i) {
        const int crowd = Open("127.0.0.2");
        ASSERT_GE(crowd, 0);
        ASSERT_TRUE(Peer(crowd).Send(kUpgrade));
        // One after another, so that the line's order is the order sent.
        ASSERT_TRUE(Until([&] { return sockets->WaitingUpgrades() == size_t(i) + 1; }));
    }
    const int user = Open("127.0.0.3");
    ASSERT_GE(user, 0);
    ASSERT_TRUE(Peer(user).Send(kUpgrade));
    ASSERT_TRUE(Until([&] { return sockets->WaitingUpgrades() == 7u; }));
    EXPECT_TRUE(Handed().empty()) << "nothing is handed on while the websocket side is behind";
    behind = false;
    sockets->AcceptAgain();
    ASSERT_TRUE(Until([&] { return Handed().size() == 7u; })) << Handed().size() << " handed";
    EXPECT_EQ(Handed(), (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.2", "127.0.0.2",
                                                  "127.0.0.2", "127.0.0.2"}));
    EXPECT_EQ(sockets->WaitingUpgrades(), 0u);
}

// With the bound of waiting upgrades reached, the next socket waits in the
// backlog, unaccepted, and is accepted and served once they are handed on.
TEST_F(ListenerSocketsHanding, PastTheBoundOfWaitingUpgradesSocketsWaitInTheBacklog)
{
    for (int i = 0; i < int(kMostWaiting); ++i) {
        const int crowd = Open("127.0.0.2");
        ASSERT_GE(crowd, 0);
        ASSERT_TRUE(Peer(crowd).Send(kUpgrade));
    }
    ASSERT_TRUE(Until([&] { return sockets->WaitingUpgrades() == kMostWaiting; }));
    // The accept waiting already as the bound was reached takes one more.
    const uint64_t before = sockets->AcceptedCount();
    ASSERT_GE(Open("127.0.0.5"), 0);
    ASSERT_TRUE(Until([&] { return sockets->AcceptedCount() == before + 1; }));
    const uint64_t accepted = sockets->AcceptedCount();
    const int browser = Open("127.0.0.4");
    ASSERT_GE(browser, 0) << "the backlog takes its connect";
    ASSERT_TRUE(Peer(browser).Send("GET /web/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // A moment to show it is left unaccepted (the accept would come within
    // a few milliseconds otherwise).
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(sockets->AcceptedCount(), accepted) << "not accepted past the bound";
    behind = false;
    sockets->AcceptAgain();
    ASSERT_TRUE(Until([&] { return sockets->AcceptedCount() == accepted + 1; }));
    char buffer[512];
    EXPECT_GT(Peer(browser).ReadSome(buffer, sizeof buffer), 0) << "served once accepted";
    EXPECT_TRUE(Until([&] { return Handed().size() == kMostWaiting; }));
}

// While upgrades wait, a new socket is accepted at once and its web
// request answered: nothing waits in the listening socket's backlog.
TEST_F(ListenerSocketsHanding, WhileUpgradesWaitWebRequestsAreStillAnswered)
{
    const int waiting = Open("127.0.0.2");
    ASSERT_GE(waiting, 0);
    ASSERT_TRUE(Peer(waiting).Send(kUpgrade));
    ASSERT_TRUE(Until([&] { return sockets->WaitingUpgrades() == 1u; }));
    const int browser = Open("127.0.0.4");
    ASSERT_GE(browser, 0);
    ASSERT_TRUE(Peer(browser).Send("GET /web/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string answer;
    char buffer[512];
    while (answer.find("served") == std::string::npos) {
        const int n = Peer(browser).ReadSome(buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
    EXPECT_NE(answer.find("served"), std::string::npos) << answer;
    EXPECT_EQ(sockets->WaitingUpgrades(), 1u);
    EXPECT_TRUE(Handed().empty());
}

} // namespace
