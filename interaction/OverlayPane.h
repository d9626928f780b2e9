// The overlay pane: covers the window above every other pane and draws what
// floats over them, the sheet tab bar with its drags, then the
// modal pop-ups (the exit question).
#pragma once

#include "app/TUI_PaneBase.h"

namespace Blocks {

class OverlayPane : public AppCore::TUI_PaneBase {
public:
    using TUI_PaneBase::TUI_PaneBase;
    void DrawPane() override;
};

} // namespace Blocks
