// The size a chart link covers: constant lists and plain texts are no
// links; ranges add their columns and keep the tallest row count; a whole
// column of a data sheet counts the sheet's rows.
#include <gtest/gtest.h>

#include <string>

#include "pages/ChartPageHelpers.h"
#include "pages/DataSheetFixture.h"

namespace pages_test {
namespace {

TEST(ChartLinkDim, CountsColumnsAndTallestRows)
{
    struct Case {
        std::string link;
        bool isLink;
        long columns, rows;
    };
    const Case cases[] = {
        {"={1,2,3}", false, 7, 7},
        {"Sheet1!A1:B2", false, 7, 7},
        {"", false, 7, 7},
        {"=Sheet1!A1:C10,Sheet1!E1:E4", true, 4, 10},
        {"=Sheet1!B2", true, 1, 1},
        {"=Sheet1!A:A", true, 1, 0}, // unbounded in a worksheet: no known rows
        {"=1+2", true, 0, 0},
    };
    for (const Case& c : cases) {
        long columns = 7, rows = 7;
        EXPECT_EQ(Blocks::ChartPPGLinkDim(c.link, columns, rows), c.isLink) << c.link;
        EXPECT_EQ(columns, c.columns) << c.link;
        EXPECT_EQ(rows, c.rows) << c.link;
    }
}

class ChartLinkDimDataSheet : public DataSheetPagesTest {};

TEST_F(ChartLinkDimDataSheet, WholeColumnOfADataSheetCountsItsRows)
{
    ASSERT_NE(config, nullptr);
    config->NbRows = 1000;
    long columns = 0, rows = 0;
    EXPECT_TRUE(Blocks::ChartPPGLinkDim("=Sales!A:A", columns, rows));
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, 1000);
}

} // namespace
} // namespace pages_test
