// The row scan of the delimited text reader: finds quotes, delimiters and
// line breaks 64 bytes at a time and keeps row starts and field counts for
// both quote states a section may start in.
#pragma once

#include "import/csv/IO_Csv.h"
#include "import/csv/ImportStop.h"

#include <bit>
#include <cstdint>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CsvText {

struct ScanInput {
    const uint8_t* content = nullptr;
    uint64_t size = 0;      // of the whole content; a CR LF may straddle a section end
    uint8_t quote = 0;      // 0: no quoting
    uint8_t delimiter = ',';
    int form = FormLF;
    uint64_t rowLength = 0; // expected bytes per row, to size the row lists; 0: unknown
    bool mapped = false;    // a read-only file mapping, whose pages read may be given back
    // Once set, a scan ends at its next check and its result is partial.
    const std::atomic<bool>* stop = nullptr;
};

// Scans content[begin, end). A row ends at the last byte of its line break;
// the row after it starts one byte later. With an unknown start both quote
// states are followed; with a known one only that state's lists are filled.
IO_Csv::ThreadSectionResult ScanSection(const ScanInput& in, uint64_t begin, uint64_t end,
                                        QuoteStart start = QuoteStart::Unknown);

// Scans content[begin, end) as ScanSection does, writing the row starts of
// the quote state start names (Outside or Inside) to out[0, capacity)
// instead of a list of its own. Returns the section's result with both
// start lists empty and sets written to the rows the section holds, which
// may be more than capacity: only the first capacity are written then.
IO_Csv::ThreadSectionResult ScanSectionInto(const ScanInput& in, uint64_t begin, uint64_t end, QuoteStart start,
                                            uint64_t* out, uint64_t capacity, uint64_t& written);

// What a first pass learns of content[begin, end) before the row index
// scans it: whether it holds an odd number of quote bytes (false without
// quoting), and the rows that end in it when it starts outside quotes and
// when it starts inside them, as ScanSection counts them. Each section then
// learns its quote state and the place of its rows in the merged table, and
// scans straight into that place.
struct SectionCounts {
    bool quoteParity = false;
    uint64_t rowsIfUnquoted = 0;
    uint64_t rowsIfQuoted = 0;
};
SectionCounts CountSection(const ScanInput& in, uint64_t begin, uint64_t end);

// The offset just past the first line break at or after from (quoting
// ignored), 0 when there is none.
uint64_t NextRowStart(const ScanInput& in, uint64_t from);

// The first offset at or after p in data[0, length) that holds the
// delimiter, a line-break byte or the quote (0: no quoting); length when
// there is none. Sixteen bytes a step, for the cell scans of the diagnostic.
// Inline, so that a loop over cells keeps the compared bytes in registers.
inline uint64_t NextFieldByte(const uint8_t* data, uint64_t p, uint64_t length, uint8_t delimiter, uint8_t quote)
{
    const uint8_t q = quote ? quote : delimiter;
#if defined(__SSE2__)
    const __m128i vd = _mm_set1_epi8(static_cast<char>(delimiter));
    const __m128i vq = _mm_set1_epi8(static_cast<char>(q));
    const __m128i vlf = _mm_set1_epi8('\n');
    const __m128i vcr = _mm_set1_epi8('\r');
    for (; p + 16 <= length; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, vd), _mm_cmpeq_epi8(x, vq)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, vlf), _mm_cmpeq_epi8(x, vcr)));
        const int bits = _mm_movemask_epi8(hit);
        if (bits)
            return p + static_cast<uint64_t>(std::countr_zero(static_cast<unsigned>(bits)));
    }
#endif
    for (; p < length; ++p) {
        const uint8_t c = data[p];
        if (c == delimiter || c == q || c == '\n' || c == '\r')
            return p;
    }
    return length;
}

// NextFieldByte over one stretch of text, for walks that go from cell to
// cell: the bytes it looks for are marked 64 at a time, so the next cell's
// end is a shift and a bit scan away rather than a search whose every step
// waits on the one before. Next(p) equals NextFieldByte(data, p, length,
// delimiter, quote) for any p; walks may also step back or jump ahead.
class FieldBytes {
public:
    FieldBytes(const uint8_t* data, uint64_t length, uint8_t delimiter, uint8_t quote)
        : data_(data), length_(length), delimiter_(delimiter), quote_(quote ? quote : delimiter)
    {
    }

    uint64_t Next(uint64_t p)
    {
        while (p < length_) {
            if (p - base_ >= 64)
                Load(p & ~63ull);
            const uint64_t m = mask_ >> (p - base_);
            if (m)
                return p + static_cast<uint64_t>(std::countr_zero(m));
            p = base_ + 64;
        }
        return length_;
    }

private:
    void Load(uint64_t base);

    const uint8_t* data_;
    uint64_t length_;
    uint8_t delimiter_, quote_;
    uint64_t base_ = ~0ull >> 1; // no block loaded
    uint64_t mask_ = 0;
};

// The shape of the leading number of a cell that holds no quote and no
// line-break byte, data[from, stop) with stop > from, as both cell
// classifiers of the diagnostic read it. at: the first byte that is no
// digit after the integer digits (IntegerThenOther), or the decimal point.
struct PlainNumber {
    enum Kind : uint8_t { Integer, Decimal, DecimalThenOther, IntegerThenOther, NoNumber } kind;
    uint64_t at;
};

// Short cells, nearly all of them, are read sixteen bytes at once: the bytes
// that are no digits form a mask, and its lowest bits give the shape without
// a loop whose exit the processor would have to guess per cell.
inline PlainNumber ScanPlainNumber(const uint8_t* data, uint64_t from, uint64_t stop, uint64_t length,
                                   const ClassTable& cls)
{
    const bool numberStart = (cls[data[from]] & NumberStart) != 0;
    if (!numberStart && data[from] != '.')
        return {PlainNumber::NoNumber, from};
    const uint64_t rest = stop - from - 1;
#if defined(__SSE2__)
    // Up to 32 bytes, two loads: 64-bit keys and long decimals take this
    // path too rather than a byte loop.
    if (rest <= 32 && from + 1 + (rest <= 16 ? 16 : 32) <= length) {
        const auto digitBits = [&](uint64_t at) {
            const __m128i x =
                _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), _mm_set1_epi8('0'));
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x);
            return static_cast<uint32_t>(_mm_movemask_epi8(digit));
        };
        uint64_t digits = digitBits(from + 1);
        if (rest > 16)
            digits |= static_cast<uint64_t>(digitBits(from + 17)) << 16;
        const uint32_t others = static_cast<uint32_t>(~digits & ((uint64_t{1} << rest) - 1u));
        if (!others)
            return {numberStart ? PlainNumber::Integer : PlainNumber::Decimal, stop};
        const uint64_t at = from + 1 + static_cast<uint64_t>(std::countr_zero(others));
        if (!numberStart)
            return {PlainNumber::DecimalThenOther, at};
        if (data[at] != '.')
            return {PlainNumber::IntegerThenOther, at};
        return {(others & (others - 1)) ? PlainNumber::DecimalThenOther : PlainNumber::Decimal, at};
    }
#endif
    uint64_t q = from + 1;
    while (q < stop && (cls[data[q]] & Digit))
        ++q;
    if (q == stop)
        return {numberStart ? PlainNumber::Integer : PlainNumber::Decimal, stop};
    if (!numberStart)
        return {PlainNumber::DecimalThenOther, q};
    if (data[q] != '.')
        return {PlainNumber::IntegerThenOther, q};
    const uint64_t at = q++;
    while (q < stop && (cls[data[q]] & Digit))
        ++q;
    return {q == stop ? PlainNumber::Decimal : PlainNumber::DecimalThenOther, at};
}

// The field ends of one row, data[begin, end): each delimiter outside
// quotes, then end. Every quote byte toggles quoting, as the row scan counts
// them. 64 bytes are looked at per step, so a row costs a few wide compares
// and one bit per field instead of a search per field. size bounds the
// content: bytes past end but below size may be read, never past size.
class FieldCuts {
public:
    FieldCuts(const uint8_t* data, uint64_t begin, uint64_t end, uint64_t size, uint8_t delimiter, uint8_t quote)
        : data_(data), base_(begin), end_(end), size_(size), delimiter_(delimiter), quote_(quote)
    {
        if (begin < end)
            Load();
    }

    // The next field end; end once the delimiters are used up.
    uint64_t Next()
    {
        while (!cuts_) {
            base_ += 64;
            if (base_ >= end_)
                return end_;
            Load();
        }
        const uint64_t at = base_ + static_cast<uint64_t>(std::countr_zero(cuts_));
        cuts_ &= cuts_ - 1;
        return at;
    }

private:
    void Load();

    const uint8_t* data_;
    uint64_t base_, end_, size_;
    uint8_t delimiter_, quote_;
    uint64_t cuts_ = 0;
    uint64_t inQuotes_ = 0; // all ones when the block starts inside quotes
};

// The offset of the delimiter or row end that ends the cell starting at p
// (length when the cell runs to the end): quotes switch quoting on and off,
// and a line-break byte that ends no row belongs to the cell.
uint64_t CellEnd(const uint8_t* data, uint64_t p, uint64_t length, uint8_t delimiter, uint8_t quote, int form);
// The same with the field bytes of data[0, length) marked by bytes.
uint64_t CellEnd(FieldBytes& bytes, const uint8_t* data, uint64_t p, uint64_t length, uint8_t delimiter,
                 uint8_t quote, int form);

// Maps fresh pages of a buffer about to be written in one call: the first
// write to each page otherwise costs a fault of its own, which on some
// virtual machines takes longer than filling the page. A hint only.
void PrefaultForWrite(void* data, uint64_t bytes);

// The same for a stretch of a mapped file about to be read.
void PrefaultForRead(const void* data, uint64_t bytes);

// Reads content[begin, end) front to back. Where the content is a file
// mapped read-only (givesBack), only a few windows of it stay in the process
// at a time: the pages ahead are mapped a window at a time and the pages read
// are given back, which keeps them in the system's file cache but out of the
// process, so a file larger than memory streams through. Other content is
// mapped in once, as before, and never given back.
//
// A read that is the file's last (readOnce, with givesBack) also lets the
// system's file cache go of the pages it gave back, through readOnce(from,
// to) on content offsets: the file is not read again, and the memory is
// better spent on what the reader made of it.
class ReadWindow {
public:
    static constexpr uint64_t kWindow = 16ull << 20;
    using ReadOnce = std::function<void(uint64_t, uint64_t)>;

    ReadWindow(const uint8_t* content, uint64_t begin, uint64_t end, bool givesBack, ReadOnce readOnce = {});
    ~ReadWindow();
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;

    // The read has come to offset: maps the next window when it is near and
    // gives back what lies a window behind.
    void Reach(uint64_t offset)
    {
        if (offset >= m_next)
            Advance(offset);
    }

private:
    void Advance(uint64_t offset);

    const uint8_t* m_content;
    uint64_t m_end;
    uint64_t m_held;   // the first byte not given back
    uint64_t m_mapped; // the end of what is mapped ahead
    uint64_t m_next;   // the offset that moves the window
    bool m_givesBack;
    ReadOnce m_readOnce;
};

// Gives the whole pages of a read-only file mapping inside data[0, bytes)
// back to the system; a later read maps them again from the file cache.
// Never for other memory: its contents would be lost.
void GiveBackRead(const void* data, uint64_t bytes);

// Gives the whole pages inside data[0, bytes) back to the system, for
// memory whose contents are no longer wanted: a later access finds zeros.
void GiveBackUnused(void* data, uint64_t bytes);

// Reserves room for count more entries and prefaults it.
void ReserveRows(std::vector<uint64_t>& rows, uint64_t count);

} // namespace CsvText
