// stb's decoders, resizer and PNG writer behind the size checks. Debian's
// libstb carries the implementations, so this file only includes the headers.
#include "media/ImageFiles.h"

#include <cstdio>
#include <cstdlib>

#include "core/ImageFormat.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace Blocks {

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

RgbaImage LoadRgbaImage(const std::string& path)
{
    RgbaImage image;
    // Header and pixels come from one open file, so the checked header is the
    // one decoded even when the file is replaced meanwhile.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return image;
    int w = 0, h = 0, channels = 0;
    if (AppCore::ImageFormatOf(file.get()) == AppCore::ImageFormat::Unknown ||
        !stbi_info_from_file(file.get(), &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxImageSide ||
        h > kMaxImageSide)
        return image;
    unsigned char* pixels = stbi_load_from_file(file.get(), &w, &h, &channels, 4);
    if (!pixels)
        return image;
    image.pixels = std::unique_ptr<unsigned char, void (*)(void*)>(pixels, &stbi_image_free);
    if (w <= 0 || h <= 0 || channels <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        image.pixels.reset();
        return image;
    }
    image.width = w;
    image.height = h;
    return image;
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
