// The two scroll bars of the table pane views (data viewer, spreadsheet
// view): shown while the pointer is over the table or a drag holds the
// focus, with the keyboard focus taken while a bar is pressed or dragged and
// the mouse focus while one is hovered.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/UIFormatScroller.h"

// What the table views keep of their table's place and scrolling, in
// content units unless named screen.
struct PaneTableState {
    ImRect TableRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect TableScreenRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    double TotalHeight = 1000.0;
    double TotalWidth = 100.0;
    double ScrollRangeY = 0.0;
    double ScrollRangeX = 0.0;
    double ScrollOffsetX = 0.0;
    double ScrollOffsetY = 0.0;
    double ViewWidth = 0.0;
    double ViewHeight = 0.0;
    int64_t FirstRow = 0;
    int64_t EndRow = 0;
    int64_t FirstCol = 0;
    int64_t EndCol = 0;
    bool OverflowY = true;
    bool OverflowX = true;
    // Scroll bar positions, fractions 0..1.
    double ScrollY = 0.0;
    double ScrollX = 0.0;
    bool ThumbHeldX = false;
    bool ThumbHeldY = false;
    // The bars' state codes (UIScrollState).
    int ScrollerStateX = 0;
    int ScrollerStateY = 0;
    float ScrollerThickness = 13.0f;
};

struct PaneViewScrollBar {
    // Whether the bar is drawn this frame.
    bool Shown = false;
    // Content length in pixels along the bar.
    float Content = 0.0f;
    double* Position = nullptr;
    bool* Held = nullptr;
    int* State = nullptr;
};

// Draws the vertical bar at the right and the horizontal bar at the bottom
// of bars (screen pixels), each thickness wide, when the pointer is in
// hover (and a click of weight 10 is allowed) or the keyboard focus is
// (65, name). A bar that is not drawn holds nothing: its state and held flag
// are reset, so a bar that vanished while held gives the focus back.
void DrawPaneViewScrollers(const ImRect& hover, const ImRect& bars, float thickness, PaneViewScrollBar vertical,
                           PaneViewScrollBar horizontal, const UILib::UIFormatScroller& look,
                           const std::string& name);
