// The sheet registry's changes to the sheet set: new sheets, copies,
// deletion and renaming, each carried through every holder of the name.
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

namespace {

// Creates, copies, deletes and renames sheets while keeping the tab lists, the configuration
// lists, the pane and type maps, the sheet files and the references between sheets in step. Every
// sheet added here goes through NewSheet, which returns an empty name when nothing was made.
// Deletion and renaming unlink the panes concerned and wait for the tile saver before any file is
// touched, and only afterwards update the sheets that refer to the name. Showing another tab is
// left to a later dispatch, asked for through the shared request fields.
void RenameFirst(std::vector<std::string>& names, const std::string& oldName, const std::string& newName)
{
    const auto it = std::find(names.begin(), names.end(), oldName);
    // A name the list does not hold leaves it unchanged, so a rename can try the base list and
    // both tab sets in turn.
    if (it != names.end())
        *it = newName;
}

} // namespace

// ---- New sheets ----

std::string SheetManager::NewSheet(ESheetType type, int pane, std::vector<std::string> args, std::string name,
                                   int position)
{
    {
        // The lock covers the name check and the registration together, so a name found free is
        // still free when its tab and configuration are added. The save runs after this scope has
        // closed.
        std::lock_guard lock(m_lock);
        if (name.empty()) {
            do
                name = GenSheetName(type);
            while (!SheetNameIsValid(name));
        } else if (!SheetNameIsValid(name)) {
            // Sheet names become file names: a caller's name is checked too.
            return {};
        }
        TabModel().AddNewTab(name, type, pane, position);
        SelectTabName(name, pane);
        TabTypes[name] = type;
        if (type == WorkSheet) {
            WorkSheets.push_back(new WorkSConfig(name, m_projectFolders[1] + "/" + name + "_0_0.tile"));
        } else if (type == DataSheet) {
            // Pads a short list with empty strings, so a copy, which passes no arguments, can
            // still read args[1] and args[2]. The first entry is not read here.
            args.resize(3);
            auto* config = new DataSConfig(name, m_projectFolders[2] + "/" + name + ".cTile");
            config->SourcePath = args[1];
            config->SourceName = args[2];
            DataSheets.push_back(config);
        } else if (type == ChartSheet) {
            args.resize(3);
            // The list holds a raw pointer that the registry owns; EraseConfig is where a deleted
            // sheet's configuration is freed.
            auto* config = new ChartSConfig;
            config->Name = name;
            config->Category = args[1];
            config->Type = args[2];
            // Set after Category and Type, because the configuration itself is asked whether it is
            // a dashboard, and that decides the file extension.
            config->Path = m_projectFolders[3] + "/" + name + (config->IsDashboard() ? ".cdash" : ".chart");
            ChartSheets.push_back(config);
        }
    }
    SaveProject();
    return name;
}

DataSConfig* SheetManager::GenDataSheet(const std::string& name, const std::string& sourcePath,
                                        const std::string& sourceName)
{
    // The leading empty string keeps the source path and name at positions 1 and 2, where NewSheet
    // reads them; -1 appends the tab. A caller's name that is not valid comes back empty and
    // becomes a null result.
    const std::string made = NewSheet(DataSheet, 0, {"", sourcePath, sourceName}, name, -1);
    if (made.empty())
        return nullptr;
    AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarData;
    // While the registry is busy the sheet is still made, but no switch to its tab is requested.
    if (!busy) {
        requestedSplit = 0;
        requestedTabName = made;
        dispatchRequested = true;
    }
    return GetDSheetP(made);
}

ChartSConfig* SheetManager::GenDashboard(const std::string&, const std::string&, const std::string&)
{
    // The counter is raised before each try: from 7 the first candidate is "Dash8", and if that is
    // refused, "Dash9". The three parameters play no part.
    std::string name;
    // A user may already have named a sheet like the next dashboard.
    do
        name = "Dash" + std::to_string(++AppCore::ADIO->SavedSettings.UniqueIndex);
    while (!SheetNameIsValid(name));
    const std::string made = NewSheet(ChartSheet, 0, {"", "Canvas", "Dashboard"}, name, -1);
    if (made.empty())
        return nullptr;
    AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarDashboard;
    if (!busy) {
        requestedTabName = made;
        dispatchRequested = true;
    }
    return GetHSheetP(made);
}

// ---- Copies ----

std::string SheetManager::DuplicateSheet(const std::string& name, bool append)
{
    // A sheet without a tab gives a negative pane, and nothing is copied.
    const auto [pane, index] = GetTabPaneAndIndex(name);
    if (pane < 0)
        return {};
    const int type = GetTabType(name);
    // Strips trailing digits to find the stem: "Sales12" gives "Sales", and with the counter at 40
    // the first candidate is "Sales41". A name made only of digits leaves no stem, so copyName
    // stays empty and NewSheet generates one.
    size_t stemEnd = name.size();
    while (stemEnd > 0 && name[stemEnd - 1] >= '0' && name[stemEnd - 1] <= '9')
        --stemEnd;
    std::string copyName;
    if (stemEnd > 0) {
        const std::string stem = name.substr(0, stemEnd);
        // Stem + next index, skipping names already taken (the copy would
        // otherwise share the other sheet's files).
        do
            copyName = stem + std::to_string(++AppCore::ADIO->SavedSettings.UniqueIndex);
        while (!SheetNameIsValid(copyName));
    }
    // A single copy lands right after its original at index + 1; copies made as a group go to the
    // end of the list.
    const std::string made =
        NewSheet(static_cast<ESheetType>(type), pane, {}, copyName, append ? -1 : index + 1);
    if (made.empty())
        return {};
    // NewSheet made only a bare configuration, so the contents are taken over here by the
    // configuration of the matching kind.
    if (type == WorkSheet) {
        if (WorkSConfig* copy = GetWSheetP(made))
            copy->ProcessCopy(GetWSheetP(name));
    } else if (type == DataSheet) {
        if (DataSConfig* copy = GetDSheetP(made))
            copy->ProcessCopy(GetDSheetP(name));
    } else if (type == ChartSheet) {
        if (ChartSConfig* copy = GetHSheetP(made))
            copy->ProcessCopy(GetHSheetP(name));
    }
    return made;
}

void SheetManager::DuplicateSheets(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    // With several sheets the copies are appended in the order of the names, rather than each
    // being slipped in beside its original.
    const bool append = names.size() > 1;
    // Stays parallel to names, with an empty string where a copy failed; the loops below rely on
    // names[j] and copies[j] belonging together.
    std::vector<std::string> copies;
    for (const std::string& name : names)
        copies.push_back(DuplicateSheet(name, append));

    bool live = false;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].empty())
            continue;
        const int type = GetTabType(copies[i]);
        DataSConfig* data = type == DataSheet ? GetDSheetP(copies[i]) : nullptr;
        ChartSConfig* chart = type == ChartSheet ? GetHSheetP(copies[i]) : nullptr;
        if (data && data->IsAnyLive())
            live = true;
        // Points each copy at its fellow copies instead of the originals. Duplicating Data1 and a
        // chart that reads it, with copies Data5 and Chart6, turns Chart6's references from Data1
        // to Data5. References to sheets outside the group stay as they are. This needs all copies
        // to exist, hence the second pass.
        for (size_t j = 0; j < copies.size(); ++j) {
            if (j == i || copies[j].empty())
                continue;
            if (data)
                Panes().SyncRenameSheetRefs(data, names[j], copies[j]);
            else if (chart)
                Panes().SyncRenameSheetRefs(chart, names[j], copies[j]);
        }
    }
    // One rebuild after all references are settled serves every live copy.
    if (live)
        Services().GraphRebuild();
    TabModel().SelectedTabs() = copies;
    if (!busy && !copies.back().empty()) {
        requestedTabName = copies.back();
        dispatchRequested = true;
    }
}

// ---- Deletion ----

template <class Config>
void SheetManager::EraseConfig(std::vector<Config*>& list, const std::string& name)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it && (*it)->Name == name) {
            Config* config = *it;
            // Taken off the list before its files are deleted, so a file error cannot leave a dead
            // entry behind. The iterator is invalid from here on, which is why the function
            // returns inside the loop.
            list.erase(it);
            // The sheet goes even when some of its files cannot.
            try {
                config->ProcessDelete();
            } catch (const std::filesystem::filesystem_error& error) {
                LogManager::Global <<= std::string("[ERROR] DeleteSheet - ") + error.what();
            }
            delete config;
            return;
        }
    }
}

void SheetManager::DeleteSheet(const std::string& name, bool batch)
{
    DebugTrace("Got to SheetManager::DeleteSheets for: " + name);
    const auto [type, pane] = GetTab(name);
    TabModel().UnlinkAndRemoveTab(name, type);
    if (pane)
        pane->Unlink(0);
    // A save still writing the sheet's tiles would leave files behind it.
    Tiles().WaitForSaver();
    // Filled only for a data sheet; for other types the relinking loop near the end has nothing to
    // do.
    std::vector<AppCore::TUI_PaneBase*> charts;
    if (type == DataSheet) {
        // Loaded chart panes are unlinked before the data configuration is freed and linked again
        // only after the references to the sheet have been cleared.
        charts = Panes().LoadedChartSheets();
        for (AppCore::TUI_PaneBase* chart : charts)
            chart->Unlink(1);
        for (AppCore::TUI_PaneBase* data : Panes().LoadedDataSheets())
            Panes().RemoveFromCalcMap(data, name);
        EraseConfig(DataSheets, name);
    } else if (type == WorkSheet) {
        EraseConfig(WorkSheets, name);
    } else if (type == ChartSheet) {
        EraseConfig(ChartSheets, name);
    }
    for (ChartSConfig* chart : ChartSheets) {
        // A chart that read the deleted sheet stays, but loses its source: no name, type -1 and
        // cell {-1, -1}.
        if (chart->SourceName == name) {
            chart->SourceName.clear();
            chart->SourceType = -1;
            chart->SourceCell = {-1, -1};
        }
        Panes().SyncDeleteSheetRefs(chart, name);
    }
    for (DataSConfig* data : DataSheets)
        if (data->SourceName == name)
            data->SourceName.clear();
    // The pane's name is looked up by sheet name, so this comes before the PaneNames entry is
    // erased.
    RemovePane(GetPaneName(name));
    PaneNames.erase(name);
    TabTypes.erase(name);
    Services().TileCacheRemoveSheet(name);
    Services().GraphRemoveSheet(name);
    Assets.erase(name);
    Services().UndoClear();
    for (AppCore::TUI_PaneBase* chart : charts)
        chart->Link(1);
    // In a batch the caller saves once after the last sheet instead of once per sheet.
    if (!batch)
        SaveProject();
    dispatchRequested = true;
    const std::vector<std::string> args{name, std::to_string(type)};
    Services().SendAppMessage("PPG", "DeleteSheet", args);
    Services().SendAppMessage("TUI", "DeleteSheet", args);
}

void SheetManager::DeleteSheets(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        DeleteSheet(name, true);
    SaveProject();
    dispatchRequested = true;
}

// ---- Renaming ----

bool SheetManager::RenameSheet(const std::string& oldName, const std::string& newName)
{
    // An unchanged name counts as success and skips the file work, the undo reset and the save.
    if (oldName == newName)
        return true;
    // The new name becomes file names: refused like a typed name, except
    // that the renamed sheet's own tab is no clash (a change of case).
    if (!CheckName(newName, &oldName))
        return false;
    const auto [type, pane] = GetTab(oldName);
    AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    // The base list and sets A and B each hold their own copy of the name; a set without the sheet
    // is left alone.
    RenameFirst(saved.TabNames, oldName, newName);
    RenameFirst(TabModel().SetNames(0), oldName, newName);
    RenameFirst(TabModel().SetNames(1), oldName, newName);
    Services().GraphRenameSheet(oldName, newName);

    // The sheet's files follow its name; when they cannot, nothing is renamed.
    // Only the kinds whose configuration renames files have their pane let go
    // of them meanwhile; an import or notebook pane keeps its link.
    AppCore::TUI_PaneBase* const relinked =
        type == WorkSheet || type == DataSheet || type == ChartSheet ? pane : nullptr;
    // Empty unless a data sheet is renamed, so the unlink and both relink loops do nothing for
    // other types.
    const std::vector<AppCore::TUI_PaneBase*> charts =
        type == DataSheet ? Panes().LoadedChartSheets() : std::vector<AppCore::TUI_PaneBase*>{};
    for (AppCore::TUI_PaneBase* chart : charts)
        chart->Unlink(1);
    if (type == DataSheet)
        for (AppCore::TUI_PaneBase* data : Panes().LoadedDataSheets())
            Panes().RemoveFromCalcMap(data, oldName);
    if (relinked)
        relinked->Unlink(1);
    // The tiles' files move under the new name only once no save writes them.
    Tiles().FlushTiles();
    try {
        // The lookups use the old name, and the type test lets at most one of the three run.
        if (WorkSConfig* config = type == WorkSheet ? GetWSheetP(oldName) : nullptr)
            config->ProcessRename(newName);
        if (DataSConfig* config = type == DataSheet ? GetDSheetP(oldName) : nullptr)
            config->ProcessRename(newName);
        if (ChartSConfig* config = type == ChartSheet ? GetHSheetP(oldName) : nullptr)
            config->ProcessRename(newName);
    } catch (const std::filesystem::filesystem_error& error) {
        // The same calls with the names swapped undo the steps taken before the file work. The
        // pane map, type map, assets and references have not been touched yet, so they need no
        // undoing.
        RenameFirst(saved.TabNames, newName, oldName);
        RenameFirst(TabModel().SetNames(0), newName, oldName);
        RenameFirst(TabModel().SetNames(1), newName, oldName);
        Services().GraphRenameSheet(newName, oldName);
        if (relinked)
            relinked->Link(1);
        for (AppCore::TUI_PaneBase* chart : charts)
            chart->Link(1);
        AppCore::ADIO->ErrorText = std::string("Unable to rename the sheet's files: ") + error.what();
        LogManager::Global <<= "[ERROR] RenameSheet - " + AppCore::ADIO->ErrorText;
        return false;
    }
    if (relinked)
        relinked->Link(1);
    for (AppCore::TUI_PaneBase* chart : charts)
        chart->Link(1);

    // The registry knows the sheet by its new name before the sheets that
    // refer to it are rewritten: a dashboard card evaluates its rewritten
    // formula at once, and a data sheet unknown under the name it reads
    // showed the formula instead of its value.
    PaneNames.erase(oldName);
    TabTypes.erase(oldName);
    if (pane)
        PaneNames[newName] = pane->name;
    // A negative type is not entered in the map.
    if (type >= 0)
        TabTypes[newName] = type;
    // Besides the plain source name, the panes link rewrites other references a configuration may
    // hold, so it is called for every chart, not just those whose source matched.
    for (ChartSConfig* chart : ChartSheets) {
        if (chart->SourceName == oldName)
            chart->SourceName = newName;
        Panes().SyncRenameSheetRefs(chart, oldName, newName);
    }
    for (DataSConfig* data : DataSheets) {
        if (data->SourceName == oldName)
            data->SourceName = newName;
        Panes().SyncRenameSheetRefs(data, oldName, newName);
    }
    Services().TileCacheRenameSheet(oldName, newName);
    if (auto it = Assets.find(oldName); it != Assets.end()) {
        // The list is moved out before the erase, which would destroy it along with its map entry.
        std::vector<AssetDetails> list = std::move(it->second);
        Assets.erase(it);
        Assets.insert_or_assign(newName, std::move(list));
    }
    Services().UndoClear();
    SaveProject();
    const std::vector<std::string> args{oldName, newName, std::to_string(type)};
    Services().SendAppMessage("PPG", "RenameSheet", args);
    Services().SendAppMessage("TUI", "RenameSheet", args);
    DebugTrace("SheetManager::RenameSheet from " + oldName + " to " + newName);
    return true;
}

} // namespace Blocks
