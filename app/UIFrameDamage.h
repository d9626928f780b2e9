// What a frame's UI drew, kept so that the next frame can tell which pixels
// it changes: a frame that differs from the one shown in a small part is
// drawn there alone over a copy of the picture kept, pixel for pixel the same
// as drawn whole.
#pragma once

#include "app/UICoverage.h"

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace AppCore {

// One draw list as the renderer recorded it, with its commands' scissors.
struct UIListCopy {
    ImVec2 origin{0.0f, 0.0f};
    ImVec2 pixelsPerUnit{1.0f, 1.0f};
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawCmd> commands;
    std::vector<PixelRect> scissors;
};

// The lists of every pane of a frame in drawing order, and the images the
// frame bound beside its own (charts' images) by their handles.
struct UIFrameCopy {
    std::vector<UIListCopy> lists;
    size_t used = 0;
    std::vector<uint64_t> images;
    // False once the frame drew something the copy does not hold (a
    // callback, a submission of its own, another's commands).
    bool complete = true;

    void Clear();
    void Add(const ImDrawData& data, const UIPixelMapping& mapping);
};

// The parts of the window a frame paints differently: a few rectangles that
// never overlap, so that each pixel in them is drawn once; beyond their
// number, one rectangle around them all.
struct UIDamage {
    // More rectangles than this are merged into their neighbours.
    static constexpr size_t kMaxRects = 8;
    std::vector<PixelRect> rects;

    void Clear() { rects.clear(); }
    bool Empty() const { return rects.empty(); }
    int64_t Area() const;
    void Add(const PixelRect& rect);
    // Only what lies inside `bounds` is kept.
    void Clip(const PixelRect& bounds);

private:
    std::vector<PixelRect> pieces, spare;
};

// Whether `now` draws what `before` drew but for the triangles or scissors of
// some commands: then `damage` holds the pixels outside which both paint
// every pixel alike (empty when they are the same), found triangle by
// triangle. False when the lists, the commands' images or the frames' other
// images differ.
bool UIFrameDamage(const UIFrameCopy& before, const UIFrameCopy& now, UIDamage& damage);

// Whether two pictures of width by height pixels of 4 bytes, rows packed,
// hold the same bytes everywhere outside `parts`.
bool SamePixelsOutside(const unsigned char* a, const unsigned char* b, uint32_t width, uint32_t height,
                       const std::vector<PixelRect>& parts);

} // namespace AppCore
