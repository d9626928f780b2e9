// The Layout page without a loaded chart: where it opens, that it binds no
// slider, and how it answers the sheet messages, short ones included.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/frame/DataSheetFixture.h"
#include "pages/sheet/LayoutPage.h"
#include "support/TestEnv.h"

namespace pages_test {
namespace {

// Opens the Layout page for a chart sheet named "Bars" and checks its placement, stored name and
// replies to messages. SetUp creates the sheet first, because the page takes its name from it into
// the front of stringValues. Each test then opens the page and looks it up by title, getting a
// null pointer once it is gone. Deletion shows only after the next Draw, so the tests draw before
// they look again.
class LayoutPageTest : public DataSheetPagesTest {
protected:
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Bars", -1), "Bars");
    }
    Blocks::PropertyPage* LayoutPage()
    {
        const int i = Blocks::GetPpgIndex("Layout");
        return i >= 0 ? &pages()[size_t(i)] : nullptr;
    }
};

TEST_F(LayoutPageTest, OpensCentredButNeverNearerThanFiftyToTheTopLeft)
{
    // The page is 300 square and centred: a 1000 x 900 window gives (1000 - 300) / 2 = 350 and
    // (900 - 300) / 2 = 300. A 300 x 300 window would give 0, which is raised to 50 on both axes.
    const std::pair<glm::vec2, glm::vec2> cases[] = {
        {{600.0f, 400.0f}, {150.0f, 50.0f}}, {{300.0f, 300.0f}, {50.0f, 50.0f}}, {{1000.0f, 900.0f}, {350.0f, 300.0f}}};
    for (const auto& [window, at] : cases) {
        hub->WindowSize = {window.x, window.y};
        Blocks::OpenLayoutPPG();
        Blocks::PropertyPage* page = LayoutPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pos, at) << window.x << " x " << window.y;
        EXPECT_EQ(page->size, glm::vec2(300.0f, 300.0f));
        EXPECT_EQ(page->stringValues.front(), "Bars");
        // Open again: nothing changes.
        page->pos = {1.0f, 2.0f};
        Blocks::OpenLayoutPPG();
        EXPECT_EQ(LayoutPage()->pos, glm::vec2(1.0f, 2.0f));
        // The page must go before the next case, since opening it while it exists keeps the old
        // position.
        pages().erase(pages().begin() + LayoutPage()->index);
    }
}

TEST_F(LayoutPageTest, WithoutAChartNoSliderIsBoundAndShortMessagesAreIgnored)
{
    Blocks::OpenLayoutPPG();
    Draw();
    Blocks::PropertyPage* page = LayoutPage();
    ASSERT_NE(page, nullptr);
    auto* d = static_cast<Blocks::LayoutPPGData*>(page->dataStack.back());
    EXPECT_EQ(d->Chart, nullptr);
    EXPECT_TRUE(d->Sliders.sliders.empty());
    Draw();

    struct Case {
        std::string message;
        std::vector<std::string> args;
        int result;
    };
    const Case cases[] = {
        {"DeleteSheet", {}, 1},
        {"DeleteSheet", {"Other"}, 1},
        {"RenameSheet", {"Bars"}, 1},
        {"RenameSheet", {"Other", "New"}, 1},
        {"DispatchSheetSelection", {"Other"}, 1},
        {"DispatchSheetSelection", {"Bars", "Chart"}, 1},
        {"Unknown", {"Bars"}, 0},
    };
    for (const Case& c : cases) {
        // The result tells whether the message is known, not whether it changed anything: a rename
        // of another sheet still returns 1.
        EXPECT_EQ(Blocks::UpdateLayoutPPG(*LayoutPage(), c.message, c.args), c.result) << c.message;
        Draw();
        ASSERT_NE(LayoutPage(), nullptr) << c.message << " keeps the page";
        EXPECT_EQ(LayoutPage()->stringValues.front(), "Bars");
    }
    EXPECT_EQ(Blocks::UpdateLayoutPPG(*LayoutPage(), "RenameSheet", {"Bars", "Sales 2"}), 1);
    EXPECT_EQ(LayoutPage()->stringValues.front(), "Sales 2");
    EXPECT_EQ(Blocks::UpdateLayoutPPG(*LayoutPage(), "DeleteSheet", {"Sales 2"}), 1);
    Draw();
    EXPECT_EQ(LayoutPage(), nullptr);
}

} // namespace
} // namespace pages_test
