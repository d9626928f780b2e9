// Property pages of a running program, as window tests find them: a page
// that is open (and not closing) by name, and the window position of an item
// on it. Main thread only.
#pragma once

#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIForm.h"

#include <string>

namespace tarvo::test {

inline const Blocks::PropertyPage* ShownPage(const std::string& name)
{
    const int i = Blocks::GetPpgIndex(name);
    return i < 0 || (*Blocks::PPGs())[size_t(i)].closing ? nullptr : &(*Blocks::PPGs())[size_t(i)];
}

// The centre of an item inside a form whose top left is at origin, searching nested forms.
inline bool ItemCentre(const UILib::UIFormItem* in, const UILib::UIFormItem* item, glm::vec2 origin, glm::vec2& centre)
{
    const auto* form = dynamic_cast<const UILib::UIForm*>(in);
    if (!form)
        return false;
    for (const UILib::UIFormItem* child : form->items) {
        const glm::vec2 at = origin + child->pos;
        if (child == item) {
            centre = at + child->dim * 0.5f;
            return true;
        }
        if (ItemCentre(child, item, at, centre))
            return true;
    }
    return false;
}

// An item's centre on a page (below its 20-pixel title bar); -1, -1 when it is not there.
inline glm::vec2 CentreOn(const Blocks::PropertyPage& page, const UILib::UIFormItem* item)
{
    glm::vec2 centre{-1, -1};
    ItemCentre(page.form, item, page.pos + glm::vec2{0, 20} + page.form->pos, centre);
    return centre;
}

} // namespace tarvo::test
