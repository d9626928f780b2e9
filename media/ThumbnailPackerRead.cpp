// Loading a packed set back from its ".img" dictionary and finding sprites.
// The dictionary is outside input: its lists and sheet numbers are checked
// before any lookup relies on them.
#include "media/ThumbnailPacker.h"

#include "core/system/ch_FileSystem.h"
#include "data/values/ByteStream.h"
#include "media/ImageFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace Blocks {

namespace fs = std::filesystem;

// Loads the set named by an ".img" path and returns false when anything it relies on is missing or
// inconsistent. The old set is dropped first, even for an empty or wrong path. A dictionary whose
// three lists are all empty still counts as a success and simply has no sprites.
bool ThumbnailPacker::ReadImages(const std::string& path)
{
    Reset();
    if (path.empty())
        return false;
    const fs::path file(path);
    std::error_code error;
    if (!fs::exists(fs::status(file, error)) || file.extension() != ".img")
        return false;
    folder = FSFormattedPath(file.parent_path());
    baseName = file.stem().string();

    ByteStream stream(true);
    if (!stream.Read(path))
        return false;
    stream.GetStringVector("IDList", idList);
    stream.GetStringVector("ImgList", imgList);
    std::vector<const char*> addresses;
    std::vector<uint64_t> lengths;
    // The entries are copied with memcpy because a buffer in the stream need not be aligned for
    // ThumbData. The stream is local, so imgData must hold copies of its own.
    if (stream.GetBufferVector("ImgData", addresses, lengths)) {
        imgData.reserve(addresses.size());
        for (size_t i = 0; i < addresses.size(); ++i) {
            // One entry of the wrong size, or a null one, discards all of them, since skipping it
            // would shift every later index. With three ids and a bad second buffer, imgData ends
            // up empty and the count check below rejects the set.
            if (lengths[i] != sizeof(ThumbData) || !addresses[i]) {
                imgData.clear();
                break;
            }
            ThumbData& thumb = imgData.emplace_back();
            std::memcpy(&thumb, addresses[i], sizeof(ThumbData));
        }
    }
    // Users take a position found among the ids as an index into imgData.
    if (idList.size() != imgData.size() || idList.size() != imgList.size()) {
        Reset();
        return false;
    }
    if (idList.empty())
        return true;

    std::vector<int32_t> numbers(imgData.size());
    for (size_t i = 0; i < imgData.size(); ++i)
        numbers[i] = imgData[i].sheet;
    // Thumbnails share sheets, so their numbers are reduced to the distinct ones in ascending
    // order: 1, 0, 0, 1 becomes 0, 1 and passes the check below, while 0, 2 fails at position 1.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Sheet records are looked up by position, so the numbers must be 0, 1,
    // 2 ... as packing makes them; a gap or a -1 means the set is incomplete.
    for (size_t p = 0; p < numbers.size(); ++p) {
        if (numbers[p] != static_cast<int32_t>(p)) {
            Reset();
            return false;
        }
    }
    for (int32_t n : numbers) {
        const std::string sheetPath = SheetPath(n);
        if (!fs::exists(fs::status(sheetPath, error))) {
            Reset();
            return false;
        }
        int width = 0, height = 0;
        // A sheet must exist, but a size that cannot be read is not fatal: the record is kept as 0
        // x 0 so that positions still match sheet numbers.
        if (!ReadImageSize(sheetPath, width, height))
            width = height = 0;
        sheets.push_back({n, width, height});
    }
    return true;
}

std::vector<std::string> ThumbnailPacker::GetSpriteSheets() const
{
    std::vector<std::string> paths;
    paths.reserve(sheets.size());
    for (const SheetData& sheet : sheets)
        paths.push_back(SheetPath(sheet.sheet));
    return paths;
}

// Scans the ids in order with an exact comparison, so the first of two equal names wins.
int32_t ThumbnailPacker::FindSprite(const std::string& name) const
{
    for (size_t i = 0; i < idList.size(); ++i)
        if (idList[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool ThumbnailPacker::GetSpriteByIndex(int32_t index, std::string& sheetPath, int32_t& x, int32_t& y,
                                       int32_t& width, int32_t& height) const
{
    if (index < 0 || static_cast<size_t>(index) >= imgData.size())
        return false;
    const ThumbData& thumb = imgData[static_cast<size_t>(index)];
    std::string path = SheetPath(thumb.sheet);
    std::error_code error;
    // The file is looked up again on every call, because a sheet may have gone since loading. The
    // outputs are written only after this test, so a failed call leaves the caller's values alone.
    if (!fs::exists(fs::status(path, error)))
        return false;
    sheetPath = std::move(path);
    x = thumb.x;
    y = thumb.y;
    width = thumb.width;
    height = thumb.height;
    return true;
}

bool ThumbnailPacker::GetSpriteByName(const std::string& name, std::string& sheetPath, int32_t& x, int32_t& y,
                                      int32_t& width, int32_t& height) const
{
    const int32_t index = FindSprite(name);
    return index >= 0 && GetSpriteByIndex(index, sheetPath, x, y, width, height);
}

// Order matters: the same images in another order are not equivalent. Only the given paths are
// normalised here; imgList is compared as stored.
bool ThumbnailPacker::Equivalent(const std::vector<std::string>& paths) const
{
    if (paths.size() != imgList.size())
        return false;
    for (size_t i = 0; i < paths.size(); ++i)
        if (imgList[i] != FSFormattedPath(paths[i]))
            return false;
    return true;
}

} // namespace Blocks
