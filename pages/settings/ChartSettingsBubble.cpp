/*
 * Builds the bubble plot's rows of the settings page and checks them on every frame. The init hook
 * pushes a data object on the page's data stack and binds sliders, chips and check boxes to the
 * plot's own fields, while combos and colour templates hold values of their own that the events
 * hook copies over. That hook detects changes mainly against last-seen copies, which is why init
 * must fill those from the same values. Most changes just set a save flag, and one save closes the
 * frame; a change in the handling of nulls saves and refits at once and ends the frame early.
 */
#include "pages/settings/ChartSettingsBubble.h"

#include <algorithm>
#include <utility>

#include "charts/bubble/CLO_BubblePlot.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/settings/ChartSettingsRows.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/frame/SelectColorPage.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kBubbleSettingsSender = "ChartSettingsPPG_Bubble";

// A combo's new choice against the one last seen: both take it.
bool TakeBubbleChoice(UILib::UIComboBox* combo, int& last, int& bound)
{
    // A combo that has not been created counts as unchanged. With last 0 and a new selection 2,
    // both last and bound become 2 and the result is true; the next frame compares 2 with 2 and
    // reports nothing.
    if (!combo || combo->selected == last)
        return false;
    last = bound = combo->selected;
    return true;
}

// Unlike the combos, the check box has already written the plot's flag, so only the last-seen copy
// is brought up to date. The whole list is passed with an index because an element of vector<bool>
// cannot bind to a bool&. i must be below the list's size.
bool TakeBubbleFlag(bool now, std::vector<bool>& last, size_t i)
{
    if (now == last[i])
        return false;
    last[i] = now;
    return true;
}

// The series' colours become the template's; the legend follows.
void CopyBubbleTemplate(ChartSettingsPPGData_BubblePlot& d, size_t i)
{
    d.SeriesColors[i] = d.ColorTemplates[i]->colors;
    d.Plot->Data[i].ColorTheme = d.ColorTemplates[i]->colors;
    // Called after the series has its new colours, so the legend is refreshed from the current
    // ones.
    d.Plot->UpdateLegend(false, true);
}

// The Marker rows of series i; true when something was handled.
bool BubbleMarkerEvents(PropertyPage& page, ChartSettingsPPGData_BubblePlot& d, size_t i, bool& save)
{
    BubblePlotData& series = d.Plot->Data[i];
    if (d.MarkerSizes.CheckEvents(page, save, "", 0))
        return true;
    if (d.AlphaSliders[i].CheckEvents(page, save, "", 0))
        return true;
    if (TakeBubbleChoice(d.ShapeCombos[i], d.LastShapes[i], series.Marker.Shape)) {
        save = true;
        return true;
    }
    ColorTemplateUI& colours = *d.ColorTemplates[i];
    for (size_t k = 0; k < colours.clicked.size() && k < colours.colors.size(); ++k)
        if (colours.clicked[k]) {
            // Cleared before the page opens, so one click opens it once. The page receives the
            // address of the template's entry; a colour written there is found by the list
            // comparison below and copied to the series.
            colours.clicked[k] = false;
            OpenSelectColorPPG(page, &colours.colors[k], nullptr, ": Bubble Plot Color " + std::to_string(i), int(k));
            save = true;
            return true;
        }
    // The template is the side being edited, so on a difference it overwrites the series. Once
    // copied, both lists are equal and the branch stays quiet.
    if (colours.colors != series.ColorTheme) {
        CopyBubbleTemplate(d, i);
        save = true;
        return true;
    }
    const std::string pressed = colours.pressedButton;
    // Cleared whatever the text was, after a copy has been taken, so a press is used up here. If
    // an earlier row returned first, the press is still there on the next frame.
    colours.pressedButton.clear();
    if (pressed == "Color Presets") {
        OpenThemePresetsPPG(page, kBubbleSettingsSender, ": Bubble Series " + std::to_string(i + 1), colours.colors,
                            d.Plot->Details.ColorHighlights, {-1.0f, UILib::GetGlobalMousePos().y - 81.0f}, 0);
        save = true;
        return true;
    }
    if (pressed == "Flip" || pressed == "Auto Blend") {
        if (pressed == "Flip")
            FlipColorTheme(colours.colors);
        else
            AutoBlendColorTheme(colours.colors);
        // Copied right away, so the legend follows in the same frame instead of waiting for the
        // comparison on the next one.
        CopyBubbleTemplate(d, i);
        save = true;
        return true;
    }
    return false;
}

// The Trendline rows of series i: 1 handled, 2 handled and the frame ends
// (the layout was refitted), 0 nothing.
int BubbleTrendEvents(PropertyPage& page, ChartSettingsPPGData_BubblePlot& d, size_t i, bool& save, bool& handled)
{
    EquationOptions& eq = d.Plot->Data[i].EQOptions;
    if (TakeBubbleFlag(eq.ShowTrendline, d.LastShowTrendline, i)) {
        save = true;
        return 1;
    }
    if (d.TrendLines[i].CheckAllEvents(page, save, "Trendline")) {
        handled = true;
        return 1;
    }
    // If both flags changed in the same frame, || stops after the first; the second is still out
    // of step with its last-seen copy and is picked up on the next frame.
    if (TakeBubbleFlag(eq.ShowEq, d.LastShowEq, i) || TakeBubbleFlag(eq.ShowR, d.LastShowR, i)) {
        save = true;
        // Without equation or R-squared the label goes back to its own place.
        if (!eq.ShowEq && !eq.ShowR)
            eq.Loc.clear();
        return 1;
    }
    if (TakeBubbleFlag(eq.UseNulls, d.LastUseNulls, i)) {
        // Saves here because the caller returns on 2 and does not reach its closing save. The save
        // comes before FullUpdate, and the series is not used after it.
        d.Plot->SaveChart(true);
        d.Plot->FullUpdate();
        return 2;
    }
    if (d.EquationFonts[i].CheckAllEvents(page, save, "Equation") || d.EquationBIU[i].CheckEvents(page, save)) {
        handled = true;
        return 1;
    }
    return 0;
}

} // namespace

// A layout that is null or not a bubble plot leaves Plot null, which the init and events hooks
// test before using it. Otherwise short format lists are extended and the per-series lists get the
// current series count, so the init hook can index them without further checks.
ChartSettingsPPGData_BubblePlot::ChartSettingsPPGData_BubblePlot(CLO_Base* layout)
{
    Plot = layout ? dynamic_cast<CLO_BubblePlot*>(layout->GetSelf()) : nullptr;
    if (!Plot)
        return;
    PlotFormat = &Plot->Format;
    // The rows bind to these entries: a chart file with short lists must not
    // leave them pointing past the end.
    if (PlotFormat->LabelTypes.size() < 3)
        PlotFormat->LabelTypes.resize(3, 0);
    if (PlotFormat->FontAlignment.size() < 2)
        PlotFormat->FontAlignment.resize(2, 0.5f);
    const size_t n = Plot->Data.size();
    LastShapes.assign(n, 0);
    AlphaSliders.resize(n);
    ShapeCombos.assign(n, nullptr);
    LastShowEq.assign(n, false);
    LastShowR.assign(n, false);
    LastShowTrendline.assign(n, false);
    LastUseNulls.assign(n, false);
    EquationFonts.resize(n);
    TrendLines.resize(n);
    EquationBIU.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Allocated one by one because the form is given the plain address of each template, which
        // must not move when the list grows.
        ColorTemplates.push_back(std::make_unique<ColorTemplateUI>());
        SeriesColors.push_back(ColorTemplates.back()->colors);
    }
}

ChartSettingsPPGData_BubblePlot* BubbleSettingsDataOf(PropertyPage& page)
{
    // Fewer than two entries means that only the page frame's data, or none, is on the stack. The
    // dynamic_cast gives null if the top entry belongs to another chart type.
    if (page.dataStack.size() < 2)
        return nullptr;
    return dynamic_cast<ChartSettingsPPGData_BubblePlot*>(
        static_cast<ChartSettingsPPGData_Base*>(page.dataStack.back()));
}

void h_InitChartSettingsPPG_BubblePlot(PropertyPage& page)
{
    ChartSettingsPPGData* frame = ChartSettingsDataOf(page);
    if (!frame || !frame->Chart || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_BubblePlot(frame->Chart);
    // Pushed before Plot is tested, so the stack gets its second entry even for a chart of another
    // type. The base pointer matches the type BubbleSettingsDataOf casts back to.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    if (!d->Plot)
        return;
    CLO_BubblePlot& plot = *d->Plot;
    BubblePlotFormat& format = *d->PlotFormat;
    UILib::UIForm& form = *page.form;
    const char* margin = kChartSettingsRowMargin;
    ChartSettingsRows rows(form);
    // Opens a section: the final Skip sets the starting point behind the header, so the matching
    // Into call collects just the rows added after it.
    auto section = [&](const std::string& title) {
        rows.Spacer();
        UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(&form, title);
        frame->Headers.push_back(header);
        rows.Spacer();
        rows.Skip();
        return header;
    };
    auto divider = [&] {
        rows.Spacer();
        UILib::AddDivider(form, 1.0f)->colour = 0xCDCDCD;
        rows.Spacer();
    };

    // Data labels.
    UILib::UIFormCollapserButton* labels = section("Data Label");
    d->DataLabelOpen = &labels->open;
    d->PosCombo = AddChartSettingsCombo(form, "DL_PosTypes", d->PosOptions, "Orientation", format.DataLabelPos);
    d->LastPos = d->PosCombo->selected;
    // Each entry points at the members for one text choice, so a single loop can fill them. The
    // order matters: row k binds to LabelTypes[k], and the events hook writes the primary, first
    // and second secondary choice to entries 0, 1 and 2.
    struct TypeRow {
        const char* id;
        const char* label;
        UILib::UIComboBox** combo;
        int* last;
    };
    const TypeRow typeRows[] = {{"DL_Primary", "Primary Text", &d->PrimaryCombo, &d->LastPrimary},
                                {"DL_SecondA", "Secondary Text 1", &d->SecondACombo, &d->LastSecondA},
                                {"DL_SecondB", "Secondary Text 2", &d->SecondBCombo, &d->LastSecondB}};
    for (size_t k = 0; k < 3; ++k) {
        rows.Spacer();
        *typeRows[k].combo =
            AddChartSettingsCombo(form, typeRows[k].id, d->LabelOptions, typeRows[k].label, format.LabelTypes[k]);
        *typeRows[k].last = (*typeRows[k].combo)->selected;
    }
    rows.Spacer();
    d->LastReverse = format.Reverse;
    AddChartSettingsCheckBox(form, format.Reverse, "Reverse Primary and Secondary", margin, nullptr);
    divider();
    d->PrimarySepCombo =
        AddChartSettingsCombo(form, "DL_PrimarySep", d->SepOptions, "Primary Separator", format.PrimarySep);
    d->LastPrimarySep = d->PrimarySepCombo->selected;
    rows.Spacer();
    d->SecondSepCombo =
        AddChartSettingsCombo(form, "DL_SecondSep", d->SepOptions, "Secondary Separator", format.SecondarySep);
    d->LastSecondSep = d->SecondSepCombo->selected;
    divider();
    auto fontRows = [&](ChipWithSliders& chip, BIUButtons& style, FontOptions& font, const std::string& which) {
        chip.sliders.MakeSlider(form, which + " Font Size", font.Size, {0.0f, 100.0f}, margin);
        chip.chip.MakeColorChip(form, &font.Color, which + " Font Color", "40", "22");
        chip.chip.item->marginLeftText = chip.chip.item->marginRightText = margin;
        rows.Spacer();
        style.MakeButtons(form, {&font.Bold, &font.Italic, &font.Underline}, margin);
        rows.Spacer();
    };
    fontRows(d->PrimaryFont, d->PrimaryBIU, format.PrimaryFont, "Primary");
    fontRows(d->SecondaryFont, d->SecondaryBIU, format.SecondaryFont, "Secondary");
    // These three join the secondary font's slider set, so its CheckAllEvents call covers them and
    // the events hook needs no branch of their own.
    d->SecondaryFont.sliders.MakeSlider(form, "Left/Right Alignment", format.FontAlignment[0], {0.0f, 1.0f}, margin);
    d->SecondaryFont.sliders.MakeSlider(form, "Up/Down Alignment", format.FontAlignment[1], {0.0f, 1.0f}, margin);
    d->SecondaryFont.sliders.MakeSlider(form, "Label Shift", format.LabelShift, {-1.0f, 1.0f}, margin);
    rows.Into({labels});
    labels->SetState(true, false);

    // Markers: the bubble sizes, and per series its shape, colours and alpha.
    UILib::UIFormCollapserButton* markers = section("Marker");
    d->MarkerOpen = &markers->open;
    d->MarkerSizes.MakeSlider(form, "Min Size", format.MinChipSize, {0.0f, 1.0f}, margin);
    // The upper size is the legend's ChipSize from the plot's details, not a field of the format
    // as the lower one is. The ranges differ too, 0 to 10 against 0 to 1.
    d->MarkerSizes.MakeSlider(form, "Max Size", plot.Details.Legend.ChipSize, {0.0f, 10.0f}, margin);
    rows.Spacer();
    for (size_t i = 0; i < plot.Data.size(); ++i) {
        BubblePlotData& series = plot.Data[i];
        ColorTemplateUI& colours = *d->ColorTemplates[i];
        d->SeriesColors[i] = series.ColorTheme;
        // Template and series start out equal; otherwise the first frame would take the difference
        // for an edit and overwrite the series' colours.
        colours.colors = series.ColorTheme;
        colours.blend = plot.Details.ColorSmooth;
        AddChartSettingsTitle(form, ChartSettingsSeriesTitle(series.Name, i));
        rows.Spacer();
        d->ShapeCombos[i] =
            AddChartSettingsCombo(form, "DataMarkerShape" + std::to_string(i), d->ShapeOptions, "Shape",
                                  series.Marker.Shape);
        d->LastShapes[i] = d->ShapeCombos[i]->selected;
        rows.Spacer();
        colours.heightText = "130";
        colours.buttonLabels = {"Color Presets", "Flip", "Auto Blend"};
        form.AddCustomItem(&colours);
        rows.Spacer();
        d->AlphaSliders[i].MakeSlider(form, "Alpha", series.Marker.Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
    }
    rows.Into({markers});
    markers->SetState(false, false);

    frame->Headers.push_back(d->AxisX.MakeSection(&form, "X Axis", format.AxisX, margin));
    frame->Headers.push_back(d->AxisY.MakeSection(&form, "Y Axis", format.AxisY, margin));
    frame->Headers.push_back(d->GridX.MakeSection(&form, "X Grid", format.GridlineX, margin));
    frame->Headers.push_back(d->GridY.MakeSection(&form, "Y Grid", format.GridlineY, margin));
    // The axis and grid sections placed their own rows, so the mark moves past them before the
    // next section begins.
    rows.Skip();

    // Trend lines.
    UILib::UIFormCollapserButton* trends = section("Trendline");
    d->TrendlineOpen = &trends->open;
    for (size_t i = 0; i < plot.Data.size(); ++i) {
        EquationOptions& eq = plot.Data[i].EQOptions;
        AddChartSettingsTitle(form, ChartSettingsSeriesTitle(plot.Data[i].Name, i));
        rows.Spacer();
        AddChartSettingsCheckBox(form, eq.ShowTrendline, "Show Line", margin, nullptr);
        rows.Spacer();
        d->TrendLines[i].chip.MakeColorChip(form, &eq.RegressionL.Color, "Line Color", "40", "22");
        d->TrendLines[i].chip.item->marginLeftText = d->TrendLines[i].chip.item->marginRightText = margin;
        rows.Spacer();
        d->TrendLines[i].sliders.MakeSlider(form, "Line Size", eq.RegressionL.Size, {0.0f, 10.0f}, margin);
        d->TrendLines[i].sliders.MakeSlider(form, "Line Alpha", eq.RegressionL.Alpha, {0.0f, 1.0f}, margin);
        rows.Spacer();
        // The last-seen flags start from the plot's current values, so opening the page does not
        // trigger a save or a refit.
        d->LastShowEq[i] = eq.ShowEq;
        d->LastShowR[i] = eq.ShowR;
        d->LastShowTrendline[i] = eq.ShowTrendline;
        d->LastUseNulls[i] = eq.UseNulls;
        for (auto [flag, text] : {std::pair<bool*, const char*>{&eq.ShowR, "Show R-squared"},
                                  std::pair<bool*, const char*>{&eq.ShowEq, "Show Equation"},
                                  std::pair<bool*, const char*>{&eq.UseNulls, "Include Nulls"}}) {
            AddChartSettingsCheckBox(form, *flag, text, margin, nullptr);
            rows.Spacer();
        }
        d->EquationFonts[i].chip.MakeColorChip(form, &eq.EquationF.Color, "Font Color", "40", "22");
        d->EquationFonts[i].chip.item->marginLeftText = d->EquationFonts[i].chip.item->marginRightText = margin;
        rows.Spacer();
        d->EquationBIU[i].MakeButtons(form, {&eq.EquationF.Bold, &eq.EquationF.Italic, &eq.EquationF.Underline},
                                      margin);
        rows.Spacer();
        d->EquationFonts[i].sliders.MakeSlider(form, "Font Size", eq.EquationF.Size, {1.0f, 100.0f}, margin);
    }
    rows.Into({trends});
    trends->SetState(false, false);
}

bool h_EventsChartSettingsPPG_BubblePlot(PropertyPage& page)
{
    ChartSettingsPPGData_BubblePlot* d = BubbleSettingsDataOf(page);
    if (!d || !d->Plot || !page.form)
        return false;
    CLO_BubblePlot& plot = *d->Plot;
    BubblePlotFormat& format = *d->PlotFormat;
    bool save = false, handled = false;

    int level = 0;
    // One chain, so at most one axis or grid section reacts per frame. level tells how much must
    // be recomputed: an axis refreshes its label format at exactly 1, a grid refreshes from 1
    // upwards, each for its own direction.
    if (d->AxisX.CheckEvents(page, save, format.AxisX, level, "X Axis")) {
        handled = true;
        if (level == 1)
            plot.UpdateAxisLabelFormat('x', format.GridlineX, format.AxisX.LabelFormat, {});
    } else if (d->AxisY.CheckEvents(page, save, format.AxisY, level, "Y Axis")) {
        handled = true;
        if (level == 1)
            plot.UpdateAxisLabelFormat('y', format.GridlineY, format.AxisY.LabelFormat, {});
    } else if (d->GridY.CheckEvents(page, save, level, format.GridlineY)) {
        handled = true;
        if (level >= 1)
            plot.UpdateAxisGrid('y', format.GridlineY, format.AxisY.LabelFormat, {});
    } else if (d->GridX.CheckEvents(page, save, level, format.GridlineX)) {
        handled = true;
        if (level >= 1)
            plot.UpdateAxisGrid('x', format.GridlineX, format.AxisX.LabelFormat, {});
    }

    if (d->DataLabelOpen && *d->DataLabelOpen) {
        // The chain stops at the first combo that changed. Another one changed in the same frame
        // keeps its old last-seen value and is taken on the next. Fonts and styles get their turn
        // in frames where no choice and no reversal was found.
        if (TakeBubbleChoice(d->PosCombo, d->LastPos, format.DataLabelPos) ||
            TakeBubbleChoice(d->PrimaryCombo, d->LastPrimary, format.LabelTypes[0]) ||
            TakeBubbleChoice(d->SecondACombo, d->LastSecondA, format.LabelTypes[1]) ||
            TakeBubbleChoice(d->SecondBCombo, d->LastSecondB, format.LabelTypes[2]) ||
            TakeBubbleChoice(d->PrimarySepCombo, d->LastPrimarySep, format.PrimarySep) ||
            TakeBubbleChoice(d->SecondSepCombo, d->LastSecondSep, format.SecondarySep)) {
            save = true;
        } else if (format.Reverse != d->LastReverse) {
            d->LastReverse = format.Reverse;
            save = true;
        } else if (d->PrimaryFont.CheckAllEvents(page, save, "Primary Font") ||
                   d->PrimaryBIU.CheckEvents(page, save) ||
                   d->SecondaryFont.CheckAllEvents(page, save, "Secondary Font") ||
                   d->SecondaryBIU.CheckEvents(page, save)) {
            handled = true;
        }
    }

    // Bounded by both counts, since the per-series lists keep the length they had when the page
    // was built. The loop does not stop at a series that reacted, so several can be handled in one
    // frame.
    for (size_t i = 0; i < plot.Data.size() && i < d->ColorTemplates.size(); ++i) {
        if (d->MarkerOpen && *d->MarkerOpen && BubbleMarkerEvents(page, *d, i, save))
            handled = true;
        if (d->TrendlineOpen && *d->TrendlineOpen) {
            const int trend = BubbleTrendEvents(page, *d, i, save, handled);
            // The plot has just been saved and fully updated, so neither the remaining series nor
            // the closing save are run.
            if (trend == 2)
                return true;
        }
    }
    // The sections only raise the flag, so several changes in one frame lead to a single save.
    if (save)
        plot.SaveChart(false);
    return save || handled;
}

} // namespace Blocks
