// Web addresses of the data server.
#include "server/ServerWebAddress.h"

#include <cstdio>

namespace ServerWeb {

// Builds browser addresses by joining a common scheme, host and port prefix with a path whose
// variable parts are percent-escaped one by one, so a slash inside a name cannot split the path.
std::string Base(bool secure, const std::string& host, int port)
{
    std::string out = secure ? "https://" : "http://";
    // A colon marks IPv6: "::1" becomes "[::1]", while "[::1]" stays as it is.
    const bool literal6 = host.find(':') != std::string::npos && host.front() != '[';
    out += literal6 ? "[" + host + "]" : host;
    // Secure with 8443 appends ":8443"; zero or a negative port appends nothing.
    if (port > 0 && port != (secure ? 443 : 80))
        out += ":" + std::to_string(port);
    return out;
}

std::string Segment(const std::string& name)
{
    std::string out;
    // Unsigned, since a negative char would print as more than two hex digits; the bytes C3 A9
    // give "%C3%A9".
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

std::string DashboardAddress(bool secure, const std::string& host, int port, char serverKind, const std::string& group,
                             const std::string& name)
{
    return Base(secure, host, port) + (serverKind == 'A' ? "/ds/" : "/dash/") + Segment(group) + "/" + Segment(name);
}

std::string SignInAddress(bool secure, const std::string& host, int port, const std::string& stamp)
{
    return Base(secure, host, port) + "/ds/?plindo=" + Segment(stamp);
}

} // namespace ServerWeb
