// Byte streams: records, the binary form byte for byte, the compressed form,
// stream files, and loading of damaged or hostile bytes.
#include "data/values/ByteStream.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

namespace bytestream_test {

using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;
using tarvo::test::StdoutCapture;
using tarvo::test::WriteFile;

// GetStreamSize sets the buffer length and GetStream fills it without being told that length, so
// the two must agree or the write runs past the string. Even an empty stream gives 16 bytes.
std::string Form(const ByteStream& stream)
{
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    return bytes;
}

// Iterates as unsigned char because a signed byte of 0x80 or more would shift to a negative index
// into digits. For example 0x2E gives index 2 and 14, printed as "2E".
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Copies the integer in the machine's own byte order, which matches the stream's low-byte-first
// form on a little-endian host.
std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// The stream of the documented example: int32 "a" = 5, then string "nm" = "xy".
ByteStream Example()
{
    ByteStream s(false);
    s.AddInt32("a", 5);
    s.AddString("nm", "xy");
    return s;
}

// Count 2, then three positions: 0x20 = 32, 0x2E = 46 and the end, 0x3B = 59. A record is one type
// byte, an 8-byte key length, the key and the value. The string value "xy" has neither a
// terminator nor a length of its own; its end follows from the next position.
const char* kExampleHex = "02 00 00 00 00 00 00 00 "
                          "20 00 00 00 00 00 00 00 2E 00 00 00 00 00 00 00 3B 00 00 00 00 00 00 00 "
                          "05 01 00 00 00 00 00 00 00 61 05 00 00 00 "
                          "0B 02 00 00 00 00 00 00 00 6E 6D 78 79";

// ---------------------------------------------------------------- records

TEST(ByteStreamRecords, NewStreamIsEmpty)
{
    ByteStream s(false);
    // The 16 bytes are the 8-byte count and one 8-byte end position, which is present even without
    // records.
    EXPECT_EQ(s.GetStreamSize(), 16u);
    EXPECT_EQ(s.GetRecordIndex("x"), -1);
    // An index out of range answers with an empty key or a null record, so an empty key alone does
    // not prove that a record is missing: "" is also a valid key.
    EXPECT_EQ(s.GetRecordKey(0), "");
    EXPECT_EQ(s.GetRecord(0), nullptr);
    EXPECT_EQ(s.GetRecordValueSize("x"), 0u);
    EXPECT_EQ(s.GetMode(), StreamMode::Owning);
    EXPECT_EQ(ByteStream(true).GetMode(), StreamMode::View);
}

TEST(ByteStreamRecords, ReplacingKeepsPlaceAndAdjustsSize)
{
    ByteStream s(false);
    s.AddString("a", "1");
    s.AddString("b", "22");
    // Here 16 + (8 + 9 + 1 + 1) + (8 + 9 + 1 + 2) = 55. The replacement changes only the value,
    // from 1 byte to 4, which makes 58.
    uint64_t before = s.GetStreamSize();
    s.AddString("a", "4444");
    ASSERT_EQ(s.GetRecordCount(), 2u);
    EXPECT_EQ(s.GetRecordKey(0), "a");
    EXPECT_EQ(s.GetRecordKey(1), "b");
    std::string v;
    ASSERT_TRUE(s.GetString("a", v));
    EXPECT_EQ(v, "4444");
    EXPECT_EQ(s.GetStreamSize(), before + 3);
    // Replacing with another type changes the type in place too.
    s.AddInt64("a", 7);
    EXPECT_EQ(s.GetRecord("a")->GetType(), dt_int64);
    EXPECT_EQ(s.GetRecordIndex("a"), 0);
    EXPECT_EQ(s.GetStreamSize(), Form(s).size());
}

TEST(ByteStreamRecords, EmptyKeyAndEmptyValueAreRecords)
{
    ByteStream s(false);
    s.AddString("", "");
    EXPECT_TRUE(s.HasRecord(""));
    // Starts non-empty so that a getter that reports success without writing the output would be
    // noticed.
    std::string v = "x";
    EXPECT_TRUE(s.GetString("", v));
    EXPECT_EQ(v, "");
    // 9 is the type byte plus the key length field, 8 is the additional table entry; key and value
    // add nothing.
    EXPECT_EQ(s.GetStreamSize(), 16u + 9 + 8);
}

TEST(ByteStreamRecords, KeysAreByteStrings)
{
    ByteStream s(false);
    // The explicit length 3 keeps the zero byte and what follows it. The two keys differ only
    // after that zero, so a lookup that stopped there would confuse them, and would also find "a".
    std::string k1("a\0b", 3), k2("a\0c", 3);
    s.AddInt8(k1, 1);
    s.AddInt8(k2, 2);
    int8_t v = 0;
    ASSERT_TRUE(s.GetInt8(k2, v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(s.HasRecord("a"));
    EXPECT_EQ(s.GetRecordKey(0), k1);
}

TEST(ByteStreamRecords, ViewStreamRefusesEveryChange)
{
    ByteStream view(true);
    // The view refers to these bytes instead of owning a copy, so form has to live as long as view
    // is used.
    std::string form = Form(Example());
    ASSERT_TRUE(view.LoadStream(form.data(), form.size()));
    // "a" already exists with the value 5, so this covers replacing, while the next calls cover
    // adding. These calls return nothing; their refusal shows in the value, count and bytes
    // compared at the end.
    view.AddInt32("a", 99);
    view.AddString("new", "x");
    view.AddInt32Vector("v", {1});
    ByteStream other(false);
    other.AddInt8("c", 1);
    view.CopyEntry(other, "c");
    // Calls with a result report the refusal through it: null here, false from PreAllocate.
    EXPECT_EQ(view.AddBuffer("buf", 10), nullptr);
    EXPECT_FALSE(view.PreAllocate({{"p", dt_int32, 4}}, ""));
    int32_t v = 0;
    ASSERT_TRUE(view.GetInt32("a", v));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(view.GetRecordCount(), 2u);
    EXPECT_EQ(Form(view), form);
}

TEST(ByteStreamRecords, AddRecordRefusesMalformedHolders)
{
    ByteStream s(false);
    // A holder built without key or type is refused, and so is the type value 60 below. A refusal
    // must leave both the count and the running size untouched.
    ByteStreamBuffer empty(false);
    EXPECT_EQ(s.AddRecord(empty), nullptr);
    ByteStreamBuffer badType("k", static_cast<ByteStreamDataType>(60), 0);
    EXPECT_EQ(s.AddRecord(badType), nullptr);
    EXPECT_EQ(s.GetRecordCount(), 0u);
    EXPECT_EQ(s.GetStreamSize(), 16u);

    ByteStreamBuffer good("k", dt_int8, 1);
    ByteStreamBuffer* stored = s.AddRecord(good);
    ASSERT_NE(stored, nullptr);
    // AddRecord moves the data out of the holder it is given, so after success the caller has to
    // work with the returned pointer and not with good.
    EXPECT_EQ(good.GetData(), nullptr); // taken over
    // 11 is 9 header bytes, 1 key byte and 1 value byte; 8 is the table entry.
    EXPECT_EQ(s.GetStreamSize(), 16u + 11 + 8);
}

TEST(ByteStreamRecords, CopyEntry)
{
    ByteStream source(false), target(false);
    source.AddDouble("d", 2.5);
    target.AddString("d", "text");
    // Copying a key the source lacks does nothing; the target's own record under another type
    // stays.
    target.CopyEntry(source, "missing");
    EXPECT_EQ(target.GetRecordCount(), 1u);
    target.CopyEntry(source, "d");
    double v = 0;
    ASSERT_TRUE(target.GetDouble("d", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(target.GetRecord("d")->GetType(), dt_double);
    // Both streams now hold one double under a one-byte key: 16 + 8 + 9 + 1 + 8 = 42. Had the size
    // of the old "text" value been kept, the target would report 38.
    EXPECT_EQ(target.GetStreamSize(), source.GetStreamSize());
}

TEST(ByteStreamRecords, ClearAllAndMove)
{
    ByteStream s = Example();
    ByteStream moved(std::move(s));
    EXPECT_EQ(moved.GetRecordCount(), 2u);
    // The moved-from stream is relied on to be a valid empty stream, with its size set back to 16
    // and not left at the old 59.
    EXPECT_EQ(s.GetRecordCount(), 0u);
    EXPECT_EQ(s.GetStreamSize(), 16u);
    moved.ClearAll();
    EXPECT_EQ(moved.GetRecordCount(), 0u);
    EXPECT_EQ(moved.GetStreamSize(), 16u);
    EXPECT_FALSE(moved.HasRecord("a"));
}

// ---------------------------------------------------------------- binary form

TEST(ByteStreamBinary, EmptyStreamIs16Bytes)
{
    ByteStream s(false);
    // Count 0, then the end position 0x10 = 16, which is also the size of the whole form.
    EXPECT_EQ(Hex(Form(s)), "00 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00");
    ByteStream back(false);
    // Gives the target a record beforehand, to show that loading replaces the contents and does
    // not add to them.
    back.AddInt8("old", 1);
    std::string form = Form(s);
    EXPECT_TRUE(back.LoadStream(form.data(), form.size()));
    EXPECT_EQ(back.GetRecordCount(), 0u);
}

TEST(ByteStreamBinary, WorkedExampleByteForByte)
{
    ByteStream s = Example();
    std::string form = Form(s);
    ASSERT_EQ(form.size(), 59u);
    EXPECT_EQ(Hex(form), kExampleHex);
    std::vector<uint64_t> positions;
    // The return value counts records, while the vector gets one entry more: the end of the last
    // record. Record i spans positions[i] to positions[i + 1], so "a" takes 32 to 46, 14 bytes.
    EXPECT_EQ(s.GetPosList(positions), 2u);
    EXPECT_EQ(positions, (std::vector<uint64_t> {32, 46, 59}));

    for (bool view : {false, true}) {
        ByteStream back(view);
        ASSERT_TRUE(back.LoadStream(form.data(), form.size()));
        EXPECT_EQ(back.GetRecordKey(0), "a");
        EXPECT_EQ(back.GetRecordKey(1), "nm");
        EXPECT_EQ(Form(back), form);
        EXPECT_EQ(back.GetMode(), view ? StreamMode::View : StreamMode::Owning);
    }
    EXPECT_TRUE(ByteStream::ValidateStream(form.data(), form.size()));
}

TEST(ByteStreamBinary, StreamViewSlices)
{
    ByteStream s = Example();
    std::string form = Form(s);
    // Offsets refer to the 59-byte form: count at 0 to 7, table at 8 to 31, records from 32 and
    // 46. So offset 30 with length 5 takes two table bytes and three record bytes, and offset 45
    // with length 2 takes the last byte of "a" and the type byte of "nm".
    struct Case {
        uint64_t offset, length;
        std::string expected;
    } cases[] = {
        {3, 10, form.substr(3, 10)},   // count into table
        {40, 100, form.substr(40)},    // cut at the end
        {0, 59, form},                 // whole
        {30, 5, form.substr(30, 5)},   // table into first record
        {45, 2, form.substr(45, 2)},   // across the record boundary
        {59, 4, ""},                   // past the end
        {10, 0, ""},                   // nothing asked
    };
    for (const auto& c : cases) {
        // Four marker bytes follow the expected slice. They must survive, since GetStreamView has
        // to cut the request at the end of the form: 40 + 100 yields 19 bytes.
        std::string out(c.expected.size() + 4, '\x7F');
        s.GetStreamView(out.data(), c.offset, c.length);
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << "offset " << c.offset;
        EXPECT_EQ(out.substr(c.expected.size()), std::string(4, '\x7F')) << "wrote past the slice at " << c.offset;
    }
}

TEST(ByteStreamBinary, LoadRulesForOddForms)
{
    std::string form = Form(Example());
    ByteStream loaded = Example();

    // Fewer than 8 bytes: false, stream as it was.
    EXPECT_FALSE(loaded.LoadStream(form.data(), 7));
    EXPECT_EQ(loaded.GetRecordCount(), 2u);

    // A count that claims more records than the table room: false, empty.
    std::string tooMany = U64(1000) + form.substr(8);
    // 1000 records need 16 + 8000 bytes for count and table, but only 59 are there. Unlike the
    // too-short input above, this failure comes after the old records are dropped.
    EXPECT_FALSE(loaded.LoadStream(tooMany.data(), tooMany.size()));
    EXPECT_EQ(loaded.GetRecordCount(), 0u);
    EXPECT_EQ(loaded.GetStreamSize(), 16u);

    // Extra bytes after the last record load but do not validate.
    std::string extra = form + "zz";
    // Loading goes by the table, which ends at 59 of the 61 bytes. Validation also requires the
    // last position to equal the size.
    EXPECT_TRUE(loaded.LoadStream(extra.data(), extra.size()));
    EXPECT_EQ(loaded.GetRecordCount(), 2u);
    EXPECT_FALSE(ByteStream::ValidateStream(extra.data(), extra.size()));
}

TEST(ByteStreamBinary, RepeatedPositionIsSkipped)
{
    // Three table entries where the middle pair repeats: two records load.
    ByteStream s = Example();
    std::string form = Form(s);
    std::string records = form.substr(32);
    // Three records need a table of 8 + 4 * 8 = 40 bytes, so the first record moves from 32 to 40
    // and the second from 46 to 54. The entry from 54 to 54 has no room for a record and is passed
    // over without failing the load.
    std::string odd = U64(3) + U64(40) + U64(54) + U64(54) + U64(67) + records;
    ByteStream back(false);
    ASSERT_TRUE(back.LoadStream(odd.data(), odd.size()));
    EXPECT_EQ(back.GetRecordCount(), 2u);
    std::string v;
    EXPECT_TRUE(back.GetString("nm", v));
    EXPECT_EQ(v, "xy");
}

TEST(ByteStreamBinary, DuplicateKeysLoadBothAndFindTheLater)
{
    ByteStream first(false), second(false);
    first.AddInt32("k", 1);
    second.AddInt32("k", 2);
    // With one record, count and table take 8 + 2 * 8 = 24 bytes, so cutting there leaves the bare
    // 14-byte record. The joined form therefore has positions 32, 46 and 60.
    std::string r1 = Form(first).substr(24), r2 = Form(second).substr(24);
    std::string form = U64(2) + U64(32) + U64(32 + r1.size()) + U64(32 + r1.size() + r2.size()) + r1 + r2;
    ByteStream back(false);
    ASSERT_TRUE(back.LoadStream(form.data(), form.size()));
    EXPECT_EQ(back.GetRecordCount(), 2u);
    // The key lookup keeps the last record loaded under a key. The earlier one is still reachable
    // by index and is written out again, as the comparison of the forms shows.
    EXPECT_EQ(back.GetRecordIndex("k"), 1);
    int32_t v = 0;
    ASSERT_TRUE(back.GetInt32("k", v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Form(back), form);
}

TEST(ByteStreamBinary, CopyOfViewOutlivesItsBytes)
{
    // Held on the heap so the bytes can be freed before the copy is read; a copy still pointing
    // into them would then read freed memory.
    auto* bytes = new std::string(Form(Example()));
    ByteStream view(true);
    ASSERT_TRUE(view.LoadStream(bytes->data(), bytes->size()));
    ByteStream copy = view.GetCopy();
    delete bytes;
    EXPECT_EQ(copy.GetMode(), StreamMode::Owning);
    EXPECT_EQ(Hex(Form(copy)), kExampleHex);
    EXPECT_EQ(ByteStream(false).GetCopy().GetRecordCount(), 0u);
}

// ---------------------------------------------------------------- hostile bytes

TEST(ByteStreamHostile, LengthsNearTwoToThe64DoNotWrapChecks)
{
    // A sound record of 1 + 8 + 1 + 4 = 14 bytes. Behind a one-record table of 24 bytes it ends at
    // 38, the end position used in several cases below.
    std::string record = std::string(1, '\x05') + U64(1) + "a" + std::string(4, '\0');
    struct Case {
        const char* name;
        // The count 0x2000000000000000 times 8 is 2^64, which wraps to 0, so an unguarded 16 + 8N
        // gives 16 and seems to fit in 24 bytes. In the key length cases the record has 14 bytes,
        // 9 of them header, so a key length of 6 is already one more than the 5 left.
        std::string form;
        size_t records;
        // True where the count fits and the last position equals the size, even if the record
        // itself is unusable. ValidateStream returning true is therefore no promise that records
        // will load.
        bool valid; // the table test alone does not look at records
    } cases[] = {
        {"huge count", U64(UINT64_MAX) + U64(16), 0, false},
        {"count wraps 16 + 8N", U64(0x2000000000000000ull) + U64(16) + U64(16), 0, false},
        {"huge end position", U64(1) + U64(24) + U64(UINT64_MAX) + record, 0, false},
        {"begin above end", U64(1) + U64(UINT64_MAX - 4) + U64(38) + record, 0, true},
        {"huge key length", U64(1) + U64(24) + U64(38) + std::string(1, '\x05') + U64(UINT64_MAX) + "abcde", 0,
         true},
        {"key length one past the record", U64(1) + U64(24) + U64(38) + std::string(1, '\x05') + U64(6) + "abcde",
         0, true},
        {"record shorter than a header", U64(1) + U64(24) + U64(30) + std::string(6, '\x05'), 0, true},
        {"record past the data", U64(1) + U64(24) + U64(38) + record.substr(0, 10), 0, false},
    };
    for (const auto& c : cases) {
        // Both modes run because a view and an owning stream must reject the same records.
        for (bool view : {false, true}) {
            ByteStream s(view);
            s.LoadStream(c.form.data(), c.form.size());
            EXPECT_EQ(s.GetRecordCount(), c.records) << c.name;
            EXPECT_EQ(s.GetStreamSize(), Form(s).size()) << c.name;
        }
        EXPECT_EQ(ByteStream::ValidateStream(c.form.data(), c.form.size()), c.valid) << c.name;
    }
}

TEST(ByteStreamHostile, ValuesThatPromiseTooMuchAreRefused)
{
    // A record of each vector kind whose count promises more than its bytes.
    struct Case {
        // Vectors begin with a count. String vectors follow it with count + 1 offsets and then the
        // text; 2D vectors follow it with one length per row. In the second case (2^63 - 1) * 4 +
        // 8 wraps to 4, which would pass a plain comparison with the 16 bytes present. Row lengths
        // 1 and 2^64 - 1 likewise add up to 0.
        ByteStreamDataType type;
        std::string value;
    } cases[] = {
        {dt_int32_vector, U64(3) + std::string(8, '\1')},
        {dt_int32_vector, U64(UINT64_MAX / 2) + std::string(8, '\1')},
        {dt_string_vector, U64(2) + U64(0) + U64(1) + U64(9) + "ab"},      // offset past the text
        {dt_string_vector, U64(2) + U64(0) + U64(2) + U64(1) + "ab"},      // offsets run backwards
        {dt_string_vector, U64(UINT64_MAX) + U64(0)},                      // count wraps the table
        {dt_int16_vector2D, U64(2) + U64(1) + U64(UINT64_MAX) + "abcd"},   // row counts overflow their sum
        {dt_int16_vector2D, U64(UINT64_MAX / 8) + U64(1)},                 // row table past the value
        {dt_string_vector2D, U64(1) + U64(2) + U64(0) + U64(1) + U64(5) + "ab"},
        {dt_buffer_vector, U64(1) + U64(0) + U64(100) + "ab"},
        {dt_stream_vector, U64(1) + U64(0) + U64(100) + "ab"},
    };
    for (const auto& c : cases) {
        ByteStream s(false);
        // Builds the record from raw bytes and not through a typed Add method, so that the count
        // inside the value can disagree with the value's size.
        ByteStreamBuffer record("k", c.type, c.value.size());
        record.SetValue(c.value.data());
        s.AddRecord(record);
        std::vector<int32_t> i32 {9};
        std::vector<std::string> text {"old"};
        std::vector<std::vector<int16_t>> rows16 {{1}};
        std::vector<std::vector<std::string>> rowsText {{"old"}};
        std::vector<const char*> addresses;
        std::vector<uint64_t> lengths;
        std::vector<ByteStream> streams;
        // The chain goes on only while getters return false, so a false result means that all six
        // refused the record, whether for its type or for its contents.
        bool got = s.GetInt32Vector("k", i32) || s.GetStringVector("k", text) || s.GetInt16Vector2D("k", rows16) ||
                   s.GetStringVector2D("k", rowsText) || s.GetBufferVector("k", addresses, lengths) ||
                   s.GetStreamVector("k", streams);
        EXPECT_FALSE(got) << ByteStreamDataStrings[c.type];
        const ByteStreamBuffer* r = s.GetRecord("k");
        // Element access past the bytes answers nothing.
        for (uint64_t i : {0ull, 1ull, 2ull, 1ull << 62}) {
            // A null answer is fine, and so is an element that really exists, such as 0 and 1 of
            // the first case. What is returned has to end within the value.
            if (r->GetVectorElem(i)) {
                EXPECT_LE(r->GetVectorElem(i) + r->GetVectorSize(i), r->GetData() + r->GetSize());
            }
            if (r->GetVectorElem(i, 0)) {
                EXPECT_LE(r->GetVectorElem(i, 0) + r->GetVectorSize(i, 0), r->GetData() + r->GetSize());
            }
        }
    }
}

// ---------------------------------------------------------------- compressed form and files

TEST(ByteStreamCompressed, RoundTripAndLayout)
{
    ByteStream s = Example();
    s.AddStringVector("names", std::vector<std::string>(50, "repeated text"));
    // GetCompressedSize gives room enough for the result, not its exact length. The length comes
    // from GetCompressedStream and includes the 8-byte raw size in front, hence the resize.
    std::string packed(s.GetCompressedSize(), '\0');
    int64_t length = s.GetCompressedStream(packed.data());
    ASSERT_GT(length, 8);
    packed.resize(length);
    EXPECT_EQ(ByteStream::GetUncompressedSize(packed.data()), s.GetStreamSize());
    // The body is one zlib stream of the binary form.
    std::string raw(s.GetStreamSize(), '\0');
    // In and out value for zlib: the capacity on entry, the number of bytes written on return.
    uLongf rawLength = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                         reinterpret_cast<const Bytef*>(packed.data() + 8), packed.size() - 8),
              Z_OK);
    EXPECT_EQ(raw, Form(s));

    for (bool view : {false, true}) {
        ByteStream back(view);
        ASSERT_TRUE(back.LoadCompressedStream(packed.data(), packed.size()));
        EXPECT_EQ(Form(back), Form(s));
    }
}

TEST(ByteStreamCompressed, DamagedFormsLeaveTheStreamIntact)
{
    ByteStream s = Example();
    std::string packed(s.GetCompressedSize(), '\0');
    packed.resize(s.GetCompressedStream(packed.data()));
    std::string corrupt = packed;
    // Bytes 0 to 7 hold the raw size and 8 to 9 the zlib header, so these flips land in the
    // deflate data behind them.
    corrupt[10] ^= 0x55;
    corrupt[12] ^= 0x55;
    std::string hugeRaw = U64(UINT64_MAX) + packed.substr(8);
    // Deflate expands by roughly 1000 to 1 at best, so a body this small can't yield 2^40 bytes.
    // The claim can be turned down before such a buffer is allocated.
    std::string largerThanData = U64(1ull << 40) + packed.substr(8);
    // The body inflates to 59 bytes, so a raw size of 20 would overflow the output buffer if zlib
    // were not given that limit.
    std::string tooSmallRaw = U64(20) + packed.substr(8);
    struct Case {
        const char* name;
        std::string bytes;
        // Whether an error line is printed. Input too short for the raw size field fails silently.
        bool message;
    } cases[] = {
        {"seven bytes", packed.substr(0, 7), false},
        {"corrupt body", corrupt, true},
        {"raw size near 2^64", hugeRaw, true},
        {"raw size beyond any inflation", largerThanData, true},
        {"inflates past the raw size", tooSmallRaw, true},
        {"truncated body", packed.substr(0, packed.size() - 6), true},
    };
    for (const auto& c : cases) {
        for (bool view : {false, true}) {
            ByteStream target(view);
            // Loads the good form first, so that the comparison after the failed load can show the
            // old contents are still there. This rules out clearing the stream before inflation
            // has succeeded.
            ASSERT_TRUE(target.LoadCompressedStream(packed.data(), packed.size()));
            StdoutCapture capture;
            EXPECT_FALSE(target.LoadCompressedStream(c.bytes.data(), c.bytes.size())) << c.name;
            std::string printed = capture.Text();
            // rfind with position 0 tests for a prefix; the result has to match the case's message
            // flag in both directions.
            EXPECT_EQ(printed.rfind("Failed to uncompress ByteStream with error: ", 0) == 0, c.message)
                << c.name << ": " << printed;
            EXPECT_EQ(Hex(Form(target)), kExampleHex) << c.name;
        }
    }
}

TEST(ByteStreamFiles, SaveAndReadEveryForm)
{
    auto dir = ScratchDir("streams");
    ByteStream s = Example();
    s.AddDoubleVector("d", {1.5, -2});
    std::string plain = (dir / "plain.str").string(), packed = (dir / "packed.str").string();
    ASSERT_TRUE(s.Save(plain));
    ASSERT_TRUE(s.SaveCompressed(packed));
    EXPECT_EQ(ReadFile(plain), Form(s));
    EXPECT_TRUE(ByteStream::Validate(plain));
    std::string packedBytes = ReadFile(packed);
    ASSERT_GE(packedBytes.size(), 8u);
    EXPECT_EQ(packedBytes.substr(0, 8), U64(s.GetStreamSize()));

    for (bool view : {false, true}) {
        ByteStream a(view), b(view);
        ASSERT_TRUE(a.Read(plain));
        ASSERT_TRUE(b.ReadCompressed(packed));
        EXPECT_EQ(Form(a), Form(s));
        EXPECT_EQ(Form(b), Form(s));
    }

    ByteStream empty(false);
    // Writes over the longer file from above, so the size of 16 also shows that the old contents
    // are cut off and not partly kept.
    ASSERT_TRUE(empty.Save(plain));
    EXPECT_EQ(ReadFile(plain).size(), 16u);
    ByteStream back = Example();
    EXPECT_TRUE(back.Read(plain));
    EXPECT_EQ(back.GetRecordCount(), 0u);
}

TEST(ByteStreamFiles, ReadFromTheFirstByteEvenWhenItLooksLikeAMark)
{
    auto dir = ScratchDir("marks");
    // A plain file whose count begins FE FF: 65534 records.
    ByteStream many(false);
    // 65534 is 0xFFFE, stored low byte first as FE FF, the same bytes as a UTF-16 byte order mark.
    // A reader that skipped such a mark would shift the whole form by two bytes.
    for (int i = 0; i < 65534; ++i)
        many.AddUInt8("k" + std::to_string(i), static_cast<uint8_t>(i));
    std::string form = Form(many);
    ASSERT_EQ(static_cast<unsigned char>(form[0]), 0xFE);
    ASSERT_EQ(static_cast<unsigned char>(form[1]), 0xFF);
    std::string plain = (dir / "fe.str").string();
    WriteFile(plain, form);
    ByteStream a(true);
    ASSERT_TRUE(a.Read(plain));
    EXPECT_EQ(a.GetRecordCount(), 65534u);
    EXPECT_TRUE(ByteStream::Validate(plain));

    // A compressed file whose raw size begins EF BB BF.
    ByteStream s = Example();
    // Inflates to 0xBFBBEF bytes: the form, then filler the loader ignores
    // (varied, so that the size stays within what the data can inflate to).
    std::string big = Form(s);
    // A fixed seed gives the same filler on every run. The top byte is taken because the low bits
    // of such a generator repeat after short cycles.
    uint32_t seed = 1;
    // 0xBFBBEF is 12565487, stored low byte first as EF BB BF, the UTF-8 mark. The raw size has to
    // be exactly this, as it supplies the first bytes of the file.
    while (big.size() < 0xBFBBEF) {
        seed = seed * 1664525u + 1013904223u;
        big += static_cast<char>(seed >> 24);
    }
    uLongf room = compressBound(big.size());
    std::string body(room, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(body.data()), &room, reinterpret_cast<const Bytef*>(big.data()),
                        big.size(), 6),
              Z_OK);
    body.resize(room);
    std::string bom = U64(big.size()) + body;
    ASSERT_EQ(Hex(bom.substr(0, 3)), "EF BB BF");
    std::string packedPath = (dir / "ef.str").string();
    WriteFile(packedPath, bom);
    ByteStream b(false);
    ASSERT_TRUE(b.ReadCompressed(packedPath));
    // The table ends at 59, so the millions of filler bytes after it do not become records.
    EXPECT_EQ(Hex(Form(b)), kExampleHex);
}

TEST(ByteStreamFiles, FailuresAreReported)
{
    auto dir = ScratchDir("fail");
    std::string missing = (dir / "missing.str").string();
    {
        ByteStream s = Example();
        StdoutCapture capture;
        EXPECT_FALSE(s.Read(missing));
        EXPECT_NE(capture.Text().find("Failed to open file: " + missing + "\n"), std::string::npos);
        // Failing to open the file must leave the records already in the stream alone.
        EXPECT_EQ(s.GetRecordCount(), 2u);
    }
    {
        StdoutCapture capture;
        EXPECT_FALSE(ByteStream::Validate(missing));
        EXPECT_NE(capture.Text().find("Failed to open file: "), std::string::npos);
    }
    {
        ByteStream s = Example();
        StdoutCapture capture;
        EXPECT_FALSE(s.ReadCompressed(missing));
        EXPECT_NE(capture.Text().find("Failed to open file: "), std::string::npos);
        EXPECT_EQ(s.GetRecordCount(), 2u);
    }
    {
        ByteStream s = Example();
        // The parent folder does not exist, so the file can't be created; saving is expected to
        // report this and not create the folder.
        std::string bad = (dir / "no-such-folder" / "x.str").string();
        StdoutCapture capture;
        EXPECT_FALSE(s.Save(bad));
        EXPECT_NE(capture.Text().find("Failed to create new file: " + bad + "\n"), std::string::npos);
    }
    std::string plain = (dir / "plus.str").string();
    // One byte beyond the last position makes the file invalid, the same rule as for bytes in
    // memory.
    WriteFile(plain, Form(Example()) + "x");
    EXPECT_FALSE(ByteStream::Validate(plain));
}

TEST(ByteStreamFiles, SavingOverTheFileAViewReadsFromKeepsTheData)
{
    auto dir = ScratchDir("self");
    std::string path = (dir / "self.str").string();
    ASSERT_TRUE(Example().Save(path));
    for (bool compressed : {false, true}) {
        ByteStream view(true);
        ASSERT_TRUE(view.Read(path));
        // The view is still attached to the file it writes to. Its form has to be taken in full
        // before the file is emptied, or the data would be lost halfway.
        ASSERT_TRUE(compressed ? view.SaveCompressed(path) : view.Save(path));
        ByteStream back(false);
        ASSERT_TRUE(compressed ? back.ReadCompressed(path) : back.Read(path));
        EXPECT_EQ(Hex(Form(back)), kExampleHex);
        // Puts the plain form back, since a compressed pass leaves a file that Read could not load
        // on a further pass.
        ASSERT_TRUE(back.Save(path));
    }
}

TEST(ByteStreamFiles, FailedReadKeepsAViewValid)
{
    auto dir = ScratchDir("keep");
    std::string path = (dir / "a.str").string();
    ASSERT_TRUE(Example().Save(path));
    ByteStream view(true);
    ASSERT_TRUE(view.Read(path));
    std::string tiny = (dir / "tiny.str").string();
    // Four bytes can be opened but are too few for the count, so this read fails after opening,
    // while the missing file fails before. In both cases the view must hold on to its earlier
    // bytes until the new ones have loaded.
    WriteFile(tiny, "1234");
    EXPECT_FALSE(view.Read(tiny));
    EXPECT_FALSE(view.Read((dir / "missing").string()));
    std::string v;
    ASSERT_TRUE(view.GetString("nm", v));
    EXPECT_EQ(v, "xy");
}

} // namespace
