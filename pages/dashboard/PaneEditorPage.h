// The "Edit Dashboard Pane" page: edits the selected pane of a dashboard in
// four tabs. "General" sizes the pane in its parent, "Text" writes its card
// (top text, live formula with its number format, bottom text, each with
// its style); "Layout" sets its padding, fill colour, cross filtering and
// the display options of its content; "UI Widget" turns it into a
// dashboard widget and edits that widget.
// Every change is written into the pane at once, saved with the dashboard
// and recorded as one undo step; nothing is written when the page closes
// except an input edit still pending.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneNode.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageOptionWidgets.h"
#include "pages/frame/PageWidgets.h"

class CLO_Dashboard;

namespace UILib {
class UIForm;
class UIFormText;
class UIFormTextInput;
class UIFormLabeledSlider;
class UIFormComboBox;
}

namespace Blocks {

// One undo step of the pane pages: the dashboard's panes when the edit
// began, recorded with the panes after it when it ends. Begin while a step
// is open keeps the first state, so an edit spread over frames (typing, a
// slider drag) stays one step.
class PaneEditStep {
public:
    void Begin(CLO_Dashboard* dash);
    // Records the step when the panes changed; closes it in any case.
    void End();
    bool IsOpen() const { return Open; }

private:
    CLO_Dashboard* Dash = nullptr;
    std::vector<DPaneNode> Before;
    bool Open = false;
};

// The frame's data: first on the page's data stack.
struct DashPanePPGData {
    using TabHook = std::function<void(PropertyPage&)>;
    using TabMessageHook = std::function<int(PropertyPage&, const std::string&, const std::vector<std::string>&)>;

    // Looks the sheet up: a chart sheet of category "Canvas" and type
    // "Dashboard" whose layout is open.
    explicit DashPanePPGData(const std::string& sheet);

    // Installs the handlers of tab index (do-nothing ones outside 0-3) and
    // makes it the selected and built tab.
    void SetFuncs(int index);

    bool IsDashboard = false;
    CLO_Dashboard* Dashboard = nullptr;
    // Set while a formula input of a tab holds the keyboard: sheet
    // selections then pick references instead of moving the page.
    bool EquationFocus = false;
    int SelectedTab = -1;
    int BuiltTab = -1;
    TabHook InitFunc = [](PropertyPage&) {};
    TabHook EventFunc = [](PropertyPage&) {};
    TabHook ExitFunc = [](PropertyPage&) {};
    TabMessageHook UpdateFunc = [](PropertyPage&, const std::string&, const std::vector<std::string>&) { return 0; };
};

// One row of the tab table.
struct DashPaneTab {
    const char* Label;
    const char* Width;
};
// The four tabs in index order: "General", "Text", "UI Widget", "Layout".
const std::array<DashPaneTab, 4>& DashPaneTabs();
// The tab a pane type opens on: 1 for "Calc" and "Text", 2 for "Widget", else 0.
int DashPaneFirstTab(const std::string& paneType);

// The page's size, name and focus name.
constexpr float kDashPanePageWidth = 340.0f;
constexpr float kDashPanePageHeight = 305.0f;
extern const char* const kDashPanePageName;

// Opens the page for the selected pane of the selected dashboard, or
// rebuilds the open page for it; the type chooses the tab shown first.
void OpenDashPanePPG(const std::string& paneType);
void InitDashPanePPG(PropertyPage& page);
void DrawDashPanePPG(PropertyPage& page, float width, float height);
int UpdateDashPanePPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitDashPanePPG(PropertyPage& page);
// Closes the child pages, then runs the exit and init hooks.
void RebuildDashPanePPG(PropertyPage& page);

// ---- General tab ----

struct DashPanePPGData_General {
    CLO_Dashboard* Dashboard = nullptr;
    bool JustBuilt = true;
    // -1 none, 0 expand, 1 pixels, 2 percent; the picture buttons are bound to it.
    int SizeMode = 0;
    int ShownMode = 0;
    std::string SizeValue;
    UILib::UIFormText* ModeLabel = nullptr;
    UILib::UIFormTextInput* ValueInput = nullptr;
    bool WasEditing = false;
    UILib::UIForm* PercentRow = nullptr;
    UILib::UIFormText* PercentNote = nullptr;
};

void h_InitDashPanePPG_General(PropertyPage& page);
void h_EventsDashPanePPG_General(PropertyPage& page);
void h_ExitDashPanePPG_General(PropertyPage& page);
int h_UpdateDashPanePPG_General(PropertyPage& page, const std::string& message, const std::vector<std::string>& args);

// The value field's text committed in pixel mode: its digits, clamped to
// 1..maxPixels; false when it holds no digit.
bool PanePixelsFromText(const std::string& text, int maxPixels, int& pixels);
// The text committed in percent mode: digits and points forming one plain
// number, clamped to 1..100; false otherwise.
bool PanePercentFromText(const std::string& text, double& percent);
// A number rounded to three decimals without trailing zeros or a leading
// zero ("25", ".5", "33.3").
std::string PaneRoundedText(double value);
// The note under the size, and whether it is shown, for a percentage sum
// and the number of expanding siblings.
std::string PanePercentNote(double sum);
bool PanePercentNoteShown(double sum, int expanding);

// ---- Text tab ----

// The font sizes a size combo offers.
const std::vector<std::string>& PaneFontSizeNames();
const std::vector<float>& PaneFontSizeValues();
// The first index whose size is at least size; 10 ("20") when none is.
int PaneFontSizeIndex(float size);
// The look of the pane pages' text inputs: 24 high in the base font, with
// the shared outline, fill and focus colours.
void StylePaneInput(UILib::UIFormTextInput& input);
// The field separator of a pane's card strings.
const std::string& CardFieldSeparator();

struct DashPanePPGData_Text {
    CLO_Dashboard* Dashboard = nullptr;
    DashPanePPGData* FrameData = nullptr;
    int PaneIndex = -1;
    std::vector<std::string> SizeNames = PaneFontSizeNames();
    std::array<std::string, 3> PaneStrings;
    std::array<int, 3> TextColors{0, 0, 0};
    std::array<ColorChip, 3> ColorChips;
    std::array<MultiSelImageButtonSet, 3> StyleButtons;
    std::array<UILib::UIFormComboBox*, 3> SizeCombos{nullptr, nullptr, nullptr};
    std::array<int, 3> LastSizeIndex{0, 0, 0};
    SingleSelImageButtonSet AlignButtons;
    UILib::UIFormLabeledSlider* SpacingSlider = nullptr;
    float Spacing = 12.0f;
    bool SpacingChanged = false;
    // A spacing drag is under way (it stays one undo step).
    bool SpacingActive = false;
    bool SpacingLocked = false;
    // Text, formula, bottom text, number format code.
    std::array<UILib::UIFormTextInput*, 4> Inputs{nullptr, nullptr, nullptr, nullptr};
    std::array<std::string, 4> Texts{"", "", "", "#,##0.00"};
    // 0 idle, 1 an input is being edited, 2 an input was left and its slot awaits writing.
    int FocusState = 0;
    int FocusedInput = -1;
    // The undo step of the edit under way (typing, a slider drag).
    PaneEditStep Step;

    // The selected pane's card strings into the controls.
    void FillFormatStrings();
    // The slot's card string from the controls, written to the pane.
    void UpdateFormatStrings(int slot);
    // UpdateFormatStrings inside the undo step of the edit under way, or of
    // its own; the step stays open while the user still types or drags.
    void WriteSlot(int slot);
    // Shows the dashboard again with its new contents, unless an edit is under way.
    void ShowDashboard();

    // Writes the slot of an input just left whose write no event pass took
    // up yet (the focus went straight to another input, or the page closes)
    // and ends its undo step.
    void FinishLeftInput();

    bool EnterFocus0();
    bool EnterFocus1();
    bool EnterFocus2();
    bool EnterFocus3();
    bool ExitFocus0(bool cancel);
    bool ExitFocus1(bool cancel);
    bool ExitFocus2(bool cancel);
    bool ExitFocus3(bool cancel);

    // The slot an input belongs to (the number format belongs to the formula).
    static int SlotOfInput(int input) { return input == 3 ? 1 : input; }
    // The text the input shows right now, typed but not yet committed.
    std::string LiveText(int input) const;
};

void h_InitDashPanePPG_Text(PropertyPage& page);
void h_EventsDashPanePPG_Text(PropertyPage& page);
void h_ExitDashPanePPG_Text(PropertyPage& page);
int h_UpdateDashPanePPG_Text(PropertyPage& page, const std::string& message, const std::vector<std::string>& args);

} // namespace Blocks
