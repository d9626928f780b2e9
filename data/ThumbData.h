// One entry of the thumbnail dictionary: where an image sits in its sprite
// sheet. Stored as raw 28-byte elements of a dt_buffer_vector record.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Blocks {

// Stand-in home of the thumbnail packer's record until the media folder has
// its ThumbnailPacker, which takes it over as ThumbnailPacker::ThumbData.
struct ThumbData {
    int32_t sheet = -1;   // sprite sheet index; -1 while the image is not placed
    int32_t x = -1;       // left edge of the sprite rectangle, pixels
    int32_t y = -1;       // top edge (row 0 is the top row of the sheet)
    int32_t width = -1;   // image width + 2 * margin
    int32_t height = -1;  // image height + 2 * margin
    int32_t centerX = -1; // image centre from the rectangle's left edge; -1 when none
    int32_t centerY = -1; // likewise from the top edge
};

static_assert(sizeof(ThumbData) == 28 && std::is_trivially_copyable_v<ThumbData>,
              "the thumbnail dictionary stores exactly these 28 bytes");

} // namespace Blocks
