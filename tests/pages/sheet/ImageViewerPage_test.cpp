// The Image Viewer: the size an image is shown at, where the page opens
// beside the mouse, its title, and opening on a file whose header gives the
// image size (an earlier unpinned viewer closing).
#include "pages/frame/PagesFixture.h"

#include <cstdint>
#include <fstream>

#include <glm/vec4.hpp>

#include "pages/sheet/ImageViewerPage.h"
#include "support/TestEnv.h"

namespace pages_test {
namespace {

// A BMP file header of the size (its pixels are not needed to read the size).
std::string WriteBmpHeader(const std::string& name, int32_t width, int32_t height)
{
    const std::string path = (tarvo::test::ScratchDir("images") / name).string();
    unsigned char h[54] = {'B', 'M'};
    const auto put = [&](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(2, 54 + 3 * 16, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h), sizeof h);
    return path;
}

TEST(ImageViewerPlacement, ImagesFitSixTenthsOfTheWindowAndPagesStayInIt)
{
    const glm::vec2 window{1000, 800};
    EXPECT_EQ(Blocks::ImageDisplaySize({4000, 1000}, window), glm::vec2(600, 150));
    EXPECT_EQ(Blocks::ImageDisplaySize({40, 40}, window), glm::vec2(480, 480));
    EXPECT_EQ(Blocks::ImageDisplaySize({300, 200}, window), glm::vec2(600, 400));

    struct Case {
        const char* name;
        glm::vec2 mouse;
        int mode;
        ImRect box;
    };
    const Case cases[] = {
        {"away from the right edge", {900, 100}, 1, ImRect(410, 105, 890, 605)},
        {"right of the mouse, moved in", {900, 100}, 0, ImRect(520, 105, 1000, 605)},
        {"towards the left edge, moved in", {100, 100}, 2, ImRect(0, 105, 480, 605)},
        {"near the bottom, moved up", {100, 700}, 0, ImRect(110, 300, 590, 800)},
    };
    for (const Case& c : cases) {
        const ImRect box = Blocks::PlaceImageViewer({480, 480}, c.mouse, window, c.mode);
        EXPECT_EQ(glm::vec4(box.Min.x, box.Min.y, box.Max.x, box.Max.y),
                  glm::vec4(c.box.Min.x, c.box.Min.y, c.box.Max.x, c.box.Max.y))
            << c.name;
    }
    EXPECT_EQ(Blocks::ImageViewerTitle("/data/x/photo.png"), ": photo.png");
    EXPECT_EQ(Blocks::ImageViewerTitle("photo.png"), ": photo.png");
    EXPECT_EQ(Blocks::ImageViewerTitle("/data/x/"), ": ");
}

using ImageViewer = PagesTest;

TEST_F(ImageViewer, OpensAtTheImagesProportionAndReplacesAnUnpinnedViewer)
{
    const std::string wide = WriteBmpHeader("wide.bmp", 4000, 1000);
    During([&] { Blocks::OpenImagePPG(wide, 0); });
    Draw();
    ASSERT_EQ(Blocks::GetPpgIndexes("Image Viewer").size(), 1u);
    Blocks::PropertyPage& first = Page("Image Viewer");
    EXPECT_EQ(first.size, glm::vec2(480, 140)); // 0.6 of the 800-pixel width
    EXPECT_EQ(first.nameSuffix, ": wide.bmp");
    EXPECT_FALSE(first.pinned);

    // A file that is not there opens at 300 x 200 and closes the first viewer.
    During([&] { Blocks::OpenImagePPG("/no/such/file.png", 0); });
    Draw();
    ASSERT_EQ(Blocks::GetPpgIndexes("Image Viewer").size(), 1u);
    EXPECT_EQ(Page("Image Viewer").subject, "/no/such/file.png");
    EXPECT_EQ(Page("Image Viewer").size, glm::vec2(480, 340));
    // A pinned viewer stays beside the next one.
    Page("Image Viewer").pinned = true;
    During([&] { Blocks::OpenImagePPG(wide, 1); });
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Image Viewer").size(), 2u);
}

} // namespace
} // namespace pages_test
