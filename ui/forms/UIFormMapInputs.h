// Multi-line form inputs over a text map: the paragraph box that owns its
// text (editable or read-only) and the text-map input bound to a caller's
// string in any map mode.
#pragma once

#include <string>

#include "ui/forms/UIFormItem.h"
#include "ui/text/UITextMap.h"

namespace UILib {

// What both share: the map, looks, focus and the wheel over the box.
class UIFormMapInputBase : public UIFormItem {
public:
    BoxFormat format;
    BoxFormat focusFormat;
    UITextMap map;
    UITextFormat textFormat;
    float cornerRadius = 0.0f;
    std::string corners = "0000";
    bool focus = false;
    bool locked = false;

    UIFormMapInputBase(int kind, UITextMap::ModeType mode, const std::string& text);

    bool SetFocus(bool f, int direction, bool revert) override;
    bool GetFocus() override { return focus; }
    int GetFocusType() override { return kind; }
    bool RevertFocus() override { return locked ? focus : SetFocus(!focus, 1, true); }
    // Enter, Tab and keypad Enter stay in the map when multiLine; Escape never does.
    bool KeepsKey(int key, bool multiLine) const;
    // The wheel over the box goes back to the input state for the map's own scrolling.
    bool ScrollChange(float x, float y, float amount) override;

protected:
    // Box and text; a press outside (or a middle or right press) calls leave.
    void DrawInput(float x, float y, bool blocked, void (UIFormMapInputBase::*leave)());
    void Unfocus();
};

class UIFormParagraphInput : public UIFormMapInputBase {
public:
    // The text is copied: the paragraph owns it (read and replaced through map).
    UIFormParagraphInput(const std::string& text, bool readOnly, UITextWrap wrap);
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    bool EnterKeyFocus() override;
    bool EscKeyFocus() override;
    bool ProcessKeyDown(int key) override { return KeepsKey(key, map.mode != UITextMap::ModeReadOnly); }
};

class UIFormTextMapInput : public UIFormMapInputBase {
public:
    std::string* boundText; // written when editing ends

    UIFormTextMapInput(std::string& text, UITextMap::ModeType mode);
    void Draw(float x, float y, bool blocked) override;
    // The text laid out at the current width.
    glm::vec2 GetAutoDim() override;
    bool SetNextFocus(int, bool) override { return EnterKeyFocus(); }
    // One-line modes commit; in the editing modes Enter is a line break.
    bool EnterKeyFocus() override;
    // One-line modes drop the edits; the editing modes keep them.
    bool EscKeyFocus() override;
    bool ProcessKeyDown(int key) override { return KeepsKey(key, MultiLine()); }

private:
    bool MultiLine() const { return map.mode == UITextMap::ModeEdit || map.mode == UITextMap::ModeCode; }
    void Commit() { EnterKeyFocus(); }
};

} // namespace UILib
