// The room a client's incoming message reserves when its first frame's
// header arrives: enough that the message does not grow by copies, never
// more than the incoming limit, and little for a header that claims much.
#include "wire/ServerDeflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Manager = ServerWire::ClientConfig::con_msg_manager_type;

// Sets the incoming limit for one scope.
class LimitScope {
public:
    explicit LimitScope(uint64_t limit) : m_before(ServerWire::IncomingLimit().exchange(limit)) {}
    ~LimitScope() { ServerWire::IncomingLimit().store(m_before); }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;

private:
    uint64_t m_before;
};

TEST(IncomingRoom, APieceOfAFragmentedReplyHasRoomForTheLargestMessage)
{
    constexpr uint64_t mib = uint64_t(1) << 20;
    constexpr uint64_t piece = ServerWire::kFragmentStep + 3;
    struct Case {
        const char* what;
        uint64_t limit, frame, room;
    };
    const std::vector<Case> cases = {
        {"a small message takes what it declares", 256 * mib, 1000, 1000},
        {"another large frame: room for sixteen like it", 256 * mib, 2 * mib, 32 * mib},
        {"the first piece of a fragmented reply", 256 * mib, piece, 256 * mib},
        {"a later piece, one byte short of the step", 256 * mib, ServerWire::kFragmentStep, 256 * mib},
        {"a piece above a small limit: a quarter of it", 16 * mib, piece, 4 * mib},
        {"a single frame past a fragment's size: a quarter of the limit", 256 * mib, 100 * mib, 64 * mib},
    };
    const auto manager = std::make_shared<Manager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitScope limit(c.limit);
        const auto message = manager->get_message(websocketpp::frame::opcode::binary, size_t(c.frame));
        ASSERT_TRUE(message);
        const std::string& payload = message->get_raw_payload();
        EXPECT_TRUE(payload.empty()) << "nothing is taken before bytes arrive";
        EXPECT_GE(payload.capacity(), c.room);
        EXPECT_LT(payload.capacity(), c.room + c.room / 8 + 64);
    }
}

} // namespace
