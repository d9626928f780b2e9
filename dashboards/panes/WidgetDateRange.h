// The date range widget: a start and an end field, each opening a calendar
// (with hour, minute and AM/PM lists for the date-and-time kind).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dashboards/panes/WidgetCard.h"

namespace UILib {
class UIDataCalendar;
}

class WidgetDateRange : public virtual WidgetObj {
public:
    explicit WidgetDateRange(WidgetCard& card);
    ~WidgetDateRange() override;

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;
    void DrawOverlay() override;

    // The shown text of one stored cell: a formula's date result or a date
    // text, in the widget's display format; "" for anything else.
    std::string EvalDateString(const std::string& text);
    // Opens the calendar of field k below fieldRect, at the field's date.
    void OpenCalendar(int k, const ImRect& fieldRect, float scale);
    // Applies the calendar's last result code to the open field.
    void ApplyCalendarEvent(int code);
    // A press outside the open calendar: the field returns to its committed text.
    void CloseCalendar(bool restore);

    std::unique_ptr<UILib::UIDataCalendar> Calendar;
    int32_t OpenField = -1;
    // Shown start, shown end, committed start, committed end.
    std::array<std::string, 4> Texts;
    float Inset = 2.0f;
};
