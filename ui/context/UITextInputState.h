// State of the one active single-line text input of the UI.
#pragma once

#include <cfloat>
#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

struct UITextInputState {
    int inputKind = 0;   // 0 none, 1 text, 2 password, 3 typed-field editor
    ImRect inputRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; // empty until an input starts
    std::string inputText;
    int inputCaret = 0;
    int inputSelEnd = -1; // -1: no selection
    int inputDragging = 0;
    int inputChanged = 0; // a key acted this frame; cleared at the end of every frame
    bool inputActive = false;
    int inputColor = 0;
    int inputFont = 0;
    float inputScale = 1.0f;
    std::string* inputTarget = nullptr; // the owner's string, also the focus handle
    std::string inputName;
    std::function<bool()>* inputEnterHook = nullptr;          // borrowed
    std::function<bool(bool)>* inputExitHook = nullptr;       // borrowed
    std::function<bool(unsigned int&)>* inputKeyFilter = nullptr; // borrowed
};

} // namespace UILib
