// The bytes the tile store keeps for written cells: the replacement of tile
// separators inside a cell, and a value written into a cell of several
// parts, compared with straightforward forms of both on texts of every kind.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellParser;
using Blocks::TileCache;
using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;

namespace {

const std::string kReplacementBytes = "\xEF\xBF\xBD";
const std::string kPartSep(1, CellParser::Separator);

// Each 0x11 and 0x14 byte replaced by U+FFFD, one byte at a time.
std::string ReplacedPlainly(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\x11' || c == '\x14')
            out += kReplacementBytes;
        else
            out += c;
    }
    return out;
}

// Texts short and long, without separators and with each kind at every
// place of a 16-byte block and across blocks.
std::vector<std::string> SeparatorTexts()
{
    std::vector<std::string> texts = {
        "",
        "a",
        "\x11",
        "\x14",
        "\x11\x14\x11\x14",
        "plain text without any",
        "=A1+B2" + kPartSep + "Bold",
        kReplacementBytes + "already replaced" + kReplacementBytes,
        std::string("nul\0in\x11the\0middle", 17),
        "Z\xC3\xBCrich \xE2\x9C\x93\x14\xE6\x97\xA5",
        "\x10\x12\x13\x15 neighbours of the separators",
    };
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += static_cast<char>('a' + i % 26);
    texts.push_back(longText);
    for (size_t length = 1; length <= 40; ++length)
        for (size_t at = 0; at < length; ++at)
            for (const char separator : {'\x11', '\x14'}) {
                std::string text(length, 'x');
                text[at] = separator;
                texts.push_back(text);
            }
    std::string spread = longText;
    for (size_t at = 3; at < spread.size(); at += 17)
        spread[at] = at % 2 == 0 ? '\x11' : '\x14';
    texts.push_back(spread);
    return texts;
}

TEST(TileSeparatorTest, ReplacementMatchesTheByteByByteForm)
{
    for (const std::string& text : SeparatorTexts()) {
        std::string cell = text;
        Blocks::ReplaceTileSeparators(cell);
        EXPECT_EQ(cell, ReplacedPlainly(text)) << "text of " << text.size() << " bytes";
    }
}

// The cell a value write leaves: with no cell separator the value alone;
// otherwise the parts (read up to a NUL byte) with the value and display put
// in, joined, and the tile separators replaced.
std::string WrittenPlainly(const std::string& cell, const std::string& value, const std::string& display)
{
    if (cell.find(CellParser::Separator) == std::string::npos)
        return ReplacedPlainly(value);
    CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
    parts[CellParser::ValuePart] = value;
    parts[CellParser::DisplayPart] = display;
    return ReplacedPlainly(CellParser::MakeCell(parts));
}

struct WriteCase {
    std::string cell;
    std::string value;
    std::string display;
};

// Formulas with and without their later parts, empty parts between and at
// the end, parts past the fifth, NUL bytes, long and short texts, and values
// and displays holding every separator byte.
std::vector<WriteCase> WriteCases()
{
    const std::string s = kPartSep;
    const std::string longValue(40, '7');
    const std::string longFormula = "SUM(A1:A1000000)+B1*C1-D1/E1+F1";
    const std::vector<std::string> cells = {
        "",
        "old",
        s + "A1+1",
        "5" + s + "A1+1",
        s + longFormula,
        longValue + s + longFormula,
        "1" + s + "B1" + s + "Bold",
        "1" + s + s + "Bold",
        "1" + s + "B1" + s + s + s + "shown",
        "1" + s + "B1" + s,
        "1" + s + "B1" + s + s,
        "1" + s,
        s,
        "1" + s + "B1" + s + "x" + s + s + "d" + s + "extra",
        std::string("1\0x", 3) + s + "B1",
        "1" + s + std::string("B\0" "1", 3),
        "1" + s + "B1" + std::string(1, '\0'),
        kReplacementBytes + s + "A1&\"" + kReplacementBytes + "\"",
    };
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"2", ""},
        {"", ""},
        {longValue, ""},
        {"100000", "100000"},
        {"shown", "shown"},
        {"0.333333333", "0.333333"},
        {"a" + s + "b", ""},
        {"a\x11" "b\x14" "c", ""},
        {"v", "d\x11" "e" + s + "f\x14"},
        {"#CYCLE!", ""},
        {"x", "d"},
    };
    std::vector<WriteCase> cases;
    for (const std::string& cell : cells)
        for (const auto& [value, display] : writes)
            cases.push_back(WriteCase{cell, value, display});
    return cases;
}

TEST(TileWriteTest, ValueWritesKeepTheBytesOfThePlainForm)
{
    const std::vector<WriteCase> cases = WriteCases();
    const int64_t width = 4;
    const int64_t rows = static_cast<int64_t>((cases.size() + width - 1) / width);
    const fs::path folder = ScratchDir("tilewrite");
    Blocks::CellGrid expected(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(width)));
    {
        TileCache cache(folder.string());
        ASSERT_TRUE(cache.Connect("One", width, rows));
        ASSERT_TRUE(cache.Connect("Batch", width, rows));
        std::vector<Blocks::CellValueWrite> batch;
        for (size_t i = 0; i < cases.size(); ++i) {
            const WriteCase& c = cases[i];
            const int64_t column = static_cast<int64_t>(i) % width;
            const int64_t row = static_cast<int64_t>(i) / width;
            cache.SetCell("One", column, row, c.cell);
            cache.SetCell("Batch", column, row, c.cell);
            const std::string stored = cache.GetCell("One", column, row);
            ASSERT_EQ(stored, ReplacedPlainly(c.cell)) << "case " << i;
            cache.SetCellValue("One", column, row, c.value, c.display);
            batch.push_back(Blocks::CellValueWrite{column, row, c.value, c.display});
            const std::string want = WrittenPlainly(stored, c.value, c.display);
            expected[static_cast<size_t>(row)][static_cast<size_t>(column)] = want;
            EXPECT_EQ(cache.GetCell("One", column, row), want) << "case " << i;
        }
        cache.SetCellValues("Batch", batch);
        for (size_t i = 0; i < cases.size(); ++i) {
            const int64_t column = static_cast<int64_t>(i) % width;
            const int64_t row = static_cast<int64_t>(i) / width;
            EXPECT_EQ(cache.GetCell("Batch", column, row), expected[static_cast<size_t>(row)][static_cast<size_t>(column)])
                << "case " << i;
        }
        ASSERT_TRUE(cache.SaveTiles());
    }
    // The files hold the plain form's bytes, and read back as written.
    const std::string bytes = TileCache::TileText(expected);
    EXPECT_EQ(ReadFile(folder / "One_0_0.tile"), bytes);
    EXPECT_EQ(ReadFile(folder / "Batch_0_0.tile"), bytes);
    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("One", width, rows));
    EXPECT_EQ(reopened.GetCells("One", 0, 0, width - 1, rows - 1), expected);
}

// A cell written again and again keeps the bytes of the plain form whether
// its value grows, shrinks or stays, with its later parts in place.
TEST(TileWriteTest, RepeatedWritesIntoOneCell)
{
    const fs::path folder = ScratchDir("tilewrite");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    const std::string start = "1" + kPartSep + "A1*2" + kPartSep + "Bold";
    cache.SetCell("S", 1, 1, start);
    std::string want = start;
    const std::vector<std::string> values = {"22", std::string(30, '3'), "4", "", "55555", "6" + kPartSep, "\x14"};
    for (const std::string& value : values) {
        cache.SetCellValue("S", 1, 1, value, "");
        want = WrittenPlainly(want, value, "");
        EXPECT_EQ(cache.GetCell("S", 1, 1), want) << value;
    }
    EXPECT_EQ(want, "\xEF\xBF\xBD" + kPartSep + "A1*2" + kPartSep + "Bold");
}

} // namespace
