// Byte stream typed records: scalars, text, buffers, nested streams, vectors
// and two-dimensional vectors, with their exact value layouts.
#include "data/values/ByteStream.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace bytestream_values_test {

using tarvo::test::ScratchDir;

std::string Form(const ByteStream& stream)
{
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    return bytes;
}

std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// Returns the bytes behind the type and key, which is what the layout checks compare. A missing
// key gives a marker text, so a comparison fails with a readable message instead of reading
// through a null record.
std::string Value(const ByteStream& s, std::string_view key)
{
    const ByteStreamBuffer* r = s.GetRecord(key);
    return r ? std::string(r->GetValue(), r->GetValueSize()) : std::string("<missing>");
}

// A stream holding one record of every type an adder writes.
ByteStream EveryType()
{
    ByteStream nested(false);
    nested.AddInt32("inner", -3);
    ByteStream s(false);
    s.AddBool("bool", true);
    s.AddChar("char", 'z');
    // The integers sit at the ends of their ranges, so a getter that mixed up width or sign would
    // return a different number: 255 read as a signed byte would be -1.
    s.AddInt8("i8", -128);
    s.AddUInt8("u8", 255);
    s.AddInt16("i16", -32768);
    s.AddUInt16("u16", 65535);
    s.AddInt32("i32", std::numeric_limits<int32_t>::min());
    s.AddUInt32("u32", 4294967295u);
    s.AddInt64("i64", std::numeric_limits<int64_t>::min());
    s.AddUInt64("u64", std::numeric_limits<uint64_t>::max());
    s.AddFloat("f", -0.5f);
    s.AddDouble("d", 1e300);
    s.AddString("s", std::string("a\0b", 3));
    s.AddBuffer("buf", "raw", 3);
    s.AddStream("nested", nested);
    s.AddInt8Vector("vi8", {-1, 2});
    s.AddUInt8Vector("vu8", {200});
    s.AddInt16Vector("vi16", {-300});
    s.AddUInt16Vector("vu16", {60000});
    s.AddInt32Vector("vi32", {1, -2, 3});
    s.AddUInt32Vector("vu32", {4000000000u});
    s.AddInt64Vector("vi64", {-5000000000});
    s.AddUInt64Vector("vu64", {~0ull});
    s.AddFloatVector("vf", {1.5f});
    s.AddDoubleVector("vd", {-2.25});
    s.AddStringVector("vs", {"ab", "", "c"});
    std::vector<ByteStream> list;
    list.push_back(nested.GetCopy());
    list.push_back(ByteStream(false));
    s.AddStreamVector("vstream", list);
    const char* parts[] = {"xy", "", "z"};
    // Two parallel lists give address and length at the same index. The middle part has length 0,
    // which puts an empty element between two full ones.
    s.AddBufferVector("vbuf", {parts[0], parts[1], parts[2]}, {2, 0, 1});
    // The empty row comes last here, in the middle for ri16 and first for ri32, so a reader that
    // skips empty rows is caught in each place.
    s.AddInt8Vector2D("ri8", {{-1}, {}});
    s.AddUInt8Vector2D("ru8", {{1, 2}});
    s.AddInt16Vector2D("ri16", {{1, -2}, {}, {3}});
    s.AddUInt16Vector2D("ru16", {{7}});
    s.AddInt32Vector2D("ri32", {{}, {-9}});
    s.AddUInt32Vector2D("ru32", {{9}});
    s.AddInt64Vector2D("ri64", {{-1, 1}});
    s.AddUInt64Vector2D("ru64", {{1}, {2}});
    s.AddFloatVector2D("rf", {{0.5f}});
    s.AddDoubleVector2D("rd", {{1.0, 2.0}, {3.0}});
    s.AddStringVector2D("rs", {{"ab", ""}, {"c"}});
    return s;
}

// Reads every record of EveryType() back through its getter.
void ExpectEveryType(const ByteStream& s, const std::string& where)
{
    // Adds the form under test to each failure message, since the same checks run for the built
    // stream and for every way of loading it. A failed ASSERT below leaves only this function; the
    // calling test goes on.
    SCOPED_TRACE(where);
    bool b = false;
    char c = 0;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string text;
    ASSERT_TRUE(s.GetBool("bool", b) && b);
    ASSERT_TRUE(s.GetChar("char", c));
    EXPECT_EQ(c, 'z');
    ASSERT_TRUE(s.GetInt8("i8", i8) && s.GetUInt8("u8", u8) && s.GetInt16("i16", i16) && s.GetUInt16("u16", u16));
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(u8, 255);
    EXPECT_EQ(i16, -32768);
    EXPECT_EQ(u16, 65535);
    ASSERT_TRUE(s.GetInt32("i32", i32) && s.GetUInt32("u32", u32) && s.GetInt64("i64", i64) && s.GetUInt64("u64", u64));
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u32, 4294967295u);
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    ASSERT_TRUE(s.GetFloat("f", f) && s.GetDouble("d", d));
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(d, 1e300);
    ASSERT_TRUE(s.GetString("s", text));
    EXPECT_EQ(text, std::string("a\0b", 3));
    AppCore::CharBuffer buffer;
    ASSERT_TRUE(s.GetBuffer("buf", buffer));
    EXPECT_EQ(std::string(buffer.data, buffer.size), "raw");
    ByteStream nested(false);
    ASSERT_TRUE(s.GetStream("nested", nested));
    ASSERT_TRUE(nested.GetInt32("inner", i32));
    EXPECT_EQ(i32, -3);

    std::vector<int8_t> vi8;
    std::vector<uint8_t> vu8;
    std::vector<int16_t> vi16;
    std::vector<uint16_t> vu16;
    std::vector<int32_t> vi32;
    std::vector<uint32_t> vu32;
    std::vector<int64_t> vi64;
    std::vector<uint64_t> vu64;
    std::vector<float> vf;
    std::vector<double> vd;
    std::vector<std::string> vs;
    ASSERT_TRUE(s.GetInt8Vector("vi8", vi8) && s.GetUInt8Vector("vu8", vu8) && s.GetInt16Vector("vi16", vi16) &&
                s.GetUInt16Vector("vu16", vu16) && s.GetInt32Vector("vi32", vi32) &&
                s.GetUInt32Vector("vu32", vu32) && s.GetInt64Vector("vi64", vi64) &&
                s.GetUInt64Vector("vu64", vu64) && s.GetFloatVector("vf", vf) && s.GetDoubleVector("vd", vd) &&
                s.GetStringVector("vs", vs));
    EXPECT_EQ(vi8, (std::vector<int8_t> {-1, 2}));
    EXPECT_EQ(vu8, (std::vector<uint8_t> {200}));
    EXPECT_EQ(vi16, (std::vector<int16_t> {-300}));
    EXPECT_EQ(vu16, (std::vector<uint16_t> {60000}));
    EXPECT_EQ(vi32, (std::vector<int32_t> {1, -2, 3}));
    EXPECT_EQ(vu32, (std::vector<uint32_t> {4000000000u}));
    EXPECT_EQ(vi64, (std::vector<int64_t> {-5000000000}));
    EXPECT_EQ(vu64, (std::vector<uint64_t> {~0ull}));
    EXPECT_EQ(vf, (std::vector<float> {1.5f}));
    EXPECT_EQ(vd, (std::vector<double> {-2.25}));
    EXPECT_EQ(vs, (std::vector<std::string> {"ab", "", "c"}));
    std::vector<ByteStream> list;
    ASSERT_TRUE(s.GetStreamVector("vstream", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].GetInt32("inner", i32));
    EXPECT_EQ(list[1].GetRecordCount(), 0u);
    std::vector<AppCore::CharBuffer> parts;
    ASSERT_TRUE(s.GetBufferVector("vbuf", parts));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(std::string(parts[0].data, parts[0].size), "xy");
    EXPECT_EQ(parts[1].size, 0u);
    EXPECT_EQ(std::string(parts[2].data, parts[2].size), "z");

    ByteStream::Rows<int8_t> ri8;
    ByteStream::Rows<uint8_t> ru8;
    ByteStream::Rows<int16_t> ri16;
    ByteStream::Rows<uint16_t> ru16;
    ByteStream::Rows<int32_t> ri32;
    ByteStream::Rows<uint32_t> ru32;
    ByteStream::Rows<int64_t> ri64;
    ByteStream::Rows<uint64_t> ru64;
    ByteStream::Rows<float> rf;
    ByteStream::Rows<double> rd;
    ByteStream::Rows<std::string> rs;
    ASSERT_TRUE(s.GetInt8Vector2D("ri8", ri8) && s.GetUInt8Vector2D("ru8", ru8) &&
                s.GetInt16Vector2D("ri16", ri16) && s.GetUInt16Vector2D("ru16", ru16) &&
                s.GetInt32Vector2D("ri32", ri32) && s.GetUInt32Vector2D("ru32", ru32) &&
                s.GetInt64Vector2D("ri64", ri64) && s.GetUInt64Vector2D("ru64", ru64) &&
                s.GetFloatVector2D("rf", rf) && s.GetDoubleVector2D("rd", rd) && s.GetStringVector2D("rs", rs));
    EXPECT_EQ(ri8, (ByteStream::Rows<int8_t> {{-1}, {}}));
    EXPECT_EQ(ru8, (ByteStream::Rows<uint8_t> {{1, 2}}));
    EXPECT_EQ(ri16, (ByteStream::Rows<int16_t> {{1, -2}, {}, {3}}));
    EXPECT_EQ(ru16, (ByteStream::Rows<uint16_t> {{7}}));
    EXPECT_EQ(ri32, (ByteStream::Rows<int32_t> {{}, {-9}}));
    EXPECT_EQ(ru32, (ByteStream::Rows<uint32_t> {{9}}));
    EXPECT_EQ(ri64, (ByteStream::Rows<int64_t> {{-1, 1}}));
    EXPECT_EQ(ru64, (ByteStream::Rows<uint64_t> {{1}, {2}}));
    EXPECT_EQ(rf, (ByteStream::Rows<float> {{0.5f}}));
    EXPECT_EQ(rd, (ByteStream::Rows<double> {{1.0, 2.0}, {3.0}}));
    EXPECT_EQ(rs, (ByteStream::Rows<std::string> {{"ab", ""}, {"c"}}));
}

TEST(ByteStreamValues, EveryTypeRoundTripsThroughEveryForm)
{
    ByteStream s = EveryType();
    ExpectEveryType(s, "built");
    std::string form = Form(s);
    for (bool view : {false, true}) {
        ByteStream loaded(view);
        // A view keeps pointing into the bytes it was given, so form has to stay alive and
        // unchanged for as long as loaded is read.
        ASSERT_TRUE(loaded.LoadStream(form.data(), form.size()));
        ExpectEveryType(loaded, view ? "view load" : "owning load");
    }
    auto dir = ScratchDir("every");
    std::string plain = (dir / "plain.str").string(), packed = (dir / "packed.str").string();
    ASSERT_TRUE(s.Save(plain));
    ASSERT_TRUE(s.SaveCompressed(packed));
    for (bool view : {false, true}) {
        ByteStream a(view), b(view);
        ASSERT_TRUE(a.Read(plain));
        ASSERT_TRUE(b.ReadCompressed(packed));
        ExpectEveryType(a, "read");
        ExpectEveryType(b, "read compressed");
        // Written out again, a stream read from either file must give the original bytes, so
        // neither compression nor reading as a view may change the order, types or values of the
        // records.
        EXPECT_EQ(Form(a), form);
        EXPECT_EQ(Form(b), form);
    }
}

TEST(ByteStreamValues, ScalarLayouts)
{
    ByteStream s = EveryType();
    // Expected bytes are little-endian: -32768 is 0x8000 and is stored as 00 80, and -0.5f is
    // 0xBF000000, stored as 00 00 00 BF. Values with a zero byte need the explicit length, or the
    // literal would be cut there.
    struct Case {
        const char* key;
        ByteStreamDataType type;
        std::string value;
    } cases[] = {
        {"bool", dt_uint8, "\x01"},
        {"char", dt_int8, "z"},
        {"i16", dt_int16, std::string("\x00\x80", 2)},
        {"u32", dt_uint32, "\xFF\xFF\xFF\xFF"},
        {"i64", dt_int64, std::string("\0\0\0\0\0\0\0\x80", 8)},
        {"f", dt_float, std::string("\0\0\0\xBF", 4)},
        {"s", dt_string, std::string("a\0b", 3)},
        {"buf", dt_buffer, "raw"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.GetRecord(c.key)->GetType(), c.type) << c.key;
        EXPECT_EQ(Value(s, c.key), c.value) << c.key;
    }
}

TEST(ByteStreamValues, GettersNeverConvertBetweenTypes)
{
    ByteStream s(false);
    s.AddInt64("wide", 5);
    s.AddInt32("signed", -1);
    s.AddDoubleVector("doubles", {1.0});
    s.AddInt32Vector2D("rows", {{1}});
    s.AddString("text", "5");
    // The outputs start with values that the records do not hold. A getter that refuses must leave
    // its output as it was, and these would reveal a write.
    int32_t i32 = 42;
    uint32_t u32 = 42;
    int64_t i64 = 0;
    std::vector<float> floats {9};
    ByteStream::Rows<uint32_t> rows {{9}};
    std::string text = "keep";
    // The value 5 would fit an int32, but the getter wants the record's exact type, so both width
    // and sign must match. A missing key is answered the same way, with false.
    EXPECT_FALSE(s.GetInt32("wide", i32));
    EXPECT_FALSE(s.GetUInt32("signed", u32));
    EXPECT_FALSE(s.GetFloatVector("doubles", floats));
    EXPECT_FALSE(s.GetUInt32Vector2D("rows", rows));
    EXPECT_FALSE(s.GetString("wide", text));
    EXPECT_FALSE(s.GetInt32("text", i32));
    EXPECT_FALSE(s.GetInt32("missing", i32));
    EXPECT_FALSE(s.GetUInt32Vector2D("missing", rows));
    EXPECT_EQ(i32, 42);
    EXPECT_EQ(u32, 42u);
    EXPECT_EQ(floats, std::vector<float> {9});
    EXPECT_EQ(rows, ByteStream::Rows<uint32_t> {{9}});
    EXPECT_EQ(text, "keep");
    ASSERT_TRUE(s.GetInt64("wide", i64));
    EXPECT_EQ(i64, 5);
}

TEST(ByteStreamValues, BoolAndCharShareTheByteTypes)
{
    ByteStream s(false);
    s.AddUInt8("u", 7);
    s.AddBool("b", true);
    s.AddInt8("i", -5);
    s.AddChar("c", 'Q');
    bool b = false;
    uint8_t u = 0;
    char c = 0;
    int8_t i = 0;
    // A bool is stored as dt_uint8 and a char as dt_int8, so the getters of each pair read each
    // other's records. The 7 reads as true, while AddBool itself stores a 1.
    ASSERT_TRUE(s.GetBool("u", b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(s.GetUInt8("b", u));
    EXPECT_EQ(u, 1);
    ASSERT_TRUE(s.GetChar("i", c));
    // The cast makes the comparison hold whether char is signed or unsigned on the platform.
    EXPECT_EQ(c, static_cast<char>(-5));
    ASSERT_TRUE(s.GetInt8("c", i));
    EXPECT_EQ(i, 'Q');
}

TEST(ByteStreamValues, EmptyValues)
{
    ByteStream s(false);
    s.AddString("s", "");
    s.AddBuffer("b", AppCore::CharBuffer());
    s.AddStream("n", ByteStream(false));
    std::string text = "x";
    ASSERT_TRUE(s.GetString("s", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(s.GetRecordValueSize("s"), 0u);

    EXPECT_TRUE(s.HasRecord("b"));
    AppCore::CharBuffer buffer(3);
    // Refused although the record exists, and the caller's 3-byte buffer stays. GetBufferPtr, in
    // contrast, does write its length, turning 99 into 0, so a caller can tell by the length as
    // well as by the null pointer.
    EXPECT_FALSE(s.GetBuffer("b", buffer));
    EXPECT_EQ(buffer.size, 3u);
    uint64_t length = 99;
    EXPECT_EQ(s.GetBufferPtr("b", length), nullptr);
    EXPECT_EQ(length, 0u);

    // An empty stream still has a count and one end position, 16 bytes, which is why GetStream can
    // succeed here and replace the record that target held.
    EXPECT_EQ(Value(s, "n"), U64(0) + U64(16));
    ByteStream target(false);
    target.AddInt8("old", 1);
    ASSERT_TRUE(s.GetStream("n", target));
    EXPECT_EQ(target.GetRecordCount(), 0u);
}

TEST(ByteStreamValues, ScalarOfTheWrongWidthFromForeignBytes)
{
    ByteStream s(false);
    // This constructor takes the size as given, even 3 for a four-byte type, and AddRecord stores
    // it. The mismatch shows up in the getter, which fails and leaves v alone.
    ByteStreamBuffer shortInt("k", dt_int32, 3);
    s.AddRecord(shortInt);
    int32_t v = 11;
    EXPECT_FALSE(s.GetInt32("k", v));
    EXPECT_EQ(v, 11);
}

TEST(ByteStreamValues, NestedStreamsFromBuffers)
{
    ByteStream inner(false);
    inner.AddInt16("q", 12);
    std::string form = Form(inner);
    ByteStream s(false);
    // Stored as dt_buffer, not dt_stream: GetStream accepts both, provided the bytes form a
    // stream.
    s.AddBuffer("valid", form.data(), form.size());
    s.AddBuffer("junk", "not a stream at all", 19);
    for (bool view : {false, true}) {
        ByteStream target(view);
        ASSERT_TRUE(s.GetStream("valid", target));
        int16_t q = 0;
        ASSERT_TRUE(target.GetInt16("q", q));
        EXPECT_EQ(q, 12);
        // The failed read must leave target with the record from the good one, so the old content
        // may not be dropped until the new bytes have proved usable.
        EXPECT_FALSE(s.GetStream("junk", target));
        EXPECT_TRUE(target.HasRecord("q"));
    }
}

TEST(ByteStreamValues, AStreamNestedInItselfHoldsItsEarlierForm)
{
    ByteStream owning(false), inPlace(false);
    ASSERT_TRUE(inPlace.PreAllocate({}, ""));
    for (ByteStream* s : {&owning, &inPlace}) {
        s->AddInt32("a", 1);
        std::string before = Form(*s);
        // Source and destination are the same object, so its form has to be complete before the
        // new record changes it. With a alone the form is 38 bytes; after this call it is 32 + 14
        // + 51 = 97.
        s->AddStream("self", *s);
        s->AddStream("self", *s); // replacing: the value is the form holding the first copy
        // Unwrapping twice undoes the two adds: first is the 97-byte form with one copy inside,
        // second the original 38 bytes without a self record.
        ByteStream first(false), second(false);
        ASSERT_TRUE(s->GetStream("self", first));
        ASSERT_TRUE(first.GetStream("self", second));
        EXPECT_EQ(Form(second), before);
        EXPECT_FALSE(second.HasRecord("self"));
    }
}

TEST(ByteStreamValues, NestedViewStreamsPointIntoTheOuterStream)
{
    ByteStream s = EveryType();
    std::string form = Form(s);
    ByteStream outer(true);
    ASSERT_TRUE(outer.LoadStream(form.data(), form.size()));
    std::vector<ByteStream> views, copies;
    ASSERT_TRUE(outer.GetStreamVector("vstream", views));
    ASSERT_TRUE(s.GetStreamVector("vstream", copies));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_TRUE(views[0].IsView());
    EXPECT_FALSE(copies[0].IsView());
    const char* begin = form.data();
    // An address inside form proves that the nested view was not copied, so it is usable only
    // while form is neither changed nor destroyed.
    const char* inner = views[0].GetRecord("inner")->GetData();
    EXPECT_TRUE(inner > begin && inner < begin + form.size());
    s.ClearAll();
    int32_t v = 0;
    ASSERT_TRUE(copies[0].GetInt32("inner", v)); // independent of its source
    EXPECT_EQ(v, -3);
}

// ---------------------------------------------------------------- vectors

TEST(ByteStreamVectors, Layouts)
{
    ByteStream s(false);
    s.AddInt32Vector("empty", {});
    s.AddStringVector("emptyText", {});
    s.AddStringVector("text", {"ab", "", "c"});
    s.AddUInt16Vector("u16", {1, 0x0203});
    s.AddBufferVector("bufs", {"xy", nullptr}, {2, 0});
    // A vector of numbers is a count and the elements, so an empty one is 8 bytes. A text vector
    // has one offset more than it has texts, which leaves a single 0 after the count even when it
    // is empty.
    EXPECT_EQ(Value(s, "empty"), U64(0));
    EXPECT_EQ(Value(s, "emptyText"), U64(0) + U64(0));
    // Offsets count from the start of the joined text: ab runs from 0 to 2, the empty text from 2
    // to 2, c from 2 to 3. That makes 8 + 4 x 8 + 3 = 43 bytes.
    EXPECT_EQ(Value(s, "text"), U64(3) + U64(0) + U64(2) + U64(2) + U64(3) + "abc");
    EXPECT_EQ(Value(s, "text").size(), 43u);
    EXPECT_EQ(Value(s, "u16"), U64(2) + std::string("\x01\x00\x03\x02", 4));
    EXPECT_EQ(Value(s, "bufs"), U64(2) + U64(0) + U64(2) + U64(2) + "xy");
    std::vector<int32_t> out {5};
    ASSERT_TRUE(s.GetInt32Vector("empty", out));
    EXPECT_TRUE(out.empty());
}

TEST(ByteStreamVectors, ElementAccessors)
{
    ByteStream s(false);
    s.AddStringVector("text", {"ab", "", "c"});
    s.AddInt16Vector("i16", {5, -6, 7});
    // This type code counts as a vector, but the accessors hand out none of its elements: they
    // answer null and 0 for index 0 below.
    ByteStreamBuffer reserved("vec2", dt_vec2_vector, 8);
    s.AddRecord(reserved);
    s.AddInt32Vector2D("rows", {{1, 2}, {}, {3, 4, 5}});
    s.AddStringVector2D("textRows", {{"a", "bc"}, {}, {"def"}});

    const ByteStreamBuffer* text = s.GetRecord("text");
    EXPECT_TRUE(text->IsVectorType());
    // Without an index this is the element count; with one it is that element's size in bytes, so
    // 2 for ab and 2 again for an int16.
    EXPECT_EQ(text->GetVectorSize(), 3u);
    EXPECT_EQ(text->GetVectorSize(0), 2u);
    EXPECT_EQ(text->GetVectorSize(1), 0u);
    ASSERT_NE(text->GetVectorElem(2), nullptr);
    EXPECT_EQ(*text->GetVectorElem(2), 'c');
    EXPECT_EQ(text->GetVectorElem(3), nullptr);

    const ByteStreamBuffer* i16 = s.GetRecord("i16");
    EXPECT_EQ(i16->GetVectorSize(1), 2u);
    int16_t e;
    // Copied out rather than read through a cast pointer, because the type byte, key length and
    // key ahead of a value give it no particular alignment.
    std::memcpy(&e, i16->GetVectorElem(1), 2);
    EXPECT_EQ(e, -6);
    EXPECT_EQ(i16->GetVectorElemCount(), 3u);

    const ByteStreamBuffer* vec2 = s.GetRecord("vec2");
    EXPECT_TRUE(vec2->IsVectorType());
    EXPECT_EQ(vec2->GetVectorElem(0), nullptr);
    EXPECT_EQ(vec2->GetVectorSize(0), 0u);

    const ByteStreamBuffer* rows = s.GetRecord("rows");
    EXPECT_TRUE(rows->IsVector2DType());
    EXPECT_FALSE(rows->IsVectorType());
    EXPECT_EQ(rows->GetVectorSize(), 3u);
    EXPECT_EQ(rows->GetVectorElemCount(), 5u);
    EXPECT_EQ(rows->GetVectorSize(1), 0u);
    // For rows, one index yields the row's element count and two yield a byte size, so 3 here and
    // 4 for a single int32 on the next line.
    EXPECT_EQ(rows->GetVectorSize(2), 3u);
    EXPECT_EQ(rows->GetVectorSize(2, 2), 4u);
    EXPECT_EQ(rows->GetVectorSize(1, 0), 0u);
    int32_t last;
    ASSERT_NE(rows->GetVectorElem(2, 2), nullptr);
    std::memcpy(&last, rows->GetVectorElem(2, 2), 4);
    EXPECT_EQ(last, 5);
    // GetData is the start of the record and GetSize covers type and key too, so the last element
    // must end exactly where the record does.
    EXPECT_EQ(rows->GetVectorElem(2, 2) + 4, rows->GetData() + rows->GetSize());
    // An empty row has no element 0 and gives null; a row index alone means the row's first
    // element.
    EXPECT_EQ(rows->GetVectorElem(1, 0), nullptr);
    EXPECT_EQ(rows->GetVectorElem(2), rows->GetVectorElem(2, 0));
    EXPECT_EQ(rows->GetVectorElem(3, 0), nullptr);

    const ByteStreamBuffer* textRows = s.GetRecord("textRows");
    EXPECT_EQ(textRows->GetVectorSize(0, 1), 2u);
    // Texts lie joined without terminators, so an element has to be read with its size; from the
    // address alone bc would run on into def.
    EXPECT_EQ(std::string(textRows->GetVectorElem(2, 0), textRows->GetVectorSize(2, 0)), "def");
    EXPECT_EQ(std::string(textRows->GetVectorElem(0, 1), 2), "bc");
}

// A plain record of seven 32-bit fields, as the thumbnail dictionary stores.
struct SevenFieldRecord {
    // Seven four-byte fields need no padding, so the struct is 28 bytes and its memory can be
    // stored as it is. The defaults of -1 make an untouched record recognisable.
    int32_t sheet = -1, x = -1, y = -1, width = -1, height = -1, centerX = -1, centerY = -1;
};

TEST(ByteStreamVectors, BufferAndStructVectors)
{
    ByteStream s(false);
    // Three addresses but two lengths: the call adds nothing, not even the pairs that match.
    s.AddBufferVector("bad", {"a", "b", "c"}, {1, 1});
    EXPECT_FALSE(s.HasRecord("bad"));

    std::vector<SevenFieldRecord> thumbs(2);
    thumbs[1] = {3, 10, 20, 64, 48, 32, 24};
    s.AddStructVector("ImgData", thumbs);
    // Each struct becomes one element of a buffer vector, so it is read back with the buffer
    // getter and copied out by size. The stored bytes follow the struct's memory layout, so
    // reordering or resizing its fields changes what older data means.
    EXPECT_EQ(s.GetRecord("ImgData")->GetType(), dt_buffer_vector);
    std::vector<const char*> addresses;
    std::vector<uint64_t> lengths;
    ASSERT_TRUE(s.GetBufferVector("ImgData", addresses, lengths));
    ASSERT_EQ(lengths, (std::vector<uint64_t> {28, 28}));
    SevenFieldRecord back;
    std::memcpy(&back, addresses[1], 28);
    EXPECT_EQ(back.sheet, 3);
    EXPECT_EQ(back.height, 48);
    EXPECT_EQ(back.centerY, 24);
    std::memcpy(&back, addresses[0], 28);
    EXPECT_EQ(back.x, -1);
    int32_t firstField;
    std::memcpy(&firstField, addresses[1], 4);
    EXPECT_EQ(firstField, 3); // raw little-endian fields in declaration order

    s.AddBufferVector("gaps", {"xy", nullptr, "z"}, {2, 0, 1});
    ASSERT_TRUE(s.GetBufferVector("gaps", addresses, lengths));
    // A zero length gives a null address, not one between its neighbours, so callers must look at
    // the length before using it. The two-element outputs of the earlier read are replaced.
    EXPECT_EQ(addresses[1], nullptr);
    EXPECT_EQ(lengths[1], 0u);
    EXPECT_EQ(std::string(addresses[2], 1), "z");
}

// ---------------------------------------------------------------- two-dimensional vectors

TEST(ByteStreamVectors2D, DocumentedLayouts)
{
    ByteStream s(false);
    s.AddInt16Vector2D("r", {{1, -2}, {}, {3}});
    s.AddStringVector2D("t", {{"ab", ""}, {"c"}});
    s.AddDoubleVector2D("none", {});
    s.AddStringVector2D("noText", {});
    // Row count 3, then the row lengths 2, 0 and 1, then all elements in one run: 8 + 24 + 6 = 38
    // bytes. In two bytes -2 is FE FF.
    std::string int16 = U64(3) + U64(2) + U64(0) + U64(1) + std::string("\x01\x00\xFE\xFF\x03\x00", 6);
    EXPECT_EQ(Value(s, "r"), int16);
    EXPECT_EQ(int16.size(), 38u);
    EXPECT_EQ(s.GetRecord("r")->GetSize(), 48u);
    // Between the row lengths and the text come offsets that run on across the rows: 3 texts need
    // 4 of them. The sum is 8 + 2 x 8 + 4 x 8 + 3 = 59.
    std::string text = U64(2) + U64(2) + U64(1) + U64(0) + U64(2) + U64(2) + U64(3) + "abc";
    EXPECT_EQ(Value(s, "t"), text);
    EXPECT_EQ(text.size(), 59u);
    EXPECT_EQ(Value(s, "none"), U64(0));
    EXPECT_EQ(Value(s, "noText"), U64(0) + U64(0));
    ByteStream::Rows<double> rows {{1}, {2}};
    ASSERT_TRUE(s.GetDoubleVector2D("none", rows));
    EXPECT_TRUE(rows.empty());
}

TEST(ByteStreamVectors2D, RowsAndTextsComeBackUnchanged)
{
    std::string zeros("a\0b", 3);
    // Quotes, commas, newlines and zero bytes are plain content, since offsets alone separate the
    // texts. The first row is empty and the third holds one empty text; the two must stay
    // distinct.
    ByteStream::Rows<std::string> texts {{}, {zeros, "\"quoted\", with\ncommas"}, {""}, {std::string(300, 'x')}};
    ByteStream::Rows<uint64_t> wide {{}, {1}, std::vector<uint64_t>(1000, 7), {}, {~0ull, 0}};
    ByteStream s(false);
    s.AddStringVector2D("t", texts);
    s.AddUInt64Vector2D("w", wide);
    // Outputs with rows of their own are wholly replaced.
    ByteStream::Rows<std::string> gotTexts(9, {"junk"});
    ByteStream::Rows<uint64_t> gotWide {{5, 5, 5}};
    ASSERT_TRUE(s.GetStringVector2D("t", gotTexts));
    ASSERT_TRUE(s.GetUInt64Vector2D("w", gotWide));
    EXPECT_EQ(gotTexts, texts);
    EXPECT_EQ(gotWide, wide);

    // Adding again under the key replaces the value in place, type included.
    s.AddInt8("after", 1);
    s.AddInt8Vector2D("t", {{1}});
    EXPECT_EQ(s.GetRecordIndex("t"), 0);
    EXPECT_EQ(s.GetRecord("t")->GetType(), dt_int8_vector2D);
}

TEST(ByteStreamVectors2D, ValuesThatPromiseMoreAreRefusedWithAnEmptyOutput)
{
    // Each value has the right type but ends early: 5 rows with a single length given, 4 int16
    // elements needing 8 bytes where 6 are present, and 5 bytes where the count alone needs 8.
    struct Case {
        const char* name;
        std::string value;
    } cases[] = {
        {"rows past the value", U64(5) + U64(1)},
        {"elements past the value", U64(1) + U64(4) + std::string(6, '\1')},
        {"no row count", std::string(5, '\0')},
    };
    for (const auto& c : cases) {
        ByteStream s(false);
        ByteStreamBuffer record("k", dt_int16_vector2D, c.value.size());
        record.SetValue(c.value.data());
        s.AddRecord(record);
        ByteStream::Rows<int16_t> rows {{1}};
        EXPECT_FALSE(s.GetInt16Vector2D("k", rows)) << c.name;
        // Unlike a type mismatch, which leaves the output alone, a value of the right type that
        // proves too short empties it.
        EXPECT_TRUE(rows.empty()) << c.name;
        // The text form prints no row of the broken value and looks like that of a vector with no
        // rows; a record without contents gives {} instead.
        EXPECT_EQ(s.GetRecord("k")->Vector2DValueToString<int16_t>(0), "{ \n}") << c.name;
    }
}

TEST(ByteStreamVectors2D, TextForm)
{
    ByteStream s(false);
    s.AddInt16Vector2D("r", {{1, -2}, {}, {3}});
    s.AddInt8Vector2D("i8", {{-1}});
    s.AddUInt8Vector2D("u8", {{200}});
    s.AddFloatVector2D("f", {{0.5f}});
    s.AddInt64Vector2D("i64", {{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}});
    s.AddUInt64Vector2D("u64", {{~0ull}});
    s.AddStringVector2D("t", {{"a\"b", ""}});
    s.AddDoubleVector2D("none", {});
    // The argument indents the outer braces, and rows sit 4 further in: with 1, the braces follow
    // one space and the row five. The opening line ends in a space whether or not rows follow.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {s.GetRecord("r")->Vector2DValueToString<int16_t>(0), "{ \n    { 1, -2 }\n    {  }\n    { 3 }\n}"},
        {s.GetRecord("none")->Vector2DValueToString<double>(2), "  { \n  }"},
        {s.GetRecord("i8")->Vector2DValueToString<int8_t>(0), "{ \n    { -1 }\n}"},
        {s.GetRecord("u8")->Vector2DValueToString<uint8_t>(0), "{ \n    { 200 }\n}"},
        {s.GetRecord("f")->Vector2DValueToString<float>(1), " { \n     { 0.500000 }\n }"},
        {s.GetRecord("i64")->Vector2DValueToString<int64_t>(0),
         "{ \n    { -9223372036854775808, 9223372036854775807 }\n}"},
        {s.GetRecord("u64")->Vector2DValueToString<uint64_t>(0), "{ \n    { 18446744073709551615 }\n}"},
        {s.GetRecord("t")->Vector2DValueToString<std::string>(0), "{ \n    { \"a\"b\", \"\" }\n}"},
        {ByteStreamBuffer(false).Vector2DValueToString<int16_t>(0), "{}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

} // namespace
