// libFuzzer target for image files as the media ingestion and the thumbnail
// packer read them: the input is written to a file whose name claims a PNG,
// then its size is read and it is decoded. A file that is no PNG, JPEG or
// HDR image by its first bytes must be refused by both, unread by the
// decoders; one that decodes must have the size its header gave, within
// the side limit.
// Fuzz sources: media/ImageFiles.cpp
#include "core/basics/ImageFormat.h"
#include "media/ImageFiles.h"
#include "fuzz/ScratchFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    static const std::string path = [] {
        const std::string file = "/tmp/tarvo-image-fuzz-" + std::to_string(::getpid()) + ".png";
        fuzzsupport::RemoveAtExit(file);
        return file;
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;
    const bool accepted = AppCore::ImageFormatOf(data, size) != AppCore::ImageFormat::Unknown;
    int width = 0, height = 0;
    const bool sized = Blocks::ReadImageSize(path, width, height);
    const Blocks::RgbaImage image = Blocks::LoadRgbaImage(path);
    if (!accepted && (sized || image))
        std::abort();
    if (sized && (width <= 0 || height <= 0 || width > Blocks::kMaxImageSide || height > Blocks::kMaxImageSide))
        std::abort();
    if (image && (!sized || image.width != width || image.height != height))
        std::abort();
    return 0;
}
