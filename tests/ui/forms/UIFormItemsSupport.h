// Test helper for form items: one scripted frame that lays an item (or a
// root form) out and draws it, returning what it drew; colour bounds.
#pragma once

#include <cfloat>
#include <vector>

#include "ui/support/DrawCapture.h"
#include "ui/context/UIColor.h"
#include "ui/forms/UIFormItem.h"
#include "ui/support/UiHarness.h"

namespace tarvo::test {

// Lays item out at size and draws it at origin in one frame.
inline Drawn DrawItem(UiHarness& ui, UILib::UIFormItem& item, glm::vec2 size, const std::vector<UiEvent>& events = {},
                      bool blocked = false, glm::vec2 origin = {0.0f, 0.0f})
{
    Drawn d;
    ui.Frame(events, [&] {
        NoAntiAliasing();
        item.UpdateDim(size.x, size.y);
        d = Capture([&] { item.Draw(origin.x, origin.y, blocked); });
    });
    return d;
}

// Bounds of the vertices drawn in one opaque colour; inverted when none.
inline ImRect ColourBounds(const Drawn& d, int colour)
{
    ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : d.v)
        if (v.col == UILib::Cl(unsigned(colour)))
            r.Add(v.pos);
    return r;
}

inline bool Drew(const Drawn& d, int colour) { return ColourBounds(d, colour).Min.x != FLT_MAX; }

// A press at p in this frame, and its release.
inline std::vector<UiEvent> PressAt(glm::vec2 p) { return {UiEvent::Move(p.x, p.y), UiEvent::ButtonDown()}; }
inline std::vector<UiEvent> Release() { return {UiEvent::ButtonUp()}; }

} // namespace tarvo::test
