// Packing image files onto sprite sheets and writing the ".img" dictionary.
#include "media/ThumbnailPacker.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_FileSystem.h"
#include "core/system/ch_Tools.h"
#include "data/values/ByteStream.h"
#include "media/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <stb_rect_pack.h>

namespace Blocks {

namespace fs = std::filesystem;

namespace {

// Lower bound for the packer's node array. stb_rect_pack rounds rectangle widths up when it has
// fewer nodes than the sheet has pixels across, so PackImages raises the count to sheetWidth for
// wider sheets.
constexpr int kPackerNodeCount = 8192;

// An entry waiting for a sheet, with the rectangle its header gave once.
struct PackerPending {
    // Index shared by idList, imgList and imgData, which stays the same however many rounds the
    // entry waits.
    int32_t position;
    int32_t width;
    int32_t height;
};

// The error_code overload does not throw. A status that can't be determined counts as not
// existing, so the image is left out instead of ending the whole pack.
bool PackerPathExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::status(path, error));
}

} // namespace

std::string ThumbnailPacker::SheetPath(int32_t sheet) const
{
    return FSFormattedPath(fs::path(folder) / (baseName + "_" + std::to_string(sheet) + ".png"));
}

void ThumbnailPacker::Reset()
{
    folder.clear();
    baseName.clear();
    idList.clear();
    imgList.clear();
    imgData.clear();
    sheets.clear();
}

// Works in rounds: whatever one sheet can't take is offered to the next, empty one. Placements are
// stored in imgData before the sheet is drawn, because WritePackedSheet reads its rectangles from
// there.
void ThumbnailPacker::PackImages(const std::vector<std::string>& files, const std::string& folderPath,
                                 const std::string& base, const std::vector<std::string>& ids)
{
    idList.clear();
    imgList.clear();
    imgData.clear();
    folder = folderPath;
    baseName = base;
    sheets.clear();

    // A negative margin would put pixels outside their rectangle.
    const int32_t ring = std::max(margin, 0);
    std::vector<PackerPending> pending, next;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string path = FSFormattedPath(files[i]);
        if (!PackerPathExists(path))
            continue;
        // Taken before the three lists grow together. Missing files leave no gap: if the first of
        // two files is missing, the second gets position 0 but still takes ids[1].
        const int32_t position = static_cast<int32_t>(imgList.size());
        idList.push_back(i < ids.size() ? ids[i] : path);
        imgList.push_back(std::move(path));
        imgData.emplace_back();
        // Each header is read once; an unreadable one, or an image that no
        // sheet can hold even when empty, is never placed.
        int width = 0, height = 0;
        // The entry is already in the lists, so an image skipped from here on stays in the
        // dictionary with sheet -1.
        if (!ReadImageSize(imgList.back(), width, height))
            continue;
        if (squareSprites)
            width = height = std::max(width, height);
        // Widened to 64 bits so that adding the margin can't overflow before the size test. With
        // margin 1, a 30 x 20 image needs 32 x 22, or 32 x 32 when squareSprites is set.
        const int64_t rectWidth = static_cast<int64_t>(width) + 2 * ring;
        const int64_t rectHeight = static_cast<int64_t>(height) + 2 * ring;
        if (rectWidth > sheetWidth || rectHeight > sheetHeight)
            continue;
        pending.push_back({position, static_cast<int32_t>(rectWidth), static_cast<int32_t>(rectHeight)});
    }

    const int nodeCount = std::max(kPackerNodeCount, static_cast<int>(sheetWidth));
    std::vector<stbrp_node> nodes(static_cast<size_t>(nodeCount));
    std::vector<stbrp_rect> rects;
    std::vector<int32_t> positions;
    while (!pending.empty()) {
        const int32_t s = static_cast<int32_t>(sheets.size());
        rects.assign(pending.size(), stbrp_rect{});
        for (size_t i = 0; i < pending.size(); ++i) {
            // Leads from a packed rectangle back to its pending entry without relying on the order
            // of rects.
            rects[i].id = static_cast<int>(i);
            rects[i].w = pending[i].width;
            rects[i].h = pending[i].height;
        }
        stbrp_context context;
        // A new target each round means an empty sheet; the node array is only working memory and
        // can be reused.
        stbrp_init_target(&context, sheetWidth, sheetHeight, nodes.data(), nodeCount);
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        SheetData sheet{s, 0, 0};
        positions.clear();
        next.clear();
        for (const stbrp_rect& rect : rects) {
            const PackerPending& entry = pending[static_cast<size_t>(rect.id)];
            if (!rect.was_packed) {
                next.push_back(entry);
                continue;
            }
            ThumbData& thumb = imgData[static_cast<size_t>(entry.position)];
            thumb.sheet = s;
            thumb.x = rect.x;
            thumb.y = rect.y;
            thumb.width = rect.w;
            thumb.height = rect.h;
            // The sheet is cropped to the furthest right and bottom edges used, so the PNG is
            // often smaller than sheetWidth x sheetHeight.
            sheet.width = std::max(sheet.width, rect.x + rect.w);
            sheet.height = std::max(sheet.height, rect.y + rect.h);
            positions.push_back(entry.position);
        }
        // Every pending rectangle fits an empty sheet, so each round places
        // one at least; should none be placed, stop rather than write empty sheets.
        if (positions.empty())
            break;
        WritePackedSheet(sheet, positions);
        // Appended even when the PNG could not be written: the next sheet's number is
        // sheets.size(), and the placements in imgData already refer to this one.
        sheets.push_back(sheet);
        pending.swap(next);
    }
    // Must come after the last sheet, since drawing is what fills in the centre points that the
    // dictionary stores.
    WriteDictionary();
}

bool ThumbnailPacker::WritePackedSheet(const SheetData& sheet, const std::vector<int32_t>& positions)
{
    // Missing channels become 255, so a background of {0, 0, 0} turns into opaque black. Only the
    // first four bytes are used.
    while (background.size() < 4)
        background.push_back(255);
    if (sheet.width <= 0 || sheet.height <= 0)
        return false;
    const uint64_t pixelCount = static_cast<uint64_t>(sheet.width) * static_cast<uint64_t>(sheet.height);
    AppCore::CharBuffer buffer(pixelCount, 4);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(buffer.data);
    // Margins, gaps between sprites and the rectangles of images that fail to load all keep this
    // colour.
    for (uint64_t i = 0; i < pixelCount; ++i)
        std::memcpy(pixels + i * 4, background.data(), 4);

    const int32_t ring = std::max(margin, 0);
    for (int32_t position : positions) {
        ThumbData& thumb = imgData[static_cast<size_t>(position)];
        const RgbaImage image = LoadRgbaImage(imgList[static_cast<size_t>(position)]);
        if (!image)
            continue;
        const int innerWidth = thumb.width - 2 * ring;
        const int innerHeight = thumb.height - 2 * ring;
        // A file that changed size since its header was read is not copied.
        if (image.width > innerWidth || image.height > innerHeight)
            continue;
        // Centres the image in its rectangle. A 30 x 20 image squared to 30 x 30 gets offsetX 0
        // and offsetY 5.
        const int offsetX = (innerWidth - image.width) / 2;
        const int offsetY = (innerHeight - image.height) / 2;
        const uint64_t rowBytes = static_cast<uint64_t>(image.width) * 4;
        for (int j = 0; j < image.height; ++j) {
            const uint64_t sheetRow = static_cast<uint64_t>(thumb.y + ring + offsetY + j);
            const uint64_t sheetColumn = static_cast<uint64_t>(thumb.x + ring + offsetX);
            // Rows are spaced by the cropped sheet.width, not the packing width sheetWidth.
            std::memcpy(pixels + (sheetRow * static_cast<uint64_t>(sheet.width) + sheetColumn) * 4,
                        image.pixels.get() + static_cast<uint64_t>(j) * rowBytes, rowBytes);
        }
        int32_t centerX = -1, centerY = -1;
        ParseCenterOffset(fs::path(imgList[static_cast<size_t>(position)]).stem().string(), centerX, centerY);
        // Moves the centre from image to rectangle coordinates: with offsetY 5 and margin 1, a
        // centerY of 10 becomes 16. The far edge itself is allowed, and each axis is checked
        // separately.
        thumb.centerX = centerX < 0 || centerX > image.width ? -1 : centerX + offsetX + ring;
        thumb.centerY = centerY < 0 || centerY > image.height ? -1 : centerY + offsetY + ring;
    }

    // Creates one level only, so the parent must exist. A failure throws out of PackImages before
    // the dictionary is written.
    if (!folder.empty() && !fs::exists(folder))
        fs::create_directory(folder);
    const std::string path = SheetPath(sheet.sheet);
    if (!WriteRgbaPng(path, pixels, sheet.width, sheet.height)) {
        // Said aloud although the dictionary is still written and packing goes
        // on: a sheet that silently failed would show as missing thumbnails with
        // nothing to say why (a full disk, a read-only folder).
        Report::Error(PrintfText("ThumbnailPacker - Failed to write sprite sheet: %s", path.c_str()));
        return false;
    }
    return true;
}

void ThumbnailPacker::WriteDictionary()
{
    if (idList.empty())
        return;
    ByteStream stream(false);
    stream.AddStringVector("IDList", idList);
    stream.AddStringVector("ImgList", imgList);
    stream.AddStructVector("ImgData", imgData);
    stream.Save(FSFormattedPath(fs::path(folder) / (baseName + ".img")));
}

// Scans from the end, so the last number is Y. In "marker_12_34" the underscore at index 9 yields
// 34 and the one at index 6 yields 12.
void ThumbnailPacker::ParseCenterOffset(const std::string& text, int32_t& centerX, int32_t& centerY)
{
    centerX = centerY = -1;
    // Decimal digits [begin, end) narrowed to 32 bits; unsigned arithmetic
    // wraps instead of overflowing on absurdly long runs of digits.
    auto digitsValue = [&text](size_t begin, size_t end) {
        uint64_t value = 0;
        for (size_t i = begin; i < end; ++i)
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    };
    size_t digitsEnd = text.size();
    bool haveY = false;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        // digitsEnd is one past the current run of digits. A stem like "pin_" has an empty run,
        // and "pin_7" meets a letter before a second underscore; both give -1 and -1.
        if (c != '_' || i + 1 == digitsEnd) {
            centerX = centerY = -1;
            return;
        }
        if (!haveY) {
            centerY = digitsValue(i + 1, digitsEnd);
            haveY = true;
            digitsEnd = i;
            continue;
        }
        centerX = digitsValue(i + 1, digitsEnd);
        return;
    }
}

// The order is whatever the directory iterator yields, so callers needing a stable order must
// sort.
std::vector<std::string> ThumbnailPacker::ListImageFiles(const std::string& folderPath)
{
    std::vector<std::string> files;
    try {
        if (!fs::is_directory(folderPath))
            return files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folderPath)) {
            if (!entry.is_regular_file())
                continue;
            const std::string extension = entry.path().extension().string();
            // Case-sensitive: a file ending in ".PNG" is not listed.
            if (extension == ".png" || extension == ".jpg" || extension == ".jpeg")
                files.push_back((fs::path(folderPath) / entry.path().filename()).string());
        }
    } catch (const fs::filesystem_error& error) {
        Report::Error(PrintfText("FileSystem Error: %s", error.what()));
        // Drops a partial listing, so a failure midway returns an empty list, as for a path that
        // is not a directory.
        files.clear();
    }
    return files;
}

} // namespace Blocks
