// The CPU filters: by the values ticked in the distinct-value list, and by a
// search expression. Both test the visible rows of the reader's filter column
// and replace ".cFilt" with the positions of the rows that pass.
#include "dataframe/ops/CEvalCPU.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_Tools.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/columns/KeyBytes.h"
#include "dataframe/columns/ParallelWork.h"
#include "dataframe/ops/SearchTerms.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <sys/mman.h>

using namespace ColumnCells;

namespace {

constexpr const char* kDamaged = "The dataframe's files are damaged.";

// Sets bit i of hits for every visible row i that matches; returns the number
// of hits. Each piece owns whole 64-bit words of the bit vector, and builds
// each word without a branch on the match.
template <class Match>
uint64_t MarkRows(uint64_t count, std::vector<uint64_t>& hits, const Match& match)
{
    hits.assign((count + 63) / 64, 0);
    std::atomic<uint64_t> total{0};
    ColumnWork::ParallelRanges(count, 1 << 14, [&](uint64_t begin, uint64_t end) {
        uint64_t found = 0;
        for (uint64_t word = begin; word < end; word += 64) {
            const uint64_t stop = std::min(end, word + 64);
            uint64_t bits = 0;
            for (uint64_t i = word; i < stop; ++i)
                bits |= uint64_t(match(i) ? 1 : 0) << (i - word);
            hits[word / 64] = bits;
            found += static_cast<uint64_t>(std::popcount(bits));
        }
        total += found;
    });
    return total;
}

// The hits among count words of a bit vector.
uint64_t CountHits(const uint64_t* words, uint64_t count)
{
    uint64_t found = 0;
    for (uint64_t w = 0; w < count; ++w)
        found += static_cast<uint64_t>(std::popcount(words[w]));
    return found;
}

// Puts the positions before filtering of the hit rows of count words at
// out, ascending, words[0] being word first of the bit vector; returns the
// end of what it put.
uint32_t* PutHitPositions(const VisibleRows& rows, const uint64_t* words, uint64_t first, uint64_t count, uint32_t* out)
{
    for (uint64_t w = 0; w < count; ++w)
        for (uint64_t bits = words[w]; bits; bits &= bits - 1)
            *out++ = static_cast<uint32_t>(rows.Position((first + w) * 64 + std::countr_zero(bits)));
    return out;
}

// The positions before filtering of the hit rows of count words (words[0]
// being word first of the bit vector), ascending, in out, on all threads:
// each piece counts its hits, then writes them after those of the pieces
// before it.
void StretchPositions(const VisibleRows& rows, const uint64_t* words, uint64_t first, uint64_t count,
                      std::vector<uint32_t>& out)
{
    const uint64_t pieces =
        std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ColumnWork::ThreadCount()) * 4, count / 256));
    auto pieceBegin = [&](uint64_t piece) { return piece * count / pieces; };
    std::vector<uint64_t> start(pieces + 1, 0);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        start[piece + 1] = CountHits(words + pieceBegin(piece), pieceBegin(piece + 1) - pieceBegin(piece));
    });
    for (uint64_t piece = 0; piece < pieces; ++piece)
        start[piece + 1] += start[piece];
    out.resize(start[pieces]);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        PutHitPositions(rows, words + pieceBegin(piece), first + pieceBegin(piece),
                        pieceBegin(piece + 1) - pieceBegin(piece), out.data() + start[piece]);
    });
}

// Positions before filtering of the hit rows, ascending, a stretch of the
// bit vector at a time. The list of a filter that keeps most of 100M rows
// is written through a buffer of one stretch.
class HitPieces {
public:
    HitPieces(const VisibleRows& rows, const std::vector<uint64_t>& hits) : m_Rows(rows), m_Hits(hits) {}

    bool Next(std::vector<uint32_t>& out)
    {
        const uint64_t words = m_Hits.size();
        if (m_Word >= words)
            return false;
        const uint64_t first = m_Word, last = std::min(words, first + CurrentWorkSizes().HitStretchWords);
        m_Word = last;
        StretchPositions(m_Rows, m_Hits.data() + first, first, last - first, out);
        return true;
    }

private:
    const VisibleRows& m_Rows;
    const std::vector<uint64_t>& m_Hits;
    uint64_t m_Word = 0;
};

// Marks the rows whose value one of the numeric tests accepts, joined by OR
// or AND.
template <class T>
uint64_t MarkNumbers(const Column& cells, const VisibleRows& rows, const std::vector<SearchTerms::NumberTest>& tests,
                     bool orJoin, std::vector<uint64_t>& hits)
{
    return MarkRows(rows.Count, hits, [&](uint64_t i) {
        const T value = cells.Value<T>(rows.RowAt(i));
        for (const SearchTerms::NumberTest& test : tests)
            if (test.Matches(value) == orJoin)
                return orJoin;
        return !orJoin;
    });
}

// Marks the rows of a text column whose text match(bytes, length) accepts;
// broken is set when a text lies outside the heap.
template <class Match>
uint64_t MarkTextRows(const Column& cells, const VisibleRows& rows, std::vector<uint64_t>& hits, bool& broken,
                      const Match& match)
{
    std::atomic<bool> bad{false};
    const uint64_t n = MarkRows(rows.Count, hits, [&](uint64_t i) {
        const unsigned char* bytes = nullptr;
        uint16_t length = 0;
        if (!cells.Text(rows.RowAt(i), bytes, length)) {
            bad = true;
            return false;
        }
        return match(bytes, length);
    });
    broken = broken || bad;
    return n;
}

// The verdicts of the texts met, by their bytes: a column of few distinct
// texts (a category, a name) is matched once per text, and its other rows
// cost a look-up. The threads of a search share one table, so a text is
// matched about once in all rather than once a thread: a slot is taken by
// one thread, which fills it and then tells its verdict; a thread meeting a
// slot still being filled matches the text itself. Past its room the table
// keeps what it holds.
class TextVerdicts {
public:
    // The hash of a text whose first 16 bytes KeyBytes::TextHead gave as head.
    static uint64_t Hash(const unsigned char* bytes, uint16_t length, const uint64_t head[2])
    {
        return KeyBytes::FinishHash(KeyBytes::MixTextHead(0, bytes, length, head));
    }
    // Asks for the slot a look-up of this hash starts at.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(m_Slots + (hash & kMask)); }
    // Whether the table takes no more texts.
    bool Full() const { return m_Taken.load(std::memory_order_relaxed) >= kRoom; }
    // Gives the table's memory to a pool worker to unmap, when no look-up
    // is left: unmapping what many threads touched waits for every one of
    // their processors to forget it.
    void LetGoLater() { ColumnWork::LetGoLater(std::move(m_Memory)); }

    // The verdict of the text, of the given hash and head; known tells
    // whether it was remembered.
    template <class Match>
    bool Of(uint64_t hash, const uint64_t head[2], const unsigned char* bytes, uint16_t length, const Match& match,
            bool& known)
    {
        known = false;
        const uint32_t check = static_cast<uint32_t>(hash >> 32);
        for (uint64_t i = hash & kMask;; i = (i + 1) & kMask) {
            Slot& slot = m_Slots[i];
            std::atomic_ref<uint32_t> slotTag(slot.Tag);
            uint32_t tag = slotTag.load(std::memory_order_acquire);
            if (tag == kEmpty) {
                const bool verdict = match(bytes, length);
                if (!Full() && slotTag.compare_exchange_strong(tag, kFilling, std::memory_order_relaxed)) {
                    m_Taken.fetch_add(1, std::memory_order_relaxed);
                    slot.Head[0] = head[0];
                    slot.Head[1] = head[1];
                    slot.Bytes = bytes;
                    slot.Check = check;
                    slotTag.store(uint32_t(length) << 2 | kTold | (verdict ? 1 : 0), std::memory_order_release);
                }
                return verdict;
            }
            if (tag == kFilling)
                return match(bytes, length);
            if (((tag >> 2 ^ length) | (slot.Check ^ check)) == 0 &&
                ((slot.Head[0] ^ head[0]) | (slot.Head[1] ^ head[1])) == 0 &&
                (length <= 16 || KeyBytes::SameBytes(slot.Bytes + 16, bytes + 16, length - 16u))) {
                known = true;
                return (tag & 1) != 0;
            }
        }
    }

private:
    // The threads that find room at once may each take a slot past it, so
    // a quarter of the slots, more than the pool's threads, stays empty and
    // ends every look-up.
    static constexpr uint64_t kSlots = 1 << 13, kMask = kSlots - 1, kRoom = kSlots / 4 * 3;
    // A slot's tag: empty, being filled, or told: the text's length, above
    // the told bit and the verdict's.
    static constexpr uint32_t kEmpty = 0, kFilling = 1, kTold = 2;
    // All zero when empty. The tag is only read and written atomically.
    struct Slot {
        uint64_t Head[2];
        const unsigned char* Bytes;
        uint32_t Check; // the hash's high half
        alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t Tag;
    };
    static constexpr uint64_t kBytes = kSlots * sizeof(Slot);
    // Zeroed memory whose pages are all mapped, writable, in one call by the
    // thread that makes the table. Left to the first look-ups, each page
    // would fault twice (read as the shared zero page, then copied at the
    // first slot taken), on every thread at once and all in the one page
    // table of the block, whose lock they then wait for in turn.
    static std::shared_ptr<void> Zeroed()
    {
        void* slots = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (slots == MAP_FAILED)
            throw std::bad_alloc();
        return std::shared_ptr<void>(slots, [](void* block) { ::munmap(block, kBytes); });
    }
    std::shared_ptr<void> m_Memory{Zeroed()};
    Slot* m_Slots{static_cast<Slot*>(m_Memory.get())};
    std::atomic<uint64_t> m_Taken{0};
};

// The most bytes of hit bits the last search that wrote its list as it went
// held at once.
std::atomic<uint64_t> gListBitsHeld{0};

// A search's list written while the search goes on. The search's pieces,
// taken in order and ended in about that order, are told here as they end;
// the list's stretches of whole pieces are turned into positions and
// written in order by the thread that ends a stretch's last piece, or by
// the one already writing, so the disk takes the first stretches while the
// last are searched, and only the flush is left once the search ends (and
// the last stretch, when it holds many hits).
//
// The hit bits live only until their stretch is written: a ring of a few
// stretches' bits, two per thread and two more, the threads' pieces lying
// within about one run (a stretch) of each other. A thread whose next
// piece lies a whole ring ahead of the first stretch not written, behind a
// thread that lost its processor, sleeps until that stretch is written
// rather than hold bits for every row: the list of 100M rows would
// otherwise hold 12.5 MB.
class StreamedList {
public:
    StreamedList(const VisibleRows& rows, uint64_t pieceWords, uint64_t pieceCount, uint64_t threads,
                 IndexTempWriter& file)
        : m_Rows(rows), m_Words((rows.Count + 63) / 64), m_PieceWords(pieceWords),
          m_PiecesPerStretch(std::max<uint64_t>(1, CurrentWorkSizes().HitStretchWords / pieceWords)),
          m_PieceCount(pieceCount), m_Stretches((pieceCount + m_PiecesPerStretch - 1) / m_PiecesPerStretch),
          m_SlotWords(m_PiecesPerStretch * m_PieceWords), m_Slots(std::min(m_Stretches, 2 * threads + 2)),
          m_Ring(std::make_shared<ColumnWork::LargeVector<uint64_t>>(m_Slots * m_SlotWords)),
          m_Ended(std::make_unique<std::atomic<uint64_t>[]>(m_Stretches)), m_File(file)
    {
        gListBitsHeld = m_Slots * m_SlotWords * 8;
    }
    // The ring's pages are given back on a worker: unmapping what many
    // threads touched waits for each of their processors.
    ~StreamedList() { ColumnWork::LetGoLater(std::move(m_Ring)); }

    // The words of the piece's bits, which the piece writes, each of them,
    // before it ends; null once the search is abandoned.
    uint64_t* PieceWords(uint64_t piece)
    {
        const uint64_t stretch = piece / m_PiecesPerStretch;
        for (;;) {
            const uint32_t seen = m_Moved.load(std::memory_order_acquire);
            if (m_Abandoned.load(std::memory_order_acquire))
                return nullptr;
            if (stretch < m_Next.load(std::memory_order_acquire) + m_Slots)
                break;
            ColumnWork::WaitChange(m_Moved, seen);
        }
        return m_Ring->data() + (stretch % m_Slots) * m_SlotWords + (piece % m_PiecesPerStretch) * m_PieceWords;
    }

    // The piece's bits are all set.
    void PieceEnded(uint64_t piece)
    {
        const uint64_t stretch = piece / m_PiecesPerStretch;
        if (m_Ended[stretch].fetch_add(1) + 1 == PiecesOf(stretch))
            WriteEnded();
    }

    // A thread stops short of its pieces: the others stop waiting for them.
    void Abandon()
    {
        m_Abandoned = true;
        m_Moved.fetch_add(1, std::memory_order_release);
        ColumnWork::Wake(m_Moved, true);
    }

    // The stretches not written yet, once every piece has ended (a failed
    // write is kept by the file).
    void WriteRest()
    {
        for (; m_Next.load() < m_Stretches; ++m_Next) {
            const uint64_t stretch = m_Next.load();
            StretchPositions(m_Rows, Bits(stretch), FirstWord(stretch), WordsOf(stretch), m_Buffer);
            m_File.Put(m_Buffer.data(), m_Buffer.size());
        }
    }

private:
    uint64_t PiecesOf(uint64_t stretch) const
    {
        return std::min(m_PieceCount, (stretch + 1) * m_PiecesPerStretch) - stretch * m_PiecesPerStretch;
    }
    uint64_t FirstWord(uint64_t stretch) const { return stretch * m_SlotWords; }
    uint64_t WordsOf(uint64_t stretch) const
    {
        return std::min(m_Words, FirstWord(stretch) + PiecesOf(stretch) * m_PieceWords) - FirstWord(stretch);
    }
    const uint64_t* Bits(uint64_t stretch) const { return m_Ring->data() + (stretch % m_Slots) * m_SlotWords; }
    // The next stretch to write has ended. The last one, when it holds more
    // hits than a sixteenth of a whole stretch's rows, is left to WriteRest,
    // which turns them into positions on all threads; fewer are written at
    // once by the thread that ends it, in less time than the threads take
    // to be woken for them.
    bool NextHasEnded() const
    {
        const uint64_t next = m_Next.load();
        if (next >= m_Stretches || m_Ended[next].load() != PiecesOf(next))
            return false;
        return next + 1 < m_Stretches || CountHits(Bits(next), WordsOf(next)) <= m_SlotWords * 4;
    }
    // Writes the ended stretches that follow the written ones, unless
    // another thread is at it. A stretch that ends while the writer lets go
    // is seen by one of the two: its thread fails to take the lock only
    // while the writer holds it, and the writer looks again once it has let
    // go. Each stretch written frees its slot of the ring for the stretch a
    // ring ahead, whose threads may be waiting for it.
    void WriteEnded()
    {
        while (NextHasEnded()) {
            std::unique_lock<std::mutex> lock(m_Writing, std::try_to_lock);
            if (!lock.owns_lock())
                return;
            while (NextHasEnded()) {
                const uint64_t stretch = m_Next.load(), count = WordsOf(stretch);
                m_Buffer.resize(CountHits(Bits(stretch), count));
                PutHitPositions(m_Rows, Bits(stretch), FirstWord(stretch), count, m_Buffer.data());
                m_File.Put(m_Buffer.data(), m_Buffer.size());
                m_File.StartWriteBack();
                ++m_Next;
                m_Moved.fetch_add(1, std::memory_order_release);
                ColumnWork::Wake(m_Moved, true);
            }
        }
    }

    const VisibleRows& m_Rows;
    const uint64_t m_Words, m_PieceWords, m_PiecesPerStretch, m_PieceCount, m_Stretches;
    const uint64_t m_SlotWords, m_Slots; // a stretch's words; stretches the ring holds
    std::shared_ptr<ColumnWork::LargeVector<uint64_t>> m_Ring;
    std::unique_ptr<std::atomic<uint64_t>[]> m_Ended; // pieces ended, by stretch
    std::atomic<uint64_t> m_Next{0};                  // the first stretch not written
    std::atomic<uint32_t> m_Moved{0};                 // changes once stretches are written, or all stop
    std::atomic<bool> m_Abandoned{false};
    std::mutex m_Writing;
    std::vector<uint32_t> m_Buffer;
    IndexTempWriter& m_File;
};

// Marks the visible rows whose text the terms match in hits, one bit a row
// (words enough for the rows, each written here), and returns their number;
// with no hits given only counts them, holding nothing per row. With a
// list, the hit rows' positions are written to it as the search goes, the
// bits held a few stretches at a time (hits is then not used).
uint64_t MarkTexts(const Column& cells, const VisibleRows& rows, const std::vector<std::string>& terms, bool orJoin,
                   uint64_t* hits, bool& broken, IndexTempWriter* list = nullptr)
{
    const std::vector<SearchTerms::TextTerm> prepared(terms.begin(), terms.end());
    auto match = [&](const unsigned char* bytes, uint16_t length) {
        return SearchTerms::MatchTextTerms(prepared, orJoin, bytes, length);
    };
    // Short pieces, which the threads take in runs, all looking up one table
    // of verdicts over all the pieces they take: a thread slowed by other
    // work leaves its later runs to the others instead of ending the loop
    // last, and the runs shorten to single pieces at the end. Pieces hold
    // whole words of the bit vector.
    const uint64_t pieceRows = CurrentWorkSizes().TextPieceRows;
    const uint64_t pieceCount = (rows.Count + pieceRows - 1) / pieceRows;
    const uint64_t threads = std::clamp<uint64_t>(pieceCount, 1, ColumnWork::ThreadCount());
    ColumnWork::ItemRuns runs(pieceCount, threads, ColumnWork::kLongestRunRows / pieceRows);
    std::atomic<uint64_t> total{0};
    std::atomic<bool> bad{false};
    std::optional<StreamedList> streamed;
    if (list)
        streamed.emplace(rows, pieceRows / 64, pieceCount, threads, *list);
    // The shared table is made by the first thread to start, while the
    // others are still being woken; a thread that starts before it is made
    // matches its texts directly until it is.
    std::optional<TextVerdicts> shared;
    std::atomic<bool> making{false};
    std::atomic<TextVerdicts*> made{nullptr};
    ColumnWork::ParallelFor(threads, [&](uint64_t thread) {
        // A thread that throws leaves its pieces unended: the others must
        // not wait for them.
        struct Leaving {
            std::optional<StreamedList>& list;
            ~Leaving()
            {
                if (list && std::uncaught_exceptions() > 0)
                    list->Abandon();
            }
        } leaving{streamed};
        if (!making.exchange(true)) {
            shared.emplace();
            made.store(&*shared, std::memory_order_release);
        }
        TextVerdicts* verdicts = made.load(std::memory_order_acquire);
        std::unique_ptr<TextVerdicts> own;
        // Texts of many values are matched directly once a stretch of rows
        // finds fewer than half of its texts remembered; some 16 stretches
        // of rows after that the thread tries again, with a table of its own
        // once the shared one is full, for a column whose later rows repeat
        // a few texts.
        const uint64_t stretch = CurrentWorkSizes().TextStretch;
        const uint64_t retryRows = 16 * stretch;
        bool remember = true;
        uint64_t known = 0, seen = 0, found = 0, directRows = 0;
        // Pieces are taken one at a time: one of a thread that lost its
        // processor is all it holds up, the rest of its run going to the
        // threads that end theirs.
        uint64_t broughtIn = 0, runStart = 0;
        for (uint64_t piece = 0, runEnd = 0; runs.Take(thread, piece, runEnd);) {
            if (bad.load(std::memory_order_relaxed))
                break;
            // A run's texts brought in at its start by the thread that reads
            // them, all at once rather than a page fault at a time.
            if (piece < runStart || piece >= broughtIn) {
                ColumnCells::BringInRows(cells, rows, piece * pieceRows, std::min(rows.Count, runEnd * pieceRows));
                runStart = piece;
                broughtIn = runEnd;
            }
            if (!verdicts)
                verdicts = made.load(std::memory_order_acquire);
            if (!remember && (directRows += pieceRows) >= retryRows) {
                if (shared->Full()) {
                    own = std::make_unique<TextVerdicts>();
                    verdicts = own.get();
                }
                remember = true;
                known = seen = directRows = 0;
            }
            const uint64_t begin = piece * pieceRows, end = std::min(rows.Count, begin + pieceRows);
            uint64_t* const words = streamed ? streamed->PieceWords(piece) : hits ? hits + begin / 64 : nullptr;
            if (streamed && !words)
                break;
            for (uint64_t word = begin; word < end; word += 64) {
                const unsigned stop = static_cast<unsigned>(std::min<uint64_t>(end - word, 64));
                // A word's texts are read and hashed first, their slots asked
                // of the memory meanwhile, then looked up: the look-ups no
                // longer wait for the memory one by one.
                const unsigned char* bytes[64];
                uint16_t lengths[64];
                uint64_t hashes[64];
                uint64_t heads[64][2];
                const bool remembering = remember && verdicts;
                for (unsigned k = 0; k < stop; ++k) {
                    bytes[k] = nullptr;
                    lengths[k] = 0;
                    if (!cells.Text(rows.RowAt(word + k), bytes[k], lengths[k])) {
                        bad = true;
                        if (streamed)
                            streamed->Abandon();
                        return;
                    }
                    if (remembering) {
                        KeyBytes::TextHead(bytes[k], lengths[k], heads[k]);
                        hashes[k] = TextVerdicts::Hash(bytes[k], lengths[k], heads[k]);
                        verdicts->Prefetch(hashes[k]);
                    }
                }
                uint64_t bits = 0;
                for (unsigned k = 0; k < stop; ++k) {
                    bool hit;
                    if (remembering) {
                        bool was = false;
                        hit = verdicts->Of(hashes[k], heads[k], bytes[k], lengths[k], match, was);
                        known += was;
                        if (++seen == stretch) {
                            remember = known * 2 >= stretch;
                            known = seen = 0;
                        }
                    } else {
                        hit = match(bytes[k], lengths[k]);
                    }
                    bits |= uint64_t(hit ? 1 : 0) << k;
                }
                if (words)
                    words[(word - begin) / 64] = bits;
                found += static_cast<uint64_t>(std::popcount(bits));
            }
            if (streamed)
                streamed->PieceEnded(piece);
        }
        total += found;
        if (own)
            own->LetGoLater();
    });
    if (shared)
        shared->LetGoLater();
    broken = broken || bad;
    if (streamed && !bad)
        streamed->WriteRest();
    return total;
}

// The filter's status once its new list is written, or not.
void ReportFilterFile(CEval& eval, bool written, const std::string& error)
{
    if (!written)
        Report::Error(PrintfText("[Error] CEvalCPU::Filter - %s", error.c_str()));
    eval.m_Status = written;
    eval.m_StatusMessage = written ? "Success" : "Failed to generate filter file.";
}

// The text search that writes its list as it goes: the new list's file is
// made before the rows are searched and takes the old one's name once
// flushed. False, with broken set, when a text lies outside the heap; the
// new file then goes and the old list stays.
bool SearchTextsIntoList(CEval& eval, IO_Frad& frad, const Column& cells, const VisibleRows& rows,
                         const std::vector<std::string>& terms, bool orJoin, bool& broken)
{
    std::string error;
    IndexTempWriter file;
    if (file.Open(frad.FilterFile.GetPath(), error)) {
        MarkTexts(cells, rows, terms, orJoin, nullptr, broken, &file);
        if (broken)
            return false;
        ReportFilterFile(eval, file.Finish(error) && CommitEngineFile(frad.FilterFile, error), error);
        return true;
    }
    ReportFilterFile(eval, false, error);
    return true;
}

// Keys of the ticked values; not-a-number equals nothing, so it is left out.
template <class T>
auto TickedKeys(const Column& cells, const std::vector<uint32_t>& rows)
{
    std::vector<decltype(KeyOf(T{}))> keys;
    for (uint32_t row : rows) {
        const auto key = KeyOf(cells.Value<T>(row));
        if (!(KeyZeroIsNaN<T> && key == 0))
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

template <class T>
uint64_t MarkTicked(const Column& cells, const VisibleRows& rows, const std::vector<uint32_t>& ticked,
                    std::vector<uint64_t>& hits)
{
    const auto keys = TickedKeys<T>(cells, ticked);
    // A few ticked values, as usual, are compared one by one.
    if (keys.size() <= 8)
        return MarkRows(rows.Count, hits, [&](uint64_t i) {
            const auto key = KeyOf(cells.Value<T>(rows.RowAt(i)));
            bool found = false;
            for (const auto k : keys)
                found |= key == k;
            return found && !(KeyZeroIsNaN<T> && key == 0);
        });
    return MarkRows(rows.Count, hits, [&](uint64_t i) {
        const auto key = KeyOf(cells.Value<T>(rows.RowAt(i)));
        return !(KeyZeroIsNaN<T> && key == 0) && std::binary_search(keys.begin(), keys.end(), key);
    });
}

uint64_t MarkTickedTexts(const Column& cells, const VisibleRows& rows, const std::vector<uint32_t>& ticked,
                         std::vector<uint64_t>& hits, bool& broken)
{
    std::unordered_set<std::string_view> values;
    for (uint32_t row : ticked) {
        const unsigned char* bytes = nullptr;
        uint16_t length = 0;
        if (!cells.Text(row, bytes, length)) {
            broken = true;
            return 0;
        }
        values.emplace(reinterpret_cast<const char*>(bytes), length);
    }
    return MarkTextRows(cells, rows, hits, broken, [&](const unsigned char* bytes, uint16_t length) {
        return values.count(std::string_view(reinterpret_cast<const char*>(bytes), length)) > 0;
    });
}

} // namespace

// Writes the hit rows as the new filter list and reports; the timing line
// follows whether or not the file could be made.
static void WriteFilterResult(CEval& eval, IO_Frad& frad, const VisibleRows& rows, const std::vector<uint64_t>& hits,
                              std::string& error)
{
    HitPieces pieces(rows, hits);
    ReportFilterFile(eval,
                     ReplaceEngineFile(frad.FilterFile, [&pieces](std::vector<uint32_t>& out) { return pieces.Next(out); },
                                       error),
                     error);
}

void CEvalCPU::FilterExactMatch(IO_Frad& frad)
{
    std::vector<uint32_t> ticked;
    const uint64_t listed = std::min<uint64_t>(frad.FilterListCount, frad.FilterListChecks.size());
    const uint64_t stored = frad.FilterList ? frad.FilterList->size / 4 : 0;
    for (uint64_t k = 0; k < std::min(listed, stored); ++k)
        if (frad.FilterListChecks[k] == 1) {
            uint32_t row;
            std::memcpy(&row, frad.FilterList->data + k * 4, 4);
            ticked.push_back(row);
        }
    if (ticked.empty()) {
        m_Status = true;
        m_StatusMessage = "Nothing selected";
        return;
    }
    const auto start = Clock::now();
    const int column = frad.FilterListColumn;
    std::string error;
    Column cells;
    VisibleRows rows;
    bool ok = OpenColumn(frad, column, cells, error) && ReadVisibleRows(frad, true, rows, error);
    if (ok && std::any_of(ticked.begin(), ticked.end(), [&](uint32_t row) { return row >= frad.NbRows; })) {
        ok = false;
        error = "the filter list names rows the table does not have";
    }
    std::vector<uint64_t> hits;
    uint64_t count = 0;
    bool broken = false;
    try {
        if (!(ok && MarkTickedOnDevice(cells, rows, ticked, hits, count))) {
            switch (ok ? cells.Base : 0) {
            case BaseInt: count = MarkTicked<int32_t>(cells, rows, ticked, hits); break;
            case BaseBigInt: count = MarkTicked<int64_t>(cells, rows, ticked, hits); break;
            case BaseFloat: count = MarkTicked<float>(cells, rows, ticked, hits); break;
            case BaseBigFloat: count = MarkTicked<double>(cells, rows, ticked, hits); break;
            case BaseText: count = MarkTickedTexts(cells, rows, ticked, hits, broken); break;
            default: hits.assign((rows.Count + 63) / 64, 0); break;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        error = "not enough memory";
    }
    if (!ok || broken) {
        Report::Error(PrintfText("[Error] CEvalCPU::FilterExactMatch - %s", broken ? "a text of the column lies outside the text file" : error.c_str()));
        m_Status = false;
        m_StatusMessage = kDamaged;
        return;
    }
    WriteFilterResult(*this, frad, rows, hits, error);
    FinishTiming(start, TimingHeader("FilterExactMatch").c_str(), column, nullptr, frad.NbRows, OnGpu());
}

void CEvalCPU::FilterSearch(IO_Frad& frad, const std::string& text)
{
    if (text.empty()) {
        m_Status = false;
        m_StatusMessage = "No search term";
        return;
    }
    const auto start = Clock::now();
    SearchTokens tokens = TokenizeString(text);
    std::string op;
    std::string error;
    if (!SearchTerms::JoiningOperator(tokens, op, error)) {
        m_Status = false;
        m_StatusMessage = error;
        return;
    }
    const bool orJoin = op == "OR";
    const int column = frad.FilterListColumn;
    Column cells;
    VisibleRows rows;
    if (!OpenColumn(frad, column, cells, error) || !ReadVisibleRows(frad, true, rows, error)) {
        Report::Error(PrintfText("[Error] CEvalCPU::FilterSearch - %s", error.c_str()));
        m_Status = false;
        m_StatusMessage = kDamaged;
        return;
    }
    // Numbers are read once, before the rows.
    std::vector<SearchTerms::NumberTest> tests;
    if (IsNumericBase(cells.Base))
        for (std::string& term : tokens.Terms) {
            int code = 0;
            std::string number;
            SearchTerms::NumberTest test;
            if (!ParseComparison(term, code, number) || !SearchTerms::ReadNumber(number, code, cells.Base, test)) {
                m_Status = false;
                m_StatusMessage = "Bad search term.";
                return;
            }
            tests.push_back(test);
        }
    std::vector<uint64_t> hits;
    uint64_t count = 0;
    bool broken = false;
    bool written = false;
    try {
        if (!MarkSearchOnDevice(cells, rows, tokens.Terms, tests, orJoin, hits, count)) {
            switch (cells.Base) {
            case BaseInt: count = MarkNumbers<int32_t>(cells, rows, tests, orJoin, hits); break;
            case BaseBigInt: count = MarkNumbers<int64_t>(cells, rows, tests, orJoin, hits); break;
            case BaseFloat: count = MarkNumbers<float>(cells, rows, tests, orJoin, hits); break;
            case BaseBigFloat: count = MarkNumbers<double>(cells, rows, tests, orJoin, hits); break;
            case BaseText: written = SearchTextsIntoList(*this, frad, cells, rows, tokens.Terms, orJoin, broken); break;
            default: hits.assign((rows.Count + 63) / 64, 0); break;
            }
        }
    } catch (const std::bad_alloc&) {
        broken = true;
    }
    if (broken) {
        Report::Error("[Error] CEvalCPU::FilterSearch - the column's texts cannot be read");
        m_Status = false;
        m_StatusMessage = kDamaged;
        return;
    }
    if (!written)
        WriteFilterResult(*this, frad, rows, hits, error);
    if (m_Status) {
        frad.SearchTerms = tokens.Terms;
        frad.SearchColumn = column;
    }
    FinishTiming(start, TimingHeader("FilterSearch").c_str(), column, nullptr, frad.NbRows, OnGpu());
}

uint64_t CEvalCPU::SearchCompareText(IO_Frad& frad, std::vector<std::string>& terms, std::string& op,
                                     std::vector<bool>& hits)
{
    std::string error;
    Column cells;
    VisibleRows rows;
    if (!OpenColumn(frad, frad.FilterListColumn, cells, error) || cells.Base != BaseText ||
        !ReadVisibleRows(frad, true, rows, error))
        return 0;
    ColumnWork::LargeVector<uint64_t> bits((rows.Count + 63) / 64);
    bool broken = false;
    const uint64_t count = MarkTexts(cells, rows, terms, op == "OR", bits.data(), broken);
    if (broken)
        return 0;
    if (hits.size() < rows.Rows)
        hits.resize(rows.Rows, false);
    // Straight from the bits: a list of the positions first would take four
    // bytes a hit.
    for (uint64_t w = 0; w < bits.size(); ++w)
        for (uint64_t word = bits[w]; word; word &= word - 1)
            hits[rows.Position(w * 64 + std::countr_zero(word))] = true;
    return count;
}

uint64_t CEvalCPU::ListBitsHeld() { return gListBitsHeld.load(); }

bool CEvalCPU::CountSearchText(IO_Frad& frad, const std::vector<std::string>& terms, const std::string& op,
                               uint64_t& count, std::string& error)
{
    count = 0;
    Column cells;
    VisibleRows rows;
    if (!OpenColumn(frad, frad.FilterListColumn, cells, error) || !ReadVisibleRows(frad, true, rows, error))
        return false;
    if (cells.Base != BaseText) {
        error = "the column does not hold texts";
        return false;
    }
    bool broken = false;
    try {
        count = MarkTexts(cells, rows, terms, op == "OR", nullptr, broken);
    } catch (const std::bad_alloc&) {
        broken = true;
    }
    if (broken) {
        count = 0;
        error = "the column's texts cannot be read";
        return false;
    }
    return true;
}
