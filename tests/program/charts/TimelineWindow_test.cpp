// The real program opens the Timeline strip under a revealing line chart
// from a click on the button bar's "Animate": the strip spans the window, its
// four playback buttons show their pictures, the cursor moves while it plays
// (seen on two screenshots), and closing the strip ends the frame loop's
// playback poll.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/records/SheetChart.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/TimelinePage.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormSliders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace frames = tarvo::test::frames;

namespace {

using TimelineWindow = WorksheetChartWindow;

// Finds the open Timeline page, or null when there is none or its data stack is empty, so callers
// may use dataStack.back() on any page it returns. The tests call it again in each step instead of
// holding the pointer, because it leads into the page vector, whose elements can move when pages
// are added or removed.
Blocks::PropertyPage* TimelinePage()
{
    const int i = Blocks::GetPpgIndex("Timeline");
    std::vector<Blocks::PropertyPage>* pages = Blocks::PPGs();
    return i >= 0 && pages && !(*pages)[size_t(i)].dataStack.empty() ? &(*pages)[size_t(i)] : nullptr;
}

// The mean column of the cursor's red inside the strip's ruler, -1 without one.
double CursorColumn(const std::string& png, int x0, int y0, int x1, int y1)
{
    tarvo::test::Shot shot;
    // An unreadable picture gives the same -1 as one without a cursor, so the caller's check for a
    // column of at least 0 catches both.
    if (!shot.Load(png))
        return -1;
    double sum = 0;
    size_t count = 0;
    // The right and bottom edges are excluded, and only pure red counts, so blended edge pixels do
    // not shift the mean. Equal numbers of red pixels in columns 100 and 101 give 100.5.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (shot.At(x, y) == 0xFF0000) {
                sum += x;
                ++count;
            }
    return count ? sum / double(count) : -1;
}

// A revealing line chart of eight rising values in column A of the sheet;
// its sheet name, empty when it could not be made.
std::string MakeRisingLineChart(const std::string& sheet)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // The values run from 10 in the first row to 10 + 7 * 7 = 59 in the eighth.
    for (int row = 0; row < 8; ++row)
        tiles.SetCell(sheet, 0, row, std::to_string(10 + row * 7));
    ChartBase details("LinePlot", "Reveal");
    details.Animation.Style = "Reveal";
    LinePlotData series;
    series.Name = "Rising";
    // For a sheet named Sheet1 this reads "=Sheet1!A1:A8", the eight cells just filled.
    series.Values = "=" + sheet + "!A1:A8";
    Blocks::ChartSConfig* config = Blocks::SheetChart().MakeChartSheet(
        "Canvas", details, std::vector<LinePlotData>{series}, LinePlotFormat(), 0, true);
    return config ? config->Name : std::string();
}

bool ChartShown(AppCore::PipelineManager& pipelines, const std::string& chart)
{
    // The pane is looked up afresh on each try, since it may not exist at first. Its width and the
    // initialized layout are awaited too, because a linked pane can still lack either.
    return frames::WaitFor(pipelines, [&] {
        AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
        return pane && pane->Linked && pane->sizeX > 100 && pane->Layout && pane->Layout->Initialized;
    });
}

TEST_F(TimelineWindow, AnimateOpensTheStripWhoseCursorMovesWhilePlaying)
{
    const std::string chart = MakeRisingLineChart(sheet);
    ASSERT_FALSE(chart.empty());
    const std::string before = tarvo::test::ShotPath("timeline_before.png");
    const std::string after = tarvo::test::ShotPath("timeline_after.png");
    fs::remove(before);
    fs::remove(after);

    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, opened = false, clicked = false, shots = false, pollCleared = false;
    double startValue = -1, playedValue = -1, progress = -1;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool animateClicked = false;
    ImRect buttons[4];
    float stripWidth = 0, stripBottom = 0;
    std::string suffixSheet;
    // The user's part runs here because Run keeps the test's own thread busy with frames. The
    // locals are captured by reference, which holds because the thread is joined before they are
    // read or go out of scope.
    std::thread watcher([&] {
        shown = ChartShown(*pipelines, chart);
        // Without a chart nothing else can be tried; the quit lets Run return so that the
        // assertions can report it.
        if (!shown)
            return program.RequestQuit();
        // The chart buttons, whose right end holds "Animate" (its 60-pixel
        // frame drawn at half size), clicked as a user does.
        frames::OnMain(*pipelines, [&] { program.Hub().ButtonBarMode = AppCore::AppDataIO::ButtonBarChart; });
        // Gives the bar frames to take up the chart buttons before its position is used.
        frames::WaitFrames(*pipelines, 3);
        glm::vec2 animate{0, 0};
        frames::OnMain(*pipelines, [&] {
            auto* bar = dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
            // The button's width of 203.863 is halved by the drawing and halved again to reach its
            // middle, hence the quarter. With the bar's right end at 1280 the click lands at about
            // x = 1169, and 17.84 pixels below the bar's top.
            if (bar)
                animate = {bar->posX + bar->sizeX - 60 - 203.863f / 4, bar->posY + 2.84f + 15};
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        animateClicked = pointer.Click(animate.x, animate.y);
        // The first page has to exist before the second open, or that open would not test a
        // repeated request. The result is not needed here, as the next wait decides whether the
        // page opened.
        frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Timeline") >= 0; });
        // A second open changes nothing.
        frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("Animation", ""); });
        glm::vec2 play{0, 0};
        // Everything later steps need is copied out in one go while the page is known to exist:
        // the start value, the button boxes, the strip's box and the click point.
        opened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = TimelinePage();
            if (!page || !page->form || page->form->items.size() < 4)
                return false;
            auto* d = static_cast<Blocks::AnimationPPGData*>(page->dataStack.back());
            if (!d->Timeline)
                return false;
            suffixSheet = page->stringValues.empty() ? "" : page->stringValues[0];
            startValue = d->Timeline->timeline.value;
            const UILib::UIFormItem* row = page->form->items[3];
            const auto* rowForm = static_cast<const UILib::UIForm*>(row);
            const UILib::UIFormItem* button = rowForm->items[3];
            // Item positions are relative to their parent, so the offsets add up: the page, 20
            // pixels down to its content, the form, then the row. A button adds its own position
            // to this.
            const glm::vec2 rowAt = page->pos + glm::vec2(0, 20) + page->form->pos + row->pos;
            play = rowAt + button->pos + button->dim * 0.5f;
            // Previous tick, play, stop and next tick.
            for (size_t i = 0; i < 4; ++i) {
                // Items 2 to 5 of the row are the four buttons, so the play button, item 3, is
                // buttons[1].
                const UILib::UIFormItem* b = rowForm->items[2 + i];
                buttons[i] = ImRect(rowAt.x + b->pos.x, rowAt.y + b->pos.y, rowAt.x + b->pos.x + b->dim.x,
                                    rowAt.y + b->pos.y + b->dim.y);
            }
            stripWidth = page->size.x;
            stripBottom = page->pos.y + page->size.y;
            const glm::vec2 strip = page->pos + glm::vec2(0, 20) + page->form->pos + d->Timeline->pos;
            x0 = int(strip.x);
            y0 = int(strip.y);
            x1 = int(strip.x + d->Timeline->dim.x);
            y1 = int(strip.y + d->Timeline->dim.y);
            // A second page from the repeated open would keep this from coming true and leave
            // opened false.
            return Blocks::GetPpgIndexes("Timeline").size() == 1;
        });
        // This picture must be taken before the click, as it holds the cursor at its starting
        // column.
        if (opened && frames::WaitFrames(*pipelines, 4) && tarvo::test::ShootProgramWindow(before)) {
            clicked = pointer.Click(play.x, play.y);
            // Half a second of playback at 30 frames a second, then frames
            // drawn with it.
            frames::WaitFor(*pipelines, [] {
                Blocks::PropertyPage* page = TimelinePage();
                const auto* d = page ? static_cast<Blocks::AnimationPPGData*>(page->dataStack.back()) : nullptr;
                return d && d->Timeline && d->Timeline->timeline.value > 15.0;
            });
            frames::WaitFrames(*pipelines, 3);
            // Read again after the extra frames, since playback has moved on from the value that
            // ended the wait. A missing layout gives -1, which fails the lower limit on progress.
            frames::OnMain(*pipelines, [&] {
                if (Blocks::PropertyPage* page = TimelinePage()) {
                    auto* d = static_cast<Blocks::AnimationPPGData*>(page->dataStack.back());
                    playedValue = d->Timeline->timeline.value;
                    progress = d->Layout ? d->Layout->AnimProgress : -1;
                }
            });
            shots = tarvo::test::ShootProgramWindow(after);
            // The strip is closed while it still plays; otherwise the missing poll would not show
            // that closing it ended playback.
            frames::OnMain(*pipelines, [&] {
                if (Blocks::PropertyPage* page = TimelinePage())
                    Blocks::PPGM()->RemovePPG(page->index);
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                // Checked some frames after the removal, so the page and its poll have had time to
                // go. Both must be gone.
                const std::vector<std::string>& polls = pipelines->pollers;
                pollCleared = std::find(polls.begin(), polls.end(), "AnimationPPG_Play") == polls.end() &&
                              Blocks::GetPpgIndex("Timeline") < 0;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the line chart was shown";
    ASSERT_TRUE(animateClicked);
    ASSERT_TRUE(opened) << "\"Animate\" opened one Timeline page";
    EXPECT_EQ(suffixSheet, chart);
    ASSERT_TRUE(clicked) << "the play button was clicked";
    ASSERT_TRUE(shots);
    // The strip opens at its beginning, and opening it does not start playback.
    EXPECT_EQ(startValue, 0.0);
    EXPECT_GT(playedValue, 15.0) << "the cursor moved while playing";
    EXPECT_LT(playedValue, 300.0);
    // The limits on value and progress fit together: 15 of 300 is 0.05 and 300 of 300 is 1, so the
    // chart's reveal has to advance along with the cursor and be caught before its end.
    EXPECT_GT(progress, 0.05);
    EXPECT_LT(progress, 1.0);
    // Both pictures are searched in the same box, measured before playback.
    const double cursorBefore = CursorColumn(before, x0, y0, x1, y1);
    const double cursorAfter = CursorColumn(after, x0, y0, x1, y1);
    // Needed beside the next check: with -1 for a missing cursor, any later column above 2 would
    // pass as movement.
    EXPECT_GE(cursorBefore, 0) << before;
    EXPECT_GT(cursorAfter, cursorBefore + 3) << after << " " << before;
    // The strip spans the window, and each button shows its picture: the
    // blue triangles of the two tick steps, the green play triangle and the
    // red stop square, each inside its own button.
    tarvo::test::Shot window;
    ASSERT_TRUE(window.Load(before));
    // One pixel of slack allows for rounding between layout positions and the picture's whole
    // pixels.
    EXPECT_NEAR(stripWidth, float(window.width), 1.0f) << before;
    EXPECT_NEAR(stripBottom, float(window.height), 1.0f) << "the strip lies on the window's bottom edge: " << before;
    // In the order of buttons: previous tick, play, stop, next tick. The two tick steps share a
    // colour, so only the separate boxes tell them apart.
    const uint32_t glyphs[4] = {0x2F8FD0, 0x3DAA5C, 0xE5534B, 0x2F8FD0};
    for (int i = 0; i < 4; ++i) {
        const ImRect& b = buttons[i];
        EXPECT_GT(window.Count(glyphs[i], int(b.Min.x), int(b.Min.y), int(b.Max.x), int(b.Max.y), 12), 60u)
            << "button " << i << " in " << before;
    }
    EXPECT_TRUE(pollCleared) << "closing the strip ends the playback poll";
}

// The chart is read again while it plays (as when its data or series
// change): the strip follows the new layout and playback goes on.
TEST_F(TimelineWindow, PlaybackGoesOnWhenThePlayingChartIsReadAgain)
{
    const std::string chart = MakeRisingLineChart(sheet);
    ASSERT_FALSE(chart.empty());
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, opened = false, playing = false, followed = false, polling = false;
    double before = -1, after = -1;
    // Null when no page is open. It is called afresh for each use, so a step after the chart is
    // read again does not rely on an earlier pointer.
    auto data = [] {
        Blocks::PropertyPage* page = TimelinePage();
        return page ? static_cast<Blocks::AnimationPPGData*>(page->dataStack.back()) : nullptr;
    };
    std::thread watcher([&] {
        shown = ChartShown(*pipelines, chart);
        if (!shown)
            return program.RequestQuit();
        frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("Animation", ""); });
        glm::vec2 play{0, 0};
        opened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = TimelinePage();
            // data() cannot be null here, because TimelinePage has just found the page in the same
            // call.
            if (!page || !page->form || page->form->items.size() < 4 || !data()->Timeline)
                return false;
            const auto* row = static_cast<const UILib::UIForm*>(page->form->items[3]);
            const UILib::UIFormItem* button = row->items[3];
            play = page->pos + glm::vec2(0, 20) + page->form->pos + row->pos + button->pos + button->dim * 0.5f;
            return true;
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Waits for the playing state itself, so the chart is not read again before playback has
        // begun.
        if (opened && frames::WaitFrames(*pipelines, 3) && pointer.Click(play.x, play.y))
            playing = frames::WaitFor(*pipelines, [&] { return data() && data()->Playing; });
        if (playing) {
            frames::OnMain(*pipelines, [&] {
                AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
                // Hands the pane its own configuration again, which makes it read the chart anew
                // in the middle of playback.
                pane->ConfigHS(pane->Config);
            });
            frames::WaitFrames(*pipelines, 4);
            frames::OnMain(*pipelines, [&] {
                AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
                Blocks::AnimationPPGData* d = data();
                // The strip must point at the layout the pane holds now; one still tied to the
                // earlier layout fails here even if it goes on playing.
                followed = d && pane && d->Layout == pane->Layout.get() && d->Playing;
                const std::vector<std::string>& polls = pipelines->pollers;
                polling = std::find(polls.begin(), polls.end(), "AnimationPPG_Play") != polls.end();
                // Taken after the chart was read again, so any advance from here comes from
                // playback that outlived the change.
                before = d ? d->Timeline->timeline.value : -1;
            });
            frames::WaitFor(*pipelines, [&] {
                Blocks::AnimationPPGData* d = data();
                // Updated on each try, so a wait that runs out still leaves the last value for the
                // final check. If the page is gone, both values can be -1, and -1 > 4 fails as it
                // should.
                after = d ? d->Timeline->timeline.value : -1;
                return after > before + 5;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(playing) << "the play button started playback";
    EXPECT_TRUE(followed) << "the strip took the new layout and still plays";
    EXPECT_TRUE(polling) << "the frame loop keeps drawing for it";
    // Five steps past the value read after the change, for example beyond 17 when it stood at 12.
    EXPECT_GT(after, before + 5) << "the cursor moves on";
}

} // namespace
