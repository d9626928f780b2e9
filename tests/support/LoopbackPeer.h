// One connection to a server on this computer as a client holds it, plain
// or over TLS, from a loopback address of its own choosing (127.0.0.0/8 is
// all this computer's, so one test or benchmark can be many clients'
// addresses), and the websocket framing a client sends: what the tests and
// benchmarks of the listener share.
#pragma once

#include "data/values/ByteStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvo::test {

// A client's frame of one binary message: masked, as a client's must be.
inline std::string MaskedFrame(const std::string& payload)
{
    std::string frame(1, char(0x82));
    const uint64_t n = payload.size();
    if (n < 126) {
        frame += char(0x80 | n);
    } else if (n < 65536) {
        frame += {char(0x80 | 126), char(n >> 8), char(n & 255)};
    } else {
        frame += char(0x80 | 127);
        for (int i = 7; i >= 0; --i)
            frame += char((n >> (8 * i)) & 255);
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(mask, 4);
    for (size_t i = 0; i < n; ++i)
        frame += char(payload[i] ^ mask[i % 4]);
    return frame;
}

// A websocket upgrade's request, with more header lines when given.
inline std::string UpgradeRequest(const std::string& headers = {})
{
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           headers + "\r\n";
}

class LoopbackPeer {
public:
    // tls: a client context for TLS (owned by the caller), null for plain.
    LoopbackPeer(uint16_t port, SSL_CTX* tls, const std::string& from = "127.0.0.1", int timeoutSeconds = 60)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{}, at{};
        source.sin_family = at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval bound{timeoutSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (m_fd < 0 || ::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return;
        if (tls) {
            m_ssl = SSL_new(tls);
            SSL_set_fd(m_ssl, m_fd);
            if (SSL_connect(m_ssl) != 1)
                return;
        }
        m_open = true;
    }
    ~LoopbackPeer()
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool Open() const { return m_open; }
    int Fd() const { return m_fd; }
    SSL* Tls() const { return m_ssl; }

    bool Send(const std::string& bytes)
    {
        if (m_ssl)
            return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // At most n bytes as they come: their count, 0 or less when the
    // connection ended (or the read timed out).
    int ReadSome(void* to, size_t n)
    {
        return m_ssl ? SSL_read(m_ssl, to, int(n)) : int(::recv(m_fd, to, n, 0));
    }
    bool Read(void* to, size_t n)
    {
        char* at = static_cast<char*>(to);
        while (n > 0) {
            const int got = ReadSome(at, n);
            if (got <= 0)
                return false;
            at += got;
            n -= size_t(got);
        }
        return true;
    }
    // The upgrade sent and its answer's head ("" when the connection ends first).
    std::string Upgrade(const std::string& headers = {})
    {
        if (!Send(UpgradeRequest(headers)))
            return {};
        std::string head;
        char c = 0;
        while (head.find("\r\n\r\n") == std::string::npos && Read(&c, 1))
            head += c;
        return head;
    }
    // The next message of one unmasked frame, as the server's byte stream.
    std::optional<ByteStream> Message()
    {
        unsigned char head[2];
        if (!Read(head, 2))
            return std::nullopt;
        uint64_t length = head[1] & 127;
        const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (extra) {
            unsigned char bytes[8];
            if (!Read(bytes, size_t(extra)))
                return std::nullopt;
            length = 0;
            for (int i = 0; i < extra; ++i)
                length = (length << 8) | bytes[i];
        }
        std::string payload(length, '\0');
        ByteStream stream;
        if (!Read(payload.data(), length) || payload.compare(0, 3, "BS=") != 0 ||
            !stream.LoadStream(payload.data() + 3, payload.size() - 3))
            return std::nullopt;
        return stream;
    }
    bool SendMessage(const ByteStream& stream)
    {
        std::string payload = "BS=";
        payload.resize(3 + stream.GetStreamSize());
        stream.GetStream(payload.data() + 3);
        return Send(MaskedFrame(payload));
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    bool m_open = false;
};

} // namespace tarvo::test
