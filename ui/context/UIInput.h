// Per-frame input edges and the mouse, wheel and key queries of the UI.
// Widgets read UILibIS, never ImGui's own input handling.
#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Applies the queued window events in order until one would change what this
// frame already changed (a second transition of a button, a key transition
// after one, a move after a click), then derives this frame's button edges,
// mouse delta and key transition. Typing is the exception: the characters
// typed between two frames (each key's press, its character and its release)
// apply in one frame, until a click or a key that types nothing comes; the
// key fields then show the last typed key pressed. Once per frame, before
// any pane draws; what waits is applied in the next frames.
void UIInputUpdate();
// Whether events wait for a frame: the frame loop then draws without waiting for new input.
bool UIInputPending();
// The code points typed this frame, in order (typedText, or typedChar alone).
std::u32string UITypedText();
// A reader took the typed text: no later reader sees it, and the key is forgotten.
void UIConsumeTypedText();
// A reader used the pressed key up in this frame: no reader after it in the
// same frame sees the key or what it typed (a Tab that moved the focus does
// not reach the field it moved to).
void UIUseKeyUpNow();
// Whether a key or a mouse button is held (as the last update applied it).
bool UIInputHeld();
// A press on a widget takes the mouse: its id becomes ImGui's active id (with
// the keyboard focus and its window focused, unless focus is false) and stays
// so while the button is held, whatever window takes the focus meanwhile:
// the overlay and the chart panes focus their own windows every frame.
void UICaptureMouse(ImGuiID id, ImGuiWindow* window, bool focus = true);

// Mouse position: global (UI pixels of the window) or local (relative to the current ImGui window).
glm::dvec2 GetMousePosD();
glm::vec2 GetMousePos();
glm::vec2 GetGlobalMousePos();
glm::vec2 GetLocalMousePos();
glm::vec2 GetMouseDelta();

// Returns the wheel offset and consumes it: later callers in the frame see 0.
float GetMouseScroll();
// Whether the wheel moved this frame (NaN counts as moved); does not consume.
bool AnyScroll();

bool MouseDown();
bool RightMouseDown();
bool MiddleMouseDown();
bool AnyMouseDown();
bool MouseRelease();
bool RightMouseRelease();
// Button 0 left, 1 right, 2 middle: held, or released in this frame.
bool MouseDownOrRelease(int button);
bool DragStart();
bool RightDragStart();
bool MiddleDragStart();
bool DragStartLR();
bool DoubleClicked();

// Whether the mouse is inside r (global coordinates, max edges exclusive); no clip test.
bool GetOverState(const ImRect& r);
// Holds ImGui's active id for a custom widget while the left button stays
// down after a press on it; true while it is held.
bool GetActiveState(bool hovered, unsigned id);

// GLFW key code held, 0 when none.
int GetKeyDown();
// Prints label, key, previous key, key state and held flag, tab-separated.
void LogKeyState(std::string label);

} // namespace UILib
