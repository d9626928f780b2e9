// Key order by hashing: the rows are cut into a few consecutive pieces per
// thread, every thread gathers the keys of the pieces it takes in a table of
// its own, the threads' keys meet in one table, the distinct keys are sorted,
// and each piece places its rows in table order.
#include "dataframe/ops/HashOrder.h"

#include "data/values/ColumnTypes.h"
#include "data/values/IO_Datetimes.h"
#include "dataframe/ops/DFEvalCells.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/columns/FloatSum.h"
#include "dataframe/columns/KeyBytes.h"
#include "dataframe/columns/ParallelWork.h"
#include "dataframe/columns/RadixSort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>


namespace EvalCore {
namespace {

constexpr uint32_t kNone = KeyBytes::TextSlot::kEmpty;
// Below this many rows a piece is not worth a thread.

using KeyBytes::FinishHash;
using KeyBytes::Load4;
using KeyBytes::Load8;
using KeyBytes::Mix;
using KeyBytes::SameBytes;

template <class T> inline uint64_t OrderKey(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return RadixKey(v);
}

// The hash of one text key by its length and first 16 bytes (head, as
// KeyBytes::TextHead gives them) and the bytes past those: a 128-bit product
// folds each pair of words, fewer steps than RowKeys::Hash takes for a row
// that is only a text. The tables of one text key hash by this alone.
inline uint64_t Fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t OneTextHash(const unsigned char* p, uint16_t n, const uint64_t head[2])
{
    constexpr uint64_t kFirst = 0xa0761d6478bd642full, kSecond = 0xe7037ed1a0b428dbull, kRest = 0x8ebc6af09c88c6e3ull;
    uint64_t h = Fold(head[0] ^ kFirst, head[1] ^ kSecond ^ (uint64_t(n) << 48));
    if (n <= 16)
        return h;
    p += 16;
    n = static_cast<uint16_t>(n - 16);
    for (; n >= 8; p += 8, n -= 8)
        h = Fold(h ^ Load8(p), kRest);
    return n ? Fold(h ^ KeyBytes::TailWordEnding(p + n, n), kRest) : h;
}

// A key column as the passes read it.
struct KeyReader {
    int32_t Base = 0;
    unsigned Width = 0; // bytes per numeric cell; 0 for texts
    const unsigned char* Cells = nullptr;
    TextCells Texts;
};

// The key cells of rows: hashed and compared byte for byte to gather rows,
// compared by order to sort the distinct keys.
class RowKeys {
public:
    explicit RowKeys(const std::vector<KeyColumn>& keys)
    {
        for (const KeyColumn& k : keys) {
            KeyReader key;
            key.Base = k.Base;
            key.Width = k.Base == BaseText ? 0 : (k.Base == BaseInt || k.Base == BaseFloat ? 4 : 8);
            key.Cells = k.Cells;
            key.Texts = k.Texts;
            Keys.push_back(key);
        }
    }

    uint64_t Hash(uint64_t row) const
    {
        uint64_t h = 0;
        for (const KeyReader& k : Keys) {
            if (k.Width == 4) {
                h = Mix(h, Load4(k.Cells + row * 4));
            } else if (k.Width == 8) {
                h = Mix(h, Load8(k.Cells + row * 8));
            } else {
                const unsigned char* p;
                uint16_t n;
                k.Texts.Text(row, p, n);
                h = KeyBytes::MixText(h, p, n);
            }
        }
        return FinishHash(h);
    }

    // Appends the row's key cells to a table's store of keys: numbers as
    // their bytes, texts as a 2-byte length and their bytes.
    void Store(uint64_t row, std::vector<unsigned char>& store) const
    {
        for (const KeyReader& k : Keys) {
            if (k.Width) {
                const unsigned char* p = k.Cells + row * k.Width;
                store.insert(store.end(), p, p + k.Width);
                continue;
            }
            const unsigned char* p;
            uint16_t n;
            k.Texts.Text(row, p, n);
            const auto* length = reinterpret_cast<const unsigned char*>(&n);
            store.insert(store.end(), length, length + 2);
            store.insert(store.end(), p, p + n);
        }
    }

    // Whether the row's key cells are byte for byte the stored ones.
    bool SameAsStored(uint64_t row, const unsigned char* stored) const
    {
        for (const KeyReader& k : Keys) {
            if (k.Width == 4) {
                if (Load4(k.Cells + row * 4) != Load4(stored))
                    return false;
                stored += 4;
            } else if (k.Width == 8) {
                if (Load8(k.Cells + row * 8) != Load8(stored))
                    return false;
                stored += 8;
            } else {
                const unsigned char* p;
                uint16_t n, m;
                k.Texts.Text(row, p, n);
                std::memcpy(&m, stored, 2);
                if (n != m || !SameBytes(p, stored + 2, n))
                    return false;
                stored += 2 + n;
            }
        }
        return true;
    }

    // The order of keys from their cells as Store wrote them, so that
    // ordering the distinct keys reads their copies side by side rather than
    // the table's rows, which lie anywhere in a large table. The prefix is
    // the first key's order packed in a number: numbers by their radix key,
    // texts by their first eight weights; equal prefixes decide nothing.
    uint64_t PrefixStored(const unsigned char* stored) const
    {
        if (Keys.empty())
            return 0;
        return OrderOfStored(Keys[0], stored);
    }
    // -1, 0 or 1 by the order of the keys, the first key most significant.
    int CompareStored(const unsigned char* a, const unsigned char* b) const
    {
        for (const KeyReader& k : Keys) {
            if (k.Width) {
                const uint64_t ka = OrderOfStored(k, a), kb = OrderOfStored(k, b);
                if (ka != kb)
                    return ka < kb ? -1 : 1;
                a += k.Width;
                b += k.Width;
                continue;
            }
            uint16_t na, nb;
            std::memcpy(&na, a, 2);
            std::memcpy(&nb, b, 2);
            if (const int c = CompareText(ascii_map_no_case, a + 2, na, b + 2, nb))
                return c;
            a += 2 + na;
            b += 2 + nb;
        }
        return 0;
    }

private:
    std::vector<KeyReader> Keys;

    static uint64_t OrderOfStored(const KeyReader& k, const unsigned char* stored)
    {
        switch (k.Base) {
        case BaseInt: return OrderKey<int32_t>(stored);
        case BaseFloat: return OrderKey<float>(stored);
        case BaseBigInt: return OrderKey<int64_t>(stored);
        case BaseBigFloat: return OrderKey<double>(stored);
        default: break;
        }
        uint16_t n;
        std::memcpy(&n, stored, 2);
        uint64_t prefix = 0;
        for (unsigned i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < n ? ascii_map_no_case[stored[2 + i]] : 0);
        return prefix;
    }
};

// Open addressing over the distinct keys met so far: each slot holds a hash
// and the key's number. The keys' cells are copied into one store, so
// checking a row against a key reads the store, not the table's cells at
// the key's first row, which lie anywhere in a large table. A table of one
// text key also keeps each text's length in its slot and its first 16 bytes
// by key number beside it, so checking a row against a short text reads the
// slot and those 16 bytes: slots of 16 bytes, four to a cache line, keep a
// table of a few thousand keys inside a core's nearest caches with the
// texts streaming past, where slots holding the bytes too did not.
class KeyTable {
    // A table up to this many slots is kept at most a quarter full, beyond
    // it half: a small table stays in the nearest caches either way, and
    // there the look-ups that run on past their first slot cost the most.
    static constexpr uint64_t kSparseSlots = 1 << 16;

public:
    std::vector<uint32_t> Rows;    // by key number: the first row met with it
    std::vector<uint64_t> Hashes;  // by key number

    // slots: the table's first size, a power of two.
    KeyTable(const RowKeys& keys, uint64_t limit, bool oneText = false, uint64_t slots = 1024)
        : Keys(keys), Limit(limit), OneText(oneText)
    {
        Resize(slots);
    }

    // The number of the row's key, a new one for a key not met yet; kNone
    // when that would be more than the limit.
    uint32_t Find(uint32_t row, uint64_t hash)
    {
        for (uint64_t i = hash & Mask;; i = (i + 1) & Mask) {
            Slot& s = Slots[i];
            if (s.Id == kNone)
                return Add(row, hash, i);
            if (s.Hash == hash && Keys.SameAsStored(row, Stored.data() + StoredAt[s.Id]))
                return s.Id;
        }
    }
    // The same for a key given by its cells as RowKeys::Store writes them
    // (stored, bytes long) and the row it was met at: the cells are compared
    // and copied as they are, the table's row is not read.
    uint32_t FindStored(uint32_t row, uint64_t hash, const unsigned char* stored, uint64_t bytes)
    {
        for (uint64_t i = hash & Mask;; i = (i + 1) & Mask) {
            Slot& s = Slots[i];
            if (s.Id == kNone)
                return Add(row, hash, i, stored, bytes);
            if (s.Hash == hash && StoredBytes(s.Id) == bytes &&
                std::memcmp(Stored.data() + StoredAt[s.Id], stored, bytes) == 0)
                return s.Id;
        }
    }
    // The cells of key number id, as RowKeys::Store wrote them.
    const unsigned char* StoredCells(uint32_t id) const { return Stored.data() + StoredAt[id]; }
    uint64_t StoredBytes(uint32_t id) const
    {
        return (id + 1 < StoredAt.size() ? StoredAt[id + 1] : Stored.size()) - StoredAt[id];
    }
    // Hands over the stored cells of all keys and where each starts.
    void TakeStored(std::vector<unsigned char>& cells, std::vector<uint64_t>& at)
    {
        cells = std::move(Stored);
        at = std::move(StoredAt);
    }
    // Asks for the slot a look-up of this hash starts at.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(Slots.data() + (hash & Mask)); }
    // The same in a table of one text key, for a row whose text has these
    // bytes (head: its first 16, as KeyBytes::TextHead gives them).
    [[gnu::always_inline]] uint32_t FindText(uint32_t row, uint64_t hash, const unsigned char* bytes, uint16_t length,
                                             const uint64_t head[2])
    {
        for (uint64_t i = hash & Mask;; i = (i + 1) & Mask) {
            const Slot& s = Slots[i];
            if (s.Id == kNone)
                return Add(row, hash, i);
            if (s.Hash == hash && s.Length == length && HeadIs(s.Id, head) &&
                (length <= 16 || SameRest(bytes + 16, Stored.data() + StoredAt[s.Id] + 2 + 16, length - 16u)))
                return s.Id;
        }
    }

private:
    struct alignas(16) Slot {
        uint64_t Hash = 0;
        uint32_t Id = kNone;
        uint16_t Length = 0; // of a text key alone
    };
    static_assert(sizeof(Slot) == 16);
    const RowKeys& Keys;
    uint64_t Limit;
    bool OneText;
    std::vector<Slot> Slots;
    uint64_t Mask = 0;
    std::vector<unsigned char> Stored; // the key cells of every key number
    std::vector<uint64_t> StoredAt;    // by key number: where its cells start
    std::vector<uint64_t> Heads;       // one text key: by key number, two words of its first 16 bytes

    bool HeadIs(uint32_t id, const uint64_t head[2]) const
    {
        const uint64_t* h = Heads.data() + 2 * size_t(id);
        return ((h[0] ^ head[0]) | (h[1] ^ head[1])) == 0;
    }

    // Whether the bytes past the first 16 of two texts of the same length
    // agree, n of them: the 16 before each are readable, so the last few
    // come in one load on each side.
    static bool SameRest(const unsigned char* a, const unsigned char* b, unsigned n)
    {
        for (; n >= 8; a += 8, b += 8, n -= 8)
            if (Load8(a) != Load8(b))
                return false;
        return n == 0 || KeyBytes::TailWordEnding(a + n, n) == KeyBytes::TailWordEnding(b + n, n);
    }

    // A new key for the row in the empty slot i; its cells copied from
    // stored when given, else read from the row.
    [[gnu::noinline]] uint32_t Add(uint32_t row, uint64_t hash, uint64_t i, const unsigned char* stored = nullptr, uint64_t bytes = 0)
    {
        if (Rows.size() >= Limit)
            return kNone;
        const auto id = static_cast<uint32_t>(Rows.size());
        Rows.push_back(row);
        Hashes.push_back(hash);
        StoredAt.push_back(Stored.size());
        if (stored)
            Stored.insert(Stored.end(), stored, stored + bytes);
        else
            Keys.Store(row, Stored);
        if (OneText) {
            const unsigned char* cells = Stored.data() + StoredAt[id];
            uint16_t length;
            std::memcpy(&length, cells, 2);
            uint64_t head[2];
            KeyBytes::TextHead(cells + 2, length, head);
            Heads.insert(Heads.end(), head, head + 2);
        }
        Slots[i] = SlotOf(id);
        if (Rows.size() * (Slots.size() <= kSparseSlots ? 4 : 2) > Slots.size())
            Resize(Slots.size() * 2);
        return id;
    }
    Slot SlotOf(uint32_t id) const
    {
        Slot s;
        s.Hash = Hashes[id];
        s.Id = id;
        if (OneText)
            std::memcpy(&s.Length, Stored.data() + StoredAt[id], 2);
        return s;
    }
    void Resize(uint64_t size)
    {
        Slots.assign(size, Slot{});
        Mask = size - 1;
        for (uint32_t id = 0; id < Rows.size(); ++id) {
            uint64_t i = Hashes[id] & Mask;
            while (Slots[i].Id != kNone)
                i = (i + 1) & Mask;
            Slots[i] = SlotOf(id);
        }
    }
};

// The keys one thread met over the pieces it took, numbered as it met them.
struct KeysMet {
    std::vector<uint32_t> Rows;     // by local key number: its first row
    std::vector<uint64_t> Hashes;   // by local key number
    std::vector<unsigned char> Stored; // the key cells, as RowKeys::Store writes them
    std::vector<uint64_t> StoredAt;    // by local key number: where its cells start
    std::vector<uint32_t> ToGlobal; // local key number -> distinct key
};

// A consecutive piece of the rows and what its thread found in it.
struct Piece {
    uint64_t Begin = 0, End = 0;
    size_t Worker = 0;            // the thread whose key numbers Counts uses
    std::vector<uint32_t> Counts; // by local key number: rows with it here
};

// Pieces per thread: a thread slowed by its rows' memory, or by other work
// on its processor, leaves its later pieces to the others instead of ending
// the loop last.
constexpr uint64_t kPiecesPerThread = 16;

// Past this many distinct keys, gathering rows costs more than sorting them.
uint64_t KeyLimit(uint64_t rows) { return std::max<uint64_t>(rows / 8, 4096); }

// How many different hashes there are among these, told apart in one set
// of open addressing.
uint64_t DistinctHashes(const std::vector<uint64_t>& hashes)
{
    uint64_t slots = 4;
    while (slots < 4 * hashes.size())
        slots *= 2;
    std::vector<uint64_t> set(slots, 0);
    bool zero = false; // the hash 0, which marks an empty slot
    uint64_t distinct = 0;
    for (const uint64_t h : hashes) {
        if (h == 0) {
            distinct += !zero;
            zero = true;
            continue;
        }
        uint64_t i = h & (slots - 1);
        while (set[i] != 0 && set[i] != h)
            i = (i + 1) & (slots - 1);
        distinct += set[i] == 0;
        set[i] = h;
    }
    return distinct;
}

// Whether rows spread over the table, nearly all of them different, foretell
// about as many distinct keys as rows: no use gathering then.
bool LooksDistinct(const RowKeys& keys, uint64_t rows, unsigned threads)
{
    const uint64_t sampleSize = ColumnCells::CurrentWorkSizes().KeySample;
    if (rows <= 8 * sampleSize)
        return false;
    // The samples' keys are told apart by their hashes alone: two keys of
    // the same 64-bit hash among so few would at worst send the grouping on
    // to find that it has too many keys. Sampled on all threads, as each row
    // waits for the memory that holds it, the rows lying far apart. A first
    // sample of one row in 16 of the full one settles the usual case of keys
    // that repeat a lot: a tenth of its rows repeating foretells a few
    // thousand keys, of which the full sample would repeat many more.
    std::vector<uint64_t> hashes;
    const auto sample = [&](uint64_t count, size_t parts) {
        hashes.assign(count, 0);
        ColumnWork::RunParts(parts, [&](size_t part) {
            for (uint64_t i = part * count / parts, end = (part + 1) * count / parts; i < end; ++i)
                hashes[i] = keys.Hash(i * rows / count);
        });
        return DistinctHashes(hashes);
    };
    // The first sample on this thread alone: threads started for it would
    // take longer to start, on a busy machine, than its rows take to read.
    const uint64_t first = sampleSize / 16;
    if (sample(first, 1) <= first * 9 / 10)
        return false;
    return sample(sampleSize, std::clamp<size_t>(threads, 1, 16)) > sampleSize * 97 / 100;
}

std::vector<Piece> PiecesOf(uint64_t rows, unsigned threads)
{
    const uint64_t pieceCount =
        std::clamp<uint64_t>(rows / ColumnCells::CurrentWorkSizes().KeyPieceRows, 1,
                             uint64_t(std::max(threads, 1u)) * kPiecesPerThread);
    std::vector<Piece> pieces(pieceCount);
    for (uint64_t p = 0; p < pieceCount; ++p) {
        pieces[p].Begin = rows * p / pieceCount;
        pieces[p].End = rows * (p + 1) / pieceCount;
    }
    return pieces;
}

// The threads that work on the pieces.
size_t WorkersOf(const std::vector<Piece>& pieces, unsigned threads)
{
    return std::min<size_t>(pieces.size(), std::max(threads, 1u));
}

// Runs task(worker, piece) once for every piece on `workers` threads started
// for the call. A thread that ends a piece takes the next one left, so the
// pieces of one worker come in table order.
void ForPieces(size_t pieces, size_t workers, const std::function<void(size_t, size_t)>& task)
{
    std::atomic<size_t> next{0};
    ColumnWork::RunParts(workers, [&](size_t worker) {
        for (size_t p = next++; p < pieces; p = next++)
            task(worker, p);
    });
}

// The rows begin .. end - 1 gathered into one thread's table of keys:
// met(first, ids, hashes, count) for each batch of consecutive rows first ..
// first + count - 1 with their key numbers and hashes, in table order.
// Rows go in batches: the hashes of a batch first, their slots asked of the
// memory while the others are hashed, then the look-ups, which would
// otherwise each wait for a slot of a table larger than the nearest cache.
// One text key, the usual group-by, reads each row's text once for its hash
// (OneTextHash) and its comparison: oneText holds its cells then. False when
// the table met more distinct keys than its limit, which stop (read now and
// then) also tells of another thread; true sets it then.
// The rows GatherRange hands on at a time, at most.
constexpr unsigned kBatch = 32;

template <class Met>
bool GatherRange(KeyTable& table, const RowKeys& keys, const TextCells* oneText, uint64_t begin, uint64_t end,
                 std::atomic<bool>& stop, Met&& met)
{
    uint64_t hashes[kBatch];
    const unsigned char* bytes[kBatch];
    uint16_t lengths[kBatch];
    uint64_t heads[kBatch][2];
    uint32_t ids[kBatch];
    for (uint64_t first = begin; first < end; first += kBatch) {
        if (((first - begin) & 4095) < kBatch && stop.load(std::memory_order_relaxed))
            return false;
        const unsigned count = static_cast<unsigned>(std::min<uint64_t>(kBatch, end - first));
        for (unsigned b = 0; b < count; ++b) {
            const uint64_t row = first + b;
            if (oneText) {
                oneText->Text(row, bytes[b], lengths[b]);
                if (static_cast<uint64_t>(bytes[b] - oneText->Heap) + 16 <= oneText->HeapSize)
                    KeyBytes::TextHeadWithin(bytes[b], lengths[b], heads[b]);
                else
                    KeyBytes::TextHead(bytes[b], lengths[b], heads[b]);
                hashes[b] = OneTextHash(bytes[b], lengths[b], heads[b]);
            } else {
                hashes[b] = keys.Hash(row);
            }
            table.Prefetch(hashes[b]);
        }
        for (unsigned b = 0; b < count; ++b) {
            const uint64_t row = first + b;
            const uint32_t id = oneText ? table.FindText(static_cast<uint32_t>(row), hashes[b], bytes[b], lengths[b], heads[b])
                                        : table.Find(static_cast<uint32_t>(row), hashes[b]);
            if (id == kNone) {
                stop = true;
                return false;
            }
            ids[b] = id;
        }
        met(first, static_cast<const uint32_t*>(ids), static_cast<const uint64_t*>(hashes), count);
    }
    return true;
}

// Asks for the pages of rows [begin, end) of the key and aggregate columns
// a stretch of rows reads, ahead of them (ColumnCells::ReadAhead): the
// thread that reads them asks for them all at once, and pages the file cache has lost
// come from the disk in large reads, the threads' reads at once, instead
// of a fault at each page in turn. Pages in the cache cost a look-up each,
// far less than mapping them ahead would: they are mapped as met.
void ReadRowsAhead(const std::vector<KeyColumn>& columns, const std::vector<KeyAggregate>& aggregates, uint64_t begin,
                   uint64_t end)
{
    const auto ask = [begin, end](int32_t base, const unsigned char* cells, const TextCells& texts) {
        if (base == BaseText) {
            ColumnCells::ReadTextsAhead(texts.Offsets, texts.Lengths, texts.Heap, texts.HeapSize, begin, end);
        } else if (cells) {
            const unsigned width = base == BaseInt || base == BaseFloat ? 4 : 8;
            ColumnCells::ReadAhead(cells + begin * width, cells + end * width);
        }
    };
    for (const KeyColumn& k : columns)
        ask(k.Base, k.Cells, k.Texts);
    for (const KeyAggregate& a : aggregates)
        ask(a.Base, a.Cells, a.Texts);
}

// Whether a grouping by these key columns reads them as one text key.
bool OneTextKey(const std::vector<KeyColumn>& columns) { return columns.size() == 1 && columns[0].Base == BaseText; }

// The pieces' rows gathered by key, each thread in a table of its own:
// met(worker, piece, first, ids, count) for each batch of consecutive rows
// first .. first + count - 1 with the worker's key numbers, in table order
// within a piece. With countRows, each piece also counts the rows of each
// key it met (Piece::Counts), which placing the rows by key needs. Each
// piece's cells of the key columns and of the aggregates its rows are
// added to (also) are asked for as the piece begins. False when some
// worker met more distinct keys than the limit.
template <class Met>
bool GatherPieces(const std::vector<KeyColumn>& columns, const RowKeys& keys, uint64_t limit,
                  std::vector<Piece>& pieces, std::vector<KeysMet>& workers, bool countRows,
                  const std::vector<KeyAggregate>& also, Met&& met)
{
    std::atomic<bool> tooMany{false};
    const bool oneText = OneTextKey(columns);
    std::vector<KeyTable> tables(workers.size(), KeyTable(keys, limit, oneText));
    ForPieces(pieces.size(), workers.size(), [&](size_t w, size_t p) {
        Piece& piece = pieces[p];
        piece.Worker = w;
        ReadRowsAhead(columns, also, piece.Begin, piece.End);
        GatherRange(tables[w], keys, oneText ? &columns[0].Texts : nullptr, piece.Begin, piece.End, tooMany,
                    [&](uint64_t first, const uint32_t* ids, const uint64_t*, unsigned count) {
                        // Key numbers met first in an earlier piece of this
                        // worker may be missing here.
                        if (countRows) {
                            for (unsigned b = 0; b < count; ++b) {
                                if (ids[b] >= piece.Counts.size())
                                    piece.Counts.resize(ids[b] + 1, 0);
                                ++piece.Counts[ids[b]];
                            }
                        }
                        met(w, p, first, ids, count);
                    });
    });
    for (size_t w = 0; w < workers.size(); ++w) {
        workers[w].Rows = std::move(tables[w].Rows);
        workers[w].Hashes = std::move(tables[w].Hashes);
        tables[w].TakeStored(workers[w].Stored, workers[w].StoredAt);
    }
    return !tooMany;
}

// The distinct keys of all workers: each worker's key numbers mapped to
// them (ToGlobal), and the rows with each.
struct Distinct {
    std::vector<uint32_t> FirstRows; // by distinct key: the first row with it in table order
    std::vector<unsigned char> Stored; // the key cells, as RowKeys::Store writes them
    std::vector<uint64_t> StoredAt;    // by distinct key: where its cells start
    std::vector<uint64_t> RowCounts; // by distinct key; zeros where the pieces did not count rows
};

bool MergePieces(const RowKeys& keys, uint64_t limit, std::vector<KeysMet>& workers, const std::vector<Piece>& pieces,
                 Distinct& out)
{
    KeyTable distinct(keys, limit);
    for (KeysMet& worker : workers) {
        worker.ToGlobal.resize(worker.Rows.size());
        for (size_t id = 0; id < worker.Rows.size(); ++id) {
            const uint64_t at = worker.StoredAt[id];
            const uint64_t bytes = (id + 1 < worker.StoredAt.size() ? worker.StoredAt[id + 1] : worker.Stored.size()) - at;
            const uint32_t key = distinct.FindStored(worker.Rows[id], worker.Hashes[id], worker.Stored.data() + at, bytes);
            if (key == kNone)
                return false;
            worker.ToGlobal[id] = key;
            // Each worker met the key first at its least row; the workers'
            // pieces interleave, so the first row is the least of those.
            distinct.Rows[key] = std::min(distinct.Rows[key], worker.Rows[id]);
        }
    }
    out.RowCounts.assign(distinct.Rows.size(), 0);
    for (const Piece& piece : pieces) {
        const std::vector<uint32_t>& toGlobal = workers[piece.Worker].ToGlobal;
        for (size_t id = 0; id < piece.Counts.size(); ++id)
            out.RowCounts[toGlobal[id]] += piece.Counts[id];
    }
    out.FirstRows = std::move(distinct.Rows);
    distinct.TakeStored(out.Stored, out.StoredAt);
    return true;
}

// The distinct keys in order; keys equal by order but not byte for byte
// (texts differing only in case) are adjacent and make one rank.
struct Ranking {
    std::vector<uint32_t> Order;  // distinct keys, ranks in order
    std::vector<uint32_t> RankOf; // by distinct key
    std::vector<bool> Mixed;      // by rank: several distinct keys share it
};

Ranking RankKeys(const RowKeys& keys, const Distinct& distinct)
{
    struct Ranked {
        uint64_t Prefix;
        uint32_t Key;
    };
    const std::vector<uint32_t>& firstRows = distinct.FirstRows;
    const auto cells = [&](uint32_t key) { return distinct.Stored.data() + distinct.StoredAt[key]; };
    const size_t keyCount = firstRows.size();
    std::vector<Ranked> order(keyCount);
    for (uint32_t k = 0; k < keyCount; ++k)
        order[k] = Ranked{keys.PrefixStored(cells(k)), k};
    std::sort(order.begin(), order.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const int c = keys.CompareStored(cells(a.Key), cells(b.Key));
        return c != 0 ? c < 0 : firstRows[a.Key] < firstRows[b.Key];
    });
    Ranking ranking;
    ranking.Order.resize(keyCount);
    ranking.RankOf.resize(keyCount);
    for (size_t i = 0; i < keyCount; ++i) {
        const bool same = i > 0 && order[i].Prefix == order[i - 1].Prefix &&
                          keys.CompareStored(cells(order[i].Key), cells(order[i - 1].Key)) == 0;
        if (same)
            ranking.Mixed.back() = true;
        else
            ranking.Mixed.push_back(false);
        ranking.Order[i] = order[i].Key;
        ranking.RankOf[order[i].Key] = static_cast<uint32_t>(ranking.Mixed.size() - 1);
    }
    return ranking;
}

} // namespace

bool HashOrder(const std::vector<KeyColumn>& columns, uint64_t rows, unsigned threads, uint32_t* index,
               std::vector<uint32_t>* divStarts, uint32_t* divisionOf, bool firstsOnly)
{
    if (rows == 0) {
        if (divStarts)
            divStarts->clear();
        return true;
    }
    const RowKeys keys(columns);
    const uint64_t limit = KeyLimit(rows);
    if (LooksDistinct(keys, rows, threads))
        return false;
    std::vector<Piece> pieces = PiecesOf(rows, threads);
    const uint64_t pieceCount = pieces.size();
    std::vector<KeysMet> workers(WorkersOf(pieces, threads));
    // The key number of every row: local to its piece first, then distinct.
    // Kept in the caller's division buffer when there is one: the division
    // of a row replaces its key number once that has been read.
    std::unique_ptr<uint32_t[]> ownKeys;
    uint32_t* keyOf = divisionOf;
    if (!keyOf) {
        ownKeys.reset(new uint32_t[rows]);
        keyOf = ownKeys.get();
        ColumnWork::AdviseHugePages(keyOf, rows * sizeof(uint32_t));
    }
    if (!GatherPieces(columns, keys, limit, pieces, workers, true, {},
                      [keyOf](size_t, size_t, uint64_t first, const uint32_t* ids, unsigned count) {
                          std::memcpy(keyOf + first, ids, count * sizeof(uint32_t));
                      }))
        return false;
    Distinct distinct;
    if (!MergePieces(keys, limit, workers, pieces, distinct))
        return false;
    const std::vector<uint64_t>& keyRows = distinct.RowCounts;
    const Ranking ranking = RankKeys(keys, distinct);
    const std::vector<uint32_t>& rankOf = ranking.RankOf;
    const std::vector<bool>& mixed = ranking.Mixed;
    const size_t rankCount = mixed.size();

    // A rank of one key is one run, whose first row is the one the table of
    // distinct keys kept (met first, pieces being merged in order): with
    // every rank such, a caller that wants only those rows needs no scatter.
    if (firstsOnly && divStarts && std::find(mixed.begin(), mixed.end(), true) == mixed.end()) {
        divStarts->assign(rankCount + 1, 0);
        uint64_t at = 0;
        for (size_t r = 0; r < rankCount; ++r) {
            const uint32_t key = ranking.Order[r];
            (*divStarts)[r] = static_cast<uint32_t>(at);
            index[at] = distinct.FirstRows[key];
            at += keyRows[key];
        }
        (*divStarts)[rankCount] = static_cast<uint32_t>(rows);
        if (divisionOf) {
            ForPieces(pieceCount, workers.size(), [&](size_t, size_t p) {
                const Piece& piece = pieces[p];
                const std::vector<uint32_t>& toGlobal = workers[piece.Worker].ToGlobal;
                for (uint64_t row = piece.Begin; row < piece.End; ++row)
                    divisionOf[row] = rankOf[toGlobal[keyOf[row]]];
            });
        }
        return true;
    }

    // Where each piece writes the rows of each rank: ranks in order, pieces
    // in order within a rank, so equal keys keep table order.
    std::vector<uint64_t> next(pieceCount * rankCount, 0);
    for (uint64_t p = 0; p < pieceCount; ++p) {
        const std::vector<uint32_t>& toGlobal = workers[pieces[p].Worker].ToGlobal;
        for (size_t id = 0; id < pieces[p].Counts.size(); ++id)
            next[p * rankCount + rankOf[toGlobal[id]]] += pieces[p].Counts[id];
    }
    const std::vector<uint64_t> rankStart = ColumnWork::PlaceByBucket(next, pieceCount, rankCount);
    ForPieces(pieceCount, workers.size(), [&](size_t, size_t p) {
        const Piece& piece = pieces[p];
        const std::vector<uint32_t>& toGlobal = workers[piece.Worker].ToGlobal;
        uint64_t* to = next.data() + p * rankCount;
        for (uint64_t row = piece.Begin; row < piece.End; ++row) {
            const uint32_t key = toGlobal[keyOf[row]];
            keyOf[row] = key;
            index[to[rankOf[key]]++] = static_cast<uint32_t>(row);
        }
    });

    if (!divStarts)
        return true;
    divStarts->clear();
    divStarts->reserve(rankCount + 1);
    std::vector<uint32_t> firstDivision(rankCount);
    for (size_t r = 0; r < rankCount; ++r) {
        firstDivision[r] = static_cast<uint32_t>(divStarts->size());
        divStarts->push_back(static_cast<uint32_t>(rankStart[r]));
        if (!mixed[r])
            continue;
        for (uint64_t t = rankStart[r] + 1; t < rankStart[r + 1]; ++t)
            if (keyOf[index[t]] != keyOf[index[t - 1]])
                divStarts->push_back(static_cast<uint32_t>(t));
    }
    divStarts->push_back(static_cast<uint32_t>(rows));
    if (!divisionOf)
        return true;
    // A rank of one key is one run; the rows of a rank of several keys take
    // their runs from the walk over its positions, which reads the keys
    // after the divisions have replaced them.
    std::unique_ptr<uint32_t[]> keptKeys(new uint32_t[rows]);
    ColumnWork::AdviseHugePages(keptKeys.get(), rows * sizeof(uint32_t));
    std::memcpy(keptKeys.get(), keyOf, rows * sizeof(uint32_t));
    const uint32_t* keyAt = keptKeys.get();
    ForPieces(pieceCount, workers.size(), [&](size_t, size_t p) {
        for (uint64_t row = pieces[p].Begin; row < pieces[p].End; ++row)
            divisionOf[row] = firstDivision[rankOf[keyAt[row]]];
    });
    for (size_t r = 0; r < rankCount; ++r) {
        if (!mixed[r])
            continue;
        uint32_t division = firstDivision[r];
        for (uint64_t t = rankStart[r]; t < rankStart[r + 1]; ++t) {
            if (t > rankStart[r] && keyAt[index[t]] != keyAt[index[t - 1]])
                ++division;
            divisionOf[index[t]] = division;
        }
    }
    return true;
}

namespace {

// An aggregate's words in a group's accumulator: a count or the sum of
// 32-bit cells takes one; a sum of 64-bit cells also its lowest and highest
// running sum since the piece began, which tell, once the pieces are joined
// in order, whether the running sum in table order ever left the int64 range.
// A sum of 4-byte floats takes the words of its exact sum.
unsigned WordsOf(const KeyAggregate& a)
{
    if (a.What != KeyAggregate::Kind::Sum)
        return 1;
    return a.Base == BaseBigInt ? 3 : a.Base == BaseFloat ? FloatSum::kWords : 1;
}

template <class T> T CellAt(const unsigned char* cells, uint64_t row)
{
    T v;
    std::memcpy(&v, cells + row * sizeof(T), sizeof(T));
    return v;
}

bool HoldsValue(const KeyAggregate& a, uint64_t row)
{
    switch (a.Base) {
    case BaseInt: return !DFEvalCells::IsNull(CellAt<int32_t>(a.Cells, row));
    case BaseBigInt: return !DFEvalCells::IsNull(CellAt<int64_t>(a.Cells, row));
    case BaseFloat: return !DFEvalCells::IsNull(CellAt<float>(a.Cells, row));
    case BaseBigFloat: return !DFEvalCells::IsNull(CellAt<double>(a.Cells, row));
    default: break;
    }
    const unsigned char* p;
    uint16_t n;
    a.Texts.Text(row, p, n);
    return DFEvalCells::TextHoldsValue(p, n);
}

// Writes the groups in key order: the first row of each and, by aggregate,
// result(key, aggregate, overflowed[aggregate]) of its distinct key.
template <class Result>
void WriteGroups(const Ranking& ranking, const Distinct& distinct, size_t aggregates, std::vector<uint32_t>& firstRows,
                 std::vector<std::vector<int64_t>>& results, std::vector<uint64_t>& overflowed, Result&& result)
{
    const size_t keyCount = distinct.FirstRows.size();
    firstRows.resize(keyCount);
    results.assign(aggregates, std::vector<int64_t>(keyCount));
    overflowed.assign(aggregates, 0);
    for (size_t r = 0; r < keyCount; ++r) {
        const uint32_t key = ranking.Order[r];
        firstRows[r] = distinct.FirstRows[key];
        for (size_t i = 0; i < aggregates; ++i)
            results[i][r] = result(key, i, overflowed[i]);
    }
}

// Whether an aggregate's result depends on the order its cells are added in.
bool AddsInOrder(const KeyAggregate& a)
{
    return a.What == KeyAggregate::Kind::Mean || (a.What == KeyAggregate::Kind::Sum && (a.Base == BaseBigFloat || a.Serial));
}

// One aggregate's totals of the keys, by their numbers.
struct KeyTotals {
    std::vector<int64_t> Whole;  // counts (a mean's too), integer sums
    std::vector<double> Real;    // double sums
    std::vector<char> Over;      // 64-bit sums whose running total left the int64 range
    std::vector<__int128> Exact; // 4-byte float sums: FloatSum's words

    // Room for at least this many keys; never less than there was.
    void Grow(const KeyAggregate& a, size_t keys)
    {
        using Kind = KeyAggregate::Kind;
        if (keys <= Keys)
            return;
        Keys = keys;
        const bool real = a.What == Kind::Mean || (a.What == Kind::Sum && (a.Base == BaseBigFloat || a.Serial));
        const bool exact = a.What == Kind::Sum && a.Base == BaseFloat;
        if (!exact && !(a.What == Kind::Sum && real))
            Whole.resize(keys, 0);
        if (real)
            Real.resize(keys, 0.0);
        if (a.What == Kind::Sum && a.Base == BaseBigInt && !a.Serial)
            Over.resize(keys, 0);
        if (exact)
            Exact.resize(keys * FloatSum::kWords, 0);
    }

private:
    size_t Keys = 0;
};

// The word of one row's cell that the adding threads read in place of the
// column: a number's cell bits, a text's 1 when it holds a value, else 0.
inline uint64_t CellWord(const KeyAggregate& a, unsigned width, uint64_t row)
{
    if (a.Base == BaseText)
        return HoldsValue(a, row);
    uint64_t word = 0;
    std::memcpy(&word, a.Cells + row * width, width);
    return word;
}

// Adds into their keys' totals the words (CellWord) of n rows in table
// order; keys[r] is the key of row r.
void AddWords(const KeyAggregate& a, KeyTotals& t, const uint32_t* keys, const uint64_t* words, uint32_t n)
{
    using Kind = KeyAggregate::Kind;
    if (a.Base == BaseText) {
        for (uint32_t r = 0; r < n; ++r)
            t.Whole[keys[r]] += static_cast<int64_t>(words[r]);
        return;
    }
    DFEvalCells::WithCellType(a.Base, [&](auto cell) {
        using T = decltype(cell);
        // Each kind in a loop of its own: the usual one, a double's sum,
        // is a load, a test and an add a row.
        const auto each = [&](auto&& add) {
            for (uint32_t r = 0; r < n; ++r) {
                T v;
                std::memcpy(&v, words + r, sizeof(T));
                if (!DFEvalCells::IsNull(v))
                    add(keys[r], v);
            }
        };
        const auto real = [&](T v) {
            if constexpr (std::is_same_v<T, int64_t>)
                return a.Serial ? IO_Datetimes::DateTime::Datetime64ToExcel(v) : static_cast<double>(v);
            else
                return static_cast<double>(v);
        };
        if (a.What == Kind::Count) {
            int64_t* counts = t.Whole.data();
            each([counts](uint32_t k, T) { ++counts[k]; });
        } else if (a.What == Kind::Mean) {
            each([&](uint32_t k, T v) {
                t.Real[k] += real(v);
                ++t.Whole[k];
            });
        } else if constexpr (std::is_same_v<T, float>) {
            __int128* exact = t.Exact.data();
            each([exact](uint32_t k, T v) { FloatSum::Add(exact + uint64_t(k) * FloatSum::kWords, v); });
        } else if constexpr (std::is_same_v<T, int64_t>) {
            if (a.Serial)
                each([&](uint32_t k, T v) { t.Real[k] += real(v); });
            else
                each([&](uint32_t k, T v) { t.Over[k] |= __builtin_add_overflow(t.Whole[k], v, &t.Whole[k]); });
        } else if constexpr (std::is_same_v<T, double>) {
            double* sums = t.Real.data();
            each([sums](uint32_t k, T v) { sums[k] += v; });
        } else {
            int64_t* sums = t.Whole.data();
            each([sums](uint32_t k, T v) { sums[k] += v; });
        }
    });
}

// The result of one key's totals, as HashGroups gives it.
int64_t ResultOf(const KeyAggregate& a, const KeyTotals& t, uint32_t k, uint64_t& overflowed)
{
    using Kind = KeyAggregate::Kind;
    if (a.What == Kind::Count)
        return t.Whole[k];
    if (a.What == Kind::Mean)
        return std::bit_cast<int64_t>(t.Whole[k] ? t.Real[k] / static_cast<double>(t.Whole[k]) : _null_value_bigfloat);
    if (a.Base == BaseFloat)
        return std::bit_cast<int64_t>(FloatSum::Value(t.Exact.data() + uint64_t(k) * FloatSum::kWords));
    if (a.Base == BaseBigFloat || a.Serial)
        return std::bit_cast<int64_t>(t.Real[k]);
    if (a.Base == BaseBigInt && t.Over[k]) {
        ++overflowed;
        return _null_value_bigint;
    }
    return t.Whole[k];
}

// The groups of aggregates that add their cells in table order. The rows
// come in chunks, taken in table order by whichever thread is free, each
// thread gathering its chunks into a table of keys of its own; the keys
// new to the thread are then numbered among all (in one of several shares
// by the key's hash, each with a lock of its own), and the chunk is handed
// on as its rows' key numbers with their cells' words beside them (CellWord),
// a slice of its own for each part of the keys, in table order within it.
// The parts are added at once by whichever threads are free, one thread at
// a time on a part, each part chunk after chunk, so every key's cells come
// to its totals in table order, whatever the number of threads: the sums
// are those of one thread over the sorted rows bit for bit. The columns are
// read only by the gathering threads, each its own chunk's rows, asked for
// a stretch of chunks ahead; the adders read memory the gatherers have
// just written.
//
// No thread waits for another one's work while it has any of its own to
// do; one that has none sleeps until a chunk is handed on, added or given
// up. On a busy machine any thread may lose its processor for a while: a
// chunk whose gathering thread lost it is gathered again by a thread that
// has nothing else to do, the first to end handing it on; while an adding
// thread is away, the others add the other parts and go on gathering: each
// part's slice of a chunk is given back as that part has added it, so the
// part left behind holds only its own slices, a small share of the rows,
// and the others go on for hundreds of chunks. The rows handed and not yet
// added are bounded, so the memory is the keys, their totals and those
// rows, whatever the table's length.
bool OrderedGroups(const std::vector<KeyColumn>& columns, const RowKeys& keys, const std::vector<KeyAggregate>& aggregates,
                   uint64_t rows, unsigned threads, uint64_t limit, std::vector<uint32_t>& firstRows,
                   std::vector<std::vector<int64_t>>& results, std::vector<uint64_t>& overflowed)
{
    const bool oneText = OneTextKey(columns);
    const TextCells* texts = oneText ? &columns[0].Texts : nullptr;
    const size_t count = aggregates.size();
    const unsigned workers = std::max(threads, 1u);
    // Chunks of a few thousand rows: fewer would be more hand-overs than
    // work, more would leave more of the table's end to one thread.
    const uint64_t chunkRows = std::clamp<uint64_t>(rows / (uint64_t(workers) * 16), 4096, 8192);
    const uint64_t chunks = (rows + chunkRows - 1) / chunkRows;
    // Four shares of the keys per thread: the threads number the keys of
    // their first chunks, nearly all keys each, at the same time.
    const size_t shares = size_t(workers) * 4;
    const auto shareOf = [shares](uint64_t hash) { return static_cast<size_t>(((hash >> 32) * shares) >> 32); };
    // The keys' parts, added at once: key number k is in part k % parts,
    // its totals at k / parts there; a power of two, so that these are a
    // mask and a shift.
    const uint32_t parts = std::bit_ceil(workers);
    const unsigned partShift = static_cast<unsigned>(std::countr_zero(parts));
    const uint32_t partMask = parts - 1;
    std::vector<unsigned> cellWidth(count);
    for (size_t i = 0; i < count; ++i)
        cellWidth[i] = aggregates[i].Base == BaseInt || aggregates[i].Base == BaseFloat ? 4 : 8;
    // A handed row: its key number and a word per aggregate.
    const uint64_t rowBytes = sizeof(uint32_t) + count * sizeof(uint64_t);
    // Chunks from the one added next that may be handed on, and the rows
    // taken and not yet added, at most: four megabytes of handed rows, four
    // chunks per thread at least. A thread that loses its processor while
    // it adds a part holds back that part's slices alone: the others go on
    // for up to a ring of chunks, some two million rows, several of the
    // system's turns of a busy processor.
    const uint64_t ring = 256;
    const uint64_t budget = std::max<uint64_t>((uint64_t(4) << 20) / rowBytes, 4 * uint64_t(workers) * chunkRows);
    // The chunks whose pages one thread asks for at a time, a stretch
    // ahead of the one it gathers: a system call for many chunks, and
    // pages not in memory read while the threads work on the stretch before.
    const uint64_t aheadChunks = 16;

    // A part's rows of a chunk: their key numbers there (k / parts), then
    // each aggregate's words, Capacity apart. Given back once added, to the
    // spares of the thread that added it, for the next chunks of any part:
    // the pages stay, no new ones are asked of the system, and the spares
    // are as many as the slices ever held at once.
    struct Slice {
        std::unique_ptr<uint64_t[]> Data;
        uint32_t Capacity = 0;
        uint32_t Rows = 0;
        uint32_t* Codes() const { return reinterpret_cast<uint32_t*>(Data.get()); }
        uint64_t* Words(size_t i) const { return Data.get() + (uint64_t(Capacity) * 4 + 7) / 8 + i * Capacity; }
    };
    struct alignas(64) Spare {
        std::mutex Lock;
        std::vector<Slice> Free;
    };
    std::vector<Spare> spares(workers); // by the worker that added them
    // Room for rows rows on worker w: its own spare first, else another
    // thread's, grown when short by a quarter more than asked, as a part's
    // rows differ a little from chunk to chunk.
    const auto sliceFor = [&](size_t w, uint32_t rowCount) {
        Slice slice;
        if (rowCount == 0)
            return slice;
        for (size_t j = 0; j < workers && !slice.Data; ++j) {
            Spare& spare = spares[(w + j) % workers];
            std::lock_guard<std::mutex> hold(spare.Lock);
            if (!spare.Free.empty()) {
                slice = std::move(spare.Free.back());
                spare.Free.pop_back();
            }
        }
        if (slice.Capacity < rowCount) {
            slice.Capacity = std::max<uint32_t>((rowCount + rowCount / 4 + 63) & ~63u, 256);
            slice.Data.reset(new uint64_t[(uint64_t(slice.Capacity) * 4 + 7) / 8 + count * uint64_t(slice.Capacity)]);
        }
        slice.Rows = rowCount;
        return slice;
    };
    struct Chunk {
        std::vector<Slice> Slices; // by part, once handed on
        uint32_t Keys = 0;         // the keys numbered by then
        std::atomic<uint64_t> Handed{~uint64_t(0)}; // the chunk it holds, once handed on
        std::atomic<uint64_t> Again{~uint64_t(0)};  // the chunk being gathered again
        std::atomic<uint64_t> Taken{0}; // 1 + the last chunk whose handing on began
    };
    std::vector<Chunk> held(ring);
    for (Chunk& chunk : held)
        chunk.Slices.resize(parts);

    std::vector<KeyTable> tables(workers, KeyTable(keys, limit, oneText));
    std::vector<size_t> numbered(workers, 0); // by worker: its keys numbered among all so far
    // By worker and its key number: the key's number among all; each
    // worker's own.
    std::vector<std::vector<uint32_t>> keyOf(workers);
    // The distinct keys by share, each share's by its slots there, with
    // their numbers among all, and guarded by a lock of its own.
    struct alignas(64) ShareLock {
        std::mutex Lock;
    };
    std::vector<ShareLock> numbering(shares);
    // Each holds its share of the keys alone: it starts small.
    std::vector<KeyTable> sharedKeys(shares, KeyTable(keys, limit, false, 64));
    std::vector<std::vector<uint32_t>> numberOf(shares); // by share and slot
    std::atomic<uint32_t> distinctKeys{0};
    // By part: the next chunk it adds, whether a thread adds it now, and
    // its keys' totals by aggregate; each on cache lines of its own.
    struct alignas(64) Part {
        std::atomic<uint64_t> Next{0};
        std::atomic<bool> Busy{false};
        std::vector<KeyTotals> Totals;
    };
    std::vector<Part> progress(parts);
    for (Part& part : progress)
        part.Totals.resize(count);
    // The chunks every part has added.
    const auto added = [&] {
        uint64_t least = chunks;
        for (const Part& part : progress)
            least = std::min(least, part.Next.load(std::memory_order_acquire));
        return least;
    };
    std::atomic<uint64_t> pending{0}; // rows taken and not yet added
    std::atomic<uint64_t> nextChunk{0};
    std::atomic<size_t> nextWorker{0};
    std::atomic<bool> tooMany{false}, failed{false};

    // A thread that found nothing to do sleeps (ColumnWork::WaitChange)
    // until a chunk is handed on, a part of one added or the work given up:
    // on a busy machine, turning round would take the processor from the
    // threads that have the work.
    std::atomic<uint32_t> events{0};
    std::atomic<unsigned> sleepers{0};
    // An event wakes one sleeper: a chunk handed on or added makes work for
    // one thread, and any thread may take any work, so a second one woken
    // would find none and sleep again. The end of the work and a failure
    // wake them all.
    const auto tell = [&] {
        events.fetch_add(1);
        if (sleepers.load() != 0)
            ColumnWork::Wake(events, false);
    };
    const auto tellAll = [&] {
        events.fetch_add(1);
        ColumnWork::Wake(events, true);
    };
    const auto fail = [&] {
        failed = true;
        tellAll();
        return false;
    };

    // Adds the part's next chunks once handed on; whether there were any.
    const auto addNext = [&](size_t w, uint32_t p) {
        Part& part = progress[p];
        uint64_t c = part.Next.load(std::memory_order_acquire);
        if (c >= chunks || held[c % ring].Handed.load(std::memory_order_acquire) != c ||
            part.Busy.load(std::memory_order_relaxed) || part.Busy.exchange(true, std::memory_order_acquire))
            return false;
        bool any = false;
        for (unsigned k = 0; k < 16 && !failed.load(std::memory_order_relaxed); ++k) {
            c = part.Next.load(std::memory_order_relaxed);
            if (c >= chunks)
                break;
            Chunk& chunk = held[c % ring];
            if (chunk.Handed.load(std::memory_order_acquire) != c)
                break;
            Slice& slice = chunk.Slices[p];
            const uint32_t n = slice.Rows;
            for (size_t i = 0; i < count && n > 0; ++i) {
                part.Totals[i].Grow(aggregates[i], (chunk.Keys + partMask) >> partShift);
                AddWords(aggregates[i], part.Totals[i], slice.Codes(), slice.Words(i), n);
            }
            // The part's room given back before the chunk's place in the
            // ring may be taken again: that waits for every part's Next.
            pending.fetch_sub(n, std::memory_order_relaxed);
            if (slice.Data) {
                std::lock_guard<std::mutex> hold(spares[w].Lock);
                spares[w].Free.push_back(std::move(slice));
            }
            part.Next.store(c + 1, std::memory_order_release);
            any = true;
        }
        part.Busy.store(false, std::memory_order_release);
        if (any)
            tell();
        return any;
    };

    struct Scratch {
        std::vector<uint32_t> Keys; // by row of the chunk: the worker's key number, then its place
        std::vector<std::vector<uint32_t>> NewByShare; // the worker's keys not numbered yet, by share
        std::vector<uint32_t> PartNext; // by part: its rows, then where its next row goes
        std::vector<uint32_t*> CodesOf;  // by part: its slice's key numbers
        std::vector<uint64_t*> WordsOf;  // by part: its slice's words of one aggregate
    };
    // Gathers chunk c and hands its rows on unless another thread did so
    // first; false when the keys are too many.
    const auto gather = [&](size_t w, uint64_t c, Scratch& scratch) {
        const uint64_t begin = c * chunkRows, end = std::min(rows, begin + chunkRows);
        if (c % aheadChunks == 0) {
            // The first chunk asks for the first stretch as well.
            const uint64_t from = c == 0 ? 0 : c + aheadChunks;
            if (from < chunks)
                ReadRowsAhead(columns, aggregates, from * chunkRows,
                              std::min(rows, (c + 2 * aheadChunks) * chunkRows));
        }
        const bool gathered = GatherRange(tables[w], keys, texts, begin, end, tooMany,
                    [&](uint64_t first, const uint32_t* ids, const uint64_t*, unsigned batch) {
                        std::memcpy(scratch.Keys.data() + (first - begin), ids, batch * sizeof(uint32_t));
                    });
        if (!gathered)
            return fail();
        Chunk& chunk = held[c % ring];
        // The keys new to this worker numbered among all, before this
        // chunk is added: gathered by share first, each share's lock then
        // taken once, the threads starting at different shares.
        const KeyTable& table = tables[w];
        keyOf[w].resize(table.Rows.size());
        for (std::vector<uint32_t>& ids : scratch.NewByShare)
            ids.clear();
        for (size_t id = numbered[w]; id < table.Rows.size(); ++id)
            scratch.NewByShare[shareOf(table.Hashes[id])].push_back(static_cast<uint32_t>(id));
        for (size_t j = 0; j < shares; ++j) {
            const size_t h = (w * shares / workers + j) % shares;
            if (scratch.NewByShare[h].empty())
                continue;
            std::lock_guard<std::mutex> hold(numbering[h].Lock);
            KeyTable& mine = sharedKeys[h];
            for (const uint32_t id : scratch.NewByShare[h]) {
                const size_t before = mine.Rows.size();
                const uint32_t s = mine.FindStored(table.Rows[id], table.Hashes[id], table.StoredCells(id),
                                                   table.StoredBytes(id));
                if (s == kNone)
                    return fail();
                if (mine.Rows.size() > before) {
                    const uint32_t number = distinctKeys.fetch_add(1);
                    if (number >= limit)
                        return fail();
                    numberOf[h].push_back(number);
                }
                mine.Rows[s] = std::min(mine.Rows[s], table.Rows[id]);
                keyOf[w][id] = numberOf[h][s];
            }
        }
        numbered[w] = table.Rows.size();
        // Another thread handed this chunk on first.
        uint64_t taken = chunk.Taken.load();
        do {
            if (taken > c)
                return true;
        } while (!chunk.Taken.compare_exchange_weak(taken, c + 1));
        // Every key this chunk's rows have is numbered by now.
        chunk.Keys = distinctKeys.load();
        // keyOf[w] is written by this thread alone. The rows counted by
        // part, then each placed in its part's slice, in table order there.
        const uint32_t* number = keyOf[w].data();
        uint32_t* key = scratch.Keys.data();
        const auto n = static_cast<uint32_t>(end - begin);
        const uint32_t mask = partMask;
        const unsigned shift = partShift;
        uint32_t* at = scratch.PartNext.data();
        std::fill(at, at + parts, 0);
        if (parts == 1) {
            at[0] = n;
        } else {
            for (uint32_t r = 0; r < n; ++r) {
                const uint32_t k = number[key[r]];
                key[r] = k;
                ++at[k & mask];
            }
        }
        uint32_t** codesOf = scratch.CodesOf.data();
        for (uint32_t p = 0; p < parts; ++p) {
            chunk.Slices[p] = sliceFor(w, at[p]);
            codesOf[p] = chunk.Slices[p].Codes();
            at[p] = 0;
        }
        // The usual aggregate, one number of 8 bytes, placed with its key:
        // the rows are read once. One part, on one thread, takes the rows
        // as they are.
        const bool one = count == 1 && aggregates[0].Base != BaseText && cellWidth[0] == 8;
        if (parts == 1) {
            uint32_t* codes = codesOf[0];
            for (uint32_t r = 0; r < n; ++r)
                codes[r] = number[key[r]];
            for (size_t i = 0; i < count; ++i) {
                const KeyAggregate& a = aggregates[i];
                uint64_t* to = chunk.Slices[0].Words(i);
                if (a.Base == BaseText) {
                    for (uint32_t r = 0; r < n; ++r)
                        to[r] = CellWord(a, cellWidth[i], begin + r);
                } else if (cellWidth[i] == 8) {
                    std::memcpy(to, a.Cells + begin * 8, uint64_t(n) * 8);
                } else {
                    const unsigned char* cells = a.Cells + begin * 4;
                    for (uint32_t r = 0; r < n; ++r) {
                        uint32_t v;
                        std::memcpy(&v, cells + uint64_t(r) * 4, 4);
                        to[r] = v;
                    }
                }
            }
        } else if (one) {
            uint64_t** wordsOf = scratch.WordsOf.data();
            for (uint32_t p = 0; p < parts; ++p)
                wordsOf[p] = chunk.Slices[p].Words(0);
            const unsigned char* cells = aggregates[0].Cells + begin * 8;
            for (uint32_t r = 0; r < n; ++r) {
                const uint32_t k = key[r];
                const uint32_t p = k & mask;
                const uint32_t to = at[p]++;
                codesOf[p][to] = k >> shift;
                std::memcpy(wordsOf[p] + to, cells + uint64_t(r) * 8, 8);
            }
        } else {
            // Each row's part and place there, then each aggregate's
            // words in a loop of its own, the cells read in table order.
            for (uint32_t r = 0; r < n; ++r) {
                const uint32_t k = key[r];
                const uint32_t p = k & mask;
                const uint32_t to = at[p]++;
                codesOf[p][to] = k >> shift;
                key[r] = p << 16 | to;
            }
            uint64_t** wordsOf = scratch.WordsOf.data();
            for (size_t i = 0; i < count; ++i) {
                for (uint32_t p = 0; p < parts; ++p)
                    wordsOf[p] = chunk.Slices[p].Words(i);
                const KeyAggregate& a = aggregates[i];
                const unsigned width = cellWidth[i];
                const auto place = [&](auto&& word) {
                    for (uint32_t r = 0; r < n; ++r)
                        wordsOf[key[r] >> 16][key[r] & 0xFFFF] = word(r);
                };
                if (a.Base == BaseText) {
                    place([&](uint32_t r) { return CellWord(a, width, begin + r); });
                } else if (width == 8) {
                    const unsigned char* cells = a.Cells + begin * 8;
                    place([cells](uint32_t r) {
                        uint64_t word;
                        std::memcpy(&word, cells + uint64_t(r) * 8, 8);
                        return word;
                    });
                } else {
                    const unsigned char* cells = a.Cells + begin * 4;
                    place([cells](uint32_t r) {
                        uint32_t v;
                        std::memcpy(&v, cells + uint64_t(r) * 4, 4);
                        return uint64_t(v);
                    });
                }
            }
        }
        chunk.Handed.store(c, std::memory_order_release);
        tell();
        return true;
    };
    // Takes the next chunk when there is room for its rows, which count
    // from then on; whether it did.
    const auto gatherNext = [&](size_t w, Scratch& scratch) {
        uint64_t c = nextChunk.load();
        do {
            if (c >= chunks || pending.load(std::memory_order_relaxed) >= budget || c >= added() + ring)
                return false;
        } while (!nextChunk.compare_exchange_weak(c, c + 1));
        pending.fetch_add(std::min(rows, (c + 1) * chunkRows) - c * chunkRows, std::memory_order_relaxed);
        return gather(w, c, scratch);
    };
    // Gathers again the first chunk not added yet, when its thread has not
    // handed it on and no other thread gathers it again.
    const auto gatherAgain = [&](size_t w, Scratch& scratch) {
        const uint64_t c = added();
        if (c >= chunks || c >= nextChunk.load())
            return false;
        Chunk& chunk = held[c % ring];
        if (chunk.Handed.load(std::memory_order_acquire) == c)
            return false;
        uint64_t again = chunk.Again.load();
        if (again == c || !chunk.Again.compare_exchange_strong(again, c))
            return false;
        return gather(w, c, scratch);
    };
    ColumnWork::RunParts(workers, [&](size_t) {
        try {
            const size_t w = nextWorker++;
            Scratch scratch;
            scratch.Keys.resize(chunkRows);
            scratch.NewByShare.resize(shares);
            scratch.PartNext.resize(parts);
            scratch.CodesOf.resize(parts);
            scratch.WordsOf.resize(parts);
            for (;;) {
                // Read before the state it tells of: an event after this
                // read ends the wait below at once.
                const uint32_t seen = events.load();
                if (failed.load() || added() >= chunks) {
                    tellAll();
                    break;
                }
                // Adding first keeps the handed rows few: the thread's own
                // part first, else the first other one with a chunk to add.
                bool worked = false;
                for (uint32_t j = 0; j < parts && !worked; ++j)
                    worked = addNext(w, static_cast<uint32_t>((w + j) % parts));
                worked = gatherNext(w, scratch) || worked;
                if (!worked)
                    worked = gatherAgain(w, scratch);
                if (!worked) {
                    sleepers.fetch_add(1);
                    if (!failed.load())
                        ColumnWork::WaitChange(events, seen);
                    sleepers.fetch_sub(1);
                }
            }
        } catch (...) {
            // The others would wait for this thread's chunk for ever.
            fail();
            throw;
        }
    });
    if (tooMany || failed)
        return false;

    // The distinct keys share after share.
    Distinct distinct;
    std::vector<uint32_t> keyNumber; // by distinct key
    for (size_t h = 0; h < shares; ++h) {
        KeyTable& mine = sharedKeys[h];
        std::vector<unsigned char> stored;
        std::vector<uint64_t> at;
        mine.TakeStored(stored, at);
        for (size_t s = 0; s < mine.Rows.size(); ++s) {
            distinct.FirstRows.push_back(mine.Rows[s]);
            distinct.StoredAt.push_back(distinct.Stored.size() + at[s]);
            keyNumber.push_back(numberOf[h][s]);
        }
        distinct.Stored.insert(distinct.Stored.end(), stored.begin(), stored.end());
    }
    const Ranking ranking = RankKeys(keys, distinct);
    if (std::find(ranking.Mixed.begin(), ranking.Mixed.end(), true) != ranking.Mixed.end())
        return false;
    WriteGroups(ranking, distinct, aggregates.size(), firstRows, results, overflowed,
                [&](uint32_t key, size_t i, uint64_t& overflows) {
                    const uint32_t k = keyNumber[key];
                    return ResultOf(aggregates[i], progress[k & partMask].Totals[i], k >> partShift, overflows);
                });
    return true;
}

} // namespace

bool HashGroups(const std::vector<KeyColumn>& columns, const std::vector<KeyAggregate>& aggregates, uint64_t rows,
                unsigned threads, std::vector<uint32_t>& firstRows, std::vector<std::vector<int64_t>>& results,
                std::vector<uint64_t>& overflowed)
{
    if (rows == 0 || columns.empty())
        return false;
    for (const KeyAggregate& a : aggregates) {
        const bool count = a.What == KeyAggregate::Kind::Count &&
                           ((a.Base >= BaseInt && a.Base <= BaseBigFloat && a.Cells) || a.Base == BaseText);
        const bool number = a.What != KeyAggregate::Kind::Count && a.Base >= BaseInt && a.Base <= BaseBigFloat &&
                            a.Cells && (!a.Serial || a.Base == BaseBigInt);
        if (!count && !number)
            return false;
    }
    const RowKeys keys(columns);
    const uint64_t limit = KeyLimit(rows);
    if (LooksDistinct(keys, rows, threads))
        return false;
    if (std::any_of(aggregates.begin(), aggregates.end(), AddsInOrder))
        return OrderedGroups(columns, keys, aggregates, rows, threads, limit, firstRows, results, overflowed);
    std::vector<Piece> pieces = PiecesOf(rows, threads);
    std::vector<KeysMet> workers(WorkersOf(pieces, threads));
    std::vector<unsigned> wordAt;
    unsigned width = 0;
    for (const KeyAggregate& a : aggregates) {
        wordAt.push_back(width);
        width += WordsOf(a);
    }
    // Width words per local key number, by worker; by piece when a running
    // sum must be followed in table order. A batch's rows are added
    // aggregate by aggregate, each kind in a loop of its own.
    const bool inOrder = std::any_of(aggregates.begin(), aggregates.end(), [](const KeyAggregate& a) {
        return a.What == KeyAggregate::Kind::Sum && a.Base == BaseBigInt;
    });
    std::vector<std::vector<__int128>> sums(inOrder ? pieces.size() : workers.size());
    // The groups' row counts are not needed: nothing is placed by key.
    const bool gathered = GatherPieces(
        columns, keys, limit, pieces, workers, false, aggregates, [&](size_t w, size_t p, uint64_t first, const uint32_t* ids, unsigned count) {
            std::vector<__int128>& piece = sums[inOrder ? p : w];
            uint32_t top = 0;
            for (unsigned b = 0; b < count; ++b)
                top = std::max(top, ids[b]);
            // Grown by a quarter, and by 1024 keys at least: a few thousand
            // groups take their words and little more on every thread, as a
            // doubling would leave up to twice that, and many keys still
            // cost a few copies.
            const uint64_t held = width ? piece.size() / width : 0;
            if (held <= top)
                piece.resize(std::max<uint64_t>(uint64_t(top) + 1, held + std::max<uint64_t>(held / 4, 1024)) * width, 0);
            __int128* words = piece.data();
            const bool manySums = piece.size() * sizeof(__int128) > (uint64_t(1) << 20);
            for (size_t i = 0; i < aggregates.size(); ++i) {
                const KeyAggregate& a = aggregates[i];
                __int128* w = words + wordAt[i];
                if (a.What == KeyAggregate::Kind::Count) {
                    for (unsigned b = 0; b < count; ++b)
                        w[uint64_t(ids[b]) * width] += HoldsValue(a, first + b);
                } else if (a.Base == BaseFloat) {
                    // Many groups' sums outgrow the nearest caches: the words
                    // the batch adds to are asked for first then. A few
                    // thousand groups' sums stay in them, and asking costs.
                    const unsigned char* cells = a.Cells + first * 4;
                    if (manySums)
                        for (unsigned b = 0; b < count; ++b)
                            __builtin_prefetch(w + uint64_t(ids[b]) * width + FloatSum::WordOf(CellAt<float>(cells, b)), 1);
                    for (unsigned b = 0; b < count; ++b) {
                        const float v = CellAt<float>(cells, b);
                        if (!DFEvalCells::IsNull(v))
                            FloatSum::Add(w + uint64_t(ids[b]) * width, v);
                    }
                } else if (a.Base == BaseInt) {
                    const unsigned char* cells = a.Cells + first * 4;
                    for (unsigned b = 0; b < count; ++b) {
                        const int32_t v = CellAt<int32_t>(cells, b);
                        if (!DFEvalCells::IsNull(v))
                            w[uint64_t(ids[b]) * width] += v;
                    }
                } else {
                    const unsigned char* cells = a.Cells + first * 8;
                    for (unsigned b = 0; b < count; ++b) {
                        const int64_t v = CellAt<int64_t>(cells, b);
                        if (DFEvalCells::IsNull(v))
                            continue;
                        __int128* at = w + uint64_t(ids[b]) * width;
                        at[0] += v;
                        at[1] = std::min(at[1], at[0]);
                        at[2] = std::max(at[2], at[0]);
                    }
                }
            }
        });
    if (!gathered)
        return false;
    Distinct distinct;
    if (!MergePieces(keys, limit, workers, pieces, distinct))
        return false;
    const Ranking ranking = RankKeys(keys, distinct);
    if (std::find(ranking.Mixed.begin(), ranking.Mixed.end(), true) != ranking.Mixed.end())
        return false;

    // The pieces joined in table order: a running sum that leaves the int64
    // range in some piece does so at its lowest or highest point there. A
    // piece holds words only up to the highest key number it met; the words
    // of a key it did not meet are zeros.
    const size_t keyCount = distinct.FirstRows.size();
    constexpr __int128 kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    std::vector<__int128> totals(keyCount * width, 0);
    std::vector<char> over(keyCount * aggregates.size(), 0);
    for (size_t h = 0; h < sums.size() && width > 0; ++h) {
        const std::vector<uint32_t>& toGlobal = workers[inOrder ? pieces[h].Worker : h].ToGlobal;
        for (size_t id = 0, held = std::min<size_t>(toGlobal.size(), sums[h].size() / width); id < held; ++id) {
            const uint32_t key = toGlobal[id];
            const __int128* words = sums[h].data() + id * width;
            for (size_t i = 0; i < aggregates.size(); ++i) {
                const size_t at = key * aggregates.size() + i;
                __int128* total = totals.data() + key * width + wordAt[i];
                const __int128* w = words + wordAt[i];
                if (WordsOf(aggregates[i]) == FloatSum::kWords && aggregates[i].Base == BaseFloat) {
                    FloatSum::Join(total, w);
                    continue;
                }
                if (WordsOf(aggregates[i]) == 3 && (*total + w[2] > kMax || *total + w[1] < kMin))
                    over[at] = 1;
                *total += w[0];
            }
        }
    }
    WriteGroups(ranking, distinct, aggregates.size(), firstRows, results, overflowed,
                [&](uint32_t key, size_t i, uint64_t& overflows) -> int64_t {
                    const size_t at = key * aggregates.size() + i;
                    const __int128* total = totals.data() + key * width + wordAt[i];
                    if (aggregates[i].What == KeyAggregate::Kind::Sum && aggregates[i].Base == BaseFloat)
                        return std::bit_cast<int64_t>(FloatSum::Value(total));
                    if (over[at]) {
                        ++overflows;
                        return _null_value_bigint;
                    }
                    return static_cast<int64_t>(*total);
                });
    return true;
}

} // namespace EvalCore
