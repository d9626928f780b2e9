// The recipe call scan of data-sheet code, run headless on character lists:
// the blocks it cuts, the colour class of every character, the error texts,
// and the order checks of live and cross-link calls.
#include "server/ServerRecipeBlocks.h"
#include "ui/text/UITextMap.h"
#include "sheets/tiles/EngineHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "sheets/project/SheetManager.h"
#include "support/RecipeTestRegistry.h"
#include "support/TestEnv.h"

namespace {

using Blocks::ServerRecipe;
using Blocks::ServerRecipeBlocks;

// One character per element: '.' plain, 'c' comment, 'f' formula argument,
// 'n' recipe name, 'a' argument, 'E' error.
std::string ScanColours(const std::vector<ServerRecipeBlocks::CharData>& chars)
{
    std::string out;
    for (const auto& c : chars) {
        // A class outside the known ones shows as '?', so a stale 7 left by the scan cannot pass
        // for a valid colour.
        switch (c.style) {
        case 0: out += '.'; break;
        case 8: out += 'c'; break;
        case 10: out += 'f'; break;
        case 13: out += 'n'; break;
        case 14: out += 'a'; break;
        case 15: out += 'E'; break;
        default: out += '?';
        }
    }
    return out;
}

// A block as "Line:Text|Formula|Error|args" with line breaks shown as \n.
std::string ScanBlockText(const ServerRecipeBlocks::FormulaBlock& block)
{
    std::string text;
    for (char ch : block.Text)
        text += ch == '\n' ? std::string("\\n") : ch == '\r' ? std::string("\\r") : std::string(1, ch);
    // A block that is no recipe shows "-" in place of a formula. Line breaks inside arguments stay
    // raw, unlike those in the text.
    std::string out = std::to_string(block.Line) + ":" + text + "|" + (block.IsRecipe ? block.Formula : "-") + "|" +
                      block.Error + "|";
    for (size_t k = 0; k < block.Args.size(); ++k)
        out += (k ? "," : "") + block.Args[k];
    return out;
}

// Each test gets a fresh hub and project, while the recipe registry is built once for the suite.
// Scan fills `chars` and then `scan`, and the helpers read from these, so their answers belong to
// the latest scan.
class ServerRecipeScanTest : public ::testing::Test {
protected:
    // release hands the registry over as a plain pointer, so TearDownTestSuite has to delete it.
    static void SetUpTestSuite() { registry = tarvo::test::MakeTestRecipeRegistry().release(); }
    static void TearDownTestSuite()
    {
        delete registry;
        registry = nullptr;
    }
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->SetProjectFolder(tarvo::test::ScratchDir("scan") / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        // CROSSLINK("Src") needs an existing sheet of that name; this one is it, and "Nope" in the
        // tests below deliberately is not.
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Src", -1);
        scan.Registry = registry;
        scan.Sheets = &Blocks::Engine(); // the registry installed above
    }
    void TearDown() override
    {
        LogManager::Project.Close();
        hub.reset();
    }

    // Scans the code as a text map's characters: one element per byte and
    // the terminator.
    void Scan(const std::string& code, ServerRecipe::RecipeType type)
    {
        scan.Type = type;
        // One element more than the text has bytes: the last is the terminator, marked by the text
        // index -1, and it gets a class like the rest.
        chars.assign(code.size() + 1, {});
        for (size_t i = 0; i < code.size(); ++i) {
            chars[i].ch = static_cast<uint8_t>(code[i]);
            chars[i].textIndex = static_cast<int>(i);
            chars[i].style = 7; // stale classes the scan must reset
        }
        chars.back().textIndex = -1;
        scan.ScanFormulas(chars);
    }
    std::vector<std::string> BlockTexts() const
    {
        std::vector<std::string> out;
        for (const auto& block : scan.Blocks)
            out.push_back(ScanBlockText(block));
        return out;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& block : scan.Blocks)
            if (block.HasError)
                out.push_back(block.Error);
        return out;
    }

    static Blocks::ServerRecipeManager* registry;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::SheetManager* sheets = nullptr;
    ServerRecipeBlocks scan;
    std::vector<ServerRecipeBlocks::CharData> chars;
};

Blocks::ServerRecipeManager* ServerRecipeScanTest::registry = nullptr;

const ServerRecipe::RecipeType ScanLive = ServerRecipe::LIVE;
const ServerRecipe::RecipeType ScanCross = ServerRecipe::CROSSLINK;

TEST_F(ServerRecipeScanTest, CodeIsCutIntoBlocksWithColourClasses)
{
    const struct {
        const char* what;
        ServerRecipe::RecipeType type;
        std::string code;
        // Arguments appear as they are after checking, so b:b shows as 1, B3 as 2,1, a left-out
        // one as its default (10 for OPT), and MANY's three columns as 0,1,2.
        std::vector<std::string> blocks;
        // The last row in steps: "a" closes, the next quote is ordinary, b follows, and the quote
        // after it opens a new text that takes in the comma and closes at the next quote. The
        // parenthesis behind that ends the call, which leaves the final quote and parenthesis as a
        // comment.
        std::string colours;
    } cases[] = {
        {"a live sheet: calls, a line break block, a comment", ScanLive,
         "CONNECT(\"a\", \"b\")\n# note\nGETTABLE( \"T\" )",
         {"0:CONNECT(\"a\", \"b\")|CONNECT||\"a\",\"b\"", "0:\\n|-||", "1:# note|-||", "1:\\n|-||",
          "2:GETTABLE( \"T\" )|GETTABLE||\"T\""},
         "nnnnnnn.aaa.aaaa.ccccccccnnnnnnnn.aaaaa.c"},
        {"a statement without a call is a plain block", ScanLive, "just text", {"0:just text|-||"}, ".........."},
        {"spaces around the name are coloured with it", ScanLive, " CONNECT (\"a\",\"b\")",
         {"0: CONNECT (\"a\",\"b\")|CONNECT||\"a\",\"b\""}, "nnnnnnnnn.aaa.aaa.c"},
        {"text after a call is a comment; a second call there is not looked up", ScanLive,
         "CONNECT(\"a\",\"b\") SQL(\"r\")", {"0:CONNECT(\"a\",\"b\")|CONNECT||\"a\",\"b\"", "0: SQL(\"r\")|-||"},
         "nnnnnnn.aaa.aaa.cccccccccc"},
        {"a carriage return joins the run, blank lines count", ScanCross, "# a\r\n\n\n# b",
         {"0:# a|-||", "0:\\r\\n\\n\\n|-||", "3:# b|-||"}, "cccc...cccc"},
        {"an optional argument left out takes its default", ScanCross, "CROSSLINK(\"Src\")\nOPT(\"x\")",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||", "1:OPT(\"x\")|OPT||\"x\",10"},
         "nnnnnnnnn.aaaaa.cnnn.aaa.c"},
        {"an empty argument with a default, normalised arguments", ScanCross,
         "CROSSLINK(\"Src\")\nOPT(\"x\",)\nFILTER(b:b, \"1\")\nAT(B3)\nFLAG(0)",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||", "1:OPT(\"x\",)|OPT||\"x\",10", "1:\\n|-||",
          "2:FILTER(b:b, \"1\")|FILTER||1,\"1\"", "2:\\n|-||", "3:AT(B3)|AT||2,1", "3:\\n|-||",
          "4:FLAG(0)|FLAG||False"},
         "nnnnnnnnn.aaaaa.cnnn.aaa..cnnnnnn.aaa.aaaa.cnn.aa.cnnnn.a.c"},
        {"an expanding argument repeats with the last part's type", ScanCross,
         "CROSSLINK(\"Src\")\nMANY(A:A,B:B,C:C)",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||", "1:MANY(A:A,B:B,C:C)|MANY||0,1,2"},
         "nnnnnnnnn.aaaaa.cnnnn.aaa.aaa.aaa.c"},
        {"parentheses nest in a formula argument, braces in JSON", ScanCross,
         "CROSSLINK(\"Src\")\nADDCOLUMN(\"n\", (A1+1)*2)\nJSONARG({\"a\":[1,2]})",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||",
          "1:ADDCOLUMN(\"n\", (A1+1)*2)|ADDCOLUMN||\"n\",(A1+1)*2", "1:\\n|-||",
          "2:JSONARG({\"a\":[1,2]})|JSONARG||{\"a\":[1,2]}"},
         "nnnnnnnnn.aaaaa.cnnnnnnnnn.aaa.fffffffff.cnnnnnnn.aaaaaaaaaaa.c"},
        {"a quoted text keeps escaped quotes, parentheses and line breaks", ScanCross,
         "CROSSLINK(\"Src\")\nONE(\"a)\\\"b\nc\")\nNOW( )",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||", "1:ONE(\"a)\\\"b\\nc\")|ONE||\"a)\\\"b\nc\"",
          "1:\\n|-||", "2:NOW( )|NOW||"},
         "nnnnnnnnn.aaaaa.cnnn.aaaaaaaaa.cnnn...c"},
        {"a quote right after a closing quote is ordinary; the next one opens a quoted text", ScanCross,
         "CROSSLINK(\"Src\")\nONE(\"a\"\"b\",\")\")",
         {"0:CROSSLINK(\"Src\")|CROSSLINK||\"Src\"", "0:\\n|-||", "1:ONE(\"a\"\"b\",\")|ONE||\"a\"\"b\",\"", "1:\")|-||"},
         "nnnnnnnnn.aaaaa.cnnn.aaaaaaaa.ccc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scan(c.code, c.type);
        EXPECT_EQ(BlockTexts(), c.blocks);
        EXPECT_EQ(ScanColours(chars), c.colours);
    }
}

TEST_F(ServerRecipeScanTest, FaultyCallsCarryTheirErrorTexts)
{
    // A valid source comes first: without it a cross-link call would fail with "Missing CROSSLINK
    // function", which would hide the error under test.
    const std::string XL_HEAD = "CROSSLINK(\"Src\")\n";
    // Close cases differ by a single character: PAIR("a") has too few arguments, while PAIR("a",)
    // announces a second one and leaves it empty. A line break between arguments makes the
    // function incomplete, but inside nested parentheses or braces it is reported as a break
    // within an argument. NUMS(x,y) has two bad arguments and names just the first.
    const struct {
        const char* what;
        ServerRecipe::RecipeType type;
        std::string code;
        std::vector<std::string> errors;
    } cases[] = {
        {"lower-case name", ScanLive, "connect(\"a\",\"b\")", {"Formula not found"}},
        {"name after an assignment", ScanLive, "x = SQL(\"q\")", {"Formula not found"}},
        {"a cross-link recipe in a live scan", ScanLive, "FILTER(A:A,\"1\")", {"Formula not found"}},
        {"text in a call without arguments", ScanCross, XL_HEAD + "NOW(1)", {"Invalid number of arguments"}},
        {"too few arguments", ScanCross, XL_HEAD + "PAIR(\"a\")", {"Invalid number of arguments"}},
        {"too many arguments", ScanCross, XL_HEAD + "PAIR(\"a\",\"b\",\"c\")", {"Too many arguments"}},
        {"a line break inside a call", ScanCross, XL_HEAD + "PAIR(\"a\",\n\"b\")", {"Incomplete function"}},
        {"a line break inside a list's parentheses", ScanCross, XL_HEAD + "LISTARG((1,\n2))",
         {"Newline in the middle of an argument"}},
        {"a line break inside JSON braces", ScanCross, XL_HEAD + "JSONARG({\"a\":\n1})",
         {"Newline in the middle of an argument"}},
        {"a line break in a list outside parentheses", ScanCross, XL_HEAD + "LISTARG(1\n)", {"Incomplete function"}},
        {"the text ends inside a call", ScanCross, XL_HEAD + "ONE(\"a\"", {"Missing formula closing parenthesis"}},
        {"the text ends inside a quoted text", ScanCross, XL_HEAD + "ONE(\"a)", {"Missing formula closing parenthesis"}},
        {"F() of a one-argument recipe without default", ScanCross, XL_HEAD + "ONE()", {"Empty argument"}},
        {"a left-out required argument", ScanCross, XL_HEAD + "PAIR(\"a\",)", {"Empty argument"}},
        {"argument checks stop at the first failure", ScanCross, XL_HEAD + "NUMS(x,y)",
         {"Invalid input in argument 1, Not an integer"}},
        {"the second argument fails", ScanCross, XL_HEAD + "NUMS(1,y)", {"Invalid input in argument 2, Not a number"}},
        {"a string without quotes", ScanCross, XL_HEAD + "ONE(abc)", {"Invalid input in argument 1, Missing quotes"}},
        {"a bad column", ScanCross, XL_HEAD + "FILTER(B:C,\"1\")",
         {"Invalid input in argument 1, Invalid A1 column notation"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scan(c.code, c.type);
        EXPECT_EQ(Errors(), c.errors);
        // The counter and the flag are kept beside the blocks and have to agree with them; each
        // row expects exactly one error, so one mistake must not bring a second message.
        EXPECT_EQ(scan.NbErrors, static_cast<int32_t>(c.errors.size()));
        EXPECT_EQ(scan.HasErrors, !c.errors.empty());
    }
}

// Shows what survives of a faulty call. A name that is not found turns its whole line into one
// block without a recipe; a failed argument check keeps recipe and arguments; too many arguments
// keep the recipe alone.
TEST_F(ServerRecipeScanTest, AnErrorBlockIsOneBlockColouredAsError)
{
    // "Formula not found": the whole line, from the name to the line break.
    Scan("CONNECT(\"a\",\"b\")\nBAD(1, 2) tail\nSQL(\"r\")", ScanLive);
    // Two calls, the faulty line and the two line breaks between them; breaks are blocks of their
    // own.
    ASSERT_EQ(scan.Blocks.size(), 5u);
    EXPECT_EQ(ScanBlockText(scan.Blocks[2]), "1:BAD(1, 2) tail|-|Formula not found|");
    // Fifteen E: the fourteen characters of "BAD(1, 2) tail" and the line break behind them.
    EXPECT_EQ(ScanColours(chars), "nnnnnnn.aaa.aaa.cEEEEEEEEEEEEEEEnnn.aaa.c");
    EXPECT_EQ(scan.NbRecipes, 2);
    // "Invalid input": the block keeps its recipe and arguments.
    Scan("CROSSLINK(\"Src\")\nNUMS(1,y)", ScanCross);
    const auto& block = scan.Blocks.back();
    EXPECT_TRUE(block.IsRecipe);
    EXPECT_EQ(block.Args, (std::vector<std::string>{"1", "y"}));
    // Ranges are half-open positions in the character list. CROSSLINK("Src") takes 0 to 15 and its
    // break 16, so NUMS starts at 17, its parenthesis is at 21, 1 lies in [22, 23) and y in [24,
    // 25).
    EXPECT_EQ(block.ArgRanges, (std::vector<std::pair<int32_t, int32_t>>{{22, 23}, {24, 25}}));
    // "Too many arguments": recipe kept, no arguments.
    Scan("CROSSLINK(\"Src\")\nPAIR(\"a\",\"b\",\"c\")", ScanCross);
    // Read from scan.Blocks again, because the new scan replaced the block that `block` referred
    // to.
    EXPECT_TRUE(scan.Blocks.back().IsRecipe);
    EXPECT_TRUE(scan.Blocks.back().Args.empty());
}

TEST_F(ServerRecipeScanTest, ArgumentRangesAndBlockLookup)
{
    // Empty argument at its ",", a default with (-1, -1), an expanding
    // recipe's omitted argument needs no default.
    Scan("CROSSLINK(\"Src\")\nOPT( ,)\nSORT(A:A)", ScanCross);
    // A blank before the comma is no argument either: OPT's first part has no default, so the call
    // fails.
    ASSERT_EQ(scan.Blocks.size(), 5u);
    EXPECT_EQ(scan.Blocks[2].Error, "Empty argument");
    Scan("CROSSLINK(\"Src\")\nOPT(\"x\")\nSORT(A:A)", ScanCross);
    const auto& opt = scan.Blocks[2];
    // OPT starts at 17, so "x" with its quotes lies in [21, 24). The default 10 stands nowhere in
    // the text and gets (-1, -1), which code using the ranges must check before it marks
    // characters.
    EXPECT_EQ(opt.ArgRanges, (std::vector<std::pair<int32_t, int32_t>>{{21, 24}, {-1, -1}}));
    EXPECT_EQ(opt.ArgTypes, (std::vector<Blocks::RecipeArgTypes>{Blocks::RecipeArgTypes::STRING,
                                                                 Blocks::RecipeArgTypes::INT}));
    EXPECT_EQ(opt.ArgParts, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(scan.Blocks[4].Args, (std::vector<std::string>{"0"}));
    EXPECT_FALSE(scan.HasErrors);

    EXPECT_EQ(scan.BlockFromCharIndex(0), &scan.Blocks[0]);
    // End is exclusive: the position it names already belongs to the next block.
    EXPECT_EQ(scan.BlockFromCharIndex(scan.Blocks[0].End), &scan.Blocks[1]);
    EXPECT_EQ(scan.BlockFromCharIndex(-1), nullptr);
    EXPECT_EQ(scan.BlockFromCharIndex(static_cast<int>(chars.size()) + 5), nullptr);
    // A call ends at the terminator; a plain statement at the end one past it.
    EXPECT_EQ(scan.Blocks.back().End, static_cast<int32_t>(chars.size()) - 1);
    Scan("CROSSLINK(\"Src\")\nx", ScanCross);
    // With x at 17 the list has 19 elements, terminator included at 18, and the block ends at 19.
    EXPECT_EQ(scan.Blocks.back().End, static_cast<int32_t>(chars.size()));
}

TEST_F(ServerRecipeScanTest, EmptyListsElementsOutsideTheTextAndScanKinds)
{
    // A list without even a terminator must not be read at its end; the empty text after it has
    // the terminator alone and still gives no block.
    std::vector<ServerRecipeBlocks::CharData> none;
    scan.Type = ScanLive;
    scan.ScanFormulas(none);
    EXPECT_TRUE(scan.Blocks.empty());
    Scan("", ScanLive);
    EXPECT_TRUE(scan.Blocks.empty());
    EXPECT_EQ(ScanColours(chars), ".");

    // An inserted element outside the text (a wrap hyphen) takes no part in
    // names, texts or arguments.
    Scan("CONNECT(\"a\",\"b\")", ScanLive);
    // From here on positions in the list and in the text differ by one. The scan is called
    // directly because Scan would rebuild the list without the extra element.
    chars.insert(chars.begin() + 1, ServerRecipeBlocks::CharData{});
    chars[1].ch = '-';
    chars[1].textIndex = -1;
    scan.ScanFormulas(chars);
    ASSERT_EQ(scan.Blocks.size(), 1u);
    EXPECT_EQ(ScanBlockText(scan.Blocks[0]), "0:CONNECT(\"a\",\"b\")|CONNECT||\"a\",\"b\"");

    // With no recipe kind the lookups find nothing.
    Scan("SQL(\"q\")", ServerRecipe::NONE);
    // The registry knows SQL, so the failure comes from the kind. The second value lies outside
    // the enum and must be treated the same.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Formula not found"}));
    Scan("SQL(\"q\")", static_cast<ServerRecipe::RecipeType>(-1));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Formula not found"}));
}

// Order rules of live code: CONNECT first, then either one GETTABLE or one SQL. The second of two
// calls that exclude each other is the faulty one.
TEST_F(ServerRecipeScanTest, LiveCallsAreCheckedInOrder)
{
    const struct {
        const char* what;
        std::string code;
        std::vector<std::string> errors;
        // Block numbers of the accepted key calls, -1 for none. Line breaks are blocks too, so the
        // call on the second line is block 2. A faulty call is not recorded: with GETTABLE before
        // CONNECT, CONNECT is 2 and GETTABLE stays -1.
        int32_t connect, getTable, sql;
    } cases[] = {
        {"GETTABLE before CONNECT", "GETTABLE(\"T\")\nCONNECT(\"a\",\"b\")",
         {"Missing CONNECT function before GETTABLE"}, 2, -1, -1},
        {"a second CONNECT", "CONNECT(\"a\",\"b\")\nCONNECT(\"c\",\"d\")", {"More than one CONNECT function"}, 0,
         -1, -1},
        {"blank alias", "CONNECT(\"\",\"b\")", {"DBAlias is blank"}, -1, -1, -1},
        {"blank name", "CONNECT(\"a\",\"\")", {"DBName is blank"}, -1, -1, -1},
        {"blank query", "CONNECT(\"a\",\"b\")\nSQL(\"\")", {"SQL code is blank"}, 0, -1, -1},
        {"SQL after GETTABLE", "CONNECT(\"a\",\"b\")\nGETTABLE(\"T\")\nSQL(\"q\")",
         {"SQL called after GETTABLE function"}, 0, 2, -1},
        {"GETTABLE after SQL", "CONNECT(\"a\",\"b\")\nSQL(\"q\")\nGETTABLE(\"T\")",
         {"GETTABLE called after SQL function"}, 0, -1, 2},
        {"SQL before CONNECT", "SQL(\"q\")", {"Missing CONNECT function before SQL"}, -1, -1, -1},
        {"blank table", "CONNECT(\"a\",\"b\")\nGETTABLE(\"\")", {"TableName is blank"}, 0, -1, -1},
        {"two GETTABLE", "CONNECT(\"a\",\"b\")\nGETTABLE(\"T\")\nGETTABLE(\"U\")",
         {"More than one GETTABLE function"}, 0, 2, -1},
        {"two SQL", "CONNECT(\"a\",\"b\")\nSQL(\"q\")\nSQL(\"r\")", {"More than one SQL function"}, 0, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scan(c.code, ScanLive);
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_EQ(scan.ConnectBlock, c.connect);
        EXPECT_EQ(scan.GetTableBlock, c.getTable);
        EXPECT_EQ(scan.SqlBlock, c.sql);
    }
}

// A CROSSLINK that fails counts as no source, so the call after an unknown one fails as well and
// there are two errors. The reverse does not hold: a CROSSLINK that comes too late for SORT is
// still recorded, as block 2.
TEST_F(ServerRecipeScanTest, CrossLinkCallsNeedTheirSourceFirst)
{
    const struct {
        const char* what;
        std::string code;
        std::vector<std::string> errors;
        int32_t crosslink;
    } cases[] = {
        {"a call before CROSSLINK", "SORT(A:A)\nCROSSLINK(\"Src\")", {"Missing CROSSLINK function"}, 2},
        {"an unknown source", "CROSSLINK(\"Nope\")\nSORT(A:A)",
         {"CROSSLINK dataframe \"Nope\" does not exist", "Missing CROSSLINK function"}, -1},
        {"an empty source", "CROSSLINK(\"\")", {"Missing CROSSLINK dataframe"}, -1},
        {"two CROSSLINK calls", "CROSSLINK(\"Src\")\nCROSSLINK(\"Src\")", {"More than one CROSSLINK function"}, 0},
        {"source then steps", "CROSSLINK(\"Src\")\nSORT(A:A)\nNOW()", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scan(c.code, ScanCross);
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_EQ(scan.CrosslinkBlock, c.crosslink);
    }
}

TEST_F(ServerRecipeScanTest, RandomCodeKeepsTheBlockInvariants)
{
    // Texts made of the characters the scan reacts to: whatever the order,
    // blocks follow one another without overlap, lists stay parallel, and
    // only the scan's classes are written.
    const std::string alphabet = "CROSSLINK(\"Src\")ONE(MANY,A:B)JSONARG({[]})LISTARG((,))\\\"#\r\n \tNOW()x";
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so they are dropped before the
        // callers take remainders.
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string code;
        const size_t length = next() % 60;
        for (size_t k = 0; k < length; ++k)
            code += alphabet[next() % alphabet.size()];
        SCOPED_TRACE(code);
        Scan(code, round % 2 ? ScanCross : ScanLive);
        // End of the block before. A block may start later than that, but not earlier.
        int32_t end = 0;
        int32_t errors = 0;
        for (const auto& block : scan.Blocks) {
            EXPECT_GE(block.Start, end);
            EXPECT_LT(block.Start, block.End);
            EXPECT_LE(block.End, static_cast<int32_t>(chars.size()));
            EXPECT_EQ(block.Args.size(), block.ArgRanges.size());
            EXPECT_EQ(block.Args.size(), block.ArgTypes.size());
            EXPECT_FALSE(block.Text.empty());
            errors += block.HasError;
            end = block.End;
        }
        EXPECT_EQ(scan.NbErrors, errors);
        // Scan gave the elements class 7, so a '?' would mean an element the scan passed over.
        EXPECT_EQ(ScanColours(chars).find('?'), std::string::npos);
    }
}

TEST_F(ServerRecipeScanTest, TheHookRestylesOnlyWhatChanged)
{
    // The code editor's text map calls the scan before each layout and is
    // told which characters changed class.
    const std::string code = "CONNECT(\"a\",\"b\")";
    UILib::UITextMap::CharStore store(std::vector<ServerRecipeBlocks::CharData>(code.size() + 1));
    for (size_t i = 0; i < code.size(); ++i) {
        store[i].ch = static_cast<uint8_t>(code[i]);
        store[i].textIndex = static_cast<int>(i);
    }
    store.back().textIndex = -1;
    scan.Type = ScanLive;
    // The hook works on `scan` itself, whose Blocks are read below, so `scan` has to outlive it.
    const auto hook = scan.ModifyHook();
    // An empty range at the end reports no edit. The hook widens it to the classes it writes: the
    // first call colours everything, giving 0 to 17, and the second finds nothing to change.
    int first = 16, end = 16;
    hook(store, first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 17) << "the terminator is coloured as the rest of the call's line";
    EXPECT_EQ(scan.Blocks.size(), 1u);
    first = end = 16;
    hook(store, first, end);
    EXPECT_EQ(first, 16) << "a second scan of the same text changes no class";
    EXPECT_EQ(end, 16);
}

} // namespace

namespace {

// Everything a scan gives for a block, line breaks shown.
std::string ScanBlockAll(const ServerRecipeBlocks::FormulaBlock& block)
{
    std::string out = ScanBlockText(block) + "|" + std::to_string(block.Start) + "-" + std::to_string(block.End) +
                      "|" + (block.HasError ? "E" : "-") + "|" + std::to_string(block.SourceCheck) + "|";
    for (size_t k = 0; k < block.ArgRanges.size(); ++k)
        out += std::to_string(block.ArgRanges[k].first) + ":" + std::to_string(block.ArgRanges[k].second) + "/" +
               std::to_string(static_cast<int>(block.ArgTypes[k])) + " ";
    for (int32_t part : block.ArgParts)
        out += std::to_string(part) + " ";
    return out;
}

std::vector<std::string> ScanResult(const ServerRecipeBlocks& scan)
{
    std::vector<std::string> out;
    for (const auto& block : scan.Blocks)
        out.push_back(ScanBlockAll(block));
    // A last entry for the key calls and totals, so that two scans with equal blocks but different
    // bookkeeping still differ.
    out.push_back("keys " + std::to_string(scan.ConnectBlock) + " " + std::to_string(scan.GetTableBlock) + " " +
                  std::to_string(scan.SqlBlock) + " " + std::to_string(scan.CrosslinkBlock) + " counts " +
                  std::to_string(scan.NbRecipes) + " " + std::to_string(scan.NbErrors) + " " +
                  std::to_string(scan.HasErrors));
    return out;
}

std::string ScanStoreColours(const UILib::UITextMap::CharStore& store)
{
    return ScanColours(std::vector<ServerRecipeBlocks::CharData>(store.begin(), store.end()));
}

std::string ScanStoreText(const UILib::UITextMap::CharStore& store)
{
    std::string text;
    // Leaves the terminator out; written as i + 1 so that an empty store does not wrap around
    // below zero.
    for (size_t i = 0; i + 1 < store.size(); ++i)
        text += static_cast<char>(store[i].ch);
    return text;
}

UILib::UITextMap::CharStore ScanStoreOf(const std::string& code)
{
    std::vector<ServerRecipeBlocks::CharData> chars(code.size() + 1);
    for (size_t i = 0; i < code.size(); ++i) {
        chars[i].ch = static_cast<uint8_t>(code[i]);
        chars[i].textIndex = static_cast<int>(i);
    }
    chars.back().textIndex = -1;
    return UILib::UITextMap::CharStore(std::move(chars));
}

// Replaces [at, at + erased) of the store's text by text, as a text map's
// edit does; [first, end) is then what the map reports as changed.
void ScanStoreEdit(UILib::UITextMap::CharStore& store, size_t at, size_t erased, const std::string& text, int& first,
                   int& end)
{
    // Erasing comes first, so `at` means the same place for the insertion. The caller keeps at +
    // erased at or before the terminator.
    store.erase(store.begin() + static_cast<std::ptrdiff_t>(at),
                store.begin() + static_cast<std::ptrdiff_t>(at + erased));
    std::vector<ServerRecipeBlocks::CharData> added(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        added[i].ch = static_cast<uint8_t>(text[i]);
        // A class no scan writes, so text the rescan misses is seen.
        added[i].style = 7;
    }
    store.insert(store.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    // After a pure deletion the range is empty and marks the place of the cut.
    first = static_cast<int>(at);
    end = static_cast<int>(at + text.size());
}

} // namespace

TEST_F(ServerRecipeScanTest, AnEditedCodeRescannedInPartGivesWhatAWholeScanGives)
{
    // Random edits of codes made of what the scan reacts to (calls of every
    // kind, key calls out of order, quotes and arguments over line breaks,
    // comments, CR breaks): after each, the hooked rescan's blocks (lines,
    // places, arguments and their ranges), key calls, counts and classes
    // equal a whole scan of the edited text, and the range it reports covers
    // every class it changed. The edits come in kinds: inside one block,
    // across blocks, at the start, at the end, a call typed one key at a time
    // at a line start, and anywhere. Between edits a few blocks are read in
    // random order, so what the blocks behind an edit owe is settled at
    // random places.
    const std::vector<std::string> pieces = {
        "CROSSLINK(\"Src\")", "CROSSLINK(\"Nope\")", "CONNECT(\"a\",\"b\")", "SQL(\"select 1\")", "GETTABLE(\"t\")",
        "SORT(A:A)", "FILTER(B:B,\"x\")", "MANY(A:A,B:B,C:C)", "JSONARG({\"a\":[1,2]})", "LISTARG((1,2))", "NOW()",
        "OPT(\"a\")", "OPT(\"a\",)", "PAIR(\"a\",\n\"b\")", "ONE(\"a\\\"b\")", "\n", "\n", "\n", "\n\n", "\r\n", "\r",
        "# note", "#", "\"", "(", ")", ",", " ", "x", "\\", "{", "NOW( )  # after"};
    // All but the last end with a line break, so the finished call pushes the old line down;
    // OPT("a") does not and stays joined to it.
    const std::vector<std::string> typed = {"CROSSLINK(\"Src\")\n", "CONNECT(\"a\",\"b\")\n", "SQL(\"select 1\")\n",
                                            "GETTABLE(\"t\")\n", "SORT(A:A)\n", "OPT(\"a\")"};
    // The last name is no kind but their number; it sizes the tally and bounds the random choice.
    enum EditKind { InsideBlock, AcrossBlocks, AtStart, AtEnd, TypedCall, Anywhere, EditKinds };
    for (const uint32_t firstSeed : {20261217u, 7u, 424242u}) {
        uint32_t seed = firstSeed;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        auto randomText = [&](size_t most) {
            std::string text;
            for (size_t k = next() % (most + 1); k > 0; --k)
                text += pieces[next() % pieces.size()];
            return text;
        };
        ServerRecipeBlocks whole;
        whole.Registry = registry;
        whole.Sheets = &Blocks::Engine();
        std::array<int, EditKinds> kindsSeen{};
        int steps = 0, rescannedInPart = 0;
        for (int round = 0; round < 80; ++round) {
            const ServerRecipe::RecipeType type = round % 2 ? ScanCross : ScanLive;
            // A new scanner each round starts without blocks; the full range passed to its first
            // call makes up the state later edits build on.
            ServerRecipeBlocks hooked;
            hooked.Registry = registry;
            hooked.Sheets = &Blocks::Engine();
            hooked.Type = whole.Type = type;
            UILib::UITextMap::CharStore store = ScanStoreOf(randomText(40));
            int first = 0, end = static_cast<int>(store.size());
            hooked.RescanEdited(store, first, end);
            std::string typing; // the rest of a call being typed, and where
            size_t typingAt = 0;
            for (int step = 0; step < 30; ++step) {
                // Without the terminator. `at` may equal the length, which is an insertion at the
                // end.
                const size_t length = store.size() - 1;
                const size_t blocks = hooked.Blocks.size();
                size_t at = next() % (length + 1), erased = 0;
                std::string text;
                // A call under way is typed to its end before another kind is drawn, so its place
                // stays right although the text grows.
                EditKind kind = typing.empty() ? static_cast<EditKind>(next() % EditKinds) : TypedCall;
                // Both kinds take a remainder by the number of blocks, which must not be zero.
                if ((kind == InsideBlock || kind == AcrossBlocks) && blocks == 0)
                    kind = Anywhere;
                if (kind == InsideBlock) {
                    const auto& block = hooked.Blocks[next() % blocks];
                    // Start is below End for a block, so the remainder is defined and the place
                    // falls inside; the erasure, at most 2 characters, stops at the block's end.
                    at = static_cast<size_t>(block.Start) + next() % static_cast<size_t>(block.End - block.Start);
                    erased = std::min<size_t>(next() % 3, static_cast<size_t>(block.End) - at);
                    text = next() % 2 ? std::string(1, "x\"(),#"[next() % 6]) : std::string();
                } else if (kind == AcrossBlocks) {
                    const size_t b = next() % blocks;
                    // The edit ends one to three blocks further on. For the last block that is the
                    // block itself, where `until` may fall before `at`; then nothing is erased.
                    const size_t b2 = std::min(blocks - 1, b + 1 + next() % 3);
                    const auto& from = hooked.Blocks[b];
                    at = static_cast<size_t>(from.Start) + next() % static_cast<size_t>(from.End - from.Start);
                    const auto& to = hooked.Blocks[b2];
                    const size_t until =
                        std::min(length, static_cast<size_t>(to.Start) + next() % static_cast<size_t>(to.End - to.Start + 1));
                    erased = until > at ? until - at : 0;
                    text = next() % 2 ? randomText(1) : std::string();
                } else if (kind == AtStart) {
                    at = 0;
                    erased = std::min<size_t>(next() % 4, length);
                    text = randomText(1);
                } else if (kind == AtEnd) {
                    erased = std::min<size_t>(next() % 4, length);
                    at = length - erased;
                    text = randomText(1);
                } else if (kind == TypedCall) {
                    if (typing.empty()) {
                        // A call typed key by key after a random line break.
                        const std::string code = ScanStoreText(store);
                        // The line after the next break at or behind `at`, or the start of the
                        // text when there is none.
                        const size_t line = code.find('\n', at);
                        typingAt = line == std::string::npos ? 0 : line + 1;
                        typing = typed[next() % typed.size()];
                    }
                    // One key per step; moving the place on with it keeps the letters in order.
                    at = typingAt++;
                    text = typing.substr(0, 1);
                    typing.erase(0, 1);
                } else {
                    erased = std::min<size_t>(next() % 12, length - at);
                    text = next() % 3 ? randomText(2) : std::string(1, "\n\"()#,x"[next() % 7]);
                }
                // A block's end may be the terminator, which stays.
                at = std::min(at, length);
                erased = std::min(erased, length - at);
                ++kindsSeen[kind];
                const std::string was = ScanStoreText(store);
                ScanStoreEdit(store, at, erased, text, first, end);
                // RescanEdited overwrites first and end, so the range of the edit itself is kept
                // for the checks below.
                const int editFirst = first, editEnd = end;
                // Taken after the edit, so it lines up with `after` position by position; inserted
                // text shows as '?' here.
                const std::string before = ScanStoreColours(store);
                hooked.RescanEdited(store, first, end);
                SCOPED_TRACE("seed " + std::to_string(firstSeed) + " round " + std::to_string(round) + " step " +
                             std::to_string(step) + " kind " + std::to_string(kind) + ": at " + std::to_string(at) +
                             " " + std::to_string(erased) + " replaced by [" + text + "] in:\n" + was +
                             "\ngiving:\n" + ScanStoreText(store));
                // Zero to two single reads before ScanResult goes through the blocks in order,
                // which would otherwise be the one way they are read.
                for (size_t reads = next() % 3; reads > 0 && !hooked.Blocks.empty(); --reads) {
                    const size_t b = next() % hooked.Blocks.size();
                    ASSERT_LE(hooked.Blocks[b].End, static_cast<int32_t>(store.size()));
                }

                std::vector<ServerRecipeBlocks::CharData> copy(store.begin(), store.end());
                // Stale classes throughout, so the reference shows '?' wherever a whole scan would
                // fail to write.
                for (auto& c : copy)
                    c.style = 7;
                whole.ScanFormulas(copy);
                ASSERT_EQ(ScanResult(hooked), ScanResult(whole));
                const std::string after = ScanStoreColours(store);
                ASSERT_EQ(after, ScanColours(copy));
                // The rescan may widen the reported range but not drop part of the edit.
                EXPECT_LE(first, editFirst);
                EXPECT_GE(end, editEnd);
                for (size_t i = 0; i < after.size(); ++i) {
                    if (after[i] != before[i]) {
                        // A change outside the range would leave old colours on screen, because
                        // the text map restyles just what it is told.
                        ASSERT_TRUE(static_cast<int>(i) >= first && static_cast<int>(i) < end)
                            << "class changed at " << i;
                    }
                }
                rescannedInPart += !hooked.LastRescan().Whole;
                ++steps;
            }
        }
        // With 80 rounds of 30 steps a seed makes 2400 edits; a kind seen 100 times or fewer would
        // mean the draw has gone lopsided.
        for (int kind = 0; kind < EditKinds; ++kind)
            EXPECT_GT(kindsSeen[static_cast<size_t>(kind)], 100) << "edit kind " << kind;
        // A correct result could also come from scanning everything each time; this count rules
        // that out.
        EXPECT_GT(rescannedInPart, steps / 2) << "most edits rescan only their lines";
    }
}

TEST_F(ServerRecipeScanTest, AKeystrokeRescansItsLineAndWhatDependsOnIt)
{
    std::string code = "CROSSLINK(\"Src\")\n";
    for (int line = 1; line < 1000; ++line)
        code += line % 2 ? "SORT(A:A)\n" : "# a comment\n";
    UILib::UITextMap::CharStore store = ScanStoreOf(code);
    scan.Type = ScanCross;
    int first = 0, end = static_cast<int>(store.size());
    scan.RescanEdited(store, first, end);
    ASSERT_EQ(scan.NbErrors, 0);

    // A letter typed into the call on line 501 makes it unknown: that call's
    // line is scanned again, nothing else.
    const size_t line501 = code.find("SORT", 17 + 250 * 22);
    ScanStoreEdit(store, line501 + 2, 0, "x", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_FALSE(scan.LastRescan().Whole);
    EXPECT_LE(scan.LastRescan().Removed, 2);
    // As many blocks in as out: the line keeps its shape and the blocks behind it need no new
    // numbers.
    EXPECT_EQ(scan.LastRescan().Added, scan.LastRescan().Removed);
    EXPECT_EQ(scan.NbErrors, 1);
    // CROSSLINK and 500 SORT calls make 501 recipes, less the unknown one.
    EXPECT_EQ(scan.NbRecipes, 500);

    // Breaking the CROSSLINK call makes every later call faulty: the rescan
    // runs to the end, since every line start after it now has no source.
    ScanStoreEdit(store, 1, 1, "", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_FALSE(scan.LastRescan().Whole);
    // The CROSSLINK line itself, 499 calls without a source and the mistyped one.
    EXPECT_EQ(scan.NbErrors, 501);
    ScanStoreEdit(store, 1, 0, "R", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_EQ(scan.NbErrors, 1) << "only the mistyped call on line 501";
    EXPECT_EQ(scan.CrosslinkBlock, 0);
}

TEST_F(ServerRecipeScanTest, ARescanSeesSourcesAndRecipesThatChangedSinceTheLastOne)
{
    UILib::UITextMap::CharStore store = ScanStoreOf("CROSSLINK(\"Later\")\nSORT(A:A)\n# end");
    scan.Type = ScanCross;
    int first = 0, end = static_cast<int>(store.size());
    scan.RescanEdited(store, first, end);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"CROSSLINK dataframe \"Later\" does not exist",
                                                   "Missing CROSSLINK function"}));
    {
        tarvo::test::StdoutCapture quiet;
        // The sheet appears while the text stays as it is, so nothing in the edit tells the scan
        // that an earlier line has changed its meaning.
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Later", -1);
    }
    // A keystroke in the last line: the source's line is checked again.
    const size_t last = ScanStoreText(store).size();
    ScanStoreEdit(store, last, 0, "!", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(scan.CrosslinkBlock, 0);

    // Without a registry of its own the scan reads the published one; a newly
    // published registry is read from the start.
    scan.Registry = nullptr;
    Blocks::ServerRecipeManager::Publish(tarvo::test::MakeTestRecipeRegistry());
    ScanStoreEdit(store, last, 0, "!", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_TRUE(scan.LastRescan().Whole);
    EXPECT_TRUE(Errors().empty());
    // An empty registry knows no recipe, so both calls are now unknown. It also stays published,
    // which leaves nothing behind for other tests.
    Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
    ScanStoreEdit(store, last, 0, "!", first, end);
    scan.RescanEdited(store, first, end);
    EXPECT_TRUE(scan.LastRescan().Whole);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Formula not found", "Formula not found"}));
}
