// Loading indicators, colour pickers, clamps and the context menu record.
#include "ui/widgets/UIWidgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// Draws small widgets straight into the current ImGui window's draw list, so the drawing functions
// have to be called while a window is being built. The pickers turn their local rectangle into a
// global one, paint it, then pass it to PickerInput, which applies the shared drag rules and calls
// back to write the value. Values, drag flags and events belong to the caller, while the context
// menu is a single record in the library context that the setters overwrite.
ImDrawList* WidgetsDL() { return ImGui::GetWindowDrawList(); }

// Seven stops bound six slices; red stands at both ends because the hue wraps round.
constexpr int kHueStops[7] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000};

// The drag rules shared by the three pickers; update writes the value from the mouse.
template <typename Update>
void PickerInput(const char* idText, const ImRect& box, bool& dragging, bool blocked, int32_t& event, Update update)
{
    // A press inside only starts the drag; the value is first written on a later frame with the
    // button still held. From then on neither the mouse leaving the box nor blocked stops the
    // updates.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID(idText);
    const bool press = UILibIS->leftState == UIEdgeDown, held = UILibIS->leftDown;
    const bool active = ImGui::GetActiveID() == id;
    // Reset on every call, so a start or end event is seen for one frame only.
    event = UIPickerNone;
    if (VecInBB(glm::vec2(UILibIS->mousePos), box)) {
        if (press)
            UICaptureMouse(id, window, false);
        else if (active && !held)
            ImGui::ClearActiveID();
        if (!blocked && press) {
            dragging = true;
            event = UIPickerDragStarted;
            return;
        }
    } else {
        if (press && active) {
            if (dragging)
                update();
            return;
        }
        if (active && !held)
            ImGui::ClearActiveID();
    }
    if (dragging) {
        // The release frame writes no value, so the one from the last update stands when the end
        // event is reported.
        if (held) {
            update();
        } else {
            dragging = false;
            event = UIPickerDragEnded;
        }
    }
}

void HueBar(const ImRect& r, bool horizontal)
{
    // Both ends of a slice are computed from its index, so neighbours share the same coordinate
    // and leave no gap: a bar 120 long is cut at 20, 40 and so on.
    for (int i = 0; i < 6; ++i) {
        const ImU32 a = Cl(kHueStops[i]), b = Cl(kHueStops[i + 1]);
        if (horizontal) {
            const float x0 = r.Min.x + r.GetWidth() * i / 6, x1 = r.Min.x + r.GetWidth() * (i + 1) / 6;
            // The colours run clockwise from the top left corner, which is why the two directions
            // order a and b differently.
            WidgetsDL()->AddRectFilledMultiColor(ImVec2(x0, r.Min.y), ImVec2(x1, r.Max.y), a, b, b, a);
        } else {
            const float y0 = r.Min.y + r.GetHeight() * i / 6, y1 = r.Min.y + r.GetHeight() * (i + 1) / 6;
            WidgetsDL()->AddRectFilledMultiColor(ImVec2(r.Min.x, y0), ImVec2(r.Max.x, y1), a, a, b, b);
        }
    }
}

// Clamps before dividing: mouse 150, start 100 and length 200 give 0.25, and mouse 400 gives 1.
// The length must be above zero.
float Along(float mouse, float start, float length) { return std::clamp(mouse - start, 0.0f, length) / length; }

} // namespace

void UILoadingIndicatorCircle(ImRect rect, int32_t color, int32_t dots, float phase, int32_t segments)
{
    if (dots < 1)
        return;
    // Only the width counts. Dot centres lie on the circle of radius R, so the dots reach past the
    // rectangle's edge.
    const float R = rect.GetWidth() / 2, r = R / 10;
    const float cx = rect.Min.x + R, cy = rect.Min.y + R;
    for (int i = 0; i < dots; ++i) {
        const float a = float(i) * 2.0f * std::numbers::pi_v<float> / float(dots);
        // Dots up to half a turn behind phase (in radians) swell, to at most twice their size:
        // with a width of 100, from 5 to 10. The others keep the base radius.
        const float radius = r * (1.0f + std::max(0.0f, std::sin(phase - a)));
        WidgetsDL()->AddCircleFilled(ImVec2(cx + R * std::sin(a), cy - R * std::cos(a)), radius, Cl(color), segments);
    }
}

// Rounds to the nearest whole number without clamping: 0.996 gives "100%" and 1.2 gives "120%".
std::string UILoadBarPercent(float fraction) { return std::to_string(std::lround(fraction * 100.0f)) + "%"; }

void UILoadBar(ImRect r, float fraction, const std::string& label, int32_t font, std::vector<int32_t> colors)
{
    // Missing colours become 0, so the three indexed reads below stay in range; the vector is the
    // function's own copy.
    colors.resize(3, 0);
    const float w = r.GetWidth();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // An index outside the atlas falls back to the current font, whose size then sets the height
    // of the text boxes.
    const float f = (font >= 0 && font < atlas->Fonts.Size ? atlas->Fonts[font] : ImGui::GetFont())->FontSize;
    if (fraction < 0.999f) {
        const float split = r.Min.x + fraction * w;
        UIDrawAlphaRoundCornerBB(ImRect(r.Min.x, r.Min.y, split, r.Max.y), colors[1], 1.0f, 7.0f, "0101");
        UIDrawAlphaRoundCornerBB(ImRect(split, r.Min.y, r.Max.x, r.Max.y), colors[2], 1.0f, 7.0f, "1010");
    } else {
        UIDrawAlphaRoundCornerBB(r, colors[1], 1.0f, 7.0f, "1111");
    }
    const float top = r.Min.y - 1.3f;
    UIAddTextWithFontBB(ImRect(r.Min.x + 2, top, r.Min.x + 2 + 0.7f * w, top + f), label, colors[0], font, {0, 0});
    // For a bar 200 wide the label box spans 2 to 142 and this one 138 to 198, ending 2 short of
    // the right edge.
    const float px = r.Min.x + 0.7f * w - 2;
    UIAddTextWithFontBB(ImRect(px, top, px + 0.3f * w, top + f), UILoadBarPercent(fraction), colors[0], font,
                        {1.0f, 0.0f});
}

void UIPlaceRect(float x, float y, ImRect size, int32_t alignX, int32_t alignY, unsigned color)
{
    const float w = size.GetWidth(), h = size.GetHeight();
    const glm::vec2 a = VecToGlobal({x, y});
    // Each alignment step shifts by half the size: anchor 100, width 40 and alignment 2 give 60 to
    // 100. The position held in size is ignored.
    const float x0 = a.x - w * 0.5f * float(alignX), y0 = a.y - h * 0.5f * float(alignY);
    WidgetsDL()->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + w, y0 + h), Cl(color));
}

double ClipDouble(double value, double low, double high)
{
    // Without this test NaN would come out as high, since std::min keeps its first argument when
    // the comparison fails.
    if (std::isnan(value))
        return low;
    return std::max(std::min(high, value), low);
}

float ClipFloat(float value, float low, float high)
{
    if (std::isnan(value))
        return low;
    // The lower bound is applied last and wins when the bounds cross: value 5, low 10 and high 3
    // give 10.
    return std::max(std::min(high, value), low);
}

void UIColorHuePickerV(float x, float y, float width, float height, float& hue, bool& dragging, bool& blocked,
                       int32_t& event)
{
    const ImRect r = GetGlobalBB(x, y, width, height);
    HueBar(r, true);
    // Both hue pickers use this ID text, so two of them in one window under the same ID stack
    // share an ID; each needs its own dragging flag.
    PickerInput("##huePicker", r, dragging, blocked, event,
                [&] { hue = Along(float(UILibIS->mousePos.x), r.Min.x, width); });
}

void UIColorHuePicker(float x, float y, float width, float height, float& hue, bool& dragging, bool& blocked,
                      int32_t& event)
{
    const ImRect r = GetGlobalBB(x, y, width, height);
    HueBar(r, false);
    PickerInput("##huePicker", r, dragging, blocked, event,
                [&] { hue = Along(float(UILibIS->mousePos.y), r.Min.y, height); });
}

void UIColorSVPicker(float x, float y, float width, float height, float hue, float& saturation, float& value,
                     bool& dragging, bool& blocked, int32_t& event)
{
    const ImRect r = GetGlobalBB(x, y, width, height);
    float cr = 0, cg = 0, cb = 0;
    ImGui::ColorConvertHSVtoRGB(hue, 1.0f, 1.0f, cr, cg, cb);
    const ImU32 pure = ImGui::ColorConvertFloat4ToU32(ImVec4(cr, cg, cb, 1.0f));
    const ImU32 white = IM_COL32(255, 255, 255, 255), clear = IM_COL32(0, 0, 0, 0), black = IM_COL32(0, 0, 0, 255);
    WidgetsDL()->AddRectFilledMultiColor(r.Min, r.Max, white, pure, pure, white);
    // Goes over the white-to-hue layer, darkening it downwards; the transparent end is black too,
    // so no other tint mixes in.
    WidgetsDL()->AddRectFilledMultiColor(r.Min, r.Max, clear, clear, black, black);
    PickerInput("##satValPicker", r, dragging, blocked, event, [&] {
        saturation = Along(float(UILibIS->mousePos.x), r.Min.x, width);
        // Flipped because screen y grows downwards: a quarter of the way down gives 0.75.
        value = 1.0f - Along(float(UILibIS->mousePos.y), r.Min.y, height);
    });
}

UIContextMenu* UIGetContextMenu() { return &UILibCTX->contextMenu; }

void UISetContextMenu(const std::string& name, const std::vector<std::string>& entries,
                      std::function<void(std::string)> callback)
{
    // There is one record, so a later call replaces the name, entries and callback of an earlier
    // one.
    UIContextMenu& menu = UILibCTX->contextMenu;
    menu.name = name;
    menu.items = entries;
    menu.callback = std::move(callback);
}

void UISetContextMenu(const std::string& name, const std::vector<std::string>& entries)
{
    // The null callback also drops one left by an earlier call.
    UISetContextMenu(name, entries, nullptr);
}

} // namespace UILib
