// Leaves the covered parts of a pane's rectangles out of its draw calls, by
// scissors on pixel boundaries, so that the picture stays the same pixel
// for pixel: a pixel either lies in a piece still drawn or is painted over
// later by an opaque fill that replaces whatever was under it.
#include "app/UICoverage.h"

#include <algorithm>
#include <cmath>

namespace AppCore {

namespace {

// A rectangle found in the draw data, in drawing order.
struct FoundRect {
    int list = 0;
    int cmd = 0;
    uint32_t index = 0; // its first index within the list's index buffer
    PixelRect touched;  // every pixel it may shade, inside its scissor
    PixelRect centres;  // the pixels whose centres it covers, inside its scissor
    PixelRect covered;  // the pixels it surely paints opaquely (empty when it does not)
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Whether the six indices from `at` are a rectangle fill: two triangles
// a, a+1, a+2 and a, a+2, a+3 over corners top-left, top-right,
// bottom-right, bottom-left.
bool RectAt(const ImDrawList& list, const ImDrawCmd& cmd, uint32_t at, ImVec2& min, ImVec2& max)
{
    const ImDrawIdx* i = list.IdxBuffer.Data + at;
    const uint32_t a = i[0];
    if (i[1] != a + 1 || i[2] != a + 2 || i[3] != a || i[4] != a + 2 || i[5] != a + 3)
        return false;
    const uint64_t first = uint64_t(cmd.VtxOffset) + a;
    if (first + 4 > uint64_t(list.VtxBuffer.Size))
        return false;
    const ImDrawVert* v = list.VtxBuffer.Data + first;
    min = v[0].pos;
    max = v[2].pos;
    return v[1].pos.x == max.x && v[1].pos.y == min.y && v[3].pos.x == min.x && v[3].pos.y == max.y && min.x < max.x &&
           min.y < max.y;
}

// Whether the rectangle at `first` paints every pixel it covers with one opaque colour.
bool OpaqueSolid(const ImDrawVert* v, const ImDrawCmd& cmd, const UIPixelMapping& mapping)
{
    if (cmd.TextureId != mapping.solidTexture || ((v[0].col >> IM_COL32_A_SHIFT) & 0xFF) != 0xFF)
        return false;
    for (int k = 0; k < 4; ++k)
        if (v[k].col != v[0].col || v[k].uv.x != mapping.whiteUV.x || v[k].uv.y != mapping.whiteUV.y)
            return false;
    return true;
}

} // namespace

void SubtractRect(const PixelRect& piece, const PixelRect& cut, std::vector<PixelRect>& out)
{
    const PixelRect common = Intersect(piece, cut);
    if (common.Empty()) {
        out.push_back(piece);
        return;
    }
    const PixelRect bands[4] = {
        {piece.x0, piece.y0, piece.x1, common.y0},
        {piece.x0, common.y1, piece.x1, piece.y1},
        {piece.x0, common.y0, common.x0, common.y1},
        {common.x1, common.y0, piece.x1, common.y1},
    };
    for (const PixelRect& band : bands)
        if (!band.Empty())
            out.push_back(band);
}

int64_t PlanUIDraws(const ImDrawData& data, const UIPixelMapping& mapping, std::vector<UIDrawCall>& calls)
{
    calls.clear();
    // The pixels a pixel centre must lie inside by, for a fill to surely cover it.
    constexpr float kMargin = 1.0f / 64.0f;
    auto toPixels = [&](ImVec2 p) {
        return ImVec2((p.x - mapping.origin.x) * mapping.pixelsPerUnit.x, (p.y - mapping.origin.y) * mapping.pixelsPerUnit.y);
    };

    std::vector<FoundRect> rects;
    std::vector<std::vector<PixelRect>> scissors(static_cast<size_t>(std::max(0, data.CmdListsCount)));
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        scissors[n].resize(static_cast<size_t>(list.CmdBuffer.Size));
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback)
                continue;
            const PixelRect scissor = mapping.scissorOf ? mapping.scissorOf(cmd.ClipRect) : PixelRect{};
            scissors[n][c] = scissor;
            if (scissor.Area() < kCoverMinPixels || cmd.IdxOffset + cmd.ElemCount > uint32_t(list.IdxBuffer.Size))
                continue;
            for (uint32_t at = cmd.IdxOffset; at + 6 <= cmd.IdxOffset + cmd.ElemCount;) {
                ImVec2 min, max;
                if (!RectAt(list, cmd, at, min, max)) {
                    at += 3;
                    continue;
                }
                const ImVec2 a = toPixels(min), b = toPixels(max);
                // Far-off (or not finite) corners are left to the rasteriser as they stand.
                constexpr float kFar = 1.0e8f;
                if (!(a.x > -kFar && a.y > -kFar && b.x < kFar && b.y < kFar)) {
                    at += 6;
                    continue;
                }
                FoundRect found{n, c, at, {}, {}, {}};
                found.touched = Intersect(scissor, {int32_t(std::floor(a.x)), int32_t(std::floor(a.y)),
                                                    int32_t(std::ceil(b.x)), int32_t(std::ceil(b.y))});
                found.centres = Intersect(scissor, {int32_t(std::ceil(a.x - 0.5f)), int32_t(std::ceil(a.y - 0.5f)),
                                                    int32_t(std::ceil(b.x - 0.5f)), int32_t(std::ceil(b.y - 0.5f))});
                const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset + list.IdxBuffer.Data[at];
                if (OpaqueSolid(v, cmd, mapping))
                    found.covered = Intersect(
                        scissor, {int32_t(std::ceil(a.x - 0.5f + kMargin)), int32_t(std::ceil(a.y - 0.5f + kMargin)),
                                  int32_t(std::floor(b.x - 0.5f - kMargin)) + 1,
                                  int32_t(std::floor(b.y - 0.5f - kMargin)) + 1});
                if (found.touched.Area() >= kCoverMinPixels)
                    rects.push_back(found);
                at += 6;
            }
        }
    }

    // What each rectangle still draws: its scissor less every later opaque fill.
    std::vector<std::vector<PixelRect>> pieces(rects.size());
    std::vector<bool> split(rects.size(), false);
    int64_t skipped = 0;
    std::vector<PixelRect> next;
    for (size_t r = 0; r < rects.size(); ++r) {
        std::vector<PixelRect>& left = pieces[r];
        left = {rects[r].touched};
        for (size_t o = r + 1; o < rects.size() && !left.empty(); ++o) {
            const PixelRect& cut = rects[o].covered;
            if (cut.Area() < kCoverMinPixels)
                continue;
            next.clear();
            for (const PixelRect& piece : left)
                SubtractRect(piece, cut, next);
            if (next.size() > kCoverMaxPieces)
                break;
            if (next != left) {
                split[r] = true;
                left.swap(next);
            }
        }
        if (split[r]) {
            int64_t kept = 0;
            for (const PixelRect& piece : left)
                kept += Intersect(piece, rects[r].centres).Area();
            skipped += rects[r].centres.Area() - kept;
        }
    }

    size_t r = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback) {
                calls.push_back({n, &cmd, cmd.IdxOffset, 0, {}});
                continue;
            }
            const PixelRect& scissor = scissors[n][c];
            uint32_t from = cmd.IdxOffset;
            const uint32_t end = cmd.IdxOffset + cmd.ElemCount;
            for (; r < rects.size() && rects[r].list == n && rects[r].cmd == c; ++r) {
                if (!split[r])
                    continue;
                if (rects[r].index > from && !scissor.Empty())
                    calls.push_back({n, &cmd, from, rects[r].index - from, scissor});
                for (const PixelRect& piece : pieces[r])
                    calls.push_back({n, &cmd, rects[r].index, 6, piece});
                from = rects[r].index + 6;
            }
            if (end > from && !scissor.Empty())
                calls.push_back({n, &cmd, from, end - from, scissor});
        }
    }
    return skipped;
}

} // namespace AppCore
