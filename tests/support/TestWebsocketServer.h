// The websocket side of the tests' data server: websocketpp on 127.0.0.1 at an
// ephemeral port, plain or TLS, handing raw payloads to its owner. Its source
// includes websocketpp and so compiles as C++17; this header stays plain.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvo::test {

// PEM files made once per test process with OpenSSL.
struct TestCertificates {
    std::string authorityFile;      // the run's certificate authority
    std::string otherAuthorityFile; // an authority that signed nothing here
    std::string certificateFile;    // the server's certificate, for "localhost" only
    std::string keyFile;            // its private key
};
const TestCertificates& RunCertificates();

// The bytes of one unmasked server frame: the header declares declaredSize
// (payload.size() when negative), so a frame may claim more than it carries.
// compressed sets the permessage-deflate bit of a message's first frame.
std::string RawFrame(int opcode, bool fin, bool compressed, const std::string& payload, int64_t declaredSize = -1);

class TestWebsocketServer {
public:
    struct Handlers {
        // A new connection; the returned bytes (if any) are sent to it.
        std::function<std::optional<std::string>()> open;
        std::function<void()> close;
        // A received message; the returned bytes (if any) are the binary reply.
        std::function<std::optional<std::string>(const std::string& payload, bool binary, bool compressed)> message;
    };

    TestWebsocketServer(bool tls, Handlers handlers);
    ~TestWebsocketServer();
    TestWebsocketServer(const TestWebsocketServer&) = delete;
    TestWebsocketServer& operator=(const TestWebsocketServer&) = delete;

    uint16_t Port() const;
    void Send(const std::string& payload, bool binary);
    void CloseAll(uint16_t code, const std::string& reason);
    // The hostile side: writes bytes as they stand onto every open
    // connection's socket, bypassing the websocket framing (see RawFrame).
    // Returns once they are written, or after a few seconds when the client
    // stops reading.
    void SendRaw(const std::string& bytes);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace tarvo::test
