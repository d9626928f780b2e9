// The tab-set rules: sets A and B always joined into the BASE list, the
// split index, selections that follow every change, and the four kinds of
// tab command.
#include "sheets/tiles/TabTransformer.h"

#include <algorithm>
#include <charconv>

#include "core/system/LogManager.h"

namespace Blocks {

namespace {

// -1 for an empty list, else the selection brought into it.
int ClampTo(int selection, size_t size)
{
    if (size == 0)
        return -1;
    if (selection < 0)
        return 0;
    // The size is cast before the subtraction so the comparison is between ints; with 3 tabs left,
    // a selection of 3 becomes 2.
    return std::min(selection, static_cast<int>(size) - 1);
}

template <class T>
void EraseAt(std::vector<T>& list, size_t i)
{
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

template <class T>
void InsertAt(std::vector<T>& list, size_t i, const T& value)
{
    // A position past the end appends, which also covers a types list shorter than its names list.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(i, list.size())), value);
}

// A command's index field: leading blanks, an optional sign, digits up to the
// first other character. False when there is no number in the int range.
bool ReadIndex(const std::string& text, int& value)
{
    size_t p = text.find_first_not_of(" \t\n\v\f\r");
    if (p == std::string::npos)
        return false;
    // std::from_chars takes a minus sign but not a plus, so the plus is stepped over here.
    if (text[p] == '+')
        ++p;
    const auto result = std::from_chars(text.data() + p, text.data() + text.size(), value);
    // Only the error code counts, so text after the digits is accepted: "12 x" gives 12. No
    // digits, or a number too large for int, gives false.
    return result.ec == std::errc();
}

} // namespace

// Exact match; with duplicate names the first position wins, and -1 means absent.
int TabTransformer::GetIndexFromName(const std::string& name, const std::vector<std::string>& list)
{
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The split index is where B starts inside BASE. With 3 tabs in A and 2 in B it is 3; with A empty
// and B filled it is 0; -1 is kept for an empty B.
void TabTransformer::SetSplitIndex() { r.TabSplitIndex = TabNamesB.empty() ? -1 : static_cast<int>(TabNamesA.size()); }

// Makes BASE the authority: A becomes a full copy of it, with its selection, and B is emptied.
// Whatever grouping A and B held before is lost.
void TabTransformer::ABfromBASE()
{
    TabNamesA = r.TabNames;
    TabTypesA = r.TabTypes;
    r.TIndexA = r.TIndex;
    r.TIndexB = -1;
    TabNamesB.clear();
    TabTypesB.clear();
    SetSplitIndex();
}

// Makes A and B the authority and rebuilds BASE as A followed by B. fromB tells which set's
// selection becomes the BASE selection, so the caller must have set that one first. The split
// index is refreshed before it is used: with 3 tabs in A and TIndexB 1, TIndex becomes 4.
void TabTransformer::BASEfromAB(int fromB)
{
    r.TabNames = TabNamesA;
    r.TabNames.insert(r.TabNames.end(), TabNamesB.begin(), TabNamesB.end());
    r.TabTypes = TabTypesA;
    r.TabTypes.insert(r.TabTypes.end(), TabTypesB.begin(), TabTypesB.end());
    SetSplitIndex();
    r.TIndex = fromB != 0 ? r.TabSplitIndex + r.TIndexB : r.TIndexA;
}

bool TabTransformer::LoadfromBASE()
{
    const int n = static_cast<int>(r.TabNames.size());
    // Types missing from an older file count as worksheets.
    r.TabTypes.resize(r.TabNames.size(), 0);
    const int split = r.TabSplitIndex;
    // A negative split means that A holds all the tabs and B none. With 5 tabs and a split of 3, A
    // takes BASE positions 0 to 2 and B takes 3 and 4.
    const int sizeA = split < 0 ? n : split;
    const int sizeB = n - sizeA;
    // Tested before the lists are cut, because a split beyond n would put the iterators below past
    // the end. Selections are checked only against their upper bounds, and that of an empty set is
    // not checked at all.
    const bool fits = split <= n && r.TIndex < n && (sizeA == 0 || r.TIndexA < sizeA) &&
                      (sizeB == 0 || r.TIndexB < sizeB) && (r.SelectedSheet == 0 || r.SelectedSheet == 1);
    if (!fits) {
        LogManager::Global <<= "[ERROR] LoadfromBASE - Tab settings do not fit the " + std::to_string(n) +
                               " tabs: split screen off, first tab selected";
        r.SplitScreen = false;
        r.SelectedSheet = 0;
        r.TabSplitIndex = -1;
        // Set before ABfromBASE, which copies it into TIndexA.
        r.TIndex = n > 0 ? 0 : -1;
        ABfromBASE();
        return false;
    }
    // A selection in an empty set is no selection.
    if (sizeA == 0)
        r.TIndexA = -1;
    if (sizeB == 0)
        r.TIndexB = -1;
    TabNamesA.assign(r.TabNames.begin(), r.TabNames.begin() + sizeA);
    TabTypesA.assign(r.TabTypes.begin(), r.TabTypes.begin() + sizeA);
    TabNamesB.assign(r.TabNames.begin() + sizeA, r.TabNames.end());
    TabTypesB.assign(r.TabTypes.begin() + sizeA, r.TabTypes.end());
    return true;
}

void TabTransformer::SetSplitScreen(bool on)
{
    if (r.SplitScreen == on)
        return;
    r.SplitScreen = on;
    // Switching off leaves both sets and their split as they are, so switching on again finds the
    // same grouping.
    if (!on) {
        r.SelectedSheet = 0;
        return;
    }
    if (r.TIndex < 0 || r.TabNames.empty() || r.TIndex >= static_cast<int>(r.TabNames.size()))
        return;
    if (TabNamesA.empty() && TabNamesB.empty())
        ABfromBASE();
    // A selected tab that lives in B makes pane 1 the selected one; otherwise SelectedSheet is
    // left alone.
    const int k = GetIndexFromName(r.TabNames[static_cast<size_t>(r.TIndex)], TabNamesB);
    if (k >= 0) {
        r.SelectedSheet = 1;
        r.TIndex = r.TabSplitIndex + k;
    }
}

// Selects a named tab in the wanted pane, moving it to the end of the other set when it lives in
// the wrong one. An empty or unknown name changes nothing.
void TabTransformer::SetPaneSheet(const std::string& name, int pane)
{
    const int k = name.empty() ? -1 : GetIndexFromName(name, r.TabNames);
    if (k < 0)
        return;
    bool inB = false;
    // An empty A means either that B holds all the tabs or that no sets exist yet; in the second
    // case they are filled from BASE.
    if (TabNamesA.empty()) {
        if (!TabNamesB.empty()) {
            r.TabSplitIndex = 0;
            inB = true;
        } else {
            ABfromBASE();
        }
    }
    if (!inB) {
        SetSplitIndex();
        // Relies on BASE being A followed by B: a position at or beyond the size of A belongs to
        // B.
        inB = k >= static_cast<int>(TabNamesA.size());
    }
    if (!inB) {
        const int m = GetIndexFromName(name, TabNamesA);
        if (pane != 1) {
            r.TIndexA = m;
            r.SelectedSheet = 0;
            BASEfromAB(0);
            return;
        }
        AppendToOtherSet(true, static_cast<size_t>(m));
        // The tab at m has left A, so later positions slid down by one: with TIndexA 2 and m 1,
        // index 1 is now the same tab.
        if (r.TIndexA >= m)
            --r.TIndexA;
        r.SelectedSheet = 1;
        BASEfromAB(1);
        return;
    }
    const int m = GetIndexFromName(name, TabNamesB);
    if (m < 0)
        return;
    if (pane != 0) {
        r.TIndexB = m;
        r.SelectedSheet = 1;
        BASEfromAB(1);
        return;
    }
    AppendToOtherSet(false, static_cast<size_t>(m));
    if (r.TIndexB >= m)
        --r.TIndexB;
    r.SelectedSheet = 0;
    BASEfromAB(0);
}

// Moves tab i to the end of the other set and selects it there. The index must be valid in the
// source names. The source's own selection and BASE are left stale, so callers fix the selection
// and then call BASEfromAB.
void TabTransformer::AppendToOtherSet(bool fromA, size_t i)
{
    std::vector<std::string>& fromNames = fromA ? TabNamesA : TabNamesB;
    std::vector<int>& fromTypes = fromA ? TabTypesA : TabTypesB;
    std::vector<std::string>& toNames = fromA ? TabNamesB : TabNamesA;
    std::vector<int>& toTypes = fromA ? TabTypesB : TabTypesA;
    // Name and type are copied before the erasures, which would shift another tab into position i.
    toNames.push_back(fromNames[i]);
    toTypes.push_back(i < fromTypes.size() ? fromTypes[i] : 0);
    (fromA ? r.TIndexB : r.TIndexA) = static_cast<int>(toNames.size()) - 1;
    EraseAt(fromNames, i);
    if (i < fromTypes.size())
        EraseAt(fromTypes, i);
}

void TabTransformer::AddNewTab(const std::string& name, int type, int pane, int position)
{
    // The new tab goes to B for pane 1, which also turns the split screen on, else to A while the
    // screen is split, else straight into BASE.
    std::vector<std::string>* names = &r.TabNames;
    std::vector<int>* types = &r.TabTypes;
    int* selection = &r.TIndex;
    if (pane == 1) {
        r.SplitScreen = true;
        names = &TabNamesB;
        types = &TabTypesB;
        selection = &r.TIndexB;
    } else if (r.SplitScreen) {
        names = &TabNamesA;
        types = &TabTypesA;
        selection = &r.TIndexA;
    }
    // A negative position, or one past the end, appends.
    const size_t at = position < 0 || static_cast<size_t>(position) > names->size() ? names->size()
                                                                                     : static_cast<size_t>(position);
    InsertAt(*names, at, name);
    InsertAt(*types, at, type);
    *selection = static_cast<int>(at);
    // The list just changed is the authority, so the others are rebuilt from it: BASE from the
    // sets, or the sets from BASE.
    if (pane == 1)
        BASEfromAB(1);
    else if (r.SplitScreen)
        BASEfromAB(pane);
    else
        ABfromBASE();
    SetSplitIndex();
    // Called last, when the lists and selections already include the new tab.
    if (selectTabName)
        selectTabName(name, pane);
}

void TabTransformer::UnlinkAndRemoveTab(const std::string& name, int)
{
    const int k = GetIndexFromName(name, r.TabNames);
    // A name that is no tab: nothing to remove.
    if (k < 0)
        return;
    if (r.SplitScreen) {
        // The BASE position decides which set to search. The selection keeps its index, so
        // removing the selected tab selects the one after it, or the last one left.
        if ((r.TabSplitIndex < 0 || k < r.TabSplitIndex) && !TabNamesA.empty()) {
            const int a = GetIndexFromName(name, TabNamesA);
            if (a < 0)
                return;
            EraseAt(TabNamesA, static_cast<size_t>(a));
            EraseAt(TabTypesA, static_cast<size_t>(a));
            r.TIndexA = ClampTo(r.TIndexA, TabNamesA.size());
            BASEfromAB(0);
        } else if (!TabNamesB.empty()) {
            const int b = GetIndexFromName(name, TabNamesB);
            if (b < 0)
                return;
            EraseAt(TabNamesB, static_cast<size_t>(b));
            EraseAt(TabTypesB, static_cast<size_t>(b));
            r.TIndexB = ClampTo(r.TIndexB, TabNamesB.size());
            BASEfromAB(1);
        }
        return;
    }
    // Without a split screen BASE is edited directly and A is copied from it afterwards.
    EraseAt(r.TabNames, static_cast<size_t>(k));
    if (static_cast<size_t>(k) < r.TabTypes.size())
        EraseAt(r.TabTypes, static_cast<size_t>(k));
    r.TIndex = ClampTo(r.TIndex, r.TabNames.size());
    ABfromBASE();
}

// ---- Commands ---------------------------------------------------------------------------

void TabTransformer::Command(std::array<std::string, 4> command)
{
    // The fields are source set, tab index, target set, and target position or "DRAGPANE". There
    // is one slot: a command arriving before the last was executed replaces it. It is stored
    // before the dispatch request, so a handler that runs at once finds it.
    PendingCommand = std::move(command);
    CommandPending = true;
    if (requestDispatch)
        requestDispatch();
}

// Gives a pointer to the live list, so edits through it change the tabs; an unknown set name gives
// null.
std::vector<std::string>* TabTransformer::Names(const std::string& set)
{
    return set == "BASE" ? &r.TabNames : set == "A" ? &TabNamesA : set == "B" ? &TabNamesB : nullptr;
}

std::vector<int>* TabTransformer::Types(const std::string& set)
{
    return set == "BASE" ? &r.TabTypes : set == "A" ? &TabTypesA : set == "B" ? &TabTypesB : nullptr;
}

bool TabTransformer::CommandFits(int i, int t) const
{
    const std::string& source = PendingCommand[0];
    const std::string& target = PendingCommand[2];
    // Names is not const, but the lists are only read here.
    auto* self = const_cast<TabTransformer*>(this);
    const std::vector<std::string>* from = self->Names(source);
    if (!from || i < 0 || i >= static_cast<int>(from->size()))
        return false;
    // A pane drop has no target position, so a valid source index is enough.
    if (PendingCommand[3] == "DRAGPANE")
        return true;
    // A move lands in the source's own list, or (across sets) in the other set.
    const std::vector<std::string>* to = source == target ? from : self->Names(source == "A" ? "B" : "A");
    // t may equal the size, which means after the last tab. A negative t passes too and is taken
    // as 0 by the moves.
    return to && t <= static_cast<int>(to->size());
}

void TabTransformer::ExecuteCommand()
{
    if (!CommandPending)
        return;
    // PaneSwitch_CrossSet compares positions with the split index, so it is refreshed first.
    SetSplitIndex();
    int i = 0, t = 0;
    const bool pane = PendingCommand[3] == "DRAGPANE";
    // A command whose indexes are no numbers or fall outside their lists is
    // dropped: carrying it out would read past a list.
    if (ReadIndex(PendingCommand[1], i) && (pane || ReadIndex(PendingCommand[3], t)) && CommandFits(i, t)) {
        if (pane)
            PendingCommand[0] == PendingCommand[2] ? PaneSwitch_InSet(i) : PaneSwitch_CrossSet(i);
        else if (PendingCommand[0] == PendingCommand[2])
            InSet_Move(i, t);
        else if (PendingCommand[0] == "A" || PendingCommand[0] == "B")
            CrossSet_Move(i, t);
    }
    // Cleared only now, since the handlers read PendingCommand, and cleared for dropped commands
    // too, so they are not tried again.
    CommandPending = false;
    PendingCommand = {};
}

// Repairs the selection of a set that has just lost a tab. It follows the last selected tab name
// if that is still in the set; otherwise it steps back by one, within the list: 2 becomes 1, 0
// stays 0, and an empty set gives -1. The set name must be one that Names knows.
void TabTransformer::Reselect(const std::string& set, int& selection)
{
    const std::vector<std::string>& names = *Names(set);
    const int k = lastSelectedTabName ? GetIndexFromName(lastSelectedTabName(), names) : -1;
    if (k >= 0) {
        selection = k;
        return;
    }
    selection = names.empty() ? -1 : std::max(0, selection - 1);
    if (!names.empty())
        selection = std::min(selection, static_cast<int>(names.size()) - 1);
}

void TabTransformer::PaneSwitch_InSet(int i)
{
    const std::string& source = PendingCommand[0];
    if (source == "BASE") {
        r.TIndex = i;
        ABfromBASE();
    } else if (source == "A") {
        r.TIndexA = i;
        BASEfromAB(0);
    } else {
        r.TIndexB = i;
        BASEfromAB(1);
    }
}

void TabTransformer::PaneSwitch_CrossSet(int i)
{
    const std::string source = PendingCommand[0];
    const std::string target = PendingCommand[2];
    const std::vector<std::string>& names = *Names(source);
    // Copied because names refers to the live list, which the branches below edit.
    const std::string name = names[static_cast<size_t>(i)];
    const std::vector<int>& sourceTypes = *Types(source);
    const int type = static_cast<size_t>(i) < sourceTypes.size() ? sourceTypes[static_cast<size_t>(i)] : 0;

    if (source == "BASE" && target == "A") {
        r.TIndex = r.TIndexA = i;
        // Tabs before the split are already in A at the same position. One from B's part dissolves
        // the split, and A takes all the tabs.
        if (r.TabSplitIndex != -1 && i >= r.TabSplitIndex)
            ABfromBASE();
    } else if (source == "BASE" && target == "B") {
        // B is reduced to the dragged tab alone, and A receives all the others, including those B
        // held before.
        EraseAt(r.TabNames, static_cast<size_t>(i));
        if (static_cast<size_t>(i) < r.TabTypes.size())
            EraseAt(r.TabTypes, static_cast<size_t>(i));
        TabNamesA = r.TabNames;
        TabTypesA = r.TabTypes;
        r.TIndexA = r.TIndex;
        Reselect("A", r.TIndexA);
        TabNamesB = {name};
        TabTypesB = {type};
        r.TIndexB = 0;
        BASEfromAB(1);
    } else if ((source == "A" || source == "B") && target == "BASE") {
        r.TIndex = GetIndexFromName(name, r.TabNames);
    } else if (source == "A" && target == "B") {
        // AppendToOtherSet selects the tab in its new set, Reselect repairs the set it left, and
        // only then is BASE rebuilt, with its selection on the moved tab.
        AppendToOtherSet(true, static_cast<size_t>(i));
        Reselect("A", r.TIndexA);
        BASEfromAB(1);
    } else if (source == "B" && target == "A") {
        AppendToOtherSet(false, static_cast<size_t>(i));
        Reselect("B", r.TIndexB);
        BASEfromAB(0);
    }
}

void TabTransformer::InSet_Move(int i, int t)
{
    const std::string& source = PendingCommand[0];
    // t counts positions before the tab is taken out, so a move towards the end lands one lower:
    // from 1 to 3 ends at 2, while from 3 to 1 ends at 1.
    const int moved = std::max(0, i < t ? t - 1 : t);
    std::vector<std::string>* names = Names(source);
    std::vector<int>* types = Types(source);
    MoveRange(static_cast<size_t>(i), 1, static_cast<size_t>(std::max(0, t)), *names);
    MoveRange(static_cast<size_t>(i), 1, static_cast<size_t>(std::max(0, t)), *types);
    if (source == "BASE") {
        r.TIndex = moved;
        ABfromBASE();
    } else if (source == "A") {
        r.TIndexA = moved;
        BASEfromAB(0);
    } else {
        r.TIndexB = moved;
        BASEfromAB(1);
    }
}

void TabTransformer::CrossSet_Move(int i, int t)
{
    const bool fromA = PendingCommand[0] == "A";
    std::vector<std::string>& fromNames = fromA ? TabNamesA : TabNamesB;
    std::vector<int>& fromTypes = fromA ? TabTypesA : TabTypesB;
    std::vector<std::string>& toNames = fromA ? TabNamesB : TabNamesA;
    std::vector<int>& toTypes = fromA ? TabTypesB : TabTypesA;
    // No correction by one as in InSet_Move, since taking the tab from one list does not shift the
    // other. With 2 tabs in A and 1 in B, moving A's tab 0 to position 1 gives TIndexB 1, a split
    // of 1 and TIndex 2.
    const size_t at = static_cast<size_t>(std::max(0, t));
    InsertAt(toNames, at, fromNames[static_cast<size_t>(i)]);
    InsertAt(toTypes, at, static_cast<size_t>(i) < fromTypes.size() ? fromTypes[static_cast<size_t>(i)] : 0);
    (fromA ? r.TIndexB : r.TIndexA) = std::max(0, t);
    EraseAt(fromNames, static_cast<size_t>(i));
    if (static_cast<size_t>(i) < fromTypes.size())
        EraseAt(fromTypes, static_cast<size_t>(i));
    // Reselect must come after the erasure, so that it searches only the tabs left, and before
    // BASEfromAB, which joins the final lists.
    if (fromA) {
        Reselect("A", r.TIndexA);
        BASEfromAB(1);
    } else {
        Reselect("B", r.TIndexB);
        BASEfromAB(0);
    }
}

} // namespace Blocks
