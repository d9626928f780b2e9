// The graph's records: keys and their hashes, the split of a cell string,
// the nodes, the small sets they keep, and the sheet names the graph interns.
#include "formula/loop/DashEvalLoop.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "data/values/IO_Tools.h"
#include "sheets/tiles/TileCache.h"

namespace DASHEVAL {

namespace {

constexpr int kRunBits = 4;
// A probe steps one run and one slot on: keys whose run is taken land in the
// next run, one each, instead of walking past all of its slots. The step is
// odd, so a probe still reaches every slot of a power-of-two table.
constexpr size_t kProbeStep = (size_t(1) << kRunBits) + 1;

// The inverse of kProbeStep modulo 2^64 (and so modulo every power of two):
// it turns a slot into its place along the probe order.
constexpr size_t ProbeStepInverse()
{
    size_t x = kProbeStep; // right in the low five bits
    for (int i = 0; i < 4; ++i)
        x *= 2 - kProbeStep * x;
    return x;
}
constexpr size_t kProbeStepInverse = ProbeStepInverse();
static_assert(kProbeStep * kProbeStepInverse == 1);

size_t NextProbe(size_t slot, size_t mask) { return (slot + kProbeStep) & mask; }

// A slot's place along the probe order, where the probe steps by one.
size_t ProbePlace(size_t slot, size_t mask) { return (slot * kProbeStepInverse) & mask; }

constexpr uint64_t kKeyModulus = 4294967291ull; // the largest prime below 2^32

uint64_t RotateKeyBits(uint64_t value) { return (value << 17) | (value >> 47); }

} // namespace

size_t CellKeyHash::operator()(const CellKey& key) const
{
    const uint64_t sheet = std::hash<std::string>()(std::get<0>(key));
    const uint64_t column = static_cast<uint64_t>(static_cast<int64_t>(std::get<1>(key)));
    const uint64_t row = static_cast<uint64_t>(static_cast<int64_t>(std::get<2>(key)));
    return static_cast<size_t>((RotateKeyBits(column) ^ row ^ RotateKeyBits(sheet)) % kKeyModulus);
}

size_t GraphKeyHash::operator()(const GraphKey& key) const
{
    const uint64_t h = RotateKeyBits(static_cast<uint64_t>(key.column)) ^ static_cast<uint64_t>(key.row) ^
                       RotateKeyBits(static_cast<uint64_t>(key.sheet) * 0x9E3779B97F4A7C15ull);
    return static_cast<size_t>(h % kKeyModulus);
}


// ---- FlatKeyMap ----

size_t FlatKeyMap::SlotOf(const GraphKey& key) const
{
    // Sixteen rows of one column share one run of slots, so a walk down a
    // column (a chain, a crawl, a run in row order) touches the table in
    // order instead of a cache line and a page per cell; the runs themselves
    // are spread by a full 64-bit mix. A run that finds its place taken
    // moves on a whole run at a time (see kProbeStep), so runs do not crowd
    // each other into long stretches of full slots.
    uint64_t h = static_cast<uint64_t>(GraphKeyHash()(GraphKey{key.sheet, key.column, key.row >> kRunBits}));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    const uint64_t within = static_cast<uint64_t>(key.row) & ((1u << kRunBits) - 1);
    return static_cast<size_t>((h << kRunBits) | within) & (m_slots.size() - 1);
}

int FlatKeyMap::Find(const GraphKey& key) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(key);; i = NextProbe(i, mask)) {
        const Slot& slot = m_slots[i];
        if (slot.value < 0)
            return -1;
        if (slot.key == key)
            return slot.value;
    }
}

void FlatKeyMap::Grow(size_t capacity)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(capacity);
    const size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.value < 0)
            continue;
        size_t i = SlotOf(slot.key);
        while (m_slots[i].value >= 0)
            i = NextProbe(i, mask);
        m_slots[i] = slot;
    }
}

void FlatKeyMap::Reserve(size_t entries)
{
    size_t capacity = m_slots.empty() ? 16 : m_slots.size();
    while (capacity / 2 < entries + 1) // at most half full
        capacity *= 2;
    if (capacity != m_slots.size())
        Grow(capacity);
}

int& FlatKeyMap::FindOrAdd(const GraphKey& key, bool& added)
{
    if ((m_size + 1) * 2 > m_slots.size())
        Reserve(m_size + 1);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(key);; i = NextProbe(i, mask)) {
        Slot& slot = m_slots[i];
        if (slot.value < 0) {
            slot.key = key;
            slot.value = 0;
            ++m_size;
            added = true;
            return slot.value;
        }
        if (slot.key == key) {
            added = false;
            return slot.value;
        }
    }
}

bool FlatKeyMap::Erase(const GraphKey& key)
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    size_t gap = SlotOf(key);
    while (!(m_slots[gap].value >= 0 && m_slots[gap].key == key)) {
        if (m_slots[gap].value < 0)
            return false;
        gap = NextProbe(gap, mask);
    }
    for (size_t next = NextProbe(gap, mask); m_slots[next].value >= 0; next = NextProbe(next, mask)) {
        if (StaysInRun(ProbePlace(gap, mask), ProbePlace(next, mask), ProbePlace(SlotOf(m_slots[next].key), mask)))
            continue;
        m_slots[gap] = m_slots[next];
        gap = next;
    }
    m_slots[gap] = Slot{};
    --m_size;
    return true;
}

void FlatKeyMap::Clear()
{
    // An empty table stays as it is: a run clears its tables more than once
    // before it fills them, and a second clear must not throw away the room
    // the last run made.
    if (m_size == 0)
        return;
    if (m_slots.size() > 4096 && m_size * 8 < m_slots.size())
        std::vector<Slot>().swap(m_slots);
    else
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_size = 0;
}

// ---- GraphKeyMap ----

size_t GraphKeyMap::PageFor(const GraphKey& key)
{
    const GraphKey page = PageKey(key);
    if (m_lastPageAt >= 0 && page == m_lastPage)
        return static_cast<size_t>(m_lastPageAt);
    bool added = false;
    int& at = m_pages.FindOrAdd(page, added);
    if (added) {
        if (!m_freePages.empty()) {
            at = m_freePages.back();
            m_freePages.pop_back();
        } else {
            at = static_cast<int>(m_pageCounts.size());
            m_pageCounts.push_back(0);
            if (m_values.size() + kPageRows > m_values.capacity()) {
                // Grown here, so that a large map's new room is advised
                // before it is written.
                std::vector<int> grown;
                grown.reserve(std::max<size_t>(m_values.capacity() * 2, 16 * kPageRows));
                AdviseHugePages(grown.data(), grown.capacity() * sizeof(int));
                grown.assign(m_values.begin(), m_values.end());
                m_values.swap(grown);
            }
            m_values.resize(m_values.size() + kPageRows);
        }
        std::fill_n(m_values.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(at) * kPageRows), kPageRows, -1);
        m_pageCounts[static_cast<size_t>(at)] = 0;
    }
    m_lastPage = page;
    m_lastPageAt = at;
    return static_cast<size_t>(at);
}

int GraphKeyMap::Find(const GraphKey& key) const
{
    if (m_size == 0)
        return -1;
    const int at = m_pages.Find(PageKey(key));
    return at < 0 ? -1 : m_values[static_cast<size_t>(at) * kPageRows + InPage(key)];
}

int& GraphKeyMap::FindOrAdd(const GraphKey& key, bool& added)
{
    const size_t page = PageFor(key);
    int& value = m_values[page * kPageRows + InPage(key)];
    added = value < 0;
    if (added) {
        value = 0;
        ++m_pageCounts[page];
        ++m_size;
    }
    return value;
}

bool GraphKeyMap::Insert(const GraphKey& key, int value)
{
    if (value < 0)
        return false;
    bool added = false;
    int& slot = FindOrAdd(key, added);
    if (added)
        slot = value;
    return added;
}

void GraphKeyMap::Set(const GraphKey& key, int value)
{
    if (value < 0)
        return;
    bool added = false;
    FindOrAdd(key, added) = value;
}

bool GraphKeyMap::Erase(const GraphKey& key)
{
    if (m_size == 0)
        return false;
    const GraphKey pageKey = PageKey(key);
    const int at = m_pages.Find(pageKey);
    if (at < 0)
        return false;
    const size_t page = static_cast<size_t>(at);
    int& value = m_values[page * kPageRows + InPage(key)];
    if (value < 0)
        return false;
    value = -1;
    --m_size;
    // An emptied page goes back for the next page made, so a map whose keys
    // come and go keeps its size.
    if (--m_pageCounts[page] == 0) {
        m_pages.Erase(pageKey);
        m_freePages.push_back(at);
        if (m_lastPageAt == at)
            m_lastPageAt = -1;
    }
    return true;
}

void GraphKeyMap::Clear()
{
    m_lastPageAt = -1;
    if (m_size == 0 && m_freePages.size() == m_pageCounts.size())
        return;
    m_pages.Clear();
    // The pages' room stays for the next run unless it was mostly empty.
    if (m_values.size() > 4096 * kPageRows && m_size * 8 < m_values.size()) {
        std::vector<int>().swap(m_values);
        std::vector<uint32_t>().swap(m_pageCounts);
        std::vector<int>().swap(m_freePages);
    } else {
        m_freePages.clear();
        for (size_t page = m_pageCounts.size(); page > 0; --page)
            m_freePages.push_back(static_cast<int>(page - 1));
    }
    m_size = 0;
}

void GraphKeyMap::Reserve(size_t entries)
{
    m_pages.Reserve(entries / kPageRows + 1);
    m_values.reserve(entries + kPageRows);
    m_pageCounts.reserve(entries / kPageRows + 1);
}

// ---- Cell strings and keys ----

void CellData::FromCellString(const char* text)
{
    part = 0;
    if (!text) {
        value.clear();
        formula.clear();
        return;
    }
    // Each part is taken whole: a million cells read this way cost a scan
    // and one copy each, not a copy per character. A part ends at the next
    // separator or at the end of the text, found in one pass.
    auto partEnd = [](const char* at) {
        while (*at != 0 && *at != 0x13)
            ++at;
        return at;
    };
    // Cleared and appended rather than assigned: the append of a short
    // part costs a fraction of the general replace an assignment makes.
    const char* end = partEnd(text);
    value.clear();
    value.append(text, static_cast<size_t>(end - text));
    if (*end == 0) {
        formula.clear();
        return;
    }
    part = 1;
    const char* from = end + 1;
    end = partEnd(from);
    if (*end != 0)
        part = 2;
    while (end > from && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    formula.clear();
    formula.append(from, static_cast<size_t>(end - from));
}

void CellData::Clear()
{
    value.clear();
    formula.clear();
}

std::string LogA1(const CellKey& key)
{
    const std::string& sheet = std::get<0>(key);
    std::string out = sheet.empty() ? std::string() : sheet + "!";
    out += IO_Tools::GetA1ColumnName(static_cast<int64_t>(std::get<1>(key)) + 1);
    out += std::to_string(std::get<2>(key) + 1);
    return out;
}

bool CoordCompare(const CellKey& a, const CellKey& b)
{
    const std::string& sa = std::get<0>(a);
    const std::string& sb = std::get<0>(b);
    // Bytes first, then the shorter name.
    const int names = sa.compare(sb);
    if (names != 0)
        return names < 0;
    if (std::get<2>(a) != std::get<2>(b))
        return std::get<2>(a) < std::get<2>(b);
    return std::get<1>(a) < std::get<1>(b);
}

// ---- Token links ----

TokenLinks::TokenLinks(const TokenLinks& other) { *this = other; }

TokenLinks::TokenLinks(TokenLinks&& other) noexcept { *this = std::move(other); }

TokenLinks& TokenLinks::operator=(const TokenLinks& other)
{
    if (this == &other)
        return *this;
    Resize(other.m_size);
    std::copy(other.Ints(), other.Ints() + other.m_size, Ints());
    m_tokens = other.m_tokens;
    return *this;
}

TokenLinks& TokenLinks::operator=(TokenLinks&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    if (other.OnHeap()) {
        m_ints = other.m_ints;
        m_capacity = other.m_capacity;
        other.m_ints = other.m_inline;
        other.m_capacity = kInline;
    } else {
        std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
    }
    m_size = other.m_size;
    m_tokens = other.m_tokens;
    other.m_size = 0;
    other.m_tokens = 0;
    return *this;
}

void TokenLinks::Release()
{
    if (OnHeap())
        delete[] m_ints;
    m_ints = m_inline;
    m_capacity = kInline;
    m_size = 0;
}

void TokenLinks::Resize(size_t size)
{
    if (size > m_capacity) {
        // Grows like a vector, so links added a token at a time stay linear.
        const size_t capacity = std::max(size, size_t(m_capacity) * 2);
        int* grown = new int[capacity];
        std::copy(m_ints, m_ints + m_size, grown);
        if (OnHeap())
            delete[] m_ints;
        m_ints = grown;
        m_capacity = static_cast<uint32_t>(capacity);
    }
    m_size = static_cast<uint32_t>(size);
}

void TokenLinks::Reset(size_t tokens)
{
    m_size = 0;
    m_tokens = static_cast<uint32_t>(tokens);
}

void TokenLinks::Shrink(size_t token, size_t count)
{
    const size_t from = Start(token) + count;
    const size_t to = Start(token + 1);
    if (from >= to)
        return;
    int* data = Ints();
    std::copy(data + to, data + m_size, data + from);
    m_size -= static_cast<uint32_t>(to - from);
    for (size_t t = token + 1; t <= m_tokens; ++t)
        data[t] -= static_cast<int>(to - from);
}

std::vector<std::vector<int>> TokenLinks::Lists() const
{
    std::vector<std::vector<int>> lists(m_tokens);
    for (size_t t = 0; t < m_tokens; ++t)
        lists[t].assign((*this)[t].begin(), (*this)[t].end());
    return lists;
}

void TokenLinks::FromLists(const std::vector<std::vector<int>>& lists)
{
    size_t count = 0;
    for (const std::vector<int>& list : lists)
        count += list.size();
    size_t token = 0;
    size_t within = 0;
    // Assign walks the links once per pass, from the first.
    Assign(lists.size(), count, [&](size_t k) {
        if (k == 0)
            token = within = 0;
        while (within == lists[token].size()) {
            ++token;
            within = 0;
        }
        return std::pair<size_t, int>{token, lists[token][within++]};
    });
}

// ---- Nodes ----

DagNode::DagNode(GraphKey key) : cell(key) {}

const ParseTree& DagNode::NoTree()
{
    static const ParseTree none;
    return none;
}

const OwnParse& DagNode::NoParse()
{
    static const OwnParse none(nullptr);
    return none;
}

void DagNode::SetParse(ParseD&& parse, ParsePool* pool)
{
    OwnParse& mine = own.Make(pool);
    mine.tokens.assign(std::make_move_iterator(parse.tokens.begin()), std::make_move_iterator(parse.tokens.end()));
    mine.ranges.assign(std::make_move_iterator(parse.ranges.begin()), std::make_move_iterator(parse.ranges.end()));
    mine.tree = TakeTree(std::move(parse));
    shape.reset();
}

void DagNode::ClearParse()
{
    shape.reset();
    own.Reset();
}

OwnParse& OwnParseHandle::Make(ParsePool* pool)
{
    if (m_parse && m_parse->pool == pool)
        return *m_parse;
    Reset();
    void* block = pool ? pool->Allocate(sizeof(OwnParse)) : ::operator new(sizeof(OwnParse));
    m_parse = new (block) OwnParse(pool);
    return *m_parse;
}

void OwnParseHandle::Reset()
{
    if (!m_parse)
        return;
    ParsePool* pool = m_parse->pool;
    m_parse->~OwnParse();
    if (pool)
        pool->Release(m_parse, sizeof(OwnParse));
    else
        ::operator delete(m_parse);
    m_parse = nullptr;
}

DagNode::DagNode(ProtoDagNode&& proto, int nodeIndex) : cell(proto.cell), index(nodeIndex) {}

// ---- The graph's names and cells ----

int32_t DashEvalLoop::InternSheet(const std::string& sheet)
{
    std::lock_guard<std::mutex> lock(m_sheetMutex);
    auto it = m_sheetIds.find(sheet);
    if (it != m_sheetIds.end())
        return it->second;
    const int32_t id = static_cast<int32_t>(m_sheetNames.size());
    m_sheetNames.push_back(sheet);
    m_sheetIds.emplace(sheet, id);
    return id;
}

int32_t DashEvalLoop::FindSheet(const std::string& sheet) const
{
    std::lock_guard<std::mutex> lock(m_sheetMutex);
    auto it = m_sheetIds.find(sheet);
    return it == m_sheetIds.end() ? -1 : it->second;
}

std::string DashEvalLoop::SheetName(int32_t sheet) const
{
    std::lock_guard<std::mutex> lock(m_sheetMutex);
    return sheet >= 0 && static_cast<size_t>(sheet) < m_sheetNames.size() ? m_sheetNames[static_cast<size_t>(sheet)]
                                                                           : std::string();
}

GraphKey DashEvalLoop::ToGraphKey(const std::string& sheet, long column, long row)
{
    return GraphKey{InternSheet(sheet), column, row};
}

CellKey DashEvalLoop::ToCellKey(const GraphKey& key) const
{
    return CellKey{SheetName(key.sheet), static_cast<long>(key.column), static_cast<long>(key.row)};
}

Blocks::TileCache& DashEvalLoop::Tiles() const
{
    if (tiles)
        return *tiles;
    if (Blocks::TileCache* registry = Blocks::TCACHE())
        return *registry;
    // Before a registry exists every sheet is unknown, as to an empty store.
    static Blocks::TileCache empty;
    return empty;
}

const std::string& DashEvalLoop::CachedSheetName(int32_t sheet) const
{
    // Each thread keeps the last name it read: the cells are read on the
    // thread a run is on, and evaluators may ask for a node's cell from
    // another. The deque keeps each name where it was put, so the pointer
    // stays good after the lock; a sheet not interned yet is not kept.
    struct LastRead {
        uint64_t loop = 0;
        int32_t sheet = -1;
        const std::string* name = nullptr;
    };
    thread_local LastRead last;
    if (last.loop == m_loopId && last.sheet == sheet && last.name)
        return *last.name;
    static const std::string none;
    std::lock_guard<std::mutex> lock(m_sheetMutex);
    if (sheet < 0 || static_cast<size_t>(sheet) >= m_sheetNames.size())
        return none;
    last = {m_loopId, sheet, &m_sheetNames[static_cast<size_t>(sheet)]};
    return *last.name;
}

const char* DashEvalLoop::CellChars(const GraphKey& key)
{
    if (m_walkRow.columns && key.row == m_walkRow.row && key.sheet == m_walkRow.sheet) {
        const std::vector<long>& columns = *m_walkRow.columns;
        const auto at = std::lower_bound(columns.begin(), columns.end(), static_cast<long>(key.column));
        if (at != columns.end() && *at == key.column)
            return (*m_walkRow.texts)[static_cast<size_t>(at - columns.begin())].c_str();
    }
    if (m_walkTile.on && key.column >= 0 && key.row >= 0) {
        WalkTile& last = m_walkTile;
        if (!last.tile || last.sheet != key.sheet || key.column / last.width != last.column ||
            key.row / last.height != last.row) {
            // Only a tile that exists is kept: a missing one (or sheet) is
            // answered by the store, as is every cell outside a walk.
            last.tile = nullptr;
            Blocks::TileCache& store = Tiles();
            const Blocks::TileCache::SheetRef data = store.GetSheetData(CachedSheetName(key.sheet));
            if (data) {
                last.sheet = key.sheet;
                last.width = data->TileWidth;
                last.height = data->TileHeight;
                last.column = key.column / last.width;
                last.row = key.row / last.height;
                last.tile = store.LoadTile(*data, last.column, last.row, false);
            }
        }
        if (Blocks::TileData* tile = last.tile) {
            std::lock_guard<std::mutex> lock(tile->Mutex);
            return tile->Cell(static_cast<size_t>(key.row % last.height), static_cast<size_t>(key.column % last.width))
                .c_str();
        }
    }
    return Tiles().GetCellChars(CachedSheetName(key.sheet), key.column, key.row);
}

void DashEvalLoop::GetCell(const std::string& sheet, long column, long row, CellData& out)
{
    out.FromCellString(Tiles().GetCellChars(sheet, column, row));
}

bool DashEvalLoop::CellIsEmpty(const std::string& sheet, long column, long row)
{
    for (const char* p = Tiles().GetCellChars(sheet, column, row); p && *p; ++p)
        if (*p != 0x13)
            return false;
    return true;
}

// ---- What the evaluator reads ----

bool DashEvalLoop::NodeCell(int node, std::string& sheet, int64_t& column, int64_t& row) const
{
    if (node < 0 || static_cast<size_t>(node) >= nodes.size())
        return false;
    const GraphKey& key = nodes[static_cast<size_t>(node)].cell;
    const std::string& name = CachedSheetName(key.sheet);
    if (sheet != name)
        sheet = name;
    column = key.column;
    row = key.row;
    return true;
}

std::optional<std::span<const int>> DashEvalLoop::ParseLinks(int formulaNode, int token) const
{
    // A negative node or token turns into a huge size: one test each.
    if (static_cast<size_t>(static_cast<unsigned>(formulaNode)) >= nodes.size())
        return std::nullopt;
    const TokenLinks& links = nodes[static_cast<size_t>(formulaNode)].parseLinks;
    if (static_cast<size_t>(static_cast<unsigned>(token)) >= links.size())
        return std::nullopt;
    return links[static_cast<size_t>(token)];
}

const CellResult* DashEvalLoop::Cell(int node) const
{
    if (IsSlot(node)) {
        const size_t place = static_cast<size_t>(node - kSlotBase);
        if (place >= m_slots.size())
            return nullptr;
        const ValueSlot& slot = m_slots[place];
        return slot.node >= 0 ? &nodes[static_cast<size_t>(slot.node)].result : &slot.result;
    }
    return node >= 0 && static_cast<size_t>(node) < nodes.size() ? &nodes[static_cast<size_t>(node)].result
                                                                  : nullptr;
}

const GraphKey& DashEvalLoop::LinkedKey(int link) const
{
    return IsSlot(link) ? m_slots[static_cast<size_t>(link - kSlotBase)].cell : nodes[static_cast<size_t>(link)].cell;
}

} // namespace DASHEVAL
