// The frame split of a chart pane drawn by the GPU chart renderer: the pane's
// UI window and frame end before the chart's own pass, and a new frame opens
// a transparent window over the pane for what is drawn above the chart.
#pragma once

#include <string>

#include <imgui.h>

namespace ChartPaneOverlay {

// Ends the current window, the pane host's style and the UI frame; the
// ended window's name.
std::string EndPaneFrame();
// A new UI frame with a transparent window named paneWindow + "_O" at pos
// and size, in the pane host's style, holding the focus.
void BeginOverlay(const std::string& paneWindow, ImVec2 pos, ImVec2 size);

} // namespace ChartPaneOverlay
