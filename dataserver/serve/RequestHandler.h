// The data server's protocol side, free of any socket: a connection's
// session reads each "BS=" envelope, checks who may do what, runs the request
// on the store and builds the reply with the records the program reads.
#pragma once

#include "dataserver/serve/FirstPasswordWatch.h"
#include "dataserver/serve/MemoryBudget.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/DataStore.h"
#include "wire/WebsocketWire.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ByteStream;
class MiniFrad;

namespace DataServer {

struct ServerSettings {
    std::string alias = "tarvo"; // the one connection the server lists
    std::filesystem::path dataFolder;
    QueryLimits limits;
    uint64_t maxUploadBytes = uint64_t(64) << 30; // one "WDF" stream file
    size_t maxThumbnailSheets = 64;               // sprite sheets sent with one table
    // The program signs in through the web browser (its sign-in of kind 2)
    // instead of asking for a user name and password itself.
    bool browserSignIn = false;
    // A reply past this many bytes ("BS=" included) goes in fragments of
    // onePieceBytes + 1 bytes, the last shorter, none deflated: the
    // program's own rule for its messages.
    uint64_t onePieceBytes = ServerWire::kMaxOnePiece;
    // The wait of the first refused sign-in past the free failures; each
    // further one waits twice the last (see SignInThrottle).
    std::chrono::milliseconds signInDelay = SignInThrottle::kFirstDelay;
    // What requests hold past their making and the caches, within one total.
    MemoryBudget memory = MemoryBudget::Machine();
};

// What the server shares between its connections.
class ServerCore {
public:
    ServerCore(Store& store, ServerSettings settings)
        : m_store(store), m_settings(std::move(settings)), m_throttle(&store, m_settings.signInDelay),
          m_firstPassword(m_settings.dataFolder)
    {
    }
    Store& store() { return m_store; }
    const ServerSettings& settings() const { return m_settings; }
    SignInThrottle& throttle() { return m_throttle; }
    // Where the first password is while its file is there.
    FirstPasswordWatch& firstPassword() { return m_firstPassword; }

    // Who hands a browser's sign-in to the program's connection waiting with
    // that greeting stamp (the listener): true when one waited.
    using BrowserSignInHook = std::function<bool(const std::string& stamp, const std::string& userName)>;
    void SetBrowserSignInHook(BrowserSignInHook hook)
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_browserSignIn = std::move(hook);
    }
    bool CompleteBrowserSignIn(const std::string& stamp, const std::string& userName)
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        return m_browserSignIn && m_browserSignIn(stamp, userName);
    }

    // Called on the request's worker once an upload's table is stored and
    // before its answer goes: a test's way to stop or end the server there.
    using StoredHook = std::function<void(const std::string& table)>;
    void SetStoredHook(StoredHook hook)
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_stored = std::move(hook);
    }
    void Stored(const std::string& table)
    {
        StoredHook hook;
        {
            std::lock_guard<std::mutex> lock(m_hookMutex);
            hook = m_stored;
        }
        if (hook)
            hook(table);
    }

private:
    Store& m_store;
    ServerSettings m_settings;
    SignInThrottle m_throttle;
    FirstPasswordWatch m_firstPassword;
    std::mutex m_hookMutex;
    BrowserSignInHook m_browserSignIn;
    StoredHook m_stored;
};

struct Reply {
    std::string payload;               // "BS=" + stream; empty: nothing to send
    std::chrono::milliseconds delay{0}; // send only after this wait
    bool close = false;                // end the connection (after the payload)
    // A message past the one-piece size already cut in the fragments it
    // goes in, the first starting with "BS=" (payload is then empty).
    std::vector<std::string> fragments{};
    // What the reply was laid out from, let go once the reply is handed to
    // the connection rather than before.
    std::shared_ptr<void> keep{};
};

// The text the Login page shows for a refused sign-in.
inline constexpr const char* kSignInRefused = "Incorrect Username or Password";

class Session {
public:
    Session(ServerCore& core, std::string address);
    ~Session(); // removes unfinished uploads
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The "STAT" that asks a new connection to sign in.
    std::string Greeting();
    // One received message. Never throws for any bytes.
    Reply Handle(std::string_view payload, bool binary);
    // The account signed in in a web browser with this connection's stamp:
    // the connection becomes signed in and the reply tells the program so.
    Reply BrowserSignedIn(const std::string& userName);

    bool SignedIn() const { return m_signedIn; }
    // The signed-in account's id (-1 before a sign-in).
    int64_t AccountId() const { return m_signedIn ? m_user.id : -1; }
    // The signed-in account's name, "" before the sign-in.
    std::string UserName() const { return m_signedIn ? m_user.name : std::string(); }
    // The account as the session last read it, and the token of the program
    // session its sign-in opened (the one it came with when the store could
    // not record a new one; "" for none): what the connection lives by.
    const UserRecord& User() const { return m_user; }
    const std::string& SessionToken() const { return m_sessionToken; }
    // The sign-in key texts of the greeting, for tests that encipher as the program does.
    const std::string& LoginText() const { return m_loginText; }
    const std::string& LoginStamp() const { return m_loginStamp; }

    static std::string Envelope(const ByteStream& stream);

    // The most bytes the next requests' results may hold (0: the server's
    // limit alone): what its account may still hold of its share of the
    // server's memory, charged before the request runs.
    void SetReplyRoom(uint64_t bytes) { m_replyRoom = bytes; }

private:
    Reply Dispatch(const std::string& func, const std::string& msid, ByteStream& request);
    Reply SignIn(const std::string& msid, ByteStream& request);
    // Records the sign-in of the account and says so to the program.
    // Records the sign-in (best effort, see there) and builds its reply; the
    // cookie the sign-in came with, if any, and how it signed in.
    Reply SignedIn(const std::string& msid, UserRecord user, const std::string& usedCookie, const char* kind);
    Reply Tables(const std::string& msid, ByteStream& request);
    Reply Table(const std::string& func, const std::string& msid, ByteStream& request);
    Reply UploadPiece(const std::string& msid, ByteStream& request);
    Reply UploadStream(const std::string& msid, ByteStream& request);
    Reply UploadAssets(const std::string& msid, ByteStream& request);
    Reply Asset(const std::string& msid, ByteStream& request);
    Reply Publish(const std::string& msid, ByteStream& request);
    Reply DashboardList(const std::string& msid, ByteStream& request);
    Reply UserTable(const std::string& msid);
    Reply ChangeUserTable(const std::string& msid, ByteStream& request);

    bool MayRead(const std::string& group) const;
    bool MayWrite(const std::string& group) const;
    std::vector<std::string> VisibleGroups(bool forWriting);
    // The group a request names, or a refusal.
    std::optional<Reply> CheckTarget(const std::string& msid, const ByteStream& request, bool writing,
                                     std::string& group);
    // The group and the valid table name a change of a table names, or a refusal.
    std::optional<Reply> CheckTable(const std::string& msid, const ByteStream& request, std::string& group,
                                    std::string& table);
    void RefreshUser();

    struct Staged {
        std::filesystem::path file;
        uint64_t total = 0, received = 0;
        std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    };

    ServerCore& m_core;
    std::string m_address;
    std::string m_loginText, m_loginStamp;
    bool m_signedIn = false;
    UserRecord m_user;
    std::string m_sessionToken;
    std::map<std::string, Staged> m_staged; // by group + "/" + table
    uint64_t m_replyRoom = 0;
};

// String records (key, value) in their order.
using TextRecords = std::vector<std::pair<std::string, std::string>>;

// The "BS=" payload of a reply carrying a table: the records before, the
// table's records under its name, the records after; the cells are copied
// once, straight into the payload. Thumbnail sheets, when there are any,
// follow as "Thumbs".
std::string TableReply(const TextRecords& before, const MiniFrad& table, const std::string& name,
                       const TextRecords& after, const std::vector<std::string>& thumbs = {});

// The same reply, without thumbnails, laid out straight from the rows'
// columns (which keep their cells): one payload of at most onePiece bytes,
// else fragments of piece bytes (the last shorter), in order the same bytes
// as the one payload. False with a reason when it cannot be held in memory.
bool TableReply(const TextRecords& before, const ResultRows& rows, const std::string& name,
                const TextRecords& after, Reply& reply, std::string& error,
                uint64_t onePiece = ServerWire::kMaxOnePiece, uint64_t piece = ServerWire::kFragmentStep + 3);

// A reply with "Func" and "MSID" only, or an "ERR" with its "Detail".
std::string Acknowledgement(const std::string& func, const std::string& msid);
std::string ErrorReply(const std::string& msid, const std::string& detail);

} // namespace DataServer
