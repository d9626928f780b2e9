// The page-data steps the data-sheet pages share: the data on top of a
// page's stack, deleting it with the form when the page exits, closing the
// sub-pages a page opened, and the look of their OK and Cancel buttons.
#pragma once

#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "interaction/layer/Block_ZoomManager.h"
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

// A tab of a page's tab strip: white text on the strip's grey, and a white
// fill with dark grey text while selected, rounded at the top.
inline void StyleTabButton(UILib::UIFormSelTextButton& b, const char* width)
{
    b.widthText = width;
    b.heightText = "100%";
    b.paddingLeftText = "4";
    b.format.fontIndex = GetGeneralFont("tab");
    b.format.textColour = 0xFFFFFF;
    b.format.outlineWidth = 0.0f;
    b.format.fillAlpha = 0.0f;
    b.selectedFormat.fillColour = 0xFFFFFF;
    b.selectedFormat.fillAlpha = 1.0f;
    b.selectedFormat.textColour = 0x656565;
    b.cornerRadius = 5.0f;
    b.corners = "0011";
}

} // namespace Blocks
