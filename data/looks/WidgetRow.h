// The row a dashboard widget draws its label and control in: the window's
// widget card lays its row out by it, and the server's page model gives it
// to the page, so that both place a widget alike.
#pragma once

struct WidgetRow {
    float padX = 0.0f;     // from each side of the pane to the row
    float top = 0.0f;      // from the pane's top to the row, which is centred
    float height = 0.0f;   // of the row
    float gap = 0.0f;      // between the label and the control
    float fontSize = 0.0f; // of the label: its font's line height, in pixels
    float fontEm = 0.0f;   // the em of that font, in pixels (a page's font size)
};

// The program's face, Open Sans: the em per pixel of its line height
// (2048 units an em, 2189 above the base line and 600 below).
inline constexpr float kProgramFontEmPerLine = 2048.0f / 2789.0f;

// The UI's base text size, unless it was changed.
inline constexpr float kWidgetBaseTextSize = 18.0f;

// A search box's parts at a scale, from the edges of its box: its text
// inset from the left, and at the right end the magnifier's button (as
// wide as iconBox, the box's full height) with the magnifier inside it, a
// square of iconSize at iconLeft and iconTop from the button's corner.
struct SearchBoxParts {
    float textInset = 0.0f;
    float iconBox = 0.0f;
    float iconLeft = 0.0f, iconTop = 0.0f, iconSize = 0.0f;
};
SearchBoxParts SearchBoxIn(float scale);

// The row in a pane width by height pixels at scale: padding is the
// widget's (a share of the pane's width, 0.23 unless set), baseSize the
// UI's base text size.
WidgetRow WidgetRowIn(float width, float height, float padding, float scale,
                      float baseSize = kWidgetBaseTextSize);
