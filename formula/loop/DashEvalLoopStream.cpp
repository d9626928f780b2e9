// The graph's byte-stream form: every node a run over the queued cells would
// evaluate, in evaluation order, with its cell, flags, parse and links, and
// beside them the queued plain cells that no formula reaches. The reader
// checks what it is given before it trusts it.
#include "formula/loop/DashEvalLoop.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cstdio>
#include <map>
#include <stack>

#include "data/values/ByteStream.h"
#include "formula/parse/DagGraph.h"
#include "formula/parse/ParseD.h"
#include "sheets/tiles/TileCache.h"

namespace DASHEVAL {

namespace {


// Every link of the non-cyclic nodes must lead to a node of the stream and,
// followed from node to node, never come back: the reader evaluates in the
// stream's order. An explicit stack keeps a long chain from recursing.
bool StreamLinksAcyclic(const NodeList& read)
{
    const size_t n = read.size();
    std::vector<uint8_t> state(n, 0); // 0 new, 1 on the path, 2 done
    std::vector<std::pair<size_t, size_t>> path; // node, next flat link
    // Holds the links of all tokens of a node in one list, without the -1 entries. A cyclic node
    // keeps an empty list, so a walk that reaches it ends there and its own loop is not counted
    // against the stream.
    std::vector<std::vector<int>> flat(n);
    for (size_t i = 0; i < n; ++i) {
        if (read[i].cyclic)
            continue;
        for (const auto& list : read[i].parseLinks)
            for (int link : list)
                if (link >= 0)
                    flat[i].push_back(link);
    }
    // Starting from every node covers parts of the graph that are not joined. Nodes already done
    // are skipped, so each link is followed once however many nodes share it.
    for (size_t startNode = 0; startNode < n; ++startNode) {
        if (state[startNode])
            continue;
        state[startNode] = 1;
        path.emplace_back(startNode, 0);
        while (!path.empty()) {
            // `next` refers to the entry on the path itself, so raising it records where to go on
            // once the walk comes back to this node.
            auto& [at, next] = path.back();
            if (next == flat[at].size()) {
                state[at] = 2;
                path.pop_back();
                continue;
            }
            const size_t to = static_cast<size_t>(flat[at][next++]);
            // Only a node still on the path closes a cycle: with links 0 to 1 and 1 to 0, the walk
            // stands at 1 and finds 0 in state 1. In a diamond, where 1 and 2 both link to 3, the
            // second visit finds 3 in state 2 and passes.
            if (state[to] == 1)
                return false;
            if (state[to] == 0) {
                state[to] = 1;
                path.emplace_back(to, 0); // `at` and `next` are not used after this
            }
        }
    }
    return true;
}

// One node from its stream; false when the stream cannot be a node of a
// graph of `count` nodes.
bool ReadNodeStream(const ByteStream& stream, int position, int count, ParsePool* pool, DagNode& node,
                    std::string& sheet, std::string& why)
{
    int64_t column = -1;
    int64_t row = -1;
    if (!stream.GetString("Sheet", sheet) || !stream.GetInt64("Col", column) || !stream.GetInt64("Row", row)) {
        why = "node " + std::to_string(position) + " names no cell";
        return false;
    }
    if (column < 0 || row < 0) {
        why = "node " + std::to_string(position) + " has a negative column or row";
        return false;
    }
    // The sheet is handed back by name only; FromByteStream turns it into the id that completes
    // the key.
    node.cell.column = column;
    node.cell.row = row;
    std::string cellText;
    stream.GetString("Cell", cellText);
    CellData data;
    data.FromCellString(cellText.c_str());
    node.value = std::move(data.value);
    node.formula = std::move(data.formula);
    std::vector<std::vector<int>> links;
    stream.GetInt32Vector2D("ParseLinks", links);
    stream.GetBool("Cyclic", node.cyclic);
    stream.GetBool("DFLink", node.dfLink);
    // A node's index is its place in the stream. The writer numbers links the same way, so they
    // can be used on the finished list without translation.
    node.index = position;
    node.refCount = 1;
    node.parsed = true;
    // A link of -1 stands for a token that leads to no node. With a count of 3, the values -1 to 2
    // pass and 3 is refused.
    for (const auto& list : links)
        for (int link : list)
            if (link < -1 || link >= count) {
                why = "node " + std::to_string(position) + " links outside the graph";
                return false;
            }
    // A plain cell has no tokens to hang links on, so even a list of empty lists is refused. It
    // needs no parse and is complete here.
    if (node.formula.empty()) {
        if (!links.empty()) {
            why = "node " + std::to_string(position) + " has links but no formula";
            return false;
        }
        return true;
    }
    ParseD parse;
    stream.GetStringVector("P_Values", parse.tokens);
    stream.GetInt32Vector("P_Types", parse.kinds);
    stream.GetInt32Vector2D("P_Children", parse.children);
    stream.GetInt32Vector("P_Parents", parse.parents);
    std::vector<std::string> ranges;
    stream.GetStringVector("P_ParsedRanges", ranges);
    // The token count sets the length for the parallel lists, which are later indexed by token.
    // Links may be shorter: 3 link lists for 5 tokens are padded with two empty ones below, while
    // 6 are refused.
    const size_t tokens = parse.tokens.size();
    if (parse.kinds.size() != tokens || parse.children.size() != tokens || parse.parents.size() != tokens ||
        links.size() > tokens) {
        why = "node " + std::to_string(position) + " has parse lists of different lengths";
        return false;
    }
    // A parent of -1 is accepted as "no parent"; a child has no such value and must name a token
    // of this parse.
    for (size_t t = 0; t < tokens; ++t) {
        if (parse.parents[t] < -1 || parse.parents[t] >= static_cast<int>(tokens)) {
            why = "node " + std::to_string(position) + " has a token parent outside its parse";
            return false;
        }
        for (int child : parse.children[t])
            if (child < 0 || child >= static_cast<int>(tokens)) {
                why = "node " + std::to_string(position) + " has a token child outside its parse";
                return false;
            }
    }
    links.resize(tokens);
    node.parseLinks.FromLists(links);
    // Each token gets a blank coordinate first, and only reference tokens have theirs set from
    // text. The range list may therefore be shorter or longer than the token list: missing entries
    // stay blank and extra ones are ignored.
    parse.ranges.assign(tokens, Blocks::Coordinate());
    for (size_t t = 0; t < tokens && t < ranges.size(); ++t)
        if (IsReferenceKind(parse.kinds[t]))
            parse.ranges[t].Set(ranges[t]);
    parse.reserved.assign(tokens, -1);
    // One token of either kind is enough to set the flag. It has to be worked out before SetParse,
    // which takes the parse by move.
    for (int kind : parse.kinds)
        node.wholeLines = node.wholeLines || kind == 37 || kind == 38;
    node.SetParse(std::move(parse), pool);
    return true;
}

} // namespace

// Crawls the queued formulas into fresh nodes, sorts them, writes one stream per node and then
// adds the links and the leftover plain cells. The loop's former nodes are gone afterwards. With
// nothing queued it returns false and leaves `out` as it was.
bool DashEvalLoop::AddToByteStream(ByteStream& out)
{
    std::lock_guard<std::mutex> lock(runMutex);
    TakeQueuedLocked();
    if (m_evalList.empty())
        return false;
    // The stream lists what a run over the queued cells reaches, read afresh,
    // every cell a node (a reader takes no value slots).
    ForgetNodesLocked();
    // The guard clears the flag on every way out, an exception included, so that later crawls do
    // not run in stream mode.
    struct StreamCrawl {
        bool& on;
        ~StreamCrawl() { on = false; }
    } streamCrawl{m_streamCrawl};
    m_streamCrawl = true;
    // Plain queued cells by key, in a fixed order.
    std::map<std::tuple<int32_t, int64_t, int64_t>, std::string> plain;
    // Works on a copy, so the loop does not depend on m_evalList staying unchanged during the
    // crawl.
    const std::vector<GraphKey> started = m_evalList;
    for (const GraphKey& key : started) {
        currentSheet = SheetName(key.sheet);
        const char* chars = CellChars(key);
        CellData data;
        data.FromCellString(chars);
        if (data.IsFormula()) {
            ProtoDagNode proto(key, -1, -1, false);
            FormulaCrawl(data, 0, 0, proto);
        } else {
            // A cell queued twice is kept once, since emplace ignores a key that is already there.
            // The cells in this map are only candidates until the nodes have been written.
            plain.emplace(std::make_tuple(key.sheet, key.column, key.row), chars ? chars : "");
        }
    }

    std::vector<int> runOrder;
    OrderRun(runOrder); // sets the cyclic flags
    DagGraph graph(static_cast<int>(nodes.size()));
    // Edges are added from child to parent, so a cell comes off the stack before the formulas that
    // read it.
    for (const auto& [parent, child] : edges)
        graph.AddEdge(child, parent);
    std::stack<int> order;
    graph.TopologicalSort(order);
    std::vector<int> written;
    while (!order.empty() && order.top() != 0) {
        written.push_back(order.top());
        order.pop();
    }

    // Maps an index in `nodes` to a place in the stream, -1 for a node that is not written. If
    // `written` is 4, 2, 7, then node 7 has position 2 and a link to 7 is stored as 2.
    std::vector<int> position(nodes.size(), -1);
    std::vector<ByteStream> streams;
    streams.reserve(written.size());
    ShapeLists lists;
    for (int i : written) {
        const DagNode& node = nodes[static_cast<size_t>(i)];
        position[static_cast<size_t>(i)] = static_cast<int>(streams.size());
        const std::string sheet = SheetName(node.cell.sheet);
        // The whole cell string is stored, taken from the tile store; ReadNodeStream splits it
        // into value and formula again.
        const char* chars = Tiles().GetCellChars(sheet, node.cell.column, node.cell.row);
        ByteStream stream;
        stream.AddString("Sheet", sheet);
        stream.AddInt64("Col", node.cell.column);
        stream.AddInt64("Row", node.cell.row);
        stream.AddString("Cell", chars ? chars : "");
        stream.AddBool("Cyclic", node.cyclic);
        stream.AddBool("DFLink", node.dfLink);
        // The reader stops before the parse lists when the formula is empty, so they are written
        // only for formulas.
        if (!node.formula.empty()) {
            const DagNode::ParseView parse = NodeParse(node, lists);
            stream.AddStringVector("P_Values", std::vector<std::string>(parse.tokens.begin(), parse.tokens.end()));
            stream.AddInt32Vector("P_Types", parse.kinds);
            stream.AddInt32Vector2D("P_Children", parse.children);
            stream.AddInt32Vector("P_Parents", parse.parents);
            std::vector<std::string> ranges(parse.ranges.size());
            for (size_t t = 0; t < parse.ranges.size() && t < parse.kinds.size(); ++t)
                if (IsReferenceKind(parse.kinds[t]))
                    ranges[t] = parse.ranges[t].GetA1String({"", "", "", ""});
            stream.AddStringVector("P_ParsedRanges", ranges);
        }
        streams.push_back(std::move(stream));
        // A queued plain cell that some formula reads has just been written as a node, so it must
        // not be listed a second time. For a key not in the map this does nothing.
        plain.erase(std::make_tuple(node.cell.sheet, node.cell.column, node.cell.row));
    }
    // Links need a second pass because `position` is complete only once every node has its place;
    // a node in a cycle can link to one written after it.
    for (size_t w = 0; w < written.size(); ++w) {
        std::vector<std::vector<int32_t>> links = nodes[static_cast<size_t>(written[w])].parseLinks.Lists();
        for (auto& list : links)
            for (int32_t& link : list)
                link = link >= 0 && static_cast<size_t>(link) < position.size() ? position[static_cast<size_t>(link)]
                                                                                : -1;
        streams[w].AddInt32Vector2D("ParseLinks", links);
    }

    // Four parallel lists: entry k of each describes the same cell.
    std::vector<std::string> cellSheets, cellTexts;
    std::vector<int64_t> cellColumns, cellRows;
    for (const auto& [key, text] : plain) {
        cellSheets.push_back(SheetName(std::get<0>(key)));
        cellColumns.push_back(std::get<1>(key));
        cellRows.push_back(std::get<2>(key));
        cellTexts.push_back(text);
    }
    out.AddStreamVector("DAG", streams);
    out.AddStringVector("Cells_sheet", cellSheets);
    out.AddInt64Vector("Cells_col", cellColumns);
    out.AddInt64Vector("Cells_row", cellRows);
    out.AddStringVector("Cells_str", cellTexts);
    return true;
}

// With nothing queued the result is an empty stream. A caller that has to tell this apart should
// use AddToByteStream and its return value.
ByteStream DashEvalLoop::ToByteStream()
{
    ByteStream out;
    AddToByteStream(out);
    return out;
}

// Reads and checks all nodes into a local list before touching the current ones. A valid list
// replaces them and the result is true, also for a stream with no nodes. Otherwise the graph is
// rebuilt by crawling the cells the stream names, and the result is false.
bool DashEvalLoop::FromByteStream(ByteStream& in)
{
    std::vector<ByteStream> streams;
    in.GetStreamVector("DAG", streams);
    const int count = static_cast<int>(streams.size());
    NodeList read;
    std::vector<std::string> sheets;
    std::string why;
    bool valid = true;
    for (int i = 0; i < count && valid; ++i) {
        DagNode node(GraphKey{});
        std::string sheet;
        valid = ReadNodeStream(streams[static_cast<size_t>(i)], i, count, parsePool.get(), node, sheet, why);
        if (valid) {
            node.cell.sheet = InternSheet(sheet);
            read.push_back(std::move(node));
        }
    }
    // Checked only when every node was accepted: the list then has `count` entries and each link
    // is in range, which the walk relies on when it indexes by link.
    if (valid && !StreamLinksAcyclic(read)) {
        valid = false;
        why = "its links form a cycle";
    }

    std::lock_guard<std::mutex> lock(runMutex);
    TakeQueuedLocked();
    // Has to come before the nodes are replaced, as queued cells may hold indices of the old
    // nodes, which would then mean other cells.
    DetachQueuedFromNodes();
    if (valid) {
        nodes = std::move(read);
        nodeIndex.Clear();
        // A node counts as queued when its stamp equals the current generation. The stamps start
        // at 0 and are set below for cells found in the queued and read sets.
        m_queuedStamp.assign(nodes.size(), 0);
        m_readStamp.assign(nodes.size(), 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const DagNode& node = nodes[i];
            nodeIndex.Set(node.cell, node.index);
            if (!m_evalSet.Empty() && m_evalSet.Contains(node.cell))
                m_queuedStamp[static_cast<size_t>(node.index)] = m_queuedGeneration;
            if (!m_readSet.Empty() && m_readSet.Contains(node.cell))
                m_readStamp[static_cast<size_t>(node.index)] = m_queuedGeneration;
        }
        // Every read node is computed by the next run.
        m_inRun.assign(nodes.size(), 0);
        m_runNodes.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
            JoinRun(nodes[i].index);
        // The order, the dependants and the evaluator's state belong to the replaced nodes, so
        // they are dropped with them.
        m_orderIndex.clear();
        m_orderLow.clear();
        ForgetDependants();
        evaluator.Clear();
        return true;
    }

    Report::Warning(PrintfText("DashEvalLoop::FromByteStream - Rebuilt the recalculation graph from its cells: %s", why.c_str()));
    // The cells the stream named are crawled again from the tile store.
    std::vector<GraphKey> cells;
    // Goes through the streams and not through `read`, which ends at the first refused node. If
    // node 3 of 10 is refused, the cells of nodes 4 to 9 are still found; a stream that names no
    // usable cell is passed over.
    for (const ByteStream& stream : streams) {
        std::string sheet;
        int64_t column = -1;
        int64_t row = -1;
        if (stream.GetString("Sheet", sheet) && stream.GetInt64("Col", column) && stream.GetInt64("Row", row) &&
            column >= 0 && row >= 0)
            cells.push_back(GraphKey{InternSheet(sheet), column, row});
    }
    // The queue and the read set are copied here and put back after the reset, so cells waiting
    // for a run are not lost with the rejected stream.
    const GraphKeyMap queued = m_evalSet;
    const std::vector<GraphKey> queuedList = m_evalList;
    const std::vector<int> queuedNodes = m_evalNodes; // all -1 once detached
    const GraphKeyMap named = m_readSet;
    SetupLocked(currentSheet, liveMode);
    ForgetNodesLocked();
    m_evalSet = queued;
    m_evalList = queuedList;
    m_evalNodes = queuedNodes;
    m_readSet = named;
    // Formulas are parsed afresh from the cell's present text, so nothing of the rejected parses
    // or links is carried over.
    for (const GraphKey& key : cells) {
        CellData data;
        data.FromCellString(CellChars(key));
        if (!data.IsFormula())
            continue;
        ProtoDagNode proto(key, -1, -1, false);
        FormulaCrawl(data, 0, 0, proto);
    }
    return false;
}

} // namespace DASHEVAL
