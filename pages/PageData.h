// The page-data steps the data-sheet pages share: the data on top of a
// page's stack, deleting it with the form when the page exits, closing the
// sub-pages a page opened, and the look of their OK and Cancel buttons.
#pragma once

#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "interaction/PropertyPage.h"
#include "ui/forms/UIFormButtons.h"

namespace Blocks {

template <class Data>
Data* TopPageData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<Data*>(page.dataStack.back());
}

// Deletes the page's form and the data on top of its stack.
template <class Data>
void DeleteFormAndData(PropertyPage& page)
{
    page.DeletePPGForm();
    if (Data* d = TopPageData<Data>(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

inline void CloseSubPages(const PropertyPage& page)
{
    if (PPGManager* manager = PPGM())
        for (int child : page.children)
            manager->RemovePPG(child);
}

// OK (primary) or Cancel: 70 x 25, rounded 3, a 2-pixel 0x228BC5 border.
inline void StyleDialogButton(UILib::UIFormTextButton& b, bool primary)
{
    b.widthText = "70";
    b.heightText = "25";
    b.cornerRadius = 3.0f;
    b.corners = "1111";
    b.format.outlineWidth = 2.0f;
    b.format.outlineColour = 0x228BC5;
    b.format.fillColour = primary ? 0x228BC5 : 0xFFFFFF;
    b.format.textColour = primary ? 0xFFFFFF : 0x228BC5;
    b.hoverFormat.fillColour = primary ? 0x59A8D4 : 0xE9F4FA;
    b.pressedFormat.fillColour = primary ? 0x91C5E2 : 0xB2D7EB;
}

} // namespace Blocks
