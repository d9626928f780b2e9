// The row layout of a dashboard widget, shared by the window and the page.
#include "data/looks/WidgetRow.h"

WidgetRow WidgetRowIn(float width, float height, float padding, float scale, float baseSize)
{
    WidgetRow row;
    row.padX = width * padding * 0.3f;
    row.height = (2.0f + baseSize) * scale;
    row.top = (height - row.height) * 0.5f;
    row.gap = 8.0f * scale;
    row.fontSize = baseSize * scale;
    row.fontEm = row.fontSize * kProgramFontEmPerLine;
    return row;
}
