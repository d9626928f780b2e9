// The "Add Tab" page: lists the project's data sheets, worksheets and
// charts (dashboards left out) and puts the chosen one into one pane of a
// dashboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIForm;
class UIFormTextButton;
} // namespace UILib

namespace Blocks {

extern const char* const kTabToDashPageName;

struct TabToDashPPGData {
    std::vector<std::string> SheetNames;
    // 0 worksheet, 1 data sheet, 3 chart sheet; parallel to SheetNames.
    std::vector<int32_t> SheetKinds;
    std::vector<UILib::UIFormTextButton*> SheetButtons;
    // One click flag per entry; the buttons keep pointers into it.
    std::unique_ptr<bool[]> SheetClicks;
    // The list form: a double click adds only when made over it.
    UILib::UIForm* List = nullptr;
    int32_t SelectedIndex = 0;
    bool OkClicked = false;
};

// Opens the page for a pane of a dashboard sheet, or raises the open one
// (which keeps its own dashboard and pane).
void OpenTabToDashPPG(std::string dashboardSheet, int paneIndex);
void InitTabToDashPPG(PropertyPage& page);
// Selection by click, and the add on "OK" or a double click.
void DrawTabToDashPPG(PropertyPage& page, float width, float height);
// Any renamed or deleted sheet closes the page; always 0.
int UpdateTabToDashPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitTabToDashPPG(PropertyPage& page);

} // namespace Blocks
