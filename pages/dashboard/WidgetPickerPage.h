// The "Select Dashboard Widget" page: the widget kinds as a list under
// group headings. A click on a kind's row sends ("PPG", "SelectDashWidget",
// [kind]) to the open pages and closes the picker; the pane editor's
// UI Widget tab opened it and takes the kind.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

extern const char* const kDashWidgetsPageName;

// One pickable row: a bullet and the kind's name, with an "Add Widget"
// button shown at its right end while the pointer is over the row. Any
// click on the row picks it. The page owns the rows, the form only shows them.
class DashWidgetsRowUI : public UILib::UIFormItem {
public:
    bool RowClicked = false;
    int PressedButton = -1;
    std::string PressedButtonText;
    UILib::UIFormButton RowButton;
    UILib::UIFormText RowLabel;
    UILib::UIFormButtonRow ButtonStrip;

    // One strip button per (label, width text); the picker's row has "Add Widget".
    DashWidgetsRowUI(const std::string& text, const std::string& rowHeight, const std::string& buttonHeight,
                     const std::vector<std::pair<std::string, std::string>>& buttons = {{"Add Widget", "85"}});
    ~DashWidgetsRowUI() override;
    DashWidgetsRowUI(const DashWidgetsRowUI&) = delete;
    DashWidgetsRowUI& operator=(const DashWidgetsRowUI&) = delete;

    void Draw(float x, float y, bool blocked) override;
    void UpdateDim(float w, float h) override;
    glm::vec2 GetAutoDim() override;
    // Clears the row's click while it is not drawn.
    void ResetDraw() override;

    // Whether the strip was shown in the last draw.
    bool StripShown = false;
};

struct DashWidgetsPPGData {
    std::vector<DashWidgetsRowUI*> Rows;
};

// Opens the picker unless it is open: beside the pane editor when that is
// open, else where the page manager places it.
void OpenDashWidgetsPPG();
void InitDashWidgetsPPG(PropertyPage& page);
void DrawDashWidgetsPPG(PropertyPage& page, float width, float height);
int UpdateDashWidgetsPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitDashWidgetsPPG(PropertyPage& page);

} // namespace Blocks
