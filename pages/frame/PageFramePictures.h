// The pictures of a page's title-bar buttons in the resident icon image
// (Data/Sprites_ButtonBar.png): x, y, width, height in its pixels.
#pragma once

namespace Blocks {

inline constexpr float kPageBackPicture[4] = {60.765f, 456.576f, 32.0f, 32.0f};
inline constexpr float kPageClosePicture[4] = {55.725f, 493.838f, 32.0f, 32.0f};
inline constexpr float kPagePinnedPicture[4] = {6.541f, 495.001f, 48.0f, 32.0f};
inline constexpr float kPageUnpinnedPicture[4] = {6.541f, 455.626f, 48.0f, 32.0f};

} // namespace Blocks
