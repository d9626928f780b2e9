// The JSON reader: loading, key look-up, the conversion table, lists, nested
// records, and round trips through the writer.
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace {

using tarvo::test::ScratchDir;
using tarvo::test::WriteFile;

// Each call writes to the same name, doc.json, so the tests build their reader before they ask for
// another document. Going through a file is needed because JsonReader is constructed from a path,
// not from text.
std::string JsonFile(const std::string& text)
{
    return WriteFile(ScratchDir("json") / "doc.json", text).string();
}

// One look-up: the document, the key, whether a value is stored, what the
// target then holds and the error code left behind.
template <class T>
struct LookupCase {
    const char* name;
    const char* json;
    const char* key;
    // For a refused look-up this equals the start value passed to RunLookups, which is how the
    // rows show that the target was left alone.
    T expected;
    bool stored;
    simdjson::error_code error;
};

// Each row gets its own file content, reader and target, so neither an error code nor a stored
// value can carry over from the row before.
template <class T>
void RunLookups(const std::vector<LookupCase<T>>& cases, T start)
{
    for (const auto& c : cases) {
        JsonReader reader(JsonFile(c.json));
        // A failed ASSERT returns from this helper only: the remaining rows are dropped, but the
        // calling test goes on with its next table.
        ASSERT_TRUE(reader.valid) << c.name;
        T target = start;
        EXPECT_EQ(reader.make_pair(c.key, target), c.stored) << c.name;
        EXPECT_EQ(target, c.expected) << c.name;
        EXPECT_EQ(reader.error, c.error) << c.name;
    }
}

TEST(JsonReader, IntTargets)
{
    RunLookups<int>({
        {"plain", R"({"A":42})", "A", 42, true, simdjson::SUCCESS},
        {"negative", R"({"A":-7})", "A", -7, true, simdjson::SUCCESS},
        {"low 32 bits of 3000000000", R"({"A":3000000000})", "A", static_cast<int>(3000000000u), true, simdjson::SUCCESS},
        {"fraction refused", R"({"A":1.0})", "A", 5, false, simdjson::INCORRECT_TYPE},
        {"exponent refused", R"({"A":1e3})", "A", 5, false, simdjson::INCORRECT_TYPE},
        {"from 2^63 out of range", R"({"A":9223372036854775808})", "A", 5, false, simdjson::NUMBER_OUT_OF_RANGE},
        {"string refused", R"({"A":"1"})", "A", 5, false, simdjson::INCORRECT_TYPE},
        {"null refused", R"({"A":null})", "A", 5, false, simdjson::INCORRECT_TYPE},
        {"missing key", R"({"B":1})", "A", 5, false, simdjson::NO_SUCH_FIELD},
        {"key is case-sensitive", R"({"a":1})", "A", 5, false, simdjson::NO_SUCH_FIELD},
        {"first of a repeated key", R"({"A":1,"A":2})", "A", 1, true, simdjson::SUCCESS},
        {"escaped key matches", R"({"\u0041":9})", "A", 9, true, simdjson::SUCCESS},
        {"root not an object", R"([1,2])", "A", 5, false, simdjson::INCORRECT_TYPE},
    }, 5);
}

TEST(JsonReader, OtherScalarTargets)
{
    // The same narrowing as for int, down to 8 bits: 300 = 256 + 44 leaves 44. The start 'x' is
    // expected in no row, so a target that was not written would show up.
    RunLookups<char>({
        {"68 is D", R"({"C":68})", "C", 'D', true, simdjson::SUCCESS},
        {"300 keeps low 8 bits", R"({"C":300})", "C", static_cast<char>(44), true, simdjson::SUCCESS},
        {"-1", R"({"C":-1})", "C", static_cast<char>(0xFF), true, simdjson::SUCCESS},
    }, 'x');
    // 18446744073709551615 is 2^64 - 1, beyond any signed type, so this target needs an unsigned
    // read. A negative integer gives a range error, while a fraction gives a type error.
    RunLookups<unsigned long>({
        {"largest", R"({"U":18446744073709551615})", "U", 18446744073709551615ul, true, simdjson::SUCCESS},
        {"zero", R"({"U":0})", "U", 0ul, true, simdjson::SUCCESS},
        {"negative out of range", R"({"U":-1})", "U", 3ul, false, simdjson::NUMBER_OUT_OF_RANGE},
        {"fraction refused", R"({"U":2.5})", "U", 3ul, false, simdjson::INCORRECT_TYPE},
    }, 3ul);
    // -9000000000 does not fit in 32 bits, so it shows that long is not cut the way int is.
    // 9223372036854775808 is one more than the largest long.
    RunLookups<long>({
        {"negative 64-bit", R"({"L":-9000000000})", "L", -9000000000l, true, simdjson::SUCCESS},
        {"from 2^63 out of range", R"({"L":9223372036854775808})", "L", 1l, false, simdjson::NUMBER_OUT_OF_RANGE},
    }, 1l);
    // A double accepts integers as well as fractions. 2^64 - 1 has no exact double; the text and
    // the expected literal both round to 2^64, so they compare equal.
    RunLookups<double>({
        {"integer", R"({"D":3})", "D", 3.0, true, simdjson::SUCCESS},
        {"large unsigned", R"({"D":18446744073709551615})", "D", 18446744073709551615.0, true, simdjson::SUCCESS},
        {"fraction", R"({"D":-0.25})", "D", -0.25, true, simdjson::SUCCESS},
        {"null leaves the value", R"({"D":null})", "D", 8.0, false, simdjson::INCORRECT_TYPE},
        {"bool refused", R"({"D":true})", "D", 8.0, false, simdjson::INCORRECT_TYPE},
    }, 8.0);
    RunLookups<float>({
        {"double narrowed", R"({"F":0.1})", "F", 0.1f, true, simdjson::SUCCESS},
        {"object refused", R"({"F":{}})", "F", 2.f, false, simdjson::INCORRECT_TYPE},
    }, 2.f);
    // The start value is false, so a 1 wrongly taken as true would be noticed.
    RunLookups<bool>({
        {"true", R"({"B":true})", "B", true, true, simdjson::SUCCESS},
        {"number refused", R"({"B":1})", "B", false, false, simdjson::INCORRECT_TYPE},
    }, false);
    RunLookups<std::string>({
        {"escapes undone", R"({"S":"a\nb\t\"\\\u00e9"})", "S", "a\nb\t\"\\\xC3\xA9", true, simdjson::SUCCESS},
        {"escaped zero byte kept", R"({"S":"a\u0000b"})", "S", std::string("a\0b", 3), true, simdjson::SUCCESS},
        {"number refused", R"({"S":1})", "S", "keep", false, simdjson::INCORRECT_TYPE},
    }, "keep");
}

TEST(JsonReader, Lists)
{
    const std::string path = JsonFile(R"({"Mixed":[1,"x",2.5],"Tail":[1,"x"],"N":3,"Ints":[1,-2,3.5,3000000000],
        "Strs":["a",1,"b"],"Nested":[[1,2],"x",[3]],"IntLists":[[2,0,1.5,"x",1],4,[]],"Longs":[-9000000000,9223372036854775808],"Empty":[]})");
    // One reader serves all the look-ups below. Each call replaces the error code, so the code is
    // checked directly after the call it belongs to.
    JsonReader reader(path);
    ASSERT_TRUE(reader.valid);

    // The 9 must disappear: a list that is found replaces the old content instead of being
    // appended to it.
    std::vector<double> d{9};
    EXPECT_TRUE(reader.make_pair("Mixed", d));
    EXPECT_EQ(d, (std::vector<double>{1, 2.5}));
    // The code describes the last element read. "x" failed in the middle, but the 2.5 after it
    // succeeded and cleared that failure.
    EXPECT_EQ(reader.error, simdjson::SUCCESS) << "the last element was usable";

    // The return value says that a list was found and stored, not that every element was usable.
    // It is true here although the error code is not SUCCESS, so the two have to be read
    // separately.
    EXPECT_TRUE(reader.make_pair("Tail", d));
    EXPECT_EQ(d, (std::vector<double>{1}));
    EXPECT_EQ(reader.error, simdjson::INCORRECT_TYPE) << "the last element was skipped";

    // Filled again so that a refused call which cleared the target would be caught.
    d = {7, 8};
    EXPECT_FALSE(reader.make_pair("N", d));
    EXPECT_EQ(d, (std::vector<double>{7, 8}));
    EXPECT_EQ(reader.error, simdjson::INCORRECT_TYPE);
    EXPECT_FALSE(reader.make_pair("Missing", d));
    EXPECT_EQ(d, (std::vector<double>{7, 8}));
    EXPECT_EQ(reader.error, simdjson::NO_SUCH_FIELD);
    // An empty array is a found list: the call returns true and clears the 7 and 8, unlike the
    // missing key just before.
    EXPECT_TRUE(reader.make_pair("Empty", d));
    EXPECT_TRUE(d.empty());

    std::vector<int> ints;
    EXPECT_TRUE(reader.make_pair("Ints", ints));
    // Elements follow the rules for a single int: 3.5 is skipped as a fraction, while 3000000000
    // is kept with its low 32 bits.
    EXPECT_EQ(ints, (std::vector<int>{1, -2, static_cast<int>(3000000000u)}));

    std::vector<std::string> strs;
    EXPECT_TRUE(reader.make_pair("Strs", strs));
    EXPECT_EQ(strs, (std::vector<std::string>{"a", "b"}));

    std::vector<std::vector<double>> nested;
    EXPECT_TRUE(reader.make_pair("Nested", nested));
    // A skipped entry leaves no gap. [3] has index 2 in the document but index 1 here, so
    // positions cannot be matched with the file.
    EXPECT_EQ(nested, (std::vector<std::vector<double>>{{1, 2}, {3}}));

    // Inner lists keep their usable integers; an inner value that is no list is skipped.
    std::vector<std::vector<int>> orders{{9}};
    EXPECT_TRUE(reader.make_pair("IntLists", orders));
    // The empty inner list stays as an entry while the 4 leaves none, so three values in the
    // document give two entries.
    EXPECT_EQ(orders, (std::vector<std::vector<int>>{{2, 0, 1}, {}}));

    std::vector<long> longs;
    EXPECT_TRUE(reader.make_pair("Longs", longs));
    EXPECT_EQ(longs, (std::vector<long>{-9000000000}));
    // 2^63 is the last element and is skipped for its range, so its code is the one that remains.
    EXPECT_EQ(reader.error, simdjson::NUMBER_OUT_OF_RANGE);

    std::vector<float> floats{1.f};
    // Mixed was already read as doubles above. Reading an array does not use it up, so a key can
    // be looked up again, in any order and with another element type.
    EXPECT_TRUE(reader.make_pair("Mixed", floats));
    EXPECT_EQ(floats, (std::vector<float>{1.f, 2.5f}));
}

// The initialisers are the defaults that the nested-record checks expect wherever the document
// gives no usable value.
struct Grid {
    int Divisions = 5;
    std::string Label = "auto";
    std::vector<int> Colors{1, 2};
    // Any type with a matching make_pair can drive this. The results of the calls are ignored, so
    // a missing key does not make the record as a whole fail.
    template <class A> void serialize(A& a)
    {
        a.make_pair("Divisions", Divisions);
        a.make_pair("Label", Label);
        a.make_pair("Colors", Colors);
    }
};

TEST(JsonReader, NestedRecords)
{
    JsonReader reader(JsonFile(R"({"G":{"Divisions":8},"Scalar":3,"List":[{"Label":"a"},7,{"Divisions":2,"Colors":[]}]})"));
    ASSERT_TRUE(reader.valid);

    Grid g;
    g.Label = "changed";
    EXPECT_TRUE(reader.make_pair("G", g));
    EXPECT_EQ(g.Divisions, 8);
    EXPECT_EQ(g.Label, "auto") << "a key missing inside the object takes the default, not the old value";
    EXPECT_EQ(g.Colors, (std::vector<int>{1, 2}));

    Grid kept;
    kept.Divisions = 99;
    // The outer key decides: if it is missing, the call returns false and the record keeps even
    // its changed fields. Defaults come into play only once the key is found.
    EXPECT_FALSE(reader.make_pair("Missing", kept));
    EXPECT_EQ(kept.Divisions, 99);

    EXPECT_TRUE(reader.make_pair("Scalar", kept));
    EXPECT_EQ(kept.Divisions, 5) << "a scalar under the key gives a record of defaults";

    // Unlike lists of scalars, a list of records does not skip an unusable entry: the 7 becomes a
    // record of defaults at index 1. Three entries in the document therefore give three records,
    // whatever the vector held before.
    std::vector<Grid> list(1);
    EXPECT_TRUE(reader.make_pair("List", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Label, "a");
    EXPECT_EQ(list[1].Divisions, 5);
    EXPECT_EQ(list[2].Divisions, 2);
    // An empty array in the document overrides the default colours 1 and 2; it does not count as a
    // missing key.
    EXPECT_TRUE(list[2].Colors.empty());

    std::vector<Grid> unchanged(2);
    // G holds an object, not an array, so it is refused as a list and the two records stay.
    EXPECT_FALSE(reader.make_pair("G", unchanged));
    EXPECT_EQ(unchanged.size(), 2u);

    // Each public call leaves the current element at the root.
    int divisions = 0;
    // Divisions exists inside G and inside one entry of List, but not at the root. A reader still
    // standing in a nested object would find it.
    EXPECT_FALSE(reader.make_pair("Divisions", divisions));
    EXPECT_EQ(reader.error, simdjson::NO_SUCH_FIELD);
}

TEST(JsonReader, Loading)
{
    const auto dir = ScratchDir("load");
    struct LoadCase {
        const char* name;
        const char* content; // nullptr: no file at all
        bool valid;
        simdjson::error_code error;
    };
    // An array root counts as valid because loading checks only that the text is JSON. A look-up
    // by key in it then fails with INCORRECT_TYPE, as IntTargets shows.
    const LoadCase cases[] = {
        {"missing file", nullptr, false, simdjson::IO_ERROR},
        {"empty file", "", false, simdjson::EMPTY},
        {"value missing", R"({"A":})", false, simdjson::TAPE_ERROR},
        {"invalid UTF-8", "{\"A\":\"\xFF\"}", false, simdjson::UTF8_ERROR},
        {"array root", "[1,2]", true, simdjson::SUCCESS},
        {"whitespace allowed", " {\n \"A\" : 1 }\n", true, simdjson::SUCCESS},
    };
    // Numbering gives each case its own file, and the count also advances for the case without
    // content, so that path is not filled by another row.
    int n = 0;
    for (const LoadCase& c : cases) {
        const auto path = dir / ("f" + std::to_string(n++) + ".json");
        // nullptr and "" differ: the first leaves the file absent (IO_ERROR), the second writes
        // one with no bytes (EMPTY).
        if (c.content)
            WriteFile(path, c.content);
        JsonReader reader(path.string());
        EXPECT_EQ(reader.valid, c.valid) << c.name;
        // For malformed syntax just some failure is required, not this exact code.
        if (c.error == simdjson::TAPE_ERROR)
            EXPECT_NE(reader.error, simdjson::SUCCESS) << c.name;
        else
            EXPECT_EQ(reader.error, c.error) << c.name;
        if (!c.valid) {
            // An invalid reader stores nothing and keeps its error.
            int a = 3;
            std::vector<int> v{1};
            // Kept to show that failed look-ups do not replace the reason for the failed load with
            // a code of their own, such as NO_SUCH_FIELD.
            const auto before = reader.error;
            EXPECT_FALSE(reader.make_pair("A", a)) << c.name;
            EXPECT_FALSE(reader.make_pair("A", v)) << c.name;
            Grid g;
            g.Divisions = 1;
            EXPECT_FALSE(reader.make_pair("A", g)) << c.name;
            EXPECT_EQ(a, 3);
            EXPECT_EQ(v, std::vector<int>{1});
            EXPECT_EQ(g.Divisions, 1);
            EXPECT_EQ(reader.error, before) << c.name;
        }
    }
}

TEST(JsonReader, RoundTripThroughTheWriter)
{
    const auto path = ScratchDir("round") / "rt.json";
    const std::vector<std::string> strings{"line\nbreak", "tab\there", "quote\"", "back\\slash", "ctl\x01", "\xC3\xA9t\xC3\xA9", "bad\xFF", ""};
    const std::vector<float> floats{20.f, 0.755f, 1000.f, -0.f, 0.1f, 3.4028235e38f, 1.17549435e-38f};
    // The values cover the smallest subnormal, a very large exponent and an integer above 2^53, so
    // the written digits must be enough to find the same double again.
    const std::vector<double> doubles{0.2, 1.0 / 3.0, 1e300, -5e-324, 123456789012345678.0};
    {
        // The block matters: the writer is destroyed before the stream, because it was declared
        // later, and it still needs the stream to finish the root object. The file is then closed
        // before the reader opens it.
        std::ofstream out(path, std::ios::binary);
        JsonWriter w(out);
        w.make_pair("S", strings);
        w.make_pair("F", floats);
        w.make_pair("D", doubles);
        w.make_pair("Empty", std::vector<int>{});
        w.add_name("C");
        w.add_elem('D');
        w.add_name("Nan");
        w.add_elem(std::nan(""));
        w.add_name("Inf");
        w.add_elem(std::numeric_limits<float>::infinity());
        w.add_name("Obj");
        w.begin();
        w.add_name("L");
        w.add_elem(std::numeric_limits<long>::min());
        w.end();
    }
    JsonReader reader(path.string());
    ASSERT_TRUE(reader.valid) << "the writer's output is always valid JSON";

    std::vector<std::string> s;
    EXPECT_TRUE(reader.make_pair("S", s));
    std::vector<std::string> expected = strings;
    // Index 6 is the string with the stray FF byte. The writer replaces it with U+FFFD, so this is
    // the one string that does not come back as it went in.
    expected[6] = "bad\xEF\xBF\xBD";
    EXPECT_EQ(s, expected);

    std::vector<float> f;
    EXPECT_TRUE(reader.make_pair("F", f));
    // Vectors are compared with ==, which treats -0 and 0 as equal; the sign is pinned by the
    // writer's own number table.
    EXPECT_EQ(f, floats);
    std::vector<double> d;
    EXPECT_TRUE(reader.make_pair("D", d));
    EXPECT_EQ(d, doubles);

    std::vector<int> empty{4, 5};
    // The writer leaves out the key of an empty vector, so the reader finds nothing and the target
    // keeps 4 and 5. An empty list therefore does not replace a non-empty default on reading.
    EXPECT_FALSE(reader.make_pair("Empty", empty));
    EXPECT_EQ(empty, (std::vector<int>{4, 5}));

    char c = 0;
    // The character travels as the number 68.
    EXPECT_TRUE(reader.make_pair("C", c));
    EXPECT_EQ(c, 'D');
    double nan = 7;
    // NaN and infinity are written as null, which is refused for a double, so the target keeps its
    // earlier value of 7.
    EXPECT_FALSE(reader.make_pair("Nan", nan));
    EXPECT_EQ(nan, 7);
    EXPECT_EQ(reader.error, simdjson::INCORRECT_TYPE);
    EXPECT_FALSE(reader.make_pair("Inf", nan));
}

} // namespace
