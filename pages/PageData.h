// The page-data steps the data-sheet pages share: the data on top of a
// page's stack, deleting it with the form when the page exits, and closing
// the sub-pages a page opened.
#pragma once

#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "interaction/PropertyPage.h"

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

} // namespace Blocks
