// A form item for a date (or a date and time) held as text in a caller's
// string: a one-line box, and while it has focus a calendar under it. The
// typed text is read into the calendar and the calendar printed back in a
// time format.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/UICalendar.h"
#include "ui/forms/UIFormItem.h"
#include "ui/text/UITextMap.h"

namespace UILib {

class UIFormDateInput : public UIFormItem {
public:
    BoxFormat format = DefaultFormat();
    BoxFormat focusFormat = FocusFormat();
    std::string* boundText;
    UITextMap map;
    UITextFormat textFormat;
    std::string lastText;              // the text when focus was taken; Escape returns to it
    std::string timeFormat = "m/d/yyyy";
    float cornerRadius = 0.0f;
    std::string corners = "0000";
    UIDataCalendar calendar;
    glm::vec2 calendarSize{200.0f, 200.0f};
    glm::vec2 calendarMargin{2.0f, 2.0f};
    ImRect overlayRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool focus = false;                // focused, and the calendar open
    bool locked = false;
    // Replace the reader or the printer when they return true.
    std::function<bool(const std::string&, UIDataCalendar&)> TextToTimeFunc = [](const std::string&, UIDataCalendar&) {
        return false;
    };
    std::function<bool(const std::string&, UIDataCalendar&)> TimeToTextFunc = [](const std::string&, UIDataCalendar&) {
        return false;
    };

    // An empty text is filled with the calendar's date (now).
    UIFormDateInput(std::string& text, bool withTime);
    ~UIFormDateInput() override;
    UIFormDateInput(const UIFormDateInput&) = delete;
    UIFormDateInput& operator=(const UIFormDateInput&) = delete;

    static BoxFormat DefaultFormat();
    static BoxFormat FocusFormat();

    // Reads a date leniently into cal: numbers, '-' and '/', ':' and month
    // names in any order the common forms use (3/7/2024, March 7, 2024,
    // 2024-03-07, 4:05 PM); what the text leaves out keeps cal's value.
    // False, with cal unchanged, for text holding characters it cannot read.
    static bool ParseDateText(const std::string& text, UIDataCalendar& cal);
    // cal printed by a pattern of y, m, d, h, H, M, a and A runs.
    static std::string FormatDateText(const std::string& pattern, const UIDataCalendar& cal);

    void UpdateTimeFormat(const std::string& fmt);
    void UpdateDateTime(int year, int month, int day, int hour, int minute, int second);
    void UpdateInputText(const std::string& text);
    // Prints the calendar into the bound string and the map.
    void TimeDataToText();
    // Reads the bound string into the calendar; false when it could not be read.
    bool TextToTimeData();

    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    bool SetFocus(bool f, int direction, bool commit) override;
    bool SetNextFocus(int, bool) override { return EnterKeyFocus(); }
    bool GetFocus() override { return focus; }
    int GetFocusType() override { return kind; }
    bool RevertFocus() override;
    // Commit: the typed text normalised to timeFormat; unreadable text gives the previous value back.
    bool EnterKeyFocus() override;
    // Cancel: the text from when focus was taken.
    bool EscKeyFocus() override;
    bool ProcessKeyDown(int key) override;
    bool GetOverlayState() override { return focus; }
    std::vector<ImRect> GetOverlayRects() override;
    void DrawOverlay(float x, float y) override;

private:
    void Release();
    void RestoreLastText();
    void PlaceOverlay(const ImRect& field);
};

} // namespace UILib
