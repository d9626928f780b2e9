// The recipe calls of a data sheet's code as the scan sees them. For now:
// the check and normal form of one call argument by its declared type.
#pragma once

#include <string>

#include "server/ServerRecipe.h"

namespace Blocks {

class ServerRecipeBlocks {
public:
    // True when value is acceptable for the type, rewritten to the form the
    // data graph and the pipelines read (booleans "True"/"False", TODAY as
    // the date, a whole column as its 0-based number, a cell as "row,col").
    // False leaves value as it was and sets error.
    static bool ValidateArg(std::string& value, RecipeArgTypes type, std::string& error);
};

} // namespace Blocks
