// The drawer of the canvas: strokes drawn with the left button in a colour
// picked from a movable palette box, pan with the right button, zoom with
// the wheel, "Clear" to erase every stroke and "Reset" to reset the view.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/views/CLO_Canvas.h"
#include "ui/widgets/UITransformBox.h"

class CDR_Canvas : public virtual CDR_Base {
public:
    CDR_Canvas(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
               float& height);
    ~CDR_Canvas() override;

    void DrawPane() override { DrawCanvasExample(); }
    // One frame: palette, buttons, stroke input, pan and zoom, strokes.
    void DrawCanvasExample();

    // Window-local rectangles of the two buttons.
    ImRect ClearButtonRect() const;
    ImRect ResetButtonRect() const;

    CLO_Canvas* Canvas = nullptr;
    bool PaletteReady = false;
    ImRect PaletteBox = EmptyBox();
    UILib::UITransformBBData PaletteTransform;
    // The colour of new points before a swatch is picked: black ink.
    int DrawColor = 0x000000;
    bool Drawing = false;

private:
    void DrawPalette();
    // True when "Clear" was pressed: the frame ends there.
    bool DrawButtons();
    void TakeStrokeInput();
    void DrawStrokes();
};
