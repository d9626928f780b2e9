// Clickable form items: plain, selectable, image and text buttons, segmented
// toggle buttons and the check box. A click is a one-frame pulse raised on
// the press, written into a bool the caller (or the owning row) keeps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/forms/UIFormStatic.h"

namespace UILib {

class UIFormButton : public UIFormItem {
public:
    BoxFormat format = DefaultFormat();
    BoxFormat hoverFormat;     // merged over the base look under the mouse
    BoxFormat pressedFormat;   // ... while the left button is held over it
    BoxFormat highlightFormat; // ... over the hover look while highlighted and not hovered
    // Draws a plain button whose base look has neither fill nor outline.
    std::function<void(ImRect)> DrawNullButton = [](ImRect) {};
    float cornerRadius = 0.0f;
    std::string corners = "1111";
    int32_t mouseState = 0; // 0 idle, 1 hovered, 2 pressed
    bool* clicked;          // true in the frame of a press on the button
    bool highlighted = false;

    explicit UIFormButton(bool& clicked) : UIFormItem(UIFormKindButton), clicked(&clicked) {}
    static BoxFormat DefaultFormat();

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    int GetFocusType() override { return kind; }

protected:
    // The look of this frame over base and the rectangle it is drawn on (grown
    // by 1 for the highlight). hoverWhenBlocked: the hover and pressed looks
    // show under an overlay too (a click never counts there). Raises *clicked
    // on a press edge over the button and returns whether it did.
    bool ChooseLook(const BoxFormat& base, ImRect& r, bool blocked, bool hoverWhenBlocked, bool writeState,
                    BoxFormat& look);
    // Shadow of the look around r.
    static void DrawShadow(const BoxFormat& look, const ImRect& r);
};

// Flips `selected` at every click; exclusive rows overwrite it every frame.
class UIFormSelButton : public UIFormButton {
public:
    BoxFormat selectedFormat;
    bool selected = false;

    explicit UIFormSelButton(bool& clicked) : UIFormButton(clicked) { kind = UIFormKindSelButton; }
    void Draw(float x, float y, bool blocked) override;
};

class UIFormImageButton : public UIFormButton {
public:
    UIFormImage image;
    int32_t imageOnTop = 0; // 0 under the fill, 1 between fill and outline, else none

    UIFormImageButton(bool& clicked, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormImageButton(bool& clicked, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
    void Draw(float x, float y, bool blocked) override;
    // Sizes the image to the content less its margins.
    void UpdateDim(float w, float h) override;
    glm::vec2 GetAutoDim() override;

protected:
    void DrawImage(const ImRect& r, bool blocked);
    void DrawButton(float x, float y, bool blocked, const BoxFormat& base, bool writeState, bool* flip);
};

class UIFormSelImageButton : public UIFormImageButton {
public:
    BoxFormat selectedFormat;
    bool selected = false;

    UIFormSelImageButton(bool& clicked, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormSelImageButton(bool& clicked, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
    void Draw(float x, float y, bool blocked) override;
};

class UIFormTextButton : public UIFormButton {
public:
    std::string text;
    glm::vec2 align{0.5f, 0.5f};
    bool wrap = false;

    UIFormTextButton(bool& clicked, std::string text) : UIFormButton(clicked), text(std::move(text))
    {
        kind = UIFormKindTextButton;
    }
    void Draw(float x, float y, bool blocked) override;
    // The text in the base font, taller by the widest underline + 1 when a look underlines.
    glm::vec2 GetAutoDim() override;

protected:
    // The label in r; scaled: drawn at the look's scale, else at the font's own.
    void DrawLabel(const ImRect& r, const BoxFormat& look, bool scaled) const;
};

class UIFormSelTextButton : public UIFormTextButton {
public:
    BoxFormat selectedFormat;
    bool selected = false;

    UIFormSelTextButton(bool& clicked, std::string text) : UIFormTextButton(clicked, std::move(text))
    {
        kind = UIFormKindSelTextButton;
    }
    void Draw(float x, float y, bool blocked) override;
};

// A segmented control: one segment per label, one of them selected.
class UIFormToggleButtons : public UIFormItem {
public:
    int32_t* selection;
    bool* changed; // true in the frame a segment was pressed
    std::vector<std::string> labels;
    BoxFormat format = DefaultFormat();
    float cornerRadius = 5.0f;
    float labelPadding = 12.0f;

    // Writes 0 into selection.
    UIFormToggleButtons(int32_t& selection, bool& changed, std::vector<std::string> labels);
    static BoxFormat DefaultFormat();
    void ResetDraw() override { *changed = false; }
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

class UIFormCheckBox : public UIFormItem {
public:
    bool* checked;
    BoxFormat format = DefaultFormat();
    BoxFormat checkedFormat;
    BoxFormat focusFormat = FocusFormat();
    int32_t checkColour = 0x228BC5;
    bool focus = false;

    explicit UIFormCheckBox(bool& checked) : UIFormItem(UIFormKindCheckBox), checked(&checked) {}
    static BoxFormat DefaultFormat();
    static BoxFormat FocusFormat();

    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override { return {15.0f, 15.0f}; }
    bool SetFocus(bool f, int, bool) override { return focus = f; }
    bool GetFocus() override { return focus; }
    int GetFocusType() override { return kind; }
    bool RevertFocus() override { return focus; }
    // Enter takes focus and flips the box.
    bool EnterKeyFocus() override;
};

} // namespace UILib
