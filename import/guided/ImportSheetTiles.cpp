// The guided import's three preview tiles of rows around the grid's first
// visible row, filled from the text reader before conversion and from the
// converted dataframe after it.
#include "import/guided/TUI_ImportSheet.h"

#include <algorithm>
#include <cstdio>

#include "core/system/LogManager.h"

namespace AppCore {

namespace {

constexpr std::array<int, 3> kTilesReloadAll{-1, -1, -1}, kTilesForward{1, 2, -1}, kTilesBack{-1, 0, 1};

} // namespace

void ImportSheet::LoadTile()
{
    std::array<int, 3> order{0, 1, 2};
    if (m_tileCoords[2] >= 0) {
        if (m_tileCoords[0] >= 0)
            return;
        order = {2, 1, 0};
    }
    for (int i : order) {
        const int from = m_tileCoords[size_t(i)];
        Tile& slot = m_tiles[size_t(i)];
        if (from >= 0) {
            slot = std::move(m_tiles[size_t(from)]);
            m_tiles[size_t(from)].clear();
            m_tileRanges[size_t(i)] = m_tileRanges[size_t(from)];
            continue;
        }
        slot.clear();
        m_tileRanges[size_t(i)] = {-1, -1};
        const long start = long(m_tileRows) * (m_tileIndex + i - 1);
        if (start < 0)
            continue;
        m_tileRanges[size_t(i)] = {start, std::min(start + long(m_tileRows), RowCount)};
        if (m_stage == ImportStage::Review && m_convertState == 2) {
            m_frad.FillTile(uint64_t(start), m_tileRows, slot);
        } else if (!m_fullLoadRunning) {
            // While the full load merges, the reader's row table may move:
            // the slot stays empty (blank rows) until the load ends.
            std::pair<int64_t, int64_t> range{-1, -1};
            m_csv.FillTile(uint64_t(start), m_tileRows, &slot, &range, true);
            m_tileRanges[size_t(i)] = {long(range.first), long(range.second)};
            if (m_csv.m_view.Cut()) {
                // The rows past the file's new end read as zeros: none is shown.
                for (Tile& tile : m_tiles)
                    tile.clear();
                m_tileRanges = {{{-1, -1}, {-1, -1}, {-1, -1}}};
                CsvLoadFailed(ShortenedFileText());
                return;
            }
        }
    }
}

void ImportSheet::InitTiles()
{
    m_tileCoords = kTilesReloadAll;
    LoadTile();
}

void ImportSheet::UpdateTileCords()
{
    const long old = m_tileIndex;
    m_tileIndex = FirstVisibleRow / m_tileRows;
    if (m_tileIndex == old || InsideTile(1))
        return;
    if (old < m_tileIndex)
        TileForward();
    else
        TileBack();
    LoadTile();
}

bool ImportSheet::RowInsideTile(int slot, long row) const
{
    const std::array<long, 2>& range = m_tileRanges[size_t(slot)];
    return range[0] >= 0 && range[1] >= 0 && range[0] <= row && row < range[1];
}

bool ImportSheet::InsideTile(int slot) const { return RowInsideTile(slot, FirstVisibleRow); }

void ImportSheet::TileForward() { m_tileCoords = InsideTile(2) ? kTilesForward : kTilesReloadAll; }

void ImportSheet::TileBack() { m_tileCoords = InsideTile(0) ? kTilesBack : kTilesReloadAll; }

std::string ImportSheet::LogTiles() const
{
    std::string line = "( ";
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0)
            line += " )  ( ";
        line += std::to_string(m_tileRanges[i][0]) + " ~ " + std::to_string(m_tileRanges[i][1]);
    }
    line += " )";
    DebugTrace(line);
    return line;
}

} // namespace AppCore
