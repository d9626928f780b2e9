// Paragraph and text-map form inputs: focus, keys, the wheel and drawing.
#include "ui/forms/UIFormMapInputs.h"

#include "ui/context/InputStateData.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace UILib {

// The map starts with an inverted rectangle, minimum above maximum, which contains no point.
// Drawing supplies the real one.
UIFormMapInputBase::UIFormMapInputBase(int k, UITextMap::ModeType mode, const std::string& text)
    : UIFormItem(k), format(UIFormInputLook()), focusFormat(UIFormInputFocusLook()),
      map(mode, text, UITextFormat{}, ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX))
{
    // Focus is switched by this item, which sets its own flag and the map's together.
    map.autoFocus = false;
}

bool UIFormMapInputBase::SetFocus(bool f, int, bool)
{
    // The result is the focus state after the call, not whether it succeeded. A locked input keeps
    // the state it has, whichever way the caller wants to change it.
    if (locked || f == focus)
        return focus;
    focus = f;
    map.SetFocus(f);
    return focus;
}

void UIFormMapInputBase::Unfocus()
{
    if (!locked && focus) {
        focus = false;
        map.SetFocus(false);
    }
}

bool UIFormMapInputBase::KeepsKey(int key, bool multiLine) const
{
    // This asks the map's flag, not the item's. Any key not ruled out here or below counts as
    // kept, arrows included.
    if (!map.focused || key == UIFormKeyEscape)
        return false;
    if (key == UIFormKeyEnter || key == UIFormKeyTab || key == UIFormKeyPadEnter)
        return multiLine;
    return true;
}

bool UIFormMapInputBase::ScrollChange(float x, float y, float amount)
{
    // Without an input state, or with the mouse off the visible content, the wheel is left for
    // others to handle.
    if (!UILibIS || !VecInBBClip(GetGlobalMousePos(), GetContentRect(x, y)))
        return false;
    UILibIS->wheel = amount;
    return true;
}

void UIFormMapInputBase::DrawInput(float x, float y, bool blocked, void (UIFormMapInputBase::*leave)())
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const glm::vec2 mouse = GetGlobalMousePos();
    const ImRect field = GetContentRect(x, y);
    ImRect c = field;
    // The text starts 5 pixels in and is 5 narrower, so the right edges meet: content from 10 to
    // 210 gives text from 15 to 210.
    const ImRect t = GetBB(c.Min.x + 5.0f, c.Min.y, c.GetWidth() - 5.0f, c.GetHeight());
    const BoxFormat look = UIFormDrawInputBox(c, focus, format, focusFormat, cornerRadius, corners);
    UIFormDrawInputText(map, textFormat, look, t, c);
    // The press is tested against field, the untouched content rectangle, and not against c, which
    // has been handed to the drawing calls.
    const bool inside = VecInBBClip(mouse, field);
    // A left press inside ends in this branch even when blocked or locked, so it then neither
    // gives focus nor calls leave. Middle and right presses call leave wherever the mouse is.
    if (MouseDown() && DragStart() && inside) {
        if (!blocked && !locked && !focus) {
            focus = true;
            map.SetFocus(true);
        }
    } else if ((MouseDown() && DragStart()) || MiddleDragStart() || RightDragStart()) {
        (this->*leave)();
    }
}

// ---- Paragraph -----------------------------------------------------------------------------

UIFormParagraphInput::UIFormParagraphInput(const std::string& text, bool readOnly, UITextWrap wrap)
    : UIFormMapInputBase(UIFormKindParagraphInput, readOnly ? UITextMap::ModeReadOnly : UITextMap::ModeEdit, text)
{
    textFormat.wrap = wrap;
}

void UIFormParagraphInput::Draw(float x, float y, bool blocked)
{
    // Set again on every draw, so another alignment stored in textFormat does not last.
    textFormat.alignX = 0.0f;
    textFormat.alignY = 0.0f;
    DrawInput(x, y, blocked, &UIFormParagraphInput::Unfocus);
}

glm::vec2 UIFormParagraphInput::GetAutoDim()
{
    // A fixed content size of 100 by 20 that ignores the text; a larger box needs a size text, a
    // weight or a minimum.
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, 100.0f),
            GetTotalWithPadding(paddingTopText, paddingBottomText, 20.0f)};
}

bool UIFormParagraphInput::EnterKeyFocus()
{
    // In an editable paragraph Enter is a line break and focus stays; only a read-only one is left
    // with it.
    if (map.mode == UITextMap::ModeReadOnly)
        Unfocus();
    return focus;
}

bool UIFormParagraphInput::EscKeyFocus()
{
    Unfocus();
    return focus;
}

// ---- Text-map input ------------------------------------------------------------------------

UIFormTextMapInput::UIFormTextMapInput(std::string& text, UITextMap::ModeType mode)
    : UIFormMapInputBase(UIFormKindTextMapInput, mode, text), boundText(&text)
{
    if (mode == UITextMap::ModeSingleLine || mode == UITextMap::ModeLabel)
        textFormat.alignY = 0.5f;
}

void UIFormTextMapInput::Draw(float x, float y, bool blocked)
{
    // The cast to a base member pointer is valid because DrawInput calls it on this same object,
    // which is a UIFormTextMapInput.
    DrawInput(x, y, blocked, static_cast<void (UIFormMapInputBase::*)()>(&UIFormTextMapInput::Commit));
}

glm::vec2 UIFormTextMapInput::GetAutoDim()
{
    const BoxFormat look = focus ? GetBoxFormat(focusFormat, format) : format;
    // Entry 0 is written next, so the list must have at least one font.
    if (textFormat.fonts.empty())
        textFormat.fonts.emplace_back();
    textFormat.fonts[0] = UIFontData{look.fontIndex, look.fontScale, uint32_t(look.textColour)};
    map.UpdateFormat(textFormat);
    const ImRect c = GetContentRect(0.0f, 0.0f);
    // The same 5 pixel inset as in DrawInput, so lines break here as they do on screen. Format and
    // rectangle must both be set before textWidth and textHeight are read.
    map.UpdateRect(GetBB(c.Min.x + 5.0f, c.Min.y, c.GetWidth() - 5.0f, c.GetHeight()));
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, map.textWidth),
            GetTotalWithPadding(paddingTopText, paddingBottomText, map.textHeight)};
}

bool UIFormTextMapInput::EnterKeyFocus()
{
    if (MultiLine())
        return focus;
    Unfocus();
    *boundText = map.GetText();
    return focus;
}

bool UIFormTextMapInput::EscKeyFocus()
{
    // Without focus there is no edit to end, and neither the map nor the bound string is touched.
    if (!focus)
        return false;
    Unfocus();
    if (MultiLine())
        *boundText = map.GetText();
    else
        map.Set(*boundText);
    return focus;
}

} // namespace UILib
