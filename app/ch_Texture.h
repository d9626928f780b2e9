// One image file as a texture of the pane renderer: the file, how to sample
// it, and its decoded pixels.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>

namespace AppCore {

class ch_Texture {
public:
    // Reads the file's last-write time when it exists.
    explicit ch_Texture(const std::string& fileName);

    // Decodes the file with the requested channel count (0 keeps the file's).
    // The pixels belong to the caller (free with the C allocator). Missing,
    // unreadable or undecodable files give one opaque white RGBA pixel; the
    // first two kinds also print "Could not open image file ". Every output
    // pointer may be null.
    unsigned char* GetImageData(int channels, int* width, int* height, int* channelsInFile, int* byteSize) const;
    VkSamplerCreateInfo GetSamplerCreateInfo() const;

    // writeTime does not take part.
    bool operator==(const ch_Texture& other) const;
    bool operator!=(const ch_Texture& other) const { return !(*this == other); }

    // The file's current last-write time as file-clock ticks; 0 when it is missing.
    static int64_t FileWriteTime(const std::string& fileName);

    std::string fileName;
    VkSamplerMipmapMode mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    VkSamplerAddressMode addressMode = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    bool anisotropyEnable = false;
    float maxAnisotropy = 1.0f;
    VkBorderColor borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    bool unnormalizedCoordinates = false;
    // 32 decodes float (HDR) channels, 16 decodes 16-bit ones, else 8-bit.
    int32_t bitDepth = 8;
    // File-clock ticks of the last write when the texture was made (may be
    // negative); 0 when the file did not exist.
    int64_t writeTime = 0;

    // Set by the hub at start-up to its folder + "Data/RayTrace/textures/white.png".
    static std::string fallbackTexture;
};

// One opaque white RGBA pixel in a new malloc'd buffer: 1 x 1, 4 channels, 4 bytes.
unsigned char* DefaultWhitePixel(int* width, int* height, int* channels, int* byteSize);

} // namespace AppCore
