// The "Add To Dashboard" page: the kinds of dashboard content as a grid of
// labelled picture buttons. Choosing one closes the page and fills the
// dashboard's selected pane with that kind (see DashboardSamples.h).
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormGrid;
}

namespace Blocks {

// The page's registered name (also its name in the pages opened by name).
extern const char* const kAddDataPageName;

// One offered kind: the button's text (the key of its action) and the cell
// of its icon in "Data/Sprites_AddData.png".
struct AddDataKind {
    std::string KindLabel;
    int SpriteRow = 0;
    int SpriteCol = 0;
};

// The kinds in display order.
const std::vector<AddDataKind>& AddDataKinds();

// The icon of a sprite cell: x, y, width, height in the 2000 x 1200 sheet
// (170-pixel icons on a 200-pixel pitch).
glm::vec4 AddDataSpriteRect(int row, int column);

// Rows and columns of the kind grid for a page width: as many columns of
// (button width + 20) as the width less 40 holds, at least one, at most n.
struct AddDataGridShape {
    int Rows = 1;
    int Columns = 1;
};
AddDataGridShape AddDataGridShapeFor(float pageWidth, float buttonWidth, int kinds);

struct AddDataPPGData {
    UILib::UIFormGrid* KindGrid = nullptr;
    glm::vec2 ButtonSize{400.0f, 400.0f};
    std::string DashboardSheet;
    // One flag per kind, bound to its button: set in the frame of a click.
    std::vector<bool*> Pressed;
    std::vector<AddDataKind> Kinds = AddDataKinds();
};

// Raises the page when it is open (whatever its dashboard); else opens it
// for the dashboard sheet.
void OpenAddDataPPG(std::string sheet);
void InitAddDataPPG(PropertyPage& page);
void DrawAddDataPPG(PropertyPage& page, float width, float height);
// "DispatchSheetSelection" of another sheet closes the page and its child
// pages (1 either way); "RenameSheet" of the page's dashboard follows the
// new name (never consumed).
int UpdateAddDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitAddDataPPG(PropertyPage& page);

} // namespace Blocks
