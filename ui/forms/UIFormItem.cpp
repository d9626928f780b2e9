// Form item base: length-text decoding, the box model and the default
// behaviour of every virtual operation.
#include "ui/forms/UIFormItem.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fast_float/fast_float.h>

#include "ui/context/UIGeometry.h"

namespace UILib {

namespace {

// Turns length texts into pixels and supplies the behaviour an item has until a derived class
// overrides it. ParseLength does the reading for every length here: positions and margins are
// resolved against the parent's size, paddings against the item's own. UpdateDim therefore has to
// run before the content rectangle is meaningful, as it stores the size and then decodes the
// paddings. The default Escape, Enter and next-focus operations all go through the virtual
// SetFocus, so a class overriding only that one already gives up focus on them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Zero counts as set, so a state outline width of 0 replaces a fallback width of 2 instead of
// inheriting it.
bool IsSet(float v) { return v >= 0.0f; } // NaN compares false
bool IsSet(int32_t v) { return v >= 0; }

// Decoded length or 0 when the text is empty or unreadable.
float LengthOrZero(const std::string& text, float parent) { return UIFormItem::DecodeValue(text, parent).value_or(0.0f); }

} // namespace

UIFormItem::UIFormItem(int kind) : kind(kind) {}

UIFormItem::~UIFormItem() = default;

// ---- Length texts --------------------------------------------------------------------

bool UIFormItem::ParseLength(const std::string& text, float& number, bool& percent)
{
    if (text.empty())
        return false;
    // Only the very last character decides: "50%" and "50 %" are percentages. percent is written
    // even when the parse then fails, whereas number changes only on success, so callers must test
    // the result first.
    percent = text.back() == '%';
    const char* p = text.data();
    const char* last = p + text.size() - (percent ? 1 : 0);
    // The number readers below do not skip leading blanks themselves.
    while (p < last && IsBlank(*p))
        ++p;
    bool negative = false;
    // The sign is taken by hand because the readers do not accept a leading plus. They do accept a
    // minus, so a second sign is refused below; otherwise "+-5" would read as -5.
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == last || *p == '+' || *p == '-')
        return false;
    double value = 0.0;
    // Remembers that the text itself spells an infinity, so that the range check at the end can
    // tell it from a number that overflowed.
    const bool literalInfinity = *p == 'i' || *p == 'I';
    // from_chars expects hexadecimal digits without their prefix, so reading starts after it:
    // "0x1F" gives 31 and "0x10%" gives 16 percent.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // Hexadecimal; "0x" without a digit after it reads as the 0 before the x.
        auto res = std::from_chars(p + 2, last, value, std::chars_format::hex);
        if (res.ec == std::errc::result_out_of_range)
            return false;
        if (res.ec != std::errc())
            value = 0.0;
    } else {
        // fast_float reads the leading number only, with '.' whatever the locale.
        fast_float::parse_options options{fast_float::chars_format::general, '.'};
        auto res = fast_float::from_chars_advanced(p, last, value, options);
        // Reading stops at the first character that does not belong to the number, so "12px"
        // passes with 12, while "px" consumes nothing and fails.
        if (res.ec != std::errc() || res.ptr == p)
            return false;
    }
    const float narrowed = static_cast<float>(negative ? -value : value);
    // A value such as 1e39 fits a double but becomes infinite as a float, and is refused here.
    if (std::isinf(narrowed) && !literalInfinity)
        return false; // beyond the float range
    number = narrowed;
    return true;
}

std::optional<float> UIFormItem::DecodeValue(const std::string& text, float parent)
{
    float number = 0.0f;
    bool percent = false;
    if (!ParseLength(text, number, percent))
        return std::nullopt;
    // With a parent of 400, "25%" gives 100 and "25" gives 25.
    return percent ? number / 100.0f * parent : number;
}

bool UIFormItem::DecodeValueAdd(const std::string& text, float& pixels, float& fraction)
{
    // An empty text succeeds here, unlike in DecodeValue, because adding nothing is a valid
    // outcome for a sum.
    if (text.empty())
        return true;
    float number = 0.0f;
    bool percent = false;
    if (!ParseLength(text, number, percent))
        return false;
    if (percent)
        fraction += number / 100.0f;
    else
        pixels += number;
    return true;
}

// The total contains its own percentage paddings, so it solves total = pixels + fraction * total +
// content. For "10" and "20%" around a content of 70 that is (10 + 70) / 0.8 = 100, of which 20 is
// the percentage padding.
float UIFormItem::GetTotalWithPadding(const std::string& first, const std::string& second, float content)
{
    if (first.empty() && second.empty())
        return content;
    float pixels = 0.0f, fraction = 0.0f;
    DecodeValueAdd(first, pixels, fraction);
    DecodeValueAdd(second, pixels, fraction);
    // At 100 percent or more the equation has no positive solution and the division would be by
    // zero or a negative number.
    if (1.0f - fraction <= 0.0f)
        return pixels;
    return (pixels + content) / (1.0f - fraction);
}

// The result points at a member of this item, so it is valid only as long as the item is, and
// comparing it with a member's address tells which text is bad. The array's order decides which
// one is reported first.
const std::string* UIFormItem::FindBadLength() const
{
    const std::string* texts[] = {&posXText,        &posYText,         &widthText,       &heightText,
                                  &marginLeftText,  &marginRightText,  &marginTopText,   &marginBottomText,
                                  &paddingLeftText, &paddingRightText, &paddingTopText,  &paddingBottomText};
    float number = 0.0f;
    bool percent = false;
    for (const std::string* t : texts)
        if (!t->empty() && !ParseLength(*t, number, percent))
            return t;
    return nullptr;
}

// ---- Looks and rectangles ---------------------------------------------------------------

UIFormItem::BoxFormat UIFormItem::GetBoxFormat(const BoxFormat& state, const BoxFormat& fallback)
{
    BoxFormat out;
    out.outlineWidth = IsSet(state.outlineWidth) ? state.outlineWidth : fallback.outlineWidth;
    out.outlineColour = IsSet(state.outlineColour) ? state.outlineColour : fallback.outlineColour;
    out.fillColour = IsSet(state.fillColour) ? state.fillColour : fallback.fillColour;
    out.fillAlpha = IsSet(state.fillAlpha) ? state.fillAlpha : fallback.fillAlpha;
    out.textColour = IsSet(state.textColour) ? state.textColour : fallback.textColour;
    out.underlineWidth = IsSet(state.underlineWidth) ? state.underlineWidth : fallback.underlineWidth;
    // Index and scale come from the same look. A state that sets fontScale but leaves fontIndex at
    // -1 has no effect on the font.
    const BoxFormat& font = IsSet(state.fontIndex) ? state : fallback;
    out.fontIndex = font.fontIndex;
    out.fontScale = font.fontScale;
    // The shadow is chosen as a whole too, so a state with shadowAlpha 0 also brings its own size,
    // colour and offsets.
    const BoxFormat& shadow = IsSet(state.shadowAlpha) ? state : fallback;
    out.shadowSize = shadow.shadowSize;
    out.shadowAlpha = shadow.shadowAlpha;
    out.shadowSegments = shadow.shadowSegments;
    out.shadowColour = shadow.shadowColour;
    out.shadowOffsetX = shadow.shadowOffsetX;
    out.shadowOffsetY = shadow.shadowOffsetY;
    return out;
}

ImRect UIFormItem::GetItemRect(float x, float y) const { return GetBB(x + pos.x, y + pos.y, dim.x, dim.y); }

ImRect UIFormItem::GetContentRect(float x, float y) const
{
    // Uses the decoded paddings, not their texts, so a changed padding text shows only after
    // UpdatePadding. A width of 100 with paddings 10 and 20 leaves 70, starting 10 to the right of
    // the item.
    return GetBB(x + pos.x + padding.left, y + pos.y + padding.top, dim.x - padding.left - padding.right,
                 dim.y - padding.top - padding.bottom);
}

// ---- Default operations ------------------------------------------------------------------

bool UIFormItem::IsVisible(ImRect clip, float x, float y)
{
    if (!visible || dim.x == 0.0f || dim.y == 0.0f)
        return false;
    const ImRect r = GetItemRect(x, y);
    return clip.Max.y > r.Min.y && r.Max.y > clip.Min.y && clip.Max.x > r.Min.x && r.Max.x > clip.Min.x;
}

void UIFormItem::ResetDraw() {}

void UIFormItem::RequestUpdate() {}

ImRect UIFormItem::GetFocusedRect(float x, float y) { return GetContentRect(x, y); }

void UIFormItem::Draw(float, float, bool) {}

void UIFormItem::UpdateDim(float w, float h)
{
    // The size must be stored first, since percentage paddings are taken from dim.
    dim = {w, h};
    UpdatePadding();
}

void UIFormItem::UpdatePadding()
{
    padding.left = LengthOrZero(paddingLeftText, dim.x);
    padding.right = LengthOrZero(paddingRightText, dim.x);
    padding.top = LengthOrZero(paddingTopText, dim.y);
    padding.bottom = LengthOrZero(paddingBottomText, dim.y);
}

const glm::vec2& UIFormItem::SetPos(float x, float y, float parentW, float parentH, float offsetX, float offsetY)
{
    // Each axis is decided separately, and a text of "0" is a given position, not a missing one.
    // For "50%", a parentW of 200 and an offsetX of 8, pos.x is 108 whatever x is.
    const std::optional<float> px = DecodeValue(posXText, parentW);
    const std::optional<float> py = DecodeValue(posYText, parentH);
    pos.x = px ? *px + offsetX : x;
    pos.y = py ? *py + offsetY : y;
    return pos;
}

const UIFormItem::Sides& UIFormItem::SetMargin(float parentW, float parentH)
{
    // Left and right refer to the parent's width, top and bottom to its height, so equal
    // percentages differ in pixels when the parent is not square.
    margin.left = LengthOrZero(marginLeftText, parentW);
    margin.right = LengthOrZero(marginRightText, parentW);
    margin.top = LengthOrZero(marginTopText, parentH);
    margin.bottom = LengthOrZero(marginBottomText, parentH);
    return margin;
}

glm::vec2 UIFormItem::GetAutoDim() { return minDim; }

// Refuses focus even when asked to take it; an item that accepts input has to override this.
bool UIFormItem::SetFocus(bool, int, bool) { return false; }

bool UIFormItem::SetNextFocus(int, bool) { return SetFocus(false, 1, false); }

bool UIFormItem::GetFocus() { return false; }

int UIFormItem::GetFocusType() { return -1; }

bool UIFormItem::RevertFocus() { return false; }

bool UIFormItem::EscKeyFocus() { return SetFocus(false, 1, false); }

bool UIFormItem::EnterKeyFocus() { return SetFocus(false, 1, false); }

// An arrow key changes nothing by default, so the answer is simply whether the item holds focus
// now.
bool UIFormItem::ArrowKeyFocus(int) { return GetFocus(); }

bool UIFormItem::ProcessKeyDown(int) { return false; }

bool UIFormItem::GetOverlayState() { return false; }

std::vector<ImRect> UIFormItem::GetOverlayRects() { return {}; }

void UIFormItem::DrawOverlay(float, float) {}

void UIFormItem::SetCollapse(bool collapseItem) { collapse = collapseItem; }

// Reports the wheel step as not consumed, leaving it to the caller.
bool UIFormItem::ScrollChange(float, float, float) { return false; }

} // namespace UILib
