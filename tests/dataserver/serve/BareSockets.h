// A websocket peer on a bare socket, for tests of peers that read late or
// never: its frames read and sent by hand.
#pragma once

#include "DataServerFixture.h"
#include "support/LoopbackPeer.h"

#include "data/values/ByteStream.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dstest {

// Reads n bytes of the socket; false when it ends first.
inline bool ReadAll(int fd, void* to, size_t n)
{
    char* at = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = recv(fd, at, n, 0);
        if (got <= 0)
            return false;
        at += got;
        n -= size_t(got);
    }
    return true;
}

// The next frame the server sent on a bare socket (its frames are never
// masked): its opcode, or -1 when the connection ended.
inline int ReadFrame(int fd, std::string& payload)
{
    unsigned char head[2];
    if (!ReadAll(fd, head, 2))
        return -1;
    uint64_t length = head[1] & 127;
    const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra) {
        unsigned char bytes[8];
        if (!ReadAll(fd, bytes, size_t(extra)))
            return -1;
        length = 0;
        for (int i = 0; i < extra; ++i)
            length = (length << 8) | bytes[i];
    }
    payload.assign(length, '\0');
    return ReadAll(fd, payload.data(), length) ? head[0] & 15 : -1;
}

// A bare socket to the server that asked for a websocket (with more header
// lines, and a small receive buffer when given one); the answer's head.
inline int Upgraded(uint16_t port, const std::string& headers, int receiveBuffer, std::string& head)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval bound{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fd;
    const std::string upgrade = tarvo::test::UpgradeRequest(headers);
    send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
    char c = 0;
    while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1)
        head += c;
    return fd;
}

// A websocket peer on a bare socket, for a reader that stops reading: it
// takes the greeting and signs in, sends what it is given as masked frames
// and reads only when told to, through a small receive buffer.
class BareReader {
public:
    BareReader(uint16_t port, const std::string& user, const std::string& password)
    {
        std::string head;
        fd = Upgraded(port, "", 4096, head);
        std::optional<ByteStream> greeting = Next();
        std::string text, stamp, func;
        if (head.find(" 101 ") == std::string::npos || !greeting || !greeting->GetString("W", text) ||
            !greeting->GetString("T", stamp))
            return;
        Send(dstest::SignInRequest(text, stamp, user, password, "STAT_1"));
        std::optional<ByteStream> status = Next();
        signedIn = status && status->GetString("Func", func) && func == "STAT";
    }
    ~BareReader()
    {
        if (fd >= 0)
            close(fd);
    }
    void Send(const ByteStream& stream)
    {
        std::string payload = "BS=";
        payload.resize(3 + stream.GetStreamSize());
        stream.GetStream(payload.data() + 3);
        const std::string frame = tarvo::test::MaskedFrame(payload);
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // The next message (one frame: the server's replies here are below its
    // fragment size); nullopt when the connection ends.
    std::optional<ByteStream> Next()
    {
        std::string payload;
        ByteStream stream;
        // The server pings a new connection after its greeting; a peer that
        // never answers is what this one plays, so control frames are passed over.
        int opcode = 0;
        while ((opcode = ReadFrame(fd, payload)) >= 8)
            ;
        if (opcode < 0 || payload.compare(0, 3, "BS=") != 0 ||
            !stream.LoadStream(payload.data() + 3, payload.size() - 3))
            return std::nullopt;
        return stream;
    }

    int fd = -1;
    bool signedIn = false;
};

} // namespace dstest
