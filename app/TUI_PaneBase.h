// The virtual base of every pane object: the pane registry owns panes through
// it, the layouts hand them rectangles and modes, messages reach them here.
// Concrete panes (the chrome and the sheet panes) derive from it in panes/.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace Blocks {
class WorkSConfig;
class DataSConfig;
class ChartSConfig;
} // namespace Blocks

namespace AppCore {

class PipelineManager;

// What the pane base needs of the folders above it (focus manager, sheet
// registry). Until they are installed no click is granted and the
// split-screen close button leaves nothing.
struct PaneBaseLinks {
    std::function<bool(int weight)> clickOK;
    // Leaves split screen keeping the sheet shown in the other slot than `slot`.
    std::function<void(int slot)> leaveSplitScreen;
};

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
    // A sheet pane shows itself in the slot here.
    virtual void InitPane(int slot) {}
    // A hidden pane is no longer the one the user works in.
    virtual void ExitPane()
    {
        visibleSlot = -1;
        isActive = false;
    }
    // Draws the pane in its own UI frame; the base only balances the style.
    virtual void DrawPane();
    // What a sheet pane draws above every pane, from inside the overlay's frame.
    virtual void DrawOverlay() {}
    // "TUI" messages: 0 not for this pane, 1 handled, 2 handled and consumed
    // (the delivery ends).
    virtual int ListenForMessage(std::string message, std::vector<std::string> args) { return 0; }
    virtual void ConfigWS(Blocks::WorkSConfig* config) {}
    virtual void ConfigDS(Blocks::DataSConfig* config) {}
    virtual void ConfigHS(Blocks::ChartSConfig* config) {}
    // A save in two halves, for one whose writes run on a worker while the
    // frame goes on drawing: TakeSavedState copies what the frame shows (a
    // sheet's sizes, scroll and selections) into the pane's settings, on the
    // frame's thread; WriteSaved writes the pane's files from its settings,
    // on any thread. SaveToDisk is the two in turn.
    virtual void SaveToDisk()
    {
        TakeSavedState();
        WriteSaved();
    }
    virtual void TakeSavedState() {}
    virtual void WriteSaved() {}
    virtual void Link(int linkMode) {}
    virtual void Unlink(int linkMode) {}
    virtual std::string GetSheetName() { return {}; }
    virtual TUI_PaneBase* GetSelf() { return this; }
    // A job of the pane runs on a worker or waits for its main-thread end: a
    // pane removed meanwhile is kept, out of the registry, until it is idle.
    virtual bool HasRunningJob() { return false; }
    // Only a chart pane drawn through the GPU chart renderer answers true.
    virtual bool HasVUIDraw() { return false; }
    // The pane style: six style variables and two white backgrounds.
    virtual void StartPane();
    virtual void FinishPane();
    // The six style variables and two colours a pane window is drawn with
    // (FinishPane pops them); windowAlpha is the window background's alpha.
    static void PushPaneStyle(float windowAlpha);

    void UpdateMode(std::string newMode) { mode = std::move(newMode); }

    // Shown, in the slot the user last selected: the one pane that commands
    // of the toolbar, the menus and the pages act on. Read when a command
    // comes, not from the last frame the pane drew (a hidden pane draws none).
    bool IsSelectedPane() const;

    // The split-screen close button in the pane's top-right corner: drawn and
    // clicked while split screen is on; OverSPaneX only tests the mouse.
    void DrawSPaneExit(glm::vec2 offset);
    bool OverSPaneX(glm::vec2 offset);

    std::string name;
    float posX = 0, posY = 0, sizeX = 0, sizeY = 0;
    std::string mode;
    int visibleSlot = -1;
    bool isActive = false;
    // 4 chrome pane, 3 sheet pane; published as the render phase while drawing.
    int paneKind = 4;

    static PaneBaseLinks links;
    // The render phase: 1 frame start, 2 pre-render, the pane's kind while it
    // draws, 5 post-render.
    static int renderPhase;

protected:
    // Whether the split-screen close button's square holds the global point.
    bool SPaneExitRect(glm::vec2 offset, float& left, float& top);

    PipelineManager* pipelineManager = nullptr;
};

} // namespace AppCore
