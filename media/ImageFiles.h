// The image file operations the ingester and the thumbnail packer share:
// header reads with a size limit, decoding to RGBA, resizing and PNG writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Blocks {

// Images larger than this on a side are refused before anything is decoded,
// so a crafted header cannot make a decode allocate gigabytes.
constexpr int kMaxImageSide = 16384;

// Width and height from the file's header. False when the file is no PNG,
// JPEG or HDR image by its first bytes, the header cannot be read, a side is
// not positive or a side exceeds kMaxImageSide.
bool ReadImageSize(const std::string& path, int& width, int& height);

// Decoded 8-bit RGBA pixels, rows packed.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, nullptr};
    explicit operator bool() const { return pixels != nullptr; }
};

// Decodes to 8-bit RGBA after checking the format and the header against
// the size limit, as ReadImageSize does; an empty image when either fails.
RgbaImage LoadRgbaImage(const std::string& path);

// The same for an image held in memory (a file a peer sent).
RgbaImage DecodeRgbaImage(const unsigned char* bytes, size_t size);

// Resizes packed RGBA into a destination of dstWidth x dstHeight x 4 bytes.
// A destination with no pixels is left alone.
void ResizeRgba(const unsigned char* src, int srcWidth, int srcHeight, unsigned char* dst, int dstWidth,
                int dstHeight);

// Writes packed RGBA as a PNG; false when the file could not be written.
bool WriteRgbaPng(const std::string& path, const unsigned char* pixels, int width, int height);
// The PNG file's bytes; empty when it could not be encoded.
std::string EncodeRgbaPng(const unsigned char* pixels, int width, int height);

} // namespace Blocks
