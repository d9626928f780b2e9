// What the user-table pane reads of the data server's "GUT" reply: the USER
// table as a whole stored table ("U") without its last row, and the
// password key ("M", opened with the reply's "S" and "T") when it is there.
#pragma once

#include <array>
#include <cstdint>

#include "data/frames/MiniFrad.h"

class ByteStream;

namespace AppCore {

struct UserTableReply {
    MiniFrad table;
    // Whether "M" gave the key: its first 8 bytes are the nonce (least
    // significant first), the next 256 the key.
    bool keyed = false;
    uint64_t nonce = 0;
    std::array<unsigned char, 256> key{};
};

// False, with out left as it was, when "U" does not make a whole table
// (counts, sizes and offsets that disagree with its bytes) or its last row
// cannot be dropped. A missing or short "M" only leaves the key out.
bool ReadUserTableReply(const ByteStream& reply, UserTableReply& out);

} // namespace AppCore
