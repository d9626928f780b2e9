// libFuzzer target for the listener's sockets as any peer reaches them: the
// input is the bytes one connection sends before it half-closes, read by a
// plain listener on this computer whose web requests are all answered with
// a short page (and whose websocket upgrades are closed as handed on).
// Whatever the bytes (a request's head and body, Expect: 100-continue, an
// upgrade the listener refuses, heads and bodies past its bounds, requests
// kept one after another, or no HTTP at all), the listener stays up, the
// connection ends soon after the listener's request time at the latest,
// and what it sent back is nothing or starts as an HTTP/1.x answer with a
// three-digit status.
// Fuzz sources: dataserver wire media data core
#include "core/basics/Report.h"
#include "dataserver/serve/ListenerSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

DataServer::ListenerSockets* g_sockets = nullptr;

// How long a connection may take to end after its bytes are sent: past the
// listener's request time, with room for a loaded machine.
constexpr auto kEndWithin = 4s;

int Connect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what it can of the bytes: the listener may refuse and close before
// it has read them all, which ends the sending and is no failure.
void SendAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return;
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0)
            return;
        data += sent;
        size -= size_t(sent);
    }
}

// Everything the listener sends until it closes; false when it has not
// closed within the bound.
bool ReadToEnd(int fd, std::string& answer)
{
    const auto deadline = Clock::now() + kEndWithin;
    char buffer[16384];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            // A reset: the listener closed on bytes it had not read.
            return true;
        }
        answer.append(buffer, size_t(n));
    }
}

// "HTTP/1.x NNN " at the start of the answer.
bool StartsAsAnswer(const std::string& answer)
{
    if (answer.size() < 13 || answer.compare(0, 7, "HTTP/1.") != 0 || !std::isdigit((unsigned char)answer[7]) ||
        answer[8] != ' ')
        return false;
    for (int i = 9; i < 12; ++i)
        if (!std::isdigit((unsigned char)answer[size_t(i)]))
            return false;
    return answer[12] == ' ' || answer[12] == '\r';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Report::SetConsoleLevel(Report::Level::Error);
    DataServer::SocketSettings settings;
    settings.threads = 2;
    // Short bounds, so that a peer that stops mid-request is given up on soon.
    settings.requestTime = 1500ms;
    settings.writeTime = 1500ms;
    settings.keptTime = 1500ms;
    DataServer::ListenerSockets::Hooks hooks;
    hooks.arrived = [](const DataServer::ListenerSockets::Peer&, const std::string&) {};
    hooks.requested = [](const DataServer::ListenerSockets::Peer&) {};
    hooks.kept = [](const DataServer::ListenerSockets::Peer&, const std::string&) {};
    hooks.closed = [](const DataServer::ListenerSockets::Peer&) {};
    hooks.http = [](DataServer::HttpRequest request, const DataServer::ForwardedHeaders&,
                    std::function<void(DataServer::HttpResponse)> answer) {
        DataServer::HttpResponse page;
        page.headers.emplace_back("Content-Type", "text/plain");
        page.body = "served " + request.method + " of " + std::to_string(request.body.size()) + " bytes";
        answer(std::move(page));
    };
    hooks.websocket = [](int fd, const std::string&) { ::close(fd); };
    hooks.acceptLater = [] { return false; };
    hooks.clientAddress = [](const std::string& peer, const std::string&) { return peer; };
    g_sockets = new DataServer::ListenerSockets(settings, hooks);
    std::string error;
    if (!g_sockets->Start(error))
        std::abort();
    // A plain request is answered: the checks below mean something.
    const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const int fd = Connect(g_sockets->Port());
    std::string answer;
    if (fd < 0)
        std::abort();
    SendAll(fd, reinterpret_cast<const unsigned char*>(get.data()), get.size());
    ::shutdown(fd, SHUT_WR);
    const bool ended = ReadToEnd(fd, answer);
    ::close(fd);
    if (!ended || answer.compare(0, 12, "HTTP/1.1 200") != 0 || answer.find("served GET") == std::string::npos)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 15)
        return 0;
    const int fd = Connect(g_sockets->Port());
    if (fd < 0)
        __builtin_trap();
    SendAll(fd, data, size);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    const bool ended = ReadToEnd(fd, answer);
    ::close(fd);
    if (!ended)
        __builtin_trap();
    if (!answer.empty() && !StartsAsAnswer(answer))
        __builtin_trap();
    return 0;
}
