// The form text field: focus, commit and cancel, the password mask and the
// hand-over to the single-line input for external editing.
#include "ui/forms/UIFormInputs.h"

#include "ui/forms/UIFormStatic.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextInput.h"

namespace UILib {

// Runs a one-line field bound to a caller's string, keeping the map's edited text, the bound
// string and lastText in step. Draw copies a changed bound string into the map while unfocused,
// paints box and text, then turns mouse presses into focus changes. EnterKeyFocus and EscKeyFocus
// both leave through SetFocus; outside external mode the first then writes the map's text to the
// bound string and the second reloads the map from it. In external mode the single-line input
// edits the bound string, and Draw starts it or moves it along with the field.
UIFormItem::BoxFormat UIFormDrawInputBox(ImRect& box, bool focused, const UIFormItem::BoxFormat& format,
                                         const UIFormItem::BoxFormat& focusFormat, float cornerRadius,
                                         const std::string& corners)
{
    UIFormItem::BoxFormat look = format;
    if (focused) {
        look = UIFormItem::GetBoxFormat(focusFormat, format);
        box.Min.x -= 1.0f;
        box.Min.y -= 1.0f;
        box.Max.x += 1.0f;
        box.Max.y += 1.0f;
    }
    UIFormDrawBox(box, look.fillColour, look.fillAlpha, look.outlineColour, look.outlineWidth, cornerRadius, corners);
    return look;
}

void UIFormDrawInputText(UITextMap& map, UITextFormat& textFormat, const UIFormItem::BoxFormat& look, ImRect text,
                         const ImRect& clip)
{
    // A format without fonts gets one entry first, so that index 0 exists for the assignment
    // below.
    if (textFormat.fonts.empty())
        textFormat.fonts.emplace_back();
    textFormat.fonts[0] = UIFontData{look.fontIndex, look.fontScale, uint32_t(look.textColour)};
    map.UpdateFormat(textFormat);
    map.Draw(text, clip);
}

// The string is held by address and must outlive the field.
UIFormTextInput::UIFormTextInput(std::string& text)
    : UIFormItem(UIFormKindTextInput), format(UIFormInputLook()), focusFormat(UIFormInputFocusLook()),
      map(UITextMap::ModeSingleLine, text, UITextFormat{}, ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX)),
      boundText(&text), lastText(text)
{
    map.autoFocus = false;
    // These lambdas capture this and read the field's callbacks at call time, so a callback
    // replaced later takes effect without touching the map.
    map.EnterFocus = [this] { return EnterFocus(); };
    map.ExitFocus = [this](bool commit) { return ExitFocus(commit); };
    map.ValidateKey = [this](unsigned& c) { return ValidateKey(c); };
    textFormat.alignY = 0.5f;
}

UIFormTextInput::~UIFormTextInput()
{
    // StartExternal handed over the addresses of this object's callbacks, so an edit on this
    // string must not outlast the field. An edit on another string is left alone.
    if (UILibCTX && UIInputTextGetFocusHandle() == boundText)
        UIInputTextForget(boundText);
}

bool UIFormTextInput::StartExternal(int font, int colour, const ImRect& textRect)
{
    return UIInputTextInitFocus(boundText, textRect, font, colour, InputExternal, itemName, &EnterFocus, &ExitFocus,
                                &ValidateKey);
}

glm::vec2 UIFormTextInput::GetAutoDim()
{
    // Measures the bound string in the unfocused look, so text still being typed into the map does
    // not change the natural size.
    const glm::vec2 d = UIGetTextDim(*boundText, format.fontIndex, format.fontScale);
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, d.x),
            GetTotalWithPadding(paddingTopText, paddingBottomText, d.y)};
}

bool UIFormTextInput::SetFocus(bool f, int, bool commit)
{
    if (locked || f == focus)
        return focus;
    if (External()) {
        // Leaving asks the single-line input only while it still edits this string. If it refuses
        // to exit, the field keeps its focus and nothing below runs.
        if (focus && UIInputTextGetFocusHandle() == boundText && !UIInputTextExitFocus(commit))
            return focus;
    } else {
        map.SetFocus(f);
        // Without a selection the caret goes to the last index of chars, so 6 entries give index
        // 5.
        if (f && map.GetSelection().empty())
            map.SetCarets({int(map.chars.size()) - 1});
    }
    focus = f;
    lastText = *boundText;
    return focus;
}

bool UIFormTextInput::EnterKeyFocus()
{
    // Focus goes first, then the texts are matched. In external mode the bound string is the
    // source and the map follows; otherwise the map is the source. lastText is set either way, so
    // the next Draw does not take the commit for a change by the caller.
    SetFocus(false, 1, false);
    if (External()) {
        map.Set(*boundText);
        lastText = *boundText;
    } else {
        lastText = map.GetText();
        *boundText = lastText;
    }
    return focus;
}

bool UIFormTextInput::EscKeyFocus()
{
    if (!focus)
        return false;
    SetFocus(false, 1, false);
    if (!External()) {
        // The bound string was not touched during the edit, so reloading the map from it drops
        // what was typed.
        map.Set(*boundText);
        lastText = *boundText;
    }
    return focus;
}

bool UIFormTextInput::ProcessKeyDown(int key)
{
    // Escape, Enter, Tab and keypad Enter are left to the form, which turns them into focus
    // operations; while focused, the field consumes the other keys, arrows included.
    return focus && key != UIFormKeyEscape && key != UIFormKeyEnter && key != UIFormKeyTab &&
           key != UIFormKeyPadEnter;
}

std::vector<ImRect> UIFormTextInput::GetOverlayRects()
{
    if (focus && External() && UILibCTX)
        return {UILibCTX->textInput.inputRect};
    return {};
}

void UIFormTextInput::ResetDraw()
{
    // A hidden or clipped field gets this call instead of Draw, so a press must end the edit here
    // too. No position test is needed, as the field is not on screen.
    if (focus && DragStart() && !(External() && locked))
        EnterKeyFocus();
    else if (focus && (MiddleDragStart() || RightDragStart()))
        EnterKeyFocus();
}

void UIFormTextInput::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const glm::vec2 mouse = GetGlobalMousePos();
    const ImRect field = GetContentRect(x, y);
    // The box drawing below grows c while focused, but field keeps its size for the mouse test and
    // t keeps the text in place.
    ImRect c = field;
    ImRect t = GetBB(c.Min.x + 5.0f, c.Min.y, c.GetWidth() - 5.0f, c.GetHeight());
    // The mask flag is captured by value, so a mode change needs a new display function and a
    // rebuilt map. lastMode starts at -1, which makes the first Draw install one for the declared
    // modes.
    if (inputMode != lastMode) {
        const bool masked = inputMode == InputPassword;
        map.DispChar = [masked](unsigned char ch) { return masked ? static_cast<unsigned char>('*') : ch; };
        map.RebuildTextMap();
    }
    // Skipped while focused, since the map then holds edits not yet committed. It must come before
    // the mouse handling: a press outside calls EnterKeyFocus even without focus, and a stale map
    // would overwrite the caller's new value.
    if (!focus && *boundText != lastText) {
        map.Set(*boundText); // the caller changed the value
        lastText = *boundText;
    }
    const BoxFormat look = UIFormDrawInputBox(c, focus, format, focusFormat, cornerRadius, corners);
    if (focus && External()) {
        if (UIInputTextGetFocusHandle() == boundText)
            UILibCTX->textInput.inputRect = t; // the editor follows the field
        else
            StartExternal(look.fontIndex, look.textColour, t); // taken over elsewhere: start again
    } else {
        UIFormDrawInputText(map, textFormat, look, t, c);
    }

    if (MouseDown()) {
        if (VecInBBClip(mouse, field)) {
            if (DragStart() && !blocked && !locked && !focus) {
                SetFocus(true, 1, false);
                if (External()) {
                    const BoxFormat f = GetBoxFormat(focusFormat, format);
                    // A refused start clears focus directly, because no external edit exists that
                    // SetFocus would have to end.
                    if (!StartExternal(f.fontIndex, f.textColour, t))
                        focus = false;
                } else {
                    map.SetCaretFromPos(mouse);
                }
            }
        } else if (DragStart() && !(External() && (blocked || locked))) {
            EnterKeyFocus();
        }
    } else if (MiddleDragStart() || RightDragStart()) {
        EnterKeyFocus();
    }
    lastMode = inputMode;
}

} // namespace UILib
