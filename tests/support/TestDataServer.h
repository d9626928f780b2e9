// A data server for tests: websocketpp on 127.0.0.1 at an ephemeral port,
// plain or TLS (with an authority and a "localhost" certificate made for the
// test run), speaking the program's "BS=" envelope protocol: it greets every
// connection with a "STAT", answers requests by their "Func" with canned or
// registered replies, and records everything it receives.
#pragma once

#include "data/ByteStream.h"
#include "support/TestWebsocketServer.h"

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
        bool withUser = true;        // "M" for h 0
    };
    // Builds the reply to a request; nullopt sends nothing.
    using Reply = std::function<std::optional<ByteStream>(const ByteStream& request)>;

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
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForMessages(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    static std::string Envelope(const ByteStream& stream);
    static ByteStream StatusMessage(const Greeting& greeting);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<TestWebsocketServer> m_socket;
};

} // namespace tarvo::test
