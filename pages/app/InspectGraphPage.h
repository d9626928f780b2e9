// The "Global Graph" page: the project's data graph drawn as a tree by the
// graph viewer (zoomed with the wheel, panned with the right button, fitted
// again with R or F, centred with C) over a read-only text view of the same
// graph behind a draggable divider. The text view starts collapsed; the icon
// above the divider, a double click on the divider or a drag shows it. The
// page follows the graph's "GlobalGraphUpdate" message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/views/CDR_GraphViewer.h"
#include "charts/views/CLO_GraphViewer.h"
#include "sheets/tiles/SConfig.h"
#include "ui/forms/UIFormItem.h"

namespace UILib {
class UIFormDivider;
class UIFormTextMapInput;
} // namespace UILib

namespace Blocks {

class PropertyPage;

// A form item showing a chart drawer: the tree fitted into the item, or placed
// where the user zoomed and panned it. Owned by its creator (kind 48).
class CDRDrawUI : public UILib::UIFormItem {
public:
    enum ViewState : int32_t { ViewCentre = 1, ViewFit = 2, ViewPlaced = 3 };

    CDRDrawUI();
    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override { return {0.0f, 0.0f}; }
    // Wheel zoom about the mouse; true when the mouse lies over the item.
    bool ScrollChange(float x, float y, float amount) override;

    // The zoom that fits the tree into the content size, and the pan that
    // centres it at a zoom.
    float FitZoom() const;
    glm::vec2 CentrePan(float atZoom) const;

    CLO_GraphViewer* layout = nullptr;
    CDR_GraphViewer* drawer = nullptr;
    float paneX = 0.0f, paneY = 0.0f, paneW = 0.0f, paneH = 0.0f;
    glm::vec2 panAtDragStart{0.0f, 0.0f};
    glm::vec2 mouseAtDragStart{0.0f, 0.0f};
    bool rightDragging = false;
    glm::vec2 pan{0.0f, 0.0f};
    float zoom = 1.0f;
    glm::vec2 contentSize{0.0f, 0.0f};
    int32_t viewState = ViewFit;
};

struct InspectGraphPPGData {
    InspectGraphPPGData();

    std::string text;
    UILib::UIFormTextMapInput* textView = nullptr; // owned by the form
    bool refreshRequested = false;
    UILib::UIFormDivider* divider = nullptr;       // owned by the form
    bool dragging = false;
    glm::vec2 dragStart{0.0f, 0.0f};
    ChartSConfig config;
    // Before the drawer, which keeps references to its pane rectangle.
    CDRDrawUI chart;
    CLO_GraphViewer layout;
    CDR_GraphViewer drawer;

    // Height of the text view in pixels, shared by every opening of the page
    // and kept while it is closed; below 0.001 the view is collapsed.
    static float DragH;
};

void OpenInspectGraphPPG();
void InitInspectGraphPPG(PropertyPage& page);
void DrawInspectGraphPPG(PropertyPage& page, float x, float y);
int UpdateInspectGraphPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitInspectGraphPPG(PropertyPage& page);

} // namespace Blocks
