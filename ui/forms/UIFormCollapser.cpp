// Collapser state changes and the collapser button and check box.
#include "ui/forms/UIFormCollapser.h"

#include <algorithm>

#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

// ---- Collapser -------------------------------------------------------------------------

void UIFormCollapser::Raise()
{
    if (changed)
        *changed = true;
}

void UIFormCollapser::CollapseItems()
{
    remembered.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        remembered[i] = items[i]->collapse;
        items[i]->SetCollapse(true);
    }
}

void UIFormCollapser::ReleaseItems()
{
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->SetCollapse(remembered[i]);
}

void UIFormCollapser::AddItem(UIFormItem* item)
{
    remembered.push_back(item->collapse);
    item->SetCollapse(!open);
    items.push_back(item);
}

void UIFormCollapser::SetState(bool b, bool force)
{
    if (b == open && !force)
        return;
    Raise();
    open = b;
    itemsCollapsed = !b;
    if (b)
        ReleaseItems();
    else
        CollapseItems();
    appliedOpen = open;
}

void UIFormCollapser::ToggleState()
{
    Raise();
    const bool wasOpen = open;
    itemsCollapsed = wasOpen;
    open = !wasOpen;
    if (wasOpen)
        CollapseItems();
    else
        ReleaseItems();
    appliedOpen = open;
}

void UIFormCollapser::SetItemsCollapse(bool collapse)
{
    if (collapse == itemsCollapsed)
        return;
    Raise();
    itemsCollapsed = collapse;
    if (collapse)
        CollapseItems();
    else
        ReleaseItems();
}

void UIFormCollapser::SyncState()
{
    if (open != appliedOpen)
        SetState(open, true);
}

// ---- Collapser button --------------------------------------------------------------------

namespace {

// How a form's CollapseAll reaches the collapser of a (labeled) collapser button.
void SetCollapserButtonState(UIFormItem& item, bool open)
{
    UIFormCollapserButton* button = nullptr;
    if (item.kind == UIFormKindCollapserButton)
        button = dynamic_cast<UIFormCollapserButton*>(&item);
    else if (auto* labeled = dynamic_cast<UIFormLabeledCollapserButton*>(&item))
        button = &labeled->inner;
    if (button)
        button->SetState(open, false);
}

} // namespace

UIFormCollapserButton::UIFormCollapserButton(glm::vec2 size, bool& changedFlag)
    : UIFormButton(ownClicked), triangleSize(size)
{
    kind = UIFormKindCollapserButton;
    format.outlineWidth = -1.0f;
    format.outlineColour = 0x000000;
    format.fillColour = 0x000000;
    format.fillAlpha = 1.0f;
    changed = &changedFlag;
    UIForm::collapserStateHook = SetCollapserButtonState;
}

void UIFormCollapserButton::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    SyncState();
    ImRect r = GetContentRect(x, y);
    *clicked = false;
    mouseState = 0;
    BoxFormat look;
    if (ChooseLook(format, r, blocked, true, true, look))
        ToggleState();
    if (look.fillColour < 0 || !(look.fillAlpha > 0.0f))
        return;
    const char direction = open ? 'd' : triangleStyle == 0 ? 'r' : 'u';
    if (open || triangleStyle == 0 || triangleStyle == 1)
        UIAddTriangleGlobal(glm::vec2{(r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f}, triangleSize.x,
                            triangleSize.y, direction, look.fillColour);
}

glm::vec2 UIFormCollapserButton::GetAutoDim()
{
    const float side = std::max(triangleSize.x, triangleSize.y);
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, side),
            GetTotalWithPadding(paddingTopText, paddingBottomText, side)};
}

void UIFormCollapserButton::SetCollapse(bool c)
{
    UIFormItem::SetCollapse(c);
    SetItemsCollapse(c || !open);
}

// ---- Collapser check box -----------------------------------------------------------------

UIFormCollapserCheckBox::UIFormCollapserCheckBox(bool& checkedFlag, bool& changedFlag) : UIFormCheckBox(checkedFlag)
{
    kind = UIFormKindCollapserCheckBox;
    changed = &changedFlag;
    open = checkedFlag;
}

void UIFormCollapserCheckBox::Draw(float x, float y, bool blocked)
{
    if (dim.x != 0.0f && dim.y != 0.0f)
        UIFormCheckBox::Draw(x, y, blocked);
    SetState(*checked, false);
}

void UIFormCollapserCheckBox::SetCollapse(bool c)
{
    UIFormItem::SetCollapse(c);
    SetItemsCollapse(c || !open);
}

} // namespace UILib
