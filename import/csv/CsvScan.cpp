// Word-at-a-time row scan: three 64-bit masks per block (quote bytes,
// delimiters, row ends), the quote state of every byte by a prefix XOR, and a
// walk over the row-end bits only.
#include "import/csv/CsvScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CsvText {

namespace {

// Bit i of the result is the XOR of bits 0..i of x.
inline uint64_t PrefixXor(uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Bits set in x. Without the POPCNT instruction, std::popcount becomes a
// library call per row; the bit trick stays inline.
inline uint64_t ScanBitCount(uint64_t x)
{
#if defined(__POPCNT__) || !defined(__x86_64__)
    return static_cast<uint64_t>(std::popcount(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (x * 0x0101010101010101ull) >> 56;
#endif
}

inline uint64_t LowBits(int k) { return k <= 0 ? 0 : (k >= 64 ? ~0ull : (1ull << k) - 1); }

// Equality masks of 64 bytes against up to three byte values.
struct Masks {
    uint64_t quote = 0, delim = 0, lf = 0, cr = 0;
};

inline Masks BlockMasks(const uint8_t* p, uint8_t quote, uint8_t delim)
{
    Masks m;
#if defined(__SSE2__)
    const __m128i vq = _mm_set1_epi8(static_cast<char>(quote));
    const __m128i vd = _mm_set1_epi8(static_cast<char>(delim));
    const __m128i vlf = _mm_set1_epi8('\n');
    const __m128i vcr = _mm_set1_epi8('\r');
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const int shift = 16 * k;
        m.quote |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vq)))) << shift;
        m.delim |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vd)))) << shift;
        m.lf |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vlf)))) << shift;
        m.cr |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vcr)))) << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = 1ull << i;
        m.quote |= p[i] == quote ? bit : 0;
        m.delim |= p[i] == delim ? bit : 0;
        m.lf |= p[i] == '\n' ? bit : 0;
        m.cr |= p[i] == '\r' ? bit : 0;
    }
#endif
    return m;
}

// The per-hypothesis counters of a section. Row starts go to the list, or
// with out set to out[0, limit) (counted past it).
struct Hypothesis {
    std::vector<uint64_t>* starts;
    uint64_t* maxFields;
    bool* rowEnd;
    uint64_t* head;
    uint64_t rowDelims = 0;
    uint64_t* out = nullptr;
    uint64_t limit = 0;
    uint64_t written = 0;

    void Walk(uint64_t rowEnds, uint64_t delims, uint64_t base)
    {
        while (rowEnds) {
            const int k = std::countr_zero(rowEnds);
            rowDelims += ScanBitCount(delims & LowBits(k));
            delims &= ~LowBits(k);
            if (!*rowEnd) {
                *rowEnd = true;
                *head = rowDelims;
            } else {
                *maxFields = std::max(*maxFields, rowDelims + 1);
            }
            const uint64_t next = base + static_cast<uint64_t>(k) + 1;
            if (!out)
                starts->push_back(next);
            else if (written < limit)
                out[written] = next;
            ++written;
            rowDelims = 0;
            rowEnds &= rowEnds - 1;
        }
        rowDelims += ScanBitCount(delims);
    }
};

// Calls block(base, rowEnds, delims, quoted, stray) for every 64 bytes of
// content[begin, end) (fewer at the end): the row ends and delimiters of the
// block, its bytes inside quotes when the stretch starts outside them, and
// its line breaks of another form than the text's.
// Returns whether the stretch holds an odd number of quote bytes. The row
// count and the scan both walk these masks, so they agree on every row.
template <class Block>
bool ForEachBlock(const ScanInput& in, uint64_t begin, uint64_t end, Block block)
{
    uint64_t quoteState = 0; // all ones inside quotes (relative to the stretch start)
    bool crBefore = in.content[begin > 0 ? begin - 1 : 0] == '\r' && begin > 0;
    uint8_t tail[64];
    ReadWindow window(in.content, begin, end, in.mapped);
    for (uint64_t b = begin; b < end; b += 64) {
        if (((b - begin) & (Blocks::kStopCheckBytes - 1)) == 0 && Blocks::StopAsked(in.stop))
            break;
        window.Reach(b);
        const uint64_t n = std::min<uint64_t>(64, end - b);
        const uint8_t* p = in.content + b;
        uint64_t valid = ~0ull;
        if (n < 64) {
            // Pad with a byte that equals none of the searched ones.
            uint8_t pad = 1;
            while (pad == in.quote || pad == in.delimiter)
                ++pad;
            std::memset(tail, pad, sizeof tail);
            std::memcpy(tail, p, n);
            p = tail;
            valid = LowBits(static_cast<int>(n));
        }
        Masks m = BlockMasks(p, in.quote, in.delimiter);
        const uint64_t quotes = in.quote ? m.quote & valid : 0;
        const uint64_t delims = m.delim & valid;
        uint64_t rowEnds;
        if (in.form == FormLF)
            rowEnds = m.lf;
        else if (in.form == FormCR)
            rowEnds = m.cr;
        else
            rowEnds = m.lf & ((m.cr << 1) | (crBefore ? 1ull : 0));
        rowEnds &= valid;
        // Line breaks of another form than the text's, which end no row: a
        // lone CR in LF or CR LF text, a lone LF in CR or CR LF text.
        const bool lfAfter = b + n < in.size && in.content[b + n] == '\n';
        const uint64_t loneCr = m.cr & ~((m.lf >> 1) | (lfAfter ? 1ull << (n - 1) : 0));
        const uint64_t loneLf = m.lf & ~((m.cr << 1) | (crBefore ? 1ull : 0));
        const uint64_t stray = (in.form == FormLF ? loneCr : in.form == FormCR ? loneLf : loneCr | loneLf) & valid;
        crBefore = (m.cr >> 63) & 1;

        const uint64_t quoted = PrefixXor(quotes) ^ quoteState;
        block(b, rowEnds, delims, quoted, stray);
        // The last bit of the prefix XOR is the parity of the block's quotes.
        if (quoted >> 63 != quoteState >> 63)
            quoteState = ~quoteState;
    }
    return quoteState != 0;
}

IO_Csv::ThreadSectionResult Scan(const ScanInput& in, uint64_t begin, uint64_t end, QuoteStart start, uint64_t* out,
                                 uint64_t capacity, uint64_t* written)
{
    IO_Csv::ThreadSectionResult r;
    end = std::min(end, in.size);
    if (begin >= end)
        return r;
    Hypothesis outside{&r.startsIfUnquoted, &r.maxFieldsIfUnquoted, &r.rowEndIfUnquoted, &r.headDelimsIfUnquoted};
    Hypothesis inside{&r.startsIfQuoted, &r.maxFieldsIfQuoted, &r.rowEndIfQuoted, &r.headDelimsIfQuoted};
    const bool followOutside = start != QuoteStart::Inside;
    const bool followInside = start != QuoteStart::Outside;
    if (out) {
        Hypothesis& followed = followOutside ? outside : inside;
        followed.out = out;
        followed.limit = capacity;
    } else {
        // A quarter more than the expected rows avoids regrowth, which
        // would copy the list and fault in fresh pages once more.
        const uint64_t rowLength = std::max<uint64_t>(in.rowLength, 16);
        ReserveRows(followOutside ? r.startsIfUnquoted : r.startsIfQuoted,
                    (end - begin) / rowLength + (end - begin) / rowLength / 4 + 16);
    }

    const auto countStray = [](uint64_t stray, uint64_t base, uint64_t& count, uint64_t& first) {
        if (!stray)
            return;
        if (count == 0)
            first = base + static_cast<uint64_t>(std::countr_zero(stray));
        count += ScanBitCount(stray);
    };
    r.quoteParity = ForEachBlock(in, begin, end,
                                 [&](uint64_t b, uint64_t rowEnds, uint64_t delims, uint64_t quoted, uint64_t stray) {
        if (followOutside) {
            outside.Walk(rowEnds & ~quoted, delims & ~quoted, b);
            countStray(stray & ~quoted, b, r.strayBreaksIfUnquoted, r.firstStrayIfUnquoted);
        }
        if (followInside) {
            inside.Walk(rowEnds & quoted, delims & quoted, b);
            countStray(stray & quoted, b, r.strayBreaksIfQuoted, r.firstStrayIfQuoted);
        }
    });
    const auto close = [](const Hypothesis& h, bool rowEnd, uint64_t& tailDelims) {
        if (rowEnd)
            tailDelims = h.rowDelims;
        else
            *h.head = h.rowDelims;
    };
    close(outside, r.rowEndIfUnquoted, r.tailDelimsIfUnquoted);
    close(inside, r.rowEndIfQuoted, r.tailDelimsIfQuoted);
    if (written)
        *written = followOutside ? outside.written : inside.written;
    return r;
}

} // namespace

SectionCounts CountSection(const ScanInput& in, uint64_t begin, uint64_t end)
{
    SectionCounts counts;
    end = std::min(end, in.size);
    if (begin >= end)
        return counts;
    counts.quoteParity = ForEachBlock(in, begin, end, [&](uint64_t, uint64_t rowEnds, uint64_t, uint64_t quoted, uint64_t) {
        counts.rowsIfUnquoted += ScanBitCount(rowEnds & ~quoted);
        counts.rowsIfQuoted += ScanBitCount(rowEnds & quoted);
    });
    return counts;
}

IO_Csv::ThreadSectionResult ScanSection(const ScanInput& in, uint64_t begin, uint64_t end, QuoteStart start)
{
    return Scan(in, begin, end, start, nullptr, 0, nullptr);
}

IO_Csv::ThreadSectionResult ScanSectionInto(const ScanInput& in, uint64_t begin, uint64_t end, QuoteStart start,
                                            uint64_t* out, uint64_t capacity, uint64_t& written)
{
    written = 0;
    if (start == QuoteStart::Unknown)
        start = QuoteStart::Outside;
    // A list of no room still counts its rows.
    static uint64_t none;
    return Scan(in, begin, end, start, out ? out : &none, out ? capacity : 0, &written);
}

void FieldCuts::Load()
{
    const uint64_t n = std::min<uint64_t>(64, end_ - base_);
    const uint8_t* p = data_ + base_;
    uint8_t tail[64];
    if (base_ + 64 > size_) {
        // Pad with a byte that equals neither searched one.
        uint8_t pad = 1;
        while (pad == quote_ || pad == delimiter_)
            ++pad;
        std::memset(tail, pad, sizeof tail);
        std::memcpy(tail, p, n);
        p = tail;
    }
    const Masks m = BlockMasks(p, quote_, delimiter_);
    const uint64_t valid = LowBits(static_cast<int>(n));
    const uint64_t inside = PrefixXor(quote_ ? m.quote & valid : 0) ^ inQuotes_;
    cuts_ = m.delim & ~inside & valid;
    inQuotes_ = (inside >> 63) ? ~0ull : 0;
}

void FieldBytes::Load(uint64_t base)
{
    base_ = base;
    const uint64_t n = std::min<uint64_t>(64, length_ - base);
    const uint8_t* p = data_ + base;
    uint8_t tail[64];
    if (n < 64) {
        // Pad with a byte that is none of the searched ones.
        uint8_t pad = 1;
        while (pad == quote_ || pad == delimiter_)
            ++pad;
        std::memset(tail, pad, sizeof tail);
        std::memcpy(tail, p, n);
        p = tail;
    }
    uint64_t hits = 0;
#if defined(__SSE2__)
    // One mask of all four bytes: a movemask per 16 bytes rather than four.
    const __m128i vq = _mm_set1_epi8(static_cast<char>(quote_));
    const __m128i vd = _mm_set1_epi8(static_cast<char>(delimiter_));
    const __m128i vlf = _mm_set1_epi8('\n');
    const __m128i vcr = _mm_set1_epi8('\r');
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, vq), _mm_cmpeq_epi8(x, vd)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, vlf), _mm_cmpeq_epi8(x, vcr)));
        hits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * k);
    }
#else
    const Masks m = BlockMasks(p, quote_, delimiter_);
    hits = m.quote | m.delim | m.lf | m.cr;
#endif
    mask_ = hits & LowBits(static_cast<int>(n));
}

uint64_t CellEnd(const uint8_t* data, uint64_t p, uint64_t length, uint8_t delimiter, uint8_t quote, int form)
{
    FieldBytes bytes(data, length, delimiter, quote);
    return CellEnd(bytes, data, p, length, delimiter, quote, form);
}

uint64_t CellEnd(FieldBytes& bytes, const uint8_t* data, uint64_t p, uint64_t length, uint8_t delimiter,
                 uint8_t quote, int form)
{
    while (true) {
        p = bytes.Next(p);
        if (p >= length)
            return length;
        const uint8_t c = data[p];
        if (quote && c == quote) {
            const void* close = std::memchr(data + p + 1, quote, length - p - 1);
            if (!close)
                return length;
            p = static_cast<uint64_t>(static_cast<const uint8_t*>(close) - data) + 1;
            continue;
        }
        if (c == delimiter || IsRowEnd(data, p, length, form))
            return p;
        ++p;
    }
}

void PrefaultForWrite(void* data, uint64_t bytes)
{
#if defined(__linux__)
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t from = (reinterpret_cast<uint64_t>(data) + page - 1) / page * page;
    const uint64_t to = (reinterpret_cast<uint64_t>(data) + bytes) / page * page;
    // Below a few pages the faults cost less than the call.
    if (to <= from + 16 * page)
        return;
    // In small pages, as the system gives them unasked: on virtual machines
    // whose memory the host hands over as it is first touched, a fresh huge
    // page costs several times its 512 small pages.
    constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE, Linux 5.14; older kernels refuse it harmlessly
    ::madvise(reinterpret_cast<void*>(from), to - from, kPopulateWrite);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {
// Advice on the whole pages around data[0, bytes) of a mapped file, when
// they are more than least pages.
void AdviseRead(const void* data, uint64_t bytes, int advice, uint64_t least)
{
#if defined(__linux__)
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t from = reinterpret_cast<uint64_t>(data) / page * page;
    const uint64_t to = (reinterpret_cast<uint64_t>(data) + bytes + page - 1) / page * page;
    if (to > from + least * page)
        ::madvise(reinterpret_cast<void*>(from), to - from, advice);
#else
    (void)data;
    (void)bytes;
    (void)advice;
    (void)least;
#endif
}

// Starts reading a stretch of a mapped file from the disk without waiting
// for it, so that pages the file cache lost arrive while the read before
// them is still at work; pages in the cache cost a lookup each. A hint only.
void ReadAhead(const void* data, uint64_t bytes) { AdviseRead(data, bytes, MADV_WILLNEED, 0); }
} // namespace

void PrefaultForRead(const void* data, uint64_t bytes)
{
    constexpr int kPopulateRead = 22; // MADV_POPULATE_READ, Linux 5.14
    AdviseRead(data, bytes, kPopulateRead, 16);
}

void GiveBackRead(const void* data, uint64_t bytes)
{
#if defined(__linux__)
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t from = (reinterpret_cast<uint64_t>(data) + page - 1) / page * page;
    const uint64_t to = (reinterpret_cast<uint64_t>(data) + bytes) / page * page;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
#endif
}

void GiveBackUnused(void* data, uint64_t bytes) { GiveBackRead(data, bytes); }

ReadWindow::ReadWindow(const uint8_t* content, uint64_t begin, uint64_t end, bool givesBack, ReadOnce readOnce)
    : m_content(content), m_end(end), m_held(begin), m_mapped(begin), m_next(begin), m_givesBack(givesBack),
      m_readOnce(givesBack ? std::move(readOnce) : ReadOnce())
{
    if (!m_content || begin >= end) {
        m_next = UINT64_MAX;
        return;
    }
    if (!m_givesBack) {
        PrefaultForRead(m_content + begin, end - begin);
        m_next = UINT64_MAX;
        return;
    }
    Advance(begin);
}

ReadWindow::~ReadWindow()
{
    if (m_givesBack && m_content && m_held < m_end) {
        GiveBackRead(m_content + m_held, m_end - m_held);
        if (m_readOnce)
            m_readOnce(m_held, m_end);
    }
}

void ReadWindow::Advance(uint64_t offset)
{
    // A row that began a window back may still be read: one window stays
    // held behind the offset.
    if (offset > m_held + kWindow) {
        const uint64_t upTo = offset - kWindow;
        GiveBackRead(m_content + m_held, upTo - m_held);
        if (m_readOnce)
            m_readOnce(m_held, upTo);
        m_held = upTo;
    }
    const uint64_t ahead = std::min(m_end, std::max(offset, m_mapped) + kWindow);
    if (ahead > m_mapped) {
        PrefaultForRead(m_content + m_mapped, ahead - m_mapped);
        m_mapped = ahead;
        // The window after the one mapped is asked of the disk now: mapping
        // it waits for its reads only where they have not come in yet.
        const uint64_t hint = std::min(m_end, m_mapped + kWindow);
        if (hint > m_mapped)
            ReadAhead(m_content + m_mapped, hint - m_mapped);
    }
    // Half a window before the mapped end the next one is mapped.
    m_next = m_mapped >= m_end ? offset + kWindow : m_mapped - kWindow / 2;
}

void ReserveRows(std::vector<uint64_t>& rows, uint64_t count)
{
    const size_t before = rows.capacity();
    rows.reserve(rows.size() + count);
    if (rows.capacity() != before)
        PrefaultForWrite(rows.data() + rows.size(), (rows.capacity() - rows.size()) * sizeof(uint64_t));
}

uint64_t NextRowStart(const ScanInput& in, uint64_t from)
{
    const uint8_t wanted = in.form == FormLF ? '\n' : '\r';
    while (from < in.size) {
        const void* hit = std::memchr(in.content + from, wanted, in.size - from);
        if (!hit)
            return 0;
        const uint64_t at = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - in.content);
        if (in.form != FormCRLF)
            return at + 1;
        if (at + 1 < in.size && in.content[at + 1] == '\n')
            return at + 2;
        from = at + 1;
    }
    return 0;
}

} // namespace CsvText
