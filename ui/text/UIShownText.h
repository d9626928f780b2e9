// Text from outside (a cell, a column name, a message) laid out for a box:
// only its first bytes that the box can show are taken, and the layout is
// kept while the text, the box's size and the format stay as they are, so a
// frame costs what the box shows, never what the text holds.
//
// A text longer than what its box shows is drawn from its start: from its
// first line down and, without wrapping, from its left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/UITextMap.h"

namespace UILib {

// The first bytes of text that a box of width x height shows in the format
// (UIShownTextBytes with the narrowest advance and lowest line of its fonts).
size_t UIShownTextBytes(std::string_view text, float width, float height, const UITextFormat& format);

// True when the two formats lay out and draw a text alike.
bool UISameTextFormat(const UITextFormat& a, const UITextFormat& b);

// One read-only text in one box.
class UIShownText {
public:
    UIShownText();

    // Lays the text out in rect, unless what the box shows of it, the box's
    // size and the format are as the last time (the box may move).
    void Fit(std::string_view text, const ImRect& rect, const UITextFormat& format);
    // Draws the last fitted text, clipped to clip.
    void Draw(const ImRect& clip);

    const UITextMap& Map() const { return map_; }
    // The text went on past what its box shows.
    bool Cut() const { return cut_; }
    // Layouts made, not counting the fits that kept one.
    size_t Layouts() const { return layouts_; }

private:
    UITextMap map_;
    std::string shown_;
    bool cut_ = false;
    bool fitted_ = false;
    float width_ = 0.0f;
    float height_ = 0.0f;
    UITextFormat format_;
    size_t layouts_ = 0;
};

// The layouts of the texts drawn lately, kept by text, box size and format:
// a frame that draws the same texts as the one before lays none out again.
// Holds at most Capacity texts, the one used longest ago giving way.
class UIShownTextCache {
public:
    static constexpr size_t Capacity = 256;
    // The fitted layout of the text in rect (moved to rect when kept).
    UIShownText& Fit(std::string_view text, const ImRect& rect, const UITextFormat& format);
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        size_t key = 0;
        uint64_t used = 0;
        UIShownText text;
    };
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t clock_ = 0;
};

// The one cache of the drawing helpers below (main thread).
UIShownTextCache& UIShownTexts();

} // namespace UILib
