// The Global Settings page.
#include "pages/app/GlobalSettingsPage.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "core/system/UsableCpus.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "pages/app/TaskManagerPage.h"
#include "client/ServerConnect.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// The header's extern declaration gives this const external linkage. DrawSettingsPPG and
// ExitSettingsPPG must pass the same name, or the poller switched on by one is not the one
// switched off by the other.
const char* const kSettingsPoll = "SettingsPPGPoll";

namespace {

// Both the name the page is added under and the key GetPpgIndex looks up, which is how a second
// open is turned away.
const char* const kSettingsPageName = "Global Settings";

// Null when InitSettingsPPG found no hub and pushed nothing. The cast is unchecked, so a
// SettingsPPGData must be on top of the stack.
SettingsPPGData* SettingsData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<SettingsPPGData*>(page.dataStack.back());
}

void AddSectionHeader(UILib::UIForm& form, const std::string& text, int background)
{
    UILib::UIFormHeader* header = UILib::AddHeader(form, text);
    header->heightText = "24";
    header->paddingLeftText = "6";
    header->format.fontIndex = GetGeneralFont("headerS");
    header->format.fillColour = background;
    header->format.fillAlpha = 1.0f;
    header->align = {0.0f, 0.45f};
    header->fillItemRect = true;
}

// The label and box looks shared by the two number inputs.
void StyleNumberInput(UILib::UIFormLabeledTextInput& item)
{
    item.heightText = "22";
    item.marginLeftText = item.marginRightText = "15";
    item.label.widthText = "145";
    item.label.format.fontIndex = GetGeneralFont("tab");
    item.label.format.textColour = 0x7AAECE;
    item.label.align = {0.0f, 0.5f};
    UILib::UIFormTextInput& input = item.inner;
    input.fillWeight = 1.0f;
    input.marginLeftText = "3";
    input.marginTopText = input.marginBottomText = "1";
    input.format.outlineColour = 0xABABAB;
    input.format.fillColour = 0xFFFFFF;
    input.format.fontIndex = BaseFont();
    input.focusFormat.outlineColour = 0x2BA9E0;
    input.focusFormat.fontIndex = GetCodeFont("");
}

// The leading whole number of a text after blanks, as the standard parse
// reads it; false without one.
bool LeadingNumber(const std::string& text, long long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would turn
    // a valid number into a limit.
    errno = 0;
    value = std::strtoll(begin, &end, 10);
    if (end == begin)
        return false;
    // A number too long for the type still counts as read, as the nearest limit. ApplyFilterChars
    // then rejects it by its range check, while PreviewLimit passes it on.
    if (errno == ERANGE)
        value = value < 0 ? LLONG_MIN : LLONG_MAX;
    return true;
}

} // namespace

// ---- Rules ------------------------------------------------------------------------

int SettingsButtonColumns(float pageWidth, float minCellWidth, int buttons)
{
    // Keeps 40 of the width free of cells: 380 wide with cells of 97 gives floor(340 / 97) = 3.
    // Below 40 the quotient is negative and the result falls back to one column.
    const float fit = minCellWidth > 0.0f ? std::floor((pageWidth - 40.0f) / minCellWidth) : 0.0f;
    // The cap by the button count is taken in float, before the cast, so a huge quotient cannot
    // overflow int.
    const int columns = fit > 0.0f ? static_cast<int>(std::min(fit, static_cast<float>(buttons))) : 0;
    return std::max(1, columns);
}

float ZoomToUIScale(float zoom)
{
    // The negated comparison catches NaN along with zero and negative zooms, and keeps the
    // division below from dividing by zero.
    if (!(zoom > 0.0f))
        return 2.0f;
    // Zoom 1.6 gives 0.625. Any zoom under 0.5 gives 2.0, and the lower bound is reached only
    // above a zoom of about 3.
    return std::clamp(1.0f / zoom, 0.33f, 2.0f);
}

void ApplyFilterChars(std::string& text, int& setting)
{
    long long value = 0;
    // "12 rows" stores 12 and "0" stores 1, while "-5" and "3000000000" leave the setting as it
    // was.
    if (!text.empty() && LeadingNumber(text, value) && value >= 0 && value <= INT_MAX)
        setting = value == 0 ? 1 : static_cast<int>(value);
    // Runs for rejected texts too, so the box never keeps showing a value that was not stored.
    text = std::to_string(setting);
}

void ApplyAggregateSettings(float& threads, float& thresholdMillions, int& threadCount, int& rowThreshold)
{
    const double wholeThreads = std::trunc(static_cast<double>(threads));
    // 2.7 gives 2 threads. The cap comes before the cast because converting a double beyond int is
    // undefined; NaN fails the comparison and ends at the minimum.
    threadCount = wholeThreads >= 1.0 ? static_cast<int>(std::min(wholeThreads, double(INT_MAX))) : 0;
    if (threadCount == 0) {
        threadCount = 1;
        threads = 1.0f;
    }
    // A slider value of 40 becomes 40000000 rows; the product is formed in double to keep whole
    // rows exact at this size.
    const double rows = std::trunc(static_cast<double>(thresholdMillions) * 1000000.0);
    rowThreshold = rows >= 100.0 ? static_cast<int>(std::min(rows, double(INT_MAX))) : 0;
    if (rowThreshold < 100) {
        rowThreshold = 100;
        // As a float, 0.0001 lies slightly below its decimal value and truncates to 99 rows, so
        // the next call comes through here again and gives the same 100.
        thresholdMillions = 0.0001f;
    }
}

// Checked with "500" gives 500, checked with an empty text gives 0, unchecked gives -1.
// InitSettingsPPG shows the box checked only for values above 0, so 0 and -1 both reopen
// unchecked.
int64_t PreviewLimit(bool enabled, const std::string& text)
{
    if (!enabled)
        return -1;
    long long value = 0;
    return LeadingNumber(text, value) ? static_cast<int64_t>(value) : 0;
}

float MaxAggregateThreads()
{
    const unsigned hardware = UsableCpus();
    // Leaves one usable CPU free: 8 offer 7 threads. Testing for more than 1 first also keeps an
    // unsigned 0 from wrapping around.
    return hardware > 1 ? static_cast<float>(hardware - 1) : 1.0f;
}

// ---- The page ---------------------------------------------------------------------

void OpenSettingsPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kSettingsPageName) >= 0)
        return;
    const glm::vec2 size{380.0f, 500.0f};
    const glm::vec2 window = PageWindowSize();
    // Centres the page but keeps it at least 50 from the left and top: a 1280 x 900 window gives
    // (450, 200), a 400 x 400 window gives (50, 50).
    const glm::vec2 pos = glm::max(glm::vec2{50.0f, 50.0f}, (window - size) * 0.5f);
    PropertyPage& page = manager->AddPPG(kSettingsPageName, true, pos, size);
    page.InitFunction = &InitSettingsPPG;
    page.DrawFunction = &DrawSettingsPPG;
    page.UpdateFunction = &UpdateSettingsPPG;
    page.ExitFunction = &ExitSettingsPPG;
}

void InitSettingsPPG(PropertyPage& page)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!hub)
        return;
    // The page holds this as a raw pointer until ExitSettingsPPG deletes it. Form items are tied
    // to its fields, so it has to outlive the form.
    auto* d = new SettingsPPGData();
    page.dataStack.push_back(d);
    // The slider shows the inverse of the hub's scale: 0.5 shows as 2. Setting both fields alike
    // keeps the first draw from writing the scale back.
    d->Zoom = d->PrevZoom = hub->UIScale > 0.0f ? 1.0f / hub->UIScale : 1.0f;
    d->FilterText = std::to_string(hub->FilterUIMaxChars);
    d->NbThreads = static_cast<float>(hub->NbThreads);
    d->ThresholdMillions = static_cast<float>(hub->RowThreshold) / 1000000.0f;
    // The previous state starts equal to the current one, so opening the page does not look like a
    // toggle and does not write the settings file.
    d->LimitEnabled = d->PrevLimitEnabled = hub->UserSettings.ServerDefaultLimit > 0;
    if (d->LimitEnabled)
        d->LimitText = std::to_string(hub->UserSettings.ServerDefaultLimit);

    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "1";
    form->paddingBottomText = "3%";

    AddSectionHeader(*form, "Tarvo Version " + AppCore::VersionText(), 0xCDCDCD);
    UILib::AddSpacer(*form, 10.8f);

    d->ButtonGrid = form->AddGrid(1, 1);
    const std::string icon = (hub->AppFolder / "Data" / "UI_Icons" / "TaskManager.png").string();
    auto* button = new UILib::UIFormLabeledImageButton("Task Manager", d->ButtonStates[0], icon,
                                                      glm::vec2{110.0f, 100.0f}, glm::vec4{0.0f, 0.0f, 0.0f, 0.0f});
    button->placement = UILib::UIFormLabeledItem::LabelBelow;
    button->inner.widthText = "100%";
    button->inner.heightText = "65";
    button->inner.format.outlineWidth = 0.0f;
    button->inner.hoverFormat.outlineWidth = 1.5f;
    button->inner.hoverFormat.outlineColour = 0xDFDFDF;
    button->inner.pressedFormat.outlineWidth = 2.0f;
    button->inner.pressedFormat.outlineColour = 0xACACAC;
    button->inner.image.fitMode = UILib::UIFormImage::FitInside;
    button->label.widthText = "100%";
    button->label.heightText = "25";
    button->label.format.fontIndex = BaseFontB();
    button->label.align = {0.5f, 0.0f};
    button->paddingLeftText = button->paddingRightText = "3";
    button->fillWeight = 1.0f;
    button->minDim = d->ButtonMinSize;
    button->maxDim = d->ButtonMaxSize;
    d->ButtonGrid->AddItem(button);
    d->ButtonGrid->minDim = {97.0f, d->ButtonGrid->GetAutoDim().y};
    UILib::AddSpacer(*form, 9.0f);

    AddSectionHeader(*form, "Display", 0xE4E4E4);
    UILib::AddSpacer(*form, 9.0f);
    d->ZoomSliders.MakeSlider(*form, "Zoom", d->Zoom, {0.0f, 2.0f}, "15");

    AddSectionHeader(*form, "Performance", 0xE4E4E4);
    UILib::AddSpacer(*form, 9.0f);
    UILib::UIForm* fpsRow = form->AddForm(1);
    fpsRow->heightText = "22";
    fpsRow->marginLeftText = fpsRow->marginRightText = "15";
    UILib::UIFormLabeledText* fps = UILib::AddLabeledText(*fpsRow, "", "FPS:");
    fps->fillWeight = 1.0f;
    fps->label.format.fontIndex = GetGeneralFont("tab");
    fps->label.format.textColour = 0x7AAECE;
    fps->label.align = {0.0f, 0.5f};
    fps->inner.format.fontIndex = GetCodeFont("");
    fps->inner.align = {0.0f, 0.5f};
    fps->inner.marginLeftText = "10";
    fps->inner.fillWeight = 1.0f;
    // Points into the form, so it is valid only as long as the form is; DrawSettingsPPG writes the
    // frame rate through it.
    d->FpsText = &fps->inner;
    UILib::UIFormCheckBox* force = UILib::AddCheckBox(*fpsRow, d->ForceUpdate, 20.0f);
    force->marginRightText = "4";
    force->marginTopText = force->marginBottomText = "1";
    UILib::UIFormText* forceText = UILib::AddText(*fpsRow, "Force update");
    forceText->align = {0.0f, 0.5f};
    UILib::AddSpacer(*form, 9.0f);

    AddSectionHeader(*form, "Dataframe", 0xE4E4E4);
    UILib::AddSpacer(*form, 9.0f);
    // Tied directly to the hub's flag, so DrawSettingsPPG needs no step to carry this setting
    // over.
    UILib::UIFormLabeledCheckBox* large =
        UILib::AddLabeledCheckBox(*form, hub->LargeFileSaveMode, 20.0f, "Use Large File Save Mode");
    large->placement = UILib::UIFormLabeledItem::LabelRight;
    large->label.align = {0.0f, 0.5f};
    large->marginLeftText = large->marginRightText = "15";
    large->inner.marginRightText = "4";
    UILib::AddSpacer(*form, 9.0f);
    UILib::UIFormLabeledTextInput* filter = UILib::AddLabeledTextInput(*form, d->FilterText, "Filter UI Max Chars:");
    StyleNumberInput(*filter);
    // The input's own focus flag. DrawSettingsPPG compares it with FilterEditing, the state one
    // frame earlier, to notice when editing ends.
    d->FilterEditFlag = &filter->inner.focus;
    d->FilterEditing = *d->FilterEditFlag;
    UILib::AddSpacer(*form, 9.0f);
    // The range starts at 0 although one thread is the least allowed; ApplyAggregateSettings moves
    // the slider back to 1.
    d->PerfSliders.MakeSlider(*form, "Nb Threads", d->NbThreads, {0.0f, MaxAggregateThreads()}, "15");
    d->PerfSliders.sliders.back()->slider.roundToInt = 1;
    d->PerfSliders.sliders.back()->labelDecimals = 0;
    d->PerfSliders.MakeSlider(*form, "Threshold (Nb Rows in Millions)", d->ThresholdMillions, {1.0f, 250.0f}, "15");

    // The status is read once, here. Signing in or out while the page is open neither adds nor
    // removes the section, and DrawSettingsPPG goes by ServerSection alone.
    if (ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn) {
        d->ServerSection = true;
        AddSectionHeader(*form, "Server", 0xE4E4E4);
        UILib::AddSpacer(*form, 9.0f);
        UILib::UIFormLabeledCollapserCheckBox* limit = UILib::AddLabeledCollapserCheckBox(
            *form, d->LimitEnabled, d->LimitToggled, 16.0f, "Limit Server Preview Records");
        limit->placement = UILib::UIFormLabeledItem::LabelRight;
        limit->label.align = {0.0f, 0.5f};
        limit->marginLeftText = limit->marginRightText = "15";
        limit->inner.marginRightText = "10";
        UILib::AddSpacer(*form, 9.0f);
        auto* input = static_cast<UILib::UIFormLabeledTextInput*>(
            d->LimitInput.MakeInput(*form, d->LimitText, "Limit Size:", "15"));
        StyleNumberInput(*input);
        // An edit that STR_IsNum refuses is replaced by the text before it.
        d->LimitInput.textFunc = [](std::string& previous, std::string& edited) {
            if (!SLib::STR_IsNum(edited))
                edited = previous;
            return true;
        };
        limit->inner.AddItem(input);
    }
}

void DrawSettingsPPG(PropertyPage& page, float, float)
{
    SettingsPPGData* d = SettingsData(page);
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!d || !hub)
        return;

    if (d->ButtonGrid) {
        const int buttons = static_cast<int>(d->ButtonStates.size());
        const int columns = SettingsButtonColumns(page.size.x, d->ButtonMinSize.x, buttons);
        if (d->ButtonGrid->columns != columns) {
            d->ButtonGrid->columns = columns;
            // Rounds up so that a part-filled row still counts: 5 buttons in 2 columns need 3
            // rows.
            d->ButtonGrid->rows = (buttons + columns - 1) / columns;
            if (page.form)
                page.form->RequestUpdate();
        }
        d->ButtonGrid->minDim = {d->ButtonMinSize.x, d->ButtonGrid->GetAutoDim().y};
    }

    d->FrameCount += 1.0f;
    const auto now = std::chrono::system_clock::now();
    const double elapsed = std::chrono::duration<double>(now - d->FpsStart).count();
    // Averages over slightly more than 0.05 seconds instead of timing single frames: 4 frames in
    // 0.0625 seconds show as 64.000000.
    if (elapsed > 0.05) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(d->FrameCount) / elapsed);
        if (d->FpsText)
            d->FpsText->text = text;
        d->FpsStart = now;
        d->FrameCount = 0.0f;
    }

    // The checks below read fields tied to the form's items, so they follow the drawing.
    DrawPageForm(page, "SettingsPPG");

    if (d->ButtonStates[0]) {
        // Closing happens at the end of the frame; the data stays until then.
        if (PPGManager* manager = PPGM())
            manager->RemovePPG(page.index);
        OpenTaskManagerPPG();
        return;
    }

    bool zoomChanged = false;
    if (d->ZoomSliders.CheckEvents(page, zoomChanged, "Zoom Scale", -1))
        return;
    // Waits for the mouse button to be up, so a whole drag changes the UI scale once, at its final
    // zoom.
    if (d->Zoom != d->PrevZoom && !UILib::MouseDown()) {
        hub->UIScale = ZoomToUIScale(d->Zoom);
        d->PrevZoom = d->Zoom;
    }

    // Calls SetPagePoll only on a change. PrevForceUpdate therefore tells whether the poller is
    // on, which ExitSettingsPPG relies on.
    if (d->ForceUpdate != d->PrevForceUpdate) {
        SetPagePoll(kSettingsPoll, d->ForceUpdate);
        d->PrevForceUpdate = d->ForceUpdate;
    }

    if (d->FilterEditFlag && *d->FilterEditFlag != d->FilterEditing) {
        // FilterEditing still holds the last frame's state here, so true means the box has just
        // lost focus. Until then typing leaves the hub's value alone.
        if (d->FilterEditing)
            ApplyFilterChars(d->FilterText, hub->FilterUIMaxChars);
        d->FilterEditing = *d->FilterEditFlag;
    }

    bool perfChanged = false;
    const bool perfEvent = d->PerfSliders.CheckEvents(page, perfChanged, "", -1);
    // Also runs on every frame without a slider event, which is when a slider left at 0 is lifted
    // to 1. It is skipped only while an event is reported without a change.
    if (!perfEvent || perfChanged)
        ApplyAggregateSettings(d->NbThreads, d->ThresholdMillions, hub->NbThreads, hub->RowThreshold);

    if (d->ServerSection) {
        bool edited = false;
        d->LimitInput.CheckEvents(page, edited);
        // Must be worked out before PrevLimitEnabled is overwritten on the next line.
        const bool toggled = d->LimitEnabled != d->PrevLimitEnabled;
        d->PrevLimitEnabled = d->LimitEnabled;
        // The file is written only on an edit or a toggle, not on every frame.
        if (edited || toggled) {
            hub->UserSettings.ServerDefaultLimit = PreviewLimit(d->LimitEnabled, d->LimitText);
            hub->UserSettings.WriteToDisk(hub->VersionFolder);
        }
    }
}

int UpdateSettingsPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message != "Close")
        return 0;
    // Pages opened as children of this one are closed along with it.
    if (PPGManager* manager = PPGM())
        for (int child : page.children)
            manager->RemovePPG(child);
    return 1;
}

void ExitSettingsPPG(PropertyPage& page)
{
    // The form goes first because its items are tied to fields of the data deleted below.
    page.DeletePPGForm();
    if (SettingsPPGData* d = SettingsData(page)) {
        // The page reopens with Force update unchecked: a poller left behind
        // would keep the window drawing with no way to stop it.
        if (d->PrevForceUpdate)
            SetPagePoll(kSettingsPoll, false);
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
