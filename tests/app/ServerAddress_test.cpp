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

// A team's balancer holds TLS on 443: an address on that port, or written
// with https:// (as a browser shows it), is offered as HTTPS; a scheme
// decides over the port, and the rest reads as before.
TEST(ServerAddress, ASchemeOrPort443SaysTheConnectionIsSecure)
{
    const struct {
        const char* text;
        bool read;
        const char* host;
        int32_t port;
        bool secure;
    } cases[] = {
        {"tarvo.example.org:443", true, "tarvo.example.org", 443, true},
        {"localhost:9002", true, "localhost", 9002, false},
        {"https://tarvo.example.org", true, "tarvo.example.org", 443, true},
        {"https://tarvo.example.org/", true, "tarvo.example.org", 443, true},
        {"HTTPS://tarvo.example.org:8443", true, "tarvo.example.org", 8443, true},
        {"wss://[::1]", true, "::1", 443, true},
        {"wss://[::1]:9443", true, "::1", 9443, true},
        {"http://localhost:443", true, "localhost", 443, false},
        {"ws://localhost", true, "localhost", 80, false},
        {"https://", false, "", 0, false},
        {"https://host:none", false, "", 0, false},
        {"ftp://host:21", false, "", 0, false},
        {"https://host/path", false, "", 0, false},
    };
    for (const auto& c : cases) {
        std::string host;
        int32_t port = 0;
        bool secure = false;
        EXPECT_EQ(ParseServerAddress(c.text, host, port, secure), c.read) << c.text;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(secure, c.secure) << c.text;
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
    // A balancer's TLS port is offered as HTTPS, and a saved HTTPS server
    // offered plainly is offered plainly.
    for (const auto& [offered, secure] :
         {std::pair{"https://tarvo.example.org", true}, std::pair{"tarvo.example.org:443", true},
          std::pair{"localhost:41234", false}}) {
        SCOPED_TRACE(offered);
        setenv("TARVO_SERVER_ADDRESS", offered, 1);
        AppDataIO balanced("tarvo");
        balanced.ServerWSS = !secure;
        balanced.InitServerConfig();
        EXPECT_EQ(balanced.ServerWSS, secure);
    }
    setenv("TARVO_SERVER_ADDRESS", "localhost:none", 1);
    AppDataIO unread("tarvo");
    unread.ServerHost.clear();
    unread.InitServerConfig();
    EXPECT_EQ(unread.ServerHost, "localhost");
    EXPECT_EQ(unread.ServerPort, 9002);
}

} // namespace
