// Stored dataframe reader: connection, view rows, raw and formatted cells,
// slot copies and column delivery, on small tables written by the test writer.
#include "data/frames/IO_Frad.h"

#include "core/basics/CommaLocale.h"
#include "data/values/ColumnTypes.h"
#include "support/FradTestWriter.h"
#include "data/frames/MiniFrad.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

using tarvo::test::FradTestColumn;
using tarvo::test::FradTestTable;
using tarvo::test::SampleTable;
using tarvo::test::ScratchDir;
using tarvo::test::StdoutCapture;
namespace fs = std::filesystem;

namespace {

// Sample rows ordered by Count, nulls last: -12, 0, 7, 2147483647, null.
const std::vector<uint32_t> kSort = {2, 4, 0, 3, 1};
// Positions of the sample table's columns, in file order. Columns a test appends start at 4, which
// is also the first index past the end of the plain sample.
enum Col : uint64_t { CountCol = 0, PriceCol = 1, LabelCol = 2, WhenCol = 3 };

// A sample table on disk and a reader connected to it.
struct Frad {
    // Members are initialised in the order declared, so the folder has to stand before the source,
    // whose initialiser writes the table into it, and before the reader, which takes its path.
    fs::path folder = ScratchDir("frad");
    FradSource source;
    IO_Frad reader;

    // Writes the table and connects at once. The last reader argument, 20, becomes
    // FilterListMaxLen. `mapped` chooses between mapped files and the other way of reading; tests
    // that run both expect the same answers.
    explicit Frad(const FradTestTable& table, bool mapped = true, const std::string& name = "Sheet1")
        : source(table.Write(folder, name)), reader(folder.string(), mapped, 20)
    {
        // The result is not checked here, so a test that depends on the connection asserts
        // IsConnected itself.
        reader.Connect(&source);
    }
};

// The sample table with kSort as its sort index. `dir` is 1 for ascending, -1 for descending and 0
// for stored order. The meaning of `filter` depends on it: with 0 the entries are stored rows,
// otherwise positions in kSort, so entry 3 means row 3 in the one case and kSort[3] in the other.
FradTestTable Sorted(int32_t dir, std::vector<uint32_t> filter = {}, bool filterOn = false)
{
    FradTestTable table = SampleTable();
    // The index is written even for direction 0, so an unsorted view also has a five-entry sort
    // file beside it, which the reader has to leave unused.
    table.Sort = kSort;
    table.SortDir = dir;
    table.Filter = std::move(filter);
    table.FilterOn = filterOn;
    return table;
}

// The explicit length keeps zero bytes, which a string built from the pointer alone would stop at.
std::string Slot(const void* bytes, size_t size) { return std::string(static_cast<const char*>(bytes), size); }

template <typename T>
std::string Bytes(T value)
{
    return Slot(&value, sizeof(T));
}

// A text cell's slot: 8 bytes of heap offset, then 2 bytes of length, 10 in all. The parts are
// joined as bytes because a struct of the two would normally be padded to 16.
std::string InfoSlot(uint64_t offset, uint16_t length) { return Bytes(offset) + Bytes(length); }

// Gathers what CopyToCallbackT hands out, keyed by position counted from the start of the range,
// not by view row: range 1 to 3 yields keys 0 and 1. A skipped null shows as a missing key, and
// after a stop the map holds what came before it. `ok`, if given, receives the call's result.
template <typename V>
std::map<uint64_t, V> Deliver(const IO_Frad& reader, int64_t a, int64_t b, int64_t col,
                              IO_Frad::NullConversion nulls, bool* ok = nullptr)
{
    std::map<uint64_t, V> seen;
    const bool result = reader.CopyToCallbackT<V>([&](uint64_t p, V v) { seen[p] = v; }, a, b, col, nulls);
    if (ok)
        *ok = result;
    return seen;
}

// Restores the stand-ins when a test leaves.
struct SeamGuard {
    ~SeamGuard()
    {
        FradSeams::SetCellFormatter(nullptr);
        FradSeams::SetHubReader(nullptr);
        FradSeams::SetPaneReader(nullptr);
    }
};

} // namespace

// ---------------------------------------------------------------- Connection

TEST(IO_FradConnect, LayoutOfTheColumns)
{
    // Both ways of reading the files must report the same layout.
    for (bool mapped : {true, false}) {
        Frad f(SampleTable(), mapped);
        IO_Frad& r = f.reader;
        ASSERT_TRUE(r.IsConnected()) << mapped;
        EXPECT_EQ(r.SheetName, "Sheet1");
        EXPECT_EQ(r.FileName, "Sheet1");
        EXPECT_EQ(r.NbCols, 4u);
        EXPECT_EQ(r.NbRows, 5u);
        EXPECT_EQ(r.GetNbRows(), 5u);
        // A text column takes 10 bytes per row whatever its configured size.
        EXPECT_EQ(r.ColSizes, (std::vector<int32_t>{4, 8, 65535, 8}));
        EXPECT_EQ(r.ColStrides, (std::vector<int32_t>{4, 8, 10, 8}));
        // Each offset is the sum of the strides before it within one row: 4, 4 + 8 = 12, 12 + 10 =
        // 22. With the last 8 that makes the row stride of 30.
        EXPECT_EQ(r.ColOffsets, (std::vector<int32_t>{0, 4, 12, 22}));
        EXPECT_EQ(r.RowStride, 30);
        // Cells are stored column by column, so a column starts at its offset times the row count:
        // 12 * 5 = 60 for Label, which ends at 60 + 10 * 5 = 110, where When begins.
        EXPECT_EQ(r.GetFradRange(LabelCol), (std::pair<uint64_t, uint64_t>{60, 110}));
        EXPECT_EQ(r.GetFradRange(WhenCol), (std::pair<uint64_t, uint64_t>{110, 150}));
        // One past the last column gives an empty range instead of a failure.
        EXPECT_EQ(r.GetFradRange(4), (std::pair<uint64_t, uint64_t>{0, 0}));
        EXPECT_TRUE(r.HasTextCol());
        EXPECT_FALSE(r.HasMediaCol);
        // Texts: "apple", "", null byte, "kiwi fruit", "fig".
        EXPECT_EQ(r.GetMintFileRange(LabelCol), (std::pair<uint64_t, uint64_t>{0, 19}));
        EXPECT_EQ(r.GetMintFileStart(LabelCol), 0u);
        // A column without texts has no part of the heap and reports an empty range.
        EXPECT_EQ(r.GetMintFileRange(CountCol), (std::pair<uint64_t, uint64_t>{0, 0}));
        EXPECT_TRUE(r.ColDateTimeSpecs[WhenCol].valid); // empty code: the default pattern
    }
}

// Name is what the reader shows, while FradName, when set, picks the files. An image column keeps
// its content in the text heap, so it reads like a text and also raises HasMediaCol.
TEST(IO_FradConnect, FileBaseNameAndMediaColumn)
{
    FradTestTable table = SampleTable();
    table.Columns[LabelCol].Type = 7; // IMAGE
    fs::path folder = ScratchDir("frad");
    FradSource source = table.Write(folder, "stored");
    source.Name = "Shown";
    source.FradName = "stored";
    IO_Frad reader(folder.string(), true, 20);
    reader.Connect(&source);
    ASSERT_TRUE(reader.IsConnected());
    EXPECT_EQ(reader.SheetName, "Shown");
    EXPECT_EQ(reader.FileName, "stored");
    EXPECT_TRUE(reader.HasMediaCol);
    EXPECT_EQ(reader.ParseDF(3, LabelCol), "kiwi fruit");
}

// Connecting makes the temp folder and copies the sort index into it. The index takes 4 bytes per
// row, so five rows give 20 bytes.
TEST(IO_FradConnect, SortBackupAndTempFolderAreCreated)
{
    Frad f(Sorted(1));
    const fs::path backup = f.folder / "temp" / "Sheet1.cSort";
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(fs::file_size(backup), fs::file_size(f.folder / "Sheet1.cSort"));
    EXPECT_EQ(fs::file_size(backup), 20u);
}

// The number of visible rows comes from the size of the filter list, here three entries, while
// NbRows keeps the stored count. With the filter off GetNbRows falls back to the stored rows.
TEST(IO_FradConnect, FilterListSizeGivesVisibleRows)
{
    Frad on(Sorted(0, {4, 1, 3}, true));
    EXPECT_EQ(on.reader.NbFilteredRows, 3u);
    EXPECT_EQ(on.reader.GetNbRows(), 3u);
    EXPECT_EQ(on.reader.NbRows, 5u);
    Frad off(Sorted(0)); // the 1-byte placeholder is ignored
    EXPECT_EQ(off.reader.NbFilteredRows, 0u);
    EXPECT_EQ(off.reader.GetNbRows(), 5u);
}

// A source without columns and a null source are both ignored, and the current connection stays
// usable. This differs from a source that has columns but whose files fail, which drops the old
// connection.
TEST(IO_FradConnect, NoColumnsLeavesTheReaderAsItWas)
{
    Frad f(SampleTable());
    FradSource empty;
    empty.Name = "Other";
    f.reader.Connect(&empty);
    f.reader.Connect(static_cast<const FradSource*>(nullptr));
    EXPECT_TRUE(f.reader.IsConnected());
    EXPECT_EQ(f.reader.SheetName, "Sheet1");
    EXPECT_EQ(f.reader.ParseDF(0, CountCol), "7");
}

TEST(IO_FradConnect, MissingCellFileKeepsTheConfigurationAndDisconnects)
{
    Frad f(SampleTable());
    FradSource gone = SampleTable().Write(f.folder, "Gone");
    fs::remove(f.folder / "Gone.cTile");
    // Connect gets a pointer to a source it could change, so a copy is kept to show that a failed
    // connection leaves the caller's settings as they were.
    const FradSource before = gone;
    StdoutCapture out;
    f.reader.Connect(&gone);
    EXPECT_EQ(out.Text(), "IO_Frad::Connect - Config input dataframe info is out of sync with input files on disk!\n");
    EXPECT_EQ(gone.NbCols, before.NbCols);
    EXPECT_EQ(gone.NbRows, before.NbRows);
    EXPECT_EQ(gone.ColNames, before.ColNames);
    EXPECT_FALSE(f.reader.IsConnected());
    EXPECT_EQ(f.reader.GetNbRows(), 0u);
    // A disconnected reader still answers cell queries, with the error text.
    EXPECT_EQ(f.reader.ParseDF(0, CountCol), "ERROR");
}

// A source with no columns is invalid but is an ordinary state, so it prints nothing, unlike
// settings that disagree with the files on disk.
TEST(IO_FradConnect, ConfigurationWithoutDataframeFailsQuietly)
{
    fs::path folder = ScratchDir("frad");
    FradSource source;
    source.Name = "Blank";
    IO_Frad reader(folder.string(), true, 20);
    StdoutCapture out;
    EXPECT_FALSE(reader.ValidFRAD(&source));
    EXPECT_EQ(out.Text(), "");
}

// Each failure after the cell file was found leaves no half connection.
TEST(IO_FradConnect, FailedConnectionDisconnects)
{
    struct Case {
        const char* name;
        // Damages the files or the settings of "Next" after they are written and before the reader
        // connects. Lambdas without captures convert to this plain function pointer.
        void (*spoil)(const fs::path& folder, FradSource& source);
        const char* line; // start of the reader's own line
    };
    // The sample needs 30 bytes per row and its cell file has 150. One row too many asks for 180
    // bytes; 400000000 rows ask for 12,000,000,000, a product that no longer fits in 32 bits. The
    // sort and filter files are required even though this table is neither sorted nor filtered.
    const Case cases[] = {
        {"text heap missing", [](const fs::path& d, FradSource&) { fs::remove(d / "Next.cMint"); },
         "IO_Frad failed to open file: "},
        {"filter list missing", [](const fs::path& d, FradSource&) { fs::remove(d / "Next.cFilt"); },
         "IO_Frad failed to open file: "},
        {"sort index missing", [](const fs::path& d, FradSource&) { fs::remove(d / "Next.cSort"); },
         "IO_Frad failed to open file: "},
        {"temp is a file", [](const fs::path& d, FradSource&) { tarvo::test::WriteFile(d / "temp", "x"); },
         "IO_Frad - Failed to create backup sort file: "},
        {"short type list", [](const fs::path&, FradSource& s) { s.ColTypes.pop_back(); },
         "IO_Frad::Connect - Config of Next lists fewer column types"},
        {"INT column of size 1", [](const fs::path&, FradSource& s) { s.ColSizes[0] = 1; },
         "IO_Frad::Connect - Config of Next gives column 0 a size of 1"},
        {"BIGFLOAT column of size 4", [](const fs::path&, FradSource& s) { s.ColSizes[1] = 4; },
         "IO_Frad::Connect - Config of Next gives column 1 a size of 4"},
        {"negative size", [](const fs::path&, FradSource& s) { s.ColSizes[2] = -10; },
         "IO_Frad::Connect - Config of Next gives column 2 a size of -10"},
        {"rows the cell file cannot hold", [](const fs::path&, FradSource& s) { s.NbRows = 400000000; },
         "IO_Frad::Connect - Config of Next counts 400000000 rows"},
        {"one row too many", [](const fs::path&, FradSource& s) { s.NbRows += 1; },
         "IO_Frad::Connect - Config of Next counts 6 rows"},
    };
    for (const Case& c : cases) {
        Frad f(SampleTable());
        // The reader starts out connected to "Sheet1", so the checks below also show that a failed
        // switch does not fall back to the earlier table.
        ASSERT_TRUE(f.reader.IsConnected());
        FradSource next = SampleTable().Write(f.folder, "Next");
        // The first connection already made this folder. It has to go before the case that puts a
        // plain file named "temp" in its place, or that file could not be written.
        fs::remove_all(f.folder / "temp");
        c.spoil(f.folder, next);
        StdoutCapture out;
        f.reader.Connect(&next);
        // Some lines go on with a path or further numbers, so the case gives the start and the
        // text is searched for it.
        EXPECT_NE(out.Text().find(c.line), std::string::npos) << c.name << ": " << out.Text();
        EXPECT_FALSE(f.reader.IsConnected()) << c.name;
        EXPECT_EQ(f.reader.NbCols, 0u) << c.name;
        EXPECT_EQ(f.reader.GetNbRows(), 0u) << c.name;
        EXPECT_TRUE(f.reader.SheetName.empty()) << c.name;
        // Null data pointers show that the files were let go as well, not just the counts reset.
        EXPECT_EQ(f.reader.TileFile.GetData(), nullptr) << c.name;
        EXPECT_EQ(f.reader.MintFile.GetData(), nullptr) << c.name;
    }
}

// A project's settings name the dataframe files; a name that leads out of
// the dataframe folder is refused before any file is opened or made there.
TEST(IO_FradConnect, FileNamesLeadingOutOfTheFolderAreRefused)
{
    const fs::path root = ScratchDir("frad_out");
    const fs::path folder = root / "Sheets_Dataframe";
    fs::create_directories(folder);
    // Complete, valid files lie one level above the dataframe folder. A name that got through
    // would therefore connect, and the refusal can't be mistaken for a missing file.
    const FradSource outside = SampleTable().Write(root, "Outside");
    // Three forms are refused alike: a step to the parent, an absolute path, and a subfolder,
    // which stays below the folder but is still not a plain file name.
    for (const std::string& name : {std::string("../Outside"), (root / "Outside").string(), std::string("sub/x")}) {
        FradSource source = outside;
        source.Name = "Sheet";
        source.FradName = name;
        IO_Frad reader(folder.string(), true, 20);
        StdoutCapture out;
        reader.Connect(&source);
        EXPECT_FALSE(reader.IsConnected()) << name;
        EXPECT_EQ(out.Text(), "IO_Frad::Connect - Config of Sheet names dataframe files outside its folder\n") << name;
        // The temp folder is normally made while connecting; its absence shows that the name is
        // checked before that step.
        EXPECT_FALSE(fs::exists(folder / "temp")) << name;
        EXPECT_FALSE(fs::exists(root / "Outside.cSort.tmp")) << name;
    }
}

TEST(IO_FradConnect, ReconnectReplacesAndClearForgets)
{
    Frad f(SampleTable());
    FradTestTable small;
    small.Columns = {{"Only", 4, {"1.5", "-3"}, ""}};
    FradSource other = small.Write(f.folder, "Small");
    // Set by hand ahead of the second connection, to tell apart what Connect replaces and what
    // Clear resets.
    f.reader.FilterListColumn = 2;
    f.reader.Connect(&other);
    ASSERT_TRUE(f.reader.IsConnected());
    EXPECT_EQ(f.reader.NbCols, 1u);
    EXPECT_EQ(f.reader.ColNames, (std::vector<std::string>{"Only"}));
    EXPECT_EQ(f.reader.ParseDF(1, 0), "-3");
    EXPECT_EQ(f.reader.FilterListColumn, 2); // the filter value list is not the connection's
    // Clear drops the connection and the filter list's column, but keeps the folder and the text
    // length given to the constructor, so the same reader can connect again.
    f.reader.Clear();
    EXPECT_FALSE(f.reader.IsConnected());
    EXPECT_EQ(f.reader.FilterListColumn, 0);
    EXPECT_EQ(f.reader.Folder, f.folder.string());
    EXPECT_EQ(f.reader.FilterListMaxLen, 20u);
    EXPECT_TRUE(f.reader.ColTypes.empty());
    EXPECT_EQ(f.reader.RowStride, 0);
}

TEST(IO_FradConnect, DefaultConstructorReadsTheHub)
{
    SeamGuard guard;
    fs::path folder = ScratchDir("frad");
    FradSource source = SampleTable().Write(folder, "Hubbed");
    // A lambda without captures can name this string because it is static. It is assigned
    // separately, since a static's initialiser runs once and a repeated test has a new folder.
    static std::string hubFolder;
    hubFolder = folder.string();
    FradSeams::SetHubReader([] {
        FradHubFields hub;
        hub.DataframeFolder = hubFolder;
        hub.MappedFiles = false;
        hub.FilterListTextLength = 7;
        return hub;
    });
    IO_Frad reader;
    EXPECT_EQ(reader.Folder, hubFolder);
    EXPECT_EQ(reader.FilterListMaxLen, 7u);
    EXPECT_FALSE(reader.TileFile.IsMapped());
    reader.Connect(&source);
    EXPECT_EQ(reader.ParseDF(0, LabelCol), "apple");
}

// ---------------------------------------------------------------- View rows

TEST(IO_FradViewRows, ConvertCoordInEverySortAndFilterState)
{
    // `stored` gives both the length of the view and the stored row behind each view row.
    struct Case {
        int32_t sortDir;
        bool filterOn;
        std::vector<uint32_t> filter;
        std::vector<int64_t> stored; // view row k -> stored row
    };
    // kSort = {2, 4, 0, 3, 1}
    const Case cases[] = {
        {0, false, {}, {0, 1, 2, 3, 4}},
        {1, false, {}, {2, 4, 0, 3, 1}},
        {-1, false, {}, {1, 3, 0, 4, 2}},
        {0, true, {4, 1, 3}, {4, 1, 3}},                   // filter entries are rows
        {1, true, {0, 2, 3}, {2, 0, 3}},                   // ... positions in the sort index
        {-1, true, {0, 2, 3}, {3, 0, 2}},                  // sort[filt[n - 1 - row]]
    };
    // For the last case, view row 0 is filt[2] = 3 and kSort[3] = 3; row 1 is filt[1] = 2 and
    // kSort[2] = 0; row 2 is filt[0] = 0 and kSort[0] = 2. Reversal happens on the filter
    // position, before the sort index is read.
    for (const Case& c : cases) {
        Frad f(Sorted(c.sortDir, c.filter, c.filterOn));
        SCOPED_TRACE("sort " + std::to_string(c.sortDir) + " filter " + std::to_string(c.filterOn));
        ASSERT_EQ(f.reader.GetNbRows(), c.stored.size());
        for (size_t k = 0; k < c.stored.size(); ++k) {
            int64_t row = static_cast<int64_t>(k);
            // ConvertCoord replaces the view row by the stored row in place, so each call needs a
            // fresh copy.
            ASSERT_TRUE(f.reader.ConvertCoord(row, WhenCol));
            EXPECT_EQ(row, c.stored[k]) << "view row " << k;
        }
        // Outside the view: false and the row stays.
        const std::pair<int64_t, int64_t> bad[] = {
            {static_cast<int64_t>(c.stored.size()), 0}, {-1, 0}, {0, -1}, {0, 4}};
        // The pairs are one row past the view, a negative row, a negative column and one column
        // past the end. The column takes no part in the mapping but is checked all the same.
        for (auto [row, col] : bad) {
            int64_t kept = row;
            EXPECT_FALSE(f.reader.ConvertCoord(kept, col)) << row << "," << col;
            EXPECT_EQ(kept, row);
        }
    }
}

TEST(IO_FradViewRows, IndexEntriesOutsideTheirFileAreRefused)
{
    FradTestTable table = Sorted(1, {0, 9}, true); // position 9 is past the 5-entry sort index
    // Two filter entries make two visible rows. View row 0 leads through kSort[0] to stored row 2,
    // and view row 1 leads to no row.
    Frad f(table);
    int64_t row = 1;
    EXPECT_FALSE(f.reader.ConvertCoord(row, 0));
    EXPECT_EQ(row, 1);
    // The tile shows such a row as a row outside the table.
    std::vector<std::vector<std::string>> tile;
    // Five rows are asked for and two come back: the row with the bad entry still takes its place,
    // so later rows would not move up.
    f.reader.FillTile(0, 5, tile);
    ASSERT_EQ(tile.size(), 2u);
    EXPECT_EQ(tile[0][CountCol], "-12");
    EXPECT_EQ(tile[1][CountCol], "ERROR");
    // A text column gives an empty text for a row outside the table, where the other types give
    // "ERROR".
    EXPECT_EQ(tile[1][LabelCol], "");
}

TEST(IO_FradViewRows, TilesFollowTheView)
{
    struct Case {
        const char* name;
        FradTestTable table;
        uint64_t first;
        int height;
        std::vector<std::string> counts; // column Count of the tile's rows
    };
    // The counts follow from kSort: ascending starts with stored rows 2 and 4, so -12 and 0. A
    // tile is cut at the end of the view, and one that starts at the end is empty.
    const Case cases[] = {
        {"plain", SampleTable(), 1, 2, {"NULL", "-12"}},
        {"past the end", SampleTable(), 5, 3, {}},
        {"cut at the end", SampleTable(), 3, 10, {"2147483647", "0"}},
        {"ascending", Sorted(1), 0, 2, {"-12", "0"}},
        // Descending with 3 filter entries: sort[filt[2]], sort[filt[1]], sort[filt[0]].
        {"descending filtered", Sorted(-1, {0, 2, 3}, true), 0, 5, {"2147483647", "7", "-12"}},
    };
    for (const Case& c : cases) {
        Frad f(c.table);
        // Old content must be replaced, including by an empty tile when the first row lies past
        // the end.
        std::vector<std::vector<std::string>> tile{{"stale"}};
        f.reader.FillTile(c.first, c.height, tile);
        ASSERT_EQ(tile.size(), c.counts.size()) << c.name;
        for (size_t k = 0; k < tile.size(); ++k) {
            ASSERT_EQ(tile[k].size(), 4u);
            EXPECT_EQ(tile[k][CountCol], c.counts[k]) << c.name << " row " << k;
        }
    }
    // Whole rows: the tile row is the stored row's texts.
    Frad f(Sorted(-1, {0, 2, 3}, true));
    std::vector<std::vector<std::string>> tile;
    f.reader.FillTile(1, 1, tile);
    ASSERT_EQ(tile.size(), 1u);
    // FillTile counts view rows and GetRowString stored rows. View row 1 goes through filt[1] = 2
    // to kSort[2] = 0, hence stored row 0.
    EXPECT_EQ(tile[0], f.reader.GetRowString(0));
    EXPECT_EQ(tile[0], (std::vector<std::string>{"7", "2.5", "apple", "2021-03-04 05:06:07.000008"}));
}

// ---------------------------------------------------------------- Raw cells

TEST(IO_FradCells, ParseDFOfEveryBaseType)
{
    // The added columns get indexes 4 to 7, so index 8 is the first one past the end.
    FradTestTable table = SampleTable();
    table.Columns.push_back({"Ratio", 4, {"0.1", std::nullopt, "-2.5", "3", "1e-9"}, ""}); // a float: its shortest text
    table.Columns.push_back({"Big", 3, {"-9223372036854775807", "0", std::nullopt, "42", "1"}, ""});
    table.Columns.push_back({"Gap", 1, {"", "", "", "", ""}, ""});
    // A double shows the digits it was written with, not those of its binary value.
    table.Columns.push_back({"Price", 5, {"123456.789", "9403.8088", "0.1234567890123", "1e-30", "12345678.9"}, ""});
    Frad f(table);
    struct Case { uint64_t row, col; const char* text; };
    // Row 5 lies past the five stored rows: it reads "ERROR" in an INT column and empty in a text
    // column. The exponent is written with at least two digits, so 1e-9 comes back as "1e-09".
    // Column 6, of type 1, reads "NULL".
    const Case cases[] = {
        {0, 0, "7"}, {1, 0, "NULL"}, {2, 0, "-12"}, {3, 0, "2147483647"}, {5, 0, "ERROR"},
        {0, 1, "2.5"}, {1, 1, "-0.125"}, {2, 1, "NULL"}, {3, 1, "0.0000001"}, {4, 1, "1234567.5"},
        {0, 2, "apple"}, {1, 2, ""}, {2, 2, "NULL"}, {3, 2, "kiwi fruit"}, {5, 2, ""},
        {0, 3, "2021-03-04 05:06:07.000008"}, {1, 3, "1970-01-01 00:00:00.000000"}, {2, 3, "NULL"},
        {3, 3, "1969-12-31 23:59:59.000000"}, {4, 3, "2000-02-29 12:00:00.000000"},
        {0, 4, "0.1"}, {1, 4, "NULL"}, {2, 4, "-2.5"}, {3, 4, "3"}, {4, 4, "1e-09"},
        {0, 5, "-9223372036854775807"}, {2, 5, "NULL"}, {3, 5, "42"},
        {0, 6, "NULL"},
        {0, 7, "123456.789"}, {1, 7, "9403.8088"}, {2, 7, "0.1234567890123"}, {3, 7, "1e-30"}, {4, 7, "12345678.9"},
        {0, 8, "ERROR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.reader.ParseDF(c.row, c.col), c.text) << c.row << "," << c.col;
}

// A column's code is used if it is a valid date-time pattern. Otherwise its spec is marked invalid
// and the value is shown in the reader's default pattern, with nothing lost.
TEST(IO_FradCells, DatetimeColumnPattern)
{
    FradTestTable table = SampleTable();
    table.Columns[WhenCol].Code = "yyyymmdd";
    Frad f(table);
    EXPECT_EQ(f.reader.ParseDF(0, WhenCol), "20210304");
    table.Columns[WhenCol].Code = "0.00"; // not a date-time pattern: the reader's default
    Frad g(table);
    EXPECT_FALSE(g.reader.ColDateTimeSpecs[WhenCol].valid);
    EXPECT_EQ(g.reader.ParseDF(0, WhenCol), "2021-03-04 05:06:07.000008");
}

TEST(IO_FradCells, EmptyTextReadsEmptyWhateverItsOffset)
{
    FradTestTable table = SampleTable();
    Frad f(table);
    // Point row 1's empty text far past the heap: length 0 still wins.
    std::string tile = table.TileBytes();
    const uint64_t far = 1u << 30;
    // The Label column starts at byte 60 with five 8-byte offsets, so row 1's offset is at 68. The
    // lengths begin at byte 100 and are left alone, which keeps this text's length at 0.
    std::memcpy(tile.data() + 60 + 8, &far, 8);
    tarvo::test::WriteFile(f.folder / "Sheet1.cTile", tile);
    // The file was rewritten under an open reader, so it has to be opened again before the new
    // bytes are read.
    f.reader.Connect(&f.source);
    EXPECT_EQ(f.reader.ParseDF(1, LabelCol), "");
    EXPECT_EQ(f.reader.ParseDF(0, LabelCol), "apple");
}

// Damaged files read "ERROR" (or the empty text outside a text column's
// lengths) and never past the end of a file.
TEST(IO_FradCells, DamagedFilesNeverOverRead)
{
    struct Case {
        const char* name;
        uint64_t tileSize;   // the cell file is cut to this many bytes
        uint64_t mintSize;   // the text heap likewise
        uint64_t row, col;
        const char* text;
    };
    // Cell file: Count 0..20, Price 20..60, Label offsets 60..100, lengths 100..110, When 110..150.
    // Heap: "apple" 0..5, null byte 5, "kiwi fruit" 6..16, "fig" 16..19.
    const Case cases[] = {
        {"last INT byte cut", 19, 19, 4, CountCol, "ERROR"},
        {"INT cell intact", 20, 19, 3, CountCol, "2147483647"},
        {"BIG FLOAT half present", 56, 19, 4, PriceCol, "ERROR"},
        {"DATETIME half present", 146, 19, 4, WhenCol, "ERROR"},
        {"length word cut", 109, 19, 4, LabelCol, ""},
        {"text runs past the heap", 150, 18, 4, LabelCol, "ERROR"},
        {"text starts past the heap", 150, 10, 4, LabelCol, "ERROR"},
        {"text before the cut", 150, 10, 0, LabelCol, "apple"},
    };
    for (const Case& c : cases) {
        for (bool mapped : {true, false}) {
            FradTestTable table = SampleTable();
            Frad f(table, mapped);
            // The sound files are connected first and cut afterwards. The reader is then connected
            // again, because the size check against the row count is part of Connect.
            fs::resize_file(f.folder / "Sheet1.cTile", c.tileSize);
            fs::resize_file(f.folder / "Sheet1.cMint", c.mintSize);
            f.reader.Connect(&f.source);
            // A cell file cut below its rows is refused at once; a cut heap
            // is found cell by cell.
            if (c.tileSize < table.TileBytes().size()) {
                EXPECT_FALSE(f.reader.IsConnected()) << c.name;
                // A refused file leaves the reader disconnected, and it then answers "ERROR" for a
                // text column too.
                EXPECT_EQ(f.reader.ParseDF(c.row, c.col), "ERROR") << c.name;
                continue;
            }
            ASSERT_TRUE(f.reader.IsConnected()) << c.name;
            // "fig" takes bytes 16 to 19, so a heap of 18 bytes cuts it and one of 10 ends before
            // it starts, while "apple" at 0 to 5 can still be read from the shorter heap.
            EXPECT_EQ(f.reader.ParseDF(c.row, c.col), c.text) << c.name << " mapped " << mapped;
            std::string formatted;
            int colour = 5;
            f.reader.GetFormattedCell(c.row, c.col, formatted, colour);
            EXPECT_EQ(formatted, c.text) << c.name;
        }
    }
}

TEST(IO_FradCells, NumbersIgnoreTheLocale)
{
    // Stays in force until the test ends, so both writing and reading the numbers happen under a
    // locale with a decimal comma.
    tarvo::test::CommaLocale locale;
    FradTestTable table = SampleTable();
    table.Columns.push_back({"Ratio", 4, {"0.5", "2.5", "-3.25", "8", "1"}, ""});
    Frad f(table);
    EXPECT_EQ(f.reader.ParseDF(0, PriceCol), "2.5") << locale.Kind();
    EXPECT_EQ(f.reader.ParseDF(2, 4), "-3.25");
    const std::string slot = Bytes(2.5f);
    std::string text;
    // ParseTo writes reals with six decimals, while ParseDF gives their shortest text: 2.5 is
    // "2.500000" here and "2.5" there. Neither may take up the comma.
    EXPECT_TRUE(f.reader.ParseTo(slot.data(), 4, text));
    EXPECT_EQ(text, "2.500000");
}

TEST(IO_FradCells, FilterValueListEntries)
{
    FradTestTable table = SampleTable();
    table.Columns[LabelCol].Cells = {"abcdefghij", "abcdefghi", "", std::nullopt, "abcdefghijk"};
    Frad f(table);
    // The dots appear as soon as a text reaches this length, not when it exceeds it: ten letters
    // come back whole with "..." added, nine stay as they are, and eleven are cut to ten first.
    f.reader.FilterListMaxLen = 10;
    const std::vector<uint32_t> rows = {0, 1, 2, 3, 4};
    // The list is a buffer of 4-byte row numbers owned by the reader. Its count and column are
    // separate members and have to be set along with it.
    f.reader.FilterList = std::make_unique<AppCore::CharBuffer>(rows.size() * 4);
    std::memcpy(f.reader.FilterList->data, rows.data(), rows.size() * 4);
    f.reader.FilterListCount = rows.size();
    f.reader.FilterListColumn = LabelCol;
    const char* expected[] = {"abcdefghij...", "abcdefghi", "", "NULL", "abcdefghij..."};
    for (uint64_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(f.reader.GetFilterUIListRecord(i), expected[i]) << i;
    // An entry past the count is an empty text, not an error.
    EXPECT_EQ(f.reader.GetFilterUIListRecord(5), "");
}

// ---------------------------------------------------------------- Formatted cells

namespace {

// A formatter with predictable output: "[Red]..." codes colour 3, "plain"
// wraps the value, "never" applies nothing.
void TestFormatter(const std::string& value, const std::string& code, std::string& out, int& colour, bool& colourSet,
                   bool& applied)
{
    // Returning here leaves `applied` and the colour as the caller set them, which is how a
    // formatter declines a value.
    if (value.empty() || code == "never")
        return;
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    if (code.rfind("[Red]", 0) == 0) {
        colour = 3;
        colourSet = true;
    }
    out = "<" + value + ">";
    applied = true;
}

} // namespace

TEST(IO_FradFormatted, FormatCodesAndPatterns)
{
    SeamGuard guard;
    FradSeams::SetCellFormatter(&TestFormatter);
    FradTestTable table;
    // Row 0 holds a value and row 1 a null, except in "Refused text", where row 1 is an empty
    // text. The codes cover none, a date pattern, a number format with and without a colour, and
    // one the formatter declines.
    table.Columns = {
        {"Plain", 2, {"1000", std::nullopt}, ""},
        {"Nanos", 2, {"1000", std::nullopt}, "yyyy-mm-ddTHH:mm:ss.nss"},
        {"Coded", 2, {"1000", std::nullopt}, "[Red]0"},
        {"Uncoloured", 5, {"2.5", std::nullopt}, "plain"},
        {"Refused", 4, {"0.25", std::nullopt}, "never"},
        {"Serial", 5, {"45000.5", std::nullopt}, "dd/mm/yyyy hh:mm:ss ampm"},
        {"FloatSerial", 4, {"45000.5", std::nullopt}, "dd/mm/yyyy hh:mm:ss ampm"},
        {"When", 20, {"0", std::nullopt}, "[Red]0.00"},
        {"TextDate", 6, {"45000.5", std::nullopt}, "dd/mm/yyyy hh:mm:ss ampm"},
        {"TextWord", 6, {"pear", std::nullopt}, "[Red]@"},
        {"Refused text", 6, {"pear", ""}, "never"},
        {"Big", 3, {"-5", std::nullopt}, "plain"},
    };
    Frad f(table);
    struct Case { uint64_t row, col; const char* text; int colour; };
    const int kept = 9; // the colour passed in
    // The colour becomes -1 when a value is shown without one, whether the formatter declined it
    // or set no colour. A date pattern, an empty text or a cell outside the table leaves the
    // passed colour alone. Under a date pattern an INT counts nanoseconds from 1970, so 1000 shows
    // as .000001000, while a real or a numeric text is a day serial: 45000.5 is noon on 15 March
    // 2023.
    const Case cases[] = {
        {0, 0, "1000", -1},
        {1, 0, "NULL", -1},
        {0, 1, "1970-01-01T00:00:00.000001000", kept},
        {0, 2, "<1000>", 3},
        {0, 3, "<2.5>", -1},
        {0, 4, "0.25", -1},
        {0, 5, "15/03/2023 12:00:00 pm", kept},
        {0, 6, "15/03/2023 12:00:00 pm", kept},
        {0, 7, "1970-01-01 00:00:00.000000", kept}, // a number code on DATETIME: the default pattern
        {0, 8, "15/03/2023 12:00:00 pm", kept},
        {0, 9, "<pear>", 3},
        {0, 10, "pear", -1},
        {1, 10, "", kept},
        {0, 11, "<-5>", -1},
        {2, 2, "ERROR", kept},
        {2, 9, "", kept},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no case expects by accident, so a call that leaves one
        // unwritten is seen.
        std::string text = "stale";
        int colour = kept;
        f.reader.GetFormattedCell(c.row, c.col, text, colour);
        EXPECT_EQ(text, c.text) << c.row << "," << c.col;
        EXPECT_EQ(colour, c.colour) << c.row << "," << c.col;
    }
    // Null cells show "NULL" whatever the code and keep the colour passed in.
    for (uint64_t col = 1; col < table.Columns.size(); ++col) {
        // Row 1 of column 10 is an empty text, not a null. Column 0 is left out by the loop's
        // start, because without a code even a null sets the colour to -1, as the second case
        // above shows.
        if (col == 10)
            continue;
        std::string text;
        int colour = kept;
        f.reader.GetFormattedCell(1, col, text, colour);
        EXPECT_EQ(text, "NULL") << col;
        EXPECT_EQ(colour, kept) << col;
    }
}

// Numbers far outside the dates of the 1900 system show as numbers under a
// date pattern, never as a converted garbage date.
TEST(IO_FradFormatted, SerialsOutsideTheDateRangeShowTheNumber)
{
    FradTestTable table;
    const char* pattern = "dd/mm/yyyy hh:mm:ss ampm";
    table.Columns = {
        {"Double", 5, {"1e300", "-1e300", "-1", "45000.5", "3000000"}, pattern},
        {"Float", 4, {"1e30", "-1e30", "-1", "45000.5", "3000000"}, pattern},
        {"Text", 6, {"1e300", "-1e300", "-1", "45000.5", "3000000"}, pattern},
    };
    Frad f(table);
    ASSERT_TRUE(f.reader.IsConnected());
    // Indexed by column and then row, the reverse of GetFormattedCell's arguments. The serial
    // 3000000 would be a day after the year 9999 and stays a number. A FLOAT is widened to double
    // before it is shown, so 1e30 reveals the digits of its nearest float.
    const char* expected[3][5] = {
        {"1e+300", "-1e+300", "-1", "15/03/2023 12:00:00 pm", "3000000"},
        {"1.0000000150474662e+30", "-1.0000000150474662e+30", "-1", "15/03/2023 12:00:00 pm", "3000000"},
        {"1e+300", "-1e+300", "-1", "15/03/2023 12:00:00 pm", "3000000"},
    };
    for (uint64_t col = 0; col < 3; ++col)
        for (uint64_t row = 0; row < 5; ++row) {
            std::string text;
            int colour = 0;
            f.reader.GetFormattedCell(row, col, text, colour);
            EXPECT_EQ(text, expected[col][row]) << "col " << col << " row " << row;
        }
    // The smallest int64 is the answer for serials that have no date, NaN included. Serial 25569
    // is 1 January 1970 and so gives 0 nanoseconds.
    EXPECT_EQ(IO_Datetimes::DateTime::ExcelToDatetime64(1e300), INT64_MIN);
    EXPECT_EQ(IO_Datetimes::DateTime::ExcelToDatetime64(std::nan("")), INT64_MIN);
    EXPECT_EQ(IO_Datetimes::DateTime::ExcelToDatetime64(25569), 0);
}

TEST(IO_FradFormatted, PairTilesStartFromColourZero)
{
    SeamGuard guard;
    FradSeams::SetCellFormatter(&TestFormatter);
    FradTestTable table;
    table.Columns = {{"Coded", 2, {"4", std::nullopt, "6"}, "[Red]0"}, {"Plain", 2, {"4", std::nullopt, "6"}, ""}};
    // Read in descending order this index shows stored rows 1, 0, 2, so the null comes first.
    table.Sort = {2, 0, 1};
    table.SortDir = -1;
    Frad f(table);
    std::vector<std::vector<std::pair<std::string, int>>> tile;
    f.reader.FillTile(0, 3, tile);
    using P = std::pair<std::string, int>;
    // The null under "[Red]0" keeps the colour the tile started with, 0, whereas the column
    // without a code turns its cells to -1, null or not.
    const std::vector<std::vector<P>> expected = {
        {P{"NULL", 0}, P{"NULL", -1}},
        {P{"<4>", 3}, P{"4", -1}},
        {P{"<6>", 3}, P{"6", -1}},
    };
    EXPECT_EQ(tile, expected);
}

TEST(IO_FradFormatted, StandInFormatterRendersGeneralNumbers)
{
    FradTestTable table;
    table.Columns = {{"General", 5, {"0.1", "3"}, "General"}, {"Other", 5, {"0.1", "3"}, "0.00"}};
    Frad f(table);
    std::string text;
    int colour = 4;
    f.reader.GetFormattedCell(0, 0, text, colour);
    EXPECT_EQ(text, "0.1");
    EXPECT_EQ(colour, -1);
    f.reader.GetFormattedCell(1, 1, text, colour);
    EXPECT_EQ(text, "3"); // not applied: the plain text
    EXPECT_EQ(colour, -1);
}

// Cut files and index entries pointing anywhere: every cell reads as its
// true text or as a failure text, and nothing reads past a file (the
// sanitizer build checks that part).
TEST(IO_FradCells, CutFilesAndWildIndexesReadSafely)
{
    const FradTestTable table = SampleTable();
    const uint64_t tileSize = table.TileBytes().size();
    const uint64_t mintSize = table.MintBytes().size();
    // An undamaged copy of the same table supplies the texts that damaged readers may show.
    Frad intact(table);
    std::vector<std::vector<std::string>> truth;
    for (uint64_t r = 0; r < 5; ++r)
        truth.push_back(intact.reader.GetRowString(r));

    // The fixed seed makes every run go through the same rounds, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        FradTestTable spoiled = table;
        const int32_t dirs[] = {0, 1, -1};
        spoiled.SortDir = dirs[random() % 3];
        spoiled.FilterOn = random() % 2 == 0;
        spoiled.Sort.clear();
        // Values from 0 to 7 over five rows give a mix of good entries and entries outside the
        // file. Duplicates can occur too.
        for (int i = 0; i < 5; ++i)
            spoiled.Sort.push_back(static_cast<uint32_t>(random() % 8));
        for (uint32_t i = random() % 6; i > 0; --i)
            spoiled.Filter.push_back(static_cast<uint32_t>(random() % 8));
        const bool mapped = round % 2 == 0;
        Frad f(spoiled, mapped);
        // Every fourth round cuts the cell file to between 1 and 150 bytes; at 150 it is whole and
        // the round goes on. The heap is cut in each round, to between 1 and 19 bytes.
        const uint64_t tileCut = round % 4 == 0 ? 1 + random() % tileSize : tileSize;
        fs::resize_file(f.folder / "Sheet1.cTile", tileCut);
        fs::resize_file(f.folder / "Sheet1.cMint", 1 + random() % mintSize);
        f.reader.Connect(&f.source);
        // A cell file cut below its rows is refused; cut heaps and wild
        // indexes are found cell by cell.
        if (tileCut < tileSize) {
            EXPECT_FALSE(f.reader.IsConnected()) << round;
            continue;
        }
        ASSERT_TRUE(f.reader.IsConnected()) << round;
        const IO_Frad& r = f.reader;
        // Row 5 is one past the table and may give just "ERROR" or an empty text.
        for (uint64_t row = 0; row < 6; ++row)
            for (uint64_t col = 0; col < 4; ++col) {
                const std::string text = r.ParseDF(row, col);
                const bool allowed = text == "ERROR" || text.empty() || (row < 5 && text == truth[row][col]);
                EXPECT_TRUE(allowed) << "round " << round << " cell " << row << "," << col << ": " << text;
            }
        std::vector<std::vector<std::string>> tile;
        f.reader.FillTile(0, 8, tile);
        for (const auto& line : tile)
            for (uint64_t col = 0; col < 4; ++col) {
                bool known = line[col] == "ERROR" || line[col].empty();
                // With a random sort and filter the test doesn't know which stored row a tile line
                // shows, so any true text of that column is accepted.
                for (const auto& row : truth)
                    known = known || line[col] == row[col];
                EXPECT_TRUE(known) << "round " << round << ": " << line[col];
            }
        std::vector<std::vector<std::pair<std::string, int>>> formatted;
        f.reader.FillTile(0, 8, formatted);
        EXPECT_EQ(formatted.size(), tile.size());
        const uint64_t visible = r.GetNbRows();
        for (uint64_t col = 0; col < 4; ++col) {
            const std::vector<char> slots = r.CopyToVectorInternal(0, static_cast<int64_t>(visible), col);
            std::string parsed;
            // A text slot is 10 bytes, offset and length, although the column's configured size is
            // 65535. Stepping by the configured size would miss all but the first slot.
            const uint64_t width = col == LabelCol ? 10 : static_cast<uint64_t>(r.ColSizes[col]);
            for (uint64_t k = 0; k * width < slots.size(); ++k)
                r.ParseTo(slots.data() + k * width, r.ColTypes[col], parsed);
            // What the calls from here on deliver is not compared. They run so that a read or
            // write outside its bounds can be noticed, and some ask for more rows than the view
            // has.
            Deliver<double>(r, 0, static_cast<int64_t>(visible), static_cast<int64_t>(col), IO_Frad::NullAsZero);
            std::vector<char> buffer(8 * 64, 0);
            r.CopyToBufferSF(buffer.data(), 0, 5, col, 64, false);
            std::vector<uint64_t> offsets(8);
            std::vector<uint16_t> lengths(8);
            r.GetTextInfoSF(offsets.data(), lengths.data(), 0, 8, col);
            std::vector<float> floats(8);
            r.CopyConvertToBufferSF(floats.data(), 0, 8, col, 0, 0);
        }
        EXPECT_LE(r.GetMintFileRange(LabelCol).first, r.GetMintFileRange(LabelCol).second) << round;
    }
}

// ---------------------------------------------------------------- Slot copies

TEST(IO_FradCopies, FixedWidthRangesThroughEachIndex)
{
    Frad f(Sorted(1, {0, 2, 3}, true)); // filter entries are sort positions here
    const IO_Frad& r = f.reader;
    int32_t ints[3] = {1, 1, 1};
    // The plain copy ignores both indexes and takes stored rows 2 to 4. S goes through the sort
    // index, F takes filter entries as stored rows, and SF takes them as sort positions: {0, 2, 3}
    // becomes rows 2, 0, 3.
    r.CopyToBuffer(reinterpret_cast<char*>(ints), 2, 5, CountCol, 0, false);
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 3), (std::vector<int32_t>{-12, 2147483647, 0}));
    r.CopyToBufferS(reinterpret_cast<char*>(ints), 0, 3, CountCol, 0, false); // rows 2, 4, 0
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 3), (std::vector<int32_t>{-12, 0, 7}));
    r.CopyToBufferF(reinterpret_cast<char*>(ints), 0, 3, CountCol, 0, false); // rows 0, 2, 3
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 3), (std::vector<int32_t>{7, -12, 2147483647}));
    r.CopyToBufferSF(reinterpret_cast<char*>(ints), 0, 3, CountCol, 0, false); // rows 2, 0, 3
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 3), (std::vector<int32_t>{-12, 7, 2147483647}));
    int64_t whens[2] = {};
    // Rows come in the order of the list. A null is copied as its marker value, not replaced, so
    // the receiver has to know the marker.
    r.CopyRowsToBuffer(reinterpret_cast<char*>(whens), {2, 1}, WhenCol, 0);
    EXPECT_EQ(whens[0], _null_value_bigint);
    EXPECT_EQ(whens[1], 0);
    // Nothing for an empty or reversed range.
    int32_t untouched[1] = {99};
    // Both ranges hold no rows, so the buffer must keep its 99.
    r.CopyToBuffer(reinterpret_cast<char*>(untouched), 3, 3, CountCol, 0, false);
    r.CopyToBufferS(reinterpret_cast<char*>(untouched), 4, 2, CountCol, 0, false);
    EXPECT_EQ(untouched[0], 99);
}

TEST(IO_FradCopies, TextSlotsAndInfoSlots)
{
    FradTestTable table = SampleTable();
    Frad f(table);
    const IO_Frad& r = f.reader;
    // Info form: offset and length; the empty text leaves its slot alone.
    std::string info(50, '\x7f');
    // The flag asks for the location of each text instead of its bytes. The null text has a
    // location of its own, offset 5 with length 1, which sets it apart from an empty text of
    // length 0.
    r.CopyToBuffer(info.data(), 0, 5, LabelCol, 10, true);
    EXPECT_EQ(info.substr(0, 10), InfoSlot(0, 5));
    EXPECT_EQ(info.substr(10, 10), std::string(10, '\x7f'));
    EXPECT_EQ(info.substr(20, 10), InfoSlot(5, 1));
    EXPECT_EQ(info.substr(30, 10), InfoSlot(6, 10));
    EXPECT_EQ(info.substr(40, 10), InfoSlot(16, 3));
    // Same width without the flag: up to 10 text bytes per slot, no terminator.
    std::string texts(50, '.');
    r.CopyToBuffer(texts.data(), 0, 5, LabelCol, 10, false);
    // The zero byte of the null text is built by count, since a literal would end at it. The dots
    // show which bytes were left untouched: slots are neither padded nor terminated.
    EXPECT_EQ(texts, std::string("apple.....") + ".........." + std::string(1, '\0') + "........." +
                         "kiwi fruit" + "fig.......");
    // Width below 1: the column's size.
    EXPECT_EQ(r.ColSizes[LabelCol], 65535);
}

TEST(IO_FradCopies, LongTextFillsItsSlotOnly)
{
    FradTestTable table;
    table.Columns = {{"Long", 6, {std::string(300, 'x'), "tail"}, ""}};
    Frad f(table);
    std::string slots(128, '-');
    // The first text has 300 bytes and its slot 64. The copy has to stop at the slot's end, or it
    // would run into the second row's text and past the buffer.
    f.reader.CopyToBuffer(slots.data(), 0, 2, 0, 64, false);
    EXPECT_EQ(slots.substr(0, 64), std::string(64, 'x'));
    EXPECT_EQ(slots.substr(64), "tail" + std::string(60, '-'));
    std::string rows(128, '-');
    f.reader.CopyRowsToBuffer(rows.data(), {1, 0}, 0, 64);
    EXPECT_EQ(rows.substr(0, 64), "tail" + std::string(60, '-'));
    EXPECT_EQ(rows.substr(64), std::string(64, 'x'));
}

TEST(IO_FradCopies, ConvertingCopiesKeepNulls)
{
    FradTestTable table = Sorted(1, {4, 1}, true);
    table.Columns[PriceCol].Cells = {"2.5", "-0.125", std::nullopt, "1e300", "0.1"};
    Frad f(table);
    float out[5] = {};
    // 1e300 is too large for a float and becomes infinity; the null must not be converted that way
    // and gets its own bit pattern.
    f.reader.CopyConvertToBufferS(out, 0, 5, PriceCol, 0, 0); // rows 2, 4, 0, 3, 1
    uint32_t bits = 0;
    // The null pattern is a NaN, which is unequal even to itself, so its bits are compared instead
    // of its value.
    std::memcpy(&bits, &out[0], 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0.1f);
    EXPECT_EQ(out[2], 2.5f);
    EXPECT_TRUE(std::isinf(out[3]));
    EXPECT_EQ(out[4], -0.125f);
    float two[2] = {};
    // The filter entries 4 and 1 are used as stored rows here. The SF form below takes the same
    // entries as sort positions and so gives the two values in the opposite order.
    f.reader.CopyConvertToBufferF(two, 0, 2, PriceCol, 0, 0); // rows 4, 1
    EXPECT_EQ(two[0], 0.1f);
    EXPECT_EQ(two[1], -0.125f);
    f.reader.CopyConvertToBufferSF(two, 0, 2, PriceCol, 0, 0); // sort[4] = 1, sort[1] = 4
    EXPECT_EQ(two[0], -0.125f);
    EXPECT_EQ(two[1], 0.1f);
}

TEST(IO_FradCopies, TextInformation)
{
    Frad f(Sorted(1, {3, 4}, true));
    const IO_Frad& r = f.reader;
    uint64_t offsets[5] = {};
    uint16_t lengths[5] = {};
    // The arrays are filled from index 0 whatever the range's start, so rows 1 to 4 land in
    // entries 0 to 3. The empty text and the null share offset 5 and differ in length, 0 against
    // 1.
    r.GetTextInfo(offsets, lengths, 1, 5, LabelCol);
    EXPECT_EQ(std::vector<uint64_t>(offsets, offsets + 4), (std::vector<uint64_t>{5, 5, 6, 16}));
    EXPECT_EQ(std::vector<uint16_t>(lengths, lengths + 4), (std::vector<uint16_t>{0, 1, 10, 3}));
    r.GetTextInfoS(offsets, lengths, 0, 2, LabelCol); // rows 2, 4
    EXPECT_EQ(offsets[0], 5u);
    EXPECT_EQ(lengths[1], 3);
    r.GetTextInfoF(offsets, lengths, 0, 2, LabelCol); // rows 3, 4
    EXPECT_EQ(offsets[0], 6u);
    EXPECT_EQ(offsets[1], 16u);
    // The filter entries 3 and 4 lead through kSort to stored rows 3 and 1, "kiwi fruit" and the
    // empty text.
    r.GetTextInfoSF(offsets, lengths, 0, 2, LabelCol); // rows 3, 1
    EXPECT_EQ(lengths[0], 10);
    EXPECT_EQ(lengths[1], 0);
    // A row may be listed more than once, and each mention fills its own entry.
    r.GetRowsTextInfo(offsets, lengths, {0, 0}, LabelCol);
    EXPECT_EQ(offsets[1], 0u);
    EXPECT_EQ(lengths[1], 5);
    uint64_t untouched = 77;
    r.GetTextInfo(&untouched, lengths, 0, 1, CountCol); // not a text column
    EXPECT_EQ(untouched, 77u);
}

TEST(IO_FradCopies, VectorOfAColumnRange)
{
    Frad f(SampleTable());
    // Text columns come back as 10-byte slots of offset and length, not as text bytes. They have
    // meaning only together with the heap of the reader they came from.
    const std::vector<char> info = f.reader.CopyToVectorInternal(2, 5, LabelCol);
    EXPECT_EQ(Slot(info.data(), info.size()), InfoSlot(5, 1) + InfoSlot(6, 10) + InfoSlot(16, 3));
    const std::vector<char> ints = f.reader.CopyToVectorInternal(0, 2, CountCol);
    EXPECT_EQ(Slot(ints.data(), ints.size()), Bytes(int32_t{7}) + Bytes(_null_value_int));
    struct Case { int64_t start, end, col; const char* line; };
    // The end is exclusive, so 5 is a valid end, but a start of 5 is refused even for an empty
    // range. Each refusal prints one line and returns an empty vector.
    const Case cases[] = {
        {5, 5, 0, "Start Row 5 out of range. Expected range: 0,5\n"},
        {0, 6, 0, "End Row 6 out of range. Expected range: 0,5\n"},
        {0, 5, 4, "Column 4 out of range. Expected range: 0,4\n"},
        {0, 5, -1, "Column -1 out of range. Expected range: 0,4\n"},
    };
    for (const Case& c : cases) {
        StdoutCapture out;
        EXPECT_TRUE(f.reader.CopyToVectorInternal(c.start, c.end, c.col).empty());
        EXPECT_EQ(out.Text(), c.line);
    }
    // With the filter on the start is checked against the visible rows.
    Frad g(Sorted(-1, {1, 2}, true));
    StdoutCapture out;
    EXPECT_TRUE(g.reader.CopyToVectorInternal(2, 3, 0).empty());
    EXPECT_EQ(out.Text(), "Start Row 2 out of range. Expected range: 0,2\n");
    // Under a descending sort the vector is in ascending index order.
    const std::vector<char> asc = g.reader.CopyToVectorInternal(0, 2, CountCol); // sort[1], sort[2]
    // The filter entries 1 and 2 lead to stored rows 4 and 0, whose counts are 0 and 7. The tile
    // of the same view shows them as 7, then 0, so a caller that wants view order must reverse the
    // vector.
    EXPECT_EQ(Slot(asc.data(), asc.size()), Bytes(int32_t{0}) + Bytes(int32_t{7}));
}

// ---------------------------------------------------------------- Slot parsing

TEST(IO_FradSlots, ParseToText)
{
    Frad f(SampleTable());
    struct Case { std::string slot; int32_t type; bool present; const char* text; };
    // Text slots are looked up in the connected sample's heap of 19 bytes: offset 16 with length 4
    // would end at 20 and is refused, while length 0 is an empty text even at offset 99. A
    // DATETIME gives its raw nanosecond count, not a date.
    const Case cases[] = {
        {Bytes(int32_t{-42}), 2, true, "-42"},
        {Bytes(_null_value_int), 2, false, nullptr},
        {Bytes(int64_t{1614834367000008000}), 20, true, "1614834367000008000"},
        {Bytes(_null_value_bigint), 3, false, nullptr},
        {Bytes(2.5), 5, true, "2.500000"},
        {Bytes(_null_value_bigfloat), 8, false, nullptr},
        {Bytes(-1.0f / 3.0f), 4, true, "-0.333333"},
        {InfoSlot(6, 10), 6, true, "kiwi fruit"},
        {InfoSlot(99, 0), 12, true, ""},
        {InfoSlot(5, 1), 6, false, nullptr},
        {InfoSlot(16, 4), 6, false, nullptr}, // runs past the heap
        {Bytes(int32_t{1}), 1, false, nullptr},
    };
    for (const Case& c : cases) {
        std::string text = "before";
        EXPECT_EQ(f.reader.ParseTo(c.slot.data(), c.type, text), c.present) << c.type;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        } else if (ColumnBaseTypeOf(c.type) == BaseText) {
            // When a text is missing, the output keeps its old content. For other types nothing is
            // asserted about it, so callers should go by the return value.
            EXPECT_EQ(text, "before");
        }
    }
}

TEST(IO_FradSlots, ParseFromStringHelper)
{
    FradTestTable table;
    // The texts probe the edges of number parsing: signs, blanks, hexadecimal, words for special
    // values, and both ends of the int64 range.
    const std::vector<std::string> texts = {"12.9",  "12a",   "-9223372036854775808", "0x10", " \t7",
                                            "+-5",   "nan",   "inf",                  "-1e30", "1e30",
                                            "-2.75", "",      "9223372036854775807",  "5 "};
    FradTestColumn column{"Texts", 6, {}, ""};
    for (const std::string& t : texts)
        column.Cells.push_back(t);
    column.Cells.push_back(std::nullopt);
    table.Columns = {column};
    Frad f(table);
    // One row more than the texts, for the null added last. Each slot is 10 bytes, which is the
    // step used in the loop below.
    const std::vector<char> slots = f.reader.CopyToVectorInternal(0, static_cast<int64_t>(texts.size() + 1), 0);
    ASSERT_EQ(slots.size(), (texts.size() + 1) * 10);
    struct Expect { bool intOk; int64_t intValue; bool dblOk; double dblValue; };
    // The whole text has to be a number: leading blanks are accepted, trailing ones are not.
    // Integers are cut toward zero, so "12.9" gives 12 and "-2.75" gives -2. The smallest int64 is
    // refused as an integer but accepted as a double.
    const Expect expected[] = {
        {true, 12, true, 12.9},
        {false, 0, false, 0},
        {false, 0, true, -9223372036854775808.0},
        {true, 16, true, 16},
        {true, 7, true, 7},
        {false, 0, false, 0},
        {false, 0, false, 0},
        {false, 0, true, INFINITY},
        {false, 0, true, -1e30},
        {false, 0, true, 1e30},
        {true, -2, true, -2.75},
        {false, 0, false, 0}, // the empty text has no number
        {false, 0, true, 9223372036854775807.0}, // rounds to 2^63: outside int64
        {false, 0, false, 0}, // trailing blank
        {false, 0, false, 0}, // the null text
    };
    for (size_t i = 0; i < texts.size() + 1; ++i) {
        const char* slot = slots.data() + i * 10;
        int64_t asInt = 0;
        double asDouble = 0;
        const std::string name = i < texts.size() ? "'" + texts[i] + "'" : "null";
        EXPECT_EQ(f.reader.ParseFromStringHelper(slot, asInt), expected[i].intOk) << name;
        // A value is compared just where parsing succeeded; what the output holds after a refusal
        // is left open.
        if (expected[i].intOk) {
            EXPECT_EQ(asInt, expected[i].intValue) << name;
        }
        EXPECT_EQ(f.reader.ParseFromStringHelper(slot, asDouble), expected[i].dblOk) << name;
        if (expected[i].dblOk) {
            EXPECT_EQ(asDouble, expected[i].dblValue) << name;
        }
    }
}

// ---------------------------------------------------------------- Column delivery


TEST(IO_FradCallback, NullConversions)
{
    Frad f(SampleTable());
    bool ok = false;
    auto zero = Deliver<int64_t>(f.reader, 0, 5, CountCol, IO_Frad::NullAsZero, &ok);
    EXPECT_TRUE(ok);
    // The null in row 1 and the true zero in row 4 look the same under NullAsZero. SkipNull,
    // below, tells them apart by leaving out key 1.
    EXPECT_EQ(zero, (std::map<uint64_t, int64_t>{{0, 7}, {1, 0}, {2, -12}, {3, 2147483647}, {4, 0}}));
    auto skip = Deliver<int64_t>(f.reader, 0, 5, CountCol, IO_Frad::SkipNull, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(skip, (std::map<uint64_t, int64_t>{{0, 7}, {2, -12}, {3, 2147483647}, {4, 0}}));
    // Delivery breaks off at the null in row 1 and returns false, but row 0 has already been
    // handed over. A caller must be ready for partial results.
    auto stop = Deliver<int64_t>(f.reader, 0, 5, CountCol, IO_Frad::StopOnNull, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(stop, (std::map<uint64_t, int64_t>{{0, 7}}));
    // Reversed range ends read the same cells.
    EXPECT_EQ(Deliver<double>(f.reader, 10, 0, PriceCol, IO_Frad::SkipNull),
              Deliver<double>(f.reader, 0, 10, PriceCol, IO_Frad::SkipNull));
}

TEST(IO_FradCallback, ValueConversions)
{
    FradTestTable table = SampleTable();
    table.Columns.push_back({"Ratio", 4, {"2.9", "-2.9", std::nullopt, "1e30", "0.5"}, ""});
    table.Columns[LabelCol].Cells = {"3.5", "", "x", "-7", std::nullopt};
    Frad f(table);
    // Reals are cut toward zero, so -2.9 gives -2 and 0.5 gives 0. A value without an int64 form
    // is skipped as a null is.
    EXPECT_EQ(Deliver<int64_t>(f.reader, 0, 5, 4, IO_Frad::SkipNull),
              (std::map<uint64_t, int64_t>{{0, 2}, {1, -2}, {4, 0}})); // 1e30 has no int64 value
    // The expected values are floats widened to double. The double 2.9 would not be equal to them.
    EXPECT_EQ(Deliver<double>(f.reader, 0, 2, 4, IO_Frad::SkipNull),
              (std::map<uint64_t, double>{{0, 2.9f}, {1, -2.9f}}));
    // Texts are parsed as numbers. The empty text and "x" have none and are left out along with
    // the null.
    EXPECT_EQ(Deliver<double>(f.reader, 0, 5, LabelCol, IO_Frad::SkipNull),
              (std::map<uint64_t, double>{{0, 3.5}, {3, -7}}));
    // A DATETIME is delivered as nanoseconds since 1970, so the start of 1970 is a real 0.0 and
    // not a null.
    EXPECT_EQ(Deliver<double>(f.reader, 0, 2, WhenCol, IO_Frad::SkipNull),
              (std::map<uint64_t, double>{{0, 1614834367000008000.0}, {1, 0.0}}));
}

TEST(IO_FradCallback, DescendingViewRowsAndSubRanges)
{
    // Descending view of Count: rows 1, 3, 0, 4, 2 -> null, 2147483647, 7, 0, -12.
    Frad f(Sorted(-1));
    EXPECT_EQ(Deliver<int64_t>(f.reader, 0, 5, CountCol, IO_Frad::NullAsZero),
              (std::map<uint64_t, int64_t>{{0, 0}, {1, 2147483647}, {2, 7}, {3, 0}, {4, -12}}));
    // View rows 1 and 2, not the mirrored index positions.
    EXPECT_EQ(Deliver<int64_t>(f.reader, 1, 3, CountCol, IO_Frad::NullAsZero),
              (std::map<uint64_t, int64_t>{{0, 2147483647}, {1, 7}}));
    // The end of 10 is cut to the five visible rows, leaving view row 4 alone.
    EXPECT_EQ(Deliver<int64_t>(f.reader, 4, 10, CountCol, IO_Frad::NullAsZero),
              (std::map<uint64_t, int64_t>{{0, -12}}));
    // Descending with a filter: view rows map to sort[filt[n - 1 - row]] = rows 3, 0, 2.
    Frad g(Sorted(-1, {0, 2, 3}, true));
    EXPECT_EQ(Deliver<int64_t>(g.reader, 0, 3, CountCol, IO_Frad::NullAsZero),
              (std::map<uint64_t, int64_t>{{0, 2147483647}, {1, 7}, {2, -12}}));
    // View row 1 goes through filt[1] = 2 to kSort[2] = 0, the stored row with the count 7.
    EXPECT_EQ(Deliver<int64_t>(g.reader, 1, 2, CountCol, IO_Frad::NullAsZero),
              (std::map<uint64_t, int64_t>{{0, 7}}));
    // The delivered values match the view the tiles show.
    std::vector<std::vector<std::string>> tile;
    g.reader.FillTile(0, 3, tile);
    auto values = Deliver<int64_t>(g.reader, 0, 3, CountCol, IO_Frad::NullAsZero);
    for (uint64_t k = 0; k < 3; ++k)
        EXPECT_EQ(tile[k][CountCol], std::to_string(values[k]));
}

TEST(IO_FradCallback, BadRangesAndColumns)
{
    Frad f(Sorted(0, {1, 2}, true));
    struct Case { int64_t a, b, col; bool ok; };
    // A range has to start inside the visible rows, or at their end when it is empty: 2 to 2
    // succeeds and delivers nothing. CopyToVectorInternal is stricter and refuses such a start.
    const Case cases[] = {
        {3, 4, 0, false},  // beyond the 2 filtered rows
        {-1, 1, 0, false}, // negative
        {0, 2, 4, false},  // column past the end
        {0, 2, -1, false},
        {2, 2, 0, true},   // empty: nothing delivered
        {0, 2, 0, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check can't pass on a value that
        // was not written.
        bool ok = !c.ok;
        Deliver<int64_t>(f.reader, c.a, c.b, c.col, IO_Frad::NullAsZero, &ok);
        EXPECT_EQ(ok, c.ok) << c.a << "," << c.b << "," << c.col;
    }
}

// ---------------------------------------------------------------- Temporary copies and pane readers

TEST(IO_FradTemp, CopyFileToTemp)
{
    SeamGuard guard;
    static fs::path temp;
    temp = ScratchDir("temp");
    FradSeams::SetHubReader([] {
        FradHubFields hub;
        hub.ProjectTempFolder = temp.string();
        return hub;
    });
    Frad f(Sorted(1, {0, 1}, true));
    struct Case { char letter; const char* source; const char* target; };
    // The letter picks the file: s the sort index, f the filter list, i the cells, m the text
    // heap. The copy takes the given base name and keeps the extension.
    const Case cases[] = {
        {'s', "Sheet1.cSort", "_Clipboard.cSort"},
        {'f', "Sheet1.cFilt", "_Clipboard.cFilt"},
        {'i', "Sheet1.cTile", "_Clipboard.cTile"},
        {'m', "Sheet1.cMint", "_Clipboard.cMint"},
    };
    for (const Case& c : cases) {
        f.reader.CopyFileToTemp("_Clipboard", c.letter);
        EXPECT_EQ(tarvo::test::ReadFile(temp / c.target), tarvo::test::ReadFile(f.folder / c.source)) << c.letter;
    }
    StdoutCapture out;
    // An unknown letter copies nothing and prints nothing.
    f.reader.CopyFileToTemp("_Other", 'x');
    EXPECT_EQ(out.Text(), "");
    EXPECT_FALSE(fs::exists(temp / "_Other.cSort"));
}

TEST(IO_FradTemp, UncreatableTargetIsReported)
{
    SeamGuard guard;
    FradSeams::SetHubReader([] {
        FradHubFields hub;
        // The folder does not exist and is not made on demand, so opening the target file fails
        // and the full path is reported.
        hub.ProjectTempFolder = "/nonexistent-folder/deeper";
        return hub;
    });
    Frad f(SampleTable());
    StdoutCapture out;
    f.reader.CopyFileToTemp("_Clipboard", 's');
    EXPECT_NE(out.Text().find("IO_Frad - Failed to create temp file: /nonexistent-folder/deeper/_Clipboard.cSort"),
              std::string::npos)
        << out.Text();
}

TEST(IO_FradPane, GetFradPointerPrefersThePaneReader)
{
    SeamGuard guard;
    // Static so that the lambda can reach it without a capture. It points to a local of this test,
    // and the guard removes the lambda before another test could follow the pointer.
    static Frad* pane = nullptr;
    Frad shown(SampleTable(), true, "Shown");
    pane = &shown;
    FradSeams::SetPaneReader([](const std::string& name) -> IO_Frad* {
        return name == "Shown" ? &pane->reader : nullptr;
    });
    bool owned = true;
    EXPECT_EQ(GetFradPointer(&shown.source, owned), &shown.reader);
    // False means that the pane keeps the reader and the caller must not delete it.
    EXPECT_FALSE(owned);

    static std::string folder;
    folder = shown.folder.string();
    FradSeams::SetHubReader([] {
        FradHubFields hub;
        hub.DataframeFolder = folder;
        return hub;
    });
    FradSource other = SampleTable().Write(shown.folder, "Other");
    // No pane shows "Other", so a new reader is made from the hub's folder and connected. It
    // belongs to the caller, hence the unique_ptr.
    std::unique_ptr<IO_Frad> made(GetFradPointer(&other, owned));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_NE(made.get(), &shown.reader);
    EXPECT_EQ(made->SheetName, "Other");
    EXPECT_EQ(made->ParseDF(0, LabelCol), "apple");
    EXPECT_EQ(GetFradPointer(static_cast<const FradSource*>(nullptr), owned), nullptr);

    // A pane whose reader shows another dataframe is not used.
    shown.reader.Clear();
    // The pane still answers to the name, but its cleared reader no longer holds that dataframe,
    // so a new one is made and ownership passes to the caller.
    std::unique_ptr<IO_Frad> fresh(GetFradPointer(&shown.source, owned));
    EXPECT_TRUE(owned);
    EXPECT_NE(fresh.get(), &shown.reader);
    EXPECT_EQ(fresh->SheetName, "Shown");
}

// Any record with the configuration's members connects through the template.
TEST(IO_FradConnect, AnyConfigurationRecord)
{
    // Connect is a template that reads members by name, so the record needs no common base. Its
    // int vectors and its lists for sort and filter show that containers of convertible types will
    // do.
    struct SheetConfig {
        std::string Name, FradName;
        uint64_t NbCols = 0, NbRows = 0;
        std::vector<std::string> ColNames;
        std::vector<int> ColTypes, ColSizes;
        std::vector<ColumnFormat> ColFormat;
        std::vector<int> SortDir, FilterCol;
    };
    fs::path folder = ScratchDir("frad");
    FradSource written = Sorted(-1).Write(folder, "Cfg");
    // FradName is empty, so the files are found by Name.
    SheetConfig config{written.Name, "", written.NbCols, written.NbRows, written.ColNames,
                       {written.ColTypes.begin(), written.ColTypes.end()},
                       {written.ColSizes.begin(), written.ColSizes.end()}, written.ColFormat, {-1}, {}};
    IO_Frad reader(folder.string(), true, 20);
    reader.Connect(&config);
    EXPECT_EQ(reader.SortState, -1);
    int64_t row = 0;
    EXPECT_TRUE(reader.ConvertCoord(row, 0));
    // Descending order starts from the end of kSort, whose last entry is row 1.
    EXPECT_EQ(row, 1);
}

// ---------------------------------------------------------------- Tables the in-memory table writes

namespace {

// Describes the stored columns in the form MiniFrad loads, with signed counts. Sort and filter
// have no place in it.
DataSheetColumns SheetColumns(const FradSource& source)
{
    DataSheetColumns columns;
    columns.Name = source.Name;
    columns.NbCols = static_cast<int64_t>(source.NbCols);
    columns.NbRows = static_cast<int64_t>(source.NbRows);
    columns.ColNames = source.ColNames;
    columns.ColTypes = source.ColTypes;
    columns.ColSizes = source.ColSizes;
    columns.ColFormat = source.ColFormat;
    return columns;
}

// The way back, from an in-memory table to a source a reader can connect to. FradName stays empty,
// so the files are looked up under the table's own name, and only the sort direction is added.
FradSource SourceOf(const MiniFrad& table, int32_t sortDir)
{
    FradSource source;
    source.Name = table.Name;
    source.NbCols = static_cast<uint64_t>(table.NbCols);
    source.NbRows = static_cast<uint64_t>(table.NbRows);
    source.ColNames = table.ColNames;
    source.ColTypes = table.ColTypes;
    source.ColSizes = table.ColSizes;
    source.ColFormat = table.ColFormat;
    source.SortDir = {sortDir};
    return source;
}

} // namespace

// A table generated from a row list into files is a stored dataframe: its
// texts are repacked in list order and the reader sees the listed rows.
TEST(IO_FradMiniFrad, RowsGeneratedIntoFilesReadBack)
{
    fs::path folder = ScratchDir("frad");
    const FradSource written = SampleTable().Write(folder, "Source");
    const DataSheetColumns columns = SheetColumns(written);
    MiniFrad source;
    source.Load(&columns, folder.string(), true);
    ASSERT_TRUE(source.Initialised);

    const unsigned rows[] = {3, 0, 3}; // "kiwi fruit", "apple", "kiwi fruit"
    {
        MiniFrad picked = source.GenerateFromRows(rows, 3, "Picked", folder.string());
        ASSERT_TRUE(picked.Initialised);
        ASSERT_EQ(picked.StorageMode, StorageFiles);
        // The reader refuses a table without its sort and filter files, so they are written by
        // hand before connecting.
        tarvo::test::WriteViewFiles(folder, "Picked", 3, {1, 0, 2}, {});
        FradSource view = SourceOf(picked, -1);
        IO_Frad reader(folder.string(), true, 20);
        reader.Connect(&view);
        ASSERT_TRUE(reader.IsConnected());
        uint64_t offsets[3] = {};
        uint16_t lengths[3] = {};
        reader.GetTextInfo(offsets, lengths, 0, 3, LabelCol);
        // A row listed twice has its text stored twice: "kiwi fruit" at 0, "apple" at 10 and "kiwi
        // fruit" again at 15. Offsets of the source heap would be wrong here.
        EXPECT_EQ(std::vector<uint64_t>(offsets, offsets + 3), (std::vector<uint64_t>{0, 10, 15}));
        EXPECT_EQ(std::vector<uint16_t>(lengths, lengths + 3), (std::vector<uint16_t>{10, 5, 10}));
        // Each generated row is the listed source row, cell for cell.
        IO_Frad original(folder.string(), true, 20);
        original.Connect(&written);
        for (uint64_t k = 0; k < 3; ++k)
            EXPECT_EQ(reader.GetRowString(k), original.GetRowString(rows[k])) << k;
        // Descending over the sort {1, 0, 2}: stored rows 2, 0, 1.
        std::vector<std::vector<std::string>> tile;
        reader.FillTile(0, 3, tile);
        ASSERT_EQ(tile.size(), 3u);
        EXPECT_EQ(tile[0][LabelCol], "kiwi fruit");
        EXPECT_EQ(tile[1][LabelCol], "kiwi fruit");
        EXPECT_EQ(tile[2][LabelCol], "apple");
    }
}

// Writing a longer or shorter text into the middle of the heap moves every
// later text; the reader then finds all texts of both text columns intact.
TEST(IO_FradMiniFrad, ModifiedTextsShiftLaterOffsets)
{
    fs::path folder = ScratchDir("frad");
    FradTestTable table = SampleTable();
    // A second text column lies behind Label in the same heap, so a change of length in Label has
    // to move its offsets too.
    table.Columns.push_back({"Note", 6, {"n0", "n1", std::nullopt, "", "n4"}, ""});
    const FradSource written = table.Write(folder, "Edited");
    const DataSheetColumns columns = SheetColumns(written);
    MiniFrad edited;
    edited.Load(&columns, folder.string(), false);
    ASSERT_TRUE(edited.Initialised);

    // The edits build on one another, so a case's labels and offsets include the changes before it
    // and the order of the cases matters.
    struct Case {
        uint64_t row;
        const char* text;
        std::vector<std::string> labels;
        std::vector<uint64_t> labelOffsets;
        // Moves by the difference in length: 19 + 5 = 24 for "apricots!!" over "apple", then 24 -
        // 6 = 18 for "kiwi" over "kiwi fruit", then 18 - 3 = 15 once "fig" is emptied.
        uint64_t noteStart;
    };
    // Heap before: Label "apple" 0, "" 5, null 5, "kiwi fruit" 6, "fig" 16; Note from 19.
    const Case cases[] = {
        {0, "apricots!!", {"apricots!!", "", "NULL", "kiwi fruit", "fig"}, {0, 10, 10, 11, 21}, 24},
        {3, "kiwi", {"apricots!!", "", "NULL", "kiwi", "fig"}, {0, 10, 10, 11, 15}, 18},
        {4, "", {"apricots!!", "", "NULL", "kiwi", ""}, {0, 10, 10, 11, 15}, 15},
    };
    for (const Case& c : cases) {
        // The arguments are column, then row, the reverse of ParseDF.
        ASSERT_TRUE(edited.ModifyValue(LabelCol, static_cast<int64_t>(c.row), c.text)) << c.text;
        // A new reader is opened for each edit while the edited table is still loaded, so the
        // change must already be in the files. The old settings still fit, because cell sizes and
        // the row count don't depend on text lengths.
        IO_Frad reader(folder.string(), true, 20);
        reader.Connect(&written);
        ASSERT_TRUE(reader.IsConnected()) << c.text;
        std::vector<uint64_t> offsets(5);
        std::vector<uint16_t> lengths(5);
        reader.GetTextInfo(offsets.data(), lengths.data(), 0, 5, LabelCol);
        EXPECT_EQ(offsets, c.labelOffsets) << c.text;
        EXPECT_EQ(reader.GetMintFileStart(4), c.noteStart) << c.text;
        for (uint64_t row = 0; row < 5; ++row) {
            EXPECT_EQ(reader.ParseDF(row, LabelCol), c.labels[row]) << c.text << " row " << row;
            EXPECT_EQ(reader.ParseDF(row, 4), (std::vector<std::string>{"n0", "n1", "NULL", "", "n4"})[row])
                << c.text << " row " << row;
            // A fixed-width column has nothing in the heap and must come through the shifts
            // unchanged.
            EXPECT_EQ(reader.ParseDF(row, CountCol), (std::vector<std::string>{"7", "NULL", "-12", "2147483647", "0"})[row]);
        }
    }
}
