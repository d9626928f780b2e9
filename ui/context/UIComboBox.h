// A named drop-down selector kept in the UI context's combo-box registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UILib {

struct UIComboBox {
    std::string name;
    int32_t selected = 0;
    bool open = false;
    int32_t ppgIndex = -1;
    float scale = 1.0f;
    int32_t checkMode = 0;                   // 1 for a check-list box
    std::vector<int32_t>* checks = nullptr;  // the caller's check states, not owned
    int32_t checkSummary = 0;                // 0 none checked, 1 all, 2 mixed
    float rowPadding = 1.0f;
    float buttonPadding = 6.0f;
    float buttonHeight = 20.0f;
    bool changed = false;
    bool clickBlocked = false;
    bool drawn = false;  // set by each draw of the box, taken back by the overlay's list
    int32_t textColor = 0x000000;
};

} // namespace UILib
