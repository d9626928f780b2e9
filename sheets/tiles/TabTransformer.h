// The tab sets of the window: the BASE list of all tabs, set A (first pane)
// and set B (second pane), the split screen switch, and the one pending tab
// command that a tab drag files and the sheet registry's dispatch carries out.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"

namespace Blocks {

class TabTransformer {
public:
    using Record = AppCore::AppDataIO::SavedSettingsData;

    // The record is the hub's saved tab settings; sets A and B live here.
    explicit TabTransformer(Record& record) : r(record) {}

    // What the transformer asks of its neighbours: show a tab (the sheet
    // registry's request), request a dispatch, and the tab bar's last
    // selected tab name. Empty hooks do nothing (and answer "").
    std::function<void(const std::string& name, int pane)> selectTabName;
    std::function<void()> requestDispatch;
    std::function<std::string()> lastSelectedTabName;

    static int GetIndexFromName(const std::string& name, const std::vector<std::string>& list);
    void SetSplitIndex();
    void ABfromBASE();
    void BASEfromAB(int fromB);
    // After a project's keys were read: a record that does not hold together
    // (lists of different lengths, split index or selections outside the
    // lists) falls back to no split with the first tab selected. False then.
    bool LoadfromBASE();
    void SetSplitScreen(bool on);
    void SetPaneSheet(const std::string& name, int pane);
    void AddNewTab(const std::string& name, int type, int pane, int position);
    void UnlinkAndRemoveTab(const std::string& name, int type);

    // Moves `count` entries starting at `from` to stand before the entry
    // that was at `to`; false (nothing moved) when the range is outside the list.
    template <class T>
    static bool MoveRange(size_t from, size_t count, size_t to, std::vector<T>& list);

    // Tab commands: source set, source index, target set, target ("DRAGPANE"
    // or the index to stand before).
    void Command(std::array<std::string, 4> command);
    void ExecuteCommand();
    bool CommandPending = false;
    std::array<std::string, 4> PendingCommand;

    std::vector<std::string> TabNamesA, TabNamesB;
    std::vector<int> TabTypesA, TabTypesB;

private:
    void PaneSwitch_InSet(int i);
    void PaneSwitch_CrossSet(int i);
    void InSet_Move(int i, int t);
    // Moves entry i of set A (or B) to the end of the other set and selects it there.
    void AppendToOtherSet(bool fromA, size_t i);
    void CrossSet_Move(int i, int t);
    // The set named "A" or "B" (null otherwise).
    std::vector<std::string>* Names(const std::string& set);
    std::vector<int>* Types(const std::string& set);
    void Reselect(const std::string& set, int& selection);
    // Whether a command's indexes fit the lists it names.
    bool CommandFits(int i, int t) const;

    Record& r;
};

template <class T>
bool TabTransformer::MoveRange(size_t from, size_t count, size_t to, std::vector<T>& list)
{
    if (from > list.size() || count > list.size() - from || to > list.size())
        return false;
    std::vector<T> block(list.begin() + static_cast<std::ptrdiff_t>(from),
                         list.begin() + static_cast<std::ptrdiff_t>(from + count));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(from + count));
    // A target inside the block itself leaves the list as it was.
    const size_t at = from < to ? (to >= from + count ? to - count : from) : to;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), block.begin(), block.end());
    return true;
}

} // namespace Blocks
