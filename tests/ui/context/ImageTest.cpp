// Per-frame image indexes, image quads and sprites in the draw lists, and image file sizes.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include "support/TestEnv.h"
#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiDrawnCommand;
using tarvo::test::UiHarness;

// The pixel content is arbitrary, since the size test only looks at the dimensions. A failed write
// is recorded but the path is still returned: the function returns a value, so a fatal ASSERT
// can't be used here.
std::string WritePng(const std::filesystem::path& folder, const std::string& name, int w, int h)
{
    std::vector<unsigned char> pixels(size_t(w) * h * 4, 0x80);
    const std::string path = (folder / name).string();
    // The last argument is the row stride in bytes, 2560 for a 640 pixel wide RGBA image.
    EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4));
    return path;
}

// The one command drawn with imageIndex; its six vertices in index order.
std::vector<ImDrawVert> ImageQuad(const ImDrawData* data, int imageIndex)
{
    const std::vector<UiDrawnCommand> cmds = UiHarness::CommandsWithImage(data, imageIndex);
    // Zero or several matches fail here without stopping the test. With none, the empty vector
    // then ends ExpectQuadCovers at its size check.
    EXPECT_EQ(cmds.size(), 1u);
    return cmds.empty() ? std::vector<ImDrawVert>{} : cmds[0].vertices;
}

void ExpectQuadCovers(const std::vector<ImDrawVert>& v, ImRect pos, ImRect uv)
{
    // Fatal, because the loop below indexes six vertices; it leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(v.size(), 6u);
    // Triangles (0, 1, 2) and (0, 2, 3) over corners min, (max x, min y), max, (min x, max y).
    const ImVec2 corners[6] = {pos.Min, {pos.Max.x, pos.Min.y}, pos.Max, pos.Min, pos.Max, {pos.Min.x, pos.Max.y}};
    const ImVec2 uvs[6] = {uv.Min, {uv.Max.x, uv.Min.y}, uv.Max, uv.Min, uv.Max, {uv.Min.x, uv.Max.y}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].pos.x, corners[i].x);
        EXPECT_FLOAT_EQ(v[i].pos.y, corners[i].y);
        EXPECT_FLOAT_EQ(v[i].uv.x, uvs[i].x);
        EXPECT_FLOAT_EQ(v[i].uv.y, uvs[i].y);
        EXPECT_EQ(v[i].col, 0u);
    }
}

TEST(UiImages, ThreeNewImagesGetIndexes2To4AndRepeatsKeepTheirs)
{
    UiHarness ui;
    ui.Context()->imageIndexBase = 2;
    std::vector<int> got;
    ui.Frame({}, [&] {
        for (const char* path : {"a.png", "b.png", "a.png", "c.png", "./a.png", "b.png"})
            got.push_back(UIGetImageIndex(path));
    });
    // A new path gets the base plus its position in frameImages, and a repeat gets its earlier
    // index. Paths are compared as text, so "./a.png" counts as new and takes 5.
    EXPECT_EQ(got, (std::vector<int>{2, 3, 2, 4, 5, 3}));
    EXPECT_EQ(ui.Context()->frameImages, (std::vector<std::string>{"a.png", "b.png", "c.png", "./a.png"}));

    // After the frame the list starts again at the base.
    ui.EndFrame();
    // c.png had index 4 in the frame before and now gets 2, so an index holds only for the frame
    // that asked for it.
    int first = -1;
    ui.Frame({}, [&] { first = UIGetImageIndex("c.png"); });
    EXPECT_EQ(first, 2);
}

TEST(UiImages, ImageQuadCarriesTheIndexAsTextureId)
{
    UiHarness ui;
    ui.Context()->imageIndexBase = 2;
    int index = -1;
    const ImRect rect(10, 20, 110, 70), uv(0.1f, 0.2f, 0.6f, 0.9f);
    ImDrawData* data = ui.Frame({}, [&] {
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(5, 5), 0xFFFFFFFF);
        index = UIAddImage(rect, "photo.png", uv);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(5, 5), 0xFFFFFFFF);
    });
    EXPECT_EQ(index, 2);
    ExpectQuadCovers(ImageQuad(data, 2), rect, uv);
    // Geometry around the image stays with the font atlas (index 0).
    int fontTriangles = 0;
    // Summed over commands, because the image between the two rectangles can split the font atlas
    // geometry into several.
    for (const UiDrawnCommand& c : UiHarness::Commands(data))
        if (c.imageIndex == 0)
            fontTriangles += int(c.vertices.size()) / 3;
    // Two plain rectangles of two triangles each.
    EXPECT_EQ(fontTriangles, 4);
}

TEST(UiImages, SpritesCutFramesFromTheSheet)
{
    UiHarness ui;
    ImDrawData* data = ui.Frame({}, [&] {
        UISprite(7, {10, 10}, {32, 0, 32, 32}, {128, 64}, 2.0f);
        UICenteredSprite(8, {10, 10}, {32, 0, 32, 32}, {128, 64}, 2.0f);
        UISprite(9, {0, 0}, {1, 2}, {128, 64}, 1.0f); // not a frame: nothing drawn
    });
    // The 32 by 32 frame at scale 2 covers 64 pixels from (10, 10). Its u runs from 32/128 to
    // 64/128, its v from 0 to 32/64.
    ExpectQuadCovers(ImageQuad(data, 7), ImRect(10, 10, 74, 74), ImRect(0.25f, 0, 0.5f, 0.5f));
    // Centred on (10, 10), the same 64 pixels reach 32 to each side: -22 to 42.
    ExpectQuadCovers(ImageQuad(data, 8), ImRect(-22, -22, 42, 42), ImRect(0.25f, 0, 0.5f, 0.5f));
    EXPECT_TRUE(UiHarness::CommandsWithImage(data, 9).empty());
}

TEST(UiImages, TextureIdRoundTrip)
{
    for (int index : {-1, 0, 1, 2, 1000})
        EXPECT_EQ(UIImageIndexOf(UIImageTextureID(index)), index);
}

TEST(UiImages, ImageFileSizes)
{
    const auto dir = tarvo::test::ScratchDir("images");
    const std::string png = WritePng(dir, "wide.png", 640, 480);
    const std::string text = tarvo::test::WriteFile(dir / "notes.txt", "this is not an image at all\n").string();
    // Starts like a PNG but is only six bytes long.
    const std::string tiny = tarvo::test::WriteFile(dir / "tiny.png", "\x89PNG\r\n").string();
    const std::string missing = (dir / "missing.png").string();

    int w = -1, h = -1;
    EXPECT_TRUE(GetImageSize(png, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(GetImageSize(text, w, h));
    EXPECT_FALSE(GetImageSize(missing, w, h));
    // stb_image keeps only the latest failure reason, so this must directly follow the call on the
    // missing file.
    EXPECT_STREQ(stbi_failure_reason(), "can't fopen");

    // Reset, or the sizes left by GetImageSize would satisfy the checks below.
    w = h = -1;
    EXPECT_TRUE(GetPngSize(png, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    struct Bad {
        const char* name;
        std::string path;
    };
    for (const Bad& b : {Bad{"missing", missing}, Bad{"shorter than 24 bytes", tiny}}) {
        SCOPED_TRACE(b.name);
        // Starting from -1 shows that the failing call itself writes the zeros.
        w = h = -1;
        EXPECT_FALSE(GetPngSize(b.path, w, h));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

} // namespace
