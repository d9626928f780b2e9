// The program's one connection to its data server: a websocket client (plain
// or TLS) that sends requests as "BS=" + byte stream envelopes and hands each
// reply, on the network thread, to the handlers registered under its message
// id. Reached through SERVER. It knows nothing of the window: what it tells
// the user goes through the callbacks the program installs.
#pragma once

#include "client/ServerLink.h"
#include "data/values/ByteStream.h"
#include "wire/WebsocketWire.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The signed-in user. The part the application data hub reads and writes
// (login mode, signed-in flag, name, password, e-mail, cookie) is the hub's
// record; the rest is known only here.
struct ServerUser : AppCore::ServerUserRecord {
    std::string m_loginText;  // "W" of the last login request
    std::string m_loginStamp; // "T" of the last login request
    int64_t m_id = -1;        // "I"; -1 when nobody is signed in
    std::vector<std::string> m_roles;
    std::array<uint8_t, 5> m_access{};
    // The bits of the first access byte: what the user may do with the
    // server's tables.
    static constexpr uint8_t kAccessAdmin = 0x01;
    static constexpr uint8_t kAccessAddRows = 0x02;
    static constexpr uint8_t kAccessEditRows = 0x04;
    static constexpr uint8_t kAccessDropRows = 0x08;

    // Signs out; the login mode and the login texts stay.
    void Clear();
    // Splits at ',' and trims spaces and tabs from each role.
    void SetRoles(const std::string& text);
};

// One sent websocket message as handed to the websocket layer.
struct SentFrame {
    int opcode = 0; // 0 continuation, 1 text, 2 binary
    uint64_t bytes = 0;
    bool fin = true;
    bool compressed = false;
};

class ServerConnect : public AppCore::ServerLink {
public:
    struct SuccessFunctionData {
        std::function<void(ByteStream&, std::shared_ptr<void>)> m_callback;
        std::shared_ptr<void> m_data;
    };
    struct FailureFunctionData {
        std::function<void(std::string, std::shared_ptr<void>)> m_callback;
        std::shared_ptr<void> m_data;
    };

    // The largest one-piece message, "BS=" included; larger streams go in
    // fragments of at most 32,000,000 bytes.
    static constexpr unsigned long kMaxOnePiece = ServerWire::kMaxOnePiece;
    static constexpr unsigned long kFragmentStep = ServerWire::kFragmentStep;
    // The largest reply any page takes in one message: a table of a server
    // preview or a file fetched for a data sheet. Incoming messages above the
    // connection's limit are refused by the websocket layer (a compressed
    // message counts its inflated bytes) and close the connection with a
    // status that says so.
    static constexpr uint64_t kLargestReply = uint64_t{1} << 30;
    // The part of the machine's memory one incoming message may take at most.
    static constexpr uint64_t kMemoryShare = 4;
    // kLargestReply, or a kMemoryShare-th of the machine's memory when that
    // is less.
    static uint64_t DefaultMaxIncoming();
    static uint64_t DefaultMaxIncoming(uint64_t physicalMemory);
    // What the log and the status line say when a message over the limit
    // closed the connection.
    static std::string TooBigText(uint64_t limit);
    // What they say when a message from the server did not read: a
    // compressed one that does not inflate (its bytes spoilt on the way).
    static std::string UnreadableText();
    // What they say of a text message that is not UTF-8, and of a reply
    // whose bytes came whole but do not read as a reply.
    static std::string NotUtf8Text();
    static std::string UnreadableReplyText();
    // And of a message whose continuation frame was marked compressed.
    static std::string CompressedContinuationText();
    // What the pages and the status line say when the server or the network
    // ended a connection the program had not closed itself.
    static std::string DroppedText();

    ServerConnect();
    // Disconnects first when a network thread still runs.
    ~ServerConnect() override;
    ServerConnect(const ServerConnect&) = delete;
    ServerConnect& operator=(const ServerConnect&) = delete;

    // Starts an asynchronous connection; false when one is already in use
    // (status 1 to 3) or cannot be created. Main thread.
    bool Connect(const std::string& host, int port, bool secure) override;
    AppCore::ServerUserRecord& User() override { return m_user; }
    // Closes the connection (waiting a frame or two for the server's part of
    // the closing handshake, never longer), joins the network thread and
    // drops every pending handler uncalled, or first calls the end
    // handlers, on the caller's thread, as when the server ends the
    // connection: an ending the user asked for, or the server's refusal,
    // ends an upload; a new connection or the end of the program drops it
    // with the one who asked. Never on the network thread.
    enum class EndHandlers { Dropped, Called };
    void Disconnect(EndHandlers endHandlers = EndHandlers::Dropped);
    std::string GetVersionString() const;
    // Where the server on this computer says its first password was written
    // (its greeting's "P": an absolute path to "admin-password.txt"); empty
    // until a greeting said so, and for every other server. Reset by Connect.
    std::string FirstPasswordFile() const;
    // The host of the last connection attempt, as it was given to Connect.
    const std::string& Host() const { return m_tlsHost; }
    // The port of the last connection attempt.
    int Port() const { return m_port; }
    // Which connection attempt is the current one: each Connect counts one
    // more. What belongs to one connection (a page waiting on its sign-in)
    // acts on the connection only while it is still that one.
    uint64_t ConnectionSerial() const { return m_serial.load(); }

    // How the last connection attempt or connection ended, for the pages to
    // say in the user's words (the log keeps the detail). Reset by Connect;
    // the first ending counts, except that a refused sign-in always names
    // itself (the server may close the connection right after refusing).
    enum class EndKind {
        None,            // still under way, or never started
        Disconnected,    // the program closed it (the user's Disconnect)
        Unreachable,     // nothing accepted the connection at the address
        Untrusted,       // the TLS set-up or the server's certificate was refused
        Failed,          // any other failure of the attempt
        Dropped,         // the server closed it or the network lost it
        SignInRefused,   // the server's status message refused the client
        WrongCredentials // the server refused the user name and password
    };
    struct EndNotice {
        EndKind kind = EndKind::None;
        std::string detail; // the reason as the log has it
        int closeCode = 0;  // the server's close status when it closed the connection
    };
    EndNotice LastEnd() const;
    // Whether the server closed the connection while it waited to sign in
    // because it waited: strangers from its address crowded it (1013) or
    // its time to sign in ran out (1008). A sign-in then needs a fresh
    // connection, nothing else.
    bool EndedWaitingToSignIn() const;
    // A refused sign-in, noted by the sign-in's failure handler: of a user
    // name and password, or of a stored cookie.
    void NoteWrongCredentials();
    void NoteSignInRefused();

    // A sign-in sent on the network thread the moment the server's
    // password greeting arrives, with the greeting's "W" and "T", before the
    // greeting is handed on: a connection opened for a sign-in never waits
    // idle for the frame loop, so strangers crowding the server cannot push
    // it out first. Runs once; Disconnect drops it. Set it before Connect.
    using GreetingSignIn = std::function<void(const std::string& loginText, const std::string& loginStamp)>;
    void SignInOnGreeting(GreetingSignIn send);

    // ---- Messages ----
    static std::string GenerateMSID(const std::string& prefix);
    static ByteStream InitBStream(const std::string& func, std::string msid);
    void AddSuccessCallback(const std::string& msid, std::function<void(ByteStream&, std::shared_ptr<void>)>&& fn,
                            std::shared_ptr<void> data);
    void AddFailureCallback(const std::string& msid, std::function<void(std::string, std::shared_ptr<void>)>&& fn,
                            std::shared_ptr<void> data);
    // A request that must hear the connection end before its reply (an
    // upload, which nothing else would ever end) registers this as well: a
    // connection the server or the network ended calls it, on the network
    // thread, with what the status line said of the ending, in place of
    // its failure handler; the id's other handlers are dropped with it.
    // Requests without one keep waiting until the program disconnects or
    // connects again. The program's own Disconnect calls them when asked.
    void AddEndCallback(const std::string& msid, std::function<void(std::string, std::shared_ptr<void>)>&& fn,
                        std::shared_ptr<void> data);
    void RemoveCallback(const std::string& msid);
    void SuccessCallback(const std::string& msid, ByteStream& reply);
    void FailureCallback(const std::string& msid, const std::string& detail);
    // True when the websocket layer accepted every frame. A refused send
    // removes the id's handlers, so they are never called for it.
    bool SendMsg(ByteStream& stream);
    bool SendMsg(const std::string& text);
    // Sends "BS=" and a stream of size bytes that fill writes straight into
    // the one buffer that goes out, not deflated: nothing of the stream is
    // held twice. False, with nothing sent and the handlers of msid
    // removed, when the connection is not open, the message would be larger
    // than one piece or fill fails.
    bool SendInPlace(uint64_t size, const std::function<bool(char*)>& fill, const std::string& msid);
    static std::vector<unsigned long> DivideRange(unsigned long start, unsigned long size, unsigned long step);
    // The receive routing of one message payload; network thread. False
    // when a reply does not read: it cannot be paired with its request, so
    // the connection is closed as one whose payload does not read, and the
    // requests waiting on it fail with the reason.
    bool RouteMessage(std::string_view payload, bool tls);
    // Pending handlers (success, failure and end maps).
    size_t PendingHandlers() const;

    // ---- Settings: the authority file for TLS and the login path of the URI.
    std::string AuthorityFile = "/etc/ssl/certs/ca-certificates.crt";
    std::string LoginPath = "/?login=plindo";
    // The incoming size limit of the next connection: the largest reply
    // the pages can use, never more than a share of the machine's memory.
    uint64_t MaxIncoming = DefaultMaxIncoming();

    ServerUser m_user;
    std::atomic<int32_t> m_versionMajor{0}, m_versionMinor{0}, m_versionPatch{0};
    std::atomic<char> m_serverKind{0};
    mutable std::mutex m_firstPasswordMutex;
    std::string m_firstPasswordFile; // under m_firstPasswordMutex
    std::function<void(ByteStream&)> StatCallback = [](ByteStream&) {};
    std::function<void(bool)> CloseCallback = [](bool) {};
    // What the user is told at once of an ending they did not ask for (the
    // server closed the connection, a reply passed the size limit), on the
    // network thread; the log has it too. The program shows it on its
    // status line.
    std::function<void(const std::string&)> EndSaid = [](const std::string&) {};
    // On the network thread after each message from the server was routed
    // (its handlers have run): what they queued waits for the next frame.
    std::function<void()> RoutedCallback = [] {};
    // Diagnostics: every message handed to the websocket layer, on the
    // sender's thread.
    std::function<void(const SentFrame&)> SendTrace;

    std::string m_uri;
    int32_t m_compressThreads = 1;
    int32_t m_compressLevel = 4;
    bool m_secure = false;

    // The connection's state, in m_status.
    static constexpr int32_t kStatusNone = 0;       // never connected
    static constexpr int32_t kStatusConnecting = 1; // asked to connect, not open yet
    static constexpr int32_t kStatusOpen = 2;       // open, not signed in
    static constexpr int32_t kStatusSignedIn = 3;   // the server took the sign-in
    static constexpr int32_t kStatusFailed = 4;     // the connection failed or was refused
    static constexpr int32_t kStatusClosed = 5;     // closed, by either side
    static std::atomic<int32_t> m_status;
    static const std::string BSPrefix;

    struct Wire; // the websocket endpoints, the handle and the network thread

private:
    void ParseVersion(const std::string& text);
    // The fail handler: the status line, the reason, status 4, CloseCallback(true).
    void ReportFailure(bool tls, const std::string& reason);
    void SetUpEndpoint(ServerWire::Endpoint& endpoint, bool tls);
    bool ImplSendMsg(ServerWire::Endpoint& endpoint, ByteStream& stream);
    bool ImplSendText(ServerWire::Endpoint& endpoint, const std::string& text);
    ServerWire::Endpoint& Current();
    bool ConnectionOpen();
    void DropHandlers(const ByteStream& stream);
    // Registers a handler that is given a text (a failure or an end handler).
    void AddTextCallback(std::unordered_map<std::string, FailureFunctionData>& handlers, const std::string& msid,
                         std::function<void(std::string, std::shared_ptr<void>)>&& fn, std::shared_ptr<void> data);
    // The requests still waiting hear the ending (network thread, or
    // Disconnect once the network thread is joined): those
    // with an end handler through it, and, when every request is to hear
    // it, the others through their failure handler; the handlers of each
    // told request are dropped.
    void FailPending(const std::string& text, bool everyRequest = true);

    std::unique_ptr<Wire> m_wire;
    bool m_initPlain = true;
    bool m_initTls = true;
    bool m_running = false;
    std::atomic<uint64_t> m_serial{0};
    std::string m_tlsHost; // host of the connection attempt in progress
    int m_port = 0;
    std::string m_refusal; // why the TLS set-up refused the attempt in progress
    // The limit the open connection was made with (read on the network thread).
    std::atomic<uint64_t> m_openedLimit{0};
    // Sets the ending when none is known yet (or `always`).
    void NoteEnd(EndKind kind, const std::string& detail, bool always = false);
    EndNotice m_end;
    mutable std::mutex m_endMutex;
    GreetingSignIn m_greetingSignIn; // under m_handlerMutex
    std::unordered_map<std::string, SuccessFunctionData> m_successHandlers;
    std::unordered_map<std::string, FailureFunctionData> m_failureHandlers;
    std::unordered_map<std::string, FailureFunctionData> m_endHandlers;
    mutable std::mutex m_handlerMutex;
};

extern ServerConnect* SERVER;
void SetSERVER(ServerConnect* server);

namespace ServerSecrets {
// The host rule (SecretsMayTravel) for the program's current connection: its
// TLS flag and host.
bool ConnectionMayCarrySecrets(const ServerConnect& server);
} // namespace ServerSecrets
