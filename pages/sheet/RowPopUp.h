// The row pop-up: the cells of one dataframe row as name and value rows and
// full images, with title-bar buttons that show or hide images and texts and
// share the width between names and values. The choice is the project's
// "RowPPGState", shared by every row pop-up.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace Blocks {

class PropertyPage;

// The name entry of an image code's pair.
extern const char* const kRowImageEntry; // "_ImagePath"

// The name and value shares of the usable width for a split state (0, 1,
// 2; any other value as 1).
glm::vec2 RowPPGShares(int split);
// The text columns at a page width: name width, value offset from the
// page's left edge and value width.
struct RowPPGColumns {
    float nameWidth = 0, valueX = 0, valueWidth = 0;
};
RowPPGColumns RowPPGColumnsAt(int split, float width);
// Draws the page (its frame included): register it without the list's frame.
void DrawRowPPG(PropertyPage& page, float width, float height);
// One half-size icon button; true in the frame it is pressed.
bool RowImageButton(glm::vec2 position, std::vector<float> sprite, float offset, bool selected, bool blocked);
// The page height the entries need at width under the project's state.
float CalculateRowPPGHeight(const std::vector<std::string>& entries, float width);

} // namespace Blocks
