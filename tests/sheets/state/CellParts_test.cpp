// The active cell's texts, its text format letters and the record's writes.
#include "sheets/state/CellParts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace {

// The byte sits between the parts of a cell string, which come in the order value, formula, text
// format letters, number format code, display text. It is a std::string and not a char because the
// tests write "12" + kCellPartsSep: with a char, that would move the literal's pointer instead of
// joining texts.
const std::string kCellPartsSep(1, 0x13);

// The record keeps a bare pointer to the tile store, so the member order matters: members are
// destroyed in reverse, which ends state before the tiles it points to. The folder comes first
// because SetUp builds the store from its path.
class CellPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = std::make_unique<Blocks::TileCache>(folder.string());
        // Tiles hold 40 columns by 200 rows. A failed ASSERT here makes gtest skip the test body,
        // so no test runs on a store that is not connected.
        ASSERT_TRUE(tiles->Connect("Sheet1", 40, 200));
        state.Store = tiles.get();
        // These texts are reached through free functions and belong to no record, so they outlive
        // a single test. Without the clearing, a value left by one test would turn up in the
        // string the next one builds. The parsed format and the dirty flag are not reset here; a
        // test that depends on them sets them itself.
        for (std::string* text : {&Blocks::ActiveValue(), &Blocks::ActiveFormula(), &Blocks::ActiveFormat(),
                                  &Blocks::ActiveFormatFormula(), &Blocks::ActiveDisplayValue()})
            text->clear();
    }
    std::filesystem::path folder = tarvo::test::ScratchDir("cell_parts");
    std::unique_ptr<Blocks::TileCache> tiles;
    Blocks::SheetStateDataWS state{"Work", "Sheet1", 0};
};

} // namespace

TEST_F(CellPartsTest, TheCellStringDropsTrailingEmptyPartsOnly)
{
    // An active cell is {column, row} with columns counted from 0 and rows from 1, so this is A1.
    state.ActiveCell = {0, 1};
    Blocks::ActiveValue() = "12";
    Blocks::ActiveFormat() = "B";
    // The empty formula keeps its separator, which holds "B" in the third place. The two empty
    // parts behind the format leave no trace.
    EXPECT_EQ(Blocks::BuildCellTileValue(state), "12" + kCellPartsSep + kCellPartsSep + "B");
    Blocks::ActiveValue().clear();
    Blocks::ActiveFormat().clear();
    Blocks::ActiveFormula() = "A1+1";
    // A single leading separator stands for the empty value. Without it the formula would read
    // back as the value.
    EXPECT_EQ(Blocks::BuildCellTileValue(state), kCellPartsSep + "A1+1");
    Blocks::ActiveFormula().clear();
    EXPECT_EQ(Blocks::BuildCellTileValue(state), "");
    // Without an active cell nothing is built and nothing written.
    Blocks::ActiveValue() = "x";
    // A negative pair means that no cell is active. The value "x" is set beforehand so that an
    // empty result comes from the missing cell and not from empty texts.
    state.ActiveCell = {-1, -1};
    EXPECT_EQ(Blocks::BuildCellTileValue(state), "");
    Blocks::WriteToTileMemory(state);
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "");
    state.ActiveCell = {1, 3};
    Blocks::WriteToTileMemory(state);
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 2), "x") << "row 3 is the store's row 2";
    // The write changes the store but not the record's loaded window of cells, so it also has to
    // mark the window for reloading.
    EXPECT_TRUE(state.TilesDirty);
}

TEST_F(CellPartsTest, CellPartsSplitAtTheSeparator)
{
    // A negative column gives five empty parts instead of reaching into the store.
    const auto none = state.ReadCellParts(-1, 5);
    for (const std::string& part : none)
        EXPECT_TRUE(part.empty());
    // Seven parts for five places, to show what happens to the surplus.
    tiles->SetCell("Sheet1", 2, 4, "a" + kCellPartsSep + "b" + kCellPartsSep + "c" + kCellPartsSep + "d" + kCellPartsSep + "e" + kCellPartsSep + "f" + kCellPartsSep + "g");
    const auto parts = state.ReadCellParts(2, 4);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[3], "d");
    // The separators between the joined parts are lost as well. CellParser::ParseCell treats such
    // a string differently and drops whatever follows the fifth part, so the two splitters are not
    // interchangeable here.
    EXPECT_EQ(parts[4], "efg") << "later parts join the last one";
    // The row is negative, so nothing is written. Looking at row 0 afterwards shows that the row
    // was not clamped into the grid either.
    state.WriteTileCell(3, -1, "never");
    EXPECT_EQ(tiles->GetCell("Sheet1", 3, 0), "");
}

TEST_F(CellPartsTest, TextFormatLettersReadAndWriteBack)
{
    struct Case {
        const char* letters;
        const char* written;
        float alignH, alignV;
        uint32_t text, cell;
        int merge;
        std::array<int32_t, 2> numbers;
    } cases[] = {
        {"BH2V0O00FF00CFFFF00", "BH2V0O00FF00CFFFF00", 0.5f, 0.0f, 0x00FF00, 0xFFFF00, -1, {0, 0}},
        {"", "O000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"H1", "O000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"V1H3", "H3O000000CFFFFFF", 1.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"BM0|3|2", "M0|3|2BO000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, 0, {3, 2}},
        {"M7|1|1I", "IO000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"Hx", "O000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        // Numbers too long for any block size saturate instead of wrapping.
        {"M0|99999999999999999999|3B", "M0|2147483647|3BO000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, 0,
         {INT32_MAX, 3}},
        {"M1234567890123456789012|1|1I", "IO000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        // A colour field without six hexadecimal digits is dropped whole:
        // its characters are no letters, and nothing else is written back.
        {"C00000BOF0", "O000000C00000B", 0.0f, 0.5f, 0x000000, 0x00000B, -1, {0, 0}},
        {"OF0", "O000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"O12XB45BI", "BIO000000CFFFFFF", 0.0f, 0.5f, 0x000000, 0xFFFFFF, -1, {0, 0}},
        {"C00FF00C12", "O000000C00FF00", 0.0f, 0.5f, 0x000000, 0x00FF00, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        const Blocks::TFormat format = Blocks::ParseTFormat(c.letters);
        // Exact comparison of floats is fine here, since 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(format.AlignH, c.alignH) << c.letters;
        EXPECT_EQ(format.AlignV, c.alignV) << c.letters;
        EXPECT_EQ(format.TextColour, c.text) << c.letters;
        EXPECT_EQ(format.CellColour, c.cell) << c.letters;
        EXPECT_EQ(format.MergeKind, c.merge) << c.letters;
        EXPECT_EQ(format.MergeNumbers, c.numbers) << c.letters;
        EXPECT_EQ(Blocks::TFormatLetters(format), c.written) << c.letters;
        // What is written reads back as the same format.
        EXPECT_EQ(Blocks::TFormatLetters(Blocks::ParseTFormat(c.written)), c.written) << c.letters;
    }
    // The B inside a colour field is no letter, written or read back.
    EXPECT_EQ(Blocks::ParseTFormat("C00000BOF0").Bold, 0);
    // The second parse reads "O000000C00000B", whose final B is the sixth digit of the cell
    // colour. A parser that looked for letters without stepping over the colour digits would turn
    // the cell bold on the second read.
    EXPECT_EQ(Blocks::ParseTFormat(Blocks::TFormatLetters(Blocks::ParseTFormat("C00000BOF0"))).Bold, 0);
}

TEST_F(CellPartsTest, LoadingTheActiveCellAndWritingItsFormatBack)
{
    // A full cell with an empty formula: the value 12, bold with a green text colour, the code
    // "0.0" and the display text "12.0".
    tiles->SetCell("Sheet1", 0, 0, "12" + kCellPartsSep + kCellPartsSep + "BO00ff00" + kCellPartsSep + "0.0" + kCellPartsSep + "12.0");
    state.ActiveCell = {0, 1};
    state.PaneSlot = 1;
    // Cleared first, so that the 1 expected below can only come from the load.
    Blocks::ActiveCellDirty() = 0;
    // Loading works on the active cell: its stored parts go into the active texts, and the format
    // part is also parsed into the active format.
    Blocks::TStringToTFormat(state);
    EXPECT_EQ(Blocks::ActiveValue(), "12");
    EXPECT_EQ(Blocks::ActiveFormat(), "BO00ff00") << "the part text as stored";
    EXPECT_EQ(Blocks::ActiveDisplayValue(), "12.0");
    EXPECT_EQ(Blocks::ActiveTFormat().Bold, 1);
    EXPECT_EQ(Blocks::ActiveTFormat().TextColour, 0x00FF00u);
    EXPECT_EQ(Blocks::ActiveCellDirty(), 1);
    // The edit is made on the parsed format alone; the store sees it once TFormatToTString turns
    // the fields back into letters.
    Blocks::ActiveTFormat().Italic = 1;
    Blocks::TFormatToTString(state);
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0),
              "12" + kCellPartsSep + kCellPartsSep + "BIO00ff00CFFFFFF" + kCellPartsSep + "0.0" + kCellPartsSep + "12.0");
}

TEST_F(CellPartsTest, ADamagedMergeMarkInATileFileSaturatesWhenTheCellBecomesActive)
{
    // A tile from elsewhere: cell A1 holds a merge mark whose numbers do not
    // fit any integer, B1 a mark whose kind does not.
    tarvo::test::WriteFile(folder / "Sheet1_0_0.tile", "v" + kCellPartsSep + kCellPartsSep +
                                                            "M0|123456789012345678901|40" + "\x14" + "w" +
                                                            kCellPartsSep + kCellPartsSep + "M98765432109876543210B");
    // The tile file was put in place before anything read a cell, so this load is the first to see
    // it. In the file, byte 0x14 ends a cell and 0x13 ends a part, which makes "w" the value of
    // column 1 in the same row.
    state.ActiveCell = {0, 1};
    Blocks::TStringToTFormat(state);
    EXPECT_EQ(Blocks::ActiveTFormat().MergeKind, 0);
    // The limit applies to each number on its own: the first stops at 2147483647 and the 40 next
    // to it is kept.
    EXPECT_EQ(Blocks::ActiveTFormat().MergeNumbers, (std::array<int32_t, 2>{INT32_MAX, 40}));
    state.ActiveCell = {1, 1};
    Blocks::TStringToTFormat(state);
    // An unusable kind counts as no merge, but its digits are still consumed, so the B after them
    // is found.
    EXPECT_EQ(Blocks::ActiveTFormat().MergeKind, -1);
    EXPECT_EQ(Blocks::ActiveTFormat().Bold, 1);
    // The store collects its merges from the same marks. An entry is column, row counted from 0,
    // width and height; B1 adds none because its kind is invalid.
    EXPECT_EQ(tiles->GetMergeList("Sheet1"), (std::vector<std::array<int64_t, 4>>{{0, 0, INT32_MAX, 40}}));
}

TEST_F(CellPartsTest, FormatCopiesKeepValuesAndFormulas)
{
    // The display text "old" does not match the value on purpose: it must be replaced by one
    // worked out from the value and the new code.
    tiles->SetCell("Sheet1", 0, 0, "1234.5" + kCellPartsSep + "A2*2" + kCellPartsSep + kCellPartsSep + kCellPartsSep + "old");
    tiles->SetCell("Sheet1", 1, 0, "7" + kCellPartsSep + kCellPartsSep + "B" + kCellPartsSep + "0.00" + kCellPartsSep + "7.00");
    // The source is a list of rows, here one row of two cells, laid over columns 0 to 1 of row 1.
    // The "x" is the source's own value and must not arrive in the target.
    state.WriteTileRectFormats({{"x" + kCellPartsSep + kCellPartsSep + "I" + kCellPartsSep + "#,##0.00", ""}}, {0, 1, 1, 1});
    // Value and formula stay, format and code come from the source, and the display text is made
    // anew: 1234.5 under "#,##0.00" gives "1,234.50".
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "1234.5" + kCellPartsSep + "A2*2" + kCellPartsSep + "I" + kCellPartsSep + "#,##0.00" + kCellPartsSep +
                                                  "1,234.50");
    // Format, code and display text all become empty, and as trailing empty parts they vanish
    // together with their separators.
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 0), "7") << "a copied cell without format clears it";
}
