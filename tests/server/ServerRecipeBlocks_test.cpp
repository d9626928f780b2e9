// Recipe call arguments checked and normalised by every type keyword.
#include "server/ServerRecipeBlocks.h"

#include "core/basics/MathLib.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

using Blocks::RecipeArgTypes;
using T = RecipeArgTypes;

// ValidateArg rewrites the argument in place and reports through its error parameter, so a row
// fixes three things: the verdict, the text afterwards, and whether the error string was touched.
// BOOL and the types from FILECOL down refuse nothing here: "00" and the empty string count as
// True, and the unbalanced "{" passes as JSON.
TEST(ServerRecipeBlocks, ArgumentsAreCheckedAndNormalisedByType)
{
    // COL turns into a zero-based index: A to Z take 0 to 25, so AA:AA becomes 26. CELL turns into
    // "row,column", both zero-based, so B3 becomes 2,1. DFCOL is checked but keeps its text.
    const struct {
        T type;
        std::string in;
        bool ok;
        std::string out; // value afterwards; the error when not ok
    } cases[] = {
        {T::BOOL, "FALSE", true, "False"},
        {T::BOOL, "False", true, "False"},
        {T::BOOL, "0", true, "False"},
        {T::BOOL, "00", true, "True"},
        {T::BOOL, "no", true, "True"},
        {T::BOOL, "", true, "True"},
        {T::INT, "-5", true, "-5"},
        {T::INT, "+5", true, "+5"},
        // A sign without digits is no integer.
        {T::INT, "-", false, "Not an integer"},
        {T::INT, "5.0", false, "Not an integer"},
        {T::INT, "1e3", false, "Not an integer"},
        {T::INT, "", false, "Not an integer"},
        {T::NUM, "5.", true, "5."},
        {T::NUM, ".5", true, ".5"},
        {T::NUM, "-0.25", true, "-0.25"},
        {T::NUM, "1.2.3", false, "Not a number"},
        {T::NUM, "1,5", false, "Not a number"},
        {T::NUM, "1e3", false, "Not a number"},
        {T::NUM, "+", false, "Not a number"},
        {T::NUM, "", false, "Not a number"},
        {T::STRING, "\"\"", true, "\"\""},
        {T::STRING, "\"", false, "Missing quotes"},
        {T::STRING, "'x'", false, "Missing quotes"},
        {T::STRING, "name", false, "Missing quotes"},
        {T::FILE, "\"a.csv\"", true, "\"a.csv\""},
        {T::FOLDER, "data", false, "Missing quotes"},
        {T::DF, "Sales", false, "Missing quotes"},
        {T::DF, "\"Sales\"", true, "\"Sales\""},
        {T::DATE, "2024-03-05", true, "2024-03-05"},
        {T::DATE, "today", false, "Invalid datetime format"},
        {T::DATE, "soon", false, "Invalid datetime format"},
        {T::COL, "AA:AA", true, "26"},
        {T::COL, "b:b", true, "1"},
        {T::COL, "B:b", true, "1"},
        {T::COL, "B", false, "Invalid A1 column notation"},
        {T::COL, "B:C", false, "Invalid A1 column notation"},
        {T::COL, "A:A:", false, "Invalid A1 column notation"},
        {T::COL, "A1:A1", false, "Invalid A1 column notation"},
        {T::COL, ":", false, "Invalid A1 column notation"},
        {T::CELL, "B3", true, "2,1"},
        {T::CELL, "b3", true, "2,1"},
        {T::CELL, "3", false, "Invalid A1 cell notation"},
        {T::DFCOL, "B:B", true, "B:B"},
        {T::DFCOL, "Sales!B:D", true, "Sales!B:D"},
        {T::DFCOL, "B2", false, "Invalid A1 column or column range notation"},
        {T::FILECOL, "", true, ""},
        {T::JSON, "{", true, "{"},
        {T::LIST, "a,b", true, "a,b"},
        {T::FORMULA, "=A1+", true, "=A1+"},
        {T::LINK, "x", true, "x"},
        {T::INVALID, "x", true, "x"},
    };
    for (const auto& c : cases) {
        std::string value = c.in;
        // A marker that no check writes: finding it again proves that an accepted argument leaves
        // the caller's error string alone.
        std::string error = "untouched";
        const bool ok = Blocks::ServerRecipeBlocks::ValidateArg(value, c.type, error);
        EXPECT_EQ(ok, c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(value, c.out) << c.in;
            EXPECT_EQ(error, "untouched") << c.in;
        } else {
            // A refused argument keeps its text, so a caller can still show what was typed.
            EXPECT_EQ(value, c.in) << c.in;
            EXPECT_EQ(error, c.out) << c.in;
        }
    }
    // TODAY stands outside the table because its result depends on the day of the run. The keyword
    // counts in capitals only: "today" is refused above.
    std::string today = "TODAY", error;
    EXPECT_TRUE(Blocks::ServerRecipeBlocks::ValidateArg(today, T::DATE, error));
    EXPECT_EQ(today, MLib::CurrentDate("/"));
    EXPECT_EQ(today.size(), 10u);
    // A cell without digits reads row 0 (and the row reader says why).
    tarvo::test::StdoutCapture out;
    // The capture above has to exist before this call, since the row reader prints its complaint
    // to standard output.
    std::string letters = "A";
    EXPECT_TRUE(Blocks::ServerRecipeBlocks::ValidateArg(letters, T::CELL, error));
    // Column A gives 0 and the missing row falls back to 0, so "A" reads the same as A1 would.
    EXPECT_EQ(letters, "0,0");
    EXPECT_NE(out.Text().find("int is out of range"), std::string::npos);
}

} // namespace
