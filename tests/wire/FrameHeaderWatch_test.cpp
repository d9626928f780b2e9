// The client's watch over the frame headers a server sends: it finds a
// continuation frame marked compressed wherever the reads cut the bytes,
// and takes every frame the protocol allows, large ones too.
#include "wire/ServerDeflate.h"

#include "support/TestWebsocketServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// One unmasked server frame whose payload is declared, not carried, past
// `carried` bytes (the watch only counts what it skips).
std::string Frame(int opcode, bool fin, bool compressed, uint64_t size, size_t carried)
{
    return tarvo::test::RawFrame(opcode, fin, compressed, std::string(carried, 'p'), static_cast<int64_t>(size));
}

TEST(FrameHeaderWatch, FindsACompressedContinuationWhereverTheReadsCut)
{
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool allowed;
    };
    const Case cases[] = {
        {"a compressed message in three frames",
         Frame(2, false, true, 5, 5) + Frame(0, false, false, 300, 300) + Frame(0, true, false, 2, 2), true},
        {"a ping between two frames of a message",
         Frame(2, false, true, 4, 4) + Frame(9, true, false, 0, 0) + Frame(0, true, false, 4, 4), true},
        {"a continuation marked compressed", Frame(2, false, true, 4, 4) + Frame(0, true, true, 4, 4), false},
        {"a marked continuation after a 64 KiB frame",
         Frame(2, false, false, 70000, 70000) + Frame(0, true, true, 1, 1), false},
        {"compressed messages one after another", Frame(2, true, true, 3, 3) + Frame(1, true, true, 130, 130),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string all = reply + c.bytes;
        for (const size_t piece : {size_t(1), size_t(3), size_t(64), all.size()}) {
            SCOPED_TRACE(piece);
            ServerWire::FrameHeaderWatch watch;
            bool allowed = true;
            for (size_t at = 0; at < all.size() && allowed; at += piece)
                allowed = watch.See(reinterpret_cast<const uint8_t*>(all.data()) + at,
                                    std::min(piece, all.size() - at));
            EXPECT_EQ(allowed, c.allowed);
        }
    }
}

} // namespace
