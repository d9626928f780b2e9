// The Edit Slider page.
#include "pages/frame/EditSliderPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"

namespace Blocks {

namespace {

// Offers a small page where a slider's value, minimum and maximum can be typed as numbers. The
// opener passes pointers to the three floats, and the page data keeps them beside one text per
// input. The draw function does the transfer both ways: an input without focus shows the current
// number, and one that loses focus has its text parsed and written through the pointer. The page
// does not own the floats or flags, so they must outlive it.
EditSliderPPGData* EditSliderData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<EditSliderPPGData*>(page.dataStack.back());
}

// A typed number that fits a finite 32-bit float.
bool ReadFloat(const std::string& text, float& out)
{
    if (text.empty() || !SLib::STR_IsNum(text))
        return false;
    const double d = std::strtod(text.c_str(), nullptr);
    // Converting a double beyond the float range is undefined, so a number such as 1e39 is refused
    // although it is finite as a double. On failure out stays untouched.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return true;
}

} // namespace

EditSliderPPGData::EditSliderPPGData(float* value, float* minimum, float* maximum, bool* changedFlag,
                                     int* numberTargetOut)
    : targets{value, minimum, maximum}, changed(changedFlag), numberTarget(numberTargetOut)
{
    // A null target still adds an empty text, which keeps texts and targets on the same index.
    for (float* t : targets)
        texts.push_back(t ? SLib::STR_FromNum(*t) : std::string());
}

PropertyPage* OpenEditSliderPPG(std::string titleSuffix, int parentIndex, int number, float areaWidth,
                                float areaHeight, float* value, float* minimum, float* maximum, bool* changed,
                                int* numberTarget)
{
    PPGManager* manager = PPGM();
    if (!manager || parentIndex < 0 || parentIndex >= static_cast<int>(manager->Pages().size()))
        return nullptr;
    for (int i : GetPpgIndexes("Edit Slider"))
        if (manager->Pages()[size_t(i)].nameSuffix == titleSuffix)
            manager->RemovePPG(i);
    // The name is copied before the new page is opened, because opening may move the page list.
    const std::string parentName = manager->Pages()[size_t(parentIndex)].name;
    const float hintY = UILib::UILibIS ? UILib::GetGlobalMousePos().y - 90.0f : -1.0f;
    PropertyPage* page = OpenSubPPG(manager->Pages()[size_t(parentIndex)], "Edit Slider", {200.0f, 85.0f}, number,
                                    areaWidth, areaHeight, {-1.0f, hintY});
    if (!page)
        return nullptr;
    page->dataStack.push_back(new EditSliderPPGData(value, minimum, maximum, changed, numberTarget));
    page->InitFunction = &InitEditSliderPPG;
    page->ExitFunction = &ExitEditSliderPPG;
    page->DrawFunction = &DrawEditSliderPPG;
    page->minSize = {100.0f, 50.0f};
    page->nameSuffix = std::move(titleSuffix);
    page->subjectIndex = number;
    page->subject = parentName;
    return page;
}

PropertyPage* OpenEditSliderPPG(PropertyPage& parent, std::string titleSuffix, int number, float areaWidth,
                                float areaHeight, UILib::UIFormLabeledSlider* slider)
{
    if (!slider)
        return nullptr;
    UILib::UIFormSlider& s = slider->slider;
    // Passing the slider's own changed flag makes a typed value look like a dragged one to the
    // slider's owner.
    return OpenEditSliderPPG(std::move(titleSuffix), parent.index, number, areaWidth, areaHeight, s.value, &s.range.x,
                             &s.range.y, s.changed, nullptr);
}

void InitEditSliderPPG(PropertyPage& page)
{
    EditSliderPPGData* d = EditSliderData(page);
    if (!d)
        return;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "3%";
    for (size_t i = 0; i < 3; ++i) {
        // The input edits d->texts[i] directly, which is where the draw function reads the typed
        // text.
        UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(*form, d->texts[i], d->labels[i]);
        item->label.widthText = "50";
        item->label.format.textColour = 0x7AAECE;
        item->label.format.fontIndex = GetGeneralFont("tab");
        item->label.align = {0.0f, 0.5f};
        UILib::UIFormTextInput& input = item->inner;
        input.fillWeight = 1.0f;
        input.textFormat.alignX = 0.0f;
        input.textFormat.alignY = 0.5f;
        input.marginTopText = input.marginBottomText = "1";
        input.format.outlineColour = 0xABABAB;
        input.format.fillColour = 0xFFFFFF;
        input.format.fontIndex = BaseFont();
        input.focusFormat.outlineColour = 0x2BA9E0;
        input.focusFormat.fontIndex = GetCodeFont("");
        // Keeps the starting focus state and the address of the live flag, so that the draw
        // function can spot a change. The address is valid only while the form exists.
        d->focusShown[i] = input.focus;
        d->focusFlags[i] = &input.focus;
    }
}

void DrawEditSliderPPG(PropertyPage& page, float, float)
{
    EditSliderPPGData* d = EditSliderData(page);
    if (!d)
        return;
    DrawPageForm(page, "EditSliderPPG");
    for (size_t i = 0; i < 3; ++i) {
        if (!d->focusFlags[i] || !d->targets[i])
            continue;
        const bool focus = *d->focusFlags[i];
        // Without a focus change, only an unfocused input is refreshed. Refreshing a focused one
        // would overwrite what the user is typing.
        if (focus == d->focusShown[i]) {
            // The inputs follow the slider while it is dragged.
            if (!focus)
                d->texts[i] = SLib::STR_FromNum(*d->targets[i]);
            continue;
        }
        if (!focus) {
            float typed = 0.0f;
            if (ReadFloat(d->texts[i], typed)) {
                *d->targets[i] = typed;
                // Only the value raises the flag and reports the slider's number; a new minimum or
                // maximum is just stored.
                if (i == 0) {
                    if (d->changed)
                        *d->changed = true;
                    if (d->numberTarget)
                        *d->numberTarget = page.subjectIndex;
                }
            } else {
                // Text that is no usable number is replaced by the current one: for 2.5 the buffer
                // holds "2.500000", which then goes through the zero trimming below.
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(*d->targets[i]));
                d->texts[i] = buffer;
            }
        }
        SLib::STR_NumTrimZeros(d->texts[i], false);
        d->focusShown[i] = focus;
        // One focus change is handled per draw. When focus moves from the first input to the
        // third, the first is stored now; the third still differs from focusShown and is handled
        // on the next draw.
        return;
    }
}

void ExitEditSliderPPG(PropertyPage& page)
{
    // The inputs work on texts inside the page data, so the form is removed first.
    page.DeletePPGForm();
    if (EditSliderPPGData* d = EditSliderData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
