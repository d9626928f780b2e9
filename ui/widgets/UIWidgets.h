// Small widgets: the loading ring and load bar, an anchored rectangle,
// clamping helpers, the hue and saturation-value colour pickers, and the
// context menu record that callers fill for the pop-up layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/UIContextMenu.h"

namespace UILib {

// Colour picker events.
enum UIPickerEvent : int32_t { UIPickerNone = 0, UIPickerDragStarted = 1, UIPickerDragEnded = 2 };

// A ring of dots in rect (global; its width sets the ring) whose dots swell
// where phase passes them; the first dot is at the top, then clockwise.
void UILoadingIndicatorCircle(ImRect rect, int32_t color, int32_t dots, float phase, int32_t segments);
// A progress bar with a label above its left and the percentage at its right.
// Colours: text, done part, rest.
void UILoadBar(ImRect rect, float fraction, const std::string& label, int32_t font, std::vector<int32_t> colors);
// "50%" for 0.5: the rounded percentage the load bar shows.
std::string UILoadBarPercent(float fraction);
// Fills a w x h rectangle (from size) placed at the local anchor: alignment 0
// puts the anchor at the left/top edge, 1 at the centre, 2 at the right/bottom.
void UIPlaceRect(float x, float y, ImRect size, int32_t alignX, int32_t alignY, unsigned color);
// max(min(high, value), low); NaN gives low.
double ClipDouble(double value, double low, double high);
float ClipFloat(float value, float low, float high);

// Local x, y, width, height. A press inside starts a drag (event 1) unless
// blocked; the value follows the mouse, clamped, until the release (event 2).
void UIColorHuePickerV(float x, float y, float width, float height, float& hue, bool& dragging, bool& blocked,
                       int32_t& event); // horizontal bar
void UIColorHuePicker(float x, float y, float width, float height, float& hue, bool& dragging, bool& blocked,
                      int32_t& event);  // vertical bar, hue 0 at the top
void UIColorSVPicker(float x, float y, float width, float height, float hue, float& saturation, float& value,
                     bool& dragging, bool& blocked, int32_t& event);

UIContextMenu* UIGetContextMenu();
void UISetContextMenu(const std::string& name, const std::vector<std::string>& entries,
                      std::function<void(std::string)> callback);
// Without a callback: clicks go to the click dispatcher.
void UISetContextMenu(const std::string& name, const std::vector<std::string>& entries);

} // namespace UILib
