// The frame of every floating property page and the loop that draws the open
// pages once a frame: shadow, body, title bar with its back, pin and close
// buttons, moving by the title bar, collapsing by a double click, the eight
// resize handles and docking to a pane; and the opening of a child page
// beside its parent.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "interaction/layer/PropertyPage.h"

namespace Blocks {

// Height of the title bar and the handle size the frame works with.
constexpr float kPageTitleHeight = 20.0f;
constexpr float kPageHandleSize = 10.0f;

// Draws every open page: the frame of framed pages, then the draw hook of
// those neither closing nor collapsed. Pages added while the loop runs are
// drawn in the same frame.
void DrawPPGs(float width, float height);

// The frame of the page at position index: runs the init hook on the first
// frame, places a docked page, moves and resizes an active page, raises a
// pressed page, and handles its buttons and handles.
void DrawBasePPG(PropertyPage& page, int index, bool drawTitle);

// Adds a child page beside the parent (right of it, or left when the parent
// sits in the right half of the area), inside (0, 0, areaWidth, areaHeight);
// only the y of the hint is used when it is positive. The parent is pinned
// and raised; the child is not pinned. Null without a page manager.
PropertyPage* OpenSubPPG(PropertyPage& parent, std::string name, glm::vec2 size, int subjectIndex, float areaWidth,
                         float areaHeight, glm::vec2 positionHint);

// The move or resize of an active page for the named handle, on the page
// rectangle (x0, y0, x1, y1): mouse position and movement, grab offset,
// minimum size and window size. An unknown name leaves the rectangle alone.
ImRect ApplyPageHandle(const std::string& activeName, ImRect rect, glm::vec2 mouse, glm::vec2 delta,
                       glm::vec2 grabOffset, glm::vec2 minSize, glm::vec2 window);

// The rectangle of a pane the pages can dock to, by its name; false when no
// such pane exists. The program installs a lookup over the pane trees; none
// means every page floats.
using DockPaneLookup = std::function<bool(const std::string& pane, ImRect& rect)>;
void SetDockPaneLookup(DockPaneLookup lookup);

// The smallest page: one check box that prints its state when it changes.
struct TemplatePPGData {
    bool value = false;
    bool shown = false;
};
void OpenTemplatePPG();
void InitTemplatePPG(PropertyPage& page);
void DrawTemplatePPG(PropertyPage& page, float width, float height);
int UpdateTemplatePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitTemplatePPG(PropertyPage& page);

// The page pattern's draw step: lays the page's form out for its width and
// height less the title bar, draws it under the title bar (ignoring clicks
// while the page is covered) and claims or releases focus type 7 under
// focusName. Nothing without a form.
void DrawPageForm(PropertyPage& page, const std::string& focusName);

// Turns a named poller of the frame loop on or off, so that frames keep
// being drawn without input while a page needs them.
void SetPagePoll(const std::string& name, bool on);

// The page window size held by the data hub (800 x 600 without one).
glm::vec2 PageWindowSize();

} // namespace Blocks
