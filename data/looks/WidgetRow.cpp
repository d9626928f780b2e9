// The row layout of a dashboard widget, shared by the window and the page.
#include "data/looks/WidgetRow.h"

SearchBoxParts SearchBoxIn(float scale)
{
    SearchBoxParts parts;
    parts.textInset = 5.0f * scale;
    parts.iconBox = 24.8f * scale;
    parts.iconLeft = 4.0f * scale;
    parts.iconTop = 1.5f * scale;
    // The icon's 42-pixel frame drawn at 0.4.
    parts.iconSize = 42.0f * 0.4f * scale;
    return parts;
}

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
