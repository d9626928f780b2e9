// The pieces of a stored-table grid that the data sheet and the guided
// import's preview draw alike: the line above each row, the row labels and
// the cell texts. All coordinates are global.
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace Blocks {

// A font index the atlas holds, else the default font.
int GridFont(int font);

// The line above a row from left to right: in lineColour up to the right
// edge of the last column (contentRight) and 0xEBEBEB beyond it, or in
// lineColour all across when the columns are wider than the view.
void GridRowLine(float left, float right, float contentRight, float y, bool columnsFillView, int lineColour);

// A row label: 0xF3F3F3 fading out to the right, with row + 1 centred.
void GridRowLabel(const ImRect& label, long row, int textColour, int font, float scale);

// The box above the row labels: 0xF3F3F3 fading out downwards, shaded
// black at the given alpha.
void GridCornerBox(const ImRect& corner, float shade);

// A cell's text: centred when it fits, else from 2 pixels inside the left
// edge and cut at the cell's right edge.
void GridCellText(const ImRect& cell, const std::string& text, int colour, int font, float scale);

} // namespace Blocks
