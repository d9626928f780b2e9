// The date input: reading dates leniently, printing them by pattern, and
// the field's commit, cancel and calendar overlay.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

struct Date {
    int year, month, day, hour, minute;
};

// Reads text into a calendar standing at 1 January 2024, 09:30.
bool Parse(const std::string& text, bool withTime, Date& out)
{
    // The starting values show which parts a text leaves alone: "june 5" keeps the year 2024, and
    // "may 2024" keeps day 1.
    UIDataCalendar cal(2024, 1, 1, 9, 30);
    cal.showTime = withTime;
    const bool ok = UIFormDateInput::ParseDateText(text, cal);
    // Copied out even when reading fails, so that a caller can check that the calendar did not
    // change.
    out = {cal.year, cal.month, cal.day, cal.hour, cal.minute};
    return ok;
}

TEST(UiFormDate, ReadsTheCommonForms)
{
    UiHarness ui;
    struct Case {
        const char* text;
        bool withTime;
        // Two-digit years below 50 fall in the 2000s, from 50 on in the 1900s. In "31/12/99" 31
        // can't be a month and becomes the year 2031, 12 is the month, and 99 is no day, so day 1
        // stays. A minute of 30 where the text says 05 is the one left from 09:30.
        Date expected;
    } cases[] = {
        {"3/7/2024", false, {2024, 3, 7, 0, 0}},
        {"March 7, 2024", false, {2024, 3, 7, 0, 0}},
        {"7", false, {2024, 7, 1, 0, 0}},            // a lone number up to 12 is a month
        {"2024-03-07", false, {2024, 3, 7, 0, 0}},   // year first
        {"2024-12-31", false, {2024, 12, 31, 0, 0}},
        {"31/12/99", false, {2031, 12, 1, 0, 0}},
        {"2/30/2023", false, {2023, 2, 28, 0, 0}},   // limited to the month's length
        {"2/30/2024", false, {2024, 2, 29, 0, 0}},
        {"feb 30 2024", false, {2024, 2, 29, 0, 0}},
        {"12/31/99", false, {1999, 12, 31, 0, 0}},
        {"1/2/49", false, {2049, 1, 2, 0, 0}},
        {"1/2/50", false, {1950, 1, 2, 0, 0}},
        {"Jul 4 1999", false, {1999, 7, 4, 0, 0}},
        {"june 5", false, {2024, 6, 5, 0, 0}},
        {"may 2024", false, {2024, 5, 1, 0, 0}},
        {"3/7/2024 4:05 PM", true, {2024, 3, 7, 16, 5}},
        {"3/7/2024 12:30 AM", true, {2024, 3, 7, 0, 30}},
        {"3/7/2024 12:30 PM", true, {2024, 3, 7, 12, 30}},
        {"3/7/2024 25:10 ", true, {2024, 3, 7, 0, 10}},   // an hour of 24 or more counts as 0
        {"3/7/2024 16:05", true, {2024, 3, 7, 16, 30}},   // the last number is never a minute
        {"3/7/2024 16:05 ", true, {2024, 3, 7, 16, 5}},
        {"3/7/2024 4:05PM", true, {2024, 3, 7, 16, 30}}, // PM read, the pending 05 dropped
        {"3/7/2024 4:05", false, {2024, 3, 7, 0, 0}},     // no time shown: midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Date d{};
        EXPECT_TRUE(Parse(c.text, c.withTime, d));
        EXPECT_EQ(d.year, c.expected.year);
        EXPECT_EQ(d.month, c.expected.month);
        EXPECT_EQ(d.day, c.expected.day);
        EXPECT_EQ(d.hour, c.expected.hour);
        EXPECT_EQ(d.minute, c.expected.minute);
    }
}

TEST(UiFormDate, RefusesTextItCannotRead)
{
    UiHarness ui;
    // A word that is no month, a stray sign and dots as separators are refused. "3/7/2024 #"
    // starts with a good date, so it shows that nothing is stored until the whole text has been
    // read.
    for (const char* text : {"hello", "3/7/2024 #", "3.7.2024", "xmas 2024"}) {
        SCOPED_TRACE(text);
        Date d{};
        EXPECT_FALSE(Parse(text, false, d));
        EXPECT_EQ(d.year, 2024); // the calendar is left as it was
        EXPECT_EQ(d.month, 1);
        EXPECT_EQ(d.day, 1);
        // A successful read without a time would have set the hour to 0, so 9 proves that this
        // step was not reached either.
        EXPECT_EQ(d.hour, 9);
    }
}

TEST(UiFormDate, PrintsByPattern)
{
    UiHarness ui;
    struct Case {
        const char* pattern;
        Date at;
        // Case matters: m is the month and M the minute. mm pads with a space but dd with zeros,
        // so March 7 gives " 3/07". h counts to 12, with hour 0 as 12, while HH runs to 23. A
        // repeated a repeats the suffix, a fifth y adds no digit, and letters without a meaning
        // are copied.
        const char* expected;
    } cases[] = {
        {"m/d/yyyy", {2024, 3, 7, 16, 5}, "3/7/2024"},
        {"mm/dd/yyyy h:MM A", {2024, 3, 7, 16, 5}, " 3/07/2024 4:05 PM"},
        {"mm/dd/yy", {2024, 11, 17, 0, 0}, "11/17/24"},
        {"mmm d, yyyy", {2024, 3, 7, 0, 0}, "Mar 7, 2024"},
        {"mmmm ddd", {2024, 12, 7, 0, 0}, "December 007"},
        {"h:MM a", {2024, 1, 1, 0, 7}, "12:07 am"},
        {"HH:MM aa", {2024, 1, 1, 13, 7}, "13:07 pmpm"},
        {"yyyyy-x", {824, 1, 1, 0, 0}, "0824-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        UIDataCalendar cal(c.at.year, c.at.month, c.at.day, c.at.hour, c.at.minute);
        EXPECT_EQ(UIFormDateInput::FormatDateText(c.pattern, cal), c.expected);
    }
}

TEST(UiFormDate, AnEmptyTextGetsTodayAndEditsCommitOrCancel)
{
    UiHarness ui;
    std::string text;
    UIForm form("f", UIFormTopToBottom, 0);
    UIFormDateInput* input = AddDateInput(form, text, false);
    // Compared with the input's own calendar, not a fixed date, so the test passes on any day.
    EXPECT_EQ(text, UIFormDateInput::FormatDateText("m/d/yyyy", input->calendar));
    EXPECT_FALSE(text.empty());

    input->UpdateInputText("3/7/2024");
    EXPECT_EQ(input->calendar.day, 7);
    // A new pattern rewrites the caller's text at once from the calendar.
    input->UpdateTimeFormat("yyyy-mm-dd");
    EXPECT_EQ(text, "2024- 3-07");
    input->UpdateTimeFormat("m/d/yyyy");

    EXPECT_TRUE(input->SetFocus(true, 1, false));
    EXPECT_TRUE(input->GetOverlayState());
    // The edit goes into map and reaches the caller's text on Enter, which reads it, prints it
    // again by the pattern and returns false.
    input->map.Set("March 9 2024");
    EXPECT_FALSE(input->EnterKeyFocus());
    EXPECT_EQ(text, "3/9/2024"); // normalised

    input->SetFocus(true, 1, false);
    input->map.Set("garbage");
    input->EnterKeyFocus();
    EXPECT_EQ(text, "3/9/2024"); // unreadable: the value stays
    EXPECT_EQ(input->calendar.day, 9);

    input->SetFocus(true, 1, false);
    // Both the caller's text and the edit buffer are changed, so Esc has to restore a remembered
    // copy and can't just drop the buffer.
    text = "4/1/2024";
    input->map.Set(text);
    EXPECT_FALSE(input->EscKeyFocus());
    EXPECT_EQ(text, "3/9/2024"); // back to the text from when focus was taken
    EXPECT_EQ(input->calendar.month, 3);
    EXPECT_FALSE(input->EscKeyFocus()); // not focused: nothing
}

TEST(UiFormDate, ClickOpensTheCalendarUnderTheFieldAndOutsideCancels)
{
    UiHarness ui;
    std::string text = "3/7/2024";
    UIFormDateInput input(text, true);
    EXPECT_EQ(input.calendarSize, glm::vec2(200, 261));
    DrawItem(ui, input, {120, 20}, PressAt({10, 10}));
    ASSERT_TRUE(input.focus);
    // The field is 20 high and the calendar starts 2 below it. One frame later the focused box has
    // grown and pushes it down to 23.
    EXPECT_EQ(input.overlayRect.Min.y, 22.0f);
    DrawItem(ui, input, {120, 20}, Release());
    EXPECT_EQ(input.overlayRect.Min.y, 23.0f); // under the grown focused box
    EXPECT_EQ(input.GetOverlayRects().size(), 1u);

    // The point is outside the field but within the 200 x 261 calendar, so both areas must count
    // as inside.
    DrawItem(ui, input, {120, 20}, PressAt({50, 100})); // inside the calendar: stays open
    EXPECT_TRUE(input.focus);
    DrawItem(ui, input, {120, 20}, Release());
    // The calendar ends at 23 + 261 = 284, so this point misses it as well as the field.
    DrawItem(ui, input, {120, 20}, PressAt({500, 500}));
    EXPECT_FALSE(input.focus);
    EXPECT_EQ(text, "3/7/2024");

    // Near the bottom the calendar moves up inside the display.
    DrawItem(ui, input, {120, 20}, Release());
    // Below a field at y = 550 the calendar would end at 550 + 22 + 261 = 833. It is moved up
    // until its bottom meets the display's edge at 600.
    DrawItem(ui, input, {120, 20}, PressAt({10, 560}), false, {0, 550});
    EXPECT_EQ(input.overlayRect.Max.y, 600.0f);
}

} // namespace
