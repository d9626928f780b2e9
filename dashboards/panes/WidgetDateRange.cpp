// Date range widget: the two fields, their calendar and the shown dates.
#include "dashboards/panes/WidgetDateRange.h"

#include <cfloat>

#include "data/looks/DateRangeText.h"
#include "data/values/IO_Datetimes.h"
#include "formula/eval/DashEval.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/widgets/UICalendar.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

// Shows a start and an end date and lets a press edit either one through a calendar. Texts keeps
// the shown text of field k at k and its committed text at k + 2, so an edit that is given up can
// be put back. DrawObj lays out the fields and opens or closes the calendar on a press;
// DrawOverlay draws it in the card's first overlay rectangle and passes its event to
// ApplyCalendarEvent. OpenField names the field being edited, -1 for none.
WidgetDateRange::WidgetDateRange(WidgetCard& card)
    : WidgetObj(card), Calendar(std::make_unique<UILib::UIDataCalendar>())
{
    SyncFromWDATA(true);
}

WidgetDateRange::~WidgetDateRange() = default;

void WidgetDateRange::SyncFromWDATA(bool full)
{
    NoColumn = Data->Column.empty();
    const bool withTime = Data->Type == "Date & Time Range";
    // Set before the loop, because EvalDateString reads showTime to choose the text format.
    Calendar->showTime = withTime;
    // Row 0 is the start and row 1 the end; missing rows are added empty and filled below, further
    // rows are dropped.
    Data->Grid.resize(2);
    for (size_t k = 0; k < 2; ++k) {
        std::vector<std::string>& row = Data->Grid[k];
        // The default formula is written into the settings themselves, in place of the whole row.
        if (row.empty() || row[0].empty())
            row.assign(1, withTime ? "=NOW()" : "=TODAY()");
        // The dates the user chose stay; the stored ones are only checked.
        const std::string stored = EvalDateString(row[0]);
        // Shown and committed text are set together, so no edit is pending: k = 1 fills Texts[1]
        // and Texts[3].
        if (full)
            Texts[k] = Texts[k + 2] = stored;
        if (stored.empty())
            Card.Errors.push_back("date range \"" + Data->Label + "\": the saved " + (k == 0 ? "start" : "end") +
                                  " \"" + row[0] + "\" gives no date; the field stays empty and the text is kept");
    }
    Card.Ready = true;
}

std::string WidgetDateRange::EvalDateString(const std::string& text)
{
    if (text.empty())
        return std::string();
    const bool withTime = Calendar->showTime;
    IO_Datetimes::DateTime value;
    if (text[0] == '=') {
        double serial = 0;
        std::string why;
        if (!DASHEVAL::DateOfFormula(text, nullptr, serial, why))
            return std::string();
        // The formula's result is an Excel serial: whole days, with the time of day as the
        // fraction (.5 is noon).
        value.FromExcelTime(serial);
        return DateRangeText(value, withTime);
    }
    if (!ReadDateRangeText(text, value))
        return std::string();
    return DateRangeText(value, withTime);
}

void WidgetDateRange::OpenCalendar(int k, const ImRect& field, float s)
{
    OpenField = k;
    // Unscaled, the calendar is 200 wide and 200 high, or 261 high with the time; at s = 2 with
    // the time it takes 400 by 522. Its rectangle replaces any others, so that it is entry 0, the
    // one DrawOverlay uses.
    const float height = (Calendar->showTime ? 261.0f : 200.0f) * s;
    Card.OverlayRects.assign(1, ImRect(field.Min.x, field.Max.y + s, field.Min.x + 200.0f * s,
                                       field.Max.y + s + height));
    IO_Datetimes::DateTime value;
    // An empty or unreadable field sets no date, and the calendar keeps the one it had.
    if (!Texts[static_cast<size_t>(k)].empty() && ReadDateRangeText(Texts[static_cast<size_t>(k)], value))
        Calendar->SetDate(value.year, value.month, value.day, value.hour, value.minute, value.second);
}

void WidgetDateRange::CloseCalendar(bool restore)
{
    // Must run before OpenField is reset, as the index picks the slots: field 1 gets Texts[1] back
    // from Texts[3].
    if (restore && OpenField >= 0)
        Texts[static_cast<size_t>(OpenField)] = Texts[static_cast<size_t>(OpenField) + 2];
    Card.OverlayRects.clear();
    OpenField = -1;
}

void WidgetDateRange::ApplyCalendarEvent(int code)
{
    if (OpenField < 0)
        return;
    const size_t k = static_cast<size_t>(OpenField);
    IO_Datetimes::DateTime picked;
    picked.year = Calendar->year;
    picked.month = Calendar->month;
    picked.day = Calendar->day;
    picked.hour = Calendar->hour;
    picked.minute = Calendar->minute;
    picked.second = Calendar->second;
    // Without a time there is nothing left to confirm: picking a day commits the text and closes
    // the calendar, and other codes are ignored.
    if (Data->Type == "Date Range") {
        if (code == UILib::UICalDayPicked) {
            Texts[k] = Texts[k + 2] = DateRangeText(picked, false);
            CloseCalendar(false);
        }
        return;
    }
    // With a time, a picked day or changed time alters only the shown text. The committed slot
    // waits for OK, so that Cancel or a press outside can still restore it.
    if (code == UILib::UICalDayPicked || code == UILib::UICalTimeChanged || code == UILib::UICalOk) {
        Texts[k] = DateRangeText(picked, true);
        if (code == UILib::UICalOk) {
            Texts[k + 2] = Texts[k];
            CloseCalendar(false);
            return;
        }
    }
    else if (code == UILib::UICalCancel) {
        CloseCalendar(true);
        return;
    }
    else if (code == UILib::UICalListOpened)
        Card.OverlayRects.emplace_back(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    else if (code == UILib::UICalListClosed && Card.OverlayRects.size() > 1)
        Card.OverlayRects.pop_back();
    // An open list's real rectangle takes the place of the inverted, empty one added when it
    // opened; the calendar's own stays in front of it.
    if ((Calendar->hourListOpen || Calendar->minuteListOpen || Calendar->ampmListOpen) && !Card.OverlayRects.empty())
        Card.OverlayRects.back() = UILib::UIGetComboRect();
}

void WidgetDateRange::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    // The 14 scaled units are the gap between the fields. With InputWidth 214 and s = 1, each
    // field is 100 wide, the second starts at 114, and the dash runs from 105 to 109, 5 clear on
    // both sides.
    const float usable = InputWidth - 14.0f * s;
    if (usable <= 0.0f)
        return;
    const float half = usable * 0.5f;
    UILib::UIDrawBB(ImRect(InputX + half + 5.0f * s, CenterY - 0.5f * s, InputX + half + 9.0f * s, CenterY + 0.5f * s),
                    0x000000);
    ImRect fields[2];
    for (int k = 0; k < 2; ++k) {
        const float x = InputX + static_cast<float>(k) * (14.0f * s + half);
        fields[k] = ImRect(x, Top, x + half, Top + RowHeight);
        UILib::UIDrawBBOutline(fields[k], 0xABABAB, s);
        UILib::UIAddTextWithFontBB(ImRect(x + 4.0f * s, Top, x + half, Top + RowHeight), Texts[static_cast<size_t>(k)],
                                   0x000000, FontIndex, glm::vec2(0.0f, 0.5f), FontScale);
    }
    Calendar->scale = s;
    Calendar->headerFont = FontIndex + 1;
    Calendar->headerTextScale = FontScale;
    Calendar->dayFont = Calendar->selectedDayFont = Calendar->weekdayFont = FontIndex;
    Calendar->dayTextScale = Calendar->selectedDayTextScale = Calendar->weekdayTextScale = FontScale;
    // Kept for DrawOverlay, which is given no scale.
    Inset = 2.0f * s;
    if (s != LastScale) {
        OpenField = -1;
        Card.OverlayRects.clear();
        return;
    }
    if (!UILib::DragStart() || !ClickOK(10))
        return;
    // Closing comes before the field test: a press on the other field first restores the edited
    // one, then the loop opens the calendar for the new one.
    if (OpenField >= 0 && !Card.IsOverBB(MousePos))
        CloseCalendar(true);
    for (int k = 0; k < 2; ++k)
        if (UILib::VecInBB(MousePos, fields[k]))
            OpenCalendar(k, fields[k], s);
}

void WidgetDateRange::DrawOverlay()
{
    if (OpenField < 0 || Card.OverlayRects.empty())
        return;
    const ImRect r = Card.OverlayRects[0];
    UILib::UIDropShadow(r, 13.0f, 0.18f, 15, 15, 0x222222, 1.0f, 1.0f);
    UILib::UIDrawBB(r, 0xFFFFFF);
    UILib::UIDrawBBOutline(r, 0xCCCCCC, 1.0f);
    UILib::UIAddCalendarWidget(ImRect(r.Min.x + Inset, r.Min.y + Inset, r.Max.x - Inset, r.Max.y - Inset), *Calendar,
                               false);
    // Applied after the calendar is drawn, since this may clear the overlay rectangles and end the
    // edit.
    ApplyCalendarEvent(Calendar->event);
}
