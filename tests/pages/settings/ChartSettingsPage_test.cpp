// The Chart Settings page as a page: where it opens, which sections each
// chart kind gets, and how it follows the sheet messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/DataSheetFixture.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

namespace pages_test {
namespace {

// The lookup needs category and type together: LinePlot is known under Canvas but not under Chart,
// and Bar is unknown under Other.
TEST(ChartSettingsKinds, EachKindGetsItsSharedSections)
{
    struct Case {
        const char* category;
        const char* type;
        bool known, title, legend, layout;
    };
    // The flags stand in the order known, title, legend, layout. Pie, for example, has a title and
    // a legend but no layout section, and Dashboard is known with none of the three.
    const Case cases[] = {
        {"Chart", "Bar", true, true, true, true},          {"Chart", "Pie", true, true, true, false},
        {"Canvas", "WordCloud", true, true, false, true},  {"Canvas", "Geo2D", true, false, false, true},
        {"Canvas", "LinePlot", true, true, true, true},    {"Canvas", "Dashboard", true, false, false, false},
        {"Chart", "LinePlot", false, false, false, false}, {"Other", "Bar", false, false, false, false},
    };
    for (const Case& c : cases) {
        const Blocks::ChartSettingsKind* kind = Blocks::FindChartSettingsKind(c.category, c.type);
        ASSERT_EQ(kind != nullptr, c.known) << c.category << "/" << c.type;
        // An unknown pair gives null, so there are no flags to compare.
        if (!kind)
            continue;
        EXPECT_EQ(kind->title, c.title) << c.type;
        EXPECT_EQ(kind->legend, c.legend) << c.type;
        EXPECT_EQ(kind->layout, c.layout) << c.type;
    }
}

class ChartSettingsPageTest : public DataSheetPagesTest {
protected:
    // A chart sheet without a pane (no chart is drawn here).
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        // The tests select the sheet by this name, so setup stops if the manager gave it another
        // one.
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "LinePlot"}, "Lines", -1),
                  "Lines");
    }
    // Selects the chart sheet, opens the page for it and draws one frame. The result points into
    // the page list, or is null when the page is not there, so it must not be used once the list
    // changes.
    Blocks::PropertyPage* Open()
    {
        sheets->SelectTabName("Lines", 0);
        Blocks::OpenChartSettingsPPG();
        Draw();
        const int i = Blocks::GetPpgIndex("Chart Settings");
        return i >= 0 ? &pages()[size_t(i)] : nullptr;
    }
};

TEST_F(ChartSettingsPageTest, OpensAtTheRightEdgeButNeverLeftOfFifty)
{
    sheets->SelectTabName("Lines", 0);
    // The page is 300 wide and keeps 5 from the right edge: 800 - 300 - 5 = 495. At a width of 300
    // the same sum gives -5, which is raised to 50.
    for (const auto& [width, x] : std::vector<std::pair<float, float>>{{300.0f, 50.0f}, {800.0f, 495.0f}}) {
        hub->WindowSize = {width, H};
        Blocks::OpenChartSettingsPPG();
        const int i = Blocks::GetPpgIndex("Chart Settings");
        ASSERT_GE(i, 0);
        EXPECT_EQ(pages()[size_t(i)].pos.x, x);
        EXPECT_EQ(pages()[size_t(i)].pos.y, 61.0f);
        EXPECT_EQ(pages()[size_t(i)].size, glm::vec2(300.0f, H - 91.0f));
        EXPECT_EQ(pages()[size_t(i)].nameSuffix, ": LinePlot");
        EXPECT_EQ(pages()[size_t(i)].stringValues, (std::vector<std::string>{"Lines", "Chart", "Canvas", "LinePlot"}));
        // A second open changes nothing.
        pages()[size_t(i)].pos.x = 7.0f;
        Blocks::OpenChartSettingsPPG();
        EXPECT_EQ(pages()[size_t(Blocks::GetPpgIndex("Chart Settings"))].pos.x, 7.0f);
        // The exit function takes the page itself, so it runs before the erase. Without both, the
        // second width would find the page still open and keep its old position.
        pages()[size_t(i)].ExitFunction(pages()[size_t(i)]);
        pages().erase(pages().begin() + i);
    }
}

TEST_F(ChartSettingsPageTest, FollowsTheSheetMessages)
{
    Blocks::PropertyPage* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(Blocks::ChartSettingsDataOf(*page), nullptr);
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "DataChange", {}), 0) << "no arguments";
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "Close", {"x"}), 1);
    EXPECT_GE(Blocks::GetPpgIndex("Chart Settings"), 0) << "Close only closes the sub-pages";
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "UpdateChart", {"CLO_LinePlot", "Lines"}), 1);
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "RenameSheet", {"Lines", "Trend"}), 1);
    EXPECT_EQ(page->stringValues[0], "Trend");
    // After the rename the sheet name matches, so the 0 comes from the message name alone.
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "Unknown", {"Trend"}), 0);
    // A worksheet selected: the page closes.
    EXPECT_EQ(Blocks::UpdateChartSettingsPPG(*page, "DispatchSheetSelection", {"Sheet1", "Work"}), 1);
    // The page is looked for only after a drawn frame, and the pointer from Open is not used
    // again.
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Chart Settings"), 0);
}

} // namespace
} // namespace pages_test
