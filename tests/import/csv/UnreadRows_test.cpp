// The rows the import cannot read whole: counted from the diagnostic's flags,
// placed by their line in the text, and told in one notice before the upload.
#include "CsvFixtures.h"
#include "import/csv/SheetDiagnostic.h"
#include "import/csv/UnreadRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Blocks::FindUnreadRows;
using Blocks::SheetImportData;
using Blocks::UnreadRows;

struct UnreadCase {
    const char* name;
    std::string text;
    uint64_t count, tooFew, tooMany, mismatch;
    std::vector<uint64_t> lines;
    const char* notice; // the whole notice; "" when every row reads
};

// The text read and diagnosed as the guided import does, header on row 0.
UnreadRows Diagnose(const std::string& text, std::vector<uint64_t> drop = {})
{
    IO_Csv csv;
    csv.UseDelimiter(',');
    csv.m_smallContent = text.size();
    EXPECT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    SheetImportData record{"Guided Import"};
    csvtest::FillRecord(record, csv, true);
    Blocks::SheetDiagnostic diagnostic;
    std::string bytes = text;
    EXPECT_EQ(diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                       reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()),
              1);
    for (uint64_t row : drop)
        record.RowFlags.data[row] |= Blocks::RowDropped;
    return FindUnreadRows(record, csv.m_lineStarts.data(), csv.m_nbRows,
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(), csv.m_newlineType, 2);
}

const UnreadCase kCases[] = {
    // The fourth field of line 3 makes a fourth column, so that row reads whole.
    {"UnterminatedQuoteAndRaggedRows", "a,b,c\n1,2\n3,4,5,6\n\"unterminated,7,8\n", 2, 2, 0, 1, {2, 4},
     "2 rows could not be read whole and will be uploaded with empty or cut cells (2 too few columns, 1 type "
     "mismatch): lines 2, 4. Go back to Preview to see or drop them."},
    // Only the first two are listed by line.
    {"MoreThanTheListedFew", "a,b,c\n1,2,3\n4,5,6\n7,8,9\n1,2\n3\n4,5,6\n7,8,9,10\n1,2,3\n", 3, 2, 1, 0, {5, 6},
     "3 rows could not be read whole and will be uploaded with empty or cut cells (2 too few columns, 1 too many "
     "columns): lines 5, 6 and 1 more. Go back to Preview to see or drop them."},
    {"EveryRowReads", "a,b\n1,2\n3,4\n", 0, 0, 0, 0, {}, ""},
    // A quoted cell over two lines: the bad row after it starts on line 4.
    {"LinesCountedPastAQuotedLineBreak", "a,b\r\n1,\"x\r\ny\"\r\n2\r\n3,z\r\n", 1, 1, 0, 0, {4},
     "1 row could not be read whole and will be uploaded with empty or cut cells (1 too few columns): line 4. Go "
     "back to Preview to see or drop them."},
    {"OnlyAMismatch", "a,b\n1,2\n3,4\n5,6\nx,7\n", 1, 0, 0, 1, {5},
     "1 row could not be read whole and will be uploaded with empty or cut cells (1 type mismatch): line 5. Go back "
     "to Preview to see or drop them."},
};

class UnreadRowsTest : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadRowsTest, CountsPlacesAndTellsTheUnreadRows)
{
    const UnreadCase& c = GetParam();
    const UnreadRows unread = Diagnose(c.text);
    EXPECT_EQ(unread.Count, c.count);
    EXPECT_EQ(unread.TooFew, c.tooFew);
    EXPECT_EQ(unread.TooMany, c.tooMany);
    EXPECT_EQ(unread.Mismatch, c.mismatch);
    EXPECT_EQ(unread.FirstLines, c.lines);
    EXPECT_EQ(unread.Notice(), c.notice);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnreadRowsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row the user dropped in Preview is not uploaded, so it is not counted.
TEST(UnreadRows, ADroppedRowIsNotCounted)
{
    const UnreadRows unread = Diagnose("a,b,c\n1,2\n3,4,5,6\n\"unterminated,7,8\n", {1});
    EXPECT_EQ(unread.Count, 1u);
    EXPECT_EQ(unread.FirstLines, (std::vector<uint64_t>{4}));
}

// Without the text (or past its end) a row's number stands for its line.
TEST(UnreadRows, WithoutTheTextRowNumbersStandForLines)
{
    SheetImportData record{"Guided Import"};
    record.RowFlags.Resize(4);
    const uint8_t flags[] = {Blocks::RowHeader, 0, Blocks::RowTooFewFields, Blocks::RowTypeMismatch};
    std::copy(std::begin(flags), std::end(flags), record.RowFlags.data);
    record.HeaderRow = 0;
    const uint64_t starts[] = {0, 4, 8, 99};
    const unsigned char text[] = "a,b\n1,2\n3\n";
    for (const unsigned char* content : {static_cast<const unsigned char*>(nullptr), text}) {
        const UnreadRows unread = FindUnreadRows(record, starts, 4, content, sizeof text - 1, 0);
        EXPECT_EQ(unread.Count, 2u);
        EXPECT_EQ(unread.FirstLines, (std::vector<uint64_t>{3, 4})) << (content ? "text" : "none");
    }
}

} // namespace
