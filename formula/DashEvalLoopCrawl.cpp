// The crawl: parses each reached formula once per run, expands its references
// into the cells they cover, makes a node of every reached cell, records the
// links, edges and dependencies, and flags reference cycles. It keeps its own
// stack instead of recursing, so a chain of a million formulas is only a long
// loop.
#include "formula/DashEvalLoop.h"

#include "sheets/TileCache.h"

namespace DASHEVAL {

bool DashEvalLoop::IsDataSheet(const std::string& sheet)
{
    // An empty name is answered before the cache and the environment are touched.
    if (sheet.empty())
        return false;
    // Each name is asked of the environment once and answered from m_dataSheets after that, so a
    // change in a tab's type is not seen while its entry stays.
    auto it = m_dataSheets.find(sheet);
    if (it != m_dataSheets.end())
        return it->second;
    EvalEnvironment& environment = evaluator.Environment();
    const bool data = environment.TabType(sheet) == 1 && environment.DataSheet(sheet) != nullptr;
    m_dataSheets.emplace(sheet, data);
    return data;
}

// Fills the node's parse and one link list per token, and rewrites reference kinds so that the
// crawl can tell them apart: 35 to 38 are worksheet references with their sheet filled in, 39 to
// 42 point into a data sheet. An empty formula leaves the node as it is.
void DashEvalLoop::ParseFormula(DagNode& node)
{
    if (node.formula.empty())
        return;
    long open = 0;
    long close = 0;
    for (char c : node.formula) {
        open += c == '(';
        close += c == ')';
    }
    if (open != close) {
        // Unbalanced text never reaches the parser; the evaluator answers
        // the one token with "#NAME?".
        node.parse = ParseD{};
        node.parse.tokens.push_back(node.formula);
        node.parse.kinds.push_back(8);
        node.parse.children.emplace_back();
        node.parse.parents.push_back(-1);
        node.parse.ranges.emplace_back();
        node.parseLinks.assign(1, {});
        return;
    }
    node.parse = m_parser.Parse(node.formula);
    ParseD& parse = node.parse;
    // Later loops index ranges, kinds and parseLinks by token number, so all three get one entry
    // per token.
    parse.ranges.resize(parse.tokens.size());
    parse.kinds.resize(parse.tokens.size(), 0);
    node.parseLinks.assign(parse.tokens.size(), {});
    std::string ownSheet;
    for (size_t i = 0; i < parse.tokens.size(); ++i) {
        int& kind = parse.kinds[i];
        Blocks::Coordinate& ref = parse.ranges[i];
        // A reference without a sheet takes the formula's own, and kinds 31 to 34 move to their
        // counterparts with a sheet: 32 becomes 36, while 36 stays 36. This branch skips the
        // data-sheet test, so such a reference is still expanded cell by cell.
        if (kind >= 31 && kind <= 38 && ref.sheet.empty()) {
            if (ownSheet.empty())
                ownSheet = SheetName(node.cell.sheet);
            ref.sheet = ownSheet;
            if (kind <= 34)
                kind += 4;
        } else if (IsDataSheet(ref.sheet)) {
            // Both groups land on 39 to 42: 33 + 8 and 37 + 4 both give 41. ProcessSheetLinks
            // ignores these kinds, so data-sheet cells never become nodes through them.
            if (kind >= 31 && kind <= 34)
                kind += 8;
            else if (kind >= 35 && kind <= 38)
                kind += 4;
            node.dfLink = true;
        }
    }
}

// Returns the index of the cell's node, making it if needed. A cell met again only gains a link, a
// referrer and a higher refCount; proto is moved from only when the node is new.
int DashEvalLoop::InsertDagNode(ProtoDagNode& proto)
{
    const int parent = proto.parent;
    const int token = proto.token;
    // Cells from whole columns or rows come with expanded set, because ProcessSheetLinks has
    // already recorded the column or row as one dependency.
    if (parent != -1 && !proto.expanded && nodes[static_cast<size_t>(parent)].cell.column != -1)
        AddDependency(nodes[static_cast<size_t>(parent)].cell, proto.cell);
    auto link = [&](int child) {
        if (parent == -1 || token == -1)
            return;
        auto& lists = nodes[static_cast<size_t>(parent)].parseLinks;
        if (static_cast<size_t>(token) < lists.size())
            lists[static_cast<size_t>(token)].push_back(child);
    };
    auto it = nodeIndex.find(proto.cell);
    if (it != nodeIndex.end()) {
        const int i = it->second;
        link(i);
        DagNode& node = nodes[static_cast<size_t>(i)];
        if (parent != -1 && token != -1)
            node.referrers.Insert({parent, token});
        ++node.refCount;
        return i;
    }
    // This comes before any of the cell's own dependencies are recorded, which happens later as
    // its formula is expanded.
    RemoveFromCoordMap(proto.cell);
    // The index is the place emplace_back will fill below, so the parent can be linked before the
    // node exists.
    const int i = static_cast<int>(nodes.size());
    link(i);
    nodeIndex.emplace(proto.cell, i);
    nodes.emplace_back(std::move(proto), i);
    // Runs parallel to nodes, one entry per node; -1 means the node is not on the crawl stack.
    m_stackDepth.push_back(-1);
    return i;
}

// Appends to out the cells one reference covers, tagged with the token and parent that
// InsertDagNode needs for linking. Whole columns and rows also record a dependency at once, so for
// kinds 37 and 38 parent must be a valid node index.
void DashEvalLoop::ProcessSheetLinks(int kind, const Blocks::Coordinate& ref, std::vector<ProtoDagNode>& out,
                                     int token, int parent)
{
    if (kind < 35 || kind > 38)
        return;
    const int32_t sheet = InternSheet(ref.sheet);
    const int64_t c0 = ref.col0;
    // A negative end means the reference has no second corner, so the range is one column or row
    // wide.
    const int64_t c1 = ref.col1 < 0 ? ref.col0 : ref.col1;
    const int64_t r0 = ref.row0;
    const int64_t r1 = ref.row1 < 0 ? ref.row0 : ref.row1;
    switch (kind) {
    case 35:
        if (c0 >= 0 && r0 >= 0)
            out.emplace_back(GraphKey{sheet, c0, r0}, parent, token, false);
        break;
    case 36:
        if (c0 < 0 || r0 < 0 || c0 > c1 || r0 > r1)
            break;
        // Columns 0 to 1 and rows 0 to 2 give 2 * 3 = 6 cells, listed column by column; this order
        // decides the order of the nodes.
        out.reserve(out.size() + static_cast<size_t>((c1 - c0 + 1) * (r1 - r0 + 1)));
        for (int64_t c = c0; c <= c1; ++c)
            for (int64_t r = r0; r <= r1; ++r)
                out.emplace_back(GraphKey{sheet, c, r}, parent, token, false);
        break;
    case 37: {
        if (c0 < 0 || c0 > c1)
            break;
        // A whole column is cut to the sheet's current row count. With no rows it yields no cells,
        // yet the dependency below is still recorded.
        const int64_t rows = Tiles().GetSheetDim(ref.sheet).second;
        for (int64_t c = c0; c <= c1; ++c) {
            for (int64_t r = 0; r < rows; ++r)
                out.emplace_back(GraphKey{sheet, c, r}, parent, token, true);
            // Row -1 stands for the whole column, so one entry replaces one per cell; kind 38 does
            // the same with column -1.
            AddDependency(nodes[static_cast<size_t>(parent)].cell, GraphKey{sheet, c, -1});
        }
        break;
    }
    case 38: {
        if (r0 < 0 || r0 > r1)
            break;
        const int64_t columns = Tiles().GetSheetDim(ref.sheet).first;
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = 0; c < columns; ++c)
                out.emplace_back(GraphKey{sheet, c, r}, parent, token, true);
            AddDependency(nodes[static_cast<size_t>(parent)].cell, GraphKey{sheet, -1, r});
        }
        break;
    }
    default: break;
    }
}

// Flags the formulas from the given stack position to the top. With A, B and C on the stack and C
// reading B, depth is 1: B and C become cyclic and A does not.
void DashEvalLoop::MarkCycle(size_t depth)
{
    for (size_t d = depth; d < m_crawlStack.size(); ++d)
        nodes[static_cast<size_t>(m_crawlStack[d])].cyclic = true;
}

void DashEvalLoop::FormulaCrawl(const CellData& cell, int parent, int /*depth*/, ProtoDagNode& start)
{
    // One frame per formula being expanded: the cells its tokens cover and
    // the next one to visit. Visiting them in order, each to the end before
    // the next, gives the node order of a recursive crawl.
    struct Frame {
        int node;
        std::vector<ProtoDagNode> cells;
        size_t next = 0;
    };
    std::vector<Frame> frames;

    // Handles one meeting with a cell: inserts it, parses it if new, records the edge, then either
    // detects a cycle or pushes a frame for its references. The edge is recorded before the early
    // returns, so repeated and cyclic cells have theirs too.
    auto visit = [&](const CellData& data, int from, ProtoDagNode& proto) {
        proto.parent = from;
        const int i = InsertDagNode(proto);
        {
            DagNode& node = nodes[static_cast<size_t>(i)];
            // A refCount of 1 marks the first meeting, the only time the contents are stored and
            // parsed.
            if (node.refCount == 1) {
                node.formula = data.formula;
                node.value = data.value;
                ParseFormula(node);
                // A reference into a data sheet is recorded as a dependency on the sheet as a
                // whole, with both column and row at -1.
                if (node.dfLink)
                    for (size_t t = 0; t < node.parse.kinds.size(); ++t)
                        if (node.parse.kinds[t] >= 39 && node.parse.kinds[t] <= 42)
                            AddDependency(node.cell, GraphKey{InternSheet(node.parse.ranges[t].sheet), -1, -1});
            }
        }
        edges.emplace_back(from, i);
        DagNode& node = nodes[static_cast<size_t>(i)];
        if (node.cyclic)
            return;
        if (node.refCount > 1) {
            // Met again: while the cell is still being expanded below, the
            // way back to it is a cycle through every formula in between.
            const int depth = m_stackDepth[static_cast<size_t>(i)];
            if (depth >= 0)
                MarkCycle(static_cast<size_t>(depth));
            return;
        }
        // A plain value has nothing to expand, so it never enters the stack.
        if (node.formula.empty())
            return;
        Frame frame{i, {}, 0};
        // The cells of all tokens are gathered before the first is visited, in token order.
        for (size_t t = 0; t < node.parse.kinds.size(); ++t)
            ProcessSheetLinks(node.parse.kinds[t], node.parse.ranges[t], frame.cells, static_cast<int>(t), i);
        // The depth is the node's position in m_crawlStack, so it is taken before the push.
        // m_crawlStack and frames grow and shrink together.
        m_stackDepth[static_cast<size_t>(i)] = static_cast<int>(m_crawlStack.size());
        m_crawlStack.push_back(i);
        frames.push_back(std::move(frame));
    };

    visit(cell, parent, start);
    CellData data;
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.cells.size()) {
            // Clearing the depth separates a shared cell from a cycle: if A1 reads B1 and C1 and
            // both read D1, D1 is finished when C1 reaches it, so its depth is -1 and nothing is
            // flagged.
            m_stackDepth[static_cast<size_t>(top.node)] = -1;
            m_crawlStack.pop_back();
            frames.pop_back();
            continue;
        }
        ProtoDagNode proto = std::move(top.cells[top.next++]);
        const int from = top.node;
        data.FromCellString(CellChars(proto.cell));
        visit(data, from, proto); // may push a frame: `top` is not used again
    }
}

} // namespace DASHEVAL
