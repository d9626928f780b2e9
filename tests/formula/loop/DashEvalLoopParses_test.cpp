// Shared parses: formulas of one shape (copies of a formula down a column)
// share the first one's parse, and every formula gets exactly what the
// parser gives for it, shared or not.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DashEvalLoopFixture.h"
#include "formula/loop/DashEvalLoop.h"

namespace {

void ExpectSameParse(const ParseD& got, const ParseD& want, const std::string& formula)
{
    EXPECT_EQ(got.tokens, want.tokens) << formula;
    EXPECT_EQ(got.kinds, want.kinds) << formula;
    EXPECT_EQ(got.children, want.children) << formula;
    EXPECT_EQ(got.parents, want.parents) << formula;
    EXPECT_EQ(got.reserved, want.reserved) << formula;
    EXPECT_EQ(got.ranges, want.ranges) << formula;
}

// Pieces with numbers in every place a number can stand: references of each
// form, names, texts, functions and sheet names with digits, and numbers.
// "#" is a row number drawn anew for each copy of a skeleton.
const std::vector<std::string> kPieces = {
    "A#",        "$B$#",         "AA#",       "C#:D#",         "Sheet2!E#",    "'My Sheet 3'!F#", "A:A",
    "#:#",       "$A#:$A$#",     "1",         "25",            "1.5",          "1E5",             "100000",
    "\"x#\"",    "\"A1\"",       "LOG10(A#)", "ROUND(B#,2)",   "SUM(A#:A#)",   "ABC#",            "TRUE",
    "XFD#",      "A0",           "A#0",       "Sheet#!A#",     "-A#",          "(A#+1)",          "A1048577",
    "A0#",       "B#:B$#",       "$C$#:D",    "A#####",        "A#$#",         "E#:F#:G#",        "S#!A#:B#",
    "'A long sheet name of many words that takes a row past the reference bound'!A#",
};

std::string Skeleton(std::mt19937& random)
{
    std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
    const char* operators[] = {"+", "-", "*", "/", "&", ","};
    std::string text = kPieces[piece(random)];
    for (int k = std::uniform_int_distribution<int>(0, 3)(random); k > 0; --k)
        text += std::string(operators[random() % 6]) + kPieces[piece(random)];
    return random() % 3 == 0 ? "SUM(" + text + ")" : text;
}

std::string Copy(const std::string& skeleton, std::mt19937& random)
{
    std::string out;
    for (char c : skeleton)
        out += c == '#' ? std::to_string(1 + random() % (random() % 4 == 0 ? 2000000 : 60)) : std::string(1, c);
    return out;
}

TEST(SharedParses, EveryFormulaGetsWhatTheParserGives)
{
    std::mt19937 random(119);
    FormulaParser sharing;
    FormulaParser plain;
    DASHEVAL::SharedParses shared(sharing);
    for (int round = 0; round < 300; ++round) {
        const std::string skeleton = Skeleton(random);
        for (int copy = 0; copy < 6; ++copy) {
            const std::string formula = Copy(skeleton, random);
            ExpectSameParse(shared.Parse(formula), plain.Parse(formula), formula);
        }
    }
    EXPECT_GT(shared.SharedCount(), 300u); // most copies shared a parse
}

TEST(SharedParses, CopiesDownAColumnShareAndOthersDoNotMixUp)
{
    FormulaParser sharing;
    FormulaParser plain;
    DASHEVAL::SharedParses shared(sharing);
    // Same shape, different numbers outside references: never the first's parse.
    const std::vector<std::string> formulas = {
        "A1+1",        "A2+1",         "A3+1",          "A4+2",           "A5*\"x1\"",   "A6*\"x2\"",
        "LOG10(B7)",   "LOG10(B8)",    "LOG11(B9)",     "Sheet1!A1",      "Sheet1!A2",   "Sheet2!A3",
        "A1:B2",       "A3:B4",        "A0",            "A1",             "A1048577",    "A1048576",
        "SUM(C1:C9)",  "SUM(C2:C10)",  "SUM(C100:C1)",  "\x01" "A1",      "\x01" "A2",   "A1\x01",
    };
    size_t before = 0;
    for (const std::string& formula : formulas) {
        before = shared.SharedCount();
        ExpectSameParse(shared.Parse(formula), plain.Parse(formula), formula);
        // The third copy of "A#+1" and of "SUM(C#:C#)" is the first shared.
        if (formula == "A3+1" || formula == "SUM(C100:C1)")
            EXPECT_EQ(shared.SharedCount(), before + 1) << formula;
    }
}

// Shapes met in turn share as well as runs of one shape, and a cleared
// table learns its shapes again: the formula after Clear is parsed as new.
TEST(SharedParses, InterleavedShapesShareAndClearForgetsThem)
{
    FormulaParser sharing;
    FormulaParser plain;
    DASHEVAL::SharedParses shared(sharing);
    for (int r = 1; r <= 6; ++r)
        for (const std::string& formula : {"A" + std::to_string(r) + "*2", "SUM(B" + std::to_string(r) + ":B9)"})
            ExpectSameParse(shared.Parse(formula), plain.Parse(formula), formula);
    EXPECT_EQ(shared.SharedCount(), 8u); // copies 3 to 6 of each shape

    shared.Clear();
    const size_t before = shared.SharedCount();
    for (int r = 1; r <= 4; ++r) {
        const std::string formula = "A" + std::to_string(r) + "*2";
        ExpectSameParse(shared.Parse(formula), plain.Parse(formula), formula);
    }
    EXPECT_EQ(shared.SharedCount(), before + 2); // the third copy is again the first shared
}

// Numbers standing alone vary from copy to copy too: each copy of =A1+1,
// =A1+2, ... shares the first's shape, and no number that only looks alone
// (a decimal, an exponent, a signed number, a digit in a name, text or
// sheet name) takes another copy's digits.
TEST(SharedParses, NumbersStandingAloneShareTheShape)
{
    const std::vector<std::string> pieces = {
        "#",      "#.5",   "1.#",       "#E#",        "-#",        "ROUND(B#,#)", "{#,#}",    "A1+#",
        "\"#\"", "X#Y#",  "LOG#(A#)",  "'S #'!A#",   "#%",        "#:#",         "A#^#",     "(#)",
        "0#",     "$A$#",  "IF(A#>#,#,#)",
    };
    std::mt19937 random(135);
    FormulaParser sharing;
    FormulaParser plain;
    DASHEVAL::SharedParses shared(sharing);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 300; ++round) {
        std::string skeleton = pieces[piece(random)];
        for (int k = std::uniform_int_distribution<int>(0, 2)(random); k > 0; --k)
            skeleton += std::string(random() % 2 ? "+" : "*") + pieces[piece(random)];
        for (int copy = 0; copy < 6; ++copy) {
            const std::string formula = Copy(skeleton, random);
            ExpectSameParse(shared.Parse(formula), plain.Parse(formula), formula);
        }
    }

    DASHEVAL::SharedParses column(sharing);
    for (int r = 1; r <= 5; ++r) {
        const std::string formula = "A1+" + std::to_string(r * 7);
        ExpectSameParse(column.Parse(formula), plain.Parse(formula), formula);
    }
    EXPECT_EQ(column.SharedCount(), 3u); // the third and later copies
}

// The graph's nodes of one shape share one parse tree and keep their own
// texts and references: each cell still reads its own row and its own
// sheet, with two shapes interleaved down a column and the same text on two
// sheets, and an edit that changes a cell's shape gives it a tree of its own.
using SharedTrees = loop_test::LoopFixture;

TEST_F(SharedTrees, NodesOfOneShapeShareATreeAndReadTheirOwnCells)
{
    constexpr int kRows = 40;
    for (int r = 1; r <= kRows; ++r) {
        const std::string row = std::to_string(r);
        Put("S", "A" + row, std::to_string(r * 3));
        Put("Data", "A" + row, std::to_string(r * 5));
        Put("S", "B" + row, "=A" + row + "*2");
        Put("Data", "B" + row, "=A" + row + "*2");
        Put("S", "C" + row, r % 2 ? "=A" + row + "+1" : "=B" + row + "*A" + row);
        Put("S", "D" + row, "=Data!B" + row + "-B" + row);
    }
    auto tree = [this](const std::string& sheet, const std::string& a1) {
        const DASHEVAL::DagNode* node = Node(sheet, a1);
        return node ? node->Tree().get() : nullptr;
    };
    loop.EvalSheet("S", false);
    for (int r = 1; r <= kRows; ++r) {
        const std::string row = std::to_string(r);
        EXPECT_EQ(Value("S", "B" + row), std::to_string(r * 6)) << row;
        EXPECT_EQ(Value("S", "C" + row), std::to_string(r % 2 ? r * 3 + 1 : r * 6 * r * 3)) << row;
        EXPECT_EQ(Value("S", "D" + row), std::to_string(r * 4)) << row;
    }
    // The first two copies of a shape are parsed alone; the rest share.
    for (const char* column : {"B", "D"}) {
        ASSERT_NE(tree("S", std::string(column) + "3"), nullptr) << column;
        for (int r = 4; r <= kRows; ++r)
            EXPECT_EQ(tree("S", column + std::to_string(r)), tree("S", std::string(column) + "3")) << column << r;
    }
    for (int r = 7; r <= kRows; ++r)
        EXPECT_EQ(tree("S", "C" + std::to_string(r)), tree("S", "C" + std::to_string(r - 2))) << r;
    EXPECT_NE(tree("S", "C5"), tree("S", "C6"));
    EXPECT_NE(tree("S", "B5"), tree("S", "D5"));
    const std::shared_ptr<const ParseTree> columnB = Node("S", "B3")->Tree();

    loop.EvalSheet("Data", false);
    for (int r = 1; r <= kRows; ++r)
        EXPECT_EQ(Value("Data", "B" + std::to_string(r)), std::to_string(r * 10)) << r;
    ASSERT_NE(tree("Data", "B20"), nullptr);
    EXPECT_EQ(tree("Data", "B20"), tree("Data", "B30"));

    Edit("S", "B10", "=SUM(A10,A11)");
    EXPECT_EQ(Value("S", "B10"), std::to_string(30 + 33));
    EXPECT_EQ(Value("S", "C10"), std::to_string(63 * 30));
    EXPECT_EQ(Value("S", "D10"), std::to_string(100 - 63));
    EXPECT_EQ(Value("S", "B11"), std::to_string(66));
    ASSERT_NE(Node("S", "B10"), nullptr);
    EXPECT_NE(Node("S", "B10")->Tree(), columnB);
    EXPECT_EQ(Node("S", "B10")->Parse().tokens.size(), Node("S", "B10")->Parse().kinds.size());
}

// Past the first formulas of a shape, the graph's nodes keep no texts or
// references of their own. Read back through the graph, each formula's parse
// is still what the parser gives for it with its references pointed at its
// own sheet: copies of random skeletons on two sheets, and a column reading
// a data sheet, whose nodes keep their own lists.
TEST_F(SharedTrees, NodesOfAKeptShapeReadBackWhatTheParserGives)
{
    std::mt19937 random(1230);
    FormulaParser plain;
    struct Written {
        std::string sheet, cell, formula;
    };
    std::vector<Written> written;
    for (int column = 0; column < 8; ++column) {
        const std::string skeleton = column == 7 ? "DF!A#+A#" : column == 6 ? "$A#+B#*2" : Skeleton(random);
        for (int r = 1; r <= 12; ++r) {
            std::string formula;
            for (char c : skeleton)
                formula += c == '#' ? std::to_string(1 + random() % 60) : std::string(1, c);
            for (const char* sheet : {"S", "Data"}) {
                written.push_back({sheet, std::string(1, static_cast<char>('A' + column)) + std::to_string(r), formula});
                Put(sheet, written.back().cell, "=" + formula);
            }
        }
    }
    // Each run forgets the nodes of the one before: a sheet's nodes are read
    // after its own run.
    size_t slim = 0;
    DASHEVAL::ShapeLists lists;
    for (const char* sheet : {"S", "Data"}) {
        loop.EvalSheet(sheet, false);
        const Written* before = nullptr;
        for (const Written& w : written) {
            if (w.sheet != sheet)
                continue;
            const DASHEVAL::DagNode* node = Node(w.sheet, w.cell);
            ASSERT_NE(node, nullptr) << w.sheet << "!" << w.cell;
            slim += node->shape != nullptr;
            // The fixed plain column: every copy past the first two keeps
            // no lists.
            if (w.cell[0] == 'G' && w.cell != "G1" && w.cell != "G2")
                EXPECT_NE(node->shape, nullptr) << w.sheet << "!" << w.cell;
            ParseD want = plain.Parse(w.formula);
            bool dataSheet = false;
            for (size_t t = 0; t < want.kinds.size(); ++t) {
                int& kind = want.kinds[t];
                Blocks::Coordinate& ref = want.ranges[t];
                if (kind >= 31 && kind <= 38 && ref.sheet.empty()) {
                    ref.sheet = w.sheet;
                    kind += kind <= 34 ? 4 : 0;
                } else if (ref.sheet == "DF") {
                    kind += kind <= 34 ? 8 : (kind <= 38 ? 4 : 0);
                    dataSheet = true;
                }
            }
            EXPECT_EQ(node->dfLink, dataSheet) << w.formula;
            if (dataSheet)
                EXPECT_EQ(node->shape, nullptr) << w.formula;
            auto expectWanted = [&](const DASHEVAL::DagNode::ParseView& got) {
                EXPECT_TRUE(std::equal(got.tokens.begin(), got.tokens.end(), want.tokens.begin(), want.tokens.end()))
                    << w.sheet << "!" << w.cell << " " << w.formula;
                EXPECT_TRUE(std::equal(got.ranges.begin(), got.ranges.end(), want.ranges.begin(), want.ranges.end()))
                    << w.sheet << "!" << w.cell << " " << w.formula;
                EXPECT_EQ(got.kinds, want.kinds) << w.formula;
                EXPECT_EQ(got.children, want.children) << w.formula;
                EXPECT_EQ(got.parents, want.parents) << w.formula;
            };
            expectWanted(loop.NodeParse(*node, lists));
            // Read through the lists after another node: what that one put
            // in is replaced, not kept.
            if (before) {
                loop.NodeParse(*Node(before->sheet, before->cell), lists);
                expectWanted(loop.NodeParse(*node, lists));
            }
            before = &w;
        }
    }
    EXPECT_GT(slim, 20u);
}

} // namespace
