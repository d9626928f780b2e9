// A chart's value as the window's labels and the page's tips write it: in
// its cells' format code, a date code as a date, and without a code (or
// under one that takes no number) to at most six decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/looks/ChartValueText.h"

namespace {

TEST(ChartValueText, AValueIsWrittenInItsCellsFormatElseToSixDecimals)
{
    const struct {
        double value;
        const char* code;
        const char* text;
    } cases[] = {
        {125338895.24, "", "125338895.24"},
        {0.1234567, "", "0.123457"},
        {8989334.0, "", "8989334"},
        {6762.890000000001, "", "6762.89"},
        {-20.0, "", "-20"},
        {1234.5, "#,##0.00", "1,234.50"},
        {8989334.0, "#,##0", "8,989,334"},
        {0.25, "0%", "25%"},
        {45292.0, "yyyy-mm-dd", "2024-01-01"},
        {45306.5, "dd/mm/yyyy", "15/01/2024"},
    };
    ChartValueText::Formats formats;
    for (const auto& c : cases)
        EXPECT_EQ(ChartValueText::Text(c.value, c.code, formats), c.text) << c.value << " in \"" << c.code << "\"";
    EXPECT_EQ(ChartValueText::Text(std::nan(""), "#,##0", formats), "") << "no number";
    EXPECT_EQ(ChartValueText::Text(std::nan(""), "", formats), "");
    // A number code after a date code is not read as the date one.
    EXPECT_EQ(ChartValueText::Text(45292.0, "yyyy-mm-dd", formats), "2024-01-01");
    EXPECT_EQ(ChartValueText::Text(45292.0, "#,##0", formats), "45,292");
}

} // namespace
