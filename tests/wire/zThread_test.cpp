// Segmented deflate: planning, the separator rule, both joined forms read back
// with plain zlib, and the websocket extension's compress hook.
#include "core/system/UsableCpus.h"
#include "wire/ServerDeflate.h"
#include "wire/zThread.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Text, incompressible bytes and long runs: every kind of block appears.
std::string MixedInput(size_t size, unsigned seed = 7)
{
    // The C++ standard fixes the sequence of mt19937, so a size and a seed give the same bytes in
    // every run.
    std::mt19937 rng(seed);
    std::string text;
    text.reserve(size);
    const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "1234567890 ", "\n"};
    while (text.size() < size) {
        const unsigned kind = rng() % 3;
        if (kind == 0) {
            for (int i = 0; i < 200; ++i)
                text += words[rng() % 6];
        } else if (kind == 1) {
            for (int i = 0; i < 3000; ++i)
                text += static_cast<char>(rng());
        } else {
            text.append(4000, static_cast<char>('a' + rng() % 26));
        }
    }
    // The last chunk usually runs past the size, so it is cut here; a size of zero skips the loop
    // and gives an empty string.
    text.resize(size);
    return text;
}

// Inflates a raw deflate stream that ends with an empty stored block (no
// final block), as a permessage-deflate receiver does.
bool InflateRaw(const unsigned char* data, size_t size, std::string& out)
{
    // Negative window bits tell zlib to expect raw deflate: no two-byte header and no checksum,
    // with a window of 2^15 bytes.
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK)
        return false;
    s.next_in = const_cast<unsigned char*>(data);
    s.avail_in = static_cast<uInt>(size);
    std::vector<unsigned char> buffer(1 << 16);
    int rc = Z_OK;
    do {
        s.next_out = buffer.data();
        s.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&s, Z_SYNC_FLUSH);
        // Output is added to what out already holds, so a caller that reuses a string has to clear
        // it first.
        out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - s.avail_out);
    } while (rc == Z_OK && (s.avail_in > 0 || s.avail_out == 0));
    // When the output ends exactly at the buffer's edge, the loop asks once more and zlib answers
    // Z_BUF_ERROR for want of progress, which is no failure here. Z_STREAM_END is refused, since
    // it would mean that a final block had slipped into the stream.
    const bool ok = (rc == Z_OK || rc == Z_BUF_ERROR) && s.avail_in == 0;
    inflateEnd(&s);
    return ok;
}

// Unlike InflateRaw this replaces what out held. The zlib form carries an Adler-32 checksum that
// uncompress verifies, so a wrongly combined checksum fails here even when the deflate data is
// sound.
bool InflateZlib(const unsigned char* data, size_t size, size_t expected, std::string& out)
{
    out.assign(expected, '\0');
    uLongf length = static_cast<uLongf>(expected);
    // An empty result is read into one spare byte, so zlib gets a real buffer to write to; the
    // length it reports must then drop from one to zero.
    if (expected == 0) {
        unsigned char byte = 0;
        uLongf one = 1;
        return uncompress(&byte, &one, data, static_cast<uLong>(size)) == Z_OK && one == 0;
    }
    return uncompress(reinterpret_cast<Bytef*>(out.data()), &length, data, static_cast<uLong>(size)) == Z_OK &&
           length == expected;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(SegmentPlan, SegmentCountsAndBounds)
{
    struct Case {
        const char* name;
        long size;
        int jobs;
        unsigned hardware;
        std::vector<uint64_t> lengths;
    };
    // The count is the smaller of the jobs and one fewer than the hardware threads, but at least
    // one: 8 jobs on 4 threads give 3 segments of 1000 / 3 = 333 bytes, the last taking 334.
    // Hardware 0 stands for unknown and leaves the jobs as they are.
    const Case cases[] = {
        {"under 50 bytes is one segment", 49, 4, 16, {49}},
        {"no jobs is one segment", 1000, 0, 16, {1000}},
        {"one hardware thread is one segment", 1000, 4, 1, {1000}},
        {"one fewer than the hardware threads", 1000, 8, 4, {333, 333, 334}},
        {"unknown hardware takes the jobs", 1000, 4, 0, {250, 250, 250, 250}},
        {"the last segment takes the rest", 103, 2, 0, {51, 52}},
    };
    for (const Case& c : cases) {
        zThread z;
        z.DivideJobs(c.size, c.jobs, 4, c.hardware);
        ASSERT_EQ(z.m_segments.size(), c.lengths.size()) << c.name;
        // The running offset checks that each segment starts where the one before ended, with no
        // gap and no overlap.
        uint64_t offset = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(z.m_segments[i].offset, offset) << c.name;
            EXPECT_EQ(z.m_segments[i].length, c.lengths[i]) << c.name;
            offset += c.lengths[i];
        }
        EXPECT_EQ(z.m_outputs.size(), c.lengths.size()) << c.name;
        EXPECT_EQ(z.m_mergeMode, 255) << c.name;
    }
}

TEST(SegmentedDeflate, BothFormsInflateToTheInputForOneToEightSegments)
{
    const std::string input = MixedInput(80'000);
    // Level 0 stores without compressing, so the join is tried on stored blocks as well as on
    // compressed ones.
    for (int level : {0, 4, 9}) {
        for (int jobs = 1; jobs <= 8; ++jobs) {
            zThread z;
            z.DivideJobs(static_cast<long>(input.size()), jobs, level, 0);
            ASSERT_EQ(z.m_segments.size(), static_cast<size_t>(jobs));
            ASSERT_TRUE(z.CompressSegments(Bytes(input)));
            // The caller supplies the buffer, so the size is asked for first. The length goes in
            // as the room available and comes back as the bytes written, which must agree with the
            // computed size exactly.
            std::vector<unsigned char> raw(z.ComputeMergeRawSize());
            unsigned long length = raw.size();
            ASSERT_TRUE(z.MergeBuffersRaw(raw.data(), length));
            ASSERT_EQ(length, raw.size());
            ASSERT_GE(raw.size(), 4u);
            // These are the length 0 and its complement from an empty stored block, which ends the
            // stream on a byte boundary.
            EXPECT_EQ(std::memcmp(raw.data() + raw.size() - 4, "\x00\x00\xFF\xFF", 4), 0);
            std::string back;
            ASSERT_TRUE(InflateRaw(raw.data(), raw.size(), back)) << "level " << level << " jobs " << jobs;
            // Comparing inside EXPECT_TRUE keeps 80,000 bytes of input out of a failure message.
            EXPECT_TRUE(back == input) << "raw, level " << level << " jobs " << jobs;

            // The websocket receiver's view: the last four bytes stripped
            // and appended again.
            std::vector<unsigned char> wire(raw.begin(), raw.end() - 4);
            wire.insert(wire.end(), {0x00, 0x00, 0xFF, 0xFF});
            std::string again;
            ASSERT_TRUE(InflateRaw(wire.data(), wire.size(), again));
            EXPECT_TRUE(again == input);

            // A second object takes the one-call route, which plans, compresses and joins by
            // itself, so nothing left in z can help it.
            AppCore::CharBuffer packed;
            zThread joined;
            ASSERT_TRUE(joined.Compress(Bytes(input), static_cast<long>(input.size()), packed, jobs, level));
            std::string unpacked;
            ASSERT_TRUE(InflateZlib(reinterpret_cast<unsigned char*>(packed.data), packed.size, input.size(), unpacked))
                << "zlib form, level " << level << " jobs " << jobs;
            EXPECT_TRUE(unpacked == input);
        }
    }
}

TEST(SegmentedDeflate, SmallAndEmptyInputs)
{
    // The sizes lie on both sides of the 50 bytes below which the plan is a single segment, and
    // include the empty input.
    for (size_t size : {0u, 1u, 49u, 50u, 51u, 777u}) {
        const std::string input = MixedInput(size, 3);
        AppCore::CharBuffer raw, packed;
        // One object makes both forms in turn, so the second call has to start from a fresh plan
        // and not from what the first left.
        zThread z;
        ASSERT_TRUE(z.CompressRaw(Bytes(input), static_cast<long>(size), raw, 4, 6)) << size;
        std::string back;
        ASSERT_TRUE(InflateRaw(reinterpret_cast<unsigned char*>(raw.data), raw.size, back)) << size;
        EXPECT_EQ(back, input) << size;
        ASSERT_TRUE(z.Compress(Bytes(input), static_cast<long>(size), packed, 4, 6)) << size;
        ASSERT_TRUE(InflateZlib(reinterpret_cast<unsigned char*>(packed.data), packed.size, size, back)) << size;
        EXPECT_EQ(back, input) << size;
    }
    zThread none;
    // An object that never planned anything still joins to a form of four bytes. They start as
    // nines, so reading them back as 0 proves that they were written.
    unsigned char four[4] = {9, 9, 9, 9};
    unsigned long length = 4;
    EXPECT_EQ(none.ComputeMergeSize(), 4u);
    ASSERT_TRUE(none.MergeBuffers(four, length));
    EXPECT_EQ(zThread::BuffToInteger(four), 0u);
}

TEST(SegmentedDeflate, SeparatorRule)
{
    struct Case {
        const char* name;
        unsigned char firstDeflateByte;
        int bitsAfter;
        int32_t shortSeparator;
    };
    // The separator is an empty stored block: three header bits, padding to a byte boundary, then
    // four bytes. With one to five bits used in the last byte the header still fits there (5 + 3 =
    // 8), so four bytes are enough. With six or seven used it spills over, and on a byte boundary
    // there is no partly used byte to hold it, so a fifth byte is needed.
    const Case cases[] = {
        {"byte boundary", 0x4A, 0, 0}, {"one bit used", 0x4A, 1, 1},   {"five bits used", 0x4A, 5, 1},
        {"six bits used", 0x4A, 6, 0}, {"seven bits used", 0x4A, 7, 0},
        // How the segment begins has no bearing: the separator follows its last block.
        {"stored first block", 0x00, 3, 1}, {"stored final first block", 0x01, 3, 1},
        {"stored first block on a byte boundary", 0x00, 0, 0},
    };
    for (const Case& c : cases) {
        zThread z;
        z.DivideJobs(100, 1, 4, 0);
        // A made-up segment: header, three deflate bytes, checksum.
        const unsigned char bytes[9] = {0x78, 0x9C, c.firstDeflateByte, 0x11, 0x22, 1, 2, 3, 4};
        z.m_outputs[0] = AppCore::CharBuffer(sizeof bytes);
        std::memcpy(z.m_outputs[0].data, bytes, sizeof bytes);
        // Nothing is compressed in this test, so the count of used bits, otherwise a result of
        // compression, is set by hand.
        z.m_endCodes[0].bitsAfter = c.bitsAfter;
        // Header and checksum are left out of the raw form: of the nine bytes three remain, which
        // makes 7 with a short separator and 8 with a long one. This call also makes the separator
        // choice that the next line reads, so it has to come first.
        EXPECT_EQ(z.ComputeMergeRawSize(), 3u + (c.shortSeparator ? 4u : 5u)) << c.name;
        EXPECT_EQ(z.m_shortSeparator[0], c.shortSeparator) << c.name;
    }
}

// The pieces DeflateRawPieces hands over, in order, with whether each said it was the last.
struct Pieces {
    // The two vectors run in step: lasts[i] is the flag that came with pieces[i]. The field done
    // keeps what DeflateRawPieces returned.
    std::vector<std::string> pieces;
    std::vector<bool> lasts;
    bool done = false;
};
Pieces PiecesOf(const std::string& input, int threads, int level, uint64_t segment)
{
    Pieces p;
    // The taker moves each string out instead of copying it, and returns true to ask for more. It
    // fills the vectors without a lock, so it relies on the calls coming one at a time and in
    // order.
    p.done = DeflateRawPieces(Bytes(input), input.size(), threads, level, segment, [&](std::string& piece, bool last) {
        p.pieces.push_back(std::move(piece));
        p.lasts.push_back(last);
        return true;
    });
    return p;
}

// Segments that begin with bytes that do not deflate (a stored first block)
// and end in a block that does, its last byte partly used: joined, and as
// pieces, they inflate to their bytes. (The separator once depended on the
// first block and spoilt most of these streams.)
TEST(SegmentedDeflate, SegmentsThatBeginStoredJoinWhole)
{
    int storedFirst = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::string segment;
        // The bound n is drawn once, in the loop's first clause; drawn in the condition it would
        // change at every step and use up the generator.
        for (int i = 0, n = 70000 + int(rng() % 5000); i < n; ++i)
            segment += char(rng());
        const char* words[] = {"alpha ", "beta ", "gamma ", "delta "};
        for (int i = 0, n = 2000 + int(rng() % 3000); i < n; ++i)
            segment += words[rng() % 4];
        // Two equal halves make the plan for two jobs cut exactly at the middle, so both segments
        // begin with the random bytes.
        const std::string input = segment + segment;
        for (int level : {1, 6}) {
            zThread z;
            z.DivideJobs(static_cast<long>(input.size()), 2, level, 0);
            ASSERT_TRUE(z.CompressSegments(Bytes(input)));
            // Byte 2 is the first deflate byte, after the two-byte zlib header. Its low bit is the
            // final flag and the next two are the type, zero for a stored block, whose remaining
            // header bits are padding: such a byte is therefore 0 or 1.
            storedFirst += static_cast<unsigned char>(z.m_outputs[0].data[2]) < 2;
            std::vector<unsigned char> raw(z.ComputeMergeRawSize());
            unsigned long length = raw.size();
            ASSERT_TRUE(z.MergeBuffersRaw(raw.data(), length));
            std::string back;
            EXPECT_TRUE(InflateRaw(raw.data(), raw.size(), back) && back == input) << "joined, level " << level;
            // With this segment size the pieces are cut at the same place as the joined form
            // above.
            const Pieces p = PiecesOf(input, 2, level, segment.size());
            std::string joined;
            for (const std::string& piece : p.pieces)
                joined += piece;
            back.clear();
            EXPECT_TRUE(InflateRaw(Bytes(joined), joined.size(), back) && back == input) << "pieces, level " << level;
        }
    }
    // Forty seeds at two levels make 80 streams. More than half must have begun with a stored
    // block, or the checks above would pass without having met the case they are for.
    EXPECT_GT(storedFirst, 40) << "the segments did not begin stored";
}

TEST(SegmentedDeflate, JoinRefusesAShortBuffer)
{
    const std::string input = MixedInput(50'000);
    zThread z;
    z.DivideJobs(static_cast<long>(input.size()), 3, 4, 0);
    ASSERT_TRUE(z.CompressSegments(Bytes(input)));
    const unsigned long size = z.ComputeMergeRawSize();
    // The fill makes a partial write visible: a refusal must leave every byte, and the length too,
    // as it was.
    std::vector<unsigned char> buffer(size, 0xAB);
    unsigned long length = size - 1;
    EXPECT_FALSE(z.MergeBuffersRaw(buffer.data(), length));
    EXPECT_EQ(length, size - 1);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xAB; }));
    length = size - 1;
    std::vector<unsigned char> zlibForm(z.ComputeMergeSize());
    length = static_cast<unsigned long>(zlibForm.size() - 1);
    EXPECT_FALSE(z.MergeBuffers(zlibForm.data(), length));

    // A segment that failed to compress (empty output) is never joined.
    z.m_outputs[1].Clear();
    // The room is the full size again, so the refusal can come only from the emptied segment and
    // not from a short buffer.
    length = size;
    EXPECT_FALSE(z.MergeBuffersRaw(buffer.data(), length));
}

TEST(SegmentedDeflate, ChecksumHelpers)
{
    const std::string a = MixedInput(5000, 1), b = MixedInput(7000, 2);
    const unsigned long adlerA = adler32(1, Bytes(a), static_cast<uInt>(a.size()));
    const unsigned long adlerB = adler32(1, Bytes(b), static_cast<uInt>(b.size()));
    const std::string ab = a + b;
    // Only the length of the second part is needed: Adler-32 keeps a sum of the bytes and a sum of
    // those running sums, and each byte added behind the first part counts its plain sum once
    // more. The order of the arguments matters for the same reason.
    EXPECT_EQ(zThread::Adler32Combine(adlerA, adlerB, static_cast<unsigned long>(b.size())),
              adler32(1, Bytes(ab), static_cast<uInt>(ab.size())));
    // The highest byte comes first, which is how the zlib format stores its checksum.
    const unsigned char p[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(zThread::BuffToInteger(p), 0x12345678u);
}

TEST(DeflateSegmentCall, Failures)
{
    const std::string input = MixedInput(10'000);
    // Sixteen bytes are far too few for this input, a third or so of which cannot be compressed at
    // all.
    std::vector<unsigned char> out(16);
    unsigned long length = out.size();
    int bits = -1;
    EXPECT_EQ(DeflateSegment(out.data(), &length, Bytes(input), input.size(), 4, true, &bits), Z_BUF_ERROR);
    length = 0;
    EXPECT_EQ(DeflateSegment(out.data(), &length, Bytes(input), input.size(), 4, true, &bits), Z_BUF_ERROR);
    // The length was set to zero for the case before. With room restored, the missing output
    // pointer is what has to be reported, as a stream error and not as a full buffer.
    length = out.size();
    EXPECT_EQ(DeflateSegment(nullptr, &length, Bytes(input), input.size(), 4, true, &bits), Z_STREAM_ERROR);
    // Deflate levels end at 9, so zlib refuses 42 when the stream is set up, before the small
    // buffer can matter.
    EXPECT_EQ(DeflateSegment(out.data(), &length, Bytes(input), input.size(), 42, true, &bits), Z_STREAM_ERROR);
}

// ---- Pieces handed over as they finish ----------------------------------------------


// Every piece is a whole part of one raw deflate stream: joined they
// inflate to the input, each also alone (no piece refers back into
// another, so a receiver may read each as it comes), and each ends on the
// 00 00 FF FF a message's last frame leaves off; so does a segment zlib
// could not compress (here: a level zlib refuses), which goes stored.
TEST(DeflatePieces, PiecesJoinedAndAloneInflateToTheirBytes)
{
    struct Case {
        const char* name;
        size_t size;
        int threads, level;
        uint64_t segment;
        size_t pieces;
    };
    // The number of pieces is the size divided by the segment, rounded up, whatever the threads:
    // 2001 / 1000 gives 3 and 100,000 / 4096 gives 25. Empty input still gives one piece, so the
    // taker always sees one that is marked last.
    const Case cases[] = {
        {"nothing", 0, 4, 1, 1000, 1},
        {"one byte", 1, 4, 1, 1000, 1},
        {"under a segment", 999, 4, 1, 1000, 1},
        {"exactly two segments", 2000, 4, 1, 1000, 2},
        {"a little over two", 2001, 4, 1, 1000, 3},
        {"many segments on one thread", 100'000, 1, 6, 4096, 25},
        {"many segments on more threads than segments", 30'000, 16, 1, 10'000, 3},
        {"many segments, level 9", 300'000, 3, 9, 20'000, 15},
        {"segments zlib refuses go stored", 200'000, 4, 42, 30'000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = MixedInput(c.size, 5);
        const Pieces p = PiecesOf(input, c.threads, c.level, c.segment);
        ASSERT_TRUE(p.done);
        ASSERT_EQ(p.pieces.size(), c.pieces);
        std::string joined, alone;
        for (size_t i = 0; i < p.pieces.size(); ++i) {
            const std::string& piece = p.pieces[i];
            EXPECT_EQ(p.lasts[i], i + 1 == p.pieces.size()) << "piece " << i;
            ASSERT_GE(piece.size(), 4u);
            // The string is built with an explicit length because its leading zero bytes would
            // otherwise end it at once.
            EXPECT_EQ(piece.compare(piece.size() - 4, 4, std::string("\x00\x00\xFF\xFF", 4)), 0) << "piece " << i;
            std::string back;
            // Each call starts an inflater with an empty window, so a reference to bytes of an
            // earlier piece would fail here, though it would pass in the joined stream.
            ASSERT_TRUE(InflateRaw(Bytes(piece), piece.size(), back)) << "piece " << i << " alone";
            alone += back;
            joined += piece;
        }
        EXPECT_TRUE(alone == input) << "the pieces inflated one by one";
        std::string back;
        ASSERT_TRUE(InflateRaw(Bytes(joined), joined.size(), back));
        EXPECT_TRUE(back == input) << "the pieces inflated as one stream";
    }
}

TEST(DeflatePieces, AFalseFromTheTakerStopsTheRest)
{
    const std::string input = MixedInput(200'000);
    int taken = 0;
    // The input makes 20 pieces. The taker answers true twice and false at the third, and a count
    // still at 3 afterwards shows that no further piece was offered.
    EXPECT_FALSE(DeflateRawPieces(Bytes(input), input.size(), 4, 1, 10'000, [&](std::string&, bool) {
        return ++taken < 3;
    }));
    EXPECT_EQ(taken, 3);
}

// What a client's connection does with a message whose frames are the
// pieces: each inflated as it arrives, the closing 00 00 FF FF left off the
// last and put back by the receiver. A piece whose bytes are spoilt is
// refused (the connection then fails), never handed over as other bytes.
TEST(DeflatePieces, AClientInflatesPieceByPieceAndRefusesASpoiltOne)
{
    const std::string input = MixedInput(400'000, 9);
    const Pieces p = PiecesOf(input, 4, 1, 50'000);
    // The limit a connection being opened sets, far above the message.
    const uint64_t limitBefore = ServerWire::IncomingLimit().exchange(uint64_t(1) << 30);
    ASSERT_TRUE(p.done);
    // The spoilt case below writes into the fourth piece, so the count has to be certain before it
    // is indexed.
    ASSERT_EQ(p.pieces.size(), 8u);
    // Every call builds its own extension, so neither the window nor a failure of one run reaches
    // the next. It stops at the first error and leaves in out what was inflated until then.
    const auto receive = [&](const std::vector<std::string>& frames, std::string& out) {
        ServerWire::SegmentedDeflate<ServerWire::DeflateSettings> extension;
        websocketpp::http::attribute_list response;
        response["server_no_context_takeover"] = "";
        // The false given to init selects the client's side, the one that inflates what a server
        // sends.
        if (extension.negotiate(response).first || extension.init(false))
            return websocketpp::lib::error_code(websocketpp::extensions::permessage_deflate::error::make_error_code(
                websocketpp::extensions::permessage_deflate::error::uninitialized));
        for (const std::string& frame : frames)
            if (const websocketpp::lib::error_code ec =
                    extension.decompress(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), out))
                return ec;
        const uint8_t trailer[4] = {0x00, 0x00, 0xFF, 0xFF};
        return extension.decompress(trailer, 4, out);
    };
    std::vector<std::string> frames = p.pieces;
    // Only the last piece loses its four octets, which the receiver puts back; those of the
    // earlier pieces lie inside the message and have to stay.
    frames.back().resize(frames.back().size() - 4);
    std::string out;
    const websocketpp::lib::error_code sound = receive(frames, out);
    ASSERT_FALSE(sound) << sound.message();
    EXPECT_TRUE(out == input);

    // A block of a reserved type where the fourth piece begins.
    std::vector<std::string> spoilt = frames;
    // The piece before ended on a byte boundary, so this byte opens a block header. In binary 7 is
    // 111: the final flag is set and the two type bits are 11, the value deflate reserves.
    spoilt[3][0] = char(0x07);
    // The inflater adds to the string it is given, so the sound run's output has to go first.
    out.clear();
    const websocketpp::lib::error_code ec = receive(spoilt, out);
    // The connection then closes with 1007, a payload that does not read.
    EXPECT_EQ(ec, websocketpp::processor::error::make_error_code(websocketpp::processor::error::invalid_payload))
        << ec.message();
    EXPECT_EQ(websocketpp::processor::error::to_ws(ec), websocketpp::close::status::invalid_payload);
    // Pieces ahead of the spoilt one may already have been inflated, so the output is required to
    // be short, not empty.
    EXPECT_LT(out.size(), input.size());
    ServerWire::IncomingLimit() = limitBefore;
}

// ---- The extension's compress hook ----------------------------------------------------

using Extension = ServerWire::SegmentedDeflate<ServerWire::DeflateSettings>;
using StockExtension = websocketpp::extensions::permessage_deflate::enabled<ServerWire::DeflateSettings>;

// The ASSERT macros return from the function they stand in without a value, so a helper that uses
// them has to return void.
template <class E>
void Negotiate(E& extension)
{
    websocketpp::http::attribute_list response;
    // With this parameter the client starts each message with an empty window, which is the
    // condition for compressing in independent segments.
    response["client_no_context_takeover"] = "";
    ASSERT_FALSE(extension.negotiate(response).first);
    ASSERT_FALSE(extension.init(false));
}

TEST(CompressHook, EmptyInputAndUninitialised)
{
    // Never negotiated or initialised, it has to report an error and leave the output alone.
    Extension idle;
    std::string out;
    EXPECT_TRUE(idle.compress("abc", out, 4, 4));
    EXPECT_TRUE(out.empty());

    Extension extension;
    Negotiate(extension);
    ASSERT_FALSE(extension.compress("", out, 4, 4));
    // The first byte, 2, opens a block that is not final and uses the fixed codes. Its seven-bit
    // end code and the three header bits of an empty stored block fill 13 bits, padded to two
    // bytes, and the stored block's four octets follow.
    EXPECT_EQ(out, std::string("\x02\x00\x00\x00\xFF\xFF", 6));
}

TEST(CompressHook, OneThreadIsTheStockExtension)
{
    const std::string input = MixedInput(100'000);
    Extension extension;
    StockExtension stock;
    Negotiate(extension);
    Negotiate(stock);
    // The second round shows that both extensions also carry the same state from one message into
    // the next.
    for (int round = 0; round < 2; ++round) {
        std::string ours, theirs;
        ASSERT_FALSE(extension.compress(input, ours, 1, 4));
        ASSERT_FALSE(stock.compress(input, theirs));
        EXPECT_EQ(ours, theirs) << "round " << round;
    }
    EXPECT_TRUE(extension.m_segments.m_segments.empty()) << "the segmented path never ran";
}

TEST(CompressHook, SegmentsFromTwoThousandBytes)
{
    const unsigned hardware = UsableCpus();
    // The same rule as in the plan, for four jobs: 8 usable processors give 4 segments, 3 give 2,
    // and 1 gives 1, because the outer max lifts the zero.
    const size_t expected = hardware == 0 ? 4 : std::max(1u, std::min(4u, hardware - 1));
    Extension extension;
    Negotiate(extension);
    for (size_t size : {1999u, 2000u, 250'000u}) {
        const std::string input = MixedInput(size);
        std::string out;
        ASSERT_FALSE(extension.compress(input, out, 4, 4));
        // At 1999 bytes the plan is still made, but with a single segment; it is not left empty as
        // it is with one thread.
        EXPECT_EQ(extension.m_segments.m_segments.size(), size < 2000 ? 1u : expected) << size;
        std::string back;
        // Each output is read by a new inflater, so no message may refer back to the one before,
        // though the extension is the same throughout.
        ASSERT_TRUE(InflateRaw(Bytes(out), out.size(), back)) << size;
        EXPECT_TRUE(back == input) << size;
    }
}

TEST(CompressHook, KeptContextStaysOnTheStockPath)
{
    // Without client_no_context_takeover the peer keeps its window across
    // messages, so segments would desynchronise it.
    Extension extension;
    websocketpp::http::attribute_list response;
    // An empty response is accepted too; it merely leaves the window kept between messages.
    ASSERT_FALSE(extension.negotiate(response).first);
    ASSERT_FALSE(extension.init(false));
    const std::string input = MixedInput(10'000);
    std::string out;
    ASSERT_FALSE(extension.compress(input, out, 4, 4));
    // Four threads and 10,000 bytes would otherwise be enough for segments, so the empty plan is
    // due to the kept window alone.
    EXPECT_TRUE(extension.m_segments.m_segments.empty());
}

} // namespace

