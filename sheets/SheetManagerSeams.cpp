// The stand-in tab model and sheet panes the registry uses until the tab
// transformer and the sheet pane classes are built, and the tile-cache calls
// that reach the registry's own tile store.
#include "sheets/SheetManagerSeams.h"

#include <algorithm>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "sheets/TileCache.h"

namespace Blocks {

namespace {

// Returns a reference, so what the tab model changes is changed in the hub's settings themselves.
AppCore::AppDataIO::SavedSettingsData& Saved() { return AppCore::ADIO->SavedSettings; }

void Insert(std::vector<std::string>& names, std::vector<int>& types, const std::string& name, int type,
            int position)
{
    // A negative position appends, and one past the end is brought back to it: position 9 among 3
    // tabs inserts at 3.
    const size_t at = position < 0 ? names.size() : std::min<size_t>(static_cast<size_t>(position), names.size());
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
    // names has already grown by one, so types is first brought to the old count, with -1 for
    // types that were missing. Inserting at the same position then keeps name and type paired: 3
    // names with 2 types end as 4 and 4.
    types.resize(names.size() - 1, -1);
    types.insert(types.begin() + static_cast<std::ptrdiff_t>(at), type);
}

// Removes the first tab of that name together with its type and returns its old position, or -1
// with nothing changed when there is none.
int Remove(std::vector<std::string>& names, std::vector<int>& types, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return -1;
    const auto index = it - names.begin();
    names.erase(it);
    // The type list may be shorter than the name list, in which case there is no type to erase.
    if (index < static_cast<std::ptrdiff_t>(types.size()))
        types.erase(types.begin() + index);
    return static_cast<int>(index);
}

// Index 4 among 3 tabs becomes 2, an empty list gives -1, and an index that is already negative
// stays as it is.
int Clamp(int index, size_t size) { return size == 0 ? -1 : std::min(index, static_cast<int>(size) - 1); }

} // namespace

// Writes the two sets back as one list, A first and then B, with the split at A's size: 2 and 3
// tabs give five tabs split at 2. While the screen is split, a change to either set has to be
// followed by this, or the saved settings keep the old tabs.
void StandInTabModel::JoinSets()
{
    auto& saved = Saved();
    saved.TabNames = namesA;
    saved.TabNames.insert(saved.TabNames.end(), namesB.begin(), namesB.end());
    saved.TabTypes = typesA;
    saved.TabTypes.insert(saved.TabTypes.end(), typesB.begin(), typesB.end());
    saved.TabSplitIndex = static_cast<int>(namesA.size());
}

void StandInTabModel::LoadfromBASE()
{
    const auto& saved = Saved();
    // Cut to the shorter list, so the iterator ranges below stay inside both. A saved split of 9
    // over 5 tabs is then lowered to 5, which leaves set B empty.
    const size_t count = std::min(saved.TabNames.size(), saved.TabTypes.size());
    // Without a split every tab is in set A; the split index is the size of A.
    const size_t split = saved.SplitScreen && saved.TabSplitIndex >= 0
                             ? std::min(static_cast<size_t>(saved.TabSplitIndex), count)
                             : count;
    namesA.assign(saved.TabNames.begin(), saved.TabNames.begin() + static_cast<std::ptrdiff_t>(split));
    typesA.assign(saved.TabTypes.begin(), saved.TabTypes.begin() + static_cast<std::ptrdiff_t>(split));
    namesB.assign(saved.TabNames.begin() + static_cast<std::ptrdiff_t>(split),
                  saved.TabNames.begin() + static_cast<std::ptrdiff_t>(count));
    typesB.assign(saved.TabTypes.begin() + static_cast<std::ptrdiff_t>(split),
                  saved.TabTypes.begin() + static_cast<std::ptrdiff_t>(count));
}

void StandInTabModel::AddNewTab(const std::string& name, int type, int pane, int position)
{
    auto& saved = Saved();
    // Pane 1 shows set B, which is in use only while the screen is split, so the split is switched
    // on before the tab is added.
    if (pane == 1 && !saved.SplitScreen)
        SetSplitScreen(true);
    if (saved.SplitScreen) {
        Insert(SetNames(pane == 1 ? 1 : 0), SetTypes(pane == 1 ? 1 : 0), name, type, position);
        JoinSets();
    } else {
        // Without a split the saved lists are edited directly. The sets need no update, because
        // SetSplitScreen fills them from these lists when it is switched on.
        Insert(saved.TabNames, saved.TabTypes, name, type, position);
    }
}

void StandInTabModel::SetSplitScreen(bool on)
{
    auto& saved = Saved();
    // Filling the sets again while already split would discard nothing useful but repeat work, and
    // joining them while not split would overwrite the saved lists, so an unchanged state returns
    // early.
    if (on == saved.SplitScreen)
        return;
    saved.SplitScreen = on;
    if (on) {
        // A negative split index means no split was saved: all tabs go to set A and B starts
        // empty.
        const size_t split = saved.TabSplitIndex < 0
                                 ? saved.TabNames.size()
                                 : std::min<size_t>(static_cast<size_t>(saved.TabSplitIndex), saved.TabNames.size());
        namesA.assign(saved.TabNames.begin(), saved.TabNames.begin() + static_cast<std::ptrdiff_t>(split));
        namesB.assign(saved.TabNames.begin() + static_cast<std::ptrdiff_t>(split), saved.TabNames.end());
        std::vector<int> types = saved.TabTypes;
        // Padded with -1 to the number of names, so that names and types can be cut at the same
        // position.
        types.resize(saved.TabNames.size(), -1);
        typesA.assign(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(split));
        typesB.assign(types.begin() + static_cast<std::ptrdiff_t>(split), types.end());
        saved.TabSplitIndex = static_cast<int>(split);
    } else {
        // Joined before the sets are cleared, since it copies the tabs out of them. It also stores
        // A's size as the split, so switching on again divides the tabs at the same place.
        JoinSets();
        namesA.clear();
        namesB.clear();
        typesA.clear();
        typesB.clear();
    }
}

void StandInTabModel::SetPaneSheet(const std::string& name, int pane)
{
    auto& saved = Saved();
    if (!saved.SplitScreen) {
        const auto it = std::find(saved.TabNames.begin(), saved.TabNames.end(), name);
        if (it != saved.TabNames.end())
            saved.TIndex = static_cast<int>(it - saved.TabNames.begin());
        return;
    }
    // Looks in the asked pane's set first and then in the other, and selects the set where the
    // sheet was found. Asking for pane 1 with a sheet that is third in set A sets TIndexA to 2 and
    // SelectedSheet to 0. An unknown name changes nothing.
    for (int set : {pane == 1 ? 1 : 0, pane == 1 ? 0 : 1}) {
        const auto& names = SetNames(set);
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            continue;
        (set == 1 ? saved.TIndexB : saved.TIndexA) = static_cast<int>(it - names.begin());
        saved.SelectedSheet = set;
        return;
    }
}

void StandInTabModel::UnlinkAndRemoveTab(const std::string& name, int)
{
    auto& saved = Saved();
    if (saved.SplitScreen) {
        // The set holding the tab is not known here, so both are tried; Remove ignores a name it
        // does not find.
        Remove(namesA, typesA, name);
        Remove(namesB, typesB, name);
        JoinSets();
    } else {
        Remove(saved.TabNames, saved.TabTypes, name);
    }
    // Done after the removal, with the new sizes: when the last of 4 tabs was selected and one
    // goes, index 3 becomes 2.
    saved.TIndex = Clamp(saved.TIndex, saved.TabNames.size());
    saved.TIndexA = Clamp(saved.TIndexA, namesA.size());
    saved.TIndexB = Clamp(saved.TIndexB, namesB.size());
}

void StandInSheetServices::TileCacheInit(const std::string& folder)
{
    // TCACHE() may give null, and then the call does nothing. The other tile-cache calls below
    // follow the same rule.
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

// Gives a plain base pane whatever type is asked for; the caller owns it.
std::unique_ptr<AppCore::TUI_PaneBase> StandInSheetPanes::MakePane(int)
{
    return std::make_unique<AppCore::TUI_PaneBase>();
}

// Loads no recipes. It switches off the poll that SheetManager::Init switched on just before
// calling it, so that nothing goes on polling for a start-up that does not take place.
void StandInSheetServices::ServerRecipeBootUp(const std::string&)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", "false"}});
}

} // namespace Blocks
