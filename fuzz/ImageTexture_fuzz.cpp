// Fuzz sources: app/ch_Texture.cpp core
// libFuzzer target for an image file decoded as a texture of the pane
// renderer: the first byte gives the depth the texture asks for (8, 16 or
// 32-bit floating point channels) and its channel count (0 keeps the
// file's, else 1 to 4); the rest is the file. Whatever the bytes, a buffer
// comes back whose size is what its width, height, channels and depth say
// (every byte of it readable), and a file that is no image the program
// takes by its first bytes gives the one white pixel.
#include "app/ch_Texture.h"

#include "core/basics/ImageFormat.h"
#include "fuzz/ScratchFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    static const std::string path = [] {
        const std::string file = "/tmp/tarvo-texture-fuzz-" + std::to_string(::getpid()) + ".img";
        fuzzsupport::RemoveAtExit(file);
        return file;
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data + 1, 1, size - 1, file) == size - 1;
    std::fclose(file);
    if (!written)
        return 0;
    static const int kDepths[] = {8, 16, 32};
    AppCore::ch_Texture texture(path);
    texture.bitDepth = kDepths[(data[0] & 3) % 3];
    const int channels = (data[0] >> 2) % 5;
    int width = -1, height = -1, inFile = -1, bytes = -1;
    unsigned char* pixels = texture.GetImageData(channels, &width, &height, &inFile, &bytes);
    Check(pixels != nullptr);
    Check(width >= 1 && height >= 1 && inFile >= 1 && inFile <= 4);
    const bool white = width == 1 && height == 1 && inFile == 4 && bytes == 4;
    Check(white || int64_t(bytes) == int64_t(width) * height * (channels > 0 ? channels : inFile) * (texture.bitDepth / 8));
    // The white pixel, or a decode of an image the program takes.
    if (AppCore::ImageFormatOf(data + 1, size - 1) == AppCore::ImageFormat::Unknown)
        Check(width == 1 && height == 1 && bytes == 4 && pixels[0] == 0xFF && pixels[3] == 0xFF);
    Check(bytes > 0);
    volatile unsigned char touched = pixels[0] ^ pixels[size_t(bytes) - 1];
    (void)touched;
    std::free(pixels);
    return 0;
}
