// What each Vulkan image format is made of (compatibility class, texel block,
// components and their bits) and which numeric format it has.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <unordered_map>

namespace AppCore {

// The format compatibility classes, numbered in the ASCII order of their names.
enum FORMAT_CLASS : uint32_t {
    FORMAT_CLASS_NONE = 0,
    FORMAT_CLASS_C10_BIT_2_PLANE_420 = 1,
    FORMAT_CLASS_C10_BIT_2_PLANE_422 = 2,
    FORMAT_CLASS_C10_BIT_2_PLANE_444 = 3,  // reserved: no format of the table has it
    FORMAT_CLASS_C10_BIT_3_PLANE_420 = 4,
    FORMAT_CLASS_C10_BIT_3_PLANE_422 = 5,
    FORMAT_CLASS_C10_BIT_3_PLANE_444 = 6,
    FORMAT_CLASS_C12_BIT_2_PLANE_420 = 7,
    FORMAT_CLASS_C12_BIT_2_PLANE_422 = 8,
    FORMAT_CLASS_C12_BIT_2_PLANE_444 = 9,  // reserved: no format of the table has it
    FORMAT_CLASS_C12_BIT_3_PLANE_420 = 10,
    FORMAT_CLASS_C12_BIT_3_PLANE_422 = 11,
    FORMAT_CLASS_C12_BIT_3_PLANE_444 = 12,
    FORMAT_CLASS_C128_BIT = 13,
    FORMAT_CLASS_C16_BIT = 14,
    FORMAT_CLASS_C16_BIT_2_PLANE_420 = 15,
    FORMAT_CLASS_C16_BIT_2_PLANE_422 = 16,
    FORMAT_CLASS_C16_BIT_2_PLANE_444 = 17,  // reserved: no format of the table has it
    FORMAT_CLASS_C16_BIT_3_PLANE_420 = 18,
    FORMAT_CLASS_C16_BIT_3_PLANE_422 = 19,
    FORMAT_CLASS_C16_BIT_3_PLANE_444 = 20,
    FORMAT_CLASS_C192_BIT = 21,
    FORMAT_CLASS_C24_BIT = 22,
    FORMAT_CLASS_C256_BIT = 23,
    FORMAT_CLASS_C32_BIT = 24,
    FORMAT_CLASS_C32_BIT_B8G8R8G8 = 25,
    FORMAT_CLASS_C32_BIT_G8B8G8R8 = 26,
    FORMAT_CLASS_C48_BIT = 27,
    FORMAT_CLASS_C64_BIT = 28,
    FORMAT_CLASS_C64_BIT_B10G10R10G10 = 29,
    FORMAT_CLASS_C64_BIT_B12G12R12G12 = 30,
    FORMAT_CLASS_C64_BIT_B16G16R16G16 = 31,
    FORMAT_CLASS_C64_BIT_G10B10G10R10 = 32,
    FORMAT_CLASS_C64_BIT_G12B12G12R12 = 33,
    FORMAT_CLASS_C64_BIT_G16B16G16R16 = 34,
    FORMAT_CLASS_C64_BIT_R10G10B10A10 = 35,
    FORMAT_CLASS_C64_BIT_R12G12B12A12 = 36,
    FORMAT_CLASS_C8_BIT = 37,
    FORMAT_CLASS_C8_BIT_2_PLANE_420 = 38,
    FORMAT_CLASS_C8_BIT_2_PLANE_422 = 39,
    FORMAT_CLASS_C8_BIT_2_PLANE_444 = 40,  // reserved: no format of the table has it
    FORMAT_CLASS_C8_BIT_3_PLANE_420 = 41,
    FORMAT_CLASS_C8_BIT_3_PLANE_422 = 42,
    FORMAT_CLASS_C8_BIT_3_PLANE_444 = 43,
    FORMAT_CLASS_C96_BIT = 44,
    FORMAT_CLASS_ASTC_10X10 = 45,
    FORMAT_CLASS_ASTC_10X5 = 46,
    FORMAT_CLASS_ASTC_10X6 = 47,
    FORMAT_CLASS_ASTC_10X8 = 48,
    FORMAT_CLASS_ASTC_12X10 = 49,
    FORMAT_CLASS_ASTC_12X12 = 50,
    FORMAT_CLASS_ASTC_4X4 = 51,
    FORMAT_CLASS_ASTC_5X4 = 52,
    FORMAT_CLASS_ASTC_5X5 = 53,
    FORMAT_CLASS_ASTC_6X5 = 54,
    FORMAT_CLASS_ASTC_6X6 = 55,
    FORMAT_CLASS_ASTC_8X5 = 56,
    FORMAT_CLASS_ASTC_8X6 = 57,
    FORMAT_CLASS_ASTC_8X8 = 58,
    FORMAT_CLASS_BC1_RGB = 59,
    FORMAT_CLASS_BC1_RGBA = 60,
    FORMAT_CLASS_BC2 = 61,
    FORMAT_CLASS_BC3 = 62,
    FORMAT_CLASS_BC4 = 63,
    FORMAT_CLASS_BC5 = 64,
    FORMAT_CLASS_BC6H = 65,
    FORMAT_CLASS_BC7 = 66,
    FORMAT_CLASS_D16 = 67,
    FORMAT_CLASS_D16S8 = 68,
    FORMAT_CLASS_D24 = 69,
    FORMAT_CLASS_D24S8 = 70,
    FORMAT_CLASS_D32 = 71,
    FORMAT_CLASS_D32S8 = 72,
    FORMAT_CLASS_EAC_R = 73,
    FORMAT_CLASS_EAC_RG = 74,
    FORMAT_CLASS_ETC2_EAC_RGBA = 75,
    FORMAT_CLASS_ETC2_RGB = 76,
    FORMAT_CLASS_ETC2_RGBA = 77,
    FORMAT_CLASS_PVRTC1_2BPP = 78,
    FORMAT_CLASS_PVRTC1_4BPP = 79,
    FORMAT_CLASS_PVRTC2_2BPP = 80,
    FORMAT_CLASS_PVRTC2_4BPP = 81,
    FORMAT_CLASS_S8 = 82,
};

enum FORMAT_CHANNEL : uint32_t {
    FORMAT_CHANNEL_NONE = 0,
    FORMAT_CHANNEL_R = 1,
    FORMAT_CHANNEL_G = 2,
    FORMAT_CHANNEL_B = 3,
    FORMAT_CHANNEL_A = 4,
    FORMAT_CHANNEL_D = 5,
    FORMAT_CHANNEL_S = 6,
};

// Bits of a component of a block-compressed format, whose size is not given in bits.
constexpr uint32_t kFormatCompressedBits = 0xFFFFFFFF;

struct FORMAT_COMPONENT {
    uint32_t Channel = FORMAT_CHANNEL_NONE;
    uint32_t Bits = 0;
};

struct FORMAT_INFO {
    uint32_t CompatClass = FORMAT_CLASS_NONE;
    uint32_t BlockBytes = 0;
    uint32_t TexelsPerBlock = 0;
    uint32_t BlockExtent[3] = {0, 0, 0};
    uint32_t ComponentCount = 0;
    // The components in the order the format's name lists them; unused ones zero.
    FORMAT_COMPONENT Components[4];
};

// Every format the program knows, filled before main runs and never changed.
extern const std::unordered_map<VkFormat, FORMAT_INFO> kVkFormatTable;

// The class name of a FORMAT_CLASS value ("" for none or an unknown value).
const char* FormatClassName(uint32_t compatClass);

uint32_t FormatComponentCount(VkFormat format);
uint32_t FormatCompatibilityClass(VkFormat format);
// The four component entries of the format's row; null when it has none.
const FORMAT_COMPONENT* FormatComponentInfo(VkFormat format);

// Numeric format as the format's name states it. Formats whose depth and
// stencil parts differ belong to none of them.
bool FormatIsUNORM(VkFormat format);
bool FormatIsSNORM(VkFormat format);
bool FormatIsUSCALED(VkFormat format);
bool FormatIsSSCALED(VkFormat format);
bool FormatIsUINT(VkFormat format);
bool FormatIsSINT(VkFormat format);
bool FormatIsSRGB(VkFormat format);
bool FormatIsSFLOAT(VkFormat format);
bool FormatIsUFLOAT(VkFormat format);

} // namespace AppCore
