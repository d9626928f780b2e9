/*
 * Builds the foldable axis section of a chart settings form and later turns what the user did
 * there into edits of the axis record. MakeSection adds the rows through AxisRows, which files
 * each new form item under the section header or the current switch, and it copies the record's
 * flags as a baseline. CheckEvents then compares the record with those copies and asks the colour,
 * slider, font and text widgets for their events. MakeSection has to run first, with the same
 * options record that CheckEvents gets afterwards.
 */
#include "pages/settings/ChartSettingsAxis.h"

#include "interaction/layer/Block_ZoomManager.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Label alignment and rotation of the Horizontal, Angled and Vertical buttons.
constexpr float kAxisOrientations[3][2] = {{0.0f, 0.0f}, {0.0f, -0.5f}, {0.0f, -1.0f}};

// Adds items under the current switch or, without one, under the header.
// The switch itself is under the header: its rows fold with the section and
// follow the switch again when the section opens.
class AxisRows {
public:
    // The mark starts at the current end of the form, so items that were there before, the header
    // included, are not taken into the section.
    AxisRows(UILib::UIForm& form, UILib::UIFormCollapserButton& header)
        : form(form), header(header), mark(form.items.size())
    {
    }
    // item and whatever was appended with it (a slider's caption and spacer).
    UILib::UIFormItem* Under(UILib::UIFormItem* item)
    {
        // The builder call in the argument has already appended its items, so all of them from
        // mark on are adopted, not just the one passed in. With mark at 12 and a slider that
        // appended three items, 12 to 14 join the group and mark becomes 15.
        for (size_t i = mark; i < form.items.size(); ++i) {
            if (group)
                group->AddItem(form.items[i]);
            else
                header.AddItem(form.items[i]);
        }
        // Without this step the next call would add the same items a second time.
        mark = form.items.size();
        return item;
    }
    void Spacer() { Under(UILib::AddSpacer(form, 9.0f)); }
    void Divider()
    {
        // Leaving the group first puts the line under the header, so it stays visible when the
        // switch above it is off.
        group = nullptr;
        UILib::UIFormDivider* line = UILib::AddDivider(form, 1.0f);
        line->colour = 0xCDCDCD;
        Under(line);
        Spacer();
    }
    // A switch whose following rows show only while it is ticked.
    void Switch(bool& flag, const std::string& label, const std::string& margin)
    {
        // Cleared before the box is placed, otherwise this switch would fold away with the rows of
        // the previous one.
        group = nullptr;
        UILib::UIFormLabeledCollapserCheckBox* box =
            UILib::AddLabeledCollapserCheckBox(form, flag, form.updateRequested, 16.0f, label);
        box->placement = UILib::UIFormLabeledItem::LabelRight;
        box->inner.marginRightText = "10";
        box->label.format.fontIndex = BaseFontB();
        box->marginLeftText = box->marginRightText = margin;
        Under(box);
        Spacer();
        // Set only after the box and its spacer are placed: both belong to the header, and the
        // rows that follow belong to the switch.
        group = &box->inner;
    }
    UILib::UIForm& form;
    UILib::UIFormCollapserButton& header;
    UILib::UIFormCollapser* group = nullptr;
    size_t mark;
};

// Reports a toggle once, because last takes the new value. When nothing differs, changed is left
// as it was, so an earlier true survives.
bool FlagChanged(bool now, bool& last, bool& changed)
{
    if (now == last)
        return false;
    last = now;
    changed = true;
    return true;
}

} // namespace

UILib::UIFormCollapserButton* AxisSectionData::MakeSection(UILib::UIForm* form, const std::string& title,
                                                           AxisOptions& options, const std::string& margin)
{
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(form, title);
    // Points into the header, so it is valid only while that header exists.
    AxisOpen = &header->open;
    AxisRows rows(*form, *header);
    rows.Spacer();
    auto check = [&](bool& flag, const std::string& label) {
        rows.Under(AddChartSettingsCheckBox(*form, flag, label, margin, nullptr));
        rows.Spacer();
    };

    // The Last copies are taken from the record while building, so the first CheckEvents does not
    // mistake the initial values for edits.
    LastShowAxis = options.ShowAxis;
    rows.Switch(options.ShowAxis, "Show Axis Line", margin);
    if (ShowTicks) {
        LastMajorTicks = options.ShowMajorTicks;
        check(options.ShowMajorTicks, "Show Major Tick Marks");
        LastMinorTicks = options.ShowMinorTicks;
        check(options.ShowMinorTicks, "Show Minor Tick Marks");
    }
    rows.Under(LineChip.chip.MakeColorChip(*form, &options.Line.Color, "Line Color", "40", "22"));
    LineChip.chip.item->marginLeftText = LineChip.chip.item->marginRightText = margin;
    rows.Spacer();
    rows.Under(LineChip.sliders.MakeSlider(*form, "Line Size", options.Line.Size, {0.0f, 10.0f}, margin));
    rows.Under(LineChip.sliders.MakeSlider(*form, "Line Alpha", options.Line.Alpha, {0.0f, 1.0f}, margin));
    if (ShowTicks) {
        // These two share the line's slider set, so LineChip.CheckAllEvents covers them and
        // CheckEvents has no separate test for tick size or shift.
        rows.Under(LineChip.sliders.MakeSlider(*form, "Tick Size", options.TickSize, {0.0f, 20.0f}, margin));
        rows.Under(LineChip.sliders.MakeSlider(*form, "Tick Shift", options.TickShift, {-1.0f, 1.0f}, margin));
    }
    rows.Divider();

    LastShowLabels = options.ShowLabels;
    rows.Switch(options.ShowLabels, "Show Axis Labels", margin);
    LastEndLabels = options.ShowEndLabels;
    check(options.ShowEndLabels, "Show End Labels");
    rows.Under(LabelFontChip.chip.MakeColorChip(*form, &options.LabelFont.Color, "Font Color", "40", "22"));
    LabelFontChip.chip.item->marginLeftText = LabelFontChip.chip.item->marginRightText = margin;
    rows.Spacer();
    rows.Under(LabelBIU.MakeButtons(
        *form, {&options.LabelFont.Bold, &options.LabelFont.Italic, &options.LabelFont.Underline}, margin));
    rows.Spacer();
    rows.Under(LabelFontChip.sliders.MakeSlider(*form, "Font Size", options.LabelFont.Size, {1.0f, 100.0f}, margin));
    rows.Under(
        LabelFontChip.sliders.MakeSlider(*form, "Font Alpha", options.LabelFont.Alpha, {0.0f, 1.0f}, margin));
    rows.Under(LabelFontChip.sliders.MakeSlider(*form, "Label Shift", options.LabelShift, {-1.0f, 1.0f}, margin));
    if (ShowOrientation) {
        rows.Under(
            LabelFontChip.sliders.MakeSlider(*form, "Label Alignment", options.LabelAlign, {-1.0f, 1.0f}, margin));
        rows.Under(LabelFontChip.sliders.MakeSlider(*form, "Label Rotation", options.LabelRotation, {-1.0f, 1.0f},
                                                     margin));
        OrientationRow = UILib::AddButtonRow(*form);
        OrientationRow->marginLeftText = OrientationRow->marginRightText = margin;
        // The order must match the rows of kAxisOrientations, since CheckEvents uses the index of
        // the clicked button to pick the row.
        for (const char* label : {"Horizontal", "Angled", "Vertical"}) {
            UILib::UIFormTextButton* b = OrientationRow->AddTextButton(label);
            b->format.outlineWidth = 0.0f;
            b->format.fillAlpha = 0.0f;
            b->format.textColour = 0x9F9F9F;
            b->hoverFormat.textColour = 0x0078D7;
            b->pressedFormat.textColour = 0x0056B5;
        }
        rows.Under(OrientationRow);
        rows.Spacer();
    }
    rows.Under(FormatInput.MakeInput(*form, options.LabelFormat, "Format Code:", margin));
    rows.Spacer();
    rows.Divider();

    LastShowAxisTitle = options.ShowTitle;
    rows.Switch(options.ShowTitle, "Show Axis Title", margin);
    rows.Under(AxisTitleChip.chip.MakeColorChip(*form, &options.TitleFont.Color, "Font Color", "40", "22"));
    AxisTitleChip.chip.item->marginLeftText = AxisTitleChip.chip.item->marginRightText = margin;
    rows.Spacer();
    rows.Under(AxisTitleBIU.MakeButtons(
        *form, {&options.TitleFont.Bold, &options.TitleFont.Italic, &options.TitleFont.Underline}, margin));
    rows.Spacer();
    rows.Under(AxisTitleChip.sliders.MakeSlider(*form, "Font Size", options.TitleFont.Size, {1.0f, 100.0f}, margin));
    rows.Under(
        AxisTitleChip.sliders.MakeSlider(*form, "Font Alpha", options.TitleFont.Alpha, {0.0f, 1.0f}, margin));
    rows.Spacer();
    // Runs after the last row has joined the header, so the state is applied to the complete
    // section.
    header->SetState(false, false);
    return header;
}

// Returns true when an event was handled, which need not mean an edit; changed tells that and is
// not reset here. The first hit ends the call and the rest wait: if the axis and title switches
// both differ from their copies, one call reports the axis and the next the title.
bool AxisSectionData::CheckEvents(PropertyPage& page, bool& changed, AxisOptions& options, int& formatChanged,
                                  const std::string& name)
{
    formatChanged = 0;
    // A section that is not built yet or is folded reports nothing. Its copies stay untouched, so
    // a flag that differs is noticed once it is open.
    if (!AxisOpen || !*AxisOpen)
        return false;
    if (FlagChanged(options.ShowAxis, LastShowAxis, changed) ||
        FlagChanged(options.ShowLabels, LastShowLabels, changed))
        return true;
    if (FlagChanged(options.ShowTitle, LastShowAxisTitle, changed)) {
        // Switched on without a title text: back to its automatic place.
        if (options.ShowTitle && options.Title.empty())
            options.TitlePos.clear();
        return true;
    }
    if (LineChip.CheckAllEvents(page, changed, name + " Line") ||
        LabelFontChip.CheckAllEvents(page, changed, name + " Font") || LabelBIU.CheckEvents(page, changed))
        return true;
    if (FormatInput.CheckEvents(page, changed)) {
        // The input can report an event without an edit, hence the test. It relies on the caller
        // passing changed in as false.
        if (changed)
            formatChanged = 1;
        return true;
    }
    if (FlagChanged(options.ShowEndLabels, LastEndLabels, changed))
        return true;
    if (AxisTitleChip.CheckAllEvents(page, changed, name + " Title") || AxisTitleBIU.CheckEvents(page, changed))
        return true;
    // The tick copies are filled only when MakeSection ran with ShowTicks set, so the option must
    // keep its value between the two calls.
    if (ShowTicks && (FlagChanged(options.ShowMajorTicks, LastMajorTicks, changed) ||
                      FlagChanged(options.ShowMinorTicks, LastMinorTicks, changed)))
        return true;
    if (ShowOrientation && OrientationRow) {
        // The limit of 3 keeps the index inside kAxisOrientations. The clicked flag is cleared as
        // it is handled, so one click acts once.
        for (size_t i = 0; i < OrientationRow->clickedFlags.size() && i < 3; ++i) {
            if (!*OrientationRow->clickedFlags[i])
                continue;
            *OrientationRow->clickedFlags[i] = false;
            // Angled is index 1, which sets the alignment to 0 and the rotation to -0.5.
            options.LabelAlign = kAxisOrientations[i][0];
            options.LabelRotation = kAxisOrientations[i][1];
            changed = true;
            return true;
        }
    }
    return false;
}

} // namespace Blocks
