/*
 * Turns a text size into a font index plus a draw scale, and steps the sheet or code zoom from the
 * keyboard. UpdateSheetZoom moves a level in the state behind Zoom(), runs the matching size
 * through GetFontIndAndScale, stores the results there and then posts a message without data, so
 * new values are read from Zoom(). The slot sizes, the index arithmetic and the literal indices in
 * the lookups describe one layout and must change together.
 */
#include "interaction/layer/Block_ZoomManager.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <map>

#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

float HubUIScale() { return AppCore::ADIO ? AppCore::ADIO->UIScale : 1.0f; }

} // namespace

// Text fonts fill 1 to 32 and code fonts 33 to 64; regular style in slot 2 is 0 + 8 + 1 = 9 for
// text and 41 for code.
int GetFontInd(int family, int style, int slot) { return style + 4 * slot + (family == 1 ? 33 : 1); }

void GetFontIndAndScale(int family, float size, int style, int& fontIndex, float& scale)
{
    const float uiScale = HubUIScale();
    // Small UI scales draw from a larger atlas font, scaled down.
    const bool small = uiScale < 0.75f;
    const float s = small ? size / uiScale : size;
    int slot = 0;
    // Stops at the first slot not smaller than s, so glyphs are shrunk rather than enlarged,
    // except above 60, which stays in slot 7. Size 16 gives slot 2 and scale 16/17.
    while (slot < 7 && kFontSlotSizes[slot] < s)
        ++slot;
    fontIndex = GetFontInd(family, style, slot);
    scale = s / kFontSlotSizes[slot];
    // Undoes the division above: at UI scale 0.5, size 10 looks up 20, gets scale 1, and 20 x 0.5
    // is 10 pixels again.
    if (small)
        scale *= uiScale;
}

void GetFontIndAndScale(int family, float size, bool bold, bool italic, int& fontIndex, float& scale)
{
    const int style = bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
    GetFontIndAndScale(family, size, style, fontIndex, scale);
}

float ConvertStandardFontSize(float points) { return points * 1.333333f; }

int GetLargeFontIndex()
{
    static constexpr int kLarge[8] = {1, 5, 9, 13, 17, 21, 25, 29};
    // One slot above the sheet font: level 2 gives 13, the 20 pixel font, and level 7 stays at 29.
    return kLarge[std::clamp(Zoom().SheetZoomLevel + 1, 0, 7)];
}

int GetCodeFont(const std::string& style) { return style == "B" ? 42 : 41; }

int GetGeneralFont(const std::string& role)
{
    static const std::map<std::string, int> roles{{"default", 9}, {"tab", 68},    {"tabLabel", 14}, {"bigTab", 13},
                                                  {"code", 41},    {"formula", 65}, {"headerS", 66},  {"headerL", 67}};
    const auto it = roles.find(role);
    return it == roles.end() ? 0 : it->second;
}

ZoomState& Zoom()
{
    static ZoomState state;
    return state;
}

bool UpdateSheetZoom()
{
    UILib::InputStateData* input = UILib::UILibIS;
    if (!input || !input->ctrlDown)
        return false;
    if (input->keyState != UILib::UIEdgeDown || (input->key != GLFW_KEY_MINUS && input->key != GLFW_KEY_EQUAL))
        return false;
    SheetManager* sheets = SMGR();
    const int tabType = sheets ? sheets->GetSelectedPaneType() : -1;
    if (tabType != SheetManager::WorkSheet && tabType != SheetManager::DataSheet)
        return false;

    const FocusManager* focus = FM();
    const bool code = focus && focus->HasFocusInRange(8, 11);
    ZoomState& zoom = Zoom();
    int& level = code ? zoom.CodeZoomLevel : zoom.SheetZoomLevel;
    // At either end the level stays put, yet the key is still consumed and the message still sent.
    level = std::clamp(level + (input->key == GLFW_KEY_MINUS ? -1 : 1), 0, 7);

    const float size = kFontSlotSizes[level];
    const float uiScale = HubUIScale();
    const float ratio = size / 17.0f;
    if (code) {
        GetFontIndAndScale(1, size / uiScale, 0, zoom.CodeFontIndex, zoom.CodeFontScale);
        zoom.CodeFontScale *= uiScale;
        zoom.CodeZoomRatio = ratio;
    } else {
        GetFontIndAndScale(0, size / uiScale, 0, zoom.SheetFontIndex, zoom.SheetFontScale);
        zoom.SheetFontScale *= uiScale;
        zoom.SheetZoomRatio = ratio;
        // Line scale grows more slowly than the text: 40/17 = 2.35 becomes about 1.54, while
        // ratios up to 1 pass unchanged.
        zoom.SheetLineScale = ratio <= 1 ? ratio : 1 + (ratio - 1) * 0.4f;
    }
    input->key = 0;
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"TUI", code ? "CodeZoomChange" : "SheetZoomChange", {}});
    return true;
}

} // namespace Blocks
