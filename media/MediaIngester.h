// Turns the IMAGE, 3DOBJECT and FILE cells of a table being imported into
// media cell codes and draws every image's thumbnail onto PNG sprite sheets
// written beside the new dataframe ("<name>_<n>s.png").
#pragma once

#include "media/MediaCodes.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

// One media column of the table, built and owned by the converter.
struct MediaInfoData {
    int32_t columnIndex = 0;
    int32_t columnType = 0;             // 7 IMAGE, 10 3DOBJECT, 11 FILE
    uint64_t* textOffsets = nullptr;    // per row: the cell's offset in the source bytes
    uint64_t* textLengths = nullptr;    // per row: its length; 0 for an empty cell
};

// The sizes thumbnails and sheets are made with.
struct MediaSettings {
    int thumbnailBox[2] = {150, 60};    // every thumbnail is fitted into this box
    int spriteSheetSize[2] = {500, 500}; // packing target of one sheet
    int spritesPerSheet = 24;           // most thumbnails per sheet; unit of the job rule

    // A box plus its 2-pixel margin must fit the target, and spritesPerSheet
    // full boxes must fit one sheet, or packing could leave thumbnails behind.
    bool Valid() const;
};

// Why a media cell's file gave no thumbnail.
enum class MediaSkipReason : int {
    NotFound,        // nothing exists at the path
    OutsideFolder,   // the path leaves the imported file's folder
    NotAnImage,      // not a kind of image thumbnails are made of
    Unreadable,      // the image could not be read or decoded
    TooThin,         // fitted into the box it is less than a pixel high or wide
    SheetNotWritten, // its sprite sheet could not be written
};
constexpr int kMediaSkipReasons = 6;

// What a conversion's media cells could not show: a count per reason and the
// first cell skipped, in row order, for the message the import shows.
struct MediaSkipReport {
    struct Skip {
        uint64_t row = 0;
        uint64_t column = 0;
        std::string path; // as the cell names it
        MediaSkipReason reason = MediaSkipReason::NotFound;
    };
    // Kept short: the line stands in the import's banner.
    static constexpr size_t kNamed = 1;

    uint64_t counts[kMediaSkipReasons] = {};
    std::vector<Skip> first; // at most kNamed

    uint64_t Total() const;
    uint64_t Count(MediaSkipReason reason) const { return counts[static_cast<int>(reason)]; }
    void Add(uint64_t row, uint64_t column, const std::string& path, MediaSkipReason reason);
    void Clear();
    // One line for the status bar; empty when nothing was skipped.
    std::string Message() const;
    static const char* ReasonText(MediaSkipReason reason);
};

class MediaIngester {
public:
    // "|T:" and 42 '0': stored after a FILE path whose code is still "|T:".
    static const std::string DefaultThumbCode;

    // The settings a new ingester starts with; the composition root installs
    // the hub's. False (and nothing changed) when they are not Valid.
    static bool InstallSettings(const MediaSettings& settings);
    static MediaSettings InstalledSettings();

    MediaIngester();

    // The whole job; the codes are final when it returns. Rethrows the first
    // error of a packing job after every job has ended.
    void ProcessList(const char* data, const std::vector<MediaInfoData>& columns, unsigned long rowCount,
                     const std::string& sourcePath, const std::string& sheetName, const std::string& sheetFolder);

    // The code of a row's cell in media column k (an index into the column
    // list); empty when none was made.
    const std::string& Code(uint64_t row, size_t column) const;

    void GetImageData(const std::string& text, unsigned long row, unsigned long column);
    void Get3DObjectData(const std::string& text, unsigned long row, unsigned long column);
    void GetFileData(const std::string& text, unsigned long row, unsigned long column);
    // Draws the queued thumbnails first .. last - 1 onto sheets of their own.
    void ProcessSpriteList(unsigned long first, unsigned long last);
    // Places up to spritesPerSheet of the pending thumbnails on one sheet;
    // W and H become the extent of what was placed.
    void PackRectangles(const std::vector<unsigned long>& pending, int& sheetWidth, int& sheetHeight);
    static std::pair<int, int> FitBox(std::vector<int> size, std::vector<int> box);
    uint64_t GetNextTileIndex();

    // The media files of the last ProcessList that gave no thumbnail.
    const MediaSkipReport& Skips() const { return m_skips; }

    // The job ranges of the packing stage for n thumbnails on a machine with
    // the given hardware thread count.
    static std::vector<std::pair<uint64_t, uint64_t>> JobRanges(uint64_t n, int spritesPerSheet,
                                                                unsigned hardwareThreads);

    // Where a cell path leads, always set for the skip line; false when it
    // would leave the imported file's folder. Does not ask whether it exists.
    bool ResolveCellPath(const std::string& text, std::string& resolved) const;

    std::vector<std::string> codes; // [row * columnCount + column]
    std::mutex sheetMutex;
    uint64_t nextSheetIndex = 0;
    std::string sheetName;
    std::filesystem::path sheetFolder;
    std::filesystem::path sourcePath;
    std::filesystem::path baseFolder;
    std::vector<MediaInfoData> mediaColumns;
    uint64_t columnCount = 0;
    uint64_t rowCount = 0;
    const char* data = nullptr;
    std::vector<SpriteInfo> sprites;
    MediaSettings settings;
    // The hardware thread count the job rule uses; 0 asks the machine.
    unsigned hardwareThreads = 0;
    // Wall-clock seconds of the last packing stage.
    double packingSeconds = 0;

private:
    std::string& CellCode(uint64_t row, uint64_t column) { return codes[row * columnCount + column]; }
    void RunPackingJobs(uint64_t n);
    // Decodes, resizes and copies one placed thumbnail into the sheet buffer.
    bool DrawSprite(SpriteInfo& sprite, unsigned char* sheet, int sheetWidth);
    void CompleteCode(SpriteInfo& sprite, uint64_t sheet, int sheetWidth, int sheetHeight);

    // After the packing stage: every queued sprite that did not end drawn
    // is added to the report by the outcome its job left.
    void CountPackingSkips();

    std::filesystem::path m_canonicalBase;
    MediaSkipReport m_skips;
    // Per queued sprite, written only by the job that owns it.
    std::vector<uint8_t> m_spriteOutcome;
};

} // namespace Blocks
