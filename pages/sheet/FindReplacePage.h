// The "Find & Replace" strip: a frameless page at the right edge of the
// window, level with the data sheet pane of the selected slot, holding a
// find row and a replace row that a collapser shows and hides. It gathers
// the texts, the option toggles and the button clicks; no search is
// attached to them yet, and nothing opens the page yet.
#pragma once

#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormCollapserButton;
class UIFormText;
}

namespace Blocks {

struct CTRLMenuPPGData {
    std::string findText;
    bool findAction1Clicked = false;
    bool findAction2Clicked = false;
    bool findToggle3Clicked = false;
    std::string replaceText;
    bool replaceAction1Clicked = false;
    bool replaceAction2Clicked = false;
    bool replaceShown = false;
    bool closeClicked = false;
    bool findToggle2Clicked = false;
    bool findToggle1Clicked = false;
    bool replaceToggleClicked = false;
    UILib::UIFormText* resultLabel = nullptr;
    UILib::UIFormCollapserButton* collapser = nullptr;
    bool collapserChanged = false; // raised by the collapser on every change
};

// Opens the strip with the replace row shown or hidden; nothing when it is
// open or when the selected slot shows no data sheet.
void OpenCTRLMenuPPG(bool replaceShown);
void InitCTRLMenuPPG(PropertyPage& page);
void DrawCTRLMenuPPG(PropertyPage& page, float width, float height);
int UpdateCTRLMenuPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitCTRLMenuPPG(PropertyPage& page);

} // namespace Blocks
