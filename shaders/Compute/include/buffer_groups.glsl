// Buffer groups: one logical array of 32-bit words split over up to eight
// storage buffers bound as one descriptor array of GROUP_SIZE buffers. Each element is reached by
// a constant index inside a switch, so no device feature for dynamic or
// non-uniform descriptor indexing is needed.
// The buffers a group binding holds: chosen by the host within the device's
// descriptor limits (at most 8).
layout(constant_id = 10) const int GROUP_SIZE = 8;

#define GROUP_SWITCH(BUF, b, EXPR)                          \
    switch (b) {                                            \
    case 1u: if (1 < GROUP_SIZE) { EXPR(BUF[1]) } break;    \
    case 2u: if (2 < GROUP_SIZE) { EXPR(BUF[2]) } break;    \
    case 3u: if (3 < GROUP_SIZE) { EXPR(BUF[3]) } break;    \
    case 4u: if (4 < GROUP_SIZE) { EXPR(BUF[4]) } break;    \
    case 5u: if (5 < GROUP_SIZE) { EXPR(BUF[5]) } break;    \
    case 6u: if (6 < GROUP_SIZE) { EXPR(BUF[6]) } break;    \
    case 7u: if (7 < GROUP_SIZE) { EXPR(BUF[7]) } break;    \
    default: { EXPR(BUF[0]) } break;                        \
    }

// Buffer and word of entry i in a group of perBuffer entries per buffer
// (one buffer when perBuffer is 0 or the group is not split).
uvec2 GroupPlace(uint i, uint perBuffer, bool multi)
{
    if (!multi || perBuffer == 0u)
        return uvec2(0u, i);
    uint b = i / perBuffer;
    return uvec2(b, i - b * perBuffer);
}
