// The bubble chart's own sections of the Chart Settings page: data labels,
// markers with a colour template per series, the two axes and grids, and
// the trend lines. The rows are bound to the live chart's records; the
// events hook saves the chart and recomputes what a change needs.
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
class CLO_BubblePlot;

namespace UILib {
struct UIComboBox;
} // namespace UILib

namespace Blocks {

class ChartSettingsPPGData_BubblePlot : public ChartSettingsPPGData_Base {
public:
    // Pads the lists the rows bind to (the label types and alignment).
    explicit ChartSettingsPPGData_BubblePlot(CLO_Base* layout);
    ChartSettingsPPGData_BubblePlot(const ChartSettingsPPGData_BubblePlot&) = delete;
    ChartSettingsPPGData_BubblePlot& operator=(const ChartSettingsPPGData_BubblePlot&) = delete;

    CLO_BubblePlot* Plot = nullptr;
    BubblePlotFormat* PlotFormat = nullptr;
    std::vector<std::vector<int>> SeriesColors;
    // Owned here; the form only lists them.
    std::vector<std::unique_ptr<ColorTemplateUI>> ColorTemplates;
    AxisSectionData AxisX;
    AxisSectionData AxisY;
    GridLinesSectionData GridX;
    GridLinesSectionData GridY;
    bool* DataLabelOpen = nullptr;
    std::vector<std::string> PosOptions{"None", "Right", "Left", "Top", "Bottom", "Center"};
    int LastPos = 0;
    UILib::UIComboBox* PosCombo = nullptr;
    std::vector<std::string> LabelOptions{"None", "Label", "X Value", "Y Value", "Z Value"};
    UILib::UIComboBox* PrimaryCombo = nullptr;
    UILib::UIComboBox* SecondACombo = nullptr;
    UILib::UIComboBox* SecondBCombo = nullptr;
    int LastPrimary = 0;
    int LastSecondA = 0;
    int LastSecondB = 0;
    bool LastReverse = false;
    std::vector<std::string> SepOptions{"none", ", (comma)", "; (semicolon)", ". (period)", " (NewLine)",
                                        "  (space)"};
    UILib::UIComboBox* PrimarySepCombo = nullptr;
    UILib::UIComboBox* SecondSepCombo = nullptr;
    int LastPrimarySep = 0;
    int LastSecondSep = 0;
    ChipWithSliders PrimaryFont;
    BIUButtons PrimaryBIU;
    ChipWithSliders SecondaryFont;
    BIUButtons SecondaryBIU;
    bool* MarkerOpen = nullptr;
    LabeledSliderSet MarkerSizes;
    std::vector<std::string> ShapeOptions{"None", "Circle", "Square", "Triangle"};
    std::vector<int> LastShapes;
    std::vector<LabeledSliderSet> AlphaSliders;
    std::vector<UILib::UIComboBox*> ShapeCombos;
    bool* TrendlineOpen = nullptr;
    std::vector<bool> LastShowEq;
    std::vector<bool> LastShowR;
    std::vector<bool> LastShowTrendline;
    std::vector<bool> LastUseNulls;
    std::vector<ChipWithSliders> EquationFonts;
    std::vector<ChipWithSliders> TrendLines;
    std::vector<BIUButtons> EquationBIU;
};

void h_InitChartSettingsPPG_BubblePlot(PropertyPage& page);
bool h_EventsChartSettingsPPG_BubblePlot(PropertyPage& page);

// The bubble section's data of an open Chart Settings page; null without one.
ChartSettingsPPGData_BubblePlot* BubbleSettingsDataOf(PropertyPage& page);

} // namespace Blocks
