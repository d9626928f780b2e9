// The Chart Settings sections of the diagram charts. The Venn section edits
// the region labels (what each line shows, the separator, the order, one
// font with its alignment and shift) and the shape (radius, fill alpha,
// rotation of the region order, the mirrored third circle). The word-cloud
// section edits the background colour and the two word-placement values.
// Both edit the records of the chart shown in a pane and have the chart
// save itself at its next quiet frame; without a pane they show a note.
#pragma once

#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Venn;
class CLO_WordCloud;

namespace UILib {
struct UIComboBox;
}

namespace Blocks {

class ChartSettingsPPGData_Venn : public ChartSettingsPPGData_Base {
public:
    CLO_Venn* Layout = nullptr;
    VennFormat* Format = nullptr;
    float RotateButtonSize[2] = {70.0f, 25.0f};
    bool* DataLabelOpen = nullptr;
    std::vector<std::string> LabelTypeOptions{"None", "Label", "Value"};
    UILib::UIComboBox* PrimaryTextCombo = nullptr;
    UILib::UIComboBox* SecondaryTextCombo = nullptr;
    int32_t PrimaryTextSeen = 0;
    int32_t SecondaryTextSeen = 0;
    bool ReverseSeen = false;
    std::vector<std::string> SeparatorOptions{"none",         ", (comma)",   "; (semicolon)",
                                              ". (period)",   " (NewLine)",  "  (space)"};
    UILib::UIComboBox* PrimarySepCombo = nullptr;
    int32_t PrimarySepSeen = 0;
    ChipWithSliders FontChip;
    BIUButtons FontStyle;
    bool* ShapeOpen = nullptr;
    LabeledSliderSet ShapeSliders;
    bool FlipSeen = false;
    bool RotateClicked = false;

    ~ChartSettingsPPGData_Venn() override = default;
};

class ChartSettingsPPGData_WordCloud : public ChartSettingsPPGData_Base {
public:
    CLO_WordCloud* Layout = nullptr;
    WordCloudFormat* Format = nullptr;
    bool* WordCloudOpen = nullptr;
    LabeledColorChip BackgroundChip;
    LabeledSliderSet WordSliders;

    ~ChartSettingsPPGData_WordCloud() override = default;
};

void h_InitChartSettingsPPG_Venn(PropertyPage& page);
bool h_EventsChartSettingsPPG_Venn(PropertyPage& page);
void h_InitChartSettingsPPG_WordCloud(PropertyPage& page);
bool h_EventsChartSettingsPPG_WordCloud(PropertyPage& page);

} // namespace Blocks
