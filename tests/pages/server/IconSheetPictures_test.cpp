// The pictures pages cut from the resident icon image the program loads
// (Data/Sprites_ButtonBar.png) are drawn there: the title bar's back, close
// and pin pictures, and the image buttons of open pages, each hold a visible
// glyph inside its rectangle.
#include "pages/frame/FormSearch.h"
#include "pages/frame/PagesFixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/TUI_PaneBase.h"
#include "app/ch_Texture.h"
#include "app/user_AppDataIO.h"
#include "pages/server/ConnectPage.h"
#include "pages/sheet/FindReplacePage.h"
#include "pages/frame/PageFramePictures.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// The icon image decoded as the pane renderer decodes it: RGBA, 8 bits.
struct IconSheetImage {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;

    IconSheetImage()
    {
        const std::string path = std::string(TARVO_BINARY_DIR) + "/Data/Sprites_ButtonBar.png";
        pixels = AppCore::ch_Texture(path).GetImageData(4, &width, &height, nullptr, nullptr);
    }
    ~IconSheetImage() { std::free(pixels); }
    IconSheetImage(const IconSheetImage&) = delete;
    IconSheetImage& operator=(const IconSheetImage&) = delete;

    int Alpha(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0
                                                           : pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
    }
    // Pixels of the rectangle (x, y, w, h, as the sampler covers it) with alpha above half.
    int Visible(const glm::vec4& r) const
    {
        int count = 0;
        for (int y = int(std::floor(r.y)); y < int(std::ceil(r.y + r.w)); ++y)
            for (int x = int(std::floor(r.x)); x < int(std::ceil(r.x + r.z)); ++x)
                count += Alpha(x, y) > 128 ? 1 : 0;
        return count;
    }
    // The alpha summed along the rectangle's outermost pixels: linear sampling
    // smears anything there into the neighbouring picture.
    int Rim(const glm::vec4& r) const
    {
        const int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
        const int x1 = int(std::ceil(r.x + r.z)) - 1, y1 = int(std::ceil(r.y + r.w)) - 1;
        int sum = 0;
        for (int x = x0; x <= x1; ++x)
            sum += Alpha(x, y0) + Alpha(x, y1);
        for (int y = y0; y <= y1; ++y)
            sum += Alpha(x0, y) + Alpha(x1, y);
        return sum;
    }
    // A glyph, not a stray pixel: at least a twentieth of the picture is ink.
    bool HoldsGlyph(const glm::vec4& r) const { return float(Visible(r)) >= r.z * r.w / 20; }
};

glm::vec4 IconSheetRect(const float (&r)[4]) { return {r[0], r[1], r[2], r[3]}; }

TEST(IconSheetPictures, TheImageIsTheSizeTheHubCutsFrom)
{
    const IconSheetImage sheet;
    const AppCore::AppDataIO hub("tarvo");
    EXPECT_EQ(float(sheet.width), hub.IconAtlasSize[0]);
    EXPECT_EQ(float(sheet.height), hub.IconAtlasSize[1]);
}

TEST(IconSheetPictures, EveryTitleBarButtonShowsAGlyphClearOfItsEdge)
{
    const IconSheetImage sheet;
    ASSERT_EQ(sheet.width, 2000);
    const struct {
        const char* name;
        glm::vec4 rect;
    } pictures[] = {{"back", IconSheetRect(Blocks::kPageBackPicture)},
                    {"close", IconSheetRect(Blocks::kPageClosePicture)},
                    {"pinned", IconSheetRect(Blocks::kPagePinnedPicture)},
                    {"unpinned", IconSheetRect(Blocks::kPageUnpinnedPicture)}};
    for (const auto& p : pictures) {
        EXPECT_TRUE(sheet.HoldsGlyph(p.rect)) << p.name << ": " << sheet.Visible(p.rect) << " pixels";
        EXPECT_EQ(sheet.Rim(p.rect), 0) << p.name;
    }
    // The two pin pictures tell the states apart.
    const glm::vec4 a = IconSheetRect(Blocks::kPagePinnedPicture), b = IconSheetRect(Blocks::kPageUnpinnedPicture);
    ASSERT_EQ(a.z, b.z);
    ASSERT_EQ(a.w, b.w);
    int differing = 0;
    for (int dy = 0; dy < int(a.w); ++dy)
        for (int dx = 0; dx < int(a.z); ++dx)
            differing += (sheet.Alpha(int(a.x) + dx, int(a.y) + dy) > 128) !=
                         (sheet.Alpha(int(b.x) + dx, int(b.y) + dy) > 128);
    EXPECT_GE(differing, 40);
}

// Open pages whose forms hold image buttons over the icon image.
class IconSheetPages : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        hub->IconTexture = 1;
        sheets = &Blocks::SheetManager::Install(*hub);
        pane.UpdateDimensions(0.0f, 120.0f, 500.0f, 400.0f);
    }
    void TearDown() override
    {
        sheets->ClearVisibleTabs();
        PagesTest::TearDown();
    }
    // The pixel rectangles of every image over the icon image in the item's tree.
    void Collect(UILib::UIFormItem* item, std::vector<glm::vec4>& out) const
    {
        if (!item)
            return;
        const UILib::UIFormImage* image = dynamic_cast<UILib::UIFormImage*>(item);
        if (auto* button = dynamic_cast<UILib::UIFormImageButton*>(item))
            image = &button->image;
        if (image && image->imageIndex == hub->IconTexture)
            out.push_back({image->uv.x * image->imageSize.x, image->uv.y * image->imageSize.y,
                           (image->uv.z - image->uv.x) * image->imageSize.x,
                           (image->uv.w - image->uv.y) * image->imageSize.y});
        const std::vector<UILib::UIFormItem*> children = FormChildren(item);
        for (UILib::UIFormItem* child : children)
            Collect(child, out);
    }
    Blocks::SheetManager* sheets = nullptr;
    AppCore::TUI_PaneBase pane;
};

TEST_F(IconSheetPages, ConnectAndFindReplaceButtonsShowGlyphs)
{
    const IconSheetImage sheet;
    ASSERT_EQ(sheet.width, 2000);
    sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, &pane);
    Blocks::OpenConnectPPG("");
    Blocks::OpenCTRLMenuPPG(true);
    Draw();
    const struct {
        const char* page;
        size_t pictures;
    } expected[] = {{"Connect", 1}, {"Find & Replace", 9}};
    for (const auto& e : expected) {
        std::vector<glm::vec4> rects;
        Collect(Page(e.page).form, rects);
        EXPECT_EQ(rects.size(), e.pictures) << e.page;
        for (const glm::vec4& r : rects) {
            EXPECT_TRUE(sheet.HoldsGlyph(r)) << e.page << " picture at " << r.x << ", " << r.y;
            EXPECT_EQ(sheet.Rim(r), 0) << e.page << " picture at " << r.x << ", " << r.y;
        }
    }
    // The Connect page's help icon swaps to its hover picture under the mouse.
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    ASSERT_NE(connect->helpButton, nullptr);
    std::vector<UILib::UIFormItem*> chain;
    ASSERT_TRUE(ChainToButton(Page("Connect").form, &connect->helpPressed, chain));
    std::vector<glm::vec4> resting;
    Collect(connect->helpButton, resting);
    MoveTo(Centre(Page("Connect"), chain));
    Draw();
    std::vector<glm::vec4> hovered;
    Collect(connect->helpButton, hovered);
    ASSERT_EQ(resting.size(), 1u);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_NE(hovered[0].x, resting[0].x) << "the hover picture is another one";
    EXPECT_TRUE(sheet.HoldsGlyph(hovered[0]));
    EXPECT_EQ(sheet.Rim(hovered[0]), 0);
}

} // namespace
} // namespace pages_test
