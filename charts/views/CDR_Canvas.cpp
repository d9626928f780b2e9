// The canvas drawer: palette box and swatches, the two buttons, stroke
// input in content units, pan and zoom, and the strokes as thick segments.
#include "charts/views/CDR_Canvas.h"

#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// Label, border, fill, hover fill and pressed fill of the canvas buttons.
const std::vector<int> kCanvasButtonColours{0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2};

// Without a focus manager the answer is no, which blocks both buttons and keeps a stroke from
// starting.
bool CanvasClickOK()
{
    const Blocks::FocusManager* fm = Blocks::FM();
    return fm && fm->ClickOK(10);
}

} // namespace

CDR_Canvas::CDR_Canvas(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                       float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_Canvas";
    // Stays null without a layout or with one of another type. DrawCanvasExample checks this once,
    // and the private steps it calls use Canvas unchecked.
    Canvas = layout ? dynamic_cast<CLO_Canvas*>(layout->GetSelf()) : nullptr;
}

CDR_Canvas::~CDR_Canvas() = default;

// Anchored to the lower right corner with a margin of 20: in a pane of 800 by 600 the button spans
// x 660 to 780 and y 550 to 580.
ImRect CDR_Canvas::ClearButtonRect() const { return UILib::GetBB(PaneW - 20 - 120, PaneH - 20 - 30, 120, 30); }

// One button width and a gap of 10 further left: x 530 to 650 in a pane 800 wide.
ImRect CDR_Canvas::ResetButtonRect() const
{
    return UILib::GetBB(PaneW - 20 - 240 - 10, PaneH - 20 - 30, 120, 30);
}

void CDR_Canvas::DrawCanvasExample()
{
    if (!Canvas)
        return;
    DrawPalette();
    // After "Clear" the frame stops here, so the same click cannot start a stroke, move the view
    // or reach DrawStrokes.
    if (DrawButtons())
        return;
    TakeStrokeInput();
    ApplyPanning(UILib::RightDragStart(), UILib::RightMouseDown());
    ApplyZoom();
    DrawStrokes();
}

// PaletteBox is kept in window-local units between frames, so the palette moves along with the
// window. It is turned global for hit tests and drawing and turned back at the end; an early
// return between the two would leave it in the wrong space.
void CDR_Canvas::DrawPalette()
{
    if (!PaletteReady) {
        PaletteBox = UILib::GetBB(10, 10, 100, 200);
        PaletteTransform.overhang = {0.25f, 0.25f};
        PaletteReady = true;
    }
    PaletteBox = UILib::BBToGlobal(PaletteBox);
    const ImRect pane(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
    UILib::UITransformBB(PaletteBox, PaletteTransform, pane, !MouseValid || MouseClaimed, false, false);
    if (!MouseClaimed)
        if (Blocks::FocusManager* fm = Blocks::FM())
            fm->SetUITransformBBFocus(PaletteTransform.zone,
                                      TypeName + std::to_string(PaneID) + "ExampleBB", false, false);
    const int phase = PaletteTransform.phase;
    if (phase == UILib::UIPhaseHover || phase == UILib::UIPhaseDragStarted || phase == UILib::UIPhaseDragging) {
        ImRect outline = PaletteBox;
        outline.Expand(1.0f);
        UILib::UIDrawBBOutline(outline, HoverOutlineColor, 1.0f);
        // Tells whatever checks MouseClaimed later in the frame that the palette has the mouse.
        MouseClaimed = true;
    }
    UILib::UIDrawAlphaBB(PaletteBox, 0xFFFFFF, 1.0f);
    UILib::UIDrawAlphaBBOutline(PaletteBox, 0x000000, 1.0f, 1.0f);

    const std::vector<int> theme = AppCore::ADIO ? AppCore::ADIO->ThemeColors : std::vector<int>{};
    const size_t n = theme.size();
    if (n > 0) {
        const float width = PaletteBox.GetWidth(), height = PaletteBox.GetHeight();
        const float w = 0.9f * width, x = PaletteBox.Min.x + (width - w) / 2;
        // The swatches share 80 % of the height and the n + 1 gaps the rest. In a box 200 high, 10
        // colours get swatches of 16 and gaps of 40 / 11, about 3.6.
        const float h = 0.8f * height / float(n);
        const float gap = (height - float(n) * h) / float(n + 1);
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        for (size_t k = 0; k < n; ++k) {
            const ImRect swatch = UILib::GetBB(x, PaletteBox.Min.y + gap + float(k) * (h + gap), w, h);
            UILib::UIDrawBB(swatch, theme[k]);
            if (!UILib::VecInBB(mouse, swatch))
                continue;
            ImRect ring = swatch;
            ring.Expand(1.0f);
            // Hovering shows a light ring. The colour is taken when a press begins on the swatch,
            // which is also the start of a palette drag.
            if (CanvasClickOK()) {
                UILib::UIDrawBBOutline(ring, 0xCDCDCD, 1.0f);
            } else if (phase == UILib::UIPhaseDragStarted) {
                UILib::UIDrawBBOutline(ring, 0xABABAB, 1.0f);
                DrawColor = theme[k];
            }
        }
    }
    PaletteBox = UILib::BBToLocal(PaletteBox);
}

bool CDR_Canvas::DrawButtons()
{
    const bool blocked = !CanvasClickOK();
    if (UILib::UIAddButtonRoundRect(UILib::BBToGlobal(ClearButtonRect()), "Clear", kCanvasButtonColours, 3, 2,
                                    blocked)) {
        // Both lists are emptied together because they run in parallel, point by point. Drawing
        // must end as well, as there is no last stroke left to extend.
        Canvas->Strokes.clear();
        Canvas->StrokeColors.clear();
        Drawing = false;
        ResetContentBB();
        return true;
    }
    if (UILib::UIAddButtonRoundRect(UILib::BBToGlobal(ResetButtonRect()), "Reset", kCanvasButtonColours, 3, 2,
                                    blocked))
        ResetPanAndZoom();
    return false;
}

// A stroke goes through three stages: a press opens it with one point, movement adds points while
// the button is held, and the release adds the last one. Each point gets its colour at the same
// time, so the two lists stay equally long.
void CDR_Canvas::TakeStrokeInput()
{
    const glm::vec2 m = UILib::VecToLocal(UILib::GetGlobalMousePos());
    const bool inPane = m.x >= 0 && m.y >= 0 && m.x < PaneW && m.y < PaneH;
    // A press on a button is the button's, not the start of a stroke.
    const bool onButton = UILib::VecInBB(m, ClearButtonRect()) || UILib::VecInBB(m, ResetButtonRect());
    if (inPane && !onButton && UILib::DragStart() && CanvasClickOK()) {
        // Points are stored in content units, so they keep their place in the drawing when the
        // view is panned or zoomed.
        Canvas->Strokes.push_back({PaneToContentSpace(m)});
        Canvas->StrokeColors.push_back({DrawColor});
        Canvas->LastPoint = m;
        Drawing = true;
        ExpandContentBB(Canvas->Strokes.back());
        return;
    }
    // A press that began elsewhere, on a button for instance, leaves Drawing false, so dragging it
    // over the canvas adds nothing.
    if (!Drawing || Canvas->Strokes.empty())
        return;
    if (UILib::MouseDown()) {
        const glm::vec2 d = m - Canvas->LastPoint;
        // Points closer than one pane unit to the last one are skipped to keep strokes short: a
        // move of (0.6, 0.6) gives 0.72 and is dropped, (1, 1) gives 2 and is kept. LastPoint is
        // in pane units, so the threshold does not change with the zoom.
        if (d.x * d.x + d.y * d.y > 1.0f) {
            Canvas->Strokes.back().push_back(PaneToContentSpace(m));
            Canvas->StrokeColors.back().push_back(DrawColor);
            Canvas->LastPoint = m;
        }
    } else {
        // The release closes the stroke with its last point.
        Canvas->Strokes.back().push_back(PaneToContentSpace(m));
        Canvas->StrokeColors.back().push_back(DrawColor);
        Drawing = false;
    }
    ExpandContentBB(Canvas->Strokes.back());
}

void CDR_Canvas::DrawStrokes()
{
    ImGui::PushClipRect(ImVec2(PaneX, PaneY), ImVec2(PaneX + PaneW, PaneY + PaneH), true);
    for (size_t s = 0; s < Canvas->Strokes.size(); ++s) {
        const std::vector<glm::vec2>& points = Canvas->Strokes[s];
        const std::vector<int>& colours = Canvas->StrokeColors[s];
        // Writing j + 1 < size() avoids the wrap-around that size() - 1 would cause for an empty
        // stroke. A single point draws nothing yet.
        for (size_t j = 0; j + 1 < points.size(); ++j) {
            const glm::vec2 a = ContentToPaneSpace(points[j]), b = ContentToPaneSpace(points[j + 1]);
            // A segment takes the colour of its starting point. The width of 5 is in pane units,
            // so lines do not thicken with the zoom.
            UILib::UIAddLine(a.x, a.y, b.x, b.y, j < colours.size() ? colours[j] : DrawColor, 5.0f);
        }
    }
    ImGui::PopClipRect();
}
