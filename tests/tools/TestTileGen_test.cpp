// Tile test data: 25 saved tiles of known cells with the corner block, and the
// grid file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "formula/parse/Coordinate.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "sheets/tiles/TileCache.h"
#include "tools/TestFileGen.h"

using namespace sheets_test;
namespace fs = std::filesystem;

namespace {

// Cell positions are read by the formula library, as the program installs it.
class TileTestData : public SheetRegistryTest {
protected:
    // The base fixture is set up first and the reader replaced afterwards; TearDown undoes the two
    // in reverse order.
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        // ReadReference belongs to the class, not to an object, so a replacement left in place
        // would reach the tests that run later in the same process.
        saved = Blocks::WorkSConfig::ReadReference;
        Blocks::WorkSConfig::ReadReference = [](const std::string& text) -> std::optional<std::array<int64_t, 4>> {
            Blocks::Coordinate reference;
            reference.Set(text);
            if (!reference.IsCoord())
                return std::nullopt;
            // A single cell is given as a range whose two ends are equal, column before row: AO201
            // becomes {40, 200, 40, 200}.
            return std::array<int64_t, 4>{reference.col0, reference.row0, reference.col0, reference.row0};
        };
    }
    void TearDown() override
    {
        Blocks::WorkSConfig::ReadReference = saved;
        SheetRegistryTest::TearDown();
    }
    decltype(Blocks::WorkSConfig::ReadReference) saved;
};

TEST_F(TileTestData, SavesTwentyFiveTilesOfKnownCells)
{
    {
        tarvo::test::DebugTraceCapture traces;
        Blocks::Generate_Tile_Tests("Grid");
        EXPECT_NE(traces.Text().find("Grid size: 40 cols, 200 rows\n"), std::string::npos) << traces.Text();
    }

    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(sheets->ProjectPath() / "Sheets_Work"))
        if (entry.path().extension() == ".tile")
            files.insert(entry.path().stem().string());
    std::set<std::string> expected;
    for (int tc = 0; tc < 5; ++tc)
        for (int tr = 0; tr < 5; ++tr)
            expected.insert("Grid_" + std::to_string(tc) + "_" + std::to_string(tr));
    // Comparing whole sets catches a missing tile and a surplus one alike.
    EXPECT_EQ(files, expected);

    // The tiles were dropped from memory: what follows is read back from the files.
    Blocks::TileCache& tiles = sheets->Tiles();
    // The tile size must be the one the tiles were saved with, as it decides which file holds a
    // cell: column 199 and row 999 fall in tile (199 / 40, 999 / 200) = (4, 4).
    ASSERT_TRUE(tiles.Connect("Grid", 40, 200));
    struct Case {
        const char* where;
        int64_t col, row;
        std::string cell;
    };
    // Corner cells hold their row and column within the block, counted from 1 at AM199: AP203 is
    // row 5, column 4, hence 54. The block lies across column 40 and row 200, so it touches four
    // tiles. Literals are split after \x13 because a hexadecimal escape takes in every hex digit
    // that follows, and B is one.
    const Case cases[] = {
        {"A1", 0, 0, "F 0_0 - A, 0\x13\x13" "BOFF0000"},
        {"AM199 corner", 38, 198, "11"},
        {"AO201 corner in tile (1,1)", 40, 200, "33"},
        {"AP203 corner", 41, 202, "54"},
        {"AL199 beside the corner", 37, 198, "F 0_0 - AL, 198\x13\x13" "BOFF0000"},
        {"AO1 first of tile (1,0)", 40, 0, "F 1_0 - AO, 0\x13\x13" "BO00FF00"},
        {"A201 first of tile (0,1)", 0, 200, "F 0_1 - A, 200\x13\x13" "BO0000FF"},
        {"AO401 tile (1,2) after corner", 40, 400, "F 1_2 - AO, 400\x13\x13" "BO00FF00"},
        {"AP202 black tile (1,1)", 42, 201, "F 1_1 - AQ, 201\x13\x13" "BO000000"},
        {"last cell", 199, 999, "F 4_4 - GR, 999\x13\x13" "BOFF0000"},
        {"outside the tiles", 200, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(tiles.GetCell("Grid", c.col, c.row), c.cell);
    }
}

TEST_F(TileTestData, WriteTileJoinsCellsAndRows)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> grid;
        std::string bytes;
    };
    // \x14 goes between cells and a line feed between rows, with neither after the last. An empty
    // cell still gets its separator, and a \x13 within a cell passes through unchanged.
    const Case cases[] = {
        {"two by two", {{"a", "b\x13" "c"}, {"", "d"}}, "a\x14" "b\x13" "c\n\x14" "d"},
        {"one cell", {{"x"}}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = root / (std::string(c.name) + ".grid");
        Blocks::WriteTile(c.grid, path.string());
        EXPECT_EQ(tarvo::test::ReadFile(path), c.bytes);
    }
}

} // namespace
