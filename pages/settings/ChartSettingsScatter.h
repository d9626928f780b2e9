// The scatter chart's own sections of the Chart Settings page: data labels,
// each series' marker, line, fill and trend line, and the two axes and
// grids. The rows are bound to the live layout's records; the events hook
// applies combo and switch changes, tells the drawer what to redo and marks
// the chart for saving. A 3-D scatter chart gets only the shared sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/settings/ChartSettingsAxis.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Base;
class CLO_ScatterPlot;

namespace UILib {
struct UIComboBox;
} // namespace UILib

namespace Blocks {

class ChartSettingsPPGData_ScatterPlot : public ChartSettingsPPGData_Base {
public:
    // Null layout (the chart is in no pane) leaves everything unbound. The
    // lists the rows bind by entry are padded first: three label types, two
    // alignments and one fill per series.
    explicit ChartSettingsPPGData_ScatterPlot(CLO_Base* layout);
    ChartSettingsPPGData_ScatterPlot(const ChartSettingsPPGData_ScatterPlot&) = delete;
    ChartSettingsPPGData_ScatterPlot& operator=(const ChartSettingsPPGData_ScatterPlot&) = delete;

    CLO_ScatterPlot* Layout = nullptr;
    ScatterPlotFormat* Format = nullptr;
    AxisSectionData XAxisSection;
    AxisSectionData YAxisSection;
    GridLinesSectionData YGridSection;
    GridLinesSectionData XGridSection;

    bool* DataLabelOpen = nullptr;
    std::vector<std::string> PositionOptions{"None", "Right", "Left", "Top", "Bottom"};
    int32_t PositionSeen = 0;
    UILib::UIComboBox* PositionCombo = nullptr;
    std::vector<std::string> LabelTypeOptions{"None", "Label", "X Value", "Y Value"};
    UILib::UIComboBox* PrimaryTextCombo = nullptr;
    UILib::UIComboBox* SecondText1Combo = nullptr;
    UILib::UIComboBox* SecondText2Combo = nullptr;
    int32_t PrimaryTextSeen = 0;
    int32_t SecondText1Seen = 0;
    int32_t SecondText2Seen = 0;
    bool ReverseSeen = false;
    std::vector<std::string> SeparatorOptions{"none",        ", (comma)",   "; (semicolon)",
                                              ". (period)", " (NewLine)", "  (space)"};
    UILib::UIComboBox* PrimarySepCombo = nullptr;
    UILib::UIComboBox* SecondarySepCombo = nullptr;
    int32_t PrimarySepSeen = 0;
    int32_t SecondarySepSeen = 0;
    ChipWithSliders PrimaryFontChip;
    BIUButtons PrimaryFontStyle;
    ChipWithSliders SecondaryFontChip;
    BIUButtons SecondaryFontStyle;

    bool* MarkerOpen = nullptr;
    std::vector<std::string> MarkerShapeOptions{"None", "Circle", "Square", "Triangle"};
    std::vector<int32_t> MarkerShapeSeen;
    std::vector<ChipWithSliders> MarkerChips;
    std::vector<UILib::UIComboBox*> MarkerShapeCombos;

    bool* LineOpen = nullptr;
    std::vector<bool> HasLineSeen;
    std::vector<ChipWithSliders> LineChips;

    bool* FillOpen = nullptr;
    std::vector<std::string> FillTypeOptions{"None", "Fill", "Gradient"};
    std::vector<int32_t> FillTypeSeen;
    std::vector<ChipWithSliders> FillChips;
    std::vector<UILib::UIComboBox*> FillTypeCombos;

    bool* TrendlineOpen = nullptr;
    std::vector<bool> ShowEqSeen;
    std::vector<bool> ShowRSeen;
    std::vector<bool> ShowTrendlineSeen;
    std::vector<bool> UseNullsSeen;
    std::vector<ChipWithSliders> EquationFontChips;
    std::vector<ChipWithSliders> TrendlineChips;
    std::vector<BIUButtons> EquationFontStyles;

    // The number of series the per-series lists were made for.
    size_t SeriesCount() const { return MarkerShapeSeen.size(); }
};

void h_InitChartSettingsPPG_ScatterPlot(PropertyPage& page);
bool h_EventsChartSettingsPPG_ScatterPlot(PropertyPage& page);

// The scatter section's data of an open Chart Settings page; null without one.
ChartSettingsPPGData_ScatterPlot* ScatterSettingsDataOf(PropertyPage& page);

} // namespace Blocks
