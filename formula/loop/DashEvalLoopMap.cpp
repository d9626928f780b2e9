// The dependency map: what every formula cell refers to, kept across runs,
// with a reverse index from each referenced cell, row, column and sheet to the
// formulas that read it, so a dependents query costs what it finds rather
// than a scan of every formula.
#include "formula/loop/DashEvalLoop.h"

#include <mutex>
#include <shared_mutex>

namespace DASHEVAL {

namespace {

// Formula sheet goes in the high half and element sheet in the low half, so (2, 5) becomes
// 0x0000000200000005 and differs from (5, 2). The inner cast to uint32_t stops a negative id from
// sign-extending over the other half.
uint64_t SheetPairKey(int32_t formulaSheet, int32_t elementSheet)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(formulaSheet)) << 32) |
           static_cast<uint32_t>(elementSheet);
}

// Orders a bound pair; a negative first bound leaves the axis unbounded.
bool NormaliseQueryAxis(long& first, long& second)
{
    if (first < 0)
        return false;
    // A missing second bound means a single position: (5, -1) becomes 5..5, and (7, 3) is swapped
    // to 3..7.
    if (second < 0)
        second = first;
    if (second < first)
        std::swap(first, second);
    return true;
}

} // namespace

// Picks the reverse set by the element's shape: negative row and column is the whole sheet, a
// negative row a column, a negative column a row, otherwise a cell. It rewrites the last-sheet
// shortcut even when it creates nothing, so callers need mapLock exclusively; shared readers
// search m_referenced themselves.
KeySet* DashEvalLoop::ReverseSet(const GraphKey& element, bool create)
{
    if (!m_lastIndex || m_lastIndexSheet != element.sheet) {
        auto sheetIt = m_referenced.find(element.sheet);
        if (sheetIt == m_referenced.end()) {
            if (!create)
                return nullptr;
            sheetIt = m_referenced.emplace(element.sheet, SheetIndex{}).first;
        }
        m_lastIndex = &sheetIt->second;
        m_lastIndexSheet = element.sheet;
    }
    SheetIndex& index = *m_lastIndex;
    if (element.column < 0 && element.row < 0)
        return &index.whole;
    // Found or made with one look-up.
    auto lookUp = [create](auto& sets, const auto& at) -> KeySet* {
        if (create)
            return &sets.try_emplace(at).first->second;
        auto it = sets.find(at);
        return it == sets.end() ? nullptr : &it->second;
    };
    if (element.row < 0)
        return lookUp(index.columns, element.column);
    if (element.column < 0)
        return lookUp(index.rows, element.row);
    return create ? &index.cells.FindOrMake(element) : index.cells.Find(element);
}

// Without this, emptied sets would pile up and inflate the sizes CollectDependents uses to choose
// between looking up and walking. The sheet's own index stays even when nothing is left in it,
// which keeps m_lastIndex pointing at a live object.
void DashEvalLoop::DropEmptyReverse(const GraphKey& element)
{
    auto sheetIt = m_referenced.find(element.sheet);
    if (sheetIt == m_referenced.end())
        return;
    SheetIndex& index = sheetIt->second;
    if (element.column >= 0 && element.row >= 0) {
        const KeySet* set = index.cells.Find(element);
        if (set && set->empty())
            index.cells.Erase(element);
    } else if (element.column >= 0) {
        auto it = index.columns.find(element.column);
        if (it != index.columns.end() && it->second.empty())
            index.columns.erase(it);
    } else if (element.row >= 0) {
        auto it = index.rows.find(element.row);
        if (it != index.rows.end() && it->second.empty())
            index.rows.erase(it);
    }
}

void DashEvalLoop::LinkElement(const GraphKey& formula, const GraphKey& element)
{
    LinkElementTo(m_coordMap.FindOrMake(formula), formula, element);
}

// Keeps the forward entry, the reverse index and the sheet pair counts in step. A duplicate
// element returns before any of them changes, so each formula and element pair is counted once and
// UnlinkReverse can take it back exactly once.
void DashEvalLoop::LinkElementTo(KeySet& entry, const GraphKey& formula, const GraphKey& element)
{
    if (!entry.Insert(element))
        return;
    ReverseSet(element, true)->Insert(formula);
    // A new version tells AddDependentsLocked that its kept reader lists are out of date.
    ++m_mapVersion;
    const uint64_t pair = SheetPairKey(formula.sheet, element.sheet);
    // Links tend to repeat the same two sheets, so the last counter is kept by address and the
    // hash look-up is skipped. UnlinkReverse resets the address when it erases that counter.
    if (!m_lastPairCount || m_lastPair != pair) {
        m_lastPairCount = &m_sheetPairs[pair];
        m_lastPair = pair;
    }
    ++*m_lastPairCount;
}

// Undoes the reverse half of a link only. The forward entry is left to the caller, which is why
// EraseEntry and ClearEntry can call this while walking the entry's own items.
void DashEvalLoop::UnlinkReverse(const GraphKey& formula, const GraphKey& element)
{
    ++m_mapVersion;
    if (KeySet* set = ReverseSet(element, false)) {
        // The set pointer must not be used after DropEmptyReverse, which may erase the set when
        // this formula was its last reader.
        set->Erase(formula);
        DropEmptyReverse(element);
    }
    auto it = m_sheetPairs.find(SheetPairKey(formula.sheet, element.sheet));
    // The pair is erased at zero because HasDependency tests for its presence, not its count. The
    // shortcut is compared first, while the address still belongs to a live counter.
    if (it != m_sheetPairs.end() && --it->second == 0) {
        if (m_lastPairCount == &it->second)
            m_lastPairCount = nullptr;
        m_sheetPairs.erase(it);
    }
}

void DashEvalLoop::EraseEntry(const GraphKey& formula)
{
    const KeySet* set = m_coordMap.Find(formula);
    if (!set)
        return;
    for (const GraphKey& element : set->Items())
        UnlinkReverse(formula, element);
    m_coordMap.Erase(formula);
    // The last entry is forgotten whichever formula was erased, so AddDependency has to look its
    // entry up again.
    m_lastEntry = nullptr;
}

// Empties the formula's references but keeps its entry, so HasEntry still answers true. The entry
// also becomes the last one, so AddDependency calls for the same formula that follow need no
// look-up.
void DashEvalLoop::ClearEntry(const GraphKey& formula)
{
    KeySet& set = m_coordMap.FindOrMake(formula);
    for (const GraphKey& element : set.Items())
        UnlinkReverse(formula, element);
    set.clear();
    m_lastEntry = &set;
    m_lastEntryKey = formula;
}

void DashEvalLoop::AddDependency(const GraphKey& a, const GraphKey& b) { AddDependency(a, b, true); }

void DashEvalLoop::AddDependency(const GraphKey& a, const GraphKey& b, bool mayCover)
{
    std::unique_lock<std::shared_timed_mutex> lock(mapLock);
    // One look-up finds or makes the entry, none when it was the last; a new
    // entry covers nothing yet.
    bool made = false;
    if (!m_lastEntry || !(m_lastEntryKey == a)) {
        m_lastEntry = &m_coordMap.FindOrMake(a, &made);
        m_lastEntryKey = a;
    }
    KeySet& set = *m_lastEntry;
    // A cell already covered by a whole row, column or sheet in the entry is not linked. With {1,
    // 3, -1} held, adding {1, 3, 7} changes nothing, and a query for that cell still finds the
    // formula through the column's set. The check works one way: cells linked before their cover
    // stay linked until RemoveDependency drops them.
    if (mayCover && !made && b.IsCell() && !set.empty() &&
        (set.Contains(GraphKey{b.sheet, -1, b.row}) || set.Contains(GraphKey{b.sheet, -1, -1}) ||
         set.Contains(GraphKey{b.sheet, b.column, -1})))
        return;
    LinkElementTo(set, a, b);
}

// Drops from one formula each element that lies within b, including b itself. For column 3 that
// removes {s, 3, 7} and {s, 3, -1} but keeps row 7 and the whole sheet, which reach beyond the
// column. A single cell covers nothing else, so it returns at once. The entry stays even if it
// ends up empty.
void DashEvalLoop::RemoveDependency(const CellKey& a, const CellKey& b)
{
    const GraphKey formula = ToGraphKey(a);
    const GraphKey cover = ToGraphKey(b);
    if (cover.IsCell())
        return;
    std::unique_lock<std::shared_timed_mutex> lock(mapLock);
    KeySet* entry = m_coordMap.Find(formula);
    if (!entry)
        return;
    auto covered = [&](const GraphKey& element) {
        if (element.sheet != cover.sheet)
            return false;
        if (cover.column < 0 && cover.row < 0)
            return true;
        return cover.column < 0 ? element.row == cover.row : element.column == cover.column;
    };
    // Matches are gathered first because erasing from the entry while walking its items would
    // disturb the walk.
    std::vector<GraphKey> removed;
    for (const GraphKey& element : entry->Items())
        if (covered(element))
            removed.push_back(element);
    for (const GraphKey& element : removed) {
        entry->Erase(element);
        UnlinkReverse(formula, element);
    }
}

// Removes b as an element from the formulas that read it. Only exact matches go: a formula that
// reads b through a whole column keeps that column.
void DashEvalLoop::RemoveDependency(const CellKey& b)
{
    const GraphKey element = ToGraphKey(b);
    std::unique_lock<std::shared_timed_mutex> lock(mapLock);
    KeySet* readers = ReverseSet(element, false);
    if (!readers)
        return;
    const std::span<const GraphKey> readerItems = readers->Items();
    // The readers are copied because UnlinkReverse shrinks this very set and drops it once the
    // last reader is gone.
    const std::vector<GraphKey> formulas(readerItems.begin(), readerItems.end());
    for (const GraphKey& formula : formulas) {
        // A formula that refers to itself keeps that link.
        if (formula == element)
            continue;
        KeySet* entry = m_coordMap.Find(formula);
        if (!entry || !entry->Erase(element))
            continue;
        UnlinkReverse(formula, element);
        // Unlike the two-key overload, an entry left with no elements is removed here, so HasEntry
        // turns false for the formula.
        if (entry->empty()) {
            m_coordMap.Erase(formula);
            m_lastEntry = nullptr;
        }
    }
}

// The inner block releases mapLock before m_queueMutex is taken, so the two are not held together
// here. The key goes on m_stale whether or not it had an entry.
void DashEvalLoop::RemoveFromCoordMap(const GraphKey& a)
{
    {
        std::unique_lock<std::shared_timed_mutex> lock(mapLock);
        EraseEntry(a);
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_stale.push_back(a);
}

// Appends the direct readers of a rectangle without following them further; the caller holds
// mapLock. A formula that reads the area in several ways, say by column and by cell, is appended
// once for each, so callers must drop repeats.
void DashEvalLoop::CollectDependents(int32_t sheet, long column0, long row0, long column1, long row1,
                                     std::vector<GraphKey>& out)
{
    auto sheetIt = m_referenced.find(sheet);
    if (sheetIt == m_referenced.end())
        return;
    const SheetIndex& index = sheetIt->second;
    const bool columnBound = NormaliseQueryAxis(column0, column1);
    const bool rowBound = NormaliseQueryAxis(row0, row1);
    auto take = [&out](const KeySet& set) {
        const std::span<const GraphKey> items = set.Items();
        out.insert(out.end(), items.begin(), items.end());
    };

    take(index.whole);
    // A whole line matches when the query includes it or is unbounded across it.
    auto takeLines = [&](const std::unordered_map<int64_t, KeySet>& lines, bool bound, long first, long last) {
        if (!bound) {
            // An unbounded axis crosses each of these lines: a query for row 5 alone has no column
            // bound, so it takes the readers of all whole columns.
            for (const auto& [at, set] : lines)
                take(set);
        } else if (static_cast<uint64_t>(last - first) < lines.size()) {
            for (long at = first; at <= last; ++at) {
                auto it = lines.find(at);
                if (it != lines.end())
                    take(it->second);
            }
        } else {
            for (const auto& [at, set] : lines)
                if (at >= first && at <= last)
                    take(set);
        }
    };
    takeLines(index.columns, columnBound, column0, column1);
    takeLines(index.rows, rowBound, row0, row1);

    // Cells: look up each position of a small query, else walk the cells.
    const uint64_t width = columnBound ? static_cast<uint64_t>(column1 - column0) + 1 : UINT64_MAX;
    const uint64_t height = rowBound ? static_cast<uint64_t>(row1 - row0) + 1 : UINT64_MAX;
    const size_t cells = index.cells.Size();
    // Each side is checked before the product, so UINT64_MAX never reaches the multiplication. A 3
    // by 4 query is enumerated when at least 12 cells are held; with 10 the cells are walked
    // instead.
    const bool enumerate = width <= cells && height <= cells && width * height <= cells;
    if (enumerate) {
        for (long r = row0; r <= row1; ++r)
            for (long c = column0; c <= column1; ++c)
                if (const KeySet* set = index.cells.Find(GraphKey{sheet, c, r}))
                    take(*set);
        return;
    }
    index.cells.ForEach([&](const GraphKey& at, const KeySet& set) {
        if (columnBound && (at.column < column0 || at.column > column1))
            return;
        if (rowBound && (at.row < row0 || at.row > row1))
            return;
        take(set);
    });
}

std::vector<CellKey> DashEvalLoop::GetDependents(const std::string& sheet, long column0, long row0, long column1,
                                                 long row1)
{
    const int32_t id = FindSheet(sheet);
    if (id < 0)
        return {};
    std::vector<GraphKey> found;
    {
        std::shared_lock<std::shared_timed_mutex> lock(mapLock);
        CollectDependents(id, column0, row0, column1, row1, found);
    }
    // Repeats are dropped after mapLock is released, keeping the order in which readers were first
    // found.
    std::unordered_set<GraphKey, GraphKeyHash> seen;
    std::vector<CellKey> out;
    out.reserve(found.size());
    for (const GraphKey& key : found)
        if (seen.insert(key).second)
            out.push_back(ToCellKey(key));
    return out;
}

bool DashEvalLoop::HasDependency(const CellKey& a, const CellKey& b)
{
    const int32_t sheetA = FindSheet(std::get<0>(a));
    const int32_t sheetB = FindSheet(std::get<0>(b));
    if (sheetA < 0 || sheetB < 0)
        return false;
    std::shared_lock<std::shared_timed_mutex> lock(mapLock);
    // With no row and no column in a, the question is whether any formula on a's sheet refers to
    // anything on b's sheet. The pair count answers it without a scan, and b's row and column are
    // ignored.
    if (std::get<1>(a) < 0 && std::get<2>(a) < 0)
        return m_sheetPairs.count(SheetPairKey(sheetA, sheetB)) > 0;
    const KeySet* entry = m_coordMap.Find(GraphKey{sheetA, std::get<1>(a), std::get<2>(a)});
    // Only an element recorded exactly as b counts: a formula that reads column 3 gives false for
    // a cell in that column.
    return entry && entry->Contains(GraphKey{sheetB, std::get<1>(b), std::get<2>(b)});
}

// Each array holds the first corner, then the last, both inclusive and in order. {1, 1, 3, 3} and
// {3, 3, 5, 5} overlap at their shared corner; moving the second to start at 4 separates them.
bool DashEvalLoop::HasOverlap(const std::array<long, 4>& a, const std::array<long, 4>& b)
{
    return b[0] <= a[2] && b[2] >= a[0] && b[1] <= a[3] && b[3] >= a[1];
}

int DashEvalLoop::GetDagNodeIndex(const CellKey& key)
{
    const int32_t sheet = FindSheet(std::get<0>(key));
    if (sheet < 0)
        return -1;
    return nodeIndex.Find(GraphKey{sheet, std::get<1>(key), std::get<2>(key)});
}

std::vector<CellKey> DashEvalLoop::Dependencies(const CellKey& a)
{
    const int32_t sheet = FindSheet(std::get<0>(a));
    std::vector<CellKey> out;
    if (sheet < 0)
        return out;
    std::shared_lock<std::shared_timed_mutex> lock(mapLock);
    if (const KeySet* entry = m_coordMap.Find(GraphKey{sheet, std::get<1>(a), std::get<2>(a)}))
        for (const GraphKey& element : entry->Items())
            out.push_back(ToCellKey(element));
    return out;
}

// An entry with no elements, as ClearEntry leaves it, still counts.
bool DashEvalLoop::HasEntry(const CellKey& a)
{
    const int32_t sheet = FindSheet(std::get<0>(a));
    std::shared_lock<std::shared_timed_mutex> lock(mapLock);
    return sheet >= 0 && m_coordMap.Contains(GraphKey{sheet, std::get<1>(a), std::get<2>(a)});
}

size_t DashEvalLoop::CoordMapSize()
{
    std::shared_lock<std::shared_timed_mutex> lock(mapLock);
    return m_coordMap.Size();
}

// ---- Evaluation set ----

void DashEvalLoop::AddToEval(const CellKey& key)
{
    const GraphKey at = ToGraphKey(key);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queued.push_back(QueuedEval{at, -1, -1, false});
}

void DashEvalLoop::AddToEvalList(const std::unordered_set<CellKey, CellKeyHash>& cells, bool withDependents)
{
    std::vector<GraphKey> keys;
    keys.reserve(cells.size());
    for (const CellKey& key : cells)
        keys.push_back(ToGraphKey(key));
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const GraphKey& at : keys)
        m_queued.push_back(QueuedEval{at, -1, -1, false});
    // The cells go in ahead of the dependents requests. A walk that reaches one of them finds it
    // queued and stops there, and that cell's own request carries on from it.
    if (withDependents)
        for (const GraphKey& at : keys)
            m_queued.push_back(QueuedEval{at, -1, -1, true});
}

// The query's first corner travels in the key and its last corner in column1 and row1. The readers
// are looked up when the request is taken, so links made in between are seen. An unknown sheet
// queues nothing.
void DashEvalLoop::AddDepToEval(const std::string& sheet, long column0, long row0, long column1, long row1)
{
    const int32_t id = FindSheet(sheet);
    if (id < 0)
        return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queued.push_back(QueuedEval{GraphKey{id, column0, row0}, column1, row1, true});
}

// Returns true only the first time a key is queued in this generation. A key with a node is marked
// by a stamp, which costs no hashing; one without goes into m_evalSet. m_evalList and m_evalNodes
// grow together and must keep matching positions.
bool DashEvalLoop::QueueKey(const GraphKey& key, int node)
{
    if (node >= 0) {
        uint32_t& stamp = m_queuedStamp[static_cast<size_t>(node)];
        if (stamp == m_queuedGeneration)
            return false;
        stamp = m_queuedGeneration;
    } else if (!m_evalSet.Insert(key, 0)) {
        return false;
    }
    m_evalList.push_back(key);
    m_evalNodes.push_back(node);
    return true;
}

// The read stamp shares the queue's generation, so ClearQueued retires it along with the queued
// stamps. m_readSet is not emptied there.
void DashEvalLoop::NoteRead(const GraphKey& key)
{
    m_readSet.Insert(key, 0);
    const int node = nodeIndex.Find(key);
    if (node >= 0)
        m_readStamp[static_cast<size_t>(node)] = m_queuedGeneration;
}

bool DashEvalLoop::KeyQueued(const GraphKey& key) const
{
    const int node = nodeIndex.Find(key);
    if (node >= 0)
        return m_queuedStamp[static_cast<size_t>(node)] == m_queuedGeneration;
    return m_evalSet.Contains(key);
}

void DashEvalLoop::ClearQueued()
{
    m_evalSet.Clear();
    m_evalList.clear();
    m_evalNodes.clear();
    // Raising the generation unmarks every node without touching the stamps. When it wraps from
    // 4294967295 to 0, old stamps could match again, so they are zeroed and counting restarts at
    // 1; zero stays free to mean not queued.
    if (++m_queuedGeneration == 0) {
        std::fill(m_queuedStamp.begin(), m_queuedStamp.end(), 0u);
        std::fill(m_readStamp.begin(), m_readStamp.end(), 0u);
        m_queuedGeneration = 1;
    }
}

// Moves queued marks from node stamps to keys, leaving the list and its order alone. Afterwards
// KeyQueued finds these keys only where nodeIndex gives them no node, since a key with a node is
// judged by its stamp, now zero.
void DashEvalLoop::DetachQueuedFromNodes()
{
    for (size_t i = 0; i < m_evalList.size(); ++i) {
        if (m_evalNodes[i] < 0)
            continue;
        m_evalSet.Insert(m_evalList[i], 0);
        m_queuedStamp[static_cast<size_t>(m_evalNodes[i])] = 0;
        m_evalNodes[i] = -1;
    }
}

// Turns waiting requests into queued keys, in the order they were made. The callers here hold
// runMutex, which guards the evaluation list and the scratch vectors.
void DashEvalLoop::TakeQueuedLocked()
{
    {
        // The swap keeps m_queueMutex held only briefly, so new requests can arrive during the
        // walk below. m_queuedTaken was cleared last time, so m_queued starts empty again.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queuedTaken.swap(m_queued);
    }
    for (const QueuedEval& entry : m_queuedTaken) {
        if (entry.dependents) {
            AddDependentsLocked(entry.first.sheet, static_cast<long>(entry.first.column),
                                static_cast<long>(entry.first.row), static_cast<long>(entry.column1),
                                static_cast<long>(entry.row1));
            continue;
        }
        // Only keys asked for directly are noted as read; those reached as dependents are queued
        // alone.
        QueueKey(entry.first);
        NoteRead(entry.first);
    }
    m_queuedTaken.clear();
}

// Queues everything that depends on the area, directly or through other formulas, using a work
// stack instead of recursion so long chains cannot exhaust the call stack. The shared lock holds
// the map still, which keeps the index pointers below valid, while the reader lists written here
// rely on the caller's runMutex.
void DashEvalLoop::AddDependentsLocked(int32_t sheet, long column0, long row0, long column1, long row1)
{
    std::shared_lock<std::shared_timed_mutex> map(mapLock);
    // Reader lists outlive a call and are reused until a link is added or removed. A new
    // generation voids each node's list at once; on wrapping to zero the stamps are reset so that
    // old ones cannot match.
    if (m_dependantsVersion != m_mapVersion) {
        m_dependants.clear();
        if (++m_dependantsGeneration == 0) {
            for (NodeDependants& list : m_nodeDependants)
                list.stamp = 0;
            m_dependantsGeneration = 1;
        }
        m_dependantsVersion = m_mapVersion;
    }
    std::vector<Dependant>& work = m_dependentsWork;
    work.clear();
    // Dependants come in runs of one sheet: its index is looked up once a run.
    const SheetIndex* index = nullptr;
    int32_t indexSheet = -1;
    auto indexOf = [&](int32_t at) {
        if (at != indexSheet) {
            const auto it = m_referenced.find(at);
            index = it == m_referenced.end() ? nullptr : &it->second;
            indexSheet = at;
        }
        return index;
    };
    // Keys found by a query go on the work list with their nodes unknown.
    auto pushCollected = [&] {
        for (const GraphKey& key : m_collected)
            work.push_back(Dependant{key, -1});
        m_collected.clear();
    };
    // The readers of a cell with a node come from its list, in the order the
    // query gives them.
    auto pushListed = [&](const SheetIndex& at, int node, const GraphKey& cell) {
        const NodeDependants list = ListDependants(at, node, cell);
        work.insert(work.end(), m_dependants.begin() + list.from, m_dependants.begin() + list.from + list.count);
    };
    m_collected.clear();
    const GraphKey first{sheet, column0, row0};
    // One cell's query finds what the cell's own list holds.
    int firstNode = -1;
    if (first.IsCell() && (column1 < 0 || column1 == column0) && (row1 < 0 || row1 == row0))
        firstNode = nodeIndex.Find(first);
    if (firstNode >= 0) {
        if (const SheetIndex* at = indexOf(sheet))
            pushListed(*at, firstNode, first);
    } else {
        CollectDependents(sheet, column0, row0, column1, row1, m_collected);
        pushCollected();
    }
    while (!work.empty()) {
        const Dependant next = work.back();
        work.pop_back();
        const GraphKey& key = next.key;
        const int node = next.node >= 0 ? next.node : nodeIndex.Find(key);
        // Stopping at a key already queued is what ends the walk on a cycle: if A1 reads B1 and B1
        // reads A1, each is expanded once. It also drops the repeats the queries return.
        if (!QueueKey(key, node))
            continue;
        if (key.column < 0 || key.row < 0) {
            CollectDependents(key.sheet, key.column, key.row, -1, -1, m_collected);
            pushCollected();
            continue;
        }
        // No index for the sheet means nothing refers to it, so the key has no readers.
        const SheetIndex* at = indexOf(key.sheet);
        if (!at)
            continue;
        if (node >= 0) {
            // Most cells of a chain or a fan-out are read by one formula or
            // none, from a list that holds: those take no call.
            if (static_cast<size_t>(node) < m_nodeDependants.size()) {
                const NodeDependants& kept = m_nodeDependants[static_cast<size_t>(node)];
                // The stamp must be checked before from and count are used, since they index
                // m_dependants as it stood in that generation.
                if (kept.stamp == m_dependantsGeneration && kept.count <= 1) {
                    if (kept.count == 1)
                        work.push_back(m_dependants[kept.from]);
                    continue;
                }
            }
            pushListed(*at, node, key);
        } else {
            CollectCellDependents(*at, key, m_collected);
            pushCollected();
        }
    }
}

// Returns the range of m_dependants that holds the cell's readers, building it on first use in a
// generation. Each reader's node is looked up once and stored beside it, so later walks skip that
// look-up. The stored nodes are only as current as nodeIndex was then, as a change of map version
// is all that retires a list.
DashEvalLoop::NodeDependants DashEvalLoop::ListDependants(const SheetIndex& index, int node, const GraphKey& cell)
{
    // The table grows with the nodes an edit reaches, so one edit of a
    // million-node graph reaching a few of them does not make it whole.
    if (static_cast<size_t>(node) >= m_nodeDependants.size())
        m_nodeDependants.resize(static_cast<size_t>(node) + 1);
    NodeDependants& list = m_nodeDependants[static_cast<size_t>(node)];
    if (list.stamp == m_dependantsGeneration)
        return list;
    std::vector<GraphKey>& found = m_collected;
    // The shared scratch vector is used past its present end and trimmed back, so keys already in
    // it survive.
    const size_t before = found.size();
    CollectCellDependents(index, cell, found);
    list.stamp = m_dependantsGeneration;
    list.from = static_cast<uint32_t>(m_dependants.size());
    list.count = static_cast<uint32_t>(found.size() - before);
    for (size_t k = before; k < found.size(); ++k)
        m_dependants.push_back(Dependant{found[k], nodeIndex.Find(found[k])});
    found.resize(before);
    return list;
}

// Swapping with empty vectors releases the memory, which clear() would keep. Both must go
// together, since a table kept alone would point into an empty list.
void DashEvalLoop::ForgetDependants()
{
    std::vector<Dependant>().swap(m_dependants);
    std::vector<NodeDependants>().swap(m_nodeDependants);
}

void DashEvalLoop::CollectCellDependents(const SheetIndex& index, const GraphKey& cell, std::vector<GraphKey>& out)
{
    // What CollectDependents finds for the one cell, in its order: the
    // sheet, the cell's column, its row, the cell. Most sets a cell meets
    // are empty or hold the one formula that reads it.
    auto take = [&out](const KeySet& set) {
        const std::span<const GraphKey> items = set.Items();
        if (items.size() == 1)
            out.push_back(items[0]);
        else if (!items.empty())
            out.insert(out.end(), items.begin(), items.end());
    };
    take(index.whole);
    // The empty checks spare a hash look-up on sheets where no formula reads a whole column or
    // row.
    if (!index.columns.empty())
        if (const auto it = index.columns.find(cell.column); it != index.columns.end())
            take(it->second);
    if (!index.rows.empty())
        if (const auto it = index.rows.find(cell.row); it != index.rows.end())
            take(it->second);
    if (index.cells.Size() != 0)
        if (const KeySet* set = index.cells.Find(cell))
            take(*set);
}

// Takes waiting requests first, so a cell queued just before the call is seen. The queue is
// drained even when the sheet is unknown and the answer is false.
bool DashEvalLoop::InEvalSet(const CellKey& key)
{
    const int32_t sheet = FindSheet(std::get<0>(key));
    std::lock_guard<std::mutex> lock(runMutex);
    TakeQueuedLocked();
    return sheet >= 0 && KeyQueued(GraphKey{sheet, std::get<1>(key), std::get<2>(key)});
}

size_t DashEvalLoop::EvalSetSize()
{
    std::lock_guard<std::mutex> lock(runMutex);
    // Waiting requests are expanded before counting, so the size includes the dependents they
    // reach.
    TakeQueuedLocked();
    return m_evalList.size();
}

} // namespace DASHEVAL
