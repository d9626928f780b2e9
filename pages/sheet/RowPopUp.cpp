/*
 * Lays out and draws a page from a flat list of name and value pairs, with five half-size buttons
 * in its title bar. A draw first measures the pairs when drawCount asks for it, then draws the
 * frame, handles the buttons and finally draws the rows with the stored heights. Three numbers
 * steer it: images shown, texts shown and the split. Each page works on its own copy of them and
 * writes a change back to the project's list, which other pages load at their next fresh layout.
 */
#include "pages/sheet/RowPopUp.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/sheet/ImageViewerPage.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

const char* const kRowImageEntry = "_ImagePath";

namespace {

constexpr float kRowRowHeight = 20.0f;
constexpr int kRowLineColour = 0xC0C0C0;

// Returns a reference, so DrawRowPPG can assign a new choice through it. Without AppCore::ADIO the
// static list takes the choices and keeps them until the program ends.
std::vector<int>& RowProjectRowState()
{
    static std::vector<int> fallback{1, 1, 1};
    return AppCore::ADIO ? AppCore::ADIO->SavedSettings.RowPPGState : fallback;
}

// An entry missing from a short list counts as 1, which for entries 0 and 1 means shown.
int RowStateAt(const std::vector<int>& state, size_t i) { return i < state.size() ? state[i] : 1; }

bool RowIsImage(const std::string& name) { return name == kRowImageEntry; }

// Compares addresses, so page has to be the object in the manager's own list; a copy gives -1.
int RowPageIndex(const PropertyPage& page)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return -1;
    for (size_t i = 0; i < manager->Pages().size(); ++i)
        if (&manager->Pages()[i] == &page)
            return int(i);
    return -1;
}

} // namespace

glm::vec2 RowPPGShares(int split)
{
    if (split == 0)
        return {0.15f, 0.85f};
    if (split == 2)
        return {0.85f, 0.14999998f};
    return {0.5f, 0.5f};
}

// Four units of the width are set aside before sharing. At width 304, split 1 gives names 150 and
// values 150 from offset 152; split 0 gives names 45 and values 250 from offset 52. Both end at
// 302, because split 0 takes its wider gap off the value width.
RowPPGColumns RowPPGColumnsAt(int split, float width)
{
    const glm::vec2 shares = RowPPGShares(split);
    RowPPGColumns c;
    c.nameWidth = shares.x * (width - 4);
    c.valueX = split == 0 ? c.nameWidth + 7 : c.nameWidth + 2;
    c.valueWidth = split == 0 ? shares.y * (width - 4) - 5 : shares.y * (width - 4);
    return c;
}

// A trailing name without a value adds nothing. Three text pairs give the title height plus 60, or
// just the title height while texts are hidden.
float CalculateRowPPGHeight(const std::vector<std::string>& entries, float width)
{
    const std::vector<int>& state = RowProjectRowState();
    float height = kPageTitleHeight;
    for (size_t k = 0; 2 * k + 1 < entries.size(); ++k) {
        if (RowIsImage(entries[2 * k]))
            height += RowStateAt(state, 0) == 1 ? GetImageHeight(0, 0, width, entries[2 * k + 1]) : 0.0f;
        else
            height += RowStateAt(state, 1) == 1 ? kRowRowHeight : 0.0f;
    }
    return height;
}

bool RowImageButton(glm::vec2 position, std::vector<float> sprite, float offset, bool selected, bool blocked)
{
    if (sprite.size() < 4)
        return false;
    // Half the atlas size matches the 0.5 drawing scale: a 33 by 33 sprite gets a 16.5 by 16.5 hit
    // box.
    const ImRect hit = UILib::GetGlobalBB(position.x, position.y, sprite[2] / 2, sprite[3] / 2);
    // The unselected picture lies lower in the atlas: with offset 36, y 453 becomes 489. The
    // sprite is a by-value copy, so the caller's numbers stay as they are.
    if (!selected)
        sprite[1] += offset;
    if (AppCore::ADIO && AppCore::ADIO->IconTexture >= 0)
        UILib::UISprite(AppCore::ADIO->IconTexture, {hit.Min.x, hit.Min.y}, sprite,
                        {AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]}, 0.5f);
    if (blocked || !UILib::VecInBB(UILib::GetGlobalMousePos(), hit)) {
        UILib::UIDrawAlphaBB(hit, 0xEBEEEF, 0.2f);
        return false;
    }
    if (UILib::MouseDown())
        UILib::UIDrawAlphaBB(hit, 0x000000, 0.2f);
    return UILib::DragStart();
}

void DrawRowPPG(PropertyPage& page, float, float)
{
    const float x = page.pos.x, y = page.pos.y, w = page.size.x;
    const std::vector<std::string>& entries = page.stringValues;
    const size_t count = entries.size() / 2;
    // From -2 to 0 the project's state is loaded again. A lower count, such as the -10 set by a
    // toggle below, keeps the page's own state and becomes 1, which ends the measuring.
    if (page.drawCount <= 0) {
        if (page.drawCount >= -2)
            page.intValues = RowProjectRowState();
        else
            page.drawCount = 1;
        // Pads a short list with 1, since the button code indexes entries 0 to 2 directly.
        page.intValues.resize(3, 1);
        page.floatValues.clear();
        float height = kPageTitleHeight;
        for (size_t k = 0; k < count; ++k) {
            const bool image = RowIsImage(entries[2 * k]);
            const float h = image ? GetImageHeight(x, y + kPageTitleHeight, w, entries[2 * k + 1]) : kRowRowHeight;
            // Hidden pairs are stored too, which keeps floatValues in step with k in the drawing
            // loop.
            page.floatValues.push_back(h);
            if (RowStateAt(page.intValues, image ? 0 : 1) == 1)
                height += h;
        }
        page.size.y = height;
    }
    std::vector<int>& state = page.intValues;
    const int index = RowPageIndex(page);
    // Whether the page may take this frame's click is read before its frame
    // handles the press (a press on the title bar starts the page's move).
    FocusManager* focus = FM();
    const bool clickOK = focus && focus->PPGClickOK(index, 10);
    DrawBasePPG(page, index, false);

    const ImRect strip = UILib::GetGlobalBB(x, y, page.pinned ? w - 37 : w - 45, kPageTitleHeight);
    ImGui::PushClipRect(strip.Min, strip.Max, true);
    const bool blocked = !clickOK || !UILib::VecInBB(UILib::GetGlobalMousePos(), strip);
    struct Button {
        glm::vec2 at;
        std::vector<float> sprite;
    };
    const Button buttons[5] = {{{3, 2}, {259, 453, 33, 33}},
                               {{22, 2}, {296, 453, 33, 33}},
                               {{42, 2.5f}, {339, 456, 23, 30}},
                               {{55, 2.5f}, {366, 456, 20, 30}},
                               {{66, 2.5f}, {389, 456, 23, 30}}};
    // Buttons 0 and 1 toggle images and texts; buttons 2 to 4 choose split 0 to 2.
    for (int b = 0; b < 5; ++b) {
        const bool selected = b < 2 ? state[size_t(b)] == 1 : state[2] == b - 2;
        if (!RowImageButton({x + buttons[b].at.x, y + buttons[b].at.y}, buttons[b].sprite, 36.0f, selected, blocked))
            continue;
        if (b < 2) {
            state[size_t(b)] = state[size_t(b)] == 0 ? 1 : 0;
            // Showing or hiding rows changes the page height, so the next draw must measure again.
            // A new split leaves the heights alone and needs no such request.
            page.drawCount = -10;
        } else {
            state[2] = b - 2;
        }
        RowProjectRowState() = state;
    }
    ImGui::PopClipRect();
    if (page.size.y < 25.0f || count == 0)
        return;

    const RowPPGColumns columns = RowPPGColumnsAt(state[2], w);
    const float nameWidth = columns.nameWidth;
    float cy = y + kPageTitleHeight;
    float runTop = -1.0f;
    // Draws one divider between names and values for a run of adjacent text rows; -1 means no run
    // is open. An image closes the run first, so the divider does not cross it.
    const auto endRun = [&] {
        if (runTop >= 0.0f)
            UILib::UIAddLine(x + nameWidth, runTop, x + nameWidth, cy, kRowLineColour, 1.0f);
        runTop = -1.0f;
    };
    for (size_t k = 0; k < count && k < page.floatValues.size(); ++k) {
        UILib::UIAddLine(x, cy, x + w, cy, kRowLineColour, 1.0f);
        const bool image = RowIsImage(entries[2 * k]);
        if (RowStateAt(state, image ? 0 : 1) != 1)
            continue;
        if (image) {
            endRun();
            DrawImageFromCode(x, cy, w, page.floatValues[k], entries[2 * k + 1], page);
            cy += page.floatValues[k];
            continue;
        }
        if (runTop < 0.0f)
            runTop = cy;
        UILib::UIAddTextString(x + 2, cy, nameWidth, kRowRowHeight, entries[2 * k], 0x000000, {0.0f, 0.5f});
        UILib::UIAddTextString(x + columns.valueX, cy, columns.valueWidth, kRowRowHeight, entries[2 * k + 1], 0x000000,
                               {0.0f, 0.5f});
        cy += kRowRowHeight;
    }
    endRun();
}

} // namespace Blocks
