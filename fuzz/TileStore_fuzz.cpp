// libFuzzer target for worksheet tile files through the tile store: the first
// bytes choose the tile shape and place, the rest is the ".tile" file. The
// store must read it as the plain tile reader does, byte for byte; saved and
// opened again, it must give the same cells. Every cell's merge mark must read
// the same through the merge list and the cell reader, and every cell's text
// format, made active and written back, must read back as it was written.
// Fuzz sources: sheets app ui gpu data core
#include "fuzz/FuzzSupport.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/TileCache.h"
#include "fuzz/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path g_tileFolder;

// The merge mark as the cell reader sees it agrees with the merge list.
void TileFuzzCheckMerges(Blocks::TileCache& cache, const Blocks::CellGrid& grid, int64_t col0, int64_t row0)
{
    std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> listed;
    for (const auto& [column, row, columns, rows] : cache.GetMergeList("S")) {
        if (columns < 0 || rows < 0 || columns > Blocks::CellParser::kMergeNumberCap ||
            rows > Blocks::CellParser::kMergeNumberCap)
            std::abort();
        listed[{column, row}] = {columns, rows};
    }
    for (size_t r = 0; r < grid.size(); ++r) {
        for (size_t c = 0; c < grid[r].size(); ++c) {
            unsigned first = 0, second = 0;
            const bool master = Blocks::CellParser::GetMergeDetails(grid[r][c].c_str(), first, second) == 0;
            const auto it = listed.find({col0 + static_cast<int64_t>(c), row0 + static_cast<int64_t>(r)});
            if (master != (it != listed.end()))
                std::abort();
            if (master && (it->second.first != first || it->second.second != second))
                std::abort();
        }
    }
}

// A cell's text format made active and written back reads back the same.
void TileFuzzCheckFormat(const std::string& cell)
{
    const std::string letters = Blocks::CellParser::ParseCellPart(cell.c_str(), Blocks::CellParser::FormatPart);
    const Blocks::TFormat active = Blocks::ParseTFormat(letters);
    const std::string written = Blocks::TFormatLetters(active);
    const Blocks::TFormat back = Blocks::ParseTFormat(written);
    if (back.MergeKind != active.MergeKind || back.MergeNumbers != active.MergeNumbers || back.Bold != active.Bold ||
        back.Italic != active.Italic || back.Underline != active.Underline || back.Wrap != active.Wrap)
        std::abort();
    // The colour texts are copied as they stood; when they are whole, the
    // written letters are the program's own and read back unchanged.
    if (active.TextColourText.size() == 6 && active.CellColourText.size() == 6 &&
        Blocks::TFormatLetters(back) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    g_tileFolder = fs::temp_directory_path() / ("tarvo_fuzz_tiles_" + std::to_string(::getpid()));
    fuzzsupport::RemoveAtExit(g_tileFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 3 || size > 1 << 16)
        return 0;
    const int64_t width = 1 + data[0] % 6;
    const int64_t height = 1 + data[1] % 6;
    const int64_t tileCol = data[2] % 2;
    const int64_t tileRow = (data[2] / 2) % 2;
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::error_code ec;
    fs::remove_all(g_tileFolder, ec);
    fs::create_directories(g_tileFolder, ec);
    const fs::path path = g_tileFolder / ("S_" + std::to_string(tileCol) + "_" + std::to_string(tileRow) + ".tile");
    fuzzsupport::WriteBytes(path, bytes);

    const Blocks::CellGrid expected = Blocks::TileCache::ReadTileText(bytes.data(), bytes.size(), width, height);
    const int64_t col0 = tileCol * width, row0 = tileRow * height;
    Blocks::CellGrid grid;
    {
        Blocks::TileCache cache(g_tileFolder.string());
        if (!cache.Connect("S", width, height))
            std::abort();
        // The store reads the file byte for byte.
        grid = cache.GetCells("S", col0, row0, col0 + width - 1, row0 + height - 1);
        if (grid != expected)
            std::abort();
        TileFuzzCheckMerges(cache, grid, col0, row0);
        for (const auto& row : grid)
            for (const std::string& cell : row)
                TileFuzzCheckFormat(cell);
        // Saved in the store's own form, the cells stay as they were read.
        cache.UpdateTile("S", tileCol, tileRow, grid);
        if (!cache.SaveTiles())
            std::abort();
    }
    if (fuzzsupport::ReadBytes(path) != Blocks::TileCache::TileText(grid))
        std::abort();
    Blocks::TileCache reopened(g_tileFolder.string());
    if (!reopened.Connect("S", width, height) ||
        reopened.GetCells("S", col0, row0, col0 + width - 1, row0 + height - 1) != grid)
        std::abort();
    return 0;
}
