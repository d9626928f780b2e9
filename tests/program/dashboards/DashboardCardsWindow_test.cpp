// Dashboard cards drawn in the program's window: a summary card, a slider,
// a combo box whose list is opened by a click and a date range with its
// calendar open, checked on a screenshot. The test stands in for the
// dashboard's drawer: it draws the cards above the sheet each frame.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetDateRange.h"
#include "dashboards/panes/WidgetSlider.h"
#include "panes/chrome/Overlay.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/widgets/UICombo.h"
#include "ui/draw/UIShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Puts four dashboard panes together by hand, has the overlay's drawTips hook draw their cards
// while the program runs, and then judges a screenshot by counting pixels of a colour inside each
// card's rectangle. The program's loop runs on the test's own thread, while a second thread
// clicks, waits for frames, reads widget state through OnMain and takes the shot. What that thread
// finds goes into locals of the test, which are looked at only after it is joined.
DPaneNode Widget(const std::string& name, const std::string& type, std::vector<std::vector<std::string>> grid,
                 const std::string& label)
{
    WidgetData data;
    data.SheetName = "Dash";
    data.Type = type;
    data.Label = label;
    data.Padding = 0.1f;
    data.Grid = std::move(grid);
    DPaneNode pane(name, "*", "*", "", 0);
    pane.SetType("Widget");
    // The type and the stream are set before SyncCard, so the card is brought in line with a pane
    // that already has its settings.
    pane.Stream = data.ToByteStream();
    pane.SyncCard();
    return pane;
}

TEST(DashboardCardsWindow, CardsSliderOpenComboListAndCalendarDraw)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);

    // The panes as a dashboard holds them, each with its rectangle.
    std::vector<DPaneNode> panes;
    DPaneNode summary("Total", "*", "*", "", 0);
    // The literal is split after \x13 because a hex escape takes every hex digit that follows: the
    // B of BS14 would become part of the character code. The 0 of "0.0" below is split off for the
    // same reason, while the S of S36 is no hex digit and can stay joined.
    summary.Text = "Revenue\x13" "BS14";
    // The formula 2*21 gives 42, which the last part, 0.0, prints as 42.0.
    summary.Equation = "=2*21\x13S36OFF0000\x13" "0.0";
    summary.Text2 = "this quarter";
    summary.SetType("Calc");
    panes.push_back(summary);
    panes.push_back(Widget("Level", "Slider - Integer", {{"0"}, {"40"}, {"0"}, {"100"}}, "Level"));
    panes.push_back(Widget("Region", "Combo - Set Filters", {{"North"}, {"South"}, {"East"}}, "Region"));
    panes.push_back(Widget("Period", "Date Range", {{"2/6/2023"}, {"3/1/2023"}}, "Period"));
    const std::vector<ImRect> rects = {ImRect(40, 120, 440, 320), ImRect(460, 120, 900, 180),
                                       ImRect(460, 200, 900, 260), ImRect(40, 360, 540, 420)};
    // The references are taken after the last push_back, since a growing vector relocates its
    // panes. A cast to a reference throws on a card or widget of another kind, so a wrong type
    // string ends the test here.
    auto& combo = dynamic_cast<WidgetCombo&>(*dynamic_cast<WidgetCard&>(*panes[2].Card).Widget);
    auto& range = dynamic_cast<WidgetDateRange&>(*dynamic_cast<WidgetCard&>(*panes[3].Card).Widget);
    auto& slider = dynamic_cast<WidgetSlider&>(*dynamic_cast<WidgetCard&>(*panes[1].Card).Widget);

    const std::string shot = tarvo::test::ShotPath("dashboard_cards.png");
    // A picture left by an earlier run would otherwise be loaded and judged if this run took none.
    fs::remove(shot);
    bool listOpen = false, calendarOpen = false;
    ImRect list, calendar, box;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // The hook that was there is kept, still called first in each frame, and put back after the
    // run: the new one refers to locals of this test and must not outlive them.
    std::function<void()> tips = AppCore::Overlay::links.drawTips;
    AppCore::Overlay::links.drawTips = [&] {
        if (tips)
            tips();
        // The white ground goes down first, so the pixels counted later come from the cards and
        // not from the sheet beneath.
        UILib::UIDrawBB(ImRect(20, 100, 920, 640), 0xFFFFFF);
        for (size_t i = 0; i < panes.size(); ++i)
            panes[i].Card->DrawCard(rects[i], 1.0f);
        // Overlays get a pass of their own after the last card, so an open list or calendar is not
        // painted over by a card drawn later.
        for (DPaneNode& pane : panes)
            pane.Card->DrawOverlay();
    };

    int originX = 0, originY = 0;
    std::thread watcher([&] {
        tarvo::test::frames::WaitFrames(*pipelines, 10);
        // Ten frames have passed, so the cards have been drawn before the box is read. GLFW allows
        // the window's position to be asked for only on the main thread.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            box = combo.BoxRect;
            glfwGetWindowPos(program.Window()->GetParameters().Window, &originX, &originY);
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.Click(box.GetCenter().x, box.GetCenter().y);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return combo.ListOpen; });
        // The calendar is opened by a direct call, not a click; its first argument, 0, is the
        // field that OpenField is compared with below.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            const ImRect field(range.InputX, range.Top, range.InputX + 100, range.Top + range.RowHeight);
            range.OpenCalendar(0, field, 1.0f);
        });
        // The point (5, 700) lies outside the white ground, which ends at x 20 and y 640, so no
        // card is hovered in the picture.
        pointer.MoveTo(5, 700);
        tarvo::test::frames::WaitFrames(*pipelines, 6);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            listOpen = combo.ListOpen;
            calendarOpen = range.OpenField == 0;
            // Without an overlay rectangle the list keeps its zero width, which the width check
            // after the run reports.
            if (!dynamic_cast<WidgetCard&>(*panes[2].Card).OverlayRects.empty())
                list = dynamic_cast<WidgetCard&>(*panes[2].Card).OverlayRects[0];
            if (!dynamic_cast<WidgetCard&>(*panes[3].Card).OverlayRects.empty())
                calendar = dynamic_cast<WidgetCard&>(*panes[3].Card).OverlayRects[0];
        });
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) != 0)
            ADD_FAILURE() << "no screenshot";
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    AppCore::Overlay::links.drawTips = tips;

    EXPECT_TRUE(listOpen) << "a click on the box opened its list";
    EXPECT_TRUE(calendarOpen);
    tarvo::test::Shot image;
    ASSERT_TRUE(image.Load(shot)) << shot;
    // Window coordinates to screen coordinates.
    auto count = [&](uint32_t rgb, const ImRect& r, int tolerance) {
        // The picture is of the whole screen. With the window at (10, 20), the card at (40, 120)
        // is counted from (50, 140).
        return image.Count(rgb, int(r.Min.x) + originX, int(r.Min.y) + originY, int(r.Max.x) + originX,
                           int(r.Max.y) + originY, tolerance);
    };
    // The value line: 42.0, bold red at 36 points, centred in its card.
    EXPECT_GT(count(0xFF0000, rects[0], 40), 300u) << shot;
    // The printed slider value and the combo's face text are dark text.
    EXPECT_GT(count(0x000000, ImRect(800, 120, 900, 180), 60), 10u) << "the printed value: " << shot;
    // The open list shows below the box, over the white background.
    ASSERT_GT(list.GetWidth(), 0.0f);
    EXPECT_GT(count(0x000000, list, 80), 30u)
        << "the list's items: " << shot;
    // The calendar: its picked day in the calendar's blue.
    ASSERT_GT(calendar.GetWidth(), 0.0f);
    EXPECT_GT(count(0x2EAADC, calendar, 30), 30u)
        << "the calendar's day: " << shot;
    // 40 is the second row of the Level pane's grid.
    EXPECT_FLOAT_EQ(slider.Values[0], 40.0f) << "nothing dragged the slider";
}

} // namespace
