// Deflate of one buffer in independent segments on parallel threads, joined
// into one raw deflate stream (websocket compression) or one zlib stream.
#pragma once

#include "core/system/ch_Tools.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Compresses src as a zlib stream (header, deflate data, Adler-32 of src)
// into dst. With noFinal, no block is flagged as final and the deflate data
// ends with its last block, padded with zero bits to a byte; bitsAfter then
// gets the number of used bits in that last byte (0 on a byte boundary).
// Without noFinal the stream is complete and bitsAfter is 0. Returns zlib's
// status: Z_OK, Z_STREAM_ERROR (bad level or sizes above 32 bits), Z_MEM_ERROR
// or Z_BUF_ERROR (dstLen too small); dstLen gets the bytes written.
int DeflateSegment(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen,
                   int level, bool noFinal, int* bitsAfter);

// The raw deflate form of src in pieces, each handed to take in order as soon
// as it and those before it are done, so that a sender can send the first
// while the later ones still compress: src is cut into segments of about
// segmentBytes, compressed on up to threads threads at once; a piece is one
// segment's deflate data and its separator (ending with 00 00 FF FF), so the
// pieces joined are the raw form the one-call join makes. A segment zlib
// cannot compress goes as stored blocks, so every byte still arrives. take
// may take the piece's bytes; false from it stops the rest, and the call
// then returns false.
bool DeflateRawPieces(const unsigned char* src, uint64_t srcLen, int threads, int level, uint64_t segmentBytes,
                      const std::function<bool(std::string& piece, bool last)>& take);

class zThread {
public:
    struct segDesc {
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    // How a segment's deflate data ends.
    struct endCode {
        int32_t bitsAfter = 0; // used bits in the last byte, 0 on a byte boundary
    };

    // Plans the segments of size bytes; hardwareThreads 0 means "not known".
    void DivideJobs(long size, int jobs, int level);
    void DivideJobs(long size, int jobs, int level, unsigned hardwareThreads);
    // Compresses every planned segment of data on its own thread, none
    // flagged final except the last one when finishLast is set (the zlib
    // form needs it). False when a segment failed (its output stays empty).
    bool CompressSegments(const unsigned char* data, bool finishLast = false);
    // The body of each thread.
    bool CompressSegment(int index, const unsigned char* data, const segDesc& segment, AppCore::CharBuffer& output,
                         endCode& end, bool finish);

    // Raw deflate form: no final block, ending with 00 00 FF FF.
    unsigned long ComputeMergeRawSize();
    bool MergeBuffersRaw(unsigned char* dst, unsigned long& len);
    // zlib form: header, the segments, the combined Adler-32.
    unsigned long ComputeMergeSize();
    bool MergeBuffers(unsigned char* dst, unsigned long& len);

    // Plan, compress and join in one call; false when any step failed.
    bool Compress(const unsigned char* data, long size, AppCore::CharBuffer& out, int jobs, int level);
    bool CompressRaw(const unsigned char* data, long size, AppCore::CharBuffer& out, int jobs, int level);

    // 1 when the 4-byte separator suffices behind a segment whose last byte
    // has bitsAfter bits used, else 0.
    static int32_t ShortSeparatorFor(int bitsAfter);

    static unsigned BuffToInteger(const unsigned char* p);
    static unsigned long Adler32Combine(unsigned long adler1, unsigned long adler2, unsigned long len2);

    int32_t m_jobs = 1;
    int32_t m_level = 6;
    std::vector<segDesc> m_segments;
    std::vector<endCode> m_endCodes;
    std::vector<AppCore::CharBuffer> m_outputs;
    uint8_t m_mergeMode = 255; // 255 none, 0 zlib form, 1 raw form
    uint64_t m_mergeSize = 0;
    std::vector<int32_t> m_shortSeparator;

private:
    // 1 when the 4-byte separator suffices behind segment i, else 0.
    int32_t ShortSeparator(size_t i) const;
    // Every segment has at least its header and checksum.
    bool OutputsComplete() const;
};
