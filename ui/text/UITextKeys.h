// Keys and clipboard of text editing: the undo and navigation keys, one-line
// editing with caret and selection, the shared key-repeat gate, the system
// clipboard and line-break conversion.
//
// Key codes are GLFW's. Every key reader goes through UIPassKeyRepeat, whose
// state lives in the UI context, so a held key acts once at once, again after
// 0.2 s and then every 0.03 s, measured on the UI clock.
#pragma once

#include <functional>
#include <string>

namespace UILib {

// Key codes the text layer acts on.
enum UIKeyCode : int {
    UIKeyEscape = 256, UIKeyEnter = 257, UIKeyTab = 258, UIKeyBackspace = 259, UIKeyInsert = 260,
    UIKeyDelete = 261, UIKeyRight = 262, UIKeyLeft = 263, UIKeyDown = 264, UIKeyUp = 265, UIKeyPageUp = 266,
    UIKeyPageDown = 267, UIKeyHome = 268, UIKeyEnd = 269, UIKeyKp0 = 320, UIKeyKp9 = 329, UIKeyKpDecimal = 330,
    UIKeyKpDivide = 331, UIKeyKpMultiply = 332, UIKeyKpSubtract = 333, UIKeyKpAdd = 334, UIKeyKpEnter = 335,
    UIKeyKpEqual = 336,
};

// Newline types of UIConformNewlines and UIGetNewlineType.
enum UINewlineType : int { UINewlineNone = -1, UINewlineLF = 0, UINewlineCR = 1, UINewlineCRLF = 2 };

// The repeat gate for a code about to act: true when it may act now, and then
// records it as the last code acted on.
bool UIPassKeyRepeat(int code);

// Typed characters and keys pass the same filter hooks. A code point whose
// number is also a key code (U+0100 to U+015C, Escape to the last key)
// reaches the filter as the replacement character U+FFFD, so that no filter
// takes a typed letter for a key. True when the filter takes the character,
// with code as the filter left it; an empty filter takes everything.
bool UIFilterTypedChar(const std::function<bool(unsigned&)>& filter, char32_t& code);

// What a US keyboard types for a key with Shift held; 0 when Shift does not change it.
int UIShiftedChar(int key);
// The character a printable or keypad key types (keypad Enter gives UIKeyEnter);
// 0 for keys that type nothing.
int UITypedChar(int key, bool shift);

// 1 undo (Ctrl+Z), 2 redo (Ctrl+Shift+Z, Ctrl+Y), else 0.
int GetUndoInput();
// Held key minus 262: Right 0, Left 1, Down 2, Up 3, Page Up 4, Page Down 5,
// Tab -4, Enter -5 (also keypad Enter); -1 for other keys, with Control, or
// while the gate holds the key back.
int UIGetKeyDirection();
// One frame of one-line editing on a copy of text. The selection is
// [caret, selEnd) when selEnd is not -1. changed becomes 1 when a key acted
// (Ctrl+A alone leaves it 0); Enter clears active. A caret or selection end
// outside the text is brought back inside it, and a caret move never leaves
// the caret past the selection end, so the next edit cannot repeat text.
std::string UIGetKeyInput(std::string text, int& caret, int& selEnd, int& changed, bool& active);

// ---- Clipboard (the UI window's, through GLFW unless hooks are set) ----

// Empty when the clipboard holds no text.
std::string UIGetClipboard();
// As GLFW returns it: null when there is no text.
const char* UIGetClipboardChars();
void UISetClipboard(const std::string& text);
// Length in bytes, or with lines true counting "\r\n" as one.
int UIClipboardSize(bool lines);

// Replaces the clipboard, for tests and headless use; null for both restores GLFW.
using UIClipboardGetter = const char* (*)();
using UIClipboardSetter = void (*)(const char* text);
void UISetClipboardHooks(UIClipboardGetter getter, UIClipboardSetter setter);

// ---- Line breaks ----

// Rewrites every "\n", "\r\n" and lone "\r" as the break of the type (0, 1 or
// 2); other types leave the text as it is.
void UIConformNewlines(std::string& text, int type);
// The type used most; ties go to "\n", then "\r". -1 without breaks.
int UIGetNewlineType(const std::string& text);

} // namespace UILib
