// Which layout the window shows: the built-in layouts and fixed panes, the
// two workspace slots, modal layouts, and the fonts every pane draws with.
#pragma once

#include "app/c_PaneTreeManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ImFontAtlas;

namespace AppCore {

class TUI_PipelineBase;
class VUI_PipelineBase;
struct ch_Image;
struct CurrentFrameData;

// The values of the data hub a layout pass reads.
struct LayoutHubValues {
    glm::vec2 windowSize{885.0f, 558.0f};
    bool splitScreen = false;
    int splitType = 0;
};

class LayoutManager {
public:
    explicit LayoutManager(PipelineManager* pipelineManager = nullptr);
    ~LayoutManager();

    // The pane renderer; made once the pipeline manager exists, before the
    // window, because it owns the UI context the window's events go to.
    void CreateRenderer();
    TUI_PipelineBase* GetRenderer() { return renderer.get(); }
    // The GPU chart renderer, made with the pane renderer and started after it.
    VUI_PipelineBase* GetVUIPipeline() { return chartRenderer.get(); }
    // Start-up after the window and the device exist: styles, layouts, the
    // pane renderer for `frames` frames in flight, the chart renderer, and a
    // layout pass.
    void Init(unsigned long frames);
    // Draws the panes of the current layout, each in its own UI frame.
    void Render(CurrentFrameData& frame);
    void OnWindowSizeChanged_Pre();
    void OnWindowSizeChanged_Post();

    // Fonts and style, then the built-in panes and layouts (start-up).
    void InitStyles();
    void InitLayouts();

    void SetCurrentLayout(const std::string& name);
    void SetCurrentLayout(int index);
    // The layout pass: rectangles for the hub's window size, handed to the panes.
    void UpdateCurrentLayout();
    void SetSheetsLayout(const std::string& sheetA, const std::string& sheetB);
    void SetModalLayout(const std::string& pane, bool fullscreen);
    void UnsetModalLayout();

    PaneTreeManager& GetPaneTrees() { return paneTrees; }
    const std::string& GetCurrentLayout() const { return currentLayout; }
    const std::string& GetPreviousLayout() const { return previousLayout; }
    PaneTree* GetCurrentTree() const { return currentTree; }
    const std::vector<TUI_PaneBase*>& GetCurrentPanes() const { return currentPanes; }

    // Where the window size and split settings come from (the pipeline
    // manager wires the data hub in), and how the fixed panes are made from
    // their class names ("TButtonBar", "TabBar", "Divider", "BottomBar",
    // "Overlay", "Sheet"). The pane classes live in a higher folder, so the
    // composition root installs their factory; until then the fixed panes are
    // plain panes that draw nothing (a layout of this folder alone).
    std::function<LayoutHubValues()> hubValues = [] { return LayoutHubValues{}; };
    std::function<std::unique_ptr<TUI_PaneBase>(const std::string& className, PipelineManager*)> paneFactory =
        &MakePlainPane;

    static std::unique_ptr<TUI_PaneBase> MakePlainPane(const std::string& className, PipelineManager* pm);

private:
    PipelineManager* pipelineManager;
    PaneTreeManager paneTrees;
    std::string currentLayout;
    PaneTree* currentTree = nullptr;
    std::vector<TUI_PaneBase*> currentPanes;
    std::string previousLayout;
    std::unique_ptr<TUI_PipelineBase> renderer;
    std::unique_ptr<VUI_PipelineBase> chartRenderer;
};

// Adds the 69 UI fonts in their fixed index order to the atlas, from the font
// files where Debian's font packages put them (fonts-open-sans,
// fonts-inconsolata); false when a face cannot be read.
bool AddUIFonts(ImFontAtlas* atlas);

// Starts the chart renderer: the white circle from "Data/white_circle.png"
// under resourceRoot (one white texel when it cannot be read) and the font
// atlas of the current UI context: the pane renderer's image of it when
// paneAtlas names one (bound, not copied; it must outlive the chart
// renderer), else an upload of the atlas's pixels.
void InitChartRenderer(VUI_PipelineBase& chartRenderer, unsigned long frames, const std::string& resourceRoot,
                       const ch_Image* paneAtlas = nullptr);

// The pixel size of the font at an index of the atlas list, -1 when none.
float UIFontPixelSize(int index);

} // namespace AppCore
