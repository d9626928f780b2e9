// The combo box widget: a drop-down list of captions from the settings, of
// the distinct values of a bound live column, or of columns to switch to.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "dashboards/panes/WidgetCard.h"
#include "data/frames/ComboList.h"

namespace UILib {
struct UIComboBox;
}

class WidgetCombo : public virtual WidgetObj {
public:
    explicit WidgetCombo(WidgetCard& card);
    ~WidgetCombo() override;

    void SyncFromWDATA(bool full = true) override;
    void DrawObj(const ImRect& rect, float scale) override;
    int32_t GetValue(long& whole, double& real, std::string& text) override;

    // The distinct values of the bound column in ascending order; Items is
    // left as it was when the column cannot be read. With a thread pool the
    // column is read on a worker and the items come in a later main-queue
    // pass, as do those of a synchronisation of an auto list over a live
    // sheet: until then the combo keeps the items it had.
    void GetAutoList();
    // A read of the bound column's items is under way.
    bool Reading() const;

    // While one lives on the main thread, the combos built there read no
    // live column: a layout made only to answer WIDGET (never drawn) gives
    // its lists' start, and a worker's load of the column would be dropped.
    class NoListReads {
    public:
        NoListReads();
        ~NoListReads();
        NoListReads(const NoListReads&) = delete;
        NoListReads& operator=(const NoListReads&) = delete;

    private:
        bool m_before;
    };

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
    struct PendingRead;

    void SetSelected(int32_t index);
    // The list and its flags in place of the combo's; the pick and the
    // check marks follow their items' texts, unless full (a new
    // synchronisation starts from the list's own).
    void TakeList(ComboList list, bool full);
    // Has a worker run read and the main queue take its items (TakeRead);
    // false without a pool that takes the job. A newer read supersedes it.
    bool StartRead(std::function<bool(std::vector<std::string>&)> read, bool whole);
    // A read's answer: the list the settings give with these items (whole),
    // or the items alone in place of the list's (GetAutoList's read).
    void TakeRead(bool readable, std::vector<std::string> items, bool whole);
    // The bound column's items as the list's, "All" added and picked or
    // every item checked (marks kept by text).
    void TakeColumnItems(std::vector<std::string> items);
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
    std::shared_ptr<PendingRead> m_read;
};
