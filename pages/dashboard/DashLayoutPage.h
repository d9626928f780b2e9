// The "Dashboard Layout Options" page: a dashboard's border, background
// colours, browser fit, chart pane stretch and global time filter. Each
// change is saved with the dashboard.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interaction/layer/ColorWidgets.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Dashboard;

namespace Blocks {

extern const char* const kDashLayoutPageName;

struct DashLayoutPPGData {
    // The open dashboard of a sheet whose chart type is "Dashboard"; null otherwise.
    explicit DashLayoutPPGData(const std::string& sheetName);
    ~DashLayoutPPGData();
    DashLayoutPPGData(const DashLayoutPPGData&) = delete;
    DashLayoutPPGData& operator=(const DashLayoutPPGData&) = delete;

    CLO_Dashboard* DashboardLayout = nullptr;
    bool LastHasBorder = false;
    ChipWithSliders BorderStyle;
    std::vector<std::string> ColorModeNames{"Solid", "Simple Gradient", "Advanced Gradient"};
    std::vector<bool> ModeUsesTemplate{false, false, true};
    int LastColorMode = 0;
    int* ColorModeIndex = nullptr;
    std::vector<int> LastColors;
    std::vector<int> SecondaryColors{0, 0};
    // Added to the form, owned here.
    std::unique_ptr<ColorTemplateUI> ColorTemplate = std::make_unique<ColorTemplateUI>();
    LabeledColorChip SolidChip;
    int SolidColor = 0;
    bool LastFitWidth = false;
    bool LastFitHeight = false;
    bool LastPaneStretch = false;
    LabeledTextInput ColumnInput;
    std::string ColumnText;
    bool DeferredColumnCommit = false;
};

// Opens the page on the selected tab's sheet unless it is open.
void OpenDashLayoutPPG();
void InitDashLayoutPPG(PropertyPage& page);
void DrawDashLayoutPPG(PropertyPage& page, float width, float height);
int UpdateDashLayoutPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitDashLayoutPPG(PropertyPage& page);

} // namespace Blocks
