// The real program opens "Tick Bounds Data" from a revealing line chart's
// key-frame editor (Enter on a selected bound key); an upper bound entered in the
// page is stored in the chart's key frame, and deleting the chart sheet
// closes the page with its drawer. A key frame dragged along its track with
// the pointer is one undo step: Ctrl+Z and Ctrl+Y give back the chart file's
// exact bytes before and after the drag. With the chart's own small top
// padding the editor's panel, its row labels and the exit button stay inside
// the pane, above the plot.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "charts/line/CDR_LinePlot.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/records/SheetChart.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/TickKeyFramePages.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

std::string TickWindowFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A revealing line chart over Sheet1!A1:A8 whose values rise and fall, so it
// has several key frames, shown in the program's first pane.
std::string MakeTickWindowChart(float topPadding = 260)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row)
        tiles.SetCell("Sheet1", 0, row, std::to_string(10 + row * (row % 3 ? 7 : -3)));
    ChartBase details("LinePlot", "Reveal");
    details.Animation.Style = "Dynamic Reveal";
    details.Layout.TPadding = topPadding;
    LinePlotData series;
    series.Name = "Values";
    series.Values = "=Sheet1!A1:A8";
    series.Line = {0x3366CC, 3.0f, 1.0f};
    Blocks::ChartSConfig* config =
        Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<LinePlotData>{series}, LinePlotFormat(), 0, true);
    return config ? config->Name : std::string();
}

class TickKeyFrameWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        WorksheetChartWindow::SetUp();
        if (SetUpStopped())
            return;
        chart = MakeTickWindowChart();
        ASSERT_FALSE(chart.empty());
    }
    std::string chart;
};

TEST_F(TickKeyFrameWindow, EnterOnABoundKeyOpensItsPageWhoseEditIsStored)
{
    const std::string shot = tarvo::test::ShotPath("tickboundspage.png");
    fs::remove(shot);

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, opened = false, stored = false, shotTaken = false, closed = false;
    double keyTime = -1;
    std::vector<double> savedBounds;
    ImRect pageRect;
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        CLO_LinePlot* line = nullptr;
        if (shown)
            frames::OnMain(*pipelines, [&] {
                line = dynamic_cast<CLO_LinePlot*>(pane->Layout.get());
                auto* drawer = dynamic_cast<CDR_LinePlot*>(pane->Drawer.get());
                if (!line || !drawer || line->KF_BoundY.FrameCount < 2)
                    return;
                // Halfway through the reveal with the editor on and the
                // second bound key selected, as a press on its handle leaves it.
                line->AnimProgress = 0.5f;
                drawer->EditKeyFrames = 1;
                drawer->EditBoundUpper = 1;
                drawer->KeyFocus = true;
                keyTime = line->KF_BoundY.FrameTimes[1];
            });
        if (keyTime >= 0) {
            frames::WaitFrames(*pipelines, 3);
            opened = pointer.Shortcut({"Return"}, [] { return Blocks::GetPpgIndex("Tick Bounds Data") >= 0; });
        }
        if (opened) {
            frames::WaitFrames(*pipelines, 3);
            Blocks::TickBoundsDataPPGData* d = nullptr;
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Tick Bounds Data"))];
                d = static_cast<Blocks::TickBoundsDataPPGData*>(page.dataStack.back());
                pageRect = ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
            });
            // The upper bound edited and left, as typing "99" and Return leave it.
            frames::OnMain(*pipelines, [&] {
                d->UpperBoundText = "99";
                d->UpperBoundInput.hadFocus = true;
            });
            stored = frames::WaitFor(*pipelines, [&] {
                for (const std::vector<double>& frame : line->Format.KF_DataBoundY)
                    if (frame.size() == 2 && frame[1] == 99)
                        return true;
                return false;
            });
            frames::WaitFrames(*pipelines, 3);
            shotTaken = tarvo::test::ShootProgramWindow(shot);
            frames::OnMain(*pipelines, [&] {
                // The key's time, rounded to its whole frame number.
                const double frame = 1.0 / double(std::max<uint64_t>(line->Details.Animation.Frames, 1));
                for (size_t k = 0; k < line->KF_BoundY.FrameCount; ++k)
                    if (std::abs(line->KF_BoundY.FrameTimes[k] - keyTime) <= frame)
                        savedBounds = line->KF_BoundY.FrameData[k];
            });
            // The chart sheet goes, and its drawer with it: the page closes.
            frames::OnMain(*pipelines, [&] { Blocks::SMGR()->DeleteSheet(chart, false); });
            closed = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Tick Bounds Data") < 0; });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the chart pane was shown";
    ASSERT_GE(keyTime, 0) << "the revealing chart has several bound key frames";
    ASSERT_TRUE(opened) << "Enter on the selected bound key opens its page";
    EXPECT_TRUE(stored) << "the typed upper bound is stored in the chart's key frames";
    ASSERT_EQ(savedBounds.size(), 2u) << "the key frame keeps its time";
    EXPECT_EQ(savedBounds[1], 99);
    ASSERT_TRUE(shotTaken);
    // The page's labels in 0x7AAECE and its button's border in 0x228BC5.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x7AAECE, int(pageRect.Min.x), int(pageRect.Min.y),
                                          int(pageRect.Max.x), int(pageRect.Max.y), 30),
              20u)
        << shot;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x228BC5, int(pageRect.Min.x), int(pageRect.Min.y),
                                          int(pageRect.Max.x), int(pageRect.Max.y), 30),
              100u)
        << shot;
    EXPECT_TRUE(closed) << "deleting the chart sheet closes the page";
}

TEST_F(TickKeyFrameWindow, AKeyDraggedAlongItsTrackIsOneExactUndoStep)
{
    const std::string shot = tarvo::test::ShotPath("tickkeydrag.png");
    fs::remove(shot);

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, editing = false, dragged = false, undone = false, redone = false, shotTaken = false;
    std::string path, before, after, afterUndo, afterRedo;
    size_t stepsAfterDrag = 0;
    std::vector<double> timesBefore, timesAfter, timesUndone, timesRedone;
    glm::vec2 from{0, 0}, to{0, 0};
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        CLO_LinePlot* line = nullptr;
        auto xTimes = [&] {
            line = pane ? dynamic_cast<CLO_LinePlot*>(pane->Layout.get()) : nullptr;
            return line ? line->KF_TickX.FrameTimes : std::vector<double>();
        };
        if (shown)
            frames::OnMain(*pipelines, [&] {
                line = dynamic_cast<CLO_LinePlot*>(pane->Layout.get());
                auto* drawer = dynamic_cast<CDR_LinePlot*>(pane->Drawer.get());
                if (!line || !drawer || line->KF_TickX.FrameCount < 1)
                    return;
                // The whole reveal on the track, the editor on.
                line->AnimProgress = 1.0f;
                drawer->EditKeyFrames = 1;
                editing = true;
            });
        if (editing && frames::WaitFrames(*pipelines, 4))
            frames::OnMain(*pipelines, [&] {
                auto* drawer = dynamic_cast<CDR_LinePlot*>(pane->Drawer.get());
                const ImRect data = drawer->DataBBGlobal;
                const double t = line->KF_TickX.FrameTimes[0];
                from = {float(data.Min.x + t * data.GetWidth()), drawer->PlotBBGlobal.Min.y - 136 + 60};
                // 40 pixels along the track, away from the end it is nearer.
                to = from + glm::vec2(from.x - 40 > data.Min.x + 5 ? -40.0f : 40.0f, 0.0f);
                path = line->ChartFile;
                before = TickWindowFileBytes(path);
                timesBefore = line->KF_TickX.FrameTimes;
                pipelines->undoManager.Clear();
            });
        if (editing && !path.empty()) {
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.MoveTo(from.x, from.y);
            frames::WaitFrames(*pipelines, 2);
            pointer.Press();
            for (int i = 1; i <= 4; ++i)
                pointer.MoveTo(from.x + (to.x - from.x) * float(i) / 4, from.y);
            frames::WaitFrames(*pipelines, 2);
            pointer.Release();
            // The pane saves the moved key at its next quiet frame.
            dragged = frames::WaitFor(*pipelines, [&] {
                return !pane->IsModified() && TickWindowFileBytes(path) != before && pipelines->undoManager.Size() > 0;
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                stepsAfterDrag = pipelines->undoManager.Size();
                after = TickWindowFileBytes(path);
                timesAfter = xTimes();
            });
            shotTaken = tarvo::test::ShootProgramWindow(shot);
            // The pointer leaves the track, so the editor takes no key press.
            pointer.MoveTo(from.x, from.y + 200);
            undone = pointer.Shortcut({"ctrl", "z"}, [&] { return TickWindowFileBytes(path) == before; });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                afterUndo = TickWindowFileBytes(path);
                timesUndone = xTimes();
            });
            redone = pointer.Shortcut({"ctrl", "y"}, [&] { return TickWindowFileBytes(path) == after; });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                afterRedo = TickWindowFileBytes(path);
                timesRedone = xTimes();
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the chart pane was shown";
    ASSERT_TRUE(editing) << "the revealing chart has X tick key frames";
    ASSERT_TRUE(dragged) << "the dragged key was saved";
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ(stepsAfterDrag, 1u) << "the drag is one undo step";
    EXPECT_NE(timesAfter, timesBefore) << "the key moved along its track";
    EXPECT_TRUE(undone) << "Ctrl+Z gave the file back as it was";
    EXPECT_EQ(afterUndo, before) << "and it stays so after the pane read it again";
    EXPECT_EQ(timesUndone, timesBefore) << "the chart shows the key where it was";
    EXPECT_TRUE(redone) << "Ctrl+Y gave the dragged file back";
    EXPECT_EQ(afterRedo, after);
    EXPECT_EQ(timesRedone, timesAfter);
}

} // namespace

TEST_F(TickKeyFrameWindow, ThePanelAndTheExitButtonStayInsideThePaneAtTheDefaultPadding)
{
    const std::string shot = tarvo::test::ShotPath("tickpanelroom.png");
    fs::remove(shot);
    // Beside the fixture's chart with its tall top padding, one with a new
    // chart's own, shown in the first pane.
    chart = MakeTickWindowChart(ChartBase("LinePlot", "Reveal").Layout.TPadding);
    ASSERT_FALSE(chart.empty());

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, editing = false, shotTaken = false, exited = false;
    ImRect pane, plot, data, button;
    std::thread watcher([&] {
        AppCore::ChartSheet* sheet = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            sheet = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
            return tarvo::test::ChartPaneReady(sheet);
        });
        CDR_LinePlot* drawer = nullptr;
        if (shown)
            frames::OnMain(*pipelines, [&] {
                drawer = dynamic_cast<CDR_LinePlot*>(sheet->Drawer.get());
                if (!drawer)
                    return;
                drawer->EditKeyFrames = 1;
                editing = true;
            });
        if (editing && frames::WaitFrames(*pipelines, 4)) {
            frames::OnMain(*pipelines, [&] {
                pane = ImRect(sheet->posX, sheet->posY, sheet->posX + sheet->sizeX, sheet->posY + sheet->sizeY);
                plot = drawer->PlotBBGlobal;
                data = drawer->DataBBGlobal;
            });
            // The exit button's red middle, below the pane's red outline.
            const float cx = (pane.Min.x + pane.Max.x) * 0.5f;
            button = ImRect(cx - 50, pane.Min.y + 9, cx + 50, pane.Min.y + 24);
            shotTaken = tarvo::test::ShootProgramWindow(shot);
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.MoveTo(cx, pane.Min.y + 14);
            frames::WaitFrames(*pipelines, 2);
            pointer.Press();
            frames::WaitFrames(*pipelines, 2);
            pointer.Release();
            exited = frames::WaitFor(*pipelines, [&] { return drawer->EditKeyFrames == 0; });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the chart pane was shown";
    ASSERT_TRUE(editing);
    // The panel starts 136 pixels above the plot, below the exit button and
    // "Auto"; its row labels end 136 pixels left of the data area.
    EXPECT_GE(plot.Min.y - 136, pane.Min.y + 26) << "plot top " << plot.Min.y << ", pane top " << pane.Min.y;
    EXPECT_GE(data.Min.x - 136, pane.Min.x) << "data left " << data.Min.x << ", pane left " << pane.Min.x;
    EXPECT_LT(plot.Min.y, plot.Max.y) << "the plot keeps a height";
    ASSERT_TRUE(shotTaken);
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFA0F4C, int(button.Min.x), int(button.Min.y), int(button.Max.x),
                                          int(button.Max.y), 30),
              300u)
        << "the exit button is drawn, not covered by the panel: " << shot;
    EXPECT_TRUE(exited) << "a click on the exit button leaves the editor";
}
