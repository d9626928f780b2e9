/*
 * Builds the settings rows of a line chart and a pie chart, then polls them and turns what the
 * user did into edits and saves. An init function pushes its section data on the page's data
 * stack, pads the chart's lists and binds sliders, chips and check boxes straight to fields of the
 * chart's records. The matching event function takes that data back from the top of the stack and
 * checks the widgets. Combos and a few flags are compared with last-seen values kept in the
 * section data. Since rows are bound to elements inside vectors, padding must come before binding,
 * and init before events.
 */
#include "pages/settings/ChartSettingsLinePie.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "charts/base/CLO_Base.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/frame/ThemeRows.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kLinePieMargin = "15";

// ---- Rows both sections build ----

void LinePieSpacer(UILib::UIForm& form) { UILib::AddSpacer(form, 9.0f); }

// A section header and its spacer; the section's items are those appended
// after it, taken under the header by EndLinePieSection.
struct LinePieSection {
    // Set by BeginLinePieSection; EndLinePieSection uses it without a null test, so a section must
    // have been begun first.
    UILib::UIFormCollapserButton* header = nullptr;
    // Index in the form's item list of the first row that belongs to the section.
    size_t start = 0;
};

// openFlag is made to point at the header's own open field, so the event functions can read the
// current state without looking the header up. The pointer is good for as long as the header
// lives.
LinePieSection BeginLinePieSection(PropertyPage& page, const std::string& title, bool*& openFlag)
{
    LinePieSection section;
    section.header = AddChartSettingsPPGHeader(page.form, title);
    // The header is also listed in the page's shared data when there is any; without it the
    // section is still built.
    if (ChartSettingsPPGData* d = ChartSettingsDataOf(page))
        d->Headers.push_back(section.header);
    openFlag = &section.header->open;
    LinePieSpacer(*page.form);
    // Taken after the spacer is appended, so the header and its spacer stay outside the section
    // and do not fold away with the rows.
    section.start = page.form->items.size();
    return section;
}

// Hands the header the items from section.start to the end of the form. If the form held 5 items
// when start was taken and the section added 3, items 5, 6 and 7 go under the header. It must run
// before the next section begins, or that section's header would be taken in as well.
void EndLinePieSection(PropertyPage& page, const LinePieSection& section, bool open)
{
    for (size_t i = section.start; i < page.form->items.size(); ++i)
        section.header->AddItem(page.form->items[i]);
    section.header->SetState(open, false);
}

// The chip is given the address of colour, so the record that holds it must not move while the
// page is up.
void LinePieColorRow(UILib::UIForm& form, ChipWithSliders& chip, int& colour, const std::string& label)
{
    UILib::UIFormItem* row = chip.chip.MakeColorChip(form, &colour, label, "40", "22");
    row->marginLeftText = row->marginRightText = kLinePieMargin;
    LinePieSpacer(form);
}

// Binds the three style flags of the font in place, so a click needs no copying back into the
// record.
void LinePieStyleRow(UILib::UIForm& form, BIUButtons& buttons, FontOptions& font)
{
    buttons.MakeButtons(form, {&font.Bold, &font.Italic, &font.Underline}, kLinePieMargin);
    LinePieSpacer(form);
}

// The value goes in by copy, so a pick does not reach the chart record by itself. The returned box
// is kept by the caller and polled later through TakeComboPick or TakePieSelection.
UILib::UIComboBox* LinePieComboRow(UILib::UIForm& form, const std::string& id, std::vector<std::string>& entries,
                                   const std::string& label, int value)
{
    UILib::UIFormComboBox* combo = AddOptionCombo(form, id, entries, label, value);
    LinePieSpacer(form);
    return &combo->box;
}

UILib::UIFormLabeledCheckBox* LinePieCheckRow(UILib::UIForm& form, bool& flag, const std::string& label)
{
    // The cast is unchecked: it relies on AddChartSettingsCheckBox returning a labelled check box
    // row.
    auto* row = static_cast<UILib::UIFormLabeledCheckBox*>(
        AddChartSettingsCheckBox(form, flag, label, kLinePieMargin, nullptr));
    LinePieSpacer(form);
    return row;
}

// A value picked in a combo since last seen: both take it.
bool TakeComboPick(const UILib::UIComboBox* combo, int32_t& last, int& target)
{
    // The pick is measured against last, not against target. With last 1 and selected 3, both
    // become 3 and the call returns true; the next call finds 3 equal to 3 and returns false, so
    // one pick is reported once. A null combo counts as no pick.
    if (!combo || combo->selected == last)
        return false;
    last = target = combo->selected;
    return true;
}

// Finds the section data that an init function pushed on top of the page's stack. It is null when
// the stack holds fewer than two entries or when the top entry is of another section's type, and
// the event functions then return false. The entry is cast to ChartSettingsPPGData_Base first
// because that is the type it was pushed as.
template <class Data>
Data* SectionDataOf(PropertyPage& page)
{
    if (page.dataStack.size() < 2)
        return nullptr;
    return dynamic_cast<Data*>(static_cast<ChartSettingsPPGData_Base*>(page.dataStack.back()));
}

// ---- Line chart ----

// The series' name as the chart resolved it, or "Series" + its number.
std::string LineSeriesTitle(const CLO_LinePlot& layout, size_t i)
{
    if (i < layout.Series.size() && !layout.Series[i].Name.empty())
        return layout.Series[i].Name;
    // The index counts from 0 and the title from 1, so an unnamed first series reads "Series1". An
    // index past the end of Series gets the same fallback.
    return "Series" + std::to_string(i + 1);
}

void LineSeriesHeader(UILib::UIForm& form, const CLO_LinePlot& layout, size_t i)
{
    UILib::UIFormHeader* header = UILib::AddHeader(form, LineSeriesTitle(layout, i));
    header->marginLeftText = kLinePieMargin;
    // Both are filled in by GetFontIndAndScale; the start values are there so that neither is read
    // uninitialised.
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(1, 20.0f, true, false, font, scale);
    header->format.fontIndex = font;
    header->format.fontScale = scale;
    LinePieSpacer(form);
}

// Lists the section binds by element get the length the format's defaults give them.
void PadLineLists(LinePlotFormat& format, std::vector<LinePlotData>& series)
{
    // Lists grow here and are not cut: a FontAlignment of {0.2} becomes {0.2, 0.5}, and one with
    // three entries is left alone. A resize can move the elements, so this has to run before a row
    // takes the address of one. DR_LabelTypes is not padded, which is why the init function walks
    // it by its real size.
    if (format.LabelTypes.size() < 2)
        format.LabelTypes.resize(2, 0);
    if (format.FontAlignment.size() < 2)
        format.FontAlignment.resize(2, 0.5f);
    if (format.DR_FontAlignment.size() < 2)
        format.DR_FontAlignment.resize(2, 0.5f);
    if (format.ChartPadX.size() < 2)
        format.ChartPadX.resize(2, 0.0f);
    // Two fill entries, as the legend update makes them: the rows stay bound
    // to the first when it does.
    for (LinePlotData& s : series)
        if (s.Fill.size() < 2)
            s.Fill.resize(2);
}

// Builds the rows of one marker kind for the whole chart; end picks DR_Marker and the matching end
// lists throughout. The lists indexed by i were sized in the constructor from the same Data, so
// there is a slot for each series.
void LineMarkerRows(PropertyPage& page, ChartSettingsPPGData_LinePlot& d, bool end)
{
    UILib::UIForm& form = *page.form;
    std::vector<LinePlotData>& data = d.LineLayout->Data;
    for (size_t i = 0; i < data.size(); ++i) {
        MarkerOptions& marker = end ? data[i].DR_Marker : data[i].Marker;
        // The last-seen shape is set to the same value the combo starts with, so the first poll
        // does not take the initial selection for a pick.
        LineSeriesHeader(form, *d.LineLayout, i);
        (end ? d.LastEndMarkerShapes : d.LastMarkerShapes)[i] = marker.Shape;
        (end ? d.EndMarkerShapeCombos : d.MarkerShapeCombos)[i] =
            LinePieComboRow(form, (end ? "EndMarkerShape" : "DataMarkerShape") + std::to_string(i),
                            d.MarkerShapeNames, "Shape", marker.Shape);
        // One chip object per series carries the colour and both sliders, which lets
        // LineMarkerEvents check them with a single call.
        ChipWithSliders& chip = (end ? d.EndMarkerChips : d.MarkerChips)[i];
        LinePieColorRow(form, chip, marker.Color, "Color");
        chip.sliders.MakeSlider(form, "Size", marker.Size, {0.0f, 20.0f}, kLinePieMargin);
        chip.sliders.MakeSlider(form, "Alpha", marker.Alpha, {0.0f, 1.0f}, kLinePieMargin);
        LinePieSpacer(form);
    }
}

// The marker (or end-marker) checks of series i: its widgets, its shape
// combo, then its colour against the last one seen, which the legend takes.
bool LineMarkerEvents(PropertyPage& page, ChartSettingsPPGData_LinePlot& d, size_t i, bool end, bool& save)
{
    // The return value says that a widget reported an event, while save says that the record
    // changed. A shape pick sets save and still returns false, so the caller has to look at both.
    LinePlotData& series = d.LineLayout->Data[i];
    MarkerOptions& marker = end ? series.DR_Marker : series.Marker;
    ChipWithSliders& chip = (end ? d.EndMarkerChips : d.MarkerChips)[i];
    // Returning here puts off the shape and colour checks. Nothing is lost by that, because the
    // last-seen values are untouched and the difference is still there on a later call.
    if (chip.CheckAllEvents(page, save, end ? "End Marker" : "Marker"))
        return true;
    int32_t& lastShape = (end ? d.LastEndMarkerShapes : d.LastMarkerShapes)[i];
    if (TakeComboPick((end ? d.EndMarkerShapeCombos : d.MarkerShapeCombos)[i], lastShape, marker.Shape)) {
        save = true;
        return false;
    }
    int32_t& lastColour = (end ? d.LastEndMarkerColors : d.LastMarkerColors)[i];
    // With a last colour of 3, a marker colour of 7 and a legend colour of 3, the last and legend
    // colours both become 7 and a save is asked for. If the legend already holds 7, only the
    // last-seen colour moves. LegendColors can be shorter than Data, hence the range test before
    // it is indexed.
    if (marker.Color != lastColour) {
        lastColour = marker.Color;
        std::vector<int32_t>& legend = d.LineLayout->LegendColors;
        if (i < legend.size() && legend[i] != marker.Color) {
            legend[i] = marker.Color;
            save = true;
        }
    }
    return false;
}

} // namespace

// A null chart, or one whose layout is not a CLO_LinePlot, leaves both pointers null and the lists
// empty. Format's initialiser reads LineLayout, which works because LineLayout is declared first
// in the class; swapping the two declarations would break it.
ChartSettingsPPGData_LinePlot::ChartSettingsPPGData_LinePlot(CLO_Base* chart)
    : LineLayout(chart ? dynamic_cast<CLO_LinePlot*>(chart->GetSelf()) : nullptr),
      Format(LineLayout ? &LineLayout->Format : nullptr)
{
    // The per-series lists get their length here once and keep it. Rows are later built on the
    // chip objects inside these vectors, so resizing them afterwards would move objects that are
    // in use.
    const size_t n = LineLayout ? LineLayout->Data.size() : 0;
    LastMarkerShapes.assign(n, 0);
    MarkerChips.resize(n);
    MarkerShapeCombos.assign(n, nullptr);
    LastEndMarkerShapes.assign(n, 0);
    EndMarkerChips.resize(n);
    EndMarkerShapeCombos.assign(n, nullptr);
    LastHasLine.assign(n, false);
    LineChips.resize(n);
    LastFillTypes.assign(n, 0);
    FillChips.resize(n);
    FillTypeCombos.assign(n, nullptr);
    LastMarkerColors.assign(n, 0);
    LastEndMarkerColors.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Starting from the current colours means that opening the page is not taken for an edit,
        // so a legend colour that differs from its marker is left as it is.
        LastMarkerColors[i] = LineLayout->Data[i].Marker.Color;
        LastEndMarkerColors[i] = LineLayout->Data[i].DR_Marker.Color;
    }
}

// Builds the rows of the line chart's settings in display order and binds them to the chart's
// records. It does nothing at all without shared page data or a form.
void h_InitChartSettingsPPG_LinePlot(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    if (!shared || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_LinePlot(shared->Chart);
    // Pushed before the layout is tested, so the stack has its section entry even when the chart
    // is not a line plot. The event function finds that entry and stops at its null LineLayout.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    if (!d->LineLayout)
        return;
    LinePlotFormat& f = *d->Format;
    std::vector<LinePlotData>& data = d->LineLayout->Data;
    // Has to come before the rows below, which take addresses and references of elements such as
    // LabelTypes[1], ChartPadX[1] and Fill[0].
    PadLineLists(f, data);
    UILib::UIForm& form = *page.form;
    const std::vector<std::string> positions = {"None", "Right", "Left", "Top", "Bottom"};
    const std::vector<std::string> kinds = {"None", "Label", "Value"};

    LinePieSection section = BeginLinePieSection(page, "Data Label", d->DataLabelOpen);
    d->DataLabels.MakeOrientationCombo(form, "DL", positions, &f.DataLabelPos);
    d->DataLabels.MakeOptions(form, "DL", kinds, {&f.LabelTypes[0]}, &f.PrimarySep, {&f.LabelTypes[1]},
                              &f.SecondarySep, f.Reverse);
    d->DataLabelFont.sliders.MakeSlider(form, "Font Size", f.PrimaryFont.Size, {0.0f, 100.0f}, kLinePieMargin);
    LinePieColorRow(form, d->DataLabelFont, f.PrimaryFont.Color, "Font Color");
    LinePieStyleRow(form, d->DataLabelStyle, f.PrimaryFont);
    // The alignment and shift sliders join the font's slider set, so they are checked together
    // with the font size and colour.
    d->DataLabelFont.sliders.MakeSlider(form, "Left/Right Alignment", f.FontAlignment[0], {0.0f, 1.0f},
                                        kLinePieMargin);
    d->DataLabelFont.sliders.MakeSlider(form, "Label Shift", f.LabelShift, {-1.0f, 1.0f}, kLinePieMargin);
    EndLinePieSection(page, section, true);

    section = BeginLinePieSection(page, "End Label", d->EndLabelOpen);
    std::vector<int*> endPrimary, endSecondary;
    // The first entry is the primary label and the rest are secondary: three entries give one
    // primary pointer and two secondary ones. An empty list gives two empty vectors, so nothing is
    // indexed out of range.
    for (size_t k = 0; k < f.DR_LabelTypes.size(); ++k)
        (k == 0 ? endPrimary : endSecondary).push_back(&f.DR_LabelTypes[k]);
    d->EndLabels.MakeOrientationCombo(form, "EDL", positions, &f.DR_DataLabelPos);
    d->EndLabels.MakeOptions(form, "EDL", kinds, endPrimary, &f.DR_PrimarySep, endSecondary, &f.DR_SecondarySep,
                             f.DR_Reverse);
    d->EndLabelPrimaryFont.sliders.MakeSlider(form, "Primary Font Size", f.DR_PrimaryFont.Size, {0.0f, 100.0f},
                                              kLinePieMargin);
    LinePieColorRow(form, d->EndLabelPrimaryFont, f.DR_PrimaryFont.Color, "Primary Font Color");
    LinePieStyleRow(form, d->EndLabelPrimaryStyle, f.DR_PrimaryFont);
    d->EndLabelSecondaryFont.sliders.MakeSlider(form, "Secondary Font Size", f.DR_SecondaryFont.Size,
                                                {0.0f, 100.0f}, kLinePieMargin);
    LinePieColorRow(form, d->EndLabelSecondaryFont, f.DR_SecondaryFont.Color, "Secondary Font Color");
    LinePieStyleRow(form, d->EndLabelSecondaryStyle, f.DR_SecondaryFont);
    d->EndLabelPrimaryFont.sliders.MakeSlider(form, "Left/Right Alignment", f.DR_FontAlignment[0], {0.0f, 1.0f},
                                              kLinePieMargin);
    d->EndLabelPrimaryFont.sliders.MakeSlider(form, "Up/Down Alignment", f.DR_FontAlignment[1], {0.0f, 1.0f},
                                              kLinePieMargin);
    d->EndLabelPrimaryFont.sliders.MakeSlider(form, "Label Shift", f.DR_LabelShift, {-1.0f, 1.0f}, kLinePieMargin);
    EndLinePieSection(page, section, false);

    section = BeginLinePieSection(page, "Marker", d->MarkerOpen);
    LineMarkerRows(page, *d, false);
    EndLinePieSection(page, section, false);

    section = BeginLinePieSection(page, "End Marker", d->EndMarkerOpen);
    LineMarkerRows(page, *d, true);
    EndLinePieSection(page, section, false);

    section = BeginLinePieSection(page, "Line", d->LineOpen);
    // Rows that belong to a "Show Line" box. This section has two levels of folding, so
    // EndLinePieSection cannot close it: it would put these rows under the header as well.
    std::set<const UILib::UIFormItem*> folded;
    for (size_t i = 0; i < data.size(); ++i) {
        LineSeriesHeader(form, *d->LineLayout, i);
        // Baseline for the event function. The check box writes HasLine itself, so a click is
        // noticed only by comparing the two.
        d->LastHasLine[i] = data[i].HasLine;
        UILib::UIFormLabeledCollapserCheckBox* show =
            UILib::AddLabeledCollapserCheckBox(form, data[i].HasLine, d->CheckBoxChanged, 16.0f, "Show Line");
        show->placement = UILib::UIFormLabeledItem::LabelRight;
        show->inner.marginRightText = "10";
        show->marginLeftText = show->marginRightText = kLinePieMargin;
        LinePieSpacer(form);
        // The colour, size and alpha fold away with "Show Line".
        const size_t foldStart = form.items.size();
        LinePieColorRow(form, d->LineChips[i], data[i].Line.Color, "Color");
        d->LineChips[i].sliders.MakeSlider(form, "Size", data[i].Line.Size, {0.0f, 20.0f}, kLinePieMargin);
        d->LineChips[i].sliders.MakeSlider(form, "Alpha", data[i].Line.Alpha, {0.0f, 1.0f}, kLinePieMargin);
        LinePieSpacer(form);
        // Everything appended since foldStart goes under the check box and is remembered in
        // folded, so that the header's loop further down passes over it.
        for (size_t k = foldStart; k < form.items.size(); ++k) {
            show->inner.AddItem(form.items[k]);
            folded.insert(form.items[k]); // the check box's, not the header's
        }
        show->inner.SetState(data[i].HasLine, true);
    }
    // Recorded before the check box is bound to the flag, so a later difference means that the
    // user changed it.
    d->LastInterpolateNull = f.InterpolateNull;
    LinePieCheckRow(form, f.InterpolateNull, "Interpolate NULLs");
    // The header takes what is left: the series headers, the check box rows with their spacers,
    // and the "Interpolate NULLs" row.
    for (size_t i = section.start; i < form.items.size(); ++i)
        if (!folded.count(form.items[i]))
            section.header->AddItem(form.items[i]);
    section.header->SetState(false, false);

    section = BeginLinePieSection(page, "Fill", d->FillOpen);
    for (size_t i = 0; i < data.size(); ++i) {
        LineSeriesHeader(form, *d->LineLayout, i);
        d->LastFillTypes[i] = data[i].FillType;
        d->FillTypeCombos[i] = LinePieComboRow(form, "DataFillType" + std::to_string(i), d->FillTypeNames,
                                               "Fill Type", data[i].FillType);
        // Element 0 exists even for a series that came without fills, because PadLineLists brought
        // Fill up to two entries.
        LinePieColorRow(form, d->FillChips[i], data[i].Fill[0].Color, "Color");
        d->FillChips[i].sliders.MakeSlider(form, "Alpha", data[i].Fill[0].Alpha, {0.0f, 1.0f}, kLinePieMargin);
        LinePieSpacer(form);
    }
    EndLinePieSection(page, section, false);

    d->XAxisSection.ShowOrientation = true;
    UILib::UIFormCollapserButton* xHeader = d->XAxisSection.MakeSection(page.form, "X Axis", f.AxisX, kLinePieMargin);
    shared->Headers.push_back(xHeader);
    // MakeSection has already filled its header, so the padding rows made from here on are added
    // to it by hand. The loop below runs to the end of the form, so it must finish before the Y
    // axis section appends its own items.
    const size_t padStart = form.items.size();
    UILib::UIFormDivider* divider = UILib::AddDivider(form, 1.0f);
    divider->colour = 0xCDCDCD;
    LinePieSpacer(form);
    d->XAxisSection.LineChip.sliders.MakeSlider(form, "Left Padding", f.ChartPadX[0], {0.0f, 1.0f}, kLinePieMargin);
    d->XAxisSection.LineChip.sliders.MakeSlider(form, "Right Padding", f.ChartPadX[1], {0.0f, 1.0f}, kLinePieMargin);
    for (size_t i = padStart; i < form.items.size(); ++i)
        xHeader->AddItem(form.items[i]);
    // Applies the header's present state again now that it has more items, without changing
    // whether it is open.
    xHeader->SetState(xHeader->open, true);
    d->YAxisSection.ShowOrientation = true;
    shared->Headers.push_back(d->YAxisSection.MakeSection(page.form, "Y Axis", f.AxisY, kLinePieMargin));
    shared->Headers.push_back(d->XGridSection.MakeSection(page.form, "X Grid", f.GridlineX, kLinePieMargin));
    shared->Headers.push_back(d->YGridSection.MakeSection(page.form, "Y Grid", f.GridlineY, kLinePieMargin));
}

// Polls the line chart's widgets and saves at most once per call, at the end. The result is true
// if something was changed or if a widget merely reported an event.
bool h_EventsChartSettingsPPG_LinePlot(PropertyPage& page)
{
    auto* d = SectionDataOf<ChartSettingsPPGData_LinePlot>(page);
    if (!d || !d->LineLayout)
        return false;
    CLO_LinePlot& layout = *d->LineLayout;
    LinePlotFormat& f = *d->Format;
    // The two flags are kept apart: save leads to SaveChart, while handled only makes the function
    // return true.
    bool save = false, handled = false;
    int kind = 0;
    // The labels as the series holds them: a packed list is not spread
    // into a string per label.
    const auto labels = [&]() -> TextList {
        // A negative LabelSeries, or one past the end, gives an empty list instead of an index out
        // of range: with 2 series, 0 and 1 are used, and -1 or 2 yield no labels.
        const int s = layout.LabelSeries;
        return s >= 0 && size_t(s) < layout.Series.size() ? layout.Series[size_t(s)].Labels : TextList();
    };

    // The four axis and grid sections form one chain, so the first to report an event ends it and
    // the rest are not polled in this call. CheckEvents fills in kind, which decides whether the
    // layout has to be updated too. The x axis is updated with the label series' texts, the y axis
    // with an empty list.
    if (d->XAxisSection.CheckEvents(page, save, f.AxisX, kind, "X Axis")) {
        if (kind == 1)
            layout.UpdateAxisLabelFormat('x', f.GridlineX, f.AxisX.LabelFormat, labels());
        handled = true;
    } else if (d->YAxisSection.CheckEvents(page, save, f.AxisY, kind, "Y Axis")) {
        if (kind == 1)
            layout.UpdateAxisLabelFormat('y', f.GridlineY, f.AxisY.LabelFormat, {});
        handled = true;
    } else if (d->YGridSection.CheckEvents(page, save, kind, f.GridlineY)) {
        if (kind > 0) {
            // The order counts: SyncValues and GenerateKeyFrames come after UpdateAxisGrid so that
            // both work from the state it leaves behind.
            layout.UpdateAxisGrid('y', f.GridlineY, f.AxisY.LabelFormat, {});
            d->YGridSection.SyncValues(f.GridlineY);
            layout.GenerateKeyFrames(true);
        }
        handled = true;
    } else if (d->XGridSection.CheckEvents(page, save, kind, f.GridlineX)) {
        if (kind > 0) {
            layout.UpdateAxisGrid('x', f.GridlineX, f.AxisX.LabelFormat, labels());
            d->XGridSection.SyncValues(f.GridlineX);
            layout.GenerateKeyFrames(true);
        }
        handled = true;
    }

    // The flag pointer is null if the section was not built and points to false while it is
    // folded; in both cases its widgets are not polled.
    if (d->DataLabelOpen && *d->DataLabelOpen) {
        if (d->DataLabels.CheckEvents(page, save)) {
            handled = true;
        } else if (d->DataLabelFont.CheckAllEvents(page, save, "Font") || d->DataLabelStyle.CheckEvents(page, save)) {
            // The data labels have one font: the secondary parts follow it.
            f.SecondaryFont = f.PrimaryFont;
            handled = true;
        }
    }
    // The || chain stops at the first widget that reports. The |= does not short-circuit, so the
    // chain runs even when handled is already true.
    if (d->EndLabelOpen && *d->EndLabelOpen)
        handled |= d->EndLabels.CheckEvents(page, save) ||
                   d->EndLabelPrimaryFont.CheckAllEvents(page, save, "End Label") ||
                   d->EndLabelPrimaryStyle.CheckEvents(page, save) ||
                   d->EndLabelSecondaryFont.CheckAllEvents(page, save, "End Label") ||
                   d->EndLabelSecondaryStyle.CheckEvents(page, save);

    // The lists keep the length the chart had when the page was built.
    for (size_t i = 0; i < std::min(layout.Data.size(), d->LineChips.size()); ++i) {
        // The loop stops at the shorter of the two lengths. If the page was built with 2 series
        // and the chart now has 3, only series 0 and 1 are checked; if it has 1, the spare chips
        // are left alone.
        LinePlotData& series = layout.Data[i];
        if (d->MarkerOpen && *d->MarkerOpen)
            handled |= LineMarkerEvents(page, *d, i, false, save);
        if (d->EndMarkerOpen && *d->EndMarkerOpen)
            handled |= LineMarkerEvents(page, *d, i, true, save);
        if (d->LineOpen && *d->LineOpen) {
            if (d->LineChips[i].CheckAllEvents(page, save, "Data Line")) {
                handled = true;
                if (save)
                    layout.UpdateLegend(false, false);
            } else if (series.HasLine != d->LastHasLine[i]) {
                d->LastHasLine[i] = series.HasLine;
                save = true;
            } else if (f.InterpolateNull != d->LastInterpolateNull) {
                // The flag belongs to the chart, not to a series. Moving the baseline here keeps
                // the following series in this loop from counting the same change again.
                d->LastInterpolateNull = f.InterpolateNull;
                save = true;
            }
        }
        if (d->FillOpen && *d->FillOpen) {
            // A chip event puts the fill type check off to a later call. LastFillTypes is not
            // touched meanwhile, so a pick stays pending.
            if (d->FillChips[i].CheckAllEvents(page, save, "Data Fill"))
                handled = true;
            else if (TakeComboPick(d->FillTypeCombos[i], d->LastFillTypes[i], series.FillType))
                save = true;
        }
    }
    if (save)
        layout.SaveChart(false);
    return save || handled;
}

// ---- Pie chart ----

ChartSettingsPPGData_Pie::ChartSettingsPPGData_Pie(CLO_Base* chart)
    : PieLayout(chart ? dynamic_cast<CLO_Pie*>(chart->GetSelf()) : nullptr),
      Format(PieLayout ? &PieLayout->Format : nullptr)
{
    // The highlight entries are made even without a pie layout. With the count of 2 they are
    // labelled "Highlight 1" and "Highlight 2".
    for (int i = 0; i < HighlightCount; ++i) {
        Highlights.push_back(std::make_unique<HighlightColorData>());
        Highlights.back()->label = "Highlight " + std::to_string(i + 1);
    }
    if (Format) {
        // Runs before PadPieLists, so LabelTypes may still be short. A missing entry is taken as
        // 0, the value the padding fills in later: {2} gives the last values 2, 0, 0 and is then
        // padded to {2, 0, 0}, so the first poll sees no change.
        LastPrimary = Format->LabelTypes.size() > 0 ? Format->LabelTypes[0] : 0;
        LastSecondA = Format->LabelTypes.size() > 1 ? Format->LabelTypes[1] : 0;
        LastSecondB = Format->LabelTypes.size() > 2 ? Format->LabelTypes[2] : 0;
        LastReverse = Format->Reverse;
        LastPrimarySep = Format->PrimarySep;
        LastSecondSep = Format->SecondarySep;
        LastShowLine = Format->ShowLine;
    }
}

namespace {

// The lists the pie section binds by element, padded to what it shows.
void PadPieLists(ChartBase& details, PieChartFormat& format, int highlights)
{
    // Gaps needs one entry more than there are highlights: entry 0 is the spread of the pie and
    // entry k + 1 that of highlight k, so 2 highlights need 3 gaps. As in PadLineLists, longer
    // lists keep their length and this must run before elements are bound.
    const size_t n = size_t(highlights);
    if (details.ColorHighlights.size() < n)
        details.ColorHighlights.resize(n, -1);
    if (details.UseHighlights.size() < n)
        details.UseHighlights.resize(n, 0);
    if (details.HighlightSlices.size() < n)
        details.HighlightSlices.resize(n, 0.0f);
    if (details.Gaps.size() < n + 1)
        details.Gaps.resize(n + 1, 0.01f);
    if (format.LabelTypes.size() < 3)
        format.LabelTypes.resize(3, 0);
    if (format.FontAlignment.size() < 2)
        format.FontAlignment.resize(2, 0.0f);
    if (format.LabelShift.size() < 2)
        format.LabelShift.resize(2, 0.0f);
}

// Gives the address of the selected index inside the combo's box, which is valid only while that
// combo exists.
int* PieComboRow(UILib::UIForm& form, const std::string& id, std::vector<std::string>& entries,
                 const std::string& label, int value)
{
    return &LinePieComboRow(form, id, entries, label, value)->selected;
}

// A selection that differs from the value last applied: applied and remembered.
bool TakePieSelection(const int* selected, int& last, int& target)
{
    // Works like TakeComboPick on a bare index pointer. Null, the state before the rows are built,
    // counts as no change.
    if (!selected || *selected == last)
        return false;
    last = target = *selected;
    return true;
}

} // namespace

// Builds the pie's rows and binds them to its Details and Format. As with the line chart, the
// section data is pushed even if the layout turns out to be of another kind, and nothing happens
// without shared data or a form.
void h_InitChartSettingsPPG_Pie(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    if (!shared || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_Pie(shared->Chart);
    if (d->PieLayout) {
        const ChartBase& details = d->PieLayout->Details;
        // Set before the rows are built and before the padding, so it is given the chart's
        // highlight list as stored.
        SetCurrentTheme(details.ColorTheme, details.ColorHighlights, details.ColorSmooth, "PieChartPPG");
    }
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    if (!d->PieLayout)
        return;
    ChartBase& details = d->PieLayout->Details;
    PieChartFormat& f = *d->Format;
    // The rows below bind Gaps[k + 1], LabelTypes[2] and similar elements, so the lists must have
    // their final length by now.
    PadPieLists(details, f, d->HighlightCount);
    UILib::UIForm& form = *page.form;

    LinePieSpacer(form);
    UILib::UIFormHeader* title = UILib::AddHeader(form, "Pie Chart");
    title->format.fontIndex = GetGeneralFont("headerS");
    title->align = {0.0f, 0.45f};
    title->marginLeftText = "5";
    title->marginRightText = kLinePieMargin;
    LinePieSpacer(form);

    LinePieSection section = BeginLinePieSection(page, "Shape ", d->ShapeOpen);
    d->ShapeSliders.MakeSlider(form, "Donut", f.Doughnut, {0.0f, 1.0f}, kLinePieMargin);
    d->ShapeSliders.MakeSlider(form, "Fit", f.FitScale, {0.0f, 1.0f}, kLinePieMargin);
    d->ShapeSliders.MakeSlider(form, "Spread", details.Gaps[0], {0.0f, 5.0f}, kLinePieMargin);
    EndLinePieSection(page, section, true);

    section = BeginLinePieSection(page, "Highlight", d->HighlightOpen);
    // The highlight options go into a form of their own, which takes the side margins once for the
    // whole group.
    UILib::UIForm* group = form.AddForm(0);
    group->marginLeftText = group->marginRightText = kLinePieMargin;
    for (int i = 0; i < d->HighlightCount; ++i) {
        const size_t k = size_t(i);
        // Binds by address into four parallel lists. The first highlight has k = 0 and uses
        // Gaps[1], since Gaps[0] belongs to the "Spread" slider of the shape section.
        d->Highlights[k]->AddHighlightOptions(*group, &details.UseHighlights[k], &details.ColorHighlights[k],
                                              {{"Slice", &details.HighlightSlices[k], {0.0f, 1.0f}},
                                               {"Spread", &details.Gaps[k + 1], {0.0f, 5.0f}}});
        LinePieSpacer(*group);
    }
    EndLinePieSection(page, section, false);

    section = BeginLinePieSection(page, "Text ", d->TextOpen);
    // This slider sits in the text section but belongs to LeaderLineUI, the widget set of the line
    // section. The event function therefore checks that set when either of the two sections is
    // open.
    d->LeaderLineUI.sliders.MakeSlider(form, "Text Inside or Outside", f.LeaderPos, {0.0f, 2.0f}, kLinePieMargin);
    LinePieSpacer(form);
    d->PrimarySel = PieComboRow(form, "PieDL_Primary", d->LabelKinds, "Primary Text", f.LabelTypes[0]);
    d->SecondASel = PieComboRow(form, "PieDL_SecondA", d->LabelKinds, "Secondary Text 1", f.LabelTypes[1]);
    d->SecondBSel = PieComboRow(form, "PieDL_SecondB", d->LabelKinds, "Secondary Text 2", f.LabelTypes[2]);
    LinePieCheckRow(form, f.Reverse, "Reverse Primary and Secondary");
    UILib::UIFormDivider* divider = UILib::AddDivider(form, 1.0f);
    divider->colour = 0xCDCDCD;
    LinePieSpacer(form);
    // The format stores a separator as its index in Separators, so the order of that list is part
    // of the saved meaning: 0 is "none" and 1 is the comma.
    d->PrimarySepSel = PieComboRow(form, "PieDL_PrimarySep", d->Separators, "Primary Separator", f.PrimarySep);
    d->SecondSepSel = PieComboRow(form, "PieDL_SecondSep", d->Separators, "Secondary Separator", f.SecondarySep);
    EndLinePieSection(page, section, true);

    section = BeginLinePieSection(page, "Font ", d->FontOpen);
    d->PrimaryFontUI.sliders.MakeSlider(form, "Primary Font Size", f.PrimaryFont.Size, {0.0f, 100.0f},
                                        kLinePieMargin);
    LinePieColorRow(form, d->PrimaryFontUI, f.PrimaryFont.Color, "Primary Font Color");
    LinePieStyleRow(form, d->PrimaryBIU, f.PrimaryFont);
    d->SecondaryFontUI.sliders.MakeSlider(form, "Secondary Font Size", f.SecondaryFont.Size, {0.0f, 100.0f},
                                          kLinePieMargin);
    LinePieColorRow(form, d->SecondaryFontUI, f.SecondaryFont.Color, "Secondary Font Color");
    LinePieStyleRow(form, d->SecondaryBIU, f.SecondaryFont);
    // Both alignment sliders are kept in the secondary font's set and get checked along with it.
    d->SecondaryFontUI.sliders.MakeSlider(form, "Left/Right Alignment", f.FontAlignment[0], {0.0f, 1.0f},
                                          kLinePieMargin);
    d->SecondaryFontUI.sliders.MakeSlider(form, "Up/Down Alignment", f.FontAlignment[1], {0.0f, 1.0f},
                                          kLinePieMargin);
    EndLinePieSection(page, section, true);

    section = BeginLinePieSection(page, "Line ", d->LineOpen);
    LinePieCheckRow(form, f.ShowLine, "Show Line");
    LinePieColorRow(form, d->LeaderLineUI, f.LeaderLine.Color, "Line Color");
    LabeledSliderSet& line = d->LeaderLineUI.sliders;
    line.MakeSlider(form, "Line Thickness", f.LeaderLine.Size, {0.0f, 10.0f}, kLinePieMargin);
    line.MakeSlider(form, "Line Alpha", f.LeaderLine.Alpha, {0.0f, 1.0f}, kLinePieMargin);
    line.MakeSlider(form, "Dot Size", f.LeaderDotSize, {0.0f, 20.0f}, kLinePieMargin);
    line.MakeSlider(form, "LineEnd", f.LineEnd, {0.0f, 1.0f}, kLinePieMargin);
    // LabelShift holds the horizontal shift at 0 and the vertical one at 1. The horizontal range
    // starts at 0, while the vertical one runs to both sides of it.
    line.MakeSlider(form, "Horizontal Label Shift", f.LabelShift[0], {0.0f, 20.0f}, kLinePieMargin);
    line.MakeSlider(form, "Vertical Label Shift", f.LabelShift[1], {-20.0f, 20.0f}, kLinePieMargin);
    line.MakeSlider(form, "Spacing By Angle", f.SpacingByAngle, {0.0f, 1.0f}, kLinePieMargin);
    line.MakeSlider(form, "Spacing By Length", f.SpacingByLength, {0.0f, 1.0f}, kLinePieMargin);
    line.MakeSlider(form, "Spacing Area", f.SpacingArea, {0.0f, 1.0f}, kLinePieMargin);
    EndLinePieSection(page, section, false);
}

// Polls the pie's widgets. Here changed leads to a save, while reported only makes the function
// return true.
bool h_EventsChartSettingsPPG_Pie(PropertyPage& page)
{
    auto* d = SectionDataOf<ChartSettingsPPGData_Pie>(page);
    if (!d || !d->PieLayout)
        return false;
    PieChartFormat& f = *d->Format;
    bool changed = false;
    bool reported = d->ShapeSliders.CheckEvents(page, changed, "", 0);

    if (d->HighlightOpen && *d->HighlightOpen)
        for (size_t i = 0; i < d->Highlights.size(); ++i) {
            int what = 0;
            if (d->Highlights[i]->CheckAllEvents(page, what, d->Highlights[i]->label))
                changed = true;
        }

    if (d->TextOpen && *d->TextOpen) {
        bool reverse = f.Reverse;
        bool lastReverse = d->LastReverse;
        // The chain takes one selection per call. If two combos differ, the first is applied and
        // the second is found on the next call, as its last value has not moved. LabelTypes can be
        // indexed up to 2 because PadPieLists made it at least three long.
        if (TakePieSelection(d->PrimarySel, d->LastPrimary, f.LabelTypes[0]) ||
            TakePieSelection(d->SecondASel, d->LastSecondA, f.LabelTypes[1]) ||
            TakePieSelection(d->SecondBSel, d->LastSecondB, f.LabelTypes[2]) ||
            TakePieSelection(d->PrimarySepSel, d->LastPrimarySep, f.PrimarySep) ||
            TakePieSelection(d->SecondSepSel, d->LastSecondSep, f.SecondarySep)) {
            changed = true;
        } else if (reverse != lastReverse) {
            // The check box has already written f.Reverse, so just the baseline has to catch up.
            d->LastReverse = reverse;
            changed = true;
        }
    }

    if (d->FontOpen && *d->FontOpen)
        reported |= d->PrimaryFontUI.CheckAllEvents(page, changed, "Primary Font") ||
                    d->PrimaryBIU.CheckEvents(page, changed) ||
                    d->SecondaryFontUI.CheckAllEvents(page, changed, "Secondary Font") ||
                    d->SecondaryBIU.CheckEvents(page, changed);

    if ((d->TextOpen && *d->TextOpen) || (d->LineOpen && *d->LineOpen)) {
        if (d->LeaderLineUI.CheckAllEvents(page, changed, "Leader Line")) {
            reported = true;
        } else if (f.ShowLine != d->LastShowLine) {
            // Saves and returns at once. Changes found earlier in this call are covered by the
            // same save, because they were made in the layout's records directly.
            d->LastShowLine = f.ShowLine;
            d->PieLayout->SaveChart(false);
            return true;
        }
    }
    if (changed)
        d->PieLayout->SaveChart(false);
    return changed || reported;
}

} // namespace Blocks
