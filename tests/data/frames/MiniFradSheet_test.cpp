// In-memory tables over a data sheet's dataframe files: the derived layout,
// loading with the sheet's column list, writing it back, and copies.
#include "MiniFradFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mf_test;
namespace fs = std::filesystem;

namespace {

// A configuration with more fields than the table uses, as the sheet
// registry's own has.
struct SheetConfig {
    std::string Name;
    // Base name of the two files on disk when it is filled; left empty, as in the first load test,
    // the files are found under Name instead.
    std::string FradName;
    int64_t NbCols = 0;
    int64_t NbRows = 0;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    std::vector<int32_t> ColSizes;
    std::vector<ColumnFormat> ColFormat;
    // No table member goes with this one: it is here so that a test can see WriteToConfig pass
    // over fields it doesn't own.
    std::vector<int32_t> SortDir{0};
};

// Writes the mixed table's files as base name into a new folder.
SheetConfig WriteFrame(const fs::path& folder, const std::string& base)
{
    // The local table closes its mapping on return, so the files are free for whichever load comes
    // next. EXPECT is used since a fatal assertion can't stand in a function that returns a value.
    MiniFrad files = MixedTable().GenerateCopy(base, folder.string());
    EXPECT_EQ(files.StorageMode, StorageFiles);
    SheetConfig config;
    // WriteToConfig fills in columns and row count but leaves the name alone, so the base name has
    // to be set by hand or no load would find the files.
    config.Name = base;
    files.WriteToConfig(&config);
    return config;
}

} // namespace

TEST(MiniFradSheet, SyncMetadataDerivesTheLayout)
{
    MiniFrad t;
    t.NbCols = 4;
    t.ColTypes = {TypeInt, TypeText, TypeDatetime, TypeFloat};
    // Wrong and one short on purpose: the sizes of number columns are put right (99 to 4, 1 to 8),
    // the missing fourth is added, and just the text column's 300, a limit of its own, is kept.
    t.ColSizes = {99, 300, 1};
    t.SyncMetadata();
    // A text cell takes 10 bytes, an 8-byte offset and a 2-byte length. Offsets are running sums
    // of the strides: 0, 0+4, 4+10, 14+8, and 22+4 gives the row stride of 26.
    EXPECT_EQ(t.ColStride, (std::vector<int32_t>{4, 10, 8, 4}));
    EXPECT_EQ(t.ColOffsets, (std::vector<int32_t>{0, 4, 14, 22}));
    EXPECT_EQ(t.RowStride, 26);
    EXPECT_EQ(t.ColSizes, (std::vector<int32_t>{4, 300, 8, 4}));
    EXPECT_EQ(t.ColFormat.size(), 4u);
    EXPECT_TRUE(t.ColDateTimeSpecs[2].valid);
    // The last field counts nanoseconds while the default format shows six decimals, so 6000 comes
    // out as .000006.
    EXPECT_EQ(t.ColDateTimeSpecs[2].DatetimeToString(IO_Datetimes::DateTime{2000, 1, 2, 3, 4, 5, 6000}),
              "2000-01-02 03:04:05.000006");
}

TEST(MiniFradSheet, LoadMapsTheFiles)
{
    const fs::path folder = tarvo::test::ScratchDir("sheet");
    SheetConfig config = WriteFrame(folder, "sales");
    MiniFrad t;
    t.Load(&config, folder.string(), false);
    ASSERT_TRUE(t.Initialised);
    EXPECT_EQ(t.StorageMode, StorageFiles);
    EXPECT_EQ(t.Name, "sales");
    EXPECT_EQ(Texts(t), Texts(MixedTable()));
    ASSERT_TRUE(t.ModifyValue(1, 0, "chg"));
    // Unmaps the files before they are opened a second time, so that "chg" below is read from disk
    // and not from this table's memory.
    t.Clear();
    MiniFrad again;
    again.Load(&config, folder.string(), true);
    EXPECT_EQ(Cell(again, 1, 0), "chg");
}

TEST(MiniFradSheet, FradNameNamesTheFiles)
{
    const fs::path folder = tarvo::test::ScratchDir("fradname");
    SheetConfig config = WriteFrame(folder, "frame_files");
    // From here the shown name and the file name differ; no file called "Sheet 1" exists, so the
    // load succeeds through FradName alone.
    config.Name = "Sheet 1";
    config.FradName = "frame_files";
    MiniFrad t;
    t.Load(&config, folder.string(), true);
    ASSERT_TRUE(t.Initialised);
    EXPECT_EQ(t.Name, "Sheet 1");
}

// The file name comes from a project's settings file: a table beside the
// dataframe folder (or anywhere) is not reached through it.
TEST(MiniFradSheet, FileNamesLeadingOutOfTheFolderAreRefused)
{
    const fs::path root = tarvo::test::ScratchDir("fradname_out");
    const fs::path folder = root / "Sheets_Dataframe";
    fs::create_directories(folder);
    // These files exist and fit the configuration, so the loads below can fail for no other reason
    // than the name.
    const SheetConfig outside = WriteFrame(root, "outside");
    // One name climbs with a relative path, one is absolute (joining it to a folder would replace
    // the folder), and one is the parent itself.
    for (const std::string& name : {std::string("../outside"), (root / "outside").string(), std::string("..")}) {
        for (bool readOnly : {true, false}) {
            SheetConfig config = outside;
            config.Name = "Sheet";
            config.FradName = name;
            MiniFrad t;
            // Has to stand before the load to catch its message, and is made anew for each load so
            // that the exact comparison sees a single line.
            tarvo::test::StdoutCapture out;
            t.Load(&config, folder.string(), readOnly);
            EXPECT_FALSE(t.Initialised) << name;
            EXPECT_EQ(out.Text(), "MiniFrad::Load - Sheet names dataframe files outside its folder\n") << name;
        }
    }
}

TEST(MiniFradSheet, ReadOnlyLoadsRefuseEdits)
{
    const fs::path folder = tarvo::test::ScratchDir("ro");
    SheetConfig config = WriteFrame(folder, "r");
    MiniFrad t;
    t.Load(&config, folder.string(), true);
    ASSERT_TRUE(t.Initialised);
    EXPECT_TRUE(t.ReadOnly);
    // Taken before the refused edits, so the last check also shows that none of them changed a
    // cell on its way to returning false.
    const Rows before = Texts(t);
    EXPECT_FALSE(t.AddRow({"1"}));
    EXPECT_FALSE(t.ModifyValue(0, 0, "5"));
    EXPECT_FALSE(t.DeleteRows({0}));
    EXPECT_FALSE(t.DeleteColumns({0}));
    EXPECT_FALSE(t.IncreaseRows(1));
    EXPECT_EQ(Texts(t), before);
}

TEST(MiniFradSheet, ConfigurationsThatDoNotFitTheFilesAreRefused)
{
    struct Case { const char* what; void (*spoil)(SheetConfig&); };
    // Two of these are found by size alone: the files hold 3 rows of 32 bytes, 96 in all, while a
    // fourth row asks for 128 and an 8-byte first column for 3 times 36, or 108.
    const Case cases[] = {
        {"one row too many", [](SheetConfig& c) { c.NbRows += 1; }},
        {"a column type that changes the stride", [](SheetConfig& c) { c.ColTypes[0] = TypeBigInt; }},
        {"unknown type id", [](SheetConfig& c) { c.ColTypes[2] = 77; }},
        {"fewer types than columns", [](SheetConfig& c) { c.ColTypes.pop_back(); }},
        {"column names missing", [](SheetConfig& c) { c.ColNames.pop_back(); }},
        {"files of another name", [](SheetConfig& c) { c.Name = "absent"; }},
        {"negative row count", [](SheetConfig& c) { c.NbRows = -1; }},
    };
    const fs::path folder = tarvo::test::ScratchDir("bad");
    const SheetConfig good = WriteFrame(folder, "b");
    for (const Case& c : cases) {
        // A new copy for each case keeps the faults apart; otherwise a later case could be refused
        // for an earlier one's fault.
        SheetConfig config = good;
        c.spoil(config);
        MiniFrad t;
        t.Load(&config, folder.string(), true);
        EXPECT_FALSE(t.Initialised) << c.what;
        EXPECT_EQ(t.cTile, nullptr) << c.what;
    }
    MiniFrad t;
    t.Load(&good, (folder / "missing").string(), true);
    EXPECT_FALSE(t.Initialised);
    // The cast gives the null pointer a type, which the template parameter of Load can't be
    // deduced from otherwise.
    t.Load(static_cast<const SheetConfig*>(nullptr), folder.string(), true);
    EXPECT_FALSE(t.Initialised);
}

// A reader of some columns has only their texts checked as the table opens.
// With the last note pointing far past the heap, a load naming the other
// columns reads them (a number that is no column passed over) and marks the
// note unchecked: it spans no heap bytes and no copy takes it, and the deep
// check still finds it. The whole table and a load naming the note are
// refused.
TEST(MiniFradSheet, ALoadOfChosenColumnsChecksTheirTextsAlone)
{
    const fs::path folder = tarvo::test::ScratchDir("chosen");
    const SheetConfig config = WriteFrame(folder, "c");
    {
        MiniFrad files;
        files.Load(&config, folder.string(), false);
        ASSERT_TRUE(files.Initialised);
        // Part 0 of a text cell is its offset. It now says 2^40 in a heap of a few bytes, and the
        // end of this block closes the mapping before the next load opens the files.
        MiniFradCell::Store<uint64_t>(files.GetCTilePtr(2, 3, 0), uint64_t(1) << 40);
    }
    MiniFrad whole;
    whole.Load(&config, folder.string(), true);
    EXPECT_FALSE(whole.Initialised);
    struct Case {
        std::vector<int> columns;
        bool loads;
    };
    // The second case mixes real columns with 9 and -1, which are passed over; in the third, the
    // sound column 1 doesn't make up for naming the note.
    const Case cases[] = {{{0, 1, 2}, true}, {{2, 1, 9, -1}, true}, {{1, 3}, false}, {{3}, false}};
    const Rows mixed = Texts(MixedTable());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.columns));
        MiniFrad t;
        t.LoadColumns(&config, folder.string(), c.columns);
        ASSERT_EQ(t.Initialised, c.loads);
        if (!c.loads) {
            EXPECT_EQ(t.cTile, nullptr);
            continue;
        }
        EXPECT_TRUE(t.ReadOnly);
        EXPECT_TRUE(t.TextsChecked(1));
        EXPECT_FALSE(t.TextsChecked(3));
        // An empty span keeps code that walks a column's heap range from following the bad offset.
        EXPECT_EQ(t.GetCMintRange(3), (std::pair<uint64_t, uint64_t>{0, 0}));
        EXPECT_FALSE(t.Validate(true));
        // Neither ascending nor complete: the copy must take columns in the order asked for, and
        // this one works as it leaves out column 3.
        const int chosen[] = {1, 2, 0};
        const MiniFrad copy = t.GenerateFromCols(chosen, 3, "copy", "");
        ASSERT_TRUE(copy.Initialised);
        Rows expected;
        for (const auto& row : mixed)
            expected.push_back({row[1], row[2], row[0]});
        EXPECT_EQ(Texts(copy), expected);
        const int withNote[] = {1, 3};
        EXPECT_FALSE(t.GenerateFromCols(withNote, 2, "copy", "").Initialised);
        MiniFrad moved = std::move(t);
        EXPECT_FALSE(moved.TextsChecked(3)) << "the mark moves with the table";
        // Clearing drops the mark together with the columns, so a table used again doesn't carry
        // it over to a new column 3.
        moved.Clear();
        EXPECT_TRUE(moved.TextsChecked(3));
    }
}

TEST(MiniFradSheet, CellBytesThatLookLikeByteOrderMarksAreData)
{
    const fs::path folder = tarvo::test::ScratchDir("bom");
    MiniFrad t;
    ASSERT_TRUE(t.New("m", folder.string()));
    // Two rows of one 4-byte column make the 8 bytes of cell area that the copy below fills
    // exactly.
    t.Set(2, {"n"}, {TypeInt}, {});
    // Both integers start with bytes that a reader of text files would take for a mark and skip,
    // which would shift or shorten the cells.
    const unsigned char cells[] = {0xEF, 0xBB, 0xBF, 0x01, 0xFF, 0xFE, 0, 0};
    std::memcpy(t.cTile, cells, 8);
    SheetConfig config;
    config.Name = "m";
    t.WriteToConfig(&config);
    t.Clear();
    MiniFrad back;
    back.Load(&config, folder.string(), true);
    ASSERT_TRUE(back.Initialised);
    EXPECT_EQ(std::memcmp(back.cTile, cells, 8), 0);
}

TEST(MiniFradSheet, WriteToConfigLeavesOtherFields)
{
    SheetConfig config;
    config.SortDir = {3, -1};
    config.Name = "keep";
    MixedTable().WriteToConfig(&config);
    EXPECT_EQ(config.SortDir, (std::vector<int32_t>{3, -1}));
    EXPECT_EQ(config.Name, "keep");
    EXPECT_EQ(config.NbCols, 4);
    EXPECT_EQ(config.ColNames, MixedTable().ColNames);
}

TEST(MiniFradSheet, GenerateCopy)
{
    const MiniFrad source = MixedTable();
    const fs::path folder = tarvo::test::ScratchDir("copy");
    MiniFrad files = source.GenerateCopy("c", folder.string());
    EXPECT_EQ(files.StorageMode, StorageFiles);
    EXPECT_EQ(tarvo::test::ReadFile(folder / "c.cTile"), std::string(source.cTile, source.cTileSize));
    EXPECT_EQ(tarvo::test::ReadFile(folder / "c.cMint"), std::string(source.cMint, source.cMintSize));
    // Files can't be made in a folder that doesn't exist, so the copy falls back to memory and
    // reports it through StorageMode instead of failing.
    MiniFrad memory = source.GenerateCopy("m", (folder / "nowhere").string());
    EXPECT_EQ(memory.StorageMode, StorageMemory);
    EXPECT_EQ(Texts(memory), Texts(source));
    // Shows that the copy owns its bytes: "alpha" becomes "z" here and stays as it was in the
    // source.
    ASSERT_TRUE(memory.ModifyValue(1, 0, "z"));
    EXPECT_EQ(Cell(source, 1, 0), "alpha");
}

// Another tool writes a dataframe without texts with an empty heap file: it
// opens, read-only and for editing.
TEST(MiniFradSheet, EmptyHeapFileOpens)
{
    const fs::path folder = tarvo::test::ScratchDir("emptyheap");
    MiniFrad numbers = MiniFrad::GenMiniFrad("n", {TypeInt, TypeBigFloat}, {{"1", "0.5"}, {"2", "-3"}}, {"a", "b"});
    MiniFrad files = numbers.GenerateCopy("Nums", folder.string());
    SheetConfig config;
    config.Name = "Nums";
    files.WriteToConfig(&config);
    files.Clear();
    // Needs the Clear above, as some platforms refuse to resize a mapped file. A file of zero
    // bytes can't be mapped at all, so the load has to treat this heap as a case of its own.
    fs::resize_file(folder / "Nums.cMint", 0);
    for (bool readOnly : {true, false}) {
        MiniFrad t;
        t.Load(&config, folder.string(), readOnly);
        ASSERT_TRUE(t.Initialised) << readOnly;
        EXPECT_EQ(t.cMintSize, 0u);
        EXPECT_EQ(Texts(t), (Rows{{"1", "0.5"}, {"2", "-3"}}));
    }
}
