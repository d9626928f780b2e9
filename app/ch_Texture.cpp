// Image files decoded with stb_image for the pane renderer.
#include "app/ch_Texture.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/basics/ImageFormat.h"
#include "core/system/LogManager.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace AppCore {

// Turns an image file into pixels in memory and the texture's sampling fields into a Vulkan
// sampler description. GetImageData reads the bytes through FileEngine, checks their format and
// hands them to stb_image. Whenever a step fails it returns the block made by DefaultWhitePixel,
// with sizes to match, so the caller handles both results alike. Neither method changes the
// texture.
std::string ch_Texture::fallbackTexture;

namespace {

void SetIfAsked(int* out, int value)
{
    if (out)
        *out = value;
}

} // namespace

unsigned char* DefaultWhitePixel(int* width, int* height, int* channels, int* byteSize)
{
    // Allocated with malloc so that the caller can release it exactly like decoded pixels, without
    // knowing which of the two it received.
    auto* pixel = static_cast<unsigned char*>(std::malloc(4));
    std::memset(pixel, 0xFF, 4);
    SetIfAsked(width, 1);
    SetIfAsked(height, 1);
    SetIfAsked(channels, 4);
    SetIfAsked(byteSize, 4);
    return pixel;
}

ch_Texture::ch_Texture(const std::string& fileName) : fileName(fileName), writeTime(FileWriteTime(fileName)) {}

int64_t ch_Texture::FileWriteTime(const std::string& fileName)
{
    // The error-code overloads keep a missing or unreadable path from throwing. A file that
    // vanishes between the two calls also ends as 0.
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::exists(fileName, ec))
        return 0;
    const auto time = std::filesystem::last_write_time(fileName, ec);
    return ec ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

unsigned char* ch_Texture::GetImageData(int channels, int* width, int* height, int* channelsInFile, int* byteSize) const
{
    std::error_code ec;
    FileEngine file(false);
    const bool opened = !fileName.empty() && std::filesystem::exists(fileName, ec) &&
                        file.OpenFile(fileName, "r", FileContent::Binary) && file.SetView();
    // Only a file that could not be opened or viewed is reported; one that opens but is empty
    // yields the white pixel silently.
    if (!opened || file.GetData() == nullptr || file.GetFileSize() == 0) {
        if (!opened) {
            Report::Error(PrintfText("Could not open image file %s", fileName.c_str()));
        }
        return DefaultWhitePixel(width, height, channelsInFile, byteSize);
    }

    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.GetData());
    const int length = static_cast<int>(file.GetFileSize());
    // Decoded only as the format its bytes say, and only as one of those the
    // program takes: anything else is as undecodable as garbage.
    if (ImageFormatOf(bytes, file.GetFileSize()) == ImageFormat::Unknown)
        return DefaultWhitePixel(width, height, channelsInFile, byteSize);
    int w = 0, h = 0, n = 0;
    void* pixels = nullptr;
    uint32_t bytesPerChannel = 1;
    // The loader and bytesPerChannel must change together: stb_image returns 4-byte floats, 2-byte
    // or 1-byte channels here, and the byte size below is computed from that width.
    if (bitDepth == 32) {
        DebugTrace("Loading HDR Image: " + fileName);
        pixels = stbi_loadf_from_memory(bytes, length, &w, &h, &n, channels);
        bytesPerChannel = 4;
    } else if (bitDepth == 16) {
        pixels = stbi_load_16_from_memory(bytes, length, &w, &h, &n, channels);
        bytesPerChannel = 2;
    } else {
        pixels = stbi_load_from_memory(bytes, length, &w, &h, &n, channels);
    }
    if (!pixels || w <= 0 || h <= 0 || n <= 0) {
        if (pixels)
            stbi_image_free(pixels);
        return DefaultWhitePixel(width, height, channelsInFile, byteSize);
    }
    // stb_image sets n to the file's own channel count even when it converts to another, so the
    // buffer size must use the requested count when there is one. A 10 x 10 RGB file decoded with
    // channels = 4 at 16 bits takes 10 * 10 * 4 * 2 = 800 bytes, while channelsInFile still
    // reports 3.
    const uint32_t count = static_cast<uint32_t>(channels > 0 ? channels : n);
    SetIfAsked(width, w);
    SetIfAsked(height, h);
    SetIfAsked(channelsInFile, n);
    SetIfAsked(byteSize, static_cast<int>(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * count * bytesPerChannel));
    return static_cast<unsigned char*>(pixels);
}

VkSamplerCreateInfo ch_Texture::GetSamplerCreateInfo() const
{
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = mipmapMode;
    info.addressModeU = addressMode;
    info.addressModeV = addressMode;
    info.addressModeW = addressMode;
    info.mipLodBias = 0.0f;
    info.anisotropyEnable = anisotropyEnable ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = maxAnisotropy;
    info.compareEnable = VK_FALSE;
    info.compareOp = VK_COMPARE_OP_ALWAYS;
    // Both limits at zero keep sampling on the base mip level. Vulkan also requires this when
    // unnormalizedCoordinates is on, together with nearest mipmapping, clamped addressing and no
    // anisotropy, which the field defaults satisfy.
    info.minLod = 0.0f;
    info.maxLod = 0.0f;
    info.borderColor = borderColor;
    info.unnormalizedCoordinates = unnormalizedCoordinates ? VK_TRUE : VK_FALSE;
    return info;
}

bool ch_Texture::operator==(const ch_Texture& other) const
{
    // Names are compared as text, so two spellings of one path count as different textures.
    return fileName == other.fileName && mipmapMode == other.mipmapMode && addressMode == other.addressMode &&
           anisotropyEnable == other.anisotropyEnable && maxAnisotropy == other.maxAnisotropy &&
           borderColor == other.borderColor && unnormalizedCoordinates == other.unnormalizedCoordinates &&
           bitDepth == other.bitDepth;
}

} // namespace AppCore
