// The CSV export: its exact text for small and large tables, sort and
// filter order, column choice, quoting that reads back to the same cells,
// failures that say so, and the round trip CSV -> dataframe -> CSV.
#include "ConvertFixtures.h"

#include "data/values/ColumnTypes.h"
#include "import/convert/IO_Export.h"
#include "import/convert/SheetConverterSeams.h"
#include "support/TestPool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using convtest::Convert;
using convtest::Options;
using convtest::Rows;

namespace {

// Connect is given the address of the conversion's own config, so the tests set its names, sort
// and filter, and write the index files, before they call this, and keep the conversion alive
// while they use the reader.
std::unique_ptr<IO_Frad> Open(const convtest::Conversion& c)
{
    auto frad = std::make_unique<IO_Frad>(c.folder.string(), true, 20);
    frad->Connect(&c.config);
    return frad;
}

// An empty columns list gives the table's columns in stored order. A failed export is recorded by
// the EXPECT but does not stop here: the part count and whatever lies at path are still handed
// back, so the caller's comparison then fails as well.
std::string Export(IO_Frad& frad, const std::filesystem::path& path, std::vector<int> columns = {},
                   uint32_t* parts = nullptr)
{
    IO_Export exporter;
    EXPECT_TRUE(exporter.ExportFrad(frad, path.string(), std::move(columns))) << exporter.LastError;
    if (parts)
        *parts = exporter.m_nbParts;
    return tarvo::test::ReadFile(path);
}

// Rows "i,<i*3>,"t<i>"" for i in [0, n).
std::string NumberedCsv(uint64_t n)
{
    // Row 2 is "2,6,t2", with no header line. The last line break leaves an empty line at the end,
    // which Convert flags dropped, so n rows stay n rows.
    std::string text;
    for (uint64_t i = 0; i < n; ++i)
        text += std::to_string(i) + "," + std::to_string(i * 3) + ",t" + std::to_string(i) + "\n";
    return text;
}

// What the export must write for NumberedCsv(n): the names Convert gives the columns, numbers bare
// and text in quotes, so row 2 is 2,6,"t2".
std::string NumberedExport(uint64_t n)
{
    std::string text = "c0,c1,c2\n";
    for (uint64_t i = 0; i < n; ++i)
        text += std::to_string(i) + "," + std::to_string(i * 3) + ",\"t" + std::to_string(i) + "\"\n";
    return text;
}

// An index file is the bare 32-bit row numbers in the machine's byte order, with nothing before
// them: 500 rows give 2000 bytes, and no rows give a file of zero bytes.
void WriteIndex(const std::filesystem::path& path, const std::vector<uint32_t>& rows)
{
    std::string bytes(rows.size() * 4, '\0');
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rows.empty())
        std::memcpy(bytes.data(), rows.data(), bytes.size());
    tarvo::test::WriteFile(path, bytes);
}

} // namespace

TEST(IO_Export, WritesHeaderAndQuotedTextCells)
{
    // The second line has two empty cells, and their types tell them apart in the export: the
    // empty number is a missing value, written NULL, while the empty text stays a text, written as
    // a pair of quotes.
    auto c = Convert("7,ab\n,\n", {TypeInt, TypeText});
    ASSERT_EQ(c->result, 1);
    c->config.ColNames = {"id", "name"};
    auto frad = Open(*c);
    EXPECT_EQ(Export(*frad, c->folder / "out.csv"), "id,name\n7,\"ab\"\nNULL,\"\"\n");
}

TEST(IO_Export, QuotesSoTheFileReadsBackToTheSameCells)
{
    // The middle cell is the word NULL in a text column. It is exported in quotes, which keeps it
    // apart from the bare NULL of a missing number.
    auto c = Convert("\"say \"\"hi\"\", ok\",NULL,\"two\nlines\"\n", {TypeText, TypeText, TypeText});
    ASSERT_EQ(c->result, 1);
    // Names are quoted by need, unlike text cells: the comma in the first and the quote in the
    // second call for it, the third stays bare.
    c->config.ColNames = {"a,b", "q\"", "plain"};
    auto frad = Open(*c);
    const std::string out = Export(*frad, c->folder / "out.csv");
    EXPECT_EQ(out, "\"a,b\",\"q\"\"\",plain\n\"say \"\"hi\"\", ok\",\"NULL\",\"two\nlines\"\n");

    // The types are given here rather than detected, so the header line has to be flagged, or it
    // would come back as a first row of cells.
    auto again = Convert(out, {TypeText, TypeText, TypeText}, {}, Options{.header = true});
    ASSERT_EQ(again->result, 1);
    EXPECT_EQ(convtest::ReadBack(*again), (Rows{{"say \"hi\", ok", "NULL", "two\nlines"}}));
}

TEST(IO_Export, SmallAndLargeTablesGiveTheExactText)
{
    // 1000 and 1001 lie on both sides of the size from which a table may be split; the text must
    // not show whether it was.
    for (uint64_t n : {1u, 1000u, 1001u, 2500u}) {
        auto c = Convert(NumberedCsv(n), {TypeInt, TypeBigInt, TypeText});
        ASSERT_EQ(c->result, 1) << n;
        auto frad = Open(*c);
        uint32_t parts = 0;
        EXPECT_EQ(Export(*frad, c->folder / "out.csv", {}, &parts), NumberedExport(n)) << n << " rows";
        if (n <= 1000)
            EXPECT_EQ(parts, 1u);
    }
}

TEST(IO_Export, LargeTablesSplitIntoPartsOfAtLeastAThousandRows)
{
    // Seven workers are more than 2500 rows can use, so the upper bound of 3 parts tests the limit
    // set by rows, not by workers. The text must equal the unsplit one, so the parts have to be
    // joined in row order.
    tarvo::test::PoolScope pool(7);
    auto c = Convert(NumberedCsv(2500), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    auto frad = Open(*c);
    uint32_t parts = 0;
    EXPECT_EQ(Export(*frad, c->folder / "out.csv", {}, &parts), NumberedExport(2500));
    EXPECT_GE(parts, 1u);
    EXPECT_LE(parts, 3u);
}

TEST(IO_Export, FollowsTheSheetsSortAndFilter)
{
    auto c = Convert(NumberedCsv(1500), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    // Sorted descending by a reversed index, filtered to every third position.
    std::vector<uint32_t> sort(1500), filter;
    // Position 0 holds row 1499 and position 1499 holds row 0. The filter below lists positions in
    // this order, not row numbers.
    for (uint32_t i = 0; i < 1500; ++i)
        sort[i] = 1499 - i;
    for (uint32_t i = 0; i < 1500; i += 3)
        filter.push_back(i);
    // Both files carry the sheet's name, t, and must be in its folder before the reader connects.
    WriteIndex(c->folder / "t.cSort", sort);
    WriteIndex(c->folder / "t.cFilt", filter);
    // The direction -1 makes the reader walk the positions from the back, which is why the
    // expected rows below start at the filter's end.
    c->config.SortDir = {-1};
    c->config.FilterCol = {0};
    auto frad = Open(*c);
    ASSERT_EQ(frad->GetNbRows(), 500u);

    std::string expected = "c2,c0\n";
    for (uint64_t i = 0; i < filter.size(); ++i) {
        // For i = 0 the filter's last entry is position 1497, where sort holds row 2, so the first
        // line is "t2",2. The next is row 5, and the last, from position 0, is row 1499.
        const uint32_t row = sort[filter[filter.size() - 1 - i]];
        expected += "\"t" + std::to_string(row) + "\"," + std::to_string(row) + "\n";
    }
    // The list {2, 0} both chooses and orders: header and cells follow it, and column 1 is left
    // out.
    EXPECT_EQ(Export(*frad, c->folder / "out.csv", {2, 0}), expected);
}

TEST(IO_Export, NoVisibleRowsGiveTheHeaderOnly)
{
    auto c = Convert(NumberedCsv(5), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    // A filter file with no entries, with a filter column set, means that no row passes, which
    // differs from having no filter at all.
    WriteIndex(c->folder / "t.cFilt", {});
    c->config.FilterCol = {0};
    auto frad = Open(*c);
    EXPECT_EQ(Export(*frad, c->folder / "out.csv"), "c0,c1,c2\n");
}

TEST(IO_Export, FailuresSayWhyAndLeaveThePreviousFile)
{
    auto c = Convert(NumberedCsv(3), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    auto frad = Open(*c);
    IO_Export exporter;
    // The folder "missing" does not exist, so the export fails at creating its file.
    EXPECT_FALSE(exporter.ExportFrad(*frad, (c->folder / "missing" / "out.csv").string(), {}));
    EXPECT_NE(exporter.LastError.find("cannot create"), std::string::npos);

    const std::filesystem::path kept = tarvo::test::WriteFile(c->folder / "kept.csv", "old");
    // Column 0 exists and 7 does not, in a table of three: one bad number fails the whole export,
    // before the file already there is touched. The exporter is the one that failed above, so
    // LastError must now hold the new reason.
    EXPECT_FALSE(exporter.ExportFrad(*frad, kept.string(), {0, 7}));
    EXPECT_NE(exporter.LastError.find("not a column"), std::string::npos);
    EXPECT_EQ(tarvo::test::ReadFile(kept), "old");
}

TEST(IO_Export, AFileSystemThatRefusesBytesFailsTheExportAndKeepsThePreviousFile)
{
    // The export of 3000 rows is about 51 KB, well over the 16 KiB limit set below. The table is
    // converted before the limit is lowered, so the limit meets the export alone.
    auto c = Convert(NumberedCsv(3000), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    auto frad = Open(*c);
    const std::filesystem::path kept = tarvo::test::WriteFile(c->folder / "kept.csv", "old");
    // Files of this process may not grow past 16 KiB, as on a full disk; the
    // signal that would end the process is ignored, so writes fail instead.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards without special rights.
    limited.rlim_cur = 16 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // With pieces of 1000 bytes many writes succeed before one meets the limit; the second round
    // takes the exporter's own size. The checks inside are EXPECTs because an ASSERT would return
    // with the limit still lowered for the tests that follow.
    for (const uint64_t pieceBytes : {uint64_t{1000}, IO_Export().PieceBytes}) {
        IO_Export exporter;
        exporter.PieceBytes = pieceBytes;
        EXPECT_FALSE(exporter.ExportFrad(*frad, kept.string(), {})) << pieceBytes;
        EXPECT_NE(exporter.LastError.find("Export failed: cannot write"), std::string::npos) << exporter.LastError;
    }
    // The limit goes back up before the signal's handler does, so no write can meet the low limit
    // while the signal would end the process.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(tarvo::test::ReadFile(kept), "old");
    EXPECT_FALSE(std::filesystem::exists(kept.string() + ".partial"));
}

namespace {
// The two functions below are plain functions with no state of their own, so the test passes them
// the sheet and collects their reports through these globals. The pointer does not own the sheet.
IO_Frad* g_sheet = nullptr;
std::vector<std::string> g_done;

bool FindTestSheet(const std::string& name, ExportSeams::SheetLink& link)
{
    if (name != "sheet" || !g_sheet)
        return false;
    link.Frad = g_sheet;
    // One column out of three, so the exported file shows that the sheet's own column order was
    // used.
    link.ColumnOrder = {1};
    return true;
}

void RecordDone(const std::string& name, bool ok, const std::string& message)
{
    g_done.push_back(name + (ok ? " ok" : " failed: " + message));
}
} // namespace

TEST(IO_Export, TheSheetJobReportsEveryOutcomeAndIgnoresUnknownSheets)
{
    auto c = Convert(NumberedCsv(2), {TypeInt, TypeBigInt, TypeText});
    ASSERT_EQ(c->result, 1);
    auto frad = Open(*c);
    g_sheet = frad.get();
    g_done.clear();
    ExportSeams::SetSheetFinder(FindTestSheet);
    ExportSeams::SetDoneHandler(RecordDone);

    // The finder refuses this name, so no outcome may be reported, not even a failure.
    IO_Export::ExportDfToCsv("other", (c->folder / "a.csv").string());
    EXPECT_TRUE(g_done.empty());
    IO_Export::ExportDfToCsv("sheet", (c->folder / "b.csv").string());
    IO_Export::ExportDfToCsv("sheet", (c->folder / "no" / "c.csv").string());
    // The outcomes are read straight after the calls, with no wait, so both jobs must have
    // reported by the time they return.
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_EQ(g_done[0], "sheet ok");
    EXPECT_NE(g_done[1].find("sheet failed: Export failed: cannot create"), std::string::npos);
    // Column 1 holds i * 3, hence 0 and 3 for the two rows.
    EXPECT_EQ(tarvo::test::ReadFile(c->folder / "b.csv"), "c1\n0\n3\n");

    // The finder, the handler and the pointer outlive the test, while the sheet ends with it, so
    // they are cleared here.
    ExportSeams::SetSheetFinder(nullptr);
    ExportSeams::SetDoneHandler(nullptr);
    g_sheet = nullptr;
}

TEST(IO_Export, RoundTripThroughTheDataframeGivesTheNormalisedInput)
{
    // Unquoted texts, nulls, quotes and line breaks inside texts, dates.
    const std::string input = "id,name,amount,when\n"
                              "1,plain,2.5,2021-03-04 05:06:07\n"
                              "2,\"with, comma\",-0.125,2020-12-31 23:59:59\n"
                              "3,\"say \"\"hi\"\"\",,1999-01-02 03:04:05\n"
                              "4,\"two\nlines\",1000000,2000-02-29 00:00:00\n";
    // Two things differ from the input: the unquoted text gains quotes, and the empty amount of
    // row 3 becomes NULL. Whole amounts such as 1000000 gain no decimals.
    const std::string normalised = "id,name,amount,when\n"
                                   "1,\"plain\",2.5,2021-03-04 05:06:07\n"
                                   "2,\"with, comma\",-0.125,2020-12-31 23:59:59\n"
                                   "3,\"say \"\"hi\"\"\",NULL,1999-01-02 03:04:05\n"
                                   "4,\"two\nlines\",1000000,2000-02-29 00:00:00\n";
    auto f = convtest::ImportFile(input);
    ASSERT_EQ(f->result, 1) << f->converter.LastError;
    EXPECT_EQ(f->config.ColTypes, (std::vector<int>{TypeInt, TypeText, TypeBigFloat, TypeDatetime}));
    IO_Frad frad(f->folder.string(), true, 20);
    frad.Connect(&f->config);
    ASSERT_TRUE(frad.IsConnected());
    const std::string out = Export(frad, f->folder / "out.csv");
    EXPECT_EQ(out, normalised);

    // And the export imports to the same cells again.
    auto again = convtest::ImportFile(out);
    ASSERT_EQ(again->result, 1);
    EXPECT_EQ(convtest::ReadBack(again->config, again->folder), convtest::ReadBack(f->config, f->folder));
}

namespace {

// Awkward cells by row: plain text, commas, doubled quotes, a line break,
// empty and missing cells, dates and decimals of several shapes. The row's input line
// and the line the export writes for it.
struct AwkwardRow {
    std::string in;
    std::string out;
};

// The remainder of i by 7 picks the shape, so neighbouring rows differ in length and any cut
// between slices meets varied cells. Shape 3 spans two lines of the file, so line breaks do not
// count rows; in shape 6 the text is a comma and a quote.
AwkwardRow Awkward(uint64_t i)
{
    const std::string id = std::to_string(i);
    switch (i % 7) {
    case 0: return {id + ",plain,2.5,2021-03-04 05:06:07\n", id + ",\"plain\",2.5,2021-03-04 05:06:07\n"};
    case 1: return {id + ",\"with, comma\",-0.125,2020-12-31 23:59:59\n", id + ",\"with, comma\",-0.125,2020-12-31 23:59:59\n"};
    case 2: return {id + ",\"say \"\"hi\"\"\",,1999-01-02 03:04:05\n", id + ",\"say \"\"hi\"\"\",NULL,1999-01-02 03:04:05\n"};
    case 3: return {id + ",\"two\nlines\",1000000,2000-02-29 00:00:00\n", id + ",\"two\nlines\",1000000,2000-02-29 00:00:00\n"};
    case 4: return {id + ",\"\",123456.789,2024-01-01 00:00:00\n", id + ",\"\",123456.789,2024-01-01 00:00:00\n"};
    case 5: return {id + ",z,,\n", id + ",\"z\",NULL,NULL\n"};
    default: return {id + ",\",\"\"\",0.1,1970-01-01 00:00:01\n", id + ",\",\"\"\",0.1,1970-01-01 00:00:01\n"};
    }
}

} // namespace

TEST(IO_Export, WritesTheSameBytesInSlicesOfBoundedSize)
{
    const uint64_t n = 2400;
    // Both strings start as the header alone, which the export writes back unchanged because none
    // of its names needs quotes.
    std::string input = "id,name,amount,when\n", expected = input;
    for (uint64_t i = 0; i < n; ++i) {
        const AwkwardRow row = Awkward(i);
        input += row.in;
        expected += row.out;
    }
    auto f = convtest::ImportFile(input);
    ASSERT_EQ(f->result, 1) << f->converter.LastError;
    // The expected lines hold for these types alone: an amount column taken as text, say, would be
    // written in quotes.
    ASSERT_EQ(f->config.ColTypes, (std::vector<int>{TypeInt, TypeText, TypeBigFloat, TypeDatetime}));
    IO_Frad frad(f->folder.string(), true, 20);
    frad.Connect(&f->config);
    ASSERT_TRUE(frad.IsConnected());
    ASSERT_EQ(frad.GetNbRows(), n);

    struct Case {
        uint64_t pieceBytes;
        unsigned char workers; // 0: no pool
    };
    // A piece of 1 byte is shorter than any row, which forces slices down to their least size of
    // one row; 100 bytes hold a few rows and 4096 many. The sizes run with and without workers,
    // since slices made in parallel must still be written in order.
    const Case cases[] = {{1, 0}, {1, 3}, {100, 0}, {100, 2}, {4096, 0}, {4096, 3}, {IO_Export().PieceBytes, 3}};
    for (const Case& test : cases) {
        SCOPED_TRACE("piece of " + std::to_string(test.pieceBytes) + " bytes, " + std::to_string(test.workers) +
                     " workers");
        // Declared inside the loop, the pool ends with its case, so the next case starts with its
        // own number of workers or none.
        std::unique_ptr<tarvo::test::PoolScope> pool;
        if (test.workers > 0) {
            pool = std::make_unique<tarvo::test::PoolScope>(test.workers);
            ASSERT_TRUE(pool->WaitIdle(test.workers));
        }
        IO_Export exporter;
        exporter.PieceBytes = test.pieceBytes;
        const std::filesystem::path path = f->folder / "out.csv";
        ASSERT_TRUE(exporter.ExportFrad(frad, path.string(), {})) << exporter.LastError;
        EXPECT_EQ(tarvo::test::ReadFile(path), expected);
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
        // The text held at once stays near the piece size (a slice holds at
        // least one row, and a buffer may be up to twice what it holds),
        // far below the file's size.
        const uint64_t longestRow = 64;
        // The longest line here has 46 bytes, so 64 covers it. With pieces of 1 byte and one part
        // the bound is 2 * 64 + 64 = 192 bytes; with 4096 and three parts it is 2 * 4096 + 192 =
        // 8384.
        EXPECT_LE(exporter.m_peakHeld, 2 * std::max(test.pieceBytes, exporter.m_nbParts * longestRow) + 64 * exporter.m_nbParts)
            << "of a " << expected.size() << " byte file";
    }
}

TEST(IO_Export, DecimalsComeBackWithTheDigitsTheyWereImportedWith)
{
    // Values whose nearest double has noise past the twelfth decimal.
    const std::string input = "amount\n123456.789\n9403.8088\n0.1\n-7.25\n12345678.9\n";
    auto f = convtest::ImportFile(input);
    ASSERT_EQ(f->result, 1) << f->converter.LastError;
    ASSERT_EQ(f->config.ColTypes, (std::vector<int>{TypeBigFloat}));
    IO_Frad frad(f->folder.string(), true, 20);
    frad.Connect(&f->config);
    ASSERT_TRUE(frad.IsConnected());
    EXPECT_EQ(frad.ParseDF(0, 0), "123456.789") << "the sheet shows it as it was written";
    // The output must equal the input byte for byte. Printed to 17 digits, 0.1 would come out as
    // 0.10000000000000001 and fail here.
    EXPECT_EQ(Export(frad, f->folder / "out.csv"), input);
}
