// The one-line text field of the forms, bound to a caller's string: plain
// text, a password mask, or editing handed to the typed-field editor
// through the UI's single-line input.
#pragma once

#include <functional>
#include <string>

#include "ui/forms/UIFormItem.h"
#include "ui/text/UITextMap.h"

namespace UILib {

// Drawing shared by the one-line inputs. The box: the look merged with the
// focus look and grown by 1 pixel while focused, filled and outlined; returns
// the look. The text: the look's font and colour given to the map, drawn in
// text clipped to clip.
UIFormItem::BoxFormat UIFormDrawInputBox(ImRect& box, bool focused, const UIFormItem::BoxFormat& format,
                                         const UIFormItem::BoxFormat& focusFormat, float cornerRadius,
                                         const std::string& corners);
void UIFormDrawInputText(UITextMap& map, UITextFormat& textFormat, const UIFormItem::BoxFormat& look, ImRect text,
                         const ImRect& clip);

class UIFormTextInput : public UIFormItem {
public:
    // How the text is edited and shown; other values act as InputPlain.
    enum InputMode : int32_t { InputPlain = 1, InputPassword = 2, InputExternal = 3 };

    BoxFormat format;
    BoxFormat focusFormat;
    UITextMap map;
    std::string* boundText;
    float cornerRadius = 0.0f;
    std::string corners = "0000";
    int32_t inputMode = InputPlain;
    // Asked before taking and giving up focus, and for each typed character; never empty.
    std::function<bool()> EnterFocus = [] { return true; };
    std::function<bool(bool)> ExitFocus = [](bool) { return true; };
    std::function<bool(unsigned&)> ValidateKey = [](unsigned&) { return true; };
    bool focus = false;
    bool locked = false;   // no focus changes, and a click does not focus
    UITextFormat textFormat;
    int32_t lastMode = -1; // the mode whose display rule the map has
    std::string lastText;  // the bound value when the field last synchronised with it

    explicit UIFormTextInput(std::string& text);
    // An external edit under way on the bound string ends without writing.
    ~UIFormTextInput() override;
    UIFormTextInput(const UIFormTextInput&) = delete;
    UIFormTextInput& operator=(const UIFormTextInput&) = delete;

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    bool SetFocus(bool f, int direction, bool commit) override;
    bool SetNextFocus(int, bool) override { return EnterKeyFocus(); }
    bool GetFocus() override { return focus; }
    int GetFocusType() override { return kind; }
    bool RevertFocus() override { return SetFocus(!focus, 1, true); }
    // Commit and leave: the edited text goes into the bound string.
    bool EnterKeyFocus() override;
    // Cancel: the edits are dropped.
    bool EscKeyFocus() override;
    bool ProcessKeyDown(int key) override;
    bool GetOverlayState() override { return focus && inputMode == InputExternal; }
    std::vector<ImRect> GetOverlayRects() override;

private:
    bool External() const { return inputMode == InputExternal; }
    bool StartExternal(int font, int colour, const ImRect& textRect);
};

} // namespace UILib
