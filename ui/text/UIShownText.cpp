// Outside texts laid out as far as their boxes show, and kept while unchanged.
#include "ui/text/UIShownText.h"

#include <algorithm>
#include <functional>

#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"

namespace UILib {

// Finds the smallest advance and the lowest line over all the format's fonts, each taken
// separately, and passes them to the overload that turns them into a byte count. The two may come
// from different fonts.
size_t UIShownTextBytes(std::string_view text, float width, float height, const UITextFormat& format)
{
    float narrowest = 0.0f, lowest = 0.0f;
    bool any = false;
    for (const UIFontData& fontData : format.fonts) {
        const ImFont* font = UIFontByIndex(fontData.font);
        if (!font)
            continue;
        // Keeps both measures above zero for a zero or negative scale.
        const float scale = std::max(fontData.scale, 0.00001f);
        const float advance = UINarrowestAdvance(font) * scale, line = font->FontSize * scale;
        narrowest = any ? std::min(narrowest, advance) : advance;
        lowest = any ? std::min(lowest, line) : line;
        any = true;
    }
    // Without fonts nothing is drawn and every character is as narrow as can be.
    if (!any) {
        narrowest = 0.5f;
        lowest = 1.0f;
    }
    return UIShownTextBytes(text, width, height, narrowest, lowest);
}

// Exact comparison, with no tolerance for floats. The order of the fonts counts, and a change of
// colour alone makes the formats differ.
bool UISameTextFormat(const UITextFormat& a, const UITextFormat& b)
{
    if (a.textColor != b.textColor || a.selectColor != b.selectColor || a.caretColor != b.caretColor ||
        a.alignX != b.alignX || a.alignY != b.alignY || a.bold != b.bold || a.italic != b.italic ||
        a.underline != b.underline || a.wrap != b.wrap || a.fonts.size() != b.fonts.size())
        return false;
    for (size_t i = 0; i < a.fonts.size(); ++i)
        if (a.fonts[i].font != b.fonts[i].font || a.fonts[i].scale != b.fonts[i].scale ||
            a.fonts[i].color != b.fonts[i].color)
            return false;
    return true;
}

UIShownText::UIShownText() : map_(UITextMap::ModeReadOnly, std::string(), UITextFormat{}, ImRect(0, 0, 0, 0))
{
    map_.mouseLocked = true;
    map_.noScroll = true;
    map_.autoFocus = false;
}

void UIShownText::Fit(std::string_view text, const ImRect& box, const UITextFormat& format)
{
    // A box of NaN or infinite size is an empty one: laid out once, with
    // what an empty box shows, and kept while it stays so.
    const ImRect rect = UIFiniteBB(box);
    const float width = rect.GetWidth(), height = rect.GetHeight();
    const size_t bytes = UIShownTextBytes(text, width, height, format);
    const std::string_view part = text.substr(0, bytes);
    const bool cut = bytes < text.size();
    // Only the part taken is compared, so an edit beyond it costs no new layout. The cut flag is
    // compared too, because the same part is aligned differently once text follows it.
    if (fitted_ && cut == cut_ && width == width_ && height == height_ && part == shown_ &&
        UISameTextFormat(format, format_)) {
        // The size is equal here, so only the position can differ: a box going from x 10..110 to
        // 20..120 keeps its layout.
        map_.UpdateRect(rect);
        return;
    }
    shown_.assign(part);
    cut_ = cut;
    width_ = width;
    height_ = height;
    // Keeps the caller's format, not the adjusted one below; otherwise a cut text with alignY 0.5
    // would never match and be laid out at every call.
    format_ = format;
    fitted_ = true;
    ++layouts_;
    // What is left out lies below and, without wrapping, to the right: the
    // part taken is shown from its start, the way the whole text would be.
    UITextFormat laid = format;
    if (cut) {
        laid.alignY = 0.0f;
        if (laid.wrap == UITextWrapNone)
            laid.alignX = 0.0f;
    }
    map_.Set(shown_, rect, laid);
}

void UIShownText::Draw(const ImRect& clip)
{
    ImRect drawn = map_.rect;
    map_.Draw(drawn, clip);
}

// The key leaves out the position, so equal texts in boxes of equal size share one entry that
// moves with each call. Draw the result before the next Fit, which may move the entry or give it
// to another text.
UIShownText& UIShownTextCache::Fit(std::string_view text, const ImRect& box, const UITextFormat& format)
{
    const ImRect rect = UIFiniteBB(box);
    const float width = rect.GetWidth(), height = rect.GetHeight();
    const size_t bytes = UIShownTextBytes(text, width, height, format);
    size_t key = std::hash<std::string_view>{}(text.substr(0, bytes));
    // The result depends on the order of mixing, so a 20 by 10 box and a 10 by 20 box get
    // different keys.
    const auto mix = [&key](size_t v) { key ^= v + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2); };
    mix(bytes < text.size());
    mix(std::hash<float>{}(width));
    mix(std::hash<float>{}(height));
    mix(size_t(format.wrap) | size_t(format.underline) << 2 | size_t(format.bold) << 3 | size_t(format.italic) << 4);
    mix(std::hash<float>{}(format.alignX));
    mix(std::hash<float>{}(format.alignY));
    for (const UIFontData& fontData : format.fonts) {
        mix(size_t(fontData.font) << 32 | fontData.color);
        mix(std::hash<float>{}(fontData.scale));
    }
    ++clock_;
    Entry* found = nullptr;
    // A matching key is only a hint: formats differing in textColor alone share a key, and the
    // entry's own Fit compares everything and lays out again.
    for (const std::unique_ptr<Entry>& entry : entries_)
        if (entry->key == key) {
            found = entry.get();
            break;
        }
    if (!found) {
        if (entries_.size() < Capacity) {
            entries_.push_back(std::make_unique<Entry>());
            found = entries_.back().get();
        } else {
            // When full, the entry with the smallest stamp is reused: of 5, 9 and 7, the one with
            // 5. Its old text needs no clearing, since Fit below replaces whatever differs.
            found = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                        return a->used < b->used;
                    })->get();
        }
        found->key = key;
    }
    found->used = clock_;
    found->text.Fit(text, rect, format);
    return found->text;
}

UIShownTextCache& UIShownTexts()
{
    // Built at the first call and shared by all callers.
    static UIShownTextCache cache;
    return cache;
}

} // namespace UILib
