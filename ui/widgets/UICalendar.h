// The date and time picker: the calendar record with its date arithmetic and
// the widget drawing a month grid, month navigation and an optional time row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// What the last UIAddCalendarWidget call did.
enum UICalendarEvent : int32_t {
    UICalNone = 0,
    UICalDayPicked = 1,
    UICalTimeChanged = 2,    // a time list closed with the hour or minute changed
    UICalMonthChanged = 3,
    UICalListOpened = 4,
    UICalListClosed = 5,     // closed with the time unchanged
    UICalCancel = 6,
    UICalOk = 7,
};

// One of the 42 day cells under the weekday labels.
struct UICalendarCell {
    int32_t year = 0, month = 0, day = 0;
    bool inView = false; // a day of the month on view
};

class UIDataCalendar {
public:
    // Proleptic Gregorian arithmetic, no time zone.
    static int64_t DatetimeToS(int year, int month, int day, int hour, int minute, int second);
    static int32_t DatetimeToD(int year, int month, int day);
    static void DatetimeFromS(int64_t seconds, int& year, int& month, int& day, int& hour, int& minute, int& second);
    static int Weekday(int year, int month, int day); // 0 Sunday .. 6 Saturday
    static int DaysInMonth(int month, bool leap);     // 0 outside 1..12
    static bool IsLeapYear(int year);
    static std::string MonthAsString(int month, bool shortName); // empty outside 1..12

    static uint64_t calIndex; // numbers the calendars' names

    UIDataCalendar();        // now, from the local clock
    UIDataCalendar(int year, int month, int day, int hour, int minute);
    ~UIDataCalendar();       // removes the three time boxes
    UIDataCalendar(const UIDataCalendar&) = delete;
    UIDataCalendar& operator=(const UIDataCalendar&) = delete;

    void SetView(int year, int month);
    void SetDate(int year, int month, int day, int hour, int minute, int second);
    void SetToday();
    // Writes hour and minute into the time boxes (creating them when missing).
    void SyncToCombo();
    // Reads the time boxes back and reports their lists opening and closing in event.
    void SyncFromCombo();
    // Closes the open combo list when it is one of this calendar's time boxes.
    void CloseComboBoxes();
    // The day cells of the month on view, row by row from Sunday.
    std::array<UICalendarCell, 42> MonthGrid() const;

    int32_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int32_t viewYear = -1;
    int32_t viewMonth = -1;
    int32_t firstWeekday = 0;
    int32_t startsOnSunday = 0;
    float scale = 1.0f;
    int32_t headerFont = 0;
    float headerTextScale = 1.0f;
    int32_t headerColor = 0x000000;
    float headerHeight = 26.0f;
    bool showTime = false;
    float timeRowHeight = 36.0f;
    float buttonRowHeight = 25.0f;
    int32_t lineColor = 0xCCCCCC;
    std::string name;
    bool hourListOpen = false;
    bool minuteListOpen = false;
    bool ampmListOpen = false;
    int32_t chevronColor = 0xB5B4B2;
    int32_t dayFont = 0;
    int32_t selectedDayFont = 0;
    int32_t weekdayFont = 0;
    float dayTextScale = 1.0f;
    float selectedDayTextScale = 1.0f;
    float weekdayTextScale = 1.0f;
    int32_t dayColor = 0x000000;
    int32_t selectedDayTextColor = 0xFFFFFF;
    int32_t weekdayColor = 0x000000;
    int32_t selectedDayFill = 0x2EAADC;
    int32_t hoverColor = 0x000000;
    int32_t selectedHoverColor = 0xFFFFFF;
    float hoverAlpha = 0.08f;
    float selectedHoverAlpha = 0.0f;
    int32_t event = 0; // UICalendarEvent

private:
    void Init();
};

// Draws the calendar in rect (global) and applies the user's action to it.
// Inactive: nothing highlights or takes a press except the time boxes.
void UIAddCalendarWidget(ImRect rect, UIDataCalendar& cal, bool inactive);

} // namespace UILib
