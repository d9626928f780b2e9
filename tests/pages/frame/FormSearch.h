// Finds the button bound to a click flag anywhere in a page's form tree
// (nested forms, grids and labelled items), as the chain of items whose
// positions add up to where it is drawn.
#pragma once

#include <vector>

#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {

// The items directly inside a form, a grid or a labelled item; none for the rest.
inline std::vector<UILib::UIFormItem*> FormChildren(UILib::UIFormItem* item)
{
    if (auto* form = dynamic_cast<UILib::UIForm*>(item))
        return form->items;
    if (auto* grid = dynamic_cast<UILib::UIFormGrid*>(item))
        return grid->items;
    if (auto* labeled = dynamic_cast<UILib::UIFormLabeledItem*>(item))
        return {labeled->item};
    return {};
}

inline bool ChainToButton(UILib::UIFormItem* item, const bool* flag, std::vector<UILib::UIFormItem*>& chain)
{
    chain.push_back(item);
    if (auto* button = dynamic_cast<UILib::UIFormButton*>(item); button && button->clicked == flag)
        return true;
    const std::vector<UILib::UIFormItem*> children = FormChildren(item);
    for (UILib::UIFormItem* child : children)
        if (child && ChainToButton(child, flag, chain))
            return true;
    chain.pop_back();
    return false;
}

} // namespace pages_test
