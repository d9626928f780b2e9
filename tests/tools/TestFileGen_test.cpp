// Random test tables: deterministic files, calibration rows, empty and null
// tables, column layout, unique temporary names, and paths kept in the project.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "tools/TestFileGen.h"

using namespace sheets_test;
namespace fs = std::filesystem;
using tarvo::test::ReadFile;

namespace {

// Has the generator write random tables and checks the resulting files byte by byte. Make fills a
// configuration and calls Blocks::GenerateFRADFiles, Bytes loads one of the files, and At and Text
// decode single cells at offsets the tests work out from the column layout. Cell values lie in
// .cTile and the characters of the texts in .cMint, so a text can be read only with both files in
// hand. Later tests enter through MakeRandomFRAD and MakeRandomDF instead, and look at the
// temporary folder, the project's sheet list and the tabs of the panes.
constexpr const char* Exts[] = {".cTile", ".cSort", ".cFilt", ".cMint"};

// The offsets in these tests rest on one layout: .cTile holds the columns one after the other
// without padding, each as a block of rows * width bytes. A TEXT column takes 10 bytes a row,
// first rows * 8 bytes of offsets into .cMint, then rows * 2 bytes of lengths.
class TestFileGenTest : public SheetRegistryTest {
protected:
    // Writes a table named `name` into the project's dataframe folder.
    Blocks::DataSConfig Make(const std::string& name, uint64_t rows, float nulls, std::vector<int32_t> types,
                             uint32_t seed, uint16_t maxText = 30, uint16_t meanWord = 5)
    {
        Blocks::DataSConfig config;
        config.Name = name;
        // The path is relative to the project folder; Bytes finds the same files again below
        // sheets->ProjectPath().
        config.Path = "Sheets_Dataframe/" + name + ".cTile";
        tarvo::test::StdoutCapture quiet;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a function that returns a configuration. After a failure the caller
        // therefore still runs on.
        EXPECT_TRUE(Blocks::GenerateFRADFiles(&config, rows, nulls, types, seed, maxText, meanWord));
        return config;
    }
    std::string Bytes(const std::string& name, const char* ext)
    {
        return ReadFile(sheets->ProjectPath() / "Sheets_Dataframe" / (name + ext));
    }
    template <class T>
    T At(const std::string& bytes, uint64_t offset)
    {
        // Copied instead of read through a cast pointer, since a cell may lie at an unaligned
        // address: a 64-bit block behind 25 four-byte cells starts at byte 100. Nothing checks the
        // range, so offset + sizeof(T) must not exceed the size of the file.
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    // The text of row r of the TEXT column starting at `block` in ".cTile".
    std::string Text(const std::string& tile, const std::string& mint, uint64_t block, uint64_t rows, uint64_t r)
    {
        // With block 0 and 2000 rows, row 3 has its offset at byte 24 and its length at byte 16000
        // + 6.
        const uint64_t offset = At<uint64_t>(tile, block + r * 8);
        const uint16_t length = At<uint16_t>(tile, block + rows * 8 + r * 2);
        // An offset past the end of .cMint makes substr throw std::out_of_range, while a length
        // that runs past the end is cut short without notice.
        return mint.substr(offset, length);
    }
};

TEST_F(TestFileGenTest, SameSeedWritesIdenticalFilesAndAnotherSeedDiffers)
{
    // Two TEXT columns, so that the offsets of more than one text block have to repeat as well.
    const std::vector<int32_t> types{2, 3, 4, 5, 6, 6};
    Make("A", 700, 0.2f, types, 42);
    Make("B", 700, 0.2f, types, 42);
    Make("C", 700, 0.2f, types, 43);
    for (const char* ext : Exts) {
        SCOPED_TRACE(ext);
        // Two empty files would compare equal too, so the comparison below needs this check to
        // mean anything.
        EXPECT_FALSE(Bytes("A", ext).empty());
        EXPECT_EQ(Bytes("A", ext), Bytes("B", ext));
    }
    EXPECT_NE(Bytes("A", ".cTile"), Bytes("C", ".cTile"));
    // 44 bytes a row, 30800 in all. The size does not depend on the seed or on how long the texts
    // are, because their characters go to .cMint.
    EXPECT_EQ(Bytes("A", ".cTile").size(), 700u * (4 + 8 + 4 + 8 + 10 + 10));
    // .cSort takes four bytes a row, here 2800, and all of them are zero in a fresh table.
    EXPECT_EQ(Bytes("A", ".cSort"), std::string(700 * 4, '\0'));
    EXPECT_EQ(Bytes("A", ".cFilt"), std::string(1, '\0'));
}

TEST_F(TestFileGenTest, ConfigurationDescribesTheColumns)
{
    // 27 columns is the smallest count that takes the names past Z, to AA at index 26.
    std::vector<int32_t> types(27, 2);
    types[1] = 6;
    types[2] = 7; // IMAGE: reserved, left zero
    types[3] = 5;
    // 65535 is the largest maxText its 16-bit type can hold; the column size expected below is one
    // more, 65536, which no longer fits in 16 bits.
    const Blocks::DataSConfig config = Make("Cols", 50, 0.0f, types, 7, 65535);
    EXPECT_EQ(config.NbRows, 50u);
    EXPECT_EQ(config.NbCols, 27u);
    EXPECT_EQ(config.ColTypes, types);
    ASSERT_EQ(config.ColNames.size(), 27u);
    EXPECT_EQ(config.ColNames[0], "Column A");
    EXPECT_EQ(config.ColNames[26], "Column AA");
    EXPECT_EQ(config.ColSizes[0], 4);
    EXPECT_EQ(config.ColSizes[1], 65536);
    EXPECT_EQ(config.ColSizes[2], column_types_lookup[7].Width);
    EXPECT_EQ(config.ColSizes[3], 8);
    EXPECT_EQ(config.ColumnWidths.size(), 27u);
    const std::string tile = Bytes("Cols", ".cTile");
    // The image column follows a four-byte column and a TEXT column, so it begins at 50 * 14 = 700
    // and its 500 bytes must all be zero.
    const uint64_t imageBlock = 50 * (4 + 10);
    EXPECT_EQ(tile.substr(imageBlock, 50 * 10), std::string(500, '\0'));

    IO_Frad reader((sheets->ProjectPath() / "Sheets_Dataframe").string(), true, 20);
    tarvo::test::StdoutCapture quiet;
    // The reader is given the configuration just filled by the generator, so connecting shows that
    // configuration and files agree; what it printed is shown if it does not.
    reader.Connect(&config);
    EXPECT_TRUE(reader.IsConnected()) << quiet.Text();
}

TEST_F(TestFileGenTest, EmptyTablesWriteOneByteFiles)
{
    struct Case {
        const char* name;
        uint32_t seed;
        std::vector<int32_t> types;
    };
    // The calibration seed treats the last row specially, so it gets a case of its own with no
    // last row to change.
    for (const Case& c : {Case{"NoRows", 5, {2, 6, 5}}, Case{"NoRowsCal", Blocks::CalibrationSeed, {2, 6}},
                          Case{"NoCols", 5, {}}}) {
        SCOPED_TRACE(c.name);
        // Just one dimension is zero in each case: the table without columns still asks for 10
        // rows.
        const uint64_t rows = c.types.empty() ? 10 : 0;
        const Blocks::DataSConfig config = Make(c.name, rows, 0.0f, c.types, c.seed);
        EXPECT_EQ(config.NbCols, c.types.size());
        EXPECT_EQ(Bytes(c.name, ".cTile"), std::string(1, '\0'));
        EXPECT_EQ(Bytes(c.name, ".cMint"), std::string(1, '\0'));
        EXPECT_EQ(Bytes(c.name, ".cFilt"), std::string(1, '\0'));
        // .cSort is sized by rows, not by columns, so the single byte is expected only where there
        // are no rows.
        if (rows == 0)
            EXPECT_EQ(Bytes(c.name, ".cSort"), std::string(1, '\0'));
    }
}

TEST_F(TestFileGenTest, NullShareDecidesNullCells)
{
    const uint64_t rows = 300;
    Make("AllNull", rows, 1.0f, {2, 3, 4, 5, 6}, 9);
    Make("NoNull", rows, 0.0f, {2, 3, 4, 5, 6}, 9);
    const std::string all = Bytes("AllNull", ".cTile"), none = Bytes("NoNull", ".cTile");
    const std::string allMint = Bytes("AllNull", ".cMint");
    // A null text is not an empty one: it has length 1 and owns one zero byte in .cMint, so 300
    // null rows give 300 zero bytes.
    EXPECT_EQ(allMint, std::string(rows, '\0'));
    // The four numeric columns take 24 bytes a row, so the TEXT block starts at 7200 and its
    // lengths at 7200 + 2400 = 9600.
    const uint64_t text = rows * (4 + 8 + 4 + 8);
    for (uint64_t r = 0; r < rows; ++r) {
        EXPECT_EQ(At<int32_t>(all, r * 4), _null_value_int);
        EXPECT_EQ(At<int64_t>(all, rows * 4 + r * 8), _null_value_bigint);
        // Floating-point nulls are compared as bit patterns. As numbers the comparison would fail
        // for any pattern that is a NaN, since a NaN is not equal to itself.
        EXPECT_EQ(At<uint32_t>(all, rows * 12 + r * 4), _null_value_float_bits);
        EXPECT_EQ(At<uint64_t>(all, rows * 16 + r * 8), _null_value_bigfloat_bits);
        EXPECT_EQ(At<uint16_t>(all, text + rows * 8 + r * 2), 1);

        const int32_t i = At<int32_t>(none, r * 4);
        // The integer range includes both ends, while the floating-point ranges below leave out
        // the upper one.
        EXPECT_TRUE(i >= -100000 && i <= 100000) << i;
        const float f = At<float>(none, rows * 12 + r * 4);
        EXPECT_TRUE(f >= -100000.0f && f < 100000.0f) << f;
        const double d = At<double>(none, rows * 16 + r * 8);
        EXPECT_TRUE(d >= -100000.0 && d < 100000.0) << d;
    }
}

TEST_F(TestFileGenTest, TextsAreBoundedWordsOfTheCharacterSet)
{
    const uint64_t rows = 2000;
    const uint16_t maxText = 20;
    Make("Words", rows, 0.0f, {6}, 11, maxText, 4);
    const std::string tile = Bytes("Words", ".cTile"), mint = Bytes("Words", ".cMint");
    // expectOffset is the sum of the lengths so far, which is where the next text has to begin.
    uint64_t expectOffset = 0, blanks = 0, empties = 0;
    for (uint64_t r = 0; r < rows; ++r) {
        EXPECT_EQ(At<uint64_t>(tile, r * 8), expectOffset); // texts lie one after the other
        const std::string text = Text(tile, mint, 0, rows, r);
        expectOffset += text.size();
        EXPECT_LE(text.size(), maxText);
        empties += text.empty();
        for (char ch : text) {
            // && binds before ||, so this accepts the printable ASCII characters and the blank. A
            // byte of 0x80 or more fails whether char is signed or not. ASSERT ends the test at
            // the first bad character instead of reporting thousands.
            ASSERT_TRUE(ch > 0x20 && ch < 0x7F || ch == ' ') << int(ch);
            blanks += ch == ' ';
        }
    }
    // Together with the offset check in the loop this leaves no gap between texts and no spare
    // byte at the end of .cMint.
    EXPECT_EQ(expectOffset, mint.size());
    EXPECT_GT(blanks, rows / 2); // several words per text
    EXPECT_LT(empties, rows / 2);
}

TEST_F(TestFileGenTest, CalibrationSeedRepeatsTheFirstThousandRows)
{
    // 2500 rows hold two full repeats and a part of a third; 800 rows end before any repetition
    // starts.
    for (uint64_t rows : {2500u, 800u}) {
        SCOPED_TRACE(rows);
        const std::string name = "Cal" + std::to_string(rows);
        Make(name, rows, 0.0f, {2, 2, 6, 4}, Blocks::CalibrationSeed, 100, 10);
        const std::string tile = Bytes(name, ".cTile"), mint = Bytes(name, ".cMint");
        // Columns of one type hold the same data.
        EXPECT_EQ(tile.substr(0, rows * 4), tile.substr(rows * 4, rows * 4));
        // Two four-byte columns come before the texts and 10 bytes a row of text before the
        // floats: for 2500 rows the blocks start at 20000 and 45000.
        const uint64_t textBlock = rows * 8, floatBlock = rows * 18;
        int32_t largest = 0;
        float largestFloat = 0.0f;
        // Stops before the last row, which is the changed one: it would raise both maxima and
        // break the repetition.
        for (uint64_t r = 0; r + 1 < rows; ++r) {
            const int32_t value = At<int32_t>(tile, r * 4);
            largest = std::max(largest, value);
            largestFloat = std::max(largestFloat, At<float>(tile, floatBlock + r * 4));
            // Each row is compared with the one 1000 above it, so row 2400 is tied to 1400 and,
            // through that, to 400.
            if (r >= 1000) {
                ASSERT_EQ(value, At<int32_t>(tile, (r - 1000) * 4)) << r;
                ASSERT_EQ(Text(tile, mint, textBlock, rows, r), Text(tile, mint, textBlock, rows, r - 1000)) << r;
            }
        }
        // The last row differs: a single largest value, a text one step up.
        EXPECT_EQ(At<int32_t>(tile, (rows - 1) * 4), largest + 1);
        EXPECT_EQ(At<float>(tile, floatBlock + (rows - 1) * 4), largestFloat + 1.0f);
        const std::string last = Text(tile, mint, textBlock, rows, rows - 1);
        // The comparison counts as 0 or 1. For 2500 rows the model is row 1499; for 800 it is the
        // last row itself, a placeholder that the branch below replaces.
        std::string expected = Text(tile, mint, textBlock, rows, rows - 1 - 1000 * (rows > 1000));
        if (rows <= 1000) {
            // Without repetition the last row is drawn as in a longer table, then changed.
            Make("Cal1000", 1000, 0.0f, {2, 2, 6, 4}, Blocks::CalibrationSeed, 100, 10);
            const std::string longer = Bytes("Cal1000", ".cTile");
            expected = Text(longer, Bytes("Cal1000", ".cMint"), 1000 * 8, 1000, rows - 1);
            EXPECT_EQ(tile.substr(0, (rows - 1) * 4), longer.substr(0, (rows - 1) * 4));
        }
        // An empty text stays as it is: it has no first character to step up, and writing to its
        // terminator would be undefined.
        if (!expected.empty())
            ++expected[0];
        EXPECT_EQ(last, expected);
    }
}

TEST_F(TestFileGenTest, CalibrationTablesGetUniqueNamesAndReadableReaders)
{
    tarvo::test::StdoutCapture quiet;
    // Both tables use the same seed and row count, so their files can be told apart only if each
    // call picks a new name. Both readers stay alive while the folder is counted.
    std::unique_ptr<IO_Frad> first = Blocks::MakeRandomFRAD(5000, 0.0f, {2}, Blocks::CalibrationSeed, 100, 10);
    std::unique_ptr<IO_Frad> second = Blocks::MakeRandomFRAD(5000, 0.0f, {6}, Blocks::CalibrationSeed, 100, 10);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsConnected());
    EXPECT_TRUE(second->IsConnected());
    EXPECT_EQ(first->NbRows, 5000u);
    std::set<std::string> tiles;
    for (const auto& entry : fs::directory_iterator(hub->ProjectTempFolder))
        if (entry.path().extension() == ".cTile") {
            tiles.insert(entry.path().filename().string());
            EXPECT_EQ(entry.path().filename().string().rfind("tmp_", 0), 0u);
        }
    // A second table written over the first would leave a single .cTile. The folder is counted as
    // a whole, so the test relies on it holding no such file beforehand.
    EXPECT_EQ(tiles.size(), 2u);
}

TEST_F(TestFileGenTest, PathsOutsideTheProjectAreRefused)
{
    const fs::path outside = root / "outside";
    struct Case {
        std::string name, path;
    };
    // The cases climb out with a relative path, name an absolute one, climb through the name,
    // leave the name empty, and hide the climb behind a folder that does exist.
    for (const Case& c : {Case{"x", "../outside/x.cTile"}, Case{"x", (outside / "x.cTile").string()},
                          Case{"../outside/x", "Sheets_Dataframe/x.cTile"}, Case{"", "Sheets_Dataframe/.cTile"},
                          Case{"x", "Sheets_Dataframe/../../outside/x.cTile"}}) {
        SCOPED_TRACE(c.name + " " + c.path);
        Blocks::DataSConfig config;
        config.Name = c.name;
        config.Path = c.path;
        tarvo::test::StdoutCapture out;
        // Rows, types and lengths are valid, so the name or the path is the only ground for
        // refusal; the message checked next tells a refusal from another failure.
        EXPECT_FALSE(Blocks::GenerateFRADFiles(&config, 10, 0.0f, {2}, 1, 10, 3));
        EXPECT_NE(out.Text().find("GenerateFRADFiles - Refused"), std::string::npos);
    }
    // The test does not create this folder, so finding it would mean that the generator had made
    // it before refusing.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(root / "x.cTile"));
}

TEST_F(TestFileGenTest, RandomDataSheetJoinsTheProject)
{
    tarvo::test::StdoutCapture quiet;
    const size_t before = sheets->DataSheets.size();
    Blocks::MakeRandomDF(100, 0.1f, {2, 6}, 3, 12, 4);
    // ASSERT, because back() on an empty list would be undefined.
    ASSERT_EQ(sheets->DataSheets.size(), before + 1);
    const Blocks::DataSConfig* config = sheets->DataSheets.back();
    EXPECT_EQ(config->NbRows, 100u);
    EXPECT_EQ(config->NbCols, 2u);
    int skips = 0;
    // rfind with position 0 can match only at the start, so this counts the events that begin with
    // the prefix.
    for (const std::string& e : events)
        skips += e.rfind("Message SKIP", 0) == 0;
    EXPECT_EQ(skips, 2);
}

TEST_F(TestFileGenTest, RandomDataSheetOpensInTheActivePane)
{
    tarvo::test::StdoutCapture quiet;
    // Both panes are tried in turn, so that a sheet which ignored the setting and went to a fixed
    // pane would fail in one round.
    for (int pane : {1, 0}) {
        SCOPED_TRACE(pane);
        // Set before the sheet is made, since the pane is chosen during that call.
        AppCore::ADIO->SavedSettings.SelectedSheet = pane;
        Blocks::MakeRandomDF(10, 0.0f, {2}, 5, 12, 4);
        const std::string name = sheets->DataSheets.back()->Name;
        const std::vector<std::string>& tabs = Tabs().SetNames(pane);
        EXPECT_NE(std::find(tabs.begin(), tabs.end(), name), tabs.end()) << name;
        const std::vector<std::string>& other = Tabs().SetNames(1 - pane);
        // In the second round the other pane already shows the sheet of the first, so this also
        // requires the two sheets to have different names.
        EXPECT_EQ(std::find(other.begin(), other.end(), name), other.end()) << name;
    }
}

} // namespace
