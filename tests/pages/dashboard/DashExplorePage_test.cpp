// The dashboard explorer over an open dashboard: its rows follow the pane
// tree, a shape click folds a subtree, a name click selects the pane, and
// every change builds the list once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/dashboard/DashExplorePage.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// Opens the explorer on a dashboard tab and turns its list into short texts that can be compared.
// Row forms, toggle shapes and name buttons are parallel lists, so one index means the same row in
// each of them. Changes arrive by real clicks or by messages passed straight to the page's update
// function, and the list is checked after a Draw. How much work a change causes is measured with a
// build counter, as the difference from a value taken beforehand.
class DashExploreTest : public PaneEditorTest {
protected:
    Blocks::DashExplorePPGData& Data()
    {
        return *static_cast<Blocks::DashExplorePPGData*>(Page(Blocks::kDashExplorePageName).dataStack.back());
    }
    void OpenExplorer(const std::string& sheet)
    {
        // The tab comes first, because the explorer lists the dashboard that is selected when it
        // opens.
        SelectTab(sheet);
        Blocks::OpenDashExplorePPG();
        Draw();
    }
    // Row texts: indentation, shape and name.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < Data().RowForms.size(); ++i) {
            // A row begins with its indentation, whose width text is "0" for the root and "16" for
            // its children.
            auto* indent = static_cast<UILib::UIFormSpacer*>(Data().RowForms[i]->items[0]);
            // Shape 0 is a pane without children, 1 an open subtree and anything else a folded
            // one, so an open root reads "0 v Dashboard".
            const int shape = Data().ToggleShapes[i]->shape;
            out.push_back(indent->widthText + (shape == 0 ? " o " : shape == 1 ? " v " : " > ") + Data().NameButtons[i]->text);
        }
        return out;
    }
    void ClickItem(UILib::UIFormItem* item)
    {
        std::vector<UILib::UIFormItem*> chain;
        ASSERT_TRUE(ChainTo(Page(Blocks::kDashExplorePageName).form, item, chain));
        Click(Centre(Page(Blocks::kDashExplorePageName), chain));
    }
};

TEST_F(DashExploreTest, ANewDashboardListsItsRootAndASplitOneItsChildren)
{
    OpenExplorer("Dash2");
    EXPECT_EQ(Page(Blocks::kDashExplorePageName).nameSuffix, ": Dash2");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 o Dashboard"}));
    // Passed in by hand with a sheet name and its kind. The page moves to the other dashboard
    // without being reopened.
    Blocks::UpdateDashExplorePPG(Page(Blocks::kDashExplorePageName), "DispatchSheetSelection", {"Dash", "Chart"});
    Draw();
    EXPECT_EQ(Page(Blocks::kDashExplorePageName).nameSuffix, ": Dash");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 v Dashboard", "16 o Left", "16 o Right"}));
    // Any other kind of tab closes the page.
    Blocks::UpdateDashExplorePPG(Page(Blocks::kDashExplorePageName), "DispatchSheetSelection", {"Sheet1", "Work"});
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex(Blocks::kDashExplorePageName), 0);
}

TEST_F(DashExploreTest, AShapeClickFoldsTheSubtreeAndANameClickSelectsThePane)
{
    OpenExplorer("Dash");
    const uint64_t builds = Blocks::DashExploreBuilds();
    {
        // The capture lasts for this one click, so the trace found must come from it.
        tarvo::test::DebugTraceCapture traces;
        ClickItem(Data().ToggleShapes[0]);
        EXPECT_NE(traces.Text().find("TRI-CLICK, i: 0\n"), std::string::npos);
    }
    // Folding hides both children and leaves the root with the closed shape, at the cost of one
    // build.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 > Dashboard"}));
    EXPECT_EQ(Blocks::DashExploreBuilds(), builds + 1);
    ClickItem(Data().ToggleShapes[0]);
    // All three rows must be back before index 2 is used.
    ASSERT_EQ(Rows().size(), 3u);

    // Row 2 is pane 2, the right child. The click sends a message, and the additional draw lets
    // the page act on it. Fold, unfold and selection make the three builds counted below.
    ClickItem(Data().NameButtons[2]);
    Draw();
    EXPECT_EQ(dash->SelectedPane, 2);
    EXPECT_EQ(Data().RowForms[2]->bgColour, 0xD2E7FF);
    EXPECT_EQ(Blocks::DashExploreBuilds(), builds + 3) << "the selection's message builds the list once";
    // The root has children, so its selected row gets a different colour from the leaf above.
    ClickItem(Data().NameButtons[0]);
    Draw();
    EXPECT_EQ(Data().RowForms[0]->bgColour, 0xEBEBEB) << "a selected pane with children";
    // Several announcements of one change build the list once.
    const uint64_t before = Blocks::DashExploreBuilds();
    for (int k = 0; k < 3; ++k)
        Blocks::UpdateDashExplorePPG(Page(Blocks::kDashExplorePageName), "UpdateDashPane", {"Dash"});
    // This dashboard is not the one listed. With the three messages before it, the total is still
    // one build, and the second draw adds none.
    Blocks::UpdateDashExplorePPG(Page(Blocks::kDashExplorePageName), "UpdateDashPane", {"Dash2"});
    Draw();
    Draw();
    EXPECT_EQ(Blocks::DashExploreBuilds(), before + 1);
}

TEST_F(DashExploreTest, ADoubleClickOpensThePaneEditorOnTheSelection)
{
    OpenExplorer("Dash");
    // Worked out once, before the first click: that click selects the pane and has the list built
    // again, so the button found here may no longer exist for the second press.
    const glm::vec2 at = [&] {
        std::vector<UILib::UIFormItem*> chain;
        EXPECT_TRUE(ChainTo(Page(Blocks::kDashExplorePageName).form, Data().NameButtons[1], chain));
        return Centre(Page(Blocks::kDashExplorePageName), chain);
    }();
    Click(at);
    // The second press and release come without moving the mouse, which makes a double click with
    // the first.
    Draw({UiEvent::ButtonDown(0)});
    Draw({UiEvent::ButtonUp(0)});
    Draw();
    EXPECT_EQ(dash->SelectedPane, 1);
    EXPECT_TRUE(EditorOpen());
}

TEST_F(DashExploreTest, AChartThatIsNoDashboardShowsANote)
{
    {
        // Keeps what making the sheet prints out of the test's output.
        tarvo::test::StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Bars", -1);
    }
    Draw();
    OpenExplorer("Bars");
    EXPECT_FALSE(Data().HasDashboard);
    // The note is the form's last item. The cast gives null for any other kind of item, which the
    // check below catches.
    auto* header = dynamic_cast<UILib::UIFormHeader*>(Page(Blocks::kDashExplorePageName).form->items.back());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text, "No Dashboard Selected");
}

} // namespace
} // namespace pages_test
