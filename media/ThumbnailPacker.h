// Packs image files at their own size onto PNG sprite sheets
// ("<base>_<n>.png") and records where each went in a ".img" dictionary;
// reads such a set back and finds sprites by id or position. Map markers and
// server recipe thumbnails are drawn from these sheets.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Blocks {

class ThumbnailPacker {
public:
    // Where one image sits; the dictionary stores exactly these 28 bytes.
    struct ThumbData {
        int32_t sheet = -1;   // sheet index; -1 while the image is not placed
        int32_t x = -1;       // left edge of the sprite rectangle, pixels
        int32_t y = -1;       // top edge (row 0 is the top row of the sheet)
        int32_t width = -1;   // image width + 2 * margin (or the square side + 2 * margin)
        int32_t height = -1;  // likewise
        int32_t centerX = -1; // centre point from the rectangle's left edge; -1 when none
        int32_t centerY = -1; // likewise from the top edge
    };
    // One sheet image: its index in the file name and its pixel size.
    struct SheetData {
        int32_t sheet = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    std::string folder;
    std::string baseName;
    std::vector<std::string> idList;
    std::vector<std::string> imgList;
    std::vector<ThumbData> imgData;
    std::vector<SheetData> sheets; // the record at position p describes sheet p
    int32_t sheetWidth = 1024;
    int32_t sheetHeight = 1024;
    int32_t margin = 1;
    bool squareSprites = false;
    std::vector<unsigned char> background{255, 255, 255, 255};

    // Replaces the held set by one made from files (missing ones left out),
    // writes its sheets and then its dictionary. ids are matched to files by
    // position; files past the end of ids are their own ids. Throws the
    // file-system error when folder cannot be created.
    void PackImages(const std::vector<std::string>& files, const std::string& folder, const std::string& base,
                    const std::vector<std::string>& ids);
    // Composes one sheet from the entries at positions and writes it; false
    // (and a printed line) when the PNG could not be written.
    bool WritePackedSheet(const SheetData& sheet, const std::vector<int32_t>& positions);
    void WriteDictionary();
    // Reads a centre point from a file stem ending in "_<x>_<y>"; -1 and -1
    // when it has none.
    static void ParseCenterOffset(const std::string& text, int32_t& centerX, int32_t& centerY);
    // Empties the set; the settings stay.
    void Reset();
    // The ".png", ".jpg" and ".jpeg" files directly in folder.
    static std::vector<std::string> ListImageFiles(const std::string& folder);

    // Loads the set of a ".img" dictionary; true when it and every sheet it
    // names were found. On false the packer holds no entries.
    bool ReadImages(const std::string& path);
    std::vector<std::string> GetSpriteSheets() const;
    int32_t FindSprite(const std::string& name) const;
    bool GetSpriteByIndex(int32_t index, std::string& sheetPath, int32_t& x, int32_t& y, int32_t& width,
                          int32_t& height) const;
    bool GetSpriteByName(const std::string& name, std::string& sheetPath, int32_t& x, int32_t& y, int32_t& width,
                         int32_t& height) const;
    // True when the packer's images are exactly these paths, in this order.
    bool Equivalent(const std::vector<std::string>& paths) const;

private:
    std::string SheetPath(int32_t sheet) const;
};

static_assert(sizeof(ThumbnailPacker::ThumbData) == 28 && std::is_trivially_copyable_v<ThumbnailPacker::ThumbData>,
              "the thumbnail dictionary stores exactly these 28 bytes");

} // namespace Blocks
