// The combo box widget: a drop-down list of captions from the settings, of
// the distinct values of a bound live column, or of columns to switch to.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "dashboards/panes/WidgetCard.h"

namespace UILib {
struct UIComboBox;
}

class WidgetCombo : public virtual WidgetObj {
public:
    explicit WidgetCombo(WidgetCard& card);
    ~WidgetCombo() override = default;

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;
    int32_t GetValue(long& whole, double& real, std::string& text) override;

    // The distinct values of the bound column in ascending order; Items is
    // left as it was when the column cannot be read.
    void GetAutoList();

    bool Checkboxes = false;
    bool AutoList = false;
    bool ColumnSwitcher = false;
    // The UI library's box of the last draw (owned by the library).
    UILib::UIComboBox* Box = nullptr;
    std::string Name;
    std::vector<std::string> Items;
    std::vector<int32_t> Checks;
    int32_t Selected = -1;
    bool ListOpen = false;
    ImRect BoxRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};

    static uint16_t GlobalComboID;

private:
    void SetSelected(int32_t index);
    // Where the item picked among the earlier items stands now; -1 when it
    // is gone or nothing was picked.
    int32_t ItemIndex(const std::vector<std::string>& before, int32_t picked) const;
    // Marks follow their items by text: an item the user unticked stays
    // unticked, also when a list read in between left it out; any other
    // item keeps the mark the new list gives it (new items are checked).
    void KeepChecks(const std::vector<std::string>& before, const std::vector<int32_t>& checksBefore);
    // The bound column's distinct values; false when the settings bind no
    // whole column of a live data sheet that can be read.
    bool ReadAutoColumn(std::vector<std::string>& items) const;

    // The texts of the items the user unticked, listed now or not.
    std::unordered_set<std::string> m_unticked;
};
