// Small pieces the chart editor pages share.
#pragma once

#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"

namespace UILib {
struct UIComboBox;
class UIForm;
class UIFormItem;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

// The animation-style rows of a chart editor: the "Animation Style" combo,
// the "Time Values" input that only some styles use, and a "Help" button.
// The owner fills StyleNames and one HideTimeValues bit per style.
class ChartSnapshotSection {
public:
    std::vector<std::string> StyleNames;
    std::vector<bool> HideTimeValues;
    UILib::UIComboBox* StyleChoice = nullptr;
    int LastStyle = 0;
    bool StyleChanged = false;
    bool* StyleListOpen = nullptr;
    std::string TimeValuesText;
    LabeledTextInput TimeInput;
    std::vector<UILib::UIFormItem*> StyleItems;
    bool TimeValuesChanged = false;
    bool HelpClicked = false;

    // styleIndex is clamped to the styles (negative shows the first).
    void MakeSection(UILib::UIForm* form, int styleIndex, const std::string& margin);
    bool CheckEvents(PropertyPage& page);
    // The index of name in StyleNames, -1 when absent.
    int GetOptionIndex(const std::string& name) const;
    std::string GetCurrentOption() const;
    // The help topic for the selected style.
    std::string HelpTopic() const;

private:
    void ShowStyleRows(int style);
};

// One series section of the bar and line editors: its name, labels link
// and values link, their inputs and each input's focus as last seen.
struct LinkedSeriesSection {
    // "Name", "Labels", "Values": the labels of the inputs, in order.
    static const std::vector<std::string> Options;
    std::vector<std::string> Texts = std::vector<std::string>(Options.size());
    std::vector<UILib::UIFormTextInput*> Inputs = std::vector<UILib::UIFormTextInput*>(Options.size(), nullptr);
    std::vector<bool> HadFocus = std::vector<bool>(Options.size(), false);
};

// The focus guards every chart editor runs around its form. SyncFocus, run
// before the form is drawn, answers the blocked flag to draw it with: the
// form keeps keyboard focus only while its page is on top and the focus is
// its own (focusName), and a click elsewhere takes it away.
bool ChartPPGSyncFocus(PropertyPage& page, const std::string& focusName);
// Before an editor closes: false while its focused field refuses to let go.
bool ChartPPGExitOK(PropertyPage& page);
// Before an editor rebuilds its form: as ExitOK, and a field that let go
// gets the focus back.
bool ChartPPGUpdateOK(PropertyPage& page);

// An undo or redo gave the chart file of an open editor back as it was
// (the "UpdateChart" from the undo history, for the page's own sheet): the
// page is built again from the file, texts as typed included, so its next
// edit cannot write the undone texts back. Whether it was that message.
bool ChartPPGShowUndoneChart(PropertyPage& page, const std::string& message, const std::vector<std::string>& args);

// The focus hook of the "Time Values" input: the chart input edits it as a
// list or a one-column link.
bool EnterChartSnapshotInputFocus();

// Whether link is a sheet link ("=" followed by references, not a constant
// list "={...}"); for a link, the columns its references cover together and
// the rows of the tallest one. A whole-column reference into a data sheet
// counts the sheet's rows; elsewhere an unbounded length stays -1. Columns
// and rows are left alone when it is no sheet link.
bool ChartPPGLinkDim(const std::string& link, long& columns, long& rows);

} // namespace Blocks
