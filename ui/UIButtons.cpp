// Push buttons, shade buttons and check boxes.
#include "ui/UIButtons.h"

#include <algorithm>

#include "ui/InputStateData.h"
#include "ui/UIColor.h"
#include "ui/UIGeometry.h"
#include "ui/UILibContext.h"
#include "ui/UIShapes.h"

namespace UILib {

namespace {

// Draws immediate-mode buttons and check boxes into the current ImGui window and reports clicks
// from the shared input state. The label buttons go through LabelButton and the shade buttons
// through ShadeButton; each draws first and tests the mouse against the same rectangle. A click
// counts on the press edge, not on release, so holding the button does not repeat it.
ImDrawList* DL() { return ImGui::GetWindowDrawList(); }

// Without an input state the pointer lies far outside any normal rectangle, so buttons draw idle.
glm::vec2 Mouse() { return UILibIS ? glm::vec2(UILibIS->mousePos) : glm::vec2(-FLT_MAX, -FLT_MAX); }
bool LeftDown() { return UILibIS && UILibIS->leftDown; }
bool LeftPressed() { return UILibIS && UILibIS->leftState == UIEdgeDown; }

// Label text clipped to r and aligned in it, in the font of that index of
// the atlas (the current font when out of range) at scale times its size.
void Label(const ImRect& r, const std::string& text, int color, int font, float scale, glm::vec2 align)
{
    if (text.empty())
        return;
    ImFont* f = ImGui::GetFont();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // An index outside the atlas, such as kCurrentFont, keeps the current font.
    if (font >= 0 && font < atlas->Fonts.Size)
        f = atlas->Fonts[font];
    // The lower bound keeps the font size above zero when scale is zero or negative.
    const float size = f->FontSize * std::max(0.00001f, scale);
    const ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
    // Align shares out the free space: a 40 wide text in a 100 wide box at 0.5 starts 30 in. A 140
    // wide text starts at -20, and the clip rectangle cuts both ends.
    const ImVec2 pos(r.Min.x + (r.GetWidth() - ts.x) * align.x, r.Min.y + (r.GetHeight() - ts.y) * align.y);
    const ImVec4 clip = r.ToVec4();
    DL()->AddText(f, size, pos, Cl(color), text.c_str(), nullptr, 0.0f, &clip);
}

// The label buttons' colour list needs five entries: 0 text, 1 border, 2 idle, 3 hovered, 4
// hovered with the left button down.
int Fill(const std::vector<int>& colors, bool hovered)
{
    if (!hovered)
        return colors[2];
    return LeftDown() ? colors[4] : colors[3];
}

// The shared body of the label buttons; returns whether the mouse is over it.
bool LabelButton(const ImRect& r, const std::string& label, const std::vector<int>& colors, float rounding,
                 float thickness, ImDrawFlags corners, bool clipTest, int font, float scale, glm::vec2 align)
{
    const bool hovered = clipTest ? VecInBBClip(Mouse(), r) : VecInBB(Mouse(), r);
    DL()->AddRectFilled(r.Min, r.Max, Cl(Fill(colors, hovered)), rounding, corners);
    Label(r, label, colors[0], font, scale, align);
    // Drawn last so that the border lies over the fill and the label; a thickness of 0 leaves it
    // out.
    if (thickness > 0.0f)
        DL()->AddRect(r.Min, r.Max, Cl(colors[1]), rounding, corners, thickness);
    return hovered;
}

constexpr int kCurrentFont = -1;

bool ShadeButton(const ImRect& r, const std::vector<int>& colors, const std::vector<float>& alphas, float thickness,
                 float rounding, ImDrawFlags corners)
{
    // Idle shade buttons get no fill. On hover colors[0] is laid over what is already drawn, with
    // alphas[0], or alphas[1] while the left button is down.
    const bool hovered = VecInBB(Mouse(), r);
    if (hovered) {
        const float a = LeftDown() ? alphas[1] : alphas[0];
        if (a > 0.0f)
            DL()->AddRectFilled(r.Min, r.Max, ClWithAlpha(colors[0], a), rounding, corners);
    }
    if (thickness > 0.0f)
        DL()->AddRect(r.Min, r.Max, Cl(colors[1]), rounding, corners, thickness);
    return hovered && LeftDown() && LeftPressed();
}

} // namespace

bool UIAddButtonRoundRect(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                          float thickness, bool disabled)
{
    const bool hovered = LabelButton(r, label, colors, rounding, thickness, ImDrawFlags_RoundCornersAll, true,
                                     kCurrentFont, 1.0f, {0.5f, 0.5f});
    // Disabled only suppresses the click; the hover and pressed colours still show.
    return hovered && !disabled && LeftPressed();
}

bool UIAddButtonRoundRectF(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                           float thickness, bool disabled, int font, float scale)
{
    const bool hovered = LabelButton(r, label, colors, rounding, thickness, ImDrawFlags_RoundCornersAll, true, font,
                                     scale, {0.5f, 0.5f});
    return hovered && !disabled && LeftPressed();
}

bool UIAddButtonRect(ImRect r, const std::string& label, std::vector<int> colors, float thickness, bool disabled,
                     glm::vec2 align)
{
    const bool hovered = LabelButton(r, label, colors, 0.0f, thickness, ImDrawFlags_RoundCornersNone, true,
                                     kCurrentFont, 1.0f, align);
    return hovered && !disabled && LeftPressed();
}

int UIAddCornerButton(const ImRect& r, const std::string& label, const std::vector<int>& colors, float rounding,
                      float thickness, bool disabled, int font, const std::string& corners)
{
    const bool hovered = LabelButton(r, label, colors, rounding, thickness, UICornerFlags(UICornerStringMask(corners)),
                                     false, font, 1.0f, {0.5f, 0.5f});
    if (!hovered)
        return UIButtonIdle;
    if (!LeftDown())
        return UIButtonHovered;
    // Clicked lasts for the press edge only, then the result is Held while the button stays down
    // over the rectangle. A disabled button gives Held even on that edge, as does a press begun
    // elsewhere and dragged in.
    return LeftPressed() && !disabled ? UIButtonClicked : UIButtonHeld;
}

bool UIAddShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness, float rounding)
{
    // Short lists are padded in the by-value copies: a missing border colour becomes black and a
    // missing alpha 0, which draws no fill.
    colors.resize(2, 0);
    alphas.resize(2, 0.0f);
    return ShadeButton(r, colors, alphas, thickness, rounding, ImDrawFlags_RoundCornersAll);
}

bool UIAddCornerShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness,
                            float rounding, std::string corners)
{
    return ShadeButton(r, colors, alphas, thickness, rounding, UICornerFlags(UICornerStringMask(corners)));
}

void UICheckBox(float x, float y, float size, int& value, int color)
{
    // x and y are relative to the window, while the draw list takes global coordinates.
    const glm::vec2 w = UIWindowPos();
    DL()->AddRect(ImVec2(x + w.x, y + w.y), ImVec2(x + w.x + size, y + w.y + size), Cl(0xABABAB), 0.0f,
                  ImDrawFlags_RoundCornersNone, 1.0f);
    if (value == 0)
        return;
    // The tick scales with the box. For size 20, g is 4, d is 16 and h about 5.3, so the line runs
    // from (2, 9) through about (7.3, 14.3) to (18, 3.7) inside the box.
    const float g = std::max(size / 5.0f, 1.0f);
    const float d = size - g / 2.0f - 2.0f, h = d / 3.0f;
    const ImVec2 m(x + w.x + 1.0f + g / 4.0f + h, y + w.y + g / 4.0f + d - h / 2.0f);
    const ImVec2 tick[3] = {ImVec2(m.x - h, m.y - h), m, ImVec2(m.x + 2 * h, m.y - 2 * h)};
    DL()->AddPolyline(tick, 3, Cl(color), ImDrawFlags_None, g);
}

} // namespace UILib
