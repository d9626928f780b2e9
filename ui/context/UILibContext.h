// The UI context: all UI library state that outlives one call, the globals
// that point at the current one, and the calls that create, select and
// destroy a context and close a UI frame.
#pragma once

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context/DisplayStateData.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIContextMenu.h"
#include "ui/context/UICursor.h"
#include "ui/context/UIEditorInfo.h"
#include "ui/context/UIFormatScroller.h"
#include "ui/context/UIStatusMessage.h"
#include "ui/context/UISyntaxInfo.h"
#include "ui/context/UITextInputState.h"

struct GLFWcursor;

namespace UILib {

// Key-repeat gate of text editing.
struct UIKeyRepeat {
    int RepeatKey = 0;
    std::chrono::system_clock::time_point RepeatTime{};
    int Repeating = 0;
};

struct UILibContext {
    ImGuiContext* imGuiContext = nullptr;     // owned
    // Unique to this context over the process: one made later at the same
    // address has another, so a holder of its fields can tell it is gone.
    uint64_t serial = 0;
    std::vector<std::string> frameImages;     // image paths of this frame, first-use order
    int32_t imageIndexBase = 0;               // image index of frameImages[0]
    int32_t cursorCode = 0;
    std::string cursorName;                   // empty for standard cursors
    GLFWcursor* cursor = nullptr;             // cursor object set on the window
    std::vector<UICursor> customCursors;
    DisplayStateData display;
    InputStateData input;
    UIKeyRepeat keyRepeat;
    std::chrono::system_clock::time_point caretBlink{};
    UITextInputState textInput;
    float listFontSize = 18.0f;
    std::string schemeName;
    std::vector<UISyntaxInfo> syntaxInfos;
    std::vector<UIEditorInfo> editorInfos;
    int32_t defaultFonts[4] = {0, 0, 0, 0};  // combo boxes use [0], tab labels [1]
    float defaultTextScale = 1.0f;
    UIFormatScroller defaultScroller;
    float wheelScrollStep = 10.0f;
    float wheelScrollFactor = 3.0f;
    UIContextMenu contextMenu;
    UIStatusMessage status;
    UIStatusMessage statusFollowUp;
    std::vector<std::string> statusHistory;   // last 20 texts, oldest first
    std::vector<UIComboBox*> comboBoxes;      // owned
    int32_t comboMode = 0;                    // 0 none open, 1 overlay list, 2 form list
    ImRect listRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<std::string> listItems;
    UIComboBox* focusedCombo = nullptr;
    float listScroll = 0.0f;
    bool listDragging = false;
    std::vector<int32_t> savedChecks;
};

// Current context, input and display records; null while no context exists.
extern UILibContext* UILibCTX;
extern InputStateData* UILibIS;
extern DisplayStateData* UILibDS;
// The GLFW window used for cursors, the title and the clipboard.
extern void* UILibWindowHandle;

// Creates a context with its own ImGui context and the "Default" scheme; it
// becomes current only when no context is current yet.
UILibContext* UICreateContext();
// Null or the current context destroys the current one and clears the globals.
void UIDestroyContext(UILibContext* ctx);
// Makes ctx current with its display and input; does not switch ImGui's context.
void UISetCurrentContext(UILibContext* ctx);
UILibContext* UIGetCurrentContext();
void UISetInputStatePointer(InputStateData* input);
void UISetDisplayStatePointer(DisplayStateData* display);

void UISetWindowHandlePointer(void* window);
void* UIGetWindowHandle();
// Sets the window title; does nothing while no window handle is stored.
void UISetWindowTitle(std::string title);

void UISetDefaultScroller(UIFormatScroller format);
void UISetDefaultFonts(int f0, int f1, int f2, int f3);

// ImGui::Render(); with clear true also what UIClearFrame does.
void UIRender(bool clear);
// Ends a UI frame: empties the frame's image list, clears the text input's
// changed flag and the frame's typed character and wheel.
void UIClearFrame();

// Loads a colouring scheme into the current context: UISetScheme's built-in
// schemes unless another loader is set; null restores UISetScheme.
using UISchemeLoader = void (*)(const std::string& name);
void UISetSchemeLoader(UISchemeLoader loader);

} // namespace UILib
