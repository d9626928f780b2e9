// The stand-in sheet panes the registry uses until the sheet pane classes are
// built, and the tile-cache calls that reach the registry's own tile store.
#include "sheets/project/SheetManagerSeams.h"

#include <algorithm>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

void StandInSheetServices::TileCacheInit(const std::string& folder)
{
    if (TileCache* tiles = TCACHE())
        tiles->Init(folder);
}

void StandInSheetServices::TileCacheRemoveSheet(const std::string& name)
{
    if (TileCache* tiles = TCACHE())
        tiles->RemoveSheet(name);
}

void StandInSheetServices::TileCacheRenameSheet(const std::string& oldName, const std::string& newName)
{
    if (TileCache* tiles = TCACHE())
        tiles->RenameSheet(oldName, newName);
}

void StandInSheetServices::TileCacheConnect(const std::string& sheet, int columnsPerTile, int rowsPerTile)
{
    if (TileCache* tiles = TCACHE())
        tiles->Connect(sheet, columnsPerTile, rowsPerTile);
}

std::unique_ptr<AppCore::TUI_PaneBase> StandInSheetPanes::MakePane(int)
{
    return std::make_unique<AppCore::TUI_PaneBase>();
}

void StandInSheetServices::ServerRecipeBootUp(const std::string&)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", "false"}});
}

} // namespace Blocks
