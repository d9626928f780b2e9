// The "Set Spreadsheet Area" page: the cell range of the selected worksheet
// that is placed when the sheet is shown in a dashboard or published, typed
// or picked on the sheet through the chart input; leaving the input with a
// changed range stores it and saves the project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace Blocks {

struct SetAreaPPGData {
    std::string area = "=Sheet1!A1:H30";
    LabeledTextInput input;
};

// Opens the page for the selected tab's sheet; an open page stays as it is.
void OpenSetAreaPPG();
void InitSetAreaPPG(PropertyPage& page);
void DrawSetAreaPPG(PropertyPage& page, float width, float height);
int UpdateSetAreaPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitSetAreaPPG(PropertyPage& page);

// The text the input shows for a worksheet's set area: "=" and the area
// with the sheet name, or "=" alone without one.
std::string SetAreaText(const std::string& sheet);
// Stores a typed area on the named worksheet (a cell or a valid range; any
// other text clears it) and saves the project, as one step of the
// application's undo history. False without that sheet.
bool StoreSetArea(const std::string& sheet, const std::string& area);
// Puts a stored area back on the named worksheet (undo and redo), saves the
// project and shows it on an open page for that sheet.
void RestoreSetArea(const std::string& sheet, const std::vector<int64_t>& area);

} // namespace Blocks
