// Copies into new dataframes: the bytes of the four files against the
// independent test writer, the view's row map through the clipboard lists,
// the destination configuration, columns without cell bytes, refused names
// and rows, failures that leave the destination as it was, and a copy run
// from a worker of a pool with no other worker.
#include "support/Patience.h"
#include "DF_EditFixture.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/DF_GenerateCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

// Five rows over five columns, picked so that a copy meets each awkward cell: nulls in Count,
// Label, Price and When, an empty text beside a null in Label, and two text columns whose texts
// share one heap. Label and Note must both hold texts, or no test would notice a wrong start for
// the second column's offsets.
FradTestTable Sample()
{
    FradTestTable table;
    table.Columns = {
        {"Count", 2, {"7", std::nullopt, "-12", "2147483647", "0"}, ""},
        {"Label", 6, {"apple", "", std::nullopt, "kiwi fruit", "fig"}, ""},
        {"Price", 5, {"2.5", "-0.125", std::nullopt, "1e-7", "1234567.5"}, "0.00"},
        {"Note", 6, {"x", "yy", "zzz", "", "w"}, ""},
        {"When", 20, {"1", "0", std::nullopt, "-1000000000", "9"}, ""},
    };
    return table;
}

// Holds a source stored on disk as "Src" and an empty destination description named "Dst". The
// copy calls take pointers to both descriptions, and the tests then check the "Dst" files and the
// filled description together.
class DFCopy : public DFEditTest {
protected:
    Blocks::DataSConfig source;
    Blocks::DataSConfig destination{"Dst", ""};
    FradTestTable table = Sample();

    void SetUp() override
    {
        DFEditTest::SetUp();
        source = Write(table, "Src");
        Open(source); // makes the reader's backup sort file, as an open sheet has
    }

    // Checks files and description against a table the test builds with PickRows and PickColumns,
    // so the expected bytes come from the test writer and not from the copy itself. A failed
    // ASSERT in here ends only this helper, and the calling test goes on after it.
    void ExpectDestination(const FradTestTable& expected)
    {
        const uint64_t rows = expected.RowCount();
        // A destination with no cell bytes is expected to hold a single zero byte, not to be an
        // empty file. The whole "or" expression is the condition, so this covers no rows, no
        // columns, and columns whose cells have no width.
        EXPECT_EQ(File("Dst.cTile"), rows * expected.Columns.size() == 0 || expected.TileBytes().empty()
                                         ? std::string(1, '\0')
                                         : expected.TileBytes());
        EXPECT_EQ(File("Dst.cMint"), expected.MintBytes());
        // The new sort list has one 32-bit entry per row, all zero: four copied rows give 16 zero
        // bytes. No rows give the one-byte file again.
        EXPECT_EQ(File("Dst.cSort"), rows == 0 ? std::string(1, '\0') : std::string(rows * 4, '\0'));
        EXPECT_EQ(File("Dst.cFilt"), std::string(1, '\0'));
        EXPECT_EQ(destination.NbRows, rows);
        // Must stop the helper when the counts differ, because the loop below indexes the
        // destination's lists by the expected column count.
        ASSERT_EQ(destination.NbCols, expected.Columns.size());
        for (size_t j = 0; j < expected.Columns.size(); ++j) {
            EXPECT_EQ(destination.ColNames[j], expected.Columns[j].Name);
            EXPECT_EQ(destination.ColTypes[j], expected.Columns[j].Type);
            EXPECT_EQ(destination.ColFormat[j].Code, expected.Columns[j].Code);
        }
        // The copied columns are already stored in the order they were taken, so the destination
        // carries no separate column order, even when the source had one.
        EXPECT_TRUE(destination.ColOrder.empty());
        EXPECT_EQ(destination.RowHeight, 20.0);
        EXPECT_EQ(destination.ColumnWidths.size(), expected.Columns.size());
    }

    // Puts the two row lists of a view where a sorted or filtered copy looks for them. Entries are
    // 32-bit, and an empty list becomes a file without entries. A test with sort direction 0 and
    // no filter does not need this call.
    void WriteClipboard(const std::vector<uint32_t>& sort, const std::vector<uint32_t>& filter)
    {
        WriteFile(temp / "_Clipboard.cSort", Words32(sort));
        WriteFile(temp / "_Clipboard.cFilt", Words32(filter));
    }
};

// Row 3 is listed twice and the list is not ascending, so a copy that sorted or merged its rows
// would fail here.
TEST_F(DFCopy, RowsInAnyOrderWithRepeatsMatchTheWriter)
{
    ASSERT_TRUE(Blocks::DFCopyFromRows(&source, &destination, {3, 0, 3, 1}, 0, 0));
    ExpectDestination(PickRows(table, {3, 0, 3, 1}));
    // The destination opens and reads back as the rows it was given.
    auto reader = Open(destination);
    ASSERT_TRUE(reader->IsConnected());
    // Row 0 of the destination is source row 3, and row 3 is source row 1, which is why Note reads
    // "yy" there.
    EXPECT_EQ(reader->ParseDF(0, 1), "kiwi fruit");
    EXPECT_EQ(reader->ParseDF(3, 3), "yy");
}

// Splits a seven-row copy into small jobs: at two text rows each, a text column needs four jobs,
// while the INT column needs two and the BIGFLOAT column three. Each text job has to start in the
// heap where the one before it ends, or the offsets would differ from the writer's.
TEST_F(DFCopy, ManyJobsPerColumnChainTheirTexts)
{
    // 24 bytes per job: two text rows, six INT rows, three BIGFLOAT rows.
    Blocks::DFCopySetJobBudget(24);
    const bool copied = Blocks::DFCopyFromRows(&source, &destination, {4, 3, 2, 1, 0, 4, 3}, 0, 0);
    // The budget outlives the copy, so it is put back before the ASSERT. An early return would
    // otherwise leave the 24-byte budget set for later tests.
    Blocks::DFCopySetJobBudget(0);
    ASSERT_TRUE(copied);
    ExpectDestination(PickRows(table, {4, 3, 2, 1, 0, 4, 3}));
}

TEST_F(DFCopy, TheStdioFileEngineWritesTheSameFiles)
{
    // The hub reader returns the fields as they are at the time of the call, so a change after
    // SetUp still counts. The next test's SetUp sets the flag to true again, so nothing needs
    // restoring here.
    EditHub().MappedFiles = false; // readers and new files through stdio buffers
    ASSERT_TRUE(Blocks::DFCopyFromGrid(&source, &destination, {1, 3, 0}, {4, 0, 2}, 0, 0));
    ExpectDestination(PickColumns(PickRows(table, {4, 0, 2}), {1, 3, 0}));
}

TEST_F(DFCopy, GridTakesListedColumnsAndKeepsTheirFormats)
{
    // Two text columns: the second one's texts follow the first one's in the heap.
    ASSERT_TRUE(Blocks::DFCopyFromGrid(&source, &destination, {3, 2, 1}, {4, 2, 0}, 0, 0));
    // Note comes before Label here, the reverse of the source, so the texts "w", "zzz", "x" come
    // ahead of "fig" and "apple", and both columns need new offsets.
    ExpectDestination(PickColumns(PickRows(table, {4, 2, 0}), {3, 2, 1}));
}

TEST_F(DFCopy, ColumnsTakeTheFirstRowsOfTheView)
{
    // The last argument is the number of view rows to take. With neither sort nor filter, 3 means
    // file rows 0, 1 and 2.
    ASSERT_TRUE(Blocks::DFCopyFromCols(&source, &destination, {1, 0}, 0, 0, 3));
    ExpectDestination(PickColumns(PickRows(table, {0, 1, 2}), {1, 0}));
}

TEST_F(DFCopy, RowsFollowTheStoredColumnOrder)
{
    // DFCopyFromRows takes no column list, so the order comes from the source description: Price
    // becomes the first stored column of the destination, followed by Count and Label.
    source.ColOrder = {2, 0, 1, 4, 3};
    ASSERT_TRUE(Blocks::DFCopyFromRows(&source, &destination, {0, 1}, 0, 0));
    ExpectDestination(PickColumns(PickRows(table, {0, 1}), {2, 0, 1, 4, 3}));
}

// One way of looking at the source: a sort direction (1 ascending, -1 descending, 0 unsorted), a
// filter flag and the view rows asked for. The name becomes the test's suffix.
struct ViewCase {
    const char* name;
    int sortDirection;
    int filtered;
    std::vector<long> rows;
    std::vector<uint32_t> expected; // file rows
};

class DFCopyView : public DFCopy, public testing::WithParamInterface<ViewCase> {};

TEST_P(DFCopyView, ViewRowsMapThroughTheClipboardLists)
{
    // sort: file rows in sorted order; filter: sort positions (or file rows unsorted).
    WriteClipboard({4, 2, 0, 1, 3}, {0, 2, 3});
    const ViewCase& c = GetParam();
    ASSERT_TRUE(Blocks::DFCopyFromRows(&source, &destination, c.rows, c.sortDirection, c.filtered));
    ExpectDestination(PickRows(table, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Views, DFCopyView,
    testing::Values(ViewCase{"Plain", 0, 0, {0, 4}, {0, 4}},
                    ViewCase{"Filtered", 0, 1, {0, 1, 2}, {0, 2, 3}},
                    ViewCase{"FilteredAscending", 1, 1, {0, 1, 2}, {4, 0, 1}},
                    // view row 0 of a descending, filtered view: sort[filter[n - 1]]
                    ViewCase{"FilteredDescending", -1, 1, {0, 1, 2}, {1, 0, 4}},
                    ViewCase{"Ascending", 1, 0, {0, 1, 4}, {4, 2, 3}},
                    ViewCase{"Descending", -1, 0, {0, 1, 4}, {3, 1, 4}}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// The reversal starts from the row count passed in, not from the length of the sort list. With
// count 2, view row 0 is sort[1] = 2 and view row 1 is sort[0] = 4; counting from the five list
// entries would give rows 3 and 1.
TEST_F(DFCopy, ColumnsCountReversedRowsFromTheRowCount)
{
    WriteClipboard({4, 2, 0, 1, 3}, {});
    ASSERT_TRUE(Blocks::DFCopyFromCols(&source, &destination, {0}, -1, 0, 2));
    ExpectDestination(PickColumns(PickRows(table, {2, 4}), {0}));
}

// Covers both empty directions. No rows still keeps the five column descriptions, and no columns
// still keeps the row count of 2.
TEST_F(DFCopy, NothingToCopyStillMakesOpenableFiles)
{
    ASSERT_TRUE(Blocks::DFCopyFromRows(&source, &destination, {}, 0, 0));
    EXPECT_EQ(File("Dst.cTile"), std::string(1, '\0'));
    EXPECT_EQ(File("Dst.cMint"), std::string(1, '\0'));
    EXPECT_EQ(File("Dst.cSort"), std::string(1, '\0'));
    EXPECT_EQ(destination.NbRows, 0u);
    EXPECT_EQ(destination.NbCols, 5u);

    Blocks::DataSConfig none("None", "");
    ASSERT_TRUE(Blocks::DFCopyFromGrid(&source, &none, {}, {0, 1}, 0, 0));
    EXPECT_EQ(File("None.cTile"), std::string(1, '\0'));
    EXPECT_EQ(none.NbCols, 0u);
    EXPECT_EQ(none.NbRows, 2u);
}

TEST_F(DFCopy, ColumnsWithoutCellBytesAreCopiedAsDescriptions)
{
    // A NULL-type column has cell width 0: it takes no bytes and no job.
    FradTestTable withNull;
    withNull.Columns = {{"Gone", 1, {"", "", ""}, "", 0}, {"N", 2, {"1", "2", "3"}, ""}};
    Blocks::DataSConfig nulls = Write(withNull, "Nulls");
    // The NULL-type column is asked for twice, around the INT column. The cell file must hold the
    // INT cells alone, while the description still lists three columns with types 1, 2, 1.
    ASSERT_TRUE(Blocks::DFCopyFromCols(&nulls, &destination, {0, 1, 0}, 0, 0, 3));
    EXPECT_EQ(File("Dst.cTile"), PickColumns(withNull, {1}).TileBytes());
    EXPECT_EQ(destination.NbCols, 3u);
    EXPECT_EQ(destination.ColTypes, (std::vector<int>{1, 2, 1}));
}

// A copy that must be refused. The fields give rows before columns, the reverse of the argument
// order of DFCopyFromGrid, so take care when adding a case. The message is a fragment looked for
// in the captured standard output.
struct RefusalCase {
    const char* name;
    std::string destinationName;
    std::vector<long> rows;
    std::vector<long> columns;
    int sortDirection;
    const char* message;
};

class DFCopyRefusal : public DFCopy, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DFCopyRefusal, LeavesTheDestinationAsItWas)
{
    const RefusalCase& c = GetParam();
    // Old contents and a row count of 77 stand for an earlier dataframe, so that a refused copy
    // which had already begun to write would show.
    WriteFile(folder / "Dst.cTile", "old cells");
    Blocks::DataSConfig target(c.destinationName, "");
    target.NbRows = 77;
    // Taken after the old file is written and just before the copy. It also lists the temp folder,
    // so a leftover temporary file makes the comparison fail.
    const std::vector<std::string> before = Listing();
    StdoutCapture out;
    EXPECT_FALSE(Blocks::DFCopyFromGrid(&source, &target, c.columns, c.rows, c.sortDirection, 0));
    EXPECT_NE(out.Text().find(c.message), std::string::npos) << out.Text();
    EXPECT_EQ(target.NbRows, 77u);
    EXPECT_TRUE(target.ColNames.empty());
    EXPECT_EQ(File("Dst.cTile"), "old cells");
    EXPECT_EQ(Listing(), before);
    // Listing sees only what lies inside the folder, so a file that "../evil" put beside it needs
    // its own check.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "evil.cTile"));
}

// The name cases use valid rows and columns, so the name alone causes the refusal. The source has
// rows 0 to 4, which makes row 5 the first one outside the view. "NoClipboard" asks for a sorted
// copy without WriteClipboard, so the list it needs cannot be opened.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DFCopyRefusal,
    testing::Values(RefusalCase{"OutsideTheFolder", "../evil", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"SubFolder", "a/b", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"DotDot", "..", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"Empty", "", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"Dot", ".", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"BackSlash", "a\\b", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"ControlByte", "Dst\x01", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"Delete", "Dst\x7F", {0}, {0}, 0, "refused the dataframe name"},
                    RefusalCase{"RowPastTheView", "Dst", {0, 5}, {0}, 0, "not in the copied view"},
                    RefusalCase{"NegativeRow", "Dst", {-1}, {0}, 0, "not in the copied view"},
                    RefusalCase{"UnknownColumn", "Dst", {0}, {9}, 0, "found no column 9"},
                    RefusalCase{"NoClipboard", "Dst", {0}, {0}, 1, "IO_Frad failed to open file"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DFCopy, AFileThatCannotBeMadeIsReportedAndChangesNothing)
{
    WriteFile(folder / "Dst.cTile", "old cells");
    fs::create_directory(folder / "Dst.cMint.tmp"); // the new heap cannot be created
    StdoutCapture out;
    EXPECT_FALSE(Blocks::DFCopyFromRows(&source, &destination, {0, 1}, 0, 0));
    EXPECT_NE(out.Text().find("IO_Frad failed to open file: " + (folder / "Dst.cMint.tmp").string()),
              std::string::npos)
        << out.Text();
    EXPECT_EQ(File("Dst.cTile"), "old cells");
    // The other new file must not stay behind under its temporary name either, whichever of them
    // was made first.
    EXPECT_FALSE(fs::exists(folder / "Dst.cTile.tmp"));
    EXPECT_EQ(destination.NbCols, 0u);
}

TEST_F(DFCopy, TextsOutsideTheSourceHeapAreRefused)
{
    // Shortens the heap to five bytes while the stored cells keep their offsets and lengths. Row 3
    // of Label needs ten bytes for "kiwi fruit", so its range cannot fit.
    WriteFile(folder / "Src.cMint", "short");
    StdoutCapture out;
    EXPECT_FALSE(Blocks::DFCopyFromRows(&source, &destination, {3}, 0, 0));
    EXPECT_NE(out.Text().find("outside the text heap"), std::string::npos) << out.Text();
    EXPECT_EQ(destination.NbCols, 0u);
}

TEST_F(DFCopy, DescriptionsCopyReaderColumnsAndStayIndependent)
{
    Blocks::FradConfig none(0);
    EXPECT_TRUE(none.Names.empty() && none.Types.empty() && none.Sizes.empty() && none.Formats.empty());

    auto reader = Open(source);
    Blocks::FradConfig picked(3);
    EXPECT_EQ(picked.Types, (std::vector<int32_t>{0, 0, 0}));
    // The arguments are the slot to fill and then the reader's column: slot 0 takes column 2.
    // Column 2 is taken again for slot 2, so a source column may repeat.
    Blocks::CopyFradVecElem(picked, *reader, 0, 2);
    Blocks::CopyFradVecElem(picked, *reader, 1, 0);
    Blocks::CopyFradVecElem(picked, *reader, 2, 2);
    EXPECT_EQ(picked.Names, (std::vector<std::string>{"Price", "Count", "Price"}));
    EXPECT_EQ(picked.Types, (std::vector<int32_t>{5, 2, 5}));
    EXPECT_EQ(picked.Sizes, (std::vector<int32_t>{8, 4, 8}));
    EXPECT_EQ(picked.Formats[2].Code, "0.00");

    // Fewer columns than the reader: its lists take the description's
    // length, its column count stays; later changes do not travel back.
    Blocks::CopyFradVecs(*reader, picked);
    EXPECT_EQ(reader->ColNames.size(), 3u);
    EXPECT_EQ(reader->ColFormats.size(), 3u);
    EXPECT_EQ(reader->NbCols, 5u);
    picked.Formats[0].Code = "changed";
    picked.Names[0] = "changed";
    EXPECT_EQ(reader->ColFormats[0].Code, "0.00");
    EXPECT_EQ(reader->ColNames[0], "Price");
}

TEST(DFCopyRowMap, ListEntriesPastTheirListMapToNoRow)
{
    const std::string sort = Words32({2, 0, 1});
    const std::string filter = Words32({1, 7});
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    // The arguments are filter, sort, direction, filter flag and the two list sizes in bytes.
    // Eight filter bytes are two entries, hence a Count of 2.
    Blocks::GenDataframeHelper up(bytes(filter), bytes(sort), 1, 1, filter.size(), sort.size());
    EXPECT_EQ(up.Count, 2u);
    EXPECT_EQ(up.MapRow(0), 0u);                                  // sort[filter[0]] = sort[1]
    EXPECT_EQ(up.MapRow(1), Blocks::GenDataframeHelper::NoRow);   // filter[1] = 7 is past the sort list
    EXPECT_EQ(up.MapRow(2), Blocks::GenDataframeHelper::NoRow);   // past the filter list
    Blocks::GenDataframeHelper down(nullptr, bytes(sort), -1, 0, 0, sort.size());
    // Descending over three entries: view row 0 is sort[2] = 1, and view row 3 has no entry.
    EXPECT_EQ(down.MapRow(0), 1u);
    EXPECT_EQ(down.MapRow(3), Blocks::GenDataframeHelper::NoRow);
    Blocks::GenDataframeHelper plain(nullptr, nullptr, 0, 0, 5);
    EXPECT_EQ(plain.MapRow(4), 4u);
}

class DFCopyOnWorker : public DFCopy {
protected:
    // SetUp calls this on the complete object, so the override takes effect and the pool gets a
    // single worker.
    unsigned char Workers() const override { return 1; }
};

TEST_F(DFCopyOnWorker, ACopyRunOnTheOnlyWorkerFinishes)
{
    // The pipeline runs copies as pool jobs; the copy's own parts must not
    // wait for the worker that is running it.
    std::future<bool> done = TPOOL->PushJob(
        [this] { return Blocks::DFCopyFromCols(&source, &destination, {0, 1, 2, 3, 4}, 0, 0, 5); });
    // The wait has a limit, so a copy stuck on its own worker is reported as a failure. It must
    // come before get(), which would block without one.
    ASSERT_EQ(done.wait_for(tarvo::test::kHangBound), std::future_status::ready);
    EXPECT_TRUE(done.get());
    ExpectDestination(table);
}

} // namespace
