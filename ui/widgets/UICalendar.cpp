// The calendar record, its date arithmetic and the calendar widget.
#include "ui/widgets/UICalendar.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "data/values/IO_Datetimes.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIColor.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

// Keeps a chosen date and time beside a separately browsed month, and draws both as a grid the
// user can press. The drawing call lays out the cells from the record, notes which cell or arrow
// was pressed and applies it once the grid is drawn, leaving the outcome in event for the caller.
// Hour, minute and AM/PM exist a second time in three combo boxes found by the calendar's name, so
// a change on either side has to be carried across by a sync. Days and seconds count from 1
// January 1970 and are negative before it.
uint64_t UIDataCalendar::calIndex = 0;

namespace {

const std::vector<std::string>& HourItems()
{
    // Built on the first call and then shared by reference. Row 0 reads 1 and row 11 reads 12, the
    // order HourIndex and HourFrom depend on.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (int h = 1; h <= 12; ++h)
            v.push_back(std::to_string(h));
        return v;
    }();
    return items;
}

const std::vector<std::string>& MinuteItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        // The row number is the minute itself, so the syncs copy it without conversion; the
        // leading zero affects the text alone.
        for (int m = 0; m < 60; ++m)
            v.push_back((m < 10 ? "0" : "") + std::to_string(m));
        return v;
    }();
    return items;
}

const std::vector<std::string>& AmPmItems()
{
    static const std::vector<std::string> items{"AM", "PM"};
    return items;
}

// Maps an hour of 0..23 to its row in HourItems. Midnight and noon both land on row 11, the "12";
// 15 gives row 2, the "3". The AM/PM half is lost here and kept by the third box.
int HourIndex(int hour) { return hour == 0 || hour == 12 ? 11 : hour > 12 ? hour - 13 : hour - 1; }

// Inverse of HourIndex together with the AM/PM row: row 2 with PM gives 3 + 12 = 15, row 11 with
// AM gives 0 and row 11 with PM gives 12.
int HourFrom(int hourIndex, int ampmIndex) { return (hourIndex == 11 ? 0 : hourIndex + 1) + (ampmIndex == 1 ? 12 : 0); }

void LocalNow(int& y, int& mo, int& d, int& h, int& mi, int& s)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(UINow());
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, while the calendar uses full years and
    // months 1..12.
    y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday, h = tm.tm_hour, mi = tm.tm_min, s = tm.tm_sec;
}

} // namespace

int32_t UIDataCalendar::DatetimeToD(int year, int month, int day)
{
    return static_cast<int32_t>(IO_Datetimes::DaysFromCivil(year, month, day));
}

int64_t UIDataCalendar::DatetimeToS(int year, int month, int day, int hour, int minute, int second)
{
    // The day count is widened before the multiplication, since a 32-bit product would overflow
    // after about 24,855 days, early in 2038.
    return int64_t(DatetimeToD(year, month, day)) * 86400 + hour * 3600 + minute * 60 + second;
}

void UIDataCalendar::DatetimeFromS(int64_t seconds, int& year, int& month, int& day, int& hour, int& minute,
                                   int& second)
{
    // C++ division rounds towards zero, so a time before 1970 leaves a negative remainder. The
    // branch below moves it into 0..86399 and takes the day before: -1 gives remainder 86399 and
    // day -1, which reads 23:59:59 on 31 December 1969.
    int64_t r = seconds % 86400;
    int64_t days = seconds / 86400;
    if (r < 0) {
        r += 86400;
        days = (seconds - 86400) / 86400;
    }
    hour = int(r / 3600);
    // The total minutes of the day less those in the full hours: 86399 / 60 = 1439, minus 23 * 60,
    // leaves 59.
    minute = int(r / 60 - hour * 60);
    second = int(r % 60);
    int64_t y = 0;
    int32_t m = 0, d = 0;
    IO_Datetimes::CivilFromDays(days, y, m, d);
    year = static_cast<int>(y), month = m, day = d;
}

int UIDataCalendar::Weekday(int year, int month, int day)
{
    const int64_t days = DatetimeToD(year, month, day);
    // Day 0 was a Thursday, hence the shift by 4. Below day -4 the remainder would turn negative,
    // so the second form counts back from Saturday: day -5 gives 0 + 6 = 6, and day -11 gives -6 +
    // 6 = 0, a Sunday.
    return int(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

int UIDataCalendar::DaysInMonth(int month, bool leap)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return leap ? 29 : 28;
    default: return 0;
    }
}

bool UIDataCalendar::IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::string UIDataCalendar::MonthAsString(int month, bool shortName)
{
    static const char* const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return {};
    const std::string full = names[month - 1];
    return shortName ? full.substr(0, 3) : full;
}

UIDataCalendar::UIDataCalendar()
{
    LocalNow(year, month, day, hour, minute, second);
    Init();
}

UIDataCalendar::UIDataCalendar(int y, int mo, int d, int h, int mi)
    : year(y), month(mo), day(d), hour(h), minute(mi), second(0)
{
    Init();
}

void UIDataCalendar::Init()
{
    // The running number gives every calendar its own name, which keeps its time boxes apart from
    // those of other calendars in the shared registry. The name must be set before SyncToCombo,
    // which builds the box names from it.
    name = std::to_string(calIndex++) + "_UIDataCalendar";
    SetView(year, month);
    SyncToCombo();
}

UIDataCalendar::~UIDataCalendar()
{
    // Without a context there is no registry to remove the boxes from, so a calendar may outlive
    // the UI.
    if (!UILibCTX)
        return;
    for (const char* suffix : {"H", "M", "A"})
        UIRemoveComboBox(name + suffix);
}

void UIDataCalendar::SetView(int y, int m)
{
    // SetView is the one place that derives firstWeekday and startsOnSunday. Writing viewYear or
    // viewMonth directly would leave both stale, and this early return could then keep them so.
    if (y == viewYear && m == viewMonth)
        return;
    viewYear = y;
    viewMonth = std::clamp(m, 1, 12);
    firstWeekday = Weekday(viewYear, viewMonth, 1);
    // Makes MonthGrid show a full week of the previous month when the first falls on a Sunday.
    startsOnSunday = firstWeekday == 0 ? 1 : 0;
}

void UIDataCalendar::SetDate(int y, int mo, int d, int h, int mi, int s)
{
    // The values are stored as given; only the month on view is clamped to 1..12.
    year = y, month = mo, day = d, hour = h, minute = mi, second = s;
    SetView(year, month);
    SyncToCombo();
}

void UIDataCalendar::SetToday()
{
    int y, mo, d, h, mi, s;
    LocalNow(y, mo, d, h, mi, s);
    SetDate(y, mo, d, h, mi, s);
}

void UIDataCalendar::SyncToCombo()
{
    if (!UILibCTX) // no UI yet: the boxes are made on the first sync inside a context
        return;
    // UIAddComboBox returns the existing box when there is one and ignores the 0 passed here, so
    // the selection is assigned separately. The index of -1 keeps the box out of the renumbering
    // done for boxes with an index of 0 or more.
    UIAddComboBox(name + "H", 0, -1)->selected = HourIndex(hour);
    UIAddComboBox(name + "M", 0, -1)->selected = minute;
    UIAddComboBox(name + "A", 0, -1)->selected = hour > 11 ? 1 : 0;
}

void UIDataCalendar::SyncFromCombo()
{
    UIComboBox* comboBox = UIGetComboBox(name + "H");
    UIComboBox* m = UIGetComboBox(name + "M");
    UIComboBox* a = UIGetComboBox(name + "A");
    // A box that has gone missing holds no choice to read, so the record wins and the boxes are
    // made again from it.
    if (!comboBox || !m || !a) {
        SyncToCombo();
        return;
    }
    bool changed = false;
    // The hour comes from two boxes, so nothing is taken over until the three lists are closed.
    // Row 2 with PM then reads as 15 and marks a change if hour held something else.
    if (!comboBox->open && !m->open && !a->open) {
        const int newHour = HourFrom(comboBox->selected, a->selected);
        if (newHour != hour)
            hour = newHour, changed = true;
        if (m->selected != minute)
            minute = m->selected, changed = true;
    }
    // Compares a box with its state at the last sync, so an opening or closing is reported once.
    // If two boxes switch in the same sync, as when a press moves from one to the next, the later
    // call below sets the event.
    auto track = [&](const UIComboBox* box, bool& remembered) {
        if (box->open == remembered)
            return;
        remembered = box->open;
        event = box->open ? UICalListOpened : changed ? UICalTimeChanged : UICalListClosed;
    };
    track(comboBox, hourListOpen);
    track(m, minuteListOpen);
    track(a, ampmListOpen);
}

void UIDataCalendar::CloseComboBoxes()
{
    const std::string open = UIComboGetFocusedName();
    // The check against the three names leaves a list that belongs to another box open.
    if (!open.empty() && (open == name + "H" || open == name + "M" || open == name + "A"))
        UIComboExitFocus();
}

std::array<UICalendarCell, 42> UIDataCalendar::MonthGrid() const
{
    std::array<UICalendarCell, 42> cells{};
    // Number of cells before the first of the month, 1..7. With a month of 31 days at most 38
    // cells are used, so 42 always suffice and the last row ends in the next month.
    const int lead = startsOnSunday ? 7 : firstWeekday;
    const int prevYear = viewMonth == 1 ? viewYear - 1 : viewYear;
    const int prevMonth = viewMonth == 1 ? 12 : viewMonth - 1;
    // January looks back to December of the year before; the year matters for the leap day when
    // March is on view.
    const int prevDays = DaysInMonth(prevMonth, IsLeapYear(prevYear));
    const int days = DaysInMonth(viewMonth, IsLeapYear(viewYear));
    const int nextYear = viewMonth == 12 ? viewYear + 1 : viewYear;
    const int nextMonth = viewMonth == 12 ? 1 : viewMonth + 1;
    for (int i = 0; i < 42; ++i) {
        // With lead 3 and a previous month of 31 days, cells 0..2 show 29, 30 and 31, cell 3 shows
        // 1, and the next month starts again at 1 in cell 3 + days.
        if (i < lead)
            cells[i] = {prevYear, prevMonth, prevDays - lead + 1 + i, false};
        else if (i < lead + days)
            cells[i] = {viewYear, viewMonth, i - lead + 1, true};
        else
            cells[i] = {nextYear, nextMonth, i - lead - days + 1, false};
    }
    return cells;
}

void UIAddCalendarWidget(ImRect r, UIDataCalendar& cal, bool inactive)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const InputStateData& in = *UILibIS;
    const glm::vec2 mouse(in.mousePos);
    const bool press = !inactive && in.leftState == UIEdgeDown;
    const float W = cal.scale;
    const float x1 = r.Min.x, y1 = r.Min.y, x2 = r.Max.x, y2 = r.Max.y;
    const float titleBottom = y1 + cal.headerHeight * W;
    const float g0 = titleBottom;
    const float g1 = cal.showTime ? y2 - (cal.timeRowHeight + cal.buttonRowHeight) * W : y2;
    // Seven rows share the height: one for the weekday labels and six for the days.
    const float cw = (x2 - x1) / 7, ch = (g1 - g0) / 7;
    const glm::vec2 digits = UIGetTextDim("30", cal.dayFont, cal.dayTextScale);
    // Lines the title and the arrows up with the digits of the outer columns, which are centred in
    // their cells, but keeps at least 5 scaled units free.
    const float margin = std::max((cw - digits.x) / 2, 5 * W);
    auto hovered = [&](const ImRect& box) { return !inactive && VecInBB(mouse, box); };

    UIAddTextWithFontBB(ImRect(x1 + margin, y1, x2 - margin, titleBottom),
                        UIDataCalendar::MonthAsString(cal.viewMonth, false) + " " + std::to_string(cal.viewYear),
                        cal.headerColor, cal.headerFont, {0.0f, 0.5f}, cal.headerTextScale);

    // Month navigation.
    int navigate = 0;
    const float c = 17 * W, cy = (y1 + titleBottom) / 2 - c / 2;
    struct Nav {
        ImRect box;
        float alpha;
        int step;
    };
    const Nav navs[2] = {{ImRect(x2 - margin - c, cy, x2 - margin, cy + c), 18.0f / 255.0f, +1},
                         {ImRect(x2 - margin - 2 * c, cy, x2 - margin - c, cy + c), 0.07f, -1}};
    for (const Nav& n : navs) {
        if (hovered(n.box)) {
            UIDrawAlphaRoundBB(n.box, 0x000000, n.alpha, 3 * W);
            if (press)
                navigate = n.step;
        }
        const ImRect chevron(n.box.Min.x + 5.25f * W, n.box.Min.y + 2 * W, n.box.Max.x - 5.25f * W,
                             n.box.Max.y - 2 * W);
        if (n.step > 0)
            UIAddChevronRight(chevron, cal.chevronColor, 1.0f, 1.5f * W);
        else
            UIAddChevronLeft(chevron, cal.chevronColor, 1.0f, 1.5f * W);
    }

    static const char* const weekdays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    for (int col = 0; col < 7; ++col)
        UIAddTextWithFontBB(ImRect(x1 + col * cw, g0, x1 + (col + 1) * cw, g0 + ch), weekdays[col], cal.weekdayColor,
                            cal.weekdayFont, {0.5f, 0.5f}, cal.weekdayTextScale);

    // Day cells.
    const UICalendarCell* picked = nullptr;
    const std::array<UICalendarCell, 42> cells = cal.MonthGrid();
    for (int i = 0; i < 42; ++i) {
        const UICalendarCell& cell = cells[i];
        const int col = i % 7, row = i / 7 + 1;
        const ImRect box(x1 + col * cw, g0 + row * ch, x1 + (col + 1) * cw, g0 + (row + 1) * ch);
        const ImRect inner(box.Min.x + 2, box.Min.y + 2, box.Max.x - 2, box.Max.y - 2);
        const std::string text = std::to_string(cell.day);
        const bool over = hovered(box);
        // A day outside the month on view is never drawn as chosen, even if it is the selected
        // date.
        const bool chosen = cell.inView && cell.day == cal.day && cell.month == cal.month && cell.year == cal.year;
        if (chosen) {
            UIDrawBB(inner, cal.selectedDayFill);
            if (over)
                UIDrawAlphaBB(inner, cal.selectedHoverColor, cal.selectedHoverAlpha);
            UIAddTextWithFontBB(box, text, cal.selectedDayTextColor, cal.selectedDayFont, {0.5f, 0.5f},
                                cal.selectedDayTextScale);
        } else {
            if (over)
                UIDrawAlphaBB(inner, cal.hoverColor, cal.hoverAlpha);
            if (cell.inView)
                UIAddTextWithFontBB(box, text, cal.dayColor, cal.dayFont, {0.5f, 0.5f}, cal.dayTextScale);
            else
                UIAddAlphaTextWithFontBB(box, text, cal.dayColor, 0.35f, cal.dayFont, {0.5f, 0.5f}, cal.dayTextScale);
        }
        // The press is only noted here. Applying it inside the loop would change the selection
        // while the remaining cells are still being drawn.
        if (over && press)
            picked = &cell;
    }

    cal.event = UICalNone;
    const float t = cal.timeRowHeight * W, b = cal.buttonRowHeight * W;
    if (cal.showTime && t > 0) {
        dl->AddLine(ImVec2(x1, g1), ImVec2(x2, g1), Cl(cal.lineColor), 1.0f);
        dl->AddLine(ImVec2(x1, g1 + t), ImVec2(x2, g1 + t), Cl(cal.lineColor), 1.0f);
        auto button = [&](const std::string& label, bool right) {
            const glm::vec2 size = UIGetTextDim(label, cal.dayFont, cal.dayTextScale);
            const float yb = g1 + t + W + (b - (size.y + 3)) / 2;
            const float bx = right ? x2 - (size.x + 9) : x1;
            const ImRect box(bx, yb, bx + size.x + 9, yb + size.y + 3);
            bool pressed = false;
            if (hovered(box)) {
                UIDrawAlphaRoundBB(box, cal.hoverColor, cal.hoverAlpha, 3 * W);
                pressed = press;
            }
            UIAddTextWithFontBB(box, label, cal.dayColor, cal.dayFont, {0.5f, 0.5f}, cal.dayTextScale);
            return pressed;
        };
        const bool cancel = button("Cancel", false);
        const bool ok = button("Ok", true);

        const float k = digits.x + 32 * W, bh = digits.y + 6 * W, gap = 9 * W;
        // Centres three boxes of width k and the two gaps of 9 between them, which make up the 18.
        const float left = x1 + ((x2 - x1) - 3 * k - 18 * W) / 2, top = g1 + (t - bh) / 2;
        const std::vector<std::string>* lists[3] = {&HourItems(), &MinuteItems(), &AmPmItems()};
        const char* suffixes[3] = {"H", "M", "A"};
        for (int i = 0; i < 3; ++i) {
            UIComboBox* box = UIAddComboBox(cal.name + suffixes[i], 0, -1);
            box->scale = W;
            const float bx = left + i * (k + gap);
            UIDrawComboBox(box, ImRect(bx, top, bx + k, top + bh), *lists[i]);
        }
        // Runs after the boxes are drawn, as drawing them is what opens or closes a list on this
        // frame's press.
        cal.SyncFromCombo();
        // Placed after the sync so that a button overrides the event of a list which the same
        // press closed.
        if (cancel)
            cal.event = UICalCancel;
        else if (ok)
            cal.event = UICalOk;
        // A press on a day or arrow that also closes an open time list ends here, so it dismisses
        // the list without changing the date or the month.
        if (cal.event != UICalNone)
            return;
    }

    if (picked) {
        // Year and month come from the cell, so picking a greyed day of a neighbouring month also
        // moves the view there. Hour and minute stay as they were.
        cal.year = picked->year, cal.month = picked->month, cal.day = picked->day;
        cal.second = 0;
        cal.SetView(cal.year, cal.month);
        cal.SyncToCombo();
        cal.event = UICalDayPicked;
    } else if (navigate != 0) {
        // Browsing wraps at the year's ends, from December 2024 to January 2025 for example, and
        // leaves the selected date alone.
        int y = cal.viewYear, m = cal.viewMonth + navigate;
        if (m < 1)
            m = 12, --y;
        else if (m > 12)
            m = 1, ++y;
        cal.SetView(y, m);
        cal.event = UICalMonthChanged;
    }
}

} // namespace UILib
