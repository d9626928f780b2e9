// Push buttons, shade buttons and check boxes.
#include "ui/widgets/UIButtons.h"

#include <algorithm>

#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// Fetched anew for each draw, because ImGui returns the list of whichever window is current at the
// time.
ImDrawList* ButtonsDL() { return ImGui::GetWindowDrawList(); }

// With no input state the position is far off any layout, so the hit tests find nothing under the
// mouse and the buttons draw idle.
glm::vec2 ButtonsMouse() { return UILibIS ? glm::vec2(UILibIS->mousePos) : glm::vec2(-FLT_MAX, -FLT_MAX); }
bool LeftDown() { return UILibIS && UILibIS->leftDown; }
// True only while the state is the down edge, unlike LeftDown, which stays true as long as the
// button is held.
bool LeftPressed() { return UILibIS && UILibIS->leftState == UIEdgeDown; }

// Label buttons share one colour order: 0 text, 1 border, 2 idle fill, 3 hovered, 4 held. The
// indexes are not checked, so a list needs all five entries.
int Fill(const std::vector<int>& colors, bool hovered)
{
    if (!hovered)
        return colors[2];
    return LeftDown() ? colors[4] : colors[3];
}

// The shared body of the label buttons; returns whether the mouse is over it.
// label draws the text once the fill is down.
template <typename DrawLabel>
bool LabelButton(const ImRect& r, const std::vector<int>& colors, float rounding, float thickness,
                 ImDrawFlags corners, bool clipTest, DrawLabel label)
{
    const bool hovered = clipTest ? VecInBBClip(ButtonsMouse(), r) : VecInBB(ButtonsMouse(), r);
    // Draw order is paint order: the fill goes first so that it cannot cover the label, and the
    // border last so that it stays on top.
    ButtonsDL()->AddRectFilled(r.Min, r.Max, Cl(Fill(colors, hovered)), rounding, corners);
    label();
    if (thickness > 0.0f)
        ButtonsDL()->AddRect(r.Min, r.Max, Cl(colors[1]), rounding, corners, thickness);
    return hovered;
}

constexpr glm::vec2 kCentred{0.5f, 0.5f};

// Draws no fill until the mouse is over it, so whatever lies beneath shows through. colors holds
// the shade and the border, alphas the shade's strength when hovered and when held.
bool ShadeButton(const ImRect& r, const std::vector<int>& colors, const std::vector<float>& alphas, float thickness,
                 float rounding, ImDrawFlags corners)
{
    const bool hovered = VecInBB(ButtonsMouse(), r);
    if (hovered) {
        const float a = LeftDown() ? alphas[1] : alphas[0];
        if (a > 0.0f)
            ButtonsDL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(colors[0], a), rounding, corners);
    }
    if (thickness > 0.0f)
        ButtonsDL()->AddRect(r.Min, r.Max, Cl(colors[1]), rounding, corners, thickness);
    // The click counts on the press, not the release, so dragging onto the button with the mouse
    // already down does not trigger it.
    return hovered && LeftDown() && LeftPressed();
}

} // namespace

bool UIAddButtonRoundRect(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                          float thickness, bool disabled)
{
    const bool hovered = LabelButton(r, colors, rounding, thickness, ImDrawFlags_RoundCornersAll, true,
                                     [&] { UIAddTextBB(r, label, colors[0], kCentred); });
    // disabled holds back only the click; the hovered and held fills still show.
    return hovered && !disabled && LeftPressed();
}

bool UIAddButtonRoundRectF(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                           float thickness, bool disabled, int font, float scale)
{
    const bool hovered = LabelButton(r, colors, rounding, thickness, ImDrawFlags_RoundCornersAll, true,
                                     [&] { UIAddTextWithFontBB(r, label, colors[0], font, kCentred, scale); });
    return hovered && !disabled && LeftPressed();
}

bool UIAddButtonRect(ImRect r, const std::string& label, std::vector<int> colors, float thickness, bool disabled,
                     glm::vec2 align)
{
    const bool hovered = LabelButton(r, colors, 0.0f, thickness, ImDrawFlags_RoundCornersNone, true,
                                     [&] { UIAddTextBB(r, label, colors[0], align); });
    return hovered && !disabled && LeftPressed();
}

int UIAddCornerButton(const ImRect& r, const std::string& label, const std::vector<int>& colors, float rounding,
                      float thickness, bool disabled, int font, const std::string& corners)
{
    const bool hovered = LabelButton(r, colors, rounding, thickness, UICornerFlags(UICornerStringMask(corners)), false,
                                     [&] { UIAddTextWithFontBB(r, label, colors[0], font, kCentred); });
    // The tests run from weakest to strongest state. A press on a disabled button falls through to
    // held, so the caller still sees the mouse down but gets no click.
    if (!hovered)
        return UIButtonIdle;
    if (!LeftDown())
        return UIButtonHovered;
    return LeftPressed() && !disabled ? UIButtonClicked : UIButtonHeld;
}

bool UIAddShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness, float rounding)
{
    // Short lists are padded with zeros: a missing alpha means no shade for that state. The lists
    // are copies, so the caller's own stay as they were.
    colors.resize(2, 0);
    alphas.resize(2, 0.0f);
    return ShadeButton(r, colors, alphas, thickness, rounding, ImDrawFlags_RoundCornersAll);
}

bool UIAddCornerShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness,
                            float rounding, std::string corners)
{
    return ShadeButton(r, colors, alphas, thickness, rounding, UICornerFlags(UICornerStringMask(corners)));
}

// x and y are relative to the window. The box is drawn for every value, the tick for any but zero;
// value itself is not changed here.
void UICheckBox(float x, float y, float size, int& value, int color)
{
    const glm::vec2 w = UIWindowPos();
    ButtonsDL()->AddRect(ImVec2(x + w.x, y + w.y), ImVec2(x + w.x + size, y + w.y + size), Cl(0xABABAB), 0.0f,
                  ImDrawFlags_RoundCornersNone, 1.0f);
    if (value == 0)
        return;
    // The stroke is a fifth of the box, but at least one pixel so that small boxes keep a visible
    // tick.
    const float g = std::max(size / 5.0f, 1.0f);
    const float d = size - g / 2.0f - 2.0f, h = d / 3.0f;
    // m is the tick's low corner; the short arm goes h left and up, the long arm 2h right and up.
    // For size 20, g is 4, d 16 and h about 5.33, so from the box's corner the points are about
    // (2, 9), (7.33, 14.33) and (18, 3.67).
    const ImVec2 m(x + w.x + 1.0f + g / 4.0f + h, y + w.y + g / 4.0f + d - h / 2.0f);
    const ImVec2 tick[3] = {ImVec2(m.x - h, m.y - h), m, ImVec2(m.x + 2 * h, m.y - 2 * h)};
    ButtonsDL()->AddPolyline(tick, 3, Cl(color), ImDrawFlags_None, g);
}

} // namespace UILib
