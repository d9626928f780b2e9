// The "Create Data Node" page: a new data sheet derived from chosen columns
// of a live data sheet (or of another data node), as they are or grouped
// with a sum, an average or a count. "OK" makes the sheet "Data" + a number,
// links it under its source in the data graph, fills it, saves the project
// and shows the Global Graph page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>


namespace UILib {
class UIFormSelTextButton;
class UIFormToggleButtons;
} // namespace UILib

namespace Blocks {

class DataSConfig;
class PropertyPage;

struct CrossLinkPPGData {
    std::string sourceSheet;
    int32_t parentType = 3;
    std::vector<UILib::UIFormSelTextButton*> columnButtons; // owned by the form
    std::unique_ptr<bool[]> clicks;                          // one flag per source column
    UILib::UIFormToggleButtons* typeSelector = nullptr;     // owned by the form
    int32_t typeIndex = 0;
    bool typeChanged = false;
    std::vector<std::string> typeLabels{"Basic", "Group Sum", "Group Average", "Group Count"};
    bool okPressed = false;
};

// The operation handed on for a type index: its label for the three group
// types, empty for "Basic" (or an index out of range).
std::string CrossLinkOperation(int32_t typeIndex);
// Of the chosen display positions, the index of the first whose column is a
// text column (the group column), else 1 (0 when a single column is
// chosen: the new sheet has no second column to group by).
int32_t CrossLinkGroupPosition(const DataSConfig& source, const std::vector<int64_t>& positions);

void OpenCrossLinkPPG();
void InitCrossLinkPPG(PropertyPage& page);
void DrawCrossLinkPPG(PropertyPage& page, float x, float y);
int UpdateCrossLinkPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitCrossLinkPPG(PropertyPage& page);

} // namespace Blocks
