// Byte streams laid out ahead of time in a buffer, a file or caller memory,
// and edited in place.
#include "data/values/ByteStream.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;

// GetStream takes a bare pointer, so the string must already hold GetStreamSize bytes. They are
// the whole stream: a record count, the start position of each record, one end position, then the
// records.
std::string Form(const ByteStream& stream)
{
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    return bytes;
}

// Copies the eight bytes as they lie in memory, so the expected forms carry the host's byte order;
// on a little-endian machine U64(2) is a 2 followed by seven zero bytes.
std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// Key A comes twice with B between, so the tests can see that the last entry decides the type
// while the first decides the place. A scalar's own width replaces the given length: dt_double
// takes 8 bytes though its entry says 0.
const ByteStream::PreAllocateList kExampleList = {
    {"A", dt_int32, 100}, {"B", dt_buffer, 10}, {"A", dt_double, 0}};

TEST(ByteStreamPreAllocate, DetailsOfARepeatedKey)
{
    // The stale entry must be gone afterwards, so the call has to replace its outputs rather than
    // append to them.
    std::vector<std::string> keys {"stale"};
    std::vector<ByteStreamDataType> types;
    std::vector<uint64_t> lengths, positions;
    EXPECT_EQ(ByteStream::GetPreAllocateDetails(kExampleList, keys, types, lengths, positions), 70u);
    EXPECT_EQ(keys, (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(types, (std::vector<ByteStreamDataType> {dt_double, dt_buffer}));
    // These are whole record lengths, not value lengths: 1 type byte, 8 for the key length, 1 key
    // byte and the value, so 10 + 8 = 18 for A and 10 + 10 = 20 for B.
    EXPECT_EQ(lengths, (std::vector<uint64_t> {18, 20}));
    // One position more than there are keys. The header takes 8 bytes for the count and 3 x 8 for
    // the positions, so A starts at 32, B at 32 + 18 = 50, and the last position, 70, is the end
    // of the stream.
    EXPECT_EQ(positions, (std::vector<uint64_t> {32, 50, 70}));
    EXPECT_EQ(ByteStream::GetPreAllocateSize(kExampleList), 70u);
}

TEST(ByteStreamPreAllocate, UnusableEntriesAreSkipped)
{
    // Each entry fails for one reason: an empty key, dt_none or dt_last as the type, or a zero
    // length for a type with no width of its own. What remains is a count of 0 and one end
    // position, 16 bytes.
    ByteStream::PreAllocateList list = {
        {"", dt_int32, 4}, {"n", dt_none, 4}, {"l", dt_last, 4}, {"z", dt_buffer, 0}, {"s", dt_string, 0}};
    EXPECT_EQ(ByteStream::GetPreAllocateSize(list), 16u);
    ByteStream s(false);
    ASSERT_TRUE(s.PreAllocate(list, ""));
    EXPECT_EQ(Form(s), U64(0) + U64(16));
}

TEST(ByteStreamPreAllocate, BufferLayoutIsTheFinishedFormWithZeroValues)
{
    ByteStream s(false);
    ASSERT_TRUE(s.PreAllocate(kExampleList, ""));
    EXPECT_EQ(s.GetMode(), StreamMode::InPlaceBuffer);
    std::string expected = U64(2) + U64(32) + U64(50) + U64(70) + std::string(1, char(dt_double)) + U64(1) + "A" +
                           std::string(8, '\0') + std::string(1, char(dt_buffer)) + U64(1) + "B" +
                           std::string(10, '\0');
    EXPECT_EQ(Form(s), expected);
    double d = 1;
    ASSERT_TRUE(s.GetDouble("A", d));
    EXPECT_EQ(d, 0.0);

    // Filling the pre-sized records changes no layout.
    s.AddDouble("A", 3.5);
    char* buffer = s.AddBuffer("B", 10);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, "0123456789", 10);
    EXPECT_EQ(s.GetStreamSize(), 70u);
    ByteStream back(false);
    std::string form = Form(s);
    ASSERT_TRUE(back.LoadStream(form.data(), form.size()));
    ASSERT_TRUE(back.GetDouble("A", d));
    EXPECT_EQ(d, 3.5);
    uint64_t length = 0;
    EXPECT_EQ(std::string(back.GetBufferPtr("B", length), 10), "0123456789");
}

TEST(ByteStreamPreAllocate, FileLayout)
{
    auto dir = ScratchDir("prealloc");
    std::string path = (dir / "p.str").string();
    {
        // The inner block ends this stream before the file is read and before a second stream lays
        // out the same path anew.
        ByteStream s(false);
        ASSERT_TRUE(s.PreAllocate({}, path));
        EXPECT_EQ(s.GetMode(), StreamMode::InPlaceFile);
    }
    EXPECT_EQ(ReadFile(path), U64(0) + U64(16));

    ByteStream s(false);
    ASSERT_TRUE(s.PreAllocate(kExampleList, path));
    s.AddDouble("A", -1.25);
    std::string before = ReadFile(path);
    ASSERT_EQ(before.size(), 70u);
    // A scalar of its own width rewrites exactly its value bytes.
    s.AddDouble("A", 8.0);
    std::string after = ReadFile(path);
    ASSERT_EQ(after.size(), 70u);
    // A's record starts at 32 and its value follows 1 + 8 + 1 bytes later, so bytes 42 to 49 hold
    // the double. The file is compared while the stream is still open.
    EXPECT_EQ(after.substr(0, 42), before.substr(0, 42));
    EXPECT_EQ(after.substr(50), before.substr(50));
    EXPECT_NE(after.substr(42, 8), before.substr(42, 8));
}

TEST(ByteStreamPreAllocate, CallerMemory)
{
    uint64_t need = ByteStream::GetPreAllocateSize(kExampleList);
    // The 8 extra bytes are a guard: a write past the 70 laid out would change their 0xAB pattern.
    std::string memory(need + 8, '\xAB');
    ByteStream s(false);
    s.AddInt8("old", 1);
    // One byte too few is refused before anything is touched: the memory keeps its pattern and the
    // stream keeps its earlier record.
    EXPECT_FALSE(s.PreAllocate(kExampleList, memory.data(), need - 1));
    EXPECT_EQ(memory, std::string(need + 8, '\xAB'));
    EXPECT_TRUE(s.HasRecord("old"));

    ASSERT_TRUE(s.PreAllocate(kExampleList, memory.data(), need));
    EXPECT_EQ(s.GetMode(), StreamMode::InPlaceMemory);
    EXPECT_EQ(memory.substr(0, need), Form(s));
    EXPECT_EQ(memory.substr(need), std::string(8, '\xAB'));
    // Afterwards the stream owns what it adds; the memory is not written again.
    s.AddString("B", "longer than ten bytes");
    s.AddInt32("C", 3);
    // Byte 50 is where B was laid out. Its old type and key length remain there although B now
    // holds a 21-byte text elsewhere.
    EXPECT_EQ(memory.substr(50, 9), std::string(1, char(dt_buffer)) + U64(1));
    EXPECT_FALSE(s.NewAllocation("D", dt_int32, 4));
    std::string text;
    ASSERT_TRUE(s.GetString("B", text));
    EXPECT_EQ(text, "longer than ten bytes");
    ByteStream back(false);
    std::string form = Form(s);
    ASSERT_TRUE(back.LoadStream(form.data(), form.size()));
    EXPECT_EQ(back.GetRecordCount(), 3u);
    EXPECT_EQ(back.GetRecordKey(1), "B");
}

// Every edit made to an in-place stream must leave exactly the form an owning
// stream reaches through the same edits.
TEST(ByteStreamInPlace, EditsMatchAnOwningStream)
{
    ByteStream nested(false);
    nested.AddInt32("x", 1);
    using Edit = std::function<void(ByteStream&)>;
    // Order matters: the steps build on one another, so a later one can grow, shrink or retype a
    // record that others follow. Replacing the int32 in a with a text of 23 bytes, for instance,
    // pushes t and v back by 19.
    struct Step {
        const char* name;
        Edit edit;
    } steps[] = {
        {"append", [](ByteStream& s) { s.AddInt32("a", 7); }},
        {"append text", [](ByteStream& s) { s.AddString("t", "hello"); }},
        {"append vector", [](ByteStream& s) { s.AddDoubleVector("v", {1, 2, 3}); }},
        {"grow first", [](ByteStream& s) { s.AddString("a", "now a longer text value"); }},
        {"shrink middle", [](ByteStream& s) { s.AddString("t", "h"); }},
        {"same size", [](ByteStream& s) { s.AddString("t", "j"); }},
        {"empty value", [](ByteStream& s) { s.AddString("t", ""); }},
        {"2-D rows", [](ByteStream& s) { s.AddStringVector2D("r", {{"a", ""}, {}, {"bc"}}); }},
        {"nested", [&](ByteStream& s) { s.AddStream("n", nested); }},
        {"stream list", [&](ByteStream& s) {
             std::vector<ByteStream> list;
             list.push_back(nested.GetCopy());
             list.push_back(ByteStream(false));
             s.AddStreamVector("sl", list);
         }},
        {"buffer", [](ByteStream& s) { std::memcpy(s.AddBuffer("b", 3), "xyz", 3); }},
        {"buffer grows", [](ByteStream& s) { std::memcpy(s.AddBuffer("b", 5), "xyz!?", 5); }},
        {"record", [](ByteStream& s) { s.AddRecord(ByteStreamBuffer("rec", dt_uint16, 2)); }},
        {"copy entry", [&](ByteStream& s) { s.CopyEntry(nested, "x"); }},
        {"vector shrinks", [](ByteStream& s) { s.AddDoubleVector("v", {}); }},
        {"type change", [](ByteStream& s) { s.AddUInt8("a", 200); }},
    };
    auto dir = ScratchDir("inplace");
    std::string path = (dir / "edit.str").string();
    ByteStream owning(false), buffer(false), file(false);
    ASSERT_TRUE(buffer.PreAllocate({}, ""));
    ASSERT_TRUE(file.PreAllocate({}, path));
    for (const auto& step : steps) {
        // All three streams get the same edit before their forms are compared. The file is read
        // while its stream stays open, so an edit has to reach it at once, including bytes written
        // through a pointer that AddBuffer returned.
        step.edit(owning);
        step.edit(buffer);
        step.edit(file);
        std::string expected = Form(owning);
        EXPECT_EQ(Form(buffer), expected) << step.name;
        EXPECT_EQ(Form(file), expected) << step.name;
        EXPECT_EQ(ReadFile(path), expected) << step.name;
        EXPECT_EQ(buffer.GetMode(), StreamMode::InPlaceBuffer);
        EXPECT_EQ(file.GetMode(), StreamMode::InPlaceFile);
    }
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(file.GetStringVector2D("r", rows));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>> {{"a", ""}, {}, {"bc"}}));
}

TEST(ByteStreamInPlace, OpenEditsAnExistingFile)
{
    auto dir = ScratchDir("open");
    std::string path = (dir / "o.str").string();
    {
        ByteStream s(false);
        s.AddString("name", "abc");
        s.AddInt32("n", 4);
        ASSERT_TRUE(s.Save(path));
    }
    {
        ByteStream s(false);
        ASSERT_TRUE(s.Open(path));
        EXPECT_EQ(s.GetMode(), StreamMode::InPlaceFile);
        std::string text;
        ASSERT_TRUE(s.GetString("name", text));
        EXPECT_EQ(text, "abc");
        // Three bytes become 18, and the third record added next widens the header from 32 to 40
        // bytes. So n, which started at 48, ends up at 40 + 31 = 71 and must keep its value.
        s.AddString("name", "a much longer name");
        s.AddInt64("extra", -9);
    }
    ByteStream back(false);
    ASSERT_TRUE(back.Read(path));
    std::string text;
    int32_t n = 0;
    int64_t extra = 0;
    ASSERT_TRUE(back.GetString("name", text));
    EXPECT_EQ(text, "a much longer name");
    EXPECT_TRUE(back.GetInt32("n", n));
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(back.GetInt64("extra", extra));
    EXPECT_EQ(extra, -9);
    EXPECT_TRUE(ByteStream::Validate(path));
}

TEST(ByteStreamInPlace, OpenOfAMissingFileCreatesAnEmptyStream)
{
    auto dir = ScratchDir("openmissing");
    std::string path = (dir / "new.str").string();
    ByteStream s(false);
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(ReadFile(path), U64(0) + U64(16));
    s.AddInt8("k", 3);
    int8_t v = 0;
    ByteStream back(false);
    ASSERT_TRUE(back.Read(path));
    ASSERT_TRUE(back.GetInt8("k", v));
    EXPECT_EQ(v, 3);
}

TEST(ByteStreamInPlace, OpenOnAViewOnlyReads)
{
    auto dir = ScratchDir("openview");
    std::string path = (dir / "v.str").string();
    ByteStream source(false);
    source.AddInt32("k", 1);
    ASSERT_TRUE(source.Save(path));
    std::string before = ReadFile(path);
    ByteStream view(true);
    ASSERT_TRUE(view.Open(path));
    EXPECT_EQ(view.GetMode(), StreamMode::View);
    view.AddInt32("k", 2);
    view.AddInt32("j", 2);
    EXPECT_EQ(ReadFile(path), before);
    // On a view a missing file is a failure, where an editing stream would create an empty one.
    EXPECT_FALSE(view.Open((dir / "missing.str").string()));
}

TEST(ByteStreamInPlace, OpenRefusesALayoutItCannotEditExactly)
{
    auto dir = ScratchDir("openodd");
    ByteStream s(false);
    s.AddInt32("k", 1);
    std::string form = Form(s);
    // The plain form is 24 header bytes plus a 14-byte record, so its last position is 38 and the
    // first case leaves two bytes past it. In the second case the first record runs from 32 to 32
    // and has no bytes, not even a type.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"extra bytes after the records", form + "zz"},
        {"a repeated position", U64(2) + U64(32) + U64(32) + U64(46) + form.substr(24)},
        {"not a stream", std::string("just some text in a file")},
    };
    for (const auto& c : cases) {
        std::string path = (dir / "odd.str").string();
        tarvo::test::WriteFile(path, c.bytes);
        ByteStream edit(false);
        EXPECT_FALSE(edit.Open(path)) << c.name;
        edit.AddInt32("new", 5); // must not touch the file
        EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
    }
}

TEST(ByteStreamInPlace, ClearedBufferStreamLaysOutAFreshArea)
{
    ByteStream s(false);
    ASSERT_TRUE(s.PreAllocate(kExampleList, ""));
    s.ClearAll();
    EXPECT_EQ(s.GetMode(), StreamMode::InPlaceBuffer);
    // Down from the 70 bytes laid out before: clearing drops the layout but keeps the mode, so the
    // next add edits in place again.
    EXPECT_EQ(s.GetStreamSize(), 16u);
    s.AddInt16("k", -2);
    ByteStream owning(false);
    owning.AddInt16("k", -2);
    EXPECT_EQ(Form(s), Form(owning));
}

TEST(ByteStreamInPlace, AllocationsAnswerByMode)
{
    ByteStream view(true);
    EXPECT_FALSE(view.NewAllocation("k", dt_int32, 4));
    EXPECT_EQ(view.WriteAlloc("k", dt_int32, 4), -1);

    ByteStream owning(false);
    EXPECT_EQ(owning.WriteAlloc("k", dt_int32, 99), 0); // scalar codes take their own width
    EXPECT_EQ(owning.GetRecordValueSize("k"), 4u);
    // Takes an index, not a key, and changes both type and length; index 5 below fails because
    // only record 0 exists.
    EXPECT_TRUE(owning.ResizeAllocation(0, dt_buffer, 12));
    EXPECT_EQ(owning.GetRecordValueSize("k"), 12u);
    EXPECT_EQ(owning.GetRecord("k")->GetType(), dt_buffer);
    EXPECT_EQ(owning.GetStreamSize(), Form(owning).size());
    EXPECT_FALSE(owning.ResizeAllocation(5, dt_buffer, 1));

    ByteStream buffer(false);
    ASSERT_TRUE(buffer.PreAllocate({{"a", dt_buffer, 4}}, ""));
    std::memcpy(buffer.AddBuffer("a", 4), "abcd", 4);
    EXPECT_EQ(buffer.WriteAlloc("b", dt_buffer, 2), 1);
    // A grown value keeps its leading bytes and gets a zero tail.
    ASSERT_TRUE(buffer.ResizeAllocation(0, dt_buffer, 6));
    uint64_t length = 0;
    char* value = buffer.GetBufferPtr("a", length);
    ASSERT_EQ(length, 6u);
    EXPECT_EQ(std::string(value, 6), std::string("abcd\0\0", 6));
}

} // namespace
