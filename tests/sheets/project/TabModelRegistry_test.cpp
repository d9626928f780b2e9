// The sheet registry with the tab transformer as its tab model: new tabs in
// either pane, split screen on and off, removed tabs, and a project's tab
// record read back into sets A and B (a record that does not fit falls back
// to one set with the first tab shown).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "sheets/project/TabModel.h"
#include "sheets/project/SheetRegistryFixture.h"

using namespace sheets_test;
using Blocks::SheetManager;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

class TransformerRegistryTest : public SheetRegistryTest {
protected:
    Blocks::TabTransformer& Tabs() { return sheets->TabModel().tabs; }
    // BASE is always set A followed by set B, and the split index marks B.
    void ExpectJoined()
    {
        Names joined = Tabs().TabNamesA;
        joined.insert(joined.end(), Tabs().TabNamesB.begin(), Tabs().TabNamesB.end());
        EXPECT_EQ(Saved().TabNames, joined);
        std::vector<int> types = Tabs().TabTypesA;
        types.insert(types.end(), Tabs().TabTypesB.begin(), Tabs().TabTypesB.end());
        EXPECT_EQ(Saved().TabTypes, types);
        EXPECT_EQ(Saved().TabSplitIndex, Tabs().TabNamesB.empty() ? -1 : static_cast<int>(Tabs().TabNamesA.size()));
    }
    bool Open(const std::string& name, const std::string& settings)
    {
        const fs::path folder = root / name;
        for (const char* sub : {"Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"})
            fs::create_directories(folder / sub);
        tarvo::test::WriteFile(folder / "Settings" / "Settings.ptvo", settings);
        tarvo::test::StdoutCapture quiet;
        return sheets->OpenProject(folder.string(), 0);
    }
};

TEST_F(TransformerRegistryTest, NewTabsSplitScreenAndRemovedTabs)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W1", -1);
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W2", -1);
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W0", 0);
    Frame();
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(Saved().TabNames, (Names{"W0", "W1", "W2"}));
    EXPECT_EQ(Saved().TIndex, 0) << "the new tab is selected";
    EXPECT_EQ(sheets->GetVisibleTabName(0), "W0");
    ExpectJoined();

    // A sheet made for pane 1 turns split screen on and stands in set B.
    sheets->NewSheet(SheetManager::DataSheet, 1, {}, "D", -1);
    Frame();
    EXPECT_TRUE(Saved().SplitScreen);
    EXPECT_EQ(Tabs().TabNamesA, (Names{"W0", "W1", "W2"}));
    EXPECT_EQ(Tabs().TabNamesB, Names{"D"});
    EXPECT_EQ(Saved().SelectedSheet, 1);
    EXPECT_EQ(Saved().TIndex, Saved().TabSplitIndex + Saved().TIndexB);
    EXPECT_EQ(sheets->GetVisibleTabName(1), "D");
    EXPECT_EQ(sheets->GetTabPaneAndIndex("D"), (std::pair<int, int>{1, 0}));
    ExpectJoined();

    // Showing a set A tab in pane 1 moves it to set B.
    sheets->SelectTabName("W1", 1);
    Frame();
    EXPECT_EQ(Tabs().TabNamesA, (Names{"W0", "W2"}));
    EXPECT_EQ(Tabs().TabNamesB, (Names{"D", "W1"}));
    EXPECT_EQ(sheets->GetVisibleTabName(1), "W1");
    ExpectJoined();

    // Removing the shown tab of set B selects its neighbour.
    {
        tarvo::test::StdoutCapture quiet;
        sheets->DeleteSheet("W1", false);
    }
    Frame();
    EXPECT_EQ(Tabs().TabNamesB, Names{"D"});
    EXPECT_EQ(Saved().TIndexB, 0);
    EXPECT_EQ(sheets->GetVisibleTabName(1), "D");
    ExpectJoined();

    // Split screen off keeps every tab in BASE and shows one pane.
    sheets->SetSplitScreen(false, -1);
    Frame();
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(Saved().SelectedSheet, 0);
    EXPECT_EQ(Saved().TabNames, (Names{"W0", "W2", "D"}));
    EXPECT_EQ(sheets->GetVisibleTab(1).second, nullptr);

    // Without a split a removed tab leaves BASE and the selection in range.
    sheets->SelectTabName("D", 0);
    Frame();
    EXPECT_EQ(sheets->GetVisibleTabName(0), "D");
    {
        tarvo::test::StdoutCapture quiet;
        sheets->DeleteSheet("D", false);
    }
    Frame();
    EXPECT_EQ(Saved().TabNames, (Names{"W0", "W2"}));
    EXPECT_EQ(Saved().TIndex, 1);
    EXPECT_EQ(sheets->GetVisibleTabName(0), "W2");
    ExpectJoined();
}

TEST_F(TransformerRegistryTest, ReopenedProjectRebuildsTheSetsFromBase)
{
    ASSERT_TRUE(Open("Split", R"({"Settings": {"TabNames": ["W", "X", "C"], "TabTypes": [0, 0, 3],
        "SplitScreen": true, "TabSplitIndex": 2, "TIndex": 2, "TIndexA": 1, "TIndexB": 0, "SelectedSheet": 1},
        "WorkSheets": [{"Name": "W"}, {"Name": "X"}], "ChartSheets": [{"Name": "C"}]})"));
    EXPECT_EQ(Tabs().TabNamesA, (Names{"W", "X"}));
    EXPECT_EQ(Tabs().TabNamesB, Names{"C"});
    EXPECT_EQ(Tabs().TabTypesB, std::vector<int>{3});
    Frame();
    EXPECT_EQ(sheets->GetVisibleTabName(0), "X");
    EXPECT_EQ(sheets->GetVisibleTabName(1), "C");
    ExpectJoined();

    // A record whose selection lies outside its set opens unsplit on the first tab.
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(Open("Bad", R"({"Settings": {"TabNames": ["W", "X"], "TabTypes": [0, 0],
            "SplitScreen": true, "TabSplitIndex": 1, "TIndex": 1, "TIndexA": 5, "TIndexB": 0},
            "WorkSheets": [{"Name": "W"}, {"Name": "X"}]})"));
    }
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(Saved().TIndex, 0);
    EXPECT_EQ(Tabs().TabNamesA, (Names{"W", "X"}));
    EXPECT_TRUE(Tabs().TabNamesB.empty());
    Frame();
    EXPECT_EQ(sheets->GetVisibleTabName(0), "W");
    ExpectJoined();
}

} // namespace
