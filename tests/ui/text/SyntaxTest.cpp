// The Python tokenizer and its keyword classifier: classes per byte for the
// token shapes of Python source, numbers, strings and comments.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/text/UISyntax.h"

namespace {

using namespace UILib;

// Feeds short Python texts to the tokenizer and the keyword classifier and compares the class
// numbers they produce with expected ones. CellsOf makes one cell per byte and presets its colour
// to kUnwritten, so a byte the tokenizer skips can be told from one given class 0. Classes runs
// the tokenizer over such cells and renders the result as a string that lines up with the input.
// CastKT is tested directly with hand-built tokens, and the final test covers the name lookups. No
// harness or UI context is needed.
constexpr int kUnwritten = -9;

std::vector<CharCell> CellsOf(const std::string& text)
{
    std::vector<CharCell> cells(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The index links a cell to its byte in the text; the classifier goes through it, as the
        // out-of-range test below relies on.
        cells[i].index = int(i);
        cells[i].ch = text[i];
        cells[i].color = kUnwritten;
    }
    return cells;
}

// Classes per byte as one character each: '0'..'9', 'A' for 10, '.' for a
// byte the tokenizer left alone. Reads like the text it describes.
std::string Classes(std::string text)
{
    std::vector<CharCell> cells = CellsOf(text);
    ParsePythonSyntax(cells, text, 0);
    std::string out;
    // Class 10 is written as one letter so that every byte keeps one column; the plain digit
    // conversion holds only for 0 to 9.
    for (const CharCell& c : cells)
        out += c.color == kUnwritten ? '.' : c.color == 10 ? 'A' : char('0' + c.color);
    return out;
}

TEST(PythonSyntax, ClassesPerByte)
{
    struct Case {
        const char* name;
        std::string text;
        std::string classes;
    };
    // The digits are syntax class numbers, such as 1 operator, 3 integer, 4 float, 5 unquoted name
    // and 9 keyword. In "a - -1" the first minus follows a name and is an operator, while the
    // second joins the number, which then gets the float class: "5.1.44". Spaces stay '.' outside
    // strings and comments but take the class of the token inside them.
    const std::vector<Case> cases = {
        {"assignment", "x = 1 + foo(2.5)", "5.1.3.1.55524442"},
        {"definition", "def f(a, b):", "999.5252.520"},
        {"built-in name", "print(x)", "AAAAA252"},
        {"keywords", "if x in y", "99.5.99.5"},
        {"keyword prefix is a name", "ifx", "555"},
        {"capitalised constant", "True", "5555"},
        {"negative float", "x=-1.5", "514444"},
        {"unary minus at the start", "- 1", "4.3"},
        {"binary then unary", "a - -1", "5.1.44"},
        {"minus after a line end", "a\n-1", "5.13"},
        {"minus after a closing bracket", "f(x)-1", "525244"},
        {"colon joins a negative number", "a:-1", "5444"},
        {"two dots", "1..2", "5555"},
        {"exponent", "1e5", "555"},
        {"hexadecimal", "0x1F", "5555"},
        {"leading dot", ".5", "44"},
        {"trailing dot", "5.", "44"},
        {"colon takes the name after it", "a:b", "555"},
        {"colon at the end", "a:", "50"},
        {"slice", "x[1:2]", "523332"},
        {"less or equal", "a<=b", "5115"},
        {"not equal", "a<>b", "5115"},
        {"greater or equal", "a>=b", "5115"},
        {"double equals are two tokens", "a==b", "5115"},
        {"comment to the line feed", "abc#x\ny", "5558885"},
        {"comment ending at a carriage return", "#x\r\ny", "888.5"},
        {"single-quoted string", "s = 'it'", "5.1.6666"},
        {"three-quote string", "\"\"\"doc\"\"\"x = 1", "7777777775.1.3"},
        {"backslash does not escape", "\"a\\\"b\"", "777757"},
        {"string stops before a line feed", "\"ab\ncd\" x", "777.55777"},
        {"closing run too near the end", "\"\"\"ab\"\"\"", "77777777"},
        {"closing run with two after it", "\"\"\"ab\"\"\"cd", "7777777755"},
        {"empty three-quote string", "\"\"\"\"\"\"ab", "77777755"},
        {"unterminated string", "x 'abc", "5.6666"},
        {"unterminated comment", "# all", "88888"},
        {"prefix letter is its own name", "f'a'", "5666"},
        {"name starting with a digit", "1abc", "5555"},
        {"operators", "a%b|c", "51515"},
        {"tab and carriage return are not written", "a\t\rb", "5..5"},
        {"brackets and comma", "{[(,)]}", "2222222"},
        {"at sign and tilde", "@~!", "111"},
        {"word characters", "a.b$c?d", "5555555"},
    };
    // A mismatch is reported with the case name and the loop goes on, so one run shows all failing
    // shapes.
    for (const Case& c : cases)
        EXPECT_EQ(Classes(c.text), c.classes) << c.name;
}

TEST(PythonSyntax, EmptyCellsWriteNothing)
{
    // The text is longer than the empty cell list, so the amount of work must follow the cells and
    // not the text.
    std::vector<CharCell> cells;
    std::string text = "ignored";
    ParsePythonSyntax(cells, text, 0);
    EXPECT_TRUE(cells.empty());
}

TEST(PythonSyntax, KeywordClassifier)
{
    // One word with the class before the call, the class expected after it, and the expected
    // contents of the scratch list.
    struct Case {
        std::string word;
        int start;  // class before
        int result;
        std::vector<std::string> scratch; // the row compared last
    };
    // A match changes the class: "global" goes from 3 to 9. "gx" is compared with the same row,
    // matches nothing and keeps 3. "None" reaches no row at all, so the scratch list keeps its
    // marker.
    const std::vector<Case> cases = {
        {"as", 5, 9, {"as", "assert", "and"}},
        {"and", 5, 9, {"as", "assert", "and"}},
        {"bytes", 5, 10, {"bool", "bytearray", "bytes", "basestring", "buffer"}},
        {"zip", 5, 10, {"zip"}},
        {"map", 5, 10, {"map", "memoryview"}},
        {"yield", 5, 9, {"yield"}},
        {"nonlocal", 5, 9, {"nonlocal", "not"}},
        {"classy", 5, 5, {"classmethod", "complex"}},
        {"global", 3, 9, {"global"}},
        {"gx", 3, 3, {"global"}},
        {"None", 5, 5, {"untouched"}},
        {"hello", 5, 5, {"untouched"}},
        {"_if", 5, 5, {"untouched"}},
    };
    for (const Case& c : cases) {
        // The word sits inside a longer text: the token covers only its bytes.
        std::string text = "  " + c.word + " tail";
        std::vector<CharCell> cells = CellsOf(text);
        std::vector<int> token;
        // The two leading spaces shift the word, so "as" becomes the token {2, 3}.
        for (size_t i = 0; i < c.word.size(); ++i)
            token.push_back(int(i + 2));
        // The marker shows whether the classifier replaced the list or returned without comparing.
        std::vector<std::string> scratch = {"untouched"};
        int cls = c.start;
        CastKT(cls, token, cells, scratch, text);
        EXPECT_EQ(cls, c.result) << c.word;
        EXPECT_EQ(scratch, c.scratch) << c.word;
    }
}

TEST(PythonSyntax, CellsThatDoNotBelongToTheTextThrow)
{
    std::string text = "ab";
    std::vector<CharCell> cells = CellsOf("abc");
    // The cell itself exists, but its index 7 lies past the two-byte text, so the throw must come
    // from the text lookup.
    cells[2].index = 7;
    std::vector<int> token = {2};
    std::vector<std::string> scratch;
    int cls = 5;
    EXPECT_THROW(CastKT(cls, token, cells, scratch, text), std::out_of_range);
}

TEST(SyntaxNames, ClassAndElementNames)
{
    EXPECT_EQ(UISyntaxClassName(0), "UNCAST");
    EXPECT_EQ(UISyntaxClassName(11), "BRACKET");
    EXPECT_EQ(UISyntaxClassName(16), "CUSTOM SELECT");
    // Valid class ids run from 0 to 16; the first id past the end and a negative one both give an
    // empty name.
    EXPECT_EQ(UISyntaxClassName(17), "");
    EXPECT_EQ(UISyntaxClassName(-1), "");
    EXPECT_EQ(UIEditorElementName(0), "ACTIVE CURSOR");
    EXPECT_EQ(UIEditorElementName(10), "CELL (EDIT MODE)");
    EXPECT_EQ(UIEditorElementName(14), "SEARCH TERM");
    // Editor elements end at 14, so 15 is the first id without a name.
    EXPECT_EQ(UIEditorElementName(15), "");
}

} // namespace
