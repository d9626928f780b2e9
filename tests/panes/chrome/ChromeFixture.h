// The real chrome panes in a headless frame: a hub with the focus and page
// layer and the sheet registry installed, the pipeline manager's layouts
// built by the chrome pane factory, and a scripted UI harness to draw them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/chrome/Divider.h"
#include "panes/chrome/Overlay.h"
#include "sheets/project/SheetManager.h"
#include "sheets/project/SheetManagerSeams.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

namespace panes_test {

// The registry's neighbours that the chrome reaches: the guided import and
// the file dialogs, which answer "cancelled" and are recorded by kind.
class ImportServices : public Blocks::StandInSheetServices {
public:
    // Only the path is kept, in call order; the type is dropped and nothing is imported.
    void OpenGuidedImport(const std::string& path, int type) override { imports.push_back(path); }
    std::string SaveFolderDialog(const std::string&, const std::string&) override { return Asked("SaveFolder"); }
    std::string SaveFileDialog(const std::string&, const std::string&, const std::string&) override
    {
        return Asked("SaveFile");
    }
    std::string OpenFileDialog(const std::string&, const std::string&) override { return Asked("OpenFile"); }
    std::string PickFolderDialog(const std::string&) override { return Asked("PickFolder"); }
    std::vector<std::string> imports;
    std::vector<std::string> dialogs;

private:
    // The dialog overrides all end here, so one list holds their kinds in call order: a save
    // followed by a folder pick leaves {"SaveFile", "PickFolder"}. Titles and filters are not
    // kept.
    std::string Asked(const char* kind)
    {
        dialogs.push_back(kind);
        return {};
    }
};

// A derived fixture calls this SetUp before its own steps and this TearDown after them, since its
// own work needs the hub, pool and layouts alive.
class ChromeTest : public ::testing::Test {
protected:
    static constexpr float kW = 1000, kH = 800;

    void SetUp() override
    {
        // Copied into a string because the setenv below may invalidate the pointer getenv returns.
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        // Set before the hub, sheets and layouts exist, so whatever reads HOME while they are
        // built gets the scratch directory.
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{kW, kH});
        pool = std::make_unique<ch_ThreadPool>(1);
        // Publishes a bare pointer; the fixture stays the owner and must clear it before freeing
        // the pool.
        SetTPOOL(pool.get());
        {
            // Captures stdout only until this block closes, so output from later steps and the
            // tests is untouched.
            tarvo::test::StdoutCapture quiet;
            hub = std::make_unique<AppCore::AppDataIO>("tarvo");
            hub->WindowSize = {kW, kH};
            hub->SplashState = 2;
            layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
            sheets = &Blocks::SheetManager::Install(*hub);
            // The registry is handed the address of a fixture member, which outlives the hub
            // because TearDown resets the hub first.
            sheets->SetServices(&services);
        }
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        // Must precede InitLayouts, which builds its panes through this factory.
        pm->layoutManager.paneFactory = &AppCore::MakeChromePane;
        pm->layoutManager.InitLayouts();
        sheets->SetLayouts(&pm->layoutManager);
        AppCore::InstallPaneLinks();
        // Links are static, so anything left in them is wiped before the single answer this
        // fixture needs is set.
        AppCore::Overlay::links = {};
        AppCore::Overlay::links.connectPageWanted = [] { return false; };
    }
    void TearDown() override
    {
        AppCore::Overlay::links = {};
        AppCore::TUI_PaneBase::links = {};
        // The manager was built on a reference to the hub, so it goes first.
        pm.reset();
        hub.reset();
        // Workers are joined while the global pointer is still valid; it is then nulled before the
        // pool is freed, so it never dangles.
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        harness.reset();
        LogManager::Project.Close();
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    AppCore::TUI_PaneBase* Pane(const std::string& name) { return pm->layoutManager.GetPaneTrees().GetTUI(name); }
    AppCore::PaneTree* Tree(const std::string& name)
    {
        return pm->layoutManager.GetPaneTrees().GetPaneTree(name).first;
    }
    const AppCore::PaneNode& Node(const std::string& tree, const std::string& node)
    {
        AppCore::PaneTree* t = Tree(tree);
        // The name gives an index and the index gives the node; at() throws on an unknown node
        // name, but the tree itself must exist.
        return t->nodes.at(t->nodeIndex.at(node));
    }
    // Split screen on in the given orientation, as the registry leaves it.
    void Split(int type)
    {
        // Both settings are written before the layout is chosen, so the switch already sees them.
        hub->SavedSettings.SplitScreen = true;
        hub->SavedSettings.SplitType = type;
        pm->layoutManager.SetSheetsLayout("BLANK", "BLANK");
    }
    // One frame: the focus layer's hooks around the panes of the current layout.
    ImDrawData* Frame(const std::vector<tarvo::test::UiEvent>& events = {})
    {
        harness->EndFrame();
        return harness->Frame(events, [this] {
            layer->PreRenderSetup();
            // The pane list is fetched anew in each frame, so a layout changed between two calls
            // is drawn by the next one.
            for (AppCore::TUI_PaneBase* pane : pm->layoutManager.GetCurrentPanes())
                pane->DrawPane();
            layer->PostRenderSetup();
        });
    }

    std::string savedHome;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::InteractionLayer* layer = nullptr;
    Blocks::SheetManager* sheets = nullptr;
    ImportServices services;
    std::unique_ptr<AppCore::PipelineManager> pm;
};

} // namespace panes_test
