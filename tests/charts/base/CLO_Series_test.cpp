// Series texts of a chart: kinds, constant arrays and cell numbers.
#include "charts/base/CLO_Base.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks how CLO_Base sorts series texts into kinds, turns them into numbers and labels, rewrites
// sheet names inside links and collects the ranges a chart reads. The text functions are mostly
// static and need no layout. Where a SeriesLayout is used, its axis ranges, ValueCap, Sources and
// CurrentParse carry over from call to call, so the order of the calls is part of the expected
// results.
struct SeriesLayout : CLO_Base {
    SeriesLayout() : CLO_Base(nullptr, -1) {}
};

// The null NaN has all 64 bits set. Comparing with == fails for every NaN and isnan accepts all of
// them, so only the bits can tell this one apart.
bool IsNullNaN(double value) { return std::bit_cast<uint64_t>(value) == ~uint64_t(0); }

TEST(ChartSeriesText, KindsOfSeriesTexts)
{
    EXPECT_EQ(CLO_Base::GetType("={1,2}"), 1);
    // The opening "={" alone makes a constant array; the closing brace is not needed.
    EXPECT_EQ(CLO_Base::GetType("={"), 1);
    EXPECT_EQ(CLO_Base::GetType("=A1"), 2);
    EXPECT_EQ(CLO_Base::GetType("=Sheet1!A2:A20"), 2);
    EXPECT_EQ(CLO_Base::GetType(""), 0);
    EXPECT_EQ(CLO_Base::GetType("Sales {1}"), 0);
}

TEST(ChartSeriesText, CellTextsAreNumbersOnlyWhenWhole)
{
    struct Case {
        const char* text;
        double value; // NaN: the null NaN
    };
    const double nan = std::nan("");
    // The number must fill the whole text, so a leading plus, a space on either side, a comma or
    // trailing letters all give the null NaN, while ".5" passes without a leading digit.
    const Case cases[] = {{"12", 12},       {".5", 0.5},     {"1e3", 1000}, {"-2.25", -2.25}, {"abc", nan},
                          {"", nan},        {"+3", nan},     {" 4", nan},   {"4 ", nan},      {"#DIV/0!", nan},
                          {"1,5", nan},     {"12abc", nan}};
    for (const Case& c : cases) {
        const double value = CLO_Base::CellNumber(c.text);
        // The NaN in the table only marks the row; the result itself is held to the exact null
        // pattern.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(IsNullNaN(value)) << c.text;
        } else {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The text "inf" passes as a number, so a result that is not NaN may still be infinite.
    EXPECT_TRUE(std::isinf(CLO_Base::CellNumber("inf")));
}

TEST(ChartSeriesText, ConstantArrayValuesWidenTheAxisAndStopAtTheCap)
{
    SeriesLayout layout;
    // The empty item between two commas becomes a null that keeps its place, so 3 stays at index
    // 3. The null does not touch the axis range, which ends as 1 to 3 for 'y', while 'x' keeps its
    // empty maximum.
    std::vector<double> values = layout.ConstantArrayValues("={1, 2,,3}", 'y');
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_TRUE(IsNullNaN(values[2]));
    EXPECT_EQ(values[3], 3);
    EXPECT_EQ(layout.GlobalMin[1], 1);
    EXPECT_EQ(layout.GlobalMax[1], 3);
    EXPECT_EQ(layout.GlobalMax[0], -DBL_MAX);

    // A trailing comma adds no null, unlike an empty item in the middle.
    EXPECT_EQ(layout.ConstantArrayValues("={4,5,}", 0), (std::vector<double>{4, 5}));
    EXPECT_TRUE(layout.ConstantArrayValues("={}", 'x').empty());
    // Reading ends at the closing brace, so the 9 after it is neither returned nor counted into
    // the range, whose maximum stays 8.
    EXPECT_EQ(layout.ConstantArrayValues("={7,8} junk,9", 'x'), (std::vector<double>{7, 8}));
    EXPECT_EQ(layout.GlobalMax[0], 8);

    layout.ValueCap = 2;
    EXPECT_EQ(layout.ConstantArrayValues("={1,2,3,4}", 0), (std::vector<double>{1, 2}));
    // A cap of 0 still lets the first value through, so it cannot be used to read nothing.
    layout.ValueCap = 0;
    EXPECT_EQ(layout.ConstantArrayValues("={1,2,3,4}", 0), (std::vector<double>{1}));
}

TEST(ChartSeriesText, ConstantArrayItemsKeepInnerSpacesAndDropQuotes)
{
    EXPECT_EQ(CLO_Base::ConstantArrayLabels("={a, b,,c}"), (std::vector<std::string>{"a", "b", "", "c"}));
    // An empty array gives one empty label but no number, so the two readings of the same text can
    // differ in length.
    EXPECT_EQ(CLO_Base::ConstantArrayLabels("={}"), (std::vector<std::string>{""}));
    EXPECT_EQ(CLO_Base::ConstantArrayLabels(R"(={"New York", "Paris"})"),
              (std::vector<std::string>{"New York", "Paris"}));
    EXPECT_EQ(CLO_Base::ConstantArrayLabels("={x,y"), (std::vector<std::string>{"x", "y"}));
}

TEST(ChartSeriesLinks, RenamedAndDeletedSheetsRewriteTheirReferencesOnly)
{
    std::string link = "=Old!A1+Other!B2";
    EXPECT_TRUE(CLO_Base::ApplyRenameSheetRef(link, "Old", "New"));
    EXPECT_EQ(link, "=New!A1+Other!B2");
    // Sheet names match as a whole: "Old" is only the start of "Older", so the link stays as it is
    // and the call returns false.
    std::string older = "=Older!A1+Other!B2";
    EXPECT_FALSE(CLO_Base::ApplyRenameSheetRef(older, "Old", "New"));
    EXPECT_EQ(older, "=Older!A1+Other!B2");
    std::string deleted = "=Old!A1+Other!B2";
    EXPECT_TRUE(CLO_Base::ApplyDeleteSheetRef(deleted, "Old"));
    // The cell goes together with its sheet name. Nothing names "Old" afterwards, so deleting it a
    // second time reports no change.
    EXPECT_EQ(deleted, "=#REF!+Other!B2");
    EXPECT_FALSE(CLO_Base::ApplyDeleteSheetRef(deleted, "Old"));

    // Only texts that count as links are rewritten; plain text, a constant array and an empty text
    // stay untouched even where they contain "Old!".
    for (std::string text : {std::string("Old!A1"), std::string("={Old!A1}"), std::string()}) {
        const std::string before = text;
        EXPECT_FALSE(CLO_Base::ApplyRenameSheetRef(text, "Old", "New")) << before;
        EXPECT_FALSE(CLO_Base::ApplyDeleteSheetRef(text, "Old")) << before;
        EXPECT_EQ(text, before);
    }
}

TEST(ChartSeriesLinks, SourcesHoldEachReferenceOnce)
{
    SeriesLayout layout;
    // Five calls leave three entries: the second repeats the first, and the last two together make
    // up one. "S" and "s" count as different sheets.
    layout.AddSourceCoord(Blocks::Coordinate("S", 0, 0, 0, 4));
    layout.AddSourceCoord(Blocks::Coordinate("S", 0, 0, 0, 4));
    layout.AddSourceCoord(Blocks::Coordinate("s", 0, 0, 0, 4));
    layout.AddSourceCoord(Blocks::Coordinate("S", 1, 1, 2, 2));
    layout.AddSourceCoord(Blocks::Coordinate("S", 1, -1, 2, -1));
    ASSERT_EQ(layout.Sources.size(), 3u);
    EXPECT_TRUE(layout.HasCoordOverlap({Blocks::Coordinate("S", 0, 0, 3, 3)}));
    EXPECT_FALSE(layout.HasCoordOverlap({Blocks::Coordinate("T", 0, 0, 3, 3)}));
    EXPECT_FALSE(layout.HasCoordOverlap({}));
    layout.RemoveSourceCoord(Blocks::Coordinate("S", 0, 0, 0, 4));
    EXPECT_EQ(layout.Sources.size(), 2u);
    EXPECT_EQ(layout.Sources[0].sheet, "s");

    layout.SetCurrentParse("=Sheet1!A1:A3+Data!B:B");
    ASSERT_FALSE(layout.CurrentParse.empty());
    int sheetReferences = 0;
    for (int kind : layout.CurrentParse.kinds)
        sheetReferences += kind > 34 ? 1 : 0;
    EXPECT_EQ(sheetReferences, 2);
    // This added token shows whether the next call parses again. It survives, so an equal text
    // keeps the current parse, including changes made to it by hand.
    layout.CurrentParse.tokens.push_back("kept");
    layout.SetCurrentParse("=Sheet1!A1:A3+Data!B:B");
    EXPECT_EQ(layout.CurrentParse.tokens.back(), "kept");
    layout.SetCurrentParse("=Sheet1!C1");
    EXPECT_EQ(layout.CurrentParseText, "=Sheet1!C1");
}

} // namespace
