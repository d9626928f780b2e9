// The Login page and the choice of sign-in against the test data server:
// stored credentials and cookies go silently and only to their own host,
// the browser sign-in opens the server's page, typed credentials sign in
// (by LOG IN or by Return) or get their refusal, and a waiting action
// survives the page.
#include "pages/server/ServerPagesFixture.h"

#include "core/system/FileLib.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/ConnectRules.h"
#include "pages/server/LoginPage.h"
#include "pages/server/LoginRequests.h"
#include "wire/ServerSecrets.h"
#include "ui/context/UIStatus.h"
#include "ui/text/UITextKeys.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"
#include "server/ServerWebAddress.h"
#include "core/basics/Report.h"
#include "interaction/layer/BrowserOpen.h"
#include "support/ReportCapture.h"

#include <GLFW/glfw3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace pages_test {
namespace {

// A plain connection to another computer, kept on this one: "0.0.0.0" is
// not one of this computer's names to the secrets rule, and the system
// connects to it on the loopback device, here to a socket that takes the
// connection and never answers, so it waits for its sign-in as long as the
// test needs. (A real remote address would send packets out, and its
// unanswered connection held up the next connection for half a minute.)
class SilentListener {
public:
    static constexpr const char* kHost = "0.0.0.0";
    SilentListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            m_port = ntohs(at.sin_port);
    }
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

class LoginPageTest : public ServerRequestTest {
protected:
    void SetUp() override
    {
        ServerRequestTest::SetUp();
        pm->seams.openLoginPage = [this](int mode) {
            loginModes.push_back(mode);
            Blocks::OpenLoginPPG();
        };
        // The browser opener runs on a worker.
        FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            std::lock_guard<std::mutex> lock(launchLock);
            launched.push_back(argv);
            return openerStatus.load();
        });
        saved = Blocks::Continuations();
        Blocks::Continuations().openGuidedImport = [this](const std::string& path, int type) {
            imports.push_back(path + " " + std::to_string(type));
        };
    }
    void TearDown() override
    {
        Blocks::Continuations() = saved;
        FLib::SetLauncher({});
        ServerRequestTest::TearDown();
    }
    void UsePeer(bool tls, uint8_t h, const std::string& passwordFile = {})
    {
        StartPeer(tls, h, passwordFile);
        hub->ServerHost = tls ? "localhost" : "127.0.0.1";
        hub->ServerPort = peer->Port();
        hub->ServerWSS = tls;
    }
    // Credentials or a cookie as the preferences keep them: saved with host:port.
    void StoreFor(const std::string& host, int port)
    {
        server->m_user.StoredHost = host;
        server->m_user.StoredPort = port;
    }
    Blocks::LoginPPGData* Data() { return static_cast<Blocks::LoginPPGData*>(Page("Login").dataStack.back()); }
    bool LoginOpen() { return Blocks::GetPpgIndex("Login") >= 0; }
    // Pumps with a frame drawn each time round.
    bool PumpDrawing(const std::function<bool()>& done)
    {
        return Pump([&] {
            Draw();
            return done();
        });
    }
    void TypeInto(UILib::UIFormItem* input, const std::string& text)
    {
        Click(At(input, "Login"));
        Type(text);
    }
    // Signs in to a plain peer whose user may administer and opens the
    // Connect page over the signed-in session, drawn twice so it has fitted
    // itself to its form.
    Blocks::ConnectPPGData* OpenSignedInConnectPage()
    {
        UsePeer(false, 0);
        if (!Connect())
            return nullptr;
        // The greeting's user is signed in by a main-thread job that may run
        // a pass after the status that ends Connect.
        if (!Pump([&] { return server->m_user.SignedIn; }))
            return nullptr;
        Blocks::OpenConnectPPG("");
        Draw();
        Draw();
        return static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    }

    std::vector<std::vector<std::string>> Launched()
    {
        std::lock_guard<std::mutex> lock(launchLock);
        return launched;
    }

    std::mutex launchLock;
    std::atomic<int> openerStatus{0};
    std::vector<std::vector<std::string>> launched;
    std::vector<std::string> imports;
    Blocks::ContinuationTargets saved;
};

// The inputs take printable ASCII, the keypad and the moving keys only.
TEST_F(LoginPageTest, TheKeyFilterTakesPrintableAsciiAndTheKeypad)
{
    const std::vector<std::pair<unsigned, bool>> keys = {
        {' ', false},          {'\t', false},        {31, false},           {'!', true},           {'a', true},
        {'~', true},           {127, true},          {128, false},          {0xE9, false},         {0x20AC, false},
        {GLFW_KEY_ENTER, true}, {GLFW_KEY_BACKSPACE, true}, {GLFW_KEY_RIGHT, true}, {GLFW_KEY_LEFT, true},
        {GLFW_KEY_HOME, true}, {GLFW_KEY_END, true},  {GLFW_KEY_TAB, false}, {GLFW_KEY_INSERT, false},
        {GLFW_KEY_DELETE, false}, {GLFW_KEY_DOWN, false}, {GLFW_KEY_UP, false}, {GLFW_KEY_PAGE_UP, false},
        {GLFW_KEY_PAGE_DOWN, false}, {GLFW_KEY_KP_0, true}, {GLFW_KEY_KP_DECIMAL, true}, {GLFW_KEY_KP_ADD, true},
        {GLFW_KEY_KP_EQUAL, false}, {GLFW_KEY_ESCAPE, false}, {GLFW_KEY_F1, false}};
    for (auto [key, accepted] : keys) {
        unsigned k = key;
        EXPECT_EQ(Blocks::ValidateKeyInput(k), accepted) << key;
    }
}

// H=1 replaces the Connect page with the Login page; an empty field, a wrong
// password and the right one; the action the Connect page held runs after.
TEST_F(LoginPageTest, TypedCredentialsSignInAndTheWaitingActionRuns)
{
    UsePeer(false, 1);
    peer->ServeSignIns({{"tester", "s3cret-pw", "tester@example.org", "cookie-1"}}); // no space: the inputs refuse it
    ASSERT_TRUE(Blocks::OpenPageByName("Connect", "OpenGuidedImport|/data/x.csv|2"));
    Draw();
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && Blocks::GetPpgIndex("Connect") < 0; }));
    EXPECT_EQ(loginModes, std::vector<int>{1});
    Draw();
    EXPECT_EQ(Page("Login").size, glm::vec2(320.0f, 450.0f)) << "room for where the first password is";
    Blocks::LoginPPGData* d = Data();
    ASSERT_NE(d->loginButton, nullptr);
    EXPECT_EQ(d->loginButton->text, "LOG IN");
    EXPECT_TRUE(d->message->collapse);

    // Nothing typed: nothing is sent.
    Click(At(d->loginButton, "Login"));
    Draw();
    EXPECT_FALSE(d->message->collapse);
    EXPECT_EQ(d->message->text, "Please enter a username and password");
    EXPECT_FALSE(d->busy);

    // The typed user name and a wrong password; space and Tab never reach the text.
    auto* userInput = dynamic_cast<UILib::UIFormLabeledItem*>(Page("Login").form->items[0]);
    ASSERT_NE(userInput, nullptr);
    TypeInto(userInput->item, "tes ter");
    // "Show" unmasks; "LOG IN" masks again.
    Click(At(d->showButton, "Login"));
    EXPECT_EQ(d->passwordInput->inputMode, UILib::UIFormTextInput::InputPlain);
    EXPECT_EQ(d->showButton->text, "Hide");
    TypeInto(d->passwordInput, "wrong\t");
    Click(At(d->loginButton, "Login"));
    EXPECT_EQ(d->passwordInput->inputMode, UILib::UIFormTextInput::InputPassword);
    EXPECT_EQ(d->showButton->text, "Show");
    EXPECT_EQ(d->userName, "tester");
    EXPECT_EQ(d->password, "wrong");
    EXPECT_TRUE(d->busy);
    EXPECT_EQ(d->loginButton->format.fillColour, 0xCDCDCD);
    ASSERT_TRUE(PumpDrawing([&] { return !d->busy; }));
    EXPECT_EQ(d->message->text, "Incorrect Username or Password");
    // Shown, not only set: the line is laid out above LOG IN.
    Draw();
    EXPECT_FALSE(d->message->collapse);
    EXPECT_GT(d->message->dim.y, 0.0f);
    EXPECT_GE(d->loginButton->pos.y, d->message->pos.y + d->message->dim.y);
    EXPECT_TRUE(d->password.empty());
    EXPECT_EQ(d->userName, "tester");
    EXPECT_EQ(d->loginButton->format.fillColour, 0x286FFF);
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
    ASSERT_TRUE(peer->WaitFor([](const TestDataServer& p) { return p.SignIns().size() == 1; }));
    EXPECT_EQ(peer->SignIns()[0].password, "wrong");

    // The right password, and Return in its field, signs in as LOG IN does.
    // The reply may close the page within the key's own frame, so nothing of
    // the page is read after it.
    TypeInto(d->passwordInput, "s3cret-pw");
    Key(GLFW_KEY_ENTER);
    ASSERT_TRUE(PumpDrawing([&] { return !imports.empty(); }));
    EXPECT_FALSE(LoginOpen());
    EXPECT_EQ(imports, std::vector<std::string>{"/data/x.csv 0"});
    EXPECT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);
    // The reply's own handler keeps the password a job or two after the
    // status signed the user in, which may be a frame after the page closed.
    EXPECT_TRUE(PumpDrawing([&] { return server->m_user.Password == "s3cret-pw"; }));
    EXPECT_EQ(server->m_user.Password, "s3cret-pw");
    EXPECT_EQ(peer->SignIns().back().userName, "tester");
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
}

// The server closes a connection that waits to sign in when strangers from
// its address crowd it, or when its minute is over; the user typing a
// password had no use for it yet. The page stays, nothing says the
// connection was lost, and LOG IN signs in on a connection of its own.
TEST_F(LoginPageTest, AConnectionClosedWhileTheUserTypesIsOpenedAnewForTheSignIn)
{
    struct Case {
        uint16_t code;
        const char* reason;
    };
    const Case cases[] = {{1013, "Too many connections waiting to sign in"}, {1008, "Not signed in in time"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        UsePeer(false, 1);
        peer->ServeSignIns({{"tester", "s3cret-pw", "tester@example.org", "cookie-1"}});
        ASSERT_TRUE(Blocks::OpenPageByName("Connect", "OpenGuidedImport|/data/x.csv|2"));
        Draw();
        auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
        Click(At(connect->connectButton));
        ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && Blocks::GetPpgIndex("Connect") < 0; }));
        Draw();
        UILib::UISetStatusMessage("");
        peer->CloseAll(c.code, c.reason);
        ASSERT_TRUE(PumpDrawing([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusClosed; }));
        for (int i = 0; i < 4; ++i)
            Draw();
        ASSERT_TRUE(LoginOpen()) << "the page waits for its user";
        EXPECT_LT(Blocks::GetPpgIndex("Connect"), 0);
        EXPECT_NE(UILib::UIGetStatusMessage().text, ServerConnect::DroppedText());
        Blocks::LoginPPGData* d = Data();
        d->userName = "tester";
        d->password = "s3cret-pw";
        Click(At(d->loginButton, "Login"));
        ASSERT_TRUE(PumpDrawing([&] { return !imports.empty(); })) << server->LastEnd().detail;
        EXPECT_FALSE(LoginOpen());
        EXPECT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);
        EXPECT_EQ(peer->Opens(), 2) << "one connection more, opened by LOG IN";
        ASSERT_EQ(peer->SignIns().size(), 1u);
        EXPECT_EQ(peer->SignIns()[0].password, "s3cret-pw");
        imports.clear();
        server->Disconnect();
    }
}

// An answer to a sign-in names the connection it came on. One that is
// delivered late, after its page had gone and the next connection's Login
// page opened (a loaded machine, where the page closed on its own sign-in
// first), is not that page's: the page stays, waiting for its user, and its
// connection stays open; closing the page then abandons that connection.
TEST_F(LoginPageTest, AnAnswerForAnEarlierConnectionLeavesTheNextLoginPageAndItsConnection)
{
    UsePeer(false, 1);
    ASSERT_TRUE(Blocks::OpenPageByName("Connect", ""));
    Draw();
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && Blocks::GetPpgIndex("Connect") < 0; }));
    const uint64_t earlier = server->ConnectionSerial();
    server->Disconnect();
    ppgm().RemovePPG(Blocks::GetPpgIndex("Login"));
    ASSERT_TRUE(PumpDrawing([&] { return !LoginOpen(); }));

    ASSERT_TRUE(Blocks::OpenPageByName("Connect", ""));
    Draw();
    connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && Blocks::GetPpgIndex("Connect") < 0; }));
    ASSERT_NE(server->ConnectionSerial(), earlier);
    // The earlier connection's success, as the sign-in's reply posts it.
    TPOOL->AddMsg(AppCore::AppMessage{"PPG", "LoginCallback", {"1", "", std::to_string(earlier)}});
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(PumpDrawing([] { return true; }));
    EXPECT_NE(std::find(pageMessages.begin(), pageMessages.end(), "LoginCallback:1"), pageMessages.end())
        << "the earlier answer was delivered";
    EXPECT_TRUE(LoginOpen()) << "the page closed on another connection's answer";
    EXPECT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusOpen);
    EXPECT_EQ(peer->Opens(), 2);

    ppgm().RemovePPG(Blocks::GetPpgIndex("Login"));
    ASSERT_TRUE(PumpDrawing([&] { return !LoginOpen(); }));
    EXPECT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusClosed) << "the page's own connection stayed";
}

// A sign-in the server could not check (its store out of reach) is said on
// the page in the server's words and in the log, not as wrong credentials;
// the same page signs in once the server checks again.
TEST_F(LoginPageTest, ASignInTheServerCouldNotCheckSaysWhy)
{
    UsePeer(false, 1);
    tarvo::test::ReportCapture said(Report::Level::Warning);
    const std::string outage = "The store is unavailable: the database at db.example.org does not answer";
    peer->SetReply("STAT", [outage](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        ByteStream reply;
        reply.AddString("Func", "ERR");
        reply.AddString("MSID", msid);
        reply.AddString("Detail", outage);
        return reply;
    });
    ASSERT_TRUE(Blocks::OpenPageByName("Connect", ""));
    Draw();
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen(); }));
    Draw();
    Blocks::LoginPPGData* d = Data();
    auto* userInput = dynamic_cast<UILib::UIFormLabeledItem*>(Page("Login").form->items[0]);
    ASSERT_NE(userInput, nullptr);
    TypeInto(userInput->item, "tester");
    TypeInto(d->passwordInput, "s3cret-pw");
    Click(At(d->loginButton, "Login"));
    ASSERT_TRUE(PumpDrawing([&] { return !d->busy; }));
    EXPECT_EQ(d->message->text, outage);
    Draw();
    EXPECT_FALSE(d->message->collapse);
    EXPECT_NE(server->LastEnd().kind, ServerConnect::EndKind::WrongCredentials);
    std::string reported;
    for (const tarvo::test::ReportCapture::Event& event : said.Events())
        reported += event.text + "\n";
    EXPECT_NE(reported.find("The server did not sign in: " + outage), std::string::npos) << reported;
    EXPECT_EQ(reported.find("Incorrect Username or Password"), std::string::npos) << reported;

    // The server checks again: the same page signs in.
    peer->ServeSignIns({{"tester", "s3cret-pw", "tester@example.org", "cookie-1"}});
    TypeInto(d->passwordInput, "s3cret-pw");
    Key(GLFW_KEY_ENTER);
    ASSERT_TRUE(PumpDrawing([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; }));
}

// Stored credentials go silently to the server they were saved for; a stale
// password is forgotten and the connection closed; another host, another
// port of this one (a second server on this computer, such as the one a
// run offers in place of the saved one) or credentials of no known server
// get the Login page instead.
TEST_F(LoginPageTest, StoredCredentialsGoOnlyToTheirOwnHost)
{
    struct Case {
        std::string storedHost;
        int portShift; // the stored port: the peer's plus this
        std::string password;
        bool sent, signedIn;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", 0, "s3cret pw", true, true},
        {"127.0.0.1", 0, "old pw", true, false},
        {"data.example.org", 0, "s3cret pw", false, false},
        {"127.0.0.1", 1, "s3cret pw", false, false},
        {"", 0, "s3cret pw", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedHost + ":+" + std::to_string(c.portShift) + " " + c.password);
        UsePeer(false, 1);
        // The preferences name the peer, as an offered address does.
        StoreFor(c.storedHost, c.storedHost.empty() ? 0 : peer->Port() + c.portShift);
        server->m_user.UserName = "tester";
        server->m_user.Password = c.password;
        ASSERT_TRUE(server->Connect("127.0.0.1", peer->Port(), false));
        ASSERT_TRUE(PumpDrawing([&] { return !loginModes.empty(); }));
        loginModes.clear();
        if (c.signedIn) {
            ASSERT_TRUE(PumpDrawing([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; }));
            EXPECT_FALSE(LoginOpen());
        } else if (c.sent) {
            ASSERT_TRUE(PumpDrawing([&] { return ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn && server->m_user.Password.empty(); }));
            EXPECT_TRUE(server->m_user.UserName.empty());
            EXPECT_FALSE(LoginOpen());
        } else {
            EXPECT_TRUE(LoginOpen());
            EXPECT_TRUE(server->m_user.Password.empty());
            Draw();
            EXPECT_TRUE(Data()->message->collapse);
        }
        EXPECT_EQ(peer->SignIns().size(), c.sent ? 1u : 0u);
        server->Disconnect();
        pool->ExecMainQueue();
        Draw();
        Draw();
        if (LoginOpen())
            ppgm().RemovePPG(Blocks::GetPpgIndex("Login"));
        if (Blocks::GetPpgIndex("Connect") >= 0)
            Blocks::CloseConnectPPG();
        Draw();
    }
}

// Over a plain connection to a host that is not loopback the stored
// credentials stay back and the Login page says why.
TEST_F(LoginPageTest, APlainConnectionShowsWhyNothingWasSent)
{
    SilentListener remote;
    ASSERT_NE(remote.Port(), 0);
    hub->ServerHost = SilentListener::kHost;
    StoreFor(SilentListener::kHost, remote.Port());
    server->m_user.LoginKind = 1;
    server->m_user.UserName = "tester";
    server->m_user.Password = "s3cret pw";
    server->m_user.m_loginText = "key-material-from-the-server";
    server->m_user.m_loginStamp = kStamp;
    ASSERT_TRUE(server->Connect(SilentListener::kHost, remote.Port(), false));
    Blocks::OpenLoginPPG();
    server->Disconnect();
    pool->ExecMainQueue();
    ServerConnect::m_status = ServerConnect::kStatusOpen; // as while the server waits for the sign-in
    Draw();
    ASSERT_TRUE(LoginOpen());
    EXPECT_EQ(Data()->message->text, ServerSecrets::PlainConnectionRefusal(SilentListener::kHost));
    EXPECT_FALSE(Data()->message->collapse);
    EXPECT_EQ(Blocks::LastLoginRefusal(), Blocks::LoginRefusal::NotSecure);
    ServerConnect::m_status = ServerConnect::kStatusNone;
    Draw();
    EXPECT_FALSE(LoginOpen());
    EXPECT_GE(Blocks::GetPpgIndex("Connect"), 0);
}

// A stored cookie kept back from a plain connection to another computer is
// said on the status strip at once, and on the Connect page while the
// connection waits for the sign-in.
TEST_F(LoginPageTest, ACookieKeptBackFromAPlainConnectionIsSaid)
{
    SilentListener remote;
    ASSERT_NE(remote.Port(), 0);
    hub->ServerHost = SilentListener::kHost;
    StoreFor(SilentListener::kHost, remote.Port());
    server->m_user.LoginKind = 2;
    server->m_user.Email = "tester@example.org";
    server->m_user.Cookie = "cookie-1";
    server->m_user.m_loginStamp = kStamp;
    ASSERT_TRUE(server->Connect(SilentListener::kHost, remote.Port(), false));
    UILib::UIResetStatusMessage();
    Blocks::OpenLoginPPG();
    const std::string refusal = ServerSecrets::PlainConnectionRefusal(SilentListener::kHost);
    EXPECT_EQ(UILib::UIGetStatusMessage().text, refusal);
    EXPECT_TRUE(launched.empty()) << "nothing else happens";
    server->Disconnect();
    pool->ExecMainQueue();
    ServerConnect::m_status = ServerConnect::kStatusOpen; // as while the server waits for the sign-in
    Blocks::OpenConnectPPG("");
    Draw();
    Draw();
    auto* d = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    EXPECT_FALSE(d->reasonText->collapse);
    EXPECT_EQ(d->reasonText->text, refusal);
    ServerConnect::m_status = ServerConnect::kStatusNone;
}

// The browser sign-in: with the Connect page open the server's page opens
// and the small "Authenticating..." page replaces it; with the Connect page
// closed a stored cookie signs in and no browser opens.
TEST_F(LoginPageTest, TheBrowserSignInOpensTheServersPageOrSendsTheCookie)
{
    UsePeer(true, 2);
    Blocks::OpenConnectPPG("");
    Draw();
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    connect->protocolCombo->box.selected = 1;
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && Launched().size() == 1; }));
    // On the port and scheme of the connection, the stamp as one query value.
    const std::string address = ServerWeb::SignInAddress(true, "localhost", peer->Port(), kStamp);
    EXPECT_EQ(Launched()[0], (std::vector<std::string>{FLib::kOpener, address}));
    EXPECT_TRUE(window.HasPoller("ServerLogin"));
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Connect"), 0);
    EXPECT_EQ(Page("Login").size, glm::vec2(420.0f, 250.0f));
    EXPECT_TRUE(Data()->browserMode);
    EXPECT_EQ(Data()->loginButton, nullptr);
    ASSERT_NE(Data()->addressText, nullptr);
    EXPECT_EQ(Data()->addressText->text, address) << "the page shows where to sign in";
    EXPECT_NE(Data()->cancelButton, nullptr);
    // Closing the page before signing in gives the connection up.
    hub->ServerState = 1;
    ppgm().RemovePPG(Blocks::GetPpgIndex("Login"));
    Draw();
    EXPECT_EQ(hub->ServerState, 0);
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
    ASSERT_TRUE(Pump([] { return ServerConnect::m_status.load() != ServerConnect::kStatusOpen; }));

    {
        std::lock_guard<std::mutex> lock(launchLock);
        launched.clear();
    }
    UsePeer(true, 2);
    StoreFor("localhost", peer->Port());
    server->m_user.Email = "tester@example.org";
    server->m_user.Cookie = "cookie-1";
    ASSERT_TRUE(server->Connect("localhost", peer->Port(), true));
    ASSERT_TRUE(PumpDrawing([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; }));
    EXPECT_TRUE(Launched().empty());
    EXPECT_FALSE(LoginOpen());
    ASSERT_FALSE(peer->SignIns().empty());
    EXPECT_EQ(peer->SignIns().back().cookie, "cookie-1");
}

std::string gLoginClipboard;
void KeepLoginClipboard(const char* text) { gLoginClipboard = text ? text : ""; }
const char* GiveLoginClipboard() { return gLoginClipboard.c_str(); }

// A desktop whose browser does not start: the address is said in a box and
// on the status strip, copied and logged, the page shows it, and "Cancel"
// gives the connection up and brings the Connect page back with the action
// it held.
TEST_F(LoginPageTest, ABrowserSignInWithoutABrowserShowsTheAddressAndCanBeCancelled)
{
    UILib::UISetClipboardHooks(&GiveLoginClipboard, &KeepLoginClipboard);
    gLoginClipboard.clear();
    openerStatus = 3; // xdg-open: no browser
    tarvo::test::ReportCapture report(Report::Level::Warning);
    UsePeer(true, 2);
    Blocks::OpenConnectPPG("OpenGuidedImport|/data/x.csv|0");
    Draw();
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    connect->protocolCombo->box.selected = 1;
    Click(At(connect->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && !hub->ErrorTitle.empty(); }));
    const std::string address = ServerWeb::SignInAddress(true, "localhost", peer->Port(), kStamp);
    EXPECT_EQ(hub->ErrorTitle, Blocks::kBrowserFailureTitle);
    EXPECT_EQ(hub->ErrorText, Blocks::BrowserFailureText(address));
    EXPECT_EQ(gLoginClipboard, address);
    EXPECT_NE(UILib::UIGetStatusMessage().text.find(address), std::string::npos) << UILib::UIGetStatusMessage().text;
    EXPECT_NE(report.Texts(Report::Level::Warning).find(address), std::string::npos);
    EXPECT_EQ(Data()->addressText->text, address);

    fm().ClearFocus(28, "PopUp_GenericError");
    hub->ServerState = 1;
    Draw();
    Click(At(Data()->cancelButton, "Login"));
    ASSERT_TRUE(PumpDrawing([&] {
        return !LoginOpen() && Blocks::GetPpgIndex("Connect") >= 0 &&
               ServerConnect::m_status.load() != ServerConnect::kStatusOpen;
    }));
    EXPECT_EQ(hub->ServerState, 0);
    EXPECT_FALSE(window.HasPoller("ServerLogin"));
    EXPECT_EQ(Blocks::ConnectPPGContinuation(), "OpenGuidedImport|/data/x.csv|0") << "the waiting action stays";
    EXPECT_TRUE(imports.empty());
    UILib::UISetClipboardHooks(nullptr, nullptr);
}

// With the server on this computer the password form says where the first
// password is, laid out under "LOG IN" inside the page; for another
// computer nothing is said.
TEST_F(LoginPageTest, TheFirstPasswordIsToldForAServerOnThisComputer)
{
    const std::pair<const char*, bool> hosts[] = {{"127.0.0.1", true}, {"localhost", true}, {"::1", true},
                                                  {"10.0.0.5", false}, {"127.0.0.1.example.org", false},
                                                  {"dash.example.org", false}};
    for (const auto& [host, told] : hosts)
        EXPECT_EQ(Blocks::FirstPasswordHintFor(host).empty(), !told) << host;
    EXPECT_NE(std::string(Blocks::kFirstPasswordHint).find("admin-password.txt"), std::string::npos);

    UsePeer(false, 1);
    ASSERT_TRUE(Blocks::OpenPageByName("Connect", ""));
    Draw();
    Click(At(static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back())->connectButton));
    ASSERT_TRUE(PumpDrawing([&] { return LoginOpen(); }));
    Draw();
    UILib::UIFormText* hint = Data()->firstPasswordHint;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, Blocks::kFirstPasswordHint);
    const Blocks::PropertyPage& page = Page("Login");
    const glm::vec2 at = At(hint, "Login");
    EXPECT_LT(at.y, page.pos.y + page.size.y);
    EXPECT_GT(at.y, At(Data()->loginButton, "Login").y);
}

// A server whose greeting names where its first password was written (an
// instance of a team's set-up keeps it in its own folder) is named so; a
// name that is no absolute path to the password file is not shown.
TEST_F(LoginPageTest, TheFirstPasswordsFileIsTheOneTheServerNames)
{
    const std::string instance = "/var/lib/tarvo-server-2/admin-password.txt";
    EXPECT_NE(Blocks::FirstPasswordHintFor("127.0.0.1", instance).find(instance), std::string::npos);
    EXPECT_EQ(Blocks::FirstPasswordHintFor("127.0.0.1", {}), Blocks::kFirstPasswordHint);
    EXPECT_TRUE(Blocks::FirstPasswordHintFor("dash.example.org", instance).empty());

    const std::pair<std::string, bool> told[] = {
        {instance, true},
        {"admin-password.txt", false},
        {"/var/lib/tarvo-server-2/other.txt", false},
        {"/var/lib/x\n/admin-password.txt", false},
        {"/" + std::string(5000, 'a') + "/admin-password.txt", false},
    };
    for (const auto& [file, named] : told) {
        SCOPED_TRACE(file);
        const bool shown = named;
        UsePeer(false, 1, file);
        ASSERT_TRUE(Blocks::OpenPageByName("Connect", ""));
        Draw();
        Click(At(static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back())->connectButton));
        ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && !server->FirstPasswordFile().empty() == shown; }));
        Draw();
        UILib::UIFormText* hint = Data()->firstPasswordHint;
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text, shown ? Blocks::FirstPasswordHintFor("127.0.0.1", file) : Blocks::kFirstPasswordHint);
        server->Disconnect();
        pool->ExecMainQueue();
        Draw();
        if (LoginOpen())
            ppgm().RemovePPG(Blocks::GetPpgIndex("Login"));
        if (Blocks::GetPpgIndex("Connect") >= 0)
            Blocks::CloseConnectPPG();
        Draw();
    }
}

// Every way a connection or a sign-in ends says why on the Connect page, in
// the user's words: nothing listens, an untrusted certificate, the server
// closing the connection, a refused password the server follows with a
// close, a status message refusing the client; the user's own Disconnect
// says nothing.
TEST_F(LoginPageTest, EveryEndOfTheConnectionIsSaidOnTheConnectPage)
{
    const auto connectData = [this]() -> Blocks::ConnectPPGData* {
        const int i = Blocks::GetPpgIndex("Connect");
        if (i < 0 || Page("Connect").dataStack.empty())
            return nullptr;
        return static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    };
    const auto reason = [&]() -> std::string {
        Blocks::ConnectPPGData* d = connectData();
        return d && d->reasonText && !d->reasonText->collapse ? d->reasonText->text : std::string("<none>");
    };
    const auto clickConnect = [&] {
        Blocks::OpenConnectPPG("");
        Draw();
        Blocks::ConnectPPGData* d = connectData();
        ASSERT_NE(d, nullptr);
        d->server = hub->ServerHost;
        d->port = std::to_string(hub->ServerPort);
        d->protocolCombo->box.selected = hub->ServerWSS ? 1 : 0;
        Click(At(d->connectButton));
    };
    const auto settle = [&](int status) {
        return PumpDrawing([&] { return ServerConnect::m_status.load() == status && connectData(); });
    };

    {
        SCOPED_TRACE("nothing listens");
        hub->ServerHost = "127.0.0.1";
        hub->ServerPort = 1;
        hub->ServerWSS = false;
        clickConnect();
        ASSERT_TRUE(settle(4));
        Draw();
        EXPECT_EQ(reason(), "No data server answers at 127.0.0.1:1: check the server name and port, and that the "
                            "server runs.")
            << server->LastEnd().detail;
        EXPECT_EQ(connectData()->statusText->text, "Not Connected");
    }
    {
        SCOPED_TRACE("an untrusted certificate");
        UsePeer(true, 0);
        server->AuthorityFile = tarvo::test::RunCertificates().otherAuthorityFile;
        clickConnect();
        ASSERT_TRUE(settle(4));
        Draw();
        EXPECT_EQ(reason(), "The server's certificate is not trusted, so no secure connection to localhost:" +
                                std::to_string(peer->Port()) + " was made.");
        EXPECT_NE(Log().find("CONNECTION STATUS - TLS Failed"), std::string::npos) << "the log keeps the detail";
    }
    {
        SCOPED_TRACE("the server closes the connection");
        UsePeer(false, 0);
        clickConnect();
        ASSERT_TRUE(settle(3));
        Draw();
        EXPECT_EQ(reason(), "<none>");
        peer->CloseAll(1000, "maintenance");
        ASSERT_TRUE(settle(5));
        Draw();
        EXPECT_EQ(reason(), "The connection to the server was closed.");
    }
    {
        SCOPED_TRACE("a refused password, then the server closes");
        UsePeer(false, 1);
        peer->ServeSignIns({{"tester", "s3cret-pw", "tester@example.org", "cookie-1"}});
        clickConnect();
        ASSERT_TRUE(PumpDrawing([&] { return LoginOpen(); }));
        Draw();
        Blocks::LoginPPGData* d = Data();
        d->userName = "tester";
        d->password = "wrong";
        Click(At(d->loginButton, "Login"));
        ASSERT_TRUE(PumpDrawing([&] { return LoginOpen() && !Data()->busy; }));
        EXPECT_EQ(Data()->message->text, "Incorrect Username or Password");
        peer->CloseAll(1008, "");
        ASSERT_TRUE(PumpDrawing([&] { return !LoginOpen() && connectData(); }));
        Draw();
        EXPECT_EQ(reason(), "Incorrect Username or Password");
    }
    {
        SCOPED_TRACE("the status message refuses the client");
        UsePeer(false, 3);
        clickConnect();
        // The shell's answer to the refusal: ("PM", "Disconnect").
        ASSERT_TRUE(PumpDrawing([&] {
            for (const AppCore::AppMessage& m : otherMessages)
                if (m.Target == "PM" && m.Command == "Disconnect")
                    return true;
            return false;
        }));
        server->Disconnect();
        ASSERT_TRUE(settle(5));
        Draw();
        EXPECT_EQ(reason(), "The server refused the sign-in.");
    }
    {
        SCOPED_TRACE("the user's Disconnect");
        UsePeer(false, 0);
        clickConnect();
        ASSERT_TRUE(settle(3));
        Draw();
        Click(At(connectData()->connectButton));
        ASSERT_TRUE(settle(5));
        Draw();
        EXPECT_EQ(reason(), "<none>");
    }
}

// Signed in as an administrator, the Connect page shows the user's block,
// Disconnect and Admin: it grows to hold them all, so neither button is cut
// off and the form needs no scroll bar either way; it stays in the window.
TEST_F(LoginPageTest, TheSignedInConnectPageFitsItsContent)
{
    Blocks::ConnectPPGData* d = OpenSignedInConnectPage();
    ASSERT_NE(d, nullptr) << "signed in";
    Blocks::PropertyPage& page = Page("Connect");
    ASSERT_FALSE(d->adminButton->collapse) << "the test server's user may administer";
    EXPECT_EQ(d->connectButton->text, "Disconnect");
    const UILib::UIForm& form = *page.form;
    EXPECT_LE(form.contentDim.y, form.InnerDim().y + 0.5f) << "no vertical scroll bar";
    EXPECT_LE(form.contentDim.x, form.InnerDim().x + 0.5f) << "no horizontal scroll bar";
    const ImRect box(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
    for (const UILib::UIFormItem* button : {static_cast<const UILib::UIFormItem*>(d->connectButton),
                                            static_cast<const UILib::UIFormItem*>(d->adminButton)}) {
        const glm::vec2 centre = At(button);
        EXPECT_TRUE(box.Contains(ImVec2(centre.x - button->dim.x / 2, centre.y - button->dim.y / 2)) &&
                    box.Contains(ImVec2(centre.x + button->dim.x / 2, centre.y + button->dim.y / 2)))
            << "the button lies inside the page";
        EXPECT_GE(button->dim.x, 199.0f) << "at its full width";
    }
    EXPECT_LE(page.pos.x + page.size.x, W);
    EXPECT_LE(page.pos.y + page.size.y, H);
}

// The same page when the connection drops and the user connects again: the
// reason line comes and goes while the Admin button is away, and the page
// still grows back to hold Disconnect and Admin once they return.
TEST_F(LoginPageTest, TheConnectPageRefitsWhenItsButtonsComeBack)
{
    Blocks::ConnectPPGData* d = OpenSignedInConnectPage();
    ASSERT_NE(d, nullptr) << "signed in";
    const auto settle = [&](int status) {
        return Pump([&] {
            Draw();
            return ServerConnect::m_status.load() == status;
        });
    };
    // The page is looked up each time: the sign-in may open and close other
    // pages, which moves the page records.
    const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        Draw();
        Draw();
        Blocks::PropertyPage& page = Page("Connect");
        ASSERT_EQ(page.dataStack.back(), d);
        UILib::UIForm& form = *page.form;
        // A shown reason line wraps, so its whole width is no need.
        if (d->reasonText->collapse) {
            const glm::vec2 needed = form.GetAutoDim();
            EXPECT_GE(page.size.x + 0.5f, needed.x) << "the page is as wide as its form needs";
            EXPECT_GE(page.size.y + 0.5f, needed.y) << "and as tall";
        }
        EXPECT_LE(form.contentDim.x, form.InnerDim().x + 0.5f) << "no horizontal scroll bar";
        EXPECT_LE(form.contentDim.y, form.InnerDim().y + 0.5f) << "no vertical scroll bar";
    };
    fits("signed in");

    peer->CloseAll(1000, "maintenance");
    ASSERT_TRUE(settle(5));
    // The page hears of the closed connection in a frame after the status.
    ASSERT_TRUE(Pump([&] {
        Draw();
        return d->adminButton->collapse;
    })) << "the Admin button goes with the connection";
    fits("the connection closed");

    d->server = hub->ServerHost;
    d->port = std::to_string(hub->ServerPort);
    Click(At(d->connectButton));
    ASSERT_TRUE(settle(3));
    ASSERT_TRUE(Pump([&] {
        Draw();
        return server->m_user.SignedIn && !d->adminButton->collapse;
    }));
    EXPECT_EQ(d->connectButton->text, "Disconnect");
    fits("connected again");
    EXPECT_GE(d->adminButton->dim.x, 199.0f) << "Admin at its full width";
}

// A new server on the Connect page forgets the credentials stored for the
// old one before connecting.
TEST_F(LoginPageTest, ConnectingToAnotherServerForgetsTheStoredCredentials)
{
    hub->ServerHost = "data.example.org";
    hub->ServerPort = 9002;
    server->m_user.UserName = "tester";
    server->m_user.Password = "s3cret pw";
    Blocks::OpenConnectPPG("");
    Draw();
    auto* d = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    d->server = "127.0.0.1";
    Click(At(d->connectButton));
    EXPECT_TRUE(server->m_user.Password.empty());
    EXPECT_TRUE(server->m_user.UserName.empty());
    EXPECT_EQ(hub->ServerHost, "127.0.0.1");
    server->Disconnect();
    pool->ExecMainQueue();
}

} // namespace
} // namespace pages_test
