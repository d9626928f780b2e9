// The Dashboard Warnings page: opened through the publishing's page seam
// with the checks' report, shown read-only in the code font, once.
#include "pages/frame/PagesFixture.h"

#include "dashboards/files/PublishWarnings.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/server/PublishLogPage.h"
#include "ui/forms/UIFormMapInputs.h"

namespace pages_test {
namespace {

class PublishLogTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        InstallPublishWarningsPage(&Blocks::OpenPublishLogPPG);
    }
    void TearDown() override
    {
        InstallPublishWarningsPage(nullptr);
        PagesTest::TearDown();
    }
    // As the publishing job does: the report goes to the main thread.
    void Report(const std::string& report)
    {
        pool->PushMainJob([report] { OpenPublishWarningsPage("Dashboard Warnings", report); });
        pool->ExecMainQueue();
        Draw();
    }
    Blocks::PublishLogPPGData& Data()
    {
        return *static_cast<Blocks::PublishLogPPGData*>(Page("Dashboard Warnings").dataStack.back());
    }
};

const std::string kTwoWarnings = "Published Dashboard: q3\n\nWarnings:\n" + std::string(55, '-') + "\n" +
                                 "1) Live Dataframe: Feed - missing CONNECT formula\n" +
                                 "2) Chart: Bars = Values contains invalid link\n   Linked sheet: Gone does not exist.\n\n";

// Two warnings are shown as reported, in the code font, read-only, on a
// page of 70 % of the window in its middle; a second report while it is
// open is not shown; messages are not for it; closing ends its poll.
TEST_F(PublishLogTest, TwoWarningsAreShownInTheCodeFontOnce)
{
    Report(kTwoWarnings);
    ASSERT_GE(Blocks::GetPpgIndex("Dashboard Warnings"), 0);
    const Blocks::PropertyPage& page = Page("Dashboard Warnings");
    const glm::vec2 corner = page.pos;
    EXPECT_NEAR(page.size.x, 0.7f * W, 0.01f);
    EXPECT_NEAR(page.size.y, 0.7f * H, 0.01f);
    EXPECT_NEAR(page.pos.x, 0.15f * W, 0.01f);
    EXPECT_NEAR(page.pos.y, 0.15f * H, 0.01f);
    ASSERT_NE(Data().text, nullptr);
    EXPECT_EQ(Data().text->map.GetText(), kTwoWarnings);
    EXPECT_EQ(Data().text->format.fontIndex, Blocks::GetCodeFont(""));
    EXPECT_NE(Blocks::GetCodeFont(""), Blocks::BaseFont());
    EXPECT_TRUE(window.HasPoller("PublishLogPPG"));

    Click(corner + glm::vec2{100.0f, 60.0f});
    Type("typed");
    EXPECT_EQ(Data().text->map.GetText(), kTwoWarnings) << "read-only";
    Report("Published Dashboard: other\n");
    EXPECT_EQ(Data().text->map.GetText(), kTwoWarnings);
    Blocks::PropertyPage& shown = Page("Dashboard Warnings");
    EXPECT_EQ(shown.UpdateFunction(shown, "DeleteSheet", {"Board"}), 0);

    ppgm().RemovePPG(Blocks::GetPpgIndex("Dashboard Warnings"));
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Dashboard Warnings"), 0);
    EXPECT_FALSE(window.HasPoller("PublishLogPPG"));
    Report("Published Dashboard: other\n");
    EXPECT_EQ(Data().text->map.GetText(), "Published Dashboard: other\n");
}

} // namespace
} // namespace pages_test
