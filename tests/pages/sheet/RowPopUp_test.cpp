// The row pop-up, registered by the test as an opener would: its layout and
// height from the project's display state, its text columns, and its title
// bar's images button hiding the images and storing the state; and the
// thumbnail heights of image codes.
#include "pages/frame/PagesFixture.h"

#include "pages/sheet/ImageViewerPage.h"
#include "pages/sheet/RowPopUp.h"

namespace pages_test {
namespace {

// An image code: sprite sheet 0, edges, sheet size, path.
std::string Code(const std::string& left, const std::string& top, const std::string& right, const std::string& bottom)
{
    const char s = '\x13';
    return std::string("0") + s + left + s + top + s + right + s + bottom + s + "1000" + s + "500" + s + "/img/a.png";
}

TEST(RowPopUpLayout, ThumbnailHeightsAndColumnSharesFollowTheirRules)
{
    EXPECT_FLOAT_EQ(Blocks::GetImageHeight(0, 0, 120, Code("0", "0", "0.25", "0.5")), 120);
    EXPECT_FLOAT_EQ(Blocks::GetImageHeight(0, 0, 120, Code("0", "0", "0.5", "0.5")), 60);
    EXPECT_EQ(Blocks::GetImageHeight(0, 0, 120, Code("0", "0", "", "0.5")), 0);
    EXPECT_EQ(Blocks::GetImageHeight(0, 0, 120, Code("0", "0", "x", "0.5")), 0);
    EXPECT_EQ(Blocks::GetImageHeight(0, 0, 120, Code("0", "0.5", "0.25", "0.5")), 0);
    EXPECT_EQ(Blocks::GetImageHeight(0, 0, 120, ""), 0);

    const Blocks::RowPPGColumns split0 = Blocks::RowPPGColumnsAt(0, 304);
    EXPECT_FLOAT_EQ(split0.nameWidth, 45);
    EXPECT_FLOAT_EQ(split0.valueX, 52);
    EXPECT_FLOAT_EQ(split0.valueWidth, 250);
    EXPECT_EQ(Blocks::RowPPGShares(5), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(Blocks::RowPPGShares(2), glm::vec2(0.85f, 0.14999998f));
}

using RowPopUp = PagesTest;

TEST_F(RowPopUp, ImagesAreShownFromTheProjectStateAndTheButtonHidesThem)
{
    hub->SavedSettings.RowPPGState = {1, 1, 0};
    const std::vector<std::string> entries{"Name", "Ann", "_ImagePath", Code("0", "0", "0.25", "0.5"), "City", "Oslo"};
    EXPECT_FLOAT_EQ(Blocks::CalculateRowPPGHeight(entries, 304), 20 + 20 + 304 + 20);
    Blocks::PropertyPage& added = ppgm().AddPPG("Row", true, {100, 100}, {304, 100});
    added.framed = false;
    added.stringValues = entries;
    added.subject = "Sales";
    added.DrawFunction = &Blocks::DrawRowPPG;
    Draw();
    EXPECT_EQ(Page("Row").intValues, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Page("Row").floatValues, (std::vector<float>{20, 304, 20}));
    EXPECT_FLOAT_EQ(Page("Row").size.y, 364);

    // The images button at (3, 2) of the title bar, 16 pixels square; the
    // page under the mouse is known from the frame after it arrived.
    MoveTo({100 + 3 + 8, 100 + 2 + 8});
    Click({100 + 3 + 8, 100 + 2 + 8});
    Draw();
    EXPECT_EQ(hub->SavedSettings.RowPPGState, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Page("Row").intValues, (std::vector<int>{0, 1, 0}));
    EXPECT_FLOAT_EQ(Page("Row").size.y, 60);
    EXPECT_FLOAT_EQ(Blocks::CalculateRowPPGHeight(entries, 304), 60);
}

} // namespace
} // namespace pages_test
