// The 4-pixel strip between the two halves of split screen: dragging it moves
// the split between its limits, a double click puts it back in the middle.
#pragma once

#include "app/TUI_PaneBase.h"

#include <string>

namespace AppCore {

class LayoutManager;

class Divider : public virtual TUI_PaneBase {
public:
    explicit Divider(PipelineManager* pipelineManager);

    void DrawPane() override;
    void StartPane() override;
    void FinishPane() override;

    void UpdateXDivider();
    void UpdateYDivider();
    // Rewrites both split layouts from the hub's fractions (a project brought
    // its own), then recomputes the current layout.
    static void SyncDividerLayouts();

    // The share of the workspace a fraction gives, as a layout size text:
    // "37.50%". Fractions are first clamped into [0.03, upper]; one that is
    // not a number gives 0.5.
    static std::string PercentText(float fraction);
    static float ClampFraction(float fraction, float upper);

    // The layouts the dividers write; the pipeline manager's when not set.
    static LayoutManager* layouts;

    bool dragging = false;
    int sizedNode = 0;
    int workSpaceNode = 0;

private:
    struct Axis;
    void UpdateDivider(const Axis& axis);
    void FindNodes(const Axis& axis);
};

} // namespace AppCore
