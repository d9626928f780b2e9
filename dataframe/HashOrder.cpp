// Key order by hashing: every thread gathers the keys of a consecutive piece
// of the rows in a table of its own, the pieces' keys meet in one table, the
// distinct keys are sorted, and each piece places its rows in table order.
#include "dataframe/HashOrder.h"

#include "data/ColumnTypes.h"
#include "dataframe/KeyBytes.h"
#include "dataframe/ParallelWork.h"
#include "dataframe/RadixSort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

namespace EvalCore {
namespace {

constexpr uint32_t kNone = KeyBytes::TextSlot::kEmpty;
// Below this many rows a piece is not worth a thread.
constexpr uint64_t kPieceRows = 1 << 14;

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

    // The first key's order packed in a number: numbers by their radix key,
    // texts by their first eight weights. Equal prefixes decide nothing.
    uint64_t Prefix(uint64_t row) const
    {
        if (Keys.empty())
            return 0;
        return OrderOf(Keys[0], row);
    }

    // -1, 0 or 1 by the order of the keys, the first key most significant.
    int Compare(uint64_t a, uint64_t b) const
    {
        for (const KeyReader& k : Keys) {
            if (k.Width) {
                const uint64_t ka = OrderOf(k, a), kb = OrderOf(k, b);
                if (ka != kb)
                    return ka < kb ? -1 : 1;
                continue;
            }
            const unsigned char *pa, *pb;
            uint16_t na, nb;
            k.Texts.Text(a, pa, na);
            k.Texts.Text(b, pb, nb);
            if (const int c = CompareText(ascii_map_no_case, pa, na, pb, nb))
                return c;
        }
        return 0;
    }

private:
    std::vector<KeyReader> Keys;

    static uint64_t OrderOf(const KeyReader& k, uint64_t row)
    {
        switch (k.Base) {
        case BaseInt: return OrderKey<int32_t>(k.Cells + row * 4);
        case BaseFloat: return OrderKey<float>(k.Cells + row * 4);
        case BaseBigInt: return OrderKey<int64_t>(k.Cells + row * 8);
        case BaseBigFloat: return OrderKey<double>(k.Cells + row * 8);
        default: break;
        }
        const unsigned char* p;
        uint16_t n;
        k.Texts.Text(row, p, n);
        uint64_t prefix = 0;
        for (unsigned i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < n ? ascii_map_no_case[p[i]] : 0);
        return prefix;
    }
};

// Open addressing over the distinct keys met so far: each slot holds a hash
// and the key's number. The keys' cells are copied into one store, so
// checking a row against a key reads the store, not the table's cells at
// the key's first row, which lie anywhere in a large table. A table of one
// text key also keeps each text's length and first 16 bytes in its slot, so
// checking a row against a short text reads the slot alone.
class KeyTable {
public:
    std::vector<uint32_t> Rows;    // by key number: the first row met with it
    std::vector<uint64_t> Hashes;  // by key number

    KeyTable(const RowKeys& keys, uint64_t limit, bool oneText = false) : Keys(keys), Limit(limit), OneText(oneText)
    {
        Resize(1024);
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
    // The same in a table of one text key, for a row whose text has these
    // bytes (head: its first 16, as KeyBytes::TextHead gives them).
    uint32_t FindText(uint32_t row, uint64_t hash, const unsigned char* bytes, uint16_t length, const uint64_t head[2])
    {
        for (uint64_t i = hash & Mask;; i = (i + 1) & Mask) {
            const Slot& s = Slots[i];
            if (s.Id == kNone)
                return Add(row, hash, i);
            if (s.Holds(hash, length, head) &&
                (length <= 16 || SameBytes(bytes + 16, Stored.data() + StoredAt[s.Id] + 2 + 16, length - 16)))
                return s.Id;
        }
    }

private:
    using Slot = KeyBytes::TextSlot;
    const RowKeys& Keys;
    uint64_t Limit;
    bool OneText;
    std::vector<Slot> Slots;
    uint64_t Mask = 0;
    std::vector<unsigned char> Stored; // the key cells of every key number
    std::vector<uint64_t> StoredAt;    // by key number: where its cells start

    // A new key for the row in the empty slot i.
    uint32_t Add(uint32_t row, uint64_t hash, uint64_t i)
    {
        if (Rows.size() >= Limit)
            return kNone;
        const auto id = static_cast<uint32_t>(Rows.size());
        Rows.push_back(row);
        Hashes.push_back(hash);
        StoredAt.push_back(Stored.size());
        Keys.Store(row, Stored);
        Slots[i] = SlotOf(id);
        if (Rows.size() * 2 > Slots.size())
            Resize(Slots.size() * 2);
        return id;
    }
    Slot SlotOf(uint32_t id) const
    {
        Slot s;
        s.Hash = Hashes[id];
        s.Id = id;
        if (OneText) {
            const unsigned char* stored = Stored.data() + StoredAt[id];
            std::memcpy(&s.Length, stored, 2);
            KeyBytes::TextHead(stored + 2, s.Length, s.Head);
        }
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

// A consecutive piece of the rows and what its thread found in it.
struct Piece {
    uint64_t Begin = 0, End = 0;
    std::vector<uint32_t> Rows;     // by local key number: its first row
    std::vector<uint64_t> Hashes;   // by local key number
    std::vector<uint32_t> Counts;   // by local key number: rows with it
    std::vector<uint32_t> ToGlobal; // local key number -> distinct key
};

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
    // Past this many distinct keys, gathering rows costs more than sorting them.
    const uint64_t limit = std::max<uint64_t>(rows / 8, 4096);
    // Rows spread over the table, nearly all of them different, foretell
    // about as many distinct keys as rows: no use gathering then.
    constexpr uint64_t kSample = 1 << 14;
    if (rows > 8 * kSample) {
        KeyTable sample(keys, kSample);
        for (uint64_t i = 0; i < kSample; ++i) {
            const uint64_t row = i * rows / kSample;
            sample.Find(static_cast<uint32_t>(row), keys.Hash(row));
        }
        if (sample.Rows.size() > kSample * 97 / 100)
            return false;
    }
    const uint64_t pieceCount = std::clamp<uint64_t>(rows / kPieceRows, 1, std::max(threads, 1u));
    std::vector<Piece> pieces(pieceCount);
    for (uint64_t p = 0; p < pieceCount; ++p) {
        pieces[p].Begin = rows * p / pieceCount;
        pieces[p].End = rows * (p + 1) / pieceCount;
    }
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
    std::atomic<bool> tooMany{false};
    // One text key, the usual group-by, reads each row's text once for its
    // hash and its comparison; the hash is the one RowKeys gives.
    const bool oneText = columns.size() == 1 && columns[0].Base == BaseText;
    ColumnWork::RunParts(pieceCount, [&](size_t p) {
        Piece& piece = pieces[p];
        KeyTable table(keys, limit, oneText);
        for (uint64_t row = piece.Begin; row < piece.End; ++row) {
            if ((row & 4095) == 0 && tooMany.load(std::memory_order_relaxed))
                return;
            uint32_t id;
            if (oneText) {
                const unsigned char* bytes;
                uint16_t length;
                columns[0].Texts.Text(row, bytes, length);
                uint64_t head[2];
                KeyBytes::TextHead(bytes, length, head);
                id = table.FindText(static_cast<uint32_t>(row), FinishHash(KeyBytes::MixText(0, bytes, length)), bytes,
                                    length, head);
            } else {
                id = table.Find(static_cast<uint32_t>(row), keys.Hash(row));
            }
            if (id == kNone) {
                tooMany = true;
                return;
            }
            if (id == piece.Counts.size())
                piece.Counts.push_back(0);
            ++piece.Counts[id];
            keyOf[row] = id;
        }
        piece.Rows = std::move(table.Rows);
        piece.Hashes = std::move(table.Hashes);
    });
    if (tooMany)
        return false;

    KeyTable distinct(keys, limit);
    for (Piece& piece : pieces) {
        piece.ToGlobal.resize(piece.Rows.size());
        for (size_t id = 0; id < piece.Rows.size(); ++id)
            if ((piece.ToGlobal[id] = distinct.Find(piece.Rows[id], piece.Hashes[id])) == kNone)
                return false;
    }
    const size_t keyCount = distinct.Rows.size();
    std::vector<uint64_t> keyRows(keyCount, 0);
    for (const Piece& piece : pieces)
        for (size_t id = 0; id < piece.Counts.size(); ++id)
            keyRows[piece.ToGlobal[id]] += piece.Counts[id];

    // The distinct keys in order; keys equal by order but not byte for byte
    // (texts differing only in case) are adjacent and make one rank.
    struct Ranked {
        uint64_t Prefix;
        uint32_t KeyReader;
    };
    std::vector<Ranked> order(keyCount);
    for (uint32_t k = 0; k < keyCount; ++k)
        order[k] = Ranked{keys.Prefix(distinct.Rows[k]), k};
    std::sort(order.begin(), order.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const int c = keys.Compare(distinct.Rows[a.KeyReader], distinct.Rows[b.KeyReader]);
        return c != 0 ? c < 0 : a.KeyReader < b.KeyReader;
    });
    std::vector<uint32_t> rankOf(keyCount);
    std::vector<bool> mixed; // by rank: several distinct keys share it
    for (size_t i = 0; i < keyCount; ++i) {
        const bool same = i > 0 && order[i].Prefix == order[i - 1].Prefix &&
                          keys.Compare(distinct.Rows[order[i].KeyReader], distinct.Rows[order[i - 1].KeyReader]) == 0;
        if (same) {
            mixed.back() = true;
        } else {
            mixed.push_back(false);
        }
        rankOf[order[i].KeyReader] = static_cast<uint32_t>(mixed.size() - 1);
    }
    const size_t rankCount = mixed.size();

    // A rank of one key is one run, whose first row is the one the table of
    // distinct keys kept (met first, pieces being merged in order): with
    // every rank such, a caller that wants only those rows needs no scatter.
    if (firstsOnly && divStarts && std::find(mixed.begin(), mixed.end(), true) == mixed.end()) {
        divStarts->assign(rankCount + 1, 0);
        uint64_t at = 0;
        for (size_t r = 0; r < rankCount; ++r) {
            const uint32_t key = order[r].KeyReader;
            (*divStarts)[r] = static_cast<uint32_t>(at);
            index[at] = distinct.Rows[key];
            at += keyRows[key];
        }
        (*divStarts)[rankCount] = static_cast<uint32_t>(rows);
        if (divisionOf) {
            ColumnWork::RunParts(pieceCount, [&](size_t p) {
                const Piece& piece = pieces[p];
                for (uint64_t row = piece.Begin; row < piece.End; ++row)
                    divisionOf[row] = rankOf[piece.ToGlobal[keyOf[row]]];
            });
        }
        return true;
    }

    // Where each piece writes the rows of each rank: ranks in order, pieces
    // in order within a rank, so equal keys keep table order.
    std::vector<uint64_t> next(pieceCount * rankCount, 0);
    for (uint64_t p = 0; p < pieceCount; ++p)
        for (size_t id = 0; id < pieces[p].Counts.size(); ++id)
            next[p * rankCount + rankOf[pieces[p].ToGlobal[id]]] += pieces[p].Counts[id];
    const std::vector<uint64_t> rankStart = ColumnWork::PlaceByBucket(next, pieceCount, rankCount);
    ColumnWork::RunParts(pieceCount, [&](size_t p) {
        const Piece& piece = pieces[p];
        uint64_t* to = next.data() + p * rankCount;
        for (uint64_t row = piece.Begin; row < piece.End; ++row) {
            const uint32_t key = piece.ToGlobal[keyOf[row]];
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
    ColumnWork::RunParts(pieceCount, [&](size_t p) {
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

} // namespace EvalCore
