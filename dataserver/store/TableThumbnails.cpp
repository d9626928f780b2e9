/*
 * Turns the files a table's image cells name into thumbnails on shared sheets and points each cell
 * at its place. One pass over the image columns reads each path, asks the store for a file at most
 * once and remembers the cell with its thumbnail number. Only after the sheets are built does a
 * second pass write the new headers, straight over the old ones in the cells.
 */
#include "dataserver/store/TableThumbnails.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "data/frames/MiniFrad.h"
#include "dataserver/store/DataStore.h"
#include "media/MediaCodes.h"
#include "media/ThumbnailSheets.h"

namespace DataServer {

namespace {
constexpr int32_t kImageColumn = 7;
} // namespace

bool HasImageColumns(const std::vector<int32_t>& types)
{
    return std::find(types.begin(), types.end(), kImageColumn) != types.end();
}

std::vector<std::string> MakeTableThumbnails(Store& store, const std::string& group, MiniFrad& table,
                                             size_t maxSheets)
{
    Blocks::ThumbnailSheets sheets(maxSheets);
    struct Cell {
        char* code;
        int number;
    };
    std::vector<Cell> cells;
    std::map<std::string, int> byPath; // one thumbnail per file
    // Files asked of the store, found or not: a table of many missing files
    // costs no more than a few times what the sheets can hold.
    size_t lookups = maxSheets * Blocks::ThumbnailSheets::kPerSheet * 4;
    const size_t header = Blocks::kImageCodeHeaderSize;
    for (int64_t c = 0; c < table.NbCols && c < static_cast<int64_t>(table.ColTypes.size()); ++c) {
        if (table.ColTypes[static_cast<size_t>(c)] != kImageColumn)
            continue;
        for (int64_t r = 0; r < table.NbRows; ++r) {
            uint16_t length = 0;
            char* code = table.GetCMintPtr(r, c, length);
            // A cell no longer than the header names no file.
            if (!code || length <= header)
                continue;
            std::string path(code + header, length - header);
            if (!path.empty() && path.back() == Blocks::kMediaCodeSeparator)
                path.pop_back();
            // -1 marks a path without a thumbnail, so later cells naming the same missing file
            // cause no second lookup.
            auto [it, fresh] = byPath.emplace(path, -1);
            if (fresh && !sheets.Full() && lookups > 0) {
                --lookups;
                std::string bytes;
                if (store.GetAsset(group, path, 'I', bytes))
                    it->second = sheets.Add(bytes.data(), bytes.size());
            }
            if (it->second >= 0)
                cells.push_back({code, it->second});
        }
    }
    std::vector<std::string> pngs = sheets.Build();
    for (const Cell& cell : cells) {
        const std::string placed = sheets.Header(cell.number);
        // Only a header of exactly the old length is copied, so the path behind it stays intact.
        if (placed.size() == header)
            std::memcpy(cell.code, placed.data(), header);
    }
    return pngs;
}

} // namespace DataServer
