// stb's decoders, resizer and PNG writer behind the size checks. Debian's
// libstb carries the implementations, so this file only includes the headers.
#include "media/ImageFiles.h"

#include <cstdio>
#include <cstdlib>

#include "core/basics/ImageFormat.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace Blocks {

// Puts stb behind functions that first tell a picture by its leading bytes and check both sides
// from its header, so that pixels are decoded for accepted sizes only. The two decoders, from a
// file and from memory, share SideInRange and pass stb's buffer to Adopt, and an empty RgbaImage
// is their one sign of failure. Resizing and PNG writing take four packed bytes per pixel, which
// is what the decoders ask stb for.
bool ReadImageSize(const std::string& path, int& width, int& height)
{
    int w = 0, h = 0, channels = 0;
    if (AppCore::ImageFormatOf(path) == AppCore::ImageFormat::Unknown || !stbi_info(path.c_str(), &w, &h, &channels))
        return false;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
        return false;
    width = w;
    height = h;
    return true;
}

namespace {

bool SideInRange(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide;
}

// Takes ownership of pixels in every case, so the buffer goes back through stb's own free function
// even when the sizes the decode reported are refused. A refused image keeps width and height at
// 0.
RgbaImage Adopt(unsigned char* pixels, int w, int h, int channels)
{
    RgbaImage image;
    if (!pixels)
        return image;
    image.pixels = std::unique_ptr<unsigned char, void (*)(void*)>(pixels, &stbi_image_free);
    if (channels <= 0 || !SideInRange(w, h)) {
        image.pixels.reset();
        return image;
    }
    image.width = w;
    image.height = h;
    return image;
}

} // namespace

RgbaImage LoadRgbaImage(const std::string& path)
{
    // Header and pixels come from one open file, so the checked header is the
    // one decoded even when the file is replaced meanwhile.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return RgbaImage{};
    int w = 0, h = 0, channels = 0;
    if (AppCore::ImageFormatOf(file.get()) == AppCore::ImageFormat::Unknown ||
        !stbi_info_from_file(file.get(), &w, &h, &channels) || !SideInRange(w, h))
        return RgbaImage{};
    // stbi_info_from_file puts the file position back, so the load starts where the header check
    // did. The 4 forces RGBA; channels still tells the file's own count, such as 3 for a colour
    // JPEG.
    unsigned char* pixels = stbi_load_from_file(file.get(), &w, &h, &channels, 4);
    return Adopt(pixels, w, h, channels);
}

RgbaImage DecodeRgbaImage(const unsigned char* bytes, size_t size)
{
    int w = 0, h = 0, channels = 0;
    // stb takes the length as an int, so a size above INT32_MAX is refused before the cast below
    // could turn it negative.
    if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX) ||
        AppCore::ImageFormatOf(bytes, size) == AppCore::ImageFormat::Unknown)
        return RgbaImage{};
    const int length = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels) || !SideInRange(w, h))
        return RgbaImage{};
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    return Adopt(pixels, w, h, channels);
}

void ResizeRgba(const unsigned char* src, int srcWidth, int srcHeight, unsigned char* dst, int dstWidth,
                int dstHeight)
{
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    stbir_resize_uint8(src, srcWidth, srcHeight, 0, dst, dstWidth, dstHeight, 0, 4);
}

bool WriteRgbaPng(const std::string& path, const unsigned char* pixels, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    return stbi_write_png(path.c_str(), width, height, 4, pixels, 0) != 0;
}

} // namespace Blocks

namespace Blocks {

std::string EncodeRgbaPng(const unsigned char* pixels, int width, int height)
{
    std::string png;
    if (width <= 0 || height <= 0 || !pixels)
        return png;
    // The lambda captures nothing because stb wants a plain function pointer; the string reaches
    // it through context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, pixels, 0))
        png.clear();
    return png;
}

} // namespace Blocks
