// The items a combo lists of its bound column: an empty cell of whole
// numbers is listed as the column's null text, as the table shows it,
// never as the number that marks it, and comes last as NaN cells do.
#include "data/frames/ComboList.h"
#include "data/frames/MiniFrad.h"

#include <gtest/gtest.h>

namespace {

TEST(ComboListItems, AnEmptyWholeNumberCellIsListedAsTheNullText)
{
    const MiniFrad frame = MiniFrad::GenMiniFrad(
        "T", {TypeInt, TypeBigInt, TypeBigFloat, TypeText},
        {{"3", "9000000000", "2.5", "b"}, {"", "", "", ""}, {"-1", "-4", "1", "a"}, {"3", "9000000000", "", "b"}},
        {"Int", "BigInt", "Real", "Text"});
    std::string shown;
    ASSERT_TRUE(frame.ToString(0, 1, shown));
    ASSERT_EQ(shown, kComboNullItem) << "the table's own text of the empty cell";
    const struct {
        int64_t column;
        std::vector<std::string> distinct, texts;
    } cases[] = {
        {0, {"-1", "3", "NULL"}, {"3", "NULL", "-1", "3"}},
        {1, {"-4", "9000000000", "NULL"}, {"9000000000", "NULL", "-4", "9000000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(ColumnDistinctItems(frame, c.column), c.distinct);
        EXPECT_EQ(ColumnItemTexts(frame, c.column), c.texts);
    }
    // Reals keep their NaN item last, texts list what they hold.
    const std::vector<std::string> reals = ColumnDistinctItems(frame, 2);
    ASSERT_EQ(reals.size(), 3u);
    EXPECT_EQ(reals[0], "1.00");
    EXPECT_EQ(reals[1], "2.50");
    EXPECT_EQ(ColumnDistinctItems(frame, 3).back(), "b");
}

} // namespace
