/*
 * Builds the bar chart's rows of the settings page, checks them on every frame and keeps them in
 * step with the chart. The init hook pushes a data object on the page's data stack and binds the
 * widgets mostly to the chart's own fields, so a widget has usually changed the chart before the
 * events hook looks. That hook finds many changes by comparing bound values with last-seen copies,
 * then does what follows from them and saves. The update hook copies series colours back into the
 * widgets, or rebuilds the page when the preview state or series count differs. Init must run
 * first.
 */
#include "pages/settings/ChartSettingsBar.h"

#include <algorithm>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/bar/CLO_Bar.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/settings/ChartSettingsRows.h"
#include "pages/frame/PageData.h"
#include "pages/frame/SelectColorPage.h"
#include "pages/frame/ThemeRows.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kBarSettingsMargin = kChartSettingsRowMargin;
const char* const kBarSettingsSender = "ChartSettingsPPG_Bar";

// Paired with skipSave in the events hook: a branch that saves through here has the closing save
// skipped, so one change is not written twice.
void SaveBar(ChartSettingsPPGData_Bar& d)
{
    if (d.BarLayout)
        d.BarLayout->SaveChart(false);
}

void SetBarLegendColor(ChartSettingsPPGData_Bar& d, size_t i, int colour)
{
    // The legend list may be shorter than the series list, so an index past its end is dropped,
    // while LegendChanged is raised in either case.
    if (i < d.BarLayout->LegendColors.size())
        d.BarLayout->LegendColors[i] = colour;
    d.BarLayout->LegendChanged = true;
}

// The series' legend colour and its four colours become colour.
void SetBarSeriesColor(ChartSettingsPPGData_Bar& d, size_t i, int colour)
{
    BarChartData& record = d.BarLayout->Data[i];
    // The size is read before assign replaces the list: 2 colours become 4 equal ones, 6 stay 6.
    // At least four entries must remain, because the rows count on that length.
    record.Colors.assign(std::max<size_t>(record.Colors.size(), 4), colour);
    SetBarLegendColor(d, i, colour);
}

// The template's colours go to the series; with firstToChip its first one
// also to the series' chip and legend.
void CopyTemplateToSeries(ChartSettingsPPGData_Bar& d, size_t i, bool firstToChip)
{
    const std::vector<int>& colours = d.ColorTemplates[i]->colors;
    // Template, last-seen copy and record end up equal here, so the comparison in BarSeriesEvents
    // finds no difference on the next frame.
    d.SeriesColors[i] = colours;
    d.BarLayout->Data[i].Colors = colours;
    // An empty list has no front(), so chip and legend then keep their colours.
    if (firstToChip && !colours.empty()) {
        d.BarColors[i] = colours.front();
        SetBarLegendColor(d, i, colours.front());
    }
}

// One frame of one series' rows; true when the series acted.
bool BarSeriesEvents(PropertyPage& page, ChartSettingsPPGData_Bar& d, size_t i, bool& handled, bool& changed)
{
    BarChartData& record = d.BarLayout->Data[i];
    UILib::UIComboBox* combo = d.BarTypeCombos[i];
    if (combo && combo->selected != d.ColorModes[i]) {
        d.ColorModes[i] = combo->selected;
        // The record must take the mode before SyncColorMode runs, since that method reads it from
        // the record to decide which of the two colour rows to show.
        record.ColorMode = combo->selected;
        d.SyncColorMode(int(i));
        page.form->RequestUpdate();
        changed = true;
        SaveBar(d);
        return true;
    }
    const int mode = record.ColorMode;
    // Decides between chip and template. With the default TemplateTypes, modes 0 and 1 use the
    // single chip and modes 2 to 4 the template. The range checks come first, so a mode such as -1
    // or 7 from a chart falls back to the chip.
    const bool templated = mode >= 0 && size_t(mode) < d.TemplateTypes.size() && d.TemplateTypes[size_t(mode)];
    const std::string number = std::to_string(i + 1);
    if (!templated) {
        LabeledColorChip& chip = d.BarColorChips[i];
        if (chip.CheckEvents(page, "Bar Color", 0)) {
            handled = true;
            return true;
        }
        if (chip.SyncColor()) {
            PPGManager* manager = PPGM();
            // Applied while the Select Color page the chip opened is on top of this one.
            if (manager && page.index == int(manager->Pages().size()) - 2) {
                SetBarSeriesColor(d, i, d.BarColors[i]);
                changed = true;
                SaveBar(d);
                return true;
            }
        }
        return false;
    }
    ColorTemplateUI& colours = *d.ColorTemplates[i];
    // The pages opened further down are handed the template's colours, not the record's, so an
    // edit made there shows up as a difference between the two lists. The template wins and
    // overwrites the record, which is why the update hook has to refresh the template whenever the
    // chart's colours change elsewhere.
    if (colours.colors != record.Colors) {
        CopyTemplateToSeries(d, i, true);
        changed = true;
        SaveBar(d);
        return true;
    }
    // A copy is taken because the branches below clear the member before they act, so that one
    // press is handled once, yet still need to know which button it was.
    const std::string pressed = colours.pressedButton;
    if (pressed == "Color Presets") {
        colours.pressedButton.clear();
        const float mouseY = UILib::GetGlobalMousePos().y;
        OpenThemePresetsPPG(page, kBarSettingsSender, ": Bar Series " + number, colours.colors,
                            d.BarLayout->Details.ColorHighlights, {-1.0f, mouseY - 81.0f}, 0);
        changed = true;
        SaveBar(d);
        return true;
    }
    if (pressed == "Flip" || pressed == "Auto Blend") {
        colours.pressedButton.clear();
        if (pressed == "Flip")
            FlipColorTheme(colours.colors);
        else
            AutoBlendColorTheme(colours.colors);
        // Only a flip hands the new first colour on to the chip and the legend; after a blend
        // these two keep what they had.
        CopyTemplateToSeries(d, i, pressed == "Flip");
        changed = true;
        SaveBar(d);
        return true;
    }
    for (size_t k = 0; k < colours.clicked.size() && k < colours.colors.size(); ++k)
        if (colours.clicked[k]) {
            // Cleared before the page opens, so the click is not taken again on the next frame.
            // The page gets the address of the template's own entry, and a colour written there
            // reaches the record through the list comparison above.
            colours.clicked[k] = false;
            OpenSelectColorPPG(page, &colours.colors[k], nullptr, ": Bar Color " + number, int(k));
            changed = true;
            SaveBar(d);
            return true;
        }
    return false;
}

} // namespace

// A layout that is null or not a bar chart leaves BarLayout null and the remaining members at
// their defaults; the hooks test BarLayout before they touch the chart. Otherwise the lists are
// brought to their full length here, before the init hook takes addresses of their entries.
ChartSettingsPPGData_Bar::ChartSettingsPPGData_Bar(CLO_Base* layout)
{
    BarLayout = layout ? dynamic_cast<CLO_Bar*>(layout->GetSelf()) : nullptr;
    if (!BarLayout)
        return;
    BarFormat = &BarLayout->Format;
    PreviewMode = BarLayout->VUIDraw == 1 ? 1 : 0;
    ChartBase& details = BarLayout->Details;
    // The rows bind to these entries: a chart file with short lists must not
    // leave them pointing past the end.
    if (details.Gaps.size() < 2)
        details.Gaps.resize(2, 0.1f);
    if (details.UseHighlights.size() < size_t(HighlightCount))
        details.UseHighlights.resize(size_t(HighlightCount), 1);
    if (details.ColorHighlights.size() < size_t(HighlightCount))
        details.ColorHighlights.resize(size_t(HighlightCount), -1);
    if (details.HighlightSlices.size() < size_t(HighlightCount))
        details.HighlightSlices.resize(size_t(HighlightCount), 0.1f);
    if (BarFormat->ChartPadX.size() < 2)
        BarFormat->ChartPadX.resize(2, 0.0f);
    for (BarChartData& record : BarLayout->Data) {
        if (record.Colors.size() < 4)
            record.Colors.resize(4, record.Colors.empty() ? -1 : record.Colors.front());
        if (record.Alphas.size() < 4)
            record.Alphas.resize(4, 1.0f);
    }
    // The per-series lists get the series count of this moment. They do not grow with the chart
    // later, which is why the update hook compares counts and the events hook bounds its loop.
    const size_t n = BarLayout->Data.size();
    ColorModes.assign(n, 4);
    BarTypeCombos.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i)
        ColorTemplates.push_back(std::make_unique<ColorTemplateUI>());
    BarColorChips.resize(n);
    BarColors.resize(n);
    LastStacked = BarFormat->StackedBar;
    LastHorizontal = BarFormat->HorizontalBar;
    // GroupType is not a bool, so the check box is bound to this stand-alone flag and the events
    // hook writes it back as 1 or 0.
    Grouped = LastGrouped = details.GroupType == 1;
    for (size_t i = 0; i < n; ++i) {
        SeriesColors.emplace_back();
        BarColors[i] = BarLayout->Data[i].Colors.front();
    }
    for (int i = 0; i < HighlightCount; ++i) {
        HighlightOptions.push_back(std::make_unique<HighlightColorData>());
        HighlightOptions.back()->label = "Highlight " + std::to_string(i + 1);
    }
    // Without a time series the speed rows are hidden for all three bar orders, replacing the
    // default that hides them for the first order alone.
    if (!details.Animation.HasTimeSeries)
        HideReorderSpeed = {true, true, true};
}

bool ChartSettingsPPGData_Bar::HorizontalArrangement() const
{
    // A preview uses the upright arrangement even if the chart has horizontal bars. Init and
    // events both ask this method, so headings and bindings agree between them.
    return BarFormat && BarFormat->HorizontalBar && PreviewMode == 0;
}

void ChartSettingsPPGData_Bar::SyncColorMode(int series)
{
    if (!BarLayout || series < 0 || size_t(series) >= BarLayout->Data.size() ||
        size_t(series) >= ColorTemplates.size())
        return;
    const int mode = BarLayout->Data[size_t(series)].ColorMode;
    const bool templated = mode >= 0 && size_t(mode) < TemplateTypes.size() && TemplateTypes[size_t(mode)];
    // Exactly one of the two rows is left expanded. The chip has no item until the init hook has
    // made it, hence the null test; the template exists from construction on.
    ColorTemplates[size_t(series)]->SetCollapse(!templated);
    if (UILib::UIFormItem* chip = BarColorChips[size_t(series)].item)
        chip->SetCollapse(templated);
}

ChartSettingsPPGData_Bar* BarSettingsDataOf(PropertyPage& page)
{
    // The page frame's data lies at the bottom of the stack and the chart's own on top, so fewer
    // than two entries means no chart section is open. The cast back to the base mirrors the one
    // made when pushing; the dynamic_cast then gives null for another chart type's data.
    if (page.dataStack.size() < 2)
        return nullptr;
    return dynamic_cast<ChartSettingsPPGData_Bar*>(static_cast<ChartSettingsPPGData_Base*>(page.dataStack.back()));
}

void h_InitChartSettingsPPG_Bar(PropertyPage& page)
{
    ChartSettingsPPGData* frame = ChartSettingsDataOf(page);
    if (!frame || !frame->Chart || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_Bar(frame->Chart);
    // Pushed before the layout is tested, so the stack has its second entry even when the chart is
    // no bar chart. It goes in as a base pointer because BarSettingsDataOf reads it back as one.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    if (!d->BarLayout)
        return;
    CLO_Bar& bar = *d->BarLayout;
    BarChartFormat& format = *d->BarFormat;
    ChartBase& details = bar.Details;
    UILib::UIForm& form = *page.form;
    SetCurrentTheme(details.ColorTheme, details.ColorHighlights, details.ColorSmooth, "BarChartPPG");

    ChartSettingsRows rows(form);
    rows.Spacer();
    UILib::UIFormHeader* title = AddChartSettingsTitle(form, "Bar Chart");
    title->marginLeftText = "5";
    rows.Spacer();

    // The category axis carries the paddings and, unless a preview, its label orientation.
    auto categoryAxis = [&](AxisSectionData& section, const std::string& heading, const char* first,
                            const char* second, bool swapped) {
        section.ShowTicks = false;
        section.ShowOrientation = d->PreviewMode == 0;
        UILib::UIFormCollapserButton* header = section.MakeSection(&form, heading, format.AxisX, kBarSettingsMargin);
        rows.Skip();
        section.LineChip.sliders.MakeSlider(form, first, format.ChartPadX[swapped ? 1 : 0], {0.0f, 1.0f},
                                            kBarSettingsMargin);
        section.LineChip.sliders.MakeSlider(form, second, format.ChartPadX[swapped ? 0 : 1], {0.0f, 1.0f},
                                            kBarSettingsMargin);
        rows.Into({header});
        frame->Headers.push_back(header);
    };
    auto valueAxis = [&](AxisSectionData& section, const std::string& heading) {
        frame->Headers.push_back(section.MakeSection(&form, heading, format.AxisY, kBarSettingsMargin));
        // MakeSection puts its rows into the form itself; skipping past them keeps the next Into
        // call from collecting them again.
        rows.Skip();
    };
    if (d->HorizontalArrangement()) {
        valueAxis(d->HorizontalAxis, "Horizontal Axis");
        categoryAxis(d->VerticalAxis, "Vertical Axis", "Top Padding", "Bottom Padding", true);
    } else {
        categoryAxis(d->HorizontalAxis, "Horizontal Axis", "Left Padding", "Right Padding", false);
        valueAxis(d->VerticalAxis, "Vertical Axis");
    }
    frame->Headers.push_back(d->GridSection.MakeSection(&form, "Grid", format.GridlineY, kBarSettingsMargin));
    rows.Skip();

    // Value labels.
    UILib::UIFormCollapserButton* label = AddChartSettingsPPGHeader(&form, "Label");
    // The address of the header's own flag is kept, so the events hook can tell whether the
    // section is open and pass over the rows of a closed one.
    d->LabelOpen = &label->open;
    frame->Headers.push_back(label);
    rows.Spacer();
    rows.Skip();
    d->LastShowLabels = format.ShowLabels;
    UILib::UIFormLabeledCollapserCheckBox* show = AddChartSettingsSwitch(form, format.ShowLabels, "Show Value Labels");
    rows.Spacer();
    rows.Into({label});
    LabeledColorChip& fontChip = d->LabelFontChip.chip;
    fontChip.MakeColorChip(form, &format.LabelFont.Color, "Font Color", "40", "22");
    fontChip.item->marginLeftText = fontChip.item->marginRightText = kBarSettingsMargin;
    rows.Spacer();
    d->LabelStyle.MakeButtons(form, {&format.LabelFont.Bold, &format.LabelFont.Italic, &format.LabelFont.Underline},
                              kBarSettingsMargin);
    rows.Spacer();
    d->LabelFontChip.sliders.MakeSlider(form, "Font Size", format.LabelFont.Size, {0.0f, 100.0f}, kBarSettingsMargin);
    d->LabelFontChip.sliders.MakeSlider(form, "Label Shift", format.LabelShift, {-1.0f, 1.0f}, kBarSettingsMargin);
    // The font rows go inside the switch rather than directly under the header, so they belong to
    // "Show Value Labels".
    rows.Into({&show->inner});
    label->SetState(false, false);

    // Shape and colours; a preview has none.
    if (d->PreviewMode == 0) {
        UILib::UIFormCollapserButton* shape = AddChartSettingsPPGHeader(&form, "Shape");
        d->ShapeOpen = &shape->open;
        frame->Headers.push_back(shape);
        rows.Spacer();
        rows.Skip();
        UILib::UIFormTextButton* autoFit = UILib::AddTextButton(form, d->AutoFitPressed, "Auto Fit");
        autoFit->heightText = "17";
        autoFit->marginLeftText = autoFit->marginRightText = kBarSettingsMargin;
        autoFit->format.fontIndex = BaseFont();
        autoFit->align = {0.5f, 0.5f};
        autoFit->cornerRadius = 4.0f;
        autoFit->format.fillColour = 0xE3E6E8;
        autoFit->hoverFormat.fillColour = 0xC4C9CC;
        autoFit->pressedFormat.fillColour = 0xC4C9CC;
        autoFit->pressedFormat.outlineWidth = 1.0f;
        rows.Spacer();
        // Reads the slider count just before adding one, which is the index the new slider gets.
        // In this order Bar Width is 0, Minor Gap 1, Major Gap 2 and Rounding 3. The events hook
        // relies on Major Gap directly following Minor Gap.
        d->BarWidthSlider = int(d->ShapeSliders.sliders.size());
        d->ShapeSliders.MakeSlider(form, "Bar Width", format.BarSize, {0.0f, 1.0f}, kBarSettingsMargin);
        rows.Spacer();
        for (auto [flag, text] : {std::pair<bool*, const char*>{&format.HorizontalBar, "Horizontal Bars"},
                                  std::pair<bool*, const char*>{&format.StackedBar, "Stacked Bars"},
                                  std::pair<bool*, const char*>{&d->Grouped, "Grouped"}}) {
            AddChartSettingsCheckBox(form, *flag, text, kBarSettingsMargin, nullptr);
            rows.Spacer();
        }
        d->MinorGapSlider = int(d->ShapeSliders.sliders.size());
        d->ShapeSliders.MakeSlider(form, "Minor Gap", details.Gaps[0], {0.0f, 1.0f}, kBarSettingsMargin);
        d->ShapeSliders.MakeSlider(form, "Major Gap", details.Gaps[1], {0.0f, 1.0f}, kBarSettingsMargin);
        d->ShapeSliders.MakeSlider(form, "Rounding", format.Rounding, {0.0f, 1.0f}, kBarSettingsMargin);
        AddChartSettingsCheckBox(form, format.BottomRound, "Bottom Rounding", kBarSettingsMargin, nullptr);
        rows.Spacer();
        d->BarOrderCombo = AddChartSettingsCombo(form, "BarChartPPG_BarOrder", d->BarOrderNames, "Bar Order:",
                                            format.BarOrder);
        // Taken from the combo, the same value the events hook compares against, so the first
        // frame does not count as a change.
        d->LastBarOrder = d->BarOrderCombo->selected;
        rows.Spacer();
        rows.Into({shape});
        d->LastReorderSpeed = format.ReorderSpeed;
        d->ShapeSliders.MakeSlider(form, "Bar Reorder Speed (seconds)", format.ReorderSpeed, {0.0f, 5.0f},
                                   kBarSettingsMargin);
        // A negative order turns into a huge size_t, fails the range test and leaves the speed
        // rows visible.
        const bool hideSpeed = size_t(d->LastBarOrder) < d->HideReorderSpeed.size() &&
                               d->HideReorderSpeed[size_t(d->LastBarOrder)];
        // The items from rows.mark on are the speed slider's rows. They are noted before Into
        // takes them, so that a later change of bar order can collapse them as a group.
        for (size_t i = rows.mark; i < form.items.size(); ++i)
            d->ReorderSpeedItems.push_back(form.items[i]);
        rows.Into({shape});
        for (UILib::UIFormItem* item : d->ReorderSpeedItems)
            item->SetCollapse(hideSpeed);

        for (size_t i = 0; i < bar.Data.size(); ++i) {
            BarChartData& record = bar.Data[i];
            AddChartSettingsTitle(form, ChartSettingsSeriesTitle(record.Name, i));
            rows.Spacer();
            d->BarTypeCombos[i] = AddChartSettingsCombo(form, "BarChartPPG_BarType" + std::to_string(i), d->BarTypeNames,
                                                   "Bar Type", record.ColorMode);
            d->ColorModes[i] = record.ColorMode;
            rows.Spacer();
            LabeledColorChip& chip = d->BarColorChips[i];
            chip.MakeColorChip(form, &d->BarColors[i], "Bar Color", "40", "22");
            chip.item->marginLeftText = chip.item->marginRightText = kBarSettingsMargin;
            rows.Spacer();
            d->SeriesColors[i] = record.Colors;
            ColorTemplateUI& colours = *d->ColorTemplates[i];
            // Starting with the record's own colours keeps the first frame from seeing an edit and
            // writing the template over the chart.
            colours.colors = record.Colors;
            colours.blend = details.ColorSmooth;
            colours.heightText = "130";
            colours.buttonLabels = {"Color Presets", "Flip", "Auto Blend"};
            form.AddCustomItem(&colours);
            d->ShapeSliders.MakeSlider(form, "Alpha", record.Alphas[0], {0.0f, 1.0f}, kBarSettingsMargin);
            rows.Into({shape});
            // Has to follow MakeColorChip, since without an item the chip could not be collapsed
            // for a templated mode.
            d->SyncColorMode(int(i));
        }
        shape->SetState(false, false);
    }

    // Highlights, also for a preview.
    UILib::UIFormCollapserButton* highlight = AddChartSettingsPPGHeader(&form, "Highlight");
    d->HighlightOpen = &highlight->open;
    frame->Headers.push_back(highlight);
    rows.Spacer();
    rows.Skip();
    UILib::UIForm* nested = form.AddForm(0);
    nested->marginLeftText = nested->marginRightText = kBarSettingsMargin;
    for (int i = 0; i < d->HighlightCount; ++i) {
        // The options bind to entries of the chart's highlight lists, which the constructor has
        // extended to HighlightCount.
        d->HighlightOptions[size_t(i)]->AddHighlightOptions(
            *nested, &details.UseHighlights[size_t(i)], &details.ColorHighlights[size_t(i)],
            {{"Slice", &details.HighlightSlices[size_t(i)], {0.0f, 1.0f}}});
        UILib::AddSpacer(*nested, 9.0f);
    }
    rows.Into({highlight});
    highlight->SetState(false, false);
}

bool h_EventsChartSettingsPPG_Bar(PropertyPage& page)
{
    ChartSettingsPPGData_Bar* d = BarSettingsDataOf(page);
    if (!d || !d->BarLayout || !page.form)
        return false;
    CLO_Bar& bar = *d->BarLayout;
    BarChartFormat& format = *d->BarFormat;
    bool handled = false, changed = false;
    const bool horizontal = d->HorizontalArrangement();
    // onX is the section bound to the category axis and onY the one bound to the value axis,
    // wherever they stand on the page. For horizontal bars the category axis is therefore the
    // section headed "Vertical Axis".
    AxisSectionData& onX = horizontal ? d->VerticalAxis : d->HorizontalAxis;
    AxisSectionData& onY = horizontal ? d->HorizontalAxis : d->VerticalAxis;
    const std::string headingX = horizontal ? "Vertical Axis" : "Horizontal Axis";
    const std::string headingY = horizontal ? "Horizontal Axis" : "Vertical Axis";

    int kind = 0;
    // The axis and grid sections form one chain, so at most one of them reacts per frame. kind
    // reports how much has to be recomputed: 1 from an axis refreshes its label format, above 0
    // from the grid refreshes the grid.
    if (onX.CheckEvents(page, changed, format.AxisX, kind, headingX)) {
        handled = true;
        if (kind == 1) {
            GridOptions plain;
            // The labels as the chart holds them: a packed list is not
            // spread into a string per label.
            const TextList none(std::vector<std::string>{std::string()});
            bar.UpdateAxisLabelFormat('x', plain, format.AxisX.LabelFormat,
                                      bar.CategoryLabels.empty() ? none : bar.CategoryLabels);
        }
    } else if (onY.CheckEvents(page, changed, format.AxisY, kind, headingY)) {
        handled = true;
        if (kind == 1)
            bar.UpdateAxisLabelFormat('y', format.GridlineY, format.AxisY.LabelFormat, {});
    } else {
        handled = d->GridSection.CheckEvents(page, changed, kind, format.GridlineY);
        if (handled && kind > 0)
            bar.UpdateAxisGrid('y', format.GridlineY, format.AxisY.LabelFormat, {});
    }

    // Which of the later steps a handled case skips: the highlights, and the
    // closing save.
    bool skipHighlights = false, skipSave = false;
    if (d->LabelOpen && *d->LabelOpen) {
        if (format.ShowLabels != d->LastShowLabels) {
            d->LastShowLabels = format.ShowLabels;
            changed = true;
        } else if (d->LabelFontChip.CheckAllEvents(page, changed, "Labels")) {
            handled = true;
        } else {
            // The call stands left of ||, so the style buttons are checked even when handled is
            // already true.
            handled = d->LabelStyle.CheckEvents(page, changed) || handled;
        }
    }

    if (d->PreviewMode == 0 && d->ShapeOpen && *d->ShapeOpen) {
        // An open Shape section takes precedence over the highlights, and its branches save for
        // themselves. Both flags are loosened again in the last branch when no series acted.
        skipHighlights = skipSave = true;
        if (d->ShapeSliders.CheckEvents(page, changed, "", 0)) {
            const int last = d->ShapeSliders.lastChanged;
            // Setting the width or a gap by hand ends auto fit. These are indices 0, 1 and 2;
            // Rounding, the reorder speed and the alphas have higher ones and leave the flag
            // alone.
            if (last == d->BarWidthSlider || last == d->MinorGapSlider || last == d->MinorGapSlider + 1)
                format.AutoFit = false;
            if (changed)
                SaveBar(*d);
            handled = true;
        } else if (d->Grouped != d->LastGrouped) {
            d->LastGrouped = d->Grouped;
            changed = true;
            bar.Details.GroupType = d->Grouped ? 1 : 0;
            SaveBar(*d);
        } else if (format.StackedBar != d->LastStacked) {
            d->LastStacked = format.StackedBar;
            // Stacked bars reach as high as their sum, so the value axis needs the other range:
            // with ValueMax 10 and StackMax 25, switching on sets the upper end to 25. The range
            // must be in place before UpdateAxisGrid is called.
            bar.GlobalMin[1] = format.StackedBar ? bar.StackMin : bar.ValueMin;
            bar.GlobalMax[1] = format.StackedBar ? bar.StackMax : bar.ValueMax;
            bar.UpdateAxisGrid('y', format.GridlineY, format.AxisY.LabelFormat, {});
            changed = true;
            SaveBar(*d);
        } else if (format.HorizontalBar != d->LastHorizontal) {
            d->LastHorizontal = format.HorizontalBar;
            changed = true;
            SaveBar(*d);
            // Saved first, then announced with the page's first string value, or an empty one if
            // it has none. The hook returns straight after the message and touches neither the
            // page nor its data again.
            if (AppCore::PMPTR)
                AppCore::PMPTR->SendAppMessage(
                    "PPG", "DataChange",
                    {kBarSettingsSender, page.stringValues.empty() ? std::string() : page.stringValues[0]});
            return true;
        } else if (d->BarOrderCombo && d->BarOrderCombo->selected != d->LastBarOrder) {
            const int order = d->BarOrderCombo->selected;
            const bool hide = order >= 0 && size_t(order) < d->HideReorderSpeed.size() &&
                              d->HideReorderSpeed[size_t(order)];
            for (UILib::UIFormItem* item : d->ReorderSpeedItems)
                item->SetCollapse(hide);
            page.form->RequestUpdate();
            d->LastBarOrder = order;
            format.BarOrder = order;
            changed = true;
            SaveBar(*d);
        } else if (d->AutoFitPressed) {
            // Reset before the fit, so one press leads to one AutoAdjust.
            d->AutoFitPressed = false;
            format.AutoFit = true;
            bar.AutoAdjust();
            changed = true;
            SaveBar(*d);
        } else {
            bool acted = false, clicked = false;
            // Stops at the first series that acted. If none did, the highlights are still checked
            // and an earlier change from the axes or labels reaches the closing save.
            for (size_t i = 0; i < bar.Data.size() && i < d->BarTypeCombos.size() && !acted; ++i)
                acted = BarSeriesEvents(page, *d, i, clicked, changed);
            handled = handled || clicked;
            // A chip click still saves what changed before it.
            skipHighlights = acted;
            skipSave = acted && !clicked;
        }
    }

    if (!skipHighlights && d->HighlightOpen && *d->HighlightOpen) {
        for (int i = 0; i < d->HighlightCount; ++i) {
            int what = 0;
            if (d->HighlightOptions[size_t(i)]->CheckAllEvents(page, what, "Bar Highlight " + std::to_string(i + 1))) {
                changed = true;
                SaveBar(*d);
                skipSave = true;
                break;
            }
        }
    }
    if (!skipSave && changed)
        SaveBar(*d);

    // Key frames follow the reorder speed once the drag ends.
    if (format.ReorderSpeed != d->LastReorderSpeed && UILib::MouseRelease()) {
        bar.GenerateKeyFrames(true);
        d->LastReorderSpeed = format.ReorderSpeed;
    }
    return handled || changed;
}

// Returns 0 for messages it does not know and 1 for "UpdateChart", also when there turns out to be
// nothing to refresh.
int h_UpdateChartSettingsPPG_Bar(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message != "UpdateChart")
        return 0;
    ChartSettingsPPGData_Bar* d = BarSettingsDataOf(page);
    ChartSettingsPPGData* frame = ChartSettingsDataOf(page);
    if (!d || !d->BarLayout || !frame || !frame->Chart)
        return 1;
    const int preview = d->BarLayout->VUIDraw == 1 ? 1 : 0;
    if (preview == d->PreviewMode) {
        // A preview has no series rows, so there are no colours to bring up to date.
        if (preview != 0)
            return 1;
        CLO_Bar& bar = *d->BarLayout;
        // A series count changed elsewhere: the rows are rebuilt instead.
        if (bar.Data.size() != d->ColorTemplates.size()) {
            RemakeChartSettingsPPG(page, true);
            return 1;
        }
        for (size_t i = 0; i < bar.Data.size(); ++i) {
            if (bar.Data[i].Colors.size() < 4)
                bar.Data[i].Colors.resize(4, bar.Data[i].Colors.empty() ? -1 : bar.Data[i].Colors.front());
            // Template, last-seen list and chip all take the chart's colours. If the template kept
            // the old ones, the events hook would see a difference and write them back over the
            // new.
            d->ColorTemplates[i]->colors = bar.Data[i].Colors;
            d->SeriesColors[i] = bar.Data[i].Colors;
            d->BarColors[i] = bar.Data[i].Colors.front();
        }
        return 1;
    }
    // The preview state decides which sections exist, so the page is torn down and built anew; the
    // old data object is not used past this point.
    ExitChartSettingsPPG(page);
    InitChartSettingsPPG(page);
    CloseSubPages(page);
    return 1;
}

} // namespace Blocks
