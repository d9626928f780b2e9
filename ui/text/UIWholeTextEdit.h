// UIWholeTextEdit: the caret, the selection and the editing keys of a text of
// any length, held as byte offsets into the whole text and applied to it, for
// an editor that lays out only a piece of a long text around its caret.
//
// The keys do what a text map's keys do to a text it holds whole (the same
// character and word steps, Home and End to the ends of the caret's line, Up
// and Down to the nearest place on the next line for the caret's x), so that
// a long text edits exactly as a short one. Lines end at line breaks ("\n").
// An edit costs what replacing bytes in the string costs; a move costs at
// most the lines or the word it crosses.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace UILib {

class UIWholeTextEdit {
public:
    // The width of a character (a code point) as the layout measures it: the
    // x that Up and Down keep.
    using Advance = std::function<float(char32_t)>;
    enum class Move { Left, Right, WordLeft, WordRight, Home, End, Up, Down };

    size_t anchor = 0;
    size_t caret = 0;

    size_t Start() const { return anchor < caret ? anchor : caret; }
    size_t End() const { return anchor < caret ? caret : anchor; }
    bool HasSelection() const { return anchor != caret; }
    // A collapsed caret at `at` (kept inside the text, on a character's start).
    void Place(const std::string& text, size_t at);
    // The selection from `from` to `to` (each kept inside the text, on a character's start).
    void Select(const std::string& text, size_t from, size_t to);
    void SelectAll(const std::string& text) { anchor = 0, caret = text.size(); }
    // The caret moved by a key; with `extend` (Shift held) the anchor stays.
    // Without Shift, Left and Right (also by words) end a selection at its
    // start or its end.
    void MoveCaret(const std::string& text, Move move, bool extend, const Advance& advance);
    std::string Selected(const std::string& text) const { return text.substr(Start(), End() - Start()); }

    // Edits; each returns whether the text changed.
    // Typing and pasting: `with` replaces the selection, the caret after it.
    bool Replace(std::string& text, std::string_view with);
    // Backspace (forward false) and Delete: the selection, else one character.
    bool Erase(std::string& text, bool forward);

    // The place of a word step, as a text map steps with Control held.
    static size_t WordStep(const std::string& text, size_t at, bool forward);

private:
    size_t Vertical(const std::string& text, bool down, const Advance& advance) const;
};

} // namespace UILib
