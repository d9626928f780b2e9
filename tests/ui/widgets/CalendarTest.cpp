// The calendar: date arithmetic, month grids and the widget's events.
#include <gtest/gtest.h>

#include "support/TestEnv.h"
#include "ui/widgets/UICalendar.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UILib.h"
#include "ui/draw/UILibText.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;
using Cal = UIDataCalendar;

// Checks the calendar's date arithmetic, its month grid, and the widget that draws it and reports
// events. Dates convert to and from days and seconds counted from 1 January 1970. A calendar holds
// the chosen date and, apart from it, the month in view; its time is mirrored in three combo boxes
// registered under its name, so a UI context must exist before it is made. Widget tests draw the
// calendar first and an open list after it, so a pick in the list shows in the calendar's event
// one call later.
TEST(UiCalendar, DateArithmetic)
{
    EXPECT_EQ(Cal::DatetimeToS(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(Cal::DatetimeToS(2000, 3, 1, 1, 2, 3), 11017LL * 86400 + 3723);
    // days is negative before 1970, and weekday runs from 0 for Sunday to 6 for Saturday.
    struct Day {
        int y, m, d, days, weekday;
    };
    // The weekday equals (days + 4) modulo 7, kept non-negative, because day 0 was a Thursday:
    // 11017 + 4 = 11021 leaves 3, and -5 + 4 = -1 wraps to 6. The century rows cover the leap
    // rule, since 1600 has a 29 February and 1900 has none.
    const Day days[] = {{1970, 1, 1, 0, 4},      {2000, 3, 1, 11017, 3},  {1969, 12, 31, -1, 3},
                        {2000, 1, 1, 10957, 6},  {1900, 3, 1, -25508, 4}, {1600, 2, 29, -135081, 2},
                        {1969, 12, 28, -4, 0},   {1969, 12, 27, -5, 6},   {2024, 9, 1, 19967, 0},
                        {2026, 2, 1, 20485, 0}};
    for (const Day& d : days) {
        EXPECT_EQ(Cal::DatetimeToD(d.y, d.m, d.d), d.days) << d.y << "-" << d.m << "-" << d.d;
        EXPECT_EQ(Cal::Weekday(d.y, d.m, d.d), d.weekday) << d.y << "-" << d.m << "-" << d.d;
        int y, m, dd, h, mi, s;
        // 3661 seconds is 01:01:01. For day -1 the total is -86400 + 3661 = -82739, so the split
        // has to round down to day -1, not toward zero.
        Cal::DatetimeFromS(int64_t(d.days) * 86400 + 3661, y, m, dd, h, mi, s);
        EXPECT_EQ(std::make_tuple(y, m, dd, h, mi, s), std::make_tuple(d.y, d.m, d.d, 1, 1, 1)) << d.days;
    }
    int y, m, d, h, mi, s;
    // One second before 1970 is day -1 plus 86399 seconds.
    Cal::DatetimeFromS(-1, y, m, d, h, mi, s);
    EXPECT_EQ(std::make_tuple(y, m, d, h, mi, s), std::make_tuple(1969, 12, 31, 23, 59, 59));
    // An exact multiple of a day is the other edge: it is midnight of day -1 and must not borrow a
    // further day.
    Cal::DatetimeFromS(-86400, y, m, d, h, mi, s);
    EXPECT_EQ(std::make_tuple(y, m, d, h, mi, s), std::make_tuple(1969, 12, 31, 0, 0, 0));

    EXPECT_EQ(Cal::DaysInMonth(2, true), 29);
    EXPECT_EQ(Cal::DaysInMonth(2, false), 28);
    EXPECT_EQ(Cal::DaysInMonth(9, false), 30);
    // Months outside 1 to 12 have 0 days.
    EXPECT_EQ(Cal::DaysInMonth(0, false), 0);
    EXPECT_EQ(Cal::DaysInMonth(13, false), 0);
    EXPECT_TRUE(Cal::IsLeapYear(2000));
    EXPECT_FALSE(Cal::IsLeapYear(1900));
    EXPECT_TRUE(Cal::IsLeapYear(2024));
    EXPECT_EQ(Cal::MonthAsString(5, true), "May");
    EXPECT_EQ(Cal::MonthAsString(9, false), "September");
    EXPECT_EQ(Cal::MonthAsString(13, false), "");
}

// One expected grid cell. Cells run row by row from 0 to 41, so index / 7 is the row and index % 7
// the weekday from Sunday. inView is false for days of the neighbouring months.
struct Expect {
    int index, year, month, day;
    bool inView;
};

TEST(UiCalendar, MonthGrids)
{
    UiHarness ui;
    struct Case {
        const char* name;
        int year, month;
        std::vector<Expect> cells;
    };
    // The 1st sits at the index of its weekday, but a month starting on a Sunday puts it at 7.
    // January 2025 starts on a Wednesday, index 3; September 2024 on a Sunday, so its 30th is at 7
    // + 29 = 36.
    const Case cases[] = {
        {"September 2024 starts on a Sunday: a whole week of August first",
         2024, 9, {{0, 2024, 8, 25, false}, {6, 2024, 8, 31, false}, {7, 2024, 9, 1, true}, {36, 2024, 9, 30, true},
                   {37, 2024, 10, 1, false}, {41, 2024, 10, 5, false}}},
        {"February 2026: rows 2-5 hold 1-28, row 6 March 1-7",
         2026, 2, {{0, 2026, 1, 25, false}, {7, 2026, 2, 1, true}, {34, 2026, 2, 28, true}, {35, 2026, 3, 1, false},
                   {41, 2026, 3, 7, false}}},
        {"January 2025 after December 2024", 2025, 1, {{0, 2024, 12, 29, false}, {3, 2025, 1, 1, true}}},
        {"December 2025 into January 2026", 2025, 12, {{1, 2025, 12, 1, true}, {32, 2026, 1, 1, false}}},
    };
    for (const Case& c : cases) {
        Cal cal(c.year, c.month, 10, 9, 30);
        EXPECT_EQ(cal.viewYear, c.year);
        const auto grid = cal.MonthGrid();
        for (const Expect& e : c.cells) {
            const UICalendarCell& g = grid[e.index];
            EXPECT_EQ(std::make_tuple(g.year, g.month, g.day, g.inView),
                      std::make_tuple(e.year, e.month, e.day, e.inView))
                << c.name << ", cell " << e.index;
        }
    }
    Cal clamped(2024, 1, 1, 0, 0);
    // A month past the end is clamped to 12, not carried over into February.
    clamped.SetView(2024, 14);
    EXPECT_EQ(clamped.viewMonth, 12);
}

TEST(UiCalendar, NamesAndTimeBoxes)
{
    UiHarness ui;
    // calIndex is a shared counter that numbers the next calendar's name, so it is read before the
    // calendar is made.
    const uint64_t next = Cal::calIndex;
    std::string name;
    {
        // The inner scope ends the calendar's life, which must take its boxes out of the registry.
        // name lives outside it so the lookup afterwards still has the string.
        Cal cal(2024, 5, 6, 20, 45);
        name = cal.name;
        EXPECT_EQ(name, std::to_string(next) + "_UIDataCalendar");
        ASSERT_NE(UIGetComboBox(name + "H"), nullptr);
        // The hour list starts at 1, so its index is the 12-hour value less one.
        EXPECT_EQ(UIGetComboBox(name + "H")->selected, 7); // 8 PM
        EXPECT_EQ(UIGetComboBox(name + "M")->selected, 45);
        EXPECT_EQ(UIGetComboBox(name + "A")->selected, 1);
        cal.SetDate(2024, 5, 6, 0, 5, 0);
        EXPECT_EQ(UIGetComboBox(name + "H")->selected, 11); // midnight is 12 AM
        EXPECT_EQ(UIGetComboBox(name + "A")->selected, 0);
        UIRemoveComboBox(name + "M"); // removed by someone else: re-created from the time
        cal.SyncFromCombo();
        EXPECT_EQ(UIGetComboBox(name + "M")->selected, 5);
    }
    EXPECT_EQ(UIGetComboBox(name + "H"), nullptr);
    EXPECT_EQ(Cal::calIndex, next + 1);
}

// The helpers recompute where the widget puts its parts, so they have to follow any change to its
// layout.
class CalendarWidget : public ::testing::Test {
protected:
    UiHarness ui{{800, 600}};
    const ImRect rect{0, 0, 280, 261}; // with the time row: grid 26 .. 200
    // Size of the text "30", measured by Call. PrevButton and TimeBox depend on it, so a test must
    // run one Call before using them.
    glm::vec2 digits{0, 0};

    int Call(Cal& cal, std::vector<UiEvent> events, bool inactive = false)
    {
        UILibContext* ctx = ui.Context();
        ui.Frame(events, [&] {
            digits = UIGetTextDim("30", 0, 1.0f);
            UIAddCalendarWidget(rect, cal, inactive);
            if (ctx->comboMode == UIComboOverlay)
                UIDrawComboItems(ctx->focusedCombo, ctx->listRect, ctx->listItems, ctx->listScroll,
                                 ctx->listDragging);
        });
        return cal.event;
    }
    // Returns the event of the press frame. The event of the release frame is dropped, so a test
    // that needs it must use Call.
    int Press(Cal& cal, float x, float y, bool inactive = false)
    {
        const int e = Call(cal, {UiEvent::Move(x, y), UiEvent::ButtonDown()}, inactive);
        Call(cal, {UiEvent::ButtonUp()}, inactive);
        return e;
    }
    glm::vec2 Cell(const Cal& cal, int index) const
    {
        // The grid is seven equal rows and the days start in the second, hence index / 7 + 1. With
        // the time row, cell 22 is centred at x = 60 and y = 26 + 174 / 7 * 4.5, about 137.9.
        const float g0 = 26, g1 = cal.showTime ? 200 : 261, cw = 40, ch = (g1 - g0) / 7;
        return {cw * (index % 7) + cw / 2, g0 + ch * (index / 7 + 1) + ch / 2};
    }
    glm::vec2 PrevButton() const
    {
        // The margin is half of what the two digits leave of a 40-pixel column, but at least 5: a
        // text 14 wide gives 13, and so x = 241.5.
        const float m = std::max((40 - digits.x) / 2, 5.0f);
        return {280 - m - 17 - 8.5f, 13};
    }
    // Top-left of time box i (hour, minute, AM/PM).
    glm::vec2 TimeBox(int i) const
    {
        // Three boxes of width k with gaps of 9 are centred in 280 pixels, and in the 36-pixel row
        // below the grid. A text 14 wide gives k = 46 and boxes at x = 62, 117 and 172.
        const float k = digits.x + 32, bh = digits.y + 6;
        return {(280 - 3 * k - 18) / 2 + i * (k + 9), 200 + (36 - bh) / 2};
    }
};

TEST_F(CalendarWidget, NavigationAndPicking)
{
    Cal cal(2025, 1, 15, 9, 30);
    // A non-zero second makes the reset to 0 on picking a day visible.
    cal.second = 42;
    cal.showTime = true;
    Call(cal, {UiEvent::Move(700, 500)});
    EXPECT_EQ(cal.event, UICalNone);

    EXPECT_EQ(Press(cal, PrevButton().x, PrevButton().y), UICalMonthChanged);
    EXPECT_EQ(std::make_pair(cal.viewYear, cal.viewMonth), std::make_pair(2024, 12));
    EXPECT_EQ(cal.day, 15); // the chosen date stays
    // December 2024 starts on a Sunday: cell 39 is the greyed 2 January 2025.
    const glm::vec2 jan2 = Cell(cal, 39);
    EXPECT_EQ(Press(cal, jan2.x, jan2.y), UICalDayPicked);
    EXPECT_EQ(std::make_tuple(cal.year, cal.month, cal.day), std::make_tuple(2025, 1, 2));
    EXPECT_EQ(std::make_pair(cal.viewYear, cal.viewMonth), std::make_pair(2025, 1));
    EXPECT_EQ(cal.second, 0);
    EXPECT_EQ(std::make_pair(cal.hour, cal.minute), std::make_pair(9, 30));

    // Inactive: presses on days and chevrons do nothing.
    const glm::vec2 day20 = Cell(cal, 22);
    // January 2025 is in view with its 1st at index 3, so cell 22 is the 20th.
    EXPECT_EQ(Press(cal, day20.x, day20.y, true), UICalNone);
    EXPECT_EQ(Press(cal, PrevButton().x, PrevButton().y, true), UICalNone);
    EXPECT_EQ(cal.day, 2);
    EXPECT_EQ(cal.viewMonth, 1);
}

TEST_F(CalendarWidget, TimeListsAndButtons)
{
    Cal cal(2024, 9, 10, 20, 15); // 8 PM
    cal.showTime = true;
    Call(cal, {});
    const glm::vec2 hourBox = TimeBox(0) + glm::vec2(10, 5);
    EXPECT_EQ(Press(cal, hourBox.x, hourBox.y), UICalListOpened);
    // The list's rows are 20 high, so 2 * 20 + 10 below its top is the middle of the third row.
    const ImRect list = ui.Context()->listRect;
    EXPECT_EQ(UIComboGetFocusedName(), cal.name + "H");
    // Pick "3" (the third row) with PM selected.
    Press(cal, list.Min.x + 10, list.Min.y + 2 * 20 + 10);
    EXPECT_EQ(Call(cal, {}), UICalNone); // reported once, by the call that saw the list close
    // The third row is hour 3, and PM adds 12.
    EXPECT_EQ(cal.hour, 15);

    // Open and close again without a pick.
    EXPECT_EQ(Press(cal, hourBox.x, hourBox.y), UICalListOpened);
    // Unlike a pick, a press outside the list is reported by the same call that receives it.
    EXPECT_EQ(Press(cal, 5, 5), UICalListClosed);
    EXPECT_EQ(cal.hour, 15);

    // Cancel at the left of the button row, Ok at the right.
    const glm::vec2 cancel = UIGetTextDim("Cancel", 0, 1.0f);
    // The button is the text height plus 3, centred in a 25-pixel row, and the last 2 moves the
    // point inside it. A text 14 high gives 237 + 4 + 2 = 243.
    const float yb = 236 + 1 + (25 - (cancel.y + 3)) / 2 + 2;
    EXPECT_EQ(Press(cal, 3, yb), UICalCancel);
    EXPECT_EQ(Press(cal, 277, yb), UICalOk);
    EXPECT_EQ(Press(cal, 3, yb, true), UICalNone); // inactive
}

TEST_F(CalendarWidget, TimeChangeIsReportedWhenTheListCloses)
{
    Cal cal(2024, 9, 10, 20, 15);
    cal.showTime = true;
    Call(cal, {});
    const glm::vec2 hourBox = TimeBox(0) + glm::vec2(10, 5);
    Press(cal, hourBox.x, hourBox.y);
    const ImRect list = ui.Context()->listRect;
    // The pick closes the list during the overlay draw; the widget sees it on its next call.
    Call(cal, {UiEvent::Move(list.Min.x + 10, list.Min.y + 2 * 20 + 10), UiEvent::ButtonDown()});
    // Call takes the place of Press here because the event arrives in the release frame, whose
    // result Press throws away.
    EXPECT_EQ(Call(cal, {UiEvent::ButtonUp()}), UICalTimeChanged);
    EXPECT_EQ(cal.hour, 15);
}

} // namespace
