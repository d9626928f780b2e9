// The format table, built once from the format definitions that the Vulkan
// headers carry, and the numeric-format predicates.
#include "gpu/device/VulkanFormats.h"

#include <vulkan/vulkan.hpp>
#include <vulkan/vulkan_format_traits.hpp>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace AppCore {

namespace {

// Indexed by FORMAT_CLASS.
const char* const kClassNames[] = {
    "",
    "10-bit 2-plane 420",
    "10-bit 2-plane 422",
    "10-bit 2-plane 444",
    "10-bit 3-plane 420",
    "10-bit 3-plane 422",
    "10-bit 3-plane 444",
    "12-bit 2-plane 420",
    "12-bit 2-plane 422",
    "12-bit 2-plane 444",
    "12-bit 3-plane 420",
    "12-bit 3-plane 422",
    "12-bit 3-plane 444",
    "128-bit",
    "16-bit",
    "16-bit 2-plane 420",
    "16-bit 2-plane 422",
    "16-bit 2-plane 444",
    "16-bit 3-plane 420",
    "16-bit 3-plane 422",
    "16-bit 3-plane 444",
    "192-bit",
    "24-bit",
    "256-bit",
    "32-bit",
    "32-bit B8G8R8G8",
    "32-bit G8B8G8R8",
    "48-bit",
    "64-bit",
    "64-bit B10G10R10G10",
    "64-bit B12G12R12G12",
    "64-bit B16G16R16G16",
    "64-bit G10B10G10R10",
    "64-bit G12B12G12R12",
    "64-bit G16B16G16R16",
    "64-bit R10G10B10A10",
    "64-bit R12G12B12A12",
    "8-bit",
    "8-bit 2-plane 420",
    "8-bit 2-plane 422",
    "8-bit 2-plane 444",
    "8-bit 3-plane 420",
    "8-bit 3-plane 422",
    "8-bit 3-plane 444",
    "96-bit",
    "ASTC_10x10",
    "ASTC_10x5",
    "ASTC_10x6",
    "ASTC_10x8",
    "ASTC_12x10",
    "ASTC_12x12",
    "ASTC_4x4",
    "ASTC_5x4",
    "ASTC_5x5",
    "ASTC_6x5",
    "ASTC_6x6",
    "ASTC_8x5",
    "ASTC_8x6",
    "ASTC_8x8",
    "BC1_RGB",
    "BC1_RGBA",
    "BC2",
    "BC3",
    "BC4",
    "BC5",
    "BC6H",
    "BC7",
    "D16",
    "D16S8",
    "D24",
    "D24S8",
    "D32",
    "D32S8",
    "EAC_R",
    "EAC_RG",
    "ETC2_EAC_RGBA",
    "ETC2_RGB",
    "ETC2_RGBA",
    "PVRTC1_2BPP",
    "PVRTC1_4BPP",
    "PVRTC2_2BPP",
    "PVRTC2_4BPP",
    "S8"
};
// Counts 83 names, one for each FORMAT_CLASS value from 0 to 82. A name inserted or removed on one
// side only shifts all later indices, so the array and the enum must change together.
constexpr uint32_t kClassCount = sizeof(kClassNames) / sizeof(kClassNames[0]);

// The value ranges of the table: the core formats and the extension blocks.
const std::pair<uint32_t, uint32_t> kFormatRanges[] = {
    {0, 184}, {1000054000, 1000054007}, {1000066000, 1000066013}, {1000156000, 1000156033}, {1000340000, 1000340001}};

// Compares text, not pointers, so the header's own string literals match. The search starts at 1
// because entry 0 is the empty name of FORMAT_CLASS_NONE; "BC7" gives 66, and a name that is not
// listed gives FORMAT_CLASS_NONE.
uint32_t ClassOf(const char* name)
{
    for (uint32_t i = 1; i < kClassCount; ++i)
        if (std::string_view(kClassNames[i]) == name)
            return i;
    return FORMAT_CLASS_NONE;
}

// Matches one upper-case letter exactly. Anything else, such as the E of a shared exponent, gives
// FORMAT_CHANNEL_NONE, which PutInNameOrder takes as a token to step over.
uint32_t ChannelOf(std::string_view name)
{
    static const std::pair<std::string_view, uint32_t> channels[] = {
        {"R", FORMAT_CHANNEL_R}, {"G", FORMAT_CHANNEL_G}, {"B", FORMAT_CHANNEL_B},
        {"A", FORMAT_CHANNEL_A}, {"D", FORMAT_CHANNEL_D}, {"S", FORMAT_CHANNEL_S}};
    for (const auto& [text, channel] : channels)
        if (name == text)
            return channel;
    return FORMAT_CHANNEL_NONE;
}

// The header's definitions list some packed formats' components in another
// order than the name (B5G5R5A1 comes as B, R, G, A). The leading channel
// tokens of the name ("B5G5R5A1...", "D16...S8") give the order and the bits;
// exponent and filler tokens (E, X) are not components, and what the name does
// not order keeps its place behind.
void PutInNameOrder(vk::Format format, const FORMAT_COMPONENT (&found)[4], FORMAT_INFO& info)
{
    // Marks the entries of found that are already placed, so that the last loop adds only the
    // leftovers and none appears twice.
    bool used[4] = {false, false, false, false};
    uint32_t next = 0;
    const std::string name = vk::to_string(format);
    // Formats in this value range skip the name walk and keep the header's order and bit counts.
    const bool planar = static_cast<uint32_t>(format) >= 1000156000 && static_cast<uint32_t>(format) <= 1000156033;
    // Each round reads one letter with its digits and stops at the first letter without a digit
    // behind it. "E5B9G9R9UfloatPack32" steps over E5, places B, G and R with 9 bits each, and
    // ends at the U. "Bc1RgbUnormBlock" ends at once, because c is no digit.
    for (size_t i = 0; !planar && i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1]));) {
        const uint32_t channel = ChannelOf(std::string_view(&name[i], 1));
        size_t end = i + 1;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        for (uint32_t c = 0; channel != FORMAT_CHANNEL_NONE && c < info.ComponentCount && c < 4; ++c) {
            if (!used[c] && found[c].Channel == channel) {
                used[c] = true;
                info.Components[next] = found[c];
                // The name's bit count, which the header gets wrong for B10G11R11.
                info.Components[next++].Bits = static_cast<uint32_t>(std::stoul(name.substr(i + 1, end - i - 1)));
                break;
            }
        }
        // Moves on even when the token placed nothing; otherwise a filler token would hold the
        // loop forever.
        i = end;
    }
    // In "D16UnormS8Uint" the walk ends after D16, so S8 is added here behind it. Block-compressed
    // formats get all their entries from this loop.
    for (uint32_t c = 0; c < info.ComponentCount && c < 4; ++c)
        if (!used[c])
            info.Components[next++] = found[c];
}

FORMAT_INFO Describe(vk::Format format)
{
    FORMAT_INFO info;
    // VK_FORMAT_UNDEFINED still gets a row, with all values at their defaults, so looking it up
    // succeeds and reports zero components.
    if (format == vk::Format::eUndefined)
        return info;
    info.CompatClass = ClassOf(vk::compatibilityClass(format));
    info.BlockBytes = vk::blockSize(format);
    info.TexelsPerBlock = vk::texelsPerBlock(format);
    const auto extent = vk::blockExtent(format);
    for (int i = 0; i < 3; ++i)
        info.BlockExtent[i] = extent[i];
    info.ComponentCount = vk::componentCount(format);
    const bool compressed = vk::isCompressed(format);
    FORMAT_COMPONENT found[4];
    for (uint8_t c = 0; c < info.ComponentCount && c < 4; ++c) {
        found[c].Channel = ChannelOf(vk::componentName(format, c));
        const uint32_t bits = vk::componentBits(format, c);
        // The marker keeps a compressed component apart from an unused entry, whose Bits stay 0.
        found[c].Bits = compressed && bits == 0 ? kFormatCompressedBits : bits;
    }
    PutInNameOrder(format, found, info);
    return info;
}

// Both ends of a range are included, so {0, 184} gives 185 rows and the five ranges together 243.
// A format outside them has no row, and the lookups below treat it as unknown.
std::unordered_map<VkFormat, FORMAT_INFO> BuildTable()
{
    std::unordered_map<VkFormat, FORMAT_INFO> table;
    for (const auto& [first, last] : kFormatRanges)
        for (uint32_t value = first; value <= last; ++value)
            table.emplace(static_cast<VkFormat>(value), Describe(static_cast<vk::Format>(value)));
    return table;
}

// One bit per format, so NumericOf can collect several matches in one mask and HasNumeric can test
// it with a single AND.
enum NumericBit : uint32_t {
    kUnorm = 1, kSnorm = 2, kUscaled = 4, kSscaled = 8, kUint = 16, kSint = 32, kSrgb = 64, kSfloat = 128, kUfloat = 256
};

// The numeric format named in the format's name; a name with two numeric
// formats (a depth part and a stencil part that differ) gets none.
uint32_t NumericOf(VkFormat format)
{
    const std::string name = vk::to_string(static_cast<vk::Format>(format));
    static const std::pair<const char*, uint32_t> words[] = {
        {"Unorm", kUnorm}, {"Snorm", kSnorm}, {"Uscaled", kUscaled}, {"Sscaled", kSscaled}, {"Uint", kUint},
        {"Sint", kSint}, {"Srgb", kSrgb}, {"Sfloat", kSfloat}, {"Ufloat", kUfloat}};
    uint32_t found = 0;
    int kinds = 0;
    for (const auto& [word, bit] : words) {
        if (name.find(word) != std::string::npos) {
            found |= bit;
            ++kinds;
        }
    }
    // D24UnormS8Uint matches both Unorm and Uint, so kinds is 2 and the result 0. A word that
    // occurs twice in a name counts once.
    return kinds == 1 ? found : 0;
}

// Built on the first call, which C++ makes safe between threads, and kept from then on. That first
// call must come after kVkFormatTable is filled, since the rows are taken from it once only.
const std::unordered_map<VkFormat, uint32_t>& NumericTable()
{
    static const std::unordered_map<VkFormat, uint32_t> table = [] {
        std::unordered_map<VkFormat, uint32_t> t;
        for (const auto& [format, info] : kVkFormatTable)
            t.emplace(format, NumericOf(format));
        return t;
    }();
    return table;
}

// False for a format without a row as well as for one whose mask is 0.
bool HasNumeric(VkFormat format, uint32_t bit)
{
    const auto& table = NumericTable();
    const auto it = table.find(format);
    return it != table.end() && (it->second & bit) != 0;
}

} // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this translation unit.
const std::unordered_map<VkFormat, FORMAT_INFO> kVkFormatTable = BuildTable();

const char* FormatClassName(uint32_t compatClass) { return compatClass < kClassCount ? kClassNames[compatClass] : ""; }

uint32_t FormatComponentCount(VkFormat format)
{
    const auto it = kVkFormatTable.find(format);
    return it == kVkFormatTable.end() ? 0 : it->second.ComponentCount;
}

// FORMAT_CLASS_NONE can mean an unknown format, VK_FORMAT_UNDEFINED, or a class name that ClassOf
// did not find.
uint32_t FormatCompatibilityClass(VkFormat format)
{
    const auto it = kVkFormatTable.find(format);
    return it == kVkFormatTable.end() ? FORMAT_CLASS_NONE : it->second.CompatClass;
}

// The pointer leads into the table's own row, so the caller must not free it and may keep it as
// long as the table lives.
const FORMAT_COMPONENT* FormatComponentInfo(VkFormat format)
{
    const auto it = kVkFormatTable.find(format);
    return it == kVkFormatTable.end() ? nullptr : it->second.Components;
}

// These predicates differ only in the bit they test. For D16UnormS8Uint both FormatIsUNORM and
// FormatIsUINT are false.
bool FormatIsUNORM(VkFormat format) { return HasNumeric(format, kUnorm); }
bool FormatIsSNORM(VkFormat format) { return HasNumeric(format, kSnorm); }
bool FormatIsUSCALED(VkFormat format) { return HasNumeric(format, kUscaled); }
bool FormatIsSSCALED(VkFormat format) { return HasNumeric(format, kSscaled); }
bool FormatIsUINT(VkFormat format) { return HasNumeric(format, kUint); }
bool FormatIsSINT(VkFormat format) { return HasNumeric(format, kSint); }
bool FormatIsSRGB(VkFormat format) { return HasNumeric(format, kSrgb); }
bool FormatIsSFLOAT(VkFormat format) { return HasNumeric(format, kSfloat); }
bool FormatIsUFLOAT(VkFormat format) { return HasNumeric(format, kUfloat); }

} // namespace AppCore
