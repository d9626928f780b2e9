// The compact JSON writer: separators, number text, string escapes and lists.
#include "core/basics/JsonWriter.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// The writer lives in an inner block because its destructor writes the closing brace. With an
// empty body the result is {}; taking the text before the block ends would miss the last
// character.
std::string Written(const std::function<void(JsonWriter&)>& body)
{
    std::ostringstream out;
    {
        JsonWriter w(out);
        body(w);
    }
    return out.str();
}

// Both sizes used, 11 and 9.5, are exact in binary. The order of the calls in serialize fixes the
// order of the keys in the expected text.
struct Font {
    float Size = 11.f;
    std::string Name = "Open Sans";
    template <class A> void serialize(A& a)
    {
        a.make_pair("Size", Size);
        a.make_pair("Name", Name);
    }
};

struct Case {
    const char* name;
    // A std::function rather than a plain pointer, since some of the number cases capture a value
    // such as nanf.
    std::function<void(JsonWriter&)> body;
    const char* expected;
};

TEST(JsonWriter, DocumentShapes)
{
    // The writer works out the commas itself. A name or an opening brace does not call for one,
    // but a finished scalar or closed object does, so "B" gets a comma before it and its {} gets
    // none. An empty vector or record list writes neither key nor brackets, while an empty inner
    // list is written as [] so that the outer list keeps its length.
    const Case cases[] = {
        {"empty document", [](JsonWriter&) {}, "{}"},
        {"comma only after a completed value",
         [](JsonWriter& w) { w.add_name("A"); w.add_elem(1); w.add_name("B"); w.begin(); w.end(); },
         R"({"A":1,"B":{}})"},
        {"values after a closed object",
         [](JsonWriter& w) { w.add_name("O"); w.begin(); w.add_name("x"); w.add_elem(true); w.end(); w.add_name("z"); w.add_elem(false); },
         R"({"O":{"x":true},"z":false})"},
        {"array of objects",
         [](JsonWriter& w) { w.add_name("L"); w.begin_array(); w.begin(); w.end(); w.begin(); w.add_name("k"); w.add_elem(2); w.end(); w.end_array(); },
         R"({"L":[{},{"k":2}]})"},
        {"array of scalars", [](JsonWriter& w) { w.add_name("L"); w.begin_array(); w.add_elem(1); w.add_elem("a"); w.add_elem(2.5); w.end_array(); },
         R"({"L":[1,"a",2.5]})"},
        {"empty vector leaves no trace",
         [](JsonWriter& w) { w.add_name("A"); w.add_elem(1); w.make_pair("E", std::vector<int>{}); w.add_name("B"); w.add_elem(2); },
         R"({"A":1,"B":2})"},
        {"vectors", [](JsonWriter& w) { w.make_pair("I", std::vector<int>{1, -2}); w.make_pair("S", std::vector<std::string>{"a", "b"}); w.make_pair("F", std::vector<float>{0.5f}); },
         R"({"I":[1,-2],"S":["a","b"],"F":[0.5]})"},
        {"lists of lists, an empty inner list kept",
         [](JsonWriter& w) { w.make_pair("I", std::vector<std::vector<int>>{{1, 2}, {}}); w.make_pair("D", std::vector<std::vector<double>>{{0.5}}); },
         R"({"I":[[1,2],[]],"D":[[0.5]]})"},
        {"nested record", [](JsonWriter& w) { Font f; w.make_pair("Font", f); }, R"({"Font":{"Size":11,"Name":"Open Sans"}})"},
        {"list of records", [](JsonWriter& w) { std::vector<Font> fs(2); fs[1].Size = 9.5f; w.make_pair("Fonts", fs); },
         R"({"Fonts":[{"Size":11,"Name":"Open Sans"},{"Size":9.5,"Name":"Open Sans"}]})"},
        {"empty list of records", [](JsonWriter& w) { std::vector<Font> fs; w.make_pair("Fonts", fs); }, "{}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.body), c.expected) << c.name;
}

TEST(JsonWriter, NumberText)
{
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Values are added without a name, so these texts are not valid objects; the braces merely
    // frame the number text. Digits are the fewest that identify the value in its own type: 0.1f
    // gives 0.1, where widening to double first would give 0.10000000149011612. The shorter of
    // plain and exponent form is used, and plain on a tie: 10000 and 1e+04 both take five
    // characters, but 1e+05 beats 100000. JSON has no NaN or infinity, so they become null.
    const Case cases[] = {
        {"float 20", [](JsonWriter& w) { w.add_elem(20.0f); }, "{20}"},
        {"float 0.755 in float digits", [](JsonWriter& w) { w.add_elem(0.755f); }, "{0.755}"},
        {"float 0.1 not widened", [](JsonWriter& w) { w.add_elem(0.1f); }, "{0.1}"},
        {"float 1000", [](JsonWriter& w) { w.add_elem(1000.0f); }, "{1000}"},
        {"negative zero", [](JsonWriter& w) { w.add_elem(-0.0f); }, "{-0}"},
        {"double 0.2", [](JsonWriter& w) { w.add_elem(0.2); }, "{0.2}"},
        {"double third", [](JsonWriter& w) { w.add_elem(1.0 / 3.0); }, "{0.3333333333333333}"},
        {"exponent when shorter", [](JsonWriter& w) { w.add_elem(1e20); }, "{1e+20}"},
        {"small exponent", [](JsonWriter& w) { w.add_elem(1e-5); }, "{1e-05}"},
        {"plain on a tie", [](JsonWriter& w) { w.add_elem(10000.0); }, "{10000}"},
        {"exponent one digit shorter", [](JsonWriter& w) { w.add_elem(100000.0); }, "{1e+05}"},
        {"NaN float", [nanf](JsonWriter& w) { w.add_elem(nanf); }, "{null}"},
        {"negative NaN double", [](JsonWriter& w) { w.add_elem(-std::nan("")); }, "{null}"},
        {"infinity", [inf](JsonWriter& w) { w.add_elem(inf); }, "{null}"},
        {"negative infinity float", [](JsonWriter& w) { w.add_elem(-std::numeric_limits<float>::infinity()); }, "{null}"},
        {"int minimum", [](JsonWriter& w) { w.add_elem(std::numeric_limits<int>::min()); }, "{-2147483648}"},
        {"long minimum", [](JsonWriter& w) { w.add_elem(std::numeric_limits<long>::min()); }, "{-9223372036854775808}"},
        {"unsigned long maximum", [](JsonWriter& w) { w.add_elem(std::numeric_limits<unsigned long>::max()); }, "{18446744073709551615}"},
        {"unsigned int", [](JsonWriter& w) { w.add_elem(4000000000u); }, "{4000000000}"},
        {"char D", [](JsonWriter& w) { w.add_elem('D'); }, "{68}"},
        {"char 0xFF", [](JsonWriter& w) { w.add_elem(static_cast<char>(0xFF)); }, "{-1}"},
        {"bools", [](JsonWriter& w) { w.add_elem(true); w.add_elem(false); }, "{true,false}"},
        {"null keeps the comma rule", [nanf](JsonWriter& w) { w.add_name("a"); w.add_elem(nanf); w.add_name("b"); w.add_elem(1); }, R"({"a":null,"b":1})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.body), c.expected) << c.name;
}

TEST(JsonWriter, NumberTextIgnoresTheLocale)
{
    // A comma-decimal locale must not leak into the file.
    std::string text;
    {
        // The locale object lives just for this block, so it is in force while the numbers are
        // written and gone before the comparison. A decimal comma would split 1234.5 into what
        // reads as two elements.
        tarvo::test::CommaLocale comma;
        text = Written([](JsonWriter& w) { w.add_elem(1234.5); w.add_elem(0.25f); });
    }
    EXPECT_EQ(text, "{1234.5,0.25}");
}

TEST(JsonWriter, StringEscapes)
{
    // The fields are std::string because one value holds a zero byte in its middle, which a plain
    // literal pointer could not carry past the first part.
    struct StringCase {
        const char* name;
        std::string value;
        std::string expected;
    };
    // Invalid UTF-8 is replaced byte by byte, not once per sequence: the truncated pair E2 82
    // gives two replacement characters and F4 90 80 80 gives four. Everything from the first zero
    // byte on is dropped, so the five bytes of that case end up as "ab". A slash needs no escape
    // in JSON and gets none.
    const StringCase cases[] = {
        {"empty", "", R"("")"},
        {"line break", "a\nb", R"("a\nb")"},
        {"tab", "a\tb", R"("a\tb")"},
        {"quote and backslash", "say \"C:\\x\"", R"("say \"C:\\x\"")"},
        {"backspace, form feed, return", "\b\f\r", R"("\b\f\r")"},
        {"other control bytes", std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"solidus unescaped", "a/b", R"("a/b")"},
        {"cut at a zero byte", std::string("ab\0cd", 5), R"("ab")"},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"stray byte replaced", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
        {"truncated sequence", "\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const StringCase& c : cases) {
        // The same value goes through add_elem and then straight through AppendQuoted, so both
        // routes must give the same text. The braces come from the surrounding document.
        EXPECT_EQ(Written([&](JsonWriter& w) { w.add_elem(c.value); }), "{" + c.expected + "}") << c.name;
        // AppendQuoted adds to the string it is given, so each case starts with an empty one.
        std::string direct;
        JsonWriter::AppendQuoted(direct, c.value);
        EXPECT_EQ(direct, c.expected) << c.name;
    }
}

TEST(JsonWriter, KeysStayValidJson)
{
    EXPECT_EQ(Written([](JsonWriter& w) { w.add_name("GPU Device Name"); w.add_elem("x"); }), R"({"GPU Device Name":"x"})");
    // Keys are escaped like values. Left as it is, the inner quote would end the key early and
    // make the document unreadable.
    EXPECT_EQ(Written([](JsonWriter& w) { w.add_name("a\"b"); w.add_elem(1); }), R"({"a\"b":1})");
}

} // namespace
