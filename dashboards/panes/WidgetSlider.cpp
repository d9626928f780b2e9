// Slider widget: settings, value, the row and the edit box.
#include "dashboards/panes/WidgetSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/basics/StringLib.h"
#include "data/looks/SliderText.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UISliders.h"
#include "ui/text/UITextMap.h"

// Counter from which the constructor draws each slider's number through WidgetRows::NextId. That
// number ends up in Name, the key under which DrawOverlay claims and gives up the keyboard focus.
uint16_t WidgetSlider::GlobalInputID = 0;

namespace {

UILib::UITextFormat EditFormat()
{
    UILib::UITextFormat format;
    format.textColor = 0xFFFFFFFF;
    format.selectColor = 0xCCE1F1;
    format.alignX = 0.0f;
    format.alignY = 0.5f;
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, 17.0f, true, false, font, scale);
    format.fonts = {UILib::UIFontData{font, scale, 0x000000}};
    return format;
}

// The leading decimal integer of a text; 0 without digits.
int32_t LeadingInt(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

} // namespace

WidgetSlider::WidgetSlider(WidgetCard& card)
    : WidgetObj(card),
      Name("WidgetInput_" + std::to_string(WidgetRows::NextId(GlobalInputID))),
      Edit(std::make_unique<UILib::UITextMap>(UILib::UITextMap::ModeSingleLine, "", EditFormat(), ImRect()))
{
    // The edit field starts without focus. The full sync that follows replaces the default Values
    // and EditValue with the stored ones, so GetValue can answer before anything has been drawn.
    Edit->SetFocus(false);
    SyncFromWDATA(true);
}

WidgetSlider::~WidgetSlider() = default;

void WidgetSlider::SyncFromWDATA(bool full)
{
    // Both are saved first because the assignment to Values further down overwrites the position.
    // A partial sync puts them back, so a refresh during a drag does not throw the knob to the
    // stored place.
    const float position = Values[0];
    const float edited = EditValue;
    NoColumn = Data->Column.empty();
    WidgetRows::AtLeastRows(*Data, 3);
    FilterMode = 0;
    // A missing cell leaves mode 0. Otherwise the number is held in 0 to 2: "7" gives 2, while
    // "-1" and "abc" both give 0.
    if (const std::string* mode = WidgetRows::FirstCell(*Data, 0))
        FilterMode = std::clamp(LeadingInt(*mode), 0, 2);
    const std::string* cells[3] = {WidgetRows::FirstCell(*Data, 1), WidgetRows::FirstCell(*Data, 2),
                                   WidgetRows::FirstCell(*Data, 3)};
    const SliderSettings read = ReadSliderSettings(cells[0], cells[1], cells[2]);
    // Must be set before the loop below, because ValueText formats the default in the error
    // message by it, and before EditValue is rounded.
    IsInteger = Data->Type == "Slider - Integer";
    static const char* names[3] = {"position", "minimum", "maximum"};
    const float defaults[3] = {SliderSettings().position, SliderSettings().least, SliderSettings().greatest};
    // Only a cell that exists, holds text and failed to parse is reported. A missing or blank cell
    // takes its default silently.
    for (size_t i = 0; i < 3; ++i)
        if (cells[i] && !read.read[i] && !cells[i]->empty())
            Card.Errors.push_back("slider \"" + Data->Label + "\": the saved " + names[i] + " \"" + *cells[i] +
                                  "\" is not a number; " + ValueText(defaults[i]) + " is used and the text is kept");
    Values = {read.position, read.least, read.greatest};
    if (full) {
        // Only the number offered for editing is rounded: a stored 2.6 on a whole-number slider is
        // offered as 3, while Values[0] stays 2.6.
        EditValue = IsInteger ? std::round(Values[0]) : Values[0];
    } else {
        // A drag under way goes on (DragState is kept too); a range that
        // changed draws the knob at its nearer end, as a stored position.
        Values[0] = position;
        EditValue = edited;
    }
    Card.Ready = true;
}

// The return value says which output was filled: 1 for whole, 2 for real. The other number is left
// untouched, so a caller has to look at the result before reading either; text is set in both
// cases.
int32_t WidgetSlider::GetValue(long& whole, double& real, std::string& text)
{
    text = SliderFormulaText(Values[0], IsInteger);
    if (IsInteger) {
        // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
        whole = static_cast<long>(std::trunc(Values[0]));
        return 1;
    }
    real = Values[0];
    return 2;
}

std::string WidgetSlider::ValueText(float value) const { return SliderValueText(value, IsInteger); }

bool WidgetSlider::ConfirmEdit(const std::string& typed)
{
    // The box closes before the text is checked, so a text that is no number also ends the edit,
    // leaving Values and EditValue as they were.
    Edit->SetFocus(false);
    Card.OverlayRects.clear();
    if (!SLib::STR_IsNum(typed))
        return false;
    // With a range of 0 to 100, a typed "150" becomes 100 and "-5" becomes 0.
    const float number = std::clamp(std::strtof(typed.c_str(), nullptr), Values[1], Values[2]);
    Values[0] = number;
    EditValue = IsInteger ? std::round(number) : number;
    return true;
}

void WidgetSlider::OpenEdit(const ImRect& hover)
{
    // The box is 100 wide and 50 high, centred 5 below the printed value: a hover area from 200 to
    // 240 has its centre at 220, so the box runs from 170 to 270.
    const float x = (hover.Min.x + hover.Max.x) * 0.5f - 50.0f;
    const float y = hover.Max.y + 5.0f;
    // A non-empty OverlayRects is what marks the box as open: DrawOverlay draws the first
    // rectangle and does nothing once the list is cleared.
    Card.OverlayRects.assign(1, ImRect(x, y, x + 100.0f, y + 50.0f));
    // Loads EditValue, not Values[0]. A drag changes only Values[0], so the text shown here comes
    // from the last full sync or the last Ok.
    Edit->Set(SLib::STR_FromNum(EditValue, 2, 5, 6));
}

void WidgetSlider::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    NoClick = !ClickOK(10);
    const std::string position = ValueText(Values[0]);
    // Reserves room for the wider of the two range ends rather than for the current position, so
    // the track keeps its length while the knob moves.
    const float w = std::max(UILib::UIGetTextWidth(ValueText(Values[1]), FontIndex, FontScale),
                             UILib::UIGetTextWidth(ValueText(Values[2]), FontIndex, FontScale));
    const ImRect valueBox(rect.Max.x - PadX - w, Top, rect.Max.x - PadX, Top + RowHeight);
    // A press on the printed value opens the edit box. A press elsewhere closes it, unless
    // Card.IsOverBB holds for the mouse, which keeps presses inside an overlay from closing it.
    if (!NoClick) {
        const float textWidth = UILib::UIGetTextWidth(position, FontIndex, FontScale);
        // Covers the printed text plus 3 on either side, not the whole value box, since the text
        // is left-aligned and may be narrower than the room reserved.
        const ImRect hover(valueBox.Min.x - 3.0f, Top, valueBox.Min.x - 3.0f + textWidth + 6.0f, Top + RowHeight);
        if (UILib::VecInBB(MousePos, hover)) {
            UILib::UIDrawAlphaBB(hover, 0x000000, 0.08f);
            if (UILib::DragStart())
                OpenEdit(hover);
        }
        else if (UILib::DragStart() && !Card.IsOverBB(MousePos))
            Card.OverlayRects.clear();
    }
    UILib::UIAddTextWithFontBB(valueBox, position, 0x000000, FontIndex, glm::vec2(0.0f, 0.5f), FontScale);
    const float sliderWidth = InputWidth - (w + Gap);
    if (sliderWidth > 0.0f) {
        // The knob stays on its track: a stored position outside the range is
        // drawn at the nearer end and kept until the user moves the knob, and
        // a range without extent draws a knob that cannot move.
        const bool span = Values[2] > Values[1];
        float shown = span ? std::clamp(Values[0], Values[1], Values[2]) : 0.0f;
        bool blocked = NoClick || !span;
        UILib::UIAddZoomSliderH(InputX, Top, sliderWidth, RowHeight, &shown, span ? Values[1] : 0.0f,
                                span ? Values[2] : 1.0f, blocked, DragState, s, FilterMode);
        // Written back only while the knob is held. Without this test, merely drawing a stored 150
        // on a range of 0 to 100 would replace it with 100.
        if (span && (DragState == UILib::UIZoomPressed || DragState == UILib::UIZoomDragging))
            Values[0] = shown;
    }
}

void WidgetSlider::DrawOverlay()
{
    if (Card.OverlayRects.empty())
        return;
    const ImRect box = Card.OverlayRects[0];
    const float l = box.Min.x, t = box.Min.y, e = box.Max.x, b = box.Max.y;
    UILib::UIDropShadow(box, 10.0f, 0.08f, 15, 15, 0x222222, 1.0f, 1.0f);
    UILib::UIDrawBB(box, 0xFFFFFF);
    int font = 0;
    float fontScale = 1.0f;
    Blocks::GetFontIndAndScale(0, 16.0f, false, false, font, fontScale);
    FontIndex = font;
    FontScale = fontScale;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // Draws one button 3 in from the box's lower left or right corner, sized to its text, and
    // returns true when a press starts on it. Both buttons are drawn before either result is acted
    // on.
    auto button = [&](const std::string& text, bool right) {
        const glm::vec2 size = UILib::UIGetTextDim(text, font, fontScale);
        const float width = size.x + 9.0f, height = size.y + 3.0f;
        const float x = right ? e - 3.0f - width : l + 3.0f;
        const ImRect r(x, b - height - 3.0f, x + width, b - 3.0f);
        bool pressed = false;
        if (UILib::VecInBB(mouse, r)) {
            UILib::UIDrawAlphaRoundBB(r, 0x000000, 0.08f, 3.0f);
            pressed = UILib::DragStart();
        }
        UILib::UIAddTextWithFontBB(r, text, 0x000000, font, glm::vec2(0.5f, 0.5f), fontScale);
        return pressed;
    };
    const bool cancel = button("Cancel", false);
    const bool ok = button("Ok", true);
    const ImRect field(l + 3.0f, t + 3.0f, e - 3.0f, t + 25.0f);
    if (Edit->focused)
        UILib::UIDrawBBOutline(ImRect(field.Min.x - 1, field.Min.y - 1, field.Max.x + 1, field.Max.y + 1), 0x2BA9E0,
                               1.0f);
    else
        UILib::UIDrawBBOutline(field, 0xCDCDCD, 1.0f);
    ImRect textRect(field.Min.x + 5.0f, field.Min.y, field.Max.x, field.Max.y);
    Edit->UpdateFormat(EditFormat());
    Edit->Draw(textRect, field);
    // Both are read straight after Draw and before the Ok and Cancel branches, which call
    // SetFocus(false). The focus step at the end thus goes by what the field reported, not by what
    // the buttons did to it.
    const bool focusChanged = Edit->changed == 3;
    const bool focused = Edit->focused;
    if (ok)
        ConfirmEdit(Edit->GetText());
    else if (cancel) {
        Edit->SetFocus(false);
        Card.OverlayRects.clear();
    }
    // The focus manager is told only when the field's focus changed or a button was pressed. Ok
    // and Cancel release the focus even if the field still had it when drawn.
    if (Blocks::FocusManager* focus = Blocks::FM(); focus && (focusChanged || ok || cancel)) {
        if (focused && !ok && !cancel)
            focus->SetFocus(17, Name);
        else
            focus->ClearFocus(17, Name);
    }
}
