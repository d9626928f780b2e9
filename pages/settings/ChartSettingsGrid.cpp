/*
 * Builds and runs the scale and grid part of a chart settings page: a folding section whose rows
 * write straight into the caller's GridOptions. MakeSection lays out the rows and stores pointers
 * into the created widgets (open state, focus, Auto state), so the other methods need it to run
 * first and need those widgets and the record to stay alive. On each pass CheckEvents compares the
 * widgets with remembered Last... values, writes accepted input to the record and tells the caller
 * what changed. SyncValues goes the other way, from record to widgets, and updates the same
 * Last... values so that its own writes are not taken for user input.
 */
#include "pages/settings/ChartSettingsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/basics/StringLib.h"
#include "data/values/IO_Datetimes.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormDate.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

constexpr float kRowSpacer = 9.0f;

UILib::UIFormText* RowLabel(UILib::UIForm& row, const std::string& label, const char* width)
{
    UILib::UIFormText* text = UILib::AddText(row, label);
    text->widthText = width;
    text->heightText = "22";
    text->align = {0.0f, 0.45f};
    text->format.fontIndex = BaseFont();
    return text;
}

// The row's click flag says only that a click happened; whether Auto is now on is read from the
// button's selected state. That state is seeded from on and is not tied to the record's flag, so
// code that changes one has to write the other too.
UILib::UIFormSelTextButton* AutoButton(UILib::UIForm& row, bool& clicked, bool on)
{
    UILib::UIFormSelTextButton* b = UILib::AddSelTextButton(row, clicked, "Auto");
    b->widthText = "40";
    b->heightText = "18";
    b->marginLeftText = "5";
    b->marginTopText = b->marginBottomText = "2";
    b->cornerRadius = 2.0f;
    b->corners = "1111";
    b->align = {0.5f, 0.45f};
    b->selected = on;
    b->format.fillColour = 0xE5E5E5;
    b->format.fillAlpha = 1.0f;
    b->format.outlineWidth = 0.0f;
    b->format.fontIndex = BaseFont();
    b->hoverFormat.fillColour = 0xBFBFBF;
    b->pressedFormat.fillColour = 0xBFBFBF;
    b->pressedFormat.outlineWidth = 1.0f;
    b->pressedFormat.outlineColour = 0xAFAFAF;
    // Selected and idle use the same fill, so of the settings made here the outline (1 against 0)
    // is what tells on from off.
    b->selectedFormat.fillColour = 0xE5E5E5;
    b->selectedFormat.outlineWidth = 1.0f;
    b->selectedFormat.outlineColour = 0xAFAFAF;
    return b;
}

UILib::UIForm* ValueRow(UILib::UIForm& form, const std::string& margin)
{
    UILib::UIForm* row = form.AddForm(1);
    row->scrollable = false;
    row->marginLeftText = row->marginRightText = margin;
    row->paddingRightText = row->paddingTopText = "1";
    return row;
}

UILib::UIFormText* Heading(UILib::UIForm& form, const std::string& text, const std::string& margin)
{
    UILib::UIFormText* heading = UILib::AddText(form, text);
    heading->format.fontIndex = GetGeneralFont("tab");
    heading->format.textColour = 0x7AAECE;
    heading->marginLeftText = heading->marginRightText = margin;
    return heading;
}

// The look of the date axis's labelled "Base Unit:" and "Base Date:" rows.
template <class Labeled>
void LabeledDateRowLook(Labeled& row)
{
    row.marginLeftText = row.marginRightText = "20";
    row.heightText = "22";
    row.label.widthText = "70";
    row.label.format.fontIndex = BaseFont();
    row.label.align = {0.0f, 0.45f};
    row.inner.widthText = "100";
}

// A pick in the open calendar (a day, a time, OK) takes effect at once.
bool CalendarPicked(const UILib::UIFormDateInput& input)
{
    const int event = input.calendar.event;
    return event == UILib::UICalDayPicked || event == UILib::UICalTimeChanged || event == UILib::UICalOk;
}

// A date row's events: 0 nothing, 1 busy, 2 the date was taken (value
// changed or not). Typing that ended is read from the text first.
int GridDateEvent(UILib::UIFormDateInput& input, bool edit, bool& lastEdit)
{
    // A calendar pick is taken at once, even while the input keeps its focus. Without a pick only
    // a change of focus counts: gaining it gives 1, losing it gives 2, and focus that merely
    // continues gives 0.
    if (!CalendarPicked(input)) {
        if (edit == lastEdit)
            return 0;
        if (!lastEdit) {
            lastEdit = edit;
            return 1;
        }
        // Typed text reaches the calendar fields only through this call, and GridDateSerial reads
        // those fields, so it has to come before the caller asks for the serial.
        input.TextToTimeData();
    }
    // Storing the focus state after a pick too keeps a focus change in the same pass from being
    // reported again. When the focus ends later the result is 2 once more, which is harmless
    // because callers compare the serial with the stored one.
    lastEdit = edit;
    return 2;
}

} // namespace

// Used both to fill a new input and to refresh it from the record. When the serial is refused, the
// input goes on showing its earlier content and the caller is not told.
void ShowGridDate(UILib::UIFormDateInput& input, double serial)
{
    if (!IO_Datetimes::DateTime::IsDateSerial(serial))
        return;
    IO_Datetimes::DateTime time;
    time.FromExcelTime(serial);
    input.UpdateDateTime(time.year, time.month, time.day, 0, 0, 0);
}

// Reads the calendar's fields, not the input's text, so typed text must have been converted first.
// The time of day is included: a time picked in the calendar becomes the fraction of the serial,
// for example .5 for noon.
double GridDateSerial(const UILib::UIFormDateInput& input)
{
    IO_Datetimes::DateTime time;
    time.year = input.calendar.year;
    time.month = input.calendar.month;
    time.day = input.calendar.day;
    time.hour = input.calendar.hour;
    time.minute = input.calendar.minute;
    time.second = input.calendar.second;
    double serial = 0.0;
    time.ToExcelTime(serial);
    return serial;
}

// The button folds only the items registered with AddItem; a row that is merely appended to the
// form below the header stays visible when the section closes.
UILib::UIFormCollapserButton* AddChartSettingsPPGHeader(UILib::UIForm* form, std::string title)
{
    UILib::UIForm* row = form->AddForm(1);
    row->heightText = "20";
    row->bgColour = 0xDAE6EB;
    row->bgAlpha = 1.0f;
    UILib::UIFormCollapserButton* button = UILib::AddCollapserButton(*row, 10.0f, 5.0f, form->updateRequested);
    button->widthText = button->heightText = "20";
    button->marginRightText = "1";
    button->triangleStyle = 0;
    button->itemName = title;
    button->hoverFormat.textColour = 0x444444;
    button->pressedFormat.textColour = 0x777777;
    UILib::UIFormText* text = UILib::AddText(*row, title);
    text->heightText = "20";
    text->format.fontIndex = BaseFontB();
    text->fillWeight = 1.0f;
    text->align = {0.0f, 0.45f};
    return button;
}

// The box works on flag itself, so the record already holds the new state when events are checked.
// Callers notice a click by comparing flag with a remembered copy, and flag must outlive the form.
UILib::UIFormItem* AddChartSettingsCheckBox(UILib::UIForm& form, bool& flag, const std::string& label,
                                            const std::string& margin, UILib::UIFormCollapserButton* header)
{
    UILib::UIFormLabeledCheckBox* box = UILib::AddLabeledCheckBox(form, flag, 16.0f, label);
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->inner.marginRightText = "10";
    box->marginLeftText = box->marginRightText = margin;
    if (header)
        header->AddItem(box);
    return box;
}

bool AcceptGridValue(const std::string& text, double low, double high, double& value)
{
    // The empty text is refused before parsing, so clearing an input never turns into 0.
    if (text.empty() || !SLib::STR_IsNum(text))
        return false;
    const double typed = std::strtod(text.c_str(), nullptr);
    // Both ends are excluded: with low 0, "0" is refused and "0.5" is taken. The finite test stops
    // numbers too large for a double, which strtod turns into infinity.
    if (!std::isfinite(typed) || !(typed > low && typed < high))
        return false;
    value = typed;
    return true;
}

// The 15-digit limit hides binary rounding: 0.1 + 0.2, stored as 0.30000000000000004, is shown as
// 0.3.
std::string GridValueText(double value) { return SLib::STR_FromNum(value, 0, 12, 15); }

// Ties the row to *value and to its own ValueText, which the input edits in place. This object
// must therefore not move while the form exists, and value must stay valid as long as the row is
// checked or synced.
UILib::UIForm* GridUnitsInput::MakeInput(UILib::UIForm* form, double* value, std::string label, std::string margin,
                                         bool autoOn)
{
    BoundValue = value;
    LastValue = *value;
    ValueText = SLib::STR_FromNum(*value);
    UILib::UIForm* row = ValueRow(*form, margin);
    RowLabel(*row, label, UnitCombo ? "65" : "70");
    UILib::UIFormTextInput* input = UILib::AddTextInput(*row, ValueText);
    input->widthText = "70";
    input->heightText = "22";
    UILib::UIFormSelTextButton* autoButton = AutoButton(*row, AutoClicked, autoOn);
    // These pointers lead into the widgets, so CheckEvents and the section can read the toggle and
    // the focus without keeping the widgets themselves.
    AutoState = &autoButton->selected;
    EditFlag = &input->focus;
    LastEdit = *EditFlag;
    return row;
}

std::pair<UILib::UIForm*, bool*> GridUnitsInput::MakeDateInput(UILib::UIForm* form, double* value, std::string label,
                                                               std::string margin, bool autoOn)
{
    BoundValue = value;
    LastValue = *value;
    // The text starts empty and ShowGridDate fills it below; a bound value that is no date serial
    // adds nothing to it.
    ValueText.clear();
    UILib::UIForm* row = ValueRow(*form, margin);
    RowLabel(*row, label, "70");
    // A non-null DateInput is also what makes SyncValue and CheckEvents treat the bound value as a
    // date instead of a number.
    DateInput = UILib::AddDateInput(*row, ValueText, false);
    DateInput->widthText = "100";
    DateInput->heightText = "22";
    ShowGridDate(*DateInput, *value);
    UILib::UIFormSelTextButton* autoButton = AutoButton(*row, AutoClicked, autoOn);
    AutoState = &autoButton->selected;
    EditFlag = &DateInput->focus;
    LastEdit = *EditFlag;
    return {row, EditFlag};
}

UILib::UIForm* GridUnitsInput::MakeComboInput(UILib::UIForm* form, double* value, std::vector<std::string>& options,
                                              int selected, std::string label, std::string margin, bool autoOn)
{
    BoundValue = value;
    LastValue = *value;
    ValueText = SLib::STR_FromNum(*value);
    UILib::UIForm* row = ValueRow(*form, margin);
    RowLabel(*row, label, "65");
    UILib::UIFormTextInput* input = UILib::AddTextInput(*row, ValueText);
    input->widthText = "70";
    input->heightText = "22";
    UnitCombo = UILib::AddComboBox(*row, "GridUnitsInput_" + label, options);
    UnitCombo->widthText = "70";
    UnitCombo->heightText = "22";
    UnitCombo->marginLeftText = "5";
    UnitCombo->box.selected = selected;
    // Recording the initial choice keeps the first CheckEvents from seeing it as a pick by the
    // user.
    LastChoice = selected;
    UILib::UIFormSelTextButton* autoButton = AutoButton(*row, AutoClicked, autoOn);
    AutoState = &autoButton->selected;
    EditFlag = &input->focus;
    LastEdit = *EditFlag;
    return row;
}

void GridUnitsInput::SyncValue()
{
    // An unchanged bound value leaves the input alone, so text being typed survives a recompute
    // that did not move this number.
    if (!BoundValue || *BoundValue == LastValue)
        return;
    LastValue = *BoundValue;
    if (DateInput)
        ShowGridDate(*DateInput, *BoundValue);
    else
        ValueText = GridValueText(*BoundValue);
}

bool GridUnitsInput::CheckEvents(PropertyPage&, bool& changed)
{
    // The flag is left set for the caller, which must clear it after reading AutoState; until then
    // every call stops here and the row's other input is not looked at.
    if (AutoClicked)
        return true;
    if (UnitCombo) {
        // An open list makes the row busy, which stops the section from going on to the rows after
        // it. The choice is compared only once the list has closed.
        if (UnitCombo->box.open)
            return true;
        if (UnitCombo->box.selected != LastChoice) {
            LastChoice = UnitCombo->box.selected;
            changed = true;
            return true;
        }
    }
    if (!EditFlag || !BoundValue)
        return false;
    if (DateInput) {
        const int event = GridDateEvent(*DateInput, *EditFlag, LastEdit);
        if (event == 2) {
            const double serial = GridDateSerial(*DateInput);
            // Leaving the input without a new date reports the event as handled but not as a
            // change, so the automatic flag survives. LastValue is set with the bound value so
            // that SyncValue does not rewrite the input.
            if (serial != *BoundValue) {
                *BoundValue = LastValue = serial;
                changed = true;
            }
        }
        return event != 0;
    }
    if (*EditFlag != LastEdit) {
        // The typed number is judged only when the focus is lost, so half-typed text such as "-"
        // or "1e" is never tested or stored. The pass in which the focus arrives only records it;
        // the passes after that report the row as busy.
        const bool ended = LastEdit;
        LastEdit = *EditFlag;
        if (ended) {
            // An emptied ValueRange means no limits beyond those of a finite double; otherwise the
            // first pair counts and further pairs are ignored.
            const std::pair<double, double> range =
                ValueRange.empty() ? std::pair<double, double>{std::numeric_limits<double>::lowest(),
                                                               std::numeric_limits<double>::max()}
                                   : ValueRange.front();
            double typed = 0.0;
            if (AcceptGridValue(ValueText, range.first, range.second, typed)) {
                *BoundValue = typed;
                LastValue = typed;
                changed = true;
                return true;
            }
            // Refused text is replaced by the stored value. With a unit of 5 and a lower limit of
            // 0, typing "-2" brings back "5" and nothing is reported.
            ValueText = GridValueText(*BoundValue);
        }
        return false;
    }
    if (*EditFlag)
        return true;
    // While nobody is typing the text is rewritten on each pass, so it follows the bound value
    // even without a call to SyncValue.
    ValueText = GridValueText(*BoundValue);
    return false;
}

// Indexes of BaseCodes double as combo positions, so BaseCodes and UnitNames must keep the same
// order: 'M' gives 1, which is "Months". An unknown code shows as the first entry.
int GridLinesSectionData::GetBaseCodeIndex(char code) const
{
    for (size_t i = 0; i < BaseCodes.size(); ++i)
        if (BaseCodes[i] == code)
            return int(i);
    return 0;
}

UILib::UIFormCollapserButton* GridLinesSectionData::MakeSection(UILib::UIForm* form, const std::string& title,
                                                                GridOptions& options, const std::string& margin)
{
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(form, title);
    // Whatever is appended to the form from this index on belongs to the section; the loop at the
    // end uses it to find the items that did not pass through under.
    const size_t firstRow = form->items.size();
    GridOpen = &header->open;
    auto under = [header](UILib::UIFormItem* item) {
        header->AddItem(item);
        return item;
    };
    auto spacer = [&] { under(UILib::AddSpacer(*form, kRowSpacer)); };
    auto shortSpacer = [&] { under(UILib::AddSpacer(*form, std::string("3"))); };
    auto check = [&](bool& flag, const std::string& label) { AddChartSettingsCheckBox(*form, flag, label, margin, header); };
    spacer();
    // The remembered flags have to match the record from the start, or the first CheckEvents would
    // report a gridline change nobody made.
    LastShowMajor = options.ShowMajor;
    check(options.ShowMajor, "Major Gridlines");
    spacer();
    LastShowMinor = options.ShowMinor;
    check(options.ShowMinor, "Minor Gridlines");
    spacer();

    const bool dates = options.Type == 2;
    // Type 1 gets numeric bounds, type 2 a date range, and other types no bounds at all. The
    // Has... flags record which rows were made, so SyncValues and CheckEvents leave the rest
    // alone.
    if (options.Type == 1) {
        HasBounds = true;
        under(Heading(*form, "Bounds", margin));
        spacer();
        under(MaxInput.MakeInput(form, &options.MaxBound, "Maximum:", "20", options.AutoMax));
        shortSpacer();
        under(MinInput.MakeInput(form, &options.MinBound, "Minimum:", "20", options.AutoMin));
        spacer();
    } else if (dates) {
        HasBounds = true;
        under(Heading(*form, "Date Range", margin));
        spacer();
        under(MinInput.MakeDateInput(form, &options.MinBound, "Start Date:", "20", options.AutoMin).first);
        spacer();
        under(MaxInput.MakeDateInput(form, &options.MaxBound, "End Date:", "20", options.AutoMax).first);
        shortSpacer();
    }
    HasUnits = true;
    under(Heading(*form, "Units", margin));
    spacer();
    if (dates) {
        under(MajorInput.MakeComboInput(form, &options.MajorUnit, UnitNames, GetBaseCodeIndex(options.MajorBase),
                                        "Major:", "20", options.AutoMajor));
        shortSpacer();
        under(MinorInput.MakeComboInput(form, &options.MinorUnit, UnitNames, GetBaseCodeIndex(options.MinorBase),
                                        "Minor:", "20", options.AutoMinor));
        spacer();
        HasDates = true;
        UILib::UIFormLabeledComboBox* base =
            UILib::AddLabeledComboBox(*form, "GridLinesSectionData_Base", UnitNames, "Base Unit:");
        LabeledDateRowLook(*base);
        BaseCombo = &base->inner;
        BaseCombo->box.selected = GetBaseCodeIndex(options.GridBase);
        LastBase = BaseCombo->box.selected;
        under(base);
        spacer();
        LastBaseDate = options.MajorStart;
        UILib::UIFormLabeledDateInput* baseDate = UILib::AddLabeledDateInput(*form, BaseDateText, "Base Date:", false);
        LabeledDateRowLook(*baseDate);
        BaseDateInput = &baseDate->inner;
        ShowGridDate(*BaseDateInput, options.MajorStart);
        BaseDateEdit = &BaseDateInput->focus;
        LastBaseDateEdit = *BaseDateEdit;
        under(baseDate);
        spacer();
    } else {
        under(MajorInput.MakeInput(form, &options.MajorUnit, "Major:", "20", options.AutoMajor));
        shortSpacer();
        under(MinorInput.MakeInput(form, &options.MinorUnit, "Minor:", "20", options.AutoMinor));
        spacer();
    }
    // A typed unit must be greater than 0.
    MajorInput.ValueRange.front().first = 0.0;
    // The lower limit is exclusive, so a typed 0 is refused and the old unit comes back, while
    // 0.25 is taken. The bound rows keep the full range, since an axis may start at zero or below.
    MinorInput.ValueRange.front().first = 0.0;

    // This slider must stay the first of its set: CheckEvents recognises it by index 0 and turns
    // the automatic units back on. Line size and line alpha follow as 1 and 2 and leave the units
    // alone.
    under(GridLineChip.sliders.MakeSlider(*form, "Number of Divisions", options.Divisions, {0.0f, 100.0f}, margin));
    under(GridLineChip.chip.MakeColorChip(*form, &options.MajorLine.Color, "Line Color", "40", "22"));
    GridLineChip.chip.item->marginLeftText = GridLineChip.chip.item->marginRightText = margin;
    spacer();
    under(GridLineChip.sliders.MakeSlider(*form, "Line Size", options.MajorLine.Size, {0.0f, 10.0f}, margin));
    under(GridLineChip.sliders.MakeSlider(*form, "Line Alpha", options.MajorLine.Alpha, {0.0f, 1.0f}, margin));
    spacer();
    // The sliders' captions and spacers fold with the section too.
    for (size_t i = firstRow; i < form->items.size(); ++i)
        if (std::find(header->items.begin(), header->items.end(), form->items[i]) == header->items.end())
            header->AddItem(form->items[i]);
    // Closing comes last, once every row is registered, so that the whole section starts out
    // folded.
    header->SetState(false, false);
    return header;
}

// Meant for after a recompute, when automatic bounds and units may have new values. It refreshes
// numbers, dates and unit choices, but not the Auto toggles, which CheckEvents keeps in step with
// the record.
void GridLinesSectionData::SyncValues(GridOptions& options)
{
    if (HasBounds) {
        MaxInput.SyncValue();
        MinInput.SyncValue();
    }
    if (HasUnits) {
        MajorInput.SyncValue();
        MinorInput.SyncValue();
    }
    if (HasDates) {
        const bool codes = !BaseCodes.empty();
        // The choice and its remembered copy are set together. With GridBase 'Y' both become 2;
        // setting the combo alone would look like a pick by the user on the next CheckEvents.
        LastBase = BaseCombo->box.selected = codes ? GetBaseCodeIndex(options.GridBase) : 0;
        if (MajorInput.UnitCombo)
            MajorInput.LastChoice = MajorInput.UnitCombo->box.selected =
                codes ? GetBaseCodeIndex(options.MajorBase) : 0;
        if (MinorInput.UnitCombo)
            MinorInput.LastChoice = MinorInput.UnitCombo->box.selected =
                codes ? GetBaseCodeIndex(options.MinorBase) : 0;
        // The date is rewritten only when the record moved, so a base date being typed is not
        // overwritten by an unrelated recompute.
        if (BaseDateInput && options.MajorStart != LastBaseDate) {
            LastBaseDate = options.MajorStart;
            ShowGridDate(*BaseDateInput, options.MajorStart);
        }
    }
}

// Handles at most one row's event per pass and returns as soon as a row reports one, so a busy row
// holds back those below it. A closed section returns before gridChanged is reset, leaving the
// caller's value in place. The method sets changed but never clears it, and the final result
// depends on it, so the caller should pass it in as false.
bool GridLinesSectionData::CheckEvents(PropertyPage& page, bool& changed, int& gridChanged, GridOptions& options)
{
    if (!GridOpen || !*GridOpen)
        return false;
    gridChanged = 0;
    bool handled = false;
    // The check boxes have already written to the record, so only the report is left to do. No
    // return follows, and the rows below are still checked in the same pass.
    if (options.ShowMajor != LastShowMajor) {
        LastShowMajor = options.ShowMajor;
        changed = true;
    } else if (options.ShowMinor != LastShowMinor) {
        LastShowMinor = options.ShowMinor;
        changed = true;
    } else if (GridLineChip.CheckAllEvents(page, changed, "Grid")) {
        handled = true;
        if (GridLineChip.sliders.lastChanged == 0) {
            // The divisions decide the automatic units.
            options.AutoMajor = options.AutoMinor = true;
            gridChanged = 1;
            // The toggles hold their own state, so they are switched on along with the record's
            // flags. If Major was typed as 25 with Auto off, moving the divisions slider sets both
            // units to automatic again and both buttons show it.
            if (MajorInput.AutoState)
                *MajorInput.AutoState = true;
            if (MinorInput.AutoState)
                *MinorInput.AutoState = true;
        }
        return true;
    }

    // A row that handled an event: its toggle, or its new value, which turns
    // its automatic flag off.
    auto apply = [&](GridUnitsInput& row, bool rowChanged, bool& autoFlag, char* baseCode) {
        // A click on Auto is reported through gridChanged alone, while a new value sets changed as
        // well. A row that is merely busy matches neither branch and leaves the record untouched.
        if (row.AutoClicked) {
            row.AutoClicked = false;
            autoFlag = row.AutoState && *row.AutoState;
            gridChanged = 1;
        } else if (rowChanged) {
            changed = true;
            autoFlag = false;
            if (row.AutoState)
                *row.AutoState = false;
            gridChanged = 1;
            // The combo position is turned back into its code, 2 into 'Y' for instance. The clamp
            // keeps a choice of -1 (nothing selected) or one past the end inside BaseCodes.
            if (baseCode && row.UnitCombo && !BaseCodes.empty())
                *baseCode = BaseCodes[size_t(std::clamp(row.LastChoice, 0, int(BaseCodes.size()) - 1))];
        }
    };
    if (HasBounds) {
        if (bool rowChanged = false; MaxInput.CheckEvents(page, rowChanged)) {
            apply(MaxInput, rowChanged, options.AutoMax, nullptr);
            return true;
        }
        if (bool rowChanged = false; MinInput.CheckEvents(page, rowChanged)) {
            apply(MinInput, rowChanged, options.AutoMin, nullptr);
            return true;
        }
    }
    if (HasUnits) {
        const bool dates = options.Type == 2;
        if (bool rowChanged = false; MajorInput.CheckEvents(page, rowChanged)) {
            // On a date axis a unit is a number plus a base, so the row also gets the base code to
            // update; on other axes it has no combo and null is passed.
            apply(MajorInput, rowChanged, options.AutoMajor, dates ? &options.MajorBase : nullptr);
            return true;
        }
        if (bool rowChanged = false; MinorInput.CheckEvents(page, rowChanged)) {
            apply(MinorInput, rowChanged, options.AutoMinor, dates ? &options.MinorBase : nullptr);
            return true;
        }
    }
    if (HasDates && BaseCombo) {
        if (BaseCombo->box.open)
            return true;
        if (BaseCombo->box.selected != LastBase) {
            LastBase = BaseCombo->box.selected;
            if (!BaseCodes.empty())
                options.GridBase = BaseCodes[size_t(std::clamp(LastBase, 0, int(BaseCodes.size()) - 1))];
            changed = true;
            return true;
        }
    }
    if (HasDates && BaseDateInput && BaseDateEdit) {
        const int event = GridDateEvent(*BaseDateInput, *BaseDateEdit, LastBaseDateEdit);
        if (event == 0)
            return handled || changed;
        // An event of 1 only marks the start of editing and falls through to return true. With 2
        // the record is touched only if the serial differs, so opening and leaving the input keeps
        // the major unit automatic.
        if (event == 2) {
            const double serial = GridDateSerial(*BaseDateInput);
            if (serial != options.MajorStart) {
                // A base date places the major gridlines: the unit is no longer automatic.
                options.MajorStart = LastBaseDate = serial;
                options.AutoMajor = false;
                if (MajorInput.AutoState)
                    *MajorInput.AutoState = false;
                gridChanged = 1;
                changed = true;
            }
        }
        return true;
    }
    return handled || changed;
}

} // namespace Blocks
