// Text measurement and drawing over ImGui's font tables and text renderer.
#include "ui/draw/UILibText.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/basics/Utf8.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILines.h"

namespace UILib {

namespace {

constexpr float kMinScale = 0.00001f;

// A font index the atlas does not hold (a stored or computed index from
// another set of fonts) draws with the first font rather than reading past
// the list.
ImFont* FontAt(int font)
{
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    return font >= 0 && font < fonts.Size ? fonts[font] : fonts[0];
}

// Advance of one byte: ASCII from the advance table, everything else the fallback.
inline float Advance(const ImFont* f, unsigned char b)
{
    return (b < 0x80 && int(b) < f->IndexAdvanceX.Size) ? f->IndexAdvanceX[b] : f->FallbackAdvanceX;
}

// The glyph drawn for the character at text[i] and its unscaled advance; i
// moves to the character's last byte. A UTF-8 sequence is one glyph; a byte
// of 0x80 or more that starts none is the fallback, widened with its sign.
uint16_t GlyphAt(const ImFont* f, std::string_view text, size_t& i, float& advance)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    const char32_t code = c < 0x80 ? char32_t(c) : SLib::Utf8Decode(text, i, length);
    if (c < 0x80 || length == 1) {
        advance = Advance(f, c);
        return static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
    }
    i += length - 1;
    const unsigned glyph = code <= 0xFFFF ? unsigned(code) : unsigned(SLib::kUtf8Replacement);
    advance = int(glyph) < f->IndexAdvanceX.Size ? f->IndexAdvanceX[int(glyph)] : f->FallbackAdvanceX;
    return uint16_t(glyph);
}

// Pushes a font (and its scale) for one draw; the destructor restores both.
class FontScope {
public:
    FontScope(int font, float scale, bool scaled)
    {
        if (font < 0)
            return;
        font_ = FontAt(font);
        scaled_ = scaled;
        if (scaled_)
            font_->Scale = std::max(scale, kMinScale);
        ImGui::PushFont(font_);
    }
    ~FontScope()
    {
        if (!font_)
            return;
        ImGui::PopFont();
        if (scaled_)
            font_->Scale = 1.0f;
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    ImFont* font_ = nullptr;
    bool scaled_ = false;
};

// The bytes of text drawn in r that can show: a text larger than r starts
// at r's corner and is clipped to r, so a longer one shows no more than its
// first bytes, whatever its alignment.
size_t ShownBytesIn(const ImRect& r, const std::string& text, const ImFont* f, float scale)
{
    const float s = std::max(scale, kMinScale);
    return UIShownTextBytes(text, r.GetWidth(), r.GetHeight(), UINarrowestAdvance(f) * s, f->FontSize * s);
}

// The one aligned-text path: font -1 draws in the current font, scaled false
// leaves the font's Scale alone. Only the bytes that can show are drawn
// (a turned text is clipped before it is turned).
void DrawAligned(const ImRect& r, const std::string& fullText, ImU32 color, glm::vec2 align, int font, float scale,
                 bool scaled)
{
    if (fullText.empty())
        return;
    const ImFont* measured = font < 0 ? ImGui::GetFont() : FontAt(font);
    const float drawScale = font < 0 || !scaled ? (measured ? measured->Scale : 1.0f) : scale;
    const size_t shownBytes =
        measured ? ShownBytesIn(r, fullText, measured, drawScale) : fullText.size();
    std::string cut;
    if (shownBytes < fullText.size())
        cut.assign(fullText, 0, shownBytes);
    const std::string& text = shownBytes < fullText.size() ? cut : fullText;
    // ImGui's decoder takes a malformed lead byte (a Latin-1 letter of an
    // imported file) with the one to three bytes after it, so "M\xE1laga"
    // would show as "M?ga": such a text is drawn with one fallback per
    // malformed byte and every other character kept.
    std::string mended;
    const std::string* shown = &text;
    if (!SLib::Utf8WellFormed(text)) {
        mended = SLib::Utf8Mended(text);
        shown = &mended;
    }
    FontScope scope(font, scale, scaled);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), r.Min, r.Max, shown->data(),
                               shown->data() + shown->size(), nullptr, ImVec2(align.x, align.y), nullptr);
    ImGui::PopStyleColor();
}

void DrawAlignedAngled(const ImRect& r, const std::string& text, ImU32 color, glm::vec2 align, int font, float scale,
                       bool scaled, glm::vec2 pivot, float angle)
{
    if (text.empty())
        return;
    const int first = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    DrawAligned(r, text, color, align, font, scale, scaled);
    UIRotateVerticesSince(first, pivot, angle);
}

// Top-left corner of a block of the given size aligned in r, never before Min.
glm::vec2 AlignedOrigin(const ImRect& r, glm::vec2 size, glm::vec2 align)
{
    glm::vec2 p(r.Min.x, r.Min.y);
    if (align.x > 0.0f)
        p.x = std::max(p.x, p.x + (r.Max.x - r.Min.x - size.x) * align.x);
    if (align.y > 0.0f)
        p.y = std::max(p.y, p.y + (r.Max.y - r.Min.y - size.y) * align.y);
    return p;
}

// Underlines draw only the line: from (x - 1, y + h) to (x - 1 + w, y + h) of
// the aligned block. A negative alpha draws opaque; rotate turns it about pivot.
void DrawUnderline(const ImRect& r, const std::string& text, int color, float alpha, int font, glm::vec2 align,
                   float thickness, float scale, bool rotate, glm::vec2 pivot, float angle)
{
    // Under what the text call draws: a text longer than r shows is measured
    // as far as it shows, which is already wider or higher than r.
    const size_t shown = ShownBytesIn(r, text, FontAt(font), scale);
    const glm::vec2 size =
        shown < text.size() ? UIGetTextDim(text.substr(0, shown), font, scale) : UIGetTextDim(text, font, scale);
    const glm::vec2 p = AlignedOrigin(r, size, align);
    const float x0 = p.x - 1.0f, x1 = p.x - 1.0f + size.x, y = p.y + size.y;
    if (rotate && alpha < 0.0f)
        UIAddGlobalLineAngled(x0, y, x1, y, color, thickness, pivot, angle);
    else if (rotate)
        UIAddGlobalLineAngledAlpha(x0, y, x1, y, color, thickness, pivot, angle, alpha);
    else if (alpha < 0.0f)
        UIAddGlobalLine(x0, y, x1, y, color, thickness);
    else
        UIAddGlobalLineAlpha(x0, y, x1, y, color, thickness, alpha);
}

} // namespace

// ---- Measuring ----

float UIGetFontHeight(int font) { return FontAt(font)->FontSize; }

float UIGetFontHeight(int font, float scale) { return FontAt(font)->FontSize * scale; }

float UIGetTextWidth(const std::string& text, int font) { return UIGetTextWidthUpTo(text, font, 1.0f, FLT_MAX); }

float UIGetTextWidth(const std::string& text, int font, float scale) { return UIGetTextWidth(text, font) * scale; }

float UIGetTextWidthUpTo(std::string_view text, int font, float scale, float most)
{
    const ImFont* f = FontAt(font);
    const float limit = scale > 0.0f ? most / scale : FLT_MAX;
    float widest = 0.0f, line = 0.0f;
    const size_t n = text.size();
    for (size_t i = 0; i < n && line <= limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            widest = std::max(widest, line);
            line = 0.0f;
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
        } else {
            line += Advance(f, c);
        }
    }
    return std::min(std::max(widest, line) * scale, most);
}

int UIGetTextNbLines(const std::string& text)
{
    int lines = 1;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            ++lines;
        } else if (text[i] == '\r') {
            ++lines;
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
        }
    }
    return lines;
}

float UIGetTextHeight(const std::string& text, int font) { return FontAt(font)->FontSize * UIGetTextNbLines(text); }

float UIGetTextHeight(const std::string& text, int font, float scale) { return UIGetTextHeight(text, font) * scale; }

glm::vec2 UIGetTextDim(const std::string& text, int font)
{
    const ImFont* f = FontAt(font);
    float widest = 0.0f, line = 0.0f;
    int lines = 1;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = Advance(f, '\n');
            ++lines;
        } else if (c == '\r') {
            ++lines;
            if (i + 1 < n && text[i + 1] == '\n') {
                widest = std::max(widest, line + Advance(f, '\r'));
                line = Advance(f, '\n');
                ++i;
            } else {
                widest = std::max(widest, line);
                line = Advance(f, '\r');
            }
        } else {
            line += Advance(f, c);
        }
    }
    return glm::vec2(std::max(widest, line), f->FontSize * lines);
}

glm::vec2 UIGetTextDim(const std::string& text, int font, float scale) { return UIGetTextDim(text, font) * scale; }

bool UITextIsWider(const std::string& text, int font, float width, float scale)
{
    const ImFont* f = FontAt(font);
    float sum = 0.0f;
    for (const char c : text) {
        sum += Advance(f, static_cast<unsigned char>(c)) * scale;
        if (sum > width)
            return true;
    }
    return false;
}

// ---- What a box shows of a text ----

float UINarrowestAdvance(const ImFont* font)
{
    if (!font)
        return 0.5f;
    // The advance table does not change once the atlas is built; a rebuilt
    // one of another size is measured again.
    struct Known {
        int size = -1;
        float narrowest = 0.5f;
    };
    static std::unordered_map<const ImFont*, Known> known;
    Known& k = known[font];
    if (k.size != font->IndexAdvanceX.Size) {
        float narrowest = font->FallbackAdvanceX > 0.0f ? font->FallbackAdvanceX : FLT_MAX;
        for (const float a : font->IndexAdvanceX)
            if (a > 0.0f)
                narrowest = std::min(narrowest, a);
        k.size = font->IndexAdvanceX.Size;
        k.narrowest = std::max(0.5f, narrowest == FLT_MAX ? 0.5f : narrowest);
    }
    return k.narrowest;
}

size_t UIShownTextBytes(std::string_view text, float width, float height, float narrowest, float lineHeight)
{
    // A size that is not finite is an empty box's (NaN would take the
    // whole text, and infinity the whole text and then some).
    const auto extent = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
    const double across = std::ceil(double(extent(width)) / double(std::max(narrowest, 0.001f))) + 2.0;
    const double down = std::ceil(double(extent(height)) / double(std::max(lineHeight, 0.001f))) + 1.0;
    const double bound = 4.0 * across * down;
    if (!(bound < double(text.size())))
        return text.size();
    size_t n = size_t(bound);
    // Back to the start of the character the bound falls in.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
        --n;
    return n;
}

// ---- Aligned text ----

void UIAddTextString(float x, float y, float w, float h, std::string text, int color, glm::vec2 align)
{
    DrawAligned(GetGlobalBB(x, y, w, h), text, Cl(color), align, -1, 1.0f, false);
}

void UIAddGlobalText(float x, float y, float w, float h, const std::string& text, int color, glm::vec2 align)
{
    DrawAligned(GetBB(x, y, w, h), text, Cl(color), align, -1, 1.0f, false);
}

void UIAddTextWithFont(float x, float y, float w, float h, const std::string& text, int color, int font,
                       glm::vec2 align)
{
    DrawAligned(GetGlobalBB(x, y, w, h), text, Cl(color), align, font, 1.0f, false);
}

void UIAddTextWithFont(float x, float y, float w, float h, const std::string& text, int color, int font,
                       glm::vec2 align, float scale)
{
    DrawAligned(GetGlobalBB(x, y, w, h), text, Cl(color), align, font, scale, true);
}

void UIAddTextBB(ImRect rect, const std::string& text, int color, glm::vec2 align)
{
    DrawAligned(rect, text, Cl(color), align, -1, 1.0f, false);
}

void UIAddTextBBAngle(ImRect rect, const std::string& text, int color, glm::vec2 align, glm::vec2 pivot, float angle)
{
    DrawAlignedAngled(rect, text, Cl(color), align, -1, 1.0f, false, pivot, angle);
}

void UIAddTextWithFontBB(ImRect rect, const std::string& text, int color, int font, glm::vec2 align)
{
    DrawAligned(rect, text, Cl(color), align, font, 1.0f, false);
}

void UIAddTextWithFontBB(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float scale)
{
    DrawAligned(rect, text, Cl(color), align, font, scale, true);
}

void UIAddTextWithFontBBAngle(ImRect rect, const std::string& text, int color, int font, glm::vec2 align,
                              float scale, glm::vec2 pivot, float angle)
{
    DrawAlignedAngled(rect, text, Cl(color), align, font, scale, true, pivot, angle);
}

void UIAddAlphaTextBB(ImRect rect, const std::string& text, int color, float alpha, glm::vec2 align)
{
    DrawAligned(rect, text, ClWithAlpha(color, alpha), align, -1, 1.0f, false);
}

void UIAddAlphaTextBBAngle(ImRect rect, const std::string& text, int color, float alpha, glm::vec2 align,
                           glm::vec2 pivot, float angle)
{
    DrawAlignedAngled(rect, text, ClWithAlpha(color, alpha), align, -1, 1.0f, false, pivot, angle);
}

void UIAddAlphaTextWithFontBB(ImRect rect, const std::string& text, int color, float alpha, int font,
                              glm::vec2 align)
{
    DrawAligned(rect, text, ClWithAlpha(color, alpha), align, font, 1.0f, false);
}

void UIAddAlphaTextWithFontBB(ImRect rect, const std::string& text, int color, float alpha, int font,
                              glm::vec2 align, float scale)
{
    DrawAligned(rect, text, ClWithAlpha(color, alpha), align, font, scale, true);
}

void UIAddAlphaTextWithFontBBAngle(ImRect rect, const std::string& text, int color, float alpha, int font,
                                   glm::vec2 align, float scale, glm::vec2 pivot, float angle)
{
    DrawAlignedAngled(rect, text, ClWithAlpha(color, alpha), align, font, scale, true, pivot, angle);
}

// ---- Underlines ----

void UIAddTextUnderline(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float thickness)
{
    DrawUnderline(rect, text, color, -1.0f, font, align, thickness, 1.0f, false, {}, 0.0f);
}

void UIAddTextUnderline(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float thickness,
                        float scale)
{
    DrawUnderline(rect, text, color, -1.0f, font, align, thickness, scale, false, {}, 0.0f);
}

void UIAddTextUnderlineAngled(ImRect rect, const std::string& text, int color, int font, glm::vec2 align,
                              float thickness, float scale, glm::vec2 pivot, float angle)
{
    DrawUnderline(rect, text, color, -1.0f, font, align, thickness, scale, true, pivot, angle);
}

void UIAddAlphaTextUnderline(ImRect rect, const std::string& text, int color, float alpha, int font, glm::vec2 align,
                             float thickness)
{
    DrawUnderline(rect, text, color, alpha, font, align, thickness, 1.0f, false, {}, 0.0f);
}

void UIAddAlphaTextUnderline(ImRect rect, const std::string& text, int color, float alpha, int font, glm::vec2 align,
                             float thickness, float scale)
{
    DrawUnderline(rect, text, color, alpha, font, align, thickness, scale, false, {}, 0.0f);
}

void UIAddAlphaTextUnderlineAngled(ImRect rect, const std::string& text, int color, float alpha, int font,
                                   glm::vec2 align, float thickness, float scale, glm::vec2 pivot, float angle)
{
    DrawUnderline(rect, text, color, alpha, font, align, thickness, scale, true, pivot, angle);
}

// ---- Glyph by glyph ----

namespace {

// Draws the lines of text as UIMultiLineTextBB does, as far as reach (pixels
// right of and below rect's corner) can show: a longer text is drawn from its
// start, its cut line from rect's left and, when more than one line shows,
// from rect's top, so a cell of megabytes costs a frame what its box shows.
// Glyphs that start right of stop.x or below stop.y draw nothing.
void DrawLines(ImRect rect, std::string_view whole, int color, float alpha, int font, glm::vec2 align,
               bool underline, float scale, ImVec2 reach, ImVec2 stop)
{
    ImFont* f = FontAt(font);
    f->Scale = std::max(scale, kMinScale);
    const float s = f->Scale;
    const float lineHeight = f->FontSize * s;
    const std::string_view text = whole.substr(
        0, UIShownTextBytes(whole, std::max(reach.x, rect.GetWidth()), std::max(reach.y, rect.GetHeight()),
                            UINarrowestAdvance(f) * s, lineHeight));
    const bool cut = text.size() < whole.size();

    // Line widths, kept between calls: this runs for every label of a chart.
    static std::vector<float> widths;
    widths.clear();
    const size_t n = text.size();
    float line = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            widths.push_back(line);
            line = 0.0f;
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
        } else {
            float advance = 0.0f;
            GlyphAt(f, text, i, advance);
            line += advance * s;
        }
    }
    if (line > 0.0f || cut)
        widths.push_back(line);
    if (widths.empty()) {
        f->Scale = 1.0f;
        return;
    }
    if (cut && widths.size() > 1)
        align.y = 0.0f;

    const ImU32 col = ClWithAlpha(color, alpha);
    size_t current = 0;
    const auto lineX = [&](size_t l) {
        return cut && l + 1 == widths.size() ? rect.Min.x : rect.Min.x + (rect.Max.x - rect.Min.x - widths[l]) * align.x;
    };
    float y = rect.Min.y + (rect.Max.y - rect.Min.y - float(widths.size()) * lineHeight) * align.y;
    float x = lineX(0);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            if (++current >= widths.size())
                break;
            x = lineX(current);
            y += lineHeight;
            if (y > stop.y)
                break;
            continue;
        }
        if (x > stop.x) {
            // On to the line's break, which the next turn reads.
            const size_t next = text.find_first_of("\r\n", i);
            if (next == std::string_view::npos)
                break;
            i = next - 1;
            continue;
        }
        float advance = 0.0f;
        UIRenderChar(GlyphAt(f, text, i, advance), ImVec2(x, y), col, f);
        advance *= s;
        if (underline) {
            const float uy = y + 0.94f * lineHeight;
            UIAddGlobalLineAlpha(x, uy, x + advance, uy, color, 0.059f * lineHeight, alpha);
        }
        x += advance;
    }
    f->Scale = 1.0f;
}

ImRect CurrentClip()
{
    const ImDrawList* dl = ImGui::GetWindowDrawList();
    return ImRect(dl->GetClipRectMin(), dl->GetClipRectMax());
}

} // namespace

void UIMultiLineTextBB(ImRect rect, std::string_view text, int color, float alpha, int font, glm::vec2 align,
                       bool underline, float scale)
{
    if (text.empty())
        return;
    // The text is not clipped to rect, but nothing shows past the clip.
    const ImRect clip = CurrentClip();
    DrawLines(rect, text, color, alpha, font, align, underline, scale,
              ImVec2(clip.Max.x - rect.Min.x, clip.Max.y - rect.Min.y), clip.Max);
}

void UIMultiLineTextBBAngled(ImRect rect, std::string_view text, int color, float alpha, int font,
                             glm::vec2 align, bool underline, float scale, glm::vec2 pivot, float angle)
{
    if (text.empty())
        return;
    // Turned, the text still starts at rect's corner turned about pivot: what
    // shows lies no farther from that corner than the clip's far corner.
    const ImRect clip = CurrentClip();
    const float c = std::cos(angle), sn = std::sin(angle);
    const float dx = rect.Min.x - pivot.x, dy = rect.Min.y - pivot.y;
    const ImVec2 corner(pivot.x + c * dx - sn * dy, pivot.y + sn * dx + c * dy);
    float reach = 0.0f;
    for (const ImVec2& p : {clip.Min, clip.Max, ImVec2(clip.Min.x, clip.Max.y), ImVec2(clip.Max.x, clip.Min.y)})
        reach = std::max(reach, std::hypot(p.x - corner.x, p.y - corner.y));
    const int first = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    DrawLines(rect, text, color, alpha, font, align, underline, scale, ImVec2(reach, reach), ImVec2(FLT_MAX, FLT_MAX));
    UIRotateVerticesSince(first, pivot, angle);
}

void UIAddTextFloat(float x, float y, float w, float h, const float* value, glm::vec2 align)
{
    // Six decimals as "%f" would print them, without the locale; only the
    // first four characters are shown.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof(buffer), *value, std::chars_format::fixed, 6);
    const size_t length = std::min<size_t>(4, res.ec == std::errc() ? size_t(res.ptr - buffer) : 0);
    if (length == 0)
        return;
    const ImRect r = GetGlobalBB(x, y, w, h);
    ImGui::RenderTextClipped(r.Min, r.Max, buffer, buffer + length, nullptr, ImVec2(align.x, align.y));
}

void UIRenderChar(uint16_t c, ImVec2 pos, uint32_t color, ImFont* font)
{
    if (c == 0 || c == 9 || c == 10 || c == 13 || c == 32)
        return;
    const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
    if (!glyph)
        return;
    const float s = font->Scale;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PrimReserve(6, 4);
    dl->PrimRectUV(ImVec2(pos.x + glyph->X0 * s, pos.y + glyph->Y0 * s),
                   ImVec2(pos.x + glyph->X1 * s, pos.y + glyph->Y1 * s), ImVec2(glyph->U0, glyph->V0),
                   ImVec2(glyph->U1, glyph->V1), color);
}

void UIRotateVerticesSince(int firstVertex, glm::vec2 pivot, float angle)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i) {
        ImVec2& point = dl->VtxBuffer[i].pos;
        const glm::vec2 r = pivot + UIRotate(glm::vec2(point.x, point.y) - pivot, c, s);
        point = ImVec2(r.x, r.y);
    }
}

} // namespace UILib
