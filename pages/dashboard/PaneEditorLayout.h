// The pane editor's "Layout" tab: what every pane carries (padding, fill
// colour, cross filtering) and the display options of spreadsheet,
// data-frame and map panes, which the pane keeps as its content stream.
// Every change is written into the pane at once, saved with the dashboard
// and recorded as one undo step (a slider drag is one step).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dashboards/panes/DAdvanceOptions.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageOptionWidgets.h"
#include "pages/frame/PageWidgets.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/frame/SectionList.h"

class CLO_Dashboard;

namespace UILib {
class UIForm;
class UIFormItem;
class UIFormLabeledSlider;
class UIFormComboBox;
}

namespace Blocks {

// A slider bound to a value, with the copy last written to the pane.
struct SeenSlider {
    float Seen = 0.0f;
    bool Locked = false;
    bool Changed = false;
    UILib::UIFormLabeledSlider* Slider = nullptr;
};

// The options of a "SpreadSheet" pane.
struct SpreadsheetAO {
    DAdvanceOptions_SS Options;
    UILib::UIForm* Form = nullptr;
    std::vector<std::string> FitNames{"None", "Fit to Pane", "Stretch to Pane"};
    // Per fit, the items shown only while it is chosen.
    std::vector<std::vector<UILib::UIFormItem*>> FitItems{3};
    UILib::UIFormComboBox* FitCombo = nullptr;
    int FitSeen = 0;
    SeenSlider Zoom;
    bool ShowLinesSeen = true;
    // The line values last written: a value typed in the Edit Slider page
    // arrives without a drag.
    LineOptions OuterSeen;
    LineOptions InnerSeen;
    ChipWithSliders OuterBorder;
    ChipWithSliders InnerLines;

    // Shows the items of the fit chosen in the combo, hides the others and
    // stores the choice; nothing before the combo is built or for a choice
    // outside the fits.
    void SyncFit();
};

// The options of a "DataFrame" pane.
struct DataframeAO {
    DAdvanceOptions_DF Options;
    SeenSlider Zoom;
    bool ShowTitleSeen = true;
    bool RowLabelSeen = true;
    bool CSVSeen = false;
    std::string TitleText;
    LabeledTextInput TitleInput;
    int TitleColor = 0;
    ColorChip TitleChip;
    MultiSelImageButtonSet StyleButtons;
    UILib::UIFormComboBox* SizeCombo = nullptr;
    int SizeSeen = 0;
    SingleSelImageButtonSet AlignButtons;
    bool EventsSeen = false;

    // The click events: one section per event, a column and an action.
    struct JSData {
        int Column = 0;
        int Action = 0;
        UILib::UIFormComboBox* ColumnCombo = nullptr;
        UILib::UIFormComboBox* ActionCombo = nullptr;
    };
    // "A: name" per column of the pane's data sheet; one empty entry without any.
    std::vector<std::string> ColumnNames{""};
    std::vector<std::string> ActionNames{"ClickCell", "ClickFile"};
    uint32_t SectionCounter = 0;
    SectionListUI<JSData> EventSections;

    // Builds the section list into form and fills it from the stored events.
    void AddEventSections(UILib::UIForm& form);
    void InitJSData(UILib::UIForm& form, JSData& data);
    // Writes the first section whose choice changed; false when none did.
    bool CheckJSEvents();
    // Rewrites the stored events from all sections, in order.
    void UpdateJSEvents();
};

// The options of a "Geo2D" pane: its script events.
struct Geo2DAO {
    std::string SheetName;
    DAdvanceOptions_Geo2D Options;
    std::array<bool, 4> Seen{false, false, false, false};
    // EventCC, EventCD, EventCS, EventDF in that order.
    std::array<bool*, 4> Flags() { return {&Options.EventCC, &Options.EventCD, &Options.EventCS, &Options.EventDF}; }

    // The drill-in events: one section per event, a source data sheet, one
    // of its columns and an action.
    struct JSData {
        int Source = 0;
        int Column = 0;
        int Action = 0;
        UILib::UIFormComboBox* SourceCombo = nullptr;
        UILib::UIFormComboBox* ColumnCombo = nullptr;
        UILib::UIFormComboBox* ActionCombo = nullptr;
        std::vector<std::string> Columns{""};
    };
    // The data sheets among the map's sources, sorted; one empty entry without any.
    std::vector<std::string> SourceNames{""};
    std::vector<std::string> ActionNames{"ClickCell", "ClickFile"};
    uint32_t SectionCounter = 0;
    SectionListUI<JSData> EventSections;

    void AddEventSections(UILib::UIForm& form);
    void InitJSData(UILib::UIForm& form, JSData& data);
    // The columns of a source data sheet into the section; an unknown sheet
    // leaves them as they are.
    void SetJSCOptions(const std::string& sourceName, JSData& data);
    bool CheckJSEvents();
    void UpdateJSEvents();
};

// "A: name", "B: name", ... for column names in column order; one empty
// entry when there are none.
std::vector<std::string> EventColumnLabels(const std::vector<std::string>& names);
// The column labels of a data sheet by name; one empty entry for no such sheet.
std::vector<std::string> DataSheetColumnLabels(const std::string& sheet);
// Sheet names sorted in byte order without repeats; one empty entry when none.
std::vector<std::string> SortedEventSources(std::vector<std::string> sheets);
// The data sheets a map chart sheet takes its sources from.
std::vector<std::string> MapEventSources(const std::string& chartSheet);

// The title sizes of a data-frame pane: the first index whose size is not
// smaller than size, 0 ("6") when all are.
int PaneTitleSizeIndex(float size);
// The alignment button of a title alignment: 0 left below 0.1, 2 right above 0.9, else 1.
int PaneTitleAlignIndex(float alignX);

struct DashPanePPGData_Advance {
    // Copies the selected pane's settings and reads its content stream.
    explicit DashPanePPGData_Advance(CLO_Dashboard* dash);

    CLO_Dashboard* Dashboard = nullptr;
    std::string PaneType;
    // At most one is set, by pane type.
    std::unique_ptr<SpreadsheetAO> Spreadsheet;
    std::unique_ptr<DataframeAO> Dataframe;
    std::unique_ptr<Geo2DAO> Geo;

    bool PadShown = false;
    float Pad = 0.0f;
    SeenSlider PadSlider;

    bool CrossShown = false;
    bool Cross = true;
    bool CrossSeen = true;

    bool BkgdShown = false;
    bool BkgdOn = false;
    bool BkgdSeen = false;
    int FillColor = -1;
    LabeledColorChip FillChip;

    std::vector<std::string> SizeNames = PaneFontSizeNames();
    std::vector<float> SizeValues = PaneFontSizeValues();

    // The undo step of the edit under way; a drag keeps it open.
    PaneEditStep Step;

    void AddPadOption(UILib::UIForm* form);
    void AddBkgdOption(UILib::UIForm* form);
    // The tab's values into the selected pane, saved; false without a pane
    // or when a value was refused (then nothing is written).
    bool WriteBack();
};

void h_InitDashPanePPG_Advance(PropertyPage& page);
void h_EventsDashPanePPG_Advance(PropertyPage& page);
void h_ExitDashPanePPG_Advance(PropertyPage& page);
int h_UpdateDashPanePPG_Advance(PropertyPage& page, const std::string& message, const std::vector<std::string>& args);

} // namespace Blocks
