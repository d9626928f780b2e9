// The "Layout" page: sizes the chart of the selected chart sheet (its width
// and height and, except for a dashboard, its four paddings). The sliders
// write into the chart's layout record; the chart lays itself out again at
// its next draw and saves at its next quiet frame.
#pragma once

#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

class CLO_Base;

namespace Blocks {

struct LayoutPPGData {
    CLO_Base* Chart = nullptr;
    LabeledSliderSet Sliders;
};

// Opens the page for the selected pane unless a "Layout" page is open.
void OpenLayoutPPG();
void InitLayoutPPG(PropertyPage& page);
void DrawLayoutPPG(PropertyPage& page, float width, float height);
int UpdateLayoutPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitLayoutPPG(PropertyPage& page);

} // namespace Blocks
