// Text measurement and drawing in the fonts of ImGui's font list: aligned and
// clipped, translucent, scaled, rotated, underlined and per-glyph multi-line.
//
// Text is a byte string: every byte is one character, measured with the
// font's advance table (bytes of 0x80 and above take the fallback advance).
// Line breaks are "\n", "\r\n" (one break) and a lone "\r". A font is its index
// in ImGui::GetIO().Fonts->Fonts; a drawing scale is written to ImFont::Scale
// (at least 0.00001) around one draw and reset to 1 afterwards. Colours are
// 0xRRGGBB with a separate alpha from 0 to 1; angles are radians, positive
// turns clockwise on screen, about a global pivot.
//
// Alignment places a block of size (w, h) at max(Min, Min + (size - (w, h)) *
// align) per axis, so a text larger than its rectangle starts at Min; the
// rectangle is also the clip rectangle once the text reaches its far edges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// ---- Measuring (pixels; at scale 1 unless a scale is given) ----

float UIGetFontHeight(int font);
float UIGetFontHeight(int font, float scale);
// Width of the widest line; 0 for an empty text.
float UIGetTextWidth(const std::string& text, int font);
float UIGetTextWidth(const std::string& text, int font, float scale);
// min(UIGetTextWidth(text, font, scale), most), reading the text no further
// than the first line that passes most: what a box of width most shows of
// a text of megabytes costs no more than the box.
float UIGetTextWidthUpTo(std::string_view text, int font, float scale, float most);
// 1 plus the number of line breaks; a trailing break counts the empty line after it.
int UIGetTextNbLines(const std::string& text);
float UIGetTextHeight(const std::string& text, int font);
float UIGetTextHeight(const std::string& text, int font, float scale);
// Width and height in one pass. Unlike UIGetTextWidth, a line that follows a
// break starts with the break's own advance ("\r\n" adds the advance of "\r"
// to the line it ends), which is how the cell editors lay out their carets.
glm::vec2 UIGetTextDim(const std::string& text, int font);
glm::vec2 UIGetTextDim(const std::string& text, int font, float scale);
// True as soon as the sum of advance * scale over the bytes exceeds width.
bool UITextIsWider(const std::string& text, int font, float width, float scale);

// ---- What a box shows of a text ----

// The narrowest advance of any glyph of the font (pixels at scale 1, at
// least half a pixel), kept per font once found.
float UINarrowestAdvance(const ImFont* font);
// The first bytes of text that a box of width x height can show when no
// character is narrower than narrowest and no line lower than lineHeight:
// one line more than the box is high, each of as many four-byte characters
// as the width holds and two more. Drawing or laying out only these costs
// what the box shows, whatever the text holds; the stretch never ends inside
// a UTF-8 sequence. The whole text when it is no longer.
size_t UIShownTextBytes(std::string_view text, float width, float height, float narrowest, float lineHeight);

// ---- Aligned text (x, y, w, h window-local; ImRect global) ----

void UIAddTextString(float x, float y, float w, float h, std::string text, int color, glm::vec2 align);
void UIAddGlobalText(float x, float y, float w, float h, const std::string& text, int color, glm::vec2 align);
void UIAddTextWithFont(float x, float y, float w, float h, const std::string& text, int color, int font,
                       glm::vec2 align);
void UIAddTextWithFont(float x, float y, float w, float h, const std::string& text, int color, int font,
                       glm::vec2 align, float scale);
void UIAddTextBB(ImRect rect, const std::string& text, int color, glm::vec2 align);
void UIAddTextBBAngle(ImRect rect, const std::string& text, int color, glm::vec2 align, glm::vec2 pivot, float angle);
void UIAddTextWithFontBB(ImRect rect, const std::string& text, int color, int font, glm::vec2 align);
void UIAddTextWithFontBB(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float scale);
void UIAddTextWithFontBBAngle(ImRect rect, const std::string& text, int color, int font, glm::vec2 align,
                              float scale, glm::vec2 pivot, float angle);
void UIAddAlphaTextBB(ImRect rect, const std::string& text, int color, float alpha, glm::vec2 align);
void UIAddAlphaTextBBAngle(ImRect rect, const std::string& text, int color, float alpha, glm::vec2 align,
                           glm::vec2 pivot, float angle);
void UIAddAlphaTextWithFontBB(ImRect rect, const std::string& text, int color, float alpha, int font,
                              glm::vec2 align);
void UIAddAlphaTextWithFontBB(ImRect rect, const std::string& text, int color, float alpha, int font,
                              glm::vec2 align, float scale);
void UIAddAlphaTextWithFontBBAngle(ImRect rect, const std::string& text, int color, float alpha, int font,
                                   glm::vec2 align, float scale, glm::vec2 pivot, float angle);

// ---- Underlines: only the line, under the block the matching text call draws ----

void UIAddTextUnderline(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float thickness);
void UIAddTextUnderline(ImRect rect, const std::string& text, int color, int font, glm::vec2 align, float thickness,
                        float scale);
void UIAddTextUnderlineAngled(ImRect rect, const std::string& text, int color, int font, glm::vec2 align,
                              float thickness, float scale, glm::vec2 pivot, float angle);
void UIAddAlphaTextUnderline(ImRect rect, const std::string& text, int color, float alpha, int font, glm::vec2 align,
                             float thickness);
void UIAddAlphaTextUnderline(ImRect rect, const std::string& text, int color, float alpha, int font, glm::vec2 align,
                             float thickness, float scale);
void UIAddAlphaTextUnderlineAngled(ImRect rect, const std::string& text, int color, float alpha, int font,
                                   glm::vec2 align, float thickness, float scale, glm::vec2 pivot, float angle);

// ---- Glyph by glyph ----

// Each line aligned on its own inside rect, without clipping and without the
// clamp to Min. A trailing line without width is not a line here, so "ab\n"
// is one centred line although UIGetTextNbLines counts two. Only what the
// current clip rectangle can show of a long text is drawn, from its start.
void UIMultiLineTextBB(ImRect rect, std::string_view text, int color, float alpha, int font, glm::vec2 align,
                       bool underline, float scale);
void UIMultiLineTextBBAngled(ImRect rect, std::string_view text, int color, float alpha, int font,
                             glm::vec2 align, bool underline, float scale, glm::vec2 pivot, float angle);
// The first four characters of the value printed with six decimals, in the
// current font and text colour.
void UIAddTextFloat(float x, float y, float w, float h, const float* value, glm::vec2 align);
// One glyph quad at pos in the font at its current Scale; codes 0, 9, 10, 13
// and 32 draw nothing. No pixel rounding, no display offset.
void UIRenderChar(uint16_t c, ImVec2 pos, uint32_t color, ImFont* font);

// Rotates the vertices that the current window's draw list gained since
// firstVertex about pivot by angle.
void UIRotateVerticesSince(int firstVertex, glm::vec2 pivot, float angle);

} // namespace UILib
