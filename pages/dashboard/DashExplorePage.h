// The "Explorer" page: the pane tree of the shown dashboard as an indented
// list. A row's shape opens or closes the pane's subtree, its name selects
// the pane, and a double click opens the pane editor on the selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"

class CLO_Dashboard;

namespace UILib {
class UIForm;
class UIFormCenteredShape;
class UIFormTextButton;
} // namespace UILib

namespace Blocks {

extern const char* const kDashExplorePageName;

// The page draws nothing for a list longer than this.
constexpr size_t kDashExploreMaxRows = 10000;

struct DashExplorePPGData {
    bool HasDashboard = false;
    CLO_Dashboard* DashboardLayout = nullptr;
    std::vector<UILib::UIFormCenteredShape*> ToggleShapes;
    std::vector<UILib::UIFormTextButton*> NameButtons;
    std::vector<UILib::UIForm*> RowForms;
    std::unique_ptr<bool[]> NameClicks;
    std::unique_ptr<bool[]> ToggleClicks;
    std::string SheetName;
    // A change asked for a new list: built once, at the next draw, however
    // many messages announced it.
    bool RebuildWanted = false;
};

// Opens the page on the selected tab's sheet unless it is open.
void OpenDashExplorePPG();
void InitDashExplorePPG(PropertyPage& page);
void DrawDashExplorePPG(PropertyPage& page, float width, float height);
int UpdateDashExplorePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitDashExplorePPG(PropertyPage& page);

// Builds the dashboard's explorer listing and one row per entry into form.
void BuildDashExploreRows(UILib::UIForm& form, DashExplorePPGData& data, CLO_Dashboard& dash);

// How many times an explorer list was built in this run.
uint64_t DashExploreBuilds();

} // namespace Blocks
