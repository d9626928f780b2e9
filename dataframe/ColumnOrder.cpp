// Ordering the visible rows by one column's values: the sort, the
// deduplication and the distinct-value list all rest on it. Records of an
// order-preserving key and the view position make every record distinct, so
// the parallel sort gives the same stable result however it splits the work.
// The distinct texts are found by hashing first; only one row of each is
// sorted.
#include "dataframe/ColumnCells.h"

#include "dataframe/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace ColumnCells {

namespace {

constexpr uint64_t kPiece = 1 << 16;

// A 32-bit key and its entry pack into one number; a 64-bit key needs a pair.
inline uint64_t MakeRecord(uint32_t key, uint32_t entry) { return PackRecord(key, entry); }
inline WideRecord MakeRecord(uint64_t key, uint32_t entry) { return WideRecord{key, entry}; }
inline uint64_t RecordKey(uint64_t record) { return record >> 32; }
inline uint64_t RecordKey(const WideRecord& record) { return record.Key; }
inline uint32_t RecordEntry(uint64_t record) { return static_cast<uint32_t>(record); }
inline uint32_t RecordEntry(const WideRecord& record) { return record.Entry; }

// Room for count entries, backed by huge pages when it is fresh and large.
void ReserveEntries(std::vector<uint32_t>& out, uint64_t count)
{
    if (out.capacity() >= count)
        return;
    out.clear();
    out.shrink_to_fit();
    out.reserve(count);
    ColumnWork::AdviseHugePages(out.data(), count * sizeof(uint32_t));
}

template <class T>
void Numbers(const Column& column, const VisibleRows& rows, bool uniqueOnly, std::vector<uint32_t>& out)
{
    using Record = decltype(MakeRecord(KeyOf(T{}), 0u));
    ColumnWork::LargeVector<Record> records(rows.Count);
    uint64_t low = UINT64_MAX, high = 0;
    std::mutex bounds;
    ColumnWork::ParallelRanges(rows.Count, kPiece, [&](uint64_t begin, uint64_t end) {
        uint64_t pieceLow = UINT64_MAX, pieceHigh = 0;
        for (uint64_t i = begin; i < end; ++i) {
            const auto key = KeyOf(column.Value<T>(rows.RowAt(i)));
            pieceLow = std::min<uint64_t>(pieceLow, key);
            pieceHigh = std::max<uint64_t>(pieceHigh, key);
            records[i] = MakeRecord(key, static_cast<uint32_t>(i));
        }
        std::lock_guard<std::mutex> lock(bounds);
        low = std::min(low, pieceLow);
        high = std::max(high, pieceHigh);
    });
    // Records start in entry order, so a stable sort by key alone keeps
    // equal values in view order. Keys are sorted above the smallest, on as
    // many bytes as the span of the keys needs.
    const unsigned keyBytes = high > low ? (std::bit_width(high - low) + 7) / 8 : 0;
    ColumnWork::RadixSort(records, keyBytes, [low](const Record& r) { return RecordKey(r) - low; });
    if (!uniqueOnly) {
        ReserveEntries(out, records.size());
        out.resize(records.size());
        ColumnWork::ParallelRanges(records.size(), kPiece, [&](uint64_t begin, uint64_t end) {
            for (uint64_t k = begin; k < end; ++k)
                out[k] = RecordEntry(records[k]);
        });
        return;
    }
    out.clear();
    for (uint64_t k = 0; k < records.size(); ++k) {
        const uint64_t key = RecordKey(records[k]);
        if (k > 0 && key == RecordKey(records[k - 1]) && !(KeyZeroIsNaN<T> && key == 0))
            continue;
        out.push_back(RecordEntry(records[k]));
    }
}

inline uint64_t MixWord(uint64_t h, uint64_t word)
{
    h ^= word;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// A hash of a text's weights, so texts that compare equal hash alike.
uint64_t WeightHash(const unsigned char* weights, const unsigned char* bytes, uint16_t length)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    unsigned k = 0;
    for (; k + 8 <= length; k += 8) {
        uint64_t word = 0;
        for (unsigned j = 0; j < 8; ++j)
            word |= uint64_t(weights[bytes[k + j]]) << (8 * j);
        h = MixWord(h, word);
    }
    uint64_t word = 0;
    for (unsigned j = 0; k + j < length; ++j)
        word |= uint64_t(weights[bytes[k + j]]) << (8 * j);
    return MixWord(h, word);
}

// The distinct texts of one share of the hashes, each with the first entry
// that holds it: entries arrive in ascending order, so the first kept is the
// smallest.
class FirstTexts {
public:
    FirstTexts(const unsigned char* weights, uint64_t expected) : m_Weights(weights)
    {
        uint64_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_Slots.assign(capacity, 0);
    }
    void Add(uint32_t hash, uint32_t entry, const unsigned char* bytes, uint16_t length)
    {
        uint64_t mask = m_Slots.size() - 1;
        for (uint64_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_Slots[i];
            if (slot == 0)
                break;
            const Key& key = m_Keys[slot - 1];
            if (key.Hash == hash && key.Length == length && Same(key.Bytes, bytes, length))
                return;
        }
        m_Keys.push_back(Key{bytes, entry, hash, length});
        if (m_Keys.size() * 2 > m_Slots.size())
            Grow();
        else
            Place(static_cast<uint32_t>(m_Keys.size()));
    }
    void AppendEntries(std::vector<uint32_t>& out) const
    {
        for (const Key& key : m_Keys)
            out.push_back(key.Entry);
    }
    uint64_t Size() const { return m_Keys.size(); }

private:
    struct Key {
        const unsigned char* Bytes;
        uint32_t Entry;
        uint32_t Hash;
        uint16_t Length;
    };
    bool Same(const unsigned char* a, const unsigned char* b, uint16_t length) const
    {
        if (length == 0 || std::memcmp(a, b, length) == 0)
            return true;
        for (uint16_t k = 0; k < length; ++k)
            if (m_Weights[a[k]] != m_Weights[b[k]])
                return false;
        return true;
    }
    void Place(uint32_t slot)
    {
        const uint64_t mask = m_Slots.size() - 1;
        uint64_t i = m_Keys[slot - 1].Hash & mask;
        while (m_Slots[i] != 0)
            i = (i + 1) & mask;
        m_Slots[i] = slot;
    }
    void Grow()
    {
        m_Slots.assign(m_Slots.size() * 2, 0);
        for (uint32_t slot = 1; slot <= m_Keys.size(); ++slot)
            Place(slot);
    }
    const unsigned char* m_Weights;
    std::vector<uint32_t> m_Slots; // key number + 1; 0 is empty
    std::vector<Key> m_Keys;
};

// The first view position of each distinct text (by weights) in no set
// order: the rows are cut by their hash into shares, scattered in view order,
// and each share is gathered on its own thread. False when a text lies
// outside the heap.
bool FirstOfEachText(const Column& column, const VisibleRows& rows, const unsigned char* weights,
                     std::vector<uint32_t>& out)
{
    const uint64_t n = rows.Count;
    out.clear();
    if (n == 0)
        return true;
    const unsigned shareBits = n < kPiece ? 0 : 6;
    const uint64_t shares = uint64_t(1) << shareBits;
    const uint64_t pieces = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ColumnWork::ThreadCount()) * 4, n / kPiece));
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieces; };
    auto shareOf = [&](uint64_t hash) { return shareBits ? hash >> (64 - shareBits) : 0; };
    std::vector<uint64_t> counts(pieces * shares, 0);
    std::atomic<bool> broken{false};
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* count = counts.data() + piece * shares;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i) {
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            if (!column.Text(rows.RowAt(i), bytes, length)) {
                broken = true;
                return;
            }
            ++count[shareOf(WeightHash(weights, bytes, length))];
        }
    });
    if (broken)
        return false;
    const std::vector<uint64_t> shareStart = ColumnWork::PlaceByBucket(counts, pieces, shares);
    // Low half: the entry; high half: the hash's low bits, which the share
    // does not decide.
    ColumnWork::LargeVector<uint64_t> records(n);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* next = counts.data() + piece * shares;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i) {
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            column.Text(rows.RowAt(i), bytes, length);
            const uint64_t hash = WeightHash(weights, bytes, length);
            records[next[shareOf(hash)]++] = (hash << 32) | i;
        }
    });
    std::vector<std::vector<uint32_t>> firsts(shares);
    ColumnWork::ParallelFor(shares, [&](uint64_t share) {
        const uint64_t begin = shareStart[share], end = shareStart[share + 1];
        FirstTexts found(weights, std::min<uint64_t>(end - begin, 1 << 12));
        for (uint64_t k = begin; k < end; ++k) {
            const auto entry = static_cast<uint32_t>(records[k]);
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            column.Text(rows.RowAt(entry), bytes, length);
            found.Add(static_cast<uint32_t>(records[k] >> 32), entry, bytes, length);
        }
        firsts[share].reserve(found.Size());
        found.AppendEntries(firsts[share]);
    });
    ColumnWork::LargeVector<uint64_t>().swap(records);
    for (const std::vector<uint32_t>& share : firsts)
        out.insert(out.end(), share.begin(), share.end());
    return true;
}

bool Texts(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
           std::vector<uint32_t>& out)
{
    // Only the first row of each distinct text is sorted: the smallest entry
    // of a run of equal texts, which is what the stable sort keeps first.
    std::vector<uint32_t> firsts;
    if (uniqueOnly && !FirstOfEachText(column, rows, weights, firsts))
        return false;
    const uint64_t count = uniqueOnly ? firsts.size() : rows.Count;
    ColumnWork::LargeVector<TextRecord> records(count);
    std::atomic<bool> broken{false};
    ColumnWork::ParallelRanges(count, kPiece, [&](uint64_t begin, uint64_t end) {
        for (uint64_t k = begin; k < end; ++k) {
            const uint32_t i = uniqueOnly ? firsts[k] : static_cast<uint32_t>(k);
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            if (!column.Text(rows.RowAt(i), bytes, length)) {
                broken = true;
                return;
            }
            records[k] = TextRecord{TextPrefix(weights, bytes, length), bytes, i, length};
        }
    });
    if (broken)
        return false;
    ColumnWork::ParallelSort(records, TextLess{weights});
    ReserveEntries(out, records.size());
    out.resize(records.size());
    for (uint64_t k = 0; k < records.size(); ++k)
        out[k] = records[k].Entry;
    return true;
}

} // namespace

bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
                    std::vector<uint32_t>& out, std::string& error)
{
    out.clear();
    try {
        switch (column.Base) {
        case BaseInt: Numbers<int32_t>(column, rows, uniqueOnly, out); return true;
        case BaseFloat: Numbers<float>(column, rows, uniqueOnly, out); return true;
        case BaseBigInt: Numbers<int64_t>(column, rows, uniqueOnly, out); return true;
        case BaseBigFloat: Numbers<double>(column, rows, uniqueOnly, out); return true;
        case BaseText:
            if (Texts(column, rows, weights, uniqueOnly, out))
                return true;
            error = "a text of the column lies outside the text file";
            return false;
        default: return true;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        out.clear();
        return false;
    }
}

} // namespace ColumnCells
