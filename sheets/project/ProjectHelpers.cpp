// Project queries over the registry, the visible panes' selections and the
// data graph; they change nothing.
#include "sheets/project/ProjectHelpers.h"

#include <algorithm>
#include <vector>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

namespace {

// Settles which of two visible data sheets is meant: the one in the selected slot, else the one in
// the other. A SelectedSheet other than 1 counts as slot 0, so 1 - selected stays within the two
// slots.
AppCore::TUI_PaneBase* VisibleDataSheet(SheetManager& sheets)
{
    const int selected = AppCore::ADIO->SavedSettings.SelectedSheet == 1 ? 1 : 0;
    if (AppCore::TUI_PaneBase* pane = sheets.GetVisibleDataSheet(selected))
        return pane;
    return sheets.GetVisibleDataSheet(1 - selected);
}

// Reads the arguments as word and value pairs and joins them with spaces onto whatever the query
// already holds, so several SQL nodes build up one text. {"SELECT", "a", "FROM", "t", ";", ""}
// gives "SELECT a FROM t".
void AppendQuery(const GraphNodeView& node, std::string& query)
{
    const std::vector<std::string>& args = node.Args;
    // The bound needs a full pair, so a last argument without a partner is left out.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == ";")
            break;
        if (!query.empty())
            query += ' ';
        query += args[i];
        if (!args[i + 1].empty())
            query += ' ' + args[i + 1];
    }
}

// Depth first from one node. A malformed graph that loops back on itself
// ends the walk when the visit budget runs out instead of recursing forever.
void Visit(const std::vector<GraphNodeView>& nodes, int index, std::array<std::string, 4>& loc, size_t& budget)
{
    // Child indexes come from the graph itself, so each one is checked here before it is used.
    if (index < 0 || static_cast<size_t>(index) >= nodes.size() || budget == 0)
        return;
    --budget;
    const GraphNodeView& node = nodes[index];
    if (node.Type != 5)
        return;
    // A query node ends its branch: its text is added and its children are not walked.
    if (node.Op == "SQL") {
        AppendQuery(node, loc[3]);
        return;
    }
    // A later CONNECT on the walk overwrites the location of an earlier one. Only the first two
    // location texts are filled on this path; loc[2] stays empty.
    if (node.Op == "CONNECT" && !node.Args.empty()) {
        loc[0] = node.Args[0];
        if (node.Args.size() > 1)
            loc[1] = node.Args[1];
    }
    for (int child : node.Children)
        Visit(nodes, child, loc, budget);
}

} // namespace

DfAndCol PH_GetDfAndCol()
{
    DfAndCol result;
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? VisibleDataSheet(*sheets) : nullptr;
    if (!pane)
        return result;
    const auto ranges = sheets->Panes().SelectedColumnRanges(pane);
    if (ranges.empty())
        return result;
    result.Name = pane->GetSheetName();
    result.Column = static_cast<int>(ranges.front().first);
    return result;
}

DfAndCols PH_GetDfAndCols()
{
    DfAndCols result;
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? VisibleDataSheet(*sheets) : nullptr;
    if (!pane)
        return result;
    result.Name = pane->GetSheetName();
    for (auto [first, last] : sheets->Panes().SelectedColumnRanges(pane)) {
        // A range may run backwards: {5, 3} is turned round and gives columns 3, 4 and 5. Without
        // the swap the loop would add nothing for it.
        if (first > last)
            std::swap(first, last);
        for (int64_t column = first; column <= last; ++column)
            result.Columns.push_back(static_cast<int>(column));
    }
    // Ranges are in the order they are reported, hence the sort. It does not merge repeats: a
    // column covered by two ranges is listed twice.
    std::sort(result.Columns.begin(), result.Columns.end());
    return result;
}

std::vector<std::string> PH_GetColumnNames(std::string sheet)
{
    SheetManager* sheets = SMGR();
    const DataSConfig* config = sheets ? sheets->GetDSheetP(sheet) : nullptr;
    return config ? config->ColNames : std::vector<std::string>{};
}

std::vector<std::string> PH_GetLiveDfList(std::string sheet)
{
    std::vector<std::string> names;
    if (SheetManager* sheets = SMGR())
        for (const DataSConfig* config : sheets->DataSheets)
            if (SLib::STR_StartsWith(config->SourcePath, "|Server") && config->Name != sheet)
                names.push_back(config->Name);
    return names;
}

std::array<std::string, 4> PH_GetServerLoc(const std::string& sheet)
{
    std::array<std::string, 4> loc;
    SheetManager* sheets = SMGR();
    if (!sheets)
        return loc;
    const std::vector<GraphNodeView> nodes = sheets->Services().GraphNodes();
    const auto live = std::find_if(nodes.begin(), nodes.end(),
                                   [&](const GraphNodeView& n) { return n.Type == 3 && n.Name == sheet; });
    if (live == nodes.end() || live->Children.empty())
        return loc;
    // Just the first child describes the source; further children of the live node are not looked
    // at.
    const int childIndex = live->Children.front();
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= nodes.size())
        return loc;
    const GraphNodeView& child = nodes[childIndex];
    if (child.Args.size() >= 3)
        for (size_t i = 0; i < 3; ++i)
            loc[i] = child.Args[i];
    // Three filled arguments are a complete location and end the search with the query text empty.
    // Otherwise the partial values are thrown away and the location is gathered from the nodes
    // below.
    if (!loc[0].empty() && !loc[1].empty() && !loc[2].empty())
        return loc;
    loc = {};
    // The budget is shared by the whole walk, so 10 nodes allow 40 visits. That leaves room for a
    // node reached along several branches while still ending a loop.
    size_t budget = nodes.size() * 4;
    for (int grandchild : child.Children)
        Visit(nodes, grandchild, loc, budget);
    return loc;
}

} // namespace Blocks
