// What the sheet registry needs of the subsystems above it (tab bar, sheet
// panes, focus, cell input, tile cache, data graph, shell messages): narrow
// interfaces those subsystems fill in, and the stand-ins used until they do.
// This is the one list of the registry's stand-ins:
//   StandInSheetPanes   for the sheet pane classes (AppCore::WorkSheet,
//                       DataSheet, ChartSheet): plain panes, no binding.
//   StandInSheetServices for focus, cell input, data graph, undo, property
//                       pages, shell messages, file dialogs, the guided
//                       import, dividers, server recipes and the first
//                       evaluation of an opened sheet: records nothing, does
//                       nothing, dialogs answer "", nothing is evaluated (the
//                       panes evaluate their sheets when first shown). Its
//                       tile-cache calls are real: they reach the registry's
//                       Blocks::TileCache.
//   WorkSConfig set-area reading/writing (Blocks::Coordinate lies above this
//                       folder): unset until the formula library installs it.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AppCore {
class TUI_PaneBase;
}

namespace Blocks {

class WorkSConfig;
class DataSConfig;
class ChartSConfig;

// The drawn tab bar (Blocks::TabManager) as the registry's tab model reaches it.
class TabBarLink {
public:
    virtual ~TabBarLink() = default;
    // Names of tabs to highlight when they are next drawn (the copies a
    // duplicate made); the registry replaces the list.
    virtual std::vector<std::string>& PendingActiveNames() = 0;
    virtual void ClearActiveTabs() = 0;
    // The tab bar's menu: 0 File, 1 Data, 2 Chart, 3 Spreadsheet, 4 Dashboard.
    virtual void SetMenu(int menu) = 0;
    // The tab that was shown before the last plain click on a tab.
    virtual std::string GetLastSelTabName() const = 0;
};

// The sheet pane classes.
class SheetPanesLink {
public:
    virtual ~SheetPanesLink() = default;
    // A new, unregistered pane for tab type 0, 1 or 3.
    virtual std::unique_ptr<AppCore::TUI_PaneBase> MakePane(int type) = 0;
    // Binds a new pane to its sheet's configuration (ConfigWS/DS/HS).
    virtual void ConfigWS(AppCore::TUI_PaneBase* pane, WorkSConfig* config) = 0;
    virtual void ConfigDS(AppCore::TUI_PaneBase* pane, DataSConfig* config) = 0;
    virtual void ConfigHS(AppCore::TUI_PaneBase* pane, ChartSConfig* config) = 0;
    virtual std::vector<AppCore::TUI_PaneBase*> LoadedChartSheets() = 0;
    virtual std::vector<AppCore::TUI_PaneBase*> LoadedDataSheets() = 0;
    // Drops a sheet from a data pane's evaluator result cache.
    virtual void RemoveFromCalcMap(AppCore::TUI_PaneBase* dataPane, const std::string& name) = 0;
    virtual void SyncDeleteSheetRefs(ChartSConfig* config, const std::string& name) = 0;
    virtual void SyncRenameSheetRefs(ChartSConfig* config, const std::string& oldName, const std::string& newName) = 0;
    virtual void SyncRenameSheetRefs(DataSConfig* config, const std::string& oldName, const std::string& newName) = 0;
    virtual void SyncCurrentColorTheme(AppCore::TUI_PaneBase* chartPane) = 0;
    // A data pane's selected column ranges (first, last) in the order made.
    virtual std::vector<std::pair<int64_t, int64_t>> SelectedColumnRanges(AppCore::TUI_PaneBase* dataPane) = 0;
};

// One node of the project's data graph as the project queries read it.
struct GraphNodeView {
    std::string Name;
    int Type = 0; // 3 a live dataframe, 5 an operation
    std::vector<int> Children;
    std::string Op;
    std::vector<std::string> Args;
};

// Everything else the registry calls on its neighbours.
class SheetServicesLink {
public:
    virtual ~SheetServicesLink() = default;
    virtual void QueueForwardFrames(int count) = 0;
    virtual void SendAppMessage(const std::string& target, const std::string& message,
                                const std::vector<std::string>& args) = 0;
    virtual void SetFocus(int id, const std::string& name) = 0;
    virtual void ClearMFocus() = 0;
    virtual bool ClickOK(int weight) = 0;
    virtual bool F4Pressed() = 0;
    virtual void SyncSourcePane(int slot) = 0;
    virtual bool CellIsFocused() = 0;
    virtual bool CellIsFormula() = 0;
    virtual void ProcessCellExit() = 0;
    virtual void RenameSourceSheet(const std::string& oldName, const std::string& newName) = 0;
    virtual void TileCacheInit(const std::string& folder) = 0;
    virtual void TileCacheRemoveSheet(const std::string& name) = 0;
    virtual void TileCacheRenameSheet(const std::string& oldName, const std::string& newName) = 0;
    virtual void GraphRemoveSheet(const std::string& name) = 0;
    virtual void GraphRenameSheet(const std::string& oldName, const std::string& newName) = 0;
    virtual void GraphSave(const std::string& path) = 0;
    // The data graph's file when the graph changed since its last save, for
    // a save written on another thread: from then on it counts as saved.
    // Empty when it is unchanged. Main thread.
    virtual std::optional<std::string> GraphUnsavedBytes() = 0;
    // Whether those bytes reached their file: when not, the next save
    // writes the graph again. Main thread.
    virtual void GraphSaved(bool written) = 0;
    // Rebuilds the graph, keeping the evaluation state of dataframe nodes.
    virtual void GraphRebuild() = 0;
    virtual std::vector<GraphNodeView> GraphNodes() = 0;
    virtual void ResetRecalcGraph() = 0;
    virtual void RemoveAllPPGs() = 0;
    virtual void UndoClear() = 0;
    // True once the user's edits left steps in the undo history.
    virtual bool HasUndoSteps() = 0;
    // The native save-folder dialog: the chosen folder, or "" when cancelled.
    virtual std::string SaveFolderDialog(const std::string& startFolder, const std::string& proposedName) = 0;
    // The other native dialogs; "" when cancelled. filter: "tvo", "jpg,png".
    virtual std::string SaveFileDialog(const std::string& filter, const std::string& folder,
                                       const std::string& fileName) = 0;
    virtual std::string OpenFileDialog(const std::string& filter, const std::string& folder) = 0;
    virtual std::string PickFolderDialog(const std::string& folder) = 0;
    // Opening a project: the data graph file, tile cache bindings, dividers.
    virtual void GraphLoad(const std::string& path) = 0;
    virtual void TileCacheConnect(const std::string& sheet, int columnsPerTile, int rowsPerTile) = 0;
    virtual void SyncDividerLayouts() = 0;
    // Evaluates every formula of an opened worksheet, on the worker of the
    // open while no pane shows the project, telling progress (0 to 1) as it
    // goes; false when nothing evaluated it.
    virtual bool EvaluateSheet(const std::string& sheet, const std::function<void(double)>& progress) = 0;
    // The guided import pane for a delimited text file (type 0).
    virtual void OpenGuidedImport(const std::string& path, int importType) = 0;
    // Sets the recipe folder and pushes the recipe loading job.
    virtual void ServerRecipeBootUp(const std::string& folder) = 0;
    // Starts another window of the program on a new project of its own;
    // false when none could be started.
    virtual bool StartNewInstance() = 0;
};

class StandInSheetPanes : public SheetPanesLink {
public:
    std::unique_ptr<AppCore::TUI_PaneBase> MakePane(int type) override;
    void ConfigWS(AppCore::TUI_PaneBase*, WorkSConfig*) override {}
    void ConfigDS(AppCore::TUI_PaneBase*, DataSConfig*) override {}
    void ConfigHS(AppCore::TUI_PaneBase*, ChartSConfig*) override {}
    std::vector<AppCore::TUI_PaneBase*> LoadedChartSheets() override { return {}; }
    std::vector<AppCore::TUI_PaneBase*> LoadedDataSheets() override { return {}; }
    void RemoveFromCalcMap(AppCore::TUI_PaneBase*, const std::string&) override {}
    void SyncDeleteSheetRefs(ChartSConfig*, const std::string&) override {}
    void SyncRenameSheetRefs(ChartSConfig*, const std::string&, const std::string&) override {}
    void SyncRenameSheetRefs(DataSConfig*, const std::string&, const std::string&) override {}
    void SyncCurrentColorTheme(AppCore::TUI_PaneBase*) override {}
    std::vector<std::pair<int64_t, int64_t>> SelectedColumnRanges(AppCore::TUI_PaneBase*) override { return {}; }
};

class StandInSheetServices : public SheetServicesLink {
public:
    void QueueForwardFrames(int) override {}
    void SendAppMessage(const std::string&, const std::string&, const std::vector<std::string>&) override {}
    void SetFocus(int, const std::string&) override {}
    void ClearMFocus() override {}
    bool ClickOK(int) override { return false; }
    bool F4Pressed() override { return false; }
    void SyncSourcePane(int) override {}
    bool CellIsFocused() override { return false; }
    bool CellIsFormula() override { return false; }
    void ProcessCellExit() override {}
    void RenameSourceSheet(const std::string&, const std::string&) override {}
    void TileCacheInit(const std::string& folder) override;
    void TileCacheRemoveSheet(const std::string& name) override;
    void TileCacheRenameSheet(const std::string& oldName, const std::string& newName) override;
    void GraphRemoveSheet(const std::string&) override {}
    void GraphRenameSheet(const std::string&, const std::string&) override {}
    void GraphSave(const std::string&) override {}
    std::optional<std::string> GraphUnsavedBytes() override { return std::nullopt; }
    void GraphSaved(bool) override {}
    void GraphRebuild() override {}
    std::vector<GraphNodeView> GraphNodes() override { return {}; }
    void ResetRecalcGraph() override {}
    void RemoveAllPPGs() override {}
    void UndoClear() override {}
    bool HasUndoSteps() override { return false; }
    std::string SaveFolderDialog(const std::string&, const std::string&) override { return {}; }
    std::string SaveFileDialog(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string OpenFileDialog(const std::string&, const std::string&) override { return {}; }
    std::string PickFolderDialog(const std::string&) override { return {}; }
    void GraphLoad(const std::string&) override {}
    void TileCacheConnect(const std::string& sheet, int columnsPerTile, int rowsPerTile) override;
    void SyncDividerLayouts() override {}
    bool EvaluateSheet(const std::string&, const std::function<void(double)>&) override { return false; }
    void OpenGuidedImport(const std::string&, int) override {}
    // There is no recipe job to run, so the boot's poller, which the
    // registry set just before, is cleared at once.
    void ServerRecipeBootUp(const std::string&) override;
    bool StartNewInstance() override { return false; }
};

} // namespace Blocks
