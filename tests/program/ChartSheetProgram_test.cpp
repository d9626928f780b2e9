// The program installs the chart sheet pane: the registry makes and binds
// chart panes, the pipelines reach them, and the stand-in list no longer
// names them.
#include "program/Composition.h"

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "charts/CLO_Base.h"
#include "charts/ChartSeams.h"
#include "dataframe/DF_PipelineSeams.h"
#include "interaction/ChartInput.h"
#include "interaction/SheetStateBase.h"
#include "panes/ChartSheet.h"
#include "sheets/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ChartSheetProgram, TheRegistryMakesAndBindsChartPanes)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    std::ostringstream err;
    program.Start(2, argv, err);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Geo2D"}, "Map", -1);
    std::unique_ptr<AppCore::TUI_PaneBase> made = sheets.Panes().MakePane(Blocks::SheetManager::ChartSheet);
    // The registry hands back an owning pointer to the base type. The cast shows that the pane is
    // a real chart sheet; the result borrows from the owner and is valid as long as that lives.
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
        // Searching backwards from position 0 can match just at the start of the line, so 0 means
        // "begins with". "chart panes: x" gives 0 and fails, while "no chart panes: x" passes
        // here. The next check looks through the whole line.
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
    std::ostringstream err;
    program.Start(2, argv, err);
    ASSERT_NE(Blocks::CHI(), nullptr);
    // Asked before and after the flag is set, so a hook that gives a fixed answer fails one of the
    // two checks.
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
    std::ostringstream err;
    program.Start(2, argv, err);
    EXPECT_FALSE(ChartSheetLayoutsAreStandIn());
    // Chart panes live in the window's pane trees.
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    {
        tarvo::test::StdoutCapture quiet;
        // NewSheet returns the name it gave the sheet. The lookups below use "Bars", so a changed
        // name has to stop the test here.
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Bar", "Bar"}, "Bars", -1), "Bars");
        // The call matters for its side effect as well as its empty result: it makes the pane that
        // the lookup below expects to find, so it has to come first.
        EXPECT_TRUE(CLO_Base::GetSources("Bars").empty());
    }
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr("Bars", false);
    ASSERT_NE(pane, nullptr) << "asking for the sources made the pane";
    ASSERT_NE(pane->Layout, nullptr);
    // Added to the layout of the pane just found. The second GetSources call must report it, which
    // shows that sources are read from this live layout. The last argument, 9, comes back as row1.
    pane->Layout->AddSourceCoord(Blocks::Coordinate("Sales", 1, 1, 0, 9));
    const std::vector<Blocks::Coordinate> sources = CLO_Base::GetSources("Bars");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].sheet, "Sales");
    EXPECT_EQ(sources[0].row1, 9);
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_EQ(line.rfind("chart sheet layouts:", 0), std::string::npos) << line;
}

} // namespace

#include "interaction/DataPopUpSeams.h"
#include "program/ChartEditorRoutes.h"

namespace {

// The new-chart menu and a chart sheet's edit command reach the editor pages
// through one table; a kind without a page still gets its chart sheet, and
// the stand-in line names exactly the kinds without a page.
TEST(ChartEditorRoutes, KindsWithoutAPageMakeTheirSheetAndAreNamedAsMissing)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    std::ostringstream err;
    program.Start(2, argv, err);
    Blocks::SheetManager& sheets = *Blocks::SMGR();

    // Stays empty when no line has the prefix. No type is then found in it, so the loop passes
    // just when all the listed kinds have a route.
    std::string standIn;
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        if (line.rfind("chart editor pages:", 0) == 0)
            standIn = line;
    EXPECT_TRUE(AppCore::ChartSheet::links.openEditor) << "a chart sheet's edit command has its opener";
    EXPECT_FALSE(Tarvo::OpenChartEditor("Canvas2D", "", false)) << "a canvas has no editor page";

    using Kind = Blocks::NewChartKind;
    // The kinds are listed by hand; one added to NewChartKind is not covered until it is added
    // here.
    for (Kind kind : {Kind::Scatter, Kind::Line, Kind::Bar, Kind::Pie, Kind::Venn, Kind::Map, Kind::Bubble,
                      Kind::WordCloud}) {
        const std::string type = Blocks::NewChartType(kind);
        SCOPED_TRACE(type);
        const bool routed = Tarvo::FindChartEditorRoute(type) != nullptr;
        // Compares two truths: a type must be absent from the line exactly when it has a route. A
        // routed type that is still named fails, and so does an unrouted one that is left out.
        EXPECT_EQ(standIn.find(type) == std::string::npos, routed) << standIn;
        if (routed)
            continue;
        const size_t before = sheets.ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            Blocks::DataPopUps().OpenChartPage(kind, "", false);
        }
        // Fatal, because the next line takes the last sheet in the list as the new one and would
        // otherwise look at an older sheet or an empty list.
        ASSERT_EQ(sheets.ChartSheets.size(), before + 1) << "the entry made its chart sheet";
        const bool madeOfType = sheets.ChartSheets.back()->Type == type;
        EXPECT_TRUE(madeOfType);
    }
}

} // namespace
