// The tab sets: the BASE list always set A followed by set B, the split index,
// split screen on and off, showing a sheet in a pane, adding and removing
// tabs, loading a project's record, and the four kinds of tab command.
#include <gtest/gtest.h>

#include "sheets/tiles/TabTransformer.h"

namespace {

using Blocks::TabTransformer;
using Names = std::vector<std::string>;

// Fixture pairing a record with the transformer that works on it. Tests change state through the
// transformer or by writing the record directly, then read both sides, so an operation that
// updates only one of them shows up in ExpectConsistent.
class TabSets : public ::testing::Test {
protected:
    // A record of the given tabs (all worksheets except where typed), loaded.
    void Load(Names names, int split = -1, int tIndex = 0)
    {
        record.TabNames = std::move(names);
        record.TabTypes.assign(record.TabNames.size(), 0);
        // Types cycle through 0 to 3 so that neighbouring tabs differ: a move that shifts names
        // but forgets types then fails the type comparison in ExpectConsistent.
        for (size_t i = 0; i < record.TabTypes.size(); ++i)
            record.TabTypes[i] = static_cast<int>(i % 4);
        record.TabSplitIndex = split;
        record.SplitScreen = split >= 0;
        record.TIndex = tIndex;
        // A set with no tabs has selection -1, otherwise its first tab is selected. With three
        // tabs, split 0 leaves set A empty and gives -1 and 0, while split -1 gives 0 and -1.
        record.TIndexA = split == 0 ? -1 : 0;
        record.TIndexB = split >= 0 && split < static_cast<int>(record.TabNames.size()) ? 0 : -1;
        // A failed assertion here only returns from Load; the calling test goes on with whatever
        // was loaded.
        ASSERT_TRUE(tabs.LoadfromBASE());
    }
    // The invariants every operation keeps.
    void ExpectConsistent()
    {
        Names joined = tabs.TabNamesA;
        joined.insert(joined.end(), tabs.TabNamesB.begin(), tabs.TabNamesB.end());
        EXPECT_EQ(record.TabNames, joined);
        std::vector<int> types = tabs.TabTypesA;
        types.insert(types.end(), tabs.TabTypesB.begin(), tabs.TabTypesB.end());
        EXPECT_EQ(record.TabTypes, types);
        // The split index equals the size of set A, but an empty set B is always written as -1,
        // never as the tab count. A split of 0 would therefore mean that set A is empty and set B
        // holds every tab.
        EXPECT_EQ(record.TabSplitIndex, tabs.TabNamesB.empty() ? -1 : static_cast<int>(tabs.TabNamesA.size()));
    }

    // The record must stay declared before the transformer: members are constructed in declaration
    // order, and the transformer is built on this record.
    TabTransformer::Record record;
    TabTransformer tabs{record};
};

TEST(TabMoveRange, MovesOneEntryBeforeTheGivenOne)
{
    struct Case {
        size_t from, to;
        Names expected;
    } cases[] = {
        {0, 2, {"b", "a", "c", "d"}}, {3, 1, {"a", "d", "b", "c"}}, {0, 4, {"b", "c", "d", "a"}},
        {2, 2, {"a", "b", "c", "d"}}, {2, 3, {"a", "b", "c", "d"}},
    };
    // The target is an index in the list as it stands before the move, and the entry lands in
    // front of it. Moving 0 to 2 puts "a" before "c", giving b a c d; a target equal to the size,
    // 4, means the end. A target of the entry's own index, or the one just after it, changes
    // nothing but still succeeds.
    for (const Case& c : cases) {
        Names list{"a", "b", "c", "d"};
        EXPECT_TRUE(TabTransformer::MoveRange(c.from, 1, c.to, list));
        EXPECT_EQ(list, c.expected) << c.from << " -> " << c.to;
    }
    Names list{"a", "b", "c", "d"};
    EXPECT_TRUE(TabTransformer::MoveRange(1, 2, 4, list));
    EXPECT_EQ(list, (Names{"a", "d", "b", "c"}));
    EXPECT_TRUE(TabTransformer::MoveRange(0, 2, 1, list)) << "a target inside the block";
    EXPECT_EQ(list, (Names{"a", "d", "b", "c"}));
    // Ranges that do not fit are refused and leave the list alone: entries 3 and 4 of a list of
    // four, then a target of 5, one beyond the permitted end position.
    EXPECT_FALSE(TabTransformer::MoveRange(3, 2, 0, list));
    EXPECT_FALSE(TabTransformer::MoveRange(0, 1, 5, list));
    EXPECT_EQ(list, (Names{"a", "d", "b", "c"}));
}

TEST_F(TabSets, LoadingSplitsTheBaseListAtTheSplitIndex)
{
    Load({"a", "b", "c", "d", "e"}, 2);
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "b"}));
    EXPECT_EQ(tabs.TabNamesB, (Names{"c", "d", "e"}));
    // Load gave the five tabs types 0 1 2 3 0, so the cut at 2 leaves 2 3 0 for set B.
    EXPECT_EQ(tabs.TabTypesB, (std::vector<int>{2, 3, 0}));
    ExpectConsistent();
    Load({"a", "b", "c", "d", "e"}, -1);
    EXPECT_EQ(tabs.TabNamesA.size(), 5u);
    EXPECT_TRUE(tabs.TabNamesB.empty());
}

TEST_F(TabSets, ABadLoadedRecordFallsBackToNoSplit)
{
    struct Case {
        const char* what;
        int split, tIndex, tIndexA, tIndexB, selected;
    } cases[] = {
        {"split past the tabs", 9, 0, 0, 0, 0},
        {"selection past the tabs", -1, 3, 0, -1, 0},
        {"set A selection past set A", 1, 0, 1, 0, 0},
        {"set B selection past set B", 1, 0, 0, 2, 1},
        {"unknown pane", 1, 0, 0, 0, 7},
    };
    // Each case breaks one value against three tabs. With split 1, set A has one tab and set B
    // two, so a set A selection of 1 and a set B selection of 2 are each just one too far.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.TabNames = {"a", "b", "c"};
        record.TabTypes = {0, 1}; // one type missing: padded, not an error by itself
        record.TabSplitIndex = c.split;
        record.SplitScreen = true;
        record.TIndex = c.tIndex;
        record.TIndexA = c.tIndexA;
        record.TIndexB = c.tIndexB;
        record.SelectedSheet = c.selected;
        // The false result reports the fallback, not an unusable state: afterwards all tabs are in
        // set A, the first is selected and the missing type is filled with 0.
        EXPECT_FALSE(tabs.LoadfromBASE());
        EXPECT_FALSE(record.SplitScreen);
        EXPECT_EQ(record.TIndex, 0);
        EXPECT_EQ(record.SelectedSheet, 0);
        EXPECT_EQ(tabs.TabNamesA, (Names{"a", "b", "c"}));
        EXPECT_EQ(record.TabTypes, (std::vector<int>{0, 1, 0}));
        ExpectConsistent();
    }
}

TEST_F(TabSets, SplitScreenOnAndOff)
{
    Load({"a", "b", "c"});
    record.SplitScreen = false;
    // The record still lists three tabs while both sets are empty, so switching the split on has
    // to refill set A from the BASE list.
    tabs.TabNamesA.clear(); // both sets empty
    tabs.TabTypesA.clear();
    tabs.SetSplitScreen(true);
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "b", "c"}));
    EXPECT_TRUE(tabs.TabNamesB.empty());
    EXPECT_EQ(record.TabSplitIndex, -1);
    EXPECT_EQ(record.SelectedSheet, 0);

    tabs.SetPaneSheet("c", 1); // c goes to the second pane
    EXPECT_EQ(tabs.TabNamesB, Names{"c"});
    EXPECT_EQ(record.SelectedSheet, 1);
    // TIndex counts along the BASE list: two tabs in set A plus position 0 in set B gives 2.
    EXPECT_EQ(record.TIndex, 2);
    ExpectConsistent();

    tabs.SetSplitScreen(false);
    EXPECT_EQ(record.SelectedSheet, 0);
    EXPECT_EQ(tabs.TabNamesB, Names{"c"}) << "the division is kept";
    // TIndex 2 is not below the split index 2, so the selection falls in set B and the second pane
    // becomes the selected one again.
    tabs.SetSplitScreen(true);
    EXPECT_EQ(record.SelectedSheet, 1) << "the selected tab belongs to set B";
    EXPECT_EQ(record.TIndex, 2);
}

TEST_F(TabSets, ShowingASheetInAPane)
{
    Load({"a", "b", "c", "d"}, 2);
    const Names beforeA = tabs.TabNamesA;
    // An unknown name and an empty one are both ignored.
    tabs.SetPaneSheet("zz", 1);
    tabs.SetPaneSheet("", 0);
    EXPECT_EQ(tabs.TabNamesA, beforeA);

    // A tab changing panes is appended to the other set. Set A shrinks to one tab, so "a" at
    // position 2 of set B has BASE index 1 + 2 = 3.
    tabs.SetPaneSheet("a", 1);
    EXPECT_EQ(tabs.TabNamesA, Names{"b"});
    EXPECT_EQ(tabs.TabNamesB, (Names{"c", "d", "a"}));
    EXPECT_EQ(record.TIndexB, 2);
    EXPECT_EQ(record.SelectedSheet, 1);
    EXPECT_EQ(record.TIndex, 3);
    ExpectConsistent();

    tabs.SetPaneSheet("d", -1); // no pane: selected where it is
    EXPECT_EQ(record.TIndexB, 1);
    EXPECT_EQ(record.TIndex, 2);

    tabs.SetPaneSheet("c", 0);
    EXPECT_EQ(tabs.TabNamesA, (Names{"b", "c"}));
    EXPECT_EQ(record.TIndexA, 1);
    // Set B's selection stays on "d", which moved from position 1 to 0 when "c" in front of it
    // left.
    EXPECT_EQ(record.TIndexB, 0);
    EXPECT_EQ(record.SelectedSheet, 0);
    EXPECT_EQ(record.TIndex, 1);
    ExpectConsistent();
}

TEST_F(TabSets, AddingAndRemovingTabs)
{
    std::vector<std::pair<std::string, int>> shown;
    tabs.selectTabName = [&](const std::string& name, int pane) { shown.push_back({name, pane}); };
    Load({"a", "b"});
    record.SplitScreen = false;
    // The last argument is the position: -1 and the too large 99 both append, while 0 puts the tab
    // in front.
    tabs.AddNewTab("c", 1, 0, -1);
    tabs.AddNewTab("d", 1, 0, 99);
    tabs.AddNewTab("first", 0, 0, 0);
    EXPECT_EQ(record.TabNames, (Names{"first", "a", "b", "c", "d"}));
    EXPECT_EQ(record.TIndex, 0);
    ExpectConsistent();

    // Adding to the second pane turns split screen on by itself, although it was switched off
    // above.
    tabs.AddNewTab("chart", 3, 1, -1);
    EXPECT_TRUE(record.SplitScreen);
    EXPECT_EQ(tabs.TabNamesB, Names{"chart"});
    EXPECT_EQ(record.TIndexB, 0);
    EXPECT_EQ(record.TIndex, 5);
    EXPECT_EQ(shown.back(), (std::pair<std::string, int>{"chart", 1}));
    EXPECT_EQ(shown.size(), 4u);
    ExpectConsistent();

    tabs.UnlinkAndRemoveTab("nothing", 0);
    EXPECT_EQ(record.TabNames.size(), 6u);
    tabs.UnlinkAndRemoveTab("chart", 3);
    EXPECT_TRUE(tabs.TabNamesB.empty());
    EXPECT_EQ(record.TabSplitIndex, -1);
    EXPECT_EQ(record.TIndexB, -1);
    // The removed tab was the selected one, so a negative index marks that nothing is selected.
    EXPECT_LT(record.TIndex, 0);
    ExpectConsistent();

    tabs.UnlinkAndRemoveTab("a", 0);
    EXPECT_EQ(tabs.TabNamesA, (Names{"first", "b", "c", "d"}));
    ExpectConsistent();
    record.SplitScreen = false;
    // Selects "d", the last of four tabs, so that its removal must pull the selection back from 3
    // to 2, the new last tab.
    record.TIndex = 3;
    tabs.UnlinkAndRemoveTab("d", 0);
    EXPECT_EQ(record.TIndex, 2);
    EXPECT_EQ(tabs.TabNamesA, (Names{"first", "b", "c"}));
    ExpectConsistent();
}

TEST_F(TabSets, CommandsRunAtTheDispatchAndOnlyTheLastOne)
{
    int dispatches = 0;
    tabs.requestDispatch = [&] { ++dispatches; };
    Load({"a", "b", "c"}, -1);
    tabs.Command({"A", "0", "A", "2"});
    // The second command replaces the first. Running both would give a c b, and the first alone b
    // a c, so b c a below proves that only the last one ran.
    tabs.Command({"A", "0", "A", "3"});
    EXPECT_EQ(dispatches, 2);
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "b", "c"})) << "nothing before the dispatch";
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"b", "c", "a"}));
    EXPECT_EQ(record.TIndexA, 2);
    EXPECT_FALSE(tabs.CommandPending);
    EXPECT_EQ(tabs.PendingCommand, (std::array<std::string, 4>{}));
    tabs.ExecuteCommand(); // nothing pending: nothing changes
    EXPECT_EQ(tabs.TabNamesA, (Names{"b", "c", "a"}));

    tabs.Command({"A", "2", "A", "0"});
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "b", "c"}));
    EXPECT_EQ(record.TIndexA, 0);
    ExpectConsistent();
}

TEST_F(TabSets, CommandsThatDoNotFitAreDropped)
{
    Load({"a", "b", "c"}, 2);
    const Names before = record.TabNames;
    // The commands cover unknown set names, a source and a target past the set, text that is no
    // number, a number too large for a 32-bit int, and a negative source. Each must also clear the
    // pending state, or it would linger into the next dispatch.
    for (const std::array<std::string, 4>& bad : std::vector<std::array<std::string, 4>>{
             {"X", "0", "Y", "1"},      {"A", "7", "A", "0"},    {"A", "0", "A", "9"},
             {"A", "one", "A", "0"},    {"B", "0", "A", "x"},    {"A", "99999999999", "B", "0"},
             {"BASE", "-1", "B", "DRAGPANE"}}) {
        tabs.Command(bad);
        tabs.ExecuteCommand();
        EXPECT_EQ(record.TabNames, before) << bad[0] << " " << bad[1] << " " << bad[2] << " " << bad[3];
        EXPECT_FALSE(tabs.CommandPending);
    }
    tabs.Command({"A", " +1", "A", "0"}); // blanks and a sign are a number
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"b", "a"}));
}

TEST_F(TabSets, PaneCommands)
{
    Load({"a", "b", "c"}, -1, 0);
    tabs.Command({"BASE", "1", "B", "DRAGPANE"}); // split b off into the second pane
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "c"}));
    EXPECT_EQ(tabs.TabNamesB, Names{"b"});
    EXPECT_EQ(record.TabSplitIndex, 2);
    EXPECT_EQ(record.TIndexB, 0);
    EXPECT_EQ(record.TIndex, 2);
    ExpectConsistent();

    const Names base = record.TabNames;
    tabs.Command({"A", "1", "BASE", "DRAGPANE"}); // only the selection changes
    tabs.ExecuteCommand();
    EXPECT_EQ(record.TIndex, 1);
    EXPECT_EQ(record.TabNames, base);

    // Emptying set B also ends the division: the split index and set B's selection both return to
    // -1, and "b" is selected at the end of set A.
    tabs.Command({"B", "0", "A", "DRAGPANE"}); // the only tab of B goes to A
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"a", "c", "b"}));
    EXPECT_EQ(record.TabSplitIndex, -1);
    EXPECT_EQ(record.TIndexB, -1);
    EXPECT_EQ(record.TIndexA, 2);
    ExpectConsistent();

    // Once "a" leaves, set A holds c b, and the name returned here is looked up in it, which gives
    // position 0.
    tabs.lastSelectedTabName = [] { return std::string("c"); };
    tabs.Command({"A", "0", "B", "DRAGPANE"});
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"c", "b"}));
    EXPECT_EQ(record.TIndexA, 0) << "set A re-selects the tab bar's last selected tab";
    EXPECT_EQ(tabs.TabNamesB, Names{"a"});
    ExpectConsistent();

    tabs.Command({"B", "0", "B", "DRAGPANE"});
    tabs.ExecuteCommand();
    EXPECT_EQ(record.TIndexB, 0);
    EXPECT_EQ(record.TIndex, 2);
}

TEST_F(TabSets, MovesAcrossSets)
{
    Load({"a", "b", "c", "d"}, 2);
    // "a" goes in front of position 1 of set B, between "c" and "d". Set A keeps one tab, so its
    // BASE index is 1 + 1 = 2.
    tabs.Command({"A", "0", "B", "1"});
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, Names{"b"});
    EXPECT_EQ(tabs.TabNamesB, (Names{"c", "a", "d"}));
    EXPECT_EQ(record.TIndexB, 1);
    EXPECT_EQ(record.TIndexA, 0);
    EXPECT_EQ(record.TIndex, 2);
    ExpectConsistent();

    tabs.Command({"B", "2", "A", "0"});
    tabs.ExecuteCommand();
    EXPECT_EQ(tabs.TabNamesA, (Names{"d", "b"}));
    EXPECT_EQ(tabs.TabNamesB, (Names{"c", "a"}));
    EXPECT_EQ(record.TIndexA, 0);
    EXPECT_EQ(record.TIndex, 0);
    ExpectConsistent();

    // The BASE list is d b c a at this point, so index 3 is "a", a tab of set B, and it moves to
    // the front of the whole list.
    tabs.Command({"BASE", "3", "BASE", "0"});
    tabs.ExecuteCommand();
    EXPECT_EQ(record.TabNames, (Names{"a", "d", "b", "c"}));
    EXPECT_TRUE(tabs.TabNamesB.empty()) << "a move in the BASE list collapses the sets onto it";
    EXPECT_EQ(record.TIndex, 0);
    ExpectConsistent();
}

} // namespace
