// Form drawing: keys and wheel of the root form, background, clipping, the
// placing and drawing of items in the form's direction, the scroll bar, and
// the overlays of the whole form tree drawn last.
#include <algorithm>

#include "ui/forms/UIForm.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

float UIForm::TotalFlow(bool horizontal) const
{
    return horizontal ? padding.left + contentDim.x + padding.right : padding.top + contentDim.y + padding.bottom;
}

void UIForm::Draw(float x, float y, bool blocked)
{
    const int itemCount = static_cast<int>(items.size());
    auto validIndex = [&](int i) { return i >= 0 && i < itemCount; };
    if (isRoot) {
        ProcessKeyEvents();
        if (!blocked) {
            const float amount = GetMouseScroll();
            if (amount != 0.0f)
                ScrollChange(x, y, amount);
        }
        for (size_t k = overlayItems.size(); k-- > 0;) {
            if (!validIndex(overlayItems[k]) || !items[overlayItems[k]]->GetOverlayState()) {
                overlayItems.erase(overlayItems.begin() + static_cast<long>(k));
                overlayRects.erase(overlayRects.begin() + static_cast<long>(k));
            }
        }
    } else if (!validIndex(overlayIndex) || !items[overlayIndex]->GetOverlayState()) {
        overlayIndex = -1;
    }
    const bool mouseBlocked = blocked || OverlayHit();

    const glm::vec2 a{x + pos.x, y + pos.y};
    const glm::vec2 inner = InnerDim();
    const ImRect bb = GetBB(a.x, a.y, dim.x, dim.y);
    if (bgColour >= 0 && bgAlpha > 0.0f)
        UIDrawAlphaBB(bb, bgColour, bgAlpha);
    ImRect clip = bb;
    if (borderWidth > 0.0f && clipBorder)
        clip.Expand(borderWidth);
    hovered = !mouseBlocked && VecInBBClip(GetGlobalMousePos(), bb);

    const int d = DrawDirection();
    const bool horizontal = DrawsHorizontally();
    const float length = horizontal ? dim.x : dim.y;
    const float total = TotalFlow(horizontal);
    ImGui::PushClipRect(clip.Min, clip.Max, true);

    glm::vec2 offset{0.0f, 0.0f};
    bool itemsBlocked = mouseBlocked;
    const bool showBar = total > length + 0.001f && scrollable;
    if (showBar) {
        const float overflow = total - length;
        const float along = d >= UIFormBottomToTop ? (1.0f - scroll) * overflow : -scroll * overflow;
        (horizontal ? offset.x : offset.y) = along;
        const ImRect bar = horizontal ? GetBB(bb.Min.x, bb.Max.y - scrollerWidth, dim.x, scrollerWidth)
                                      : GetBB(bb.Max.x - scrollerWidth, bb.Min.y, scrollerWidth, dim.y);
        itemsBlocked = (GetOverState(bar) && DragStart()) || scrollerState > 0 || mouseBlocked;
    }
    const glm::vec2 o = a + offset;

    // Leading flow padding, and the padding corner position texts are measured from.
    const float start[4] = {padding.top, padding.left, padding.bottom, padding.right};
    const glm::vec2 corner = d == UIFormBottomToTop   ? glm::vec2{padding.left, padding.bottom}
                             : d == UIFormRightToLeft ? glm::vec2{padding.right, padding.top}
                                                      : glm::vec2{padding.left, padding.top};
    float cursor = start[d];
    for (int i = 0; i < itemCount; ++i) {
        UIFormItem* item = items[i];
        if (item->collapse) {
            item->ResetDraw();
            continue;
        }
        item->SetFocus(i == focusIndex, 1, false);
        const Sides& sides = item->margin;
        // Leading and trailing margins along the flow, in the direction items go.
        const float lead[4] = {sides.top, sides.left, sides.bottom, sides.right};
        const float trail[4] = {sides.bottom, sides.right, sides.top, sides.left};
        const glm::vec2 byDefault = horizontal ? glm::vec2{cursor + lead[d], padding.top + sides.top}
                                               : glm::vec2{padding.left + sides.left, cursor + lead[d]};
        const glm::vec2 placed = item->SetPos(byDefault.x, byDefault.y, inner.x, inner.y, corner.x, corner.y);
        if (d == UIFormBottomToTop)
            item->pos.y = dim.y - placed.y - item->dim.y;
        else if (d == UIFormRightToLeft)
            item->pos.x = dim.x - placed.x - item->dim.x;

        if (item->IsVisible(bb, o.x, o.y))
            item->Draw(o.x, o.y, itemsBlocked);
        else
            item->ResetDraw();

        const float flowPos = horizontal ? placed.x : placed.y;
        const float flowSize = horizontal ? item->dim.x : item->dim.y;
        if (flowPos == cursor + lead[d])
            cursor += lead[d] + flowSize + trail[d];
        else
            cursor = std::max(cursor, flowPos + flowSize + trail[d]);

        if (item->GetFocus())
            focusIndex = i;
        else if (focusIndex == i)
            focusIndex = -1;
        if (item->GetOverlayState()) {
            if (isRoot) {
                for (const ImRect& rect : item->GetOverlayRects())
                    AddOverlayItem(i, rect);
            } else {
                overlayIndex = i;
            }
        }
    }

    if (borderWidth > 0.0f && borderColour >= 0)
        UIDrawBBOutline(bb, borderColour, borderWidth);
    if (showBar) {
        if (horizontal)
            UIAddScrollerH(bb.Min.x, bb.Max.y - scrollerWidth, dim.x, scrollerWidth, total, &scroll, &scrollerDrag,
                           scroller, &scrollerState, mouseBlocked);
        else
            UIAddScrollerV(bb.Max.x - scrollerWidth, bb.Min.y, scrollerWidth, dim.y, total, &scroll, &scrollerDrag,
                           scroller, &scrollerState, mouseBlocked);
    }
    ImGui::PopClipRect();
    DrawOverlayItems(o.x, o.y);
}

void UIForm::ResetDraw()
{
    for (UIFormItem* item : items)
        item->ResetDraw();
}

bool UIForm::ScrollChange(float x, float y, float amount)
{
    const bool horizontal = Horizontal();
    const float overflow = horizontal ? contentDim.x + padding.left + padding.right - dim.x
                                      : contentDim.y + padding.top + padding.bottom - dim.y;
    const glm::vec2 offset = horizontal ? glm::vec2{-scroll * overflow, 0.0f} : glm::vec2{0.0f, -scroll * overflow};
    for (int32_t w : wheelItems) {
        // A collapsed item is not on screen, so the wheel is not over it.
        if (w < 0 || w >= static_cast<int>(items.size()) || items[w]->collapse)
            continue;
        if (items[w]->ScrollChange(x + pos.x + offset.x, y + pos.y + offset.y, amount))
            return true;
    }
    if (!scrollable)
        return false;
    if (!VecInBBClip(GetGlobalMousePos(), GetBB(x + pos.x, y + pos.y, dim.x, dim.y)))
        return false;
    // The plain wheel scrolls vertical forms, Shift+wheel horizontal ones; the
    // other case still consumes the step so no form behind scrolls instead.
    const bool shift = UILibIS && UILibIS->shiftDown;
    if (horizontal != shift)
        return true;
    const float step = UILibCTX ? UILibCTX->wheelScrollStep : 10.0f;
    const float speed = UILibCTX ? UILibCTX->wheelScrollFactor : 3.0f;
    scroll = std::clamp(scroll - step / overflow * amount * speed, 0.0f, 1.0f);
    return true;
}

// ---- Overlays -------------------------------------------------------------------------------

bool UIForm::OverlayHit()
{
    const glm::vec2 mouse = GetGlobalMousePos();
    if (isRoot)
        return std::any_of(overlayRects.begin(), overlayRects.end(), [&](const ImRect& r) { return VecInBB(mouse, r); });
    if (overlayIndex < 0)
        return false;
    for (const ImRect& rect : GetOverlayRects())
        if (VecInBB(mouse, rect))
            return true;
    return false;
}

void UIForm::AddOverlayItem(int at, ImRect rect)
{
    for (size_t k = 0; k < overlayItems.size(); ++k)
        if (overlayItems[k] == at) {
            overlayRects[k] = rect;
            return;
        }
    overlayItems.push_back(at);
    overlayRects.push_back(rect);
}

void UIForm::DrawOverlayItems(float x, float y)
{
    const int itemCount = static_cast<int>(items.size());
    for (int32_t at : overlayItems)
        if (at >= 0 && at < itemCount)
            items[at]->DrawOverlay(x, y);
    // An overlay closes when its item loses focus, after it was drawn this frame.
    for (size_t k = overlayItems.size(); k-- > 0;) {
        const int32_t at = overlayItems[k];
        if (at < 0 || at >= itemCount || !items[at]->GetFocus()) {
            overlayItems.erase(overlayItems.begin() + static_cast<long>(k));
            overlayRects.erase(overlayRects.begin() + static_cast<long>(k));
        }
    }
}

bool UIForm::GetOverlayState() { return overlayIndex >= 0; }

std::vector<ImRect> UIForm::GetOverlayRects()
{
    if (overlayIndex >= 0 && overlayIndex < static_cast<int>(items.size()))
        return items[overlayIndex]->GetOverlayRects();
    return {};
}

void UIForm::DrawOverlay(float x, float y)
{
    if (overlayIndex >= 0 && overlayIndex < static_cast<int>(items.size()))
        items[overlayIndex]->DrawOverlay(x, y);
}

} // namespace UILib
