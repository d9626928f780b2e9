// The format table's rows, lookups and numeric-format predicates.
#include "gpu/device/VulkanFormats.h"

#include <gtest/gtest.h>

#include <vector>

using namespace AppCore;

namespace {

// Pins down the Vulkan format table and the functions that read it. RowCase values describe chosen
// formats, and FormatRows compares them with the entry in kVkFormatTable and with the lookup
// helpers, so table and helpers can't drift apart unnoticed. The remaining tests cover the table
// as a whole, values it does not hold, class matching between formats, and the predicates that
// sort formats by numeric type.
constexpr uint32_t X = kFormatCompressedBits;

// One expected table row. components lists just the slots in use, and its length doubles as the
// expected component count; extent must hold three values, because it is compared with a
// three-element vector.
struct RowCase {
    const char* name;
    VkFormat format;
    uint32_t compatClass, blockBytes, texels;
    std::vector<uint32_t> extent;
    std::vector<std::pair<uint32_t, uint32_t>> components;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of RowCase.
// Without it, a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t R = FORMAT_CHANNEL_R, G = FORMAT_CHANNEL_G, B = FORMAT_CHANNEL_B, A = FORMAT_CHANNEL_A,
                   D = FORMAT_CHANNEL_D, S = FORMAT_CHANNEL_S;

} // namespace

class FormatRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(FormatRows, MatchTheFormatDefinition)
{
    const RowCase& c = GetParam();
    const auto it = kVkFormatTable.find(c.format);
    // Fatal on purpose: the next line dereferences the iterator, which is undefined for end().
    ASSERT_NE(it, kVkFormatTable.end());
    const FORMAT_INFO& info = it->second;
    EXPECT_EQ(info.CompatClass, c.compatClass);
    EXPECT_EQ(info.BlockBytes, c.blockBytes);
    EXPECT_EQ(info.TexelsPerBlock, c.texels);
    // Copying the array into a vector compares all three extents at once and prints both sides on
    // a mismatch.
    EXPECT_EQ(std::vector<uint32_t>(info.BlockExtent, info.BlockExtent + 3), c.extent);
    ASSERT_EQ(info.ComponentCount, c.components.size());
    // Runs over all four slots, not just the used ones, so leftovers fail too: D16S8 has two
    // components, and slots 2 and 3 must read channel 0 with 0 bits.
    for (size_t i = 0; i < 4; ++i) {
        const auto expected = i < c.components.size() ? c.components[i] : std::make_pair(0u, 0u);
        EXPECT_EQ(info.Components[i].Channel, expected.first) << "component " << i;
        EXPECT_EQ(info.Components[i].Bits, expected.second) << "component " << i;
    }
    EXPECT_EQ(FormatComponentCount(c.format), c.components.size());
    EXPECT_EQ(FormatCompatibilityClass(c.format), c.compatClass);
}

// Component bits need not add up to the block size: X8D24 lists 24 bits in a 4-byte block, and
// E5B9G9R9 lists 27 because the shared exponent is no component. Astc10x5 has 10 x 5 = 50 texels
// per block, but the count is not always the product of the extent: G8B8G8R8 covers 2x1 and holds
// 1. The lambda turns each name into part of the test name, so names must be unique and limited to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatRows,
    ::testing::Values(
        RowCase{"Undefined", VK_FORMAT_UNDEFINED, 0, 0, 0, {0, 0, 0}, {}},
        RowCase{"R8G8B8A8Unorm", VK_FORMAT_R8G8B8A8_UNORM, 24, 4, 1, {1, 1, 1}, {{R, 8}, {G, 8}, {B, 8}, {A, 8}}},
        RowCase{"B5G5R5A1", VK_FORMAT_B5G5R5A1_UNORM_PACK16, 14, 2, 1, {1, 1, 1}, {{B, 5}, {G, 5}, {R, 5}, {A, 1}}},
        RowCase{"A2B10G10R10", VK_FORMAT_A2B10G10R10_UNORM_PACK32, 24, 4, 1, {1, 1, 1}, {{A, 2}, {B, 10}, {G, 10}, {R, 10}}},
        RowCase{"B10G11R11", VK_FORMAT_B10G11R11_UFLOAT_PACK32, 24, 4, 1, {1, 1, 1}, {{B, 10}, {G, 11}, {R, 11}}},
        RowCase{"E5B9G9R9", VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 24, 4, 1, {1, 1, 1}, {{B, 9}, {G, 9}, {R, 9}}},
        RowCase{"R32G32B32A32", VK_FORMAT_R32G32B32A32_SFLOAT, 13, 16, 1, {1, 1, 1}, {{R, 32}, {G, 32}, {B, 32}, {A, 32}}},
        RowCase{"D16S8", VK_FORMAT_D16_UNORM_S8_UINT, 68, 3, 1, {1, 1, 1}, {{D, 16}, {S, 8}}},
        RowCase{"D32S8", VK_FORMAT_D32_SFLOAT_S8_UINT, 72, 5, 1, {1, 1, 1}, {{D, 32}, {S, 8}}},
        RowCase{"X8D24", VK_FORMAT_X8_D24_UNORM_PACK32, 69, 4, 1, {1, 1, 1}, {{D, 24}}},
        RowCase{"BC1Rgb", VK_FORMAT_BC1_RGB_UNORM_BLOCK, 59, 8, 16, {4, 4, 1}, {{R, X}, {G, X}, {B, X}}},
        RowCase{"EacR11G11", VK_FORMAT_EAC_R11G11_SNORM_BLOCK, 74, 16, 16, {4, 4, 1}, {{R, 11}, {G, 11}}},
        RowCase{"Astc10x5", VK_FORMAT_ASTC_10x5_SRGB_BLOCK, 46, 16, 50, {10, 5, 1}, {{R, X}, {G, X}, {B, X}, {A, X}}},
        RowCase{"Pvrtc1", VK_FORMAT_PVRTC1_2BPP_UNORM_BLOCK_IMG, 78, 8, 1, {8, 4, 1}, {{R, X}, {G, X}, {B, X}, {A, X}}},
        RowCase{"G8B8G8R8", VK_FORMAT_G8B8G8R8_422_UNORM, 26, 4, 1, {2, 1, 1}, {{G, 8}, {B, 8}, {G, 8}, {R, 8}}},
        RowCase{"G8B8R8ThreePlane", VK_FORMAT_G8_B8_R8_3PLANE_420_UNORM, 41, 3, 1, {1, 1, 1}, {{G, 8}, {B, 8}, {R, 8}}},
        RowCase{"G10TwoPlane", VK_FORMAT_G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16, 1, 6, 1, {1, 1, 1},
                {{G, 10}, {B, 10}, {R, 10}}},
        RowCase{"R12X4G12X4", VK_FORMAT_R12X4G12X4_UNORM_2PACK16, 24, 4, 1, {1, 1, 1}, {{R, 12}, {G, 12}}},
        RowCase{"A4B4G4R4", VK_FORMAT_A4B4G4R4_UNORM_PACK16, 14, 2, 1, {1, 1, 1}, {{A, 4}, {B, 4}, {G, 4}, {R, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatTable, HoldsEveryKnownFormatAndNothingElse)
{
    // Adding or removing a table entry has to change this number as well.
    EXPECT_EQ(kVkFormatTable.size(), 243u);
    for (uint32_t reserved : {3u, 9u, 17u, 40u})
        for (const auto& [format, info] : kVkFormatTable)
            EXPECT_NE(info.CompatClass, reserved) << format;
    EXPECT_STREQ(FormatClassName(24), "32-bit");
    EXPECT_STREQ(FormatClassName(37), "8-bit");
    EXPECT_STREQ(FormatClassName(82), "S8");
}

TEST(FormatTable, UnknownValuesGiveNothing)
{
    const VkFormat unknown = static_cast<VkFormat>(999);
    EXPECT_EQ(FormatComponentCount(unknown), 0u);
    EXPECT_EQ(FormatCompatibilityClass(unknown), 0u);
    EXPECT_EQ(FormatComponentInfo(unknown), nullptr);
    // VK_FORMAT_UNDEFINED has a row of its own, so it yields a pointer to four zeroed components,
    // while an unknown value yields null. Count and class are 0 for both, which leaves the pointer
    // as the way to tell them apart.
    const FORMAT_COMPONENT* undefined = FormatComponentInfo(VK_FORMAT_UNDEFINED);
    ASSERT_NE(undefined, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(undefined[i].Channel, 0u);
        EXPECT_EQ(undefined[i].Bits, 0u);
    }
}

TEST(FormatTable, CompatibilityClassesDecideCopies)
{
    EXPECT_EQ(FormatCompatibilityClass(VK_FORMAT_R8G8B8A8_UNORM), FormatCompatibilityClass(VK_FORMAT_B8G8R8A8_SRGB));
    // The class follows the texel size here, not the channel layout: four 8-bit and two 16-bit
    // channels both take 4 bytes and share class 24, while four 16-bit channels take 8 bytes and
    // fall elsewhere.
    EXPECT_EQ(FormatCompatibilityClass(VK_FORMAT_R8G8B8A8_UNORM), FormatCompatibilityClass(VK_FORMAT_R16G16_SFLOAT));
    EXPECT_NE(FormatCompatibilityClass(VK_FORMAT_R8G8B8A8_UNORM), FormatCompatibilityClass(VK_FORMAT_R16G16B16A16_UNORM));
}

TEST(FormatPredicates, SortFormatsByNumericFormat)
{
    using Predicate = bool (*)(VkFormat);
    // Combined depth-stencil formats mix two numeric types and match neither: D16_UNORM_S8_UINT is
    // listed under no for both UNORM and UINT, whereas D16_UNORM and S8_UINT alone match. Signed
    // and unsigned floats are kept apart, and a value outside the table gives false.
    const struct {
        const char* name;
        Predicate predicate;
        std::vector<VkFormat> yes, no;
    } cases[] = {
        {"UNORM", FormatIsUNORM,
         {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_D16_UNORM, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_BC1_RGB_UNORM_BLOCK,
          VK_FORMAT_ASTC_4x4_UNORM_BLOCK, VK_FORMAT_PVRTC1_2BPP_UNORM_BLOCK_IMG, VK_FORMAT_G8_B8_R8_3PLANE_420_UNORM,
          VK_FORMAT_A4R4G4B4_UNORM_PACK16},
         {VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_UNDEFINED}},
        {"SNORM", FormatIsSNORM,
         {VK_FORMAT_R8_SNORM, VK_FORMAT_A2B10G10R10_SNORM_PACK32, VK_FORMAT_BC4_SNORM_BLOCK, VK_FORMAT_BC5_SNORM_BLOCK,
          VK_FORMAT_EAC_R11_SNORM_BLOCK},
         {VK_FORMAT_R8_UNORM, VK_FORMAT_UNDEFINED}},
        {"USCALED", FormatIsUSCALED, {VK_FORMAT_R8_USCALED, VK_FORMAT_A2R10G10B10_USCALED_PACK32}, {VK_FORMAT_R8_SSCALED}},
        {"SSCALED", FormatIsSSCALED, {VK_FORMAT_R16G16_SSCALED}, {VK_FORMAT_R16G16_USCALED}},
        {"UINT", FormatIsUINT, {VK_FORMAT_R8_UINT, VK_FORMAT_R64_UINT, VK_FORMAT_A2B10G10R10_UINT_PACK32, VK_FORMAT_S8_UINT},
         {VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT}},
        {"SINT", FormatIsSINT, {VK_FORMAT_R32_SINT, VK_FORMAT_R64G64_SINT}, {VK_FORMAT_R32_UINT}},
        {"SRGB", FormatIsSRGB,
         {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_A8B8G8R8_SRGB_PACK32, VK_FORMAT_BC7_SRGB_BLOCK, VK_FORMAT_ASTC_10x5_SRGB_BLOCK},
         {VK_FORMAT_BC4_SNORM_BLOCK, VK_FORMAT_BC5_SNORM_BLOCK, VK_FORMAT_R8G8B8A8_UNORM}},
        {"SFLOAT", FormatIsSFLOAT,
         {VK_FORMAT_R16_SFLOAT, VK_FORMAT_R64G64B64A64_SFLOAT, VK_FORMAT_D32_SFLOAT, VK_FORMAT_BC6H_SFLOAT_BLOCK,
          VK_FORMAT_ASTC_12x12_SFLOAT_BLOCK},
         {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_B10G11R11_UFLOAT_PACK32}},
        {"UFLOAT", FormatIsUFLOAT,
         {VK_FORMAT_B10G11R11_UFLOAT_PACK32, VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, VK_FORMAT_BC6H_UFLOAT_BLOCK},
         {VK_FORMAT_BC6H_SFLOAT_BLOCK, static_cast<VkFormat>(999)}},
    };
    for (const auto& c : cases) {
        for (VkFormat f : c.yes)
            EXPECT_TRUE(c.predicate(f)) << c.name << " " << f;
        for (VkFormat f : c.no)
            EXPECT_FALSE(c.predicate(f)) << c.name << " " << f;
    }
}

TEST(FormatPredicates, CountsOfTheSmallSets)
{
    // Each predicate's bool adds 0 or 1 per table entry, which catches a format wrongly let in
    // that the yes and no lists don't name. The UFLOAT total of 3 equals the number of formats in
    // that yes list.
    int uscaled = 0, sscaled = 0, ufloat = 0, astcFloat = 0;
    for (const auto& [format, info] : kVkFormatTable) {
        uscaled += FormatIsUSCALED(format);
        sscaled += FormatIsSSCALED(format);
        ufloat += FormatIsUFLOAT(format);
        // The range is inclusive and spans 14 values, so the expected 14 means that every ASTC
        // float format in it is in the table and passes FormatIsSFLOAT.
        astcFloat += FormatIsSFLOAT(format) && format >= 1000066000 && format <= 1000066013;
    }
    EXPECT_EQ(uscaled, 13);
    EXPECT_EQ(sscaled, 13);
    EXPECT_EQ(ufloat, 3);
    EXPECT_EQ(astcFloat, 14);
}
