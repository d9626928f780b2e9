// The multi-line code editor: one code-mode text map with a text format whose
// font entries are the colour scheme's syntax classes, a frame, the bracket
// pair and selection-instance highlights, and an optional Python colouring.
//
// The text map's hooks point at the editor itself, so an editor is neither
// copied nor moved once built: its owner keeps it in place for its whole life.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/context/UISchemes.h"
#include "ui/text/UITextMap.h"

class CodeEditor {
public:
    using CharStore = UILib::UITextMap::CharStore;

    CodeEditor();
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;
    CodeEditor(CodeEditor&&) = delete;
    CodeEditor& operator=(CodeEditor&&) = delete;

    UILib::UITextFormat TextFormat;
    UILib::UITextMap CodeMap;
    float FontSize = 20.0f;
    // Characters the last highlight pass recoloured as brackets, with the
    // class each had before.
    std::vector<std::pair<int, int8_t>> BracketMarks;

    // Python tables: 1 once built.
    static uint8_t Mode;
    // Character classes: 1 digit, 2 "+" "-", 4 blank, 8 line end, 16 bracket.
    static std::array<uint8_t, 256> Mask;
    // Operator strength; 0 for a character that is no operator.
    static std::array<uint8_t, 256> OpStrength;

    // Font entries from the scheme at a pixel size (the code font family).
    void SyncFormat(float size);
    // Font entries as a font index offset plus each entry's style, at a scale.
    void SyncFormat(int fontOffset, float scale);
    // Outline, background and the text map inset by 5 pixels.
    void Draw(const ImRect& rect);
    void SetPythonSyntax();
    void ClearSyntax();

    static void InitPython();
    // A keyword gives 9, a built-in name 10; any other word leaves the class.
    static void CastPythonToken(const std::string& word, UILib::UISyntaxClass& syntaxClass);
    // Gives every character its Python syntax class. As the text map's modify
    // hook it widens [first, end) to every character whose class changed.
    static void FormatPython(CharStore& chars, int& first, int& end);

    // The bracket pair at the caret and the other occurrences of the selected
    // text; the text map's draw-below hook.
    void DrawCodeHighlights(CharStore& chars);
    // Rectangles covering the characters [first, end).
    std::vector<ImRect> GetHighlightBoxes(int first, int end) const;
    // The occurrences [from, to) of the single selection's text that the
    // highlight frames: the visible lines and one more, the selection left out.
    std::vector<std::pair<int, int>> SelectionInstances(const CharStore& chars) const;

private:
    float LineX(int line) const;
    float FontHeightOf(int index) const;
    void MarkBracket(CharStore& chars, int index);
};
