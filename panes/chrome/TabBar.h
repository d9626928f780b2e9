// The top bar of the window: the five menu tabs that choose the context
// toolbar under it, and the login link at its right end.
#pragma once

#include "app/TUI_PaneBase.h"

#include <string>
#include <vector>

namespace AppCore {

class TabBar : public virtual TUI_PaneBase {
public:
    explicit TabBar(PipelineManager* pipelineManager);

    void DrawPane() override;
    void DrawUI();
    void DrawLoginLink();

    // The top tab of a menu name ("File" 0 ... "Dashboard" 4), -1 for none.
    static int TopTabOfMenu(const std::string& menu);

    std::vector<std::string> Menus{"File", "Data", "Chart", "Spreadsheet", "Dashboard"};
    int Selected = 4;
    int PrevSelected = -1;
};

} // namespace AppCore
