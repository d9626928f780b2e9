// The sheet tab bar in the headless harness: row geometry and scrolling,
// clicks, Ctrl and Shift multi-selection, the right-click menu, scripted
// drags that reorder a row and make a split, dashboard drops, the end of a
// drag during a cell edit, and the tab icons.
#include "interaction/layer/TabBarFixture.h"

#include "ui/draw/UILibText.h"

using namespace tabbar_test;
using Blocks::SheetManager;

namespace {

const UiEvent kCtrl = UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL);
const UiEvent kCtrlUp = UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL);
const UiEvent kShift = UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT);
const UiEvent kShiftUp = UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT);

// ---- Rows ----

TEST_F(TabBarTest, OneRowStartsAtTheInsetAndTabsAreLabelPlusMargins)
{
    MakeTabs({"Sheet1", "Data1"}, {0, 1});
    EXPECT_EQ(Bar().tabSetStartX[0], 35.0f);
    // Sheet1 is selected (bold font 10), Data1 is not (font 0) and has an icon.
    const float sheetTab = 24 + UILib::UIGetTextWidth("Sheet1", 10);
    const float dataTab = 24 + UILib::UIGetTextWidth("Data1", 0) + 12;
    ASSERT_EQ(Bar().tabEdges[0].size(), 3u);
    EXPECT_FLOAT_EQ(Bar().tabEdges[0][1], sheetTab + 5);
    EXPECT_FLOAT_EQ(Bar().tabEdges[0][2], sheetTab + 5 + dataTab + 5);
}

TEST_F(TabBarTest, RowsWiderThanTheirSpaceScrollAndTheSecondRowAlignsRight)
{
    Names many;
    for (int i = 0; i < 30; ++i)
        many.push_back("LongSheetName" + std::to_string(i));
    MakeTabs(many);
    Bar().scrollFractions[0] = 1.0f;
    Draw();
    const float span = Bar().tabEdges[0].back() - 5;
    EXPECT_GT(span, W - 35);
    EXPECT_FLOAT_EQ(Bar().tabSetStartX[0] + span, W) << "at fraction 1 the last tab ends at the row's end";

    // Side by side: a short set B stands at the right end of the right half.
    sheets->NewSheet(SheetManager::WorkSheet, 1, {}, "Right", -1);
    Draw();
    Draw();
    ASSERT_TRUE(Saved().SplitScreen);
    const float spanB = Bar().tabEdges[2].back() - 5;
    EXPECT_FLOAT_EQ(Bar().tabSetStartX[2] + spanB, W);
}

// A sheet name of 200 KB read from a project: its tab is no wider than the
// window, the tabs after it stay in the row's reach, and a click still shows
// the sheet beside it.
TEST_F(TabBarTest, ASheetNameOfMegabytesMakesATabNoWiderThanTheWindow)
{
    MakeTabs({"Sheet1", "Sheet2", "Sheet3"});
    // The tab record as a project file may hold it (a new name is refused).
    Saved().TabNames[1] = std::string(200000, 'N');
    Draw();
    ASSERT_EQ(Bar().tabEdges[0].size(), 4u);
    const float hugeTab = Bar().tabEdges[0][2] - Bar().tabEdges[0][1] - 5;
    EXPECT_GT(hugeTab, 0.5f * W);
    EXPECT_LE(hugeTab, W + 24);
    Bar().scrollFractions[0] = 1.0f;
    Draw();
    Click(TabCentre(0, 2));
    Draw();
    EXPECT_EQ(sheets->GetVisibleTabName(0), "Sheet3");
}

TEST_F(TabBarTest, StackedSplitHidesTheSecondRowWhenCollapsed)
{
    MakeTabs({"A1", "A2"});
    sheets->NewSheet(SheetManager::WorkSheet, 1, {}, "B1", -1);
    sheets->SetSplitScreen(true, 1);
    Draw();
    Draw();
    ASSERT_EQ(Saved().SplitType, 1);
    EXPECT_NE(Bar().tabSetStartX[3], 0.0f);
    // The collapser sits at the right end of the divider.
    Click({W - 7, Bar().splitY + 7});
    EXPECT_FALSE(Bar().collapserOpen);
    Bar().tabSetStartX[3] = -1;
    Draw();
    EXPECT_EQ(Bar().tabSetStartX[3], -1) << "set 3 is not drawn while collapsed";
}

// ---- Clicks and multi-selection ----

TEST_F(TabBarTest, PlainClickShowsTheTabAndFilesNoCommand)
{
    MakeTabs({"S1", "S2", "S3"});
    Click(TabCentre(0, 2));
    Draw();
    EXPECT_EQ(Saved().TIndex, 2);
    EXPECT_EQ(sheets->GetVisibleTabName(0), "S3");
    EXPECT_EQ(Saved().TabNames, (Names{"S1", "S2", "S3"}));
    EXPECT_FALSE(Sets().CommandPending);
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(Bar().dragTabIndex, -1);
    EXPECT_EQ(Bar().GetLastSelTabName(), "S1");
    EXPECT_FALSE(Focus().HasFocus(58)) << "the drag focus is given back";
}

TEST_F(TabBarTest, CtrlAndShiftClicksBuildTheMultiSelection)
{
    MakeTabs({"T0", "T1", "T2", "T3", "T4", "T5"});
    struct Step {
        const char* what;
        int tab;
        bool shift;
        std::vector<std::pair<int, int>> active;
    };
    const Step steps[] = {
        {"ctrl-click adds the shown tab first", 2, false, {{0, 0}, {2, 0}}},
        {"ctrl+shift fills the range", 5, true, {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"a range backwards adds only the tab", 1, true, {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {1, 0}}},
        {"ctrl-click on an active tab removes it", 3, false, {{0, 0}, {2, 0}, {4, 0}, {5, 0}, {1, 0}}},
    };
    for (const Step& step : steps) {
        std::vector<UiEvent> keys{kCtrl};
        if (step.shift)
            keys.push_back(kShift);
        Click(TabCentre(0, step.tab), keys);
        Draw({kCtrlUp, kShiftUp});
        EXPECT_EQ(Active(), step.active) << step.what;
        EXPECT_EQ(Saved().TIndex, 0) << step.what << ": the shown tab stays";
    }
    EXPECT_EQ(Bar().GetActiveTabNames(), (Names{"T0", "T2", "T4", "T5", "T1"}));
    EXPECT_EQ(Bar().GetActiveTabName(), "T1");

    // A click on empty space clears the multi-selection.
    Click({400, 300});
    EXPECT_TRUE(Active().empty());
}

TEST_F(TabBarTest, RightClickMakesTheOnlyActiveTabShowsItAndOpensTheMenu)
{
    MakeTabs({"S1", "S2", "S3"});
    Click(TabCentre(0, 1), {}, 1);
    EXPECT_EQ(Active(), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(Focus().HasFocus(21, "RClickTabOptions"));
    Draw();
    EXPECT_EQ(Saved().TIndex, 1) << "the registry showed the right-clicked tab";
    EXPECT_EQ(Bar().GetActiveTabName(), "S2");
    EXPECT_NE(Bar().activeTabRect.Min.x, FLT_MAX);
}

TEST_F(TabBarTest, CopiesMadeByADuplicateComeOutActive)
{
    MakeTabs({"S1", "S2"});
    sheets->DuplicateSheets({"S1", "S2"});
    Draw();
    EXPECT_EQ(Bar().GetActiveTabNames(), (Names{"S3", "S4"}));
    EXPECT_TRUE(Bar().pendingActiveNames.empty());
}

TEST_F(TabBarTest, ActiveNamesSkipEntriesWhoseTabIsGone)
{
    MakeTabs({"S1", "S2"});
    Bar().AddActiveTab(1, 0, false);
    Bar().AddActiveTab(7, 0, false);
    Bar().AddActiveTab(0, 9, false);
    EXPECT_EQ(Bar().GetActiveTabNames(), Names{"S2"});
    EXPECT_EQ(Bar().GetActiveTabName(), "");
}

// ---- Drags ----

TEST_F(TabBarTest, DragsWithinARowFileMoveCommands)
{
    MakeTabs({"S1", "S2", "S3"});
    const glm::vec2 third = TabCentre(0, 2);
    const float firstEdge = Bar().tabSetStartX[0];

    // Ten pixels is still a click.
    Drag(third, {third + glm::vec2(-10, 0)});
    EXPECT_EQ(Saved().TabNames, (Names{"S1", "S2", "S3"}));
    EXPECT_EQ(Saved().TIndex, 2);

    // Dropped in the gap before the first tab: "BASE", "2", "BASE", "0".
    Drag(third, {third + glm::vec2(-40, 0), {firstEdge - 2, third.y}});
    EXPECT_EQ(Saved().TabNames, (Names{"S3", "S1", "S2"}));

    // Eleven pixels and back into its own gap: a move that changes nothing.
    const glm::vec2 second = TabCentre(0, 1);
    Drag(second, {second + glm::vec2(11, 0)});
    EXPECT_EQ(Saved().TabNames, (Names{"S3", "S1", "S2"}));
}

TEST_F(TabBarTest, DropZonesMakeAndEndTheSplit)
{
    MakeTabs({"S1", "S2", "S3"});
    // Zone 0 of the side-by-side layout: split on, stacked, the tab in set B.
    Drag(TabCentre(0, 1), {{100, 200}, {50, 100}});
    EXPECT_TRUE(Saved().SplitScreen);
    EXPECT_EQ(Saved().SplitType, 1);
    EXPECT_EQ(Sets().TabNamesB, Names{"S2"});
    EXPECT_EQ(Sets().TabNamesA, (Names{"S1", "S3"}));

    // Stacked zone 3 (around the divider): split off, all in BASE.
    const float divider = 61 + (H - 113) * Saved().YSplit;
    Drag(TabCentre(1, 0), {{300, 300}, {400, divider}});
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(Saved().TabNames.size(), 3u);

    // Below the zone limit and outside the bands nothing changes.
    const Names before = Saved().TabNames;
    Drag(TabCentre(0, 0), {{300, 300}, {400, 480}});
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(Saved().TabNames, before);
}

TEST_F(TabBarTest, DragIntoTheEmptyRightRowMovesTheTabToSetB)
{
    MakeTabs({"S1", "S2"});
    sheets->SetSplitScreen(true, 0);
    Draw();
    Draw();
    ASSERT_TRUE(Saved().SplitScreen);
    ASSERT_EQ(Saved().SplitType, 0);
    ASSERT_TRUE(Sets().TabNamesB.empty());
    const glm::vec2 from = TabCentre(1, 0);
    Drag(from, {from + glm::vec2(50, 0), {W - 100, from.y}});
    EXPECT_EQ(Sets().TabNamesA, Names{"S2"});
    EXPECT_EQ(Sets().TabNamesB, Names{"S1"});
}

// ---- Dashboards and the end of a drag ----

class FakeDashboard : public Blocks::TabDashboardLink {
public:
    bool& TabDrop() override { return drop; }
    int SelectedPane() override { return pane; }
    std::string SheetName() override { return "Board"; }
    bool drop = false;
    int pane = 0;
};

TEST_F(TabBarTest, ADashboardTakesADraggedSheetButNotADashboard)
{
    MakeTabs({"S1", "S2"});
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Board", -1);
    Draw();
    FakeDashboard dashboard;
    AppCore::TUI_PaneBase pane;
    Bar().links.Dashboard = [&](AppCore::TUI_PaneBase* p) { return p == &pane ? &dashboard : nullptr; };
    const ImRect rect(0, 61, W, 400);

    // A drag of S2 that began with S1 shown, released over the dashboard.
    Saved().TIndex = 1;
    Bar().prevSelectedSet = 0;
    Bar().prevSelectedIndex = 0;
    Bar().dragTabIndex = 1;
    Bar().dragTabName = "S2";
    Bar().dragTabType = 0;
    bool took = false;
    harness->Frame({UiEvent::Move(200, 200)}, [&] { took = Bar().DragToDashboard(&pane, rect); });
    EXPECT_TRUE(took);
    EXPECT_TRUE(dashboard.drop);
    EXPECT_EQ(Saved().TIndex, 0) << "the selection the press changed is put back";
    EXPECT_EQ(Bar().dragTabIndex, -1);
    EXPECT_EQ(Bar().dragTabName, "S2") << "the dashboard reads the name after the drag";
    EXPECT_EQ(sheets->requestedTabName, "Board");

    // A dashboard is refused, which leaves the flag off.
    dashboard.drop = false;
    Bar().dragTabIndex = 2;
    Bar().dragTabName = "Board";
    Bar().dragTabType = 3;
    harness->Frame({}, [&] { took = Bar().DragToDashboard(&pane, rect); });
    EXPECT_FALSE(took);
    EXPECT_FALSE(dashboard.drop);
}

TEST_F(TabBarTest, EndingADragKeepsAFormulaEditOpenAndCommitsAnyOtherEdit)
{
    MakeTabs({"S1", "S2"});
    struct Case {
        bool focused, formula;
        bool committed;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, false}}) {
        events.clear();
        services.cellFocused = c.focused;
        services.cellFormula = c.formula;
        Focus().SetFocus(58, "DragTab0");
        Bar().dragSourceSet = 0;
        Bar().dragTabIndex = 0;
        Bar().AddActiveTab(1, 0, false);
        Bar().ExitTabFocus();
        EXPECT_EQ(Bar().dragTabIndex, -1);
        EXPECT_FALSE(Focus().HasFocus(58));
        EXPECT_EQ(std::count(events.begin(), events.end(), "ProcessCellExit"), c.committed ? 1 : 0)
            << "focused " << c.focused << " formula " << c.formula;
        EXPECT_TRUE(Active().empty());
    }
}

// ---- Icons ----

TEST_F(TabBarTest, DataSheetIconsShowTheLinkAndTheEvaluationState)
{
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "data.csv", "data"}, "File", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Join:a", "j"}, "Joined", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Server:x", "s"}, "Served", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Crosslink:y", "c"}, "Crossed", -1);
    Blocks::TabEvalState state;
    Bar().links.EvalState = [&](const std::string& name) -> std::optional<Blocks::TabEvalState> {
        if (name == "Served" || name == "Crossed")
            return state;
        return std::nullopt;
    };
    auto drawIcon = [&](const std::string& name) {
        return harness->Frame({}, [&] { Bar().DrawTabIcon(10, 10, 1, name); });
    };
    struct Case {
        const char* sheet;
        bool dirty;
        int result;
        int colour;
    };
    const Case cases[] = {
        {"File", false, 0, 0xA3A3A3},   {"Joined", false, 0, 0xA3A3A3}, {"Served", false, 1, 0xEFB81B},
        {"Served", true, 1, 0xFF0000},  {"Served", false, 2, 0xFF0000}, {"Served", false, 7, 0x3C89D0},
        {"Crossed", false, 0, 0x3C89D0}, {"Missing", false, 1, 0xA3A3A3},
    };
    for (const Case& c : cases) {
        state = {c.dirty, c.result};
        EXPECT_TRUE(Drew(drawIcon(c.sheet), c.colour)) << c.sheet << " dirty " << c.dirty << " result " << c.result;
    }
}

TEST_F(TabBarTest, ChartIconsTakeTheirAtlasFrameByExactTypeName)
{
    hub->IconTexture = 1;
    struct Case {
        const char* type;
        float column;
    };
    const Case cases[] = {{"Bar", 766.263f},   {"LinePlot", 702.184f}, {"Pie", 1233.734f},
                          {"Dashboard", 634.13f}, {"SpreadSheet", 634.13f}, {"bar", 634.13f}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "C" + std::to_string(n++);
        sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Cat", c.type}, name, -1);
        const ImDrawData* data = harness->Frame({}, [&] { Bar().DrawTabIcon(10, 10, 3, name); });
        const auto images = UiHarness::CommandsWithImage(data, 1);
        ASSERT_EQ(images.size(), 1u) << c.type;
        float minU = 1;
        for (const ImDrawVert& v : images[0].vertices)
            minU = std::min(minU, v.uv.x);
        EXPECT_NEAR(minU * 2000, c.column, 0.01) << c.type;
    }
    // A chart tab without a configuration: the fallback frame one row up.
    const ImDrawData* data = harness->Frame({}, [&] { Bar().DrawTabIcon(10, 10, 3, "nothing"); });
    const auto images = UiHarness::CommandsWithImage(data, 1);
    ASSERT_EQ(images.size(), 1u);
    float minV = 1;
    for (const ImDrawVert& v : images[0].vertices)
        minV = std::min(minV, v.uv.y);
    EXPECT_NEAR(minV * 1200, 461.663, 0.01);
}

TEST_F(TabBarTest, ImportAndNotebookTabsShowTheFunnel)
{
    for (int type : {2, 4}) {
        const ImDrawData* data = harness->Frame({}, [&] { Bar().DrawTabIcon(10, 10, type, "x"); });
        EXPECT_TRUE(Drew(data, 0x63A7DA)) << type;
    }
}

} // namespace
