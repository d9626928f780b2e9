#include "sheets/project/TabModel.h"

#include "sheets/project/SheetManager.h"

namespace Blocks {

TransformerTabModel::TransformerTabModel(TabTransformer::Record& record, SheetManager* registry) : tabs(record)
{
    if (registry)
        tabs.requestDispatch = [registry] { registry->Dispatch(); };
}

void TransformerTabModel::SetBar(TabBarLink* link)
{
    bar = link;
    // Cross-set commands reselect the tab that was shown before the last click.
    if (bar)
        tabs.lastSelectedTabName = [link] { return link->GetLastSelTabName(); };
    else
        tabs.lastSelectedTabName = nullptr;
}

void TransformerTabModel::SetMenu(int newMenu)
{
    menu = newMenu;
    if (bar)
        bar->SetMenu(newMenu);
}

} // namespace Blocks
