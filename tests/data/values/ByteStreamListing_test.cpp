// The developer's listing of a byte stream, one trace per line, none printed.
#include "data/values/ByteStream.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace bytestream_listing_test {

using tarvo::test::DebugTraceCapture;
using tarvo::test::StdoutCapture;

std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

std::string Listing(const ByteStream& s, int indent, bool oneLine)
{
    // Standard output is captured around the whole call. The trace capture sits in its own block,
    // so it has ended before the printed text is checked, and its text is copied out while it is
    // still alive.
    StdoutCapture printed;
    std::string traced;
    {
        DebugTraceCapture capture;
        s.LogRecords(indent, oneLine);
        traced = capture.Text();
    }
    EXPECT_EQ(printed.Text(), "");
    return traced;
}

ByteStream WithA5()
{
    ByteStream s(false);
    // One record of 14 bytes: 1 type, 8 key length, 1 key and 4 value. With a 24-byte header the
    // whole stream takes 38, the size the nested listings show.
    s.AddInt32("A", 5);
    return s;
}

// A stream loaded from bytes holding one record of the given raw bytes.
ByteStream Loaded(const std::string& record)
{
    // With one record the header is 24 bytes: the count, the record's start and the end. Writing
    // it by hand lets a case hold what a typed adder would not produce, such as an int32 of two
    // bytes or a vector count of 9 with no elements behind it.
    std::string form = U64(1) + U64(24) + U64(24 + record.size()) + record;
    ByteStream s(false);
    s.LoadStream(form.data(), form.size());
    return s;
}

// Entry Size is the whole record, so it exceeds Values Size by 9 bytes plus the key's length: 14
// against 4 here. The std::string built from it below is needed because two char pointers cannot
// be added.
const char* kSummaryA = "Type: dt_int32, Key: A, Values Size: 4, Entry Size 14\n";

TEST(ByteStreamListing, GoldenListings)
{
    using Build = std::function<ByteStream()>;
    struct Case {
        const char* name;
        Build build;
        int indent;
        bool oneLine;
        std::string expected;
    } cases[] = {
        {"scalar, one line", WithA5, 0, true, "A (dt_int32) --> 5\n"},
        {"scalar, block", WithA5, 0, false, std::string(kSummaryA) + "    5\n"},
        {"scalar, block, indented", WithA5, 2, false, "  " + std::string(kSummaryA) + "      5\n"},
        {"numbers",
         [] {
             ByteStream s(false);
             s.AddFloat("f", 0.5f);
             // One-byte integers must come out as numbers, not as the characters with those codes.
             s.AddInt8("i", -1);
             s.AddUInt8("u", 200);
             s.AddDouble("d", -1234.5);
             s.AddInt64("l", -9000000000);
             return s;
         },
         0, true,
         "f (dt_float) --> 0.500000\ni (dt_int8) --> -1\nu (dt_uint8) --> 200\nd (dt_double) --> -1234.500000\n"
         "l (dt_int64) --> -9000000000\n"},
        {"text and vectors",
         [] {
             ByteStream s(false);
             s.AddString("s", "hi");
             s.AddInt32Vector("v", {1, 2});
             // A vector with a valid count of 0 lists as two spaces between braces; a value too
             // short for its count lists as {} instead.
             s.AddInt32Vector("e", {});
             s.AddStringVector("t", {"ab", ""});
             s.AddUInt8Vector("b", {200, 7});
             return s;
         },
         0, true,
         "s (dt_string) --> \"hi\"\nv (dt_int32_vector) --> { 1, 2 }\ne (dt_int32_vector) --> {  }\n"
         "t (dt_string_vector) --> { \"ab\", \"\" }\nb (dt_uint8_vector) --> { 200, 7 }\n"},
        {"buffer, block",
         [] {
             ByteStream s(false);
             s.AddBuffer("B", "0123456789", 10);
             return s;
         },
         0, false, "Type: dt_buffer, Key: B, Values Size: 10, Entry Size 20\n     [Buffer of Size 10]\n"},
        {"nested stream, block",
         [] {
             ByteStream s(false);
             s.AddStream("N", WithA5());
             return s;
         },
         0, false,
         "Type: dt_stream, Key: N, Values Size: 38, Entry Size 48\n    " + std::string(kSummaryA) + "        5\n"},
        {"nested stream, one line",
         [] {
             ByteStream s(false);
             // The one-line form still breaks after the arrow here: the inner record gets a line
             // of its own, indented by 4.
             s.AddStream("N", WithA5());
             return s;
         },
         0, true, "N (dt_stream) --> \n    A (dt_int32) --> 5\n"},
        {"stream list, block, indent 4",
         [] {
             std::vector<ByteStream> list;
             list.push_back(WithA5());
             list.push_back(ByteStream(false));
             list[1].AddString("B", "x");
             ByteStream s(false);
             // The 105 bytes are a count and three offsets, 32 in all, then 38 for the first
             // stream and 35 for the second, whose single record takes 11 after its 24-byte
             // header.
             s.AddStreamVector("L", list);
             return s;
         },
         4, false,
         "    Type: dt_stream_vector, Key: L, Values Size: 105, Entry Size 115\n"
         "        ------------ [0] ------------\n"
         "        " + std::string(kSummaryA) + "            5\n"
         "        ------------ [1] ------------\n"
         "        Type: dt_string, Key: B, Values Size: 1, Entry Size 11\n"
         "            \"x\"\n"},
        {"two-dimensional, block",
         [] {
             ByteStream s(false);
             // Values Size 26 is 8 for the row count, 2 x 8 for the row lengths and 2 for the
             // single int16.
             s.AddInt16Vector2D("R", {{1}, {}});
             return s;
         },
         0, false,
         "Type: dt_int16_vector2D, Key: R, Values Size: 26, Entry Size 36\n    { \n        { 1 }\n        {  }\n    }\n"},
        {"two-dimensional, one line",
         [] {
             ByteStream s(false);
             s.AddStringVector2D("R", {{"a"}});
             return s;
         },
         0, true, "R (dt_string_vector2D) -->     { \n        { \"a\" }\n    }\n"},
        {"reserved code leaves its blanks as an entry of their own",
         [] { return Loaded(std::string(1, char(dt_json)) + U64(1) + "J"); }, 0, false,
         "Type: dt_json, Key: J, Values Size: 0, Entry Size 10\n    \n"},
        {"scalar of the wrong width prints an empty value",
         [] { return Loaded(std::string(1, char(dt_int32)) + U64(1) + "W" + "ab"); }, 0, true,
         "W (dt_int32) --> \n"},
        {"vector promising too much",
         [] { return Loaded(std::string(1, char(dt_int32_vector)) + U64(1) + "V" + U64(9)); }, 0, true,
         "V (dt_int32_vector) --> {}\n"},
        {"type code past the table prints nothing",
         [] { return Loaded(std::string(1, char(58)) + U64(1) + "X" + "abcd"); }, 0, false, ""},
        {"key stops at a zero byte",
         [] {
             ByteStream s(false);
             // The explicit length of 8 keeps the zero byte and the text behind it in the key, yet
             // the listing shows just k.
             s.AddUInt16(std::string("k\0hidden", 8), 9);
             return s;
         },
         0, true, "k (dt_uint16) --> 9\n"},
    };
    for (const auto& c : cases) {
        ByteStream s = c.build();
        EXPECT_EQ(Listing(s, c.indent, c.oneLine), c.expected) << c.name;
    }
}

TEST(ByteStreamListing, InfoLinesAndSingleRecords)
{
    ByteStream s = WithA5();
    s.AddString("name", "abc");
    {
        DebugTraceCapture capture;
        s.LogInfo();
        // Summaries alone, one per record in the order added. The entry size of name is 1 + 8 + 4
        // + 3 = 16.
        EXPECT_EQ(capture.Text(), std::string(kSummaryA) + "Type: dt_string, Key: name, Values Size: 3, Entry Size 16\n");
    }
    {
        DebugTraceCapture capture;
        s.LogRecord(*s.GetRecord("name"), 0, true);
        EXPECT_EQ(capture.Text(), "name (dt_string) --> \"abc\"\n");
    }
    {
        DebugTraceCapture capture;
        s.LogRecord(ByteStreamBuffer(false), 0, true);
        EXPECT_EQ(capture.Text(), "");
    }
}

TEST(ByteStreamListing, ValueTextsOfRecords)
{
    ByteStream s(false);
    s.AddString("s", std::string("q\"\0", 3));
    s.AddDoubleVector("d", {0.25, -1});
    s.AddStringVector("t", {"a", ""});
    // The value's own quote is not escaped and its zero byte is kept, so three value bytes become
    // five with the quotes around them.
    EXPECT_EQ(s.GetRecord("s")->ValueToString(), std::string("\"q\"\0\"", 5));
    EXPECT_EQ(s.GetRecord("d")->VectorValueToString<double>(), "{ 0.250000, -1.000000 }");
    EXPECT_EQ(s.GetRecord("t")->VectorValueToString<std::string>(), "{ \"a\", \"\" }");
    // Without contents the scalar text is empty, but the vector text is still a pair of braces.
    EXPECT_EQ(ByteStreamBuffer(false).ValueToString(), "");
    EXPECT_EQ(ByteStreamBuffer(false).VectorValueToString<int32_t>(), "{}");
}

} // namespace
