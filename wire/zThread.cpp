// Segmented deflate: each segment is its own zlib stream with its own window,
// so segments compress on separate cores; the join turns them into one stream.
#include "wire/zThread.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/UsableCpus.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The last four bytes of an empty stored block: LEN 0 and its complement. The block's 3-bit
// header, all zero, is not here; it sits in the zero padding of the byte before.
constexpr unsigned char kShortSeparator[4] = {0x00, 0x00, 0xFF, 0xFF};
// The same empty block with one more zero byte in front, for the header bits that the byte before
// cannot take.
constexpr unsigned char kLongSeparator[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
// zlib header (2) and Adler-32 trailer (4) around every segment's deflate data.
constexpr uint64_t kFrameBytes = 6;

// Most significant byte first, the order a zlib trailer uses: 0x12345678 is written as 12 34 56
// 78. BuffToInteger reads it back.
void PutBigEndian(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// One segment as a piece of the raw form: its deflate data and separator.
// Where zlib fails (no memory for its state), the segment goes as stored
// blocks closed by an empty one, which need nothing but the piece itself.
std::string RawPiece(const unsigned char* src, uint64_t length, int level)
{
    std::string piece(compressBound(static_cast<uLong>(length)) + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(piece.data());
    unsigned long size = piece.size();
    int bits = 0;
    // DeflateSegment refuses lengths that do not fit zlib's 32-bit counters, so a longer segment
    // goes straight to the stored form below. The size check keeps the subtraction of kFrameBytes
    // from wrapping.
    if (length <= std::numeric_limits<uInt>::max() &&
        DeflateSegment(out, &size, src, static_cast<unsigned long>(length), level, true, &bits) == Z_OK &&
        size >= kFrameBytes) {
        const bool shortSeparator = zThread::ShortSeparatorFor(bits) != 0;
        const size_t body = size - kFrameBytes;
        // Drops the 2-byte header by shifting the data down, and the 4-byte checksum by the
        // shorter size. Source and target overlap, hence memmove. A result of 106 bytes leaves a
        // body of 100, and the piece is 104 or 105 bytes with its separator.
        std::memmove(out, out + 2, body);
        piece.resize(body);
        if (shortSeparator)
            piece.append(reinterpret_cast<const char*>(kShortSeparator), 4);
        else
            piece.append(reinterpret_cast<const char*>(kLongSeparator), 5);
        return piece;
    }
    Report::Error("A reply's segment could not be compressed; it goes stored as it is");
    // A stored block's length field has 16 bits, so longer data is cut. 100000 bytes become blocks
    // of 65535 and 34465, with a 5-byte head each and the 5-byte separator: 100015 bytes.
    constexpr uint64_t kStoredMost = 65535;
    piece.clear();
    piece.reserve(length + (length / kStoredMost + 1) * 5 + 5);
    for (uint64_t at = 0; at < length; at += kStoredMost) {
        const auto n = static_cast<uint16_t>(std::min(kStoredMost, length - at));
        // A zero byte (not final, type stored, padding), then the length and its complement, both
        // low byte first. For n = 34465 (0x86A1) the head is 00 A1 86 5E 79. The one-byte block
        // header is right only because each piece starts on a byte boundary.
        const char head[5] = {0x00, char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
        piece.append(head, 5);
        piece.append(reinterpret_cast<const char*>(src + at), n);
    }
    // Stored data ends on a full byte, so there are no spare bits for a header and the long form
    // is needed. An empty segment consists of this separator alone.
    piece.append(reinterpret_cast<const char*>(kLongSeparator), 5);
    return piece;
}

} // namespace

bool DeflateRawPieces(const unsigned char* src, uint64_t srcLen, int threads, int level, uint64_t segmentBytes,
                      const std::function<bool(std::string& piece, bool last)>& take)
{
    // A segment size of 0 would divide by zero in the next line.
    segmentBytes = std::max<uint64_t>(segmentBytes, 1);
    // Rounds up, then shares the bytes out evenly, with the remainder going to the last segment.
    // 10 bytes at 4 per segment give 3, 3 and 4. The last one can exceed segmentBytes: 99 bytes at
    // 10 give nine segments of 9 and one of 18. An empty src still makes one piece, so take is
    // called once with last set.
    const uint64_t count = std::max<uint64_t>(1, (srcLen + segmentBytes - 1) / segmentBytes);
    const uint64_t step = srcLen / count;
    // The workers hold references to this, so it must outlive them: they are all joined before the
    // function returns. The vectors get their full size before any thread starts and are not
    // resized afterwards.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        std::vector<std::string> pieces;
        std::vector<char> done;
        std::atomic<uint64_t> next{0};
        std::atomic<bool> stop{false};
    } shared;
    shared.pieces.resize(count);
    shared.done.assign(count, 0);
    const auto work = [&] {
        // Checked between segments only, so a worker finishes the one it has begun. Relaxed order
        // is enough because the pieces themselves are handed over under the mutex.
        while (!shared.stop.load(std::memory_order_relaxed)) {
            // Gives each index to exactly one worker, whatever the number of threads that really
            // started.
            const uint64_t i = shared.next.fetch_add(1);
            if (i >= count)
                return;
            const uint64_t offset = step * i, length = i + 1 < count ? step : srcLen - offset;
            // Compresses outside the lock, so that the workers run side by side; only the
            // hand-over is serialized. Workers do not wait for take, so with a slow receiver the
            // finished pieces stay in memory.
            std::string piece = RawPiece(src + offset, length, level);
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.pieces[i] = std::move(piece);
            shared.done[i] = 1;
            shared.ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const uint64_t wanted = std::min<uint64_t>(count, static_cast<uint64_t>(std::max(threads, 1)));
    try {
        for (uint64_t t = 0; t < wanted; ++t)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked (none at all: this thread does the work).
        if (workers.empty())
            work();
    }
    bool taken = true;
    // Segments may finish in any order, but this loop waits for index i before looking at i + 1,
    // which keeps the stream in order.
    for (uint64_t i = 0; i < count && taken; ++i) {
        std::string piece;
        {
            // The lock ends with this block, before take runs, so a slow take does not keep
            // workers from storing their pieces.
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.ready.wait(lock, [&] { return shared.done[i] != 0; });
            piece = std::move(shared.pieces[i]);
        }
        taken = take(piece, i + 1 == count);
    }
    // After a refusal this keeps the workers from starting further segments. After a full run it
    // changes nothing, as no index is left.
    shared.stop = true;
    for (std::thread& t : workers)
        t.join();
    return taken;
}

int DeflateSegment(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen,
                   int level, bool noFinal, int* bitsAfter)
{
    if (bitsAfter)
        *bitsAfter = 0;
    if (!dst || !dstLen)
        return Z_STREAM_ERROR;
    // zlib counts avail_in and avail_out in uInt; a larger value would be cut off silently by the
    // casts below.
    constexpr unsigned long kMax32 = std::numeric_limits<uInt>::max();
    if (srcLen > kMax32 || *dstLen > kMax32)
        return Z_STREAM_ERROR;
    if (*dstLen == 0)
        return Z_BUF_ERROR;

    z_stream s{};
    int rc = deflateInit2(&s, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        return rc;
    s.next_in = const_cast<unsigned char*>(src);
    s.avail_in = static_cast<uInt>(srcLen);
    s.next_out = dst;
    s.avail_out = static_cast<uInt>(*dstLen);

    if (!noFinal) {
        rc = deflate(&s, Z_FINISH);
        const unsigned long written = s.total_out;
        deflateEnd(&s);
        // The whole output must fit in this one call. Z_OK from Z_FINISH means that the stream did
        // not end for lack of room, so it is an error here too.
        if (rc != Z_STREAM_END)
            return Z_BUF_ERROR;
        *dstLen = written;
        return Z_OK;
    }

    // Z_BLOCK ends the last block without a final flag and without the empty
    // stored block a sync flush would add; up to seven bits stay behind.
    rc = deflate(&s, Z_BLOCK);
    unsigned pending = 0;
    int bits = 0;
    // Input left over means that dst filled up before everything was compressed.
    if (rc == Z_OK && s.avail_in == 0)
        rc = deflatePending(&s, &pending, &bits);
    else
        rc = Z_BUF_ERROR;
    if (rc == Z_OK && bits > 0) {
        // Zero padding to the byte boundary: the joiner relies on those bits
        // being zero to put the next block header into them.
        rc = deflatePrime(&s, 8 - bits, 0);
        if (rc == Z_OK) {
            rc = deflate(&s, Z_BLOCK);
            if (rc == Z_BUF_ERROR) // nothing new to compress is not a failure here
                rc = Z_OK;
        }
    }
    if (rc == Z_OK) {
        unsigned left = 0;
        int leftBits = 0;
        deflatePending(&s, &left, &leftBits);
        // Bytes still held inside zlib would be missing from dst, and the checksum needs four more
        // bytes behind the data.
        if (left != 0 || leftBits != 0 || s.avail_out < 4)
            rc = Z_BUF_ERROR;
    }
    if (rc == Z_OK) {
        // Without Z_FINISH zlib writes no trailer, so it is added by hand. s.adler is the checksum
        // of the input consumed so far, here all of src, and next_out already points behind the
        // last data byte.
        PutBigEndian(s.next_out, static_cast<uint32_t>(s.adler));
        *dstLen = s.total_out + 4;
        if (bitsAfter)
            *bitsAfter = bits;
    }
    // The status of deflateEnd is not looked at: without a final block it reports a stream freed
    // too early, which is expected here.
    deflateEnd(&s);
    return rc;
}

// ---- Planning and compressing ------------------------------------------------------

void zThread::DivideJobs(long size, int jobs, int level)
{
    DivideJobs(size, jobs, level, UsableCpus());
}

void zThread::DivideJobs(long size, int jobs, int level, unsigned hardwareThreads)
{
    // Tiny input is not worth splitting, so fewer than 50 bytes make a single segment.
    if (size < 50 || jobs <= 0)
        jobs = 1;
    if (size < 0)
        size = 0;
    m_jobs = jobs;
    m_level = level;
    m_segments.clear();
    m_endCodes.clear();
    m_outputs.clear();
    // 255 makes the merge functions compute their sizes afresh; sizes from an earlier plan would
    // not fit the new outputs.
    m_mergeMode = 255;
    m_mergeSize = 0;
    m_shortSeparator.clear();

    long count = jobs;
    // Leaves one hardware thread free but keeps at least one segment: 16 jobs on 8 threads give 7
    // segments, on 1 thread 1. m_jobs keeps the number asked for, so the real count is
    // m_segments.size().
    if (hardwareThreads != 0)
        count = std::max(1L, std::min<long>(jobs, static_cast<long>(hardwareThreads) - 1));
    const uint64_t total = static_cast<uint64_t>(size);
    // The last segment takes the remainder: 1000003 bytes in 4 segments give three of 250000 and
    // one of 250003. With more segments than bytes the step is 0, and all but the last are empty,
    // which both merges handle.
    const uint64_t step = total / static_cast<uint64_t>(count);
    for (long i = 0; i < count; ++i) {
        const uint64_t offset = step * static_cast<uint64_t>(i);
        const uint64_t length = i + 1 < count ? step : total - offset;
        m_segments.push_back({offset, length});
    }
    m_endCodes.resize(m_segments.size());
    m_outputs.resize(m_segments.size());
}

bool zThread::CompressSegment(int index, const unsigned char* data, const segDesc& segment,
                              AppCore::CharBuffer& output, endCode& end, bool finish)
{
    // DeflateSegment gets a single output buffer and cannot ask for more, so it has to hold the
    // worst case of data that does not shrink.
    const unsigned long capacity = compressBound(static_cast<uLong>(segment.length)) + 16;
    AppCore::CharBuffer buffer(capacity);
    unsigned long length = capacity;
    int bits = 0;
    const int rc = DeflateSegment(reinterpret_cast<unsigned char*>(buffer.data), &length, data + segment.offset,
                                  static_cast<unsigned long>(segment.length), m_level, !finish, &bits);
    if (rc != Z_OK) {
        Report::Error(PrintfText("Failed to compress zThread with error: %s", zError(rc)));
        output.Clear();
        end = {};
        return false;
    }
    buffer.size = length;
    output = std::move(buffer);
    end.bitsAfter = bits;
    (void)index;
    return true;
}

bool zThread::CompressSegments(const unsigned char* data, bool finishLast)
{
    const size_t count = m_segments.size();
    // One char per segment, not vector<bool>, whose packed bits would make neighbouring threads
    // write to the same memory. Each thread touches only the elements at its own index, so no lock
    // is needed.
    std::vector<char> ok(count, 0);
    auto run = [&](size_t i) {
        ok[i] = CompressSegment(static_cast<int>(i), data, m_segments[i], m_outputs[i], m_endCodes[i],
                                finishLast && i + 1 == count);
    };
    if (count == 1) {
        run(0);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(count);
        try {
            for (size_t i = 0; i < count; ++i)
                threads.emplace_back(run, i);
        } catch (...) {
            // Destroying a thread that is still joinable ends the program, and those already
            // started use the locals of this call, so they are joined before the exception goes
            // on.
            for (std::thread& t : threads)
                t.join();
            throw;
        }
        for (std::thread& t : threads)
            t.join();
    }
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

// ---- Joining ----------------------------------------------------------------------

bool zThread::OutputsComplete() const
{
    // The merges subtract kFrameBytes from each unsigned size; a smaller output would wrap round
    // to a huge copy length.
    return std::all_of(m_outputs.begin(), m_outputs.end(),
                       [](const AppCore::CharBuffer& b) { return b.data && b.size >= kFrameBytes; });
}

// With 5 bits used, the three free bits just hold the header, giving 1. With 6 used, its third bit
// falls into the next byte, giving 0. 0 used means that the last byte is full, also giving 0.
int32_t zThread::ShortSeparatorFor(int bitsAfter)
{
    // The empty stored block's 3-bit header goes into the last byte's unused
    // bits when they have room for it; a last byte that is full, or too full
    // for the header, needs the extra zero byte. How the segment began has no
    // bearing: the header follows its last block.
    return bitsAfter >= 1 && bitsAfter <= 5 ? 1 : 0;
}

int32_t zThread::ShortSeparator(size_t i) const
{
    return ShortSeparatorFor(m_endCodes[i].bitsAfter);
}

// Every segment is counted with a separator, the last one too. Outputs of 106 and 56 bytes with
// bitsAfter 3 and 0 give 100 + 4 + 50 + 5 = 159.
unsigned long zThread::ComputeMergeRawSize()
{
    m_mergeMode = 1;
    m_shortSeparator.assign(m_outputs.size(), 0);
    uint64_t size = 0;
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const uint64_t length = m_outputs[i].size;
        size += length >= kFrameBytes ? length - kFrameBytes : 0;
        m_shortSeparator[i] = ShortSeparator(i);
        size += m_shortSeparator[i] ? 4 : 5;
    }
    m_mergeSize = size;
    return static_cast<unsigned long>(size);
}

// len is the room in dst on entry and the bytes written on return. When this returns false,
// neither dst nor len has been changed.
bool zThread::MergeBuffersRaw(unsigned char* dst, unsigned long& len)
{
    // The size and the separator choices are shared with the zlib form, so they are recomputed if
    // that form was measured last.
    if (m_mergeMode != 1)
        ComputeMergeRawSize();
    if (len < m_mergeSize || !OutputsComplete())
        return false;
    unsigned char* p = dst;
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const AppCore::CharBuffer& out = m_outputs[i];
        const uint64_t body = out.size - kFrameBytes;
        std::memcpy(p, out.data + 2, body);
        p += body;
        if (m_shortSeparator[i]) {
            std::memcpy(p, kShortSeparator, 4);
            p += 4;
        } else {
            std::memcpy(p, kLongSeparator, 5);
            p += 5;
        }
    }
    len = static_cast<unsigned long>(m_mergeSize);
    return true;
}

unsigned long zThread::ComputeMergeSize()
{
    m_mergeMode = 0;
    m_shortSeparator.assign(m_outputs.size(), 0);
    if (m_outputs.empty()) {
        m_mergeSize = 4;
        return 4;
    }
    // Header and checksum count once for the whole stream, and the last segment gets no separator.
    // Outputs of 106 and 56 bytes with bitsAfter 3 and 0 give 6 + 100 + 4 + 50 = 160.
    uint64_t size = 2 + 4;
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const uint64_t length = m_outputs[i].size;
        size += length >= kFrameBytes ? length - kFrameBytes : 0;
        m_shortSeparator[i] = ShortSeparator(i);
        if (i + 1 < m_outputs.size())
            size += m_shortSeparator[i] ? 4 : 5;
    }
    m_mergeSize = size;
    return static_cast<unsigned long>(size);
}

// Needs outputs from CompressSegments with finishLast set: the final block comes from the last
// segment, and this function does not add one. len works as in MergeBuffersRaw.
bool zThread::MergeBuffers(unsigned char* dst, unsigned long& len)
{
    if (m_mergeMode != 0)
        ComputeMergeSize();
    if (len < m_mergeSize || !OutputsComplete())
        return false;
    if (m_outputs.empty()) {
        PutBigEndian(dst, 0);
        len = 4;
        return true;
    }
    unsigned char* p = dst;
    // All segments are compressed with the same level and window size, so the first one's header
    // serves for the whole stream.
    std::memcpy(p, m_outputs[0].data, 2);
    p += 2;
    unsigned long adler = 0;
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const AppCore::CharBuffer& out = m_outputs[i];
        const bool last = i + 1 == m_outputs.size();
        const uint64_t body = out.size - kFrameBytes;
        // An empty segment that is not final has no deflate data; body - 1 would wrap.
        if (body > 0) {
            // Bit 0 of the first byte is the final flag of the segment's first block. It must be 0
            // before the last segment, or a reader would stop there; the last segment keeps its
            // flag.
            unsigned char first = static_cast<unsigned char>(out.data[2]);
            if (!last)
                first &= 0xFE;
            *p++ = first;
            std::memcpy(p, out.data + 3, body - 1);
            p += body - 1;
        }
        if (!last) {
            const unsigned char* sep = m_shortSeparator[i] ? kShortSeparator : kLongSeparator;
            const size_t n = m_shortSeparator[i] ? 4 : 5;
            std::memcpy(p, sep, n);
            p += n;
        }
        // Each output still carries the checksum of its own segment in its last four bytes.
        const unsigned long segmentAdler = BuffToInteger(reinterpret_cast<const unsigned char*>(out.data + out.size - 4));
        // Folds the checksums from left to right. The length is that of the segment's source
        // bytes, not of its compressed form, so m_segments must still be the plan the outputs were
        // made from.
        adler = i == 0 ? segmentAdler
                       : Adler32Combine(adler, segmentAdler, static_cast<unsigned long>(m_segments[i].length));
    }
    PutBigEndian(p, static_cast<uint32_t>(adler));
    len = static_cast<unsigned long>(m_mergeSize);
    return true;
}

// ---- One call -----------------------------------------------------------------------

bool zThread::Compress(const unsigned char* data, long size, AppCore::CharBuffer& out, int jobs, int level)
{
    DivideJobs(size, jobs, level);
    if (!CompressSegments(data, true))
        return false;
    // The size is known only after compressing, so the buffer grows here. len then passes that
    // room to the merge and comes back as the number of bytes written.
    unsigned long len = ComputeMergeSize();
    out.Grow(len);
    if (!MergeBuffers(reinterpret_cast<unsigned char*>(out.data), len))
        return false;
    out.Resize(len);
    return true;
}

bool zThread::CompressRaw(const unsigned char* data, long size, AppCore::CharBuffer& out, int jobs, int level)
{
    DivideJobs(size, jobs, level);
    // No final flag on any segment, as the raw form ends with a separator and stays open for
    // further blocks.
    if (!CompressSegments(data, false))
        return false;
    unsigned long len = ComputeMergeRawSize();
    out.Grow(len);
    if (!MergeBuffersRaw(reinterpret_cast<unsigned char*>(out.data), len))
        return false;
    out.Resize(len);
    return true;
}

unsigned zThread::BuffToInteger(const unsigned char* p)
{
    // The casts come before the shifts: a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
           (static_cast<unsigned>(p[2]) << 8) | static_cast<unsigned>(p[3]);
}

unsigned long zThread::Adler32Combine(unsigned long adler1, unsigned long adler2, unsigned long len2)
{
    // Gives the checksum of two joined byte ranges from their two checksums and the second one's
    // length, without reading the data again.
    return adler32_combine(adler1, adler2, static_cast<z_off_t>(len2));
}
