// The Connect page's rules that hold without its form: what the server and
// port inputs keep when they lose focus, and the continuation the page runs
// once the connection is signed in ("ConnectServerPPG|name|index" for the
// Get Server Data page, "OpenGuidedImport|path|type" for the guided import).
#pragma once

#include "client/ServerConnect.h"

#include <functional>
#include <string>

namespace Blocks {

// Keeps ASCII letters, digits, '.' and '-' (host names hold hyphens), then
// removes one leading '.'.
std::string FilterServerText(const std::string& text);
// Keeps the digits 0 to 9.
std::string FilterPortText(const std::string& text);
// The port a text stands for: its leading digits, 0 for none; a leading
// minus sign is kept, as the stored port may be negative.
int PortNumber(const std::string& text);

// Why the last connection ended, in the user's words, for the server at
// host:port; empty when there is nothing to say (still connecting, or the
// user's own Disconnect).
std::string ConnectionEndText(ServerConnect::EndKind kind, const std::string& host, int port);

struct ConnectContinuation {
    enum class Kind { None, ConnectServer, GuidedImport };
    Kind kind = Kind::None;
    std::string text; // the dashboard name or the import path
    int number = 0;   // the pane index, or the import type (0 or 1)
};

// Reads a continuation text; any other first part is Kind::None and never runs.
// The import path is split off at the last '|', so a path holding '|' stays
// whole; a type other than 0 or 1 reads as 0.
ConnectContinuation ParseConnectContinuation(const std::string& text);

// Where a continuation goes. The guided import is the real one; the Get
// Server Data page is installed by the program once it exists.
struct ContinuationTargets {
    std::function<void(const std::string& name, int pane)> openConnectServer;
    std::function<void(const std::string& path, int type)> openGuidedImport;
};
ContinuationTargets& Continuations();

// Runs the continuation through Continuations(); false for Kind::None or a
// target that is not installed.
bool RunConnectContinuation(const ConnectContinuation& continuation);

} // namespace Blocks
