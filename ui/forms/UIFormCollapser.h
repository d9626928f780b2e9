// Folding sections of a form: the collapser mix-in that hides and shows a
// group of items by their collapse flags, and the triangle button and check
// box that drive it.
#pragma once

#include <vector>

#include "ui/forms/UIFormButtons.h"

namespace UILib {

// Does not own or draw its items: they stay in their form. While it holds
// them collapsed it remembers each item's own collapse flag, so nested
// sections keep their state when an outer one closes and reopens.
class UIFormCollapser {
public:
    bool open = true;
    std::vector<UIFormItem*> items;
    bool* changed = nullptr;       // raised by every change (usually the form's updateRequested)
    std::vector<bool> remembered;  // the items' own flags while held collapsed
    bool itemsCollapsed = false;
    bool appliedOpen = true;       // the open value last applied to the items

    // Hidden at once when the collapser is closed.
    void AddItem(UIFormItem* item);
    // Opens or closes; an unchanged state does nothing unless forced.
    void SetState(bool open, bool force);
    void ToggleState();
    // Holds the items collapsed, or releases them, without changing open.
    void SetItemsCollapse(bool collapse);
    // Applies an open value written directly.
    void SyncState();

private:
    void Raise();
    void CollapseItems();
    void ReleaseItems();
};

// A triangle button: down while open, right (style 0) or up (style 1) while closed.
class UIFormCollapserButton : public UIFormButton, public UIFormCollapser {
public:
    int32_t triangleStyle = 0;
    glm::vec2 triangleSize;
    bool ownClicked = false;

    UIFormCollapserButton(glm::vec2 triangleSize, bool& changed);
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    // A hidden collapser hides its items; shown again they follow open.
    void SetCollapse(bool collapse) override;
};

// A check box whose check state is the open state, followed every frame.
class UIFormCollapserCheckBox : public UIFormCheckBox, public UIFormCollapser {
public:
    UIFormCollapserCheckBox(bool& checked, bool& changed);
    void Draw(float x, float y, bool blocked) override;
    void SetCollapse(bool collapse) override;
};

} // namespace UILib
