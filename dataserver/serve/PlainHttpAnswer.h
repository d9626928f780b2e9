// What the TLS listener answers a plain http:// (or ws://) request with: a
// user who typed the wrong scheme is told the right address in plain text,
// never the bare reset a failed handshake gives. Nothing of the request is
// repeated but a valid host.
#pragma once

#include <cstdint>
#include <string>

namespace DataServer {

// The address a plain http:// (or ws://) request's head should have used on
// this TLS listener: https:// (wss:// for a websocket) with its Host header's
// host and port (without one, port); "" when that host is no valid host name
// or address, so nothing else the peer sent is ever repeated.
std::string HttpsAddress(const std::string& requestHead, uint16_t port);

// The whole answer (a 400 naming the https:// address) to a plain request's
// head on the TLS listener at port; "" when the head begins with no request
// line, which gets nothing.
std::string PlainHttpAnswer(const std::string& requestHead, uint16_t port);

} // namespace DataServer
