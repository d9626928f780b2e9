// The "Chart Settings" page: one floating page that edits the look of the
// chart sheet selected in the active tab set. Each chart kind adds its own
// section through a pair of hooks; the title, legend and chart-area sections
// are shared. Edits go straight into the chart's records and the chart
// saves them at its next quiet frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Base;

namespace UILib {
class UIFormCollapserButton;
} // namespace UILib

namespace Blocks {

// Entries of the page's data stack; deleted through this base.
class ChartSettingsPPGData_Base {
public:
    virtual ~ChartSettingsPPGData_Base() = default;
};

// The state of the shared sections; entry 0 of the data stack.
class ChartSettingsPPGData : public ChartSettingsPPGData_Base {
public:
    CLO_Base* Chart = nullptr;
    LegendOptions* ChartLegend = nullptr;
    LayoutOptions* ChartLayout = nullptr;
    bool* TitleOpen = nullptr;
    bool LastShowTitle = false;
    ChipWithSliders TitleFontChip;
    BIUButtons TitleBIU;
    bool* LegendOpen = nullptr;
    bool LastShowLegend = false;
    bool LastLegendBorder = false;
    bool LastLegendFill = false;
    ChipWithSliders LegendBorderChip;
    ChipWithSliders LegendFillChip;
    ChipWithSliders LegendFontChip;
    LabeledSliderSet LegendChipSliders;
    BIUButtons LegendBIU;
    bool* LayoutOpen = nullptr;
    bool LastChartBorder = false;
    bool LastChartFill = false;
    bool LastBkgdFill = false;
    ChipWithSliders ChartBorderChip;
    ChipWithSliders ChartFillChip;
    ChipWithSliders BkgdFillChip;
    bool ShowChartBorder = true;
    bool ShowChartFill = true;
    bool ShowBkgdAlpha = true;
    // Every section header of the page, in form order (the form owns them).
    std::vector<UILib::UIFormCollapserButton*> Headers;

    // Finds the chart sheet's pane (making it when the sheet has none) and
    // points at its layout's records; all null without a layout.
    explicit ChartSettingsPPGData(const std::string& sheetName);
};

// The hooks one chart kind plugs into the page.
struct ChartSettingsKind {
    using InitHook = void (*)(PropertyPage&);
    using EventsHook = bool (*)(PropertyPage&);
    using UpdateHook = int (*)(PropertyPage&, std::string, std::vector<std::string>);
    const char* category;
    const char* type;
    InitHook init;     // null: the kind's section is not built yet
    EventsHook events; // null with init
    UpdateHook update; // null: messages of the kind are acknowledged only
    bool title, legend, layout;
};
// The row of the kinds table for a category and chart type; null for a pair
// no row names (the page then shows an empty form).
const ChartSettingsKind* FindChartSettingsKind(const std::string& category, const std::string& type);

// Opens the page for the selected sheet unless it is open already or the
// sheet has no chart configuration.
void OpenChartSettingsPPG();
void InitChartSettingsPPG(PropertyPage& page);
// Builds the form and data again; with keepState sections whose header
// title is unchanged stay open and the scroll position is kept.
void RemakeChartSettingsPPG(PropertyPage& page, bool keepState);
void DrawChartSettingsPPG(PropertyPage& page, float width, float height);
int UpdateChartSettingsPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitChartSettingsPPG(PropertyPage& page);

// The shared sections.
void h_InitChartSettingsPPG_Title(PropertyPage& page);
bool h_EventsChartSettingsPPG_Title(PropertyPage& page);
void h_InitChartSettingsPPG_Legend(PropertyPage& page);
bool h_EventsChartSettingsPPG_Legend(PropertyPage& page);
void h_InitChartSettingsPPG_Layout(PropertyPage& page);
bool h_EventsChartSettingsPPG_Layout(PropertyPage& page);

// The shared data of an open Chart Settings page; null without one.
ChartSettingsPPGData* ChartSettingsDataOf(PropertyPage& page);

} // namespace Blocks
