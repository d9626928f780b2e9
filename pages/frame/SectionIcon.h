// The icon buttons of section header rows (add, remove, move up and down):
// shared by the section lists and the link pairs of the dashboard settings.
#pragma once

namespace UILib {
class UIForm;
}

namespace Blocks {

// One icon button: the 52-pixel cell at (cellX, 525) of the icon atlas at
// half size in a 28-pixel square, rounded on the corners the mask names.
void AddSectionIcon(UILib::UIForm& row, bool& clicked, float cellX, const char* corners);

} // namespace Blocks
