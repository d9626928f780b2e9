// The inflater of incoming compressed messages, driven as the websocket
// layer drives it: each frame's bytes in turn, then the four octets it
// appends at the message's end. A peer may end a message with a final block;
// the messages after it read whole, and bytes after a final block, or bytes
// that are no deflate stream, fail as a payload that does not read (1007)
// rather than a message cut short.
#include "wire/ServerDeflate.h"

#include "support/IncomingLimitScope.h"
#include "support/PeerDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Inflater = ServerWire::ClientConfig::permessage_deflate_type;
using tarvo::test::LimitScope;
using tarvo::test::PeerDeflater;

struct Received {
    websocketpp::lib::error_code error;
    std::string payload;
};

// One message through the inflater, in frames of the given size, and the
// layer's four octets after them.
Received Inflate(Inflater& inflater, const std::string& message, size_t frame = SIZE_MAX)
{
    Received got;
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
    for (size_t at = 0; at < message.size() && !got.error; at += frame)
        got.error = inflater.decompress(bytes + at, std::min(frame, message.size() - at), got.payload);
    static const uint8_t kTrailer[4] = {0x00, 0x00, 0xFF, 0xFF};
    if (!got.error)
        got.error = inflater.decompress(kTrailer, 4, got.payload);
    return got;
}

std::string Text(size_t size, uint32_t seed)
{
    std::string text(size, '\0');
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 16) % 7);
    }
    return text;
}

class ServerInflate : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(inflater.init(false)); }
    LimitScope limit{uint64_t(1) << 20};
    Inflater inflater;
};

// Messages that end with a final block, and those that do not, in any
// order, each in one frame or many: each reads whole, the messages after a
// final block too.
TEST_F(ServerInflate, MessagesAfterAFinalBlockReadWhole)
{
    struct Case {
        const char* name;
        std::vector<bool> finalBlocks; // one a message, in order
        size_t frame;
    };
    const Case cases[] = {
        {"sync-flushed messages", {false, false, false}, SIZE_MAX},
        {"every message with a final block", {true, true, true, true}, SIZE_MAX},
        {"a final block between sync-flushed messages", {false, true, false, false}, SIZE_MAX},
        {"final blocks in frames of one byte", {true, false, true}, 1},
        {"final blocks in frames of seven bytes", {false, true, true}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inflater fresh;
        ASSERT_FALSE(fresh.init(false));
        PeerDeflater peer;
        for (size_t i = 0; i < c.finalBlocks.size(); ++i) {
            SCOPED_TRACE(i);
            // Each message repeats much of the one before: the later ones
            // refer back into the window, across a final block too.
            const std::string text = "BS=" + Text(512, 7) + Text(100 + 37 * i, uint32_t(i));
            const Received got = Inflate(fresh, peer.Message(text, c.finalBlocks[i]), c.frame);
            ASSERT_FALSE(got.error) << got.error.message();
            EXPECT_EQ(got.payload.size(), text.size());
            EXPECT_EQ(got.payload, text);
        }
    }
}

// The example of a final block in the websocket compression's own terms:
// "Hello" in one final block and the empty block's first octet, then the
// same without that octet; the messages after each read too.
TEST_F(ServerInflate, TheHelloOfAFinalBlockWithAndWithoutTheEmptyBlocksOctet)
{
    const std::string withOctet("\xf3\x48\xcd\xc9\xc9\x07\x00\x00", 8);
    const std::string withoutOctet("\xf3\x48\xcd\xc9\xc9\x07\x00", 7);
    const std::string syncFlushed("\xf2\x48\xcd\xc9\xc9\x07\x00", 7);
    for (const std::string& message : {withOctet, withoutOctet, syncFlushed, withOctet, syncFlushed}) {
        const Received got = Inflate(inflater, message);
        ASSERT_FALSE(got.error) << got.error.message();
        EXPECT_EQ(got.payload, "Hello");
    }
}

// Bytes after a final block, other than the flush, and bytes that are no
// deflate stream, fail as 1007 and leave no short message behind.
TEST_F(ServerInflate, BytesAfterAFinalBlockOrSpoiltFailAsAPayloadThatDoesNotRead)
{
    PeerDeflater peer;
    const std::string text = "BS=" + Text(512, 3);
    // Stored blocks: the first byte of each is its header, whose lowest bit
    // says whether it is the final one.
    std::string stored;
    {
        z_stream s{};
        deflateInit2(&s, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&s, text.size()) + 64, '\0');
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        s.avail_in = 2;
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FULL_FLUSH); // one stored block of two bytes
        s.avail_in = static_cast<uInt>(text.size() - 2);
        deflate(&s, Z_SYNC_FLUSH);
        out.resize(out.size() - s.avail_out - 4);
        deflateEnd(&s);
        stored = out;
    }
    ASSERT_EQ(stored[0] & 1, 0);
    {
        Inflater sound;
        ASSERT_FALSE(sound.init(false));
        const Received got = Inflate(sound, stored);
        ASSERT_FALSE(got.error) << got.error.message();
        ASSERT_EQ(got.payload, text);
    }
    std::string endedEarly = stored;
    endedEarly[0] = char(endedEarly[0] | 1); // the two-byte block made final
    const std::string finalMessage = peer.Message(text, true);
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"a spoilt header that ends the stream after two bytes", endedEarly},
        {"a message's bytes after its final block", finalMessage + std::string(finalMessage.size(), 'x')},
        {"a second stream after a final block", finalMessage + finalMessage},
        {"a block of the reserved type", std::string("\x07") + stored.substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inflater fresh;
        ASSERT_FALSE(fresh.init(false));
        const Received got = Inflate(fresh, c.message);
        ASSERT_TRUE(got.error) << "read as " << got.payload.size() << " of " << text.size() << " bytes";
        EXPECT_EQ(websocketpp::processor::error::to_ws(got.error), 1007) << got.error.message();
    }
}

// What a peer sends after a message's final block, of every short string
// of the octets a flush is made of and one other: the message reads (and
// the next after it) only when those octets and the layer's four make one
// flush and at most the layer's four again, and the verdict is the same
// whatever the frames are, the frame that ends the flush included.
TEST_F(ServerInflate, BytesAfterAFinalBlockReadTheSameInAnyFrames)
{
    const std::string text = "BS=" + Text(300, 5);
    const std::string next = "next " + Text(40, 6);
    const std::vector<std::string> readTails = {std::string(), std::string(1, '\0'), std::string("\x00\x00\xff\xff", 4),
                                                std::string("\x00\x00\x00\xff\xff", 5)};
    const char octets[] = {'\0', '\xff', 'x'};
    std::vector<std::string> tails = {std::string()};
    for (size_t from = 0; from < tails.size(); ++from)
        if (tails[from].size() < 6)
            for (char octet : octets)
                tails.push_back(tails[from] + octet);
    ASSERT_EQ(tails.size(), 1093u);
    size_t refused = 0;
    for (const std::string& tail : tails) {
        const bool reads = std::find(readTails.begin(), readTails.end(), tail) != readTails.end();
        PeerDeflater peer;
        // The final block, without the empty block's octet the peer adds.
        std::string message = peer.Message(text, true);
        message.pop_back();
        message += tail;
        const std::string following = peer.Message(next, false);
        for (size_t frame : {size_t(1), size_t(2), size_t(3), size_t(5), tail.size() + 1, SIZE_MAX}) {
            SCOPED_TRACE(::testing::PrintToString(tail) + " in frames of " + std::to_string(frame));
            Inflater fresh;
            ASSERT_FALSE(fresh.init(false));
            const Received got = Inflate(fresh, message, frame);
            if (!reads) {
                ASSERT_TRUE(got.error) << "read as " << got.payload.size() << " bytes";
                EXPECT_EQ(websocketpp::processor::error::to_ws(got.error), 1007) << got.error.message();
                ++refused;
                continue;
            }
            ASSERT_FALSE(got.error) << got.error.message();
            EXPECT_EQ(got.payload, text);
            const Received after = Inflate(fresh, following, frame);
            ASSERT_FALSE(after.error) << after.error.message();
            EXPECT_EQ(after.payload, next);
        }
    }
    EXPECT_EQ(refused, (tails.size() - readTails.size()) * 6);
}

} // namespace
