// The program as main builds it: the services the composition root installs,
// the stand-ins still answering, and an idle window that draws nothing.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "interaction/layer/TipManager.h"
#include "media/MediaIngester.h"
#include "pages/server/ConnectPage.h"
#include "panes/chrome/BottomBar.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/worksheet/CellInput.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/chrome/Divider.h"
#include "panes/chrome/Overlay.h"
#include "panes/chrome/Sheet.h"
#include "panes/chrome/TabBar.h"
#include "core/system/ch_CmdExec.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/TabModel.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using tarvo::test::FradTestTable;

namespace {

void StartNew(Tarvo::Program& program)
{
    tarvo::test::frames::StartNew(program);
    ASSERT_NE(Blocks::SMGR(), nullptr);
}

TEST(Composition, StoredDataframeCellsUseTheProjectFolderAndFormatCodes)
{
    Tarvo::Program program;
    StartNew(program);
    const fs::path dataFolder = Blocks::SMGR()->DataFolder();
    ASSERT_TRUE(fs::is_directory(dataFolder)) << dataFolder;

    IO_Frad reader; // takes its folder and file engine from the hub
    EXPECT_EQ(reader.Folder, dataFolder.string());

    FradTestTable table;
    table.Columns = {{"Amount", TypeBigFloat, {"1234.567", "-0.5"}, "#,##0.00"},
                     {"Share", TypeBigFloat, {"0.125", "2"}, "0.0%"}};
    const FradSource source = table.Write(dataFolder, "Amounts");
    reader.Connect(&source);
    ASSERT_TRUE(reader.IsConnected());
    struct Case {
        uint64_t row, col;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "1,234.57"}, Case{1, 0, "-0.50"}, Case{0, 1, "12.5%"}, Case{1, 1, "200.0%"}}) {
        std::string text;
        int colour = 0;
        reader.GetFormattedCell(c.row, c.col, text, colour);
        EXPECT_EQ(text, c.text) << c.row << "," << c.col;
    }
}

TEST(Composition, WorksheetSetAreasRoundTripThroughReferences)
{
    Tarvo::Program program;
    StartNew(program);
    Blocks::WorkSConfig sheet("Sales", "");
    EXPECT_EQ(sheet.GetSetAreaA1(false), "A1:J30") << "the default set area";
    struct Case {
        const char* text;
        std::vector<int64_t> area;
        const char* plain;
        const char* named;
    };
    const Case cases[] = {
        {"B2:D5", {1, 2, 3, 5}, "B2:D5", "Sales!B2:D5"},
        {"D5:B2", {1, 2, 3, 5}, "B2:D5", "Sales!B2:D5"},
        {"$C$7", {2, 7, 2, 7}, "C7", "Sales!C7"},
        {"Other!A1:A3", {0, 1, 0, 3}, "A1:A3", "Sales!A1:A3"},
    };
    for (const Case& c : cases) {
        sheet.UpdateSetArea(c.text);
        EXPECT_EQ(sheet.SetArea, c.area) << c.text;
        EXPECT_EQ(sheet.GetSetAreaA1(false), c.plain) << c.text;
        EXPECT_EQ(sheet.GetSetAreaA1(true), c.named) << c.text;
        const std::vector<int64_t> before = sheet.SetArea;
        sheet.UpdateSetArea(sheet.GetSetAreaA1(true));
        EXPECT_EQ(sheet.SetArea, before) << "written and read back: " << c.text;
    }
    for (const char* refused : {"A:C", "3:4", "", "not a reference"}) {
        sheet.UpdateSetArea(refused);
        EXPECT_TRUE(sheet.SetArea.empty()) << refused;
        EXPECT_EQ(sheet.GetSetAreaA1(true), "") << refused;
    }
}

TEST(Composition, SavedAndReopenedProjectShowsTheSameCells)
{
    const fs::path copy = tarvo::test::ScratchDir("reopened") / "Project";
    Blocks::CellGrid before;
    {
        Tarvo::Program program;
        StartNew(program);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        const std::string sales = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sales", -1);
        const std::string other = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
        Blocks::TileCache& tiles = sheets.Tiles();
        ASSERT_EQ(tiles.Folder(), (sheets.ProjectPath() / "Sheets_Work").string());
        ASSERT_TRUE(tiles.Connect(sales, 40, 200));
        ASSERT_TRUE(tiles.Connect(other, 40, 200));
        // Typed entry checks formulas with the formula library: a reference to
        // a sheet that does not exist stays text.
        tiles.SetCellsValue(sales, 0, 0, Blocks::CellGrid{{"=A2+1", "=Nope!A1", "=Other!B2*2"}, {"12%", "-B1", "x"}},
                            false);
        EXPECT_EQ(tiles.GetCell(sales, 0, 0), "\x13" "A2+1");
        EXPECT_EQ(tiles.GetCell(sales, 1, 0), "=Nope!A1");
        EXPECT_EQ(tiles.GetCell(sales, 2, 0), "\x13Other!B2*2");
        EXPECT_EQ(tiles.GetCell(sales, 1, 1), "\x13-B1");
        tiles.SetCell(other, 45, 250, "far");
        before = tiles.GetCells(sales, 0, 0, 3, 2);
        ASSERT_TRUE(tiles.SaveTiles());
        ASSERT_TRUE(sheets.SaveProject());
        fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
    }
    Tarvo::Program program;
    StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_TRUE(sheets.OpenProject(copy.string(), 0));
    Blocks::TileCache& tiles = sheets.Tiles();
    EXPECT_EQ(tiles.Folder(), (copy / "Sheets_Work").string());
    EXPECT_EQ(tiles.GetCells("Sales", 0, 0, 3, 2), before);
    EXPECT_EQ(tiles.GetCell("Other", 45, 250), "far");
    EXPECT_EQ(tiles.GetSheetDim("Other"), std::make_pair(int64_t{80}, int64_t{400}));

    // Renaming a sheet through the registry moves its references in the others.
    sheets.RenameSheet("Other", "Costs");
    tiles.WaitForFollowUps();
    EXPECT_EQ(tiles.GetCell("Sales", 2, 0), "\x13" "Costs!B2*2");
    EXPECT_EQ(tiles.GetCell("Costs", 45, 250), "far");
}

TEST(Composition, MediaIngestersTakeTheHubsThumbnailSizes)
{
    Tarvo::Program program;
    StartNew(program);
    AppCore::AppDataIO& hub = program.Hub();
    EXPECT_EQ(Blocks::MediaIngester().settings.thumbnailBox[0], hub.ThumbSize[0]);
    EXPECT_EQ(Blocks::MediaIngester().settings.spritesPerSheet, hub.SpritesPerSheet);

    const std::vector<int> saved = hub.ThumbSize;
    hub.ThumbSize = {100, 40};
    EXPECT_TRUE(Tarvo::InstallMediaSettings(hub));
    EXPECT_EQ(Blocks::MediaIngester().settings.thumbnailBox[1], 40);
    // A box too large for 24 thumbnails on a sheet is refused; the last
    // installed sizes stay.
    hub.ThumbSize = {300, 200};
    EXPECT_FALSE(Tarvo::InstallMediaSettings(hub));
    EXPECT_EQ(Blocks::MediaIngester().settings.thumbnailBox[0], 100);
    hub.ThumbSize = saved;
    EXPECT_TRUE(Tarvo::InstallMediaSettings(hub));
}

TEST(Composition, TheProjectSavesAndReopensItsDataGraph)
{
    Tarvo::Program program;
    StartNew(program);
    GlobalGraph* graph = DataGraph();
    ASSERT_NE(graph, nullptr);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Live", -1);
    sheets.Services().GraphRebuild();
    ASSERT_GE(graph->IndexFromDFName("Live"), 1);
    sheets.SaveProject();
    const fs::path file = sheets.SettingsFolder() / "Project.graph";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(graph->Changed);

    graph->Reset();
    sheets.Services().GraphLoad(file.string());
    EXPECT_EQ(graph->IndexFromDFName("Live"), 1) << "the file was read back";
    EXPECT_FALSE(graph->Changed);
    // The pipelines' graph calls reach it.
    ImplDF::Links().SetEvalDirtyByName("Live", true);
    EXPECT_TRUE(graph->Nodes[1].EvalDirty);
    // The sheet tabs show the node's evaluation state; a sheet without a node has none.
    graph->Nodes[1].EvalRes = 1;
    const std::optional<Blocks::TabEvalState> state = Blocks::TM()->links.EvalState("Live");
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->Dirty);
    EXPECT_EQ(state->Result, 1);
    EXPECT_FALSE(Blocks::TM()->links.EvalState("Nowhere").has_value());
    // Ctrl+Shift+R rebuilds it from the sheets (the links the window's opening installs).
    AppCore::InstallPaneLinks();
    graph->Reset();
    AppCore::Overlay::links.rebuildGraph();
    EXPECT_EQ(graph->IndexFromDFName("Live"), 1);
    // The registry's project queries see its nodes.
    EXPECT_EQ(sheets.Services().GraphNodes().size(), graph->Nodes.size());
}

TEST(Composition, TheRunningProgramHasNoStandIns)
{
    Tarvo::Program program;
    StartNew(program);
    // The stand-ins of the program as it runs: opening the window installs the
    // panes and the pages.
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    const std::vector<std::string> standIns = Tarvo::InstalledStandIns(program.Hub());
    // Every subsystem is built and installed: the running program has none.
    EXPECT_EQ(standIns, std::vector<std::string>{});
    // The data pop-ups reach the data sheet's deletion job; only their pages are stand-ins.
    EXPECT_FALSE(Blocks::DataPopUpsAreStandIn());
    // The tab sets are the transformer's: a sheet made for pane 1 splits the screen.
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    EXPECT_EQ(sheets.TabModel().Bar(), Blocks::TM()) << "the drawn tab bar is attached";
    sheets.NewSheet(Blocks::SheetManager::DataSheet, 1, {}, "Side", -1);
    EXPECT_TRUE(program.Hub().SavedSettings.SplitScreen);
    EXPECT_EQ(sheets.TabModel().SetNames(1), std::vector<std::string>{"Side"});
}

// The pipelines close the pane's reader before they delete its table's files;
// F4 going down switches split screen at the next frame boundary.
TEST(Composition, PipelinesCloseTheSheetsTableAndF4SwitchesSplitScreen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    StartNew(program);
    program.OpenWindow(); // panes live in the window's layouts
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string name = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Rows", -1);
    Blocks::DataSConfig* config = sheets.GetDSheetP(name);
    ASSERT_NE(config, nullptr);
    FradTestTable table;
    table.Columns = {{"Id", TypeInt, {"1", "2"}, "", 0}};
    tarvo::test::DescribeStoredTable(*config, table.Write(sheets.DataFolder(), name));
    AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(name, true);
    ASSERT_NE(pane, nullptr);
    pane->ProcessReconnect(false);
    ASSERT_TRUE(pane->Frad.IsConnected());
    ImplDF::Links().CloseSheetTable(name);
    EXPECT_FALSE(pane->Frad.IsConnected()) << "the pane let go of the files";
    ImplDF::Links().CloseSheetTable("Nowhere");

    UILib::InputStateData* before = UILib::UILibIS;
    UILib::InputStateData keys;
    UILib::UISetInputStatePointer(&keys);
    const bool split = program.Hub().SavedSettings.SplitScreen;
    struct Case {
        int32_t key;
        int32_t state;
        bool switches;
    };
    for (const Case& c : {Case{GLFW_KEY_F4, UILib::UIEdgeDown, true}, Case{GLFW_KEY_F4, UILib::UIEdgeNone, false},
                          Case{GLFW_KEY_F5, UILib::UIEdgeDown, false}, Case{GLFW_KEY_F4, UILib::UIEdgeDown, true}}) {
        SCOPED_TRACE(c.key);
        const bool was = program.Hub().SavedSettings.SplitScreen;
        keys.key = c.key;
        keys.keyState = c.state;
        sheets.PreRenderSetup();
        EXPECT_EQ(program.Hub().SavedSettings.SplitScreen, c.switches ? !was : was);
    }
    EXPECT_EQ(program.Hub().SavedSettings.SplitScreen, split);
    UILib::UISetInputStatePointer(before);
}

TEST(Composition, WindowChromeIsTheRealPaneClasses)
{
    Tarvo::Program program;
    StartNew(program);
    program.OpenWindow();
    AppCore::PaneTreeManager& panes = program.Pipelines()->layoutManager.GetPaneTrees();
    EXPECT_NE(dynamic_cast<AppCore::Sheet*>(panes.GetTUI("BLANK")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::Divider*>(panes.GetTUI("XDivider")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::Divider*>(panes.GetTUI("YDivider")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::Overlay*>(panes.GetTUI("Overlay")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::TabBar*>(panes.GetTUI("TabBar")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::TButtonBar*>(panes.GetTUI("TButtonBar")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::BottomBar*>(panes.GetTUI("BottomBar")), nullptr);
    // The font atlas lives in the pane renderer's texture, which the chart
    // renderer binds as it is; its pixels are not kept beside it.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_TRUE(atlas.IsBuilt());
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    AppCore::TUI_PipelineBase* paneRenderer = program.Pipelines()->layoutManager.GetRenderer();
    AppCore::VUI_PipelineBase* chartRenderer = program.Pipelines()->layoutManager.GetVUIPipeline();
    ASSERT_TRUE(paneRenderer && chartRenderer);
    ASSERT_TRUE(paneRenderer->FontImage().View && paneRenderer->FontImage().Sampler);
    EXPECT_EQ(chartRenderer->FontAtlas.View, paneRenderer->FontImage().View.get());
    EXPECT_EQ(chartRenderer->FontAtlas.Sampler, paneRenderer->FontImage().Sampler.get());
    EXPECT_FALSE(chartRenderer->FontTexture.Image || chartRenderer->FontTexture.Memory) << "no copy of its own";
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub())) {
        EXPECT_EQ(line.find("dividers"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("window chrome panes:", 0), std::string::npos) << line;
    }

    // A project's split reaches both split layouts through the registry's services, clamped.
    program.Hub().SavedSettings.XSplit = 1.5f;
    program.Hub().SavedSettings.YSplit = 0.25f;
    Blocks::SMGR()->Services().SyncDividerLayouts();
    AppCore::PaneTree* x = panes.GetPaneTree("WorkSpace X Split").first;
    AppCore::PaneTree* y = panes.GetPaneTree("WorkSpace Y Split").first;
    EXPECT_EQ(x->nodes[x->nodeIndex.at("SheetA")].widthText, "97.00%");
    EXPECT_EQ(y->nodes[y->nodeIndex.at("SheetB")].heightText, "25.00%");
    EXPECT_FLOAT_EQ(program.Hub().SavedSettings.XSplit, 0.97f);
}

// Runs the program's window and frame loop on this thread while probe runs on
// another; the probe ends the loop when it returns.
void RunWithProbe(Tarvo::Program& program, const std::function<void(AppCore::PipelineManager&)>& probe)
{
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        probe(*pipelines);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits until the loop stops polling (splash screen and start-up poll over)
// and the frames start-up queued have been drawn: no new frame for a
// second and a half, then the loop's poll flag read where it lives, on the
// main thread (the read wakes a frame, so as long again follows). Gives up
// after a bound.
bool WaitForIdleLoop(Tarvo::Program& program, AppCore::PipelineManager& pipelines)
{
    // A pointer resting over a dashboard pane animates the pane's dashed
    // outline, which asks for frames: the pointer goes to the menu tabs'
    // row, away from the new project's dashboard (the pointer left where
    // the display put it lies over the dashboard). The move itself is not
    // waited for: a pointer left there by the test before does not move, and
    // the program sees no motion; the quiet frames below are the event.
    const tarvo::test::frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
    tarvo::test::frames::Xdo("mousemove " + std::to_string(pointer.OriginX() + 5) + " " +
                             std::to_string(pointer.OriginY() + 5));
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + tarvo::test::kHangBound;
    uint64_t lastCount = pipelines.framesDrawn;
    auto lastChange = Clock::now();
    bool pollingOver = false;
    while (Clock::now() < deadline) {
        const uint64_t count = pipelines.framesDrawn;
        if (count != lastCount) {
            lastCount = count;
            lastChange = Clock::now();
        }
        if (count > 0 && Clock::now() - lastChange > std::chrono::milliseconds(1500)) {
            if (pollingOver)
                return true;
            bool polls = true;
            if (!tarvo::test::frames::OnMain(pipelines, [&] { polls = pipelines.pollEvents; }))
                return false;
            pollingOver = !polls;
            lastCount = pipelines.framesDrawn;
            lastChange = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What kept the loop drawing, for the failure's message.
    tarvo::test::frames::OnMain(pipelines, [&] {
        std::string names;
        for (const std::string& name : pipelines.pollers)
            names += " " + name;
        std::printf("still drawing: poll %d, pollers:%s, timed poll %d s, frame requested in %lld ns\n",
                    int(pipelines.pollEvents), names.c_str(), int(pipelines.timedPollSeconds),
                    static_cast<long long>(UILib::UIRequestedFrameInNs()));
    });
    return false;
}

TEST(ProgramIdle, DrawsNothingUntilSomethingAsksForFrames)
{
    Tarvo::Program program;
    StartNew(program);
    bool settled = false;
    uint64_t idleFrames = 0, polledFrames = 0;
    double idleCpu = 0;
    RunWithProbe(program, [&](AppCore::PipelineManager& pipelines) {
        settled = WaitForIdleLoop(program, pipelines);
        if (!settled)
            return;
        const uint64_t frames0 = pipelines.framesDrawn;
        const double cpu0 = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        idleFrames = pipelines.framesDrawn - frames0;
        idleCpu = ProcessCpuSeconds() - cpu0;

        // A poller makes the loop draw without pause until it is cleared:
        // more frames than an idle loop ever draws, however slowly each comes.
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"TestPoller", "true"}});
        glfwPostEmptyEvent();
        const uint64_t frames1 = pipelines.framesDrawn;
        tarvo::test::PollUntil([&] { return pipelines.framesDrawn - frames1 >= 5; }, [] {},
                               std::chrono::milliseconds(20));
        polledFrames = pipelines.framesDrawn - frames1;
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"TestPoller", "false"}});
    });
    ASSERT_TRUE(settled) << "the loop kept polling after start-up";
    std::printf("idle: %llu frames and %.3f s of CPU in 2 s; with a poller: %llu frames\n",
                static_cast<unsigned long long>(idleFrames), idleCpu,
                static_cast<unsigned long long>(polledFrames));
    // A stray window-system event may still wake a frame or two.
    EXPECT_LE(idleFrames, 3u);
    EXPECT_LT(idleCpu, 0.16);
    EXPECT_GE(polledFrames, 5u);
}

// Waits until no frame has been drawn for a second and a half (at most 30 s):
// what a moved pointer set going has settled. Whether it did.
bool QuietFor(AppCore::PipelineManager& pipelines)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    uint64_t lastCount = pipelines.framesDrawn;
    auto lastChange = Clock::now();
    while (Clock::now() < deadline) {
        if (pipelines.framesDrawn != lastCount) {
            lastCount = pipelines.framesDrawn;
            lastChange = Clock::now();
        } else if (Clock::now() - lastChange > std::chrono::milliseconds(1500)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The first screen a new user sees: a new project's empty dashboard "Dash1"
// with the Connect page over it, as the program opens its window, or with
// the page closed. Wherever the pointer rests (over the page, over the
// dashboard, over the menu tabs), nothing is drawn and the program costs
// next to nothing; only moving it draws. Each situation starts a program of
// its own, so the two run side by side.
struct Rest {
    std::string where;
    bool moved = false, quiet = false;
    uint64_t frames = 0;
    double cpu = 0;
    std::string drawing; // what asked for frames, when something did
};
struct FirstScreen {
    bool pageOpen = false, pageClosed = false, dashboardShown = false;
    std::vector<Rest> rests;
};
constexpr double kRestSeconds = 2.0;

// Rests the pointer over the page, beside it over the dashboard and over the
// menu tabs, with the Connect page open or, when closePage, after closing
// it (then in the middle of the dashboard for the page's place).
FirstScreen RestOnTheFirstScreen(bool closePage)
{
    FirstScreen out;
    Tarvo::Program program;
    StartNew(program);
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    if (!pipelines)
        return out;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::PipelineManager& pm = *pipelines;
        frames::WaitFor(pm, [&] { return program.Hub().SplashState == 2 && Blocks::GetPpgIndex("Connect") >= 0; });
        frames::Pointer pointer(pm, program.Window()->GetParameters().Window);
        const auto restAt = [&](const std::string& where, glm::vec2 at) {
            Rest rest;
            rest.where = where;
            rest.moved = pointer.MoveTo(at.x, at.y);
            rest.quiet = QuietFor(pm);
            const uint64_t frames0 = pm.framesDrawn;
            const double cpu0 = ProcessCpuSeconds();
            std::this_thread::sleep_for(std::chrono::duration<double>(kRestSeconds));
            rest.frames = pm.framesDrawn - frames0;
            rest.cpu = ProcessCpuSeconds() - cpu0;
            frames::OnMain(pm, [&] {
                for (const std::string& name : pm.pollers)
                    rest.drawing += " " + name;
                if (UILib::UIRequestedFrameInNs() >= 0)
                    rest.drawing += " a timed frame";
            });
            out.rests.push_back(rest);
        };
        glm::vec2 window{}, pagePos{}, pageSize{};
        frames::OnMain(pm, [&] {
            window = {program.Hub().WindowSize[0], program.Hub().WindowSize[1]};
            const int open = Blocks::GetPpgIndex("Connect");
            out.pageOpen = open >= 0;
            if (out.pageOpen) {
                const Blocks::PropertyPage& page = Blocks::PPGM()->Pages()[size_t(open)];
                pagePos = page.pos;
                pageSize = page.size;
            }
            const AppCore::ChartSheet* dash = AppCore::ChartSheet::GetChartSheetPtr("Dash1", false);
            out.dashboardShown = dash && dash->visibleSlot >= 0;
        });
        // Over the dashboard: halfway between the page's left edge and the window's.
        const glm::vec2 beside(pagePos.x / 2.0f, pagePos.y + pageSize.y / 2.0f);
        const glm::vec2 middle = pagePos + pageSize / 2.0f;
        if (!closePage) {
            restAt("over the Connect page", middle);
            restAt("over the dashboard beside the Connect page", beside);
            restAt("over the menu tabs with the Connect page open", {5.0f, 5.0f});
        } else {
            frames::OnMain(pm, [&] { Blocks::CloseConnectPPG(); });
            frames::WaitFor(pm, [&] { return (out.pageClosed = Blocks::GetPpgIndex("Connect") < 0); });
            restAt("over the dashboard", window / 2.0f);
            restAt("over the menu tabs", {5.0f, 5.0f});
            restAt("over the dashboard again", beside);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    return out;
}

void ExpectRestsDrawNothing(const FirstScreen& screen)
{
    EXPECT_TRUE(screen.pageOpen) << "the program opened the Connect page over the first screen";
    EXPECT_TRUE(screen.dashboardShown) << "the new project shows its dashboard";
    ASSERT_EQ(screen.rests.size(), 3u);
    for (const Rest& rest : screen.rests) {
        std::printf("pointer %s: %llu frames, %.3f s of CPU in %.0f s%s\n", rest.where.c_str(),
                    static_cast<unsigned long long>(rest.frames), rest.cpu, kRestSeconds,
                    rest.drawing.empty() ? "" : ("; drawing for" + rest.drawing).c_str());
        EXPECT_TRUE(rest.moved) << rest.where;
        EXPECT_TRUE(rest.quiet) << rest.where << ": frames kept coming for" << rest.drawing;
        // A stray window-system event may still wake a frame or two.
        EXPECT_LE(rest.frames, 3u) << rest.where << ":" << rest.drawing;
        EXPECT_LT(rest.cpu / kRestSeconds, 0.08) << rest.where;
    }
}

TEST(ProgramIdle, ANewProjectsFirstScreenDrawsNothingWhereverThePointerRestsWithTheConnectPageOpen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    ExpectRestsDrawNothing(RestOnTheFirstScreen(false));
}

TEST(ProgramIdle, ANewProjectsFirstScreenDrawsNothingWhereverThePointerRestsOnceTheConnectPageIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const FirstScreen screen = RestOnTheFirstScreen(true);
    EXPECT_TRUE(screen.pageClosed);
    ExpectRestsDrawNothing(screen);
}

// What the program costs while it waits with a worksheet cell left in edit
// mode (its caret blinks) or a tool tip left on screen: the caret's frames
// come only when it shows or hides, and a standing tip needs none once it has
// shown. Process CPU time over a few seconds, so a loaded machine does not
// make it fail: a busy machine only draws fewer frames.
TEST(ProgramIdle, ACellInEditModeAndAToolTipCostFarLessThanACore)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    StartNew(program);
    const std::string sheet = tarvo::test::frames::NewConnectedWorksheet("Sheet1");
    bool settled = false, editing = false, tipShown = false;
    uint64_t editFrames = 0, tipFrames = 0;
    double editCpu = 0, tipCpu = 0;
    constexpr double kSeconds = 3.0;
    const auto measure = [&](AppCore::PipelineManager& pipelines, uint64_t& frames, double& cpu) {
        const uint64_t frames0 = pipelines.framesDrawn;
        const double cpu0 = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        frames = pipelines.framesDrawn - frames0;
        cpu = ProcessCpuSeconds() - cpu0;
    };
    RunWithProbe(program, [&](AppCore::PipelineManager& pipelines) {
        if (!tarvo::test::frames::WaitForWorkSheet(program, sheet) || !(settled = WaitForIdleLoop(program, pipelines)))
            return;
        // A letter typed on the sheet starts editing its active cell; the
        // pointer then stays still.
        tarvo::test::frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(float(400 - pointer.OriginX()), float(300 - pointer.OriginY()));
        pointer.Type("7", [] { return Blocks::ActiveValue().size(); });
        tarvo::test::frames::OnMain(pipelines, [&] {
            const Blocks::CellInput* input = Blocks::CI();
            editing = input && input->CellIsFocused();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        measure(pipelines, editFrames, editCpu);

        // Escape leaves the cell; a tip then stands under the pointer.
        tarvo::test::frames::Xdo("key Escape");
        tarvo::test::frames::WaitFor(pipelines, [] {
            const Blocks::CellInput* input = Blocks::CI();
            return input && !input->CellIsFocused();
        });
        tarvo::test::frames::OnMain(pipelines, [&] {
            const glm::vec2 at = UILib::GetMousePos();
            if (Blocks::TipManager* tips = Blocks::TIPS())
                tips->SetToolTip("ProgramIdleTip", "A tip left on screen", at,
                                 ImRect(at.x - 50, at.y - 50, at.x + 50, at.y + 50));
        });
        // The tip has shown once its delay is over and it no longer asks
        // for frames.
        tipShown = tarvo::test::frames::WaitFor(pipelines, [&] {
            const Blocks::TipManager* tips = Blocks::TIPS();
            return tips && tips->kind != -1 &&
                   std::find(pipelines.pollers.begin(), pipelines.pollers.end(), "ToolTip") == pipelines.pollers.end();
        });
        measure(pipelines, tipFrames, tipCpu);
    });
    ASSERT_TRUE(settled) << "the loop kept polling after start-up";
    const double rate = 1.0 / AppCore::Window::FramePeriod();
    std::printf("in %.0f s: a cell in edit mode %llu frames, %.3f s of CPU; a tool tip %llu frames, %.3f s of CPU "
                "(display %.0f frames a second)\n",
                kSeconds, static_cast<unsigned long long>(editFrames), editCpu,
                static_cast<unsigned long long>(tipFrames), tipCpu, rate);
    EXPECT_TRUE(editing) << "the typed letter started editing the cell";
    EXPECT_TRUE(tipShown);
    // The caret shows and hides every 0.6 s: about five frames, and a stray
    // window-system event or two.
    EXPECT_LE(editFrames, uint64_t(kSeconds / 0.6) + 4);
    EXPECT_LT(editCpu / kSeconds, 0.25);
    EXPECT_LE(tipFrames, 4u);
    EXPECT_LT(tipCpu / kSeconds, 0.25);
}

// File > New starts the program again on a new project of its own and
// leaves the open one as it is; a program that cannot be started says so.
TEST(Composition, FileNewStartsTheProgramAgainOnANewProject)
{
    const fs::path folder = tarvo::test::ScratchDir("newinstance");
    const fs::path heard = folder / "arguments.txt";
    const fs::path script = folder / "tarvo";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << heard.string() << ".part'\nmv '" << heard.string()
            << ".part' '" << heard.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);

    Tarvo::Program program;
    program.SetInstanceProgram(script.string());
    StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Kept", -1);
    const std::string project = sheets.ProjectFolder();
    {
        tarvo::test::StdoutCapture quiet;
        sheets.OpenNewInstance("");
    }
    ASSERT_TRUE(tarvo::test::PollUntil([&] { return fs::exists(heard); }));
    std::ifstream in(heard);
    std::stringstream words;
    words << in.rdbuf();
    EXPECT_EQ(words.str(), "-new\n");
    EXPECT_EQ(sheets.ProjectFolder(), project);
    EXPECT_NE(sheets.GetWSheetP("Kept"), nullptr);

    program.SetInstanceProgram((folder / "missing").string());
    EXPECT_FALSE(AppCore::StartProgram((folder / "missing").string(), {"missing"}));
    program.Shutdown();
}

TEST(Composition, SaveProjectAsSavesIntoTheFolderTheDialogAnswers)
{
    Tarvo::Program program;
    StartNew(program);
    const fs::path target = tarvo::test::ScratchDir("saveas") / "My Project";
    std::string asked;
    Blocks::SetScriptedFileDialog([&](const Blocks::FileDialogRequest& request) -> std::optional<std::string> {
        asked = request.Kind == Blocks::FileDialogKind::SaveFolder ? "save folder" : "other";
        return target.string();
    });
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Kept", -1);
    bool saved = false;
    {
        tarvo::test::StdoutCapture quiet;
        saved = sheets.SaveProjectUI();
    }
    Blocks::SetScriptedFileDialog(nullptr);
    EXPECT_EQ(asked, "save folder");
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::path(sheets.ProjectFolder()), target);
    EXPECT_TRUE(fs::exists(target / "Settings" / "Settings.ptvo"));
    EXPECT_FALSE(sheets.IsTempProject());
}

TEST(ProgramExit, AWindowCloseRequestShowsTheSaveQuestion)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    StartNew(program);
    const std::string shot = tarvo::test::ShotPath("exit_question.png");
    fs::remove(shot);
    int closeState = -1;
    size_t blue = 0;
    RunWithProbe(program, [&](AppCore::PipelineManager& pipelines) {
        if (!WaitForIdleLoop(program, pipelines))
            return;
        // The window's close button, as the window system would press it.
        TPOOL->PushMainJob([&pipelines] {
            pipelines.RequestClose();
            pipelines.QueueForwardFrames(3);
        });
        glfwPostEmptyEvent();
        tarvo::test::frames::WaitFrames(pipelines, 3);
        tarvo::test::frames::OnMain(pipelines, [&] { closeState = pipelines.closeState; });
        const std::string command = "import -window root '" + shot + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return;
        // The question's blue buttons and icon: nothing else on screen is that blue.
        blue = tarvo::test::PixelsOfColour(shot, 0x228BC5);
    });
    EXPECT_EQ(closeState, 1) << "the question is up and the program still runs";
    EXPECT_GT(blue, 1500u) << "the question's blue buttons are on screen: " << shot;
}


// A data sheet over a stored dataframe of 100,000 rows (some 1,700 of its
// 60-row tiles), shown in the real window: its table is on screen, the
// vertical scroller takes it to the middle rows, and a click on a column
// header selects that column. The pane's benchmarks draw sheets of a
// million and 100 million rows and scroll the latter.
TEST(ProgramDataSheet, ALongDataframeShowsScrollsAndSelects)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string name = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Big", -1);
    Blocks::DataSConfig* config = sheets.GetDSheetP(name);
    ASSERT_NE(config, nullptr);
    constexpr uint64_t rows = 100000;
    FradTestTable table;
    table.Columns = {{"Id", TypeInt, {}, "", 0}, {"Half", TypeBigFloat, {}, "", 0}};
    for (uint64_t r = 0; r < rows; ++r) {
        table.Columns[0].Cells.push_back(std::to_string(r * 7));
        table.Columns[1].Cells.push_back(std::to_string(r) + ".5");
    }
    const FradSource source = table.Write(sheets.DataFolder(), config->FradName.empty() ? name : config->FradName);
    tarvo::test::DescribeStoredTable(*config, source);

    const std::string shot = tarvo::test::ShotPath("data_sheet_million.png");
    const std::string middle = tarvo::test::ShotPath("data_sheet_middle.png");
    AppCore::DataSheet* pane = nullptr;
    long firstRow = -1, middleRow = -1;
    std::vector<AppCore::SDRange> selected;
    size_t labelPixels = 0;
    RunWithProbe(program, [&](AppCore::PipelineManager& pipelines) {
        if (!WaitForIdleLoop(program, pipelines))
            return;
        // Everything below reads and drives the pane on the main thread.
        auto onMain = [&pipelines](const std::function<void()>& work) {
            tarvo::test::frames::OnMain(pipelines, work);
        };
        // The sheet was made before the window had layouts: show it now.
        onMain([&] { Blocks::SMGR()->SelectTabName(name, 0); });
        tarvo::test::frames::WaitFor(pipelines, [&] {
            std::vector<AppCore::DataSheet*> loaded = AppCore::GetLoadedDataSheets();
            pane = loaded.empty() ? nullptr : loaded.front();
            if (pane)
                firstRow = pane->FirstVisibleRow;
            return pane && pane->Linked && pane->CellRect.GetWidth() > 0;
        });
        tarvo::test::frames::WaitFrames(pipelines, 2);
        if (!pane || std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) != 0)
            return;
        labelPixels = tarvo::test::PixelsOfColour(shot, 0xF3F3F3);

        // The vertical scroller's thumb dragged to the middle of its track, as the mouse would.
        float x = 0, top = 0, bottom = 0;
        onMain([&] {
            x = pane->CellRect.Max.x - pane->ScrollBarSize / 2;
            top = pane->CellRect.Min.y + 3;
            bottom = pane->CellRect.Max.y - pane->ScrollBarSize;
        });
        tarvo::test::frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(x, top);
        pointer.Press();
        for (int step = 1; step <= 10; ++step)
            pointer.MoveTo(x, top + (bottom - top) * 0.05f * float(step));
        pointer.Release();
        tarvo::test::frames::WaitFor(pipelines, [&] { return pane->FirstVisibleRow > 0; });
        tarvo::test::frames::WaitFrames(pipelines, 2);
        onMain([&] { middleRow = pane->FirstVisibleRow; });
        if (std::system(("import -window root '" + middle + "' 2>/dev/null").c_str()) != 0)
            std::printf("no screenshot of the middle rows\n");

        // A click on the second column's header.
        float hx = 0, hy = 0;
        onMain([&] {
            hx = float(pane->CellRect.Min.x + pane->ColumnPositions[1] + pane->ColumnWidths[1] / 2);
            hy = pane->SheetRect.Min.y + float(pane->HeaderHeight) / 2;
        });
        pointer.Click(hx, hy);
        tarvo::test::frames::WaitFor(pipelines, [&] { return !pane->ColSelections.empty(); });
        onMain([&] { selected = pane->ColSelections; });
    });
    ASSERT_NE(pane, nullptr) << "the data sheet has its pane";
    EXPECT_EQ(firstRow, 0);
    EXPECT_GT(labelPixels, 2000u) << "header and row labels are on screen: " << shot;
    EXPECT_GT(middleRow, long(rows / 4)) << "the scroller brought rows near the middle: " << middle;
    EXPECT_LT(middleRow, long(3 * rows / 4)) << middle;
    EXPECT_EQ(selected, (std::vector<AppCore::SDRange>{{1, 1}})) << "the header click selected column B";
}

} // namespace
