// The draw calls of a pane's UI with the pixels that a later opaque rectangle
// paints over left out: on a CPU rasteriser every pixel shaded costs, and a
// pane's backgrounds are mostly covered by what is drawn on them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace AppCore {

// A rectangle of framebuffer pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

// One draw call: `count` indices of list `list` from `firstIndex` (within
// the list's index buffer), with the command's vertex offset and image,
// inside `scissor`. A call with a user callback draws nothing.
struct UIDrawCall {
    int list = 0;
    const ImDrawCmd* cmd = nullptr;
    uint32_t firstIndex = 0;
    uint32_t count = 0;
    PixelRect scissor;
};

// How a position in UI units lands in framebuffer pixels, and which clip
// rectangle gives which scissor: the renderer's own mappings.
struct UIPixelMapping {
    ImVec2 origin{0.0f, 0.0f};       // the UI position of pixel 0, 0
    ImVec2 pixelsPerUnit{1.0f, 1.0f};
    std::function<PixelRect(const ImVec4&)> scissorOf;
    ImTextureID solidTexture{};      // the image whose white texel solid fills sample
    ImVec2 whiteUV{0.0f, 0.0f};
};

// Appends what is left of `piece` outside `cut` (up to four bands).
void SubtractRect(const PixelRect& piece, const PixelRect& cut, std::vector<PixelRect>& out);

// Rectangles smaller than this many pixels are neither split nor used to
// cover: the bookkeeping would cost more than the pixels.
constexpr int64_t kCoverMinPixels = 2048;
// A rectangle is split into at most this many scissored draws.
constexpr size_t kCoverMaxPieces = 24;

// The draw calls that paint the same picture as `data`'s commands in their
// order. A rectangle (two triangles as Dear ImGui's rectangle fill makes
// them) is drawn only inside the parts of its scissor that no later opaque
// solid rectangle paints over; everything else is drawn as it stands.
// Returns the pixels left out.
int64_t PlanUIDraws(const ImDrawData& data, const UIPixelMapping& mapping, std::vector<UIDrawCall>& calls);

} // namespace AppCore
