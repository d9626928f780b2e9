// The chrome pane classes as the layout setup makes them, and their links to
// the focus manager and the sheet registry.
#pragma once

#include "app/TUI_PaneBase.h"

#include <memory>
#include <string>
#include <vector>

namespace AppCore {

// The layout manager's pane factory for the chrome classes: "Sheet",
// "Divider", "Overlay", "TabBar", "TButtonBar" and "BottomBar".
std::unique_ptr<TUI_PaneBase> MakeChromePane(const std::string& className, PipelineManager* pm);

// Fills the pane base's and the dividers' links: clicks through the focus
// manager, the close button through the sheet registry.
void InstallPaneLinks();

// The overlay's and the bars' links still standing in, one line each.
std::vector<std::string> OverlayStandIns();

} // namespace AppCore

namespace AppCore {

// A font index the atlas holds: the index itself, or the first font when the
// atlas lacks the full list (a missing face, the tests' small atlas).
int ChromeFont(int index);

} // namespace AppCore
