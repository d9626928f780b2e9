// The four built-in colour schemes: every entry of both tables per scheme,
// loading on context creation, and names that load nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui/context/UILibContext.h"
#include "ui/text/UISyntax.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

// Compares the scheme tables held by a UI context with expected values written out here, one row
// per syntax class or editor element and one column per scheme. The order of kSchemes fixes the
// columns: scheme s is checked against color[s], style[s] and second[s]. Row order matters just as
// much, since row i is compared with table entry i and its id. Each test makes its own harness,
// and so its own context, before it loads or reads a scheme.
const std::array<std::string, 4> kSchemes = {"Default", "Sublime", "VS Code", "Spreadsheet"};

// One class across the four schemes (in kSchemes order): colour and font style.
struct SyntaxRow {
    const char* name;
    // Indexed by scheme: "INT" under "VS Code" is color[2], 0x569CD6. A value of -1 means no
    // colour, which differs from black, 0x000000.
    std::array<int, 4> color;
    std::array<int, 4> style;
};
// regular 0, bold 1, italic 2
const std::vector<SyntaxRow> kSyntax = {
    {"UNCAST", {0x000000, 0xF8F8F2, 0xD4D4D4, 0x000000}, {0, 0, 0, 0}},
    {"OPERATOR", {0xAA22FF, 0xF92472, 0xD4D4D4, 0x861024}, {1, 1, 1, 1}},
    {"DELIMITER", {0x000000, 0xF8F8F2, 0xD4D4D4, 0x000000}, {0, 0, 0, 0}},
    {"INT", {0x008800, 0xAC80FF, 0x569CD6, 0xCE0303}, {0, 0, 0, 0}},
    {"FLOAT", {0x008800, 0xAC80FF, 0x569CD6, 0xCE0303}, {0, 0, 0, 0}},
    {"UNQUOTED", {0x000000, 0xF8F8F2, 0xD4D4D4, 0x000000}, {0, 0, 0, 0}},
    {"SINGLE QUOTE", {0xBA2121, 0xE7DB6A, 0xCE8F70, 0x62A35C}, {0, 0, 0, 0}},
    {"DOUBLE QUOTE", {0xBA2121, 0xE7DB6A, 0xCE8F70, 0x62A35C}, {0, 0, 0, 0}},
    {"COMMENT", {0x7EAEC5, 0x747056, 0x6A9955, 0xA8A8A8}, {2, 2, 2, 2}},
    {"KEYWORD", {0x008000, 0xF92472, 0xC586C0, 0x0839BD}, {1, 1, 1, 1}},
    {"TYPE", {0x008000, 0x67D8EF, 0xDBD99A, 0x3E6BB9}, {0, 0, 0, 0}},
    {"BRACKET", {0x2FBB00, -1, -1, 0x000000}, {0, 0, 0, 0}},
    {"FUNCTION NAME", {0x0725FA, 0xA6E22A, 0xDBD99A, 0x21BE51}, {1, 0, 0, 0}},
    {"SHEET FORMULA", {0x000000, 0x4F4F4F, 0x4F4F4F, 0x4F4F4F}, {1, 1, 1, 1}},
    {"SHEET FINPUT", {0x797979, 0x797979, 0x797979, 0x797979}, {0, 0, 0, 0}},
    {"SHEET FIERROR", {0xFF2200, 0xFF2200, 0xFF2200, 0xFF2200}, {0, 0, 0, 0}},
    {"CUSTOM SELECT", {0x70B945, 0x70B945, 0x70B945, 0x70B945}, {1, 1, 1, 1}},
};
// Box and underline colours of the "BRACKET" entry; -1 everywhere else.
const std::array<int, 4> kBracketBox = {-1, -1, 0xD4D4D4, -1};
// Together with the "BRACKET" row, "Default" sets only the main colour, "Sublime" only the
// underline, "VS Code" only the box, and "Spreadsheet" both main colour and underline.
const std::array<int, 4> kBracketUnderline = {-1, 0xF8F8F2, -1, 0x000000};

// Expected row for an editor element; second is compared with secondColor and is -1 where the
// scheme sets none.
struct EditorRow {
    const char* name;
    std::array<int, 4> color;
    std::array<int, 4> second;
};
// Most rows have a second colour in every scheme or in none, but the two INSTANCE rows have one
// under "Sublime" alone.
const std::vector<EditorRow> kEditor = {
    {"ACTIVE CURSOR", {0x000000, 0xF8F8F2, 0xD4D4D4, 0x000000}, {-1, -1, -1, -1}},
    {"INACTIVE CURSOR", {0xABABAB, 0xF8F8F2, 0xD4D4D4, 0xABABAB}, {-1, -1, -1, -1}},
    {"ACTIVE HIGHLIGHT", {0xCCE1F1, 0x48473D, 0x264F78, 0xD9DEE3}, {-1, -1, -1, -1}},
    {"INACTIVE HIGHLIGHT", {0xD9D9D9, 0x666459, 0x546777, 0xAEB6BA}, {-1, -1, -1, -1}},
    {"ACTIVE INSTANCE", {0x7E7EBC, 0xB8B8B1, 0x326C9B, 0x909799}, {-1, 0xB8B8B1, -1, -1}},
    {"INACTIVE INSTANCE", {0xF2F2F2, 0xB8B8B1, 0x326C9B, 0xDFE2E3}, {-1, 0xB8B8B1, -1, -1}},
    {"TEXT EDITOR BOX", {0xF7F7F7, 0x282923, 0x1E1E1E, 0xFFFFFF}, {0xCFCFCF, 0xD4D4D4, 0x6D6E6A, 0xCFCFCF}},
    {"TEXT EDITOR ROW", {0xF7F7F7, 0x282923, 0x1E1E1E, 0xFFFFFF}, {0xDFDFDF, 0xD4D4D4, 0x6D6E6A, 0xDFDFDF}},
    {"OUTPUT HIGHLIGHT", {0x3390FF, 0x3390FF, 0x3390FF, 0x3390FF}, {-1, -1, -1, -1}},
    {"CELL LABEL", {0x303F9F, 0xB8B8B1, 0x858585, 0x939393}, {-1, -1, -1, -1}},
    {"CELL (EDIT MODE)", {0xFFFFFF, 0x1E1E1A, 0x252526, 0xF7F7F7}, {0x66BB6A, 0xA6E22A, 0x587C0C, 0x29DDAB}},
    {"CELL (SELECTED MODE)", {0xFFFFFF, 0x1E1E1A, 0x252526, 0xF7F7F7}, {0x42A5F5, 0x67D8EF, 0x0C7D9D, 0x46B1D3}},
    {"CELL (HIGHLIGHTED)", {0xE3F2FD, 0xE3F2FD, 0x9CDCF0, 0xE3F2FD}, {-1, -1, -1, -1}},
    {"NOTEBOOK BACKGROUND", {0xFFFFFF, 0x1E1E1A, 0x252526, 0xF7F7F7}, {-1, -1, -1, -1}},
    {"SEARCH TERM", {0x228BC5, 0x228BC5, 0x228BC5, 0x228BC5}, {-1, -1, -1, -1}},
};

TEST(ColourSchemes, EveryEntryOfTheFourSchemes)
{
    UiHarness harness;
    // The reference stays bound to one context, so the checks after each load see that context's
    // tables replaced in place.
    UILibContext& ctx = *harness.Context();
    // Ties the expected tables to the library's counts, so a class or element added without a row
    // here stops the test at once.
    ASSERT_EQ(kSyntax.size(), size_t(UISyntaxClassCount));
    ASSERT_EQ(kEditor.size(), size_t(UIEditorElementCount));
    // Compares order as well as content, because the names are expected in column order.
    EXPECT_EQ(std::vector<std::string>(kSchemes.begin(), kSchemes.end()), UISchemeNames());
    // Load them in an order that ends away from "Default", so each load replaces the one before.
    for (const size_t s : {1u, 3u, 0u, 2u}) {
        SCOPED_TRACE(kSchemes[s]);
        UISetScheme(kSchemes[s]);
        EXPECT_EQ(ctx.schemeName, kSchemes[s]);
        // Fatal, since the loop indexes the table by row. It also shows that a load replaces the
        // entries: the size stays 17 instead of growing to 34.
        ASSERT_EQ(ctx.syntaxInfos.size(), kSyntax.size());
        for (size_t i = 0; i < kSyntax.size(); ++i) {
            const UISyntaxInfo& e = ctx.syntaxInfos[i];
            SCOPED_TRACE(kSyntax[i].name);
            EXPECT_EQ(e.name, kSyntax[i].name);
            // An entry's id equals its position, which is what lets the enumerators serve as table
            // indexes.
            EXPECT_EQ(e.id, int(i));
            EXPECT_EQ(e.color, kSyntax[i].color[s]);
            EXPECT_EQ(e.fontStyle, kSyntax[i].style[s]);
            EXPECT_EQ(e.spareColor, -1);
            // Only the bracket class may carry a box or underline colour; any other class must
            // report -1 for both.
            EXPECT_EQ(e.boxColor, i == UISyntaxBracket ? kBracketBox[s] : -1);
            EXPECT_EQ(e.underlineColor, i == UISyntaxBracket ? kBracketUnderline[s] : -1);
        }
        ASSERT_EQ(ctx.editorInfos.size(), kEditor.size());
        for (size_t i = 0; i < kEditor.size(); ++i) {
            const UIEditorInfo& e = ctx.editorInfos[i];
            SCOPED_TRACE(kEditor[i].name);
            EXPECT_EQ(e.name, kEditor[i].name);
            EXPECT_EQ(e.id, int(i));
            EXPECT_EQ(e.color, kEditor[i].color[s]);
            EXPECT_EQ(e.secondColor, kEditor[i].second[s]);
            EXPECT_EQ(e.spareColor, -1);
        }
    }
}

TEST(ColourSchemes, ContextStartsWithDefault)
{
    // No scheme is set here, so whatever the tables hold comes from creating the context.
    UiHarness harness;
    const UILibContext& ctx = *harness.Context();
    EXPECT_EQ(ctx.schemeName, "Default");
    ASSERT_EQ(ctx.syntaxInfos.size(), 17u);
    ASSERT_EQ(ctx.editorInfos.size(), 15u);
    // Spot checks through the enumerators, which also confirm that they point at the intended
    // rows.
    EXPECT_EQ(ctx.syntaxInfos[UISyntaxOperator].color, 0xAA22FF);
    EXPECT_EQ(ctx.editorInfos[UIEditorActiveHighlight].color, 0xCCE1F1);
}

TEST(ColourSchemes, UnknownNamesChangeNothing)
{
    UiHarness harness;
    UILibContext& ctx = *harness.Context();
    // Starts away from "Default" so that a silent fallback would show: entry 0 would then be
    // 0x000000 instead of 0xF8F8F2.
    UISetScheme("Sublime");
    // A copy, so the size compared below is the one from before the unknown names were tried.
    const std::vector<UISyntaxInfo> syntax = ctx.syntaxInfos;
    // Near misses in case, spacing or a trailing blank must not match; names are compared exactly.
    for (const std::string name : {"default", "VS Code ", "", "VSCode", "Solarized", "SUBLIME"}) {
        UISetScheme(name);
        EXPECT_EQ(ctx.schemeName, "Sublime") << name;
        ASSERT_EQ(ctx.syntaxInfos.size(), syntax.size()) << name;
        EXPECT_EQ(ctx.syntaxInfos[0].color, 0xF8F8F2) << name;
        EXPECT_EQ(ctx.editorInfos[UIEditorNotebookBackground].color, 0x1E1E1A) << name;
    }
}

TEST(ColourSchemes, SecondContextGetsItsOwnTables)
{
    UiHarness harness;
    UISetScheme("VS Code");
    // Created while the harness context is current. The checks below expect it to get "Default"
    // tables of its own, without changing the first context's scheme or taking over as the current
    // one.
    UILibContext* second = UICreateContext();
    EXPECT_EQ(second->schemeName, "Default");
    EXPECT_EQ(second->syntaxInfos.size(), 17u);
    EXPECT_EQ(harness.Context()->schemeName, "VS Code");
    EXPECT_EQ(UIGetCurrentContext(), harness.Context());
    // The harness destroys only the context it made, so this one has to be released here.
    UIDestroyContext(second);
}

} // namespace
