// Test helper: a form item that records what the form asks of it and can be
// told to take focus, keep it on Enter, consume a key, show an overlay or
// take the wheel.
#pragma once

#include <vector>

#include "ui/forms/UIFormItem.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"

namespace tarvo::test {

struct ProbeItem : UILib::UIFormItem {
    // Behaviour.
    bool acceptsFocus = false;
    bool keepOnEnter = false;       // Enter toggles `toggled` and keeps focus
    int consumedKey = 0;            // ProcessKeyDown takes this key
    bool takesFocusOnClick = false; // a press inside takes focus, one outside drops it
    bool wheelConsumes = false;
    int focusType = UILib::UIFormKindTextInput;
    bool overlayOpen = false;
    std::vector<ImRect> overlay;
    bool* deleted = nullptr;

    // Records.
    bool focused = false;
    bool toggled = false;
    int draws = 0;
    int resets = 0;
    int overlayDraws = 0;
    int autoDimCalls = 0;
    int keysConsumed = 0;
    int wheelSteps = 0;
    int revertCalls = 0;
    int focusOffers = 0;            // SetFocus(true, ...) calls
    bool lastBlocked = false;
    glm::vec2 lastOrigin{0.0f, 0.0f};
    glm::vec2 lastWheelOrigin{0.0f, 0.0f};

    glm::vec2 natural{0.0f, 0.0f}; // what GetAutoDim answers

    explicit ProbeItem(glm::vec2 naturalSize = {0.0f, 0.0f}, int kind = UILib::UIFormKindProgramItem)
        : UIFormItem(kind), natural(naturalSize)
    {
    }
    ~ProbeItem() override
    {
        if (deleted)
            *deleted = true;
    }

    bool SetFocus(bool focus, int, bool) override
    {
        focusOffers += focus ? 1 : 0;
        focused = focus && acceptsFocus;
        return focused;
    }
    bool GetFocus() override { return focused; }
    int GetFocusType() override { return focused ? focusType : -1; }
    bool RevertFocus() override
    {
        ++revertCalls;
        return SetFocus(true, 1, true);
    }
    bool EnterKeyFocus() override
    {
        if (!keepOnEnter)
            return UIFormItem::EnterKeyFocus();
        toggled = !toggled;
        return true;
    }
    bool ProcessKeyDown(int key) override
    {
        if (key != consumedKey)
            return false;
        ++keysConsumed;
        return true;
    }
    glm::vec2 GetAutoDim() override
    {
        ++autoDimCalls;
        return natural;
    }
    void Draw(float x, float y, bool blocked) override
    {
        ++draws;
        lastBlocked = blocked;
        lastOrigin = {x, y};
        if (takesFocusOnClick && !blocked && UILib::DragStart())
            focused = acceptsFocus && UILib::GetOverState(GetItemRect(x, y));
    }
    void ResetDraw() override { ++resets; }
    bool GetOverlayState() override { return overlayOpen; }
    std::vector<ImRect> GetOverlayRects() override { return overlay; }
    void DrawOverlay(float, float) override { ++overlayDraws; }
    bool ScrollChange(float x, float y, float) override
    {
        lastWheelOrigin = {x, y};
        if (!wheelConsumes)
            return false;
        ++wheelSteps;
        return true;
    }
};

// ImGui's vectors compared as glm's.
inline glm::vec2 V(const ImVec2& v) { return {v.x, v.y}; }

// A probe that takes focus, with a natural size.
inline ProbeItem* Focusable(glm::vec2 natural = {50.0f, 20.0f})
{
    auto* p = new ProbeItem(natural);
    p->acceptsFocus = true;
    return p;
}

} // namespace tarvo::test
