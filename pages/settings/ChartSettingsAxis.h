// The axis section of the chart pages: whether an axis's line, ticks,
// labels and title are shown, with their colours, sizes and fonts. The
// section edits the axis record only; saving and recomputing the axis are
// its owner's.
#pragma once

#include <string>

#include "data/records/CoreChartTypes.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace UILib {
class UIForm;
class UIFormButtonRow;
class UIFormCollapserButton;
} // namespace UILib

namespace Blocks {

class AxisSectionData {
public:
    bool* AxisOpen = nullptr;
    bool LastShowAxis = false;
    bool LastMajorTicks = false;
    bool LastMinorTicks = false;
    bool LastEndLabels = false;
    ChipWithSliders LineChip;
    bool LastShowLabels = false;
    ChipWithSliders LabelFontChip;
    BIUButtons LabelBIU;
    LabeledTextInput FormatInput;
    UILib::UIFormButtonRow* OrientationRow = nullptr;
    bool LastShowAxisTitle = false;
    ChipWithSliders AxisTitleChip;
    BIUButtons AxisTitleBIU;
    // Set by the owner before MakeSection.
    bool ShowTicks = true;
    bool ShowOrientation = false;

    UILib::UIFormCollapserButton* MakeSection(UILib::UIForm* form, const std::string& title, AxisOptions& options,
                                              const std::string& margin);
    // At most one edit per call. formatChanged is 0 on return unless the
    // label format code changed; name prefixes the pickers the widgets open.
    bool CheckEvents(PropertyPage& page, bool& changed, AxisOptions& options, int& formatChanged,
                     const std::string& name);
};

} // namespace Blocks
