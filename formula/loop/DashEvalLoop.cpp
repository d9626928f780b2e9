// A recalculation run: set-up, the crawl of the queued cells, the evaluation
// of every reached cell once in dependency order, the write-back of formula
// results through the tile store and the announcement of the written cells.
#include "formula/loop/DashEvalLoop.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <mutex>

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "formula/parse/DagGraph.h"
#include "formula/parse/ETypes.h"
#include "sheets/tiles/TileCache.h"

namespace DASHEVAL {

namespace {

// A run walks its nodes in an order the memory does not follow: each node's
// parse and links lie in blocks of their own, and loading them one by one is
// most of a long run's time. The walks ask for them some nodes ahead, in
// stages, since each block's address lies in the one before.
constexpr size_t kAheadNode = 16;
constexpr size_t kAheadBlocks = 8;
constexpr size_t kAheadData = 4;

void Prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Every cache line of a node: a run reads its parse at the front, its links
// in the middle and its flags and result at the end.
void PrefetchWhole(const DagNode& node)
{
    const char* first = reinterpret_cast<const char*>(&node);
    for (size_t at = 0; at < sizeof(DagNode); at += 64)
        Prefetch(first + at);
    Prefetch(first + sizeof(DagNode) - 1);
}

template <class Items> void PrefetchData(const Items& items)
{
    if (!items.empty())
        Prefetch(items.data());
}

// Rows of a tile asked for ahead of the walk over a sheet's filled cells.
constexpr size_t kAheadRows = 4;

// The first filled cell of row at or after k, or to. A loop of its own: a
// wide tile's empty cells then cost a load and a test each, not the walk's
// whole state reloaded per cell.
[[gnu::noinline]] size_t NextFilled(const std::string* row, size_t k, size_t to)
{
    if (k >= to)
        return k;
    const std::string* at = row + k;
    const std::string* const end = row + to;
    // Four at a time while all four are empty: one test for the four.
    while (end - at >= 4 && (at[0].size() | at[1].size() | at[2].size() | at[3].size()) == 0)
        at += 4;
    while (at != end && at->empty())
        ++at;
    return static_cast<size_t>(at - row);
}

// What OrderRun reads of the node at ahead steps before it reaches it: its
// links and the flag it sets, not the whole node, as a million nodes' other
// lines would only crowd the bus.
void PrefetchLinks(const NodeList& nodes, int node, size_t ahead)
{
    const DagNode& n = nodes[static_cast<size_t>(node)];
    if (ahead == kAheadNode) {
        Prefetch(&n.parseLinks);
        Prefetch(reinterpret_cast<const char*>(&n.parseLinks) + sizeof(TokenLinks) - 1);
        Prefetch(&n.cyclic);
    } else if (ahead == kAheadBlocks) {
        PrefetchData(n.parseLinks.Data());
    } else if (!n.parseLinks.Data().empty()) {
        Prefetch(n.parseLinks.Data().data());
    }
}

// What an evaluation reads of the node: its parse, texts and links.
void PrefetchNode(const NodeList& nodes, int node, size_t ahead)
{
    const DagNode& n = nodes[static_cast<size_t>(node)];
    if (ahead == kAheadNode) {
        PrefetchWhole(n);
        return;
    }
    if (ahead == kAheadBlocks) {
        if (const ParseTree* tree = n.Tree().get())
            Prefetch(tree);
        if (const OwnParse* own = n.own.get()) {
            PrefetchData(own->tokens);
            PrefetchData(own->ranges);
        }
        PrefetchData(n.parseLinks.Data());
        return;
    }
    if (const ParseTree* tree = n.Tree().get()) {
        PrefetchData(tree->kinds);
        PrefetchData(tree->children);
        PrefetchData(tree->parents);
    }
    if (!n.parseLinks.Data().empty())
        Prefetch(n.parseLinks.Data().data());
}

// Calls fetch(node, ahead) for the nodes the stages ahead of position k of list.
template <class Fetch> void PrefetchAhead(const std::vector<int>& list, size_t k, Fetch fetch)
{
    for (size_t ahead : {kAheadNode, kAheadBlocks, kAheadData})
        if (k + ahead < list.size())
            fetch(list[k + ahead], ahead);
}

} // namespace

DashEvalLoop& DashEvalLoop::ELoop()
{
    static DashEvalLoop graph;
    return graph;
}

namespace {
std::atomic<uint64_t> g_loopIds{0};

// Node lists a loop let go of, freed on a thread of their own: a graph of a
// million formulas holds millions of blocks, and freeing them one by one
// would hold up the run that follows (an insertion forgets every node before
// it recomputes a few). Lists are freed in the order given; the thread ends,
// having freed them all, when the program does. Each list keeps the pool its
// texts and references came from until it is freed, as its graph may be gone
// by then: the pool comes first, so that it outlives the list however an
// entry goes.
struct Disposed {
    std::shared_ptr<ParsePool> pool;
    NodeList list;
};

// Below this many nodes a list is freed at once: handing it over costs more.
constexpr size_t kDisposedNodes = 512;

void DisposeNodes(NodeList&& list, const std::shared_ptr<ParsePool>& pool)
{
    if (list.size() < kDisposedNodes) {
        list.clear();
        return;
    }
    static OrderedServer<Disposed> disposal([](Disposed& disposed) {
        disposed.list.clear();
        disposed.pool.reset();
    });
    disposal.Give(Disposed{pool, std::move(list)});
}

} // namespace

DashEvalLoop::DashEvalLoop(EvalEnvironment* environment) : evaluator(*this, environment), m_loopId(++g_loopIds) {}

DashEvalLoop::~DashEvalLoop() = default;

void DashEvalLoop::SetupLocked(const std::string& sheet, bool live)
{
    changedCells.clear();
    currentSheet = sheet;
    liveMode = live;
    if (nodes.empty())
        ForgetNodesLocked();
    edges.clear();
    ClearQueued();
    m_readSet.Clear();
    {
        // A new run forgets what was queued for the last; cells whose
        // entries were dropped stay stale until a run reads them.
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        m_queued.clear();
    }
    m_dataSheets.clear();
    // Shapes are pointed at sheets as the sheets are in the run.
    m_nodeShapes.clear();
    m_lastNodeShape.reset();
    evaluator.PostEval();
    evaluator.ResetCalcMap();
}

void DashEvalLoop::ForgetNodesLocked()
{
    DetachQueuedFromNodes();
    nodeIndex.Clear();
    nodes.clear();
    nodes.emplace_back(GraphKey{InternSheet("root"), -1, -1});
    edges.clear();
    m_runNodes.clear();
    m_inRun.assign(1, 0);
    m_queuedStamp.assign(1, 0);
    m_readStamp.assign(1, 0);
    m_orderIndex.clear();
    m_orderLow.clear();
    ForgetDependants();
    m_pointedTrees.clear();
    m_lastBaseTree = nullptr;
    m_lastPointed = nullptr;
    m_nodeShapes.clear();
    m_lastNodeShape.reset();
    m_crawlLists.of.reset();
    m_lendLists.of.reset();
    std::vector<ValueSlot>().swap(m_slots);
    m_slotIndex.Clear();
    m_slotReaders.clear();
    evaluator.Clear();
}

void DashEvalLoop::ForgetNodes()
{
    std::lock_guard<std::mutex> lock(runMutex);
    // The nodes are taken out whole and freed elsewhere; the loop goes on
    // with a list holding only the root, as ForgetNodesLocked leaves it.
    NodeList forgotten;
    std::swap(forgotten, nodes);
    ForgetNodesLocked();
    DisposeNodes(std::move(forgotten), parsePool);
}

void DashEvalLoop::SetupEval(const std::string& sheet, bool live)
{
    std::lock_guard<std::mutex> lock(runMutex);
    SetupLocked(sheet, live);
}

void DashEvalLoop::StartCell(const GraphKey& key) { StartCell(key, CellChars(key), true); }

void DashEvalLoop::StartCell(const GraphKey& key, const char* text, bool mayHaveEntry)
{
    // A value without a formula part and without an entry starts nothing
    // when it has no node, and when its node holds that value already (a
    // formula read it earlier in the run) it only joins the run: the million
    // values a sheet's formulas read are not split again. A cell starting
    // with the separator (a formula not yet computed) is not searched.
    if (!mayHaveEntry && (!text || (text[0] != 0x13 && !std::strchr(text, 0x13)))) {
        // The walk that starts such cells follows ForgetNodes, so a value
        // slot of the cell was read in this run.
        const int known = nodeIndex.Find(key);
        if (known < 0)
            return;
        const DagNode& node = nodes[static_cast<size_t>(known)];
        if (node.parsed && node.formula.empty() && node.value == (text ? text : "")) {
            JoinRun(known);
            return;
        }
    }
    CellData data;
    data.FromCellString(text);
    if (data.IsFormula() || nodeIndex.Contains(key)) {
        ProtoDagNode proto(key, -1, -1, false);
        FormulaCrawl(data, 0, 0, proto);
    } else if (!m_slotIndex.Empty()) {
        if (const int place = m_slotIndex.Find(key); place >= 0)
            ReadSlot(place, text);
    }
    if (!data.IsFormula() && mayHaveEntry) {
        std::unique_lock<std::shared_timed_mutex> lock(mapLock);
        EraseEntry(key);
    }
}

void DashEvalLoop::StartFilledCells(int32_t sheet, long column0, long column1, long row0, long row1)
{
    // An empty cell's start only forgets the formula it held: those entries
    // go first, and the walk then skips every empty cell, so a sheet's
    // extent costs what its filled cells cost, not its area.
    std::vector<GraphKey> emptied;
    {
        std::shared_lock<std::shared_timed_mutex> lock(mapLock);
        m_coordMap.ForEach([&](const GraphKey& key, const KeySet&) {
            if (key.sheet == sheet && key.column >= column0 && key.column <= column1 && key.row >= row0 &&
                key.row <= row1)
                emptied.push_back(key);
        });
    }
    // Only formula cells gain entries, so without one in the block before
    // the walk no cell holding a value needs its entry dropped.
    const bool anyEntry = !emptied.empty();
    for (const GraphKey& key : emptied) {
        const char* text = CellChars(key);
        if (!text || !*text) {
            std::unique_lock<std::shared_timed_mutex> lock(mapLock);
            EraseEntry(key);
        }
    }
    // Row by row, left to right, as the cells would be started one by one.
    // The filled columns of each row are listed under the tiles' locks and
    // started after, since a start reads other cells of the same tiles.
    Blocks::TileCache& store = Tiles();
    const std::string name = SheetName(sheet);
    std::vector<long> filled;
    std::vector<std::string> texts; // of the filled cells, buffers kept from row to row
    // The row being started and the tile last read are forgotten however
    // the walk ends.
    struct ForgetRow {
        WalkRow& row;
        WalkTile& tile;
        ~ForgetRow()
        {
            row = WalkRow{};
            tile = WalkTile{};
        }
    } forgetRow{m_walkRow, m_walkTile};
    m_walkTile = WalkTile{};
    m_walkTile.on = true;
    // The walk visits the tiles of the block that hold cells: every one
    // while they are few beside the block, else those that exist. A far tile
    // name declares a block of billions of tiles the walk would never cross.
    std::vector<std::pair<int64_t, int64_t>> tiles;
    long bandHeight = 1;
    long tileWidth = 1;
    {
        const Blocks::TileCache::SheetRef data = store.GetSheetData(name);
        if (!data)
            return;
        bandHeight = static_cast<long>(data->TileHeight);
        tileWidth = static_cast<long>(data->TileWidth);
        tiles = data->TilesInBlock(column0, row0, column1, row1);
    }
    // Band by band (a tile row), each band's tiles left to right.
    std::sort(tiles.begin(), tiles.end(),
              [](const auto& a, const auto& b) { return std::pair{a.second, a.first} < std::pair{b.second, b.first}; });
    std::vector<Blocks::TileData*> band;
    std::vector<long> bandColumns;
    // The walk tells the first half of the run's progress, a few hundred
    // times at most.
    const long rows = row1 - row0 + 1;
    const long tellEvery = std::max(1L, rows / 256);
    long nextTell = row0 + tellEvery;
    m_progressFrom = RunProgress ? 0.5 : 0;
    for (size_t next = 0; next < tiles.size();) {
        const long tileRow = static_cast<long>(tiles[next].second);
        bandColumns.clear();
        for (; next < tiles.size() && tiles[next].second == tileRow; ++next)
            bandColumns.push_back(static_cast<long>(tiles[next].first));
        long r = std::max(row0, tileRow * bandHeight);
        const long bandEnd = std::min(row1, tileRow * bandHeight + bandHeight - 1);
        if (RunProgress && r >= nextTell) {
            RunProgress(0.5 * static_cast<double>(r - row0) / static_cast<double>(rows));
            nextTell = r + tellEvery;
        }
        {
            const Blocks::TileCache::SheetRef data = store.GetSheetData(name);
            if (!data)
                return;
            band.clear();
            for (const long tc : bandColumns)
                band.push_back(store.LoadTile(*data, tc, tileRow, false));
        }
        for (; r <= bandEnd; ++r) {
            filled.clear();
            const size_t inTile = static_cast<size_t>(r % bandHeight);
            for (size_t t = 0; t < band.size(); ++t) {
                Blocks::TileData* tile = band[t];
                if (!tile)
                    continue;
                const long first = std::max(column0, bandColumns[t] * tileWidth);
                const long last = std::min(column1, bandColumns[t] * tileWidth + tileWidth - 1);
                std::lock_guard<std::mutex> lock(tile->Mutex);
                const std::vector<std::string>& cells = tile->Cells[inTile];
                // The row's cells by their place in the tile: a wide sheet's
                // empty columns then cost a look at each, not a division.
                const size_t from = static_cast<size_t>(first % tileWidth);
                const size_t to = std::min(cells.size(), from + static_cast<size_t>(last - first + 1));
                const std::string* row = cells.data();
                for (size_t k = NextFilled(row, from, to); k < to; k = NextFilled(row, k + 1, to)) {
                    const std::string& cell = row[k];
                    // The text is taken now, so the start need not look the
                    // cell up in the store again.
                    if (texts.size() == filled.size())
                        texts.emplace_back();
                    texts[filled.size()].assign(cell);
                    filled.push_back(first + static_cast<long>(k - from));
                }
                if (inTile + kAheadRows < tile->Cells.size()) {
                    // Every line of the row's cells that the walk reads: a
                    // row's cells lie apart from the next row's.
                    const std::vector<std::string>& ahead = tile->Cells[inTile + kAheadRows];
                    const size_t end = std::min(ahead.size(), to);
                    for (size_t k = from; k < end; k += 2)
                        Prefetch(&ahead[k]);
                }
            }
            m_walkRow = WalkRow{sheet, r, &filled, &texts};
            for (size_t k = 0; k < filled.size(); ++k)
                StartCell(GraphKey{sheet, filled[k], r}, texts[k].c_str(), anyEntry);
            m_walkRow = WalkRow{};
        }
    }
}

void DashEvalLoop::RunEval()
{
    std::lock_guard<std::mutex> lock(runMutex);
    if (nodes.empty())
        SetupLocked(currentSheet, liveMode);
    TakeQueuedLocked();
    std::vector<GraphKey> stale;
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        stale.swap(m_stale);
    }
    // A cell written or emptied from outside is read again; its node's links
    // are made again, since its entry in the map is gone.
    for (const GraphKey& key : stale) {
        const int node = nodeIndex.Find(key);
        if (node < 0)
            continue;
        nodes[static_cast<size_t>(node)].parseLinks.clear();
        QueueKey(key);
        NoteRead(key);
    }
    if (!m_evalList.empty() || !m_runNodes.empty()) {
        // The walk goes by position over the keys queued when it began and
        // takes each key by value: the crawl of one cell queues nothing, and
        // a list that grew anyway would not move a key under the walk.
        const size_t queued = m_evalList.size();
        for (size_t k = 0; k < queued; ++k) {
            // What the test below reads of a dependant's node is asked for
            // ahead: a million dependants' nodes lie far apart.
            if (k + kAheadNode < queued && m_evalNodes[k + kAheadNode] >= 0)
                Prefetch(&nodes[static_cast<size_t>(m_evalNodes[k + kAheadNode])].wholeLines);
            const GraphKey key = m_evalList[k];
            // A key queued with its node is named when the node's stamp says
            // so; one queued before its node was made is looked up.
            const int queuedNode = m_evalNodes[k];
            const bool named = queuedNode >= 0 ? m_readStamp[static_cast<size_t>(queuedNode)] == m_queuedGeneration
                                               : m_readSet.Contains(key);
            if (!named) {
                const int node = queuedNode >= 0 ? queuedNode : nodeIndex.Find(key);
                if (node >= 0 && !nodes[static_cast<size_t>(node)].wholeLines) {
                    JoinRun(node);
                    continue;
                }
            }
            StartCell(key);
        }
        EvalDAG();
    }
    PostEvalLocked();
}


void DashEvalLoop::OrderRun(std::vector<int>& order)
{
    order.clear();
    order.reserve(m_runNodes.size());
    if (m_orderIndex.size() < nodes.size()) {
        m_orderIndex.resize(nodes.size(), -1);
        m_orderLow.resize(nodes.size(), -1);
    }
    // Tarjan's strongly connected groups on an explicit stack: a group is
    // complete only after every group it reads, which is evaluation order.
    std::vector<OrderVisit>& path = m_orderPath;
    std::vector<int>& open = m_orderOpen; // visited nodes whose group is not complete
    path.clear();
    open.clear();
    int counter = 0;
    auto inRun = [&](int n) {
        return n >= 0 && static_cast<size_t>(n) < m_inRun.size() && m_inRun[static_cast<size_t>(n)];
    };
    auto enter = [&](int n) {
        m_orderIndex[static_cast<size_t>(n)] = m_orderLow[static_cast<size_t>(n)] = counter++;
        open.push_back(n);
        path.push_back(OrderVisit{n, 0, 0, false});
    };
    // A node whose every link into the run leads to a placed node is a group
    // of its own and is placed at once, as its visit would place it: a chain
    // or the readers of one cell then never touch the stacks.
    auto placeAlone = [&](int n) {
        bool readsItself = false;
        DagNode& node = nodes[static_cast<size_t>(n)];
        for (const int w : node.parseLinks.All()) {
            if (w == n)
                readsItself = true;
            else if (inRun(w) && m_orderLow[static_cast<size_t>(w)] != INT_MAX)
                return false; // not visited yet, or still open
        }
        m_orderIndex[static_cast<size_t>(n)] = counter++;
        m_orderLow[static_cast<size_t>(n)] = INT_MAX;
        node.cyclic = readsItself;
        order.push_back(n);
        return true;
    };
    // A node is on `open` while its index is set and it was not yet placed:
    // placed nodes get their low link set to INT_MAX.
    for (size_t k = 0; k < m_runNodes.size(); ++k) {
        PrefetchAhead(m_runNodes, k, [this](int node, size_t ahead) { PrefetchLinks(nodes, node, ahead); });
        const int root = m_runNodes[k];
        if (m_orderIndex[static_cast<size_t>(root)] >= 0 || placeAlone(root))
            continue;
        enter(root);
        while (!path.empty()) {
            OrderVisit& top = path.back();
            const int v = top.node;
            const auto& lists = nodes[static_cast<size_t>(v)].parseLinks;
            int next = -1;
            while (top.token < lists.size()) {
                const auto& list = lists[top.token];
                if (top.link == list.size()) {
                    ++top.token;
                    top.link = 0;
                    continue;
                }
                const int w = list[top.link++];
                if (w == v) {
                    top.readsItself = true;
                    continue;
                }
                if (!inRun(w))
                    continue;
                if (m_orderIndex[static_cast<size_t>(w)] < 0) {
                    next = w;
                    break;
                }
                int& low = m_orderLow[static_cast<size_t>(v)];
                const int wLow = m_orderLow[static_cast<size_t>(w)];
                if (wLow != INT_MAX) // still open: part of v's group or above it
                    low = std::min(low, m_orderIndex[static_cast<size_t>(w)]);
            }
            if (next >= 0) {
                if (!placeAlone(next))
                    enter(next); // `top` is not used again
                continue;
            }
            const bool readsItself = top.readsItself;
            path.pop_back();
            const int low = m_orderLow[static_cast<size_t>(v)];
            if (low == m_orderIndex[static_cast<size_t>(v)]) {
                size_t from = open.size();
                while (open[from - 1] != v)
                    --from;
                --from;
                const bool cyclic = open.size() - from > 1 || readsItself;
                for (size_t k = from; k < open.size(); ++k) {
                    const int member = open[k];
                    nodes[static_cast<size_t>(member)].cyclic = cyclic;
                    m_orderLow[static_cast<size_t>(member)] = INT_MAX;
                    order.push_back(member);
                }
                open.resize(from);
            }
            if (!path.empty()) {
                int& parentLow = m_orderLow[static_cast<size_t>(path.back().node)];
                if (low != INT_MAX && m_orderLow[static_cast<size_t>(v)] != INT_MAX)
                    parentLow = std::min(parentLow, low);
            }
        }
    }
    for (int n : m_runNodes) {
        m_orderIndex[static_cast<size_t>(n)] = -1;
        m_orderLow[static_cast<size_t>(n)] = -1;
    }
}

void DashEvalLoop::EndRun()
{
    if (++m_slotRun == 0)
        m_slotRun = 1;
    for (int n : m_runNodes)
        m_inRun[static_cast<size_t>(n)] = 0;
    m_runNodes.clear();
    edges.clear();
}

void DashEvalLoop::EvalDAG()
{
    RelinkSlotReaders();
    std::vector<int>& order = m_order;
    OrderRun(order);
    // Each node's old result goes just before it is computed: nothing reads
    // it in between, since a node reads only nodes placed before it (or, in
    // a cycle, none), and one pass over a million nodes is saved.
    size_t next = 0;
    try {
        // What was computed reaches the cells even when an evaluation throws.
        struct FlushOnExit {
            DashEvalLoop& graph;
            ~FlushOnExit() { graph.FlushWrites(); }
        } flush{*this};
        // The progress is told between stretches of nodes, not per node.
        const size_t stretch = RunProgress ? std::max<size_t>(order.size() / 256, 4096) : order.size();
        while (next < order.size()) {
            const size_t end = std::min(order.size(), next + stretch);
            for (; next < end; ++next) {
                PrefetchAhead(order, next, [this](int node, size_t ahead) { PrefetchNode(nodes, node, ahead); });
                DagNode& node = nodes[static_cast<size_t>(order[next])];
                node.ClearResult();
                EvalAndPull(node);
            }
            if (RunProgress)
                RunProgress(m_progressFrom +
                            (1 - m_progressFrom) * static_cast<double>(next) / static_cast<double>(order.size()));
        }
        m_progressFrom = 0;
    } catch (...) {
        // The nodes not reached keep no result, as when every result went
        // before the first was computed.
        for (++next; next < order.size(); ++next)
            nodes[static_cast<size_t>(order[next])].ClearResult();
        throw;
    }
    EndRun();
}

namespace {

// Puts one token's links in the order the evaluator reads a range: row by
// row, left to right, each cell once. The crawl's own order usually is that
// already (one column, one row), which one pass confirms.
// The number of links kept: repeated ones go when the list is sorted.
size_t OrderTokenLinks(std::span<int> links, const DashEvalLoop& graph)
{
    if (links.size() < 2)
        return links.size();
    const int32_t sheet = graph.LinkedKey(links[0]).sheet;
    bool oneSheet = true;
    for (int link : links)
        oneSheet = oneSheet && graph.LinkedKey(link).sheet == sheet;
    auto before = [&](int a, int b) {
        const GraphKey& ka = graph.LinkedKey(a);
        const GraphKey& kb = graph.LinkedKey(b);
        if (!oneSheet && ka.sheet != kb.sheet)
            return CoordCompare(graph.ToCellKey(ka), graph.ToCellKey(kb));
        if (ka.row != kb.row)
            return ka.row < kb.row;
        return ka.column < kb.column;
    };
    bool ordered = true;
    for (size_t i = 1; ordered && i < links.size(); ++i)
        ordered = before(links[i - 1], links[i]);
    if (ordered)
        return links.size();
    std::sort(links.begin(), links.end());
    const auto end = std::unique(links.begin(), links.end());
    std::sort(links.begin(), end, before);
    return static_cast<size_t>(end - links.begin());
}

} // namespace

void DashEvalLoop::EvalAndPull(DagNode& node)
{
    if (node.HasResult())
        return;
    if (node.cyclic) {
        node.result.SetError(ETypes::Cycle);
        SaveCellValue(node, "#CYCLE!", "");
        return;
    }
    if (!node.formula.empty()) {
        if (!node.linksOrdered) {
            // Most tokens keep every link (one cell each, or a range read in
            // order already): only a list that lost repeats is shortened.
            for (size_t t = 0; t < node.parseLinks.size(); ++t) {
                const std::span<int> links = node.parseLinks[t];
                if (const size_t kept = OrderTokenLinks(links, *this); kept < links.size())
                    node.parseLinks.Shrink(t, kept);
            }
            node.linksOrdered = true;
        }
        std::string text;
        if (long integer = 0; IntegerArithmetic(node, integer)) {
            char digits[24];
            text.assign(digits, std::to_chars(digits, digits + sizeof digits, integer).ptr);
            node.result.SetResult(integer);
            SaveCellValue(node, text, "");
            return;
        }
        bool ok = false;
        {
            // A node of a shared shape lends the evaluator's lists its
            // texts and references put in; any other its own.
            OwnParse* own = node.shape ? nullptr : node.own ? node.own.get() : &node.own.Make(parsePool.get());
            TokenList& tokens = own ? own->tokens : m_lendLists.tokens;
            RangeList& ranges = own ? own->ranges : m_lendLists.ranges;
            if (node.shape)
                Materialize(node, m_lendLists, true);
            struct ParseLoan {
                DashEval& evaluator;
                TokenList& tokens;
                RangeList& ranges;
                ~ParseLoan() { evaluator.ReturnParse(tokens, ranges); }
            } loan{evaluator, tokens, ranges};
            evaluator.LendParse(tokens, ranges, node.Tree(), node.index);
            ok = evaluator.Eval(text);
        }
        std::string display;
        const int kind = evaluator.resultKind;
        if (kind == KindError) {
            node.result.SetError(ETypes::GetErrorType(text));
        } else if (!ok || kind < KindLong || kind > KindTextArray) {
            text = "#N/A";
            node.result.SetError(ETypes::NA);
        } else if (kind == KindLong) {
            node.result.SetResult(evaluator.resultLong);
        } else if (kind == KindDouble) {
            node.result.SetResult(evaluator.resultDouble);
            display = SLib::STR_FromNum(evaluator.resultDouble, 0, 6, 15);
        } else if (kind == KindText) {
            node.result.SetResult(text);
        } else if (kind == KindLongArray) {
            node.result.SetResult(evaluator.resultLongs);
        } else if (kind == KindDoubleArray) {
            node.result.SetResult(evaluator.resultDoubles);
        } else {
            node.result.SetResult(evaluator.resultTexts);
        }
        SaveCellValue(node, text, display);
        return;
    }
    PlainCellResult(node.value, node.result);
}

void PlainCellResult(const std::string& value, CellResult& out)
{
    if (value.empty()) {
        out.SetBlank();
        return;
    }
    long integer = 0;
    double number = 0.0;
    std::string scratch;
    switch (DashEval::CastConvertString(value, integer, number, scratch)) {
    case KindDouble: out.SetResult(number); break;
    case KindError: out.SetError(ETypes::GetErrorType(value)); break;
    case KindLong: out.SetResult(integer); break;
    default: out.SetResult(value); break;
    }
}

std::string_view DashEvalLoop::TokenText(const DagNode& node, size_t token)
{
    if (!node.shape)
        return node.Tokens()[token];
    const NodeShape& shape = *node.shape;
    const int32_t run = shape.textRun[token];
    if (run == -1)
        return shape.tokens[token];
    if (run >= 0) {
        SharedParses::ReadRuns(node.formula, m_lendLists.runs);
        return m_lendLists.runs[static_cast<size_t>(run)];
    }
    Materialize(node, m_lendLists, true);
    return m_lendLists.tokens[token];
}

bool DashEvalLoop::IntegerOperand(const DagNode& node, size_t token, long& out)
{
    const int kind = node.Tree()->kinds[token];
    if (kind == 4) {
        // A number token stays an integer for the evaluator only when it
        // reads as one whole.
        const std::string_view digits = TokenText(node, token);
        return MLib::MConvertCharsToINT(&out, digits.data(), digits.size());
    }
    // One cell holding an integer; a blank, a decimal, a text or an error
    // takes the evaluator's rules.
    if (kind != 35 || token >= node.parseLinks.size())
        return false;
    const std::span<const int> links = node.parseLinks[token];
    if (links.size() != 1 || static_cast<size_t>(static_cast<unsigned>(links[0])) >= nodes.size())
        return false;
    const CellResult& cell = nodes[static_cast<size_t>(links[0])].result;
    return cell.kind == KindLong && cell.GetResult(out);
}

bool DashEvalLoop::IntegerArithmetic(const DagNode& node, long& out)
{
    // The tree of "a op b": two leaves, then the operator over both.
    if (!node.Tree() || node.TokenCount() != 3)
        return false;
    const ParseTree& tree = *node.Tree();
    if (tree.kinds.size() != 3 || tree.kinds[2] != 1 || tree.children.size() != 3 || !tree.children[0].empty() ||
        !tree.children[1].empty() || tree.children[2].size() != 2 || tree.children[2][0] != 0 ||
        tree.children[2][1] != 1)
        return false;
    const std::string_view op = TokenText(node, 2);
    if (op.size() != 1 || (op[0] != '+' && op[0] != '-' && op[0] != '*'))
        return false;
    long a = 0;
    long b = 0;
    if (!IntegerOperand(node, 0, a) || !IntegerOperand(node, 1, b))
        return false;
    out = op[0] == '+' ? ArithAdd(a, b) : op[0] == '-' ? ArithSub(a, b) : ArithMul(a, b);
    return true;
}

namespace {

// Results written to the store per batch: large enough that the sheet and
// tile look-ups vanish, small enough that the texts stay in cache.
constexpr size_t kLoopWriteBatch = 4096;

} // namespace

void DashEvalLoop::SaveCellValue(DagNode& node, const std::string& text, const std::string& displayText)
{
    // Nothing in a run reads the cells it writes (the evaluator reads
    // nodes), so results are held and written a batch at a time.
    const size_t slot = m_writeCount++;
    if (m_writeTexts.size() < m_writeCount) {
        m_writeNodes.resize(m_writeCount);
        m_writeTexts.resize(m_writeCount);
        m_writeDisplays.resize(m_writeCount);
    }
    m_writeNodes[slot] = node.index;
    m_writeTexts[slot].assign(text);
    // Most results show as their value: no display to copy.
    if (displayText.empty())
        m_writeDisplays[slot].clear();
    else
        m_writeDisplays[slot].assign(displayText);
    NoteChanged(node.cell);
    if (m_writeCount >= kLoopWriteBatch)
        FlushWrites();
}

void DashEvalLoop::FlushWrites()
{
    std::vector<Blocks::CellValueWrite> batch;
    batch.reserve(m_writeCount);
    size_t from = 0;
    while (from < m_writeCount) {
        const int32_t sheet = nodes[static_cast<size_t>(m_writeNodes[from])].cell.sheet;
        batch.clear();
        size_t i = from;
        for (; i < m_writeCount; ++i) {
            const GraphKey& cell = nodes[static_cast<size_t>(m_writeNodes[i])].cell;
            if (cell.sheet != sheet)
                break;
            batch.push_back(Blocks::CellValueWrite{cell.column, cell.row, m_writeTexts[i], m_writeDisplays[i]});
        }
        Tiles().SetCellValues(SheetName(sheet), batch);
        from = i;
    }
    m_writeCount = 0;
}

void DashEvalLoop::NoteChanged(const GraphKey& cell)
{
    if (!changedCells.empty() && m_changedSheet == cell.sheet) {
        // A run may walk a column upwards (readers of one cell come last
        // made first): a cell just above the entry extends it too.
        Blocks::Coordinate& last = changedCells.back();
        if (last.col0 == cell.column && last.col1 == cell.column) {
            if (last.row1 + 1 == cell.row) {
                last.row1 = cell.row;
                return;
            }
            if (last.row0 - 1 == cell.row) {
                last.row0 = cell.row;
                return;
            }
        }
    }
    changedCells.emplace_back(SheetName(cell.sheet), cell.column, cell.column, cell.row, cell.row);
    m_changedSheet = cell.sheet;
}

void DashEvalLoop::PostEvalLocked()
{
    currentSheet.clear();
    evaluator.PostEval();
    evaluator.ResetCalcMap();
    if (announce)
        announce(changedCells);
}

void DashEvalLoop::PostEval() { PostEvalLocked(); }

void DashEvalLoop::EvalCells(const std::string& sheet, long column0, long column1, long row0, long row1, bool live)
{
    if (column0 < 0 || column1 < 0 || row0 < 0 || row1 < 0)
        return;
    if (column1 < column0)
        std::swap(column0, column1);
    if (row1 < row0)
        std::swap(row0, row1);
    SetupEval(sheet, live);
    std::lock_guard<std::mutex> lock(runMutex);
    // Evaluating a block reads everything afresh, cells written without
    // being queued included.
    ForgetNodesLocked();
    const int32_t id = InternSheet(currentSheet);
    const uint64_t area = static_cast<uint64_t>(column1 - column0 + 1) * static_cast<uint64_t>(row1 - row0 + 1);
    m_progressFrom = 0;
    if (area <= 4096 || area <= CoordMapSize()) {
        for (long r = row0; r <= row1; ++r)
            for (long c = column0; c <= column1; ++c)
                StartCell(GraphKey{id, c, r});
    } else {
        StartFilledCells(id, column0, column1, row0, row1);
    }
    EvalDAG();
    PostEvalLocked();
}

void DashEvalLoop::EvalSheet(const std::string& sheet, bool live)
{
    if (sheet.empty() || sheet == "BLANK")
        return;
    const auto [columns, rows] = Tiles().GetSheetDim(sheet);
    EvalCells(sheet, 0, static_cast<long>(columns) - 1, 0, static_cast<long>(rows) - 1, live);
}

void DashEvalLoop::EvalCord(const std::string& sheet, long column, long row, bool live)
{
    if (column < 0 || row < 0)
        return;
    SetupEval(sheet, live);
    {
        // An entered formula is computed from what its cells hold now, also
        // where a write reached them without being queued: its run reads
        // every cell afresh, as a block's evaluation does.
        std::lock_guard<std::mutex> lock(runMutex);
        CellData data;
        data.FromCellString(CellChars(GraphKey{InternSheet(sheet), column, row}));
        if (data.IsFormula())
            ForgetNodesLocked();
    }
    AddToEval(CellKey{sheet, column, row});
    AddDepToEval(sheet, column, row, -1, -1);
    RunEval();
}

void DashEvalLoop::ResetAll()
{
    SetupEval("", false);
    std::scoped_lock lock(runMutex, mapLock);
    ForgetNodesLocked();
    m_coordMap.Clear();
    m_lastEntry = nullptr;
    m_referenced.clear();
    ++m_mapVersion;
    m_lastIndex = nullptr;
    m_sheetPairs.clear();
    m_lastPairCount = nullptr;
}

} // namespace DASHEVAL
