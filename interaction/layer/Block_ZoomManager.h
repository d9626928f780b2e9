// The font list as the rest of the program relies on it (index = family
// offset + style + 4 x size slot; the text family from 1, the code family
// from 33, four extra fonts from 65), named font roles, and the two zoom
// levels stepped with Control and minus or equal: the sheet zoom of grids and
// the code zoom of the formula and code editors.
#pragma once

#include <string>

namespace Blocks {

// Sizes in pixels of the eight size slots.
inline constexpr float kFontSlotSizes[8] = {10, 15, 17, 20, 24, 30, 40, 60};

int GetFontInd(int family, int style, int slot);
// Font and scale for text of `size` pixels; style 0 regular, 1 bold, 2 italic, 3 bold italic.
void GetFontIndAndScale(int family, float size, int style, int& fontIndex, float& scale);
void GetFontIndAndScale(int family, float size, bool bold, bool italic, int& fontIndex, float& scale);
float ConvertStandardFontSize(float points);
int GetLargeFontIndex();
int GetCodeFont(const std::string& style);
inline int BaseFont() { return 9; }
inline int BaseFontB() { return 10; }
// "default", "tab", "tabLabel", "bigTab", "code", "formula", "headerS", "headerL"; 0 otherwise.
int GetGeneralFont(const std::string& role);

// The zoom state (not saved with the project).
struct ZoomState {
    int SheetZoomLevel = 2;
    int SheetFontIndex = 9;
    float SheetFontScale = 1.0f;
    float SheetZoomRatio = 1.0f;
    float SheetLineScale = 1.0f;
    int CodeZoomLevel = 3;
    int CodeFontIndex = 45;
    float CodeFontScale = 1.0f;
    float CodeZoomRatio = 20.0f / 17.0f;
};
ZoomState& Zoom();

// The grid panes' key handling: Control with minus or equal on a worksheet
// or data sheet steps a zoom, consumes the key and tells the panes ("TUI"
// "SheetZoomChange" or "CodeZoomChange"). True when it did.
bool UpdateSheetZoom();

} // namespace Blocks
