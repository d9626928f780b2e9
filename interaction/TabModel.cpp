/*
 * Ties the tab transformer to its record and routes its dispatch requests to the registry.
 */
#include "interaction/TabModel.h"

#include "sheets/SheetManager.h"

namespace Blocks {

TransformerTabModel::TransformerTabModel(TabTransformer::Record& record, SheetManager* registry) : tabs(record)
{
    if (registry)
        tabs.requestDispatch = [registry] { registry->Dispatch(); };
}

} // namespace Blocks
