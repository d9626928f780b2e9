// Immediate-mode push buttons, shade buttons and check boxes drawn into the
// current window's draw list; none keeps state between frames.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Label button colours: text, border, idle fill, hovered fill, pressed fill
// (all opaque). A click is the left button going down this frame over the
// button; disabled buttons show hover and press but never report a click.
// These three also require the mouse inside the window's clip rectangle.
bool UIAddButtonRoundRect(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                          float thickness, bool disabled);
bool UIAddButtonRoundRectF(ImRect r, const std::string& label, std::vector<int> colors, float rounding,
                           float thickness, bool disabled, int font, float scale);
bool UIAddButtonRect(ImRect r, const std::string& label, std::vector<int> colors, float thickness, bool disabled,
                     glm::vec2 align);

// Result codes of UIAddCornerButton.
enum UIButtonState : int { UIButtonIdle = 0, UIButtonHovered = 1, UIButtonClicked = 2, UIButtonHeld = 3 };
// Rounds the corners of the corner string; returns a UIButtonState (held is
// also reported for a press while disabled).
int UIAddCornerButton(const ImRect& r, const std::string& label, const std::vector<int>& colors, float rounding,
                      float thickness, bool disabled, int font, const std::string& corners);

// Tints the region on hover and press. Colours: fill, border; alphas: hovered
// and pressed fill opacity. Missing entries count as 0.
bool UIAddShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness,
                      float rounding);
// As above with the corners of the corner string rounded; both lists need two entries.
bool UIAddCornerShadeButton(ImRect r, std::vector<int> colors, std::vector<float> alphas, float thickness,
                            float rounding, std::string corners);

// A local square of size with a tick when value is non-zero; value is left to the caller.
void UICheckBox(float x, float y, float size, int& value, int color);

} // namespace UILib
