// The context toolbar under the tab bar: a label box naming what the buttons
// act on, the icon buttons of the selected top tab, and the settings and help
// icons at the right end. Every button carries a command word that
// RouteClickStr carries out.
#pragma once

#include "app/TUI_PaneBase.h"

#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace AppCore {

class TButtonBar : public virtual TUI_PaneBase {
public:
    explicit TButtonBar(PipelineManager* pipelineManager);

    void DrawPane() override;
    void DrawUI();
    void DrawTabLabel();
    void DrawTabButtons();

    // Row buttons: the sprite (x, row's y + 6, width, 60) of the sprite sheet
    // at half size. They return the moved cursor (LeftX or RightX).
    float AddIButton(int row, float x, float width, const std::string& word, const std::string& tip);
    float AddRIButton(int row, float x, float width, const std::string& word, const std::string& tip);
    // A button of a sprite and its hover sprite (x, y, width, height); 0 and
    // nothing placed when the sprite has fewer than four values.
    float AddIButton(std::vector<float> sprite, std::vector<float> hoverSprite, const std::string& word,
                     const std::string& tip, bool inactive);

    // The action of a button's word for the current mode and top tab.
    void RouteClickStr(const std::string& word);
    // The colour page for "Cell Color" or "Text Color"; other names do nothing.
    void OpenColorPPG(std::string name);

    float LabelBoxWidth = 0;
    std::string Label;
    std::string LabelLine2;
    std::string TabKind;
    std::vector<float> SpriteRowY{6, 80, 148, 222, 294, 366, 578, 654, 819, 896, 975, 1055};
    float LeftX = 0;
    float RightX = 0;
    float Gap = 2;
    ImRect LastRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};

    // What this frame drew (global rectangles), each once: the label box,
    // every placed button with its word, the overflow button and the two
    // fixed icons; read by whoever checks that nothing lies over anything.
    struct Placed {
        std::string word;
        ImRect rect;
    };
    std::vector<Placed> PlacedThisFrame;
    // The words of the buttons of this frame that did not fit; the overflow
    // button at the right end offers them in a menu.
    std::vector<std::string> OverflowWords;
    // The width of the overflow button, kept free left of the settings icon
    // in a frame after one whose buttons did not all fit.
    static constexpr float kOverflowWidth = 24;
    // The menu of the overflow button, and the overflow button's own word.
    static constexpr const char* kOverflowMenu = "ButtonBarOverflow";
    static constexpr const char* kOverflowWord = "More Buttons";

private:
    // Draws, tests and routes one row button whose left edge is `left`.
    void PlaceRowButton(float left, int row, float x, float width, const std::string& word, const std::string& tip);
    // A left button at left, width wide, stays clear of the right end's buttons.
    bool FitsBetweenTheEnds(float left, float width) const;
    void LabelTip(const ImRect& hover, const std::string& id, const std::string& text);
    void DrawFixedIcons();
    // The button that opens the menu of the buttons left out, when any were.
    void DrawOverflowButton();
    void LeaveOut(const std::string& word);
    // Whether the last frame left buttons out: this one keeps room for the
    // overflow button from the start.
    bool overflowLastFrame = false;
    // A press on the overflow button that has not ended yet.
    bool overflowPressed = false;
    void SendToPanes(const std::string& message, std::vector<std::string> args);
    void RouteFileWord(const std::string& word);
    void RouteDataWord(const std::string& word);
    void RouteChartWord(const std::string& word);
    void RouteSpreadsheetWord(const std::string& word);
    void RouteDashboardWord(const std::string& word);
};

} // namespace AppCore
