// Project queries: the visible data sheet's selection, column names, live
// sheets and the server location of a live sheet from its data graph.
#include "sheets/project/ProjectHelpers.h"

#include <gtest/gtest.h>

#include "SheetRegistryFixture.h"

using namespace sheets_test;
using Blocks::SheetManager;

namespace {

class ProjectQueries : public SheetRegistryTest {
protected:
    // Worksheet W in slot 0 (selected), data sheet D in slot 1.
    AppCore::TUI_PaneBase* ShowWorksheetAndDataSheet()
    {
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
        sheets->NewSheet(SheetManager::DataSheet, 1, {}, "D", -1);
        Saved().TIndexA = 0;
        Frame();
        // Slot 0 with the worksheet is the selected one, so the queries have to find the data
        // sheet in the other slot.
        Saved().SelectedSheet = 0;
        // The returned pane is the key under which the tests store a selection for D.
        return sheets->GetVisibleTab(1).second;
    }
};

TEST_F(ProjectQueries, SelectionOfTheOtherSlotsDataSheet)
{
    AppCore::TUI_PaneBase* data = ShowWorksheetAndDataSheet();
    ASSERT_NE(data, nullptr);
    // Ranges include both ends. The single-column query answers with the start of the first range,
    // 5, while the list query merges all ranges in ascending order: 5 to 7 and 2 to 2 give 2, 5,
    // 6, 7.
    panes.selections[data] = {{5, 7}, {2, 2}};
    const Blocks::DfAndCol one = Blocks::PH_GetDfAndCol();
    EXPECT_EQ(one.Name, "D");
    EXPECT_EQ(one.Column, 5);
    const Blocks::DfAndCols all = Blocks::PH_GetDfAndCols();
    EXPECT_EQ(all.Name, "D");
    EXPECT_EQ(all.Columns, (std::vector<int>{2, 5, 6, 7}));

    panes.selections[data] = {{9, 8}};
    EXPECT_EQ(Blocks::PH_GetDfAndCols().Columns, (std::vector<int>{8, 9})) << "ranges in either order";
}

// The two queries differ when a data sheet is visible but has no selection: the single-column one
// returns an empty name and -1, the list one still names the sheet and leaves the columns empty.
TEST_F(ProjectQueries, NothingSelected)
{
    ShowWorksheetAndDataSheet();
    const Blocks::DfAndCol one = Blocks::PH_GetDfAndCol();
    EXPECT_EQ(one.Name, "");
    EXPECT_EQ(one.Column, -1);
    const Blocks::DfAndCols all = Blocks::PH_GetDfAndCols();
    EXPECT_EQ(all.Name, "D");
    EXPECT_TRUE(all.Columns.empty());
}

TEST_F(ProjectQueries, NoVisibleDataSheet)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    Frame();
    EXPECT_EQ(Blocks::PH_GetDfAndCols().Name, "");
    EXPECT_EQ(Blocks::PH_GetDfAndCol().Column, -1);
}

TEST_F(ProjectQueries, ColumnNamesAndLiveSheets)
{
    // The second string decides whether a sheet counts as live: the "|Server" ones do, while
    // "|Join" and "|Crosslink" do not.
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Server/db/a", "a"}, "A", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Server/db/b", "b"}, "B", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Join/x", "x"}, "J", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Crosslink/y", "y"}, "X", -1);
    sheets->GetDSheetP("A")->ColNames = {"id", "name"};
    EXPECT_EQ(Blocks::PH_GetColumnNames("A"), (std::vector<std::string>{"id", "name"}));
    EXPECT_TRUE(Blocks::PH_GetColumnNames("missing").empty());
    // The sheet passed in is left out of its own list, so "A" yields just B; an empty name leaves
    // out nothing.
    EXPECT_EQ(Blocks::PH_GetLiveDfList("A"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Blocks::PH_GetLiveDfList(""), (std::vector<std::string>{"A", "B"}));
}

// Children are indices into the case's node vector, so the order of the Node calls in a case
// matters.
Blocks::GraphNodeView Node(std::string name, int type, std::vector<int> children, std::string op = {},
                           std::vector<std::string> args = {})
{
    return {std::move(name), type, std::move(children), std::move(op), std::move(args)};
}

// The first three places of the expected result take a GET's three arguments, the fourth the query
// text. CONNECT arguments fill places one and two.
struct LocCase {
    const char* label;
    std::vector<Blocks::GraphNodeView> nodes;
    std::array<std::string, 4> loc;
};

TEST_F(ProjectQueries, ServerLocation)
{
    // In these graphs the walk starts at a type 3 node with the given name and continues through
    // type 5 nodes. In the second case the GET has too few arguments to settle the answer, so the
    // walk goes on: CONNECT gives h1 and d1, a deeper CONNECT replaces h1 with h2 and keeps d1,
    // and the SQL words are joined with spaces, skipping empty ones and stopping at ";". The last
    // case has a node that is its own child, which must not keep the walk running.
    const LocCase cases[] = {
        {"first operation's three arguments",
         {Node("L", 3, {1}), Node("", 5, {2}, "GET", {"srv", "db", "tbl"}), Node("", 5, {}, "SQL", {"X", ""})},
         {"srv", "db", "tbl", ""}},
        {"connect and queries below",
         {Node("L", 3, {1}), Node("", 5, {2}, "GET", {"srv", ""}), Node("", 5, {3, 4}, "CONNECT", {"h1", "d1"}),
          Node("", 5, {}, "SQL", {"SELECT", "*", "FROM", "t", ";", "x"}), Node("", 5, {5}, "CONNECT", {"h2"}),
          Node("", 5, {}, "SQL", {"WHERE", "", "a", "b"})},
         {"h2", "d1", "", "SELECT * FROM t WHERE a b"}},
        {"a non-operation ends its branch",
         {Node("L", 3, {1}), Node("", 5, {2}, "GET", {}), Node("", 2, {3}), Node("", 5, {}, "CONNECT", {"no"})},
         {"", "", "", ""}},
        {"no such live sheet", {Node("L", 2, {1}), Node("", 5, {}, "GET", {"a", "b", "c"})}, {"", "", "", ""}},
        {"first child -1", {Node("L", 3, {-1, 1}), Node("", 5, {}, "GET", {"a", "b", "c"})}, {"", "", "", ""}},
        {"child out of range", {Node("L", 3, {9})}, {"", "", "", ""}},
        {"a loop ends", {Node("L", 3, {1}), Node("", 5, {2}, "GET", {}), Node("", 5, {2}, "CONNECT", {"h"})},
         {"h", "", "", ""}},
    };
    for (const LocCase& c : cases) {
        // Adds the case's label to a failure message, since the graphs all use the same sheet
        // name.
        SCOPED_TRACE(c.label);
        services.nodes = c.nodes;
        EXPECT_EQ(Blocks::PH_GetServerLoc("L"), c.loc);
    }
}

} // namespace
