// The recipe scan as the code editor's restyle hook: the one part of the
// scan that knows the UI's text map (the rest builds without the window).
#include "server/ServerRecipeBlocks.h"

#include "ui/text/UITextMap.h"

namespace Blocks {

void ServerRecipeBlocks::InstallOn(UILib::UITextMap& map)
{
    map.ModifyFunction = ModifyHook();
    map.useModifyFunction = true;
}

} // namespace Blocks
