// The virtual base of every pane object: the pane registry owns panes through
// it, the layouts hand them rectangles and modes, messages reach them here.
// Concrete panes (the chrome and the sheet panes) derive from it in panes/.
#pragma once

#include <string>
#include <vector>

namespace AppCore {

class PipelineManager;

class TUI_PaneBase {
public:
    explicit TUI_PaneBase(PipelineManager* pipelineManager = nullptr) : pipelineManager(pipelineManager) {}
    virtual ~TUI_PaneBase() = default;

    // The pane's rectangle in window pixels after each layout pass.
    virtual void UpdateDimensions(float x, float y, float width, float height)
    {
        posX = x;
        posY = y;
        sizeX = width;
        sizeY = height;
    }
    void UpdateMode(std::string newMode) { mode = std::move(newMode); }

    // Draws the pane into the open Dear ImGui frame.
    virtual void DrawPane() {}
    // "TUI" messages: 2 means handled, which ends the delivery.
    virtual int ListenForMessage(std::string message, std::vector<std::string> args) { return 0; }
    virtual void InitPane(int slot) { visibleSlot = slot; }
    virtual void ExitPane() { visibleSlot = -1; }
    virtual std::string GetSheetName() { return {}; }
    virtual TUI_PaneBase* GetSelf() { return this; }
    virtual void SaveToDisk() {}
    virtual void Link(int linkMode) {}
    virtual void Unlink(int linkMode) {}

    std::string name;
    std::string mode;
    int visibleSlot = -1;
    float posX = 0, posY = 0, sizeX = 0, sizeY = 0;

protected:
    PipelineManager* pipelineManager = nullptr;
};

} // namespace AppCore
