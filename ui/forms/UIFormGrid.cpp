// Item grid: equal cells laid out from the grid's size, items centred in
// them, and focus and overlays passed through to the items.
#include "ui/forms/UIFormGrid.h"

#include <algorithm>

#include "ui/forms/UIFormFocusChain.h"

namespace UILib {

namespace {

float Clamped(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

// Pixel part of a length text; percentages and unreadable texts give 0.
float PixelPart(const std::string& text)
{
    float pixels = 0.0f, fraction = 0.0f;
    UIFormItem::DecodeValueAdd(text, pixels, fraction);
    return pixels;
}

} // namespace

// A grid without rows or columns would divide by zero; it gets one of each.
UIFormGrid::UIFormGrid(int gridRows, int gridColumns)
    : UIFormItem(UIFormKindGrid), rows(std::max(gridRows, 1)), columns(std::max(gridColumns, 1))
{
}

UIFormGrid::~UIFormGrid()
{
    for (UIFormItem* item : items)
        if (item->kind != UIFormKindCreatorOwned)
            delete item;
}

int UIFormGrid::AddItem(UIFormItem* item)
{
    const int at = static_cast<int>(items.size());
    item->index = at;
    items.push_back(item);
    return at;
}

std::pair<uint32_t, uint32_t> UIFormGrid::GetRowCol(int at) const
{
    const auto i = static_cast<uint32_t>(at);
    const auto c = static_cast<uint32_t>(std::max(columns, 1));
    return {i / c, i % c};
}

UIFormItem* UIFormGrid::GetFocusedItem() { return Chain().Item(); }

// ---- Layout and drawing --------------------------------------------------------------------

void UIFormGrid::UpdateDim(float w, float h)
{
    if (w == dim.x && h == dim.y)
        return;
    dim = {w, h};
    UpdatePadding();
    const float cw = w - padding.left - padding.right;
    const float ch = h - padding.top - padding.bottom;
    const int cols = std::max(columns, 1), rowCount = std::max(rows, 1);
    cellSize = {(cw - float(cols - 1) * columnGap) / float(cols), (ch - float(rowCount - 1) * rowGap) / float(rowCount)};
    contentSize = {cw, ch};
    for (UIFormItem* item : items) {
        const bool needsNatural = (item->widthText.empty() && item->fillWeight <= 0.0f) ||
                                  (item->heightText.empty() && item->fillWeight <= 0.0f);
        const glm::vec2 natural = needsNatural ? item->GetAutoDim() : glm::vec2{0.0f, 0.0f};
        auto side = [&](const std::string& text, float cell, float naturalLength) {
            if (!text.empty())
                if (std::optional<float> v = DecodeValue(text, cell))
                    return *v;
            return item->fillWeight > 0.0f ? item->fillWeight * cell : naturalLength;
        };
        const float iw = side(item->widthText, cellSize.x, natural.x);
        const float ih = side(item->heightText, cellSize.y, natural.y);
        item->UpdateDim(Clamped(iw, item->minDim.x, item->maxDim.x), Clamped(ih, item->minDim.y, item->maxDim.y));
    }
}

glm::vec2 UIFormGrid::GetAutoDim()
{
    glm::vec2 cell{0.0f, 0.0f};
    for (UIFormItem* item : items) {
        const glm::vec2 natural = item->GetAutoDim();
        const float w = item->widthText.empty() ? Clamped(natural.x, item->minDim.x, item->maxDim.x)
                                                : PixelPart(item->widthText);
        const float h = item->heightText.empty() ? Clamped(natural.y, item->minDim.y, item->maxDim.y)
                                                 : PixelPart(item->heightText);
        cell.x = std::max(cell.x, PixelPart(item->marginLeftText) + PixelPart(item->marginRightText) + w);
        cell.y = std::max(cell.y, PixelPart(item->marginTopText) + PixelPart(item->marginBottomText) + h);
    }
    const int cols = std::max(columns, 1), rowCount = std::max(rows, 1);
    const float w = float(cols) * cell.x + float(cols - 1) * columnGap;
    const float h = float(rowCount) * cell.y + float(rowCount - 1) * rowGap;
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

void UIFormGrid::Draw(float x, float y, bool blocked)
{
    const int count = static_cast<int>(items.size());
    if (overlayIndex >= 0 && (overlayIndex >= count || !items[overlayIndex]->GetOverlayState()))
        overlayIndex = -1;
    const ImRect box = GetItemRect(x, y);
    const int cols = std::max(columns, 1);
    glm::vec2 cursor{padding.left, padding.top};
    for (int i = 0; i < count; ++i) {
        UIFormItem* item = items[i];
        item->SetFocus(i == focusedIndex, 1, false);
        const Sides& sides = item->margin;
        item->pos = {cursor.x + (cellSize.x - item->dim.x - sides.left - sides.right) * 0.5f,
                     cursor.y + (cellSize.y - item->dim.y - sides.top - sides.bottom) * 0.5f};
        item->Draw(box.Min.x, box.Min.y, blocked);
        if (i % cols == cols - 1)
            cursor = {padding.left, cursor.y + cellSize.y + rowGap};
        else
            cursor.x += cellSize.x + columnGap;
        if (item->GetFocus())
            focusedIndex = i;
        else if (focusedIndex == i)
            focusedIndex = -1;
        if (item->GetOverlayState())
            overlayIndex = i;
    }
}

void UIFormGrid::ResetDraw()
{
    for (UIFormItem* item : items)
        item->ResetDraw();
}

// ---- Focus -------------------------------------------------------------------------------

bool UIFormGrid::SetFocus(bool focus, int direction, bool revert)
{
    return Chain().Set(focus, direction, revert);
}

bool UIFormGrid::SetNextFocus(int direction, bool wrapAround)
{
    return Chain().Next(direction, wrapAround);
}

bool UIFormGrid::GetFocus() { return focusedIndex >= 0; }

int UIFormGrid::GetFocusType() { return Chain().FocusType(); }

bool UIFormGrid::RevertFocus() { return Chain().Revert(); }

bool UIFormGrid::EnterKeyFocus() { return Chain().EnterKey(); }

ImRect UIFormGrid::GetFocusedRect(float x, float y)
{
    UIFormItem* item = GetFocusedItem();
    return item ? item->GetFocusedRect(x + pos.x, y + pos.y) : GetContentRect(x, y);
}

// ---- Overlays ----------------------------------------------------------------------------

bool UIFormGrid::GetOverlayState() { return overlayIndex >= 0; }

std::vector<ImRect> UIFormGrid::GetOverlayRects()
{
    if (overlayIndex >= 0 && overlayIndex < static_cast<int>(items.size()))
        return items[overlayIndex]->GetOverlayRects();
    return {};
}

void UIFormGrid::DrawOverlay(float x, float y)
{
    if (overlayIndex >= 0 && overlayIndex < static_cast<int>(items.size()))
        items[overlayIndex]->DrawOverlay(x, y);
}

} // namespace UILib
