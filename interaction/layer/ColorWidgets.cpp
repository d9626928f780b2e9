// Drawing and clicks of the colour template, the chip row and the HSV selector.
#include "interaction/layer/ColorWidgets.h"

#include <algorithm>

#include "interaction/layer/InteractionLayer.h"
#include "ui/context/ColorThemes.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

namespace Blocks {

namespace {

float ColorWidgetLength(const std::string& text, float parent)
{
    // Text that does not decode to a length counts as 0, so a bad setting collapses that part
    // instead of stopping the draw.
    return UILib::UIFormItem::DecodeValue(text, parent).value_or(0.0f);
}

// One chip in global coordinates: hover outline, press flag, fill and the
// outline that keeps a white chip visible on a white page. True when pressed.
bool ColorWidgetChip(const ImRect& chip, int colour, const glm::vec2& mouse, bool blocked)
{
    bool pressed = false;
    ImRect hover = chip;
    // The outline and the press test share this enlarged rectangle, so a press up to 4 units
    // outside the chip still counts.
    hover.Expand(4.0f);
    if (UILib::VecInBBClip(mouse, hover)) {
        UILib::UIDrawBBOutline(hover, 0xBCBCBC, 2.0f);
        // A blocked chip keeps its hover outline but never reports a press.
        pressed = UILib::DragStart() && !blocked;
    }
    UILib::UIDrawBB(chip, colour);
    if (colour == 0xFFFFFF)
        UILib::UIDrawBBOutline(chip, kColorWidgetWhiteOutline, 1.0f);
    return pressed;
}

} // namespace

// ---- Colour template ----

ColorTemplateUI::ColorTemplateUI() : UIFormItem(UILib::UIFormKindCreatorOwned), colors(DefaultChartColorTheme)
{
    minDim = {0.0f, 100.0f};
}

ColorTemplateUI::~ColorTemplateUI() = default;

void ColorTemplateUI::ResetDraw() { clicked.assign(4, false); }

glm::vec2 ColorTemplateUI::GetAutoDim()
{
    glm::vec2 size = UIFormItem::GetAutoDim();
    // The 30 units are the 5 above the buttons plus their height of 25; Draw subtracts the same 30
    // and places the buttons with those two numbers, so all three places must agree.
    if (!buttonLabels.empty())
        size.y += 30.0f;
    return size;
}

void ColorTemplateUI::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect content = GetContentRect(x, y);
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // Flags last for one draw: an owner has to read them before the next one clears them.
    clicked.assign(4, false);
    const float left = content.Min.x, top = content.Min.y;
    const float availW = content.GetWidth();
    // Heights and the gap are taken from what the button row leaves. The defaults fill it exactly:
    // 45 + 5 + 25 + 5 + 20 = 100 percent.
    const float availH = content.GetHeight() - (buttonLabels.empty() ? 0.0f : 30.0f);
    const float chipH = ColorWidgetLength(chipHeight, availH);
    const float gradH = ColorWidgetLength(gradientHeight, availH);
    const float stepsH = ColorWidgetLength(stepsHeight, availH);
    const float g = ColorWidgetLength(gap, availH);

    bool empty = true;
    // Four chips share the width left by three gaps; 200 wide with a gap of 5 gives (200 - 15) / 4
    // = 46.25. The gap itself is derived from the height, so it matches the vertical spacing.
    const float chipW = (availW - 3 * g) * 0.25f;
    for (int j = 0; j < 4; ++j) {
        const int colour = j < int(colors.size()) ? colors[size_t(j)] : 0xFFFFFF;
        // Stays true only while all four shown chips are white; colours after the fourth have no
        // say. It then decides whether the gradient and the steps get an outline.
        empty = empty && colour == 0xFFFFFF;
        clicked[size_t(j)] =
            ColorWidgetChip(UILib::GetGlobalBB(left + j * (chipW + g), top, chipW, chipH), colour, mouse, blocked);
    }

    // Both loops below index this list by stepCount, so it has to hold at least that many colours.
    const std::vector<int> steps = GetColorStepsFromTheme(colors, blend, stepCount).first;
    const float y1 = top + chipH + g;
    // A gradient needs two colours: 12 steps make 11 pieces, each running from one step to the
    // next. A single step would divide by zero here.
    if (stepCount > 1) {
        const float s = availW / float(stepCount - 1);
        for (int j = 0; j + 1 < stepCount; ++j)
            UILib::UIAddGradientRect(left + j * s, y1, s, gradH, steps[size_t(j)], steps[size_t(j) + 1], false);
    }
    if (empty)
        UILib::UIAddRect(left, y1, availW, gradH, kColorWidgetWhiteOutline, false, 1.0f);
    const float y2 = y1 + gradH + g;
    if (stepCount > 0) {
        const float stepW = availW / float(stepCount);
        for (int i = 0; i < stepCount; ++i)
            UILib::UIAddRect(left + i * stepW, y2, stepW, stepsH, steps[size_t(i)], true, 0.0f);
    }
    if (empty)
        UILib::UIAddRect(left, y2, availW, stepsH, kColorWidgetWhiteOutline, false, 1.0f);

    if (buttonLabels.empty())
        return;
    const float n = float(buttonLabels.size());
    float bw = ColorWidgetLength(buttonWidth, availW);
    // One button has no spacing to share (the division would be by zero).
    float spacing = buttonLabels.size() > 1 ? (availW - bw * n) / (n - 1) : 0.0f;
    // Buttons too wide for the row lose their spacing and share the width. Three of 100 in 400
    // leave gaps of 50; in 250 the spacing would be -25, so each becomes 83.3 wide.
    if (spacing < 0.0f) {
        spacing = 0.0f;
        bw = availW / n;
    }
    pressedButton.clear();
    // Three fills are indexed below, so a shorter list is replaced as a whole by the default
    // greys.
    const std::vector<int> fill(buttonColors.size() < 3 ? std::vector<int>{0xFFFFFF, 0xEDEDED, 0xD9D9D9}
                                                         : buttonColors);
    for (size_t j = 0; j < buttonLabels.size(); ++j) {
        const ImRect r = UILib::GetGlobalBB(left + j * (bw + spacing), y2 + stepsH + 5, bw, 25);
        if (UILib::UIAddButtonRect(r, buttonLabels[j], {0x000000, fill[0], fill[0], fill[1], fill[2]}, 0.0f, blocked,
                                   {0.5f, 0.5f}))
            pressedButton = buttonLabels[j];
    }
}

// ---- Chip row ----

ColorChipUI::ColorChipUI() : UIFormItem(UILib::UIFormKindCreatorOwned) {}

ColorChipUI::~ColorChipUI() = default;

void ColorChipUI::ResetDraw() { clicked.assign(colors.size(), false); }

glm::vec2 ColorChipUI::GetAutoDim()
{
    glm::vec2 size = UIFormItem::GetAutoDim();
    // The same caption height is taken off again in Draw, which leaves the chips the height they
    // have without captions.
    if (!labels.empty())
        size.y += UILib::UIGetFontHeight(font) + 4.0f;
    return size;
}

void ColorChipUI::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect content = GetContentRect(x, y);
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // Sized before the empty check, so clicked matches colors even for an empty row; that check
    // also keeps the chip width from dividing by zero.
    clicked.assign(colors.size(), false);
    if (colors.empty())
        return;
    const float contentW = content.GetWidth(), contentH = content.GetHeight();
    const float g = ColorWidgetLength(gap, contentW);
    const float h = labels.empty() ? 0.0f : UILib::UIGetFontHeight(font) + 4.0f;
    const float chipH = contentH - h;
    // Captions above push the chips down by the caption row; for any other position the chips
    // start at the top and the row stays free beneath them.
    const float chipTop = labelPosition == 0 ? content.Min.y + h : content.Min.y;
    const float n = float(colors.size());
    // Example: three chips in a width of 300 with a gap of 15 are (300 - 30) / 3 = 90 wide.
    const float chipW = (contentW - (n - 1) * g) / n;
    for (size_t i = 0; i < colors.size(); ++i) {
        const float cx = content.Min.x + i * (chipW + g);
        // There may be fewer labels than colours; the chips left over are drawn without a caption.
        const bool hasLabel = i < labels.size();
        if (labelPosition == 0 && hasLabel)
            UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(cx, content.Min.y, chipW, h), labels[i], textColor, font,
                                       textAlign);
        clicked[i] = ColorWidgetChip(UILib::GetGlobalBB(cx, chipTop, chipW, chipH), colors[i], mouse, blocked);
        if (labelPosition == 1 && hasLabel)
            UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(cx, content.Min.y + chipH, chipW, h), labels[i], textColor,
                                       font, textAlign);
    }
}

// ---- HSV selector ----

HSVSelectorUI::HSVSelectorUI(int* colour) : UIFormItem(UILib::UIFormKindCreatorOwned), target(colour)
{
    // The target is read only here. Draw works from hue, saturation and value, so a later change
    // of the target from elsewhere does not move the picker. The pointer is not owned and must
    // stay valid while the item draws.
    if (target)
        UILib::IntToHSV(static_cast<unsigned>(*target), hue, saturation, value);
}

HSVSelectorUI::~HSVSelectorUI() = default;

void HSVSelectorUI::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect content = GetContentRect(x, y);
    const float cx = content.Min.x, cy = content.Min.y, cw = content.GetWidth(), ch = content.GetHeight();
    const float hueH = ColorWidgetLength(hueBarHeight, ch);
    // The hue bar takes its height from the bottom and the square gets the rest, so the two meet
    // without a gap.
    const float svH = ch - hueH;
    bool block = blocked;
    UILib::UIColorSVPicker(cx, cy, cw, svH, hue, saturation, value, svDragging, block, svState);
    UILib::UIColorHuePickerV(cx, cy + ch - hueH, cw, hueH, hue, hueDragging, block, hueState);
    FocusManager* focus = FM();
    if (svDragging || hueDragging) {
        // Repeated on each frame of the drag; SetFocus returns early once this focus is held, so
        // the remembered previous focus is not overwritten.
        if (focus)
            focus->SetFocus(57, "PPG");
        if (target)
            *target = UILib::HVStoInt(hue, saturation, value);
    } else if (focus) {
        // The page's other items and the panes get their clicks back when the drag ends.
        focus->ClearFocus(57, "PPG");
    }
    // The marker maps saturation to the right and value upwards: 0.25 and 0.75 in a 200 by 100
    // square land at (50, 25). It turns white on the dark half to stay visible.
    UILib::UIAddCircle(cx + cw * saturation, cy + (1.0f - value) * svH, 5.0f, value < 0.5f ? 0xFFFFFF : 0x000000,
                       false, 2.0f, 20);
}

} // namespace Blocks
