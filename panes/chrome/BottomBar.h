// The strip along the bottom of the window: a band with the "+" that makes
// sheets, then the status line with the log button, the current status
// message and the full-screen and split-screen icons. The server user-table
// editor replaces it with its APPLY / Cancel (or CLOSE) buttons.
#pragma once

#include "app/TUI_PaneBase.h"
#include "ui/context/UIStatusMessage.h"

#include <glm/vec2.hpp>

#include <string>

namespace AppCore {

// Main thread: the status line tells that sheet's pipeline runs ("Running
// NAME..." for as long as it does); an empty name, once none runs, sets the
// line back to "Ready", unless another message has taken it meanwhile.
void ShowRunningStatus(const std::string& sheet);

class BottomBar : public virtual TUI_PaneBase {
public:
    explicit BottomBar(PipelineManager* pipelineManager);

    void DrawPane() override;
    // The base's style with a magenta window background: in the guided import
    // the bar draws nothing of its own.
    void StartPane() override;

    void DrawUI();
    void AddPlus();
    void DrawSplitIcon();
    void DrawFScreenIcon();
    // point: the button's top left corner on the screen.
    void DrawLogButton(glm::vec2 point);
    void DrawAdminUserUI();

    // The width of the status text box in a window of that width.
    static float StatusTextWidth(float windowWidth);
    // The text as the box of that width shows it: whole, or cut with "...".
    static std::string FitStatusText(const std::string& text, int font, float width);
    void DrawStatusText(const UILib::UIStatusMessage& message, int font);
    // The last cut message written to the project log.
    std::string LoggedCutText;

    float StripHeight = 22;
    float StatusGap = 10;
    float LineInset = 13;
    bool PlusHover = false;
};

} // namespace AppCore
