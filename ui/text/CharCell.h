// One byte of a laid-out or tokenized text: position, glyph box, colour and
// the edit flags of the cell editors.
#pragma once

namespace UILib {

struct CharCell {
    int index = 0;        // position of the byte in the text; the end cell holds the text length
    int sourceIndex = 0;  // second copy of the position, written by the layout
    char ch = 0;          // the byte; 0 in the end cell
    float x = 0.0f;       // left edge relative to the map's rectangle, alignment included
    float y = 0.0f;       // top relative to the map's rectangle
    float width = 0.0f;   // advance; newline and end cells take the advance of "a"
    int kind = 0;         // 0 ordinary byte, 1 newline byte, 2 end cell
    int color = 0;        // 0xRRGGBB to draw in; the Python tokenizer writes a syntax class here
    int insertPoint = 0;  // 0 none, 1 typed text before, 2 after, 3 after with the closing bracket
    int dropped = 0;      // 1: the next edit removes this byte
};

} // namespace UILib
