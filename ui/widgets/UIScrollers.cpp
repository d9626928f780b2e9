// Scroll bars, written once for both axes and both position types.
#include "ui/widgets/UIScrollers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// Along is the scrolled axis, across the other one.
template <typename T>
void Scroller(bool vertical, float x, float y, float w, float h, float content, T* position, bool* dragging,
              const UIFormatScroller& f, int* state, bool disabled)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const InputStateData& in = *UILibIS;
    // The id comes from the rounded corner and the axis, so it stays the same from call to call
    // only while the bar stays in place. Dragging does not depend on it: that goes by the caller's
    // flag.
    const std::string key = std::to_string(std::lround(x)) + std::to_string(std::lround(y)) +
                            (vertical ? "#scrollV" : "#scrollH");
    const ImGuiID id = window->GetID(key.c_str());

    const float start = vertical ? y : x, view = vertical ? h : w, across = vertical ? w : h;
    // The thumb takes the same share of the bar as the view takes of the content, but is never
    // shorter than the bar is thick. With view 200, thickness 10 and content 800 it is 50 long;
    // with content 8000 it would be 5 and becomes 10. Content must not be zero, as it is the
    // divisor.
    const float thumbLen = std::max(across, std::round(view * view / content));
    // In the first example travel is 150. Content shorter than the view makes the thumb longer
    // than the bar and travel negative, hence the checks on travel below.
    const float travel = view - thumbLen;
    const float page = view * view / content;
    const float mx = static_cast<float>(in.mousePos.x), my = static_cast<float>(in.mousePos.y);
    const float mAlong = vertical ? my : mx;
    const float delta = static_cast<float>(vertical ? in.mouseDelta.y : in.mouseDelta.x);
    const bool pressed = in.leftState == UIEdgeDown;

    const bool hovered = !disabled && mx >= x && mx < x + w && my >= y && my < y + h;
    if (hovered && pressed)
        UICaptureMouse(id, window);
    // Gives the active id back once the button is up, so other widgets can take the mouse.
    if (ImGui::GetActiveID() == id && !in.leftDown)
        ImGui::ClearActiveID();

    ImDrawList* dl = window->DrawList;
    if (f.trackAlpha > 0.0f)
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), ClWithAlpha(f.trackColor, f.trackAlpha));
    if (f.borderThickness > 0.0f)
        dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), Cl(f.borderColor), 0.0f, ImDrawFlags_RoundCornersNone,
                    f.borderThickness);

    float thumbStart = start + travel * static_cast<float>(*position);
    int color = f.thumbColor;
    float alpha = f.thumbAlpha;
    // A negative colour or alpha in the format means "keep the normal thumb's value" for that
    // state.
    auto use = [&](int c, float a) {
        if (c >= 0)
            color = c;
        if (a >= 0.0f)
            alpha = a;
    };
    const bool overThumb = !disabled && mAlong >= thumbStart && mAlong < thumbStart + thumbLen &&
                           (vertical ? (mx >= x && mx < x + w) : (my >= y && my < y + h));
    // Moves the thumb one page towards the press and derives the position from it. With travel
    // 150, page 50 and the thumb at 60, a press beyond it gives 110, so the position becomes 110 /
    // 150, about 0.73. The upper bound is held at start or above because std::clamp needs ordered
    // limits.
    auto pageTowardsMouse = [&] {
        const float moved = mAlong < thumbStart ? thumbStart - page : thumbStart + page;
        thumbStart = std::clamp(moved, start, start + std::max(travel, 0.0f));
        if (travel > 0.0f)
            *position = static_cast<T>((thumbStart - start) / travel);
        return UIScrollPaged;
    };
    int code = UIScrollIdle;
    // Tested before the running drag, so a fresh press on the thumb counts as a new grab. The
    // position is left alone here; later calls add mouse movement to it, so the thumb does not
    // jump to the mouse.
    if (overThumb && pressed) {
        *dragging = true;
        use(f.activeColor, f.activeAlpha);
        code = UIScrollGrabbed;
    } else if (*dragging) {
        if (in.leftDown) {
            // Movement is relative: 15 pixels over a travel of 150 add 0.1. thumbStart was
            // computed earlier, so the thumb drawn below follows on the next call.
            if (travel > 0.0f) // content that fits the view has nowhere to scroll
                *position = std::clamp(*position + static_cast<T>(delta) / static_cast<T>(travel), T(0), T(1));
            use(f.activeColor, f.activeAlpha);
            code = UIScrollDragged;
        } else {
            *dragging = false;
            code = hovered && pressed ? pageTowardsMouse() : UIScrollReleased;
        }
    } else if (hovered && pressed) {
        code = pageTowardsMouse();
    } else if (overThumb) {
        use(f.hoverColor, f.hoverAlpha);
        code = UIScrollHovered;
    } else if (hovered) {
        code = UIScrollHovered;
    }
    if (state)
        *state = code;

    // An invisible thumb skips only the drawing; the input above has already been handled.
    if (alpha <= 0.0f)
        return;
    const ImVec2 a = vertical ? ImVec2(x + 2, thumbStart) : ImVec2(thumbStart, y + 2);
    const ImVec2 b = vertical ? ImVec2(x + w - 2, thumbStart + thumbLen) : ImVec2(thumbStart + thumbLen, y + h - 2);
    if (f.thumbRounding == 0.0f)
        dl->AddRectFilled(a, b, ClWithAlpha(color, alpha));
    else
        dl->AddRectFilled(a, b, ClWithAlpha(color, alpha), f.thumbRounding, ImDrawFlags_RoundCornersAll);
}

} // namespace

void UIAddScrollerH(float x, float y, float w, float h, float content, float* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled)
{
    Scroller(false, x, y, w, h, content, position, dragging, format, state, disabled);
}

void UIAddScrollerV(float x, float y, float w, float h, float content, float* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled)
{
    Scroller(true, x, y, w, h, content, position, dragging, format, state, disabled);
}

// Here T is double, so drag steps are divided and summed in double, which keeps small steps that
// float would round away.
void UIAddScrollerH(float x, float y, float w, float h, float content, double* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled)
{
    Scroller(false, x, y, w, h, content, position, dragging, format, state, disabled);
}

void UIAddScrollerV(float x, float y, float w, float h, float content, double* position, bool* dragging,
                    const UIFormatScroller& format, int* state, bool disabled)
{
    Scroller(true, x, y, w, h, content, position, dragging, format, state, disabled);
}

} // namespace UILib
