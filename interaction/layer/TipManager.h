// The one tool tip of the application: set by whatever the mouse rests on
// every frame with the same id, shown after 0.3 seconds, gone as soon as the
// mouse leaves its hover rectangle or anything above pane weight takes the focus.
// A press on what the tip describes ends it until the mouse has left: what the
// press opened (a page just below a toolbar button) is not covered by it, and
// no tip is drawn over the title bar of an open page.
#pragma once

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

namespace Blocks {

class TipManager {
public:
    // Seconds a tip waits before it shows.
    static constexpr double kDelay = 0.3;

    std::string tipId;
    int kind = -1; // -1 none, 0 text, 1 drawn by ToolTipFunc
    std::chrono::system_clock::time_point startTime;
    glm::vec2 position{0.0f, 0.0f};
    ImRect hoverRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::string text;
    std::function<void(const glm::vec2&)> ToolTipFunc = [](const glm::vec2&) {};
    UILib::UITextFormat format;
    // Built at the first text tip: laying out needs the UI context's fonts,
    // and the layer that owns the tip exists before the window and its context.
    std::optional<UILib::UITextMap> textMap;
    // What textMap was last laid out from, and in what size of rectangle.
    std::string laidOutText;
    glm::vec2 laidOutSize{0.0f, 0.0f};
    // The text's size in the box it was laid out for.
    glm::vec2 fittedSize{0.0f, 0.0f};

    TipManager();

    // A waiting tip set again with its id follows pos; once shown it stays put.
    void SetToolTip(const std::string& id, const std::string& tipText, const glm::vec2& pos, const ImRect& rect);
    // An empty function counts as one that draws nothing.
    void SetFuncTip(const std::string& id, std::function<void(const glm::vec2&)> func, const glm::vec2& pos,
                    const ImRect& rect);
    void ClearTip(const std::string& id);
    void Clear();
    // Once per frame, over everything else.
    void Draw();

    // The box a text tip of this laid-out size occupies (global), kept inside the window.
    ImRect TipBox(glm::vec2 textSize) const;
    // The text rectangle and the box of the last text tip drawn (global),
    // and how many frames drew one.
    ImRect lastTextRect{0.0f, 0.0f, 0.0f, 0.0f};
    ImRect lastBox{0.0f, 0.0f, 0.0f, 0.0f};
    uint64_t textTipsDrawn = 0;
    // The tips a press was on, each with the rectangle the mouse must leave
    // before that tip is taken again. One press can be on several tips at
    // once, and what the press does may lay out anew what lies under the
    // mouse (the same button moved to another place): each stays away until
    // the mouse has left its own rectangle.
    struct Pressed {
        std::string id;
        ImRect rect;
    };
    std::vector<Pressed> pressed;
    // Whether the tip `id` is held back by a press the mouse has not left.
    bool HeldByPress(const std::string& id) const;

    // Where a text tip's box goes: at `box`, or above the hover rectangle
    // when `box` lies over the title bar of an open page; nothing when both do.
    std::optional<ImRect> PlaceClearOfPageTitles(ImRect box) const;

private:
    void HoldByPress(const std::string& id, const ImRect& rect);
    // Drops the presses whose rectangle the mouse has left.
    void ReleasePressesLeft();
    bool Take(const std::string& id, const glm::vec2& pos, const ImRect& rect, int newKind);
    static void SetPoller(bool on);
};

// The layer's tip manager; null while no layer is installed.
TipManager* TIPS();

} // namespace Blocks
