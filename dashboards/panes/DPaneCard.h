// The base of the cards a dashboard pane can carry in place of a chart (the
// summary card and the widget card): what the dashboard asks of every card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

class DPaneNode;

class DPaneCard {
public:
    virtual ~DPaneCard() = default;

    // Rebuilds the card's state from the pane's texts or content stream.
    virtual void SyncCard(DPaneNode& node) = 0;
    // Draws the card inside the pane's rectangle on screen at the drawer's scale.
    virtual void DrawCard(const ImRect& paneRect, float scale) = 0;
    // Draws what lies above every pane (an open list, an edit box).
    virtual void DrawOverlay() {}
    // True when the card's own references changed.
    virtual bool RenameSheetRefs(DPaneNode& node, const std::string& oldName, const std::string& newName)
    {
        return false;
    }
    virtual bool DeleteSheetRefs(DPaneNode& node, const std::string& name) { return false; }
    // 0 no value, 1 whole, 2 real, 3 text; the base has none and writes nothing.
    virtual int32_t GetValue(long& whole, double& real, std::string& text) { return 0; }
    // Appends the asset files the card shows.
    virtual void GetAssets(std::vector<std::string>& files) {}

    // Whether the point lies in one of the rectangles the card draws outside its pane.
    bool IsOverBB(glm::vec2 point) const;

    std::vector<ImRect> OverlayRects;
};
