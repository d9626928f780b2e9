// The mouse pointer shape of the window: standard shapes by code, named
// custom cursors made from image files, and hiding the pointer.
#pragma once

#include <string>

#include "ui/context/UICursor.h"

namespace UILib {

// Cursor codes of UISetCursor; any other code shows the standard arrow.
enum UICursorCode : int {
    UICursorArrow = 1,
    UICursorHand = 2,
    UICursorIBeam = 3,
    UICursorCrosshair = 4,
    UICursorResizeEW = 5,
    UICursorResizeNS = 6,
    UICursorResizeTLBR = 7, // diagonal, top-left to bottom-right
    UICursorResizeBLTR = 8, // diagonal, top-right to bottom-left
    UICursorMoveAll = 9,
    UICursorHidden = 10,
    UICursorCustom = 12,    // the custom cursor named by the second argument
};

// Sets the pointer; the GLFW cursor changes only when the shape differs from
// the last one set. The name matters only for UICursorCustom.
void UISetCursor(int code, std::string name = "");
// Registers or replaces the custom cursor name from an image file with its
// hot spot in image pixels; false when the image can't be read.
bool UIAddCustomCursor(std::string name, std::string imagePath, int hotX, int hotY);
// Destroys and unregisters a custom cursor; an unknown name changes nothing.
void UIRemoveCustomCursor(std::string name);
// The registry entry of name, or null.
UICursor* UIGetCursor(std::string name);

} // namespace UILib
