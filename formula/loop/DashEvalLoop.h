// The recalculation graph: one graph of every worksheet formula. It remembers
// what each formula cell refers to (the dependency map, which lives from run
// to run), crawls the formulas of changed cells into nodes, evaluates each
// reached cell once in dependency order and writes the results back through
// the tile store.
//
// Lock order: runMutex, then the tile store's locks, then mapLock, then the
// queue's own mutex. The tile store calls AddToEval, AddDepToEval and
// RemoveFromCoordMap while it holds its locks, so those never take runMutex:
// they queue, and the next run takes the queue in.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEval.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParseD.h"
#include "formula/parse/ParsePool.h"

class ByteStream;

namespace Blocks {
class TileCache;
struct TileData;
}

namespace DASHEVAL {

// (sheet, column, row), 0-based; -1 in the column or row stands for every
// column or row, so (S, c, -1) is a whole column and (S, -1, -1) a sheet.
using CellKey = std::tuple<std::string, long, long>;

// (rotl17(column) ^ row ^ rotl17(hash of the sheet)) mod 4294967291.
struct CellKeyHash {
    size_t operator()(const CellKey& key) const;
};

// The value (part 0) and formula (part 1, trailing white space removed) of
// one cell string; `part` counts the separators met, at most 2.
struct CellData {
    std::string value;
    std::string formula;
    int part = 0;

    void FromCellString(const char* text);
    void Clear();
    bool Empty() const { return value.empty() && formula.empty(); }
    bool IsFormula() const { return !formula.empty(); }
};

// The result of a cell that holds value and no formula: a number, an error
// text, a text, or a blank when value is empty.
void PlainCellResult(const std::string& value, CellResult& out);

// True when the value of a formula text follows only the values of the
// single cells it names: plain references (sheet-qualified or not), numbers,
// operators and parentheses, and no function, name, range, text or error.
// Moving such a formula together with the cells it reads keeps its value.
bool FormulaReadsOnlyCellValues(std::string_view formula);

// "Sheet!B7"; column -1 prints no letters and row -1 prints 0.
std::string LogA1(const CellKey& key);
// Sheet (bytes, unsigned), then row, then column: row by row, left to right.
bool CoordCompare(const CellKey& a, const CellKey& b);

// A key with its sheet interned by the graph: what every map of the graph
// holds, so a million entries do not carry a million sheet texts.
struct GraphKey {
    int32_t sheet = -1;
    int64_t column = -1;
    int64_t row = -1;
    bool operator==(const GraphKey&) const = default;
    bool IsCell() const { return column >= 0 && row >= 0; }
};

struct GraphKeyHash {
    size_t operator()(const GraphKey& key) const;
};

// Backward-shift erasing from a linear-probing table: after a gap, the
// occupied slot at next, whose hash puts it at home, moves back into the gap
// unless home lies (cyclically) after the gap and up to next.
inline bool StaysInRun(size_t gap, size_t next, size_t home)
{
    return gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
}

// An insertion-ordered set that scans while small and adds a hash index once
// it grows, so a cell read by 100k formulas is not a quadratic list. One
// element, by far the commonest (a cell read by one formula, a formula
// reading one cell), is held inline: a crawl of a million formulas then makes
// no list for it. The index is one flat table of positions in the list (open
// addressing), so a cell read by a million formulas costs no allocation per
// reader.
template <class T, class Hash>
class SmallSet {
public:
    SmallSet() = default;
    // A moved-from set is empty.
    SmallSet(SmallSet&& other) noexcept { *this = std::move(other); }
    SmallSet& operator=(SmallSet&& other) noexcept
    {
        if (this != &other) {
            m_one = std::move(other.m_one);
            m_single = std::exchange(other.m_single, false);
            m_slotCount = std::exchange(other.m_slotCount, 0u);
            m_many = std::move(other.m_many);
        }
        return *this;
    }

    bool Insert(const T& value);
    bool Erase(const T& value);
    bool Contains(const T& value) const;
    template <class Pred> void EraseIf(Pred pred);
    // Replaces each element e by move(e) in place, keeping the order; move
    // must not make two elements equal.
    template <class Move> void Remap(Move move);
    std::span<const T> Items() const
    {
        if (m_single)
            return std::span<const T>(&m_one, 1);
        return m_many ? std::span<const T>(m_many->items.data(), m_many->items.size()) : std::span<const T>();
    }
    size_t size() const { return m_single ? 1 : m_many ? m_many->items.size() : 0; }
    bool empty() const { return size() == 0; }
    void clear();

private:
    static constexpr size_t kIndexFrom = 16;
    long Find(const T& value) const;
    // The index: m_slotCount slots (a power of two, at most half full), each
    // the low 32 bits of its element's mixed hash above the element's list
    // position + 1, or 0 when free. A probe compares hashes first, so a miss
    // in a million-element set reads the table, not the elements.
    // Sixteen cells down a column share one run of slots: a range, or a
    // column of formulas reading one cell, is then indexed and looked up in
    // order rather than a cache line per element.
    static uint32_t HashOf(const T& value)
    {
        constexpr int kRunBits = 4;
        uint64_t h = 0;
        uint64_t within = 0;
        if constexpr (std::is_same_v<T, GraphKey>) {
            h = static_cast<uint64_t>(Hash()(GraphKey{value.sheet, value.column, value.row >> kRunBits}));
            within = static_cast<uint64_t>(value.row);
        } else {
            h = static_cast<uint64_t>(Hash()(value));
        }
        // Both rounds of the mix: with one, the runs of a million readers
        // made one after the other crowd into a few long clusters and a
        // new reader probes a hundred slots before it finds a free one.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return static_cast<uint32_t>((h << kRunBits) | (within & ((1u << kRunBits) - 1)));
    }
    static uint64_t SlotValue(uint32_t hash, size_t position)
    {
        return (static_cast<uint64_t>(hash) << 32) | static_cast<uint64_t>(position + 1);
    }
    static uint32_t SlotHash(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
    static size_t SlotPosition(uint64_t slot) { return static_cast<size_t>(static_cast<uint32_t>(slot)) - 1; }
    size_t SlotOf(const T& value) const; // of an indexed element
    void IndexAdd(size_t position);
    void IndexRemove(size_t slot);
    void Reindex();
    // Two or more elements, and their index: apart from the set, so that
    // the commonest set (one element) is small, and a million of them are
    // a million times that size of fresh memory.
    struct Many {
        std::vector<T> items;
        std::unique_ptr<uint64_t[]> slots;
    };
    std::vector<T>& Made()
    {
        if (!m_many)
            m_many = std::make_unique<Many>();
        return m_many->items;
    }
    T m_one{};
    bool m_single = false; // the one element is m_one and the list is empty
    uint32_t m_slotCount = 0; // 0: no index
    std::unique_ptr<Many> m_many;
};

// ---- SmallSet ----

template <class T, class Hash> inline long SmallSet<T, Hash>::Find(const T& value) const
{
    if (m_single)
        return m_one == value ? 0 : -1;
    if (!m_many)
        return -1;
    const std::vector<T>& items = m_many->items;
    if (m_slotCount) {
        const uint64_t* slots = m_many->slots.get();
        const uint32_t hash = HashOf(value);
        const size_t mask = m_slotCount - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = slots[i];
            if (slot == 0)
                return -1;
            if (SlotHash(slot) == hash && items[SlotPosition(slot)] == value)
                return static_cast<long>(SlotPosition(slot));
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == value)
            return static_cast<long>(i);
    return -1;
}

template <class T, class Hash> size_t SmallSet<T, Hash>::SlotOf(const T& value) const
{
    const std::vector<T>& items = m_many->items;
    const uint64_t* slots = m_many->slots.get();
    const uint32_t hash = HashOf(value);
    const size_t mask = m_slotCount - 1;
    size_t i = hash & mask;
    while (!(SlotHash(slots[i]) == hash && items[SlotPosition(slots[i])] == value))
        i = (i + 1) & mask;
    return i;
}

template <class T, class Hash> void SmallSet<T, Hash>::IndexAdd(size_t position)
{
    const std::vector<T>& items = m_many->items;
    if ((items.size() + 1) * 2 > m_slotCount) {
        Reindex(); // items already holds the new element
        return;
    }
    uint64_t* slots = m_many->slots.get();
    const uint32_t hash = HashOf(items[position]);
    const size_t mask = m_slotCount - 1;
    size_t i = hash & mask;
    while (slots[i] != 0)
        i = (i + 1) & mask;
    slots[i] = SlotValue(hash, position);
}

template <class T, class Hash> void SmallSet<T, Hash>::IndexRemove(size_t gap)
{
    uint64_t* slots = m_many->slots.get();
    const size_t mask = m_slotCount - 1;
    for (size_t next = (gap + 1) & mask; slots[next] != 0; next = (next + 1) & mask) {
        if (StaysInRun(gap, next, SlotHash(slots[next]) & mask))
            continue;
        slots[gap] = slots[next];
        gap = next;
    }
    slots[gap] = 0;
}

template <class T, class Hash> void SmallSet<T, Hash>::Reindex()
{
    if (size() <= kIndexFrom) {
        if (m_many)
            m_many->slots.reset();
        m_slotCount = 0;
        return;
    }
    const std::vector<T>& items = m_many->items;
    std::unique_ptr<uint64_t[]>& slots = m_many->slots;
    uint32_t count = 32;
    while (count < items.size() * 2 + 2)
        count *= 2;
    if (count != m_slotCount) {
        // Left unwritten until advised.
        slots.reset(new uint64_t[count]);
        if (count * sizeof(uint64_t) >= kHugePagesFrom)
            AdviseHugePages(slots.get(), count * sizeof(uint64_t));
        m_slotCount = count;
    }
    std::fill(slots.get(), slots.get() + count, uint64_t{0});
    const size_t mask = m_slotCount - 1;
    for (size_t position = 0; position < items.size(); ++position) {
        const uint32_t hash = HashOf(items[position]);
        size_t i = hash & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = SlotValue(hash, position);
    }
}

template <class T, class Hash> inline bool SmallSet<T, Hash>::Contains(const T& value) const { return Find(value) >= 0; }

template <class T, class Hash> inline bool SmallSet<T, Hash>::Insert(const T& value)
{
    if (Find(value) >= 0)
        return false;
    if (empty()) {
        // An index left by elements erased would miss the one element
        // once a second joins it.
        clear();
        m_one = value;
        m_single = true;
        return true;
    }
    std::vector<T>& items = Made();
    if (m_single) {
        items.reserve(2);
        items.push_back(m_one);
        m_single = false;
    }
    items.push_back(value);
    if (m_slotCount)
        IndexAdd(items.size() - 1);
    else if (items.size() > kIndexFrom)
        Reindex();
    return true;
}

template <class T, class Hash> inline bool SmallSet<T, Hash>::Erase(const T& value)
{
    const long at = Find(value);
    if (at < 0)
        return false;
    if (m_single) {
        m_single = false;
        return true;
    }
    const size_t i = static_cast<size_t>(at);
    std::vector<T>& items = m_many->items;
    if (m_slotCount) {
        IndexRemove(SlotOf(value));
        if (i + 1 != items.size()) {
            uint64_t& moved = m_many->slots[SlotOf(items.back())];
            moved = SlotValue(SlotHash(moved), i);
        }
    }
    if (i + 1 != items.size())
        items[i] = std::move(items.back());
    items.pop_back();
    return true;
}

template <class T, class Hash> template <class Pred> void SmallSet<T, Hash>::EraseIf(Pred pred)
{
    if (m_single) {
        if (pred(m_one))
            m_single = false;
        return;
    }
    if (!m_many)
        return;
    std::vector<T>& items = m_many->items;
    const size_t before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(), pred), items.end());
    if (m_slotCount && items.size() != before)
        Reindex();
}

template <class T, class Hash> template <class Move> void SmallSet<T, Hash>::Remap(Move move)
{
    if (m_single) {
        m_one = move(m_one);
        return;
    }
    if (!m_many)
        return;
    bool changed = false;
    for (T& item : m_many->items) {
        const T moved = move(item);
        if (!(moved == item)) {
            item = moved;
            changed = true;
        }
    }
    if (changed && m_slotCount)
        Reindex();
}

template <class T, class Hash> inline void SmallSet<T, Hash>::clear()
{
    m_single = false;
    if (m_many) {
        m_many->items.clear(); // its room kept for the elements to come
        m_many->slots.reset();
    }
    m_slotCount = 0;
}

using KeySet = SmallSet<GraphKey, GraphKeyHash>;

// A map from key to a non-negative int held in one flat array (open
// addressing, linear probing): no allocation per entry, and a look-up
// touches one or two cache lines. What GraphKeyMap keeps its pages in.
class FlatKeyMap {
public:
    // The value of key, or -1 when it has none.
    int Find(const GraphKey& key) const;
    // The value of key, found or added (added set, the value 0 until the
    // caller sets it) with one probe; valid until the map next changes.
    int& FindOrAdd(const GraphKey& key, bool& added);
    // Drops key and its value; true when it was there.
    bool Erase(const GraphKey& key);
    template <class F> void ForEach(F f) const
    {
        for (const Slot& slot : m_slots)
            if (slot.value >= 0)
                f(slot.key, slot.value);
    }
    // Forgets every entry; a table that was mostly empty gives its memory
    // back, so one huge run does not make every later clear slow.
    void Clear();
    void Reserve(size_t entries);
    size_t Size() const { return m_size; }

private:
    struct Slot {
        GraphKey key;
        int value = -1; // -1: free
    };
    size_t SlotOf(const GraphKey& key) const;
    void Grow(size_t capacity);
    std::vector<Slot> m_slots; // size 0 or a power of two
    size_t m_size = 0;
};

// A map from key to a non-negative int, in pages of 64 rows of one column of
// one sheet: the pages are found through a FlatKeyMap, and a page holds its
// rows' values side by side. A column of a million formulas then costs four
// bytes a cell and a look-up of its page every 64 rows, where a table of one
// slot per key would cost a cache miss per cell and grow by copying every
// entry. A whole row or column (row -1) lies in the page of rows -64 to -1.
class GraphKeyMap {
public:
    // The value of key, or -1 when it has none.
    int Find(const GraphKey& key) const;
    bool Contains(const GraphKey& key) const { return Find(key) >= 0; }
    // Adds key with value unless key is there already (its value stays);
    // true when added. value must not be negative.
    bool Insert(const GraphKey& key, int value);
    // Adds key or replaces its value.
    void Set(const GraphKey& key, int value);
    // The value of key, found or added (added set, the value 0 until the
    // caller sets it); valid until the map next changes.
    int& FindOrAdd(const GraphKey& key, bool& added);
    // Drops key and its value; true when it was there.
    bool Erase(const GraphKey& key);
    // Calls f(key, value) for every entry, in no particular order; f must
    // not change the map.
    template <class F> void ForEach(F f) const
    {
        m_pages.ForEach([&](const GraphKey& page, int at) {
            const int* values = m_values.data() + static_cast<size_t>(at) * kPageRows;
            for (size_t k = 0; k < kPageRows; ++k)
                if (values[k] >= 0)
                    f(GraphKey{page.sheet, page.column, page.row * static_cast<int64_t>(kPageRows) +
                                                            static_cast<int64_t>(k)},
                      values[k]);
        });
    }
    // Forgets every entry; a map that was mostly empty gives its memory
    // back, so one huge run does not make every later clear slow.
    void Clear();
    // Room for entries keys of dense columns without growing.
    void Reserve(size_t entries);
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

private:
    static constexpr int kPageBits = 6;
    static constexpr size_t kPageRows = size_t(1) << kPageBits;
    static GraphKey PageKey(const GraphKey& key) { return GraphKey{key.sheet, key.column, key.row >> kPageBits}; }
    static size_t InPage(const GraphKey& key) { return static_cast<size_t>(key.row) & (kPageRows - 1); }
    // The page of key, made when missing; changes the last page noted.
    size_t PageFor(const GraphKey& key);
    FlatKeyMap m_pages; // page key -> page number
    std::vector<int> m_values; // kPageRows per page, -1 free
    std::vector<uint32_t> m_pageCounts; // entries per page
    std::vector<int> m_freePages;
    size_t m_size = 0;
    // The page the last change went to: a walk down a column finds it again
    // without a look-up. Never read by Find, which may run beside Find on
    // other threads.
    GraphKey m_lastPage{-1, -1, -1};
    int m_lastPageAt = -1;
};

// A map from key to V: the keys in one flat GraphKeyMap, the values in blocks
// that never move (each twice the one before), so a value keeps its address
// until its own key is erased and a million entries cost no allocation each.
// An erased value is emptied at once and its place used again. A large
// block's values are made as their places are taken, its pages backed on a
// thread of their own meanwhile (see PagesAhead), so the system's zeroing of
// a million entries' memory runs beside the crawl that fills them.
template <class V> class GraphKeyTable {
public:
    V* Find(const GraphKey& key)
    {
        const int at = m_index.Find(key);
        return at < 0 ? nullptr : &Value(static_cast<size_t>(at));
    }
    const V* Find(const GraphKey& key) const
    {
        const int at = m_index.Find(key);
        return at < 0 ? nullptr : &Value(static_cast<size_t>(at));
    }
    bool Contains(const GraphKey& key) const { return m_index.Contains(key); }
    // The value of key, made empty when it had none; made says which.
    V& FindOrMake(const GraphKey& key, bool* made = nullptr)
    {
        bool added = false;
        int& at = m_index.FindOrAdd(key, added);
        if (added)
            at = TakePlace();
        if (made)
            *made = added;
        return Value(static_cast<size_t>(at));
    }
    bool Erase(const GraphKey& key)
    {
        const int at = m_index.Find(key);
        if (at < 0)
            return false;
        m_index.Erase(key);
        Value(static_cast<size_t>(at)) = V{};
        m_free.push_back(at);
        return true;
    }
    size_t Size() const { return m_index.Size(); }
    bool Empty() const { return m_index.Empty(); }
    void Clear()
    {
        m_index.Clear();
        if (m_ahead)
            m_ahead->Wait();
        m_blocks.clear();
        m_free.clear();
        m_used = 0;
    }
    // Calls f(key, value) for every entry, in no particular order; f may
    // change values but not add or erase entries.
    template <class F> void ForEach(F f)
    {
        m_index.ForEach([&](const GraphKey& key, int at) { f(key, Value(static_cast<size_t>(at))); });
    }
    template <class F> void ForEach(F f) const
    {
        m_index.ForEach([&](const GraphKey& key, int at) { f(key, std::as_const(Value(static_cast<size_t>(at)))); });
    }
    // Moves every key through move, the values staying where they are; move
    // must keep distinct keys distinct.
    template <class Move> void Rekey(Move move)
    {
        std::vector<std::pair<GraphKey, int>> entries;
        bool moved = false;
        entries.reserve(m_index.Size());
        m_index.ForEach([&](const GraphKey& key, int at) {
            const GraphKey to = move(key);
            moved = moved || !(to == key);
            entries.emplace_back(to, at);
        });
        if (!moved)
            return;
        m_index.Clear();
        m_index.Reserve(entries.size());
        for (const auto& [key, at] : entries)
            m_index.Insert(key, at);
    }

private:
    static constexpr size_t kFirstBits = 6; // the first block holds 64 values
    static size_t BlockOf(size_t at) { return static_cast<size_t>(std::bit_width(at + (size_t(1) << kFirstBits))) - kFirstBits - 1; }
    static size_t BlockStart(size_t block) { return ((size_t(1) << block) - 1) << kFirstBits; }
    V& Value(size_t at) { return m_blocks[BlockOf(at)][at - BlockStart(BlockOf(at))]; }
    const V& Value(size_t at) const { return m_blocks[BlockOf(at)][at - BlockStart(BlockOf(at))]; }
    int TakePlace()
    {
        if (!m_free.empty()) {
            const int at = m_free.back();
            m_free.pop_back();
            return at;
        }
        const size_t at = m_used++;
        if (BlockOf(at) == m_blocks.size()) {
            const size_t size = size_t(1) << (kFirstBits + m_blocks.size());
            std::vector<V>& block = m_blocks.emplace_back();
            block.reserve(size);
            AdviseHugePages(block.data(), size * sizeof(V));
            if (size * sizeof(V) >= kHugePagesFrom) {
                if (!m_ahead)
                    m_ahead = std::make_unique<PagesAhead>();
                m_ahead->Start(block.data(), size * sizeof(V));
            }
        }
        // Places are taken in order, so the block's next value is at's.
        m_blocks.back().emplace_back();
        return static_cast<int>(at);
    }
    GraphKeyMap m_index; // key -> place of its value
    // Each reserved at its size once and filled up to the places taken,
    // never moved.
    std::vector<std::vector<V>> m_blocks;
    std::vector<int> m_free;
    size_t m_used = 0;
    // Declared last, so gone first: a block being backed stays allocated
    // until the backing ended.
    std::unique_ptr<PagesAhead> m_ahead;
};

// A cell reached by the crawl before it becomes a node.
struct ProtoDagNode {
    GraphKey cell;
    int parent = -1;  // node whose formula refers to the cell; 0 the root
    int token = -1;   // the referring token of the parent's parse
    bool expanded = false; // from a whole-row or whole-column reference
    bool slot = false;     // a value slot of a block read whole: node is its link
    int node = -1;    // the cell's node, once the crawl made or found it

    ProtoDagNode() = default;
    ProtoDagNode(GraphKey key, int parentNode, int tokenIndex, bool fromExpansion)
        : cell(key), parent(parentNode), token(tokenIndex), expanded(fromExpansion) {}
};

// The nodes each token of a formula links to, in one list: the tokens'
// starts, then the links token after token. A formula of a few tokens and
// links (=A1+1, =A1*2) keeps the list inside the node, so making its links
// allocates nothing; a longer one takes one allocation however many tokens
// refer to cells.
class TokenLinks {
public:
    TokenLinks() = default;
    TokenLinks(const TokenLinks& other);
    TokenLinks(TokenLinks&& other) noexcept;
    TokenLinks& operator=(const TokenLinks& other);
    TokenLinks& operator=(TokenLinks&& other) noexcept;
    ~TokenLinks() { Release(); }

    // Tokens count.
    size_t size() const { return m_tokens; }
    bool empty() const { return m_tokens == 0; }
    std::span<const int> operator[](size_t token) const { return {Ints() + Start(token), Start(token + 1) - Start(token)}; }
    std::span<int> operator[](size_t token) { return {Ints() + Start(token), Start(token + 1) - Start(token)}; }
    // tokens tokens without links.
    void Reset(size_t tokens);
    // tokens tokens, token t linked to node[k] for every k with token[k] == t,
    // in the order given; entries naming no token of the formula are left out.
    template <class Links> void Assign(size_t tokens, size_t count, Links link)
    {
        Reset(tokens);
        size_t total = 0;
        for (size_t k = 0; k < count; ++k)
            total += link(k).first < tokens;
        if (total == 0)
            return;
        Resize(tokens + 1 + total);
        int* data = Ints();
        std::fill(data, data + m_size, 0);
        for (size_t k = 0; k < count; ++k)
            if (const auto [token, node] = link(k); token < tokens)
                ++data[token + 1];
        // Entry t + 1 counted token t's links; it becomes the token's start
        // and, moved on as each link goes in, the next token's.
        size_t at = tokens + 1;
        for (size_t t = 0; t < tokens; ++t) {
            const size_t links = static_cast<size_t>(data[t + 1]);
            data[t + 1] = static_cast<int>(at);
            at += links;
        }
        for (size_t k = 0; k < count; ++k)
            if (const auto [token, node] = link(k); token < tokens)
                data[static_cast<size_t>(data[token + 1]++)] = node;
        data[0] = static_cast<int>(tokens + 1);
    }
    // Keeps the first count links of token.
    void Shrink(size_t token, size_t count);
    void clear()
    {
        m_size = 0;
        m_tokens = 0;
    }
    // Every token's links as a list of its own (the stored form).
    std::vector<std::vector<int>> Lists() const;
    void FromLists(const std::vector<std::vector<int>>& lists);
    // The whole list: starts, then links; empty without links.
    std::span<const int> Data() const { return {Ints(), m_size}; }
    // Every token's links one after the other, in token order.
    std::span<const int> All() const
    {
        return m_size == 0 ? std::span<const int>() : std::span<const int>(Ints() + m_ints[0], m_size - m_ints[0]);
    }

    class Iterator {
    public:
        Iterator(const TokenLinks& links, size_t token) : m_links(links), m_token(token) {}
        std::span<const int> operator*() const { return m_links[m_token]; }
        Iterator& operator++()
        {
            ++m_token;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_token != other.m_token; }

    private:
        const TokenLinks& m_links;
        size_t m_token;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_tokens); }

private:
    // Ints kept in the node itself: three tokens and a link take five.
    static constexpr uint32_t kInline = 5;
    bool OnHeap() const { return m_ints != m_inline; }
    const int* Ints() const { return m_ints; }
    int* Ints() { return m_ints; }
    // Without links no list is kept: every token starts and ends at 0.
    size_t Start(size_t token) const { return m_size == 0 ? 0 : static_cast<size_t>(m_ints[token]); }
    // size ints in use, the first min(size, old size) kept.
    void Resize(size_t size);
    void Release();

    // m_inline, or the heap's ints once more are needed.
    int* m_ints = m_inline;
    int m_inline[kInline];
    uint32_t m_size = 0;
    uint32_t m_capacity = kInline;
    uint32_t m_tokens = 0;
};

// The parse that the formulas of one kept shape on one worksheet have in
// common: their tree with references pointed at sheets, and the shape's
// probe texts and references, their sheets filled in. A node of such a
// formula keeps no texts or references of its own; they are its formula's
// runs of digits put into these (DashEvalLoop::Materialize).
struct NodeShape;

// The tree, texts and references of a formula parsed on its own (not of a
// kept shape), held apart from its node: most nodes of a large sheet are of a
// kept shape or hold no formula and need none, and every byte of a node is a
// million bytes of fresh memory for a million formulas. Carved from the
// graph's pool when given one.
struct OwnParse {
    ParsePool* pool = nullptr; // where this and its lists came from; null: the heap
    std::shared_ptr<const ParseTree> tree;
    TokenList tokens;
    RangeList ranges;

    explicit OwnParse(ParsePool* from)
        : pool(from), tokens(ParsePoolAllocator<std::string>(from)), ranges(ParsePoolAllocator<Blocks::Coordinate>(from))
    {
    }
};

// A node's OwnParse, or none: one pointer in the node.
class OwnParseHandle {
public:
    OwnParseHandle() = default;
    OwnParseHandle(OwnParseHandle&& other) noexcept : m_parse(std::exchange(other.m_parse, nullptr)) {}
    OwnParseHandle& operator=(OwnParseHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_parse = std::exchange(other.m_parse, nullptr);
        }
        return *this;
    }
    ~OwnParseHandle() { Reset(); }

    OwnParse* get() const { return m_parse; }
    explicit operator bool() const { return m_parse != nullptr; }
    // The parse, made empty when there is none or when it came from another
    // pool than pool.
    OwnParse& Make(ParsePool* pool);
    void Reset();

private:
    OwnParse* m_parse = nullptr;
};

// One cell of a run: its parse, its texts, the links of each token to the
// nodes it refers to, the crawl's bookkeeping and its last result.
class DagNode {
public:
    // The parse of formula: the shape's for a formula of a kept shape (a
    // filled column of "=A1*2" shares one), else its own. Neither for a cell
    // without formula; read the parse through Parse() and its tree through
    // Tree().
    std::shared_ptr<const NodeShape> shape;
    OwnParseHandle own;
    std::string formula;
    std::string value;
    GraphKey cell;
    // Ordered so that no field leaves a gap: a million nodes are a million
    // times their size of fresh memory.
    int index = 0;
    int refCount = 1;
    TokenLinks parseLinks;
    bool cyclic = false;
    bool dfLink = false;
    bool parsed = false;       // parse holds formula's parse
    bool wholeLines = false;   // reads whole rows or columns
    bool linksOrdered = false; // each token's links in reading order
    bool readsSlots = false;   // some links are value slots (see ValueSlot)
    CellResult result; // kind -1 until evaluated

    explicit DagNode(GraphKey key);
    DagNode(ProtoDagNode&& proto, int nodeIndex);
    DagNode(DagNode&&) noexcept = default;
    DagNode& operator=(DagNode&&) noexcept = default;

    // The node's parse as one read-only whole.
    struct ParseView {
        const TokenList& tokens;
        const std::vector<int>& kinds;
        const std::vector<std::vector<int>>& children;
        const std::vector<int>& parents;
        const std::vector<int>& reserved;
        const RangeList& ranges;
    };
    // For a node of a shared shape the texts and references are the shape's
    // probe's: its tree and count of tokens are the node's, its digits not
    // (the graph's NodeParse gives the node's own).
    ParseView Parse() const;
    size_t TokenCount() const { return Parse().tokens.size(); }
    // The tree of the node's parse; null without formula.
    const std::shared_ptr<const ParseTree>& Tree() const;
    // The texts and references of the node's own parse; empty for a node of
    // a kept shape or without formula.
    const TokenList& Tokens() const { return own ? own.get()->tokens : NoParse().tokens; }
    const RangeList& Ranges() const { return own ? own.get()->ranges : NoParse().ranges; }
    // Takes parse as the node's, with a tree of its own, its lists from pool.
    void SetParse(ParseD&& parse, ParsePool* pool);
    void ClearParse();
    static const ParseTree& NoTree();
    static const OwnParse& NoParse();

    int ResultKind() const { return result.kind; }
    bool HasResult() const { return result.kind != -1; }
    void ClearResult() { result = CellResult{}; }
};

// The graph's nodes in chunks of fixed capacity: appending never moves the
// nodes of a full chunk, so a crawl of a million formulas does not copy the
// nodes made before, and the first chunk grows like a vector so that a small
// graph stays small. Indexed by int like the vector it stands for.
class NodeList {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    DagNode& operator[](size_t i) { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    const DagNode& operator[](size_t i) const { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    DagNode& back() { return (*this)[m_size - 1]; }
    template <class... Args> DagNode& emplace_back(Args&&... args)
    {
        if (m_chunks.empty() || m_chunks.back().size() == kChunkSize) {
            if (m_chunks.size() == 1) {
                m_spare = MakeChunk();
                Ahead().Start(m_spare.data(), kChunkSize * sizeof(DagNode));
            }
            if (m_chunks.empty()) {
                m_chunks.emplace_back();
            } else {
                // The chunk backed while the one before filled (as far as
                // the backing got); the next one is backed while this one
                // fills.
                m_chunks.push_back(std::move(m_spare));
                m_spare = MakeChunk();
                Ahead().Start(m_spare.data(), kChunkSize * sizeof(DagNode));
            }
        }
        ++m_size;
        return m_chunks.back().emplace_back(std::forward<Args>(args)...);
    }
    void push_back(DagNode&& node) { emplace_back(std::move(node)); }
    void clear()
    {
        if (m_ahead)
            m_ahead->Wait();
        m_chunks.clear();
        std::vector<DagNode>().swap(m_spare);
        m_size = 0;
    }

private:
    static std::vector<DagNode> MakeChunk()
    {
        std::vector<DagNode> chunk;
        chunk.reserve(kChunkSize);
        AdviseHugePages(chunk.data(), kChunkSize * sizeof(DagNode));
        return chunk;
    }

    static constexpr size_t kChunkBits = 14;
    static constexpr size_t kChunkSize = size_t(1) << kChunkBits;
    static constexpr size_t kChunkMask = kChunkSize - 1;
    PagesAhead& Ahead()
    {
        if (!m_ahead)
            m_ahead = std::make_unique<PagesAhead>(); // a list moved from has none
        return *m_ahead;
    }

    std::vector<DagNode> m_spare;
    std::vector<std::vector<DagNode>> m_chunks;
    size_t m_size = 0;
    // Declared last, so gone first: the spare chunk is freed only once the
    // backing asked for it ended.
    std::unique_ptr<PagesAhead> m_ahead;
};

// Parses shared between formulas that differ only in the row numbers of
// their references and in numbers standing alone (copies of one formula down
// a column, =A1+1, =A1+2, ...): the first formula
// of a shape is parsed twice, once with a probe number in place of each
// number, and the shape is kept when the probe's parse with the formula's
// numbers put back equals the formula's own. A formula of a kept shape is
// then the probe's parse with its numbers put in and its references read
// again, which is what the parser gives for it; anything else is parsed.
class SharedParses {
public:
    explicit SharedParses(FormulaParser& parser) : m_parser(parser) {}
    // The last shape points into the table: a copy would point into another's.
    SharedParses(const SharedParses&) = delete;
    SharedParses& operator=(const SharedParses&) = delete;
    struct Shape;
    // What the parser gives for formula.
    ParseD Parse(const std::string& formula);
    // The same in parts: the texts and references of its tokens, and its
    // tree, shared with the formulas of its shape when it has one. kept, when
    // given, is set to that shape when the parts are its probe's with the
    // formula's digits put in (see Fill), else to null.
    void Parse(const std::string& formula, TokenList& tokens, RangeList& ranges,
               std::shared_ptr<const ParseTree>& tree, std::shared_ptr<const Shape>* kept = nullptr);
    void Clear();
    // Formulas given a shared parse so far.
    size_t SharedCount() const { return m_sharedCount; }

    // Whether formula is one of a kept shape whose parse is the shape's
    // probe's with the formula's digits put in, its references taking their
    // rows straight from those digits (see PutRuns); kept is then that
    // shape. Nothing is parsed or filled.
    bool MatchKept(const std::string& formula, std::shared_ptr<const Shape>& kept);
    // Per token of the shape: -1 when its text is the probe's for every
    // formula of the shape, the run that is its whole text, or -2.
    static std::vector<int32_t> TextRuns(const Shape& shape);
    // The runs of digits of formula, in text order, as the shapes read them.
    static void ReadRuns(std::string_view formula, std::vector<std::string_view>& runs);
    // Puts the runs of a formula that MatchKept took into the lists of its
    // shape's probe parse, as probe holds it (its references' sheets may be
    // filled in): into ranges the rows of the references, into tokens, when
    // given, the formula's texts. Whatever an earlier formula put in is
    // replaced.
    static void PutRuns(const Shape& shape, const std::vector<std::string_view>& runs, TokenList* tokens,
                        RangeList& ranges, std::span<const Blocks::Coordinate> probe);

private:
    struct Place {
        uint32_t token;
        uint32_t offset; // of the probe number in the token's text
        uint32_t run;
    };
    static constexpr uint32_t kNoRun = UINT32_MAX;
    struct RowReference {
        uint32_t token;
        uint32_t runs[2]; // the run of each corner's row, or kNoRun
    };
public:
    struct Shape {
        bool shared = false;
        // The probe's parse: texts and references, and the tree every
        // formula of the shape has.
        std::vector<std::string> probeTokens;
        std::vector<Blocks::Coordinate> probeRanges;
        std::shared_ptr<const ParseTree> tree;
        std::vector<Place> places; // token by token, later offsets first
        // References whose every number is the whole row of one corner
        // (A1, $B$7, C1:D9): the formula's rows go straight into the probe's
        // reference. Other references with numbers are read again.
        std::vector<RowReference> rowReferences;
        std::vector<uint32_t> references;
        // Runs outside references and numbers (in a name, a text, a
        // function, a decimal): a formula of the shape shares the parse only
        // with the same digits there.
        std::vector<std::pair<uint32_t, std::string>> literals;
    };

private:
    void ReadShape(const std::string& formula);
    // ReadShape's runs when the formula's shape is the kept shape met last
    // (a filled column's next formula): told by one pass over the formula
    // beside that shape's text, with no text made and no look-up.
    bool MatchesLastShape(const std::string& formula);
    // Fills row with the corner of each of a reference token's probe
    // numbers when each is the whole row of its corner; false otherwise.
    static bool ReadRowPlaces(std::string_view text, const std::vector<Place>& inToken,
                              const Blocks::Coordinate& probeRef, RowReference& row);
    bool MakeShape(const ParseD& real, Shape& shape);
    bool Fill(const Shape& shape, TokenList& tokens, RangeList& ranges) const;
    // Whether Fill takes the formula whose runs are m_runs, told without
    // filling: its literals are the shape's and its row numbers fit.
    bool Fits(const Shape& shape) const;

    FormulaParser& m_parser;
    // Held shared: the nodes of a kept shape hold it too.
    std::unordered_map<std::string, std::shared_ptr<Shape>> m_shapes;
    std::unordered_set<std::string> m_seenOnce; // shapes parsed once, not yet kept
    std::string m_shape;                  // of the formula being parsed
    // The kept shape found or made last, and its text (the table's own key);
    // null once the table is cleared.
    const std::string* m_lastKey = nullptr;
    std::shared_ptr<const Shape> m_lastShape;
    std::vector<std::string_view> m_runs; // its runs of digits, in text order
    size_t m_sharedCount = 0;
};

struct NodeShape {
    std::shared_ptr<const SharedParses::Shape> shape;
    std::shared_ptr<const ParseTree> tree;
    TokenList tokens;
    RangeList ranges;
    int32_t sheet = -1;
    std::string sheetName;
    bool dfLink = false; // reads a data sheet
    // Per token: -1 when its text is the probe's for every formula, the run
    // that is its whole text, or -2 when its text is put together.
    std::vector<int32_t> textRun;
};

inline const std::shared_ptr<const ParseTree>& DagNode::Tree() const
{
    if (shape)
        return shape->tree;
    return own ? own.get()->tree : NoParse().tree;
}

inline DagNode::ParseView DagNode::Parse() const
{
    const ParseTree* tree = Tree().get();
    const ParseTree& parsed = tree ? *tree : NoTree();
    if (shape)
        return ParseView{shape->tokens, parsed.kinds, parsed.children, parsed.parents, parsed.reserved, shape->ranges};
    return ParseView{Tokens(), parsed.kinds, parsed.children, parsed.parents, parsed.reserved, Ranges()};
}

// Lists a node of a shared shape is put into when its texts or references
// are read: kept from node to node, so that the next node of the same shape
// changes only its digits.
struct ShapeLists {
    TokenList tokens;
    RangeList ranges;
    std::shared_ptr<const NodeShape> of; // what they hold; null when unknown
    std::vector<std::string_view> runs;
};

class DashEvalLoop : public EvalGraphLink {
public:
    // The one graph of the process's worksheets, made on first use (its
    // evaluator and parser need tables of other libraries, which a graph
    // built during static initialisation could see unmade).
    static DashEvalLoop& ELoop();

    // Holds the nodes' texts and references. Declared first, so that it
    // outlives the evaluator and the nodes, which hold lists of it; shared
    // with the nodes let go and freed on another thread, which may still be
    // freeing them after the graph is gone.
    const std::shared_ptr<ParsePool> parsePool = std::make_shared<ParsePool>();
    DashEval evaluator;
    NodeList nodes;
    GraphKeyMap nodeIndex;
    // (parent node, child node) as the crawl met them, kept only while the
    // byte-stream form is made (its order reads them): a run's crawl of a
    // million formulas lists none.
    std::vector<std::pair<int, int>> edges;
    // The cells the run wrote, in writing order; cells written one below (or
    // above) the other in a column share one entry (a column range), so a
    // million-cell chain hands the panes one coordinate, not a million.
    std::vector<Blocks::Coordinate> changedCells;
    std::mutex runMutex;
    std::shared_timed_mutex mapLock;
    std::string currentSheet;
    bool liveMode = false;

    // The tile store cells are read from and written to; null means the
    // sheet registry's.
    Blocks::TileCache* tiles = nullptr;
    // Hands the cells a run wrote to the worksheet panes. Called at the end
    // of every run with the run's written cells; it must not touch panes
    // itself (a run may be on a worker or the ordered thread) but queue a
    // main-thread job. Empty: nobody is told.
    std::function<void(const std::vector<Blocks::Coordinate>& cells)> announce;
    // A range of at least this many cells is read as one block: the formula
    // depends on the block's columns (or rows, when it is wider than tall),
    // and each of its cells that holds no formula keeps its value in a value
    // slot, not a node (see ValueSlot). A SUM over a million values then
    // makes neither a million nodes nor a million dependencies.
    size_t blockRangeCells = 65536;

    explicit DashEvalLoop(EvalEnvironment* environment = nullptr);
    ~DashEvalLoop() override;
    DashEvalLoop(const DashEvalLoop&) = delete;
    DashEvalLoop& operator=(const DashEvalLoop&) = delete;

    // ---- Keys ----
    GraphKey ToGraphKey(const std::string& sheet, long column, long row);
    GraphKey ToGraphKey(const CellKey& key) { return ToGraphKey(std::get<0>(key), std::get<1>(key), std::get<2>(key)); }
    CellKey ToCellKey(const GraphKey& key) const;
    std::string SheetName(int32_t sheet) const;
    CellKey NodeKey(int node) const { return ToCellKey(LinkedKey(node)); }

    // ---- Crawl ----
    // Parses a node's formula and points its references at sheets: a
    // reference without sheet takes the node's own; one into a data sheet
    // becomes kind 39 to 42 and sets dfLink.
    void ParseFormula(DagNode& node);
    // The node's references and, with texts, its texts put into lists
    // (see ShapeLists); the texts of a list not put in are left as they were.
    void Materialize(const DagNode& node, ShapeLists& lists, bool texts) const;
    // The parse of shape's formulas on sheet, made once per run.
    const std::shared_ptr<const NodeShape>& ShapeOnSheet(const std::shared_ptr<const SharedParses::Shape>& shape,
                                                          int32_t sheet);
    // Points the references of a parse of tree on sheet at sheets: those
    // naming none get sheet's name, and the kinds tell references into the
    // sheet's own and into data sheets; pointedTree is the tree with those
    // kinds, shared among the formulas that have them. True when the parse
    // reads a data sheet.
    bool PointReferences(std::shared_ptr<const ParseTree> tree, RangeList& ranges, int32_t sheet,
                         std::shared_ptr<const ParseTree>& pointedTree);
    // Brings the node of a cell up to date with the cell's data and links
    // what its formula refers to: cells met for the first time become nodes
    // (and are crawled in turn), known nodes are linked as they stand. A node
    // keeps its parse and links from run to run while its formula text
    // stays. Every node made or updated joins the next evaluation.
    void FormulaCrawl(const CellData& cell, int parent, int depth, ProtoDagNode& node);
    int InsertDagNode(ProtoDagNode& node);
    // Drops every kept node: the next run reads, parses and links again.
    void ForgetNodes();
    void ProcessSheetLinks(int kind, const Blocks::Coordinate& ref, std::vector<ProtoDagNode>& out, int token,
                           int parent);

    // ---- Dependency map ----
    void AddDependency(const CellKey& a, const CellKey& b) { AddDependency(ToGraphKey(a), ToGraphKey(b)); }
    void AddDependency(const GraphKey& a, const GraphKey& b);
    // b is a whole row, column or sheet: drops every element of a's set it covers.
    void RemoveDependency(const CellKey& a, const CellKey& b);
    // Drops the element equal to b from every other formula's set.
    void RemoveDependency(const CellKey& b);
    void RemoveFromCoordMap(const CellKey& a) { RemoveFromCoordMap(ToGraphKey(a)); }
    void RemoveFromCoordMap(const GraphKey& a);
    std::vector<CellKey> GetDependents(const std::string& sheet, long column0, long row0, long column1, long row1);
    std::vector<CellKey> GetDependents(const std::string& sheet, long column, long row)
    {
        return GetDependents(sheet, column, row, -1, -1);
    }
    std::vector<CellKey> GetDependents(const CellKey& key)
    {
        return GetDependents(std::get<0>(key), std::get<1>(key), std::get<2>(key));
    }
    bool HasDependency(const CellKey& a, const CellKey& b);
    static bool HasOverlap(const std::array<long, 4>& a, const std::array<long, 4>& b);
    int GetDagNodeIndex(const CellKey& key);
    // What a's formula refers to (tests and diagnostics); empty without entry.
    std::vector<CellKey> Dependencies(const CellKey& a);
    bool HasEntry(const CellKey& a);
    size_t CoordMapSize();

    // ---- Evaluation set ----
    void AddToEval(const CellKey& key);
    void AddToEvalList(const std::unordered_set<CellKey, CellKeyHash>& cells, bool withDependents);
    void AddDepToEval(const std::string& sheet, long column0, long row0, long column1, long row1);
    bool InEvalSet(const CellKey& key);
    size_t EvalSetSize();

    // ---- Runs ----
    void SetupEval(const std::string& sheet, bool live);
    void RunEval();
    void EvalDAG();
    void EvalAndPull(DagNode& node);
    // The integer result of a formula of two integer operands and one of
    // + - * (=A1+1, =B2*2, =3-C4), as the evaluator gives it, computed
    // without the evaluator; false for any other formula or operand, which
    // the evaluator then computes.
    bool IntegerArithmetic(const DagNode& node, long& out);
    bool IntegerOperand(const DagNode& node, size_t token, long& out);
    // The text of one token of a node (see NodeShape::textRun).
    std::string_view TokenText(const DagNode& node, size_t token);
    void SaveCellValue(DagNode& node, const std::string& text, const std::string& displayText);
    void PostEval();
    void EvalCells(const std::string& sheet, long column0, long column1, long row0, long row1, bool live);
    void EvalSheet(const std::string& sheet, bool live);
    // Called during a run with the share of it done (0 to 1), a few hundred
    // times at most: a whole sheet's walk over its cells is the first half,
    // the computation of the nodes the rest (all of it for a run without
    // that walk). Empty: not called. Set by the project's open around its
    // evaluations.
    std::function<void(double)> RunProgress;
    void EvalCord(const std::string& sheet, long column, long row, bool live);
    void ResetAll();

    // ---- After sheet changes (on the ordered thread, after the tile store) ----
    // Keys and referenced keys of the old name take the new one; no run.
    void SyncRenameSheet(const std::string& oldName, const std::string& newName);
    // Forgets the removed sheet's formulas and what others read of it, then
    // recomputes those others and their dependants.
    void SyncDeleteSheet(const std::string& sheet);
    // Moves keys and referenced keys of the sheet through oldToNew along the
    // axis (0 columns, 1 rows) in place, drops deleted formula cells, and
    // recomputes, with their dependants, the formulas that read a deleted
    // position or one past the old extent, and those that moved or whose
    // cells moved unless FormulaReadsOnlyCellValues holds for them.
    void SyncAfterDeleteOrInsert(const std::string& sheet, int axis, const std::vector<std::array<long, 2>>& spans,
                                 const std::vector<long>& oldToNew);

    // ---- Cells ----
    void GetCell(const std::string& sheet, long column, long row, CellData& out);
    bool CellIsEmpty(const std::string& sheet, long column, long row);

    // ---- Byte-stream form ----
    bool AddToByteStream(ByteStream& out);
    // The node's parse, its texts and references its own: for a node of a
    // shared shape, put into lists. Without texts, the view's texts of such a
    // node are not its own.
    DagNode::ParseView NodeParse(const DagNode& node, ShapeLists& lists, bool texts = true) const;
    ByteStream ToByteStream();
    // Replaces the nodes by the stream's. A stream whose links point outside
    // it, whose lists disagree with their parse or whose links form a cycle
    // is not used: the graph is crawled again from the cells it names, and a
    // line says so. False in that case.
    bool FromByteStream(ByteStream& in);

    // ---- What the evaluator reads ----
    bool LiveMode() const override { return liveMode; }
    bool NodeCell(int node, std::string& sheet, int64_t& column, int64_t& row) const override;
    std::optional<std::span<const int>> ParseLinks(int formulaNode, int token) const override;
    const CellResult* Cell(int node) const override;
    // The cell a link leads to: a node's or a value slot's.
    const GraphKey& LinkedKey(int link) const;
    // Links from this value on are value slots.
    static constexpr int kSlotBase = 1 << 30;
    static bool IsSlot(int link) { return link >= kSlotBase; }

private:
    // What refers to one sheet's cells, rows, columns and the sheet itself,
    // so a dependents query looks up the cells it covers instead of scanning
    // every formula.
    struct SheetIndex {
        GraphKeyTable<KeySet> cells; // by the cell's own key
        std::unordered_map<int64_t, KeySet> columns;
        std::unordered_map<int64_t, KeySet> rows;
        KeySet whole;
    };

    Blocks::TileCache& Tiles() const;
    // A cell's string: from the row StartFilledCells is starting when the
    // cell is one of its filled cells, else from the store.
    const char* CellChars(const GraphKey& key);
    // The row StartFilledCells is starting: its filled columns in the block,
    // in increasing order, and their strings as taken under the tiles' locks.
    // The crawl of a row's formulas then reads the cells beside them (B1 =
    // A1 * 2) without asking the store again.
    struct WalkRow {
        int32_t sheet = -1;
        int64_t row = -1;
        const std::vector<long>* columns = nullptr;
        const std::vector<std::string>* texts = nullptr;
    };
    WalkRow m_walkRow;
    // The tile StartFilledCells' crawl last read a cell of outside the row
    // being started, kept for the walk only: a formula reading a column of
    // other rows (=SUM(A1:A1000000)) then finds its sheet and tile once a
    // tile, not once a cell.
    struct WalkTile {
        bool on = false;
        int32_t sheet = -1;
        int64_t column = -1; // of the tile
        int64_t row = -1;
        int64_t width = 1;
        int64_t height = 1;
        Blocks::TileData* tile = nullptr;
    };
    WalkTile m_walkTile;
    // The name of an interned sheet, looked up under the lock only when it
    // differs from the last asked for.
    const std::string& CachedSheetName(int32_t sheet) const;
    int32_t InternSheet(const std::string& sheet);
    int32_t FindSheet(const std::string& sheet) const;
    bool IsDataSheet(const std::string& sheet);
    // Under mapLock held exclusively.
    void LinkElement(const GraphKey& formula, const GraphKey& element);
    // AddDependency; mayCover false when a's entry is known to hold no whole
    // row, column or sheet, whose test is then skipped.
    void AddDependency(const GraphKey& a, const GraphKey& b, bool mayCover);
    // LinkElement into formula's entry, already found.
    void LinkElementTo(KeySet& entry, const GraphKey& formula, const GraphKey& element);
    void UnlinkReverse(const GraphKey& formula, const GraphKey& element);
    void EraseEntry(const GraphKey& formula);
    // The entry of formula, made when missing, with its old elements
    // unlinked; it is the entry AddDependency finds first, so a formula's
    // links cost one look-up of the map.
    void ClearEntry(const GraphKey& formula);
    KeySet* ReverseSet(const GraphKey& element, bool create);
    void DropEmptyReverse(const GraphKey& element);
    // The entry of formula (made even with no element) and its elements.
    void RelinkEntry(const GraphKey& formula, const std::vector<GraphKey>& elements);
    // Moves every key of the map and of the reverse index through move, in
    // place; move must keep distinct keys distinct. A template, so that
    // every key moved costs a plain call (defined where it is used).
    template <class Move> void MoveMapKeys(const Move& move);
    // Under mapLock held (shared is enough): appends the formulas whose
    // elements overlap the query; one may be listed more than once.
    void CollectDependents(int32_t sheet, long column0, long row0, long column1, long row1,
                           std::vector<GraphKey>& out);
    // The same for the one cell of a formula, whose sheet index is known.
    static void CollectCellDependents(const SheetIndex& index, const GraphKey& cell, std::vector<GraphKey>& out);
    // A run's first steps for one started cell: crawl a formula, or forget
    // the cell's dependencies when it no longer holds one.
    void StartCell(const GraphKey& key);
    // StartCell for a cell whose string was read already; mayHaveEntry
    // false when the cell is known to have no entry in the map.
    void StartCell(const GraphKey& key, const char* text, bool mayHaveEntry);
    // StartCell for the filled cells of a block and for those whose formula
    // was emptied; no other cell's start changes anything.
    void StartFilledCells(int32_t sheet, long column0, long column1, long row0, long row1);
    void SetupLocked(const std::string& sheet, bool live);
    void PostEvalLocked();
    void ForgetNodesLocked();
    int MakeNode(const GraphKey& key);
    // Adds a node to the nodes the next evaluation computes.
    void JoinRun(int node);
    // Takes a cell's texts into its node, parsing a changed formula; true
    // when the formula's links must be made again.
    bool TakeCellData(DagNode& node, const CellData& data);
    // The run's nodes in evaluation order (what a node reads before it),
    // each node's cyclic flag set from the strongly connected groups its
    // links form among the run's nodes. Nodes outside the run keep results.
    void OrderRun(std::vector<int>& order);
    void EndRun();
    // Writes the results SaveCellValue holds back into the tile store.
    void FlushWrites();
    // Notes a written cell in changedCells, extending the last entry when
    // the cell lies just below or just above it in the same column.
    void NoteChanged(const GraphKey& cell);

    mutable std::mutex m_sheetMutex;
    std::deque<std::string> m_sheetNames;
    std::unordered_map<std::string, int32_t> m_sheetIds;

    GraphKeyTable<KeySet> m_coordMap;
    // The entry last found or made by AddDependency or ClearEntry and its
    // key; null once any entry of the map may have gone or moved.
    KeySet* m_lastEntry = nullptr;
    GraphKey m_lastEntryKey;
    std::unordered_map<int32_t, SheetIndex> m_referenced;
    // The sheet index last used and its sheet: links into one sheet find it
    // without a look-up. Sheets' indexes stay until the map is cleared.
    SheetIndex* m_lastIndex = nullptr;
    int32_t m_lastIndexSheet = -1;
    // (formula sheet, referenced sheet) -> number of such elements, for the
    // panes' sheet-to-sheet question.
    std::unordered_map<uint64_t, size_t> m_sheetPairs;
    // The count last raised and its pair; null once that count has gone.
    size_t* m_lastPairCount = nullptr;
    uint64_t m_lastPair = 0;
    // The queued cells: a node's cell is marked by its stamp, any other key
    // is kept in m_evalSet. A million queued formulas then cost a look-up of
    // their node each and no table of their own, and a new run's set-up
    // moves to a new stamp instead of clearing a million flags.
    GraphKeyMap m_evalSet; // values unused
    std::vector<uint32_t> m_queuedStamp; // per node
    uint32_t m_queuedGeneration = 1;
    // The queued keys in the order they came, walked by the run (a walk of
    // the set itself strays over memory), and the node of each when it had
    // one, else -1.
    std::vector<GraphKey> m_evalList;
    std::vector<int> m_evalNodes;
    // What reads each node's cell (CollectCellDependents's answer, each
    // reader with its node), kept from run to run while the reverse index
    // and the numbering of the nodes stay: an edit at the head of a long
    // chain, or of a cell a million formulas read, then walks flat lists
    // instead of two hash look-ups per dependant. A reader listed without a
    // node is looked up when met, as it may have one since.
    struct Dependant {
        GraphKey key;
        int node = -1;
    };
    struct NodeDependants {
        uint32_t stamp = 0; // m_dependantsGeneration while the list holds
        uint32_t from = 0;  // in m_dependants
        uint32_t count = 0;
    };
    std::vector<Dependant> m_dependants;
    std::vector<NodeDependants> m_nodeDependants; // per node
    uint32_t m_dependantsGeneration = 1;
    // Raised by every change of the reverse index, under mapLock held
    // exclusively; the lists are good while it equals m_dependantsVersion.
    uint64_t m_mapVersion = 0;
    uint64_t m_dependantsVersion = 0;
    std::vector<Dependant> m_dependentsWork;
    std::vector<GraphKey> m_collected; // scratch of AddDependentsLocked
    // The lists of the node's cell, made when stale: [from, from + count) of
    // m_dependants. Under runMutex and mapLock (shared is enough).
    NodeDependants ListDependants(const SheetIndex& index, int node, const GraphKey& cell);
    // Drops every kept list, as when the nodes are numbered again.
    void ForgetDependants();
    // The queued cells named themselves (not reached as dependants): read
    // again by the run. A dependant with a node keeps its texts, since every
    // queued write names the cell it wrote. A named cell's node carries the
    // queue's stamp as well, so the run tells a million dependants from the
    // named cells without a look-up each.
    GraphKeyMap m_readSet; // values unused
    std::vector<uint32_t> m_readStamp; // per node

    FormulaParser m_parser;
    SharedParses m_parses{m_parser};
    // ParseFormula's kinds with references pointed at sheets, and per shared
    // tree the tree last made of it with those kinds (the tree itself held,
    // so that its address is not reused): the nodes of a filled column, or
    // of columns filled with a few shapes, share that one too.
    struct PointedTree {
        std::shared_ptr<const ParseTree> base;
        std::shared_ptr<const ParseTree> pointed;
    };
    std::vector<int> m_pointedKinds;
    // The sheet the crawl last linked a reference into: names and ids never
    // change once interned, so a column of references asks the locked table
    // once, not once a cell.
    int32_t m_linkSheet = -1;
    std::string m_linkSheetName;
    // Tells this loop's names apart from those of a loop that lived at the
    // same address before, in the per-thread cache of CachedSheetName.
    const uint64_t m_loopId;
    std::unordered_map<const ParseTree*, PointedTree> m_pointedTrees;
    // The parse a kept shape's formulas have on one sheet, per shape and
    // sheet, and the one found last.
    struct ShapeOnSheetHash {
        size_t operator()(const std::pair<const SharedParses::Shape*, int32_t>& key) const noexcept
        {
            return std::hash<const void*>()(key.first) ^ (static_cast<size_t>(key.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::pair<const SharedParses::Shape*, int32_t>, std::shared_ptr<const NodeShape>,
                       ShapeOnSheetHash>
        m_nodeShapes;
    std::shared_ptr<const NodeShape> m_lastNodeShape;
    // What a node of a shared shape is read through while it is linked, and
    // what it lends the evaluator.
    ShapeLists m_crawlLists;
    ShapeLists m_lendLists;
    const ParseTree* m_lastBaseTree = nullptr;
    PointedTree* m_lastPointed = nullptr;
    std::unordered_map<std::string, bool> m_dataSheets; // per run
    // The nodes of the next evaluation, and a flag per node for membership.
    std::vector<int> m_runNodes;
    std::vector<uint8_t> m_inRun;
    // Scratch of OrderRun, one entry per node, reset after use, and its
    // stacks, kept so that a long chain's run does not grow them afresh.
    struct OrderVisit {
        int node;
        uint32_t token;
        uint32_t link;
        bool readsItself;
    };
    std::vector<int> m_orderIndex;
    std::vector<int> m_orderLow;
    std::vector<OrderVisit> m_orderPath;
    std::vector<int> m_orderOpen;
    std::vector<int> m_order;
    // Where the computation's share of RunProgress starts: one half after a
    // whole sheet's walk told the first, else 0.
    double m_progressFrom = 0;
    // The crawl's stack, kept from crawl to crawl: per formula being linked
    // its node, the first of its cells in m_crawlCells and the next to visit.
    struct CrawlFrame {
        int node;
        size_t first;
        size_t next;
        // The node may end with an empty entry (it listed no cell of its
        // own and reads no data sheet): the entry is then dropped.
        bool mayEndEmpty;
    };
    std::vector<CrawlFrame> m_crawlFrames;
    std::vector<ProtoDagNode> m_crawlCells;
    // The value of a cell without formula that a block read whole covers
    // (see blockRangeCells), kept in place of a node: its readers link to
    // kSlotBase + its place, and a run that reads the cell again (it was
    // written) puts its new value in. A slot whose cell gains a node (it
    // took a formula, or another formula reads it alone) is passed on to
    // that node, and the readers of the slot are linked again, so that they
    // follow the node in evaluation order.
    struct ValueSlot {
        GraphKey cell;
        CellResult result;
        int node = -1;     // the node the slot passed on to, or -1
        uint32_t run = 0;  // m_slotRun when the value was last read
    };
    std::vector<ValueSlot> m_slots;
    std::string m_slotText; // scratch of ListBlockCells
    GraphKeyMap m_slotIndex; // cell -> its slot, while it has no node
    uint32_t m_slotRun = 1;  // raised at the end of every run
    // Readers of a slot passed on, linked again before the next evaluation.
    std::vector<int> m_slotReaders;
    // The byte-stream form is being made: no slots (it lists every cell as a
    // node), and the crawl lists its edges (its order reads them).
    bool m_streamCrawl = false;
    // Lists the cells of a block read whole for the crawl: nodes for cells
    // with one or with a formula, slots for the others, row by row and left
    // to right; the reader depends on the block's lines.
    void ListBlockCells(int32_t sheet, int64_t c0, int64_t c1, int64_t r0, int64_t r1,
                        std::vector<ProtoDagNode>& out, int token, int parent);
    // The slot of key takes text's value, unless it was read in this run.
    void ReadSlot(int slot, const char* text);
    // The cell of slot got node: the slot passes on to it and its readers
    // are listed for linking again.
    void PassSlotOn(int slot, int node);
    // Links again the readers of slots passed on (under runMutex, outside a
    // crawl).
    void RelinkSlotReaders();
    // Results waiting for FlushWrites: node, value text and display text per
    // slot. The texts keep their buffers from batch to batch.
    std::vector<int> m_writeNodes;
    std::vector<std::string> m_writeTexts;
    std::vector<std::string> m_writeDisplays;
    size_t m_writeCount = 0;
    int32_t m_changedSheet = -1; // the sheet of changedCells.back()
    // What writers of the tile store queue: they may hold the store's locks,
    // which a run takes under runMutex, so they take only m_queueMutex (taken
    // last, around no other lock) and the run takes their entries in under
    // runMutex. Entries keep their order: a cell named itself, or the
    // dependants of a range.
    struct QueuedEval {
        GraphKey first;
        int64_t column1 = -1;
        int64_t row1 = -1;
        bool dependents = false;
    };
    std::mutex m_queueMutex;
    std::vector<QueuedEval> m_queued;
    std::vector<QueuedEval> m_queuedTaken; // the run's copy, kept for its buffer
    // Cells whose entry was dropped from outside (written or emptied): their
    // nodes are read again by the next run. Under m_queueMutex.
    std::vector<GraphKey> m_stale;
    // Under runMutex: moves the queued cells and dependants into the
    // evaluation set.
    void TakeQueuedLocked();
    // Under runMutex: adds key to the queued cells; false when it was there.
    bool QueueKey(const GraphKey& key) { return QueueKey(key, nodeIndex.Find(key)); }
    // The same for a key whose node (or -1, none) is known.
    bool QueueKey(const GraphKey& key, int node);
    // Under runMutex: notes a queued key as named itself, read again by the run.
    void NoteRead(const GraphKey& key);
    bool KeyQueued(const GraphKey& key) const;
    void ClearQueued();
    // Moves the queued nodes' keys into m_evalSet, before node indexes
    // change.
    void DetachQueuedFromNodes();
    void AddDependentsLocked(int32_t sheet, long column0, long row0, long column1, long row1);
};

} // namespace DASHEVAL
