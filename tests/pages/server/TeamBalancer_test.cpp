// A team's set-up run for real: Debian's nginx, configured by the example
// the server's package installs, holds TLS and the browsers' kept
// connections in front of two tarvo-server processes on one PostgreSQL
// database, naming each client in X-Forwarded-For to servers that trust it.
// Through nginx alone: the program signs in with its password, uploads a
// table and publishes a dashboard over it, and a browser's page shows every
// pane of it; a browser's session holds on either server; one server
// stopped, or killed, in the middle of a crowd's requests and the program's
// upload leaves the users carrying on through the other with nothing that
// was acknowledged lost, and the upload cut off is said to have failed; and
// the bound of connections not signed in yet goes by each client's own
// address (loopback addresses of their own here), not by nginx's.
#include "tests/dashboards/files/WebPublishFixture.h"

#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/panes/SummaryCard.h"
#include "data/frames/MiniFrad.h"
#include "data/records/ChartTypeRecords.h"
#include "data/values/ColumnTypes.h"
#include "pages/server/LoginRequests.h"
#include "client/ServerConnect.h"
#include "support/HeadlessBrowser.h"
#include "support/Patience.h"
#include "support/RealDataServer.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "support/TestPostgres.h"
#include "support/TestWebsocketServer.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvo::test::HeadlessBrowser;
using tarvo::test::HeadlessBrowserMissing;
using tarvo::test::PostgresTestDatabase;
using tarvo::test::RealDataServer;
using namespace std::chrono_literals;

// ---- A client's connection: plain or TLS, from a loopback address of its own ----

// Every read and write gives up after this: a server or balancer that stops
// answering fails the step instead of holding the test.
constexpr std::chrono::seconds kSocketBound{60};

class Link {
public:
    // To 127.0.0.1:port from the address `from` (any of 127.0.0.0/8 is this
    // computer); with TLS when authority names the certificate authority
    // that must have signed the peer's certificate for "localhost".
    Link(const std::string& from, uint16_t port, const std::string& authority = {})
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        const timeval bound{kSocketBound.count(), 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            Close();
            return;
        }
        if (authority.empty()) {
            m_open = true;
            return;
        }
        m_context = SSL_CTX_new(TLS_client_method());
        if (!m_context || SSL_CTX_load_verify_locations(m_context, authority.c_str(), nullptr) != 1) {
            Close();
            return;
        }
        SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
        m_tls = SSL_new(m_context);
        SSL_set_tlsext_host_name(m_tls, "localhost");
        SSL_set1_host(m_tls, "localhost");
        SSL_set_fd(m_tls, m_fd);
        if (SSL_connect(m_tls) != 1) {
            char reason[256] = {};
            ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
            m_failure = std::string("TLS handshake failed: ") + reason;
            Close();
            return;
        }
        m_open = true;
    }
    ~Link() { Close(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool Open() const { return m_open; }
    const std::string& Failure() const { return m_failure; }

    bool Write(const std::string& bytes)
    {
        size_t sent = 0;
        while (m_open && sent < bytes.size()) {
            const ssize_t n = m_tls ? SSL_write(m_tls, bytes.data() + sent, int(bytes.size() - sent))
                                    : ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return Fail("the write failed");
            sent += size_t(n);
        }
        return m_open;
    }
    // Exactly count more bytes into the buffer's end; false on a close, an
    // error or the bound.
    bool ReadExact(std::string& into, size_t count)
    {
        while (m_open && m_buffer.size() < count && Fill()) {
        }
        if (m_buffer.size() < count)
            return false;
        into.append(m_buffer, 0, count);
        m_buffer.erase(0, count);
        return true;
    }
    // Up to and with the delimiter.
    bool ReadUntil(std::string& into, const std::string& delimiter)
    {
        size_t at = std::string::npos;
        while ((at = m_buffer.find(delimiter)) == std::string::npos && m_open && Fill()) {
        }
        if (at == std::string::npos)
            return false;
        into.append(m_buffer, 0, at + delimiter.size());
        m_buffer.erase(0, at + delimiter.size());
        return true;
    }

private:
    bool Fill()
    {
        char chunk[16384];
        const ssize_t n = m_tls ? SSL_read(m_tls, chunk, sizeof chunk) : ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return Fail(n == 0 ? "closed" : "the read failed or timed out");
        m_buffer.append(chunk, size_t(n));
        return true;
    }
    bool Fail(const std::string& why)
    {
        if (m_failure.empty())
            m_failure = why;
        m_open = false;
        return false;
    }
    void Close()
    {
        m_open = false;
        if (m_tls) {
            SSL_free(m_tls);
            m_tls = nullptr;
        }
        if (m_context) {
            SSL_CTX_free(m_context);
            m_context = nullptr;
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    SSL_CTX* m_context = nullptr;
    SSL* m_tls = nullptr;
    bool m_open = false;
    std::string m_buffer, m_failure;
};

struct Answer {
    int status = 0; // 0: none came
    std::map<std::string, std::string> headers; // names in lower case; Set-Cookie's last
    std::string body;
    bool closes = false; // the answer said the connection ends after it
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    // The session cookie it set, "name=value", or "".
    std::string Session() const
    {
        const std::string set = Header("set-cookie");
        return set.rfind("tarvo_session=", 0) == 0 ? set.substr(0, set.find(';')) : std::string();
    }
};

// One request on a kept connection, as a browser sends it.
Answer Ask(Link& link, uint16_t port, const std::string& method, const std::string& target,
           const std::string& cookie = {}, const std::string& form = {})
{
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                          "\r\nUser-Agent: team-test\r\nAccept: */*\r\n";
    if (!cookie.empty())
        request += "Cookie: " + cookie + "\r\n";
    if (method == "POST")
        request += "Origin: https://localhost:" + std::to_string(port) +
                   "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(form.size()) + "\r\n";
    request += "\r\n" + form;
    Answer answer;
    std::string head;
    if (!link.Write(request) || !link.ReadUntil(head, "\r\n\r\n"))
        return answer;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12)
        return answer;
    const int status = std::atoi(line.c_str() + 9);
    while (std::getline(lines, line) && line != "\r") {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        value.erase(0, value.find_first_not_of(' '));
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        answer.headers[name] = value;
    }
    answer.closes = answer.Header("connection") == "close";
    if (answer.Header("transfer-encoding") == "chunked") {
        while (true) {
            std::string size;
            if (!link.ReadUntil(size, "\r\n"))
                return answer;
            const size_t count = std::strtoul(size.c_str(), nullptr, 16);
            std::string chunk;
            if (!link.ReadExact(chunk, count + 2))
                return answer;
            if (count == 0)
                break;
            answer.body += chunk.substr(0, count);
        }
    } else if (!link.ReadExact(answer.body, std::strtoul(answer.Header("content-length").c_str(), nullptr, 10)))
        return answer;
    answer.status = status;
    return answer;
}

std::string Encoded(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += std::isalnum(c) ? std::string(1, char(c)) : std::string(escaped);
    }
    return out;
}

// A connection that opened the program's websocket and sent nothing since:
// a stranger to the server until it signs in.
struct Stranger {
    Stranger(const std::string& from, uint16_t port, const std::string& authority) : link(from, port, authority)
    {
        std::string head;
        opened = link.Write("GET /?login=plindo HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n") &&
                 link.ReadUntil(head, "\r\n\r\n") && head.rfind("HTTP/1.1 101", 0) == 0;
    }
    // Whether the server still keeps it: a ping comes back as a pong,
    // unless the server closed it (the greeting and other frames are passed).
    bool Alive()
    {
        const std::string ping = {char(0x89), char(0x80), 1, 2, 3, 4};
        if (!link.Write(ping))
            return false;
        while (true) {
            std::string header;
            if (!link.ReadExact(header, 2))
                return false;
            uint64_t size = uint8_t(header[1]) & 0x7F;
            std::string extended;
            if (size >= 126) {
                if (!link.ReadExact(extended, size == 126 ? 2 : 8))
                    return false;
                size = 0;
                for (const char c : extended)
                    size = size << 8 | uint8_t(c);
            }
            std::string payload;
            if (!link.ReadExact(payload, size_t(size)))
                return false;
            const int op = uint8_t(header[0]) & 0x0F;
            if (op == 0xA || op == 0x8)
                return op == 0xA;
        }
    }
    Link link;
    bool opened = false;
};

// ---- nginx, as the test's own process ----------------------------------------------

uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Debian's nginx with the packaged example for its site, changed only in
// what a test must: its upstream servers, its listening addresses (loopback,
// free ports) and its certificate. Everything it writes stays in its own
// folder (the pid, the logs, the temporary files): the computer's nginx is
// never touched. One worker, so that it hands connections to the servers
// in turn.
class Balancer {
public:
    Balancer(const std::vector<uint16_t>& servers, const tarvo::test::TestCertificates& certificates)
        : m_folder(tarvo::test::ScratchDir("nginx"))
    {
        std::string site = tarvo::test::ReadFile(std::filesystem::path(TARVO_SOURCE_DIR) / "packaging" /
                                                 "tarvo-server.nginx.conf");
        if (site.empty()) {
            m_failure = "the packaged example packaging/tarvo-server.nginx.conf does not read";
            return;
        }
        // Each change must find its line: an example that moved on from
        // what the test knows fails here, not later in a confusing way.
        std::string failure;
        const auto change = [&](const std::string& pattern, const std::string& with) {
            const std::regex line(pattern);
            if (!std::regex_search(site, line))
                failure += "the example has no line " + pattern + "\n";
            site = std::regex_replace(site, line, with);
        };
        change(" *listen \\[::\\]:[0-9]+( ssl)?;\n", "");
        change("listen 443 ssl;", "listen 127.0.0.1:@TLS@ ssl;");
        change("listen 80;", "listen 127.0.0.1:@PLAIN@;");
        change("server 127\\.0\\.0\\.1:9002 ", "server 127.0.0.1:" + std::to_string(servers.at(0)) + " ");
        change("server 127\\.0\\.0\\.1:9003 ", "server 127.0.0.1:" + std::to_string(servers.at(1)) + " ");
        change("ssl_certificate +/etc/ssl/certs/tarvo\\.example\\.org\\.pem;",
               "ssl_certificate " + certificates.certificateFile + ";");
        change("ssl_certificate_key +/etc/ssl/private/tarvo\\.example\\.org\\.key;",
               "ssl_certificate_key " + certificates.keyFile + ";");
        if (!failure.empty()) {
            m_failure = failure;
            return;
        }
        // A port found free may be taken by another test before nginx binds
        // it: then it ends at once, and another pair is tried.
        for (int attempt = 0; attempt < 5 && !Started(); ++attempt)
            Start(site);
    }
    ~Balancer()
    {
        Stop();
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "nginx's error log:\n%s\n", Log().c_str());
    }
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    bool Started() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    std::string Failure() const { return m_failure + Log(); }
    std::string Log() const { return tarvo::test::ReadFile(m_folder / "logs" / "error.log"); }

    // A fast stop (SIGTERM), bounded; then SIGKILL to its process group.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const bool ended = tarvo::test::PollUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, [] {},
                                                  20ms, 30s);
        if (!ended) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        // Its workers end with it; one left behind would hold its port.
        ::kill(-m_pid, SIGKILL);
        m_pid = -1;
        m_port = 0;
    }

private:
    void Start(std::string site)
    {
        const uint16_t tls = FreePort(), plain = FreePort();
        site = std::regex_replace(site, std::regex("@TLS@"), std::to_string(tls));
        site = std::regex_replace(site, std::regex("@PLAIN@"), std::to_string(plain));
        const std::string folder = m_folder.string();
        tarvo::test::WriteFile(m_folder / "site.conf", site);
        std::filesystem::create_directories(m_folder / "logs");
        std::filesystem::create_directories(m_folder / "temp");
        std::filesystem::remove(m_folder / "logs" / "error.log");
        // Run as root (in a container, say), nginx would hand its workers to
        // an account that cannot reach the test's private folder.
        const std::string user = ::geteuid() == 0 ? "user root;\n" : "";
        tarvo::test::WriteFile(m_folder / "nginx.conf",
                               user + "worker_processes 1;\npid " + folder + "/nginx.pid;\nerror_log " + folder +
                                   "/logs/error.log notice;\nevents { worker_connections 1024; }\nhttp {\n"
                                   "  access_log " + folder + "/logs/access.log;\n"
                                   "  client_body_temp_path " + folder + "/temp/body;\n"
                                   "  proxy_temp_path " + folder + "/temp/proxy;\n"
                                   "  fastcgi_temp_path " + folder + "/temp/fastcgi;\n"
                                   "  uwsgi_temp_path " + folder + "/temp/uwsgi;\n"
                                   "  scgi_temp_path " + folder + "/temp/scgi;\n"
                                   "  include " + folder + "/site.conf;\n}\n");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            // A test process that dies leaves no nginx behind on its ports
            // (the signal follows the thread that starts it: the test's own).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string prefix = folder + "/", conf = folder + "/nginx.conf", log = folder + "/logs/error.log";
            ::execl("/usr/sbin/nginx", "nginx", "-p", prefix.c_str(), "-c", conf.c_str(), "-e", log.c_str(), "-g",
                    "daemon off;", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0)
            return;
        ::setpgid(m_pid, m_pid);
        // Bounded: it listens, or it has ended (a port taken, a bad line).
        int status = 0;
        bool ended = false;
        const bool listening = tarvo::test::PollUntil(
            [&] {
                ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
                return ended || Link("127.0.0.1", tls).Open();
            },
            [] {}, 20ms, 60s);
        if (listening && !ended) {
            m_port = tls;
            return;
        }
        if (!ended) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        m_failure = "nginx did not listen on port " + std::to_string(tls) + "\n";
    }

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    std::string m_failure;
};

bool HaveNginx() { return ::access("/usr/sbin/nginx", X_OK) == 0; }

// ---- The set-up ---------------------------------------------------------------------

class TeamBalancer : public web_publish_test::WebPublishFixture {
protected:
    void SetUp() override
    {
        WebPublishFixture::SetUp();
        if (PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << PostgresTestDatabase::kSkip;
        if (!HaveNginx()) {
            std::fprintf(stderr, "\n*** TEAM BALANCER TEST SKIPPED: /usr/sbin/nginx is missing "
                                 "(scripts/setup.sh installs Debian's nginx) ***\n\n");
            GTEST_SKIP() << "/usr/sbin/nginx is missing (scripts/setup.sh installs it)";
        }
        client->AuthorityFile = tarvo::test::RunCertificates().authorityFile;
    }
    void TearDown() override
    {
        balancer.reset();
        second.reset();
        first.reset();
        WebPublishFixture::TearDown();
    }

    // Two servers on one new database (the accounts made by the first),
    // trusting the balancer when asked, with more words for both, and nginx
    // in front of them. Each is started as the package's template unit
    // starts an instance: its ExecStart line on the instance's data folder,
    // whose tarvo-server.conf holds the settings.
    void StartTeam(bool trusted, std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.end(), {"--log-level", "info"});
        if (trusted)
            arguments.insert(arguments.end(), {"--trusted-proxy", "127.0.0.1"});
        first = std::make_unique<RealDataServer>(
            tarvo::test::StoreKind::Postgres,
            std::vector<RealDataServer::Account>{{"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
                                                 {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"}},
            arguments, RealDataServer::Launch::TemplateInstance);
        ASSERT_TRUE(first->SkipReason().empty()) << first->SkipReason();
        ASSERT_TRUE(first->Started()) << first->Output();
        second = std::make_unique<RealDataServer>(first->StoreLocation(), arguments,
                                                  RealDataServer::Launch::TemplateInstance);
        ASSERT_TRUE(second->Started()) << second->Output();
        balancer = std::make_unique<Balancer>(std::vector<uint16_t>{first->Port(), second->Port()},
                                              tarvo::test::RunCertificates());
        ASSERT_TRUE(balancer->Started()) << balancer->Failure();
    }
    uint16_t Port() const { return balancer->Port(); }
    static const std::string& Authority() { return tarvo::test::RunCertificates().authorityFile; }

    // The program signs in as the editor through nginx, with its password,
    // as the Login page sends it once the server's greeting is in.
    bool ProgramSignsIn()
    {
        auto sent = std::make_shared<std::atomic<int>>(0);
        Blocks::SendCredentialsOnGreeting("editor", "edit-pw", sent);
        if (!client->Connect("localhost", Port(), true))
            return false;
        const auto signedIn = [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; };
        return Until([&] { return signedIn() || *sent == 2; }) && *sent == 1 && signedIn();
    }
    // The server the program's connection went to, by the sign-ins they
    // logged: 0 the first, 1 the second, -1 neither (or both) in the bound.
    int ProgramsServer(size_t signIns)
    {
        const auto count = [](const std::string& output) {
            size_t n = 0;
            for (size_t at = 0; (at = output.find("sign-in: user \"editor\"", at)) != std::string::npos; ++at)
                ++n;
            return n;
        };
        int found = -1;
        tarvo::test::PollUntil([&] {
            const size_t a = count(first->Output()), b = count(second->Output());
            found = a + b == signIns ? (a == signIns ? 0 : b == signIns ? 1 : -1) : -1;
            return a + b >= signIns;
        });
        return found;
    }
    // A browser's sign-in through nginx; its session cookie.
    std::string BrowserSignsIn(Link& link, const std::string& user, const std::string& password,
                               Answer* answer = nullptr)
    {
        const Answer signedIn =
            Ask(link, Port(), "POST", "/ds/signin", {}, "user=" + Encoded(user) + "&password=" + Encoded(password));
        if (answer)
            *answer = signedIn;
        return signedIn.Session();
    }
    // A data sheet of these columns and rows, its frame stored in the project.
    void MakeFilledSheet(const std::string& name, const std::vector<int32_t>& types,
                         const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows,
                         int64_t copies = 0)
    {
        Blocks::DataSConfig* config = MakeDataSheet(name, std::vector<std::string>(types.size()));
        MiniFrad table = MiniFrad::GenMiniFrad(name, types, rows, names);
        if (copies > 0)
            ASSERT_TRUE(table.IncreaseRows(copies));
        MiniFrad stored = table.GenerateCopy(name, sheets->DataFolder().string());
        ASSERT_TRUE(stored.Initialised);
        stored.WriteToConfig(config);
    }
    // Whether the program's log has the text past the mark.
    static bool Logged(size_t mark, const std::string& text)
    {
        return LogManager::Global.GetLogString().find(text, mark) != std::string::npos;
    }
    // Whether the sheet's upload ended, either way, past the mark.
    static bool Ended(size_t mark, const std::string& sheet)
    {
        return Logged(mark, "Finished uploading " + sheet) || Logged(mark, "Failed to upload " + sheet);
    }
    // Uploads the sheet to the group's table of the same name; how it ended
    // ("Finished uploading SHEET" or "Failed to upload SHEET"), "" if not in
    // the bound.
    std::string Upload(const std::string& sheet, std::chrono::seconds bound = 300s)
    {
        const size_t mark = LogManager::Global.GetLogString().size();
        IO_Dashboard::UploadToServerUDF(sheet, "tarvo", "Finance", sheet);
        if (!tarvo::test::PollUntil([&] { return Ended(mark, sheet); }, [this] { Drain(); }, 5ms, bound))
            return {};
        const std::string finished = "Finished uploading " + sheet;
        return Logged(mark, finished) ? finished : "Failed to upload " + sheet;
    }
    // A sheet of 600,000 rows of 100 bytes, which go in three pieces.
    void MakeBigSheet(const std::string& name)
    {
        std::vector<int32_t> types(12, TypeBigInt);
        types.push_back(2);
        std::vector<std::string> names, row;
        for (size_t i = 0; i < types.size(); ++i) {
            names.push_back("C" + std::to_string(i));
            row.push_back(std::to_string(i));
        }
        MakeFilledSheet(name, types, names, {row}, 600'000 - 1);
    }
    int64_t Rows(const std::string& table)
    {
        std::vector<std::string> rows;
        std::string error;
        EXPECT_TRUE(PostgresTestDatabase::Run(first->StoreLocation(),
                                              "SELECT count(*) FROM \"tarvo_g_Finance\".\"" + table + "\"", error,
                                              &rows))
            << error;
        return rows.size() == 1 ? std::stoll(rows[0]) : -1;
    }

    std::unique_ptr<RealDataServer> first, second;
    std::unique_ptr<Balancer> balancer;
};

using web_publish_test::Flag;
using web_publish_test::List;
using web_publish_test::Str;
using web_publish_test::Wrap;
using web_publish_test::Num;

// The program's own steps through nginx over TLS, and a browser after it
// (skipped loudly where there is none):
// the sign-in, an upload, a publish that opens the dashboard at nginx's
// address; the viewer's page then draws every chart kind from the uploaded
// rows beside the live table, with its session cookie Secure, as HTTPS gives
// it, although the servers behind speak plain HTTP.
TEST_F(TeamBalancer, TheProgramSignsInUploadsAndPublishesAndTheBrowserSeesEveryPane)
{
    // Asked first: the browser starts while the program works.
    const std::string missing = HeadlessBrowserMissing();
    ASSERT_NO_FATAL_FAILURE(StartTeam(true));
    ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;

    ASSERT_NO_FATAL_FAILURE(MakeFilledSheet("Sales", {TypeText, TypeBigFloat, TypeBigFloat, TypeBigInt, TypeBigInt},
                                            {"Region", "Amount", "Units", "Member", "Loyal"},
                                            {{"North", "40", "3", "1", "1"},
                                             {"South", "25", "5", "1", "0"},
                                             {"East", "10", "2", "0", "1"}}));
    ASSERT_EQ(Upload("Sales"), "Finished uploading Sales") << LogManager::Global.GetLogString();
    EXPECT_EQ(Rows("Sales"), 3);

    // Every chart kind over the uploaded table, above a text card and the
    // live table, which names the uploaded table as PostgreSQL keeps its case.
    const std::vector<std::pair<std::string, std::string>> charts = WriteChartOfEachKind({});
    ASSERT_FALSE(charts.empty());
    DPaneBase card("Pane_Card", "*", "*", "", 2);
    card.Type = "Text";
    card.Text = "Team figures";
    card.Text2 = "through the balancer";
    ASSERT_TRUE(PublishChartBoard(charts, 4, "*", {card}, true)) << Status();
    const std::string address = "https://localhost:" + std::to_string(Port()) + "/dash/Finance/Q3";
    ASSERT_EQ(Opened().back(), address) << "the publish opens the dashboard at the balancer's address";

    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER PART SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER PART SKIPPED: " << missing;
    }
    // The viewer's browser: every pane, the table's rows.
    std::string report =
        HeadlessBrowser({"view", address, "viewer", "view-pw", tarvo::test::ShotPath("team_view.png")});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;
    EXPECT_EQ(Str(page["title"]), "Q3") << report;
    std::map<std::string, std::string> shows;
    for (simdjson::dom::element p : List(page["panes"]))
        shows[Str(p["name"])] = Str(p["show"]);
    const std::map<std::string, std::string> expectedShows = {
        {"Pane_Bar", "chart"},    {"Pane_Line", "chart"}, {"Pane_Pie", "chart"},       {"Pane_Scatter", "chart"},
        {"Pane_Bubble", "chart"}, {"Pane_Venn", "chart"}, {"Pane_WordCloud", "chart"}, {"Pane_Card", "card"},
        {"Pane_Table", "table"}};
    EXPECT_EQ(shows, expectedShows) << report;
    std::vector<std::vector<std::string>> cells;
    for (simdjson::dom::element row : List(page["cells"])) {
        cells.emplace_back();
        for (simdjson::dom::element cell : List(Wrap(row)))
            cells.back().push_back(Str(Wrap(cell)));
    }
    ASSERT_EQ(cells.size(), 3u) << report;
    EXPECT_EQ(cells[0].at(0), "North") << report;
    EXPECT_EQ(cells[2].at(0), "East") << report;
    size_t sessions = 0;
    for (simdjson::dom::element c : List(page["cookies"])) {
        ++sessions;
        EXPECT_TRUE(Flag(c["secure"])) << "the browser reached the page over HTTPS: " << report;
        EXPECT_TRUE(Flag(c["httpOnly"])) << report;
    }
    EXPECT_EQ(sessions, 1u) << report;

    // Every chart drawn with the uploaded rows' values.
    report = HeadlessBrowser({"chart-once", address, "viewer", "view-pw", tarvo::test::ShotPath("team_charts.png")});
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> drawn;
    for (simdjson::dom::element p : List(page["first"])) {
        auto& [kind, values] = drawn[Str(p["name"])];
        kind = Str(p["kind"]);
        for (simdjson::dom::element row : List(p["values"])) {
            std::vector<std::string> columns;
            for (simdjson::dom::element c : List(Wrap(row)))
                columns.push_back(Str(Wrap(c)));
            if (columns.size() >= 6)
                values.push_back(columns[3]);
        }
    }
    const std::vector<std::string> amounts = {"40", "25", "10"};
    const std::map<std::string, std::pair<std::string, std::vector<std::string>>> expectedCharts = {
        {"Pane_Bar", {"bar", amounts}},
        {"Pane_Line", {"line", {"3", "5", "2"}}},
        {"Pane_Pie", {"pie", amounts}},
        {"Pane_Scatter", {"scatter", amounts}},
        {"Pane_Bubble", {"bubble", amounts}},
        {"Pane_Venn", {"venn", {"1", "1", "1"}}},
        {"Pane_WordCloud", {"wordcloud", amounts}}};
    EXPECT_EQ(drawn, expectedCharts) << report;
}

// A browser's session, made through nginx on whichever server took the
// sign-in, holds on both: through nginx, which hands the requests of one
// kept connection to the servers in turn, and on each server directly; and
// its sign-out through nginx ends it on both. The cookie is Secure, as over
// HTTPS, although the servers speak plain HTTP behind nginx.
TEST_F(TeamBalancer, ABrowsersSessionHoldsOnEitherServerOverOneKeptConnection)
{
    ASSERT_NO_FATAL_FAILURE(StartTeam(true));
    Link link("127.0.0.1", Port(), Authority());
    ASSERT_TRUE(link.Open()) << link.Failure();
    Answer signedIn;
    const std::string cookie = BrowserSignsIn(link, "viewer", "view-pw", &signedIn);
    ASSERT_EQ(signedIn.status, 303) << signedIn.body;
    ASSERT_FALSE(cookie.empty());
    EXPECT_NE(signedIn.Header("set-cookie").find("; Secure"), std::string::npos)
        << "over HTTPS at the balancer the cookie is Secure: " << signedIn.Header("set-cookie");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("request " + std::to_string(i) + " through the balancer");
        const Answer page = Ask(link, Port(), "GET", "/ds/", cookie);
        ASSERT_EQ(page.status, 200) << link.Failure();
        EXPECT_NE(page.body.find("You are signed in as"), std::string::npos) << page.body;
        EXPECT_FALSE(page.closes);
    }
    EXPECT_TRUE(link.Open()) << "nginx kept the browser's connection";
    for (RealDataServer* server : {first.get(), second.get()}) {
        SCOPED_TRACE("directly on port " + std::to_string(server->Port()));
        Link direct("127.0.0.1", server->Port());
        ASSERT_TRUE(direct.Open());
        const Answer page = Ask(direct, server->Port(), "GET", "/ds/", cookie);
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("You are signed in as"), std::string::npos) << page.body;
    }
    // Signed out through nginx, the session ends on both.
    EXPECT_EQ(Ask(link, Port(), "GET", "/ds/?plindo=logout", cookie).status, 200);
    for (RealDataServer* server : {first.get(), second.get()}) {
        Link direct("127.0.0.1", server->Port());
        const Answer page = Ask(direct, server->Port(), "GET", "/ds/", cookie);
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.body.find("You are signed in as"), std::string::npos) << page.body;
    }
}

// A crowd of browsers on kept connections and the program's upload of 600k
// rows in three acknowledged pieces are under way when the server holding
// the program's connection is stopped (SIGTERM) or killed (kill -9): every
// page request of the crowd is still answered, through the other server;
// the table holds every piece that was acknowledged (and at most the one
// whose answer was lost), and the program signs in again through nginx and
// uploads the table whole.
TEST_F(TeamBalancer, UsersCarryOnThroughTheOtherServerWhenOneIsStoppedOrKilled)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"stopped", SIGTERM}, {"killed", SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sheet and table of each case's own.
        const std::string big = std::string("Big_") + c.name;
        ASSERT_NO_FATAL_FAILURE(StartTeam(true));
        const std::string cookie = [&] {
            Link link("127.0.0.1", Port(), Authority());
            return BrowserSignsIn(link, "viewer", "view-pw");
        }();
        ASSERT_FALSE(cookie.empty());

        // The crowd: each browser asks for its page again and again on its
        // kept connection, opening a new one only where nginx said it ends.
        struct Browser {
            std::atomic<int> answered{0}, refused{0}, unanswered{0}, connections{0};
            std::string lastRefusal;
        };
        std::vector<Browser> crowd(8);
        std::atomic<bool> done{false};
        std::vector<std::thread> threads;
        for (Browser& browser : crowd)
            threads.emplace_back([&, port = Port()] {
                std::unique_ptr<Link> link;
                while (!done) {
                    if (!link || !link->Open()) {
                        link = std::make_unique<Link>("127.0.0.1", port, Authority());
                        ++browser.connections;
                    }
                    const Answer page = Ask(*link, port, "GET", "/ds/", cookie);
                    if (page.status == 0)
                        ++browser.unanswered;
                    else if (page.status == 200 && page.body.find("You are signed in as") != std::string::npos)
                        ++browser.answered;
                    else {
                        ++browser.refused;
                        browser.lastRefusal = std::to_string(page.status) + " " + page.body;
                    }
                    if (page.closes)
                        link.reset();
                    std::this_thread::sleep_for(20ms);
                }
            });
        const auto everyone = [&](int answers) {
            return std::all_of(crowd.begin(), crowd.end(), [&](const Browser& b) { return b.answered >= answers; });
        };
        // However the case ends, the crowd ends before the servers.
        struct Finish {
            std::atomic<bool>& done;
            std::vector<std::thread>& threads;
            void operator()()
            {
                done = true;
                for (std::thread& t : threads)
                    t.join();
                threads.clear();
            }
            ~Finish() { (*this)(); }
        } finish{done, threads};

        ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;
        const int holder = ProgramsServer(1);
        ASSERT_NE(holder, -1) << first->Output() << second->Output();
        RealDataServer& stopped = holder == 0 ? *first : *second;
        RealDataServer& survivor = holder == 0 ? *second : *first;
        ASSERT_NO_FATAL_FAILURE(MakeBigSheet(big));
        const bool crowdGoing = tarvo::test::PollUntil([&] { return everyone(3); });

        const size_t mark = LogManager::Global.GetLogString().size();
        IO_Dashboard::UploadToServerUDF(big, "tarvo", "Finance", big);
        const bool acknowledged =
            Until([&] { return Logged(mark, "  In Progress: " + big + " Rows: 0 to ") || Ended(mark, big); });
        std::vector<int> answeredAtStop;
        for (const Browser& b : crowd)
            answeredAtStop.push_back(b.answered);
        if (c.signal == SIGKILL)
            ::kill(stopped.Pid(), SIGKILL);
        const int exit = stopped.Stop();
        if (c.signal == SIGTERM)
            EXPECT_EQ(exit, 0) << "a stop in the middle of a crowd and an upload is clean: " << stopped.Output();
        ASSERT_TRUE(crowdGoing) << crowd[0].answered << " pages, " << crowd[0].refused << " refused, "
                                << crowd[0].unanswered << " unanswered";
        ASSERT_TRUE(acknowledged) << LogManager::Global.GetLogString().substr(mark);
        // The connection through it is gone (what came before is read).
        EXPECT_TRUE(Until([] {
            const int32_t status = ServerConnect::m_status.load();
            return status == ServerConnect::kStatusClosed || status == ServerConnect::kStatusFailed;
        }));

        // What the program was told was written is there.
        const std::string log = LogManager::Global.GetLogString().substr(mark);
        int64_t acked = 0, pieceRows = 0;
        const std::regex piece("  In Progress: " + big + " Rows: ([0-9]+) to ([0-9]+)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), piece); it != std::sregex_iterator(); ++it) {
            acked = std::max<int64_t>(acked, std::stoll((*it)[2]));
            if ((*it)[1] == "0")
                pieceRows = std::stoll((*it)[2]);
        }
        ASSERT_GT(acked, 0) << log;
        const int64_t kept = Rows(big);
        if (log.find("Finished uploading " + big) != std::string::npos)
            EXPECT_EQ(kept, 600'000) << log;
        else {
            // Each piece is one transaction: the table ends at a piece's
            // end, the last acknowledged one's or, its answer lost with the
            // server, the next one's.
            EXPECT_TRUE(kept == acked || kept == std::min<int64_t>(acked + pieceRows, 600'000))
                << kept << " rows kept, " << acked << " acknowledged in pieces of " << pieceRows << ":\n" << log;
        }

        // The program carries on through the other server.
        client->Disconnect();
        ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;
        EXPECT_EQ(ProgramsServer(2), -1) << "both servers took one sign-in each";
        EXPECT_NE(survivor.Output().find("sign-in: user \"editor\""), std::string::npos) << survivor.Output();
        EXPECT_EQ(Upload(big), "Finished uploading " + big) << LogManager::Global.GetLogString().substr(mark);
        EXPECT_EQ(Rows(big), 600'000);

        // And so does every browser of the crowd, on its kept connection.
        const bool carriedOn = tarvo::test::PollUntil([&] {
            for (size_t i = 0; i < crowd.size(); ++i)
                if (crowd[i].answered < answeredAtStop[i] + 5)
                    return false;
            return true;
        });
        finish();
        EXPECT_TRUE(carriedOn);
        for (const Browser& b : crowd) {
            EXPECT_EQ(b.refused, 0) << b.lastRefusal;
            EXPECT_EQ(b.unanswered, 0) << "a kept connection ended without its answer (" << b.connections
                                       << " connections)";
        }
        client->Disconnect();
        Drain();
        balancer.reset();
        second.reset();
        first.reset();
    }
}

// The program's upload in flight when the server its connection went to
// stops, or dies, ends with its failure said in the log and on the status
// line, as a refused piece ends it: the user learns that the table is not
// whole, and how far it went.
TEST_F(TeamBalancer, AnUploadCutOffWithItsServerIsSaidToHaveFailed)
{
    ASSERT_NO_FATAL_FAILURE(StartTeam(true));
    ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;
    const int holder = ProgramsServer(1);
    ASSERT_NE(holder, -1) << first->Output() << second->Output();
    ASSERT_NO_FATAL_FAILURE(MakeBigSheet("Big"));
    const size_t mark = LogManager::Global.GetLogString().size();
    IO_Dashboard::UploadToServerUDF("Big", "tarvo", "Finance", "Big");
    ASSERT_TRUE(Until([&] { return Logged(mark, "  In Progress: Big Rows: 0 to ") || Ended(mark, "Big"); }))
        << LogManager::Global.GetLogString().substr(mark);
    (holder == 0 ? first : second)->Stop();
    EXPECT_TRUE(Until([&] { return Ended(mark, "Big"); }))
        << "the program never learnt that its upload ended with its server:\n"
        << LogManager::Global.GetLogString().substr(mark);
    EXPECT_TRUE(Logged(mark, "Failed to upload Big")) << LogManager::Global.GetLogString().substr(mark);
}

// Browsers, each a session of its own, move a slider through nginx while one
// server is killed (kill -9) and the other stopped and started again on its
// port, so that for a while no server is up, and the first is then started
// again too: no sample of any page shows HTML, a card's formula or nothing,
// a table without rows, or a move said not kept, nor a card and a table of
// different positions (or another than the slider's) without the mark, and
// every move is marked the moment it is made; every page settles with
// its card and its pipeline's table computed for its own slider, and the
// servers kept what each face shows (a reload shows it again). Before
// that, a value set twice, once on each server, is one state: one stored
// value, and the same card from both.
TEST_F(TeamBalancer, WidgetMovesSurviveAServerKilledAndTheOtherRestarted)
{
    const std::string missing = HeadlessBrowserMissing();
    const std::vector<std::string> arguments = {"--trusted-proxy", "127.0.0.1"};
    ASSERT_NO_FATAL_FAILURE(StartTeam(true));
    ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;
    ASSERT_NO_FATAL_FAILURE(MakeFilledSheet("Sales", {TypeText, TypeBigFloat}, {"Region", "Amount"},
                                            {{"North", "40"}, {"South", "25"}, {"East", "10"}}));
    ASSERT_EQ(Upload("Sales"), "Finished uploading Sales") << LogManager::Global.GetLogString();

    // The slider, a card of ten times the sum of Twice's W (twice the
    // slider on each of Sales' three rows) and Twice's own table.
    MakeDataSheet("Twice", {"", "", ""});
    const std::string sep(1, '\x13'), code = "#,##0";
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "900", "400", "x", -1);
    DPaneBase table("Pane_Twice", "*", "*", "", 0);
    table.Type = "DataFrame";
    table.Sheet = "Twice";
    for (const DPaneBase& pane : {LevelSlider("300"), TenTimesW("200"), table})
        model.Panes.push_back(pane);
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithTwiceTheSlider(*snapshot, true)) << Status();
    const std::string address = Opened().back();
    ASSERT_EQ(address, "https://localhost:" + std::to_string(Port()) + "/dash/Finance/Q3");
    // What the program's card shows with the slider at a value.
    const auto programsCard = [&](int at) {
        DPaneNode pane("Pane_Card", "*", "*", "", 0);
        pane.Type = "Calc";
        const std::string w = std::to_string(2 * at);
        pane.Equation = "=SUM(" + w + "," + w + "," + w + ")*10" + sep + "B" + sep + code;
        return SummaryCard(pane).Lines[1];
    };
    ASSERT_EQ(programsCard(40), "2,400") << "the program's own card";

    // One value set twice, on each server directly: one state.
    {
        Link link("127.0.0.1", Port(), Authority());
        const std::string cookie = BrowserSignsIn(link, "viewer", "view-pw");
        ASSERT_FALSE(cookie.empty());
        const Answer dash = Ask(link, Port(), "GET", "/web/api/dash/Finance/Q3", cookie);
        ASSERT_EQ(dash.status, 200) << dash.body;
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        ASSERT_EQ(parser.parse(dash.body).get(doc), simdjson::SUCCESS) << dash.body;
        int64_t cardIndex = -1;
        for (simdjson::dom::element p : List(doc["panes"]))
            if (Str(p["name"]) == "Pane_Card")
                EXPECT_EQ(p["index"].get(cardIndex), simdjson::SUCCESS) << dash.body;
        ASSERT_GE(cardIndex, 0) << dash.body;
        std::vector<std::string> cards;
        for (RealDataServer* server : {first.get(), second.get(), first.get()}) {
            Link direct("127.0.0.1", server->Port());
            const std::string from = "https://localhost:" + std::to_string(Port());
            const std::string form = "pane=Pane_Slider&value=40";
            const std::string post = "POST /web/api/widget/Finance/Q3 HTTP/1.1\r\nHost: localhost:" +
                                     std::to_string(Port()) + "\r\nCookie: " + cookie + "\r\nOrigin: " + from +
                                     "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(form.size()) + "\r\n\r\n" + form;
            std::string head;
            ASSERT_TRUE(direct.Write(post) && direct.ReadUntil(head, "\r\n\r\n")) << direct.Failure();
            EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
            Link again("127.0.0.1", server->Port());
            const Answer shown =
                Ask(again, server->Port(), "GET", "/web/api/card/Finance/Q3/" + std::to_string(cardIndex), cookie);
            EXPECT_EQ(shown.status, 200) << shown.body;
            simdjson::dom::element answer;
            ASSERT_EQ(parser.parse(shown.body).get(answer), simdjson::SUCCESS) << shown.body;
            cards.push_back(Str(answer["value"]));
        }
        EXPECT_EQ(cards, std::vector<std::string>(3, programsCard(40)));
        std::vector<std::string> kept;
        std::string error;
        EXPECT_TRUE(PostgresTestDatabase::Run(first->StoreLocation(),
                                              "SELECT count(*) || ' ' || min(value) FROM tarvo.session_widgets", error,
                                              &kept))
            << error;
        EXPECT_EQ(kept, std::vector<std::string>{"1 40"}) << "the value set three times is stored once";
    }

    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER PART SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER PART SKIPPED: " << missing;
    }
    const std::filesystem::path marks = tarvo::test::ScratchDir("moves") / "mark";
    const auto marked = [&](const std::string& what) { return std::filesystem::exists(marks.string() + "." + what); };
    // The turn of moves the browsers have made (each makes a mark).
    const auto turn = [&] {
        int n = 0;
        while (marked("turn" + std::to_string(n + 1)))
            ++n;
        return n;
    };
    // Three sessions; TARVO_TEAM_SESSIONS asks for more (at most 30, within
    // the bound of an account's browser sessions) in a run by hand.
    const char* asked = std::getenv("TARVO_TEAM_SESSIONS");
    const int kSessions = asked ? std::clamp(std::atoi(asked), 1, 30) : 3;
    std::string report;
    std::atomic<bool> ended{false};
    // What the browsers said, once they have ended.
    const auto said = [&] { return ended ? report : std::string("(the browsers go on)"); };
    const auto untilTurn = [&](int more) {
        const int at = turn() + more;
        return tarvo::test::PollUntil([&] { return turn() >= at || ended; }, [] {}, 20ms, 300s) && !ended;
    };
    std::thread browsers([&] {
        report = HeadlessBrowser({"moves", address, "viewer", "view-pw", tarvo::test::ShotPath("team_moves.png"),
                                  marks.string(), std::to_string(kSessions), "10,55,20,85,35,70,5,95,45,60", "60,2"},
                                 "page_browser.py");
        ended = true;
    });
    struct Join {
        std::thread& thread;
        std::function<void()> end;
        ~Join()
        {
            end();
            if (thread.joinable())
                thread.join();
        }
    } join{browsers, [&] { tarvo::test::WriteFile(marks.string() + ".end", ""); }};
    ASSERT_TRUE(tarvo::test::PollUntil([&] { return marked("loaded") || ended; }, [] {}, 20ms, 600s) && !ended)
        << "the pages never loaded: " << said();
    ASSERT_TRUE(untilTurn(4)) << said();

    const uint16_t firstPort = first->Port(), secondPort = second->Port();
    ::kill(first->Pid(), SIGKILL);
    first->Stop();
    ASSERT_TRUE(untilTurn(6)) << said();
    EXPECT_EQ(second->Stop(), 0) << second->Output();
    // No server is up while the pages go on moving.
    ASSERT_TRUE(untilTurn(4)) << said();
    auto restarted = std::make_unique<RealDataServer>(
        first->StoreLocation(), [&] { auto a = arguments; a.insert(a.end(), {"--port", std::to_string(secondPort)}); return a; }(),
        RealDataServer::Launch::TemplateInstance);
    ASSERT_TRUE(restarted->Started()) << restarted->Output();
    ASSERT_EQ(restarted->Port(), secondPort);
    ASSERT_TRUE(untilTurn(8)) << said();
    auto revived = std::make_unique<RealDataServer>(
        first->StoreLocation(), [&] { auto a = arguments; a.insert(a.end(), {"--port", std::to_string(firstPort)}); return a; }(),
        RealDataServer::Launch::TemplateInstance);
    ASSERT_TRUE(revived->Started()) << revived->Output();
    ASSERT_TRUE(untilTurn(8)) << said();
    join.end();
    browsers.join();

    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;
    EXPECT_GE(Num(page["moves"]), 30 * kSessions) << report;
    EXPECT_GT(Num(page["samples"]), Num(page["moves"])) << report;
    EXPECT_EQ(List(page["bad"]).size(), 0u) << report;
    std::fprintf(stderr, "%d sessions: %.0f moves, %.0f samples, %zu bad\n", kSessions, Num(page["moves"]),
                 Num(page["samples"]), List(page["bad"]).size());
    std::vector<std::string> faces;
    for (simdjson::dom::element look : List(page["settled"])) {
        EXPECT_TRUE(Flag(look["settled"])) << report;
        const std::string face = Str(look["slider"]);
        faces.push_back(face);
        ASSERT_FALSE(face.empty()) << report;
        const int at = std::stoi(face);
        EXPECT_EQ(Str(look["card"]), programsCard(at)) << "the card for its own slider at " << face;
        std::vector<std::string> row;
        for (simdjson::dom::element c : List(look["row"]))
            row.push_back(Str(Wrap(c)));
        ASSERT_EQ(row.size(), 3u) << report;
        EXPECT_EQ(row[2], std::to_string(2 * at)) << "the table for its own slider at " << face;
    }
    EXPECT_EQ(faces.size(), size_t(kSessions)) << report;
    std::vector<std::string> reloaded;
    for (simdjson::dom::element look : List(page["reloaded"])) {
        reloaded.push_back(Str(look["slider"]));
        EXPECT_EQ(Str(look["card"]), programsCard(std::atoi(Str(look["slider"]).c_str()))) << report;
    }
    EXPECT_EQ(reloaded, faces) << "the servers kept what each face showed";
    balancer.reset();
}

// Strangers (connections that opened the program's websocket and sent no
// sign-in) from two clients, each at an address of its own, through nginx to
// servers that let two stay for each address: where the servers trust nginx,
// the crowd of one client pushes out only its own, and the log names it; where
// they do not, every client is nginx's address and the crowd pushes out the
// other client too. A user behind the balancer still signs in.
TEST_F(TeamBalancer, TheBoundOfStrangersGoesByEachClientsAddressNotTheBalancers)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "nginx trusted" : "nginx not trusted");
        ASSERT_NO_FATAL_FAILURE(StartTeam(trusted, {"--max-unsigned", "2"}));
        {
            std::vector<std::unique_ptr<Stranger>> other, crowd;
            for (int i = 0; i < 2; ++i) {
                other.push_back(std::make_unique<Stranger>("127.0.0.3", Port(), Authority()));
                ASSERT_TRUE(other.back()->opened) << other.back()->link.Failure();
            }
            // One worker of nginx hands them to the servers in turn: each
            // server holds one of the other client's and three of the crowd's.
            for (int i = 0; i < 6; ++i) {
                crowd.push_back(std::make_unique<Stranger>("127.0.0.2", Port(), Authority()));
                ASSERT_TRUE(crowd.back()->opened) << crowd.back()->link.Failure();
            }
            const auto alive = [](std::vector<std::unique_ptr<Stranger>>& strangers) {
                int n = 0;
                for (auto& s : strangers)
                    n += s->Alive() ? 1 : 0;
                return n;
            };
            // Strangers in their turn (two seconds from the greeting) are let
            // in beside the bound; once the turns have passed, the servers
            // push the excess out.
            int others = 0, crowds = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                others = alive(other);
                crowds = alive(crowd);
            } while ((trusted ? crowds > 4 : others > 0 || crowds > 4) && std::chrono::steady_clock::now() < deadline);
            if (trusted) {
                EXPECT_EQ(others, 2) << "the other client's connections stay";
                EXPECT_EQ(crowds, 4) << "each server keeps the crowd's two newest";
                const std::string said = first->Output() + second->Output();
                EXPECT_NE(said.find("turned away: 127.0.0.2 "), std::string::npos) << said;
                EXPECT_EQ(said.find("turned away: 127.0.0.3 "), std::string::npos) << said;
                EXPECT_EQ(said.find("turned away: 127.0.0.1 "), std::string::npos) << said;
            } else {
                EXPECT_EQ(others, 0) << "counted as nginx's, the oldest connections went";
                EXPECT_LE(crowds, 4);
            }
            ASSERT_TRUE(ProgramSignsIn()) << client->LastEnd().detail;
        }
        client->Disconnect();
        Drain();
        balancer.reset();
        second.reset();
        first.reset();
    }
}

} // namespace
