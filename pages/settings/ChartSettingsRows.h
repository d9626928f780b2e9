// Small builders the chart kinds' Chart Settings sections share: gathering
// the rows appended to a form into section collapsers, combos, switches and
// series headers in the sections' look.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ui/forms/UIFormLabeled.h"

namespace UILib {
class UIForm;
class UIFormCollapser;
class UIFormHeader;
struct UIComboBox;
} // namespace UILib

namespace Blocks {

// The side margin of every row of a kind's section.
constexpr const char* kChartSettingsRowMargin = "15";

// Collects the items appended to a form since the last mark.
class ChartSettingsRows {
public:
    explicit ChartSettingsRows(UILib::UIForm& form);
    void Spacer();
    // The items appended since the last mark go under each collapser given.
    void Into(std::initializer_list<UILib::UIFormCollapser*> collapsers);
    // Forgets the items appended since the last mark.
    void Skip();
    UILib::UIForm& form;
    size_t mark;
};

// A check box before its label whose own collapser holds the rows that show
// only while it is ticked; ticking it lays the form out again.
UILib::UIFormLabeledCollapserCheckBox* AddChartSettingsSwitch(UILib::UIForm& form, bool& flag,
                                                              const std::string& label);
// A labelled combo, 20 high, with a 125-wide label and a 120-wide box.
UILib::UIComboBox* AddChartSettingsCombo(UILib::UIForm& form, const std::string& name,
                                         std::vector<std::string>& options, const std::string& label, int selected);
// A header line in the sections' header font.
UILib::UIFormHeader* AddChartSettingsTitle(UILib::UIForm& form, const std::string& text);
// A series' heading: its name, or "Series" + its number from 1.
std::string ChartSettingsSeriesTitle(const std::string& name, size_t index);

} // namespace Blocks
