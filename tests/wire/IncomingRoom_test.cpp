// The room a client's incoming message reserves: what its first frame's
// header declares, never more than a quarter of the incoming limit, and once
// the reply's first bytes declare its length, that length, so that a reply
// in many pieces neither grows by copies nor reserves the whole limit.
#include "wire/ServerDeflate.h"

#include "support/IncomingLimitScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Manager = ServerWire::ClientConfig::con_msg_manager_type;
constexpr uint64_t kMiB = uint64_t(1) << 20;

using tarvo::test::LimitScope;

// Writes eight bytes, lowest first, whatever the machine's own byte order: 5000, which is 0x1388,
// goes out as 88 13 and six zeros.
void AddWord(std::string& out, uint64_t value)
{
    for (int b = 0; b < 8; ++b)
        out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// The first bytes of a reply: "BS=", the record count and the offsets of a
// stream of length bytes (the last offset).
std::string ReplyStart(uint64_t records, uint64_t length)
{
    std::string out = "BS=";
    AddWord(out, records);
    // The count takes 8 bytes and the records + 1 offsets take 8 each, and offsets are measured
    // from after the prefix: two records put the first at 32, the next at 33. With no records the
    // loop adds nothing and the length is the sole offset.
    const uint64_t first = 16 + 8 * records;
    for (uint64_t i = 0; i < records; ++i)
        AddWord(out, first + i);
    AddWord(out, length);
    return out;
}

void ExpectRoom(const std::string& payload, uint64_t room)
{
    // The lower bound shows that the room was reserved, the upper one that it was not doubled on
    // the way: a room of 1000 allows a capacity from 1000 to 1188.
    EXPECT_GE(payload.capacity(), room);
    EXPECT_LT(payload.capacity(), room + room / 8 + 64);
}

TEST(IncomingRoom, AFrameReservesWhatItDeclaresUpToAQuarterOfTheLimit)
{
    struct Case {
        const char* what;
        uint64_t limit, frame, room;
    };
    const std::vector<Case> cases = {
        {"a small message takes what it declares", 256 * kMiB, 1000, 1000},
        {"a large frame takes what it declares", 256 * kMiB, 2 * kMiB, 2 * kMiB},
        {"the first piece of a fragmented reply: the piece", 256 * kMiB, ServerWire::kFragmentStep + 3,
         ServerWire::kFragmentStep + 3},
        {"a piece above a small limit: a quarter of it", 16 * kMiB, ServerWire::kFragmentStep + 3, 4 * kMiB},
        {"a single frame past a fragment's size: a quarter of the limit", 256 * kMiB, 100 * kMiB, 64 * kMiB},
    };
    const auto manager = std::make_shared<Manager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit has to be in force before the message is made, since the room is worked out
        // from it then.
        LimitScope limit(c.limit);
        const auto message = manager->get_message(websocketpp::frame::opcode::binary, size_t(c.frame));
        ASSERT_TRUE(message);
        const std::string& payload = message->get_raw_payload();
        EXPECT_TRUE(payload.empty()) << "nothing is taken before bytes arrive";
        ExpectRoom(payload, c.room);
    }
}

TEST(IncomingRoom, TheLengthAReplyDeclaresReadsFromItsFirstBytes)
{
    const std::string start = ReplyStart(2, 5000);
    struct Case {
        const char* what;
        std::string arrived;
        uint64_t declared;
    };
    // Zero means that more bytes may still settle the length, kNotDeclared that those present rule
    // it out. Cut at 10, the start holds seven of the count's eight bytes. Byte 11 is the low byte
    // of the first offset, which for one record is 24 and here becomes 48. A count of eight FF
    // bytes is 2^64 - 1, for which 16 + 8 * count wraps around to 8.
    const std::vector<Case> cases = {
        {"the whole start", start, 3 + 5000},
        {"more bytes after it", start + std::string(100, 'x'), 3 + 5000},
        {"nothing yet", "", 0},
        {"part of the prefix", "BS", 0},
        {"the count not whole", start.substr(0, 10), 0},
        {"the last offset not whole", start.substr(0, start.size() - 1), 0},
        {"no records: the empty stream", ReplyStart(0, 16), 3 + 16},
        {"another prefix", "XS=" + start.substr(3), ServerWire::kNotDeclared},
        {"a text", "hello", ServerWire::kNotDeclared},
        {"a first offset that is not past the table", ReplyStart(1, 5000).replace(11, 1, 1, '\x30'),
         ServerWire::kNotDeclared},
        {"a length short of the table", ReplyStart(2, 10), ServerWire::kNotDeclared},
        {"more records than the limit has offsets for", ReplyStart(0, 16).replace(3, 8, std::string(8, '\xFF')),
         ServerWire::kNotDeclared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ServerWire::DeclaredReplySize(c.arrived, 256 * kMiB), c.declared);
    }
}

TEST(IncomingRoom, APieceOfAReplyGrowsToTheLengthItsFirstBytesDeclare)
{
    LimitScope limit(256 * kMiB);
    const auto manager = std::make_shared<Manager>();
    const uint64_t piece = ServerWire::kFragmentStep + 3;
    struct Case {
        const char* what;
        std::string start;
        uint64_t room;
    };
    // The room is the declared length plus the three prefix bytes, but no less than the piece
    // already reserved and no more than the limit, here the whole of it rather than a quarter.
    const std::vector<Case> cases = {
        {"two pieces and a bit", ReplyStart(3, 2 * piece + 1000), 3 + 2 * piece + 1000},
        {"past the limit: the limit", ReplyStart(1, 300 * kMiB), 256 * kMiB},
        {"less than the piece: the piece", ReplyStart(1, 1000), piece},
        {"no stream: the piece", "XS=" + ReplyStart(3, 2 * piece).substr(3), piece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This pointer keeps the message alive: FitArrivingReply takes no argument and finds the
        // payload through ArrivingReply, which does not own it.
        const auto message = manager->get_message(websocketpp::frame::opcode::binary, size_t(piece));
        std::string& payload = message->get_raw_payload();
        // The start arrives in two reads: the first says nothing yet.
        payload.append(c.start, 0, 5);
        // Five bytes are the prefix and two of the count's eight, so the length is still open and
        // the room must stay as it was.
        ServerWire::FitArrivingReply();
        ExpectRoom(payload, piece);
        payload.append(c.start, 5);
        payload.append(1000, 'x');
        ServerWire::FitArrivingReply();
        ExpectRoom(payload, c.room);
        EXPECT_EQ(payload.substr(0, c.start.size()), c.start) << "what came stays";
    }

    // A reply handled and gone before its start came: nothing to fit.
    manager->get_message(websocketpp::frame::opcode::binary, size_t(piece)).reset();
    // The reset above dropped the last owner, so the fit meets an expired handle and has to return
    // without touching a payload.
    ServerWire::FitArrivingReply();
    EXPECT_TRUE(ServerWire::ArrivingReply().expired());
}

} // namespace
