/*
 * Cleans typed server and port text, words the reason a connection ended, and turns a continuation
 * text into a call. One number reader serves both the port and the continuation's index. A
 * continuation is first parsed into a kind, a text and a number, then run through a table of
 * targets that the whole program shares. Running it answers false when there is nothing to start.
 */
#include "pages/server/ConnectRules.h"

#include "import/guided/TUI_ImportSheet.h"


namespace Blocks {

namespace {

bool AsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads an optional sign and the digits after it, up to the first other character: "-80x" gives
// -80, while "x80", " 80" and "" give 0.
int LeadingNumber(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value stays far inside long long however long the text is.
        // "2147483648" stops here as 2147483647, and with a minus sign as -2147483648.
        if (value > 2147483647LL)
            return negative ? -2147483647 - 1 : 2147483647;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

std::string FilterServerText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (AsciiAlnum(c) || c == '.' || c == '-')
            out += c;
    // Done after the filter, so a dot behind dropped characters counts as leading: " .data"
    // becomes "data", while "..data" keeps one dot.
    if (!out.empty() && out[0] == '.')
        out.erase(0, 1);
    return out;
}

std::string FilterPortText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

int PortNumber(const std::string& text) { return LeadingNumber(text); }

std::string ConnectionEndText(ServerConnect::EndKind kind, const std::string& host, int port)
{
    using Kind = ServerConnect::EndKind;
    const std::string where = host + ":" + std::to_string(port);
    switch (kind) {
    case Kind::None:
    case Kind::Disconnected:
        return {};
    case Kind::Unreachable:
        return "No data server answers at " + where + ": check the server name and port, and that the server runs.";
    case Kind::Untrusted:
        return "The server's certificate is not trusted, so no secure connection to " + where + " was made.";
    case Kind::Failed:
        return "Could not connect to the server at " + where + ".";
    case Kind::Dropped:
        return ServerConnect::DroppedText();
    case Kind::SignInRefused:
        return "The server refused the sign-in.";
    case Kind::WrongCredentials:
        return "Incorrect Username or Password";
    }
    return {};
}

ConnectContinuation ParseConnectContinuation(const std::string& text)
{
    ConnectContinuation out;
    const size_t first = text.find('|');
    const std::string key = text.substr(0, first);
    const std::string rest = first == std::string::npos ? std::string() : text.substr(first + 1);
    if (key == "ConnectServerPPG") {
        out.kind = ConnectContinuation::Kind::ConnectServer;
        // The index ends at a further bar: "Sales|2|x" gives "Sales" and 2. Without a bar the
        // whole rest is the name and the number stays 0.
        const size_t bar = rest.find('|');
        out.text = rest.substr(0, bar);
        if (bar != std::string::npos) {
            const std::string number = rest.substr(bar + 1);
            out.number = LeadingNumber(number.substr(0, number.find('|')));
        }
    } else if (key == "OpenGuidedImport") {
        out.kind = ConnectContinuation::Kind::GuidedImport;
        // A path with a bar needs its type behind it: "a|b|1" gives "a|b" and 1, but "a|b" alone
        // gives "a" and 0.
        const size_t last = rest.rfind('|');
        out.text = rest.substr(0, last);
        if (last != std::string::npos)
            out.number = rest.substr(last + 1) == "1" ? 1 : 0;
    }
    return out;
}

ContinuationTargets& Continuations()
{
    // Built on the first call; a target assigned through the returned reference is the one
    // RunConnectContinuation calls.
    static ContinuationTargets targets{
        {},
        [](const std::string& path, int type) {
            AppCore::ImportSheet::OpenGuidedImport(path, type == 1 ? AppCore::ImportSheet::ImportType::Folder
                                                                   : AppCore::ImportSheet::ImportType::File);
        },
    };
    return targets;
}

bool RunConnectContinuation(const ConnectContinuation& continuation)
{
    ContinuationTargets& targets = Continuations();
    switch (continuation.kind) {
    case ConnectContinuation::Kind::ConnectServer:
        // Calling an empty std::function throws, so a missing target is answered with false
        // instead.
        if (!targets.openConnectServer)
            return false;
        targets.openConnectServer(continuation.text, continuation.number);
        return true;
    case ConnectContinuation::Kind::GuidedImport:
        if (!targets.openGuidedImport)
            return false;
        targets.openGuidedImport(continuation.text, continuation.number);
        return true;
    case ConnectContinuation::Kind::None:
        break;
    }
    return false;
}

} // namespace Blocks
