// A hub with an installed sheet registry on a scratch project, and recording
// neighbours: every pane, service and tab call lands in one event list, so
// tests can check what happened and in which order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/TUI_PaneBase.h"
#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"

namespace sheets_test {

using Events = std::vector<std::string>;

// A sheet pane that reports its bound sheet and records its life.
class RecordingPane : public AppCore::TUI_PaneBase {
public:
    RecordingPane(Events& events, int type) : events(events), type(type) {}
    // The pane announces itself to the installed registry as the tab shown in this slot, together
    // with its own type. The call goes through SMGR(), so this pane can only be initialised while
    // a registry is installed.
    void InitPane(int slot) override
    {
        events.push_back("InitPane " + name + " " + std::to_string(slot));
        Blocks::SMGR()->SetVisibleTab(slot, type, this);
    }
    void ExitPane() override
    {
        // The event is recorded before the inherited visibleSlot is reset to -1, the value for a
        // pane that is in no slot.
        events.push_back("ExitPane " + name);
        visibleSlot = -1;
    }
    std::string GetSheetName() override { return sheet; }
    void SaveToDisk() override { events.push_back("SaveToDisk " + name); }
    void Link(int mode) override { events.push_back("Link " + name + " " + std::to_string(mode)); }
    void Unlink(int mode) override { events.push_back("Unlink " + name + " " + std::to_string(mode)); }

    // A reference to the fixture's list, not a copy, so the list must outlive each pane.
    Events& events;
    int type;
    // Empty until RecordingPanes::Bind writes it; GetSheetName then hands it back as the bound
    // sheet.
    std::string sheet;
};

class RecordingPanes : public Blocks::SheetPanesLink {
public:
    explicit RecordingPanes(Events& events) : events(events) {}
    // The event holds only the type number, as in "MakePane 3", because the new pane has no name
    // yet. The caller names it afterwards, which is why later events can say "ChartSheet0".
    std::unique_ptr<AppCore::TUI_PaneBase> MakePane(int type) override
    {
        events.push_back("MakePane " + std::to_string(type));
        return std::make_unique<RecordingPane>(events, type);
    }
    void ConfigWS(AppCore::TUI_PaneBase* pane, Blocks::WorkSConfig* config) override { Bind("ConfigWS", pane, config->Name); }
    void ConfigDS(AppCore::TUI_PaneBase* pane, Blocks::DataSConfig* config) override { Bind("ConfigDS", pane, config->Name); }
    void ConfigHS(AppCore::TUI_PaneBase* pane, Blocks::ChartSConfig* config) override { Bind("ConfigHS", pane, config->Name); }
    // This list and the one below stay empty unless a test fills them.
    std::vector<AppCore::TUI_PaneBase*> LoadedChartSheets() override { return loadedCharts; }
    std::vector<AppCore::TUI_PaneBase*> LoadedDataSheets() override { return loadedData; }
    void RemoveFromCalcMap(AppCore::TUI_PaneBase* pane, const std::string& name) override
    {
        events.push_back("RemoveFromCalcMap " + pane->name + " " + name);
    }
    void SyncDeleteSheetRefs(Blocks::ChartSConfig* config, const std::string& name) override
    {
        events.push_back("SyncDeleteSheetRefs " + config->Name + " " + name);
    }
    void SyncRenameSheetRefs(Blocks::ChartSConfig* config, const std::string& from, const std::string& to) override
    {
        events.push_back("SyncRenameSheetRefs chart " + config->Name + " " + from + " " + to);
    }
    void SyncRenameSheetRefs(Blocks::DataSConfig* config, const std::string& from, const std::string& to) override
    {
        events.push_back("SyncRenameSheetRefs data " + config->Name + " " + from + " " + to);
    }
    void SyncCurrentColorTheme(AppCore::TUI_PaneBase* pane) override { events.push_back("SyncCurrentColorTheme " + pane->name); }
    std::vector<std::pair<int64_t, int64_t>> SelectedColumnRanges(AppCore::TUI_PaneBase* pane) override
    {
        // Indexing the map adds an empty entry for a pane it does not know, so a pane without a
        // prepared selection reports no ranges.
        return selections[pane];
    }

    Events& events;
    std::vector<AppCore::TUI_PaneBase*> loadedCharts, loadedData;
    std::map<AppCore::TUI_PaneBase*, std::vector<std::pair<int64_t, int64_t>>> selections;

private:
    // The cast is unchecked and holds only for panes that MakePane produced; a pane of another
    // class must not be passed to the Config calls. Binding ChartSheet0 to Dash2 through ConfigHS
    // records "ConfigHS ChartSheet0 Dash2" and leaves "Dash2" as the pane's sheet name.
    void Bind(const char* what, AppCore::TUI_PaneBase* pane, const std::string& sheet)
    {
        events.push_back(std::string(what) + " " + pane->name + " " + sheet);
        static_cast<RecordingPane*>(pane)->sheet = sheet;
    }
};

class RecordingServices : public Blocks::StandInSheetServices {
public:
    explicit RecordingServices(Events& events) : events(events) {}
    // The arguments are appended with one space each, so target PPG, message
    // DispatchSheetSelection and arguments Dash2 and Chart give "Message PPG
    // DispatchSheetSelection Dash2 Chart". An argument that contains a space cannot be told apart
    // from two arguments.
    void SendAppMessage(const std::string& target, const std::string& message,
                        const std::vector<std::string>& args) override
    {
        std::string text = "Message " + target + " " + message;
        for (const std::string& arg : args)
            text += " " + arg;
        events.push_back(text);
    }
    void SetFocus(int id, const std::string& name) override { events.push_back("SetFocus " + std::to_string(id) + " " + name); }
    void TileCacheRemoveSheet(const std::string& name) override { events.push_back("TileCacheRemoveSheet " + name); }
    void TileCacheRenameSheet(const std::string& a, const std::string& b) override { events.push_back("TileCacheRenameSheet " + a + " " + b); }
    void GraphRemoveSheet(const std::string& name) override { events.push_back("GraphRemoveSheet " + name); }
    void GraphRenameSheet(const std::string& a, const std::string& b) override { events.push_back("GraphRenameSheet " + a + " " + b); }
    void GraphRebuild() override { events.push_back("GraphRebuild"); }
    // The argument is dropped, so tests can check that a save was asked for but not what it was
    // given.
    void GraphSave(const std::string&) override { events.push_back("GraphSave"); }
    // A graph that changed gives its bytes once, as the real one does.
    std::optional<std::string> GraphUnsavedBytes() override
    {
        // The question is recorded even when there is nothing to give. The exchange hands over the
        // bytes and leaves nullopt behind for the next call.
        events.push_back("GraphUnsavedBytes");
        return std::exchange(graphBytes, std::nullopt);
    }
    // The flag picks the event: true gives "GraphSaved", false gives "GraphUnsaved".
    void GraphSaved(bool written) override { events.push_back(written ? "GraphSaved" : "GraphUnsaved"); }
    std::vector<Blocks::GraphNodeView> GraphNodes() override { return nodes; }
    void UndoClear() override { events.push_back("UndoClear"); }
    void ResetRecalcGraph() override { events.push_back("ResetRecalcGraph"); }
    void RenameSourceSheet(const std::string& a, const std::string& b) override { events.push_back("RenameSourceSheet " + a + " " + b); }
    bool CellIsFocused() override { return cellFocused; }
    bool CellIsFormula() override { return cellFormula; }
    void ProcessCellExit() override { events.push_back("ProcessCellExit"); }
    // The key counts as pressed until the test clears the flag, so a test that wants a single
    // press has to reset f4 after one PreRenderSetup.
    bool F4Pressed() override { return f4; }
    std::string SaveFolderDialog(const std::string& start, const std::string& proposed) override
    {
        // No dialog opens. Both folder arguments are recorded and the prepared dialogAnswer comes
        // back, an empty string by default.
        events.push_back("SaveFolderDialog " + start + " " + proposed);
        return dialogAnswer;
    }

    Events& events;
    std::vector<Blocks::GraphNodeView> nodes;
    bool cellFocused = false, cellFormula = false, f4 = false;
    std::optional<std::string> graphBytes; // the changed graph's file, until a save takes it
    std::string dialogAnswer;
};

class SheetRegistryTest : public ::testing::Test {
protected:
    // The hub comes first because Install needs it, and the three neighbours are set before the
    // project folder is set and created. The capture keeps the output of these steps out of the
    // test log until SetUp returns.
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->SetLayouts(&layouts);
        sheets->SetPanes(&panes);
        sheets->SetServices(&services);
        root = tarvo::test::ScratchDir("project");
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
    }
    void TearDown() override
    {
        // The project log is not a member of the fixture and outlives it, so it has to be closed
        // by hand here.
        LogManager::Project.Close();
        hub.reset();
    }

    AppCore::AppDataIO::SavedSettingsData& Saved() { return hub->SavedSettings; }
    Blocks::TransformerTabModel& Tabs() { return sheets->TabModel(); }
    std::string Slot(const char* name) { return layouts.GetPaneTrees().slotMap[name]; }
    // Runs a frame hook's dispatch, quietly.
    void Frame()
    {
        tarvo::test::StdoutCapture quiet;
        // Only PostRenderSetup runs, not PreRenderSetup, so tests that press F4 call
        // PreRenderSetup themselves.
        sheets->PostRenderSetup();
    }

    // Declared first so that it exists before panes and services bind references to it, and is
    // destroyed after them.
    Events events;
    AppCore::LayoutManager layouts;
    RecordingPanes panes{events};
    RecordingServices services{events};
    // Declared after layouts, panes and services, so the registry that points at them ends before
    // they do.
    std::unique_ptr<AppCore::AppDataIO> hub;
    // Borrowed from Install and not deleted here; it dangles once the hub or its registry is gone.
    Blocks::SheetManager* sheets = nullptr;
    std::filesystem::path root;
};

} // namespace sheets_test
