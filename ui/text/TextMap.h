// TextMap: the laid-out text of the cell, formula-bar and typed-field editors.
// Edits are two-phase: the input functions only flag cells and leave a typed
// text; UITextFromTM builds the owner's new string, which is laid out again.
//
// One cell per byte of the owner's string, in order, plus an end cell when the
// text is not empty. Positions are cell indexes: position p stands before cell p.
// A UTF-8 character of several bytes is one glyph on its first cell; its other
// cells are zero-wide, and carets and edits step over them.
#pragma once

#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/CharCell.h"
#include "ui/text/UIGapBuffer.h"

namespace UILib {

// The cell format the owner passes to the layout.
struct TextFormat {
    int fillColor = 0xFFFFFF;  // carried for the owner
    int fontColor = 0;
    std::string fillColorName; // carried for the owner
    std::string fontColorName; // carried for the owner
    float alignX = 0.0f;       // above 0.8 right, above 0.2 centre, else left
    float alignY = 0.5f;       // above 0.8 bottom, above 0.2 centre, else top
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool wrap = false;         // break lines at spaces
    int ownerValue = -1;       // carried for the owner
    uint64_t ownerBits = 0;    // carried for the owner
};

// One caret or selection of a TextMap.
struct UITextSelection {
    int anchor = 0;
    int caret = 0;
    int start = 0;
    int end = 0;
    int pullBack = 0;        // 1: the next edit puts the caret one further left
    bool caretAtEnd = true;  // drawn at the left edge of cell end; else at its right edge
};

// Line commands that UITextFromTM applies.
enum TextMapCommand : int {
    TextMapNoCommand = 0, TextMapIndent = 1, TextMapUnindent = 2, TextMapToggleComment = 3, TextMapPythonNewline = 5
};

struct TextMap {
    // A gap at the last edit: an edit moves only the cells between it and the one before.
    UIGapBuffer<CharCell> chars;
    std::vector<std::array<int, 2>> lines; // {first, last} position of each line
    std::vector<float> lineWidths;         // the laid-out width of each line of lines; 0 for the closing {n, n}
    std::vector<UITextSelection> selections;
    TextFormat format;
    float lineHeight = 0.0f;
    float newlineWidth = 0.0f;
    int mode = 0;            // 1: Alt+Enter opens a line with Python indentation
    int active = 0;          // 1 while the editor has keyboard focus
    int editPending = 2;     // 1 an edit is flagged; 0 applied; 2 fresh layout
    int caretMoved = 0;      // restarts the caret blink; cleared by the caret drawer
    int lineCount = 0;       // a trailing empty line not counted
    float maxLineWidth = 0.0f;
    float textHeight = 0.0f;
    std::array<int, 4> styleFonts{0, 0, 0, 0}; // regular, bold, italic, bold italic
    float scale = 1.0f;
    ImRect rect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect hitRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    float padX = 0.0f, padY = 0.0f;
    float minLineX = 0.0f;
    float textTop = 0.0f;
    glm::vec2 dragStart{0.0f, 0.0f};
    int leftDrag = 0;        // 2 while a left-button selection drag runs
    int middleDrag = 0;      // 2 while a middle-button column drag runs
    int dragPastEnd = 0;
    int caretShift = 0;      // added to carets by UITextFromTM
    int command = 0;         // TextMapCommand
    std::unordered_set<int> blockedKeys;
    std::unordered_set<int> allowedKeys; // when not empty, the only printable and keypad keys accepted
    // The cells flagged through TextMapFlagDropped and TextMapInsertAt lie in
    // [flagFirst, flagLast]; with none recorded an edit looks at every cell.
    int flagFirst = INT_MAX;
    int flagLast = -1;
    // After an edit laid out in place, the cells [staleFirst, staleEnd) may
    // hold an old index and top (their x and width are right): the drawing
    // functions settle them, so that a keystroke does not walk the whole text.
    int staleFirst = 0;
    int staleEnd = 0;
    // Likewise the lines from linesShiftFrom on hold positions linesShiftBy short.
    int linesShiftFrom = INT_MAX;
    int linesShiftBy = 0;
    float layoutWidth = -1.0f;  // the rectangle size the cells were laid out in
    float layoutHeight = -1.0f;
};

// ---- Layout ----

// Lays text out in rect; padding is accepted and not used.
TextMap UIBuildLinTM(ImRect rect, std::string& text, std::array<int, 4> styleFonts, int mode, glm::vec2 padding,
                     TextFormat format, float scale);
// Applies the flagged edit to text in place and lays out again only the lines
// it touches; the selections move as UITextFromTM moves them, the flags and the
// command are cleared. False, with nothing changed, where the map cannot be
// updated in place (laid out with other arguments, empty, or a line command).
bool UIEditLinTM(TextMap& map, ImRect rect, std::string& typed, std::string& text, std::array<int, 4> styleFonts,
                 int mode, const TextFormat& format, float scale);
// Writes the line positions and the cells' index and top that an edit in place
// left stale; the input and drawing functions call it first.
void UISettleTM(TextMap& map);
// The lines holding positions a and b; -1 where no line holds one.
std::pair<int, int> GetTextSelRange(TextMap& map, int a, int b);
// Clamps start and anchor to at least 0, end and caret to at most the cell count.
void RecalibrateSel(TextMap& map);

// ---- Keyboard and mouse ----

// The characters typed this frame (all of them, in order), else the held key's
// edit or command; text is not read. typed receives the text to insert.
void UIKeyInputSS(TextMap& map, std::string& text, int newlineType, std::string& typed);
void UIMouseInputTM(TextMap& map);
void DoubleClickTM(TextMap& map);
// The letters of the word under a global point, lower-cased.
std::string UIGetWordAtPosition(TextMap& map, glm::vec2 pos, int& start, int& end, int& line);
// The lower-cased word at the first caret, or the text of the first selection.
std::string UIGetWordAtCaret(TextMap& map, int& start, int& end, const std::vector<int>& delimiters);

// ---- Drawing (into the current ImGui window) ----

void UIDrawSyntaxColorTM(TextMap& map);
void UIDrawFormatTM(TextMap& map);
void UIDrawSelection(TextMap& map);
void UIDrawCaret(TextMap& map);
void UITermOccurrences(TextMap& map, std::string term);
void UIHighlightOccurrences(TextMap& map);
void UIDebugTextMap(TextMap& map);

// ---- Applying an edit ----

// Flag cells for the next edit and record where they are.
void TextMapFlagDropped(TextMap& map, int s, int e); // the cells [s, e) are dropped
void TextMapInsertAt(TextMap& map, int cell, int point); // typed text goes before (1) or after (2, 3) the cell

// The bytes [first, oldEnd) of the owner's text that an edit replaces.
struct TextMapSplice {
    int first = 0;
    int oldEnd = 0;
};
// The flagged edit as a splice of text: middle receives the bytes that take
// the place of the splice's; the selections move to their places in the new
// text. Only the recorded flagged cells are read (all without a record, with
// a line command, or for newlineType other than 0). The map must have cells.
TextMapSplice TextMapApplyFlags(TextMap& map, std::string& typed, const std::string& text, int newlineType,
                                std::string& middle);
// The owner's new text from the flagged cells, the typed text and the line
// command; the selections move to their places in it.
std::string UITextFromTM(TextMap& map, std::string& typed, std::string& text, int newlineType);
// First position of every line a selection touches, consecutive repeats removed.
std::list<int> GetSelectedLineStarts(TextMap& map);
// Indentation of a new line opened at old position pos.
std::string GetPythonIndent(int pos, TextMap& map, int& linePos);

} // namespace UILib
