// The keyboard-focus walks every form container shares: a container keeps the
// index of its focused item (and the one before) and passes focus down the
// chain of nested containers to a leaf item.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/forms/UIFormItem.h"

namespace UILib {

// A container's items with its focused and previously focused index.
struct UIFormFocusChain {
    std::vector<UIFormItem*>& items;
    int32_t& focused;
    int32_t& previous;

    // Gives (enter at the first item going forward, else the last) or takes focus.
    bool Set(bool focus, int direction, bool revert);
    // One step in the direction through nested items; wrapAround continues
    // at the other end and stops, giving up, once every item refused.
    // Giving up takes the container's focus away.
    bool Next(int direction, bool wrapAround);
    // Focus back to the item focused before; the two indices swap.
    bool Revert();
    // The focused item, or null.
    UIFormItem* Item() const;
    // The focused item's focus type, -1 with none.
    int FocusType() const;
    // Enter and Escape go to the focused item; with none they take the focus away.
    bool EnterKey();
    bool EscKey();
};

} // namespace UILib
