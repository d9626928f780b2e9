// The chart sheet pane: its pair of chart classes, binding and linking, the
// look-ups that find or make panes, the quiet-frame save and the split-screen
// close button over the chart.
#include "ChartSheetFixture.h"
#include "support/ReportCapture.h"

#include "app/c_PipelineManager.h"
#include "core/system/LogManager.h"
#include "sheets/project/SheetManager.h"

namespace panes_test {
namespace {

using tarvo::test::DebugTraceCapture;
using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;

// One row of the look-up table test: the category and type that go in, and the layout class,
// renderer kind and known flag that must come out.
struct ChartPairCase {
    const char* category;
    const char* type;
    const char* layout;
    int rendererKind;
    bool known;
};

TEST_F(ChartSheetTest, EachCategoryAndTypeGetsItsPairOrTheBaseOne)
{
    // The look-up takes category and type together and respects case. Bar has classes under
    // "Chart" but falls back to CLO_Base under "Canvas", and Geo2D does the same under "canvas".
    // In a fallback row the renderer kind is 0 and known is false.
    const ChartPairCase cases[] = {
        {"Chart", "Bar", "CLO_Bar", 0, true},           {"Chart", "Pie", "CLO_Pie", 0, true},
        {"Canvas", "Geo2D", "CLO_Geo2D", 1, true},      {"Canvas", "Dashboard", "CLO_Dashboard", 0, true},
        {"Canvas", "ScatterPlot3D", "CLO_ScatterPlot3D", 0, true},
        {"Chart", "LinePlot", "CLO_Base", 0, false},    {"Canvas", "Bar", "CLO_Base", 0, false},
        {"Chart", "Venn", "CLO_Base", 0, false},        {"canvas", "Geo2D", "CLO_Base", 0, false},
    };
    for (const ChartPairCase& c : cases) {
        const AppCore::ChartClassNames classes = AppCore::ChartClassesFor(c.category, c.type);
        // A failed EXPECT lets the loop go on, so the streamed category and type are what tells
        // the failing row apart.
        EXPECT_EQ(classes.Layout, c.layout) << c.category << "/" << c.type;
        EXPECT_EQ(classes.RendererKind, c.rendererKind) << c.category << "/" << c.type;
        EXPECT_EQ(classes.Known, c.known) << c.category << "/" << c.type;
    }
}

TEST_F(ChartSheetTest, TheChartTypesGiveTheMapItsRendererAndBasePairsStayBlank)
{
    // This test needs the real chart classes, so no probe factory is installed. The check stops it
    // at once if some other pair source is still in place.
    ASSERT_TRUE(ChartPairsAreTheChartTypes());
    NewChart("Map", "Canvas", "Geo2D");
    NewChart("Lines", "Chart", "LinePlot");
    AppCore::ChartSheet* map = PaneOf("Map");
    AppCore::ChartSheet* lines = PaneOf("Lines");
    ASSERT_TRUE(map && lines);
    EXPECT_TRUE(map->HasVUIDraw());
    EXPECT_TRUE(map->Layout->Initialized) << "a pair from the table is initialised";
    EXPECT_EQ(map->Layout->PaneName, map->name);
    EXPECT_FALSE(lines->HasVUIDraw());
    EXPECT_FALSE(lines->Layout->Initialized) << "the base pair is never initialised";
    EXPECT_EQ(lines->Layout->PaneName, "");
    EXPECT_EQ(lines->Drawer->TypeName, "CDR_Base");
    // The placeholder says what is missing, centred in the pane.
    lines->InitPane(0);
    harness->EndFrame();
    ImDrawData* data = harness->Frame({}, [&] { lines->DrawPane(); });
    // The mask drops the top byte, so with ImGui's default colour packing the grey is matched
    // whatever its alpha.
    size_t grey = 0;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            grey += (v.col & 0xFFFFFF) == 0xCDCDCD;
    EXPECT_GT(grey, 0u) << "the blank placeholder text is drawn";
}

// A chart sheet of a type without classes shows no chart: it says why, over
// the placeholder and as an error in the log, and leaves its file alone.
TEST_F(ChartSheetTest, AChartOfATypeWithoutClassesSaysWhyAndKeepsItsFile)
{
    NewChart("Lines", "Chart", "LinePlot");
    const std::string file = sheets->GetFullPath(sheets->GetHSheetP("Lines")->Path);
    // The text is deliberately unparsable and is written before the pane is made, so the first
    // read of the chart meets it. The same text is compared at the end to show that nothing was
    // written over it.
    tarvo::test::WriteFile(file, "{ not a chart");
    // The capture has to be running before the pane is made and shown, as the error is reported
    // during that step.
    tarvo::test::ReportCapture said(Report::Level::Error);
    AppCore::ChartSheet* pane = Shown("Lines");
    ASSERT_TRUE(pane);
    const std::string errors = said.Texts(Report::Level::Error);
    EXPECT_NE(errors.find("The chart file " + file + " of the chart sheet Lines could not be read"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("(\"Chart\", \"LinePlot\")"), std::string::npos) << errors;
    // The status text lacks only the newline that the log adds. Comparing the whole capture also
    // proves that this was the only error reported.
    EXPECT_EQ(pane->Layout->StatusText + "\n", errors);
    harness->EndFrame();
    ImDrawData* data = harness->Frame({}, [&] { pane->DrawPane(); });
    // Both byte orders of the red are accepted, so the count does not depend on how the channels
    // are packed.
    size_t red = 0;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            red += (v.col & 0xFFFFFF) == 0x0000C0 || (v.col & 0xFFFFFF) == 0xC00000;
    EXPECT_GT(red, 0u) << "the reason is drawn over the placeholder";
    // A save asked for outright must also leave the unread file as it was, not only the saves a
    // frame may trigger.
    pane->SaveToDisk();
    EXPECT_EQ(tarvo::test::ReadFile(file), "{ not a chart");
}

TEST_F(ChartSheetTest, ConfigHSTwiceKeepsOnePairAndDropsTheDrawerFirst)
{
    InstallChartPairs(&factory);
    Blocks::ChartSConfig* config = NewChart("Bars", "Chart", "Bar");
    AppCore::ChartSheet* pane = PaneOf("Bars");
    ASSERT_NE(pane, nullptr);
    // Making the pane already binds it once, so the first pair exists before ConfigHS is called
    // here. The layout comes first because the drawer is built with a pointer to it.
    EXPECT_EQ(factory.made, (std::vector<std::string>{"CLO_Bar", "CDR_Bar"}));
    std::string printed;
    {
        DebugTraceCapture out;
        pane->ConfigHS(config);
        pane->ConfigHS(config);
        printed = out.Text();
    }
    // The drawer holds a raw pointer to its layout and so must be destroyed before it. Two
    // rebindings drop two pairs; the third pair is still alive and has logged nothing.
    EXPECT_EQ(factory.log, (std::vector<std::string>{"~drawer", "~layout", "~drawer", "~layout"}));
    // Two names from the first binding and two from each ConfigHS call: 2 + 2 + 2 = 6.
    EXPECT_EQ(factory.made.size(), 6u) << "one layout and one drawer per binding";
    const std::string lines =
        "ChartSheet, ConfigHS, Config->Name: Bars, Config->Path: Sheets_Chart/Bars.chart, PaneName: " + pane->name + "\n";
    EXPECT_EQ(printed, lines + lines);
    // The count belongs to the newest layout, which is a fresh object, so it is 1 and not 3.
    EXPECT_EQ(Probe(*pane).inits, 1);
    EXPECT_EQ(Probe(*pane).PaneName, pane->name);
    EXPECT_TRUE(pane->Linked);
}

TEST_F(ChartSheetTest, LinkAndUnlinkMoveBetweenBoundReleasedAndUnbound)
{
    InstallChartPairs(&factory);
    Blocks::ChartSConfig* config = NewChart("Bars", "Chart", "Bar");
    AppCore::ChartSheet* pane = Shown("Bars");
    ASSERT_NE(pane, nullptr);
    // Kept only to compare addresses after relinking. It dangles once Unlink(0) has destroyed the
    // layout.
    CLO_Base* layout = pane->Layout.get();
    {
        DebugTraceCapture out;
        pane->Link(1);
        EXPECT_EQ(out.Text(), "Got to Link(1) for: " + pane->name + "\n") << "already linked: only the line";
    }
    // Still the two names of the first binding: linking a linked pane builds nothing.
    EXPECT_EQ(factory.made.size(), 2u);
    {
        DebugTraceCapture out;
        pane->Unlink(1);
        EXPECT_FALSE(pane->Linked);
        EXPECT_EQ(pane->ListenForMessage("UpdateChart", {"x", "Bars"}), 0) << "a released pane answers nothing";
        // The name is changed while the pane is released, so the later check on SheetName shows
        // that Link(1) reads the configuration again and does not just set the flag.
        config->Name = "Renamed";
        pane->Link(1);
        EXPECT_EQ(out.Text(), "Got to Unlink( 1 ) for: " + pane->name + "\nGot to Link(1) for: " + pane->name + "\n");
    }
    EXPECT_TRUE(pane->Linked);
    EXPECT_EQ(pane->Layout.get(), layout) << "the layout is kept";
    EXPECT_EQ(layout->SheetName, "Renamed");
    EXPECT_EQ(layout->ChartFile, sheets->GetFullPath(config->Path));
    config->Name = "Bars";

    {
        StdoutCapture quiet;
        pane->Unlink(0);
    }
    // Unlink(1) kept the configuration and the pair for a later Link(1). Unlink(0) lets go of all
    // three, so there is nothing left to link back to.
    EXPECT_EQ(pane->Config, nullptr);
    EXPECT_EQ(pane->Layout, nullptr);
    EXPECT_EQ(pane->Drawer, nullptr);
    EXPECT_EQ(pane->GetSheetName(), "");
    harness->EndFrame();
    ImDrawData* data = harness->Frame({}, [&] { pane->DrawPane(); });
    // ImGui keeps a window it has once created, so this check holds only because the pane was not
    // drawn earlier in the test.
    EXPECT_EQ(ImGui::FindWindowByName(pane->name.c_str()), nullptr) << "an unbound pane opens no window";
    (void)data;
    {
        DebugTraceCapture out;
        pane->Link(0);
        pane->Link(1);
        EXPECT_EQ(out.Text(), "Got to Link(0) for: " + pane->name + "\nGot to Link(1) for: " + pane->name + "\n");
    }
    EXPECT_FALSE(pane->Linked);
    EXPECT_EQ(factory.made.size(), 2u) << "nothing was rebuilt";
}

TEST_F(ChartSheetTest, GetChartSheetPtrMakesOnePaneOnDemand)
{
    Blocks::ChartSConfig* first = NewChart("First", "Chart", "Bar");
    Blocks::ChartSConfig* second = NewChart("Second", "Chart", "Pie");
    // The baseline for the pane count: it must be unchanged after the three failed look-ups and
    // two higher once both panes exist.
    const size_t before = pm->layoutManager.GetPaneTrees().GetAllTUIVector().size();
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr(first, false), nullptr);
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr(nullptr, true), nullptr);
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr("Nowhere", true), nullptr);
    EXPECT_EQ(pm->layoutManager.GetPaneTrees().GetAllTUIVector().size(), before) << "nothing created";

    // Made in the opposite order of the configurations.
    AppCore::ChartSheet* b = PaneOf("Second");
    AppCore::ChartSheet* a = PaneOf("First");
    ASSERT_TRUE(a && b);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(b->name.rfind("ChartSheet", 0), 0u);
    // The prefix "ChartSheet" is ten characters long, so "ChartSheet7" gives 7 and the next pane
    // must be "ChartSheet8". The first number is read from the pane, not assumed.
    const long bNumber = std::stol(b->name.substr(10));
    EXPECT_EQ(a->name, "ChartSheet" + std::to_string(bNumber + 1)) << "the next number";
    EXPECT_EQ(sheets->GetPaneName("First"), a->name);
    EXPECT_EQ(b->visibleSlot, -1) << "not shown until the registry shows it";
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr(first, true), a) << "the same pane again";
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr(second, false), b);
    EXPECT_EQ(pm->layoutManager.GetPaneTrees().GetAllTUIVector().size(), before + 2);

    const std::vector<AppCore::ChartSheet*> loaded = AppCore::ChartSheet::GetLoadedChartSheets();
    EXPECT_EQ(loaded, (std::vector<AppCore::ChartSheet*>{a, b})) << "in the order of the configurations";

    // A recorded pane that is gone is not replaced.
    {
        StdoutCapture quiet;
        pm->layoutManager.GetPaneTrees().RemoveTUI(a->name);
    }
    EXPECT_EQ(AppCore::ChartSheet::GetChartSheetPtr(first, true), nullptr);
    // The configuration without a live pane is left out of the list; it does not appear as a null
    // entry.
    EXPECT_EQ(AppCore::ChartSheet::GetLoadedChartSheets(), std::vector<AppCore::ChartSheet*>{b});
}

TEST_F(ChartSheetTest, SaveToDiskLogsAndWritesOnlyALoadedChart)
{
    NewChart("Lines", "Chart", "LinePlot");
    AppCore::ChartSheet* pane = Shown("Lines");
    // Registered after the pane is shown, so that messages sent while it was being set up do not
    // count.
    ListenToPages();
    pane->SaveToDisk();
    EXPECT_TRUE(heard.empty()) << "an unloaded layout writes nothing";
    // Initialising the layout directly turns it into a loaded one, which the pane itself does not
    // do for the base pair. The page message then serves as the sign that a write took place.
    pane->Layout->Init();
    pane->SaveToDisk();
    EXPECT_EQ(heard, std::vector<std::string>{"UpdateChart:CLO_Base:Lines"});
}

TEST_F(ChartSheetTest, AChangedChartIsSavedInTheFirstQuietFrame)
{
    InstallChartPairs(&factory);
    NewChart("Bars", "Chart", "Bar");
    AppCore::ChartSheet* pane = Shown("Bars");
    ASSERT_NE(pane, nullptr);
    DrawPanes({pane}); // the first frame takes in the binding
    ListenToPages();
    pane->Layout->SaveChart(false);
    EXPECT_TRUE(pane->IsModified());
    DrawPanes({pane}, {UiEvent::Move(100, 100), UiEvent::ButtonDown(0)});
    DrawPanes({pane});
    EXPECT_TRUE(pane->IsModified()) << "nothing is saved while the button is held";
    DrawPanes({pane}, {UiEvent::ButtonUp(0)});
    // The button is already up here, but the release is itself input, so the frame is not yet
    // quiet.
    EXPECT_TRUE(pane->IsModified()) << "nor in the release frame";
    DrawPanes({pane}, {UiEvent::Scroll(1)});
    EXPECT_TRUE(pane->IsModified()) << "nor while the wheel turns";
    EXPECT_TRUE(heard.empty());
    DrawPanes({pane});
    EXPECT_FALSE(pane->IsModified());
    // Exactly one save, although several frames were drawn while the change was pending. The probe
    // sets no type name of its own, so the message says CLO_Base even though CLO_Bar was asked
    // for.
    EXPECT_EQ(Heard("UpdateChart:CLO_Base:Bars"), 1u);
}

// What the drawer writes in a frame without the user's input (its view
// fitted to the pane's new size, late on a busy machine) is owed to the file
// but is no edit of the user's; in a frame the user acts in, it is.
TEST_F(ChartSheetTest, OnlyAFrameWithTheUsersInputMakesTheDrawersWriteAnEdit)
{
    struct FrameCase {
        const char* what;
        std::vector<UiEvent> events;
        bool userEdit;
    };
    // Moving the pointer is not counted as acting on the chart; pressing a button or turning the
    // wheel is.
    const FrameCase cases[] = {
        {"a frame without input", {}, false},
        {"the pointer only moving", {UiEvent::Move(100, 100)}, false},
        {"a button pressed", {UiEvent::Move(100, 100), UiEvent::ButtonDown(0)}, true},
        {"the wheel turned", {UiEvent::Scroll(1)}, true},
    };
    InstallChartPairs(&factory);
    NewChart("Bars", "Chart", "Bar");
    AppCore::ChartSheet* pane = Shown("Bars");
    ASSERT_NE(pane, nullptr);
    DrawPanes({pane});
    auto& drawer = dynamic_cast<ChartSheetProbeDrawer&>(*pane->Drawer);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Quiet frames with nothing to write: whatever an earlier case left is saved.
        drawer.writeOnDraw = false;
        // Releases the button that the press case leaves held. The release frame does not save, so
        // a second frame without events is needed to clear the flags.
        DrawPanes({pane}, {UiEvent::ButtonUp(0)});
        DrawPanes({pane});
        ASSERT_FALSE(pane->IsModified());
        ASSERT_FALSE(pane->Layout->UserModified);
        drawer.writeOnDraw = true;
        const int frames = drawer.frames;
        DrawPanes({pane}, c.events);
        // Without this, the cases that expect no user edit would pass even if the drawer had never
        // run.
        ASSERT_EQ(drawer.frames, frames + 1) << "the drawer drew";
        EXPECT_TRUE(pane->IsModified()) << "the write is owed to the file";
        EXPECT_EQ(pane->Layout->UserModified, c.userEdit);
    }
}

TEST_F(ChartSheetTest, ThePointerOverTheCloseButtonDoesNotReachTheChart)
{
    InstallChartPairs(&factory);
    NewChart("Bars", "Chart", "Bar");
    AppCore::ChartSheet* pane = Shown("Bars");
    hub->SavedSettings.SplitScreen = true;
    hub->SavedSettings.SplitType = 0;
    // The close button's square lies 3 pixels in from the top-right corner.
    DrawPanes({pane}, {UiEvent::Move(800 - 3 - 10, 3 + 10)});
    // The pointer is at (787, 13), ten pixels inside the button from its top and right edges.
    EXPECT_TRUE(pane->Drawer->EventsBlocked);
    // A point of the pane away from the content box, whose body and edges
    // are the chart's own handles.
    const ImRect content = pane->Drawer->ContentToPaneSpace(pane->Drawer->ContentBB);
    // Picks the larger of the margins below and to the right of the content box. If the box ended
    // at (780, 540) in the 800 x 600 pane, the margins would be 20 and 60, and the point would be
    // (300, 570), halfway down the lower one.
    const bool roomBelow = pane->sizeY - content.Max.y > pane->sizeX - content.Max.x;
    const float px = pane->posX + (roomBelow ? 300.0f : (content.Max.x + pane->sizeX) / 2);
    const float py = pane->posY + (roomBelow ? (content.Max.y + pane->sizeY) / 2 : 300.0f);
    // The point lies in the middle of the margin, so a margin above 30 keeps it more than 15
    // pixels from the box's edge handles.
    ASSERT_GT(roomBelow ? pane->sizeY - content.Max.y : pane->sizeX - content.Max.x, 30.0f);
    DrawPanes({pane}, {UiEvent::Move(px, py)});
    EXPECT_FALSE(pane->Drawer->EventsBlocked);
    DrawPanes({pane}, {UiEvent::ButtonDown(0)});
    EXPECT_TRUE(Blocks::FM()->HasFocus(4, pane->name)) << "a click in the chart focuses the pane";
    // At x = 900 the pointer is outside the 800 wide pane, and leaving the pane must not block the
    // chart's events either.
    DrawPanes({pane}, {UiEvent::ButtonUp(0), UiEvent::Move(900, 300)});
    EXPECT_FALSE(pane->Drawer->EventsBlocked);
    EXPECT_GT(dynamic_cast<ChartSheetProbeDrawer&>(*pane->Drawer).frames, 0);
}

} // namespace
} // namespace panes_test
