// The slider widget: a value between a minimum and a maximum, dragged on a
// track or typed into a small edit box opened from the printed value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dashboards/panes/WidgetCard.h"

namespace UILib {
class UITextMap;
}

class WidgetSlider : public virtual WidgetObj {
public:
    explicit WidgetSlider(WidgetCard& card);
    ~WidgetSlider() override;

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;
    void DrawOverlay() override;
    int32_t GetValue(long& whole, double& real, std::string& text) override;

    // The printed form of a value: no decimals for a whole-number slider, two otherwise.
    std::string ValueText(float value) const;
    // What "Ok" does with the typed text: a plain number becomes the position
    // (kept in range); false, and nothing changed, for any other text.
    bool ConfirmEdit(const std::string& typed);
    // The edit box opens showing the value last confirmed.
    void OpenEdit(const ImRect& hoverBox);

    std::string Name;
    bool IsInteger = false;
    int32_t FilterMode = 0;
    bool NoClick = false;
    int32_t DragState = 0;
    // Position, minimum, maximum.
    std::array<float, 3> Values{50.0f, 0.0f, 100.0f};
    float EditValue = 50.0f;
    std::unique_ptr<UILib::UITextMap> Edit;

    // Shared with the search boxes.
    static uint16_t GlobalInputID;
};
