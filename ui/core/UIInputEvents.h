// Recording of window events into the current input and display records:
// the window's GLFW callbacks call these, and so do the tests' scripted feeds.
#pragma once

#include <string>

namespace UILib {

// Button 0 left, 1 right, 2 middle. A release within (10 ms, 300 ms) of the
// previous release marks a double click.
void UIRecordMouseButton(int button, bool pressed);
// Cursor position in screen coordinates; stored multiplied by the display scale.
void UIRecordCursorPos(double x, double y);
// GLFW key and action: a press or release is queued and keeps the modifier
// flags; repeats are ignored.
void UIRecordKey(int key, int action);
void UIRecordChar(unsigned int codepoint);
// Each event replaces the previous offset of the frame.
void UIRecordScroll(double yOffset);
void UIRecordDrop(const std::string& firstPath);
void UIRecordRefresh();
// Window size in screen coordinates; also sets the UI's display size.
void UIRecordWindowSize(int width, int height);
void UIRecordFramebufferSize(int width, int height);

} // namespace UILib
