// The pane editor's "UI Widget" tab: turns the selected pane into a
// dashboard widget (chosen in the "Select Dashboard Widget" page) and edits
// its label, the column it filters, the kind's fixed values or its list of
// items, and its padding. Every change is written into the pane's widget
// record at once, saved with the dashboard, and is one undo step.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dashboards/panes/WidgetData.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/dashboard/PaneEditorPage.h"

class CLO_Dashboard;

namespace UILib {
class UIForm;
class UIFormItem;
class UIFormTextInput;
class UIFormComboBox;
class UIFormButtonRow;
class UIDataCalendar;
}

namespace Blocks {

// The input kinds of the tab and of the items.
enum WidgetInputKind : int {
    WidgetInputText = 0,
    WidgetInputDate = 1,
    WidgetInputDateTime = 2,
    WidgetInputLink = 3,
};

struct DashPanePPGData_Widget {
    // One layer of the item editor: the inputs of one item.
    struct WidgetItem {
        UILib::UIForm* LayerForm = nullptr; // owned by ItemsForm
        // The item's grid row; input i is bound to value i.
        std::vector<std::string> Values;
        std::vector<UILib::UIFormItem*> Inputs;
        std::vector<int> Kinds;
    };

    DashPanePPGData_Widget(CLO_Dashboard* dash, DashPanePPGData* frame);

    CLO_Dashboard* Dashboard = nullptr;
    DashPanePPGData* FrameData = nullptr;
    WidgetData WDATA;
    bool ExitFocusFlag = false;
    UILib::UIFormTextInput* LabelInput = nullptr;
    UILib::UIFormTextInput* ColumnInput = nullptr;
    std::string FilePath;
    UILib::UIFormTextInput* FileInput = nullptr;
    bool SelectFileClicked = false;
    bool PaddingChanged = false;
    bool PaddingLocked = false;
    UILib::UIFormComboBox* ActionCombo = nullptr;
    std::vector<std::string> ActionOptions;
    int ActionIndex = -1;
    std::vector<std::string> FixedValues;
    // The labelled inputs of the fixed values.
    std::vector<UILib::UIFormItem*> FixedInputs;
    std::vector<int> FixedKinds;
    bool KeyTyped = false;
    UILib::UIFormButtonRow* ButtonRow = nullptr;

    // The item editor.
    UILib::UIForm* ItemsForm = nullptr;
    std::vector<std::string> ItemDefaults;
    std::vector<std::string> ItemLabels;
    std::vector<std::vector<int>> ItemKinds;
    std::string ItemLabelWidth;
    std::vector<std::unique_ptr<WidgetItem>> Items;
    int FocusedLayer = -1;
    int HoveredLayer = -1;
    // Add, remove, move up, move down.
    std::array<bool, 4> StripFlags{false, false, false, false};

    // The input that held the keyboard in the last events pass: a date
    // input has no leave hook, so leaving it is seen here.
    UILib::UIFormItem* FocusSeen = nullptr;
    // The undo step of the edit under way (typing, a slider drag).
    PaneEditStep Step;

    // ---- Building ----
    void AddLabelAndColumn(UILib::UIForm* form, bool withColumn);
    void AddFixedHeader(UILib::UIForm* form, const std::string& text);
    void AddFixedCombo(UILib::UIForm* form, const std::string& label, int index);
    void AddFixedInputs(UILib::UIForm* form, const std::vector<std::string>& values,
                        const std::vector<std::string>& labels, const std::vector<int>& kinds);
    void AddFileInput(UILib::UIForm* form, const std::string& path);

    // ---- Item layers ----
    void AddWidgetItems(UILib::UIForm* form, const std::string& header);
    void AddWItemLayer(const std::vector<std::string>& values);
    void RemoveWItemLayer();
    void ReorderWItemLayer(int from, int to);
    void RemakeLabels();
    static void SetLayerFocused(UILib::UIForm* layer);
    static void ClearLayerFocused(UILib::UIForm* layer);
    static void SetLayerOver(UILib::UIForm* layer, bool focused);
    static void ClearLayerOver(UILib::UIForm* layer, bool focused);
    // The editor's frame step: layer focus and pointer colours, then the
    // strip. True when a strip button acted (the events pass ends).
    bool ItemFrameStep(PropertyPage& page);
    // The label text of an item's input.
    std::string ItemInputLabel(size_t item, size_t input) const;

    // ---- Storage ----
    std::vector<std::string> GetGridInputs() const;
    // The record as it stands into the pane, saved; nothing when it is unchanged.
    void SaveWidget();
    // Rebuilds the sheet name and the grid from the inputs, then SaveWidget.
    void SaveWidgetGrid();

    // ---- Hooks ----
    bool WValidateKeyAll(unsigned int& key);
    bool WExitFocus(bool cancel);
    bool EnterLinkSelFocus();
    bool ExitLinkSelFocus(bool cancel, UILib::UIFormTextInput* input);
    bool WidgetTextToTime(const std::string& text, UILib::UIDataCalendar& calendar);
    bool WidgetTimeToText(const std::string& text, UILib::UIDataCalendar& calendar);

    // Whether an input of the tab holds the keyboard.
    UILib::UIFormItem* FocusedInput() const;

private:
    // A labelled input of the given kind bound to value, in the row style
    // (label labelWidth wide on the left).
    UILib::UIFormItem* AddKindInput(UILib::UIForm& form, std::string& value, const std::string& label, int kind,
                                    const std::string& labelWidth, const std::string& height);
};

// Dashboard widget kinds of the items editor, with their layer inputs.
struct WidgetItemSpec {
    std::string LabelWidth;
    std::vector<std::string> Defaults;
    std::vector<std::string> Labels;
    std::vector<std::vector<int>> Kinds;
};
// False for kinds that are no lists.
bool WidgetItemSpecOf(const std::string& kind, WidgetItemSpec& spec);

void h_InitDashPanePPG_Widget(PropertyPage& page);
void h_EventsDashPanePPG_Widget(PropertyPage& page);
int h_UpdateDashPanePPG_Widget(PropertyPage& page, const std::string& message, const std::vector<std::string>& args);
void h_ExitDashPanePPG_Widget(PropertyPage& page);

} // namespace Blocks
