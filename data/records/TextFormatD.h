// The style of one line of a pane's card and its short text form: a run of
// one-letter codes ("B", "I", "U", "W", "H2"/"H3", "V2"/"V3", "C" and "O"
// with six hexadecimal characters, "S" and "E" with a number) kept after the
// line's text in the pane's card strings.
#pragma once

#include <cstdint>
#include <string>

struct TextFormatD {
    // 0xRRGGBB; 0xFFFFFF means none.
    int32_t Color = 0xFFFFFF;
    // 0xRRGGBB; 0 (black) is the default.
    int32_t TextColor = 0x000000;
    float AlignX = 0.0f;
    float AlignY = 0.5f;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool FlagW = false;
    // Font size in points.
    float Size = 12.0f;
    // Vertical spacing between the card's lines.
    float Spacing = 12.0f;

    // The text form. Alignments travel in three steps: at most 0.2 writes no
    // code, above 0.8 writes "3", in between "2".
    std::string ToString() const;
    // Reads the codes of `style` from left to right over the current fields.
    // Reading stops where a code's argument is cut off by the end of the
    // text; nothing is read past the end.
    // Any text reads; when problem is given, it receives the first part of
    // the text that was ignored or cut off (empty when all was read).
    void ReadStyle(const std::string& style);
    void ReadStyle(const std::string& style, std::string* problem);
    // The reading defaults with `style` read over them.
    static TextFormatD FromString(const std::string& style, std::string* problem = nullptr);
};
