// Finds the pixels two frames of the UI paint differently, triangle by
// triangle, where the frames have the same lists and commands.
#include "app/UIFrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace AppCore {

namespace {

PixelRect Union(const PixelRect& a, const PixelRect& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelRect Overlap(const PixelRect& a, const PixelRect& b)
{
    const PixelRect common{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return common.Empty() ? PixelRect{} : common;
}

bool SameVertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two commands draw with the same image and offsets: the same
// command, whatever their triangles.
bool SameCommand(const ImDrawCmd& a, const ImDrawCmd& b)
{
    return a.TextureId == b.TextureId && a.VtxOffset == b.VtxOffset && a.UserCallback == b.UserCallback;
}

// The pixels a triangle may shade, inside its scissor, a pixel wider on
// every side than its corners; false for corners that are not finite.
bool TrianglePixels(const UIListCopy& list, const ImDrawVert* corners[3], const PixelRect& scissor, PixelRect& out)
{
    float x0 = corners[0]->pos.x, x1 = x0, y0 = corners[0]->pos.y, y1 = y0;
    for (int k = 1; k < 3; ++k) {
        x0 = std::min(x0, corners[k]->pos.x);
        x1 = std::max(x1, corners[k]->pos.x);
        y0 = std::min(y0, corners[k]->pos.y);
        y1 = std::max(y1, corners[k]->pos.y);
    }
    const float px0 = (x0 - list.origin.x) * list.pixelsPerUnit.x, px1 = (x1 - list.origin.x) * list.pixelsPerUnit.x;
    const float py0 = (y0 - list.origin.y) * list.pixelsPerUnit.y, py1 = (y1 - list.origin.y) * list.pixelsPerUnit.y;
    constexpr float kFar = 1.0e8f;
    if (!(px0 > -kFar && py0 > -kFar && px1 < kFar && py1 < kFar))
        return false;
    out = Overlap(scissor, {int32_t(std::floor(px0)) - 1, int32_t(std::floor(py0)) - 1, int32_t(std::ceil(px1)) + 1,
                              int32_t(std::ceil(py1)) + 1});
    return true;
}

// The corners of the triangle at index `at` of a command; false when an
// index lies outside the list.
bool Corners(const UIListCopy& list, const ImDrawCmd& cmd, size_t at, const ImDrawVert* corners[3])
{
    for (int k = 0; k < 3; ++k) {
        const size_t v = size_t(cmd.VtxOffset) + list.indices[at + k];
        if (v >= list.vertices.size())
            return false;
        corners[k] = &list.vertices[v];
    }
    return true;
}

// The triangles of a command, checked against its list.
struct Triangles {
    const UIListCopy& list;
    const ImDrawCmd& cmd;
    size_t count() const { return cmd.ElemCount / 3; }
    bool Valid() const { return size_t(cmd.IdxOffset) + cmd.ElemCount <= list.indices.size(); }
    bool At(size_t t, const ImDrawVert* corners[3]) const { return Corners(list, cmd, cmd.IdxOffset + 3 * t, corners); }
};

bool SameTriangle(const ImDrawVert* a[3], const ImDrawVert* b[3])
{
    return SameVertex(*a[0], *b[0]) && SameVertex(*a[1], *b[1]) && SameVertex(*a[2], *b[2]);
}

// Adds the pixels of triangles [from, to) of `tris` to the damage.
bool AddTriangles(const Triangles& tris, const PixelRect& scissor, size_t from, size_t to, UIDamage& damage)
{
    for (size_t t = from; t < to; ++t) {
        const ImDrawVert* corners[3];
        PixelRect pixels;
        if (!tris.At(t, corners) || !TrianglePixels(tris.list, corners, scissor, pixels))
            return false;
        damage.Add(pixels);
        }
    return true;
}

// The damage between two commands in the same place of their lists. With as
// many triangles, each pair that differs; otherwise the triangles between
// the longest same beginning and the longest same end (text that grew, a
// dashed line with a dash more).
bool CommandDamage(const Triangles& a, const PixelRect& sa, const Triangles& b, const PixelRect& sb, UIDamage& damage)
{
    if (!a.Valid() || !b.Valid())
        return false;
    if (!(sa == sb)) {
        // Anything of the command's may show or hide anywhere in either scissor.
        damage.Add(sa);
        damage.Add(sb);
        return true;
    }
    if (sa.Empty())
        return true;
    const ImDrawVert *ca[3], *cb[3];
    const size_t na = a.count(), nb = b.count();
    if (na == nb) {
        for (size_t t = 0; t < na; ++t) {
            if (!a.At(t, ca) || !b.At(t, cb))
                return false;
            if (SameTriangle(ca, cb))
                continue;
            if (!AddTriangles(a, sa, t, t + 1, damage) || !AddTriangles(b, sb, t, t + 1, damage))
                return false;
        }
        return true;
    }
    size_t head = 0, tail = 0;
    for (; head < na && head < nb; ++head) {
        if (!a.At(head, ca) || !b.At(head, cb))
            return false;
        if (!SameTriangle(ca, cb))
            break;
    }
    for (; tail < na - head && tail < nb - head; ++tail) {
        if (!a.At(na - 1 - tail, ca) || !b.At(nb - 1 - tail, cb))
            return false;
        if (!SameTriangle(ca, cb))
            break;
    }
    return AddTriangles(a, sa, head, na - tail, damage) && AddTriangles(b, sb, head, nb - tail, damage);
}

bool ListDamage(const UIListCopy& a, const UIListCopy& b, UIDamage& damage)
{
    if (a.commands.size() != b.commands.size() || a.origin.x != b.origin.x || a.origin.y != b.origin.y ||
        a.pixelsPerUnit.x != b.pixelsPerUnit.x || a.pixelsPerUnit.y != b.pixelsPerUnit.y)
        return false;
    for (size_t c = 0; c < a.commands.size(); ++c)
        if (!SameCommand(a.commands[c], b.commands[c]))
            return false;
    const bool sameData = a.scissors == b.scissors && a.vertices.size() == b.vertices.size() &&
                          a.indices.size() == b.indices.size() &&
                          std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ImDrawVert)) == 0 &&
                          std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(ImDrawIdx)) == 0;
    if (sameData)
        return true;
    for (size_t c = 0; c < a.commands.size(); ++c)
        if (!CommandDamage({a, a.commands[c]}, a.scissors[c], {b, b.commands[c]}, b.scissors[c], damage))
            return false;
    return true;
}

} // namespace

int64_t UIDamage::Area() const
{
    int64_t area = 0;
    for (const PixelRect& r : rects)
        area += r.Area();
    return area;
}

void UIDamage::Add(const PixelRect& rect)
{
    // What the rectangles held do not hold yet, in pieces.
    pieces.clear();
    if (!rect.Empty())
        pieces.push_back(rect);
    for (const PixelRect& held : rects) {
        spare.clear();
        for (const PixelRect& piece : pieces)
            SubtractRect(piece, held, spare);
        pieces.swap(spare);
    }
    // A piece joins the rectangle whose union with it adds the fewest pixels
    // that neither holds, when those are few (the gaps between the dashes of
    // a line) and the union overlaps no other rectangle.
    constexpr int64_t kFewPixels = 1024;
    for (const PixelRect& piece : pieces) {
        size_t best = rects.size();
        int64_t waste = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const int64_t w = Union(rects[i], piece).Area() - rects[i].Area() - piece.Area();
            if (w <= kFewPixels && (best == rects.size() || w < waste)) {
                best = i;
                waste = w;
            }
        }
        if (best < rects.size()) {
            const PixelRect merged = Union(rects[best], piece);
            bool overlaps = false;
            for (size_t i = 0; i < rects.size() && !overlaps; ++i)
                overlaps = i != best && !Overlap(rects[i], merged).Empty();
            if (!overlaps) {
                rects[best] = merged;
                continue;
            }
        }
        rects.push_back(piece);
    }
    if (rects.size() <= kMaxRects)
        return;
    // No room: one rectangle around everything.
    PixelRect all;
    for (const PixelRect& r : rects)
        all = Union(all, r);
    rects.assign(1, all);
}

void UIDamage::Clip(const PixelRect& bounds)
{
    std::vector<PixelRect> kept;
    for (const PixelRect& r : rects)
        if (const PixelRect inside = Overlap(r, bounds); !inside.Empty())
            kept.push_back(inside);
    rects.swap(kept);
}

void UIFrameCopy::Clear()
{
    used = 0;
    images.clear();
    complete = true;
}

void UIFrameCopy::Add(const ImDrawData& data, const UIPixelMapping& mapping)
{
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        if (used == lists.size())
            lists.emplace_back();
        UIListCopy& copy = lists[used++];
        copy.origin = mapping.origin;
        copy.pixelsPerUnit = mapping.pixelsPerUnit;
        copy.vertices.assign(list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
        copy.indices.assign(list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
        copy.commands.assign(list.CmdBuffer.Data, list.CmdBuffer.Data + list.CmdBuffer.Size);
        copy.scissors.clear();
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // A callback may draw anything.
            if (cmd.UserCallback)
                complete = false;
            copy.scissors.push_back(mapping.scissorOf ? mapping.scissorOf(cmd.ClipRect) : PixelRect{});
        }
    }
}

bool UIFrameDamage(const UIFrameCopy& before, const UIFrameCopy& now, UIDamage& damage)
{
    damage.Clear();
    if (!before.complete || !now.complete || before.used != now.used || before.images != now.images)
        return false;
    for (size_t n = 0; n < now.used; ++n)
        if (!ListDamage(before.lists[n], now.lists[n], damage))
            return false;
    return true;
}

bool SamePixelsOutside(const unsigned char* a, const unsigned char* b, uint32_t width, uint32_t height,
                       const std::vector<PixelRect>& parts)
{
    // Each row is compared in the runs between the parts that cross it.
    std::vector<std::pair<int32_t, int32_t>> skipped;
    const size_t rowBytes = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        skipped.clear();
        for (const PixelRect& part : parts)
            if (!part.Empty() && part.y0 <= int32_t(y) && int32_t(y) < part.y1)
                skipped.emplace_back(std::max(part.x0, 0), std::min(part.x1, int32_t(width)));
        std::sort(skipped.begin(), skipped.end());
        const size_t row = y * rowBytes;
        int32_t x = 0;
        for (const auto& [from, to] : skipped) {
            if (from > x && std::memcmp(a + row + size_t(x) * 4, b + row + size_t(x) * 4, size_t(from - x) * 4) != 0)
                return false;
            x = std::max(x, to);
        }
        if (x < int32_t(width) &&
            std::memcmp(a + row + size_t(x) * 4, b + row + size_t(x) * 4, size_t(int32_t(width) - x) * 4) != 0)
            return false;
    }
    return true;
}

} // namespace AppCore
