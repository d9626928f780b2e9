// The bar chart's own sections of the Chart Settings page: the two axes, the
// value grid, the value labels, the bars' shape and colours per series, and
// the highlights. The rows are bound to the live chart's records; the events
// hook saves the chart and does what a change needs beyond the new value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/ColorWidgets.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/settings/ChartSettingsAxis.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Base;
class CLO_Bar;

namespace UILib {
struct UIComboBox;
class UIFormItem;
} // namespace UILib

namespace Blocks {

class ChartSettingsPPGData_Bar : public ChartSettingsPPGData_Base {
public:
    // Pads the lists the rows bind to (each series' colours and alphas, the
    // chart's gaps and highlight lists) to the lengths the rows use.
    explicit ChartSettingsPPGData_Bar(CLO_Base* layout);
    ChartSettingsPPGData_Bar(const ChartSettingsPPGData_Bar&) = delete;
    ChartSettingsPPGData_Bar& operator=(const ChartSettingsPPGData_Bar&) = delete;

    CLO_Bar* BarLayout = nullptr;
    BarChartFormat* BarFormat = nullptr;
    // 1 while the chart is drawn by the GPU chart renderer (a preview).
    int PreviewMode = 0;
    AxisSectionData HorizontalAxis;
    AxisSectionData VerticalAxis;
    GridLinesSectionData GridSection;
    bool* LabelOpen = nullptr;
    bool LastShowLabels = false;
    ChipWithSliders LabelFontChip;
    BIUButtons LabelStyle;
    bool* ShapeOpen = nullptr;
    LabeledSliderSet ShapeSliders;
    int BarWidthSlider = -1;
    int MinorGapSlider = -1;
    std::vector<std::string> BarTypeNames{"Solid", "Gradient", "Four Color", "Multi", "Multi Gradient"};
    std::vector<bool> TemplateTypes{false, false, true, true, true};
    std::vector<int> ColorModes;
    std::vector<UILib::UIComboBox*> BarTypeCombos;
    // Owned here; the form only lists them.
    std::vector<std::unique_ptr<ColorTemplateUI>> ColorTemplates;
    std::vector<std::vector<int>> SeriesColors;
    std::vector<LabeledColorChip> BarColorChips;
    std::vector<int> BarColors;
    bool* HighlightOpen = nullptr;
    int HighlightCount = 2;
    std::vector<std::unique_ptr<HighlightColorData>> HighlightOptions;
    bool AutoFitPressed = false;
    bool LastStacked = false;
    bool LastHorizontal = false;
    bool Grouped = false;
    bool LastGrouped = false;
    std::vector<std::string> BarOrderNames{"None", "Small To Large", "Large To Small"};
    std::vector<bool> HideReorderSpeed{true, false, false};
    int LastBarOrder = 0;
    UILib::UIComboBox* BarOrderCombo = nullptr;
    std::vector<UILib::UIFormItem*> ReorderSpeedItems;
    float LastReorderSpeed = 0.0f;

    // Shows series' colour template or its "Bar Color" chip after its mode.
    void SyncColorMode(int series);
    // Whether the page lays the axes out for horizontal bars.
    bool HorizontalArrangement() const;
};

void h_InitChartSettingsPPG_Bar(PropertyPage& page);
bool h_EventsChartSettingsPPG_Bar(PropertyPage& page);
int h_UpdateChartSettingsPPG_Bar(PropertyPage& page, std::string message, std::vector<std::string> arguments);

// The bar section's data of an open Chart Settings page; null without one.
ChartSettingsPPGData_Bar* BarSettingsDataOf(PropertyPage& page);

} // namespace Blocks
