// Small images and media tables made inside the tests: PNG files of a chosen
// size and colour, and a source text with the per-row offsets the converter
// would hand the ingester.
#pragma once

#include "media/MediaIngester.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

namespace mediatest {

// A width x height PNG filled with one RGBA colour; parent folders are made.
inline std::filesystem::path WritePng(const std::filesystem::path& path, int width, int height,
                                      uint32_t rgba = 0xFF0000FF)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(rgba >> 24);
        pixels[i + 1] = static_cast<unsigned char>(rgba >> 16);
        pixels[i + 2] = static_cast<unsigned char>(rgba >> 8);
        pixels[i + 3] = static_cast<unsigned char>(rgba);
    }
    stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), 0);
    return path;
}

// Width and height from a PNG's header; 0 and 0 when it cannot be read.
inline std::pair<int, int> PngSize(const std::filesystem::path& path)
{
    int w = 0, h = 0, n = 0;
    if (!stbi_info(path.string().c_str(), &w, &h, &n))
        return {0, 0};
    return {w, h};
}

// The RGBA pixel at (x, y) of a PNG, as 0xRRGGBBAA; 0 when it cannot be read.
inline uint32_t PngPixel(const std::filesystem::path& path, int x, int y)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!pixels)
        return 0;
    uint32_t value = 0;
    if (x >= 0 && y >= 0 && x < w && y < h) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    stbi_image_free(pixels);
    return value;
}

// The cells of a table as the converter hands them over: one source text and,
// per media column, each row's offset and length in it.
struct MediaTable {
    std::string source;
    std::vector<std::vector<uint64_t>> offsets;
    std::vector<std::vector<uint64_t>> lengths;
    std::vector<Blocks::MediaInfoData> columns;

    MediaTable(const std::vector<int32_t>& types, const std::vector<std::vector<std::string>>& rows)
        : offsets(types.size()), lengths(types.size())
    {
        for (const auto& row : rows) {
            for (size_t k = 0; k < types.size(); ++k) {
                const std::string cell = k < row.size() ? row[k] : std::string();
                offsets[k].push_back(source.size());
                lengths[k].push_back(cell.size());
                source += cell;
                source += k + 1 < types.size() ? ',' : '\n';
            }
        }
        for (size_t k = 0; k < types.size(); ++k)
            columns.push_back({static_cast<int32_t>(k), types[k], offsets[k].data(), lengths[k].data()});
    }
    unsigned long Rows() const { return offsets.empty() ? 0 : static_cast<unsigned long>(offsets[0].size()); }
};

} // namespace mediatest
