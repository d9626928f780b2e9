// The top-most chrome pane, drawn last over the whole window: divider lines,
// the selected half, the sheet tabs, the shown sheets' overlays, inputs,
// pages, pop-ups, tips, the mouse cursor, dropped files and two shortcuts.
#pragma once

#include "app/TUI_PaneBase.h"
#include "panes/chrome/OverlaySeams.h"

namespace AppCore {

class Overlay : public virtual TUI_PaneBase {
public:
    explicit Overlay(PipelineManager* pipelineManager);

    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    void DrawPane() override;

    void DrawUI();
    void DrawSplash();
    void UpdateEvents();
    // Consumes the window's pending dropped path; true when one was pending.
    bool FileDrop();
    void DrawXDivider();
    void DrawYDivider();
    void DrawMouseCursor();
    void DrawSheetSelection();
    void DrawToolTips();
    void DrawComboList();

    bool zoomChanged = false;
    bool connectPending = true;

    static OverlayLinks links;
};

} // namespace AppCore
