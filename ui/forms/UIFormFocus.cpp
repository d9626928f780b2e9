// Keyboard focus of forms: the focus walks shared with the item grid, the
// root form's key handling and scrolling the focused part into view.
#include "ui/forms/UIFormFocusChain.h"

#include <algorithm>
#include <utility>

#include "ui/forms/UIForm.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// A collapsed item is out of the layout and never drawn: it takes no focus.
bool Offer(UIFormItem* item, int direction, bool revert)
{
    return !item->collapse && item->SetFocus(true, direction, revert);
}

} // namespace

// ---- The shared walks ------------------------------------------------------------------

UIFormItem* UIFormFocusChain::Item() const
{
    return focused >= 0 && focused < static_cast<int>(items.size()) ? items[focused] : nullptr;
}

int UIFormFocusChain::FocusType() const
{
    UIFormItem* item = Item();
    return item ? item->GetFocusType() : -1;
}

bool UIFormFocusChain::EnterKey()
{
    UIFormItem* item = Item();
    return item ? item->EnterKeyFocus() : Set(false, 1, false);
}

bool UIFormFocusChain::EscKey()
{
    UIFormItem* item = Item();
    return item ? item->EscKeyFocus() : Set(false, 1, false);
}

bool UIFormFocusChain::Set(bool focus, int direction, bool revert)
{
    previous = focused;
    UIFormItem* current = Item();
    if (!focus) {
        // An item that refuses to let go (its text was rejected) keeps the
        // chain's focus too, or the form would report no focus while it
        // still edits and a page would close over the refused text.
        if (current && current->SetFocus(false, direction, revert))
            return true;
        focused = -1;
        return false;
    }
    if (current)
        return current->SetFocus(true, direction, revert);
    const int n = static_cast<int>(items.size());
    if (direction == 1) {
        for (int i = 0; i < n; ++i)
            if (Offer(items[i], 1, revert)) {
                focused = i;
                return true;
            }
    } else {
        for (int i = n - 1; i >= 0; --i)
            if (Offer(items[i], direction, revert)) {
                focused = i;
                return true;
            }
    }
    return false;
}

bool UIFormFocusChain::Next(int direction, bool wrapAround)
{
    auto giveUp = [&] { return Set(false, 1, false); };
    const int n = static_cast<int>(items.size());
    if (n == 0)
        return giveUp();
    const bool forward = direction == 1;
    int current = focused;
    if (current < 0 || current >= n) {
        current = forward ? 0 : n - 1;
        if (Offer(items[current], direction, false)) {
            focused = current;
            return true;
        }
    }
    // With wrapAround the walk ends once every item has been offered focus.
    for (int offers = 0;;) {
        if (!items[current]->collapse && items[current]->SetNextFocus(direction, false)) {
            focused = current;
            return true;
        }
        int next = forward ? current + 1 : current - 1;
        if (next < 0 || next >= n) {
            if (!wrapAround)
                return giveUp();
            next = forward ? 0 : n - 1;
        }
        if (offers++ >= n)
            return giveUp();
        if (Offer(items[next], direction, false)) {
            focused = next;
            return true;
        }
        current = next;
    }
}

bool UIFormFocusChain::Revert()
{
    if (UIFormItem* current = Item())
        current->SetFocus(false, 1, true);
    const bool result =
        previous >= 0 && previous < static_cast<int>(items.size()) ? items[previous]->RevertFocus() : false;
    std::swap(focused, previous);
    return result;
}

// ---- The form's focus operations ---------------------------------------------------------

bool UIForm::SetFocus(bool focus, int dir, bool revert)
{
    return Chain().Set(focus, dir, revert);
}

bool UIForm::SetNextFocus(int dir, bool wrapAround)
{
    return Chain().Next(dir, wrapAround);
}

bool UIForm::GetFocus() { return focusIndex >= 0; }

int UIForm::GetFocusType() { return Chain().FocusType(); }

bool UIForm::RevertFocus() { return Chain().Revert(); }

bool UIForm::ProcessKeyDown(int key)
{
    UIFormItem* item = GetFocusedItem();
    return item ? item->ProcessKeyDown(key) : false;
}

bool UIForm::EnterKeyFocus() { return Chain().EnterKey(); }

bool UIForm::EscKeyFocus() { return Chain().EscKey(); }

ImRect UIForm::GetFocusedRect(float x, float y)
{
    UIFormItem* item = GetFocusedItem();
    return item ? item->GetFocusedRect(x + pos.x, y + pos.y) : GetContentRect(x, y);
}

void UIForm::ProcessKeyEvents()
{
    if (!UILibIS || UILibIS->keyState != UIEdgeDown)
        return;
    const int key = GetKeyDown();
    UIFormItem* item = GetFocusedItem();
    if (key == 0 || !item) // an unfocused form ignores keys; Tab does not enter it
        return;
    if (item->ProcessKeyDown(key))
        return;
    switch (key) {
    case UIFormKeyTab:
        SetNextFocus(UILibIS->shiftDown ? -1 : 1, true);
        // The items are drawn after this: the field the focus moved to
        // would take the Tab as typed.
        UIUseKeyUpNow();
        if (focusIndex >= 0)
            ScrollToFocused();
        break;
    case UIFormKeyEscape:
        SetFocus(item->EscKeyFocus(), 1, false);
        UILibIS->clearKeyEvents = true;
        break;
    case UIFormKeyEnter:
    case UIFormKeyPadEnter:
        SetFocus(item->EnterKeyFocus(), 1, false);
        UILibIS->clearKeyEvents = true;
        break;
    case UIFormKeyRight:
    case UIFormKeyLeft:
    case UIFormKeyDown:
    case UIFormKeyUp:
        SetFocus(item->ArrowKeyFocus(key), 1, false);
        UILibIS->clearKeyEvents = true;
        break;
    default: break;
    }
}

void UIForm::ScrollToFocused()
{
    UIFormItem* item = GetFocusedItem();
    if (!item)
        return;
    const bool horizontal = DrawsHorizontally();
    const float length = horizontal ? dim.x : dim.y;
    const float total = TotalFlow(horizontal);
    if (!(total > length + 0.001f))
        return;
    const float overflow = total - length;
    const bool mirrored = DrawDirection() >= UIFormBottomToTop;
    const float offset = mirrored ? (1.0f - scroll) * overflow : -scroll * overflow;
    const ImRect c = GetContentRect(0.0f, 0.0f);
    const ImRect r = item->GetFocusedRect(pos.x + (horizontal ? offset : 0.0f), pos.y + (horizontal ? 0.0f : offset));
    const float cMin = horizontal ? c.Min.x : c.Min.y, cMax = horizontal ? c.Max.x : c.Max.y;
    const float rMin = horizontal ? r.Min.x : r.Min.y, rMax = horizontal ? r.Max.x : r.Max.y;
    float s = scroll;
    if (rMax < cMin)
        s = mirrored ? 1.0f - (cMin - rMin + offset) / overflow : (rMin - cMin - offset) / overflow;
    else if (rMin > cMax)
        s = mirrored ? 1.0f - (offset - (rMax - cMax)) / overflow : (rMax - cMax - offset) / overflow;
    scroll = std::clamp(s, 0.0f, 1.0f);
}

} // namespace UILib
