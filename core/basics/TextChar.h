// One byte of an edited text as the text objects hold it: the byte, its
// style, where it is laid out in its line and its place among its line's
// text characters. Code without the window (the recipe scan) reads and
// styles the same characters the code editor holds.
#pragma once

#include <cstdint>

struct TextChar {
    uint8_t ch = 0;
    int8_t style = 0;   // -1: the style of the character before
    float x = 0.0f;     // relative to its line's left edge
    float width = 0.0f;
    // Place among the text characters of its line, so that an edit leaves
    // the later lines' numbers alone; -1 for inserted hyphens and the end sentinel.
    int textIndex = 0;
    // A character's line is not stored with it (an added line would move
    // every later one): the text map's LineOf finds it.
};
