// Media cell codes: the text an IMAGE, 3DOBJECT or FILE cell stores, naming
// the media file and where its thumbnail lies on a sprite sheet. Builders for
// the ingester, tolerant readers for every pane that draws media cells.
#pragma once

#include <cstdint>
#include <string>

namespace Blocks {

// Ends every field of an image code and splits the parts of a 3-D object code.
constexpr char kMediaCodeSeparator = 0x13;
// Bytes of the fixed image-code header: seven 6-byte values, each followed by
// the separator. The path starts right after it.
constexpr int kImageCodeHeaderSize = 49;
// A thumbnail code whose values all fit 6 characters.
constexpr int kThumbCodeSize = 42;

// One thumbnail queued by the ingester, and the builder of its codes.
struct SpriteInfo {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixel rectangle on the sheet, x1 = x0 + thumbWidth
    int32_t thumbWidth = 0, thumbHeight = 0;
    uint32_t sheetIndex = 0; // stored when the code is built
    int64_t row = 0;
    int64_t column = 0; // index into the ingester's media columns
    std::string filePath; // the file that is opened
    std::string cellText; // the path as written in the cell, quotes removed
    int32_t state = 0;    // 0 waiting, 1 placed on the sheet being built, 2 drawn

    // The seven sprite values and the cell text, each ended by the separator.
    std::string GetImageCode(long sheetIndex, int sheetWidth, int sheetHeight);
    // The seven sprite values back to back, without "|T:" and without separators.
    std::string GetThumbCode(long sheetIndex, int sheetWidth, int sheetHeight);
};

// model, separator, settings, separator, image code.
std::string MakeObjCode(const std::string& model, const std::string& settings, const std::string& imageCode);

// A parsed image code. Set always starts from the cleared state, so one record
// can be refilled for every drawn cell without allocating once its path grew.
struct ImageCodeData {
    int32_t sheetIndex = -1;
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    int32_t sheetWidth = 0, sheetHeight = 0;
    std::string path;

    void Clear();
    void Set(const std::string& code);
    // The 49-byte fixed header; every value is cut to 6 bytes so the path
    // stays at a fixed offset.
    void WriteMetadata(char* out) const;
    // path at out + 49 followed by one separator.
    void WritePath(char* out) const;
    // Whether a reader may draw the thumbnail.
    bool Drawable() const;
};

// A parsed file code: the path, a preview image and the thumbnail values.
struct FileCodeData {
    std::string path;
    std::string previewPath;
    int32_t sheetIndex = -1;
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    int32_t sheetWidth = 0, sheetHeight = 0;

    void Clear();
    void Set(const std::string& code);
    // Reads a "|T:" part at p (the string ends at the first NUL); returns where
    // reading stopped, or p when p does not begin with "|T:".
    const char* SetThumb(const char* p);
    // Appends a "|P:" part at p to previewPath; returns where reading stopped,
    // or p when p does not begin with "|P:".
    const char* SetPreviewPath(const char* p);
    bool Drawable() const;
};

// A rectangle on screen, in pixels.
struct MediaRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a thumbnail fitted to fit is drawn: margin taken off every side, but
// a side is never made shorter than one pixel (or than it was, when it was
// already shorter), so a thumbnail one pixel high still shows. Stays centred.
MediaRect ThumbnailInset(const MediaRect& fit, float margin);

// The unconverted texts of the seven sprite fields.
void ParseImgCodeForSprite(const std::string& code, std::string& f1, std::string& f2, std::string& f3, std::string& f4,
                           std::string& f5, std::string& f6, std::string& f7);
// The eighth field of an image code: the image path.
void ParseImgCodeForPath(const std::string& code, std::string& path);
// The three parts of a 3-D object code; the image code keeps its own separators.
void ParseObjCode(const std::string& code, std::string& model, std::string& settings, std::string& imageCode);

// I6: the decimal integer filled with '0' in front to 6 characters (-1 gives 0000-1).
std::string MediaCodeInt(int64_t value);
// F4: fixed-point with four decimals, correctly rounded.
std::string MediaCodeFraction(float value);

} // namespace Blocks
