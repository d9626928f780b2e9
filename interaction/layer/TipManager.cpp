// The tool tip: its wait, its end when the mouse leaves or a pop-up takes the
// focus, and the text box kept inside the window.
#include "interaction/layer/TipManager.h"

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"

#include <algorithm>
#include <vector>
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

UILib::UITextFormat TipTextFormat()
{
    UILib::UITextFormat format;
    format.textColor = 0xFFFFFFFF;
    format.selectColor = 0xCCE1F1;
    format.alignX = 0.0f;
    format.alignY = 0.0f;
    format.wrap = UILib::UITextWrapChar;
    format.fonts = {UILib::UIFontData{0, 1.0f, 0x224052}};
    return format;
}

const ImRect kTipEmptyRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};

// The height of a page's title bar, which a tip leaves readable.
constexpr float kPageTitleHeight = 20.0f;

} // namespace

TipManager* TIPS()
{
    InteractionLayer* layer = Interaction();
    return layer ? &layer->Tips : nullptr;
}

TipManager::TipManager() : startTime(UILib::UINow()), format(TipTextFormat()) {}

void TipManager::SetPoller(bool on)
{
    InteractionLayer* layer = Interaction();
    if (layer && layer->Window)
        layer->Window->SetPoll("ToolTip", on);
}

bool TipManager::Take(const std::string& id, const glm::vec2& pos, const ImRect& rect, int newKind)
{
    // The frame of a press on it: a frame that its press changes may not
    // reach Draw, which would see the press too.
    if (UILib::UILibIS && UILib::DragStartLR() && UILib::VecInBB(UILib::GetGlobalMousePos(), rect)) {
        HoldByPress(id, rect);
        if (kind != -1 && tipId == id)
            Clear();
        return false;
    }
    ReleasePressesLeft();
    if (HeldByPress(id))
        return false;
    if (kind != -1 && id == tipId) {
        // A waiting tip follows the mouse; a shown one stays where it appeared.
        if (std::chrono::duration<double>(UILib::UINow() - startTime).count() < kDelay)
            position = pos;
        return false;
    }
    Clear();
    tipId = id;
    kind = newKind;
    position = pos;
    hoverRect = rect;
    startTime = UILib::UINow();
    // Frames keep coming while the tip waits, even without input.
    SetPoller(true);
    return true;
}

bool TipManager::HeldByPress(const std::string& id) const
{
    return UILib::UILibIS && std::any_of(pressed.begin(), pressed.end(), [&](const Pressed& p) {
               return p.id == id && UILib::VecInBB(UILib::GetGlobalMousePos(), p.rect);
           });
}

void TipManager::HoldByPress(const std::string& id, const ImRect& rect)
{
    for (Pressed& p : pressed)
        if (p.id == id) {
            p.rect = rect;
            return;
        }
    pressed.push_back({id, rect});
}

void TipManager::ReleasePressesLeft()
{
    if (!UILib::UILibIS)
        return;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    pressed.erase(std::remove_if(pressed.begin(), pressed.end(),
                                 [&](const Pressed& p) { return !UILib::VecInBB(mouse, p.rect); }),
                  pressed.end());
}

void TipManager::SetToolTip(const std::string& id, const std::string& tipText, const glm::vec2& pos,
                            const ImRect& rect)
{
    if (Take(id, pos, rect, 0))
        text = tipText;
}

void TipManager::SetFuncTip(const std::string& id, std::function<void(const glm::vec2&)> func, const glm::vec2& pos,
                            const ImRect& rect)
{
    if (!Take(id, pos, rect, 1))
        return;
    if (func)
        ToolTipFunc = std::move(func);
}

void TipManager::ClearTip(const std::string& id)
{
    if (kind != -1 && id == tipId)
        Clear();
}

void TipManager::Clear()
{
    tipId.clear();
    position = {0.0f, 0.0f};
    kind = -1;
    text.clear();
    laidOutText.clear();
    ToolTipFunc = [](const glm::vec2&) {};
    SetPoller(false);
}

ImRect TipManager::TipBox(glm::vec2 textSize) const
{
    const glm::vec2 window = AppCore::ADIO ? glm::vec2(AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1])
                                           : glm::vec2(0.0f, 0.0f);
    ImRect box(position.x, position.y, position.x + textSize.x + 18, position.y + textSize.y + 8);
    UILib::FitBBinBB(box, ImRect(2, 2, window.x - 2, window.y - 2));
    return box;
}

std::optional<ImRect> TipManager::PlaceClearOfPageTitles(ImRect box) const
{
    std::vector<ImRect> titles;
    if (PPGManager* pages = PPGM())
        for (const PropertyPage& page : pages->Pages())
            titles.emplace_back(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + kPageTitleHeight);
    const auto overTitle = [&](const ImRect& at) {
        return std::any_of(titles.begin(), titles.end(), [&](const ImRect& title) { return title.Overlaps(at); });
    };
    if (!overTitle(box))
        return box;
    const float height = box.GetHeight();
    box.Min.y = hoverRect.Min.y - 4 - height;
    box.Max.y = box.Min.y + height;
    if (box.Min.y < 2 || overTitle(box))
        return std::nullopt;
    return box;
}

void TipManager::Draw()
{
    ReleasePressesLeft();
    if (kind == -1)
        return;
    // Before anything else: what the press does (a page, another selection
    // that moves the focus) must not let its tip come back.
    const bool over = UILib::VecInBB(UILib::GetGlobalMousePos(), hoverRect);
    if (over && UILib::DragStartLR()) {
        HoldByPress(tipId, hoverRect);
        Clear();
        return;
    }
    const FocusManager* focus = FM();
    if (!over || (focus && !focus->AnyClickOK(10))) {
        Clear();
        return;
    }
    if (std::chrono::duration<double>(UILib::UINow() - startTime).count() < kDelay)
        return;
    // A tip on screen stands still: it needs no frames of its own (moving
    // the mouse brings the next one). Only the wait before it kept them coming.
    SetPoller(false);
    if (kind == 1) {
        ToolTipFunc(position);
        return;
    }
    if (text.empty())
        return;

    const float W = AppCore::ADIO ? AppCore::ADIO->WindowSize[0] : 0.0f;
    const float H = AppCore::ADIO ? AppCore::ADIO->WindowSize[1] : 0.0f;
    // No tip is wider than 0.3 of the window or higher than half of it: of a
    // longer text (a cell of megabytes) only what that box shows is measured
    // and laid out, and the layout is kept while the tip stays.
    const size_t shownBytes =
        W > 0.0f && H > 0.0f ? UILib::UIShownTextBytes(text, 0.3f * W, 0.5f * H, format) : text.size();
    const std::string shown = shownBytes < text.size() ? text.substr(0, shownBytes) : text;
    const glm::vec2 textDim = UILib::UIGetTextDim(shown, 0);
    glm::vec2 size = textDim;
    const bool capped = textDim.x > 0.3f * W || textDim.y > 0.4f * H;
    if (textDim.x > 0.3f * W)
        size.x = 0.3f * W;
    // A tall text is cut to half the window, not to the 40 percent that triggers the cut.
    if (textDim.y > 0.4f * H)
        size.y = 0.5f * H;
    ImRect box = TipBox(size);
    ImRect textRect(box.Min.x + 9, box.Min.y + 3, box.Min.x + 9 + size.x + 9, box.Min.y + 3 + size.y + 4);
    if (!textMap) {
        textMap.emplace(UILib::UITextMap::ModeReadOnly, std::string(), format, kTipEmptyRect);
        textMap->mouseLocked = true;
        textMap->noScroll = true;
        textMap->autoFocus = false;
    }
    const glm::vec2 rectSize(textRect.GetWidth(), textRect.GetHeight());
    if (shown != laidOutText || rectSize != laidOutSize) {
        textMap->Set(shown, textRect, format);
        laidOutText = shown;
        laidOutSize = rectSize;
        // A capped text wrapped into more lines takes the box they fill,
        // never more than half the window.
        fittedSize = size;
        if (capped && (textMap->textWidth > size.x || textMap->textHeight > size.y))
            fittedSize = {textMap->textWidth, H > 0.0f ? std::min(textMap->textHeight, 0.5f * H) : textMap->textHeight};
    }
    if (fittedSize != size) {
        size = fittedSize;
        box = TipBox(size);
        textRect = ImRect(box.Min.x + 9, box.Min.y + 3, box.Min.x + 9 + size.x + 9, box.Min.y + 3 + size.y + 4);
    }
    textMap->UpdateRect(textRect);
    const std::optional<ImRect> clear = PlaceClearOfPageTitles(box);
    if (!clear)
        return;
    textRect.Translate(ImVec2(clear->Min.x - box.Min.x, clear->Min.y - box.Min.y));
    box = *clear;
    lastTextRect = textRect;
    lastBox = box;
    ++textTipsDrawn;

    UILib::UIDropShadow(box, 5, 0.14f, 15, 15, 0x222222, 0, 0);
    UILib::UIDrawBB(box, 0xFBFBFC);
    UILib::UIDrawBBOutline(box, 0x849CAD, 1.0f);
    ImRect drawRect = textRect;
    textMap->Draw(drawRect, textRect);
}

} // namespace Blocks
