// The sections of the chart pages that edit an axis's scale and grid: the
// collapsible section header every chart section starts with, the rows that
// edit one number of the scale beside an "Auto" toggle, and the gridlines
// section built from them.
#pragma once

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/records/CoreChartTypes.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace UILib {
class UIForm;
class UIFormCollapserButton;
class UIFormComboBox;
class UIFormDateInput;
class UIFormItem;
} // namespace UILib

namespace Blocks {

// Appends a section header row (a collapser button and the title) to form
// and returns its button, which carries the title as its item name; the caller adds the section's rows to it and then
// closes it.
UILib::UIFormCollapserButton* AddChartSettingsPPGHeader(UILib::UIForm* form, std::string title);

// A check box row of a chart section: the box before its label, the side
// margins margin; added under header when one is given.
UILib::UIFormItem* AddChartSettingsCheckBox(UILib::UIForm& form, bool& flag, const std::string& label,
                                            const std::string& margin, UILib::UIFormCollapserButton* header);

// Whether a typed text becomes the new value of a scale row: a number
// strictly inside (low, high). value is set only when it does.
bool AcceptGridValue(const std::string& text, double low, double high, double& value);
// The text a scale row shows for value: 12 decimals at most, trimmed, and
// at most 15 significant digits.
std::string GridValueText(double value);
// Shows a serial date in a date input (time 0:00:00); a value that is no
// serial date leaves the input as it is.
void ShowGridDate(UILib::UIFormDateInput& input, double serial);
// The serial date of the date and time a date input holds.
double GridDateSerial(const UILib::UIFormDateInput& input);

// One row editing a number of the scale: a label, a value input (with a unit
// combo for a date axis's units) and an "Auto" toggle.
class GridUnitsInput {
public:
    std::string ValueText;
    bool AutoClicked = false;
    bool* AutoState = nullptr;
    double* BoundValue = nullptr;
    double LastValue = 0.0;
    bool* EditFlag = nullptr;
    bool LastEdit = false;
    // Typed values are accepted only strictly inside the first pair.
    // Made from a count, not a list: GCC 12 takes a list's backing array here
    // for uninitialised.
    std::vector<std::pair<double, double>> ValueRange = std::vector<std::pair<double, double>>(
        1, {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()});
    UILib::UIFormDateInput* DateInput = nullptr;
    UILib::UIFormComboBox* UnitCombo = nullptr;
    int LastChoice = -1;

    UILib::UIForm* MakeInput(UILib::UIForm* form, double* value, std::string label, std::string margin, bool autoOn);
    // A date row: the bound value is a serial date shown as a date without
    // time. Returns the row and the input's editing flag.
    std::pair<UILib::UIForm*, bool*> MakeDateInput(UILib::UIForm* form, double* value, std::string label,
                                                   std::string margin, bool autoOn);
    UILib::UIForm* MakeComboInput(UILib::UIForm* form, double* value, std::vector<std::string>& options, int selected,
                                  std::string label, std::string margin, bool autoOn);
    // Rewrites the input when the bound value changed since it was written.
    void SyncValue();
    // True when the row handled an event or is busy; changed is set when the
    // bound value or the unit choice changed.
    bool CheckEvents(PropertyPage& page, bool& changed);
};

// The gridlines, bounds and units of one axis.
class GridLinesSectionData {
public:
    bool* GridOpen = nullptr;
    bool LastShowMajor = false;
    bool LastShowMinor = false;
    GridUnitsInput MaxInput;
    GridUnitsInput MinInput;
    GridUnitsInput MajorInput;
    GridUnitsInput MinorInput;
    ChipWithSliders GridLineChip;
    std::vector<std::string> UnitNames{"Days", "Months", "Years"};
    std::vector<char> BaseCodes{'D', 'M', 'Y'};
    UILib::UIFormComboBox* BaseCombo = nullptr;
    int LastBase = -1;
    UILib::UIFormDateInput* BaseDateInput = nullptr;
    std::string BaseDateText;
    double LastBaseDate = 0.0;
    bool* BaseDateEdit = nullptr;
    bool LastBaseDateEdit = false;
    bool HasBounds = false;
    bool HasUnits = false;
    bool HasDates = false;

    UILib::UIFormCollapserButton* MakeSection(UILib::UIForm* form, const std::string& title, GridOptions& options,
                                              const std::string& margin);
    // Brings the rows in step with the record after the chart recomputed it.
    void SyncValues(GridOptions& options);
    // While the section is open gridChanged is set to 0, then to 1 when a
    // setting that decides the axis scale changed.
    bool CheckEvents(PropertyPage& page, bool& changed, int& gridChanged, GridOptions& options);
    // The index of code in BaseCodes, 0 when it is not there.
    int GetBaseCodeIndex(char code) const;
};

} // namespace Blocks
