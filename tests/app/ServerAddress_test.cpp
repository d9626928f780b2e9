// The data server started for this run (TARVO_SERVER_ADDRESS, which
// scripts/run.sh sets when it starts one on a free port): the address is read
// as HOST:PORT, and the Connect page is offered it over the saved server.
#include "app/user_AppDataIO.h"

#include "HubHome.h"
#include "RecordingServer.h"

#include <cstdlib>

namespace {

using namespace AppCore;

TEST(ServerAddress, ReadsHostAndPortAndRefusesTheRest)
{
    const struct {
        const char* text;
        bool read;
        const char* host;
        int32_t port;
    } cases[] = {
        {"localhost:9003", true, "localhost", 9003},
        {"127.0.0.1:41234", true, "127.0.0.1", 41234},
        {"[::1]:9002", true, "::1", 9002},
        {"data.example.org:65535", true, "data.example.org", 65535},
        {"localhost", false, "", 0},
        {"localhost:", false, "", 0},
        {":9002", false, "", 0},
        {"localhost:0", false, "", 0},
        {"localhost:65536", false, "", 0},
        {"localhost:90a2", false, "", 0},
        {"::1:9002", false, "", 0},
        {"[]:9002", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        int32_t port = 0;
        EXPECT_EQ(ParseServerAddress(c.text, host, port), c.read) << c.text;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

// Sets TARVO_SERVER_ADDRESS for one test.
class OfferedServer : public HubHome {
protected:
    void TearDown() override
    {
        unsetenv("TARVO_SERVER_ADDRESS");
        HubHome::TearDown();
    }
};

TEST_F(OfferedServer, TheRunsServerIsOfferedOverTheSavedOne)
{
    {
        AppDataIO hub("tarvo");
        hub.ServerWSS = true;
        hub.ServerHost = "kept.example.org";
        hub.ServerPort = 81;
        hub.ServerState = 0;
        hub.UpdatePStat();
    }
    setenv("TARVO_SERVER_ADDRESS", "localhost:41234", 1);
    AppDataIO hub("tarvo");
    RecordingServer server;
    hub.Server = &server;
    hub.CheckPStat();
    hub.InitServerConfig();
    EXPECT_EQ(hub.ServerHost, "localhost");
    EXPECT_EQ(hub.ServerPort, 41234);
    EXPECT_FALSE(hub.ServerWSS);
    EXPECT_TRUE(server.Requests.empty()) << "offered, not connected: nobody signed in";

    // Signed in at the last start, the program connects again at start to
    // the saved server only: another offered server is offered, and the
    // saved sign-in stays the saved server's (the Login page sends it to no
    // other).
    struct SignedInCase {
        const char* offered;
        bool reconnects;
    };
    for (const SignedInCase& c : {SignedInCase{"localhost:41234", false}, SignedInCase{"localhost:9002", true}}) {
        SCOPED_TRACE(c.offered);
        setenv("TARVO_SERVER_ADDRESS", c.offered, 1);
        SaveSignedIn("localhost", "pw", {}, 9002);
        AppDataIO next("tarvo");
        RecordingServer starting;
        next.Server = &starting;
        next.CheckPStat();
        next.InitServerConfig();
        EXPECT_EQ(next.ServerHost + ":" + std::to_string(next.ServerPort), c.offered);
        ASSERT_EQ(starting.Requests.size(), c.reconnects ? 1u : 0u);
        if (c.reconnects)
            EXPECT_EQ(starting.Requests[0].Port, 9002);
        EXPECT_EQ(next.ServerState, 0);
        EXPECT_EQ(starting.UserRecord.UserName, "ann");
        EXPECT_EQ(starting.UserRecord.StoredHost, "localhost");
        EXPECT_EQ(starting.UserRecord.StoredPort, 9002);
    }
    setenv("TARVO_SERVER_ADDRESS", "localhost:41234", 1);

    // Without a saved server too; and an address that does not read leaves
    // the default.
    AppDataIO fresh("tarvo");
    fresh.ServerHost.clear();
    fresh.InitServerConfig();
    EXPECT_EQ(fresh.ServerPort, 41234);
    setenv("TARVO_SERVER_ADDRESS", "localhost:none", 1);
    AppDataIO unread("tarvo");
    unread.ServerHost.clear();
    unread.InitServerConfig();
    EXPECT_EQ(unread.ServerHost, "localhost");
    EXPECT_EQ(unread.ServerPort, 9002);
}

} // namespace
