// The "GDI" asset request against the test data server: what the request
// carries, the reply's bytes handed over, a refused request logged and shown,
// refused paths never sent, and no poll left waiting afterwards.
#include "pages/server/ServerPagesFixture.h"

#include "app/c_PipelineManager.h"
#include "pages/server/AssetRequests.h"
#include "client/ServerConnect.h"
#include "server/ServerInstall.h"
#include "support/TestDataServer.h"
#include "ui/context/UIStatus.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace pages_test {
namespace {

using tarvo::test::TestDataServer;

TEST(AssetRequestTexts, FailuresNameTheFileAndPathsStayInTheirFolder)
{
    // The name is whatever follows the last slash, so a path ending in a slash leaves it empty.
    EXPECT_EQ(Blocks::AssetFailureText("/a/b/c.png"), "Failed to get asset c.png");
    EXPECT_EQ(Blocks::AssetFailureText("/a/b/"), "Failed to get asset ");
    // A code before the hyphen is cut off and the rest trimmed; without a hyphen the whole text is
    // trimmed and kept.
    EXPECT_EQ(Blocks::AssetFailureDetail("E12 - no such file \t"), "no such file");
    EXPECT_EQ(Blocks::AssetFailureDetail("  plain detail "), "plain detail");
    EXPECT_EQ(Blocks::AssetFailureDetail("-   "), "");
    // A path is judged segment by segment: an empty, "." or ".." segment refuses it. One leading
    // slash is allowed, but "/img/" fails because its last segment is empty.
    const std::pair<const char*, bool> paths[] = {{"/img/a.png", true}, {"a.png", true},      {"/../a.png", false},
                                                  {"/img/./a.png", false}, {"/img//a.png", false}, {"/img/", false},
                                                  {"", false},           {"..", false}};
    for (const auto& [path, safe] : paths)
        EXPECT_EQ(Blocks::AssetPathIsSafe(path), safe) << path;
}

// Signs in to a local peer whose "GDI" handler records the request's fields and answers
// "/img/c.png" with an error and other paths with eight bytes. The handler runs beside the test
// body, so the recorded fields should be read only once the reply has been seen.
class AssetRequest : public ServerRequestTest {
protected:
    void SetUp() override
    {
        ServerRequestTest::SetUp();
        peer = std::make_unique<TestDataServer>(false);
        peer->SetGreeting(TestDataServer::Greeting{});
        // The handler is set before connecting, so it is in place for the first request a test
        // sends.
        peer->SetReply("GDI", [this](const ByteStream& request) -> std::optional<ByteStream> {
            std::string msid, path;
            int32_t column = -1;
            char type = 0;
            request.GetString("MSID", msid);
            request.GetString("Path", path);
            request.GetInt32("Col", column);
            request.GetChar("Type", type);
            request.GetString("TableName", query);
            seenColumn = column;
            seenType = type;
            // The reply is held until the test has seen the request waiting.
            for (int i = 0; i < 1000 && !released.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ByteStream reply;
            reply.AddString("Func", path == "/img/c.png" ? "ERR" : "GDI");
            reply.AddString("MSID", msid);
            if (path == "/img/c.png")
                reply.AddString("Detail", "E4 - no such asset ");
            else
                reply.AddBuffer("Data", "PNGBYTES", 8);
            return reply;
        });
        ASSERT_TRUE(server->Connect("127.0.0.1", peer->Port(), false));
        // Connect returning true is not yet a sign-in; the queue is pumped until the status says
        // so, and the test bodies rely on that.
        ASSERT_TRUE(Pump([] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; }));
    }
    bool Waiting()
    {
        // Only the start of the poll's name is compared, because rfind with position 0 can match
        // nowhere else.
        for (const std::string& poll : window.pollers)
            if (poll.rfind("GDI_", 0) == 0)
                return true;
        return false;
    }
    Blocks::AssetSource Source() { return {"alias", "db", "SELECT * FROM photos", 5}; }

    std::string query;
    // True lets replies go at once. A test that wants to see the request pending clears it before
    // sending; the handler gives up waiting after 1000 sleeps of 10 ms, about ten seconds, so a
    // failed test cannot hang it.
    std::atomic<bool> released{true};
    // Stays -1 until a request reaches the peer, which is how a test proves that nothing was sent.
    int32_t seenColumn = -1;
    char seenType = 0;
};

TEST_F(AssetRequest, AReplyHandsItsBytesOverAndARefusalIsLoggedAndShown)
{
    std::atomic<int> calls{0};
    std::string bytes;
    // Must come before the request, or the reply could arrive and remove the poll before Waiting()
    // is checked.
    released = false;
    ASSERT_TRUE(Blocks::RequestAsset(Source(), "/img/a.png", 'I', [&](const unsigned char* data, unsigned long size) {
        // The bytes are copied before the counter goes up, so a count of 1 means the copy is
        // complete.
        bytes.assign(reinterpret_cast<const char*>(data), size);
        ++calls;
    }));
    EXPECT_TRUE(Waiting());
    released = true;
    ASSERT_TRUE(Pump([&] { return calls.load() == 1 && !Waiting(); }));
    EXPECT_EQ(bytes, "PNGBYTES");
    EXPECT_EQ(seenColumn, 5);
    EXPECT_EQ(seenType, 'I');
    EXPECT_EQ(query, "SELECT * FROM photos");

    // This callback would raise the count to 2; it staying at 1 shows that a refusal never hands
    // over data.
    ASSERT_TRUE(Blocks::RequestAsset(Source(), "/img/c.png", 'A', [&](const unsigned char*, unsigned long) { ++calls; }));
    ASSERT_TRUE(Pump([&] { return LogManager::Global.GetLogString().find("Failed to get asset c.png") != std::string::npos &&
                                  !Waiting(); }));
    // The peer's "E4 - no such asset " appears without its code and trailing space.
    EXPECT_NE(LogManager::Global.GetLogString().find("  --> no such asset\n"), std::string::npos);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Failed to get asset c.png");
}

TEST_F(AssetRequest, RefusedPathsAndQueriesSendNothingAndLeaveNoPoll)
{
    Blocks::AssetSource climbing = Source();
    // The query is checked as well as the path: ".." is refused here although the path beside it
    // is a good one.
    climbing.query = "..";
    for (const auto& [source, path] : {std::pair{Source(), std::string("/img/../../x.png")},
                                       std::pair{climbing, std::string("/img/a.png")}}) {
        EXPECT_FALSE(Blocks::RequestAsset(source, path, 'I', {}));
        EXPECT_FALSE(Waiting());
    }
    EXPECT_EQ(seenColumn, -1);
    // Without a connection the send fails and the poll goes off again.
    server->Disconnect();
    // Runs the work waiting on the main queue before the next request is tried.
    pool->ExecMainQueue();
    Blocks::RequestAsset(Source(), "/img/a.png", 'I', {});
    EXPECT_FALSE(Waiting());
}

} // namespace
} // namespace pages_test
