// A dashboard built with the mouse in the real program: a click on the split
// icon of the two by two preset splits the empty dashboard into four panes,
// a worksheet, a live data sheet, a Venn chart and a map are dragged from the
// tab bar onto them, and each pane shows its sheet live (checked on a
// screenshot). A divider dragged with the mouse is kept when the project is
// saved and opened again: the reopened dashboard has the same sizes and
// sheets and shows the four previews again.
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "app/c_LayoutManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "pages/app/DashboardSamples.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// The four sheets, in the order of the leaves they are dropped on (top left,
// top right, bottom left, bottom right), with the pane type each gets and
// the drawer of its preview.
struct ScenarioDrop {
    const char* sheet;
    const char* type;
    const char* drawer;
};
const ScenarioDrop kScenarioDrops[4] = {{"Cells", "SpreadSheet", "CDR_SpreadSheet"},
                                        {"Orders", "DataFrame", "CDR_DataViewer"},
                                        {"Circles", "Venn", "CDR_Venn"},
                                        {"Map", "Geo2D", "CDR_Geo2D"}};

// A worksheet of numbers, a crosslinked data sheet with a stored table, a
// Venn chart and the sample map, then the dashboard "Dash" (shown last).
void MakeScenarioSheets(Tarvo::Program& program)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(frames::NewConnectedWorksheet("Cells"), "Cells");
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 6; ++column)
            sheets.Tiles().SetCell("Cells", column, row, std::to_string((row + 1) * (column + 3) * 7));
    Blocks::DataSConfig* orders = sheets.GenDataSheet("Orders", "|Crosslink:Base", "Orders");
    ASSERT_NE(orders, nullptr);
    fs::create_directories(sheets.DataFolder());
    tarvo::test::DescribeStoredTable(*orders, tarvo::test::SampleTable().Write(sheets.DataFolder(), "Orders"));

    Blocks::SheetChart charts;
    ChartBase venn;
    venn.Type = "Venn";
    venn.Title = "Circles";
    venn.ColorTheme = {0xFF6262, 0x6D80EB, 0x4592CC, 0xA5EAB4};
    VennData sets;
    sets.Name = "Circles";
    sets.Values = {"={1,0,1,0,1}", "={0,1,0,1,1}", ""};
    sets.Labels = R"(={"Left","Right"})";
    Blocks::ChartSConfig* circles =
        charts.MakeChartSheet("Canvas", venn, std::vector<VennData>{sets}, VennFormat{}, 0, false);
    ASSERT_NE(circles, nullptr);
    ASSERT_TRUE(sheets.RenameSheet(circles->Name, "Circles"));
    ChartBase map;
    map.Type = "Geo2D";
    map.Title = "Map";
    Blocks::ChartSConfig* shapes = charts.MakeChartSheet(
        "Canvas", map, std::vector<Geo2DData>{Blocks::SampleMapData(program.Hub().AppFolder)}, Geo2DFormat{}, 0,
        false);
    ASSERT_NE(shapes, nullptr);
    ASSERT_TRUE(sheets.RenameSheet(shapes->Name, "Map"));
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
}

// A pane's rectangle in the program window's coordinates. Between frames no
// window is current, so the editor's pane rectangles come out in its pane
// window's own space: its place in the program window is added.
ImRect WindowRect(CDR_Dashboard& editor, const AppCore::ChartSheet& pane, int index)
{
    ImRect r = editor.PaneRect(index);
    r.Translate(ImVec2(pane.posX, pane.posY));
    return r;
}

// The leaves of the dashboard in tree order, with their rectangles in the
// program window cut to the pane's window.
struct ScenarioLeaf {
    int index = -1;
    ImRect rect;
};
std::vector<ScenarioLeaf> ScenarioLeaves(CDR_Dashboard& editor, const AppCore::ChartSheet& pane)
{
    std::vector<ScenarioLeaf> out;
    const CLO_Dashboard& dash = *editor.Dashboard();
    for (int i = 1; i < int(dash.PaneNodes.size()); ++i)
        if (dash.PaneNodes[i].Children.empty()) {
            ImRect r = WindowRect(editor, pane, i);
            r.Min.y = std::max(r.Min.y, pane.posY);
            r.Max.y = std::min(r.Max.y, pane.posY + pane.sizeY);
            out.push_back({i, r});
        }
    return out;
}

// How many colours a part of a screenshot has: a pane drawing its sheet shows
// many, an empty one a few.
size_t ColoursIn(const tarvo::test::Shot& shot, const ImRect& r)
{
    std::set<uint32_t> colours;
    for (int y = std::max(0, int(r.Min.y) + 3); y < std::min(shot.height, int(r.Max.y) - 3); ++y)
        for (int x = std::max(0, int(r.Min.x) + 3); x < std::min(shot.width, int(r.Max.x) - 3); ++x)
            colours.insert(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    return colours.size();
}

// The program's window, whatever project it shows ("Tarvo - " and the
// project's name), as a PNG file; false when no such window is found (import
// would otherwise wait for a click on a window).
bool ShootAnyProgramWindow(const std::string& png)
{
    std::string id;
    if (FILE* search = popen("xdotool search --name '^Tarvo - ' 2>/dev/null | head -n 1", "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, search))
            id = line;
        pclose(search);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::system(("import -window " + id + " '" + png + "' 2>/dev/null").c_str()) == 0;
}

AppCore::ChartSheet* ShownDashboard(AppCore::PipelineManager& pipelines)
{
    return dashboard_window::WaitForDashboard(pipelines);
}

CDR_Dashboard* EditorOf(AppCore::ChartSheet* pane)
{
    auto* editor = pane ? dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()) : nullptr;
    return editor && editor->Dashboard() ? editor : nullptr;
}

TEST(DashboardScenarioWindow, AFourPaneDashboardBuiltWithTheMouseKeepsItsDividerWhenReopened)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path copy = tarvo::test::ScratchDir("dash_scenario") / "Project";
    const std::string shot = tarvo::test::ShotPath("dashboard_four_previews.png");
    const std::string reopenedShot = tarvo::test::ShotPath("dashboard_four_previews_reopened.png");
    fs::remove(shot);
    fs::remove(reopenedShot);

    bool shown = false, panelShown = false, split = false, captured = false, saved = false;
    // The map preview's image: drawn, and kept, over five quiet frames.
    uint64_t mapImageDraws[2] = {0, 0}, mapImagesKept[2] = {0, 0};
    auto mapImageCounts = [&](AppCore::PipelineManager& pipelines, int at) {
        if (AppCore::VUI_PipelineBase* charts = pipelines.layoutManager.GetVUIPipeline()) {
            mapImageDraws[at] = charts->Geo2DImageDraws;
            mapImagesKept[at] = charts->Geo2DImagesKept;
        }
    };
    int iconHover = -1;
    size_t panesAfterSplit = 0;
    std::vector<bool> dropped(4, false);
    std::vector<std::string> drawers(4), types(4);
    std::vector<ScenarioLeaf> leaves;
    std::string leftWidth, rightWidth, splitWidth;
    float dividerTo = 0.0f;
    {
        Tarvo::Program program;
        frames::StartNew(program);
        MakeScenarioSheets(program);
        if (HasFatalFailure())
            return;
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            AppCore::ChartSheet* pane = ShownDashboard(*pipelines);
            shown = pane != nullptr;
            if (!shown)
                return program.RequestQuit();
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // The root's middle, where its icon panel is drawn.
            glm::vec2 middle{0, 0};
            frames::OnMain(*pipelines, [&] {
                if (CDR_Dashboard* editor = EditorOf(pane)) {
                    ImRect root = WindowRect(*editor, *pane, 0);
                    root.Max.y = std::min(root.Max.y, pane->posY + pane->sizeY);
                    middle = {(root.Min.x + root.Max.x) / 2.0f, (root.Min.y + root.Max.y) / 2.0f};
                }
            });
            pointer.MoveTo(middle.x, middle.y);
            panelShown = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = EditorOf(pane);
                return editor && editor->IconPanelShown;
            });
            // Preset 3, the two by two grid, is the fourth icon of the panel's first row.
            const float pitch = 19.0f + 4.75f;
            glm::vec2 icon{0, 0};
            frames::OnMain(*pipelines, [&] {
                if (CDR_Dashboard* editor = EditorOf(pane)) {
                    const ImRect root = WindowRect(*editor, *pane, 0);
                    const glm::vec2 centre((root.Min.x + root.Max.x) / 2.0f, (root.Min.y + root.Max.y) / 2.0f);
                    icon = {centre.x - 68.875f + 3.0f * pitch + 9.5f, centre.y - 21.375f + 9.5f};
                }
            });
            if (panelShown) {
                pointer.MoveTo(icon.x, icon.y);
                frames::WaitFrames(*pipelines, 2);
                frames::OnMain(*pipelines, [&] {
                    if (CDR_Dashboard* editor = EditorOf(pane))
                        iconHover = editor->Cmd.HoverType;
                });
                pointer.Press();
                pointer.Release();
                split = frames::WaitFor(*pipelines, [&] {
                    CDR_Dashboard* editor = EditorOf(pane);
                    return editor && editor->Dashboard()->PaneNodes.size() == 7;
                });
            }
            frames::OnMain(*pipelines, [&] {
                if (CDR_Dashboard* editor = EditorOf(pane)) {
                    panesAfterSplit = editor->Dashboard()->PaneNodes.size();
                    leaves = ScenarioLeaves(*editor, *pane);
                    if (panesAfterSplit > 3)
                        splitWidth = editor->Dashboard()->PaneNodes[3].WidthExp;
                }
            });
            if (!split || leaves.size() != 4)
                return program.RequestQuit();
            // Each sheet's tab dragged from the tab bar onto its pane.
            for (size_t k = 0; split && k < 4 && k < leaves.size(); ++k) {
                glm::vec2 tab{0, 0};
                bool found = false;
                frames::OnMain(*pipelines, [&] { found = dashboard_window::TabCentre(kScenarioDrops[k].sheet, tab); });
                if (!found)
                    break;
                const ImRect& target = leaves[k].rect;
                const glm::vec2 to((target.Min.x + target.Max.x) / 2.0f, (target.Min.y + target.Max.y) / 2.0f);
                pointer.MoveTo(tab.x, tab.y);
                pointer.Press();
                for (int step = 1; step <= 6; ++step)
                    pointer.MoveTo(tab.x + (to.x - tab.x) * float(step) / 6.0f,
                                   tab.y + (to.y - tab.y) * float(step) / 6.0f);
                frames::WaitFrames(*pipelines, 3);
                pointer.Release();
                dropped[k] = frames::WaitFor(*pipelines, [&] {
                    CDR_Dashboard* editor = EditorOf(pane);
                    return editor && editor->Dashboard()->PaneNodes[size_t(leaves[k].index)].Sheet ==
                                         kScenarioDrops[k].sheet;
                });
            }
            // The previews are drawn; the mouse rests off the dashboard.
            pointer.MoveTo(5.0f, pane->posY + 5.0f);
            frames::WaitFrames(*pipelines, 20);
            frames::OnMain(*pipelines, [&] { mapImageCounts(*pipelines, 0); });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                mapImageCounts(*pipelines, 1);
                CDR_Dashboard* editor = EditorOf(pane);
                if (!editor)
                    return;
                CLO_Dashboard& dash = *editor->Dashboard();
                for (size_t k = 0; k < 4 && k < leaves.size(); ++k) {
                    types[k] = dash.PaneNodes[size_t(leaves[k].index)].Type;
                    CLO_Dashboard::PreviewData* preview = dash.GetDashPreview(leaves[k].index);
                    drawers[k] = preview && preview->Drawer ? preview->Drawer->TypeName : "";
                }
            });
            captured = tarvo::test::ShootProgramWindow(shot);

            // The top row's divider dragged to a third of the row.
            if (leaves.size() == 4) {
                const ImRect& left = leaves[0].rect;
                const ImRect& right = leaves[1].rect;
                const float y = (left.Min.y + left.Max.y) / 2.0f;
                dividerTo = left.Min.x + (right.Max.x - left.Min.x) / 3.0f;
                pointer.MoveTo(right.Min.x, y);
                pointer.Press();
                for (int step = 1; step <= 4; ++step)
                    pointer.MoveTo(right.Min.x + (dividerTo - right.Min.x) * float(step) / 4.0f, y);
                pointer.Release();
                frames::WaitFrames(*pipelines, 5);
            }
            // The project saved (the dashboard's file is written on a quiet
            // frame after the drag) and kept for the reopening.
            saved = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = EditorOf(pane);
                return editor && !editor->Dashboard()->Modified;
            });
            frames::OnMain(*pipelines, [&] {
                CDR_Dashboard* editor = EditorOf(pane);
                Blocks::SheetManager& sheets = *Blocks::SMGR();
                if (!editor || !sheets.Tiles().SaveTiles() || !sheets.SaveProject()) {
                    saved = false;
                    return;
                }
                leftWidth = editor->Dashboard()->PaneNodes[size_t(leaves[0].index)].WidthExp;
                rightWidth = editor->Dashboard()->PaneNodes[size_t(leaves[1].index)].WidthExp;
                fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive);
            });
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }
    ASSERT_TRUE(shown) << "the dashboard's pane was shown in slot 0";
    EXPECT_TRUE(panelShown) << "the hovered root showed its icon panel";
    EXPECT_EQ(iconHover, int(CDR_Dashboard::ModifyCmd::SplitCmd)) << "the pointer rests on a split icon";
    ASSERT_TRUE(split) << "a click on the two by two icon split the root: " << panesAfterSplit << " panes";
    ASSERT_EQ(leaves.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(kScenarioDrops[k].sheet);
        EXPECT_TRUE(dropped[k]) << "the tab dropped on pane " << leaves[k].index << " was taken";
        EXPECT_EQ(types[k], kScenarioDrops[k].type);
        EXPECT_EQ(drawers[k], kScenarioDrops[k].drawer);
    }
    ASSERT_TRUE(captured) << shot;
    tarvo::test::Shot picture;
    ASSERT_TRUE(picture.Load(shot));
    // The table views and the Venn diagram draw texts, lines and blended fills.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_GT(ColoursIn(picture, leaves[k].rect), 12u)
            << kScenarioDrops[k].sheet << " is drawn in its pane: " << shot;
    const auto inPane = [&](size_t k, uint32_t colour) {
        const ImRect& r = leaves[k].rect;
        return double(tarvo::test::PixelsOfColour(shot, colour, int(r.Min.x), int(r.Min.y), int(r.Max.x), int(r.Max.y), 8)) /
               double(r.GetArea());
    };
    // The Venn circles in their theme's colours, lightened (about 0xFE9494
    // and 0xC1F0CB); the map, drawn on the GPU, shows its grey country over
    // a good part of its pane and the light regions of its top layer on it.
    EXPECT_GT(inPane(2, 0xFE9494), 0.05) << shot;
    EXPECT_GT(inPane(2, 0xC1F0CB), 0.05) << shot;
    EXPECT_GT(inPane(3, 0xA2A2A2), 0.2) << shot;
    EXPECT_GT(inPane(3, 0xEBEBEB), 0.02) << shot;
    // The map was drawn into its own image, which the quiet frames showed
    // again without drawing the map.
    EXPECT_GT(mapImageDraws[0], 0u);
    EXPECT_EQ(mapImageDraws[1], mapImageDraws[0]);
    EXPECT_GE(mapImagesKept[1], mapImagesKept[0] + 5);
    ASSERT_TRUE(saved);
    EXPECT_NE(leftWidth, splitWidth) << "the drag changed the sizes";
    const double share = std::stod(leftWidth);
    EXPECT_NEAR(share, 100.0 / 3.0, 2.0) << leftWidth << " after a drag to " << dividerTo;

    // The saved project opened again.
    bool reopenedShown = false, reopenedCaptured = false;
    std::vector<std::string> sheetsAfter, drawersAfter;
    std::string leftAfter, rightAfter;
    std::vector<ScenarioLeaf> leavesAfter;
    {
        Tarvo::Program program;
        frames::StartNew(program);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        ASSERT_TRUE(sheets.OpenProject(copy.string(), 0));
        sheets.SelectTabName("Dash", -1);
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            AppCore::ChartSheet* pane = ShownDashboard(*pipelines);
            reopenedShown = pane != nullptr;
            if (reopenedShown) {
                frames::WaitFrames(*pipelines, 20);
                frames::OnMain(*pipelines, [&] {
                    CDR_Dashboard* editor = EditorOf(pane);
                    if (!editor)
                        return;
                    CLO_Dashboard& dash = *editor->Dashboard();
                    leavesAfter = ScenarioLeaves(*editor, *pane);
                    for (const ScenarioLeaf& leaf : leavesAfter) {
                        sheetsAfter.push_back(dash.PaneNodes[size_t(leaf.index)].Sheet);
                        CLO_Dashboard::PreviewData* preview = dash.GetDashPreview(leaf.index);
                        drawersAfter.push_back(preview && preview->Drawer ? preview->Drawer->TypeName : "");
                    }
                    if (leavesAfter.size() == 4) {
                        leftAfter = dash.PaneNodes[size_t(leavesAfter[0].index)].WidthExp;
                        rightAfter = dash.PaneNodes[size_t(leavesAfter[1].index)].WidthExp;
                    }
                });
                frames::WaitFrames(*pipelines, 10);
                reopenedCaptured = ShootAnyProgramWindow(reopenedShot);
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }
    ASSERT_TRUE(reopenedShown);
    ASSERT_EQ(leavesAfter.size(), 4u);
    EXPECT_EQ(leftAfter, leftWidth);
    EXPECT_EQ(rightAfter, rightWidth);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sheetsAfter[k], kScenarioDrops[k].sheet);
        EXPECT_EQ(drawersAfter[k], kScenarioDrops[k].drawer);
    }
    // The reopened dashboard draws the divider a third of the way along the top row.
    const ImRect& leftAfterRect = leavesAfter[0].rect;
    const ImRect& rightAfterRect = leavesAfter[1].rect;
    EXPECT_NEAR((rightAfterRect.Min.x - leftAfterRect.Min.x) / (rightAfterRect.Max.x - leftAfterRect.Min.x), 1.0 / 3.0,
                0.02);
    ASSERT_TRUE(reopenedCaptured) << reopenedShot;
}

} // namespace
