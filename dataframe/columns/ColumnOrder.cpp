// Ordering the visible rows by one column's values: the sort, the
// deduplication and the distinct-value list all rest on it. Records of an
// order-preserving key and the view position make every record distinct, so
// the parallel sort gives the same stable result however it splits the work.
// Texts of few distinct values are gathered by hashing their bytes and only
// the distinct texts are sorted; the distinct texts of many values are found
// by hashing their weights, and only one row of each is sorted.
#include "dataframe/columns/ColumnCells.h"

#include "dataframe/columns/KeyBytes.h"
#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace ColumnCells {

namespace {

WorkSizes gSizes;


// A 32-bit key and its entry pack into one number; a 64-bit key needs a pair.
inline uint64_t MakeRecord(uint32_t key, uint32_t entry) { return PackRecord(key, entry); }
inline WideRecord MakeRecord(uint64_t key, uint32_t entry) { return WideRecord{key, entry}; }
inline uint64_t RecordKey(uint64_t record) { return record >> 32; }
inline uint64_t RecordKey(const WideRecord& record) { return record.Key; }
inline uint32_t RecordEntry(uint64_t record) { return static_cast<uint32_t>(record); }
inline uint32_t RecordEntry(const WideRecord& record) { return record.Entry; }

// Keys over at most this many values are counted instead of sorted.
constexpr uint64_t kCountedSpan = 1 << 16;
// The counting's pieces per thread, taken in turn, and the most memory
// their counts may take.
constexpr uint64_t kCountedPiecesPerThread = 8;
constexpr uint64_t kCountsBytes = uint64_t(8) << 20;
// Entries handed to a sink at once: a stretch of a large bucket is written
// while the bucket's records are still in the cache.
constexpr uint64_t kSinkStretch = uint64_t(1) << 16;

// The order of keys that take few values, 0 .. span - 1 (keyAt gives the
// key of a view position): every piece of consecutive view positions counts
// its keys, and places its positions key by key, pieces in view order, which
// is the stable sort; no per-row records. With uniqueOnly, the first position
// of each key in key order (only for keys that are all numbers:
// not-a-number equals nothing).
template <class Keys>
void CountedNumbers(const Keys& keyAt, uint64_t n, uint64_t span, bool uniqueOnly, ColumnWork::Entries& out)
{
    // A few pieces per thread, which the threads take in turn: a thread
    // slowed by other work on its processor leaves its later pieces to the
    // others instead of holding up the pass. Each piece has counts of its
    // own, so a wide span takes fewer.
    const uint64_t byMemory = std::max<uint64_t>(1, kCountsBytes / (span * sizeof(uint64_t)));
    const uint64_t pieces = std::clamp<uint64_t>(std::min(n / gSizes.Piece, byMemory), 1,
                                                 uint64_t(ColumnWork::ThreadCount()) * kCountedPiecesPerThread);
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieces; };
    if (uniqueOnly) {
        // The first position of each key in each piece; the earliest piece
        // that holds a key holds its first.
        std::vector<uint32_t> first(pieces * span, UINT32_MAX);
        ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
            uint32_t* at = first.data() + piece * span;
            for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i) {
                uint32_t& slot = at[keyAt(i)];
                if (slot == UINT32_MAX)
                    slot = static_cast<uint32_t>(i);
            }
        });
        out.clear();
        for (uint64_t key = 0; key < span; ++key)
            for (uint64_t piece = 0; piece < pieces; ++piece)
                if (first[piece * span + key] != UINT32_MAX) {
                    out.push_back(first[piece * span + key]);
                    break;
                }
        return;
    }
    std::vector<uint64_t> counts(pieces * span, 0);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* count = counts.data() + piece * span;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
            ++count[keyAt(i)];
    });
    ColumnWork::PlaceByBucket(counts, pieces, span);
    out.resize(n);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* next = counts.data() + piece * span;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
            out[next[keyAt(i)]++] = static_cast<uint32_t>(i);
    });
}

// The smallest and the largest key of the visible rows.
template <class T>
void KeyBounds(const Column& column, const VisibleRows& rows, uint64_t& low, uint64_t& high)
{
    low = UINT64_MAX;
    high = 0;
    std::mutex bounds;
    ColumnWork::ParallelRanges(rows.Count, gSizes.Piece, [&](uint64_t begin, uint64_t end) {
        uint64_t pieceLow = UINT64_MAX, pieceHigh = 0;
        for (uint64_t i = begin; i < end; ++i) {
            const uint64_t key = KeyOf(column.Value<T>(rows.RowAt(i)));
            pieceLow = std::min(pieceLow, key);
            pieceHigh = std::max(pieceHigh, key);
        }
        std::lock_guard<std::mutex> lock(bounds);
        low = std::min(low, pieceLow);
        high = std::max(high, pieceHigh);
    });
}

// Keys of three bytes or more: one pass places the records by their top
// byte straight from the cells, and each of the 256 buckets, small enough to
// stay in the cache, is then sorted by its lower bytes, a pass a byte.
// Records of equal keys keep their entries' order, so this is the stable
// sort, in two passes over the memory where a byte per pass takes one per
// byte. False, nothing made, when the top bytes leave a bucket
// too large for that (keys crowded in a part of their span).
//
// The records are made in memory, n records of sizeof(Record) bytes in its
// 32-bit words, so that the sort's entries can then be written over them
// (EntriesOverRecords) instead of into a second per-row array.
template <class Record, class Keys>
bool SpreadNumbers(const Keys& keyAt, uint64_t n, unsigned keyBytes, const EntrySink* sink, ColumnWork::Entries& memory)
{
    using RecordKeyType = std::conditional_t<std::is_same_v<Record, uint64_t>, uint32_t, uint64_t>;
    static_assert(sizeof(Record) % 4 == 0);
    const unsigned shift = keyBytes * 8 - 8;
    const uint64_t pieces = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ColumnWork::ThreadCount()) * 4, n / gSizes.Piece));
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieces; };
    std::vector<uint64_t> counts(pieces * 256, 0);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* count = counts.data() + piece * 256;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
            ++count[(keyAt(i) >> shift) & 255];
    });
    for (uint64_t b = 0; b < 256; ++b) {
        uint64_t total = 0;
        for (uint64_t piece = 0; piece < pieces; ++piece)
            total += counts[piece * 256 + b];
        if (total > std::max<uint64_t>(n / 16, gSizes.SpreadRows))
            return false;
    }
    const std::vector<uint64_t> bucketStart = ColumnWork::PlaceByBucket(counts, pieces, 256);
    memory.resize(n * (sizeof(Record) / 4));
    Record* records = reinterpret_cast<Record*>(memory.data());
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* next = counts.data() + piece * 256;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i) {
            const uint64_t key = keyAt(i);
            records[next[(key >> shift) & 255]++] = MakeRecord(static_cast<RecordKeyType>(key), static_cast<uint32_t>(i));
        }
    });
    // Largest buckets first, so no thread is left with a large one at the
    // end; in key order when the entries go to a sink as they become final,
    // so that the sorted front grows all along.
    std::vector<uint64_t> order(256);
    for (uint64_t b = 0; b < 256; ++b)
        order[b] = b;
    if (!sink)
        std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
            return bucketStart[a + 1] - bucketStart[a] > bucketStart[b + 1] - bucketStart[b];
        });
    // Each thread takes buckets in turn into a buffer of its own, kept from
    // bucket to bucket: fresh memory for each would be pages the kernel
    // clears first.
    std::atomic<uint64_t> taken{0};
    // Records in entry order, passes of a byte each from the lowest, each
    // keeping the order of the one before, sort by key and entry, whatever
    // the width of the keys: one pass counts the digits of every byte, and a
    // byte the same in all the records takes no pass. The records end in
    // data; scratch holds as many.
    auto radixRun = [](Record* data, Record* scratch, uint64_t size, unsigned bytes) {
        if (size < 2 || bytes == 0)
            return;
        uint64_t fill[7][256];
        std::memset(fill, 0, bytes * sizeof fill[0]);
        for (uint64_t r = 0; r < size; ++r) {
            const uint64_t key = RecordKey(data[r]);
            for (unsigned byte = 0; byte < bytes; ++byte)
                ++fill[byte][(key >> (byte * 8)) & 255];
        }
        Record* from = data;
        Record* to = scratch;
        for (unsigned byte = 0; byte < bytes; ++byte) {
            uint64_t* at = fill[byte];
            uint64_t total = 0;
            bool single = false;
            for (unsigned d = 0; d < 256; ++d) {
                single = single || at[d] == size;
                const uint64_t c = at[d];
                at[d] = total;
                total += c;
            }
            if (single)
                continue;
            const unsigned shift = byte * 8;
            for (uint64_t r = 0; r < size; ++r)
                to[at[(RecordKey(from[r]) >> shift) & 255]++] = from[r];
            std::swap(from, to);
        }
        if (from != data)
            std::copy(from, from + size, data);
    };
    // A bucket is sorted by its lower bytes. One larger than the cache holds
    // is first placed by its next byte, so that each run its passes go over
    // stays in the cache.
    const uint64_t cachedRecords = gSizes.BucketRecords;
    auto placeBucket = [&](uint64_t b, std::vector<Record>& spread) {
        Record* bucket = records + bucketStart[b];
        const uint64_t size = bucketStart[b + 1] - bucketStart[b];
        if (size < 2)
            return;
        spread.resize(size);
        const unsigned lower = keyBytes - 1;
        if (size <= cachedRecords || lower < 2)
            return radixRun(bucket, spread.data(), size, lower);
        const unsigned shift = (lower - 1) * 8;
        uint64_t at[257] = {};
        for (uint64_t r = 0; r < size; ++r)
            ++at[((RecordKey(bucket[r]) >> shift) & 255) + 1];
        for (unsigned d = 0; d < 256; ++d)
            at[d + 1] += at[d];
        uint64_t fill[256];
        std::copy(at, at + 256, fill);
        for (uint64_t r = 0; r < size; ++r)
            spread[fill[(RecordKey(bucket[r]) >> shift) & 255]++] = bucket[r];
        for (unsigned d = 0; d < 256; ++d)
            radixRun(spread.data() + at[d], bucket + at[d], at[d + 1] - at[d], lower - 1);
        std::copy(spread.begin(), spread.begin() + static_cast<int64_t>(size), bucket);
    };
    // The sorted front: buckets below it have gone to the sink. Whichever
    // thread finishes a bucket moves the front over every finished bucket,
    // unless another is doing so; that one looks again once it lets go, so a
    // bucket finished meanwhile is never left behind, and no thread ever waits
    // for another.
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[256]);
    for (uint64_t b = 0; b < 256; ++b)
        finished[b] = false;
    std::atomic<uint64_t> front{0};
    std::mutex frontLock;
    bool sinkTakes = true; // under frontLock
    auto moveFront = [&](std::vector<uint32_t>& entries) {
        // The front is read once for both checks: another thread may move it
        // to the end between them.
        for (uint64_t seen = front; seen < 256 && finished[seen]; seen = front) {
            std::unique_lock<std::mutex> lock(frontLock, std::try_to_lock);
            if (!lock.owns_lock())
                return;
            for (uint64_t b = front; b < 256 && finished[b]; b = ++front) {
                const uint64_t begin = bucketStart[b], end = bucketStart[b + 1];
                for (uint64_t at = begin; sinkTakes && at < end;) {
                    const uint64_t stretch = std::min<uint64_t>(end - at, kSinkStretch);
                    entries.resize(stretch);
                    for (uint64_t k = 0; k < stretch; ++k)
                        entries[k] = RecordEntry(records[at + k]);
                    sinkTakes = (*sink)(entries.data(), stretch);
                    at += stretch;
                }
            }
        }
    };
    // A thread's buffer is made once at the largest bucket's size: grown
    // bucket by bucket, as buckets taken in key order would grow it, each
    // thread would leave the smaller blocks it outgrew in its heap.
    uint64_t largest = 0;
    for (uint64_t b = 0; b < 256; ++b)
        largest = std::max(largest, bucketStart[b + 1] - bucketStart[b]);
    ColumnWork::ParallelFor(ColumnWork::ThreadCount(), [&](uint64_t) {
        std::vector<Record> spread;
        if (sink)
            spread.reserve(largest);
        std::vector<uint32_t> entries;
        for (uint64_t k = taken++; k < 256; k = taken++) {
            placeBucket(order[k], spread);
            if (sink) {
                finished[order[k]] = true;
                moveFront(entries);
            }
        }
    });
    if (sink && front < 256) {
        // Every bucket is finished: whatever a thread letting go of the front
        // found just before the last one was.
        std::vector<uint32_t> entries;
        moveFront(entries);
    }
    return true;
}

// Writes the entries of the n records memory holds (as SpreadNumbers made
// them) over the records, front to back, and leaves memory holding just the
// n entries, the pages past them given back: the order of a 100M-row sort
// costs no array beside its records. Entry k lies on the bytes of records
// below k, so once the records below a have been read, the entries of a ..
// a * sizeof(Record) / 4 - 1 land on nothing still unread and are written
// all at once.
template <class Record> void EntriesOverRecords(ColumnWork::Entries& memory, uint64_t n)
{
    constexpr uint64_t kRatio = sizeof(Record) / 4;
    static_assert(sizeof(Record) % 4 == 0 && kRatio >= 2);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(memory.data());
    // Through memcpy: the same bytes are read as records and written as
    // entries.
    const auto move = [bytes](uint64_t begin, uint64_t end) {
        for (uint64_t k = begin; k < end; ++k) {
            Record record;
            std::memcpy(&record, bytes + k * sizeof(Record), sizeof(Record));
            const uint32_t entry = RecordEntry(record);
            std::memcpy(bytes + k * 4, &entry, 4);
        }
    };
    uint64_t done = std::min<uint64_t>(n, 1);
    move(0, done);
    while (done < n) {
        const uint64_t end = std::min(n, done * kRatio);
        if (end - done < gSizes.Piece)
            move(done, end);
        else
            ColumnWork::ParallelRanges(end - done, gSizes.Piece,
                                       [&](uint64_t b, uint64_t e) { move(done + b, done + e); });
        done = end;
    }
    memory.resize(n);
    ColumnWork::ReleaseTail(memory.data(), memory.capacity() * sizeof(uint32_t), n * sizeof(uint32_t));
}

// The sort of the keys keyAt gives, of keyBytes bytes, in records of key
// and entry. zeroIsNaN: key 0 is not-a-number, which equals nothing. The
// sink, when there is one (never with uniqueOnly), is given the entries as
// they become final when the records are placed by their top byte, and set
// to none once given them all.
template <class Record, class Keys>
void SortedNumbers(const Keys& keyAt, uint64_t count, bool uniqueOnly, bool zeroIsNaN, unsigned keyBytes,
                   const EntrySink*& sink, ColumnWork::Entries& out)
{
    using RecordKeyType = std::conditional_t<std::is_same_v<Record, uint64_t>, uint32_t, uint64_t>;
    ColumnWork::Entries spreadMemory;
    ColumnWork::LargeVector<Record> sortedRecords;
    const Record* records = nullptr;
    if (keyBytes >= 3 && count >= gSizes.SpreadRows &&
        SpreadNumbers<Record>(keyAt, count, keyBytes, uniqueOnly ? nullptr : sink, spreadMemory)) {
        if (!uniqueOnly) {
            sink = nullptr;
            EntriesOverRecords<Record>(spreadMemory, count);
            out.swap(spreadMemory);
            return;
        }
        records = reinterpret_cast<const Record*>(spreadMemory.data());
    } else {
        sortedRecords.resize(count);
        ColumnWork::ParallelRanges(count, gSizes.Piece, [&](uint64_t begin, uint64_t end) {
            for (uint64_t i = begin; i < end; ++i)
                sortedRecords[i] = MakeRecord(static_cast<RecordKeyType>(keyAt(i)), static_cast<uint32_t>(i));
        });
        // Records start in entry order, so a stable sort by key alone keeps
        // equal values in view order.
        ColumnWork::RadixSort(sortedRecords, keyBytes, [](const Record& r) { return RecordKey(r); });
        records = sortedRecords.data();
    }
    if (!uniqueOnly) {
        out.resize(count);
        ColumnWork::ParallelRanges(count, gSizes.Piece, [&](uint64_t begin, uint64_t end) {
            for (uint64_t k = begin; k < end; ++k)
                out[k] = RecordEntry(records[k]);
        });
        return;
    }
    out.clear();
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t key = RecordKey(records[k]);
        if (k > 0 && key == RecordKey(records[k - 1]) && !(zeroIsNaN && key == 0))
            continue;
        out.push_back(RecordEntry(records[k]));
    }
}

// The order of the keys keyAt gives, 0 .. top: counted when they take few
// values, else sorted on as many bytes as top needs, in the records of
// 32-bit keys when it fits them (two thirds the memory of 64-bit ones).
template <class Keys>
void OrderKeys(const Keys& keyAt, uint64_t n, uint64_t top, bool uniqueOnly, bool zeroIsNaN, const EntrySink*& sink,
               ColumnWork::Entries& out)
{
    if (n >= gSizes.Piece && top < std::min<uint64_t>(kCountedSpan, n / 4) && !(uniqueOnly && zeroIsNaN))
        return CountedNumbers(keyAt, n, top + 1, uniqueOnly, out);
    const unsigned keyBytes = top > 0 ? (std::bit_width(top) + 7) / 8 : 0;
    if (keyBytes <= 4)
        return SortedNumbers<uint64_t>(keyAt, n, uniqueOnly, zeroIsNaN, keyBytes, sink, out);
    SortedNumbers<WideRecord>(keyAt, n, uniqueOnly, zeroIsNaN, keyBytes, sink, out);
}

template <class T>
void Numbers(const Column& column, const VisibleRows& rows, bool uniqueOnly, const EntrySink*& sink,
             ColumnWork::Entries& out)
{
    uint64_t low = 0, high = 0;
    KeyBounds<T>(column, rows, low, high);
    if (rows.Count == 0)
        low = high = 0;
    // Keys above the smallest.
    const auto keyAt = [&column, &rows, low](uint64_t i) {
        return uint64_t(KeyOf(column.Value<T>(rows.RowAt(i)))) - low;
    };
    OrderKeys(keyAt, rows.Count, high - low, uniqueOnly, KeyZeroIsNaN<T> && low == 0, sink, out);
}

// Units that 64-bit integers are often whole multiples of, largest first,
// each a multiple of the next: the nanoseconds of a day, an hour, a minute, a
// second, a millisecond and a microsecond, and 1.
constexpr uint64_t kUnits[] = {86400000000000, 3600000000000, 60000000000, 1000000000, 1000000, 1000, 1};

// Whether kUnits[unit] divides x; each case divides by a constant, which
// compiles to multiplications.
inline bool UnitDivides(unsigned unit, uint64_t x)
{
    switch (unit) {
    case 0: return x % kUnits[0] == 0;
    case 1: return x % kUnits[1] == 0;
    case 2: return x % kUnits[2] == 0;
    case 3: return x % kUnits[3] == 0;
    case 4: return x % kUnits[4] == 0;
    case 5: return x % kUnits[5] == 0;
    default: return true;
    }
}

// The null of a 64-bit integer (and of a date-time) is key 0, below every
// value: keys 0 for the nulls (when there are any) and the values' keys
// above them, from the smallest value up in steps of the unit that divides
// every value's distance from it, so a column of dates or of whole seconds,
// whose nanoseconds span some 58 bits, sorts on the few bytes its distinct
// steps need, and a null does not stretch the span down to the type's
// smallest value.
template <uint64_t Unit>
void BigIntsBy(const Column& column, const VisibleRows& rows, uint64_t low, uint64_t high, bool nulls, bool uniqueOnly,
               const EntrySink*& sink, ColumnWork::Entries& out)
{
    const uint64_t above = nulls ? 1 : 0;
    const auto keyAt = [&column, &rows, low, above](uint64_t i) {
        const uint64_t key = KeyOf(column.Value<int64_t>(rows.RowAt(i)));
        return key == 0 ? 0 : (key - low) / Unit + above;
    };
    OrderKeys(keyAt, rows.Count, (high - low) / Unit + above, uniqueOnly, false, sink, out);
}

void BigInts(const Column& column, const VisibleRows& rows, bool uniqueOnly, const EntrySink*& sink,
             ColumnWork::Entries& out)
{
    const uint64_t n = rows.Count;
    const auto keyOf = [&](uint64_t i) { return KeyOf(column.Value<int64_t>(rows.RowAt(i))); };
    // The unit is found against the first value: d divides every distance
    // from the smallest exactly when it divides every distance from any one
    // value.
    uint64_t first = 0;
    for (uint64_t i = 0; i < n && first == 0; ++i)
        first = keyOf(i);
    uint64_t low = first, high = first;
    unsigned unit = 0;
    bool nulls = first == 0 && n > 0;
    std::mutex bounds;
    ColumnWork::ParallelRanges(first == 0 ? 0 : n, gSizes.Piece, [&](uint64_t begin, uint64_t end) {
        uint64_t pieceLow = first, pieceHigh = first;
        unsigned pieceUnit = 0;
        bool pieceNulls = false;
        for (uint64_t i = begin; i < end; ++i) {
            const uint64_t key = keyOf(i);
            if (key == 0) {
                pieceNulls = true;
                continue;
            }
            pieceLow = std::min(pieceLow, key);
            pieceHigh = std::max(pieceHigh, key);
            const uint64_t distance = std::max(key, first) - std::min(key, first);
            while (!UnitDivides(pieceUnit, distance))
                ++pieceUnit;
        }
        std::lock_guard<std::mutex> lock(bounds);
        low = std::min(low, pieceLow);
        high = std::max(high, pieceHigh);
        unit = std::max(unit, pieceUnit);
        nulls = nulls || pieceNulls;
    });
    switch (unit) {
    case 0: return BigIntsBy<kUnits[0]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    case 1: return BigIntsBy<kUnits[1]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    case 2: return BigIntsBy<kUnits[2]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    case 3: return BigIntsBy<kUnits[3]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    case 4: return BigIntsBy<kUnits[4]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    case 5: return BigIntsBy<kUnits[5]>(column, rows, low, high, nulls, uniqueOnly, sink, out);
    default: return BigIntsBy<1>(column, rows, low, high, nulls, uniqueOnly, sink, out);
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
    const unsigned shareBits = n < gSizes.Piece ? 0 : 6;
    const uint64_t shares = uint64_t(1) << shareBits;
    const uint64_t pieces = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ColumnWork::ThreadCount()) * 4, n / gSizes.Piece));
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

constexpr uint32_t kNoText = KeyBytes::TextSlot::kEmpty;

// The distinct texts of some view positions by their bytes, each with the
// first position that holds it: open addressing over
// the texts met so far. A slot keeps its text's length and first 16 bytes,
// so checking a short text reads the slot alone; the rest of a longer text
// is read where its first row has it.
class ByteTexts {
public:
    struct Text {
        const unsigned char* Bytes;
        uint64_t Hash;
        uint32_t First;
        uint16_t Length;
    };
    std::vector<Text> Texts;

    explicit ByteTexts(uint64_t limit) : m_Limit(limit) { Resize(1024); }

    // The number of the text (head: its first 16 bytes as KeyBytes::TextHead
    // gives them), a new one for a text not met yet (first at entry);
    // kNoText when that would pass the limit. least: entry may come before
    // the text's first so far, which it then becomes.
    uint32_t Find(uint64_t hash, const unsigned char* bytes, uint16_t length, const uint64_t head[2], uint32_t entry,
                  bool least = false)
    {
        for (uint64_t i = hash & m_Mask;; i = (i + 1) & m_Mask) {
            const Slot& slot = m_Slots[i];
            if (slot.Id == kNoText) {
                if (Texts.size() >= m_Limit)
                    return kNoText;
                const auto id = static_cast<uint32_t>(Texts.size());
                Texts.push_back(Text{bytes, hash, entry, length});
                m_Slots[i] = SlotOf(id);
                if (Texts.size() * 2 > m_Slots.size())
                    Resize(m_Slots.size() * 2);
                return id;
            }
            if (slot.Holds(hash, length, head) &&
                (length <= 16 || KeyBytes::SameBytes(Texts[slot.Id].Bytes + 16, bytes + 16, length - 16u))) {
                if (least)
                    Texts[slot.Id].First = std::min(Texts[slot.Id].First, entry);
                return slot.Id;
            }
        }
    }
    uint32_t Find(uint64_t hash, const unsigned char* bytes, uint16_t length, uint32_t entry)
    {
        uint64_t head[2];
        KeyBytes::TextHead(bytes, length, head);
        return Find(hash, bytes, length, head, entry);
    }
    // Asks for the slot a look-up of this hash starts at.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(m_Slots.data() + (hash & m_Mask)); }

private:
    using Slot = KeyBytes::TextSlot;
    uint64_t m_Limit;
    uint64_t m_Mask = 0;
    std::vector<Slot> m_Slots;

    Slot SlotOf(uint32_t id) const
    {
        const Text& text = Texts[id];
        Slot slot;
        slot.Hash = text.Hash;
        slot.Id = id;
        slot.Length = text.Length;
        KeyBytes::TextHead(text.Bytes, text.Length, slot.Head);
        return slot;
    }
    void Resize(uint64_t size)
    {
        m_Slots.assign(size, Slot{});
        m_Mask = size - 1;
        for (uint32_t id = 0; id < Texts.size(); ++id) {
            uint64_t i = Texts[id].Hash & m_Mask;
            while (m_Slots[i].Id != kNoText)
                i = (i + 1) & m_Mask;
            m_Slots[i] = SlotOf(id);
        }
    }
};

inline uint64_t TextHash(const unsigned char* bytes, uint16_t length)
{
    return KeyBytes::FinishHash(KeyBytes::MixText(0, bytes, length));
}

// Tables of texts, each made by the thread that fills it: their memory is
// first touched there, not by the thread that starts the work.
using ThreadTexts = std::vector<std::optional<ByteTexts>>;

// The texts of the tables in one list, each with its least first position;
// toAll, when given, takes the number in the list of each table's texts.
// The texts are cut by the top bits of their hash into shares, each gathered
// on a thread of its own from every table, and the shares follow each other
// in the list; each table's texts are first put in order of their share on
// its own thread, so that a share reads only its own texts. False when the
// list would hold more than limit texts.
bool MergeTexts(const ThreadTexts& tables, uint64_t limit, std::vector<ByteTexts::Text>& all,
                std::vector<std::vector<uint32_t>>* toAll)
{
    const uint64_t count = tables.size();
    if (count == 1) {
        if (tables[0]->Texts.size() > limit)
            return false;
        all = tables[0]->Texts;
        if (toAll) {
            toAll->assign(1, std::vector<uint32_t>(all.size()));
            std::iota((*toAll)[0].begin(), (*toAll)[0].end(), 0u);
        }
        return true;
    }
    const unsigned shareBits = static_cast<unsigned>(std::bit_width(count * 2 - 1));
    const uint64_t shares = uint64_t(1) << shareBits;
    auto shareOf = [&](uint64_t hash) { return hash >> (64 - shareBits); };
    ThreadTexts shared(shares);
    if (toAll) {
        toAll->resize(count);
        for (uint64_t t = 0; t < count; ++t)
            (*toAll)[t].resize(tables[t]->Texts.size());
    }
    // Each table's text numbers by share, ascending within one, and where
    // each share's start.
    std::vector<std::vector<uint32_t>> byShare(count);
    std::vector<uint64_t> starts(count * (shares + 1), 0);
    ColumnWork::ParallelFor(count, [&](uint64_t t) {
        const std::vector<ByteTexts::Text>& texts = tables[t]->Texts;
        uint64_t* start = starts.data() + t * (shares + 1);
        for (const ByteTexts::Text& text : texts)
            ++start[shareOf(text.Hash) + 1];
        for (uint64_t share = 0; share < shares; ++share)
            start[share + 1] += start[share];
        std::vector<uint64_t> next(start, start + shares);
        byShare[t].resize(texts.size());
        for (size_t id = 0; id < texts.size(); ++id)
            byShare[t][next[shareOf(texts[id].Hash)]++] = static_cast<uint32_t>(id);
    });
    std::atomic<bool> tooMany{false};
    ColumnWork::ParallelFor(shares, [&](uint64_t share) {
        ByteTexts& gathered = shared[share].emplace(limit);
        for (uint64_t t = 0; t < count; ++t) {
            const std::vector<ByteTexts::Text>& texts = tables[t]->Texts;
            const uint64_t* start = starts.data() + t * (shares + 1);
            for (uint64_t k = start[share]; k < start[share + 1]; ++k) {
                const uint32_t id = byShare[t][k];
                const ByteTexts::Text& text = texts[id];
                const uint32_t g = gathered.Find(text.Hash, text.Bytes, text.Length, text.First);
                if (g == kNoText) {
                    tooMany = true;
                    return;
                }
                if (text.First < gathered.Texts[g].First) {
                    gathered.Texts[g].First = text.First;
                    gathered.Texts[g].Bytes = text.Bytes;
                }
                if (toAll)
                    (*toAll)[t][id] = g;
            }
        }
    });
    std::vector<uint64_t> shareStart(shares + 1, 0);
    for (uint64_t share = 0; share < shares; ++share)
        shareStart[share + 1] = shareStart[share] + shared[share]->Texts.size();
    if (tooMany || shareStart[shares] > limit)
        return false;
    all.clear();
    all.reserve(shareStart[shares]);
    for (const std::optional<ByteTexts>& gathered : shared)
        all.insert(all.end(), gathered->Texts.begin(), gathered->Texts.end());
    if (toAll)
        ColumnWork::ParallelFor(count, [&](uint64_t t) {
            const std::vector<ByteTexts::Text>& texts = tables[t]->Texts;
            for (size_t id = 0; id < texts.size(); ++id)
                (*toAll)[t][id] += static_cast<uint32_t>(shareStart[shareOf(texts[id].Hash)]);
        });
    return true;
}

enum class Gathered { Done, TooMany, Broken };

// The order of the texts when they take few distinct values: every thread
// gathers the texts of consecutive view positions by their bytes (hashed
// once), the pieces' texts meet in one table, only the distinct texts are
// sorted by weights (texts equal by weights but not byte for byte make one
// rank), and the positions are then placed rank by rank in view order, which
// is the stable sort. With uniqueOnly, the first position of each rank in
// rank order. TooMany, out untouched, when the texts take too many values
// for this to pay.
Gathered GatherTexts(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
                     ColumnWork::Entries& out)
{
    const uint64_t n = rows.Count;
    if (n == 0) {
        out.clear();
        return Gathered::Done;
    }
    // Past this many distinct texts, merging the pieces' tables on one
    // thread costs about as much as sorting the rows (a quarter of the
    // sample at least).
    const uint64_t sampleSize = gSizes.TextSample;
    const uint64_t limit = std::max<uint64_t>(n / 32, sampleSize / 4);
    // Texts spread over the rows, nearly all different, foretell about as
    // many distinct texts as rows. The sample is read in short runs of
    // consecutive rows spread over the table: a row read alone costs a page
    // of the offsets, one of the lengths and one of the texts, each mapped
    // on first touch, so a run of rows costs about what one row does. Runs
    // of repeated texts make the sample see fewer distinct texts than there
    // are; the gathering then stops at its own limit and the sort of all
    // rows takes over. Runs of 64 rows at least, 64 runs at most: each run
    // costs the page faults of its first rows.
    const uint64_t kRun = std::max<uint64_t>(64, sampleSize / 64);
    if (n > 8 * sampleSize) {
        const uint64_t parts = std::min<uint64_t>(ColumnWork::ThreadCount(), 16);
        ThreadTexts samples(parts);
        std::atomic<bool> broken{false};
        ColumnWork::ParallelFor(parts, [&](uint64_t part) {
            ByteTexts& sample = samples[part].emplace(sampleSize);
            for (uint64_t k = part * sampleSize / parts, end = (part + 1) * sampleSize / parts; k < end; ++k) {
                const uint64_t i = (k / kRun) * n / (sampleSize / kRun) + k % kRun;
                const unsigned char* bytes = nullptr;
                uint16_t length = 0;
                if (!column.Text(rows.RowAt(i), bytes, length)) {
                    broken = true;
                    return;
                }
                sample.Find(TextHash(bytes, length), bytes, length, static_cast<uint32_t>(i));
            }
        });
        if (broken)
            return Gathered::Broken;
        std::vector<ByteTexts::Text> sampled;
        if (!MergeTexts(samples, sampleSize / 2, sampled, nullptr))
            return Gathered::TooMany;
    }
    // Pieces which the threads take in runs, each into a table of its own: a
    // thread slowed by other work on its processor leaves its later runs to
    // the others instead of ending the loop last. A thread meets its pieces
    // in view order, so the first position it keeps of a text is its first
    // among them. The order keeps counts per piece and text, so it takes a
    // few pieces a thread; the distinct texts alone keep nothing per piece
    // and take short ones, an eighth of a piece however many rows, in runs
    // that shorten to single pieces at the end, so that the threads end
    // within a short piece of each other (at 100M rows a piece of 8 threads'
    // 128 each took ~2 ms).
    const uint64_t threads = std::clamp<uint64_t>(n / gSizes.Piece, 1, ColumnWork::ThreadCount());
    const uint64_t pieceRows = uniqueOnly ? std::max<uint64_t>(1, gSizes.Piece / 8) : gSizes.Piece;
    const uint64_t pieceCount =
        uniqueOnly ? std::max<uint64_t>(1, n / pieceRows) : std::clamp<uint64_t>(n / pieceRows, 1, threads * 8);
    ColumnWork::ItemRuns runs(pieceCount, threads, ColumnWork::kLongestRunRows / pieceRows);
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieceCount; };
    // Half the longest run's rows asked for ahead of a thread at most.
    const uint64_t aheadPieces = std::max<uint64_t>(2, ColumnWork::kLongestRunRows / 2 / pieceRows);
    ThreadTexts tables(threads);
    // For the order: the text number of every position in its thread's
    // table, the thread of every piece, and the rows of each text of each
    // piece.
    ColumnWork::LargeVector<uint32_t> textOf(uniqueOnly ? 0 : n);
    std::vector<uint32_t> threadOf(uniqueOnly ? 0 : pieceCount, 0);
    std::vector<std::vector<uint32_t>> counts(uniqueOnly ? 0 : pieceCount);
    std::atomic<int> stop{0}; // 1: too many texts; 2: a text outside the heap
    ColumnWork::ParallelFor(threads, [&](uint64_t thread) {
        ByteTexts& table = tables[thread].emplace(limit);
        // Pieces are taken one at a time: one of a thread that lost its
        // processor is all it holds up, the rest of its run going to the
        // threads that end theirs. A run taken from another thread may lie
        // below this thread's earlier pieces: its texts keep their least
        // first positions then.
        uint64_t askedTo = 0, runStart = 0, highest = 0;
        bool least = false;
        for (uint64_t piece = 0, runEnd = 0; runs.Take(thread, piece, runEnd);) {
            // The texts of the next pieces of a run asked for ahead by the
            // thread that reads them, a stretch at a time: what the file
            // cache lost comes from the disk in large reads on all threads
            // at once while each works on the pieces before, and what it
            // holds costs a look-up a page. The pieces are then read as
            // met; a thread that loses its processor holds up the piece it
            // is on, the rest of its run going to the others.
            const bool fresh = piece < runStart || piece >= askedTo;
            if (fresh || (askedTo < runEnd && piece + aheadPieces / 2 >= askedTo)) {
                const uint64_t to = std::min(runEnd, piece + aheadPieces);
                ReadRowsAhead(column, rows, pieceBegin(fresh ? piece : askedTo), pieceBegin(to));
                if (fresh)
                    runStart = piece;
                askedTo = to;
            }
            least = least || piece < highest;
            highest = std::max(highest, piece);
            if (!uniqueOnly)
                threadOf[piece] = static_cast<uint32_t>(thread);
            // Positions go in batches: a batch's texts read and hashed first
            // (each text's first 16 bytes read once, for its hash and its slot
            // check), their slots asked of the memory meanwhile, then the
            // look-ups.
            constexpr unsigned kBatch = 16;
            uint64_t hashes[kBatch];
            uint64_t heads[kBatch][2];
            const unsigned char* bytes[kBatch];
            uint16_t lengths[kBatch];
            for (uint64_t begin = pieceBegin(piece), end = pieceBegin(piece + 1); begin < end; begin += kBatch) {
                if ((begin & 4095) < kBatch && stop.load(std::memory_order_relaxed))
                    return;
                const unsigned batch = static_cast<unsigned>(std::min<uint64_t>(kBatch, end - begin));
                for (unsigned b = 0; b < batch; ++b) {
                    bytes[b] = nullptr;
                    lengths[b] = 0;
                    if (!column.Text(rows.RowAt(begin + b), bytes[b], lengths[b])) {
                        stop = 2;
                        return;
                    }
                    KeyBytes::TextHead(bytes[b], lengths[b], heads[b]);
                    hashes[b] = KeyBytes::FinishHash(KeyBytes::MixTextHead(0, bytes[b], lengths[b], heads[b]));
                    table.Prefetch(hashes[b]);
                }
                for (unsigned b = 0; b < batch; ++b) {
                    const uint64_t i = begin + b;
                    const uint32_t id =
                        table.Find(hashes[b], bytes[b], lengths[b], heads[b], static_cast<uint32_t>(i), least);
                    if (id == kNoText) {
                        int none = 0;
                        stop.compare_exchange_strong(none, 1);
                        return;
                    }
                    if (!uniqueOnly) {
                        // A text met first in an earlier piece of this
                        // thread may be missing from this piece's counts.
                        std::vector<uint32_t>& count = counts[piece];
                        if (id >= count.size())
                            count.resize(id + 1, 0);
                        ++count[id];
                        textOf[i] = id;
                    }
                }
            }
        }
    });
    if (stop == 2)
        return Gathered::Broken;
    if (stop == 1)
        return Gathered::TooMany;

    // The threads' texts in one list, each with its least first position:
    // the threads' pieces interleave in view order.
    std::vector<ByteTexts::Text> allTexts;
    std::vector<std::vector<uint32_t>> toAll;
    if (!MergeTexts(tables, limit, allTexts, uniqueOnly ? nullptr : &toAll))
        return Gathered::TooMany;

    // The distinct texts by weights, then by first position: a strict total
    // order, texts equal by weights adjacent with the earliest first.
    struct Ranked {
        TextRecord Record;
        uint32_t Text;
    };
    std::vector<Ranked> order(allTexts.size());
    for (uint32_t g = 0; g < order.size(); ++g) {
        const ByteTexts::Text& text = allTexts[g];
        order[g] = Ranked{TextRecord{TextPrefix(weights, text.Bytes, text.Length), text.Bytes, text.First, text.Length}, g};
    }
    const TextLess less{weights};
    ColumnWork::ParallelSort(order, [&less](const Ranked& a, const Ranked& b) { return less(a.Record, b.Record); });
    std::vector<uint32_t> rankOf(order.size());
    uint32_t ranks = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || !less.Same(order[k - 1].Record, order[k].Record)) {
            ++ranks;
            if (uniqueOnly)
                out.push_back(order[k].Record.Entry);
        }
        rankOf[order[k].Text] = ranks - 1;
    }
    if (uniqueOnly)
        return Gathered::Done;

    // Where each piece writes the positions of each rank: ranks in order,
    // pieces in order within a rank.
    std::vector<std::vector<uint32_t>> rankOfText(threads);
    for (uint64_t thread = 0; thread < threads; ++thread) {
        rankOfText[thread].resize(toAll[thread].size());
        for (size_t id = 0; id < toAll[thread].size(); ++id)
            rankOfText[thread][id] = rankOf[toAll[thread][id]];
    }
    std::vector<uint64_t> next(pieceCount * ranks, 0);
    for (uint64_t piece = 0; piece < pieceCount; ++piece) {
        const std::vector<uint32_t>& rankOfId = rankOfText[threadOf[piece]];
        for (size_t id = 0; id < counts[piece].size(); ++id)
            next[piece * ranks + rankOfId[id]] += counts[piece][id];
    }
    ColumnWork::PlaceByBucket(next, pieceCount, ranks);
    out.resize(n);
    ColumnWork::ParallelFor(pieceCount, [&](uint64_t piece) {
        uint64_t* to = next.data() + piece * ranks;
        const uint32_t* rank = rankOfText[threadOf[piece]].data();
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
            out[to[rank[textOf[i]]]++] = static_cast<uint32_t>(i);
    });
    return Gathered::Done;
}

bool Texts(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
           ColumnWork::Entries& out)
{
    switch (GatherTexts(column, rows, weights, uniqueOnly, out)) {
    case Gathered::Done: return true;
    case Gathered::Broken: return false;
    case Gathered::TooMany: out.clear(); break;
    }
    // Only the first row of each distinct text is sorted: the smallest entry
    // of a run of equal texts, which is what the stable sort keeps first.
    std::vector<uint32_t> firsts;
    if (uniqueOnly && !FirstOfEachText(column, rows, weights, firsts))
        return false;
    const uint64_t count = uniqueOnly ? firsts.size() : rows.Count;
    ColumnWork::LargeVector<TextRecord> records(count);
    std::atomic<bool> broken{false};
    ColumnWork::ParallelRanges(count, gSizes.Piece, [&](uint64_t begin, uint64_t end) {
        if (!uniqueOnly)
            BringInRows(column, rows, begin, end);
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
    out.resize(records.size());
    ColumnWork::ParallelRanges(records.size(), gSizes.Piece, [&](uint64_t begin, uint64_t end) {
        for (uint64_t k = begin; k < end; ++k)
            out[k] = records[k].Entry;
    });
    return true;
}

} // namespace

const WorkSizes& CurrentWorkSizes() { return gSizes; }

ScopedWorkSizes::ScopedWorkSizes(const WorkSizes& sizes) : Before(gSizes)
{
    // Half a piece is still a piece of rows; the fewest spread rows give
    // the top byte something to place; a text piece holds whole words of
    // hit bits; a text sample holds whole runs.
    gSizes = sizes;
    gSizes.Piece = std::max<uint64_t>(sizes.Piece, 2);
    gSizes.SpreadRows = std::max<uint64_t>(sizes.SpreadRows, 256);
    gSizes.BucketRecords = std::max<uint64_t>(sizes.BucketRecords, 2);
    gSizes.HitStretchWords = std::max<uint64_t>(sizes.HitStretchWords, 1);
    gSizes.TextPieceRows = std::max<uint64_t>(sizes.TextPieceRows, 64) / 64 * 64;
    gSizes.TextStretch = std::max<uint64_t>(sizes.TextStretch, 2);
    gSizes.TextSample = std::max<uint64_t>(sizes.TextSample, 256) / 64 * 64;
    gSizes.KeyPieceRows = std::max<uint64_t>(sizes.KeyPieceRows, 1);
    gSizes.KeySample = std::max<uint64_t>(sizes.KeySample, 256);
}

ScopedWorkSizes::~ScopedWorkSizes() { gSizes = Before; }

namespace {

bool OrderInto(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
               const EntrySink* sink, bool* streamed, ColumnWork::Entries& out, std::string& error)
{
    out.clear();
    if (streamed)
        *streamed = false;
    try {
        switch (column.Base) {
        case BaseInt: Numbers<int32_t>(column, rows, uniqueOnly, sink, out); break;
        case BaseFloat: Numbers<float>(column, rows, uniqueOnly, sink, out); break;
        case BaseBigInt: BigInts(column, rows, uniqueOnly, sink, out); break;
        case BaseBigFloat: Numbers<double>(column, rows, uniqueOnly, sink, out); break;
        case BaseText:
            if (Texts(column, rows, weights, uniqueOnly, out))
                break;
            error = "a text of the column lies outside the text file";
            return false;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        out.clear();
        return false;
    }
    if (streamed)
        *streamed = sink == nullptr;
    return true;
}

} // namespace

bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
                    ColumnWork::Entries& out, std::string& error)
{
    return OrderInto(column, rows, weights, uniqueOnly, nullptr, nullptr, out, error);
}

bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights,
                    const EntrySink& sink, bool& streamed, ColumnWork::Entries& out, std::string& error)
{
    return OrderInto(column, rows, weights, false, &sink, &streamed, out, error);
}

} // namespace ColumnCells
