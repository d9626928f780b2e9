// ServerConnect: connecting and disconnecting, the network thread, the TLS
// context and the open, fail and close handlers; the user record.
#include "client/ServerConnect.h"

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "wire/ServerSecrets.h"
#include "wire/WebsocketWire.h"

#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>

// Runs the client's websocket connection to the server over one of two endpoints, plain or TLS.
// Connect chooses the endpoint, installs its handlers once, starts its loop and opens the address;
// from then on the handlers move m_status, record in m_end how the connection ended and pass
// messages on. The sending methods check the status first, then write either a binary message that
// starts with BSPrefix or a plain text message. Disconnect notes its own ending before it stops
// the endpoint, because the first ending noted normally stands. The end notice and the reply
// handlers have separate mutexes.
ServerConnect* SERVER = nullptr;
void SetSERVER(ServerConnect* server) { SERVER = server; }

// Static, so every ServerConnect object shares one status; atomic, because endpoint handlers write
// it while other code reads it.
std::atomic<int32_t> ServerConnect::m_status{0};
const std::string ServerConnect::BSPrefix = "BS=";

struct ServerConnect::Wire {
    ServerWire::Endpoint plain{false};
    ServerWire::Endpoint tls{true};
};

namespace {

// A range test: it is right only while the statuses of a connection in use are numbered from
// kStatusConnecting to kStatusSignedIn with no ended status between them.
bool InUse(int32_t status)
{
    return status >= ServerConnect::kStatusConnecting && status <= ServerConnect::kStatusSignedIn;
}

// The websocket close code of a message over the incoming limit.
constexpr uint16_t kMessageTooBig = 1009;
// And of one whose bytes do not read (the reason says how).
constexpr uint16_t kInvalidPayload = ServerWire::kInvalidPayload;
// The server's closes of a connection that waited too long to sign in.
constexpr uint16_t kPolicyViolation = 1008;
constexpr uint16_t kTryAgainLater = 1013;

// Only the text is lowered, so the words passed in must already be lower case.
bool Mentions(const std::string& text, std::initializer_list<const char*> words)
{
    std::string lower = text;
    SLib::STR_ToLower(lower);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.find(w) != std::string::npos; });
}

} // namespace

uint64_t ServerConnect::DefaultMaxIncoming(uint64_t physicalMemory)
{
    // Zero stands for an unknown memory size and gives the full limit, not a limit of zero.
    if (physicalMemory == 0)
        return kLargestReply;
    return std::min(kLargestReply, physicalMemory / kMemoryShare);
}

uint64_t ServerConnect::DefaultMaxIncoming()
{
    // sysconf returns -1 when it cannot tell. Cast to unsigned, that would become an enormous
    // size, so a value that is not positive is turned into the 0 that the other overload takes as
    // unknown.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return DefaultMaxIncoming(pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                                        : 0);
}

std::string ServerConnect::TooBigText(uint64_t limit)
{
    // Rounds up to whole MiB: a limit of 1572864 bytes (1.5 MiB) plus 1048575, shifted right by
    // 20, gives 2.
    return "The server sent a message larger than the " + std::to_string((limit + (1u << 20) - 1) >> 20) +
           " MiB this program takes in one message; the connection was closed.";
}

std::string ServerConnect::UnreadableText()
{
    return "The server sent a message whose bytes do not read (compressed bytes that do not inflate, spoilt on the "
           "way); the connection was closed.";
}

std::string ServerConnect::NotUtf8Text()
{
    return "The server sent a text message that is not UTF-8; the connection was closed.";
}

std::string ServerConnect::UnreadableReplyText()
{
    return "The server sent a reply that does not read as one (its bytes spoilt on the way or cut short); the "
           "connection was closed.";
}

std::string ServerConnect::CompressedContinuationText()
{
    return "The server sent a message whose later frame was marked compressed, which the websocket compression "
           "does not allow; the connection was closed.";
}

std::string ServerConnect::DroppedText() { return "The connection to the server was closed."; }

// ---- How the connection ended ---------------------------------------------------------

void ServerConnect::NoteEnd(EndKind kind, const std::string& detail, bool always)
{
    // The first ending noted stands unless always is set. So when Disconnect has noted its ending,
    // the close that follows cannot turn it into Dropped.
    std::lock_guard<std::mutex> lock(m_endMutex);
    if (always || m_end.kind == EndKind::None)
        m_end = {kind, detail};
}

ServerConnect::EndNotice ServerConnect::LastEnd() const
{
    // The notice is copied under the lock, so a caller keeps a consistent kind, detail and close
    // code while handlers go on changing m_end.
    std::lock_guard<std::mutex> lock(m_endMutex);
    return m_end;
}

bool ServerConnect::EndedWaitingToSignIn() const
{
    // One copy serves both tests; two calls to LastEnd could see two different endings.
    const EndNotice end = LastEnd();
    return end.kind == EndKind::Dropped && (end.closeCode == kTryAgainLater || end.closeCode == kPolicyViolation);
}

// Both sign-in results are noted with always, so they replace an ending already held. The close
// that comes after them notes its own without it, and so leaves them in place.
void ServerConnect::NoteWrongCredentials() { NoteEnd(EndKind::WrongCredentials, {}, true); }
void ServerConnect::NoteSignInRefused() { NoteEnd(EndKind::SignInRefused, {}, true); }

// ---- User record ------------------------------------------------------------------

void ServerUser::Clear()
{
    SignedIn = false;
    m_id = -1;
    UserName.clear();
    Password.clear();
    Email.clear();
    m_roles.clear();
    Cookie.clear();
    StoredHost.clear();
    StoredPort = 0;
    m_access = {};
}

void ServerUser::SetRoles(const std::string& text)
{
    // The pieces are trimmed in a local list before it replaces m_roles, so "admin, editor" is
    // stored without the space after the comma.
    std::vector<std::string> roles = SLib::STR_SplitByDelimiter(text, ',');
    for (std::string& role : roles)
        role = SLib::STR_TrimSpaces(role);
    m_roles = std::move(roles);
}

// ---- Object -----------------------------------------------------------------------

ServerConnect::ServerConnect() : m_wire(std::make_unique<Wire>()) {}

ServerConnect::~ServerConnect()
{
    // A running network thread would end the process when its std::thread
    // object is destroyed unjoined.
    if (m_running)
        Disconnect();
}

std::string ServerConnect::GetVersionString() const
{
    // A patch number of zero is left out: 2, 5, 0 reads "2.5" and 2, 5, 3 reads "2.5.3".
    std::string text = std::to_string(m_versionMajor.load()) + "." + std::to_string(m_versionMinor.load());
    if (m_versionPatch.load() > 0)
        text += "." + std::to_string(m_versionPatch.load());
    return text;
}

// ---- Endpoints --------------------------------------------------------------------

ServerWire::Endpoint& ServerConnect::Current() { return m_secure ? m_wire->tls : m_wire->plain; }

void ServerConnect::SetUpEndpoint(ServerWire::Endpoint& endpoint, bool tls)
{
    // These handlers stay with the endpoint for later connections too, so whatever changes between
    // attempts is read from members when a handler runs. Only tls is fixed, as it belongs to the
    // endpoint.
    ServerWire::Events events;
    events.open = [tls] {
        LogManager::Global << (tls ? "CONNECTION STATUS - TLS Open" : "CONNECTION STATUS - Open");
        m_status = kStatusOpen;
    };
    events.fail = [this, tls](const std::string& error) { ReportFailure(tls, error); };
    events.close = [this, tls](uint16_t code, const std::string& name, const std::string& reason) {
        LogManager::Global << (tls ? "CONNECTION STATUS - TLS Close" : "CONNECTION STATUS - Close");
        LogManager::Global <<= "close code: " + std::to_string(code) + " (" + name + "), close reason: " + reason;
        // A protocol error counts here only with the compressed-continuation reason; with another
        // reason it is handled as an ordinary drop.
        const bool protocolError =
            code == ServerWire::kProtocolError && reason == ServerWire::kReasonCompressedContinuation;
        // What the status line says of the ending, which the requests that
        // hear it are told.
        std::string said = DroppedText();
        if (code == kMessageTooBig || code == kInvalidPayload || protocolError) {
            std::string text = UnreadableText();
            if (protocolError)
                text = CompressedContinuationText();
            else if (code == kMessageTooBig)
                text = TooBigText(m_openedLimit.load());
            else if (reason == ServerWire::kReasonNotUtf8)
                text = NotUtf8Text();
            else if (reason == ServerWire::kReasonUnreadable)
                text = UnreadableReplyText();
            LogManager::Global <<= "[ERROR] " + text;
            EndSaid(text);
            said = text;
            // The message lost was a reply to one of the requests waiting,
            // which no reply can reach now: each of them is told. (A message
            // too big may be the server refusing one of the program's own,
            // whose request learns of the close as before.)
            if (code != kMessageTooBig && LastEnd().kind != EndKind::Disconnected)
                FailPending(text);
        }
        // After the program's own Disconnect the ending is already noted.
        const bool waiting = m_status.load() == kStatusOpen;
        // The status has to be read into waiting before it becomes closed below. An empty close
        // reason is replaced by the name of the code.
        NoteEnd(EndKind::Dropped, reason.empty() ? name : reason);
        {
            // NoteEnd does not take the close code, so it is filled in afterwards, only for a drop
            // and only while still 0. This must come before the EndedWaitingToSignIn test below,
            // which reads it.
            std::lock_guard<std::mutex> lock(m_endMutex);
            if (m_end.kind == EndKind::Dropped && m_end.closeCode == 0)
                m_end.closeCode = code;
        }
        // A server that stops, or a network that fails, ends the connection
        // while the user works elsewhere: the status line says so, since the
        // tab bar's link only changes its text. A connection closed as it
        // waited to sign in is none the user had: the sign-in opens another.
        if (code != kMessageTooBig && code != kInvalidPayload && !protocolError && LastEnd().kind == EndKind::Dropped && !(waiting && EndedWaitingToSignIn()))
            EndSaid(DroppedText());
        // Set before the pending requests and the panes are told, so a send they try in response
        // is refused by ConnectionOpen.
        m_status = kStatusClosed;
        // An upload waiting on a reply that cannot come now ends, before
        // the panes hear of the close; other requests wait as they did.
        if (LastEnd().kind != EndKind::Disconnected)
            FailPending(said, false);
        // The argument separates the two ways of ending: false for a connection that closed, true
        // from ReportFailure for an attempt that failed.
        CloseCallback(false);
    };
    events.message = [this, tls](const std::string& payload) {
        // The result is kept while RoutedCallback runs, so that callback comes after the routing
        // whether or not the message could be read, and the endpoint still learns the outcome.
        const bool read = RouteMessage(payload, tls);
        RoutedCallback();
        return read;
    };
    // A fault is only logged; the status and the end notice change in the fail and close handlers.
    events.fault = [tls](const std::string& what) {
        LogManager::Global << (tls ? "CONNECTION STATUS - TLS Error" : "CONNECTION STATUS - Error");
        LogManager::Global <<= what;
    };
    events.tlsInit = [] { LogManager::Global << "CONNECTION - TLS Init"; };
    events.tlsRefused = [this](const std::string& error) {
        LogManager::Global << "> TLS set-up refused the connection: " + error;
        // Kept for ReportFailure, which treats a TLS failure with a stored refusal as untrusted
        // whatever the error text says.
        m_refusal = error;
    };
    // The host of the attempt in progress, not the one of the first set-up.
    endpoint.SetUp(std::move(events), LogManager::Global.Stream(), [this] { return AuthorityFile; },
                   [this] { return m_tlsHost; });
}

void ServerConnect::ReportFailure(bool tls, const std::string& reason)
{
    LogManager::Global << (tls ? "CONNECTION STATUS - TLS Failed" : "CONNECTION STATUS - Failed");
    LogManager::Global <<= reason;
    EndKind kind = EndKind::Failed;
    // The trust test comes before the reachability test, so "TLS handshake timed out" is Untrusted
    // on a TLS connection although it also contains "timed out". On a plain connection the same
    // text gives Unreachable. Text that matches neither list stays Failed.
    if (tls && (!m_refusal.empty() || Mentions(reason, {"certificate", "verify", "handshake", "tls", "ssl"})))
        kind = EndKind::Untrusted;
    // The websocket layer names a failed connect, a refused one included,
    // only as a transport error: nothing at the address took the connection.
    else if (Mentions(reason, {"transport", "refused", "unreachable", "resolve", "host not found", "timed out",
                               "timer expired", "no route"}))
        kind = EndKind::Unreachable;
    // The ending and the status are stored before the callback, so code run from it can already
    // read them through LastEnd and m_status.
    NoteEnd(kind, reason);
    m_status = kStatusFailed;
    CloseCallback(true);
}

bool ServerConnect::Connect(const std::string& host, int port, bool secure)
{
    // A connection in use is left untouched; the caller has to disconnect before connecting
    // elsewhere.
    if (InUse(m_status))
        return false;
    // After the server closes a connection or an attempt fails, the status is no longer in use but
    // m_running is still set. Disconnect then stops that endpoint before another attempt begins.
    if (m_running)
        Disconnect();
    // Must follow the Disconnect above: Current() picks the endpoint by m_secure, so changing it
    // earlier could stop the wrong one.
    m_secure = secure;
    ++m_serial;
    m_status = kStatusConnecting;
    m_running = true;
    m_tlsHost = host;
    m_port = port;

    ServerWire::Endpoint& endpoint = Current();
    // Each endpoint is set up at its first use and keeps its handlers, so a later Connect of the
    // same kind goes straight to starting the loop.
    if (!endpoint.IsSetUp()) {
        SetUpEndpoint(endpoint, secure);
        (secure ? m_initTls : m_initPlain) = false;
    }
    endpoint.StartLoop();

    const std::string uri = std::string(secure ? "wss://" : "ws://") + host + ":" + std::to_string(port) + LoginPath;
    LogManager::Global << "> Connecting to: " + uri + "\n";
    // Cleared before Open, which may lead to a new refusal; one left from an earlier attempt would
    // make an unrelated TLS failure look untrusted.
    m_refusal.clear();
    {
        std::lock_guard<std::mutex> lock(m_firstPasswordMutex);
        m_firstPasswordFile.clear();
    }
    // Remembers the limit this connection is opened with, so the too-big message names the right
    // size even if MaxIncoming is changed later.
    m_openedLimit = MaxIncoming;
    {
        // Without this reset the first-ending-stands rule would keep the last connection's ending,
        // including the one the Disconnect above may just have noted.
        std::lock_guard<std::mutex> lock(m_endMutex);
        m_end = {};
    }
    // A Result tests true when it holds an error, so this branch is the failed start.
    if (ServerWire::Result error = endpoint.Open(uri, MaxIncoming)) {
        LogManager::Global << "> Connect initialization error: " + error.message + "\n";
        // The attempt failed as surely as one the server refused: the failure
        // handler hears of it, with the set-up's own reason when it has one.
        ReportFailure(secure, m_refusal.empty() ? error.message : m_refusal);
        // m_running stays set here, so the next Connect or the destructor still goes through
        // Disconnect and stops the loop started above.
        return false;
    }
    m_uri = uri;
    // True means only that the attempt has started. The open handler reports the connection
    // itself, and a later failure arrives through ReportFailure.
    return true;
}

void ServerConnect::Disconnect(EndHandlers endHandlers)
{
    // Nothing is done only when there is neither a running loop nor a connection in use, so a
    // second call in a row returns at once.
    if (!m_running && !InUse(m_status))
        return;
    LogManager::Global << "> Disconnecting";
    // Noted before Stop, so the close handler finds an ending in place and does not report a drop.
    // If the server had already dropped the connection, that earlier ending is kept.
    NoteEnd(EndKind::Disconnected, {});
    m_status = kStatusClosed;
    // 1001 is the websocket close code for an endpoint that is going away. An error here is only
    // logged, and the clean-up below still runs.
    if (ServerWire::Result error = Current().Stop(1001, "Closing Connection"))
        LogManager::Global << "> Error initiating close: " + error.message;
    // Has to come before the handler lists are emptied, or there would be nobody left to tell.
    if (endHandlers == EndHandlers::Called)
        FailPending(DroppedText(), false);
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        m_successHandlers.clear();
        m_failureHandlers.clear();
        m_endHandlers.clear();
        m_greetingSignIn = nullptr;
    }
    m_running = false;
}

void ServerConnect::SignInOnGreeting(GreetingSignIn send)
{
    // Disconnect clears this handler, and Connect can call Disconnect first, so one registered
    // before such a Connect is lost.
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_greetingSignIn = std::move(send);
}

// ---- Sending ----------------------------------------------------------------------

bool ServerConnect::ConnectionOpen() { return InUse(m_status) && Current().Live(); }

// A request that was not sent can get no reply, so its callbacks are removed by the MSID in the
// stream. A stream without one has nothing to remove.
void ServerConnect::DropHandlers(const ByteStream& stream)
{
    std::string msid;
    if (stream.GetString("MSID", msid))
        RemoveCallback(msid);
}

bool ServerConnect::ImplSendMsg(ServerWire::Endpoint& endpoint, ByteStream& stream)
{
    const unsigned long size = static_cast<unsigned long>(stream.GetStreamSize());

    // The three bytes are the BS= prefix, which counts towards the limit. A message that fits goes
    // out whole and may be compressed; a larger one is sent in uncompressed pieces below.
    if (3 + size <= kMaxOnePiece) {
        ServerWire::Outgoing out;
        out.opcode = 2;
        out.size = 3 + size;
        // Compression is governed by the thread count: zero threads sends the message as it is.
        out.compressed = m_compressThreads > 0;
        out.threads = m_compressThreads;
        out.level = m_compressLevel;
        if (SendTrace)
            SendTrace({out.opcode, out.size, true, out.compressed});
        // Serialised once, straight into the outgoing message.
        const ServerWire::Result result = endpoint.Send(out, [&](char* payload) {
            payload[0] = 'B';
            payload[1] = 'S';
            payload[2] = '=';
            stream.GetStream(payload + 3);
        });
        if (result.code == -1) {
            LogManager::Global << "> Failed to send message with error: [" +
                                      std::to_string(ServerWire::Endpoint::BadConnection().code) + "] " +
                                      result.message;
            return false;
        }
        if (result) {
            LogManager::Global << "> Error sending message: " + result.message;
            DropHandlers(stream);
            return false;
        }
        return true;
    }

    // Each piece serialises only its own byte range straight into its own
    // message: the stream is never built whole.
    const std::vector<unsigned long> bounds = DivideRange(0, size, kFragmentStep);
    // The bounds are cut points, one more than the pieces: 0, 4, 10 means two pieces, of 4 and 6
    // bytes.
    const size_t pieces = bounds.size() - 1;
    const std::string last = std::to_string(pieces - 1);
    for (size_t i = 0; i < pieces; ++i) {
        const unsigned long length = bounds[i + 1] - bounds[i];
        // Only the first piece carries the prefix and the binary opcode 2; the others use opcode
        // 0, the websocket continuation, and only the last has fin set. Three pieces go out with
        // opcodes 2, 0, 0 and fin false, false, true.
        const unsigned long prefix = i == 0 ? 3 : 0;
        ServerWire::Outgoing out;
        out.opcode = i == 0 ? 2 : 0;
        out.size = prefix + length;
        out.fin = i + 1 == pieces;
        out.compressed = false;
        if (SendTrace)
            SendTrace({out.opcode, out.size, out.fin, false});
        const ServerWire::Result result = endpoint.Send(out, [&](char* payload) {
            if (prefix)
                std::copy(BSPrefix.begin(), BSPrefix.end(), payload);
            // bounds[i] counts bytes of the stream without the prefix, so the prefix shifts only
            // where the bytes are written, not where they are read from.
            stream.GetStreamView(payload + prefix, bounds[i], length);
        });
        if (result.code == -1) {
            const ServerWire::Result bad = ServerWire::Endpoint::BadConnection();
            LogManager::Global << "> Failed to send message " + std::to_string(i) + "/" + last + " with error: [" +
                                      std::to_string(bad.code) + "] " + bad.message;
            return false;
        }
        if (result) {
            LogManager::Global << "> Error sending message: " + std::to_string(i) + "/" + last + " with error: [" +
                                      std::to_string(result.code) + "] " + result.message;
            return false;
        }
    }
    return true;
}

bool ServerConnect::SendMsg(ByteStream& stream)
{
    if (ConnectionOpen())
        return ImplSendMsg(Current(), stream);
    LogManager::Global << "SendMsg Failed: Server connection not open.";
    // The caller may have registered reply handlers before sending; they are removed because
    // nothing went out.
    DropHandlers(stream);
    return false;
}

bool ServerConnect::SendInPlace(uint64_t size, const std::function<bool(char*)>& fill, const std::string& msid)
{
    // Shared way out for the failures below: logs the text, removes the callbacks when a message
    // id was given, and returns false.
    const auto refuse = [&](const std::string& text) {
        LogManager::Global << text;
        if (!msid.empty())
            RemoveCallback(msid);
        return false;
    };
    if (!ConnectionOpen())
        return refuse("SendMsg Failed: Server connection not open.");
    // The prefix is subtracted from the limit rather than added to size, because a size close to
    // the 64-bit maximum would wrap round and pass the test.
    if (size > kMaxOnePiece - BSPrefix.size())
        return refuse("> Error sending message: " + std::to_string(size) + " bytes do not fit in one piece");
    ServerWire::Outgoing out;
    out.opcode = 2;
    out.size = BSPrefix.size() + size;
    out.compressed = false;
    if (SendTrace)
        SendTrace({out.opcode, out.size, true, false});
    // fill receives the space just after the prefix, size bytes long, and returns false when it
    // cannot supply them. That comes back as kNotFilled.
    const ServerWire::Result result = Current().SendFilled(out, [&](char* payload) {
        std::copy(BSPrefix.begin(), BSPrefix.end(), payload);
        return fill(payload + BSPrefix.size());
    });
    // Tested ahead of the general error so that the log names the unreadable source rather than a
    // send error.
    if (result.code == ServerWire::Endpoint::kNotFilled)
        return refuse("> Error sending message: its bytes could not be read");
    if (result)
        return refuse("> Error sending message: [" + std::to_string(result.code) + "] " + result.message);
    return true;
}

bool ServerConnect::ImplSendText(ServerWire::Endpoint& endpoint, const std::string& text)
{
    ServerWire::Outgoing out;
    // Opcode 1 is a websocket text message, whose bytes must be UTF-8. It has no BS= prefix, and
    // compression is asked for whatever m_compressThreads holds.
    out.opcode = 1;
    out.size = text.size();
    out.compressed = true;
    if (SendTrace)
        SendTrace({out.opcode, out.size, true, true});
    const ServerWire::Result result =
        endpoint.Send(out, [&](char* payload) { std::copy(text.begin(), text.end(), payload); });
    if (result) {
        LogManager::Global << "> Error sending message: " + result.message;
        return false;
    }
    return true;
}

bool ServerConnect::SendMsg(const std::string& text)
{
    if (ConnectionOpen())
        return ImplSendText(Current(), text);
    // Unlike the stream version there is no MSID to look up here, so a caller that registered
    // handlers for this text has to remove them itself.
    LogManager::Global << "SendMsg Failed: Server connection not open.";
    return false;
}

bool ServerSecrets::ConnectionMayCarrySecrets(const ServerConnect& server)
{
    // SecretsMayTravel decides from the mode given to the latest accepted Connect and from the
    // host. Whether the connection is open at this moment is not part of the answer.
    return SecretsMayTravel(server.m_secure, server.Host());
}
