// Image files are decoded only as PNG, JPEG or HDR, told from their bytes:
// a file of any other format is refused whatever its name, and a file of an
// accepted format decodes whatever its name.
#include "media/ImageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "MediaTestImages.h"
#include "core/basics/ImageFormat.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as they are and the explicit size writes zero bytes too, so the
// file holds exactly the given bytes. The stream is a temporary that closes at the end of its
// statement, so the file is complete before its path is returned.
fs::path WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(ImageFilesTest, OnlyPngJpegAndHdrBytesAreDecoded)
{
    const fs::path folder = tarvo::test::ScratchDir("image_files");
    // 16-bit PNM, 2 x 1: the system decoder breaks on such files.
    const std::string pnm = std::string("P5\n2 1\n65535\n") + std::string("\x01\x02\x03\x04", 4);
    // The length is given because the text holds zero bytes: built from the C string alone it
    // would end after seven characters.
    const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);
    // Only the two signature bytes are set; the rest stays zero.
    std::string bmp(58, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    struct Refused {
        const char* name;
        std::string bytes;
    };
    // The names carry accepted extensions, one is nothing but an extension, and the last file has
    // no bytes at all.
    const Refused refused[] = {{".png", pnm}, {"a.png", pnm}, {"b.jpg", gif}, {"c.hdr", bmp}, {"d.png", ""}};
    for (const Refused& r : refused) {
        const fs::path path = WriteBytes(folder / r.name, r.bytes);
        // Both start at -1 so that a refused read which still wrote a width would show.
        int width = -1, height = -1;
        EXPECT_FALSE(Blocks::ReadImageSize(path.string(), width, height)) << r.name;
        EXPECT_EQ(width, -1) << r.name;
        EXPECT_FALSE(Blocks::LoadRgbaImage(path.string())) << r.name;
    }

    // Accepted formats decode whatever their names say.
    const fs::path png = mediatest::WritePng(folder / "png.jpg", 3, 2, 0x00FF00FF);
    const std::vector<float> light(4 * 3 * 3, 0.5f);
    // The writer returns 0 on failure; stopping here keeps a failed write from looking like a
    // decoding fault.
    ASSERT_NE(stbi_write_hdr((folder / "light.png").string().c_str(), 4, 3, 3, light.data()), 0);
    const std::vector<unsigned char> grey(5 * 4 * 3, 128);
    ASSERT_NE(stbi_write_jpg((folder / "photo").string().c_str(), 5, 4, 3, grey.data(), 90), 0);
    struct Accepted {
        fs::path path;
        AppCore::ImageFormat format;
        int width, height;
    };
    // Each size is different and none is square, so swapped sides or a mixed-up file cannot pass.
    const Accepted accepted[] = {{png, AppCore::ImageFormat::Png, 3, 2},
                                 {folder / "light.png", AppCore::ImageFormat::Hdr, 4, 3},
                                 {folder / "photo", AppCore::ImageFormat::Jpeg, 5, 4}};
    for (const Accepted& a : accepted) {
        EXPECT_EQ(AppCore::ImageFormatOf(a.path.string()), a.format) << a.path;
        int width = 0, height = 0;
        EXPECT_TRUE(Blocks::ReadImageSize(a.path.string(), width, height)) << a.path;
        EXPECT_EQ(width, a.width) << a.path;
        EXPECT_EQ(height, a.height) << a.path;
        const Blocks::RgbaImage image = Blocks::LoadRgbaImage(a.path.string());
        ASSERT_TRUE(image) << a.path;
        EXPECT_EQ(image.width, a.width) << a.path;
        EXPECT_EQ(image.height, a.height) << a.path;
    }
    // A file that does not exist gives Unknown, not an error.
    EXPECT_EQ(AppCore::ImageFormatOf(folder / "missing.png"), AppCore::ImageFormat::Unknown);
}

} // namespace
