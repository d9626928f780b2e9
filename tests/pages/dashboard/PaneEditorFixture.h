// The pane editor over an open dashboard "Dash" (800 by 400, its root split
// along x into "Left" 200 pixels wide and "Right" filling the rest) that is
// the selected tab, with a pipeline manager for the undo history.
#pragma once

#include "pages/frame/PagesFixture.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/PPGManager.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"

namespace pages_test {

class PaneEditorTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        sheets = &Blocks::SheetManager::Install(*hub);
        // A project of the test's own, so that asset copies have a folder.
        sheets->SetProjectFolder(tarvo::test::ScratchDir("paneproject") / "Proj", "Proj");
        sheets->CreateProjectFolders();
        {
            tarvo::test::StdoutCapture quiet;
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
                      "Dash");
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash2", -1),
                      "Dash2");
            sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        }
        dash = OpenDashboard("Dash");
        other = OpenDashboard("Dash2");
        std::vector<DPaneNode>& panes = dash->PaneNodes;
        panes[0].Split = "x";
        panes.emplace_back("Left", "200", "*", "", 0);
        panes.emplace_back("Right", "*", "*", "", 0);
        dash->UpdateDim();
        Draw(); // the registry takes up the new sheets' tabs
        SelectTab("Dash");
    }
    void TearDown() override
    {
        // The editor's exit runs while its dashboard is still open.
        while (!layer->Pages.empty()) {
            Blocks::PropertyPage page = layer->Pages.back();
            layer->Pages.pop_back();
            page.ExitFunction(page);
        }
        dash.reset();
        other.reset();
        pm.reset();
        PagesTest::TearDown();
    }

    std::unique_ptr<CLO_Dashboard> OpenDashboard(const std::string& name)
    {
        Blocks::ChartSConfig* config = sheets->GetHSheetP(name);
        EXPECT_NE(config, nullptr);
        auto made = std::make_unique<CLO_Dashboard>(config, 0);
        made->ChartFile = (tarvo::test::ScratchDir("paneeditor") / (name + ".cdash")).string();
        std::filesystem::remove(made->ChartFile);
        made->ChartLayout().Width = 800;
        made->ChartLayout().Height = 400;
        made->Init();
        made->ChartLayout().Width = 800;
        made->ChartLayout().Height = 400;
        made->UpdateDim();
        return made;
    }
    // Makes the sheet the selected tab, as a click on its tab would.
    void SelectTab(const std::string& name)
    {
        AppCore::AppDataIO::SavedSettingsData& saved = hub->SavedSettings;
        saved.SplitScreen = false;
        saved.TabTypes.resize(saved.TabNames.size(), 0);
        const auto listed = std::find(saved.TabNames.begin(), saved.TabNames.end(), name);
        if (listed == saved.TabNames.end()) {
            saved.TabNames.push_back(name);
            saved.TabTypes.push_back(sheets->GetTabType(name));
        }
        const auto at = std::find(saved.TabNames.begin(), saved.TabNames.end(), name);
        saved.TIndex = static_cast<int>(at - saved.TabNames.begin());
        saved.TabTypes[size_t(saved.TIndex)] = sheets->GetTabType(name);
    }
    // Selects a pane and opens the editor on it, built by a first frame.
    Blocks::PropertyPage& OpenOn(int pane)
    {
        dash->SelectedPane = pane;
        const std::string type = pane >= 0 && pane < int(dash->PaneNodes.size()) ? dash->PaneNodes[size_t(pane)].Type : "";
        Blocks::OpenDashPanePPG(type);
        Draw();
        return Editor();
    }
    Blocks::PropertyPage& Editor() { return Page(Blocks::kDashPanePageName); }
    bool EditorOpen() const { return Blocks::GetPpgIndex(Blocks::kDashPanePageName) >= 0; }
    Blocks::DashPanePPGData& Frame() { return *static_cast<Blocks::DashPanePPGData*>(Editor().dataStack.front()); }
    template <class Tab>
    Tab& TabData()
    {
        EXPECT_EQ(Editor().dataStack.size(), 2u);
        return *static_cast<Tab*>(Editor().dataStack.back());
    }
    // The chain of items from the page form down to target (empty when absent).
    static bool ChainTo(UILib::UIFormItem* item, const UILib::UIFormItem* target, std::vector<UILib::UIFormItem*>& chain)
    {
        chain.push_back(item);
        if (item == target)
            return true;
        if (auto* form = dynamic_cast<UILib::UIForm*>(item))
            for (UILib::UIFormItem* child : form->items)
                if (ChainTo(child, target, chain))
                    return true;
        chain.pop_back();
        return false;
    }
    // A real click on an item of the editor's form.
    void ClickItem(const UILib::UIFormItem* target)
    {
        std::vector<UILib::UIFormItem*> chain;
        ASSERT_TRUE(ChainTo(Editor().form, target, chain));
        Click(Centre(Editor(), chain));
    }
    // A click on a blank spot of the window, which ends an input's editing.
    void ClickAway() { Click({20.0f, H - 20.0f}); }
    AppCore::UndoManager& Undo() { return pm->undoManager; }

    std::unique_ptr<AppCore::PipelineManager> pm;
    Blocks::SheetManager* sheets = nullptr;
    std::unique_ptr<CLO_Dashboard> dash;
    std::unique_ptr<CLO_Dashboard> other;
};

} // namespace pages_test
