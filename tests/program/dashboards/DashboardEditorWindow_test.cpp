// The real program opens a dashboard sheet in the dashboard editor: a split
// into four panes is drawn with its fills, border lines and the selected
// pane's outline (checked on a screenshot), and a divider dragged with the
// mouse is saved in the ".cdash" file and read back by a fresh layout; the
// pane's right-click menu splits it, and Ctrl+Z takes the split back; the
// wheel over a combo widget's open list stays with the list.
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/widgets/UICombo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the dashboard editor in the running program and checks what is drawn, saved, undone and
// zoomed. Each test runs the program's loop on its own thread, while a watcher thread waits for
// the pane of the sheet "Dash", sends mouse input through the X server and touches the editor only
// inside OnMain. The watcher writes its findings to locals that are judged after the join, and it
// has to end in RequestQuit, or Run would not return. Panes are addressed by their index in
// PaneNodes, where 0 is the root and a split adds the new ones behind it.
constexpr uint32_t kEditorFills[4] = {0xE04040, 0x40A040, 0x4060E0, 0xE0C020};

// The steps depend on their order: the screenshot is taken before the drag, because the rectangles
// it is judged by are measured before it, and the layout is saved before the undo steps, so the
// file holds the dragged widths whatever undo and redo do in memory.
TEST(DashboardEditorWindow, FourPanesAreDrawnAndADividerDragIsSaved)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");

    const std::string shot = tarvo::test::ShotPath("dashboard_editor.png");
    fs::remove(shot);
    bool shown = false, captured = false;
    std::string drawerType, chartFile;
    std::vector<ImRect> leaves;
    ImRect selected;
    float dividerX = 0.0f;
    // Starts as true, so the check after the run passes only if the watcher really read the
    // editor's state after the release.
    bool dragging = true;
    std::string leftWidth, rightWidth;
    std::string splitWidth, undoneDragWidth, redoneWidth;
    size_t undoneSplitPanes = 0, redonePanes = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        // The lookup gives null until the sheet is in slot 0, linked and larger than 100 each way;
        // before that there is no settled layout to measure.
        AppCore::ChartSheet* pane = tarvo::test::frames::WaitForPane(*pipelines, [&]() -> AppCore::ChartSheet* {
            AppCore::ChartSheet* sheet = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
            const bool ready = sheet && sheet->visibleSlot == 0 && sheet->Linked && sheet->sizeX > 100 && sheet->sizeY > 100;
            return ready ? sheet : nullptr;
        });
        shown = pane != nullptr;
        if (shown)
            tarvo::test::frames::OnMain(*pipelines, [&] {
                drawerType = pane->Drawer ? pane->Drawer->TypeName : "";
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                // Leaving here keeps the list of leaves empty, which skips the screenshot and the
                // drag and is reported by the check for four leaves.
                if (!editor || !editor->Dashboard())
                    return;
                CLO_Dashboard& dash = *editor->Dashboard();
                chartFile = dash.ChartFile;
                // This kind of split gives seven nodes in all: the root at 0, two panes at 1 and
                // 2, and the four leaves at 3 to 6.
                editor->SplitPane(0, 3);
                // Leaves 3 .. 6: top left, top right, bottom left, bottom right.
                for (int i = 0; i < 4; ++i)
                    dash.PaneNodes[3 + i].Color = static_cast<int32_t>(kEditorFills[i]);
                // Index 4 is the top right leaf, the same one as leaves[1], whose rectangle is
                // kept below for the outline check.
                dash.SelectedPane = 4;
                dash.DashData.BorderSize = 4.0f;
                // Pane space is local to the pane's window at posX, posY.
                for (int i = 0; i < 4; ++i) {
                    const DPaneNode& leaf = dash.PaneNodes[3 + i];
                    // A leaf's place is held in content units as a corner and a size; it is turned
                    // into two corners, then into pane space, and last moved by the pane's
                    // position to give window coordinates.
                    ImRect r = editor->ContentToPaneSpace(ImRect(float(leaf.X), float(leaf.Y), float(leaf.X + leaf.W),
                                                                 float(leaf.Y + leaf.H)));
                    r.Translate(ImVec2(pane->posX, pane->posY));
                    // The canvas is framed into the pane; what lies below it is cut off.
                    r.Max.y = std::min(r.Max.y, pane->posY + pane->sizeY);
                    leaves.push_back(r);
                }
                selected = leaves[1];
                // Kept as the width that one undo has to bring back after the drag.
                splitWidth = dash.PaneNodes[3].WidthExp;
            });
        // The colours, selection and border were only set in memory; three more frames get them
        // drawn before the shot.
        if (!leaves.empty() && tarvo::test::frames::WaitFrames(*pipelines, 3))
            captured = tarvo::test::ShootProgramWindow(shot);
        // Drag the top row's divider with the mouse to a third of the row, then save.
        if (!leaves.empty()) {
            const ImRect& left = leaves[0];
            const int x0 = int(left.Max.x), y0 = int((left.Min.y + left.Max.y) / 2);
            // With the left leaf from 100 to 400 and the right one ending at 700, the row is 600
            // wide and the divider goes from 400 to 100 + 200 = 300.
            const int x1 = int(left.Min.x + (leaves[1].Max.x - left.Min.x) / 3.0f);
            // The shell puts in the id of the first window whose title matches, so the mouse
            // coordinates count from that window's corner and not from the screen's.
            const std::string window = "\"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\"";
            // Waiting three frames after each event lets the program handle a press, a move and a
            // release in separate frames, as in a drag made by hand.
            auto mouse = [&](const std::string& what) {
                tarvo::test::frames::Xdo(what);
                tarvo::test::frames::WaitFrames(*pipelines, 3);
            };
            mouse("mousemove --window " + window + " " + std::to_string(x0) + " " + std::to_string(y0));
            mouse("mousedown 1");
            // The way is cut into quarters: from 400 to 300 the pointer stops at 375, 350, 325 and
            // 300. The last step lands exactly on x1, as the product is divided by 4 only after
            // the multiplication.
            for (int step = 1; step <= 4; ++step)
                mouse("mousemove --window " + window + " " + std::to_string(x0 + (x1 - x0) * step / 4) + " " +
                      std::to_string(y0));
            mouse("mouseup 1");
            tarvo::test::frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                CLO_Dashboard& dash = *editor->Dashboard();
                dragging = editor->Dragging;
                // Saving comes before the undo calls below, which change the same dashboard in
                // memory.
                dash.SaveChart(true);
                leftWidth = dash.PaneNodes[3].WidthExp;
                rightWidth = dash.PaneNodes[4].WidthExp;
                dividerX = float(x1);
                // The drag and the split are one undo step each.
                AppCore::UndoManager& undo = pipelines->undoManager;
                undo.Undo();
                // The size is checked first, because an undo that took back the split as well
                // would leave no pane 3 to read.
                undoneDragWidth = dash.PaneNodes.size() > 3 ? dash.PaneNodes[3].WidthExp : "";
                undo.Undo();
                undoneSplitPanes = dash.PaneNodes.size();
                // The redos run in the order the steps were made: the first brings back the split,
                // the second the dragged width. The pane count goes from 7 to 1 and back to 7.
                undo.Redo();
                undo.Redo();
                redonePanes = dash.PaneNodes.size();
                redoneWidth = dash.PaneNodes.size() > 3 ? dash.PaneNodes[3].WidthExp : "";
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the dashboard's pane was shown in slot 0";
    EXPECT_EQ(drawerType, "CDR_Dashboard") << "the composition root's pairs make the editor";
    // The loop and the checks below index the leaves directly, so a shorter list has to stop the
    // test here.
    ASSERT_EQ(leaves.size(), 4u);
    ASSERT_TRUE(captured) << shot;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ImRect& r = leaves[i];
        // These are window coordinates with no screen offset added, as the shot is of the
        // program's window. A leaf of 400 by 300 has 120000 pixels, of which more than 96000 must
        // have the fill; the rest leaves room for what is drawn on top of it.
        const size_t inside = tarvo::test::PixelsOfColour(shot, kEditorFills[i], int(r.Min.x), int(r.Min.y),
                                                          int(r.Max.x), int(r.Max.y), 6);
        EXPECT_GT(inside, static_cast<size_t>(r.GetArea() * 0.8)) << "the pane's fill covers " << r.Min.x << "," << r.Min.y << " - " << r.Max.x << "," << r.Max.y
            << ": " << shot;
    }
    // The border line between the left and right panes of the bottom row.
    const ImRect& left = leaves[2];
    // The strip is 4 pixels wide around the shared edge and stops 10 short of both ends, away from
    // the corners. For a pane 300 high it holds 1120 pixels, and more than 150 have to be the
    // border's grey.
    const size_t border = tarvo::test::PixelsOfColour(shot, 0xCDCDCD, int(left.Max.x) - 2, int(left.Min.y) + 10,
                                                      int(left.Max.x) + 2, int(left.Max.y) - 10, 6);
    EXPECT_GT(border, static_cast<size_t>(left.GetHeight() * 0.5f)) << shot;
    // The selected pane's outline runs along its top edge.
    const size_t outline = tarvo::test::PixelsOfColour(shot, CDR_Dashboard::kSelectionColor, int(selected.Min.x) + 10,
                                                       int(selected.Min.y) - 2, int(selected.Max.x) - 10,
                                                       int(selected.Min.y) + 3, 6);
    EXPECT_GT(outline, static_cast<size_t>(selected.GetWidth() * 0.5f)) << shot;

    // The drag was saved: a fresh layout reads the new widths back.
    ASSERT_FALSE(chartFile.empty());
    ASSERT_TRUE(fs::exists(chartFile)) << chartFile;
    EXPECT_FALSE(dragging) << "the release ended the drag";
    // The width is text whose leading number is a share in percent: a third of the row is 33.33,
    // and one percent either way covers the rounding of the mouse position to whole pixels.
    EXPECT_NEAR(std::stod(leftWidth), 100.0 / 3.0, 1.0) << leftWidth << " after a drag to " << dividerX;
    EXPECT_EQ(undoneDragWidth, splitWidth) << "one undo takes back the whole drag";
    EXPECT_EQ(undoneSplitPanes, 1u) << "the next takes back the split";
    EXPECT_EQ(redonePanes, 7u);
    EXPECT_EQ(redoneWidth, leftWidth) << "redo puts the split and the drag back";
    // A second dashboard object is built by hand and pointed at the saved file before Init, so the
    // widths are compared after a trip through the file and not with the editor's own panes.
    Blocks::ChartSConfig config;
    config.Name = "Dash";
    config.Category = "Canvas";
    config.Type = "Dashboard";
    CLO_Dashboard reopened(&config, 0);
    reopened.ChartFile = chartFile;
    reopened.Init();
    ASSERT_EQ(reopened.PaneNodes.size(), 7u);
    EXPECT_EQ(reopened.PaneNodes[3].WidthExp, leftWidth);
    EXPECT_EQ(reopened.PaneNodes[4].WidthExp, rightWidth);
    EXPECT_EQ(reopened.PaneNodes[5].Name, "BotLeftPane_4");
    EXPECT_EQ(reopened.NextPaneNumber, 6u);
}

// The menu is read from the editor's list of entries after a real right click. The split is then
// made by a direct call, so the undo count does not depend on hitting a menu item.
TEST(DashboardEditorWindow, TheHoveredRootsMenuOffersNoSplitAndASplitIsOneUndoStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false;
    size_t split = 0, undone = 0;
    std::vector<std::string> menu;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::ChartSheet* pane = frames::WaitForPane(*pipelines, [&]() -> AppCore::ChartSheet* {
            AppCore::ChartSheet* sheet = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
            const bool ready = sheet && sheet->visibleSlot == 0 && sheet->Linked && sheet->sizeX > 100 && sheet->sizeY > 100;
            return ready ? sheet : nullptr;
        });
        shown = pane != nullptr;
        if (shown) {
            int x = 0, y = 0;
            frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                if (!editor)
                    return;
                // The root's rectangle is read on the main thread, between frames, and turned into
                // whole pixels for the mouse command.
                const ImRect root = editor->PaneRect(0);
                x = int((root.Min.x + root.Max.x) / 2);
                y = int((root.Min.y + root.Max.y) / 2);
            });
            const std::string window = "\"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\"";
            auto xdo = [&](const std::string& what) {
                frames::Xdo(what);
                frames::WaitFrames(*pipelines, 3);
            };
            auto at = [&](int px, int py) {
                return "mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py);
            };
            // The hovered root carries the icon panel, so its menu has no split.
            xdo(at(x, y + 120));
            // Press and release are sent apart, each followed by three frames, so the program sees
            // the button held before it is let go.
            xdo("mousedown 3");
            xdo("mouseup 3");
            frames::OnMain(*pipelines, [&] {
                // The entries are copied only while the icon panel is shown. An empty menu after
                // the run therefore means that the pointer did not bring the panel up, or that the
                // list had nothing in it.
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                if (editor && editor->IconPanelShown)
                    menu = editor->ContextMenuEntries(0);
            });
            frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                if (!editor || !editor->Dashboard())
                    return;
                // A split is one undo step.
                editor->SplitPane(0, 4);
                split = editor->Dashboard()->PaneNodes.size();
                pipelines->undoManager.Undo();
                undone = editor->Dashboard()->PaneNodes.size();
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(menu.empty()) << "the icon panel was shown on the hovered root";
    // An empty list would pass this count too, which is why the check above it asks for a menu
    // with entries.
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "Split Vertical"), 0);
    EXPECT_EQ(split, 3u) << "the split made two panes under the root";
    EXPECT_EQ(undone, 1u) << "one undo took the split back";
}

// A dashboard saved and opened again from the running window (as Save
// Project and Open Project do once their folder is picked) is drawn where it
// was: the canvas keeps its place and size in the pane, framed as it was
// made or zoomed with the wheel, and opened in the same window or by the
// next start of the program.
TEST(DashboardEditorWindow, AReopenedDashboardIsDrawnWhereItWasBeforeTheSave)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // The first case keeps the zoom the program chose; the other two change it and differ only in
    // which program instance opens the copy.
    const struct {
        const char* name;
        int wheelSteps;
        bool atNextStart;
    } cases[] = {{"framed as made", 0, false},
                 {"zoomed with the wheel", 2, false},
                 {"zoomed, opened by the next start", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int wheelSteps = c.wheelSteps;
        const fs::path scratch = tarvo::test::ScratchDir("dash_reopen_place");
        const fs::path saved = scratch / "Saved", copy = scratch / "Copy";
        Tarvo::Program program;
        tarvo::test::frames::StartNew(program);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
                  "Dash");
        tarvo::test::frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);

        struct Place {
            bool shown = false;
            ImRect canvas;
            float zoom = 0;
        };
        // The pane is looked up by name at each call, so after a project is opened the caller gets
        // the sheet shown now and not a pointer from before. The cast in the condition also waits
        // until the dashboard editor is the pane's drawer.
        const auto shownDash = [&]() -> AppCore::ChartSheet* {
            return tarvo::test::frames::WaitForPane(*pipelines, [&]() -> AppCore::ChartSheet* {
                AppCore::ChartSheet* sheet = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
                const bool ready = sheet && sheet->visibleSlot == 0 && sheet->Linked && sheet->sizeX > 100 &&
                                   sheet->sizeY > 100 && dynamic_cast<CDR_Dashboard*>(sheet->Drawer.get());
                return ready ? sheet : nullptr;
            });
        };
        // This has to be called from a watcher thread: it waits for frames, and on the main thread
        // it would hold up the loop that draws them. A null pane gives a Place with shown false,
        // which the checks after the run report.
        const auto place = [&](AppCore::ChartSheet* pane) {
            Place at;
            if (!pane)
                return at;
            tarvo::test::frames::WaitFrames(*pipelines, 10);
            tarvo::test::frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                if (!editor)
                    return;
                at.shown = true;
                // In window coordinates: the pane's corner and the canvas in the pane.
                const ImRect inPane = editor->ContentToPaneSpace(editor->ContentBB);
                const glm::vec2 corner{editor->PaneX, editor->PaneY};
                at.canvas = ImRect(inPane.Min.x + corner.x, inPane.Min.y + corner.y, inPane.Max.x + corner.x,
                                   inPane.Max.y + corner.y);
                at.zoom = editor->Zoom;
            });
            return at;
        };
        Place framed, before, after;
        bool moved = false, reopened = false;
        std::thread watcher([&] {
            AppCore::ChartSheet* pane = shownDash();
            // Measured before the wheel is used, to give the point to zoom at and the zoom value
            // to compare with.
            framed = place(pane);
            if (framed.shown && wheelSteps > 0) {
                tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
                pointer.MoveTo(framed.canvas.GetCenter().x, framed.canvas.GetCenter().y);
                // Button 4 is the wheel turned up in X11, one click for each step.
                for (int k = 0; k < wheelSteps; ++k)
                    tarvo::test::frames::Xdo("click 4");
                // This ends at the first change of zoom; the ten frames that place waits next give
                // the remaining step time to arrive before the canvas is measured.
                tarvo::test::frames::WaitFor(*pipelines, [&] {
                    auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                    return editor && editor->Zoom != framed.zoom;
                });
            }
            before = place(pane);
            if (before.shown) {
                tarvo::test::frames::OnMain(*pipelines, [&] {
                    // The save runs only if the move to the new folder worked, and one flag stands
                    // for both.
                    moved = sheets.MoveProject(saved.string()) && sheets.SaveProjectToDisk();
                });
                // With an error code the copy does not throw; an exception leaving this thread
                // would end the whole test process. Without an overwrite option the copy also
                // fails on a file that is already there, so the target must not hold an earlier
                // project.
                std::error_code ec;
                if (moved)
                    fs::copy(saved, copy, fs::copy_options::recursive, ec);
                if (!c.atNextStart) {
                    tarvo::test::frames::OnMain(*pipelines, [&] {
                        // The copy is opened, not the folder just saved to, so the dashboard comes
                        // from files under another path.
                        reopened = !ec && sheets.OpenProject(copy.string(), 0);
                        if (reopened)
                            sheets.SelectTabName("Dash", -1);
                    });
                    // Measured outside OnMain, because both calls wait for the main thread to go
                    // on drawing.
                    if (reopened)
                        after = place(shownDash());
                }
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        // The second program starts only after the first one's loop has ended and its watcher is
        // joined. It opens the project before its window, as a start with a saved project does not
        // pass through the first window's state.
        if (c.atNextStart && moved) {
            Tarvo::Program next;
            tarvo::test::frames::StartNew(next);
            Blocks::SheetManager& nextSheets = *Blocks::SMGR();
            reopened = nextSheets.OpenProject(copy.string(), 0);
            nextSheets.SelectTabName("Dash", -1);
            tarvo::test::frames::OpenWindowWithoutConnectPage(next);
            // The two lambdas above hold this pointer by reference, so giving it a new value makes
            // them wait on the second program; with the old value they would wait for frames of a
            // loop that has ended.
            pipelines = next.Pipelines();
            ASSERT_NE(pipelines, nullptr);
            // If the project did not open there is nothing to measure, and the thread only asks
            // the program to quit.
            std::thread again([&] {
                if (reopened)
                    after = place(shownDash());
                next.RequestQuit();
            });
            next.Run();
            again.join();
        }
        ASSERT_TRUE(before.shown);
        // Without a real change of zoom, the wheel cases would repeat the first one and prove
        // nothing more.
        if (wheelSteps > 0)
            ASSERT_NE(before.zoom, framed.zoom) << "the wheel zoomed the dashboard";
        ASSERT_TRUE(moved) << "the project was saved to " << saved;
        ASSERT_TRUE(reopened) << "the saved copy opened";
        ASSERT_TRUE(after.shown) << "the reopened dashboard is shown";
        // Each edge may differ by up to one pixel: 210.4 against 211.2 passes, 210 against 211.5
        // does not. Comparing all four edges covers the size as well as the place.
        const auto near = [](const ImRect& a, const ImRect& b) {
            return std::abs(a.Min.x - b.Min.x) <= 1 && std::abs(a.Min.y - b.Min.y) <= 1 &&
                   std::abs(a.Max.x - b.Max.x) <= 1 && std::abs(a.Max.y - b.Max.y) <= 1;
        };
        EXPECT_TRUE(near(after.canvas, before.canvas))
            << "before " << before.canvas.Min.x << "," << before.canvas.Min.y << " " << before.canvas.Max.x << ","
            << before.canvas.Max.y << "; reopened " << after.canvas.Min.x << "," << after.canvas.Min.y << " "
            << after.canvas.Max.x << "," << after.canvas.Max.y;
    }
}

// A combo widget's list opened over the pane below it keeps the wheel: while
// the pointer is on the list, the wheel does not zoom the dashboard under it
// (which closed the list), and away from the list it zooms the dashboard.
TEST(DashboardEditorWindow, TheWheelOverAnOpenComboListLeavesTheDashboardsZoom)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    ASSERT_TRUE(dashboard_window::StartWithDashboard(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();
    namespace frames = tarvo::test::frames;
    const auto editorOf = [](AppCore::ChartSheet* pane) { return dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()); };
    // Pane 1 exists only after the split, and its card and widget only after the settings are
    // applied, so each step is checked and a missing one gives null. The combo is looked up afresh
    // at each use instead of being kept between frames.
    const auto comboOf = [](CDR_Dashboard& editor) -> WidgetCombo* {
        const CLO_Dashboard* dash = editor.Dashboard();
        if (!dash || dash->PaneNodes.size() < 2 || !dash->PaneNodes[1].Card)
            return nullptr;
        auto* card = dynamic_cast<WidgetCard*>(dash->PaneNodes[1].Card.get());
        return card ? dynamic_cast<WidgetCombo*>(card->Widget.get()) : nullptr;
    };
    bool shown = false, opened = false, openAfterWheel = false, zoomedAway = false;
    float zoomBefore = 0.0f, zoomOverList = 0.0f;
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        shown = pane != nullptr;
        if (!shown) {
            program.RequestQuit();
            return;
        }
        // Two rows; the upper one a combo of seven items whose list reaches into the lower one.
        frames::OnMain(*pipelines, [&] {
            CDR_Dashboard* editor = editorOf(pane);
            if (!editor)
                return;
            // This split gives two rows, with the upper one at index 1, the pane that comboOf
            // looks at.
            editor->SplitPane(0, 0);
            WidgetData data;
            data.SheetName = "Dash";
            data.Type = "Combo - Set Filters";
            data.Label = "Region";
            data.Grid = {{"North"}, {"South"}, {"East"}, {"West"}, {"Hills"}, {"Coast"}, {"Plain"}};
            DPaneNode& node = editor->Dashboard()->PaneNodes[1];
            node.SetType("Widget");
            // The settings go in as a byte stream, and SyncCard follows so that the card is
            // brought in line with them.
            node.Stream = data.ToByteStream();
            node.SyncCard();
        });
        // The card has to be drawn with its new widget before the box is asked for.
        frames::WaitFrames(*pipelines, 5);
        ImRect box;
        frames::OnMain(*pipelines, [&] {
            if (CDR_Dashboard* editor = editorOf(pane); editor && comboOf(*editor))
                box = comboOf(*editor)->BoxRect;
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // A box that was never found has zero width; the click is then skipped and opened stays
        // false, which stops the test after the run.
        if (box.GetWidth() > 0.0f && pointer.Click(box.GetCenter().x, box.GetCenter().y))
            opened = frames::WaitFor(*pipelines, [&] {
                CDR_Dashboard* editor = editorOf(pane);
                return editor && comboOf(*editor) && comboOf(*editor)->ListOpen;
            });
        if (opened) {
            ImRect list;
            frames::OnMain(*pipelines, [&] {
                // The zoom is noted with the list already open, so a change made by the opening
                // click would not be blamed on the wheel.
                list = UILib::UIGetComboRect();
                zoomBefore = editorOf(pane)->Zoom;
            });
            // Ten pixels above the list's lower end the pointer is over the part that hangs across
            // the lower pane: for a list ending at 480 that is y 470, and the later point outside
            // it is y 520.
            pointer.MoveTo(list.GetCenter().x, list.Max.y - 10.0f);
            for (int k = 0; k < 3; ++k)
                frames::Xdo("click 4");
            // A fixed number of frames is waited for, since the wanted result is that nothing
            // changes and there is no event to wait for.
            frames::WaitFrames(*pipelines, 6);
            frames::OnMain(*pipelines, [&] {
                CDR_Dashboard* editor = editorOf(pane);
                zoomOverList = editor->Zoom;
                openAfterWheel = comboOf(*editor) && comboOf(*editor)->ListOpen;
            });
            // Below the list the wheel is the dashboard's again.
            pointer.MoveTo(list.GetCenter().x, list.Max.y + 40.0f);
            for (int k = 0; k < 3; ++k)
                frames::Xdo("click 4");
            // Here a change is expected, so the wait ends as soon as the zoom differs. It also
            // shows that the wheel events reach the program, without which the unchanged zoom over
            // the list would mean little.
            zoomedAway = frames::WaitFor(*pipelines, [&] { return editorOf(pane)->Zoom != zoomBefore; });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(opened) << "a click on the box opened its list";
    // The zoom and the open list are checked apart, so a failure tells whether the dashboard took
    // the wheel or only the list was lost.
    EXPECT_FLOAT_EQ(zoomOverList, zoomBefore) << "the wheel over the list zoomed the dashboard";
    EXPECT_TRUE(openAfterWheel) << "the list closed under the wheel";
    EXPECT_TRUE(zoomedAway) << "the wheel away from the list zooms the dashboard";
}


} // namespace
