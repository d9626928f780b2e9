/*
 * Builds the scatter chart's rows on the Chart Settings page and turns edits into redraw requests
 * and saves. The init hook creates the section data, lays out rows bound straight to the live
 * layout's records, and keeps beside combos and switches the value last applied. The events hook
 * compares those seen values with the widgets, asks the chips, sliders, axes and grids for their
 * own events, and gathers the outcome in two booleans and a set of change flags. The flags are
 * then merged into the drawer's pending requests. Bound records must stay where they are in memory
 * while the rows exist.
 */
#include "pages/settings/ChartSettingsScatter.h"

#include <algorithm>
#include <utility>

#include "charts/scatter/CLO_ScatterPlot.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/settings/ChartSettingsRows.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

using ScatterChanges = CLO_ScatterPlot::ChartChanges;

// A combo's choice against the one last applied: both the seen value and
// the record take it.
bool TakeScatterChoice(UILib::UIComboBox* combo, int32_t& seen, int& bound)
{
    // The combo pointers start as null and are filled in while the rows are built, so a null one
    // counts as no change.
    if (!combo || combo->selected == seen)
        return false;
    // With seen at 0 and the combo at 2, both seen and the record become 2; the next frame
    // compares 2 with 2 and reports nothing, so one choice is applied once.
    seen = bound = combo->selected;
    return true;
}

// The same for a choice where only leaving or reaching "None" (0) changes
// what the drawer must build.
bool TakeScatterNoneChoice(UILib::UIComboBox* combo, int32_t& seen, int& bound, bool& noneFlag)
{
    // The old value has to be kept here because TakeScatterChoice overwrites seen.
    const int32_t before = seen;
    if (!TakeScatterChoice(combo, seen, bound))
        return false;
    // Going from 0 to 2 or from 3 to 0 raises the flag; going from 1 to 3 leaves it as it was,
    // since something is drawn both before and after.
    if (before == 0 || seen == 0)
        noneFlag = true;
    // True is returned for a change between two shapes too, so the caller still saves the chart
    // when the flag stays down.
    return true;
}

// Compares a switch the form has already written into its record with the value last seen. The
// list and an index are passed because an element of std::vector<bool> is a proxy and cannot bind
// to a bool reference.
bool TakeScatterFlag(bool now, std::vector<bool>& seen, size_t i)
{
    if (now == seen[i])
        return false;
    seen[i] = now;
    return true;
}

// Adds a colour chip that edits the given colour in place. The address of the colour goes to the
// chip, so the record holding it must not move or go away while the form exists.
void ScatterChip(UILib::UIForm& form, ChipWithSliders& chip, int& colour, const std::string& label)
{
    chip.chip.MakeColorChip(form, &colour, label, "40", "22");
    chip.chip.item->marginLeftText = chip.chip.item->marginRightText = kChartSettingsRowMargin;
}

// The section's own header: on the page's header list, with its spacers.
UILib::UIFormCollapserButton* ScatterHeader(PropertyPage& page, ChartSettingsPPGData& frame, ChartSettingsRows& rows,
                                            const std::string& title)
{
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(page.form, title);
    // The page's header list gains the headers in the order they are built, so the order of the
    // build calls is also the order of this list.
    frame.Headers.push_back(header);
    rows.Spacer();
    // Moves the mark past the header and its spacer. Without this the next Into would put them
    // under the header's own collapser, and closing the section would take them along.
    rows.Skip();
    return header;
}

// The chart is in no pane, so its records are not loaded: each header says
// so instead of binding rows.
void ScatterNotShown(PropertyPage& page, ChartSettingsPPGData& frame, ChartSettingsRows& rows)
{
    // The axis and grid sections get no header here: their MakeSection calls take records from the
    // format, and that pointer is null when there is no layout.
    for (const char* title : {"Data Label", "Marker", "Line", "Fill", "Trendline"}) {
        UILib::UIFormCollapserButton* header = ScatterHeader(page, frame, rows, title);
        UILib::UIFormText* note =
            UILib::AddText(rows.form, "This chart is shown in no pane: open its sheet to edit it.");
        note->marginLeftText = note->marginRightText = kChartSettingsRowMargin;
        note->format.fontIndex = BaseFont();
        rows.Spacer();
        // Since ScatterHeader has just moved the mark, this gathers the note and the spacer after
        // it and nothing from the previous title.
        rows.Into({header});
        header->SetState(false, false);
    }
}

// Appends the data label rows but leaves them ungathered: the caller puts them under the header
// with one Into call. Needs a non-null Format, which the init hook ensures by testing Layout
// first.
void BuildScatterLabels(ChartSettingsPPGData_ScatterPlot& d, ChartSettingsRows& rows)
{
    UILib::UIForm& form = rows.form;
    ScatterPlotFormat& format = *d.Format;
    const char* margin = kChartSettingsRowMargin;
    // Makes one combo row, keeps its pointer for the events pass and records its starting choice.
    // The id must differ from those of the other combos on the form.
    auto combo = [&](const char* id, std::vector<std::string>& options, const char* label, int value,
                     UILib::UIComboBox*& kept, int32_t& seen) {
        kept = AddChartSettingsCombo(form, id, options, label, value);
        // The seen value comes from the combo, not from the record, so the first events pass finds
        // the two equal whatever index the combo holds.
        seen = kept->selected;
        rows.Spacer();
    };
    auto divider = [&] {
        rows.Spacer();
        UILib::UIFormDivider* line = UILib::AddDivider(form, 1.0f);
        line->colour = 0xCDCDCD;
        line->marginLeftText = line->marginRightText = margin;
        rows.Spacer();
    };
    combo("DL_PosTypes", d.PositionOptions, "Orientation", format.DataLabelPos, d.PositionCombo, d.PositionSeen);
    // Entries 0 to 2 of LabelTypes exist even for a chart stored with a shorter list, because the
    // data's constructor pads it to three.
    combo("DL_Primary", d.LabelTypeOptions, "Primary Text", format.LabelTypes[0], d.PrimaryTextCombo,
          d.PrimaryTextSeen);
    combo("DL_SecondA", d.LabelTypeOptions, "Secondary Text 1", format.LabelTypes[1], d.SecondText1Combo,
          d.SecondText1Seen);
    combo("DL_SecondB", d.LabelTypeOptions, "Secondary Text 2", format.LabelTypes[2], d.SecondText2Combo,
          d.SecondText2Seen);
    // The check box writes format.Reverse directly, so the events pass can notice a click only by
    // comparing the record with this copy.
    d.ReverseSeen = format.Reverse;
    AddChartSettingsCheckBox(form, format.Reverse, "Reverse Primary and Secondary", margin, nullptr);
    divider();
    combo("DL_PrimarySep", d.SeparatorOptions, "Primary Separator", format.PrimarySep, d.PrimarySepCombo,
          d.PrimarySepSeen);
    combo("DL_SecondSep", d.SeparatorOptions, "Secondary Separator", format.SecondarySep, d.SecondarySepCombo,
          d.SecondarySepSeen);
    divider();
    // Builds the same rows for both fonts. The size slider joins the chip's slider set, so one
    // CheckAllEvents call covers size and colour, while the bold, italic and underline buttons
    // need a check of their own.
    auto fontRows = [&](ChipWithSliders& chip, BIUButtons& style, FontOptions& font, const std::string& which) {
        chip.sliders.MakeSlider(form, which + " Font Size", font.Size, {0.0f, 100.0f}, margin);
        ScatterChip(form, chip, font.Color, which + " Font Color");
        rows.Spacer();
        style.MakeButtons(form, {&font.Bold, &font.Italic, &font.Underline}, margin);
        rows.Spacer();
    };
    fontRows(d.PrimaryFontChip, d.PrimaryFontStyle, format.PrimaryFont, "Primary");
    fontRows(d.SecondaryFontChip, d.SecondaryFontStyle, format.SecondaryFont, "Secondary");
    // The two alignment sliders and the shift slider join the secondary font's set.
    // ScatterLabelEvents has no separate check for them: their changes are reported together with
    // that font's and raise LabelsChanged.
    LabeledSliderSet& secondary = d.SecondaryFontChip.sliders;
    secondary.MakeSlider(form, "Left/Right Alignment", format.FontAlignment[0], {0.0f, 1.0f}, margin);
    secondary.MakeSlider(form, "Up/Down Alignment", format.FontAlignment[1], {0.0f, 1.0f}, margin);
    secondary.MakeSlider(form, "Label Shift", format.LabelShift, {-1.0f, 1.0f}, margin);
}

void BuildScatterSeries(PropertyPage& page, ChartSettingsPPGData& frame, ChartSettingsPPGData_ScatterPlot& d,
                        ChartSettingsRows& rows)
{
    UILib::UIForm& form = rows.form;
    std::vector<ScatterPlotData>& data = d.Layout->Data;
    // Takes the smaller of the chart's series count and the count the lists were made for, so
    // neither data[i] nor the per-series widgets are indexed past the end.
    const size_t n = std::min(data.size(), d.SeriesCount());
    const char* margin = kChartSettingsRowMargin;
    auto seriesTitle = [&](size_t i) {
        AddChartSettingsTitle(form, ChartSettingsSeriesTitle(data[i].Name, i));
        rows.Spacer();
    };

    UILib::UIFormCollapserButton* markers = ScatterHeader(page, frame, rows, "Marker");
    // Keeps the address of the header's open flag, not its value, so the events pass sees the
    // current state each frame. The header must therefore live as long as the data uses this
    // pointer.
    d.MarkerOpen = &markers->open;
    for (size_t i = 0; i < n; ++i) {
        MarkerOptions& marker = data[i].Marker;
        seriesTitle(i);
        // The series index is appended to the id, giving DataMarkerShape0, DataMarkerShape1 and so
        // on, because each combo on the form needs its own name.
        d.MarkerShapeCombos[i] = AddChartSettingsCombo(form, "DataMarkerShape" + std::to_string(i),
                                                       d.MarkerShapeOptions, "Shape", marker.Shape);
        d.MarkerShapeSeen[i] = marker.Shape;
        rows.Spacer();
        ScatterChip(form, d.MarkerChips[i], marker.Color, "Color");
        rows.Spacer();
        d.MarkerChips[i].sliders.MakeSlider(form, "Size", marker.Size, {0.0f, 20.0f}, margin);
        d.MarkerChips[i].sliders.MakeSlider(form, "Alpha", marker.Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
    }
    // One call after the loop is enough here: every row since the header was added, titles of all
    // series included, goes under the same collapser.
    rows.Into({markers});
    markers->SetState(false, false);

    UILib::UIFormCollapserButton* lines = ScatterHeader(page, frame, rows, "Line");
    d.LineOpen = &lines->open;
    for (size_t i = 0; i < n; ++i) {
        ScatterPlotData& series = data[i];
        seriesTitle(i);
        // Recorded before the switch can be clicked, so the first difference the events pass finds
        // is a real change by the user.
        d.HasLineSeen[i] = series.HasLine;
        UILib::UIFormLabeledCollapserCheckBox* show = AddChartSettingsSwitch(form, series.HasLine, "Show Line");
        rows.Spacer();
        // Closes the group holding the series title and the switch. If it were left to the later
        // Into, the switch would land in its own collapser and unticking it would hide it.
        rows.Into({lines});
        // The colour, size and alpha fold away with "Show Line".
        ScatterChip(form, d.LineChips[i], series.Line.Color, "Color");
        rows.Spacer();
        d.LineChips[i].sliders.MakeSlider(form, "Size", series.Line.Size, {0.0f, 20.0f}, margin);
        d.LineChips[i].sliders.MakeSlider(form, "Alpha", series.Line.Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
        // Since the mark moved after the switch, this takes the colour, size and alpha rows of
        // this series and nothing else.
        rows.Into({&show->inner});
        // The starting state follows the record, so a series without a line opens with its line
        // rows folded away.
        show->inner.SetState(series.HasLine, true);
    }
    // No Into is needed after this loop, because each pass has already gathered its own rows.
    lines->SetState(false, false);

    UILib::UIFormCollapserButton* fills = ScatterHeader(page, frame, rows, "Fill");
    d.FillOpen = &fills->open;
    for (size_t i = 0; i < n; ++i) {
        ScatterPlotData& series = data[i];
        seriesTitle(i);
        d.FillTypeCombos[i] = AddChartSettingsCombo(form, "DataFillType" + std::to_string(i), d.FillTypeOptions,
                                                    "Fill Type", series.FillType);
        d.FillTypeSeen[i] = series.FillType;
        rows.Spacer();
        // Entry 0 exists for each series because the data's constructor adds a fill where the list
        // is empty. The chip holds the address of this entry's colour, so the Fill list must not
        // be reallocated while the page is open.
        ScatterChip(form, d.FillChips[i], series.Fill[0].Color, "Color");
        rows.Spacer();
        d.FillChips[i].sliders.MakeSlider(form, "Alpha", series.Fill[0].Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
    }
    rows.Into({fills});
    fills->SetState(false, false);
}

// Runs after the axis and grid sections are made, which places the Trendline header behind theirs
// both on the form and in the frame's header list.
void BuildScatterTrendlines(PropertyPage& page, ChartSettingsPPGData& frame, ChartSettingsPPGData_ScatterPlot& d,
                            ChartSettingsRows& rows)
{
    UILib::UIForm& form = rows.form;
    std::vector<ScatterPlotData>& data = d.Layout->Data;
    const char* margin = kChartSettingsRowMargin;
    UILib::UIFormCollapserButton* trends = ScatterHeader(page, frame, rows, "Trendline");
    d.TrendlineOpen = &trends->open;
    for (size_t i = 0; i < std::min(data.size(), d.SeriesCount()); ++i) {
        EquationOptions& eq = data[i].EQOptions;
        AddChartSettingsTitle(form, ChartSettingsSeriesTitle(data[i].Name, i));
        rows.Spacer();
        // The four seen values are copied from the same records the check boxes below write to. A
        // switch added here needs such a copy as well, or the first events pass would take a
        // stored true for a click.
        d.ShowEqSeen[i] = eq.ShowEq;
        d.ShowRSeen[i] = eq.ShowR;
        d.UseNullsSeen[i] = eq.UseNulls;
        d.ShowTrendlineSeen[i] = eq.ShowTrendline;
        AddChartSettingsCheckBox(form, eq.ShowTrendline, "Show Line", margin, nullptr);
        rows.Spacer();
        ScatterChip(form, d.TrendlineChips[i], eq.RegressionL.Color, "Line Color");
        rows.Spacer();
        d.TrendlineChips[i].sliders.MakeSlider(form, "Line Size", eq.RegressionL.Size, {0.0f, 10.0f}, margin);
        d.TrendlineChips[i].sliders.MakeSlider(form, "Line Alpha", eq.RegressionL.Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
        // The pairs carry pointers, so dereferencing one yields the record's own field; a pair
        // holding a plain bool would bind the check box to a temporary copy.
        for (auto [flag, text] : {std::pair<bool*, const char*>{&eq.ShowR, "Show R-squared"},
                                  std::pair<bool*, const char*>{&eq.ShowEq, "Show Equation"},
                                  std::pair<bool*, const char*>{&eq.UseNulls, "Include Nulls"}}) {
            AddChartSettingsCheckBox(form, *flag, text, margin, nullptr);
            rows.Spacer();
        }
        ScatterChip(form, d.EquationFontChips[i], eq.EquationF.Color, "Font Color");
        rows.Spacer();
        d.EquationFontStyles[i].MakeButtons(form, {&eq.EquationF.Bold, &eq.EquationF.Italic, &eq.EquationF.Underline},
                                            margin);
        rows.Spacer();
        d.EquationFontChips[i].sliders.MakeSlider(form, "Font Size", eq.EquationF.Size, {1.0f, 100.0f}, margin);
    }
    rows.Into({trends});
    trends->SetState(false, false);
}

// The data label rows: at most one combo or switch change a frame, in the
// rows' order, else the font rows. 
void ScatterLabelEvents(PropertyPage& page, ChartSettingsPPGData_ScatterPlot& d, bool& changed, bool& handled,
                        ScatterChanges& flags)
{
    ScatterPlotFormat& format = *d.Format;
    // The chain stops at the first combo that changed. The seen values of the later ones are
    // untouched, so if two differ in one frame the second is picked up in the next.
    if (TakeScatterChoice(d.PositionCombo, d.PositionSeen, format.DataLabelPos) ||
        TakeScatterChoice(d.PrimaryTextCombo, d.PrimaryTextSeen, format.LabelTypes[0]) ||
        TakeScatterChoice(d.SecondText1Combo, d.SecondText1Seen, format.LabelTypes[1]) ||
        TakeScatterChoice(d.SecondText2Combo, d.SecondText2Seen, format.LabelTypes[2]) ||
        TakeScatterChoice(d.PrimarySepCombo, d.PrimarySepSeen, format.PrimarySep) ||
        TakeScatterChoice(d.SecondarySepCombo, d.SecondarySepSeen, format.SecondarySep)) {
        changed = flags.LabelsChanged = true;
    } else if (format.Reverse != d.ReverseSeen) {
        d.ReverseSeen = format.Reverse;
        changed = flags.LabelsChanged = true;
    } else if (d.PrimaryFontChip.CheckAllEvents(page, changed, "Primary Font") ||
               d.PrimaryFontStyle.CheckEvents(page, changed) ||
               d.SecondaryFontChip.CheckAllEvents(page, changed, "Secondary Font") ||
               d.SecondaryFontStyle.CheckEvents(page, changed)) {
        // Raising LabelsChanged together with handled lets the events hook request the redraw even
        // when changed is still false.
        flags.LabelsChanged = handled = true;
    }
}

// Series i's marker, line and fill rows, each group while its section is open.
void ScatterStyleEvents(PropertyPage& page, ChartSettingsPPGData_ScatterPlot& d, size_t i, bool& changed,
                        bool& handled, ScatterChanges& flags)
{
    CLO_ScatterPlot& layout = *d.Layout;
    ScatterPlotData& series = layout.Data[i];
    // The pointer is null until the section has been built, so it is tested before it is read.
    if (d.MarkerOpen && *d.MarkerOpen) {
        if (d.MarkerChips[i].CheckAllEvents(page, changed, "Marker")) {
            // A chip event raises none of the change flags; it is passed on through handled and
            // whatever CheckAllEvents put in changed.
            handled = true;
        } else if (TakeScatterNoneChoice(d.MarkerShapeCombos[i], d.MarkerShapeSeen[i], series.Marker.Shape,
                                         flags.MarkersChanged)) {
            // Circle to square gets here with MarkersChanged still down: the chart is saved, but
            // the markers are not flagged for rebuilding. Only a step to or from None raises that
            // flag.
            changed = true;
        } else if (i < layout.LegendColors.size() && layout.LegendColors[i] != series.Marker.Color) {
            // The legend keeps its own copy of the marker colour. It is brought level in a frame
            // where neither the chip nor the combo reports anything, and once the two are equal
            // this branch stays quiet. The size test covers a legend list shorter than the series
            // list.
            layout.LegendColors[i] = series.Marker.Color;
            layout.LegendChanged = true;
            changed = true;
        }
    }
    if (d.LineOpen && *d.LineOpen) {
        if (d.LineChips[i].CheckAllEvents(page, changed, "Data Line"))
            handled = true;
        else if (TakeScatterFlag(series.HasLine, d.HasLineSeen, i))
            changed = flags.LinesChanged = true;
    }
    if (d.FillOpen && *d.FillOpen) {
        // The chip is asked before the combo, so a combo change made in the same frame waits for
        // the next one, where its seen value still differs.
        if (d.FillChips[i].CheckAllEvents(page, changed, "Data Fill"))
            handled = true;
        else if (TakeScatterNoneChoice(d.FillTypeCombos[i], d.FillTypeSeen[i], series.FillType, flags.FillsChanged))
            changed = true;
    }
}

// Series i's trend line rows: true when "Include Nulls" changed, which
// saves and refits the chart at once and ends the frame's checks.
bool ScatterTrendEvents(PropertyPage& page, ChartSettingsPPGData_ScatterPlot& d, size_t i, bool& changed,
                        bool& handled, ScatterChanges& flags)
{
    EquationOptions& eq = d.Layout->Data[i].EQOptions;
    if (TakeScatterFlag(eq.ShowTrendline, d.ShowTrendlineSeen, i)) {
        changed = flags.TrendlineChanged = true;
    } else if (d.TrendlineChips[i].CheckAllEvents(page, changed, "Trendline")) {
        handled = true;
    } else if (TakeScatterFlag(eq.ShowEq, d.ShowEqSeen, i) || TakeScatterFlag(eq.ShowR, d.ShowRSeen, i)) {
        // If both switches differ in one frame, only ShowEq is taken now; ShowR still differs from
        // its seen value and is taken in the next.
        changed = flags.EquationChanged = true;
        // Without equation and R-squared the label goes back to its own place.
        if (!eq.ShowEq && !eq.ShowR)
            eq.Loc.clear();
    } else if (TakeScatterFlag(eq.UseNulls, d.UseNullsSeen, i)) {
        // TakeScatterFlag has already stored the new value as seen, so the refit runs once for
        // each click.
        d.Layout->SaveChart(true);
        d.Layout->FullUpdate();
        return true;
    } else if (d.EquationFontChips[i].CheckAllEvents(page, changed, "Equation") ||
               d.EquationFontStyles[i].CheckEvents(page, changed)) {
        flags.EquationChanged = handled = true;
    }
    return false;
}

// Adds this frame's redraw requests to those the drawer has not taken yet.
void RequestScatterRedraw(CLO_ScatterPlot& layout, const ScatterChanges& flags)
{
    ScatterChanges pending;
    layout.GetGraphicsChanges(pending);
    // Each flag is combined with or, so a request still waiting is kept: lines pending and markers
    // changed now gives both. A flag added to ChartChanges needs a line here, or this page cannot
    // pass it on.
    pending.DataChanged |= flags.DataChanged;
    pending.LabelsChanged |= flags.LabelsChanged;
    pending.MarkersChanged |= flags.MarkersChanged;
    pending.LinesChanged |= flags.LinesChanged;
    pending.FillsChanged |= flags.FillsChanged;
    pending.TrendlineChanged |= flags.TrendlineChanged;
    pending.EquationChanged |= flags.EquationChanged;
    layout.SetGraphicsChanges(pending);
}

} // namespace

ChartSettingsPPGData_ScatterPlot::ChartSettingsPPGData_ScatterPlot(CLO_Base* layout)
{
    // A null layout, or one whose GetSelf is of another type, leaves Layout and Format null.
    // Callers test Layout before they use either.
    Layout = layout ? dynamic_cast<CLO_ScatterPlot*>(layout->GetSelf()) : nullptr;
    if (!Layout)
        return;
    Format = &Layout->Format;
    // The rows bind to these entries: a chart file with short lists must not
    // leave them pointing past the end.
    if (Format->LabelTypes.size() < 3)
        Format->LabelTypes.resize(3, 0);
    // A missing alignment is filled with 0.5, the middle of the 0 to 1 range its slider offers.
    if (Format->FontAlignment.size() < 2)
        Format->FontAlignment.resize(2, 0.5f);
    for (ScatterPlotData& series : Layout->Data)
        if (series.Fill.empty())
            series.Fill.emplace_back();
    // Every per-series list gets the same length, because the events pass indexes them all with
    // one i bounded by SeriesCount, which reads the length of MarkerShapeSeen.
    const size_t n = Layout->Data.size();
    MarkerShapeSeen.assign(n, 0);
    MarkerChips.resize(n);
    MarkerShapeCombos.assign(n, nullptr);
    HasLineSeen.assign(n, false);
    LineChips.resize(n);
    FillTypeSeen.assign(n, 0);
    FillChips.resize(n);
    FillTypeCombos.assign(n, nullptr);
    ShowEqSeen.assign(n, false);
    ShowRSeen.assign(n, false);
    ShowTrendlineSeen.assign(n, false);
    UseNullsSeen.assign(n, false);
    EquationFontChips.resize(n);
    TrendlineChips.resize(n);
    EquationFontStyles.resize(n);
}

ChartSettingsPPGData_ScatterPlot* ScatterSettingsDataOf(PropertyPage& page)
{
    // The section's data sits on top of the page's own entry, so a stack of fewer than two has no
    // section data to return.
    if (page.dataStack.size() < 2)
        return nullptr;
    // The entry is first cast to the base type it was pushed as; the dynamic_cast then yields null
    // when another chart kind's data is on top.
    return dynamic_cast<ChartSettingsPPGData_ScatterPlot*>(
        static_cast<ChartSettingsPPGData_Base*>(page.dataStack.back()));
}

void h_InitChartSettingsPPG_ScatterPlot(PropertyPage& page)
{
    ChartSettingsPPGData* frame = ChartSettingsDataOf(page);
    if (!frame || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_ScatterPlot(frame->Chart);
    // The data is pushed before the layout is tested, so the page holds it in the not shown case
    // too, and the events hook then stops at its null Layout. The cast to the base matches the one
    // ScatterSettingsDataOf undoes.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    UILib::UIForm& form = *page.form;
    ChartSettingsRows rows(form);
    rows.Spacer();
    rows.Skip();
    if (!d->Layout) {
        ScatterNotShown(page, *frame, rows);
        return;
    }
    ScatterPlotFormat& format = *d->Format;
    const char* margin = kChartSettingsRowMargin;

    UILib::UIFormCollapserButton* labels = ScatterHeader(page, *frame, rows, "Data Label");
    d->DataLabelOpen = &labels->open;
    BuildScatterLabels(*d, rows);
    rows.Into({labels});
    // Data Label is the one section of this chart's own that starts open; the marker, line, fill
    // and trend line headers are set closed.
    labels->SetState(true, false);

    BuildScatterSeries(page, *frame, *d, rows);

    frame->Headers.push_back(d->XAxisSection.MakeSection(&form, "X Axis", format.AxisX, margin));
    frame->Headers.push_back(d->YAxisSection.MakeSection(&form, "Y Axis", format.AxisY, margin));
    frame->Headers.push_back(d->XGridSection.MakeSection(&form, "X Grid", format.GridlineX, margin));
    frame->Headers.push_back(d->YGridSection.MakeSection(&form, "Y Grid", format.GridlineY, margin));
    // The axis and grid sections append their items without using rows, so the mark is moved past
    // them and no later Into can gather them.
    rows.Skip();

    BuildScatterTrendlines(page, *frame, *d, rows);
}

bool h_EventsChartSettingsPPG_ScatterPlot(PropertyPage& page)
{
    ChartSettingsPPGData_ScatterPlot* d = ScatterSettingsDataOf(page);
    if (!d || !d->Layout || !page.form)
        return false;
    CLO_ScatterPlot& layout = *d->Layout;
    ScatterPlotFormat& format = *d->Format;
    // changed means the chart must be saved and redrawn; handled means an event was dealt with and
    // a redraw request is enough.
    bool changed = false, handled = false;
    ScatterChanges flags;

    // The sections report through level how far a change reaches. The axes rework their label
    // format at exactly 1, the grids refresh at anything above 0.
    int level = 0;
    // At most one of the four sections is served in a frame, while the label and series checks
    // below run in any case.
    if (d->XAxisSection.CheckEvents(page, changed, format.AxisX, level, "X Axis")) {
        handled = true;
        if (level == 1)
            layout.UpdateAxisLabelFormat('x', format.GridlineX, format.AxisX.LabelFormat, {});
    } else if (d->YAxisSection.CheckEvents(page, changed, format.AxisY, level, "Y Axis")) {
        handled = true;
        if (level == 1)
            layout.UpdateAxisLabelFormat('y', format.GridlineY, format.AxisY.LabelFormat, {});
    } else if (d->YGridSection.CheckEvents(page, changed, level, format.GridlineY)) {
        handled = true;
        if (level > 0)
            layout.UpdateAxisGrid('y', format.GridlineY, format.AxisY.LabelFormat, {});
    } else if (d->XGridSection.CheckEvents(page, changed, level, format.GridlineX)) {
        handled = true;
        if (level > 0)
            layout.UpdateAxisGrid('x', format.GridlineX, format.AxisX.LabelFormat, {});
    }

    if (d->DataLabelOpen && *d->DataLabelOpen)
        ScatterLabelEvents(page, *d, changed, handled, flags);

    // A series added since the rows were built has none: the page is rebuilt
    // on the chart's next data change.
    for (size_t i = 0; i < layout.Data.size() && i < d->SeriesCount(); ++i) {
        ScatterStyleEvents(page, *d, i, changed, handled, flags);
        // The open test comes first, so a closed Trendline section is not checked at all. A true
        // result means the chart was already saved and refitted, hence the direct return.
        if (d->TrendlineOpen && *d->TrendlineOpen && ScatterTrendEvents(page, *d, i, changed, handled, flags))
            return true;
    }

    // Tested before handled, because a frame that sets both still has to save.
    if (changed) {
        layout.SaveChart(false);
        RequestScatterRedraw(layout, flags);
        return true;
    }
    if (handled) {
        RequestScatterRedraw(layout, flags);
        return true;
    }
    return false;
}

} // namespace Blocks
