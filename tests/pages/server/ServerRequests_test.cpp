// The pages' request cycle and the sign-in requests against the test data
// server: replies reach the main thread as jobs, polls go off, failed sends
// leave nothing waiting, and secrets leave only over TLS or to loopback.
#include "pages/server/ServerPagesFixture.h"

#include "pages/frame/ColorThemePages.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/ConnectRules.h"
#include "pages/server/LoginRequests.h"
#include "pages/server/ServerRequest.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// A page's request: the reply's lists reach a main-thread job as copies and
// the poll goes off after it; an error reply runs the failure side.
TEST_F(ServerRequestTest, ARepliedRequestRunsItsJobAndSwitchesThePollOff)
{
    StartPeer(false, 0);
    peer->SetReply("GDL", [](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        uint8_t access = 0;
        ByteStream reply;
        reply.AddString("Func", "GDL");
        reply.AddString("MSID", msid);
        if (!request.GetUInt8("Access", access) || access != 6) {
            reply = ByteStream();
            reply.AddString("Func", "ERR");
            reply.AddString("MSID", msid);
            reply.AddString("Detail", "no access");
            return reply;
        }
        reply.AddStringVector("GroupList", {"Sales", "Ops ünïcode"});
        return reply;
    });
    ASSERT_TRUE(Connect());

    for (const bool withAccess : {true, false}) {
        SCOPED_TRACE(withAccess);
        std::vector<std::string> received;
        bool failed = false;
        auto context = std::make_shared<std::string>("sheet 1");
        Blocks::PageRequest request;
        request.func = "GDL";
        request.poll = "OpenDashPublish";
        request.addRecords = [withAccess](ByteStream& s) {
            if (withAccess)
                s.AddUInt8("Access", 6);
        };
        request.onReply = [&received](ByteStream& reply, std::shared_ptr<void> c) {
            std::vector<std::string> groups;
            reply.GetStringVector("GroupList", groups);
            groups.push_back(*std::static_pointer_cast<std::string>(c));
            Blocks::QueueMain([&received, groups] { received = groups; });
        };
        request.onFailure = [&failed](std::string, std::shared_ptr<void>) {
            Blocks::QueueMain([&failed] { failed = true; });
        };
        request.context = context;
        ASSERT_TRUE(Blocks::SendPageRequest(std::move(request)));
        EXPECT_TRUE(window.HasPoller("OpenDashPublish"));
        ASSERT_TRUE(Pump([&] { return !window.HasPoller("OpenDashPublish"); }));
        pool->ExecMainQueue();
        if (withAccess)
            EXPECT_EQ(received, (std::vector<std::string>{"Sales", "Ops ünïcode", "sheet 1"}));
        else
            EXPECT_TRUE(failed && received.empty());
        EXPECT_EQ(server->PendingHandlers(), 0u);
        EXPECT_EQ(context.use_count(), 1); // the handlers let go of the context
    }
}

// A click while disconnected writes the refusal to the log, registers no
// handler that could later fire, and leaves no poll on.
TEST_F(ServerRequestTest, ARequestThatCannotBeSentLeavesNoPoll)
{
    Blocks::PageRequest request;
    request.func = "GDL";
    request.poll = "OpenDashBrowser";
    request.onReply = [](ByteStream&, std::shared_ptr<void>) { ADD_FAILURE() << "no reply expected"; };
    request.onFailure = [](std::string, std::shared_ptr<void>) { ADD_FAILURE() << "no failure expected"; };
    EXPECT_FALSE(Blocks::SendPageRequest(request));
    EXPECT_FALSE(window.HasPoller("OpenDashBrowser"));
    EXPECT_EQ(server->PendingHandlers(), 0u);
    EXPECT_NE(Log().find("SendMsg Failed: Server connection not open."), std::string::npos);

    EXPECT_FALSE(Blocks::SendCredentials("tester", "s3cret pw"));
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
}

// "U" and "P" decipher at the peer over wss and over ws to loopback, the
// password starting at the block after the user name's last (a 65-byte name
// puts it at block 2); the accepted sign-in keeps the password and reports.
TEST_F(ServerRequestTest, CredentialsDecipherAtThePeerOverTlsAndLoopback)
{
    struct Case {
        bool tls;
        std::string host, user;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {true, "localhost", "tester", true},
        {false, "127.0.0.1", "tester", true},
        {false, "localhost", std::string(64, 'n'), false},
        {false, "127.0.0.1", std::string(65, 'm'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " " + std::to_string(c.user.size()));
        StartPeer(c.tls, 1);
        loginModes.clear();
        pageMessages.clear();
        ASSERT_TRUE(Connect(c.host, c.tls));
        ASSERT_EQ(loginModes, std::vector<int>{1});
        ASSERT_TRUE(Blocks::SendCredentials(c.user, "s3cret pw"));
        EXPECT_TRUE(window.HasPoller("ServerLogin"));
        ASSERT_TRUE(peer->WaitFor([](const TestDataServer& p) { return !p.SignIns().empty(); }));
        const TestDataServer::SignIn in = peer->SignIns().back();
        EXPECT_EQ(in.h, 101);
        EXPECT_EQ(in.userName, c.user);
        EXPECT_EQ(in.password, "s3cret pw");
        EXPECT_EQ(in.accepted, c.accepted);
        // Nothing readable crossed the wire.
        for (const TestDataServer::Received& r : peer->Messages())
            EXPECT_EQ(r.bytes.find("s3cret"), std::string::npos);
        if (c.accepted) {
            ASSERT_TRUE(Pump([&] { return !pageMessages.empty(); }));
            EXPECT_EQ(pageMessages, std::vector<std::string>{"LoginCallback:1"});
            EXPECT_TRUE(server->m_user.SignedIn);
            EXPECT_EQ(server->m_user.Password, "s3cret pw");
            EXPECT_EQ(hub->ServerState, 1);
            EXPECT_FALSE(window.HasPoller("ServerLogin"));
        } else {
            // Refused with no Login page open: the record is forgotten and
            // the connection closed.
            ASSERT_TRUE(Pump([&] { return ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn && server->m_user.UserName.empty(); }));
            EXPECT_FALSE(server->m_user.SignedIn);
            EXPECT_TRUE(server->m_user.Password.empty());
            EXPECT_TRUE(pageMessages.empty());
        }
    }
}

// The host rule: over plain ws to a host that is not loopback, neither the
// credentials nor the cookie leave, and the log says why.
TEST_F(ServerRequestTest, PlainConnectionsToOtherHostsGetNoSecrets)
{
    StartPeer(false, 1);
    for (const char* host : {"10.0.0.5", "128.0.0.1", "localhost.example.org", "127.0.0.1.example.org"}) {
        SCOPED_TRACE(host);
        server->Disconnect();
        pool->ExecMainQueue();
        server->Connect(host, peer->Port(), false);
        server->m_user.m_loginText = "key-material-from-the-server";
        server->m_user.m_loginStamp = kStamp;
        EXPECT_FALSE(Blocks::SendCredentials("tester", "s3cret pw"));
        EXPECT_EQ(Blocks::LastLoginRefusal(), Blocks::LoginRefusal::NotSecure);
        EXPECT_FALSE(Blocks::SendCookie("tester@example.org", "cookie-1"));
        EXPECT_EQ(Blocks::LastLoginRefusal(), Blocks::LoginRefusal::NotSecure);
        EXPECT_NE(Log().find(host), std::string::npos);
        EXPECT_EQ(server->PendingHandlers(), 0u);
    }
    server->Disconnect();
    EXPECT_TRUE(peer->SignIns().empty());
}

// Key material under 16 bytes, or a "T" that is not a time stamp, refuses
// the sign-in before anything is sent.
TEST_F(ServerRequestTest, UnusableKeyMaterialRefusesTheSignIn)
{
    std::string u = "tester", p = "pw";
    EXPECT_FALSE(Blocks::EncipherLogin("", "2026-12-18 02:10", u, p)); // 16 bytes, not a stamp
    EXPECT_FALSE(Blocks::EncipherLogin("", "2026-12-18", u, p));       // short
    EXPECT_FALSE(Blocks::EncipherLogin("key-material-long-enough", "240101120000", u, p));
    EXPECT_EQ(u, "tester");
    EXPECT_EQ(p, "pw");
    EXPECT_TRUE(Blocks::EncipherLogin("", kStamp, u, p));
    EXPECT_NE(u, "tester");

    StartPeer(false, 1);
    ASSERT_TRUE(Connect());
    server->m_user.m_loginStamp = "240101120000";
    EXPECT_FALSE(Blocks::SendCredentials("tester", "s3cret pw"));
    EXPECT_EQ(Blocks::LastLoginRefusal(), Blocks::LoginRefusal::NoKey);
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
    EXPECT_EQ(server->PendingHandlers(), 0u);
}

// The stored cookie over wss reaches the peer and signs in; a refused one
// forgets the stored record.
TEST_F(ServerRequestTest, CookieSignInOverTls)
{
    for (const std::string cookie : {"cookie-1", "stale"}) {
        SCOPED_TRACE(cookie);
        StartPeer(true, 2);
        loginModes.clear();
        pageMessages.clear();
        ASSERT_TRUE(Connect("localhost", true));
        server->m_user.Email = "tester@example.org";
        server->m_user.Cookie = cookie;
        ASSERT_TRUE(Blocks::SendCookie("tester@example.org", cookie));
        ASSERT_TRUE(peer->WaitFor([](const TestDataServer& p) { return !p.SignIns().empty(); }));
        EXPECT_EQ(peer->SignIns().back().h, 201);
        EXPECT_EQ(peer->SignIns().back().cookie, cookie);
        if (cookie == "cookie-1") {
            ASSERT_TRUE(Pump([&] { return !pageMessages.empty(); }));
            EXPECT_EQ(server->m_user.Cookie, "cookie-1");
        } else {
            ASSERT_TRUE(Pump([&] { return server->m_user.Cookie.empty(); }));
            EXPECT_TRUE(server->m_user.Email.empty());
        }
    }
}

// The Connect page: Connect to the peer shows "Connected (v" + version + ")"
// and "Disconnect"; the continuation given at opening runs at status 3 and
// closes the page; Disconnect goes back to "Not Connected", ending an upload
// under way.
TEST_F(ServerRequestTest, TheConnectPageConnectsAndRunsItsContinuation)
{
    StartPeer(false, 0);
    const Blocks::ContinuationTargets saved = Blocks::Continuations();
    std::vector<std::string> imports;
    Blocks::Continuations().openGuidedImport = [&](const std::string& path, int type) {
        imports.push_back(path + " " + std::to_string(type));
    };
    hub->ServerHost = "127.0.0.1";
    hub->ServerPort = peer->Port();
    hub->ServerWSS = false;

    for (const std::string continuation : {"OpenGuidedImport|/data/x.csv|2", ""}) {
        SCOPED_TRACE(continuation);
        ASSERT_TRUE(Blocks::OpenPageByName("Connect", continuation));
        Draw();
        Blocks::ConnectPPGData* d = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
        EXPECT_EQ(d->statusText->text, "Not Connected");
        EXPECT_EQ(d->header->text, "Connect To Server");
        EXPECT_FALSE(window.HasPoller("ConnectPPG")) << "a page waiting for the user asks for no frames";
        const glm::vec2 button = At(d->connectButton);
        Click(button);
        // Frames follow the connection while it is being made (unless the
        // peer already answered before the click's frame ended).
        EXPECT_TRUE(window.HasPoller("ConnectPPG") || ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn);
        ASSERT_TRUE(Pump([&] {
            Draw();
            return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn && (Blocks::GetPpgIndex("Connect") < 0 ||
                                                         d->statusText->text.rfind("Connected", 0) == 0);
        }));
        Draw();
        if (!continuation.empty()) {
            EXPECT_LT(Blocks::GetPpgIndex("Connect"), 0);
            EXPECT_EQ(imports, std::vector<std::string>{"/data/x.csv 0"});
            EXPECT_FALSE(window.HasPoller("ConnectPPG"));
            server->Disconnect();
            pool->ExecMainQueue();
            continue;
        }
        EXPECT_FALSE(window.HasPoller("ConnectPPG")) << "connected, the page waits for the user again";
        EXPECT_EQ(d->statusText->text, "Connected (v2.7.1)");
        EXPECT_EQ(d->connectButton->text, "Disconnect");
        EXPECT_EQ(d->header->text, "Server");
        EXPECT_EQ(imports.size(), 1u); // no continuation this time
        // An upload waiting on its answer hears the user's Disconnect; a
        // request of no upload is dropped untold.
        std::vector<std::string> told;
        server->AddEndCallback("UDF_waiting", [&](std::string text, std::shared_ptr<void>) { told.push_back(text); },
                               nullptr);
        server->AddFailureCallback("GDL_waiting", [&](std::string text, std::shared_ptr<void>) {
            told.push_back("GDL " + text);
        }, nullptr);
        Click(At(d->connectButton));
        d = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
        Draw();
        EXPECT_EQ(told, std::vector<std::string>{ServerConnect::DroppedText()});
        EXPECT_EQ(server->PendingHandlers(), 0u);
        EXPECT_NE(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);
        EXPECT_EQ(d->statusText->text, "Not Connected");
        EXPECT_FALSE(server->m_user.SignedIn);
        EXPECT_EQ(hub->ServerState, 0);
        Blocks::CloseConnectPPG();
        Draw();
    }
    Blocks::Continuations() = saved;
}

// The server and port inputs are filtered when they lose focus, and the
// page keeps its continuation when it is opened a second time.
TEST_F(ServerRequestTest, TheConnectPageFiltersItsInputsOnFocusLoss)
{
    hub->ServerHost = ".data-1.example.org:";
    hub->ServerPort = 80;
    Blocks::OpenConnectPPG("ConnectServerPPG||-1");
    Blocks::OpenConnectPPG("OpenGuidedImport|/x|0");
    Draw();
    EXPECT_EQ(Page("Connect").stringValues, (std::vector<std::string>{"ConnectServerPPG", "", "-1"}));
    Blocks::ConnectPPGData* d = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    d->port = "80a8";
    Draw();
    Click(At(d->portInput));
    Draw();
    ASSERT_TRUE(d->portInput->focus);
    Click(At(d->serverInput));
    Draw();
    EXPECT_EQ(d->port, "808");
    Click({5.0f, 5.0f});
    Draw();
    EXPECT_EQ(d->server, "data-1.example.org");
    Blocks::CloseConnectPPG();
    Draw();
    EXPECT_EQ(hub->ServerPort, 808);
    EXPECT_EQ(hub->ServerHost, "data-1.example.org");
}

} // namespace
} // namespace pages_test
