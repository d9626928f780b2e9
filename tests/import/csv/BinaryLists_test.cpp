// The binary list files: each format round-trips, the documented byte
// layouts, empty lists, and files whose stored sizes reach past their end.
#include "import/csv/BinaryLists.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Strings = std::vector<std::vector<std::string>>;

// Each test passes its own file name, so tests sharing the folder do not overwrite one another's
// file. Within a test, later saves reuse the same path and replace what was there.
std::string Path(const char* name) { return (tarvo::test::ScratchDir("lists") / name).string(); }

TEST(BinaryLists, FloatsAndPointsRoundTripAndEmptyListsAreOneZeroByte)
{
    const std::string path = Path("f.bin");
    std::vector<float> values{1.5f, -2.f, 3.25f};
    Blocks::SaveFloatList(path, values);
    // Starts with a stale value: a reader that appended would return four floats, not three.
    std::vector<float> back{9.f};
    Blocks::ReadFloatList(path, back);
    EXPECT_EQ(back, values);

    std::vector<float> none;
    Blocks::SaveFloatList(path, none);
    EXPECT_EQ(tarvo::test::ReadFile(path), std::string(1, '\0'));
    // `back` still holds the three floats read above, so this also shows that an empty file clears
    // the output.
    Blocks::ReadFloatList(path, back);
    EXPECT_TRUE(back.empty());

    // Seven bytes: one float; a leading byte-order mark is data here.
    tarvo::test::WriteFile(path, std::string("\xEF\xBB\xBF\x3F" "abc", 7));
    Blocks::ReadFloatList(path, back);
    // The count alone would not show a skipped mark: without those three bytes, the four left (3F
    // and "abc") still make one float.
    ASSERT_EQ(back.size(), 1u);
    uint32_t bits = 0;
    std::memcpy(&bits, &back[0], 4);
    // The first four bytes EF BB BF 3F, lowest byte first, give 0x3FBFBBEF. The bits are compared,
    // not the float, so no rounding can hide a changed byte. The trailing "abc" is too short for a
    // second value and is dropped.
    EXPECT_EQ(bits, 0x3FBFBBEFu);

    std::vector<glm::vec2> points{{1, 2}, {3, 4}};
    Blocks::SavePointList(path, points);
    std::vector<glm::vec2> pointsBack;
    Blocks::ReadPointList(path, pointsBack);
    EXPECT_EQ(pointsBack, points);
}

TEST(BinaryLists, MeshesRoundTripWithTheirHeaders)
{
    const std::string path = Path("m.bin");
    std::vector<unsigned int> indices{0, 1, 2};
    std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Blocks::SaveMeshList(path, indices, vertices);
    const std::string bytes = tarvo::test::ReadFile(path);
    // Three 4-byte indices make 12 and three 12-byte vertices make 36. This is an ASSERT because
    // the memcpy below needs at least 16 bytes.
    ASSERT_EQ(bytes.size(), 16u + 12 + 36);
    uint32_t header[4];
    std::memcpy(header, bytes.data(), 16);
    // The header is two pairs of byte offset and byte size: indices at 16 for 12 bytes, then
    // vertices at 16 + 12 = 28 for 36 bytes.
    EXPECT_EQ(header[0], 16u);
    EXPECT_EQ(header[1], 12u);
    EXPECT_EQ(header[2], 28u);
    EXPECT_EQ(header[3], 36u);
    std::vector<unsigned int> i2;
    std::vector<glm::vec3> v2;
    Blocks::ReadMeshList(path, i2, v2);
    EXPECT_EQ(i2, indices);
    EXPECT_EQ(v2, vertices);

    // The middle mesh has a vertex but no indices, and the last has more vertices than indices, so
    // neither count can be derived from the other.
    std::vector<std::vector<unsigned int>> lists{{0, 1, 2}, {}, {3}};
    std::vector<std::vector<glm::vec3>> verts{{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}, {1, 1, 1}}};
    {
        tarvo::test::DebugTraceCapture traces;
        Blocks::SaveMultiMesh(path, lists, verts);
        EXPECT_NE(traces.Text().find("got to SaveMultiMesh()"), std::string::npos);
    }
    std::vector<std::vector<unsigned int>> l2{{7}};
    std::vector<std::vector<glm::vec3>> w2;
    Blocks::ReadMultiMesh(path, l2, w2);
    EXPECT_EQ(l2, lists);
    // A mesh without indices reads back without vertices too.
    EXPECT_EQ(w2, (std::vector<std::vector<glm::vec3>>{{{1, 2, 3}}, {}, {{7, 8, 9}, {1, 1, 1}}}));

    std::vector<std::vector<unsigned int>> noLists;
    std::vector<std::vector<glm::vec3>> noVerts;
    Blocks::SaveMultiMesh(path, noLists, noVerts);
    // Only the 4-byte mesh count is stored.
    EXPECT_EQ(tarvo::test::ReadFile(path).size(), 4u);
    // Both outputs still hold three meshes from the previous read and must be emptied.
    Blocks::ReadMultiMesh(path, l2, w2);
    EXPECT_TRUE(l2.empty());
    EXPECT_TRUE(w2.empty());
}

TEST(BinaryLists, MultiPointListsRoundTrip)
{
    const std::string path = Path("p.bin");
    std::vector<std::vector<glm::vec2>> lists{{{1, 2}}, {}, {{3, 4}, {5, 6}}};
    Blocks::SaveMultiPoint(path, lists);
    // A 4-byte count, 8 bytes for each of the three lists, and three points of 8 bytes each. The
    // empty list takes its 8 bytes too, which is how it keeps its place on reading.
    EXPECT_EQ(tarvo::test::ReadFile(path).size(), 4u + 24 + 24);
    std::vector<std::vector<glm::vec2>> back;
    Blocks::ReadMultiPoint(path, back);
    EXPECT_EQ(back, lists);
}

TEST(BinaryLists, MultiStringsUseSeparatorBytes)
{
    struct Case {
        const char* name;
        Strings lists;
        std::string bytes;
        // Kept apart from `lists` because the format loses a distinction: no lists, an empty list
        // and a list of one empty string all save as the same byte and read back as one empty
        // string.
        Strings back;
    };
    const Case cases[] = {
        {"two lists", {{"a", "b"}, {"c"}}, "a\x13" "b\x14" "c", {{"a", "b"}, {"c"}}},
        {"no lists", {}, std::string(1, '\0'), {{""}}},
        {"one empty list", {{}}, std::string(1, '\0'), {{""}}},
        {"one empty string", {{""}}, std::string(1, '\0'), {{""}}},
        {"empty list between", {{"a"}, {}, {"b"}}, "a\x14\x14" "b", {{"a"}, {""}, {"b"}}},
    };
    const std::string path = Path("s.bin");
    for (const Case& c : cases) {
        Strings lists = c.lists;
        Blocks::SaveMultiString(path, lists);
        EXPECT_EQ(tarvo::test::ReadFile(path), c.bytes) << c.name;
        Strings back;
        Blocks::ReadMultiString(path, back);
        EXPECT_EQ(back, c.back) << c.name;
    }
}

AppCore::CharBuffer Buffer(const std::string& bytes)
{
    AppCore::CharBuffer b;
    b.Resize(bytes.size());
    if (!bytes.empty())
        std::memcpy(b.data, bytes.data(), bytes.size());
    return b;
}

TEST(BinaryLists, BufferListsAndTheDictionary)
{
    const std::string path = Path("b.bin");
    std::vector<AppCore::CharBuffer> buffers;
    buffers.push_back(Buffer("abc"));
    buffers.push_back(Buffer(""));
    buffers.push_back(Buffer("de"));
    Blocks::SaveBufferList(path, buffers);
    // A 16-byte head, 8 bytes for each of three buffers, then the 5 bytes of "abc" and "de".
    EXPECT_EQ(tarvo::test::ReadFile(path).size(), 16u + 24 + 5);
    std::vector<AppCore::CharBuffer> back;
    back.push_back(Buffer("old"));
    Blocks::ReadBufferList(path, back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0] == buffers[0]);
    EXPECT_EQ(back[1].size, 0u);
    EXPECT_TRUE(back[2] == buffers[2]);

    std::vector<AppCore::CharBuffer> none;
    Blocks::SaveBufferList(path, none);
    EXPECT_EQ(tarvo::test::ReadFile(path).size(), 16u);

    Blocks::BinaryDictionary dictionary;
    EXPECT_EQ(dictionary.GetRecordIndex("k"), -1);
    // A record is its key's length in 8 bytes, the key, then the payload: "alpha" with "1" takes 8
    // + 5 + 1 = 14 bytes. The lookup has to find the key inside these bytes.
    const auto record = [](const std::string& key, const std::string& payload) {
        std::string bytes(8, '\0');
        const uint64_t length = key.size();
        std::memcpy(bytes.data(), &length, 8);
        return Buffer(bytes + key + payload);
    };
    dictionary.records.push_back(record("alpha", "1"));
    dictionary.records.push_back(record("", "2"));
    dictionary.records.push_back(record("alpha", "3"));
    dictionary.Save(path);
    Blocks::BinaryDictionary read;
    read.Read(path);
    // Records 0 and 2 share this key; the first one is returned.
    EXPECT_EQ(read.GetRecordIndex("alpha"), 0);
    // An empty key is matched like any other and is not taken for a missing one.
    EXPECT_EQ(read.GetRecordIndex(""), 1);
    EXPECT_EQ(read.GetRecordIndex("beta"), -1);
}

// Stored counts and sizes that reach past the file are cut to the file.
TEST(BinaryLists, ReadersStayInsideTheFile)
{
    const std::string path = Path("bad.bin");
    std::string mesh(16, '\0');
    // The offsets agree with each other (16 + 4000 = 4016), so only the file's length of 24 bytes
    // shows them wrong. The 8 bytes after the header hold two indices, and the vertices would
    // start past the end.
    const uint32_t header[4] = {16, 4000, 4016, 120000};
    std::memcpy(mesh.data(), header, 16);
    tarvo::test::WriteFile(path, mesh + std::string(8, '\x01'));
    std::vector<unsigned int> indices;
    std::vector<glm::vec3> vertices;
    Blocks::ReadMeshList(path, indices, vertices);
    EXPECT_EQ(indices.size(), 2u);
    EXPECT_TRUE(vertices.empty());

    std::string multi(4, '\0');
    const uint32_t count = 1000000;
    std::memcpy(multi.data(), &count, 4);
    tarvo::test::WriteFile(path, multi + std::string(8, '\x7f'));
    std::vector<std::vector<glm::vec2>> lists;
    Blocks::ReadMultiPoint(path, lists);
    // A million lists are claimed, but after the count there is room for a single 8-byte entry.
    EXPECT_EQ(lists.size(), 1u);

    std::string list(24, '\0');
    // One buffer claiming 2^30 bytes, with three in the file. It keeps its place in the list but
    // comes back empty, without the three bytes that are there.
    const uint64_t head[3] = {1, 0, uint64_t{1} << 30};
    std::memcpy(list.data(), head, 24);
    tarvo::test::WriteFile(path, list + "xyz");
    std::vector<AppCore::CharBuffer> buffers;
    Blocks::ReadBufferList(path, buffers);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].size, 0u);

    std::vector<float> kept{1.f};
    tarvo::test::StdoutCapture out;
    Blocks::ReadFloatList(Path("missing.bin"), kept);
    EXPECT_NE(out.Text().find("Failed to open file:"), std::string::npos);
    // A file that cannot be opened leaves the output as it was, whereas an empty list file clears
    // it.
    EXPECT_EQ(kept, std::vector<float>{1.f});
}

} // namespace
