// Form items that show something and take no focus: texts, a header, a
// two-look text, dividers, spacers, rectangles, images and a clickable shape.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "ui/forms/UIFormItem.h"

namespace UILib {

// Fills and outlines a box: the rounded functions when radius > 0, the square
// ones otherwise; a negative colour, or an alpha or width of 0 or less, skips a part.
void UIFormDrawBox(const ImRect& r, int32_t fillColour, float fillAlpha, int32_t outlineColour, float outlineWidth,
                   float cornerRadius, const std::string& corners);

// The look of a text item: no box, black text in font 0.
UIFormItem::BoxFormat UIFormTextLook();
// The looks of an input box: white with a grey outline and black text in
// font 0, and while focused a blue outline.
UIFormItem::BoxFormat UIFormInputLook();
UIFormItem::BoxFormat UIFormInputFocusLook();

// An empty item that only holds a size text or a fill weight.
class UIFormSpacer : public UIFormItem {
public:
    UIFormSpacer() : UIFormItem(UIFormKindSpacer) {}
};

class UIFormDivider : public UIFormItem {
public:
    int32_t orientation = 1; // 1 horizontal line, else vertical
    float thickness = 1.0f;
    int32_t colour = 0x000000;

    UIFormDivider() : UIFormItem(UIFormKindDivider) {}
    void Draw(float x, float y, bool blocked) override;
    // Thickness across the line, minDim along it; no paddings.
    glm::vec2 GetAutoDim() override;
};

class UIFormRectangle : public UIFormItem {
public:
    float outlineWidth = 0.0f;
    int32_t outlineColour = 0x000000;
    int32_t fillColour = -1;
    float fillAlpha = 1.0f;
    float cornerRadius = 0.0f;
    std::string corners = "0000"; // binary, first character top-left's bit 0 .. highest bit

    UIFormRectangle() : UIFormItem(UIFormKindRectangle) {}
    void Draw(float x, float y, bool blocked) override;
};

// A rectangle whose fill colour the caller changes through a bound int.
class UIFormRectangleDynamicFill : public UIFormRectangle {
public:
    int32_t* fillSource;

    explicit UIFormRectangleDynamicFill(int32_t& fill) : fillSource(&fill) { kind = UIFormKindRectangleDynamicFill; }
    void Draw(float x, float y, bool blocked) override;
};

class UIFormText : public UIFormItem {
public:
    std::string text;
    BoxFormat format = UIFormTextLook();
    glm::vec2 align{0.0f, 0.0f};
    bool wrap = false; // lines broken at the content width, words split where full
    // With wrap: lines break between words, as a text that is read does
    // (help, hints, the reasons of errors); only a word longer than the
    // line is split.
    bool wordWrap = false;
    void WrapWords() { wrap = wordWrap = true; }

    explicit UIFormText(std::string text = {}) : UIFormItem(UIFormKindText), text(std::move(text)) {}
    void Draw(float x, float y, bool blocked) override;
    // Wrapped, the width is the last laid-out content width less 5.
    glm::vec2 GetAutoDim() override;
};

class UIFormHeader : public UIFormItem {
public:
    std::string text;
    BoxFormat format = UIFormTextLook();
    glm::vec2 align{0.0f, 0.0f};
    bool fillItemRect = false; // fill and outline the paddings too

    explicit UIFormHeader(std::string text = {}) : UIFormItem(UIFormKindHeader), text(std::move(text)) {}
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

// One text with a look for each value of a bound bool.
class UIFormTextAB : public UIFormItem {
public:
    std::string text;
    BoxFormat formatA = UIFormTextLook(); // while *state is true
    BoxFormat formatB = UIFormTextLook();
    glm::vec2 align{0.0f, 0.0f};
    bool wrap = false; // word wrap when drawn; the natural size is one line
    bool* state;

    UIFormTextAB(bool& state, std::string text)
        : UIFormItem(UIFormKindTextAB), text(std::move(text)), state(&state) {}
    const BoxFormat& Look() const { return *state ? formatA : formatB; }
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

class UIFormImage : public UIFormItem {
public:
    enum FitMode : int32_t { FitScale = 0, FitInside = 1, FitCover = 2, FitStretch = 3 };

    std::string imageName;  // looked up every Draw when imageIndex < 0
    int32_t imageIndex = -1;
    glm::vec2 imageSize{0.0f, 0.0f};
    glm::vec2 regionSize{0.0f, 0.0f};
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f}; // left, top, right, bottom
    float scale = 1.0f;
    int32_t fitMode = FitScale;
    glm::vec2 align{0.5f, 0.5f};
    bool clip = false;

    // pixelRect is (x, y, width, height) of the shown region; all zeros shows the whole image.
    UIFormImage(std::string name, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormImage(int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
    void UpdatePixels(const glm::vec4& pixelRect);
    // Where the region is drawn inside box, by fitMode, scale and align.
    ImRect GetImageRect(ImRect box) const;
    void Draw(float x, float y, bool blocked) override;
    // The scaled region plus paddings, whatever the fit mode.
    glm::vec2 GetAutoDim() override;
};

// A circle or triangle centred in the item; a press on it raises a one-frame flag.
class UIFormCenteredShape : public UIFormItem {
public:
    enum Shape : int32_t { Circle = 0, TriangleDown = 1, TriangleRight = 2 };

    uint32_t colour = 0x9D9D9D;
    float sizeFactor = 1.0f; // radius as a fraction of half the content width
    int32_t shape = Circle;
    bool* clicked;

    UIFormCenteredShape(bool& clicked, int shape, float sizeFactor)
        : UIFormItem(UIFormKindButton), sizeFactor(sizeFactor), shape(shape), clicked(&clicked) {}
    void Draw(float x, float y, bool blocked) override;
};

} // namespace UILib
