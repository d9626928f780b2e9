// The real window over a million-row node whose step filters by a slider,
// with a combo and a check list of the node's values beside it: a drag of
// the slider with the pointer for ten seconds keeps the frames coming while
// the node runs on the graph's thread and the lists read its column again
// after each run, off the frame; the face follows the pointer, and at the
// release the slider stays where the pointer let go, with the node's
// result, the card over it and the lists for that value after it.
#include "program/Composition.h"
#include "program/support/CrossLinkNode.h"
#include "program/support/DashboardWindowSupport.h"
#include "tests/dashboards/panes/StreamHelpers.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetSlider.h"
#include "dataframe/graph/DF_Graph.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/UILibContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Named, not anonymous: batched with the other window tests.
namespace widget_drag_window {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;

// Row i holds Qty i % 100: a slider at p keeps the rows whose Qty is below p.
const tarvo::test::RepeatingQty kSource{1000000};

template <class Kind> Kind* WidgetOf(const std::string& pane)
{
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash");
    if (!dash)
        return nullptr;
    for (DPaneNode& node : dash->PaneNodes)
        if (node.Name == pane)
            if (auto* card = dynamic_cast<WidgetCard*>(node.Card.get()))
                return dynamic_cast<Kind*>(card->Widget.get());
    return nullptr;
}
WidgetSlider* SliderOf(const std::string& pane) { return WidgetOf<WidgetSlider>(pane); }

// The panes of the combo and the check list over the node's Qty column.
std::string g_comboPane, g_checksPane;

struct Seen {
    double slider = -1.0;
    int64_t nodeRows = -1;
    std::string cardLine;
    bool graphBusy = true;
    // The items the lists show, none while a read of them is under way.
    size_t comboItems = 0, checkItems = 0;
    bool listsRead = false;
};

// The distinct Qty values the node keeps at a slider position.
size_t DistinctBelow(double position)
{
    return position <= 0 ? 0 : static_cast<size_t>(std::min(100.0, std::ceil(position)));
}

Seen Look(const std::string& pane)
{
    Seen seen;
    if (WidgetSlider* slider = SliderOf(pane))
        seen.slider = slider->Values[0];
    const WidgetCombo* combo = WidgetOf<WidgetCombo>(g_comboPane);
    const WidgetCombo* checks = WidgetOf<WidgetCombo>(g_checksPane);
    if (combo && checks) {
        seen.listsRead = !combo->Reading() && !checks->Reading();
        seen.comboItems = combo->Items.size();
        seen.checkItems = checks->Items.size();
    }
    if (const Blocks::DataSConfig* node = Blocks::SMGR()->GetDSheetP("Node"))
        seen.nodeRows = static_cast<int64_t>(node->NbRows);
    if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash"))
        for (DPaneNode& p : dash->PaneNodes)
            if (auto* card = dynamic_cast<SummaryCard*>(p.Card.get()))
                seen.cardLine = card->Lines[1];
    GlobalGraph* graph = DataGraph();
    seen.graphBusy = !graph || graph->Evaluating.load();
    return seen;
}

// The gaps between frames the program drew, as a thread beside it sees the
// frame counter move: a frozen frame shows as one long gap.
class FrameGaps {
public:
    explicit FrameGaps(AppCore::PipelineManager& pipelines) : m_pipelines(pipelines)
    {
        m_thread = std::thread([this] {
            uint64_t last = m_pipelines.framesDrawn.load();
            Clock::time_point at = Clock::now();
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const uint64_t now = m_pipelines.framesDrawn.load();
                if (now == last)
                    continue;
                const Clock::time_point seen = Clock::now();
                m_longest = std::max<int64_t>(
                    m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(seen - at).count());
                m_frames += now - last;
                last = now;
                at = seen;
            }
        });
    }
    ~FrameGaps() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int64_t Longest() const { return m_longest; }
    uint64_t Frames() const { return m_frames; }

private:
    AppCore::PipelineManager& m_pipelines;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_longest{0};
    std::atomic<uint64_t> m_frames{0};
    std::thread m_thread;
};

TEST(WidgetDragWindow, ATenSecondDragOverAMillionRowsKeepsTheFramesAndEndsWhereThePointerLetGo)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    ASSERT_EQ(tarvo::test::MakeCrossLinkNode(kSource.Table()), "Node");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool shown = false, made = false, drawn = false, pressed = false, settled = false;
    std::string sliderPane;
    size_t leafCount = 0;
    Seen start, beforeRelease, after;
    int64_t longestGap = -1;
    uint64_t dragFrames = 0;
    double dragSeconds = 0;
    bool sawRunning = false;
    std::string dashFile;
    bool dashFileKept = false;
    double pressedAt = -1, nextAt = -1, unitsPerPixel = 0, letGoAt = -1;
    std::thread watcher([&] {
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Dash", -1); });
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        if (!(shown = pane != nullptr))
            return program.RequestQuit();
        dashboard_window::SplitDashboard(*pipelines, *pane, 3, [&](CDR_Dashboard& editor, CLO_Dashboard& layout) {
            CLO_Dashboard* dash = &layout;
            const auto leavesOf = [&] {
                std::vector<int> leaves;
                for (int i = 1; i < static_cast<int>(dash->PaneNodes.size()); ++i)
                    if (dash->PaneNodes[static_cast<size_t>(i)].Children.empty())
                        leaves.push_back(i);
                return leaves;
            };
            std::vector<int> leaves = leavesOf();
            // One of the four panes split in two: five.
            if (leaves.size() == 4) {
                editor.SplitPane(leaves[1], 4);
                leaves = leavesOf();
            }
            leafCount = leaves.size();
            if (leaves.size() != 5)
                return;
            const auto widget = [&](int index, const WidgetData& settings) {
                DPaneNode& node = dash->PaneNodes[static_cast<size_t>(index)];
                node.SetType("Widget");
                node.Stream = settings.ToByteStream();
                node.SyncCard();
                return node.Name;
            };
            sliderPane = widget(leaves[0], dashtest::WidgetSettings("Slider", {{"0"}, {"50"}, {"0"}, {"100"}}));
            g_comboPane = widget(leaves[1], dashtest::WidgetSettings("Combo - Auto Filter", {}, "Node!A:A"));
            g_checksPane = widget(leaves[2], dashtest::WidgetSettings("Checkbox Combo - Auto Filter", {}, "Node!A:A"));
            dash->MarkEdited();
            // The node's table in a pane beside the card summing it.
            dash->ProcessTabDrop("Node", leaves[3], "DataFrame");
            dash->SetCardData(1, "=SUM(Node!A:A)", leaves[4]);
            dash->WriteToChartFile();
            if (!tarvo::test::FilterNodeBy("A1<WIDGET(\"Dash\",\"" + sliderPane + "\")"))
                return;
            made = true;
        });
        if (!made)
            return program.RequestQuit();
        dashboard_window::SliderTrack track;
        drawn = frames::WaitFor(
            *pipelines,
            [&] {
                if (!dashboard_window::ReadSliderTrack(SliderOf(sliderPane), track))
                    return false;
                start = Look(sliderPane);
                return !start.graphBusy && start.nodeRows == kSource.RowsBelow(50.0) &&
                       start.cardLine == kSource.SumBelow(50.0) && start.listsRead &&
                       start.checkItems == DistinctBelow(50.0);
            },
            std::chrono::minutes(5));
        if (drawn) {
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            int originX = 0, originY = 0;
            frames::OnMain(*pipelines, [&] {
                glfwGetWindowPos(program.Window()->GetParameters().Window, &originX, &originY);
            });
            // Two places on the track give the slider's own scale, from its
            // values there.
            const int pressX = int(track.x + track.width * 0.5f), nextX = int(track.x + track.width * 0.6f);
            frames::OnMain(*pipelines, [&] {
                if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash"))
                    dashFile = dash->ChartFile;
            });
            std::error_code ec;
            const auto writtenBefore = std::filesystem::last_write_time(dashFile, ec);
            pressed = pointer.MoveTo(float(pressX), track.y) && pointer.Press();
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [&] { pressedAt = Look(sliderPane).slider; });
            pressed = pointer.MoveTo(float(nextX), track.y) && pressed;
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [&] { nextAt = Look(sliderPane).slider; });
            unitsPerPixel = (nextAt - pressedAt) / double(nextX - pressX);
            // The move's run is said on the status line while the panes keep
            // the last result (and only while it runs: a fast run may have
            // ended by the time this looks, so the line's history is read).
            sawRunning = frames::WaitFor(
                *pipelines,
                [&] {
                    if (!UILib::UILibCTX)
                        return false;
                    const std::vector<std::string>& said = UILib::UILibCTX->statusHistory;
                    return std::any_of(said.begin(), said.end(), [](const std::string& text) {
                        return text.find("Running Node") != std::string::npos;
                    });
                },
                std::chrono::seconds(30));
            // Ten seconds of the pointer sweeping the track, as fast as the
            // pointer is moved, whatever the program does meanwhile.
            FrameGaps gaps(*pipelines);
            const Clock::time_point begin = Clock::now();
            for (int step = 0; Clock::now() - begin < std::chrono::seconds(10); ++step) {
                const float phase = static_cast<float>(step % 80) / 80.0f;
                const float at = 0.1f + 0.8f * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
                frames::Xdo("mousemove " + std::to_string(originX + int(track.x + track.width * at)) + " " +
                            std::to_string(originY + int(track.y)));
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            // The last place, seen by the program's input, then let go there.
            const int lastX = int(track.x + track.width * 0.3f);
            pressed = pointer.MoveTo(float(lastX), track.y) && pressed;
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [&] { beforeRelease = Look(sliderPane); });
            letGoAt = pressedAt + unitsPerPixel * double(lastX - pressX);
            pressed = pointer.Release() && pressed;
            dragSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
            gaps.Stop();
            longestGap = gaps.Longest();
            dragFrames = gaps.Frames();
            dashFileKept = !ec && std::filesystem::last_write_time(dashFile, ec) == writtenBefore && !ec;
            settled = frames::WaitFor(
                *pipelines,
                [&] {
                    after = Look(sliderPane);
                    return !after.graphBusy && after.nodeRows == kSource.RowsBelow(after.slider) &&
                           after.cardLine == kSource.SumBelow(after.slider) && after.listsRead &&
                           after.checkItems == DistinctBelow(after.slider);
                },
                std::chrono::minutes(5));
            frames::WaitFrames(*pipelines, 10);
            frames::OnMain(*pipelines, [&] { after = Look(sliderPane); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(made) << "the dashboard's panes and the node's steps; leaves: " << leafCount;
    ASSERT_TRUE(drawn) << "the slider drawn and the node run at its saved value: " << start.nodeRows << " / "
                       << start.cardLine;
    ASSERT_TRUE(pressed);
    // The frames came all through the drag while the node ran over a million
    // rows again and again. Frames take this long to draw in the sanitized
    // build on a software renderer beside a busy machine; the node's run,
    // which held the frame before, takes seconds there.
    std::cout << "drag: " << dragFrames << " frames in " << dragSeconds << " s, the longest gap " << longestGap
              << " ms\n";
    EXPECT_TRUE(sawRunning) << "the status line says that the node runs";
    EXPECT_GT(dragFrames, 20u);
    EXPECT_LT(longestGap, 1500) << "a frame waited for the node's run";
    EXPECT_TRUE(dashFileKept) << "the drag wrote the dashboard's file " << dashFile;
    // At the release the slider stays where the pointer let go, by the
    // slider's own scale, and no position of the sweep comes after it.
    ASSERT_GT(unitsPerPixel, 0.0) << pressedAt << " then " << nextAt;
    EXPECT_NEAR(beforeRelease.slider, letGoAt, 1.5 * unitsPerPixel);
    ASSERT_TRUE(settled) << "the node and the card after the release: " << after.nodeRows << " / "
                         << after.cardLine;
    EXPECT_DOUBLE_EQ(after.slider, beforeRelease.slider) << "no late position replayed after the release";
    EXPECT_EQ(after.nodeRows, kSource.RowsBelow(after.slider));
    EXPECT_EQ(after.cardLine, kSource.SumBelow(after.slider)) << "the card over the node follows it";
    EXPECT_EQ(after.checkItems, DistinctBelow(after.slider)) << "the check list lists the node's values";
    EXPECT_EQ(after.comboItems, DistinctBelow(after.slider) + 1) << "the combo lists them and All";
}

} // namespace widget_drag_window
