// The "Select Color" page: edits a caller's packed 0xRRGGBB colour (and
// optionally an opacity) through a hue/saturation/value picker and a typed
// six-digit code, writing straight into the caller's variables.
#pragma once

#include <functional>
#include <string>

#include "interaction/layer/ColorWidgets.h"
#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormRectangle;
class UIFormTextInput;
class UIFormLabeledSlider;
}

namespace Blocks {

struct SelectColorPPGData {
    int* color = nullptr;  // null: the target has gone and the page closes
    float* alpha = nullptr;
    UILib::UIFormRectangle* preview = nullptr;
    UILib::UIFormTextInput* codeInput = nullptr;
    HSVSelectorUI selector;
    bool wasEditing = false;
    std::string lastCode;
    std::string code;
    bool pickerPressed = false;
    bool alphaLock = false;
    bool alphaChanged = false;
    UILib::UIFormLabeledSlider* alphaSlider = nullptr;
    int changeKind = 0; // 1 picker drag, 2 typed code accepted, 3 picker drag ended
    std::function<void(int)> changeFunction = [](int) {};
    std::function<void()> noChangeFunction = [] {};
    // Opened as a child page: closes when no open page lists it as a child
    // any more (its opener has closed and its pointers may be gone).
    bool hasParent = false;

    SelectColorPPGData(int* colour, float* opacity);
};

// Opens (or re-targets, for the same colour pointer) a free-standing page.
PropertyPage* OpenSelectColorPPG(int* color, float* alpha, const std::string& subjectText, int subjectNumber);
// The same as a child page of parent.
PropertyPage* OpenSelectColorPPG(PropertyPage& parent, int* color, float* alpha, const std::string& subjectText,
                                 int subjectNumber);

void InitSelectColorPPG(PropertyPage& page);
void DrawSelectColorPPG(PropertyPage& page, float width, float height);
void ExitSelectColorPPG(PropertyPage& page);

// A typed colour code as six upper-case hexadecimal digits ("#", "0x" and
// case are accepted, short codes padded with zeros, long ones cut), or
// "INVALID".
std::string FormatStringToHex(std::string text);

} // namespace Blocks
