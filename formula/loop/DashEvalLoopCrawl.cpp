// The crawl: parses each reached formula once per run, expands its references
// into the cells they cover, makes a node of every reached cell, records the
// links, edges and dependencies, and flags reference cycles. It keeps its own
// stack instead of recursing, so a chain of a million formulas is only a long
// loop.
#include "formula/loop/DashEvalLoop.h"

#include <climits>
#include <cstring>

#include "sheets/tiles/TileCache.h"

namespace DASHEVAL {

namespace {

// Pointed trees kept before the table starts afresh.
constexpr size_t kMostPointedTrees = 65536;

} // namespace

bool DashEvalLoop::IsDataSheet(const std::string& sheet)
{
    if (sheet.empty())
        return false;
    auto it = m_dataSheets.find(sheet);
    if (it != m_dataSheets.end())
        return it->second;
    EvalEnvironment& environment = evaluator.Environment();
    const bool data = environment.TabType(sheet) == 1 && environment.DataSheet(sheet) != nullptr;
    m_dataSheets.emplace(sheet, data);
    return data;
}

void DashEvalLoop::ParseFormula(DagNode& node)
{
    if (node.formula.empty())
        return;
    // Most formulas of a large sheet hold no parenthesis at all: two
    // searches tell so, and only the others count theirs.
    long open = 0;
    long close = 0;
    if (node.formula.find('(') != std::string::npos || node.formula.find(')') != std::string::npos)
        for (char c : node.formula) {
            open += c == '(';
            close += c == ')';
        }
    if (open != close) {
        // Unbalanced text never reaches the parser; the evaluator answers
        // the one token with "#NAME?".
        static const std::shared_ptr<const ParseTree> oneName =
            std::make_shared<const ParseTree>(ParseTree{{8}, {{}}, {-1}, {}});
        OwnParse& mine = node.own.Make(parsePool.get());
        mine.tree = oneName;
        mine.tokens.assign(1, node.formula);
        mine.ranges.assign(1, Blocks::Coordinate());
        return;
    }
    // A formula of a kept shape is neither parsed nor given lists of its
    // own: the shape's parse on its sheet serves, its digits read from the
    // formula when they are needed.
    std::shared_ptr<const SharedParses::Shape> kept;
    if (m_parses.MatchKept(node.formula, kept)) {
        const std::shared_ptr<const NodeShape>& shape = ShapeOnSheet(kept, node.cell.sheet);
        // A formula reading a data sheet keeps its own lists: what reads
        // its references outside the graph reads them from the node.
        if (!shape->dfLink) {
            node.own.Reset();
            node.shape = shape;
            return;
        }
    }
    // The node's lists come from the graph's pool, not one allocation each.
    node.shape.reset();
    OwnParse& mine = node.own.Make(parsePool.get());
    std::shared_ptr<const ParseTree> tree;
    m_parses.Parse(node.formula, mine.tokens, mine.ranges, tree);
    mine.ranges.resize(mine.tokens.size());
    node.dfLink = PointReferences(tree, mine.ranges, node.cell.sheet, mine.tree);
}

bool DashEvalLoop::PointReferences(std::shared_ptr<const ParseTree> tree, RangeList& ranges, int32_t sheet,
                                   std::shared_ptr<const ParseTree>& pointedTree)
{
    const size_t count = ranges.size();
    bool dataSheet = false;
    m_pointedKinds.assign(tree->kinds.begin(), tree->kinds.end());
    m_pointedKinds.resize(count, 0);
    for (size_t i = 0; i < count; ++i) {
        int& kind = m_pointedKinds[i];
        Blocks::Coordinate& ref = ranges[i];
        if (kind >= 31 && kind <= 38 && ref.sheet.empty()) {
            ref.sheet = CachedSheetName(sheet);
            if (kind <= 34)
                kind += 4;
        } else if (IsDataSheet(ref.sheet)) {
            if (kind >= 31 && kind <= 34)
                kind += 8;
            else if (kind >= 35 && kind <= 38)
                kind += 4;
            dataSheet = true;
        }
    }
    // Nodes whose kinds come out alike share the tree; a filled column
    // makes one pointed tree and its later cells find it as the last made.
    if (m_pointedKinds == tree->kinds) {
        pointedTree = std::move(tree);
        return dataSheet;
    }
    if (m_lastBaseTree != tree.get()) {
        if (m_pointedTrees.size() >= kMostPointedTrees)
            m_pointedTrees.clear();
        m_lastBaseTree = tree.get();
        m_lastPointed = &m_pointedTrees[tree.get()];
    }
    PointedTree& known = *m_lastPointed;
    if (!known.pointed || known.pointed->kinds != m_pointedKinds) {
        auto pointed = std::make_shared<ParseTree>(*tree);
        pointed->kinds = m_pointedKinds;
        known.base = std::move(tree);
        known.pointed = std::move(pointed);
    }
    pointedTree = known.pointed;
    return dataSheet;
}

const std::shared_ptr<const NodeShape>& DashEvalLoop::ShapeOnSheet(
    const std::shared_ptr<const SharedParses::Shape>& shape, int32_t sheet)
{
    if (m_lastNodeShape && m_lastNodeShape->shape == shape && m_lastNodeShape->sheet == sheet)
        return m_lastNodeShape;
    if (m_nodeShapes.size() >= kMostPointedTrees)
        m_nodeShapes.clear();
    // An entry holds its shape, so no other shape takes its address while
    // the entry stands.
    std::shared_ptr<const NodeShape>& known = m_nodeShapes[{shape.get(), sheet}];
    if (!known) {
        // The probe's parse pointed as its formulas' are: the texts they
        // share, the references their sheet.
        auto made = std::make_shared<NodeShape>();
        made->shape = shape;
        made->sheet = sheet;
        made->sheetName = CachedSheetName(sheet);
        made->tokens.assign(shape->probeTokens.begin(), shape->probeTokens.end());
        made->ranges.assign(shape->probeRanges.begin(), shape->probeRanges.end());
        made->ranges.resize(made->tokens.size());
        made->dfLink = PointReferences(shape->tree, made->ranges, sheet, made->tree);
        made->textRun = SharedParses::TextRuns(*shape);
        known = std::move(made);
    }
    m_lastNodeShape = known;
    return m_lastNodeShape;
}

void DashEvalLoop::Materialize(const DagNode& node, ShapeLists& lists, bool texts) const
{
    const NodeShape& shape = *node.shape;
    if (lists.of != node.shape) {
        lists.tokens.assign(shape.tokens.begin(), shape.tokens.end());
        lists.ranges.assign(shape.ranges.begin(), shape.ranges.end());
        lists.of = node.shape;
    }
    SharedParses::ReadRuns(node.formula, lists.runs);
    SharedParses::PutRuns(*shape.shape, lists.runs, texts ? &lists.tokens : nullptr, lists.ranges, shape.ranges);
}

DagNode::ParseView DashEvalLoop::NodeParse(const DagNode& node, ShapeLists& lists, bool texts) const
{
    if (!node.shape)
        return node.Parse();
    Materialize(node, lists, texts);
    const ParseTree& tree = *node.Tree();
    return DagNode::ParseView{lists.tokens, tree.kinds, tree.children, tree.parents, tree.reserved, lists.ranges};
}

// The node of key, made when it has none: one probe of the index either way,
// so a crawl of a million cells does not look each up twice.
int DashEvalLoop::MakeNode(const GraphKey& key)
{
    bool added = false;
    int& slot = nodeIndex.FindOrAdd(key, added);
    if (!added)
        return slot;
    const int i = static_cast<int>(nodes.size());
    slot = i;
    nodes.emplace_back(key);
    nodes.back().index = i;
    if (!m_slotIndex.Empty())
        if (const int place = m_slotIndex.Find(key); place >= 0)
            PassSlotOn(place, i);
    m_inRun.push_back(0);
    // A key queued while it had no node stays queued as the node's.
    m_queuedStamp.push_back(!m_evalSet.Empty() && m_evalSet.Contains(key) ? m_queuedGeneration : 0u);
    m_readStamp.push_back(!m_readSet.Empty() && m_readSet.Contains(key) ? m_queuedGeneration : 0u);
    JoinRun(i);
    return i;
}

void DashEvalLoop::JoinRun(int node)
{
    uint8_t& in = m_inRun[static_cast<size_t>(node)];
    if (in)
        return;
    in = 1;
    m_runNodes.push_back(node);
}

int DashEvalLoop::InsertDagNode(ProtoDagNode& proto)
{
    const int parent = proto.parent;
    // The root (no cell) stands above the started cells; it reads nothing.
    const bool realParent = parent >= 0 && nodes[static_cast<size_t>(parent)].cell.IsCell();
    if (realParent && !proto.expanded) {
        // The reader's entry was made again when its links were: only its
        // own whole rows, columns and data sheets, put in first, can cover
        // the cell, so a formula reading none of those skips the test.
        const DagNode& reader = nodes[static_cast<size_t>(parent)];
        AddDependency(reader.cell, proto.cell, reader.wholeLines || reader.dfLink);
    }
    const size_t before = nodes.size();
    const int i = MakeNode(proto.cell);
    if (nodes.size() == before)
        ++nodes[static_cast<size_t>(i)].refCount;
    // The parent's links are made from the crawl's list once all its cells
    // are visited. Who reads a node is not kept with it: cycles are the
    // strongly connected groups of the links (OrderRun).
    return i;
}

void DashEvalLoop::ProcessSheetLinks(int kind, const Blocks::Coordinate& ref, std::vector<ProtoDagNode>& out,
                                     int token, int parent)
{
    if (kind < 35 || kind > 38)
        return;
    if (m_linkSheet < 0 || ref.sheet != m_linkSheetName) {
        m_linkSheet = InternSheet(ref.sheet);
        m_linkSheetName = ref.sheet;
    }
    const int32_t sheet = m_linkSheet;
    const int64_t c0 = ref.col0;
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
        if (!m_streamCrawl &&
            static_cast<uint64_t>(c1 - c0 + 1) * static_cast<uint64_t>(r1 - r0 + 1) >= blockRangeCells) {
            ListBlockCells(sheet, c0, c1, r0, r1, out, token, parent);
            break;
        }
        out.reserve(out.size() + static_cast<size_t>((c1 - c0 + 1) * (r1 - r0 + 1)));
        for (int64_t c = c0; c <= c1; ++c)
            for (int64_t r = r0; r <= r1; ++r)
                out.emplace_back(GraphKey{sheet, c, r}, parent, token, false);
        break;
    case 37: {
        if (c0 < 0 || c0 > c1)
            break;
        const int64_t rows = Tiles().GetSheetDim(ref.sheet).second;
        for (int64_t c = c0; c <= c1; ++c) {
            for (int64_t r = 0; r < rows; ++r)
                out.emplace_back(GraphKey{sheet, c, r}, parent, token, true);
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

void DashEvalLoop::ListBlockCells(int32_t sheet, int64_t c0, int64_t c1, int64_t r0, int64_t r1,
                                  std::vector<ProtoDagNode>& out, int token, int parent)
{
    DagNode& reader = nodes[static_cast<size_t>(parent)];
    const GraphKey formula = reader.cell;
    // A cell of the block changing is found through its line: the reader
    // may be recomputed for a cell of the line outside the block, which
    // changes nothing but the time it takes.
    if (r1 - r0 >= c1 - c0) {
        for (int64_t c = c0; c <= c1; ++c)
            AddDependency(formula, GraphKey{sheet, c, -1});
    } else {
        for (int64_t r = r0; r <= r1; ++r)
            AddDependency(formula, GraphKey{sheet, -1, r});
    }
    const size_t area = static_cast<size_t>((c1 - c0 + 1) * (r1 - r0 + 1));
    out.reserve(out.size() + area);
    // Room for the cells left is made at the first new slot: a block linked
    // again finds its slots and needs none.
    bool roomMade = false;
    const size_t firstListed = out.size();
    const size_t slotLimit = static_cast<size_t>(INT_MAX - kSlotBase);
    for (int64_t r = r0; r <= r1; ++r) {
        for (int64_t c = c0; c <= c1; ++c) {
            const GraphKey key{sheet, c, r};
            // A cell with a node is linked to it; so is one holding a
            // formula, which the crawl makes a node of.
            if (nodeIndex.Contains(key) || m_slots.size() >= slotLimit) {
                out.emplace_back(key, parent, token, true);
                continue;
            }
            bool added = false;
            int& place = m_slotIndex.FindOrAdd(key, added);
            if (added) {
                if (!roomMade) {
                    m_slots.reserve(m_slots.size() + area - (out.size() - firstListed));
                    roomMade = true;
                }
                const char* text = CellChars(key);
                if (text && (text[0] == 0x13 || std::strchr(text, 0x13))) {
                    m_slotIndex.Erase(key);
                    out.emplace_back(key, parent, token, true);
                    continue;
                }
                place = static_cast<int>(m_slots.size());
                ValueSlot& slot = m_slots.emplace_back();
                slot.cell = key;
                m_slotText.assign(text ? text : "");
                PlainCellResult(m_slotText, slot.result);
                slot.run = m_slotRun;
            }
            ProtoDagNode& linked = out.emplace_back(key, parent, token, true);
            linked.slot = true;
            linked.node = kSlotBase + place;
        }
    }
    reader.readsSlots = true;
}

void DashEvalLoop::ReadSlot(int place, const char* text)
{
    ValueSlot& slot = m_slots[static_cast<size_t>(place)];
    if (slot.run == m_slotRun)
        return;
    slot.run = m_slotRun;
    CellData data;
    data.FromCellString(text);
    PlainCellResult(data.value, slot.result);
}

void DashEvalLoop::PassSlotOn(int place, int node)
{
    ValueSlot& slot = m_slots[static_cast<size_t>(place)];
    slot.node = node;
    m_slotIndex.Erase(slot.cell);
    std::vector<GraphKey> readers;
    {
        std::shared_lock<std::shared_timed_mutex> lock(mapLock);
        CollectDependents(slot.cell.sheet, static_cast<long>(slot.cell.column), static_cast<long>(slot.cell.row),
                          -1, -1, readers);
    }
    for (const GraphKey& key : readers) {
        const int reader = nodeIndex.Find(key);
        if (reader >= 0 && nodes[static_cast<size_t>(reader)].readsSlots)
            m_slotReaders.push_back(reader);
    }
}

void DashEvalLoop::RelinkSlotReaders()
{
    std::vector<int> pending;
    while (!m_slotReaders.empty()) {
        pending.clear();
        pending.swap(m_slotReaders);
        for (const int reader : pending) {
            const GraphKey key = nodes[static_cast<size_t>(reader)].cell;
            // Without links the start links the formula again.
            nodes[static_cast<size_t>(reader)].parseLinks.clear();
            StartCell(key);
        }
    }
}

bool DashEvalLoop::TakeCellData(DagNode& node, const CellData& data)
{
    node.value = data.value;
    const bool reparse = node.formula != data.formula || !node.parsed;
    if (reparse) {
        node.formula = data.formula;
        node.ClearParse();
        node.parseLinks.clear();
        node.dfLink = false;
        node.wholeLines = false;
        node.parsed = true;
        ParseFormula(node);
        if (const ParseTree* tree = node.Tree().get())
            for (int kind : tree->kinds)
                node.wholeLines = node.wholeLines || kind == 37 || kind == 38;
    }
    // A formula's links are made again when its text changed or when it reads
    // whole rows or columns, whose cells follow the sheet's size.
    return !node.formula.empty() && (reparse || node.wholeLines || node.parseLinks.size() != node.TokenCount());
}

void DashEvalLoop::FormulaCrawl(const CellData& cell, int /*parent*/, int /*depth*/, ProtoDagNode& start)
{
    // One frame per formula being linked: the cells its tokens cover and the
    // next one to visit. Cells met for the first time become nodes and, when
    // they hold formulas, frames of their own; known cells are linked only.
    // The frames' cells lie back to back in one list, the top frame's last,
    // so linking a million formulas allocates nothing per formula.
    std::vector<CrawlFrame>& frames = m_crawlFrames;
    std::vector<ProtoDagNode>& cells = m_crawlCells;
    frames.clear();
    cells.clear();

    // Links a formula node again: its old dependencies go, its tokens' cells
    // are listed for visiting.
    auto relink = [&](int i) {
        {
            std::unique_lock<std::shared_timed_mutex> lock(mapLock);
            ClearEntry(nodes[static_cast<size_t>(i)].cell);
        }
        // No node is made while the node's own cells are listed, so the
        // node and its parse stay where they are.
        DagNode& node = nodes[static_cast<size_t>(i)];
        node.readsSlots = false;
        // Linking reads references only.
        const DagNode::ParseView parse = NodeParse(node, m_crawlLists, false);
        node.parseLinks.Reset(parse.tokens.size());
        node.linksOrdered = false;
        if (node.dfLink)
            for (size_t t = 0; t < parse.kinds.size(); ++t)
                if (parse.kinds[t] >= 39 && parse.kinds[t] <= 42)
                    AddDependency(node.cell, GraphKey{InternSheet(parse.ranges[t].sheet), -1, -1});
        const size_t from = cells.size();
        // Only worksheet references (kinds 35 to 38) list cells.
        for (size_t t = 0; t < parse.kinds.size(); ++t)
            if (parse.kinds[t] >= 35 && parse.kinds[t] <= 38)
                ProcessSheetLinks(parse.kinds[t], parse.ranges[t], cells, static_cast<int>(t), i);
        bool mayEndEmpty = !node.dfLink;
        for (size_t k = from; k < cells.size() && mayEndEmpty; ++k)
            mayEndEmpty = cells[k].expanded;
        frames.push_back(CrawlFrame{i, from, from, mayEndEmpty});
    };

    const int first = MakeNode(start.cell);
    if (m_streamCrawl)
        edges.emplace_back(0, first);
    JoinRun(first);
    if (TakeCellData(nodes[static_cast<size_t>(first)], cell))
        relink(first);
    CellData data;
    while (!frames.empty()) {
        CrawlFrame& top = frames.back();
        if (top.next == cells.size()) {
            DagNode& formula = nodes[static_cast<size_t>(top.node)];
            formula.parseLinks.Assign(formula.parseLinks.size(), cells.size() - top.first, [&](size_t k) {
                const ProtoDagNode& linked = cells[top.first + k];
                return std::pair<size_t, int>{static_cast<size_t>(linked.token), linked.node};
            });
            // A formula that reads nothing keeps no entry, as before its
            // links were made.
            if (top.mayEndEmpty) {
                std::unique_lock<std::shared_timed_mutex> lock(mapLock);
                const GraphKey& formula = nodes[static_cast<size_t>(top.node)].cell;
                const KeySet* entry = m_coordMap.Find(formula);
                if (entry && entry->empty()) {
                    m_coordMap.Erase(formula);
                    m_lastEntry = nullptr;
                }
            }
            cells.resize(top.first);
            frames.pop_back();
            continue;
        }
        if (cells[top.next].slot) {
            ++top.next; // a value slot: linked as it stands
            continue;
        }
        ProtoDagNode proto = cells[top.next];
        const int from = top.node;
        const size_t before = nodes.size();
        const int i = InsertDagNode(proto);
        cells[top.next++].node = i;
        if (m_streamCrawl)
            edges.emplace_back(from, i);
        if (nodes.size() == before)
            continue; // known: its links stand
        data.FromCellString(CellChars(proto.cell));
        if (TakeCellData(nodes[static_cast<size_t>(i)], data))
            relink(i); // may push a frame: `top` is not used again
    }
}

} // namespace DASHEVAL
