// The drawer of the graph viewer: every dataframe of the data graph as a
// white box with a soft shadow, its sheet name, its step text and a status
// icon (live source or cross-link, coloured by its last evaluation), grey
// connectors from parents to children, the selected tab's box outlined in
// blue and the hovered one in dark grey. A click opens the box's sheet; a
// box whose evaluation is stale, warned or failed tells so in a tool tip.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/views/CLO_GraphViewer.h"

class GlobalGraph;
class GGNode;

class CDR_GraphViewer : public virtual CDR_Base {
public:
    CDR_GraphViewer(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                    float& height);
    ~CDR_GraphViewer() override;

    void DrawPane() override;
    // Screen rectangles and hit tests of a subtree, parents first.
    void ProcessNode(CLO_GraphViewer::Node* node);
    // A box, its connectors and everything below it.
    void DrawNode(CLO_GraphViewer::Node* node);

    // The status of a graph node: its icon colour and its tip ("" for none).
    static int StatusColor(bool evalDirty, int evalRes);
    static std::string StatusTip(bool evalDirty, int evalRes);

    CLO_GraphViewer* Tree = nullptr;
    float InsetPx = 7.0f;
    float LineGapPx = 10.0f;
    float TextX = 0.0f;
    float TextY = 0.0f;
    int32_t CurrentFont = 0;
    float CurrentFontScale = 1.0f;
    float NameFontPx = 20.0f;
    ImRect NodeRect = EmptyBox();
    ImRect TextRect = EmptyBox();
    glm::vec2 IconSize{10.0f, 13.0f};
    glm::vec2 TrianglePoints[3] = {{0.0f, 0.0f}, {10.0f, 6.5f}, {0.0f, 13.0f}};
    float ShadowWidth = 7.0f;
    int32_t ShadowRings = 15;
    int32_t ShadowSegments = 15;
    glm::vec2 ShadowOffset{2.0f, 2.0f};
    glm::vec2 MousePos{0.0f, 0.0f};
    int32_t PressedIndex = -1;
    int32_t HoveredIndex = -1;
    std::string SelectedSheet;
    ImRect TipRect = EmptyBox();
    std::string TipId;
    // Set by the host every frame: it accepts clicks on the drawing.
    bool MouseEnabled = false;

private:
    // The graph node behind a box, null when the graph no longer has it.
    const GGNode* GraphNode(int32_t index) const;
};
