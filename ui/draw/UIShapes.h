// Filled and outlined shapes of the UI: rectangles (rounded, rotated,
// multi-coloured, cut out, bordered, gradient), circles, triangles, chevrons
// and arrow lines, plus rectangle equality and font choice by pixel size.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// ImRect arguments are global (except UIDrawBBLocalOutline); x, y, w, h and
// centre arguments are local unless the name says Global. Colours are
// 0xRRGGBB; functions without an alpha draw opaque.

// Corner string ("1111" all, "1010" right-hand, "0101" left-hand, "1100"
// bottom) to a corner mask; a character other than '0'/'1' among the first
// four throws std::invalid_argument.
int UICornerStringMask(const std::string& corners);

void UIDrawBB(const ImRect& r, int color);
void UIDrawAlphaBB(const ImRect& r, int color, float alpha);
void UIDrawRoundBB(const ImRect& r, int color, float rounding);
void UIDrawAlphaRoundBB(const ImRect& r, int color, float alpha, float rounding);
void UIDrawAlphaRoundCornerBB(const ImRect& r, int color, float alpha, float rounding, const std::string& corners);
void UIDrawBBOutline(const ImRect& r, int color, float thickness);
void UIDrawBBLocalOutline(const ImRect& r, int color, float thickness);
void UIDrawAlphaBBOutline(const ImRect& r, int color, float thickness, float alpha);
void UIDrawRoundBBOutline(const ImRect& r, int color, float rounding, float thickness);
void UIDrawRoundBBOutlineCorner(const ImRect& r, int color, float rounding, float thickness,
                                const std::string& corners);
// Rotated about pivot (global) by angle radians; positive turns clockwise on screen.
void UIDrawAlphaBBRotated(const ImRect& r, int color, float alpha, glm::vec2 pivot, float angle);
void UIDrawAlphaRoundBBRotated(const ImRect& r, int color, float alpha, float rounding, glm::vec2 pivot, float angle);
void UIDrawRoundBBOutlineRotated(const ImRect& r, int color, float rounding, float thickness, glm::vec2 pivot,
                                 float angle);
// Corner colours and alphas in the order top-left, top-right, bottom-right, bottom-left.
void UIDrawMultiColorBB(const ImRect& r, std::vector<int> colors, std::vector<float> alphas);
// The part of r outside cutout; nothing outside r is painted.
void UIDrawAlphaBBWithCutout(const ImRect& r, int color, float alpha, const ImRect& cutout);

void UIAddRect(float x, float y, float w, float h, int color, bool filled, float thickness);
void UIAddRectAlpha(float x, float y, float w, float h, int color, bool filled, float thickness, float alpha);
void UIAddRoundRect(float x, float y, float w, float h, int color, bool filled, float thickness, float rounding);
void UIAddRoundRect(float x, float y, float w, float h, int color, bool filled, float thickness, float rounding,
                    int cornerMask);
void UIAddAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled, float thickness,
                         float rounding);
void UIAddAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled, float thickness,
                         float rounding, int cornerMask);
void UIAddGlobalAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled,
                               float thickness, float rounding, int cornerMask);
void UIAddRoundCornerRect(float x, float y, float w, float h, int color, bool filled, float thickness,
                          float rounding, const std::string& corners);
void UIAddBorderRect(float x, float y, float w, float h, int fillColor, int borderColor, float thickness);
// Opaque to transparent: top to bottom when vertical, else left to right.
void UIAddGradientFade(float x, float y, float w, float h, int color, bool vertical);
void UIAddGradientRect(float x, float y, float w, float h, int first, int second, bool vertical);

void UIAddCircle(float x, float y, float radius, int color, bool filled, float thickness, int segments);
void UIAddGlobalCircle(float x, float y, float radius, int color, bool filled, float thickness, int segments);
void UIAddAlphaCircle(float x, float y, float radius, int color, bool filled, float alpha, float thickness,
                      int segments);
void UIAddGlobalCircleAlpha(float x, float y, float radius, int color, bool filled, float alpha, float thickness,
                            int segments);
void UICircleGlobal(ImVec2 centre, float radius, int color, bool filled, float thickness, int segments);

// Equilateral triangles inscribed in the circle of radius about (x, y):
// pointing right (left for Flip), or down when down is set.
void UIAddTriangle(float x, float y, float radius, bool down, int color);
void UIAddFlipTriangle(float x, float y, float radius, bool down, int color);
void UIAddTriangleGlobal(float x, float y, float radius, bool down, int color);
// Isosceles triangle in a base x height box centred on centre, pointing by
// letter 'd', 'l', 'r' (any case) or up for anything else.
void UIAddTriangleGlobal(glm::vec2 centre, float base, float height, char direction, int color);
void UIAddTriangleGlobalAlpha(glm::vec2 centre, float base, float height, char direction, int color, float alpha);

void UIAddChevronLeft(const ImRect& r, int color, float alpha, float thickness);
void UIAddChevronRight(const ImRect& r, int color, float alpha, float thickness);
// A banner whose ends point out (positive amount) or are notched in (negative).
void UIAddChevron(const ImRect& r, int color, float alpha, float left, float right);
void UIAddArrowLine(float x1, float y1, float x2, float y2, int color, float thickness, float headWidth,
                    float headLength);

// Exact equality of all four coordinates.
bool BBIsSame(const ImRect& a, const ImRect& b);
// Font list entry and scale for text of size pixels (style 1 the second family).
void UIGetFontIndAndScale(int style, float size, int base, int& fontIndex, float& scale);

} // namespace UILib
