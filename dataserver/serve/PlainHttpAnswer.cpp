// The TLS listener's answer to a plain request.
#include "dataserver/serve/PlainHttpAnswer.h"

#include "dataserver/store/DataStore.h"

#include <algorithm>

namespace DataServer {

namespace {

// A header's value in a request head ("" when it has none), by its name in
// lower case.
std::string HeadValue(const std::string& head, const std::string& name)
{
    // The search begins at the first line break, which skips the request line; start stands on the
    // break before the line being read.
    for (size_t start = head.find('\n'); start != std::string::npos && start + 1 < head.size();) {
        // A last line without a break gives npos, which the minimum turns into the head's end, so
        // a head cut short still has its last line read.
        const size_t end = std::min(head.find('\n', start + 1), head.size());
        const std::string line = head.substr(start + 1, end - start - 1);
        const size_t colon = line.find(':');
        if (line.empty() || line == "\r")
            break;
        if (colon != std::string::npos && LowerAscii(line.substr(0, colon)) == name) {
            // The first header of that name wins. For "Host: \r" from is 6 (the \r) and to is 4
            // (the colon), so a blank value gives "".
            const size_t from = line.find_first_not_of(" \t", colon + 1);
            const size_t to = line.find_last_not_of(" \t\r");
            return from == std::string::npos || to < from ? std::string() : line.substr(from, to - from + 1);
        }
        start = end;
    }
    return {};
}

bool HostText(const std::string& host)
{
    // In "[::1]" the first character outside the set, looked for from 1, must be the closing
    // bracket at 4.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.size() <= 48 && host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
    return !host.empty() && host.size() <= 253 && host.front() != '-' && host.front() != '.' &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
               std::string::npos;
}

} // namespace

std::string HttpsAddress(const std::string& requestHead, uint16_t port)
{
    const std::string authority = HeadValue(requestHead, "host");
    // The host and the port the peer reached, "host:port" or "[v6]:port";
    // without a port, the one this server listens on.
    const size_t colon = authority.rfind(':');
    // A colon inside brackets belongs to the address: "[::1]" has a ']' after its last colon and
    // so no port, "[::1]:8443" has one.
    const bool hasPort = colon != std::string::npos && authority.find(']', colon) == std::string::npos;
    const std::string host = hasPort ? authority.substr(0, colon) : authority;
    std::string reached = hasPort ? authority.substr(colon + 1) : std::to_string(port);
    // Length and digits are tested before std::stoul runs, so it gets one to five digits and can
    // neither throw nor overflow.
    if (!HostText(host) || reached.empty() || reached.size() > 5 ||
        reached.find_first_not_of("0123456789") != std::string::npos || std::stoul(reached) == 0 ||
        std::stoul(reached) > 65535)
        return {};
    // The port as a number says it ("0443" is 443, which goes unsaid).
    reached = std::to_string(std::stoul(reached));
    const bool websocket = LowerAscii(HeadValue(requestHead, "upgrade")).find("websocket") != std::string::npos;
    return std::string(websocket ? "wss://" : "https://") + host + (reached == "443" ? "" : ":" + reached) + "/";
}

std::string PlainHttpAnswer(const std::string& head, uint16_t port)
{
    const size_t method = head.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const size_t line = head.find('\n');
    // A head without a line break is searched whole, as substr takes npos for the rest.
    if (method == 0 || method == std::string::npos || head[method] != ' ' ||
        head.substr(0, line).find(" HTTP/1.") == std::string::npos)
        return {};
    const std::string to = HttpsAddress(head, port);
    const bool websocket = to.rfind("wss://", 0) == 0;
    const std::string body =
        std::string("This server speaks ") + (websocket ? "wss:// only, not ws://: " : "https:// only, not http://: ") +
        (to.empty() ? "put https:// in front of its address instead.\n" : "use " + to + " instead.\n");
    // A HEAD request gets the length the body would have, but no body.
    return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           (head.rfind("HEAD ", 0) == 0 ? std::string() : body);
}

} // namespace DataServer
