// The data server's web addresses as the program opens them in a browser:
// the scheme of the connection (https over TLS, http on a plain loopback
// connection), the host, and the port unless it is the scheme's own (the
// server answers browsers on the port the program connects to).
#pragma once

#include <string>

namespace ServerWeb {

// "http(s)://host[:port]", an IPv6 literal in brackets.
std::string Base(bool secure, const std::string& host, int port);
// A name as one path segment: every byte but letters, digits and "-._~" as %XX.
std::string Segment(const std::string& name);
// The address of a published dashboard: "/ds/" for the server kind 'A', else "/dash/".
std::string DashboardAddress(bool secure, const std::string& host, int port, char serverKind, const std::string& group,
                             const std::string& name);
// The browser sign-in page for the greeting stamp (also "logout").
std::string SignInAddress(bool secure, const std::string& host, int port, const std::string& stamp);

} // namespace ServerWeb
