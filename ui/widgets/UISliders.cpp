// Sliders, the zoom slider and the timeline slider.
#include "ui/widgets/UISliders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/context/UIPositionId.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// Handle radius in pixels. The sliders inset their track by it at both ends so the whole handle
// stays inside the given rectangle.
constexpr float kHandle = 4.5f;
constexpr float kBar = 1.2f;
constexpr int kIdle = 0x878787, kActive = 0x2EAADC, kDragged = 0x268BAA, kRest = 0xD6D6D6;

ImDrawList* SlidersDL() { return ImGui::GetWindowDrawList(); }

bool SliderPressed() { return UILibIS->leftState == UIEdgeDown; }

// "%f" of the value, as the slider ids are built.
void Fill(float x0, float y0, float x1, float y1, int color)
{
    SlidersDL()->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), Cl(color));
}

// Shared by both orientations: along is the slider's axis.
void Slider(bool vertical, float x, float y, float width, float height, float* value, float minimum, float maximum,
            bool blocked, bool& dragging)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const glm::vec2 o = UIWindowPos();
    const float gx = x + o.x, gy = y + o.y;
    // The key uses the local position, not the global one, so moving the window does not change
    // the id during a drag.
    const ImGuiID id = window->GetID(UIPositionKey(vertical ? "##sliderV" : "##sliderH", x, y).c_str());
    const glm::vec2 m(UILibIS->mousePos);
    const float start = (vertical ? gy : gx) + kHandle;
    // Distance the handle's centre can travel: a width of 109 leaves 100. The size must exceed two
    // radii, since length is a divisor below.
    const float length = (vertical ? height : width) - 2 * kHandle;
    const float mAlong = vertical ? m.y : m.x;

    const bool hovered = !blocked && VecInBB(m, ImRect(gx, gy, gx + width, gy + height));
    if (hovered && SliderPressed())
        UICaptureMouse(id, window);
    int handle;
    // The drag goes by the active id, not by hovering, so it continues when the mouse leaves the
    // rectangle or blocked turns true. With length 100 and range 0 to 8, a mouse 25 pixels past
    // start gives 2; beyond the ends the value stays at the limit.
    if (ImGui::GetActiveID() == id && UILibIS->leftDown) {
        *value = minimum + std::clamp((mAlong - start) / length, 0.0f, 1.0f) * (maximum - minimum);
        dragging = true;
        handle = kDragged;
    } else {
        if (ImGui::GetActiveID() == id)
            ImGui::ClearActiveID();
        dragging = false;
        handle = hovered ? kActive : kIdle;
    }
    // The inverse of the mouse formula: 2 in the range 0 to 8 gives 25 pixels. Minimum and maximum
    // must differ. Only values from the mouse are clamped, so the caller has to pass one inside
    // the range.
    const float p = length * (*value - minimum) / (maximum - minimum);
    const int state = hovered || dragging ? kActive : kIdle;
    const float centre = start + p;
    if (!vertical) {
        const float top = gy + (height - kBar) / 2;
        // The left part ends at gx + p, which is the handle's left edge, because the centre lies
        // one radius further on.
        Fill(gx, top, gx + p, top + kBar, state);
        Fill(centre, top, start + length, top + kBar, kRest);
        SlidersDL()->AddCircleFilled(ImVec2(centre, gy + height / 2), kHandle, Cl(handle), 64);
    } else {
        const float left = gx + (width - kBar) / 2;
        // The colours are swapped against the horizontal slider: the state colour runs from the
        // handle down to the end, and the part above the handle gets the resting colour.
        Fill(left, gy, left + kBar, gy + p, kRest);
        Fill(left, centre, left + kBar, start + length, state);
        SlidersDL()->AddCircleFilled(ImVec2(gx + width / 2, centre), kHandle, Cl(handle), 64);
    }
}

// First and last tick index of step within the range, with a 1e-5 tolerance at both ends.
void TickRange(const UIDataTimeline& t, double step, int64_t& first, int64_t& last)
{
    // The cast drops the fraction, so the index may lie before the range and is then raised by
    // one. With origin 0, step 0.2 and start 0.5 it gives 2, whose tick 0.4 is too early, so first
    // becomes 3.
    first = static_cast<int64_t>((t.rangeStart - t.tickOrigin) / step);
    if (first * step + t.tickOrigin < t.rangeStart - 1e-5)
        ++first;
    last = static_cast<int64_t>((t.rangeEnd - t.tickOrigin) / step);
    // Catches a last tick lost to floating-point division: 0.3 / 0.1 comes out just below 3 and is
    // cut to 2, yet tick 3 lies within the tolerance of 0.3, so last becomes 3.
    if ((last + 1) * step + t.tickOrigin <= t.rangeEnd + 1e-5)
        ++last;
}

} // namespace

void UIAddSliderH(float x, float y, float width, float height, float* value, float minimum, float maximum,
                  bool& blocked, bool& dragging)
{
    Slider(false, x, y, width, height, value, minimum, maximum, blocked, dragging);
}

void UIAddSliderV(float x, float y, float width, float height, float* value, float minimum, float maximum,
                  bool& blocked, bool& dragging)
{
    Slider(true, x, y, width, height, value, minimum, maximum, blocked, dragging);
}

void UIAddZoomSliderH(float x, float y, float width, float height, float* value, float minimum, float maximum,
                      bool& blocked, int32_t& state, float scale, int32_t style)
{
    // The 9 is twice kHandle, so the track is inset by one scaled radius at each end; a changed
    // kHandle needs this number changed too.
    const float r = kHandle * scale, start = x + r, length = width - 9 * scale;
    // The bar is kept at least one pixel thick so that small scales do not make it vanish.
    const float t = std::max(1.0f, kBar * scale), cy = y + height / 2;
    const glm::vec2 m(UILibIS->mousePos);
    auto fromMouse = [&] { *value = minimum + std::clamp((m.x - start) / length, 0.0f, 1.0f) * (maximum - minimum); };
    // A drag lives only in the caller's state, which must therefore be kept between calls. This
    // branch comes before the hover and blocked tests, so a started drag survives both. Released
    // lasts one call: the next one finds neither Pressed nor Dragging and falls through to hovered
    // or idle.
    if (state == UIZoomPressed || state == UIZoomDragging) {
        if (UILibIS->leftDown) {
            state = UIZoomDragging;
            fromMouse();
        } else {
            state = UIZoomReleased;
        }
    } else if (VecInBB(m, ImRect(x, y, x + width, y + height)) && !blocked) {
        if (SliderPressed()) {
            state = UIZoomPressed;
            fromMouse();
        } else {
            state = UIZoomHovered;
        }
    } else {
        state = UIZoomIdle;
    }
    const float p = length * (*value - minimum) / (maximum - minimum);
    const int stateColor = state == UIZoomIdle ? kIdle : kActive;
    const int left = style == 1 ? kRest : style == 2 ? kRest : stateColor;
    const int right = style == 1 ? stateColor : kRest;
    Fill(x, cy - t / 2, x + p, cy + t / 2, left);
    Fill(start + p, cy - t / 2, start + length, cy + t / 2, right);
    // Pressed, Dragging and Released share the dragged colour.
    const int handle = state == UIZoomHovered ? kActive : state == UIZoomIdle ? kIdle : kDragged;
    SlidersDL()->AddCircleFilled(ImVec2(start + p, cy), r, Cl(handle), 64);
}

void UIAddTimelineSlider(float x, float y, float width, float height, bool& blocked, UIDataTimeline& t)
{
    const glm::vec2 o = UIWindowPos();
    const float gx = x + o.x, gy = y + o.y;
    // Maps values to pixels below: with range 10 to 20 and width 200, the value 15 lies 100 pixels
    // right of gx.
    const double span = t.rangeEnd - t.rangeStart;
    // An empty range (a zero-length timeline) puts every value at the left edge.
    auto X = [&](double v) { return span > 0.0 ? gx + static_cast<float>((v - t.rangeStart) / span) * width : gx; };
    ImDrawList* dl = SlidersDL();

    if (t.backgroundAlpha > 0.0f)
        UIDrawAlphaBB(ImRect(gx, gy, gx + width, gy + height), t.backgroundColor, t.backgroundAlpha);
    // A thickness of zero turns off the ticks and their labels too, not just the top line; the
    // cursor and its label are still drawn.
    if (t.lineThickness > 0.0f) {
        const ImU32 line = Cl(t.lineColor);
        dl->AddLine(ImVec2(gx, gy), ImVec2(gx + width, gy), line, t.lineThickness);
        auto ticks = [&](double step, float length, bool labels) {
            // A step of zero or less switches this series off, and also keeps TickRange from
            // dividing by zero.
            if (step <= 0.0)
                return;
            int64_t first = 0, last = 0;
            TickRange(t, step, first, last);
            for (int64_t k = first; k <= last; ++k) {
                // Each tick is computed from its index instead of adding step repeatedly, so
                // rounding errors do not pile up along the range.
                const double v = k * step + t.tickOrigin;
                const float tx = X(v);
                dl->AddLine(ImVec2(tx, gy), ImVec2(tx, gy + length), line, t.lineThickness);
                if (!labels)
                    continue;
                const std::string label = t.LabelFunc(v);
                // Only the text is skipped; the tick line has already been drawn.
                if (label.empty() || (t.hideEndLabel && std::abs(v - t.rangeEnd) <= 1e-5))
                    continue;
                const glm::vec2 size = UIGetTextDim(label, t.font, t.fontScale);
                const float lx = tx + t.labelOffsetX;
                // The text's bottom lines up with the end of the major tick, but its top never
                // rises above the strip: tick 20, text 14 and offset 0 put it at gy + 6.
                const float ly = std::max(gy, gy + t.majorTickLength - size.y + t.labelOffsetY);
                UIAddTextWithFontBB(ImRect(lx, ly, lx + size.x, ly + size.y), label, t.lineColor, t.font,
                                    {0.0f, 0.0f}, t.fontScale);
            }
        };
        ticks(t.minorStep, t.minorTickLength, false);
        ticks(t.majorStep, t.majorTickLength, true);
    }

    // The cursor is centred on the value held on entry. The mouse is handled further down, so a
    // change made there shows on the next call.
    const float bar = X(t.value) - t.cursorWidth / 2;
    dl->AddRectFilled(ImVec2(bar, gy), ImVec2(bar + t.cursorWidth, gy + height), Cl(t.cursorColor));
    const std::string label = t.LabelFunc(t.value);
    if (!label.empty()) {
        const glm::vec2 size = UIGetTextDim(label, t.font, t.fontScale);
        float lx = bar + t.cursorWidth / 2 + t.labelOffsetX;
        const float ly = std::max(gy, gy + height - size.y + t.labelOffsetY);
        // With gx 0, width 200, cursor centre 190, cursor width 2, offset 4 and text 30, the label
        // would span 194 to 224. It moves left by 40 and spans 154 to 184.
        if (lx + size.x > gx + width) // flip to the left of the bar
            lx -= 2 * t.labelOffsetX + t.cursorWidth + size.x;
        const ImRect box(lx, ly, lx + size.x, ly + size.y);
        // Filled first so that ticks and tick labels drawn earlier do not run through the cursor's
        // label.
        UIDrawBB(box, t.backgroundColor);
        UIAddTextWithFontBB(box, label, t.cursorColor, t.font, {0.0f, 0.0f}, t.fontScale);
    }

    const glm::vec2 m(UILibIS->mousePos);
    // Widened by half a cursor at both ends, since the cursor sticks out that far at the range
    // limits and should still be grabbed there.
    const bool inside = VecInBB(m, ImRect(gx - t.cursorWidth / 2, gy, gx + width + t.cursorWidth / 2, gy + height));
    // The range must not be reversed, because std::clamp needs ordered limits.
    const double fromMouse = std::clamp(t.rangeStart + (m.x - gx) / width * span, t.rangeStart, t.rangeEnd);
    const bool held = UILibIS->leftDown, press = SliderPressed();
    // While blocked, only a timeline already in Dragging still reads the mouse. Any other state,
    // Pressed included, drops to Idle.
    if (blocked) {
        if (t.state == UITimelineDragging) {
            if (held && press) {
                t.state = inside ? UITimelinePressed : UITimelineIdle;
                if (inside)
                    t.value = fromMouse;
            } else if (held) {
                t.value = fromMouse;
            } else {
                t.state = UITimelineReleased;
            }
        } else {
            t.state = UITimelineIdle;
        }
    } else if (held) {
        if (press) {
            t.state = inside ? UITimelinePressed : UITimelineIdle;
            if (inside)
                t.value = fromMouse;
        } else if (t.state >= UITimelineHovered && t.state <= UITimelineDragging) {
            // Relies on the order of the state enum: reordering it changes which states may turn
            // into a drag. In other states a held button changes neither value nor state.
            t.state = UITimelineDragging;
            t.value = fromMouse;
        }
    } else if (t.state == UITimelinePressed || t.state == UITimelineDragging) {
        // Reported for one call. The value stays as the last held call set it; the mouse position
        // at release is not read.
        t.state = UITimelineReleased;
    } else if (inside) {
        t.state = UITimelineHovered;
        const float hx = X(fromMouse) - t.cursorWidth / 2;
        // Rounds to the nearest 1/255, an 8-bit alpha step: 0.5 becomes 128 / 255.
        const float alpha = std::round(t.hoverAlpha * 255.0f) / 255.0f;
        dl->AddRectFilled(ImVec2(hx, gy), ImVec2(hx + t.cursorWidth, gy + height), ClWithAlpha(t.hoverColor, alpha));
    } else {
        t.state = UITimelineIdle;
    }
}

} // namespace UILib
