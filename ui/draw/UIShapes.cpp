// Filled and outlined shapes, drawn through ImGui's draw list and the vertex primitives.
#include "ui/draw/UIShapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "ui/context/DisplayStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIPrimitives.h"

namespace UILib {

namespace {

ImDrawList* DL() { return ImGui::GetWindowDrawList(); }

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// Turns a window-local corner and size into a rectangle in screen coordinates.
ImRect LocalBox(float x, float y, float w, float h)
{
    const glm::vec2 o = UIWindowPos();
    return ImRect(x + o.x, y + o.y, x + o.x + w, y + o.y + h);
}

// Shared by the UIAdd rectangle functions. thickness has no effect on a filled rectangle.
void Rect(const ImRect& r, ImU32 col, bool filled, float thickness, float rounding, ImDrawFlags flags)
{
    if (filled)
        DL()->AddRectFilled(r.Min, r.Max, col, rounding, flags);
    else
        DL()->AddRect(r.Min, r.Max, col, rounding, flags, thickness);
}

// c is in screen coordinates. A segment count of 0 lets ImGui choose one from the radius, and
// thickness matters only for the outline.
void Circle(glm::vec2 c, float radius, ImU32 col, bool filled, float thickness, int segments)
{
    if (filled)
        DL()->AddCircleFilled(V(c), radius, col, segments);
    else
        DL()->AddCircle(V(c), radius, col, segments, thickness);
}

// Vertices at the given angles (degrees, y down) on the circle about c.
void InscribedTriangle(glm::vec2 c, float radius, float a0, float a1, float a2, ImU32 col)
{
    // With y pointing down, 0 degrees is right of the centre and 90 degrees below it.
    auto at = [&](float deg) {
        const float a = deg * 3.14159265358979f / 180.0f;
        return ImVec2(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
    };
    DL()->AddTriangleFilled(at(a0), at(a1), at(a2), col);
}

// c is the middle of the triangle's bounding box, not its centroid. height runs along the pointing
// direction and base across it: base 10 and height 6 pointing 'r' from (0, 0) gives (-3, -5), (3,
// 0), (-3, 5).
void BoxTriangle(glm::vec2 c, float base, float height, char direction, ImU32 col)
{
    const float b = base / 2.0f, h = height / 2.0f;
    ImVec2 p[3];
    // The cast to unsigned char is required because tolower is undefined for negative values other
    // than EOF. Letters are matched in either case, and any character other than d, l or r points
    // up.
    switch (std::tolower(static_cast<unsigned char>(direction))) {
    case 'd':
        p[0] = {c.x - b, c.y - h}, p[1] = {c.x + b, c.y - h}, p[2] = {c.x, c.y + h};
        break;
    case 'l':
        p[0] = {c.x - h, c.y}, p[1] = {c.x + h, c.y - b}, p[2] = {c.x + h, c.y + b};
        break;
    case 'r':
        p[0] = {c.x - h, c.y - b}, p[1] = {c.x + h, c.y}, p[2] = {c.x - h, c.y + b};
        break;
    default:
        p[0] = {c.x - b, c.y + h}, p[1] = {c.x, c.y - h}, p[2] = {c.x + b, c.y + h};
        break;
    }
    DL()->AddTriangleFilled(p[0], p[1], p[2], col);
}

} // namespace

// Only the first four characters are checked, so anything after them is ignored here, and a
// shorter or empty string passes. Any other character among them throws std::invalid_argument,
// which the drawing functions that take a corner string let through.
int UICornerStringMask(const std::string& corners)
{
    for (size_t i = 0; i < corners.size() && i < 4; ++i)
        if (corners[i] != '0' && corners[i] != '1')
            throw std::invalid_argument("bitset::_M_copy_from_ptr");
    return UICornerMaskFromString(corners);
}

void UIDrawBB(const ImRect& r, int color) { DL()->AddRectFilled(r.Min, r.Max, Cl(color)); }

void UIDrawAlphaBB(const ImRect& r, int color, float alpha)
{
    DL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(color, alpha));
}

void UIDrawRoundBB(const ImRect& r, int color, float rounding)
{
    DL()->AddRectFilled(r.Min, r.Max, Cl(color), rounding, ImDrawFlags_RoundCornersAll);
}

void UIDrawAlphaRoundBB(const ImRect& r, int color, float alpha, float rounding)
{
    if (alpha <= 0.0f)
        return;
    DL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(color, alpha), rounding, ImDrawFlags_RoundCornersAll);
}

void UIDrawAlphaRoundCornerBB(const ImRect& r, int color, float alpha, float rounding, const std::string& corners)
{
    // Returns before the corner string is read, so an invalid string throws only when something
    // would be drawn.
    if (alpha <= 0.0f)
        return;
    DL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(color, alpha), rounding,
                        UICornerFlags(UICornerStringMask(corners)));
}

void UIDrawBBOutline(const ImRect& r, int color, float thickness)
{
    if (thickness <= 0.0f)
        return;
    DL()->AddRect(r.Min, r.Max, Cl(color), 0.0f, ImDrawFlags_RoundCornersNone, thickness);
}

void UIDrawBBLocalOutline(const ImRect& r, int color, float thickness)
{
    // The thickness test is left to UIDrawBBOutline; here the rectangle is only moved to screen
    // coordinates.
    UIDrawBBOutline(BBToGlobal(r), color, thickness);
}

void UIDrawAlphaBBOutline(const ImRect& r, int color, float thickness, float alpha)
{
    if (thickness <= 0.0f || alpha <= 0.0f)
        return;
    DL()->AddRect(r.Min, r.Max, ClWithAlpha(color, alpha), 0.0f, ImDrawFlags_RoundCornersNone, thickness);
}

void UIDrawRoundBBOutline(const ImRect& r, int color, float rounding, float thickness)
{
    if (thickness <= 0.0f)
        return;
    DL()->AddRect(r.Min, r.Max, Cl(color), rounding, ImDrawFlags_RoundCornersAll, thickness);
}

void UIDrawRoundBBOutlineCorner(const ImRect& r, int color, float rounding, float thickness,
                                const std::string& corners)
{
    // As with the filled form, the corner string is not checked when nothing is drawn.
    if (thickness <= 0.0f)
        return;
    DL()->AddRect(r.Min, r.Max, Cl(color), rounding, UICornerFlags(UICornerStringMask(corners)), thickness);
}

void UIDrawAlphaBBRotated(const ImRect& r, int color, float alpha, glm::vec2 pivot, float angle)
{
    // The rotated shapes share one scheme: note where the vertex buffer ends, draw the upright
    // shape, then turn the vertices added since. Nothing else may be drawn in between, or it would
    // be turned too.
    const int start = DL()->VtxBuffer.Size;
    UIDrawAlphaBB(r, color, alpha);
    UIRotateVerticesSince(start, pivot, angle);
}

void UIDrawAlphaRoundBBRotated(const ImRect& r, int color, float alpha, float rounding, glm::vec2 pivot, float angle)
{
    // With nothing to draw there are no new vertices to turn, so the whole sequence is skipped.
    if (alpha <= 0.0f)
        return;
    const int start = DL()->VtxBuffer.Size;
    UIDrawAlphaRoundBB(r, color, alpha, rounding);
    UIRotateVerticesSince(start, pivot, angle);
}

void UIDrawRoundBBOutlineRotated(const ImRect& r, int color, float rounding, float thickness, glm::vec2 pivot,
                                 float angle)
{
    if (thickness <= 0.0f)
        return;
    const int start = DL()->VtxBuffer.Size;
    UIDrawRoundBBOutline(r, color, rounding, thickness);
    UIRotateVerticesSince(start, pivot, angle);
}

// Both vectors need at least four entries, as they are indexed without a check. The order is top
// left, top right, bottom right, bottom left.
void UIDrawMultiColorBB(const ImRect& r, std::vector<int> colors, std::vector<float> alphas)
{
    DL()->AddRectFilledMultiColor(r.Min, r.Max, ClWithAlpha(colors[0], alphas[0]), ClWithAlpha(colors[1], alphas[1]),
                                  ClWithAlpha(colors[2], alphas[2]), ClWithAlpha(colors[3], alphas[3]));
}

void UIDrawAlphaBBWithCutout(const ImRect& r, int color, float alpha, const ImRect& cut)
{
    const float x0 = r.Min.x, y0 = r.Min.y, x1 = r.Max.x, y1 = r.Max.y;
    const float c0x = cut.Min.x, c0y = cut.Min.y, c1x = cut.Max.x, c1y = cut.Max.y;
    // Without overlap the whole rectangle is drawn. The comparisons are strict, so a cut-out that
    // merely touches an edge counts as outside.
    if (!(y1 > c0y && y0 < c1y && x1 > c0x && x0 < c1x)) {
        DL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(color, alpha));
        return;
    }
    // The cut-out covers the whole rectangle and nothing remains.
    if (x0 >= c0x && y0 >= c0y && x1 <= c1x && y1 <= c1y)
        return;
    // Each flag says that the cut-out reaches or passes that edge. The 0.01 margin also counts a
    // near miss, so strips thinner than that are not drawn.
    const bool left = c0x - x0 < 0.01f, top = c0y - y0 < 0.01f;
    const bool right = c1x - x1 > -0.01f, bottom = c1y - y1 > -0.01f;
    auto box = [&](float a, float b, float c, float d) { UIDrawAlphaBB(ImRect(a, b, c, d), color, alpha); };
    auto poly = [&](std::vector<glm::vec2> p) { UIAddFilledAlphaPolyG(std::move(p), color, alpha); };
    // The strips span the full width or height of the rectangle, the middle pieces just the
    // cut-out's extent. The cases combine them so that they meet without overlapping, since a
    // translucent colour laid twice would look darker.
    const auto topStrip = [&] { box(x0, y0, x1, c0y); };
    const auto bottomStrip = [&] { box(x0, c1y, x1, y1); };
    const auto leftStrip = [&] { box(x0, y0, c0x, y1); };
    const auto rightStrip = [&] { box(c1x, y0, x1, y1); };
    const auto topMiddle = [&] { box(c0x, y0, c1x, c0y); };
    const auto bottomMiddle = [&] { box(c0x, c1y, c1x, y1); };
    const auto leftMiddle = [&] { box(x0, c0y, c0x, c1y); };
    const auto rightMiddle = [&] { box(c1x, c0y, x1, c1y); };
    // One bit per edge reached: left 1, top 2, right 4, bottom 8.
    const int edges = (left ? 1 : 0) | (top ? 2 : 0) | (right ? 4 : 0) | (bottom ? 8 : 0);
    switch (edges) {
    // The cut-out lies strictly inside. For a rectangle from (0, 0) to (10, 10) and a cut-out from
    // (2, 3) to (6, 7) the pieces span x 0 to 2 and 6 to 10 at full height, and x 2 to 6 for y 0
    // to 3 and 7 to 10.
    case 0: leftStrip(), topMiddle(), bottomMiddle(), rightStrip(); break;
    case 1: topStrip(), rightMiddle(), bottomStrip(); break;
    case 4: topStrip(), leftMiddle(), bottomStrip(); break;
    case 2: leftStrip(), bottomMiddle(), rightStrip(); break;
    case 8: leftStrip(), topMiddle(), rightStrip(); break;
    // The cut-out spans the full width, leaving what is above and below it.
    case 1 | 4: topStrip(), bottomStrip(); break;
    case 2 | 8: leftStrip(), rightStrip(); break;
    // A cut-out over one corner leaves an L shape, drawn as a single polygon. Its list must start
    // at the inward corner, from which the whole L is visible, because ImGui fans the fill from
    // the first point. Cutting (0, 0) to (4, 4) out of (0, 0) to (10, 10) starts it at (4, 4).
    case 1 | 2: poly({{c1x, c1y}, {c1x, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, c1y}}); break;
    case 1 | 8: poly({{c1x, c0y}, {x0, c0y}, {x0, y0}, {x1, y0}, {x1, y1}, {c1x, y1}}); break;
    case 4 | 2: poly({{c0x, c1y}, {x1, c1y}, {x1, y1}, {x0, y1}, {x0, y0}, {c0x, y0}}); break;
    case 4 | 8: poly({{c0x, c0y}, {c0x, y1}, {x0, y1}, {x0, y0}, {x1, y0}, {x1, c0y}}); break;
    // With three edges reached a single strip along the fourth remains.
    case 1 | 2 | 4: bottomStrip(); break;
    case 1 | 2 | 8: rightStrip(); break;
    case 1 | 8 | 4: topStrip(); break;
    case 2 | 4 | 8: leftStrip(); break;
    default: break; // all four edges reached: r lies inside the cut-out
    }
}

void UIAddRect(float x, float y, float w, float h, int color, bool filled, float thickness)
{
    Rect(LocalBox(x, y, w, h), Cl(color), filled, thickness, 0.0f, ImDrawFlags_RoundCornersNone);
}

void UIAddRectAlpha(float x, float y, float w, float h, int color, bool filled, float thickness, float alpha)
{
    Rect(LocalBox(x, y, w, h), ClWithAlpha(color, alpha), filled, thickness, 0.0f, ImDrawFlags_RoundCornersNone);
}

void UIAddRoundRect(float x, float y, float w, float h, int color, bool filled, float thickness, float rounding)
{
    Rect(LocalBox(x, y, w, h), Cl(color), filled, thickness, rounding, ImDrawFlags_RoundCornersAll);
}

void UIAddRoundRect(float x, float y, float w, float h, int color, bool filled, float thickness, float rounding,
                    int cornerMask)
{
    Rect(LocalBox(x, y, w, h), Cl(color), filled, thickness, rounding, UICornerFlags(cornerMask));
}

void UIAddAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled, float thickness,
                         float rounding)
{
    Rect(LocalBox(x, y, w, h), ClWithAlpha(color, alpha), filled, thickness, rounding, ImDrawFlags_RoundCornersAll);
}

void UIAddAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled, float thickness,
                         float rounding, int cornerMask)
{
    Rect(LocalBox(x, y, w, h), ClWithAlpha(color, alpha), filled, thickness, rounding, UICornerFlags(cornerMask));
}

void UIAddGlobalAlphaRoundRect(float x, float y, float w, float h, int color, float alpha, bool filled,
                               float thickness, float rounding, int cornerMask)
{
    // x and y are already screen coordinates here, so no window position is added, unlike in the
    // other rectangle functions of this group.
    Rect(ImRect(x, y, x + w, y + h), ClWithAlpha(color, alpha), filled, thickness, rounding,
         UICornerFlags(cornerMask));
}

void UIAddRoundCornerRect(float x, float y, float w, float h, int color, bool filled, float thickness,
                          float rounding, const std::string& corners)
{
    // The corner string is turned into a mask before anything is drawn, so an invalid one throws
    // and leaves the draw list unchanged.
    Rect(LocalBox(x, y, w, h), Cl(color), filled, thickness, rounding, UICornerFlags(UICornerStringMask(corners)));
}

void UIAddBorderRect(float x, float y, float w, float h, int fillColor, int borderColor, float thickness)
{
    const ImRect r = LocalBox(x, y, w, h);
    // The fill goes first so that the border, which lies partly inside the rectangle, is drawn
    // over it.
    DL()->AddRectFilled(r.Min, r.Max, Cl(fillColor));
    DL()->AddRect(r.Min, r.Max, Cl(borderColor), 0.0f, ImDrawFlags_RoundCornersNone, thickness);
}

void UIAddGradientFade(float x, float y, float w, float h, int color, bool vertical)
{
    const ImRect r = LocalBox(x, y, w, h);
    const ImU32 on = Cl(color), off = ClearCl(color);
    // ImGui takes the corner colours clockwise from the top left. The first two are therefore the
    // top edge, which makes the fade run downwards; otherwise the first and last share the left
    // edge and it runs to the right.
    if (vertical)
        DL()->AddRectFilledMultiColor(r.Min, r.Max, on, on, off, off);
    else
        DL()->AddRectFilledMultiColor(r.Min, r.Max, on, off, off, on);
}

void UIAddGradientRect(float x, float y, float w, float h, int first, int second, bool vertical)
{
    const ImRect r = LocalBox(x, y, w, h);
    const ImU32 a = Cl(first), b = Cl(second);
    // Same corner order as in the fade: first is at the top or left, second at the bottom or
    // right.
    if (vertical)
        DL()->AddRectFilledMultiColor(r.Min, r.Max, a, a, b, b);
    else
        DL()->AddRectFilledMultiColor(r.Min, r.Max, a, b, b, a);
}

void UIAddCircle(float x, float y, float radius, int color, bool filled, float thickness, int segments)
{
    Circle(VecToGlobal({x, y}), radius, Cl(color), filled, thickness, segments);
}

void UIAddGlobalCircle(float x, float y, float radius, int color, bool filled, float thickness, int segments)
{
    Circle({x, y}, radius, Cl(color), filled, thickness, segments);
}

void UIAddAlphaCircle(float x, float y, float radius, int color, bool filled, float alpha, float thickness,
                      int segments)
{
    Circle(VecToGlobal({x, y}), radius, ClWithAlpha(color, alpha), filled, thickness, segments);
}

void UIAddGlobalCircleAlpha(float x, float y, float radius, int color, bool filled, float alpha, float thickness,
                            int segments)
{
    Circle({x, y}, radius, ClWithAlpha(color, alpha), filled, thickness, segments);
}

void UICircleGlobal(ImVec2 centre, float radius, int color, bool filled, float thickness, int segments)
{
    Circle({centre.x, centre.y}, radius, Cl(color), filled, thickness, segments);
}

void UIAddTriangle(float x, float y, float radius, bool down, int color)
{
    UIAddTriangleGlobal(x + UIWindowPos().x, y + UIWindowPos().y, radius, down, color);
}

// Differs from UIAddTriangle only when down is false: the first vertex is then at 180 degrees, so
// this triangle points left where the other points right.
void UIAddFlipTriangle(float x, float y, float radius, bool down, int color)
{
    const glm::vec2 c = VecToGlobal({x, y});
    if (down)
        InscribedTriangle(c, radius, 90.0f, 210.0f, 330.0f, Cl(color));
    else
        InscribedTriangle(c, radius, 180.0f, 300.0f, 60.0f, Cl(color));
}

// Equilateral, with its corners on a circle of the given radius. The first angle is the tip: 90
// degrees points down, 0 points right.
void UIAddTriangleGlobal(float x, float y, float radius, bool down, int color)
{
    if (down)
        InscribedTriangle({x, y}, radius, 90.0f, 210.0f, 330.0f, Cl(color));
    else
        InscribedTriangle({x, y}, radius, 0.0f, 120.0f, 240.0f, Cl(color));
}

// Unlike the radius form, this one is sized by base and height and centred on its bounding box.
void UIAddTriangleGlobal(glm::vec2 centre, float base, float height, char direction, int color)
{
    BoxTriangle(centre, base, height, direction, Cl(color));
}

void UIAddTriangleGlobalAlpha(glm::vec2 centre, float base, float height, char direction, int color, float alpha)
{
    BoxTriangle(centre, base, height, direction, ClWithAlpha(color, alpha));
}

void UIAddChevronLeft(const ImRect& r, int color, float alpha, float thickness)
{
    // An open stroke of three points: the tip is halfway down the left edge and the two arms end
    // at the right corners.
    const ImVec2 p[3] = {{r.Max.x, r.Min.y}, {r.Min.x, (r.Min.y + r.Max.y) / 2.0f}, {r.Max.x, r.Max.y}};
    DL()->AddPolyline(p, 3, ClWithAlpha(color, alpha), ImDrawFlags_None, thickness);
}

void UIAddChevronRight(const ImRect& r, int color, float alpha, float thickness)
{
    const ImVec2 p[3] = {{r.Min.x, r.Min.y}, {r.Max.x, (r.Min.y + r.Max.y) / 2.0f}, {r.Min.x, r.Max.y}};
    DL()->AddPolyline(p, 3, ClWithAlpha(color, alpha), ImDrawFlags_None, thickness);
}

// A bar whose ends may be pointed or notched. A positive left or right adds a tip that many pixels
// outside r, a negative one cuts a notch that deep into it, and 0 leaves the end straight; left -5
// with right 5 gives an arrow-like band pointing right.
void UIAddChevron(const ImRect& r, int color, float alpha, float left, float right)
{
    const float x0 = r.Min.x, y0 = r.Min.y, x1 = r.Max.x, y1 = r.Max.y, m = (y0 + y1) / 2.0f;
    // The body is shortened only at notched ends; the triangles below then fill the shortened part
    // above and below the notch without overlapping the body.
    UIDrawAlphaBB(ImRect(x0 + std::max(0.0f, -left), y0, x1 - std::max(0.0f, -right), y1), color, alpha);
    if (left > 0.0f) {
        UIAddTriPrim({x0, y0}, {x0, y1}, {x0 - left, m}, color, alpha);
    } else if (left < 0.0f) {
        // Since left is negative, x0 - left lies inside r. The two triangles leave the notch open,
        // with its deepest point at half height.
        UIAddTriPrim({x0, y0}, {x0 - left, y0}, {x0 - left, m}, color, alpha);
        UIAddTriPrim({x0, y1}, {x0 - left, m}, {x0 - left, y1}, color, alpha);
    }
    if (right > 0.0f) {
        UIAddTriPrim({x1, y1}, {x1, y0}, {x1 + right, m}, color, alpha);
    } else if (right < 0.0f) {
        UIAddTriPrim({x1, y0}, {x1 + right, m}, {x1 + right, y0}, color, alpha);
        UIAddTriPrim({x1, y1}, {x1 + right, y1}, {x1 + right, m}, color, alpha);
    }
}

void UIAddArrowLine(float x1, float y1, float x2, float y2, int color, float thickness, float headWidth,
                    float headLength)
{
    const glm::vec2 a = VecToGlobal({x1, y1}), b = VecToGlobal({x2, y2});
    DL()->AddLine(V(a), V(b), Cl(color), thickness);
    const glm::vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // The check comes after the line is drawn, so only the head is left out when both ends
    // coincide.
    if (len <= 0.0f)
        return; // no direction, no head
    const glm::vec2 u = d / len, p(-u.y, u.x);
    // The head's tip sits exactly on the end point and its base headLength before it. From (0, 0)
    // to (10, 0) with length 4 and width 6 the corners are (6, -3), (10, 0) and (6, 3).
    const glm::vec2 back = b - headLength * u;
    DL()->AddTriangleFilled(V(back - headWidth / 2.0f * p), V(b), V(back + headWidth / 2.0f * p), Cl(color));
}

// Exact comparison without tolerance, so rectangles that differ only by rounding count as
// different.
bool BBIsSame(const ImRect& a, const ImRect& b)
{
    return a.Min.x == b.Min.x && a.Min.y == b.Min.y && a.Max.x == b.Max.x && a.Max.y == b.Max.y;
}

// Picks a font size from the table and the factor that brings it to the requested size. The
// smallest entry that is not below the request is used, so the factor is normally at most 1: size
// 18 takes the 20 entry at 0.9.
void UIGetFontIndAndScale(int style, float size, int base, int& fontIndex, float& scale)
{
    static constexpr float kSizes[8] = {10, 15, 17, 20, 24, 30, 40, 60};
    // Before the display state exists the interface scale counts as 1.
    const float uiScale = UILibDS ? UILibDS->scale.y : 1.0f;
    const bool small = uiScale < 0.75f;
    // At small interface scales a larger font is chosen and then shrunk. With scale 0.5 and size
    // 12, s is 24, the 24 entry fits at factor 1, and the last step turns it into 0.5, which again
    // shows 12.
    const float s = small ? size / uiScale : size;
    const int offset = style == 1 ? 33 : 1;
    int k = 0;
    // Stops at the last entry, so requests above 60 enlarge it: size 90 gives a factor of 1.5.
    while (k < 7 && kSizes[k] < s)
        ++k;
    // Each size takes four consecutive indices, so the eight sizes fill 32. Style 1 starts 32
    // after the others and the two ranges never meet. The table's length, the step of 4 and both
    // offsets must change together.
    fontIndex = base + offset + 4 * k;
    scale = s / kSizes[k];
    if (small)
        scale *= uiScale;
}

} // namespace UILib
