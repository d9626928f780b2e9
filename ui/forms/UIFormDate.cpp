// The date input: lenient reading and pattern printing of dates, focus,
// commit and cancel, and the calendar overlay.
#include "ui/forms/UIFormDate.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// Two-digit years: 0-49 are 2000-2049, 50-99 are 1950-1999.
int YearNumber(long n) { return n < 50 ? int(2000 + n) : n < 100 ? int(1900 + n) : int(n); }

std::string Padded(long value, size_t width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

// ---- Reading and printing ----------------------------------------------------------------

bool UIFormDateInput::ParseDateText(const std::string& text, UIDataCalendar& cal)
{
    int month = -1, day = -1, year = -1, hour = -1, minute = -1, seps = 0;
    int meridiem = 0; // 1 AM, 2 PM
    long pending = -1;
    bool readable = true;
    const size_t n = text.size();
    auto upper = [&](size_t k) { return k < n ? char(std::toupper(static_cast<unsigned char>(text[k]))) : '\0'; };
    size_t i = 0;
    while (i < n) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (std::isdigit(ch)) {
            long v = 0;
            for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                v = std::min(v * 10 + (text[i] - '0'), 999999999L);
            pending = v;
            continue;
        }
        ++i;
        if (ch == ' ' || ch == ',') {
            if (pending >= 32) {
                if (year < 0)
                    year = YearNumber(pending);
            } else if (pending >= 0) {
                if (month < 0) {
                    if (pending <= 12)
                        month = std::max(int(pending), 1);
                    else if (day < 0)
                        day = int(pending);
                } else if (day < 0) {
                    day = int(pending);
                } else if (year < 0) {
                    year = int(pending) + 2000;
                } else if (minute < 0) {
                    minute = int(pending);
                }
            }
            pending = -1;
        } else if (ch == '-' || ch == '/') {
            if (month < 0) {
                if (pending < 0)
                    month = seps == 0 ? cal.month : 1;
                else if (pending <= 12)
                    month = std::max(int(pending), 1);
                else if (year < 0)
                    year = YearNumber(pending);
            } else if (day < 0) {
                if (pending < 0) {
                    if (seps == 1)
                        day = cal.day;
                } else if (pending <= 31) {
                    day = int(pending);
                } else if (year < 0) {
                    year = YearNumber(pending);
                }
            } else if (year < 0) {
                if (pending >= 0)
                    year = YearNumber(pending);
                else if (seps >= 2)
                    year = cal.year;
            }
            ++seps;
            pending = -1;
        } else if (ch == ':') {
            if (hour < 0)
                hour = pending < 0 ? cal.hour : pending >= 24 ? 0 : int(pending);
            else if (minute < 0)
                minute = pending < 0 ? cal.minute : pending >= 60 ? 0 : int(pending);
            pending = -1;
        } else if (std::isalpha(ch)) {
            const char u = upper(i - 1), u1 = upper(i), u2 = upper(i + 1);
            if (month >= 0) {
                if ((u == 'A' || u == 'P') && u1 == 'M' && hour >= 0) {
                    meridiem = u == 'A' ? 1 : 2;
                    ++i;
                } else if (u != 'P' && std::string_view("AJFMSOND").find(u) != std::string_view::npos) {
                    pending = -1;
                }
                continue; // the rest of a month name, or another word
            }
            int consumed = 1;
            switch (u) {
            case 'J': month = u1 == 'U' ? (u2 == 'L' ? 7 : 6) : 1; consumed = u1 == 'U' ? (u2 == 'L' ? 3 : 2) : 1; break;
            case 'F': month = 2; break;
            case 'M': month = u1 == 'A' ? (u2 == 'Y' ? 5 : 3) : 3; consumed = u1 == 'A' ? (u2 == 'Y' ? 3 : 2) : 1; break;
            case 'A': month = u1 == 'U' ? 8 : 4; consumed = u1 == 'U' ? 2 : 1; break;
            case 'S': month = 9; break;
            case 'O': month = 10; break;
            case 'N': month = 11; break;
            case 'D': month = 12; break;
            case 'P': continue; // names no month and keeps the pending number
            default: readable = false; pending = -1; continue;
            }
            i += size_t(consumed - 1);
            pending = -1;
        } else {
            readable = false;
            pending = -1;
        }
    }
    if (pending >= 0) {
        if (month < 0 && pending <= 12)
            month = std::max(int(pending), 1);
        else if (pending > 12 && year < 0)
            year = YearNumber(pending);
        else if (month >= 0 && day < 0 && pending <= 31)
            day = int(pending); // the day of a year-first date such as 2024-03-07
    }
    if (!readable)
        return false;
    if (year < 0)
        year = cal.year;
    if (month < 0)
        month = cal.month;
    if (cal.showTime) {
        if (hour < 0)
            hour = cal.hour;
        if (minute < 0)
            minute = cal.minute;
        if (meridiem == 2 && hour < 12)
            hour += 12;
        else if (meridiem == 1 && hour >= 12)
            hour -= 12;
    } else {
        hour = minute = 0;
    }
    const int length = UIDataCalendar::DaysInMonth(month, UIDataCalendar::IsLeapYear(year));
    day = std::clamp(day < 0 ? cal.day : day, 1, length);
    cal.SetDate(year, month, day, hour, minute, 0);
    return true;
}

std::string UIFormDateInput::FormatDateText(const std::string& pattern, const UIDataCalendar& cal)
{
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        switch (c) {
        case 'y': out += run <= 2 ? Padded(cal.year % 100, 2) : Padded(cal.year, 4); break;
        case 'm':
            if (run == 1)
                out += std::to_string(cal.month);
            else if (run == 2)
                out += (cal.month < 10 ? " " : "") + std::to_string(cal.month);
            else
                out += UIDataCalendar::MonthAsString(cal.month, run == 3);
            break;
        case 'd': out += Padded(cal.day, run); break;
        case 'h': out += Padded(cal.hour % 12 == 0 ? 12 : cal.hour % 12, run); break;
        case 'H': out += Padded(cal.hour, run); break;
        case 'M': out += Padded(cal.minute, run); break;
        case 'a':
            for (size_t k = 0; k < run; ++k)
                out += cal.hour < 12 ? "am" : "pm";
            break;
        case 'A':
            for (size_t k = 0; k < run; ++k)
                out += cal.hour < 12 ? "AM" : "PM";
            break;
        default: out.append(run, c);
        }
    }
    return out;
}

// ---- Item ----------------------------------------------------------------------------------

UIFormItem::BoxFormat UIFormDateInput::DefaultFormat() { return UIFormInputLook(); }

UIFormItem::BoxFormat UIFormDateInput::FocusFormat() { return UIFormInputFocusLook(); }

UIFormDateInput::UIFormDateInput(std::string& text, bool withTime)
    : UIFormItem(UIFormKindDateInput), boundText(&text),
      map(UITextMap::ModeSingleLine, text, UITextFormat{}, ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX))
{
    map.autoFocus = false;
    textFormat.alignY = 0.5f;
    map.UpdateFormat(textFormat);
    calendar.showTime = withTime;
    if (withTime)
        calendarSize.y += calendar.timeRowHeight + calendar.buttonRowHeight;
    TextToTimeData();
    map.Set(*boundText);
    lastText = *boundText;
}

UIFormDateInput::~UIFormDateInput()
{
    if (focus)
        map.SetFocus(false);
}

void UIFormDateInput::TimeDataToText()
{
    if (TimeToTextFunc(*boundText, calendar))
        return;
    *boundText = FormatDateText(timeFormat, calendar);
    map.Set(*boundText);
}

bool UIFormDateInput::TextToTimeData()
{
    if (TextToTimeFunc(*boundText, calendar))
        return true;
    if (boundText->empty()) {
        TimeDataToText();
        return true;
    }
    return ParseDateText(*boundText, calendar);
}

void UIFormDateInput::UpdateTimeFormat(const std::string& fmt)
{
    timeFormat = fmt;
    TimeDataToText();
}

void UIFormDateInput::UpdateDateTime(int year, int month, int day, int hour, int minute, int second)
{
    calendar.SetDate(year, month, day, hour, minute, second);
    TimeDataToText();
}

void UIFormDateInput::UpdateInputText(const std::string& text)
{
    *boundText = text;
    TextToTimeData();
    map.Set(*boundText);
    lastText = *boundText;
}

glm::vec2 UIFormDateInput::GetAutoDim()
{
    const glm::vec2 d = UIGetTextDim(*boundText, format.fontIndex, format.fontScale);
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, d.x),
            GetTotalWithPadding(paddingTopText, paddingBottomText, d.y)};
}

bool UIFormDateInput::SetFocus(bool f, int, bool)
{
    if (locked || f == focus)
        return focus;
    focus = f;
    map.SetFocus(f);
    if (f)
        lastText = *boundText;
    else
        calendar.CloseComboBoxes();
    return focus;
}

bool UIFormDateInput::RevertFocus() { return SetFocus(!focus, 1, true); }

void UIFormDateInput::RestoreLastText()
{
    *boundText = lastText;
    map.Set(*boundText);
    TextToTimeData();
}

bool UIFormDateInput::EnterKeyFocus()
{
    if (!locked && focus)
        SetFocus(false, 1, false);
    *boundText = map.GetText();
    if (TextToTimeData())
        TimeDataToText();
    else
        RestoreLastText(); // unreadable text never replaces the value with another date
    return focus;
}

bool UIFormDateInput::EscKeyFocus()
{
    if (!focus)
        return false;
    if (!locked)
        SetFocus(false, 1, false);
    RestoreLastText();
    return focus;
}

bool UIFormDateInput::ProcessKeyDown(int key)
{
    return map.focused && key != UIFormKeyEscape && key != UIFormKeyEnter && key != UIFormKeyTab &&
           key != UIFormKeyPadEnter;
}

std::vector<ImRect> UIFormDateInput::GetOverlayRects()
{
    if (!focus)
        return {};
    std::vector<ImRect> rects{overlayRect};
    if (UILibCTX && (calendar.hourListOpen || calendar.minuteListOpen || calendar.ampmListOpen))
        rects.push_back(UILibCTX->listRect);
    return rects;
}

void UIFormDateInput::PlaceOverlay(const ImRect& field)
{
    overlayRect = GetBB(field.Min.x, field.Max.y + 2.0f, calendarSize.x, calendarSize.y);
    if (UILibDS)
        FitBBinBB(overlayRect, ImRect(0.0f, 0.0f, UILibDS->displaySize.x, UILibDS->displaySize.y));
}

void UIFormDateInput::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const glm::vec2 mouse = GetGlobalMousePos();
    const ImRect field = GetContentRect(x, y);
    ImRect c = field;
    ImRect t = GetBB(c.Min.x + 5.0f, c.Min.y, c.GetWidth() - 5.0f, c.GetHeight());

    const int action = calendar.event;
    calendar.event = UICalNone;
    if (action == UICalDayPicked && !calendar.showTime && !locked)
        SetFocus(false, 1, false);
    else if (action == UICalTimeChanged)
        TimeDataToText();
    else if (action == UICalCancel && focus)
        EscKeyFocus();
    else if (action == UICalOk)
        EnterKeyFocus();

    textFormat.alignX = 0.0f;
    textFormat.alignY = 0.5f;
    const BoxFormat look = UIFormDrawInputBox(c, focus, format, focusFormat, cornerRadius, corners);
    if (focus)
        PlaceOverlay(c);
    UIFormDrawInputText(map, textFormat, look, t, c);

    if (DragStart()) {
        if (VecInBBClip(mouse, field)) {
            if (!blocked && !locked && !focus) {
                SetFocus(true, 1, false);
                PlaceOverlay(field);
            }
        } else if (focus) {
            const std::vector<ImRect> rects = GetOverlayRects();
            if (std::none_of(rects.begin(), rects.end(), [&](const ImRect& r) { return VecInBB(mouse, r); }))
                EscKeyFocus();
        }
    } else if (focus && (MiddleDragStart() || RightDragStart())) {
        EscKeyFocus();
    }

    if (map.focused && map.changed == 1) {
        *boundText = map.GetText();
        TextToTimeData();
    }
}

void UIFormDateInput::DrawOverlay(float, float)
{
    UIDropShadow(overlayRect, 13.0f, 0.18f, 15, 15, 0x222222, 1.0f, 1.0f);
    UIDrawBB(overlayRect, 0xFFFFFF);
    UIDrawBBOutline(overlayRect, 0xCCCCCC, 1.0f);
    overlayRect.Min.x += calendarMargin.x;
    overlayRect.Min.y += calendarMargin.y;
    overlayRect.Max.x -= calendarMargin.x;
    overlayRect.Max.y -= calendarMargin.y;
    UIAddCalendarWidget(overlayRect, calendar, locked);
    if (calendar.event == UICalDayPicked)
        TimeDataToText();
}

} // namespace UILib
