// What the CPU column operations read of a connected dataframe, checked once
// per operation: the visible rows through ".cFilt" and ".cSort", and one
// column's cells in ".cTile" and ".cMint". Also the order-preserving keys
// by which the operations sort and compare cells, and the replacement of an
// index file through a temporary file.
#pragma once

#include "data/values/ColumnTypes.h"
#include "dataframe/columns/ParallelWork.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <functional>
#include <memory>
#include <vector>

class IO_Frad;
namespace AppCore {
class FileEngine;
}

namespace ColumnCells {

// The visible rows: view position i has the position Position(i) before
// filtering, whose file row is Row(Position(i)).
struct VisibleRows {
    const unsigned char* Filter = nullptr; // null: no filter, position = view position
    const unsigned char* Sort = nullptr;   // null: no sort, file row = position
    uint64_t Count = 0;                    // visible rows
    uint64_t Rows = 0;                     // all rows

    static uint32_t Entry(const unsigned char* list, uint64_t i)
    {
        uint32_t v;
        std::memcpy(&v, list + i * 4, 4);
        return v;
    }
    uint64_t Position(uint64_t i) const { return Filter ? Entry(Filter, i) : i; }
    uint64_t Row(uint64_t p) const { return Sort ? Entry(Sort, p) : p; }
    uint64_t RowAt(uint64_t i) const { return Row(Position(i)); }
};

// Reads the visible rows of the reader's current sort and filter. False, with
// the reason, when ".cSort" or ".cFilt" is shorter than the reader's counts or
// names a row that does not exist. useFilter false: every row is visible.
bool ReadVisibleRows(const IO_Frad& frad, bool useFilter, VisibleRows& out, std::string& error);
// The previous sort order, or null when the reader has none or its ".cSort"
// is not a permutation of the rows (then the error says why).
const unsigned char* ReadSortOrder(const IO_Frad& frad, std::string& error);

// One column's cells. Numeric cells are read by memcpy: their addresses need
// not be aligned.
struct Column {
    int32_t Base = 0;
    uint64_t Rows = 0;
    const char* Cells = nullptr;     // numeric cells, or the text heap offsets
    uint64_t Stride = 0;             // bytes per numeric cell
    const char* Lengths = nullptr;   // text lengths, 2 bytes per row
    const unsigned char* Heap = nullptr;
    uint64_t HeapSize = 0;

    template <class T>
    T Value(uint64_t row) const
    {
        T v;
        std::memcpy(&v, Cells + row * Stride, sizeof(T));
        return v;
    }
    // The text of a row; false when its bytes lie outside the heap.
    bool Text(uint64_t row, const unsigned char*& bytes, uint16_t& length) const
    {
        uint64_t offset;
        std::memcpy(&offset, Cells + row * 8, 8);
        std::memcpy(&length, Lengths + row * 2, 2);
        if (length == 0) {
            bytes = Heap;
            return true;
        }
        if (offset > HeapSize || length > HeapSize - offset)
            return false;
        bytes = Heap + offset;
        return true;
    }
};

// Opens a column of base type INT, BIGINT, FLOAT, BIGFLOAT or TEXT. False,
// with the reason, for a column out of range or cells outside ".cTile"; a
// column of any other base type opens with no cells (Base tells which).
bool OpenColumn(const IO_Frad& frad, int column, Column& out, std::string& error);

// Brings the pages of [from, to) of a mapped file (or of memory) into the
// process at once, ahead of their use by the calling thread: one call maps
// them all, reading from the disk what is not in memory yet in large
// pieces, instead of a fault at each page met. Memory the kernel cannot
// populate so is touched a byte a page instead.
void BringIn(const void* from, const void* to);

// Asks the system to read the pages of [from, to) of a mapped file into its
// file cache without waiting for them: the pages that are in it already
// cost a look-up each, the others are read in large pieces while the
// caller works, where faults met one at a time would each wait for the
// disk. A hint only: the pages are mapped as they are met.
void ReadAhead(const void* from, const void* to);

// The offsets, lengths and heap bytes of the texts of rows [first, last)
// brought in as above. Only the heap bytes between the first row's text and
// the last's are: rows stored one after another; when they are not
// (edited, reordered) and that stretch is many times the rows' own texts,
// the heap is left to be read as met.
void BringInTexts(const Column& column, uint64_t first, uint64_t last);

// The texts of view positions [first, last) brought in as above, when
// those positions are rows stored close together: a sorted view's rows
// are left to be read as met.
void BringInRows(const Column& column, const VisibleRows& rows, uint64_t first, uint64_t last);

// The same pages asked for ahead (ReadAhead) rather than brought in.
void ReadRowsAhead(const Column& column, const VisibleRows& rows, uint64_t first, uint64_t last);
// The same for rows [first, last) of texts given by their offsets (8 bytes
// a row), lengths (2 bytes a row) and heap.
void ReadTextsAhead(const unsigned char* offsets, const unsigned char* lengths, const unsigned char* heap,
                    uint64_t heapSize, uint64_t first, uint64_t last);

inline bool IsNumericBase(int32_t base)
{
    return base == BaseInt || base == BaseBigInt || base == BaseFloat || base == BaseBigFloat;
}

// ---- Keys ----
// Unsigned keys that order as the values: nulls of the integer types are
// their smallest values; every not-a-number (the float null too) is key 0,
// below every number; -0 and +0 are one key.

inline uint32_t KeyOf(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
inline uint64_t KeyOf(int64_t v) { return static_cast<uint64_t>(v) ^ 0x8000000000000000ull; }
inline uint32_t KeyOf(float v)
{
    if (v != v)
        return 0;
    const uint32_t bits = std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}
inline uint64_t KeyOf(double v)
{
    if (v != v)
        return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0.0 ? 0.0 : v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// Key 0 of a float type is not-a-number, which equals nothing, itself included.
template <class T>
constexpr bool KeyZeroIsNaN = std::is_floating_point_v<T>;

// A record of a 32-bit key and its entry, ordered by key, then entry.
inline uint64_t PackRecord(uint32_t key, uint32_t entry) { return (uint64_t(key) << 32) | entry; }

// A record of a 64-bit key and its entry, in 12 bytes rather than 16: a
// sort of 100M rows holds one record a row, and the key read at a 4-byte
// boundary costs nothing on the processors the program runs on.
#pragma pack(push, 4)
struct WideRecord {
    uint64_t Key;
    uint32_t Entry;
    bool operator<(const WideRecord& o) const { return Key != o.Key ? Key < o.Key : Entry < o.Entry; }
};
#pragma pack(pop)
static_assert(sizeof(WideRecord) == 12);

// A text record: the first eight weights packed high byte first decide most
// comparisons without touching the heap.
struct TextRecord {
    uint64_t Prefix;
    const unsigned char* Bytes;
    uint32_t Entry;
    uint16_t Length;
};

inline uint64_t TextPrefix(const unsigned char* weights, const unsigned char* bytes, uint16_t length)
{
    uint64_t prefix = 0;
    const unsigned n = length < 8 ? length : 8;
    for (unsigned k = 0; k < 8; ++k)
        prefix = (prefix << 8) | (k < n ? weights[bytes[k]] : 0);
    return prefix;
}

// Compares two texts by weights: the first differing weight decides, then the
// shorter text comes first. known bytes at the front are already equal.
inline int CompareText(const unsigned char* weights, const unsigned char* a, uint16_t la, const unsigned char* b,
                       uint16_t lb, unsigned known = 0)
{
    const unsigned n = la < lb ? la : lb;
    for (unsigned k = known < n ? known : n; k < n; ++k)
        if (weights[a[k]] != weights[b[k]])
            return weights[a[k]] < weights[b[k]] ? -1 : 1;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

struct TextLess {
    const unsigned char* Weights;
    bool operator()(const TextRecord& a, const TextRecord& b) const
    {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const int c = CompareText(Weights, a.Bytes, a.Length, b.Bytes, b.Length, 8);
        return c != 0 ? c < 0 : a.Entry < b.Entry;
    }
    bool Same(const TextRecord& a, const TextRecord& b) const
    {
        return a.Prefix == b.Prefix && a.Length == b.Length &&
               CompareText(Weights, a.Bytes, a.Length, b.Bytes, b.Length, 8) == 0;
    }
};

// The case-blind and the case-sensitive text weights.
const unsigned char* NoCaseWeights();
const unsigned char* WithCaseWeights();

// ---- Ordering ----

// The view positions 0..Count-1 of the visible rows ordered by the value of
// their cells (texts by the given weights), equal values in view order. With
// uniqueOnly, only the first position of each run of equal values is kept
// (not-a-number equals nothing, so each stays). False, with the reason, when
// a text lies outside the heap or memory runs out.
bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
                    ColumnWork::Entries& out, std::string& error);

// Takes the next stretch of an order's entries, front to back; false once it
// can take no more (a write failed), and it is given none after that.
using EntrySink = std::function<bool(const uint32_t* entries, uint64_t count)>;
// OrderPositions of all the positions (never uniqueOnly) that also hands
// the entries of out to sink as they become final, where the sort finishes
// its order part by part (a wide key placed by its top byte first): in
// order, each once, one call at a time, possibly from any of the sort's
// threads. streamed tells whether sink was given the whole order that way;
// when false it was given nothing. Whoever writes the order to a file has
// the disk working while the last parts still sort.
bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights,
                    const EntrySink& sink, bool& streamed, ColumnWork::Entries& out, std::string& error);

// The sizes the ordering and the filtering of rows work in. The defaults are
// what caches and threads pay for on real tables; smaller ones run the same
// steps (pieces taken by many threads, rows placed by their top byte first, a
// large bucket placed by its next byte, a crowded top byte refused, a list
// written stretch by stretch) on a few thousand rows.
struct WorkSizes {
    uint64_t Piece = 1 << 16;      // rows a thread takes at once in an ordering
    uint64_t SpreadRows = 1 << 18; // the fewest rows placed by their top byte first, and the most a
                                   // top-byte bucket of fewer than 16 times as many may hold
    uint64_t BucketRecords = 1 << 17; // the most records of a top-byte bucket sorted by its lower bytes
                                      // at once; a larger one is placed by its next byte first
    uint64_t TextSample = 1 << 14; // texts sampled (from more than 8 times as many rows) before an ordering
                                   // gathers distinct texts; a quarter of it is the fewest it gathers
    uint64_t HitStretchWords = 1 << 14; // words of hit bits a filter's list is written from at once
                                        // (2^20 rows: at most 4 MB of entries)
    uint64_t TextPieceRows = 1 << 12;   // rows a thread takes at once in a text search: the threads
                                        // end within about one piece of each other
    uint64_t TextStretch = 1 << 14;     // rows after which a text search judges its remembered verdicts
    uint64_t KeyPieceRows = 1 << 14;    // rows a thread takes at once in a grouping by keys
    uint64_t KeySample = 1 << 14;       // keys sampled (from more than 8 times as many rows) before a
                                        // grouping hashes them
};
// The sizes every ordering and filtering of this process uses.
const WorkSizes& CurrentWorkSizes();
// Sets the sizes for the process while it lives, and puts back the ones
// before. Only while no ordering or filtering runs.
class ScopedWorkSizes {
public:
    explicit ScopedWorkSizes(const WorkSizes& sizes);
    ~ScopedWorkSizes();
    ScopedWorkSizes(const ScopedWorkSizes&) = delete;
    ScopedWorkSizes& operator=(const ScopedWorkSizes&) = delete;

private:
    WorkSizes Before;
};

// ---- Index files ----

// Replaces the file at path by count 32-bit entries (a file of one zero byte
// when count is 0): written to a temporary file in the same folder, flushed
// and renamed over it, so a failure leaves the previous file whole. False,
// with the reason, when that fails.
bool ReplaceIndexFile(const std::string& path, const uint32_t* entries, uint64_t count, std::string& error);
// The two halves of ReplaceIndexFile, for replacing two files together:
// write path + ".tmp", then rename it over path (or remove it).
bool WriteIndexTemp(const std::string& path, const uint32_t* entries, uint64_t count, std::string& error);
bool CommitIndexTemp(const std::string& path, std::string& error);
void DropIndexTemp(const std::string& path);
// Replaces the file a reader's engine holds: the new file is written first,
// then the engine closes its view of the old one and the new one takes its
// name. On a failure before that the engine stays as it was.
bool ReplaceEngineFile(AppCore::FileEngine& engine, const uint32_t* entries, uint64_t count, std::string& error);
// The second half of ReplaceEngineFile, for a temporary file written and
// finished by an IndexTempWriter opened at the engine's path.
bool CommitEngineFile(AppCore::FileEngine& engine, std::string& error);

class EarlyFlush;

// Writes path + ".tmp" afresh, stretch by stretch as the entries come, each
// stretch handed to the disk once written, and flushes it at the end: the
// first half of a crash-safe replace (CommitIndexTemp is the second). While
// more is put, what was handed is flushed on a thread of the writer's own:
// the disk's cache takes its time by the bytes it holds, so the flush at
// the end, after the last byte, waits only for what came since. A failure
// is kept and reported by Finish; the temporary file is removed on any
// failure, and when the writer goes without being finished.
class IndexTempWriter {
public:
    IndexTempWriter();
    ~IndexTempWriter();
    IndexTempWriter(const IndexTempWriter&) = delete;
    IndexTempWriter& operator=(const IndexTempWriter&) = delete;
    // Creates the temporary file; false, with the reason, when it cannot.
    bool Open(const std::string& path, std::string& error);
    // Appends the bytes; false once a write has failed (nothing more written).
    bool Put(const char* bytes, uint64_t count);
    bool Put(const uint32_t* entries, uint64_t count) { return Put(reinterpret_cast<const char*>(entries), count * 4); }
    // Hands every byte put so far to the disk now, not only a few megabytes
    // at a time: for a file written in short stretches while other work
    // goes on, so its flush at the end waits for little more than the last.
    void StartWriteBack();
    // Flushes and closes the file (one zero byte when nothing was put, as the
    // readers map none of 0 bytes); false, with the reason, on any failure
    // since Open.
    bool Finish(std::string& error);

private:
    void Drop();
    // Ends the early flushes, waiting for one under way; keeps its failure.
    void StopFlushes();
    std::string m_Path;
    int m_Fd = -1;
    uint64_t m_Written = 0;
    uint64_t m_Handed = 0; // bytes whose write-back has been started
    int m_Failure = 0;     // errno of the first failed write
    std::unique_ptr<EarlyFlush> m_Early;
    bool m_NoEarly = false; // its thread could not be started
};

// Entries that come piece by piece: each call writes the next piece's
// entries into buffer (resized as the piece needs) and returns false once
// there are none left. A list of millions of entries is written through
// buffers of two pieces, never held whole, a piece written while the next
// is made: the calls come one at a time, each possibly on another thread.
using EntryPieces = std::function<bool(std::vector<uint32_t>& buffer)>;
// WriteIndexTemp and ReplaceEngineFile for entries given by pieces.
bool WriteIndexTemp(const std::string& path, const EntryPieces& pieces, std::string& error);
bool ReplaceEngineFile(AppCore::FileEngine& engine, const EntryPieces& pieces, std::string& error);

} // namespace ColumnCells
