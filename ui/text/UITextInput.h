// The one single-line text or password input of the UI: started on an owner's
// string, edited and drawn by the overlay each frame, written back when it ends.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Input kinds of UITextInputState::inputKind.
enum UIInputKind : int { UIInputNone = 0, UIInputTextKind = 1, UIInputPassword = 2, UIInputTypedField = 3 };

// Starts the input on target (its text up to the first zero byte). The input
// it replaces is first ended with a write-back into its own target, unless
// that input's exit hook refuses. The hooks are borrowed: the owner keeps them
// alive while its input is active. True when the input now edits target.
bool UIInputTextInitFocus(std::string* target, ImRect rect, int font, int colour, int kind, std::string name,
                          std::function<bool()>* enter, std::function<bool(bool)>* exit,
                          std::function<bool(unsigned int&)>* keyFilter);
// Ends the input, writing the text back into the target whatever commit says
// (commit only reaches the exit hook). False when the exit hook refuses.
bool UIInputTextExitFocus(bool commit);
// The target of the active input, null when none; an owner compares it with its own string.
std::string* UIInputTextGetFocusHandle();
// An owner that goes away while its input is active calls this with its
// string: the input ends without writing anything or asking any hook.
void UIInputTextForget(std::string* target);

// One frame of the text input (kind 1) and of the password input (kind 2).
void UIDrawTextInput();
void UIDrawPasswordInput();

// Widens pos into the word that holds it, between the delimiters
// ( { , + ^ - * / \ < = > & % ) } ' " space ! : ; . — on return pos is the
// word's first position and end its end (exclusive). A delimiter at pos moves
// pos one right first.
void UISelectBetweenDelim(std::string text, int& pos, int& end);

// Mouse handling and drawing of one box at (x, y) of w x h relative to the
// current ImGui window. The selection is [caret, selEnd) when selEnd is not -1.
void UIInputText(float x, float y, float w, float h, std::string text, int colour, int font, glm::vec2 align,
                 float textYOffset, int& caret, int& selEnd, int& dragging, bool& active, int& changed, float scale);

} // namespace UILib
