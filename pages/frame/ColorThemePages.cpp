// The Color Theme and Color Presets pages.
#include "pages/frame/ColorThemePages.h"

#include <algorithm>
#include <cmath>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/EditSliderPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/SelectColorPage.h"
#include "pages/frame/ThemeRows.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Lets the user edit the application's theme and overwrite a theme from a list of presets. The
// Color Theme page keeps a working copy in its page data and hands pointers into it to its child
// pages; each draw compares the copy with AppCore::ADIO to find what changed. The Color Presets
// page writes a clicked preset through such pointers, so its opener notices on a later draw.
// Changes go out through SetCurrentTheme and an "UpdateColorTheme" message. The page data is the
// last entry of the data stack, and must outlive the form that shows its items.
std::function<std::string(const std::string&)>& ChartTypeLookup()
{
    static std::function<std::string(const std::string&)> lookup;
    return lookup;
}

std::string ChartTypeOf(const std::string& sheet)
{
    // Calling an empty std::function throws, so the lookup is tested first; without one every
    // sheet has an empty type.
    return ChartTypeLookup() ? ChartTypeLookup()(sheet) : std::string();
}

glm::vec2 Mouse() { return UILib::UILibIS ? UILib::GetGlobalMousePos() : glm::vec2{0.0f, 0.0f}; }

// ---- Color Presets ----

// The data stack: primary list, secondary list, then the page data.
ThemePresetsPPGData* PresetsData(PropertyPage& page)
{
    // With fewer than three entries the last one may be a colour list, and casting it to the page
    // data would be wrong. This is also the state after the exit function has popped the data.
    return page.dataStack.size() < 3 ? nullptr : static_cast<ThemePresetsPPGData*>(page.dataStack.back());
}

std::vector<int>* EditedList(PropertyPage& page, size_t entry)
{
    return page.dataStack.size() > entry ? static_cast<std::vector<int>*>(page.dataStack[entry]) : nullptr;
}

// The theme being edited: the page's lists, or the current theme's.
std::vector<int> EditedTheme(PropertyPage& page)
{
    // The primary colours come first and the secondary ones after them, the same order as in a
    // preset's colors, so whole vectors can be compared with ==.
    std::vector<int> t;
    const std::vector<int>* primary = EditedList(page, 0);
    const std::vector<int>* secondary = EditedList(page, 1);
    if (primary)
        t = *primary;
    else if (AppCore::ADIO)
        t = AppCore::ADIO->ThemeColors;
    if (secondary)
        t.insert(t.end(), secondary->begin(), secondary->end());
    else if (AppCore::ADIO)
        t.insert(t.end(), AppCore::ADIO->ThemeSlots.begin(), AppCore::ADIO->ThemeSlots.end());
    return t;
}

void SelectMatching(ThemePresetsPPGData& d, const std::vector<int>& theme)
{
    d.selectedPreset = -1;
    for (size_t k = 0; k < d.presets.size(); ++k) {
        // Only the first match is marked: if presets 2 and 5 hold the same colours, 2 is selected.
        // The loop still runs to the end to clear the old marks.
        const bool match = d.selectedPreset < 0 && d.presets[k].colors == theme;
        d.presets[k].selected = match;
        if (match)
            d.selectedPreset = static_cast<int>(k);
    }
}

bool RecentTab(const ThemePresetsPPGData& d)
{
    return d.category >= 0 && d.category < static_cast<int>(d.categories.size()) &&
           d.categories[size_t(d.category)] == "Recent";
}

void RebuildPresets(PropertyPage& page, ThemePresetsPPGData& d)
{
    // Recording the category first keeps the next draw from seeing a difference and rebuilding
    // again.
    d.loadedCategory = d.category;
    // While this flag is set the exit function drops only the form. Without it d would be deleted
    // there and then used by the lines below.
    d.rebuilding = true;
    // The old form must go before the data is synced, because its grid points at the items inside
    // d->presets.
    page.ExitFunction(page);
    d.SyncTheme();
    page.InitFunction(page);
    d.rebuilding = false;
}

// ---- Color Theme ----

ColorThemePPGData* ThemeData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<ColorThemePPGData*>(page.dataStack.back());
}

void SendPaneMessage(const std::string& message, const std::vector<std::string>& arguments)
{
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("TUI", message, arguments);
}

} // namespace

void SetChartTypeLookup(std::function<std::string(const std::string& sheet)> lookup)
{
    ChartTypeLookup() = std::move(lookup);
}

// ---- Color Presets page -------------------------------------------------------------

PropertyPage* OpenThemePresetsPPG(PropertyPage& parent, const std::string& subjectName,
                                  const std::string& titleSuffix, std::vector<int>& primary,
                                  std::vector<int>& secondary, glm::vec2 positionHint, int subjectNumber)
{
    const glm::vec2 window = PageWindowSize();
    PropertyPage* page =
        OpenSubPPG(parent, "Color Presets", {400.0f, 390.0f}, subjectNumber, window.x, window.y, positionHint);
    if (!page)
        return nullptr;
    page->subject = subjectName;
    page->nameSuffix = titleSuffix;
    // The push order matters: EditedList reads entry 0 as primary and 1 as secondary, and
    // PresetsData takes the last entry. The two lists belong to the opener; only the third entry
    // is deleted by this page.
    page->dataStack.push_back(&primary);
    page->dataStack.push_back(&secondary);
    auto* d = new ThemePresetsPPGData;
    // Synced before the first init, as in RebuildPresets, because the init function lays out
    // whatever d->presets holds at that moment.
    d->SyncTheme();
    page->dataStack.push_back(d);
    page->InitFunction = &InitThemePresetsPPG;
    page->ExitFunction = &ExitThemePresetsPPG;
    page->DrawFunction = &DrawThemePresetsPPG;
    page->UpdateFunction = &UpdateThemePresetsPPG;
    return page;
}

void InitThemePresetsPPG(PropertyPage& page)
{
    ThemePresetsPPGData* d = PresetsData(page);
    if (!d)
        return;
    const int tabFont = GetGeneralFont("tab");
    UILib::UIForm* form = page.MakeNewForm(0);
    form->scrollable = false;
    form->paddingTopText = "0";
    form->paddingBottomText = "10";

    UILib::UIForm* tabs = form->AddForm(1);
    tabs->bgColour = 0xB7B7B7;
    // The row works on d->category itself. The draw function compares it with loadedCategory to
    // find out that another tab was picked.
    UILib::UIFormSelButtonRow* row = UILib::AddSelButtonRow(*tabs, d->category);
    row->heightText = "20";
    row->marginTopText = "4";
    row->marginBottomText = "0";
    for (size_t k = 0; k < d->categories.size(); ++k) {
        UILib::UIFormSelTextButton* b = row->AddSelTextButton(d->categories[k]);
        // The first and last tabs are slightly wider than those between them.
        b->widthText = (k == 0 || k + 1 == d->categories.size()) ? "58" : "53";
        b->heightText = "100%";
        b->paddingLeftText = "4";
        b->cornerRadius = 5.0f;
        b->corners = "0011";
        b->format.outlineWidth = 0.0f;
        b->format.fillColour = -1;
        b->format.textColour = 0xFFFFFF;
        b->format.fontIndex = tabFont;
        b->selectedFormat.fillColour = 0xFFFFFF;
        b->selectedFormat.textColour = 0x656565;
    }

    UILib::UIForm* list = form->AddForm(0);
    list->scrollable = true;
    list->fillWeight = 1.0f;
    list->paddingLeftText = list->paddingRightText = list->paddingTopText = list->paddingBottomText = "6";

    const bool recent = RecentTab(*d);
    const std::vector<int> theme = EditedTheme(page);
    d->selectedPreset = -1;
    const int n = static_cast<int>(d->presets.size());
    // Two columns with the row count rounded up: 5 presets need 3 rows. An empty list still gets
    // one row.
    d->grid = list->AddGrid(std::max(1, (n + 1) / 2), 2);
    d->grid->columnGap = 24.0f;
    d->grid->rowGap = 2.0f;
    // Other tabs stretch the grid over the free height. The Recent tab gets fixed row heights
    // instead, so a short list does not grow to fill the page.
    if (!recent)
        d->grid->fillWeight = 1.0f;
    // Sizes a row as if the Recent list were full, whatever it holds now. A page 390 high leaves
    // 346 for NbRecent / 2 rows, less the row gap of 2; if NbRecent were 20 that would be 34.6 -
    // 2, cut to 32.
    const std::string rowHeight = std::to_string(
        static_cast<int>((page.size.y - 44.0f) / (static_cast<float>(ThemePresetsPPGData::NbRecent) / 2.0f) - 2.0f));
    for (int k = 0; k < n; ++k) {
        ThemeSelectionUI& rowItem = d->presets[size_t(k)];
        // The grid gets the address of an element of d->presets, so that vector must not be
        // resized while the form exists.
        d->grid->AddItem(&rowItem);
        if (recent)
            rowItem.heightText = rowHeight;
        const bool match = d->selectedPreset < 0 && rowItem.colors == theme;
        rowItem.selected = match;
        if (match)
            d->selectedPreset = k;
    }
    // Measured last, since the size depends on the rows added above and their heights.
    d->grid->minDim = d->grid->GetAutoDim();
}

void DrawThemePresetsPPG(PropertyPage& page, float, float)
{
    ThemePresetsPPGData* d = PresetsData(page);
    if (!d)
        return;
    // Drawing comes before the click test, so that a click taken during this draw is handled in
    // the same frame.
    DrawPageForm(page, "ThemePresetsPPG");
    const auto clicked =
        std::find_if(d->presets.begin(), d->presets.end(), [](const ThemeSelectionUI& r) { return r.clicked; });
    if (clicked != d->presets.end()) {
        const std::vector<int> colours = clicked->colors;
        std::vector<int>* primary = EditedList(page, 0);
        std::vector<int>* secondary = EditedList(page, 1);
        if (!primary && AppCore::ADIO)
            primary = &AppCore::ADIO->ThemeColors;
        if (!secondary && AppCore::ADIO)
            secondary = &AppCore::ADIO->ThemeSlots;
        // Splits the preset the way EditedTheme joins it: entries 0 to 3 are primary, 4 and 5
        // secondary. Each preset therefore needs at least six colours. Nothing is announced here;
        // the opener has to notice that its lists differ.
        if (primary)
            *primary = {colours[0], colours[1], colours[2], colours[3]};
        if (secondary)
            *secondary = {colours[4], colours[5]};
    }
    // Rebuilding comes last because it syncs the presets that the clicked iterator points into.
    if (d->category != d->loadedCategory)
        RebuildPresets(page, *d);
}

int UpdateThemePresetsPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    ThemePresetsPPGData* d = PresetsData(page);
    if (!d)
        return 0;
    if (message == "UpdateRecentThemes") {
        // Other tabs do not show the recent themes, and switching to Recent rebuilds the list
        // anyway.
        if (RecentTab(*d))
            RebuildPresets(page, *d);
        return 1;
    }
    if (message == "UpdateSelectedTheme") {
        // The first argument names the subject whose theme changed, so preset pages opened for
        // another subject keep their mark.
        if (!arguments.empty() && arguments[0] == page.subject) {
            std::vector<int> theme;
            // Presets opened from the Color Theme page are matched against the application's
            // theme; for other subjects the opener's own lists count.
            if (page.subject == "ColorThemePPG" && AppCore::ADIO) {
                theme = AppCore::ADIO->ThemeColors;
                theme.insert(theme.end(), AppCore::ADIO->ThemeSlots.begin(), AppCore::ADIO->ThemeSlots.end());
            } else {
                theme = EditedTheme(page);
            }
            SelectMatching(*d, theme);
        }
        return 1;
    }
    return 0;
}

void ExitThemePresetsPPG(PropertyPage& page)
{
    // The form goes first because its grid points at items owned by the page data.
    page.DeletePPGForm();
    ThemePresetsPPGData* d = PresetsData(page);
    if (!d || d->rebuilding)
        return;
    delete d;
    page.dataStack.pop_back();
}

// ---- Color Theme page ------------------------------------------------------------------

PropertyPage* OpenColorThemePPG()
{
    PPGManager* manager = PPGM();
    if (!manager)
        return nullptr;
    // There is one Color Theme page at a time, so an open one is raised and returned without a new
    // init.
    if (const int open = GetPpgIndex("Color Theme"); open >= 0) {
        manager->MovePPGToTop(open);
        return &manager->Pages()[size_t(open)];
    }
    const glm::vec2 mouse = Mouse();
    // The page top is kept at 61 or lower on the screen: with the mouse at y = 20 it opens at 61,
    // not 25.
    PropertyPage& page =
        manager->AddPPG("Color Theme", true, {mouse.x + 10.0f, std::max(61.0f, mouse.y + 5.0f)}, {270.0f, 175.0f});
    page.minSize = {200.0f, 100.0f};
    page.InitFunction = &InitColorThemePPG;
    page.ExitFunction = &ExitColorThemePPG;
    page.DrawFunction = &DrawColorThemePPG;
    page.UpdateFunction = &UpdateColorThemePPG;
    page.subject = ChartTypeOf("");
    return &page;
}

void InitColorThemePPG(PropertyPage& page)
{
    const int tabFont = GetGeneralFont("tab");
    auto* d = new ColorThemePPGData;
    ColorTemplateUI& item = d->item;
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // These are copies, so edits reach the application only when the draw function applies them.
    // The defaults serve when there is no application data.
    item.colors = hub ? hub->ThemeColors : DefaultChartColorTheme;
    item.chipHeight = "45%";
    item.gradientHeight = "25%";
    item.stepsHeight = "20%";
    item.gap = "5";
    item.buttonLabels = {"Presets", "Flip", "Blend"};
    item.buttonWidth = "100";
    item.stepCount = 12;
    item.blend = hub ? hub->ThemeBlend : 0.1f;
    item.buttonColors = {0xFFFFFF, 0xEDEDED, 0xD9D9D9};
    item.minDim = {0.0f, 100.0f};
    item.fillWeight = 1.0f;
    d->secondary = hub ? hub->ThemeSlots : std::vector<int>{-1, -1};
    page.dataStack.push_back(d);

    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "3%";
    form->scrollable = false;
    // The item is a member of d, and the slider below also works on d's fields, so d has to stay
    // alive as long as the form.
    form->AddCustomItem(&item);
    UILib::AddSpacer(*form, 5.0f);
    UILib::UIFormText* text = UILib::AddText(*form, d->smoothLabel);
    text->format.fontIndex = tabFont;
    text->format.textColour = 0x7AAECE;
    d->smoothSlider = UILib::AddLabeledSlider(*form, item.blend, d->smoothLock, d->smoothChanged, {0.0f, 1.0f});
    d->smoothSlider->label.align = {1.0f, 0.5f};
}

void DrawColorThemePPG(PropertyPage& page, float width, float height)
{
    ColorThemePPGData* d = ThemeData(page);
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!d || !hub)
        return;
    DrawPageForm(page, "ColorThemePPG");
    if (FocusManager* focus = FM())
        focus->ClearFocus(7, "ColorThemePPG");
    ColorTemplateUI& item = d->item;
    // The index is kept because opening a child page may move the page list, after which the page
    // reference could no longer be used.
    const int index = page.index;

    // Chip clicks: the lowest first, the others in the following frames.
    for (size_t i = 0; i < 4 && i < item.clicked.size(); ++i) {
        if (!item.clicked[i])
            continue;
        // The colour page gets a pointer to the chip's colour in the working copy. An edit there
        // shows up in the comparison with hub->ThemeColors below.
        if (i < item.colors.size())
            OpenSelectColorPPG(PPGM()->Pages()[size_t(index)], &item.colors[i], nullptr,
                               ": Color Theme Chip " + std::to_string(i), static_cast<int>(i));
        item.clicked[i] = false;
        break;
    }
    // Looked up again by index, since a chip click may just have opened a page.
    PropertyPage& self = PPGM()->Pages()[size_t(index)];

    bool secondaryChanged = false;
    bool apply = false;
    const std::string command = item.pressedButton;
    // Cleared at once so that one press runs its command only once.
    item.pressedButton.clear();
    if (command == "Flip") {
        d->flipped = !d->flipped;
        // {A, B, C, D} becomes {D, C, B, A}, and a second flip restores the order.
        std::reverse(item.colors.begin(), item.colors.end());
        apply = true;
    } else if (command == "Blend") {
        AutoBlendColorTheme(item.colors);
        apply = true;
    } else {
        if (command == "Presets")
            OpenThemePresetsPPG(self, "ColorThemePPG", ": Color Theme", item.colors, d->secondary,
                                {-1.0f, Mouse().y - 81.0f}, 0);
        // Catches secondary colours written by a preset page. The flag also goes out in the
        // message as "1", telling receivers that more than the primary colours changed.
        if (d->secondary != hub->ThemeSlots) {
            hub->ThemeSlots = d->secondary;
            secondaryChanged = true;
        }
        // Catches edits by a chip's colour page or a preset. The order decides when several things
        // changed: colours first, then the smoothing slider, and the label click only when neither
        // did.
        if (item.colors != hub->ThemeColors) {
            apply = true;
        } else if (d->smoothChanged) {
            hub->ThemeBlend = item.blend;
            apply = true;
        } else {
            // Clicking the slider's label opens a page for typing the number. It shares
            // smoothChanged with the slider, so a typed value is applied by the same branch as a
            // dragged one.
            if (d->smoothSlider && d->smoothSlider->labelClicked) {
                UILib::UIFormSlider& s = d->smoothSlider->slider;
                OpenEditSliderPPG(": " + d->smoothLabel, index, 0, width, height, s.value, &s.range.x, &s.range.y,
                                  &d->smoothChanged, nullptr);
            }
            // A change of the secondary colours alone still has to be applied.
            apply = secondaryChanged;
        }
    }
    if (!apply)
        return;
    SetCurrentTheme(item.colors, d->secondary, item.blend, "ColorThemePPG");
    // The first argument names this page as sender, which lets its own update function skip the
    // message.
    SendPaneMessage("UpdateColorTheme", {"ColorThemePPG", secondaryChanged ? "1" : "0"});
}

int UpdateColorThemePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    // Messages sent by this page are ignored, as it already holds those values. A message without
    // arguments is ignored too, "Close" included.
    if (arguments.empty() || arguments[0] == "ColorThemePPG")
        return 0;
    if (message == "Close") {
        if (PPGManager* manager = PPGM())
            for (int child : page.children)
                manager->RemovePPG(child);
        return 1;
    }
    ColorThemePPGData* d = ThemeData(page);
    if (message == "UpdateColorTheme") {
        if (d && AppCore::ADIO) {
            // The working copy must follow a theme set elsewhere. Otherwise the next draw would
            // find it different from the application's colours and apply the old ones again.
            d->item.colors = AppCore::ADIO->ThemeColors;
            d->item.blend = AppCore::ADIO->ThemeBlend;
            d->secondary = AppCore::ADIO->ThemeSlots;
        }
        // Passed on so that open preset pages for this theme move their mark to the matching
        // preset.
        SendPageMessage("UpdateSelectedTheme", {"ColorThemePPG"});
        return 1;
    }
    if (message == "DispatchSheetSelection") {
        if (arguments.size() >= 2 && arguments[1] == "Chart") {
            const std::string type = ChartTypeOf(arguments[0]);
            // When no type is known for the sheet, the page keeps its previous subject.
            if (!type.empty())
                page.subject = type;
        }
        return 1;
    }
    return 0;
}

void ExitColorThemePPG(PropertyPage& page)
{
    // The form shows the item and slider values stored in d, so it is removed before d is deleted.
    page.DeletePPGForm();
    if (ColorThemePPGData* d = ThemeData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
