// The column display record: copies, moves, equality and its stream form.
#include "data/values/ColumnFormat.h"

#include "data/values/ByteStream.h"

#include <gtest/gtest.h>

// Checks that a column display record comes back equal after a trip through a ByteStream, that
// absent records read as empty fields, and that copies are independent while moves empty their
// source. Both the round trip and the moves are judged with the record's own equality.
TEST(ColumnFormat, StreamFormSizeAndRecords)
{
    struct Case { const char* what; ColumnFormat format; };
    ColumnFormat full;
    full.Code = "0.00";
    full.Formula = "=A1*2";
    full.Theme = {1, 2, 3};
    full.Reference = "Sheet1!A";
    full.DisplayName = "Price";
    const Case cases[] = {{"default", ColumnFormat()}, {"full", full}};
    for (const Case& c : cases) {
        const ByteStream stream = c.format.ToByteStream();
        EXPECT_EQ(stream.GetStreamSize(), c.format.StreamSize()) << c.what;
        // A wrong count ends the test here, because the loop below reads records 0 to 4 by index.
        ASSERT_EQ(stream.GetRecordCount(), 5u);
        const char* keys[] = {"Code", "Formula", "Theme", "Reference", "DisplayName"};
        for (uint64_t i = 0; i < 5; ++i)
            EXPECT_EQ(stream.GetRecordKey(i), keys[i]);
        EXPECT_EQ(ColumnFormat::FromByteStream(stream), c.format) << c.what;
    }
    // An empty format still writes all five records, hence 145 bytes rather than zero.
    EXPECT_EQ(ColumnFormat().StreamSize(), 145u);
}

TEST(ColumnFormat, MissingRecordsLeaveFieldsEmpty)
{
    ByteStream stream;
    stream.AddString("Code", "yyyy");
    const ColumnFormat format = ColumnFormat::FromByteStream(stream);
    EXPECT_EQ(format.Code, "yyyy");
    EXPECT_TRUE(format.Formula.empty());
    EXPECT_TRUE(format.Theme.empty());
}

TEST(ColumnFormat, CopyMoveAndEquality)
{
    ColumnFormat a;
    a.Code = "x";
    a.Theme = {7};
    a.DisplayName = "n";
    ColumnFormat copy(a);
    EXPECT_EQ(copy, a);
    copy.Theme.push_back(8);
    EXPECT_NE(copy, a);
    ColumnFormat moved(std::move(a));
    EXPECT_EQ(moved.Code, "x");
    // The standard leaves a moved-from string valid but unspecified, so these checks hold
    // ColumnFormat to emptying its source.
    EXPECT_TRUE(a.Code.empty());
    EXPECT_TRUE(a.Theme.empty());
    EXPECT_TRUE(a.DisplayName.empty());
    ColumnFormat target;
    target = std::move(moved);
    EXPECT_EQ(target.Theme, std::vector<int32_t>{7});
    EXPECT_EQ(moved, ColumnFormat());
}
