#include "pages/chart/TickKeyFramePages.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

const char* const kTickDisplayPage = "Tick Display Data";
const char* const kTickBoundsPage = "Tick Bounds Data";
const char* const kTickDisplayFocus = "TickDisplayDataPPG";
const char* const kTickBoundsFocus = "TickBoundsDataPPG";
constexpr float kTickPageWidth = 220.0f;
constexpr float kTickPageHeight = 155.0f;

// At least one digit besides the sign and the point: "-." and "+." are no number.
bool IsTickPageNumber(const std::string& text)
{
    if (!SLib::STR_IsNum(text))
        return false;
    for (char c : text)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

// The number a validated text stands for; false past the range of a double.
bool ReadTickPageDouble(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// The frame a validated, rounded frame text stands for; false past 64 bits.
bool ReadTickPageFrame(const std::string& text, unsigned long& frame)
{
    std::string digits = text;
    if (!digits.empty() && digits.back() == '.')
        digits.pop_back(); // "7." is 7
    if (digits.empty() || digits[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
    if (end == digits.c_str() || *end != '\0' || errno == ERANGE || v > static_cast<unsigned long long>(~0UL))
        return false;
    frame = static_cast<unsigned long>(v);
    return true;
}

// Beside the mouse: right of it, or left when the page would reach the
// window's right edge; at its height, or above it near the bottom.
glm::vec2 TickPagePosition()
{
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const glm::vec2 window = PageWindowSize();
    glm::vec2 at = mouse;
    at.x = mouse.x + 20.0f + kTickPageWidth < window.x ? mouse.x + 20.0f : mouse.x - 240.0f;
    if (mouse.y + kTickPageHeight >= window.y)
        at.y = mouse.y - kTickPageHeight;
    return at;
}

// The edit copy a page's data points at.
TickDisplayData* CopyOf(const TickDisplayDataPPGData& d) { return d.Display; }
std::vector<double>* CopyOf(const TickBoundsDataPPGData& d) { return d.Bounds; }
void SetCopy(TickDisplayDataPPGData& d, TickDisplayData* copy) { d.Display = copy; }
void SetCopy(TickBoundsDataPPGData& d, std::vector<double>* copy) { d.Bounds = copy; }

// Whether an open page of that name already edits through these pointers.
template <class Data, class Copy>
bool TickPageIsOpenFor(const char* name, unsigned long* frame, Copy* copy, int* status)
{
    std::vector<PropertyPage>* pages = PPGs();
    if (!pages)
        return false;
    for (int i : GetPpgIndexes(name)) {
        PropertyPage& page = (*pages)[static_cast<size_t>(i)];
        const auto* d = TopPageData<Data>(page);
        if (!page.closing && d && d->Frame == frame && d->Status == status && CopyOf(*d) == copy)
            return true;
    }
    return false;
}

PropertyPage* AddTickPage(const char* name)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return nullptr;
    return &manager->AddPPG(name, true, TickPagePosition(), {kTickPageWidth, kTickPageHeight});
}

void StyleTickInput(UILib::UIFormItem* item, const char* labelWidth)
{
    auto* labeled = static_cast<UILib::UIFormLabeledTextInput*>(item);
    labeled->label.widthText = labelWidth;
    labeled->label.format.fontIndex = BaseFontB();
    labeled->label.format.textColour = 0x7AAECE;
}

// The three labelled inputs, each followed by a 9-pixel spacer, and the
// centred "Delete Keyframe" button.
void BuildTickForm(PropertyPage& page, const char* labelWidth, LabeledTextInput* inputs[3], std::string* texts[3],
                   const char* const labels[3], bool& deletePressed)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "10";
    for (int k = 0; k < 3; ++k) {
        StyleTickInput(inputs[k]->MakeInput(*form, *texts[k], labels[k], ""), labelWidth);
        inputs[k]->textFunc = k == 0 ? &ValidateFrame : &ValidateUnit;
        UILib::AddSpacer(*form, 9.0f);
    }
    UILib::UIForm* row = form->AddForm(1);
    row->heightText = "22";
    UILib::AddSpacer(*row, 0.0f)->fillWeight = 1.0f;
    UILib::UIFormTextButton* button = UILib::AddTextButton(*row, deletePressed, "Delete Keyframe");
    button->heightText = "22";
    button->paddingLeftText = button->paddingRightText = "10";
    button->cornerRadius = 3.0f;
    button->corners = "1111";
    button->format.fontIndex = BaseFont();
    button->format.textColour = 0x228BC5;
    button->format.outlineColour = 0x228BC5;
    button->format.outlineWidth = 1.0f;
    button->format.fillColour = 0xFFFFFF;
    button->hoverFormat.fillColour = 0xE9F4FA;
    button->pressedFormat.fillColour = 0xB2D7EB;
    UILib::AddSpacer(*row, 0.0f)->fillWeight = 1.0f;
}

// Shows a value written from outside in an input: its text and the text the
// input takes as accepted, so leaving the input unedited changes nothing.
void ShowTickText(LabeledTextInput& input, std::string& text, std::string shown)
{
    text = std::move(shown);
    input.accepted = text;
}

// A frame without tick sets gets one of zeros with one weight; true when it had none.
bool PadTickFrame(TickDisplayData& ticks)
{
    if (!ticks.Data.empty())
        return false;
    ticks.Data.assign(1, TickData{});
    ticks.Weight.resize(1, 1.0);
    return true;
}

void CloseTickPage(PropertyPage& page)
{
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

int UpdateTickPage(PropertyPage& page, const std::string& message, const std::vector<std::string>& args)
{
    if (args.empty() || message != "DispatchSheetSelection")
        return 0;
    CloseTickPage(page);
    return 1;
}

struct TickPageHooks {
    PropertyPage::PageHook init;
    PropertyPage::DrawHook draw;
    PropertyPage::MessageHook update;
    PropertyPage::PageHook exit;
};

template <class Data, class Copy>
void OpenTickPage(const char* name, unsigned long* frame, Copy* copy, int* status, const TickPageHooks& hooks)
{
    if (!frame || !copy || !status || TickPageIsOpenFor<Data>(name, frame, copy, status))
        return;
    PropertyPage* page = AddTickPage(name);
    if (!page)
        return;
    page->InitFunction = hooks.init;
    page->DrawFunction = hooks.draw;
    page->UpdateFunction = hooks.update;
    page->ExitFunction = hooks.exit;
    auto* d = new Data;
    d->Frame = frame;
    SetCopy(*d, copy);
    d->Status = status;
    page->dataStack.push_back(d);
}

// Asks the inputs for events in order (frame, second, third); the first
// that answers ends the checks. An accepted frame is written here, an
// accepted value of the second or third input (1 or 2) through write. A
// press of "Delete Keyframe" counts only when no input answered.
template <class Data>
void CheckTickInputs(PropertyPage& page, Data& d, LabeledTextInput& second, const std::string& secondText,
                     LabeledTextInput& third, const std::string& thirdText,
                     const std::function<void(int, double)>& write)
{
    bool changed = false;
    double value = 0.0;
    if (d.FrameInput.CheckEvents(page, changed)) {
        unsigned long frame = 0;
        if (changed && ReadTickPageFrame(d.FrameText, frame)) {
            *d.Frame = frame;
            *d.Status = 1;
        }
    } else if (second.CheckEvents(page, changed)) {
        if (changed && ReadTickPageDouble(secondText, value)) {
            write(1, value);
            *d.Status = 1;
        }
    } else if (third.CheckEvents(page, changed)) {
        if (changed && ReadTickPageDouble(thirdText, value)) {
            write(2, value);
            *d.Status = 1;
        }
    } else if (d.DeletePressed) {
        *d.Status = 2;
        CloseTickPage(page);
    }
    d.LastFrame = *d.Frame;
}

} // namespace

// ---- Validators ----

bool ValidateFrame(std::string& old, std::string& text)
{
    if (!IsTickPageNumber(text)) {
        text = old;
        return false;
    }
    SLib::STR_DecimalRound(text, 0);
    // A fraction rounded down leaves no digit (".4"); frames count from 0,
    // so a negative frame is the first.
    if (!IsTickPageNumber(text) || text[0] == '-')
        text = "0";
    unsigned long frame = 0;
    if (!ReadTickPageFrame(text, frame)) {
        text = old;
        return false;
    }
    return true;
}

bool ValidateUnit(std::string& old, std::string& text)
{
    double value = 0.0;
    if (!IsTickPageNumber(text) || !ReadTickPageDouble(text, value)) {
        text = old;
        return false;
    }
    return true;
}

// ---- "Tick Display Data" ----

void OpenTickDisplayDataPPG(unsigned long* frame, TickDisplayData* display, int* status)
{
    OpenTickPage<TickDisplayDataPPGData>(kTickDisplayPage, frame, display, status,
                                         {&InitTickDisplayDataPPG, &DrawTickDisplayDataPPG,
                                          &UpdateTickDisplayDataPPG, &ExitTickDisplayDataPPG});
}

void InitTickDisplayDataPPG(PropertyPage& page)
{
    auto* d = TopPageData<TickDisplayDataPPGData>(page);
    if (!d || !d->Frame)
        return;
    d->FrameText = SLib::STR_FromNum(*d->Frame);
    d->LastFrame = *d->Frame;
    TickDisplayData& ticks = *d->Display;
    if (PadTickFrame(ticks)) {
        d->MajorUnitText.clear();
        d->MinorUnitText.clear();
    } else {
        d->MajorUnitText = SLib::STR_FromNum(ticks.Data[0].MajorUnit);
        d->MinorUnitText = SLib::STR_FromNum(ticks.Data[0].MinorUnit);
    }
    LabeledTextInput* inputs[3] = {&d->FrameInput, &d->MajorUnitInput, &d->MinorUnitInput};
    std::string* texts[3] = {&d->FrameText, &d->MajorUnitText, &d->MinorUnitText};
    const char* const labels[3] = {"Frame:", "Major Unit:", "Minor Unit:"};
    BuildTickForm(page, "75", inputs, texts, labels, d->DeletePressed);
}

void DrawTickDisplayDataPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<TickDisplayDataPPGData>(page);
    if (!d || !d->Frame)
        return; // the drawer closed the page and took its pointers back
    PadTickFrame(*d->Display); // the drawer may have put an empty frame in its copy
    if (*d->Frame != d->LastFrame)
        ShowTickText(d->FrameInput, d->FrameText, SLib::STR_FromNum(*d->Frame));
    DrawPageForm(page, kTickDisplayFocus);

    CheckTickInputs(page, *d, d->MajorUnitInput, d->MajorUnitText, d->MinorUnitInput, d->MinorUnitText,
                    [&ticks = d->Display->Data[0]](int input, double value) {
                        if (input == 1) {
                            ticks.MajorStart = 0.0;
                            ticks.MajorUnit = value;
                        } else {
                            ticks.MinorStart = 0.0;
                            ticks.MinorUnit = value;
                        }
                    });
}

int UpdateTickDisplayDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    return UpdateTickPage(page, message, args);
}

void ExitTickDisplayDataPPG(PropertyPage& page) { DeleteFormAndData<TickDisplayDataPPGData>(page); }

// ---- "Tick Bounds Data" ----

void OpenTickBoundsDataPPG(unsigned long* frame, std::vector<double>* bounds, int* status)
{
    OpenTickPage<TickBoundsDataPPGData>(kTickBoundsPage, frame, bounds, status,
                                        {&InitTickBoundsDataPPG, &DrawTickBoundsDataPPG, &UpdateTickBoundsDataPPG,
                                         &ExitTickBoundsDataPPG});
}

void InitTickBoundsDataPPG(PropertyPage& page)
{
    auto* d = TopPageData<TickBoundsDataPPGData>(page);
    if (!d || !d->Frame)
        return;
    d->FrameText = SLib::STR_FromNum(*d->Frame);
    d->LastFrame = *d->Frame;
    std::vector<double>& bounds = *d->Bounds;
    if (bounds.size() < 2)
        bounds.resize(2, 0.0);
    d->UpperBoundText = SLib::STR_FromNum(bounds[1], 6);
    d->LowerBoundText = SLib::STR_FromNum(bounds[0], 6);
    d->ShownBounds = {bounds[0], bounds[1]};
    LabeledTextInput* inputs[3] = {&d->FrameInput, &d->UpperBoundInput, &d->LowerBoundInput};
    std::string* texts[3] = {&d->FrameText, &d->UpperBoundText, &d->LowerBoundText};
    const char* const labels[3] = {"Frame:", "Upper Bound:", "Lower Bound:"};
    BuildTickForm(page, "85", inputs, texts, labels, d->DeletePressed);
}

namespace {

// A bound changed from outside; a NaN shown once stays shown.
bool BoundDiffers(double value, double shown)
{
    if (std::isnan(value) || std::isnan(shown))
        return std::isnan(value) != std::isnan(shown);
    return value != shown;
}

} // namespace

void DrawTickBoundsDataPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<TickBoundsDataPPGData>(page);
    if (!d || !d->Frame)
        return; // the drawer closed the page and took its pointers back
    std::vector<double>& bounds = *d->Bounds;
    if (bounds.size() < 2)
        bounds.resize(2, 0.0); // the drawer cut its copy: pad it again
    if (*d->Frame != d->LastFrame)
        ShowTickText(d->FrameInput, d->FrameText, SLib::STR_FromNum(*d->Frame));
    if (BoundDiffers(bounds[1], d->ShownBounds[1])) {
        ShowTickText(d->UpperBoundInput, d->UpperBoundText, SLib::STR_FromNum(bounds[1], 6));
        d->ShownBounds[1] = bounds[1];
    }
    if (BoundDiffers(bounds[0], d->ShownBounds[0])) {
        ShowTickText(d->LowerBoundInput, d->LowerBoundText, SLib::STR_FromNum(bounds[0], 6));
        d->ShownBounds[0] = bounds[0];
    }
    DrawPageForm(page, kTickBoundsFocus);

    CheckTickInputs(page, *d, d->UpperBoundInput, d->UpperBoundText, d->LowerBoundInput, d->LowerBoundText,
                    [&](int input, double value) {
                        const size_t k = input == 1 ? 1 : 0; // the upper bound is element 1
                        bounds[k] = d->ShownBounds[k] = value;
                    });
}

int UpdateTickBoundsDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    return UpdateTickPage(page, message, args);
}

void ExitTickBoundsDataPPG(PropertyPage& page) { DeleteFormAndData<TickBoundsDataPPGData>(page); }

// ---- Closing from the drawer ----

void CloseTickKeyFramePagesFor(const int* status)
{
    std::vector<PropertyPage>* pages = PPGs();
    PPGManager* manager = PPGM();
    if (!pages || !manager || !status)
        return;
    for (PropertyPage& page : *pages) {
        if (page.name == kTickDisplayPage) {
            auto* d = TopPageData<TickDisplayDataPPGData>(page);
            if (!d || d->Status != status)
                continue;
            d->Frame = nullptr;
            d->Display = nullptr;
            d->Status = nullptr;
        } else if (page.name == kTickBoundsPage) {
            auto* d = TopPageData<TickBoundsDataPPGData>(page);
            if (!d || d->Status != status)
                continue;
            d->Frame = nullptr;
            d->Bounds = nullptr;
            d->Status = nullptr;
        } else {
            continue;
        }
        manager->RemovePPG(page.index);
    }
}

} // namespace Blocks
