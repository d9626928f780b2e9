// The Select Color page.
#include "pages/frame/SelectColorPage.h"

#include <algorithm>
#include <cctype>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// The cast is unchecked, so this is only for pages whose top data entry is a SelectColorPPGData,
// as AddPage pushes it. An empty stack gives null.
SelectColorPPGData* SelectColorData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<SelectColorPPGData*>(page.dataStack.back());
}

// Needed whenever the colour was set by something other than the selector, which keeps its own
// hue, saturation and value. A null colour leaves them unchanged.
void SetSelectorFromColour(SelectColorPPGData& d)
{
    if (d.color)
        UILib::IntToHSV(static_cast<unsigned>(*d.color), d.selector.hue, d.selector.saturation, d.selector.value);
}

// The open page already editing this colour, re-targeted and raised.
PropertyPage* Retarget(int* color, const std::string& subjectText, int subjectNumber)
{
    // Both callers have already checked that the manager exists.
    PPGManager* manager = PPGM();
    for (int i : GetPpgIndexes("Select Color")) {
        PropertyPage& page = manager->Pages()[size_t(i)];
        SelectColorPPGData* d = SelectColorData(page);
        // Pages are matched by the address they edit, not by the colour value, so two items that
        // are both white still get a page each.
        if (!d || d->color != color)
            continue;
        page.nameSuffix = subjectText;
        page.subjectIndex = subjectNumber;
        // The colour may have changed since the page was opened, so the selector is read from it
        // again.
        SetSelectorFromColour(*d);
        manager->MovePPGToTop(i);
        return &page;
    }
    return nullptr;
}

// Fits the wanted box into the window and sets up the page. The result points at an entry of the
// manager's pages, so use it before another page is added, and keep the index for longer use.
PropertyPage* AddPage(glm::vec2 pos, float height, int* color, float* alpha, const std::string& subjectText,
                      int subjectNumber)
{
    const glm::vec2 window = PageWindowSize();
    const ImRect box = UILib::FitBoxinBB(ImRect(pos.x, pos.y, pos.x + 270.0f, pos.y + height),
                                         ImRect(0, 0, window.x, window.y));
    PropertyPage& page = PPGM()->AddPPG("Select Color", false, {box.Min.x, box.Min.y}, {270.0f, height});
    page.nameSuffix = subjectText;
    page.subjectIndex = subjectNumber;
    // The page owns this object from here on; ExitSelectColorPPG deletes it.
    page.dataStack.push_back(new SelectColorPPGData(color, alpha));
    page.InitFunction = &InitSelectColorPPG;
    page.ExitFunction = &ExitSelectColorPPG;
    page.DrawFunction = &DrawSelectColorPPG;
    page.minSize = {270.0f, height};
    return &page;
}

} // namespace

// The selector is bound to the same colour the page edits. Both codes start equal, so there is a
// code to fall back on if the first edit is rejected.
SelectColorPPGData::SelectColorPPGData(int* colour, float* opacity) : color(colour), alpha(opacity), selector(colour)
{
    SetSelectorFromColour(*this);
    if (color)
        code = lastCode = UILib::IntToHexColor(static_cast<unsigned>(*color));
}

// Turns typed text into six upper-case hex digits, or "INVALID" when another character is among
// them. Short text is filled with zeros on the right and long text is cut: "#ff8" becomes "FF8000"
// and "0x12345678" becomes "123456". Empty text gives "000000", while "red" fails on its R.
std::string FormatStringToHex(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // The prefix has to go before the resize, or it would take up some of the six digits.
    if (text.rfind("0X", 0) == 0)
        text.erase(0, 2);
    else if (text.rfind("#", 0) == 0)
        text.erase(0, 1);
    text.resize(6, '0');
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return "INVALID";
    return text;
}

// Opens the page near the mouse with no opener to watch, so the caller must keep color and alpha
// alive while the page is open. Returns null without a manager or a colour.
PropertyPage* OpenSelectColorPPG(int* color, float* alpha, const std::string& subjectText, int subjectNumber)
{
    if (!PPGM() || !color)
        return nullptr;
    if (PropertyPage* open = Retarget(color, subjectText, subjectNumber))
        return open;
    // The transparency slider and its text take the extra 45 pixels.
    const float height = alpha ? 225.0f : 180.0f;
    const glm::vec2 mouse = UILib::UILibIS ? UILib::GetGlobalMousePos() : glm::vec2{0.0f, 0.0f};
    return AddPage({mouse.x + 10.0f, std::max(61.0f, mouse.y + 5.0f)}, height, color, alpha, subjectText,
                   subjectNumber);
}

// Opens the page beside its parent and lists it as the parent's child, which ties its life to that
// page.
PropertyPage* OpenSelectColorPPG(PropertyPage& parent, int* color, float* alpha, const std::string& subjectText,
                                 int subjectNumber)
{
    if (!PPGM() || !color)
        return nullptr;
    parent.pinned = true;
    if (PropertyPage* open = Retarget(color, subjectText, subjectNumber))
        return open;
    // Adding a page can move the entries of the pages vector and leave parent dangling, so its
    // index is saved first and parent is not used after AddPage.
    const int parentIndex = parent.index;
    const float height = alpha ? 225.0f : 180.0f;
    const glm::vec2 window = PageWindowSize();
    const glm::vec2 mouse = UILib::UILibIS ? UILib::GetGlobalMousePos() : glm::vec2{0.0f, 0.0f};
    // The page goes on the side with more room. In a window 1000 wide, a parent at x 100 and 300
    // wide has its centre at 250, so the page opens at 410; at x 600 the centre is 750 and the
    // page opens at 320.
    const float x = 0.5f * window.x > parent.pos.x + 0.5f * parent.size.x ? parent.pos.x + parent.size.x + 10.0f
                                                                          : parent.pos.x - 10.0f - 270.0f;
    PropertyPage* page =
        AddPage({x, std::max(61.0f, mouse.y - height / 2)}, height, color, alpha, subjectText, subjectNumber);
    // Makes DrawSelectColorPPG check for an opener every frame. The entry in children below has to
    // be there by then, or the page would close itself at its first draw.
    SelectColorData(*page)->hasParent = true;
    std::vector<PropertyPage>& pages = PPGM()->Pages();
    const int childIndex = page->index;
    if (parentIndex >= 0 && parentIndex < static_cast<int>(pages.size()))
        pages[size_t(parentIndex)].children.push_back(childIndex);
    return &pages[size_t(childIndex)];
}

// Builds the form from the top down: the optional transparency slider, the selector, then the row
// with preview, code input and picker button. The items work on members of the data object, so
// that object has to outlive the form.
void InitSelectColorPPG(PropertyPage& page)
{
    SelectColorPPGData* d = SelectColorData(page);
    if (!d)
        return;
    const int baseFont = BaseFont(), codeFont = GetCodeFont(""), tabFont = GetGeneralFont("tab");
    UILib::UIForm* form = page.MakeNewForm(2);
    if (d->alpha) {
        UILib::AddSpacer(*form, 9.0f);
        d->alphaSlider = UILib::AddLabeledSlider(*form, *d->alpha, d->alphaLock, d->alphaChanged, {0.0f, 1.0f});
        d->alphaSlider->marginLeftText = d->alphaSlider->marginRightText = "9";
        UILib::UIFormText* text = UILib::AddText(*form, "Transparency");
        text->format.fontIndex = tabFont;
        text->format.textColour = 0x7AAECE;
        text->marginBottomText = "2";
        text->marginLeftText = text->marginRightText = "9";
        UILib::AddSpacer(*form, 9.0f);
    }
    form->AddCustomItem(&d->selector);
    // The selector takes the height the other items leave, so it grows with the page.
    d->selector.fillWeight = 1.0f;
    d->selector.marginLeftText = d->selector.marginRightText = d->selector.marginBottomText = "1";

    UILib::UIForm* row = form->AddForm(1);
    row->heightText = "20";
    UILib::AddSpacer(*row, 7.0f);
    UILib::UIFormText* label = UILib::AddText(*row, "Color:");
    label->format.fontIndex = baseFont;
    label->align = {0.0f, 0.5f};
    d->preview = UILib::AddRectangle(*row, "16", "16");
    d->preview->fillColour = d->color ? *d->color : 0xFFFFFF;
    d->preview->outlineWidth = 1.0f;
    d->preview->outlineColour = 0xD3D2D1;
    d->preview->marginLeftText = "3";
    d->preview->marginTopText = d->preview->marginBottomText = "2";
    UILib::AddSpacer(*row, 20.0f);
    UILib::UIFormLabeledTextInput* code = UILib::AddLabeledTextInput(*row, d->code, "Code:");
    code->label.format.fontIndex = baseFont;
    code->label.align = {0.0f, 0.5f};
    UILib::UIFormTextInput& input = code->inner;
    input.widthText = "55";
    input.marginLeftText = "3";
    input.marginTopText = input.marginBottomText = "1";
    input.textFormat.alignX = 0.0f;
    input.textFormat.alignY = 0.5f;
    input.format.fontIndex = baseFont;
    input.format.outlineColour = 0xABABAB;
    input.format.fillColour = 0xFFFFFF;
    input.focusFormat.fontIndex = codeFont;
    input.focusFormat.outlineColour = 0x2BA9E0;
    d->codeInput = &input;
    // Starts from the input's present state so that the first frame isn't taken for the end of an
    // edit.
    d->wasEditing = input.focus;
    UILib::AddSpacer(*row, std::string());
    const int icons = AppCore::ADIO ? AppCore::ADIO->IconTexture : -1;
    const glm::vec2 atlas = AppCore::ADIO ? glm::vec2{AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]}
                                          : glm::vec2{2000.0f, 1200.0f};
    UILib::UIFormImageButton* dropper = UILib::AddImageButton(*row, d->pickerPressed, icons, atlas, {94, 485, 40, 40});
    dropper->imageOnTop = 1;
    dropper->image.scale = 0.5f;
    dropper->marginLeftText = dropper->marginRightText = "5";
    dropper->marginTopText = dropper->marginBottomText = "1";
    dropper->format.outlineWidth = 0.0f;
    dropper->format.fillColour = 0xFFFFFF;
    dropper->hoverFormat.fillColour = 0xEDEDED;
    dropper->pressedFormat.fillColour = 0xD9D9D9;
}

namespace {

// A child colour page whose opener no longer lists it: the pointers it
// writes through may belong to a page that is gone.
bool Orphaned(const PropertyPage& page)
{
    // A page that is closing doesn't count as an opener, even if it still lists this one.
    PPGManager* manager = PPGM();
    for (const PropertyPage& other : manager->Pages())
        if (!other.closing && &other != &page &&
            std::find(other.children.begin(), other.children.end(), page.index) != other.children.end())
            return false;
    return true;
}

} // namespace

// Draws the form, then works out from focus and selector state what changed and reports it through
// one of the two callbacks.
void DrawSelectColorPPG(PropertyPage& page, float, float)
{
    SelectColorPPGData* d = SelectColorData(page);
    if (!d)
        return;
    if (!d->color || (d->hasParent && Orphaned(page))) {
        // Both pointers are cleared before the removal, so neither the page nor its selector can
        // write to a colour that may be gone.
        d->color = nullptr;
        d->selector.target = nullptr;
        PPGM()->RemovePPG(page.index);
        return;
    }
    if (d->preview)
        d->preview->fillColour = *d->color;
    DrawPageForm(page, "SelectColorPPG");
    // Focus is read after the form was drawn, because drawing handles the input. While the user
    // types, the colour stays as it is.
    const bool editing = d->codeInput && d->codeInput->focus;
    if (!editing) {
        // True only in the first frame after the input lost focus, when the typed code is judged
        // once.
        if (d->wasEditing) {
            const std::string hex = FormatStringToHex(d->code);
            if (hex == "INVALID") {
                *d->color = UILib::HexToInt(d->lastCode);
                std::string upper = d->lastCode;
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return char(std::toupper(c)); });
                d->code = upper;
            } else if (const int value = UILib::HexToInt(hex); value != *d->color) {
                *d->color = value;
                // Writes the code back in its full form and moves the selector to the typed
                // colour. An equal value skips this and reports no change.
                d->code = UILib::IntToHexColor(static_cast<unsigned>(value));
                SetSelectorFromColour(*d);
                d->changeKind = 2;
            }
        } else {
            // Saved only outside an edit, so during one it still holds the code from before the
            // typing began.
            d->lastCode = d->code;
            if (d->selector.svDragging || d->selector.hueDragging) {
                d->code = UILib::IntToHexColor(static_cast<unsigned>(*d->color));
                // The kind tells the callback where the change came from: 1 while a selector drag
                // is going on, 2 for a typed code, 3 when svState or hueState is 2.
                d->changeKind = 1;
            } else if (d->selector.svState == 2 || d->selector.hueState == 2) {
                d->changeKind = 3;
            }
        }
    }
    // Has to come after the checks above, which compare the previous frame with this one.
    d->wasEditing = d->codeInput && d->codeInput->focus;
    if (d->pickerPressed) {
        if (FocusManager* focus = FM())
            focus->SetFocus(47, "ColorPicker");
    }
    if (d->changeKind > 0) {
        if (d->changeFunction)
            d->changeFunction(d->changeKind);
        // Cleared after the call so that a change is reported once; in frames without one,
        // noChangeFunction runs instead if it is set.
        d->changeKind = 0;
    } else if (d->noChangeFunction) {
        d->noChangeFunction();
    }
}

void ExitSelectColorPPG(PropertyPage& page)
{
    // The form goes first because its items refer to members of the data deleted below.
    page.DeletePPGForm();
    if (page.dataStack.empty())
        return;
    delete SelectColorData(page);
    // Popping the entry keeps a second call from deleting the same object again.
    page.dataStack.pop_back();
}

} // namespace Blocks
