// The dashboard layout options page.
#include "pages/dashboard/DashLayoutPage.h"

#include <algorithm>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/SelectColorPage.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// Builds a property page around one dashboard's DashData and polls it for edits on each draw.
// OpenDashLayoutPPG registers the callbacks and stores the sheet name in page.subject;
// InitDashLayoutPPG then pushes a DashLayoutPPGData and builds widgets that edit either DashData
// itself or working copies in the page data. After drawing, HandleEvents compares live values with
// the remembered ones and saves on a difference. UpdateDashLayoutPPG answers sheet messages by
// keeping, retargeting, rebuilding or closing the page. A rebuild is an exit followed by an init,
// so a pointer to the page data held across it is stale.
const char* const kDashLayoutPageName = "Dashboard Layout Options";

namespace {

constexpr float kLayoutSpacer = 9.0f;

void LayoutHeader(UILib::UIForm& form, const char* text)
{
    UILib::UIFormHeader* header = UILib::AddHeader(form, text);
    header->format.fontIndex = BaseFontB();
    header->align = {0.0f, 0.45f};
}

// Returns the box with its concrete type, so a call can wrap the builder and still reach members
// such as the collapser's inner.
template <class Box>
Box* StyleCheckBox(Box* box)
{
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->inner.marginRightText = "10";
    return box;
}

UILib::UIFormLabeledCheckBox* DashLayoutCheckBox(UILib::UIForm& form, bool& value, const char* label)
{
    return StyleCheckBox(UILib::AddLabeledCheckBox(form, value, 16.0f, label));
}

// The template and the solid chip both stay in the form, and exactly one of them is collapsed. The
// chip has no item until MakeColorChip has run, hence the test.
void ShowTemplate(DashLayoutPPGData& d, bool useTemplate)
{
    d.ColorTemplate->SetCollapse(!useTemplate);
    if (d.SolidChip.item)
        d.SolidChip.item->SetCollapse(useTemplate);
}

// The result is true even without a dashboard, because HandleEvents returns it directly as its
// "event handled" answer.
bool SaveLayout(DashLayoutPPGData& d)
{
    if (d.DashboardLayout) {
        d.DashboardLayout->MarkEdited();
        d.DashboardLayout->SaveChart(false);
    }
    return true;
}

void CloseLayoutPage(PropertyPage& page)
{
    // Sub pages go first, while this page is still registered. Callers return straight after this
    // function and do not touch the page again.
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

void RebuildLayoutPage(PropertyPage& page)
{
    // The old form and page data go before Init pushes new ones. Any DashLayoutPPGData reference
    // the caller holds must not be used afterwards.
    ExitDashLayoutPPG(page);
    InitDashLayoutPPG(page);
}

// Before the input is built there is no focus flag, which counts as not focused.
bool ColumnHasFocus(const DashLayoutPPGData& d) { return d.ColumnInput.focusFlag && *d.ColumnInput.focusFlag; }

// A column picked while another chart was shown is stored once the
// dashboard's tab is back.
void DeferredCommit(PropertyPage& page, DashLayoutPPGData& d)
{
    // Runs on each draw while the deferred flag is set, and waits here until the user has left the
    // column input.
    if (ColumnHasFocus(d))
        return;
    SheetManager* sheets = SMGR();
    const std::vector<std::string> shown = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{};
    // With the dashboard on "Dash" and "Chart2" in front, this draw just asks for the "Dash" tab;
    // a later draw finds it in front and goes on to store the column. Without a sheet manager the
    // column is stored at once.
    if (sheets && (shown.empty() || shown.front() != page.subject)) {
        sheets->SelectTabName(page.subject, -1);
        return;
    }
    // Cleared before the rebuild, which must stay the last step because it replaces d.
    d.DeferredColumnCommit = false;
    if (d.DashboardLayout)
        d.DashboardLayout->DashData.DTFColumn = d.ColumnText;
    SaveLayout(d);
    RebuildLayoutPage(page);
}

// The whole frame's event handling; true once an event was handled.
bool HandleEvents(PropertyPage& page, DashLayoutPPGData& d)
{
    // The caller must have checked DashboardLayout. One change is handled per call: a second one
    // still differs from its remembered value and is picked up on the next draw.
    DashboardData& data = d.DashboardLayout->DashData;
    if (data.HasBorder != d.LastHasBorder) {
        d.LastHasBorder = data.HasBorder;
        return SaveLayout(d);
    }
    // Pairs of pointers, not values, so that the assignment below updates the remembered field
    // itself. If two boxes differ, the first is saved now and the other on the next draw.
    for (auto [value, last] : {std::pair{&data.BrowserFitW, &d.LastFitWidth}, std::pair{&data.BrowserFitH, &d.LastFitHeight},
                               std::pair{&data.PaneStretch, &d.LastPaneStretch}})
        if (*value != *last) {
            *last = *value;
            return SaveLayout(d);
        }
    bool changed = false;
    // The chip and sliders work on DashData's border fields, so nothing is copied here. An event
    // without a change is still handled, but not saved.
    if (data.HasBorder && d.BorderStyle.CheckAllEvents(page, changed, "Dashboard Border")) {
        if (changed)
            SaveLayout(d);
        return true;
    }
    std::vector<int>& colours = d.ColorTemplate->colors;
    // The clamp keeps the index inside ModeUsesTemplate, which has three entries.
    const int mode = d.ColorModeIndex ? std::clamp(*d.ColorModeIndex, 0, 2) : 0;
    if (mode != d.LastColorMode) {
        d.LastColorMode = mode;
        data.BkgdMode = mode;
        data.BkgdColor = colours;
        if (d.ModeUsesTemplate[size_t(mode)]) {
            ShowTemplate(d, true);
        } else {
            if (!data.BkgdColor.empty())
                data.BkgdColor[0] = d.SolidColor;
            ShowTemplate(d, false);
            d.SolidColor = colours.empty() ? 0 : colours[0];
        }
        // The collapse states have just changed, so the form is asked to update.
        page.form->RequestUpdate();
        return SaveLayout(d);
    }
    // Reset so that a result left by the border check cannot cause a save here.
    changed = false;
    // While the input has focus the picked text stays in ColumnText; it reaches the dashboard's
    // column once focus is gone.
    if (d.ColumnInput.CheckEvents(page, changed)) {
        if (!ColumnHasFocus(d))
            data.DTFColumn = d.ColumnText;
        if (changed)
            SaveLayout(d);
        return true;
    }
    // By default true for mode 2 alone, so presets, flip, blend and the swatches respond in that
    // mode and the solid chip in modes 0 and 1.
    if (d.ModeUsesTemplate[size_t(mode)]) {
        // LastColors starts empty, so the first pass in a template mode also counts as a change
        // and stores the list.
        if (colours != d.LastColors) {
            d.LastColors = colours;
            data.BkgdColor = d.LastColors;
            return SaveLayout(d);
        }
        // The button is recognised by its label, so these texts must match the buttonLabels set in
        // InitDashLayoutPPG.
        const std::string pressed = d.ColorTemplate->pressedButton;
        if (pressed == "Color Presets") {
            OpenThemePresetsPPG(page, "DashboardPPG", ": Dashboard Background ", colours, d.SecondaryColors,
                                {-1.0f, UILib::GetGlobalMousePos().y - 81.0f}, 0);
            return SaveLayout(d);
        }
        // Both actions change the template's list in place. LastColors is updated along with it,
        // or the comparison above would save the same colours again on the next draw.
        if (pressed == "Flip" || pressed == "Auto Blend") {
            if (pressed == "Flip")
                FlipColorTheme(colours);
            else
                AutoBlendColorTheme(colours);
            d.LastColors = colours;
            data.BkgdColor = d.LastColors;
            return SaveLayout(d);
        }
        // Bounded by four swatches and by both lists, so a short list is not read past its end.
        for (size_t k = 0; k < 4 && k < d.ColorTemplate->clicked.size() && k < colours.size(); ++k)
            if (d.ColorTemplate->clicked[k]) {
                // The picker receives the address of the list's own entry, so a colour written
                // through it shows up as a difference from LastColors on a later draw.
                OpenSelectColorPPG(page, &colours[k], nullptr, ": Dashboard Color", int(k));
                // Cleared so that one click does not open the picker again on the next draw.
                d.ColorTemplate->clicked[k] = false;
                return SaveLayout(d);
            }
        return false;
    }
    // Chip colours go to entry 0 alone; the remaining entries of BkgdColor keep the gradient's
    // colours.
    if (d.SolidChip.CheckEvents(page, "Dashboard Color", 0)) {
        if (!data.BkgdColor.empty())
            data.BkgdColor[0] = d.SolidColor;
        return true;
    }
    if (d.SolidChip.SyncColor()) {
        if (!data.BkgdColor.empty())
            data.BkgdColor[0] = d.SolidColor;
        return SaveLayout(d);
    }
    return false;
}

} // namespace

DashLayoutPPGData::DashLayoutPPGData(const std::string& sheetName)
{
    SheetManager* sheets = SMGR();
    const ChartSConfig* config = sheets ? sheets->GetHSheetP(sheetName) : nullptr;
    // The type is tested first, so the dashboard lookup is not made for other sheets.
    if (config && config->Type == "Dashboard")
        DashboardLayout = CLO_Dashboard::GetPtr(sheetName);
}

DashLayoutPPGData::~DashLayoutPPGData() = default;

void OpenDashLayoutPPG()
{
    PPGManager* manager = PPGM();
    // A non-negative index means the page is already open, and it is then left as it is.
    if (!manager || GetPpgIndex(kDashLayoutPageName) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // Near the right edge: a window 1280 wide puts the 325 wide page at x 950, ending at 1275.
    // Narrow windows stop at x 50.
    PropertyPage& page =
        manager->AddPPG(kDashLayoutPageName, false, {std::max(50.0f, window.x - 330.0f), 61.0f}, {325.0f, 540.0f});
    page.InitFunction = &InitDashLayoutPPG;
    page.ExitFunction = &ExitDashLayoutPPG;
    page.DrawFunction = &DrawDashLayoutPPG;
    page.UpdateFunction = &UpdateDashLayoutPPG;
    // Init looks up the dashboard by page.subject, so the subject must be set before Init runs.
    if (SheetManager* sheets = SMGR()) {
        const std::vector<std::string> selected = sheets->GetSelectedPane();
        page.subject = selected.empty() ? std::string() : selected.front();
    }
}

void InitDashLayoutPPG(PropertyPage& page)
{
    // The page's data stack holds this raw pointer until ExitDashLayoutPPG. It is pushed even when
    // no dashboard is found, which leaves an empty form.
    auto* d = new DashLayoutPPGData(page.subject);
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "15";
    form->paddingTopText = form->paddingBottomText = "10";
    if (!d->DashboardLayout)
        return;
    DashboardData& data = d->DashboardLayout->DashData;

    LayoutHeader(*form, "Border Options");
    UILib::AddSpacer(*form, kLayoutSpacer);
    // The remembered values are read from DashData while building, here and for the fit boxes
    // below, so the first draw sees no change and does not save.
    d->LastHasBorder = data.HasBorder;
    UILib::UIFormLabeledCollapserCheckBox* border = StyleCheckBox(
        UILib::AddLabeledCollapserCheckBox(*form, data.HasBorder, form->updateRequested, 16.0f, "Show Border"));
    UILib::AddSpacer(*form, kLayoutSpacer);
    // Index of the last item before the border's own rows. With 4 items in the form it is 3, and
    // the loop below hands items 4 onwards to the collapser, so border rows must be added between
    // here and the loop.
    const size_t borderFirst = form->items.size() - 1;
    d->BorderStyle.chip.MakeColorChip(*form, &data.BorderColor, "Border Color", "40", "22");
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->BorderStyle.sliders.MakeSlider(*form, "Line Size", data.BorderSize, {0.0f, 10.0f}, "");
    UILib::AddSpacer(*form, kLayoutSpacer);
    for (size_t i = borderFirst + 1; i < form->items.size(); ++i)
        border->inner.AddItem(form->items[i]);
    UILib::AddSpacer(*form, kLayoutSpacer);

    LayoutHeader(*form, "Background Options");
    UILib::AddSpacer(*form, kLayoutSpacer);
    UILib::UIFormLabeledComboBox* mode =
        UILib::AddLabeledComboBox(*form, "DashLayoutPPG_Bkgd", d->ColorModeNames, "Color Mode");
    mode->heightText = "20";
    mode->label.align = {0.0f, 0.5f};
    mode->label.marginRightText = "15";
    mode->inner.widthText = "150";
    // A stored mode of 5 shows as 2. LastColorMode takes the clamped value too, so the stored one
    // stays until another mode is picked.
    mode->inner.box.selected = std::clamp(data.BkgdMode, 0, 2);
    // Points into the combo box, so it is valid only as long as this form.
    d->ColorModeIndex = &mode->inner.box.selected;
    d->LastColorMode = mode->inner.box.selected;
    UILib::AddSpacer(*form, kLayoutSpacer);
    // Guarantees entry 0 for the solid colour and four for the swatches; a list of one gains three
    // white entries.
    if (data.BkgdColor.size() < 4)
        data.BkgdColor.resize(4, 0xFFFFFF);
    // A working copy: edits reach DashData when HandleEvents stores them.
    d->ColorTemplate->colors = data.BkgdColor;
    d->SolidColor = data.BkgdColor[0];
    d->SolidChip.MakeColorChip(*form, &d->SolidColor, "Color", "40", "22");
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->ColorTemplate->heightText = "130";
    d->ColorTemplate->buttonLabels = {"Color Presets", "Flip", "Auto Blend"};
    form->AddCustomItem(d->ColorTemplate.get());
    UILib::AddSpacer(*form, kLayoutSpacer);
    // Needs the chip and the template to be built already, since it collapses one of them.
    ShowTemplate(*d, d->ModeUsesTemplate[size_t(d->LastColorMode)]);

    LayoutHeader(*form, "Browser Fit Options");
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->LastFitWidth = data.BrowserFitW;
    DashLayoutCheckBox(*form, data.BrowserFitW, "Fit Width");
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->LastFitHeight = data.BrowserFitH;
    DashLayoutCheckBox(*form, data.BrowserFitH, "Fit Height");
    UILib::AddSpacer(*form, kLayoutSpacer);
    UILib::AddSpacer(*form, kLayoutSpacer);

    LayoutHeader(*form, "Chart Pane Fit Options");
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->LastPaneStretch = data.PaneStretch;
    DashLayoutCheckBox(*form, data.PaneStretch, "Stretch to fill pane");
    UILib::AddSpacer(*form, kLayoutSpacer);
    UILib::AddSpacer(*form, kLayoutSpacer);

    LayoutHeader(*form, "Filtering Options");
    UILib::AddSpacer(*form, kLayoutSpacer);
    UILib::UIFormLabeledCollapserCheckBox* filter = StyleCheckBox(UILib::AddLabeledCollapserCheckBox(
        *form, data.ShowDTF, form->updateRequested, 16.0f, "Show Global Time Filter"));
    UILib::AddSpacer(*form, kLayoutSpacer);
    d->ColumnText = data.DTFColumn;
    // The cast is unchecked, so MakeInput must keep returning a labelled text input.
    auto* column = static_cast<UILib::UIFormLabeledTextInput*>(d->ColumnInput.MakeInput(*form, d->ColumnText, "Column:", ""));
    column->label.marginLeftText = "26";
    column->label.marginRightText = "10";
    column->inner.itemName = "DashLayoutPPG_DTFInput";
    column->inner.inputMode = UILib::UIFormTextInput::InputExternal;
    column->inner.EnterFocus = [] { return EnterChartInputFocus_1DLiveDate(); };
    column->inner.ExitFocus = [](bool cancel) { return ExitChartInputFocus(cancel); };
    UILib::AddSpacer(*form, kLayoutSpacer);
    // The last two items are the column input and its spacer. Adding anything after them would put
    // the wrong rows under the check box.
    filter->inner.AddItem(form->items[form->items.size() - 2]);
    filter->inner.AddItem(form->items.back());
    border->SetCollapse(false);
    filter->SetCollapse(false);
}

void DrawDashLayoutPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<DashLayoutPPGData>(page);
    if (!d || !page.form)
        return;
    DrawPageForm(page, "DashLayoutPPG");
    if (!d->DashboardLayout)
        return;
    // Takes the whole draw, since the commit may rebuild the page and leave d pointing at deleted
    // data.
    if (d->DeferredColumnCommit) {
        DeferredCommit(page, *d);
        return;
    }
    HandleEvents(page, *d);
}

int UpdateDashLayoutPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    auto* d = TopPageData<DashLayoutPPGData>(page);
    if (message == "DispatchSheetSelection") {
        if (arguments.empty())
            return 1;
        const std::string prefix = arguments.size() >= 2 ? arguments[1] : std::string();
        // While a column is being picked, selecting another sheet must not retarget or close the
        // page. If a chart now hides the dashboard, the commit waits until its tab is back.
        if (d && ColumnHasFocus(*d)) {
            SheetManager* sheets = SMGR();
            if (prefix == "Chart" && sheets && !sheets->IsSheetVisible(page.subject))
                d->DeferredColumnCommit = true;
            return 1;
        }
        if (arguments[0] == page.subject)
            return 1;
        // Only another dashboard becomes the page's subject: the page edits
        // nothing else, so any other sheet closes it.
        SheetManager* sheets = SMGR();
        const ChartSConfig* config = sheets ? sheets->GetHSheetP(arguments[0]) : nullptr;
        if (prefix == "Chart" && config && config->Type == "Dashboard") {
            page.subject = arguments[0];
            RebuildLayoutPage(page);
            CloseSubPages(page);
        } else {
            CloseLayoutPage(page);
        }
        return 1;
    }
    if (message == "DeleteSheet") {
        if (!arguments.empty() && arguments[0] == page.subject) {
            CloseLayoutPage(page);
        } else {
            // Another sheet was deleted. The rebuild looks the dashboard up again by name instead
            // of keeping the old pointer.
            CloseSubPages(page);
            RebuildLayoutPage(page);
        }
        return 1;
    }
    if (message == "RenameSheet") {
        if (arguments.size() >= 2 && arguments[0] == page.subject) {
            // The arguments are the old and the new name. The page data stays in place, and later
            // lookups use the new name.
            page.subject = arguments[1];
        } else {
            CloseSubPages(page);
            RebuildLayoutPage(page);
        }
        return 1;
    }
    return 0;
}

// The type argument must be the type Init pushes.
void ExitDashLayoutPPG(PropertyPage& page) { DeleteFormAndData<DashLayoutPPGData>(page); }

} // namespace Blocks
