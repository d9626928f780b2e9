// How one worksheet cell string looks: its text, the style letters of its
// format part and the colour of a negative number, read without the window
// (the worksheet pane draws with it, the data server's web page shows it).
#pragma once

#include <string_view>

namespace AppCore {

// How one cell string draws: read in one forward pass, no allocation.
struct WorksheetCellLook {
    std::string_view value;   // part 0
    std::string_view display; // part 4
    std::string_view negativeSection; // second ";" section of part 3
    bool hasBackground = false;
    int background = 0xFFFFFF;
    int textColour = 0x000000;
    bool bold = false, italic = false, underline = false, wrap = false;
    float alignX = 0.0f, alignY = 0.5f;
    // An "M" in the format part: the cell passes draw no text for it.
    bool merged = false;
    // The text to draw: the display text, else the value.
    std::string_view Text() const { return display.empty() ? value : display; }
    // The colour the text is drawn in, red for a negative value whose
    // negative section's bracket words read "red".
    int DrawColour() const;
};

// The text reading: format letters up to an "M" (which marks the cell
// merged); a "C" or "O" without all six digits ends the reading there. A
// merged area's master is read with skipMerge: its "M" code is passed over.
WorksheetCellLook ReadWorksheetCell(std::string_view cell, bool skipMerge = false);
// The background reading: the first "C" before any "M" with the digits present.
bool ReadWorksheetBackground(std::string_view cell, int& colour);

} // namespace AppCore
