// The line and pie sections of the "Chart Settings" page. Each edits its
// chart's layout records in place (labels, markers, lines and fills, axes
// and gridlines of a line chart; label kinds, fonts, leader lines, spread
// and highlights of a pie) and asks the layout for a deferred save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/settings/ChartSettingsAxis.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageOptionWidgets.h"
#include "pages/frame/PageWidgets.h"

class CLO_Base;
class CLO_LinePlot;
class CLO_Pie;

namespace UILib {
struct UIComboBox;
}

namespace Blocks {

class ChartSettingsPPGData_LinePlot : public ChartSettingsPPGData_Base {
public:
    explicit ChartSettingsPPGData_LinePlot(CLO_Base* chart);

    CLO_LinePlot* LineLayout = nullptr;
    LinePlotFormat* Format = nullptr;
    AxisSectionData XAxisSection;
    AxisSectionData YAxisSection;
    GridLinesSectionData YGridSection;
    GridLinesSectionData XGridSection;
    bool* DataLabelOpen = nullptr;
    TextLabelOptionsData DataLabels{std::vector<std::string>{}};
    ChipWithSliders DataLabelFont;
    BIUButtons DataLabelStyle;
    bool* MarkerOpen = nullptr;
    std::vector<std::string> MarkerShapeNames = {"None", "Circle", "Square", "Triangle"};
    std::vector<int32_t> LastMarkerShapes;
    std::vector<ChipWithSliders> MarkerChips;
    std::vector<UILib::UIComboBox*> MarkerShapeCombos;
    bool* EndLabelOpen = nullptr;
    TextLabelOptionsData EndLabels{std::vector<std::string>{}};
    ChipWithSliders EndLabelPrimaryFont;
    BIUButtons EndLabelPrimaryStyle;
    ChipWithSliders EndLabelSecondaryFont;
    BIUButtons EndLabelSecondaryStyle;
    bool* EndMarkerOpen = nullptr;
    std::vector<int32_t> LastEndMarkerShapes;
    std::vector<ChipWithSliders> EndMarkerChips;
    std::vector<UILib::UIComboBox*> EndMarkerShapeCombos;
    bool* LineOpen = nullptr;
    std::vector<bool> LastHasLine;
    std::vector<ChipWithSliders> LineChips;
    bool LastInterpolateNull = false;
    bool* FillOpen = nullptr;
    std::vector<std::string> FillTypeNames = {"None", "Fill", "Gradient"};
    std::vector<int32_t> LastFillTypes;
    std::vector<ChipWithSliders> FillChips;
    std::vector<UILib::UIComboBox*> FillTypeCombos;
    // The marker and end-marker colours as last seen: the legend colour
    // follows whichever of the two was edited last.
    std::vector<int32_t> LastMarkerColors;
    std::vector<int32_t> LastEndMarkerColors;
    // The shared changed flag of the "Show Line" boxes.
    bool CheckBoxChanged = false;
};

void h_InitChartSettingsPPG_LinePlot(PropertyPage& page);
bool h_EventsChartSettingsPPG_LinePlot(PropertyPage& page);

class ChartSettingsPPGData_Pie : public ChartSettingsPPGData_Base {
public:
    explicit ChartSettingsPPGData_Pie(CLO_Base* chart);
    ChartSettingsPPGData_Pie(const ChartSettingsPPGData_Pie&) = delete;
    ChartSettingsPPGData_Pie& operator=(const ChartSettingsPPGData_Pie&) = delete;

    CLO_Pie* PieLayout = nullptr;
    PieChartFormat* Format = nullptr;
    bool* HighlightOpen = nullptr;
    std::vector<std::unique_ptr<HighlightColorData>> Highlights;
    int HighlightCount = 2;
    bool* TextOpen = nullptr;
    std::vector<std::string> LabelKinds = {"None", "Label", "Value", "Percent"};
    int* PrimarySel = nullptr;
    int* SecondASel = nullptr;
    int* SecondBSel = nullptr;
    int LastPrimary = 0, LastSecondA = 0, LastSecondB = 0;
    bool LastReverse = false;
    std::vector<std::string> Separators = {"none",          ", (comma)",  "; (semicolon)",
                                           ". (period)",    " (NewLine)", "  (space)"};
    int* PrimarySepSel = nullptr;
    int* SecondSepSel = nullptr;
    int LastPrimarySep = 0, LastSecondSep = 0;
    bool* FontOpen = nullptr;
    ChipWithSliders PrimaryFontUI;
    BIUButtons PrimaryBIU;
    ChipWithSliders SecondaryFontUI;
    BIUButtons SecondaryBIU;
    bool* LineOpen = nullptr;
    bool LastShowLine = false;
    ChipWithSliders LeaderLineUI;
    bool* ShapeOpen = nullptr;
    LabeledSliderSet ShapeSliders;
};

void h_InitChartSettingsPPG_Pie(PropertyPage& page);
bool h_EventsChartSettingsPPG_Pie(PropertyPage& page);

} // namespace Blocks
