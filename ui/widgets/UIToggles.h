// Selection widgets in window-local coordinates: a row of joined toggle
// buttons, a row of tabs and a scrolling check list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Joined buttons of which *selected is the chosen one; a button held down
// becomes selected. Returns the index held down this frame, or -1.
int UIToggleButtons(float x, float y, float height, int accent, float rounding, std::vector<std::string> labels,
                    int32_t* selected, float padding, int font);
// A row of tabs separated by 7 pixels; the held tab becomes selected.
void UIAddTabs(float x, float y, float height, std::vector<std::string> labels, int32_t* selected, float padding,
               int font, float fontScale);
// Rows of 21 pixels with a check box each; a press on a row toggles its state.
// The list shows one row per state; labels holds at least as many.
void UICheckList(ImRect rect, const std::vector<std::string>& labels, std::vector<int32_t>& checks, float& scroll,
                 bool& dragging);
void UICheckListByCallback(ImRect rect, const std::function<std::string(int64_t)>& label,
                           std::vector<int32_t>& checks, float& scroll, bool& dragging);

} // namespace UILib
