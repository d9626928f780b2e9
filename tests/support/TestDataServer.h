// A data server for tests: websocketpp on 127.0.0.1 at an ephemeral port,
// plain or TLS (with an authority and a "localhost" certificate made for the
// test run), speaking the program's "BS=" envelope protocol: it greets every
// connection with a "STAT", answers requests by their "Func" with canned or
// registered replies, and records everything it receives.
#pragma once

#include "data/values/ByteStream.h"
#include "support/Patience.h"
#include "support/TestWebsocketServer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

class TestDataServer {
public:
    // One received websocket message.
    struct Received {
        bool binary = false;
        bool compressed = false; // it arrived deflated (permessage-deflate)
        uint64_t size = 0;
        uint32_t crc = 0;  // CRC-32 of the payload
        std::string bytes; // the payload when at most 1 MiB
        std::string func, msid;
    };
    // The "STAT" sent to each new connection.
    struct Greeting {
        uint8_t h = 0;               // 0 signed in, 1 password, 2 browser sign-in
        std::string kind = "A";      // "A"
        std::string version = "2.7.1"; // "V"
        std::string loginText = "login-text", loginStamp = "240101120000"; // "W", "T" for h 1 and 2
        std::string passwordFile;    // "P" for h 1 and 2 when not empty
        bool withUser = true;        // "M" for h 0
        int64_t id = 7;              // "I" of "M"
        std::vector<uint8_t> access{1, 1, 0, 0, 1}; // "A" of "M"
    };
    // The USER table the peer serves on "GUT": column names, column type ids
    // and rows of texts. The reply's "U" holds these rows and one trailing
    // row that the client does not show; "S", "T" and "M" carry the password
    // cipher's nonce and key, enciphered as the client expects.
    struct UserTable {
        std::vector<std::string> names;
        std::vector<int32_t> types;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> trailing; // the extra last row (empty: a row of empty texts)
        bool refuse = false;               // answer "GUT" with "ERR"
        bool refuseUpload = false;         // answer "MUT" with "ERR"
        std::optional<std::string> rawU;   // sent as "U" in place of the table (a buffer record)
        uint64_t pwdNonce = 0x0102030405060708ull;
        std::array<unsigned char, 256> pwdKey{};
    };
    // One "MUT" as the peer read it: "S", "T", the enciphered "C" and, when
    // it deciphers into a byte stream, the five vectors of its body.
    struct Upload {
        int32_t status = 0;
        std::string stamp;
        std::string cipher;
        bool readable = false;
        std::vector<std::vector<std::string>> add;
        std::vector<int64_t> del, modC, modR;
        std::vector<std::string> modV;
    };
    // The accounts the peer signs in on "STAT" with H 101 (user name and
    // password, deciphered under the greeting's "W" and "T") or H 201 (e-mail
    // and cookie). A sign-in that matches none is answered with "ERR".
    struct Account {
        std::string userName, password, email, cookie;
    };
    // One sign-in request as the peer read it.
    struct SignIn {
        int h = -1;
        std::string userName, password; // deciphered (H 101)
        std::string email, cookie;      // as sent (H 201)
        bool accepted = false;
    };
    // Builds the reply to a request; nullopt sends nothing.
    using Reply = std::function<std::optional<ByteStream>(const ByteStream& request)>;
    // The dashboards the peer lists on "GDL": "GroupList", "DashList" and
    // "GroupLookup" as given (so a test can send ranges that do not fit), or
    // "ERR" with "Detail" "refused" when refuse is set.
    struct DashboardList {
        std::vector<std::string> groups, dashboards;
        std::vector<int32_t> lookup;
        bool refuse = false;
    };

    explicit TestDataServer(bool tls);
    ~TestDataServer();
    TestDataServer(const TestDataServer&) = delete;
    TestDataServer& operator=(const TestDataServer&) = delete;

    uint16_t Port() const;

    // nullopt: connections are not greeted.
    void SetGreeting(std::optional<Greeting> greeting);
    // Replaces the reply to requests with this "Func". Canned ones:
    //   "ECHO" -> "ECHO" with "Size" (int64, bytes received, "BS=" included)
    //   "STAT" (a login) -> the signed-in "STAT"
    //   anything else -> "ERR" with "Detail" "Unknown function: " + Func
    void SetReply(const std::string& func, Reply reply);
    // Answers "GDL" from the list (replacing that reply).
    void ServeDashboards(DashboardList list);
    // Serves "GUT" from the table and reads "MUT" (replacing those replies).
    // These two live in TestDataServerUsers.cpp with the server's cipher, so
    // only tests of the user table link them.
    void ServeUserTable(UserTable table);
    std::vector<Upload> Uploads() const;
    // Answers sign-ins from these accounts (TestDataServerLogin.cpp, with the
    // cipher); SignIns() returns what was read.
    void ServeSignIns(std::vector<Account> accounts);
    std::vector<SignIn> SignIns() const;
    // The reply to "GUT" for a table and a message id, as the peer sends it.
    static ByteStream UserTableReply(const UserTable& table, const std::string& msid);

    // Sends to every open connection: "BS=" + the stream, or raw bytes.
    void Broadcast(const ByteStream& stream);
    void BroadcastRaw(const std::string& payload, bool binary);
    // Writes bytes onto every open connection's socket as they stand.
    void SendRawBytes(const std::string& bytes);
    // Closes every open connection from the server's side.
    void CloseAll(uint16_t code, const std::string& reason);

    std::vector<Received> Messages() const;
    int Opens() const;
    int Closes() const;
    // Waits until the condition holds on the server's record, at most timeout.
    bool WaitFor(const std::function<bool(const TestDataServer&)>& condition,
                 std::chrono::milliseconds timeout = kHangBound) const;
    bool WaitForMessages(size_t count, std::chrono::milliseconds timeout = kHangBound) const;

    static std::string Envelope(const ByteStream& stream);
    static ByteStream StatusMessage(const Greeting& greeting);

    struct State;

private:
    static void RecordUpload(const std::shared_ptr<State>& state, Upload upload);
    static void RecordSignIn(const std::shared_ptr<State>& state, SignIn signIn);
    static std::optional<Greeting> CurrentGreeting(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
    std::unique_ptr<TestWebsocketServer> m_socket;
};

} // namespace tarvo::test
