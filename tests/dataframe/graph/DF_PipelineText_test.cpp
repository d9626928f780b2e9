// Step text: call texts, writing the ".formula" file, quoting outside texts,
// and the column maps of cross-linked sheets.
#include "DF_PipelineFixture.h"

namespace pipeline_test {
namespace {

// These tests pin down the text form of pipeline steps and the column tracking built on step
// arguments. Call building and quoting are checked as plain string results, while UpdateEditor is
// checked through the bytes it leaves on disk. The column map cases need real sheets, because a
// cross-link takes its columns from the sheet it names.
class PipelineTextTest : public PipelineTest {
protected:
    std::string Formula() { return tarvo::test::ReadFile(Data() / "S.formula"); }
};

TEST_F(PipelineTextTest, FunctionStringsJoinArgumentsWithCommas)
{
    EXPECT_EQ(ImplDF::MakeFunctionString("GETTABLE", {"\"orders\""}), "GETTABLE(\"orders\")\n");
    EXPECT_EQ(ImplDF::MakeFunctionString("CONNECT", {"\"sales\"", "\"main\""}), "CONNECT(\"sales\",\"main\")\n");
    EXPECT_EQ(ImplDF::MakeFunctionString("FINAL", {}), "FINAL()\n");
}

TEST_F(PipelineTextTest, QuotedTextsCannotEndTheCallOrStartALine)
{
    const struct {
        // Held as std::string because one case has a zero byte in the middle, where a C string
        // would end.
        std::string text, quoted;
    } cases[] = {
        {"orders", "\"orders\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"x\")\nSQL(\"drop", "\"x\\\")\\nSQL(\\\"drop\""},
        {"cr\rtab\t", "\"cr\\rtab\\t\""},
        {std::string("nul\0z", 5), "\"nul\\x00z\""},
    };
    for (const auto& c : cases) {
        const std::string quoted = ImplDF::QuoteStepText(c.text);
        EXPECT_EQ(quoted, c.quoted);
        // Each call text ends with a newline, so a raw one inside an argument would split the step
        // in two.
        EXPECT_EQ(quoted.find('\n'), std::string::npos);
    }
}

TEST_F(PipelineTextTest, UpdateEditorWritesAppendsAndTreatsAZeroByteAsEmpty)
{
    ImplDF::UpdateEditor("S", "A()\n", 'a', 0);
    EXPECT_EQ(Formula(), "A()\n");
    ImplDF::UpdateEditor("S", "B()\n", 'a', 0);
    EXPECT_EQ(Formula(), "A()\nB()\n");
    ImplDF::UpdateEditor("S", "C()\n", 'w', 0);
    EXPECT_EQ(Formula(), "C()\n");
    // An empty write leaves a single zero byte, and the next append replaces it rather than
    // following it.
    ImplDF::UpdateEditor("S", "", 'w', 0);
    EXPECT_EQ(Formula(), std::string(1, '\0'));
    ImplDF::UpdateEditor("S", "D()\n", 'a', 0);
    EXPECT_EQ(Formula(), "D()\n");
    // Mode 'i' inserts at the given offset: position 1 of "D()" gives "DX()".
    ImplDF::UpdateEditor("S", "X", 'i', 1);
    EXPECT_EQ(Formula(), "DX()\n");
    // An unknown mode leaves the file as it was.
    ImplDF::UpdateEditor("S", "Z", 'q', 0);
    EXPECT_EQ(Formula(), "DX()\n");
    // A name that would leave the folder writes nothing.
    tarvo::test::StdoutCapture out;
    ImplDF::UpdateEditor("../evil", "E()\n", 'w', 0);
    EXPECT_NE(out.Text().find("Failed to create new file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Data().parent_path() / "evil.formula"));
}

TEST_F(PipelineTextTest, ColumnMapsFollowTheSteps)
{
    MakeSheet("Five", "|Server", {"a", "b", "c", "d", "e"}, {TypeInt, TypeInt, TypeInt, TypeInt, TypeInt},
              {{"1", "2", "3", "4", "5"}});
    MakeSheet("Three", "|Server", {"a", "b", "c"}, {TypeInt, TypeInt, TypeInt}, {{"1", "2", "3"}});
    struct Case {
        const char* step;
        std::vector<std::string> args;
        std::vector<int> before, after;
    };
    // Arguments are positions in the current map, and entries are source columns. GROUPSUM 1,9 on
    // {4,5,6} takes 5 from position 1 and gives -1 for 9, which is past the end. CROSSLINK
    // replaces the map instead, dropping column 7 of a five-column sheet, but an unknown sheet
    // leaves it unchanged.
    const std::vector<Case> cases = {
        {"CROSSLINK", {"\"Five\"", "2", "7"}, {}, {2}},
        {"CROSSLINK", {"\"Three\""}, {9}, {0, 1, 2}},
        {"CROSSLINK", {"\"Nope\"", "1"}, {7}, {7}},
        {"GROUPSUM", {"1", "9"}, {4, 5, 6}, {5, -1}},
        {"GROUPCOUNT", {"0", "x"}, {4, 5}, {4, -1}},
        {"ADDCOLUMN", {"N", "A1"}, {0, 1}, {0, 1, -1}},
        {"SORT", {"0"}, {3, 1}, {3, 1}},
        {"GROUPSUM", {}, {3}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<int> map = c.before;
        DF_UpdateColMap(c.step, c.args, map);
        EXPECT_EQ(map, c.after);
    }
    // Reversing the order maps 0 and 1 to 4 and 3, while the middle column 2 stays 2.
    sheets->GetDSheetP("Five")->ColOrder = {4, 3, 2, 1, 0};
    std::vector<int> map;
    DF_UpdateColMap("CROSSLINK", {"\"Five\"", "2", "7"}, map);
    EXPECT_EQ(map, (std::vector<int>{2}));
    DF_UpdateColMap("CROSSLINK", {"\"Five\"", "0", "1"}, map);
    EXPECT_EQ(map, (std::vector<int>{4, 3}));
}

} // namespace
} // namespace pipeline_test
