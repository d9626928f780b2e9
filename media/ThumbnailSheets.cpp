/*
 * Turns encoded images into small RGBA thumbnails and lays them out on PNG sheets, filling each
 * sheet row by row. Add fixes a thumbnail's sheet and position at once, Build measures and draws
 * the sheets, and Header combines that position with the sheet size Build recorded. Build must
 * therefore run after the last Add and before Header is asked for anything.
 */
#include "media/ThumbnailSheets.h"

#include <algorithm>
#include <cstring>

#include "media/ImageFiles.h"
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"

namespace Blocks {

int ThumbnailSheets::Add(const char* bytes, size_t size)
{
    if (Full())
        return -1;
    const RgbaImage image = DecodeRgbaImage(reinterpret_cast<const unsigned char*>(bytes), size);
    if (!image)
        return -1;
    const auto [width, height] = MediaIngester::FitBox({image.width, image.height}, {kBoxWidth, kBoxHeight});
    if (width <= 0 || height <= 0)
        return -1;
    Thumb thumb;
    thumb.width = std::min(width, kBoxWidth);
    thumb.height = std::min(height, kBoxHeight);
    thumb.pixels.resize(static_cast<size_t>(thumb.width) * static_cast<size_t>(thumb.height) * 4);
    ResizeRgba(image.pixels.get(), image.width, image.height, thumb.pixels.data(), thumb.width, thumb.height);
    const int number = static_cast<int>(m_thumbs.size());
    // The queue number alone decides the place. Number 28 goes to sheet 28 / 24 = 1, column 28 % 3
    // = 1 and row 4 / 3 = 1, which gives x = 152 and y = 62.
    thumb.sheet = number / kPerSheet;
    thumb.x = (number % kAcross) * (kBoxWidth + kMargin);
    thumb.y = (number % kPerSheet / kAcross) * (kBoxHeight + kMargin);
    m_thumbs.push_back(std::move(thumb));
    return number;
}

std::vector<std::string> ThumbnailSheets::Build()
{
    // A sheet reaches as far right and down as its thumbnails and margins.
    const size_t sheets = (m_thumbs.size() + kPerSheet - 1) / kPerSheet;
    // The count is rounded up, so 25 thumbnails need two sheets. Assigning zeros clears the sizes
    // of an earlier Build.
    m_sheetSizes.assign(sheets, {0, 0});
    for (const Thumb& thumb : m_thumbs) {
        auto& [w, h] = m_sheetSizes[static_cast<size_t>(thumb.sheet)];
        w = std::max(w, thumb.x + thumb.width + kMargin);
        h = std::max(h, thumb.y + thumb.height + kMargin);
    }
    std::vector<std::string> pngs(sheets);
    std::vector<unsigned char> canvas;
    for (size_t s = 0; s < sheets; ++s) {
        const auto [w, h] = m_sheetSizes[s];
        // Zero bytes are fully transparent, so margins and unused parts of a box stay see-through.
        canvas.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        for (const Thumb& t : m_thumbs) {
            if (static_cast<size_t>(t.sheet) != s)
                continue;
            const size_t rowBytes = static_cast<size_t>(t.width) * 4;
            // A canvas row is wider than a thumbnail row, so each row is copied to its own offset.
            for (int r = 0; r < t.height; ++r)
                std::memcpy(canvas.data() +
                                (static_cast<size_t>(t.y + r) * static_cast<size_t>(w) + static_cast<size_t>(t.x)) * 4,
                            t.pixels.data() + static_cast<size_t>(r) * rowBytes, rowBytes);
        }
        pngs[s] = EncodeRgbaPng(canvas.data(), w, h);
    }
    return pngs;
}

std::string ThumbnailSheets::Header(int number) const
{
    // Before Build there are no sheet sizes, so the answer is an empty string, as for a number out
    // of range.
    if (number < 0 || static_cast<size_t>(number) >= m_thumbs.size() ||
        static_cast<size_t>(m_thumbs[static_cast<size_t>(number)].sheet) >= m_sheetSizes.size())
        return {};
    const Thumb& thumb = m_thumbs[static_cast<size_t>(number)];
    SpriteInfo sprite;
    sprite.x0 = thumb.x;
    sprite.y0 = thumb.y;
    sprite.x1 = thumb.x + thumb.width;
    sprite.y1 = thumb.y + thumb.height;
    const auto [w, h] = m_sheetSizes[static_cast<size_t>(thumb.sheet)];
    return sprite.GetImageCode(thumb.sheet, w, h).substr(0, kImageCodeHeaderSize);
}

} // namespace Blocks
