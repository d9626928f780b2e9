// The form items that show and pick colours on the property pages: a theme
// template (chips, gradient, steps and optional buttons), a row of colour
// chips, and the saturation-value square with its hue bar.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "ui/forms/UIFormItem.h"

namespace Blocks {

// Outline of white chips (and of an empty template's bar and steps).
constexpr int kColorWidgetWhiteOutline = 0xB5B6B7;

// Four chips for entries 0 to 3 of the theme, the gradient and the steps of
// the whole theme; after each draw the owner reads clicked and pressedButton.
// A theme of fewer than four colours (read from a file) shows white chips
// for the missing entries.
class ColorTemplateUI : public UILib::UIFormItem {
public:
    std::vector<bool> clicked = std::vector<bool>(4, false);
    std::vector<int> colors;
    std::string chipHeight = "45%";
    std::string gradientHeight = "25%";
    std::string stepsHeight = "20%";
    std::string gap = "5%";
    std::vector<std::string> buttonLabels;
    std::string buttonWidth = "100";
    std::string pressedButton;
    int stepCount = 12;
    float blend = 0.1f;
    std::vector<int> buttonColors = {0xFFFFFF, 0xEDEDED, 0xD9D9D9};

    ColorTemplateUI();
    ColorTemplateUI(const ColorTemplateUI&) = default;
    ~ColorTemplateUI() override;

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

// A row of chips with optional captions above (labelPosition 0) or below (1);
// any other position hides the captions but keeps their row.
class ColorChipUI : public UILib::UIFormItem {
public:
    std::vector<bool> clicked;
    std::vector<int> colors;
    std::vector<std::string> labels;
    std::string gap = "0";
    int font = 0;
    int textColor = 0x000000;
    int labelPosition = 0;
    glm::vec2 textAlign{0.5f, 0.5f};

    ColorChipUI();
    ~ColorChipUI() override;

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

// Writes the picked colour through target while the user drags in the square
// or on the hue bar, holding focus 57 "PPG" for the drag.
class HSVSelectorUI : public UILib::UIFormItem {
public:
    int* target = nullptr;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    bool svDragging = false;
    int svState = 0;
    bool hueDragging = false;
    int hueState = 0;
    std::string hueBarHeight = "20";

    explicit HSVSelectorUI(int* colour);
    ~HSVSelectorUI() override;

    void Draw(float x, float y, bool blocked) override;
};

} // namespace Blocks
