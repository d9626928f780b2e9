// The program installs the chart sheet pane: the registry makes and binds
// chart panes, the pipelines reach them, and the stand-in list no longer
// names them.
#include "program/Composition.h"

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/grid/SheetStateBase.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

TEST(ChartSheetProgram, TheRegistryMakesAndBindsChartPanes)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Geo2D"}, "Map", -1);
    std::unique_ptr<AppCore::TUI_PaneBase> made = sheets.Panes().MakePane(Blocks::SheetManager::ChartSheet);
    auto* chart = dynamic_cast<AppCore::ChartSheet*>(made.get());
    ASSERT_NE(chart, nullptr);
    {
        tarvo::test::StdoutCapture quiet;
        sheets.Panes().ConfigHS(made.get(), sheets.GetHSheetP("Map"));
    }
    EXPECT_TRUE(chart->Linked);
    EXPECT_TRUE(chart->HasVUIDraw());
    EXPECT_FALSE(ImplDF::PipelineLinksAreStandIn());

    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub())) {
        EXPECT_NE(line.rfind("chart panes:", 0), 0u) << line;
        EXPECT_EQ(line.find("chart panes and"), std::string::npos) << line;
    }
}

} // namespace

namespace {

TEST(ChartSheetProgram, TheChartInputIsInstalled)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    ASSERT_NE(Blocks::CHI(), nullptr);
    EXPECT_FALSE(AppCore::SheetStateBase::links.chartIsFocused());
    Blocks::CHI()->Focused = true;
    EXPECT_TRUE(AppCore::SheetStateBase::links.chartIsFocused()) << "the data sheets ask the chart input";
    Blocks::CHI()->ExitFocus();
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_EQ(line.rfind("chart input:", 0), std::string::npos) << line;
}

} // namespace

namespace {

// A chart's sources come from the layout of its sheet's pane, which is made
// when the sheet has none yet.
TEST(ChartSheetProgram, ChartSourcesComeFromTheSheetsPane)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    EXPECT_FALSE(ChartSheetLayoutsAreStandIn());
    // Chart panes live in the window's pane trees.
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Bar", "Bar"}, "Bars", -1), "Bars");
        EXPECT_TRUE(CLO_Base::GetSources("Bars").empty());
    }
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr("Bars", false);
    ASSERT_NE(pane, nullptr) << "asking for the sources made the pane";
    ASSERT_NE(pane->Layout, nullptr);
    pane->Layout->AddSourceCoord(Blocks::Coordinate("Sales", 1, 1, 0, 9));
    const std::vector<Blocks::Coordinate> sources = CLO_Base::GetSources("Bars");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].sheet, "Sales");
    EXPECT_EQ(sources[0].row1, 9);
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_EQ(line.rfind("chart sheet layouts:", 0), std::string::npos) << line;
}

} // namespace

#include "interaction/grid/DataPopUpSeams.h"
#include "program/ChartEditorRoutes.h"

namespace {

// The new-chart menu and a chart sheet's edit command reach the editor pages
// through one table; a kind without a page still gets its chart sheet, and
// the stand-in line names exactly the kinds without a page.
TEST(ChartEditorRoutes, KindsWithoutAPageMakeTheirSheetAndAreNamedAsMissing)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager& sheets = *Blocks::SMGR();

    std::string standIn;
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        if (line.rfind("chart editor pages:", 0) == 0)
            standIn = line;
    EXPECT_TRUE(AppCore::ChartSheet::links.openEditor) << "a chart sheet's edit command has its opener";
    EXPECT_FALSE(Tarvo::OpenChartEditor("Canvas2D", "", false)) << "a canvas has no editor page";

    using Kind = Blocks::NewChartKind;
    for (Kind kind : {Kind::Scatter, Kind::Line, Kind::Bar, Kind::Pie, Kind::Venn, Kind::Map, Kind::Bubble,
                      Kind::WordCloud}) {
        const std::string type = Blocks::NewChartType(kind);
        SCOPED_TRACE(type);
        const bool routed = Tarvo::FindChartEditorRoute(type) != nullptr;
        EXPECT_EQ(standIn.find(type) == std::string::npos, routed) << standIn;
        if (routed)
            continue;
        const size_t before = sheets.ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            Blocks::DataPopUps().OpenChartPage(kind, "", false);
        }
        ASSERT_EQ(sheets.ChartSheets.size(), before + 1) << "the entry made its chart sheet";
        const bool madeOfType = sheets.ChartSheets.back()->Type == type;
        EXPECT_TRUE(madeOfType);
    }
}

} // namespace

#include "dashboards/canvas/CLO_Dashboard.h"

namespace {

// A dashboard is found by its sheet's name through its chart pane, made when
// it has none yet; the other sheets are no dashboards; a chart pane of the
// dashboard takes its pane's size.
TEST(DashboardLookup, ADashboardIsFoundThroughItsChartPaneAndSizesItsCharts)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Board", -1),
                  "Board");
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Bar", "Bar"}, "Bars", -1), "Bars");
    }
    EXPECT_EQ(CLO_Dashboard::GetPtr("Bars"), nullptr) << "a bar chart is no dashboard";
    EXPECT_EQ(CLO_Dashboard::GetPtr("Nowhere"), nullptr);
    EXPECT_EQ(CLO_Dashboard::GetPtr(""), nullptr);
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Board");
    ASSERT_NE(dash, nullptr);
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr("Board", false);
    ASSERT_NE(pane, nullptr) << "the lookup made the dashboard's pane";
    EXPECT_EQ(pane->Layout.get(), dash);
    EXPECT_EQ(CLO_Dashboard::GetPtr("Board"), dash) << "asked again, the same pane";
    const std::vector<CLO_Dashboard*> all = CLO_Dashboard::GetAll();
    EXPECT_EQ(std::count(all.begin(), all.end(), dash), 1);

    // A pane showing the bar chart gives the chart its size.
    DPaneNode node("Chart", "*", "*", "", 0);
    ASSERT_TRUE(node.SetType("Bar"));
    node.Sheet = "Bars";
    node.W = 321;
    node.H = 123;
    dash->PaneNodes.push_back(node);
    const int index = static_cast<int>(dash->PaneNodes.size()) - 1;
    {
        tarvo::test::StdoutCapture quiet;
        dash->SyncChartDim(index);
        dash->SyncChartDim(index + 1); // past the panes: nothing
        dash->SyncChartDim(-1);
    }
    AppCore::ChartSheet* bars = AppCore::ChartSheet::GetChartSheetPtr("Bars", false);
    ASSERT_NE(bars, nullptr) << "sizing the chart made its pane";
    ASSERT_NE(bars->Layout, nullptr);
    EXPECT_FLOAT_EQ(bars->Layout->Details.Layout.Width, 321.0f);
    EXPECT_FLOAT_EQ(bars->Layout->Details.Layout.Height, 123.0f);

    // Reset clears the chart record as every layout's reset does.
    dash->Details.Layout.Width = 999.0f;
    dash->Sources.push_back(Blocks::Coordinate("Sales", 1, 1, 0, 9));
    dash->Reset();
    EXPECT_TRUE(dash->Sources.empty());
    EXPECT_FALSE(dash->Initialized);
    EXPECT_NE(dash->Details.Layout.Width, 999.0f);
}

} // namespace
