// A browser's connections to the server's web side, plain and over TLS:
// kept between requests and answered in order when it sends several at
// once, closed when it asks (Connection: close, HTTP/1.0 unless it asks to
// keep), when kept idle too long, and past the bounds of kept connections,
// the one kept longest first; and a real browser's page over TLS, which
// shakes hands on at most six connections and moves a widget on them.
#include "DataServerFixture.h"
#include "WebTestSupport.h"
#include "dataserver/serve/ListenerSockets.h"
#include "dataserver/serve/ServerMain.h"
#include "support/HeadlessBrowser.h"
#include "support/LoopbackPeer.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One connection to the server as a browser holds it, plain or TLS, from
// a loopback address of its own choosing.
class BrowserSocket {
public:
    BrowserSocket(uint16_t port, bool secure, const std::string& from = "127.0.0.1")
        : m_context(secure ? SSL_CTX_new(TLS_client_method()) : nullptr), m_peer(port, m_context, from, 60)
    {
    }
    // Its TLS connection holds the context as long as it needs it.
    ~BrowserSocket()
    {
        if (m_context)
            SSL_CTX_free(m_context);
    }
    bool Open() const { return m_peer.Open(); }
    bool Send(const std::string& bytes) { return m_peer.Send(bytes); }

    // The next answer whole (its head and as many bytes as its
    // Content-Length says): "" when the connection ends first.
    std::string Answer()
    {
        while (true) {
            const size_t end = m_in.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t at = m_in.find("Content-Length: ");
                const size_t length = at < end ? std::stoul(m_in.substr(at + 16, 24)) : 0;
                if (m_in.size() >= end + 4 + length) {
                    std::string answer = m_in.substr(0, end + 4 + length);
                    m_in.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (!More())
                return {};
        }
    }

    // Whether the server closes the connection (its end read) with nothing
    // more sent, within the bound.
    bool EndsWithin(std::chrono::seconds bound)
    {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            pollfd p{m_peer.Fd(), POLLIN, 0};
            if ((m_peer.Tls() && SSL_pending(m_peer.Tls()) > 0) || ::poll(&p, 1, 200) > 0) {
                const size_t before = m_in.size();
                if (!More())
                    return m_in.size() == before;
            }
        }
        return false;
    }

private:
    bool More()
    {
        char buffer[16384];
        const int n = m_peer.ReadSome(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_in.append(buffer, size_t(n));
        return true;
    }

    SSL_CTX* m_context = nullptr;
    tarvo::test::LoopbackPeer m_peer;
    std::string m_in;
};

std::string Get(const std::string& target, const std::string& version = "HTTP/1.1", const std::string& headers = {})
{
    return "GET " + target + " " + version + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

bool Says(const std::string& answer, const std::string& line)
{
    return answer.substr(0, answer.find("\r\n\r\n") + 2).find("\r\n" + line + "\r\n") != std::string::npos;
}

class KeptConnections : public dstest::ServerFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        dstest::ServerFixture::SetUp();
        if (GetParam()) {
            std::string error;
            ASSERT_TRUE(DataServer::MakeSelfSignedPair(folder / "tls", listenerSettings.certificateFile,
                                                       listenerSettings.keyFile, error))
                << error;
        }
        Listen(listenerSettings);
    }
    void Listen(const DataServer::ListenerSettings& settings)
    {
        StopListener();
        StartListener(settings);
    }
    bool Secure() const { return GetParam(); }
    uint16_t Port() const { return listener->Port(); }
    // Until the server counts that many kept (it keeps a connection once
    // its answer is written, a moment after the peer may have read it).
    bool KeptReaches(size_t count)
    {
        const auto deadline = Clock::now() + 30s;
        while (listener->KeptCount() != count && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return listener->KeptCount() == count;
    }
};

// Requests sent at once on one connection are answered in the order they
// came, each whole, and the connection stays for the next: one socket and
// one TLS handshake for them all.
TEST_P(KeptConnections, RequestsSentAtOnceAreAnsweredInOrderOnOneConnection)
{
    const uint64_t accepted = listener->AcceptedCount(), handshakes = listener->HandshakeCount();
    BrowserSocket browser(Port(), Secure());
    ASSERT_TRUE(browser.Open());
    struct Asked {
        std::string target, status, type;
    };
    const std::vector<Asked> asked = {
        {"/web/dashboard.css", "HTTP/1.1 200 OK", "Content-Type: text/css; charset=utf-8"},
        {"/ds/", "HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8"},
        {"/web/no-such-file.js", "HTTP/1.1 404 Not Found", ""},
        {"/web/dashboard.js", "HTTP/1.1 200 OK", "Content-Type: text/javascript; charset=utf-8"},
    };
    std::string all;
    for (const Asked& a : asked)
        all += Get(a.target);
    ASSERT_TRUE(browser.Send(all));
    for (const Asked& a : asked) {
        const std::string answer = browser.Answer();
        EXPECT_EQ(Status(answer), a.status) << a.target << ": " << answer.substr(0, 400);
        if (!a.type.empty())
            EXPECT_TRUE(Says(answer, a.type)) << a.target << ": " << answer.substr(0, 400);
        EXPECT_FALSE(Says(answer, "Connection: close")) << a.target;
    }
    // Later, as a widget's move asks, the same connection answers.
    ASSERT_TRUE(KeptReaches(1));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(browser.Send(Get("/web/dashboard.css")));
    EXPECT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK");
    EXPECT_EQ(listener->AcceptedCount() - accepted, 1u);
    EXPECT_EQ(listener->HandshakeCount() - handshakes, Secure() ? 1u : 0u);
}

// A peer that asks for the close gets it after its answer; HTTP/1.1 keeps
// unless told not to, HTTP/1.0 closes unless asked to keep.
TEST_P(KeptConnections, EachWayOfAskingForTheCloseIsHonoured)
{
    struct Case {
        const char* name;
        std::string request;
        bool kept;
    };
    const Case cases[] = {
        {"HTTP/1.1", Get("/web/dashboard.css"), true},
        {"HTTP/1.1, Connection: close", Get("/web/dashboard.css", "HTTP/1.1", "Connection: close\r\n"), false},
        {"HTTP/1.1, connection: Close", Get("/web/dashboard.css", "HTTP/1.1", "connection: Close\r\n"), false},
        {"HTTP/1.0", Get("/web/dashboard.css", "HTTP/1.0"), false},
        {"HTTP/1.0, Connection: keep-alive", Get("/web/dashboard.css", "HTTP/1.0", "Connection: keep-alive\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserSocket browser(Port(), Secure());
        ASSERT_TRUE(browser.Open());
        ASSERT_TRUE(browser.Send(c.request));
        const std::string answer = browser.Answer();
        ASSERT_EQ(Status(answer), "HTTP/1.1 200 OK") << answer.substr(0, 400);
        if (!c.kept) {
            EXPECT_TRUE(Says(answer, "Connection: close")) << answer.substr(0, 400);
            EXPECT_TRUE(browser.EndsWithin(30s));
            continue;
        }
        ASSERT_TRUE(browser.Send(c.request));
        EXPECT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK") << "answered again on the same connection";
    }
}

// A request that cannot be served is told why and its connection closes:
// a body past the form's bound, a head past its bound, bytes that are no
// request; the server serves the next connection as before.
TEST_P(KeptConnections, ARequestPastItsBoundsOrNoRequestAtAllIsRefusedAndClosed)
{
    const std::string big(DataServer::kMaxFormBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string request;
        std::string status;
    };
    const Case cases[] = {
        {"a body past the form's bound",
         "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
         "HTTP/1.1 413 Payload Too Large"},
        {"a head past its bound", Get("/web/dashboard.css", "HTTP/1.1", "X-Filler: " + std::string(20'000, 'y') + "\r\n"),
         "HTTP/1.1 431 Request Header Fields Too Large"},
        // The head alone says the body is past the bound: the answer comes
        // without the body, whether the peer waits for a 100 Continue first.
        {"a Content-Length past the bound and nothing after the head",
         "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"a body past the bound that expects 100 Continue",
         "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Expect: 100-continue\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"a body past the bound that expects 100 Continue and comes all the same",
         "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Expect: 100-continue\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
         "HTTP/1.1 413 Payload Too Large"},
        {"a chunked body past the bound",
         "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" + [&] {
             char size[32];
             std::snprintf(size, sizeof size, "%zx\r\n", big.size());
             return std::string(size) + big + "\r\n0\r\n\r\n";
         }(),
         "HTTP/1.1 413 Payload Too Large"},
        {"no request line", "\x01\x02 not http at all\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserSocket browser(Port(), Secure());
        ASSERT_TRUE(browser.Open());
        browser.Send(c.request);
        const std::string answer = browser.Answer();
        EXPECT_EQ(Status(answer), c.status) << answer.substr(0, 400);
        EXPECT_TRUE(browser.EndsWithin(30s));
        BrowserSocket next(Port(), Secure());
        ASSERT_TRUE(next.Open());
        ASSERT_TRUE(next.Send(Get("/web/dashboard.css")));
        EXPECT_EQ(Status(next.Answer()), "HTTP/1.1 200 OK") << "the next connection is served";
    }
}

// A kept connection left idle closes after its time, not before.
TEST_P(KeptConnections, AConnectionKeptIdleClosesAfterItsTime)
{
    DataServer::ListenerSettings settings = listenerSettings;
    settings.keptTime = 400ms;
    Listen(settings);
    BrowserSocket browser(Port(), Secure());
    ASSERT_TRUE(browser.Open());
    ASSERT_TRUE(browser.Send(Get("/web/dashboard.css")));
    const auto answered = Clock::now();
    ASSERT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK");
    ASSERT_TRUE(browser.EndsWithin(30s));
    EXPECT_GE(Clock::now() - answered, 400ms);
    EXPECT_TRUE(KeptReaches(0));
}

// Past the bound of one address's kept connections, and of all, the one
// kept longest closes; the others go on answering.
TEST_P(KeptConnections, PastTheBoundsOfKeptConnectionsTheOneKeptLongestCloses)
{
    DataServer::ListenerSettings settings = listenerSettings;
    settings.maxKeptPerAddress = 2;
    settings.maxKept = 3;
    Listen(settings);
    std::vector<std::unique_ptr<BrowserSocket>> browsers;
    const auto keep = [&](const std::string& from, size_t kept) {
        browsers.push_back(std::make_unique<BrowserSocket>(Port(), Secure(), from));
        ASSERT_TRUE(browsers.back()->Open());
        ASSERT_TRUE(browsers.back()->Send(Get("/web/dashboard.css")));
        ASSERT_EQ(Status(browsers.back()->Answer()), "HTTP/1.1 200 OK");
        ASSERT_TRUE(KeptReaches(kept)) << listener->KeptCount() << " kept, not " << kept;
    };
    keep("127.0.0.1", 1);
    keep("127.0.0.1", 2);
    keep("127.0.0.1", 2); // the address's first goes
    EXPECT_TRUE(browsers[0]->EndsWithin(30s)) << "kept longest of its address";
    keep("127.0.0.2", 3);
    keep("127.0.0.3", 3); // of all, the address's second goes
    EXPECT_TRUE(browsers[1]->EndsWithin(30s)) << "kept longest of all";
    for (size_t i = 2; i < browsers.size(); ++i) {
        ASSERT_TRUE(browsers[i]->Send(Get("/web/dashboard.css"))) << i;
        EXPECT_EQ(Status(browsers[i]->Answer()), "HTTP/1.1 200 OK") << i;
    }
}

// A request's head and body come within the request time of its first
// byte, however slowly they trickle: on a kept connection the time runs
// from the next request's first byte (the idle wait before it is the kept
// time's), on a new one from its accept, and the end of the head does not
// start it again for the body. Closed past it, never answered after it.
TEST_P(KeptConnections, ARequestThatTricklesInClosesWithinTheRequestTimeOfItsFirstByte)
{
    DataServer::ListenerSettings settings = listenerSettings;
    settings.requestTime = 1500ms;
    settings.keptTime = 60s;
    Listen(settings);
    // A TLS write to the closed socket must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string body = "user=nobody&password=nothing-at-all";
    const std::string post = "POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    struct Case {
        const char* name;
        bool kept;          // after an answered request, idle past the request time first
        std::string atOnce; // sent with the first byte
        std::string trickled;
    };
    const Case cases[] = {
        {"a kept connection's head", true, "", Get("/web/dashboard.css")},
        {"a new connection's head", false, "", Get("/web/dashboard.css")},
        {"a kept connection's body after its whole head", true, post, body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserSocket browser(Port(), Secure());
        ASSERT_TRUE(browser.Open());
        if (c.kept) {
            ASSERT_TRUE(browser.Send(Get("/web/dashboard.css")));
            ASSERT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK");
            ASSERT_TRUE(KeptReaches(1));
            // Idle longer than a request may take: the kept time holds it.
            std::this_thread::sleep_for(settings.requestTime + 500ms);
        }
        const auto first = Clock::now();
        ASSERT_TRUE(browser.Send(c.atOnce + c.trickled.substr(0, 1)));
        // A byte every 200 ms: the whole would take several request times.
        for (size_t i = 1; i < c.trickled.size() && Clock::now() - first < settings.requestTime + 5s; ++i) {
            std::this_thread::sleep_for(200ms);
            if (!browser.Send(c.trickled.substr(i, 1)))
                break;
        }
        ASSERT_TRUE(browser.EndsWithin(30s)) << "closed, unanswered";
        const auto took = Clock::now() - first;
        EXPECT_GE(took, settings.requestTime - 100ms);
        EXPECT_LT(took, settings.requestTime + 5s) << "closed within the request time of the first byte";
        EXPECT_TRUE(KeptReaches(0));
    }
}

// Connections a browser opens at once from one address, more than the
// server shakes hands with at once for an address: those past it wait
// their turn, and every one is shaken and served.
TEST_P(KeptConnections, ConnectionsOpenedAtOnceFromOneAddressAreAllShakenAndServed)
{
    constexpr int kAtOnce = 12;
    const uint64_t handshakes = listener->HandshakeCount();
    std::vector<std::string> statuses(kAtOnce);
    std::vector<std::thread> browsers;
    for (int i = 0; i < kAtOnce; ++i)
        browsers.emplace_back([&, i] {
            BrowserSocket browser(Port(), Secure());
            if (browser.Open() && browser.Send(Get("/web/dashboard.css")))
                statuses[size_t(i)] = Status(browser.Answer());
        });
    for (std::thread& browser : browsers)
        browser.join();
    for (int i = 0; i < kAtOnce; ++i)
        EXPECT_EQ(statuses[size_t(i)], "HTTP/1.1 200 OK") << "connection " << i;
    EXPECT_EQ(listener->HandshakeCount() - handshakes, Secure() ? uint64_t(kAtOnce) : 0u);
}

// A peer that asks to be told before it sends its body gets 100 Continue,
// then sends it and is answered on the same connection.
TEST_P(KeptConnections, ARequestThatExpectsContinueIsToldToGoOn)
{
    BrowserSocket browser(Port(), Secure());
    ASSERT_TRUE(browser.Open());
    const std::string body = "user=nobody&password=nothing-at-all";
    ASSERT_TRUE(browser.Send("POST /ds/signin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_EQ(browser.Answer(), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(browser.Send(body));
    const std::string answer = browser.Answer();
    EXPECT_EQ(answer.compare(0, 9, "HTTP/1.1 "), 0) << answer.substr(0, 200);
    EXPECT_NE(Status(answer), "HTTP/1.1 100 Continue");
    EXPECT_EQ(Status(answer).find("HTTP/1.1 5"), std::string::npos) << "no server error: " << Status(answer);
    ASSERT_TRUE(browser.Send(Get("/web/dashboard.css")));
    EXPECT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK") << "the connection is kept";
}

// An upgrade to a websocket that cannot be read as one is refused with
// 400 and the version this server speaks, and closes.
TEST_P(KeptConnections, AWebsocketUpgradeWithAMangledVersionOrKeyIsABadRequest)
{
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case {
        const char* name;
        std::string headers;
    };
    const Case cases[] = {
        {"a version that is no number", key + "Sec-WebSocket-Version: 1x3\r\n"},
        {"an older version", key + "Sec-WebSocket-Version: 8\r\n"},
        {"no version", key},
        {"an empty version", key + "Sec-WebSocket-Version: \r\n"},
        {"a key of the wrong length", "Sec-WebSocket-Key: c2hvcnQ=\r\nSec-WebSocket-Version: 13\r\n"},
        {"a key of 24 characters that are not base64",
         "Sec-WebSocket-Key: !!!!!!!!!!!!!!!!!!!!!!==\r\nSec-WebSocket-Version: 13\r\n"},
        {"a key whose last digit carries bits past 16 bytes",
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZR==\r\nSec-WebSocket-Version: 13\r\n"},
        {"no key", "Sec-WebSocket-Version: 13\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserSocket browser(Port(), Secure());
        ASSERT_TRUE(browser.Open());
        ASSERT_TRUE(browser.Send(upgrade + c.headers + "\r\n"));
        const std::string answer = browser.Answer();
        EXPECT_EQ(Status(answer), "HTTP/1.1 400 Bad Request") << answer.substr(0, 400);
        EXPECT_TRUE(Says(answer, "Sec-WebSocket-Version: 13")) << answer.substr(0, 400);
        EXPECT_TRUE(browser.EndsWithin(30s));
    }
    BrowserSocket browser(Port(), Secure());
    ASSERT_TRUE(browser.Open());
    ASSERT_TRUE(browser.Send(upgrade + key + "Sec-WebSocket-Version: 13\r\n\r\n"));
    EXPECT_EQ(Status(browser.Answer()), "HTTP/1.1 101 Switching Protocols") << "a sound upgrade goes on";
}

// A peer that asks and never reads is closed once a write to it has taken
// nothing for the write time, its answers unsent: the server holds no
// socket or answer for it past that.
TEST_P(KeptConnections, APeerThatStopsReadingIsClosedAfterTheWriteTime)
{
    DataServer::ListenerSettings settings = listenerSettings;
    settings.writeTime = 1s;
    Listen(settings);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(Port());
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    std::string asked;
    // Answers of many megabytes in all, past what the sockets' buffers hold.
    for (int i = 0; i < 100; ++i)
        asked += Get("/web/chart.js");
    if (Secure()) {
        context = SSL_CTX_new(TLS_client_method());
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        ASSERT_EQ(SSL_connect(ssl), 1);
        ASSERT_EQ(SSL_write(ssl, asked.data(), int(asked.size())), int(asked.size()));
    } else {
        ASSERT_EQ(::send(fd, asked.data(), asked.size(), MSG_NOSIGNAL), ssize_t(asked.size()));
    }
    const auto sent = Clock::now();
    // The server's end, seen without reading a byte.
    bool closed = false;
    while (!closed && Clock::now() - sent < 60s) {
        pollfd p{fd, POLLRDHUP, 0};
        closed = ::poll(&p, 1, 100) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    EXPECT_TRUE(closed) << "the server still holds a peer that reads nothing";
    EXPECT_GE(Clock::now() - sent, settings.writeTime);
    if (ssl)
        SSL_free(ssl);
    if (context)
        SSL_CTX_free(context);
    ::close(fd);
    BrowserSocket next(Port(), Secure());
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(next.Send(Get("/web/dashboard.css")));
    EXPECT_EQ(Status(next.Answer()), "HTTP/1.1 200 OK") << "the next connection is served";
}

// Whether the file appears within the bound.
bool Appears(const std::filesystem::path& file, std::chrono::seconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (!std::filesystem::exists(file) && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    return std::filesystem::exists(file);
}

// Headless chromium opens a published dashboard over https:// and signs in
// as a browser does, keeping its connections (at most six to the host):
// the whole page load makes at most six TLS handshakes, and a widget moved
// on the page after it makes none.
class BrowserOverTls : public KeptConnections {};

TEST_P(BrowserOverTls, APageShakesHandsAtMostSixTimesAndAWidgetMoveNone)
{
    ASSERT_TRUE(Secure());
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    std::string error;
    ASSERT_TRUE(dstest::SaveReader(store, "viewer", "main", error)) << error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", dstest::web::WidgetDocument(), {}, error)) << error;
    const std::filesystem::path marks = tarvo::test::ScratchDir("kept-browser") / "marks";
    const uint64_t accepted = listener->AcceptedCount(), handshakes = listener->HandshakeCount();
    std::string report;
    std::thread browser([&] {
        report = tarvo::test::HeadlessBrowser({"kept", "https://localhost:" + std::to_string(Port()) + "/dash/main/Widgets",
                                               "viewer", "viewer-pw", tarvo::test::ShotPath("web_kept_tls.png"),
                                               marks.string(), "60"},
                                              "page_browser.py");
    });
    // A bound for a browser that starts beside a busy machine's other tests.
    const bool loaded = Appears(marks.string() + ".loaded", 240s);
    const uint64_t pageAccepted = listener->AcceptedCount() - accepted;
    const uint64_t pageHandshakes = listener->HandshakeCount() - handshakes;
    std::ofstream(marks.string() + ".go").put('\n');
    const bool moved = loaded && Appears(marks.string() + ".moved", 120s);
    const uint64_t moveAccepted = listener->AcceptedCount() - accepted - pageAccepted;
    const uint64_t moveHandshakes = listener->HandshakeCount() - handshakes - pageHandshakes;
    std::ofstream(marks.string() + ".end").put('\n');
    browser.join();
    ASSERT_TRUE(loaded) << report;
    ASSERT_TRUE(moved) << report;
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    std::string_view failure;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    ASSERT_NE(page["error"].get(failure), simdjson::SUCCESS) << report;
    EXPECT_NE(std::string(page["sent"].get_string().value_unsafe()), "0") << "the move was sent: " << report;
    RecordProperty("page_handshakes", std::to_string(pageHandshakes));
    RecordProperty("move_handshakes", std::to_string(moveHandshakes));
    EXPECT_GE(pageHandshakes, 1u) << report;
    EXPECT_LE(pageHandshakes, 6u) << pageAccepted << " sockets accepted: " << report;
    EXPECT_LE(pageAccepted, 6u) << report;
    EXPECT_EQ(moveHandshakes, 0u) << moveAccepted << " sockets accepted: " << report;
    EXPECT_EQ(moveAccepted, 0u) << report;
}

// What a client must send as its key: 16 bytes in base64, whatever bytes;
// any other length, a character that is no base64 digit in any place, or a
// last digit that carries bits past the 16th byte is none.
TEST(WebsocketKeys, OnlySixteenBytesInBase64AreAKey)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto encode = [](const std::string& bytes) {
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const size_t n = std::min<size_t>(3, bytes.size() - i);
            uint32_t v = 0;
            for (size_t k = 0; k < 3; ++k)
                v = (v << 8) | (k < n ? uint8_t(bytes[i + k]) : 0);
            for (size_t k = 0; k < 4; ++k)
                out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
        }
        return out;
    };
    std::mt19937_64 random(205);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(16, '\0');
        for (char& b : bytes)
            b = char(random() & 255);
        const std::string key = encode(bytes);
        ASSERT_TRUE(DataServer::IsWebsocketKey(key)) << key;
        // Each place, with a character that is no digit there.
        for (size_t at = 0; at < key.size(); ++at)
            for (const char wrong : {'!', '-', '_', ' ', '=', '.', '\0', '\x80'}) {
                if (at >= 22 && wrong == '=')
                    continue;
                std::string bad = key;
                bad[at] = wrong;
                EXPECT_FALSE(DataServer::IsWebsocketKey(bad)) << bad;
            }
        // Other lengths of bytes.
        for (size_t length = 0; length < 24; ++length)
            if (length != 16)
                EXPECT_FALSE(DataServer::IsWebsocketKey(encode(bytes.substr(0, std::min<size_t>(length, 16)) +
                                                               std::string(length > 16 ? length - 16 : 0, 'x'))))
                    << length << " bytes";
    }
    // The 22nd digit holds the 16th byte's last four bits and four bits past it.
    std::string key = encode(std::string(16, '\x5a'));
    for (const char digit : std::string(kDigits)) {
        key[21] = digit;
        EXPECT_EQ(DataServer::IsWebsocketKey(key), (std::string_view(kDigits).find(digit) & 15) == 0) << key;
    }
}

// Strangers behind one address (an office's NAT) that open a TLS
// connection and then wait, at any point of their first flight or after
// it, never keep the address's next handshake waiting for their deadline:
// one waiting for its first record's bytes holds no turn of its address,
// and a turn goes back within seconds however its peer waits.
using HalfOpenHandshakes = KeptConnections;

// A client's first flight as OpenSSL makes it: its ClientHello record.
std::string ClientHello()
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    std::string hello(size_t(BIO_ctrl_pending(out)), '\0');
    BIO_read(out, hello.data(), int(hello.size()));
    SSL_free(ssl);
    SSL_CTX_free(context);
    return hello;
}

TEST_P(HalfOpenHandshakes, StrangersThatWaitMidHandshakeKeepNoOneOfTheirAddressOut)
{
    ASSERT_TRUE(Secure());
    // Far past what the client below waits (60 s): a turn held to the
    // deadline would keep it out.
    DataServer::ListenerSettings settings = listenerSettings;
    settings.requestTime = 180s;
    Listen(settings);
    const std::string hello = ClientHello();
    ASSERT_GT(hello.size(), 10u);
    ASSERT_EQ(hello[0], '\x16');
    struct Case {
        const char* name;
        std::string sent;
    };
    const Case cases[] = {
        {"a record's first byte", hello.substr(0, 1)},
        {"a record's head", hello.substr(0, 5)},
        {"half a ClientHello", hello.substr(0, hello.size() / 2)},
        {"all of a ClientHello but its last byte", hello.substr(0, hello.size() - 1)},
        {"a whole ClientHello, and no answer to the server's", hello},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // More of them than the handshakes an address may have at once.
        std::vector<std::unique_ptr<tarvo::test::LoopbackPeer>> waiting;
        for (int i = 0; i < 4; ++i) {
            waiting.push_back(std::make_unique<tarvo::test::LoopbackPeer>(Port(), nullptr));
            ASSERT_TRUE(waiting.back()->Open());
            ASSERT_TRUE(waiting.back()->Send(c.sent));
        }
        const auto start = Clock::now();
        BrowserSocket browser(Port(), true);
        ASSERT_TRUE(browser.Open()) << "the address's next handshake goes on";
        ASSERT_TRUE(browser.Send(Get("/web/dashboard.css")));
        EXPECT_EQ(Status(browser.Answer()), "HTTP/1.1 200 OK");
        RecordProperty(std::string("seconds to answer beside ") + c.name,
                       std::to_string(std::chrono::duration<double>(Clock::now() - start).count()));
    }
}

INSTANTIATE_TEST_SUITE_P(Tls, HalfOpenHandshakes, ::testing::Values(true));

INSTANTIATE_TEST_SUITE_P(Transports, KeptConnections, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

INSTANTIATE_TEST_SUITE_P(Tls, BrowserOverTls, ::testing::Values(true));

} // namespace
