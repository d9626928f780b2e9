/*
 * Builds the Venn and word cloud sections of the Chart Settings page and handles their input. Each
 * init hook pushes its section data on the page's stack and binds the controls straight to the
 * live chart's records, so an edit needs no separate apply step. The events hook takes that data
 * from the top of the stack, finds what changed and saves the chart. Init must therefore run
 * first, and the section's data must still be the top entry when events are handled. Without a
 * live chart of the right kind, the section shows a note and its events hook does nothing.
 */
#include "pages/settings/ChartSettingsDiagrams.h"

#include <algorithm>
#include <cstdio>

#include "charts/venn/CLO_Venn.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kDiagramMargin = "15";

// Adds the items made since the form held `from` items to the section's header.
void UnderDiagramHeader(UILib::UIForm& form, size_t from, UILib::UIFormCollapserButton* header)
{
    // The caller must take `from` after making the header, or the header would be listed under
    // itself.
    for (size_t i = from; i < form.items.size(); ++i)
        header->AddItem(form.items[i]);
}

UILib::UIFormCollapserButton* DiagramHeader(PropertyPage& page, ChartSettingsPPGData& shared, const std::string& title)
{
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(page.form, title);
    shared.Headers.push_back(header);
    UILib::AddSpacer(*page.form, 9.0f);
    return header;
}

// The chart is in no pane (its records are not loaded): the section says so
// and binds nothing.
void DiagramNotShownNote(PropertyPage& page, UILib::UIFormCollapserButton* header)
{
    const size_t from = page.form->items.size();
    UILib::UIFormText* note = UILib::AddText(*page.form, "This chart is shown in no pane: open its sheet to edit it.");
    note->marginLeftText = note->marginRightText = kDiagramMargin;
    note->format.fontIndex = BaseFont();
    UILib::AddSpacer(*page.form, 9.0f);
    UnderDiagramHeader(*page.form, from, header);
}

void DiagramSpacer(UILib::UIForm& form) { UILib::AddSpacer(form, 9.0f); }

void DiagramDivider(UILib::UIForm& form)
{
    DiagramSpacer(form);
    UILib::UIFormDivider* line = UILib::AddDivider(form, 1.0f);
    line->colour = 0xCDCDCD;
    line->marginLeftText = line->marginRightText = kDiagramMargin;
    DiagramSpacer(form);
}

// Returns the inner box so that the events hook can compare its selection with the last one seen.
// The record's number is used directly as an index into the options, so reordering an option list
// would change the meaning of saved charts.
UILib::UIComboBox* DiagramCombo(UILib::UIForm& form, const std::string& id, std::vector<std::string>& options,
                                const std::string& label, int selected)
{
    UILib::UIFormLabeledComboBox* combo = UILib::AddLabeledComboBox(form, id, options, label);
    combo->heightText = "20";
    combo->marginLeftText = combo->marginRightText = kDiagramMargin;
    combo->label.widthText = "125";
    combo->label.align = {0.0f, 0.5f};
    combo->label.format.fontIndex = BaseFont();
    combo->inner.widthText = "120";
    combo->inner.box.selected = selected;
    DiagramSpacer(form);
    return &combo->inner.box;
}

// The check box writes into the record's flag itself; the events hook finds a change by comparing
// the flag with the copy kept in the section's data.
void DiagramCheck(UILib::UIForm& form, bool& flag, const std::string& label)
{
    AddChartSettingsCheckBox(form, flag, label, kDiagramMargin, nullptr);
    DiagramSpacer(form);
}

// A combo's selection moved away from what was seen: taken into the record.
bool TakeVennSelection(const UILib::UIComboBox* combo, int32_t& seen, int& target)
{
    // With 2 seen and 4 selected, both seen and target become 4 and the call returns true; the
    // next call finds them equal and returns false. A null combo counts as unchanged.
    if (!combo || combo->selected == seen)
        return false;
    seen = combo->selected;
    target = seen;
    return true;
}

// What the Venn section binds: two label types and one alignment at least.
void PadVennFormat(VennFormat& format)
{
    // Grows only, so stored values stay: a single type 3 becomes 3, 0, and longer lists are left
    // alone.
    if (format.LabelTypes.size() < 2)
        format.LabelTypes.resize(2, 0);
    if (format.FontAlignment.empty())
        format.FontAlignment.push_back(0.5f);
}

// The cast back is unchecked, so Section must be the type that the page's init hook pushed last.
// With fewer than two entries there is no section data above the shared data, and the result is
// null.
template <class Section>
Section* DiagramSectionOnTop(PropertyPage& page)
{
    return page.dataStack.size() < 2 ? nullptr : static_cast<Section*>(static_cast<ChartSettingsPPGData_Base*>(
                                                     page.dataStack.back()));
}

} // namespace

// ---- Venn --------------------------------------------------------------------------------

void h_InitChartSettingsPPG_Venn(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    if (!shared || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_Venn;
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    // Null when there is no chart or it is not a Venn diagram; both headers are then still made,
    // each with a note under it.
    d->Layout = shared->Chart ? dynamic_cast<CLO_Venn*>(shared->Chart->GetSelf()) : nullptr;
    UILib::UIForm& form = *page.form;
    DiagramSpacer(form);
    UILib::UIFormCollapserButton* labels = DiagramHeader(page, *shared, "Data Label Options ");
    d->DataLabelOpen = &labels->open;
    if (!d->Layout) {
        DiagramNotShownNote(page, labels);
        UILib::UIFormCollapserButton* shape = DiagramHeader(page, *shared, "Shape ");
        d->ShapeOpen = &shape->open;
        DiagramNotShownNote(page, shape);
        shape->SetState(false, false);
        return;
    }
    VennFormat& format = d->Layout->Format;
    d->Format = &format;
    // Must run before the controls are made: both label types are read below, and the alignment
    // slider is bound to FontAlignment[0], which a later growth of the vector could move.
    PadVennFormat(format);

    size_t from = form.items.size();
    // The seen value starts equal to the combo's selection, so the first events call does not take
    // it for an edit.
    d->PrimaryTextSeen = format.LabelTypes[0];
    d->PrimaryTextCombo = DiagramCombo(form, "DL_Primary", d->LabelTypeOptions, "Primary Text", format.LabelTypes[0]);
    d->SecondaryTextSeen = format.LabelTypes[1];
    d->SecondaryTextCombo =
        DiagramCombo(form, "DL_SecondA", d->LabelTypeOptions, "Secondary Text", format.LabelTypes[1]);
    d->ReverseSeen = format.Reverse;
    DiagramCheck(form, format.Reverse, "Reverse Primary and Secondary");
    DiagramDivider(form);
    d->PrimarySepSeen = format.PrimarySep;
    d->PrimarySepCombo = DiagramCombo(form, "DL_PrimarySep", d->SeparatorOptions, "Separator", format.PrimarySep);
    DiagramDivider(form);
    d->FontChip.sliders.MakeSlider(form, "Font Size", format.PrimaryFont.Size, {1.0f, 100.0f}, kDiagramMargin);
    UILib::UIFormItem* chip =
        d->FontChip.chip.MakeColorChip(form, &format.PrimaryFont.Color, "Font Color", "40", "22");
    chip->marginLeftText = chip->marginRightText = kDiagramMargin;
    DiagramSpacer(form);
    d->FontStyle.MakeButtons(form, {&format.PrimaryFont.Bold, &format.PrimaryFont.Italic, &format.PrimaryFont.Underline},
                             kDiagramMargin);
    DiagramSpacer(form);
    // Alignment and shift join the font size in FontChip's slider set, so one CheckAllEvents call
    // covers them together with the colour chip.
    d->FontChip.sliders.MakeSlider(form, "Left/Right Alignment", format.FontAlignment[0], {0.0f, 1.0f},
                                   kDiagramMargin);
    d->FontChip.sliders.MakeSlider(form, "Label Shift", format.LabelShift, {-1.0f, 1.0f}, kDiagramMargin);
    UnderDiagramHeader(form, from, labels);

    UILib::UIFormCollapserButton* shape = DiagramHeader(page, *shared, "Shape ");
    d->ShapeOpen = &shape->open;
    // Taken again after the second header, so neither that header nor the label rows are put under
    // Shape.
    from = form.items.size();
    d->ShapeSliders.MakeSlider(form, "Radius Size", format.RadiusScale, {0.01f, 1.0f}, kDiagramMargin);
    d->ShapeSliders.MakeSlider(form, "Fill Alpha", format.FillAlpha, {0.01f, 1.0f}, kDiagramMargin);
    UILib::UIFormTextButton* rotate = UILib::AddTextButton(form, d->RotateClicked, "Rotate");
    // Form sizes are text: a width of 80 would become "80.000000".
    char size[32];
    std::snprintf(size, sizeof size, "%f", d->RotateButtonSize[0]);
    rotate->widthText = size;
    std::snprintf(size, sizeof size, "%f", d->RotateButtonSize[1]);
    rotate->heightText = size;
    rotate->cornerRadius = 3.0f;
    rotate->corners = "1111";
    rotate->marginLeftText = kDiagramMargin;
    rotate->marginRightText = rotate->marginBottomText = "2";
    rotate->format.fontIndex = BaseFont();
    DiagramSpacer(form);
    d->FlipSeen = format.FlipVenn3;
    DiagramCheck(form, format.FlipVenn3, "Reverse Venn Diagram");
    UnderDiagramHeader(form, from, shape);
    shape->SetState(false, false);
}

bool h_EventsChartSettingsPPG_Venn(PropertyPage& page)
{
    auto* d = DiagramSectionOnTop<ChartSettingsPPGData_Venn>(page);
    if (!d || !d->Layout || !d->Format)
        return false;
    VennFormat& format = *d->Format;
    // Repeated on each call because the record belongs to the chart and the indexing below needs
    // two label types.
    PadVennFormat(format);
    bool changed = false, result = false;
    if (d->DataLabelOpen && *d->DataLabelOpen) {
        // One combo or check box change per frame; the next waits a frame.
        if (TakeVennSelection(d->PrimaryTextCombo, d->PrimaryTextSeen, format.LabelTypes[0]) ||
            TakeVennSelection(d->SecondaryTextCombo, d->SecondaryTextSeen, format.LabelTypes[1]) ||
            TakeVennSelection(d->PrimarySepCombo, d->PrimarySepSeen, format.PrimarySep)) {
            changed = true;
        } else if (format.Reverse != d->ReverseSeen) {
            d->ReverseSeen = format.Reverse;
            changed = true;
        } else {
            bool fontChanged = false;
            if (d->FontChip.CheckAllEvents(page, fontChanged, "Font") || d->FontStyle.CheckEvents(page, fontChanged)) {
                // One set of font controls serves both texts, so the secondary font is kept a copy
                // of the primary.
                format.SecondaryFont = format.PrimaryFont;
                // A changed font is saved like every other edit.
                changed = fontChanged;
                // Input that was handled without changing a value still makes the hook return
                // true, but causes no save.
                result = true;
            }
        }
    }
    if (d->ShapeOpen && *d->ShapeOpen) {
        bool sliderChanged = false;
        if (d->ShapeSliders.CheckEvents(page, sliderChanged, "", 0)) {
            // Keeps a change already found in the label section, so edits in both sections end in
            // one save.
            changed = changed || sliderChanged;
            result = true;
        } else if (d->RotateClicked) {
            // Cleared at once, so one click turns the diagram once and not again on the next call.
            d->RotateClicked = false;
            d->Layout->UpdateRotation();
            changed = true;
        } else if (format.FlipVenn3 != d->FlipSeen) {
            d->FlipSeen = format.FlipVenn3;
            changed = true;
        }
    }
    if (changed) {
        d->Layout->SaveChart(false);
        return true;
    }
    return result;
}

// ---- Word cloud --------------------------------------------------------------------------

void h_InitChartSettingsPPG_WordCloud(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    if (!shared || !page.form)
        return;
    auto* d = new ChartSettingsPPGData_WordCloud;
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    d->Layout = shared->Chart ? dynamic_cast<CLO_WordCloud*>(shared->Chart->GetSelf()) : nullptr;
    UILib::UIForm& form = *page.form;
    DiagramSpacer(form);
    UILib::UIFormCollapserButton* header = DiagramHeader(page, *shared, "WordCloud ");
    d->WordCloudOpen = &header->open;
    if (!d->Layout) {
        DiagramNotShownNote(page, header);
        return;
    }
    d->Format = &d->Layout->Format;
    const size_t from = form.items.size();
    // The colour is bound to the chart's layout record, not to the word cloud's format, and
    // changing it does not make the words be placed anew.
    UILib::UIFormItem* chip = d->BackgroundChip.MakeColorChip(form, &d->Layout->Details.Layout.ChartFill.Color,
                                                              "Background Color", "40", "22");
    chip->marginLeftText = chip->marginRightText = kDiagramMargin;
    DiagramSpacer(form);
    d->WordSliders.MakeSlider(form, "Vertical Percent", d->Format->PreferHorizontal, {0.0f, 1.0f}, kDiagramMargin);
    d->WordSliders.MakeSlider(form, "Word Density", d->Format->WordDensity, {0.25f, 3.0f}, kDiagramMargin);
    UnderDiagramHeader(form, from, header);
}

bool h_EventsChartSettingsPPG_WordCloud(PropertyPage& page)
{
    auto* d = DiagramSectionOnTop<ChartSettingsPPGData_WordCloud>(page);
    if (!d || !d->Layout || !d->Format || !d->WordCloudOpen || !*d->WordCloudOpen)
        return false;
    // SyncColor is asked only when CheckEvents reports nothing; either one leads to a save.
    if (d->BackgroundChip.CheckEvents(page, "Background", 0) || d->BackgroundChip.SyncColor()) {
        // Without this flag the record would hold the new colour while still saying that the chart
        // has no fill.
        d->Layout->Details.Layout.HasChartFill = true;
        d->Layout->SaveChart(false);
        return true;
    }
    bool changed = false;
    // A slider can take input without changing its value; the hook then returns true but neither
    // asks for a new word layout nor saves.
    if (!d->WordSliders.CheckEvents(page, changed, "", 0))
        return false;
    if (changed) {
        // The drawer places every word anew at its next draw.
        d->Layout->NeedsLayout = true;
        d->Layout->SaveChart(false);
    }
    return true;
}

} // namespace Blocks
