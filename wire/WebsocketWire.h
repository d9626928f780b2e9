// The websocket layer of the server connection behind a narrow interface:
// websocketpp on Boost.Asio, plain or TLS, one event loop thread per
// connection attempt. Its source is the one library file that includes
// websocketpp, which only compiles as C++17; this header stays plain C++17.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace ServerWire {

// The largest one-piece message, its "BS=" included; a larger one goes in
// fragments of at most kMaxOnePiece + 1 bytes, not deflated: piece 0 holds
// "BS=" and kFragmentStep bytes of the stream, each later piece up to
// kFragmentStep + 3 bytes.
inline constexpr unsigned long kMaxOnePiece = 31'999'999;
inline constexpr unsigned long kFragmentStep = 31'999'997;

// Takes the pages of [data, data + bytes), a fresh buffer about to be filled
// whole, in one call rather than one fault at a time: faulting in hundreds
// of megabytes page by page costs a large message or result more than its
// copy does. Only a hint (a kernel without it faults as before); small
// buffers are left alone.
void TakePagesAtOnce(void* data, unsigned long bytes);

// What the network thread reports.
struct Events {
    std::function<void()> open;
    std::function<void(const std::string& error)> fail;
    // The connection's own close frame: code, its standard name, reason.
    std::function<void(uint16_t code, const std::string& name, const std::string& reason)> close;
    // A whole message's bytes; the handler may take them over. False: the
    // message does not read, and the connection is closed as a payload that
    // does not read (1007, kReasonUnreadable).
    std::function<bool(std::string& payload)> message;
    // Something thrown on the network thread; the connection is then closed.
    std::function<void(const std::string& what)> fault;
    std::function<void()> tlsInit;
    std::function<void(const std::string& error)> tlsRefused;
};

// The close status of a payload that does not read, and the reasons its
// close reports, whichever side found it: compressed bytes that do not
// inflate (or bytes after a final block), a text message that is not UTF-8,
// or a message the program could not read.
inline constexpr uint16_t kInvalidPayload = 1007;
inline constexpr const char* kReasonNotInflating = "compressed bytes that do not inflate";
inline constexpr const char* kReasonNotUtf8 = "a text message that is not UTF-8";
inline constexpr const char* kReasonUnreadable = "a message that does not read";
// The close status of a frame the protocol does not allow, and the reason
// the close of a continuation frame marked compressed reports.
inline constexpr uint16_t kProtocolError = 1002;
inline constexpr const char* kReasonCompressedContinuation = "a continuation frame marked compressed";

// An outcome of the websocket layer: code 0 is success.
struct Result {
    int code = 0;
    std::string message;
    explicit operator bool() const { return code != 0; }
};

// One outgoing websocket message.
struct Outgoing {
    int opcode = 2; // 0 continuation, 1 text, 2 binary
    uint64_t size = 0;
    bool fin = true;
    bool compressed = false;
    int threads = 1; // handed to the compressor with a compressed message
    int level = 6;
};

class Endpoint {
public:
    explicit Endpoint(bool tls);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    bool IsSetUp() const { return m_setUp; }
    // Once per endpoint: the event loop, the handlers and the access log.
    // TLS: the authority file and host are read at each connection attempt.
    void SetUp(Events events, std::ostream& log, std::function<std::string()> authorityFile,
               std::function<std::string()> host);
    // Keeps the event loop alive and runs it on a new network thread.
    void StartLoop();
    // Creates the connection to uri and starts connecting. maxIncoming bounds
    // an incoming message, compressed ones by their inflated size.
    Result Open(const std::string& uri, uint64_t maxIncoming);
    // The last connection still exists.
    bool Live() const;
    // Fills a message of the connection through fill and sends it. code -1:
    // the connection is gone (message: the layer's text); else the send's.
    // A message not deflated is masked and framed where fill wrote it: the
    // bytes filled are the only copy of the message that is held.
    Result Send(const Outgoing& message, const std::function<void(char*)>& fill);
    // Send, for a fill that can fail: false from fill sends nothing, with
    // code kNotFilled.
    Result SendFilled(const Outgoing& message, const std::function<bool(char*)>& fill);
    static constexpr int kNotFilled = -2;
    // Ends the keep-alive, closes a live connection (waiting a frame or two
    // for the peer's part), joins the network thread and makes the event loop
    // ready to run again. The close's error, if any.
    Result Stop(uint16_t code, const std::string& reason);
    // The layer's code and text for a connection that is gone.
    static Result BadConnection();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    bool m_setUp = false;
};

} // namespace ServerWire
