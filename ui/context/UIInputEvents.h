// Recording of window events into the current input and display records:
// the window's GLFW callbacks call these, and so do the tests' scripted feeds.
// Buttons, cursor, keys, characters and the wheel are queued in arrival order
// and applied by UIInputUpdate; drops, refresh and sizes apply at once.
#pragma once

#include <string>

namespace UILib {

// Button 0 left, 1 right, 2 middle; others only time the double click. The
// event keeps its clock time: a release within (10 ms, 300 ms) of the
// previous release marks a double click when it is applied.
void UIRecordMouseButton(int button, bool pressed);
// Cursor position in screen coordinates; stored multiplied by the display scale.
void UIRecordCursorPos(double x, double y);
// Whether a cursor event placed the pointer since it last left the window
// (or ever): a button event queued then happened where the queued moves
// leave the pointer. Only when none did must the window be asked where
// the pointer is, and that answer is where it is now, not where it was
// when the button changed (a slow frame handles events late).
bool UICursorKnown();
void UIRecordCursorLeft();
// GLFW key and action: a press or release is queued (the modifier flags
// follow it when it is applied); repeats are ignored.
void UIRecordKey(int key, int action);
void UIRecordChar(unsigned int codepoint);
// The offsets applied in one frame add up.
void UIRecordScroll(double yOffset);
void UIRecordDrop(const std::string& firstPath);
void UIRecordRefresh();
// Window size in screen coordinates; also sets the UI's display size.
void UIRecordWindowSize(int width, int height);
void UIRecordFramebufferSize(int width, int height);

} // namespace UILib
